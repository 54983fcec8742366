// Brushes of the drawing hooks: the realization the rendering library keeps
// with a GDI brush, whether a brush paints, and its selection as the PCL XL
// brush source (solid grey or RGB, none, a built-in hatch or the brush's own
// bitmap as a raster pattern). Also the colour rules every drawing path uses:
// the grey level of a colour and print-black.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/winddi.h>

struct PDEV;

// Kinds of a realized brush.
#define RBRUSH_SOLID 1
#define RBRUSH_NULL 2
#define RBRUSH_HATCH 3
#define RBRUSH_PATTERN 4

// Pattern flags of a realized brush.
#define RBRUSH_TOPDOWN 0x1   // the stored rows run from the top of the image down
#define RBRUSH_HAS_TABLE 0x2 // a colour table is stored behind the bits

// The realization kept with a GDI brush (BRUSHOBJ_pvAllocRbrush): this
// header, the pattern rows (each padded to a multiple of 4 bytes), then the
// colour table.
struct RealizedBrush {
  int16_t bValid;       // 1 once realized
  int16_t nPatternId;   // the pattern surface's unique id, -2 when that is 0, 0 without a pattern surface
  int16_t nKind;        // RBRUSH_*
  int16_t nHatchCode;   // 1..6 for a hatch, -1 for the null kind, 0 otherwise
  int16_t reserved;
  int16_t reserved2;
  uint32_t crColor1;    // hatch: translation entry 1; solid: entry 0
  uint32_t crColor2;    // hatch: translation entry 0; solid: entry 1
  int32_t cTable;       // colour-table entries stored
  int32_t dwTableOffset;// from the start of the realization
  int32_t cx;           // pattern size
  int32_t cy;
  int32_t nBitsPerPixel;// 1, 4, 8 or 24
  uint32_t dwFlags;     // RBRUSH_TOPDOWN, RBRUSH_HAS_TABLE
  // the rows follow
};
static_assert(sizeof(RealizedBrush) == 44);

// Bytes of a stored pattern row: the pixels rounded up to a multiple of 4.
constexpr DWORD Draw_PatternRowBytes(int32_t cx, int32_t nBitsPerPixel) {
  return DWORD((uint64_t(uint32_t(cx)) * uint32_t(nBitsPerPixel) + 31) / 32 * 4);
}

// Grey level of a colour 0x00BBGGRR: (30 red + 59 green + 11 blue) / 100.
constexpr BYTE Draw_GrayLevel(ULONG crColor) {
  return BYTE((30u * (crColor & 0xFF) + 59u * (crColor >> 8 & 0xFF) + 11u * (crColor >> 16 & 0xFF)) / 100u);
}

// Print-black applies: asked for, set in the job's settings and the watermark
// is not being drawn.
BOOL Draw_IsPrintBlack(PDEV *pPdev, BOOL bRequested);
// The grey level of a colour, every level but 255 made 0 under print-black.
BYTE Draw_GrayWithPrintBlack(ULONG crColor, BOOL bPrintBlack);

// Compares the realization's pattern id and colours with the brush realized
// before it: the device record's pattern-changed flag is cleared when all
// three agree, else set, and the record remembers the new colours and (when
// not 0) the new pattern id.
void Draw_FillRealizedBrush(PDEV *pPdev, RealizedBrush *pBrush);

// 1 when the brush paints: a solid colour, a realized solid, hatch or pattern
// brush, or a brush whose realization cannot be had; 0 for no brush, an
// invalid realization or the null kind. Realizes the brush when needed.
int Draw_IsSolidBrush(PDEV *pPdev, BRUSHOBJ *pbo);

// Selects the brush as the brush source. 1 when a source is selected (or the
// current one stays), 0 for no brush (the null brush is then selected) or a
// buffer that cannot be had. The brush origin is not used.
int Draw_SetBrush(PDEV *pPdev, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, BOOL bPrintBlack);
// Whether a call leaves the destination under the background of a hatch
// (SetBkMode TRANSPARENT): the background operation of its mix is R2_NOP,
// or the background ROP3 of its ROP4 is 0xAA, while the foreground is not.
inline BOOL Draw_MixLeavesBackground(MIX mix) {
  return ((mix >> 8) & 0xFF) == R2_NOP && (mix & 0xFF) != R2_NOP;
}
inline BOOL Draw_Rop4LeavesBackground(ROP4 rop4) { return ((rop4 >> 8) & 0xFF) == 0xAA && (rop4 & 0xFF) != 0xAA; }

// The realization of a hatch brush, or null for any other brush.
const RealizedBrush *Draw_HatchOf(BRUSHOBJ *pbo);

// The brush and the ROP3 of a fill: Draw_SetBrush, then Xl_SetRop3. A hatch
// brush whose background is to be left (bLeaveBackground) is selected with a
// white background, and pattern transparency leaves its white pixels out.
// Returns what Draw_SetBrush returns.
int Draw_SetFillBrush(PDEV *pPdev, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, BOOL bPrintBlack, BYTE rop3,
                      BOOL bLeaveBackground);

// Selects a solid brush for a raster operation that reads neither brush nor
// source, which the printer carries out only where a brush paints: white
// for 0xFF (the page stays blank to blank-page detection), else black.
void Draw_SetBrushIgnoredByRop(PDEV *pPdev, BYTE rop3);
