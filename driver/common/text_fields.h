// Copies into fixed-width text fields of records and rows: the result always
// ends within the field, cut to its width minus one character.
#pragma once

#include <cstring>

#include <win/windows.h>

// Copies cb bytes that lie in both buffers (which do not overlap), eight at
// a time, the last piece overlapping the one before: the texts are short,
// and a copy of a measured length bounded by a field's width is otherwise
// made a string instruction whose start-up costs more than the copy.
void Str_CopyBytes(void *pDest, const void *pSource, size_t cb);

inline void Str_CopyAnsi(char *pszDest, size_t cbDest, const char *pszSource) {
  if (cbDest == 0) return;
  size_t cch = pszSource ? strnlen(pszSource, cbDest - 1) : 0;
  Str_CopyBytes(pszDest, pszSource, cch);
  pszDest[cch] = 0;
}

// Either text may lie in a packed record at an odd address: characters are
// read and written byte-wise, each as it is measured (a copy of the measured
// length would be a string instruction whose start-up costs more than the
// copy of a short text).
inline void Str_CopyWide(WCHAR *pszDest, size_t cchDest, const WCHAR *pszSource) {
  if (cchDest == 0) return;
  size_t cch = 0;
  for (WCHAR ch; pszSource && cch < cchDest - 1; ++cch) {
    memcpy(&ch, pszSource + cch, sizeof ch);
    if (!ch) break;
    memcpy(pszDest + cch, &ch, sizeof ch);
  }
  const WCHAR chEnd = 0;
  memcpy(pszDest + cch, &chEnd, sizeof chEnd);
}

// A field of the source that need not be terminated within its cbSource bytes.
inline void Str_CopyFixed(char *pszDest, size_t cbDest, const void *pSource, size_t cbSource) {
  if (cbDest == 0) return;
  const size_t cch = strnlen(static_cast<const char *>(pSource), cbSource < cbDest - 1 ? cbSource : cbDest - 1);
  Str_CopyBytes(pszDest, pSource, cch);
  pszDest[cch] = 0;
}
