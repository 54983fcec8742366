// The authentication dialogs: Authentication / Department Setting with its
// server dialog, User Setting, the middle-server dialog, and the owner-drawn
// rows of lists whose rows the device may define.
#pragma once

#include <win/windows.h>

// An owner-drawn combo or list row whose item data is a 145-byte option row
// (OptionValueRow145, its last byte set for a row the device defined or
// reported): the background, the row's icon when the constraint engine
// disabled the row, the item's text (the row's own text when the item has
// none) prefixed with "*" for a device row, and the focus rectangle. Items
// without data are drawn with their text alone. 1 when hDlg and pDis are
// given, else 0.
BOOL Auth_DrawMarkedComboItem(HWND hDlg, const DRAWITEMSTRUCT *pDis);
