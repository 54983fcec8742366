// Internals of printer device contexts (printer_dc.cpp) and of the graphics
// driver library that binds a printer's rendering library (graphics_driver.cpp).
// Not exported.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "win/winddi.h"
#include "win/winddiui.h"

namespace gdi {

// ---- the graphics driver library (graphics_driver.cpp) ----------------------
//
// A printer's rendering library is the file TAVLIN_X.DLL in the folder of the
// printer driver's file (DRIVER_INFO_2 pDriverPath; the spooler's driver
// directory when the driver names no file). Its only export,
// QueryFunctionTblPtr, is asked first for the number of rows, then for the
// rows {64-bit drawing-hook index, hook}. One loaded library serves every
// device context of the process that uses it; DrvDisableDriver is called and
// the library freed when the last of them lets it go.

typedef DHPDEV (*FN_DrvEnablePDEV)(DEVMODEW *pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF *phsurfPatterns,
                                   ULONG cjCaps, ULONG *pdevcaps, ULONG cjDevInfo, DEVINFO *pdi, HDEV hdev,
                                   LPWSTR pwszDeviceName, HANDLE hDriver);
typedef void (*FN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef BOOL (*FN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef void (*FN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF (*FN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void (*FN_DrvDisableSurface)(DHPDEV dhpdev);
typedef void (*FN_DrvDisableDriver)(void);
typedef BOOL (*FN_DrvStartDoc)(SURFOBJ *pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*FN_DrvStartPage)(SURFOBJ *pso);
typedef BOOL (*FN_DrvSendPage)(SURFOBJ *pso);
typedef BOOL (*FN_DrvEndDoc)(SURFOBJ *pso, FLONG fl);
typedef BOOL (*FN_DrvStartBanding)(SURFOBJ *pso, POINTL *pptl);
typedef BOOL (*FN_DrvNextBand)(SURFOBJ *pso, POINTL *pptl);
typedef ULONG (*FN_DrvEscape)(SURFOBJ *pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// DrvEndDoc flag of an aborted document.
#ifndef ED_ABORTDOC
#define ED_ABORTDOC 1
#endif

// The file name of the rendering library in the driver's folder.
#define GDI_RENDERING_LIBRARY u"TAVLIN_X.DLL"

struct GraphicsDriver {
  HMODULE module = nullptr;
  std::vector<DRVFN> rows;  // as the library handed them over
  FN_DrvEnablePDEV enablePdev = nullptr;
  FN_DrvCompletePDEV completePdev = nullptr;
  FN_DrvResetPDEV resetPdev = nullptr;  // optional: ResetDC then carries nothing over
  FN_DrvDisablePDEV disablePdev = nullptr;
  FN_DrvEnableSurface enableSurface = nullptr;
  FN_DrvDisableSurface disableSurface = nullptr;
  FN_DrvDisableDriver disableDriver = nullptr;
  FN_DrvStartDoc startDoc = nullptr;
  FN_DrvStartPage startPage = nullptr;
  FN_DrvSendPage sendPage = nullptr;
  FN_DrvEndDoc endDoc = nullptr;
  FN_DrvStartBanding startBanding = nullptr;
  FN_DrvNextBand nextBand = nullptr;
  FN_DrvEscape escape = nullptr;

  ~GraphicsDriver();  // DrvDisableDriver, then the library is freed
};

// The rendering library of the printer whose driver file is driverPath (a
// Windows path; empty: the spooler's driver directory), loaded or shared.
// Null with the last error: the loader's when the library cannot be loaded,
// ERROR_BAD_DRIVER when it has no QueryFunctionTblPtr, hands out no usable
// table or lacks a device hook.
std::shared_ptr<GraphicsDriver> loadGraphicsDriver(const std::u16string &driverPath);

// ---- printer device contexts (printer_dc.cpp) -------------------------------

// What one enabled device of the driver consists of: the engine's device,
// the driver's record and surface, and what it reported of itself. ResetDC
// enables a second one beside the context's and swaps them.
// A font of the printer that the driver reports (DrvQueryFont).
struct DeviceFont {
  ULONG iFace = 0;                // 1-based
  PIFIMETRICS ifi = nullptr;      // the driver's, valid while the device is enabled
  FD_GLYPHSET *glyphs = nullptr;  // characters to glyph handles; null for none
  std::u16string family;
};

struct PrinterDevice {
  ULONG serial = 0;  // this enabling of a device, unique in the process
  std::vector<DeviceFont> deviceFonts;  // read on first use
  bool deviceFontsRead = false;
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  HSURF hsurf = nullptr;
  HSURF patterns[HS_DDI_MAX] = {};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
};

struct PrinterDc : PrinterDevice {
  // GDI calls into the driver and the printer interface one at a time per
  // context; the lock is recursive because the printer interface sends
  // escapes on the context from inside its document events.
  std::recursive_mutex lock;
  bool information = false;  // CreateICW: no surface, no documents
  bool deleted = false;      // DeleteDC has run
  int eventDepth = 0;        // document events running on this context
  HDC hdc = nullptr;

  std::u16string printerName;
  std::u16string driverName;
  HANDLE hPrinter = nullptr;      // opened for the context; handed to DrvEnablePDEV
  std::vector<BYTE> devmode;      // the context's DEVMODE (empty: none)

  HMODULE hInterface = nullptr;   // the printer interface (configuration library)
  PFN_DrvDocumentEvent documentEvent = nullptr;

  std::shared_ptr<GraphicsDriver> driver;

  bool inDocument = false;
  bool inPage = false;
  DWORD jobId = 0;
};

// The printer record of a live printer context, else null with
// ERROR_INVALID_HANDLE.
std::shared_ptr<PrinterDc> findPrinterDc(HDC hdc);

// Ends a printer context for DeleteDC (an open document is aborted, the
// surface and the device disabled, the printer closed); FALSE with
// ERROR_BUSY while a document event of the context is running.
BOOL deletePrinterDc(PrinterDc &dc);

// The screen's capabilities for memory and screen contexts.
int displayDeviceCaps(const DcRecord &dc, int index);

}  // namespace gdi
