// Sources the compiler must refuse, each with its one-line message, and the
// include directive.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xdtc.h"

namespace {

struct ErrorCase {
  const char* name;
  std::string source;
  std::string message;  // the whole expected line
};

std::string WithRecord(const std::string& body) {
  return std::string("layout R 24\n  str Key @0\n  wstr Text @4\n  int16 Small @8\n  uint8 Byte @10\n"
                     "  int32 Big @12\n  char[4] Dev @16\n  int32[1] Arr @20\n"
                     "section S records R\n  record a\n") +
         body + "  end\n";
}

class XdtcErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XdtcErrors, RefusedWithItsMessage) {
  const ErrorCase& c = GetParam();
  std::vector<uint8_t> out{1, 2, 3};
  std::string error;
  EXPECT_FALSE(xdtc::Compile(c.source, {}, &out, &error));
  EXPECT_EQ(error, c.message);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

const std::string k290(290, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, XdtcErrors,
    ::testing::Values(
        ErrorCase{"UnknownLayout", "section S records Nope\n", "<source>:1: unknown layout 'Nope'"},
        ErrorCase{"UnknownField", WithRecord("    Nope = 1\n"),
                  "<source>:11: unknown field 'Nope' in layout 'R'"},
        ErrorCase{"Int16TooBig", WithRecord("    Small = 32768\n"),
                  "<source>:11: value 32768 does not fit int16 field 'Small'"},
        ErrorCase{"Int16TooSmall", WithRecord("    Small = -32769\n"),
                  "<source>:11: value -32769 does not fit int16 field 'Small'"},
        ErrorCase{"Uint8Negative", WithRecord("    Byte = -1\n"),
                  "<source>:11: value -1 does not fit uint8 field 'Byte'"},
        ErrorCase{"Uint8TooBig", WithRecord("    Byte = 256\n"),
                  "<source>:11: value 256 does not fit uint8 field 'Byte'"},
        ErrorCase{"Int32TooBig", WithRecord("    Big = 0x80000000\n"),
                  "<source>:11: value 2147483648 does not fit int32 field 'Big'"},
        ErrorCase{"NotANumber", WithRecord("    Big = twelve\n"), "<source>:11: 'twelve' is not a number"},
        ErrorCase{"QuotedNumber", WithRecord("    Big = \"12\"\n"), "<source>:11: 'Big' needs a number"},
        ErrorCase{"TooManyValues", WithRecord("    Arr = 1 2\n"),
                  "<source>:11: 2 values given; 'Arr' has room for 1"},
        ErrorCase{"IndexOutside", WithRecord("    Arr[1] = 1\n"),
                  "<source>:11: index 1 is outside 'Arr' (1 elements)"},
        ErrorCase{"IndexOnString", WithRecord("    Key[0] = a\n"), "<source>:11: 'Key' is not an array"},
        ErrorCase{"FixedTooLong", WithRecord("    Dev = abcd\n"),
                  "<source>:11: 'Dev' value 'abcd' is 4 bytes; at most 3 fit in its 4-byte field"},
        ErrorCase{"SetTwice", WithRecord("    Big = 1\n    Big = 2\n"), "<source>:12: 'Big' set twice"},
        ErrorCase{"AnsiStringTooLong", WithRecord("    Key = " + k290 + "y\n"),
                  "<source>:11: string is 291 bytes; at most 290 are allowed"},
        ErrorCase{"TextTooLong", WithRecord("    Text = " + k290 + "y\n"),
                  "<source>:11: text is 291 UTF-16 units; at most 290 are allowed"},
        ErrorCase{"TextTooLongBySurrogates", WithRecord("    Text = \"" + std::string(289, 'x') + "\\ud83d\\ude00\"\n"),
                  "<source>:11: text is 291 UTF-16 units; at most 290 are allowed"},
        ErrorCase{"ItemKeyTooLong", "section S items\n  " + k290 + "y = \"t\"\n",
                  "<source>:2: item key is 291 bytes; at most 290 are allowed"},
        ErrorCase{"ItemTextTooLong", "section S items\n  k = \"" + k290 + "y\"\n",
                  "<source>:2: text is 291 UTF-16 units; at most 290 are allowed"},
        ErrorCase{"NotInCodePage", WithRecord("    Key = \"\\u65e5\"\n"),
                  "<source>:11: character U+65E5 is not representable in code page 1252"},
        ErrorCase{"NotInCodePageTable", "section S table\n  K = \"\xe2\x86\x92\"\n",
                  "<source>:2: character U+2192 is not representable in code page 1252"},
        ErrorCase{"SectionNameTooLong", "section " + std::string(32, 'N') + " table\n",
                  "<source>:1: section name 'NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN' is longer than 31 characters"},
        ErrorCase{"DuplicateSection", "section Copies table\nsection COPIES table\n",
                  "<source>:2: duplicate section 'COPIES' (first at <source>:1)"},
        ErrorCase{"DefaultItemMissing", "section S items\n  A = \"a\"\n  default B\nend\n",
                  "<source>:3: default names 'B', which is not in section 'S'"},
        ErrorCase{"DefaultRecordMissing", WithRecord("") + "  default b\n",
                  "<source>:12: default names 'b', which is not in section 'S'"},
        ErrorCase{"DefaultTwice", "section S items\n  A = \"a\"\n  default A\n  default A\n",
                  "<source>:4: default given twice"},
        ErrorCase{"DuplicateItem", "section S items\n  A = \"a\"\n  a = \"b\"\n",
                  "<source>:3: duplicate item 'a' in section 'S'"},
        ErrorCase{"DuplicateRecordLabel", WithRecord("") + "  record a\n  end\n",
                  "<source>:12: duplicate record 'a' in section 'S'"},
        ErrorCase{"TableKeyTooLong", "section S table\n  " + std::string(32, 'k') + " = v\n",
                  "<source>:2: key '" + std::string(32, 'k') + "' is 32 bytes; at most 31 fit in its 32-byte field"},
        ErrorCase{"TableValueTooLong", "section S table 8 4\n  k = abcd\n",
                  "<source>:2: value 'abcd' is 4 bytes; at most 3 fit in its 4-byte field"},
        ErrorCase{"RangeIncomplete", "section Copies range\n  min = 1\n  default = 1\nend\n",
                  "<source>:1: range section 'Copies' lacks 'max = N'"},
        ErrorCase{"RangeNotANumber", "section Copies range\n  min = one\n", "<source>:2: min needs a number"},
        ErrorCase{"RangeTooBig", "section Copies range\n  max = 2147483648\n",
                  "<source>:2: value 2147483648 does not fit int32"},
        ErrorCase{"RecordNotClosed", WithRecord("").substr(0, WithRecord("").size() - 6),
                  "<source>:10: record not closed: 'end' missing"},
        ErrorCase{"PairsNotClosed",
                  "layout M 24\n  char[16] Name @0\n  pairs[16,16] E @16\nsection S records M\n  record\n    E\n",
                  "<source>:6: key/value block not closed: 'end' missing"},
        ErrorCase{"PairsAssigned",
                  "layout M 24\n  char[16] Name @0\n  pairs[16,16] E @16\nsection S records M\n  record\n    E = 1\n",
                  "<source>:6: 'E' holds key/value pairs: write 'E' alone, then KEY = VALUE lines, then 'end'"},
        ErrorCase{"PairsKeyTooLong",
                  "layout M 24\n  pairs[16,16] E @16\nsection S records M\n  record\n    E\n      "
                  "PrintableWidthXX = 1\n",
                  "<source>:6: key 'PrintableWidthXX' is 16 bytes; at most 15 fit in its 16-byte field"},
        ErrorCase{"RecordInRecord", WithRecord("  record b\n"), "<source>:11: 'record' inside a record: 'end' missing"},
        ErrorCase{"EndWithoutBlock", "end\n", "<source>:1: 'end' without an open layout, section, record or block"},
        ErrorCase{"LineOutsideSection", "Staple = Enable\n",
                  "<source>:1: expected section, layout, include or codepage, found 'Staple'"},
        ErrorCase{"UnknownKind", "section S list\n",
                  "<source>:1: unknown section kind 'list' (expected table, items, records, range, editrule or templates)"},
        ErrorCase{"EditRuleUnknownKey", "section Copies editrule\n  colour = red\n",
                  "<source>:2: unknown edit-rule key 'colour' (text, length, min, max, default, letters, digits, "
                  "others, doublebyte, check, messages, lengthcheck, lengthmessages)"},
        ErrorCase{"EditRuleKeyTwice", "section Copies editrule\n  min = 1\n  min = 2\n", "<source>:3: 'min' given twice"},
        ErrorCase{"EditRuleLetterAmongDigits", "section Copies editrule\n  digits = allow \"12a\"\n",
                  "<source>:2: 'a' is not one of the digits of code page 1252"},
        ErrorCase{"EditRuleSingleByteAsDoubleByte", "section Copies editrule\n  doublebyte = forbid \"\u00e9\"\n",
                  "<source>:2: '\xc3\xa9' is not one of the doublebyte of code page 1252"},
        ErrorCase{"EditRuleBadClassRule", "section Copies editrule\n  others = allow -\n",
                  "<source>:2: usage: others = allow \"CHARACTERS\" | forbid \"CHARACTERS\" | free"},
        ErrorCase{"EditRuleLengthReversed", "section Copies editrule\n  length = 5 4\n",
                  "<source>:2: length needs 0 <= MIN <= MAX"},
        ErrorCase{"EditRuleBoundNotANumber", "section Copies editrule\n  max = many\n",
                  "<source>:2: 'max' needs a number or 'none', not 'many'"},
        ErrorCase{"EditRuleMessagesCount", "section Copies editrule\n  messages = 1 2\n",
                  "<source>:2: 'messages' takes 3 or 4 numbers"},
        ErrorCase{"UnterminatedString", "section S table\n  K = \"abc\n", "<source>:2: unterminated string"},
        ErrorCase{"UnknownEscape", "section S table\n  K = \"a\\qb\"\n", "<source>:2: unknown escape '\\q' in string"},
        ErrorCase{"ShortUnicodeEscape", "section S table\n  K = \"\\u12\"\n",
                  "<source>:2: \\u needs four hexadecimal digits"},
        ErrorCase{"LoneSurrogate", "section S table\n  K = \"\\ud800x\"\n",
                  "<source>:2: \\u escape of a lone surrogate"},
        ErrorCase{"NulEscape", "section S table\n  K = \"\\u0000\"\n", "<source>:2: \\u0000 is not allowed in a string"},
        ErrorCase{"QuotedAndBare", "section S table\n  K = \"a\" b\n",
                  "<source>:2: a quoted value must stand alone on the right of '='"},
        ErrorCase{"InvalidUtf8", "section S table\n  K = \xc3\x28\n", "<source>:2: the text is not valid UTF-8"},
        ErrorCase{"DuplicateLayout", "layout R 4\nlayout R 4\n", "<source>:2: duplicate layout 'R' (first at <source>:1)"},
        ErrorCase{"FieldOutsideLayout", "layout R 4\n  int32 A @2\n",
                  "<source>:2: field 'A' (4 bytes at 2) does not fit in the 4-byte layout 'R'"},
        ErrorCase{"FieldsOverlap", "layout R 8\n  int32 A @0\n  int16 B @2\n",
                  "<source>:3: field 'B' overlaps field 'A'"},
        ErrorCase{"DuplicateField", "layout R 8\n  int32 A @0\n  int16 A @4\n",
                  "<source>:3: duplicate field 'A' in layout 'R'"},
        ErrorCase{"UnknownType", "layout R 8\n  float A @0\n",
                  "<source>:2: unknown type 'float' (expected int8, uint8, int16, uint16, int32, uint32 [N], str, "
                  "wstr, char[N], wchar[N] or pairs[K,V])"},
        ErrorCase{"FieldWithoutOffset", "layout R 8\n  int32 A\n", "<source>:2: expected a field: TYPE NAME @OFFSET"},
        ErrorCase{"LayoutSize", "layout R 0\n", "<source>:1: layout size must be a number from 1 to 1048576"},
        ErrorCase{"CodePageAfterSection", "section S table\ncodepage 932\n",
                  "<source>:2: codepage must come before the first section"},
        ErrorCase{"CodePageChanged", "codepage 932\ncodepage 1252\n", "<source>:2: code page already set to 932"},
        ErrorCase{"CodePageUnknown", "codepage 99999\n", "<source>:1: unsupported code page 99999"},
        ErrorCase{"IncludeMissing", "include \"no-such-file.xdts\"\n",
                  "<source>:1: cannot find include file 'no-such-file.xdts'"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(XdtcCodePage, Cp932CountsBytesInFixedFields) {
  std::vector<uint8_t> out;
  std::string error;
  // Two double-byte characters need 4 bytes; a char[4] holds 3.
  EXPECT_FALSE(xdtc::Compile("codepage 932\nsection S table 4 32\n  \"\\u65e5\\u672c\" = x\n", {}, &out, &error));
  EXPECT_EQ(error, "<source>:3: key '\xe6\x97\xa5\xe6\x9c\xac' is 4 bytes; at most 3 fit in its 4-byte field");
}

// Include files on disk, in a temporary folder.
class XdtcInclude : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/xdtc-include-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_ + "/lib").c_str(), 0700), 0);
  }
  void TearDown() override {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir((dir_ + "/sub").c_str());
    rmdir((dir_ + "/lib").c_str());
    rmdir(dir_.c_str());
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(XdtcInclude, BesideTheIncluderThenIncludeDirsAndOnlyOnce) {
  Write("lib/shared.xdts", "layout R 4\n  int32 V @0\n");
  Write("sub/near.xdts", "include \"../lib/shared.xdts\"\nlayout Near 4\n  int32 V @0\n");
  const std::string main = Write(
      "main.xdts",
      "include \"sub/near.xdts\"\ninclude \"shared.xdts\"\ninclude \"shared.xdts\"\n"
      "section A records R\n  record\n    V = 1\n  end\nsection B records Near\n");
  xdtc::Options options;
  options.include_dirs.push_back(dir_ + "/lib");
  std::vector<uint8_t> out;
  std::string error;
  std::vector<std::string> deps;
  ASSERT_TRUE(xdtc::CompileFile(main, options, &out, &error, &deps)) << error;
  ASSERT_EQ(deps.size(), 3u);
  EXPECT_EQ(deps[0], main);
  EXPECT_EQ(deps[1], dir_ + "/sub/near.xdts");
  EXPECT_EQ(deps[2], dir_ + "/sub/../lib/shared.xdts");
}

TEST_F(XdtcInclude, ErrorsNameTheIncludedFileAndItsLine) {
  Write("bad.xdts", "layout R 4\n  int32 V @1\n");
  const std::string main = Write("main.xdts", "# main\ninclude \"bad.xdts\"\n");
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(xdtc::CompileFile(main, {}, &out, &error));
  EXPECT_EQ(error, dir_ + "/bad.xdts:2: field 'V' (4 bytes at 1) does not fit in the 4-byte layout 'R'");
}

TEST_F(XdtcInclude, ARecordCannotSpanAnInclude) {
  Write("part.xdts", "    V = 1\n  end\n");
  const std::string main =
      Write("main.xdts", "layout R 4\n  int32 V @0\nsection S records R\n  record\ninclude \"part.xdts\"\n");
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(xdtc::CompileFile(main, {}, &out, &error));
  EXPECT_EQ(error, main + ":5: 'include' inside a record: 'end' missing");
}

TEST_F(XdtcInclude, PreludeIncludesKeepLineNumbers) {
  Write("lib/shared.xdts", "layout R 4\n  int32 V @0\n");
  xdtc::Options options;
  options.include_dirs.push_back(dir_ + "/lib");
  options.prelude_includes.push_back("shared.xdts");
  options.source_name = "fixture";
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(xdtc::Compile("include \"shared.xdts\"\nsection S records R\n", options, &out, &error)) << error;
  EXPECT_FALSE(xdtc::Compile("section S records R\n  record\n    V = x\n", options, &out, &error));
  EXPECT_EQ(error, "fixture:3: 'x' is not a number");
}

TEST(XdtcFile, UnreadableSource) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(xdtc::CompileFile("/nonexistent/dir/x.xdts", {}, &out, &error));
  EXPECT_EQ(error, "/nonexistent/dir/x.xdts: cannot read: No such file or directory");
}

}  // namespace
