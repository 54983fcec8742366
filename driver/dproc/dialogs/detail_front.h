// What every detail dialog does before its own handlers: the device
// library's dialog hook (a message it handles ends there), the combo
// pre-processor, F1 and context-menu help from the dialog's help map; and
// the small steps the dialogs share around the cancel backup.
#pragma once

#include <win/windows.h>

#include "page_context.h"

// Runs the front for a message. TRUE when the message is answered, with the
// procedure's result in *pResult; FALSE when the dialog's own switch goes on.
// pHelpMap: pairs (control, help id) ending in 0, 0.
BOOL Dlg_RunDetailFront(int nTemplateId, const DWORD *pHelpMap, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                        INT_PTR *pResult);

// The context of the dialog: at WM_INITDIALOG the parameter, which is stored
// in DWLP_USER; later the stored one (null before WM_INITDIALOG).
PageContext *Dlg_DetailContext(HWND hDlg, UINT uMsg, LPARAM lParam);
// The page context stored in the dialog at WM_INITDIALOG; null before.
PageContext *Dlg_GetContext(HWND hDlg);

// DoConstraints (0, dialog, tooltip window, control, -1) and
// DispHintControl (dialog, context, template), through the page hooks so that
// a host or a test sees each call.
int Dlg_CheckConstraints(HWND hDlg, HWND hTooltip, int nControl);
void Dlg_ShowHints(HWND hDlg, PageContext *pPage, int nTemplateId);

// The constraint engine's answers that undo a change (100 refused, 101
// conflict).
BOOL Dlg_IsRefused(int nResult);

// Copies the record being edited into the sheet's cancel backup.
void Dlg_TakeCancelBackup(const PageContext *pPage);
// Copies the backup back whole and ends the dialog with 2.
void Dlg_CancelDetail(HWND hDlg, const PageContext *pPage);

// Disables the controls of the list when the user may not change the
// document's settings.
void Dlg_DisableWithoutRights(HWND hDlg, const PageContext *pPage, const int *pIds, int nCount);
template <int N>
void Dlg_DisableWithoutRights(HWND hDlg, const PageContext *pPage, const int (&ids)[N]) {
  Dlg_DisableWithoutRights(hDlg, pPage, ids, N);
}
