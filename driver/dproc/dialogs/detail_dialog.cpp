// The steps every detail dialog runs before its own handlers.
#include "dialogs/detail_dialog.h"

#include "core/combo_hook.h"
#include "core/queries.h"
#include <win/winhelp.h>

#include "dproc.h"
#include "sheet/page_skeleton.h"

// The device hook runs first, so a message it answers never reaches the combo pre-processor. On
// FALSE the pre-processor has already seen the message and the dialog's own handlers run next.
BOOL Dlg_RunCommonSteps(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR *pResult) {
  if (Page_RunDeviceHook(nTemplateId, hDlg, uMsg, wParam, lParam, pResult)) return TRUE;
  Ui_ComboHookProc(hDlg, uMsg, wParam, lParam);
  return FALSE;
}

BOOL Dlg_HandleHelpMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD *pHelpMap) {
  if (uMsg == WM_HELP) {
    // A WM_HELP without its HELPINFO shows no help but is still reported as handled.
    if (lParam)
      Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                  reinterpret_cast<ULONG_PTR>(pHelpMap));
    return TRUE;
  }
  if (uMsg == WM_CONTEXTMENU) {
    // For the context menu, wParam is the window that was clicked, so help goes to that control.
    Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pHelpMap));
    return TRUE;
  }
  return FALSE;
}

PageContext *Dlg_GetContext(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }
