// The first-time set-up of a printer: what TAVLIN_U writes for it (default
// watermarks, first presets, key material), the device's options when
// automatic acquisition is on, and the printer-wide settings.
#include <atomic>
#include <cstring>
#include <memory>

#include "acquisition.h"
#include "crypt_text.h"
#include "private_devmode.h"

namespace {

typedef BOOL (*PFN_RegDefWMark)(LPCWSTR pszPrinterName);

constexpr char16_t kUserModeDriverValue[] = u"SPLUserModePrinterDriver";
constexpr char16_t kUserModeDriverName[] = u"TAVLIN_Y";  // 8 characters, stored without a terminator

std::atomic<DWORD> g_dwLastSetup{0xFFFFFFFF};

// Whether the printer already has key material: a set-up that runs again
// must not replace it, or every password and key enciphered with it would
// become unreadable.
bool HasKeyMaterial(HANDLE hPrinter) {
  DWORD dwType = 0, cbValue = 0;
  BYTE probe[CRYPT_INIT_DATA_SIZE];
  DWORD dwError = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(CRYPT_INIT_DATA_NAME), &dwType, probe, sizeof probe,
                                  &cbValue);
  SecureZeroMemory(probe, sizeof probe);
  return (dwError == ERROR_SUCCESS || dwError == ERROR_MORE_DATA) && cbValue >= CRYPT_INIT_DATA_MIN;
}

// TAVLIN_U's part: default watermarks, first presets, key material. Each
// missing export or failure adds its step to *pdwMissing.
void RunUiSteps(LPCWSTR pszPrinterName, DWORD *pdwMissing) {
  auto pfnWatermarks = reinterpret_cast<PFN_RegDefWMark>(Drv_GetUiProc("Prc_RegDefWMarkW"));
  if (!pfnWatermarks || !pfnWatermarks(pszPrinterName)) *pdwMissing |= SETUP_MISSING_WATERMARKS;
  auto pfnPresets = reinterpret_cast<PFN_SetEasySetPreset>(Drv_GetUiProc("SetEasySetPreset"));
  if (!pfnPresets || !pfnPresets(pszPrinterName)) *pdwMissing |= SETUP_MISSING_PRESETS;
  auto pfnKeys = reinterpret_cast<PFN_SetUIAesKeyInfo>(Drv_GetUiProc("SetUIAesKeyInfo"));
  if (!pfnKeys) {
    *pdwMissing |= SETUP_MISSING_KEYS;
    return;
  }
  FullAccessPrinter printer(pszPrinterName);
  if (!printer.h) {
    *pdwMissing |= SETUP_MISSING_KEYS;
    return;
  }
  if (HasKeyMaterial(printer.h)) return;
  // With a key id other than 0 the cipher needs no key material of the
  // printer's own: its refusal is no failure.
  if (!pfnKeys(printer.h) && g_CryptSettings.nKeyId == 0) *pdwMissing |= SETUP_MISSING_KEYS;
}

}  // namespace

DWORD Drv_GetLastSetupResult(void) { return g_dwLastSetup.load(); }

int Drv_QueryPrinterName(HANDLE hPrinter, WCHAR szName[DRV_PRINTER_NAME_CCH]) {
  if (!szName) return 0;
  memset(szName, 0, DRV_PRINTER_NAME_CCH * sizeof(WCHAR));
  DWORD cbNeeded = 0;
  if (!hPrinter) return 0;
  GetPrinterW(hPrinter, 1, nullptr, 0, &cbNeeded);
  if (cbNeeded < sizeof(PRINTER_INFO_1W)) return 0;
  HGLOBAL hInfo = GlobalAlloc(GPTR, cbNeeded);
  if (!hInfo) return 0;
  std::unique_ptr<void, HGLOBAL (*)(HGLOBAL)> info(hInfo, GlobalFree);
  auto *pInfo = static_cast<PRINTER_INFO_1W *>(info.get());
  if (!GetPrinterW(hPrinter, 1, reinterpret_cast<BYTE *>(pInfo), cbNeeded, &cbNeeded) || !pInfo->pName) return 0;
  lstrcpynW(szName, pInfo->pName, DRV_PRINTER_NAME_CCH);
  return 1;
}

void Drv_AcquireInitialDeviceOptions(LPCWSTR pszPrinterName, JobSettings *pSettings) {
  if (!pszPrinterName || !pSettings || !pSettings->DevDM.Option.bAutoAcquisition) return;
  HMODULE hDevice = Drv_LoadDeviceLibrary();
  if (!hDevice) return;
  if (Drv_AcquireDeviceOptions(FALSE, hDevice, pszPrinterName, Drv_GetUiLibrary(), &pSettings->DevDM.Option, nullptr,
                               nullptr) == ACQ_OK) {
    FullAccessPrinter printer(pszPrinterName);
    if (printer.h) Odm_WritePrivateDevMode(pSettings, printer.h, pszPrinterName);
  }
  FreeLibrary(hDevice);
}

BOOL Drv_InitializePrinter(LPCWSTR pszPrinterName, DWORD *pdwMissing) {
  DWORD dwMissing = 0;
  if (!pszPrinterName || !pszPrinterName[0]) {
    dwMissing = SETUP_MISSING_PRINTER;
  } else {
    RunUiSteps(pszPrinterName, &dwMissing);
    FullAccessPrinter printer(pszPrinterName);
    HGLOBAL hRecord = printer.h ? GlobalAlloc(GPTR, sizeof(JobSettings)) : nullptr;
    if (!printer.h) {
      dwMissing |= SETUP_MISSING_PRINTER | SETUP_MISSING_SETTINGS;
    } else if (!hRecord) {
      dwMissing |= SETUP_MISSING_SETTINGS;
    } else {
      std::unique_ptr<void, HGLOBAL (*)(HGLOBAL)> record(hRecord, GlobalFree);
      auto *pSettings = static_cast<JobSettings *>(record.get());
      _UdcResetSelfDMode(pSettings, printer.h, pszPrinterName);
      pSettings->DriverDM.dwSignature = DRIVERDEVMODE_SIGNATURE;
      // A set-up that runs again keeps what an administrator stored
      // meanwhile: the printer's own printer-wide part, when it is whole.
      DevDMode stored;
      if (Odm_ReadPrivateDevMode(printer.h, &stored) && Dom_IsAcceptedDevOption(&stored.Option, sizeof stored.Option))
        memcpy(&pSettings->DevDM, &stored, sizeof stored);
      Drv_AcquireInitialDeviceOptions(pszPrinterName, pSettings);
      if (g_Dui.pModel && g_Dui.pModel->EncryptionKey && pSettings->DevDM.Option.bAutoAcquisition)
        Drv_ReadDeviceEncryptionKey(printer.h, pSettings);
      if (!Odm_WritePrivateDevMode(pSettings, printer.h, pszPrinterName)) dwMissing |= SETUP_MISSING_SETTINGS;
      SecureZeroMemory(pSettings, sizeof(JobSettings));
    }
    if (printer.h && Drv_GetWindowsVersionClass() == DRV_OS_NT4)
      SetPrinterDataW(printer.h, const_cast<LPWSTR>(kUserModeDriverValue), REG_SZ,
                      reinterpret_cast<BYTE *>(const_cast<char16_t *>(kUserModeDriverName)),
                      (sizeof kUserModeDriverName) - sizeof(WCHAR));
  }
  g_dwLastSetup.store(dwMissing);
  if (pdwMissing) *pdwMissing = dwMissing;
  return dwMissing == 0;
}
