// tavlin fonts: the printer's resident fonts as its driver's libraries see
// them: the font families the user interface lists (the font library's
// InitXLFontData and GetXLFontData, as the user-interface library calls
// them) and the device-font table the rendering library builds when it
// enables a device for the printer (DrvEnablePDEV), with each font's PCL XL
// name, symbol set and simulated styles.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <standin/strings.h>
#include <win/windows.h>
#include <win/winddi.h>
#include <win/winspool.h>

#include "text/device_fonts.h"
#include "drender.h"
#include "pdev.h"
#include "loaded_library.h"
#include "tavlin.h"
#include "user_input.h"

namespace {

typedef BOOL (*PFN_InitXLFontData)(int);
typedef SHORT (*PFN_GetXLFontCount)();
typedef BOOL (*PFN_GetXLFontData)(UINT, SHORT *, void *, UINT, SHORT *);
typedef void (*PFN_TermXLFontData)();
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW *, LPWSTR, ULONG, HSURF *, ULONG, ULONG *, ULONG, DEVINFO *, HDEV,
                                    LPWSTR, HANDLE);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV);
typedef PIFIMETRICS (*PFN_DrvQueryFont)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR *);

std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

std::string Quoted(const std::string &s) { return "\"" + s + "\""; }

// A UTF-16 string of the metrics block, within its cjThis bytes.
std::u16string MetricsName(const IFIMETRICS *pifi, PTRDIFF dp) {
  std::u16string s;
  if (dp <= 0) return s;
  const BYTE *p = reinterpret_cast<const BYTE *>(pifi);
  for (ULONG at = ULONG(dp); at + 2 <= pifi->cjThis; at += 2) {
    WCHAR c;
    memcpy(&c, p + at, 2);
    if (!c) break;
    s += c;
  }
  return s;
}

// The printer's driver file (the rendering library) and the folder of the
// driver's files (with its trailing backslash).
bool DriverFiles(HANDLE hPrinter, std::u16string &driver, std::u16string &dir, std::string &error) {
  DWORD cb = 0;
  GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &cb);
  std::vector<BYTE> info(cb ? cb : 1);
  if (!GetPrinterDriverW(hPrinter, nullptr, 2, info.data(), cb, &cb)) {
    error = "cannot read the printer's driver (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const auto *pInfo = reinterpret_cast<const DRIVER_INFO_2W *>(info.data());
  driver = pInfo->pDriverPath ? pInfo->pDriverPath : u"";
  const size_t slash = driver.rfind(u'\\');
  if (slash == std::u16string::npos) {
    error = "the printer's driver has no file path";
    return false;
  }
  dir = driver.substr(0, slash + 1);
  return true;
}

// The family list, bound and called as the user-interface library does.
int PrintFamilies(const std::u16string &dir, std::string &error) {
  Library fonts(dir + u"TAVLIN_F.DLL");
  if (!fonts.get()) {
    error = "cannot load the font library " + U8(dir) + "TAVLIN_F.DLL";
    return 1;
  }
  auto init = fonts.Proc<PFN_InitXLFontData>("InitXLFontData");
  auto count = fonts.Proc<PFN_GetXLFontCount>("GetXLFontCount");
  auto get = fonts.Proc<PFN_GetXLFontData>("GetXLFontData");
  auto term = fonts.Proc<PFN_TermXLFontData>("TermXLFontData");
  if (!init || !count || !get || !term) {
    error = "the font library lacks its font-list exports";
    return 1;
  }
  init(0);  // a failure leaves the list empty, as the user interface sees it
  const int n = count() > 0 ? count() : 0;
  printf("families = %d\n", n);
  for (int i = 0; i < n; ++i) {
    SHORT family = 0, charset = 0;
    WCHAR name[33] = {};
    if (!get(i, &family, name, 64, &charset)) continue;
    printf("  %d %s charset %d\n", family, Quoted(U8(name)).c_str(), charset);
  }
  term();
  return 0;
}

const char *Simulated(const DeviceFontEntry &e) {
  if (e.bBoldSimulated && e.bItalicSimulated) return "BI";
  if (e.bBoldSimulated) return "B";
  if (e.bItalicSimulated) return "I";
  return "-";
}

// The device-font table of a device the rendering library enables for the
// printer with its current settings.
int PrintDeviceFonts(const std::u16string &driver, HANDLE hPrinter, std::u16string printerName, std::string &error) {
  Library render(driver);
  auto table = render.Proc<PFN_QueryFunctionTblPtr>("QueryFunctionTblPtr");
  if (!table) {
    error = "cannot load the rendering library " + U8(driver);
    return 1;
  }
  std::vector<DrvHookRow> rows(table(nullptr, 0));
  if (rows.empty() || table(rows.data(), ULONG(rows.size())) == 0) {
    error = "the rendering library hands out no drawing hooks";
    return 1;
  }
  PFN_DrvEnablePDEV enable = nullptr;
  PFN_DrvDisablePDEV disable = nullptr;
  PFN_DrvQueryFont query = nullptr;
  for (const DrvHookRow &row : rows) {
    if (row.iFunc == INDEX_DrvEnablePDEV) enable = reinterpret_cast<PFN_DrvEnablePDEV>(row.pfn);
    if (row.iFunc == INDEX_DrvDisablePDEV) disable = reinterpret_cast<PFN_DrvDisablePDEV>(row.pfn);
    if (row.iFunc == INDEX_DrvQueryFont) query = reinterpret_cast<PFN_DrvQueryFont>(row.pfn);
  }
  if (!enable || !disable || !query) {
    error = "the rendering library lacks its device or font hooks";
    return 1;
  }
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  DHPDEV dhpdev = enable(nullptr, nullptr, 0, nullptr, sizeof gdiInfo, reinterpret_cast<ULONG *>(&gdiInfo),
                         sizeof devInfo, &devInfo, nullptr, printerName.data(), hPrinter);
  if (!dhpdev) {
    error = "the rendering library cannot enable a device for the printer (error " + std::to_string(GetLastError()) +
            ")";
    return 1;
  }
  // The device record is the rendering library's, in this process.
  const PDEV *pPdev = reinterpret_cast<const PDEV *>(dhpdev);
  const int count = pPdev->Settings.DriverDM.OemDev.byDeviceFontCount;
  printf("devicefonts = %d\n", pPdev->pDeviceFonts ? count : 0);
  for (int i = 0; pPdev->pDeviceFonts && i < count && i < pPdev->nDeviceFontTableSize; ++i) {
    const DeviceFontEntry &e = pPdev->pDeviceFonts[i];
    const IFIMETRICS *pifi = query(dhpdev, 0, ULONG(i + 1), nullptr);
    if (!pifi) {
      printf("  %d missing\n", i + 1);
      continue;
    }
    printf("  %d %s %s charset %u pitch 0x%02X symbolset %u simulated %s\n", i + 1, Quoted(e.szName).c_str(),
           Quoted(U8(MetricsName(pifi, pifi->dpwszFaceName))).c_str(), pifi->jWinCharSet, pifi->jWinPitchAndFamily,
           e.wSymbolSet, Simulated(e));
  }
  disable(dhpdev);
  return 0;
}

}  // namespace

int Cmd_Fonts(const std::vector<std::string> &args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return Fail("fonts needs one printer name (see tavlin fonts --help)");
  std::u16string name = Standin_Utf8ToUtf16(args[0]);
  HANDLE hPrinter = nullptr;
  if (name.empty() || !OpenPrinterW(name.data(), &hPrinter, nullptr))
    return Fail("cannot open printer '" + Echo(args[0]) + "' (error " + std::to_string(GetLastError()) + ")");
  std::string error;
  std::u16string driver, dir;
  int rc = DriverFiles(hPrinter, driver, dir, error) ? 0 : 1;
  if (rc == 0) rc = PrintFamilies(dir, error);
  if (rc == 0) rc = PrintDeviceFonts(driver, hPrinter, name, error);
  ClosePrinter(hPrinter);
  if (rc) return Fail("printer '" + Echo(args[0]) + "': " + error);
  return 0;
}
