// The sheet order of booklet pages.
#include <gtest/gtest.h>

#include <vector>

#include "cover_sheets.h"

namespace {

// Entries numbered 1..n by their kind, reordered; the kinds in their new order.
std::vector<int> Ordered(int n, int nOrder, int *pResult = nullptr) {
  std::vector<PageEntry> entries(n > 0 ? n : 1);
  for (int i = 0; i < n; ++i) Out_InitPageEntry(&entries[i], i + 1, nullptr, nullptr);
  const int r = Imp_OrderBookletEntries(entries.data(), n, nullptr, nOrder);
  if (pResult) *pResult = r;
  std::vector<int> kinds;
  for (int i = 0; i < n; ++i) kinds.push_back(entries[i].nKind);
  return kinds;
}

TEST(BookletOrder, SheetsOfEightPagesByOrder) {
  struct Case {
    int nOrder;
    std::vector<int> sheets;
  } cases[] = {
      {1, {8, 1, 2, 7, 6, 3, 4, 5}},  // left
      {3, {8, 1, 2, 7, 6, 3, 4, 5}},  // top
      {0, {8, 1, 2, 7, 6, 3, 4, 5}},  // any other value as left
      {2, {1, 8, 7, 2, 3, 6, 5, 4}},  // right
      {4, {1, 8, 7, 2, 3, 6, 5, 4}},  // bottom
  };
  for (const Case &c : cases) EXPECT_EQ(Ordered(8, c.nOrder), c.sheets) << "order " << c.nOrder;
  // One sheet, and a twelve-page booklet whose middle sheet holds 5 to 8.
  EXPECT_EQ(Ordered(4, 1), (std::vector<int>{4, 1, 2, 3}));
  EXPECT_EQ(Ordered(12, 1), (std::vector<int>{12, 1, 2, 11, 10, 3, 4, 9, 8, 5, 6, 7}));
}

TEST(BookletOrder, CountsThatAreNoWholeSheetsLeaveTheListAlone) {
  for (int n : {0, 3, 6, -4}) {
    int r = 1;
    std::vector<int> kinds = Ordered(n, 1, &r);
    EXPECT_EQ(r, 0) << n;
    for (int i = 0; i < static_cast<int>(kinds.size()); ++i) EXPECT_EQ(kinds[i], i + 1) << n;
  }
  EXPECT_EQ(Imp_OrderBookletEntries(nullptr, 4, nullptr, 1), 0);
}

}  // namespace
