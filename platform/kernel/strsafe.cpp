// Bounded string copy, concatenation, length and formatting (strsafe).
// A null source counts as an empty string.
#include "win/strsafe.h"

#include "internal.h"

namespace {

// Counts characters before the first zero, reading at most max of them; terminated says whether a
// zero turned up within that limit. For "abc" with max 3 it returns 3 with terminated false,
// because index 3 is never read.
template <typename C> size_t lenWithin(const C *s, size_t max, bool &terminated) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  terminated = n < max;
  return n;
}

// Copies at most `maxSrc` characters of src into dst[0..cch).
template <typename C> HRESULT copyN(C *dst, size_t cch, const C *src, size_t maxSrc) {
  // A null or out-of-range destination is rejected. If only maxSrc is too large, the buffer is
  // still usable, so it is left holding an empty string.
  if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH || maxSrc > STRSAFE_MAX_CCH) {
    if (dst && cch > 0 && cch <= STRSAFE_MAX_CCH) dst[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  size_t i = 0;
  // A null source leaves i at 0, so dst becomes empty and the call succeeds.
  if (src)
    for (; i < maxSrc && src[i]; ++i) {
      // Stops once only the terminator's slot is left, keeping what was copied. With cch 4 and src
      // "abcdef", "abc" is written, dst[3] becomes 0 and STRSAFE_E_INSUFFICIENT_BUFFER is
      // returned.
      if (i + 1 >= cch) {
        dst[i] = 0;
        return STRSAFE_E_INSUFFICIENT_BUFFER;
      }
      dst[i] = src[i];
    }
  dst[i] = 0;
  return S_OK;
}

// Unlike copyN, a rejected call here leaves dst untouched.
template <typename C> HRESULT catN(C *dst, size_t cch, const C *src, size_t maxSrc) {
  if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH || maxSrc > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  bool terminated;
  size_t len = lenWithin(dst, cch, terminated);
  // dst must already hold a terminator within its cch characters; otherwise there is no end to
  // append after.
  if (!terminated) return STRSAFE_E_INVALID_PARAMETER;
  // cch - len is at least 1 because len < cch. With len = cch - 1, any non-empty src reports an
  // insufficient buffer and dst keeps its text.
  return copyN(dst + len, cch - len, src, maxSrc);
}

template <typename C> HRESULT length(const C *s, size_t cchMax, size_t *pcch) {
  if (!s || cchMax == 0 || cchMax > STRSAFE_MAX_CCH) {
    if (pcch) *pcch = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  bool terminated;
  size_t n = lenWithin(s, cchMax, terminated);
  // An unterminated string reports length 0 along with the error, so *pcch never holds a partial
  // count.
  if (pcch) *pcch = terminated ? n : 0;
  return terminated ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}

HRESULT vprintW(LPWSTR dst, size_t cch, LPCWSTR fmt, va_list args) {
  // The buffer is checked before the format, so a null format can still leave an empty string in a
  // usable buffer. Truncation reported by formatting maps to STRSAFE_E_INSUFFICIENT_BUFFER.
  if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  if (!fmt) {
    dst[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  bool truncated = false;
  kern::formatW(dst, cch, fmt, args, true, &truncated);
  return truncated ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

HRESULT vprintA(LPSTR dst, size_t cch, LPCSTR fmt, va_list args) {
  if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  if (!fmt) {
    dst[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  bool truncated = false;
  kern::formatA(dst, cch, fmt, args, true, &truncated);
  return truncated ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

// Passing kAll as maxSrc allows the largest source count that copyN and catN accept, so the
// unbounded entry points differ from the N forms only here.
constexpr size_t kAll = STRSAFE_MAX_CCH;
constexpr size_t kW = sizeof(WCHAR);

}  // namespace

WINAPI_EXPORT HRESULT StringCchCopyW(LPWSTR d, size_t cch, LPCWSTR s) { return copyN(d, cch, s, kAll); }
WINAPI_EXPORT HRESULT StringCchCopyA(LPSTR d, size_t cch, LPCSTR s) { return copyN(d, cch, s, kAll); }
WINAPI_EXPORT HRESULT StringCchCopyNW(LPWSTR d, size_t cch, LPCWSTR s, size_t n) { return copyN(d, cch, s, n); }
WINAPI_EXPORT HRESULT StringCchCopyNA(LPSTR d, size_t cch, LPCSTR s, size_t n) { return copyN(d, cch, s, n); }
WINAPI_EXPORT HRESULT StringCchCatW(LPWSTR d, size_t cch, LPCWSTR s) { return catN(d, cch, s, kAll); }
WINAPI_EXPORT HRESULT StringCchCatA(LPSTR d, size_t cch, LPCSTR s) { return catN(d, cch, s, kAll); }
WINAPI_EXPORT HRESULT StringCchCatNW(LPWSTR d, size_t cch, LPCWSTR s, size_t n) { return catN(d, cch, s, n); }
WINAPI_EXPORT HRESULT StringCchCatNA(LPSTR d, size_t cch, LPCSTR s, size_t n) { return catN(d, cch, s, n); }
WINAPI_EXPORT HRESULT StringCchLengthW(LPCWSTR s, size_t cchMax, size_t *pcch) { return length(s, cchMax, pcch); }
WINAPI_EXPORT HRESULT StringCchLengthA(LPCSTR s, size_t cchMax, size_t *pcch) { return length(s, cchMax, pcch); }

WINAPI_EXPORT HRESULT StringCchVPrintfW(LPWSTR d, size_t cch, LPCWSTR f, va_list a) { return vprintW(d, cch, f, a); }
WINAPI_EXPORT HRESULT StringCchVPrintfA(LPSTR d, size_t cch, LPCSTR f, va_list a) { return vprintA(d, cch, f, a); }

WINAPI_EXPORT HRESULT StringCchPrintfW(LPWSTR d, size_t cch, LPCWSTR f, ...) {
  va_list ap;
  va_start(ap, f);
  HRESULT hr = vprintW(d, cch, f, ap);
  va_end(ap);
  return hr;
}

WINAPI_EXPORT HRESULT StringCchPrintfA(LPSTR d, size_t cch, LPCSTR f, ...) {
  va_list ap;
  va_start(ap, f);
  HRESULT hr = vprintA(d, cch, f, ap);
  va_end(ap);
  return hr;
}

// Wide Cb forms divide byte counts by kW and drop an odd byte. For example, cb 7 gives 3 WCHARs,
// while cb 1 gives 0, which copyN rejects without writing.
WINAPI_EXPORT HRESULT StringCbCopyW(LPWSTR d, size_t cb, LPCWSTR s) { return copyN(d, cb / kW, s, kAll); }
WINAPI_EXPORT HRESULT StringCbCopyA(LPSTR d, size_t cb, LPCSTR s) { return copyN(d, cb, s, kAll); }
WINAPI_EXPORT HRESULT StringCbCopyNW(LPWSTR d, size_t cb, LPCWSTR s, size_t cbToCopy) {
  // cbToCopy is also rounded down to whole WCHARs before it bounds the source.
  return copyN(d, cb / kW, s, cbToCopy / kW);
}
WINAPI_EXPORT HRESULT StringCbCatW(LPWSTR d, size_t cb, LPCWSTR s) { return catN(d, cb / kW, s, kAll); }
WINAPI_EXPORT HRESULT StringCbCatA(LPSTR d, size_t cb, LPCSTR s) { return catN(d, cb, s, kAll); }
WINAPI_EXPORT HRESULT StringCbVPrintfW(LPWSTR d, size_t cb, LPCWSTR f, va_list a) { return vprintW(d, cb / kW, f, a); }

WINAPI_EXPORT HRESULT StringCbPrintfW(LPWSTR d, size_t cb, LPCWSTR f, ...) {
  va_list ap;
  va_start(ap, f);
  HRESULT hr = vprintW(d, cb / kW, f, ap);
  va_end(ap);
  return hr;
}

WINAPI_EXPORT HRESULT StringCbPrintfA(LPSTR d, size_t cb, LPCSTR f, ...) {
  va_list ap;
  va_start(ap, f);
  HRESULT hr = vprintA(d, cb, f, ap);
  va_end(ap);
  return hr;
}

WINAPI_EXPORT HRESULT StringCbLengthW(LPCWSTR s, size_t cbMax, size_t *pcb) {
  size_t cch = 0;
  // The byte limit becomes a character limit, and the character result is scaled back to bytes. On
  // failure cch stays 0, so *pcb is 0. For cbMax 8 and "ab" it reports 4.
  HRESULT hr = length(s, cbMax / kW, &cch);
  if (pcb) *pcb = cch * kW;
  return hr;
}

WINAPI_EXPORT HRESULT StringCbLengthA(LPCSTR s, size_t cbMax, size_t *pcb) { return length(s, cbMax, pcb); }
