// The authentication's hooks on the pages: the warning about a missing user
// when a document page opens.
#include "auth/auth_hooks.h"

#include <cstring>

#include "device_options.h"
#include "dialog_helpers.h"
#include "page_context.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

BOOL OptionIs(const DevOption *pOption, LPCSTR pszKey, LPCSTR pszValue) {
  return pOption && Dev_IsDeviceOptionValue(pOption, g_pDeviceOptionTable, pszKey, pszValue);
}

}  // namespace

void Auth_WarnMissingUser(HWND hPage, WPARAM, LPARAM lParam) {
  const PageContext *pPage = reinterpret_cast<const PageContext *>(lParam);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pArea || !pRec || pArea->bMissingUserWarned) return;
  pArea->bMissingUserWarned = 1;
  // Authentication by the device or a general server; off, unknown, and the
  // middle server (which asks its own questions) are not checked.
  if (!OptionIs(pOption, "DevUserAuthentication", "DevUserAuthentic_Engin") &&
      !OptionIs(pOption, "DevUserAuthentication", "DevUserAuthentic_GeneralSV"))
    return;
  if (pRec->nRecipientUserType == 0) return;
  WCHAR szName[80 + 1];
  memcpy(szName, reinterpret_cast<const BYTE *>(pRec) + offsetof(OEMDEV, szRecipientUserName), sizeof szName);
  szName[80] = 0;
  if (pRec->nRecipientUserType == 1 && szName[0]) return;
  Ui_MessageBoxStr(hPage, 7, 281, 0, MB_OK | MB_ICONWARNING, 0, 0);
}
