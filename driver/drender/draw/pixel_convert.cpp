// Row conversions of the image and pattern output.
// Direct-colour pixels become red, green, blue bytes; indexed rows are bit-aligned.
#include "draw/pixel_convert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The destination colour of a source colour; without a translation the
// colour stands as it is.
ULONG TranslateColor(XLATEOBJ *pxlo, ULONG iColor) { return pxlo ? XLATEOBJ_iXlate(pxlo, iColor) : iColor; }

// A direct pixel of cBytes bytes, low byte first.
ULONG ReadDirectPixel(const BYTE *p, ULONG cBytes) {
  ULONG v = ULONG(p[0]) | ULONG(p[1]) << 8;
  if (cBytes >= 3) v |= ULONG(p[2]) << 16;
  if (cBytes >= 4) v |= ULONG(p[3]) << 24;
  return v;
}

ULONG BitsOfFormat(ULONG iBitmapFormat) {
  switch (iBitmapFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

int64_t Magnitude(LONG v) { return v < 0 ? -int64_t(v) : int64_t(v); }

// Both conversions: grey levels, or with bBlackWhite only 255 for white and 0
// for every other level.
int ConvertRegion(SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc, XLATEOBJ *pxlo, SURFOBJ *psoGray,
                  bool bBlackWhite) {
  if (!psoSrc || !psizl || !psoGray) return 0;
  const ULONG cBits = BitsOfFormat(psoSrc->iBitmapFormat);
  if (cBits == 0) return 0;

  // Clip the region to the source; a negative origin shortens it.
  int64_t x = pptlSrc ? pptlSrc->x : 0, y = pptlSrc ? pptlSrc->y : 0;
  int64_t cx = psizl->cx, cy = psizl->cy;
  if (y < 0) {
    cy += y;
    y = 0;
  }
  if (x < 0) {
    cx += x;
    x = 0;
  }
  const int64_t cxSurface = psoSrc->sizlBitmap.cx, cySurface = psoSrc->sizlBitmap.cy;
  cx = std::min(cx, cxSurface - x);
  cy = std::min(cy, cySurface - y);
  if (cx <= 0 || cy <= 0) return 0;

  // Both bitmaps must hold what is read and written.
  if (!psoSrc->pvScan0 || Magnitude(psoSrc->lDelta) < (cxSurface * cBits + 7) / 8) return 0;
  if (psoGray->iBitmapFormat != BMF_8BPP || !psoGray->pvScan0 || psoGray->sizlBitmap.cx < x + cx ||
      psoGray->sizlBitmap.cy < y + cy || Magnitude(psoGray->lDelta) < psoGray->sizlBitmap.cx)
    return 0;

  // Indexed sources: grey levels of a local palette from the translation
  // table; entries the table does not have read as 0.
  BYTE grey[256] = {};
  if (cBits <= 8) {
    if (!pxlo || !(pxlo->flXlate & XO_TABLE)) return 0;
    const ULONG cPalette = cBits == 1 ? 2 : 256;
    for (ULONG i = 0; i < cPalette; ++i) {
      ULONG crColor = (pxlo->pulXlate && i < pxlo->cEntries) ? pxlo->pulXlate[i] : 0;
      grey[i] = Draw_GrayOfColor(crColor);
    }
  }

  const ULONG cBytes = cBits / 8;
  for (int64_t row = y; row < y + cy; ++row) {
    const BYTE *pSrc = static_cast<const BYTE *>(psoSrc->pvScan0) + row * psoSrc->lDelta;
    BYTE *pDst = static_cast<BYTE *>(psoGray->pvScan0) + row * psoGray->lDelta;
    for (int64_t col = x; col < x + cx; ++col) {
      BYTE level;
      switch (cBits) {
        case 1: level = grey[pSrc[col >> 3] >> (7 - (col & 7)) & 1]; break;
        case 4: level = grey[(col & 1) ? (pSrc[col >> 1] & 0x0F) : (pSrc[col >> 1] >> 4)]; break;
        case 8: level = grey[pSrc[col]]; break;
        default: level = Draw_GrayOfColor(TranslateColor(pxlo, ReadDirectPixel(pSrc + col * cBytes, cBytes))); break;
      }
      if (bBlackWhite && level != 255) level = 0;
      pDst[col] = level;
    }
  }
  return 1;
}

}  // namespace

int Draw_ClassifyColorXlate(XLATEOBJ *pxlo, ULONG cBitsPerPixel, BOOL bDeviceOrder) {
  if (cBitsPerPixel < 16) return ROWCONV_AS_STORED;
  if (cBitsPerPixel == 32 && bDeviceOrder) return ROWCONV_32_DEVICE;
  if (cBitsPerPixel != 24 && cBitsPerPixel != 32) return ROWCONV_XLATE;
  // Without a translation the pixels are taken as they are, like under the
  // identity: 24-bit rows go as stored and 4-byte pixels still lose their
  // fourth byte.
  if (!pxlo) return cBitsPerPixel == 24 ? ROWCONV_AS_STORED : ROWCONV_32_RGB;
  const ULONG r = XLATEOBJ_iXlate(pxlo, 0x0000FF), g = XLATEOBJ_iXlate(pxlo, 0x00FF00);
  const ULONG b = XLATEOBJ_iXlate(pxlo, 0xFF0000), a = XLATEOBJ_iXlate(pxlo, 0xFF000000);
  if (r == 0x0000FF && g == 0x00FF00 && b == 0xFF0000 && a == 0xFF000000)
    return cBitsPerPixel == 24 ? ROWCONV_AS_STORED : ROWCONV_32_RGB;
  if (r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF && a == 0) return ROWCONV_SWAP_RB;
  return ROWCONV_XLATE;
}

void Draw_ShiftBitRow(const BYTE *pSrc, BYTE *pDst, ULONG cBits, ULONG nShift) {
  if (!pSrc || !pDst || cBits == 0) return;
  pSrc += nShift / 8;
  nShift %= 8;
  const ULONG cDst = (cBits + 7) / 8;
  if (nShift == 0) {
    memcpy(pDst, pSrc, cDst);
    return;
  }
  // The last source byte holding a wanted bit.
  const ULONG iLastSrc = (nShift + cBits - 1) / 8;
  for (ULONG i = 0; i < cDst; ++i) {
    unsigned v = unsigned(pSrc[i]) << nShift;
    if (i + 1 <= iLastSrc) v |= pSrc[i + 1] >> (8 - nShift);
    pDst[i] = BYTE(v);
  }
}

void Draw_ConvertRowToRgb(const BYTE *pSrc, BYTE *pDst, XLATEOBJ *pxlo, int nCode, ULONG cBitsPerPixel, ULONG cx) {
  if (!pSrc || !pDst || nCode == ROWCONV_AS_STORED) return;
  if (cBitsPerPixel != 16 && cBitsPerPixel != 24 && cBitsPerPixel != 32) {
    memset(pDst, 0, size_t(cx) * 3);
    return;
  }
  const ULONG cBytes = cBitsPerPixel / 8;
  const bool bSwap = nCode == ROWCONV_SWAP_RB && cBytes >= 3;
  const bool bInOrder = (nCode == ROWCONV_32_RGB || nCode == ROWCONV_32_DEVICE) && cBytes == 4;
  if (bSwap && cBytes == 3) {
    // The common bitmap (blue, green, red): a loop of its own.
    for (ULONG i = 0; i < cx; ++i, pSrc += 3, pDst += 3) {
      const BYTE bBlue = pSrc[0];
      pDst[0] = pSrc[2];
      pDst[1] = pSrc[1];
      pDst[2] = bBlue;
    }
    return;
  }
  for (ULONG i = 0; i < cx; ++i, pSrc += cBytes, pDst += 3) {
    if (bSwap) {
      pDst[0] = pSrc[2];
      pDst[1] = pSrc[1];
      pDst[2] = pSrc[0];
    } else if (bInOrder) {
      pDst[0] = pSrc[0];
      pDst[1] = pSrc[1];
      pDst[2] = pSrc[2];
    } else {
      const ULONG c = TranslateColor(pxlo, ReadDirectPixel(pSrc, cBytes));
      pDst[0] = BYTE(c);
      pDst[1] = BYTE(c >> 8);
      pDst[2] = BYTE(c >> 16);
    }
  }
}

int Draw_ConvertToGray(PDEV *, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc, XLATEOBJ *pxlo,
                       SURFOBJ *psoGray) {
  return ConvertRegion(psoSrc, psizl, pptlSrc, pxlo, psoGray, false);
}

int Draw_ConvertToBlackWhite(PDEV *, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc, XLATEOBJ *pxlo,
                             SURFOBJ *psoGray) {
  return ConvertRegion(psoSrc, psizl, pptlSrc, pxlo, psoGray, true);
}
