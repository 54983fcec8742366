// The downloaded-font list of a device record: the fonts the driver has
// defined on the printer for the current page.
#pragma once

struct PDEV;

// Empties the list, frees its entries and starts a new empty list with room
// for 20 fonts.
void Font_InitDownloadedFontList(PDEV *pPdev);

// Frees the list with its entries.
void Font_FreeDownloadedFontList(PDEV *pPdev);

// Removes every downloaded font from the printer and empties the list, which
// keeps its storage.
void Font_PurgeDownloadedFonts(PDEV *pPdev);
