// The Overlay Information dialog: the overlay form to print (form files on
// the computer, template 119, or forms stored on the device, template 195)
// and on which pages, and on which side of the page, it prints.
#pragma once

#include <win/windows.h>
#include <win/prsht.h>

#include "page_context.h"

#define DLG_TEMPLATE_OVERLAY_INFO 119
#define DLG_TEMPLATE_OVERLAY_INFO_DEVICE 195

// Ends with 1 (OK, or Cancel after the stored form list changed) or 2.
INT_PTR CALLBACK Ovl_OverlayInfoDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The information text of a form file's header (labels, a tab, the values,
// CR LF); an empty header for a file that fails the check.
void Ovl_FormInfoText(LPCWSTR pszPath, const BYTE *pHeader, LPWSTR pszText, DWORD cchText);

// The host program's run of the page's template (119 or 195) on a page's
// settings, as the Stamp/Composition page opens it: the sheet's form list
// opened, the stored position's node made the selected form, the dialog run,
// the list closed. The dialog's result, -1 when it cannot run.
INT_PTR Ovl_RunOverlayInfoForHost(HWND hOwner, PROPSHEETPAGEW *pPage);

// For the host runs of the overlay dialogs: the page's template when it is
// nOther, else nDefault; and the sheet's printer and driver names (MAX_PATH
// units each), FALSE without a page work area, settings or printer.
int Ovl_HostTemplate(const PROPSHEETPAGEW *pPage, int nOther, int nDefault);
BOOL Ovl_HostSheetPrinter(PageContext *pContext, LPWSTR pszPrinter, LPWSTR pszDriver);
