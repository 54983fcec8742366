// Library entry of the printer interface: process attach and detach, the
// sibling libraries, the user-interface library kept for the process, and the
// Windows version classes.
#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>

#include <win/commctrl.h>

#include "auth_values.h"
#include "crypt_text.h"
#include "device_data_copy.h"
#include "duicore.h"
#include "module_path.h"
#include "user_key.h"

DuiModule g_Dui = {};

namespace {

constexpr DWORD kIccStandardClasses = 0x4000;
// SetThemeAppProperties: non-client area, controls and web content themed.
constexpr DWORD kThemeAllProperties = 7;

typedef void (*PFN_InitCommonControls)(void);
typedef BOOL(WINAPI *PFN_InitCommonControlsEx)(const INITCOMMONCONTROLSEX *pInit);
typedef void (*PFN_SetThemeAppProperties)(DWORD dwFlags);

// Registers the common-control classes of the host process. The system
// libraries are bound by name: a function the platform does not offer is a
// step skipped.
void RegisterCommonControls() {
  HMODULE hComCtl = LoadLibraryW(u"COMCTL32.DLL");
  if (!hComCtl) return;
  if (auto pfn = reinterpret_cast<PFN_InitCommonControls>(GetProcAddress(hComCtl, "InitCommonControls"))) pfn();
  if (auto pfn = reinterpret_cast<PFN_InitCommonControlsEx>(GetProcAddress(hComCtl, "InitCommonControlsEx"))) {
    INITCOMMONCONTROLSEX init = {sizeof(init), kIccStandardClasses};
    pfn(&init);
  }
  FreeLibrary(hComCtl);
}

void SetThemeProperties() {
  HMODULE hTheme = LoadLibraryW(u"UxTheme.dll");
  if (!hTheme) return;
  if (auto pfn = reinterpret_cast<PFN_SetThemeAppProperties>(GetProcAddress(hTheme, "SetThemeAppProperties")))
    pfn(kThemeAllProperties);
  FreeLibrary(hTheme);
}

// The default of the per-user ExcelJobCtrl value: off.
int32_t Drv_ReadExcelJobCtrlDefault() { return 0; }

// What attach leaves for its first use, a blank print job reading none of
// it: the company name of the per-user printer key (the spreadsheet switch,
// the property sheets), the media-type lists (the device's trays asked for)
// and the authentication messages (a refused login at the start of a
// document). bPending is read without the lock; it turns true only in
// Drv_LoadDeviceData and false under the lock, after the data is complete.
struct DeferredDeviceData {
  std::atomic<bool> bPending{false};
  std::mutex lock;
};
DeferredDeviceData g_Deferred;

// What the user-interface and rendering libraries copy instead of reading the
// file again: this library's model and device-option table are not changed
// after the load.
DeviceDataSource g_DeviceDataSource;

// The deferred steps of the attach, in its order, from the same file.
void LoadDeferredDeviceData() {
  WCHAR szPath[MAX_PATH];
  if (!Drv_GetSiblingPath(u"TAVLIN_D.XDT", szPath, MAX_PATH)) return;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return;
  Reg_ReadVendorName(pFile, g_Dui.szCompanyName, DUI_COMPANY_NAME_CCH);
  g_Dui.pMediaTypeLists = Dev_BuildMediaTypeLists(pFile, g_Dui.pModel);
  g_Dui.bAuthMessages = Auth_LoadMessages(pFile);
  Xdt_Close(pFile);
}

void CompleteDeviceData() {
  if (!g_Deferred.bPending.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(g_Deferred.lock);
  if (!g_Deferred.bPending.load(std::memory_order_relaxed)) return;
  LoadDeferredDeviceData();
  g_Deferred.bPending.store(false, std::memory_order_release);
}

void SetDeviceDataPending(bool bPending) {
  std::lock_guard<std::mutex> guard(g_Deferred.lock);
  g_Deferred.bPending.store(bPending, std::memory_order_release);
}

void ProcessAttach(HINSTANCE hInstance) {
  g_Dui.hModule = hInstance;
  RegisterCommonControls();
  SetThemeProperties();
  Drv_LoadDeviceData();
  InitializeCriticalSection(&g_Dui.csCache);
  g_Dui.bCacheLock = TRUE;
  g_Dui.pSubstituteDevMode = nullptr;
  g_Dui.cbSubstituteDevMode = 0;
}

}  // namespace

void Drv_LoadDeviceData() {
  SetDeviceDataPending(false);
  g_DeviceDataSource.bReady = FALSE;
  WCHAR szPath[MAX_PATH];
  if (!Drv_GetSiblingPath(u"TAVLIN_D.XDT", szPath, MAX_PATH)) return;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return;
  // The state before the read: a file written while it is read is another state.
  XdtFileStamp stamp;
  const BOOL bStamped = Xdt_GetFileStamp(pFile, &stamp);
  BOOL bLibraryDependent = FALSE;
  g_Dui.pModel = Dev_LoadDeviceModel(pFile, &bLibraryDependent);
  if (!g_Dui.pModel) {
    Xdt_Close(pFile);
    return;
  }
  g_Dui.pDeviceOptions = Dev_LoadDeviceOptions(pFile, g_Dui.pModel);
  g_pDeviceOptionTable = g_Dui.pDeviceOptions;
  Dev_KeepDeviceDataSource(&g_DeviceDataSource, bStamped ? &stamp : nullptr, bLibraryDependent, g_Dui.pModel,
                           g_Dui.pDeviceOptions);
  // This library's defaults always take the section's default paper and media.
  Dev_ApplyLocaleDefaults(pFile, nullptr);
  Crypt_ReadEncryptionSettings(pFile);
  g_Dui.nExcelJobCtrlDefault = Drv_ReadExcelJobCtrlDefault();
  Xdt_Close(pFile);
  // The company name, the media-type lists and the authentication messages
  // wait for their first use.
  SetDeviceDataPending(true);
}

LPCWSTR Drv_GetCompanyName() {
  CompleteDeviceData();
  return g_Dui.szCompanyName;
}

const MediaTypeListSet *Drv_GetMediaTypeLists() {
  CompleteDeviceData();
  return g_Dui.pMediaTypeLists;
}

const AuthMessageRow (&Drv_GetAuthMessages())[AUTH_MESSAGE_ROWS] {
  CompleteDeviceData();
  return AuthMessageTable;
}

LPCWSTR Drv_FindAuthMessage(int nCode, LPCSTR pszName) {
  CompleteDeviceData();
  return Auth_FindMessage(nCode, pszName);
}

static_assert(std::is_same_v<decltype(&Drv_CopyDeviceData), PFN_Drv_CopyDeviceData>);

BOOL Drv_CopyDeviceData(DeviceDataCopy *pCopy) {
  return Dev_CopyDeviceDataFrom(g_DeviceDataSource, g_Dui.pModel, g_Dui.pDeviceOptions, pCopy);
}

void Drv_FreeModuleState() {
  SetDeviceDataPending(false);
  g_DeviceDataSource.bReady = FALSE;
  if (g_Dui.pDeviceOptions) {
    Dev_FreeDeviceOptions(g_Dui.pDeviceOptions);
    g_Dui.pDeviceOptions = nullptr;
    g_pDeviceOptionTable = nullptr;
  }
  if (g_Dui.pModel) {
    Dev_FreeDeviceModel(g_Dui.pModel);
    g_Dui.pModel = nullptr;
  }
  if (g_Dui.pMediaTypeLists) {
    Dev_FreeMediaTypeLists(g_Dui.pMediaTypeLists);
    g_Dui.pMediaTypeLists = nullptr;
  }
  if (g_Dui.bAuthMessages) {
    Auth_FreeMessages();
    g_Dui.bAuthMessages = FALSE;
  }
  if (g_Dui.hUiLibrary) {
    FreeLibrary(g_Dui.hUiLibrary);
    g_Dui.hUiLibrary = nullptr;
  }
  if (g_Dui.pSubstituteDevMode) {
    GlobalFree(g_Dui.pSubstituteDevMode);
    g_Dui.pSubstituteDevMode = nullptr;
  }
  g_Dui.cbSubstituteDevMode = 0;
  if (g_Dui.bCacheLock) {
    DeleteCriticalSection(&g_Dui.csCache);
    g_Dui.bCacheLock = FALSE;
  }
}

BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  switch (dwReason) {
    case DLL_PROCESS_ATTACH:
      lstrcpynW(g_Dui.szCompanyName, DUI_DEFAULT_COMPANY_NAME, DUI_COMPANY_NAME_CCH);
      ProcessAttach(hInstance);
      return TRUE;
    case DLL_PROCESS_DETACH:
      Drv_FreeModuleState();
      return TRUE;
    default:
      return TRUE;
  }
}

BOOL Drv_GetSiblingPath(LPCWSTR pszFileName, LPWSTR pszPath, DWORD cchPath) {
  return Mod_GetSiblingPath(g_Dui.hModule, pszFileName, pszPath, cchPath);
}

HMODULE Drv_GetUiLibrary() {
  if (g_Dui.hUiLibrary) return g_Dui.hUiLibrary;
  HMODULE hLoaded = Mod_LoadSibling(g_Dui.hModule, u"TAVLIN_U.DLL");
  if (!hLoaded) return nullptr;
  // Two threads may both load it; the first handle stored is kept.
  void *pExpected = nullptr;
  if (!__atomic_compare_exchange_n(reinterpret_cast<void **>(&g_Dui.hUiLibrary), &pExpected,
                                   static_cast<void *>(hLoaded), false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
    FreeLibrary(hLoaded);
  return g_Dui.hUiLibrary;
}

FARPROC Drv_GetUiProc(LPCSTR pszName) {
  HMODULE hUi = Drv_GetUiLibrary();
  return hUi ? GetProcAddress(hUi, pszName) : nullptr;
}

WORD Drv_GetDriverVersion() {
  auto pfn = reinterpret_cast<PFN_Prc_GetDriverVersion>(Drv_GetUiProc("Prc_GetDriverVersion"));
  return pfn ? pfn() : 0;
}

int Drv_GetWindowsVersionClass() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExW(&version)) return DRV_OS_OTHER;
  if (version.dwMajorVersion == 4) {
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) return DRV_OS_NT4;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return version.dwMinorVersion == 0 ? DRV_OS_WIN95 : DRV_OS_WIN98;
    return DRV_OS_OTHER;
  }
  if (version.dwMajorVersion == 5) {
    if (version.dwMinorVersion == 0) return DRV_OS_WIN2000;
    if (version.dwMinorVersion == 2) return DRV_OS_WIN2003;
    return DRV_OS_WINXP;
  }
  return DRV_OS_OTHER;
}
