// What the preset dialogs and the preset control share: the user's rights on
// the sheet's printer and the names that locate the stores.
#include <win/windows.h>
#include <win/winhelp.h>

#include <cstring>

#include "dialog_helpers.h"
#include "dproc.h"
#include "presets/preset_dialogs.h"
#include "presets/preset_store.h"
#include "ui_queries.h"
#include "queries.h"
#include "user_key.h"

BOOL Es_IsPrinterAdmin(const PageContext *pPage) {
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE) return FALSE;
  if (Ui_IsDocumentSheet(pPage) && Ui_IsPrinterKeyMissing(hPrinter)) return FALSE;
  WCHAR szName[MAX_PATH] = {};
  return Ui_GetPrinterName(hPrinter, szName, MAX_PATH) && Ui_HasPrinterAdminAccess(szName);
}

BOOL Es_GetStoreNames(const PageContext *pPage, PresetStoreNames *pNames) {
  *pNames = PresetStoreNames{};
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE || !Ui_GetPrinterName(hPrinter, pNames->szPrinter, MAX_PATH) ||
      !Ui_GetPrinterDriverName(hPrinter, pNames->szDriver))
    return FALSE;
  GetCompanyName(pNames->szCompany, MAX_PATH);
  return TRUE;
}

int Es_MessageBox(HWND hOwner, LPCWSTR pszCaption, int nEntry, UINT uType, LPCWSTR pszText1, LPCWSTR pszText2) {
  WCHAR szFormat[1024] = {}, szText[1024] = {};
  Ui_GetMessageStr(nEntry, szFormat, 1024);
  // The message table reads each line break of an entry as a blank and a
  // line feed: these boxes break the line there without the blank. The
  // values formatted in are left as they are.
  for (int i = 0; szFormat[i]; ++i)
    if (szFormat[i] == u' ' && szFormat[i + 1] == u'\n') szFormat[i] = u'\r';
  if (pszText1 || pszText2) Ui_FormatMessageTexts(szText, 1024, szFormat, pszText1, pszText2);
  else memcpy(szText, szFormat, sizeof szText);
  return MessageBoxW(hOwner, szText, pszCaption, uType);
}

namespace {

// As the preset control opens a dialog: the sheet's stores and preset list
// loaded over the page context (pPage->hInstance holds the template), freed
// after it.
INT_PTR RunOverSheet(HWND hOwner, PROPSHEETPAGEW *pPage, int nTemplate, DLGPROC pfnDialog) {
  if (!pPage) return -1;
  auto *pContext = reinterpret_cast<PageContext *>(pPage);
  Es_LoadSheetStores(pContext);
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pContext); pArea && !pArea->pPresetList)
    pArea->pPresetList = Es_LoadPresetList(pContext);
  const INT_PTR result = DialogBoxParamW(pPage->hInstance, MAKEINTRESOURCEW(nTemplate), hOwner, pfnDialog,
                                         reinterpret_cast<LPARAM>(pPage));
  Es_FreeSheetStores(pContext);
  return result;
}

}  // namespace

INT_PTR Es_RunSaveDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage) {
  return RunOverSheet(hOwner, pPage, DLG_TEMPLATE_SAVE_EASY_SET, Es_SaveDlgProc);
}
INT_PTR Es_RunEditDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage) {
  return RunOverSheet(hOwner, pPage, DLG_TEMPLATE_EDIT_EASY_SET, Es_EditDlgProc);
}
INT_PTR Es_RunPresetFileDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage) {
  if (!pPage) return -1;
  PresetFileRequest request = {};
  request.bImport = 1;
  request.hOwner = hOwner;
  request.hPrinter = Ui_GetPrinterHandle(reinterpret_cast<PageContext *>(pPage));
  return Es_RunPresetFileDialog(&request) ? 1 : 2;
}

BOOL Es_ShowControlHelp(UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD *pMap) {
  if (uMsg == WM_HELP && lParam)
    Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                reinterpret_cast<ULONG_PTR>(pMap));
  else if (uMsg == WM_CONTEXTMENU)
    Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pMap));
  return TRUE;
}
