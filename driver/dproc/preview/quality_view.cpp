// The quality view of the Quality page: a picture of the colour mode and the
// colour-matching choice, with the badge of the colour pair of two-colour
// printing.
#include <cstdlib>
#include <cstring>

#include <win/windows.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser_gdi.h>

#include "dialog_helpers.h"
#include "dproc.h"
#include "preview.h"
#include "preview_draw.h"

namespace {

constexpr int kPictureHeight = 135;  // the quality pictures' height, which places the badge

// Image and mask of each index, colour and monochrome.
constexpr struct {
  int nColour, nColourMask, nMono, nMonoMask;
} kPictures[] = {{369, 370, 371, 372}, {373, 374, 375, 376}, {377, 378, 379, 380}, {381, 382, 383, 384},
                 {385, 386, 371, 372}, {387, 388, 389, 390}, {391, 392, 393, 394}, {395, 396, 397, 398},
                 {399, 400, 401, 402}, {1082, 1083, 1084, 1085}};

// The picture index of a colour-matching choice.
int PictureIndex(int nColorMatch) {
  switch (nColorMatch) {
    case 2: return 5;
    case 3: return 6;
    case 4: return 3;
    case 5: return 8;
    case 6: return 1;
    case 7: return 4;
    case 8: return 2;
    case 9: return 9;
    default: return 0;
  }
}

// A DIB resource of the image library, checked against its resource size:
// the header, its colour table and its bits.
struct Dib {
  const BITMAPINFO *pInfo = nullptr;
  const void *pBits = nullptr;
  int cx = 0, cy = 0;  // 0 x 0 when missing
  int nId = 0;
};

Dib LoadDib(int nId) {
  Dib dib;
  dib.nId = nId;
  HMODULE hModule = g_UiModule.hImgRes;
  HRSRC hRes = hModule ? FindResourceW(hModule, MAKEINTRESOURCEW(nId), MAKEINTRESOURCEW(2)) : nullptr;
  HGLOBAL hData = hRes ? LoadResource(hModule, hRes) : nullptr;
  const auto *pData = hData ? static_cast<const BYTE *>(LockResource(hData)) : nullptr;
  const DWORD cbData = hRes ? SizeofResource(hModule, hRes) : 0;
  if (!pData || cbData < sizeof(BITMAPINFOHEADER)) return dib;
  BITMAPINFOHEADER hdr;
  memcpy(&hdr, pData, sizeof hdr);
  if (hdr.biSize < sizeof hdr || hdr.biSize > cbData || hdr.biWidth <= 0 || hdr.biHeight == 0 ||
      hdr.biWidth > 0x4000 || std::abs(hdr.biHeight) > 0x4000 || hdr.biPlanes != 1 ||
      hdr.biCompression != 0 /* BI_RGB */)
    return dib;
  const DWORD cColors = hdr.biBitCount <= 8 ? (hdr.biClrUsed ? hdr.biClrUsed : 1u << hdr.biBitCount) : hdr.biClrUsed;
  if (hdr.biBitCount != 1 && hdr.biBitCount != 4 && hdr.biBitCount != 8 && hdr.biBitCount != 24 &&
      hdr.biBitCount != 32)
    return dib;
  const uint64_t cbHeader = uint64_t(hdr.biSize) + uint64_t(cColors) * 4;
  const uint64_t cbRow = (uint64_t(hdr.biWidth) * hdr.biBitCount + 31) / 32 * 4;
  if (cbHeader + cbRow * uint64_t(std::abs(hdr.biHeight)) > cbData) return dib;
  dib.pInfo = reinterpret_cast<const BITMAPINFO *>(pData);
  dib.pBits = pData + cbHeader;
  dib.cx = hdr.biWidth;
  dib.cy = std::abs(hdr.biHeight);
  return dib;
}

// The DIB 1:1 at (x, y) with its own palette selected and realised while it
// is drawn; the palette is returned when phKeep is given, else deleted.
void DrawDib(HDC hdc, const Dib &dib, int x, int y, DWORD dwRop, HPALETTE *phKeep) {
  HPALETTE hPalette = Ui_CreateDibPalette(&dib.pInfo->bmiHeader);
  HPALETTE hOld = hPalette ? SelectPalette(hdc, hPalette, FALSE) : nullptr;
  if (hPalette) RealizePalette(hdc);
  StretchDIBits(hdc, x, y, dib.cx, dib.cy, 0, 0, dib.cx, dib.cy, dib.pBits, dib.pInfo, DIB_RGB_COLORS, dwRop);
  Prv_Trace("dib %d %s at %d,%d size %dx%d", dib.nId, dwRop == SRCAND ? "SRCAND" : "SRCINVERT", x, y, dib.cx, dib.cy);
  if (hOld) SelectPalette(hdc, hOld, FALSE);
  if (phKeep) *phKeep = hPalette;
  else if (hPalette) DeleteObject(hPalette);
}

}  // namespace

int Page_GetTwoColourBadge(int nSelectTwoColors) {
  static constexpr int kBadges[] = {9956, 9964, 9960, 9962, 9966, 9958};
  return nSelectTwoColors >= 0 && nSelectTwoColors < 6 ? kBadges[nSelectTwoColors] : 0;
}

void Page_DrawQualityView(HDC hdc, const RECT *pRect, const PageContext *pPage, int bSnapshot) {
  if (!hdc || !pRect) return;
  const RECT &rc = *pRect;
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  HDC hMem = CreateCompatibleDC(hdc);
  if (!hMem) return;
  HBITMAP hBitmap = CreateCompatibleBitmap(hdc, cx, cy);
  HGDIOBJ hOldBitmap = hBitmap ? SelectObject(hMem, hBitmap) : nullptr;
  HGDIOBJ hOldBrush = SelectObject(hMem, GetStockObject(WHITE_BRUSH));
  PatBlt(hMem, 0, 0, cx, cy, PATCOPY);
  SelectObject(hMem, hOldBrush);
  Page_DrawSunkenFrame(hMem, &rc);

  const OEMDEV *pOemDev = bSnapshot ? Ui_GetSnapshotOemDev(pPage) : Ui_GetOemDev(pPage);
  HPALETTE hImagePalette = nullptr;
  if (pOemDev) {
    const auto &row = kPictures[PictureIndex(pOemDev->nColorMatch)];
    const bool bMono = pOemDev->nColorMode == 1;
    const Dib image = LoadDib(bMono ? row.nMono : row.nColour), mask = LoadDib(bMono ? row.nMonoMask : row.nColourMask);
    SetStretchBltMode(hMem, COLORONCOLOR);
    if (!image.cx || !mask.cx) Prv_Trace("missing %d or its mask", image.nId);
    if (image.cx && mask.cx) {
      const int x = rc.left + cx / 2 - image.cx / 2, y = rc.top + cy / 2 - image.cy / 2;
      DrawDib(hMem, mask, x, y, SRCAND, nullptr);
      DrawDib(hMem, image, x, y, SRCINVERT, &hImagePalette);
    }
    if (pOemDev->nColorMode == 2) {
      if (const int nBadge = Page_GetTwoColourBadge(pOemDev->nSelectTwoColors)) {
        const int nOffset = pOemDev->nColorMatch == 3 || pOemDev->nColorMatch == 6 ? 17 : 3;
        Prv_DrawMaskedId(hMem, nBadge, 15, rc.top + std::abs(cy) / 2 - kPictureHeight / 2 + nOffset);
      }
    }
  }
  Page_DrawSunkenFrame(hMem, &rc);

  HPALETTE hOldPalette = hImagePalette ? SelectPalette(hdc, hImagePalette, FALSE) : nullptr;
  if (hImagePalette) RealizePalette(hdc);
  BitBlt(hdc, 0, 0, cx, cy, hMem, 0, 0, SRCCOPY);
  if (hOldPalette) {
    SelectPalette(hdc, hOldPalette, FALSE);
    RealizePalette(hdc);
  }
  if (hImagePalette) DeleteObject(hImagePalette);
  if (hOldBitmap) SelectObject(hMem, hOldBitmap);
  if (hBitmap) DeleteObject(hBitmap);
  DeleteDC(hMem);
}
