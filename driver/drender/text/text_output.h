// Text output: one DrvTextOut call turned into rectangles, the text brush,
// the printer font (a resident device font, or a downloaded TrueType or
// bitmap font), the character attributes, SetFont, the cursor, the spacing
// arrays and Text.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/winddi.h>

struct PDEV;

// The work of DrvTextOut on a valid record; FALSE only when the clip cannot
// be set.
BOOL Text_DrawString(PDEV *pPdev, SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra,
                     RECTL *prclOpaque, BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix);

// The glyph advances of a string: 2 x cGlyphs int16 (x advances, then y
// advances; the last glyph's are 0), allocated with GlobalAlloc; null when it
// cannot be allocated.
int16_t *Text_BuildSpacing(PDEV *pPdev, FONTOBJ *pfo, STROBJ *pstro, int nAngle, BOOL bDeviceFont);

// The em height in device pixels: the notional vector (0, -units per em)
// through the transform.
uint16_t Font_EmHeight(XFORMOBJ *pxo, int nUnitsPerEm);

// The character angle in degrees (0..359) of a transform that is not a
// multiple of 90 degrees, in integer arithmetic.
int16_t Font_CharAngle(XFORMOBJ *pxo, int nUnitsPerEm);

// 1000 x cos and 1000 x sin of a tenth-degree index (0..3600), truncated.
int32_t Text_Cos1000(int nTenths);
int32_t Text_Sin1000(int nTenths);

// Downloads one glyph of the string as a bitmap character (the engine's 1-bit
// image of it under the font's transform).
void Font_DownloadBitmapGlyph(PDEV *pPdev, GLYPHPOS *pgp, FONTOBJ *pfo, const char *pszName, uint16_t wCode);
