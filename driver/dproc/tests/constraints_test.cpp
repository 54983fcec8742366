// The rule file loaded, grouped and bound to the feature table, and the
// feature table built from the control table and bound to settings.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "custom_paper.h"
#include "default_oemdev.h"
#include "dialog_builder.h"
#include "sheet_state.h"
#include "feature_table.h"
#include "rule_table.h"
#include "testing/rule_fixture.h"
#include "testing/xdt_fixture.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

class ConstraintTest : public UiModuleTest {
 protected:
  // Base setup runs first, then the engine state is reset before the feature table is built, and
  // the binding-edge selection runs only once the table exists; the assertion ends the test early
  // if no table was built.
  void SetUp() override {
    UiModuleTest::SetUp();
    Cst_ResetEngineState();
    Cst_BuildFeatureTable();
    ASSERT_NE(g_pFeatureRows, nullptr);
    Cst_SelectBindingEdgeFeature();
  }
  void TearDown() override {
    // Frees everything in the reverse order of building: the rule map made by binding, then the
    // rule arrays it was bound from, then the feature table. Each test therefore starts with no
    // rules left over from the one before.
    Cst_FreeRuleMap();
    Cst_FreeRuleArrays();
    Cst_FreeFeatureTable();
    // TheVersionTextComesWithItsSectionName writes g_UiVersions.szConstraint, so the defaults are
    // copied back here to keep later tests from seeing that text.
    memcpy(&g_UiVersions, &kUiVersionDefaults, sizeof(g_UiVersions));
    UiModuleTest::TearDown();
  }

  // Every Load writes to this one path, so each load replaces the file left by the one before.
  std::string RulePath() const { return HomeDir() + "/TAVLIN_C.XDT"; }
  // Loads the bytes as the rule file and binds the rules; the header read.
  ConstraintFileHeader Load(const std::vector<uint8_t> &bytes) {
    // EXPECT rather than ASSERT: a failed write is reported, but the loader still runs on whatever
    // the path holds.
    EXPECT_TRUE(WriteXdtBytes(RulePath(), bytes));
    ConstraintFileHeader header;
    // The header is filled with a non-zero pattern first, so a field the loader never writes
    // cannot pass for a zero it wrote.
    memset(&header, 0xAB, sizeof(header));
    Cst_LoadRuleFilePath(TestWinPath(RulePath()).c_str(), reinterpret_cast<BYTE *>(&header));
    // Binding runs after the load and against the feature table built in SetUp, so the rule map's
    // row indices refer to that table.
    Cst_BindRules();
    return header;
  }
  // Returns the row index, or a negative value when no row matches. A null option leaves the
  // option unchecked, and the device model decides how the binding-edge names resolve.
  int Row(const char16_t *pszFeature, const char16_t *pszOption = nullptr) {
    return Cst_FindFeatureRow(g_pFeatureRows, pszFeature, pszOption, g_pDeviceModel);
  }
  // A failed lookup is recorded, and the index is clamped to row 0 so that the table is never read
  // at -1. The test then goes on with row 0's data, and its later checks fail on that.
  const FeatureRow &RowOf(const char16_t *pszFeature, const char16_t *pszOption = nullptr) {
    const int n = Row(pszFeature, pszOption);
    EXPECT_GE(n, 0);
    return g_pFeatureRows[n < 0 ? 0 : n];
  }
};

// Byte offsets in a compiled file.
constexpr size_t kRule = sizeof(ConstraintFileHeader);
// Rule records follow the header directly. For example, RuleAt(2) is sizeof(ConstraintFileHeader)
// + 2 * sizeof(ConstraintRuleRecord).
size_t RuleAt(int i) { return kRule + i * sizeof(ConstraintRuleRecord); }

// Copies four bytes in host byte order with no bounds check, so offset + 4 must lie inside the
// vector.
void PutInt(std::vector<uint8_t> *bytes, size_t offset, int32_t value) { memcpy(bytes->data() + offset, &value, 4); }

// Two change rules, then a forbid and a hint, in that order, so that the grouping sees runs of
// two, one and one. Rules 0, 1 and 2 each have one "when" term.
const char kFourRules[] =
    "change\n  when Staple = On\n  target Collate\n  value CollateOFF\n  enable\nend\n"
    "change\n  when OpFinisher = DisOpFinisher\n  target Staple\n  value Off\n  enable\nend\n"
    "forbid\n  when MediaType = Thick4\n  target Staple\n  value On\n  warning 5\nend\n"
    "hint\n  when Staple = On\n  hints 6\nend\n";

TEST_F(ConstraintTest, GroupsRulesByTheirRuns) {
  Load(BuildRuleFixture(kFourRules));
  ASSERT_EQ(g_nCstRules, 4);
  // Each group is {kind, first rule, count}. The change run is rules 0–1, the forbid is rule 2 and
  // the hint is rule 3; the last kind has no rules, so its count is 0.
  const ConstraintGroup expected[] = {{1022, 0, 2}, {1023, 2, 1}, {1024, 3, 1}, {1025, 0, 0}};
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(g_CstGroups[g].nKind, expected[g].nKind) << g;
    EXPECT_EQ(g_CstGroups[g].nFirst, expected[g].nFirst) << g;
    EXPECT_EQ(g_CstGroups[g].nCount, expected[g].nCount) << g;
  }
  // Each rule starts where the one before ends.
  EXPECT_EQ(g_pCstRules[1].pTerms, g_pCstRules[0].pTerms + 1);
  // The pair arrays are shared in the same way: rule 3's pairs begin one past rule 2's, so the
  // forbid rule holds exactly one pair.
  EXPECT_EQ(g_pCstRules[3].pPairs, g_pCstRules[2].pPairs + 1);
  // Rule 1's target keyword "Staple" resolves to the same row that a direct lookup finds.
  EXPECT_EQ(Cst_GetRuleTargetRow(FALSE, 1), Row(u"Staple"));
  // The map keeps the row of each term: rule 2's only term names MediaType.
  EXPECT_EQ(g_pCstRuleMap[2].pTermRows[0], Row(u"MediaType"));
}

TEST_F(ConstraintTest, AnUnknownKindEndsTheGrouping) {
  std::vector<uint8_t> bytes = BuildRuleFixture(kFourRules);
  // Overwrites the first field of rule 2's record with a kind outside the four groups. Grouping
  // stops there, so the hint after it is not grouped either.
  PutInt(&bytes, RuleAt(2), 1026);
  Load(bytes);
  EXPECT_EQ(g_CstGroups[0].nCount, 2);
  EXPECT_EQ(g_CstGroups[1].nCount, 0);
  EXPECT_EQ(g_CstGroups[2].nCount, 0);
  EXPECT_EQ(g_CstGroups[3].nCount, 0);
}

TEST_F(ConstraintTest, BindsTermsAndTargetsToRows) {
  std::vector<uint8_t> bytes = BuildRuleFixture(
      "change\n  when Staple = On and PaperSize = A4\n  target Collate\n  value CollateOFF\nend\n"
      "change\n  when OutUserPaper_Length > 2000\n  target Staple\n  value Off\nend\n"
      "change\n  when Copies > 2\n  target PaperSize\n  value A4\nend\n"
      "change\n  when Copies > 3\n  target Staple\n  value Off\nend\n");
  ConstraintFileHeader header;
  // The header is copied out only to learn where the term array starts in the file.
  memcpy(&header, bytes.data(), sizeof(header));
  // The first term of the first rule loses its feature keyword; the last
  // rule's target names a feature no row has.
  memset(bytes.data() + header.dwTerms, 0, 64);
  // 28 bytes are 14 UTF-16 units: the 13 letters of "NoSuchFeature" and its terminator.
  memcpy(bytes.data() + RuleAt(3) + offsetof(ConstraintRuleRecord, Target), u"NoSuchFeature", 28);
  Load(bytes);
  // The map has one entry per rule even when some of its terms or targets do not bind.
  ASSERT_EQ(g_nCstRuleMap, 4);
  // An unknown term keyword binds to -1 but does not stop the next term of the same rule from
  // binding.
  EXPECT_EQ(g_pCstRuleMap[0].pTermRows[0], -1);
  EXPECT_EQ(g_pCstRuleMap[0].pTermRows[1], Row(u"PaperSize"));
  EXPECT_EQ(Cst_GetRuleTargetRow(FALSE, 3), -1);
  // An index past the last rule (4 of 4) and a negative index both give -1, the same answer as an
  // unbound target.
  EXPECT_EQ(Cst_GetRuleTargetRow(FALSE, 4), -1);
  EXPECT_EQ(Cst_GetRuleTargetRow(FALSE, -1), -1);
  // Paper flags: a user-size term, a paper target; none for the others.
  const int32_t paper[] = {0, 1, 1, 0};
  // Rule 0 has neither flag, rule 1 has a user-size term (OutUserPaper_Length), rule 2 targets
  // PaperSize, and rule 3 (Copies, Staple) has neither.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_pCstRuleMap[i].bPaper, paper[i]) << i;
  // The printer sheet acts only through printer-wide rows.
  EXPECT_EQ(Cst_GetRuleTargetRow(TRUE, 1), -1);
}

TEST_F(ConstraintTest, TheVersionTextComesWithItsSectionName) {
  const ConstraintFileHeader plain = Load(BuildRuleFixture(kFourRules));
  Ui_SetConstraintVersion(reinterpret_cast<const BYTE *>(&plain));
  // For a file with no version line, the version text read from the header is "5".
  EXPECT_EQ(std::u16string(g_UiVersions.szConstraint), u"5");
  std::vector<uint8_t> bytes = BuildRuleFixture(std::string("version \"2.4\"\n") + kFourRules);
  // Stamps the section name into the header's raw bytes; with that name present, the "version"
  // directive's text is the one reported.
  memcpy(bytes.data() + offsetof(ConstraintFileHeader, szSection), "ver_CST", 7);
  const ConstraintFileHeader header = Load(bytes);
  Ui_SetConstraintVersion(reinterpret_cast<const BYTE *>(&header));
  EXPECT_EQ(std::u16string(g_UiVersions.szConstraint), u"2.4");
}

TEST_F(ConstraintTest, DamagedFilesLoadAsNoRules) {
  const std::vector<uint8_t> good = BuildRuleFixture(kFourRules);
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  // A file cut to its first 100 bytes, short enough that the case is named a short header.
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 100)});
  std::vector<uint8_t> huge = good;
  PutInt(&huge, offsetof(ConstraintFileHeader, nRules), 0x7FFFFFFF);
  PutInt(&huge, offsetof(ConstraintFileHeader, nTerms), 0x7FFFFFFF);
  // Both counts are set to the largest int32_t, and an offset of -16 is written into the
  // item-array field.
  PutInt(&huge, offsetof(ConstraintFileHeader, dwItems), -16);
  cases.push_back({"counts and offsets past the end", huge});
  // Dropping the last 20 bytes leaves the header intact while the arrays it describes run past the
  // end of the file.
  std::vector<uint8_t> cut(good.begin(), good.end() - 20);
  cases.push_back({"arrays cut short", cut});
  for (Case &c : cases) {
    Load(c.bytes);
    // Whatever was read, no rule reaches past the arrays and nothing crashes.
    for (int32_t i = 0; i < g_nCstRules; ++i) {
      const ConstraintRule &rule = g_pCstRules[i];
      // Every rule that is read is either absent, has no terms, or has a term pointer; none claims
      // terms with no array behind them.
      EXPECT_TRUE(rule.bAbsent || rule.nTerms == 0 || rule.pTerms) << c.name;
      // The result is ignored: only that the lookup returns for every loaded rule is checked.
      Cst_GetRuleTargetRow(FALSE, i);
    }
  }
  // A path that does not exist loads into g_CstFileHeader and leaves no rules.
  Cst_LoadRuleFilePath(TestWinPath(HomeDir() + "/missing.xdt").c_str(), g_CstFileHeader);
  EXPECT_EQ(g_nCstRules, 0);
  // Binding zero rules returns 0 and leaves no map, and any target lookup then answers -1.
  EXPECT_EQ(Cst_BindRules(g_pCstRules, g_nCstRules), 0);
  EXPECT_EQ(g_pCstRuleMap, nullptr);
  EXPECT_EQ(Cst_GetRuleTargetRow(FALSE, 0), -1);
}

TEST_F(ConstraintTest, RulesRunningPastTheArraysAreAbsent) {
  std::vector<uint8_t> bytes = BuildRuleFixture(kFourRules);
  ConstraintFileHeader header;
  memcpy(&header, bytes.data(), sizeof(header));
  // Rule 1 names term 3 of its single term; rule 3 (the hint) claims more
  // pairs than the array holds.
  PutInt(&bytes, header.dwItems + 2 * 4, 3);
  // A single byte is enough: the pair count of rule 3 is set to 9, more pairs than the file holds.
  bytes[RuleAt(3) + offsetof(ConstraintRuleRecord, nPairs)] = 9;
  Load(bytes);
  ASSERT_EQ(g_nCstRules, 4);
  const int32_t absent[] = {0, 1, 0, 1};
  // Rules 1 and 3 are marked absent; rules 0 and 2 around them still load normally.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_pCstRules[i].bAbsent, absent[i]) << i;
  EXPECT_EQ(g_pCstRules[1].nItems, 0);
  // An absent rule has its counts cleared, so no caller walking its items or pairs reads past the
  // arrays.
  EXPECT_EQ(g_pCstRules[3].nPairs, 0);
  EXPECT_EQ(Cst_GetRuleTargetRow(FALSE, 1), -1);
  // Rule 2 still binds to Staple: an absent rule before it does not shift the rules that follow.
  EXPECT_EQ(Cst_GetRuleTargetRow(FALSE, 2), Row(u"Staple"));
}

TEST_F(ConstraintTest, BuildsOneRowPerEntryAndDeviceOption) {
  int32_t nOptions = 0;
  // Counts device options up to the first entry with an empty key; a null table counts zero.
  for (const DeviceOptionRow *p = g_pDeviceOptionTable; p && p->szKey[0]; ++p) ++nOptions;
  ASSERT_GT(nOptions, 0);
  // The table holds CST_CONTROL_ENTRIES - 1 rows from the control table plus one per device
  // option; for example, 100 entries and 5 options give 104 rows.
  EXPECT_EQ(g_nFeatureRows, CST_CONTROL_ENTRIES - 1 + nOptions);
  const FeatureRow &finisher = RowOf(u"OpFinisher");
  EXPECT_EQ(finisher.bDeviceOption, 1);
  EXPECT_EQ(finisher.nControl, 1081);
  // A freshly built row has no pending value, shown by -1.
  EXPECT_EQ(finisher.nPending, -1);
  // Remembered rows; each check box keeps its own choices.
  EXPECT_EQ(g_FeatureRemembered.nStapleOp, Row(u"Staple_op"));
  EXPECT_EQ(g_FeatureRemembered.nPaperSize, Row(u"PaperSize"));
  // The two check boxes point at different option lists, so a change to one list cannot alter the
  // other's.
  EXPECT_NE(RowOf(u"Staple").pOptions, RowOf(u"HolePunch").pOptions);
  // The keyword "on" in lower case still finds Staple's option, whose value is 1.
  EXPECT_EQ(Cst_OptionValueAt(&RowOf(u"Staple"), Cst_OptionIndexOf(u"on", &RowOf(u"Staple"))), 1);
  // The capability gate lowers the stop icon of a feature the device lacks.
  EXPECT_EQ(RowOf(u"PaperOption1").nStopIcon, 1195);
  // The stop icon is set when the table is built, so the table must be rebuilt after the
  // capability is cleared before the change shows.
  g_pDeviceModel->PaperOption1 = 0;
  Cst_BuildFeatureTable();
  EXPECT_EQ(RowOf(u"PaperOption1").nStopIcon, 0);
}

TEST_F(ConstraintTest, LooksRowsUpByKeywords) {
  const struct {
    const char16_t *feature, *option;
    int control;
  } kCases[] = {{u"DoubleSides", u"Booklet", 1286}, {u"Orientation", u"Landscape", 1023},
                {u"Orientation", u"", 1020},        {u"Orientation", nullptr, 1020},
                {u"UserPaper_Unit", u"UserPaper_Inch", 1241}, {u"BindingEdge_MFP", u"", 1046}};
  // An empty option and a null option both land on Orientation's row with control 1020.
  for (const auto &c : kCases) EXPECT_EQ(RowOf(c.feature, c.option).nControl, c.control);
  EXPECT_EQ(Row(u"Orientation", u"Sideways"), -1);
  // Feature keywords are matched with case, so the lower-case "orientation" finds no row, and
  // neither does the unknown option "Sideways".
  EXPECT_EQ(Row(u"orientation"), -1);
  EXPECT_EQ(Row(u"BindingEdge_PRN_Portrait"), -1);  // not a four-edge binding device
  const FeatureRow &orientation = RowOf(u"Orientation", u"Landscape");
  // The three sentinels keep apart an unknown option, an empty one, and a row that has no option
  // list at all.
  EXPECT_EQ(Cst_OptionIndexOf(u"Sideways", &orientation), CST_NO_OPTION);
  EXPECT_EQ(Cst_OptionValueAt(&orientation, Cst_OptionIndexOf(u"LANDSCAPE", &orientation)), 2);
  EXPECT_EQ(Cst_OptionIndexOf(u"", &orientation), CST_EMPTY_OPTION);
  EXPECT_EQ(Cst_OptionValueAt(&orientation, CST_EMPTY_OPTION), CST_NO_VALUE);
  EXPECT_EQ(Cst_OptionValueAt(&orientation, CST_NO_OPTION), CST_NO_OPTION);
  EXPECT_EQ(Cst_OptionValueAt(&RowOf(u"UserSetting"), 0), CST_NO_LIST);
  // Number fields read their keyword as a number, one fraction digit added.
  const FeatureRow &copies = RowOf(u"Copies");
  EXPECT_EQ(Cst_OptionIndexOf(u"12.3", &copies), 15);
  EXPECT_EQ(Cst_OptionIndexOf(u"-12", &copies), -12);
  // A number field's value is its index, unchanged: 40 reads back as 40.
  EXPECT_EQ(Cst_OptionValueAt(&copies, 40), 40);
  // "DefaultPaper" is the paper of the locale.
  char szKey[33] = {};
  // The key buffer holds up to 33 chars, the terminator included.
  Ui_GetLocaleDefaultPaperKey(g_pDeviceModel, szKey, sizeof(szKey));
  OptionValueRow *pPapers = RowOf(u"PaperSize").pOptions;
  // The locale's paper key must be present in the PaperSize list, or the comparison below would
  // have no entry to compare with.
  ASSERT_GE(Cst_FindListOption(pPapers, szKey), 0) << szKey;
  EXPECT_EQ(Cst_OptionValueAt(&RowOf(u"PaperSize"), Cst_OptionIndexOf(u"DefaultPaper", &RowOf(u"PaperSize"))),
            Cst_ListRow(pPapers, Cst_FindListOption(pPapers, szKey))->nValue);
  // The option row is found with any letter case in either keyword, and the row keeps its stored
  // spelling, "TwoStaplesLeft".
  ASSERT_NE(Cst_FindOptionRow("staple_op", "twostaplesleft"), nullptr);
  EXPECT_STREQ(Cst_FindOptionRow("staple_op", "twostaplesleft")->szKey, "TwoStaplesLeft");
  EXPECT_EQ(Cst_FindOptionRow("Staple_op", "Nowhere"), nullptr);
}

// The option list of a feature keyword: the device model's own lists
// first, then the compiled-in ones; letters compared without regard to case
// at every position.
TEST_F(ConstraintTest, FindsEachFeaturesOptionListByKeyword) {
  const DeviceModel &m = *g_pDeviceModel;
  // Casts a model list of any element type to OptionValueRow*, so it can be compared with what the
  // finder returns.
  auto rows = [](auto *p) { return reinterpret_cast<OptionValueRow *>(p); };
  const struct {
    const char *feature;
    OptionValueRow *list;
  } kModelCases[] = {
      {"PaperSize", rows(m.PaperSizeList)},         {"papersize", rows(m.PaperSizeList)},
      {"OUTPAPERSIZE", rows(m.OutPaperSizeList)},   {"InTray", rows(m.InTrayList)},
      {"FCoverTray", m.FCoverTrayList},             {"bCoverTray", m.BCoverTrayList},
      {"SeparatePageTray", m.SeparatePageTrayList}, {"OHPIntTray", m.OHPIntTrayList},
      {"PIFrontCover_op", m.PIFrontCoverList},      {"PIBackCover_op", m.PIBackCoverList},
      {"MediaType", rows(m.MediaTypeList)},         {"mediatype_tray3", rows(m.MediaTypeList)},
      {"MediaType_Manual", rows(m.MediaTypeList)},  {"Resolution", rows(m.ResolutionList)},
      {"Combination_op", rows(m.CombinationList)},  {"Staple_op", rows(m.StapleList)},
      {"HolePunch_op", rows(m.HolePunchList)},      {"Folding_op", rows(m.FoldingList)},
      {"OutputTray", rows(m.OutputTrayList)},       {"OutputOrder", rows(m.OutputOrderList)},
      {"Collate", rows(m.CollateList)},             {"PaperArrangement", rows(m.PaperArrangementList)},
      {"NME_Density", m.NmeDensityList},            {"OHP_Interleave_op", rows(m.OhpInterleaveList)},
      {"BindingEdge_MFP", m.BindingEdgeMfpList},
  };
  for (const auto &c : kModelCases) {
    SCOPED_TRACE(c.feature);
    EXPECT_EQ(Cst_FindFeatureOptionList(c.feature, &m), c.list);
    // With no model, no model list can be returned, even for a keyword whose list the model holds.
    EXPECT_EQ(Cst_FindFeatureOptionList(c.feature, nullptr), nullptr);  // no model, none of its lists
  }
  const char *kCompiled[] = {"Orientation",   "Zoom",          "SelectColor_RB",   "ColAdj_Object",
                             "UserPaper_Unit", "BindShift_Unit", "ImgShiftPrn_Unit", "Paper_Unit",
                             "BindingEdge_PRN_Portrait", "BindingEdge_PRN_Landscape", "Nup_op",
                             "DoubleSides", "ColorSetting", "Text_RGBColorMatch", "Graph_Halftone",
                             "Img_RGBGray", "RGBProf", "Graph_RGBProf", "Text_Destination",
                             "EdgeType_op", "SelectColor", "TwoColors", "Pattern", "ImageCompression",
                             "FontDownload"};
  std::vector<OptionValueRow *> seen;
  for (const char *feature : kCompiled) {
    SCOPED_TRACE(feature);
    OptionValueRow *pList = Cst_FindFeatureOptionList(feature, &m);
    ASSERT_NE(pList, nullptr);
    // Compiled-in lists do not depend on the model: the same pointer is returned with a model or
    // without one.
    EXPECT_EQ(Cst_FindFeatureOptionList(feature, nullptr), pList);
    std::string swapped(feature);  // every letter in the other case
    for (char &ch : swapped) {
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      else if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    }
    EXPECT_EQ(Cst_FindFeatureOptionList(swapped.c_str(), &m), pList) << swapped;
    // No two compiled-in keywords share a list.
    for (OptionValueRow *p : seen) EXPECT_NE(p, pList);  // each keyword has its own list
    seen.push_back(pList);
  }
  // Prefixes, extended forms, an empty keyword and a leading underscore all miss: only the whole
  // keyword matches.
  for (const char *feature : {"", "P", "PaperSizes", "PaperSiz", "Orientations", "Zoo", "Unknown", "_PaperSize"}) {
    SCOPED_TRACE(feature);
    EXPECT_EQ(Cst_FindFeatureOptionList(feature, &m), nullptr);
  }
  EXPECT_EQ(Cst_FindFeatureOptionList(nullptr, &m), nullptr);
}

// The finder the rule binding uses answers as Cst_FindFeatureRow does: the
// first row in table order, rows behind one without a keyword out of reach,
// the option checked only where both name one, keywords outside the ASCII
// range, and on a four-edge binding device the binding-edge row for all its
// names.
TEST_F(ConstraintTest, TheRowFinderAnswersAsTheRowLookup) {
  // Copies at most CST_ANSI_KEYWORD_SIZE - 1 units into the zero-filled buffer, so every keyword
  // stays terminated and a longer one is cut short.
  auto set = [](WCHAR (&sz)[CST_ANSI_KEYWORD_SIZE], const char16_t *psz) {
    memset(sz, 0, sizeof sz);
    for (int i = 0; psz[i] && i < CST_ANSI_KEYWORD_SIZE - 1; ++i) sz[i] = psz[i];
  };
  const struct {
    const char16_t *feature, *item;
    int32_t control;
  } kRows[] = {
      {u"Orientation", u"Portrait", 1},  {u"Orientation", u"Landscape", 2}, {u"Orientation", u"", 3},
      {u"Collate", u"", 4},              {u"\u00c9clat", u"", 5},            {u"collate", u"", 7},
      {u"BindingEdge_MFP", u"", CST_BINDING_EDGE_CONTROL},                  {u"", u"", 8},
      {u"Hidden", u"", 9},
  };
  // One extra row is left value-initialised; its empty feature keyword marks the end of the table
  // for both finders.
  std::vector<FeatureRow> rows(std::size(kRows) + 1);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    set(rows[i].szFeature, kRows[i].feature);
    set(rows[i].szItem, kRows[i].item);
    rows[i].nControl = kRows[i].control;
  }
  const char16_t *kFeatures[] = {u"Orientation", u"Collate", u"collate", u"COLLATE", u"\u00c9clat", u"Hidden",
                                 u"BindingEdge_MFP", u"BindingEdge_PRN_Portrait", u"BindingEdge_PRN_Landscape",
                                 u"BindingEdge_PS", u"Missing", u"O", u""};
  const char16_t *kOptions[] = {nullptr, u"", u"Portrait", u"Landscape", u"Sideways"};
  // Both finders are run on both device kinds, over the fixture rows and the shipped table, for
  // every feature and option pair listed.
  for (int bFourEdge : {0, 1}) {
    g_pDeviceModel->BindingEdge = bFourEdge;
    const FeatureRow *pFixture = rows.data();
    const FeatureRow *pShipped = g_pFeatureRows;
    for (const FeatureRow *pRows : {pFixture, pShipped}) {
      const FeatureRowFinder finder(pRows, g_pDeviceModel);
      for (size_t f = 0; f < std::size(kFeatures); ++f)
        for (size_t o = 0; o < std::size(kOptions); ++o)
          EXPECT_EQ(finder.find(kFeatures[f], kOptions[o]),
                    Cst_FindFeatureRow(pRows, kFeatures[f], kOptions[o], g_pDeviceModel))
              << bFourEdge << " " << f << " " << o;
      // Also checks each row's own feature and item keywords, up to the first row with an empty
      // feature.
      for (int i = 0; pRows[i].szFeature[0]; ++i)
        EXPECT_EQ(finder.find(pRows[i].szFeature, pRows[i].szItem),
                  Cst_FindFeatureRow(pRows, pRows[i].szFeature, pRows[i].szItem, g_pDeviceModel));
    }
  }
  const FeatureRowFinder finder(rows.data(), nullptr);
  // The answer is a row index: index 1 is Landscape.
  EXPECT_EQ(finder.find(u"Orientation", u"Landscape"), 1);
  EXPECT_EQ(finder.find(u"Orientation", u"Sideways"), 2);  // the row without an item takes any option
  EXPECT_EQ(finder.find(u"collate", nullptr), 5);
  EXPECT_EQ(finder.find(u"\u00c9clat", nullptr), 4);
  EXPECT_EQ(finder.find(u"Hidden", nullptr), -1);  // behind the row without a keyword
  EXPECT_EQ(finder.find(nullptr, nullptr), -1);
  // A finder built on a null table answers -1 for any keyword.
  EXPECT_EQ(FeatureRowFinder(nullptr, nullptr).find(u"Orientation", nullptr), -1);
}

TEST_F(ConstraintTest, BindsTheSettingsBeingEdited) {
  ResetSettings();
  OEMDEV &r = Record();
  DevOption &options = PrinterWide().Option;
  // Binds with no window and no changed control, so every row's value pointer is set from the
  // record and the printer-wide options.
  Cst_BindFeatureValues(nullptr, 0, g_pFeatureRows, &r, &options, nullptr, g_pDeviceOptionTable);
  const struct {
    const char16_t *feature;
    const void *member;
    int32_t type;
  } kCases[] = {{u"DoubleSides", &r.nDuplex, CST_TYPE_UINT8},     {u"Copies", &r.nCopies, CST_TYPE_UINT16},
                {u"InTray", &r.nDefaultSource, CST_TYPE_INT16},   {u"WM_Color", &r.WmkInfo.crColor, CST_TYPE_READ_ONLY},
                {u"BindingEdge_MFP", &r.nBinding, CST_TYPE_UINT8}, {u"EMFSpool", &options.bEMFSpool, CST_TYPE_INT16}};
  for (const auto &c : kCases) {
    EXPECT_EQ(RowOf(c.feature).pValue, c.member);
    EXPECT_EQ(RowOf(c.feature).nValueType, c.type);
  }
  EXPECT_EQ(RowOf(u"EMFSpool").bPrinterWide, 1);
  EXPECT_EQ(RowOf(u"Copies").bPrinterWide, 0);
  // OpFinisher is bound to slot 7 of the printer-wide option values.
  EXPECT_EQ(RowOf(u"OpFinisher").pValue, &options.nOptionValue[7]);
  // The monochrome brightness wins over the colour-adjust block.
  r.ColorAdjustMFP.nMatchSettings = 1;
  r.ColorAdjustMFP.nMatchType = 1;
  Cst_BindFeatureValues(nullptr, 0, g_pFeatureRows, &r, &options, nullptr, g_pDeviceOptionTable);
  EXPECT_EQ(RowOf(u"ColAdj_Brightness").pValue, &r.nMonoBrightness);
  // Saturation still comes from the colour-adjust block; only brightness is moved to the
  // monochrome member.
  EXPECT_EQ(RowOf(u"ColAdj_Saturation").pValue, &r.ColorAdjustMFP.EachPhoto.Match.nSaturation);
  // In device-option mode no member of the record is bound.
  Cst_BindFeatureValues(nullptr, 0, g_pFeatureRows, nullptr, &options, nullptr, g_pDeviceOptionTable);
  EXPECT_EQ(RowOf(u"Staple").pValue, nullptr);
  EXPECT_EQ(RowOf(u"OpFinisher").nValueType, CST_TYPE_OPTION);
  // The device option keeps its printer-wide binding even when no record is given.
  EXPECT_NE(RowOf(u"OpFinisher").pValue, nullptr);
}

// The media features follow the automatic tray while the automatic-tray
// dialog is open, whatever tray the settings name.
TEST_F(ConstraintTest, MediaFeaturesFollowTheOpenMediaDialog) {
  ResetSettings();
  OEMDEV &r = Record();
  // The test depends on media-type detail; without it, the tray-based binding checked below is not
  // expected.
  ASSERT_TRUE(g_pDeviceModel->MediaTypeDetail);
  r.nDefaultSource = 257;  // tray 1, the first after the automatic one
  Cst_BindFeatureValues(nullptr, 0, g_pFeatureRows, &r, nullptr, nullptr, g_pDeviceOptionTable);
  EXPECT_EQ(RowOf(u"MediaType").pValue, &r.PTInfoEach[0].nPaperType2);
  // Setting the automatic-tray mode and binding again rebinds MediaType to the automatic tray's
  // record, although nDefaultSource still names tray 1.
  g_MediaDialogMode = MEDIA_DIALOG_AUTO_TRAY;
  Cst_BindFeatureValues(nullptr, 0, g_pFeatureRows, &r, nullptr, nullptr, g_pDeviceOptionTable);
  EXPECT_EQ(RowOf(u"MediaType").pValue, &r.PTInfoAuto.nPaperType2);
  g_MediaDialogMode = MEDIA_DIALOG_PAPER_SETTING;
  Cst_BindFeatureValues(nullptr, 0, g_pFeatureRows, &r, nullptr, nullptr, g_pDeviceOptionTable);
  // Any other dialog mode falls back to the tray that the settings name.
  EXPECT_EQ(RowOf(u"MediaType").pValue, &r.PTInfoEach[0].nPaperType2);
  // The global mode is cleared so later tests bind as if no media dialog were open.
  g_MediaDialogMode = 0;
}

// In the Custom Paper Setting dialog the paper's width and length are those
// of the entry selected in its list, for a change of a control only.
TEST_F(ConstraintTest, CustomPaperSizesBindToTheSelectedEntry) {
  ResetSettings();
  DialogSpec spec;
  // The dialog holds only the custom paper list; its entries are what the binding reads.
  spec.items = {{kListBox, nullptr, u"", UI_CUSTOM_PAPER_LIST, WS_CHILD | WS_VISIBLE, 5, 5, 80, 40}};
  const std::vector<BYTE> bytes = BuildTemplate(spec, false);
  HWND hDlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(hDlg, nullptr);
  CustomPaperEntry entries[2] = {};
  entries[1].nWidth = 210000;
  entries[1].nLength = 297000;
  for (CustomPaperEntry &entry : entries) {
    const LRESULT i = SendDlgItemMessageW(hDlg, UI_CUSTOM_PAPER_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    // Each entry's address is stored as its item data, which is where the bound width and length
    // pointers come from.
    SendDlgItemMessageW(hDlg, UI_CUSTOM_PAPER_LIST, LB_SETITEMDATA, i, reinterpret_cast<LPARAM>(&entry));
  }
  // Entry 1 is selected, the one with non-zero sizes.
  g_nCustomPaperSelection = 1;
  PageWorkArea work = {};
  // A non-zero control id (1555) marks the binding as a control change rather than initialisation.
  Cst_BindFeatureValues(hDlg, 1555, g_pFeatureRows, &Record(), &PrinterWide().Option, &work, g_pDeviceOptionTable);
  EXPECT_EQ(RowOf(u"Paper_Width").pValue, &entries[1].nWidth);
  EXPECT_EQ(RowOf(u"Paper_Length").pValue, &entries[1].nLength);
  // Reading through the bound pointer with the row's type gives back entry 1's length, 297000.
  EXPECT_EQ(Cst_ReadFeatureValue(RowOf(u"Paper_Length").pValue, &RowOf(u"Paper_Length")), 297000);
  EXPECT_EQ(RowOf(u"Paper_Width").bPrinterWide, 1);
  // Initialisation (no control) and a window without the list bind nothing.
  Cst_BindFeatureValues(hDlg, 0, g_pFeatureRows, &Record(), &PrinterWide().Option, &work, g_pDeviceOptionTable);
  EXPECT_EQ(RowOf(u"Paper_Width").pValue, nullptr);
  g_nCustomPaperSelection = -1;
  // A selection of -1 names no entry, so nothing is bound even for a control change.
  Cst_BindFeatureValues(hDlg, 1555, g_pFeatureRows, &Record(), &PrinterWide().Option, &work, g_pDeviceOptionTable);
  EXPECT_EQ(RowOf(u"Paper_Width").pValue, nullptr);
  DestroyWindow(hDlg);
}

// A control is enabled by its own style: a page not shown yet enables the
// controls it will show, and a control the page hides stays hidden.
TEST_F(ConstraintTest, EnablingAControlKeepsWhatThePageHides) {
  DialogSpec spec;
  spec.style = DS_SETFONT | WS_POPUP;  // not shown yet
  spec.items = {{kButton, nullptr, u"", 1014, WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX, 5, 5, 40, 10},
                {kButton, nullptr, u"", 1018, WS_CHILD | WS_DISABLED | BS_AUTOCHECKBOX, 5, 20, 40, 10}};
  const std::vector<BYTE> bytes = BuildTemplate(spec, false);
  HWND hDlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(hDlg, nullptr);
  // Control 1014 has WS_VISIBLE, so it is enabled although the dialog is not shown, and the call
  // returns 1.
  EXPECT_EQ(Cst_EnableControlByFeature(hDlg, 100, 1014, g_pFeatureRows, TRUE), 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1014)));
  // Control 1018 lacks WS_VISIBLE: the call still returns 1, but the control stays disabled.
  EXPECT_EQ(Cst_EnableControlByFeature(hDlg, 100, 1018, g_pFeatureRows, TRUE), 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1018)));
  // This change to the shared table lasts until TearDown frees it.
  g_pFeatureRows[Row(u"Collate")].bDisabled = 1;
  // With the Collate row disabled, the call for 1014 returns 0 and leaves it disabled.
  EXPECT_EQ(Cst_EnableControlByFeature(hDlg, 100, 1014, g_pFeatureRows, TRUE), 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1014)));
  DestroyWindow(hDlg);
}

TEST_F(ConstraintTest, AFourEdgeDeviceReKeysTheBindingEdge) {
  ResetSettings();
  OEMDEV &r = Record();
  g_pDeviceModel->BindingEdge = 1;
  r.nOrientation = DMORIENT_LANDSCAPE;
  Cst_BindFeatureValues(nullptr, 0, g_pFeatureRows, &r, nullptr, nullptr, g_pDeviceOptionTable);
  // On a four-edge device the portrait keyword finds the binding-edge row, whatever keyword the
  // row holds at the time.
  const FeatureRow &edge = g_pFeatureRows[Row(u"BindingEdge_PRN_Portrait")];
  EXPECT_EQ(std::u16string(edge.szFeature), u"BindingEdge_PRN_Landscape");
  EXPECT_EQ(edge.pValue, &r.nBinding);
  const char *const keys[] = {"LongEdgeTop", "LongEdgeBottom", "ShortEdgeLeft", "ShortEdgeRight"};
  // The row has exactly four options in this order; a fifth index returns null.
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(Cst_ListRow(edge.pOptions, i)->szKey, keys[i]);
  EXPECT_EQ(Cst_ListRow(edge.pOptions, 4), nullptr);
  // A layout whose sheet has no orientation of its own (n-up index 6) keeps
  // the portrait keyword and stays unbound for the pass.
  r.bNup = 1;
  r.nNup = 6;
  Cst_BindFeatureValues(nullptr, 0, g_pFeatureRows, &r, nullptr, nullptr, g_pDeviceOptionTable);
  EXPECT_EQ(std::u16string(edge.szFeature), u"BindingEdge_PRN_Portrait");
  EXPECT_EQ(edge.pValue, nullptr);
}

TEST_F(ConstraintTest, ReadsAndWritesByType) {
  FeatureRow row = {};
  uint8_t bytes[4];
  const struct {
    int32_t type;
    int written, read;
  } kCases[] = {{CST_TYPE_INT32, -70000, -70000}, {CST_TYPE_UINT8, 200, 200},  {CST_TYPE_INT16, -3, -3},
                {CST_TYPE_UINT16, 65000, 65000},  {CST_TYPE_INT8, -5, -5},     {CST_TYPE_OPTION, 7, 7},
                {CST_TYPE_READ_ONLY, 9, 0x01010101}, {11, 9, 0}};
  for (const auto &c : kCases) {
    // Each case starts from four bytes of 0x01, so a type that writes nothing leaves 0x01010101
    // behind.
    memset(bytes, 1, sizeof(bytes));
    row.nValueType = c.type;
    Cst_WriteFeatureValue(&row, bytes, c.written);
    EXPECT_EQ(Cst_ReadFeatureValue(bytes, &row), c.read) << c.type;
  }
  // A null value pointer reads as 0, whatever the type.
  EXPECT_EQ(Cst_ReadFeatureValue(nullptr, &row), 0);
}

TEST_F(ConstraintTest, SharedControlsResolveByTheirDialog) {
  HWND hWnd = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hWnd, nullptr);
  const struct {
    LONG_PTR dialog;
    WORD control;
    const char16_t *feature;
  } kCases[] = {{117, 1240, u"BindShift_Unit"}, {135, 1241, u"ImgShiftPrn_Unit"}, {115, 1240, u"Paper_Unit"},
                {151, 1241, u"UserPaper_Unit"}, {167, 1904, u"SaveEasy_Sharing"}, {168, 1904, u"EditEasy_Sharing"},
                {164, 1003, u"MediaType"}};
  for (const auto &c : kCases) {
    // The owning window's id picks the dialog, which decides which feature a shared control id
    // belongs to: 1240 is BindShift_Unit under 117 but Paper_Unit under 115.
    SetWindowLongPtrW(hWnd, GWLP_ID, c.dialog);
    const int n = Cst_FindChangedFeatureRow(hWnd, c.control);
    ASSERT_NE(n, CST_NO_OPTION) << c.dialog;
    EXPECT_EQ(std::u16string(g_pFeatureRows[n].szFeature), c.feature) << c.dialog;
  }
  SetWindowLongPtrW(hWnd, GWLP_ID, 101);
  // Under dialog 101, control 1240 maps to no feature.
  EXPECT_EQ(Cst_FindChangedFeatureRow(hWnd, 1240), CST_NO_OPTION);
  DestroyWindow(hWnd);
}

}  // namespace

namespace {

TEST_F(ConstraintTest, TheShippedRulesBindToRows) {
  ConstraintFileHeader header = {};
  // Loads the rule file that ships with the tests, from the test binary directory, not a fixture
  // file.
  Cst_LoadRuleFilePath(TestWinPath(TestBinDir() + "/TAVLIN_C.XDT").c_str(), reinterpret_cast<BYTE *>(&header));
  Cst_BindRules();
  ASSERT_GT(g_nCstRules, 0);
  ASSERT_EQ(g_nCstRuleMap, g_nCstRules);
  int32_t nGrouped = 0;
  for (const ConstraintGroup &group : g_CstGroups) nGrouped += group.nCount;
  // Every shipped rule falls into exactly one group.
  EXPECT_EQ(nGrouped, g_nCstRules);
  for (int32_t i = 0; i < g_nCstRules; ++i) {
    EXPECT_FALSE(g_pCstRules[i].bAbsent) << i;
    for (int32_t t = 0; t < g_pCstRuleMap[i].nTerms; ++t) EXPECT_GE(g_pCstRuleMap[i].pTermRows[t], 0) << i;
    // Hint rules have no target, so only the other kinds must bind one.
    if (g_pCstRules[i].nKind != CST_KIND_HINT) {
      EXPECT_GE(Cst_GetRuleTargetRow(FALSE, i), 0) << i;
    }
  }
}

}  // namespace
