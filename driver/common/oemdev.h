// The private settings record OEMDEV, the DEVMODE of this driver that carries
// it (DriverDevMode) and the whole settings block of a job (JobSettings).
//
// OEMDEV crosses processes, libraries, printer data and settings files, so its
// layout is fixed byte for byte: 10,584 bytes, little-endian, packed; every
// member offset is checked below. Reserved bytes are zero in the template, are
// never written and still count in the checksum.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#include "devdmode.h"

#define ODM_RECORD_SIZE 10584
#define ODM_VERSION 1
#define ODM_SIGNATURE "SPLX"            // the four bytes at offset 4 (int32 0x584C5053)
#define ODM_MODEL_NAME "ZT7210"
#define ODM_PDL_NAME "PCLXL"
#define ODM_HEADER_SIZE 12              // {dwSize, dwSignature, dwVersion}: what the locator looks for
#define ODM_CHECKSUM_WORDS 2645         // the int32 words before dwCheckSum
#define ODM_TRAY_ENTRIES 10             // PTInfoEach
#define ODM_FONT_ROWS 27                // rows of the font substitution table
#define ODM_FONT_NAME_SIZE 32           // bytes of a face name in that table
#define ODM_TRAY_NOT_SET 0x7FFF         // a tray member that follows the document's tray

#define DRIVERDEVMODE_SIZE 10816
#define DRIVERDEVMODE_EXTRA 10596       // dmDriverExtra: 4 + OEMDEV + signature + 4
#define DRIVERDEVMODE_SIGNATURE 0x28116119
#define JOBSETTINGS_SIZE 12072

#pragma pack(push, 1)

// Pairs and rectangles of the record, at any offset.
struct OdmSize16 {
  int16_t cx;
  int16_t cy;
};
static_assert(sizeof(OdmSize16) == 4);

struct OdmSize32 {
  int32_t cx;
  int32_t cy;
};
static_assert(sizeof(OdmSize32) == 8);

struct OdmRect16 {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
};
static_assert(sizeof(OdmRect16) == 8);

struct OdmPoint32 {
  int32_t x;
  int32_t y;
};
static_assert(sizeof(OdmPoint32) == 8);

// Media chosen for one input tray, or for automatic tray selection.
struct TrayPaperInfo {
  char szKey[32];  // tray key of the device model's tray row
  int32_t nValue;  // tray id
  int16_t nPaperType2;
  int16_t nPaperWeight;
  int16_t nPaperColor;
  uint8_t nPaperPrePunched;
};
static_assert(sizeof(TrayPaperInfo) == 43);
static_assert(offsetof(TrayPaperInfo, szKey) == 0);
static_assert(offsetof(TrayPaperInfo, nValue) == 32);
static_assert(offsetof(TrayPaperInfo, nPaperType2) == 36);
static_assert(offsetof(TrayPaperInfo, nPaperWeight) == 38);
static_assert(offsetof(TrayPaperInfo, nPaperColor) == 40);
static_assert(offsetof(TrayPaperInfo, nPaperPrePunched) == 42);

// Separator page settings.
struct CoverPrinterInfo {
  uint8_t bSeparator;
  uint8_t nSeparatorMode;
  int16_t nSeparatorTray;
  uint8_t nSeparatorPageSource;
};
static_assert(sizeof(CoverPrinterInfo) == 5);
static_assert(offsetof(CoverPrinterInfo, bSeparator) == 0);
static_assert(offsetof(CoverPrinterInfo, nSeparatorMode) == 1);
static_assert(offsetof(CoverPrinterInfo, nSeparatorTray) == 2);
static_assert(offsetof(CoverPrinterInfo, nSeparatorPageSource) == 4);

// One watermark: the record's WmkInfo and every entry of the stored
// watermark lists have this layout.
struct WatermarkRecord {
  char szKey[32];
  WCHAR szWmkTitle[32];
  WCHAR szWmkStr[129];
  WCHAR szFontName[32];
  int16_t nStyle;
  uint16_t wSize;  // points
  COLORREF crColor;
  int16_t nAngle;
  OdmPoint32 ptWmkPos;
  OdmPoint32 ptStrPOS;
  uint16_t wFrame;
  uint8_t bBkGrnd;
  uint8_t bFstPg;
  uint8_t bMultiStamp;
};
static_assert(sizeof(WatermarkRecord) == 449);
static_assert(offsetof(WatermarkRecord, szKey) == 0);
static_assert(offsetof(WatermarkRecord, szWmkTitle) == 32);
static_assert(offsetof(WatermarkRecord, szWmkStr) == 96);
static_assert(offsetof(WatermarkRecord, szFontName) == 354);
static_assert(offsetof(WatermarkRecord, nStyle) == 418);
static_assert(offsetof(WatermarkRecord, wSize) == 420);
static_assert(offsetof(WatermarkRecord, crColor) == 422);
static_assert(offsetof(WatermarkRecord, nAngle) == 426);
static_assert(offsetof(WatermarkRecord, ptWmkPos) == 428);
static_assert(offsetof(WatermarkRecord, ptStrPOS) == 436);
static_assert(offsetof(WatermarkRecord, wFrame) == 444);
static_assert(offsetof(WatermarkRecord, bBkGrnd) == 446);
static_assert(offsetof(WatermarkRecord, bFstPg) == 447);
static_assert(offsetof(WatermarkRecord, bMultiStamp) == 448);

// Date/time and page-number print.
struct DateTimePageNoInfo {
  uint8_t bDateTime;
  int16_t nDT_PagetoPrint;
  int16_t nDT_Color;
  int16_t nDT_Position;
  uint8_t bPageNo;
  int32_t nPN_StartPage;
  int32_t nPN_StartNum;
  uint8_t bPN_PrintCoverCK;
  int16_t nPN_PrintCover;
  int16_t nPN_PrintNumColor;
  int16_t nPN_PrintNumPos;
};
static_assert(sizeof(DateTimePageNoInfo) == 23);
static_assert(offsetof(DateTimePageNoInfo, bDateTime) == 0);
static_assert(offsetof(DateTimePageNoInfo, nDT_PagetoPrint) == 1);
static_assert(offsetof(DateTimePageNoInfo, nDT_Color) == 3);
static_assert(offsetof(DateTimePageNoInfo, nDT_Position) == 5);
static_assert(offsetof(DateTimePageNoInfo, bPageNo) == 7);
static_assert(offsetof(DateTimePageNoInfo, nPN_StartPage) == 8);
static_assert(offsetof(DateTimePageNoInfo, nPN_StartNum) == 12);
static_assert(offsetof(DateTimePageNoInfo, bPN_PrintCoverCK) == 16);
static_assert(offsetof(DateTimePageNoInfo, nPN_PrintCover) == 17);
static_assert(offsetof(DateTimePageNoInfo, nPN_PrintNumColor) == 19);
static_assert(offsetof(DateTimePageNoInfo, nPN_PrintNumPos) == 21);

// Date and time formats of a printed date.
struct DateTimeFormatInfo {
  uint16_t wDateFormat;
  int32_t bTimeFormat;  // print the time (0/1)
  uint16_t wTimeFormat;
};
static_assert(sizeof(DateTimeFormatInfo) == 8);
static_assert(offsetof(DateTimeFormatInfo, wDateFormat) == 0);
static_assert(offsetof(DateTimeFormatInfo, bTimeFormat) == 2);
static_assert(offsetof(DateTimeFormatInfo, wTimeFormat) == 6);

// Colour adjustment: matching, balance and other values, each a signed byte
// except the matching type.
struct ColorMatchValues {
  uint8_t nType;
  int8_t nBrightness;
  int8_t nContrast;
  int8_t nSaturation;
};
static_assert(sizeof(ColorMatchValues) == 4);
static_assert(offsetof(ColorMatchValues, nType) == 0 && offsetof(ColorMatchValues, nBrightness) == 1);
static_assert(offsetof(ColorMatchValues, nContrast) == 2 && offsetof(ColorMatchValues, nSaturation) == 3);

struct ColorBalanceValues {
  int8_t nCyan;
  int8_t nMagenta;
  int8_t nYellow;
  int8_t nBlack;
};
static_assert(sizeof(ColorBalanceValues) == 4);
static_assert(offsetof(ColorBalanceValues, nCyan) == 0 && offsetof(ColorBalanceValues, nMagenta) == 1);
static_assert(offsetof(ColorBalanceValues, nYellow) == 2 && offsetof(ColorBalanceValues, nBlack) == 3);

struct ColorOtherValues {
  int8_t nPureBlack;
  int8_t nScreen;
  int8_t nSmoothing;
};
static_assert(sizeof(ColorOtherValues) == 3);
static_assert(offsetof(ColorOtherValues, nPureBlack) == 0 && offsetof(ColorOtherValues, nScreen) == 1);
static_assert(offsetof(ColorOtherValues, nSmoothing) == 2);

// The adjustment of one kind of object (text or photos).
struct ColorAdjustObject {
  ColorMatchValues Match;
  ColorBalanceValues Balance;
  ColorOtherValues Others;
};
static_assert(sizeof(ColorAdjustObject) == 11);
static_assert(offsetof(ColorAdjustObject, Match) == 0 && offsetof(ColorAdjustObject, Balance) == 4);
static_assert(offsetof(ColorAdjustObject, Others) == 8);

struct ColorAdjustEtc {
  int8_t nMatchBalance;
  int8_t nScreenSmooth;
};
static_assert(sizeof(ColorAdjustEtc) == 2);
static_assert(offsetof(ColorAdjustEtc, nMatchBalance) == 0 && offsetof(ColorAdjustEtc, nScreenSmooth) == 1);

struct ColorAdjustMFPInfo {
  uint8_t nMatchSettings;  // 0 all objects, 1 each object
  uint8_t nMatchType;      // object edited when adjusting each object: 0 text, 1 photo, 2 graphics
  ColorMatchValues MatchAll;
  ColorBalanceValues BalanceAll;
  ColorOtherValues OthersAll;
  ColorAdjustObject EachText;
  ColorAdjustObject EachPhoto;
  ColorAdjustEtc EachEtc;
};
static_assert(sizeof(ColorAdjustMFPInfo) == 37);
static_assert(offsetof(ColorAdjustMFPInfo, nMatchSettings) == 0);
static_assert(offsetof(ColorAdjustMFPInfo, nMatchType) == 1);
static_assert(offsetof(ColorAdjustMFPInfo, MatchAll) == 2);
static_assert(offsetof(ColorAdjustMFPInfo, BalanceAll) == 6);
static_assert(offsetof(ColorAdjustMFPInfo, OthersAll) == 10);
static_assert(offsetof(ColorAdjustMFPInfo, EachText) == 13);
static_assert(offsetof(ColorAdjustMFPInfo, EachPhoto) == 24);
static_assert(offsetof(ColorAdjustMFPInfo, EachEtc) == 35);

// Image colour management.
struct ColorICMInfo {
  uint8_t nMethod;
  uint8_t nIntent;
};
static_assert(sizeof(ColorICMInfo) == 2);
static_assert(offsetof(ColorICMInfo, nMethod) == 0 && offsetof(ColorICMInfo, nIntent) == 1);

// Colour treatment of one kind of object (photos, text or graphics).
struct ObjectColorInfo {
  uint8_t nColorChg;     // RGB colour matching
  uint8_t nScreen;       // halftone
  uint8_t nMkBlack;      // RGB grey treatment
  uint8_t nDestProfile;  // destination profile choice
};
static_assert(sizeof(ObjectColorInfo) == 4);
static_assert(offsetof(ObjectColorInfo, nColorChg) == 0 && offsetof(ObjectColorInfo, nScreen) == 1);
static_assert(offsetof(ObjectColorInfo, nMkBlack) == 2 && offsetof(ObjectColorInfo, nDestProfile) == 3);

// A colour profile choice.
struct ColorProfileEntry {
  WCHAR szProfileName[41];
  WCHAR szDownloadName[41];  // name under which the profile is downloaded to the device
  int32_t dwSrcType;         // storage place (value of the Prof_Location rows)
  int32_t dwProfileClass;    // class the device reports; not carried in settings text
};
static_assert(sizeof(ColorProfileEntry) == 172);
static_assert(offsetof(ColorProfileEntry, szProfileName) == 0);
static_assert(offsetof(ColorProfileEntry, szDownloadName) == 82);
static_assert(offsetof(ColorProfileEntry, dwSrcType) == 164);
static_assert(offsetof(ColorProfileEntry, dwProfileClass) == 168);

#define MIDDLESERVER_INTERIM_MAX 10
#define MIDDLESERVER_INTERIM_SIZE 438

// Middle-server authentication values, byte for byte the per-user value
// "UserAuth_MiddleServer". Only the interim control count, its entries and the
// interim screen id are interpreted; the leading bytes are carried unread.
struct MiddleServerValues {
  BYTE byHead[36];
  int16_t nInterimCount;  // entries used, at most MIDDLESERVER_INTERIM_MAX
  BYTE byInterimControl[MIDDLESERVER_INTERIM_MAX][MIDDLESERVER_INTERIM_SIZE];
  char szInterimScreenId[34];  // ANSI text
};
static_assert(sizeof(MiddleServerValues) == 4452);
static_assert(offsetof(MiddleServerValues, nInterimCount) == 36);
static_assert(offsetof(MiddleServerValues, byInterimControl) == 38);
static_assert(offsetof(MiddleServerValues, szInterimScreenId) == 4418);

// The private settings record.
struct OEMDEV {
  // Header: the locator looks for the first 12 bytes.
  int32_t dwSize;
  char dwSignature[4];  // "SPLX"
  int32_t dwVersion;
  int32_t dwPrivateSize;  // checked by the printer interface
  char szModelName[16];
  char szPDLName[16];
  int32_t bPassthruOff;
  BYTE reserved52[4];
  HANDLE hPrinter;  // caller's printer handle, meaningful only during one call

  // Document paper, user-defined sizes and output paper (lengths in 0.1 mm).
  uint8_t nOrientation;
  BYTE reserved65[1];
  int16_t nPaperSize;  // paper id (256 user-defined, 512..522 custom, 0x1000 + n spooler form)
  OdmSize16 sizPaper;
  OdmRect16 rcMargin;
  uint8_t byUnitInUserDefPaper;
  OdmSize16 sizInUserDefPaperMM;
  BYTE reserved85[3];
  OdmSize32 sizInUserDefPaperIN;  // 1/100 inch, or 1/1000 on inch-precision models
  int16_t nOutPaperSize;  // plus the layout ids 356, 357 and 358
  OdmSize16 sizOutPaper;
  uint8_t byUnitOutUserDefPaper;
  OdmSize16 sizOutUserDefPaperMM;
  BYTE reserved107[1];
  OdmSize32 sizOutUserDefPaperIN;  // in the same inch units

  // Zoom, tray and media.
  uint8_t bScaleAuto;
  BYTE reserved117[1];
  int16_t nScale;
  int16_t nDefaultSource;
  int16_t nMediaType;
  TrayPaperInfo PTInfoAuto;  // automatic tray selection
  TrayPaperInfo PTInfoEach[10];  // the model's input trays in list order
  BYTE reserved597[1];

  // Job: copies, output method, secure print, authentication.
  uint16_t nCopies;
  uint8_t bCollate;
  uint8_t bJobOffset;
  uint8_t nPrintPosition;
  uint8_t nOutputMethod;
  uint8_t nJobName;
  BYTE reserved605[1];
  WCHAR szJobName[65];
  uint8_t bHidePassword;
  BYTE bySecPassword[73];  // enciphered; nSecPasswordLen bytes used
  int16_t nSecPasswordLen;
  uint8_t bPaperOption1;
  uint8_t bPaperOption2;
  uint8_t bUserAuth;
  uint8_t nBoxHoldType;
  char szQDUserName[193];
  char szQDUserKey[73];
  uint8_t bAccountTrack;
  char szQDSectionName[9];
  char szQDSectionKey[17];
  BYTE reserved1109[1];
  int16_t nServerSetting;
  char szTreeDomainName[81];
  char szExpenseCode[9];
  BYTE byExpenseCodePassword[73];  // enciphered
  BYTE reserved1275[1];
  int16_t nExpenseCodePasswordLen;
  int16_t nFBPaper;

  // Layout: n-up, chapters, duplex, booklet, poster, binding and image shift.
  uint8_t bNup;
  uint8_t nNup;
  uint8_t nPageLayout;
  uint8_t bNupBorder_ui;
  uint8_t bPageBorder;
  uint8_t nPosterMarginLine;
  uint8_t bRotate180;
  uint8_t bStopBlankPaper;
  uint8_t bChapterMode;
  char szChapterPage[161];
  uint8_t nDuplex;
  uint8_t bMusenToji;
  uint8_t nBookletOrder;
  uint8_t bBookletBorder;
  uint8_t bPrintOrder;
  uint8_t byNupPages;
  uint8_t byNupOrder;
  uint8_t bNupBorder;
  uint8_t byPosterPages;
  uint8_t bPosterBorder;
  uint8_t byBookletOrder;
  BYTE reserved1461[1];
  uint16_t wBookletSheets;
  uint16_t wBookletMargin;
  uint8_t bBinding;
  uint8_t nBinding;  // 0..7 four-edge models; 14 automatic, 15 left, 16 right, 17 top
  uint8_t bBindingSame;
  uint8_t byBindingUnit;
  int16_t nBindingUp;
  int16_t nBindingDown;
  int16_t nBindingUp_Inch;
  int16_t nBindingDown_Inch;
  uint8_t nBindingMode;
  uint8_t bImgShift;
  uint8_t byImageShiftUnit;
  BYTE reserved1481[1];
  int16_t nFrontImgShiftX;
  int16_t nFrontImgShiftY;
  int16_t nBackImgShiftX;
  int16_t nBackImgShiftY;
  int16_t nFrontImgShiftX_Inch;
  int16_t nFrontImgShiftY_Inch;
  int16_t nBackImgShiftX_Inch;
  int16_t nBackImgShiftY_Inch;
  int16_t nFrontImgShiftGap;
  int16_t nFrontImgShiftOutOfs;
  int16_t nBackImgShiftGap;
  int16_t nBackImgShiftOutOfs;

  // Finishing.
  uint8_t bStaple;
  uint8_t nStapleMode;
  uint8_t bPunch;
  uint8_t nPunchNum;
  int16_t nOutBin;
  uint8_t nOutputMode;
  uint8_t bCenterStapleFold;
  uint8_t bCenterErase;
  uint8_t bFolding;
  uint8_t nFoldingMode;
  uint8_t bTrim;
  uint8_t bLayout;
  uint8_t nLayoutMode;
  uint8_t bPageLoop;
  BYTE reserved1521[1];
  int16_t nPageLoopNum;
  uint8_t bPileMode;
  uint8_t bTandem;
  uint8_t bPerfectBinding;
  uint8_t bTABImageShift;
  uint8_t bPaperArrangement;
  uint8_t nPBCoverMode;
  uint8_t nPBCoverTray;
  uint8_t bPBCoverDuplex;
  uint8_t bPBCoverTriming;
  uint8_t byPerfectBindingUnit;
  int16_t nPBSpinWidth;
  int16_t nPBSpinWidth_Inch;
  uint8_t byTABImageShiftUnit;
  BYTE reserved1539[1];
  int16_t nTABImageShift;
  int16_t nTABImageShift_Inch;

  // Covers, transparency interleave and separator pages (0x7FFF: no tray of its own).
  uint8_t bFrontCover;
  uint8_t nFrontCoverMode;
  int16_t nFrontCoverTray;
  uint8_t bBackCover;
  uint8_t nBackCoverMode;
  int16_t nBackCoverTray;
  uint8_t bOHP;
  uint8_t nOHPMode;
  int16_t nOHPTray;
  CoverPrinterInfo CoverPrinter;

  // Watermark.
  uint8_t bWmk;
  uint16_t wWmkListPos;
  WatermarkRecord WmkInfo;

  // Header/footer, numbering, stamps, copy-protect pattern and date/page print.
  uint8_t bHeadFooter;
  uint8_t bNumbering;
  uint8_t nNumberingType;
  uint8_t nNumberingDensity;
  uint8_t nNumberingColor;
  uint8_t nNumberingMode;
  BYTE reserved2019[1];
  int16_t nNumberingStartNum;
  uint8_t bDateStamp;
  uint8_t nDateStampType;
  uint8_t nDateStampMode;
  uint8_t bPageStamp;
  uint8_t nPageStampMode;
  BYTE reserved2027[1];
  int16_t nPageStampStartPage;
  int16_t nPageStampStartNum;
  int16_t nHFE_DevSetting;
  uint8_t bHFE_PrintHeader;
  uint8_t bHFE_PrintFooter;
  int32_t dwHFE_StartNumber;
  uint8_t bHFE_Digit;
  uint8_t nHFE_PagetoPrint;
  int16_t nHFE_TextColor;
  uint8_t bCopyProtect;
  uint8_t bStamp;
  uint8_t nStampType;
  uint8_t nFixedStamp;
  uint8_t nRecordStamp;
  uint8_t bTimeDate;
  uint8_t nDateFormat;
  uint8_t nTimeFormat;
  uint8_t nPattern;
  uint8_t nPatternSize;
  int16_t nAngle;
  uint8_t bSerialNo;
  uint8_t bDistributionNumber;
  uint8_t bJobNumber;
  uint8_t bCompositeMethod;
  uint8_t nCPE_CP_Placement;
  uint8_t nCPE_SS_Placement;
  uint8_t nBackPattern;
  BYTE reserved2063[1];
  int16_t nCPE_CP_Color;
  int16_t nCPE_CP_Density;
  int16_t nCPE_CP_Contrast;
  int16_t nCPE_SS_Color;
  int16_t nCPE_SS_Density;
  DateTimePageNoInfo DateTimePageNo;
  DateTimeFormatInfo CP_DateTime;
  DateTimeFormatInfo DPE_DateTime;
  BYTE reserved2113[3];
  int32_t dwStartNumber;
  int32_t bDigit;

  // Overlay forms.
  uint8_t bOverlay;
  BYTE reserved2125[1];
  int16_t nFormListPos;  // -1: none
  uint8_t bCreateForm;
  char szOvlFname_PS[41];
  BYTE reserved2170[2];
  int32_t dwOvlSrcType;
  uint8_t nOverlay;
  uint8_t nFormLaying;

  // Colour and quality.
  uint8_t nColorMode;
  uint8_t nColorMatch;
  BYTE reserved2180[4];
  ColorAdjustMFPInfo ColorAdjustMFP;
  int8_t nMonoDensity;
  int8_t nMonoBrightness;
  int8_t nMonoContrast;
  uint8_t nSelectTwoColors;
  ColorICMInfo ColorICM;
  uint8_t byResolution;
  int16_t nResoH;
  int16_t nResoV;
  int16_t nResoHV;
  int16_t nResoBit;
  uint8_t nColorPattern;
  uint8_t nCompressMode;
  uint8_t bGlossyMode;
  uint8_t bTonerSave;
  uint8_t bPoint4Char;
  uint8_t bDiminBarcode;
  uint8_t bColorSeparation;
  uint8_t bSmoothing;
  uint8_t nSmoothing;
  uint8_t bDraftPrint;
  uint8_t bThinning;
  uint8_t nThinning;
  uint8_t bPrintBlack;
  uint8_t nPrintBlack;
  uint8_t bEdgeType;
  uint8_t nEdgeType;
  ObjectColorInfo ColorImage;
  ObjectColorInfo ColorChar;
  ObjectColorInfo ColorGraphics;
  uint8_t nColorGraphics;
  BYTE reserved2265[1];
  int16_t nSimProfileMode;
  ColorProfileEntry SimProfile;
  int16_t nDestProfileMode;
  ColorProfileEntry DestProfile;
  BYTE reserved2614[2];
  int32_t dwProfSrcType;
  int16_t nCommonRGBColor;
  int16_t nImageRGBColor;
  int16_t nCharRGBColor;
  int16_t nGraphicsRGBColor;
  ColorProfileEntry CharRGBSc;
  ColorProfileEntry ImageRGBSc;
  ColorProfileEntry GraphRGBSc;
  int16_t nCharDestColor;
  int16_t nImageDestColor;
  int16_t nGraphDestColor;
  ColorProfileEntry CharDestSc;
  ColorProfileEntry ImageDestSc;
  ColorProfileEntry GraphDestSc;
  uint8_t byImgEdge;
  uint8_t byTextEdge;
  uint8_t byGraphEdge;
  uint8_t bMatchPaperColor;
  int16_t nSimCMYKGray;

  // Image compression and fonts.
  uint8_t nJpegCompressRatio;
  uint8_t nJpegSamplingRate;
  uint8_t nTTFont;
  uint8_t nFontDownLoad;

  // Font substitution table: row i is SubTTFontName[i], bySubPrnFontIndex[i],
  // SubPrnFontName[i] and SubTTFontNameNumber[i] (byte sum of the TrueType name);
  // SubFontEntryNum rows are used, the others are zero.
  char SubTTFontName[27][32];
  uint8_t bySubPrnFontIndex[27];
  char SubPrnFontName[27][32];
  BYTE reserved5431[1];
  uint16_t SubFontEntryNum;
  BYTE reserved5434[2];
  int32_t SubTTFontNameNumber[27];

  // Application control, recipient and department authentication.
  int32_t bPPTRmvWhiteBkg;
  uint8_t bRectOutMode;
  uint8_t bRecipientAuth;
  uint8_t bDepartmentAuth;
  uint8_t bEmailNotify;
  char szEmailAddress[129];
  uint8_t nRecipientUserType;
  WCHAR szRecipientUserName[81];
  BYTE byRecipientPassword[81];  // enciphered
  BYTE reserved5925[1];
  int16_t nRecipientPasswordLen;
  char szDepartmentName[9];
  BYTE byDepartmentPassword[73];  // enciphered
  int16_t nDepartmentPasswordLen;
  char szDepartmentCode[5];
  BYTE reserved6017[3];
  MiddleServerValues MiddleServer;  // the per-user "UserAuth_MiddleServer" bytes

  // Tail: low density, server paper, presets, the printing application, checksum.
  uint8_t nLowDensity;
  OdmSize16 sizServerPaper;
  uint8_t bLandscape270;
  uint8_t byDeviceFontCount;  // 128, never changed
  uint8_t nEasySetState;
  WCHAR szEasySetName[32];
  WCHAR szAppName[16];
  int32_t nAppVersion;

  // 32-bit wrap-around sum of the 2,645 int32 words before it.
  int32_t dwCheckSum;
};
static_assert(sizeof(OEMDEV) == ODM_RECORD_SIZE);
static_assert(alignof(OEMDEV) == 1);

// Every member of the record at its fixed offset.
static_assert(offsetof(OEMDEV, dwSize) == 0);
static_assert(offsetof(OEMDEV, dwSignature) == 4);
static_assert(offsetof(OEMDEV, dwVersion) == 8);
static_assert(offsetof(OEMDEV, dwPrivateSize) == 12);
static_assert(offsetof(OEMDEV, szModelName) == 16);
static_assert(offsetof(OEMDEV, szPDLName) == 32);
static_assert(offsetof(OEMDEV, bPassthruOff) == 48);
static_assert(offsetof(OEMDEV, reserved52) == 52);
static_assert(offsetof(OEMDEV, hPrinter) == 56);
static_assert(offsetof(OEMDEV, nOrientation) == 64);
static_assert(offsetof(OEMDEV, reserved65) == 65);
static_assert(offsetof(OEMDEV, nPaperSize) == 66);
static_assert(offsetof(OEMDEV, sizPaper.cx) == 68);
static_assert(offsetof(OEMDEV, sizPaper.cy) == 70);
static_assert(offsetof(OEMDEV, rcMargin.left) == 72);
static_assert(offsetof(OEMDEV, rcMargin.top) == 74);
static_assert(offsetof(OEMDEV, rcMargin.right) == 76);
static_assert(offsetof(OEMDEV, rcMargin.bottom) == 78);
static_assert(offsetof(OEMDEV, byUnitInUserDefPaper) == 80);
static_assert(offsetof(OEMDEV, sizInUserDefPaperMM.cx) == 81);
static_assert(offsetof(OEMDEV, sizInUserDefPaperMM.cy) == 83);
static_assert(offsetof(OEMDEV, reserved85) == 85);
static_assert(offsetof(OEMDEV, sizInUserDefPaperIN.cx) == 88);
static_assert(offsetof(OEMDEV, sizInUserDefPaperIN.cy) == 92);
static_assert(offsetof(OEMDEV, nOutPaperSize) == 96);
static_assert(offsetof(OEMDEV, sizOutPaper.cx) == 98);
static_assert(offsetof(OEMDEV, sizOutPaper.cy) == 100);
static_assert(offsetof(OEMDEV, byUnitOutUserDefPaper) == 102);
static_assert(offsetof(OEMDEV, sizOutUserDefPaperMM.cx) == 103);
static_assert(offsetof(OEMDEV, sizOutUserDefPaperMM.cy) == 105);
static_assert(offsetof(OEMDEV, reserved107) == 107);
static_assert(offsetof(OEMDEV, sizOutUserDefPaperIN.cx) == 108);
static_assert(offsetof(OEMDEV, sizOutUserDefPaperIN.cy) == 112);
static_assert(offsetof(OEMDEV, bScaleAuto) == 116);
static_assert(offsetof(OEMDEV, reserved117) == 117);
static_assert(offsetof(OEMDEV, nScale) == 118);
static_assert(offsetof(OEMDEV, nDefaultSource) == 120);
static_assert(offsetof(OEMDEV, nMediaType) == 122);
static_assert(offsetof(OEMDEV, PTInfoAuto.szKey) == 124);
static_assert(offsetof(OEMDEV, PTInfoAuto.nValue) == 156);
static_assert(offsetof(OEMDEV, PTInfoAuto.nPaperType2) == 160);
static_assert(offsetof(OEMDEV, PTInfoAuto.nPaperWeight) == 162);
static_assert(offsetof(OEMDEV, PTInfoAuto.nPaperColor) == 164);
static_assert(offsetof(OEMDEV, PTInfoAuto.nPaperPrePunched) == 166);
static_assert(offsetof(OEMDEV, PTInfoEach) == 167);
static_assert(offsetof(OEMDEV, reserved597) == 597);
static_assert(offsetof(OEMDEV, nCopies) == 598);
static_assert(offsetof(OEMDEV, bCollate) == 600);
static_assert(offsetof(OEMDEV, bJobOffset) == 601);
static_assert(offsetof(OEMDEV, nPrintPosition) == 602);
static_assert(offsetof(OEMDEV, nOutputMethod) == 603);
static_assert(offsetof(OEMDEV, nJobName) == 604);
static_assert(offsetof(OEMDEV, reserved605) == 605);
static_assert(offsetof(OEMDEV, szJobName) == 606);
static_assert(offsetof(OEMDEV, bHidePassword) == 736);
static_assert(offsetof(OEMDEV, bySecPassword) == 737);
static_assert(offsetof(OEMDEV, nSecPasswordLen) == 810);
static_assert(offsetof(OEMDEV, bPaperOption1) == 812);
static_assert(offsetof(OEMDEV, bPaperOption2) == 813);
static_assert(offsetof(OEMDEV, bUserAuth) == 814);
static_assert(offsetof(OEMDEV, nBoxHoldType) == 815);
static_assert(offsetof(OEMDEV, szQDUserName) == 816);
static_assert(offsetof(OEMDEV, szQDUserKey) == 1009);
static_assert(offsetof(OEMDEV, bAccountTrack) == 1082);
static_assert(offsetof(OEMDEV, szQDSectionName) == 1083);
static_assert(offsetof(OEMDEV, szQDSectionKey) == 1092);
static_assert(offsetof(OEMDEV, reserved1109) == 1109);
static_assert(offsetof(OEMDEV, nServerSetting) == 1110);
static_assert(offsetof(OEMDEV, szTreeDomainName) == 1112);
static_assert(offsetof(OEMDEV, szExpenseCode) == 1193);
static_assert(offsetof(OEMDEV, byExpenseCodePassword) == 1202);
static_assert(offsetof(OEMDEV, reserved1275) == 1275);
static_assert(offsetof(OEMDEV, nExpenseCodePasswordLen) == 1276);
static_assert(offsetof(OEMDEV, nFBPaper) == 1278);
static_assert(offsetof(OEMDEV, bNup) == 1280);
static_assert(offsetof(OEMDEV, nNup) == 1281);
static_assert(offsetof(OEMDEV, nPageLayout) == 1282);
static_assert(offsetof(OEMDEV, bNupBorder_ui) == 1283);
static_assert(offsetof(OEMDEV, bPageBorder) == 1284);
static_assert(offsetof(OEMDEV, nPosterMarginLine) == 1285);
static_assert(offsetof(OEMDEV, bRotate180) == 1286);
static_assert(offsetof(OEMDEV, bStopBlankPaper) == 1287);
static_assert(offsetof(OEMDEV, bChapterMode) == 1288);
static_assert(offsetof(OEMDEV, szChapterPage) == 1289);
static_assert(offsetof(OEMDEV, nDuplex) == 1450);
static_assert(offsetof(OEMDEV, bMusenToji) == 1451);
static_assert(offsetof(OEMDEV, nBookletOrder) == 1452);
static_assert(offsetof(OEMDEV, bBookletBorder) == 1453);
static_assert(offsetof(OEMDEV, bPrintOrder) == 1454);
static_assert(offsetof(OEMDEV, byNupPages) == 1455);
static_assert(offsetof(OEMDEV, byNupOrder) == 1456);
static_assert(offsetof(OEMDEV, bNupBorder) == 1457);
static_assert(offsetof(OEMDEV, byPosterPages) == 1458);
static_assert(offsetof(OEMDEV, bPosterBorder) == 1459);
static_assert(offsetof(OEMDEV, byBookletOrder) == 1460);
static_assert(offsetof(OEMDEV, reserved1461) == 1461);
static_assert(offsetof(OEMDEV, wBookletSheets) == 1462);
static_assert(offsetof(OEMDEV, wBookletMargin) == 1464);
static_assert(offsetof(OEMDEV, bBinding) == 1466);
static_assert(offsetof(OEMDEV, nBinding) == 1467);
static_assert(offsetof(OEMDEV, bBindingSame) == 1468);
static_assert(offsetof(OEMDEV, byBindingUnit) == 1469);
static_assert(offsetof(OEMDEV, nBindingUp) == 1470);
static_assert(offsetof(OEMDEV, nBindingDown) == 1472);
static_assert(offsetof(OEMDEV, nBindingUp_Inch) == 1474);
static_assert(offsetof(OEMDEV, nBindingDown_Inch) == 1476);
static_assert(offsetof(OEMDEV, nBindingMode) == 1478);
static_assert(offsetof(OEMDEV, bImgShift) == 1479);
static_assert(offsetof(OEMDEV, byImageShiftUnit) == 1480);
static_assert(offsetof(OEMDEV, reserved1481) == 1481);
static_assert(offsetof(OEMDEV, nFrontImgShiftX) == 1482);
static_assert(offsetof(OEMDEV, nFrontImgShiftY) == 1484);
static_assert(offsetof(OEMDEV, nBackImgShiftX) == 1486);
static_assert(offsetof(OEMDEV, nBackImgShiftY) == 1488);
static_assert(offsetof(OEMDEV, nFrontImgShiftX_Inch) == 1490);
static_assert(offsetof(OEMDEV, nFrontImgShiftY_Inch) == 1492);
static_assert(offsetof(OEMDEV, nBackImgShiftX_Inch) == 1494);
static_assert(offsetof(OEMDEV, nBackImgShiftY_Inch) == 1496);
static_assert(offsetof(OEMDEV, nFrontImgShiftGap) == 1498);
static_assert(offsetof(OEMDEV, nFrontImgShiftOutOfs) == 1500);
static_assert(offsetof(OEMDEV, nBackImgShiftGap) == 1502);
static_assert(offsetof(OEMDEV, nBackImgShiftOutOfs) == 1504);
static_assert(offsetof(OEMDEV, bStaple) == 1506);
static_assert(offsetof(OEMDEV, nStapleMode) == 1507);
static_assert(offsetof(OEMDEV, bPunch) == 1508);
static_assert(offsetof(OEMDEV, nPunchNum) == 1509);
static_assert(offsetof(OEMDEV, nOutBin) == 1510);
static_assert(offsetof(OEMDEV, nOutputMode) == 1512);
static_assert(offsetof(OEMDEV, bCenterStapleFold) == 1513);
static_assert(offsetof(OEMDEV, bCenterErase) == 1514);
static_assert(offsetof(OEMDEV, bFolding) == 1515);
static_assert(offsetof(OEMDEV, nFoldingMode) == 1516);
static_assert(offsetof(OEMDEV, bTrim) == 1517);
static_assert(offsetof(OEMDEV, bLayout) == 1518);
static_assert(offsetof(OEMDEV, nLayoutMode) == 1519);
static_assert(offsetof(OEMDEV, bPageLoop) == 1520);
static_assert(offsetof(OEMDEV, reserved1521) == 1521);
static_assert(offsetof(OEMDEV, nPageLoopNum) == 1522);
static_assert(offsetof(OEMDEV, bPileMode) == 1524);
static_assert(offsetof(OEMDEV, bTandem) == 1525);
static_assert(offsetof(OEMDEV, bPerfectBinding) == 1526);
static_assert(offsetof(OEMDEV, bTABImageShift) == 1527);
static_assert(offsetof(OEMDEV, bPaperArrangement) == 1528);
static_assert(offsetof(OEMDEV, nPBCoverMode) == 1529);
static_assert(offsetof(OEMDEV, nPBCoverTray) == 1530);
static_assert(offsetof(OEMDEV, bPBCoverDuplex) == 1531);
static_assert(offsetof(OEMDEV, bPBCoverTriming) == 1532);
static_assert(offsetof(OEMDEV, byPerfectBindingUnit) == 1533);
static_assert(offsetof(OEMDEV, nPBSpinWidth) == 1534);
static_assert(offsetof(OEMDEV, nPBSpinWidth_Inch) == 1536);
static_assert(offsetof(OEMDEV, byTABImageShiftUnit) == 1538);
static_assert(offsetof(OEMDEV, reserved1539) == 1539);
static_assert(offsetof(OEMDEV, nTABImageShift) == 1540);
static_assert(offsetof(OEMDEV, nTABImageShift_Inch) == 1542);
static_assert(offsetof(OEMDEV, bFrontCover) == 1544);
static_assert(offsetof(OEMDEV, nFrontCoverMode) == 1545);
static_assert(offsetof(OEMDEV, nFrontCoverTray) == 1546);
static_assert(offsetof(OEMDEV, bBackCover) == 1548);
static_assert(offsetof(OEMDEV, nBackCoverMode) == 1549);
static_assert(offsetof(OEMDEV, nBackCoverTray) == 1550);
static_assert(offsetof(OEMDEV, bOHP) == 1552);
static_assert(offsetof(OEMDEV, nOHPMode) == 1553);
static_assert(offsetof(OEMDEV, nOHPTray) == 1554);
static_assert(offsetof(OEMDEV, CoverPrinter.bSeparator) == 1556);
static_assert(offsetof(OEMDEV, CoverPrinter.nSeparatorMode) == 1557);
static_assert(offsetof(OEMDEV, CoverPrinter.nSeparatorTray) == 1558);
static_assert(offsetof(OEMDEV, CoverPrinter.nSeparatorPageSource) == 1560);
static_assert(offsetof(OEMDEV, bWmk) == 1561);
static_assert(offsetof(OEMDEV, wWmkListPos) == 1562);
static_assert(offsetof(OEMDEV, WmkInfo.szKey) == 1564);
static_assert(offsetof(OEMDEV, WmkInfo.szWmkTitle) == 1596);
static_assert(offsetof(OEMDEV, WmkInfo.szWmkStr) == 1660);
static_assert(offsetof(OEMDEV, WmkInfo.szFontName) == 1918);
static_assert(offsetof(OEMDEV, WmkInfo.nStyle) == 1982);
static_assert(offsetof(OEMDEV, WmkInfo.wSize) == 1984);
static_assert(offsetof(OEMDEV, WmkInfo.crColor) == 1986);
static_assert(offsetof(OEMDEV, WmkInfo.nAngle) == 1990);
static_assert(offsetof(OEMDEV, WmkInfo.ptWmkPos.x) == 1992);
static_assert(offsetof(OEMDEV, WmkInfo.ptWmkPos.y) == 1996);
static_assert(offsetof(OEMDEV, WmkInfo.ptStrPOS.x) == 2000);
static_assert(offsetof(OEMDEV, WmkInfo.ptStrPOS.y) == 2004);
static_assert(offsetof(OEMDEV, WmkInfo.wFrame) == 2008);
static_assert(offsetof(OEMDEV, WmkInfo.bBkGrnd) == 2010);
static_assert(offsetof(OEMDEV, WmkInfo.bFstPg) == 2011);
static_assert(offsetof(OEMDEV, WmkInfo.bMultiStamp) == 2012);
static_assert(offsetof(OEMDEV, bHeadFooter) == 2013);
static_assert(offsetof(OEMDEV, bNumbering) == 2014);
static_assert(offsetof(OEMDEV, nNumberingType) == 2015);
static_assert(offsetof(OEMDEV, nNumberingDensity) == 2016);
static_assert(offsetof(OEMDEV, nNumberingColor) == 2017);
static_assert(offsetof(OEMDEV, nNumberingMode) == 2018);
static_assert(offsetof(OEMDEV, reserved2019) == 2019);
static_assert(offsetof(OEMDEV, nNumberingStartNum) == 2020);
static_assert(offsetof(OEMDEV, bDateStamp) == 2022);
static_assert(offsetof(OEMDEV, nDateStampType) == 2023);
static_assert(offsetof(OEMDEV, nDateStampMode) == 2024);
static_assert(offsetof(OEMDEV, bPageStamp) == 2025);
static_assert(offsetof(OEMDEV, nPageStampMode) == 2026);
static_assert(offsetof(OEMDEV, reserved2027) == 2027);
static_assert(offsetof(OEMDEV, nPageStampStartPage) == 2028);
static_assert(offsetof(OEMDEV, nPageStampStartNum) == 2030);
static_assert(offsetof(OEMDEV, nHFE_DevSetting) == 2032);
static_assert(offsetof(OEMDEV, bHFE_PrintHeader) == 2034);
static_assert(offsetof(OEMDEV, bHFE_PrintFooter) == 2035);
static_assert(offsetof(OEMDEV, dwHFE_StartNumber) == 2036);
static_assert(offsetof(OEMDEV, bHFE_Digit) == 2040);
static_assert(offsetof(OEMDEV, nHFE_PagetoPrint) == 2041);
static_assert(offsetof(OEMDEV, nHFE_TextColor) == 2042);
static_assert(offsetof(OEMDEV, bCopyProtect) == 2044);
static_assert(offsetof(OEMDEV, bStamp) == 2045);
static_assert(offsetof(OEMDEV, nStampType) == 2046);
static_assert(offsetof(OEMDEV, nFixedStamp) == 2047);
static_assert(offsetof(OEMDEV, nRecordStamp) == 2048);
static_assert(offsetof(OEMDEV, bTimeDate) == 2049);
static_assert(offsetof(OEMDEV, nDateFormat) == 2050);
static_assert(offsetof(OEMDEV, nTimeFormat) == 2051);
static_assert(offsetof(OEMDEV, nPattern) == 2052);
static_assert(offsetof(OEMDEV, nPatternSize) == 2053);
static_assert(offsetof(OEMDEV, nAngle) == 2054);
static_assert(offsetof(OEMDEV, bSerialNo) == 2056);
static_assert(offsetof(OEMDEV, bDistributionNumber) == 2057);
static_assert(offsetof(OEMDEV, bJobNumber) == 2058);
static_assert(offsetof(OEMDEV, bCompositeMethod) == 2059);
static_assert(offsetof(OEMDEV, nCPE_CP_Placement) == 2060);
static_assert(offsetof(OEMDEV, nCPE_SS_Placement) == 2061);
static_assert(offsetof(OEMDEV, nBackPattern) == 2062);
static_assert(offsetof(OEMDEV, reserved2063) == 2063);
static_assert(offsetof(OEMDEV, nCPE_CP_Color) == 2064);
static_assert(offsetof(OEMDEV, nCPE_CP_Density) == 2066);
static_assert(offsetof(OEMDEV, nCPE_CP_Contrast) == 2068);
static_assert(offsetof(OEMDEV, nCPE_SS_Color) == 2070);
static_assert(offsetof(OEMDEV, nCPE_SS_Density) == 2072);
static_assert(offsetof(OEMDEV, DateTimePageNo.bDateTime) == 2074);
static_assert(offsetof(OEMDEV, DateTimePageNo.nDT_PagetoPrint) == 2075);
static_assert(offsetof(OEMDEV, DateTimePageNo.nDT_Color) == 2077);
static_assert(offsetof(OEMDEV, DateTimePageNo.nDT_Position) == 2079);
static_assert(offsetof(OEMDEV, DateTimePageNo.bPageNo) == 2081);
static_assert(offsetof(OEMDEV, DateTimePageNo.nPN_StartPage) == 2082);
static_assert(offsetof(OEMDEV, DateTimePageNo.nPN_StartNum) == 2086);
static_assert(offsetof(OEMDEV, DateTimePageNo.bPN_PrintCoverCK) == 2090);
static_assert(offsetof(OEMDEV, DateTimePageNo.nPN_PrintCover) == 2091);
static_assert(offsetof(OEMDEV, DateTimePageNo.nPN_PrintNumColor) == 2093);
static_assert(offsetof(OEMDEV, DateTimePageNo.nPN_PrintNumPos) == 2095);
static_assert(offsetof(OEMDEV, CP_DateTime.wDateFormat) == 2097);
static_assert(offsetof(OEMDEV, CP_DateTime.bTimeFormat) == 2099);
static_assert(offsetof(OEMDEV, CP_DateTime.wTimeFormat) == 2103);
static_assert(offsetof(OEMDEV, DPE_DateTime.wDateFormat) == 2105);
static_assert(offsetof(OEMDEV, DPE_DateTime.bTimeFormat) == 2107);
static_assert(offsetof(OEMDEV, DPE_DateTime.wTimeFormat) == 2111);
static_assert(offsetof(OEMDEV, reserved2113) == 2113);
static_assert(offsetof(OEMDEV, dwStartNumber) == 2116);
static_assert(offsetof(OEMDEV, bDigit) == 2120);
static_assert(offsetof(OEMDEV, bOverlay) == 2124);
static_assert(offsetof(OEMDEV, reserved2125) == 2125);
static_assert(offsetof(OEMDEV, nFormListPos) == 2126);
static_assert(offsetof(OEMDEV, bCreateForm) == 2128);
static_assert(offsetof(OEMDEV, szOvlFname_PS) == 2129);
static_assert(offsetof(OEMDEV, reserved2170) == 2170);
static_assert(offsetof(OEMDEV, dwOvlSrcType) == 2172);
static_assert(offsetof(OEMDEV, nOverlay) == 2176);
static_assert(offsetof(OEMDEV, nFormLaying) == 2177);
static_assert(offsetof(OEMDEV, nColorMode) == 2178);
static_assert(offsetof(OEMDEV, nColorMatch) == 2179);
static_assert(offsetof(OEMDEV, reserved2180) == 2180);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.nMatchSettings) == 2184);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.nMatchType) == 2185);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.MatchAll.nType) == 2186);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.MatchAll.nBrightness) == 2187);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.MatchAll.nContrast) == 2188);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.MatchAll.nSaturation) == 2189);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.BalanceAll.nCyan) == 2190);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.BalanceAll.nMagenta) == 2191);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.BalanceAll.nYellow) == 2192);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.BalanceAll.nBlack) == 2193);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.OthersAll.nPureBlack) == 2194);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.OthersAll.nScreen) == 2195);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.OthersAll.nSmoothing) == 2196);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Match.nType) == 2197);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Match.nBrightness) == 2198);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Match.nContrast) == 2199);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Match.nSaturation) == 2200);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Balance.nCyan) == 2201);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Balance.nMagenta) == 2202);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Balance.nYellow) == 2203);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Balance.nBlack) == 2204);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Others.nPureBlack) == 2205);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Others.nScreen) == 2206);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachText.Others.nSmoothing) == 2207);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Match.nType) == 2208);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Match.nBrightness) == 2209);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Match.nContrast) == 2210);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Match.nSaturation) == 2211);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Balance.nCyan) == 2212);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Balance.nMagenta) == 2213);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Balance.nYellow) == 2214);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Balance.nBlack) == 2215);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Others.nPureBlack) == 2216);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Others.nScreen) == 2217);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Others.nSmoothing) == 2218);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachEtc.nMatchBalance) == 2219);
static_assert(offsetof(OEMDEV, ColorAdjustMFP.EachEtc.nScreenSmooth) == 2220);
static_assert(offsetof(OEMDEV, nMonoDensity) == 2221);
static_assert(offsetof(OEMDEV, nMonoBrightness) == 2222);
static_assert(offsetof(OEMDEV, nMonoContrast) == 2223);
static_assert(offsetof(OEMDEV, nSelectTwoColors) == 2224);
static_assert(offsetof(OEMDEV, ColorICM.nMethod) == 2225);
static_assert(offsetof(OEMDEV, ColorICM.nIntent) == 2226);
static_assert(offsetof(OEMDEV, byResolution) == 2227);
static_assert(offsetof(OEMDEV, nResoH) == 2228);
static_assert(offsetof(OEMDEV, nResoV) == 2230);
static_assert(offsetof(OEMDEV, nResoHV) == 2232);
static_assert(offsetof(OEMDEV, nResoBit) == 2234);
static_assert(offsetof(OEMDEV, nColorPattern) == 2236);
static_assert(offsetof(OEMDEV, nCompressMode) == 2237);
static_assert(offsetof(OEMDEV, bGlossyMode) == 2238);
static_assert(offsetof(OEMDEV, bTonerSave) == 2239);
static_assert(offsetof(OEMDEV, bPoint4Char) == 2240);
static_assert(offsetof(OEMDEV, bDiminBarcode) == 2241);
static_assert(offsetof(OEMDEV, bColorSeparation) == 2242);
static_assert(offsetof(OEMDEV, bSmoothing) == 2243);
static_assert(offsetof(OEMDEV, nSmoothing) == 2244);
static_assert(offsetof(OEMDEV, bDraftPrint) == 2245);
static_assert(offsetof(OEMDEV, bThinning) == 2246);
static_assert(offsetof(OEMDEV, nThinning) == 2247);
static_assert(offsetof(OEMDEV, bPrintBlack) == 2248);
static_assert(offsetof(OEMDEV, nPrintBlack) == 2249);
static_assert(offsetof(OEMDEV, bEdgeType) == 2250);
static_assert(offsetof(OEMDEV, nEdgeType) == 2251);
static_assert(offsetof(OEMDEV, ColorImage.nColorChg) == 2252);
static_assert(offsetof(OEMDEV, ColorImage.nScreen) == 2253);
static_assert(offsetof(OEMDEV, ColorImage.nMkBlack) == 2254);
static_assert(offsetof(OEMDEV, ColorImage.nDestProfile) == 2255);
static_assert(offsetof(OEMDEV, ColorChar.nColorChg) == 2256);
static_assert(offsetof(OEMDEV, ColorChar.nScreen) == 2257);
static_assert(offsetof(OEMDEV, ColorChar.nMkBlack) == 2258);
static_assert(offsetof(OEMDEV, ColorChar.nDestProfile) == 2259);
static_assert(offsetof(OEMDEV, ColorGraphics.nColorChg) == 2260);
static_assert(offsetof(OEMDEV, ColorGraphics.nScreen) == 2261);
static_assert(offsetof(OEMDEV, ColorGraphics.nMkBlack) == 2262);
static_assert(offsetof(OEMDEV, ColorGraphics.nDestProfile) == 2263);
static_assert(offsetof(OEMDEV, nColorGraphics) == 2264);
static_assert(offsetof(OEMDEV, reserved2265) == 2265);
static_assert(offsetof(OEMDEV, nSimProfileMode) == 2266);
static_assert(offsetof(OEMDEV, SimProfile.szProfileName) == 2268);
static_assert(offsetof(OEMDEV, SimProfile.szDownloadName) == 2350);
static_assert(offsetof(OEMDEV, SimProfile.dwSrcType) == 2432);
static_assert(offsetof(OEMDEV, SimProfile.dwProfileClass) == 2436);
static_assert(offsetof(OEMDEV, nDestProfileMode) == 2440);
static_assert(offsetof(OEMDEV, DestProfile.szProfileName) == 2442);
static_assert(offsetof(OEMDEV, DestProfile.szDownloadName) == 2524);
static_assert(offsetof(OEMDEV, DestProfile.dwSrcType) == 2606);
static_assert(offsetof(OEMDEV, DestProfile.dwProfileClass) == 2610);
static_assert(offsetof(OEMDEV, reserved2614) == 2614);
static_assert(offsetof(OEMDEV, dwProfSrcType) == 2616);
static_assert(offsetof(OEMDEV, nCommonRGBColor) == 2620);
static_assert(offsetof(OEMDEV, nImageRGBColor) == 2622);
static_assert(offsetof(OEMDEV, nCharRGBColor) == 2624);
static_assert(offsetof(OEMDEV, nGraphicsRGBColor) == 2626);
static_assert(offsetof(OEMDEV, CharRGBSc.szProfileName) == 2628);
static_assert(offsetof(OEMDEV, CharRGBSc.szDownloadName) == 2710);
static_assert(offsetof(OEMDEV, CharRGBSc.dwSrcType) == 2792);
static_assert(offsetof(OEMDEV, CharRGBSc.dwProfileClass) == 2796);
static_assert(offsetof(OEMDEV, ImageRGBSc.szProfileName) == 2800);
static_assert(offsetof(OEMDEV, ImageRGBSc.szDownloadName) == 2882);
static_assert(offsetof(OEMDEV, ImageRGBSc.dwSrcType) == 2964);
static_assert(offsetof(OEMDEV, ImageRGBSc.dwProfileClass) == 2968);
static_assert(offsetof(OEMDEV, GraphRGBSc.szProfileName) == 2972);
static_assert(offsetof(OEMDEV, GraphRGBSc.szDownloadName) == 3054);
static_assert(offsetof(OEMDEV, GraphRGBSc.dwSrcType) == 3136);
static_assert(offsetof(OEMDEV, GraphRGBSc.dwProfileClass) == 3140);
static_assert(offsetof(OEMDEV, nCharDestColor) == 3144);
static_assert(offsetof(OEMDEV, nImageDestColor) == 3146);
static_assert(offsetof(OEMDEV, nGraphDestColor) == 3148);
static_assert(offsetof(OEMDEV, CharDestSc.szProfileName) == 3150);
static_assert(offsetof(OEMDEV, CharDestSc.szDownloadName) == 3232);
static_assert(offsetof(OEMDEV, CharDestSc.dwSrcType) == 3314);
static_assert(offsetof(OEMDEV, CharDestSc.dwProfileClass) == 3318);
static_assert(offsetof(OEMDEV, ImageDestSc.szProfileName) == 3322);
static_assert(offsetof(OEMDEV, ImageDestSc.szDownloadName) == 3404);
static_assert(offsetof(OEMDEV, ImageDestSc.dwSrcType) == 3486);
static_assert(offsetof(OEMDEV, ImageDestSc.dwProfileClass) == 3490);
static_assert(offsetof(OEMDEV, GraphDestSc.szProfileName) == 3494);
static_assert(offsetof(OEMDEV, GraphDestSc.szDownloadName) == 3576);
static_assert(offsetof(OEMDEV, GraphDestSc.dwSrcType) == 3658);
static_assert(offsetof(OEMDEV, GraphDestSc.dwProfileClass) == 3662);
static_assert(offsetof(OEMDEV, byImgEdge) == 3666);
static_assert(offsetof(OEMDEV, byTextEdge) == 3667);
static_assert(offsetof(OEMDEV, byGraphEdge) == 3668);
static_assert(offsetof(OEMDEV, bMatchPaperColor) == 3669);
static_assert(offsetof(OEMDEV, nSimCMYKGray) == 3670);
static_assert(offsetof(OEMDEV, nJpegCompressRatio) == 3672);
static_assert(offsetof(OEMDEV, nJpegSamplingRate) == 3673);
static_assert(offsetof(OEMDEV, nTTFont) == 3674);
static_assert(offsetof(OEMDEV, nFontDownLoad) == 3675);
static_assert(offsetof(OEMDEV, SubTTFontName) == 3676);
static_assert(offsetof(OEMDEV, bySubPrnFontIndex) == 4540);
static_assert(offsetof(OEMDEV, SubPrnFontName) == 4567);
static_assert(offsetof(OEMDEV, reserved5431) == 5431);
static_assert(offsetof(OEMDEV, SubFontEntryNum) == 5432);
static_assert(offsetof(OEMDEV, reserved5434) == 5434);
static_assert(offsetof(OEMDEV, SubTTFontNameNumber) == 5436);
static_assert(offsetof(OEMDEV, bPPTRmvWhiteBkg) == 5544);
static_assert(offsetof(OEMDEV, bRectOutMode) == 5548);
static_assert(offsetof(OEMDEV, bRecipientAuth) == 5549);
static_assert(offsetof(OEMDEV, bDepartmentAuth) == 5550);
static_assert(offsetof(OEMDEV, bEmailNotify) == 5551);
static_assert(offsetof(OEMDEV, szEmailAddress) == 5552);
static_assert(offsetof(OEMDEV, nRecipientUserType) == 5681);
static_assert(offsetof(OEMDEV, szRecipientUserName) == 5682);
static_assert(offsetof(OEMDEV, byRecipientPassword) == 5844);
static_assert(offsetof(OEMDEV, reserved5925) == 5925);
static_assert(offsetof(OEMDEV, nRecipientPasswordLen) == 5926);
static_assert(offsetof(OEMDEV, szDepartmentName) == 5928);
static_assert(offsetof(OEMDEV, byDepartmentPassword) == 5937);
static_assert(offsetof(OEMDEV, nDepartmentPasswordLen) == 6010);
static_assert(offsetof(OEMDEV, szDepartmentCode) == 6012);
static_assert(offsetof(OEMDEV, reserved6017) == 6017);
static_assert(offsetof(OEMDEV, MiddleServer) == 6020);
static_assert(offsetof(OEMDEV, nLowDensity) == 10472);
static_assert(offsetof(OEMDEV, sizServerPaper.cx) == 10473);
static_assert(offsetof(OEMDEV, sizServerPaper.cy) == 10475);
static_assert(offsetof(OEMDEV, bLandscape270) == 10477);
static_assert(offsetof(OEMDEV, byDeviceFontCount) == 10478);
static_assert(offsetof(OEMDEV, nEasySetState) == 10479);
static_assert(offsetof(OEMDEV, szEasySetName) == 10480);
static_assert(offsetof(OEMDEV, szAppName) == 10544);
static_assert(offsetof(OEMDEV, nAppVersion) == 10576);
static_assert(offsetof(OEMDEV, dwCheckSum) == 10580);

// DEVMODE of this driver: the public DEVMODEW, 4 bytes, the private record and
// the driver's signature (dmDriverExtra 10,596).
struct DriverDevMode {
  DEVMODEW dmPublic;
  BYTE reserved220[4];
  OEMDEV OemDev;
  DWORD dwSignature;  // DRIVERDEVMODE_SIGNATURE
  BYTE reserved10812[4];
};
static_assert(sizeof(DriverDevMode) == DRIVERDEVMODE_SIZE);
static_assert(offsetof(DriverDevMode, dmPublic) == 0);
static_assert(offsetof(DriverDevMode, reserved220) == 220);
static_assert(offsetof(DriverDevMode, OemDev) == 224);
static_assert(offsetof(DriverDevMode, OemDev.dwCheckSum) == 10804);
static_assert(offsetof(DriverDevMode, dwSignature) == 10808);
static_assert(offsetof(DriverDevMode, reserved10812) == 10812);
static_assert(sizeof(DriverDevMode) - sizeof(DEVMODEW) == DRIVERDEVMODE_EXTRA);

// The complete settings of a job: the driver's DEVMODE with its private record,
// then the printer-wide part.
struct JobSettings {
  DriverDevMode DriverDM;
  DevDMode DevDM;
  BYTE reserved12060[12];
};
static_assert(sizeof(JobSettings) == JOBSETTINGS_SIZE);
static_assert(offsetof(JobSettings, DriverDM) == 0);
static_assert(offsetof(JobSettings, DriverDM.OemDev) == 224);
static_assert(offsetof(JobSettings, DriverDM.OemDev.hPrinter) == 280);
static_assert(offsetof(JobSettings, DevDM) == 10816);
static_assert(offsetof(JobSettings, DevDM.Option) == 10948);
static_assert(offsetof(JobSettings, DevDM.Option.bUseServerForm) == 10816 + 132 + 956);
static_assert(offsetof(JobSettings, DevDM.ColorAdjustment) == 12036);
static_assert(offsetof(JobSettings, reserved12060) == 12060);

#pragma pack(pop)

// The built-in template: every member at its template value, dwCheckSum 0
// (writers store the checksum when they store or hand on a record).
extern const OEMDEV g_OemDevTemplate;

// The library's built-in default record. It starts as a copy of the template;
// the default-settings builder completes it from the device description at
// start-up, and every later default is copied from it.
extern OEMDEV g_DefaultOemDev;

// Puts the built-in default record back to the template.
void Odm_ResetDefaultOemDev();

// The record checksum: the 32-bit wrap-around sum of the 2,645 little-endian
// int32 words at offsets 0..10579, read in place. 0 for a null record.
int32_t Odm_ComputeChecksum(const OEMDEV *pRecord);

// Stores the checksum into dwCheckSum. FALSE for a null record.
BOOL Odm_StoreChecksum(OEMDEV *pRecord);

// A record is accepted when dwPrivateSize is 10584, the model and PDL strings
// equal the built-in ones (compared up to and including their terminators, so
// bytes after a terminator do not count) and dwCheckSum matches. The first size,
// the "SPLX" tag and the version are the locator's; they are not examined here.
BOOL Odm_IsAcceptedRecord(const OEMDEV *pRecord);

// The check a whole record handed in from outside gets (an escape's input):
// at least 10,584 bytes, the 12-byte header {10584, "SPLX", 1} of the
// template at its start, and Odm_IsAcceptedRecord. Reads only the cbData
// bytes given; FALSE for null data.
BOOL Odm_IsAcceptedBlock(const void *pData, size_t cbData);

// Finds the record in a DEVMODE's driver-extra bytes: scans byte by byte for
// the first 12 bytes {10584, "SPLX", 1}. Reads only the cbExtra bytes given.
// The first match is the result when the whole record fits in the bytes that
// follow it; null when there is no match, the record would run past cbExtra,
// or pExtra is null. The record may sit at any alignment (OEMDEV is packed).
const OEMDEV *Odm_FindInDriverExtra(const void *pExtra, size_t cbExtra);
OEMDEV *Odm_FindInDriverExtra(void *pExtra, size_t cbExtra);

// The same for a whole DEVMODE of cbDevMode received bytes: the driver-extra
// area starts at dmSize and holds dmDriverExtra bytes, cut to what was
// received. Null when the DEVMODE is too short to hold its size fields.
const OEMDEV *Odm_FindInDevMode(const DEVMODEW *pDevMode, size_t cbDevMode);

// Metric/inch twins, integer arithmetic with the record's roundings (division
// truncating toward zero; results beyond the int32 range are clamped to it).
int32_t Odm_TenthMmToThousandthInch(int32_t v);  // (v x 1000 + 127) / 254
int32_t Odm_TenthMmToHundredthInch(int32_t v);   // (v x 100 + 127) / 254
int32_t Odm_ThousandthInchToTenthMm(int32_t v);  // (v x 254 + 500) / 1000

// Font substitution rows of the template: the five Latin pairs, then the four
// Japanese pairs (TrueType names in code page 932).
struct OdmFontSubstitute {
  const char *pszTrueTypeFace;
  const char *pszDeviceFont;
  uint8_t byDeviceFontIndex;
};
#define ODM_TEMPLATE_FONT_ROWS 9
#define ODM_LATIN_FONT_ROWS 5
extern const OdmFontSubstitute g_OdmTemplateFontRows[ODM_TEMPLATE_FONT_ROWS];

// The sum of the 32 bytes of a face-name entry, each taken as unsigned.
int32_t Odm_FontNameByteSum(const char *pEntry32);

// Writes row `row` of the substitution table: both names (at most 31 bytes
// each, zero-padded), the device-font number and the byte sum. FALSE for a
// null record or name, or a row beyond the table. SubFontEntryNum is the
// caller's.
BOOL Odm_SetFontSubstitute(OEMDEV *pRecord, UINT row, LPCSTR pszTrueTypeFace, LPCSTR pszDeviceFont,
                           uint8_t byDeviceFontIndex);

// Recomputes SubTTFontNameNumber of the used rows (SubFontEntryNum, at most 27).
void Odm_UpdateFontNameNumbers(OEMDEV *pRecord);
