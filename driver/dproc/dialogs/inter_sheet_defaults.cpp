// The defaults of an unnamed per-page setting list: its name from the
// "PerPageList" rows and the default tab-paper settings.
#include <cstring>

#include "dialogs/layout_dialogs.h"
#include "ui_queries.h"
#include "ui_tables.h"

BOOL Dlg_DefaultInterSheetList(InterSheetListData *pList, int nList) {
  if (!pList || pList->szListName[0]) return 0;
  constexpr size_t kNameCch = sizeof(pList->szListName) / sizeof(WCHAR);
  for (const OptionValueRow *p = g_Opt_PerPageList; p->szKey[0]; ++p) {
    if (p->nValue != nList) continue;
    // The row's text may be longer than a list name: the name keeps its
    // first 16 characters and its terminator.
    memcpy(pList->szListName, p->szText, (kNameCch - 1) * sizeof(WCHAR));
    pList->szListName[kNameCch - 1] = 0;
    break;
  }
  memcpy(&pList->TabSetting, &g_PaperSettingDefaults.Record, sizeof pList->TabSetting);
  return 1;
}
