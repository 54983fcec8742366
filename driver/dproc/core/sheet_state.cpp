// The sheet's default settings and n-up list, the printer's address for the
// sheet, and the selections of the device-option and custom-paper lists.
#include "sheet_state.h"

#include <win/wcrt.h>

#include <cstring>

#include "auth_values.h"
#include "device_options.h"
#include "dproc.h"
#include "queries.h"
#include "ui_queries.h"
#include "ui_tables.h"

int g_nCustomPaperSelection = -1;

OEMDEV *Ui_LoadDefaultOemDev(const PageContext *pPage) { return Ui_LoadSheetDefaultOemDev(pPage, Ui_DefaultOemDev); }

NupOptionRow *Ui_GetNupOptionTable(const PageContext *pPage, void *) {
  if (!pPage) return nullptr;
  SheetStateForms f = Ui_ResolvePageContext(pPage);
  // The sheet counts as hosted by a core driver when either the primary or the secondary form
  // resolves.
  const bool bPlugin = f.pPrimary || f.pSecondary;
  // The plug-in copy is chosen only for a hosted sheet with OS version class 0. In every other
  // case, including a sheet without a host, the main list is used.
  return bPlugin && Ui_GetOsVersionClass() == 0 ? g_Opt_Nup_Plugin : g_Opt_Nup;
}

void Ui_GetPrinterHost(void *, HANDLE hPrinter, const DevOption *pDevOption, LPSTR pszHost) {
  // A null buffer, a null block or any address mode other than 0 and 2 returns before the buffer
  // is touched.
  if (!pszHost || !pDevOption || (pDevOption->byDestCustomize != 0 && pDevOption->byDestCustomize != 2)) return;
  char szAddress[AUTH_ADDRESS_SIZE];
  const int cch = Auth_GetLoginAddress(hPrinter, pDevOption, szAddress);
  // The buffer is zeroed before the copy, and cch must be below its size, so at least one
  // terminating zero remains. A length of 0 or below, or one that would fill the buffer, leaves it
  // empty.
  memset(pszHost, 0, WORKAREA_PRINTER_HOST_SIZE);
  if (cch > 0 && cch < WORKAREA_PRINTER_HOST_SIZE) memcpy(pszHost, szAddress, cch);
}

void Ui_FetchPrinterHost(void *, const PageContext *pPage) {
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  if (!pWork) return;
  Ui_GetPrinterHost(nullptr, Ui_GetPrinterHandle(pPage), Ui_GetDevOption(pPage), pWork->szPrinterHost);
}

BOOL Ui_IsAuthOptionSelected(HWND hwnd) {
  HWND hList = GetDlgItem(hwnd, UI_DEVICE_OPTION_LIST);
  const DeviceOptionRow *pTable = g_pDeviceOptionTable;
  if (!hList || !pTable) return FALSE;
  const LRESULT nSel = SendMessageW(hList, LB_GETCURSEL, 0, 0);
  // LB_ERR is returned when nothing is selected.
  if (nSel == LB_ERR) return FALSE;
  const LRESULT nRow = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(nSel), 0);
  // A negative item data, such as the -1 of LB_ERR, can name no row.
  if (nRow < 0) return FALSE;
  // The item data is only taken as an index of a row the table holds.
  for (LRESULT i = 0; pTable[i].szKey[0]; ++i) {
    if (i != nRow) continue;
    return Xdt_NameEquals(pTable[i].szKey, "DevUserAuthentication") ||
           Xdt_NameEquals(pTable[i].szKey, "DevAccountTrack");
  }
  return FALSE;
}

void *Ui_GetSelectedCustomPaper(HWND hwnd) {
  HWND hList = GetDlgItem(hwnd, UI_CUSTOM_PAPER_LIST);
  if (!hList || g_nCustomPaperSelection == -1) return nullptr;
  // A remembered position outside the list makes LB_GETITEMDATA return LB_ERR, which gives null.
  const LRESULT data = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(g_nCustomPaperSelection), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<void *>(data);
}
