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

// The width of a text in the context's font: the sum of A + B + C over its
// characters. 1, or 0 when a character's widths cannot be had.
int Sep_MeasureText(HDC hdc, LPCWSTR pszText, int32_t *pnWidth);

// Draws a text with its top line at y and its baseline at y + nLineHeight,
// starting at x: each printable, non-space character (and U+30FC) as a glyph
// path at x plus the widths of the characters before it; spaces and tabs only
// advance. 1, or 0 at the first glyph or width that fails.
int Sep_DrawText(PDEV *pPdev, HDC hdc, LPCWSTR pszText, int32_t nLineHeight, int32_t x, int32_t y);

// Draws one character of the context's font from its GGO_NATIVE outline.
// A character without an outline draws nothing. 1, or 0 when the outline or
// a buffer cannot be had.
int Sep_DrawGlyph(PDEV *pPdev, HDC hdc, WCHAR ch, int32_t nLineHeight, int32_t x, int32_t y);

// Writes a glyph's GGO_NATIVE outline (cbOutline bytes) as PCL XL path
// operators: an outline point (px, py) lands on (x + px, y + nLineHeight - py).
// Each contour starts with SetCursor; line records become LineRelPath,
// quadratic spline records cubic BezierRelPath; a contour ending with a
// spline is closed; one PaintPath follows a glyph with at least one contour.
// Only the bytes given are read: a record that does not fit ends the outline.
// 1, or 0 when a buffer cannot be had.
int Sep_WriteGlyphPath(PDEV *pPdev, const void *pvOutline, DWORD cbOutline, int32_t nLineHeight, int32_t x,
                       int32_t y);

// The next point size tried when a text of nNeeded pixels does not fit in
// nAvailable: MulDiv(nPoints, nAvailable, nNeeded), at least one point smaller
// than nPoints; 0 (or less) when nothing smaller is left.
int Sep_ShrinkPointSize(int nPoints, int32_t nAvailable, int32_t nNeeded);

// The sheets printed so far in the job, as the end sheet shows them.
int32_t Sep_CountPrintedSheets(const PDEV *pPdev);
