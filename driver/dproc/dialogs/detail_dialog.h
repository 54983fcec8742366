// What every detail dialog of the document pages runs before its own
// handlers: the device-dependent library's hook, the combo pre-processor,
// and help for F1 and the context menu from the dialog's help map.
#pragma once

#include <win/windows.h>

#include "page_context.h"

// The device-dependent library's hook (Page_RunDeviceHook): TRUE with its
// result when it handled the message; else the combo pre-processor sees it.
BOOL Dlg_RunCommonSteps(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR *pResult);
// WM_HELP and WM_CONTEXTMENU with the pairs (control, help id) ending in
// 0, 0; TRUE when the message was one of them.
BOOL Dlg_HandleHelpMessage(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD *pHelpMap);
// The page context stored in the dialog at WM_INITDIALOG; null before.
PageContext *Dlg_GetContext(HWND hDlg);
