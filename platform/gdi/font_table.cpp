// The installed fonts: the scalable TrueType and OpenType faces that
// fontconfig lists, each read with FreeType from its file. The table is built
// once per process, on first use, and never changes afterwards, so callers
// walk it without a lock (enumeration callbacks may call back into GDI). What
// the font files gave is kept in the state folder for the next process while
// the fonts do not change (below).
//
// Families are grouped by the name table's family name (name 1), as GDI groups
// them. The Windows core families (Arial, Times New Roman, Courier New) stand
// for the metric-compatible fonts that fontconfig's configuration accepts in
// their place (strongly bound aliases such as Liberation Sans); a real family
// of that name wins.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <type_traits>

#include "../kernel/internal.h"
#include "gdi_internal.h"

namespace gdi {
namespace {

// The Windows names resolved through fontconfig's aliases.
constexpr const char *kCoreFamilies[] = {"Arial", "Times New Roman", "Courier New"};

// Code-page bits of fsCsb[0] in the order GDI prefers them, with their
// character set and script name.
struct CharsetRow {
  DWORD bit;
  BYTE charset;
  const char16_t *script;
};
constexpr CharsetRow kCharsets[] = {
    {FS_LATIN1, ANSI_CHARSET, u"Western"},
    {FS_LATIN2, EASTEUROPE_CHARSET, u"Central European"},
    {FS_CYRILLIC, RUSSIAN_CHARSET, u"Cyrillic"},
    {FS_GREEK, GREEK_CHARSET, u"Greek"},
    {FS_TURKISH, TURKISH_CHARSET, u"Turkish"},
    {FS_HEBREW, HEBREW_CHARSET, u"Hebrew"},
    {FS_ARABIC, ARABIC_CHARSET, u"Arabic"},
    {FS_BALTIC, BALTIC_CHARSET, u"Baltic"},
    {FS_VIETNAMESE, VIETNAMESE_CHARSET, u"Vietnamese"},
    {FS_THAI, THAI_CHARSET, u"Thai"},
    {FS_JISJAPAN, SHIFTJIS_CHARSET, u"Japanese"},
    {FS_CHINESESIMP, GB2312_CHARSET, u"CHINESE_GB2312"},
    {FS_WANSUNG, HANGUL_CHARSET, u"Hangul"},
    {FS_CHINESETRAD, CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
    {FS_JOHAB, JOHAB_CHARSET, u"Hangul(Johab)"},
    {0x20000000, MAC_CHARSET, u"Mac"},
    {0x40000000, OEM_CHARSET, u"OEM/DOS"},
    {FS_SYMBOL, SYMBOL_CHARSET, u"Symbol"},
};

constexpr LONG kDefaultEmHeight = 16;  // LOGFONT height 0: 12 points at 96 dpi

std::u16string upper(std::u16string_view s) {
  std::u16string u(s);
  for (auto &c : u) c = kern::toUpper(c);
  return u;
}

// Keeps at most max units, not splitting a surrogate pair.
std::u16string clipName(std::u16string s, size_t max) {
  if (s.size() > max) {
    s.resize(max);
    if (!s.empty() && s.back() >= 0xD800 && s.back() <= 0xDBFF) s.pop_back();
  }
  return s;
}

std::u16string latin1ToWide(const char *s) {
  std::u16string w;
  for (; s && *s; ++s) w += char16_t(static_cast<unsigned char>(*s));
  return w;
}

// A name-table string: Windows-platform English first, then any Windows
// language, then Unicode-platform, then Macintosh Roman.
std::u16string sfntName(FT_Face face, FT_UShort nameId) {
  int bestRank = 0;
  FT_SfntName best{};
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FT_Get_Sfnt_Name(face, i, &n) || n.name_id != nameId || !n.string) continue;
    int rank = 0;
    if (n.platform_id == TT_PLATFORM_MICROSOFT &&
        (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_SYMBOL_CS || n.encoding_id == TT_MS_ID_UCS_4))
      rank = n.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 4 : 3;
    else if (n.platform_id == TT_PLATFORM_APPLE_UNICODE)
      rank = 2;
    else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN && n.language_id == 0)
      rank = 1;
    if (rank > bestRank) {
      bestRank = rank;
      best = n;
    }
  }
  std::u16string s;
  if (bestRank >= 2) {
    for (FT_UInt k = 0; k + 1 < best.string_len; k += 2) {
      char16_t c = char16_t(best.string[k] << 8 | best.string[k + 1]);
      if (c == 0) break;
      s += c;
    }
  } else if (bestRank == 1) {
    for (FT_UInt k = 0; k < best.string_len && best.string[k]; ++k) s += char16_t(best.string[k]);
  }
  return s;
}

bool hasTable(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

BYTE familyClassOf(const TT_OS2 *os2, bool fixedPitch) {
  if (fixedPitch) return FF_MODERN;
  if (!os2) return FF_DONTCARE;
  const FT_Byte *panose = os2->panose;
  switch (panose[0]) {  // family kind
    case 2:              // Latin text
      if (panose[3] == 9) return FF_MODERN;                       // monospaced proportion
      if (panose[1] >= 11 && panose[1] <= 13) return FF_SWISS;    // sans-serif styles
      if (panose[1] >= 2 && panose[1] <= 10) return FF_ROMAN;     // serif styles
      break;
    case 3:
      return FF_SCRIPT;
    case 4:
    case 5:
      return FF_DECORATIVE;
  }
  switch (os2->sFamilyClass >> 8) {
    case 1: case 2: case 3: case 4: case 5: case 7:
      return FF_ROMAN;
    case 8:
      return FF_SWISS;
    case 9: case 12:
      return FF_DECORATIVE;
    case 10:
      return FF_SCRIPT;
  }
  return FF_DONTCARE;
}

// The average advance of the lower-case letters, for fonts without one in OS/2.
LONG averageLetterWidth(FT_Face face) {
  long sum = 0, count = 0;
  for (FT_ULong c = 'a'; c <= 'z'; ++c) {
    FT_UInt glyph = FT_Get_Char_Index(face, c);
    FT_Fixed advance = 0;
    if (glyph && FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0 && advance > 0) {
      sum += advance;
      ++count;
    }
  }
  return count ? LONG(sum / count) : LONG(face->max_advance_width / 2);
}

// Whether the face's Unicode map has a glyph for every character of chars.
bool mapsAll(FT_Face face, std::u16string_view chars) {
  if (!face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE) return false;
  return std::all_of(chars.begin(), chars.end(), [&](char16_t c) { return FT_Get_Char_Index(face, c) != 0; });
}

constexpr char16_t kLatinLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Hiragana a, katakana a, the prolonged sound mark, and the ideographs of
// "Japan", "one" and "person".
constexpr char16_t kJapaneseText[] = u"\u3042\u30A2\u30FC\u65E5\u672C\u4E00\u4EBA";

// Reads one face; false when it is not a usable scalable SFNT face.
bool readFace(FT_Library lib, const std::string &path, LONG index, FontFace &f) {
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), index, &face)) return false;
  struct Closer {
    FT_Face face;
    ~Closer() { FT_Done_Face(face); }
  } closer{face};

  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face)) return false;
  if (face->units_per_EM < 16 || face->units_per_EM > 16384) return false;
  auto *head = static_cast<const TT_Header *>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  auto *hhea = static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto *post = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  if (!head || !hhea) return false;
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;

  bool glyf = hasTable(face, TTAG_glyf);
  f.cffOutlines = !glyf && (hasTable(face, TTAG_CFF) || hasTable(face, TTAG_CFF2));
  if (!glyf && !f.cffOutlines) return false;
  f.layoutTables = hasTable(face, TTAG_GSUB) || hasTable(face, TTAG_GPOS);
  f.signature = hasTable(face, TTAG_DSIG);

  f.path = path;
  f.index = index;
  f.family = sfntName(face, TT_NAME_ID_FONT_FAMILY);
  if (f.family.empty()) f.family = latin1ToWide(face->family_name);
  f.style = sfntName(face, TT_NAME_ID_FONT_SUBFAMILY);
  if (f.style.empty()) f.style = latin1ToWide(face->style_name);
  if (f.style.empty()) f.style = u"Regular";
  f.fullName = sfntName(face, TT_NAME_ID_FULL_NAME);
  if (f.fullName.empty()) f.fullName = f.family + u" " + f.style;
  f.family = clipName(f.family, LF_FACESIZE - 1);
  f.style = clipName(f.style, LF_FACESIZE - 1);
  f.fullName = clipName(f.fullName, LF_FULLFACESIZE - 1);
  if (f.family.empty()) return false;

  WORD selection = os2 ? os2->fsSelection : 0;
  f.italic = (selection & 0x0001) || (head->Mac_Style & 0x0002);
  f.bold = (selection & 0x0020) || (head->Mac_Style & 0x0001);
  f.regular = (selection & 0x0040) || (!f.italic && !f.bold);
  LONG weight = os2 ? os2->usWeightClass : 0;
  if (weight >= 1 && weight <= 9) weight *= 100;  // old 1-9 scale
  if (weight == 0) weight = f.bold ? FW_BOLD : FW_NORMAL;
  f.weight = std::min<LONG>(weight, 1000);

  f.fixedPitch = (post && post->isFixedPitch) || (os2 && os2->panose[0] == 2 && os2->panose[3] == 9);
  f.familyClass = familyClassOf(os2, f.fixedPitch);

  bool unicodeCmap = false, symbolCmap = false;
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap cm = face->charmaps[i];
    if (cm->platform_id != TT_PLATFORM_MICROSOFT) continue;
    if (cm->encoding_id == TT_MS_ID_SYMBOL_CS) symbolCmap = true;
    if (cm->encoding_id == TT_MS_ID_UNICODE_CS || cm->encoding_id == TT_MS_ID_UCS_4) unicodeCmap = true;
  }
  f.symbolEncoding = symbolCmap && !unicodeCmap;
  f.latinLetters = mapsAll(face, kLatinLetters);
  f.japaneseText = mapsAll(face, kJapaneseText);

  if (os2) {
    f.fontSig.fsUsb[0] = DWORD(os2->ulUnicodeRange1);
    f.fontSig.fsUsb[1] = DWORD(os2->ulUnicodeRange2);
    f.fontSig.fsUsb[2] = DWORD(os2->ulUnicodeRange3);
    f.fontSig.fsUsb[3] = DWORD(os2->ulUnicodeRange4);
    if (os2->version >= 1) {
      f.fontSig.fsCsb[0] = DWORD(os2->ulCodePageRange1);
      f.fontSig.fsCsb[1] = DWORD(os2->ulCodePageRange2);
    }
  }
  if (f.fontSig.fsCsb[0] == 0 && f.fontSig.fsCsb[1] == 0) f.fontSig.fsCsb[0] = f.symbolEncoding ? FS_SYMBOL : FS_LATIN1;

  f.unitsPerEm = face->units_per_EM;
  f.hheaAscender = hhea->Ascender;
  f.hheaDescender = hhea->Descender;
  f.hheaLineGap = hhea->Line_Gap;
  f.winAscent = os2 ? os2->usWinAscent : 0;
  f.winDescent = os2 ? os2->usWinDescent : 0;
  if (f.winAscent == 0 && f.winDescent == 0) {
    f.winAscent = std::max<LONG>(hhea->Ascender, 0);
    f.winDescent = std::max<LONG>(-LONG(hhea->Descender), 0);
  }
  if (f.winAscent + f.winDescent == 0) f.winAscent = LONG(f.unitsPerEm);
  f.avgCharWidth = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : averageLetterWidth(face);
  f.maxAdvance = hhea->advance_Width_Max;
  if (os2) {
    f.firstChar = os2->usFirstCharIndex;
    f.lastChar = os2->usLastCharIndex;
    if (os2->version >= 2 && os2->usBreakChar) f.breakChar = os2->usBreakChar;
    f.defaultChar = os2->version >= 2 && os2->usDefaultChar ? os2->usDefaultChar : f.breakChar;
  }
  return true;
}

// The installed scalable SFNT files with their face indexes, sorted.
std::vector<std::pair<std::string, LONG>> listFontFiles(FcConfig *config) {
  std::vector<std::pair<std::string, LONG>> files;
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_OUTLINE, FC_FONTFORMAT, nullptr);
  FcFontSet *set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern *font = set->fonts[i];
    FcChar8 *file = nullptr, *format = nullptr;
    int index = 0;
    FcBool outline = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) continue;
    if (strcmp(reinterpret_cast<char *>(format), "TrueType") != 0 && strcmp(reinterpret_cast<char *>(format), "CFF") != 0)
      continue;
    if (index < 0 || (index >> 16) != 0) continue;  // named instances of variable fonts
    files.emplace_back(reinterpret_cast<char *>(file), LONG(index));
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  std::sort(files.begin(), files.end());
  return files;
}

// The installed family that fontconfig strongly substitutes for a name, or
// empty. Weakly bound families (the generic fallbacks) are not substitutes.
std::u16string fontconfigSubstitute(FcConfig *config, const char *name,
                                    const std::map<std::u16string, size_t> &realFamilies) {
  std::u16string found;
  FcPattern *pattern = FcPatternCreate();
  if (!pattern) return found;
  if (FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name)) &&
      FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    FcValue value;
    FcValueBinding binding;
    for (int k = 1; FcPatternGetWithBinding(pattern, FC_FAMILY, k, &value, &binding) == FcResultMatch; ++k) {
      if (value.type != FcTypeString || binding == FcValueBindingWeak) continue;
      std::u16string family = kern::utf8ToWide(reinterpret_cast<const char *>(value.u.s));
      if (realFamilies.count(upper(family))) {
        found = family;
        break;
      }
    }
  }
  FcPatternDestroy(pattern);
  return found;
}

bool faceOrder(const FontFace *a, const FontFace *b) {
  if (a->italic != b->italic) return !a->italic;
  if (a->weight != b->weight) return a->weight < b->weight;
  return kern::compareNoCase(a->style, b->style) < 0;
}

// The Windows core families that fontconfig strongly maps to an installed
// family: the core name and that family's name (empty: none).
using CoreSubstitutes = std::vector<std::pair<std::u16string, std::u16string>>;

// The families of the faces read: real families (faces of the same weight,
// slant and style kept once) and the core families that stand for others.
void assembleFamilies(FontTable &t, const CoreSubstitutes &substitutes) {
  std::map<std::u16string, size_t> byName;
  for (const FontFace &face : t.faces) {
    auto [it, added] = byName.emplace(upper(face.family), t.families.size());
    if (added) t.families.push_back(FontFamily{face.family, {}, {}});
    FontFamily &family = t.families[it->second];
    bool duplicate = std::any_of(family.faces.begin(), family.faces.end(), [&](const FontFace *other) {
      return other->weight == face.weight && other->italic == face.italic &&
             kern::compareNoCase(other->style, face.style) == 0;
    });
    if (!duplicate) family.faces.push_back(&face);
  }
  for (const auto &[name, substitute] : substitutes) {
    if (substitute.empty() || byName.count(upper(name))) continue;
    auto real = byName.find(upper(substitute));
    if (real == byName.end()) continue;
    FontFamily alias{name, t.families[real->second].name, t.families[real->second].faces};
    t.families.push_back(std::move(alias));
  }
  for (FontFamily &family : t.families) std::sort(family.faces.begin(), family.faces.end(), faceOrder);
  std::sort(t.families.begin(), t.families.end(), [](const FontFamily &a, const FontFamily &b) {
    return kern::compareNoCase(a.name, b.name) < 0;
  });
}

// ---- the table kept on disk ---------------------------------------------------
//
// Reading every font file costs a process far more than the rest of its start,
// so the faces read and the core substitutes are kept in the state folder's
// cache/ and taken from there while fontconfig's view of the machine is
// unchanged. That view is what fontconfig itself checks before it trusts its
// own caches: its environment, its configuration files and folders and the
// font folders it scans, each by modification time, size and file number
// (a font added, removed or replaced changes its folder). The file is this
// machine's own and is read with every bound checked; anything unexpected,
// or a changed view, builds the table afresh and writes the file again.

constexpr char kCacheMagic[8] = {'T', 'V', 'F', 'O', 'N', 'T', 'S', '2'};

// The environment fontconfig's result depends on, and the readers' versions.
std::string cacheEnvironment() {
  std::string env = "fontconfig " + std::to_string(FC_VERSION) + " freetype " + std::to_string(FREETYPE_MAJOR) + "." +
                    std::to_string(FREETYPE_MINOR) + "." + std::to_string(FREETYPE_PATCH);
  for (const char *name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const char *value = getenv(name);
    env += '\n';
    env += name;
    env += value ? "=" + std::string(value) : std::string("-");
  }
  return env;
}

// A path's state as a folder or file of fontconfig's view.
struct WatchedPath {
  std::string path;
  int64_t seconds = -1, nanoseconds = 0, size = 0;  // seconds -1: missing
  uint64_t inode = 0;
  bool operator==(const WatchedPath &) const = default;
};

WatchedPath watch(const std::string &path) {
  WatchedPath w;
  w.path = path;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    w.seconds = st.st_mtim.tv_sec;
    w.nanoseconds = st.st_mtim.tv_nsec;
    w.size = st.st_size;
    w.inode = st.st_ino;
  }
  return w;
}

// Everything fontconfig reads to list the fonts: its configuration files and
// folders, its font folders (missing ones too, which a user may create) and
// the user's configuration files, which it reads when present.
std::vector<WatchedPath> watchedPaths(FcConfig *config) {
  std::vector<std::string> paths;
  auto addList = [&](FcStrList *list) {
    if (!list) return;
    while (FcChar8 *p = FcStrListNext(list)) paths.emplace_back(reinterpret_cast<const char *>(p));
    FcStrListDone(list);
  };
  addList(FcConfigGetConfigFiles(config));
  addList(FcConfigGetConfigDirs(config));
  addList(FcConfigGetFontDirs(config));
  std::string configHome;
  if (const char *x = getenv("XDG_CONFIG_HOME"); x && *x) configHome = x;
  else if (const char *h = getenv("HOME"); h && *h) configHome = std::string(h) + "/.config";
  if (!configHome.empty()) {
    paths.push_back(configHome + "/fontconfig");
    paths.push_back(configHome + "/fontconfig/fonts.conf");
    paths.push_back(configHome + "/fontconfig/conf.d");
  }
  if (const char *h = getenv("HOME"); h && *h) paths.push_back(std::string(h) + "/.fonts.conf");
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<WatchedPath> watched;
  watched.reserve(paths.size());
  for (const std::string &p : paths) watched.push_back(watch(p));
  return watched;
}

// The cache file for this environment: one per fontconfig set-up, so that
// programs of different configurations sharing a state folder keep theirs.
std::string cachePath(const std::string &environment) {
  const std::string home = kern::stateDir();
  if (home.empty()) return std::string();
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : environment) h = (h ^ c) * 1099511628211ull;
  char name[40];
  snprintf(name, sizeof name, "/cache/fonts-%016llx.bin", static_cast<unsigned long long>(h));
  return home + name;
}

class CacheWriter {
 public:
  std::string bytes;
  template <class T>
  void put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
  }
  void put(const std::string &s) {
    put(uint32_t(s.size()));
    bytes += s;
  }
  void put(const std::u16string &s) {
    put(uint32_t(s.size()));
    bytes.append(reinterpret_cast<const char *>(s.data()), s.size() * sizeof(char16_t));
  }
};

class CacheReader {
 public:
  CacheReader(const char *p, size_t n) : p_(p), left_(n) {}
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  bool atEnd() const { return left_ == 0; }
  template <class T>
  T get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T v{};
    if (!take(&v, sizeof v)) ok_ = false;
    return v;
  }
  bool getBool() { return get<uint8_t>() != 0; }
  std::string getString() {
    const uint32_t n = get<uint32_t>();
    if (!ok_ || n > left_) return ok_ = false, std::string();
    std::string s(p_, n);
    p_ += n, left_ -= n;
    return s;
  }
  std::u16string getWide() {
    const uint32_t n = get<uint32_t>();
    if (!ok_ || n > left_ / sizeof(char16_t)) return ok_ = false, std::u16string();
    std::u16string s(n, u'\0');
    take(s.data(), n * sizeof(char16_t));
    return s;
  }
  // A count of records of at least minBytes each that the rest can hold.
  uint32_t getCount(size_t minBytes) {
    const uint32_t n = get<uint32_t>();
    if (!ok_ || n > left_ / minBytes) return ok_ = false, 0;
    return n;
  }

 private:
  bool take(void *out, size_t n) {
    if (!ok_ || n > left_) return false;
    memcpy(out, p_, n);
    p_ += n, left_ -= n;
    return true;
  }
  const char *p_;
  size_t left_;
  bool ok_ = true;
};

void putWatched(CacheWriter &w, const WatchedPath &p) {
  w.put(p.path);
  w.put(p.seconds);
  w.put(p.nanoseconds);
  w.put(p.size);
  w.put(p.inode);
}

void putFace(CacheWriter &w, const FontFace &f) {
  w.put(f.path);
  w.put(int32_t(f.index));
  w.put(f.family);
  w.put(f.style);
  w.put(f.fullName);
  w.put(int32_t(f.weight));
  const bool flags[] = {f.italic, f.bold, f.regular, f.fixedPitch, f.cffOutlines, f.layoutTables,
                        f.signature, f.symbolEncoding, f.latinLetters, f.japaneseText};
  for (bool b : flags) w.put(uint8_t(b));
  w.put(uint8_t(f.familyClass));
  for (DWORD d : f.fontSig.fsUsb) w.put(uint32_t(d));
  for (DWORD d : f.fontSig.fsCsb) w.put(uint32_t(d));
  for (LONG v : {LONG(f.unitsPerEm), f.winAscent, f.winDescent, f.hheaAscender, f.hheaDescender, f.hheaLineGap,
                 f.avgCharWidth, f.maxAdvance})
    w.put(int32_t(v));
  for (WCHAR c : {f.firstChar, f.lastChar, f.defaultChar, f.breakChar}) w.put(uint16_t(c));
}

FontFace getFace(CacheReader &r) {
  FontFace f;
  f.path = r.getString();
  f.index = r.get<int32_t>();
  f.family = r.getWide();
  f.style = r.getWide();
  f.fullName = r.getWide();
  f.weight = r.get<int32_t>();
  bool *flags[] = {&f.italic, &f.bold, &f.regular, &f.fixedPitch, &f.cffOutlines, &f.layoutTables,
                   &f.signature, &f.symbolEncoding, &f.latinLetters, &f.japaneseText};
  for (bool *b : flags) *b = r.getBool();
  f.familyClass = r.get<uint8_t>();
  for (DWORD &d : f.fontSig.fsUsb) d = r.get<uint32_t>();
  for (DWORD &d : f.fontSig.fsCsb) d = r.get<uint32_t>();
  f.unitsPerEm = UINT(r.get<int32_t>());
  for (LONG *v : {&f.winAscent, &f.winDescent, &f.hheaAscender, &f.hheaDescender, &f.hheaLineGap, &f.avgCharWidth,
                  &f.maxAdvance})
    *v = r.get<int32_t>();
  for (WCHAR *c : {&f.firstChar, &f.lastChar, &f.defaultChar, &f.breakChar}) *c = r.get<uint16_t>();
  // What the font functions rely on, as reading the file would have ensured.
  if (f.unitsPerEm < 16 || f.unitsPerEm > 16384 || f.family.empty() || f.family.size() >= LF_FACESIZE ||
      f.style.size() >= LF_FACESIZE || f.fullName.size() >= LF_FULLFACESIZE || f.winAscent + f.winDescent <= 0)
    r.fail();
  return f;
}

// The kept table, when the file is whole and fontconfig's view is unchanged.
bool loadCache(const std::string &path, const std::string &environment, FontTable &t, CoreSubstitutes &substitutes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string bytes;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < (64 << 20)) {
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    bytes.resize(got);
  }
  close(fd);
  if (bytes.size() < sizeof kCacheMagic || memcmp(bytes.data(), kCacheMagic, sizeof kCacheMagic) != 0) return false;
  CacheReader r(bytes.data() + sizeof kCacheMagic, bytes.size() - sizeof kCacheMagic);
  if (r.getString() != environment || !r.ok()) return false;
  for (uint32_t n = r.getCount(36); r.ok() && n > 0; --n) {
    WatchedPath kept;
    kept.path = r.getString();
    kept.seconds = r.get<int64_t>();
    kept.nanoseconds = r.get<int64_t>();
    kept.size = r.get<int64_t>();
    kept.inode = r.get<uint64_t>();
    if (!r.ok() || !(watch(kept.path) == kept)) return false;
  }
  for (uint32_t n = r.getCount(8); r.ok() && n > 0; --n) {
    std::u16string name = r.getWide(), substitute = r.getWide();
    substitutes.emplace_back(std::move(name), std::move(substitute));
  }
  const uint32_t faces = r.getCount(60);
  t.faces.reserve(faces);
  for (uint32_t n = faces; r.ok() && n > 0; --n) t.faces.push_back(getFace(r));
  if (!r.ok() || !r.atEnd()) {
    t.faces.clear();
    substitutes.clear();
    return false;
  }
  return true;
}

// Writes the table for the next process: a new file put in place at once, so
// that a reader never sees half of one.
void saveCache(const std::string &path, const std::string &environment, const std::vector<WatchedPath> &watched,
               const FontTable &t, const CoreSubstitutes &substitutes) {
  CacheWriter w;
  w.bytes.assign(kCacheMagic, sizeof kCacheMagic);
  w.put(environment);
  w.put(uint32_t(watched.size()));
  for (const WatchedPath &p : watched) putWatched(w, p);
  w.put(uint32_t(substitutes.size()));
  for (const auto &[name, substitute] : substitutes) {
    w.put(name);
    w.put(substitute);
  }
  w.put(uint32_t(t.faces.size()));
  for (const FontFace &f : t.faces) putFace(w, f);

  const std::string dir = path.substr(0, path.rfind('/'));
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return;
  size_t done = 0;
  while (done < w.bytes.size()) {
    const ssize_t n = write(fd, w.bytes.data() + done, w.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool written = done == w.bytes.size();
  if (close(fd) != 0 || !written || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

void buildTable(FontTable &t) {
  const std::string environment = cacheEnvironment();
  const std::string path = cachePath(environment);
  CoreSubstitutes substitutes;
  if (!path.empty() && loadCache(path, environment, t, substitutes)) {
    assembleFamilies(t, substitutes);
    return;
  }
  FcConfig *config = FcInitLoadConfigAndFonts();
  if (!config) return;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) {
    FcConfigDestroy(config);
    return;
  }
  // Looked at before the fonts are read: a change while they are read is seen
  // by the next process.
  const std::vector<WatchedPath> watched = watchedPaths(config);
  for (const auto &[file, index] : listFontFiles(config)) {
    FontFace face;
    if (readFace(lib, file, index, face)) t.faces.push_back(std::move(face));
  }
  FT_Done_FreeType(lib);

  std::map<std::u16string, size_t> realFamilies;
  for (const FontFace &face : t.faces) realFamilies.emplace(upper(face.family), 0);
  for (const char *core : kCoreFamilies) {
    std::u16string name = kern::utf8ToWide(core);
    substitutes.emplace_back(name, realFamilies.count(upper(name)) ? std::u16string()
                                                                    : fontconfigSubstitute(config, core, realFamilies));
  }
  FcConfigDestroy(config);
  if (!path.empty()) saveCache(path, environment, watched, t, substitutes);
  assembleFamilies(t, substitutes);
}

const FontTable *makeTable() {
  auto *t = new (std::nothrow) FontTable;
  if (!t) {
    static const FontTable empty;
    return &empty;
  }
  try {
    buildTable(*t);
  } catch (const std::bad_alloc &) {
    t->families.clear();  // a half-built table is not used
    t->faces.clear();
  }
  return t;
}

LONG roundDiv(long long numerator, long long denominator) {
  if (denominator <= 0) return 0;
  long long q = numerator >= 0 ? (numerator + denominator / 2) / denominator
                               : -((-numerator + denominator / 2) / denominator);
  return LONG(q);
}

}  // namespace

const FontTable &fontTable() {
  // Never destroyed: font functions may run while the process exits.
  static const FontTable *t = makeTable();
  return *t;
}

namespace {

// The families by a hash of their names ignoring case, for the lookups that
// every font a context realizes makes: open addressing, at most half full.
class FamilyIndex {
 public:
  explicit FamilyIndex(const FontTable &t) : families_(t.families) {
    size_t size = 16;
    while (size < 2 * families_.size()) size *= 2;
    slots_.assign(size, kEmpty);
    for (size_t i = 0; i < families_.size(); ++i) {
      size_t slot = hash(families_[i].name) & (size - 1);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (size - 1);
      slots_[slot] = uint32_t(i);
    }
  }
  const FontFamily *find(std::u16string_view name) const {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash(name) & mask; slots_[slot] != kEmpty; slot = (slot + 1) & mask) {
      const FontFamily &f = families_[slots_[slot]];
      if (kern::compareNoCase(f.name, name) == 0) return &f;
    }
    return nullptr;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static size_t hash(std::u16string_view name) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a over the upper-case units
    for (char16_t c : name) h = (h ^ uint16_t(kern::toUpper(c))) * 1099511628211ull;
    return size_t(h ^ (h >> 29));
  }
  const std::vector<FontFamily> &families_;
  std::vector<uint32_t> slots_;
};

}  // namespace

const FontFamily *findFontFamily(std::u16string_view name) {
  // Never destroyed, as the table.
  static const FamilyIndex *index = new FamilyIndex(fontTable());
  return index->find(name);
}

const FontFace *representativeFace(const FontFamily &family) {
  const FontFace *best = nullptr;
  auto distance = [](const FontFace *f) { return std::abs(f->weight - FW_NORMAL); };
  for (const FontFace *f : family.faces) {
    if (!best || (best->italic && !f->italic) || (best->italic == f->italic && distance(f) < distance(best))) best = f;
  }
  return best;
}

BYTE primaryCharset(const FontFace &face) {
  if (face.symbolEncoding) return SYMBOL_CHARSET;
  for (const CharsetRow &row : kCharsets)
    if (face.fontSig.fsCsb[0] & row.bit) return row.charset;
  return ANSI_CHARSET;
}

bool faceSupportsCharset(const FontFace &face, BYTE charset) {
  if (charset == DEFAULT_CHARSET) return true;
  if (face.symbolEncoding) return charset == SYMBOL_CHARSET;
  for (const CharsetRow &row : kCharsets)
    if (row.charset == charset) return (face.fontSig.fsCsb[0] & row.bit) != 0;
  return false;
}

const char16_t *charsetScriptName(BYTE charset) {
  for (const CharsetRow &row : kCharsets)
    if (row.charset == charset) return row.script;
  return u"";
}

void faceTextMetrics(const FontFace &face, LONG lfHeight, LONG dpiX, LONG dpiY, BYTE charset, NEWTEXTMETRICW *ntm) {
  const long long upem = face.unitsPerEm;
  const long long cell = face.winAscent + face.winDescent;
  long long em = kDefaultEmHeight;
  if (lfHeight < 0)
    em = -static_cast<long long>(lfHeight);
  else if (lfHeight > 0)
    em = std::max<long long>(1, roundDiv(static_cast<long long>(lfHeight) * upem, cell));
  auto scale = [&](long long units) { return roundDiv(units * em, upem); };

  *ntm = NEWTEXTMETRICW{};
  ntm->tmAscent = scale(face.winAscent);
  ntm->tmDescent = scale(face.winDescent);
  ntm->tmHeight = ntm->tmAscent + ntm->tmDescent;
  ntm->tmInternalLeading = std::max<LONG>(0, ntm->tmHeight - LONG(em));
  long long lineGap = face.hheaLineGap - (cell - (face.hheaAscender - face.hheaDescender));
  ntm->tmExternalLeading = std::max<LONG>(0, scale(lineGap));
  ntm->tmAveCharWidth = std::max<LONG>(1, scale(face.avgCharWidth));
  ntm->tmMaxCharWidth = std::max<LONG>(ntm->tmAveCharWidth, scale(face.maxAdvance));
  ntm->tmWeight = face.weight;
  ntm->tmOverhang = 0;
  ntm->tmDigitizedAspectX = dpiX;
  ntm->tmDigitizedAspectY = dpiY;
  ntm->tmFirstChar = face.firstChar;
  ntm->tmLastChar = face.lastChar;
  ntm->tmDefaultChar = face.defaultChar;
  ntm->tmBreakChar = face.breakChar;
  ntm->tmItalic = face.italic ? 255 : 0;
  ntm->tmUnderlined = 0;
  ntm->tmStruckOut = 0;
  // TMPF_FIXED_PITCH is set for variable-pitch fonts.
  ntm->tmPitchAndFamily = BYTE(face.familyClass | TMPF_TRUETYPE | TMPF_VECTOR | (face.fixedPitch ? 0 : TMPF_FIXED_PITCH));
  ntm->tmCharSet = charset;

  DWORD flags = 0;
  if (face.italic) flags |= NTM_ITALIC;
  if (face.bold) flags |= NTM_BOLD;
  if (face.regular) flags |= NTM_REGULAR;
  if (face.cffOutlines) flags |= NTM_PS_OPENTYPE;
  else if (face.layoutTables || face.signature) flags |= NTM_TT_OPENTYPE;
  if (face.signature) flags |= NTM_DSIG;
  ntm->ntmFlags = flags;
  ntm->ntmSizeEM = face.unitsPerEm;
  ntm->ntmCellHeight = UINT(cell);
  ntm->ntmAvgWidth = UINT(face.avgCharWidth);
}

void faceLogFont(const FontFace &face, std::u16string_view familyName, const NEWTEXTMETRICW &ntm, LOGFONTW *lf) {
  *lf = LOGFONTW{};
  lf->lfHeight = ntm.tmHeight;
  lf->lfWidth = ntm.tmAveCharWidth;
  lf->lfWeight = face.weight;
  lf->lfItalic = face.italic ? 255 : 0;
  lf->lfCharSet = ntm.tmCharSet;
  lf->lfOutPrecision = OUT_STROKE_PRECIS;
  lf->lfClipPrecision = CLIP_STROKE_PRECIS;
  lf->lfQuality = DRAFT_QUALITY;
  lf->lfPitchAndFamily = BYTE(face.familyClass | (face.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH));
  copyName(lf->lfFaceName, LF_FACESIZE, familyName);
}

void copyName(WCHAR *dst, size_t capacity, std::u16string_view src) {
  if (!capacity) return;
  size_t n = std::min(src.size(), capacity - 1);
  std::copy_n(src.data(), n, dst);
  dst[n] = 0;
}

}  // namespace gdi
