// The Color Setting dialog: the template by the model's dialog type and the
// kind of sheet, and the procedure it runs under.
#include "dialogs/color_setting.h"

#include "core/dialog_helpers.h"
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

}  // namespace

int Ui_GetColorSettingTemplate(int nDialogType, BOOL bPluginHost) {
  const ColorSettingTemplates *pRow = &kOtherTypes;
  for (const ColorSettingTemplates &row : kTemplates)
    if (row.nDialogType == nDialogType) pRow = &row;
  return bPluginHost ? pRow->nPluginHost : pRow->nStandAlone;
}

INT_PTR Ui_ColorSettingDialog(HWND hOwner, PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  const BOOL bPluginHost = forms.pPrimary || forms.pSecondary;
  const int nType = g_pDeviceModel ? g_pDeviceModel->Dlg_ColorSetting : 0;
  return MyDialogBox(g_UiModule.hDlgRes, hOwner, Ui_GetColorSettingTemplate(nType, bPluginHost),
                     Dlg_ColorSettingProc, reinterpret_cast<LPARAM>(pPage));
}

INT_PTR CALLBACK Dlg_ColorSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(hDlg, INT_PTR(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
