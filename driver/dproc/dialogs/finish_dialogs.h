// The Finish page's detail dialogs: Perfect Binding Setting (the cover of a
// perfect-bound book and its spine width) and TAB Image Shift (how far the
// image moves onto the tab of tab paper). Both open with the page context.
#pragma once

#include <win/windows.h>

extern "C" {
// Template 2308; 1 for OK, 2 for Cancel.
DECLSPEC_EXPORT INT_PTR Dlg_PerfectBindingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Template 2322; 1 for OK, 2 for Cancel.
DECLSPEC_EXPORT INT_PTR Dlg_TabImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
}
