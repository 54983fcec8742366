// Sheet orientation, binding position and tray media rules.
#include <gtest/gtest.h>

#include <cstring>

#include "page_rules.h"

namespace {

// A model with two papers: A4 whose automatic binding edge is the top one of
// a portrait sheet, and Letter without that flag.
struct Fixture {
  PaperSizeRow papers[3] = {};
  DeviceModel model = {};
  OEMDEV record = g_OemDevTemplate;
  Fixture() {
    strcpy(papers[0].szKey, "A4");
    papers[0].nValue = 9;
    papers[0].Values[0] = 1;
    strcpy(papers[1].szKey, "Letter");
    papers[1].nValue = 1;
    model.PaperSizeList = papers;
  }
};

TEST(PageRules, EffectiveOrientationAndLayout) {
  struct {
    uint8_t bNup, nNup, bLayout, nLayoutMode, nDuplex;
    int32_t bookletPrint;
    int orientation, effective, sheetLandscape, portraitAfterLayout;
  } cases[] = {
      {1, 1, 1, 2, 1, 0, 1, 1, 1, 0},  // 2-up with the combination: turned twice
      {1, 8, 0, 0, 1, 0, 1, 1, 0, 1},  // poster counts as no n-up
      {1, 6, 1, 0, 1, 0, 1, 1, -1, 0}, // 6-up and above: the orientation unchanged
      {0, 0, 0, 0, 3, 1, 1, 2, 0, 0},  // booklet on a model that prints booklets itself
      {0, 0, 0, 0, 3, 0, 1, 1, 0, 1},  // booklet made by the driver keeps the document's
      {1, 3, 0, 0, 1, 0, 2, 1, 0, 1},  // 6-up index 3 turns a landscape document
      {0, 0, 1, 7, 1, 0, 1, 2, 0, 0},  // combination mode 7 turns without being undone
  };
  for (const auto &c : cases) {
    Fixture f;
    f.model.BookletPrint = c.bookletPrint;
    f.record.bNup = c.bNup;
    f.record.nNup = c.nNup;
    f.record.bLayout = c.bLayout;
    f.record.nLayoutMode = c.nLayoutMode;
    f.record.nDuplex = c.nDuplex;
    f.record.nOrientation = static_cast<uint8_t>(c.orientation);
    EXPECT_EQ(Page_GetEffectiveOrientation(&f.model, c.orientation, &f.record), c.effective) << int(c.nNup);
    EXPECT_EQ(Page_IsSheetLandscape(&f.record), c.sheetLandscape) << int(c.nNup);
    EXPECT_EQ(Page_IsPortraitAfterLayout(&f.model, &f.record, FALSE), c.portraitAfterLayout) << int(c.nNup);
  }
}

TEST(PageRules, BindingPositionAndDuplexDirection) {
  struct {
    int paper, orientation;
    uint8_t nBinding, nDuplex;
    int position, vertical;
  } cases[] = {
      {9, 1, 14, 1, 17, 0},   // A4's automatic edge is the top of a portrait sheet
      {1, 1, 14, 1, 15, 1},   // Letter: left
      {1, 2, 14, 1, 17, 1},   // landscape sheet: top, long edge
      {300, 1, 14, 1, 15, 1}, // an unknown paper: left
      {9, 1, 14, 3, 15, 1},   // a driver-made booklet: left for portrait
      {9, 1, 16, 1, 16, 1},
      {9, 1, 3, 1, 3, 1},
      {9, 1, 5, 1, 5, 0},
  };
  for (const auto &c : cases) {
    Fixture f;
    f.record.nPaperSize = static_cast<int16_t>(c.paper);
    f.record.nOutPaperSize = 357;  // same as the document
    f.record.nBinding = c.nBinding;
    f.record.nDuplex = c.nDuplex;
    EXPECT_EQ(Page_GetBindingPosition(&f.model, c.orientation, &f.record), c.position) << c.paper;
    EXPECT_EQ(Page_IsDuplexVertical(&f.model, c.orientation, &f.record), c.vertical) << c.paper;
  }
}

TEST(PageRules, TrayMediaTypes) {
  Fixture f;
  f.record.nMediaType = 258;
  f.record.PTInfoAuto.nPaperType2 = 259;
  f.record.nDefaultSource = 7;
  f.record.PTInfoEach[2].nValue = 260;
  f.record.PTInfoEach[2].nPaperType2 = 270;
  EXPECT_EQ(Page_GetTrayMediaType(&f.model, 7, &f.record), 258);
  EXPECT_EQ(Page_GetTrayMediaType(&f.model, 0x7FFF, &f.record), 258);  // the record's tray, automatic
  f.model.MediaTypeDetail = 1;
  EXPECT_EQ(Page_GetTrayMediaType(&f.model, 7, &f.record), 259);
  EXPECT_EQ(Page_GetTrayMediaType(&f.model, 260, &f.record), 270);
  EXPECT_EQ(Page_GetTrayMediaType(&f.model, 999, &f.record), 0);
  EXPECT_EQ(Page_GetTrayInfoIndex(&f.model, 260, &f.record), 2);
  EXPECT_EQ(Page_GetTrayInfoIndex(&f.model, 7, &f.record), 10);
  EXPECT_EQ(Page_GetTrayInfoIndex(&f.model, 999, &f.record), 10);
}

TEST(PageRules, NupLayoutClass) {
  struct {
    uint8_t bNup, nNup, orientation;
    int expected;
  } cases[] = {{1, 1, 1, 0}, {1, 1, 2, 1}, {1, 4, 1, 2}, {1, 7, 1, -1}, {0, 1, 1, -1}, {1, 6, 1, -1}, {1, 8, 2, -1}};
  for (const auto &c : cases) {
    OEMDEV record = g_OemDevTemplate;
    record.bNup = c.bNup;
    record.nNup = c.nNup;
    record.nOrientation = c.orientation;
    EXPECT_EQ(Ui_GetNupLayoutClass(&record), c.expected) << int(c.nNup);
  }
}

}  // namespace
