// Printer network address discovery from the print queue's port.
#include "port_address.h"

#include <win/wcrt.h>
#include <win/winspool.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The known port monitors, in the order they are tried, and the value that
// holds the address in each port's key.
struct MonitorKey {
  const char16_t *pszKey;
  const char16_t *pszValue;
};
constexpr MonitorKey kMonitorKeys[] = {
    {u"Standard TCP/IP Port\\Ports\\", u"IPAddress"},
    {u"RWT Port\\Ports\\", u"IPAddress"},
    {u"Zarex Port\\Ports\\", u"IPAddress"},
    {u"LPR Port\\Ports\\", u"Server Name"},
    {u"Zarex Port+\\Ports\\", u"IPAddress"},
    {u"Digital Network Port\\Ports\\", u"TCP/IP Address"},
    {u"HP Standard TCP/IP Port\\Ports\\", u"IPAddress"},
};
constexpr char16_t kMonitorsKey[] = u"System\\CurrentControlSet\\Control\\Print\\Monitors\\";

// Transceive answers larger than this are not addresses.
constexpr DWORD kMaxXcvAnswer = 64 * 1024;
// Registry texts read here (device ids, location URLs, classes).
constexpr DWORD kMaxRegText = 64 * 1024;

typedef BOOL (*PFN_XcvDataW)(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                             DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus);

// The URL parts record of the internet library's URL splitter.
struct UrlComponentsW {
  DWORD dwStructSize;
  LPWSTR lpszScheme;
  DWORD dwSchemeLength;
  int nScheme;
  LPWSTR lpszHostName;
  DWORD dwHostNameLength;
  WORD nPort;
  LPWSTR lpszUserName;
  DWORD dwUserNameLength;
  LPWSTR lpszPassword;
  DWORD dwPasswordLength;
  LPWSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPWSTR lpszExtraInfo;
  DWORD dwExtraInfoLength;
};
typedef BOOL (*PFN_InternetCrackUrlW)(LPCWSTR pszUrl, DWORD dwUrlLength, DWORD dwFlags, UrlComponentsW *pComponents);
constexpr DWORD kIcuDecode = 0x10000000;

// A library of the system directory, loaded for one call.
class SystemLibrary {
 public:
  explicit SystemLibrary(LPCWSTR pszFileName) {
    WCHAR szPath[MAX_PATH];
    UINT cch = GetSystemDirectoryW(szPath, MAX_PATH);
    size_t cchName = wcslen(pszFileName);
    if (cch == 0 || cch + 1 + cchName + 1 > MAX_PATH) return;
    szPath[cch] = u'\\';
    memcpy(szPath + cch + 1, pszFileName, (cchName + 1) * sizeof(WCHAR));
    hModule_ = LoadLibraryW(szPath);
  }
  ~SystemLibrary() {
    if (hModule_) FreeLibrary(hModule_);
  }
  SystemLibrary(const SystemLibrary &) = delete;
  SystemLibrary &operator=(const SystemLibrary &) = delete;
  FARPROC Proc(LPCSTR pszName) const { return hModule_ ? GetProcAddress(hModule_, pszName) : nullptr; }

 private:
  HMODULE hModule_ = nullptr;
};

struct NtVersion {
  bool bNt = false;
  DWORD dwMajor = 0, dwMinor = 0;
};

NtVersion GetNtVersion() {
  NtVersion v;
  OSVERSIONINFOW osvi = {};
  osvi.dwOSVersionInfoSize = sizeof osvi;
  if (GetVersionExW(&osvi) && osvi.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    v.bNt = true;
    v.dwMajor = osvi.dwMajorVersion;
    v.dwMinor = osvi.dwMinorVersion;
  }
  return v;
}

// The output convention: the address converted to the ANSI code page, or its
// needed size when the buffer cannot hold it with its terminator.
BOOL PutAddress(std::u16string_view address, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength) {
  if (address.empty()) return FALSE;
  std::u16string text(address);
  int cbNeeded = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (cbNeeded <= 0) return FALSE;
  if (!pszAddress || cbAddress < DWORD(cbNeeded)) {
    if (pcbLength) *pcbLength = DWORD(cbNeeded);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return TRUE;
  }
  memset(pszAddress, 0, cbAddress);
  int cbWritten = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, pszAddress, cbNeeded, nullptr, nullptr);
  if (cbWritten <= 0) {
    pszAddress[0] = 0;
    return FALSE;
  }
  if (pcbLength) *pcbLength = DWORD(cbWritten);
  return TRUE;
}

// A text answer of the port monitor; false when it has none.
bool ReadXcvText(HANDLE hXcv, LPCWSTR pszDataName, std::u16string &text) {
  SystemLibrary spooler(u"WINSPOOL.DRV");
  auto pfnXcvData = reinterpret_cast<PFN_XcvDataW>(spooler.Proc("XcvDataW"));
  if (!pfnXcvData) return false;
  DWORD cbNeeded = 0, dwStatus = 0;
  if (!pfnXcvData(hXcv, pszDataName, nullptr, 0, nullptr, 0, &cbNeeded, &dwStatus) || cbNeeded == 0 ||
      cbNeeded > kMaxXcvAnswer)
    return false;
  std::vector<BYTE> data(cbNeeded);
  DWORD cbGot = 0;
  if (!pfnXcvData(hXcv, pszDataName, nullptr, 0, data.data(), cbNeeded, &cbGot, &dwStatus) ||
      dwStatus != ERROR_SUCCESS || cbGot > cbNeeded)
    return false;
  const auto *p = reinterpret_cast<const WCHAR *>(data.data());
  text.assign(p, wcsnlen(p, cbGot / sizeof(WCHAR)));
  return !text.empty();
}

// A REG_SZ value, its size asked for first; false when missing or empty.
bool ReadRegText(HKEY hKey, LPCWSTR pszValue, std::u16string &text) {
  DWORD dwType = 0, cbData = 0;
  if (RegQueryValueExW(hKey, pszValue, nullptr, &dwType, nullptr, &cbData) != ERROR_SUCCESS || dwType != REG_SZ ||
      cbData == 0 || cbData > kMaxRegText)
    return false;
  std::vector<BYTE> data(cbData);
  DWORD cbGot = cbData;
  if (RegQueryValueExW(hKey, pszValue, nullptr, &dwType, data.data(), &cbGot) != ERROR_SUCCESS ||
      dwType != REG_SZ || cbGot > cbData)
    return false;
  const auto *p = reinterpret_cast<const WCHAR *>(data.data());
  text.assign(p, wcsnlen(p, cbGot / sizeof(WCHAR)));
  return !text.empty();
}

// Copies at most cchHost - 1 characters and a terminator.
BOOL PutHost(std::u16string_view host, LPWSTR pszHost, DWORD cchHost) {
  if (host.empty() || !pszHost || cchHost == 0) return FALSE;
  size_t cch = host.size() < cchHost - 1 ? host.size() : cchHost - 1;
  memcpy(pszHost, host.data(), cch * sizeof(WCHAR));
  pszHost[cch] = 0;
  return TRUE;
}

bool ContainsNoCase(const std::u16string &text, std::u16string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (_wcsnicmp(text.c_str() + i, std::u16string(part).c_str(), part.size()) == 0) return true;
  return false;
}

// PRINTER_INFO_5 of an open printer, the buffer grown while it is too small.
bool ReadPrinterInfo5(HANDLE hPrinter, std::vector<BYTE> &info) {
  DWORD cbNeeded = sizeof(PRINTER_INFO_5W) + 256;
  for (int attempt = 0; attempt < 4; ++attempt) {
    info.assign(cbNeeded, 0);
    if (GetPrinterW(hPrinter, 5, info.data(), cbNeeded, &cbNeeded)) return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || cbNeeded <= info.size()) return false;
  }
  return false;
}

}  // namespace

LPWSTR Port_MakeXcvName(LPCWSTR pszPortName) {
  if (!pszPortName) return nullptr;
  static constexpr char16_t kPrefix[] = u",XcvPort ";
  size_t cchPrefix = wcslen(kPrefix), cchPort = wcslen(pszPortName);
  auto *pszName = static_cast<LPWSTR>(LocalAlloc(LPTR, (cchPrefix + cchPort + 1) * sizeof(WCHAR)));
  if (!pszName) return nullptr;
  memcpy(pszName, kPrefix, cchPrefix * sizeof(WCHAR));
  memcpy(pszName + cchPrefix, pszPortName, cchPort * sizeof(WCHAR));
  return pszName;
}

BOOL Port_GetUrlHost(LPCWSTR pszUrl, LPWSTR pszHost, DWORD cchHost) {
  if (!pszUrl || !pszHost || cchHost == 0) return FALSE;
  {
    SystemLibrary internet(u"WININET.DLL");
    if (auto pfnCrack = reinterpret_cast<PFN_InternetCrackUrlW>(internet.Proc("InternetCrackUrlW"))) {
      WCHAR szHost[PORT_HOST_CCH] = {};
      UrlComponentsW parts = {};
      parts.dwStructSize = sizeof parts;
      parts.lpszHostName = szHost;
      parts.dwHostNameLength = PORT_HOST_CCH;
      if (pfnCrack(pszUrl, 0, kIcuDecode, &parts)) {
        szHost[PORT_HOST_CCH - 1] = 0;
        if (PutHost(szHost, pszHost, cchHost)) return TRUE;
      }
    }
  }
  // The library's own parse: what follows "//", up to the next '/', without
  // a port (a ':' inside the brackets of an IPv6 literal is no port), and
  // without the brackets.
  std::u16string url(pszUrl);
  size_t start = url.find(u"//");
  if (start == std::u16string::npos) return FALSE;
  std::u16string host = url.substr(start + 2);
  size_t slash = host.find(u'/');
  if (slash != std::u16string::npos) host.resize(slash);
  bool bInBrackets = false;
  for (size_t i = 0; i < host.size(); ++i) {
    if (host[i] == u'[') bInBrackets = true;
    else if (host[i] == u']') bInBrackets = false;
    else if (host[i] == u':' && !bInBrackets) {
      host.resize(i);
      break;
    }
  }
  if (!host.empty() && host.back() == u']') host.pop_back();
  if (!host.empty() && host.front() == u'[') host.erase(0, 1);
  return PutHost(host, pszHost, cchHost);
}

BOOL Port_GetWsdDeviceAddress(HANDLE hXcv, LPWSTR pszHost, DWORD cchHost) {
  std::u16string deviceId;
  if (!ReadXcvText(hXcv, u"DeviceID", deviceId)) return FALSE;
  std::u16string path = u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\" + deviceId;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return FALSE;
  std::u16string location;
  BOOL bFound = ReadRegText(hKey, u"LocationInformation", location) && Port_GetUrlHost(location.c_str(), pszHost, cchHost);
  RegCloseKey(hKey);
  return bFound;
}

BOOL Port_GetWsdUmbAddress(HANDLE hXcv, LPWSTR pszHost, DWORD cchHost) {
  NtVersion v = GetNtVersion();
  if (!v.bNt || v.dwMajor != 6 || v.dwMinor > 1) return FALSE;
  std::u16string deviceId;
  if (!ReadXcvText(hXcv, u"DeviceID", deviceId)) return FALSE;
  std::u16string path = u"SYSTEM\\CurrentControlSet\\Enum\\" + deviceId + u"\\UMB";
  HKEY hUmb = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &hUmb) != ERROR_SUCCESS) return FALSE;
  BOOL bFound = FALSE;
  // The subkeys at the even indexes only.
  for (DWORD i = 0; !bFound; i += 2) {
    WCHAR szName[256];
    DWORD cchName = 256;
    if (RegEnumKeyExW(hUmb, i, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::u16string name(szName, wcsnlen(szName, 256));
    if (!ContainsNoCase(name, u"uuid:")) continue;
    HKEY hDevice = nullptr;
    if (RegOpenKeyExW(hUmb, name.c_str(), 0, KEY_READ, &hDevice) != ERROR_SUCCESS) break;
    std::u16string deviceClass, location;
    bool bRead = ReadRegText(hDevice, u"Class", deviceClass) && ReadRegText(hDevice, u"LocationInformation", location);
    RegCloseKey(hDevice);
    if (!bRead) break;
    bFound = _wcsicmp(deviceClass.c_str(), u"WSDPrintDevice") == 0 && Port_GetUrlHost(location.c_str(), pszHost, cchHost);
  }
  RegCloseKey(hUmb);
  return bFound;
}

BOOL Port_GetXcvAddress(LPCWSTR pszXcvName, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength) {
  if (!pszXcvName) return FALSE;
  HANDLE hXcv = nullptr;
  PRINTER_DEFAULTSW administer = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  if (!OpenPrinterW(const_cast<LPWSTR>(pszXcvName), &hXcv, &administer) &&
      !OpenPrinterW(const_cast<LPWSTR>(pszXcvName), &hXcv, nullptr))
    return FALSE;
  BOOL bResult = FALSE;
  {
    SystemLibrary spooler(u"WINSPOOL.DRV");
    auto pfnXcvData = reinterpret_cast<PFN_XcvDataW>(spooler.Proc("XcvDataW"));
    if (pfnXcvData) {
      DWORD cbNeeded = 0, dwStatus = 0;
      if (!pfnXcvData(hXcv, u"IPAddress", nullptr, 0, nullptr, 0, &cbNeeded, &dwStatus)) cbNeeded = 0;
      std::u16string address;
      if (cbNeeded != 0) {
        // The monitor knows "IPAddress": its answer decides.
        ReadXcvText(hXcv, u"IPAddress", address);
      } else {
        // A Web Services for Devices port.
        WCHAR szHost[PORT_HOST_CCH] = {};
        NtVersion v = GetNtVersion();
        bool bWin8 = v.bNt && (v.dwMajor > 6 || (v.dwMajor == 6 && v.dwMinor >= 2));
        if (bWin8 ? Port_GetWsdDeviceAddress(hXcv, szHost, PORT_HOST_CCH)
                  : Port_GetWsdUmbAddress(hXcv, szHost, PORT_HOST_CCH))
          address = szHost;
      }
      bResult = PutAddress(address, pszAddress, cbAddress, pcbLength);
    }
  }
  ClosePrinter(hXcv);
  return bResult;
}

BOOL Port_GetMonitorRegistryAddress(LPCWSTR, LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress,
                                    LPDWORD pcbLength) {
  if (!pszPortName) return FALSE;
  for (const MonitorKey &monitor : kMonitorKeys) {
    std::u16string path = std::u16string(kMonitorsKey) + monitor.pszKey + pszPortName;
    if (path.size() >= PORT_MONITOR_KEY_CCH) continue;  // a path cut short would name another key
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) continue;
    BYTE abValue[PORT_MONITOR_VALUE_SIZE];
    DWORD dwType = 0, cbValue = sizeof abValue;
    LSTATUS rc = RegQueryValueExW(hKey, monitor.pszValue, nullptr, &dwType, abValue, &cbValue);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || dwType != REG_SZ || cbValue > sizeof abValue) continue;
    const auto *p = reinterpret_cast<const WCHAR *>(abValue);
    if (PutAddress(std::u16string_view(p, wcsnlen(p, cbValue / sizeof(WCHAR))), pszAddress, cbAddress, pcbLength))
      return TRUE;
  }
  return FALSE;
}

BOOL Port_GetUrlPortHost(LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength) {
  if (!pszPortName) return FALSE;
  size_t cchScheme = _wcsnicmp(pszPortName, u"http://", 7) == 0    ? 7
                     : _wcsnicmp(pszPortName, u"https://", 8) == 0 ? 8
                                                                   : 0;
  if (cchScheme == 0) return FALSE;
  std::u16string_view host(pszPortName + cchScheme);
  size_t slash = host.find(u'/');
  if (slash != std::u16string_view::npos) {
    // Only a printer's IPP path names a printer's address.
    if (_wcsnicmp(host.data() + slash, u"/ipp", 4) != 0) return FALSE;
    host = host.substr(0, slash);
  }
  return PutAddress(host, pszAddress, cbAddress, pcbLength);
}

BOOL Port_GetUncPortHost(LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength) {
  if (!pszPortName || pszPortName[0] != u'\\' || pszPortName[1] != u'\\') return FALSE;
  std::u16string_view server(pszPortName + 2);
  size_t slash = server.find(u'\\');
  if (slash != std::u16string_view::npos) server = server.substr(0, slash);
  return PutAddress(server, pszAddress, cbAddress, pcbLength);
}

BOOL Port_GetNetworkPortHost(LPCWSTR pszPrinterName, LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress,
                             LPDWORD pcbLength) {
  if (!pszPrinterName || !pszPortName) return FALSE;
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, nullptr)) return FALSE;
  std::vector<BYTE> info;
  bool bNetwork = ReadPrinterInfo5(hPrinter, info) &&
                  (reinterpret_cast<const PRINTER_INFO_5W *>(info.data())->Attributes & PRINTER_ATTRIBUTE_NETWORK);
  ClosePrinter(hPrinter);
  if (!bNetwork) return FALSE;
  return Port_GetUrlPortHost(pszPortName, pszAddress, cbAddress, pcbLength) ||
         Port_GetUncPortHost(pszPortName, pszAddress, cbAddress, pcbLength);
}

BOOL Port_GetAddressFromPort(LPCWSTR pszPrinterName, LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress,
                             LPDWORD pcbLength) {
  if (!pszPortName) return FALSE;
  // The port monitor's transceive interface exists from Windows 2000 on.
  NtVersion v = GetNtVersion();
  if (v.bNt && v.dwMajor >= 5) {
    LPWSTR pszXcvName = Port_MakeXcvName(pszPortName);
    if (!pszXcvName) return FALSE;
    BOOL bFound = Port_GetXcvAddress(pszXcvName, pszAddress, cbAddress, pcbLength);
    LocalFree(pszXcvName);
    if (bFound) return TRUE;
  }
  if (Port_GetMonitorRegistryAddress(pszPrinterName, pszPortName, pszAddress, cbAddress, pcbLength)) return TRUE;
  return Port_GetNetworkPortHost(pszPrinterName, pszPortName, pszAddress, cbAddress, pcbLength);
}

BOOL Port_GetPrinterHostAddress(LPCWSTR pszPrinterName, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength) {
  if (!pszPrinterName) return FALSE;
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, nullptr)) return FALSE;
  std::vector<BYTE> info;
  std::u16string port;
  if (ReadPrinterInfo5(hPrinter, info)) {
    const auto *pInfo = reinterpret_cast<const PRINTER_INFO_5W *>(info.data());
    if (pInfo->pPortName) port = pInfo->pPortName;
  }
  ClosePrinter(hPrinter);
  if (port.empty()) return FALSE;
  return Port_GetAddressFromPort(pszPrinterName, port.c_str(), pszAddress, cbAddress, pcbLength);
}
