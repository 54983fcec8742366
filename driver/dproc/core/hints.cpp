// The hint area of the pages and dialogs: the hint lists' blocks, the tab
// tips read at start-up, the text shown for a dialog with its special hints,
// the area's geometry and its icon, and the tooltips of controls and tabs.
#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser_gdi.h>

#include <cstring>
#include <string_view>

#include "dialog_helpers.h"
#include "dproc.h"
#include "hints.h"
#include "page_context.h"
#include "presets/preset_dialogs.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "xdt_sections.h"

// ---- start-up and shutdown

void Hint_AllocHintLists() {
  Hint_FreeHintLists();
  for (HintListEntry *pRow = g_HintListTable; pRow->nDialogId; ++pRow) {
    pRow->hList = GlobalAlloc(GHND, HINT_LIST_MAX * sizeof(int32_t));
    pRow->hRects = GlobalAlloc(GHND, sizeof(HintAreaRects));
  }
}

void Hint_FreeHintLists() {
  for (HintListEntry *pRow = g_HintListTable; pRow->nDialogId; ++pRow) {
    if (pRow->hList) GlobalFree(pRow->hList);
    if (pRow->hRects) GlobalFree(pRow->hRects);
    pRow->hList = nullptr;
    pRow->hRects = nullptr;
    pRow->bHasHints = 0;
    pRow->nCount = 0;
  }
}

namespace {

struct TabTipLoad {
  XdtFile *pFile;
  TabTipEntry *pRow;
  int nLines;
};

}  // namespace

void Hint_LoadTabTooltipTexts(XdtFile *pFile) {
  for (TabTipEntry *pRow = g_TabTipTable; pRow->szTitleSection[0]; ++pRow) {
    pRow->szTitle[0] = 0;
    pRow->szTip[0] = 0;
    if (!pFile) continue;
    TabTipLoad load = {pFile, pRow, 0};
    // The title: the first item whose key is the title key, ignoring case,
    // over 31 characters.
    Ui_ForEachItem(
        pFile, pRow->szTitleSection,
        [](LPCSTR pszKey, DWORD dwText, void *p) {
          auto &c = *static_cast<TabTipLoad *>(p);
          if (c.nLines) return;
          char szKey[TAB_TIP_NAME_SIZE], szWanted[TAB_TIP_NAME_SIZE];
          Str_CopyAnsi(szKey, sizeof szKey, pszKey);
          Str_CopyAnsi(szWanted, sizeof szWanted, c.pRow->szTitleKey);
          if (!Xdt_NameEquals(szKey, szWanted)) return;
          Xdt_ReadTextField(c.pFile, dwText, c.pRow->szTitle, TAB_TIP_TITLE_CCH);
          c.nLines = 1;
        },
        &load);
    // The tip: every item of the tip section, one line each.
    load.nLines = 0;
    Ui_ForEachItem(
        pFile, pRow->szTipSection,
        [](LPCSTR, DWORD dwText, void *p) {
          auto &c = *static_cast<TabTipLoad *>(p);
          WCHAR szLine[TAB_TIP_TEXT_CCH];
          Xdt_ReadTextField(c.pFile, dwText, szLine, TAB_TIP_TEXT_CCH);
          if (c.nLines++ == 0) Str_CopyWide(c.pRow->szTip, TAB_TIP_TEXT_CCH, szLine);
          else Hint_AppendLine(c.pRow->szTip, TAB_TIP_TEXT_CCH, szLine);
        },
        &load);
  }
}

// ---- the hint text

namespace {

HintListEntry *FindHintRow(int nDialogId) {
  for (HintListEntry *pRow = g_HintListTable; pRow->nDialogId; ++pRow)
    if (pRow->nDialogId == nDialogId) return pRow;
  return nullptr;
}

BOOL IsHintEntryEmpty(int nEntry) {
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(MSG_HINT, nEntry, szEntry, MESSAGE_ENTRY_CCH);
  return szEntry[0] == 0;
}

// Appends "HintStr" entry n as a line.
void AppendHint(LPWSTR pszText, int nEntry) {
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(MSG_HINT, nEntry, szEntry, MESSAGE_ENTRY_CCH);
  Hint_AppendLine(pszText, HINT_TEXT_CCH, szEntry);
}

BOOL IsControlTextEmpty(HWND hwnd, int nControlId) {
  HWND hCtl = GetDlgItem(hwnd, nControlId);
  return !hCtl || GetWindowTextLengthW(hCtl) == 0;
}

// The special hint of a dialog, by its own id: TRUE when one was written.
BOOL AddSpecialHint(HWND hwnd, const PageContext *pPage, int nDialogId, LPWSTR pszText) {
  const OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  const PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  int nEntry = 0;
  switch (nDialogId) {
    case 101:
      if (pOemDev && pOemDev->nDuplex == 3) nEntry = 75;
      break;
    case 102:
    case 156:
    case 177:
      if (!IsHintEntryEmpty(304)) nEntry = 304;
      break;
    case 104:
      if (pWork && pWork->dwFlags == 0) nEntry = 150;
      break;
    case 112:
      if (pOemDev && pOemDev->bNup && (pOemDev->bFrontCover || pOemDev->bBackCover)) nEntry = 130;
      break;
    case 115:
      if (pWork && pWork->CustomPaper.nCount > 0 && IsControlTextEmpty(hwnd, 1553)) nEntry = 291;
      break;
    case 2225:
      if (pWork && pWork->CustomPaper.nCount < 10) nEntry = 290;
      break;
    case 131:
      nEntry = !pWork                                       ? 50
               : (pWork->dwFlags & WORKAREA_USER_SETTING_JOB)  ? 51
               : (pWork->dwFlags & WORKAREA_USER_SETTING_PASS) ? 12
                                                                : 50;
      break;
    case 151:
      if ((!pPage || !Ui_ResolvePageContext(pPage).pUi) && !IsHintEntryEmpty(13)) nEntry = 13;
      break;
    case 2286:
      if (IsControlTextEmpty(hwnd, 1543)) nEntry = 202;
      else if (!Ui_IsProfileNameUnique(hwnd)) nEntry = 204;
      break;
    case 2517:
      if (IsControlTextEmpty(hwnd, 1572)) nEntry = 202;
      else if (!Ui_IsOverlayNameUnique(hwnd)) nEntry = 204;
      break;
    case 2287:
      if (pWork) {
        const BOOL bEmpty = pWork->Profiles[PROFILES_WORKING_RGB].nCount == 0 &&
                            pWork->Profiles[PROFILES_WORKING_SIMULATION].nCount == 0 &&
                            pWork->Profiles[PROFILES_WORKING_DESTINATION].nCount == 0;
        nEntry = bEmpty ? 261 : 262;
      }
      break;
    case 2516:
      nEntry = SendDlgItemMessageW(hwnd, 1563, LVM_GETITEMCOUNT, 0, 0) > 0 ? 201 : 200;
      break;
    case 168: {
      // The preset selected in the Edit Easy Set dialog: a factory preset
      // (an administrator's) or one the user may not change, then an empty
      // name as a further line.
      BOOL bFixed = FALSE, bShared = FALSE;
      if (!Es_GetSelectedEditPreset(hwnd, &bFixed, &bShared)) return FALSE;
      BOOL bWritten = FALSE;
      const int nRights = Es_IsPrinterAdmin(pPage) ? (bFixed ? 33 : 0) : (bFixed || bShared ? 34 : 0);
      if (nRights) AppendHint(pszText, nRights), bWritten = TRUE;
      if (IsControlTextEmpty(hwnd, 1901)) AppendHint(pszText, 35), bWritten = TRUE;
      return bWritten;
    }
    default:
      break;
  }
  if (nEntry == 0) return FALSE;
  AppendHint(pszText, nEntry);
  return TRUE;
}

// The id whose hint list and area a dialog uses.
int MapHintDialogId(int nDialogId) {
  switch (nDialogId) {
    case 2286:
    case 2287: return 126;
    case 2225: return 115;
    case 2516:
    case 2517: return g_pDeviceModel && g_pDeviceModel->PrinterOverlay_MgrType == 2 ? 194 : 127;
    default: return nDialogId;
  }
}

// The size of the hint icon's image; 0 x 0 when it is missing.
SIZE HintIconSize() {
  SIZE size = {0, 0};
  HBITMAP hBitmap = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(HINT_ICON_IMAGE));
  if (!hBitmap) return size;
  BITMAP bm = {};
  if (GetObjectW(hBitmap, sizeof(bm), &bm)) size = SIZE{bm.bmWidth, bm.bmHeight};
  DeleteObject(hBitmap);
  return size;
}

// A side at least nMin long, grown about its centre.
void GrowAboutCentre(LONG *pLow, LONG *pHigh, LONG nMin) {
  if (*pHigh - *pLow >= nMin) return;
  const LONG nCentre = (*pLow + *pHigh) / 2;
  *pLow = nCentre - nMin / 2;
  *pHigh = *pLow + nMin;
}

// Moves the hint area of a dialog with a row into place (show) or to nothing,
// measuring it on first use.
void PlaceHintArea(HWND hwnd, HintListEntry *pRow, BOOL bShow) {
  auto *pRects = pRow->hRects ? static_cast<HintAreaRects *>(GlobalLock(pRow->hRects)) : nullptr;
  if (!pRects) return;
  if (!pRects->bComputed) {
    Hint_GetControlClientRect(hwnd, IDC_HINT_TEXT, &pRects->rcText);
    Hint_GetControlClientRect(hwnd, IDC_HINT_ICON, &pRects->rcIcon);
    const SIZE icon = HintIconSize();
    GrowAboutCentre(&pRects->rcIcon.left, &pRects->rcIcon.right, icon.cx);
    GrowAboutCentre(&pRects->rcIcon.top, &pRects->rcIcon.bottom, icon.cy);
    pRects->bComputed = 1;
  }
  const RECT rcText = bShow ? pRects->rcText : RECT{};
  const RECT rcIcon = bShow ? pRects->rcIcon : RECT{};
  GlobalUnlock(pRow->hRects);
  if (HWND hText = GetDlgItem(hwnd, IDC_HINT_TEXT))
    MoveWindow(hText, rcText.left, rcText.top, rcText.right - rcText.left, rcText.bottom - rcText.top, TRUE);
  if (HWND hIcon = GetDlgItem(hwnd, IDC_HINT_ICON))
    MoveWindow(hIcon, rcIcon.left, rcIcon.top, rcIcon.right - rcIcon.left, rcIcon.bottom - rcIcon.top, TRUE);
}

}  // namespace

int Hint_ShowHints(HWND hwnd, const PageContext *pPage, int nDialogId) {
  WCHAR szText[HINT_TEXT_CCH] = {};
  const BOOL bSpecial = AddSpecialHint(hwnd, pPage, nDialogId, szText);
  HintListEntry *pRow = FindHintRow(MapHintDialogId(nDialogId));
  BOOL bShow = bSpecial;
  if (pRow && pRow->bHasHints) {
    const auto *pList = pRow->hList ? static_cast<const int32_t *>(GlobalLock(pRow->hList)) : nullptr;
    const int nCount = pRow->nCount < HINT_LIST_MAX ? pRow->nCount : HINT_LIST_MAX;
    for (int i = 0; pList && i < nCount && pList[i] != 0; ++i) AppendHint(szText, pList[i]);
    if (pList) GlobalUnlock(pRow->hList);
    bShow = TRUE;
  }
  if (pRow) PlaceHintArea(hwnd, pRow, bShow);
  if (!bShow) return 0;
  // The text with every backslash-n pair as CR LF (never longer than the
  // buffer: each pair stays two characters).
  for (int i = 0; szText[i]; ++i)
    if (szText[i] == u'\\' && szText[i + 1] == u'n') {
      szText[i] = u'\r';
      szText[i + 1] = u'\n';
    }
  SetDlgItemTextW(hwnd, IDC_HINT_TEXT, szText);
  return 1;
}

void Hint_DrawHintIcon(HWND, const DRAWITEMSTRUCT *pDis) {
  if (!pDis) return;
  const SIZE icon = HintIconSize();
  RECT rc = pDis->rcItem;
  rc.left = (rc.left + rc.right - icon.cx) / 2;
  rc.top = (rc.top + rc.bottom - icon.cy) / 2;
  rc.right = rc.left + icon.cx;
  rc.bottom = rc.top + icon.cy;
  Hint_PaintMasked(pDis->hDC, rc, HINT_ICON_IMAGE, HINT_ICON_MASK);
}

// ---- tooltips of controls and tabs

void Hint_AddToolChipTooltip(HWND hControl, HWND hTooltip, int nEntry) {
  if (!hTooltip || nEntry == -1) return;
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(MSG_TOOLTIP, nEntry, szEntry, MESSAGE_ENTRY_CCH);
  Hint_RegisterTooltip(hTooltip, hControl, 0, nullptr, szEntry);
}

void Hint_CreateTabTooltips(HWND hPage) {
  HWND hSheet = GetParent(hPage);
  HWND hTab = hSheet ? reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
  if (!hTab || SendMessageW(hTab, TCM_GETTOOLTIPS, 0, 0)) return;
  HWND hTooltip = Hint_CreateTooltipWindow(hSheet);
  if (!hTooltip) return;
  SendMessageW(hTooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  SendMessageW(hTooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, TOOLTIP_AUTOPOP_MS);
  SendMessageW(hTooltip, TTM_SETMAXTIPWIDTH, 0, TOOLTIP_MAX_WIDTH);
  SendMessageW(hTab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(hTooltip), 0);
  const int nTabs = static_cast<int>(SendMessageW(hTab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < nTabs; ++i) {
    WCHAR szTab[256] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = szTab;
    item.cchTextMax = 256;
    if (!SendMessageW(hTab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item))) continue;
    szTab[255] = 0;
    RECT rc = {};
    SendMessageW(hTab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rc));
    for (TabTipEntry *pRow = g_TabTipTable; pRow->szTitleSection[0]; ++pRow) {
      if (std::u16string_view(pRow->szTitle) != std::u16string_view(szTab)) continue;
      TOOLINFOW ti = {};
      ti.cbSize = sizeof(ti);
      ti.hwnd = hTab;
      ti.uId = static_cast<UINT_PTR>(i);
      ti.rect = rc;
      ti.lpszText = pRow->szTip;
      SendMessageW(hTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
      break;
    }
  }
}

void Hint_AddIconPanelTooltip(HWND hPage, HWND hTooltip, const RECT *pIconRect, const int *pEntries, int nCount) {
  if (!hTooltip || !pIconRect) return;
  // The icon's rectangle is the panel's own: moved by the panel's place.
  RECT rc = *pIconRect;
  RECT rcPanel;
  Hint_GetControlClientRect(hPage, IDC_ICON_PANEL, &rcPanel);
  OffsetRect(&rc, rcPanel.left, rcPanel.top);
  // The watermark's title for the entries that name it.
  WCHAR szTitle[WATERMARK_TITLE_CCH + 1] = {};
  if (const OEMDEV *pOemDev = Ui_GetOemDev(Ui_GetPageContext(hPage)))
    for (int i = 0; i < WATERMARK_TITLE_CCH && pOemDev->WmkInfo.szWmkTitle[i]; ++i)
      szTitle[i] = pOemDev->WmkInfo.szWmkTitle[i];
  WCHAR szText[STOP_ICON_TEXT_CCH] = {};
  for (int i = 0; pEntries && i < nCount; ++i) {
    WCHAR szEntry[MESSAGE_ENTRY_CCH], szLine[MESSAGE_ENTRY_CCH + WATERMARK_TITLE_CCH];
    Ui_CopyMessageEntry(MSG_VIEW_TIP, pEntries[i], szEntry, MESSAGE_ENTRY_CCH);
    if (pEntries[i] == VIEW_TIP_WATERMARK || pEntries[i] == VIEW_TIP_WATERMARK_2)
      Ui_FormatMessageTexts(szLine, MESSAGE_ENTRY_CCH + WATERMARK_TITLE_CCH, szEntry, szTitle, szTitle);
    else
      Str_CopyWide(szLine, MESSAGE_ENTRY_CCH, szEntry);
    if (i == 0) Str_CopyWide(szText, STOP_ICON_TEXT_CCH, szLine);
    else Hint_AppendLine(szText, STOP_ICON_TEXT_CCH, szLine);
  }
  const auto uId = static_cast<UINT_PTR>(SendMessageW(hTooltip, TTM_GETTOOLCOUNT, 0, 0));
  Hint_RegisterTooltip(hTooltip, hPage, uId, &rc, szText);
}

// ---- exports

int DispHintControl(HWND hwnd, PageContext *pPage, int nDialogId) {
  Ui_EnsureUiLoaded();
  return Hint_ShowHints(hwnd, pPage, nDialogId);
}

void StoreStopIconRectExp(HWND hwnd) {
  Ui_EnsureUiLoaded();
  Hint_StoreStopIconRects(hwnd, g_StopIconTable);
}

HWND CreateToolWnd(HWND hwnd) {
  Ui_EnsureUiLoaded();
  Hint_RecreateStopIconTooltips(hwnd);
  return Hint_CreateTooltipWindow(hwnd);
}

void ReqDrawStopInfoIconExp(HWND hwnd, int nControlId, DRAWITEMSTRUCT *pDis) {
  Ui_EnsureUiLoaded();
  Hint_DrawStopIcons(hwnd, nControlId, pDis, g_StopIconTable);
}

int Popup_FaxSendToDlg(void) { return 2; }
