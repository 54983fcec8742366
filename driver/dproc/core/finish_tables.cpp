// The compiled-in rows of the Finish and Cover Page pages and of the Perfect
// Binding and TAB Image Shift dialogs: the controls and keys of their texts,
// and the keys and values of their option lists.
#include "ui_tables.h"

#define DISP_ROW(id, key) {{id}, {}, key}
#define TEXT_ROW(key) {{DISP_STRING_TEXT_ONLY}, {}, key}

DispStringRow g_DispStr_Property_12[UI_PROPERTY_12_ROWS] = {
    DISP_ROW(110, "Prop_Finisher"),
    DISP_ROW(1026, "Staple"),
    DISP_ROW(1029, "HolePunch"),
    DISP_ROW(1780, "CenterStaple"),
    DISP_ROW(1781, "CenterErase"),
    DISP_ROW(1037, "Folding"),
    DISP_ROW(1044, "Trim"),
    DISP_ROW(1182, "DivideOutput"),
    DISP_ROW(1021, "DivideFinish"),
    DISP_ROW(1177, "OutputTray"),
    DISP_ROW(1142, "OutputOrder"),
    DISP_ROW(2117, "PaperArrangement"),
    DISP_ROW(1183, "PileMode"),
    DISP_ROW(1055, "Tandem"),
    DISP_ROW(2304, "PerfectBinding"),
    DISP_ROW(2305, "SetPerfectBinding"),
    DISP_ROW(2306, "TABImageShift"),
    DISP_ROW(2307, "SetTABImageShift"),
    {},
};

DispStringRow g_DispStr_Property_3[UI_PROPERTY_3_ROWS] = {
    DISP_ROW(112, "Prop_CoverPage"),
    DISP_ROW(1148, "FrontCover"),
    DISP_ROW(1308, "FCoverTray"),
    DISP_ROW(1150, "BackCover"),
    DISP_ROW(1315, "BCoverTray"),
    DISP_ROW(1149, "SeparatePage"),
    DISP_ROW(1156, "SeparatePageTray"),
    DISP_ROW(1214, "OHP_Interleave"),
    DISP_ROW(1321, "OHPIntTray"),
    {},
    {},
};

DispStringRow g_DispStr_Dlg_PerfectBinding[UI_DLG_PERFECT_BINDING_ROWS] = {
    DISP_ROW(2308, "PerfectBindingTitle"),
    DISP_ROW(2309, "PBModeSet"),
    DISP_ROW(2310, "PBCoverMode"),
    DISP_ROW(2312, "PBCoverTray"),
    DISP_ROW(2314, "PBCoverDuplex"),
    DISP_ROW(2315, "PBCoverTriming"),
    DISP_ROW(2317, "PBBackcoverset"),
    DISP_ROW(2318, "PBSpinWidth"),
    TEXT_ROW("PBSpinWidthRange"),
    DISP_ROW(1409, "PerfectBinding_Unit"),
    DISP_ROW(1240, "PerfectBinding_MM"),
    DISP_ROW(1241, "PerfectBinding_Inch"),
    {},
};

DispStringRow g_DispStr_Dlg_TABImageShift[UI_DLG_TAB_IMAGE_SHIFT_ROWS] = {
    DISP_ROW(2322, "TABImageShiftTitle"),
    DISP_ROW(2323, "TABImageShiftSet"),
    DISP_ROW(2324, "TABImageShiftValue"),
    TEXT_ROW("TABImageShiftRange"),
    DISP_ROW(1409, "TABImageShift_Unit"),
    DISP_ROW(1240, "TABImageShift_MM"),
    DISP_ROW(1241, "TABImageShift_Inch"),
    {},
    {},
};

#define ROW(key, value) {OPTION_VALUE_ROW_SIZE, key, value, 0, OPTION_ROW_ICON, {}}

OptionValueRow g_Opt_SeparatePage[UI_SEPARATE_PAGE_ROWS] = {
    ROW("HeaderEachJob", 1), ROW("HeaderEachCopy", 2), ROW("TrailerEachCopy", 3), {}};
const DWORD g_OptRows_SeparatePage = UI_SEPARATE_PAGE_ROWS;

OptionValueRow g_Opt_PBCoverMode[UI_PB_COVER_MODE_ROWS] = {
    ROW("Cover_Blank", 1), ROW("Cover_Print_1", 2), ROW("Cover_Print_2", 3), ROW("Cover_Print_3", 4), {}};
const DWORD g_OptRows_PBCoverMode = UI_PB_COVER_MODE_ROWS;

OptionValueRow g_Opt_PBCoverTray[UI_PB_COVER_TRAY_ROWS] = {
    ROW("Cover_Tray_1", 1),    ROW("Cover_Tray_2", 2),    ROW("Cover_Tray_3", 3),    ROW("Cover_Tray_4", 4),
    ROW("Cover_Tray_5", 5),    ROW("Cover_Tray_6", 6),    ROW("Cover_Tray_7", 7),    ROW("Cover_Tray_8", 8),
    ROW("Cover_Tray_PI1", 9),  ROW("Cover_Tray_PI2", 10), ROW("Cover_Tray_PI3", 11), ROW("Cover_Tray_PI4", 12),
    ROW("Cover_Tray_PI5", 13), ROW("Cover_Tray_PB", 14),  {}};
const DWORD g_OptRows_PBCoverTray = UI_PB_COVER_TRAY_ROWS;
