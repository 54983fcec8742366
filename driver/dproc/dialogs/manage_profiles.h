// The Color Profile Management dialog, opened by the Color Setting dialog's
// Manage Profiles button: template 126 (the printer's profiles beside the
// driver's lists) and, for models of colour dialog type 2, template 2524.
#pragma once

#include <win/windows.h>

#define DLG_TEMPLATE_MANAGE_PROFILES 126
#define DLG_TEMPLATE_MANAGE_PROFILES_SHORT 2524

// The procedures of the two templates (WM_INITDIALOG parameter: the page
// context); each ends with 1 (OK: the lists stored) or 2 (Cancel).
INT_PTR CALLBACK Dlg_ManageProfileProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_ManageProfileShortProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
