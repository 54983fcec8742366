// The compiled-in rows of the Stamp/Composition page: the controls and keys
// of its texts, and the keys and values of the printer's header/footer
// definitions that its definition list offers.
#include "ui_tables.h"

// DISP_ROW builds a display row from one control id and a key, with the middle member left empty;
// DISP_ROW2 does the same for two controls that share one key.
#define DISP_ROW(id, key) {{id}, {}, key}
#define DISP_ROW2(id1, id2, key) {{id1, id2}, {}, key}

// The page's display strings: each row names the control or controls that show the text of its
// key. The "HeaderFooter_op" row carries DISP_STRING_TEXT_ONLY in place of a control id, and an
// all-empty row closes the table.
DispStringRow g_DispStr_Property_4[UI_PROPERTY_4_ROWS] = {
    DISP_ROW(104, "Prop_WatermarksForms"),
    DISP_ROW(1208, "Watermark"),
    DISP_ROW(1255, "WM_AddEdit"),
    DISP_ROW(1205, "Overlay"),
    DISP_ROW(1276, "Ovl_Create"),
    DISP_ROW(1279, "Ovl_Info"),
    DISP_ROW(1164, "CopyProtect"),
    DISP_ROW(1166, "CopyProtectDetail"),
    DISP_ROW(2113, "DateTime"),
    DISP_ROW(2114, "PageNumber"),
    DISP_ROW(2115, "DateTimePageDetail"),
    DISP_ROW(1202, "HeaderFooter"),
    {{DISP_STRING_TEXT_ONLY}, {}, "HeaderFooter_op"},
    DISP_ROW(1162, "HeaderFooterDetail"),
    DISP_ROW(2338, "Numbering"),
    DISP_ROW(2339, "NumberingDetail"),
    {},
};

// Each option row records OPTION_ROW145_SIZE as its own size, then the key and the value, with the
// remaining members zero.
#define HFE_ROW(key, value) {{OPTION_ROW145_SIZE, key, value, 0, 0, {}}, 0}
// Twenty definitions, "HFE_DevSettingNN" with value NN (01 gives 1, 20 gives 20), then an empty
// closing row; UI_HFE_DEV_SETTING_ROWS must hold all 21.
OptionValueRow145 g_Opt_HFE_SelectDevSetting[UI_HFE_DEV_SETTING_ROWS] = {
    HFE_ROW("HFE_DevSetting01", 1),  HFE_ROW("HFE_DevSetting02", 2),  HFE_ROW("HFE_DevSetting03", 3),
    HFE_ROW("HFE_DevSetting04", 4),  HFE_ROW("HFE_DevSetting05", 5),  HFE_ROW("HFE_DevSetting06", 6),
    HFE_ROW("HFE_DevSetting07", 7),  HFE_ROW("HFE_DevSetting08", 8),  HFE_ROW("HFE_DevSetting09", 9),
    HFE_ROW("HFE_DevSetting10", 10), HFE_ROW("HFE_DevSetting11", 11), HFE_ROW("HFE_DevSetting12", 12),
    HFE_ROW("HFE_DevSetting13", 13), HFE_ROW("HFE_DevSetting14", 14), HFE_ROW("HFE_DevSetting15", 15),
    HFE_ROW("HFE_DevSetting16", 16), HFE_ROW("HFE_DevSetting17", 17), HFE_ROW("HFE_DevSetting18", 18),
    HFE_ROW("HFE_DevSetting19", 19), HFE_ROW("HFE_DevSetting20", 20), {},
};
// A second table of the same size, all zero at start.
OptionValueRow145 g_Opt_HFE_SelectDevSetting_Copy[UI_HFE_DEV_SETTING_ROWS] = {};
// The row counts of both tables are their full capacities, the closing row included.
const DWORD g_OptRows_HFE_SelectDevSetting = UI_HFE_DEV_SETTING_ROWS;
const DWORD g_OptRows_HFE_SelectDevSetting_Copy = UI_HFE_DEV_SETTING_ROWS;
