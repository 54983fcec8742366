// C-runtime-style helpers for WCHAR strings, and the bounded narrow forms.
#include "win/wcrt.h"

#include <cerrno>
#include <climits>

#include "internal.h"

using kern::toLower;
using kern::toUpper;

namespace {

// These are errno-style codes returned by the _s forms and their helpers.
constexpr errno_t kEINVAL = 22;
constexpr errno_t kERANGE = 34;

// Counts the units before the terminator; s must not be null.
template <typename C> size_t len(const C *s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Folds only ASCII A-Z; every other value passes through unchanged.
int asciiLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Shared by the _s copy and concatenation forms: writes src (at most `count`
// characters, _TRUNCATE meaning all that fit) at dst[offset..size).
template <typename C> errno_t putBounded(C *dst, size_t size, size_t offset, const C *src, size_t count) {
  // The check runs before each write, so one slot always stays free for the terminator. With size
  // 4, offset 0 and source "abcdef", "abc" is written, the fourth slot gets the terminator, and
  // kERANGE (or STRUNCATE) is returned. A source of "abc" fits exactly and returns 0.
  size_t i = 0;
  for (; (count == _TRUNCATE || i < count) && src[i]; ++i) {
    if (offset + i + 1 >= size) {
      dst[offset + i] = 0;
      return count == _TRUNCATE ? STRUNCATE : kERANGE;
    }
    dst[offset + i] = src[i];
  }
  dst[offset + i] = 0;
  return 0;
}

template <typename C> errno_t copyS(C *dst, size_t size, const C *src, size_t count) {
  if (!dst || size == 0) return kEINVAL;
  // With a null source the destination is emptied before the error is returned.
  if (!src) {
    dst[0] = 0;
    return kEINVAL;
  }
  return putBounded(dst, size, 0, src, count);
}

template <typename C> errno_t catS(C *dst, size_t size, const C *src, size_t count) {
  if (!dst || size == 0) return kEINVAL;
  size_t n = 0;
  while (n < size && dst[n]) ++n;
  // Emptying the buffer leaves it terminated even on this error.
  if (n == size) {  // destination not terminated
    dst[0] = 0;
    return kEINVAL;
  }
  // A null source leaves the destination text as it was.
  if (!src) return kEINVAL;
  return putBounded(dst, size, n, src, count);
}

// strtol-style parsing with saturation.
template <typename C>
unsigned long long parseMag(const C *s, const C **end, int base, bool &neg, bool &overflow, unsigned long long limit) {
  const C *p = s;
  neg = false;
  overflow = false;
  if (end) *end = s;
  // An invalid base returns 0 with *end at s, having consumed nothing.
  if (base != 0 && (base < 2 || base > 36)) return 0;
  while (*p == C(' ') || (*p >= C('\t') && *p <= C('\r'))) ++p;
  if (*p == C('+') || *p == C('-')) neg = *p++ == C('-');
  // The 0x prefix is taken only when a hex digit follows it, so for "0xg" only the 0 is parsed and
  // the result is 0.
  if ((base == 0 || base == 16) && p[0] == C('0') && (p[1] == C('x') || p[1] == C('X'))) {
    bool hexDigit = (p[2] >= C('0') && p[2] <= C('9')) || (p[2] >= C('a') && p[2] <= C('f')) ||
                    (p[2] >= C('A') && p[2] <= C('F'));
    if (hexDigit) p += 2, base = 16;
  }
  // Base 0 picks octal after a leading 0 and decimal otherwise.
  if (base == 0) base = (p[0] == C('0')) ? 8 : 10;
  unsigned long long v = 0;
  const C *digits = p;
  for (;; ++p) {
    int d;
    if (*p >= C('0') && *p <= C('9')) d = *p - C('0');
    else if (*p >= C('a') && *p <= C('z')) d = *p - C('a') + 10;
    else if (*p >= C('A') && *p <= C('Z')) d = *p - C('A') + 10;
    else break;
    if (d >= base) break;
    // Tests whether v * base + d > limit without computing it. With limit 2147483648 and base 10,
    // v=214748364 accepts d=8 (reaching the limit exactly) but sets overflow for d=9. After
    // overflow, v stays put while the remaining digits are still consumed, so *end lands past
    // them.
    if (v > (limit - unsigned(d)) / unsigned(base)) overflow = true;
    else v = v * unsigned(base) + unsigned(d);
  }
  // With no digits, *end goes back to s even if whitespace or a sign was skipped.
  if (end) *end = (p == digits) ? s : p;
  return v;
}

// Saturates to min or max. A negative magnitude of exactly max+1 maps straight to min, because
// negating it as a long long would overflow.
long long toSigned(unsigned long long mag, bool neg, bool overflow, long long min, long long max) {
  if (neg) {
    if (overflow || mag > (unsigned long long)max + 1) return min;
    return mag == (unsigned long long)max + 1 ? min : -(long long)mag;
  }
  if (overflow || mag > (unsigned long long)max) return max;
  return (long long)mag;
}

template <typename C> C *toText(unsigned long long mag, bool neg, C *buf, int radix) {
  if (!buf) return nullptr;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return buf;
  }
  // The longest output is 64 binary digits, so 72 characters hold any magnitude.
  char tmp[72];
  int n = 0;
  do {
    int d = int(mag % unsigned(radix));
    // Digits come out least significant first and in lower case; the copy below reverses them.
    tmp[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
    mag /= unsigned(radix);
  } while (mag);
  size_t i = 0;
  // buf must hold the sign, every digit and a terminator.
  if (neg) buf[i++] = C('-');
  while (n) buf[i++] = C(tmp[--n]);
  buf[i] = 0;
  return buf;
}

template <typename C> C *intToText(long long v, C *buf, int radix, unsigned long long asUnsigned) {
  // Only radix 10 shows a sign. The negation is done in unsigned arithmetic, so even the most
  // negative value gets a magnitude. Other radices print the bits of asUnsigned, so with a 32-bit
  // unsigned, _itow(-1, buf, 16) yields "ffffffff".
  if (radix == 10 && v < 0) return toText(0ull - (unsigned long long)v, true, buf, radix);
  return toText(radix == 10 ? (unsigned long long)v : asUnsigned, false, buf, radix);
}

template <typename C> errno_t intToTextS(int value, C *buf, size_t size, int radix) {
  if (!buf || size == 0) return kEINVAL;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return kEINVAL;
  }
  // 40 units hold the 32 binary digits of an int plus a sign and a terminator.
  C tmp[40];
  intToText<C>(value, tmp, radix, unsigned(value));
  // The whole text plus its terminator must fit: -123 in radix 10 needs size 5. With less room the
  // buffer is emptied and kERANGE is returned.
  if (len(tmp) + 1 > size) {
    buf[0] = 0;
    return kERANGE;
  }
  for (size_t i = 0; i <= len(tmp); ++i) buf[i] = tmp[i];
  return 0;
}

}  // namespace

DECLSPEC_EXPORT size_t wcslen(const WCHAR *s) { return s ? len(s) : 0; }
DECLSPEC_EXPORT size_t wcsnlen(const WCHAR *s, size_t maxCount) {
  size_t n = 0;
  if (s)
    while (n < maxCount && s[n]) ++n;
  return n;
}
DECLSPEC_EXPORT WCHAR *wcscpy(WCHAR *dst, const WCHAR *src) {
  size_t i = 0;
  // Copies the terminator as well; neither pointer is checked.
  do dst[i] = src[i];
  while (src[i++]);
  return dst;
}
DECLSPEC_EXPORT WCHAR *wcsncpy(WCHAR *dst, const WCHAR *src, size_t count) {
  size_t i = 0;
  for (; i < count && src[i]; ++i) dst[i] = src[i];
  // Pads with zeros up to count, and a source of count or more units leaves dst unterminated.
  for (; i < count; ++i) dst[i] = 0;
  return dst;
}
DECLSPEC_EXPORT WCHAR *wcscat(WCHAR *dst, const WCHAR *src) {
  wcscpy(dst + len(dst), src);
  return dst;
}
DECLSPEC_EXPORT WCHAR *wcsncat(WCHAR *dst, const WCHAR *src, size_t count) {
  WCHAR *d = dst + len(dst);
  size_t i = 0;
  for (; i < count && src[i]; ++i) d[i] = src[i];
  // Always terminates, so dst needs room for count units plus a terminator after its current text.
  d[i] = 0;
  return dst;
}
DECLSPEC_EXPORT int wcscmp(const WCHAR *a, const WCHAR *b) { return wcsncmp(a, b, size_t(-1)); }
DECLSPEC_EXPORT int wcsncmp(const WCHAR *a, const WCHAR *b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Compares raw unit values, with no locale.
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) break;
  }
  return 0;
}
DECLSPEC_EXPORT int _wcsicmp(const WCHAR *a, const WCHAR *b) { return _wcsnicmp(a, b, size_t(-1)); }
DECLSPEC_EXPORT int _wcsnicmp(const WCHAR *a, const WCHAR *b, size_t count) {
  // Compares lower-cased units, as the C runtime does.
  for (size_t i = 0; i < count; ++i) {
    WCHAR x = toLower(a[i]), y = toLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}
DECLSPEC_EXPORT const WCHAR *wcschr(const WCHAR *s, WCHAR c) {
  for (;; ++s) {
    // This test runs before the terminator check, so searching for 0 returns the terminator's
    // address.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
DECLSPEC_EXPORT WCHAR *wcschr(WCHAR *s, WCHAR c) { return const_cast<WCHAR *>(wcschr(const_cast<const WCHAR *>(s), c)); }
DECLSPEC_EXPORT const WCHAR *wcsrchr(const WCHAR *s, WCHAR c) {
  const WCHAR *found = nullptr;
  for (;; ++s) {
    // Uses the same order as wcschr, so for c == 0 the terminator is the last match.
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
DECLSPEC_EXPORT WCHAR *wcsrchr(WCHAR *s, WCHAR c) {
  return const_cast<WCHAR *>(wcsrchr(const_cast<const WCHAR *>(s), c));
}
DECLSPEC_EXPORT const WCHAR *wcsstr(const WCHAR *s, const WCHAR *sub) {
  // An empty pattern matches at the start of s.
  if (!*sub) return s;
  for (; *s; ++s) {
    size_t i = 0;
    while (sub[i] && s[i] == sub[i]) ++i;
    if (!sub[i]) return s;
  }
  return nullptr;
}
DECLSPEC_EXPORT WCHAR *wcsstr(WCHAR *s, const WCHAR *sub) {
  return const_cast<WCHAR *>(wcsstr(const_cast<const WCHAR *>(s), sub));
}
DECLSPEC_EXPORT WCHAR *_wcsupr(WCHAR *s) {
  // A null string is returned unchanged.
  for (WCHAR *p = s; p && *p; ++p) *p = toUpper(*p);
  return s;
}
DECLSPEC_EXPORT WCHAR *_wcslwr(WCHAR *s) {
  for (WCHAR *p = s; p && *p; ++p) *p = toLower(*p);
  return s;
}

DECLSPEC_EXPORT LONG wcstol(const WCHAR *s, WCHAR **end, int base) {
  bool neg, ov;
  const WCHAR *e;
  // A limit of INT32_MAX+1 lets "-2147483648" parse exactly, while "2147483648" saturates to
  // INT32_MAX in toSigned.
  unsigned long long mag = parseMag(s, &e, base, neg, ov, (unsigned long long)INT32_MAX + 1);
  if (end) *end = const_cast<WCHAR *>(e);
  return LONG(toSigned(mag, neg, ov, INT32_MIN, INT32_MAX));
}
DECLSPEC_EXPORT ULONG wcstoul(const WCHAR *s, WCHAR **end, int base) {
  bool neg, ov;
  const WCHAR *e;
  unsigned long long mag = parseMag(s, &e, base, neg, ov, UINT32_MAX);
  if (end) *end = const_cast<WCHAR *>(e);
  if (ov) return UINT32_MAX;
  // A leading minus negates modulo 2^32, so "-1" yields UINT32_MAX; on overflow UINT32_MAX is
  // returned whatever the sign.
  return neg ? 0u - ULONG(mag) : ULONG(mag);
}
DECLSPEC_EXPORT int _wtoi(const WCHAR *s) {
  if (!s) return 0;
  bool neg, ov;
  unsigned long long mag = parseMag<WCHAR>(s, nullptr, 10, neg, ov, (unsigned long long)INT_MAX + 1);
  return int(toSigned(mag, neg, ov, INT_MIN, INT_MAX));
}
// Parses through _wtoi, so the result stays within int's range.
DECLSPEC_EXPORT LONG _wtol(const WCHAR *s) { return _wtoi(s); }
DECLSPEC_EXPORT long long _wtoi64(const WCHAR *s) {
  if (!s) return 0;
  bool neg, ov;
  unsigned long long mag = parseMag<WCHAR>(s, nullptr, 10, neg, ov, (unsigned long long)LLONG_MAX + 1);
  return toSigned(mag, neg, ov, LLONG_MIN, LLONG_MAX);
}

DECLSPEC_EXPORT WCHAR *_itow(int v, WCHAR *buf, int radix) { return intToText(v, buf, radix, unsigned(v)); }
DECLSPEC_EXPORT WCHAR *_ltow(LONG v, WCHAR *buf, int radix) { return intToText(v, buf, radix, ULONG(v)); }
DECLSPEC_EXPORT WCHAR *_ultow(ULONG v, WCHAR *buf, int radix) { return toText(v, false, buf, radix); }
DECLSPEC_EXPORT errno_t _itow_s(int v, WCHAR *buf, size_t size, int radix) { return intToTextS(v, buf, size, radix); }
DECLSPEC_EXPORT char *_itoa(int v, char *buf, int radix) { return intToText(v, buf, radix, unsigned(v)); }
DECLSPEC_EXPORT char *_ltoa(LONG v, char *buf, int radix) { return intToText(v, buf, radix, ULONG(v)); }
DECLSPEC_EXPORT errno_t _itoa_s(int v, char *buf, size_t size, int radix) { return intToTextS(v, buf, size, radix); }

DECLSPEC_EXPORT WCHAR towupper16(WCHAR c) { return toUpper(c); }
DECLSPEC_EXPORT WCHAR towlower16(WCHAR c) { return toLower(c); }

// A count of size_t(-2) is one no string reaches, so only the destination size limits the copy.
DECLSPEC_EXPORT errno_t wcscpy_s(WCHAR *d, size_t size, const WCHAR *s) { return copyS(d, size, s, size_t(-2)); }
DECLSPEC_EXPORT errno_t wcsncpy_s(WCHAR *d, size_t size, const WCHAR *s, size_t n) { return copyS(d, size, s, n); }
DECLSPEC_EXPORT errno_t wcscat_s(WCHAR *d, size_t size, const WCHAR *s) { return catS(d, size, s, size_t(-2)); }
DECLSPEC_EXPORT errno_t wcsncat_s(WCHAR *d, size_t size, const WCHAR *s, size_t n) { return catS(d, size, s, n); }
DECLSPEC_EXPORT errno_t strcpy_s(char *d, size_t size, const char *s) { return copyS(d, size, s, size_t(-2)); }
DECLSPEC_EXPORT errno_t strncpy_s(char *d, size_t size, const char *s, size_t n) { return copyS(d, size, s, n); }
DECLSPEC_EXPORT errno_t strcat_s(char *d, size_t size, const char *s) { return catS(d, size, s, size_t(-2)); }
DECLSPEC_EXPORT errno_t strncat_s(char *d, size_t size, const char *s, size_t n) { return catS(d, size, s, n); }

DECLSPEC_EXPORT int _stricmp(const char *a, const char *b) { return _strnicmp(a, b, size_t(-1)); }
DECLSPEC_EXPORT int _strnicmp(const char *a, const char *b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Bytes are read as unsigned and only ASCII letters fold, so bytes above 127 compare by value.
    int x = asciiLower(BYTE(a[i])), y = asciiLower(BYTE(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

// ---- formatting -------------------------------------------------------------

DECLSPEC_EXPORT int vswprintf_s(WCHAR *buf, size_t count, const WCHAR *fmt, va_list args) {
  if (!buf || count == 0) return -1;
  bool truncated = false;
  int n = kern::formatW(buf, count, fmt, args, true, &truncated);
  // On truncation or a null format the buffer is emptied and -1 is returned; formatW reports
  // truncation through the flag.
  if (truncated || !fmt) {
    buf[0] = 0;
    return -1;
  }
  return n;
}

DECLSPEC_EXPORT int swprintf_s(WCHAR *buf, size_t count, const WCHAR *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vswprintf_s(buf, count, fmt, ap);
  va_end(ap);
  return n;
}

DECLSPEC_EXPORT int _vsnwprintf(WCHAR *buf, size_t count, const WCHAR *fmt, va_list args) {
  if (!buf || count == 0) return -1;
  bool truncated = false;
  int n = kern::formatW(buf, count, fmt, args, true, &truncated);
  // Unlike vswprintf_s, truncation returns -1 without emptying the buffer.
  return truncated ? -1 : n;
}

DECLSPEC_EXPORT int _snwprintf(WCHAR *buf, size_t count, const WCHAR *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = _vsnwprintf(buf, count, fmt, ap);
  va_end(ap);
  return n;
}

DECLSPEC_EXPORT int sprintf_s(char *buf, size_t count, const char *fmt, ...) {
  if (!buf || count == 0) return -1;
  va_list ap;
  va_start(ap, fmt);
  bool truncated = false;
  int n = kern::formatA(buf, count, fmt, ap, true, &truncated);
  va_end(ap);
  if (truncated || !fmt) {
    buf[0] = 0;
    return -1;
  }
  return n;
}

DECLSPEC_EXPORT int _vsnprintf(char *buf, size_t count, const char *fmt, va_list args) {
  if (!buf || count == 0) return -1;
  bool truncated = false;
  int n = kern::formatA(buf, count, fmt, args, true, &truncated);
  return truncated ? -1 : n;
}

DECLSPEC_EXPORT int _snprintf(char *buf, size_t count, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = _vsnprintf(buf, count, fmt, ap);
  va_end(ap);
  return n;
}
