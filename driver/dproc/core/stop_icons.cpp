// The stop-information icons beside restricted settings: their rectangles,
// their masked painting, and the tooltip windows of the icons and dialogs.
#include <win/commctrl.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser_gdi.h>

#include <string>

#include "dproc.h"
#include "hints.h"

void Ui_ScreenToClientRect(HWND hwnd, RECT *pRect) {
  if (!pRect) return;
  POINT tl = {pRect->left, pRect->top};
  POINT br = {pRect->right, pRect->bottom};
  ScreenToClient(hwnd, &tl);
  ScreenToClient(hwnd, &br);
  *pRect = RECT{tl.x, tl.y, br.x, br.y};
}

void Hint_GetControlClientRect(HWND hwnd, int nControlId, RECT *pRect) {
  if (!pRect) return;
  *pRect = RECT{};
  HWND hCtl = GetDlgItem(hwnd, nControlId);
  if (!hCtl || !GetWindowRect(hCtl, pRect)) return;
  Ui_ScreenToClientRect(hwnd, pRect);
}

void Hint_StoreStopIconRects(HWND hwnd, StopIconEntry *pTable) {
  if (!pTable) return;
  for (StopIconEntry *pRow = pTable; pRow->nControlId; ++pRow)
    if (GetDlgItem(hwnd, pRow->nControlId)) Hint_GetControlClientRect(hwnd, pRow->nControlId, &pRow->rcIcon);
}

namespace {

// Draws one bitmap of the image library at the rectangle's top-left corner,
// cut to the rectangle; FALSE when the bitmap is missing.
BOOL BlitBitmap(HDC hdc, const RECT &rc, WORD wBitmap, DWORD dwRop) {
  HBITMAP hBitmap = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(wBitmap));
  if (!hBitmap) return FALSE;
  BITMAP bm = {};
  GetObjectW(hBitmap, sizeof(bm), &bm);
  HDC hMem = CreateCompatibleDC(hdc);
  if (hMem) {
    HGDIOBJ hOld = SelectObject(hMem, hBitmap);
    const int cx = bm.bmWidth < rc.right - rc.left ? bm.bmWidth : rc.right - rc.left;
    const int cy = bm.bmHeight < rc.bottom - rc.top ? bm.bmHeight : rc.bottom - rc.top;
    if (cx > 0 && cy > 0) BitBlt(hdc, rc.left, rc.top, cx, cy, hMem, 0, 0, dwRop);
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
  }
  DeleteObject(hBitmap);
  return TRUE;
}

}  // namespace

void Hint_PaintMasked(HDC hdc, const RECT &rc, WORD wImage, WORD wMask) {
  if (!hdc) return;
  HBITMAP hProbe = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(wImage));
  if (!hProbe) return;
  DeleteObject(hProbe);
  if (!BlitBitmap(hdc, rc, wMask, SRCAND)) return;
  BlitBitmap(hdc, rc, wImage, SRCINVERT);
}

namespace {

// Paints a pair over an icon control: at the item of pDis, or through the
// control's own context and client rectangle.
void PaintIconControl(HWND hCtl, const DRAWITEMSTRUCT *pDis, WORD wImage, WORD wMask) {
  if (pDis) {
    Hint_PaintMasked(pDis->hDC, pDis->rcItem, wImage, wMask);
    return;
  }
  RECT rc = {};
  GetClientRect(hCtl, &rc);
  HDC hdc = GetDC(hCtl);
  if (!hdc) return;
  Hint_PaintMasked(hdc, rc, wImage, wMask);
  ReleaseDC(hCtl, hdc);
}

// Moves an icon control into place and enables it when it is visible, or
// moves it to nothing and disables it.
void PlaceIconControl(HWND hCtl, const RECT &rc, BOOL bShow) {
  if (bShow) {
    MoveWindow(hCtl, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    EnableWindow(hCtl, IsWindowVisible(hCtl) ? TRUE : FALSE);
  } else {
    MoveWindow(hCtl, 0, 0, 0, 0, TRUE);
    EnableWindow(hCtl, FALSE);
  }
}

}  // namespace

void Hint_PaintStopIconBitmap(HWND hwnd, const DRAWITEMSTRUCT *pDis, const StopIconEntry *pRow) {
  if (!pRow) return;
  HWND hCtl = pDis ? pDis->hwndItem : GetDlgItem(hwnd, pRow->nControlId);
  PaintIconControl(hCtl, pDis, pRow->wImage, pRow->wMask);
}

void Hint_DrawStopIcons(HWND hwnd, int nControlId, const DRAWITEMSTRUCT *pDis, StopIconEntry *pTable) {
  if (!pTable || nControlId == 0) return;
  HWND hCtl = GetDlgItem(hwnd, nControlId);
  if (!hCtl) return;
  for (StopIconEntry *pRow = pTable; pRow->nControlId; ++pRow) {
    if (pRow->nControlId != nControlId) continue;
    PlaceIconControl(hCtl, pRow->rcIcon, pRow->bShown);
    if (pRow->bShown) PaintIconControl(hCtl, pDis, pRow->wImage, pRow->wMask);
  }
}

void Hint_ShowWarningIcon(HWND hwnd, int nControlId, const DRAWITEMSTRUCT *pDis, const RECT *pRect, BOOL bShow) {
  HWND hCtl = GetDlgItem(hwnd, nControlId);
  if (!hCtl) return;
  const RECT rc = pRect ? *pRect : RECT{};
  PlaceIconControl(hCtl, rc, bShow);
  if (bShow) PaintIconControl(hCtl, pDis, STOP_ICON_IMAGE, STOP_ICON_MASK);
}

int Hint_IsStopIconClear(HWND, int nControlId) {
  for (const StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow)
    if (pRow->nControlId == nControlId) return pRow->bShown ? 0 : 1;
  return 1;
}

HWND Hint_CreateTooltipWindow(HWND hOwner) {
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  return CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, hOwner, nullptr, g_UiModule.hModule, nullptr);
}

namespace {

// Whether a row may hold a tooltip: until one is made, a detach need not
// read the table (each row fills pages of its own).
bool g_bStopIconTooltipsMade = false;

HWND RecreateRowTooltip(HWND hwnd, StopIconEntry *pRow) {
  HWND hCtl = GetDlgItem(hwnd, pRow->nControlId);
  if (!hCtl) return nullptr;
  if (pRow->hTooltip) DestroyWindow(pRow->hTooltip);
  g_bStopIconTooltipsMade = true;
  pRow->hTooltip = Hint_CreateTooltipWindow(hCtl);
  return pRow->hTooltip;
}

}  // namespace

void Hint_RecreateStopIconTooltips(HWND hwnd) {
  for (StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow) RecreateRowTooltip(hwnd, pRow);
}

HWND Hint_RecreateStopIconTooltip(HWND hwnd, int nControlId) {
  for (StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow)
    if (pRow->nControlId == nControlId) return RecreateRowTooltip(hwnd, pRow);
  return nullptr;
}

void Hint_DestroyStopIconTooltips() {
  if (!g_bStopIconTooltipsMade) return;
  // Rows without a tooltip are left unwritten: each row fills pages of its
  // own, which a write would copy for nothing at every unload.
  for (StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow) {
    if (!pRow->hTooltip) continue;
    DestroyWindow(pRow->hTooltip);
    pRow->hTooltip = nullptr;
  }
}

BOOL Hint_RegisterTooltip(HWND hTooltip, HWND hwndTool, UINT_PTR uId, const RECT *pRect, LPCWSTR pszText) {
  if (!hTooltip) return FALSE;
  // A backslash-n pair becomes a space and a line feed.
  std::u16string text;
  for (LPCWSTR p = pszText; p && *p; ++p) {
    if (p[0] == u'\\' && p[1] == u'n') {
      text += u" \n";
      ++p;
    } else {
      text += *p;
    }
  }
  TOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = hwndTool;
  ti.uId = uId;
  if (pRect) ti.rect = *pRect;
  else GetClientRect(hwndTool, &ti.rect);
  ti.lpszText = text.data();
  SendMessageW(hTooltip, TTM_SETMAXTIPWIDTH, 0, TOOLTIP_MAX_WIDTH);
  SendMessageW(hTooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  SendMessageW(hTooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, TOOLTIP_AUTOPOP_MS);
  return SendMessageW(hTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
}
