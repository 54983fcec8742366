// The settings list of the Edit Easy Set dialog as rows (key, indent, image,
// columns) for small presets: poster pages per sheet, a user paper size in
// millimetres, a watermark named while watermarks are off, and the dashes of
// the separator rows.
#include <string>
#include <vector>

#include "presets/summary.h"
#include "settings_file/settings_sections.h"
#include "ui_fixture.h"

namespace {

class PresetSummaryTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    OpenSheet(hPrinter_);
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Es_LoadShowSettingTableFrom(pFile);
    Xdt_Close(pFile);
  }
  void TearDown() override {
    Es_FreeShowSettingTable();
    UiModuleTest::TearDown();
  }
  std::vector<SummaryRow> Rows(int nGroup, const SettingsBundle *pBundle = nullptr) {
    std::vector<SummaryRow> rows;
    Es_BuildSummaryRows(nGroup, pBundle, &sheet_->record(), sheet_->page(), &rows);
    return rows;
  }
  static const SummaryRow *Find(const std::vector<SummaryRow> &rows, const std::string &key) {
    for (const SummaryRow &row : rows)
      if (row.key == key) return &row;
    return nullptr;
  }
};

std::string U8(const std::u16string &s) { return std::string(s.begin(), s.end()); }

TEST_F(PresetSummaryTest, PosterPagesPerSheetShowTheMarginLinesInsteadOfOrderAndBorder) {
  struct Case {
    int nNup;
    bool poster;
  } cases[] = {{2, false}, {4, false}, {7, true}, {9, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nNup);
    sheet_->record().bNup = 1;
    sheet_->record().nNup = uint8_t(c.nNup);
    sheet_->record().nPosterMarginLine = 1;
    const std::vector<SummaryRow> rows = Rows(2);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].key, "ES_Nup");
    EXPECT_EQ(rows[0].nImage, 2);
    EXPECT_EQ(Find(rows, "ES_NupStyle") != nullptr, !c.poster);
    EXPECT_EQ(Find(rows, "ES_BorderLine") != nullptr, !c.poster);
    const SummaryRow *pLines = Find(rows, "ES_PosterMarginLine");
    ASSERT_EQ(pLines != nullptr, c.poster);
    if (pLines) {
      EXPECT_EQ(pLines->nIndent, 1);
      EXPECT_EQ(pLines->nImage, 2);
    }
  }
}

TEST_F(PresetSummaryTest, AUserPaperSizeInMillimetresShowsItsSizeWithOneDecimal) {
  OEMDEV &r = sheet_->record();
  r.nPaperSize = 256;
  r.sizPaper.cx = 1505;
  r.sizPaper.cy = 2500;
  r.byUnitInUserDefPaper = 0;
  const std::vector<SummaryRow> rows = Rows(1);
  const SummaryRow *pRow = Find(rows, "ES_PaperSize");
  ASSERT_NE(pRow, nullptr);
  const std::string text = U8(pRow->columns[1]);
  ASSERT_GE(text.size(), 16u) << text;
  EXPECT_EQ(text.substr(text.size() - 16), " (150.5x250.0mm)") << text;
  EXPECT_EQ(U8(pRow->columns[0]), "Paper Size");
  EXPECT_EQ(pRow->nImage, 0);
  EXPECT_EQ(pRow->nIndent, 0);
}

TEST_F(PresetSummaryTest, AWatermarkIsNamedAtItsListPositionWhileWatermarksAreOff) {
  WatermarkOrderEntry order[2] = {};
  order[0].nKind = 1;
  memcpy(order[0].szName, u"CONFIDENTIAL", 26);
  memcpy(order[1].szName, u"Draft", 12);
  WatermarkRecord priv = {};
  memcpy(priv.szWmkTitle, u"Draft", 12);
  memcpy(priv.szWmkStr, u"Draft copy", 22);
  SettingsBundle bundle = {};
  bundle.pWmOrder = order;
  bundle.nWmOrder = 2;
  bundle.pUserWm = &priv;
  bundle.nUserWm = 1;
  OEMDEV &r = sheet_->record();
  r.bWmk = 0;
  r.wWmkListPos = 1;
  std::vector<SummaryRow> rows = Rows(5, &bundle);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].key, "ES_Watermark");
  EXPECT_EQ(rows[0].nImage, 1);
  EXPECT_EQ(U8(rows[0].columns[1]), "Draft");
  EXPECT_EQ(Find(rows, "ES_WM_String"), nullptr) << "no details while watermarks are off";
  // The list: the separator, its label, one row per order entry.
  size_t list = 0;
  while (list < rows.size() && rows[list].key != "ES_WMList") ++list;
  ASSERT_LT(list + 2, rows.size());
  ASSERT_TRUE(rows[list - 1].bSeparator);
  EXPECT_EQ(U8(rows[list + 1].columns[0]), "CONFIDENTIAL");
  EXPECT_EQ(rows[list + 1].nIndent, 1);
  EXPECT_EQ(U8(rows[list + 1].columns[2]), "Shared");
  EXPECT_EQ(U8(rows[list + 2].columns[0]), "Draft");
  EXPECT_EQ(U8(rows[list + 2].columns[1]), "Draft copy");
  EXPECT_TRUE(rows[list + 2].columns[2].empty());
  // A position past the order names nothing.
  r.wWmkListPos = 2;
  EXPECT_TRUE(Rows(5, &bundle)[0].columns[1].empty());
}

// Separator rows hold 60 dashes in each column that holds text in some row,
// and nothing in the others.
TEST_F(PresetSummaryTest, SeparatorsShowDashesOnlyInColumnsWithText) {
  const std::u16string dashes(60, u'-');
  WatermarkOrderEntry order = {};
  memcpy(order.szName, u"Mine", 8);
  SettingsBundle bundle = {};
  bundle.pWmOrder = &order;
  bundle.nWmOrder = 1;
  struct Case {
    int32_t nKind;  // the entry's store: 1 shared (its column 2 names it)
    bool third;
  } cases[] = {{0, false}, {1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nKind);
    order.nKind = c.nKind;
    int separators = 0;
    for (const SummaryRow &row : Rows(5, &bundle)) {
      if (!row.bSeparator) continue;
      ++separators;
      EXPECT_EQ(row.columns[0], dashes);
      EXPECT_TRUE(row.columns[1].empty() || row.columns[1] == dashes);
      EXPECT_EQ(row.columns[2] == dashes, c.third);
    }
    EXPECT_EQ(separators, 2);
  }
  // Groups other than watermarks and quality keep their separators empty.
  for (const SummaryRow &row : Rows(1)) EXPECT_FALSE(row.bSeparator);
}

}  // namespace
