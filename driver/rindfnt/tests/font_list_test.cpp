// The font library's family list, bound by name as its callers do, over a
// copy of the library beside a device description of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <win/windows.h>

#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"
#include "xl_font_resources.h"

namespace {

typedef BOOL (*PFN_InitXLFontData)(int);
typedef int16_t (*PFN_GetXLFontCount)();
typedef BOOL (*PFN_GetXLFontData)(UINT, int16_t *, void *, DWORD, int16_t *);
typedef void (*PFN_TermXLFontData)();

struct FilterRow {
  const char *name;
  int enable;
};

// The device description's filter section with the given rows.
std::string FilterSource(const std::vector<FilterRow> &rows) {
  std::string s = "layout UserDeviceFont 36\n  char[32] Name @0\n  int32 Enable @32\nend\n";
  s += "section XLUserDeviceFont records UserDeviceFont\n";
  for (const auto &r : rows)
    s += std::string("  record\n    Name = ") + r.name + "\n    Enable = " + std::to_string(r.enable) + "\n  end\n";
  return s + "end\n";
}

const char kNoFilter[] = "section FeatureSetting table\n  Staple = Enable\nend\n";

class FontListTest : public StandinTest {
 protected:
  // Copies the library into the test's folder, beside TAVLIN_D.XDT built
  // from xdtSource (none when null), and binds its four exports.
  void Load(const char *xdtSource) {
    const std::string dir = HomeDir() + "/lib";
    std::filesystem::create_directories(dir);
    if (xdtSource) {
      ASSERT_TRUE(WriteXdtFixture(dir + "/TAVLIN_D.XDT", xdtSource));
    }
    module_ = LoadLibraryCopy(TestBinDir() + "/TAVLIN_F.DLL", dir + "/TAVLIN_F.DLL");
    ASSERT_NE(module_, nullptr);
    init_ = reinterpret_cast<PFN_InitXLFontData>(GetProcAddress(module_, "InitXLFontData"));
    count_ = reinterpret_cast<PFN_GetXLFontCount>(GetProcAddress(module_, "GetXLFontCount"));
    data_ = reinterpret_cast<PFN_GetXLFontData>(GetProcAddress(module_, "GetXLFontData"));
    term_ = reinterpret_cast<PFN_TermXLFontData>(GetProcAddress(module_, "TermXLFontData"));
    ASSERT_TRUE(init_ && count_ && data_ && term_);
  }
  void TearDown() override {
    if (module_) {
      term_();
      FreeLibrary(module_);
    }
    StandinTest::TearDown();
  }
  std::vector<int> Families() {
    std::vector<int> v;
    for (int i = 0; i < count_(); ++i) {
      int16_t f = 0;
      EXPECT_TRUE(data_(i, &f, nullptr, 0, nullptr));
      v.push_back(f);
    }
    return v;
  }
  HMODULE module_ = nullptr;
  PFN_InitXLFontData init_ = nullptr;
  PFN_GetXLFontCount count_ = nullptr;
  PFN_GetXLFontData data_ = nullptr;
  PFN_TermXLFontData term_ = nullptr;
};

// Without TAVLIN_D.XDT beside the library no list is built in either name
// form, so callers see an empty list; reads write nothing.
TEST_F(FontListTest, NoListWithoutDeviceDescription) {
  Load(nullptr);
  EXPECT_EQ(count_(), 0);
  for (int flag : {0, 1}) {
    EXPECT_FALSE(init_(flag));
    EXPECT_EQ(count_(), 0);
    int16_t family = 7, charset = 7;
    char name[64];
    memset(name, 'x', sizeof(name));
    EXPECT_FALSE(data_(0, &family, name, sizeof(name), &charset));
    EXPECT_EQ(family, 7);
    EXPECT_EQ(charset, 7);
    EXPECT_EQ(name[0], 'x');
    EXPECT_FALSE(data_(0, nullptr, nullptr, 0, nullptr));
    term_();
    EXPECT_EQ(count_(), 0);
  }
}

// Without a filter section every family is listed, numbered 1 to 32, with its
// name (UTF-16 from the device-font metrics, narrow from the printer font
// metrics; symbol names readable) and character set.
TEST_F(FontListTest, ListsEveryFamilyInBothNameForms) {
  Load(kNoFilter);
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    ASSERT_TRUE(init_(flag));
    ASSERT_EQ(count_(), XL_FONT_FAMILIES);
    for (int i = 0; i < XL_FONT_FAMILIES; ++i) {
      const XL_FONT_FAMILY &fam = g_XLFontFamilies[i];
      int16_t number = 0, charset = -1;
      BYTE name[66];
      memset(name, 0xEE, sizeof name);
      ASSERT_TRUE(data_(i, &number, name, 66, &charset));
      EXPECT_EQ(number, i + 1);
      EXPECT_EQ(charset, fam.jCharSet) << fam.pszName;
      BYTE want[64] = {};
      for (size_t c = 0; fam.pszName[c]; ++c) want[flag ? c : 2 * c] = BYTE(fam.pszName[c]);
      EXPECT_EQ(memcmp(name, want, 64), 0) << fam.pszName;
      EXPECT_EQ(name[64], 0xEE);  // at most 64 bytes are copied
    }
    EXPECT_FALSE(data_(XL_FONT_FAMILIES, nullptr, nullptr, 0, nullptr));
  }
  // A short buffer takes the first bytes only: five UTF-16 characters, no terminator.
  ASSERT_TRUE(init_(0));
  char name[12];
  memset(name, 'x', sizeof name);
  ASSERT_TRUE(data_(0, nullptr, name, 10, nullptr));
  EXPECT_EQ(memcmp(name, "I\0T\0C\0 \0A\0xx", 12), 0);
  term_();
  EXPECT_EQ(count_(), 0);
}

struct FilterCase {
  const char *label;
  std::vector<FilterRow> rows;
  std::vector<int> hidden;  // family numbers left out
};

void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.label; }

class FontListFilterTest : public FontListTest, public ::testing::WithParamInterface<FilterCase> {};

// The first row naming a family (case ignored) decides; hidden numbers are
// skipped, not reused; symbol families match their readable names.
TEST_P(FontListFilterTest, HidesDisabledFamilies) {
  const FilterCase &c = GetParam();
  Load(FilterSource(c.rows).c_str());
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    ASSERT_TRUE(init_(flag));
    std::vector<int> want;
    for (int f = 1; f <= XL_FONT_FAMILIES; ++f)
      if (std::find(c.hidden.begin(), c.hidden.end(), f) == c.hidden.end()) want.push_back(f);
    EXPECT_EQ(Families(), want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FontListFilterTest,
    ::testing::Values(FilterCase{"ArialOff", {{"Arial", 0}}, {5}},
                      FilterCase{"UpperCaseOn", {{"ARIAL", 1}}, {}},
                      FilterCase{"SymbolOff", {{"Symbol", 0}}, {20}},
                      FilterCase{"FirstRowWins", {{"arial", 1}, {"Arial", 0}, {"Wingdings", 0}}, {26}},
                      FilterCase{"JapaneseOff", {{"HGMincho-Light", 0}, {"Times", 0}, {"Unknown", 0}}, {22, 31}}),
    [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.label); });

// With {"Arial", 0} the sixth family keeps its number at the fifth place.
TEST_F(FontListTest, HiddenNumberIsSkipped) {
  Load(FilterSource({{"Arial", 0}}).c_str());
  ASSERT_TRUE(init_(0));
  ASSERT_EQ(count_(), 31);
  int16_t number = 0;
  WCHAR name[32] = {};
  ASSERT_TRUE(data_(4, &number, name, sizeof name, nullptr));
  EXPECT_EQ(number, 6);
  EXPECT_EQ(std::u16string(name), u"ITC Bookman Light");
}

// A later initialisation keeps the filter it loaded, even when the device
// description has gone; the list of an earlier call stays when one fails.
TEST_F(FontListTest, FilterOutlivesItsFile) {
  Load(FilterSource({{"Arial", 0}}).c_str());
  ASSERT_TRUE(init_(0));
  ASSERT_EQ(count_(), 31);
  ASSERT_TRUE(std::filesystem::remove(HomeDir() + "/lib/TAVLIN_D.XDT"));
  ASSERT_TRUE(init_(1));
  EXPECT_EQ(count_(), 31);
  term_();  // the filter goes too: the missing file now fails the call
  EXPECT_FALSE(init_(0));
  EXPECT_EQ(count_(), 0);
}

}  // namespace
