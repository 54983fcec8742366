// Services every page and dialog uses: modal dialogs from the template
// library, message boxes with texts of the message table, and the
// format-checked composition of those texts.
#pragma once

#include <win/commctrl.h>
#include <win/windows.h>
#include <win/wingdi.h>

// ---- modal dialogs

// The bytes a converted copy of dialog template nTemplate of hInstance needs
// (twice the resource's size); 0 when the template is missing or cannot be
// loaded. With a buffer of at least that size, the buffer receives the
// template converted to the default GUI font (face and point size; weight,
// italic and character set too for the extended form) when the template
// carries a font (DS_SETFONT); the items follow at the first DWORD boundary
// after the new face name. A template that cannot be read within its
// resource, or whose converted form would not fit, is copied as it stands.
// Without a buffer, or with a smaller one, only the size is returned.
DWORD Ui_LoadDialogTemplate(HINSTANCE hInstance, int nTemplate, BYTE *pBuffer, DWORD cbBuffer);

// ---- message texts

#define UI_MESSAGE_CCH 290  // one entry of the message table, terminator included

// Clears cch units of pszBuffer (at most 290 are used), copies at most
// cch - 1 units of message entry nEntry, and turns every backslash followed
// by n into a blank and a line feed. Nothing for a null buffer or a count of
// 0; an entry outside the table is empty.
void Ui_GetMessageStr(int nEntry, LPWSTR pszBuffer, DWORD cch);

// The message text pszFormat composed with two integers (Ui_FormatMessageInts)
// or two texts (Ui_FormatMessageTexts) as wsprintf does, cut within cchOut
// units. A text whose conversions do not take exactly what is given (at most
// two integer conversions d i u x X c, or two %s; no '*' widths, no other
// conversions) is copied as it stands. 1 when the text was formatted, 0 when
// it was copied unformatted or the output is missing.
BOOL Ui_FormatMessageInts(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszFormat, int nValue1, int nValue2);
BOOL Ui_FormatMessageTexts(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszFormat, LPCWSTR pszText1, LPCWSTR pszText2);

// A message box (MessageBoxW type uType) whose caption is entry nCaption and
// whose text is entry nText, followed by entry nAppend when nAppend is above
// 0, composed with the two values; the box's result, or IDCANCEL (2) without
// a box when its buffers cannot be had.
int Ui_MessageBoxStr(HWND hOwner, int nCaption, int nText, int nAppend, UINT uType, int nValue1, int nValue2);
int Ui_MessageBoxStrText(HWND hOwner, int nCaption, int nText, int nAppend, UINT uType, LPCWSTR pszText1,
                         LPCWSTR pszText2);

// A warning box (MB_ICONWARNING) whose caption and text start at the given
// positions, counted in units from the start of the message table (entry n
// starts at n x 290); 1 when shown, 0 when either text is empty. The last
// argument is not read.
int Ui_WarningBoxStrAt(HWND hOwner, int nCaptionPos, int nTextPos, LONG_PTR reserved);

// ---- controls

// Moves the focus to the control (WM_NEXTDLGCTL) unless it has it.
void Ui_FocusControl(HWND hDlg, int nControlId);
// Shows and enables, or hides and disables, the control; 0 when the dialog
// has no such control, else 1.
int Ui_ShowControl(HWND hDlg, int nControlId, BOOL bShow);
// The same for a window; nothing for null.
void Ui_ShowWindowEnabled(HWND hWnd, BOOL bShow);
// Closes the bands that hidden controls leave in a column of a page: the
// column's controls (ids, in any order) form rows of controls that overlap
// vertically by more than 3 pixels; each row whose controls are all hidden
// is taken out and the rows below it move up by its height (to the next
// row's top). Controls the dialog lacks are left out. Called once, after the
// controls of features a model lacks are hidden and before the stop icons'
// places are recorded.
void Ui_CloseHiddenRows(HWND hDlg, const int *pColumn, int nCount);
// With bEnable, a window whose own WS_VISIBLE style is set is shown and
// enabled, a hidden one stays hidden and is disabled; without, the window is
// disabled. Nothing for null.
void Ui_EnableIfVisible(HWND hWnd, BOOL bEnable);
// ShellExecuteW "open" of a file or web address with the current directory
// as working directory (SW_SHOW); 1 when it reports success (above 32).
BOOL Ui_ShellOpen(HWND hOwner, LPCWSTR pszTarget);

// The list views of the Color Profile Management and Overlay Form file
// Management dialogs: the driver's list, the list of what is available and
// the file-name edit.
#define UI_PROFILE_DRIVER_LIST 1538
#define UI_PROFILE_AVAILABLE_LIST 1533
#define UI_PROFILE_NAME_EDIT 1543
#define UI_OVERLAY_DRIVER_LIST 1568
#define UI_OVERLAY_AVAILABLE_LIST 1563
#define UI_OVERLAY_NAME_EDIT 1572
// 0 when the name typed for the driver list's selected entry equals (case
// ignored) the first column of another entry of the driver list, or of any
// entry of the available list, whose third column (the location) equals the
// selected entry's; else 1, also when nothing is selected.
BOOL Ui_IsProfileNameUnique(HWND hDlg);
BOOL Ui_IsOverlayNameUnique(HWND hDlg);

// ---- owner-drawn items (system colours)

// COLOR_HIGHLIGHT for a selected item, COLOR_INACTIVECAPTION for a selected
// disabled one and COLOR_BTNFACE for a disabled one (neither in list boxes),
// else COLOR_WINDOW. The second argument is not read.
void Ui_FillItemBackground(const DRAWITEMSTRUCT *pItem, LONG_PTR reserved);
void Ui_DrawItemFocus(const DRAWITEMSTRUCT *pItem, LONG_PTR reserved);
// The focus rectangle of an owner-drawn item: for a focus change, and for an
// item that has the focus while its control is the focused window.
void Ui_DrawItemFocusIfFocused(HWND hDlg, const DRAWITEMSTRUCT *pItem);
// The system icon (0: none) as a square of the item's height at its left
// edge, then the text (null: none) transparently at left + 20 (at the left
// edge for a combo box's edit part without an icon), one pixel below the
// top, in the colour of the item's state. Ui_TryDrawIconTextItem returns
// whether the text was drawn (1 without text); Ui_DrawIconTextItem draws up
// to five times until it is.
BOOL Ui_TryDrawIconTextItem(const DRAWITEMSTRUCT *pItem, int nSystemIcon, LPCWSTR pszText);
void Ui_DrawIconTextItem(const DRAWITEMSTRUCT *pItem, int nSystemIcon, LPCWSTR pszText);
// Image nIndex of a vertical strip of images (each nSize pixels high and
// nSourceWidth wide) in the image library's bitmaps nImageId and nMaskId
// (0: no mask), stretched to nSize x nSize at left + half the horizontal
// dialog base unit, centred vertically: the mask with SRCAND, then the image
// with SRCINVERT (the image alone with SRCAND without a mask); then the text
// at left + base unit + source width, centred on the font's height.
void Ui_DrawStripImageItem(const DRAWITEMSTRUCT *pItem, int nImageId, int nMaskId, int nIndex, LPCWSTR pszText,
                           int nSize, int nSourceWidth);
// The same with 32 x 32 images (image and mask required) and, when both are
// given, the 32 x 32 overlay drawn on top the same way.
void Ui_DrawIcon32Item(const DRAWITEMSTRUCT *pItem, int nImageId, int nMaskId, int nIndex, LPCWSTR pszText,
                       int nOverlayId, int nOverlayMaskId);
// Width in the low and height in the high 32 bits; 0 when GetObject fails.
ULONGLONG Ui_GetBitmapSize(HBITMAP hBitmap);
// A palette (version 0x300) of the colour table that follows a 1-, 4- or
// 8-bit DIB's header (at biSize): 2, 16 or 256 entries, each RGBQUAD as a
// PALETTEENTRY with flags 0. Only the table's own entries are read (biClrUsed
// when it is smaller); those past it stay black. Null for other depths, a
// header smaller than BITMAPINFOHEADER, or when memory runs out.
HPALETTE Ui_CreateDibPalette(const BITMAPINFOHEADER *pHeader);

#define UI_SMALL_ICONS_BITMAP 10034  // three images side by side; the mask is the next bitmap
#define UI_SMALL_ICON_SIZE 15
// An image list of the masked 15 x 15 images of the image library's bitmap
// UI_SMALL_ICONS_BITMAP and its mask, cut from the left: 0 a plain row, 1 a
// switch that is off, 2 one that is on. Null when the library, either
// bitmap or the list cannot be had.
HIMAGELIST Ui_CreateSmallIconList();
