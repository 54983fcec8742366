// The DEVMODE entry points of the spooler and of applications: conversion and
// the driver's default DEVMODE, device capabilities, and document properties
// without a sheet.
#include <cstring>
#include <memory>

#include "sheets.h"

namespace {

constexpr LONG kDevModeSize = sizeof(DriverDevMode);

// The printer data value that seeds a new printer's defaults once, and the
// marker of the installed first presets.
constexpr char16_t kFirstPresetValue[] = u"EasySetFirstOEMDev";
constexpr char16_t kPresetsInstalledValue[] = u"SetEasySetPreset";

// A printer opened by name for one call.
struct PrinterHandle {
  HANDLE h = nullptr;
  PrinterHandle(LPWSTR pszName, ACCESS_MASK access) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    if (!OpenPrinterW(pszName, &h, access ? &defaults : nullptr)) h = nullptr;
  }
  ~PrinterHandle() {
    if (h) ClosePrinter(h);
  }
  PrinterHandle(const PrinterHandle &) = delete;
  PrinterHandle &operator=(const PrinterHandle &) = delete;
};

// The first presets: installed through TAVLIN_U unless the printer's data says
// they are ("SetEasySetPreset" nonzero). A missing export skips the step.
void InstallFirstPresets(HANDLE hPrinter, LPCWSTR pszPrinterName) {
  DWORD dwType = 0, dwValue = 0, cbValue = 0;
  if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(kPresetsInstalledValue), &dwType,
                      reinterpret_cast<BYTE *>(&dwValue), sizeof(dwValue), &cbValue) == ERROR_SUCCESS &&
      cbValue == sizeof(dwValue) && dwValue != 0)
    return;
  if (auto pfn = reinterpret_cast<PFN_SetEasySetPreset>(Drv_GetUiProc("SetEasySetPreset"))) pfn(pszPrinterName);
}

// A first-use settings record that has seeded the defaults is overwritten
// with a single zero byte, so that it seeds them only once.
void Drv_ConsumeFirstPresetDevmode(HANDLE hPrinter) {
  DWORD dwType = 0, cbValue = 0;
  BYTE byProbe = 0;
  DWORD dwError =
      GetPrinterDataW(hPrinter, const_cast<LPWSTR>(kFirstPresetValue), &dwType, &byProbe, sizeof(byProbe), &cbValue);
  if ((dwError != ERROR_SUCCESS && dwError != ERROR_MORE_DATA) || cbValue != sizeof(OEMDEV)) return;
  BYTE byZero = 0;
  SetPrinterDataW(hPrinter, const_cast<LPWSTR>(kFirstPresetValue), REG_BINARY, &byZero, sizeof(byZero));
}

}  // namespace

// Document properties without a sheet. The caller's output buffer holds the
// size DrvDocumentProperties answers for fMode 0 (the DocumentProperties
// contract): the merge is bounded by that size.
LONG Drv_DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER *pHeader) {
  pHeader->cbOut = kDevModeSize;
  if (!pHeader->pdmOut) return static_cast<LONG>(pHeader->cbOut);
  if (pHeader->fMode & (DM_UPDATE | DM_COPY)) {
    if (!Drv_MergeDevmode(pHeader->pdmOut, pHeader->cbOut, pHeader->pdmIn, pHeader->hPrinter,
                          pHeader->pszPrinterName, DM_IN_BUFFER | DM_OUT_BUFFER))
      return -1;
  }
  return 1;
}

BOOL DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode) {
  switch (fMode) {
    case CDM_CONVERT: {
      if (!pdmIn || !pdmOut || !pcbNeeded || !pPrinterName || !*pPrinterName) break;
      if (*pcbNeeded < kDevModeSize) {
        *pcbNeeded = kDevModeSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      PrinterHandle printer(pPrinterName, 0);
      if (!printer.h) break;
      if (!Drv_MergeDevmode(pdmOut, static_cast<DWORD>(*pcbNeeded), pdmIn, printer.h, pPrinterName,
                            DM_IN_BUFFER | DM_OUT_BUFFER))
        return FALSE;
      *pcbNeeded = kDevModeSize;
      return TRUE;
    }
    case CDM_DRIVER_DEFAULT: {
      if (!pcbNeeded || !pPrinterName || !*pPrinterName) break;
      if (*pcbNeeded < kDevModeSize || !pdmOut) {
        *pcbNeeded = kDevModeSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      PrinterHandle printer(pPrinterName, 0);
      if (!printer.h) break;
      InstallFirstPresets(printer.h, pPrinterName);
      if (!Drv_MergeDevmode(pdmOut, static_cast<DWORD>(*pcbNeeded), nullptr, printer.h, pPrinterName,
                            DM_OUT_BUFFER))
        return FALSE;
      PrinterHandle admin(pPrinterName, PRINTER_ACCESS_ADMINISTER);
      if (admin.h) Drv_ConsumeFirstPresetDevmode(admin.h);
      *pcbNeeded = kDevModeSize;
      return TRUE;
    }
    default:
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, PVOID pvOutput, PDEVMODEW pDevMode) {
  constexpr DWORD kFailed = 0xFFFFFFFF;
  // Not zeroed: a successful merge writes the whole record.
  HGLOBAL hRecord = GlobalAlloc(GMEM_FIXED, sizeof(JobSettings));
  if (!hRecord) return kFailed;
  std::unique_ptr<void, HGLOBAL (*)(HGLOBAL)> record(hRecord, GlobalFree);
  auto *pSettings = static_cast<JobSettings *>(record.get());
  if (!Drv_MergeDevmodeInto(pSettings, pDevMode, hPrinter, pDeviceName)) return kFailed;
  auto pfn = reinterpret_cast<PFN_Prc_DeviceCapabilities>(Drv_GetUiProc("Prc_DeviceCapabilities"));
  if (!pfn) return kFailed;
  return pfn(&pSettings->DriverDM.dmPublic, &pSettings->DriverDM.OemDev, &pSettings->DevDM, 0, iDevCap, pvOutput);
}

LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszDeviceName, PDEVMODEW pdmOutput,
                           PDEVMODEW pdmInput, DWORD fMode) {
  if (fMode == 0) return kDevModeSize;
  if (((fMode & DM_COPY) && !pdmOutput) || ((fMode & DM_MODIFY) && !pdmInput)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  DOCUMENTPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.hPrinter = hPrinter;
  header.pszPrinterName = pszDeviceName;
  header.pdmIn = pdmInput;
  header.pdmOut = pdmOutput;
  header.fMode = fMode;
  if (fMode & DM_PROMPT) {
    // The caller's output holds the size answered for fMode 0.
    header.cbOut = kDevModeSize;
    return Drv_ShowDocumentSheet(hWnd, &header);
  }
  return Drv_DocumentPropertiesNoUi(&header);
}

LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszDeviceName, PDEVMODEW pdmOutput,
                                   PDEVMODEW pdmInput) {
  return DrvDocumentProperties(hWnd, hPrinter, pszDeviceName, pdmOutput, pdmInput,
                               DM_COPY | DM_PROMPT | DM_ADVANCED);
}
