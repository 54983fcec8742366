// Internals of GDI's fonts and text (text_font.cpp, text_output.cpp): font
// objects of the application, their realization on a context's device
// through FreeType, and the text a context draws. Not exported.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi_draw.h"
#include "gdi_internal.h"
#include "win/winddi.h"
#include "win/wingdi.h"

namespace gdi {

// std::lround's value (halves away from zero) as a LONG, as LONG(lround(v))
// gives it, without a library call for the values text positions take.
inline LONG roundToLong(double v) {
  if (v > -2147483648.0 && v < 2147483648.0) {  // not NaN
    int64_t i = int64_t(v);                      // towards zero
    const double fraction = v - double(i);       // exact
    if (fraction >= 0.5) ++i;
    else if (fraction <= -0.5) --i;
    return LONG(i);
  }
  return LONG(std::lround(v));
}

// An application's font: the LOGFONTW it was made from.
struct FontObject {
  LOGFONTW logFont{};
  bool stock = false;
};

std::shared_ptr<FontObject> findFont(HGDIOBJ h);
// The stock font of GetStockObject's index, or null for other indexes.
HGDIOBJ stockFont(int i);
bool isStockFont(HGDIOBJ h);
// SelectObject of a font: the font selected before (the default font's
// handle when none was), null for a bad handle. State locked.
HGDIOBJ selectFont(DcAttrs &a, HGDIOBJ h);
// The font a context uses (the default font when none is selected).
HGDIOBJ currentFont(const DcAttrs &a);

// The image of a font file, read once per process and kept.
struct FontFile {
  std::string path;
  std::vector<BYTE> image;
};

// A font realized for a device: the face chosen, sizes in device pixels and
// the transform from the face's notional space (font units, y down) to the
// device. The same request yields the same realization (and iUniq).
struct Realization {
  const FontFace *face = nullptr;
  std::u16string familyName;  // the family asked for (a Windows core name stays), "@" first for a vertical face
  bool vertical = false;      // an "@" face: its upright glyphs are turned in their cells
  std::shared_ptr<const std::vector<bool>> upright;  // those glyphs, by index (vertical faces only)
  std::shared_ptr<const FontFile> file;
  LOGFONTW logFont{};
  LONG em = 16;              // em height, device pixels
  double widthScale = 1;     // lfWidth against the face's average width
  double escapement = 0;     // radians, counter-clockwise
  double orientation = 0;    // radians, counter-clockwise
  bool simBold = false;
  bool simItalic = false;
  // A Japanese face's glyph of U+005C (the yen sign of JIS Roman) and its
  // solidus, from which a backslash is drawn outside the Japanese code page.
  HGLYPH backslashGlyph = 0;
  HGLYPH solidusGlyph = 0;
  XFORML matrix{1, 0, 0, 1, 0, 0};
  TEXTMETRICW tm{};          // device pixels
  LONG underlinePos = 0;     // below the baseline, device pixels
  LONG underlineSize = 1;
  LONG strikePos = 0;        // above the baseline
  LONG strikeSize = 1;
  ULONG iUniq = 0;
  ULONG_PTR iTTUniq = 0;
  LONG dpiX = 96, dpiY = 96;
  std::vector<ULONG_PTR> ifiStorage;  // the IFIMETRICS with its names, aligned
  // A font of the printer in place of the face (which stays for the queries
  // only outlines answer): the driver's metrics and glyph set, valid while
  // its device is enabled.
  struct Device {
    ULONG iFace = 0;
    PIFIMETRICS ifi = nullptr;
    FD_GLYPHSET *glyphs = nullptr;
    HDEV hdev = nullptr;
    DHPDEV dhpdev = nullptr;
  } device;
  bool isDevice() const { return device.ifi != nullptr; }
  bool isUpright(HGLYPH glyph) const { return upright && glyph < upright->size() && (*upright)[glyph]; }
  PIFIMETRICS ifi() const { return reinterpret_cast<PIFIMETRICS>(const_cast<ULONG_PTR *>(ifiStorage.data())); }
};

// The realization of the context's font on its device; null when no face
// could be loaded. State locked.
std::shared_ptr<const Realization> realizeFont(const DcRecord &dc, const DcAttrs &a);

// Glyph indexes of the characters (the default glyph for a missing one).
std::vector<HGLYPH> glyphIndexes(const Realization &r, const WCHAR *text, size_t count);
// Advance widths in device pixels along the baseline (simulated bold adds 1).
std::vector<LONG> glyphAdvances(const Realization &r, const std::vector<HGLYPH> &glyphs);

// The engine's font object of a realization: its fields, metrics and
// transform, and for a TrueType face its file and upright glyphs; null when
// it cannot be made. The caller deletes it (Standin_EngDeleteFontObj).
FONTOBJ *createFontObj(const Realization &r);

// A new font uniqueness number.
ULONG newUniq();

// The mutex every FreeType call of the text code takes.
std::mutex &freetypeLock();

}  // namespace gdi
