// Sources the compiler refuses, each with its one-line "file:line: message".
#include <gtest/gtest.h>

#include "resc.h"
#include "test_files.h"

namespace {

struct ErrorCase {
  const char* name;
  std::string source;
  std::string message;  // the whole expected line, "<dir>" standing for the test folder
};

class RescErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RescErrors, RefusedWithItsMessage) {
  const ErrorCase& c = GetParam();
  resc_test::TempDir dir;
  dir.Write("notimage.bmp", "hello");
  dir.Write("self.rsrc", "include \"self.rsrc\"\n");
  dir.Write("open.rsrc", "strings\n");
  resc::Options options;
  options.include_dirs = {dir.path()};
  std::vector<uint8_t> out{1, 2, 3};
  std::string error;
  EXPECT_FALSE(resc::Compile(c.source, options, &out, &error));
  std::string want = c.message;
  for (size_t at; (at = want.find("<dir>")) != std::string::npos;) want.replace(at, 5, dir.path());
  EXPECT_EQ(error, want);
  EXPECT_TRUE(out.empty());
}

const std::string kLongName(256, 'N');

INSTANTIATE_TEST_SUITE_P(
    Table, RescErrors,
    ::testing::Values(
        ErrorCase{"UnknownStatement", "\n\nstring 1 \"x\"\n", "<source>:3: unknown statement 'string'"},
        ErrorCase{"StatementIsQuoted", "\"file\" 1 2 \"x\"\n", "<source>:1: a statement starts with a keyword"},
        ErrorCase{"Unterminated", "strings\n 1 \"abc\n", "<source>:2: unterminated string"},
        ErrorCase{"BadEscape", "strings\n 1 \"a\\q\"\nend\n", "<source>:2: unknown escape \\q"},
        ErrorCase{"ShortHexEscape", "strings\n 1 \"\\u12\"\nend\n", "<source>:2: \\u needs 4 hex digits"},
        ErrorCase{"SurrogateEscape", "strings\n 1 \"\\ud800\"\nend\n", "<source>:2: \\uD800 is a surrogate"},
        ErrorCase{"BadUtf8", "strings\n 1 \"\xff\"\nend\n", "<source>:2: string is not valid UTF-8"},
        ErrorCase{"LanguageMissing", "language\n", "<source>:1: usage: language LANGID"},
        ErrorCase{"LanguageTooBig", "language 0x10000\n", "<source>:1: language 65536 is outside 0-65535"},
        ErrorCase{"LanguageNotNumber", "language en\n", "<source>:1: 'en' is not a number"},
        ErrorCase{"IdZero", "data 10 0\nend\n", "<source>:1: id 0 is outside 1-65535"},
        ErrorCase{"IdTooBig", "data 70000 1\nend\n", "<source>:1: id 70000 is outside 1-65535"},
        ErrorCase{"NameEmpty", "data \"\" 1\nend\n", "<source>:1: a resource name cannot be empty"},
        ErrorCase{"NameLikeNumber", "data 10 \"#5\"\nend\n",
                  "<source>:1: resource name \"#5\" would be read as a number"},
        ErrorCase{"NameNotAscii", "data \"caf\xc3\xa9\" 1\nend\n",
                  "<source>:1: resource name \"caf\xc3\xa9\" is not printable ASCII"},
        ErrorCase{"NameTooLong", "data \"" + kLongName + "\" 1\nend\n",
                  "<source>:1: resource name is 256 characters; at most 255 are allowed"},
        ErrorCase{"StringLineShape", "strings\n  1 2\nend\n", "<source>:2: a string line is ID \"TEXT\""},
        ErrorCase{"StringIdTooBig", "strings\n  65536 \"x\"\nend\n",
                  "<source>:2: string id 65536 is outside 0-65535"},
        ErrorCase{"StringTwice", "language 1041\nstrings\n  7 \"a\"\n  7 \"b\"\nend\n",
                  "<source>:4: string 7 of language 0x0411 is already defined at <source>:3"},
        ErrorCase{"StringsNotClosed", "strings\n  1 \"a\"\n",
                  "<source>:1: 'strings' block is not closed by 'end'"},
        ErrorCase{"DataNotClosed", "\ndata 10 1\n  u8 1\n", "<source>:2: 'data' block is not closed by 'end'"},
        ErrorCase{"EndAlone", "end\n", "<source>:1: 'end' without a block"},
        ErrorCase{"EndWithWords", "strings\nend now\n", "<source>:2: 'end' stands alone on its line"},
        ErrorCase{"U8TooBig", "data 10 1\n  u8 256\nend\n", "<source>:2: value for u8 256 is outside 0-255"},
        ErrorCase{"I16TooSmall", "data 10 1\n  i16 -32769\nend\n",
                  "<source>:2: value for i16 -32769 is outside -32768-32767"},
        ErrorCase{"U32Negative", "data 10 1\n  u32 -1\nend\n",
                  "<source>:2: value for u32 -1 is outside 0-4294967295"},
        ErrorCase{"NoValues", "data 10 1\n  u16\nend\n", "<source>:2: no values given"},
        ErrorCase{"UnknownDirective", "data 10 1\n  u64 1\nend\n", "<source>:2: unknown data directive 'u64'"},
        ErrorCase{"AsciiOutside", "data 10 1\n  ascii \"\\u00e9\"\nend\n",
                  "<source>:2: ascii text has a character outside ASCII"},
        ErrorCase{"AlignZero", "data 10 1\n  align 0\nend\n", "<source>:2: boundary 0 is outside 1-4096"},
        ErrorCase{"FileUsage", "file 10 1\n", "<source>:1: usage: file TYPE ID \"FILE\""},
        ErrorCase{"FileUnquoted", "file 10 1 x.bin\n", "<source>:1: a file name must be quoted"},
        ErrorCase{"FileMissing", "file 10 1 \"missing.bin\"\n", "<source>:1: cannot find 'missing.bin'"},
        ErrorCase{"BitmapNotImage", "bitmap 5 \"notimage.bmp\"\n",
                  "<source>:1: 'notimage.bmp': not a BMP or PNG file"},
        ErrorCase{"IconNotIcon", "icon 5 \"notimage.bmp\"\n", "<source>:1: 'notimage.bmp': not an icon file"},
        ErrorCase{"IncludeItself", "include \"self.rsrc\"\n", "<dir>/self.rsrc:1: 'self.rsrc' includes itself"},
        ErrorCase{"IncludeLeavesBlockOpen", "include \"open.rsrc\"\n",
                  "<dir>/open.rsrc:1: 'strings' block is not closed by 'end'"},
        ErrorCase{"Duplicate", "data 10 1\nend\n\ndata 10 1\n  u8 1\nend\n",
                  "<source>:4: resource type 10 id 1 language 0x0000 is already defined at <source>:1"},
        ErrorCase{"DuplicateNamedAcrossCase", "language 9\ndata \"Glyphset\" \"a\"\nend\ndata \"GLYPHSET\" \"A\"\nend\n",
                  "<source>:4: resource type \"GLYPHSET\" id \"A\" language 0x0009 is already defined at <source>:2"},
        ErrorCase{"DialogUsage", "dialog 5 0 0 10\n", "<source>:1: usage: dialog ID X Y CX CY (then dialog lines, then end)"},
        ErrorCase{"DialogNotClosed", "dialogex 5 0 0 10 10\n caption \"x\"\n",
                  "<source>:1: 'dialogex' block is not closed by 'end'"},
        ErrorCase{"DialogWidthTooBig", "dialog 5 0 0 40000 10\nend\n",
                  "<source>:1: width 40000 is outside -32768-32767"},
        ErrorCase{"DialogUnknownLine", "dialog 5 0 0 10 10\n title \"x\"\nend\n",
                  "<source>:2: a dialog line is caption, style, exstyle, font or control"},
        ErrorCase{"DialogTwoCaptions", "dialog 5 0 0 10 10\n caption \"a\"\n caption \"b\"\nend\n",
                  "<source>:3: the dialog already has a caption"},
        ErrorCase{"DialogCaptionUnquoted", "dialog 5 0 0 10 10\n caption Basics\nend\n",
                  "<source>:2: a text must be quoted"},
        ErrorCase{"DialogUnknownStyle", "dialog 5 0 0 10 10\n style WS_CHILD WS_NOSUCH\nend\n",
                  "<source>:2: unknown style 'WS_NOSUCH'"},
        ErrorCase{"DialogStyleTooBig", "dialog 5 0 0 10 10\n style 0x100000000\nend\n",
                  "<source>:2: style 4294967296 is outside 0-4294967295"},
        ErrorCase{"DialogSetFontWithoutFont", "\ndialog 5 0 0 10 10\n style DS_SETFONT\nend\n",
                  "<source>:2: DS_SETFONT needs a font line"},
        ErrorCase{"DialogFontWeightInClassicForm", "dialog 5 0 0 10 10\n font 8 \"Arial\" 700 0 1\nend\n",
                  "<source>:2: usage: font POINTS \"FACE\""},
        ErrorCase{"DialogFontTwice", "dialog 5 0 0 10 10\n font 8 \"Arial\"\n font 9 \"Arial\"\nend\n",
                  "<source>:3: the dialog already has a font"},
        ErrorCase{"DialogFontEmptyFace", "dialog 5 0 0 10 10\n font 8 \"\"\nend\n",
                  "<source>:2: the font needs a face name"},
        ErrorCase{"DialogFontItalicTwo", "dialogex 5 0 0 10 10\n font 8 \"Arial\" 400 2 0\nend\n",
                  "<source>:2: italic 2 is outside 0-1"},
        ErrorCase{"ControlShort", "dialog 5 0 0 10 10\n control 1 Button \"x\" 0 0 10\nend\n",
                  "<source>:2: usage: control ID CLASS TEXT X Y CX CY [STYLE...] [exstyle STYLE...]"},
        ErrorCase{"ControlIdTooBigForClassic", "dialog 5 0 0 10 10\n control 65536 Button \"x\" 0 0 10 10\nend\n",
                  "<source>:2: control id 65536 is outside -1-65535"},
        ErrorCase{"ControlUnknownClass", "dialog 5 0 0 10 10\n control 1 Slider \"\" 0 0 10 10\nend\n",
                  "<source>:2: unknown class 'Slider'; quote the name of a registered class"},
        ErrorCase{"ControlAtomOutside", "dialog 5 0 0 10 10\n control 1 0x86 \"\" 0 0 10 10\nend\n",
                  "<source>:2: class atom 134 is outside 128-133"},
        ErrorCase{"ControlOrdinalTooBig", "dialog 5 0 0 10 10\n control 1 Static 70000 0 0 10 10\nend\n",
                  "<source>:2: text ordinal 70000 is outside 0-65535"},
        ErrorCase{"ControlTextHoldsZero", "dialog 5 0 0 10 10\n control 1 Static \"a\\0b\" 0 0 10 10\nend\n",
                  "<source>:2: a template text cannot hold \\0"},
        ErrorCase{"ControlExStyleEmpty", "dialog 5 0 0 10 10\n control 1 Edit \"\" 0 0 10 10 WS_BORDER exstyle\nend\n",
                  "<source>:2: exstyle needs a style"},
        ErrorCase{"DialogTwice", "dialog 5 0 0 10 10\nend\ndata 5 5\nend\n",
                  "<source>:3: resource type 5 id 5 language 0x0000 is already defined at <source>:1"},
        ErrorCase{"StringBlockClashesWithFile", "data 6 1\nend\nstrings\n  3 \"x\"\nend\n",
                  "<source>:4: resource type 6 id 1 language 0x0000 is already defined at <source>:1"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
