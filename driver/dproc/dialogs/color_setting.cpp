// The Color Setting dialog: the template by the model's dialog type and the
// kind of sheet, and the procedure it runs under.
#include "dialogs/color_setting.h"

#include "combo_hook.h"
#include "core/dialog_helpers.h"
#include "ddproc_exports.h"
#include "dialogs/download_tool.h"
#include "dialogs/manage_profiles.h"
#include "dialogs/resident_profiles.h"
#include "queries.h"
#include "dproc.h"
#include "ui_queries.h"

namespace {

struct ColorSettingTemplates {
  int nDialogType;
  int nStandAlone, nPluginHost;
};

constexpr ColorSettingTemplates kTemplates[] = {
    {1, 123, 122}, {3, 123, 128}, {4, 2506, 2505}, {5, 2508, 2507}, {6, 2530, 2529},
};
constexpr ColorSettingTemplates kOtherTypes = {0, 125, 124};

constexpr int kHelpButton = 9, kDownloadButton = 1393, kManageButton = 1528;

// Control -> help context of every Color Setting template.
constexpr DWORD kNone = DWORD(-1);
constexpr DWORD kColorSettingHelp[] = {
    1501, 6640, 1502, 6650, 1503, 6650, 1504, 6650, 1468, 6660, 1402, 6660, 1354, 6660, 1469, 6670, 1403, 6670,
    1335, 6670, 1471, 6675, 1505, 6675, 1332, 6675, 1506, 6680, 1507, 6690, 1508, 6690, 1509, 6690, 1465, 6700,
    1400, 6700, 1353, 6700, 1466, 6710, 1401, 6710, 1334, 6710, 1467, 6720, 1510, 6720, 1330, 6720, 1473, 6730,
    1477, 6780, 1475, 6790, 1069, kNone, 1032, 9510, 1632, 6634, 1636, 6634, 1634, 6634, 1597, 6860, 1601, 6860,
    1599, 6860, 1589, 6865, 1594, 6865, 1592, 6865, 1511, 6740, 1512, 6740, 1513, 6740, 1514, 6750, 1515, 6750,
    1516, 6750, 1517, 6760, 1518, 6760, 1519, 6760, 1582, 6870, 1587, 6870, 1584, 6870, 1520, 6770, 1521, 6770,
    1522, 6770, 1523, kNone, 1398, 6810, 1482, 6810, 1524, 6810, 1526, 6830, 1527, 6830, 1625, 6855, 1629, 6855,
    1627, 6855, 1630, kNone, 1408, 6820, 1486, 6820, 1525, 6820, 1529, 6850, 1528, 6850, 1530, 6840, 1393, 6840,
    2509, 6677, 2510, 6721, 2511, 6771, 0, 0};

// The resident lists this dialog loaded (one Color Setting dialog is open at
// a time).
bool g_bResidentLoaded[PROFILE_KINDS];

void ReleaseResidentLists(PageWorkArea *pWork) {
  for (int k = 0; k < PROFILE_KINDS; ++k) {
    if (pWork && g_bResidentLoaded[k]) Dlg_FreeProfileList(&pWork->Profiles[PROFILES_RESIDENT_RGB + k]);
    g_bResidentLoaded[k] = false;
  }
}

int ModelDialogType() { return g_pDeviceModel ? g_pDeviceModel->Dlg_ColorSetting : 0; }

bool IsPluginHost(const PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  return forms.pPrimary || forms.pSecondary;
}

}  // namespace

int Ui_GetColorSettingTemplate(int nDialogType, BOOL bPluginHost) {
  const ColorSettingTemplates *pRow = &kOtherTypes;
  for (const ColorSettingTemplates &row : kTemplates)
    if (row.nDialogType == nDialogType) pRow = &row;
  return bPluginHost ? pRow->nPluginHost : pRow->nStandAlone;
}

INT_PTR Ui_ColorSettingDialog(HWND hOwner, PageContext *pPage) {
  return MyDialogBox(g_UiModule.hDlgRes, hOwner, Ui_GetColorSettingTemplate(ModelDialogType(), IsPluginHost(pPage)),
                     Dlg_ColorSettingProc, reinterpret_cast<LPARAM>(pPage));
}

INT_PTR CALLBACK Dlg_ColorSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_ComboHookProc(hDlg, uMsg, wParam, lParam);
  // The page context: the initialisation parameter, then the dialog's own.
  const PageContext *pPage = uMsg == WM_INITDIALOG ? reinterpret_cast<const PageContext *>(lParam)
                                                   : reinterpret_cast<const PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER));
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  if (uMsg == WM_INITDIALOG) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    // The resident lists the device-dependent library offers: the sheet's
    // when it has them, else loaded for this dialog and released with it.
    for (int k = 0; k < PROFILE_KINDS; ++k)
      g_bResidentLoaded[k] = pWork && !pWork->Profiles[PROFILES_RESIDENT_RGB + k].pEntries;
    Dlg_EnsureResidentProfiles(Ui_GetPrinterHandle(pPage), pWork);
  }
  const bool bPluginHost = IsPluginHost(pPage);
  if (auto pfnDlgProc = reinterpret_cast<PFN_DDProc_DlgProc>(Ui_DeviceProcs().Slots[DDPROC_SLOT_DLG_PROC])) {
    BOOL bHandled = FALSE;
    // Before WM_INITDIALOG there is no page context yet: the dialog's own
    // identifier, its template's number, tells the kind of sheet.
    const LONG_PTR nOwnId = pPage ? 0 : GetWindowLongPtrW(hDlg, GWLP_ID);
    const int nTemplate = nOwnId > 0 ? int(nOwnId) : Ui_GetColorSettingTemplate(ModelDialogType(), bPluginHost);
    const INT_PTR result = pfnDlgProc(nTemplate, hDlg, uMsg, wParam, lParam, &bHandled);
    if (uMsg == WM_DESTROY) ReleaseResidentLists(pWork);
    if (bHandled) return result;
  } else if (uMsg == WM_DESTROY) {
    ReleaseResidentLists(pWork);
  }
  switch (uMsg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_HELP:
      if (lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(kColorSettingHelp));
      return TRUE;
    case WM_CONTEXTMENU:
      Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kColorSettingHelp));
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
        case IDCANCEL:
          EndDialog(hDlg, INT_PTR(wParam));
          return TRUE;
        case kHelpButton:
          Ui_ShowHelp(hDlg, HELP_CONTEXT, bPluginHost ? 6633 : 6632);
          return TRUE;
        case kDownloadButton:
          if (!Dlg_StartDLManager()) Ui_MessageBoxStr(hDlg, 8, 410, 0, MB_ICONWARNING, 0, 0);
          return TRUE;
        case kManageButton: {
          const int nTemplate = ModelDialogType() == 2 ? DLG_TEMPLATE_MANAGE_PROFILES_SHORT : DLG_TEMPLATE_MANAGE_PROFILES;
          const DLGPROC pfnProc = nTemplate == DLG_TEMPLATE_MANAGE_PROFILES ? Dlg_ManageProfileProc : Dlg_ManageProfileShortProc;
          // The device-dependent library reloads its profile choices from the
          // resident lists the dialog's OK stored.
          if (MyDialogBox(g_UiModule.hDlgRes, hDlg, nTemplate, pfnProc, reinterpret_cast<LPARAM>(pPage)) == IDOK)
            SendMessageW(hDlg, WM_USER + 100, 0, 0);
          return TRUE;
        }
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
