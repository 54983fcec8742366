// BeginPage with the page's media selection, and EndPage with the copies and
// the counters of printed sides.
//
// The printer's names for trays, papers, media types and duplex come from the
// "BeginPage" section of the command templates: a value row's text is a
// number (the PCL XL enumeration value), a PCL XL name ("eLowerCassette",
// "eA4Paper"), a media-type name sent as text, or a vendor-unique text
// "VDU/type_value/..." written as a VendorUnique operator before BeginPage.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "job/command_templates.h"
#include "imposition/page_snapshot.h"

struct PDEV;

// BeginPage for the job's current settings.
void Xl_WriteBeginPageForSettings(PDEV *pPdev);

// The vendor-unique texts of the page and BeginPage with its attributes. The
// snapshot's paper may be replaced by the default paper for a special output
// size, and its media type by the tray's when the model details media per tray.
void Xl_WriteBeginPage(PDEV *pPdev, PageSettingsSnapshot *pSnapshot);

// Advances the side counters and writes PageCopies (1 while a sheet is
// recorded for its copies, else the page copies override when it is set,
// else nCopies) and EndPage.
void Xl_WriteEndPage(PDEV *pPdev, uint16_t nCopies);

// Uncollated copies of two-sided pages are made sheet by sheet: a printer
// that repeats each page by its PageCopies would put a page's second copy on
// the back of its first. So the page writer records each two-sided sheet as
// it goes out, with PageCopies 1 on both sides, and writes it again for the
// other copies when the next sheet begins or the job ends; a sheet whose back
// stays empty gets an empty back side, so that every copy starts a sheet of
// its own. Fonts downloaded on a recorded sheet are removed at its page ends.
// A captured job's replay records its sheets the same way (its stored pages
// remove their fonts themselves; the separator sheet goes once). Jobs whose
// copies the printer collates (the page copies override), one-sided pages,
// poster tiles and transparencies keep PageCopies.
//
// Ends the recorded sheet, if any: its empty back side, then its other copies.
void Xl_FinishSheetCopies(PDEV *pPdev);

// Whether the sheet on paper has its front printed and its back still to
// come: the side counter is odd, or, after a tab page printed on its own
// (a side the counter leaves out), even.
BOOL Xl_IsBackSideNext(const PDEV *pPdev);

// The value rows of the named BeginPage entry, or null.
const CommandValueRow *Xl_FindBeginPageEntry(LPCSTR pszName, const PDEV *pPdev);
// The index of the row with that name, or -1.
int Xl_FindValueRow(const CommandValueRow *pRows, LPCSTR pszName);

// 1 when the text has at least 4 characters and begins "VDU/".
int Xl_IsVendorUniqueText(LPCSTR pszText);
// Writes the fields of a vendor-unique text and VendorUnique.
void Xl_WriteVendorUnique(PDEV *pPdev, LPCSTR pszText);
// The value of a decimal text, read from its last character: every character
// adds its low four bits (when 0..9) times its place value. Null gives 0.
uint32_t Xl_DecimalTextToUInt(LPCSTR pszText);
