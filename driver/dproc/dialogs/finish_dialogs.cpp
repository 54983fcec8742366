// The Perfect Binding and TAB Image Shift dialogs.
#include "dialogs/finish_dialogs.h"

INT_PTR Dlg_PerfectBindingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
  if (uMsg == WM_INITDIALOG) return 1;
  if (uMsg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(hDlg, wParam == IDOK ? 1 : 2);
    return 1;
  }
  return 0;
}

INT_PTR Dlg_TabImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return Dlg_PerfectBindingDlgProc(hDlg, uMsg, wParam, lParam);
}
