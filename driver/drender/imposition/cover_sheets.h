// The sheets of a captured job's replay that are not ordinary body pages:
// separator sheets, front and back covers from their own trays, and booklets
// (the document padded to a multiple of four pages, reordered into sheet
// order, two pages side by side on each side of a sheet, with an outer cover
// sheet when covers are on).
//
// The replay drivers themselves (Imp_PrintSeparatorSheet, Imp_ReplayFrontCover,
// Imp_ReplayBackCover, Imp_ReplayBookletCover, Imp_ReplayBookletRun) are
// declared with the rest of the replay in page_capture.h.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "oemdev.h"
#include "imposition/page_capture.h"
#include "output/page_store.h"

// The tray a cover or separator setting names for a page: the page's own
// tray for ODM_TRAY_NOT_SET.
inline int16_t Imp_ResolveSheetTray(int16_t nTray, const PageSettingsSnapshot &page) {
  return nTray == ODM_TRAY_NOT_SET ? page.nDefaultSource : nTray;
}

// Reorders a list of entries (its count a multiple of 4) into booklet sheet
// order, four entries a sheet: front side left and right cell, then back
// side left and right cell. nBookletOrder 2 (right) and 4 (bottom) start the
// front side with the first page; any other order with the last page.
// 0 when the count is not a positive multiple of 4 (the list is left as it
// was) or when the working copy cannot be allocated.
int Imp_OrderBookletEntries(PageEntry *pEntries, int nCount, void *pReserved, int nBookletOrder);

// Prints entries in booklet sheet order, two cells a sheet side. An entry
// without a store is an empty cell. bFlip turns every side half a turn more
// (a booklet run that starts turned against the cover sheet). 0 when an
// entry's bytes cannot be replayed.
int Imp_PrintBookletSheets(PDEV *pPdev, BYTE *pBuffer, void *pReserved, int nCopies, const PageEntry *pEntries,
                           int nCount, BOOL bFlip);
