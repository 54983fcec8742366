// Fuzz target: the rendering library's private escapes (DrvEscape) on a
// device record enabled for a printer of the shipped model, as the printer
// interface and the user-interface library send them. The input is a series
// of escapes: a byte choosing the code, the input and output sizes (uint16
// each), then the input bytes. Left out are the escapes whose input carries
// a pointer of the caller's process (the chapter list) and those handing a
// settings file path to the user-interface library, which writes it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <standin/engine.h>
#include <win/winspool.h>

#include "drender.h"
#include "escape_codes.h"
#include "fuzz_support.h"
#include "hooks.h"
#include "output/page_store.h"
#include "pdev.h"
#include "printer_setup.h"

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW *, LPWSTR, ULONG, HSURF *, ULONG, ULONG *, ULONG, DEVINFO *, HDEV, LPWSTR,
                                HANDLE);
extern "C" void DrvCompletePDEV(DHPDEV, HDEV);
extern "C" void DrvDisablePDEV(DHPDEV);
extern "C" HSURF DrvEnableSurface(DHPDEV);
extern "C" void DrvDisableSurface(DHPDEV);

namespace {

constexpr ULONG kCodes[] = {
    QUERYESCSUPPORT,          SETCOPYCOUNT,           ESC_GETPDEV,          ESC_SETWATERMARKMODE,
    ESC_SETCLIPBYPASS,        ESC_SETJOBFLAG,         ESC_SETPAGEORIGINOFFSET, ESC_SETTABPROCENABLE,
    ESC_SETTABPROCACTIVE,     ESC_SETPAGEENTRYFLAG,   ESC_RESERVED_2000E,   ESC_SETUSERCREDENTIALS,
    ESC_WRITEPAGEDEFAULTCTM,  ESC_WRITECLIPTOPAGE,    ESC_BEGINTABPROC,     ESC_ENDTABPROC,
    ESC_EXECTABPROC,          ESC_SETJOBID,           ESC_RESETDRAWSTATE,   ESC_RESETPAGESTATE,
    ESC_PURGEFONTS,           ESC_APPENDCAPTURE,      ESC_SETDATESTAMP,     ESC_SETFORMFILEHANDLE,
    ESC_SUPPRESSOUTPUT,       ESC_QUERYSUPPRESSOUTPUT, ESC_SETOEMDEV,       ESC_SETDEVICEOPTION,
    ESC_NOOP_30008,           0x50000,
};

// The printer and the device of the process, made once.
struct Printer {
  HANDLE handle = nullptr;
  HDEV hdev = nullptr;
};

const Printer &ThePrinter() {
  static const Printer printer = [] {
    Printer p;
    Fuzz_Home();
    std::u16string bin = Fuzz_BinDir();
    // The libraries the device record loads stay loaded for the process: a
    // library of the libFuzzer build must not be unmapped while the fuzzer
    // keeps its coverage counters.
    for (const char16_t *name : {u"TAVLIN_C.DLL", u"TAVLIN_J.DLL", u"TAVLIN_U.DLL", u"TAVLIN_S.DLL", u"TAVLIN_R.DLL"})
      LoadLibraryW((bin + name).c_str());
    g_Drender = {};
    g_Drender.hModule = LoadLibraryW((bin + u"TAVLIN_F.DLL").c_str());
    g_Drender.nDefaultPaperId = -1;
    bin.pop_back();
    PrinterSetup setup;
    setup.name = u"Fuzz Escapes";
    std::string error;
    if (!g_Drender.hModule || !Pdev_AcquireDeviceData() || !Setup_AddPrinter(setup, bin, error) ||
        !OpenPrinterW(const_cast<LPWSTR>(u"Fuzz Escapes"), &p.handle, nullptr)) {
      fprintf(stderr, "cannot set up the printer: %s\n", error.c_str());
      abort();
    }
    std::vector<DRVFN> rows(32);
    memcpy(rows.data(), DrvHookTable, sizeof(DrvHookTable));
    p.hdev = Standin_EngCreateDevice(rows.data(), 32);
    return p;
  }();
  return printer;
}

uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Printer &printer = ThePrinter();
  GDIINFO gi = {};
  DEVINFO di = {};
  HSURF patterns[HS_DDI_MAX];
  DHPDEV dhpdev = DrvEnablePDEV(nullptr, nullptr, HS_DDI_MAX, patterns, sizeof gi, reinterpret_cast<ULONG *>(&gi),
                                sizeof di, &di, nullptr, nullptr, printer.handle);
  if (!dhpdev) return 0;
  DrvCompletePDEV(dhpdev, printer.hdev);
  Standin_EngSetDevicePdev(printer.hdev, dhpdev);
  HSURF hsurf = DrvEnableSurface(dhpdev);
  SURFOBJ *pso = hsurf ? EngLockSurface(hsurf) : nullptr;
  PDEV *pPdev = reinterpret_cast<PDEV *>(dhpdev);
  PageStore *capture = Out_CreateStore(1, STORE_KIND_MEMORY);
  if (pso && capture) {
    pPdev->bCaptureMode = 1;
    pPdev->pCaptureStore = capture;
    size_t at = 0;
    std::vector<uint8_t> out;
    while (at + 5 <= size) {
      const ULONG code = kCodes[data[at] % (sizeof kCodes / sizeof kCodes[0])];
      const size_t cjIn = std::min<size_t>(U16(data + at + 1), size - at - 5);
      out.assign(std::min<size_t>(U16(data + at + 3), 40000), 0xCC);
      at += 5;
      std::vector<uint8_t> in(data + at, data + at + cjIn);  // a buffer of its own, as a caller's
      at += cjIn;
      DrvEscape(pso, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                static_cast<ULONG>(out.size()), out.empty() ? nullptr : out.data());
    }
    // The record may still be capturing into a store of its own (a tab
    // stream begun and not ended): that one is the record's to discard.
    if (pPdev->pCaptureStore == capture) pPdev->pCaptureStore = nullptr;
  }
  if (capture) Out_DestroyStore(capture);
  if (pso) EngUnlockSurface(pso);
  if (hsurf) DrvDisableSurface(dhpdev);
  DrvDisablePDEV(dhpdev);
  return 0;
}
