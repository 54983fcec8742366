// Font objects of applications, their realization on a context's device
// through FreeType, and the queries on a context's font: text metrics,
// extents, ABC widths, glyph outlines and font tables.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include <win/winddi.h>

#include "../kernel/internal.h"
#include "engine_internal.h"
#include "font_vertical.h"
#include "gdi_text.h"
#include "printer_dc.h"
#include "standin/engine.h"
#include "standin/gdi_log.h"

namespace gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The slant of simulated italics: horizontal shift per unit of height.
constexpr double kItalicSlant = 0.25;
// The most realizations kept for reuse.
constexpr size_t kMaxRealizations = 256;

// Process-wide FreeType state: one library handle plus the file images and faces opened from them.
// Faces are made with FT_New_Memory_Face over an image held in files, so an image must outlive
// every face built on it; neither map is ever erased here. Every access goes through freetypeLock.
struct FreeType {
  FT_Library library = nullptr;
  // Faces opened from the kept file images, by path and face index.
  std::map<std::pair<std::string, LONG>, FT_Face> faces;
  // File images by path. A failed read is not stored, so a later call tries the file again.
  std::map<std::string, std::shared_ptr<const FontFile>> files;
};

FreeType &freetype() {
  // The lambda runs once, and C++ makes that first initialization thread-safe. If FT_Init_FreeType
  // fails, library stays null and faceOf then returns null for every face. The object is
  // heap-allocated and never deleted, so it stays valid during static destruction.
  static FreeType *ft = [] {
    auto *f = new FreeType;
    if (FT_Init_FreeType(&f->library) != 0) f->library = nullptr;
    return f;
  }();
  return *ft;
}

// Called with freetypeLock held.
std::shared_ptr<const FontFile> loadFile(const std::string &path) {
  FreeType &ft = freetype();
  auto it = ft.files.find(path);
  if (it != ft.files.end()) return it->second;
  auto file = std::make_shared<FontFile>();
  file->path = path;
  // Read in one piece: font files run to megabytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff size = in.tellg();
  // The upper bound keeps the size within a 32-bit count, so later conversions such as
  // FT_Long(image.size()) stay in range.
  if (size <= 0 || static_cast<unsigned long long>(size) > 0xFFFFFFFFull) return nullptr;
  file->image.resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char *>(file->image.data()), size)) return nullptr;
  // The image is stored only after a full read, so a short read never leaves a partial image in
  // the map.
  ft.files[path] = file;
  return file;
}

// Called with freetypeLock held.
FT_Face faceOf(const FontFace &face, std::shared_ptr<const FontFile> *fileOut) {
  FreeType &ft = freetype();
  if (!ft.library) return nullptr;
  std::shared_ptr<const FontFile> file = loadFile(face.path);
  if (!file) return nullptr;
  if (fileOut) *fileOut = file;
  auto key = std::make_pair(face.path, face.index);
  auto it = ft.faces.find(key);
  if (it != ft.faces.end()) return it->second;
  FT_Face f = nullptr;
  if (FT_New_Memory_Face(ft.library, file->image.data(), FT_Long(file->image.size()), face.index, &f) != 0)
    return nullptr;
  // Prefers the Unicode charmap and falls back to the MS symbol one. glyphIndexes checks the
  // selected encoding to decide on the 0xF000 symbol lookup. If neither exists, the face keeps
  // FreeType's default charmap.
  if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0) FT_Select_Charmap(f, FT_ENCODING_MS_SYMBOL);
  ft.faces[key] = f;
  return f;
}

// The upright glyphs of a face in vertical lines, found once per face.
// Called with freetypeLock held.
std::shared_ptr<const std::vector<bool>> uprightGlyphsOf(const FontFace &face, FT_Face ft) {
  // Keyed by the FontFace's address, so each face is computed at most once for as long as that
  // object stays at the same address. operator[] creates the empty entry that the null check then
  // fills.
  static std::map<const FontFace *, std::shared_ptr<const std::vector<bool>>> found;
  auto &glyphs = found[&face];
  if (!glyphs) glyphs = uprightGlyphs(ft);
  return glyphs;
}

// Handles of the stock fonts, one slot per id from OEM_FIXED_FONT on. Each slot is created lazily
// by stockFont under lock.
struct FontTableObjects {
  std::mutex lock;
  HGDIOBJ stock[8] = {};
};

FontTableObjects &stockFonts() {
  static FontTableObjects t;
  return t;
}

// A stock id's LOGFONT. DEFAULT_GUI_FONT asks for an 11-pixel em (negative height), and every
// other id asks for a 16-pixel cell. SYSTEM_FONT is bold. The three fixed ids take the fixed-pitch
// modern family named in the literal, and the rest take the variable-pitch sans-serif one.
LOGFONTW stockLogFont(int i) {
  LOGFONTW lf = {};
  lf.lfHeight = i == DEFAULT_GUI_FONT ? -11 : 16;
  lf.lfWeight = i == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  bool fixed = i == OEM_FIXED_FONT || i == ANSI_FIXED_FONT || i == SYSTEM_FIXED_FONT;
  lf.lfPitchAndFamily = fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
  copyName(lf.lfFaceName, LF_FACESIZE, fixed ? u"Courier New" : u"Arial");
  return lf;
}

std::u16string upperName(std::u16string_view name) {
  std::u16string u(name);
  for (auto &c : u) c = kern::toUpper(c);
  return u;
}

// Whether a face name is a Japanese one: written in Japanese, or one of the
// Japanese families under its Latin name.
bool japaneseName(std::u16string_view name) {
  // These ranges are Unicode's CJK symbols, kana and unified ideographs, and its halfwidth and
  // fullwidth forms. Any one such character marks the name as Japanese.
  for (char16_t c : name)
    if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  const std::u16string u = upperName(name);
  auto has = [&](std::u16string_view part) { return u.find(part) != std::u16string::npos; };
  auto starts = [&](std::u16string_view part) { return u.rfind(part, 0) == 0; };
  return has(u"MINCHO") || has(u"MEIRYO") || ((starts(u"MS ") || starts(u"HG") || starts(u"YU ")) && has(u"GOTHIC"));
}

// The IPA families that stand for a Japanese name, the closest first: the
// Mincho design for Mincho names, else the Gothic one; the proportional
// faces for proportional names ("MS PGothic", "HGP...", a full-width P).
std::vector<const char16_t *> ipaFamilies(std::u16string_view name) {
  const std::u16string u = upperName(name);
  auto has = [&](std::u16string_view part) { return u.find(part) != std::u16string::npos; };
  const bool mincho = has(u"MINCHO") || has(u"\u660E\u671D") || has(u"\uFF90\uFF9D\uFF81\uFF6E\uFF73");
  const bool proportional = has(u"PGOTHIC") || has(u"PMINCHO") || has(u"\uFF30") || u.rfind(u"HGP", 0) == 0;
  const char16_t *gothic[2] = {u"IPAGothic", u"IPAPGothic"}, *minchos[2] = {u"IPAMincho", u"IPAPMincho"};
  const char16_t **first = mincho ? minchos : gothic, **second = mincho ? gothic : minchos;
  const int p = proportional ? 1 : 0;
  return {first[p], first[1 - p], second[p], second[1 - p]};
}

// The family a LOGFONT asks for (name is its face name without the "@" of a
// vertical face), as Windows' mapper finds it: the named family when it has
// the character set; else a face that covers the text of the request (the
// Latin letters and digits, and the kana and ideographs of Japanese), the
// IPA faces first for Japanese names, then the family the pitch and family
// bits suggest, a common sans-serif family and any other. A face that lacks
// those characters is taken only when no face of the character set has them.
const FontFamily *chooseFamily(const LOGFONTW &lf, std::u16string_view name) {
  // Each stage below returns the first family that passes its test, so the order of additions to
  // candidates is the order of preference.
  const FontTable &table = fontTable();
  BYTE charset = lf.lfCharSet;
  // DEFAULT_CHARSET and ANSI_CHARSET accept any family. Any other charset needs the family's
  // representative face to support it.
  bool anyCharset = charset == DEFAULT_CHARSET || charset == ANSI_CHARSET;
  auto fits = [&](const FontFamily *f) {
    const FontFace *rep = f ? representativeFace(*f) : nullptr;
    return rep && (anyCharset || faceSupportsCharset(*rep, charset));
  };
  // A named family is returned right away when it fits the charset, before any coverage test. A
  // known name is therefore never replaced by a better-covering face.
  if (!name.empty())
    if (const FontFamily *f = findFontFamily(name); fits(f)) return f;

  // Japanese text is required for SHIFTJIS_CHARSET or for a Japanese-looking name. SYMBOL_CHARSET
  // drops the Latin-letter requirement.
  const bool japanese = charset == SHIFTJIS_CHARSET || japaneseName(name);
  const bool letters = charset != SYMBOL_CHARSET;
  auto covers = [&](const FontFamily *f) {
    const FontFace *rep = representativeFace(*f);
    return (!letters || rep->latinLetters) && (!japanese || rep->japaneseText);
  };
  std::vector<const FontFamily *> candidates;
  auto add = [&](const char16_t *family) {
    if (const FontFamily *f = findFontFamily(family)) candidates.push_back(f);
  };
  if (japanese)
    for (const char16_t *family : ipaFamilies(name)) add(family);
  // The low two bits of lfPitchAndFamily hold the pitch and the high nibble holds the family.
  // Either a fixed pitch or the modern family adds the fixed-pitch family.
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) add(u"Courier New");
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) add(u"Times New Roman");
  for (const char16_t *fallback : {u"Arial", u"DejaVu Sans", u"Liberation Sans"}) add(fallback);
  // The whole table follows the preferred names. A family added twice is harmless, because the
  // first occurrence is reached first.
  for (const FontFamily &f : table.families) candidates.push_back(&f);
  for (const FontFamily *f : candidates)
    if (fits(f) && covers(f)) return f;
  // This second pass drops the coverage test: a family that fits the charset but lacks the
  // characters is taken only when no fitting family covers them.
  for (const FontFamily *f : candidates)
    if (fits(f)) return f;
  // When nothing fits the charset, the first family of the table is used anyway. The result is
  // null only for an empty table.
  return table.families.empty() ? nullptr : &table.families.front();
}

// Scores each face as the weight gap plus 10000 for a slant mismatch, so any slant match beats any
// weight gap under 10000. For example, a request for weight 700 italic over regular 400, bold 700
// and italic 400 scores 10300, 10000 and 300, so the italic face wins. Ties keep the earlier face,
// and an empty family gives null.
const FontFace *chooseFace(const FontFamily &family, const LOGFONTW &lf) {
  LONG want = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
  const FontFace *best = nullptr;
  long bestScore = 0;
  for (const FontFace *f : family.faces) {
    long score = std::labs(long(f->weight) - want) + (bool(lf.lfItalic) != f->italic ? 10000 : 0);
    if (!best || score < bestScore) best = f, bestScore = score;
  }
  return best;
}

LONG roundL(double v) { return roundToLong(v); }

// Stops at the first NUL or after LF_FACESIZE characters, so a face name without a terminator
// still gives a bounded string.
std::u16string faceString(const WCHAR *s) {
  std::u16string out;
  for (size_t i = 0; i < LF_FACESIZE && s[i]; ++i) out.push_back(char16_t(s[i]));
  return out;
}

// The engine's metrics record of the realized face, its names after it.
void buildIfi(Realization &r, FT_Face ft) {
  const FontFace &face = *r.face;
  std::u16string names[4] = {r.familyName.empty() ? face.family : r.familyName, face.style, face.fullName, face.fullName};
  size_t bytes = sizeof(IFIMETRICS);
  LONG offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = LONG(bytes);
    bytes += (names[i].size() + 1) * sizeof(WCHAR);
  }
  // The storage is counted in ULONG_PTR units, rounded up, which keeps the record pointer-aligned.
  // It is zero-filled, and that supplies each name's terminator because memcpy copies only the
  // characters.
  r.ifiStorage.assign((bytes + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR), 0);
  BYTE *base = reinterpret_cast<BYTE *>(r.ifiStorage.data());
  for (int i = 0; i < 4; ++i) memcpy(base + offsets[i], names[i].data(), names[i].size() * sizeof(WCHAR));
  IFIMETRICS ifi = {};
  ifi.cjThis = ULONG(bytes);
  ifi.dpwszFamilyName = offsets[0];
  ifi.dpwszStyleName = offsets[1];
  ifi.dpwszFaceName = offsets[2];
  ifi.dpwszUniqueName = offsets[3];
  ifi.jWinCharSet = primaryCharset(face);
  ifi.jWinPitchAndFamily = BYTE((face.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | face.familyClass);
  ifi.usWinWeight = USHORT(face.weight);
  ifi.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP;
  ifi.fsSelection = USHORT((face.italic ? FM_SEL_ITALIC : 0) | (face.bold ? FM_SEL_BOLD : 0) |
                           (face.regular ? FM_SEL_REGULAR : 0));
  ifi.fwdUnitsPerEm = FWORD(face.unitsPerEm);
  ifi.fwdLowestPPEm = 1;
  ifi.fwdWinAscender = FWORD(face.winAscent);
  ifi.fwdWinDescender = FWORD(face.winDescent);
  ifi.fwdMacAscender = FWORD(face.hheaAscender);
  ifi.fwdMacDescender = FWORD(face.hheaDescender);
  ifi.fwdMacLineGap = FWORD(face.hheaLineGap);
  ifi.fwdAveCharWidth = FWORD(face.avgCharWidth);
  ifi.fwdMaxCharInc = FWORD(face.maxAdvance);
  ifi.fwdUnderscoreSize = FWORD(ft->underline_thickness);
  ifi.fwdUnderscorePosition = FWORD(ft->underline_position);
  // The OS/2 values stay zero for a face without that table. Cap and x heights exist only from
  // OS/2 version 2, so earlier versions report 0.
  if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
    ifi.fsType = os2->fsType;
    ifi.fwdTypoAscender = os2->sTypoAscender;
    ifi.fwdTypoDescender = os2->sTypoDescender;
    ifi.fwdTypoLineGap = os2->sTypoLineGap;
    ifi.fwdCapHeight = os2->version >= 2 ? os2->sCapHeight : 0;
    ifi.fwdXHeight = os2->version >= 2 ? os2->sxHeight : 0;
    ifi.fwdSubscriptXSize = os2->ySubscriptXSize;
    ifi.fwdSubscriptYSize = os2->ySubscriptYSize;
    ifi.fwdSubscriptXOffset = os2->ySubscriptXOffset;
    ifi.fwdSubscriptYOffset = os2->ySubscriptYOffset;
    ifi.fwdSuperscriptXSize = os2->ySuperscriptXSize;
    ifi.fwdSuperscriptYSize = os2->ySuperscriptYSize;
    ifi.fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
    ifi.fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
    ifi.fwdStrikeoutSize = os2->yStrikeoutSize;
    ifi.fwdStrikeoutPosition = os2->yStrikeoutPosition;
    memcpy(&ifi.panose, os2->panose, sizeof ifi.panose);
    memcpy(ifi.achVendId, os2->achVendID, 4);
  }
  // The single-byte character fields clamp to 0xFF. The wide fields that follow carry the full
  // values.
  ifi.chFirstChar = BYTE(std::min<WCHAR>(face.firstChar, 0xFF));
  ifi.chLastChar = BYTE(std::min<WCHAR>(face.lastChar, 0xFF));
  ifi.chDefaultChar = BYTE(std::min<WCHAR>(face.defaultChar, 0xFF));
  ifi.chBreakChar = BYTE(std::min<WCHAR>(face.breakChar, 0xFF));
  ifi.wcFirstChar = face.firstChar;
  ifi.wcLastChar = face.lastChar;
  ifi.wcDefaultChar = face.defaultChar;
  ifi.wcBreakChar = face.breakChar;
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {1, 1};
  ifi.ptlCaret = {0, 1};
  // FreeType's bounding box is y up, so the box's top is yMax and its bottom is yMin.
  ifi.rclFontBox = {LONG(ft->bbox.xMin), LONG(ft->bbox.yMax), LONG(ft->bbox.xMax), LONG(ft->bbox.yMin)};
  // The header is written last over the start of the storage, after the names already sit past it.
  memcpy(base, &ifi, sizeof ifi);
}

// A name of a metrics block: the UTF-16 string at offset dp, inside cjThis.
std::u16string ifiName(const IFIMETRICS &ifi, PTRDIFF dp) {
  std::u16string name;
  if (dp <= 0) return name;
  const BYTE *base = reinterpret_cast<const BYTE *>(&ifi);
  for (ULONG at = ULONG(dp); at + 2 <= ifi.cjThis && name.size() < LF_FACESIZE; at += 2) {
    WCHAR c;
    memcpy(&c, base + at, 2);
    if (!c) break;
    name.push_back(char16_t(c));
  }
  return name;
}

// The printer's fonts, asked of its driver once per enabled device.
const std::vector<DeviceFont> &deviceFonts(PrinterDevice &p) {
  // The flag is set before any query, so a device without the hook or without fonts is asked only
  // once. Its empty list is returned from then on.
  if (p.deviceFontsRead) return p.deviceFonts;
  p.deviceFontsRead = true;
  using PFN_QueryFont = PIFIMETRICS (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR *);
  using PFN_QueryFontTree = PVOID (*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR *);
  auto query = reinterpret_cast<PFN_QueryFont>(Standin_EngGetDeviceHook(p.hdev, INDEX_DrvQueryFont));
  auto tree = reinterpret_cast<PFN_QueryFontTree>(Standin_EngGetDeviceHook(p.hdev, INDEX_DrvQueryFontTree));
  if (!query || !p.dhpdev) return p.deviceFonts;
  // Driver face indices start at 1 and run to cFonts, capped at 0xFFFF.
  for (ULONG i = 1; i <= std::min<ULONG>(p.devInfo.cFonts, 0xFFFF); ++i) {
    ULONG_PTR id = 0;
    PIFIMETRICS ifi = query(p.dhpdev, 0, i, &id);
    // An entry is skipped when it is null, shorter than an IFIMETRICS, or has no positive em
    // square, because later scaling divides by fwdUnitsPerEm. An empty family name also skips the
    // entry.
    if (!ifi || ifi->cjThis < sizeof(IFIMETRICS) || ifi->fwdUnitsPerEm <= 0) continue;
    DeviceFont f;
    f.iFace = i;
    f.ifi = ifi;
    f.family = ifiName(*ifi, ifi->dpwszFamilyName);
    if (f.family.empty()) continue;
    // Without the font tree hook, glyphs stays null. deviceGlyph then uses each character itself
    // as its handle.
    if (tree) f.glyphs = static_cast<FD_GLYPHSET *>(tree(p.dhpdev, 0, i, QFT_GLYPHSET, &id));
    p.deviceFonts.push_back(std::move(f));
  }
  return p.deviceFonts;
}

// The printer font a LOGFONT names, as the mapper takes a device font: its
// family by name, in the character set asked for, of the closest weight and
// slant. A TrueType family of the same name wins unless the request asks for
// device fonts (OUT_DEVICE_PRECIS); TrueType-only requests take none.
const DeviceFont *chooseDeviceFont(PrinterDevice &p, const LOGFONTW &lf, std::u16string_view name) {
  if (name.empty() || lf.lfOutPrecision == OUT_TT_PRECIS || lf.lfOutPrecision == OUT_TT_ONLY_PRECIS) return nullptr;
  if (findFontFamily(name) && lf.lfOutPrecision != OUT_DEVICE_PRECIS) return nullptr;
  const LONG want = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
  const DeviceFont *best = nullptr;
  long bestScore = 0;
  for (const DeviceFont &f : deviceFonts(p)) {
    if (kern::compareNoCase(f.family, name) != 0) continue;
    // A font in another character set is skipped unless the request says DEFAULT_CHARSET. The
    // score that follows matches chooseFace: weight gap plus 10000 for a slant mismatch.
    if (lf.lfCharSet != DEFAULT_CHARSET && lf.lfCharSet != f.ifi->jWinCharSet) continue;
    const bool italic = (f.ifi->fsSelection & FM_SEL_ITALIC) != 0;
    long score = std::labs(long(f.ifi->usWinWeight) - want) + (bool(lf.lfItalic) != italic ? 10000 : 0);
    if (!best || score < bestScore) best = &f, bestScore = score;
  }
  return best;
}

// Every input that changes a realization. Two requests with equal keys share one cached
// Realization. face and family compare by address.
struct RealizationKey {
  const FontFace *face;
  const FontFamily *family;  // the family's name goes into the realization
  bool vertical;
  LONG em, width, escapement, orientation, weight;
  BYTE italic, underline, strike, charset;
  LONG dpiX, dpiY;
  // std::tie gives a lexicographic strict weak ordering over all fields, as std::map requires.
  auto tie() const {
    return std::tie(face, family, vertical, em, width, escapement, orientation, weight, italic, underline, strike,
                    charset, dpiX, dpiY);
  }
  bool operator<(const RealizationKey &o) const { return tie() < o.tie(); }
};

}  // namespace

// The counter starts at 1, so 0 is not handed out until the counter wraps. It is atomic, so
// concurrent realizations get distinct values.
ULONG newUniq() {
  static std::atomic<ULONG> next{1};
  return next++;
}

// Builds the engine's FONTOBJ for a realization. ulStyleSize is the em in points: an em of 16 at
// 96 dpi gives 12. A device realization uses the driver's face index and IFIMETRICS. An outline
// realization uses face 1 and its iTTUniq as both the TrueType id and the file id.
FONTOBJ *createFontObj(const Realization &r) {
  FONTOBJ fields = {};
  fields.iUniq = r.iUniq;
  fields.cxMax = ULONG(std::max<LONG>(1, r.tm.tmMaxCharWidth));
  fields.flFontType = (r.simBold ? FO_SIM_BOLD : 0) | (r.simItalic ? FO_SIM_ITALIC : 0) |
                      (r.logFont.lfHeight < 0 ? FO_EM_HEIGHT : 0);
  fields.sizLogResPpi = {r.dpiX, r.dpiY};
  fields.ulStyleSize = ULONG(std::lround(r.em * 72.0 / std::max<LONG>(1, r.dpiY)));
  if (r.isDevice()) {
    fields.iFace = r.device.iFace;
    fields.flFontType |= FO_TYPE_DEVICE;
    return Standin_EngCreateFontObj(&fields, r.device.ifi, &r.matrix);
  }
  fields.iFace = 1;
  fields.flFontType |= FO_TYPE_TRUETYPE;
  fields.iTTUniq = r.iTTUniq;
  fields.iFile = r.iTTUniq;
  FONTOBJ *pfo = Standin_EngCreateFontObj(&fields, r.ifi(), &r.matrix);
  // The font object shares the face's file image, read once per process.
  if (pfo && r.file) {
    setFontObjFile(pfo, r.file, r.file->image.data(), r.file->image.size(), ULONG(r.face->index));
    setFontObjUprightGlyphs(pfo, r.upright);
  }
  return pfo;
}

// Guards the FreeType maps, every FT_Face, the upright-glyph map and the FaceAnswers caches.
// FreeType calls on one face must not run at the same time.
std::mutex &freetypeLock() {
  static std::mutex m;
  return m;
}

std::shared_ptr<FontObject> findFont(HGDIOBJ h) { return std::static_pointer_cast<FontObject>(findObject(h, OBJ_KIND_FONT)); }

HGDIOBJ stockFont(int i) {
  // Accepts only ids from OEM_FIXED_FONT through DEFAULT_GUI_FONT, except 15. Each id indexes one
  // of the eight slots.
  if (i < OEM_FIXED_FONT || i > DEFAULT_GUI_FONT || i == 15) return nullptr;
  FontTableObjects &t = stockFonts();
  std::lock_guard<std::mutex> g(t.lock);
  HGDIOBJ &slot = t.stock[i - OEM_FIXED_FONT];
  // The first call for an id creates the object under the table lock. Every later call returns the
  // same handle.
  if (!slot) {
    auto font = std::make_shared<FontObject>();
    font->logFont = stockLogFont(i);
    font->stock = true;
    slot = addObject(OBJ_KIND_FONT, font);
  }
  return slot;
}

bool isStockFont(HGDIOBJ h) {
  std::shared_ptr<FontObject> f = findFont(h);
  return f && f->stock;
}

// A context with no selected font falls back to the SYSTEM_FONT stock handle.
HGDIOBJ currentFont(const DcAttrs &a) { return a.hfont ? a.hfont : stockFont(SYSTEM_FONT); }

// An unknown handle changes nothing and returns null. Otherwise the shared FontObject is kept with
// the attributes, so it stays alive while selected. The previous handle is returned, or the system
// stock font if none was selected.
HGDIOBJ selectFont(DcAttrs &a, HGDIOBJ h) {
  std::shared_ptr<FontObject> font = findFont(h);
  if (!font) return nullptr;
  HGDIOBJ old = currentFont(a);
  a.hfont = h;
  a.font = font;
  return old;
}

// The realization's transform from notional space (font units, y down) to
// the device: slant, scale, then turn by the orientation.
void setMatrix(Realization &r, double scale) {
  // The notional y axis points down, so simulated italics shear by the negative slant. For
  // example, a scale of 0.01 with widthScale 1 and orientation 0 gives eM11 = eM22 = 0.01 and zero
  // off-diagonals. At 90 degrees it gives eM11 = 0, eM12 = -0.01, eM21 = 0.01 and eM22 = 0.
  const double shear = r.simItalic ? -kItalicSlant : 0;
  const double m11 = scale * r.widthScale, m21 = shear * scale * r.widthScale, m22 = scale;
  const double c = std::cos(r.orientation), s = std::sin(r.orientation);
  r.matrix.eM11 = FLOATL(m11 * c);
  r.matrix.eM12 = FLOATL(-m11 * s);
  r.matrix.eM21 = FLOATL(m21 * c + m22 * s);
  r.matrix.eM22 = FLOATL(-m21 * s + m22 * c);
}

// The em height in device pixels of a LOGFONT height (already in device
// pixels) on a face of that em square and cell height.
LONG emHeight(LONG height, long long unitsPerEm, long long cell) {
  // A negative height is the em itself. A positive height is a cell height, scaled by
  // unitsPerEm/cell and rounded half up. For example, height 20 on a 2048-unit face with a
  // 2400-unit cell gives (81920+2400)/4800 = 17. A zero height means 16, and the result is capped
  // at 0x7FFF. The cell is at least 1 to avoid dividing by zero.
  LONG em = 16;
  cell = std::max<long long>(1, cell);
  if (height < 0) em = -height;
  else if (height > 0) em = LONG(std::max<long long>(1, (2LL * height * unitsPerEm + cell) / (2 * cell)));
  return std::min<LONG>(em, 0x7FFF);
}

// A realization of a printer font: the driver's metrics scaled to the
// request, reused for the same request on the same enabled device.
std::shared_ptr<const Realization> realizeDeviceFont(const DcRecord &dc, const LOGFONTW &lf, LONG height, LONG width,
                                                     const DeviceFont &d, const FontFace *face) {
  const IFIMETRICS &ifi = *d.ifi;
  const LONG em = emHeight(height, ifi.fwdUnitsPerEm, LONG(ifi.fwdWinAscender) + ifi.fwdWinDescender);
  using Key = std::tuple<ULONG, ULONG, LONG, LONG, LONG, LONG, LONG, BYTE, BYTE, LONG, LONG>;
  // The key holds the printer's serial and the driver's face index rather than the face. Italics
  // are absent from the key because the driver face already fixes the slant. Angles are reduced
  // modulo 3600 tenths of a degree.
  const Key key{dc.printer->serial, d.iFace, em, width, lf.lfEscapement % 3600, lf.lfOrientation % 3600, lf.lfWeight,
                lf.lfUnderline ? BYTE(1) : BYTE(0), lf.lfStrikeOut ? BYTE(1) : BYTE(0), dc.logPixelsX, dc.logPixelsY};
  static std::mutex cacheLock;
  static std::map<Key, std::shared_ptr<const Realization>> cache;
  // The cache lock is held through the whole build, so two callers never build the same key twice.
  std::lock_guard<std::mutex> g(cacheLock);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  auto r = std::make_shared<Realization>();
  r->face = face;
  r->familyName = d.family;
  r->logFont = lf;
  r->em = em;
  r->dpiX = dc.logPixelsX;
  r->dpiY = dc.logPixelsY;
  // Tenths of a degree to radians. For example, 4500 reduces to 900, which gives pi/2.
  r->escapement = (lf.lfEscapement % 3600) * kPi / 1800;
  r->orientation = (lf.lfOrientation % 3600) * kPi / 1800;
  const double scale = double(em) / ifi.fwdUnitsPerEm;
  // widthScale stays at its default unless a width is asked for. It is then the asked width over
  // the scaled average width.
  if (width && ifi.fwdAveCharWidth > 0) r->widthScale = width / (ifi.fwdAveCharWidth * scale);
  setMatrix(*r, scale);
  r->underlineSize = std::max<LONG>(1, roundL(ifi.fwdUnderscoreSize * scale));
  // FreeType and IFIMETRICS give the underline position y up, below the baseline as a negative
  // value. The negation makes it a downward distance of at least 1 pixel.
  r->underlinePos = std::max<LONG>(1, roundL(-ifi.fwdUnderscorePosition * scale));
  r->strikeSize = ifi.fwdStrikeoutSize > 0 ? std::max<LONG>(1, roundL(ifi.fwdStrikeoutSize * scale)) : r->underlineSize;
  // Without driver strikeout values, the strike line copies the underline thickness and sits 0.3
  // em above the baseline.
  r->strikePos = ifi.fwdStrikeoutPosition > 0 ? roundL(ifi.fwdStrikeoutPosition * scale) : roundL(em * 0.3);

  TEXTMETRICW &tm = r->tm;
  tm.tmAscent = roundL(ifi.fwdWinAscender * scale);
  tm.tmDescent = roundL(ifi.fwdWinDescender * scale);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // Internal leading is the part of the cell beyond the em, never negative.
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
  tm.tmAveCharWidth = std::max<LONG>(1, roundL(ifi.fwdAveCharWidth * scale * r->widthScale));
  tm.tmMaxCharWidth = std::max<LONG>(tm.tmAveCharWidth, roundL(ifi.fwdMaxCharInc * scale * r->widthScale));
  tm.tmWeight = ifi.usWinWeight;
  tm.tmDigitizedAspectX = dc.logPixelsX;
  tm.tmDigitizedAspectY = dc.logPixelsY;
  tm.tmFirstChar = ifi.wcFirstChar;
  tm.tmLastChar = ifi.wcLastChar;
  tm.tmDefaultChar = ifi.wcDefaultChar;
  tm.tmBreakChar = ifi.wcBreakChar;
  tm.tmItalic = (ifi.fsSelection & FM_SEL_ITALIC) ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH is set for variable-pitch fonts.
  const bool fixed = (ifi.jWinPitchAndFamily & 3) == FIXED_PITCH;
  tm.tmPitchAndFamily = BYTE((ifi.jWinPitchAndFamily & 0xF0) | TMPF_DEVICE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = ifi.jWinCharSet;

  r->device = {d.iFace, d.ifi, d.glyphs, dc.printer->hdev, dc.printer->dhpdev};
  r->iUniq = newUniq();
  // When 256 realizations are held, the whole cache is emptied before the new one goes in. Callers
  // holding a shared_ptr keep theirs.
  if (cache.size() >= kMaxRealizations) cache.clear();
  cache[key] = r;
  return r;
}

std::shared_ptr<const Realization> realizeFont(const DcRecord &dc, const DcAttrs &a) {
  LOGFONTW lf;
  if (a.font) lf = a.font->logFont;
  else lf = stockLogFont(SYSTEM_FONT);
  std::u16string name = faceString(lf.lfFaceName);
  // A leading "@" asks for the vertical form of the family. The name without it is used for every
  // lookup.
  const bool vertical = !name.empty() && name[0] == u'@';
  if (vertical) name.erase(0, 1);
  const FontFamily *family = chooseFamily(lf, name);
  const FontFace *face = family ? chooseFace(*family, lf) : nullptr;
  if (!face) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The context's scale turns logical height and width into device pixels. The absolute value
  // ignores mirrored mappings.
  const double sy = std::fabs(scaleY(a)), sx = std::fabs(scaleX(a));
  LONG height = roundL(lf.lfHeight * sy);
  // A nonzero height that rounds to 0 keeps its sign as one pixel. For example, -1 at scale 0.25
  // becomes -1, not 0, which emHeight would read as the 16-pixel default.
  if (lf.lfHeight && !height) height = lf.lfHeight < 0 ? -1 : 1;
  const LONG em = emHeight(height, face->unitsPerEm, face->winAscent + face->winDescent);
  LONG width = std::min<LONG>(roundL(std::labs(lf.lfWidth) * sx), 0x7FFF);
  // Vertical requests never map to printer fonts. Everything else on a printer context tries the
  // driver's fonts first.
  if (dc.printer && !vertical)
    if (const DeviceFont *d = chooseDeviceFont(*dc.printer, lf, name)) return realizeDeviceFont(dc, lf, height, width, *d, face);
  // Every context draws in the compatible graphics mode, where an outline
  // font's glyphs turn with the line: the escapement stands for the
  // orientation whatever the font asked for.
  RealizationKey key = {face, family, vertical, em, width, lf.lfEscapement % 3600, lf.lfEscapement % 3600, lf.lfWeight,
                        lf.lfItalic ? BYTE(1) : BYTE(0), lf.lfUnderline ? BYTE(1) : BYTE(0),
                        lf.lfStrikeOut ? BYTE(1) : BYTE(0), lf.lfCharSet, dc.logPixelsX, dc.logPixelsY};

  static std::mutex cacheLock;
  static std::map<RealizationKey, std::shared_ptr<const Realization>> cache;
  {
    std::lock_guard<std::mutex> g(cacheLock);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }

  auto r = std::make_shared<Realization>();
  r->face = face;
  r->familyName = vertical ? u"@" + family->name : family->name;
  r->vertical = vertical;
  r->logFont = lf;
  r->em = em;
  r->dpiX = dc.logPixelsX;
  r->dpiY = dc.logPixelsY;
  r->escapement = key.escapement * kPi / 1800;
  r->orientation = key.orientation * kPi / 1800;
  LONG want = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
  // Bold is simulated when weight 600 or more is asked of a face under 600. Italics are simulated
  // when the chosen face is upright.
  r->simBold = want >= 600 && face->weight < 600;
  r->simItalic = lf.lfItalic && !face->italic;
  // A face reporting 0 units per em is treated as 2048. The same default appears wherever the em
  // is scaled below.
  const double upem = face->unitsPerEm ? face->unitsPerEm : 2048;
  const double scale = em / upem;
  if (width && face->avgCharWidth > 0) r->widthScale = width / (face->avgCharWidth * scale);
  {
    std::lock_guard<std::mutex> g(freetypeLock());
    // r->file receives the shared image here. createFontObj and GetFontData depend on it.
    FT_Face ft = faceOf(*face, &r->file);
    if (!ft) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    buildIfi(*r, ft);
    if (vertical) r->upright = uprightGlyphsOf(*face, ft);
    // For faces that support SHIFTJIS_CHARSET, the glyphs of U+005C and U+002F are recorded with
    // the realization.
    if (faceSupportsCharset(*face, SHIFTJIS_CHARSET)) {
      r->backslashGlyph = FT_Get_Char_Index(ft, 0x5C);
      r->solidusGlyph = FT_Get_Char_Index(ft, 0x2F);
    }
    r->underlineSize = std::max<LONG>(1, roundL(ft->underline_thickness * scale));
    r->underlinePos = std::max<LONG>(1, roundL(-ft->underline_position * scale));
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    r->strikeSize = os2 && os2->yStrikeoutSize > 0 ? std::max<LONG>(1, roundL(os2->yStrikeoutSize * scale)) : r->underlineSize;
    r->strikePos = os2 && os2->yStrikeoutPosition > 0 ? roundL(os2->yStrikeoutPosition * scale) : roundL(em * 0.3);
  }
  setMatrix(*r, scale);

  NEWTEXTMETRICW ntm = {};
  // The face's metrics at the exact em (negative height) and the device resolution.
  // DEFAULT_CHARSET reports the face's primary charset. Only the TEXTMETRICW prefix of the result
  // is kept.
  faceTextMetrics(*face, -em, dc.logPixelsX, dc.logPixelsY, lf.lfCharSet == DEFAULT_CHARSET ? primaryCharset(*face) : lf.lfCharSet, &ntm);
  memcpy(&r->tm, &ntm, sizeof(TEXTMETRICW));
  r->tm.tmAveCharWidth = std::max<LONG>(1, roundL(r->tm.tmAveCharWidth * r->widthScale));
  // Simulated bold widens each glyph's advance by one pixel, so the widest cell grows by one and
  // the overhang is 1.
  r->tm.tmMaxCharWidth = std::max<LONG>(1, roundL(r->tm.tmMaxCharWidth * r->widthScale)) + (r->simBold ? 1 : 0);
  r->tm.tmWeight = r->simBold ? FW_BOLD : face->weight;
  r->tm.tmOverhang = r->simBold ? 1 : 0;
  r->tm.tmItalic = lf.lfItalic ? 1 : 0;
  r->tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  r->tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;

  // One id per file path and face index, numbered from 1 in first-seen order. Guarded by
  // cacheLock.
  static std::map<std::pair<std::string, LONG>, ULONG_PTR> ttUniq;
  std::lock_guard<std::mutex> g(cacheLock);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // emplace leaves an existing entry alone, so a face keeps the id it got first. A new entry takes
  // the count before insertion plus one.
  auto [tt, inserted] = ttUniq.emplace(std::make_pair(face->path, face->index), ULONG_PTR(ttUniq.size() + 1));
  (void)inserted;
  r->iTTUniq = tt->second;
  r->iUniq = newUniq();
  if (cache.size() >= kMaxRealizations) cache.clear();
  cache[key] = r;
  return r;
}

// A character's handle in a printer font's glyph set (the character itself
// without one), or none.
bool deviceGlyph(const Realization &r, WCHAR ch, HGLYPH *hg) {
  const FD_GLYPHSET *set = r.device.glyphs;
  // A device font without a glyph set takes every character as its own handle and never reports
  // one missing.
  if (!set) {
    *hg = ch;
    return true;
  }
  for (ULONG i = 0; i < set->cRuns; ++i) {
    const WCRUN &run = set->awcrun[i];
    if (ch < run.wcLow || ch - run.wcLow >= run.cGlyphs) continue;
    *hg = run.phg ? run.phg[ch - run.wcLow] : ch;
    return true;
  }
  return false;
}

namespace {

// What FreeType answers for a face's characters and glyphs, kept for the
// life of the process (a face's answers never change): the glyph of a
// character as glyphIndexes chooses it, and a glyph's advance in font units,
// each in pages of 256 filled on first use. Called with freetypeLock held.
struct FaceAnswers {
  // Marks an advance not yet asked. Stored advances are clamped to at least INT32_MIN+1, so they
  // never equal it.
  static constexpr int32_t kUnknown = INT32_MIN;
  FT_Face ft = nullptr;
  std::unique_ptr<uint32_t[]> glyphPages[256];          // by the character's high byte: glyph + 1, 0 unknown
  std::vector<std::unique_ptr<int32_t[]>> advancePages;  // by glyph / 256: advance, or kUnknown
};

// A face FreeType cannot open keeps an entry with a null ft, and the next call tries faceOf again.
// Results are tied to the FontFace's address.
FaceAnswers *answersOf(const FontFace &face) {
  // Never destroyed: font functions may run while the process exits.
  static auto *answers = new std::map<const FontFace *, FaceAnswers>;
  FaceAnswers &a = (*answers)[&face];
  if (!a.ft) a.ft = faceOf(face, nullptr);
  return a.ft ? &a : nullptr;
}

}  // namespace

std::vector<HGLYPH> glyphIndexes(const Realization &r, const WCHAR *text, size_t count) {
  std::vector<HGLYPH> out(count, 0);
  // For a device font, each character missing from the glyph set gets the default character's
  // handle. That handle is 0 if the default is missing too.
  if (r.isDevice()) {
    HGLYPH missing = 0;
    deviceGlyph(r, r.device.ifi->wcDefaultChar, &missing);
    for (size_t i = 0; i < count; ++i)
      if (!deviceGlyph(r, text[i], &out[i])) out[i] = missing;
    return out;
  }
  std::lock_guard<std::mutex> g(freetypeLock());
  FaceAnswers *answers = answersOf(*r.face);
  if (!answers) return out;
  FT_Face ft = answers->ft;
  const bool symbol = ft->charmap && ft->charmap->encoding == FT_ENCODING_MS_SYMBOL;
  // Lookup order: the character, then 0xF000 plus it for a symbol-encoded face (0x41 tries
  // 0xF041), then the face's default character. A miss on all of them stores glyph 0 as 1, so a
  // missing character is not asked of FreeType again.
  for (size_t i = 0; i < count; ++i) {
    const char16_t ch = text[i];
    // The high byte picks a lazily zero-filled page of 256 entries. Only pages for characters
    // actually queried are allocated.
    std::unique_ptr<uint32_t[]> &page = answers->glyphPages[ch >> 8];
    if (!page) page = std::make_unique<uint32_t[]>(256);  // zeros: unknown
    uint32_t &known = page[ch & 0xFF];
    if (!known) {
      FT_UInt gi = FT_Get_Char_Index(ft, ch);
      if (!gi && symbol && ch < 0x100) gi = FT_Get_Char_Index(ft, 0xF000 + ch);
      if (!gi && ch != r.face->defaultChar) gi = FT_Get_Char_Index(ft, r.face->defaultChar);
      known = uint32_t(gi) + 1;
    }
    out[i] = known - 1;
  }
  return out;
}

std::vector<LONG> glyphAdvances(const Realization &r, const std::vector<HGLYPH> &glyphs) {
  std::vector<LONG> out(glyphs.size(), 0);
  if (r.isDevice()) {
    // The driver's advances, along the baseline (28.4 device pixels).
    using PFN_QueryFontData = LONG (*)(DHPDEV, FONTOBJ *, ULONG, HGLYPH, GLYPHDATA *, PVOID, ULONG);
    auto query = reinterpret_cast<PFN_QueryFontData>(Standin_EngGetDeviceHook(r.device.hdev, INDEX_DrvQueryFontData));
    // A temporary FONTOBJ is made for the driver's queries and deleted afterwards. Without the
    // hook, every advance stays 0.
    FONTOBJ *pfo = query ? createFontObj(r) : nullptr;
    for (size_t i = 0; pfo && i < glyphs.size(); ++i) {
      GLYPHDATA gd = {};
      // fxD is 28.4 fixed point, so dividing by 16 gives pixels. For example, 144 gives 9. A glyph
      // the driver fails on keeps 0.
      if (query(r.device.dhpdev, pfo, QFD_GLYPHANDBITMAP, glyphs[i], &gd, nullptr, 0) != LONG(FD_ERROR))
        out[i] = roundL(gd.fxD / 16.0);
    }
    if (pfo) Standin_EngDeleteFontObj(pfo);
    return out;
  }
  std::lock_guard<std::mutex> g(freetypeLock());
  FaceAnswers *answers = answersOf(*r.face);
  if (!answers) return out;
  FT_Face ft = answers->ft;
  const HGLYPH glyphCount = ft->num_glyphs > 0 ? HGLYPH(ft->num_glyphs) : 0;
  // Holds one page slot per 256 glyphs of the face, rounded up. The vector only grows, so earlier
  // pages stay valid.
  if (answers->advancePages.size() < (glyphCount + 255) / 256) answers->advancePages.resize((glyphCount + 255) / 256);
  // Scales font units to device pixels across the width scale. For example, an advance of 1139
  // units at em 16 on a 2048-unit face gives 8.9, so 9, plus 1 under simulated bold.
  const double k = r.em * r.widthScale / (r.face->unitsPerEm ? r.face->unitsPerEm : 2048);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    FT_Fixed adv = 0;
    // A glyph index past the face's count keeps an advance of 0, plus the bold pixel if any.
    if (glyphs[i] < glyphCount) {
      std::unique_ptr<int32_t[]> &page = answers->advancePages[glyphs[i] / 256];
      if (!page) {
        page = std::make_unique<int32_t[]>(256);
        std::fill_n(page.get(), 256, FaceAnswers::kUnknown);
      }
      int32_t &known = page[glyphs[i] % 256];
      if (known == FaceAnswers::kUnknown) {
        FT_Get_Advance(ft, FT_UInt(glyphs[i]), FT_LOAD_NO_SCALE, &adv);
        known = int32_t(std::clamp<FT_Fixed>(adv, INT32_MIN + 1, INT32_MAX));
      }
      adv = known;
    }
    out[i] = roundL(adv * k) + (r.simBold ? 1 : 0);
  }
  return out;
}

namespace {

// A query's realization on a live context, with its state locked for the
// call.
template <typename F>
auto withFont(HDC hdc, decltype(std::declval<F>()(std::declval<const Realization &>(), std::declval<DcAttrs &>())) fail, F f) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return fail;
  std::lock_guard<std::mutex> g(dc->state->lock);
  std::shared_ptr<const Realization> r = realizeFont(*dc, dc->state->attrs);
  if (!r) return fail;
  return f(*r, dc->state->attrs);
}

// Turns device pixels back into logical units through the context's absolute scale. A zero scale
// counts as 1.
LONG toLogicalX(const DcAttrs &a, double v) {
  double s = std::fabs(scaleX(a));
  return roundL(v / (s ? s : 1));
}
LONG toLogicalY(const DcAttrs &a, double v) {
  double s = std::fabs(scaleY(a));
  return roundL(v / (s ? s : 1));
}

// Loads a glyph at the realization's size, unhinted, under the orientation
// and an optional extra matrix (16.16, y up). Called with freetypeLock held.
bool loadScaled(FT_Face ft, const Realization &r, UINT glyph, const MAT2 *mat) {
  // Sets the pixel size to the em, then builds the width and italic shear matrix. The y axis
  // points up here, so the shear is positive.
  if (FT_Set_Pixel_Sizes(ft, 0, FT_UInt(r.em)) != 0) return false;
  FT_Matrix m = {FT_Fixed(r.widthScale * 65536), FT_Fixed(r.simItalic ? kItalicSlant * 65536 : 0), 0, 0x10000};
  if (mat) {
    FT_Fixed a[4];
    const FIXED *fx[4] = {&mat->eM11, &mat->eM21, &mat->eM12, &mat->eM22};
    // A FIXED has an integer value and a 16-bit fraction, so value·65536 + fract is its 16.16
    // form.
    for (int i = 0; i < 4; ++i) a[i] = FT_Fixed(fx[i]->value) * 65536 + fx[i]->fract;
    FT_Matrix user = {a[0], a[1], a[2], a[3]};
    // FT_Matrix_Multiply stores user × m into m, so the caller's matrix is applied after the
    // realization's own.
    FT_Matrix_Multiply(&user, &m);
  }
  setGlyphTransform(ft, m, double(r.em) / (ft->units_per_EM ? ft->units_per_EM : 2048), glyph, r.isUpright(glyph));
  bool ok = FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
  // The transform is cleared after the load, so later FreeType calls on this shared face do not
  // inherit it.
  FT_Set_Transform(ft, nullptr, nullptr);
  return ok;
}

// 26.6 to 16.16 is a shift of 10 bits. For example, 64 (one pixel) becomes 65536.
LONG fixed1616(FT_Pos v26_6) { return LONG(v26_6) * 1024; }

// Appends the value in the machine's byte order, the same way the headers are written.
void putFixed(std::vector<BYTE> &out, LONG v) {
  BYTE b[4];
  memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

// The glyph's outline in GGO_NATIVE form.
std::vector<BYTE> nativeOutline(const FT_Outline &o) {
  std::vector<BYTE> out;
  int start = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    int end = o.contours[c];
    // A contour end that runs backwards or past the point count stops the walk. The contours
    // before it are already written.
    if (end < start || end >= o.n_points) break;
    int n = end - start + 1;
    auto pt = [&](int i) { return o.points[start + (i % n)]; };
    auto on = [&](int i) { return (FT_CURVE_TAG(o.tags[start + (i % n)]) == FT_CURVE_TAG_ON); };
    // Start at an on-curve point (or the midpoint of two off-curve points).
    int first = 0;
    while (first < n && !on(first)) ++first;
    FT_Vector startPt;
    if (first == n) {
      first = 0;
      startPt = {(pt(0).x + pt(n - 1).x) / 2, (pt(0).y + pt(n - 1).y) / 2};
    } else {
      startPt = pt(first);
    }
    size_t header = out.size();
    out.resize(out.size() + sizeof(DWORD) * 2);
    putFixed(out, fixed1616(startPt.x));
    putFixed(out, fixed1616(startPt.y));
    std::vector<FT_Vector> lines, offs;
    auto record = [&](WORD type, std::vector<FT_Vector> &pts) {
      WORD head[2] = {type, WORD(pts.size())};
      BYTE hb[4];
      memcpy(hb, head, 4);
      out.insert(out.end(), hb, hb + 4);
      for (const FT_Vector &p : pts) {
        putFixed(out, fixed1616(p.x));
        putFixed(out, fixed1616(p.y));
      }
      pts.clear();
    };
    // Straight segments in a row share one line record.
    auto flushLines = [&] {
      if (!lines.empty()) record(TT_PRIM_LINE, lines);
    };
    bool allOff = !on(first);
    // A contour of control points alone starts between its last and first
    // point, so its first control point opens the spline.
    if (allOff) offs.push_back(pt(0));
    // Walks the n points after the first one in order. Index first+n wraps to first, which closes
    // the contour. Each on-curve point ends a spline if control points are pending. Otherwise it
    // joins the current line run.
    for (int k = 1; k <= n; ++k) {
      int i = first + k;
      if (on(i) && !(k == n && allOff)) {
        if (offs.empty()) lines.push_back(pt(i));
        else {
          flushLines();
          offs.push_back(pt(i));
          record(TT_PRIM_QSPLINE, offs);
        }
      } else if (k == n) {
        flushLines();
        offs.push_back(startPt);
        record(TT_PRIM_QSPLINE, offs);
      } else {
        offs.push_back(pt(i));
      }
    }
    flushLines();
    // The header's size counts the header itself plus the contour's records.
    DWORD cb = DWORD(out.size() - header), type = TT_POLYGON_TYPE;
    memcpy(out.data() + header, &cb, 4);
    memcpy(out.data() + header + 4, &type, 4);
    start = end + 1;
  }
  return out;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// The font object is a copy of the LOGFONT with its face name forced to end within LF_FACESIZE. A
// null pointer fails with ERROR_INVALID_PARAMETER.
WINAPI_EXPORT HFONT WINAPI CreateFontIndirectW(const LOGFONTW *lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<FontObject>();
  font->logFont = *lplf;
  font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(addObject(OBJ_KIND_FONT, font));
}

// Packs the arguments into a LOGFONT. The flags become 0 or 1, the other values are cut to a byte,
// and a null face name leaves the name empty.
WINAPI_EXPORT HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                       DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                       DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                       DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW lf = {};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = BYTE(bItalic ? 1 : 0);
  lf.lfUnderline = BYTE(bUnderline ? 1 : 0);
  lf.lfStrikeOut = BYTE(bStrikeOut ? 1 : 0);
  lf.lfCharSet = BYTE(iCharSet);
  lf.lfOutPrecision = BYTE(iOutPrecision);
  lf.lfClipPrecision = BYTE(iClipPrecision);
  lf.lfQuality = BYTE(iQuality);
  lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
  if (pszFaceName) copyName(lf.lfFaceName, LF_FACESIZE, std::u16string_view(reinterpret_cast<const char16_t *>(pszFaceName)));
  return CreateFontIndirectW(&lf);
}

// The realization's metrics are in device pixels. Each height and width is converted back to
// logical units, while the other fields are copied as they are.
WINAPI_EXPORT BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  if (!lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withFont(hdc, FALSE, [&](const Realization &r, DcAttrs &a) -> BOOL {
    TEXTMETRICW tm = r.tm;
    for (LONG *v : {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
      *v = toLogicalY(a, *v);
    for (LONG *v : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth, &tm.tmOverhang}) *v = toLogicalX(a, *v);
    *lptm = tm;
    return TRUE;
  });
}

// Returns the name's length including its terminator. A null buffer returns only that count. A
// positive count copies as much as fits and returns the copied length plus one.
WINAPI_EXPORT int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  return withFont(hdc, 0, [&](const Realization &r, DcAttrs &) -> int {
    // The name asked for when it is a family, else the face's family; a
    // vertical face keeps its "@".
    std::u16string name = faceString(r.logFont.lfFaceName);
    if (r.isDevice()) name = r.familyName;
    if (r.vertical) name.erase(0, 1);
    if (!r.isDevice() && (name.empty() || !findFontFamily(name))) name = r.face->family;
    if (r.vertical) name = std::u16string(1, u'@') + name;
    if (!lpName) return int(name.size() + 1);
    if (c <= 0) return 0;
    copyName(lpName, size_t(c), name);
    return int(std::min<size_t>(name.size(), size_t(c) - 1) + 1);
  });
}

namespace {
// Standin_GdiFailTextExtentAbove: the cell height above which text extents
// fail; negative when they do not.
std::atomic<int> g_failExtentAbove{-1};
// Its constructor registers a reset hook that turns the failure threshold off again when kern
// resets.
struct ExtentFaultReset {
  ExtentFaultReset() {
    kern::addResetHook([] { g_failExtentAbove = -1; });
  }
} g_extentFaultReset;
}  // namespace

// Any negative height turns the failure off.
WINAPI_EXPORT void Standin_GdiFailTextExtentAbove(int height) { g_failExtentAbove = height < 0 ? -1 : height; }

// A zero count with a null string is accepted and measures zero width at the font's height.
WINAPI_EXPORT BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  if (!psizl || c < 0 || (c && !lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withFont(hdc, FALSE, [&](const Realization &r, DcAttrs &a) -> BOOL {
    const int limit = g_failExtentAbove;
    // The threshold is compared with the cell height in device pixels, before any conversion to
    // logical units.
    if (limit >= 0 && r.tm.tmHeight > limit) {
      SetLastError(ERROR_GEN_FAILURE);
      return FALSE;
    }
    std::vector<LONG> adv = glyphAdvances(r, glyphIndexes(r, lpString, size_t(c)));
    long long w = 0;
    // Advances are summed in 64 bits, so long strings cannot overflow before the conversion.
    for (LONG v : adv) w += v;
    psizl->cx = toLogicalX(a, double(w));
    psizl->cy = toLogicalY(a, r.tm.tmHeight);
    return TRUE;
  });
}

WINAPI_EXPORT BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  // lpABC must hold wLast-wFirst+1 entries. Only 16-bit code points are accepted.
  if (!lpABC || wLast < wFirst || wLast > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withFont(hdc, FALSE, [&](const Realization &r, DcAttrs &a) -> BOOL {
    std::vector<WCHAR> chars;
    for (UINT ch = wFirst; ch <= wLast; ++ch) chars.push_back(WCHAR(ch));
    std::vector<HGLYPH> glyphs = glyphIndexes(r, chars.data(), chars.size());
    // Indexes and advances are taken before freetypeLock below, because both functions lock it
    // themselves and std::mutex cannot be locked twice by one thread.
    std::vector<LONG> adv = glyphAdvances(r, glyphs);
    if (r.isDevice()) {  // no outlines: the advance is all black box
      for (size_t i = 0; i < glyphs.size(); ++i) lpABC[i] = {0, UINT(std::max<LONG>(0, toLogicalX(a, adv[i]))), 0};
      return TRUE;
    }
    std::lock_guard<std::mutex> g(freetypeLock());
    FT_Face ft = faceOf(*r.face, nullptr);
    if (!ft) return FALSE;
    const double k = r.em * r.widthScale / (r.face->unitsPerEm ? r.face->unitsPerEm : 2048);
    // A is the left edge of the unscaled outline box, and B its width, at least 1. C is whatever
    // remains of the advance. For example, xMin 100 and xMax 1000 at k = 16/2048 give A = 1 and B
    // = 8-1 = 7, so an advance of 9 leaves C = 1. A glyph without an outline has A = B = 0 and C
    // equal to the advance.
    for (size_t i = 0; i < glyphs.size(); ++i) {
      LONG A = 0, B = 0;
      if (FT_Load_Glyph(ft, FT_UInt(glyphs[i]), FT_LOAD_NO_SCALE) == 0 && ft->glyph->outline.n_points > 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&ft->glyph->outline, &box);
        A = roundL(box.xMin * k);
        B = std::max<LONG>(1, roundL(box.xMax * k) - A);
      }
      B += r.simBold ? 1 : 0;
      lpABC[i].abcA = toLogicalX(a, A);
      lpABC[i].abcB = UINT(toLogicalX(a, B));
      lpABC[i].abcC = toLogicalX(a, adv[i] - A - B);
    }
    return TRUE;
  });
}

WINAPI_EXPORT DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer,
                                            LPVOID pvBuffer, const MAT2 *lpmat2) {
  // GGO_GLYPH_INDEX and GGO_UNHINTED are stripped before matching, so only METRICS, BITMAP and
  // NATIVE are served.
  UINT format = fuFormat & ~UINT(GGO_GLYPH_INDEX | GGO_UNHINTED);
  if (!lpgm || !lpmat2 || (format != GGO_METRICS && format != GGO_BITMAP && format != GGO_NATIVE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  return withFont(hdc, DWORD(GDI_ERROR), [&](const Realization &r, DcAttrs &) -> DWORD {
    if (r.isDevice()) return DWORD(GDI_ERROR);  // a printer font has no outlines here
    HGLYPH glyph = uChar;
    if (!(fuFormat & GGO_GLYPH_INDEX)) {
      WCHAR ch = WCHAR(uChar);
      glyph = glyphIndexes(r, &ch, 1)[0];
    }
    // The advance is taken before freetypeLock, because glyphAdvances locks it itself.
    LONG advance = glyphAdvances(r, {glyph})[0];
    std::lock_guard<std::mutex> g(freetypeLock());
    FT_Face ft = faceOf(*r.face, nullptr);
    if (!ft || glyph >= HGLYPH(ft->num_glyphs) || !loadScaled(ft, r, UINT(glyph), lpmat2)) return DWORD(GDI_ERROR);
    std::vector<BYTE> data;
    // The native outline is read before rendering, since FT_Render_Glyph replaces the slot's
    // outline with a bitmap. The render runs for every format because the metrics come from the
    // bitmap.
    if (format == GGO_NATIVE) data = nativeOutline(ft->glyph->outline);
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO) != 0) return DWORD(GDI_ERROR);
    const FT_Bitmap &b = ft->glyph->bitmap;
    GLYPHMETRICS gm = {};
    gm.gmBlackBoxX = std::max<UINT>(1, b.width);
    gm.gmBlackBoxY = std::max<UINT>(1, b.rows);
    gm.gmptGlyphOrigin = {ft->glyph->bitmap_left, ft->glyph->bitmap_top};
    // The advance in 26.6 is run through the caller's matrix, so a rotated matrix also rotates the
    // cell increment.
    FT_Vector inc = {FT_Pos(advance) * 64, 0};
    FT_Fixed m[4] = {0x10000, 0, 0, 0x10000};
    const FIXED *fx[4] = {&lpmat2->eM11, &lpmat2->eM21, &lpmat2->eM12, &lpmat2->eM22};
    for (int i = 0; i < 4; ++i) m[i] = FT_Fixed(fx[i]->value) * 65536 + fx[i]->fract;
    FT_Matrix um = {m[0], m[1], m[2], m[3]};
    FT_Vector_Transform(&inc, &um);
    gm.gmCellIncX = short(std::lround(inc.x / 64.0));
    gm.gmCellIncY = short(std::lround(inc.y / 64.0));
    *lpgm = gm;
    if (format == GGO_BITMAP) {
      // Bitmap rows are padded to 32 bits. A negative pitch means FreeType stored the rows
      // bottom-up, so they are read in reverse to give top-down rows.
      const size_t row = (size_t(b.width) + 31) / 32 * 4;
      data.assign(row * b.rows, 0);
      for (unsigned y = 0; y < b.rows; ++y) {
        const BYTE *src = b.buffer + (b.pitch >= 0 ? y * size_t(b.pitch) : (b.rows - 1 - y) * size_t(-b.pitch));
        memcpy(data.data() + y * row, src, (b.width + 7) / 8);
      }
    }
    // METRICS returns 0 after filling lpgm. With no buffer, the size needed is returned. A buffer
    // too small fails with ERROR_INSUFFICIENT_BUFFER.
    if (format == GGO_METRICS) return 0;
    if (!pvBuffer || !cjBuffer) return DWORD(data.size());
    if (cjBuffer < data.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return DWORD(GDI_ERROR);
    }
    memcpy(pvBuffer, data.data(), data.size());
    return DWORD(data.size());
  });
}

WINAPI_EXPORT DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer) {
  return withFont(hdc, DWORD(GDI_ERROR), [&](const Realization &r, DcAttrs &) -> DWORD {
    if (r.isDevice()) return DWORD(GDI_ERROR);
    std::lock_guard<std::mutex> g(freetypeLock());
    FT_Face ft = faceOf(*r.face, nullptr);
    if (!ft || !r.file) return DWORD(GDI_ERROR);
    // The tag arrives with its first character in the low byte.
    FT_ULong tag = dwTable ? FT_ULong((dwTable & 0xFF) << 24 | (dwTable >> 8 & 0xFF) << 16 |
                                      (dwTable >> 16 & 0xFF) << 8 | dwTable >> 24)
                           : 0;
    FT_ULong length = 0;
    if (tag) {
      if (FT_Load_Sfnt_Table(ft, tag, 0, nullptr, &length) != 0) return DWORD(GDI_ERROR);
    } else {
      length = FT_ULong(r.file->image.size());
    }
    // An offset at the end gives 0 bytes, and one past the end fails. Without a buffer, the bytes
    // from the offset on are returned. Otherwise at most cjBuffer bytes are copied.
    if (dwOffset > length) return DWORD(GDI_ERROR);
    FT_ULong want = length - dwOffset;
    if (!pvBuffer || !cjBuffer) return DWORD(want);
    want = std::min<FT_ULong>(want, cjBuffer);
    if (!want) return 0;
    if (tag) {
      if (FT_Load_Sfnt_Table(ft, tag, FT_Long(dwOffset), static_cast<FT_Byte *>(pvBuffer), &want) != 0)
        return DWORD(GDI_ERROR);
    } else {
      memcpy(pvBuffer, r.file->image.data() + dwOffset, want);
    }
    return DWORD(want);
  });
}

WINAPI_EXPORT BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  return GetTextExtentPoint32W(hdc, lpString, c, psizl);
}

// One call both sizes and fills. A null potm returns the full size: the record plus four
// terminated names. With potm, the image is built, then copied truncated to cjCopy, and the copied
// byte count is returned. The box is logged only after withFont has released the state lock.
WINAPI_EXPORT UINT WINAPI GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICW potm) {
  RECT box = {};
  UINT result = withFont(hdc, UINT(0), [&](const Realization &r, DcAttrs &a) -> UINT {
    if (r.isDevice()) return UINT(0);  // not an outline font
    const FontFace &face = *r.face;
    const double scale = r.em / double(face.unitsPerEm ? face.unitsPerEm : 2048);
    auto sx = [&](double v) { return toLogicalX(a, v * scale * r.widthScale); };
    auto sy = [&](double v) { return toLogicalY(a, v * scale); };
    // The names follow the record: family, face (the full name), style, full name.
    const std::u16string family = r.familyName.empty() ? face.family : r.familyName;
    const std::u16string *names[4] = {&family, &face.fullName, &face.style, &face.fullName};
    size_t bytes = sizeof(OUTLINETEXTMETRICW);
    size_t offsets[4];
    for (int i = 0; i < 4; ++i) {
      offsets[i] = bytes;
      bytes += (names[i]->size() + 1) * sizeof(WCHAR);
    }
    if (!potm) return UINT(bytes);
    if (!cjCopy) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::vector<BYTE> image(bytes, 0);
    OUTLINETEXTMETRICW otm = {};
    otm.otmSize = UINT(bytes);
    otm.otmTextMetrics = r.tm;
    TEXTMETRICW &tm = otm.otmTextMetrics;
    for (LONG *v : {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
      *v = toLogicalY(a, *v);
    for (LONG *v : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth, &tm.tmOverhang}) *v = toLogicalX(a, *v);
    // The bits are italic 1, underline 2, strikeout 16, bold 32 when the reported weight is at
    // least FW_BOLD, and regular 64.
    otm.otmfsSelection = UINT((r.tm.tmItalic ? 1 : 0) | (r.tm.tmUnderlined ? 2 : 0) | (r.tm.tmStruckOut ? 16 : 0) |
                              (r.tm.tmWeight >= FW_BOLD ? 32 : 0) | (face.regular ? 64 : 0));
    otm.otmsCharSlopeRise = 1;
    otm.otmEMSquare = face.unitsPerEm;
    otm.otmAscent = sy(face.hheaAscender);
    otm.otmDescent = sy(face.hheaDescender);
    otm.otmLineGap = UINT(std::max<LONG>(0, sy(face.hheaLineGap)));
    otm.otmMacAscent = otm.otmAscent;
    otm.otmMacDescent = otm.otmDescent;
    otm.otmMacLineGap = otm.otmLineGap;
    otm.otmusMinimumPPEM = 1;
    otm.otmsStrikeoutSize = UINT(toLogicalY(a, r.strikeSize));
    otm.otmsStrikeoutPosition = toLogicalY(a, r.strikePos);
    otm.otmsUnderscoreSize = toLogicalY(a, r.underlineSize);
    otm.otmsUnderscorePosition = -toLogicalY(a, r.underlinePos);
    {
      std::lock_guard<std::mutex> g(freetypeLock());
      FT_Face ft = faceOf(face, nullptr);
      if (!ft) return 0;
      // The face's design bounding box; simulated bold and italic leave it as it is.
      otm.otmrcFontBox = {sx(ft->bbox.xMin), sy(ft->bbox.yMax), sx(ft->bbox.xMax), sy(ft->bbox.yMin)};
      if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
        otm.otmfsType = os2->fsType;
        memcpy(&otm.otmPanoseNumber, os2->panose, sizeof otm.otmPanoseNumber);
        otm.otmsCapEmHeight = UINT(std::max<LONG>(0, sy(os2->version >= 2 ? os2->sCapHeight : 0)));
        otm.otmsXHeight = UINT(std::max<LONG>(0, sy(os2->version >= 2 ? os2->sxHeight : 0)));
        otm.otmptSubscriptSize = {sx(os2->ySubscriptXSize), sy(os2->ySubscriptYSize)};
        otm.otmptSubscriptOffset = {sx(os2->ySubscriptXOffset), sy(os2->ySubscriptYOffset)};
        otm.otmptSuperscriptSize = {sx(os2->ySuperscriptXSize), sy(os2->ySuperscriptYSize)};
        otm.otmptSuperscriptOffset = {sx(os2->ySuperscriptXOffset), sy(os2->ySuperscriptYOffset)};
      }
      if (auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST)))
        otm.otmItalicAngle = int(post->italicAngle / 6553.6);  // tenths of a degree
    }
    // The name fields carry byte offsets from the record's start, matching the layout of the image
    // that follows.
    otm.otmpFamilyName = reinterpret_cast<PSTR>(offsets[0]);
    otm.otmpFaceName = reinterpret_cast<PSTR>(offsets[1]);
    otm.otmpStyleName = reinterpret_cast<PSTR>(offsets[2]);
    otm.otmpFullName = reinterpret_cast<PSTR>(offsets[3]);
    memcpy(image.data(), &otm, sizeof otm);
    for (int i = 0; i < 4; ++i) memcpy(image.data() + offsets[i], names[i]->data(), names[i]->size() * sizeof(WCHAR));
    const size_t n = std::min<size_t>(cjCopy, bytes);
    memcpy(potm, image.data(), n);
    box = otm.otmrcFontBox;
    return UINT(n);
  });
  if (result && potm) {
    // The logging takes the state lock again on its own, since withFont released it on return.
    if (std::shared_ptr<DcRecord> dc = drawableDc(hdc)) {
      std::lock_guard<std::mutex> g(dc->state->lock);
      if (logsDetail(*dc))
        logDetail(*dc, "GetOutlineTextMetricsW box " + std::to_string(box.left) + "," + std::to_string(box.top) + "," +
                           std::to_string(box.right) + "," + std::to_string(box.bottom));
    }
  }
  return result;
}
