// The compiled-in rows of the Watermark Setting dialog: the controls and keys
// of its texts, and the keys and values of its style, colour and frame lists.
#include "ui_tables.h"

#define DISP_ROW(id, key) {{id}, {}, key}

DispStringRow g_DispStr_Dlg_Watermark[UI_DLG_WATERMARK_ROWS] = {
    DISP_ROW(111, "Dlg_Watermark"),      DISP_ROW(1450, "WM_Current"),    DISP_ROW(1679, "WM_Up"),
    DISP_ROW(1680, "WM_Down"),           DISP_ROW(1682, "WM_Name"),       DISP_ROW(1683, "WM_String"),
    DISP_ROW(1602, "WM_Add"),            DISP_ROW(1684, "WM_Delete"),     DISP_ROW(1685, "WM_Font"),
    DISP_ROW(1686, "WM_Style"),          DISP_ROW(1687, "WM_Color"),      DISP_ROW(1688, "WM_Size"),
    DISP_ROW(1690, "WM_SizePointRange"), DISP_ROW(1691, "WM_Box"),        DISP_ROW(1383, "WM_Angle"),
    DISP_ROW(1384, "WM_AngleDegree"),    DISP_ROW(1441, "WM_Position"),   DISP_ROW(1442, "WM_Pos_X"),
    DISP_ROW(1446, "WM_Pos_Y"),          DISP_ROW(1342, "WM_Pos_Center"), DISP_ROW(1581, "WM_Sharing"),
    DISP_ROW(1056, "WM_Transparent"),    DISP_ROW(1054, "WM_FirstPage"),  DISP_ROW(1234, "WM_Repeat"),
    DISP_ROW(1385, "WM_TextDensity"),    DISP_ROW(1694, "WM_DensityLight"), DISP_ROW(1695, "WM_DensityThick"),
    {},
};

#define ROW(key, value) {OPTION_VALUE_ROW_SIZE, key, int32_t(value), 0, OPTION_ROW_ICON, {}}

OptionValueRow g_Opt_WM_Style[UI_WM_STYLE_ROWS] = {
    ROW("WM_Style_R", 1), ROW("WM_Style_I", 2), ROW("WM_Style_B", 3), ROW("WM_Style_BI", 4), {}};
const DWORD g_OptRows_WM_Style = UI_WM_STYLE_ROWS;

// The last row is the colour of the user's choice (0xFFFFFFFF until one is
// chosen, then that colour with 0xFF in its top byte).
OptionValueRow g_Opt_WM_Color[UI_WM_COLOR_ROWS] = {
    ROW("WM_Red", 0x0000FF),   ROW("WM_Yellow", 0x00FFFF), ROW("WM_Blue", 0xFF0000),
    ROW("WM_Green", 0x00FF00), ROW("WM_Magenta", 0xFF00FF), ROW("WM_Cyan", 0xFFFF00),
    ROW("WM_Black", 0),        ROW("WM_ColorSetting", 0xFFFFFFFFu), {}};
const DWORD g_OptRows_WM_Color = UI_WM_COLOR_ROWS;

OptionValueRow g_Opt_WM_Box[UI_WM_BOX_ROWS] = {ROW("WM_NoBox", 1), ROW("WM_Circle", 2), ROW("WM_Square", 3), {}};
const DWORD g_OptRows_WM_Box = UI_WM_BOX_ROWS;
