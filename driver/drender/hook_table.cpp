// The drawing-hook table handed to the graphics driver library, the device
// enable, completion, surface and disable hooks, and what each hook does with
// a device record that fails its check.
#include <cstring>

#include "text/device_fonts.h"
#include "drender.h"
#include "hooks.h"
#include "job/job_settings.h"
#include "job/spooler_lookup.h"
#include "output/spool_output.h"

BOOL Pdev_IsValid(const void *pDevice) {
  if (!pDevice) return FALSE;
  const BYTE *p = static_cast<const BYTE *>(pDevice);
  WORD wSignature, wSignature2;
  DWORD dwSize;
  memcpy(&wSignature, p, 2);
  memcpy(&dwSize, p + 4, 4);
  memcpy(&wSignature2, p + PDEV_SIGNATURE2_OFFSET, 2);
  return wSignature == PDEV_SIGNATURE && dwSize == PDEV_SIZE && wSignature2 == PDEV_SIGNATURE;
}

// Device hooks.

extern "C" void DrvDisableDriver() {}

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW *pdm, LPWSTR, ULONG cPatterns, HSURF *phsurfPatterns, ULONG cjCaps,
                                ULONG *pdevcaps, ULONG cjDevInfo, DEVINFO *pdi, HDEV, LPWSTR, HANDLE hPrinter) {
  if (!Pdev_AcquireDeviceData()) return nullptr;

  // The printer's name and its DEVMODE come from one reading of the
  // printer's information.
  const PrinterInfoReply printerInfo(hPrinter);
  WCHAR szPrinterName[260];
  if (!printerInfo.Item(szPrinterName, sizeof(szPrinterName), PRINTER_ITEM_PRINTER_NAME)) {
    Pdev_ReleaseDeviceData();
    return nullptr;
  }

  PDEV *pPdev = static_cast<PDEV *>(GlobalAlloc(GPTR, sizeof(PDEV)));
  if (!pPdev) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    Pdev_ReleaseDeviceData();
    return nullptr;
  }
  auto fail = [pPdev]() -> DHPDEV {
    Pdev_FreeDeviceResources(pPdev);
    GlobalFree(pPdev);
    Pdev_ReleaseDeviceData();
    return nullptr;
  };

  // The new record is given up when its settings cannot be built.
  if (!Pdev_BuildJobSettingsInPlace(&pPdev->Settings, pdm, hPrinter, szPrinterName, &printerInfo)) return fail();
  pPdev->wSignature = PDEV_SIGNATURE;
  pPdev->wSignature2 = PDEV_SIGNATURE;
  pPdev->dwSize = PDEV_SIZE;
  pPdev->pSettings = &pPdev->Settings;

  Pdev_InitJobFields(pPdev, pPdev->pSettings);
  if (!Pdev_InitDevice(pPdev, pPdev->pSettings, hPrinter, szPrinterName)) return fail();
  Pdev_ResetState(pPdev, pPdev->pSettings, PDEV_PHASE_ENABLE);

  Font_PrepareDeviceFonts(pPdev);
  // GDI learns the printer's fonts, so that an application asking for one by
  // name prints in it (DrvQueryFont answers each by its 1-based number).
  pPdev->cReportedFonts = pPdev->nDeviceFontTableSize;
  pPdev->bReportedCaps = 0;

  Pdev_FillGdiInfo(pdevcaps, cjCaps, pPdev);
  Pdev_FillDevInfo(pdi, cjDevInfo, pPdev);
  // The device has no standard patterns.
  if (phsurfPatterns) memset(phsurfPatterns, 0, cPatterns * sizeof(HSURF));
  return reinterpret_cast<DHPDEV>(pPdev);
}

extern "C" void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  PDEV *pPdev = CheckedPdev(dhpdev);
  if (!pPdev) {
    InvalidParameter(0);
    return;
  }
  pPdev->hdev = hdev;
}

extern "C" void DrvDisablePDEV(DHPDEV dhpdev) {
  PDEV *pPdev = CheckedPdev(dhpdev);
  if (!pPdev) {
    InvalidParameter(0);
    return;
  }
  Pdev_ResetState(pPdev, pPdev->pSettings, PDEV_PHASE_DISABLE);
  Out_DropRecording(pPdev);
  pPdev->nDeviceFontCount = 0;
  Font_FreeDeviceFonts(pPdev);
  // A surface GDI did not disable goes with the device.
  Pdev_DestroySurface(pPdev);
  Pdev_FreeDeviceResources(pPdev);
  // A freed record fails the check of any hook still handed it.
  pPdev->wSignature = 0;
  pPdev->wSignature2 = 0;
  GlobalFree(pPdev);
  Pdev_ReleaseDeviceData();
}

extern "C" HSURF DrvEnableSurface(DHPDEV dhpdev) {
  PDEV *pPdev = CheckedPdev(dhpdev);
  if (!pPdev) return InvalidParameter<HSURF>(nullptr);
  if (!Pdev_CreateSurface(pPdev)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Pdev_ResetState(pPdev, pPdev->pSettings, PDEV_PHASE_SURFACE_ENABLE);
  return pPdev->hsurf;
}

extern "C" void DrvDisableSurface(DHPDEV dhpdev) {
  PDEV *pPdev = CheckedPdev(dhpdev);
  if (!pPdev) {
    InvalidParameter(0);
    return;
  }
  Pdev_DestroySurface(pPdev);
  Pdev_ResetState(pPdev, pPdev->pSettings, PDEV_PHASE_SURFACE_DISABLE);
}

#define HOOK(index, fn) {index, reinterpret_cast<void *>(fn)}

const DrvHookRow DrvHookTable[32] = {
    HOOK(INDEX_DrvDisableDriver, DrvDisableDriver),
    HOOK(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    HOOK(INDEX_DrvResetPDEV, DrvResetPDEV),
    HOOK(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    HOOK(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    HOOK(INDEX_DrvEnableSurface, DrvEnableSurface),
    HOOK(INDEX_DrvDisableSurface, DrvDisableSurface),
    HOOK(INDEX_DrvBitBlt, DrvBitBlt),
    HOOK(INDEX_DrvStretchBlt, DrvStretchBlt),
    HOOK(INDEX_DrvCopyBits, DrvCopyBits),
    HOOK(INDEX_DrvGradientFill, DrvGradientFill),
    HOOK(INDEX_DrvStretchBltROP, DrvStretchBltROP),
    HOOK(INDEX_DrvTextOut, DrvTextOut),
    HOOK(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    HOOK(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    HOOK(INDEX_DrvPaint, DrvPaint),
    HOOK(INDEX_DrvFillPath, DrvFillPath),
    HOOK(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    HOOK(INDEX_DrvLineTo, DrvLineTo),
    HOOK(INDEX_DrvStrokePath, DrvStrokePath),
    HOOK(INDEX_DrvStartDoc, DrvStartDoc),
    HOOK(INDEX_DrvStartPage, DrvStartPage),
    HOOK(INDEX_DrvSendPage, DrvSendPage),
    HOOK(INDEX_DrvEndDoc, DrvEndDoc),
    HOOK(INDEX_DrvStartBanding, DrvStartBanding),
    HOOK(INDEX_DrvNextBand, DrvNextBand),
    HOOK(INDEX_DrvQueryFont, DrvQueryFont),
    HOOK(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    HOOK(INDEX_DrvQueryFontData, DrvQueryFontData),
    HOOK(INDEX_DrvDestroyFont, DrvDestroyFont),
    HOOK(INDEX_DrvQueryTrueTypeOutline, DrvQueryTrueTypeOutline),
    HOOK(INDEX_DrvEscape, DrvEscape),
};

ULONG QueryFunctionTblPtr(void *pRows, ULONG cRows) {
  if (!pRows) return 32;
  if (cRows < 32) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return 0;
  }
  memcpy(pRows, DrvHookTable, sizeof(DrvHookTable));
  return 32;
}
