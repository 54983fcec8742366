// The compiled-in rows of the stamp dialogs: the controls and keys of their
// texts, and the keys and values of their option lists (texts loaded).
#include "ui_tables.h"

// A row with one or two control ids, an empty middle member and the key of the text those controls
// get.
#define DISP_ROW(id, key) {{id}, {}, key}
#define DISP_ROW2(id1, id2, key) {{id1, id2}, {}, key}
// DISP_STRING_TEXT_ONLY stands in the control slot: a text named by key without a control of its
// own.
#define TEXT_ROW(key) {{DISP_STRING_TEXT_ONLY}, {}, key}

// Each table is sized for its rows plus a final all-zero row that ends it, so adding a row means
// growing the size as well. The first row pairs the dialog's template number, here
// STAMP_DLG_DATETIME_FORMAT, with its caption key.
DispStringRow g_DispStr_Dlg_DateTimeFormat[5] = {
    DISP_ROW(2083, "Dlg_DateTimeFormat"), DISP_ROW(2084, "DateFormat"), DISP_ROW(2086, "TimeFormat"),
    DISP_ROW(2088, "DateTimePreview"),    {},
};
// The first row carries 2055, the STAMP_DLG_DATETIME_PAGE template number.
DispStringRow g_DispStr_Dlg_DateTimePageEdit[16] = {
    DISP_ROW(2055, "Dlg_DateTimePageEdit"),
    DISP_ROW(2237, "DPE_DateTime"),
    DISP_ROW(2058, "DPE_DateTimeFormat"),
    DISP_ROW(2060, "DPE_DateTimeEdit"),
    DISP_ROW(1041, "DPE_DateTimePagetoPrint"),
    DISP_ROW(2063, "DPE_DateTimeColor"),
    DISP_ROW(2065, "DPE_DateTimePosition"),
    DISP_ROW(2239, "DPE_PageNumber"),
    DISP_ROW(1604, "DPE_PageNumStartPage"),
    DISP_ROW(1390, "DPE_PageNumStartPageRange"),
    DISP_ROW(1606, "DPE_PageNumStartNum"),
    DISP_ROW(1392, "DPE_PageNumStartNumRange"),
    DISP_ROW(2077, "DPE_PageNumPrintCover"),
    DISP_ROW(2079, "DPE_PageNumColor"),
    DISP_ROW(2081, "DPE_PageNumPosition"),
    {},
};
DispStringRow g_DispStr_Dlg_HeaderFooterEdit[21] = {
    DISP_ROW(185, "Dlg_HeaderFooterEdit"),
    DISP_ROW(2243, "HFE_DevSetting"),
    DISP_ROW(2246, "HFE_DistributionNumber"),
    DISP_ROW(2247, "HFE_PrintHeader"),
    DISP_ROW(2248, "HFE_PrintFooter"),
    DISP_ROW(2249, "HFE_StartNumber"),
    DISP_ROW(2251, "HFE_DistributionNumEdit"),
    DISP_ROW(2252, "HFE_PagetoPrint"),
    DISP_ROW(2254, "HFE_TextColor"),
    TEXT_ROW("HFE_Detail_PrintItem"),
    TEXT_ROW("HFE_Detail_Header"),
    TEXT_ROW("HFE_Detail_Footer"),
    TEXT_ROW("HFE_Detail_String"),
    TEXT_ROW("HFE_Detail_DateTime"),
    TEXT_ROW("HFE_Detail_SerialNum"),
    TEXT_ROW("HFE_Detail_JobNum"),
    TEXT_ROW("HFE_Detail_UserName"),
    TEXT_ROW("HFE_Detail_ON"),
    TEXT_ROW("HFE_Detail_OFF"),
    TEXT_ROW("HFE_Detail_Unknown"),
    {},
};
// Control 2088 is also in the Date/Time format table; each dialog has its own control with that
// id.
DispStringRow g_DispStr_Dlg_DistributionNumEdit[7] = {
    DISP_ROW(183, "Dlg_DistributionNumEdit"),     DISP_ROW(2165, "StartNumber"),
    DISP_ROW(2166, "StartNumberRange"),           DISP_ROW(2167, "StartNumber8DigitFix"),
    DISP_ROW(2168, "StartNumberRequireDigit"),    DISP_ROW(2088, "StartNumberPreview"),
    {},
};
DispStringRow g_DispStr_Dlg_NumberingEdit[8] = {
    DISP_ROW(193, "Dlg_NumberingEdit"), DISP_ROW(1705, "NME_Type"),  DISP_ROW(1710, "NME_PagetoPrint"),
    DISP_ROW(1712, "NME_StartNumber"),  DISP_ROW(1716, "NME_StartNumberRange"), DISP_ROW(1717, "NME_Color"),
    DISP_ROW(2341, "NME_Density"),      {},
};
// The Copy Protect frame and its two pages (the composite page's row is
// numbered 192 while a frame of the model's type 2 is open), and the simple
// dialog.
DispStringRow g_DispStr_Dlg_CopyProtectEdit[30] = {
    DISP_ROW(2124, "Dlg_CopyProtectEdit"),
    DISP_ROW(2126, "CPE_PrintItem"),
    DISP_ROW(2127, "CPE_Type"),
    DISP_ROW(2128, "CPE_String"),
    DISP_ROW(2130, "CPE_DateTime"),
    DISP_ROW(2131, "CPE_DateTimeFormat"),
    DISP_ROW(2133, "CPE_DateTimeEdit"),
    DISP_ROW(2134, "CPE_SerialNumber"),
    DISP_ROW(2135, "CPE_DistributionNumber"),
    DISP_ROW(2136, "CPE_StartNumber"),
    DISP_ROW(2138, "CPE_DistributionNumEdit"),
    DISP_ROW(2139, "CPE_JobNumber"),
    DISP_ROW(2140, "CPE_TextSetting"),
    DISP_ROW(2141, "CPE_TextSize"),
    DISP_ROW(2143, "CPE_TextAngle"),
    DISP_ROW(2145, "CPE_CompositeMethod"),
    DISP_ROW(2147, "CPE_CopyProtect"),
    DISP_ROW(2148, "CPE_Stamp"),
    DISP_ROW(2149, "CPE_CopyProtectSetting"),
    DISP_ROW(2150, "CPE_CP_Effect"),
    DISP_ROW(2152, "CPE_CP_Placement"),
    DISP_ROW(2154, "CPE_CP_Pattern"),
    DISP_ROW(2156, "CPE_CP_Color"),
    DISP_ROW(2158, "CPE_CP_ColorSetting"),
    DISP_ROW(2159, "CPE_StampSetting"),
    DISP_ROW(2160, "CPE_SS_Placement"),
    DISP_ROW(2162, "CPE_SS_Color"),
    DISP_ROW(2164, "CPE_SS_ColorSetting"),
    DISP_ROW(1032, "CPE_Printitem_Default"),
    {},
};
// The simple dialog (198) reuses keys of the frame's table, with its own control 2367 for
// "CPE_String".
DispStringRow g_DispStr_Dlg_CopyProtectEdit_2[4] = {
    DISP_ROW(198, "Dlg_CopyProtectEdit"), DISP_ROW(2154, "CPE_CP_Pattern"), DISP_ROW(2367, "CPE_String"), {}};
DispStringRow g_DispStr_Dlg_CPE_CP_ColorSetting[9] = {
    DISP_ROW(2090, "Dlg_CPE_CP_ColorSetting"), DISP_ROW(2091, "CPE_CP_Color"),
    DISP_ROW(2093, "CPE_CP_Density"),          DISP_ROW(2097, "CPE_CP_Density_Light"),
    DISP_ROW(2098, "CPE_CP_Density_Dark"),     DISP_ROW(2120, "CPE_CP_Contrast_Min"),
    DISP_ROW(2121, "CPE_CP_Contrast_Max"),     DISP_ROW(2099, "CPE_CP_Contrast"),
    {},
};
DispStringRow g_DispStr_Dlg_CPE_SS_ColorSetting[6] = {
    DISP_ROW(2103, "Dlg_CPE_SS_ColorSetting"), DISP_ROW(2104, "CPE_SS_Color"),
    DISP_ROW(2106, "CPE_SS_Density"),          DISP_ROW(2111, "CPE_SS_Density_Light"),
    DISP_ROW(2112, "CPE_SS_Density_Dark"),     {},
};

// Each option row holds its size, key, value, a zero member, the default icon and an empty text
// filled when texts are loaded. The {} after the last row is the end row that RowOfValue and
// Stamp_FillOptionList stop at, since its key starts with a zero.
#define ROW(key, value) {OPTION_VALUE_ROW_SIZE, key, int32_t(value), 0, OPTION_ROW_ICON, {}}
// No compiled-in rows: all 17 start zero-filled, so the first row is already an end row.
OptionValueRow146 g_Opt_CPE_String_Copy[17] = {};
OptionValueRow g_Opt_HFE_PagetoPrint[3] = {ROW("HFE_AllPages", 0), ROW("HFE_1stPageOnly", 1), {}};
// Values 1 to 7 from black to cyan, the same values Stamp_DrawColorSwatchItem maps to swatches.
OptionValueRow g_Opt_HFE_TextColor[8] = {ROW("HFE_Black", 1), ROW("HFE_Red", 2),     ROW("HFE_Green", 3),
                                         ROW("HFE_Blue", 4),  ROW("HFE_Yellow", 5), ROW("HFE_Magenta", 6),
                                         ROW("HFE_Cyan", 7),  {}};
OptionValueRow g_Opt_NME_Type[3] = {ROW("NME_Type_Stamp", 0), ROW("NME_Type_WM", 1), {}};
OptionValueRow g_Opt_NME_PagetoPrint[3] = {ROW("NME_PTP_AllPages", 0), ROW("NME_PTP_1stPageOnly", 1), {}};
OptionValueRow g_Opt_NME_Color[4] = {ROW("NME_Color_Black", 0), ROW("NME_Color_Red", 1), ROW("NME_Color_Blue", 2), {}};
// Shown Normal, Dark, Light, with values 2, 3, 1.
OptionValueRow g_Opt_NME_Density[4] = {ROW("NME_Density_Normal", 2), ROW("NME_Density_Dark", 3),
                                       ROW("NME_Density_Light", 1), {}};
// List order is not value order: the second row has value 3 and the last value 2. The preview and
// the item data go by value, so each value has to stay with its own key wherever its row sits.
OptionValueRow g_Opt_DateFormat[6] = {ROW("DateFormat_YYMMDD", 0), ROW("DateFormat_DDMYYYY", 3),
                                      ROW("DateFormat_MDDYYYY", 1), ROW("DateFormat_DDMMYY", 4),
                                      ROW("DateFormat_MMDDYY", 2),  {}};
// Time values start at 1; with the time on, Stamp_FormatDateTimePreview returns FALSE for any
// other value, 0 included.
OptionValueRow g_Opt_TimeFormat[3] = {ROW("TimeFormat_HMMI", 1), ROW("TimeFormat_HHMM", 2), {}};
OptionValueRow g_Opt_DPE_DateTimePagetoPrint[3] = {ROW("DPE_DateTimeAllPages", 1), ROW("DPE_DateTime1stPageOnly", 2),
                                                   {}};
// Seven colour rows valued 1 to 7 plus the end row, hence arrays of 8; each key pastes the prefix
// before the colour name, so "DPE_DateTime" and "Black" give "DPE_DateTimeBlack".
#define COLORS(prefix)                                                                                  \
  {ROW(prefix "Black", 1), ROW(prefix "Red", 2),     ROW(prefix "Green", 3), ROW(prefix "Blue", 4),     \
   ROW(prefix "Yellow", 5), ROW(prefix "Magenta", 6), ROW(prefix "Cyan", 7), {}}
// Nine positions valued 1 to 9 row by row from the top left, plus the end row: arrays of 10.
#define POSITIONS(prefix)                                                                                     \
  {ROW(prefix "TopLeft", 1),    ROW(prefix "Top", 2),    ROW(prefix "TopRight", 3), ROW(prefix "Left", 4),    \
   ROW(prefix "Center", 5),     ROW(prefix "Right", 6),  ROW(prefix "BottomLeft", 7), ROW(prefix "Bottom", 8), \
   ROW(prefix "BottomRight", 9), {}}
OptionValueRow g_Opt_DPE_DateTimeColor[8] = COLORS("DPE_DateTime");
OptionValueRow g_Opt_DPE_DateTimePosition[10] = POSITIONS("DPE_DateTime");
OptionValueRow g_Opt_DPE_PageNumPrintCover[3] = {ROW("DPE_PageNumPrintFBCover", 1), ROW("DPE_PageNumPrintBCover", 2),
                                                 {}};
OptionValueRow g_Opt_DPE_PageNumColor[8] = COLORS("DPE_PageNum");
OptionValueRow g_Opt_DPE_PageNumPosition[10] = POSITIONS("DPE_PageNum");
// No row has value 2, so a lookup by value finds nothing for 2.
OptionValueRow g_Opt_CPE_TextSize[4] = {ROW("CPE_TextSize_Small", 0), ROW("CPE_TextSize_Normal", 1),
                                       ROW("CPE_TextSize_Large", 3), {}};
OptionValueRow g_Opt_CPE_TextAngle[4] = {ROW("CPE_TextAngle_P45", 0), ROW("CPE_TextAngle_0", 1),
                                        ROW("CPE_TextAngle_M45", 2), {}};
OptionValueRow g_Opt_CPE_CP_Effect[3] = {ROW("CPE_CP_EmbossText", 0), ROW("CPE_CP_EmbossBackground", 1), {}};
OptionValueRow g_Opt_CPE_CP_Placement[3] = {ROW("CPE_CP_Front", 0), ROW("CPE_CP_Back", 1), {}};
OptionValueRow g_Opt_CPE_SS_Placement[3] = {ROW("CPE_SS_Front", 0), ROW("CPE_SS_Back", 1), {}};
// The colour lists of the composite page and, as second copies, of the two
// colour dialogs.
#define CPE_COLORS(prefix) {ROW(prefix "Black", 1), ROW(prefix "Magenta", 6), ROW(prefix "Cyan", 7), {}}
// Only black (1), magenta (6) and cyan (7), plus the end row.
OptionValueRow g_Opt_CPE_CP_Color[4] = CPE_COLORS("CPE_CP_");
// A separate array, so its rows, their bDisabled flags included, can differ from the composite
// page's list.
OptionValueRow g_Opt_CPE_CP_Color_2[4] = CPE_COLORS("CPE_CP_");
OptionValueRow g_Opt_CPE_SS_Color[4] = CPE_COLORS("CPE_SS_");
OptionValueRow g_Opt_CPE_SS_Color_2[4] = CPE_COLORS("CPE_SS_");

// For each list that UI_STAMP_OPTION_LISTS names, defines a DWORD g_OptRows_<name> set to the
// count that list gives; nothing here derives those counts from the array sizes above.
#define UI_DEFINE_ROW_COUNT(name, type, rows) const DWORD g_OptRows_##name = rows;
UI_STAMP_OPTION_LISTS(UI_DEFINE_ROW_COUNT)
