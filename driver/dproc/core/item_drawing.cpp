// Owner-drawn list and combo items: background, focus, icon and text rows,
// rows with an image cut from a bitmap strip of the image library, the size
// of a bitmap, the palette of a DIB and the small images of settings lists.
#include <win/commctrl.h>
#include <win/wingdi.h>
#include <win/wcrt.h>
#include <win/winuser_gdi.h>

#include <cstddef>
#include <cstring>

#include "core/dialog_helpers.h"
#include "dproc.h"

namespace {

constexpr int kTextTries = 5;

COLORREF TextColorOf(const DRAWITEMSTRUCT *pItem) {
  if (pItem->itemState & ODS_SELECTED) return GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (pItem->itemState & ODS_DISABLED) return GetSysColor(COLOR_GRAYTEXT);
  return GetSysColor(COLOR_WINDOWTEXT);
}

// Text drawn transparently in the colour of the item's state; 1 without text.
BOOL DrawItemText(const DRAWITEMSTRUCT *pItem, int x, int y, LPCWSTR pszText) {
  if (!pszText) return TRUE;
  const int nOldMode = SetBkMode(pItem->hDC, TRANSPARENT);
  const COLORREF crOld = SetTextColor(pItem->hDC, TextColorOf(pItem));
  const BOOL bDrawn = TextOutW(pItem->hDC, x, y, pszText, int(wcslen(pszText)));
  SetTextColor(pItem->hDC, crOld);
  SetBkMode(pItem->hDC, nOldMode);
  return bDrawn;
}

// Image nIndex of the strip (source rows nIndex x nSourceHeight) stretched to
// nCx x nCy at (x, y): the mask with SRCAND, then the image with SRCINVERT;
// the image alone with SRCAND without a mask.
void DrawStripImage(HDC hdc, int x, int y, int nCx, int nCy, HBITMAP hImage, HBITMAP hMask, int nIndex,
                    int nSourceWidth, int nSourceHeight) {
  HDC hMem = CreateCompatibleDC(hdc);
  if (!hMem) return;
  const int nSourceY = nIndex * nSourceHeight;
  HGDIOBJ hOld = nullptr;
  if (hMask) {
    hOld = SelectObject(hMem, hMask);
    StretchBlt(hdc, x, y, nCx, nCy, hMem, 0, nSourceY, nSourceWidth, nSourceHeight, SRCAND);
    SelectObject(hMem, hImage);
    StretchBlt(hdc, x, y, nCx, nCy, hMem, 0, nSourceY, nSourceWidth, nSourceHeight, SRCINVERT);
  } else {
    hOld = SelectObject(hMem, hImage);
    StretchBlt(hdc, x, y, nCx, nCy, hMem, 0, nSourceY, nSourceWidth, nSourceHeight, SRCAND);
  }
  SelectObject(hMem, hOld);
  DeleteDC(hMem);
}

// A bitmap of the image library; null for id 0 or a missing one.
HBITMAP LoadImageBitmap(int nId) {
  if (nId == 0 || !g_UiModule.hImgRes) return nullptr;
  return LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nId));
}

struct ImageBitmaps {
  HBITMAP hImage, hMask;
  ImageBitmaps(int nImageId, int nMaskId) : hImage(LoadImageBitmap(nImageId)), hMask(LoadImageBitmap(nMaskId)) {}
  ~ImageBitmaps() {
    if (hImage) DeleteObject(hImage);
    if (hMask) DeleteObject(hMask);
  }
};

// The text beside an image, centred on the font's height.
void DrawTextBesideImage(const DRAWITEMSTRUCT *pItem, int x, LPCWSTR pszText) {
  TEXTMETRICW tm = {};
  GetTextMetricsW(pItem->hDC, &tm);
  const RECT &rc = pItem->rcItem;
  DrawItemText(pItem, x, rc.top + (rc.bottom - rc.top - tm.tmHeight) / 2, pszText);
}

}  // namespace

void Ui_FillItemBackground(const DRAWITEMSTRUCT *pItem, LONG_PTR) {
  if (!pItem) return;
  const bool bSelected = pItem->itemState & ODS_SELECTED;
  const bool bDisabled = (pItem->itemState & ODS_DISABLED) && pItem->CtlType != ODT_LISTBOX;
  int nColor = COLOR_WINDOW;
  if (bSelected) nColor = bDisabled ? COLOR_INACTIVECAPTION : COLOR_HIGHLIGHT;
  else if (bDisabled) nColor = COLOR_BTNFACE;
  FillRect(pItem->hDC, &pItem->rcItem, GetSysColorBrush(nColor));
}

void Ui_DrawItemFocus(const DRAWITEMSTRUCT *pItem, LONG_PTR) {
  if (pItem) DrawFocusRect(pItem->hDC, &pItem->rcItem);
}

void Ui_DrawItemFocusIfFocused(HWND hDlg, const DRAWITEMSTRUCT *pItem) {
  if (pItem && (pItem->itemAction == ODA_FOCUS ||
                ((pItem->itemState & ODS_FOCUS) && GetFocus() == GetDlgItem(hDlg, int(pItem->CtlID)))))
    Ui_DrawItemFocus(pItem, 0);
}

BOOL Ui_TryDrawIconTextItem(const DRAWITEMSTRUCT *pItem, int nSystemIcon, LPCWSTR pszText) {
  if (!pItem) return FALSE;
  const RECT &rc = pItem->rcItem;
  const int nHeight = rc.bottom - rc.top;
  if (nSystemIcon) {
    if (HICON hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(nSystemIcon)))
      DrawIconEx(pItem->hDC, rc.left, rc.top, hIcon, nHeight, nHeight, 0, nullptr, DI_NORMAL);
  }
  const bool bAtEdge = !nSystemIcon && (pItem->itemState & ODS_COMBOBOXEDIT);
  return DrawItemText(pItem, bAtEdge ? rc.left : rc.left + 20, rc.top + 1, pszText);
}

void Ui_DrawIconTextItem(const DRAWITEMSTRUCT *pItem, int nSystemIcon, LPCWSTR pszText) {
  for (int i = 0; i < kTextTries; ++i)
    if (Ui_TryDrawIconTextItem(pItem, nSystemIcon, pszText)) return;
}

void Ui_DrawStripImageItem(const DRAWITEMSTRUCT *pItem, int nImageId, int nMaskId, int nIndex, LPCWSTR pszText,
                           int nSize, int nSourceWidth) {
  if (!pItem) return;
  const int nBaseX = LOWORD(GetDialogBaseUnits());
  const RECT &rc = pItem->rcItem;
  ImageBitmaps bitmaps(nImageId, nMaskId);
  if (bitmaps.hImage && nSize > 0)
    DrawStripImage(pItem->hDC, rc.left + nBaseX / 2, rc.top + (rc.bottom - rc.top - nSize) / 2, nSize, nSize,
                   bitmaps.hImage, bitmaps.hMask, nIndex, nSourceWidth, nSize);
  DrawTextBesideImage(pItem, rc.left + nBaseX + nSourceWidth, pszText);
}

void Ui_DrawIcon32Item(const DRAWITEMSTRUCT *pItem, int nImageId, int nMaskId, int nIndex, LPCWSTR pszText,
                       int nOverlayId, int nOverlayMaskId) {
  if (!pItem) return;
  constexpr int kSize = 32;
  const int nBaseX = LOWORD(GetDialogBaseUnits());
  const RECT &rc = pItem->rcItem;
  const int x = rc.left + nBaseX / 2, y = rc.top + (rc.bottom - rc.top - kSize) / 2;
  ImageBitmaps bitmaps(nImageId, nMaskId);
  if (bitmaps.hImage && bitmaps.hMask) {
    DrawStripImage(pItem->hDC, x, y, kSize, kSize, bitmaps.hImage, bitmaps.hMask, nIndex, kSize, kSize);
    ImageBitmaps overlay(nOverlayId, nOverlayMaskId);
    if (overlay.hImage && overlay.hMask)
      DrawStripImage(pItem->hDC, x, y, kSize, kSize, overlay.hImage, overlay.hMask, 0, kSize, kSize);
  }
  DrawTextBesideImage(pItem, rc.left + nBaseX + kSize, pszText);
}

ULONGLONG Ui_GetBitmapSize(HBITMAP hBitmap) {
  BITMAP bm = {};
  if (!hBitmap || !GetObjectW(hBitmap, sizeof(bm), &bm)) return 0;
  return ULONGLONG(DWORD(bm.bmWidth)) | (ULONGLONG(DWORD(bm.bmHeight)) << 32);
}

HPALETTE Ui_CreateDibPalette(const BITMAPINFOHEADER *pHeader) {
  if (!pHeader || pHeader->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  DWORD nEntries;
  switch (pHeader->biBitCount) {
    case 1: nEntries = 2; break;
    case 4: nEntries = 16; break;
    case 8: nEntries = 256; break;
    default: return nullptr;
  }
  const DWORD nTable = pHeader->biClrUsed && pHeader->biClrUsed < nEntries ? pHeader->biClrUsed : nEntries;
  const size_t cbPalette = offsetof(LOGPALETTE, palPalEntry) + nEntries * sizeof(PALETTEENTRY);
  auto *pPalette = static_cast<BYTE *>(LocalAlloc(LPTR, cbPalette));
  if (!pPalette) return nullptr;
  auto *pLog = reinterpret_cast<LOGPALETTE *>(pPalette);
  pLog->palVersion = 0x300;
  pLog->palNumEntries = WORD(nEntries);
  auto *pEntries = reinterpret_cast<PALETTEENTRY *>(pPalette + offsetof(LOGPALETTE, palPalEntry));
  const BYTE *pTable = reinterpret_cast<const BYTE *>(pHeader) + pHeader->biSize;
  for (DWORD i = 0; i < nTable; ++i) {
    RGBQUAD quad;
    memcpy(&quad, pTable + i * sizeof(RGBQUAD), sizeof quad);
    pEntries[i] = {quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0};
  }
  HPALETTE hPalette = CreatePalette(pLog);
  LocalFree(pPalette);
  return hPalette;
}

HIMAGELIST Ui_CreateSmallIconList() {
  ImageBitmaps bitmaps(UI_SMALL_ICONS_BITMAP, UI_SMALL_ICONS_BITMAP + 1);
  if (!bitmaps.hImage || !bitmaps.hMask) return nullptr;
  HIMAGELIST hList = ImageList_Create(UI_SMALL_ICON_SIZE, UI_SMALL_ICON_SIZE, ILC_COLOR4 | ILC_MASK, 3, 0);
  if (hList && ImageList_Add(hList, bitmaps.hImage, bitmaps.hMask) < 0) {
    ImageList_Destroy(hList);
    return nullptr;
  }
  return hList;
}
