// The Layout page's procedure and what its dialogs share with it: the page's
// tooltip window, the n-up list and the chapter-page check.
#pragma once

#include <win/windows.h>

#include "page_context.h"
#include "sheet/ansi_text.h"

// The tooltip window the Layout page created at its last WM_INITDIALOG (null
// before); the Booklet and Print Position dialogs pass it to DoConstraints.
HWND Page_GetLayoutTooltip();

// Fills list 1025 of the window with the n-up rows of the sheet's n-up table
// (the poster rows only when the model has posters), items 32 pixels high,
// each row's address as its item data.
void Page_FillNupList(HWND hWnd, const PageContext *pPage);
// Selects the item of list 1025 whose row's value equals nNup; the index, or
// -1 (no selection) when none does.
int Page_SelectNupItem(HWND hWnd, const PageContext *pPage);
// A hosting core driver's n-up items after a choice of n-up: its n-up item
// takes the chosen row's string id, or 64865 (one page per sheet) with n-up
// off or a poster, and on Windows NT 4.0 its pages-per-sheet item the n-up
// index (0 for none). Nothing on the printer interface's own sheet.
void Page_SetPluginNupItems(const PageContext *pPage, const OEMDEV *pRec, LRESULT rowData);
// The value of an n-up row given as list item data; -1 for none.
int Page_NupRowValue(LRESULT itemData);

// Normalises a chapter page list in place (pszText, at least 161 characters):
// parsed, sorted, checked against the page-range limits, merged and written
// back (160 characters at most). 0 when it was normalised; otherwise the
// parser's or the check's code (2 without an out pointer or for an empty
// list), with *ppszOut, when the check named the offending ranges, holding
// them as text in a block the caller frees with GlobalFree.
int Page_NormalizePageRanges(LPWSTR pszText, LPWSTR *ppszOut);
