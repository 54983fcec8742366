// The attach-time load of TAVLIN_D.XDT: the device model, the default
// settings, and every text table in the order of its sections, with the text
// rules that pass loaded texts on.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "auth_values.h"
#include "crypt_text.h"
#include "default_oemdev.h"
#include "device_data_copy.h"
#include "dproc.h"
#include "module_path.h"
#include "section_loaders.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"
#include "xdt_sections.h"

namespace {

// The text of a display-string row by key (case-sensitive); null when the
// table has no such row or its text is empty.
const WCHAR *RowText(const DispStringRow *pTable, LPCSTR pszKey) {
  for (const DispStringRow *p = pTable; p->nControlIds[0] != 0 || p->szKey[0] != 0; ++p) {
    char szKey[sizeof p->szKey + 1];
    Str_CopyFixed(szKey, sizeof szKey, p->szKey, sizeof p->szKey);
    if (strcmp(szKey, pszKey) == 0) return p->szText[0] ? p->szText : nullptr;
  }
  return nullptr;
}

void PassText(const DispStringRow *pTable, LPCSTR pszKey, WCHAR *pszTarget, size_t cchTarget) {
  if (const WCHAR *pszText = RowText(pTable, pszKey)) Str_CopyWide(pszTarget, cchTarget, pszText);
}

// Copies a whole list, its end row included, into a list of cRows rows.
void CopyList(void *pTarget, DWORD cTargetRows, const void *pSource, DWORD cSourceRows, DWORD cbRow) {
  const DWORD cRows = cTargetRows < cSourceRows ? cTargetRows : cSourceRows;
  memcpy(pTarget, pSource, static_cast<size_t>(cRows) * cbRow);
  memset(static_cast<BYTE *>(pTarget) + static_cast<size_t>(cRows - 1) * cbRow, 0, cbRow);
}
#define COPY_LIST(to, from) \
  CopyList(g_Opt_##to, g_OptRows_##to, g_Opt_##from, g_OptRows_##from, sizeof(g_Opt_##from[0]))

// The identifier of a profile key in the column of its object kind; 0 when
// the key is not there.
struct ProfileId {
  int32_t nId;
  const char *pszBase;
  BOOL bGraphicsOnly = FALSE;
};
constexpr ProfileId kRgbProfileIds[] = {
    {0, "DeviceRGB"},     {1, "sRGB"},      {128, "AdobeRGB1998"}, {129, "AppleRGB"},      {130, "CIERGB"},
    {131, "ColorMatchRGB"}, {132, "NTSC1953"}, {133, "PAL"},      {134, "SMPTE_C"},        {135, "sRGB_MS"},
    {136, "WideGamutRGB"}, {137, "SMPTE_240M"}, {138, "EFIRGB"},  {139, "sRGB_Standard"}, {140, "ProPhotoRGB"},
    {141, "BlueAdjust"},  {-1, nullptr}};
constexpr ProfileId kColorMatchIds[] = {{0, "Vivid"}, {1, "Photographic"}, {2, "Proof"}, {3, "Match"}, {-1, nullptr}};
constexpr ProfileId kHalftoneIds[] = {{0, "UltraDetail"},         {1, "Detail"}, {2, "Smooth"},
                                      {3, "HalftoneText", TRUE}, {4, "HalftoneImage", TRUE}, {-1, nullptr}};
constexpr ProfileId kGrayIds[] = {{0, "4Color"}, {1, "BandG"}, {2, "BlackOnly"}, {-1, nullptr}};
constexpr struct {
  int32_t nValue;
  const char *pszKey;
} kColorSettingIds[] = {{0, "Color_Auto"}, {1, "Color_Doc"},    {2, "Color_Photo"},  {3, "Color_Presen"},
                        {4, "Color_DTP"},  {5, "Color_Web"},    {6, "Color_CAD"},    {7, "Color_ICM"},
                        {8, "Color_Custom"}, {9, "Color_Disable"}};

int32_t LookUp(const ProfileId *pIds, LPCSTR pszKey) {
  const char *const kPrefixes[] = {"Text_", "Img_", "Graph_"};
  for (int k = 0; k < 3; ++k) {
    const size_t cch = strlen(kPrefixes[k]);
    if (strncmp(pszKey, kPrefixes[k], cch) != 0) continue;
    for (const ProfileId *p = pIds; p->pszBase; ++p)
      if ((k == 2 || !p->bGraphicsOnly) && strcmp(pszKey + cch, p->pszBase) == 0) return p->nId;
  }
  return 0;
}
int32_t RgbProfileId(LPCSTR pszKey, DWORD) { return LookUp(kRgbProfileIds, pszKey); }
int32_t ColorMatchId(LPCSTR pszKey, DWORD) { return LookUp(kColorMatchIds, pszKey); }
int32_t HalftoneId(LPCSTR pszKey, DWORD) { return LookUp(kHalftoneIds, pszKey); }
int32_t GrayId(LPCSTR pszKey, DWORD) { return LookUp(kGrayIds, pszKey); }
int32_t ColorSettingId(LPCSTR pszKey, DWORD) {
  for (const auto &row : kColorSettingIds)
    if (strcmp(row.pszKey, pszKey) == 0) return row.nValue;
  return 0;
}
#define ROWS(list) static_cast<DWORD>(sizeof(list) / sizeof((list)[0]))

// A range in whole millimetres kept in 0.1 mm; a value that would not fit
// is held at the int32 limits.
void LoadScaledRange(XdtFile *pFile, LPCSTR pszSection, UiValueRange *pRange) {
  const DWORD dwHeader = Xdt_FindSection(pFile, pszSection);
  XdtRangeValues values = {};
  if (dwHeader == 0 || !Xdt_ReadRange(pFile, dwHeader + XDT_SECTION_RANGE, &values)) return;
  auto scale = [](int32_t v) {
    const int64_t x = static_cast<int64_t>(v) * 10;
    return static_cast<int32_t>(x > INT32_MAX ? INT32_MAX : x < INT32_MIN ? INT32_MIN : x);
  };
  *pRange = {scale(values.nMin), scale(values.nMax)};
}

}  // namespace

#define DISP(name) Ui_LoadDispStrings(pFile, #name, g_DispStr_##name)
#define DISP_INTO(section, table) Ui_LoadDispStrings(pFile, section, g_DispStr_##table)
#define OPT(name) Ui_LoadOptionTexts(pFile, #name, g_Opt_##name, sizeof(g_Opt_##name[0]))
#define OPT_INTO(section, list) Ui_LoadOptionTexts(pFile, section, list, sizeof((list)[0]))
#define ORDERED(section, list) Ui_LoadOrderedOptionList(pFile, section, list, sizeof((list)[0]))
#define RANGE(name, field) Ui_LoadValueRange(pFile, #name, &g_UiRanges.field.nMin, &g_UiRanges.field.nMax)
#define PROFILE(section, list, pfn) Ui_LoadProfileList(pFile, section, list, ROWS(list), pfn)

void Ui_LoadSectionTables(XdtFile *pFile, const DeviceModel *pModel) {
  // 1
  if (DISP(Property_0)) {
    PassText(g_DispStr_Property_0, "EasySetDefaults", g_UiTexts.szDefaultPresetName, UI_NAME_CCH);
    PassText(g_DispStr_Property_0, "EasySetUntitled", g_UiTexts.szUntitledPresetName, UI_NAME_CCH);
  }
  DISP(Dlg_SaveEasySet), DISP(Dlg_EditEasySet), DISP(Dlg_EasySetOpt), DISP(Dlg_ImportEasySet);
  DISP(Dlg_ExportEasySet), DISP(Property_1), DISP(Dlg_UserPaper), DISP(Dlg_MediaTypeAuto), DISP(Dlg_MediaType);
  DISP(Dlg_UserSetting), DISP(Dlg_AuthenticationSetting), DISP(Dlg_AuthenticationSVSetting);
  DISP(Dlg_InterimAuthenticSetting);
  // 2
  OPT(JobRetention), OPT(ServerSetting);
  // 3
  DISP(Property_2), DISP(Dlg_SetNupStyle), DISP_INTO("Property_2", Dlg_SetNupStyle_Layout);
  DISP(Dlg_SetBookletStyle), DISP(Dlg_SetBindShift), DISP(Dlg_SetImgShiftPrn), DISP(Dlg_PrintPosition);
  // 4
  if (OPT(Nup)) COPY_LIST(Nup_Plugin, Nup);
  OPT_INTO("NupStyle", g_Opt_NupStyle_Class0), OPT_INTO("NupStyle", g_Opt_NupStyle_Class1);
  OPT_INTO("NupStyle", g_Opt_NupStyle_Class2), OPT(DoubleSides), OPT(BindingEdge_PRN_Portrait), OPT(BindingEdge_PRN_Landscape);
  OPT(BindingEdge_MFP), OPT(BorderLine), OPT(PerPageList), OPT(BookletBinding_Port), OPT(BookletBinding_Land);
  // 5: the image shifts are kept in 0.1 mm
  RANGE(BindShift_Front, BindShiftFront), RANGE(BindShift_Back, BindShiftBack);
  LoadScaledRange(pFile, "ImgShiftPrn_FrontH", &g_UiRanges.ImgShiftFrontH);
  LoadScaledRange(pFile, "ImgShiftPrn_FrontV", &g_UiRanges.ImgShiftFrontV);
  LoadScaledRange(pFile, "ImgShiftPrn_BackH", &g_UiRanges.ImgShiftBackH);
  LoadScaledRange(pFile, "ImgShiftPrn_BackV", &g_UiRanges.ImgShiftBackV);
  // 6: the finishing lists' texts are the device model's (Ui_LoadFinishingTexts)
  DISP(Property_12);
  RANGE(DivideFinish, DivideFinish), RANGE(TABImageShift, TabImageShift);
  // 7
  DISP(Dlg_PerfectBinding), OPT(PBCoverMode), OPT(PBCoverTray), RANGE(PBSpinWidth, PbSpinWidth);
  DISP(Dlg_TABImageShift);
  // 8
  DISP(Property_3);
  OPT_INTO("FrontCover", g_FrontCoverDriverList), OPT_INTO("FrontCover", g_FrontCoverPrinterList);
  OPT_INTO("BackCover", g_BackCoverDriverList), OPT_INTO("BackCover", g_BackCoverPrinterList);
  OPT(SeparatePage);
  // 9
  DISP(Dlg_PerPageSetting), OPT(PerPageSetting), OPT(PerPageListStapleEnd), OPT(PerPageListHolePunch);
  OPT(PerPageListTabPaper), DISP(Dlg_PerPageEditListName), DISP(Dlg_PerPagePunch), DISP(Dlg_PerPageStaple);
  DISP(Dlg_TabPaperSettings), OPT(TabPaperNumofTab), DISP(Dlg_TabTextDetails), OPT(PerPageTabPosition);
  OPT(TabTextOrientation), OPT(TabTextPositionV), OPT(TabTextPositionH), OPT(TabTextFontStyle);
  // 10
  DISP(Property_4), DISP(Dlg_HeaderFooter), DISP_INTO("Dlg_HeaderFooter", Dlg_HeaderFooter_2);
  DISP(Dlg_HeaderFooterEdit);
  if (OPT(HFE_SelectDevSetting)) COPY_LIST(HFE_SelectDevSetting_Copy, HFE_SelectDevSetting);
  OPT(HFE_PagetoPrint), OPT(HFE_TextColor), DISP(Dlg_NumberingEdit), DISP(Dlg_CopyProtect);
  DISP(Dlg_CopyProtectEdit), DISP_INTO("Dlg_CopyProtectEdit", Dlg_CopyProtectEdit_2);
  if (DISP(Dlg_CreateOvlForm))
    PassText(g_DispStr_Dlg_CreateOvlForm, "Dlg_CreateOvlForm", g_UiTexts.szCreateOvlFormTitle, DISP_STRING_CCH);
  if (DISP(Dlg_ImportOvlForm))
    PassText(g_DispStr_Dlg_ImportOvlForm, "Dlg_ImportOvlForm", g_UiTexts.szImportOvlFormTitle, DISP_STRING_CCH);
  if (DISP(Dlg_ManageOvlForm)) {
    static const char *const kColumnKeys[] = {"OvlForm_FileNameList", "OvlForm_FormNameList", "OvlForm_LocationList"};
    for (int i = 0; i < 3; ++i)
      PassText(g_DispStr_Dlg_ManageOvlForm, kColumnKeys[i], g_UiTexts.szOvlColumnTitles[i], DISP_STRING_CCH);
  }
  if (DISP(Dlg_OverlayInfo)) {
    static const char *const kLabelKeys[] = {"OvlInfo_FormName", "OvlInfo_FileName",    "OvlInfo_Folder",
                                             "OvlInfo_Paper",    "OvlInfo_Orientation", "OvlInfo_Color",
                                             "OvlInfo_Resolution"};
    for (int i = 0; i < 7; ++i)
      PassText(g_DispStr_Dlg_OverlayInfo, kLabelKeys[i], g_UiTexts.szOvlInfoLabels[i], DISP_STRING_CCH);
  }
  // The overlay list's "<None>" entry: the text of the section's last item.
  Ui_ForEachItem(
      pFile, "Overlay",
      [](LPCSTR, DWORD dwText, void *p) {
        WCHAR szText[DISP_STRING_CCH] = {};
        Xdt_ReadTextField(static_cast<XdtFile *>(p), dwText, szText, DISP_STRING_CCH);
        if (szText[0]) memcpy(g_UiTexts.szOverlayNone, szText, sizeof szText);
      },
      pFile);
  // 11
  OPT(Ovl_Pages), OPT(Ovl_Placement), DISP(Dlg_Watermark);
  Ui_LoadWatermarkFonts(pFile);
  OPT(WM_Style), OPT(WM_Color), OPT(WM_Box);
  Ui_LoadWatermarks(pFile, pModel);
  // 12
  OPT(HF_Type), OPT(HF_PagetoPrint), OPT(HF_Color), OPT(HF_DatePagetoPrint), OPT(HF_PrintPage), OPT(NME_Type);
  OPT(NME_PagetoPrint), OPT(NME_Color), OPT(NME_Density), OPT(CP_FixedStamp), OPT(CP_RecordStamp), OPT(CP_Date);
  OPT(CP_Time), OPT(CP_Color), OPT(CP_Pattern), OPT(CP_PatternSize), OPT(CP_PatternOverWrite), OPT(CP_Angle);
  // 13
  DISP(Dlg_DateTimeFormat), OPT(DateFormat), OPT(TimeFormat), DISP(Dlg_DateTimePageEdit);
  OPT(DPE_DateTimePagetoPrint), OPT(DPE_DateTimeColor), OPT(DPE_DateTimePosition), OPT(DPE_PageNumPrintCover);
  OPT(DPE_PageNumColor), OPT(DPE_PageNumPosition);
  // 14: the copy-protect dialog of type 3 takes its strings from their own section
  DISP(Dlg_CPE_CP_ColorSetting), DISP(Dlg_CPE_SS_ColorSetting), OPT(CPE_CP_Color), OPT(CPE_SS_Color);
  const int nStrings = (pModel && pModel->CopyProtect_DlgType == 3) ? ORDERED("CPE_StringTYPE3_op", g_CpeStringList)
                                                                    : OPT_INTO("CPE_String", g_CpeStringList);
  if (nStrings)
    CopyList(g_Opt_CPE_String_Copy, g_OptRows_CPE_String_Copy, g_CpeStringList, ROWS(g_CpeStringList),
             sizeof(OptionValueRow146));
  OPT(CPE_TextSize), OPT(CPE_TextAngle), OPT(CPE_CP_Effect), OPT(CPE_CP_Placement);
  ORDERED("CPE_CP_Pattern", g_CpeCpPatternList);
  OPT_INTO("CPE_CP_Color", g_Opt_CPE_CP_Color_2), OPT(CPE_SS_Placement), OPT_INTO("CPE_SS_Color", g_Opt_CPE_SS_Color_2);
  DISP(Dlg_DistributionNumEdit);
  // 15
  DISP(Property_6);
  if (pModel && pModel->Dlg_ColorAdjust) {
    DISP(Dlg_ColorAdjust), DISP_INTO("Dlg_ColorAdjust", Dlg_ColorAdjust_2), DISP_INTO("Dlg_ColorAdjust", Dlg_ColorAdjust_3);
    DISP_INTO("Dlg_ColorAdjust", Dlg_ColorAdjust_4), DISP_INTO("Dlg_ColorAdjust", Dlg_ColorAdjust_5);
    DISP_INTO("Dlg_ColorAdjust", Dlg_ColorAdjust_6), DISP(Dlg_ColorAdjust_T1);
  }
  OPT(ColAdj_RGBProf), OPT(ColAdj_DestinationProf), OPT(ColAdj_SimulationProf), OPT(ColAdj_Simu_CMYKGray);
  DISP(Dlg_ICM), DISP(Dlg_ColorSetting);
  if (DISP(Dlg_ManageProfile)) {
    static constexpr const char *kLabelKeys[MANAGE_PROFILE_LABELS] = {
        "Prof_RGBColor",     "Prof_Simulation",   "Prof_Destination",
        "Prof_FileNameList", "Prof_ProfNameList", "Prof_LocationList"};
    for (int i = 0; i < MANAGE_PROFILE_LABELS; ++i)
      PassText(g_DispStr_Dlg_ManageProfile, kLabelKeys[i], g_UiTexts.szManageProfileLabels[i], DISP_STRING_CCH);
  }
  if (DISP(Dlg_FontSetting))
    PassText(g_DispStr_Dlg_FontSetting, "PrinterFontNotUse", g_UiTexts.szPrinterFontNotUse, DISP_STRING_CCH);
  // 16
  Ui_LoadProfileList(pFile, "ColorSetting", g_ColorSettingList, ROWS(g_ColorSettingList), ColorSettingId);
  OPT(ColAdj_EachObject), OPT(ColAdj_ColorMatchType), OPT(ColAdj_PureBlack), OPT(ColAdj_Screen);
  OPT(ColAdj_Smoothing), OPT(ColAdj_MatchBalance), OPT(ColAdj_ScreenSmooth), OPT(SelectColor), OPT(TwoColors);
  OPT(Pattern), ORDERED("EdgeType_op", g_EdgeTypeOpList), OPT(PrintWithBlack_op), OPT(ImageCompression);
  OPT(FontDownload);
  // 17
  PROFILE("RGBProf", g_RgbProfList, nullptr);
  Ui_LoadRgbProfiles(pFile, "Text_RGBProf", g_TextRgbProfList, ROWS(g_TextRgbProfList), g_TextRgbProfFullList,
                  ROWS(g_TextRgbProfFullList), FALSE, RgbProfileId);
  PROFILE("Text_RGBColorMatch", g_TextRgbColorMatchList, ColorMatchId);
  PROFILE("Text_RGBGray", g_TextRgbGrayList, GrayId), PROFILE("Text_Halftone", g_TextHalftoneList, HalftoneId);
  Ui_LoadRgbProfiles(pFile, "Img_RGBProf", g_ImgRgbProfList, ROWS(g_ImgRgbProfList), g_ImgRgbProfFullList,
                  ROWS(g_ImgRgbProfFullList), FALSE, RgbProfileId);
  PROFILE("Img_RGBColorMatch", g_ImgRgbColorMatchList, ColorMatchId);
  PROFILE("Img_RGBGray", g_ImgRgbGrayList, GrayId), PROFILE("Img_Halftone", g_ImgHalftoneList, HalftoneId);
  Ui_LoadRgbProfiles(pFile, "Graph_RGBProf", g_GraphRgbProfList, ROWS(g_GraphRgbProfList), g_GraphRgbProfFullList,
                  ROWS(g_GraphRgbProfFullList), TRUE, RgbProfileId);
  PROFILE("Graph_RGBColorMatch", g_GraphRgbColorMatchList, ColorMatchId);
  PROFILE("Graph_RGBGray", g_GraphRgbGrayList, GrayId), PROFILE("Graph_Halftone", g_GraphHalftoneList, HalftoneId);
  PROFILE("SimulationProf", g_SimulationProfList, nullptr), PROFILE("DestinationProf", g_DestinationProfList, nullptr);
  PROFILE("Simu_CMYKGray", g_SimuCmykGrayList, nullptr);
  // 18
  if (DISP(Dlg_VersionInfo)) {
    PassText(g_DispStr_Dlg_VersionInfo, "Version_Driver", g_UiTexts.szVersionLabel, DISP_STRING_CCH);
    static const char *const kNoticeKeys[] = {"Version_Notice1", "Version_Notice2", "Version_Notice3"};
    for (int i = 0; i < 3; ++i)
      PassText(g_DispStr_Dlg_VersionInfo, kNoticeKeys[i], g_UiTexts.szVersionNotices[i], DISP_STRING_CCH);
  }
  DISP(Prop_Version);
  DISP(Property_Other), DISP(Property_13), DISP(Dlg_UserAuthenticationSetting);
  DISP(Dlg_AccountTrackSetting), DISP(Dlg_EmailAddressSetting), DISP(Property_10), DISP(Dlg_PaperSourceTraySetting);
  DISP(Dlg_AcquisitionSetting);
  DISP_INTO("Property_10", ConfigurePage), DISP_INTO("Dlg_AcquisitionSetting", AcquisitionSetting);
  DISP(Dlg_Consumables);
  // 19: the device-option table is built with the default settings
  OPT(Travimeld), DISP(Property_11), DISP(Dlg_CustomPaper);
}

void Ui_LoadDeviceSettings(XdtFile *pFile) {
  XdtEntries entries = {};
  if (Xdt_OpenEntries(pFile, "Marvesh", &entries)) {
    BYTE record[20];
    g_UiDeviceSettings.bConsumShopButton =
        (entries.cEntries > 0 && Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, 0), record, sizeof record))
            ? record[16]
            : 0;
  }
  Xdt_ForEachRow(
      pFile, "ConsumSetting", sizeof(XdtKeyValueRow),
      [](LPCSTR pszKey, LPCSTR pszValue, void *) {
        if (Xdt_NameEquals(pszKey, "URL"))
          Str_CopyAnsi(g_UiDeviceSettings.szConsumShopUrl, sizeof g_UiDeviceSettings.szConsumShopUrl, pszValue);
      },
      nullptr);
  Xdt_ForEachRow(
      pFile, "DLManagerSetting", sizeof(XdtKeyValueRow),
      [](LPCSTR pszKey, LPCSTR pszValue, void *) {
        if (Xdt_NameEquals(pszKey, "DLFileName"))
          Str_CopyAnsi(g_UiDeviceSettings.szDLManagerFile, sizeof g_UiDeviceSettings.szDLManagerFile, pszValue);
      },
      nullptr);
}

void Ui_LoadFinishingTexts(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  Ui_LoadOptionTexts(pFile, "HolePunch", pModel->HolePunchList, sizeof(FinishPositionRow), 32);
  Ui_LoadOptionTexts(pFile, "Folding", pModel->FoldingList, sizeof(OptionTextRow), 32);
  Ui_LoadOptionTexts(pFile, "Combination", pModel->CombinationList, sizeof(OptionTextRow), 32);
  Ui_LoadOptionTexts(pFile, "OutputOrder", pModel->OutputOrderList, sizeof(OptionTextRow), 32);
}

namespace {

// What the print calls read: the device model with its finishing texts, the
// version texts, the default settings and device options, the company name
// and the encryption settings. Null when the file has no model. With
// bFontsLater the default record keeps the template's font substitutes:
// only a whole copy of the record reads the font library's; the model and
// the device-option table are then copies of the printer interface
// library's when it read this state of the file.
DeviceModel *LoadPrintData(XdtFile *pFile, HMODULE hModule, BOOL bFontsLater) {
  DeviceDataCopy copy;
  const BOOL bCopied = bFontsLater && Dev_CopyLoadedDeviceData(hModule, pFile, &copy);
  DeviceModel *pModel = bCopied ? copy.pModel : Dev_LoadDeviceModel(pFile);
  if (!pModel) return nullptr;
  g_pDeviceModel = pModel;
  Ui_ReadVersionTexts(pFile);
  // The locale's paper key, the default settings record (with the font
  // library's substitutes), the locale defaults of the default device-option
  // block and the device-option table. The option lists the defaults are
  // looked up in hold their compiled-in rows here: the text loads reorder
  // some of them.
  if (bFontsLater)
    Ui_BuildDefaultSettingsWithoutFonts(pFile, pModel, hModule, bCopied ? &copy : nullptr);
  else
    Ui_BuildDefaultSettings(pFile, pModel, hModule);
  Cst_SelectBindingEdgeFeature();
  Ui_SetFinishPositions(pModel);
  Ui_LoadFinishingTexts(pFile, pModel);
  Reg_LoadCompanyName(pFile);
  Crypt_ReadEncryptionSettings(pFile);
  return pModel;
}

// What only the pages, dialogs and message boxes read: the display strings,
// option texts and lists, ranges and fixed texts, the message blocks, the
// device settings, the destination profiles, the tab tips, the
// settings-transfer texts, the authentication messages (which only the
// authentication dialog shows), the edit-field rules (the dialogs' edit
// fields and the personal-information import) and the media-type lists (the
// tray media dialog and the configuration page).
void LoadUiData(XdtFile *pFile, const DeviceModel *pModel) {
  Dev_FreeMediaTypeLists(g_UiModule.pMediaTypeLists);
  g_UiModule.pMediaTypeLists = Dev_BuildMediaTypeLists(pFile, pModel);
  Auth_LoadMessages(pFile);
  Ui_LoadEditFieldRules(pFile);
  Ui_LoadSectionTables(pFile, pModel);
  for (int i = 0; i < MSG_TABLE_COUNT; ++i)
    Ui_LoadMessageSection(pFile, kMessageSections[i], g_MessageStrTable.hBlocks[i]);
  Ui_LoadDeviceSettings(pFile);
  if (pModel->Dlg_ColorSetting == 3)
    for (int nKind : {1, 2, 4}) Ui_LoadDestinationProfiles(pFile, nKind);
  Hint_LoadTabTooltipTexts(pFile);
  Sprinst_LoadErrorMessages(pFile);
}

// The user interface's part of a start-up's load, left for its first use: a
// print job never reads it. bPending is read without the lock by every
// export; the rest only under it.
struct DeferredTables {
  std::atomic<bool> bPending{false};
  std::mutex lock;
  HMODULE hTables = nullptr;   // the module beside the data file when the tables wait
  HMODULE hLibrary = nullptr;  // the started library when its resource libraries, message and hint blocks wait
  HMODULE hStartup = nullptr;  // the started library when its constraint tables and command version wait
  HMODULE hFontRows = nullptr; // the module beside the data file when the default record's font substitutes wait
};
DeferredTables g_Deferred;

void UpdatePending() {
  g_Deferred.bPending.store(g_Deferred.hTables || g_Deferred.hLibrary || g_Deferred.hStartup || g_Deferred.hFontRows,
                            std::memory_order_release);
}

void LoadDeferredTables(HMODULE hModule) {
  WCHAR szPath[MAX_PATH];
  if (!g_pDeviceModel || !Mod_GetSiblingPath(hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return;
  // The tables go back to their compiled-in contents first, as for a whole
  // load (at the first use this keeps their image for later loads).
  Ui_ResetSectionTables();
  LoadUiData(pFile, g_pDeviceModel);
  Xdt_Close(pFile);
  // Japanese texts get a Japanese face for tab texts.
  static const WCHAR kJapaneseFace[] = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
  Str_CopyWide(g_UiTexts.szTabTextFontName, UI_NAME_CCH,
               PRIMARYLANGID(static_cast<LANGID>(g_pDeviceModel->Country)) == 0x11 ? kJapaneseFace : u"Arial");
}

// The font library's substitutes in the default record when they wait, as
// start-up used to build them: the library held from now on (as the pages
// and dialogs hold it), its fonts matched with the description's
// substitution list. Nothing else of the record changes. Under the lock.
void LoadDeferredFontRows() {
  const HMODULE hModule = g_Deferred.hFontRows;
  if (!hModule) return;
  g_Deferred.hFontRows = nullptr;
  if (!g_UiModule.hFonts) g_UiModule.hFonts = Mod_LoadSibling(hModule, UI_FONT_LIBRARY_NAME);
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return;
  Dev_LoadFontSubstitutes(hModule, pFile, UI_FONT_LIBRARY_NAME, &g_DefaultOemDev);
  Xdt_Close(pFile);
}

// What the default record waits for after a load: a load that finds no model
// leaves the record, and what it waited for, as they were.
void SetFontRowsWaiting(HMODULE hModule) {
  std::lock_guard<std::mutex> guard(g_Deferred.lock);
  g_Deferred.hFontRows = hModule;
  UpdatePending();
}

}  // namespace

void Ui_LoadDeviceData(XdtFile *pFile, HMODULE hModule) {
  HMODULE hWaiting;
  {
    std::lock_guard<std::mutex> guard(g_Deferred.lock);
    g_Deferred.hTables = nullptr;  // everything is loaded here
    hWaiting = std::exchange(g_Deferred.hFontRows, nullptr);  // no first use completes a record being rebuilt
    UpdatePending();
  }
  Ui_ResetSectionTables();
  const DeviceModel *pModel = LoadPrintData(pFile, hModule, FALSE);
  if (pModel)
    LoadUiData(pFile, pModel);
  else
    SetFontRowsWaiting(hWaiting);
}

void Ui_LoadDeviceDataTables(HMODULE hModule) {
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return;
  HMODULE hWaiting;
  {
    std::lock_guard<std::mutex> guard(g_Deferred.lock);
    g_Deferred.hTables = nullptr;
    hWaiting = std::exchange(g_Deferred.hFontRows, nullptr);  // no first use completes a record being rebuilt
    UpdatePending();
  }
  // Tables a load of an earlier attach filled go back to their compiled-in
  // contents before the defaults are looked up in them.
  if (Ui_SectionTablesChanged()) Ui_ResetSectionTables();
  // The font library's substitutes wait for the default record's first whole
  // use (a DEVMODE reset, the pages and dialogs, the presets): a print job
  // whose printer holds its own DEVMODE reads none of them, and the library
  // is then not loaded at all.
  const DeviceModel *pModel = LoadPrintData(pFile, hModule, TRUE);
  Xdt_Close(pFile);
  SetFontRowsWaiting(pModel ? hModule : hWaiting);
  if (!g_pDeviceModel) return;
  Ui_ApplyLocaleToDefaultOemDev(g_pDeviceModel, nullptr);
  // The tab paper setting dialog's defaults from the default paper's tab row.
  Ui_SeedPaperSettingDefaults(g_pDeviceModel);
  std::lock_guard<std::mutex> guard(g_Deferred.lock);
  g_Deferred.hTables = hModule;
  UpdatePending();
}

void Ui_DeferResourceLibraries(HMODULE hModule) {
  std::lock_guard<std::mutex> guard(g_Deferred.lock);
  g_Deferred.hLibrary = hModule;
  UpdatePending();
}

void Ui_DeferUiStartup(HMODULE hModule) {
  std::lock_guard<std::mutex> guard(g_Deferred.lock);
  g_Deferred.hStartup = hModule;
  UpdatePending();
}

const OEMDEV &Ui_DefaultOemDev() {
  if (g_Deferred.bPending.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(g_Deferred.lock);
    LoadDeferredFontRows();
    UpdatePending();
  }
  return g_DefaultOemDev;
}

void Ui_EnsureUiLoaded() {
  if (!g_Deferred.bPending.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(g_Deferred.lock);
  LoadDeferredFontRows();
  if (HMODULE hModule = g_Deferred.hLibrary) {
    // The font library too: the font dialog and the device library's
    // defaults load it, and held here it is loaded once for them.
    if (!g_UiModule.hFonts) g_UiModule.hFonts = Mod_LoadSibling(hModule, UI_FONT_LIBRARY_NAME);
    if (!g_UiModule.hImgRes) g_UiModule.hImgRes = Mod_LoadSibling(hModule, u"TAVLIN_R.DLL");
    if (!g_UiModule.hDlgRes) g_UiModule.hDlgRes = Mod_LoadSibling(hModule, u"TAVLIN_S.DLL");
    for (HGLOBAL &hBlock : g_MessageStrTable.hBlocks)
      if (!hBlock) hBlock = GlobalAlloc(GHND, MESSAGE_BLOCK_SIZE);
    Hint_AllocHintLists();
    g_Deferred.hLibrary = nullptr;
  }
  // The constraint tables before the text tables, as start-up built them
  // before any text load.
  if (HMODULE hModule = g_Deferred.hStartup) {
    Ui_CompleteUiStartup(hModule);
    g_Deferred.hStartup = nullptr;
  }
  if (HMODULE hModule = g_Deferred.hTables) {
    LoadDeferredTables(hModule);
    g_Deferred.hTables = nullptr;
  }
  UpdatePending();
}

void Ui_CancelDeferredLoads() {
  std::lock_guard<std::mutex> guard(g_Deferred.lock);
  g_Deferred.hTables = nullptr;
  g_Deferred.hLibrary = nullptr;
  g_Deferred.hStartup = nullptr;
  g_Deferred.hFontRows = nullptr;
  UpdatePending();
}

void Ui_FreeDeviceDataTables() {
  {
    std::lock_guard<std::mutex> guard(g_Deferred.lock);
    g_Deferred.hTables = nullptr;
    g_Deferred.hFontRows = nullptr;
    UpdatePending();
  }
  Dev_FreeDeviceModel(g_pDeviceModel);
  g_pDeviceModel = nullptr;
  Dev_FreeDeviceOptions(g_pDeviceOptionTable);
  g_pDeviceOptionTable = nullptr;
  Ui_FreeEditFieldRules();
  Dev_FreeMediaTypeLists(g_UiModule.pMediaTypeLists);
  g_UiModule.pMediaTypeLists = nullptr;
  Auth_FreeMessages();
}
