// tavlin rules: the shipped rule file listed with its texts, and damaged
// files listed as the library takes them.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rule_file.h"
#include "tavlin_run.h"
#include "testing/rule_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

class TavlinRules : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlin-rules-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override { RemoveTree(home_); }
  bool Has(const TavlinResult &r, const std::string &line) {
    return std::find(r.out.begin(), r.out.end(), line) != r.out.end();
  }
  std::string home_;
};

TEST_F(TavlinRules, ListsTheShippedRulesWithTheirTexts) {
  const TavlinResult r = RunTavlin(home_, "rules");
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_TRUE(Has(r, "version = \"1.0.1\""));
  EXPECT_TRUE(Has(r, "group change: first 0, count 17"));
  EXPECT_TRUE(Has(r, "group reset: first 50, count 3"));
  EXPECT_TRUE(Has(r, "  when OpFinisher = DisOpFinisher and (OutputTray = FinisherTray1 or OutputTray = FinisherTray2)"));
  EXPECT_TRUE(Has(r, "  question 20 \"- Staple: Off (no finisher is installed)\""));
  EXPECT_TRUE(Has(r, "  target InTray"));
  // The print-type families: the duplex unit, one-sided media, posters.
  for (const char *line : {
           "  when OpDuplex = DisOpDuplex",
           "  question 25 \"- Print Type: 1-Sided (no duplex unit is installed)\"",
           "  tooltip 42 \"2-sided printing and booklets need the duplex unit (Configure page).\"",
           "  warning 40 \"- 2-sided printing is not available for envelopes, transparencies and Thick 4 media.\"",
           "  question 26 \"- Print Type: 1-Sided (envelopes, transparencies and Thick 4 media are printed on one side)\"",
           "  when Nup = On and (Nup_op = 2x2 or Nup_op = 3x3 or Nup_op = 4x4)",
           "  when Nup = On and (Nup_op = 2x2 or Nup_op = 3x3 or Nup_op = 4x4) and DoubleSides != Simplex",
           "  warning 41 \"- A poster cannot be printed 2-sided.\"",
           "  value Simplex",
           // The punch positions of the installed kit.
           "  when OpPunchKit = OpPunchKit2 and (HolePunch_op = TwoHolesLeft or HolePunch_op = FourHolesLeft)",
           "  warning 46 \"- The installed punch kit punches 3 holes.\"",
           "  tooltip 47 \"The installed punch kit punches 4 holes (Configure page).\"",
       })
    EXPECT_TRUE(Has(r, line)) << line;
  // Every message a shipped rule names has its text.
  for (const std::string &line : r.out) EXPECT_EQ(line.find("(no text)"), std::string::npos) << line;
  for (const std::string &line : r.out) EXPECT_EQ(line.find("absent"), std::string::npos) << line;
}

TEST_F(TavlinRules, DamagedFilesListAsTheLibraryTakesThem) {
  std::vector<uint8_t> good = BuildRuleFixture(
      "change\n  when Staple = On or Copies > 1\n  target Rotate180\n  value On\n  question 20\nend\n"
      "forbid\n  when Staple = On\n  target Nup\n  value On\n  warning 20\nend\n");
  ASSERT_FALSE(good.empty());
  const std::string path = home_ + "/rules.xdt";
  auto listed = [&](const std::vector<uint8_t> &bytes) {
    EXPECT_TRUE(WriteXdtBytes(path, bytes));
    const TavlinResult r = RunTavlin(home_, "rules '" + path + "'");
    EXPECT_EQ(r.exitCode, 0);
    return r;
  };
  // A short file: no rules.
  EXPECT_TRUE(Has(listed(std::vector<uint8_t>(good.begin(), good.begin() + 60)), "rules = 0"));
  // Counts past the end: only what the file holds, the rest absent.
  std::vector<uint8_t> counts = good;
  const int32_t many = 1000000;
  memcpy(counts.data() + offsetof(ConstraintFileHeader, nRules), &many, 4);
  const TavlinResult r = listed(counts);
  EXPECT_FALSE(Has(r, "rules = 1000000"));
  // An expression that reads past its own terms is absent; one without its
  // end never holds.
  std::vector<uint8_t> items = good;
  ConstraintFileHeader header;
  memcpy(&header, good.data(), sizeof(header));
  const int32_t end = 0;
  memcpy(items.data() + header.dwItems + 3 * 4, &end, 4);  // 1017 of the first rule replaced by term 0
  const TavlinResult r2 = listed(items);
  EXPECT_TRUE(Has(r2, "  when (never holds: the expression does not end well)"));
  EXPECT_TRUE(Has(r2, "rule 1 forbid"));
  // A file that is not there is refused on the command line.
  const TavlinResult missing = RunTavlin(home_, "rules '" + home_ + "'/none.xdt");
  EXPECT_NE(missing.exitCode, 0);
}

}  // namespace
