// The finishing availability checks: the booklet and poster rows the
// constraint engine forbade, and the staple and punch rows the binding side
// rules out, on model lists whose rows are in an order of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine.h"
#include "feature_table.h"
#include "page_rules.h"
#include "sheet/finish_availability.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"

namespace {

// Each test runs on a freshly built feature table and on the model's staple and punch lists
// swapped for the fixture's own arrays. TearDown puts the model's lists back before freeing the
// table.
class FinishAvailabilityTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Cst_ResetEngineState();
    Cst_BuildFeatureTable();
    ASSERT_NE(g_pFeatureRows, nullptr);
    sheet_ = std::make_unique<UiSheet>(hPrinter_);
    // Rows listed in an order unlike the position tables', with the centre
    // position the shipped model lacks.
    const char *kStaples[] = {"TwoStaplesCenter", "TwoStaplesTop", "OneStapleLeftTop", "TwoStaplesRight",
                              "OneStapleRightTop", "TwoStaplesLeft"};
    const char *kPunches[] = {"FourHolesTop", "TwoHolesLeft", "ThreeHolesRight", "TwoHolesTop", "FourHolesLeft",
                              "ThreeHolesTop", "TwoHolesRight", "FourHolesRight", "ThreeHolesLeft"};
    // Each array has one more row than it has keys, and every row starts zeroed. The unfilled last
    // row keeps an empty key, which ends the walk in Marked: 6 staple keys in 7 rows, 9 punch keys
    // in 10.
    for (size_t i = 0; i < std::size(kStaples); ++i) strcpy(staples_[i].szKey, kStaples[i]);
    for (size_t i = 0; i < std::size(kPunches); ++i) strcpy(punches_[i].szKey, kPunches[i]);
    // The model's pointers are kept so TearDown can restore them; the fixture arrays stop existing
    // when the test object is destroyed.
    savedStaples_ = g_pDeviceModel->StapleList;
    savedPunches_ = g_pDeviceModel->HolePunchList;
    g_pDeviceModel->StapleList = staples_;
    g_pDeviceModel->HolePunchList = punches_;
    // This runs after the swap, so it works on the fixture rows, which are in an order of their
    // own.
    Ui_SetFinishPositions(g_pDeviceModel);
  }
  void TearDown() override {
    g_pDeviceModel->StapleList = savedStaples_;
    g_pDeviceModel->HolePunchList = savedPunches_;
    Cst_FreeFeatureTable();
    UiModuleTest::TearDown();
  }

  // The keys of the rows whose flag is set.
  std::set<std::string> Marked() const {
    std::set<std::string> keys;
    // Both lists go into one set; this works because no staple key is also a punch key.
    for (const FinishPositionRow *p = staples_; p->szKey[0]; ++p)
      if (p->bDisabled) keys.insert(p->szKey);
    for (const FinishPositionRow *p = punches_; p->szKey[0]; ++p)
      if (p->bDisabled) keys.insert(p->szKey);
    return keys;
  }
  void ClearFlags() {
    // This clears every slot, the terminator included, so each case starts with no flags.
    for (FinishPositionRow &r : staples_) r.bDisabled = 0;
    for (FinishPositionRow &r : punches_) r.bDisabled = 0;
  }

  FinishPositionRow staples_[7] = {};
  FinishPositionRow punches_[10] = {};
  FinishPositionRow *savedStaples_ = nullptr;
  FinishPositionRow *savedPunches_ = nullptr;
};

TEST_F(FinishAvailabilityTest, TheBindingSideMarksThePositionsItRulesOut) {
  using Keys = std::set<std::string>;
  const struct {
    int nSide;
    BOOL bFourEdges;
    Keys marked;
  } kCases[] = {
      {BINDING_LEFT, FALSE,
       Keys{"OneStapleRightTop", "TwoStaplesRight", "TwoStaplesTop", "TwoHolesRight", "TwoHolesTop",
            "ThreeHolesRight", "ThreeHolesTop", "FourHolesRight", "FourHolesTop"}},
      {BINDING_RIGHT, FALSE,
       Keys{"OneStapleLeftTop", "TwoStaplesLeft", "TwoStaplesTop", "TwoHolesLeft", "TwoHolesTop", "ThreeHolesLeft",
            "ThreeHolesTop", "FourHolesLeft", "FourHolesTop"}},
      {BINDING_TOP, FALSE,
       Keys{"TwoStaplesLeft", "TwoStaplesRight", "TwoHolesLeft", "TwoHolesRight", "ThreeHolesLeft",
            "ThreeHolesRight", "FourHolesLeft", "FourHolesRight"}},
      {BINDING_LEFT, TRUE, Keys{}},
      {BINDING_TOP, TRUE, Keys{}},
  };
  OEMDEV &r = sheet_->record();
  // Each case sets only the side and the edge flag. The rows are cleared first so that flags from
  // one case cannot carry over into the next.
  for (const auto &c : kCases) {
    ClearFlags();
    r.nBinding = static_cast<decltype(r.nBinding)>(c.nSide);
    // This checks that the side set on the record is the side the page reads back; otherwise the
    // expected set would not apply.
    ASSERT_EQ(Page_GetBindingPosition(g_pDeviceModel, r.nOrientation, &r), c.nSide);
    g_pDeviceModel->BindingEdge = c.bFourEdges;
    EXPECT_EQ(Page_ApplyBindingSideLimits(nullptr, sheet_->page()), 1);
    EXPECT_EQ(Marked(), c.marked) << c.nSide << " four edges " << c.bFourEdges;
  }
  // With the edge flag off, the checks below get the marking that depends on the side.
  g_pDeviceModel->BindingEdge = 0;
  // Flags are only ever added: a row the engine forbade stays forbidden.
  ClearFlags();
  // Row 0 is TwoStaplesCenter, which a right binding side does not mark (see the table). So only
  // the earlier flag can leave it set.
  staples_[0].bDisabled = 1;
  r.nBinding = BINDING_RIGHT;
  Page_ApplyBindingSideLimits(nullptr, sheet_->page());
  EXPECT_EQ(staples_[0].bDisabled, 1);
  EXPECT_EQ(Page_ApplyBindingSideLimits(nullptr, nullptr), 1) << "no settings: nothing to mark";
}

TEST_F(FinishAvailabilityTest, ForbiddenBookletAndPosterRows) {
  OptionValueRow *pBooklet = Cst_FindOptionRow("DoubleSides", "Booklet");
  ASSERT_NE(pBooklet, nullptr);
  sheet_->record().nDuplex = 3;
  EXPECT_EQ(Page_IsBookletSelectable(), 1);
  pBooklet->bDisabled = 1;
  EXPECT_EQ(Page_IsBookletSelectable(), 0) << "even with booklet set";
  pBooklet->bDisabled = 0;
  // Forbidding plain duplex does not stop a booklet; only the booklet row does.
  Cst_FindOptionRow("DoubleSides", "Duplex")->bDisabled = 1;
  EXPECT_EQ(Page_IsBookletSelectable(), 1);

  EXPECT_EQ(Page_NoPosterLayoutFlagged(), 1);
  // 4up is flagged but is not a poster layout, so the result stays 1.
  Cst_FindOptionRow("Nup_op", "4up")->bDisabled = 1;
  EXPECT_EQ(Page_NoPosterLayoutFlagged(), 1) << "not a poster";
  for (const char *pszPoster : {"2x2", "3x3", "4x4"}) {
    OptionValueRow *pRow = Cst_FindOptionRow("Nup_op", pszPoster);
    ASSERT_NE(pRow, nullptr);
    pRow->bDisabled = 1;
    EXPECT_EQ(Page_NoPosterLayoutFlagged(), 0) << pszPoster;
    // The row is cleared again so that each poster layout is tested on its own.
    pRow->bDisabled = 0;
  }
}

}  // namespace
