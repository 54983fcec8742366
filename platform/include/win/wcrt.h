// C-runtime-style helpers for WCHAR (char16_t) strings.
//
// These are C++ overloads taking `const WCHAR *`, so code written for the
// Windows C runtime can keep the usual names without clashing with the C
// library's wchar_t functions. All of them are bounded by the sizes they are
// given; the secure (_s) forms never write past the destination, always leave
// it terminated when it has room for one character, and report what happened
// through their return value.
//
// The formatting functions use the stand-in's one formatter: %s is a WCHAR
// string in the wide forms and a char string in the narrow forms, %S the other
// width, %hs/%ls explicit; floating-point conversions are supported here.
#pragma once

// The C library's declarations come first, so that the std:: names they
// bring in stay unambiguous once the WCHAR overloads below exist.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "windef.h"

typedef int errno_t;
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif

DECLSPEC_EXPORT size_t wcslen(const WCHAR *s);
DECLSPEC_EXPORT size_t wcsnlen(const WCHAR *s, size_t maxCount);
DECLSPEC_EXPORT WCHAR *wcscpy(WCHAR *dst, const WCHAR *src);
// Standard semantics: pads with zeros and does not terminate when src is long.
DECLSPEC_EXPORT WCHAR *wcsncpy(WCHAR *dst, const WCHAR *src, size_t count);
DECLSPEC_EXPORT WCHAR *wcscat(WCHAR *dst, const WCHAR *src);
DECLSPEC_EXPORT WCHAR *wcsncat(WCHAR *dst, const WCHAR *src, size_t count);
DECLSPEC_EXPORT int wcscmp(const WCHAR *a, const WCHAR *b);
DECLSPEC_EXPORT int wcsncmp(const WCHAR *a, const WCHAR *b, size_t count);
// Case-insensitive comparisons fold ASCII, Latin-1 and the other letters
// towupper16 knows.
DECLSPEC_EXPORT int _wcsicmp(const WCHAR *a, const WCHAR *b);
DECLSPEC_EXPORT int _wcsnicmp(const WCHAR *a, const WCHAR *b, size_t count);
DECLSPEC_EXPORT const WCHAR *wcschr(const WCHAR *s, WCHAR c);
DECLSPEC_EXPORT WCHAR *wcschr(WCHAR *s, WCHAR c);
DECLSPEC_EXPORT const WCHAR *wcsrchr(const WCHAR *s, WCHAR c);
DECLSPEC_EXPORT WCHAR *wcsrchr(WCHAR *s, WCHAR c);
DECLSPEC_EXPORT const WCHAR *wcsstr(const WCHAR *s, const WCHAR *sub);
DECLSPEC_EXPORT WCHAR *wcsstr(WCHAR *s, const WCHAR *sub);
DECLSPEC_EXPORT WCHAR *_wcsupr(WCHAR *s);
DECLSPEC_EXPORT WCHAR *_wcslwr(WCHAR *s);

// Numbers: leading white space, an optional sign; results saturate at the
// limits of the type (as the C library's strtol does). wcstol and wcstoul work
// in 32 bits, as LONG and ULONG are on Windows.
DECLSPEC_EXPORT int _wtoi(const WCHAR *s);
DECLSPEC_EXPORT LONG _wtol(const WCHAR *s);
DECLSPEC_EXPORT long long _wtoi64(const WCHAR *s);
DECLSPEC_EXPORT LONG wcstol(const WCHAR *s, WCHAR **end, int base);
DECLSPEC_EXPORT ULONG wcstoul(const WCHAR *s, WCHAR **end, int base);
// The buffer must hold 33 characters (a 32-bit value in radix 2 plus sign);
// radix 2..36, lower-case digits; a negative value has a sign only in radix 10.
DECLSPEC_EXPORT WCHAR *_itow(int value, WCHAR *buf, int radix);
DECLSPEC_EXPORT WCHAR *_ltow(LONG value, WCHAR *buf, int radix);
DECLSPEC_EXPORT WCHAR *_ultow(ULONG value, WCHAR *buf, int radix);
DECLSPEC_EXPORT errno_t _itow_s(int value, WCHAR *buf, size_t size, int radix);
DECLSPEC_EXPORT char *_itoa(int value, char *buf, int radix);
DECLSPEC_EXPORT char *_ltoa(LONG value, char *buf, int radix);
DECLSPEC_EXPORT errno_t _itoa_s(int value, char *buf, size_t size, int radix);

// Case mapping of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic and the full-width Latin letters.
DECLSPEC_EXPORT WCHAR towupper16(WCHAR c);
DECLSPEC_EXPORT WCHAR towlower16(WCHAR c);

// Secure forms. Return 0 on success; EINVAL (22) for a null pointer or a zero
// size; ERANGE (34) when the source does not fit: the destination then holds
// as much as fits, terminated. With count == _TRUNCATE, the n-forms truncate
// and return STRUNCATE (80).
DECLSPEC_EXPORT errno_t wcscpy_s(WCHAR *dst, size_t size, const WCHAR *src);
DECLSPEC_EXPORT errno_t wcsncpy_s(WCHAR *dst, size_t size, const WCHAR *src, size_t count);
DECLSPEC_EXPORT errno_t wcscat_s(WCHAR *dst, size_t size, const WCHAR *src);
DECLSPEC_EXPORT errno_t wcsncat_s(WCHAR *dst, size_t size, const WCHAR *src, size_t count);
DECLSPEC_EXPORT errno_t strcpy_s(char *dst, size_t size, const char *src);
DECLSPEC_EXPORT errno_t strncpy_s(char *dst, size_t size, const char *src, size_t count);
DECLSPEC_EXPORT errno_t strcat_s(char *dst, size_t size, const char *src);
DECLSPEC_EXPORT errno_t strncat_s(char *dst, size_t size, const char *src, size_t count);
DECLSPEC_EXPORT int _stricmp(const char *a, const char *b);
DECLSPEC_EXPORT int _strnicmp(const char *a, const char *b, size_t count);

template <size_t N> inline errno_t wcscpy_s(WCHAR (&dst)[N], const WCHAR *src) { return wcscpy_s(dst, N, src); }
template <size_t N> inline errno_t wcscat_s(WCHAR (&dst)[N], const WCHAR *src) { return wcscat_s(dst, N, src); }
template <size_t N> inline errno_t wcsncpy_s(WCHAR (&dst)[N], const WCHAR *src, size_t count) {
  return wcsncpy_s(dst, N, src, count);
}
template <size_t N> inline errno_t strcpy_s(char (&dst)[N], const char *src) { return strcpy_s(dst, N, src); }
template <size_t N> inline errno_t strcat_s(char (&dst)[N], const char *src) { return strcat_s(dst, N, src); }
template <size_t N> inline errno_t strncpy_s(char (&dst)[N], const char *src, size_t count) {
  return strncpy_s(dst, N, src, count);
}

// Formatting into a bounded buffer of `count` characters. The result is always
// terminated. swprintf_s/sprintf_s return the length written, or -1 with an
// empty buffer when it does not fit; _snwprintf/_snprintf return the length,
// or -1 when the output was truncated (the truncated text is kept, terminated).
DECLSPEC_EXPORT int swprintf_s(WCHAR *buf, size_t count, const WCHAR *fmt, ...);
DECLSPEC_EXPORT int vswprintf_s(WCHAR *buf, size_t count, const WCHAR *fmt, va_list args);
DECLSPEC_EXPORT int _snwprintf(WCHAR *buf, size_t count, const WCHAR *fmt, ...);
DECLSPEC_EXPORT int _vsnwprintf(WCHAR *buf, size_t count, const WCHAR *fmt, va_list args);
DECLSPEC_EXPORT int sprintf_s(char *buf, size_t count, const char *fmt, ...);
DECLSPEC_EXPORT int _snprintf(char *buf, size_t count, const char *fmt, ...);
DECLSPEC_EXPORT int _vsnprintf(char *buf, size_t count, const char *fmt, va_list args);
