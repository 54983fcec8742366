// The binding pass of the feature table: each row's value pointer, type and
// printer-wide flag for the settings record and device-option block being
// edited. The offsets are checked against the records' declarations.
#include <cstring>
#include <iterator>
#include <vector>

#include "feature_table.h"
#include "custom_paper.h"
#include "page_rules.h"
#include "sheet_state.h"
#include "ui_queries.h"

namespace {

// One binding line: the feature keyword, the byte offset of its value inside the record being
// edited, and the value type code that callers put into the row's nValueType. The keyword pointer
// is not owned; every line built here points at a string literal or at a keyword inside a constant
// table, so the pointer stays valid after the vector holding it is gone.
struct ValueBinding {
  // Compared with a row's converted keyword by Xdt_NameEquals in LastMatch.
  const char *pszFeature;
  // Added to the record's base address as a byte count, so it must be the offset checked through
  // At or a literal covered by a static_assert.
  uint32_t dwOffset;
  int32_t nType;
};

// Stops the build when a record's declaration and the binding disagree.
constexpr uint32_t At(size_t actual, uint32_t expected) {
  // In a constant expression the throw cannot be evaluated, so a mismatched offset stops
  // compilation wherever At initialises a constexpr value; when they agree, the expected literal
  // is returned and used as the offset.
  return actual == expected ? expected : throw "the offset differs from the record's declaration";
}

// Short names for the type codes so that each table row fits on one line; RO marks a value that is
// bound but typed read-only.
constexpr int32_t U8 = CST_TYPE_UINT8, I16 = CST_TYPE_INT16, U16 = CST_TYPE_UINT16, I32 = CST_TYPE_INT32,
                  I8 = CST_TYPE_INT8, RO = CST_TYPE_READ_ONLY;

// A line of the settings record's constant table, its keyword held in the
// row: a table without pointers needs no fixing up when the library loads.
struct FixedBinding {
  // The keyword lives in the row itself, so the longest keyword plus its terminator must fit in 25
  // bytes. A longer literal makes the initializer ill-formed and the build fails.
  char szFeature[25];
  // Always produced by At, so it equals both offsetof and the literal written beside it.
  uint32_t dwOffset;
  int32_t nType;
};

// Builds one constant row: the keyword, the member's offsetof checked against the written literal,
// and the type code. Nested members such as WmkInfo.nStyle are accepted because offsetof takes a
// member path.
#define M(feature, member, offset, type) {feature, At(offsetof(OEMDEV, member), offset), type}

// The settings-record members that need no choice, in table order.
constexpr FixedBinding kOemDevTable[] = {
    M("Orientation", nOrientation, 64, U8), M("PaperSize", nPaperSize, 66, I16),
    M("OutPaperSize", nOutPaperSize, 96, I16), M("Zoom", bScaleAuto, 116, U8), M("ZoomValue", nScale, 118, I16),
    M("InTray", nDefaultSource, 120, I16), M("UserPaper_Width", sizInUserDefPaperMM.cx, 81, I16),
    M("UserPaper_Length", sizInUserDefPaperMM.cy, 83, I16),
    M("OutUserPaper_Width", sizOutUserDefPaperMM.cx, 103, I16),
    M("OutUserPaper_Length", sizOutUserDefPaperMM.cy, 105, I16),
    // Job.
    M("Copies", nCopies, 598, U16), M("Collate", bCollate, 600, U8), M("JobOffset", bJobOffset, 601, U8),
    M("PrintPosition", nPrintPosition, 602, U8), M("OutputMethod", nOutputMethod, 603, U8),
    M("JobName", nJobName, 604, U8), M("HidePassword", bHidePassword, 736, U8),
    M("PaperOption1", bPaperOption1, 812, U8), M("PaperOption2", bPaperOption2, 813, U8),
    M("ServerSetting", nServerSetting, 1110, I16),
    // Layout.
    M("Nup", bNup, 1280, U8), M("Nup_op", nNup, 1281, U8), M("NupStyle", nPageLayout, 1282, U8),
    M("BorderLine", bNupBorder_ui, 1283, U8), M("BorderLine_op", bPageBorder, 1284, U8),
    M("PosterMarginLine", nPosterMarginLine, 1285, U8), M("Rotate180", bRotate180, 1286, U8),
    M("SaveBlankPaper", bStopBlankPaper, 1287, U8), M("Chapter", bChapterMode, 1288, U8),
    M("DoubleSides", nDuplex, 1450, U8), M("AdhesiveBind", bMusenToji, 1451, U8),
    M("BookletBinding", nBookletOrder, 1452, U8), M("BookletBorder", bBookletBorder, 1453, U8),
    M("BindingShift", bBinding, 1466, U8), M("BindShift_Same", bBindingSame, 1468, U8),
    M("BindShift_Unit", byBindingUnit, 1469, U8), M("BindShift_Mode", nBindingMode, 1478, U8),
    M("ImageShift", bImgShift, 1479, U8), M("ImgShiftPrn_Unit", byImageShiftUnit, 1480, U8),
    M("Combination", bLayout, 1518, U8), M("Combination_op", nLayoutMode, 1519, U8),
    // Finishing.
    M("Staple", bStaple, 1506, U8), M("Staple_op", nStapleMode, 1507, U8), M("HolePunch", bPunch, 1508, U8),
    M("HolePunch_op", nPunchNum, 1509, U8), M("OutputTray", nOutBin, 1510, I16),
    M("OutputOrder", nOutputMode, 1512, U8), M("CenterStaple", bCenterStapleFold, 1513, U8),
    M("CenterErase", bCenterErase, 1514, U8), M("Folding", bFolding, 1515, U8),
    M("Folding_op", nFoldingMode, 1516, U8), M("Trim", bTrim, 1517, U8), M("DivideOutput", bPageLoop, 1520, U8),
    M("DivideFinish", nPageLoopNum, 1522, I16), M("PileMode", bPileMode, 1524, U8), M("Tandem", bTandem, 1525, U8),
    M("PerfectBinding", bPerfectBinding, 1526, U8), M("TABImageShift", bTABImageShift, 1527, U8),
    M("PaperArrangement", bPaperArrangement, 1528, U8), M("PBCoverMode", nPBCoverMode, 1529, U8),
    M("PBCoverTray", nPBCoverTray, 1530, U8), M("PBCoverDuplex", bPBCoverDuplex, 1531, U8),
    M("PBCoverTriming", bPBCoverTriming, 1532, U8), M("PerfectBinding_Unit", byPerfectBindingUnit, 1533, U8),
    M("TABImageShift_Unit", byTABImageShiftUnit, 1538, U8),
    // Covers and inserts.
    M("FrontCover", bFrontCover, 1544, U8), M("FrontCover_op", nFrontCoverMode, 1545, U8),
    M("FCoverTray", nFrontCoverTray, 1546, I16), M("BackCover", bBackCover, 1548, U8),
    M("BackCover_op", nBackCoverMode, 1549, U8), M("BCoverTray", nBackCoverTray, 1550, I16),
    M("OHP_Interleave", bOHP, 1552, U8), M("OHP_Interleave_op", nOHPMode, 1553, U8),
    M("OHPIntTray", nOHPTray, 1554, I16), M("SeparatePage", CoverPrinter.bSeparator, 1556, U8),
    M("SeparatePage_op", CoverPrinter.nSeparatorMode, 1557, U8),
    M("SeparatePageTray", CoverPrinter.nSeparatorTray, 1558, I16),
    // Watermarks, stamps, overlays.
    M("Watermark", bWmk, 1561, U8), M("Watermark_op", wWmkListPos, 1562, U16), M("WM_Style", WmkInfo.nStyle, 1982, I16),
    M("WM_Size", WmkInfo.wSize, 1984, U16), M("WM_Color", WmkInfo.crColor, 1986, RO),
    M("WM_Angle", WmkInfo.nAngle, 1990, I16), M("WM_Pos_X", WmkInfo.ptWmkPos.x, 1992, I32),
    M("WM_Pos_Y", WmkInfo.ptWmkPos.y, 1996, I32), M("WM_Box", WmkInfo.wFrame, 2008, U16),
    M("WM_Transparent", WmkInfo.bBkGrnd, 2010, U8), M("WM_FirstPage", WmkInfo.bFstPg, 2011, U8),
    M("WM_Repeat", WmkInfo.bMultiStamp, 2012, U8), M("HeaderFooter", bHeadFooter, 2013, U8),
    M("Numbering", bNumbering, 2014, U8), M("HF_Numbering", bNumbering, 2014, U8),
    M("HF_Type", nNumberingType, 2015, U8), M("HF_Color", nNumberingColor, 2017, U8),
    M("HF_PagetoPrint", nNumberingMode, 2018, U8), M("HF_StartNumber", nNumberingStartNum, 2020, I16),
    M("HFE_PrintHeader", bHFE_PrintHeader, 2034, U8), M("HFE_PrintFooter", bHFE_PrintFooter, 2035, U8),
    M("HFE_TextColor", nHFE_TextColor, 2042, I16), M("CopyProtect", bCopyProtect, 2044, U8),
    M("CP_StampText", bStamp, 2045, U8), M("CP_StampType", nStampType, 2046, U8),
    M("CP_FixedStamp_op", nFixedStamp, 2047, U8), M("CP_RegistStamp_op", nRecordStamp, 2048, U8),
    M("CP_DateTime", bTimeDate, 2049, U8), M("CP_Pattern", nPattern, 2052, U8),
    M("CP_PatternSize", nPatternSize, 2053, U8), M("CP_Angle", nAngle, 2054, U8),
    M("CP_SerialNumber", bSerialNo, 2056, U8), M("CPE_DistributionNumber", bDistributionNumber, 2057, U8),
    M("CPE_JobNumber", bJobNumber, 2058, U8), M("CPE_CompositeMethod", bCompositeMethod, 2059, U8),
    M("CPE_CP_Placement", nCPE_CP_Placement, 2060, U8), M("CPE_SS_Placement", nCPE_SS_Placement, 2061, U8),
    M("CPE_CP_Pattern", nBackPattern, 2062, U8), M("CPE_CP_Color", nCPE_CP_Color, 2064, U8),
    M("CPE_CP_Density", nCPE_CP_Density, 2066, I8), M("CPE_SS_Color", nCPE_SS_Color, 2070, U8),
    M("CPE_SS_Density", nCPE_SS_Density, 2072, I8), M("DateTime", DateTimePageNo.bDateTime, 2074, U8),
    M("DPE_DateTime", DateTimePageNo.bDateTime, 2074, U8),
    M("DPE_DateTimePagetoPrint", DateTimePageNo.nDT_PagetoPrint, 2075, I16),
    M("DPE_DateTimeColor", DateTimePageNo.nDT_Color, 2077, U8), M("PageNumber", DateTimePageNo.bPageNo, 2081, U8),
    M("DPE_PageNumber", DateTimePageNo.bPageNo, 2081, U8),
    M("DPE_PageNumStartPage", DateTimePageNo.nPN_StartPage, 2082, I32),
    M("DPE_PageNumStartNum", DateTimePageNo.nPN_StartNum, 2086, I32),
    M("DPE_PageNumColor", DateTimePageNo.nPN_PrintNumColor, 2093, U8), M("Overlay", bOverlay, 2124, U8),
    M("Overlay_op", nFormListPos, 2126, I16), M("Ovl_Create", bCreateForm, 2128, U8),
    M("Ovl_Pages", nOverlay, 2176, U8), M("Ovl_Placement", nFormLaying, 2177, U8),
    // Colour.
    M("ColorSetting", nColorMatch, 2179, U8), M("ColAdj_Object", ColorAdjustMFP.nMatchSettings, 2184, U8),
    M("ColAdj_EachObject_op", ColorAdjustMFP.nMatchType, 2185, U8), M("ICM_Method", ColorICM.nMethod, 2225, U8),
    M("ICM_Intent", ColorICM.nIntent, 2226, U8), M("Resolution", byResolution, 2227, U8),
    M("Pattern", nColorPattern, 2236, U8), M("ImageCompression", nCompressMode, 2237, U8),
    M("GlossyMode", bGlossyMode, 2238, U8), M("TonerSave", bTonerSave, 2239, U8),
    M("Point4Character", bPoint4Char, 2240, U8), M("DiminBarcode", bDiminBarcode, 2241, U8),
    M("ColorSeparation", bColorSeparation, 2242, U8), M("EdgeType", bEdgeType, 2250, U8),
    M("EdgeType_op", nEdgeType, 2251, U8), M("Img_RGBColorMatch", ColorImage.nColorChg, 2252, U8),
    M("Img_Halftone", ColorImage.nScreen, 2253, U8), M("Img_RGBGray", ColorImage.nMkBlack, 2254, U8),
    M("Text_RGBColorMatch", ColorChar.nColorChg, 2256, U8), M("Text_Halftone", ColorChar.nScreen, 2257, U8),
    M("Text_RGBGray", ColorChar.nMkBlack, 2258, U8), M("Graph_RGBColorMatch", ColorGraphics.nColorChg, 2260, U8),
    M("Graph_Halftone", ColorGraphics.nScreen, 2261, U8), M("Graph_RGBGray", ColorGraphics.nMkBlack, 2262, U8),
    M("Graphics", nColorGraphics, 2264, U8), M("RGBProf", nCommonRGBColor, 2620, I16),
    M("ColAdj_MatchBalance", ColorAdjustMFP.EachEtc.nMatchBalance, 2219, U8),
    M("ColAdj_ScreenSmooth", ColorAdjustMFP.EachEtc.nScreenSmooth, 2220, U8),
    M("Dnst_Density", nMonoDensity, 2221, I8),
    // Fonts and device.
    M("FontSubstitute", nTTFont, 3674, U8), M("FontDownload", nFontDownLoad, 3675, U8),
    M("OverlayForPPT", bPPTRmvWhiteBkg, 5544, I32), M("RectOutMode", bRectOutMode, 5548, U8),
    M("UserAuthentication", bRecipientAuth, 5549, U8), M("AccountTrack", bDepartmentAuth, 5550, U8),
    M("EmailNotify", bEmailNotify, 5551, U8), M("UserAuthentication_RB", nRecipientUserType, 5681, U8),
};

// Members chosen by the settings or the device: the offsets each choice names.
constexpr uint32_t kTreeDomainName = At(offsetof(OEMDEV, szTreeDomainName), 1112);
// The fixed-offset members below are bound only when a setting or a model flag chooses them; each
// offset is checked by At like the table rows.
constexpr uint32_t kExpenseCode = At(offsetof(OEMDEV, szExpenseCode), 1193);
// MediaType binds here only when the model has no MediaTypeDetail; otherwise it binds inside a
// tray-media record.
constexpr uint32_t kMediaType = At(offsetof(OEMDEV, nMediaType), 122);
// The tray-media record read when the default source holds 7 or the media dialog is in its
// auto-tray mode.
constexpr uint32_t kPtInfoAuto = At(offsetof(OEMDEV, PTInfoAuto), 124);
// Base of the per-tray array; entry n starts at this offset plus n times sizeof(TrayPaperInfo),
// and entries 0 to 9 are used.
constexpr uint32_t kPtInfoEach = At(offsetof(OEMDEV, PTInfoEach), 167);
constexpr uint32_t kBinding = At(offsetof(OEMDEV, nBinding), 1467);
constexpr uint32_t kColorMode = At(offsetof(OEMDEV, nColorMode), 2178);
constexpr uint32_t kTwoColors = At(offsetof(OEMDEV, nSelectTwoColors), 2224);
// The three colour-adjust blocks start 11 bytes apart (2186, 2197, 2208), and field offsets 0 to
// 10 are added to whichever is chosen. The last field of the all-objects block, 2186 + 10 = 2196,
// therefore ends just before the text block.
constexpr uint32_t kMatchAll = At(offsetof(OEMDEV, ColorAdjustMFP.MatchAll), 2186);
constexpr uint32_t kEachText = At(offsetof(OEMDEV, ColorAdjustMFP.EachText), 2197);
constexpr uint32_t kEachPhoto = At(offsetof(OEMDEV, ColorAdjustMFP.EachPhoto), 2208);
constexpr uint32_t kMonoBrightness = At(offsetof(OEMDEV, nMonoBrightness), 2222);
constexpr uint32_t kMonoContrast = At(offsetof(OEMDEV, nMonoContrast), 2223);
// RGB and destination profile members for image, text and graphics. The ICC-profile model binds
// one pair of them; other models bind all six.
constexpr uint32_t kImageRgb = At(offsetof(OEMDEV, nImageRGBColor), 2622);
constexpr uint32_t kCharRgb = At(offsetof(OEMDEV, nCharRGBColor), 2624);
constexpr uint32_t kGraphRgb = At(offsetof(OEMDEV, nGraphicsRGBColor), 2626);
constexpr uint32_t kCharDest = At(offsetof(OEMDEV, nCharDestColor), 3144);
constexpr uint32_t kImageDest = At(offsetof(OEMDEV, nImageDestColor), 3146);
constexpr uint32_t kGraphDest = At(offsetof(OEMDEV, nGraphDestColor), 3148);
#undef M

// Same checked-row pattern for the device-option block. Its rows are looked up only for rows that
// are neither device lists nor device options.
#define D(feature, member, offset, type) {feature, At(offsetof(DevOption, member), offset), type}
// Each value found here also marks its row printer-wide in Cst_BindFeatureValues.
constexpr ValueBinding kDevOptionTable[] = {
    D("Travimeld", byTravimeldTool, 558, U8),        D("AutoAcquisition", bAutoAcquisition, 560, I16),
    D("DestCustomize", byDestCustomize, 562, U8),    D("EMFSpool", bEMFSpool, 952, I16),
    D("DisplayConstMsg", bDisplayConstMsg, 954, I16), D("UseServerForm", bUseServerForm, 956, I16),
    D("FirstSheetAll", bFirstSheetAll, 958, I16),    D("HardSecurityMode", bHardSecurityMode, 960, I16),
};
#undef D

// Keywords that only become printer-wide, without a value.
const char *const kPrinterWideOnly[] = {
    "RefreshOption",   "AcquisitionSetting", "StartUp",          "MediaType_Size",        "MediaType_Orientation",
    "MediaType_Paper", "MediaType_Weight",   "MediaType_Color",  "MediaType_Hole",        "DestPrinterName_op",
    "Settings_UserName", "Settings_HostName", "Settings_AccessNumber", "CustomPaperList", "Paper_Add",
    "Paper_Del",       "Paper_Name",         "Paper_Unit",
};

// Offset of the tray-media record the media rows read when the model keeps
// media per tray; 0 when none applies.
uint32_t TrayMediaRecord(const OEMDEV &r, const DeviceModel *pModel) {
  // A default source of 7, or the auto-tray dialog mode, always picks the auto record, whatever
  // the tray list holds.
  if (r.nDefaultSource == 7 || g_MediaDialogMode == MEDIA_DIALOG_AUTO_TRAY) return kPtInfoAuto;
  int nEntry = 0;
  // The tray list is walked as option rows; Cst_ListRow steps by the first row's dwSize, so rows
  // of a larger layout are still stepped over whole.
  const OptionValueRow *pTrays = reinterpret_cast<const OptionValueRow *>(pModel->InTrayList);
  for (int i = 0;; ++i) {
    // Cst_ListRow takes a non-const pointer but only reads the rows. A row index past the end
    // yields null, so a default source missing from the list gives 0 and no media lines.
    const OptionValueRow *pTray = Cst_ListRow(const_cast<OptionValueRow *>(pTrays), i);
    if (!pTray) return 0;
    // The entry count stops at the matching tray, so it counts only the rows before it.
    if (pTray->nValue == r.nDefaultSource) break;
    // Rows holding 7 take no per-tray entry. Example: tray values 7, 1, 2, 3 with default source 3
    // give nEntry 2: the 7 is skipped and 1 and 2 are counted.
    if (pTray->nValue != 7) ++nEntry;
  }
  // Only entries 0 to 9 exist, so a count past 9 gives 0 and the media rows stay unbound. With
  // nEntry 2 the result is 167 + 2 * sizeof(TrayPaperInfo).
  return nEntry <= 9 ? kPtInfoEach + nEntry * sizeof(TrayPaperInfo) : 0;
}

// The lines of the table for one record, those chosen by its settings and
// the device included, in table order.
std::vector<ValueBinding> OemDevBindings(const OEMDEV &r, const DeviceModel *pModel) {
  // The fixed table fills the reserved space; the conditional lines pushed afterwards may grow the
  // vector once.
  std::vector<ValueBinding> lines;
  lines.reserve(std::size(kOemDevTable));
  // The keyword pointer refers to the row in the constexpr table, which has static storage, so it
  // outlives this vector.
  for (const FixedBinding &line : kOemDevTable) lines.push_back({line.szFeature, line.dwOffset, line.nType});
  // A value-initialised model with every flag and list zero, so a null model takes the default
  // branch at each choice below.
  const DeviceModel empty = {};
  const DeviceModel &m = pModel ? *pModel : empty;
  // Only models that set this flag get a binding for the tree-domain name; otherwise rows with
  // that keyword stay unbound.
  if (m.TreeDomainName) lines.push_back({"TreeDomainName", kTreeDomainName, I8});
  if (m.ExpenseCode) lines.push_back({"ExpenseCode", kExpenseCode, I8});
  // Media.
  const uint32_t kType2 = offsetof(TrayPaperInfo, nPaperType2);
  // Without detailed media there is one MediaType value plus a per-tray keyword for each tray
  // named in the record's per-tray entries.
  if (!m.MediaTypeDetail) {
    lines.push_back({"MediaType", kMediaType, I16});
    // Pairs of the feature keyword to bind and the tray key searched for in the PTInfoEach
    // entries.
    const char *const kTrays[][2] = {{"MediaType_Tray1", "InTray1"}, {"MediaType_Tray2", "InTray2"},
                                     {"MediaType_Tray3", "InTray3"}, {"MediaType_Tray4", "InTray4"},
                                     {"MediaType_LCT", "InTrayLCT"},  {"MediaType_Manual", "InTrayManual"}};
    // For each of the six trays, the first of the ten entries whose key names it gives the offset
    // of that entry's nPaperType2. A tray named by no entry gets no line.
    for (const auto &tray : kTrays)
      for (int i = 0; i < 10; ++i) {
        // 33 zeroed bytes and a 32-byte copy, so a key that fills its whole field still ends with
        // a terminator before it is compared.
        char szKey[33] = {};
        memcpy(szKey, r.PTInfoEach[i].szKey, 32);
        if (!Xdt_NameEquals(szKey, tray[1])) continue;
        // Example: if entry 3 holds "InTray2", MediaType_Tray2 binds at 167 + 3 *
        // sizeof(TrayPaperInfo) plus the offset of nPaperType2.
        lines.push_back({tray[0], static_cast<uint32_t>(kPtInfoEach + i * sizeof(TrayPaperInfo) + kType2), I16});
        break;
      }
  } else if (const uint32_t dwRecord = pModel ? TrayMediaRecord(r, pModel) : 0) {
    // The weight, colour and pre-punched values sit in the same chosen record, each at its
    // member's offset, and each binds only when its model flag is set.
    lines.push_back({"MediaType", static_cast<uint32_t>(dwRecord + kType2), I16});
    if (m.MediaWeight) lines.push_back({"MediaWeight", static_cast<uint32_t>(dwRecord + offsetof(TrayPaperInfo, nPaperWeight)), I16});
    if (m.MediaColor) lines.push_back({"MediaColor", static_cast<uint32_t>(dwRecord + offsetof(TrayPaperInfo, nPaperColor)), I16});
    if (m.MediaPrePunched)
      lines.push_back({"MediaPrePunched", static_cast<uint32_t>(dwRecord + offsetof(TrayPaperInfo, nPaperPrePunched)), U8});
  }
  // The binding edge under the keyword chosen for these settings.
  const char *pszEdge = CST_BINDING_EDGE_MFP;
  // A result of -1 keeps the MFP keyword; 1 picks the landscape keyword and any other result picks
  // the portrait one. Only models with BindingEdge make this choice.
  if (m.BindingEdge && Page_IsSheetLandscape(&r) != -1)
    pszEdge = Page_IsSheetLandscape(&r) == 1 ? CST_BINDING_EDGE_LANDSCAPE : CST_BINDING_EDGE_PORTRAIT;
  // All three keywords bind the same nBinding byte, so only rows carrying the keyword chosen here
  // get a value.
  lines.push_back({pszEdge, kBinding, U8});
  // Shift values by their unit.
  const bool bBindInch = r.byBindingUnit != 0, bShiftInch = r.byImageShiftUnit != 0;
  // A nonzero unit byte selects the inch fields. Front is 1470 in millimetres or 1474 in inches;
  // back is 1472 or 1476.
  lines.push_back({"BindShift_Front", static_cast<uint32_t>(bBindInch ? 1474 : 1470), I16});
  lines.push_back({"BindShift_Back", static_cast<uint32_t>(bBindInch ? 1476 : 1472), I16});
  const char *const kShifts[] = {"ImgShiftPrn_FrontH", "ImgShiftPrn_FrontV", "ImgShiftPrn_BackH", "ImgShiftPrn_BackV"};
  // Four consecutive 16-bit values. In millimetres FrontH to BackV bind 1482, 1484, 1486 and 1488;
  // in inches they bind 1490 to 1496.
  for (int i = 0; i < 4; ++i) lines.push_back({kShifts[i], static_cast<uint32_t>((bShiftInch ? 1490 : 1482) + 2 * i), I16});
  // The build fails if any of the members listed here moves away from the literal offset used for
  // it in the lines around.
  static_assert(offsetof(OEMDEV, nBindingUp_Inch) == 1474 && offsetof(OEMDEV, nBindingDown) == 1472 &&
                offsetof(OEMDEV, nBindingDown_Inch) == 1476 && offsetof(OEMDEV, nBackImgShiftY_Inch) == 1496 &&
                offsetof(OEMDEV, nPBSpinWidth_Inch) == 1536 && offsetof(OEMDEV, nTABImageShift_Inch) == 1542);
  // The spine width binds 1536 when the perfect-binding unit byte is nonzero, and 1534 otherwise.
  lines.push_back({"PBSpinWidth", static_cast<uint32_t>(r.byPerfectBindingUnit ? 1536 : 1534), I16});
  // Here the keyword changes with the unit as well as the offset, so only the row with the
  // matching keyword gets a value.
  lines.push_back({r.byTABImageShiftUnit ? "TABImageShift_Inch" : "TABImageShift_MM",
                   static_cast<uint32_t>(r.byTABImageShiftUnit ? 1542 : 1540), I16});
  // Colour mode.
  if (m.TwoColor) {
    // Two-colour models bind a list keyword for the colour mode plus the colour pair; other models
    // bind the radio-group keyword to the same byte.
    lines.push_back({"SelectColor", kColorMode, U8});
    lines.push_back({"TwoColors", kTwoColors, U8});
  } else {
    lines.push_back({"SelectColor_RB", kColorMode, U8});
  }
  // The colour-adjust block of the object kind, then the monochrome values.
  const uint32_t dwBlock = r.ColorAdjustMFP.nMatchSettings != 1 ? kMatchAll
                           : r.ColorAdjustMFP.nMatchType == 1    ? kEachPhoto
                                                                 : kEachText;
  // The block is chosen by nMatchSettings: any value but 1 gives the all-objects block at 2186.
  // When it is 1, nMatchType 1 gives the photo block at 2208 and any other type gives the text
  // block at 2197. Each field below is a byte offset inside that block.
  const struct {
    const char *pszFeature;
    uint32_t dwField;
    int32_t nType;
  } kBlock[] = {{"ColAdj_ColorMatchType", 0, U8}, {"ColAdj_Saturation", 3, I8}, {"ColAdj_Cyan", 4, I8},
                {"ColAdj_Magenta", 5, I8},        {"ColAdj_Yellow", 6, I8},     {"ColAdj_Black", 7, I8},
                {"ColAdj_PureBlack", 8, U8},      {"ColAdj_Screen", 9, U8},     {"ColAdj_Smoothing", 10, U8}};
  // Example: ColAdj_Cyan with per-object settings and match type 1 binds 2208 + 4 = 2212 as a
  // signed byte.
  for (const auto &field : kBlock) lines.push_back({field.pszFeature, dwBlock + field.dwField, field.nType});
  // Brightness and contrast are outside the blocks, so they bind the same members whichever block
  // was chosen.
  lines.push_back({"ColAdj_Brightness", kMonoBrightness, I8});
  lines.push_back({"ColAdj_Contrast", kMonoContrast, I8});
  // Colour profiles.
  if (m.ColorAdjustIccProf) {
    // Only per-object settings pick image or graphics profiles: type 1 is image and type 2 is
    // graphics. Any other case, all-objects settings included, uses the text pair at 2624 and
    // 3144.
    const bool bEach = r.ColorAdjustMFP.nMatchSettings == 1;
    const bool bImage = bEach && r.ColorAdjustMFP.nMatchType == 1, bGraph = bEach && r.ColorAdjustMFP.nMatchType == 2;
    lines.push_back({"ColAdj_RGBProf", bImage ? kImageRgb : bGraph ? kGraphRgb : kCharRgb, I16});
    lines.push_back({"ColAdj_DestinationProf", bImage ? kImageDest : bGraph ? kGraphDest : kCharDest, I16});
  } else {
    // Without the ICC-profile flag, all three objects' profile and destination keywords bind at
    // once to their own members.
    const ValueBinding kProfiles[] = {{"Img_RGBProf", kImageRgb, I16},  {"Img_Destination", kImageDest, I16},
                                      {"Text_RGBProf", kCharRgb, I16},  {"Text_Destination", kCharDest, I16},
                                      {"Graph_RGBProf", kGraphRgb, I16}, {"Graph_Destination", kGraphDest, I16}};
    lines.insert(lines.end(), std::begin(kProfiles), std::end(kProfiles));
  }
  // Offsets depend on the record's unit and match settings at this moment; values changed later
  // are not reflected until the lines are built again.
  return lines;
}

// The last line whose keyword equals the row's, without regard to case.
const ValueBinding *LastMatch(const ValueBinding *pLines, size_t cLines, const char *pszFeature) {
  // The search runs to the end, so a later line with the same keyword replaces an earlier one. It
  // returns null when nothing matches, including when cLines is 0.
  const ValueBinding *pFound = nullptr;
  for (size_t i = 0; i < cLines; ++i)
    if (Xdt_NameEquals(pLines[i].pszFeature, pszFeature)) pFound = &pLines[i];
  return pFound;
}

}  // namespace

// Points each row's pValue at the value it edits: in the settings record, in the device-option
// block, or in the selected custom paper. Rows are processed up to the first row with an empty
// keyword. Any of the three targets may be absent, and their bindings are simply skipped.
void Cst_BindFeatureValues(HWND hWnd, WORD wControl, FeatureRow *pRows, OEMDEV *pRecord, DevOption *pDevOption,
                           void *pWorkArea, const DeviceOptionRow *pOptions) {
  // A null row array returns at once and leaves nothing changed.
  if (!pRows) return;
  // The custom paper being edited in the Custom Paper Setting dialog.
  auto *pCustom = pWorkArea && wControl && hWnd && GetDlgItem(hWnd, UI_CUSTOM_PAPER_LIST)
                      ? static_cast<CustomPaperEntry *>(Ui_GetSelectedCustomPaper(hWnd))
                      : nullptr;
  // Every row's pointer is cleared first, so a row that no source matches ends null. nValueType
  // and bPrinterWide are not reset here.
  for (FeatureRow *p = pRows; p->szFeature[0]; ++p) p->pValue = nullptr;
  // This runs before the lines are built, so anything it changes in the record is in place when
  // the binding-edge keyword is chosen.
  if (pRecord && g_pDeviceModel && g_pDeviceModel->BindingEdge) Cst_SelectBindingEdgeFeature(pRecord);
  std::vector<ValueBinding> lines;
  // No record means no record lines; LastMatch on the empty vector then finds nothing.
  if (pRecord) lines = OemDevBindings(*pRecord, g_pDeviceModel);
  for (FeatureRow *p = pRows; p->szFeature[0]; ++p) {
    // The buffer holds one zero byte more than the conversion may write, so a keyword of full
    // length still ends terminated. A conversion result of 0 or less skips the row, which stays
    // null.
    char szFeature[CST_ANSI_KEYWORD_SIZE + 1] = {};
    if (WideCharToMultiByte(CP_ACP, 0, p->szFeature, CST_ANSI_KEYWORD_SIZE, szFeature, CST_ANSI_KEYWORD_SIZE, nullptr,
                            nullptr) <= 0)
      continue;
    // Device-list and device-option rows never bind into the settings record.
    if (pRecord && !p->bDeviceList && !p->bDeviceOption)
      if (const ValueBinding *pLine = LastMatch(lines.data(), lines.size(), szFeature)) {
        // The pointer refers into the caller's record, so it is valid only while that record is.
        p->pValue = reinterpret_cast<BYTE *>(pRecord) + pLine->dwOffset;
        p->nValueType = pLine->nType;
      }
    if (pDevOption && !p->bDeviceList) {
      if (p->bDeviceOption) {
        int32_t nIndex = -1;
        // The option list ends at a null pointer or an empty key, and the first key that matches
        // wins.
        for (const DeviceOptionRow *o = pOptions; o && o->szKey[0]; ++o)
          if (strncmp(o->szKey, szFeature, sizeof(o->szKey)) == 0) {
            nIndex = o->nIndex;
            break;
          }
        // An index that is negative, never found, or at DEVOPTION_MAX_OPTIONS or above leaves the
        // row's pointer null.
        if (nIndex >= 0 && nIndex < DEVOPTION_MAX_OPTIONS) {
          p->pValue = &pDevOption->nOptionValue[nIndex];
          p->nValueType = CST_TYPE_OPTION;
          p->bPrinterWide = 1;
        }
      } else if (const ValueBinding *pLine = LastMatch(kDevOptionTable, std::size(kDevOptionTable), szFeature)) {
        // This comes after the record binding, so a keyword bound by both would end pointing into
        // the device-option block.
        p->pValue = reinterpret_cast<BYTE *>(pDevOption) + pLine->dwOffset;
        p->nValueType = pLine->nType;
        p->bPrinterWide = 1;
      } else {
        // These keywords get only the printer-wide flag; their pointer stays whatever the record
        // lookup set.
        for (const char *pszName : kPrinterWideOnly)
          if (Xdt_NameEquals(szFeature, pszName)) p->bPrinterWide = 1;
      }
    }
    // Custom paper sizes are bound last, so for Paper_Width and Paper_Length they override any
    // earlier binding of the row.
    if (pCustom && !p->bDeviceList) {
      const bool bWidth = Xdt_NameEquals(szFeature, "Paper_Width"), bLength = Xdt_NameEquals(szFeature, "Paper_Length");
      if (bWidth || bLength) {
        // Width and length point into the selected custom paper entry, which is found only when
        // the custom paper list control exists in the window.
        p->pValue = bWidth ? static_cast<void *>(&pCustom->nWidth) : static_cast<void *>(&pCustom->nLength);
        p->nValueType = CST_TYPE_OPTION;
        p->bPrinterWide = 1;
      }
    }
  }
}
