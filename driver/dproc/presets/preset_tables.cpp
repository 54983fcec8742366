// The compiled-in rows of the preset dialogs' texts: Save Easy Set, Edit Easy
// Set, the option setting and the preset file dialogs' fields.
#include <cstring>

#include "ui_tables.h"

// DISP_ROW ties a display-string key to one control id, placed in the first slot of nControlIds.
// TEXT_ROW puts DISP_STRING_TEXT_ONLY there instead, for keys such as titles, file filters and the
// column headers that Es_InitSummaryColumns fetches by key.
#define DISP_ROW(id, key) {{id}, {}, key}
#define TEXT_ROW(key) {{DISP_STRING_TEXT_ONLY}, {}, key}

// Each table needs at least one all-empty row after its last entry, because Es_DispText stops only
// at a row with no id and no key. The array size constant must therefore exceed the number of
// listed rows.
DispStringRow g_DispStr_Dlg_SaveEasySet[UI_DLG_SAVE_EASY_SET_ROWS] = {
    DISP_ROW(167, "Dlg_SaveEasySet"), DISP_ROW(1900, "EasySetName"),    DISP_ROW(1902, "EasySetIcon"),
    DISP_ROW(1904, "EasySetSharing"), DISP_ROW(1905, "EasySetComment"), {},
};
// Ids 1900 to 1905 and their keys repeat the Save Easy Set rows, so both dialogs show the same
// name, icon, sharing and comment labels.
DispStringRow g_DispStr_Dlg_EditEasySet[UI_DLG_EDIT_EASY_SET_ROWS] = {
    DISP_ROW(168, "Dlg_EditEasySet"),   DISP_ROW(1917, "EditEasy_List"),   TEXT_ROW("EditEasy_Num"),
    DISP_ROW(1908, "EditEasy_Up"),      DISP_ROW(1909, "EditEasy_Down"),   DISP_ROW(1910, "EditEasy_Delete"),
    DISP_ROW(1911, "EditEasy_Import"),  DISP_ROW(1912, "EditEasy_Export"), DISP_ROW(1900, "EasySetName"),
    DISP_ROW(1902, "EasySetIcon"),      DISP_ROW(1904, "EasySetSharing"),  DISP_ROW(1905, "EasySetComment"),
    DISP_ROW(1913, "EditEasy_Option"),  TEXT_ROW("EditEasy_ShowSetting"),  TEXT_ROW("EditEasy_HideSetting"),
    TEXT_ROW("EditEasy_Control"),       TEXT_ROW("EditEasy_Value1"),       TEXT_ROW("EditEasy_Value2"),
    {},
};
DispStringRow g_DispStr_Dlg_EasySetOpt[UI_DLG_EASY_SET_OPT_ROWS] = {
    DISP_ROW(170, "Dlg_EasySetOpt"), DISP_ROW(1919, "Opt_RestoreItems"), DISP_ROW(1920, "Opt_PaperSize"),
    DISP_ROW(1921, "Opt_Copies"),    DISP_ROW(1922, "Opt_PaperType"),    DISP_ROW(1923, "Opt_Overlay"),
    DISP_ROW(1924, "Opt_PerPage"),   DISP_ROW(1925, "Opt_Watermark"),    DISP_ROW(1926, "Opt_Sharing"),
    DISP_ROW(1928, "Opt_ColorProfile"), DISP_ROW(1034, "Opt_SelectAll"), DISP_ROW(1032, "Opt_Default"),
    {},
};
// Import and export share one row count and the same name and comment ids, but each keeps its own
// keys.
DispStringRow g_DispStr_Dlg_ImportEasySet[UI_DLG_PRESET_FILE_ROWS] = {
    TEXT_ROW("Dlg_ImportEasySet"),       TEXT_ROW("ImportEasyFile_Filter"),
    DISP_ROW(1900, "ImportEasy_Name"),   DISP_ROW(1905, "ImportEasy_Comment"), {},
};
DispStringRow g_DispStr_Dlg_ExportEasySet[UI_DLG_PRESET_FILE_ROWS] = {
    TEXT_ROW("Dlg_ExportEasySet"),       TEXT_ROW("ExportEasyFile_Filter"),
    DISP_ROW(1900, "ExportEasy_Name"),   DISP_ROW(1905, "ExportEasy_Comment"), {},
};

// Scans the rows in order and returns the text of the first row whose key equals pszKey exactly.
// With no match it returns an empty literal, never null.
const WCHAR *Es_DispText(const DispStringRow *pTable, const char *pszKey) {
  for (const DispStringRow *p = pTable; p->nControlIds[0] != 0 || p->szKey[0]; ++p)
    if (strcmp(p->szKey, pszKey) == 0) return p->szText;
  return u"";
}
