// Small control operations the pages share: check boxes, option lists whose
// items carry their option rows, the owner-drawn rows of such lists, the
// focus move to the sheet's tabs, and the text-fit diagnostic run over a
// page's controls in place of help.
#pragma once

#include <win/windows.h>

#include <string>

#include "device_lists.h"
#include "page_context.h"
#include "ui_exports.h"

BOOL Page_IsChecked(HWND hPage, int nId);
void Page_CheckItem(HWND hPage, int nId, BOOL bOn);

// The option row (item data) of a list's selection; null without one.
const OptionValueRow *Page_SelectedRow(HWND hPage, int nId);
// Selects the item whose row has the value; nothing selected when none has.
BOOL Page_SelectRowValue(HWND hPage, int nId, int nValue);

// The text of a list item being drawn.
std::u16string Page_ItemText(HWND hPage, const DRAWITEMSTRUCT *pDis);
// The focus rectangle for a focus action, or for the focused item of the
// list that has the focus.
void Page_DrawItemFocus(HWND hPage, const DRAWITEMSTRUCT *pDis);
// A list row: its background, its text, and the row's system icon when the
// constraint engine marked it; then the focus rectangle.
void Page_DrawListItem(HWND hPage, const DRAWITEMSTRUCT *pDis);

// The first steps of a page's or dialog's initialisation: the common texts
// of the document pages, its own texts, the stop icons' tooltips and
// places, and the hints of nTemplate. Returns the tooltip window created for
// it (the one its constraint checks use).
HWND Page_InitTextsAndTips(HWND hWnd, PageContext *pPage, const DispStringRow *pTexts, int nTemplate);

// The focus to the sheet's current page's tab control (posted, as a user's
// tab move does).
void Page_FocusSheetTabs(HWND hPage);

// One control of the text-fit diagnostic: its kind, and for a list its name
// and added margin (CLIP_ADD_BASE_UNIT adds the horizontal dialog base unit
// rounded down to even). A step with control 0 ends a table.
#define CLIP_ADD_BASE_UNIT 0x10000
struct ClipTestStep {
  int nControl;
  int nKind;
  LPCWSTR pszName;
  int nAddedMargin;
};
// With the diagnostic armed for the page's printer, reports the controls
// between the banners of the page's name and returns TRUE; FALSE otherwise.
BOOL Page_RunClipTest(HWND hPage, LPCWSTR pszName, const ClipTestStep *pSteps);
