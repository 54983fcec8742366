// The Color Profile Management dialog's procedures.
#include "dialogs/manage_profiles.h"

namespace {

INT_PTR EndOnOkOrCancel(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(hDlg, INT_PTR(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK Dlg_ManageProfileProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return EndOnOkOrCancel(hDlg, uMsg, wParam, lParam);
}

INT_PTR CALLBACK Dlg_ManageProfileShortProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return EndOnOkOrCancel(hDlg, uMsg, wParam, lParam);
}
