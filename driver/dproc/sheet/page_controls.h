// Small readers and writers of a page's or dialog's check boxes and lists
// that the page and dialog procedures share: check states, list messages,
// the item data of a list's selection and selecting an item by its data.
#pragma once

#include <win/windows.h>

namespace page_controls {

inline BOOL Checked(HWND hDlg, int nId) { return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED; }
inline void Check(HWND hDlg, int nId, BOOL bOn) { CheckDlgButton(hDlg, nId, bOn ? BST_CHECKED : BST_UNCHECKED); }

inline LRESULT Combo(HWND hDlg, int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, nId, uMsg, wParam, lParam);
}

// The item data of a list's selection; FALSE without one.
inline BOOL SelectedData(HWND hDlg, int nId, LRESULT *pData) {
  const LRESULT nSel = Combo(hDlg, nId, CB_GETCURSEL);
  if (nSel < 0) return FALSE;
  *pData = Combo(hDlg, nId, CB_GETITEMDATA, WPARAM(nSel));
  return *pData != CB_ERR;
}

// Selects the first item whose data the test accepts; no selection when none.
template <typename Test>
BOOL SelectWhere(HWND hDlg, int nId, Test test) {
  const LRESULT n = Combo(hDlg, nId, CB_GETCOUNT);
  for (LRESULT i = 0; i < n; ++i)
    if (test(Combo(hDlg, nId, CB_GETITEMDATA, WPARAM(i)))) {
      Combo(hDlg, nId, CB_SETCURSEL, WPARAM(i));
      return TRUE;
    }
  Combo(hDlg, nId, CB_SETCURSEL, WPARAM(-1));
  return FALSE;
}
inline BOOL SelectValue(HWND hDlg, int nId, int nValue) {
  return SelectWhere(hDlg, nId, [&](LRESULT data) { return data == nValue; });
}

}  // namespace page_controls
