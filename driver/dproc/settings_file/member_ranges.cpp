// The values the printer takes for the members the pages and the DEVMODE
// merge limit.
#include "settings_file/member_ranges.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/unit_fields.h"
#include "custom_paper.h"
#include "device_lists.h"
#include "device_model.h"
#include "device_options.h"
#include "oemdev.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// Spooler forms stand at 0x1000 plus their 1-based position (at most 999).
constexpr int32_t kFirstFormId = 0x1001, kLastFormId = 0x1000 + 999;
constexpr int32_t kFirstCustomId = 512, kLastCustomId = 522;

// The start page and number of the page-number stamp, and the distribution
// start numbers, as their dialogs take them.
constexpr int32_t kStampStartMax = 99999, kDistributionStartMax = 99999999;

// What the printer reports for a tray's media it does not know.
constexpr int32_t kUnknownMedia = -1, kUnknownHole = 255;

// The watermark's angle in degrees and its position in percent of the
// page, as the Watermark Setting dialog takes them.
constexpr int32_t kWatermarkAngle = 180, kWatermarkPosition = 100;

// The densities and the contrast of the copy-protect pattern and of the
// stamp, as their colour dialogs take them.
constexpr int32_t kCopyProtectDensity = 1, kCopyProtectContrast = 2;

#define FLAG(member) {member, MRK_SPAN, 0, 1}
// A choice of the option lists, for a member whose field holds lo to hi.
#define CHOICES(member, lo, hi, lists) {member, MRK_CHOICES, lo, hi, 0, lists}
#define CHOICE8(member, lists) CHOICES(member, 0, UINT8_MAX, lists)
#define CHOICE16(member, lists) CHOICES(member, INT16_MIN, INT16_MAX, lists)
#define EDIT16(member, range) {member, MRK_EDIT_RANGE, INT16_MIN, INT16_MAX, 0, range}
// The device option slots 1 to 64.
#define OPTION(n) {"DeviceOption.Option" #n, MRK_DEVICE_OPTION, INT32_MIN, INT32_MAX}
#define OPTIONS10(tens)                                                                                       \
  OPTION(tens##0), OPTION(tens##1), OPTION(tens##2), OPTION(tens##3), OPTION(tens##4), OPTION(tens##5),     \
      OPTION(tens##6), OPTION(tens##7), OPTION(tens##8), OPTION(tens##9)

const MemberRange kRanges[] = {
    {"nOrientation", MRK_SPAN, 1, 2},
    {"nDuplex", MRK_SPAN, 1, 3},  // simplex, duplex, booklet
    {"nPaperSize", MRK_PAPER_ID, 1, kLastFormId},
    {"nScale", MRK_SPAN, OEMDEV_SCALE_MIN, OEMDEV_SCALE_MAX},
    {"nCopies", MRK_COPIES, 1, 9999},
    {"nResoH", MRK_RESOLUTION_H, 1, INT16_MAX},
    {"nResoV", MRK_RESOLUTION_V, 1, INT16_MAX},
    // The choices the pages fill from the model's lists.
    {"nDefaultSource", MRK_IN_TRAY, INT16_MIN, INT16_MAX},
    {"nMediaType", MRK_MEDIA_TYPE, INT16_MIN, INT16_MAX},
    {"nOutBin", MRK_OUTPUT_TRAY, INT16_MIN, INT16_MAX},
    {"nStapleMode", MRK_STAPLE, 0, UINT8_MAX},
    {"nPunchNum", MRK_HOLE_PUNCH, 0, UINT8_MAX},
    {"nFoldingMode", MRK_FOLDING, 0, UINT8_MAX},
    {"nFrontCoverTray", MRK_FRONT_COVER_TRAY, INT16_MIN, INT16_MAX},
    {"nBackCoverTray", MRK_BACK_COVER_TRAY, INT16_MIN, INT16_MAX},
    {"CoverPrinter.nSeparatorTray", MRK_SEPARATOR_TRAY, INT16_MIN, INT16_MAX},
    {"nOHPTray", MRK_OHP_TRAY, INT16_MIN, INT16_MAX},
    // The media of the automatic tray and of each tray (the entries of
    // PTInfoEach share these rows), as the Paper Setting dialogs offer them.
    {"PTInfoAuto.nPaperType2", MRK_MEDIA_TYPE, INT16_MIN, INT16_MAX},
    {"PTInfoAuto.nPaperWeight", MRK_MEDIA_WEIGHT, INT16_MIN, INT16_MAX},
    {"PTInfoAuto.nPaperColor", MRK_MEDIA_COLOR, INT16_MIN, INT16_MAX},
    {"PTInfoAuto.nPaperPrePunched", MRK_PRE_PUNCHED, 0, UINT8_MAX},
    // The paper the printer holds in each of its trays, as it reports it: a
    // choice of the model's lists, or the unknown.
    {"SourceTraySetting.PaperSize", MRK_MODEL_PAPER, INT16_MIN, INT16_MAX, kUnknownMedia},
    {"SourceTraySetting.PaperDir", MRK_SPAN, 1, 2, kUnknownMedia},  // portrait, landscape
    {"SourceTraySetting.PaperType", MRK_MEDIA_TYPE, INT16_MIN, INT16_MAX, kUnknownMedia},
    {"SourceTraySetting.PaperWeight", MRK_MEDIA_WEIGHT, INT16_MIN, INT16_MAX, kUnknownMedia},
    {"SourceTraySetting.PaperColor", MRK_MEDIA_COLOR, INT16_MIN, INT16_MAX, kUnknownMedia},
    {"SourceTraySetting.PaperPrePunched", MRK_PRE_PUNCHED, 0, UINT8_MAX, kUnknownHole},
    // Switches, and the units of sizes (0 millimetres, 1 inches).
    FLAG("bPassthruOff"), FLAG("byUnitInUserDefPaper"), FLAG("byUnitOutUserDefPaper"), FLAG("bScaleAuto"),
    FLAG("bCollate"), FLAG("bJobOffset"), FLAG("bPaperOption1"), FLAG("bPaperOption2"), FLAG("bUserAuth"),
    FLAG("bAccountTrack"), FLAG("bNup"), FLAG("bNupBorder_ui"), FLAG("bRotate180"), FLAG("bStopBlankPaper"),
    FLAG("bChapterMode"), FLAG("bBookletBorder"), FLAG("bPosterBorder"), FLAG("bBinding"),
    FLAG("bBindingSame"), FLAG("byBindingUnit"), FLAG("bImgShift"), FLAG("byImageShiftUnit"), FLAG("bStaple"),
    FLAG("bPunch"), FLAG("bCenterStapleFold"), FLAG("bCenterErase"), FLAG("bFolding"), FLAG("bMusenToji"),
    FLAG("bTrim"), FLAG("bLayout"), FLAG("bPageLoop"), FLAG("bPileMode"), FLAG("bTandem"), FLAG("bFrontCover"),
    FLAG("bBackCover"), FLAG("bOHP"), FLAG("CoverPrinter.bSeparator"), FLAG("bWmk"), FLAG("WmkInfo.bBkGrnd"),
    FLAG("WmkInfo.bFstPg"), FLAG("WmkInfo.bMultiStamp"), FLAG("bHeadFooter"), FLAG("bNumbering"),
    FLAG("bDateStamp"), FLAG("bPageStamp"), FLAG("bHFE_PrintHeader"), FLAG("bHFE_PrintFooter"),
    FLAG("bCopyProtect"), FLAG("bStamp"), FLAG("bTimeDate"), FLAG("bSerialNo"), FLAG("bDistributionNumber"),
    FLAG("bJobNumber"), FLAG("DateTimePageNo.bDateTime"), FLAG("DateTimePageNo.bPageNo"),
    FLAG("DateTimePageNo.bPN_PrintCoverCK"), FLAG("CP_DateTime.bTimeFormat"), FLAG("DPE_DateTime.bTimeFormat"),
    FLAG("bOverlay"), FLAG("bCreateForm"), FLAG("bGlossyMode"), FLAG("bTonerSave"), FLAG("bPoint4Char"),
    FLAG("bDiminBarcode"), FLAG("bColorSeparation"), FLAG("bSmoothing"), FLAG("bThinning"), FLAG("bPrintBlack"),
    FLAG("bEdgeType"), FLAG("bMatchPaperColor"), FLAG("bPPTRmvWhiteBkg"), FLAG("bRectOutMode"),
    FLAG("bDraftPrint"), FLAG("nLowDensity"), FLAG("nPosterMarginLine"), FLAG("bHFE_Digit"),
    FLAG("bDigit"), FLAG("nTTFont"),
    // The check boxes of the Settings page and the Acquisition Setting
    // dialog, printer-wide.
    FLAG("InitialSetting.EMFSpool"), FLAG("InitialSetting.DisplayConstMsg"), FLAG("InitialSetting.UseServerForm"),
    FLAG("InitialSetting.FirstSheetAll"), FLAG("InitialSetting.HardSecurityMode"),
    FLAG("AcquistionSetting.AutoAcquisition"),
    // The members the layout page writes for the rendering core: 1 a frame
    // around n-up pages or a booklet's, 2 the poster's margin line.
    {"bNupBorder", MRK_SPAN, 0, 2},
    // Radio pairs: parallel or stretched binding margins, graphics coloured
    // as text or as images, the copy-protect pattern or stamp composite, a
    // fixed or a registered stamp string.
    FLAG("nBindingMode"), FLAG("nColorGraphics"), FLAG("bCompositeMethod"), FLAG("nStampType"),
    // The Print Position dialog's radios: top edge 0, centre 1, back edge 2.
    {"nPrintPosition", MRK_SPAN, 0, 2},
    // The ICM Setting dialog's methods 2 to 4 (1: the host's) and intents.
    {"ColorICM.nMethod", MRK_SPAN, 1, 4},
    {"ColorICM.nIntent", MRK_SPAN, 1, 4},
    // The choices of the pages' lists.
    CHOICE8("nOutputMethod", "JobRetention"),
    CHOICE8("nNup", "Nup_op"),
    CHOICE8("nPageLayout", "NupStyle_Class0 NupStyle_Class1 NupStyle_Class2"),
    CHOICE8("bPageBorder", "BorderLine"),
    CHOICE8("nBookletOrder", "BookletBinding_Port BookletBinding_Land"),
    CHOICE8("nBinding", "BindingEdge_PRN_Portrait BindingEdge_PRN_Landscape BindingEdge_MFP"),
    CHOICE8("nOutputMode", "OutputOrder"),
    CHOICE8("nLayoutMode", "Combination_op"),
    CHOICE8("bPaperArrangement", "PaperArrangement"),
    CHOICE8("nFrontCoverMode", "FrontCover"),
    CHOICE8("nBackCoverMode", "BackCover"),
    CHOICE8("nOHPMode", "OHP_Interleave_op"),
    CHOICE8("CoverPrinter.nSeparatorMode", "SeparatePage"),
    CHOICES("WmkInfo.nStyle", INT16_MIN, INT16_MAX, "WM_Style"),
    CHOICES("WmkInfo.wFrame", 0, UINT16_MAX, "WM_Box"),
    CHOICE8("nNumberingType", "NME_Type"),
    CHOICE8("nNumberingColor", "NME_Color"),
    CHOICE8("nNumberingMode", "NME_PagetoPrint"),
    CHOICE16("nHFE_DevSetting", "HFE_SelectDevSetting"),
    CHOICE8("nHFE_PagetoPrint", "HFE_PagetoPrint"),
    CHOICE16("nHFE_TextColor", "HFE_TextColor"),
    CHOICE8("nFixedStamp", "CPE_String"),
    CHOICE8("nRecordStamp", "CPE_String"),
    CHOICE8("nPattern", "CPE_CP_Effect"),
    CHOICE8("nPatternSize", "CPE_TextSize"),
    CHOICE16("nAngle", "CPE_TextAngle"),
    CHOICE8("nCPE_CP_Placement", "CPE_CP_Placement"),
    CHOICE8("nCPE_SS_Placement", "CPE_SS_Placement"),
    CHOICE8("nBackPattern", "CPE_CP_Pattern"),
    CHOICE16("nCPE_CP_Color", "CPE_CP_Color CPE_CP_Color_2"),
    CHOICE16("nCPE_SS_Color", "CPE_SS_Color CPE_SS_Color_2"),
    CHOICE16("DateTimePageNo.nDT_PagetoPrint", "DPE_DateTimePagetoPrint"),
    CHOICE16("DateTimePageNo.nDT_Color", "DPE_DateTimeColor"),
    CHOICE16("DateTimePageNo.nDT_Position", "DPE_DateTimePosition"),
    CHOICE16("DateTimePageNo.nPN_PrintCover", "DPE_PageNumPrintCover"),
    CHOICE16("DateTimePageNo.nPN_PrintNumColor", "DPE_PageNumColor"),
    CHOICE16("DateTimePageNo.nPN_PrintNumPos", "DPE_PageNumPosition"),
    CHOICES("CP_DateTime.wDateFormat", 0, UINT16_MAX, "DateFormat"),
    CHOICES("CP_DateTime.wTimeFormat", 0, UINT16_MAX, "TimeFormat"),
    CHOICES("DPE_DateTime.wDateFormat", 0, UINT16_MAX, "DateFormat"),
    CHOICES("DPE_DateTime.wTimeFormat", 0, UINT16_MAX, "TimeFormat"),
    CHOICE8("nOverlay", "Ovl_Pages"),
    CHOICE8("nFormLaying", "Ovl_Placement"),
    CHOICE8("nColorMode", "ColorMode"),
    CHOICE8("nColorMatch", "ColorSetting"),
    CHOICE8("nSelectTwoColors", "TwoColors"),
    CHOICE8("byResolution", "Resolution"),
    CHOICE8("nColorPattern", "Pattern"),
    CHOICE8("nCompressMode", "ImageCompression"),
    CHOICE8("nEdgeType", "EdgeType_op"),
    CHOICE8("ColorImage.nColorChg", "Img_RGBColorMatch"),
    CHOICE8("ColorImage.nScreen", "Img_Halftone"),
    CHOICE8("ColorImage.nMkBlack", "Img_RGBGray"),
    CHOICE8("ColorChar.nColorChg", "Text_RGBColorMatch"),
    CHOICE8("ColorChar.nScreen", "Text_Halftone"),
    CHOICE8("ColorChar.nMkBlack", "Text_RGBGray"),
    // Graphics coloured as text or as images take those groups' choices.
    CHOICE8("ColorGraphics.nColorChg", "Graph_RGBColorMatch Img_RGBColorMatch Text_RGBColorMatch"),
    CHOICE8("ColorGraphics.nScreen", "Graph_Halftone Img_Halftone Text_Halftone"),
    CHOICE8("ColorGraphics.nMkBlack", "Graph_RGBGray Img_RGBGray Text_RGBGray"),
    CHOICE16("nCommonRGBColor", "RGBProf"),
    CHOICE16("nSimCMYKGray", "Simu_CMYKGray"),
    CHOICE8("nFontDownLoad", "FontDownload"),
    CHOICE8("AcquistionSetting.CustomAcquisition", "AcquisitionDestination"),
    CHOICE8("Travimeld.Travimeld", "Travimeld"),
    // The Configure page's device options.
    OPTION(1), OPTION(2), OPTION(3), OPTION(4), OPTION(5), OPTION(6), OPTION(7), OPTION(8), OPTION(9), OPTIONS10(1),
    OPTIONS10(2), OPTIONS10(3), OPTIONS10(4), OPTIONS10(5), OPTION(60), OPTION(61), OPTION(62), OPTION(63), OPTION(64),
    // The rows of the font substitution table.
    {"SubFontEntryNum", MRK_SPAN, 0, ODM_FONT_ROWS},
    // The pages' edits, in the record's units (binding margins in whole
    // millimetres and 0.01 inch, image shifts in 0.1 mm and 0.01 inch).
    EDIT16("nBindingUp", "BindShift_Front"),
    EDIT16("nBindingDown", "BindShift_Back"),
    EDIT16("nBindingUp_Inch", "BindShift_Front_Inch"),
    EDIT16("nBindingDown_Inch", "BindShift_Back_Inch"),
    EDIT16("nFrontImgShiftX", "ImgShiftPrn_FrontH"),
    EDIT16("nFrontImgShiftY", "ImgShiftPrn_FrontV"),
    EDIT16("nBackImgShiftX", "ImgShiftPrn_BackH"),
    EDIT16("nBackImgShiftY", "ImgShiftPrn_BackV"),
    EDIT16("nFrontImgShiftX_Inch", "ImgShiftPrn_FrontH_Inch"),
    EDIT16("nFrontImgShiftY_Inch", "ImgShiftPrn_FrontV_Inch"),
    EDIT16("nBackImgShiftX_Inch", "ImgShiftPrn_BackH_Inch"),
    EDIT16("nBackImgShiftY_Inch", "ImgShiftPrn_BackV_Inch"),
    EDIT16("nPageLoopNum", "DivideFinish"),
    {"nMonoBrightness", MRK_EDIT_RANGE, INT8_MIN, INT8_MAX, 0, "ColAdj_Brightness"},
    {"nMonoContrast", MRK_EDIT_RANGE, INT8_MIN, INT8_MAX, 0, "ColAdj_Contrast"},
    {"nCPE_CP_Density", MRK_SPAN, -kCopyProtectDensity, kCopyProtectDensity},
    {"nCPE_CP_Contrast", MRK_SPAN, -kCopyProtectContrast, kCopyProtectContrast},
    {"nCPE_SS_Density", MRK_SPAN, -kCopyProtectDensity, kCopyProtectDensity},
    {"WmkInfo.nAngle", MRK_SPAN, -kWatermarkAngle, kWatermarkAngle},
    {"WmkInfo.ptWmkPos.x", MRK_SPAN, -kWatermarkPosition, kWatermarkPosition},
    {"WmkInfo.ptWmkPos.y", MRK_SPAN, -kWatermarkPosition, kWatermarkPosition},
    // The user-defined papers, in both units.
    {"sizInUserDefPaperMM.cx", MRK_USER_PAPER_WIDTH_MM, INT16_MIN, INT16_MAX},
    {"sizInUserDefPaperMM.cy", MRK_USER_PAPER_LENGTH_MM, INT16_MIN, INT16_MAX},
    {"sizInUserDefPaperIN.cx", MRK_USER_PAPER_WIDTH_IN, INT32_MIN, INT32_MAX},
    {"sizInUserDefPaperIN.cy", MRK_USER_PAPER_LENGTH_IN, INT32_MIN, INT32_MAX},
    {"sizOutUserDefPaperMM.cx", MRK_USER_PAPER_WIDTH_MM, INT16_MIN, INT16_MAX},
    {"sizOutUserDefPaperMM.cy", MRK_USER_PAPER_LENGTH_MM, INT16_MIN, INT16_MAX},
    {"sizOutUserDefPaperIN.cx", MRK_USER_PAPER_WIDTH_IN, INT32_MIN, INT32_MAX},
    {"sizOutUserDefPaperIN.cy", MRK_USER_PAPER_LENGTH_IN, INT32_MIN, INT32_MAX},
    // The watermark's size in points, as the watermark dialog takes it; the
    // watermark lists' entries share the row.
    {"WmkInfo.wSize", MRK_SPAN, 7, 600},
    // Stamps: start pages and numbers.
    {"nNumberingStartNum", MRK_NUMBERING_START, 1, 9999},
    {"DateTimePageNo.nPN_StartPage", MRK_SPAN, 1, kStampStartMax},
    {"DateTimePageNo.nPN_StartNum", MRK_SPAN, 1, kStampStartMax},
    {"dwHFE_StartNumber", MRK_SPAN, 1, kDistributionStartMax},
    {"dwStartNumber", MRK_SPAN, 1, kDistributionStartMax},
    // The densities of the numbering and of grey-scale printing, the
    // smoothing level, as the numbering dialog, the Color Adjustment dialog
    // and the model's list give them.
    CHOICES("nNumberingDensity", 1, 3, "NME_Density"),
    {"nMonoDensity", MRK_EDIT_RANGE, -4, 4, 0, "Dnst_Density"},
    CHOICE8("nSmoothing", "Smoothing_op"),
    // What the rendering core tells apart: the JPEG quality in percent and
    // its sampling (0 4:4:4, 1 4:2:2, 2 4:2:0), the black print, the covers
    // the date and page stamps leave out, the date and time formats.
    {"nJpegCompressRatio", MRK_SPAN, 1, 100},
    {"nJpegSamplingRate", MRK_SPAN, 0, 2},
    FLAG("nPrintBlack"),
    {"nDateStampMode", MRK_SPAN, 0, 2},
    {"nPageStampMode", MRK_SPAN, 0, 2},
    {"nDateFormat", MRK_SPAN, 0, 4},
    {"nTimeFormat", MRK_SPAN, 0, 2},
    // The layout page's members for the rendering core: 1 page a sheet (0 for
    // a booklet), a poster's 2 to 4 sheets a side (1 for none), the booklet's
    // binding order (1 without a booklet).
    {"byNupPages", MRK_SPAN, 0, 1},
    {"byPosterPages", MRK_SPAN, 1, 4},
    CHOICE8("byBookletOrder", "BookletBinding_Port BookletBinding_Land"),
    // The per-page lists: an entry's print type, staple and tab paper, and
    // the list's tab paper size, of the model's lists.
    CHOICES("InterSheet.nPrintType", INT32_MIN, INT32_MAX, "PerPageListPrintType"),
    CHOICES("InterSheet.nStaple", INT16_MIN, INT16_MAX, "PerPageListStaple"),
    FLAG("InterSheet.fgUseTabPaper"),
    CHOICES("InterSheet.TabPaper.nPaperSize", INT32_MIN, INT32_MAX, "TabPaperPaperSize"),
    // The custom papers' entries.
    {"CustomPaper.nWidth", MRK_PAPER_WIDTH, 1, INT32_MAX},
    {"CustomPaper.nLength", MRK_PAPER_LENGTH, 1, INT32_MAX},
    {"CustomPaper.nUnit", MRK_SPAN, 0, 1},
    {"CustomPaper.nPaperId", MRK_SPAN, kFirstCustomId, kLastCustomId},
};

#undef FLAG
#undef CHOICES
#undef CHOICE8
#undef CHOICE16
#undef EDIT16
#undef OPTION
#undef OPTIONS10

bool ModelPaper(int32_t nId) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel || !pModel->PaperSizeList) return false;
  for (const PaperSizeRow *p = pModel->PaperSizeList; p->szKey[0] && p->nValue != 0; ++p)
    if (p->nValue == nId) return true;
  return false;
}

bool ModelResolution(int32_t nValue, bool bHorizontal) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel || !pModel->ResolutionList || !pModel->ResolutionList[0].szKey[0]) return nValue > 0;
  for (const ResolutionRow *p = pModel->ResolutionList; p->szKey[0]; ++p)
    if ((bHorizontal ? p->ResoH : p->ResoV) == nValue) return true;
  return false;
}

// The values of a model list's rows up to its first empty key, as the pages
// fill their choices from it: whether it has any, their span, and whether
// one of them is nValue.
struct ListValues {
  bool bHas = false, bFound = false;
  int32_t nLow = 0, nHigh = 0;
};
template <typename Row>
ListValues WalkList(const Row *pRows, int32_t nValue) {
  ListValues v;
  for (const Row *p = pRows; p && p->szKey[0]; ++p) {
    v.nLow = v.bHas ? std::min(v.nLow, p->nValue) : p->nValue;
    v.nHigh = v.bHas ? std::max(v.nHigh, p->nValue) : p->nValue;
    v.bHas = true;
    v.bFound = v.bFound || p->nValue == nValue;
  }
  return v;
}

// The model's list of a list row; bHas false for the other kinds and for a
// model without the list.
ListValues ModelList(MemberRangeKind kind, int32_t nValue) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel) return {};
  switch (kind) {
    case MRK_IN_TRAY: return WalkList(pModel->InTrayList, nValue);
    case MRK_MEDIA_TYPE: return WalkList(pModel->MediaTypeList, nValue);
    case MRK_OUTPUT_TRAY: return WalkList(pModel->OutputTrayList, nValue);
    case MRK_STAPLE: return WalkList(pModel->StapleList, nValue);
    case MRK_HOLE_PUNCH: return WalkList(pModel->HolePunchList, nValue);
    case MRK_FOLDING: return WalkList(pModel->FoldingList, nValue);
    case MRK_FRONT_COVER_TRAY: return WalkList(pModel->FCoverTrayList, nValue);
    case MRK_BACK_COVER_TRAY: {
      // A booklet's back cover comes from the front cover's tray.
      ListValues v = WalkList(pModel->BCoverTrayList, nValue);
      const ListValues front = WalkList(pModel->FCoverTrayList, nValue);
      if (v.bHas && front.bHas) {
        v.nLow = std::min(v.nLow, front.nLow);
        v.nHigh = std::max(v.nHigh, front.nHigh);
        v.bFound = v.bFound || front.bFound;
      }
      return v;
    }
    case MRK_SEPARATOR_TRAY: return WalkList(pModel->SeparatePageTrayList, nValue);
    case MRK_OHP_TRAY: return WalkList(pModel->OHPIntTrayList, nValue);
    case MRK_MEDIA_WEIGHT: return WalkList(pModel->MediaWeightList, nValue);
    case MRK_MEDIA_COLOR: return WalkList(pModel->MediaColorList, nValue);
    case MRK_PRE_PUNCHED: return WalkList(pModel->MediaPrePunchedList, nValue);
    case MRK_MODEL_PAPER: return WalkList(pModel->PaperSizeList, nValue);
    default: return {};
  }
}

// ---- the option lists of MRK_CHOICES rows

// The Acquisition Setting dialog's destinations: the printer's port (0) or
// the name typed (2).
OptionValueRow g_AcquisitionDestinations[] = {
    {OPTION_VALUE_ROW_SIZE, "DestPrinterPort", 0, 0, 0, {}},
    {OPTION_VALUE_ROW_SIZE, "DestPrinterName", 2, 0, 0, {}},
    {},
};

// A list of rows that begin as option rows do, each of its own size.
template <typename Row>
OptionValueRow *AsOptionRows(Row *pRows) {
  return reinterpret_cast<OptionValueRow *>(pRows);
}

// The lists the pages fill their controls from that the constraint tables
// do not name, or name for another purpose; null where the model has the
// page offer none of the list's choices.
struct PageList {
  const char *pszName;
  OptionValueRow *(*pfnList)();
};
const PageList kPageLists[] = {
    {"JobRetention", [] { return g_Opt_JobRetention; }},
    {"NupStyle_Class0", [] { return g_Opt_NupStyle_Class0; }},
    {"NupStyle_Class1", [] { return g_Opt_NupStyle_Class1; }},
    {"NupStyle_Class2", [] { return g_Opt_NupStyle_Class2; }},
    {"BorderLine", [] { return g_Opt_BorderLine; }},
    {"BookletBinding_Port", [] { return g_Opt_BookletBinding_Port; }},
    {"BookletBinding_Land", [] { return g_Opt_BookletBinding_Land; }},
    // The binding edges: a four-edge binding model's by the sheet's
    // orientation, the others' of the model's list.
    {"BindingEdge_PRN_Portrait",
     [] { return g_pDeviceModel && g_pDeviceModel->BindingEdge ? g_Opt_BindingEdge_PRN_Portrait : nullptr; }},
    {"BindingEdge_PRN_Landscape",
     [] { return g_pDeviceModel && g_pDeviceModel->BindingEdge ? g_Opt_BindingEdge_PRN_Landscape : nullptr; }},
    {"BindingEdge_MFP",
     [] { return g_pDeviceModel && !g_pDeviceModel->BindingEdge ? g_pDeviceModel->BindingEdgeMfpList : nullptr; }},
    // The covers the driver makes, or the printer's own.
    {"FrontCover",
     [] { return g_pDeviceModel && g_pDeviceModel->FCoverPrint ? g_FrontCoverDriverList : g_FrontCoverPrinterList; }},
    {"BackCover",
     [] { return g_pDeviceModel && g_pDeviceModel->BCoverPrint ? g_BackCoverDriverList : g_BackCoverPrinterList; }},
    {"SeparatePage", [] { return g_Opt_SeparatePage; }},
    {"WM_Style", [] { return g_Opt_WM_Style; }},
    {"WM_Box", [] { return g_Opt_WM_Box; }},
    {"NME_Type", [] { return g_Opt_NME_Type; }},
    {"NME_Color", [] { return g_Opt_NME_Color; }},
    {"NME_PagetoPrint", [] { return g_Opt_NME_PagetoPrint; }},
    {"HFE_SelectDevSetting", [] { return &g_Opt_HFE_SelectDevSetting[0].Row; }},
    {"HFE_PagetoPrint", [] { return g_Opt_HFE_PagetoPrint; }},
    {"HFE_TextColor", [] { return g_Opt_HFE_TextColor; }},
    {"CPE_String", [] { return &g_CpeStringList[0].Row; }},
    {"CPE_CP_Effect", [] { return g_Opt_CPE_CP_Effect; }},
    {"CPE_TextSize", [] { return g_Opt_CPE_TextSize; }},
    {"CPE_TextAngle", [] { return g_Opt_CPE_TextAngle; }},
    {"CPE_CP_Placement", [] { return g_Opt_CPE_CP_Placement; }},
    {"CPE_SS_Placement", [] { return g_Opt_CPE_SS_Placement; }},
    {"CPE_CP_Pattern", [] { return &g_CpeCpPatternList[0].Row; }},
    {"CPE_CP_Color", [] { return g_Opt_CPE_CP_Color; }},
    {"CPE_CP_Color_2", [] { return g_Opt_CPE_CP_Color_2; }},
    {"CPE_SS_Color", [] { return g_Opt_CPE_SS_Color; }},
    {"CPE_SS_Color_2", [] { return g_Opt_CPE_SS_Color_2; }},
    {"DPE_DateTimePagetoPrint", [] { return g_Opt_DPE_DateTimePagetoPrint; }},
    {"DPE_DateTimeColor", [] { return g_Opt_DPE_DateTimeColor; }},
    {"DPE_DateTimePosition", [] { return g_Opt_DPE_DateTimePosition; }},
    {"DPE_PageNumPrintCover", [] { return g_Opt_DPE_PageNumPrintCover; }},
    {"DPE_PageNumColor", [] { return g_Opt_DPE_PageNumColor; }},
    {"DPE_PageNumPosition", [] { return g_Opt_DPE_PageNumPosition; }},
    {"DateFormat", [] { return g_Opt_DateFormat; }},
    {"TimeFormat", [] { return g_Opt_TimeFormat; }},
    {"Ovl_Pages", [] { return g_Opt_Ovl_Pages; }},
    {"Ovl_Placement", [] { return g_Opt_Ovl_Placement; }},
    // The colour mode: a list with the two-colour print, else the radios.
    {"ColorMode",
     [] {
       return g_pDeviceModel && g_pDeviceModel->TwoColor ? g_Opt_SelectColor
                                                         : Cst_FindFeatureOptionList("SelectColor_RB", g_pDeviceModel);
     }},
    {"Simu_CMYKGray", [] { return g_SimuCmykGrayList; }},
    {"Smoothing_op", [] { return g_pDeviceModel ? g_pDeviceModel->SmoothingOpList : nullptr; }},
    // The per-page lists' choices; their rows begin as option rows do.
    {"PerPageListPrintType",
     [] { return g_pDeviceModel ? AsOptionRows(g_pDeviceModel->PerPageListPrintTypeList) : nullptr; }},
    {"PerPageListStaple",
     [] { return g_pDeviceModel ? AsOptionRows(g_pDeviceModel->PerPageListStapleList) : nullptr; }},
    {"TabPaperPaperSize",
     [] { return g_pDeviceModel ? AsOptionRows(g_pDeviceModel->TabPaperPaperSizeList) : nullptr; }},
    {"AcquisitionDestination", [] { return g_AcquisitionDestinations; }},
    {"Travimeld", [] { return g_Opt_Travimeld; }},
};

// A list by its name: the pages' own, else the feature's of the constraint
// tables (with the model's lists).
const OptionValueRow *ChoiceList(const char *pszName) {
  for (const PageList &list : kPageLists)
    if (strcmp(list.pszName, pszName) == 0) return list.pfnList();
  return Cst_FindFeatureOptionList(pszName, g_pDeviceModel);
}

// The values of the lists a row names, as WalkList walks one list.
ListValues WalkChoices(const char *pszLists, int32_t nValue) {
  ListValues v;
  for (const char *p = pszLists; p && *p;) {
    const char *pEnd = strchr(p, ' ');
    const size_t cch = pEnd ? size_t(pEnd - p) : strlen(p);
    char szName[CST_ANSI_KEYWORD_SIZE + 1] = {};
    if (cch < sizeof szName) {
      memcpy(szName, p, cch);
      OptionValueRow *pList = const_cast<OptionValueRow *>(ChoiceList(szName));
      for (int i = 0; const OptionValueRow *pRow = Cst_ListRow(pList, i); ++i) {
        const int32_t nRow = pRow->nValue;  // rows of 145 and 146 bytes lie at odd addresses
        v.nLow = v.bHas ? std::min(v.nLow, nRow) : nRow;
        v.nHigh = v.bHas ? std::max(v.nHigh, nRow) : nRow;
        v.bHas = true;
        v.bFound = v.bFound || nRow == nValue;
      }
    }
    p = pEnd ? pEnd + 1 : nullptr;
  }
  return v;
}

// ---- the edit ranges of MRK_EDIT_RANGE rows

// A binding margin in whole millimetres, or in 0.01 inch, of one side's
// range: typed within the range in its unit, or converted from the other
// unit typed within its range.
void BindingSideSpan(const UiValueRange &range, bool bInch, int32_t *pnMin, int32_t *pnMax) {
  const int nInchMin = Ui_BindingInchMinimum(range.nMin), nInchMax = Ui_BindingInchMaximum(range.nMax);
  if (bInch) {
    *pnMin = std::min(nInchMin, Ui_BindingMmToInch(range.nMin));
    *pnMax = std::max(nInchMax, Ui_BindingMmToInch(range.nMax));
  } else {
    *pnMin = std::min(range.nMin, Ui_BindingInchToMm(nInchMin));
    *pnMax = std::max(range.nMax, Ui_BindingInchToMm(nInchMax));
  }
}

// The front margin's span; the back margin's also takes the front's, which
// the dialog copies to it for one-sided printing and the same margin.
void BindingSpan(bool bBack, bool bInch, int32_t *pnMin, int32_t *pnMax) {
  BindingSideSpan(g_UiRanges.BindShiftFront, bInch, pnMin, pnMax);
  if (!bBack) return;
  int32_t nMin = 0, nMax = 0;
  BindingSideSpan(g_UiRanges.BindShiftBack, bInch, &nMin, &nMax);
  *pnMin = std::min(*pnMin, nMin);
  *pnMax = std::max(*pnMax, nMax);
}

// An image shift in 0.1 mm, or in 0.01 inch, the same way.
void ShiftSpan(const UiValueRange &range, bool bInch, int32_t *pnMin, int32_t *pnMax) {
  int nInchMin = 0, nInchMax = 0;
  Ui_ShiftInchLimits(range.nMin, range.nMax, &nInchMin, &nInchMax);
  if (bInch) {
    *pnMin = std::min(nInchMin, Ui_ShiftTenthMmToInch(range.nMin));
    *pnMax = std::max(nInchMax, Ui_ShiftTenthMmToInch(range.nMax));
  } else {
    *pnMin = std::min(range.nMin, Ui_ShiftInchToTenthMm(nInchMin));
    *pnMax = std::max(range.nMax, Ui_ShiftInchToTenthMm(nInchMax));
  }
}

// The Color Adjustment dialog's brightness or contrast: the model's range
// rounded toward zero to the dialog's step of 5. False without the range.
bool AdjustSpan(bool bContrast, int32_t *pnMin, int32_t *pnMax) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel) return false;
  const int32_t nMin = bContrast ? pModel->ContrastMin : pModel->BrightnessMin;
  const int32_t nMax = bContrast ? pModel->ContrastMax : pModel->BrightnessMax;
  if (nMin > nMax || (nMin == 0 && nMax == 0)) return false;
  constexpr int32_t kStep = 5;
  *pnMin = nMin / kStep * kStep;
  *pnMax = nMax / kStep * kStep;
  return true;
}

// The number of values of the device option of a slot (from 0); 0 without
// the option.
int DeviceOptionValues(int nSlot) {
  for (const DeviceOptionRow *p = g_pDeviceOptionTable; p && p->szKey[0]; ++p) {
    if (p->nIndex != nSlot) continue;
    int n = 0;
    while (p->pValues && p->pValues[n].szKey[0]) ++n;
    return n;
  }
  return 0;
}

// The edit range of a name; false for an unknown name.
bool EditRange(const char *pszName, int32_t *pnMin, int32_t *pnMax) {
  const struct {
    const char *pszName;
    const UiValueRange *pShift;
  } kShifts[] = {
      {"ImgShiftPrn_FrontH", &g_UiRanges.ImgShiftFrontH},
      {"ImgShiftPrn_FrontV", &g_UiRanges.ImgShiftFrontV},
      {"ImgShiftPrn_BackH", &g_UiRanges.ImgShiftBackH},
      {"ImgShiftPrn_BackV", &g_UiRanges.ImgShiftBackV},
  };
  const std::string name = pszName ? pszName : "";
  const std::string kInch = "_Inch";
  const bool bInch = name.size() > kInch.size() && name.compare(name.size() - kInch.size(), kInch.size(), kInch) == 0;
  const std::string base = bInch ? name.substr(0, name.size() - kInch.size()) : name;
  if (base == "BindShift_Front" || base == "BindShift_Back") {
    BindingSpan(base == "BindShift_Back", bInch, pnMin, pnMax);
    return true;
  }
  for (const auto &shift : kShifts)
    if (base == shift.pszName) {
      ShiftSpan(*shift.pShift, bInch, pnMin, pnMax);
      return true;
    }
  if (name == "DivideFinish") {
    *pnMin = g_UiRanges.DivideFinish.nMin;
    *pnMax = g_UiRanges.DivideFinish.nMax;
    return true;
  }
  if (name == "Dnst_Density") {
    const DeviceModel *pModel = g_pDeviceModel;
    if (!pModel || pModel->DensityMin > pModel->DensityMax || (pModel->DensityMin == 0 && pModel->DensityMax == 0))
      return false;
    *pnMin = pModel->DensityMin;
    *pnMax = pModel->DensityMax;
    return true;
  }
  if (name == "ColAdj_Brightness" || name == "ColAdj_Contrast")
    return AdjustSpan(name == "ColAdj_Contrast", pnMin, pnMax);
  return false;
}

// The model's user-defined paper range of one dimension in 0.1 mm: the
// limits of its "UserPaper" row, which the User Defined Paper dialog holds
// the size to, widened by the edit range an application's paper size is held
// to when the model gives the two apart. False without a range.
bool UserPaperRange(bool bLength, int32_t *pnLow, int32_t *pnHigh) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel) return false;
  int32_t nLow = pModel->UserPaperRowLimits[bLength ? 2 : 0], nHigh = pModel->UserPaperRowLimits[bLength ? 3 : 1];
  bool bHas = nHigh > 0 && nLow <= nHigh;
  const int32_t nEditLow = bLength ? pModel->UserPaperLengthMin : pModel->UserPaperWidthMin;
  const int32_t nEditHigh = bLength ? pModel->UserPaperLengthMax : pModel->UserPaperWidthMax;
  if (nEditHigh > 0 && nEditLow <= nEditHigh) {
    nLow = bHas ? std::min(nLow, nEditLow) : nEditLow;
    nHigh = bHas ? std::max(nHigh, nEditHigh) : nEditHigh;
    bHas = true;
  }
  if (!bHas) return false;
  *pnLow = nLow;
  *pnHigh = nHigh;
  return true;
}

} // namespace

const MemberRange *Es_MemberRanges(size_t *pnRows) {
  if (pnRows) *pnRows = sizeof kRanges / sizeof kRanges[0];
  return kRanges;
}

namespace {

// The lowest and highest value of the row's kind, without its unknown.
void KindSpan(const MemberRange &row, int32_t *pnMin, int32_t *pnMax) {
  *pnMin = row.nMin;
  *pnMax = row.nMax;
  const DeviceModel *pModel = g_pDeviceModel;
  switch (row.kind) {
    case MRK_COPIES:
      if (pModel && pModel->CopiesMax > 0) {
        *pnMin = pModel->CopiesMin > 0 ? pModel->CopiesMin : 1;
        *pnMax = pModel->CopiesMax;
      }
      break;
    case MRK_PAPER_WIDTH:
    case MRK_PAPER_LENGTH: {
      // The model's range is in tenths of a millimetre.
      const bool bWidth = row.kind == MRK_PAPER_WIDTH;
      const int32_t nLow = pModel ? (bWidth ? pModel->UserPaperWidthMin : pModel->UserPaperLengthMin) : 0;
      const int32_t nHigh = pModel ? (bWidth ? pModel->UserPaperWidthMax : pModel->UserPaperLengthMax) : 0;
      if (nHigh > 0 && nLow <= nHigh) {
        *pnMin = nLow * 100;
        *pnMax = nHigh * 100;
      }
      break;
    }
    case MRK_NUMBERING_START:
      if (pModel && pModel->NmeStartNumberMax > 0 && pModel->NmeStartNumberMin <= pModel->NmeStartNumberMax) {
        *pnMin = pModel->NmeStartNumberMin;
        *pnMax = pModel->NmeStartNumberMax;
      }
      break;
    case MRK_USER_PAPER_WIDTH_MM:
    case MRK_USER_PAPER_LENGTH_MM:
    case MRK_USER_PAPER_WIDTH_IN:
    case MRK_USER_PAPER_LENGTH_IN: {
      const bool bLength = row.kind == MRK_USER_PAPER_LENGTH_MM || row.kind == MRK_USER_PAPER_LENGTH_IN;
      int32_t nLow = 0, nHigh = 0;
      if (!UserPaperRange(bLength, &nLow, &nHigh)) break;
      if (row.kind == MRK_USER_PAPER_WIDTH_IN || row.kind == MRK_USER_PAPER_LENGTH_IN) {
        // The inch size the dialog stores: typed within the range in inches,
        // or converted from the millimetres typed within it.
        auto inch = pModel->PaperSizeFigureMFP ? Odm_TenthMmToThousandthInch : Odm_TenthMmToHundredthInch;
        nLow = inch(nLow);
        nHigh = inch(nHigh);
      }
      *pnMin = nLow;
      *pnMax = nHigh;
      break;
    }
    case MRK_CHOICES: {
      const ListValues list = WalkChoices(row.pszSource, 0);
      if (list.bHas) {
        *pnMin = list.nLow;
        *pnMax = list.nHigh;
      }
      break;
    }
    case MRK_EDIT_RANGE: {
      int32_t nLow = 0, nHigh = 0;
      if (EditRange(row.pszSource, &nLow, &nHigh) && nLow <= nHigh) {
        *pnMin = nLow;
        *pnMax = nHigh;
      }
      break;
    }
    case MRK_DEVICE_OPTION: {
      // The slot's number ends the member's name.
      const char *pNumber = row.pszMember + strlen(row.pszMember);
      while (pNumber > row.pszMember && pNumber[-1] >= '0' && pNumber[-1] <= '9') --pNumber;
      const int nValues = DeviceOptionValues(atoi(pNumber) - 1);
      if (nValues > 0) {
        *pnMin = 0;
        *pnMax = nValues - 1;
      }
      break;
    }
    default: {
      const ListValues list = ModelList(row.kind, 0);
      if (list.bHas) {
        *pnMin = list.nLow;
        *pnMax = list.nHigh;
      }
      break;
    }
  }
}

} // namespace

void Es_MemberSpan(const MemberRange &row, int32_t *pnMin, int32_t *pnMax) {
  KindSpan(row, pnMin, pnMax);
  if (row.nUnknown) {
    *pnMin = std::min(*pnMin, row.nUnknown);
    *pnMax = std::max(*pnMax, row.nUnknown);
  }
}

BOOL Es_MemberValueAllowed(const char *pszMember, int32_t nValue) {
  if (!pszMember) return TRUE;
  for (const MemberRange &row : kRanges) {
    if (strcmp(row.pszMember, pszMember) != 0) continue;
    if (row.nUnknown && nValue == row.nUnknown) return TRUE;
    int32_t nMin = 0, nMax = 0;
    KindSpan(row, &nMin, &nMax);
    if (nValue < nMin || nValue > nMax) return FALSE;
    switch (row.kind) {
      case MRK_PAPER_ID:
        return nValue == PAPER_ID_USER_DEFINED || (nValue >= kFirstCustomId && nValue <= kLastCustomId) ||
               (nValue >= kFirstFormId && nValue <= kLastFormId) || ModelPaper(nValue);
      case MRK_RESOLUTION_H: return ModelResolution(nValue, true);
      case MRK_RESOLUTION_V: return ModelResolution(nValue, false);
      case MRK_IN_TRAY:
      case MRK_MEDIA_TYPE:
      case MRK_OUTPUT_TRAY:
      case MRK_STAPLE:
      case MRK_HOLE_PUNCH:
      case MRK_FOLDING:
      case MRK_FRONT_COVER_TRAY:
      case MRK_BACK_COVER_TRAY:
      case MRK_SEPARATOR_TRAY:
      case MRK_OHP_TRAY:
      case MRK_MEDIA_WEIGHT:
      case MRK_MEDIA_COLOR:
      case MRK_PRE_PUNCHED:
      case MRK_MODEL_PAPER: {
        const ListValues list = ModelList(row.kind, nValue);
        return !list.bHas || list.bFound;
      }
      case MRK_CHOICES: {
        const ListValues list = WalkChoices(row.pszSource, nValue);
        return !list.bHas || list.bFound;
      }
      default: return TRUE;
    }
  }
  return TRUE;
}

BOOL Es_MemberFieldValueAllowed(const char *pszMember, int32_t nValue, int cb, BOOL bSigned) {
  if (cb == 1) nValue = bSigned ? static_cast<int8_t>(nValue) : static_cast<uint8_t>(nValue);
  else if (cb == 2) nValue = bSigned ? static_cast<int16_t>(nValue) : static_cast<uint16_t>(nValue);
  return Es_MemberValueAllowed(pszMember, nValue);
}
