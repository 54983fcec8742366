// Process attach and detach of the device-dependent library, the module data
// it reads from TAVLIN_D.XDT, its constant exports and the dialog dispatcher
// behind DDProc_DlgProc.
#include <atomic>
#include <initializer_list>
#include <mutex>
#include <type_traits>

#include "ddproc.h"
#include "ddproc_exports.h"
#include "default_oemdev.h"
#include "dialogs/color_setting_procs.h"
#include "dialogs/color_tables.h"
#include "dialogs/media_type.h"
#include "module_path.h"
#include "queries/mib_tables.h"
#include "snmp_api.h"
#include "ui_queries.h"

// The exports keep the procedure types their callers bind them with.
static_assert(std::is_same_v<decltype(&DDProc_DlgProc), PFN_DDProc_DlgProc>);

DdModule g_DdModule = {};
DdDialogProc g_DdDialogProcs[DD_DIALOG_KINDS] = {nullptr, Dd_ColorSettingProc, Dd_ColorSetting123Proc,
                                                 Dd_ColorSetting123V3Proc, Dd_ConfigurePageHook};
static_assert(DD_DIALOG_COLOR == 1 && DD_DIALOG_COLOR_123 == 2 && DD_DIALOG_COLOR_123_V3 == 3);
static_assert(DD_DIALOG_CONFIGURE == 4);

void Dd_LoadModuleData(HMODULE hModule) {
  Dd_ResetTables();
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return;
  DeviceModel *pModel = Dev_LoadDeviceModel(pFile);
  if (!pModel) {
    Xdt_Close(pFile);
    return;
  }
  g_DdModule.pModel = pModel;
  g_pDeviceModel = pModel;  // the common helpers read the library's model
  Odm_BuildDefaultOemDev(pFile, pModel, 1, nullptr, hModule, u"TAVLIN_F.dll");
  Dev_ApplyLocaleDefaults(pFile, nullptr);
  Dd_LoadDispStrings(pFile, "Property_0", g_DdDispStr_Property_0);
  Dd_LoadDispStrings(pFile, "Dlg_ColorSetting", g_DdDispStr_Dlg_ColorSetting);
  Dd_LoadOptionTables(pFile);
  Dd_LoadDispStrings(pFile, "Dlg_PaperSourceTraySetting", g_DdDispStr_Dlg_PaperSourceTraySetting);
  Dd_ApplyMediaHeadings();
  g_DdModule.pMediaTypeLists = Dev_BuildMediaTypeLists(pFile, pModel);
  for (int nGroup : {1, 2, 4}) Dd_LoadDestinationTable(pFile, nGroup);
  Xdt_Close(pFile);
}

BOOL Dd_ProcessAttach(HMODULE hModule) {
  g_DdModule.hModule = hModule;
  Dd_ReadSettings(hModule);
  Snmp_SetAgentPort(Dd_GetAgentPort());
  Mib_BuildTables(Dd_GetDevicePrivateArc());
  Snmp_BindApi();
  g_DdModule.hDlgRes = Mod_LoadSibling(hModule, u"TAVLIN_S.DLL");
  Dd_LoadModuleData(hModule);
  return TRUE;  // attach never fails, whatever could not be loaded
}

void Dd_ProcessDetach() {
  Snmp_UnbindApi();
  if (g_DdModule.hDlgRes) FreeLibrary(g_DdModule.hDlgRes);
  g_DdModule.hDlgRes = nullptr;
  if (g_pDeviceModel == g_DdModule.pModel) g_pDeviceModel = nullptr;
  Dev_FreeDeviceModel(g_DdModule.pModel);
  g_DdModule.pModel = nullptr;
  Dev_FreeMediaTypeLists(g_DdModule.pMediaTypeLists);
  g_DdModule.pMediaTypeLists = nullptr;
}

namespace {

// The module whose attach DllMain left to the first export; null when none is left.
std::atomic<HMODULE> g_hPendingAttach{nullptr};
std::mutex g_AttachLock;

}  // namespace

void Dd_EnsureAttached() {
  if (!g_hPendingAttach.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(g_AttachLock);
  const HMODULE hModule = g_hPendingAttach.load(std::memory_order_relaxed);
  if (!hModule) return;  // another thread attached meanwhile
  Dd_ProcessAttach(hModule);
  g_hPendingAttach.store(nullptr, std::memory_order_release);
}

extern "C" DECLSPEC_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    g_DdModule.hModule = hInstance;
    g_hPendingAttach.store(hInstance, std::memory_order_release);
    return TRUE;  // attach never fails, whatever could not be loaded
  }
  if (dwReason == DLL_PROCESS_DETACH) {
    std::lock_guard<std::mutex> lock(g_AttachLock);
    // Never attached in full: nothing was loaded that must be given back.
    if (g_hPendingAttach.exchange(nullptr, std::memory_order_acq_rel) == nullptr) Dd_ProcessDetach();
  }
  return TRUE;
}

// ---- constant exports: this model has no extra feature-name tables

extern "C" DECLSPEC_EXPORT BOOL DDProc_IsEnableBdcLib(void) { return TRUE; }

extern "C" DECLSPEC_EXPORT void *DDProc_FeatureNameItemTable(void *) { return nullptr; }

extern "C" DECLSPEC_EXPORT void *DDProc_FeatureNameValuePtr(void *, void *, void *, void *) { return nullptr; }

// ---- the dialog dispatcher

DdDialogKind Dd_SelectDialog(int nTemplateId) {
  switch (nTemplateId) {
    case 122: case 124: case 125: case 128:
    case 2505: case 2506: case 2507: case 2508: case 2529: case 2530:
      return DD_DIALOG_COLOR;
    case 123:
      // Without a model the variant cannot be read: the common procedure.
      return g_DdModule.pModel && g_DdModule.pModel->Dlg_ColorSetting == 3 ? DD_DIALOG_COLOR_123_V3
                                                                           : DD_DIALOG_COLOR_123;
    case 156:
      return DD_DIALOG_CONFIGURE;
    default:
      return DD_DIALOG_NONE;
  }
}

extern "C" DECLSPEC_EXPORT INT_PTR DDProc_DlgProc(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam,
                                                  LPARAM lParam, BOOL *pbHandled) {
  Dd_EnsureAttached();
  const DdDialogKind kind = Dd_SelectDialog(nTemplateId);
  DdDialogProc pfnProc = kind == DD_DIALOG_NONE ? nullptr : g_DdDialogProcs[kind];
  if (!pfnProc) return 0;  // the caller's message: the flag stays as it is
  BOOL bHandled = FALSE;
  const INT_PTR result = pfnProc(nTemplateId, hDlg, uMsg, wParam, lParam, &bHandled);
  if (bHandled && pbHandled) *pbHandled = TRUE;
  return result;
}

// ---- media columns of the Media Type Setting dialog

BOOL Dd_IsMediaWeightColumnAvailable() {
  const DeviceModel *p = g_DdModule.pModel;
  return p && p->Dlg_MediaType != 2 && p->Dlg_MediaType != 3 && p->MediaWeight;
}

BOOL Dd_IsMediaColorColumnAvailable() {
  const DeviceModel *p = g_DdModule.pModel;
  return p && p->Dlg_MediaType != 3 && p->MediaColor;
}

BOOL Dd_IsMediaHoleColumnAvailable() {
  const DeviceModel *p = g_DdModule.pModel;
  return p && p->Dlg_MediaType != 3 && p->MediaPrePunched;
}
