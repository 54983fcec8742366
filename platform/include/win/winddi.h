// The printer-driver interface between the graphics engine and a driver:
// the engine's objects as a driver sees them, the drawing hooks' types and
// indexes, and the engine services a driver calls.
#pragma once

#include "wingdi.h"

typedef ULONG FLONG;
typedef ULONG ROP4;
typedef ULONG MIX;
typedef ULONG HGLYPH;
typedef LONG FIX;
typedef FLOAT FLOATL;
typedef union {
  FLOATL e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

typedef FLOAT FLOATOBJ;  // the engine's floating-point number on 64-bit Windows

DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(HDEV);
DECLARE_HANDLE(HPALETTE);
// Engine bitmaps share the handle space of surfaces: an HBITMAP of
// EngCreateBitmap is an HSURF for every Eng* surface service.
DECLARE_HANDLE(HBITMAP);

// A point and a rectangle in 28.4 fixed point (16 units a pixel).
typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
} RECTFX, *PRECTFX;

typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ;

typedef struct _CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ;

typedef struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG *pulXlate;
} XLATEOBJ;

typedef struct _BRUSHOBJ {
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
} BRUSHOBJ;

typedef struct _PATHOBJ {
  FLONG fl;
  ULONG cCurves;
} PATHOBJ;

typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ;

typedef struct _FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
} FONTOBJ;

struct _GLYPHPOS;
typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  struct _GLYPHPOS *pgp;
  LPWSTR pwszOrg;
} STROBJ;

typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS;

static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, pvScan0) == 56);
static_assert(offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iType) == 76);
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20);
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, pulXlate) == 16);
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8);
static_assert(sizeof(PATHOBJ) == 8 && sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24);

// ---- surfaces ---------------------------------------------------------------

// SURFOBJ iType.
#define STYPE_BITMAP 0L     // a bitmap whose bits the engine can draw on
#define STYPE_DEVICE 1L     // the device's own surface, managed by the driver
#define STYPE_DEVBITMAP 3L  // a bitmap managed by the driver

// Bitmap formats (SURFOBJ iBitmapFormat).
#define BMF_1BPP 1L
#define BMF_4BPP 2L
#define BMF_8BPP 3L
#define BMF_16BPP 4L
#define BMF_24BPP 5L
#define BMF_32BPP 6L
#define BMF_4RLE 7L
#define BMF_8RLE 8L
#define BMF_JPEG 9L
#define BMF_PNG 10L

// EngCreateBitmap flags; BMF_TOPDOWN is also the SURFOBJ fjBitmap bit of a
// bitmap whose first row in memory is its top row.
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010
#define BMF_NOTSYSMEM 0x0020
#define BMF_WINDOW_BLT 0x0040

// DrvEndDoc flags.
#define ED_ABORTDOC 1

// Drawing operations a driver hooks on its surface (EngAssociateSurface).
#define HOOK_BITBLT 0x00000001L
#define HOOK_STRETCHBLT 0x00000002L
#define HOOK_PLGBLT 0x00000004L
#define HOOK_TEXTOUT 0x00000008L
#define HOOK_PAINT 0x00000010L
#define HOOK_STROKEPATH 0x00000020L
#define HOOK_FILLPATH 0x00000040L
#define HOOK_STROKEANDFILLPATH 0x00000080L
#define HOOK_LINETO 0x00000100L
#define HOOK_COPYBITS 0x00000400L
#define HOOK_MOVEPANNING 0x00000800L
#define HOOK_SYNCHRONIZE 0x00001000L
#define HOOK_STRETCHBLTROP 0x00002000L
#define HOOK_SYNCHRONIZEACCESS 0x00004000L
#define HOOK_TRANSPARENTBLT 0x00008000L
#define HOOK_ALPHABLEND 0x00010000L
#define HOOK_GRADIENTFILL 0x00020000L

// ---- clipping ---------------------------------------------------------------

// CLIPOBJ iDComplexity.
#define DC_TRIVIAL 0  // nothing is clipped: rclBounds bounds the drawing
#define DC_RECT 1     // clipped to rclBounds
#define DC_COMPLEX 3  // clipped to a region; enumerate it
// CLIPOBJ iFComplexity.
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
// CLIPOBJ iMode.
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
// CLIPOBJ fjOptions.
#define OC_BANK_CLIP 1

// CLIPOBJ_cEnumStart: what is enumerated, and in which order.
#define CT_RECTANGLES 0L
#define CD_RIGHTDOWN 0x00000000L
#define CD_LEFTDOWN 0x00000001L
#define CD_LEFTWARDS 0x00000001L
#define CD_RIGHTUP 0x00000002L
#define CD_UPWARDS 0x00000002L
#define CD_LEFTUP 0x00000003L
#define CD_ANY 0x00000004L

// What CLIPOBJ_bEnum writes into the caller's buffer: a count and as many
// rectangles as the buffer holds.
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;
static_assert(sizeof(ENUMRECTS) == 20 && offsetof(ENUMRECTS, arcl) == 4);

// ---- paths ------------------------------------------------------------------

// PATHOBJ fl.
#define PO_BEZIERS 0x00000001L
#define PO_ELLIPSE 0x00000002L
#define PO_ALL_INTEGERS 0x00000004L
#define PO_ENUM_AS_INTEGERS 0x00000008L

// PATHDATA flags.
#define PD_BEGINSUBPATH 0x00000001L
#define PD_ENDSUBPATH 0x00000002L
#define PD_RESETSTYLE 0x00000004L
#define PD_CLOSEFIGURE 0x00000008L
#define PD_BEZIERS 0x00000010L
#define PD_ALL (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS)

// One run of a path's points as PATHOBJ_bEnum hands it out: lines from point
// to point, or Bézier curves of three points each (PD_BEZIERS).
typedef struct _PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX *pptfx;
} PATHDATA, *PPATHDATA;
static_assert(sizeof(PATHDATA) == 16 && offsetof(PATHDATA, pptfx) == 8);

// Fill modes of DrvFillPath and DrvStrokeAndFillPath.
#define FP_ALTERNATEMODE 1L
#define FP_WINDINGMODE 2L

// LINEATTRS fl, iJoin and iEndCap.
#define LA_GEOMETRIC 0x00000001L
#define LA_ALTERNATE 0x00000002L
#define LA_STARTGAP 0x00000004L
#define LA_STYLED 0x00000008L
#define JOIN_ROUND 0L
#define JOIN_BEVEL 1L
#define JOIN_MITER 2L
#define ENDCAP_ROUND 0L
#define ENDCAP_SQUARE 1L
#define ENDCAP_BUTT 2L

// ---- colours ------------------------------------------------------------------

// Palette kinds (EngCreatePalette iMode, XLATEOBJ iSrcType and iDstType).
// PAL_RGB colours hold red in the low byte (0x00BBGGRR), PAL_BGR colours blue
// (0x00RRGGBB).
#define PAL_INDEXED 0x00000001L
#define PAL_BITFIELDS 0x00000002L
#define PAL_RGB 0x00000004L
#define PAL_BGR 0x00000008L
#define PAL_CMYK 0x00000010L

// XLATEOBJ flXlate.
#define XO_TRIVIAL 0x00000001L  // colours pass unchanged
#define XO_TABLE 0x00000002L    // indexed source: pulXlate holds the cEntries translations
#define XO_TO_MONO 0x00000004L
#define XO_FROM_CMYK 0x00000008L
#define XO_DEVICE_ICM 0x00000010L
#define XO_HOST_ICM 0x00000020L

// XLATEOBJ_cGetPalette: which palette.
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

// BRUSHOBJ flColorType.
#define BR_DEVICE_ICM 0x01
#define BR_HOST_ICM 0x02
#define BR_CMYKCOLOR 0x04
#define BR_ORIGCOLOR 0x08

// Hatch styles; a brush whose iHatch is HS_DDI_MAX or more is not hatched.
#ifndef HS_HORIZONTAL
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#endif
#define HS_DDI_MAX 6

// ---- transforms ---------------------------------------------------------------

// A transform: x' = x * eM11 + y * eM21 + eDx, y' = x * eM12 + y * eM22 + eDy.
typedef struct _XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
} XFORML, *PXFORML;

typedef struct _FLOATOBJ_XFORM {
  FLOATOBJ eM11;
  FLOATOBJ eM12;
  FLOATOBJ eM21;
  FLOATOBJ eM22;
  FLOATOBJ eDx;
  FLOATOBJ eDy;
} FLOATOBJ_XFORM, *PFLOATOBJ_XFORM;

// XFORMOBJ_iGetXform and XFORMOBJ_iGetFloatObjXform results.
#define GX_IDENTITY 0L
#define GX_OFFSET 1L
#define GX_SCALE 2L
#define GX_GENERAL 3L

// XFORMOBJ_bApplyXform modes: POINTL to POINTL, its inverse, POINTL to
// POINTFIX, and POINTFIX back through the inverse to POINTL.
#define XF_LTOL 0L
#define XF_INV_LTOL 1L
#define XF_LTOFX 2L
#define XF_INV_FXTOL 3L

#define DDI_ERROR 0xFFFFFFFF

// ---- stretching and gradients -------------------------------------------------

// Stretch modes of EngStretchBlt and EngStretchBltROP.
#ifndef BLACKONWHITE
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#endif

// Gradient fill modes and the meshes that go with them.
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

// ---- device capabilities ------------------------------------------------------
//
// What a driver tells the engine of its device at DrvEnablePDEV: GDIINFO (the
// device's size, resolution, colours and halftoning) and DEVINFO (graphics
// capabilities, default fonts and palette). Both keep their Windows layouts.

// A colour's chromaticity: x and y, and luminance Y, in 1/10,000.
typedef struct _CIECHROMA {
  LONG x;
  LONG y;
  LONG Y;
} CIECHROMA;

// The device's colours for halftoning: primaries, secondaries, white, gammas
// (1/10,000) and the dye impurities of the three inks.
typedef struct _COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LONG RedGamma;
  LONG GreenGamma;
  LONG BlueGamma;
  LONG MagentaInCyanDye;
  LONG YellowInCyanDye;
  LONG CyanInMagentaDye;
  LONG YellowInMagentaDye;
  LONG CyanInYellowDye;
  LONG MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
static_assert(sizeof(COLORINFO) == 120 && offsetof(COLORINFO, RedGamma) == 84);

typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;  // millimetres
  ULONG ulVertSize;
  ULONG ulHorzRes;   // pixels
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;
static_assert(sizeof(GDIINFO) == 320);
static_assert(offsetof(GDIINFO, ulLogPixelsX) == 40 && offsetof(GDIINFO, ulAspectX) == 64);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, flHTFlags) == 244);
static_assert(offsetof(GDIINFO, pHTPatA) == 280 && offsetof(GDIINFO, ulPhysicalPixelGamma) == 312);

typedef struct _DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;
static_assert(sizeof(DEVINFO) == 312);
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4 && offsetof(DEVINFO, lfAnsiFixFont) == 188);
static_assert(offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(DEVINFO, hpalDefault) == 296 && offsetof(DEVINFO, flGraphicsCaps2) == 304);

// GDIINFO ulHTOutputFormat (ulTechnology and flTextCaps take the DT_* and
// TC_* values of wingdi.h).
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_16BPP 5
#define HT_FORMAT_24BPP 6
#define HT_FORMAT_32BPP 7

// DEVINFO flGraphicsCaps.
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_ASYNCCHANGE 0x00000800
#define GCAPS_ASYNCMOVE 0x00001000
#define GCAPS_DONTJOURNAL 0x00002000

// Records the engine and the driver exchange for fonts.
typedef SHORT FWORD;

// Offsets from the start of the record are 32-bit (PTRDIFF of the engine).
typedef LONG PTRDIFF;

// The engine's metrics of one font face, 64-bit layout (a pointer-sized
// alignment member ends it). The strings it names follow its fixed part and
// are counted in cjThis.
struct _IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;
};
typedef struct _IFIMETRICS IFIMETRICS, *PIFIMETRICS;
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8 && offsetof(IFIMETRICS, dpCharSets) == 40);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44 && offsetof(IFIMETRICS, flInfo) == 48);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 && offsetof(IFIMETRICS, fwdAveCharWidth) == 76);
static_assert(offsetof(IFIMETRICS, fwdUnderscoreSize) == 100 && offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, wcFirstChar) == 112 && offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144 && offsetof(IFIMETRICS, achVendId) == 160);
static_assert(offsetof(IFIMETRICS, panose) == 172 && offsetof(IFIMETRICS, Align) == 184);
static_assert(sizeof(IFIMETRICS) == 192);

// IFIMETRICS fsSelection.
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

// IFIMETRICS flInfo.
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_INFO_TECH_STROKE 0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_4BPP 0x00000040
#define FM_INFO_8BPP 0x00000080
#define FM_INFO_16BPP 0x00000100
#define FM_INFO_24BPP 0x00000200
#define FM_INFO_32BPP 0x00000400
#define FM_INFO_INTEGER_WIDTH 0x00000800
#define FM_INFO_CONSTANT_WIDTH 0x00001000
#define FM_INFO_NOT_CONTIGUOUS 0x00002000
#define FM_INFO_TECH_MM 0x00004000
#define FM_INFO_RETURNS_OUTLINES 0x00008000
#define FM_INFO_RETURNS_STROKES 0x00010000
#define FM_INFO_RETURNS_BITMAPS 0x00020000
#define FM_INFO_DSIG 0x00040000
#define FM_INFO_RIGHT_HANDED 0x00080000
#define FM_INFO_INTEGRAL_SCALING 0x00100000
#define FM_INFO_90DEGREE_ROTATIONS 0x00200000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000
#define FM_INFO_DO_NOT_ENUMERATE 0x00800000
#define FM_INFO_ISOTROPIC_SCALING_ONLY 0x01000000
#define FM_INFO_ANISOTROPIC_SCALING_ONLY 0x02000000
#define FM_INFO_TECH_CFF 0x04000000
#define FM_INFO_FAMILY_EQUIV 0x08000000
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000
#define FM_INFO_NONNEGATIVE_AC 0x20000000
#define FM_INFO_IGNORE_TC_RA_ABLE 0x40000000
#define FM_INFO_TECH_TYPE1 0x80000000
typedef struct _TTPOLYGONHEADER TTPOLYGONHEADER;
struct _GLYPHBITS;

// FONTOBJ flFontType.
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_TYPE_OPENTYPE 0x00000008
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_GRAY16 0x00010000
#define FO_NOGRAY16 0x00020000
#define FO_NOHINTS 0x00040000
#define FO_NO_CHOICE 0x00080000

// STROBJ flAccel.
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_ESC_NOT_ORIENT 0x00000200
#define SO_DXDY 0x00000400
#define SO_CHARACTER_EXTRA 0x00000800
#define SO_BREAK_EXTRA 0x00001000

// A run of consecutive UTF-16 characters and the glyph handles they map to.
typedef struct _WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH *phg;
} WCRUN, *PWCRUN;

// A font's characters and their glyph handles, as runs.
typedef struct _FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
} FD_GLYPHSET, *PFD_GLYPHSET;
static_assert(sizeof(WCRUN) == 16 && offsetof(WCRUN, phg) == 8);
static_assert(sizeof(FD_GLYPHSET) == 32 && offsetof(FD_GLYPHSET, awcrun) == 16);

// FD_GLYPHSET flAccel.
#define GS_UNICODE_HANDLES 0x00000001
#define GS_8BIT_HANDLES 0x00000002
#define GS_16BIT_HANDLES 0x00000004

typedef struct _POINTE {
  FLOATL x;
  FLOATL y;
} POINTE, *PPOINTE;

typedef struct _POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
} POINTQF, *PPOINTQF;

typedef struct _FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
} FD_XFORM, *PFD_XFORM;

typedef union _GLYPHDEF {
  struct _GLYPHBITS *pgb;
  PATHOBJ *ppo;
} GLYPHDEF;

// A glyph's 1-bit image: the offset of its top-left pixel from the glyph's
// origin, its size, and its rows, each padded to a whole byte.
typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[4];
} GLYPHBITS;

// One glyph of a string: its handle, its definition when the engine made one
// and its position on the device.
typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF *pgdf;
  POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, ptl) == 16);

// What FONTOBJ_cGetGlyphs makes and DrvGetGlyphMode asks for.
#define FO_HGLYPHS 0L
#define FO_GLYPHBITS 1L
#define FO_PATHOBJ 2L

// More FONTOBJ flFontType bits.
#define FO_POSTSCRIPT 0x00200000
#define FO_DBCS_FONT 0x01000000

// One glyph's advance and ink box in device space (FIX: 28.4 fixed point).
typedef struct _GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
} GLYPHDATA, *PGLYPHDATA;
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, hg) == 8 && offsetof(GLYPHDATA, fxInkBottom) == 28);
static_assert(offsetof(GLYPHDATA, rclInk) == 32 && offsetof(GLYPHDATA, ptqD) == 48);

// A realized font's extents in device space.
typedef struct _FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
} FD_DEVICEMETRICS, *PFD_DEVICEMETRICS;
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && offsetof(FD_DEVICEMETRICS, lD) == 20);
static_assert(offsetof(FD_DEVICEMETRICS, ptlUnderline1) == 32 && offsetof(FD_DEVICEMETRICS, cxMax) == 64);
static_assert(offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92 && offsetof(FD_DEVICEMETRICS, lMinD) == 116);

// DrvQueryFontData modes.
#define QFD_GLYPHANDBITMAP 1L
#define QFD_GLYPHANDOUTLINE 2L
#define QFD_MAXEXTENTS 3L
#define QFD_TT_GLYPHANDBITMAP 4L
#define QFD_TT_GRAY1_BITMAP 5L

// DrvQueryFontTree modes.
#define QFT_LIGATURES 1L
#define QFT_KERNPAIRS 2L
#define QFT_GLYPHSET 3L

// Rows of a driver's function table: a drawing-hook index and its hook.
typedef struct _DRVFN {
  ULONG iFunc;
  PVOID pfn;
} DRVFN;

// Drawing-hook indexes.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvDisableDriver 8L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvPaint 17L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvQueryFontTree 27L
#define INDEX_DrvQueryFontData 28L
#define INDEX_DrvLineTo 31L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvGetGlyphMode 37L
#define INDEX_DrvDestroyFont 43L
#define INDEX_DrvQueryTrueTypeOutline 49L
#define INDEX_DrvStartBanding 57L
#define INDEX_DrvNextBand 58L
#define INDEX_DrvGradientFill 68L
#define INDEX_DrvStretchBltROP 69L

#define FD_ERROR 0xFFFFFFFF

// Engine drawing that a driver hands a call back to. On a bitmap
// (STYPE_BITMAP) the engine computes the pixels: ROP4s with source, pattern
// and mask (low byte where the mask is 1, high byte where it is 0), colour
// translation from the source, clipping. A surface the driver manages
// (STYPE_DEVICE, STYPE_DEVBITMAP) has no bits the engine could draw on: the
// call is recorded (standin/engine_log.h) and answered TRUE. EngTextOut only
// records its calls.
//
// EngStretchBlt and EngStretchBltROP map each destination pixel to the source
// pixel under its centre (COLORONCOLOR); when shrinking, BLACKONWHITE and
// WHITEONBLACK combine the source pixels a destination pixel covers with AND
// and OR, and HALFTONE averages them byte by byte on 24 and 32-bit
// destinations (other destinations sample as COLORONCOLOR). A destination
// rectangle with right < left or bottom < top mirrors the image. The colour
// adjustment and the halftone origin are not used.
//
// EngGradientFill interpolates 16-bit channels linearly (rectangles from edge
// to edge, triangles at pixel centres with a top-left fill rule), takes their
// high bytes as the RGB colour 0x00BBGGRR and translates that with pxlo (or
// writes it as it is without one). The dither origin is not used.
WINAPI_EXPORT BOOL EngBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                             RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush,
                             ROP4 rop4);
WINAPI_EXPORT BOOL EngStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                 COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc,
                                 POINTL *pptlMask, ULONG iMode);
WINAPI_EXPORT BOOL EngStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                    XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest,
                                    RECTL *prclSrc, POINTL *pptlMask, ULONG iMode, BRUSHOBJ *pbo, DWORD rop4);
WINAPI_EXPORT BOOL EngCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                               POINTL *pptlSrc);
WINAPI_EXPORT BOOL EngGradientFill(SURFOBJ *psoDest, CLIPOBJ *pco, XLATEOBJ *pxlo, TRIVERTEX *pVertex,
                                   ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL *prclExtents, POINTL *pptlDitherOrg,
                                   ULONG ulMode);
WINAPI_EXPORT BOOL EngTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra,
                              RECTL *prclOpaque, BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix);
WINAPI_EXPORT BOOL EngStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo,
                                        BRUSHOBJ *pboStroke, LINEATTRS *plineattrs, BRUSHOBJ *pboFill,
                                        POINTL *pptlBrushOrg, MIX mixFill, FLONG flOptions);
// Vector drawing on bitmaps. The mix's low byte is the binary raster
// operation (R2_*) of the brush's pixels, its high byte that of the
// background pixels of a hatch brush. Fills sample pixel centres (flOptions
// FP_ALTERNATEMODE or FP_WINDINGMODE); cosmetic lines are one pixel wide and
// leave out their last pixel, their style entries counting 6 pixels each;
// geometric lines (LA_GEOMETRIC) are widened in the world units of pxo, with
// their caps, joins and dashes, and filled. EngPaint fills the clip region.
// EngStrokeAndFillPath fills, then strokes.
WINAPI_EXPORT BOOL EngFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix,
                               FLONG flOptions);
WINAPI_EXPORT BOOL EngStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo,
                                 POINTL *pptlBrushOrg, LINEATTRS *plineattrs, MIX mix);
WINAPI_EXPORT BOOL EngLineTo(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                             RECTL *prclBounds, MIX mix);
WINAPI_EXPORT BOOL EngPaint(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix);

// ---- surfaces and bitmaps -----------------------------------------------------
//
// Without BMF_TOPDOWN the bitmap is bottom-up: pvScan0 addresses its top
// row, which is the last row in memory, and lDelta is negative. With pvBits
// null the engine allocates the bits, rows padded to 32 bits (a longer lWidth
// gives longer rows, also padded to 32 bits), and clears them (BMF_NOZEROINIT
// is accepted and the bits are cleared anyway, so that nothing undefined
// reaches a page); otherwise the caller's bits are used, lWidth being their
// row length in bytes. Formats BMF_1BPP to BMF_32BPP.
WINAPI_EXPORT HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// A surface the driver manages (STYPE_DEVICE, no bits); dhsurf is the driver's.
WINAPI_EXPORT HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Ties a surface to a device of the engine: its SURFOBJ takes the device's
// handle and driver record (dhpdev), and flHooks (HOOK_*) tells which drawing
// operations the driver does itself.
WINAPI_EXPORT BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// Marks a surface as drawn in bands.
WINAPI_EXPORT BOOL EngMarkBandingSurface(HSURF hsurf);
// The surface's SURFOBJ, valid until EngUnlockSurface, even when the surface
// is deleted meanwhile. Null with ERROR_INVALID_HANDLE for a bad handle.
WINAPI_EXPORT SURFOBJ *EngLockSurface(HSURF hsurf);
WINAPI_EXPORT VOID EngUnlockSurface(SURFOBJ *pso);
WINAPI_EXPORT BOOL EngDeleteSurface(HSURF hsurf);
// Fills the rectangle (clipped to the surface) with the colour iColor, a
// value of the surface's own format.
WINAPI_EXPORT BOOL EngEraseSurface(SURFOBJ *pso, RECTL *prcl, ULONG iColor);

// ---- palettes and colour translation ------------------------------------------

// PAL_INDEXED: cColors colours 0x00BBGGRR from pulColors; PAL_BITFIELDS: the
// three masks; PAL_RGB, PAL_BGR: nothing else.
WINAPI_EXPORT HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG *pulColors, FLONG flRed, FLONG flGreen,
                                        FLONG flBlue);
WINAPI_EXPORT BOOL EngDeletePalette(HPALETTE hpal);
// The destination colour of a source colour or index.
WINAPI_EXPORT ULONG XLATEOBJ_iXlate(XLATEOBJ *pxlo, ULONG iColor);
// Copies at most cPal entries of the palette iPal (XO_SRCPALETTE ...) into
// pPal and returns how many it copied; with pPal null, how many there are.
WINAPI_EXPORT ULONG XLATEOBJ_cGetPalette(XLATEOBJ *pxlo, ULONG iPal, ULONG cPal, ULONG *pPal);
// The translation table of an indexed source, or null.
WINAPI_EXPORT PULONG XLATEOBJ_piVector(XLATEOBJ *pxlo);

// ---- clip objects ---------------------------------------------------------------

// Starts an enumeration of the clip region (iType CT_RECTANGLES) in the
// order iDirection; returns the number of rectangles, or 0xFFFFFFFF when
// there are more than cLimit (cLimit 0: no limit).
WINAPI_EXPORT ULONG CLIPOBJ_cEnumStart(CLIPOBJ *pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Fills the ENUMRECTS of cj bytes with the next rectangles; TRUE while more
// follow.
WINAPI_EXPORT BOOL CLIPOBJ_bEnum(CLIPOBJ *pco, ULONG cj, ULONG *pv);
// The clip region as a path of closed figures; delete it with EngDeletePath.
WINAPI_EXPORT PATHOBJ *CLIPOBJ_ppoGetPath(CLIPOBJ *pco);

// ---- paths ------------------------------------------------------------------------

WINAPI_EXPORT PATHOBJ *EngCreatePath(VOID);
WINAPI_EXPORT VOID EngDeletePath(PATHOBJ *ppo);
WINAPI_EXPORT VOID PATHOBJ_vEnumStart(PATHOBJ *ppo);
// The next run of points; TRUE while more follow.
WINAPI_EXPORT BOOL PATHOBJ_bEnum(PATHOBJ *ppo, PATHDATA *ppd);
WINAPI_EXPORT VOID PATHOBJ_vGetBounds(PATHOBJ *ppo, PRECTFX prectfx);
// Building a path: a new figure at a point, lines and Bézier curves (three
// points each) from the current point, and closing the figure.
WINAPI_EXPORT BOOL PATHOBJ_bMoveTo(PATHOBJ *ppo, POINTFIX ptfx);
WINAPI_EXPORT BOOL PATHOBJ_bPolyLineTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx);
WINAPI_EXPORT BOOL PATHOBJ_bPolyBezierTo(PATHOBJ *ppo, POINTFIX *pptfx, ULONG cptfx);
WINAPI_EXPORT BOOL PATHOBJ_bCloseFigure(PATHOBJ *ppo);

// ---- brushes ----------------------------------------------------------------------

// Memory of cj bytes for the driver's realization of the brush, owned by the
// brush; called from DrvRealizeBrush.
WINAPI_EXPORT PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ *pbo, ULONG cj);
// The driver's realization of the brush; the first call has the device's
// DrvRealizeBrush make it, later calls return the same memory. The hook gets
// the brush's pattern (hatched and pattern brushes), its colour translation
// and iHatch: the hatch style, or 0xFFFFFFFF for a brush that is not hatched.
// A realization that fails is not kept: the next call asks again.
WINAPI_EXPORT PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ *pbo);
// The RGB colour (0x00BBGGRR) of a solid brush; 0xFFFFFFFF for other brushes.
WINAPI_EXPORT ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ *pbo);

// ---- transforms -------------------------------------------------------------------

// The transform's kind (GX_*), and its matrix when pxform is not null;
// DDI_ERROR for an object the engine did not make.
WINAPI_EXPORT ULONG XFORMOBJ_iGetXform(XFORMOBJ *pxo, XFORML *pxform);
WINAPI_EXPORT ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ *pxo, FLOATOBJ_XFORM *pxfo);
// Transforms cPoints points (XF_* mode); results are rounded to the nearest
// integer. FALSE for a bad mode or, for the inverse modes, a transform that
// has no inverse.
WINAPI_EXPORT BOOL XFORMOBJ_bApplyXform(XFORMOBJ *pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// ---- data modules -------------------------------------------------------------------

// Opens a file as a data module (no code of it runs); null when it cannot be
// opened.
WINAPI_EXPORT HANDLE EngLoadModule(LPWSTR pwsz);
// The resource iName of type iType in the module, and its size in bytes;
// null when the module has no such resource.
WINAPI_EXPORT PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);
WINAPI_EXPORT VOID EngFreeModule(HANDLE h);

// ---- memory ---------------------------------------------------------------------------

#define FL_ZERO_MEMORY 0x00000001
#define FL_NONPAGED_MEMORY 0x00000002
// cj bytes (cleared with FL_ZERO_MEMORY), freed with EngFreeMem; null when
// the memory cannot be had.
WINAPI_EXPORT PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG ulTag);
WINAPI_EXPORT VOID EngFreeMem(PVOID pv);

// ---- fonts and strings ----------------------------------------------------------------

// The font's metrics, as the font's producer gave them; null when there are
// none or the object is not the engine's.
WINAPI_EXPORT PIFIMETRICS FONTOBJ_pifi(FONTOBJ *pfo);
// The transform from the font's notional space to device space; null when
// the font has none or the object is not the engine's.
WINAPI_EXPORT XFORMOBJ *FONTOBJ_pxoGetXform(FONTOBJ *pfo);
// The code page of the string's text (0 when it has none given).
WINAPI_EXPORT DWORD STROBJ_dwGetCodePage(STROBJ *pstro);
// Starts the enumeration of the string's glyphs again.
WINAPI_EXPORT VOID STROBJ_vEnumStart(STROBJ *pstro);
// The next batch of the string's glyphs (all of them in one batch); FALSE
// when no more batches follow this one.
WINAPI_EXPORT BOOL STROBJ_bEnum(STROBJ *pstro, ULONG *pc, PGLYPHPOS *ppgpos);
// The image of the font's TrueType file (a collection as a whole) and its
// size; null for a font without one.
WINAPI_EXPORT PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ *pfo, ULONG *pcjFile);
// Glyph definitions of the font under its transform: FO_GLYPHBITS gives the
// 1-bit image of each glyph (handles are glyph indexes of the font file).
// The number of glyphs made, 0 when none could be.
WINAPI_EXPORT ULONG FONTOBJ_cGetGlyphs(FONTOBJ *pfo, ULONG iMode, ULONG cGlyph, HGLYPH *phg, PVOID *ppvGlyph);
// The glyph set of cChars single-byte codes from nFirstChar of the code page
// (0: the ANSI code page): the characters the codes decode to, in runs of
// consecutive characters, each mapped to its code (GS_8BIT_HANDLES); codes
// the code page does not decode are left out, as is a code whose character
// an earlier code already has. One block of EngAllocMem memory, cjThis bytes,
// freed with EngFreeMem; null when the code page is unknown or memory short.
WINAPI_EXPORT FD_GLYPHSET *EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
