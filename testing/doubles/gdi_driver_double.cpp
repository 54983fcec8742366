// A printer's rendering library for the tests of printer device contexts: a
// hook table of device, framing, escape and brush hooks that log their calls,
// report an A4 page at 600 dpi and write a line per document and page to the
// printer handle they were enabled with.
#include <cstdio>
#include <cstring>
#include <string>

#include <standin/engine.h>
#include <win/windows.h>
#include <win/winddi.h>
#include <win/wingdi.h>
#include <win/winspool.h>

#include "gdi_driver_double.h"

namespace {

GDI_DOUBLE_LOG g_log = nullptr;
GDI_DRIVER_DOUBLE_SETTINGS g_settings = {};

void Log(const std::string &line) {
  if (g_log) g_log(line.c_str());
}

std::string Narrow(LPCWSTR text) {
  std::string out;
  if (!text) return "(null)";
  for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

constexpr DWORD kMagic = 0x47445631;

struct DoublePdev {
  DWORD magic;
  HANDLE hPrinter;
  HDEV hdev;
  HSURF hsurf;
  int page;
  int band;
};

DoublePdev *PdevOf(DHPDEV dhpdev) {
  auto *pdev = reinterpret_cast<DoublePdev *>(dhpdev);
  return pdev && pdev->magic == kMagic ? pdev : nullptr;
}

DoublePdev *PdevOf(SURFOBJ *pso) { return pso ? PdevOf(pso->dhpdev) : nullptr; }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL Write(DoublePdev *pdev, const std::string &text) {
  DWORD written = 0;
  return WritePrinter(pdev->hPrinter, const_cast<char *>(text.data()), static_cast<DWORD>(text.size()), &written);
}

// ---- device hooks -----------------------------------------------------------

DHPDEV DrvEnablePDEV(DEVMODEW *pdm, LPWSTR, ULONG cPat, HSURF *phsurfPatterns, ULONG cjCaps, ULONG *pdevcaps,
                     ULONG cjDevInfo, DEVINFO *pdi, HDEV, LPWSTR pwszDeviceName, HANDLE hDriver) {
  // The printer handle must be the printer's: its name is asked through it.
  char printer[64] = "?";
  DWORD needed = 0;
  GetPrinterW(hDriver, 2, nullptr, 0, &needed);
  std::string buffer(needed, '\0');
  if (needed && GetPrinterW(hDriver, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed))
    snprintf(printer, sizeof(printer), "%s",
             Narrow(reinterpret_cast<PRINTER_INFO_2W *>(buffer.data())->pPrinterName).c_str());
  Log("DrvEnablePDEV device=" + Narrow(pwszDeviceName) + " printer=" + printer +
      " copies=" + (pdm ? std::to_string(pdm->dmCopies) : std::string("none")));
  if (g_settings.enablePdevNoError) {
    SetLastError(ERROR_SUCCESS);  // nothing left of the printer query either
    return nullptr;
  }
  if (g_settings.enablePdevError) {
    SetLastError(g_settings.enablePdevError);
    return nullptr;
  }
  GDIINFO gi = {};
  gi.ulVersion = 0x400;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzSize = GDI_DOUBLE_HORZSIZE;
  gi.ulVertSize = GDI_DOUBLE_VERTSIZE;
  gi.ulHorzRes = GDI_DOUBLE_HORZRES;
  gi.ulVertRes = GDI_DOUBLE_VERTRES;
  gi.cBitsPixel = 24;
  gi.cPlanes = 1;
  gi.ulNumColors = 0xFFFFFF;
  gi.ulLogPixelsX = GDI_DOUBLE_DPI;
  gi.ulLogPixelsY = GDI_DOUBLE_DPI;
  gi.flTextCaps = GDI_DOUBLE_TEXTCAPS;
  gi.ulAspectX = GDI_DOUBLE_DPI;
  gi.ulAspectY = GDI_DOUBLE_DPI;
  gi.ulAspectXY = 849;
  gi.ptlPhysOffset = {GDI_DOUBLE_OFFSET_X, GDI_DOUBLE_OFFSET_Y};
  gi.szlPhysSize = {GDI_DOUBLE_PHYS_WIDTH, GDI_DOUBLE_PHYS_HEIGHT};
  gi.ulHTOutputFormat = HT_FORMAT_24BPP;
  memset(pdevcaps, 0, cjCaps);
  memcpy(pdevcaps, &gi, cjCaps < sizeof(gi) ? cjCaps : sizeof(gi));
  DEVINFO di = {};
  di.flGraphicsCaps = GDI_DOUBLE_GRAPHICS_CAPS;
  di.iDitherFormat = BMF_24BPP;
  memset(pdi, 0, cjDevInfo);
  memcpy(pdi, &di, cjDevInfo < sizeof(di) ? cjDevInfo : sizeof(di));
  if (phsurfPatterns) memset(phsurfPatterns, 0, cPat * sizeof(HSURF));

  auto *pdev = new DoublePdev{kMagic, hDriver, nullptr, nullptr, 0, 0};
  return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  DoublePdev *pdev = PdevOf(dhpdev);
  Log(std::string("DrvCompletePDEV") + (pdev && hdev ? "" : " bad"));
  if (pdev) pdev->hdev = hdev;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  DoublePdev *pdev = PdevOf(dhpdev);
  Log(std::string("DrvDisablePDEV") + (pdev ? "" : " bad"));
  if (!pdev) return;
  pdev->magic = 0;
  delete pdev;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  DoublePdev *pdev = PdevOf(dhpdev);
  Log(std::string("DrvEnableSurface") + (pdev ? "" : " bad"));
  if (!pdev) return nullptr;
  if (g_settings.enableSurfaceError) {
    SetLastError(g_settings.enableSurfaceError);
    return nullptr;
  }
  SIZEL size = {GDI_DOUBLE_HORZRES, GDI_DOUBLE_VERTRES};
  HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (!hsurf) return nullptr;
  if (!EngAssociateSurface(hsurf, pdev->hdev, HOOK_BITBLT) ||
      (g_settings.bandedSurface && !EngMarkBandingSurface(hsurf))) {
    EngDeleteSurface(hsurf);
    return nullptr;
  }
  pdev->hsurf = hsurf;
  return hsurf;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  DoublePdev *pdev = PdevOf(dhpdev);
  Log(std::string("DrvDisableSurface") + (pdev ? "" : " bad"));
  if (!pdev || !pdev->hsurf) return;
  EngDeleteSurface(pdev->hsurf);
  pdev->hsurf = nullptr;
}

void DrvDisableDriver() { Log("DrvDisableDriver"); }

// ---- framing hooks: each writes a line to the printer ---------------------------

BOOL DrvStartDoc(SURFOBJ *pso, LPWSTR pwszDocName, DWORD dwJobId) {
  DoublePdev *pdev = PdevOf(pso);
  Log("DrvStartDoc " + Narrow(pwszDocName) + " job=" + (dwJobId ? "set" : "0") + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  if (g_settings.startDocError) return Fail(g_settings.startDocError);
  pdev->page = 0;
  return Write(pdev, "doc " + Narrow(pwszDocName) + "\n");
}

BOOL DrvStartPage(SURFOBJ *pso) {
  DoublePdev *pdev = PdevOf(pso);
  Log(std::string("DrvStartPage") + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  ++pdev->page;
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ *pso) {
  DoublePdev *pdev = PdevOf(pso);
  Log(std::string("DrvSendPage") + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  if (g_settings.sendPageError) return Fail(g_settings.sendPageError);
  return Write(pdev, "page " + std::to_string(pdev->page) + "\n");
}

BOOL DrvEndDoc(SURFOBJ *pso, FLONG fl) {
  DoublePdev *pdev = PdevOf(pso);
  Log("DrvEndDoc " + std::to_string(fl) + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  return fl ? TRUE : Write(pdev, "end\n");
}

BOOL DrvStartBanding(SURFOBJ *pso, POINTL *pptl) {
  DoublePdev *pdev = PdevOf(pso);
  Log(std::string("DrvStartBanding") + (pdev ? "" : " bad"));
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  pdev->band = 0;
  if (pptl) *pptl = {0, 0};
  return TRUE;
}

BOOL DrvNextBand(SURFOBJ *pso, POINTL *pptl) {
  DoublePdev *pdev = PdevOf(pso);
  if (!pdev) return Fail(ERROR_INVALID_PARAMETER);
  if (!g_settings.endlessBands && ++pdev->band >= g_settings.bandCount) {
    Log("DrvNextBand last");
    if (pptl) *pptl = {-1, -1};
    return Write(pdev, "page " + std::to_string(pdev->page) + " banded\n");
  }
  if (!g_settings.endlessBands) Log("DrvNextBand " + std::to_string(pdev->band));
  if (pptl) *pptl = {0, pdev->band * 100};
  return TRUE;
}

// ---- escapes and brushes ----------------------------------------------------------

ULONG DrvEscape(SURFOBJ *pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  DoublePdev *pdev = PdevOf(pso);
  char line[96];
  snprintf(line, sizeof(line), "DrvEscape 0x%lx in=%lu out=%lu%s", static_cast<unsigned long>(iEsc),
           static_cast<unsigned long>(cjIn), static_cast<unsigned long>(cjOut), pdev ? "" : " bad");
  Log(line);
  if (!pdev) return 0;
  switch (iEsc) {
    case QUERYESCSUPPORT: {
      if (cjIn < sizeof(DWORD) || !pvIn) return 0;
      DWORD code;
      memcpy(&code, pvIn, sizeof(code));
      return code == QUERYESCSUPPORT || code == GDI_DOUBLE_ESC_ECHO || code == GDI_DOUBLE_ESC_REALIZE_BRUSH ||
             code == GDI_DOUBLE_ESC_WRITE;
    }
    case GDI_DOUBLE_ESC_ECHO: {
      ULONG n = cjIn < cjOut ? cjIn : cjOut;
      if (n) memcpy(pvOut, pvIn, n);
      return n;
    }
    case GDI_DOUBLE_ESC_REALIZE_BRUSH: {
      BRUSHOBJ *pbo = Standin_EngCreateSolidBrush(pso, 0x0000FF, RGB(255, 0, 0));
      PVOID realized = pbo ? BRUSHOBJ_pvGetRbrush(pbo) : nullptr;
      Standin_EngDeleteBrush(pbo);
      return realized ? 1 : 0;
    }
    case GDI_DOUBLE_ESC_WRITE:
      return Write(pdev, std::string(static_cast<const char *>(pvIn), cjIn)) ? cjIn : 0;
    default:
      return 0;
  }
}

BOOL DrvRealizeBrush(BRUSHOBJ *pbo, SURFOBJ *psoTarget, SURFOBJ *, SURFOBJ *, XLATEOBJ *, ULONG) {
  Log(std::string("DrvRealizeBrush") + (PdevOf(psoTarget) ? "" : " bad"));
  return BRUSHOBJ_pvAllocRbrush(pbo, 16) != nullptr;
}

struct HookRow {
  uint64_t iFunc;
  void *pfn;
};

const HookRow kHooks[] = {
    {INDEX_DrvDisableDriver, reinterpret_cast<void *>(&DrvDisableDriver)},
    {INDEX_DrvEnablePDEV, reinterpret_cast<void *>(&DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<void *>(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<void *>(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<void *>(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<void *>(&DrvDisableSurface)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<void *>(&DrvRealizeBrush)},
    {INDEX_DrvStartDoc, reinterpret_cast<void *>(&DrvStartDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<void *>(&DrvStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<void *>(&DrvSendPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<void *>(&DrvEndDoc)},
    {INDEX_DrvStartBanding, reinterpret_cast<void *>(&DrvStartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<void *>(&DrvNextBand)},
    {INDEX_DrvEscape, reinterpret_cast<void *>(&DrvEscape)},
};
constexpr ULONG kHookCount = sizeof(kHooks) / sizeof(kHooks[0]);

}  // namespace

extern "C" DECLSPEC_EXPORT ULONG QueryFunctionTblPtr(void *pRows, ULONG cRows) {
  if (!pRows) return kHookCount;
  if (cRows < kHookCount) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return 0;
  }
  memcpy(pRows, kHooks, sizeof(kHooks));
  return kHookCount;
}

extern "C" DECLSPEC_EXPORT void GdiDouble_SetLog(GDI_DOUBLE_LOG log) { g_log = log; }

extern "C" DECLSPEC_EXPORT void GdiDriverDouble_Configure(const GDI_DRIVER_DOUBLE_SETTINGS *settings) {
  g_settings = settings ? *settings : GDI_DRIVER_DOUBLE_SETTINGS{};
}
