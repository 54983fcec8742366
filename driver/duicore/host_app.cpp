// What the printer interface records about the application that prints: its
// executable's name and major product version, and the per-user switch of the
// spreadsheet job control.
#include <cstring>
#include <memory>

#include <win/winver.h>

#include "duicore.h"
#include "user_key.h"

namespace {

// The host executable's full path; FALSE when it cannot be had whole.
BOOL GetHostPath(WCHAR (&szPath)[MAX_PATH]) {
  // GetModuleFileNameW returns MAX_PATH when it truncates, so only 1 to MAX_PATH−1 counts as a
  // whole path.
  DWORD cch = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
  return cch != 0 && cch < MAX_PATH;
}

}  // namespace

void Drv_GetHostAppName(WCHAR szName[DRV_APP_NAME_CCH]) {
  // Zeroing first means a failed path lookup leaves an empty name, and a short name leaves the
  // remaining units zero.
  memset(szName, 0, DRV_APP_NAME_CCH * sizeof(WCHAR));
  WCHAR szPath[MAX_PATH];
  if (!GetHostPath(szPath)) return;
  const WCHAR *pName = szPath;
  // pName ends just past the last backslash or slash. For example "C:\Apps\EXCEL.EXE" gives
  // "EXCEL.EXE", and a name longer than 15 units is cut at 15.
  for (const WCHAR *p = szPath; *p; ++p)
    if (*p == u'\\' || *p == u'/') pName = p + 1;
  for (int i = 0; i < DRV_APP_NAME_CCH - 1 && pName[i]; ++i) szName[i] = pName[i];
}

int32_t Drv_GetHostAppVersion() {
  WCHAR szPath[MAX_PATH];
  if (!GetHostPath(szPath)) return 0;
  DWORD dwHandle = 0;
  DWORD cbInfo = GetFileVersionInfoSizeW(szPath, &dwHandle);
  if (cbInfo == 0) return 0;
  HGLOBAL hInfo = GlobalAlloc(GPTR, cbInfo);
  if (!hInfo) return 0;
  // GlobalFree runs on every return once the buffer exists.
  std::unique_ptr<void, HGLOBAL (*)(HGLOBAL)> info(hInfo, GlobalFree);
  int32_t nVersion = 0;
  void *pValue = nullptr;
  UINT cbValue = 0;
  if (GetFileVersionInfoW(szPath, dwHandle, cbInfo, info.get()) &&
      VerQueryValueW(info.get(), u"\\", &pValue, &cbValue) && cbValue >= sizeof(VS_FIXEDFILEINFO)) {
    VS_FIXEDFILEINFO fixed;
    memcpy(&fixed, pValue, sizeof(fixed));
    // The high word is the major version. For example, dwProductVersionMS 0x000F0002 gives 15.
    nVersion = static_cast<int32_t>(fixed.dwProductVersionMS >> 16);
  }
  return nVersion;
}

BOOL Drv_GetUserKeyPath(HANDLE hPrinter, LPCWSTR pszPrinterName, WCHAR (&szKey)[DRV_USER_KEY_CCH]) {
  if (!pszPrinterName) return FALSE;
  HANDLE hOpened = nullptr;
  if (!hPrinter) {
    // Only a handle opened here is closed, right after the driver name is read. A caller's handle
    // stays open.
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hOpened, nullptr)) return FALSE;
    hPrinter = hOpened;
  }
  WCHAR szDriver[MAX_PATH];
  BOOL bDriver = Ui_GetPrinterDriverName(hPrinter, szDriver);
  if (hOpened) ClosePrinter(hOpened);
  if (!bDriver) return FALSE;

  while (*pszPrinterName == u'\\') ++pszPrinterName;
  // Company name (128), driver name (260) and printer name (at most 260
  // here) fit the formatter's 1,024 units.
  WCHAR szPrinter[MAX_PATH];
  lstrcpynW(szPrinter, pszPrinterName, MAX_PATH);
  // A leading "\\" was stripped, but the inner backslash of "server\printer" stays, so a network
  // printer's key nests one level deeper.
  wsprintfW(szKey, u"Software\\%s\\%s\\%s", Drv_GetCompanyName(), szDriver, szPrinter);
  return TRUE;
}

BOOL Drv_ReadExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszPrinterName, int32_t *pnValue) {
  WCHAR szKey[DRV_USER_KEY_CCH];
  if (!Drv_GetUserKeyPath(hPrinter, pszPrinterName, szKey)) return FALSE;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, szKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return FALSE;
  DWORD dwType = 0, dwValue = 0, cbValue = sizeof(dwValue);
  // Only a REG_DWORD of exactly four bytes counts. Otherwise *pnValue is left as it was.
  BOOL bRead = RegQueryValueExW(hKey, u"ExcelJobCtrl", nullptr, &dwType, reinterpret_cast<BYTE *>(&dwValue),
                                &cbValue) == ERROR_SUCCESS &&
               dwType == REG_DWORD && cbValue == sizeof(dwValue);
  RegCloseKey(hKey);
  if (bRead) *pnValue = static_cast<int32_t>(dwValue);
  return bRead;
}

int32_t Drv_GetExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszPrinterName) {
  int32_t nValue = g_Dui.nExcelJobCtrlDefault;
  // The result is ignored on purpose: when the read fails, nValue keeps the model's default.
  Drv_ReadExcelJobCtrl(hPrinter, pszPrinterName, &nValue);
  return nValue;
}
