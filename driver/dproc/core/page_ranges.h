// Page-range lists: a page-selection text such as "2,4,6-10" parsed into
// ranges, ordered, checked for overlaps and against the limits, merged and
// written back as text.
#pragma once

#include <win/windows.h>

// One range of a list. A list is a contiguous array of entries with a count
// kept apart, in a fixed global memory block that its receiver frees with
// GlobalFree. First is never above last.
struct PageRangeEntry {
  uint32_t dwFirst;
  uint32_t dwLast;
  int32_t nKind;  // 0 for ranges made by the parser
  int32_t nTag;   // PAGE_RANGE_PARSED_TAG for ranges made by the parser
};
static_assert(sizeof(PageRangeEntry) == 16);

#define PAGE_RANGE_PARSED_TAG 32767
#define PAGE_RANGE_DEFAULT_LIMIT 9999

// Result codes.
#define PRANGE_OK 0
#define PRANGE_NO_ARGUMENT 2   // a missing argument, an empty list, nothing to format
#define PRANGE_NO_TEXT 3       // an entry produced no text
#define PRANGE_NO_MEMORY 4
#define PRANGE_OVERLAP 5       // the overlapping pages come back as a list
#define PRANGE_TOO_HIGH 6      // a page number above the highest page number
#define PRANGE_ZERO 7          // a page number 0 or written with a leading 0
#define PRANGE_MISSING 8       // an empty side of a '-'
#define PRANGE_BAD_CHAR 9      // a character other than the allowed ones
#define PRANGE_EMPTY_ITEM 10   // a ',' at the start or two ',' in a row
#define PRANGE_SECOND_DASH 11  // a second '-' within one item
#define PRANGE_TOO_MANY 12     // the ranges cover more pages than the total limit

// The highest page number and the most pages all ranges together may cover;
// both PAGE_RANGE_DEFAULT_LIMIT at load, set by the Layout page before each
// check.
extern DWORD g_dwPageRangeMaxPage;
extern DWORD g_dwPageRangeMaxTotal;
void Ui_ResetPageRangeLimits();

// 2 for a missing argument, 8 for an empty text, 0 when every character is
// one of pszAllowed; else 10 when the first other character is ',', 11 when
// it is '-', 9 otherwise.
int Ui_CheckPageRangeChars(LPCWSTR pszText, LPCWSTR pszAllowed);
// 2 missing, 8 empty, the character check's code with the digits, 7 for a
// leading '0', else 0.
int Ui_CheckPageNumberText(LPCWSTR pszText);
// The text as a new list of ranges. An empty text gives 0 and no list (null,
// 0). On an error the outputs are left as they were.
int Ui_ParsePageRangeText(LPCWSTR pszText, PageRangeEntry **ppList, DWORD *pdwCount);
// A sort comparison: by first page, then by last page.
int Ui_ComparePageRanges(const void *pA, const void *pB);
// The overlaps of a sorted list, as a new sorted and merged list: 5 with it,
// 0 (null, 0) when nothing overlaps, 2 or 4.
int Ui_FindPageRangeOverlaps(const PageRangeEntry *pList, DWORD dwCount, PageRangeEntry **ppOverlaps,
                             DWORD *pdwOverlaps);
// Joins the entries of a sorted list that overlap or touch; the freed slots
// at the end are zeroed and the count updated. 0, or 2 without a count.
int Ui_MergePageRanges(PageRangeEntry *pList, DWORD *pdwCount);
// Checks a list without changing it: 5 with the overlaps, 12 when the
// ranges cover more than the total limit, 0, 2 or 4.
int Ui_SortCheckPageRanges(const PageRangeEntry *pList, DWORD dwCount, PageRangeEntry **ppOverlaps,
                           DWORD *pdwOverlaps);
// The list as text ("1-3,7,9-12") in a new fixed global memory block: 0 with
// it, else 2, 3 or 4.
int Ui_FormatPageRangeText(const PageRangeEntry *pList, DWORD dwCount, LPWSTR *ppszText);
