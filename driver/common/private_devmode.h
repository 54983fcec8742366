// The printer-wide part of a printer's settings in the printer's data: the
// two REG_BINARY values "Private DevMode01" (the first 1,024 bytes of
// DevDMode) and "Private DevMode02" (the other 220). The printer interface and
// the rendering library both read and write them through these routines.
#pragma once

#include <win/windows.h>
#include <win/winspool.h>

#include "oemdev.h"

// Writes the block's DevDMode as the two values (the handle needs
// PRINTER_ACCESS_ADMINISTER). FALSE at the first write that fails, with the
// spooler's error as the last error: a failed first value leaves the second
// unwritten. The printer name is not used.
BOOL Odm_WritePrivateDevMode(const JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

// Reads the two values into *pDevDMode. TRUE only when both read and their
// sizes are exactly 1,024 and 220 bytes; otherwise *pDevDMode is left as it
// was (a value larger than its part counts as unreadable).
BOOL Odm_ReadPrivateDevMode(HANDLE hPrinter, DevDMode *pDevDMode);
