// Fonts and text of GDI: font objects, text metrics and extents, glyph
// outlines, font tables, and the text drawing calls. Included by wingdi.h.
#pragma once

struct HFONT__;
typedef struct HFONT__ *HFONT;

// ---- stock fonts ---------------------------------------------------------------

#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// ---- text alignment and ExtTextOut options ------------------------------------

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)
#define GDI_ERROR 0xFFFFFFFFL

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000
#define ETO_PDY 0x2000

// ---- DrawText formats ------------------------------------------------------------

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// ---- records -----------------------------------------------------------------------

typedef struct _ABC {
  int abcA;
  UINT abcB;
  int abcC;
} ABC, *PABC, *LPABC;

typedef struct _FIXED {
  WORD fract;
  short value;
} FIXED;

typedef struct _MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
} MAT2, *LPMAT2;

typedef struct _GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;
  short gmCellIncX;
  short gmCellIncY;
} GLYPHMETRICS, *LPGLYPHMETRICS;
static_assert(sizeof(GLYPHMETRICS) == 20);

typedef struct tagPOINTFX {
  FIXED x;
  FIXED y;
} POINTFX, *LPPOINTFX;

// An outline of GGO_NATIVE: per contour a TTPOLYGONHEADER (cb bytes with its
// curves, start point pfxStart), then TTPOLYCURVE records of cpfx points,
// TT_PRIM_LINE or TT_PRIM_QSPLINE.
struct _TTPOLYGONHEADER {
  DWORD cb;
  DWORD dwType;
  POINTFX pfxStart;
};
typedef struct _TTPOLYGONHEADER TTPOLYGONHEADER, *LPTTPOLYGONHEADER;

typedef struct tagTTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
} TTPOLYCURVE, *LPTTPOLYCURVE;

#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2
#define TT_PRIM_CSPLINE 3

#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_BEZIER 3
#define GGO_GLYPH_INDEX 0x0080
#define GGO_UNHINTED 0x0100

// The outline metrics of a TrueType font (GetOutlineTextMetricsW): the text
// metrics, the face's design values scaled to the context, and the offsets
// of its names from the start of the record (the names follow it).
typedef struct tagPANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
} PANOSE;
static_assert(sizeof(PANOSE) == 10);

typedef struct _OUTLINETEXTMETRICW {
  UINT otmSize;
  TEXTMETRICW otmTextMetrics;
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  int otmsCharSlopeRise;
  int otmsCharSlopeRun;
  int otmItalicAngle;
  UINT otmEMSquare;
  int otmAscent;
  int otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  int otmMacAscent;
  int otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  int otmsStrikeoutPosition;
  int otmsUnderscoreSize;
  int otmsUnderscorePosition;
  PSTR otmpFamilyName;
  PSTR otmpFaceName;
  PSTR otmpStyleName;
  PSTR otmpFullName;
} OUTLINETEXTMETRICW, *POUTLINETEXTMETRICW, *LPOUTLINETEXTMETRICW;
static_assert(offsetof(OUTLINETEXTMETRICW, otmPanoseNumber) == 65);
static_assert(offsetof(OUTLINETEXTMETRICW, otmfsSelection) == 76);
static_assert(offsetof(OUTLINETEXTMETRICW, otmrcFontBox) == 120);
static_assert(offsetof(OUTLINETEXTMETRICW, otmpFamilyName) == 200);
static_assert(sizeof(OUTLINETEXTMETRICW) == 232);

// ---- font objects --------------------------------------------------------------------
//
// A font is a LOGFONTW kept as given; it is matched to an installed face
// when a context uses it: the family of lfFaceName (a Windows core name
// stands for its metric-compatible font), else a family with the character
// set, else the default family; in the family the face nearest the weight
// and slant. Bold and italic the face lacks are simulated.

WINAPI_EXPORT HFONT WINAPI CreateFontIndirectW(const LOGFONTW *lplf);
WINAPI_EXPORT HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                       DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                       DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                       DWORD iPitchAndFamily, LPCWSTR pszFaceName);

// ---- queries on the context's font ---------------------------------------------------

WINAPI_EXPORT BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
WINAPI_EXPORT int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
WINAPI_EXPORT BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
// The older form of the same query; the same answer here.
WINAPI_EXPORT BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
// With a null record: the bytes the record and its names need. Otherwise
// copies at most cjCopy bytes of them (the record's first bytes when it is
// shorter) and returns the bytes copied; 0 when the context has no font
// that can be realized or cjCopy is 0.
WINAPI_EXPORT UINT WINAPI GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICW potm);
WINAPI_EXPORT BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
// GGO_METRICS, GGO_BITMAP (1 bit, rows padded to 32 bits) and GGO_NATIVE
// (quadratic outlines in 16.16 device units, y up); the size of the data,
// or GDI_ERROR.
WINAPI_EXPORT DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer,
                                            LPVOID pvBuffer, const MAT2 *lpmat2);
// Bytes of the selected font's file: of the table dwTable (a tag, first
// character in the low byte; 0: the whole file) from dwOffset. GDI_ERROR for
// a table the font lacks or an offset past its end.
WINAPI_EXPORT DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer);

// ---- text ------------------------------------------------------------------------------

WINAPI_EXPORT UINT WINAPI SetTextAlign(HDC hdc, UINT align);
WINAPI_EXPORT UINT WINAPI GetTextAlign(HDC hdc);
WINAPI_EXPORT BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
WINAPI_EXPORT BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCWSTR lpString,
                                      UINT c, const INT *lpDx);
// The height of the text drawn (of the rectangle computed for DT_CALCRECT),
// 0 on failure.
WINAPI_EXPORT int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
