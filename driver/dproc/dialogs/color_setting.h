// The Color Setting dialog: its template by the model's dialog type and the
// kind of sheet, and the procedure it runs under.
#pragma once

#include <win/windows.h>

#include "page_context.h"

// The template of the Color Setting dialog for the model's Dlg_ColorSetting
// type, one per type for the printer interface's own sheet and one for a
// hosting core driver's sheet: type 1 123/122, 3 123/128, 4 2506/2505,
// 5 2508/2507, 6 2530/2529, any other 125/124.
int Ui_GetColorSettingTemplate(int nDialogType, BOOL bPluginHost);

// The dialog opened from the template library with MyDialogBox and the page
// context as its parameter; -1 when it cannot be created.
INT_PTR Ui_ColorSettingDialog(HWND hOwner, PageContext *pPage);

// The dialog's procedure (WM_INITDIALOG parameter: the page context, kept in
// DWLP_USER). Every message goes to the combo pre-processor, then to the
// device-dependent library's DDProc_DlgProc with the template's number (its
// answer stands when it handled the message), then: help by the controls'
// table, the Help button (context 6632 on the printer interface's sheet, 6633
// on a core driver's), Download Manager (a warning, entries 8 and 410, when
// the tool cannot be started), Manage Profiles (template 2524 for models of
// dialog type 2, else 126; after its OK, WM_USER + 100 to this dialog so that
// the profile choices are reloaded), OK and Cancel. Opening it loads the
// sheet's resident profile lists that are not loaded yet; those it loaded go
// when it is destroyed.
INT_PTR CALLBACK Dlg_ColorSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
