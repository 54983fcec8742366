// The edit-and-spin pairs of the length dialogs: range and text limit, the
// value shown in the unit's form, the spin arrows and typing, kept apart by
// the work area's spin-echo bit so that a text the arrows wrote does not move
// the spin again.
#pragma once

#include <win/commctrl.h>
#include <win/windows.h>

#include "page_context.h"

#define UNIT_EDIT_TEXT_CCH 64  // characters read from an edit, terminator included

// Makes the edit the spin's buddy, base 10.
void Dlg_AttachUnitSpin(HWND hDlg, int nEdit, int nSpin);
// The spin's range and the edit's text limit (the longer limit written in
// the form, UnitTextForm of unit_fields.h).
void Dlg_SetUnitRange(HWND hDlg, int nEdit, int nSpin, int nMin, int nMax, int nForm);
// The value written in the form into the edit; the spin follows.
void Dlg_ShowUnitValue(HWND hDlg, int nEdit, int nSpin, int nValue, int nForm);
// UDN_DELTAPOS: the new position (position + delta within the spin's range)
// written into the edit in the form, the spin-echo bit set first.
void Dlg_OnUnitSpin(HWND hDlg, const PageContext *pPage, const NMUPDOWN *pNm, int nEdit, int nForm);
// WM_NOTIFY: UDN_DELTAPOS from the spin of one of the pairs goes to
// Dlg_OnUnitSpin with the pair's edit. Returns FALSE (the spin moves).
struct UnitEditPair {
  int nEdit, nSpin;
};
BOOL Dlg_OnUnitNotify(HWND hDlg, const PageContext *pPage, LPARAM lParam, const UnitEditPair *pPairs, int nPairs,
                      int nForm);
// EN_CHANGE: reads the text into pszText (UNIT_EDIT_TEXT_CCH units), filters
// it (sign and point as allowed), and unless the spin-echo bit was set
// (which it clears) moves the spin to the text's value in the form. FALSE
// when the filter rewrote the text (the rewrite's own EN_CHANGE took it).
BOOL Dlg_OnUnitEditChange(HWND hDlg, const PageContext *pPage, int nEdit, int nSpin, int nForm, BOOL bSign,
                          BOOL bPoint, LPWSTR pszText);
