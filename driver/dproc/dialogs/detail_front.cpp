// The front of the detail dialogs and their cancel backup.
#include "dialogs/detail_front.h"

#include <win/winhelp.h>

#include "combo_hook.h"
#include "constraints/engine.h"
#include "dproc.h"
#include "queries.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"

BOOL Dlg_RunDetailFront(int nTemplateId, const DWORD *pHelpMap, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                        INT_PTR *pResult) {
  *pResult = FALSE;
  // *pResult stays FALSE for a message the front passes on, unless the hook wrote to it before
  // returning FALSE.
  if (Page_RunDeviceHook(nTemplateId, hDlg, uMsg, wParam, lParam, pResult)) return TRUE;
  Ui_ComboHookProc(hDlg, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_HELP:
      // As with the context menu, a WM_HELP without HELPINFO still answers the message with TRUE.
      if (lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(pHelpMap));
      *pResult = TRUE;
      return TRUE;
    case WM_CONTEXTMENU:
      Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pHelpMap));
      *pResult = TRUE;
      return TRUE;
    default:
      return FALSE;
  }
}

PageContext *Dlg_DetailContext(HWND hDlg, UINT uMsg, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    // Storing the parameter here is what lets Dlg_GetContext find the context on every later
    // message.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    return reinterpret_cast<PageContext *>(lParam);
  }
  return Dlg_GetContext(hDlg);
}

PageContext *Dlg_GetContext(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

int Dlg_CheckConstraints(HWND hDlg, HWND hTooltip, int nControl) {
  // WORD keeps only the low 16 bits of the control id.
  return g_PageHooks.pfnDoConstraints(0, hDlg, hTooltip, WORD(nControl), -1, 0);
}

void Dlg_ShowHints(HWND hDlg, PageContext *pPage, int nTemplateId) {
  g_PageHooks.pfnDispHintControl(hDlg, pPage, nTemplateId);
}

// Any other engine result keeps the change.
BOOL Dlg_IsRefused(int nResult) { return nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT; }

void Dlg_TakeCancelBackup(const PageContext *pPage) {
  OEMDEV *pBackup = Ui_GetCancelBackup(pPage);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // If either record is missing, the backup keeps its old contents.
  if (pBackup && pRec) *pBackup = *pRec;
}

void Dlg_CancelDetail(HWND hDlg, const PageContext *pPage) {
  const OEMDEV *pBackup = Ui_GetCancelBackup(pPage);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  // The record is restored before EndDialog, back to the copy made by Dlg_TakeCancelBackup. The
  // dialog ends with IDCANCEL even when nothing could be restored.
  if (pBackup && pRec) *pRec = *pBackup;
  EndDialog(hDlg, IDCANCEL);
}

void Dlg_DisableWithoutRights(HWND hDlg, const PageContext *pPage, const int *pIds, int nCount) {
  // With rights, nothing changes; this never enables a control.
  if (Ui_CanChangeDocSettings(pPage)) return;
  for (int i = 0; i < nCount; ++i) EnableWindow(GetDlgItem(hDlg, pIds[i]), FALSE);
}
