// The combo pre-processor of the pages and dialogs and the full-text
// subclass of one combo box.
#pragma once

#include <win/windows.h>

#define COMBO_LIST_TIMER_MS 100
#define COMBO_ITEM_TEXT_CCH 256
#define IDC_PRINT_TYPE_LIST 1286  // the Layout page's print-type list: its item data are list values

// Every message of a page or dialog, before its own handling (the result is
// not used). WM_INITDIALOG: the extended keyboard interface for every
// drop-down combo. WM_COMMAND: CBN_SELCHANGE places the pointer, CBN_DROPDOWN
// starts the open list's 100 ms timer, CBN_CLOSEUP stops it and removes the
// list's tip; then Ui_RestoreComboSelection. WM_DESTROY of the dialog whose
// list is open stops its timer and removes the tip.
void Ui_ComboHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Keeps the selection of an extended-interface combo (lParam) when its list
// opens and posts it back when the list is cancelled.
void Ui_RestoreComboSelection(HWND hDlg, WPARAM wParam, LPARAM lParam);
// The open list's timer: the forbidden-item text of the highlighted item in
// a tracking tip beside it, or no tip.
void CALLBACK Ui_ComboListTimerProc(HWND hDlg, UINT uMsg, UINT_PTR idTimer, DWORD dwTime);
// Before Windows 2000 only: the pointer follows keyboard selection in an
// open list.
void Ui_PlaceCursorOnComboItem(HWND hDlg, int nControlId);
// Subclass procedure of one combo box: the full text of the selected item
// beside its open list. The page keeps the previous procedure, the control
// id and the tip in its work area.
LRESULT CALLBACK Ui_FullTextComboProc(HWND hCombo, UINT uMsg, WPARAM wParam, LPARAM lParam);
void Ui_TrackComboItemText(HWND hCombo, HWND hList, HWND hTooltip);
