// The Custom Paper Setting dialog of the printer sheet: the printer's list of
// up to ten named custom paper sizes, edited in a working list and stored in
// "CustomPaperData" with one print-server form per entry at OK.
#pragma once

#include <win/commctrl.h>
#include <win/windows.h>

#include "custom_paper.h"
#include "page_context.h"

#define CUSTOM_PAPER_DIALOG 115
#define CUSTOM_PAPER_FIRST_ID 512
#define CUSTOM_PAPER_LAST_ID 522
// The message shown when the list cannot be stored (MessageStr entry).
#define CUSTOM_PAPER_SAVE_FAILED_MESSAGE 335

// The dialog procedure (template 115; lParam of WM_INITDIALOG: the page context).
INT_PTR CALLBACK Page_CustomPaperDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The steps of the dialog, each on the dialog window.
void Page_InitCustomPaperDlg(HWND hDlg, PageContext *pPage);
INT_PTR Page_CustomPaperOnCommand(HWND hDlg, WPARAM wParam, LPARAM lParam);
void Page_CustomPaperSpinDelta(HWND hDlg, PageContext *pPage, NMUPDOWN *pUpDown);
void Page_CustomPaperWidthChanged(HWND hDlg, PageContext *pPage);
void Page_CustomPaperLengthChanged(HWND hDlg, PageContext *pPage);
void Page_CustomPaperSelChanged(HWND hDlg, PageContext *pPage);
void Page_AddCustomPaper(HWND hDlg, PageContext *pPage);
void Page_DeleteCustomPaper(HWND hDlg, PageContext *pPage);
void Page_CustomPaperOk(HWND hDlg, PageContext *pPage);
void Page_SwitchCustomPaperUnit(HWND hDlg, PageContext *pPage, int nRadioId);
// 1 when the entry being edited may be left (or none is edited); 0 after a
// message, with *pnControl the control that failed.
int Page_ValidateCustomPaperEntry(HWND hDlg, PageContext *pPage, int *pnControl);
// 1 when the name is used by no standard or output paper of the model (case
// ignored), by no other entry of the list and, unless the sheet-mode flag is
// set, by no print-server form of the printer other than those of the stored
// list.
int Page_IsCustomPaperNameFree(HWND hDlg, PageContext *pPage, int nOwnIndex, LPCWSTR pszName);

// The list's text of an entry: its name, a tab and its size in its unit.
void Page_FormatCustomPaperItem(const CustomPaperEntry *pEntry, LPWSTR pszText, int cchText);
// The list's current selection's entry, or null.
CustomPaperEntry *Page_GetCurrentCustomPaper(HWND hDlg);

// The smaller steps on the entry being edited (the remembered selection).
void Page_SetCustomPaperRangeLabels(HWND hDlg, PageContext *pPage);
void Page_ShowCustomPaperWidth(HWND hDlg, PageContext *pPage);
void Page_ShowCustomPaperLength(HWND hDlg, PageContext *pPage);
void Page_ShowCustomPaperUnit(HWND hDlg, PageContext *pPage);
void Page_EnableCustomPaperFields(HWND hDlg, PageContext *pPage);
void Page_UpdateCustomPaperButtons(HWND hDlg, PageContext *pPage);
void Page_StoreCustomPaperName(HWND hDlg, PageContext *pPage);
void Page_StoreCustomPaperWidth(HWND hDlg, PageContext *pPage);
void Page_StoreCustomPaperLength(HWND hDlg, PageContext *pPage);
void Page_RefreshCustomPaperItem(HWND hDlg, PageContext *pPage);
// The size field's text taken back in the unit's display unit, within the
// range (tenths of a millimetre); thousandths of a millimetre.
int32_t Page_ClampUnitText(HWND hDlg, void *pReserved, int nMin, int nMax, BOOL bInch, int nControlId);

// The numbers of the size fields. Display units: UNIT_MM (normal) or
// UNIT_TENTH_MM (fine) for millimetres, UNIT_HUNDREDTH_IN (normal) or
// UNIT_THOUSANDTH_IN (fine) for inches. Sizes in thousandths of a
// millimetre, the range (nMin, nMax) in tenths.
int Page_CustomPaperDisplayUnit(int nUnit);  // the entry unit (0 mm, 1 inch) at the model's precision
// The number the field shows for a stored size, in display units.
int Page_CustomPaperShownValue(int32_t nSize, int nMin, int nMax, int nDisplayUnit);
// That number as the field's text.
void Page_FormatCustomPaperValue(int nValue, int nDisplayUnit, LPWSTR pszText, int cchText);
// The size stored for a typed text (an empty text counts as "0").
int32_t Page_CustomPaperStoredSize(LPCWSTR pszText, int nMin, int nMax, int nDisplayUnit);
// The typed text taken back within the range, as a size.
int32_t Page_CustomPaperClampedSize(LPCWSTR pszText, int nMin, int nMax, int nDisplayUnit);
