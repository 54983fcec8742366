// Vertical faces: a face asked for under its name with a leading "@" sets
// its East Asian characters upright for vertical lines, each glyph turned a
// quarter counter-clockwise inside its cell, so that a line drawn downwards
// (escapement 270 degrees) shows them standing; other characters keep the
// line's direction.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <vector>

namespace gdi {

// Whether a character stands upright in a vertical line: kana, ideographs,
// Hangul, the CJK symbols and punctuation and the full-width forms.
bool isUprightChar(FT_ULong ch);

// The face's glyphs that its Unicode character map reaches from upright
// characters, by glyph index.
std::shared_ptr<const std::vector<bool>> uprightGlyphs(FT_Face face);

// Sets the face's transform for loading one glyph: m (16.16, y up) applied
// to the outline scaled at pixelsPerUnit, the glyph first turned upright in
// its cell when upright is set. The cell is the glyph's advance wide and the
// face's Windows ascent and descent high.
void setGlyphTransform(FT_Face face, FT_Matrix m, double pixelsPerUnit, FT_UInt glyph, bool upright);

}  // namespace gdi
