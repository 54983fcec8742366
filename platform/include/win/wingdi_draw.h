// GDI objects (pens, brushes, regions, bitmaps), the state of a device
// context and its drawing calls. Included by wingdi.h.
#pragma once

// Incomplete declarations, so that other headers may declare the same
// handles again (winddi.h defines HBITMAP and HPALETTE).
struct HPEN__;
typedef struct HPEN__ *HPEN;
struct HBRUSH__;
typedef struct HBRUSH__ *HBRUSH;
struct HRGN__;
typedef struct HRGN__ *HRGN;
struct HBITMAP__;
typedef struct HBITMAP__ *HBITMAP;
struct HPALETTE__;
typedef struct HPALETTE__ *HPALETTE;

// ---- object kinds and stock objects ---------------------------------------------

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DEFAULT_PALETTE 15
#define DC_BRUSH 18
#define DC_PEN 19

#define CLR_INVALID 0xFFFFFFFF
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)

// ---- pens ---------------------------------------------------------------------

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN;
static_assert(sizeof(LOGPEN) == 16);

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH;
static_assert(sizeof(LOGBRUSH) == 16);

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN;
static_assert(sizeof(EXTLOGPEN) == 32 && offsetof(EXTLOGPEN, elpNumEntries) == 24);

// ---- brushes --------------------------------------------------------------------

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6

#ifndef HS_HORIZONTAL
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#endif

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// ---- bitmaps --------------------------------------------------------------------

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes of a row, padded to 16 bits
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP;
static_assert(sizeof(BITMAP) == 32);

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION;
static_assert(sizeof(DIBSECTION) == 104);

// ---- palettes -------------------------------------------------------------------

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;
static_assert(sizeof(PALETTEENTRY) == 4);

typedef struct tagLOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // palNumEntries entries
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;
static_assert(sizeof(LOGPALETTE) == 8 && offsetof(LOGPALETTE, palPalEntry) == 4);

// ---- regions --------------------------------------------------------------------

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// ---- device-context state -----------------------------------------------------------

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define ALTERNATE 1
#define WINDING 2
#define TRANSPARENT 1
#define OPAQUE 2

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#ifndef BLACKONWHITE
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#endif

// ---- raster operations --------------------------------------------------------------

#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// ---- gradients --------------------------------------------------------------------

#ifndef GRADIENT_FILL_RECT_H
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002
#define GRADIENT_FILL_OP_FLAG 0x000000ff
typedef struct _GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;
typedef struct _GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;
#endif

// ---- objects ------------------------------------------------------------------------
//
// Pens and brushes are device independent: a context realizes them for its
// device when it draws. Deleting an object that a context has selected is
// allowed; the context keeps using it until another is selected. Stock
// objects are never deleted (DeleteObject answers TRUE and does nothing).

WINAPI_EXPORT HGDIOBJ WINAPI GetStockObject(int i);
// The object previously selected of the same kind; for a region, the region
// kind (SelectClipRgn). Null (HGDI_ERROR for a region) on failure.
WINAPI_EXPORT HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
WINAPI_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ ho);
// The object's description (LOGPEN, EXTLOGPEN, LOGBRUSH, BITMAP or
// DIBSECTION; for a palette the WORD count of its entries); with pv null the
// size it needs. 0 on failure.
WINAPI_EXPORT int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
WINAPI_EXPORT DWORD WINAPI GetObjectType(HGDIOBJ h);
WINAPI_EXPORT HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);

WINAPI_EXPORT HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WINAPI_EXPORT HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen);
// A cosmetic (width 1) or geometric pen with a brush, caps, joins and, for
// PS_USERSTYLE, cStyle dash and gap lengths (at most 16).
WINAPI_EXPORT HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH *plbrush, DWORD cStyle,
                                       const DWORD *pstyle);

WINAPI_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINAPI_EXPORT HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
// A brush of a copy of the bitmap.
WINAPI_EXPORT HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
// A brush of a copy of a packed DIB: the header, the colour table and the bits.
WINAPI_EXPORT HBRUSH WINAPI CreateDIBPatternBrushPt(const VOID *lpPackedDIB, UINT iUsage);
WINAPI_EXPORT HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush);

// Bitmaps are bitmaps of the graphics engine: 1, 4, 8, 16, 24 or 32 bits per
// pixel. A compatible bitmap of a memory or screen context has 32 bits per
// pixel; of a printer, 24.
WINAPI_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
WINAPI_EXPORT HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID *lpBits);
// A DIB section: BI_RGB or BI_BITFIELDS, the colour table of pbmi for 1, 4
// and 8 bits. *ppvBits receives the bits (rows padded to 32 bits).
WINAPI_EXPORT HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *pbmi, UINT usage, VOID **ppvBits,
                                              HANDLE hSection, DWORD offset);

// Logical palettes. A palette of palNumEntries (1 to 65,535) entries, each
// kept with its flags; null with ERROR_INVALID_PARAMETER for no palette or no
// entries. DeleteObject deletes it; GetObjectType answers OBJ_PAL. The stock
// DEFAULT_PALETTE holds the 20 static colours and is every new context's.
WINAPI_EXPORT HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal);
// Selects a palette (not through SelectObject) into any context: the palette
// selected before, null on failure. The background flag changes nothing here.
WINAPI_EXPORT HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// None of the stand-in's contexts has a settable palette (no RC_PALETTE):
// the selected palette maps no entries into a system palette and the answer
// is 0; GDI_ERROR for a handle that is not a context.
WINAPI_EXPORT UINT WINAPI RealizePalette(HDC hdc);
// The system palette of an 8-bit screen (see Standin_SetScreenBitsPerPixel):
// 256 entries, the 20 static colours at its two ends. Copies at most nEntries
// from iStartIndex on and returns their number (256 with pPalEntries null);
// 0 for a screen of another depth or a context that is not the screen's.
WINAPI_EXPORT UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStartIndex, UINT nEntries,
                                                  LPPALETTEENTRY pPalEntries);
// Copies at most nEntries entries from iStartIndex on; the number copied (0
// past the end or for a handle that is not a palette). With pPalEntries null,
// the number of entries of the palette.
WINAPI_EXPORT UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStartIndex, UINT nEntries,
                                            LPPALETTEENTRY pPalEntries);

// Regions in device units.
WINAPI_EXPORT HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
WINAPI_EXPORT HRGN WINAPI CreateRectRgnIndirect(const RECT *lprect);
WINAPI_EXPORT HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
WINAPI_EXPORT HRGN WINAPI CreateEllipticRgnIndirect(const RECT *lprect);
WINAPI_EXPORT HRGN WINAPI CreatePolygonRgn(const POINT *pptl, int cPoint, int iMode);
WINAPI_EXPORT HRGN WINAPI CreatePolyPolygonRgn(const POINT *pptl, const INT *pc, int cPoly, int iMode);
WINAPI_EXPORT int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
WINAPI_EXPORT BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
WINAPI_EXPORT int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
WINAPI_EXPORT int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
WINAPI_EXPORT BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
WINAPI_EXPORT BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);

// ---- device-context state -----------------------------------------------------------

WINAPI_EXPORT int WINAPI SaveDC(HDC hdc);
// nSavedDC > 0: that level; < 0: relative to the newest.
WINAPI_EXPORT BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);

WINAPI_EXPORT BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
WINAPI_EXPORT BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
WINAPI_EXPORT int WINAPI SetROP2(HDC hdc, int rop2);
WINAPI_EXPORT int WINAPI GetROP2(HDC hdc);
WINAPI_EXPORT int WINAPI SetPolyFillMode(HDC hdc, int mode);
WINAPI_EXPORT int WINAPI GetPolyFillMode(HDC hdc);
WINAPI_EXPORT int WINAPI SetBkMode(HDC hdc, int mode);
WINAPI_EXPORT int WINAPI GetBkMode(HDC hdc);
WINAPI_EXPORT COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WINAPI_EXPORT COLORREF WINAPI GetBkColor(HDC hdc);
WINAPI_EXPORT COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINAPI_EXPORT COLORREF WINAPI GetTextColor(HDC hdc);
WINAPI_EXPORT COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
WINAPI_EXPORT COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);
WINAPI_EXPORT BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINAPI_EXPORT BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);
WINAPI_EXPORT int WINAPI SetStretchBltMode(HDC hdc, int mode);
WINAPI_EXPORT int WINAPI GetStretchBltMode(HDC hdc);

WINAPI_EXPORT int WINAPI SetMapMode(HDC hdc, int iMode);
WINAPI_EXPORT int WINAPI GetMapMode(HDC hdc);
WINAPI_EXPORT BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINAPI_EXPORT BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINAPI_EXPORT BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINAPI_EXPORT BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINAPI_EXPORT BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppt);
WINAPI_EXPORT BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsz);
WINAPI_EXPORT BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt);
WINAPI_EXPORT BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsz);
WINAPI_EXPORT BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
WINAPI_EXPORT BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);

// Clipping. Regions are in device units and copied into the context.
WINAPI_EXPORT int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
WINAPI_EXPORT int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
// Logical units.
WINAPI_EXPORT int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WINAPI_EXPORT int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
WINAPI_EXPORT int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
// 1 and a copy of the clip region, 0 without one, -1 on failure.
WINAPI_EXPORT int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);

// ---- drawing --------------------------------------------------------------------------
//
// Coordinates are logical. Figures become paths in device units; a printer's
// driver receives them through its drawing hooks, a memory context's bitmap
// is drawn by the graphics engine.

WINAPI_EXPORT BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINAPI_EXPORT BOOL WINAPI Polyline(HDC hdc, const POINT *apt, int cpt);
WINAPI_EXPORT BOOL WINAPI PolylineTo(HDC hdc, const POINT *apt, DWORD cpt);
WINAPI_EXPORT BOOL WINAPI PolyBezier(HDC hdc, const POINT *apt, DWORD cpt);
WINAPI_EXPORT BOOL WINAPI PolyBezierTo(HDC hdc, const POINT *apt, DWORD cpt);
WINAPI_EXPORT BOOL WINAPI Polygon(HDC hdc, const POINT *apt, int cpt);
WINAPI_EXPORT BOOL WINAPI PolyPolygon(HDC hdc, const POINT *apt, const INT *asz, int csz);
WINAPI_EXPORT BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINAPI_EXPORT BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
WINAPI_EXPORT BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
WINAPI_EXPORT BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
WINAPI_EXPORT BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
WINAPI_EXPORT BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

WINAPI_EXPORT BOOL WINAPI BeginPath(HDC hdc);
WINAPI_EXPORT BOOL WINAPI EndPath(HDC hdc);
WINAPI_EXPORT BOOL WINAPI AbortPath(HDC hdc);
WINAPI_EXPORT BOOL WINAPI CloseFigure(HDC hdc);
WINAPI_EXPORT BOOL WINAPI StrokePath(HDC hdc);
WINAPI_EXPORT BOOL WINAPI FillPath(HDC hdc);
WINAPI_EXPORT BOOL WINAPI StrokeAndFillPath(HDC hdc);

WINAPI_EXPORT BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
WINAPI_EXPORT BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
WINAPI_EXPORT int WINAPI FillRect(HDC hdc, const RECT *lprc, HBRUSH hbr);
WINAPI_EXPORT BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
WINAPI_EXPORT BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
WINAPI_EXPORT BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                     int ySrc, int wSrc, int hSrc, DWORD rop);
// Lines of the DIB are read as its header says; the caller's bits must hold
// them. Returns the number of scan lines drawn, 0 on failure.
WINAPI_EXPORT int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                       int ySrc, int SrcWidth, int SrcHeight, const VOID *lpBits,
                                       const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop);
WINAPI_EXPORT BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                       ULONG ulMode);
// Memory and screen contexts only: CLR_INVALID elsewhere or outside the bitmap.
WINAPI_EXPORT COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
WINAPI_EXPORT COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
