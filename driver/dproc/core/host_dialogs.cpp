// The dialogs the host program opens on its own that the library does not
// export: a table by name, reached through one lookup entry.
#include <cstring>
#include <type_traits>

#include "auth/auth_dialogs.h"
#include "dialogs/custom_paper_dialog.h"
#include "dialogs/identity.h"
#include "dialogs/manage_profiles.h"
#include "dialogs/quality_dialogs.h"
#include "dproc.h"
#include "overlay/manage_forms.h"
#include "overlay/overlay_info.h"
#include "pages/version.h"
#include "presets/preset_dialogs.h"
#include "watermark/watermark_dialog.h"

static_assert(std::is_same_v<decltype(&Ui_FindDialogForHost), PFN_Ui_FindDialogForHost>);

namespace {

struct HostDialog {
  const char *pszName;
  HostDialogEntry Entry;
};

// Each dialog that is neither exported nor a page joins this table; a
// dialog built in memory comes with its runner.
const HostDialog kHostDialogs[] = {
    {"Dlg_FontSettingProc", {Dlg_FontSettingProc, nullptr}},
    {"Dlg_IcmSettingProc", {Dlg_IcmSettingProc, nullptr}},
    {"Dlg_ColorAdjustProc", {Dlg_ColorAdjustProc, nullptr}},
    {"Dlg_ManageProfileProc", {Dlg_ManageProfileProc, nullptr}},
    {"Dlg_ManageProfileShortProc", {Dlg_ManageProfileShortProc, nullptr}},
    {"Page_CustomPaperDlgProc", {Page_CustomPaperDlgProc, nullptr}},
    {"Dlg_UserAuthenticationSettingProc", {Dlg_UserAuthenticationSettingProc, nullptr}},
    {"Dlg_EmailAddressSettingProc", {Dlg_EmailAddressSettingProc, nullptr}},
    {"Dlg_AccountTrackSettingProc", {Dlg_AccountTrackSettingProc, nullptr}},
    {"Dlg_VersionInfoProc", {Dlg_VersionInfoProc, nullptr}},
    {"Wm_WatermarkDlgProc", {Wm_WatermarkDlgProc, Wm_RunWatermarkDialogForHost}},
    {"Ovl_OverlayInfoDlgProc", {Ovl_OverlayInfoDlgProc, Ovl_RunOverlayInfoForHost}},
    {"Ovl_ManageFormsDlgProc", {Ovl_ManageFormsDlgProc, Ovl_RunManageFormsForHost}},
    {"Auth_AuthDepartmentDlgProc", {Auth_AuthDepartmentDlgProc, nullptr}},
    {"Auth_ServerSettingDlgProc", {Auth_ServerSettingDlgProc, nullptr}},
    {"Auth_UserSettingDlgProc", {Auth_UserSettingDlgProc, nullptr}},
    {"Es_OptionDlgProc", {Es_OptionDlgProc, Es_RunOptionDialogForHost}},
    {"Es_SaveDlgProc", {Es_SaveDlgProc, Es_RunSaveDialogForHost}},
    {"Es_EditDlgProc", {Es_EditDlgProc, Es_RunEditDialogForHost}},
    {"Es_PresetFileHookProc", {reinterpret_cast<DLGPROC>(Es_PresetFileHookProc), Es_RunPresetFileDialogForHost}},
    {"middle-server", {nullptr, Auth_RunMiddleServerDialogForHost}},
};

}  // namespace

BOOL Ui_FindDialogForHost(LPCSTR pszName, HostDialogEntry *pEntry) {
  Ui_EnsureUiLoaded();
  if (!pEntry) return FALSE;
  *pEntry = HostDialogEntry{};
  if (!pszName) return FALSE;
  for (const HostDialog &dialog : kHostDialogs) {
    if (strcmp(dialog.pszName, pszName) != 0) continue;
    *pEntry = dialog.Entry;
    return TRUE;
  }
  return FALSE;
}
