// The authentication dialogs: Authentication / Department Setting with its
// server dialog, User Setting, the middle-server dialog, and the owner-drawn
// rows of lists whose rows the device may define.
#pragma once

#include <win/windows.h>
#include <win/prsht.h>

#include "devdmode.h"
#include "oemdev.h"

// An owner-drawn combo or list row whose item data is a 145-byte option row
// (OptionValueRow145, its last byte set for a row the device defined or
// reported): the background, the row's icon when the constraint engine
// disabled the row, the item's text (the row's own text when the item has
// none) prefixed with "*" for a device row, and the focus rectangle. Items
// without data are drawn with their text alone. 1 when hDlg and pDis are
// given, else 0.
BOOL Auth_DrawMarkedComboItem(HWND hDlg, const DRAWITEMSTRUCT *pDis);

// Authentication / Department Setting (template 2171) and its Authentication
// Server Setting (template 2178), opened with the page context: the user
// type, name and password, the department and its password, the server row,
// tree/domain name and expense code of the working settings record;
// passwords are enciphered as they are taken from their edits. 1 OK, 2
// Cancel (the record as it was).
INT_PTR CALLBACK Auth_AuthDepartmentDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Auth_ServerSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// User Setting (template 131), opened with the page context: the job name
// (Auto or a custom name of at most 64 ANSI bytes), the secure-print
// password (enciphered at OK; required with output method 3) and whether it
// is hidden. 1 OK, 2 Cancel (the record as it was).
INT_PTR CALLBACK Auth_UserSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The middle server's questions, built in memory from the cached
// description of its controls (at most 10), the answers enciphered into the
// record's middle-server values. 1 when the user confirmed (the values, the
// user type and the cache's reset flag then written), 2 otherwise: Cancel,
// no cached description (message 423) or one the dialog cannot show (a
// warning). hOwner null: the print-time form.
int Auth_RunMiddleServerDialog(HWND hOwner, OEMDEV *pOemDev, DevOption *pDevOption, HANDLE hPrinter);
// The same over a page context, for tavlin ui (--dialog middle-server).
INT_PTR Auth_RunMiddleServerDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage);

struct AuthDialogRequest;
extern "C" {
// The print-time form of template 2171 on the job's record, without owner:
// both password edits start empty, the caption starts with the driver's
// name, no constraint or hint runs, the dialog is centred on the desktop.
// 1 OK (credentials enciphered in the record), 2 Cancel or missing arguments
// (the record unchanged).
DECLSPEC_EXPORT int Popup_UserAuthenticDlg(AuthDialogRequest *pRequest);
// The middle server's dialog without owner on the job's record.
DECLSPEC_EXPORT int Popup_MiddleServerAuthenticDlg(AuthDialogRequest *pRequest);
}
