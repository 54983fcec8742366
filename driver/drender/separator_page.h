// The text of the driver's own separator sheets: title, user, host, access
// number, sheet count and printer name, each glyph sent as a filled path made
// from the TrueType outline the system gives for it.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "pdev.h"

// Draws the separator text into the page area (0, 0, nWidth, nHeight) of a
// page the caller has begun and will end. bEnd: 0 start sheet, 1 end sheet.
// 1 drawn, 0 failed (the page keeps what was drawn before the failure).
int Sep_DrawSeparatorPage(PDEV *pPdev, void *pvReserved1, void *pvReserved2, int32_t nWidth, int32_t nHeight,
                          int bEnd);
