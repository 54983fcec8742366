// Code pages: MultiByteToWideChar, WideCharToMultiByte and the ANSI/OEM code
// page settings.
//
// Single- and double-byte code pages are table driven. The tables are built
// once per code page: 1252, 28591 and 20127 from their own definitions, the
// others from the C library's iconv converters, with Windows' own choices
// laid over them:
//  - 1252: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
//    0x90, 0x9D) map to the C1 controls U+0081 ... as Windows does.
//  - 932: 0x80 -> U+0080, 0xA0 -> U+F8F0, 0xFD..0xFF -> U+F8F1..U+F8F3. A lead
//    byte with an invalid trail byte, an unassigned double-byte code and a
//    lead byte at the end of the input all become the code page's default
//    character U+30FB (KATAKANA MIDDLE DOT) instead of failing; when the
//    trail byte is outside the trail range it is decoded on its own. With
//    MB_ERR_INVALID_CHARS these fail with ERROR_NO_UNICODE_TRANSLATION.
//  - 20127 (US-ASCII): bytes above 0x7F become '?'.
//  - From Unicode, a character the code page lacks becomes the default
//    character ('?' unless the caller gives one); there is no best-fit
//    mapping. Where 932 has several codes for one character, the JIS X 0208
//    code wins over NEC row 13, which wins over the IBM extensions, which win
//    over the NEC-selected IBM extensions.
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "internal.h"
#include "standin/strings.h"

namespace kern {
namespace {

constexpr uint16_t kNone = 0xFFFF;

// WCHAR -> byte or (lead << 8 | trail), kNone for none: blocks of 256
// characters, made when a character of the block is added, so that a
// single-byte code page touches a few small blocks, not a table of every
// character.
class BackTable {
 public:
  uint16_t get(WCHAR w) const {
    const uint16_t *block = blocks_[w >> 8].get();
    return block ? block[w & 0xFF] : kNone;
  }
  // The first code added for a character stays.
  void add(WCHAR w, uint16_t code) {
    std::unique_ptr<uint16_t[]> &block = blocks_[w >> 8];
    if (!block) {
      block.reset(new uint16_t[256]);
      std::fill_n(block.get(), 256, kNone);
    }
    if (block[w & 0xFF] == kNone) block[w & 0xFF] = code;
  }

 private:
  std::unique_ptr<uint16_t[]> blocks_[256];
};

struct CodePageTable {
  bool ok = false;
  bool dbcs = false;
  WCHAR defaultUnicode = u'?';
  WCHAR single[256] = {};
  bool singleValid[256] = {};
  bool lead[256] = {};
  std::vector<WCHAR> pairs;    // [lead << 8 | trail] -> WCHAR, 0 for none
  BackTable back;
};

// One character through iconv; false when the converter refuses it or the
// result is not a single UTF-16 unit.
bool iconvOne(iconv_t cd, const unsigned char *in, size_t inLen, WCHAR &out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char inBuf[4];
  memcpy(inBuf, in, inLen);
  char outBuf[8];
  char *ip = inBuf, *op = outBuf;
  size_t il = inLen, ol = sizeof outBuf;
  if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) return false;
  if (sizeof outBuf - ol != 2) return false;
  out = WCHAR(BYTE(outBuf[0]) | (BYTE(outBuf[1]) << 8));
  return true;
}

void addBack(CodePageTable &t, WCHAR w, uint16_t code) { t.back.add(w, code); }

constexpr WCHAR k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code pages whose every byte is known without iconv: no converter (and
// none of the C library's converter modules) is loaded for them.
bool builtInSingle(UINT cp) { return cp == 1252 || cp == 28591 || cp == 20127; }

void buildSingle(CodePageTable &t, const char *iconvName, UINT cp) {
  iconv_t cd = builtInSingle(cp) ? iconv_t(-1) : iconv_open("UTF-16LE", iconvName);
  for (int b = 0; b < 256; ++b) {
    unsigned char c = BYTE(b);
    WCHAR w = 0;
    bool valid = false;
    if (cp == 20127) {
      valid = b < 0x80;
      w = valid ? WCHAR(b) : u'?';
    } else if (cp == 28591) {
      valid = true;  // Latin-1: each byte is the character of that number
      w = WCHAR(b);
    } else if (cd != iconv_t(-1) && iconvOne(cd, &c, 1, w)) {
      valid = true;
    } else if (cp == 1252) {
      valid = true;  // Windows' own mapping of every byte
      w = (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : WCHAR(b);
    } else if (b < 0x80) {
      valid = true;
      w = WCHAR(b);
    } else {
      w = t.defaultUnicode;
    }
    t.single[b] = w;
    t.singleValid[b] = valid;
    if (valid) addBack(t, w, uint16_t(b));
  }
  if (cd != iconv_t(-1)) iconv_close(cd);
  t.ok = true;
}

bool isTrail932(int b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

void build932(CodePageTable &t) {
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  if (cd == iconv_t(-1)) return;
  t.dbcs = true;
  t.defaultUnicode = 0x30FB;
  t.pairs.assign(0x10000, 0);
  for (int b = 0; b < 256; ++b) {
    t.lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (t.lead[b]) continue;
    unsigned char c = BYTE(b);
    WCHAR w;
    bool valid = iconvOne(cd, &c, 1, w);
    if (!valid) {
      valid = true;
      if (b == 0x80) w = 0x0080;
      else if (b == 0xA0) w = 0xF8F0;
      else if (b >= 0xFD) w = WCHAR(0xF8F1 + (b - 0xFD));
      else valid = false, w = t.defaultUnicode;
    }
    t.single[b] = w;
    t.singleValid[b] = valid;
    if (valid) addBack(t, w, uint16_t(b));
  }
  // Lead bytes in order of preference for the reverse table.
  std::vector<int> leads;
  for (int b = 0x81; b <= 0x9F; ++b) leads.push_back(b);
  for (int b = 0xE0; b <= 0xFC; ++b)
    if (b != 0xED && b != 0xEE) leads.push_back(b);
  leads.push_back(0xED);
  leads.push_back(0xEE);
  for (int l : leads) {
    for (int tr = 0x40; tr <= 0xFC; ++tr) {
      if (!isTrail932(tr)) continue;
      unsigned char in[2] = {BYTE(l), BYTE(tr)};
      WCHAR w;
      if (!iconvOne(cd, in, 2, w) || w == 0) continue;
      t.pairs[(l << 8) | tr] = w;
      addBack(t, w, uint16_t((l << 8) | tr));
    }
  }
  iconv_close(cd);
  t.ok = true;
}

const CodePageTable *table(UINT cp) {
  switch (cp) {
    case 1252: {
      static const CodePageTable *t = [] {  // never destroyed
        auto *p = new CodePageTable;
        buildSingle(*p, "CP1252", 1252);
        return p;
      }();
      return t;
    }
    case 437: {
      static const CodePageTable *t = [] {  // never destroyed
        auto *p = new CodePageTable;
        buildSingle(*p, "CP437", 437);
        return p;
      }();
      return t;
    }
    case 28591: {
      static const CodePageTable *t = [] {  // never destroyed
        auto *p = new CodePageTable;
        buildSingle(*p, "ISO-8859-1", 28591);
        return p;
      }();
      return t;
    }
    case 20127: {
      static const CodePageTable *t = [] {  // never destroyed
        auto *p = new CodePageTable;
        buildSingle(*p, "ASCII", 20127);
        return p;
      }();
      return t;
    }
    case 932: {
      static const CodePageTable *t = [] {  // never destroyed
        auto *p = new CodePageTable;
        build932(*p);
        return p;
      }();
      return t->ok ? t : nullptr;
    }
    default:
      return nullptr;
  }
}

// ---- UTF-8 ----------------------------------------------------------------

// Decodes UTF-8; invalid sequences (each maximal invalid subpart) become
// U+FFFD, or make the call fail when strict.
bool decodeUtf8(std::string_view s, std::u16string &out, bool strict) {
  size_t i = 0, n = s.size();
  while (i < n) {
    BYTE b = BYTE(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need;
    uint32_t cp;
    BYTE lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) need = 1, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      if (strict) return false;
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool bad = false;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n) { bad = true; break; }
      BYTE c = BYTE(s[j]);
      if (c < lo || c > hi) { bad = true; break; }
      lo = 0x80, hi = 0xBF;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (bad) {
      if (strict) return false;
      out.push_back(0xFFFD);
      i = j;  // skip the maximal subpart that was valid so far
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(WCHAR(0xD800 + (cp >> 10)));
      out.push_back(WCHAR(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(WCHAR(cp));
    }
    i = j;
  }
  return true;
}

bool encodeUtf8(std::u16string_view s, std::string &out, bool strict) {
  // Written in place into room for the longest encoding (three bytes a
  // unit; a surrogate pair's four bytes come from two units), then cut to
  // what was written, also when a strict conversion stops early.
  const size_t base = out.size();
  out.resize(base + 3 * s.size());
  char *const start = out.data() + base;
  char *p = start;
  bool ok = true;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c < 0x80) {
      *p++ = char(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (strict) {
        ok = false;
        break;
      }
      c = 0xFFFD;
    }
    if (c < 0x800) {
      *p++ = char(0xC0 | (c >> 6));
      *p++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *p++ = char(0xE0 | (c >> 12));
      *p++ = char(0x80 | ((c >> 6) & 0x3F));
      *p++ = char(0x80 | (c & 0x3F));
    } else {
      *p++ = char(0xF0 | (c >> 18));
      *p++ = char(0x80 | ((c >> 12) & 0x3F));
      *p++ = char(0x80 | ((c >> 6) & 0x3F));
      *p++ = char(0x80 | (c & 0x3F));
    }
  }
  out.resize(base + size_t(p - start));
  return ok;
}

// ---- table-driven conversions -----------------------------------------------

bool decodeTable(const CodePageTable &t, std::string_view s, std::u16string &out, bool strict) {
  size_t n = s.size();
  for (size_t i = 0; i < n;) {
    BYTE b = BYTE(s[i]);
    if (t.dbcs && t.lead[b]) {
      if (i + 1 < n && isTrail932(BYTE(s[i + 1]))) {
        WCHAR w = t.pairs[(b << 8) | BYTE(s[i + 1])];
        if (!w) {
          if (strict) return false;
          w = t.defaultUnicode;
        }
        out.push_back(w);
        i += 2;
      } else {
        if (strict) return false;
        out.push_back(t.defaultUnicode);
        ++i;  // the following byte is decoded on its own
      }
      continue;
    }
    if (!t.singleValid[b] && strict) return false;
    out.push_back(t.single[b]);
    ++i;
  }
  return true;
}

void encodeTable(const CodePageTable &t, std::u16string_view s, std::string &out, const char *defChar,
                 bool *usedDefault) {
  for (size_t i = 0; i < s.size(); ++i) {
    WCHAR w = s[i];
    uint16_t code = t.back.get(w);
    if (code == kNone || (w >= 0xD800 && w <= 0xDFFF)) {
      if (w >= 0xD800 && w <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        ++i;  // one default character for a whole surrogate pair
      out.append(defChar);
      if (usedDefault) *usedDefault = true;
      continue;
    }
    if (code > 0xFF) out.push_back(char(code >> 8));
    out.push_back(char(code & 0xFF));
  }
}

}  // namespace

UINT resolveCodePage(UINT cp) {
  switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_MACCP:
      return settings().ansiCodePage;
    case CP_OEMCP:
      return settings().ansiCodePage == 932 ? 932 : 437;
    default:
      return cp;
  }
}

bool isLeadByte(UINT cp, BYTE b) {
  if (cp != 932) return false;
  const CodePageTable *t = table(932);
  return t && t->lead[b];
}

bool byteToWide(UINT cp, BYTE b, WCHAR &w) {
  const CodePageTable *t = table(resolveCodePage(cp));
  if (!t || (t->dbcs && t->lead[b]) || !t->singleValid[b]) return false;
  w = t->single[b];
  return true;
}

bool wideToByte(UINT cp, WCHAR w, BYTE &b) {
  const CodePageTable *t = table(resolveCodePage(cp));
  const uint16_t code = t ? t->back.get(w) : kNone;
  if (code == kNone || code > 0xFF) return false;
  b = BYTE(code);
  return true;
}

std::u16string utf8ToWide(std::string_view s) {
  std::u16string out;
  decodeUtf8(s, out, false);
  return out;
}

std::string wideToUtf8(std::u16string_view s) {
  std::string out;
  encodeUtf8(s, out, false);
  return out;
}

std::u16string mbToWide(UINT cp, std::string_view s) {
  cp = resolveCodePage(cp);
  if (cp == CP_UTF8) return utf8ToWide(s);
  std::u16string out;
  if (const CodePageTable *t = table(cp)) decodeTable(*t, s, out, false);
  return out;
}

std::string wideToMb(UINT cp, std::u16string_view s) {
  cp = resolveCodePage(cp);
  if (cp == CP_UTF8) return wideToUtf8(s);
  std::string out;
  if (const CodePageTable *t = table(cp)) encodeTable(*t, s, out, "?", nullptr);
  return out;
}

}  // namespace kern

using namespace kern;

WINAPI_EXPORT UINT WINAPI GetACP(void) { return settings().ansiCodePage; }
WINAPI_EXPORT UINT WINAPI GetOEMCP(void) { return resolveCodePage(CP_OEMCP); }

WINAPI_EXPORT BOOL WINAPI IsValidCodePage(UINT cp) {
  if (cp == CP_UTF8) return TRUE;
  if (cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_MACCP) return FALSE;
  return table(cp) != nullptr;
}

WINAPI_EXPORT int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR src, int cbSrc, LPWSTR dst,
                                             int cchDst) {
  UINT cp = resolveCodePage(CodePage);
  if (!src || cbSrc == 0 || cbSrc < -1 || cchDst < 0 || (cchDst > 0 && !dst) ||
      (dst && static_cast<const void *>(src) == static_cast<const void *>(dst))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const CodePageTable *t = nullptr;
  if (cp == CP_UTF8) {
    if (dwFlags & ~DWORD(MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else {
    if ((dwFlags & ~DWORD(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) ||
        ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    t = table(cp);
    if (!t) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  size_t len = cbSrc == -1 ? strlen(src) + 1 : size_t(cbSrc);
  std::string_view in(src, len);
  std::u16string out;
  bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  bool ok = t ? decodeTable(*t, in, out, strict) : decodeUtf8(in, out, strict);
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (out.size() > 0x7fffffff) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cchDst == 0) return int(out.size());
  if (out.size() > size_t(cchDst)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
  return int(out.size());
}

WINAPI_EXPORT int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR src, int cchSrc, LPSTR dst,
                                             int cbDst, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  UINT cp = resolveCodePage(CodePage);
  if (!src || cchSrc == 0 || cchSrc < -1 || cbDst < 0 || (cbDst > 0 && !dst) ||
      (dst && static_cast<const void *>(src) == static_cast<const void *>(dst))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = cchSrc == -1 ? strLen(src) + 1 : size_t(cchSrc);
  std::u16string_view in(src, len);
  std::string out;
  if (cp == CP_UTF8) {
    if (dwFlags & ~DWORD(WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (!encodeUtf8(in, out, (dwFlags & WC_ERR_INVALID_CHARS) != 0)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    if (dwFlags & ~DWORD(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    const CodePageTable *t = table(cp);
    if (!t) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // The default character: one character of the code page (up to two bytes).
    char defChar[3] = "?";
    if (lpDefaultChar && lpDefaultChar[0]) {
      defChar[0] = lpDefaultChar[0];
      defChar[1] = (t->dbcs && t->lead[BYTE(lpDefaultChar[0])]) ? lpDefaultChar[1] : 0;
    }
    bool used = false;
    encodeTable(*t, in, out, defChar, &used);
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  }
  if (out.size() > 0x7fffffff) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cbDst == 0) return int(out.size());
  if (out.size() > size_t(cbDst)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(dst, out.data(), out.size());
  return int(out.size());
}

DECLSPEC_EXPORT std::u16string Standin_Utf8ToUtf16(std::string_view utf8) { return utf8ToWide(utf8); }
DECLSPEC_EXPORT std::string Standin_Utf16ToUtf8(std::u16string_view utf16) { return wideToUtf8(utf16); }
DECLSPEC_EXPORT std::u16string Standin_AnsiToUtf16(std::string_view ansi) { return mbToWide(CP_ACP, ansi); }
DECLSPEC_EXPORT std::string Standin_Utf16ToAnsi(std::u16string_view utf16) { return wideToMb(CP_ACP, utf16); }
