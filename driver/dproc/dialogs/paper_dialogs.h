// The paper dialogs of the Basics page: the User Defined Paper dialog, the
// Paper Setting dialog (media per tray) and the automatic-tray dialog (media
// of the automatic selection). Each takes the page context as its init
// parameter and ends with 1 (OK) or 2 (Cancel).
#pragma once

#include <win/windows.h>

#define DLG_TEMPLATE_PAPER_SETTING 130
#define DLG_TEMPLATE_USER_PAPER 151
#define DLG_TEMPLATE_AUTO_TRAY_MEDIA 164

extern "C" {
DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_UserPaperProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_PaperSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_AutoTrayMediaProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
}
