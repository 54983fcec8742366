// Display strings put on dialogs, the single-text lookup of the page titles,
// and the six message blocks.
#include <cstring>

#include "dproc.h"
#include "module_path.h"
#include "text_fields.h"
#include "ui_tables.h"
#include "xdt_sections.h"

const char *const kMessageSections[MSG_TABLE_COUNT] = {"MessageStr",  "ChgMessageStr", "CstMessageStr",
                                                       "ToolChipStr", "ViewTipsStr",   "HintStr"};
MessageStrTable g_MessageStrTable = {};

void Ui_AllocMessageTables() {
  for (HGLOBAL &hBlock : g_MessageStrTable.hBlocks) hBlock = GlobalAlloc(GHND, MESSAGE_BLOCK_SIZE);
}

void Ui_FreeMessageTables() {
  for (HGLOBAL &hBlock : g_MessageStrTable.hBlocks) {
    if (hBlock) GlobalFree(hBlock);
    hBlock = nullptr;
  }
}

void Ui_CopyMessageEntry(int nTable, int nEntry, LPWSTR pszText, DWORD cchText) {
  if (!pszText || cchText == 0) return;
  pszText[0] = 0;
  if (nTable < 0 || nTable >= MSG_TABLE_COUNT || nEntry < 0 || nEntry >= MESSAGE_ENTRIES) return;
  HGLOBAL hBlock = g_MessageStrTable.hBlocks[nTable];
  auto *pEntries = hBlock ? static_cast<const WCHAR *>(GlobalLock(hBlock)) : nullptr;
  if (!pEntries) return;
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  memcpy(szEntry, pEntries + nEntry * MESSAGE_ENTRY_CCH, sizeof szEntry);
  szEntry[MESSAGE_ENTRY_CCH - 1] = 0;
  GlobalUnlock(hBlock);
  Str_CopyWide(pszText, cchText, szEntry);
}

namespace {

// Puts the table's texts on the dialog: row 0 on the caption unless
// bRowZeroOnControl, rows 1 to 5 skipped when bSkipViewRows.
void ApplyRows(HWND hDlg, const DispStringRow *pTable, BOOL bRowZeroOnControl, BOOL bSkipViewRows) {
  if (!hDlg || !pTable) return;
  for (int i = 0; pTable[i].nControlIds[0] != 0 || pTable[i].szKey[0] != 0; ++i) {
    const DispStringRow &row = pTable[i];
    if (bSkipViewRows && i > DISP_CMN_VIEW_FIRST && i <= DISP_CMN_VIEW_LAST) continue;
    WCHAR szText[DISP_STRING_CCH];
    Str_CopyWide(szText, DISP_STRING_CCH, row.szText);
    if (!szText[0]) continue;  // the template's text stays
    for (int k = 0; k < DISP_STRING_IDS && row.nControlIds[k] != 0; ++k) {
      if (row.nControlIds[k] == DISP_STRING_TEXT_ONLY) continue;
      HWND hTarget = (i == 0 && !bRowZeroOnControl) ? hDlg : GetDlgItem(hDlg, row.nControlIds[k]);
      if (hTarget) SetWindowTextW(hTarget, szText);
    }
  }
}

}  // namespace

void Ui_ApplyDispStrings(HWND hDlg, const DispStringRow *pTable) { ApplyRows(hDlg, pTable, FALSE, FALSE); }

void Ui_ApplyDispStringsCmn(HWND hDlg, const DispStringRow *pTable) { ApplyRows(hDlg, pTable, TRUE, TRUE); }

int ReplaceDlgDispString(HWND hDlg, const DispStringRow *pTable) {
  Ui_EnsureUiLoaded();
  Ui_ApplyDispStrings(hDlg, pTable);
  return 1;
}

int ReplaceDlgDispStringCmnItem(HWND hDlg, const DispStringRow *pTable, LONG_PTR, void *) {
  Ui_EnsureUiLoaded();
  Ui_ApplyDispStringsCmn(hDlg, pTable);
  return 1;
}

int SetDispStringSingle(HMODULE hModule, LPCSTR pszSection, LPCSTR pszKey, LPWSTR pszText) {
  Ui_EnsureUiLoaded();
  if (!pszSection || !pszKey || !pszText) return 0;
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return 0;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return 0;
  struct Context {
    XdtFile *pFile;
    LPCSTR pszKey;
    BOOL bFound;
    WCHAR szText[XDT_STRING_BUFFER];
  } ctx = {pFile, pszKey, FALSE, {}};
  Ui_ForEachItem(
      pFile, pszSection,
      [](LPCSTR pszItemKey, DWORD dwText, void *p) {
        auto &c = *static_cast<Context *>(p);
        if (c.bFound || !Xdt_NameEquals(pszItemKey, c.pszKey)) return;
        c.bFound = TRUE;
        Xdt_ReadTextField(c.pFile, dwText, c.szText, XDT_STRING_BUFFER);
      },
      &ctx);
  Xdt_Close(pFile);
  if (!ctx.bFound) return 0;
  memcpy(pszText, ctx.szText, (lstrlenW(ctx.szText) + 1) * sizeof(WCHAR));
  return 1;
}
