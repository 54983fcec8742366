// Text helpers of the hints and the constraint engine: lines appended to a
// bounded buffer, and the numbers that numeric option keywords stand for.
#include <climits>
#include <cstring>

#include "hints.h"

void Hint_AppendLine(LPWSTR pszBuffer, DWORD cchBuffer, LPCWSTR pszText) {
  if (!pszBuffer || cchBuffer == 0) return;
  pszBuffer[cchBuffer - 1] = 0;
  DWORD n = 0;
  while (pszBuffer[n]) ++n;
  auto put = [&](WCHAR c) {
    if (n + 1 < cchBuffer) pszBuffer[n++] = c;
  };
  if (n > 0) {
    put(u'\r');
    put(u'\n');
  }
  for (LPCWSTR p = pszText; p && *p && n + 1 < cchBuffer; ++p) put(*p);
  pszBuffer[n] = 0;
}

namespace {

// The leading decimal digits of a text (after blanks and one sign, as atoi
// reads them), held at the ends of the 32-bit range.
int64_t LeadingInteger(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<int64_t>(INT_MAX) + 1) value = static_cast<int64_t>(INT_MAX) + 1;
  }
  return negative ? -value : value;
}

int32_t Clamp32(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

int32_t Cst_ParseDecimalValue(LPCSTR pszText) {
  if (!pszText) return 0;
  const bool negative = strchr(pszText, '-') != nullptr;
  // The integer part starts after the first character when a '-' occurs.
  const char *pInteger = negative && *pszText ? pszText + 1 : pszText;
  int64_t value;
  if (const char *pPoint = strchr(pszText, '.')) {
    // Only the part before the point counts as the integer.
    char szInteger[64];
    const size_t cch = pPoint > pInteger ? static_cast<size_t>(pPoint - pInteger) : 0;
    const size_t cchCopy = cch < sizeof(szInteger) - 1 ? cch : sizeof(szInteger) - 1;
    memcpy(szInteger, pInteger, cchCopy);
    szInteger[cchCopy] = 0;
    // A longer integer part is all digits past the 32-bit range, or not a
    // number from its first character on: its copy already says which.
    value = LeadingInteger(szInteger);
    const char chDigit = pPoint[1];
    // The one fraction digit: the end of the text (or anything below '0')
    // counts as 0, and so does any other character that is not a digit.
    const int nDigit = chDigit >= '0' && chDigit <= '9' ? chDigit - '0' : 0;
    value += nDigit;
  } else {
    value = LeadingInteger(pInteger);
  }
  return Clamp32(negative ? -value : value);
}
