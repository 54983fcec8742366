// The graphics-state cache of a device record: the last state-setting values
// written to the printer, so that writers send only what changes, and the
// bookkeeping of blank-page detection (whether the current brush and pen can
// leave a visible mark, which downloaded patterns are blank, which kinds of
// marks the page holds).
//
// Every setter compares the new setting with the cache, writes the operator
// only when they differ, and records what it wrote. The cache is put into its
// enable state by the device initialisation and into its page-state reset
// state after every page and around every replayed page, because the printer
// starts each page and each executed stream from its default graphics state.
#pragma once

#include <cstdint>

#include <win/windows.h>

struct PDEV;

// Entry kinds of the brush and pen entries.
#define XL_ENTRY_NULL 1             // NullBrush / NullPen
#define XL_ENTRY_GRAY 2             // one grey byte
#define XL_ENTRY_RGB 3              // R, G, B
#define XL_ENTRY_PATTERN 4          // pattern selected by identifier (2 bytes, low byte first)
#define XL_ENTRY_PATTERN_DEFINED 5  // pattern just defined and selected (no data)
#define XL_ENTRY_INVALID 255
// Entry kinds of the colour-space entry.
#define XL_ENTRY_SPACE_PLAIN 1      // colour space without palette
#define XL_ENTRY_SPACE_PALETTE 2    // colour space with palette
// Entry kinds of the line-dash entry.
#define XL_ENTRY_DASH_SOLID 1
#define XL_ENTRY_DASH_ARRAY 2

// Colour spaces.
#define XL_COLOR_SPACE_GRAY 1
#define XL_COLOR_SPACE_RGB 2

// Page-area clip states.
#define XL_PAGE_CLIP_NONE 0xFFFF    // no clip set on the page yet
#define XL_PAGE_CLIP_DUE 0          // the page-area restriction must follow
#define XL_PAGE_CLIP_DONE 1

// Transparency states.
#define XL_TX_OPAQUE_KNOWN 0
#define XL_TX_TRANSPARENT_KNOWN 1
#define XL_TX_INVALID 255

// ROP3 and pen-width caches hold this when nothing is known.
#define XL_CACHE_INVALID (-1)
// The char-angle cache holds this when nothing is known (outside the 16-bit
// range, so that every angle, -1 included, is written).
#define XL_CHAR_ANGLE_INVALID INT32_MIN

// Page-content bits (PDEV dwPageContent).
#define XL_CONTENT_TEXT 0x1
#define XL_CONTENT_IMAGE 0x2
#define XL_CONTENT_CLOSE_SUB_PATH 0x4
#define XL_CONTENT_PAINT_PATH 0x8
#define XL_CONTENT_BEZIER_PATH 0x20
#define XL_CONTENT_LINE_PATH 0x40
#define XL_CONTENT_BEZIER_REL_PATH 0x80
#define XL_CONTENT_LINE_REL_PATH 0x100
#define XL_CONTENT_RECTANGLE_PATH 0x400
#define XL_CONTENT_RECTANGLE 0x1000

// Pen styles of Xl_SetPenStyleDash.
#define XL_PEN_STYLE_DASH 1
#define XL_PEN_STYLE_DOT 2
#define XL_PEN_STYLE_DASH_DOT 3
#define XL_PEN_STYLE_DASH_DOT_DOT 4

// A dash count meaning a solid line.
#define XL_DASH_SOLID 0xFFFF

// One cached setting with a copy of its data, owned by the cache.
struct XlCacheEntry {
  BYTE nKind;      // XL_ENTRY_*; 0 never equals anything
  BYTE nSpace;     // colour space of the colour-space entry; 255 unknown
  WORD cbData;     // bytes in pData
  uint32_t reserved;
  BYTE *pData;     // GlobalAlloc copy or null
};
static_assert(sizeof(XlCacheEntry) == 16);

struct GraphicsStateCache {
  BYTE nPatternTxState;     // XL_TX_*
  BYTE nSourceTxState;
  BYTE nLineCap;            // 255 unknown
  BYTE nLineJoin;           // 255 unknown
  int32_t nRop3;            // 0..255, anything else unknown
  int32_t nPenWidth;        // 0..65535, XL_CACHE_INVALID unknown
  BYTE nFillMode;
  BYTE nClipMode;
  int16_t nPatternId;       // identifier of the next raster pattern
  int32_t nPageClipState;   // XL_PAGE_CLIP_*
  int32_t bPatternToDefine; // the current pattern must be downloaded before it is selected
  float fCharScaleX;
  float fCharScaleY;
  float fCharShearX;
  float fCharShearY;
  float fCharBoldValue;
  int32_t nCharAngle;       // XL_CHAR_ANGLE_INVALID unknown
  XlCacheEntry Brush;
  XlCacheEntry Pen;
  XlCacheEntry ColorSpace;
  XlCacheEntry LineDash;    // cbData: bytes of the dash array (2 a value)
  BYTE bBrushBlank;         // the brush leaves no visible mark
  BYTE bPenBlank;
  BYTE bPaletteNonWhite;    // the palette of the last SetColorSpace has a non-white entry
  BYTE reserved;
  uint16_t nBlankPatterns;  // identifiers in pBlankPatterns
  uint16_t reserved2;
  int16_t *pBlankPatterns;  // patterns known to leave no mark (GlobalAlloc)
};

// The cache inside its device record.
GraphicsStateCache *Xl_GetGraphicsStateCache(PDEV *pPdev);

// ---- life cycle ------------------------------------------------------------------

// The state after a device enable; copies held from before are freed.
void Xl_InitGraphicsStateCache(PDEV *pPdev);
// The state after a page-state reset: copies freed, every setting unknown,
// the character state unknown under n-up, no current font.
void Xl_ResetGraphicsStateCache(PDEV *pPdev);
// Frees the copies and the blank-pattern list, leaving every entry unknown.
void Xl_FreeGraphicsStateCache(PDEV *pPdev);

// ---- entries ---------------------------------------------------------------------

BOOL Xl_IsBrushCached(PDEV *pPdev, BYTE nKind, const BYTE *pData, WORD cbData);
void Xl_StoreBrushCache(PDEV *pPdev, BYTE nKind, const BYTE *pData, WORD cbData);
BOOL Xl_IsPenCached(PDEV *pPdev, BYTE nKind, const BYTE *pData, WORD cbData);
void Xl_StorePenCache(PDEV *pPdev, BYTE nKind, const BYTE *pData, WORD cbData);
BOOL Xl_IsColorSpaceCached(PDEV *pPdev, BYTE nKind, BYTE nSpace, const BYTE *pPalette, WORD cbPalette);
void Xl_StoreColorSpaceCache(PDEV *pPdev, BYTE nKind, BYTE nSpace, const BYTE *pPalette, WORD cbPalette);
void Xl_ClearColorSpaceCache(PDEV *pPdev);
// The dash entry compares and keeps count 16-bit values.
BOOL Xl_IsLineDashCached(PDEV *pPdev, BYTE nKind, const WORD *pDash, WORD count);
void Xl_StoreLineDashCache(PDEV *pPdev, BYTE nKind, const WORD *pDash, WORD count);

// ---- cached setters ----------------------------------------------------------------

// The brush: a null brush (bNull), a solid colour (cbPattern 0 with pData
// holding one grey byte in greyscale mode, else R, G, B), or a pattern
// (cbPattern not 0, or no data: pData holds the pattern bytes) under
// nPatternId, downloaded first when the cache says it must be.
void Xl_SetBrushSource(PDEV *pPdev, const BYTE *pData, int32_t nPatternWidth, int32_t nPatternHeight,
                       DWORD cbPattern, int16_t nPatternId, BOOL bNull);
// PatternSelectID, SetBrushSource for a pattern already on the printer.
void Xl_SelectPattern(PDEV *pPdev, int16_t nPatternId);
// The pen: null, or a grey byte / R, G, B as for the brush.
void Xl_SetPenSource(PDEV *pPdev, const BYTE *pColor, BOOL bNull);
// ColorSpace with a palette (PaletteDepth e8Bit, PaletteData) or without one.
void Xl_SetColorSpace(PDEV *pPdev, BYTE nSpace, const BYTE *pPalette, WORD cbPalette);
// A dash array of count values, or a solid line (count XL_DASH_SOLID).
void Xl_SetLineDash(PDEV *pPdev, const WORD *pDash, WORD count);
// The caller's dash array, else the built-in pattern of a pen style scaled
// from 600 dpi to the device's horizontal resolution.
void Xl_SetPenStyleDash(PDEV *pPdev, int nPenStyle, const WORD *pDash, WORD count);
// Restores opaque transparencies when they are not known to be so, then
// SetROP when the ROP3 differs.
void Xl_SetRop3(PDEV *pPdev, BYTE rop3);
// Pattern transparency: white pixels of the brush and pen leave the page as
// it is, until the next Xl_SetRop3 restores opaque.
void Xl_SetPatternTransparent(PDEV *pPdev);
void Xl_SetFillMode(PDEV *pPdev, BYTE nFillMode);
void Xl_SetPenWidth(PDEV *pPdev, WORD wWidth);
void Xl_SetClipMode(PDEV *pPdev, BYTE nClipMode);
void Xl_SetCharScale(PDEV *pPdev, float x, float y);
void Xl_SetCharShear(PDEV *pPdev, float x, float y);
void Xl_SetCharBoldValue(PDEV *pPdev, float value);
void Xl_SetCharAngle(PDEV *pPdev, int16_t angle);

// Always written, the cache untouched.
void Xl_WriteSetPatternTxMode(PDEV *pPdev, BYTE nMode);
void Xl_WriteSetSourceTxMode(PDEV *pPdev, BYTE nMode);
void Xl_WriteSetROP(PDEV *pPdev, BYTE rop3);

// ---- blank-page detection ------------------------------------------------------------

// 1 when drawing with the current brush and pen can leave a visible mark.
int Xl_MayMarkPage(PDEV *pPdev);
// Adds page-content bits while blank-page suppression is on and the current
// brush and pen can mark the page.
void Xl_MarkPageContent(PDEV *pPdev, DWORD dwBits);
// 0 when every pixel of a row (nRowBits bits at nBitsPerPixel) is white or
// near white, else 1. cbRow bounds the bytes read.
int Xl_IsNearWhiteRaster(const BYTE *pRow, DWORD cbRow, int nBitsPerPixel, DWORD nRowBits);
// 1 when a pixel of the row uses a palette entry that is not near white (or
// the page already holds an image). nPaletteKind: XL_COLOR_SPACE_GRAY (1 byte
// an entry) or XL_COLOR_SPACE_RGB (3 bytes); nPixelClass: 1, 2 or 3 (1, 4, 8
// bits a pixel).
int Xl_UsesNonWhiteIndex(PDEV *pPdev, const BYTE *pPixels, DWORD cbPixels, int nPaletteKind, const BYTE *pPalette,
                         DWORD cbPalette, int nPixelClass, DWORD nRowBits);
// Adds (bAdd) or removes a pattern identifier of the blank-pattern list. 1,
// or 0 for identifier 0 and when memory is short (the list is then unchanged).
int Xl_UpdateBlankPatternList(PDEV *pPdev, int16_t nPatternId, BOOL bAdd);
// 1 when a palette entry is not white, 0 when all are or there is none.
int Xl_PaletteHasNonWhite(int nPaletteKind, const BYTE *pPalette, DWORD cbPalette);
