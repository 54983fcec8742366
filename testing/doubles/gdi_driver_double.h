// Doubles of a printer's rendering library (exporting QueryFunctionTblPtr)
// and of its printer interface (exporting DrvDocumentEvent), for the tests of
// printer device contexts. The rendering double's drawing hooks log each
// call with the objects it received: the path (M move, L lines, C curves, Z
// close; pixels), the clip (trivial, rect or complex with its rectangles),
// the brush (its solid colour, or realized: hatch or pattern), the line
// attributes, the transform and the mix or ROP. Both write one line per call they receive into a
// log that the test provides, and take their behaviour from a settings
// record the test hands over. Tests bind the exports below by name.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

// The page the rendering double reports: A4 at 600 dpi with 4.2 mm margins.
#define GDI_DOUBLE_DPI 600
#define GDI_DOUBLE_PHYS_WIDTH 4960
#define GDI_DOUBLE_PHYS_HEIGHT 7014
#define GDI_DOUBLE_OFFSET_X 100
#define GDI_DOUBLE_OFFSET_Y 99
#define GDI_DOUBLE_HORZRES 4760
#define GDI_DOUBLE_VERTRES 6816
#define GDI_DOUBLE_HORZSIZE 201
#define GDI_DOUBLE_VERTSIZE 288
#define GDI_DOUBLE_TEXTCAPS 0x419
#define GDI_DOUBLE_GRAPHICS_CAPS 0x11D

// Private escapes of the rendering double.
#define GDI_DOUBLE_ESC_ECHO 0x7001           // copies the input to the output; the count copied
#define GDI_DOUBLE_ESC_REALIZE_BRUSH 0x7002  // realizes a solid brush on the surface: 1 when done
#define GDI_DOUBLE_ESC_WRITE 0x7003          // writes the input to the printer: the count written

// What the rendering double does. By default every hook succeeds.
typedef struct GDI_DRIVER_DOUBLE_SETTINGS {
  DWORD enablePdevError = 0;       // nonzero: DrvEnablePDEV fails with this error
  BOOL enablePdevNoError = FALSE;  // DrvEnablePDEV fails without setting an error
  DWORD enableSurfaceError = 0;    // nonzero: DrvEnableSurface fails with this error
  DWORD resetPdevError = 0;        // nonzero: DrvResetPDEV fails with this error
  DWORD startDocError = 0;         // nonzero: DrvStartDoc fails with this error
  DWORD sendPageError = 0;         // nonzero: DrvSendPage fails with this error
  BOOL bandedSurface = FALSE;      // the surface is marked as banded, in bandCount bands
  int bandCount = 0;
  BOOL endlessBands = FALSE;       // DrvNextBand never reports the last band
  // Drawing: the operations the surface hooks (HOOK_*), those whose hooks
  // answer FALSE, and the DEVINFO graphics capabilities.
  ULONG drawHooks = 0x225FB;
  ULONG refuseHooks = 0;
  ULONG graphicsCaps = GDI_DOUBLE_GRAPHICS_CAPS;
} GDI_DRIVER_DOUBLE_SETTINGS;

// What the printer interface double does. By default every event succeeds.
typedef struct GDI_INTERFACE_DOUBLE_SETTINGS {
  int failEvent = 0;                     // an event (DOCUMENTEVENT_*) answered with DOCUMENTEVENT_FAILURE
  const DEVMODEW *substitute = nullptr;  // CREATEDCPRE and RESETDCPRE hand this DEVMODE back in place of the caller's
  BOOL escapeAtStartDoc = FALSE;         // STARTDOC sends GDI_DOUBLE_ESC_ECHO on the event's context
} GDI_INTERFACE_DOUBLE_SETTINGS;

typedef void (*GDI_DOUBLE_LOG)(const char *line);

// Exports of both doubles.
typedef void (*PFN_GdiDouble_SetLog)(GDI_DOUBLE_LOG log);
// Rendering double.
typedef void (*PFN_GdiDriverDouble_Configure)(const GDI_DRIVER_DOUBLE_SETTINGS *settings);
// Printer interface double.
typedef void (*PFN_GdiInterfaceDouble_Configure)(const GDI_INTERFACE_DOUBLE_SETTINGS *settings);
