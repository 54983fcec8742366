// The control operations every page and dialog procedure shares: check
// boxes, lists (drop-down combo boxes and list boxes) read and selected by
// their items' data or by the option rows their items carry, the owner-drawn
// rows of such lists, the focus move to the sheet's tabs, and the text-fit
// diagnostic run over a page's controls in place of help.
#pragma once

#include <win/windows.h>

#include <string>

#include "device_lists.h"
#include "page_context.h"
#include "ui_exports.h"

// ---- Default

// The start of a page's Default: the focus moves to the Default button, and
// the record and the default settings are fetched; FALSE when either is
// missing (then nothing changes).
BOOL Page_BeginDefault(HWND hPage, PageContext *pPage, OEMDEV **ppRec, const OEMDEV **ppDef);

// Gives a member the default value; TRUE, and the change noted, when it was
// different.
template <class Member, class Value>
BOOL Page_TakeDefault(Member &member, const Value &value, BOOL *pbChanged) {
  if (member == value) return FALSE;
  member = value;
  return *pbChanged = TRUE;
}

// ---- check boxes

BOOL Page_IsChecked(HWND hPage, int nId);
void Page_CheckItem(HWND hPage, int nId, BOOL bOn);

// ---- lists: a control of class ListBox is asked with its LB_ messages,
// any other with the combo box's CB_ messages.

// A message to a control of the page.
inline LRESULT Page_ItemMessage(HWND hPage, int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hPage, nId, uMsg, wParam, lParam);
}
// The number of items, the selection (-1: none), an item's data (the
// list's error value for an index outside it) and selecting an index (-1:
// no selection).
LRESULT Page_ListCount(HWND hPage, int nId);
LRESULT Page_ListSelection(HWND hPage, int nId);
LRESULT Page_ListData(HWND hPage, int nId, LRESULT nItem);
void Page_ListSelect(HWND hPage, int nId, LRESULT nItem);

// The item data of a list's selection; FALSE without one.
BOOL Page_SelectedData(HWND hPage, int nId, LRESULT *pData);
// Selects the first item whose data the test accepts; no selection when
// none does.
template <typename Test>
BOOL Page_SelectWhere(HWND hPage, int nId, Test test) {
  const LRESULT n = Page_ListCount(hPage, nId);
  for (LRESULT i = 0; i < n; ++i)
    if (test(Page_ListData(hPage, nId, i))) {
      Page_ListSelect(hPage, nId, i);
      return TRUE;
    }
  Page_ListSelect(hPage, nId, -1);
  return FALSE;
}
// Selects the item whose data is the value; nothing selected when none is.
BOOL Page_SelectData(HWND hPage, int nId, LRESULT data);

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

// Moves a control to another's place (its left and top), keeping its own
// size.
void Page_MoveOnto(HWND hPage, int nId, int nPlace);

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
