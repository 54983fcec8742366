// Internals of the application side of GDI: pens, brushes, regions and
// bitmaps as objects of the GDI table, the state of a device context, and
// figures in device units on their way to a driver or to the engine. Not
// exported.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine_geometry.h"
#include "engine_internal.h"
#include "gdi_internal.h"
#include "win/winddi.h"
#include "win/wingdi.h"

namespace gdi {

// ---- objects (gdi_objects.cpp) ------------------------------------------------

struct PenObject {
  DWORD style = PS_SOLID;  // the whole style: kind, type, cap and join
  LONG width = 0;          // logical units; 0 or 1 for cosmetic pens
  COLORREF color = 0;
  UINT brushStyle = BS_SOLID;
  ULONG_PTR hatch = 0;
  std::vector<DWORD> userStyle;  // PS_USERSTYLE dash and gap lengths
  bool extended = false;         // made by ExtCreatePen (OBJ_EXTPEN)
  bool dcPen = false;            // the stock DC_PEN: colour from the context
  bool stock = false;

  UINT kind() const { return style & PS_STYLE_MASK; }
  bool geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

// A brush's pattern: a copy of the bitmap and, for indexed formats, its
// colours (0x00BBGGRR).
struct BrushPattern {
  HSURF surface = nullptr;  // engine bitmap, owned
  std::vector<ULONG> colors;
  ~BrushPattern();
};

struct BrushObject {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  ULONG hatch = 0;
  std::shared_ptr<BrushPattern> pattern;  // BS_PATTERN, BS_DIBPATTERNPT
  bool monoPattern = false;               // a 1-bit bitmap of CreatePatternBrush: text and background colours
  bool dcBrush = false;                   // the stock DC_BRUSH: colour from the context
  bool stock = false;
};

// A region: non-overlapping rectangles in bands from top to bottom, each band
// from left to right.
struct RegionObject {
  std::vector<RECTL> rects;
};

std::shared_ptr<PenObject> findPen(HGDIOBJ h);
std::shared_ptr<BrushObject> findBrush(HGDIOBJ h);
std::shared_ptr<RegionObject> findRegion(HGDIOBJ h);
HGDIOBJ stockObject(int i);
// The stock DEFAULT_PALETTE, made once, and the entries of a palette (0 for
// an engine palette of direct colours) (palettes.cpp).
HGDIOBJ makeDefaultPalette();
// The screen's bits per pixel (Standin_SetScreenBitsPerPixel; 32 by default).
int screenBitsPerPixel();
size_t paletteEntryCount(const Palette &palette);

// The colours of a DIB's colour table (DIB_RGB_COLORS; DIB_PAL_COLORS
// indexes are taken as grey levels, there being no palettes).
std::vector<ULONG> dibColors(const BITMAPINFO *bmi, UINT usage);
// A header that GDI can use: BITMAPINFOHEADER or larger, one plane, a
// supported depth, BI_RGB (or BI_BITFIELDS at 16 and 32 bits), a size whose
// bits fit in 31 bits.
bool validDibHeader(const BITMAPINFOHEADER &h);
// The bytes of a DIB's colour table (or bit-field masks) after its header.
size_t colorTableBytes(const BITMAPINFOHEADER &h, UINT usage);

// Colours of a bitmap made through GDI with 1, 4 or 8 bits per pixel (empty
// for direct formats and for bitmaps without a colour table).
std::vector<ULONG> bitmapColors(HSURF hsurf);
// The palette of a surface's pixel values: the colour table of an indexed
// bitmap (a grey ramp when none is known), 16-bit 5-5-5, or PAL_BGR for 24
// and 32 bits.
PaletteData surfacePalette(const SURFOBJ *pso, HSURF hsurf);

// ---- regions (gdi_region.cpp) ---------------------------------------------------

// The banded form of any set of rectangles (overlaps merged).
std::vector<RECTL> regionFromRects(const std::vector<RECTL> &rects);
// RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF of two banded regions.
std::vector<RECTL> combineRegions(const std::vector<RECTL> &a, const std::vector<RECTL> &b, int mode);
// The pixels inside the polygons (points in device units, ALTERNATE or
// WINDING; pixel (x, y) counts as the point (x, y), so the right and bottom
// edges are left out), as a banded region.
std::vector<RECTL> regionFromPolygons(const std::vector<std::vector<PointD>> &polygons, int fillMode);
RECTL regionBounds(const std::vector<RECTL> &rects);
int regionKind(const std::vector<RECTL> &rects);  // NULLREGION, SIMPLEREGION, COMPLEXREGION

// ---- device-context state (dc_state.cpp) -------------------------------------------

// A figure of a path in device units (28.4): a start point and points that
// are lines or (in threes) Bézier curves.
struct Figure {
  std::vector<POINTFIX> points;  // points[0] is the start
  std::vector<BYTE> curve;       // per point after the start: 1 for a Bézier point
  bool closed = false;
};

struct FontObject;  // gdi_text.h

struct DcAttrs {
  HGDIOBJ hpen = nullptr;
  HGDIOBJ hbrush = nullptr;
  HGDIOBJ hbitmap = nullptr;  // memory contexts
  HGDIOBJ hpalette = nullptr;  // SelectPalette
  std::shared_ptr<PenObject> pen;
  std::shared_ptr<BrushObject> brush;
  std::shared_ptr<Palette> palette;
  POINT position = {0, 0};  // logical
  int rop2 = R2_COPYPEN;
  int fillMode = ALTERNATE;
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  COLORREF dcBrushColor = 0xFFFFFF;
  COLORREF dcPenColor = 0;
  POINT brushOrg = {0, 0};
  int stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT;
  POINT windowOrg = {0, 0};
  SIZE windowExt = {1, 1};
  POINT viewportOrg = {0, 0};
  SIZE viewportExt = {1, 1};
  bool hasClip = false;
  std::vector<RECTL> clip;  // device units
  // The path being built or ended (BeginPath ... EndPath).
  int pathState = 0;  // 0 none, 1 open, 2 closed
  std::vector<Figure> path;
  // Text (gdi_text.h): the selected font (null: the default font) and TA_* flags.
  HGDIOBJ hfont = nullptr;
  std::shared_ptr<FontObject> font;
  UINT textAlign = 0;
};

// A brush realized for the context's device, kept while the brush, its
// colours and the surface stay the same (a driver then sees the same
// BRUSHOBJ and its realization again).
struct RealizedBrush {
  std::shared_ptr<void> object;
  ULONG key[3] = {};
  HSURF hsurf = nullptr;
  BRUSHOBJ *pbo = nullptr;
  RealizedBrush() = default;
  RealizedBrush(const RealizedBrush &) = delete;
  RealizedBrush &operator=(const RealizedBrush &) = delete;
  ~RealizedBrush() { reset(); }
  void reset();
};

struct DcState {
  std::mutex lock;
  DcAttrs attrs;
  std::vector<DcAttrs> saved;
  std::vector<std::string> log;  // drawing calls of memory and screen contexts
  bool detailedLog = false;      // the log's lines carry arguments (Standin_GdiSetDetailedLog)
  int textRefusals = 0;          // text calls still to refuse; -1 every one (Standin_GdiRefuseText)
  RealizedBrush fillBrush;
  RealizedBrush penBrush;
};

// The drawing log of a memory or screen context (state locked; printers'
// contexts keep none): logLine enters a line, dropping the older half of the
// log when it is full. logsDetail tells whether the log is in the detailed
// mode; logDetail then enters a line of its own, logArgs appends arguments to
// the line the call's name just entered. Nothing without the detailed mode.
void logLine(DcRecord &dc, std::string line);
bool logsDetail(const DcRecord &dc);
void logDetail(DcRecord &dc, const std::string &line);
void logArgs(DcRecord &dc, const std::string &args);
// "0xRRGGBB" of a colour as COLORREF (blue in the high byte) and a UTF-16
// text quoted in UTF-8, for the detailed log.
std::string logColor(COLORREF color);
std::string logText(const WCHAR *text, size_t count);

// Gives a new context its default objects.
void initDcState(DcRecord &dc);

// The record of a live context with its state; null with the last error.
std::shared_ptr<DcRecord> drawableDc(HDC hdc);

// The bitmap a memory or screen context draws on (the screen: one 32-bit
// bitmap of 1920 x 1080 pixels shared by every screen context), or null.
HSURF rasterOf(const DcRecord &dc, const DcAttrs &a);

// Logical to device, in pixels (fractions kept).
PointD toDevice(const DcAttrs &a, double x, double y);
PointD toLogical(const DcAttrs &a, double x, double y);
// The world-to-device scale factors (device units per logical unit).
double scaleX(const DcAttrs &a);
double scaleY(const DcAttrs &a);

// ---- drawing (draw_dispatch.cpp) -------------------------------------------------------

FIX toFix(double pixels);

// A context's device as the drawing code sees it while one call runs.
struct Target;

// Draws figures (device units) with the context's pen and brush: fill and
// stroke as the flags say. Called with the state locked.
BOOL drawFigures(DcRecord &dc, DcAttrs &a, const std::vector<Figure> &figures, bool fill, bool stroke);
// LineTo's straight line from the current position.
BOOL drawLine(DcRecord &dc, DcAttrs &a, PointD from, PointD to);
// Paints a region (device units) with a brush and the context's ROP2.
BOOL paintRegion(DcRecord &dc, DcAttrs &a, const std::vector<RECTL> &region, const std::shared_ptr<BrushObject> &brush);

// A source of pixels for a blit: a surface with its palette.
struct BlitSource {
  SURFOBJ *pso = nullptr;
  PaletteData palette;
};
// Blits the source rectangle (source pixels) to the destination rectangle
// (device units) with a ROP3 and the context's brush. No source for ROPs
// that do not read it.
BOOL blit(DcRecord &dc, DcAttrs &a, const RECTL &dst, const BlitSource *src, const RECTL &srcRect, DWORD rop3,
          const std::shared_ptr<BrushObject> &brush);
BOOL gradient(DcRecord &dc, DcAttrs &a, TRIVERTEX *vertices, ULONG nVertex, PVOID mesh, ULONG nMesh, ULONG mode);

}  // namespace gdi
