// Page-range lists of the Layout page's page selections: parsing, ordering,
// overlap and limit checks, merging and formatting.
#include "page_ranges.h"

#include <cstdlib>
#include <cstring>

DWORD g_dwPageRangeMaxPage = PAGE_RANGE_DEFAULT_LIMIT;
DWORD g_dwPageRangeMaxTotal = PAGE_RANGE_DEFAULT_LIMIT;

void Ui_ResetPageRangeLimits() {
  g_dwPageRangeMaxPage = PAGE_RANGE_DEFAULT_LIMIT;
  g_dwPageRangeMaxTotal = PAGE_RANGE_DEFAULT_LIMIT;
}

namespace {

const WCHAR kDigits[] = u"0123456789";
const WCHAR kRangeChars[] = u"0123456789-,";

bool IsAllowed(WCHAR c, LPCWSTR pszAllowed) {
  for (LPCWSTR p = pszAllowed; *p; ++p)
    if (*p == c) return true;
  return false;
}

// The character check over cch units of a text.
int CheckChars(LPCWSTR pszText, size_t cch, LPCWSTR pszAllowed) {
  if (cch == 0) return PRANGE_MISSING;
  for (size_t i = 0; i < cch; ++i) {
    if (IsAllowed(pszText[i], pszAllowed)) continue;
    if (pszText[i] == u',') return PRANGE_EMPTY_ITEM;
    if (pszText[i] == u'-') return PRANGE_SECOND_DASH;
    return PRANGE_BAD_CHAR;
  }
  return PRANGE_OK;
}

int CheckNumber(LPCWSTR pszText, size_t cch) {
  const int nCode = CheckChars(pszText, cch, kDigits);
  if (nCode != PRANGE_OK) return nCode;
  return pszText[0] == u'0' ? PRANGE_ZERO : PRANGE_OK;
}

// The decimal value of cch digits; a value beyond 32 bits stops above every
// page number instead of wrapping.
uint64_t NumberValue(LPCWSTR pszText, size_t cch) {
  const uint64_t kAboveAll = uint64_t{1} << 32;
  uint64_t v = 0;
  for (size_t i = 0; i < cch && v < kAboveAll; ++i) v = v * 10 + static_cast<uint64_t>(pszText[i] - u'0');
  return v < kAboveAll ? v : kAboveAll;
}

size_t TextLength(LPCWSTR pszText) {
  size_t n = 0;
  while (pszText[n]) ++n;
  return n;
}

PageRangeEntry *AllocEntries(size_t cEntries) {
  if (cEntries > SIZE_MAX / sizeof(PageRangeEntry)) return nullptr;
  return static_cast<PageRangeEntry *>(GlobalAlloc(GPTR, cEntries * sizeof(PageRangeEntry)));
}

// Appends an entry to a list growing by one entry at a time; false without
// memory (the list is then unchanged).
bool AppendEntry(PageRangeEntry **ppList, DWORD *pdwCount, const PageRangeEntry &entry) {
  PageRangeEntry *pNew = AllocEntries(static_cast<size_t>(*pdwCount) + 1);
  if (!pNew) return false;
  if (*ppList) {
    memcpy(pNew, *ppList, *pdwCount * sizeof(PageRangeEntry));
    GlobalFree(*ppList);
  }
  pNew[*pdwCount] = entry;
  *ppList = pNew;
  ++*pdwCount;
  return true;
}

bool Overlap(const PageRangeEntry &a, const PageRangeEntry &b) { return a.dwLast >= b.dwFirst && b.dwLast >= a.dwFirst; }

// One item "N" or "N-M" of cch units into an entry.
int ParseItem(LPCWSTR pszItem, size_t cch, PageRangeEntry *pEntry) {
  size_t cchFirst = 0;
  while (cchFirst < cch && pszItem[cchFirst] != u'-') ++cchFirst;
  int nCode = CheckNumber(pszItem, cchFirst);
  if (nCode != PRANGE_OK) return nCode;
  const uint64_t a = NumberValue(pszItem, cchFirst);
  uint64_t b = a;
  if (cchFirst < cch) {
    LPCWSTR pszSecond = pszItem + cchFirst + 1;
    const size_t cchSecond = cch - cchFirst - 1;
    nCode = CheckNumber(pszSecond, cchSecond);
    if (nCode != PRANGE_OK) return nCode;
    b = NumberValue(pszSecond, cchSecond);
  }
  if (a > g_dwPageRangeMaxPage || b > g_dwPageRangeMaxPage) return PRANGE_TOO_HIGH;
  if (a == 0 || b == 0) return PRANGE_ZERO;
  pEntry->dwFirst = static_cast<uint32_t>(a < b ? a : b);
  pEntry->dwLast = static_cast<uint32_t>(a < b ? b : a);
  pEntry->nKind = 0;
  pEntry->nTag = PAGE_RANGE_PARSED_TAG;
  return PRANGE_OK;
}

}  // namespace

int Ui_CheckPageRangeChars(LPCWSTR pszText, LPCWSTR pszAllowed) {
  if (!pszText || !pszAllowed) return PRANGE_NO_ARGUMENT;
  return CheckChars(pszText, TextLength(pszText), pszAllowed);
}

int Ui_CheckPageNumberText(LPCWSTR pszText) {
  if (!pszText) return PRANGE_NO_ARGUMENT;
  return CheckNumber(pszText, TextLength(pszText));
}

int Ui_ParsePageRangeText(LPCWSTR pszText, PageRangeEntry **ppList, DWORD *pdwCount) {
  if (!pszText || !ppList || !pdwCount) return PRANGE_NO_ARGUMENT;
  const size_t cch = TextLength(pszText);
  if (cch == 0) {
    *ppList = nullptr;
    *pdwCount = 0;
    return PRANGE_OK;
  }
  int nCode = CheckChars(pszText, cch, kRangeChars);
  if (nCode != PRANGE_OK) return nCode;
  PageRangeEntry *pList = nullptr;
  DWORD dwCount = 0;
  size_t pos = 0;
  while (pos < cch) {
    if (pszText[pos] == u',') {
      nCode = PRANGE_EMPTY_ITEM;
      break;
    }
    size_t end = pos;
    while (end < cch && pszText[end] != u',') ++end;
    PageRangeEntry entry;
    nCode = ParseItem(pszText + pos, end - pos, &entry);
    if (nCode != PRANGE_OK) break;
    if (dwCount == UINT32_MAX || !AppendEntry(&pList, &dwCount, entry)) {
      nCode = PRANGE_NO_MEMORY;
      break;
    }
    pos = end + 1;  // a ',' at the very end ends the text
  }
  if (nCode != PRANGE_OK) {
    if (pList) GlobalFree(pList);
    return nCode;
  }
  *ppList = pList;
  *pdwCount = dwCount;
  return PRANGE_OK;
}

int Ui_ComparePageRanges(const void *pA, const void *pB) {
  const PageRangeEntry *a = static_cast<const PageRangeEntry *>(pA);
  const PageRangeEntry *b = static_cast<const PageRangeEntry *>(pB);
  if (a->dwFirst != b->dwFirst) return a->dwFirst < b->dwFirst ? -1 : 1;
  if (a->dwLast != b->dwLast) return a->dwLast < b->dwLast ? -1 : 1;
  return 0;
}

int Ui_FindPageRangeOverlaps(const PageRangeEntry *pList, DWORD dwCount, PageRangeEntry **ppOverlaps,
                             DWORD *pdwOverlaps) {
  if (!ppOverlaps || !pdwOverlaps || (!pList && dwCount > 0)) return PRANGE_NO_ARGUMENT;
  *ppOverlaps = nullptr;
  *pdwOverlaps = 0;
  if (dwCount < 2) return PRANGE_OK;
  PageRangeEntry *pFound = nullptr;
  size_t cFound = 0, cRoom = 0;
  for (DWORD i = 0; i + 1 < dwCount; ++i) {
    // The list is sorted by first page: no later entry reaches back once
    // one starts behind entry i.
    for (DWORD j = i + 1; j < dwCount && pList[j].dwFirst <= pList[i].dwLast; ++j) {
      if (!Overlap(pList[i], pList[j])) continue;
      if (cFound == cRoom) {
        const size_t cNewRoom = cRoom ? cRoom * 2 : 8;
        PageRangeEntry *pNew = cNewRoom <= UINT32_MAX ? AllocEntries(cNewRoom) : nullptr;
        if (!pNew) {
          if (pFound) GlobalFree(pFound);
          return PRANGE_NO_MEMORY;
        }
        if (pFound) {
          memcpy(pNew, pFound, cFound * sizeof(PageRangeEntry));
          GlobalFree(pFound);
        }
        pFound = pNew;
        cRoom = cNewRoom;
      }
      const PageRangeEntry &a = pList[i], &b = pList[j];
      pFound[cFound++] = {a.dwFirst > b.dwFirst ? a.dwFirst : b.dwFirst, a.dwLast < b.dwLast ? a.dwLast : b.dwLast,
                          0, 0};
    }
  }
  if (cFound == 0) return PRANGE_OK;
  qsort(pFound, cFound, sizeof(PageRangeEntry), Ui_ComparePageRanges);
  DWORD dwFound = static_cast<DWORD>(cFound);
  Ui_MergePageRanges(pFound, &dwFound);
  *ppOverlaps = pFound;
  *pdwOverlaps = dwFound;
  return PRANGE_OVERLAP;
}

int Ui_MergePageRanges(PageRangeEntry *pList, DWORD *pdwCount) {
  if (!pdwCount || (!pList && *pdwCount > 0)) return PRANGE_NO_ARGUMENT;
  DWORD dwCount = *pdwCount;
  for (DWORD i = dwCount >= 2 ? dwCount - 1 : 0; i-- > 0;) {
    // An entry widened by a union may reach the next successor too: join
    // until it stops short of it.
    while (i + 1 < dwCount && static_cast<uint64_t>(pList[i + 1].dwFirst) <= uint64_t{pList[i].dwLast} + 1) {
      if (pList[i + 1].dwFirst < pList[i].dwFirst) pList[i].dwFirst = pList[i + 1].dwFirst;
      if (pList[i + 1].dwLast > pList[i].dwLast) pList[i].dwLast = pList[i + 1].dwLast;
      memmove(&pList[i + 1], &pList[i + 2], (dwCount - i - 2) * sizeof(PageRangeEntry));
      --dwCount;
      memset(&pList[dwCount], 0, sizeof(PageRangeEntry));
    }
  }
  *pdwCount = dwCount;
  return PRANGE_OK;
}

int Ui_SortCheckPageRanges(const PageRangeEntry *pList, DWORD dwCount, PageRangeEntry **ppOverlaps,
                           DWORD *pdwOverlaps) {
  if (!pList || dwCount == 0 || !ppOverlaps || !pdwOverlaps) return PRANGE_NO_ARGUMENT;
  PageRangeEntry *pCopy = AllocEntries(dwCount);
  if (!pCopy) return PRANGE_NO_MEMORY;
  memcpy(pCopy, pList, dwCount * sizeof(PageRangeEntry));
  qsort(pCopy, dwCount, sizeof(PageRangeEntry), Ui_ComparePageRanges);
  int nCode = Ui_FindPageRangeOverlaps(pCopy, dwCount, ppOverlaps, pdwOverlaps);
  if (nCode == PRANGE_OK) {
    uint64_t total = 0;
    for (DWORD i = 0; i < dwCount; ++i) total += uint64_t{pCopy[i].dwLast} - pCopy[i].dwFirst + 1;
    if (total > g_dwPageRangeMaxTotal) nCode = PRANGE_TOO_MANY;
  }
  GlobalFree(pCopy);
  return nCode;
}

int Ui_FormatPageRangeText(const PageRangeEntry *pList, DWORD dwCount, LPWSTR *ppszText) {
  if (!pList || dwCount == 0 || !ppszText) return PRANGE_NO_ARGUMENT;
  // A piece is at most ",4294967295-4294967295".
  constexpr size_t kPieceCch = 24;
  size_t cchTotal = 0;
  for (int pass = 0; pass < 2; ++pass) {
    LPWSTR pszOut = nullptr;
    if (pass == 1) {
      pszOut = static_cast<LPWSTR>(GlobalAlloc(GPTR, (cchTotal + 1) * sizeof(WCHAR)));
      if (!pszOut) return PRANGE_NO_MEMORY;
    }
    size_t at = 0;
    for (DWORD i = 0; i < dwCount; ++i) {
      WCHAR szPiece[kPieceCch];
      const PageRangeEntry &e = pList[i];
      const int cch = e.dwFirst == e.dwLast ? wsprintfW(szPiece, i ? u",%u" : u"%u", e.dwFirst)
                                            : wsprintfW(szPiece, i ? u",%u-%u" : u"%u-%u", e.dwFirst, e.dwLast);
      if (cch <= 0) {
        if (pszOut) GlobalFree(pszOut);
        return PRANGE_NO_TEXT;
      }
      if (pszOut) memcpy(pszOut + at, szPiece, cch * sizeof(WCHAR));
      at += static_cast<size_t>(cch);
    }
    cchTotal = at;
    if (pszOut) {
      pszOut[at] = 0;
      *ppszText = pszOut;
    }
  }
  return PRANGE_OK;
}
