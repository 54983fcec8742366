// Inter-sheet lists in the printer's per-user registry key.
#include "inter_sheet.h"

#include <win/strsafe.h>
#include <win/wcrt.h>

#include <cstring>

#include "user_key.h"

namespace {

constexpr DWORD kEntrySize = sizeof(InterSheetPageEntry);
constexpr DWORD kTabSettingSize = sizeof(TabSettingData);

// Reads a value of exactly cb bytes into pDest; FALSE for any other size.
BOOL ReadExact(HKEY hKey, LPCWSTR pszName, void *pDest, DWORD cb) {
  DWORD cbRead = cb;
  if (RegQueryValueExW(hKey, pszName, nullptr, nullptr, static_cast<BYTE *>(pDest), &cbRead) != ERROR_SUCCESS)
    return FALSE;
  return cbRead == cb;
}

void EntryValueName(DWORD nEntry, LPWSTR pszName, size_t cchName) {
  StringCchPrintfW(pszName, cchName, u"ISPageListData%u", nEntry);
}

}  // namespace

HKEY Reg_OpenInterSheetListKey(void *, void *, LPCWSTR, LPCWSTR pszPrinter, LPCWSTR pszDriver, int nList) {
  if (!pszPrinter || !pszDriver) return nullptr;
  while (*pszPrinter == u'\\') ++pszPrinter;
  WCHAR szKeyName[REG_KEY_PATH_CCH];
  if (Reg_GetPrinterKeyName(pszPrinter, nullptr, szKeyName, REG_KEY_PATH_CCH) != ERROR_SUCCESS) return nullptr;
  WCHAR szPath[1024];
  if (FAILED(StringCchPrintfW(szPath, 1024, u"Software\\%s\\%s\\%s\\InterSheetList%d", CompanyName, pszDriver,
                              szKeyName, nList)))
    return nullptr;
  HKEY hKey = nullptr;
  if (Reg_CreateUserKey(nullptr, nullptr, szPath, &hKey) != ERROR_SUCCESS) return nullptr;
  return hKey;
}

InterSheetListData *Reg_LoadInterSheetList(void *, void *, LPCWSTR pszMaker, LPCWSTR pszPrinter, LPCWSTR pszDriver,
                                           int nList) {
  auto *pList = static_cast<InterSheetListData *>(LocalAlloc(LPTR, sizeof(InterSheetListData)));
  if (!pList) return nullptr;
  HKEY hKey = Reg_OpenInterSheetListKey(nullptr, nullptr, pszMaker, pszPrinter, pszDriver, nList);
  if (!hKey) return pList;

  DWORD cbName = sizeof(pList->szListName);
  if (RegQueryValueExW(hKey, u"InterSheetListName", nullptr, nullptr, reinterpret_cast<BYTE *>(pList->szListName),
                       &cbName) != ERROR_SUCCESS)
    memset(pList->szListName, 0, sizeof(pList->szListName));
  pList->szListName[16] = 0;

  DWORD dwCount = 0;
  if (!ReadExact(hKey, u"ISPageListNum", &dwCount, sizeof(dwCount))) dwCount = 0;
  // Every entry is a value of the key: a count beyond them is damaged.
  DWORD cValues = 0;
  if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cValues, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    cValues = 0;
  if (dwCount > cValues) dwCount = cValues;

  if (dwCount > 0) {
    auto *pEntries = static_cast<InterSheetPageEntry *>(LocalAlloc(LPTR, size_t(dwCount) * kEntrySize));
    if (!pEntries) {
      RegCloseKey(hKey);
      LocalFree(pList);
      return nullptr;
    }
    DWORD nRead = 0;
    while (nRead < dwCount) {
      WCHAR szName[32];
      EntryValueName(nRead + 1, szName, 32);
      if (!ReadExact(hKey, szName, &pEntries[nRead], kEntrySize)) break;
      ++nRead;
    }
    if (nRead > 0) {
      pList->nEntryCount = nRead;
      pList->pEntries = pEntries;
    } else {
      LocalFree(pEntries);
    }
  }

  if (!ReadExact(hKey, u"TabSettingData", &pList->TabSetting, kTabSettingSize))
    memset(&pList->TabSetting, 0, kTabSettingSize);
  RegCloseKey(hKey);
  return pList;
}

BOOL Reg_SaveInterSheetList(void *, LPCWSTR pszPrinter, LPCWSTR pszDriver, int nList,
                            const InterSheetListData *pList) {
  if (!pList || (pList->nEntryCount > 0 && !pList->pEntries)) return FALSE;
  HKEY hKey = Reg_OpenInterSheetListKey(nullptr, nullptr, nullptr, pszPrinter, pszDriver, nList);
  if (!hKey) return FALSE;

  // The name is written with its terminator, cut to the record's 16 characters.
  WCHAR szName[17];
  size_t cchName = wcsnlen(pList->szListName, 16);
  memcpy(szName, pList->szListName, cchName * sizeof(WCHAR));
  szName[cchName] = 0;
  BOOL bOk = RegSetValueExW(hKey, u"InterSheetListName", 0, REG_SZ, reinterpret_cast<const BYTE *>(szName),
                            DWORD((cchName + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
  for (DWORD i = 0; bOk && i < pList->nEntryCount; ++i) {
    WCHAR szEntry[32];
    EntryValueName(i + 1, szEntry, 32);
    bOk = RegSetValueExW(hKey, szEntry, 0, REG_BINARY, reinterpret_cast<const BYTE *>(&pList->pEntries[i]),
                         kEntrySize) == ERROR_SUCCESS;
  }
  if (bOk) {
    DWORD dwCount = pList->nEntryCount;
    bOk = RegSetValueExW(hKey, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwCount),
                         sizeof(dwCount)) == ERROR_SUCCESS;
  }
  if (bOk)
    bOk = RegSetValueExW(hKey, u"TabSettingData", 0, REG_BINARY, reinterpret_cast<const BYTE *>(&pList->TabSetting),
                         kTabSettingSize) == ERROR_SUCCESS;
  RegCloseKey(hKey);
  return bOk;
}

void Reg_FreeInterSheetList(InterSheetListData *pList) {
  if (!pList) return;
  if (pList->pEntries) LocalFree(pList->pEntries);
  LocalFree(pList);
}
