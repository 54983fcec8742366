#include "custom_paper.h"

#include <win/wcrt.h>

#include <cstring>

#include "ui_queries.h"

namespace {

// The entry's name, terminated within its 20 units (the record is packed:
// the name is copied, never pointed at).
void EntryName(const CustomPaperEntry &entry, WCHAR (&szName)[CUSTOM_PAPER_NAME_CCH + 1]) {
  memcpy(szName, &entry.szName, sizeof(entry.szName));
  szName[CUSTOM_PAPER_NAME_CCH] = 0;
}

BOOL Within(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

}  // namespace

BOOL Page_ReadCustomPaperData(HANDLE hPrinter, CustomPaperData *pData) {
  if (!pData) return FALSE;
  memset(pData, 0, sizeof(*pData));
  if (!hPrinter) return FALSE;
  DWORD dwType = 0, cbReceived = 0;
  DWORD dwResult = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(CUSTOM_PAPER_VALUE_NAME), &dwType,
                                   reinterpret_cast<LPBYTE>(pData), sizeof(*pData), &cbReceived);
  if (dwResult != ERROR_SUCCESS) {
    memset(pData, 0, sizeof(*pData));
    return FALSE;
  }
  if (cbReceived > sizeof(*pData)) cbReceived = sizeof(*pData);
  // Only whole entries that arrived count; a value too short for its count
  // or a count above ten must not make a reader look further.
  int nWhole = cbReceived < sizeof(pData->nCount)
                   ? 0
                   : static_cast<int>((cbReceived - sizeof(pData->nCount)) / sizeof(CustomPaperEntry));
  int nCount = cbReceived < sizeof(pData->nCount) ? 0 : pData->nCount;
  if (nCount < 0) nCount = 0;
  if (nCount > nWhole) nCount = nWhole;
  pData->nCount = static_cast<int16_t>(nCount);
  return TRUE;
}

int Page_GetCustomPaperCount(const CustomPaperData *pData) {
  if (!pData) return 0;
  int nCount = pData->nCount;
  if (nCount < 0) return 0;
  return nCount > CUSTOM_PAPER_MAX_ENTRIES ? CUSTOM_PAPER_MAX_ENTRIES : nCount;
}

BOOL Page_ValidateCustomPaper(const CustomPaperData *pData, const FORM_INFO_1W *pForm, BOOL *pbInRange) {
  if (pbInRange) *pbInRange = FALSE;
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel || !pForm) return FALSE;
  const int64_t cx = pForm->Size.cx, cy = pForm->Size.cy;

  BOOL bInRange = Within(cx, int64_t(pModel->UserPaperWidthMin) * 100, int64_t(pModel->UserPaperWidthMax) * 100) &&
                  Within(cy, int64_t(pModel->UserPaperLengthMin) * 100, int64_t(pModel->UserPaperLengthMax) * 100);
  BOOL bStandard = FALSE;
  if (!bInRange && pModel->PaperSizeList)
    for (const PaperSizeRow *pRow = pModel->PaperSizeList; pRow->szKey[0] && !bStandard; ++pRow)
      bStandard = cx == int64_t(pRow->nWidth) * 100 && cy == int64_t(pRow->nLength) * 100;
  if (pModel->Paper_L_LargerThan_W && cy < cx) return FALSE;
  if (!bInRange && !bStandard) return FALSE;

  const WCHAR *pszName = pForm->pName ? pForm->pName : u"";
  if (pModel->PaperSizeList)
    for (const PaperSizeRow *pRow = pModel->PaperSizeList; pRow->szKey[0]; ++pRow) {
      WCHAR szText[48 + 1] = {};
      memcpy(szText, pRow->szText, sizeof(pRow->szText));
      if (wcscmp(szText, pszName) == 0) return FALSE;
    }
  const int nCount = Page_GetCustomPaperCount(pData);
  for (int i = 0; i < nCount; ++i) {
    WCHAR szName[CUSTOM_PAPER_NAME_CCH + 1];
    EntryName(pData->Entries[i], szName);
    if (wcscmp(szName, pszName) == 0) return FALSE;
  }
  if (pbInRange) *pbInRange = bInRange;
  return TRUE;
}
