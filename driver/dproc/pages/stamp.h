// The Stamp/Composition page of the document sheet (templates 104 and 190):
// the watermark list, the overlay list and, on 104, the stamps (copy
// protect, date/time and page number, header/footer, numbering).
#pragma once

#include <win/windows.h>

#include "oemdev.h"
#include "page_context.h"

#define STAMP_WATERMARK_LIST 1280
#define STAMP_OVERLAY_LIST 1326

// ---- the watermark list (1280)

// Refills the list from the sheet's watermark order, one item per entry
// (text: its name, data: the entry), without redrawing meanwhile.
void Wm_FillPageList(HWND hPage, PageContext *pPage);
// The record of the list item at nPos: from the shared list for a shared
// entry, else from the private list, whose title equals the entry's name
// (exact comparison). 0 for a position outside the list, an item without an
// entry, or no such record.
BOOL Wm_FindListRecord(HWND hPage, PageContext *pPage, int nPos, WatermarkRecord *pRecord);
// WmkInfo and wWmkListPos from the list's selection; 0 (nothing changed)
// without a selection or a record for it.
BOOL Wm_TakePageListSelection(HWND hPage, PageContext *pPage);
// Keeps wWmkListPos within the list (0 when beyond it) and WmkInfo equal to
// the record at it, each change marking the sheet changed; then the enable
// rules and the list's selection.
void Wm_SelectPageListEntry(HWND hPage, PageContext *pPage);

// The watermark's text-fit check at every resolution of the model: a warning
// (MessageStr 7; 251 and a line of 252 per resolution where it does not fit,
// with the largest size that does) when a resolution needs a smaller size.
// TRUE when such a resolution is the record's own vertical resolution: the
// caller then opens the Watermark Setting dialog.
BOOL Wm_CheckPageTextFit(HWND hPage, PageContext *pPage);

// ---- the overlay list (1326)

// Refills the list from the sheet's form list: every client form file as
// "file (form name)", or every device form the user listed as "name
// (comment) location"; also fills the "Pages" and "Placement" combos (1272,
// 1275) from their option rows when the template carries them.
void Ovl_FillPageList(HWND hPage, PageContext *pPage);
// nFormListPos (and for device forms the form's name and location) from the
// list's selection; 0 without a selection.
BOOL Ovl_TakePageListSelection(HWND hPage, PageContext *pPage);
// Keeps nFormListPos within the list (-1 for an empty list, else 0 when
// beyond it, marking the sheet changed) and selects it; the "Pages" and
// "Placement" combos show nOverlay and nFormLaying.
void Ovl_SelectPageListEntry(HWND hPage, PageContext *pPage);

// The page's enable rules, after every change.
void Stamp_ApplyEnableRules(HWND hPage, PageContext *pPage);
