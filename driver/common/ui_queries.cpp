/*
 * Answers the small queries the settings code asks of this library and seeds its built-in
 * defaults. The locale step writes the default paper id into g_PaperSettingDefaults, and
 * Ui_SeedPaperSettingDefaults reads that id, so the locale step must run first for the seeded tab
 * record to follow the locale's paper. The per-user ExcelJobCtrl read and write build the same key
 * path through one helper. The RAW-only and monochrome checks both read the printer's
 * PRINTER_INFO_2 through Ui_QueryPrinterInfo2 and free its block with LocalFree.
 */
#include "ui_queries.h"

#include <win/strsafe.h>
#include <win/wcrt.h>

#include <cstring>

#include "default_oemdev.h"
#include "spooler_block.h"
#include "user_key.h"

DeviceModel *g_pDeviceModel = nullptr;

namespace {

// A finishing position row: twelve values, four for each of the binding
// sides 15, 16 and 17 {alternative available, message code, alternative
// value, message code}.
struct FinishPositionTableRow {
  const char *pszKey;
  int32_t Values[12];
};

// Read by position: for TwoStaplesLeft, values 0 to 3 (side 15) are all 0. Values 4 to 7 (side 16)
// give alternative 1, message 112, value 6, message 112.
constexpr FinishPositionTableRow kFinishPositions[] = {
    {"OneStapleLeftTop", {0, 0, 0, 0, 1, 110, 4, 110, 0, 0, 0, 0}},
    {"OneStapleRightTop", {1, 111, 3, 111, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"TwoStaplesLeft", {0, 0, 0, 0, 1, 112, 6, 112, 1, 112, 7, 113}},
    {"TwoStaplesRight", {1, 113, 5, 114, 0, 0, 0, 0, 1, 113, 7, 113}},
    {"TwoStaplesTop", {1, 114, 5, 114, 1, 114, 6, 112, 0, 0, 0, 0}},
    {"TwoStaplesCenter", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"TwoHolesLeft", {0, 0, 0, 0, 1, 112, 5, 121, 1, 112, 6, 124}},
    {"TwoHolesRight", {1, 113, 4, 118, 0, 0, 0, 0, 1, 113, 6, 124}},
    {"TwoHolesTop", {1, 114, 4, 118, 1, 114, 5, 121, 0, 0, 0, 0}},
    {"ThreeHolesLeft", {0, 0, 0, 0, 1, 112, 8, 122, 1, 112, 9, 125}},
    {"ThreeHolesRight", {1, 113, 7, 119, 0, 0, 0, 0, 1, 113, 9, 125}},
    {"ThreeHolesTop", {1, 114, 7, 119, 1, 114, 8, 122, 0, 0, 0, 0}},
    {"FourHolesLeft", {0, 0, 0, 0, 1, 112, 11, 123, 1, 112, 12, 126}},
    {"FourHolesRight", {1, 113, 10, 120, 0, 0, 0, 0, 1, 113, 12, 126}},
    {"FourHolesTop", {1, 114, 10, 120, 1, 114, 11, 123, 0, 0, 0, 0}},
};

// The list ends at the first row with an empty key. The first table entry with the same key wins.
// A row whose key is in no entry keeps its positions.
void ApplyFinishPositions(FinishPositionRow *pRows) {
  if (!pRows) return;
  for (FinishPositionRow *pRow = pRows; pRow->szKey[0]; ++pRow)
    for (const FinishPositionTableRow &entry : kFinishPositions)
      if (strcmp(pRow->szKey, entry.pszKey) == 0) {
        memcpy(pRow->Positions, entry.Values, sizeof(pRow->Positions));
        break;
      }
}

}  // namespace

BYTE *Ui_QueryPrinterInfo2(HANDLE hPrinter) {
  // GetPrinterW level 2 runs through the shared block query, which supplies the buffer and its
  // size on each attempt.
  return Spl_QueryBlock([hPrinter](BYTE *p, DWORD cb, DWORD *pcb) { return GetPrinterW(hPrinter, 2, p, cb, pcb); },
                        sizeof(PRINTER_INFO_2W), SPL_FIRST_BLOCK_PRINTER2, nullptr);
}

int Ui_GetOsVersionClass() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // Version 5.1 gives 2, 6.x gives 4, and 3.51 falls through to -1. A failed call also gives -1.
  if (!GetVersionExW(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT) return -1;
  if (info.dwMajorVersion == 4) return 0;
  if (info.dwMajorVersion == 5) {
    if (info.dwMinorVersion == 0) return 1;
    if (info.dwMinorVersion == 1) return 2;
    if (info.dwMinorVersion == 2) return 3;
    return 4;
  }
  return info.dwMajorVersion > 5 ? 4 : -1;
}

BOOL Ui_IsUserUnitInch() {
  WCHAR szMeasure[4] = {};
  // The buffer is 4 units. Only the exact text "1" counts as inches, and a failed call counts as
  // metric.
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, szMeasure, 4)) return FALSE;
  return szMeasure[0] == u'1' && szMeasure[1] == 0;
}

void Ui_ApplyLocaleToDefaultOemDev(const DeviceModel *pModel, void *) {
  char szKey[OPTION_KEY_SIZE];
  Ui_GetLocaleDefaultPaperKey(pModel, szKey, sizeof(szKey));
  // If the model or its paper list is missing, or the locale key is empty, the paper fields keep
  // their compiled values. The unit bytes and the default paper id below are still written.
  if (pModel && pModel->PaperSizeList && szKey[0]) {
    for (const PaperSizeRow *pRow = pModel->PaperSizeList; pRow->szKey[0]; ++pRow) {
      if (strcmp(pRow->szKey, szKey) != 0) continue;
      g_DefaultOemDev.nPaperSize = static_cast<int16_t>(pRow->nValue);
      g_DefaultOemDev.sizPaper.cx = static_cast<int16_t>(pRow->nWidth);
      g_DefaultOemDev.sizPaper.cy = static_cast<int16_t>(pRow->nLength);
      // Margins are taken in the order left, top, right, bottom, each cut to 16 bits.
      g_DefaultOemDev.rcMargin.left = static_cast<int16_t>(pRow->Margins[0]);
      g_DefaultOemDev.rcMargin.top = static_cast<int16_t>(pRow->Margins[1]);
      g_DefaultOemDev.rcMargin.right = static_cast<int16_t>(pRow->Margins[2]);
      g_DefaultOemDev.rcMargin.bottom = static_cast<int16_t>(pRow->Margins[3]);
      break;
    }
  }
  const uint8_t byUnit = Ui_IsUserUnitInch() ? 1 : 0;
  g_DefaultOemDev.byUnitInUserDefPaper = byUnit;
  g_DefaultOemDev.byUnitOutUserDefPaper = byUnit;
  g_DefaultOemDev.byBindingUnit = byUnit;
  g_DefaultOemDev.byImageShiftUnit = byUnit;
  g_DefaultOemDev.byPerfectBindingUnit = byUnit;
  g_DefaultOemDev.byTABImageShiftUnit = byUnit;
  // Without a matching paper row, this copies the record's existing paper size.
  g_PaperSettingDefaults.nDefaultPaperId = g_DefaultOemDev.nPaperSize;
}

const PaperSettingDefaults kCompiledPaperSettingDefaults = {9, {9, {2100, 2970}, 1860, 5, 34, 34, 10, 0}};
PaperSettingDefaults g_PaperSettingDefaults = kCompiledPaperSettingDefaults;

void Ui_SeedPaperSettingDefaults(const DeviceModel *pModel) {
  if (!pModel || !pModel->TabPaperPaperSizeList) return;
  const int nPaper = g_PaperSettingDefaults.nDefaultPaperId;
  for (const TabPaperSizeRow *pRow = pModel->TabPaperPaperSizeList; pRow->szKey[0]; ++pRow) {
    if (pRow->nValue != nPaper) continue;
    // Letter (1) gets 15, 15 and 5. Any other id, such as A4's 9, gets 34, 34 and 10. Only the
    // first row with that id is used.
    const bool bLetter = nPaper == 1;
    g_PaperSettingDefaults.Record = {nPaper,         {pRow->nWidth, pRow->nHeight}, pRow->nTabOffset, 5,
                                     bLetter ? 15 : 34, bLetter ? 15 : 34, bLetter ? 5 : 10,  0};
    return;
  }
}

void Ui_SetFinishPositions(DeviceModel *pModel) {
  // A non-zero BindingEdge leaves both lists as they are.
  if (!pModel || pModel->BindingEdge) return;
  ApplyFinishPositions(pModel->StapleList);
  ApplyFinishPositions(pModel->HolePunchList);
}

namespace {

// HKEY_CURRENT_USER's "Software\<company>\<driver>\<printer>" of the printer
// (its name without leading backslashes); FALSE when a name cannot be had or
// the path would be cut short (it would name another key).
BOOL ExcelJobCtrlKeyPath(HANDLE hPrinter, LPCWSTR pszCompanyName, WCHAR (&szPath)[REG_KEY_PATH_CCH]) {
  WCHAR szDriver[REG_KEY_PATH_CCH];
  WCHAR szPrinter[REG_KEY_PATH_CCH];
  if (!hPrinter || !Ui_GetPrinterDriverName(hPrinter, szDriver) ||
      !Ui_GetPrinterName(hPrinter, szPrinter, REG_KEY_PATH_CCH))
    return FALSE;
  const WCHAR *pszPrinter = szPrinter;
  while (*pszPrinter == u'\\') ++pszPrinter;
  // StringCchPrintfW fails rather than cutting the path, so a name too long for the buffer gives
  // FALSE.
  return SUCCEEDED(StringCchPrintfW(szPath, REG_KEY_PATH_CCH, u"Software\\%s\\%s\\%s",
                                    pszCompanyName ? pszCompanyName : u"", szDriver, pszPrinter));
}

}  // namespace

int32_t Ui_ReadExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszCompanyName) {
  return Ui_ReadExcelJobCtrlIfNeeded(hPrinter, pszCompanyName, TRUE);
}

int32_t Ui_ReadExcelJobCtrlIfNeeded(HANDLE hPrinter, LPCWSTR pszCompanyName, BOOL bNeeded) {
  const int32_t nDefault = g_pDeviceModel ? g_pDeviceModel->ExcelJobCtrlDefault : 0;
  WCHAR szPath[REG_KEY_PATH_CCH];
  // If the names cannot be had, the hive is not opened even when the value is not needed.
  if (!ExcelJobCtrlKeyPath(hPrinter, pszCompanyName, szPath)) return nDefault;
  HKEY hKey = nullptr;
  if (!bNeeded) {
    // The read would open the key below HKEY_CURRENT_USER; opening the hive
    // alone has the same effect on the store and none on the last error.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &hKey) == ERROR_SUCCESS) RegCloseKey(hKey);
    return nDefault;
  }
  if (RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return nDefault;
  DWORD dwType = 0, dwValue = 0, cbValue = sizeof(dwValue);
  LSTATUS status =
      RegQueryValueExW(hKey, u"ExcelJobCtrl", nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwValue), &cbValue);
  RegCloseKey(hKey);
  // Only a REG_DWORD of exactly four bytes is taken. A string value such as "1" answers the
  // default.
  if (status != ERROR_SUCCESS || dwType != REG_DWORD || cbValue != sizeof(dwValue)) return nDefault;
  // Negative values come back intact: -1 is stored as 0xFFFFFFFF and cast back to -1.
  return static_cast<int32_t>(dwValue);
}

BOOL Ui_WriteExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszCompanyName, int32_t nValue) {
  WCHAR szPath[REG_KEY_PATH_CCH];
  if (!ExcelJobCtrlKeyPath(hPrinter, pszCompanyName, szPath)) return FALSE;
  HKEY hKey = nullptr;
  // RegOpenKeyExW opens only an existing key, so this never creates the key path.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS) return FALSE;
  const DWORD dwValue = static_cast<DWORD>(nValue);
  const LSTATUS status =
      RegSetValueExW(hKey, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwValue), sizeof dwValue);
  RegCloseKey(hKey);
  return status == ERROR_SUCCESS;
}

BOOL Ui_IsRawOnlyPrinter(HANDLE hPrinter) {
  BYTE *pBlock = Ui_QueryPrinterInfo2(hPrinter);
  if (!pBlock) return FALSE;
  PRINTER_INFO_2W info;
  // Only the attributes are read after the block is freed. The string pointers in this copy point
  // into the freed block.
  memcpy(&info, pBlock, sizeof(info));
  LocalFree(pBlock);
  return (info.Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) ? TRUE : FALSE;
}

BOOL Odm_IsMonoDriver(HANDLE hPrinter, LPCWSTR pszPrinterName) {
  HANDLE hOpened = nullptr;
  // A name is used only when no handle is given. Only a handle opened here is closed at the end.
  if (!hPrinter) {
    if (!pszPrinterName || !pszPrinterName[0] || !OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hOpened, nullptr))
      return FALSE;
    hPrinter = hOpened;
  }
  BOOL bMono = FALSE;
  if (BYTE *pBlock = Ui_QueryPrinterInfo2(hPrinter)) {
    PRINTER_INFO_2W info;
    memcpy(&info, pBlock, sizeof(info));
    // pDriverName points into the block, so the comparison has to run before LocalFree.
    if (info.pDriverName) {
      size_t cch = wcslen(info.pDriverName);
      // The last four UTF-16 units are compared to "Mono", with case counting. "Model X Mono"
      // gives TRUE, while "Model X mono" and the three-unit name "Mon" give FALSE.
      bMono = cch >= 4 && memcmp(info.pDriverName + cch - 4, u"Mono", 4 * sizeof(WCHAR)) == 0;
    }
    LocalFree(pBlock);
  }
  if (hOpened) ClosePrinter(hOpened);
  return bMono;
}
