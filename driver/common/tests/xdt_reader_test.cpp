// The device-description reader, run over every case in both read modes:
// the whole file in memory, and reading from disk piece by piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <standin/paths.h>
#include <unistd.h>

#include <cstdio>

#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"
#include "text_fields.h"
#include "xdt_reader.h"
#include "xdt_sections.h"

namespace {

enum class Mode { Loaded, Unloaded };

class XdtReaderTest : public StandinTest, public ::testing::WithParamInterface<Mode> {
 protected:
  // Writes the bytes to a file of the test's folder and opens it in the mode under test.
  XdtFile *OpenBytes(const std::vector<uint8_t> &bytes) {
    std::string path = HomeDir() + "/TEST.XDT";
    EXPECT_TRUE(WriteXdtBytes(path, bytes));
    std::u16string winPath = WinPath(path);
    XdtFile *pFile = GetParam() == Mode::Loaded ? Xdt_Open(winPath.c_str()) : Xdt_OpenUnloaded(winPath.c_str());
    EXPECT_NE(pFile, nullptr);
    if (pFile) {
      EXPECT_EQ(pFile->pContent != nullptr, GetParam() == Mode::Loaded);
      // A loaded file is a view of the file wherever it can be mapped.
      EXPECT_EQ(pFile->bMapped, GetParam() == Mode::Loaded && !bytes.empty());
    }
    files_.push_back(pFile);
    return pFile;
  }
  XdtFile *OpenSource(std::string_view source) { return OpenBytes(BuildXdtFixture(source)); }
  void TearDown() override {
    for (XdtFile *pFile : files_) Xdt_Close(pFile);
    StandinTest::TearDown();
  }

  std::vector<XdtFile *> files_;
};

uint32_t U32(const std::vector<uint8_t> &bytes, size_t at) {
  uint32_t v;
  memcpy(&v, bytes.data() + at, 4);
  return v;
}
void PutU32(std::vector<uint8_t> &bytes, size_t at, uint32_t v) { memcpy(bytes.data() + at, &v, 4); }

// A string placed right after the 8-byte file header.
std::vector<uint8_t> StringFile(const std::string &text, bool wide) {
  std::vector<uint8_t> bytes(8, 0);
  if (wide) {
    for (char c : text) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(0);
    }
    bytes.push_back(0);
  } else {
    for (char c : text) bytes.push_back(static_cast<uint8_t>(c));
  }
  bytes.push_back(0);
  return bytes;
}

constexpr char kTwoSections[] =
    "section FeatureSetting table\n"
    "  Staple = Enable\n"
    "end\n"
    "section Copies range\n"
    "  min = 1\n"
    "  max = 999\n"
    "  default = 1\n"
    "end\n";

TEST_P(XdtReaderTest, FileOfOnlyTheHeaderHasNoSections) {
  XdtFile *pFile = OpenBytes({0, 0, 0, 0, 8, 0, 0, 0});
  EXPECT_EQ(Xdt_FindSection(pFile, "FeatureSetting"), 0u);
  EXPECT_EQ(Xdt_NextSection(pFile, 0, nullptr), 0u);
  XdtSectionHeader header;
  EXPECT_FALSE(Xdt_ReadSectionHeader(pFile, 0, &header));
}

TEST_P(XdtReaderTest, SectionNamesMatchWholeAndIgnoringCase) {
  XdtFile *pFile = OpenSource(kTwoSections);
  DWORD dwFeature = Xdt_FindSection(pFile, "FeatureSetting");
  EXPECT_EQ(dwFeature, 8u);
  EXPECT_EQ(Xdt_FindSection(pFile, "featuresetting"), dwFeature);
  EXPECT_EQ(Xdt_FindSection(pFile, "COPIES"), 8u + 52 + 12);
  EXPECT_EQ(Xdt_FindSection(pFile, "Feature"), 0u);
  EXPECT_EQ(Xdt_FindSection(pFile, "FeatureSettings"), 0u);
  EXPECT_EQ(Xdt_FindSection(pFile, ""), 0u);
}

TEST_P(XdtReaderTest, OfTwoSectionsOfOneNameTheFirstIsFound) {
  std::vector<uint8_t> bytes = BuildXdtFixture(kTwoSections);
  const char kSecond[32] = "FEATURESETTING";  // the second section renamed
  memcpy(bytes.data() + 8 + 52 + 12, kSecond, sizeof kSecond);
  XdtFile *pFile = OpenBytes(bytes);
  EXPECT_EQ(Xdt_FindSection(pFile, "featureSetting"), 8u);
  EXPECT_EQ(Xdt_FindSection(pFile, "Copies"), 0u);
}

// Many sections, names that fill their whole 32-character field, names
// alike but for case and length: each lookup finds what the walk finds.
TEST_P(XdtReaderTest, EveryNameOfManySectionsIsFound) {
  std::string source;
  for (int i = 0; i < 300; ++i) source += "section Section" + std::to_string(i) + " range\n  min = 1\n  max = 9\n  default = 1\nend\n";
  source += "section PlaceholderOfTheFullName range\n  min = 1\n  max = 9\n  default = 1\nend\n";
  source += "section PlaceholderOfTheSecond7 range\n  min = 1\n  max = 9\n  default = 1\nend\n";
  std::vector<uint8_t> bytes = BuildXdtFixture(source);
  // The compiler takes neither: a name that fills its whole field (no
  // terminator) and a second section of a name.
  auto rename = [&](const std::string &from, const std::string &to) {
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end()) << from;
    std::fill(at, at + 32, 0);
    std::copy(to.begin(), to.end(), at);
  };
  rename("PlaceholderOfTheFullName", std::string(32, 'N'));
  rename("PlaceholderOfTheSecond7", "Section7");
  XdtFile *pFile = OpenBytes(bytes);
  // What the walk along the chain finds: the first section of each name.
  std::map<std::string, DWORD> first;
  int cSeven = 0;
  XdtSectionHeader header;
  for (DWORD dwOffset = Xdt_NextSection(pFile, 0, &header); dwOffset;
       dwOffset = Xdt_NextSection(pFile, dwOffset, &header)) {
    const std::string name(header.szName, strnlen(header.szName, sizeof header.szName));
    first.emplace(name, dwOffset);
    cSeven += name == "Section7";
  }
  ASSERT_EQ(cSeven, 2);
  ASSERT_EQ(first.size(), 301u);
  for (int i = 0; i < 300; ++i) {
    const std::string name = "Section" + std::to_string(i);
    EXPECT_NE(first[name], 0u);
    EXPECT_EQ(Xdt_FindSection(pFile, ("sECTION" + std::to_string(i)).c_str()), first[name]) << name;
  }
  EXPECT_EQ(Xdt_FindSection(pFile, std::string(32, 'n').c_str()), first[std::string(32, 'N')]);
  for (const std::string &missing : {std::string(31, 'N'), std::string(33, 'N'), std::string("Section300"),
                                     std::string("Section"), std::string("Section07")})
    EXPECT_EQ(Xdt_FindSection(pFile, missing.c_str()), 0u) << missing;
}

// A name ends at its terminator, whatever bytes follow it in its field; only
// ASCII letters match in the other case (not "@" and "`", which differ in
// the same bit).
TEST_P(XdtReaderTest, NamesEndAtTheirTerminatorAndFoldOnlyLetters) {
  std::vector<uint8_t> bytes = BuildXdtFixture(kTwoSections);
  const size_t dwCopies = 8 + 52 + 12;
  std::fill(bytes.begin() + 8 + 15, bytes.begin() + 8 + 32, 0xFF);         // after "FeatureSetting"
  std::fill(bytes.begin() + dwCopies + 7, bytes.begin() + dwCopies + 32, 'x');  // after "Copies"
  bytes[dwCopies + 3] = '@';                                                  // "Cop@es"
  XdtFile *pFile = OpenBytes(bytes);
  EXPECT_EQ(Xdt_FindSection(pFile, "FEATURESETTING"), 8u);
  EXPECT_EQ(Xdt_FindSection(pFile, "cOP@ES"), dwCopies);
  for (const char *missing : {"Cop`es", "Cop@esx", "Cop@es\xFF", "Cop@e", "FeatureSetting\xFF", "Copies"})
    EXPECT_EQ(Xdt_FindSection(pFile, missing), 0u) << missing;
}

TEST_P(XdtReaderTest, SectionAtOrBeyondDirectoryEndIsNotFound) {
  std::vector<uint8_t> bytes = BuildXdtFixture(kTwoSections);
  DWORD dwCopies = 8 + 52 + 12;
  PutU32(bytes, 4, dwCopies);  // the directory now ends where "Copies" begins
  XdtFile *pFile = OpenBytes(bytes);
  EXPECT_EQ(Xdt_FindSection(pFile, "FeatureSetting"), 8u);
  EXPECT_EQ(Xdt_FindSection(pFile, "Copies"), 0u);
}

TEST_P(XdtReaderTest, ChainThatLoopsOrRunsBackwardsEndsTheSearch) {
  std::vector<uint8_t> bytes = BuildXdtFixture(kTwoSections);
  DWORD dwCopies = 8 + 52 + 12;
  for (uint32_t next : {8u, dwCopies - 8}) {  // back to itself, back before it
    std::vector<uint8_t> damaged = bytes;
    PutU32(damaged, dwCopies + 48, next);
    XdtFile *pFile = OpenBytes(damaged);
    EXPECT_EQ(Xdt_FindSection(pFile, "Missing"), 0u) << next;
    EXPECT_EQ(Xdt_FindSection(pFile, "Copies"), dwCopies) << next;
  }
}

TEST_P(XdtReaderTest, AnsiStringsOfAtMost290Characters) {
  char dest[XDT_STRING_BUFFER];
  memset(dest, 'x', sizeof(dest));
  XdtFile *p290 = OpenBytes(StringFile(std::string(290, 'a'), false));
  ASSERT_TRUE(Xdt_ReadString(p290, 8, dest));
  EXPECT_EQ(std::string(dest), std::string(290, 'a'));

  memset(dest, 'x', sizeof(dest));
  XdtFile *p291 = OpenBytes(StringFile(std::string(291, 'a'), false));
  EXPECT_FALSE(Xdt_ReadString(p291, 8, dest));
  EXPECT_EQ(dest[0], 'x');  // untouched

  // A string that runs into the end of the file has no terminator.
  XdtFile *pCut = OpenBytes({0, 0, 0, 0, 8, 0, 0, 0, 'a', 'b'});
  EXPECT_FALSE(Xdt_ReadString(pCut, 8, dest));
}

TEST_P(XdtReaderTest, TextsAreCutAt290UnitsAndAnEmptyTextIsRefused) {
  WCHAR dest[XDT_STRING_BUFFER];
  XdtFile *pLong = OpenBytes(StringFile(std::string(300, 'w'), true));
  ASSERT_TRUE(Xdt_ReadWString(pLong, 8, dest));
  EXPECT_EQ(std::u16string(dest), std::u16string(290, u'w'));

  dest[0] = u'q';
  XdtFile *pEmpty = OpenBytes(StringFile("", true));
  EXPECT_FALSE(Xdt_ReadWString(pEmpty, 8, dest));
  EXPECT_EQ(dest[0], u'q');
  EXPECT_FALSE(Xdt_ReadWString(pEmpty, 4000, dest));  // past the end

  // A text that runs into the end of the file ends there: at the last whole
  // unit, a lone last byte left out.
  const struct {
    std::vector<uint8_t> bytes;
    DWORD dwOffset;
    const char16_t *expected;  // null: refused
  } cases[] = {
      {{0, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 'b', 0}, 8, u"ab"},
      {{0, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 'b', 0, 'c'}, 8, u"ab"},
      {{0, 0, 0, 0, 8, 0, 0, 0, 'a'}, 8, nullptr},
      {{0, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 'b', 0}, 9, u"\u6200"},  // an odd offset reads across units
      {{0, 0, 0, 0, 8, 0, 0, 0, 'a', 0}, 0xFFFFFFFEu, nullptr},   // far past the end
  };
  for (const auto &c : cases) {
    dest[0] = u'q';
    dest[1] = 0;
    XdtFile *pFile = OpenBytes(c.bytes);
    EXPECT_EQ(Xdt_ReadWString(pFile, c.dwOffset, dest) != FALSE, c.expected != nullptr) << c.dwOffset;
    EXPECT_EQ(std::u16string(dest), std::u16string(c.expected ? c.expected : u"q")) << c.dwOffset;
  }
}

// A text read into a record's field: what Xdt_ReadWString reads, cut to the
// field's width less its terminator; always terminated, empty when nothing
// can be read. Fields of packed rows may lie at odd addresses.
TEST_P(XdtReaderTest, TextFieldsHoldTheTextCutToTheirWidth) {
  std::vector<uint8_t> longText = StringFile(std::string(300, 'w'), true);
  const std::vector<uint8_t> ab = {0, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 'b', 0, 'c'};
  std::vector<std::vector<uint8_t>> shortTexts;  // of 0 to 9 characters, the last one ending the file
  for (size_t n = 0; n < 10; ++n) shortTexts.push_back(StringFile(std::string(n, 'q'), true));
  struct Case {
    const std::vector<uint8_t> *bytes;
    DWORD dwOffset;
    size_t cchField;
    std::u16string expected;
  };
  std::vector<Case> cases = {
      {&longText, 8, 400, std::u16string(290, u'w')}, {&longText, 8, 291, std::u16string(290, u'w')},
      {&longText, 8, 48, std::u16string(47, u'w')},   {&longText, 8, 1, u""},
      {&longText, 0, 48, u""},                        {&longText, 4000, 48, u""},
      {&ab, 8, 48, u"ab"},                            {&ab, 8, 2, u"a"},
      {&ab, 9, 48, u"\u6200\u6300"},                  {&ab, 12, 48, u""},
      {&ab, 0xFFFFFFFEu, 48, u""},                    {&ab, 4, 48, u"\u0008"},
  };
  for (size_t n = 0; n < shortTexts.size(); ++n) {
    cases.push_back({&shortTexts[n], 8, 48, std::u16string(n, u'q')});
    cases.push_back({&shortTexts[n], 8, 5, std::u16string(n < 4 ? n : 4, u'q')});
    cases.push_back({&shortTexts[n], 10, 48, std::u16string(n ? n - 1 : 0, u'q')});
  }
  for (const auto &c : cases) {
    XdtFile *pFile = OpenBytes(*c.bytes);
    std::vector<uint8_t> storage(2 * c.cchField + 3, 0x5A);
    auto *pField = reinterpret_cast<WCHAR *>(storage.data() + 1);  // an odd address
    Xdt_ReadTextField(pFile, c.dwOffset, pField, c.cchField);
    std::u16string got;
    for (size_t i = 0; i < c.cchField; ++i) {
      char16_t unit;
      memcpy(&unit, storage.data() + 1 + 2 * i, 2);
      if (!unit) break;
      got += unit;
    }
    EXPECT_EQ(got, c.expected) << c.dwOffset << " " << c.cchField;
    const size_t cchEnd = got.size();
    ASSERT_LT(cchEnd, c.cchField);
    EXPECT_EQ(storage[1 + 2 * cchEnd] | storage[2 + 2 * cchEnd], 0) << "terminated";
    EXPECT_EQ(storage[2 * c.cchField + 1], 0x5A) << "nothing written past the field";
  }
}

// Narrow strings read within the file's bytes only, whatever the offset.
TEST_P(XdtReaderTest, AnsiStringsEndInsideTheFile) {
  char dest[XDT_STRING_BUFFER];
  XdtFile *pFile = OpenBytes({0, 0, 0, 0, 8, 0, 0, 0, 'a', 'b', 0, 'c'});
  ASSERT_TRUE(Xdt_ReadString(pFile, 9, dest));
  EXPECT_EQ(std::string(dest), "b");
  ASSERT_TRUE(Xdt_ReadString(pFile, 10, dest));
  EXPECT_EQ(std::string(dest), "");
  for (DWORD dwOffset : {11u, 12u, 0xFFFFFFFFu, 0xFFFFFFF8u}) {
    memset(dest, 'x', sizeof(dest));
    EXPECT_FALSE(Xdt_ReadString(pFile, dwOffset, dest)) << dwOffset;
    EXPECT_EQ(dest[0], 'x') << dwOffset;
  }
}

// A key read straight into a row's field holds what the whole string, read
// and then copied into the field, holds: cut to the field's width less its
// terminator, empty when no string can be read, nothing written past its end.
TEST_P(XdtReaderTest, AnsiFieldsHoldTheStringCutToTheirWidth) {
  const std::vector<std::vector<uint8_t>> files = {
      StringFile(std::string(290, 'a'), false),
      StringFile(std::string(291, 'a'), false),               // no terminator within a string's room
      {0, 0, 0, 0, 8, 0, 0, 0, 'a', 'b', 0, 'c'},             // the last string runs into the end
      StringFile("PerPageListPaperSrc_Tray", false),
  };
  for (const auto &bytes : files) {
    XdtFile *pFile = OpenBytes(bytes);
    for (DWORD dwOffset : {0u, 4u, 8u, 9u, 10u, 11u, 12u, 20u, 300u, 0xFFFFFFFFu}) {
      for (size_t cbField : {size_t(1), size_t(2), size_t(8), size_t(9), size_t(32), size_t(XDT_STRING_BUFFER)}) {
        char szWhole[XDT_STRING_BUFFER];
        Xdt_ReadAnsiAt(pFile, dwOffset, szWhole);
        std::vector<char> expected(cbField + 1, '#'), field(cbField + 1, '#');
        Str_CopyAnsi(expected.data(), cbField, szWhole);
        Xdt_ReadAnsiField(pFile, dwOffset, field.data(), cbField);
        EXPECT_EQ(field, expected) << bytes.size() << " " << dwOffset << " " << cbField;
      }
    }
  }
}

TEST_P(XdtReaderTest, DefaultKeyMustFitBelowTheCapacity) {
  for (size_t len : {126u, 127u}) {
    std::string key(len, 'k');
    XdtFile *pFile = OpenSource("section List items\n  " + key + " = \"x\"\n  default " + key + "\nend\n");
    char dest[128];
    memset(dest, 'z', sizeof(dest));
    BOOL ok = Xdt_GetDefaultKey(pFile, "list", dest, sizeof(dest));
    EXPECT_EQ(ok, len == 126u) << len;
    EXPECT_EQ(std::string(dest), ok ? key : std::string());  // zeroed even when refused
  }
  XdtFile *pFile = OpenSource(kTwoSections);
  char dest[128];
  EXPECT_FALSE(Xdt_GetDefaultKey(pFile, "Missing", dest, sizeof(dest)));
}

TEST_P(XdtReaderTest, RangeCutShortByTheEndOfTheFileIsRefused) {
  std::vector<uint8_t> bytes = BuildXdtFixture(kTwoSections);
  DWORD dwCopies = 8 + 52 + 12;
  XdtRangeValues values = {7, 7, 7};
  XdtFile *pWhole = OpenBytes(bytes);
  ASSERT_TRUE(Xdt_ReadRange(pWhole, dwCopies + XDT_SECTION_RANGE, &values));
  EXPECT_EQ(values.nMax, 999);
  EXPECT_EQ(values.nMin, 1);
  EXPECT_EQ(values.nDefault, 1);

  bytes.resize(dwCopies + XDT_SECTION_RANGE + 44 + 2);  // half of the default is there
  XdtFile *pCut = OpenBytes(bytes);
  values = {7, 7, 7};
  EXPECT_FALSE(Xdt_ReadRange(pCut, dwCopies + XDT_SECTION_RANGE, &values));
  EXPECT_EQ(values.nMax, 7);
  EXPECT_EQ(values.nMin, 7);
  EXPECT_EQ(values.nDefault, 7);
}

TEST_P(XdtReaderTest, ReadsPastTheEndDeliverShortCopies) {
  XdtFile *pFile = OpenBytes({1, 2, 3, 4, 8, 0, 0, 0, 9, 10});
  uint8_t dest[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Xdt_Read(pFile, dest, 8, 6), 4u);
  EXPECT_EQ(dest[0], 0);
  EXPECT_EQ(dest[3], 10);
  EXPECT_EQ(dest[4], 0xEE);
  EXPECT_EQ(Xdt_Read(pFile, dest, 8, 10), 0u);
  EXPECT_EQ(Xdt_Read(pFile, dest, 8, 1000), 0u);
  int32_t n = 5;
  EXPECT_TRUE(Xdt_ReadInt32(pFile, 1000, &n));  // nothing delivered is not a read error
  EXPECT_EQ(n, 5);
  uint8_t record[32] = {};
  EXPECT_FALSE(Xdt_ReadRecord32(pFile, 1000, record));
  EXPECT_TRUE(Xdt_ReadRecord32(pFile, 6, record));
}

TEST_P(XdtReaderTest, KeyValueRowsAreWalkedInFileOrder) {
  XdtFile *pFile = OpenSource(
      "section RegistryKeySetting table 32 256\n"
      "  First = one\n"
      "  VendorName = \"" + std::string(255, 'v') + "\"\n"
      "end\n");
  std::vector<std::pair<std::string, std::string>> rows;
  ASSERT_TRUE(Xdt_ForEachRow(
      pFile, "registrykeysetting", 288,
      [](LPCSTR k, LPCSTR v, void *c) {
        static_cast<std::vector<std::pair<std::string, std::string>> *>(c)->emplace_back(k, v);
      },
      &rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::make_pair(std::string("First"), std::string("one")));
  EXPECT_EQ(rows[1].second, std::string(255, 'v'));
  EXPECT_FALSE(Xdt_ForEachRow(pFile, "Missing", 64, [](LPCSTR, LPCSTR, void *) {}, nullptr));
}

TEST_P(XdtReaderTest, RowCountsLargerThanTheFileAreBounded) {
  std::vector<uint8_t> bytes = BuildXdtFixture("section FeatureSetting table\n  Staple = Enable\nend\n");
  // The table header is the first thing after the directory: make its row count huge.
  uint32_t dwTable = U32(bytes, U32(bytes, 8 + 52 + 8));
  PutU32(bytes, dwTable, 0x7FFFFFFF);
  XdtFile *pFile = OpenBytes(bytes);
  int cRows = 0;
  Xdt_ForEachRow(pFile, "FeatureSetting", 64, [](LPCSTR, LPCSTR, void *c) { ++*static_cast<int *>(c); }, &cRows);
  EXPECT_GE(cRows, 1);
  EXPECT_LE(cRows, static_cast<int>(bytes.size() / 64));
}

TEST_P(XdtReaderTest, EmptyFileHasNoSections) {
  XdtFile *pFile = OpenBytes({});
  EXPECT_EQ(Xdt_FileSize(pFile), 0u);
  EXPECT_EQ(Xdt_FindSection(pFile, "Copies"), 0u);
  char szText[XDT_STRING_BUFFER];
  EXPECT_FALSE(Xdt_ReadString(pFile, 0, szText));
}

// The compilers put a new file in place by renaming it over the old one: a
// file open before keeps reading the old content.
TEST_P(XdtReaderTest, FileReplacedWhileOpenKeepsItsContent) {
  XdtFile *pFile = OpenSource(kTwoSections);
  const std::string path = HomeDir() + "/TEST.XDT";
  ASSERT_TRUE(WriteXdtBytes(path + ".new", BuildXdtFixture("section Other range\n  min = 2\n  max = 3\n  default = 2\nend\n")));
  ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
  const DWORD dwCopies = Xdt_FindSection(pFile, "Copies");
  ASSERT_NE(dwCopies, 0u);
  EXPECT_EQ(Xdt_FindSection(pFile, "Other"), 0u);
  XdtRangeValues values = {};
  ASSERT_TRUE(Xdt_ReadRange(pFile, dwCopies + XDT_SECTION_RANGE, &values));
  EXPECT_EQ(values.nMax, 999);
}

// A file cut short in place while open (as a copy over it does) is a damaged
// file: its sections are gone, and what lay past its new end reads as
// nothing (zeros, or a short read) instead of ending the process.
TEST_P(XdtReaderTest, FileCutShortWhileOpenHasNoSectionsLeft) {
  std::string source;
  for (int i = 0; i < 200; ++i) source += "section Section" + std::to_string(i) + " range\n  min = 1\n  max = 9\n  default = 1\nend\n";
  XdtFile *pFile = OpenSource(source);
  const DWORD dwLast = Xdt_FindSection(pFile, "Section199");
  ASSERT_GT(dwLast, 3u * 4096);
  ASSERT_EQ(truncate((HomeDir() + "/TEST.XDT").c_str(), 4096), 0);
  EXPECT_EQ(Xdt_FindSection(pFile, "Section199"), 0u);
  XdtRangeValues values = {};
  if (Xdt_ReadRange(pFile, dwLast + XDT_SECTION_RANGE, &values)) {
    EXPECT_EQ(values.nMax, 0);
  }
  char szText[XDT_STRING_BUFFER];
  if (Xdt_ReadString(pFile, dwLast, szText)) {
    EXPECT_STREQ(szText, "");
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, XdtReaderTest, ::testing::Values(Mode::Loaded, Mode::Unloaded),
                         [](const auto &info) { return info.param == Mode::Loaded ? "Loaded" : "Unloaded"; });

// A loaded file answers every section lookup as the walk along the chain of
// the same file read from disk does, whether the lookup walks the loaded
// chain or reads the index, on files damaged in the ways a hostile file can
// be: chains running backwards, into a header's middle or past the directory
// end, names repeated in another case, names filling their field or followed
// by stray bytes, headers cut by the end.
class XdtIndexTest : public StandinTest {};

TEST_F(XdtIndexTest, LoadedFilesAnswerAsTheWalkOnDamagedFiles) {
  std::string source;
  for (int i = 0; i < 40; ++i) source += "section Name" + std::to_string(i) + " range\n  min = 1\n  max = 9\n  default = 1\nend\n";
  const std::vector<uint8_t> sound = BuildXdtFixture(source);
  std::vector<DWORD> headers;  // of the sound file, along its chain
  for (DWORD at = 8; at + 52 <= sound.size() && at < U32(sound, 4);) {
    headers.push_back(at);
    const DWORD next = U32(sound, at + 48);
    if (next <= at) break;
    at = next;
  }
  ASSERT_EQ(headers.size(), 40u);
  uint32_t seed = 12345;
  auto random = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const std::string path = HomeDir() + "/TEST.XDT";
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> bytes = sound;
    for (int change = 0, cChanges = 1 + static_cast<int>(random(3)); change < cChanges; ++change) {
      const DWORD at = headers[random(static_cast<uint32_t>(headers.size()))];
      const DWORD other = headers[random(static_cast<uint32_t>(headers.size()))];
      switch (random(7)) {
        case 0:  // another section's name, in another case
          for (int i = 0; i < 32; ++i) {
            const uint8_t c = bytes[other + i];
            bytes[at + i] = std::isalpha(c) ? static_cast<uint8_t>(c ^ 0x20) : c;
          }
          break;
        case 1:  // the chain runs backwards or to itself
          PutU32(bytes, at + 48, random(at + 1));
          break;
        case 2:  // the chain runs into the middle of a header
          PutU32(bytes, at + 48, at + 1 + random(120));
          break;
        case 3:  // the directory ends early, even before the first section
          PutU32(bytes, 4, random(2) ? other + random(60) : random(9));
          break;
        case 4:  // a name that fills its field, and the same in the other case
          for (int i = 0; i < 32; ++i) bytes[at + i] = "ABCabc_1"[random(8)];
          for (int i = 0; i < 32; ++i) bytes[other + i] = std::isalpha(bytes[at + i]) ? bytes[at + i] ^ 0x20 : bytes[at + i];
          break;
        case 5:  // stray bytes after a name's terminator
          for (size_t i = strnlen(reinterpret_cast<const char *>(&bytes[at]), 32) + 1; i < 32; ++i)
            bytes[at + i] = static_cast<uint8_t>(random(256));
          break;
        default:  // the file cut short
          bytes.resize(other + random(80));
          break;
      }
    }
    ASSERT_TRUE(WriteXdtBytes(path, bytes));
    XdtFile *pLoaded = Xdt_Open(TestWinPath(path).c_str());
    XdtFile *pWalked = Xdt_OpenUnloaded(TestWinPath(path).c_str());
    ASSERT_NE(pLoaded, nullptr);
    ASSERT_NE(pWalked, nullptr);
    std::vector<std::string> names = {"", "Name", "Name40", std::string(32, 'A'), std::string(33, 'a')};
    XdtSectionHeader header;
    for (DWORD at = Xdt_NextSection(pWalked, 0, &header); at; at = Xdt_NextSection(pWalked, at, &header)) {
      const std::string name(header.szName, strnlen(header.szName, sizeof header.szName));
      std::string other = name;
      for (char &c : other) c = std::isalpha(static_cast<unsigned char>(c)) ? static_cast<char>(c ^ 0x20) : c;
      names.insert(names.end(), {name, other, name + "x"});
      if (!name.empty()) names.push_back(name.substr(0, name.size() - 1));
    }
    for (const std::string &name : names)
      EXPECT_EQ(Xdt_FindSection(pLoaded, name.c_str()), Xdt_FindSection(pWalked, name.c_str())) << round << " " << name;
    // A loaded file's first lookups walk its chain in place before it builds
    // its index: each name asked first of a file just opened.
    for (const std::string &name : names) {
      XdtFile *pFresh = Xdt_Open(TestWinPath(path).c_str());
      ASSERT_NE(pFresh, nullptr);
      EXPECT_EQ(Xdt_FindSection(pFresh, name.c_str()), Xdt_FindSection(pWalked, name.c_str())) << round << " " << name;
      Xdt_Close(pFresh);
    }
    Xdt_Close(pLoaded);
    Xdt_Close(pWalked);
  }
}

TEST(XdtNumbers, ParseIntAndKeyNumber) {
  struct {
    const char *text;
    int32_t parsed;
    int32_t keyNumber;
  } cases[] = {
      {"Property_10", 0, 10},  {"  -17a", -17, 17},    {"+", 0, 0},
      {"NoDigits", 0, 0},      {"42", 42, 42},          {"4294967297", 1, 1},  // 32-bit arithmetic wraps
      {"  +8 ", 8, 8},         {"-", 0, 0},             {"", 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Xdt_ParseInt(c.text), c.parsed) << c.text;
    EXPECT_EQ(Xdt_KeyNumber(c.text), c.keyNumber) << c.text;
  }
}

// Names compare whole, ASCII letters without regard to case and nothing else
// folded, also when their lengths are known; names that compare equal hash
// alike.
TEST(XdtNames, EqualityFoldsOnlyAsciiLettersAndEqualNamesHashAlike) {
  struct {
    const char *a;
    const char *b;
    bool equal;
  } cases[] = {
      {"Staple", "Staple", true},   {"Staple", "sTAPLE", true},   {"", "", true},
      {"Staple", "Staples", false}, {"Staples", "Staple", false}, {"Staple", "", false},
      {"", "S", false},             {"@", "`", false},            {"[", "{", false},
      {"^", "~", false},            {"_", "\x7f", false},        {"A1", "a1", true},
      {"\xC4", "\xE4", false},      {"Za", "zA", true},           {"Z[", "z{", false},
      {"aZ", "Az", true},           {"[Z", "{z", false},          {"Tray1", "tRAY2", false},
      // Names of eight characters and more, compared a word at a time.
      {"ABCDEFGH", "abcdefgh", true},                 {"ABCDEFGH", "ABCDEFGH", true},
      {"ABCDEFGH", "ABCDEFGX", false},                {"FCover_Tray1", "FCover_TRAY1", true},
      {"FCover_Tray1", "FCover_Trax1", false},        {"FCover_Tray1", "GCover_Tray1", false},
      {"PerPageListStaple", "PerPageListSTAPLE", true}, {"PerPageListStaple", "PerPageLis_Staple", false},
      {"OutputTray_Upper1", "OutputTray[Upper1", false}, {"ImageShift_SwitchSetup", "imageshift_switchsetup", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Xdt_NameEquals(c.a, c.b) != FALSE, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(Xdt_NameEquals(c.b, c.a) != FALSE, c.equal) << c.b << " / " << c.a;
    EXPECT_EQ(Xdt_NameEqualsN(c.a, strlen(c.a), c.b, strlen(c.b)), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(Xdt_NameEqualsN(c.b, strlen(c.b), c.a, strlen(c.a)), c.equal) << c.b << " / " << c.a;
    if (c.equal) {
      EXPECT_EQ(Xdt_NameHash(c.a), Xdt_NameHash(c.b)) << c.a;
    }
  }
  EXPECT_FALSE(Xdt_NameEquals(nullptr, "A"));
  EXPECT_FALSE(Xdt_NameEquals("A", nullptr));
  EXPECT_FALSE(Xdt_NameEquals(nullptr, nullptr));
}

TEST(XdtOpen, MissingFileGivesNull) {
  EXPECT_EQ(Xdt_Open(u"Z:\\no\\such\\dir\\TAVLIN_D.XDT"), nullptr);
  EXPECT_EQ(Xdt_OpenUnloaded(u"Z:\\no\\such\\dir\\TAVLIN_D.XDT"), nullptr);
}

}  // namespace
