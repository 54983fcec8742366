// The device-dependent library's own text tables for its dialogs: the
// keyword tables that give the colour options their values, the
// display-string tables, the media-list headings, and their loaders. The
// option lists themselves are the library's copies of the lists in
// option_tables.h (g_TextRgbProfList ...), which start with their built-in
// keys and values.
#pragma once

#include <win/windows.h>

#include "option_tables.h"
#include "section_loaders.h"
#include "ui_exports.h"
#include "xdt_reader.h"

// A keyword row: a value and its keys in the Text, Image and Graphics groups.
// A row with value -1 ends a table.
#define DD_KEYWORD_GROUPS 3
struct DdKeywordRow {
  int32_t nValue;
  char szKeys[DD_KEYWORD_GROUPS][32];
};
extern const DdKeywordRow g_DdRgbSourceKeywords[];
extern const DdKeywordRow g_DdColorMatchKeywords[];
extern const DdKeywordRow g_DdHalftoneKeywords[];
extern const DdKeywordRow g_DdGrayKeywords[];

// The value of the keyword row whose key in the group's column (0 Text,
// 1 Image, 2 Graphics) equals pszKey, ignoring case; 0 when none does.
int32_t Dd_KeywordValue(const DdKeywordRow *pTable, int nGroup, LPCSTR pszKey);

// The display-string tables (texts loaded from the section of each name).
#define DD_PROPERTY_0_ROWS 16
#define DD_COLOR_SETTING_ROWS 33
#define DD_PAPER_SOURCE_TRAY_ROWS 15
extern DispStringRow g_DdDispStr_Property_0[DD_PROPERTY_0_ROWS + 1];
extern DispStringRow g_DdDispStr_Dlg_ColorSetting[DD_COLOR_SETTING_ROWS + 1];
extern DispStringRow g_DdDispStr_Dlg_PaperSourceTraySetting[DD_PAPER_SOURCE_TRAY_ROWS + 1];

// A column heading of the media-type list; the list ends with an empty key.
struct DdMediaHeading {
  WCHAR szText[48];
  char szKey[32];
};
#define DD_MEDIA_HEADINGS 7
extern DdMediaHeading g_DdMediaHeadings[DD_MEDIA_HEADINGS + 1];

// Display strings of a section into a table (1, or 0 when the section is
// missing).
int Dd_LoadDispStrings(XdtFile *pFile, LPCSTR pszSection, DispStringRow *pTable);
// A destination list: group 1 Text, 2 Image, 4 Graphics (1 when read; 0 when
// the section is missing, for another group or without memory).
int Dd_LoadDestinationTable(XdtFile *pFile, int nGroup);
// The option lists, in their load order: RGBProf; the Text, Image and
// Graphics groups (RGB source, colour matching, gray, halftone);
// SimulationProf, DestinationProf, Simu_CMYKGray.
void Dd_LoadOptionTables(XdtFile *pFile);
// The headings of the media-type list from the loaded
// "Dlg_PaperSourceTraySetting" rows without control (same key, exactly).
void Dd_ApplyMediaHeadings();
// Every table back to its built-in contents (tests).
void Dd_ResetTables();
