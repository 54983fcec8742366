// Page-range lists: the codes of the parser and the checks, the normalised
// text of a selection, and the lists and limits behind them.
#include <gtest/gtest.h>
#include <standin/strings.h>

#include <string>
#include <vector>

#include "page_ranges.h"

namespace {

std::u16string W(const std::string &s) { return Standin_Utf8ToUtf16(s); }

// The Layout page's chain: parse, check (sorted copy, overlaps, total), sort
// and merge, format. Returns the code and the normalised text, or the
// overlaps as text for code 5.
struct Normalised {
  int code;
  std::string text;
};
Normalised Normalise(const std::string &input) {
  PageRangeEntry *pList = nullptr;
  DWORD dwCount = 0;
  int code = Ui_ParsePageRangeText(W(input).c_str(), &pList, &dwCount);
  if (code != PRANGE_OK) return {code, ""};
  if (!pList) return {code, "<none>"};
  PageRangeEntry *pOverlaps = nullptr;
  DWORD dwOverlaps = 0;
  code = Ui_SortCheckPageRanges(pList, dwCount, &pOverlaps, &dwOverlaps);
  const PageRangeEntry *pShown = pList;
  DWORD dwShown = dwCount;
  if (code == PRANGE_OVERLAP) {
    pShown = pOverlaps;
    dwShown = dwOverlaps;
  } else if (code == PRANGE_OK) {
    qsort(pList, dwCount, sizeof(PageRangeEntry), Ui_ComparePageRanges);
    EXPECT_EQ(Ui_MergePageRanges(pList, &dwCount), PRANGE_OK);
    dwShown = dwCount;
  }
  std::string text;
  if (code == PRANGE_OK || code == PRANGE_OVERLAP) {
    LPWSTR pszText = nullptr;
    EXPECT_EQ(Ui_FormatPageRangeText(pShown, dwShown, &pszText), PRANGE_OK);
    text = Standin_Utf16ToUtf8(pszText);
    GlobalFree(pszText);
  }
  if (pOverlaps) GlobalFree(pOverlaps);
  GlobalFree(pList);
  return {code, text};
}

class PageRangeTest : public ::testing::Test {
 protected:
  void TearDown() override { Ui_ResetPageRangeLimits(); }
};

TEST_F(PageRangeTest, SelectionsNormaliseOrGiveTheirCodes) {
  struct Case {
    const char *input;
    DWORD maxTotal;
    int code;
    const char *text;
  } cases[] = {
      {"3-1", 9999, 0, "1-3"},
      {"1-3,4-5", 9999, 0, "1-5"},
      {"7,2,4-5,3", 9999, 0, "2-5,7"},
      {"1-3,2-6", 9999, 5, "2-3"},
      {"1,,2", 9999, 10, ""},
      {",1", 9999, 10, ""},
      {"1,", 9999, 0, "1"},
      {"1-2-3", 9999, 11, ""},
      {"1-", 9999, 8, ""},
      {"-3", 9999, 8, ""},
      {"-", 9999, 8, ""},
      {"05", 9999, 7, ""},
      {"0", 9999, 7, ""},
      {"3-07", 9999, 7, ""},
      {"10000", 9999, 6, ""},
      {"1-9999,10000", 9999, 6, ""},
      {"99999999999999999999", 9999, 6, ""},  // never a wrapped value
      {"4294967297", 9999, 6, ""},            // 2^32 + 1 would wrap to 1
      {"1 ", 9999, 9, ""},
      {" ", 9999, 9, ""},
      {"1;2", 9999, 9, ""},
      {"1-20,25-40", 30, 12, ""},
      {"1-20,25-34", 30, 0, "1-20,25-34"},
      {"", 9999, 0, "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    g_dwPageRangeMaxTotal = c.maxTotal;
    const Normalised n = Normalise(c.input);
    EXPECT_EQ(n.code, c.code);
    EXPECT_EQ(n.text, c.text);
  }
}

TEST_F(PageRangeTest, ParsedEntriesKeepTheirOrderAndTags) {
  PageRangeEntry *pList = nullptr;
  DWORD dwCount = 0;
  ASSERT_EQ(Ui_ParsePageRangeText(u"9-4,2", &pList, &dwCount), PRANGE_OK);
  ASSERT_EQ(dwCount, 2u);
  EXPECT_EQ(pList[0].dwFirst, 4u);
  EXPECT_EQ(pList[0].dwLast, 9u);
  EXPECT_EQ(pList[1].dwFirst, 2u);
  EXPECT_EQ(pList[0].nKind, 0);
  EXPECT_EQ(pList[1].nTag, PAGE_RANGE_PARSED_TAG);
  // Sorting and checking leave the caller's list as it was.
  PageRangeEntry *pOverlaps = reinterpret_cast<PageRangeEntry *>(1);
  DWORD dwOverlaps = 7;
  EXPECT_EQ(Ui_SortCheckPageRanges(pList, dwCount, &pOverlaps, &dwOverlaps), PRANGE_OK);
  EXPECT_EQ(pOverlaps, nullptr);
  EXPECT_EQ(dwOverlaps, 0u);
  EXPECT_EQ(pList[0].dwFirst, 4u);
  GlobalFree(pList);

  // A failed parse leaves the outputs as they were.
  PageRangeEntry sentinel{};
  pList = &sentinel;
  dwCount = 5;
  EXPECT_EQ(Ui_ParsePageRangeText(u"1,2,x", &pList, &dwCount), PRANGE_BAD_CHAR);
  EXPECT_EQ(Ui_ParsePageRangeText(u"1,2,0", &pList, &dwCount), PRANGE_ZERO);
  EXPECT_EQ(pList, &sentinel);
  EXPECT_EQ(dwCount, 5u);
}

TEST_F(PageRangeTest, CharacterAndNumberChecks) {
  EXPECT_EQ(Ui_CheckPageRangeChars(nullptr, u"0"), PRANGE_NO_ARGUMENT);
  EXPECT_EQ(Ui_CheckPageRangeChars(u"1", nullptr), PRANGE_NO_ARGUMENT);
  EXPECT_EQ(Ui_CheckPageRangeChars(u"", u"0"), PRANGE_MISSING);
  EXPECT_EQ(Ui_CheckPageRangeChars(u"12", u"0123456789"), PRANGE_OK);
  EXPECT_EQ(Ui_CheckPageRangeChars(u"1,-", u"0123456789"), PRANGE_EMPTY_ITEM);
  EXPECT_EQ(Ui_CheckPageRangeChars(u"1-,", u"0123456789"), PRANGE_SECOND_DASH);
  EXPECT_EQ(Ui_CheckPageRangeChars(u"1a,", u"0123456789"), PRANGE_BAD_CHAR);
  EXPECT_EQ(Ui_CheckPageNumberText(nullptr), PRANGE_NO_ARGUMENT);
  EXPECT_EQ(Ui_CheckPageNumberText(u""), PRANGE_MISSING);
  EXPECT_EQ(Ui_CheckPageNumberText(u"012"), PRANGE_ZERO);
  EXPECT_EQ(Ui_CheckPageNumberText(u"120"), PRANGE_OK);
  EXPECT_EQ(Ui_ParsePageRangeText(u"1", nullptr, nullptr), PRANGE_NO_ARGUMENT);
}

TEST_F(PageRangeTest, OverlapsComeBackSortedAndMerged) {
  // Two whole copies and two small ranges inside: the overlaps 1-10 (twice),
  // 2-3 and 5-6 (twice each) fold into the one range 1-10.
  std::vector<PageRangeEntry> list = {{1, 10, 0, 0}, {1, 10, 0, 0}, {2, 3, 0, 0}, {5, 6, 0, 0}};
  PageRangeEntry *pOverlaps = nullptr;
  DWORD dwOverlaps = 0;
  ASSERT_EQ(Ui_FindPageRangeOverlaps(list.data(), 4, &pOverlaps, &dwOverlaps), PRANGE_OVERLAP);
  ASSERT_EQ(dwOverlaps, 1u);
  EXPECT_EQ(pOverlaps[0].dwFirst, 1u);
  EXPECT_EQ(pOverlaps[0].dwLast, 10u);
  EXPECT_EQ(pOverlaps[0].nTag, 0);
  GlobalFree(pOverlaps);
  EXPECT_EQ(Ui_FindPageRangeOverlaps(list.data(), 1, &pOverlaps, &dwOverlaps), PRANGE_OK);
  EXPECT_EQ(Ui_FindPageRangeOverlaps(list.data(), 4, nullptr, &dwOverlaps), PRANGE_NO_ARGUMENT);
}

TEST_F(PageRangeTest, MergeJoinsEverythingAWidenedEntryReaches) {
  // 1-10 swallows 2-3, and then reaches 5-6 as well; 12 touches 11.
  PageRangeEntry list[] = {{1, 10, 0, 0}, {2, 3, 0, 0}, {5, 6, 0, 0}, {11, 11, 0, 0}, {13, 14, 0, 0}};
  DWORD dwCount = 5;
  ASSERT_EQ(Ui_MergePageRanges(list, &dwCount), PRANGE_OK);
  ASSERT_EQ(dwCount, 2u);
  EXPECT_EQ(list[0].dwFirst, 1u);
  EXPECT_EQ(list[0].dwLast, 11u);
  EXPECT_EQ(list[1].dwFirst, 13u);
  EXPECT_EQ(list[1].dwLast, 14u);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(list[i].dwFirst | list[i].dwLast | list[i].nKind | list[i].nTag, 0u);
  EXPECT_EQ(Ui_MergePageRanges(list, nullptr), PRANGE_NO_ARGUMENT);
}

TEST_F(PageRangeTest, FormatAndLimits) {
  LPWSTR pszText = nullptr;
  EXPECT_EQ(Ui_FormatPageRangeText(nullptr, 1, &pszText), PRANGE_NO_ARGUMENT);
  PageRangeEntry one{5, 5, 0, 0};
  EXPECT_EQ(Ui_FormatPageRangeText(&one, 0, &pszText), PRANGE_NO_ARGUMENT);
  PageRangeEntry wide[] = {{4000000000u, 4294967295u, 0, 0}, {7, 7, 0, 0}};
  ASSERT_EQ(Ui_FormatPageRangeText(wide, 2, &pszText), PRANGE_OK);
  EXPECT_EQ(Standin_Utf16ToUtf8(pszText), "4000000000-4294967295,7");
  GlobalFree(pszText);

  EXPECT_EQ(g_dwPageRangeMaxPage, 9999u);
  EXPECT_EQ(g_dwPageRangeMaxTotal, 9999u);
  g_dwPageRangeMaxPage = 30;
  EXPECT_EQ(Normalise("31").code, PRANGE_TOO_HIGH);
  EXPECT_EQ(Normalise("1-30").code, PRANGE_OK);
}

}  // namespace
