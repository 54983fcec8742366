// The combo pre-processor every page and dialog runs first: the extended
// keyboard interface, the selection put back when a list is cancelled, and
// beside the highlighted item of an open list the text of the rule that
// forbids it. Also the subclass that shows an item's full text beside a list.
#include <win/commctrl.h>

#include <string>
#include <string_view>

#include "combo_hook.h"
#include "device_lists.h"
#include "hints.h"
#include "item_tips.h"
#include "page_context.h"
#include "ui_tables.h"

namespace {

// One drop-down list is open at a time in the process.
struct ComboListState {
  HWND hOpenCombo;
  HWND hTimerDialog;  // the dialog the timer runs on
  UINT_PTR nTimerId;
  HWND hListTooltip;
  int nLastIndex;
  int nSavedSelection;
};
ComboListState g_ComboList = {nullptr, nullptr, 0, nullptr, -1, -1};

BOOL IsComboBox(HWND hwnd) {
  WCHAR szClass[16] = {};
  return hwnd && GetClassNameW(hwnd, szClass, 16) && lstrcmpiW(szClass, u"COMBOBOX") == 0;
}

void DestroyListTooltip() {
  if (g_ComboList.hListTooltip) DestroyWindow(g_ComboList.hListTooltip);
  g_ComboList.hListTooltip = nullptr;
}

void StopListTimer() {
  if (g_ComboList.nTimerId) KillTimer(g_ComboList.hTimerDialog, g_ComboList.nTimerId);
  g_ComboList.nTimerId = 0;
  g_ComboList.hTimerDialog = nullptr;
}

// The rectangle the tip is placed from: the open list's window, or the combo's.
RECT ListAnchorRect(HWND hCombo, BOOL *pbHasList) {
  RECT rc = {};
  HWND hList = FindWindowW(u"ComboLBox", nullptr);
  if (pbHasList) *pbHasList = hList != nullptr;
  if (hList) {
    GetWindowRect(hList, &rc);
  } else {
    GetWindowRect(hCombo, &rc);
    rc.top = rc.bottom;
  }
  return rc;
}

// The top of the list plus the heights of the items from its top index up
// to, not including, the selection.
LONG ItemTop(HWND hCombo, const RECT &rcAnchor, int nTop, int nSelection) {
  LONG y = rcAnchor.top;
  for (int i = nTop; i >= 0 && i < nSelection; ++i) y += static_cast<LONG>(SendMessageW(hCombo, CB_GETITEMHEIGHT, i, 0));
  return y;
}

// The option value an item of a combo stands for.
int32_t ItemOptionValue(int nControlId, LRESULT itemData) {
  if (nControlId != IDC_PRINT_TYPE_LIST) return static_cast<int32_t>(itemData);
  for (const OptionValueRow *pRow = g_Opt_DoubleSides; pRow->szKey[0]; ++pRow) {
    const std::string_view key(pRow->szKey);
    if ((key == "Simplex" || key == "Duplex" || key == "Booklet") && pRow->nValue == itemData) return pRow->nValue;
  }
  return -1;
}

TOOLINFOW TrackTool(HWND hOwner, LPWSTR pszText) {
  TOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = hOwner;
  ti.lpszText = pszText;
  return ti;
}

}  // namespace

void Ui_ComboHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      HWND hFirst = GetWindow(hDlg, GW_CHILD);
      for (HWND hChild = hFirst; hChild;) {
        if (IsComboBox(hChild) && (GetWindowLongW(hChild, GWL_STYLE) & 3))
          SendMessageW(hChild, CB_SETEXTENDEDUI, TRUE, 0);
        hChild = GetWindow(hChild, GW_HWNDNEXT);
        if (hChild == hFirst) break;
      }
      break;
    }
    case WM_COMMAND: {
      const int nControlId = LOWORD(wParam);
      switch (HIWORD(wParam)) {
        case CBN_SELCHANGE: Ui_PlaceCursorOnComboItem(hDlg, nControlId); break;
        case CBN_DROPDOWN:
          // A list left open by a destroyed window gives its timer up first.
          StopListTimer();
          DestroyListTooltip();
          g_ComboList.hOpenCombo = GetDlgItem(hDlg, nControlId);
          g_ComboList.nLastIndex = -1;
          if (SetTimer(hDlg, static_cast<UINT_PTR>(nControlId), COMBO_LIST_TIMER_MS, Ui_ComboListTimerProc)) {
            g_ComboList.nTimerId = static_cast<UINT_PTR>(nControlId);
            g_ComboList.hTimerDialog = hDlg;
          }
          break;
        case CBN_CLOSEUP:
          g_ComboList.hOpenCombo = nullptr;
          DestroyListTooltip();
          StopListTimer();
          break;
        default: break;
      }
      Ui_RestoreComboSelection(hDlg, wParam, lParam);
      break;
    }
    case WM_DESTROY:
      // A dialog destroyed with its list open leaves no timer on a dead
      // window and no tip behind.
      if (g_ComboList.hTimerDialog == hDlg || (g_ComboList.hOpenCombo && GetParent(g_ComboList.hOpenCombo) == hDlg)) {
        StopListTimer();
        DestroyListTooltip();
        g_ComboList.hOpenCombo = nullptr;
        g_ComboList.nLastIndex = -1;
        g_ComboList.nSavedSelection = -1;
      }
      break;
    default: break;
  }
}

void Ui_RestoreComboSelection(HWND, WPARAM wParam, LPARAM lParam) {
  HWND hCombo = reinterpret_cast<HWND>(lParam);
  if (!IsComboBox(hCombo) || !SendMessageW(hCombo, CB_GETEXTENDEDUI, 0, 0)) return;
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN: g_ComboList.nSavedSelection = static_cast<int>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0)); break;
    case CBN_SELENDCANCEL:
      if (g_ComboList.nSavedSelection >= 0) {
        PostMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(g_ComboList.nSavedSelection), 0);
        g_ComboList.nSavedSelection = -1;
      }
      break;
    case CBN_SELENDOK: g_ComboList.nSavedSelection = -1; break;
    default: break;
  }
}

void CALLBACK Ui_ComboListTimerProc(HWND hDlg, UINT, UINT_PTR, DWORD) {
  HWND hCombo = g_ComboList.hOpenCombo;
  if (!hCombo) return;
  if (!IsWindow(hCombo)) {  // gone without its close-up
    g_ComboList.hOpenCombo = nullptr;
    DestroyListTooltip();
    StopListTimer();
    return;
  }
  const int nSelection = static_cast<int>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
  BOOL bChanged = FALSE;
  if (nSelection != g_ComboList.nLastIndex) {
    g_ComboList.nLastIndex = nSelection;
    bChanged = TRUE;
  }
  if (nSelection < 0) {
    DestroyListTooltip();
    return;
  }
  const int nControlId = GetDlgCtrlID(hCombo);
  const int32_t nValue = ItemOptionValue(nControlId, SendMessageW(hCombo, CB_GETITEMDATA, nSelection, 0));
  const ForbiddenItemTip *pTip = Cst_FindForbiddenItemTip(nControlId, nValue);
  if (!pTip || !pTip->szText[0]) {
    DestroyListTooltip();
    return;
  }
  // The list's own copy, backslash-n pairs as a space and a line feed.
  std::u16string text;
  for (const WCHAR *p = pTip->szText; *p && p < pTip->szText + CST_ITEM_TIP_CCH; ++p) {
    if (p[0] == u'\\' && p[1] == u'n') {
      text += u" \n";
      ++p;
    } else {
      text += *p;
    }
  }
  const RECT rcAnchor = ListAnchorRect(hCombo, nullptr);
  const int nTop = static_cast<int>(SendMessageW(hCombo, CB_GETTOPINDEX, 0, 0));
  const LONG y = ItemTop(hCombo, rcAnchor, nTop, nSelection);
  const LONG x = rcAnchor.right;
  TOOLINFOW ti = TrackTool(hDlg, text.data());
  if (!g_ComboList.hListTooltip) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    g_ComboList.hListTooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                               CW_USEDEFAULT, CW_USEDEFAULT, hDlg, nullptr, nullptr, nullptr);
    if (!g_ComboList.hListTooltip) return;
    SendMessageW(g_ComboList.hListTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(g_ComboList.hListTooltip, TTM_SETMAXTIPWIDTH, 0, TOOLTIP_MAX_WIDTH);
    SendMessageW(g_ComboList.hListTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  } else if (bChanged) {
    SendMessageW(g_ComboList.hListTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(g_ComboList.hListTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  SendMessageW(g_ComboList.hListTooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
  SendMessageW(g_ComboList.hListTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

void Ui_PlaceCursorOnComboItem(HWND hDlg, int nControlId) {
  HWND hCombo = GetDlgItem(hDlg, nControlId);
  if (!hCombo || !SendMessageW(hCombo, CB_GETDROPPEDSTATE, 0, 0)) return;
  OSVERSIONINFOW osvi = {};
  osvi.dwOSVersionInfoSize = sizeof(osvi);
  if (!GetVersionExW(&osvi)) return;
  if (osvi.dwPlatformId == VER_PLATFORM_WIN32_NT && osvi.dwMajorVersion > 4) return;
  POINT pt = {};
  GetCursorPos(&pt);
  const int nSelection = static_cast<int>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
  const int nTop = static_cast<int>(SendMessageW(hCombo, CB_GETTOPINDEX, 0, 0));
  if (nTop < 0 || nSelection < 0) return;
  BOOL bHasList = FALSE;
  const RECT rcAnchor = ListAnchorRect(hCombo, &bHasList);
  if (bHasList && !PtInRect(&rcAnchor, pt)) return;
  const LONG y = ItemTop(hCombo, rcAnchor, nTop, nSelection);
  const LONG h = static_cast<LONG>(SendMessageW(hCombo, CB_GETITEMHEIGHT, nSelection, 0));
  SetCursorPos(pt.x, y + h / 4);
}

LRESULT CALLBACK Ui_FullTextComboProc(HWND hCombo, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  PageWorkArea *pWork = Ui_GetPageWorkArea(Ui_GetPageContext(GetParent(hCombo)));
  if (uMsg == WM_CTLCOLORLISTBOX && pWork) {
    if (!pWork->hComboTooltip) {
      pWork->hComboTooltip = Hint_CreateTooltipWindow(hCombo);
      if (pWork->hComboTooltip) {
        TOOLINFOW ti = TrackTool(hCombo, const_cast<LPWSTR>(u""));
        SendMessageW(pWork->hComboTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
      }
    }
    Ui_TrackComboItemText(hCombo, reinterpret_cast<HWND>(lParam), pWork->hComboTooltip);
  }
  if (pWork && pWork->pfnComboPrevProc) return CallWindowProcW(pWork->pfnComboPrevProc, hCombo, uMsg, wParam, lParam);
  return DefWindowProcW(hCombo, uMsg, wParam, lParam);
}

void Ui_TrackComboItemText(HWND hCombo, HWND hList, HWND hTooltip) {
  if (!hTooltip) return;
  const LONG h = static_cast<LONG>(SendMessageW(hCombo, CB_GETITEMHEIGHT, 0, 0));
  const int t = static_cast<int>(SendMessageW(hCombo, CB_GETTOPINDEX, 0, 0));
  const int s = static_cast<int>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
  RECT rcCombo = {}, rcList = {};
  GetWindowRect(hCombo, &rcCombo);
  GetWindowRect(hList, &rcList);
  const LONG y = (s - t) * h + rcCombo.bottom;
  const LONG x = rcCombo.right;
  TOOLINFOW ti = TrackTool(hCombo, nullptr);
  SendMessageW(hTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  if (s < 0 || y < rcList.top || y > rcList.bottom - h) return;
  // The item's text, cut to 256 characters however long the item is.
  const LRESULT cch = SendMessageW(hCombo, CB_GETLBTEXTLEN, s, 0);
  if (cch < 0) return;
  std::u16string text(static_cast<size_t>(cch) + 1, u'\0');
  SendMessageW(hCombo, CB_GETLBTEXT, s, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::u16string_view(text.c_str()).size());
  if (text.size() > COMBO_ITEM_TEXT_CCH) text.resize(COMBO_ITEM_TEXT_CCH);
  ti.lpszText = text.data();
  SendMessageW(hTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(hTooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
  SendMessageW(hTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}
