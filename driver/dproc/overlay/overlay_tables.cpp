// The compiled-in rows of the overlay dialogs: the controls and keys of the
// form file dialog's, Overlay Information's and Overlay Form file
// Management's texts, and the keys and values of the pages and placement
// lists.
#include "ui_tables.h"

// Builds a display-string row that ties one control id to a text key, leaving the middle member
// value-initialised.
#define DISP_ROW(id, key) {{id}, {}, key}
// A row with control id -1 carries a key that belongs to no control. The dialog's code looks such
// texts up by key, for example the labels of the form information text.
#define TEXT_ROW(key) {{-1}, {}, key}

// Every table ends in an all-empty row. Readers of these rows stop at a row that has neither a
// control id nor a key, so that row must stay last, and the declared row count must leave room for
// it.
DispStringRow g_DispStr_Dlg_CreateOvlForm[UI_DLG_CREATE_OVL_FORM_ROWS] = {
    DISP_ROW(108, "Dlg_CreateOvlForm"), DISP_ROW(1282, "OvlCreate_FormName"), {}};
DispStringRow g_DispStr_Dlg_ImportOvlForm[UI_DLG_IMPORT_OVL_FORM_ROWS] = {DISP_ROW(108, "Dlg_ImportOvlForm"), {}};

// Control rows come before the key-only rows. Each control id here must exist in the Overlay
// Information template for its text to show.
DispStringRow g_DispStr_Dlg_OverlayInfo[UI_DLG_OVERLAY_INFO_ROWS] = {
    DISP_ROW(119, "Dlg_OverlayInfo"),    DISP_ROW(2122, "Ovl_SelectForm"),  DISP_ROW(1277, "Ovl_Browse"),
    DISP_ROW(1278, "Ovl_Del"),           DISP_ROW(1143, "Ovl_ManageForm"),  DISP_ROW(1210, "Ovl_Download"),
    DISP_ROW(1435, "OvlInfo_Info"),      DISP_ROW(2123, "Ovl_PrintMethod"), DISP_ROW(1271, "Ovl_Pages"),
    DISP_ROW(1274, "Ovl_Placement"),     DISP_ROW(1032, "Ovl_Default"),     TEXT_ROW("OvlInfo_FormName"),
    TEXT_ROW("OvlInfo_FileName"),        TEXT_ROW("OvlInfo_Folder"),        TEXT_ROW("OvlInfo_Paper"),
    TEXT_ROW("OvlInfo_Orientation"),     TEXT_ROW("OvlInfo_Color"),         TEXT_ROW("OvlInfo_Resolution"),
    {},
};

// The Overlay Form file Management rows follow the same layout: control rows first, then the
// column-heading keys, then the closing empty row.
DispStringRow g_DispStr_Dlg_ManageOvlForm[UI_DLG_MANAGE_OVL_FORM_ROWS] = {
    DISP_ROW(127, "Dlg_ManageOvlForm"),  DISP_ROW(1562, "OvlForm_Available"), DISP_ROW(1564, "OvlForm_Add"),
    DISP_ROW(1565, "OvlForm_AddAll"),    DISP_ROW(1566, "OvlForm_Remove"),    DISP_ROW(1567, "OvlForm_DrvList"),
    DISP_ROW(1569, "OvlForm_New"),       DISP_ROW(1570, "OvlForm_Edit"),      DISP_ROW(1571, "OvlForm_FileName"),
    DISP_ROW(1573, "OvlForm_FormName"),  DISP_ROW(1617, "OvlForm_Location"),  TEXT_ROW("OvlForm_FileNameList"),
    TEXT_ROW("OvlForm_FormNameList"),    TEXT_ROW("OvlForm_LocationList"),    {},
};

// Builds an option row from its size constant, key and value, with zero for the next member and
// the common row icon. The value is cast to int32_t so that plain integer literals fit the member.
#define ROW(key, value) {OPTION_VALUE_ROW_SIZE, key, int32_t(value), 0, OPTION_ROW_ICON, {}}

// The page values start at 2, not 0, so a row's position is not its value. Lists built from these
// rows must select by the stored value.
OptionValueRow g_Opt_Ovl_Pages[UI_OVL_PAGES_ROWS] = {
    ROW("Ovl_AllPage", 2), ROW("Ovl_FirstPage", 3), ROW("Ovl_EvenPage", 4), ROW("Ovl_OddPage", 5), {}};
// The row count is exported as a constant, so other files can bound loops over the table without
// seeing its array size.
const DWORD g_OptRows_Ovl_Pages = UI_OVL_PAGES_ROWS;
// Back placement has the value 0 and front has 1; the empty row closes the list.
OptionValueRow g_Opt_Ovl_Placement[UI_OVL_PLACEMENT_ROWS] = {ROW("Ovl_Back", 0), ROW("Ovl_Front", 1), {}};
const DWORD g_OptRows_Ovl_Placement = UI_OVL_PLACEMENT_ROWS;
