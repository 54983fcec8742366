// A stand-in for the device-dependent library in tests of the code that binds
// DDProc_GetPrinterIPAddress and DrawPrinterView. The address answers as that
// export does: with no option block, nothing; with the block's own address
// mode, the block's destination name; otherwise the printer's address as its
// port's monitor reports it ("IPAddress" through XcvDataW), with the
// convention that an address too long for the buffer still succeeds with the
// needed size. The printer picture is a plain one drawn from the request.
#include <cstring>
#include <string>
#include <vector>

#include <win/wcrt.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "ddproc_exports.h"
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

// ---- the printer picture

namespace {

// TRUE when the option's current value in the block is its "Ena..." value.
bool OptionInstalled(const PrinterViewRequest &request, const char *pszKey) {
  if (!request.pOptionTable || !request.pDevOption) return false;
  for (const DeviceOptionRow *pRow = request.pOptionTable; pRow->szKey[0]; ++pRow) {
    if (strcmp(pRow->szKey, pszKey) != 0) continue;
    if (pRow->nIndex < 0 || pRow->nIndex >= DEVOPTION_MAX_OPTIONS || !pRow->pValues) return false;
    const int32_t nValue = request.pDevOption->nOptionValue[pRow->nIndex];
    for (int i = 0; pRow->pValues[i].szKey[0]; ++i)
      if (i == nValue) return strncmp(pRow->pValues[i].szKey, "Ena", 3) == 0;
    return false;
  }
  return false;
}

void Fill(HDC hdc, int left, int top, int right, int bottom, COLORREF color) {
  HBRUSH hBrush = CreateSolidBrush(color);
  RECT rc = {left, top, right, bottom};
  FillRect(hdc, &rc, hBrush);
  DeleteObject(hBrush);
}

}  // namespace

// A plain picture of the printer: its body, the paper trays below it (the
// optional ones when installed) and the output tray unit on top when
// installed; on the document pages the selected tray and the first two
// output bins in orange.
extern "C" DECLSPEC_EXPORT BOOL DrawPrinterView(HDC hdc, const RECT *pRect, const PrinterViewRequest *pRequest) {
  if (!hdc || !pRect || !pRequest) return FALSE;
  const RECT &rc = *pRect;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return FALSE;
  constexpr COLORREF kGround = RGB(255, 255, 255), kBody = RGB(160, 160, 170), kTray = RGB(110, 110, 120),
                     kSelected = RGB(255, 140, 0);
  Fill(hdc, rc.left, rc.top, rc.right, rc.bottom, kGround);
  const int x0 = rc.left + w / 6, x1 = rc.right - w / 6;
  const int band = h / 10 > 0 ? h / 10 : 1;
  const bool bDocument = pRequest->bDocument != 0;
  auto trayColor = [&](const char *pszKey) {
    return bDocument && strcmp(pRequest->szTrayKey, pszKey) == 0 ? kSelected : kTray;
  };
  // The output tray unit, two bins.
  int y = rc.top + band;
  if (OptionInstalled(*pRequest, "OpOutTray1")) {
    for (int bin = 0; bin < 2; ++bin, y += band)
      Fill(hdc, x0 + w / 12, y, x1 - w / 12, y + band - 1, bDocument && pRequest->Flags[bin] ? kSelected : kTray);
  } else {
    y += 2 * band;
  }
  // The body with its manual feed at the right, then the trays.
  Fill(hdc, x0, y, x1, y + 3 * band, kBody);
  Fill(hdc, x1, y + band, x1 + w / 12, y + 2 * band, trayColor("InTrayManual"));
  y += 3 * band;
  const char *const kTrays[] = {"InTray1", "InTray2", "InTray3", "InTray4"};
  const char *const kOptions[] = {nullptr, nullptr, "OpInTray3", "OpInTray4"};
  for (int i = 0; i < 4; ++i) {
    if (kOptions[i] && !OptionInstalled(*pRequest, kOptions[i])) continue;
    Fill(hdc, x0, y, x1, y + band, kBody);
    Fill(hdc, x0 + w / 12, y + 1, x1 - w / 12, y + band - 1, trayColor(kTrays[i]));
    y += band;
  }
  return TRUE;
}

// ---- the dialog hook

namespace {
int g_nConfigureHookCalls;
}

// The device library's dialog hook as the Configure page meets it: it sees
// the messages of the page in the template it shows (156) and never ends
// one; other templates are not its business.
extern "C" DECLSPEC_EXPORT INT_PTR DDProc_DlgProc(int nTemplateId, HWND, UINT, WPARAM, LPARAM, BOOL *pbHandled) {
  if (pbHandled) *pbHandled = FALSE;
  if (nTemplateId == 156) ++g_nConfigureHookCalls;
  return 0;
}

// How many messages of the Configure page (156) the hook has seen.
extern "C" DECLSPEC_EXPORT int TavlinDDouble_ConfigureHookCalls(void) { return g_nConfigureHookCalls; }
