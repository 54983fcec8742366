// The settings list of the Edit Easy Set dialog: the rows of each group from
// a preset's settings and lists, and the tab control and list view that
// show them.
#include "presets/summary.h"

#include <win/commctrl.h>
#include <win/wcrt.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include <algorithm>
#include <cstring>

#include "constraints/feature_controls.h"
#include "device_lists.h"
#include "device_model.h"
#include "form_file.h"
#include "dproc.h"
#include "module_path.h"
#include "option_tables.h"
#include "overlay/form_lists.h"
#include "page_rules.h"
#include "preview/paper_view.h"
#include "presets/preset_dialogs.h"
#include "section_loaders.h"
#include "settings_file/settings_sections.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "xdt_reader.h"
#include "xdt_sections.h"
#include "dialog_helpers.h"
#include "sheet_state.h"

namespace {

// kTextCch equals the size of ShowSettingRow's text, which Es_GetShowSettingText fills and cuts at
// 259 units.
constexpr int kTabs = 1915, kList = 1916, kTextCch = 260;

// One key and its display text, read from the Easy_ShowSetting section of the XDT file.
struct ShowSettingRow {
  char szKey[260];
  WCHAR szText[260];
};
// The loaded table: one GlobalAlloc block of g_nRows rows. Each load replaces it and
// Es_FreeShowSettingTable releases it. While it is empty, every Label is empty.
ShowSettingRow *g_pRows = nullptr;
int g_nRows = 0;

// Looks the key up in the loaded table; an unknown key gives an empty string.
std::u16string Label(const char *pszKey) {
  WCHAR sz[kTextCch] = {};
  Es_GetShowSettingText(pszKey, sz);
  return sz;
}

// Widens each byte to the code unit of the same value, with no code-page conversion. It stops at a
// NUL or after cchMax bytes, so an unterminated fixed field is read to its full size.
std::u16string Wide(const char *psz, size_t cchMax) {
  std::u16string s;
  for (size_t i = 0; i < cchMax && psz[i]; ++i) s.push_back(char16_t(static_cast<unsigned char>(psz[i])));
  return s;
}
template <size_t N>
std::u16string Field(const WCHAR (&field)[N]) {
  return std::u16string(field, wcsnlen(field, N));
}
// With the format u"%d%%", the value 150 becomes "150%".
std::u16string Number(int n, const char16_t *pszFormat = u"%d") {
  WCHAR sz[32];
  wsprintfW(sz, pszFormat, n);
  return sz;
}
// Hundredths as "%d.%02d", tenths as "%d.%01d".
std::u16string Fixed(int n, int nDigits) {
  const int nScale = nDigits == 2 ? 100 : 10;
  WCHAR sz[32];
  wsprintfW(sz, nDigits == 2 ? u"%s%d.%02d" : u"%s%d.%01d", n < 0 ? u"-" : u"", std::abs(n) / nScale,
            std::abs(n) % nScale);
  return sz;
}

// The text of the row of a list whose value is nValue; empty when none.
std::u16string ListText(const OptionValueRow *pList, int nValue) {
  for (int i = 0; pList; ++i) {
    const OptionValueRow *p = Cst_ListRow(const_cast<OptionValueRow *>(pList), i);
    if (!p) break;
    int32_t nRowValue;
    memcpy(&nRowValue, reinterpret_cast<const BYTE *>(p) + offsetof(OptionValueRow, nValue), sizeof nRowValue);
    if (nRowValue != nValue) continue;
    uint32_t cbRow;
    memcpy(&cbRow, p, sizeof cbRow);
    // Rows of the short-text kinds hold 32 units of text, the others 48.
    const size_t cch = cbRow == OPTION_TEXT_ROW_SIZE || cbRow == IN_TRAY_ROW_SIZE || cbRow == TRAY_MEDIA_ROW_SIZE ||
                               cbRow == RESOLUTION_ROW_SIZE
                           ? 32
                           : 48;
    // 49 zeroed units leave a terminator after the longest text, which is 48 units.
    WCHAR sz[49] = {};
    memcpy(sz, reinterpret_cast<const BYTE *>(p) + offsetof(OptionValueRow, szText), cch * sizeof(WCHAR));
    return std::u16string(sz, wcsnlen(sz, cch));
  }
  return u"";
}
// Finds the feature's list in the device model by feature name.
std::u16string Option(const char *pszFeature, int nValue) {
  return ListText(Cst_FindFeatureOptionList(pszFeature, g_pDeviceModel), nValue);
}
std::u16string Option(const OptionValueRow *pList, int nValue) { return ListText(pList, nValue); }

// Appends summary rows to the vector pOut. The references returned by Add, Switch and Value point
// into that vector and hold only until the next push, so callers set any extra columns straight
// away.
struct Rows {
  std::vector<SummaryRow> *pOut;
  SummaryRow &Add(const char *pszKey, int nIndent = 0, int nImage = 0) {
    SummaryRow row{};
    row.key = pszKey;
    // Column 0 is the label looked up from the key; the key itself is not put into the list view.
    row.columns[0] = Label(pszKey);
    row.nIndent = nIndent;
    row.nImage = nImage;
    pOut->push_back(row);
    return pOut->back();
  }
  // A switch row: its image by the member, and its values.
  SummaryRow &Switch(const char *pszKey, int nOn, int nIndent = 0) { return Add(pszKey, nIndent, nOn ? 2 : 1); }
  SummaryRow &Value(const char *pszKey, const std::u16string &value, int nIndent = 0) {
    SummaryRow &row = Add(pszKey, nIndent);
    row.columns[1] = value;
    return row;
  }
  // A keyless row with empty columns. Es_BuildSummaryRows fills it with dashes in the watermark
  // and quality groups, and the list marks it with lParam 1.
  void Separator() {
    SummaryRow row{};
    row.bSeparator = TRUE;
    pOut->push_back(row);
  }
};

// When no model is loaded, a zero-filled model is returned, so every feature flag reads as off and
// every list pointer as null.
const DeviceModel &Model() {
  static const DeviceModel kNone = {};
  return g_pDeviceModel ? *g_pDeviceModel : kNone;
}

// The paper size's name, with the size of a user or custom paper.
std::u16string PaperText(PageContext *pPage, const OEMDEV &r, BOOL bOutput) {
  const int nId = bOutput ? r.nOutPaperSize : r.nPaperSize;
  // Output sizes that match the document's size are named from the OutPaperSize list, without
  // dimensions. The counterpart value is first resolved to a real size through
  // Dev_GetEffectiveOutPaperSize.
  if (bOutput && (nId == OUT_PAPER_SAME_AS_DOC_1 || nId == OUT_PAPER_SAME_AS_DOC_2))
    return Option("OutPaperSize", nId);
  const int nShown = bOutput && nId == OUT_PAPER_COUNTERPART
                         ? Dev_GetEffectiveOutPaperSize(g_pDeviceModel, r.nPaperSize, nId)
                         : nId;
  WCHAR szName[PAPER_NAME_CCH] = {};
  BYTE byUnit = 0;
  Page_GetPaperSizeName(nShown, pPage, szName, bOutput ? 2 : 0, &byUnit);
  std::u16string text = szName;
  // Dimensions follow the name only for the user-defined size, form sizes and the custom range.
  // Standard sizes return the bare name.
  const BOOL bUser = nShown == PAPER_ID_USER_DEFINED || (nShown & PAPER_ID_FORM_BIT) ||
                     (nShown >= PAPER_ID_CUSTOM_FIRST && nShown <= PAPER_ID_CUSTOM_LAST);
  if (!bUser) return text;
  // The user size's unit is the preset's own.
  if (nShown == PAPER_ID_USER_DEFINED) byUnit = bOutput ? r.byUnitOutUserDefPaper : r.byUnitInUserDefPaper;
  int nWidth = bOutput ? r.sizOutPaper.cx : r.sizPaper.cx, nLength = bOutput ? r.sizOutPaper.cy : r.sizPaper.cy;
  WCHAR sz[96];
  // Sizes are in tenths of a millimetre. In inches they are rounded to hundredths, or to
  // thousandths for PaperSizeFigureMFP models. For example, 2159 gives (215900 + 127) / 254 = 850,
  // shown as "8.50", or 8500, shown as "8.500". In millimetres, 2159 shows as "215.9mm".
  if (byUnit) {
    const int nUnits = Model().PaperSizeFigureMFP ? 1000 : 100;
    int nW = (nWidth * nUnits + 127) / 254, nL = (nLength * nUnits + 127) / 254;
    // The user-defined size takes its stored inch figures directly instead of converting the
    // metric ones.
    if (nShown == PAPER_ID_USER_DEFINED) {
      nW = bOutput ? r.sizOutUserDefPaperIN.cx : r.sizInUserDefPaperIN.cx;
      nL = bOutput ? r.sizOutUserDefPaperIN.cy : r.sizInUserDefPaperIN.cy;
    }
    const char16_t *pszFormat = nUnits == 1000 ? u"%d.%03d" : u"%d.%02d";
    WCHAR szW[24], szL[24];
    wsprintfW(szW, pszFormat, nW / nUnits, nW % nUnits);
    wsprintfW(szL, pszFormat, nL / nUnits, nL % nUnits);
    wsprintfW(sz, u"%s (%sx%s%s)", szName, szW, szL, u"\"");
  } else {
    wsprintfW(sz, u"%s (%sx%smm)", szName, Fixed(nWidth, 1).c_str(), Fixed(nLength, 1).c_str());
  }
  return sz;
}

// The tray paper entry the Basic group shows, or null.
const TrayPaperInfo *TrayPaper(const OEMDEV &r) {
  // Source value 7 with MediaTypeDetail uses the preset's PTInfoAuto entry. Otherwise the first
  // ten InTrayList rows are scanned, up to an empty key. The index of the row whose value equals
  // the default source picks the matching PTInfoEach entry.
  if (r.nDefaultSource == 7 && Model().MediaTypeDetail) return &r.PTInfoAuto;
  if (!Model().PaperSourceTraySetting) return nullptr;
  for (int i = 0; i < 10; ++i) {
    const InTrayRow *p = Model().InTrayList ? &Model().InTrayList[i] : nullptr;
    if (!p || !p->szKey[0]) break;
    int32_t nValue;
    memcpy(&nValue, reinterpret_cast<const BYTE *>(p) + offsetof(OptionValueRow, nValue), sizeof nValue);
    if (nValue == r.nDefaultSource) return &r.PTInfoEach[i];
  }
  return nullptr;
}

void Basic(Rows &rows, PageContext *pPage, const OEMDEV &r) {
  const DeviceModel &m = Model();
  rows.Value("ES_Orientation", Label(r.nOrientation == 1 ? "ES_Portrait" : "ES_Landscape"));
  rows.Value("ES_PaperSize", PaperText(pPage, r, FALSE));
  rows.Value("ES_OutPaperSize", PaperText(pPage, r, TRUE));
  // Column 1 says automatic or manual; column 2 always shows the scale, such as "100%".
  rows.Value("ES_Zoom", Label(r.bScaleAuto ? "ES_ZoomAuto" : "ES_ZoomManual")).columns[2] = Number(r.nScale, u"%d%%");
  rows.Value("ES_InTray", Option("InTray", r.nDefaultSource));
  rows.Value("ES_MediaType", Option("MediaType", r.nMediaType));
  if (const TrayPaperInfo *pTray = TrayPaper(r)) {
    // Media weight, colour and pre-punched rows appear only when a tray entry exists and the model
    // has that feature.
    const TrayPaperInfo tray = *pTray;
    if (m.MediaWeight) rows.Value("ES_MediaWeight", ListText(reinterpret_cast<const OptionValueRow *>(m.MediaWeightList), tray.nPaperWeight));
    if (m.MediaColor) rows.Value("ES_MediaColor", ListText(reinterpret_cast<const OptionValueRow *>(m.MediaColorList), tray.nPaperColor));
    if (m.MediaPrePunched)
      rows.Value("ES_MediaPrePunched",
                 ListText(reinterpret_cast<const OptionValueRow *>(m.MediaPrePunchedList), tray.nPaperPrePunched));
  }
  rows.Value("ES_Copies", Number(r.nCopies));
  rows.Switch("ES_Collate", r.bCollate);
  if (m.JobOffset) rows.Switch("ES_JobOffset", r.bJobOffset);
  if (m.PaperOption1) rows.Switch("ES_PaperOption1", r.bPaperOption1);
  if (m.PaperOption2) rows.Switch("ES_PaperOption2", r.bPaperOption2);
}

void Layout(Rows &rows, PageContext *pPage, const OEMDEV &r) {
  const DeviceModel &m = Model();
  // Nup values 7 to 9 count as poster. Their layout name shows only on models with Poster, and the
  // style and border rows are replaced by the poster margin line.
  const BOOL bPoster = r.nNup >= 7 && r.nNup <= 9;
  std::u16string nup;
  if (!bPoster || m.Poster) {
    const NupOptionRow *pNup = Ui_GetNupOptionTable(pPage, nullptr);
    nup = ListText(pNup ? &pNup->Row : nullptr, r.nNup);
  }
  rows.Switch("ES_Nup", r.bNup).columns[1] = nup;
  if (!bPoster) {
    rows.Value("ES_NupStyle", Option("NupStyle", r.nPageLayout), 1);
    rows.Switch("ES_BorderLine", r.bNupBorder_ui, 1).columns[1] = Option(g_Opt_BorderLine, r.bPageBorder);
  }
  if (m.AdhesiveBind) rows.Switch("ES_AdhesiveBind", r.bMusenToji);
  if (bPoster) rows.Switch("ES_PosterMarginLine", r.nPosterMarginLine, 1);
  if (m.Engine2in1) rows.Switch("ES_Combination", r.bLayout).columns[1] = Option("Combination_op", r.nLayoutMode);
  rows.Switch("ES_Rotate180", r.bRotate180);
  rows.Switch("ES_SaveBlankPaper", r.bStopBlankPaper);
  if (m.Chapter) {
    rows.Switch("ES_Chapter", r.bChapterMode);
    rows.Value("ES_ChapterText", Wide(r.szChapterPage, sizeof r.szChapterPage), 1);
  }
  rows.Value("ES_DoubleSides", Option("DoubleSides", r.nDuplex));
  if (m.BookletPrint && r.nDuplex == 3) {
    rows.Value("ES_BookletBinding",
               Option(r.nOrientation == 1 ? g_Opt_BookletBinding_Port : g_Opt_BookletBinding_Land, r.nBookletOrder));
    rows.Switch("ES_BookletBorder", r.bBookletBorder, 1);
  }
  if (m.BindingEdge) {
    // Models with BindingEdge show the edge list chosen by sheet orientation, and only when Nup is
    // off or at most 5. All other models always use the MFP list.
    if (r.nNup <= 5 || !r.bNup)
      rows.Value("ES_BindingEdge", Option(Page_IsSheetLandscape(&r)
                                              ? "BindingEdge_PRN_Landscape"
                                              : "BindingEdge_PRN_Portrait",
                                          r.nBinding));
  } else {
    rows.Value("ES_BindingEdge", Option(CST_BINDING_EDGE_MFP, r.nBinding));
  }
  if (m.BindingShift) {
    rows.Switch("ES_BindingShift", r.bBinding);
    rows.Value("ES_BindShift_Mode", Label(r.nBindingMode ? "ES_BindShift_Auto" : "ES_BindShift_Parallel"), 1);
    rows.Value("ES_BindShift_Unit", Label(r.byBindingUnit ? "ES_BindShift_Inch" : "ES_BindShift_MM"), 1);
    // Inch shifts are hundredths shown with two decimals, so 125 shows "1.25". Millimetre shifts
    // show as whole numbers.
    rows.Value("ES_BindShift_Front", r.byBindingUnit ? Fixed(r.nBindingUp_Inch, 2) : Number(r.nBindingUp), 1);
    rows.Value("ES_BindShift_Back", r.byBindingUnit ? Fixed(r.nBindingDown_Inch, 2) : Number(r.nBindingDown), 1);
    rows.Switch("ES_BindShift_Same", r.bBindingSame, 1);
  }
  if (m.ImageShift) {
    const BOOL bInch = r.byImageShiftUnit != 0;
    // Image shifts use hundredths of an inch or tenths of a millimetre; 15 in millimetres shows
    // "1.5".
    auto shift = [&](int nMm, int nInch) { return bInch ? Fixed(nInch, 2) : Fixed(nMm, 1); };
    rows.Switch("ES_ImageShift", r.bImgShift);
    rows.Value("ES_ImgShiftPrn_Unit", Label(bInch ? "ES_ImgShiftPrn_Inch" : "ES_ImgShiftPrn_MM"), 1);
    rows.Add("ES_ImgShiftPrn_Front", 1);
    rows.Value("ES_ImgShiftPrn_FrontH", shift(r.nFrontImgShiftX, r.nFrontImgShiftX_Inch), 2);
    rows.Value("ES_ImgShiftPrn_FrontV", shift(r.nFrontImgShiftY, r.nFrontImgShiftY_Inch), 2);
    rows.Add("ES_ImgShiftPrn_Back", 1);
    rows.Value("ES_ImgShiftPrn_BackH", shift(r.nBackImgShiftX, r.nBackImgShiftX_Inch), 2);
    rows.Value("ES_ImgShiftPrn_BackV", shift(r.nBackImgShiftY, r.nBackImgShiftY_Inch), 2);
  }
  if (m.PrintPosition) {
    static const char *const kPositions[] = {"ES_PrnPos_TopEdge", "ES_PrnPos_Center", "ES_PrnPos_BackEdge"};
    // Positions 0 to 2 map to their labels; larger values leave the column empty.
    rows.Value("ES_PrintPositionSetting", r.nPrintPosition < 3 ? Label(kPositions[r.nPrintPosition]) : u"");
  }
}

void Finishing(Rows &rows, const OEMDEV &r) {
  const DeviceModel &m = Model();
  // Each finishing row appears only when the model reports that feature.
  if (m.Staple) rows.Switch("ES_Staple", r.bStaple).columns[1] = Option("Staple_op", r.nStapleMode);
  if (m.HolePunch) rows.Switch("ES_HolePunch", r.bPunch).columns[1] = Option("HolePunch_op", r.nPunchNum);
  if (m.Folding) rows.Switch("ES_Folding", r.bFolding).columns[1] = Option("Folding_op", r.nFoldingMode);
  if (m.CenterStaple) rows.Switch("ES_CenterStaple", r.bCenterStapleFold);
  if (m.CenterErase) rows.Switch("ES_CenterErase", r.bCenterErase);
  if (m.Trim) rows.Switch("ES_Trim", r.bTrim);
  if (m.DivideOutput) {
    rows.Switch("ES_DivideOutput", r.bPageLoop);
    rows.Value("ES_DivideFinish", Number(r.nPageLoopNum), 1);
  }
  if (m.OutputTray) rows.Value("ES_OutputTray", Option("OutputTray", r.nOutBin));
  if (m.OutputOrder) rows.Value("ES_OutputOrder", Option("OutputOrder", r.nOutputMode));
  if (m.PaperArrangement) rows.Value("ES_PaperArrangement", Option("PaperArrangement", r.bPaperArrangement));
  if (m.PileMode) rows.Switch("ES_PileMode", r.bPileMode);
  if (m.Tandem) rows.Switch("ES_Tandem", r.bTandem);
}

void Cover(Rows &rows, const OEMDEV &r) {
  // FCoverPrint models take their cover modes from the driver lists; all others use the printer
  // lists.
  rows.Switch("ES_FrontCover", r.bFrontCover).columns[1] = Option(Model().FCoverPrint ? g_FrontCoverDriverList : g_FrontCoverPrinterList, r.nFrontCoverMode);
  rows.Value("ES_FCoverTray", Option("FCoverTray", r.nFrontCoverTray), 1);
  rows.Switch("ES_BackCover", r.bBackCover).columns[1] = Option(Model().FCoverPrint ? g_BackCoverDriverList : g_BackCoverPrinterList, r.nBackCoverMode);
  rows.Value("ES_BCoverTray", Option("BCoverTray", r.nBackCoverTray), 1);
  const CoverPrinterInfo cover = r.CoverPrinter;
  rows.Switch("ES_SeparatePage", cover.bSeparator).columns[1] = Option(g_Opt_SeparatePage, cover.nSeparatorMode);
  rows.Value("ES_SeparatePageTray", Option("SeparatePageTray", cover.nSeparatorTray), 1);
  if (Model().OHP_Interleave) {
    rows.Switch("ES_OHP_Interleave", r.bOHP).columns[1] = Option("OHP_Interleave_op", r.nOHPMode);
    rows.Value("ES_OHPIntTray", Option("OHPIntTray", r.nOHPTray), 1);
  }
}

// A form file's name with its extension.
std::u16string FileName(const std::u16string &path) {
  // Keeps what follows the last backslash or slash, or the whole text when neither occurs.
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// The form name a form file's header holds; empty when it does not read.
std::u16string FormName(const std::u16string &path) {
  BYTE header[FORM_HEADER_SIZE_V2] = {};
  // Only a header of the version-2 size is read; a file that cannot be read gives an empty name.
  if (!Ovl_ReadFormFileHeader(path.c_str(), header)) return u"";
  FormHeaderInfo info = {};
  Form_GetHeaderInfo(header, &info);
  return Field(info.szName);
}

// The location name of a device form's location number.
std::u16string LocationText(int nLocation) {
  return ListText(reinterpret_cast<const OptionValueRow *>(Model().OvlFormLocationList), nLocation);
}

// An overlay entry in its list's three columns: a form file's name and form
// name, or a device form's name, comment and location.
void EntryColumns(const OverlayListEntry &entry, BOOL bFiles, std::u16string *pColumns) {
  // pColumns must hold three strings; the file case leaves the third untouched.
  if (bFiles) {
    const std::u16string path(entry.szPath, wcsnlen(entry.szPath, 520));
    pColumns[0] = FileName(path);
    pColumns[1] = FormName(path);
  } else {
    pColumns[0] = Wide(entry.Device.szName, sizeof entry.Device.szName);
    pColumns[1] = Wide(entry.Device.szComment, sizeof entry.Device.szComment);
    pColumns[2] = LocationText(entry.Device.nLocation);
  }
}
// The same in one text: "file (form)" or the file alone; "name (comment)
// location" or "name location".
std::u16string EntryText(const OverlayListEntry &entry, BOOL bFiles) {
  std::u16string c[3];
  EntryColumns(entry, bFiles, c);
  if (bFiles) return c[1].empty() ? c[0] : c[0] + u" (" + c[1] + u")";
  return c[1].empty() ? c[0] + u" " + c[2] : c[0] + u" (" + c[1] + u") " + c[2];
}

void Forms(Rows &rows, const SettingsBundle *pBundle, const OEMDEV &r) {
  const WatermarkRecord wm = r.WmkInfo;
  // With the watermark on, the title from its own record is shown. With it off, the name at
  // wWmkListPos in the bundle's order list is shown, when that index lies inside the list.
  SummaryRow &mark = rows.Switch("ES_Watermark", r.bWmk);
  if (r.bWmk) {
    mark.columns[1] = Field(wm.szWmkTitle);
  } else if (pBundle && r.wWmkListPos < pBundle->nWmOrder) {
    WatermarkOrderEntry entry;
    memcpy(&entry, &pBundle->pWmOrder[r.wWmkListPos], sizeof entry);
    mark.columns[1] = Field(entry.szName);
  }
  if (r.bWmk) {
    rows.Value("ES_WM_String", Field(wm.szWmkStr), 1);
    rows.Value("ES_WM_Font", Field(wm.szFontName), 1);
    rows.Value("ES_WM_Style", Option(g_Opt_WM_Style, wm.nStyle), 1);
    rows.Value("ES_WM_Color", Option(g_Opt_WM_Color, int(wm.crColor)), 1);
    rows.Value("ES_WM_Size", Number(wm.wSize), 1);
    rows.Value("ES_WM_Box", Option(g_Opt_WM_Box, wm.wFrame), 1);
    rows.Add("ES_WM_Position", 1);
    rows.Value("ES_WM_Pos_X", Number(wm.ptWmkPos.x), 2);
    rows.Value("ES_WM_Pos_Y", Number(wm.ptWmkPos.y), 2);
    rows.Value("ES_WM_Angle", Number(wm.nAngle), 1);
    rows.Switch("ES_WM_Transparent", wm.bBkGrnd, 1);
    rows.Switch("ES_WM_FirstPage", wm.bFstPg, 1);
    rows.Switch("ES_WM_Repeat", wm.bMultiStamp, 1);
  }
  const BOOL bFiles = Es_OverlayListIsFormFiles();
  if (Model().Overlay) {
    if (bFiles) rows.Switch("ES_Ovl_Create", r.bCreateForm);
    SummaryRow &overlay = rows.Switch("ES_Overlay", r.bOverlay);
    // The overlay entry is named only when overlay is on and the position is non-negative and
    // inside the bundle's overlay list.
    if (r.bOverlay && pBundle && r.nFormListPos >= 0 && uint32_t(r.nFormListPos) < pBundle->nOverlay)
      overlay.columns[1] = EntryText(pBundle->pOverlay[r.nFormListPos], bFiles);
    // Pages and placement apply only to form-file overlays.
    if (bFiles) {
      rows.Value("ES_Ovl_Pages", Option(g_Opt_Ovl_Pages, r.nOverlay), 1);
      rows.Value("ES_Ovl_Placement", Option(g_Opt_Ovl_Placement, r.nFormLaying), 1);
    }
  }
  rows.Separator();
  rows.Add("ES_WMList");
  // Each ordered watermark takes its string from the first record with the same title. It searches
  // the shared list when nKind is non-zero and the user list otherwise. Shared entries also get
  // the sharing label in column 2.
  for (uint32_t i = 0; pBundle && i < pBundle->nWmOrder; ++i) {
    WatermarkOrderEntry entry;
    memcpy(&entry, &pBundle->pWmOrder[i], sizeof entry);
    SummaryRow row{};
    row.columns[0] = Field(entry.szName);
    row.nIndent = 1;
    const WatermarkRecord *pList = entry.nKind ? pBundle->pSharedWm : pBundle->pUserWm;
    const uint32_t nList = entry.nKind ? pBundle->nSharedWm : pBundle->nUserWm;
    for (uint32_t j = 0; pList && j < nList; ++j) {
      WatermarkRecord rec;
      memcpy(&rec, &pList[j], sizeof rec);
      if (Field(rec.szWmkTitle) == row.columns[0]) {
        row.columns[1] = Field(rec.szWmkStr);
        break;
      }
    }
    if (entry.nKind) row.columns[2] = Label("ES_WM_Sharing");
    rows.pOut->push_back(row);
  }
  rows.Separator();
  rows.Add("ES_OvlList");
  // Every overlay entry is listed, with no label key and no indent.
  for (uint32_t i = 0; pBundle && i < pBundle->nOverlay; ++i) {
    SummaryRow row{};
    EntryColumns(pBundle->pOverlay[i], bFiles, row.columns);
    rows.pOut->push_back(row);
  }
}

void Quality(Rows &rows, const OEMDEV &r) {
  const DeviceModel &m = Model();
  if (m.TwoColor) {
    rows.Value("ES_SelectColor", Option("SelectColor", r.nColorMode));
    rows.Value("ES_TwoColors", Option("TwoColors", r.nSelectTwoColors), 1);
  } else {
    // Without TwoColor, colour mode 0 is full colour and any other value is greyscale.
    rows.Value("ES_SelectColor", Label(r.nColorMode == 0 ? "ES_FullColor" : "ES_Grayscale"));
  }
  if (m.Dlg_ColorAdjust) {
    rows.Add("ES_ColorAdjustment");
    rows.Value("ES_ColAdj_Brightness", Number(r.nMonoBrightness), 1);
  }
  rows.Value("ES_ColorSetting", Option("ColorSetting", r.nColorMatch));
  // ICM rows follow only for colour setting 7. Methods or intents outside 1 to 4 leave the value
  // empty, and methods 1 and 2 share one label.
  if (r.nColorMatch == 7) {
    const ColorICMInfo icm = r.ColorICM;
    static const char *const kMethods[] = {"", "ES_ICM_Host", "ES_ICM_Host", "ES_ICM_Printer", "ES_ICM_PrinterCalib"};
    static const char *const kIntents[] = {"", "ES_ICM_Graphics", "ES_ICM_Pictures", "ES_ICM_Proof", "ES_ICM_Match"};
    rows.Value("ES_ICM_Method", icm.nMethod >= 1 && icm.nMethod <= 4 ? Label(kMethods[icm.nMethod]) : u"", 1);
    rows.Value("ES_ICM_Intent", icm.nIntent >= 1 && icm.nIntent <= 4 ? Label(kIntents[icm.nIntent]) : u"", 1);
  }
  rows.Value("ES_Resolution", Option("Resolution", r.byResolution));
  if (m.PatternQuality) rows.Value("ES_Pattern", Option("Pattern", r.nColorPattern));
  if (m.ImageCompression) rows.Value("ES_ImageCompression", Option("ImageCompression", r.nCompressMode));
  if (m.GlossyMode) rows.Switch("ES_GlossyMode", r.bGlossyMode);
  if (m.TonerSave) rows.Switch("ES_TonerSave", r.bTonerSave);
  if (m.Point4Character) rows.Switch("ES_Point4Character", r.bPoint4Char);
  if (m.DiminBarcode) rows.Switch("ES_DiminBarcode", r.bDiminBarcode);
  rows.Separator();
  rows.Add("ES_FontSetting");
  rows.Value("ES_FontDownload", Option("FontDownload", r.nFontDownLoad), 1);
  // The switch is on when nTTFont is 0.
  rows.Switch("ES_FontSubstitute", r.nTTFont == 0, 1);
  rows.Add("ES_FontSubTable", 1);
  // At most 27 substitution pairs are listed, each as the TrueType name followed by the printer
  // font name.
  const int nFonts = std::min<int>(r.SubFontEntryNum, 27);
  for (int i = 0; i < nFonts; ++i) {
    SummaryRow row{};
    row.columns[0] = Wide(r.SubTTFontName[i], sizeof r.SubTTFontName[i]);
    row.columns[1] = Wide(r.SubPrnFontName[i], sizeof r.SubPrnFontName[i]);
    row.nIndent = 2;
    rows.pOut->push_back(row);
  }
}

void Other(Rows &rows, const OEMDEV &r) {
  rows.Switch("ES_OverlayForPPT", r.bPPTRmvWhiteBkg);
  if (Model().RectOutMode) rows.Switch("ES_RectOutMode", r.bRectOutMode);
}

// Section and key of each tab's caption. Tab i carries lParam i + 1, which is the group number
// Es_BuildSummaryRows switches on, so this order must match its cases.
const char *const kTabKeys[ES_SUMMARY_GROUPS][2] = {
    {"Property_1", "Prop_Basic"},           {"Property_2", "Prop_Layout"},  {"Property_12", "Prop_Finisher"},
    {"Property_3", "Prop_CoverPage"},       {"Property_4", "Prop_WatermarksForms"},
    {"Property_6", "Prop_Quality"},         {"Property_Other", "Prop_Other"}};

}  // namespace

void Es_LoadShowSettingTable() {
  // The old table is freed first, so a missing or unreadable file leaves the table empty.
  Es_FreeShowSettingTable();
  WCHAR szPath[MAX_PATH] = {};
  if (!Mod_GetSiblingPath(g_UiModule.hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return;
  Es_LoadShowSettingTableFrom(pFile);
  Xdt_Close(pFile);
}

void Es_LoadShowSettingTableFrom(XdtFile *pFile) {
  Es_FreeShowSettingTable();
  struct Context {
    XdtFile *pFile;
    std::vector<ShowSettingRow> rows;
  } ctx = {pFile, {}};
  // Rows are gathered into a vector through the callback. They are then copied into one
  // zero-filled GlobalAlloc block, so a single GlobalFree releases the whole table.
  Ui_ForEachItem(
      pFile, "Easy_ShowSetting",
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        ShowSettingRow row = {};
        Str_CopyAnsi(row.szKey, sizeof row.szKey, pszKey);
        Xdt_ReadTextField(c.pFile, dwText, row.szText, 260);
        c.rows.push_back(row);
      },
      &ctx);
  // An empty section or a failed allocation leaves the table empty.
  if (ctx.rows.empty()) return;
  g_pRows = static_cast<ShowSettingRow *>(GlobalAlloc(GPTR, ctx.rows.size() * sizeof(ShowSettingRow)));
  if (!g_pRows) return;
  memcpy(g_pRows, ctx.rows.data(), ctx.rows.size() * sizeof(ShowSettingRow));
  g_nRows = int(ctx.rows.size());
}

void Es_FreeShowSettingTable() {
  if (g_pRows) GlobalFree(g_pRows);
  g_pRows = nullptr;
  g_nRows = 0;
}

// pszText must hold 260 units. The first key that matches, ignoring case, wins; its whole field is
// copied and unit 259 is forced to zero. With no match, pszText is left empty.
void Es_GetShowSettingText(LPCSTR pszKey, LPWSTR pszText) {
  pszText[0] = 0;
  for (int i = 0; i < g_nRows; ++i)
    if (lstrcmpiA(g_pRows[i].szKey, pszKey) == 0) {
      memcpy(pszText, g_pRows[i].szText, sizeof g_pRows[i].szText);
      pszText[259] = 0;
      return;
    }
}

void Es_BuildSummaryRows(int nGroup, const SettingsBundle *pBundle, const OEMDEV *pRec, PageContext *pPage,
                         std::vector<SummaryRow> *pRows) {
  // The vector is cleared first, so a null record or a group outside 1 to 7 yields no rows.
  pRows->clear();
  if (!pRec) return;
  Rows rows{pRows};
  const OEMDEV &r = *pRec;
  switch (nGroup) {
    case 1: Basic(rows, pPage, r); break;
    case 2: Layout(rows, pPage, r); break;
    case 3: Finishing(rows, r); break;
    case 4: Cover(rows, r); break;
    case 5: Forms(rows, pBundle, r); break;
    case 6: Quality(rows, r); break;
    case 7: Other(rows, r); break;
    default: break;
  }
  // Separator rows of the watermark and quality groups: dashes in every
  // column that holds text in some row.
  if (nGroup != 5 && nGroup != 6) return;
  // For example, in a group whose rows use only columns 0 and 1, each separator gets 60 dashes in
  // those two columns and column 2 stays empty.
  BOOL bUsed[3] = {};
  for (const SummaryRow &row : *pRows)
    for (int c = 0; c < 3; ++c) bUsed[c] |= !row.columns[c].empty();
  for (SummaryRow &row : *pRows)
    if (row.bSeparator)
      for (int c = 0; c < 3; ++c)
        if (bUsed[c]) row.columns[c] = std::u16string(60, u'-');
}

void Es_InitSummaryTabs(HWND hTabs) {
  for (int i = 0; i < ES_SUMMARY_GROUPS; ++i) {
    WCHAR szText[DISP_STRING_CCH] = {};
    SetDispStringSingle(g_UiModule.hModule, kTabKeys[i][0], kTabKeys[i][1], szText);
    // A mnemonic's ampersand goes; a doubled one stays single.
    WCHAR szShown[DISP_STRING_CCH] = {};
    for (int s = 0, d = 0; szText[s] && d < DISP_STRING_CCH - 1; ++s) {
      if (szText[s] == u'&') {
        if (szText[s + 1] != u'&') continue;
        ++s;
      }
      szShown[d++] = szText[s];
    }
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = szShown;
    item.lParam = i + 1;
    SendMessageW(hTabs, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
  }
}

void Es_InitSummaryColumns(HWND hList) {
  SendMessageW(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  if (HIMAGELIST hImages = Ui_CreateSmallIconList())
    SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(hImages));
  RECT rc = {};
  GetClientRect(hList, &rc);
  const char *const kKeys[] = {"EditEasy_Control", "EditEasy_Value1", "EditEasy_Value2"};
  // The third column takes the client width left after 150 and 100, and never goes below zero.
  // Es_EditDlgShowSummaryTab later autosizes all three columns.
  const int kWidths[] = {150, 100, std::max<int>(0, rc.right - 250)};
  for (int i = 0; i < 3; ++i) {
    WCHAR szText[DISP_STRING_CCH] = {};
    // Header text comes from the Edit Easy Set table by key. The copy stops one unit short of the
    // buffer, so the buffer's final zero stays.
    memcpy(szText, Es_DispText(g_DispStr_Dlg_EditEasySet, kKeys[i]), sizeof szText - sizeof(WCHAR));
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = szText;
    column.cx = kWidths[i];
    column.iSubItem = i;
    SendMessageW(hList, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
  }
}

void Es_EditDlgShowSummaryTab(HWND hDlg, PageContext *pPage) {
  HWND hList = GetDlgItem(hDlg, kList), hTabs = GetDlgItem(hDlg, kTabs);
  const PresetEditItem *pItem = Es_GetEditItem(hDlg);
  // Nothing is filled without both controls, an edit item and its bundle. A null record still
  // clears the list.
  if (!hList || !hTabs || !pItem || !pItem->pBundle) return;
  TCITEMW tab = {};
  tab.mask = TCIF_PARAM;
  const LRESULT nTab = SendMessageW(hTabs, TCM_GETCURSEL, 0, 0);
  if (nTab < 0 || !SendMessageW(hTabs, TCM_GETITEMW, WPARAM(nTab), reinterpret_cast<LPARAM>(&tab))) return;
  std::vector<SummaryRow> rows;
  // The tab's lParam is the group number set in Es_InitSummaryTabs.
  Es_BuildSummaryRows(int(tab.lParam), pItem->pBundle, pItem->pOemDev, pPage, &rows);
  // Redraw is off during the refill. It is restored, with a full invalidate, once the columns are
  // autosized.
  SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    SummaryRow &row = rows[i];
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
    item.iItem = int(i);
    item.pszText = row.columns[0].data();
    item.iImage = row.nImage;
    item.iIndent = row.nIndent;
    item.lParam = row.bSeparator ? 1 : 0;
    const LRESULT n = SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // A failed insert skips that row's subitems.
    if (n < 0) continue;
    for (int c = 1; c < 3; ++c) {
      if (row.columns[c].empty()) continue;
      LVITEMW sub = {};
      sub.iSubItem = c;
      sub.pszText = row.columns[c].data();
      SendMessageW(hList, LVM_SETITEMTEXTW, WPARAM(n), reinterpret_cast<LPARAM>(&sub));
    }
  }
  // Autosizing to the content or the header replaces the widths set in Es_InitSummaryColumns.
  for (int c = 0; c < 3; ++c) SendMessageW(hList, LVM_SETCOLUMNWIDTH, WPARAM(c), LVSCW_AUTOSIZE_USEHEADER);
  SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hList, nullptr, TRUE);
}
