// Upright glyphs of vertical faces (see font_vertical.h).
#include "font_vertical.h"

#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H

namespace gdi {

namespace {

struct CharRange {
  FT_ULong first, last;
};

constexpr CharRange kUprightRanges[] = {
    {0x1100, 0x11FF},  // Hangul Jamo
    {0x2E80, 0x2FDF},  // CJK and Kangxi radicals
    {0x2FF0, 0x303F},  // ideographic description, CJK symbols and punctuation
    {0x3040, 0x9FFF},  // kana, Bopomofo, Hangul compatibility Jamo ... CJK unified ideographs
    {0xA960, 0xA97F},  // Hangul Jamo extended A
    {0xAC00, 0xD7FF},  // Hangul syllables and Jamo extended B
    {0xF900, 0xFAFF},  // CJK compatibility ideographs
    {0xFE30, 0xFE4F},  // CJK compatibility forms
    {0xFF01, 0xFF60},  // full-width forms
    {0xFFE0, 0xFFE6},  // full-width signs
    {0x20000, 0x3FFFF},  // supplementary ideographs
};

}  // namespace

bool isUprightChar(FT_ULong ch) {
  for (const CharRange &r : kUprightRanges)
    if (ch >= r.first && ch <= r.last) return true;
  return false;
}

std::shared_ptr<const std::vector<bool>> uprightGlyphs(FT_Face face) {
  auto glyphs = std::make_shared<std::vector<bool>>(face && face->num_glyphs > 0 ? size_t(face->num_glyphs) : 0);
  if (!face || !face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE) return glyphs;
  FT_UInt glyph = 0;
  for (FT_ULong ch = FT_Get_First_Char(face, &glyph); glyph != 0; ch = FT_Get_Next_Char(face, ch, &glyph))
    if (glyph < glyphs->size() && isUprightChar(ch)) (*glyphs)[glyph] = true;
  return glyphs;
}

void setGlyphTransform(FT_Face face, FT_Matrix m, double pixelsPerUnit, FT_UInt glyph, bool upright) {
  FT_Vector delta = {0, 0};
  if (upright) {
    FT_Fixed advance = 0;
    FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
    double ascent = face->ascender, descent = -double(face->descender);
    if (auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    }
    // A quarter turn counter-clockwise, (x, y) -> (-y, x), about the cell's
    // centre c: p -> R p + (c - R c).
    const double cx = advance / 2.0, cy = (ascent - descent) / 2.0;
    FT_Matrix turn = {0, -0x10000, 0x10000, 0};
    FT_Matrix_Multiply(&m, &turn);  // turn = m * turn
    delta.x = FT_Pos((cx + cy) * pixelsPerUnit * 64);
    delta.y = FT_Pos((cy - cx) * pixelsPerUnit * 64);
    FT_Vector_Transform(&delta, &m);
    m = turn;
  }
  FT_Set_Transform(face, &m, &delta);
}

}  // namespace gdi
