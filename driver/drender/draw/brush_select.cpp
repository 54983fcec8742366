// Brushes of the drawing hooks: realization, the paints test and the brush
// source selection.
#include "draw/brush_select.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/delta_row.h"
#include "drender.h"
#include "output/gstate_cache.h"
#include "hooks.h"
#include "draw/pixel_convert.h"
#include "draw/raster_pattern.h"
#include "output/xl_encode.h"

namespace {

// The built-in hatch patterns by hatch code (1..6): 8 rows of 8 pixels, most
// significant bit leftmost; a 0 bit is the hatch line (colour 1).
constexpr BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 1 horizontal
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // 2 vertical
    {0x7E, 0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F},  // 3 backward diagonal
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E},  // 4 forward diagonal
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // 5 cross
    {0x7E, 0x3C, 0x99, 0xC3, 0xC3, 0x99, 0x3C, 0x7E},  // 6 diagonal cross
};

// Hatch code of a GDI hatch style.
constexpr int16_t kHatchCode[HS_DDI_MAX] = {1, 2, 4, 3, 5, 6};

// Rows of coded pattern data sent in one ReadRastPattern block at most.
constexpr DWORD kPatternBlockBytes = 65532;

inline const OEMDEV &Record(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }
inline BOOL IsGrayMode(const PDEV *pPdev) { return Record(pPdev).nColorMode == 1; }
inline BYTE Space(const PDEV *pPdev) { return IsGrayMode(pPdev) ? XL_COLOR_SPACE_GRAY : XL_COLOR_SPACE_RGB; }

// The colour-translation table of a translation, or null.
const ULONG *XlateTable(XLATEOBJ *pxlo, ULONG *pcEntries) {
  *pcEntries = 0;
  if (!pxlo || !(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate) return nullptr;
  *pcEntries = pxlo->cEntries;
  return pxlo->pulXlate;
}

// Entry i of the translation, or the fallback without one.
ULONG XlateEntry(XLATEOBJ *pxlo, ULONG i, ULONG fallback) {
  ULONG c = 0;
  const ULONG *pTable = XlateTable(pxlo, &c);
  if (pTable) return i < c ? pTable[i] : fallback;
  return pxlo ? XLATEOBJ_iXlate(pxlo, i) : fallback;
}

int16_t PatternIdOf(SURFOBJ *psoPattern) {
  if (!psoPattern) return 0;
  const int16_t id = static_cast<int16_t>(psoPattern->iUniq);
  return id == 0 ? -2 : id;
}

int BitsPerPixelOf(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// The pixel value at x of a 16 or 32-bit row.
ULONG DirectPixel(const BYTE *pRow, LONG x, int nBits) {
  if (nBits == 16) return ULONG(pRow[2 * x]) | ULONG(pRow[2 * x + 1]) << 8;
  const BYTE *p = pRow + 4 * x;
  return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}

// Realizes a brush with a pattern surface. FALSE when the realization or a
// grey copy cannot be had or the pattern's format is not one GDI gives.
BOOL RealizePattern(PDEV *pPdev, BRUSHOBJ *pbo, SURFOBJ *psoPattern, XLATEOBJ *pxlo, BOOL bPrintBlack) {
  const int16_t nPatternId = PatternIdOf(psoPattern);
  SURFOBJ *pso = psoPattern;
  HSURF hGray = nullptr;
  int nBits = BitsPerPixelOf(pso->iBitmapFormat);
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  if (nBits == 0 || cx <= 0 || cy <= 0 || cx > 0xFFFF || cy > 0xFFFF || !pso->pvScan0) return FALSE;

  // In greyscale mode a direct-colour pattern becomes an 8-bit grey bitmap.
  if (IsGrayMode(pPdev) && nBits >= 16) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
    if (!hbm) return FALSE;
    hGray = reinterpret_cast<HSURF>(hbm);
    SURFOBJ *psoGray = EngLockSurface(hGray);
    const SIZEL size = {cx, cy};
    const POINTL origin = {0, 0};
    const int ok = psoGray ? (bPrintBlack ? Draw_ConvertToBlackWhite(pPdev, pso, &size, &origin, pxlo, psoGray)
                                          : Draw_ConvertToGray(pPdev, pso, &size, &origin, pxlo, psoGray))
                           : 0;
    if (!ok) {
      if (psoGray) EngUnlockSurface(psoGray);
      EngDeleteSurface(hGray);
      return FALSE;
    }
    pso = psoGray;
    nBits = 8;
    pxlo = nullptr;  // the grey levels are the pixels
  }

  const int nStoredBits = nBits >= 16 ? 24 : nBits;
  const DWORD cbRow = Draw_PatternRowBytes(cx, nStoredBits);
  ULONG cTable = 0;
  const ULONG *pTable = nBits <= 8 ? XlateTable(pxlo, &cTable) : nullptr;
  const uint64_t cbBits = uint64_t(cbRow) * uint64_t(cy);
  const uint64_t cbTotal = sizeof(RealizedBrush) + cbBits + uint64_t(cTable) * 4;
  RealizedBrush *pBrush = nullptr;
  if (cbTotal <= 0x7FFFFFFF)
    pBrush = static_cast<RealizedBrush *>(BRUSHOBJ_pvAllocRbrush(pbo, ULONG(cbTotal)));
  BOOL bResult = FALSE;
  if (pBrush) {
    memset(pBrush, 0, size_t(cbTotal));
    BYTE *pBits = reinterpret_cast<BYTE *>(pBrush + 1);
    const BYTE *pScan0 = static_cast<const BYTE *>(pso->pvScan0);
    const LONG lDelta = pso->lDelta;
    const DWORD cbSource = DWORD(lDelta < 0 ? -int64_t(lDelta) : lDelta);
    const BOOL bTopDown = lDelta >= 0;
    DWORD dwFlags = 0;
    if (nBits <= 8 || nBits == 24) {
      // Copied as the rows lie in memory.
      const DWORD cbCopy = cbSource < cbRow ? cbSource : cbRow;
      for (LONG y = 0; y < cy; ++y) {
        const LONG nSlot = bTopDown ? y : cy - 1 - y;
        memcpy(pBits + size_t(nSlot) * cbRow, pScan0 + ptrdiff_t(y) * lDelta, cbCopy);
      }
      if (bTopDown) dwFlags |= RBRUSH_TOPDOWN;
    } else {
      // 16 and 32-bit pixels through the translation into 24-bit rows,
      // from the top down.
      for (LONG y = 0; y < cy; ++y) {
        const BYTE *pRow = pScan0 + ptrdiff_t(y) * lDelta;
        BYTE *pOut = pBits + size_t(y) * cbRow;
        for (LONG x = 0; x < cx; ++x) {
          ULONG v = DirectPixel(pRow, x, nBits);
          if (pxlo) v = XLATEOBJ_iXlate(pxlo, v);
          pOut[3 * x] = BYTE(v);
          pOut[3 * x + 1] = BYTE(v >> 8);
          pOut[3 * x + 2] = BYTE(v >> 16);
        }
      }
      dwFlags |= RBRUSH_TOPDOWN;
    }
    pBrush->nKind = RBRUSH_PATTERN;
    pBrush->nPatternId = nPatternId;
    pBrush->cx = cx;
    pBrush->cy = cy;
    pBrush->nBitsPerPixel = nStoredBits;
    if (pTable) {
      dwFlags |= RBRUSH_HAS_TABLE;
      pBrush->cTable = int32_t(cTable);
      pBrush->dwTableOffset = int32_t(sizeof(RealizedBrush) + cbBits);
      memcpy(reinterpret_cast<BYTE *>(pBrush) + pBrush->dwTableOffset, pTable, size_t(cTable) * 4);
    }
    pBrush->dwFlags = dwFlags;
    pBrush->bValid = 1;
    Draw_FillRealizedBrush(pPdev, pBrush);
    bResult = TRUE;
  } else {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  }
  if (hGray) {
    EngUnlockSurface(pso);
    EngDeleteSurface(hGray);
  }
  return bResult;
}

// The null brush, once.
void SelectNullBrush(PDEV *pPdev) { Xl_SetBrushSource(pPdev, nullptr, 0, 0, 0, 0, TRUE); }

// A solid colour as the brush: its grey level in eGray, or RGB in eRGB.
void SelectSolid(PDEV *pPdev, ULONG crColor, BOOL bPrintBlack) {
  if (IsGrayMode(pPdev)) {
    const BYTE g = Draw_GrayWithPrintBlack(crColor, bPrintBlack);
    Xl_SetColorSpace(pPdev, XL_COLOR_SPACE_GRAY, nullptr, 0);
    Xl_SetBrushSource(pPdev, &g, 0, 0, 0, 0, FALSE);
  } else {
    const BYTE rgb[3] = {BYTE(crColor), BYTE(crColor >> 8), BYTE(crColor >> 16)};
    Xl_SetColorSpace(pPdev, XL_COLOR_SPACE_RGB, nullptr, 0);
    Xl_SetBrushSource(pPdev, rgb, 0, 0, 0, 0, FALSE);
  }
}

// Palette bytes of a colour: one grey level, or red, green, blue.
int PutPaletteColor(BYTE *p, ULONG crColor, BOOL bGray, BOOL bPrintBlack) {
  if (bGray) {
    p[0] = Draw_GrayWithPrintBlack(crColor, bPrintBlack);
    return 1;
  }
  p[0] = BYTE(crColor);
  p[1] = BYTE(crColor >> 8);
  p[2] = BYTE(crColor >> 16);
  return 3;
}

// Marks the defined hatch whose background was sent white, to be left out
// by pattern transparency.
constexpr int16_t kHatchClearBackground = 0x100;

// The hatch as the brush: its lines in colour 1, its background in colour 2,
// or white with bClearBackground (white lines then go in the nearest colour
// that is not white, so that transparency leaves out the background only).
void SelectHatch(PDEV *pPdev, const RealizedBrush *pBrush, BOOL bPrintBlack, BOOL bClearBackground) {
  BYTE palette[6];
  const BOOL bGray = IsGrayMode(pPdev);
  const int cbEntry = PutPaletteColor(palette, pBrush->crColor1, bGray, bPrintBlack);
  if (bClearBackground) {
    if (std::all_of(palette, palette + cbEntry, [](BYTE v) { return v == 255; })) memset(palette, 254, size_t(cbEntry));
    memset(palette + cbEntry, 255, size_t(cbEntry));
  } else {
    PutPaletteColor(palette + cbEntry, pBrush->crColor2, bGray, bPrintBlack);
  }
  Xl_SetColorSpace(pPdev, Space(pPdev), palette, WORD(2 * cbEntry));
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  DrawDeviceState &d = pPdev->Draw;
  const int16_t nCode = pBrush->nHatchCode >= 1 && pBrush->nHatchCode <= 6 ? pBrush->nHatchCode : 1;
  const int16_t nDefined = int16_t(nCode | (bClearBackground ? kHatchClearBackground : 0));
  // The pattern is defined again when the brush changed, when the page
  // lost its patterns, and when the current pattern id holds something else.
  if (d.bPatternChanged || c->bPatternToDefine || d.nDefinedHatch != nDefined) {
    c->bPatternToDefine = 1;
    Xl_SetBrushSource(pPdev, kHatchRows[nCode - 1], 8, 8, 8, c->nPatternId, FALSE);
    d.bPatternChanged = 0;
    d.nDefinedHatch = nDefined;
  } else {
    Xl_SelectPattern(pPdev, c->nPatternId);
  }
}

// The brush's bitmap downloaded as a delta-row raster pattern under the
// current pattern id. 0 when a buffer cannot be had.
int SelectPattern(PDEV *pPdev, const RealizedBrush *pBrush, BOOL bPrintBlack) {
  const int nBits = pBrush->nBitsPerPixel;
  int nPixelClass;
  switch (nBits) {
    case 1: nPixelClass = XL_PIXEL_1BPP; break;
    case 4: nPixelClass = XL_PIXEL_4BPP; break;
    case 8: nPixelClass = XL_PIXEL_8BPP; break;
    case 24: nPixelClass = XL_PIXEL_DIRECT; break;
    default: return 1;  // not a realization of ours: the brush stays
  }
  if (pBrush->cx <= 0 || pBrush->cy <= 0 || pBrush->cx > 0xFFFF || pBrush->cy > 0xFFFF) return 1;
  const BOOL bGray = IsGrayMode(pPdev);
  const DWORD cbRow = Draw_PatternRowBytes(pBrush->cx, nBits);
  const int cbUsed = int((uint64_t(uint32_t(pBrush->cx)) * uint32_t(nBits) + 7) / 8);
  const int cbMaxCoded = Xl_DeltaRowMaxCoded(cbUsed) + 2;
  if (DWORD(cbMaxCoded) > kPatternBlockBytes) return 0;  // a row could never be sent

  // The palette of an indexed pattern, from its table.
  std::vector<BYTE> palette;
  const BOOL bPalette = nBits <= 8 && (pBrush->dwFlags & RBRUSH_HAS_TABLE);
  const BYTE nSpace = nBits <= 8 && bGray ? XL_COLOR_SPACE_GRAY : XL_COLOR_SPACE_RGB;
  std::vector<BYTE> rows;
  std::vector<BYTE> block;
  try {
    if (bPalette) {
      const int nEntries = 1 << nBits;
      const ULONG *pTable =
          reinterpret_cast<const ULONG *>(reinterpret_cast<const BYTE *>(pBrush) + pBrush->dwTableOffset);
      palette.resize(size_t(nEntries) * (nSpace == XL_COLOR_SPACE_GRAY ? 1 : 3));
      size_t at = 0;
      for (int i = 0; i < nEntries; ++i) {
        const ULONG cr = i < pBrush->cTable ? pTable[i] : 0xFFFFFF;
        at += size_t(PutPaletteColor(palette.data() + at, cr, nSpace == XL_COLOR_SPACE_GRAY, bPrintBlack));
      }
    }
    rows.resize(size_t(cbMaxCoded));
    block.resize(kPatternBlockBytes);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (nBits <= 8) {
    Xl_SetColorSpace(pPdev, nSpace, bPalette ? palette.data() : nullptr, WORD(bPalette ? palette.size() : 0));
  }
  if (!Xl_BeginRastPatternScaled(pPdev, WORD(pBrush->cx), WORD(pBrush->cy), nPixelClass,
                                 bPalette ? XL_COLOR_MAPPING_INDEXED : XL_COLOR_MAPPING_DIRECT))
    return 0;

  const BYTE *pBits = reinterpret_cast<const BYTE *>(pBrush + 1);
  const BOOL bTopDown = (pBrush->dwFlags & RBRUSH_TOPDOWN) != 0;
  const BOOL bBlankCheck = Record(pPdev).bStopBlankPaper != 0;
  const DWORD nRowBits = DWORD(pBrush->cx) * DWORD(nBits);
  const DWORD nBlockRows = kPatternBlockBytes / cbRow ? kPatternBlockBytes / cbRow : 1;
  BOOL bContent = FALSE;
  DWORD cbBlock = 0, nRowsInBlock = 0, nStart = 0;
  const BYTE *pPrev = nullptr;
  const auto flush = [&]() {
    if (nRowsInBlock == 0) return;
    Xl_WriteReadRastPattern(pPdev, block.data(), WORD(nStart), WORD(nRowsInBlock), WORD(cbBlock), 0xFE);
    nStart += nRowsInBlock;
    nRowsInBlock = 0;
    cbBlock = 0;
  };
  for (int32_t y = 0; y < pBrush->cy; ++y) {
    const int32_t nSlot = bTopDown ? y : pBrush->cy - 1 - y;
    const BYTE *pRow = pBits + size_t(nSlot) * cbRow;
    if (bBlankCheck && !bContent) {
      bContent = bPalette ? Xl_UsesNonWhiteIndex(pPdev, pRow, DWORD(cbUsed), nSpace, palette.data(),
                                                 DWORD(palette.size()), nPixelClass, nRowBits)
                          : Xl_IsNearWhiteRaster(pRow, DWORD(cbUsed), nBits, nRowBits);
    }
    const int cbCoded = pPrev ? Xl_DeltaRowEncode(pRow, pPrev, rows.data() + 2, cbUsed)
                              : Xl_DeltaRowLiteral(pRow, rows.data() + 2, cbUsed);
    rows[0] = BYTE(cbCoded);
    rows[1] = BYTE(cbCoded >> 8);
    const DWORD cbThis = DWORD(cbCoded) + 2;
    if (cbBlock + cbThis > kPatternBlockBytes) flush();
    memcpy(block.data() + cbBlock, rows.data(), cbThis);
    cbBlock += cbThis;
    ++nRowsInBlock;
    if (nRowsInBlock >= nBlockRows) flush();
    pPrev = pRow;
  }
  flush();
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (bBlankCheck) Xl_UpdateBlankPatternList(pPdev, c->nPatternId, !bContent);
  Xl_EndPatternAndSelect(pPdev);
  pPdev->Draw.bPatternChanged = 0;
  return 1;
}

}  // namespace

BOOL Draw_IsPrintBlack(PDEV *pPdev, BOOL bRequested) {
  return bRequested && Record(pPdev).bPrintBlack && !pPdev->bWatermarkMode;
}

BYTE Draw_GrayWithPrintBlack(ULONG crColor, BOOL bPrintBlack) {
  const BYTE g = Draw_GrayLevel(crColor);
  return bPrintBlack && g != 255 ? 0 : g;
}

void Draw_FillRealizedBrush(PDEV *pPdev, RealizedBrush *pBrush) {
  DrawDeviceState &d = pPdev->Draw;
  if (pBrush->nPatternId == d.nPatternId && pBrush->crColor1 == d.crColor1 && pBrush->crColor2 == d.crColor2) {
    d.bPatternChanged = 0;
    return;
  }
  d.bPatternChanged = 1;
  d.crColor1 = pBrush->crColor1;
  d.crColor2 = pBrush->crColor2;
  if (pBrush->nPatternId != 0) d.nPatternId = pBrush->nPatternId;
}

extern "C" BOOL DrvRealizeBrush(BRUSHOBJ *pbo, SURFOBJ *psoTarget, SURFOBJ *psoPattern, SURFOBJ *, XLATEOBJ *pxlo,
                                ULONG iHatch) {
  PDEV *pPdev = SurfacePdev(psoTarget);
  if (!pPdev || !pbo) return InvalidParameter(FALSE);
  const BOOL bPrintBlack = Draw_IsPrintBlack(pPdev, Record(pPdev).nPrintBlack == 1);
  if (iHatch < HS_DDI_MAX) {
    ULONG cTable = 0;
    const ULONG *pTable = XlateTable(pxlo, &cTable);
    RealizedBrush *pBrush =
        static_cast<RealizedBrush *>(BRUSHOBJ_pvAllocRbrush(pbo, ULONG(sizeof(RealizedBrush) + cTable * 4)));
    if (!pBrush) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    memset(pBrush, 0, sizeof(RealizedBrush));
    pBrush->nKind = RBRUSH_HATCH;
    pBrush->nHatchCode = kHatchCode[iHatch];
    pBrush->crColor1 = XlateEntry(pxlo, 1, 0);
    pBrush->crColor2 = XlateEntry(pxlo, 0, 0xFFFFFF);
    pBrush->nPatternId = PatternIdOf(psoPattern);
    if (pTable) {
      pBrush->cTable = int32_t(cTable);
      pBrush->dwTableOffset = int32_t(sizeof(RealizedBrush));
      pBrush->dwFlags = RBRUSH_HAS_TABLE;
      memcpy(pBrush + 1, pTable, size_t(cTable) * 4);
    }
    pBrush->bValid = 1;
    Draw_FillRealizedBrush(pPdev, pBrush);
    return TRUE;
  }
  if (psoPattern) return RealizePattern(pPdev, pbo, psoPattern, pxlo, bPrintBlack);
  RealizedBrush *pBrush = static_cast<RealizedBrush *>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(RealizedBrush)));
  if (!pBrush) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memset(pBrush, 0, sizeof(RealizedBrush));
  pBrush->nKind = RBRUSH_SOLID;
  pBrush->crColor1 = XlateEntry(pxlo, 0, 0);
  pBrush->crColor2 = XlateEntry(pxlo, 1, 0xFFFFFF);
  pBrush->bValid = 1;
  Draw_FillRealizedBrush(pPdev, pBrush);
  return TRUE;
}

int Draw_IsSolidBrush(PDEV *, BRUSHOBJ *pbo) {
  if (!pbo) return 0;
  if (pbo->iSolidColor != 0xFFFFFFFF) return 1;
  const RealizedBrush *pBrush = static_cast<const RealizedBrush *>(BRUSHOBJ_pvGetRbrush(pbo));
  if (!pBrush) return 1;
  if (pBrush->bValid != 1 || pBrush->nKind == RBRUSH_NULL) return 0;
  return 1;
}

const RealizedBrush *Draw_HatchOf(BRUSHOBJ *pbo) {
  if (!pbo || pbo->iSolidColor != 0xFFFFFFFF) return nullptr;
  const RealizedBrush *pBrush = static_cast<const RealizedBrush *>(BRUSHOBJ_pvGetRbrush(pbo));
  return pBrush && pBrush->bValid == 1 && pBrush->nKind == RBRUSH_HATCH ? pBrush : nullptr;
}

int Draw_SetFillBrush(PDEV *pPdev, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, BOOL bPrintBlack, BYTE rop3,
                      BOOL bLeaveBackground) {
  const RealizedBrush *pHatch = bLeaveBackground ? Draw_HatchOf(pbo) : nullptr;
  if (!pHatch) {
    const int nResult = Draw_SetBrush(pPdev, pbo, pptlBrushOrg, bPrintBlack);
    Xl_SetRop3(pPdev, rop3);
    return nResult;
  }
  SelectHatch(pPdev, pHatch, Draw_IsPrintBlack(pPdev, bPrintBlack), TRUE);
  Xl_SetRop3(pPdev, rop3);
  Xl_SetPatternTransparent(pPdev);
  return 1;
}

void Draw_SetBrushIgnoredByRop(PDEV *pPdev, BYTE rop3) { SelectSolid(pPdev, rop3 == 0xFF ? 0xFFFFFF : 0, FALSE); }

int Draw_SetBrush(PDEV *pPdev, BRUSHOBJ *pbo, POINTL *, BOOL bPrintBlackRequest) {
  if (!pbo) {
    SelectNullBrush(pPdev);
    return 0;
  }
  const BOOL bPrintBlack = Draw_IsPrintBlack(pPdev, bPrintBlackRequest);
  const RealizedBrush *pBrush =
      pbo->iSolidColor == 0xFFFFFFFF ? static_cast<const RealizedBrush *>(BRUSHOBJ_pvGetRbrush(pbo)) : nullptr;
  if (!pBrush) {
    if (pPdev->bWatermarkMode && Record(pPdev).WmkInfo.bBkGrnd) {
      Draw_SetWatermarkPatternBrush(pPdev);
      return 1;
    }
    if (pbo->iSolidColor > 0xFFFFFF) {
      SelectNullBrush(pPdev);
      return 1;
    }
    SelectSolid(pPdev, pbo->iSolidColor, bPrintBlack);
    return 1;
  }
  if (pBrush->bValid != 1) return 1;
  switch (pBrush->nKind) {
    case RBRUSH_SOLID:
      if (pBrush->crColor1 > 0xFFFFFF) SelectNullBrush(pPdev);
      else SelectSolid(pPdev, pBrush->crColor1, bPrintBlack);
      return 1;
    case RBRUSH_NULL:
      Xl_SetColorSpace(pPdev, Space(pPdev), nullptr, 0);
      SelectNullBrush(pPdev);
      return 1;
    case RBRUSH_HATCH:
      SelectHatch(pPdev, pBrush, bPrintBlack, FALSE);
      return 1;
    case RBRUSH_PATTERN:
      return SelectPattern(pPdev, pBrush, bPrintBlack);
    default:
      return 1;
  }
}
