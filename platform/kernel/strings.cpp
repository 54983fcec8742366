// String helpers: case mapping, the lstr* family, Char* helpers and the
// word-sort comparison used by lstrcmp/lstrcmpi.
#include <cstring>

#include "internal.h"
#include "standin/strings.h"

namespace kern {

// Maps the case of UTF-16 characters over a fixed set of ranges, and builds on that mapping the
// lstr* length, copy, concatenation and comparison exports and the Char* case and stepping
// exports. lstrcmp and lstrcmpi go through wordCompare, which weighs each character by letter,
// accent and case in separate passes over the whole strings, then breaks remaining ties by hyphens
// and apostrophes. The ANSI variants walk strings by the code page's lead bytes, so a double-byte
// pair is never split or case-mapped. Single ANSI bytes are case-mapped by a round trip through
// WCHAR with byteToWide and wideToByte.
bool byteToWide(UINT codePage, BYTE b, WCHAR &w);  // codepage.cpp
bool wideToByte(UINT codePage, WCHAR w, BYTE &b);  // codepage.cpp

// Latin-1 shifts by 32 except the division sign 0xF7. In the first Latin Extended-A ranges the
// lower case is odd (0x101 gives 0x100); in 0x139..0x148 and 0x179..0x17E it is even (0x13A gives
// 0x139).
WCHAR toUpper(WCHAR c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c;
  if (c < 0x100) {
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return WCHAR(c - 32);
    if (c == 0xFF) return 0x178;
    return c;
  }
  if (c < 0x180) {  // Latin Extended-A: case pairs
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return (c & 1) ? WCHAR(c - 1) : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : WCHAR(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? WCHAR(0x3A3) : WCHAR(c - 32);  // Greek
  if (c >= 0x430 && c <= 0x44F) return WCHAR(c - 32);                              // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return WCHAR(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return WCHAR(c - 32);  // full-width Latin
  return c;
}

// The inverse of toUpper over the same ranges; 0x3A3 gives 0x3C3, so an upper-case sigma always
// lowers to the form toUpper reaches from both 0x3C2 and 0x3C3.
WCHAR toLower(WCHAR c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? WCHAR(c + 32) : c;
  if (c < 0x100) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return WCHAR(c + 32);
    return c;
  }
  if (c < 0x180) {
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return (c & 1) ? c : WCHAR(c + 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? WCHAR(c + 1) : c;
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return WCHAR(c + 32);
  if (c >= 0x410 && c <= 0x42F) return WCHAR(c + 32);
  if (c >= 0x400 && c <= 0x40F) return WCHAR(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return WCHAR(c + 32);
  return c;
}

// A null string counts as length 0.
size_t strLen(const WCHAR *s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Compares the upper-cased units; when one string is a prefix of the other, the shorter sorts
// first: "ab" against "ABC" gives -1.
int compareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = toUpper(a[i]), y = toUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// Base letter of an upper-case Latin-1 letter, or 0.
WCHAR latinBase(WCHAR u) {
  // Indexed by u - 0xC0; the slot for 0xD7 is never read, as the test below excludes it.
  static constexpr char kBase[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUY";  // U+00C0..U+00DD
  if (u >= 0xC0 && u <= 0xDD && u != 0xD7) return WCHAR(kBase[u - 0xC0]);
  if (u == 0xDF) return u'S';
  return 0;
}

// Compared one field at a time over the whole strings, so accent decides only where every letter
// is equal and case only where accents are equal too.
struct Weights {
  unsigned primary;    // alphabetic order
  unsigned secondary;  // accent
  unsigned tertiary;   // case
};

// Primary bands order symbols (0x100+) before digits (0x1000+), letters (0x2000+) and other
// characters (0x3000+): "1" weighs 0x1031, "a" 0x2041. An accented letter takes its base's primary
// and its own code as secondary, so 'e' is {0x2045, 0} and 0xC9 is {0x2045, 0xC9}. Lower-case
// letters weigh 0 on the case field, upper-case ones 1, caseless ones 0.
Weights weigh(WCHAR c) {
  WCHAR u = toUpper(c);
  unsigned caseW = (u != c || toLower(c) == c) ? 0 : 1;  // lower case first
  if (u >= u'A' && u <= u'Z') return {0x2000u + u, 0, caseW};
  if (WCHAR base = latinBase(u)) return {0x2000u + base, u, caseW};
  if (u == 0xDE) return {0x2000u + u'Z' + 1, 0, caseW};  // thorn after z
  if (c >= u'0' && c <= u'9') return {0x1000u + c, 0, 0};
  if (c < 0x80 || (c >= 0xA0 && c < 0xC0) || c == 0xD7 || c == 0xF7) return {0x100u + c, 0, 0};
  return {0x3000u + u, 0, caseW};
}

// Word sort: hyphen and apostrophe count only when everything else is equal.
int wordCompare(const WCHAR *a, const WCHAR *b, bool ignoreCase) {
  // Null sorts before any string and equals only null.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  auto ignorable = [](WCHAR c) { return c == u'-' || c == u'\''; };
  // Level 0 compares primary weights, 1 secondary, 2 tertiary; lstrcmpi skips the case level.
  // Hyphens and apostrophes are skipped in every level, and when one string runs out first the
  // longer one is greater.
  for (int level = 0; level < 3; ++level) {
    if (level == 2 && ignoreCase) break;
    const WCHAR *p = a, *q = b;
    for (;;) {
      while (*p && ignorable(*p)) ++p;
      while (*q && ignorable(*q)) ++q;
      if (!*p || !*q) {
        if (*p || *q) return *p ? 1 : -1;
        break;
      }
      Weights x = weigh(*p++), y = weigh(*q++);
      unsigned wx = level == 0 ? x.primary : level == 1 ? x.secondary : x.tertiary;
      unsigned wy = level == 0 ? y.primary : level == 1 ? y.secondary : y.tertiary;
      if (wx != wy) return wx < wy ? -1 : 1;
    }
  }
  // Equal but for ignorable characters (and case, for lstrcmpi).
  const WCHAR *p = a, *q = b;
  // Runs only when every level tied, so a difference here comes from where ignorable characters
  // sit or from raw case.
  for (; *p && *q; ++p, ++q) {
    WCHAR x = ignoreCase ? toUpper(*p) : *p, y = ignoreCase ? toUpper(*q) : *q;
    if (x != y) {
      // The string holding the ignorable character sorts after: for "coop" against "co-op", index
      // 2 compares 'o' with '-' and gives -1.
      if (ignorable(x) != ignorable(y)) return ignorable(x) ? 1 : -1;  // "coop" before "co-op"
      if (ignoreCase) return 0;  // differs only in case
      return x < y ? -1 : 1;
    }
  }
  // With the common part equal, the longer string is greater.
  if (*p || *q) return *p ? 1 : -1;
  return 0;
}

// Null gives 0; lengths beyond INT_MAX are clamped to it.
template <typename C> int lstrLen(const C *s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n > 0x7fffffff ? 0x7fffffff : int(n);
}

// Copies the terminator too; with either pointer null nothing is written and null is returned.
template <typename C> C *lstrCpy(C *dst, const C *src) {
  if (!dst || !src) return nullptr;
  size_t i = 0;
  do dst[i] = src[i];
  while (src[i++]);
  return dst;
}

// Writes at most max - 1 characters and always a terminator when max is positive: "hello" with max
// 4 gives "hel". A null source gives an empty string; max of zero or less leaves dst untouched.
template <typename C> C *lstrCpyN(C *dst, const C *src, int max) {
  if (!dst) return nullptr;
  if (max <= 0) return dst;
  int i = 0;
  if (src)
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

// Appends at dst's current terminator with no bound on dst's size.
template <typename C> C *lstrCat(C *dst, const C *src) {
  if (!dst || !src) return nullptr;
  size_t n = 0;
  while (dst[n]) ++n;
  lstrCpy(dst + n, src);
  return dst;
}

}  // namespace
}  // namespace kern

using namespace kern;

WINAPI_EXPORT int WINAPI lstrlenW(LPCWSTR s) { return lstrLen(s); }
WINAPI_EXPORT int WINAPI lstrlenA(LPCSTR s) { return lstrLen(s); }
WINAPI_EXPORT LPWSTR WINAPI lstrcpyW(LPWSTR d, LPCWSTR s) { return lstrCpy(d, s); }
WINAPI_EXPORT LPSTR WINAPI lstrcpyA(LPSTR d, LPCSTR s) { return lstrCpy(d, s); }
WINAPI_EXPORT LPWSTR WINAPI lstrcpynW(LPWSTR d, LPCWSTR s, int n) { return lstrCpyN(d, s, n); }
WINAPI_EXPORT LPSTR WINAPI lstrcpynA(LPSTR d, LPCSTR s, int n) {
  // A double-byte character is never split by the cut.
  if (!d || n <= 0) return lstrCpyN(d, s, n);
  int i = 0;
  UINT acp = GetACP();
  if (s) {
    while (i < n - 1 && s[i]) {
      if (isLeadByte(acp, BYTE(s[i])) && s[i + 1]) {
        // Both bytes of a pair must fit before the terminator: with n = 4 and "ab" followed by a
        // pair, i is 2, 2 + 2 > 3, so the result is "ab". A lead byte with no trail byte is copied
        // alone.
        if (i + 2 > n - 1) break;
        d[i] = s[i];
        d[i + 1] = s[i + 1];
        i += 2;
      } else {
        d[i] = s[i];
        ++i;
      }
    }
  }
  d[i] = 0;
  return d;
}
WINAPI_EXPORT LPWSTR WINAPI lstrcatW(LPWSTR d, LPCWSTR s) { return lstrCat(d, s); }
WINAPI_EXPORT LPSTR WINAPI lstrcatA(LPSTR d, LPCSTR s) { return lstrCat(d, s); }

WINAPI_EXPORT int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return wordCompare(a, b, false); }
WINAPI_EXPORT int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return wordCompare(a, b, true); }
WINAPI_EXPORT int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  std::u16string x = kernA2W(a), y = kernA2W(b);
  return wordCompare(x.c_str(), y.c_str(), false);
}
WINAPI_EXPORT int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  std::u16string x = kernA2W(a), y = kernA2W(b);
  return wordCompare(x.c_str(), y.c_str(), true);
}

// Any value with no bits above the low 16 is taken as a character, not a pointer.
static bool isSingleChar(const void *p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

WINAPI_EXPORT LPWSTR WINAPI CharUpperW(LPWSTR s) {
  // The mapped character comes back in the pointer's value, not in memory.
  if (isSingleChar(s)) return reinterpret_cast<LPWSTR>(ULONG_PTR(toUpper(WCHAR(ULONG_PTR(s)))));
  for (WCHAR *p = s; *p; ++p) *p = toUpper(*p);
  return s;
}

WINAPI_EXPORT LPWSTR WINAPI CharLowerW(LPWSTR s) {
  if (isSingleChar(s)) return reinterpret_cast<LPWSTR>(ULONG_PTR(toLower(WCHAR(ULONG_PTR(s)))));
  for (WCHAR *p = s; *p; ++p) *p = toLower(*p);
  return s;
}

// Maps exactly n units, zeros included, and returns n.
WINAPI_EXPORT DWORD WINAPI CharUpperBuffW(LPWSTR s, DWORD n) {
  if (!s) return 0;
  for (DWORD i = 0; i < n; ++i) s[i] = toUpper(s[i]);
  return n;
}

WINAPI_EXPORT DWORD WINAPI CharLowerBuffW(LPWSTR s, DWORD n) {
  if (!s) return 0;
  for (DWORD i = 0; i < n; ++i) s[i] = toLower(s[i]);
  return n;
}

// Maps one single-byte character of the ANSI code page through a WCHAR case
// mapping; characters without a single-byte counterpart stay as they are.
static BYTE mapAnsiByte(UINT acp, BYTE b, WCHAR (*map)(WCHAR)) {
  WCHAR w;
  BYTE out;
  // The mapping is kept only when both conversions succeed; a character whose other case has no
  // byte in the code page stays unchanged.
  if (byteToWide(acp, b, w) && wideToByte(acp, map(w), out)) return out;
  return b;
}

// A lead byte and its trail byte are stepped over unchanged; a lead byte at the very end stops the
// walk.
static LPSTR charMapA(LPSTR s, WCHAR (*map)(WCHAR)) {
  UINT acp = GetACP();
  if (isSingleChar(s)) return reinterpret_cast<LPSTR>(ULONG_PTR(mapAnsiByte(acp, BYTE(ULONG_PTR(s)), map)));
  for (char *p = s; *p; ++p) {
    if (isLeadByte(acp, BYTE(*p))) {
      if (!p[1]) break;
      ++p;
      continue;
    }
    *p = char(mapAnsiByte(acp, BYTE(*p), map));
  }
  return s;
}

WINAPI_EXPORT LPSTR WINAPI CharUpperA(LPSTR s) { return charMapA(s, toUpper); }
WINAPI_EXPORT LPSTR WINAPI CharLowerA(LPSTR s) { return charMapA(s, toLower); }

WINAPI_EXPORT LPWSTR WINAPI CharNextW(LPCWSTR s) {
  if (!s) return nullptr;
  // At the terminator the pointer stays put.
  return const_cast<LPWSTR>(*s ? s + 1 : s);
}

WINAPI_EXPORT LPWSTR WINAPI CharPrevW(LPCWSTR start, LPCWSTR cur) {
  if (!start || !cur) return const_cast<LPWSTR>(start);
  // Never steps before start.
  return const_cast<LPWSTR>(cur > start ? cur - 1 : start);
}

WINAPI_EXPORT LPSTR WINAPI CharNextA(LPCSTR s) {
  if (!s) return nullptr;
  if (!*s) return const_cast<LPSTR>(s);
  if (isLeadByte(GetACP(), BYTE(*s)) && s[1]) return const_cast<LPSTR>(s + 2);
  return const_cast<LPSTR>(s + 1);
}

// Walks forward from start, because a trail byte cannot be told from a lead byte when stepping
// back. With start "a" followed by a pair and cur at start + 3, p goes 0, 1, 3 and start + 1 is
// returned. The walk also stops at a terminator before cur.
WINAPI_EXPORT LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR cur) {
  if (!start || !cur || cur <= start) return const_cast<LPSTR>(start);
  UINT acp = GetACP();
  const char *p = start, *prev = start;
  while (p < cur && *p) {
    prev = p;
    p += (isLeadByte(acp, BYTE(*p)) && p[1]) ? 2 : 1;
  }
  return const_cast<LPSTR>(prev);
}

WINAPI_EXPORT BOOL WINAPI IsDBCSLeadByte(BYTE b) { return isLeadByte(GetACP(), b); }
// The code page is resolved first, so values such as CP_ACP name the actual page.
WINAPI_EXPORT BOOL WINAPI IsDBCSLeadByteEx(UINT cp, BYTE b) { return isLeadByte(resolveCodePage(cp), b); }

// The C library's zeroing that the compiler may not drop, whole words at a
// time, instead of a loop of single volatile bytes. Nothing to clear asks
// nothing of the pointer.
WINAPI_EXPORT void WINAPI Standin_SecureZero(void *ptr, SIZE_T cnt) {
  if (cnt) explicit_bzero(ptr, cnt);
}

DECLSPEC_EXPORT int Standin_CompareNoCase(std::u16string_view a, std::u16string_view b) {
  return compareNoCase(a, b);
}
