// The text-fit diagnostic: measures whether the texts of a page's controls
// and the items of its combo and list boxes fit in the current font, and
// writes one line per control to the debugger output. A page or dialog runs
// it in place of help while left Shift, Ctrl and Alt are held and the
// printer's data "ClipTest" is nonzero.
#pragma once

#include <win/windows.h>

// Control kinds.
#define CLIP_KIND_BUTTON 1
#define CLIP_KIND_STATIC 2
#define CLIP_KIND_CHECKBOX 3
#define CLIP_KIND_RADIO 4
#define CLIP_KIND_GROUP 5
#define CLIP_KIND_COMBO_ITEM 6
#define CLIP_KIND_LIST_ITEM 7

// Report modes ("ClipTest"): 2 only controls that do not fit, short form;
// 3 every control, long form; 4 only controls that do not fit, long form;
// any other nonzero value every control, short form.
#define CLIP_MODE_MISFITS_SHORT 2
#define CLIP_MODE_ALL_LONG 3
#define CLIP_MODE_MISFITS_LONG 4

#define CLIP_TEXT_CCH 256  // characters of a text that are measured

// 0 unless VK_LSHIFT, VK_LCONTROL and VK_LMENU are all down; then the
// printer's 4-byte data "ClipTest", or 0 when it cannot be read.
int Ui_IsClipTestActive(void *pReserved, HANDLE hPrinter);
// The opening (bStart nonzero) or closing banner line with the page's name.
void Ui_ClipTestBanner(LPCWSTR pszName, BOOL bStart);
// One control of kinds 1 to 5: its window text, single '&' removed and
// "&&" read as '&'. A control that is not visible is skipped.
void Ui_ClipTestControlText(HWND hDlg, int nControlId, int nKind, LONG_PTR reserved, int nMode);
// Every item of a combo box (kind 6) or list box (kind 7).
void Ui_ClipTestComboItems(HWND hDlg, int nControlId, LPCWSTR pszName, int nAddedMargin, int nMode);
void Ui_ClipTestListItems(HWND hDlg, int nControlId, LPCWSTR pszName, int nAddedMargin, int nMode);
// Decides and writes one line.
void Ui_ClipTestReport(int nKind, LPCWSTR pszName, int nControlWidth, int nTextWidth, int nMargin, int nAddedMargin,
                       LPCWSTR pszText, int nMode);

// The margin of a kind (0 for an unknown kind).
int Ui_ClipTestMargin(int nKind);
// The width a text may take: w = control width - margin - added margin,
// then the integer part of w x 0.95, at most w - 4.
int Ui_ClipTestDisplayWidth(int nControlWidth, int nMargin, int nAddedMargin);
