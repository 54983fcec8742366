// The library's text tables: display strings of every page and dialog, option
// lists, edit-field ranges, the six message blocks, the built-in watermarks
// and the version texts, filled from the device descriptions at attach.
#pragma once

#include <win/windows.h>

#include "device_model.h"
#include "feature_controls.h"
#include "oemdev.h"
#include "option_tables.h"
#include "section_loaders.h"
#include "ui_exports.h"
#include "xdt_reader.h"

// ---- display-string tables, one per section (a page or dialog adds its rows)

// The common table of the document pages.
extern DispStringRow g_DispStr_Property_0[];
// The Basics page's table.
#define UI_PROPERTY_1_ROWS 24
extern DispStringRow g_DispStr_Property_1[UI_PROPERTY_1_ROWS];
// The Layout page's table and the Style dialog's.
#define UI_PROPERTY_2_ROWS 18
extern DispStringRow g_DispStr_Property_2[UI_PROPERTY_2_ROWS];
#define UI_DLG_SET_NUP_STYLE_ROWS 6
extern DispStringRow g_DispStr_Dlg_SetNupStyle[UI_DLG_SET_NUP_STYLE_ROWS];
// The tables of the Layout page's booklet, print position, binding margin
// and image shift dialogs.
#define UI_LAYOUT_DIALOG_DISP_TABLES(X) \
  X(Dlg_SetBookletStyle, 4) X(Dlg_PrintPosition, 6) X(Dlg_SetBindShift, 11) X(Dlg_SetImgShiftPrn, 9)
#define UI_DECLARE_SIZED_DISP_TABLE(name, rows) extern DispStringRow g_DispStr_##name[rows];
UI_LAYOUT_DIALOG_DISP_TABLES(UI_DECLARE_SIZED_DISP_TABLE)
#undef UI_DECLARE_SIZED_DISP_TABLE
// The Finish and Cover Page pages' tables and those of the Finish page's
// dialogs.
#define UI_PROPERTY_12_ROWS 19
#define UI_PROPERTY_3_ROWS 11
#define UI_DLG_PERFECT_BINDING_ROWS 13
#define UI_DLG_TAB_IMAGE_SHIFT_ROWS 9
extern DispStringRow g_DispStr_Property_12[UI_PROPERTY_12_ROWS];
extern DispStringRow g_DispStr_Property_3[UI_PROPERTY_3_ROWS];
extern DispStringRow g_DispStr_Dlg_PerfectBinding[UI_DLG_PERFECT_BINDING_ROWS];
extern DispStringRow g_DispStr_Dlg_TABImageShift[UI_DLG_TAB_IMAGE_SHIFT_ROWS];
// The paper dialogs' tables: Paper Setting, the automatic tray, the
// user-defined size.
#define UI_DLG_MEDIA_TYPE_ROWS 9
#define UI_DLG_MEDIA_TYPE_AUTO_ROWS 7
#define UI_DLG_USER_PAPER_ROWS 7
extern DispStringRow g_DispStr_Dlg_MediaType[UI_DLG_MEDIA_TYPE_ROWS];
extern DispStringRow g_DispStr_Dlg_MediaTypeAuto[UI_DLG_MEDIA_TYPE_AUTO_ROWS];
extern DispStringRow g_DispStr_Dlg_UserPaper[UI_DLG_USER_PAPER_ROWS];
// The other tables (empty until their pages give them rows).
#define UI_DISP_TABLES(X)                                                                                     \
  X(Dlg_SetNupStyle_Layout)                        \
  X(Dlg_PerPageSetting) X(Dlg_PerPageEditListName) X(Dlg_PerPagePunch) X(Dlg_PerPageStaple)     \
  X(Dlg_TabPaperSettings) X(Dlg_TabTextDetails) X(Dlg_HeaderFooter) X(Dlg_HeaderFooter_2)       \
  X(Dlg_CopyProtect)                      \
  X(Dlg_ColorAdjust) X(Dlg_ColorAdjust_2) \
  X(Dlg_ColorAdjust_3) X(Dlg_ColorAdjust_4) X(Dlg_ColorAdjust_5) X(Dlg_ColorAdjust_6)                        \
  X(Dlg_ColorSetting)                                                                                         \
  X(Property_10) X(Dlg_PaperSourceTraySetting) X(Dlg_AcquisitionSetting)

// The Initialize page and its three dialogs, the Other page, the Version
// page and the Version information dialog.
#define UI_IDENTITY_DISP_TABLES(X)                                                                            \
  X(Property_13, 11) X(Dlg_UserAuthenticationSetting, 6) X(Dlg_AccountTrackSetting, 4)                        \
  X(Dlg_EmailAddressSetting, 4) X(Property_Other, 7) X(Prop_Version, 5) X(Dlg_VersionInfo, 10)
// The authentication dialogs: User Setting, Authentication / Department
// Setting, Authentication Server Setting and the middle server's dialog.
#define UI_AUTH_DISP_TABLES(X)                                                                                \
  X(Dlg_UserSetting, 14) X(Dlg_AuthenticationSetting, 16) X(Dlg_AuthenticationSVSetting, 6)                  \
  X(Dlg_InterimAuthenticSetting, 3)
#define UI_DECLARE_SIZED_DISP_TABLE(name, rows) extern DispStringRow g_DispStr_##name[rows];
UI_IDENTITY_DISP_TABLES(UI_DECLARE_SIZED_DISP_TABLE)
UI_AUTH_DISP_TABLES(UI_DECLARE_SIZED_DISP_TABLE)
#undef UI_DECLARE_SIZED_DISP_TABLE

// The preset dialogs' tables (presets/preset_tables.cpp): Save Easy Set,
// Edit Easy Set, the option setting, and the import and export file dialogs.
#define UI_DLG_SAVE_EASY_SET_ROWS 6
#define UI_DLG_EDIT_EASY_SET_ROWS 19
#define UI_DLG_EASY_SET_OPT_ROWS 13
#define UI_DLG_PRESET_FILE_ROWS 5
#define UI_PRESET_DISP_TABLES(X)                                                                             \
  X(Dlg_SaveEasySet, UI_DLG_SAVE_EASY_SET_ROWS) X(Dlg_EditEasySet, UI_DLG_EDIT_EASY_SET_ROWS)                \
  X(Dlg_EasySetOpt, UI_DLG_EASY_SET_OPT_ROWS) X(Dlg_ImportEasySet, UI_DLG_PRESET_FILE_ROWS)                  \
  X(Dlg_ExportEasySet, UI_DLG_PRESET_FILE_ROWS)
#define UI_DECLARE_SIZED_DISP_TABLE(name, rows) extern DispStringRow g_DispStr_##name[rows];
UI_PRESET_DISP_TABLES(UI_DECLARE_SIZED_DISP_TABLE)
#undef UI_DECLARE_SIZED_DISP_TABLE
// The text of a table's row by key; empty when the table has no such row.
const WCHAR *Es_DispText(const DispStringRow *pTable, const char *pszKey);

// The Watermark Setting dialog's table and its style, colour and frame lists
// (watermark/watermark_tables.cpp).
#define UI_DLG_WATERMARK_ROWS 28
#define UI_WM_STYLE_ROWS 5
#define UI_WM_COLOR_ROWS 9
#define UI_WM_BOX_ROWS 4
extern DispStringRow g_DispStr_Dlg_Watermark[UI_DLG_WATERMARK_ROWS];
extern OptionValueRow g_Opt_WM_Style[UI_WM_STYLE_ROWS];
extern OptionValueRow g_Opt_WM_Color[UI_WM_COLOR_ROWS];
extern OptionValueRow g_Opt_WM_Box[UI_WM_BOX_ROWS];
extern const DWORD g_OptRows_WM_Style, g_OptRows_WM_Color, g_OptRows_WM_Box;

// The Stamp/Composition page's table (pages/stamp_tables.cpp).
#define UI_PROPERTY_4_ROWS 17
extern DispStringRow g_DispStr_Property_4[UI_PROPERTY_4_ROWS];

// The overlay dialogs' tables and the pages and placement lists
// (overlay/overlay_tables.cpp).
#define UI_DLG_CREATE_OVL_FORM_ROWS 3
#define UI_DLG_IMPORT_OVL_FORM_ROWS 2
#define UI_DLG_OVERLAY_INFO_ROWS 19
#define UI_DLG_MANAGE_OVL_FORM_ROWS 15
#define UI_OVL_PAGES_ROWS 5
#define UI_OVL_PLACEMENT_ROWS 3
extern DispStringRow g_DispStr_Dlg_CreateOvlForm[UI_DLG_CREATE_OVL_FORM_ROWS];
extern DispStringRow g_DispStr_Dlg_ImportOvlForm[UI_DLG_IMPORT_OVL_FORM_ROWS];
extern DispStringRow g_DispStr_Dlg_OverlayInfo[UI_DLG_OVERLAY_INFO_ROWS];
extern DispStringRow g_DispStr_Dlg_ManageOvlForm[UI_DLG_MANAGE_OVL_FORM_ROWS];
extern OptionValueRow g_Opt_Ovl_Pages[UI_OVL_PAGES_ROWS];
extern OptionValueRow g_Opt_Ovl_Placement[UI_OVL_PLACEMENT_ROWS];
extern const DWORD g_OptRows_Ovl_Pages, g_OptRows_Ovl_Placement;

// The printer sheet's Settings page and its Custom Paper Setting dialog.
#define UI_PROPERTY_11_ROWS 8
extern DispStringRow g_DispStr_Property_11[UI_PROPERTY_11_ROWS];
#define UI_DLG_CUSTOM_PAPER_ROWS 11
extern DispStringRow g_DispStr_Dlg_CustomPaper[UI_DLG_CUSTOM_PAPER_ROWS];

// The Quality page's table and those of its dialogs (Font Setting, ICM
// Setting, Color Adjustment).
#define UI_PROPERTY_6_ROWS 20
#define UI_DLG_FONT_SETTING_ROWS 11
#define UI_DLG_ICM_ROWS 11
#define UI_DLG_COLOR_ADJUST_T1_ROWS 5
extern DispStringRow g_DispStr_Property_6[UI_PROPERTY_6_ROWS];
extern DispStringRow g_DispStr_Dlg_FontSetting[UI_DLG_FONT_SETTING_ROWS];
extern DispStringRow g_DispStr_Dlg_ICM[UI_DLG_ICM_ROWS];
extern DispStringRow g_DispStr_Dlg_ColorAdjust_T1[UI_DLG_COLOR_ADJUST_T1_ROWS];
// The Color Profile Management dialog's table; its text-only rows give the
// tab and column titles (UiFixedTexts.szManageProfileLabels).
#define UI_DLG_MANAGE_PROFILE_ROWS 18
extern DispStringRow g_DispStr_Dlg_ManageProfile[UI_DLG_MANAGE_PROFILE_ROWS];

#define UI_DECLARE_DISP_TABLE(name) extern DispStringRow g_DispStr_##name[];
UI_DISP_TABLES(UI_DECLARE_DISP_TABLE)
#undef UI_DECLARE_DISP_TABLE

// Rows of the common table "Property_0".
#define DISP_CMN_VIEW_FIRST 0  // rows 0 to 5: the six texts of the view switch button
#define DISP_CMN_VIEW_LAST 5

// ---- option lists that the device description names (each page adds its
// rows: keys and values compiled in, texts loaded). The layout lists that the
// constraint rules name are the constraint tables' (CST_LAYOUT_OPTION_LISTS
// of feature_controls.h).

#define OPTION_ROW145_SIZE 145
#define OPTION_ROW241_SIZE 241
#pragma pack(push, 1)
// A server or header/footer setting: an option row and the device's flag.
struct OptionValueRow145 {
  OptionValueRow Row;
  BYTE bDevice;
};
// A colour profile: an option row and the profile's names for text, image
// and graphics objects.
struct OptionValueRow241 {
  OptionValueRow Row;
  char szTextName[32];
  char szImageName[32];
  char szGraphicsName[32];
  BYTE bFlag;
};
#pragma pack(pop)
static_assert(sizeof(OptionValueRow145) == OPTION_ROW145_SIZE && sizeof(OptionValueRow241) == OPTION_ROW241_SIZE);

// The printer's header/footer definitions 1 to 20 ("HFE_DevSetting01" ...),
// and the copy of the whole table taken at start-up
// (pages/stamp_tables.cpp).
#define UI_HFE_DEV_SETTING_ROWS 21
extern OptionValueRow145 g_Opt_HFE_SelectDevSetting[UI_HFE_DEV_SETTING_ROWS];
extern OptionValueRow145 g_Opt_HFE_SelectDevSetting_Copy[UI_HFE_DEV_SETTING_ROWS];
extern const DWORD g_OptRows_HFE_SelectDevSetting, g_OptRows_HFE_SelectDevSetting_Copy;

// The printer sheet's Configure page (section "Property_10"), its
// Acquisition Setting ("Dlg_AcquisitionSetting") and Consumables dialogs.
#define UI_CONFIGURE_PAGE_ROWS 14
#define UI_ACQUISITION_SETTING_ROWS 6
#define UI_DLG_CONSUMABLES_ROWS 24
extern DispStringRow g_DispStr_ConfigurePage[UI_CONFIGURE_PAGE_ROWS];
extern DispStringRow g_DispStr_AcquisitionSetting[UI_ACQUISITION_SETTING_ROWS];
extern DispStringRow g_DispStr_Dlg_Consumables[UI_DLG_CONSUMABLES_ROWS];

// The Configure page's utility connections: the single "WebConnection"
// (value 0), its text from section "Travimeld".
#define UI_TRAVIMELD_ROWS 2
extern OptionValueRow g_Opt_Travimeld[UI_TRAVIMELD_ROWS];
extern const DWORD g_OptRows_Travimeld;

// The Basics page's job-retention choices, in the order the list shows them.
#define UI_JOB_RETENTION_ROWS 6
extern OptionValueRow g_Opt_JobRetention[UI_JOB_RETENTION_ROWS];
extern const DWORD g_OptRows_JobRetention;
// The page orders of the Style dialog, one table per n-up layout class (0: a
// portrait document on 2-up, 1: a landscape one, 2: 4-up to 16-up), all with
// their texts from section "NupStyle"; the border kinds; the names of the
// ten per-page setting lists.
extern OptionValueRow g_Opt_NupStyle_Class0[3];
extern OptionValueRow g_Opt_NupStyle_Class1[3];
extern OptionValueRow g_Opt_NupStyle_Class2[5];
extern OptionValueRow g_Opt_BorderLine[3];
extern OptionValueRow g_Opt_PerPageList[11];
// The page-order table of a layout class; another class takes class 0's.
OptionValueRow *Ui_GetNupStyleTable(int nLayoutClass);
// The booklet's opening directions: "BookletLeft" 1 and "BookletRight" 2 for
// portrait documents, "BookletTop" 3 and "BookletBottom" 4 for landscape ones.
extern OptionValueRow g_Opt_BookletBinding_Port[3];
extern OptionValueRow g_Opt_BookletBinding_Land[3];
// The separator kinds of the Cover Page page and the cover choices of the
// Perfect Binding dialog.
#define UI_SEPARATE_PAGE_ROWS 4
#define UI_PB_COVER_MODE_ROWS 5
#define UI_PB_COVER_TRAY_ROWS 15
extern OptionValueRow g_Opt_SeparatePage[UI_SEPARATE_PAGE_ROWS];
extern OptionValueRow g_Opt_PBCoverMode[UI_PB_COVER_MODE_ROWS];
extern OptionValueRow g_Opt_PBCoverTray[UI_PB_COVER_TRAY_ROWS];
extern const DWORD g_OptRows_SeparatePage, g_OptRows_PBCoverMode, g_OptRows_PBCoverTray;
// The authentication servers of the Authentication Server Setting dialog
// (values 1 to 10; the last byte of a row marks a server the device reports).
#define UI_SERVER_SETTING_ROWS 11
extern OptionValueRow145 g_Opt_ServerSetting[UI_SERVER_SETTING_ROWS];
extern const DWORD g_OptRows_ServerSetting;
// The other lists (empty until their pages give them rows).
#define UI_OPTION_LISTS(X)                                                                                      \
  X(BindingEdge_MFP, OptionValueRow)             \
  X(PerPageSetting, OptionValueRow) X(PerPageListStapleEnd, OptionValueRow)    \
  X(PerPageListHolePunch, OptionValueRow) X(PerPageListTabPaper, OptionValueRow)                               \
  X(TabPaperNumofTab, OptionValueRow) X(PerPageTabPosition, OptionValueRow) X(TabTextOrientation, OptionValueRow) \
  X(TabTextPositionV, OptionValueRow) X(TabTextPositionH, OptionValueRow) X(TabTextFontStyle, OptionValueRow)  \
  X(HF_Type, OptionValueRow) X(HF_PagetoPrint, OptionValueRow)                       \
  X(HF_Color, OptionValueRow) X(HF_DatePagetoPrint, OptionValueRow) X(HF_PrintPage, OptionValueRow)            \
  X(CP_FixedStamp, OptionValueRow) X(CP_RecordStamp, OptionValueRow)            \
  X(CP_Date, OptionValueRow) X(CP_Time, OptionValueRow) X(CP_Color, OptionValueRow) X(CP_Pattern, OptionValueRow) \
  X(CP_PatternSize, OptionValueRow) X(CP_PatternOverWrite, OptionValueRow) X(CP_Angle, OptionValueRow)         \
  X(ColAdj_RGBProf, OptionValueRow241)   \
  X(ColAdj_DestinationProf, OptionValueRow241) X(ColAdj_SimulationProf, OptionValueRow241)                     \
  X(ColAdj_Simu_CMYKGray, OptionValueRow) X(ColAdj_EachObject, OptionValueRow)                                 \
  X(ColAdj_ColorMatchType, OptionValueRow) X(ColAdj_PureBlack, OptionValueRow) X(ColAdj_Screen, OptionValueRow) \
  X(ColAdj_Smoothing, OptionValueRow) X(ColAdj_MatchBalance, OptionValueRow) X(ColAdj_ScreenSmooth, OptionValueRow) \
  X(PrintWithBlack_op, OptionValueRow)

#define UI_DECLARE_OPTION_LIST(name, type) \
  extern type g_Opt_##name[];              \
  extern const DWORD g_OptRows_##name;  // rows the list has room for, its end row included
UI_OPTION_LISTS(UI_DECLARE_OPTION_LIST)
#undef UI_DECLARE_OPTION_LIST

// The stamp dialogs' tables (stamp/stamp_tables.cpp): the display strings
// of the date/time, date/time/page, header/footer, distribution-number,
// numbering and copy-protect dialogs, and their option lists with keys and
// values compiled in.
#define UI_STAMP_DISP_TABLES(X)                                                                             \
  X(Dlg_DateTimeFormat, 5) X(Dlg_DateTimePageEdit, 16) X(Dlg_HeaderFooterEdit, 21)                          \
  X(Dlg_DistributionNumEdit, 7) X(Dlg_NumberingEdit, 8) X(Dlg_CopyProtectEdit, 30) X(Dlg_CopyProtectEdit_2, 4)  \
  X(Dlg_CPE_CP_ColorSetting, 9) X(Dlg_CPE_SS_ColorSetting, 6)
#define UI_DECLARE_SIZED_DISP_TABLE(name, rows) extern DispStringRow g_DispStr_##name[rows];
UI_STAMP_DISP_TABLES(UI_DECLARE_SIZED_DISP_TABLE)
#undef UI_DECLARE_SIZED_DISP_TABLE
#define UI_STAMP_OPTION_LISTS(X)                                                                            \
  X(HFE_PagetoPrint, OptionValueRow, 3) X(HFE_TextColor, OptionValueRow, 8) X(NME_Type, OptionValueRow, 3)  \
  X(NME_PagetoPrint, OptionValueRow, 3) X(NME_Color, OptionValueRow, 4) X(NME_Density, OptionValueRow, 4)   \
  X(DateFormat, OptionValueRow, 6) X(TimeFormat, OptionValueRow, 3)                                         \
  X(DPE_DateTimePagetoPrint, OptionValueRow, 3) X(DPE_DateTimeColor, OptionValueRow, 8)                     \
  X(DPE_DateTimePosition, OptionValueRow, 10) X(DPE_PageNumPrintCover, OptionValueRow, 3)                   \
  X(DPE_PageNumColor, OptionValueRow, 8) X(DPE_PageNumPosition, OptionValueRow, 10)                       \
  X(CPE_String_Copy, OptionValueRow146, 17) X(CPE_TextSize, OptionValueRow, 4)                              \
  X(CPE_TextAngle, OptionValueRow, 4) X(CPE_CP_Effect, OptionValueRow, 3)                                   \
  X(CPE_CP_Placement, OptionValueRow, 3) X(CPE_CP_Color, OptionValueRow, 4)                                 \
  X(CPE_CP_Color_2, OptionValueRow, 4) X(CPE_SS_Placement, OptionValueRow, 3)                               \
  X(CPE_SS_Color, OptionValueRow, 4) X(CPE_SS_Color_2, OptionValueRow, 4)
#define UI_DECLARE_STAMP_LIST(name, type, rows) \
  extern type g_Opt_##name[rows];               \
  extern const DWORD g_OptRows_##name;
UI_STAMP_OPTION_LISTS(UI_DECLARE_STAMP_LIST)
#undef UI_DECLARE_STAMP_LIST

// ---- edit-field ranges (minimum, maximum)

struct UiValueRange {
  int32_t nMin;
  int32_t nMax;
};
struct UiValueRanges {
  UiValueRange BindShiftFront, BindShiftBack;  // whole millimetres
  UiValueRange ImgShiftFrontH, ImgShiftFrontV, ImgShiftBackH, ImgShiftBackV;  // 0.1 mm
  UiValueRange DivideFinish;
  UiValueRange TabImageShift;
  UiValueRange PbSpinWidth;  // 0.1 mm
};
extern UiValueRanges g_UiRanges;
extern const UiValueRanges kUiRangeDefaults;

// ---- the six message blocks

#define MESSAGE_ENTRIES 999
#define MESSAGE_ENTRY_CCH 290  // 289 characters and the terminator
#define MESSAGE_BLOCK_SIZE (MESSAGE_ENTRIES * MESSAGE_ENTRY_CCH * sizeof(WCHAR))
static_assert(MESSAGE_BLOCK_SIZE == 579420);
enum MessageTableIndex {
  MSG_MESSAGE,      // "MessageStr": message boxes
  MSG_CHANGE,       // "ChgMessageStr": conflict questions
  MSG_CONSTRAINT,   // "CstMessageStr": conflict warnings
  MSG_TOOLTIP,      // "ToolChipStr": control tooltips
  MSG_VIEW_TIP,     // "ViewTipsStr": stop-icon tooltips
  MSG_HINT,         // "HintStr": hint-area texts
  MSG_TABLE_COUNT,
};
extern const char *const kMessageSections[MSG_TABLE_COUNT];
struct MessageStrTable {
  HGLOBAL hBlocks[MSG_TABLE_COUNT];  // movable, zero-filled; null when missing
};
extern MessageStrTable g_MessageStrTable;
void Ui_AllocMessageTables();
void Ui_FreeMessageTables();
// Copies entry n of a block (empty when the block or the entry is missing).
void Ui_CopyMessageEntry(int nTable, int nEntry, LPWSTR pszText, DWORD cchText);

// ---- fixed texts, the built-in watermarks and other settings

#define UI_NAME_CCH 32
#define UI_BUILTIN_WATERMARKS 20
#define UI_WATERMARK_FONTS 32
#define UI_GREY_COLOR 8421504  // 0x808080
#define UI_URL_SIZE 260
// The Color Profile Management dialog's tab titles (by profile kind) and
// list column titles.
enum ManageProfileLabel {
  MANAGE_PROFILE_LABEL_RGB,
  MANAGE_PROFILE_LABEL_SIMULATION,
  MANAGE_PROFILE_LABEL_DESTINATION,
  MANAGE_PROFILE_LABEL_FILE_COLUMN,
  MANAGE_PROFILE_LABEL_PROFILE_COLUMN,
  MANAGE_PROFILE_LABEL_LOCATION_COLUMN,
  MANAGE_PROFILE_LABELS
};
struct UiFixedTexts {
  WCHAR szDefaultPresetName[UI_NAME_CCH];   // "EasySetDefaults"
  WCHAR szUntitledPresetName[UI_NAME_CCH];  // "EasySetUntitled"
  WCHAR szCreateOvlFormTitle[DISP_STRING_CCH];
  WCHAR szImportOvlFormTitle[DISP_STRING_CCH];
  WCHAR szWatermarkNone[DISP_STRING_CCH];  // the "<None>" entry of the watermark list
  WCHAR szDefaultWatermarkFont[UI_NAME_CCH];
  WCHAR szTabTextFontName[UI_NAME_CCH];
  WCHAR szVersionLabel[DISP_STRING_CCH];
  WCHAR szPrinterFontNotUse[DISP_STRING_CCH];  // the Font Setting dialog's "no substitution" entry
  WCHAR szVersionNotices[3][DISP_STRING_CCH];   // the Version page's and dialog's notice lines; empty: the template's
  WCHAR szManageProfileLabels[MANAGE_PROFILE_LABELS][DISP_STRING_CCH];  // by MANAGE_PROFILE_LABEL_*
  WCHAR szOverlayNone[DISP_STRING_CCH];         // the "<None>" entry of the overlay list ("Overlay")
  WCHAR szOvlInfoLabels[7][DISP_STRING_CCH];    // Overlay Information's labels: name, file, folder, paper,
                                                // orientation, colour, resolution
  WCHAR szOvlColumnTitles[3][DISP_STRING_CCH];  // the form lists' columns: file name, overlay name, location
};
extern UiFixedTexts g_UiTexts;
struct UiWatermarkTable {
  WatermarkRecord Records[UI_BUILTIN_WATERMARKS + 1];  // ends with an empty record
  int32_t nCount;
  uint32_t crDefaultColor;
  WCHAR szFonts[UI_WATERMARK_FONTS][UI_NAME_CCH];
  int32_t nFonts;
};
extern UiWatermarkTable g_UiWatermarks;
struct UiDeviceSettings {
  BYTE bConsumShopButton;               // "Marvesh": 0 hides the Consumables dialog's shop button
  char szConsumShopUrl[UI_URL_SIZE];    // "ConsumSetting" URL
  char szDLManagerFile[256];            // "DLManagerSetting" DLFileName
};
extern UiDeviceSettings g_UiDeviceSettings;

// ---- version texts

#define UI_VERSION_CCH 32
struct UiVersionTexts {
  WCHAR szDriver[UI_VERSION_CCH];      // TAVLIN__.XDT "Ver_driver"
  WCHAR szBasic[UI_VERSION_CCH];       // TAVLIN_D.XDT "Ver_Basic"
  WCHAR szUISetup[UI_VERSION_CCH];     // "Ver_UISetup"
  WCHAR szLocalize[UI_VERSION_CCH];    // "Ver_Localize"
  WCHAR szCommand[UI_VERSION_CCH];     // TAVLIN_M.XDT "Ver_Command"
  WCHAR szConstraint[UI_VERSION_CCH];  // the constraint-rule file's header
};
extern UiVersionTexts g_UiVersions;
extern const UiVersionTexts kUiVersionDefaults;

// Basic, set-up and localisation versions of the open data file.
void Ui_ReadVersionTexts(XdtFile *pFile);
// The driver version of TAVLIN__.XDT and the command version of TAVLIN_M.XDT
// beside the module.
void Ui_ReadDriverVersion(HMODULE hModule);
void Ui_ReadCommandVersion(HMODULE hModule);
// A narrow key (at most 259 bytes into a zeroed 260-byte buffer) and a wide
// value (at most 31 units into a zeroed 32-unit buffer); reading stops at a
// terminator or a failed read. FALSE when not even the first unit could be read.
BOOL Ui_ReadXdtKeyText(XdtFile *pFile, DWORD dwOffset, char (&szKey)[260]);
BOOL Ui_ReadXdtValueText(XdtFile *pFile, DWORD dwOffset, WCHAR (&szValue)[UI_VERSION_CCH]);
// The constraint version from the 240-byte header of the constraint-rule file.
void Ui_SetConstraintVersion(const BYTE *pHeader);

// ---- loaders (each: 1 when the section exists, 0 touching nothing; the
// shared ones are in section_loaders.h)

int Ui_LoadOptionTexts(XdtFile *pFile, LPCSTR pszSection, void *pList, DWORD cbRow, DWORD cchText = 48);
int Ui_LoadOrderedOptionList(XdtFile *pFile, LPCSTR pszSection, void *pList, DWORD cbRow);
int Ui_LoadMessageSection(XdtFile *pFile, LPCSTR pszSection, HGLOBAL hBlock);
int Ui_LoadValueRange(XdtFile *pFile, LPCSTR pszSection, int32_t *pnMin, int32_t *pnMax);
// The built-in watermarks ("Watermark") and the watermark faces ("WM_Font").
void Ui_LoadWatermarks(XdtFile *pFile, const DeviceModel *pModel);
void Ui_LoadWatermarkFonts(XdtFile *pFile);


// The tables of the sections, in the load order of the device data, with
// their text rules (the data file is open and the model built).
void Ui_LoadSectionTables(XdtFile *pFile, const DeviceModel *pModel);
// The settings sections "Marvesh", "ConsumSetting" and "DLManagerSetting".
void Ui_LoadDeviceSettings(XdtFile *pFile);
// The texts of the device model's finishing lists (hole punch, folding,
// combination, output order).
void Ui_LoadFinishingTexts(XdtFile *pFile, DeviceModel *pModel);
// Every table back to its compiled-in contents (tests and a second load).
void Ui_ResetSectionTables();
// Whether a reset has run, so that a load may have changed the tables since
// they were compiled in.
bool Ui_SectionTablesChanged();

// Applies the common table with rows 1 to 5 skipped.
void Ui_ApplyDispStringsCmn(HWND hDlg, const DispStringRow *pTable);
void Ui_ApplyDispStrings(HWND hDlg, const DispStringRow *pTable);
