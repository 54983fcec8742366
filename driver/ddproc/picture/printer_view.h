// The printer picture and the logos of the device-dependent library: bitmaps
// of its own resources composed with raster operations, each centred on a
// point computed from the target rectangle and the bitmaps' sizes.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "ddproc_exports.h"

// What the picture shows, reduced from the request's option rows anew for
// each drawing.
struct PrinterViewOptions {
  int32_t nRamSize;     // memory in MB as the option value names it ("768MB": 768); 0 unknown
  int32_t bMemoryCard;  // the model has a memory card option
  int32_t nCardState;   // 0 not installed, 1 installed but not usable, 2 usable
  int32_t bHardDisk;
  int32_t bInTray3;
  int32_t bInTray4;
  int32_t nUnused;      // always 0
  int32_t bOutTray;
  int32_t bDuplex;
};
static_assert(sizeof(PrinterViewOptions) == 9 * 4);

// Memory card states.
#define VIEW_CARD_DISABLED 0
#define VIEW_CARD_NOT_USABLE 1
#define VIEW_CARD_USABLE 2

// The bitmaps (resources of this library).
#define VIEW_BMP_MEMORY_UNKNOWN 106
#define VIEW_BMP_DISK_NONE 115
#define VIEW_BMP_DISK 116
#define VIEW_BMP_CARD_DISABLED 128
#define VIEW_BMP_CARD 129
#define VIEW_BMP_LOGO_IMAGE 500
#define VIEW_BMP_LOGO_MASK 501
#define VIEW_BMP_VERSION_LOGO 502
#define VIEW_BMP_VERSION_MASK 503

// Clears *pOptions and fills it from the request's option rows and value
// indexes. A null request or table leaves it clear.
void View_ReduceOptions(const PrinterViewRequest *pRequest, PrinterViewOptions *pOptions);

// The picture into the rectangle of the target: composed off screen and
// copied with one SRCCOPY, or drawn straight to the target when no memory
// context or bitmap can be had. The result of the last drawing call.
BOOL View_DrawPrinterView(HDC hdc, const RECT *pRect, const PrinterViewRequest *pRequest);
// The body by the installed units and, on a document page, the selected
// tray's and output bins' highlights, centred in the rectangle.
BOOL View_DrawBody(HDC hdc, const RECT *pRect, const PrinterViewRequest *pRequest, const PrinterViewOptions *pOptions);
// The memory, card and disk symbols in a column at the rectangle's right.
BOOL View_DrawMemoryColumn(HDC hdc, const RECT *pRect, const PrinterViewOptions *pOptions);
// The pages' logo (bitmaps 500 and 501, which this model does not carry).
BOOL View_DrawLogoImage(HDC hdc, HWND hPage, int nPage);
// The Version page's logo 502 centred on (x, y).
BOOL View_DrawLogoVersionTab(HDC hdc, int x, int y);

// The memory symbol for a memory size (106 for a size without one).
int View_MemoryBitmap(int nRamSize);
// The body for the installed units.
int View_BodyBitmap(const PrinterViewOptions *pOptions);

// The listing of drawing steps (bitmap, place, raster operation), one line a
// step, while set; for the host program's preview listing and tests.
void View_SetTrace(PFN_ViewTrace pfnTrace, void *pContext);

extern "C" {
DECLSPEC_EXPORT BOOL DrawPrinterView(HDC hdc, const RECT *pRect, const PrinterViewRequest *pRequest);
DECLSPEC_EXPORT BOOL DrawLogoImage(HDC hdc, HWND hPage, const RECT *pRect, int nPage);
DECLSPEC_EXPORT BOOL DrawLogoVersionTab(HDC hdc, HWND hWnd, int x, int y);
DECLSPEC_EXPORT void DDProc_SetViewTrace(PFN_ViewTrace pfnTrace, void *pContext);
}
