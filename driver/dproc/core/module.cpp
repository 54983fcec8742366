// Process attach and detach of the user-interface library, the slot table of
// the device-dependent library and the small module services.
#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "auth_values.h"
#include "crypt_text.h"
#include "default_oemdev.h"
#include "dproc.h"
#include "module_path.h"
#include "page_ranges.h"
#include "ui_queries.h"
#include "item_tips.h"
#include "ui_tables.h"
#include "user_key.h"

// The exports keep the procedure types their callers bind them with.
static_assert(std::is_same_v<decltype(&Prc_GetDriverVersion), PFN_Prc_GetDriverVersion>);
static_assert(std::is_same_v<decltype(&Prc_ResetDocDMode), PFN_Prc_ResetDocDMode>);
static_assert(std::is_same_v<decltype(&Prc_ResetDevDMode), PFN_Prc_ResetDevDMode>);
static_assert(std::is_same_v<decltype(&Prc_ResetDevOption), PFN_Prc_ResetDevOption>);
static_assert(std::is_same_v<decltype(&Prc_UpdateCmnDModeArea), PFN_Prc_UpdateCmnDModeArea>);
static_assert(std::is_same_v<decltype(&Prc_MergeDMode), PFN_Prc_MergeDMode>);
static_assert(std::is_same_v<decltype(&Prc_NormalizeDMode), PFN_Prc_NormalizeDMode>);
static_assert(std::is_same_v<decltype(&Prc_DeviceCapabilities), PFN_Prc_DeviceCapabilities>);
static_assert(std::is_same_v<decltype(&Prc_GetDefaultInPaperKey), PFN_Prc_GetDefaultInPaperKey>);
static_assert(std::is_same_v<decltype(&GetCompanyName), PFN_GetCompanyName>);
static_assert(std::is_same_v<decltype(&GetImgResInst), PFN_GetImgResInst>);
static_assert(std::is_same_v<decltype(&SetUIAesKeyInfo), PFN_SetUIAesKeyInfo>);
static_assert(std::is_same_v<decltype(&ReplaceDlgDispString), PFN_ReplaceDlgDispString>);
static_assert(std::is_same_v<decltype(&ReplaceDlgDispStringCmnItem), PFN_ReplaceDlgDispStringCmnItem>);
static_assert(std::is_same_v<decltype(&SetDispStringSingle), PFN_SetDispStringSingle>);
static_assert(std::is_same_v<decltype(&DispHintControl), PFN_DispHintControl>);
static_assert(std::is_same_v<decltype(&StoreStopIconRectExp), PFN_StoreStopIconRectExp>);
static_assert(std::is_same_v<decltype(&CreateToolWnd), PFN_CreateToolWnd>);
static_assert(std::is_same_v<decltype(&ReqDrawStopInfoIconExp), PFN_ReqDrawStopInfoIconExp>);
static_assert(std::is_same_v<decltype(&Popup_FaxSendToDlg), PFN_Popup_FaxSendToDlg>);

UiModule g_UiModule = {};

namespace {

constexpr const char *kDeviceProcNames[DDPROC_SLOT_COUNT] = {DDPROC_SLOT_NAMES};

// Set by the attach; cleared by the first reader of the slot table, which
// binds the device library, or by the detach.
std::atomic<bool> g_bDeviceBindPending{false};
std::mutex g_DeviceBindLock;

}  // namespace

void Ui_LoadDeviceLibrary(HMODULE hModule) {
  if (g_UiModule.DeviceProcs.hModule) return;  // bound once per process
  HMODULE hDevice = Mod_LoadSibling(hModule, u"TAVLIN_D.DLL");
  if (!hDevice) return;
  for (int i = 0; i < DDPROC_SLOT_COUNT; ++i)
    g_UiModule.DeviceProcs.Slots[i] = GetProcAddress(hDevice, kDeviceProcNames[i]);
  g_UiModule.DeviceProcs.hModule = hDevice;
}

const DeviceProcTable &Ui_DeviceProcs() {
  if (g_bDeviceBindPending.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(g_DeviceBindLock);
    if (g_bDeviceBindPending.load(std::memory_order_relaxed)) {
      Ui_LoadDeviceLibrary(g_UiModule.hModule);
      g_bDeviceBindPending.store(false, std::memory_order_release);
    }
  }
  return g_UiModule.DeviceProcs;
}

// The handle is forgotten with the library: the module data outlive a detach
// when the image stays mapped, and a later attach must bind anew rather than
// keep (and at its own detach free) a handle that may by then name another
// module.
void Ui_FreeDeviceLibrary() {
  if (!g_UiModule.DeviceProcs.hModule) return;
  FreeLibrary(g_UiModule.DeviceProcs.hModule);
  g_UiModule.DeviceProcs.hModule = nullptr;
  memset(g_UiModule.DeviceProcs.Slots, 0, sizeof(g_UiModule.DeviceProcs.Slots));
}

void Ui_ModuleStartup(HMODULE hModule) {
  g_UiModule.hModule = hModule;
  // Only this library honours the model's "Enable_JALocale"; the tab-paper
  // features are off on Windows NT 6.0 and later, as in every 64-bit library.
  g_DevModelOptions.bAcceptJaLocale = TRUE;
  g_DevModelOptions.bTabPaperOffOnNt6 = TRUE;
  // The images and dialog templates, the message and hint blocks, like the
  // pages' and dialogs' texts, come at their first use: a print job needs
  // none of them. So does the font library, which the default record's font
  // substitutes, the font dialog and the device library's defaults read: it
  // is held from that first use on.
  Ui_DeferResourceLibraries(hModule);
  Ui_ResetPageRangeLimits();
  Cst_ResetEngineState();
  Ui_LoadDeviceDataTables(hModule);
  // The device library is bound by the first reader of its slots: a print
  // job asks it nothing unless it asks the printer's capabilities.
  g_bDeviceBindPending.store(true, std::memory_order_release);
  // The binding edge of the default settings is chosen now, from the record
  // start-up made; the constraint engine's rule file, feature table and rule
  // binding, which only the pages and dialogs read, wait for their first use
  // and are built on that choice. So do the driver's and the command-template
  // file's versions, which only the version page, the presets and the
  // settings files show.
  Cst_SelectBindingEdgeFeature();
  Ui_DeferUiStartup(hModule);
}

void Ui_CompleteUiStartup(HMODULE hModule) {
  memset(g_CstFileHeader, 0, sizeof(g_CstFileHeader));
  Cst_LoadRuleFile(hModule, g_CstFileHeader);
  // The feature table offers every feature to the device library: after
  // binding. Its binding-edge row takes the edge chosen at start-up.
  Cst_BuildFeatureTable();
  Cst_BindRules();
  Ui_ReadDriverVersion(hModule);
  Ui_ReadCommandVersion(hModule);
  Ui_SetConstraintVersion(g_CstFileHeader);
}

void Ui_ModuleShutdown() {
  Ui_CancelDeferredLoads();
  Ui_FreeMessageTables();
  Hint_FreeHintLists();
  Cst_ClearForbiddenItemTips();
  Hint_DestroyStopIconTooltips();
  if (g_UiModule.hImgRes) FreeLibrary(g_UiModule.hImgRes);
  if (g_UiModule.hDlgRes) FreeLibrary(g_UiModule.hDlgRes);
  g_UiModule.hImgRes = nullptr;
  g_UiModule.hDlgRes = nullptr;
  Cst_FreeRuleArrays();
  Cst_FreeRuleMap();
  Ui_FreeDeviceDataTables();
  Cst_FreeFeatureTable();
  Sprinst_FreeErrorMessages();
  g_bDeviceBindPending.store(false, std::memory_order_release);
  Ui_FreeDeviceLibrary();
  if (g_UiModule.hFonts) FreeLibrary(g_UiModule.hFonts);
  g_UiModule.hFonts = nullptr;
}

BOOL Ui_ProcessAttachDetach(HMODULE hModule, DWORD dwReason) {
  if (dwReason == DLL_PROCESS_ATTACH)
    Ui_ModuleStartup(hModule);
  else if (dwReason == DLL_PROCESS_DETACH)
    Ui_ModuleShutdown();
  return TRUE;
}

BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) { return Ui_ProcessAttachDetach(hInstance, dwReason); }

WORD Prc_GetDriverVersion(void) { return UI_DRIVER_VERSION; }

DWORD Prc_GetDefaultInPaperKey(LPSTR pszBuffer, DWORD cbBuffer) {
  char szKey[OPTION_KEY_SIZE];
  Ui_GetLocaleDefaultPaperKey(g_pDeviceModel, szKey, sizeof(szKey));
  const size_t cchKey = strnlen(szKey, sizeof(szKey) - 1);
  if (pszBuffer && cbBuffer > 0) {
    memset(pszBuffer, 0, cbBuffer);
    memcpy(pszBuffer, szKey, cchKey < cbBuffer ? cchKey : cbBuffer);
    pszBuffer[cbBuffer - 1] = 0;
  }
  return static_cast<DWORD>(cchKey + 1);
}

void GetCompanyName(LPWSTR pszBuffer, DWORD cchBuffer) {
  if (!pszBuffer || cchBuffer == 0) return;
  memset(pszBuffer, 0, cchBuffer * sizeof(WCHAR));
  for (DWORD i = 0; i + 1 < cchBuffer && i < REG_COMPANY_NAME_CCH && CompanyName[i]; ++i) pszBuffer[i] = CompanyName[i];
}

HMODULE GetImgResInst(void) {
  Ui_EnsureUiLoaded();
  return g_UiModule.hImgRes;
}

BOOL SetUIAesKeyInfo(HANDLE hPrinter) {
  Ui_EnsureUiLoaded();
  return Crypt_SetUIAesKeyInfo(hPrinter);
}
