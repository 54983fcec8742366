// The hint area, the stop-information icons and the tooltips of the pages and
// dialogs: their module-wide tables and the operations on them.
#pragma once

#include <win/windows.h>
#include <win/winuser.h>

#include <cstdint>

#include "page_context.h"

// ---- stop-information icons

#define STOP_ICON_ROWS 136           // rows of the table, its end row not counted
#define STOP_ICON_TEXT_CCH 4096      // characters of a row's tooltip text
#define STOP_ICON_TEXT_HAS_HEADER 0x1  // the text already starts with its header line

// One icon control next to a setting. Only the control id and the bitmap pair
// are compiled in; the rest is zero until the pages fill it.
struct StopIconEntry {
  RECT rcIcon;          // the control's rectangle in its dialog's client coordinates
  int32_t nControlId;   // 0 ends the table
  uint16_t wImage;      // bitmap drawn second, SRCINVERT
  uint16_t wMask;       // bitmap drawn first, SRCAND
  int32_t bShown;       // the constraint engine flags the icon
  int32_t dwTextFlags;  // STOP_ICON_TEXT_*
  HWND hTooltip;        // the icon's tooltip window, or null
  WCHAR szText[STOP_ICON_TEXT_CCH];
};
extern StopIconEntry g_StopIconTable[STOP_ICON_ROWS + 1];

// The pair of the warning icon, also drawn for icon controls without a row.
#define STOP_ICON_IMAGE 198
#define STOP_ICON_MASK 199

// ---- hint areas

#define HINT_LIST_ROWS 19  // rows of the table, its end row not counted
#define HINT_LIST_MAX 100  // "HintStr" entry numbers a row's list holds
#define HINT_TEXT_CCH 2048

// The hint area of a dialog: icon button 1015 and read-only edit 1016.
#define IDC_HINT_ICON 1015
#define IDC_HINT_TEXT 1016
#define HINT_ICON_IMAGE 410
#define HINT_ICON_MASK 411

// The geometry of one dialog's hint area, in its client coordinates,
// measured once per process.
struct HintAreaRects {
  int32_t bComputed;
  RECT rcIcon;  // control 1015, at least the size of the hint icon
  RECT rcText;  // control 1016
};

// A dialog that has a hint area.
struct HintListEntry {
  int32_t nDialogId;  // 0 ends the table
  int32_t bHasHints;  // the constraint engine named hints for the dialog
  HGLOBAL hList;      // movable block of HINT_LIST_MAX int32 "HintStr" entry numbers
  int32_t nCount;     // numbers in the block
  HGLOBAL hRects;     // movable block holding the dialog's HintAreaRects
};
extern HintListEntry g_HintListTable[HINT_LIST_ROWS + 1];

// ---- tab tips

#define TAB_TIP_ROWS 8  // rows of the table, its empty end row not counted
#define TAB_TIP_NAME_SIZE 32
#define TAB_TIP_TITLE_CCH 48
#define TAB_TIP_TEXT_CCH 512

// The tooltip of one property-sheet tab: the tab's title and its tip text,
// both read from the device description at start-up.
struct TabTipEntry {
  char szTitleSection[TAB_TIP_NAME_SIZE];
  char szTitleKey[TAB_TIP_NAME_SIZE];
  WCHAR szTitle[TAB_TIP_TITLE_CCH];
  char szTipSection[TAB_TIP_NAME_SIZE];
  WCHAR szTip[TAB_TIP_TEXT_CCH];
};
extern TabTipEntry g_TabTipTable[TAB_TIP_ROWS + 1];

// ---- tooltip windows

#define TOOLTIP_MAX_WIDTH 1024
#define TOOLTIP_AUTOPOP_MS 30000

// ---- text helpers

// Terminates the buffer's last element, then appends the text, preceded by
// CR LF when the buffer is not empty, never beyond cchBuffer - 1 characters
// (a null text counts as empty: the line break is still added).
void Hint_AppendLine(LPWSTR pszBuffer, DWORD cchBuffer, LPCWSTR pszText);

// The number a numeric feature's option keyword of a constraint rule stands
// for. With a '.', the part before it plus the one digit after it (none
// counts as 0); "12.3" gives 15, "-12.3" -15, "12." 12. A '-' anywhere skips
// the first character and negates the result. Leading digits only; a value
// past the 32-bit range stops at its end; a null text gives 0.
int32_t Cst_ParseDecimalValue(LPCSTR pszText);

// ---- geometry

// Both corners of a rectangle from screen into the window's client coordinates.
void Ui_ScreenToClientRect(HWND hwnd, RECT *pRect);
// A control's window rectangle in the window's client coordinates; an empty
// rectangle when the control does not exist.
void Hint_GetControlClientRect(HWND hwnd, int nControlId, RECT *pRect);

// ---- stop icons

// For every row whose control exists in the window, stores the control's
// rectangle; called once at WM_INITDIALOG, before any icon moves.
void Hint_StoreStopIconRects(HWND hwnd, StopIconEntry *pTable);
// Shows and paints, or hides, the stop icon of one control, for every row of
// that control (a control with two rows is painted twice). A flagged icon
// moves to its stored rectangle and is enabled when visible (a hidden control
// stays hidden and disabled); a clear one moves to 0, 0, 0 x 0 and is
// disabled. pDis null: painted through the control's own context.
void Hint_DrawStopIcons(HWND hwnd, int nControlId, const DRAWITEMSTRUCT *pDis, StopIconEntry *pTable);
// Paints a row's bitmaps over the item rectangle: the mask with SRCAND, then
// the image with SRCINVERT. Nothing when a bitmap is missing.
void Hint_PaintStopIconBitmap(HWND hwnd, const DRAWITEMSTRUCT *pDis, const StopIconEntry *pRow);
// The same show-and-paint for an icon control without a row, at a rectangle
// the caller gives, always with the warning icon's pair.
void Hint_ShowWarningIcon(HWND hwnd, int nControlId, const DRAWITEMSTRUCT *pDis, const RECT *pRect, BOOL bShow);
// Paints an image and mask pair of the image library masked at the
// rectangle's top-left corner, cut to the rectangle; nothing without a
// context or when either bitmap is missing.
void Hint_PaintMasked(HDC hdc, const RECT &rc, WORD wImage, WORD wMask);
// 0 when the first row of the control is flagged, else 1 (also without a row).
int Hint_IsStopIconClear(HWND hwnd, int nControlId);

// ---- tooltips

// A tooltip window (TTS_ALWAYSTIP) owned by the window; null on failure.
HWND Hint_CreateTooltipWindow(HWND hOwner);
// For every row whose control exists in the window: destroys the row's
// tooltip window and creates one owned by the icon control.
void Hint_RecreateStopIconTooltips(HWND hwnd);
// The same for the first row of one control; null when the control has no
// row or is not in the window.
HWND Hint_RecreateStopIconTooltip(HWND hwnd, int nControlId);
// Registers tool uId of a window on a tooltip window: subclassing the
// window, over the rectangle (null: the window's client rectangle), with the
// text's backslash-n pairs as a space and a line feed; sets the tip width
// and delays. FALSE when the tooltip window is null or refuses the tool.
BOOL Hint_RegisterTooltip(HWND hTooltip, HWND hwndTool, UINT_PTR uId, const RECT *pRect, LPCWSTR pszText);

// ---- the hint area

// The start-up and shutdown steps (declared with the others in dproc.h):
// Hint_AllocHintLists and Hint_FreeHintLists, every row's number list and
// geometry block; Hint_LoadTabTooltipTexts, the tab titles and tip texts
// from the device description; Hint_DestroyStopIconTooltips, every stop
// icon's tooltip window.

// The hint area of a dialog (DispHintControl): its special hint, then the
// "HintStr" entries the constraint engine listed for it, one line each. With
// a text the area is put in place and shows it; without one it moves to
// 0 x 0. Dialogs without a hint list keep their area where it is. 1 when a
// text is shown.
int Hint_ShowHints(HWND hwnd, const PageContext *pPage, int nDialogId);
// WM_DRAWITEM of the hint icon (control 1015): the icon centred, masked.
void Hint_DrawHintIcon(HWND hwnd, const DRAWITEMSTRUCT *pDis);

// ---- tooltips of controls and tabs

// "ToolChipStr" entry n as the control's tooltip; nothing for a null tooltip
// window or entry -1.
void Hint_AddToolChipTooltip(HWND hControl, HWND hTooltip, int nEntry);
// The tooltip of one icon of the settings icon panel (control 1123): the
// icon's rectangle within the panel, moved by the panel's place on the page;
// the "ViewTipsStr" entries joined by CR LF, entries 151 and 152 formats
// whose placeholder takes the watermark title of the page's settings. Tool
// ids count up from 0 on each tooltip window.
#define IDC_ICON_PANEL 1123
#define VIEW_TIP_WATERMARK 151
#define VIEW_TIP_WATERMARK_2 152
#define WATERMARK_TITLE_CCH 32
void Hint_AddIconPanelTooltip(HWND hPage, HWND hTooltip, const RECT *pIconRect, const int *pEntries, int nCount);
// Tooltips for the property sheet's tabs whose titles match a tab tip row
// exactly; nothing when the tab control already has a tooltip window.
void Hint_CreateTabTooltips(HWND hPage);
