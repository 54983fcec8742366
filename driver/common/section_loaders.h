// Loaders of item sections shared by the libraries that keep their own text
// tables (the user-interface and the device-dependent library): a walk over a
// section's items, display-string tables, option lists rebuilt from a
// section, the RGB source lists and the destination lists. Every write stays
// inside its field, row or list: surplus items are dropped, keys cut to 31
// and texts to 47 characters.
#pragma once

#include <win/windows.h>

#include "device_lists.h"
#include "ui_exports.h"
#include "xdt_reader.h"

// Walks the items of a section in file order along their chain; the walk
// stops at an item outside the file or a link that does not move forward.
// FALSE when the section is missing.
typedef void (*UiItemProc)(LPCSTR pszKey, DWORD dwText, void *pContext);
BOOL Ui_ForEachItem(XdtFile *pFile, LPCSTR pszSection, UiItemProc pfnItem, void *pContext);

// Each item's text goes to the first row whose key equals the item's
// (ignoring case); items without a row are ignored. 1 when the section
// exists, 0 touching nothing.
int Ui_LoadDispStrings(XdtFile *pFile, LPCSTR pszSection, DispStringRow *pTable);

// A profile list rebuilt from a section's items: at most cRows - 1 rows, the
// last kept as the list's end; row i's value is pfnValue's answer, or i
// without it. 0 touching nothing when the section is missing.
typedef int32_t (*UiProfileValueProc)(LPCSTR pszKey, DWORD i);
int Ui_LoadProfileList(XdtFile *pFile, LPCSTR pszSection, OptionValueRow *pList, DWORD cRows,
                       UiProfileValueProc pfnValue);

// The RGB source profiles of one object kind: the list of the driver's own
// sheet takes the first two items, the full list of a hosting core driver
// all of them. A missing section leaves both lists, or with
// bClearWhenMissing empties both.
void Ui_LoadRgbProfiles(XdtFile *pFile, LPCSTR pszSection, OptionValueRow *pDevice, DWORD cDevice,
                        OptionValueRow *pFull, DWORD cFull, BOOL bClearWhenMissing, UiProfileValueProc pfnValue);

// The destination list of object kind 1 (Text), 2 (Image) or 4 (Graphics)
// from its section: each item whose key names one of the list's compiled-in
// rows (ignoring case) takes that row's key and value, with the item's text or
// the row's own; an item with another key leaves its row empty and so ends
// the list. 1 when the section was read; 0 touching nothing for another kind,
// a missing section or no memory.
int Ui_LoadDestinationProfiles(XdtFile *pFile, int nObjectKind);
