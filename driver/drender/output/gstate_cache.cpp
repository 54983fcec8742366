// The graphics-state cache of a device record and blank-page bookkeeping.
// Writers send a state-setting value only when it differs from the one last written.
#include "output/gstate_cache.h"

#include <bit>
#include <cstring>

#include "draw/raster_pattern.h"
#include "job/model_queries.h"
#include "page_rules.h"
#include "pdev.h"
#include "output/xl_encode.h"
#include "output/xl_output.h"

static_assert(sizeof(GraphicsStateCache) <= PDEV_GSTATE_AREA_SIZE);
static_assert(offsetof(PDEV, GraphicsState) % alignof(GraphicsStateCache) == 0);

namespace {

// A fixed sequence in one write.
template <size_t N>
inline void Emit(PDEV *pPdev, const BYTE (&seq)[N]) {
  WriteOutput(pPdev, seq, N);
}

void FreeEntry(XlCacheEntry *pEntry) {
  if (pEntry->pData) GlobalFree(pEntry->pData);
  pEntry->pData = nullptr;
  pEntry->cbData = 0;
}

void InvalidateEntry(XlCacheEntry *pEntry) {
  FreeEntry(pEntry);
  pEntry->nKind = XL_ENTRY_INVALID;
  pEntry->nSpace = 0xFF;
}

// Equal when the kinds agree and, for kinds with data, the bytes agree. A
// colour-space entry also needs the same colour space.
BOOL EntryEquals(const XlCacheEntry &entry, BYTE nKind, const BYTE *pData, WORD cbData) {
  if (nKind == 0 || entry.nKind != nKind) return FALSE;
  if (nKind == 1) return TRUE;
  if (entry.cbData != cbData || !entry.pData || !pData) return FALSE;
  return memcmp(entry.pData, pData, cbData) == 0 ? TRUE : FALSE;
}

// Records a setting with a copy of its data; an entry whose copy cannot be
// had becomes unknown, so that the next setting is written again.
void StoreEntry(XlCacheEntry *pEntry, BYTE nKind, const BYTE *pData, WORD cbData) {
  BYTE *pCopy = nullptr;
  if (pData && cbData) {
    pCopy = static_cast<BYTE *>(GlobalAlloc(GPTR, cbData));
    if (!pCopy) {
      InvalidateEntry(pEntry);
      return;
    }
    memcpy(pCopy, pData, cbData);
  }
  FreeEntry(pEntry);
  pEntry->nKind = nKind;
  pEntry->pData = pCopy;
  pEntry->cbData = pCopy ? cbData : 0;
}

inline const OEMDEV &Record(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }
inline BOOL IsGrayMode(const PDEV *pPdev) { return Record(pPdev).nColorMode == 1; }

inline BOOL IsGrayNearWhite(BYTE g) { return g == 255 || g == 254; }

BOOL IsRgbNearWhite(const BYTE *p) {
  static constexpr BYTE kNearWhite[6][3] = {{255, 255, 255}, {254, 254, 254}, {255, 254, 255},
                                            {254, 254, 255}, {255, 255, 254}, {254, 255, 254}};
  for (const auto &t : kNearWhite) {
    if (p[0] == t[0] && p[1] == t[1] && p[2] == t[2]) return TRUE;
  }
  return FALSE;
}

// A solid colour as GrayLevel or RGBColor, then the operator.
void WriteColorSource(PDEV *pPdev, const BYTE *pColor, BOOL bGray, BYTE op) {
  if (bGray) {
    const BYTE seq[] = {0xC0, pColor[0], 0xF8, XLA_GRAY_LEVEL, op};
    Emit(pPdev, seq);
  } else {
    const BYTE seq[] = {0xC8, 0xC1, 0x03, 0x00, pColor[0], pColor[1], pColor[2], 0xF8, XLA_RGB_COLOR, op};
    Emit(pPdev, seq);
  }
}

// Sets a solid brush or pen colour through its entry; the blank flag tells
// whether the colour is white.
void SetSolidSource(PDEV *pPdev, XlCacheEntry *pEntry, BYTE *pbBlank, const BYTE *pColor, BYTE op) {
  const BOOL bGray = IsGrayMode(pPdev);
  const BYTE nKind = bGray ? XL_ENTRY_GRAY : XL_ENTRY_RGB;
  const WORD cb = bGray ? 1 : 3;
  if (EntryEquals(*pEntry, nKind, pColor, cb)) return;
  WriteColorSource(pPdev, pColor, bGray, op);
  StoreEntry(pEntry, nKind, pColor, cb);
  *pbBlank = bGray ? (pColor[0] == 255) : (pColor[0] == 255 && pColor[1] == 255 && pColor[2] == 255);
}

inline BOOL FloatEquals(float a, float b) { return a == b; }  // false whenever either is a NaN

inline DWORD FloatBits(float f) { return std::bit_cast<DWORD>(f); }

void PutFloat(BYTE *p, float f) {
  const DWORD v = FloatBits(f);
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

void WriteReal32XYAttr(PDEV *pPdev, float x, float y, BYTE attr, BYTE op) {
  BYTE seq[12] = {0xD5};
  PutFloat(seq + 1, x);
  PutFloat(seq + 5, y);
  seq[9] = 0xF8;
  seq[10] = attr;
  seq[11] = op;
  Emit(pPdev, seq);
}

// Page-state values shared by enable and reset.
void ResetCommon(GraphicsStateCache *c) {
  c->nPatternTxState = XL_TX_INVALID;
  c->nSourceTxState = XL_TX_INVALID;
  c->nPenWidth = XL_CACHE_INVALID;
  c->nLineCap = 0xFF;
  c->nLineJoin = 0xFF;
  c->nFillMode = 0;
  c->nPageClipState = XL_PAGE_CLIP_NONE;
  c->nClipMode = 0;
  c->nPatternId = 1;
  c->bPatternToDefine = 1;
  InvalidateEntry(&c->Brush);
  InvalidateEntry(&c->Pen);
  c->bPenBlank = 0;
  InvalidateEntry(&c->ColorSpace);
  c->bPaletteNonWhite = 0;
  if (c->pBlankPatterns) GlobalFree(c->pBlankPatterns);
  c->pBlankPatterns = nullptr;
  c->nBlankPatterns = 0;
  InvalidateEntry(&c->LineDash);
}

}  // namespace

GraphicsStateCache *Xl_GetGraphicsStateCache(PDEV *pPdev) {
  return reinterpret_cast<GraphicsStateCache *>(pPdev->GraphicsState);
}

// ---- life cycle ------------------------------------------------------------------

void Xl_InitGraphicsStateCache(PDEV *pPdev) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  ResetCommon(c);
  c->nRop3 = 0x100;
  c->fCharScaleX = c->fCharScaleY = 0.0f;
  c->fCharShearX = c->fCharShearY = 0.0f;
  c->fCharBoldValue = 0.0f;
  c->nCharAngle = 0;
  c->bBrushBlank = 0;
}

void Xl_ResetGraphicsStateCache(PDEV *pPdev) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  ResetCommon(c);  // the brush blank flag stays as it is
  c->nRop3 = XL_CACHE_INVALID;
  // Under n-up the pages are replayed inside another page: the character
  // state there cannot be known.
  const BOOL bNup = Page_GetNupIndex(&Record(pPdev)) != 0;
  const float fChar = bNup ? -1.0f : 0.0f;
  c->fCharScaleX = c->fCharScaleY = fChar;
  c->fCharShearX = c->fCharShearY = fChar;
  c->fCharBoldValue = fChar;
  c->nCharAngle = bNup ? XL_CHAR_ANGLE_INVALID : 0;
  // Every page starts without a current font: the next text sets its font
  // again, even when it is the one the page before ended with.
  memset(pPdev->szCurrentFontName, 0, sizeof(pPdev->szCurrentFontName));
}

void Xl_FreeGraphicsStateCache(PDEV *pPdev) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  InvalidateEntry(&c->Brush);
  InvalidateEntry(&c->Pen);
  InvalidateEntry(&c->ColorSpace);
  InvalidateEntry(&c->LineDash);
  if (c->pBlankPatterns) GlobalFree(c->pBlankPatterns);
  c->pBlankPatterns = nullptr;
  c->nBlankPatterns = 0;
}

// ---- entries ---------------------------------------------------------------------

BOOL Xl_IsBrushCached(PDEV *pPdev, BYTE nKind, const BYTE *pData, WORD cbData) {
  return EntryEquals(Xl_GetGraphicsStateCache(pPdev)->Brush, nKind, pData, cbData);
}

void Xl_StoreBrushCache(PDEV *pPdev, BYTE nKind, const BYTE *pData, WORD cbData) {
  StoreEntry(&Xl_GetGraphicsStateCache(pPdev)->Brush, nKind, pData, cbData);
}

BOOL Xl_IsPenCached(PDEV *pPdev, BYTE nKind, const BYTE *pData, WORD cbData) {
  return EntryEquals(Xl_GetGraphicsStateCache(pPdev)->Pen, nKind, pData, cbData);
}

void Xl_StorePenCache(PDEV *pPdev, BYTE nKind, const BYTE *pData, WORD cbData) {
  StoreEntry(&Xl_GetGraphicsStateCache(pPdev)->Pen, nKind, pData, cbData);
}

BOOL Xl_IsColorSpaceCached(PDEV *pPdev, BYTE nKind, BYTE nSpace, const BYTE *pPalette, WORD cbPalette) {
  const XlCacheEntry &e = Xl_GetGraphicsStateCache(pPdev)->ColorSpace;
  return e.nSpace == nSpace && EntryEquals(e, nKind, pPalette, cbPalette);
}

void Xl_StoreColorSpaceCache(PDEV *pPdev, BYTE nKind, BYTE nSpace, const BYTE *pPalette, WORD cbPalette) {
  XlCacheEntry *pEntry = &Xl_GetGraphicsStateCache(pPdev)->ColorSpace;
  StoreEntry(pEntry, nKind, pPalette, cbPalette);
  pEntry->nSpace = pEntry->nKind == XL_ENTRY_INVALID ? 0xFF : nSpace;
}

void Xl_ClearColorSpaceCache(PDEV *pPdev) { FreeEntry(&Xl_GetGraphicsStateCache(pPdev)->ColorSpace); }

BOOL Xl_IsLineDashCached(PDEV *pPdev, BYTE nKind, const WORD *pDash, WORD count) {
  if (count > 0x7FFF) return FALSE;
  return EntryEquals(Xl_GetGraphicsStateCache(pPdev)->LineDash, nKind, reinterpret_cast<const BYTE *>(pDash),
                     static_cast<WORD>(count * 2));
}

void Xl_StoreLineDashCache(PDEV *pPdev, BYTE nKind, const WORD *pDash, WORD count) {
  XlCacheEntry *pEntry = &Xl_GetGraphicsStateCache(pPdev)->LineDash;
  if (count > 0x7FFF) {
    InvalidateEntry(pEntry);
    return;
  }
  StoreEntry(pEntry, nKind, reinterpret_cast<const BYTE *>(pDash), static_cast<WORD>(count * 2));
}

// ---- cached setters ----------------------------------------------------------------

void Xl_SelectPattern(PDEV *pPdev, int16_t nPatternId) {
  const BYTE id[2] = {static_cast<BYTE>(nPatternId), static_cast<BYTE>(static_cast<uint16_t>(nPatternId) >> 8)};
  if (Xl_IsBrushCached(pPdev, XL_ENTRY_PATTERN, id, 2)) return;
  const BYTE seq[] = {0xC3, id[0], id[1], 0xF8, XLA_PATTERN_SELECT_ID, XlOperatorTable[XLOP_SET_BRUSH_SOURCE]};
  Emit(pPdev, seq);
  Xl_StoreBrushCache(pPdev, XL_ENTRY_PATTERN, id, 2);
}

void Xl_SetBrushSource(PDEV *pPdev, const BYTE *pData, int32_t nPatternWidth, int32_t nPatternHeight,
                       DWORD cbPattern, int16_t nPatternId, BOOL bNull) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  const BYTE op = XlOperatorTable[XLOP_SET_BRUSH_SOURCE];
  if (bNull) {
    if (c->Brush.nKind == XL_ENTRY_NULL) return;
    const BYTE seq[] = {0xC0, 0x00, 0xF8, XLA_NULL_BRUSH, op};
    Emit(pPdev, seq);
    StoreEntry(&c->Brush, XL_ENTRY_NULL, nullptr, 0);
    c->bBrushBlank = 0;
    return;
  }
  if (cbPattern == 0 && pData) {
    SetSolidSource(pPdev, &c->Brush, &c->bBrushBlank, pData, op);
    return;
  }
  if (c->bPatternToDefine) {
    Xl_DefineRasterPattern(pPdev, nPatternId, pData, cbPattern, nPatternWidth, nPatternHeight);
    const BYTE seq[] = {0xC3, static_cast<BYTE>(nPatternId), static_cast<BYTE>(static_cast<uint16_t>(nPatternId) >> 8),
                        0xF8, XLA_PATTERN_SELECT_ID, op};
    Emit(pPdev, seq);
    c->bPatternToDefine = 0;
    StoreEntry(&c->Brush, XL_ENTRY_PATTERN_DEFINED, nullptr, 0);
    // The pattern's two colours come from the palette just set: a palette
    // of white entries only leaves no mark.
    c->bBrushBlank = c->bPaletteNonWhite ? 0 : 1;
    return;
  }
  Xl_SelectPattern(pPdev, c->nPatternId);
  c->bBrushBlank = 0;
}

void Xl_SetPenSource(PDEV *pPdev, const BYTE *pColor, BOOL bNull) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  const BYTE op = XlOperatorTable[XLOP_SET_PEN_SOURCE];
  if (bNull) {
    if (c->Pen.nKind == XL_ENTRY_NULL) return;
    const BYTE seq[] = {0xC0, 0x00, 0xF8, XLA_NULL_PEN, op};
    Emit(pPdev, seq);
    StoreEntry(&c->Pen, XL_ENTRY_NULL, nullptr, 0);
    c->bPenBlank = 0;
    return;
  }
  if (pColor) SetSolidSource(pPdev, &c->Pen, &c->bPenBlank, pColor, op);
}

void Xl_SetColorSpace(PDEV *pPdev, BYTE nSpace, const BYTE *pPalette, WORD cbPalette) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  const BYTE op = XlOperatorTable[XLOP_SET_COLOR_SPACE];
  if (pPalette && cbPalette) {
    if (Xl_IsColorSpaceCached(pPdev, XL_ENTRY_SPACE_PALETTE, nSpace, pPalette, cbPalette)) return;
    const BYTE head[] = {0xC0, nSpace, 0xF8, XLA_COLOR_SPACE, 0xC0, 0x02, 0xF8, XLA_PALETTE_DEPTH};
    Emit(pPdev, head);
    Xl_WriteUByteArray(pPdev, pPalette, cbPalette);
    const BYTE tail[] = {0xF8, XLA_PALETTE_DATA, op};
    Emit(pPdev, tail);
    Xl_StoreColorSpaceCache(pPdev, XL_ENTRY_SPACE_PALETTE, nSpace, pPalette, cbPalette);
    c->bPaletteNonWhite =
        static_cast<BYTE>(Xl_PaletteHasNonWhite(nSpace == XL_COLOR_SPACE_GRAY ? XL_COLOR_SPACE_GRAY : XL_COLOR_SPACE_RGB,
                                                pPalette, cbPalette));
    return;
  }
  if (Xl_IsColorSpaceCached(pPdev, XL_ENTRY_SPACE_PLAIN, nSpace, nullptr, 0)) return;
  const BYTE seq[] = {0xC0, nSpace, 0xF8, XLA_COLOR_SPACE, op};
  Emit(pPdev, seq);
  Xl_ClearColorSpaceCache(pPdev);
  Xl_StoreColorSpaceCache(pPdev, XL_ENTRY_SPACE_PLAIN, nSpace, nullptr, 0);
  c->bPaletteNonWhite = 0;
}

void Xl_SetLineDash(PDEV *pPdev, const WORD *pDash, WORD count) {
  const BYTE op = XlOperatorTable[XLOP_SET_LINE_DASH];
  if (count == XL_DASH_SOLID) {
    if (Xl_GetGraphicsStateCache(pPdev)->LineDash.nKind == XL_ENTRY_DASH_SOLID) return;
    const BYTE seq[] = {0xC0, 0x00, 0xF8, XLA_SOLID_LINE, op};
    Emit(pPdev, seq);
    Xl_StoreLineDashCache(pPdev, XL_ENTRY_DASH_SOLID, nullptr, 0);
    return;
  }
  if (!pDash) return;
  if (Xl_IsLineDashCached(pPdev, XL_ENTRY_DASH_ARRAY, pDash, count)) return;
  Xl_WriteUInt16Array(pPdev, pDash, count);
  const BYTE tail[] = {0xF8, XLA_LINE_DASH_STYLE, 0xC1, 0x00, 0x00, 0xF8, XLA_DASH_OFFSET, op};
  Emit(pPdev, tail);
  Xl_StoreLineDashCache(pPdev, XL_ENTRY_DASH_ARRAY, pDash, count);
}

void Xl_SetPenStyleDash(PDEV *pPdev, int nPenStyle, const WORD *pDash, WORD count) {
  if (pDash) {
    Xl_SetLineDash(pPdev, pDash, count);
    return;
  }
  // Built-in patterns in 1/600 inch.
  static constexpr WORD kDash[] = {60, 30};
  static constexpr WORD kDot[] = {15, 30};
  static constexpr WORD kDashDot[] = {15, 30, 60, 30};
  static constexpr WORD kDashDotDot[] = {60, 30, 15, 30, 15, 30};
  const WORD *pPattern = nullptr;
  WORD n = 0;
  switch (nPenStyle) {
    case XL_PEN_STYLE_DASH: pPattern = kDash, n = 2; break;
    case XL_PEN_STYLE_DOT: pPattern = kDot, n = 2; break;
    case XL_PEN_STYLE_DASH_DOT: pPattern = kDashDot, n = 4; break;
    case XL_PEN_STYLE_DASH_DOT_DOT: pPattern = kDashDotDot, n = 6; break;
    default: Xl_SetLineDash(pPdev, nullptr, XL_DASH_SOLID); return;
  }
  const int32_t k = pPdev->nResoH * 100 / 600;
  WORD scaled[6];
  for (WORD i = 0; i < n; ++i) scaled[i] = static_cast<WORD>(k * pPattern[i] / 100);
  Xl_SetLineDash(pPdev, scaled, n);
}

void Xl_WriteSetPatternTxMode(PDEV *pPdev, BYTE nMode) {
  const BYTE seq[] = {0xC0, nMode, 0xF8, XLA_TX_MODE, XlOperatorTable[XLOP_SET_PATTERN_TX_MODE]};
  Emit(pPdev, seq);
}

void Xl_WriteSetSourceTxMode(PDEV *pPdev, BYTE nMode) {
  const BYTE seq[] = {0xC0, nMode, 0xF8, XLA_TX_MODE, XlOperatorTable[XLOP_SET_SOURCE_TX_MODE]};
  Emit(pPdev, seq);
}

void Xl_WriteSetROP(PDEV *pPdev, BYTE rop3) {
  const BYTE seq[] = {0xC0, rop3, 0xF8, XLA_ROP3, XlOperatorTable[XLOP_SET_ROP]};
  Emit(pPdev, seq);
}

void Xl_SetRop3(PDEV *pPdev, BYTE rop3) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (c->nPatternTxState != XL_TX_OPAQUE_KNOWN) {
    Xl_WriteSetPatternTxMode(pPdev, 0);
    c->nPatternTxState = XL_TX_OPAQUE_KNOWN;
  }
  if (c->nSourceTxState != XL_TX_OPAQUE_KNOWN) {
    Xl_WriteSetSourceTxMode(pPdev, 0);
    c->nSourceTxState = XL_TX_OPAQUE_KNOWN;
  }
  if (c->nRop3 != rop3) {
    Xl_WriteSetROP(pPdev, rop3);
    c->nRop3 = rop3;
  }
}

void Xl_SetPatternTransparent(PDEV *pPdev) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (c->nPatternTxState == XL_TX_TRANSPARENT_KNOWN) return;
  Xl_WriteSetPatternTxMode(pPdev, 1);
  c->nPatternTxState = XL_TX_TRANSPARENT_KNOWN;
}

void Xl_SetFillMode(PDEV *pPdev, BYTE nFillMode) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (c->nFillMode == nFillMode) return;
  const BYTE seq[] = {0xC0, nFillMode, 0xF8, XLA_FILL_MODE, XlOperatorTable[XLOP_SET_FILL_MODE]};
  Emit(pPdev, seq);
  c->nFillMode = nFillMode;
}

void Xl_SetClipMode(PDEV *pPdev, BYTE nClipMode) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (c->nClipMode == nClipMode) return;
  const BYTE seq[] = {0xC0, nClipMode, 0xF8, XLA_CLIP_MODE, XlOperatorTable[XLOP_SET_CLIP_MODE]};
  Emit(pPdev, seq);
  c->nClipMode = nClipMode;
}

void Xl_SetPenWidth(PDEV *pPdev, WORD wWidth) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (c->nPenWidth == wWidth) return;
  const BYTE seq[] = {0xC1, static_cast<BYTE>(wWidth), static_cast<BYTE>(wWidth >> 8), 0xF8, XLA_PEN_WIDTH,
                      XlOperatorTable[XLOP_SET_PEN_WIDTH]};
  Emit(pPdev, seq);
  c->nPenWidth = wWidth;
}

void Xl_SetCharScale(PDEV *pPdev, float x, float y) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (!FloatEquals(c->fCharScaleX, x) || !FloatEquals(c->fCharScaleY, y)) {
    WriteReal32XYAttr(pPdev, x, y, XLA_CHAR_SCALE, XlOperatorTable[XLOP_SET_CHAR_SCALE]);
    c->nCharAngle = XL_CHAR_ANGLE_INVALID;
  }
  c->fCharScaleX = x;
  c->fCharScaleY = y;
}

void Xl_SetCharShear(PDEV *pPdev, float x, float y) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (!FloatEquals(c->fCharShearX, x) || !FloatEquals(c->fCharShearY, y))
    WriteReal32XYAttr(pPdev, x, y, XLA_CHAR_SHEAR, XlOperatorTable[XLOP_SET_CHAR_SHEAR]);
  c->fCharShearX = x;
  c->fCharShearY = y;
}

void Xl_SetCharBoldValue(PDEV *pPdev, float value) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (!FloatEquals(c->fCharBoldValue, value)) {
    BYTE seq[8] = {0xC5};
    PutFloat(seq + 1, value);
    seq[5] = 0xF8;
    seq[6] = XLA_CHAR_BOLD_VALUE;
    seq[7] = XlOperatorTable[XLOP_SET_CHAR_BOLD_VALUE];
    Emit(pPdev, seq);
  }
  c->fCharBoldValue = value;
}

void Xl_SetCharAngle(PDEV *pPdev, int16_t angle) {
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  if (c->nCharAngle != angle) {
    const uint16_t v = static_cast<uint16_t>(angle);
    const BYTE seq[] = {0xC3, static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), 0xF8, XLA_CHAR_ANGLE,
                        XlOperatorTable[XLOP_SET_CHAR_ANGLE]};
    Emit(pPdev, seq);
  }
  c->nCharAngle = angle;
}

// ---- blank-page detection ------------------------------------------------------------

int Xl_MayMarkPage(PDEV *pPdev) {
  if (pPdev->bWatermarkMode) return 0;
  const GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  const auto invalid = [](BYTE k) { return k == 0 || k > XL_ENTRY_PATTERN_DEFINED; };
  const BOOL bBrushInvalid = invalid(c->Brush.nKind);
  const BOOL bPenInvalid = invalid(c->Pen.nKind);
  const BOOL bBrushBlank = c->Brush.nKind == XL_ENTRY_NULL || c->bBrushBlank;
  const BOOL bPenBlank = c->Pen.nKind == XL_ENTRY_NULL || c->bPenBlank;
  if (bBrushInvalid && bPenInvalid) return 0;
  if (bBrushInvalid && bPenBlank) return 0;
  if (bPenInvalid && bBrushBlank) return 0;
  if (bPenBlank && bBrushBlank) return 0;
  if ((c->Brush.nKind == XL_ENTRY_PATTERN || c->Brush.nKind == XL_ENTRY_PATTERN_DEFINED) && bPenBlank) {
    for (uint16_t i = 0; i < c->nBlankPatterns; ++i) {
      if (c->pBlankPatterns[i] == c->nPatternId) return 0;
    }
  }
  return 1;
}

void Xl_MarkPageContent(PDEV *pPdev, DWORD dwBits) {
  if (Record(pPdev).bStopBlankPaper && Xl_MayMarkPage(pPdev)) pPdev->dwPageContent |= dwBits;
}

int Xl_IsNearWhiteRaster(const BYTE *pRow, DWORD cbRow, int nBitsPerPixel, DWORD nRowBits) {
  if (!pRow) return 0;
  // Only whole units that lie within the row's bytes are examined.
  const auto units = [&](DWORD nUnitBits) {
    const DWORD n = nRowBits / nUnitBits;
    const DWORD nFit = cbRow / (nUnitBits / 8);
    return n < nFit ? n : nFit;
  };
  switch (nBitsPerPixel) {
    case 1:
    case 4:
    case 8: {
      const DWORD n = units(8);
      for (DWORD i = 0; i < n; ++i) {
        if (!IsGrayNearWhite(pRow[i])) return 1;
      }
      return 0;
    }
    case 16: {
      const DWORD n = units(16);
      for (DWORD i = 0; i < n; ++i) {
        if ((pRow[2 * i] | (pRow[2 * i + 1] << 8)) != 0x7FFF) return 1;
      }
      return 0;
    }
    case 24:
    case 32: {
      const DWORD nStep = static_cast<DWORD>(nBitsPerPixel) / 8;
      const DWORD n = units(static_cast<DWORD>(nBitsPerPixel));
      for (DWORD i = 0; i < n; ++i) {
        if (!IsRgbNearWhite(pRow + i * nStep)) return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

int Xl_UsesNonWhiteIndex(PDEV *pPdev, const BYTE *pPixels, DWORD cbPixels, int nPaletteKind, const BYTE *pPalette,
                         DWORD cbPalette, int nPixelClass, DWORD nRowBits) {
  if (pPdev->dwPageContent & XL_CONTENT_IMAGE) return 1;
  const DWORD cbEntry = nPaletteKind == XL_COLOR_SPACE_GRAY ? 1 : 3;
  const DWORD nEntries = pPalette ? cbPalette / cbEntry : 0;
  const auto nearWhite = [&](DWORD e) {
    return cbEntry == 1 ? IsGrayNearWhite(pPalette[e]) : IsRgbNearWhite(pPalette + 3 * e);
  };
  DWORD nWhite = 0;
  for (DWORD e = 0; e < nEntries; ++e) nWhite += nearWhite(e) ? 1 : 0;
  if (nWhite == nEntries) return 0;
  if (nWhite == 0) return 1;
  DWORD nBits;
  switch (nPixelClass) {
    case 1: nBits = 1; break;
    case 2: nBits = 4; break;
    case 3: nBits = 8; break;
    default: return 1;  // a layout not known here: assume the page is marked
  }
  if (!pPixels) return 0;
  DWORD nPixels = nRowBits / nBits;
  const DWORD nFit = cbPixels * (8 / nBits);
  if (nPixels > nFit) nPixels = nFit;
  for (DWORD e = 0; e < nEntries; ++e) {
    if (nearWhite(e)) continue;
    for (DWORD i = 0; i < nPixels; ++i) {
      DWORD index;
      if (nBits == 1) index = (pPixels[i / 8] >> (7 - i % 8)) & 1;
      else if (nBits == 4) index = (i % 2 == 0) ? (pPixels[i / 2] >> 4) : (pPixels[i / 2] & 0x0F);
      else index = pPixels[i];
      if (index == e) return 1;
    }
  }
  return 0;
}

int Xl_UpdateBlankPatternList(PDEV *pPdev, int16_t nPatternId, BOOL bAdd) {
  if (nPatternId == 0) return 0;
  GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
  int nFound = -1;
  for (uint16_t i = 0; i < c->nBlankPatterns; ++i) {
    if (c->pBlankPatterns[i] == nPatternId) {
      nFound = i;
      break;
    }
  }
  if (bAdd ? nFound >= 0 : nFound < 0) return 1;
  if (bAdd && c->nBlankPatterns == 0xFFFF) return 0;
  const uint16_t nNew = static_cast<uint16_t>(bAdd ? c->nBlankPatterns + 1 : c->nBlankPatterns - 1);
  int16_t *pNew = nullptr;
  if (nNew) {
    pNew = static_cast<int16_t *>(GlobalAlloc(GPTR, nNew * sizeof(int16_t)));
    if (!pNew) return 0;
    uint16_t j = 0;
    for (uint16_t i = 0; i < c->nBlankPatterns; ++i) {
      if (static_cast<int>(i) != nFound) pNew[j++] = c->pBlankPatterns[i];
    }
    if (bAdd) pNew[j] = nPatternId;
  }
  if (c->pBlankPatterns) GlobalFree(c->pBlankPatterns);
  c->pBlankPatterns = pNew;
  c->nBlankPatterns = nNew;
  return 1;
}

int Xl_PaletteHasNonWhite(int nPaletteKind, const BYTE *pPalette, DWORD cbPalette) {
  if (!pPalette) return 0;
  if (nPaletteKind == XL_COLOR_SPACE_GRAY) {
    for (DWORD i = 0; i < cbPalette; ++i) {
      if (pPalette[i] != 255) return 1;
    }
    return 0;
  }
  for (DWORD i = 0; i + 3 <= cbPalette; i += 3) {
    if (pPalette[i] != 255 || pPalette[i + 1] != 255 || pPalette[i + 2] != 255) return 1;
  }
  return 0;
}
