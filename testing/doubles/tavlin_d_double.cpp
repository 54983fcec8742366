// A stand-in for the device-dependent library in tests of the code that binds
// DDProc_GetPrinterIPAddress. It answers as that export does: with no option
// block, nothing; with the block's own address mode, the block's destination
// name; otherwise the printer's address as its port's monitor reports it
// ("IPAddress" through XcvDataW), with the convention that an address too long
// for the buffer still succeeds with the needed size.
#include <cstring>
#include <string>
#include <vector>

#include <win/wcrt.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "devdmode.h"

namespace {

// The monitor's "IPAddress" for the printer's port; empty when none.
std::u16string PortAddress(LPCWSTR pszPrinterName) {
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, nullptr)) return {};
  std::u16string port;
  DWORD cb = 0;
  GetPrinterW(hPrinter, 5, nullptr, 0, &cb);
  std::vector<BYTE> info(cb ? cb : 1);
  if (cb && GetPrinterW(hPrinter, 5, info.data(), cb, &cb))
    port = reinterpret_cast<PRINTER_INFO_5W *>(info.data())->pPortName;
  ClosePrinter(hPrinter);
  std::u16string xcv = u",XcvPort " + port;
  HANDLE hXcv = nullptr;
  if (port.empty() || !OpenPrinterW(xcv.data(), &hXcv, nullptr)) return {};
  DWORD cbNeeded = 0, dwStatus = 0;
  std::u16string address;
  if (XcvDataW(hXcv, u"IPAddress", nullptr, 0, nullptr, 0, &cbNeeded, &dwStatus) && cbNeeded) {
    std::vector<BYTE> data(cbNeeded);
    if (XcvDataW(hXcv, u"IPAddress", nullptr, 0, data.data(), cbNeeded, &cbNeeded, &dwStatus) &&
        dwStatus == ERROR_SUCCESS)
    {
      const WCHAR *p = reinterpret_cast<const WCHAR *>(data.data());
      address.assign(p, wcsnlen(p, cbNeeded / sizeof(WCHAR)));
    }
  }
  ClosePrinter(hXcv);
  return address;
}

}  // namespace

extern "C" DECLSPEC_EXPORT BOOL DDProc_GetPrinterIPAddress(LPCWSTR pszPrinterName, const DevOption *pDevOption,
                                                           LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbNeeded) {
  if (!pDevOption || !pszPrinterName) return FALSE;
  std::u16string text;
  if (pDevOption->byDestCustomize == 0) {
    text = PortAddress(pszPrinterName);
  } else {
    const WCHAR *p = pDevOption->szDestPrinterName;
    text.assign(p, wcsnlen(p, 64));
  }
  if (text.empty()) return FALSE;
  int cb = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (cb <= 0) return FALSE;
  if (!pszAddress || cbAddress < DWORD(cb)) {
    if (pcbNeeded) *pcbNeeded = DWORD(cb);
    if (pDevOption->byDestCustomize == 0) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return TRUE;
    }
    return FALSE;
  }
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, pszAddress, cb, nullptr, nullptr);
  if (pcbNeeded) *pcbNeeded = DWORD(cb);
  return TRUE;
}
