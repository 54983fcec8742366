// The preset control at the top of the document pages: the drop-down list of
// the sheet's presets (1132) with its store indicators, icons and comment
// tooltips, the Save (1133) and Edit (1134) buttons; the loading and freeing
// of the sheet's stored lists, and their saving on apply by the first page
// that is applied.
#include "presets/preset_hooks.h"

#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/wcrt.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include <algorithm>
#include <cstring>

#include "combo_hook.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "page_context.h"
#include "queries.h"
#include "presets/preset_dialogs.h"
#include "presets/preset_store.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

constexpr int kList = 1132, kSave = 1133, kEdit = 1134;
// The period in milliseconds of the tooltip timer started on drop-down.
constexpr UINT kTipInterval = 100;

// Set at every page's initialisation: the sheet edits a document's own
// settings, and the printer has no local key (a printer connection).
BOOL g_bDocumentSheet = FALSE, g_bKeyMissing = FALSE;

// This reads the PageContext that WM_INITDIALOG of Es_PresetComboProc stored in DWLP_USER.
PageContext *ContextOf(HWND hPage) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hPage, DWLP_USER)); }

PresetList *ListOf(const PageContext *pPage) {
  // The list lives in the sheet's work area, so every page of the sheet sees the same PresetList
  // and the same current preset.
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  return pArea ? pArea->pPresetList : nullptr;
}

LRESULT Send(HWND hPage, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hPage, kList, uMsg, wParam, lParam);
}

// ---- comment tooltips

PresetTipItem *FindTip(const PresetComboTips &tips, int nItem) {
  // A linear walk of the chain, keyed by the combo index the item was given when it was added.
  for (PresetTipItem *p = tips.pFirst; p; p = p->pNext)
    if (p->nItem == nItem) return p;
  return nullptr;
}

void AddTip(PresetComboTips *pTips, int nItem, LPCWSTR pszComment) {
  // GPTR memory starts zeroed. The comment therefore needs no explicit terminator, and the new
  // item's pNext is already null.
  auto *pTip = static_cast<PresetTipItem *>(GlobalAlloc(GPTR, sizeof(PresetTipItem)));
  if (!pTip) return;
  // At most ES_COMMENT_CCH - 1 characters are kept. If either allocation fails, the item simply
  // has no tip.
  const size_t cch = wcsnlen(pszComment, ES_COMMENT_CCH - 1);
  pTip->pszComment = static_cast<WCHAR *>(GlobalAlloc(GPTR, (cch + 1) * sizeof(WCHAR)));
  if (!pTip->pszComment) {
    GlobalFree(pTip);
    return;
  }
  memcpy(pTip->pszComment, pszComment, cch * sizeof(WCHAR));
  pTip->nItem = nItem;
  // The tip is appended at the tail, so the chain keeps the order in which the combo items were
  // added.
  PresetTipItem **pp = &pTips->pFirst;
  while (*pp) pp = &(*pp)->pNext;
  *pp = pTip;
}

void StopTipTimer(PresetComboTips *pTips) {
  // Both functions zero what they free, so calling them twice, or before any drop-down, does
  // nothing.
  if (pTips->uTimerId && pTips->hPage) KillTimer(pTips->hPage, pTips->uTimerId);
  pTips->uTimerId = 0;
}
void DestroyTip(PresetComboTips *pTips) {
  if (pTips->hTooltip) DestroyWindow(pTips->hTooltip);
  pTips->hTooltip = nullptr;
}

// The open list window of the combo box, or null.
HWND OpenListOf(HWND hCombo) {
  // A closed combo gives null at once. Otherwise the first visible window of the ComboLBox class
  // is taken as the open list.
  if (!SendMessageW(hCombo, CB_GETDROPPEDSTATE, 0, 0)) return nullptr;
  HWND hOpen = FindWindowW(u"ComboLBox", nullptr);
  return hOpen && IsWindowVisible(hOpen) ? hOpen : nullptr;
}

// One timer tick while the list is open: the selected item's comment beside
// the list, or no tip for an item without comment.
void TipTick(PresetComboTips *pTips) {
  HWND hCombo = pTips->hList;
  if (!hCombo) return;
  const int nSel = int(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
  BOOL bChanged = FALSE;
  // bChanged is TRUE on the first tick after drop-down, because nLastIndex is reset to -1 then.
  if (nSel != pTips->nLastIndex) {
    pTips->nLastIndex = nSel;
    bChanged = TRUE;
  }
  const PresetTipItem *pTip = nSel < 0 ? nullptr : FindTip(*pTips, nSel);
  // An item with no tip entry or an empty comment destroys the tip. A later tick on an item with a
  // comment creates it again.
  if (!pTip || !pTip->pszComment[0]) {
    DestroyTip(pTips);
    return;
  }
  HWND hOpen = OpenListOf(hCombo);
  RECT rcList = {};
  GetWindowRect(hOpen ? hOpen : hCombo, &rcList);
  const int nTop = int(SendMessageW(hCombo, CB_GETTOPINDEX, 0, 0));
  // y starts at the top of the open list, or below the closed combo, and grows by the height of
  // each item from the top index up to the selection. Example: top 2, selection 4, items of 18
  // pixels give rcList.top + 36.
  int y = hOpen ? rcList.top : rcList.bottom;
  for (int i = std::max(nTop, 0); i < nSel; ++i) y += int(SendMessageW(hCombo, CB_GETITEMHEIGHT, WPARAM(i), 0));
  const int nItemHeight = int(SendMessageW(hCombo, CB_GETITEMHEIGHT, WPARAM(std::max(nSel, 0)), 0));
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = pTips->hPage;
  tool.uId = 1;
  tool.lpszText = pTip->pszComment;
  // The tooltip is created lazily on the first commented item. Its text is updated only when the
  // selection moved, not on every tick.
  if (!pTips->hTooltip) {
    pTips->hTooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, pTips->hPage, nullptr, nullptr,
                                      nullptr);
    if (!pTips->hTooltip) return;
    SendMessageW(pTips->hTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(pTips->hTooltip, TTM_SETMAXTIPWIDTH, 0, 1024);
    SendMessageW(pTips->hTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  } else if (bChanged) {
    SendMessageW(pTips->hTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // Shown only while the selected item is in view.
  const BOOL bVisible = nSel >= nTop && (!hOpen || y + nItemHeight <= rcList.bottom);
  if (bVisible) {
    // The tip is placed at the list's right edge, at the selected item's top.
    SendMessageW(pTips->hTooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(rcList.right, y));
    SendMessageW(pTips->hTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  } else {
    SendMessageW(pTips->hTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
  }
}

void ListNotification(HWND hPage, PresetList *pList, int nCode) {
  PresetComboTips &tips = pList->Tips;
  switch (nCode) {
    case CBN_DROPDOWN:
      // The page, the combo and the timer are captured anew on each drop-down. The timer id adds
      // the tick count to kList; WM_TIMER accepts only the id stored here.
      tips.nLastIndex = -1;
      tips.hPage = hPage;
      tips.hList = GetDlgItem(hPage, kList);
      StopTipTimer(&tips);
      tips.uTimerId = SetTimer(hPage, UINT_PTR(kList) + GetTickCount(), kTipInterval, nullptr);
      break;
    case CBN_CLOSEUP:
      DestroyTip(&tips);
      StopTipTimer(&tips);
      break;
    default:
      break;
  }
}

// ---- refreshing

int CountPresets(const PresetList *pList) {
  int n = 0;
  // Counts every node, private or not. A null list counts 0.
  for (const PresetNode *p = pList ? pList->pFirst : nullptr; p; p = p->pNext) ++n;
  return n;
}

// The selected item is the unsaved one: Save when there is room.
BOOL SaveHasRoom(const PageContext *pPage, const PresetList *pList) {
  // A printer administrator is limited by the total count. Other users are limited by the count
  // Es_CountPresets gives with 1, measured against the private maximum.
  if (Es_IsPrinterAdmin(pPage)) return CountPresets(pList) < ES_MAX_PRESETS;
  return Es_CountPresets(pList, 1) < ES_MAX_PRIVATE_PRESETS;
}

// Moves the mouse onto the selected item of the open list (systems before
// Windows NT 5 only, where the list does not follow the keyboard).
BOOL IsNt5OrLater() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 5;
}
void FollowSelectionWithMouse(HWND hPage) {
  // The cursor is moved only when it is already inside the open list, so a mouse outside the list
  // is never taken over.
  if (IsNt5OrLater()) return;
  HWND hCombo = GetDlgItem(hPage, kList), hOpen = OpenListOf(hCombo);
  if (!hOpen) return;
  RECT rc = {};
  POINT pt = {};
  if (!GetWindowRect(hOpen, &rc) || !GetCursorPos(&pt) || !PtInRect(&rc, pt)) return;
  const int nSel = int(SendMessageW(hCombo, CB_GETCURSEL, 0, 0)), nTop = int(SendMessageW(hCombo, CB_GETTOPINDEX, 0, 0));
  if (nSel < nTop) return;
  // Every row is assumed to be as high as item 0. Example: selection 5, top 3, height 18 gives y =
  // rc.top + 36 + 4, a quarter of a row into the item.
  const int nHeight = int(SendMessageW(hCombo, CB_GETITEMHEIGHT, 0, 0));
  SetCursorPos(pt.x, rc.top + (nSel - nTop) * nHeight + nHeight / 4);
}

// ---- choosing, saving, editing

void Choose(HWND hPage, PageContext *pPage, PresetList *pList) {
  const LRESULT nSel = Send(hPage, CB_GETCURSEL);
  // The unsaved item has item data 0, so choosing it applies nothing. The page is still refreshed
  // below.
  const LRESULT data = nSel == CB_ERR ? 0 : Send(hPage, CB_GETITEMDATA, WPARAM(nSel));
  auto *pNode = data == CB_ERR ? nullptr : reinterpret_cast<PresetNode *>(data);
  if (pNode) {
    // A preset that cannot be applied leaves the settings, and so the
    // current preset, as they were.
    PresetNode *pWas = pList->pCurrent;
    // pCurrent points at the new node before Es_ApplyPreset runs and is set back only when
    // applying fails.
    pList->pCurrent = pNode;
    if (Es_ApplyPreset(pNode, pPage)) {
      Es_SyncPluginItems(pPage);
      // PSM_CHANGED marks the sheet changed, so its Apply button becomes available.
      SendMessageW(GetParent(hPage), PSM_CHANGED, WPARAM(hPage), 0);
    } else {
      pList->pCurrent = pWas;
    }
  }
  // The page refreshes every control from the settings, and the list.
  NMHDR nm = {};
  // A PSN_SETACTIVE sent to the page itself runs the page's own refresh and, through this hook,
  // Refresh as well.
  nm.hwndFrom = GetParent(hPage);
  nm.code = PSN_SETACTIVE;
  SendMessageW(hPage, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  InvalidateRect(GetDlgItem(hPage, kList), nullptr, TRUE);
}

void Refresh(HWND hPage, PageContext *pPage) {
  // The order matters. Filling empties the combo and its tips, selecting may add the unsaved item,
  // and the Save button reads the selection that results.
  Es_FillPresetCombo(hPage, pPage);
  Es_SelectPresetInCombo(hPage, pPage);
  Es_UpdateSaveButton(hPage, pPage);
}

void RunSave(HWND hPage, PageContext *pPage) {
  NMHDR nm = {};
  nm.hwndFrom = GetParent(hPage);
  nm.code = PSN_KILLACTIVE;
  // The page validates its settings through PSN_KILLACTIVE first. A nonzero result it leaves in
  // DWLP_MSGRESULT abandons the save before the Save dialog opens.
  SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
  SendMessageW(hPage, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  if (GetWindowLongPtrW(hPage, DWLP_MSGRESULT)) return;
  // Only a sub-dialog result of 1 goes on to the sync and the refresh.
  if (Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_SAVE_EASY_SET, Es_SaveDlgProc) != 1) return;
  PresetList *pList = ListOf(pPage);
  if (!pList) return;
  Es_SyncPresetState(hPage, pList, Ui_GetOemDev(pPage));
  Refresh(hPage, pPage);
  SetFocus(hPage);
}

void RunEdit(HWND hPage, PageContext *pPage) {
  if (Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_EDIT_EASY_SET, Es_EditDlgProc) != 1) return;
  PresetList *pList = ListOf(pPage);
  if (!pList) return;
  Es_SyncPresetState(hPage, pList, Ui_GetOemDev(pPage));
  // After editing, the current preset is selected again, since the edit may have renamed, removed
  // or reordered presets.
  Es_SelectCurrentPreset(pPage, pList, FALSE);
  Refresh(hPage, pPage);
}

// PSN_APPLY: the first page applied saves the stores, then and later.
void Apply(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea) return;
  // The first page to receive PSN_APPLY records itself in hStoreSavePage. Applies arriving at
  // other pages return here, and that first page saves on every later apply.
  if (!pArea->hStoreSavePage) pArea->hStoreSavePage = hPage;
  if (pArea->hStoreSavePage != hPage) return;
  PresetStoreNames names;
  // The order is saved only when store names are available. The sheet stores are saved in either
  // case.
  if (pArea->pPresetList && Es_GetStoreNames(pPage, &names))
    Es_SavePresetOrder(pArea->pPresetList, names.szCompany, names.szPrinter, names.szDriver);
  Es_SaveSheetStores(pPage);
}

}  // namespace

void Es_ResetComboTips(PresetComboTips *pTips) {
  if (!pTips) return;
  // pNext is read before the item is freed.
  for (PresetTipItem *p = pTips->pFirst; p;) {
    PresetTipItem *pNext = p->pNext;
    if (p->pszComment) GlobalFree(p->pszComment);
    GlobalFree(p);
    p = pNext;
  }
  StopTipTimer(pTips);
  DestroyTip(pTips);
  *pTips = PresetComboTips{};
  pTips->nLastIndex = -1;
}

void Es_FillPresetCombo(HWND hPage, PageContext *pPage) {
  PresetList *pList = ListOf(pPage);
  // The tips are keyed by combo index, so they are discarded together with the items they
  // describe.
  if (pList) Es_ResetComboTips(&pList->Tips);
  Send(hPage, CB_RESETCONTENT);
  if (!pList) return;
  for (PresetNode *p = pList->pFirst; p; p = p->pNext) {
    WCHAR szName[ES_NAME_CCH] = {};
    memcpy(szName, p->Header.szName, sizeof szName - sizeof(WCHAR));
    // The tip takes the index that CB_ADDSTRING returns, not the node's position in the chain.
    const LRESULT n = Send(hPage, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szName));
    if (n < 0) continue;
    Send(hPage, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
    WCHAR szComment[ES_COMMENT_CCH] = {};
    memcpy(szComment, p->Header.szComment, sizeof szComment - sizeof(WCHAR));
    AddTip(&pList->Tips, int(n), szComment);
  }
}

void Es_SelectPresetInCombo(HWND hPage, PageContext *pPage) {
  const PresetList *pList = ListOf(pPage);
  const PresetNode *pCurrent = pList ? pList->pCurrent : nullptr;
  const LRESULT nCount = Send(hPage, CB_GETCOUNT);
  if (pCurrent) {
    // The current preset is found by comparing each item's data with the node pointer.
    for (LRESULT i = 0; i < nCount; ++i)
      if (Send(hPage, CB_GETITEMDATA, WPARAM(i)) == reinterpret_cast<LRESULT>(pCurrent)) {
        Send(hPage, CB_SETCURSEL, WPARAM(i));
        return;
      }
  }
  // The unsaved item, once, last.
  if (nCount > 0 && Send(hPage, CB_GETITEMDATA, WPARAM(nCount - 1)) == 0) {
    Send(hPage, CB_SETCURSEL, WPARAM(nCount - 1));
    return;
  }
  const LRESULT n = Send(hPage, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_UiTexts.szUntitledPresetName));
  if (n < 0) return;
  Send(hPage, CB_SETITEMDATA, WPARAM(n), 0);
  Send(hPage, CB_SETCURSEL, WPARAM(n));
}

void Es_UpdateSaveButton(HWND hPage, PageContext *pPage) {
  const PresetList *pList = ListOf(pPage);
  const LRESULT nSel = Send(hPage, CB_GETCURSEL);
  const BOOL bUnsaved = nSel != CB_ERR && Send(hPage, CB_GETITEMDATA, WPARAM(nSel)) == 0;
  // Save requires the unsaved item to be selected and room for another preset. Edit is enabled in
  // every other case.
  BOOL bSave = bUnsaved && pList && SaveHasRoom(pPage, pList), bEdit = TRUE;
  // A document's own settings on a printer with no local key disable both buttons.
  if (g_bDocumentSheet && g_bKeyMissing) bSave = bEdit = FALSE;
  EnableWindow(GetDlgItem(hPage, kSave), bSave);
  EnableWindow(GetDlgItem(hPage, kEdit), bEdit);
}

int Es_GetIconCount() {
  if (!g_UiModule.hImgRes) return 0;
  HBITMAP hStrip = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(480));
  if (!hStrip) return 0;
  BITMAP bm = {};
  // The strip holds 16-pixel images along its longer side. Example: a 16 x 160 bitmap gives 10
  // icons. GetObjectW failing gives 0.
  const int n = GetObjectW(hStrip, sizeof bm, &bm) ? std::max(bm.bmWidth, bm.bmHeight) / 16 : 0;
  DeleteObject(hStrip);
  return n;
}

namespace {

// Row nIndex of a 16-pixel strip, masked, at (x, y).
void DrawStripRow(HDC hdc, int x, int y, int nImage, int nMask, int nIndex) {
  if (!g_UiModule.hImgRes) return;
  // Both bitmaps and the memory DC are loaded on each call and freed at the end, even when one of
  // them failed.
  HBITMAP hImage = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nImage));
  HBITMAP hMask = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nMask));
  HDC hMem = CreateCompatibleDC(hdc);
  if (hImage && hMask && hMem) {
    HGDIOBJ hOld = SelectObject(hMem, hMask);
    // The mask ANDed in clears the destination where the icon is opaque, and the image XORed in
    // then colours those pixels. Row nIndex starts at y = 16 * nIndex; index 2 reads from y 32.
    BitBlt(hdc, x, y, 16, 16, hMem, 0, 16 * nIndex, SRCAND);
    SelectObject(hMem, hImage);
    BitBlt(hdc, x, y, 16, 16, hMem, 0, 16 * nIndex, SRCINVERT);
    SelectObject(hMem, hOld);
  }
  if (hMem) DeleteDC(hMem);
  if (hImage) DeleteObject(hImage);
  if (hMask) DeleteObject(hMask);
}

}  // namespace

void Es_DrawPresetItem(HWND hWnd, const DRAWITEMSTRUCT *pDis, int nKind) {
  if (!pDis || (pDis->CtlType != ODT_LISTBOX && pDis->CtlType != ODT_COMBOBOX)) return;
  // Only whole redraws, selection changes or a bare focus change are drawn. A focus change only
  // toggles the focus rectangle.
  if (!(pDis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && pDis->itemAction != ODA_FOCUS) return;
  if (pDis->itemAction == ODA_FOCUS) {
    Ui_DrawItemFocus(pDis, 0);
    return;
  }
  Ui_FillItemBackground(pDis, 0);
  const PresetNode *pNode = nullptr;
  // Item data 0 (the unsaved item) and -1 give no node. For nKind 1 the data is the node itself;
  // otherwise it points to a pointer to the node.
  if (pDis->itemData && pDis->itemData != DWORD_PTR(-1)) {
    pNode = nKind == 1 ? reinterpret_cast<const PresetNode *>(pDis->itemData)
                       : *reinterpret_cast<PresetNode *const *>(pDis->itemData);
  }
  const int nHalfBase = LOWORD(GetDialogBaseUnits()) / 2;
  const RECT &rc = pDis->rcItem;
  const int yImage = rc.top + (rc.bottom - rc.top - 16) / 2;
  const BOOL bEditField = (pDis->itemState & ODS_COMBOBOXEDIT) != 0;
  // The drop-down list leaves room for indicator and icon in every row. Example: with a half base
  // unit of 4, the indicator is at left + 4, the icon at left + 22 and the text at left + 42.
  int xText = rc.left + nHalfBase + 16 + 2 + 16 + nHalfBase;
  if (pNode) {
    const int xIndicator = rc.left + nHalfBase;
    DrawStripRow(pDis->hDC, xIndicator, yImage, 482, 483, pNode->bPrivate ? 1 : 0);
    int xLast = xIndicator + 16;
    if (pNode->Header.nIconShown) {
      DrawStripRow(pDis->hDC, xIndicator + 18, yImage, 480, 481, pNode->Header.nIconIndex);
      xLast = xIndicator + 18 + 16;
    }
    // In the edit field the text follows the last image drawn. With no icon that is left + 24 in
    // the example above, and with no node the text sits at the left margin.
    if (bEditField) xText = xLast + nHalfBase;
  } else if (bEditField) {
    xText = rc.left + nHalfBase;
  }
  WCHAR szText[ES_NAME_CCH + 1] = {};
  if (pNode) {
    memcpy(szText, pNode->Header.szName, sizeof(pNode->Header.szName) - sizeof(WCHAR));
  } else {
    const UINT uLen = pDis->CtlType == ODT_COMBOBOX ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT uGet = pDis->CtlType == ODT_COMBOBOX ? CB_GETLBTEXT : LB_GETTEXT;
    // Without a node the text comes from the control, and only when its length fits the buffer.
    if (int(pDis->itemID) >= 0 && SendMessageW(pDis->hwndItem, uLen, pDis->itemID, 0) <= ES_NAME_CCH)
      SendMessageW(pDis->hwndItem, uGet, pDis->itemID, reinterpret_cast<LPARAM>(szText));
  }
  int nColor = COLOR_WINDOWTEXT;
  if (pDis->itemState & ODS_SELECTED) nColor = COLOR_HIGHLIGHTTEXT;
  else if (pDis->itemState & ODS_DISABLED) nColor = COLOR_GRAYTEXT;
  const COLORREF crOld = SetTextColor(pDis->hDC, GetSysColor(nColor));
  const int nOldMode = SetBkMode(pDis->hDC, TRANSPARENT);
  RECT rcText = rc;
  rcText.left = xText;
  DrawTextW(pDis->hDC, szText, -1, &rcText, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  SetBkMode(pDis->hDC, nOldMode);
  SetTextColor(pDis->hDC, crOld);
  // The focus rectangle is skipped on a pure selection change.
  if ((pDis->itemState & ODS_FOCUS) && pDis->itemAction != ODA_SELECT) Ui_DrawItemFocus(pDis, 0);
  (void)hWnd;
}

void Es_DrawIconItem(HWND hWnd, const DRAWITEMSTRUCT *pDis) {
  if (!pDis) return;
  if (pDis->itemAction == ODA_FOCUS) {
    Ui_DrawItemFocus(pDis, 0);
    return;
  }
  Ui_FillItemBackground(pDis, 0);
  if (int(pDis->itemID) >= 0) {
    const RECT &rc = pDis->rcItem;
    // The image is centred in the item, and the item's index is its row in the icon strip.
    DrawStripRow(pDis->hDC, rc.left + (rc.right - rc.left - 16) / 2, rc.top + (rc.bottom - rc.top - 16) / 2, 480, 481,
                 int(pDis->itemID));
  }
  if (pDis->itemState & ODS_FOCUS) Ui_DrawItemFocus(pDis, 0);
  (void)hWnd;
}

INT_PTR Es_PresetComboProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The shared combo hook sees every message first. This procedure always returns 0, and the
  // header says its result is not used.
  Ui_ComboHookProc(hPage, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_INITDIALOG: {
      auto *pPage = reinterpret_cast<PageContext *>(lParam);
      SetWindowLongPtrW(hPage, DWLP_USER, LONG_PTR(lParam));
      // The sheet's stores are loaded on each page. The preset list is loaded only by the first
      // page, since it is shared through the work area.
      Es_LoadSheetStores(pPage);
      if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage); pArea && !pArea->pPresetList) {
        pArea->pPresetList = Es_LoadPresetList(pPage);
        if (pArea->pPresetList) pArea->pPresetList->Tips.nLastIndex = -1;
      }
      g_bDocumentSheet = Ui_IsDocumentSheet(pPage);
      HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
      // These flags are global, so each page's initialisation overwrites them, and they hold the
      // values of the page initialised last.
      g_bKeyMissing = hPrinter && hPrinter != INVALID_HANDLE_VALUE && Ui_IsPrinterKeyMissing(hPrinter);
      return 0;
    }
    case WM_DESTROY: {
      PageContext *pPage = ContextOf(hPage);
      if (PresetList *pList = ListOf(pPage)) Es_ResetComboTips(&pList->Tips);
      Es_FreeSheetStores(pPage);
      return 0;
    }
    case WM_DRAWITEM:
      if (wParam == kList) Es_DrawPresetItem(hPage, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam), 1);
      return 0;
    case WM_MEASUREITEM:
      if (wParam == kList && lParam) {
        auto *pMeasure = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
        // Every item is at least 18 pixels high, so the 16-pixel images fit.
        pMeasure->itemHeight = std::max<UINT>(pMeasure->itemHeight, 18);
      }
      return 0;
    case WM_TIMER: {
      PresetList *pList = ListOf(ContextOf(hPage));
      // Only the timer started by ListNotification drives the tooltip. Other timers of the page
      // are ignored.
      if (pList && pList->Tips.uTimerId && wParam == pList->Tips.uTimerId) TipTick(&pList->Tips);
      return 0;
    }
    case WM_NOTIFY: {
      const auto *pHeader = reinterpret_cast<const NMHDR *>(lParam);
      if (!pHeader) return 0;
      PageContext *pPage = ContextOf(hPage);
      if (pHeader->code == UINT(PSN_SETACTIVE)) Refresh(hPage, pPage);
      else if (pHeader->code == UINT(PSN_APPLY)) Apply(hPage, pPage);
      return 0;
    }
    case WM_COMMAND: {
      PageContext *pPage = ContextOf(hPage);
      const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
      if (nId == kList) {
        PresetList *pList = ListOf(pPage);
        // Drop-down and close-up manage the tooltip. A selection change moves the mouse on older
        // systems, and only CBN_SELENDOK applies the preset.
        if (pList) ListNotification(hPage, pList, nCode);
        if (nCode == CBN_SELCHANGE) FollowSelectionWithMouse(hPage);
        if (nCode == CBN_SELENDOK && pList) Choose(hPage, pPage, pList);
      } else if (nId == kSave && nCode == BN_CLICKED) {
        RunSave(hPage, pPage);
      } else if (nId == kEdit && nCode == BN_CLICKED) {
        RunEdit(hPage, pPage);
      }
      return 0;
    }
    default:
      return 0;
  }
}

void Es_MarkPresetModified(HWND hPage, OEMDEV *pOemDev) {
  PageContext *pPage = hPage ? ContextOf(hPage) : nullptr;
  PresetList *pList = ListOf(pPage);
  if (!pPage || !pList) return;
  OEMDEV *pRec = pOemDev ? pOemDev : Ui_GetOemDev(pPage);
  if (pRec) {
    // The record is marked with state 3 and its preset name cleared. With pCurrent null, the list
    // shows the unsaved item again.
    pRec->nEasySetState = 3;
    memset(pRec->szEasySetName, 0, sizeof pRec->szEasySetName);
  }
  pList->pCurrent = nullptr;
  // The page's control: the unsaved item, and Save for it.
  if (GetDlgItem(hPage, kList)) {
    Es_SelectPresetInCombo(hPage, pPage);
    Es_UpdateSaveButton(hPage, pPage);
  }
}
