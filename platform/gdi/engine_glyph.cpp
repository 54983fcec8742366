// Glyph images of TrueType fonts through FreeType, as the engine hands them to
// a driver that downloads bitmap characters.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "engine_internal.h"
#include "font_vertical.h"

namespace gdi {

namespace {

FT_Fixed ToFixed(FLOATL v) { return static_cast<FT_Fixed>(v * 65536.0f); }

struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

bool RenderGlyph(const BYTE *file, size_t fileSize, ULONG faceIndex, const XFORML &matrix, HGLYPH hg, bool upright,
                 GLYPHDATA *glyph, std::vector<BYTE> *bits) {
  FreeTypeFace ft;
  if (!file || fileSize == 0 || FT_Init_FreeType(&ft.library) != 0 ||
      FT_New_Memory_Face(ft.library, file, static_cast<FT_Long>(fileSize), static_cast<FT_Long>(faceIndex),
                         &ft.face) != 0 ||
      !FT_IS_SCALABLE(ft.face) || hg >= static_cast<HGLYPH>(ft.face->num_glyphs))
    return false;
  // One font unit is one pixel before the transform; the device's y axis
  // points down where FreeType's points up.
  const FT_UShort upem = ft.face->units_per_EM ? ft.face->units_per_EM : 2048;
  if (FT_Set_Pixel_Sizes(ft.face, upem, upem) != 0) return false;
  FT_Matrix m;
  m.xx = ToFixed(matrix.eM11);
  m.xy = -ToFixed(matrix.eM21);
  m.yx = -ToFixed(matrix.eM12);
  m.yy = ToFixed(matrix.eM22);
  setGlyphTransform(ft.face, m, 1, FT_UInt(hg), upright);
  if (FT_Load_Glyph(ft.face, hg, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
      FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_MONO) != 0)
    return false;
  const FT_GlyphSlot slot = ft.face->glyph;
  const FT_Bitmap &b = slot->bitmap;
  const LONG cx = static_cast<LONG>(b.width), cy = static_cast<LONG>(b.rows);
  // Rows are byte-aligned, one after the other; the buffer is as long as
  // DWORD-aligned rows would be, which is what drivers take its size for.
  const size_t cbRow = (static_cast<size_t>(cx) + 7) / 8;
  const size_t cbBuffer = static_cast<size_t>((cx + 31) / 32) * 4 * cy;
  bits->assign(offsetof(GLYPHBITS, aj) + (cbBuffer > 4 ? cbBuffer : 4), 0);
  auto *gb = reinterpret_cast<GLYPHBITS *>(bits->data());
  gb->ptlOrigin = POINTL{slot->bitmap_left, -slot->bitmap_top};
  gb->sizlBitmap = SIZEL{cx, cy};
  // The rows run past the record's declared aj array, within the buffer.
  BYTE *rows = bits->data() + offsetof(GLYPHBITS, aj);
  for (LONG y = 0; y < cy; ++y) {
    const BYTE *src = b.buffer + (b.pitch >= 0 ? y * b.pitch : (cy - 1 - y) * -b.pitch);
    memcpy(rows + y * cbRow, src, cbRow);
  }
  *glyph = GLYPHDATA{};
  glyph->hg = hg;
  // FreeType's advance is 26.6 pixels; the engine's FIX is 28.4.
  glyph->fxD = static_cast<FIX>(slot->advance.x / 4);
  glyph->fxA = 0;
  glyph->fxAB = static_cast<FIX>(cx * 16);
  glyph->rclInk = RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + cx, gb->ptlOrigin.y + cy};
  return true;
}

}  // namespace gdi
