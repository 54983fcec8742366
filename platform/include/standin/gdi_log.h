// The drawing log of memory and screen device contexts (for tests): the
// names of the drawing calls made on a context, oldest first; and faults of
// any context's text calls and text measurements.
#pragma once

#include <stddef.h>

#include "win/windef.h"

// The calls since the context was made or its log cleared, one name a line,
// each ended by '\n'. Copies at most size - 1 characters and a terminator
// into buffer (when given) and returns the size the whole log needs; 0 for a
// bad context. A printer's context logs nothing here: its driver sees the
// calls.
WINAPI_EXPORT size_t Standin_GdiDrawLog(HDC hdc, char *buffer, size_t size);
WINAPI_EXPORT BOOL Standin_GdiClearDrawLog(HDC hdc);

// The detailed mode of a context's log (off for a new context). Its lines
// then carry arguments, and the settings that text and lines use get lines
// of their own (colours as 0xRRGGBB of the COLORREF, texts quoted in UTF-8):
//   ExtTextOutW <x>,<y> options 0x<hex> "<text>"   (TextOutW alike)
//   Polyline <n>: (<x>,<y>) ...                      (ten points a line)
//   SelectObject font "<face>" height <h> weight <w> italic <0|1> escapement <e>
//   SelectObject pen style <s> width <w> color <c>
//   SetTextColor <c>, SetBkColor <c>, SetBkMode <n>, SetTextAlign 0x<hex>
//   GetOutlineTextMetricsW box <left>,<top>,<right>,<bottom>
// A text call that fails ends its line with "-> FALSE".
WINAPI_EXPORT BOOL Standin_GdiSetDetailedLog(HDC hdc, BOOL detailed);

// The context's next `count` text calls (ExtTextOutW, TextOutW, DrawTextW)
// fail with ERROR_GEN_FAILURE and draw nothing; -1 refuses every one, 0
// ends the fault. Any context, a printer's included.
WINAPI_EXPORT BOOL Standin_GdiRefuseText(HDC hdc, int count);

// Text measurements (GetTextExtentPoint32W and GetTextExtentPointW) of any
// context fail with ERROR_GEN_FAILURE while the selected font's cell height
// (tmHeight, in device pixels) is above `height`: 0 makes every measurement
// fail, a negative height ends the fault, and so does Standin_ResetDefaults.
WINAPI_EXPORT void Standin_GdiFailTextExtentAbove(int height);

// The screen's depth in bits per pixel (8, 16, 24 or 32; 32 by default and
// after Standin_ResetDefaults): GetDeviceCaps BITSPIXEL of screen and memory
// contexts. At 8 bits the screen also has a palette (RC_PALETTE, SIZEPALETTE
// 256) and GetSystemPaletteEntries answers with its 256 entries. FALSE for
// another depth.
WINAPI_EXPORT BOOL Standin_SetScreenBitsPerPixel(int bits);
