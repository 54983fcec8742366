// Show, enable and focus helpers of dialog controls, the shell's open, and
// the duplicate-name checks of the profile and overlay file lists.
#include <win/commctrl.h>
#include <win/shellapi.h>

#include <algorithm>
#include <vector>

#include "core/dialog_helpers.h"

namespace {

constexpr int kListTextCch = 260;

void GetListText(HWND hList, int nItem, int nColumn, LPWSTR pszText) {
  pszText[0] = 0;
  LVITEMW item = {};
  item.iSubItem = nColumn;
  item.pszText = pszText;
  item.cchTextMax = kListTextCch;
  SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(nItem), LPARAM(&item));
  pszText[kListTextCch - 1] = 0;
}

// Whether an entry of the list other than nSkip has the name and location.
bool ListHas(HWND hList, int nSkip, LPCWSTR pszName, LPCWSTR pszLocation) {
  if (!hList) return false;
  const int nCount = int(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < nCount; ++i) {
    if (i == nSkip) continue;
    WCHAR szName[kListTextCch], szLocation[kListTextCch];
    GetListText(hList, i, 0, szName);
    GetListText(hList, i, 2, szLocation);
    if (lstrcmpiW(szName, pszName) == 0 && lstrcmpiW(szLocation, pszLocation) == 0) return true;
  }
  return false;
}

BOOL IsNameUnique(HWND hDlg, int nDriverList, int nAvailableList, int nEdit) {
  HWND hDriver = GetDlgItem(hDlg, nDriverList);
  if (!hDriver) return TRUE;
  const int nSelected = int(SendMessageW(hDriver, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  if (nSelected < 0) return TRUE;
  WCHAR szTyped[kListTextCch] = {}, szLocation[kListTextCch];
  GetDlgItemTextW(hDlg, nEdit, szTyped, kListTextCch);
  GetListText(hDriver, nSelected, 2, szLocation);
  if (ListHas(hDriver, nSelected, szTyped, szLocation)) return FALSE;
  return ListHas(GetDlgItem(hDlg, nAvailableList), -1, szTyped, szLocation) ? FALSE : TRUE;
}

}  // namespace

void Ui_FocusControl(HWND hDlg, int nControlId) {
  HWND hControl = GetDlgItem(hDlg, nControlId);
  if (hControl && GetFocus() != hControl) SendMessageW(hDlg, WM_NEXTDLGCTL, WPARAM(hControl), TRUE);
}

int Ui_ShowControl(HWND hDlg, int nControlId, BOOL bShow) {
  HWND hControl = GetDlgItem(hDlg, nControlId);
  if (!hControl) return 0;
  Ui_ShowWindowEnabled(hControl, bShow);
  return 1;
}

void Ui_ShowWindowEnabled(HWND hWnd, BOOL bShow) {
  if (!hWnd) return;
  ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
  EnableWindow(hWnd, bShow ? TRUE : FALSE);
}

void Ui_CloseHiddenRows(HWND hDlg, const int *pColumn, int nCount) {
  if (!hDlg || !pColumn || nCount <= 0) return;
  struct Item {
    HWND hWnd;
    RECT rc;
    bool bShown;
  };
  std::vector<Item> items;
  for (int i = 0; i < nCount; ++i) {
    HWND hControl = GetDlgItem(hDlg, pColumn[i]);
    if (!hControl) continue;
    Item item = {hControl, {}, (GetWindowLongW(hControl, GWL_STYLE) & WS_VISIBLE) != 0};
    GetWindowRect(hControl, &item.rc);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&item.rc), 2);
    items.push_back(item);
  }
  std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.rc.top < b.rc.top; });
  // Rows: controls that overlap vertically by more than a sliver (stop icons
  // of neighbouring rows touch). A row whose controls are all hidden gives
  // its height, up to the next row, to the rows below it.
  constexpr LONG kTouch = 3;
  LONG nShift = 0;
  for (size_t i = 0; i < items.size();) {
    size_t end = i + 1;
    LONG bottom = items[i].rc.bottom;
    bool bShown = items[i].bShown;
    while (end < items.size() && items[end].rc.top < bottom - kTouch) {
      bottom = std::max(bottom, items[end].rc.bottom);
      bShown = bShown || items[end].bShown;
      ++end;
    }
    const LONG top = items[i].rc.top;
    for (size_t k = i; k < end && nShift; ++k) {
      const RECT &rc = items[k].rc;
      MoveWindow(items[k].hWnd, rc.left, rc.top - nShift, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    }
    if (!bShown) nShift += (end < items.size() ? items[end].rc.top : bottom) - top;
    i = end;
  }
}

void Ui_EnableIfVisible(HWND hWnd, BOOL bEnable) {
  if (!hWnd) return;
  if (!bEnable) {
    EnableWindow(hWnd, FALSE);
    return;
  }
  // The window's own style: a control of a page not shown yet counts as
  // visible when it is meant to be.
  const bool bVisible = (GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
  ShowWindow(hWnd, bVisible ? SW_SHOW : SW_HIDE);
  EnableWindow(hWnd, bVisible ? TRUE : FALSE);
}

BOOL Ui_ShellOpen(HWND hOwner, LPCWSTR pszTarget) {
  if (!pszTarget) return FALSE;
  WCHAR szDirectory[MAX_PATH] = {};
  const DWORD cch = GetCurrentDirectoryW(MAX_PATH, szDirectory);
  if (cch == 0 || cch >= MAX_PATH) szDirectory[0] = 0;
  const INT_PTR nResult =
      INT_PTR(ShellExecuteW(hOwner, u"open", pszTarget, nullptr, szDirectory[0] ? szDirectory : nullptr, SW_SHOW));
  return nResult > 32 ? TRUE : FALSE;
}

BOOL Ui_IsProfileNameUnique(HWND hDlg) {
  return IsNameUnique(hDlg, UI_PROFILE_DRIVER_LIST, UI_PROFILE_AVAILABLE_LIST, UI_PROFILE_NAME_EDIT);
}

BOOL Ui_IsOverlayNameUnique(HWND hDlg) {
  return IsNameUnique(hDlg, UI_OVERLAY_DRIVER_LIST, UI_OVERLAY_AVAILABLE_LIST, UI_OVERLAY_NAME_EDIT);
}
