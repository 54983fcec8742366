// Copies into fixed-width text fields of records and rows: the result always
// ends within the field, cut to its width minus one character.
#pragma once

#include <cstring>

#include <win/windows.h>

inline void Str_CopyAnsi(char *pszDest, size_t cbDest, const char *pszSource) {
  if (cbDest == 0) return;
  size_t cch = pszSource ? strnlen(pszSource, cbDest - 1) : 0;
  if (cch) memcpy(pszDest, pszSource, cch);
  pszDest[cch] = 0;
}

// Either text may lie in a packed record at an odd address: characters are
// read and the terminator written byte-wise.
inline void Str_CopyWide(WCHAR *pszDest, size_t cchDest, const WCHAR *pszSource) {
  if (cchDest == 0) return;
  size_t cch = 0;
  for (WCHAR ch; pszSource && cch < cchDest - 1; ++cch) {
    memcpy(&ch, pszSource + cch, sizeof ch);
    if (!ch) break;
  }
  if (cch) memcpy(pszDest, pszSource, cch * sizeof(WCHAR));
  const WCHAR chEnd = 0;
  memcpy(pszDest + cch, &chEnd, sizeof chEnd);
}

// A field of the source that need not be terminated within its cbSource bytes.
inline void Str_CopyFixed(char *pszDest, size_t cbDest, const void *pSource, size_t cbSource) {
  if (cbDest == 0) return;
  size_t cch = strnlen(static_cast<const char *>(pSource), cbSource);
  if (cch > cbDest - 1) cch = cbDest - 1;
  if (cch) memcpy(pszDest, pSource, cch);
  pszDest[cch] = 0;
}
