// The rule compiler: the written layout, the order of the kinds' runs and the
// refused sources, each with its line.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rule_file.h"
#include "rulec.h"
#include "testing/rule_fixture.h"

namespace {

// The compiled file read back.
struct Decoded {
  ConstraintFileHeader header = {};
  std::vector<ConstraintRuleRecord> rules;
  std::vector<ConstraintTerm> terms;
  std::vector<int32_t> items;
  std::vector<ConstraintActionPair> pairs;
};

template <typename T>
std::vector<T> ReadArray(const std::vector<uint8_t>& bytes, uint32_t offset, int32_t count) {
  std::vector<T> out(count);
  EXPECT_LE(offset + count * sizeof(T), bytes.size());
  if (count > 0) memcpy(out.data(), bytes.data() + offset, count * sizeof(T));
  return out;
}

Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  if (bytes.size() < sizeof(d.header)) {
    ADD_FAILURE() << "no header";
    return d;
  }
  memcpy(&d.header, bytes.data(), sizeof(d.header));
  d.rules = ReadArray<ConstraintRuleRecord>(bytes, d.header.dwRules, d.header.nRules);
  d.terms = ReadArray<ConstraintTerm>(bytes, d.header.dwTerms, d.header.nTerms);
  d.items = ReadArray<int32_t>(bytes, d.header.dwItems, d.header.nItems);
  d.pairs = ReadArray<ConstraintActionPair>(bytes, d.header.dwPairs, d.header.nPairs);
  return d;
}

std::string Narrow(const char16_t (&text)[CST_KEYWORD_CCH]) {
  std::string out;
  for (char16_t c : text) {
    if (!c) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string CompileError(const std::string& source, bool with_device = true) {
  rulec::Options options;
  options.source_name = "t.rules";
  if (with_device) options.device = ShippedDeviceDescription();
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(rulec::Compile(source, options, &out, &error)) << source;
  EXPECT_TRUE(out.empty());
  return error;
}

TEST(RuleCompiler, WritesTheFileLayout) {
  const Decoded d = Decode(BuildRuleFixture(
      "version \"3.10.2\"\n"
      "change  # stapling needs the finisher\n"
      "  when OpFinisher = DisOpFinisher and (Staple != Off or Copies >= 2)\n"
      "  target Staple\n"
      "  value Off\n"
      "  enable\n"
      "  question 40\n"
      "  tooltip 41\n"
      "end\n"
      "forbid\n"
      "  when MediaType = Thick4\n"
      "  target Orientation/Landscape\n"
      "  value Landscape\n"
      "  warning 50\n"
      "end\n"));
  const ConstraintFileHeader& h = d.header;
  EXPECT_STREQ(h.szSection, "Ver_Cst");
  EXPECT_STREQ(h.szVersion, "3.10.2");
  ASSERT_EQ(h.nRules, 2);
  EXPECT_EQ(h.dwRules, 240u);
  EXPECT_EQ(h.nTerms, 4);
  EXPECT_EQ(h.dwTerms, 240u + 2 * 292);
  EXPECT_EQ(h.nItems, 8);
  EXPECT_EQ(h.dwItems, h.dwTerms + 4 * 132);
  EXPECT_EQ(h.nPairs, 4);
  EXPECT_EQ(h.dwPairs, h.dwItems + 8 * 4);

  const ConstraintRuleRecord& change = d.rules[0];
  EXPECT_EQ(change.nKind, CST_KIND_CHANGE);
  EXPECT_EQ(change.nTerms, 3);
  EXPECT_EQ(change.nItems, 6);
  EXPECT_EQ(change.nPairs, 3);
  EXPECT_EQ(Narrow(change.Target.szFeature), "Staple");
  EXPECT_EQ(Narrow(change.Target.szOption), "");
  EXPECT_EQ(Narrow(change.Value.szFeature), "Staple");
  EXPECT_EQ(Narrow(change.Value.szOption), "Off");
  EXPECT_EQ(Narrow(d.rules[1].Target.szOption), "Landscape");

  const struct {
    const char *feature, *option;
    int32_t compare;
  } kTerms[] = {{"OpFinisher", "DisOpFinisher", CST_CMP_EQUAL},
                {"Staple", "Off", CST_CMP_NOT_EQUAL},
                {"Copies", "2", CST_CMP_GREATER_EQUAL},
                {"MediaType", "Thick4", CST_CMP_EQUAL}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Narrow(d.terms[i].szFeature), kTerms[i].feature) << i;
    EXPECT_EQ(Narrow(d.terms[i].szOption), kTerms[i].option) << i;
    EXPECT_EQ(d.terms[i].nCompare, kTerms[i].compare) << i;
  }
  // Term numbers count from each rule's own first term.
  EXPECT_EQ(d.items, (std::vector<int32_t>{0, 1, 2, CST_ITEM_OR, CST_ITEM_AND, CST_ITEM_END, 0, CST_ITEM_END}));
  ASSERT_EQ(d.pairs.size(), 4u);
  EXPECT_EQ(d.pairs[0].nCode, CST_ACT_ENABLE);
  EXPECT_EQ(d.pairs[1].nCode, CST_ACT_QUESTION);
  EXPECT_EQ(d.pairs[1].nArgument, 40);
  EXPECT_EQ(d.pairs[2].nCode, CST_ACT_TOOLTIP);
  EXPECT_EQ(d.pairs[3].nCode, CST_ACT_WARNING);
}

TEST(RuleCompiler, WritesEachKindAsOneRunInItsOrder) {
  const Decoded d = Decode(BuildRuleFixture(
      "reset\n  target Staple\n  enable\nend\n"
      "forbid\n  when Staple = On\n  target Nup\n  value On\n  warning 5\nend\n"
      "change\n  when Copies = 1\n  target Collate\n  value CollateOFF\n  enable\nend\n"
      "hint\n  when Staple = On\n  hints 7 8 9\nend\n"
      "change\n  when Copies > 2\n  target Collate\n  value CollateON\nend\n"));
  ASSERT_EQ(d.rules.size(), 5u);
  const int32_t kinds[] = {CST_KIND_CHANGE, CST_KIND_CHANGE, CST_KIND_FORBID, CST_KIND_HINT, CST_KIND_RESET};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(d.rules[i].nKind, kinds[i]) << i;
  // The first change rule keeps its place before the second; the terms follow
  // the rules' new order.
  EXPECT_EQ(Narrow(d.rules[0].Value.szOption), "CollateOFF");
  EXPECT_EQ(Narrow(d.rules[1].Value.szOption), "CollateON");
  EXPECT_EQ(Narrow(d.terms[0].szOption), "1");
  EXPECT_EQ(d.terms[1].nCompare, CST_CMP_GREATER);
  // A hint rule: one pair per number, no target; a reset rule: no condition.
  EXPECT_EQ(d.rules[3].nPairs, 3);
  EXPECT_EQ(Narrow(d.rules[3].Target.szFeature), "");
  EXPECT_EQ(d.rules[4].nTerms, 0);
  EXPECT_EQ(d.rules[4].nItems, 0);
  EXPECT_EQ(d.header.szSection[0], 0);  // no version: the library keeps its own
}

TEST(RuleCompiler, AcceptsTheKeywordsTheDriverBinds) {
  // Device options, the binding-edge names, empty options, radio choices,
  // negative numbers and the locale's default paper all compile.
  EXPECT_FALSE(BuildRuleFixture("change\n"
                                "  when OpPunchKit != DisOpPunchKit and BindingEdge_PRN_Landscape = \"\"\n"
                                "  target InTray\n"
                                "  value InTrayManual\n"
                                "end\n"
                                "change\n"
                                "  when Orientation = Landscape and ImgShiftPrn_FrontH < -5 and PaperSize = DefaultPaper\n"
                                "  target Orientation/Portrait\n"
                                "  value Portrait\n"
                                "end\n")
                   .empty());
}

TEST(RuleCompiler, TheLayoutListsAreTheLibrarysOwn) {
  // Print type, n-up (rows of 146 bytes) and the four-edge binding lists
  // need no device description; their choices are checked all the same.
  rulec::Options options;
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(rulec::Compile("forbid\n  when Nup_op = 3x3 and BindingEdge_PRN_Portrait = ShortEdgeBottom\n"
                             "  target DoubleSides\n  value Booklet\nend\n"
                             "change\n  when BindingEdge_PRN_Landscape = ShortEdgeLeft\n  target Nup_op\n  value 4x4\nend\n",
                             options, &out, &error))
      << error;
  const struct {
    const char *when, *error;
  } kCases[] = {
      {"Nup_op = 3up", "t.rules:2: '3up' is not a choice of 'Nup_op'"},
      {"DoubleSides = Triplex", "t.rules:2: 'Triplex' is not a choice of 'DoubleSides'"},
      {"BindingEdge_PRN_Portrait = LongEdgeTop", "t.rules:2: 'LongEdgeTop' is not a choice of 'BindingEdge_PRN_Portrait'"},
  };
  for (const auto &c : kCases)
    EXPECT_EQ(CompileError(std::string("change\n  when ") + c.when + "\n  target Staple\n  value Off\nend\n", false),
              c.error);
}

TEST(RuleCompiler, TwentyValuesAtOnceAreTheLimit) {
  auto nested = [](int depth) {
    std::string when;
    for (int i = 0; i < depth - 1; ++i) when += "Copies = 1 and (";
    when += "Copies = 1" + std::string(depth - 1, ')');
    return "change\n  when " + when + "\n  target Rotate180\n  value On\nend\n";
  };
  EXPECT_FALSE(BuildRuleFixture(nested(20)).empty());
  EXPECT_EQ(CompileError(nested(21)),
            "t.rules:2: the condition needs more than 20 values at once; bracket it differently");
}

TEST(RuleCompiler, RefusesWithTheLine) {
  const std::string head = "version \"1\"\n\nchange\n";
  const struct {
    const char* body;
    const char* error;
  } kCases[] = {
      {"  when Stapler = On\n", "t.rules:4: unknown feature 'Stapler': neither a constrained control nor a device option"},
      {"  when OptionSetting = On\n",
       "t.rules:4: unknown feature 'OptionSetting': neither a constrained control nor a device option"},
      {"  when staple = On\n", "t.rules:4: unknown feature 'staple': neither a constrained control nor a device option"},
      {"  when Staple = Yes\n", "t.rules:4: 'Yes' is not a choice of 'Staple'"},
      {"  when OpFinisher = EnaOpPunchKit\n", "t.rules:4: 'EnaOpPunchKit' is not a choice of 'OpFinisher'"},
      {"  when Copies = 12.3\n",
       "t.rules:4: number '12.3' of 'Copies' has a decimal point: only whole numbers are read"},
      {"  when Copies = many\n", "t.rules:4: 'Copies' is a number field: 'many' is not a whole number"},
      {"  when Orientation = Sideways\n", "t.rules:4: feature 'Orientation' has no button for the choice 'Sideways'"},
      {"  when UserSetting = On\n", "t.rules:4: feature 'UserSetting' has no list of choices"},
      {"  when Staple = On and\n", "t.rules:4: the condition ends where a term is expected"},
      {"  when (Staple = On\n", "t.rules:4: a bracket is not closed"},
      {"  when Staple On\n", "t.rules:4: a term is 'Feature OPERATOR Option' (operators = != < > <= >=) after 'Staple'"},
      {"  when Staple == On\n", "t.rules:4: a term is 'Feature OPERATOR Option' (operators = != < > <= >=) after 'Staple'"},
      {"  when and Staple = On\n", "t.rules:4: 'and' where a term 'Feature = Option' is expected"},
      {"  when Staple = On\n  target Staple\n  value On\n  warning 5\nend\n",
       "t.rules:7: 'warning' has no use (in a change rule)"},
      {"  when Staple = On\n  target Staple\n  value On\n  question 1\nend\n",
       "t.rules:7: '1' is not a message entry (2 to 998; 0 and 1 are the caption and heading)"},
      {"  when Staple = On\n  target Staple\nend\n", "t.rules:3: the change rule has no 'value'"},
      {"  when Staple = On\n  value On\n", "t.rules:5: 'value' comes after the target (in a change rule)"},
      {"  when Staple = On\n  target Staple\n  value On\n", "t.rules:3: the change rule has no 'end'"},
      {"  when Staple = On\n  target Copies\n  value 1.5\n",
       "t.rules:6: number '1.5' of 'Copies' has a decimal point: only whole numbers are read"},
      {"  when AVeryLongFeatureKeywordOfThirtyTwo = On\n",
       "t.rules:4: feature 'AVeryLongFeatureKeywordOfThirtyTwo' is longer than 31 characters"},
      {"  fold\n",
       "t.rules:4: unknown rule line 'fold' (expected when, target, value, enable, question, warning, tooltip, hints or end)"},
  };
  for (const auto& c : kCases) EXPECT_EQ(CompileError(head + c.body), c.error) << c.body;
  EXPECT_EQ(CompileError("version \"1.2\"\nversion \"1.3\"\n"), "t.rules:2: the version is given twice");
  EXPECT_EQ(CompileError("rule\n"),
            "t.rules:1: unknown statement 'rule' (expected change, forbid, hint, reset, version or device)");
  EXPECT_EQ(CompileError("change\n  when Staple = On\n  target Staple\n  value On\nend\ndevice \"TAVLIN_D.XDT\"\n"),
            "t.rules:6: the device line comes once, before the first rule");
}

TEST(RuleCompiler, WithoutADeviceDescriptionOnlyItsOwnListsServe) {
  EXPECT_EQ(CompileError("change\n  when OpFinisher = DisOpFinisher\n  target Staple\n  value Off\nend\n", false),
            "t.rules:2: unknown feature 'OpFinisher': neither a constrained control nor a device option (no device "
            "description given)");
  EXPECT_EQ(CompileError("change\n  when PaperSize = A4\n  target Staple\n  value Off\nend\n", false),
            "t.rules:2: feature 'PaperSize' has no list of choices (no device description given)");
  rulec::Options options;
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(rulec::Compile("change\n  when Staple = On and Copies > 1\n  target Rotate180/\n  value On\nend\n", options,
                             &out, &error))
      << error;
}

}  // namespace
