// tavlin record: one "name = value" line per member, the values formatted by
// type, and one-line errors.
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oemdev_members.h"
#include "testing/xdt_fixture.h"

namespace {

// Exit code and output lines of one program run; exitCode stays -1 when the program could not be
// started or did not exit normally.
struct Result {
  int exitCode;
  std::vector<std::string> lines;
};

// Runs the program with arguments (already quoted); stdout as lines, or stderr
// when asked.
Result RunTavlin(const std::string &args, bool errors = false) {
  // The program runs with a state folder of its own, never the user's.
  static const std::string home = std::string(::testing::TempDir()) + "tavlin_record_home";
  // Paths sit in single quotes so spaces survive the shell. The redirection order matters: "2>&1
  // >/dev/null" first points stderr at the pipe and only then discards stdout, so error mode reads
  // stderr alone.
  const std::string cmd = "TAVLIN_HOME='" + home + "' '" + std::string(TAVLIN_PATH) + "' " + args +
                          (errors ? " 2>&1 >/dev/null" : " 2>/dev/null");
  Result r = {-1, {}};
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return r;
  std::string line;
  // Reads byte by byte and splits on '\n' only; a '\r' would stay part of the line.
  for (int c; (c = fgetc(f)) != EOF;) {
    if (c == '\n') {
      r.lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  // Keeps a last line that has no trailing newline.
  if (!line.empty()) r.lines.push_back(line);
  const int status = pclose(f);
  // A run ended by a signal reports -1, so it fails both the zero and the nonzero checks below.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Matches a whole line exactly, so a prefix or trailing space does not count.
bool Has(const Result &r, const std::string &line) {
  for (const std::string &l : r.lines)
    if (l == line) return true;
  return false;
}

TEST(TavlinRecord, PrintsEveryMemberInOrder) {
  struct Case {
    const char *record;
    const RecordLayout *layout;
  };
  for (const Case &c : {Case{"OEMDEV", &g_OemDevLayout}, Case{"DevDMode", &g_DevDModeLayout},
                        Case{"DevOption", &g_DevOptionLayout}}) {
    Result r = RunTavlin(std::string("record ") + c.record);
    ASSERT_EQ(r.exitCode, 0) << c.record;
    // Asserted before the loop so that lines[i] is always in range.
    ASSERT_EQ(r.lines.size(), c.layout->cMembers) << c.record;
    for (uint32_t i = 0; i < c.layout->cMembers; ++i)
      EXPECT_EQ(r.lines[i].substr(0, r.lines[i].find(" = ")), c.layout->pMembers[i].szName) << c.record;
  }
}

TEST(TavlinRecord, FormatsValuesByType) {
  Result oemdev = RunTavlin("record OEMDEV");
  for (const char *line : {"dwSignature = \"SPLX\"", "szModelName = \"ZT7210\"", "nFormListPos = -1",
                           "hPrinter = 0", "PTInfoEach[9].nPaperWeight = 257", "CharRGBSc.szProfileName = \"sRGB\"",
                           "SubTTFontName[2] = \"Courier New\"", "SubTTFontNameNumber[0] = 489",
                           "SubTTFontNameNumber[3] = 1385", "WmkInfo.crColor = 255", "WmkInfo.szWmkTitle = \"\""})
    EXPECT_TRUE(Has(oemdev, line)) << line;
  // Byte arrays print as two digits per byte, so 73 zero bytes give a run of 146 '0' characters.
  EXPECT_TRUE(Has(oemdev, "bySecPassword = " + std::string(2 * 73, '0')));
  EXPECT_TRUE(Has(oemdev, "MiddleServer = " + std::string(2 * 4452, '0')));

  Result devDMode = RunTavlin("record DevDMode");
  EXPECT_TRUE(Has(devDMode, "HalftoneInfo[14] = 65534"));
  EXPECT_TRUE(Has(devDMode, "Option.TrayMedia[0].nSize = 1"));  // Letter, the en-US locale's paper
  EXPECT_TRUE(Has(devDMode, "szHostName = \"\""));
  EXPECT_TRUE(Has(RunTavlin("record DevOption"), "TrayMedia[9].nColor = 257"));
}

std::vector<std::string> GoldenLines(const char *pszName) {
  std::ifstream in(std::string(TAVLIN_SOURCE_DIR) + "/testing/golden/" + pszName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The defaults built from the shipped device description, reviewed once and
// kept as golden files (regenerate them with the same commands when the
// description changes on purpose).
TEST(TavlinRecord, DefaultsFromTheShippedDescriptionMatchTheGoldenFiles) {
  struct {
    const char *args;
    const char *golden;
  } cases[] = {{"record OEMDEV --codepage 932", "default_oemdev.txt"}, {"record DevOption", "default_devoption.txt"}};
  for (const auto &c : cases) {
    Result r = RunTavlin(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.args;
    std::vector<std::string> golden = GoldenLines(c.golden);
    ASSERT_FALSE(golden.empty()) << c.golden;
    EXPECT_EQ(r.lines, golden) << c.args;
  }
}

TEST(TavlinRecord, AnsiTextFollowsTheCodePage) {
  // Substitutes of Japanese faces from a description written in code page 932.
  const std::string xdt = std::string(::testing::TempDir()) + "tavlin_record_932.XDT";
  // The fixture gives three substitute records; the second and third carry Japanese face names,
  // which are expected at indexes 1 and 2.
  ASSERT_TRUE(WriteXdtFixture(xdt,
                              "codepage 932\n"
                              "section XLFontSubList records FontSubstituteRecord\n"
                              "  record\n    TrueTypeFace = Arial\n    DeviceFont = Arial\n  end\n"
                              "  record\n    TrueTypeFace = ＭＳ ゴシック\n    DeviceFont = HGGothic-Bold\n  end\n"
                              "  record\n    TrueTypeFace = ＭＳ Ｐ明朝\n    DeviceFont = HGPMincho-Light\n  end\n"
                              "end\n"));
  // The fixture path is quoted for the shell; the code page number is appended for each run.
  const std::string args = "record OEMDEV --xdt '" + xdt + "' --codepage ";
  EXPECT_TRUE(Has(RunTavlin(args + "932"), "SubTTFontName[1] = \"ＭＳ ゴシック\""));
  EXPECT_TRUE(Has(RunTavlin(args + "932"), "SubTTFontName[2] = \"ＭＳ Ｐ明朝\""));
  // Under 1252 the same bytes are decoded another way, so the Japanese text must not appear.
  EXPECT_FALSE(Has(RunTavlin(args + "1252"), "SubTTFontName[1] = \"ＭＳ ゴシック\""));
}

TEST(TavlinRecord, ErrorsAreOneLine) {
  struct Case {
    const char *args;
    const char *message;
  };
  // The empty case runs "record " with no name at all.
  const Case cases[] = {
      {"", "tavlin: a record name is required: OEMDEV, DevDMode or DevOption"},
      {"oemdev", "tavlin: unknown record 'oemdev' (OEMDEV, DevDMode or DevOption)"},
      {"OEMDEV DevDMode", "tavlin: one record name only (see tavlin record --help)"},
      {"OEMDEV --codepage 437", "tavlin: unknown code page '437' (1252 or 932)"},
      {"OEMDEV --codepage", "tavlin: --codepage needs 1252 or 932"},
      {"OEMDEV --raw", "tavlin: unknown option '--raw' (see tavlin record --help)"},
  };
  for (const Case &c : cases) {
    // Error mode drops stdout, so each case must print exactly one line on stderr and nothing
    // more.
    Result r = RunTavlin(std::string("record ") + c.args, true);
    EXPECT_NE(r.exitCode, 0) << c.args;
    EXPECT_EQ(r.lines, std::vector<std::string>{c.message}) << c.args;
  }
}

TEST(TavlinRecord, HelpDescribesTheCommand) {
  Result r = RunTavlin("record --help");
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines[0], "usage: tavlin record OEMDEV|DevDMode|DevOption [--xdt FILE.XDT] [--codepage 1252|932]");
  // The top-level help lists the subcommand indented by two spaces, with the same synopsis as the
  // record usage line.
  EXPECT_TRUE(Has(RunTavlin("--help"), "  record OEMDEV|DevDMode|DevOption [--xdt FILE.XDT] [--codepage 1252|932]"));
}

}  // namespace
