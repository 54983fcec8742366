// The detail dialogs the Layout page opens besides the Style dialog: the
// binding margin, the image shift, the booklet and the print position; and
// the defaults of an unnamed per-page setting list.
#pragma once

#include <win/windows.h>

#include "inter_sheet.h"

// The dialog procedures. The init parameter (WM_INITDIALOG's lParam) is the
// page context; each ends with 1 (OK) or 2 (Cancel, the record restored).
// Exported so that the host program can open each dialog on its own.
extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_BindingMarginProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_ImageShiftProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// These two create no tooltip window of their own: they hand the Layout
// page's to the constraint engine.
extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_BookletProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_PrintPositionProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Gives list nList (1..10) its default name, the text of the "PerPageList"
// row of that number (at most 16 characters, always terminated; empty when
// no row has the number), and the default tab-paper settings (the record
// the start-up seeded, g_PaperSettingDefaults). 0 and nothing
// changed when the list already has a name or the record is missing; else 1.
BOOL Dlg_DefaultInterSheetList(InterSheetListData *pList, int nList);
