// The Configure page's hook and the Media Type Setting dialog: the media the
// driver knows is loaded in each input tray of the printer (the tray entries
// of the sheet's device options), edited by hand.
#pragma once

#include <win/windows.h>

#include "page_context.h"

#define DD_MEDIA_TYPE_BUTTON 1847   // "Media Type Setting..." on the Configure page
#define DD_MEDIA_TYPE_HINT_ID 155   // the display-string and hint number of all three variants

// The template of a media dialog type (1 155, 2 165, 3 166); 0 for any other.
int Dd_MediaTypeTemplate(int nDialogType);

// The Configure page's hook (template 156): WM_COMMAND 1847 on a page that
// holds a page context opens the dialog. Returns 0 and never sets the
// handled flag, so that the page refreshes its tray list afterwards.
INT_PTR Dd_ConfigurePageHook(int nTemplateId, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL *pbHandled);

// Opens the dialog of the model's media dialog type through the
// user-interface library's MyDialogBox (loaded for the call, freed after);
// OK sends PSM_CHANGED to the page's parent. Nothing without the library,
// its export or a known type.
void Dd_OpenMediaTypeSetting(HWND hPage, PageContext *pPage);

// Moves the keyboard focus to a control of the dialog.
void Dd_FocusControl(HWND hDlg, int nControlId);

// The library's help beside it: the HTML help by context from Windows Vista
// on (pop-ups for controls are not shown there), else the WinHelp file.
BOOL Dd_ShowHelp(HWND hWnd, UINT uCommand, ULONG_PTR dwData);

// The columns of the tray list for a variant, by the model's features:
// tray, size, orientation, type always; weight, colour, hole as offered.
BOOL Dd_MediaTypeHasColumn(int nVariant, int nColumn);

extern "C" {
// The dialog procedures of the three variants (templates 155, 165, 166);
// the initialisation parameter is the page context.
DECLSPEC_EXPORT INT_PTR CALLBACK Dd_MediaTypeSettingProc1(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Dd_MediaTypeSettingProc2(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Dd_MediaTypeSettingProc3(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
}
