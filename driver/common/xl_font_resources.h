// Layouts of the font library's resources (TAVLIN_F.DLL): the printer font
// metrics (type 258), the device-font metrics (type 259) with the engine's
// IFIMETRICS record they carry, and the Shift-JIS glyph set (named type "GLYPHSET").
// Shared by the build-time generator that writes them, the font library that
// lists the families and the rendering library that reads the metrics.
// Every record is little-endian and packed; offsets are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>
#include <win/wingdi.h>
#include <win/winddi.h>  // IFIMETRICS

// ---- extended text metrics (52 bytes) -------------------------------------------

#pragma pack(push, 1)
typedef struct _EXTTEXTMETRIC {
  SHORT etmSize;  // 52
  SHORT etmPointSize;
  SHORT etmOrientation;
  SHORT etmMasterHeight;
  SHORT etmMinScale;
  SHORT etmMaxScale;
  SHORT etmMasterUnits;
  SHORT etmCapHeight;
  SHORT etmXHeight;
  SHORT etmLowerCaseAscent;
  SHORT etmLowerCaseDescent;
  SHORT etmSlant;
  SHORT etmSuperScript;
  SHORT etmSubScript;
  SHORT etmSuperScriptSize;
  SHORT etmSubScriptSize;
  SHORT etmUnderlineOffset;
  SHORT etmUnderlineWidth;
  SHORT etmDoubleUpperUnderlineOffset;
  SHORT etmDoubleLowerUnderlineOffset;
  SHORT etmDoubleUpperUnderlineWidth;
  SHORT etmDoubleLowerUnderlineWidth;
  SHORT etmStrikeOutOffset;
  SHORT etmStrikeOutWidth;
  WORD etmKernPairs;
  WORD etmKernTracks;
} EXTTEXTMETRIC;
#pragma pack(pop)
static_assert(sizeof(EXTTEXTMETRIC) == 52 && offsetof(EXTTEXTMETRIC, etmKernTracks) == 50);

// ---- type 258: printer font metrics -----------------------------------------------
//
// The Windows 3.x printer-font-metrics record from its dfType field on (the
// version, size and copyright fields of the file form are absent). Every
// offset in it (dfDevice, dfFace, dfExtMetricsOffset, dfExtentTable) counts
// from the start of the resource.
#pragma pack(push, 1)
typedef struct _XL_PFMHEADER {
  WORD dfType;
  WORD dfPoints;
  WORD dfVertRes;
  WORD dfHorizRes;
  WORD dfAscent;
  WORD dfInternalLeading;
  WORD dfExternalLeading;
  BYTE dfItalic;
  BYTE dfUnderline;
  BYTE dfStrikeOut;
  WORD dfWeight;
  BYTE dfCharSet;
  WORD dfPixWidth;
  WORD dfPixHeight;
  BYTE dfPitchAndFamily;
  WORD dfAvgWidth;
  WORD dfMaxWidth;
  BYTE dfFirstChar;
  BYTE dfLastChar;
  BYTE dfDefaultChar;
  BYTE dfBreakChar;
  WORD dfWidthBytes;
  DWORD dfDevice;
  DWORD dfFace;
  DWORD dfBitsPointer;
  DWORD dfBitsOffset;
  // The extension that follows in the file form.
  WORD dfSizeFields;  // 30, the size of this extension
  DWORD dfExtMetricsOffset;
  DWORD dfExtentTable;  // 0 for a fixed-pitch font
  DWORD dfOriginTable;
  DWORD dfPairKernTable;
  DWORD dfTrackKernTable;
  DWORD dfDriverInfo;
  DWORD dfReserved;
} XL_PFMHEADER;
#pragma pack(pop)
static_assert(offsetof(XL_PFMHEADER, dfCharSet) == 19 && offsetof(XL_PFMHEADER, dfPitchAndFamily) == 24);
static_assert(offsetof(XL_PFMHEADER, dfFirstChar) == 29 && offsetof(XL_PFMHEADER, dfDevice) == 35);
static_assert(offsetof(XL_PFMHEADER, dfFace) == 39 && offsetof(XL_PFMHEADER, dfBitsOffset) == 47);
static_assert(offsetof(XL_PFMHEADER, dfSizeFields) == 51 && sizeof(XL_PFMHEADER) == 81);

#define XL_RT_PFM 258
#define XL_RT_DEVFONT 259
#define XL_RT_GLYPHSET "GLYPHSET"
#define XL_FONT_RES_LANG 1033

// ---- type 259: device-font metrics -------------------------------------------------
//
// A header of 15 uint32 words, the IFIMETRICS with its strings, the width
// table (proportional fonts), the selection record and the extended text
// metrics. Two guards keep the rendering library's reads inside the
// resource: the width table is followed by one more int16 (0) because the
// reader takes chLastChar - chFirstChar + 2 entries, and the selection record
// always spans XL_SELECT_RECORD_MIN bytes because the reader looks at its
// bytes 23 and 24 whatever the name's length.
typedef struct _XL_DEVFONT_HEADER {
  DWORD cjHeader;           // 0: 60
  DWORD dwReserved1;        // 1: 0
  DWORD dpIfiMetrics;       // 2: 60
  DWORD dpSelect;           // 3: selection record
  DWORD dwReserved4;        // 4: 0
  DWORD dpWidthTable;       // 5: 0 for a fixed-pitch font
  DWORD dwReserved6;        // 6: 0
  DWORD dwGlyphSetId;       // 7: 1 for the Shift-JIS families, else 0
  WORD wDesignResX;         // 8: units per em of the design
  WORD wDesignResY;
  DWORD dwSimFlags;         // 9: bit 0 bold simulated, bit 1 italic simulated
  DWORD dwWidthCount;       // 10: entries of the width table (without the guard)
  DWORD dwReserved11;       // 11: 0
  DWORD dpExtTextMetric;    // 12
  DWORD dwReserved13;       // 13: 0
  DWORD dwReserved14;       // 14: 0
} XL_DEVFONT_HEADER;
static_assert(sizeof(XL_DEVFONT_HEADER) == 60);
static_assert(offsetof(XL_DEVFONT_HEADER, dpIfiMetrics) == 8 && offsetof(XL_DEVFONT_HEADER, dpSelect) == 12);
static_assert(offsetof(XL_DEVFONT_HEADER, dpWidthTable) == 20 && offsetof(XL_DEVFONT_HEADER, wDesignResX) == 32);
static_assert(offsetof(XL_DEVFONT_HEADER, dpExtTextMetric) == 48);

// Selection record: a uint32 (0), the name length k, k bytes of name (the
// 16-byte PCL XL name, then " B" / "  I" / " BI" for simulated styles).
#define XL_SELECT_NAME_OFFSET 6
#define XL_SELECT_NAME_SIZE 16
#define XL_SELECT_BOLD_OFFSET 23
#define XL_SELECT_ITALIC_OFFSET 24
#define XL_SELECT_RECORD_MIN 28  // bytes 0..24 always present, rounded to 4

// ---- "GLYPHSET" 1: the Shift-JIS glyph set -------------------------------------------

typedef struct _XL_GLYPHSET_HEADER {
  DWORD cjThis;  // the header and the runs: 16 + 8 x cRuns
  DWORD flAccel;  // 0
  DWORD cGlyphsSupported;
  DWORD cRuns;
} XL_GLYPHSET_HEADER;

typedef struct _XL_GLYPHSET_RUN {
  WORD wcLow;
  WORD cGlyphs;
  DWORD dwHandleAddress;  // the handle array's place when the image was built
} XL_GLYPHSET_RUN;
static_assert(sizeof(XL_GLYPHSET_HEADER) == 16 && sizeof(XL_GLYPHSET_RUN) == 8);

#define XL_GLYPHSET_GLYPHS 7484
#define XL_GLYPHSET_RUNS 4247
#define XL_GLYPHSET_SIZE (16 + 8 * XL_GLYPHSET_RUNS + 4 * XL_GLYPHSET_GLYPHS)
static_assert(XL_GLYPHSET_SIZE == 63928);

// ---- the families ---------------------------------------------------------------------

#define XL_FONT_FAMILIES 32
#define XL_FONT_RESOURCES (4 * XL_FONT_FAMILIES)

// One resident family: resources 4f-3 .. 4f in the style order regular, bold,
// italic, bold italic.
typedef struct _XL_FONT_FAMILY {
  const char *pszName;   // family name
  BYTE jCharSet;         // 0 ANSI, 2 symbol, 128 Shift-JIS
  BYTE jPitchAndFamily;
  const char *apszPclName[4];  // 16 bytes, then the simulation letters
} XL_FONT_FAMILY;

inline constexpr XL_FONT_FAMILY g_XLFontFamilies[XL_FONT_FAMILIES] = {
    {"ITC AvantGarde Book", 0, 0x22, {"ITCAvantGard  Bk", "ITCAvantGard  Db", "ITCAvantGardBkOb", "ITCAvantGardDbOb"}},
    {"Albertus Extra", 0, 0x22, {"Albertus      Xb", "Albertus      Xb B", "Albertus      Xb  I", "Albertus      Xb BI"}},
    {"Albertus Medium", 0, 0x22, {"Albertus      Md", "Albertus      Md B", "Albertus      Md  I", "Albertus      Md BI"}},
    {"Antique Olive", 0, 0x22, {"AntiqOlive      ", "AntiqOlive    Bd", "AntiqOlive    It", "AntiqOlive    Bd BI"}},
    {"Arial", 0, 0x22, {"Arial           ", "Arial         Bd", "Arial         It", "Arial       BdIt"}},
    {"ITC Bookman Light", 0, 0x12, {"ITCBookman    Lt", "ITCBookman    Db", "ITCBookman  LtIt", "ITCBookman  DbIt"}},
    {"Clarendon Condensed", 0, 0x12, {"Clarendon   CdBd", "Clarendon   CdBd B", "Clarendon   CdBd  I", "Clarendon   CdBd BI"}},
    {"CG Omega", 0, 0x22, {"CG Omega        ", "CG Omega      Bd", "CG Omega      It", "CG Omega    BdIt"}},
    {"CG Times", 0, 0x12, {"CG Times        ", "CG Times      Bd", "CG Times      It", "CG Times    BdIt"}},
    {"Coronet", 0, 0x42, {"Coronet         ", "Coronet          B", "Coronet           I", "Coronet          BI"}},
    {"Courier", 0, 0x31, {"Courier         ", "Courier       Bd", "Courier       It", "Courier     BdIt"}},
    {"Courier PS", 0, 0x31, {"CourierPS       ", "CourierPS     Bd", "CourierPS     Ob", "CourierPS   BdOb"}},
    {"Garamond", 0, 0x12, {"Garamond Antiqua", "Garamond     Hlb", "Garamond    Krsv", "Garamond KrsvHlb"}},
    {"Helvetica", 0, 0x22, {"Helvetica       ", "Helvetica     Bd", "Helvetica     Ob", "Helvetica   BdOb"}},
    {"Helvetica Narrow", 0, 0x22, {"Helvetica     Nr", "Helvetica   NrBd", "Helvetica   NrOb", "Helvetica NrBdOb"}},
    {"Letter Gothic", 0, 0x31, {"LetterGothic    ", "LetterGothic  Bd", "LetterGothic  It", "LetterGothic  It B"}},
    {"Marigold", 0, 0x42, {"Marigold        ", "Marigold         B", "Marigold          I", "Marigold         BI"}},
    {"New Century Schoolbook", 0, 0x12, {"NwCentSchlbk Rmn", "NwCentSchlbk  Bd", "NwCentSchlbk  It", "NwCentSchlbkBdIt"}},
    {"Palatino", 0, 0x12, {"Palatino     Rmn", "Palatino      Bd", "Palatino      It", "Palatino    BdIt"}},
    {"Symbol", 2, 0x12, {"Symbol          ", "Symbol           B", "Symbol            I", "Symbol           BI"}},
    {"Symbol PS", 2, 0x12, {"SymbolPS        ", "SymbolPS         B", "SymbolPS          I", "SymbolPS         BI"}},
    {"Times", 0, 0x12, {"Times        Rmn", "Times         Bd", "Times         It", "Times       BdIt"}},
    {"Times New Roman", 0, 0x12, {"TimesNewRmn     ", "TimesNewRmn   Bd", "TimesNewRmn   It", "TimesNewRmn BdIt"}},
    {"Univers", 0, 0x22, {"Univers       Md", "Univers       Bd", "Univers     MdIt", "Univers     BdIt"}},
    {"Univers Condensed", 0, 0x22, {"Univers     CdMd", "Univers     CdBd", "Univers   CdMdIt", "Univers   CdBdIt"}},
    {"Wingdings", 2, 0x22, {"Wingdings       ", "Wingdings        B", "Wingdings         I", "Wingdings        BI"}},
    {"ITC Zapf Chancery", 0, 0x22, {"ZapfChanceryMdIt", "ZapfChanceryMdIt B", "ZapfChanceryMdIt", "ZapfChanceryMdIt B"}},
    {"ITC Zapf Dingbats", 2, 0x22, {"ZapfDingbats    ", "ZapfDingbats     B", "ZapfDingbats      I", "ZapfDingbats     BI"}},
    {"HGGothic-Bold", 128, 0x31, {"HGGothicB       ", "HGGothicB        B", "HGGothicB         I", "HGGothicB        BI"}},
    {"HGPGothic-Bold", 128, 0x32, {"HGPGothicB      ", "HGPGothicB       B", "HGPGothicB        I", "HGPGothicB       BI"}},
    {"HGMincho-Light", 128, 0x11, {"HGMinchoL       ", "HGMinchoL        B", "HGMinchoL         I", "HGMinchoL        BI"}},
    {"HGPMincho-Light", 128, 0x12, {"HGPMinchoL      ", "HGPMinchoL       B", "HGPMinchoL        I", "HGPMinchoL       BI"}},
};
