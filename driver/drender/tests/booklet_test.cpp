// The sheet order of booklet pages, and booklet sheets and cover pages
// written on a device record whose output is captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imposition/cover_sheets.h"
#include "xl_capture_fixture.h"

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

class BookletSheetTest : public XlCaptureTest {
 protected:
  void SetUp() override {
    XlCaptureTest::SetUp();
    model_.BookletPrint = 1;
    model_.FCoverPrint = 1;
    g_Drender.pModel = &model_;
    OEMDEV &r = Record();
    r.nResoH = r.nResoV = 600;
    r.nPaperSize = 256;  // user-defined: no paper row needed
    r.sizPaper = {2100, 2970};
    r.sizInUserDefPaperMM = {2100, 2970};
    r.nOutPaperSize = 358;
    r.nOrientation = 2;
    r.nScale = 100;
    r.nDuplex = 3;
    Pdev_ComputePageGeometry(&Dev()->Geometry, &Dev()->Settings, 2);
    Imp_SnapshotPageSettings(Dev(), &snapshot_);
    buffer_.resize(IMP_REPLAY_BUFFER_SIZE);
    empty_ = Out_CreateStore(2, STORE_KIND_MEMORY);
    ASSERT_NE(empty_, nullptr);
  }
  void TearDown() override {
    Dev()->Capture.pPages = nullptr;
    Dev()->Capture.nPageCount = 0;
    Out_DestroyStore(empty_);
    g_Drender.pModel = nullptr;
    XlCaptureTest::TearDown();
  }

  // The Orientation attribute of every BeginPage written since the last call.
  std::vector<std::string> SheetSides() {
    std::vector<std::string> sides;
    for (const std::string &line : TakeListing())
      if (line.rfind("BeginPage", 0) == 0) sides.push_back(line.substr(line.find("Orientation=")));
    return sides;
  }

  DeviceModel model_{};
  PageSettingsSnapshot snapshot_{};
  std::vector<BYTE> buffer_;
  PageStore *empty_ = nullptr;
};

// Four empty cells make one sheet. With binding position 0 the sheet is
// turned over its long edge, so that its back side is written turned half
// round; a run turned against the cover sheet has both sides turned once
// more.
TEST_F(BookletSheetTest, EmptyCellsMakeASheetAndTheFlipTurnsEverySide) {
  PageEntry cells[4];
  for (PageEntry &e : cells) Out_InitPageEntry(&e, 0, nullptr, &snapshot_);
  for (BOOL bFlip : {FALSE, TRUE}) {
    SCOPED_TRACE(bFlip);
    Dev()->nSideCounter = 0;
    Dev()->wCellCounter = 0;
    ASSERT_EQ(Imp_PrintBookletSheets(Dev(), buffer_.data(), nullptr, 1, cells, 4, bFlip), 1);
    std::vector<std::string> sides = SheetSides();
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0].substr(0, 20), bFlip ? "Orientation=ubyte{3}" : "Orientation=ubyte{1}");
    EXPECT_EQ(sides[1].substr(0, 20), bFlip ? "Orientation=ubyte{1}" : "Orientation=ubyte{3}");
    EXPECT_EQ(Dev()->nSideCounter, 2);
  }
}

// A page whose bytes cannot be replayed (a page left open at the end of the
// document is stored empty) stops the booklet and the cover.
TEST_F(BookletSheetTest, AnUnreadablePageStopsTheSheetsAndTheCover) {
  PageEntry cells[4];
  for (PageEntry &e : cells) Out_InitPageEntry(&e, 0, nullptr, &snapshot_);
  Out_InitPageEntry(&cells[1], 1, empty_, &snapshot_);
  EXPECT_EQ(Imp_PrintBookletSheets(Dev(), buffer_.data(), nullptr, 1, cells, 4, FALSE), 0);

  Record().nDuplex = 2;
  Record().nOrientation = 1;
  Record().bFrontCover = 1;
  Record().nFrontCoverMode = 2;
  Imp_SnapshotPageSettings(Dev(), &snapshot_);
  PageEntry page;
  Out_InitPageEntry(&page, 1, empty_, &snapshot_);
  Dev()->Capture.pPages = &page;
  Dev()->Capture.nPageCount = 1;
  EXPECT_EQ(Imp_ReplayFrontCover(Dev(), buffer_.data(), nullptr, 1, nullptr, 1), 0);
}

}  // namespace
