// fontgen: writes the font library's resources from real font files.
//
//   fontgen --out DIR --font-dir DIR [--font-dir DIR]...
//
// For each of the 32 resident families (four styles each) it measures a face
// with FreeType and writes DIR/pfm_NNN.bin (type 258), DIR/ifi_NNN.bin (type
// 259), DIR/glyphset.bin (the Shift-JIS glyph set) and DIR/fonts.rsrc, the
// resource source that names them. The layouts are those of
// xl_font_resources.h. Code page 932 and 1252 characters are mapped through
// the stand-in's MultiByteToWideChar/WideCharToMultiByte, so the glyph set
// and the text conversions of the package agree.
//
// Errors are one line on stderr and exit code 1.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fontgen.h"
#include "xl_font_resources.h"

namespace {

// The first Fail sets this flag; main's loops stop on it, and it becomes exit code 1.
bool g_error = false;

// Only the first failure is printed, so a chain of later errors still shows as one line on stderr.
void Fail(const std::string &msg) {
  if (!g_error) fprintf(stderr, "fontgen: %s\n", msg.c_str());
  g_error = true;
}

// ---- little-endian output ----------------------------------------------------------

struct Out {
  // Bytes are only ever added at the end. put32 patches header fields whose offsets are known only
  // after later data has been appended.
  std::vector<BYTE> b;
  size_t size() const { return b.size(); }
  void u8(unsigned v) { b.push_back(BYTE(v)); }
  // Writes the low byte first; e.g. 0x1234 is written as 34 12.
  void u16(unsigned v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void bytes(const void *p, size_t n) { b.insert(b.end(), (const BYTE *)p, (const BYTE *)p + n); }
  // Pads with zeros up to a multiple of n; e.g. a size of 10 aligned to 4 becomes 12.
  void align(size_t n) {
    while (b.size() % n) u8(0);
  }
  // Overwrites four bytes that already exist, low byte first; it never grows the buffer, so at + 3
  // must already be inside it.
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
  }
};

bool WriteFile(const std::string &path, const std::vector<BYTE> &data) {
  FILE *f = fopen(path.c_str(), "wb");
  // The comma expression reports the failure and then returns false.
  if (!f) return Fail("cannot write " + path), false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose runs even after a short write, so the handle is released either way, and a failed close
  // also counts as failure.
  ok = fclose(f) == 0 && ok;
  if (!ok) Fail("cannot write " + path);
  return ok;
}

// ---- measuring a face -----------------------------------------------------------------

struct Measure {
  FT_Face face = nullptr;
  // This em size is the fallback; OpenFace replaces it with the face's units per em whenever that
  // value is nonzero.
  int upem = 1000;
  const TT_OS2 *os2 = nullptr;
  const TT_HoriHeader *hhea = nullptr;
  const TT_Postscript *post = nullptr;
  bool symbolMap = false;  // codes looked up in the MS symbol area (0xF000 + code)
  bool builtinMap = false;  // codes looked up in the face's own encoding
};

// Advance of one glyph in design units; -1 when the face has no glyph.
int AdvanceOfGlyph(const Measure &m, FT_UInt glyph) {
  // The glyph is loaded unscaled and unhinted, so the advance is in design units. Index 0, which
  // FT_Get_Char_Index returns for an unmapped code, counts as missing.
  if (!glyph || FT_Load_Glyph(m.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return -1;
  return int(m.face->glyph->metrics.horiAdvance);
}

int AdvanceOfChar(const Measure &m, unsigned code) {
  FT_UInt glyph = 0;
  // With an MS symbol map, codes are looked up at 0xF000 + code; e.g. 0x41 becomes 0xF041. The
  // other cases look the code up unchanged in the selected charmap.
  if (m.symbolMap || m.builtinMap) {
    glyph = FT_Get_Char_Index(m.face, m.symbolMap ? 0xF000 + code : code);
  } else {
    glyph = FT_Get_Char_Index(m.face, code);
  }
  return AdvanceOfGlyph(m, glyph);
}

bool OpenFace(FT_Library lib, const std::string &path, BYTE charSet, Measure &m) {
  if (FT_New_Face(lib, path.c_str(), 0, &m.face)) return Fail("cannot read the face " + path), false;
  // A face that reports 0 units per em keeps 1000, so the divisions by upem in later code have a
  // nonzero base.
  m.upem = m.face->units_per_EM ? m.face->units_per_EM : 1000;
  m.os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(m.face, FT_SFNT_OS2));
  m.hhea = static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(m.face, FT_SFNT_HHEA));
  m.post = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(m.face, FT_SFNT_POST));
  // OS/2 and hhea are read without further checks in every builder, so both are required here; the
  // post table may be missing, and later code tests it.
  if (!m.os2 || !m.hhea) return Fail("no OS/2 or hhea table in " + path), false;
  // Charset 2 tries the MS symbol map, then Adobe custom, then Adobe standard; every other charset
  // needs a Unicode map.
  if (charSet == 2) {
    // Symbol families: codes 0x20..0xFF in the face's own encoding.
    if (!FT_Select_Charmap(m.face, FT_ENCODING_MS_SYMBOL)) m.symbolMap = true;
    else if (!FT_Select_Charmap(m.face, FT_ENCODING_ADOBE_CUSTOM)) m.builtinMap = true;
    else if (!FT_Select_Charmap(m.face, FT_ENCODING_ADOBE_STANDARD)) m.builtinMap = true;
    else return Fail("no symbol encoding in " + path), false;
  } else if (FT_Select_Charmap(m.face, FT_ENCODING_UNICODE)) {
    return Fail("no Unicode map in " + path), false;
  }
  return true;
}

// ---- writing one font -------------------------------------------------------------------

const char *const kStyleWords[4] = {"", "Bold", "Italic", "Bold Italic"};

// Each byte becomes one UTF-16 unit. For symbol families the unit is moved into 0xF000..0xF0FF, so
// 'A' becomes U+F041.
std::u16string Widen(const std::string &s, bool symbol) {
  std::u16string w;
  for (unsigned char c : s) w.push_back(char16_t(symbol ? 0xF000 + c : c));
  return w;
}

// Collect fills one style's measured facts, and BuildPfm and BuildDevFont both read them, so the
// two resources carry the same widths, weight and ranges.
struct FontFacts {
  // Entries outside chFirst..chLast stay 0.
  int widths[256];  // advance per code chFirst..chLast, design units
  BYTE chFirst = 0x20, chLast = 0xFF, chDefault = 0x20, chBreak = 0x20;
  WCHAR wcFirst = 0x20, wcLast = 0xFF, wcDefault = 0x20, wcBreak = 0x20;
  bool fixed = false;
  int avg = 0, maxInc = 0;
  int weight = 400;
  bool bold = false, italic = false;
  bool simBold = false, simItalic = false;
};

void Collect(const Measure &m, const XL_FONT_FAMILY &fam, int style, const FontGenCodePages &cp, FontFacts &f) {
  // A low nibble of 1 in the pitch-and-family byte is taken as fixed pitch.
  f.fixed = (fam.jPitchAndFamily & 0x0F) == 1;
  const std::string pcl = fam.apszPclName[style];
  // Characters 17 and 18 of the PCL name flag simulated bold ('B') and italic ('I'); a shorter
  // name simulates neither.
  f.simBold = pcl.size() > 17 && pcl[17] == 'B';
  f.simItalic = pcl.size() > 18 && pcl[18] == 'I';
  // Style bit 0 is bold and bit 1 is italic, matching the order of kStyleWords.
  f.bold = style & 1;
  f.italic = style & 2;
  // A simulated bold reports 700. A real bold reports the face's weight class raised to at least
  // 600, so 500 gives 600 and 800 stays 800. A non-bold style uses the class, or 400 when the
  // class is 0.
  f.weight = f.bold ? 700 : (m.os2->usWeightClass ? m.os2->usWeightClass : 400);
  if (f.bold && !f.simBold) f.weight = std::max<int>(m.os2->usWeightClass, 600);
  // Charset 128 measures single bytes only up to 0xDF and claims the whole range 0x20..0xFFE5;
  // other charsets take their UTF-16 range from what was measured.
  if (fam.jCharSet == 128) f.chLast = 0xDF, f.wcFirst = 0x20, f.wcLast = 0xFFE5;
  // The space's advance stands in for any code the face cannot draw. When the face has no space, a
  // quarter em is used; e.g. 250 for an em of 1000.
  int space = AdvanceOfChar(m, 0x20);
  if (space < 0) space = m.upem / 4;
  for (int c = 0; c < 256; ++c) f.widths[c] = 0;
  // lowest starts high and highest starts low, so the first character counted sets both.
  WCHAR lowest = 0xFFFF, highest = 0;
  for (int c = f.chFirst; c <= f.chLast; ++c) {
    int w = -1;
    if (fam.jCharSet == 2) {
      w = AdvanceOfChar(m, c);
      // Symbol codes count toward the range even when the face has no glyph for them, so the full
      // loop always gives 0xF020..0xF0FF.
      lowest = std::min<WCHAR>(lowest, WCHAR(0xF000 + c)), highest = std::max<WCHAR>(highest, WCHAR(0xF000 + c));
    } else {
      // Other charsets map the byte through the code-page table. A byte with no character, or one
      // the face lacks, gets the space width and stays out of the range.
      WCHAR wc = fam.jCharSet == 128 ? cp.cp932Single[c] : cp.cp1252[c];
      if (wc) {
        w = AdvanceOfChar(m, wc);
        if (w >= 0) lowest = std::min(lowest, wc), highest = std::max(highest, wc);
      }
    }
    f.widths[c] = w >= 0 ? w : space;
  }
  if (fam.jCharSet != 128) f.wcFirst = lowest, f.wcLast = highest;
  f.wcDefault = f.wcBreak = fam.jCharSet == 2 ? 0xF020 : 0x20;
  f.maxInc = int(m.face->max_advance_width);
  if (fam.jCharSet == 128) {
    // Charset 128 takes the OS/2 average width instead of averaging its single-byte widths.
    f.avg = m.os2->xAvgCharWidth;
  } else {
    // Average of the printable single-byte characters.
    long sum = 0, n = 0;
    // This is a plain mean over every code in range, substituted widths included; e.g. 224 codes
    // summing to 112000 give 500. A fixed font then uses the width of 'A' instead.
    for (int c = f.chFirst; c <= f.chLast; ++c) sum += f.widths[c], ++n;
    f.avg = n ? int(sum / n) : m.upem / 2;
    if (f.fixed) f.avg = f.widths[int('A')];
    // maxInc becomes the larger of the face's maximum advance and the widest measured code.
    f.maxInc = std::max(f.maxInc, *std::max_element(f.widths + f.chFirst, f.widths + f.chLast + 1));
  }
  // A fixed single-byte font reports its maximum width as the width of 'A' too.
  if (f.fixed && fam.jCharSet != 128) f.maxInc = f.avg;
}

EXTTEXTMETRIC MakeEtm(const Measure &m, const FontFacts &f) {
  // Both resources share these metrics. Master height and master units are both the em size, so
  // every value stays in design units.
  EXTTEXTMETRIC e = {};
  const TT_OS2 *o = m.os2;
  e.etmSize = sizeof(EXTTEXTMETRIC);
  e.etmPointSize = 240;  // twips
  e.etmMasterHeight = SHORT(m.upem);
  e.etmMinScale = 3;
  e.etmMaxScale = 1000;
  e.etmMasterUnits = SHORT(m.upem);
  // OS/2 tables before version 2 have no cap height or x height, so 70% and 50% of the em are used
  // instead; e.g. an em of 1000 gives 700 and 500.
  e.etmCapHeight = o->version >= 2 ? o->sCapHeight : SHORT(m.upem * 7 / 10);
  e.etmXHeight = o->version >= 2 ? o->sxHeight : SHORT(m.upem / 2);
  e.etmLowerCaseAscent = SHORT(o->usWinAscent);
  e.etmLowerCaseDescent = SHORT(o->usWinDescent);
  // The post italic angle is in 16.16 fixed-point degrees. It is negated and scaled to tenths of a
  // degree, so -12 degrees gives 120.
  e.etmSlant = m.post ? SHORT(-(m.post->italicAngle * 10) / 65536) : 0;
  // A simulated italic on an upright face gets a slant of 120 in the same tenths.
  if (f.simItalic && !e.etmSlant) e.etmSlant = 120;
  e.etmSuperScript = SHORT(-o->ySuperscriptYOffset);
  e.etmSubScript = o->ySubscriptYOffset;
  e.etmSuperScriptSize = o->ySuperscriptYSize;
  e.etmSubScriptSize = o->ySubscriptYSize;
  // FreeType's underline position is negative below the baseline, and negating it gives a downward
  // offset. The double underline's two lines sit one thickness above and below that offset, each
  // half as thick.
  e.etmUnderlineOffset = SHORT(-m.face->underline_position);
  e.etmUnderlineWidth = m.face->underline_thickness;
  e.etmDoubleUpperUnderlineOffset = SHORT(-m.face->underline_position - m.face->underline_thickness);
  e.etmDoubleLowerUnderlineOffset = SHORT(-m.face->underline_position + m.face->underline_thickness);
  e.etmDoubleUpperUnderlineWidth = SHORT(m.face->underline_thickness / 2);
  e.etmDoubleLowerUnderlineWidth = SHORT(m.face->underline_thickness / 2);
  e.etmStrikeOutOffset = o->yStrikeoutPosition;
  e.etmStrikeOutWidth = o->yStrikeoutSize;
  return e;
}

// Type 258: the printer-font-metrics record, its extended text metrics, the
// width table (proportional fonts), the device name and the face name.
std::vector<BYTE> BuildPfm(const Measure &m, const XL_FONT_FAMILY &fam, const FontFacts &f) {
  const TT_OS2 *o = m.os2;
  XL_PFMHEADER h = {};
  h.dfType = 0x0080;
  h.dfPoints = 12;
  // At upem * 6 units per inch, 12 points (1/6 inch) span exactly upem units; e.g. an em of 1000
  // gives a resolution of 6000.
  h.dfVertRes = h.dfHorizRes = WORD(m.upem * 6);  // 12 points are one em
  h.dfAscent = WORD(o->usWinAscent);
  // Internal leading is the part of the Windows ascent plus descent beyond one em, clamped at 0;
  // e.g. 900 + 300 with an em of 1000 gives 200.
  h.dfInternalLeading = WORD(std::max(0, int(o->usWinAscent) + int(o->usWinDescent) - m.upem));
  h.dfExternalLeading = WORD(std::max(0, int(m.hhea->Line_Gap)));
  h.dfItalic = f.italic;
  h.dfWeight = WORD(f.weight);
  h.dfCharSet = fam.jCharSet;
  h.dfPixWidth = f.fixed ? WORD(f.avg) : 0;
  h.dfPixHeight = WORD(m.upem);
  // The file form's pitch bit is set for variable pitch.
  h.dfPitchAndFamily = BYTE((fam.jPitchAndFamily & 0xF0) | (f.fixed ? 0 : 1));
  h.dfAvgWidth = WORD(f.avg);
  h.dfMaxWidth = WORD(f.maxInc);
  h.dfFirstChar = f.chFirst;
  h.dfLastChar = f.chLast;
  // The default and break characters are stored relative to dfFirstChar; both are 0x20 here, so
  // both become 0.
  h.dfDefaultChar = BYTE(f.chDefault - f.chFirst);
  h.dfBreakChar = BYTE(f.chBreak - f.chFirst);
  h.dfSizeFields = 30;
  const EXTTEXTMETRIC etm = MakeEtm(m, f);
  // at walks the layout after the header: the extended metrics, the width table (proportional
  // fonts only), then the device and face names. Each offset is taken before its own data is
  // counted, and the writes below follow the same order.
  size_t at = sizeof h;
  h.dfExtMetricsOffset = DWORD(at);
  at += sizeof etm;
  const size_t nWidths = f.chLast - f.chFirst + 1;
  // Each width takes two bytes; e.g. codes 0x20..0xFF make 224 entries, or 448 bytes.
  if (!f.fixed) h.dfExtentTable = DWORD(at), at += 2 * nWidths;
  static const char kDevice[] = "PCL XL";
  h.dfDevice = DWORD(at);
  at += sizeof kDevice;
  h.dfFace = DWORD(at);
  Out out;
  out.bytes(&h, sizeof h);
  out.bytes(&etm, sizeof etm);
  if (!f.fixed)
    for (size_t i = 0; i < nWidths; ++i) out.u16(WORD(f.widths[f.chFirst + i]));
  out.bytes(kDevice, sizeof kDevice);
  // The face name is the bare family name with its terminating zero and no style words.
  out.bytes(fam.pszName, strlen(fam.pszName) + 1);
  return out.b;
}

// Type 259: header, IFIMETRICS and strings, width table and its guard entry,
// selection record, extended text metrics.
std::vector<BYTE> BuildDevFont(const Measure &m, const XL_FONT_FAMILY &fam, int style, const FontFacts &f) {
  const bool symbol = fam.jCharSet == 2;
  const TT_OS2 *o = m.os2;
  std::string face = fam.pszName;
  // A nonzero style appends its words; e.g. style 3 gives the family name followed by " Bold
  // Italic".
  if (style) face += std::string(" ") + kStyleWords[style];
  const std::string unique = std::string(fam.jCharSet == 128 ? "VRN " : "WEXA ") + face;
  // The order is family, style (always empty), face and unique name, matching the four offset
  // fields below.
  const std::u16string strs[4] = {Widen(fam.pszName, symbol), u"", Widen(face, symbol), Widen(unique, symbol)};

  IFIMETRICS ifi = {};
  LONG at = sizeof(IFIMETRICS);
  PTRDIFF *dp[4] = {&ifi.dpwszFamilyName, &ifi.dpwszStyleName, &ifi.dpwszFaceName, &ifi.dpwszUniqueName};
  // Each string starts where the previous one ends, counting its terminating zero at two bytes per
  // unit; e.g. a 5-unit name moves the next offset on by 12.
  for (int i = 0; i < 4; ++i) *dp[i] = at, at += LONG((strs[i].size() + 1) * 2);
  // cjThis rounds the end of the strings up to a multiple of 4. The string writes below pad the
  // same way and are checked against this size.
  ifi.cjThis = ULONG((at + 3) & ~3);
  // Unlike etmSlant, this angle keeps the sign of the post table's value, in tenths of a degree.
  ifi.lItalicAngle = m.post ? LONG((m.post->italicAngle * 10) / 65536) : 0;
  ifi.jWinCharSet = fam.jCharSet;
  ifi.jWinPitchAndFamily = fam.jPitchAndFamily;
  ifi.usWinWeight = USHORT(f.weight);
  ifi.flInfo = FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_NOT_CONTIGUOUS |
               FM_INFO_RIGHT_HANDED;
  // A fixed charset-128 font is flagged as fixed pitch for double-byte text; any other fixed font
  // is flagged as constant width.
  if (f.fixed)
    ifi.flInfo |= fam.jCharSet == 128 ? FM_INFO_DBCS_FIXED_PITCH | FM_INFO_OPTICALLY_FIXED_PITCH
                                      : FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
  ifi.fsSelection = USHORT((f.bold ? FM_SEL_BOLD : 0) | (f.italic ? FM_SEL_ITALIC : 0));
  // A style with neither bold nor italic is marked regular.
  if (!ifi.fsSelection) ifi.fsSelection = FM_SEL_REGULAR;
  ifi.fsType = 2;
  ifi.fwdUnitsPerEm = FWORD(m.upem);
  ifi.fwdLowestPPEm = 3;
  ifi.fwdWinAscender = FWORD(o->usWinAscent);
  ifi.fwdWinDescender = FWORD(o->usWinDescent);
  ifi.fwdMacAscender = m.hhea->Ascender;
  ifi.fwdMacDescender = m.hhea->Descender;
  ifi.fwdMacLineGap = m.hhea->Line_Gap;
  ifi.fwdTypoAscender = o->sTypoAscender;
  ifi.fwdTypoDescender = o->sTypoDescender;
  ifi.fwdTypoLineGap = o->sTypoLineGap;
  ifi.fwdAveCharWidth = FWORD(f.avg);
  ifi.fwdMaxCharInc = FWORD(f.maxInc);
  ifi.fwdCapHeight = o->version >= 2 ? o->sCapHeight : FWORD(m.upem * 7 / 10);
  ifi.fwdXHeight = o->version >= 2 ? o->sxHeight : FWORD(m.upem / 2);
  ifi.fwdSubscriptXSize = o->ySubscriptXSize;
  ifi.fwdSubscriptYSize = o->ySubscriptYSize;
  ifi.fwdSubscriptXOffset = o->ySubscriptXOffset;
  // Only the subscript Y offset is negated; the superscript Y offset is copied as stored.
  ifi.fwdSubscriptYOffset = FWORD(-o->ySubscriptYOffset);
  ifi.fwdSuperscriptXSize = o->ySuperscriptXSize;
  ifi.fwdSuperscriptYSize = o->ySuperscriptYSize;
  ifi.fwdSuperscriptXOffset = o->ySuperscriptXOffset;
  ifi.fwdSuperscriptYOffset = o->ySuperscriptYOffset;
  ifi.fwdUnderscoreSize = m.face->underline_thickness;
  ifi.fwdUnderscorePosition = m.face->underline_position;
  ifi.fwdStrikeoutSize = o->yStrikeoutSize;
  ifi.fwdStrikeoutPosition = o->yStrikeoutPosition;
  ifi.chFirstChar = f.chFirst;
  ifi.chLastChar = f.chLast;
  ifi.chDefaultChar = f.chDefault;
  ifi.chBreakChar = f.chBreak;
  ifi.wcFirstChar = f.wcFirst;
  ifi.wcLastChar = f.wcLast;
  ifi.wcDefaultChar = f.wcDefault;
  ifi.wcBreakChar = f.wcBreak;
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {1, 1};
  // A caret rise of 0 becomes 1, so the caret vector is never (0, 0).
  ifi.ptlCaret = {m.hhea->caret_Slope_Run, m.hhea->caret_Slope_Rise ? m.hhea->caret_Slope_Rise : 1};
  // The box runs left, top, right, bottom, with the top taken from FreeType's yMax.
  ifi.rclFontBox = {LONG(m.face->bbox.xMin), LONG(m.face->bbox.yMax), LONG(m.face->bbox.xMax),
                    LONG(m.face->bbox.yMin)};
  memcpy(ifi.achVendId, o->achVendID, 4);
  memcpy(&ifi.panose, o->panose, sizeof ifi.panose);

  XL_DEVFONT_HEADER h = {};
  h.cjHeader = sizeof h;
  h.dpIfiMetrics = sizeof h;
  // Charset-128 fonts refer to glyph set 1, the GLYPHSET resource that main writes; all other
  // fonts use 0.
  h.dwGlyphSetId = fam.jCharSet == 128 ? 1 : 0;
  h.wDesignResX = h.wDesignResY = WORD(m.upem);
  // Bit 0 flags simulated bold and bit 1 simulated italic.
  h.dwSimFlags = (f.simBold ? 1 : 0) | (f.simItalic ? 2 : 0);

  Out out;
  out.bytes(&h, sizeof h);
  out.bytes(&ifi, sizeof ifi);
  for (const auto &s : strs) {
    for (char16_t c : s) out.u16(c);
    out.u16(0);
  }
  out.align(4);
  // After padding, the header plus cjThis must match the bytes written, or the string offsets in
  // IFIMETRICS would not point at the strings.
  if (out.size() != sizeof h + ifi.cjThis) Fail("metrics strings do not fit their size");
  if (!f.fixed) {
    const size_t n = f.chLast - f.chFirst + 1;
    // The width table's offset and count are patched into the header once the table's position is
    // known.
    out.put32(offsetof(XL_DEVFONT_HEADER, dpWidthTable), uint32_t(out.size()));
    out.put32(offsetof(XL_DEVFONT_HEADER, dwWidthCount), uint32_t(n));
    for (size_t i = 0; i < n; ++i) out.u16(WORD(f.widths[f.chFirst + i]));
    out.u16(0);  // guard: one entry more is read than the range holds
    out.align(4);
  }
  const std::string pcl = fam.apszPclName[style];
  // The selection record is a zero 32-bit word, the PCL name's length, then the name padded to an
  // even length and then to at least XL_SELECT_RECORD_MIN bytes.
  const size_t selectAt = out.size();
  out.put32(offsetof(XL_DEVFONT_HEADER, dpSelect), uint32_t(selectAt));
  out.u32(0);
  out.u16(WORD(pcl.size()));
  out.bytes(pcl.data(), pcl.size());
  if (pcl.size() & 1) out.u8(0);
  while (out.size() - selectAt < XL_SELECT_RECORD_MIN) out.u8(0);  // bytes 23 and 24 are always read
  out.align(4);
  // The extended metrics come last, at a 4-aligned offset that is patched into the header.
  out.put32(offsetof(XL_DEVFONT_HEADER, dpExtTextMetric), uint32_t(out.size()));
  const EXTTEXTMETRIC etm = MakeEtm(m, f);
  out.bytes(&etm, sizeof etm);
  return out.b;
}

// ---- the Shift-JIS glyph set ------------------------------------------------------------

std::vector<BYTE> BuildGlyphSet(const FontGenCodePages &cp) {
  std::vector<XL_GLYPHSET_RUN> runs;
  std::vector<DWORD> handles;
  // Runs group consecutive UTF-16 units that have a code; e.g. members 0x41, 0x42 and 0x43
  // followed by a gap make the run {0x41, 3}.
  for (unsigned wc = 0; wc < 0x10000; ++wc) {
    if (!cp.cp932Code[wc]) continue;
    if (!runs.empty() && runs.back().wcLow + runs.back().cGlyphs == wc) {
      ++runs.back().cGlyphs;
    } else {
      runs.push_back({WORD(wc), 1, 0});
    }
    // Handles are the Shift-JIS codes in the same ascending order, so each run's handles sit next
    // to each other.
    handles.push_back(cp.cp932Code[wc]);
  }
  Out out;
  // cjThis covers the header and the run table, which is also the offset where the handle array
  // begins.
  const DWORD cjThis = DWORD(sizeof(XL_GLYPHSET_HEADER) + sizeof(XL_GLYPHSET_RUN) * runs.size());
  out.u32(cjThis);
  out.u32(0);
  out.u32(DWORD(handles.size()));
  out.u32(DWORD(runs.size()));
  // Each run records the offset of its first handle, and the offset moves on 4 bytes per glyph;
  // e.g. runs of 3 and 2 glyphs after a 40-byte prefix point at 40 and 52.
  DWORD address = cjThis;  // the handles' place in this image
  for (const auto &r : runs) {
    out.u16(r.wcLow), out.u16(r.cGlyphs), out.u32(address);
    address += 4 * r.cGlyphs;
  }
  for (DWORD h : handles) out.u32(h);
  return out.b;
}

std::string ResName(const char *prefix, int id) {
  char buf[32];
  // e.g. ("pfm", 7) gives "pfm_007.bin".
  snprintf(buf, sizeof buf, "%s_%03d.bin", prefix, id);
  return buf;
}

// Only regular files count, so a folder with the same name is passed over.
bool FileExists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The Shift-JIS repertoire as a C++ table of ranges {first, last} of UTF-16
// units, ascending, for the rendering library's membership test. Written
// only when it changes.
int WriteRepertoire(const std::string &path, const FontGenCodePages &cp) {
  std::string text =
      "// Generated by fontgen from code page 932: the characters of the Japanese\n"
      "// device fonts as ranges {first, last} of UTF-16 units, ascending.\n";
  int ranges = 0;
  // Each maximal run of members becomes one row; e.g. members 0x41..0x43 give {0x0041, 0x0043}.
  for (unsigned wc = 0; wc < 0x10000;) {
    if (!cp.cp932Code[wc]) {
      ++wc;
      continue;
    }
    unsigned last = wc;
    while (last + 1 < 0x10000 && cp.cp932Code[last + 1]) ++last;
    char row[32];
    snprintf(row, sizeof row, "{0x%04X, 0x%04X},\n", wc, last);
    text += row;
    ++ranges;
    wc = last + 1;
  }
  // These ranges group characters the same way BuildGlyphSet groups its runs, and their count must
  // equal XL_GLYPHSET_RUNS.
  if (ranges != XL_GLYPHSET_RUNS) {
    Fail("the repertoire has " + std::to_string(ranges) + " ranges, not " + std::to_string(XL_GLYPHSET_RUNS));
    return 1;
  }
  std::string old;
  // A missing file reads as empty, so a first run always writes it.
  if (FILE *f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) old.append(buf, n);
    fclose(f);
  }
  // Unchanged content leaves the file and its timestamp alone; a failed write shows up through
  // g_error.
  if (old != text) WriteFile(path, std::vector<BYTE>(text.begin(), text.end()));
  return g_error ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string outDir;
  std::vector<std::string> fontDirs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option with no value after it falls through to the usage message.
    if (a == "--out" && i + 1 < argc) outDir = argv[++i];
    else if (a == "--font-dir" && i + 1 < argc) fontDirs.push_back(argv[++i]);
    else if (a == "--repertoire" && i + 1 < argc && argc == 3) {
      static FontGenCodePages cp;
      if (!FontGen_LoadCodePages(cp)) {
        fprintf(stderr, "fontgen: code page 932 is not available\n");
        return 1;
      }
      return WriteRepertoire(argv[++i], cp);
    } else {
      fprintf(stderr, "usage: fontgen --out DIR --font-dir DIR [--font-dir DIR]... | --repertoire FILE\n");
      return 1;
    }
  }
  if (outDir.empty() || fontDirs.empty()) {
    fprintf(stderr, "usage: fontgen --out DIR --font-dir DIR [--font-dir DIR]... | --repertoire FILE\n");
    return 1;
  }
  FontGenCodePages cp;
  if (!FontGen_LoadCodePages(cp)) {
    fprintf(stderr, "fontgen: code pages 932 and 1252 are not available\n");
    return 1;
  }
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) {
    fprintf(stderr, "fontgen: FreeType cannot start\n");
    return 1;
  }
  // mkdir's result is not checked; a folder that already exists is fine, and one that cannot be
  // made shows up when the first file write fails.
  mkdir(outDir.c_str(), 0777);
  std::string rsrc = "# Generated by fontgen: the resident fonts' metrics and the Shift-JIS glyph set.\nlanguage 1033\n";
  for (int fam = 0; fam < XL_FONT_FAMILIES && !g_error; ++fam) {
    const XL_FONT_FAMILY &family = g_XLFontFamilies[fam];
    for (int style = 0; style < 4 && !g_error; ++style) {
      const char *file = g_FontGenFaces[fam].apszFile[style];
      std::string path;
      // The font folders are searched in command-line order, and the first one that holds the file
      // wins.
      for (const auto &d : fontDirs)
        if (FileExists(d + "/" + file)) {
          path = d + "/" + file;
          break;
        }
      if (path.empty()) {
        Fail(std::string("face ") + file + " not found in the font folders");
        // break leaves the style loop, and the family loop's g_error test then ends the remaining
        // families.
        break;
      }
      Measure m;
      if (!OpenFace(lib, path, family.jCharSet, m)) break;
      FontFacts facts;
      Collect(m, family, style, cp, facts);
      // Resource ids start at 1, four per family; e.g. family 2, style 3 gives 12.
      const int id = 4 * fam + style + 1;
      WriteFile(outDir + "/" + ResName("pfm", id), BuildPfm(m, family, facts));
      WriteFile(outDir + "/" + ResName("ifi", id), BuildDevFont(m, family, style, facts));
      rsrc += "file 258 " + std::to_string(id) + " \"" + ResName("pfm", id) + "\"\n";
      rsrc += "file 259 " + std::to_string(id) + " \"" + ResName("ifi", id) + "\"\n";
      // The face is closed only after both builders, which read it through m, have finished.
      FT_Done_Face(m.face);
    }
  }
  if (!g_error) {
    const std::vector<BYTE> gs = BuildGlyphSet(cp);
    // The glyph set's size must equal XL_GLYPHSET_SIZE.
    if (gs.size() != XL_GLYPHSET_SIZE)
      Fail("the glyph set has " + std::to_string(gs.size()) + " bytes, not " + std::to_string(XL_GLYPHSET_SIZE));
    WriteFile(outDir + "/glyphset.bin", gs);
    rsrc += "file \"GLYPHSET\" 1 \"glyphset.bin\"\n";
  }
  FT_Done_FreeType(lib);
  if (!g_error) {
    // The source is replaced only when it changes, so that an unchanged run
    // does not relink the library.
    std::string old;
    if (FILE *f = fopen((outDir + "/fonts.rsrc").c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) old.append(buf, n);
      fclose(f);
    }
    if (old != rsrc) WriteFile(outDir + "/fonts.rsrc", std::vector<BYTE>(rsrc.begin(), rsrc.end()));
  }
  return g_error ? 1 : 0;
}
