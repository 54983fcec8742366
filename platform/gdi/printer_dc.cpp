// Printer device contexts: CreateDCW and CreateICW of a printer of the
// spooler, documents and pages, escapes and device capabilities. An
// application's calls become document events of the printer's configuration
// library (DrvDocumentEvent, where it exports one) and hook calls on the
// printer's rendering library, in the order GDI makes them:
//
//   CreateDCW   CREATEDCPRE, DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface,
//               CREATEDCPOST
//   StartDocW   STARTDOC, StartDocPrinterW (RAW), DrvStartDoc, STARTDOCPOST
//   StartPage   STARTPAGE, StartPagePrinter, DrvStartPage
//   EndPage     ENDPAGE, DrvSendPage (a banded surface: DrvStartBanding and
//               DrvNextBand until the last band), EndPagePrinter
//   EndDoc      [the open page ended], ENDDOCPRE, DrvEndDoc, EndDocPrinter,
//               ENDDOCPOST
//   AbortDoc    ABORTDOC, DrvEndDoc(ED_ABORTDOC), AbortPrinter
//   ExtEscape   ESCAPE, DrvEscape
//   ResetDCW    (between pages) RESETDCPRE, DrvEnablePDEV, DrvCompletePDEV,
//               DrvEnableSurface of a new device, DrvResetPDEV(old, new),
//               DrvDisableSurface and DrvDisablePDEV of the old device,
//               RESETDCPOST
//   DeleteDC    [an open document aborted], DELETEDC, DrvDisableSurface,
//               DrvDisablePDEV
//
// The printer handle that GDI opens for the context (with the context's
// DEVMODE as its default) is the one DrvEnablePDEV receives: the driver
// writes the job's bytes with WritePrinter on it, into the job that StartDocW
// opened on the same handle.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "gdi_draw.h"
#include "printer_dc.h"
#include "standin/engine.h"
#include "win/winerror.h"
#include "win/winspool.h"

namespace gdi {
namespace {

// Puts the thread's last error back when it goes: cleanup after a failure
// must not replace the error that explains it.
class KeepLastError {
 public:
  KeepLastError() : error_(GetLastError()) {}
  ~KeepLastError() { SetLastError(error_); }

 private:
  DWORD error_;
};

// The SURFOBJ of the context's surface while a hook runs.
class SurfaceRef {
 public:
  explicit SurfaceRef(HSURF hsurf) : pso_(hsurf ? EngLockSurface(hsurf) : nullptr) {}
  ~SurfaceRef() {
    if (pso_) EngUnlockSurface(pso_);
  }
  SURFOBJ *get() const { return pso_; }

 private:
  SURFOBJ *pso_;
};

// A DEVMODE must hold at least the fields up to dmFields, and its public part
// is at most the 220 bytes of DEVMODEW; the driver's private bytes follow it.
constexpr size_t kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// A copy of the DEVMODE (dmSize + dmDriverExtra bytes) zero-padded to at least
// a whole DEVMODEW, so that a reader of the public fields stays inside it.
// Null gives an empty copy. FALSE with ERROR_INVALID_PARAMETER for a size out
// of range.
BOOL copyDevmode(const DEVMODEW *dm, std::vector<BYTE> &out) {
  out.clear();
  if (!dm) return TRUE;
  if (dm->dmSize < kMinDevmodeSize || dm->dmSize > sizeof(DEVMODEW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t size = size_t(dm->dmSize) + dm->dmDriverExtra;
  try {
    out.assign(std::max(size, sizeof(DEVMODEW)), 0);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  memcpy(out.data(), dm, size);
  return TRUE;
}

DEVMODEW *devmodeOf(std::vector<BYTE> &bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<DEVMODEW *>(bytes.data());
}

// Opens the printer for the context, with its DEVMODE as the handle's default.
BOOL openPrinter(const std::u16string &name, std::vector<BYTE> &devmode, HANDLE *phPrinter) {
  std::u16string printer = name;
  PRINTER_DEFAULTSW defaults = {nullptr, devmodeOf(devmode), PRINTER_ACCESS_USE};
  return OpenPrinterW(printer.data(), phPrinter, &defaults);
}

// The printer's driver: its name, its file and its configuration library.
BOOL printerDriver(HANDLE hPrinter, std::u16string &name, std::u16string &driverPath, std::u16string &configFile) {
  // A first buffer takes the usual record (three names and paths) whole; a
  // larger one asked for is read once more at its size.
  std::vector<BYTE> buffer;
  DWORD size = 1024;
  for (int call = 0;; ++call) {
    try {
      buffer.assign(size, 0);
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    DWORD needed = 0;
    if (GetPrinterDriverW(hPrinter, nullptr, 2, buffer.data(), size, &needed)) {
      // The last error stays as a size query followed by the read leaves it.
      if (call == 0) SetLastError(ERROR_INSUFFICIENT_BUFFER);
      break;
    }
    if (call > 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return FALSE;
    size = needed;
  }
  const auto *info = reinterpret_cast<const DRIVER_INFO_2W *>(buffer.data());
  name = info->pName ? info->pName : u"";
  driverPath = info->pDriverPath ? info->pDriverPath : u"";
  configFile = info->pConfigFile ? info->pConfigFile : u"";
  return TRUE;
}

// One document event of the printer interface; a library without
// DrvDocumentEvent takes no part (as if each event succeeded).
int documentEvent(PrinterDc &dc, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  if (!dc.documentEvent) return DOCUMENTEVENT_SUCCESS;
  ++dc.eventDepth;
  int result = dc.documentEvent(dc.hPrinter, hdc, event, cbIn, pvIn, cbOut, pvOut);
  --dc.eventDepth;
  return result;
}

// Takes an enabled device down: surface, driver's record and the engine's
// device, in the reverse order of their making.
void disableDevice(GraphicsDriver &driver, PrinterDevice &device) {
  KeepLastError keep;
  if (device.hsurf) driver.disableSurface(device.dhpdev);
  if (device.dhpdev) driver.disablePdev(device.dhpdev);
  if (device.hdev) Standin_EngDeleteDevice(device.hdev);
  device = PrinterDevice{};
}

// Takes the driver's part of the context down: its device, then the
// library's reference.
void releaseDevice(PrinterDc &dc) {
  if (dc.driver) disableDevice(*dc.driver, dc);
  dc.driver.reset();
}

// Takes down whatever the context holds: the driver's part, then the printer
// handle and the printer interface.
void releasePrinterDc(PrinterDc &dc) {
  KeepLastError keep;
  releaseDevice(dc);
  if (dc.hPrinter) ClosePrinter(dc.hPrinter);
  dc.hPrinter = nullptr;
  dc.documentEvent = nullptr;
  if (dc.hInterface) FreeLibrary(dc.hInterface);
  dc.hInterface = nullptr;
}

// A failure of the driver's own: its error stands; a driver that failed
// without one is reported as a general failure rather than as a success.
void driverFailed() {
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
}

int docFailed() {
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return SP_ERROR;
}

// The printer context of a document call (an information context has no
// documents). Null with the last error.
std::shared_ptr<PrinterDc> documentDc(HDC hdc) {
  std::shared_ptr<PrinterDc> dc = findPrinterDc(hdc);
  if (!dc) return nullptr;
  if (dc->information) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

// Whether a document call may run: the context is not deleted and none of
// its document events is running (a document call from inside one would
// change the document under the event). FALSE with the last error.
BOOL usable(const PrinterDc &dc) {
  if (dc.deleted) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (dc.eventDepth > 0) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  return TRUE;
}

// Runs a document call on the printer context, locked, when the context may
// take one (documentDc, usable); SP_ERROR with the last error otherwise.
template <typename F>
int withDocumentDc(HDC hdc, F f) {
  std::shared_ptr<PrinterDc> found = documentDc(hdc);
  if (!found) return SP_ERROR;
  PrinterDc &dc = *found;
  std::lock_guard<std::recursive_mutex> g(dc.lock);
  if (!usable(dc)) return SP_ERROR;
  return f(dc);
}

// The most bands a page may have: a driver that never reports its last band
// is stopped here.
constexpr int kMaxBands = 4096;

// Ends the open page on the driver: DrvSendPage, or the bands of a banded
// surface.
BOOL sendPage(PrinterDc &dc) {
  const GraphicsDriver &driver = *dc.driver;
  SurfaceRef surface(dc.hsurf);
  STANDIN_SURFACE_INFO info = {};
  bool banded = Standin_EngQuerySurface(dc.hsurf, &info) && info.bBanding;
  if (banded && driver.startBanding && driver.nextBand) {
    POINTL origin = {};
    if (!driver.startBanding(surface.get(), &origin)) return FALSE;
    for (int band = 0; band < kMaxBands; ++band) {
      if (!driver.nextBand(surface.get(), &origin)) return FALSE;
      if (origin.x == -1) return TRUE;  // the last band has been sent
    }
    SetLastError(ERROR_BAD_DRIVER);
    return FALSE;
  }
  return driver.sendPage ? driver.sendPage(surface.get()) : TRUE;
}

int endPage(PrinterDc &dc) {
  documentEvent(dc, dc.hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
  SetLastError(ERROR_SUCCESS);
  BOOL sent = sendPage(dc);
  dc.inPage = false;
  if (!sent) {
    driverFailed();
    KeepLastError keep;
    EndPagePrinter(dc.hPrinter);
    return SP_ERROR;
  }
  EndPagePrinter(dc.hPrinter);
  return 1;
}

// Ends the open document as aborted: the driver drops what it still holds
// and the spooler's job is deleted.
BOOL abortDocument(PrinterDc &dc) {
  documentEvent(dc, dc.hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  BOOL ended = TRUE;
  if (dc.driver->endDoc) {
    SurfaceRef surface(dc.hsurf);
    SetLastError(ERROR_SUCCESS);
    ended = dc.driver->endDoc(surface.get(), ED_ABORTDOC);
    if (!ended) driverFailed();
  }
  dc.inDocument = false;
  dc.inPage = false;
  dc.jobId = 0;
  if (!ended) {
    KeepLastError keep;
    AbortPrinter(dc.hPrinter);
    return FALSE;
  }
  return AbortPrinter(dc.hPrinter);
}

// The printer interface's CREATEDCPRE or RESETDCPRE (pvIn as the event
// takes it). The event may answer a DEVMODE to use instead of the caller's:
// *substitute is the pointer it answered (handed back to the POST event) and
// replacement a copy of that DEVMODE, left empty when there is none or it is
// not usable. FALSE with the last error when the event refused.
BOOL devmodeEvent(PrinterDc &dc, HDC hdc, int event, ULONG cbIn, PVOID pvIn, PDEVMODEW *substitute,
                  std::vector<BYTE> &replacement) {
  *substitute = nullptr;
  replacement.clear();
  SetLastError(ERROR_SUCCESS);
  if (documentEvent(dc, hdc, event, cbIn, pvIn, sizeof(*substitute), substitute) == DOCUMENTEVENT_FAILURE) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (*substitute && !copyDevmode(*substitute, replacement)) replacement.clear();
  return TRUE;
}

// Enables a device of the context's driver for the DEVMODE on the printer
// handle: DrvEnablePDEV, DrvCompletePDEV and, unless only information is
// asked for, DrvEnableSurface. FALSE with the error of the step that failed;
// whatever was made is taken down again.
BOOL enableDevice(PrinterDc &dc, std::vector<BYTE> &devmode, HANDLE hPrinter, bool information,
                  PrinterDevice &device) {
  GraphicsDriver &driver = *dc.driver;
  device = PrinterDevice{};
  device.hdev = Standin_EngCreateDevice(driver.rows.data(), static_cast<ULONG>(driver.rows.size()));
  if (!device.hdev) return FALSE;
  std::u16string deviceName = dc.printerName;
  SetLastError(ERROR_SUCCESS);
  device.dhpdev = driver.enablePdev(devmodeOf(devmode), nullptr, HS_DDI_MAX, device.patterns, sizeof(GDIINFO),
                                    reinterpret_cast<ULONG *>(&device.gdiInfo), sizeof(DEVINFO), &device.devInfo,
                                    device.hdev, deviceName.data(), hPrinter);
  if (!device.dhpdev) {
    driverFailed();
    disableDevice(driver, device);
    return FALSE;
  }
  Standin_EngSetDevicePdev(device.hdev, device.dhpdev);
  static std::atomic<ULONG> serials{0};
  device.serial = ++serials;
  driver.completePdev(device.dhpdev, device.hdev);
  if (!information) {
    SetLastError(ERROR_SUCCESS);
    device.hsurf = driver.enableSurface(device.dhpdev);
    if (!device.hsurf) {
      driverFailed();
      disableDevice(driver, device);
      return FALSE;
    }
  }
  return TRUE;
}

HDC createPrinterDc(LPCWSTR lpszDriver, LPCWSTR lpszDevice, const DEVMODEW *pdm, bool information) {
  if (!lpszDevice || !*lpszDevice) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  std::shared_ptr<PrinterDc> dc;
  try {
    dc = std::make_shared<PrinterDc>();
    dc->printerName = lpszDevice;
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  dc->information = information;
  if (!copyDevmode(pdm, dc->devmode)) return nullptr;
  if (!openPrinter(dc->printerName, dc->devmode, &dc->hPrinter)) return nullptr;

  std::u16string driverPath, configFile;
  if (!printerDriver(dc->hPrinter, dc->driverName, driverPath, configFile)) {
    releasePrinterDc(*dc);
    return nullptr;
  }
  // The printer interface takes part where it can be loaded and exports
  // DrvDocumentEvent; otherwise its events are skipped.
  if (!configFile.empty()) {
    dc->hInterface = LoadLibraryW(configFile.c_str());
    if (dc->hInterface)
      dc->documentEvent =
          reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(dc->hInterface, "DrvDocumentEvent"));
  }

  // The printer interface may answer a DEVMODE to use instead of the
  // application's; the context then keeps a copy of it and the printer is
  // opened again with it, so that the job records the DEVMODE it printed with.
  std::u16string eventDriver = lpszDriver && *lpszDriver ? std::u16string(lpszDriver) : dc->driverName;
  std::u16string eventDevice = dc->printerName;
  PDEVMODEW substitute = nullptr;
  const bool events = dc->documentEvent != nullptr;
  if (events) {
    DOCEVENT_CREATEDCPRE pre = {eventDriver.data(), eventDevice.data(), devmodeOf(dc->devmode),
                                information ? TRUE : FALSE};
    std::vector<BYTE> replacement;
    if (!devmodeEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, &substitute, replacement)) {
      releasePrinterDc(*dc);
      return nullptr;
    }
    HANDLE reopened = nullptr;
    if (!replacement.empty() && openPrinter(dc->printerName, replacement, &reopened)) {
      ClosePrinter(dc->hPrinter);
      dc->hPrinter = reopened;
      dc->devmode.swap(replacement);
    }
  }

  // Ends a failed creation: the driver's part is taken down, the printer
  // interface hears that no context came of its CREATEDCPRE, then the rest is
  // released; the error stands.
  auto fail = [&]() -> HDC {
    KeepLastError keep;
    releaseDevice(*dc);
    if (events) {
      PDEVMODEW none = nullptr;
      documentEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof(none), &none, 0, nullptr);
    }
    releasePrinterDc(*dc);
    return nullptr;
  };

  dc->driver = loadGraphicsDriver(driverPath);
  if (!dc->driver) return fail();
  if (!enableDevice(*dc, dc->devmode, dc->hPrinter, information, *dc)) return fail();

  DcRecord record;
  record.kind = information ? DC_KIND_INFORMATION : DC_KIND_PRINTER;
  record.logPixelsX = static_cast<LONG>(dc->gdiInfo.ulLogPixelsX);
  record.logPixelsY = static_cast<LONG>(dc->gdiInfo.ulLogPixelsY);
  record.printer = dc;
  HDC hdc = addDc(record);
  if (!hdc) return fail();
  dc->hdc = hdc;
  if (events) {
    PDEVMODEW post = substitute;
    documentEvent(*dc, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof(post), &post, 0, nullptr);
  }
  return hdc;
}

// ResetDC of a printer context (locked and usable): the printer interface's
// RESETDCPRE with the new DEVMODE, which it may replace; a new device of the
// driver for that DEVMODE; DrvResetPDEV moving the running job from the old
// device to the new one; the old device disabled; RESETDCPOST. The context
// keeps its handle, its attributes and selected objects, its document and
// its spooler job. Outside a document the printer is opened anew with the
// new DEVMODE, as CreateDCW opens it, so that the next document's job
// records it; inside one the handle that holds the job stays. An information
// context becomes a printer context. Null with the last error; the context
// then keeps its old device untouched.
HDC resetPrinterDc(DcRecord &record, PrinterDc &dc, const DEVMODEW *pdm) {
  std::vector<BYTE> devmode;
  if (!copyDevmode(pdm, devmode)) return nullptr;
  const bool events = dc.documentEvent != nullptr;
  PDEVMODEW substitute = nullptr;
  if (events) {
    std::vector<BYTE> replacement;
    if (!devmodeEvent(dc, dc.hdc, DOCUMENTEVENT_RESETDCPRE, static_cast<ULONG>(devmode.size()), devmode.data(),
                      &substitute, replacement))
      return nullptr;
    if (!replacement.empty()) devmode.swap(replacement);
  }

  HANDLE opened = nullptr;
  // After RESETDCPRE the printer interface hears of the outcome in any case:
  // a failure hands it no DEVMODE.
  auto fail = [&]() -> HDC {
    KeepLastError keep;
    if (opened) ClosePrinter(opened);
    if (events) {
      PDEVMODEW none = nullptr;
      documentEvent(dc, dc.hdc, DOCUMENTEVENT_RESETDCPOST, sizeof(none), &none, 0, nullptr);
    }
    return nullptr;
  };

  if (!dc.inDocument && !openPrinter(dc.printerName, devmode, &opened)) return fail();
  PrinterDevice fresh;
  if (!enableDevice(dc, devmode, opened ? opened : dc.hPrinter, false, fresh)) return fail();
  if (dc.driver->resetPdev) {
    SetLastError(ERROR_SUCCESS);
    if (!dc.driver->resetPdev(dc.dhpdev, fresh.dhpdev)) {
      driverFailed();
      disableDevice(*dc.driver, fresh);
      return fail();
    }
  }

  PrinterDevice old = dc;
  static_cast<PrinterDevice &>(dc) = fresh;
  disableDevice(*dc.driver, old);
  if (opened) {
    ClosePrinter(dc.hPrinter);
    dc.hPrinter = opened;
  }
  dc.devmode.swap(devmode);
  dc.information = false;
  {
    std::lock_guard<std::mutex> g(record.state->lock);
    record.kind = DC_KIND_PRINTER;
    record.logPixelsX = static_cast<LONG>(dc.gdiInfo.ulLogPixelsX);
    record.logPixelsY = static_cast<LONG>(dc.gdiInfo.ulLogPixelsY);
  }
  if (events) {
    PDEVMODEW post = substitute;
    documentEvent(dc, dc.hdc, DOCUMENTEVENT_RESETDCPOST, sizeof(post), &post, 0, nullptr);
  }
  return dc.hdc;
}

// What GDI draws itself on any device: every curve, line and polygon kind.
constexpr int kCurveCaps =
    CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_WIDESTYLED | CC_INTERIORS | CC_ROUNDRECT;
constexpr int kLineCaps = LC_POLYLINE | LC_MARKER | LC_POLYMARKER | LC_WIDE | LC_STYLED | LC_WIDESTYLED | LC_INTERIORS;
constexpr int kPolygonalCaps = PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_STYLED |
                               PC_WIDESTYLED | PC_INTERIORS;
constexpr int kRasterCaps =
    RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;

// GCAPS_PALMANAGED: the device has a palette.
constexpr FLONG kPaletteManaged = 0x00000080;

int asInt(ULONG value) { return static_cast<int>(value); }

// Whether a driver name is "DISPLAY", ignoring case.
bool isDisplay(LPCWSTR name) {
  static const char16_t kDisplay[] = u"DISPLAY";
  size_t i = 0;
  for (; kDisplay[i]; ++i) {
    char16_t c = name[i];
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    if (c != kDisplay[i]) return false;
  }
  return name[i] == 0;
}

// A size in millimetres; GDIINFO gives a negative value in micrometres.
int millimetres(ULONG value) {
  LONG size = static_cast<LONG>(value);
  return size >= 0 ? size : static_cast<int>((-static_cast<long long>(size) + 500) / 1000);
}

int printerDeviceCaps(const PrinterDc &dc, int index) {
  const GDIINFO &gi = dc.gdiInfo;
  const bool palette = (dc.devInfo.flGraphicsCaps & kPaletteManaged) != 0;
  const ULONG bits = gi.cBitsPixel * gi.cPlanes;
  switch (index) {
    case DRIVERVERSION: return asInt(gi.ulVersion);
    case TECHNOLOGY: return asInt(gi.ulTechnology);
    case HORZSIZE: return millimetres(gi.ulHorzSize);
    case VERTSIZE: return millimetres(gi.ulVertSize);
    case HORZRES: return asInt(gi.ulHorzRes);
    case VERTRES: return asInt(gi.ulVertRes);
    case BITSPIXEL: return asInt(gi.cBitsPixel);
    case PLANES: return asInt(gi.cPlanes);
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return bits > 8 ? -1 : asInt(gi.ulNumColors);
    case NUMMARKERS: return 0;
    case NUMFONTS: return asInt(dc.devInfo.cFonts);
    case PDEVICESIZE: return 0;
    case CURVECAPS: return kCurveCaps;
    case LINECAPS: return kLineCaps;
    case POLYGONALCAPS: return kPolygonalCaps;
    case TEXTCAPS: return asInt(gi.flTextCaps);
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS: {
      int caps = kRasterCaps | asInt(gi.flRaster);
      if (palette) caps |= RC_PALETTE;
      STANDIN_SURFACE_INFO info = {};
      if (dc.hsurf && Standin_EngQuerySurface(dc.hsurf, &info) && info.bBanding) caps |= RC_BANDING;
      return caps;
    }
    case ASPECTX: return asInt(gi.ulAspectX);
    case ASPECTY: return asInt(gi.ulAspectY);
    case ASPECTXY: return asInt(gi.ulAspectXY);
    case LOGPIXELSX: return asInt(gi.ulLogPixelsX);
    case LOGPIXELSY: return asInt(gi.ulLogPixelsY);
    case SIZEPALETTE: return palette ? asInt(gi.ulNumPalReg) : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? asInt(gi.ulDACRed + gi.ulDACGreen + gi.ulDACBlue) : 0;
    case PHYSICALWIDTH: return gi.szlPhysSize.cx;
    case PHYSICALHEIGHT: return gi.szlPhysSize.cy;
    case PHYSICALOFFSETX: return gi.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return gi.ptlPhysOffset.y;
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    case VREFRESH: return asInt(gi.ulVRefresh);
    case DESKTOPHORZRES: return asInt(gi.ulHorzRes);
    case DESKTOPVERTRES: return asInt(gi.ulVertRes);
    case BLTALIGNMENT: return asInt(gi.ulBltAlignment);
    case SHADEBLENDCAPS: return asInt(gi.flShadeBlend);
    case COLORMGMTCAPS: return 0;
    default: return 0;
  }
}

}  // namespace

std::shared_ptr<PrinterDc> findPrinterDc(HDC hdc) {
  std::shared_ptr<DcRecord> record = findDc(hdc);
  if (!record) return nullptr;
  if (!record->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return record->printer;
}

BOOL deletePrinterDc(PrinterDc &dc) {
  if (dc.eventDepth > 0) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  if (dc.inDocument) abortDocument(dc);
  documentEvent(dc, dc.hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
  releasePrinterDc(dc);
  dc.deleted = true;
  return TRUE;
}

// The screen of the stand-in: 1920 x 1080 pixels of 32 bits at the context's
// resolution.
int displayDeviceCaps(const DcRecord &dc, int index) {
  constexpr int kWidth = 1920, kHeight = 1080;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return dc.logPixelsX > 0 ? static_cast<int>(kWidth * 254LL / (dc.logPixelsX * 10LL)) : 0;
    case VERTSIZE: return dc.logPixelsY > 0 ? static_cast<int>(kHeight * 254LL / (dc.logPixelsY * 10LL)) : 0;
    case HORZRES:
    case DESKTOPHORZRES: return kWidth;
    case VERTRES:
    case DESKTOPVERTRES: return kHeight;
    case BITSPIXEL: return screenBitsPerPixel();
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case CURVECAPS: return kCurveCaps;
    case LINECAPS: return kLineCaps;
    case POLYGONALCAPS: return kPolygonalCaps;
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS: return kRasterCaps | (screenBitsPerPixel() == 8 ? RC_PALETTE : 0);
    case SIZEPALETTE: return screenBitsPerPixel() == 8 ? 256 : 0;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return dc.logPixelsX;
    case LOGPIXELSY: return dc.logPixelsY;
    case VREFRESH: return 60;
    case BLTALIGNMENT: return 1;
    default: return 0;
  }
}

}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT HDC WINAPI CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR, const DEVMODEW *lpInitData) {
  if (lpszDriver && !lpszDevice && isDisplay(lpszDriver)) {
    DcRecord record;
    record.kind = DC_KIND_SCREEN;
    return addDc(record);
  }
  return createPrinterDc(lpszDriver, lpszDevice, lpInitData, false);
}

WINAPI_EXPORT HDC WINAPI CreateICW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR, const DEVMODEW *lpInitData) {
  return createPrinterDc(lpszDriver, lpszDevice, lpInitData, true);
}

WINAPI_EXPORT HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW *lpInitData) {
  std::shared_ptr<DcRecord> record = findDc(hdc);
  if (!record) return nullptr;
  if (!record->printer) {  // only a printer's context has a device to reset
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  PrinterDc &dc = *record->printer;
  std::lock_guard<std::recursive_mutex> g(dc.lock);
  if (!usable(dc)) return nullptr;
  // The device changes at page boundaries only.
  if (!lpInitData || dc.inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return resetPrinterDc(*record, dc, lpInitData);
}

WINAPI_EXPORT int WINAPI GetDeviceCaps(HDC hdc, int index) {
  std::shared_ptr<DcRecord> record = findDc(hdc);
  if (!record) return 0;
  if (!record->printer) return displayDeviceCaps(*record, index);
  PrinterDc &dc = *record->printer;
  std::lock_guard<std::recursive_mutex> g(dc.lock);
  if (dc.deleted) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return printerDeviceCaps(dc, index);
}

WINAPI_EXPORT int WINAPI StartDocW(HDC hdc, const DOCINFOW *lpdi) {
  return withDocumentDc(hdc, [&](PrinterDc &dc) -> int {
    // The fields are read as far as the record's own size says they exist.
    if (!lpdi || lpdi->cbSize < static_cast<int>(offsetof(DOCINFOW, lpszOutput))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    if (dc.inDocument) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    const size_t cb = static_cast<size_t>(lpdi->cbSize);
    LPCWSTR docName = lpdi->lpszDocName;
    LPCWSTR output = cb >= offsetof(DOCINFOW, lpszDatatype) ? lpdi->lpszOutput : nullptr;

    const DOCINFOW *pdi = lpdi;
    SetLastError(ERROR_SUCCESS);
    if (documentEvent(dc, hdc, DOCUMENTEVENT_STARTDOC, sizeof(pdi), &pdi, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PRINT_CANCELLED);
      return SP_ERROR;
    }
    std::u16string name = docName ? docName : u"";
    std::u16string outputFile = output ? output : u"";
    std::u16string raw = u"RAW";
    DOC_INFO_1W job = {name.data(), output ? outputFile.data() : nullptr, raw.data()};
    DWORD jobId = StartDocPrinterW(dc.hPrinter, 1, reinterpret_cast<LPBYTE>(&job));
    if (!jobId) return SP_ERROR;

    if (dc.driver->startDoc) {
      SurfaceRef surface(dc.hsurf);
      SetLastError(ERROR_SUCCESS);
      if (!dc.driver->startDoc(surface.get(), docName ? name.data() : nullptr, jobId)) {
        driverFailed();
        KeepLastError keep;
        AbortPrinter(dc.hPrinter);
        return SP_ERROR;
      }
    }
    dc.inDocument = true;
    dc.inPage = false;
    dc.jobId = jobId;
    DWORD postJobId = jobId;
    documentEvent(dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof(postJobId), &postJobId, 0, nullptr);
    return static_cast<int>(jobId);
  });
}

WINAPI_EXPORT int WINAPI StartPage(HDC hdc) {
  return withDocumentDc(hdc, [&](PrinterDc &dc) -> int {
    if (!dc.inDocument || dc.inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    SetLastError(ERROR_SUCCESS);
    if (documentEvent(dc, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PRINT_CANCELLED);
      return SP_ERROR;
    }
    // The spooler counts the job's pages; a job cancelled meanwhile still runs
    // through the driver, which finds out through its own writes.
    StartPagePrinter(dc.hPrinter);
    if (dc.driver->startPage) {
      SurfaceRef surface(dc.hsurf);
      SetLastError(ERROR_SUCCESS);
      if (!dc.driver->startPage(surface.get())) {
        driverFailed();
        KeepLastError keep;
        EndPagePrinter(dc.hPrinter);
        return SP_ERROR;
      }
    }
    dc.inPage = true;
    return 1;
  });
}

WINAPI_EXPORT int WINAPI EndPage(HDC hdc) {
  return withDocumentDc(hdc, [&](PrinterDc &dc) -> int {
    if (!dc.inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    return endPage(dc);
  });
}

WINAPI_EXPORT int WINAPI EndDoc(HDC hdc) {
  return withDocumentDc(hdc, [&](PrinterDc &dc) -> int {
    if (!dc.inDocument) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    // The first failure is the one reported; the document is ended anyway.
    bool failed = false;
    DWORD firstError = ERROR_SUCCESS;
    auto failure = [&]() {
      if (!failed) firstError = GetLastError();
      failed = true;
    };
    if (dc.inPage && endPage(dc) == SP_ERROR) failure();
    documentEvent(dc, hdc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr, 0, nullptr);
    if (dc.driver->endDoc) {
      SurfaceRef surface(dc.hsurf);
      SetLastError(ERROR_SUCCESS);
      if (!dc.driver->endDoc(surface.get(), 0)) {
        driverFailed();
        failure();
      }
    }
    if (!EndDocPrinter(dc.hPrinter)) failure();
    dc.inDocument = false;
    dc.jobId = 0;
    documentEvent(dc, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
    if (failed) {
      SetLastError(firstError);
      return docFailed();
    }
    return 1;
  });
}

WINAPI_EXPORT int WINAPI AbortDoc(HDC hdc) {
  return withDocumentDc(hdc, [&](PrinterDc &dc) -> int {
    if (!dc.inDocument) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    return abortDocument(dc) ? 1 : docFailed();
  });
}

WINAPI_EXPORT int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput,
                                   LPSTR lpOutData) {
  std::shared_ptr<DcRecord> record = findDc(hdc);
  if (!record) return -1;
  if (!record->printer) {  // the screen and memory contexts know no escapes
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  PrinterDc &dc = *record->printer;
  std::lock_guard<std::recursive_mutex> g(dc.lock);
  if (dc.deleted) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // The sizes bound what the driver may read and write: they must be real.
  if (cjInput < 0 || cjOutput < 0 || (cjInput > 0 && !lpInData) || (cjOutput > 0 && !lpOutData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (dc.information || !dc.driver->escape) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  PVOID in = const_cast<char *>(lpInData);
  // Escapes that the printer interface sends from inside its own events are
  // not announced to it again.
  if (dc.eventDepth == 0) {
    DOCEVENT_ESCAPE escape = {iEscape, cjInput, in};
    documentEvent(dc, hdc, DOCUMENTEVENT_ESCAPE, sizeof(escape), &escape, static_cast<ULONG>(cjOutput), lpOutData);
  }
  SurfaceRef surface(dc.hsurf);
  ULONG result = dc.driver->escape(surface.get(), static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput), in,
                                   static_cast<ULONG>(cjOutput), lpOutData);
  return static_cast<int>(result);
}
