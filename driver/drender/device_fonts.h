// The device-font table of a device record, read from the font library's
// resources.
#pragma once

struct PDEV;

// Clears the record's device-font area and builds its table of the printer's
// resident fonts; an allocation failure leaves the table null.
void Font_LoadDeviceFonts(PDEV *pPdev);

// Frees every entry's data and the table.
void Font_FreeDeviceFonts(PDEV *pPdev);
