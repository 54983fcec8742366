// Character download: TrueType glyphs cut out of the font's file image
// (cmap, loca, glyf, hmtx), composites with their components, into the
// printer font defined by the font header.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/winddi.h>

#include "text/truetype_cache.h"

struct PDEV;

// Sends the character for a code (or, with bGlyphIndex, the glyph index it
// is): its glyph bytes with bearing and advance, and the components of a
// composite glyph as characters of their own. bDefault: the font's default
// character, sent first when the font is defined.
void Font_DownloadTrueTypeGlyph(PDEV *pPdev, FONTOBJ *pfo, const char *pszName, uint16_t wCode, HGLYPH hglyph,
                                BOOL bDefault, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase,
                                BOOL bGlyphIndex);

// The glyph index of a code in a cached format-4 subtable; 0 when no segment
// holds it.
uint16_t Font_CmapLookup(const TrueTypeFontCache *pCache, uint16_t wCode);

// The glyph's offset and length in "glyf"; FALSE when the loca entry lies
// outside the image.
BOOL Font_LocaLookup(TrueTypeFontCache *pCache, uint16_t wGlyph, uint32_t *pdwOffset, uint32_t *pcbLength,
                     const BYTE *pImage, uint32_t cbImage, uint32_t dwBase);
