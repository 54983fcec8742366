// The compiled-in text tables of the library: display-string tables, option
// lists, ranges, fixed texts and version texts, as they stand before loading.
#include "ui_tables.h"

#include <cstring>

// ---- display-string tables

#define DISP_ROW(id, key) {{id}, {}, key}
// Each row holds its control ids, a text left empty here for a load to fill, and its key. The zero
// row at the end, with an empty key, ends the list. The five "View*" rows all name control 1130,
// so one control can appear under several keys.
DispStringRow g_DispStr_Property_0[] = {
    DISP_ROW(1130, "ViewPrinter"),
    DISP_ROW(1130, "ViewPaper"),
    DISP_ROW(1130, "ViewCover"),
    DISP_ROW(1130, "ViewOverlay"),
    DISP_ROW(1130, "ViewWatermark"),
    DISP_ROW(1130, "ViewQuality"),
    DISP_ROW(1201, "PrinterInfoBT"),
    DISP_ROW(1131, "EasySet"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "EasySetDefaults"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "EasySetUntitled"),
    DISP_ROW(1133, "SaveEasySet"),
    DISP_ROW(1134, "EditEasySet"),
    DISP_ROW(IDOK, "OK"),
    DISP_ROW(IDCANCEL, "Cancel"),
    DISP_ROW(1032, "Default"),
    DISP_ROW(9, "Help"),
    {},
};
// The size comes from UI_PROPERTY_1_ROWS rather than from the list. Slots past the listed rows
// stay zero, and the first of them acts as the terminator.
DispStringRow g_DispStr_Property_1[UI_PROPERTY_1_ROWS] = {
    DISP_ROW(100, "Prop_Basic"),
    DISP_ROW(1001, "PaperSize"),
    DISP_ROW(1036, "OutPaperSize"),
    DISP_ROW(1178, "Zoom"),
    DISP_ROW(1227, "ZoomAuto"),
    DISP_ROW(1228, "ZoomManual"),
    DISP_ROW(1063, "Orientation"),
    DISP_ROW(1020, "Portrait"),
    DISP_ROW(1023, "Landscape"),
    DISP_ROW(1005, "MediaType"),
    DISP_ROW(1008, "InTray"),
    DISP_ROW(1064, "Copies"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "CopiesRange"),
    DISP_ROW(1014, "Collate"),
    DISP_ROW(1136, "JobRetention"),
    DISP_ROW(1285, "UserSetting"),
    DISP_ROW(2170, "AuthenticationSetting"),
    DISP_ROW(1193, "PaperOption1"),
    DISP_ROW(1194, "PaperOption2"),
    DISP_ROW(1018, "JobOffset"),
    DISP_ROW(1898, "PaperSettingAuto"),
    DISP_ROW(1287, "PaperSourceTraySetting"),
    DISP_ROW(2500, "FullBleed"),
    {},
};
// With a constant size, the list must fit every row plus its terminator. A row too many fails to
// compile, while a size too large only adds zero rows.
DispStringRow g_DispStr_Property_6[UI_PROPERTY_6_ROWS] = {
    DISP_ROW(105, "Prop_Quality"),
    DISP_ROW(1292, "ColorMode"),
    DISP_ROW(1060, "ColorModeColor"),
    DISP_ROW(1061, "ColorModeGray"),
    DISP_ROW(1832, "SelectColor"),
    DISP_ROW(1834, "TwoColors"),
    DISP_ROW(1295, "ColorAdjustment"),
    DISP_ROW(1019, "ColorMatching"),
    DISP_ROW(1007, "ColorMatchingSetting"),
    DISP_ROW(1165, "Resolution"),
    DISP_ROW(1304, "Pattern"),
    DISP_ROW(1299, "ImageCompression"),
    DISP_ROW(1298, "GlossyMode"),
    DISP_ROW(1310, "ColorSeparation"),
    DISP_ROW(1009, "TonerSave"),
    DISP_ROW(2256, "Point4Character"),
    DISP_ROW(2258, "DiminBarcode"),
    DISP_ROW(2347, "EdgeType"),
    DISP_ROW(1301, "FontSetting"),
    {},
};
// "PrinterFontNotUse" has DISP_STRING_TEXT_ONLY in place of a control id: its text is kept for the
// code, not set on a control.
DispStringRow g_DispStr_Dlg_FontSetting[UI_DLG_FONT_SETTING_ROWS] = {
    DISP_ROW(121, "Dlg_FontSetting"),
    DISP_ROW(1490, "FontDownload"),
    DISP_ROW(1492, "FontSubstitute"),
    DISP_ROW(1493, "FontSubstituteTable"),
    DISP_ROW(1494, "TrueTypeFont"),
    DISP_ROW(1495, "PrinterFont"),
    DISP_ROW(1497, "FontEdit"),
    DISP_ROW(1498, "FontEditTrueType"),
    DISP_ROW(1500, "FontEditPrinter"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "PrinterFontNotUse"),
    {},
};
DispStringRow g_DispStr_Dlg_ICM[UI_DLG_ICM_ROWS] = {
    DISP_ROW(129, "Dlg_ICM"),
    DISP_ROW(1381, "ICM_Method"),
    DISP_ROW(1355, "ICM_Host"),
    DISP_ROW(1356, "ICM_Printer"),
    DISP_ROW(1357, "ICM_PrinterCalib"),
    DISP_ROW(1382, "ICM_Intent"),
    DISP_ROW(1358, "ICM_Pictures"),
    DISP_ROW(1359, "ICM_Graphics"),
    DISP_ROW(1360, "ICM_Proof"),
    DISP_ROW(1361, "ICM_Match"),
    {},
};
// Text-only rows may sit among control rows anywhere. Only the zero row ends the list.
DispStringRow g_DispStr_Dlg_ManageProfile[UI_DLG_MANAGE_PROFILE_ROWS] = {
    DISP_ROW(126, "Dlg_ManageProfile"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "Prof_RGBColor"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "Prof_Simulation"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "Prof_Destination"),
    DISP_ROW(1532, "Prof_Available"),
    DISP_ROW(1534, "Prof_Add"),
    DISP_ROW(1535, "Prof_AddAll"),
    DISP_ROW(1536, "Prof_Remove"),
    DISP_ROW(1537, "Prof_DrvList"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "Prof_FileNameList"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "Prof_ProfNameList"),
    DISP_ROW(DISP_STRING_TEXT_ONLY, "Prof_LocationList"),
    DISP_ROW(1540, "Prof_New"),
    DISP_ROW(1541, "Prof_Edit"),
    DISP_ROW(1542, "Prof_FileName"),
    DISP_ROW(1544, "Prof_ProfName"),
    DISP_ROW(1621, "Prof_Location"),
    {},
};
// This table lists one dialog row and three control rows, so it holds UI_DLG_COLOR_ADJUST_T1_ROWS
// - 4 zero rows.
DispStringRow g_DispStr_Dlg_ColorAdjust_T1[UI_DLG_COLOR_ADJUST_T1_ROWS] = {
    DISP_ROW(197, "Dlg_ColorAdjust_T1"),
    DISP_ROW(2357, "Dnst_Density"),
    DISP_ROW(1452, "ColAdj_Brightness"),
    DISP_ROW(1458, "ColAdj_Contrast"),
    {},
};
DispStringRow g_DispStr_Property_2[UI_PROPERTY_2_ROWS] = {
    DISP_ROW(101, "Prop_Layout"),
    DISP_ROW(1779, "Nup"),
    DISP_ROW(1124, "SetNupStyle"),
    DISP_ROW(1296, "Combination"),
    DISP_ROW(1289, "Rotate180"),
    DISP_ROW(1290, "SaveBlankPaper"),
    DISP_ROW(1294, "Chapter"),
    DISP_ROW(1035, "ChapterText"),
    DISP_ROW(1065, "DoubleSides"),
    DISP_ROW(1230, "AdhesiveBind"),
    DISP_ROW(1128, "DriverBooklet"),
    DISP_ROW(1049, "BindingEdge"),
    DISP_ROW(1288, "BindingShift"),
    DISP_ROW(1052, "SetBindingShift"),
    DISP_ROW(1291, "ImageShift"),
    DISP_ROW(1212, "SetImageShift"),
    DISP_ROW(1204, "PrintPositionSetting"),
    {},
};
DispStringRow g_DispStr_Dlg_SetNupStyle[UI_DLG_SET_NUP_STYLE_ROWS] = {
    DISP_ROW(116, "Dlg_SetNupStyle"),
    DISP_ROW(1022, "NupPages"),
    DISP_ROW(1580, "PosterMarginLine"),
    DISP_ROW(1404, "NupStyle"),
    DISP_ROW(1837, "BorderLine"),
    {},
};
// DISP_ROW2 fills the first two slots of the control-id array, so one loaded text serves two
// controls. The other slots stay zero.
#define DISP_ROW2(id1, id2, key) {{id1, id2}, {}, key}
// The explicit size 4 holds exactly three rows and the terminator, so adding a row needs a larger
// size.
DispStringRow g_DispStr_Dlg_SetBookletStyle[4] = {
    DISP_ROW(134, "Dlg_SetBookletStyle"),
    DISP_ROW(1586, "BookletBinding"),
    DISP_ROW(1406, "BookletBorder"),
    {},
};
// Five rows plus the terminator fill all six slots.
DispStringRow g_DispStr_Dlg_PrintPosition[6] = {
    DISP_ROW(163, "Dlg_PrintPosition"), DISP_ROW(1892, "PrnPos_TopEdge"),     DISP_ROW(1893, "PrnPos_Center"),
    DISP_ROW(1894, "PrnPos_BackEdge"),  DISP_ROW(1895, "PrnPos_PaperDirection"), {},
};
// Ids 1409, 1240 and 1241 recur in several dialogs' tables. Each table keeps its own rows and
// texts for them, so a change to one dialog's keys leaves the others alone.
DispStringRow g_DispStr_Dlg_SetBindShift[11] = {
    DISP_ROW(117, "Dlg_SetBindShift"),   DISP_ROW(1410, "BindShift_Mode"), DISP_ROW(1242, "BindShift_Parallel"),
    DISP_ROW(1243, "BindShift_Stretch"), DISP_ROW(1343, "BindShift_Front"), DISP_ROW(1345, "BindShift_Back"),
    DISP_ROW(1423, "BindShift_Same"),    DISP_ROW(1409, "BindShift_Unit"), DISP_ROW(1240, "BindShift_MM"),
    DISP_ROW(1241, "BindShift_Inch"),    {},
};
// The "ImgShift_Horizontal" row sets the same text on controls 1257 and 1264, and the
// "ImgShift_Vertical" row does the same on 1261 and 1268.
DispStringRow g_DispStr_Dlg_SetImgShiftPrn[9] = {
    DISP_ROW(135, "Dlg_SetImgShiftPrn"),
    DISP_ROW(1262, "ImgShift_Front"),
    DISP_ROW(1263, "ImgShift_Back"),
    DISP_ROW2(1257, 1264, "ImgShift_Horizontal"),
    DISP_ROW2(1261, 1268, "ImgShift_Vertical"),
    DISP_ROW(1409, "ImgShift_Unit"),
    DISP_ROW(1240, "ImgShift_MM"),
    DISP_ROW(1241, "ImgShift_Inch"),
    {},
};
// Two zero rows close this list. The first ends it, and the second is a spare that changes nothing
// while the first stays empty.
DispStringRow g_DispStr_ConfigurePage[UI_CONFIGURE_PAGE_ROWS] = {
    DISP_ROW(102, "Prop_Configure"),
    DISP_ROW(1329, "DeviceOption"),
    DISP_ROW(1062, "AcquireNow"),
    DISP_ROW(1858, "AcquisitionSetting"),
    DISP_ROW(1101, "Consumables"),
    DISP_ROW(1840, "Travimeld"),
    DISP_ROW(1842, "TravimeldStartUp"),
    DISP_ROW(1103, "PrinterWebPage"),
    DISP_ROW(1845, "MediaTypeInfo"),
    DISP_ROW(1847, "MediaTypeSetting"),
    DISP_ROW(2187, "EncryptionKey"),
    {},
    {},
};
DispStringRow g_DispStr_AcquisitionSetting[UI_ACQUISITION_SETTING_ROWS] = {
    DISP_ROW(154, "Dlg_AcquisitionSetting"), DISP_ROW(1851, "AutoAcquisition"), DISP_ROW(1853, "DestCustomize"),
    DISP_ROW(1852, "DestPrinterPort"),       DISP_ROW(1855, "DestPrinterName"), {},
};
// The state texts have no control (-1): the dialog reads them by key.
DispStringRow g_DispStr_Dlg_Consumables[UI_DLG_CONSUMABLES_ROWS] = {
    DISP_ROW(152, "Dlg_Consumables"),
    DISP_ROW(1784, "Consumable1"),   DISP_ROW(1788, "Consumable2"),   DISP_ROW(1792, "Consumable3"),
    DISP_ROW(1796, "Consumable4"),   DISP_ROW(1800, "Consumable5"),   DISP_ROW(1804, "Consumable6"),
    DISP_ROW(1808, "Consumable7"),   DISP_ROW(1812, "Consumable8"),   DISP_ROW(1816, "Consumable9"),
    DISP_ROW(1820, "Consumable10"),  DISP_ROW(1824, "Consumable11"),  DISP_ROW(1828, "Consumable12"),
    DISP_ROW(-1, "ConsumReady"),     DISP_ROW(-1, "ConsumNearFull"),  DISP_ROW(-1, "ConsumFull"),
    DISP_ROW(-1, "ConsumNearEmpty"), DISP_ROW(-1, "ConsumEmpty"),     DISP_ROW(1783, "Marvesh"),
    DISP_ROW(1782, "RefreshConsum"), DISP_ROW(2, "CloseConsumDlg"),   {},
};
DispStringRow g_DispStr_Property_11[UI_PROPERTY_11_ROWS] = {
    DISP_ROW(107, "Prop_Settings"),
    DISP_ROW(2266, "EMFSpool"),
    DISP_ROW(1106, "DisplayConstMsg"),
    DISP_ROW(1238, "UseServerForm"),
    DISP_ROW(1864, "FirstSheetAll"),
    DISP_ROW(1863, "HardSecurityMode"),
    DISP_ROW(1232, "SetCustomPaper"),
    {},
};
DispStringRow g_DispStr_Dlg_CustomPaper[UI_DLG_CUSTOM_PAPER_ROWS] = {
    DISP_ROW(115, "Dlg_CustomPaper"),
    DISP_ROW(1546, "PaperList"),
    DISP_ROW(1549, "Add"),
    DISP_ROW(1550, "Delete"),
    DISP_ROW(1552, "PaperName"),
    DISP_ROW(1554, "PaperWidth"),
    DISP_ROW(1558, "PaperLength"),
    DISP_ROW(1409, "Unit"),
    DISP_ROW(1240, "UnitMM"),
    DISP_ROW(1241, "UnitInch"),
    {},
};
// "MediaTypeInfo" with control 1845 appears here, in the next table and in the Configure page's
// table. Each array keeps its own copy of the row and its text.
DispStringRow g_DispStr_Dlg_MediaType[UI_DLG_MEDIA_TYPE_ROWS] = {
    DISP_ROW(130, "Dlg_MediaType"),       DISP_ROW(1845, "MediaTypeInfo"),   DISP_ROW(1846, "MediaTypeSetting"),
    DISP_ROW(1005, "MediaTypePaper"),     DISP_ROW(1084, "MediaTypeWeight"), DISP_ROW(1089, "MediaTypeColor"),
    DISP_ROW(1097, "MediaTypePunched"),   DISP_ROW(1899, "MediaTypeDevStatus"), {},
};
DispStringRow g_DispStr_Dlg_MediaTypeAuto[UI_DLG_MEDIA_TYPE_AUTO_ROWS] = {
    DISP_ROW(164, "Dlg_MediaTypeAuto"), DISP_ROW(1845, "MediaTypeInfo"),  DISP_ROW(1005, "MediaTypePaper"),
    DISP_ROW(1084, "MediaTypeWeight"),  DISP_ROW(1089, "MediaTypeColor"), DISP_ROW(1097, "MediaTypePunched"), {},
};
DispStringRow g_DispStr_Dlg_UserPaper[UI_DLG_USER_PAPER_ROWS] = {
    DISP_ROW(151, "Dlg_UserPaper"), DISP_ROW(1379, "UserPaperWidth"), DISP_ROW(1380, "UserPaperLength"),
    DISP_ROW(1409, "UserPaperUnit"), DISP_ROW(1240, "UnitMillimetre"), DISP_ROW(1241, "UnitInch"), {},
};
// The identity pages and dialogs; the version tables' "Version_*" rows and
// the notice lines carry texts for the code only.
DispStringRow g_DispStr_Property_13[11] = {
    DISP_ROW(161, "Prop_Initialize"),        DISP_ROW(1866, "UserAuthentication"),
    DISP_ROW(1867, "UserAuthenticationSetting"), DISP_ROW(1229, "AccountTrack"),
    DISP_ROW(1220, "AccountTrackSetting"),   DISP_ROW(1868, "DepartmentPassword"),
    DISP_ROW(1869, "DepartmentPasswordRange"), DISP_ROW(1218, "EmailNotify"),
    DISP_ROW(1233, "EmailNotificationSetting"), DISP_ROW(1865, "DriverVersion"), {},
};
// Five rows and the terminator fill the declared six.
DispStringRow g_DispStr_Dlg_UserAuthenticationSetting[6] = {
    DISP_ROW(158, "UserAuthenticationTitle"), DISP_ROW(1871, "PublicUser"), DISP_ROW(1872, "RecipientUser"),
    DISP_ROW(1873, "RecipientUserName"),      DISP_ROW(1340, "RecipientPassword"), {},
};
DispStringRow g_DispStr_Dlg_AccountTrackSetting[4] = {
    DISP_ROW(160, "AccountTrackTitle"), DISP_ROW(1876, "DepartmentName"), DISP_ROW(1340, "DepartmentPassword"), {},
};
// Only two rows are listed, so both remaining slots are zero and the second is spare.
DispStringRow g_DispStr_Dlg_EmailAddressSetting[4] = {
    DISP_ROW(159, "EmailAddressTitle"), DISP_ROW(1879, "EmailAddress"), {}, {},
};
DispStringRow g_DispStr_Property_Other[7] = {
    DISP_ROW(187, "Prop_Other"),  DISP_ROW(2263, "ExcelJobCtrl"), DISP_ROW(2261, "PPTJobCtrl"),
    DISP_ROW(1218, "EmailNotify"), DISP_ROW(2527, "RectOutMode"), DISP_ROW(1865, "VersionButton"), {},
};
// TEXT_ROW makes a row without a control, for a text the code reads. It is undefined again after
// the last table that uses it, so later code cannot pick it up.
#define TEXT_ROW(key) {{DISP_STRING_TEXT_ONLY}, {}, key}
DispStringRow g_DispStr_Prop_Version[5] = {
    DISP_ROW(106, "Prop_Version"), TEXT_ROW("Version_Core"), TEXT_ROW("Version_Sub"), TEXT_ROW("Version_XDT"), {},
};
// "Version_Core", "Version_Sub" and "Version_XDT" occur both here and in the version page's table,
// and each copy is filled separately.
DispStringRow g_DispStr_Dlg_VersionInfo[10] = {
    DISP_ROW(186, "VersionInfoTitle"), TEXT_ROW("Version_Driver"), TEXT_ROW("Version_Core"),
    TEXT_ROW("Version_Sub"),           TEXT_ROW("Version_XDT"),    TEXT_ROW("Version_Notice1"),
    TEXT_ROW("Version_Notice2"),       TEXT_ROW("Version_Notice3"), DISP_ROW(2265, "VersionClose"), {},
};
// The authentication dialogs; the middle server's dialog takes its public
// user box and its caption.
DispStringRow g_DispStr_Dlg_UserSetting[14] = {
    DISP_ROW(131, "UserSettingTitle"), DISP_ROW(1413, "JobName"),        DISP_ROW(1414, "JobNameAuto"),
    DISP_ROW(1416, "JobNameCustom"),   DISP_ROW(1420, "SecPassword"),    DISP_ROW(1422, "SecPasswordRange"),
    DISP_ROW(1418, "HidePassword"),    DISP_ROW(1032, "UserSettingDefault"), {}, {}, {}, {}, {}, {},
};
// Eleven rows fill the table, and five zero rows follow. Only the first zero row ends the list.
DispStringRow g_DispStr_Dlg_AuthenticationSetting[16] = {
    DISP_ROW(2171, "AuthenticationTitle"), DISP_ROW(2172, "UserAuthentication"), DISP_ROW(1871, "PublicUser"),
    DISP_ROW(1872, "RecipientUser"),       DISP_ROW(1873, "RecipientUserName"),  DISP_ROW(2173, "RecipientPassword"),
    DISP_ROW(2174, "ServerSetting"),       DISP_ROW(2175, "Department"),         DISP_ROW(1876, "DepartmentName"),
    DISP_ROW(2176, "DepartmentPassword"),  DISP_ROW(2177, "Verify"),             {}, {}, {}, {}, {},
};
DispStringRow g_DispStr_Dlg_AuthenticationSVSetting[6] = {
    DISP_ROW(2178, "AuthenticationSVTitle"), DISP_ROW(2179, "ServerSetting"), DISP_ROW(2181, "TreeDomainName"),
    DISP_ROW(2183, "ExpenseCode"),           DISP_ROW(2185, "ExpenseCodePassword"), {},
};
DispStringRow g_DispStr_Dlg_InterimAuthenticSetting[3] = {
    DISP_ROW(1, "InterimAuthenticTitle"), DISP_ROW(999, "InterimPublicUser"), {},
};
#undef TEXT_ROW

// The inner row's first field records sizeof(OptionValueRow145), not sizeof(OptionValueRow), so
// the row's stored size covers the whole larger row. The trailing 0 fills the member beyond the
// inner row.
#define SERVER_ROW(key, value) {{sizeof(OptionValueRow145), key, value, 0, OPTION_ROW_ICON, {}}, 0}
// Values 1 to 10 follow the key numbers, and the zero row ends the list.
OptionValueRow145 g_Opt_ServerSetting[UI_SERVER_SETTING_ROWS] = {
    SERVER_ROW("ServerSetting01", 1), SERVER_ROW("ServerSetting02", 2), SERVER_ROW("ServerSetting03", 3),
    SERVER_ROW("ServerSetting04", 4), SERVER_ROW("ServerSetting05", 5), SERVER_ROW("ServerSetting06", 6),
    SERVER_ROW("ServerSetting07", 7), SERVER_ROW("ServerSetting08", 8), SERVER_ROW("ServerSetting09", 9),
    SERVER_ROW("ServerSetting10", 10), {},
};
// The count is the declared array length, so it includes the terminator and any spare rows.
const DWORD g_OptRows_ServerSetting = UI_SERVER_SETTING_ROWS;
#undef SERVER_ROW

// The other tables get their rows with their pages and dialogs.
#define UI_DEFINE_DISP_TABLE(name) DispStringRow g_DispStr_##name[1] = {};
// Each table named by UI_DISP_TABLES is one zero row: a bare terminator that a walker reads as an
// empty list.
UI_DISP_TABLES(UI_DEFINE_DISP_TABLE)

// ---- option lists (rows with their pages and dialogs)

#define OPTION_ROW(key, value) {sizeof(OptionValueRow), key, value, 0, 0, {}}
OptionValueRow g_Opt_JobRetention[UI_JOB_RETENTION_ROWS] = {
    OPTION_ROW("NoStore", 0),    OPTION_ROW("StoreJob", 1),   OPTION_ROW("PrintHold", 2),
    OPTION_ROW("SecuredJob", 3), OPTION_ROW("ProofPrint", 4), {},
};
// Like every g_OptRows_ count, this equals the array length, terminator included.
const DWORD g_OptRows_JobRetention = UI_JOB_RETENTION_ROWS;
// One real row and the terminator.
OptionValueRow g_Opt_Travimeld[UI_TRAVIMELD_ROWS] = {OPTION_ROW("WebConnection", 0), {}};
const DWORD g_OptRows_Travimeld = UI_TRAVIMELD_ROWS;
OptionValueRow g_Opt_NupStyle_Class0[3] = {OPTION_ROW("LeftToRight", 0), OPTION_ROW("RightToLeft", 1), {}};
OptionValueRow g_Opt_NupStyle_Class1[3] = {OPTION_ROW("TopToBottom", 2), OPTION_ROW("BottomToTop", 3), {}};
// Class 0 uses values 0-1, class 1 uses 2-3 and class 2 uses 4-7, so a value names one style
// across all three lists.
OptionValueRow g_Opt_NupStyle_Class2[5] = {OPTION_ROW("UpperLeft_Rows", 4), OPTION_ROW("UpperLeft_Colum", 5),
                                           OPTION_ROW("UpperRight_Rows", 6), OPTION_ROW("UpperRight_Colum", 7), {}};
// Values start at 1, so a stored 0 matches no row here.
OptionValueRow g_Opt_BorderLine[3] = {OPTION_ROW("BorderLine_Frame", 1), OPTION_ROW("BorderLine_Line", 2), {}};
// Each "PerPageListN" row carries the value N, for N from 1 to 10.
OptionValueRow g_Opt_PerPageList[11] = {
    OPTION_ROW("PerPageList1", 1), OPTION_ROW("PerPageList2", 2), OPTION_ROW("PerPageList3", 3),
    OPTION_ROW("PerPageList4", 4), OPTION_ROW("PerPageList5", 5), OPTION_ROW("PerPageList6", 6),
    OPTION_ROW("PerPageList7", 7), OPTION_ROW("PerPageList8", 8), OPTION_ROW("PerPageList9", 9),
    OPTION_ROW("PerPageList10", 10), {},
};

// Any class other than 1 or 2 gets class 0's list; class 3 or -1 returns g_Opt_NupStyle_Class0.
OptionValueRow *Ui_GetNupStyleTable(int nLayoutClass) {
  switch (nLayoutClass) {
    case 1: return g_Opt_NupStyle_Class1;
    case 2: return g_Opt_NupStyle_Class2;
    default: return g_Opt_NupStyle_Class0;
  }
}
// Portrait rows use values 1-2 and landscape rows 3-4, so a stored value also tells which list it
// came from.
OptionValueRow g_Opt_BookletBinding_Port[3] = {OPTION_ROW("BookletLeft", 1), OPTION_ROW("BookletRight", 2), {}};
OptionValueRow g_Opt_BookletBinding_Land[3] = {OPTION_ROW("BookletTop", 3), OPTION_ROW("BookletBottom", 4), {}};
// Every list named by UI_OPTION_LISTS starts as one zero row with a count of 1.
#define UI_DEFINE_OPTION_LIST(name, type) \
  type g_Opt_##name[1] = {};              \
  const DWORD g_OptRows_##name = sizeof(g_Opt_##name) / sizeof(type);
UI_OPTION_LISTS(UI_DEFINE_OPTION_LIST)

// ---- ranges, texts, watermarks, settings, versions

const UiValueRanges kUiRangeDefaults = {
    {0, 50},       {0, 50},       {-1000, 1000}, {-1000, 1000}, {-1000, 1000},
    {-1000, 1000}, {1, 9999},     {100, 150},    {10, 300},
};
// The copy starts with the compiled-in ranges, and every reset puts them back.
UiValueRanges g_UiRanges = kUiRangeDefaults;

namespace {
// Initializers follow UiFixedTexts' member order. The empty {} leaves one member zero until a load
// fills it.
const UiFixedTexts kUiTextDefaults = {
    u"Default", u"Untitled", u"Create New Overlay Form File", u"Import Overlay Form File",
    u"<None>",  u"Arial",    u"Arial",                         u"Version",
    u"<Not use>", {},
    {u"RGB Color", u"Simulation", u"Destination", u"File Name", u"Profile Name", u"Location"}, u"<None>",
    {u"Overlay Name:", u"File Name:", u"Folder:", u"Paper Size:", u"Orientation:", u"Color:", u"Resolution:"},
    {u"File Name", u"Overlay Name", u"Location"},
};
}  // namespace
// Loaders overwrite this copy, for example the default watermark font from "WM_Font". The reset
// puts back kUiTextDefaults.
UiFixedTexts g_UiTexts = kUiTextDefaults;

// The same initializer is repeated in Ui_ResetSectionTables, so a change here must be made there
// too.
UiWatermarkTable g_UiWatermarks = {{}, 0, 0x0000FF, {}, 0};
// Also repeated in Ui_ResetSectionTables, which must be changed with it.
UiDeviceSettings g_UiDeviceSettings = {1, {}, {}};

const UiVersionTexts kUiVersionDefaults = {u"1.2.6", u"6", u"6", u"6", u"6", u"5"};
// Ui_ResetSectionTables does not assign this copy.
UiVersionTexts g_UiVersions = kUiVersionDefaults;

// ---- back to the compiled-in contents

namespace {

// One saved table: its address and its full byte size.
struct TableImage {
  void *pTable;
  // The size is that of the whole array, so spare zero rows and the terminator are saved and
  // restored too.
  size_t cbTable;
};

// Each image macro ignores its type and row arguments. Every listed table is taken by sizeof of
// its array, so kTableImages can be built from the same X-macro lists that define the tables.
#define UI_IMAGE(table) {table, sizeof(table)},
#define UI_DISP_IMAGE(name) UI_IMAGE(g_DispStr_##name)
#define UI_SIZED_DISP_IMAGE(name, rows) UI_IMAGE(g_DispStr_##name)
#define UI_OPTION_IMAGE(name, type) UI_IMAGE(g_Opt_##name)
#define UI_LAYOUT_IMAGE(name, type, rows) UI_IMAGE(g_Opt_##name)
// The shared colour, profile, cover and edge lists are saved with the rest.
#define UI_SHARED_LIST_IMAGES                                                                                  \
  UI_IMAGE(g_ColorSettingList) UI_IMAGE(g_TextRgbColorMatchList) UI_IMAGE(g_ImgRgbColorMatchList)              \
  UI_IMAGE(g_GraphRgbColorMatchList) UI_IMAGE(g_TextHalftoneList) UI_IMAGE(g_ImgHalftoneList)                  \
  UI_IMAGE(g_GraphHalftoneList) UI_IMAGE(g_TextRgbGrayList) UI_IMAGE(g_ImgRgbGrayList)                         \
  UI_IMAGE(g_GraphRgbGrayList) UI_IMAGE(g_RgbProfList) UI_IMAGE(g_TextRgbProfList) UI_IMAGE(g_ImgRgbProfList)  \
  UI_IMAGE(g_GraphRgbProfList) UI_IMAGE(g_TextRgbProfFullList) UI_IMAGE(g_ImgRgbProfFullList)                  \
  UI_IMAGE(g_GraphRgbProfFullList) UI_IMAGE(g_TextDestinationList) UI_IMAGE(g_ImgDestinationList)              \
  UI_IMAGE(g_GraphDestinationList) UI_IMAGE(g_SimulationProfList) UI_IMAGE(g_DestinationProfList)              \
  UI_IMAGE(g_SimuCmykGrayList) UI_IMAGE(g_EdgeTypeOpList) UI_IMAGE(g_CpeStringList)                            \
  UI_IMAGE(g_CpeCpPatternList) UI_IMAGE(g_FrontCoverDriverList) UI_IMAGE(g_FrontCoverPrinterList)              \
  UI_IMAGE(g_BackCoverDriverList) UI_IMAGE(g_BackCoverPrinterList)
// Every table that a load fills or rebuilds.
constexpr TableImage kTableImages[] = {UI_IMAGE(g_DispStr_Property_0) UI_IMAGE(g_DispStr_Property_1) UI_IMAGE(g_Opt_JobRetention)
                                           UI_IMAGE(g_DispStr_Property_6) UI_IMAGE(g_DispStr_Dlg_FontSetting)
                                           UI_IMAGE(g_DispStr_Dlg_ICM) UI_IMAGE(g_DispStr_Dlg_ColorAdjust_T1) UI_IMAGE(g_DispStr_Dlg_ManageProfile)
                                           CST_QUALITY_OPTION_LISTS(UI_LAYOUT_IMAGE)
                                           UI_IMAGE(g_DispStr_Property_2) UI_IMAGE(g_DispStr_Dlg_SetNupStyle)
                                           UI_IMAGE(g_Opt_NupStyle_Class0) UI_IMAGE(g_Opt_NupStyle_Class1)
                                           UI_IMAGE(g_Opt_NupStyle_Class2) UI_IMAGE(g_Opt_BorderLine) UI_IMAGE(g_Opt_PerPageList)
                                           UI_LAYOUT_DIALOG_DISP_TABLES(UI_SIZED_DISP_IMAGE) UI_IMAGE(g_Opt_BookletBinding_Port)
                                           UI_IMAGE(g_Opt_BookletBinding_Land)
                                           UI_IMAGE(g_DispStr_Property_11) UI_IMAGE(g_DispStr_Dlg_CustomPaper)
                                           UI_IMAGE(g_DispStr_ConfigurePage) UI_IMAGE(g_DispStr_AcquisitionSetting)
                                           UI_IMAGE(g_DispStr_Dlg_Consumables) UI_IMAGE(g_Opt_Travimeld)
                                           UI_IMAGE(g_DispStr_Property_12) UI_IMAGE(g_DispStr_Property_3)
                                           UI_IMAGE(g_DispStr_Dlg_PerfectBinding) UI_IMAGE(g_DispStr_Dlg_TABImageShift)
                                           UI_IMAGE(g_Opt_SeparatePage) UI_IMAGE(g_Opt_PBCoverMode) UI_IMAGE(g_Opt_PBCoverTray)
                                           UI_IMAGE(g_DispStr_Dlg_Watermark) UI_IMAGE(g_Opt_WM_Style)
                                           UI_IMAGE(g_Opt_WM_Color) UI_IMAGE(g_Opt_WM_Box) UI_IMAGE(g_Opt_ServerSetting)
                                           UI_IMAGE(g_DispStr_Property_4) UI_IMAGE(g_Opt_HFE_SelectDevSetting)
                                           UI_IMAGE(g_Opt_HFE_SelectDevSetting_Copy)
                                           UI_IMAGE(g_DispStr_Dlg_CreateOvlForm) UI_IMAGE(g_DispStr_Dlg_ImportOvlForm)
                                           UI_IMAGE(g_DispStr_Dlg_OverlayInfo) UI_IMAGE(g_DispStr_Dlg_ManageOvlForm)
                                           UI_IMAGE(g_Opt_Ovl_Pages) UI_IMAGE(g_Opt_Ovl_Placement)
                                           UI_DISP_TABLES(UI_DISP_IMAGE) UI_IDENTITY_DISP_TABLES(UI_SIZED_DISP_IMAGE)
                                           UI_PRESET_DISP_TABLES(UI_SIZED_DISP_IMAGE)
                                           UI_AUTH_DISP_TABLES(UI_SIZED_DISP_IMAGE)
                                           UI_OPTION_LISTS(UI_OPTION_IMAGE)
                                           UI_STAMP_DISP_TABLES(UI_SIZED_DISP_IMAGE) UI_STAMP_OPTION_LISTS(UI_LAYOUT_IMAGE)
                                               CST_LAYOUT_OPTION_LISTS(UI_LAYOUT_IMAGE) UI_SHARED_LIST_IMAGES};

// Evaluated at compile time, the sum sizes g_SavedTables exactly, and the walks in
// Ui_ResetSectionTables never pass its end.
constexpr size_t TotalSize() {
  size_t cb = 0;
  for (const TableImage &image : kTableImages) cb += image.cbTable;
  return cb;
}
// Their compiled-in bytes, kept at the first reset.
BYTE g_SavedTables[TotalSize()];
// Stays false until the first reset has stored the compiled-in bytes.
bool g_bTablesSaved = false;

}  // namespace

// True once Ui_ResetSectionTables has run at least once; false before.
bool Ui_SectionTablesChanged() { return g_bTablesSaved; }

// The first call saves every table into g_SavedTables, and each later call copies the saved bytes
// back. So the first call must come before any load writes the tables, or loaded contents would be
// kept as the compiled-in state.
void Ui_ResetSectionTables() {
  BYTE *pSaved = g_SavedTables;
  for (const TableImage &image : kTableImages) {
    // Both directions walk kTableImages in the same order with the same sizes, so table k always
    // uses the same slice of the saved bytes.
    if (g_bTablesSaved)
      memcpy(image.pTable, pSaved, image.cbTable);
    else
      memcpy(pSaved, image.pTable, image.cbTable);
    // The offset advances by each table's size, so the tables lie end to end in g_SavedTables.
    pSaved += image.cbTable;
  }
  // Set only after the walk, so the first call saves every table before any later call restores.
  g_bTablesSaved = true;
  // The globals outside the tables are restored from their constants on every call, including the
  // first.
  g_UiRanges = kUiRangeDefaults;
  g_UiTexts = kUiTextDefaults;
  // This must match g_UiWatermarks' initializer, which appears only as literals.
  g_UiWatermarks = {{}, 0, 0x0000FF, {}, 0};
  g_UiDeviceSettings = {1, {}, {}};
}
