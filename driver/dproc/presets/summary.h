// The settings list of the Edit Easy Set dialog: what the selected preset
// sets, in seven groups like the document pages (tabs 1915 over the list
// view 1916), labels and value words from section "Easy_ShowSetting".
#pragma once

#include <win/windows.h>

#include <string>
#include <vector>

#include "page_context.h"
#include "xdt_reader.h"

struct SettingsBundle;
struct OEMDEV;

#define ES_SUMMARY_GROUPS 7

// One row of the list: its label's key (empty for a separator row and for a
// row labelled by a name of its own), the texts of its three columns, its
// indent (0 group, 1 detail, 2 sub-detail) and image (0 plain, 1 switch off,
// 2 switch on).
struct SummaryRow {
  std::string key;
  std::u16string columns[3];
  int nIndent;
  int nImage;
  BOOL bSeparator;
};

// The label table of section "Easy_ShowSetting" of TAVLIN_D.XDT beside the
// library, loaded when the Edit dialog opens (again after a free), freed when
// it closes. A missing key gives an empty text.
void Es_LoadShowSettingTable();
// The same from an open description file.
void Es_LoadShowSettingTableFrom(XdtFile *pFile);
void Es_FreeShowSettingTable();
void Es_GetShowSettingText(LPCSTR pszKey, LPWSTR pszText);  // 260 units

// The tabs (group numbers 1 to 7 as item data) and the three columns.
void Es_InitSummaryTabs(HWND hTabs);
void Es_InitSummaryColumns(HWND hList);

// The rows of group nGroup (1 to 7) for the preset read into the bundle and
// its settings record.
void Es_BuildSummaryRows(int nGroup, const SettingsBundle *pBundle, const OEMDEV *pRec, PageContext *pPage,
                         std::vector<SummaryRow> *pRows);
// The Edit dialog's list rebuilt for the selected tab's group from the
// selected item's bundle.
void Es_EditDlgShowSummaryTab(HWND hDlg, PageContext *pPage);
