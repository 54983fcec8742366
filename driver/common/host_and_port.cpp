/*
 * Answers questions about the host process and a printer's port through the Win32, SetupAPI,
 * registry and spooler calls. The host tests split the executable's path into file name and
 * extension. The USB test walks the devices of every class, keeps those of the USBPRINT enumerator
 * and looks in each hardware key for a PortName value equal to the port. Port_GetPrinterAddress
 * combines these. It asks the device-dependent library for an address first and, only when that
 * gives none on NT 6 or later, falls back to the USB test and the queue's state.
 */
#include "host_and_port.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <win/setupapi.h>
#include <win/wcrt.h>

namespace {

// The host executable's file name split into name and extension (the
// extension from the last dot of the file name on, dot included).
bool HostNameIs(LPCWSTR pszName, LPCWSTR pszExtension) {
  WCHAR szPath[MAX_PATH + 1] = {};
  DWORD cch = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
  // GetModuleFileNameW returns the full buffer length when it truncates, so a count of MAX_PATH
  // counts as no match rather than as a cut name.
  if (cch == 0 || cch >= MAX_PATH) return false;
  const WCHAR *pFile = szPath;
  // The file name starts after the last separator. A colon counts, so a path such as C:app.exe
  // gives app.exe.
  for (const WCHAR *p = szPath; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') pFile = p + 1;
  const WCHAR *pDot = wcsrchr(pFile, u'.');
  std::u16string name = pDot ? std::u16string(pFile, pDot) : std::u16string(pFile);
  // Without a dot the extension is empty, so an executable named explorer with no extension does
  // not match .exe.
  std::u16string extension = pDot ? std::u16string(pDot) : std::u16string();
  return _wcsicmp(name.c_str(), pszName) == 0 && _wcsicmp(extension.c_str(), pszExtension) == 0;
}

bool IsNtVersionAtLeast(DWORD dwMajor) {
  OSVERSIONINFOW osvi = {};
  osvi.dwOSVersionInfoSize = sizeof osvi;
  return GetVersionExW(&osvi) && osvi.dwPlatformId == VER_PLATFORM_WIN32_NT && osvi.dwMajorVersion >= dwMajor;
}

// A printer information level read with the size asked for first.
bool ReadPrinterInfo(HANDLE hPrinter, DWORD dwLevel, std::vector<BYTE> &buffer) {
  DWORD cbNeeded = 0;
  // The first call, with no buffer, must fail with ERROR_INSUFFICIENT_BUFFER and report the size.
  // Success or any other error there means the level cannot be read.
  if (GetPrinterW(hPrinter, dwLevel, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      cbNeeded == 0)
    return false;
  buffer.assign(cbNeeded, 0);
  return GetPrinterW(hPrinter, dwLevel, buffer.data(), cbNeeded, &cbNeeded) != FALSE;
}

// The device's enumerator name, the buffer grown on ERROR_INSUFFICIENT_BUFFER.
bool ReadEnumeratorName(HDEVINFO hDevInfo, SP_DEVINFO_DATA *pData, std::u16string &name) {
  std::vector<BYTE> buffer(64);
  // The buffer starts at 64 bytes and is retried at most four times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD cbRequired = 0;
    if (SetupDiGetDeviceRegistryPropertyW(hDevInfo, pData, SPDRP_ENUMERATOR_NAME, nullptr, buffer.data(),
                                          static_cast<DWORD>(buffer.size()), &cbRequired)) {
      // The text ends at its terminator or at the end of the bytes received.
      size_t cch = std::min<size_t>(cbRequired, buffer.size()) / sizeof(WCHAR);
      const WCHAR *p = reinterpret_cast<const WCHAR *>(buffer.data());
      name.assign(p, wcsnlen(p, cch));
      return true;
    }
    // The buffer is regrown only when the call asks for more than it holds, so each retry uses a
    // larger buffer.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || cbRequired <= buffer.size()) return false;
    buffer.assign(cbRequired, 0);
  }
  return false;
}

// Whether the key has a REG_SZ value "PortName" whose text is the port name.
bool KeyNamesPort(HKEY hKey, LPCWSTR pszPortName) {
  DWORD cchMaxName = 0, cbMaxData = 0;
  if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cchMaxName, &cbMaxData,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  std::vector<WCHAR> name(cchMaxName + 1);
  // Both buffers are sized from the key's longest value name and data plus one terminator, read
  // once before the enumeration.
  std::vector<BYTE> data(cbMaxData + sizeof(WCHAR));
  for (DWORD i = 0;; ++i) {
    DWORD cchName = static_cast<DWORD>(name.size());
    DWORD cbData = static_cast<DWORD>(data.size());
    DWORD dwType = 0;
    // Values are enumerated by index until RegEnumValueW returns an error. ERROR_NO_MORE_ITEMS is
    // one such error and ends with false.
    LSTATUS rc = RegEnumValueW(hKey, i, name.data(), &cchName, nullptr, &dwType, data.data(), &cbData);
    if (rc == ERROR_MORE_DATA) continue;  // grew meanwhile: not the value looked for
    if (rc != ERROR_SUCCESS) return false;
    if (dwType != REG_SZ || _wcsicmp(name.data(), u"PortName") != 0) continue;
    const WCHAR *pText = reinterpret_cast<const WCHAR *>(data.data());
    // The text is bounded by the bytes this call returned, so leftovers of a longer earlier value
    // in the reused buffer are not read.
    std::u16string text(pText, wcsnlen(pText, std::min<size_t>(cbData, data.size()) / sizeof(WCHAR)));
    if (_wcsicmp(text.c_str(), pszPortName) == 0) return true;
  }
}

}  // namespace

BOOL Reg_IsHostExplorer() { return HostNameIs(u"explorer", u".exe") ? TRUE : FALSE; }

BOOL Reg_IsHostExcel() { return HostNameIs(u"EXCEL", u".EXE") ? TRUE : FALSE; }

BOOL Port_IsUsbPrintPortName(LPCWSTR pszPortName) {
  if (!pszPortName || !IsNtVersionAtLeast(5)) return FALSE;
  HDEVINFO hDevInfo = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  if (hDevInfo == INVALID_HANDLE_VALUE) return FALSE;
  BOOL bFound = FALSE;
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof data;
  // The search stops at the first matching device. A device whose enumerator cannot be read, or
  // whose key does not open, is skipped.
  for (DWORD i = 0; !bFound && SetupDiEnumDeviceInfo(hDevInfo, i, &data); ++i) {
    std::u16string enumerator;
    if (!ReadEnumeratorName(hDevInfo, &data, enumerator) || _wcsicmp(enumerator.c_str(), u"USBPRINT") != 0) continue;
    HKEY hKey = SetupDiOpenDevRegKey(hDevInfo, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    // SetupDiOpenDevRegKey reports failure as INVALID_HANDLE_VALUE, so that value and a null key
    // are both skipped.
    if (hKey == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE) || !hKey) continue;
    bFound = KeyNamesPort(hKey, pszPortName) ? TRUE : FALSE;
    RegCloseKey(hKey);
  }
  SetupDiDestroyDeviceInfoList(hDevInfo);
  return bFound;
}

BOOL Port_IsUsbPrinterPort(HANDLE hPrinter) {
  std::vector<BYTE> info;
  if (!ReadPrinterInfo(hPrinter, 5, info)) return FALSE;
  const auto *pInfo = reinterpret_cast<const PRINTER_INFO_5W *>(info.data());
  return pInfo->pPortName ? Port_IsUsbPrintPortName(pInfo->pPortName) : FALSE;
}

BOOL Port_GetPrinterState(HANDLE hPrinter, LPDWORD pdwStatus, LPDWORD pdwAttributes, LPDWORD pdwJobsWaiting) {
  std::vector<BYTE> info;
  // Level 2 carries both Status and Attributes. The jobs test is a separate EnumJobsW call, made
  // only when asked for.
  if (!ReadPrinterInfo(hPrinter, 2, info)) return FALSE;
  const auto *pInfo = reinterpret_cast<const PRINTER_INFO_2W *>(info.data());
  if (pdwStatus) *pdwStatus = pInfo->Status;
  if (pdwAttributes) *pdwAttributes = pInfo->Attributes;
  if (pdwJobsWaiting) {
    // A job exists when the first one does not fit in no buffer at all.
    DWORD cbNeeded = 0, cReturned = 0;
    BOOL bOk = EnumJobsW(hPrinter, 0, 1, 1, nullptr, 0, &cbNeeded, &cReturned);
    *pdwJobsWaiting = !bOk && GetLastError() == ERROR_INSUFFICIENT_BUFFER ? 1 : 0;
  }
  return TRUE;
}

int Port_GetPrinterAddress(int, HMODULE hDDProc, LPCWSTR pszPrinterName, const DevOption *pDevOption, int *pnUsb,
                           LPSTR pszAddress) {
  // These checks come before GetProcAddress and OpenPrinterW, so codes 1 to 3 leave pszAddress
  // untouched.
  if (!hDDProc || !pszPrinterName || !pDevOption) return PORT_ADDRESS_BAD_ARGUMENTS;
  auto pfnGetAddress =
      reinterpret_cast<PFN_DDProc_GetPrinterIPAddress>(GetProcAddress(hDDProc, "DDProc_GetPrinterIPAddress"));
  if (!pfnGetAddress) return PORT_ADDRESS_NO_EXPORT;
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, nullptr)) return PORT_ADDRESS_CANNOT_OPEN;
  if (pszAddress) memset(pszAddress, 0, PORT_ADDRESS_SIZE);

  // This result stays when the library gives no address and the USB branch is not taken, for
  // example for a network printer whose lookup fails before NT 6.
  int nResult = PORT_ADDRESS_UNKNOWN;
  char szAddress[64] = {};
  DWORD cbNeeded = 0;
  // The library also reports success for an address too long for the buffer
  // (with the size it needs and nothing written): that is no address here.
  if (pfnGetAddress(pszPrinterName, pDevOption, szAddress, sizeof szAddress, &cbNeeded) &&
      cbNeeded <= sizeof szAddress && szAddress[0] != 0) {
    // At most 62 characters of what the library wrote into the 64 bytes.
    if (pnUsb) *pnUsb = 0;
    // pszAddress was zeroed after the open and at most 62 bytes are copied, so its terminator is
    // already in place.
    if (pszAddress) memcpy(pszAddress, szAddress, strnlen(szAddress, PORT_ADDRESS_SIZE - 1));
    nResult = PORT_ADDRESS_OK;
  } else if (IsNtVersionAtLeast(6) && Port_IsUsbPrinterPort(hPrinter)) {
    if (pnUsb) *pnUsb = 1;
    DWORD dwStatus = 0, dwAttributes = 0, dwJobsWaiting = 0;
    // When the queue state cannot be read, the USB printer is still reported as usable (0).
    // Otherwise the tests run in this order, so a paused queue with bidirectional support off
    // gives 5, not 7.
    if (!Port_GetPrinterState(hPrinter, &dwStatus, &dwAttributes, &dwJobsWaiting))
      nResult = PORT_ADDRESS_OK;
    else if (!(dwAttributes & PRINTER_ATTRIBUTE_ENABLE_BIDI))
      nResult = PORT_ADDRESS_USB_BIDI_OFF;
    else if ((dwAttributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) || (dwStatus & PRINTER_STATUS_OFFLINE))
      nResult = PORT_ADDRESS_USB_OFFLINE;
    else if (dwStatus & PRINTER_STATUS_PAUSED)
      nResult = PORT_ADDRESS_USB_PAUSED;
    else if (dwJobsWaiting)
      nResult = PORT_ADDRESS_USB_JOBS_WAITING;
    else
      nResult = PORT_ADDRESS_OK;
  }
  // The handle is closed on every path after the open, because the USB queries above use it.
  ClosePrinter(hPrinter);
  return nResult;
}
