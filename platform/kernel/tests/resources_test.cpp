// Resources of modules: finding by id and by name, language fallback,
// LoadString's size protocol, pictures, enumeration, EngFindResource through
// EngLoadModule, and damaged containers refused.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "standin/control.h"
#include "standin/paths.h"
#include "standin/resource_format.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/winddi.h"
#include "win/winuser.h"

namespace {

class ResourcesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    module_ = LoadLibraryW(TestWinPath(RESFIX_DLL).c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    StandinTest::TearDown();
  }
  // The bytes of a resource, or empty with `found` false.
  std::vector<BYTE> Bytes(HMODULE h, LPCWSTR type, LPCWSTR name, bool *found = nullptr) {
    HRSRC r = FindResourceW(h, name, type);
    if (found) *found = r != nullptr;
    if (!r) return {};
    const BYTE *p = static_cast<const BYTE *>(LockResource(LoadResource(h, r)));
    return p ? std::vector<BYTE>(p, p + SizeofResource(h, r)) : std::vector<BYTE>();
  }
  // The language a resource of type 300 holds (its first 16-bit word).
  int Chosen(WORD id, LANGID asked, bool ex) {
    HRSRC r = ex ? FindResourceExW(module_, MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(id), asked)
                 : FindResourceW(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(300));
    if (!r || SizeofResource(module_, r) != 2) return -1;
    const BYTE *p = static_cast<const BYTE *>(LoadResource(module_, r));
    return p[0] | p[1] << 8;
  }
  HMODULE module_ = nullptr;
};

TEST_F(ResourcesTest, FoundByIdAndByName) {
  const std::vector<BYTE> font1 = {60, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(module_, MAKEINTRESOURCEW(259), MAKEINTRESOURCEW(1)), font1);
  EXPECT_EQ(Bytes(module_, u"#259", u"#1"), font1);
  EXPECT_EQ(Bytes(module_, MAKEINTRESOURCEW(259), MAKEINTRESOURCEW(2)).at(12), 1);
  // Named type and named resource, either case.
  EXPECT_EQ(Bytes(module_, u"GlyphSet", MAKEINTRESOURCEW(1)).size(), 24u);
  EXPECT_EQ(Bytes(module_, MAKEINTRESOURCEW(301), u"ALPHA"), (std::vector<BYTE>{'a', 'l', 'p', 'h', 'a'}));
  EXPECT_NE(FindResourceA(module_, "alpha", MAKEINTRESOURCEA(301)), nullptr);
  // The data is the same every time and needs no freeing.
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259));
  EXPECT_EQ(LoadResource(module_, r), LoadResource(module_, r));
  EXPECT_FALSE(FreeResource(LoadResource(module_, r)));
}

TEST_F(ResourcesTest, MissingResourcesAndWrongHandles) {
  struct Case {
    LPCWSTR type, name;
    DWORD error;
  };
  const Case cases[] = {
      {MAKEINTRESOURCEW(258), MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCEW(259), MAKEINTRESOURCEW(3), ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"GLYPH", MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCEW(301), u"Alph", ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(259), u"#1x", ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(259), u"#0", ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(259), u"#65537", ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(259), nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module_, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A module without resources (the stand-in itself), and no module.
  HMODULE kernel = GetModuleHandleW(u"KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(FindResourceW(kernel, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259));
  ASSERT_NE(r, nullptr);
  // An HRSRC belongs to its module; one that names no entry is refused.
  EXPECT_EQ(LoadResource(kernel, r), nullptr);
  EXPECT_EQ(SizeofResource(module_, reinterpret_cast<HRSRC>(reinterpret_cast<BYTE *>(r) + 4)), 0u);
  EXPECT_EQ(LoadResource(module_, nullptr), nullptr);
}

struct FallbackCase {
  const char *name;
  LANGID ui;     // the user's UI language
  WORD id;       // resource of type 300
  bool ex;       // FindResourceExW with `asked`, else FindResourceW
  LANGID asked;
  int chosen;    // the language of the resource found
};

class ResourceFallback : public ResourcesTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ResourceFallback, ChoosesTheLanguage) {
  const FallbackCase &c = GetParam();
  Standin_SetUILanguage(c.ui);
  EXPECT_EQ(Chosen(c.id, c.asked, c.ex), c.chosen);
}

// Type 300: id 1 in 0x0000, 0x0007, 0x0409, 0x0411; id 2 in 0x0409, 0x0411;
// id 3 in 0x0411, 0x0C0A.
INSTANTIATE_TEST_SUITE_P(
    Table, ResourceFallback,
    ::testing::Values(FallbackCase{"Exact", 0x0409, 1, true, 0x0411, 0x0411},
                      FallbackCase{"PrimaryNeutral", 0x0409, 1, true, 0x0807, 0x0007},
                      FallbackCase{"DefaultSublanguage", 0x0409, 1, true, 0x0811, 0x0411},
                      FallbackCase{"UiLanguage", 0x0411, 1, true, 0x040C, 0x0411},
                      FallbackCase{"UiLanguageSublanguage", 0x0C07, 1, true, 0x040C, 0x0007},
                      FallbackCase{"NeutralBeforeEnglish", 0x040C, 1, true, 0x040C, 0x0000},
                      FallbackCase{"English", 0x040C, 2, true, 0x040C, 0x0409},
                      FallbackCase{"FirstLanguage", 0x040C, 3, true, 0x040C, 0x0411},
                      FallbackCase{"FindResourceUsesUiLanguage", 0x0411, 1, false, 0, 0x0411},
                      FallbackCase{"FindResourceNeutral", 0x040C, 1, false, 0, 0x0000},
                      FallbackCase{"FindResourceEnglish", 0x0416, 2, false, 0, 0x0409},
                      FallbackCase{"UserDefaultIsTheUserLanguage", 0x040C, 2, true, LANG_USER_DEFAULT, 0x0409}),
    [](const ::testing::TestParamInfo<FallbackCase> &info) { return std::string(info.param.name); });

TEST_F(ResourcesTest, LoadStringSizeProtocol) {
  Standin_SetUILanguage(0x0409);
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(module_, 9002, buf, 32), 15);
  EXPECT_U16EQ(u"InstalledMemory", buf);
  // Cut to the buffer, terminated.
  EXPECT_EQ(LoadStringW(module_, 9002, buf, 4), 3);
  EXPECT_U16EQ(u"Ins", buf);
  EXPECT_EQ(LoadStringW(module_, 9002, buf, 1), 0);
  EXPECT_EQ(buf[0], 0);
  // Size 0: a read-only pointer to the string in the resource, not terminated.
  const WCHAR *text = nullptr;
  EXPECT_EQ(LoadStringW(module_, 9015, reinterpret_cast<LPWSTR>(&text), 0), 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 4), u"None");
  EXPECT_EQ(text[4], 14);  // the next string's count follows, no terminator
  EXPECT_EQ(LoadStringW(module_, 9100, reinterpret_cast<LPWSTR>(&text), 0), 0);  // no such block
  EXPECT_EQ(text, nullptr);
  // Missing and empty strings give 0 and an empty buffer.
  for (UINT id : {17u, 18u, 9003u, 65535u, 70000u}) {
    buf[0] = u'x';
    EXPECT_EQ(LoadStringW(module_, id, buf, 32), 0) << id;
    EXPECT_EQ(buf[0], 0) << id;
  }
  EXPECT_EQ(LoadStringW(module_, 9002, nullptr, 32), 0);
  EXPECT_EQ(LoadStringW(module_, 9002, buf, -1), 0);
}

TEST_F(ResourcesTest, LoadStringFollowsTheUiLanguage) {
  WCHAR buf[32];
  Standin_SetUILanguage(0x0411);
  EXPECT_EQ(LoadStringW(module_, 9002, buf, 32), 3);
  EXPECT_U16EQ(u"メモリ", buf);
  EXPECT_EQ(LoadStringW(module_, 16, buf, 32), 7);  // only in English
  EXPECT_U16EQ(u"Sixteen", buf);
  Standin_SetUILanguage(0x0409);
  EXPECT_EQ(LoadStringW(module_, 9002, buf, 32), 15);
  EXPECT_EQ(LoadStringW(module_, 7, buf, 32), 7);  // only in Japanese
  EXPECT_U16EQ(u"ﾀﾞｲｱﾛｸﾞ", buf);
  // The narrow form converts through the ANSI code page and does not split a
  // double-byte character.
  ASSERT_TRUE(Standin_SetAnsiCodePage(932));
  char narrow[8];
  EXPECT_EQ(LoadStringA(module_, 7, narrow, 8), 7);  // half-width katakana: one byte each
  Standin_SetUILanguage(0x0411);
  EXPECT_EQ(LoadStringA(module_, 9002, narrow, 8), 6);
  EXPECT_EQ(LoadStringA(module_, 9002, narrow, 6), 4);  // "メモ" fits, "リ" does not
  EXPECT_EQ(std::string(narrow), "\x83\x81\x83\x82");
}

TEST_F(ResourcesTest, PicturesAreWindowsResources) {
  // A BMP file's DIB: info header, 16 colours, 2 rows of 4 bytes.
  auto bmp = Bytes(module_, RT_BITMAP, MAKEINTRESOURCEW(200));
  ASSERT_EQ(bmp.size(), 40u + 64 + 8);
  EXPECT_EQ(bmp[0], 40);
  EXPECT_EQ(bmp[14], 4);
  EXPECT_EQ(bmp[40 + 64], 0x01);
  // A PNG becomes a 24-bit bottom-up DIB: 3 pixels of 9 bytes padded to 12.
  auto png = Bytes(module_, RT_BITMAP, MAKEINTRESOURCEW(201));
  ASSERT_EQ(png.size(), 40u + 2 * 12);
  EXPECT_EQ(png[14], 24);
  EXPECT_EQ(png[40], 11);  // bottom row, first pixel, blue
  // The icon group names its image.
  auto group = Bytes(module_, RT_GROUP_ICON, MAKEINTRESOURCEW(473));
  ASSERT_EQ(group.size(), 6u + 14);
  EXPECT_EQ(group[4], 1);
  const WORD image = WORD(group[18] | group[19] << 8);
  auto icon = Bytes(module_, RT_ICON, MAKEINTRESOURCEW(image));
  EXPECT_EQ(icon.size(), size_t(group[14] | group[15] << 8));
  EXPECT_EQ(icon.at(0), 40);
}

TEST_F(ResourcesTest, Enumeration) {
  std::vector<std::u16string> seen;
  auto text = [](LPCWSTR p) { return IS_INTRESOURCE(p) ? u"#" + Standin_Utf8ToUtf16(std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(p)))) : std::u16string(p); };
  struct Ctx {
    std::vector<std::u16string> *seen;
    std::u16string (*text)(LPCWSTR);
    size_t stopAt;
  };
  Ctx ctx{&seen, +text, 100};
  auto onType = [](HMODULE, LPWSTR type, LONG_PTR l) -> BOOL {
    auto *c = reinterpret_cast<Ctx *>(l);
    c->seen->push_back(c->text(type));
    return c->seen->size() < c->stopAt;
  };
  EXPECT_TRUE(EnumResourceTypesW(module_, onType, LONG_PTR(&ctx)));
  const std::vector<std::u16string> types = {u"GLYPHSET", u"#2", u"#3", u"#6", u"#14", u"#259", u"#300", u"#301"};
  EXPECT_EQ(seen, types);
  seen.clear();
  ctx.stopAt = 2;
  EXPECT_FALSE(EnumResourceTypesW(module_, onType, LONG_PTR(&ctx)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_ENUM_USER_STOP));
  EXPECT_EQ(seen.size(), 2u);

  seen.clear();
  ctx.stopAt = 100;
  auto onName = [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR l) -> BOOL {
    auto *c = reinterpret_cast<Ctx *>(l);
    c->seen->push_back(c->text(name));
    return TRUE;
  };
  EXPECT_TRUE(EnumResourceNamesW(module_, MAKEINTRESOURCEW(300), onName, LONG_PTR(&ctx)));
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"#1", u"#2", u"#3"}));
  seen.clear();
  EXPECT_TRUE(EnumResourceNamesW(module_, MAKEINTRESOURCEW(301), onName, LONG_PTR(&ctx)));
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"ALPHA"}));
  EXPECT_FALSE(EnumResourceNamesW(module_, MAKEINTRESOURCEW(999), onName, LONG_PTR(&ctx)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));

  std::vector<WORD> languages;
  auto onLanguage = [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR l) -> BOOL {
    reinterpret_cast<std::vector<WORD> *>(l)->push_back(language);
    return TRUE;
  };
  EXPECT_TRUE(EnumResourceLanguagesW(module_, MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(1), onLanguage,
                                     LONG_PTR(&languages)));
  EXPECT_EQ(languages, (std::vector<WORD>{0x0000, 0x0007, 0x0409, 0x0411}));
}

TEST_F(ResourcesTest, DataModulesAndTheEngine) {
  // The same file as a data module (no code runs) and through the engine.
  const std::u16string path = TestWinPath(RESFIX_DLL);
  HANDLE eng = EngLoadModule(const_cast<LPWSTR>(path.c_str()));
  ASSERT_NE(eng, nullptr);
  ULONG size = 0;
  const BYTE *p = static_cast<const BYTE *>(EngFindResource(eng, 2, 259, &size));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(p[12], 1);
  for (auto [name, type] : {std::pair{3, 259}, std::pair{1, 258}, std::pair{0x10001, 259}, std::pair{1, -259}}) {
    size = 99;
    EXPECT_EQ(EngFindResource(eng, name, type, &size), nullptr);
    EXPECT_EQ(size, 0u);
  }
  EngFreeModule(eng);

  FreeLibrary(module_);
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module_, nullptr);
  eng = EngLoadModule(const_cast<LPWSTR>(path.c_str()));
  EXPECT_EQ(eng, reinterpret_cast<HANDLE>(module_));  // the same data module
  EXPECT_NE(EngFindResource(eng, 1, 259, &size), nullptr);
  EngFreeModule(eng);
  WCHAR buf[16];
  Standin_SetUILanguage(0x0409);
  EXPECT_EQ(LoadStringW(module_, 9015, buf, 16), 4);
  EXPECT_EQ(Bytes(module_, u"GLYPHSET", MAKEINTRESOURCEW(1)).size(), 24u);
}

// A copy of the library with bytes of its container changed.
struct Damage {
  const char *name;
  uint32_t at;     // offset in the container
  uint32_t value;  // 32-bit little-endian value written there
  bool anyFound;   // whether other resources stay findable
  bool inElfHeader = false;  // `at` counts from the start of the file instead
};

class DamagedContainer : public StandinTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedContainer, RefusedWithoutReadingOutside) {
  using namespace standin_res;
  const Damage &d = GetParam();
  std::ifstream in(RESFIX_DLL, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t base = file.find(std::string(kResMagic, 4) + std::string("\x01\x00\x20\x00", 4));
  ASSERT_NE(base, std::string::npos);
  ASSERT_EQ(file.find(std::string(kResMagic, 4), base + 1), std::string::npos);
  const size_t at = d.inElfHeader ? d.at : base + d.at;
  for (int i = 0; i < 4; ++i) file[at + i] = char(d.value >> (8 * i));
  const std::string copy = HomeDir() + "/DAMAGED.DLL";
  std::ofstream(copy, std::ios::binary) << file;

  HMODULE h = LoadLibraryExW(TestWinPath(copy).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  // The first entry is the named type GLYPHSET, id 1.
  EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), u"GLYPHSET"), nullptr);
  EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259)) != nullptr, d.anyFound);
  if (!d.anyFound) {
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  }
  WCHAR buf[8];
  EXPECT_EQ(LoadStringW(h, 9015, buf, 8) != 0, d.anyFound);
  FreeLibrary(h);
}

// What a module's lookups have learned of its resources goes with it: a
// library loaded after it was freed (often under the same handle) is read
// from its own file.
TEST_F(ResourcesTest, LookupsOfAFreedModuleAreNotKept) {
  using namespace standin_res;
  std::ifstream in(RESFIX_DLL, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t base = file.find(std::string(kResMagic, 4) + std::string("\x01\x00\x20\x00", 4));
  ASSERT_NE(base, std::string::npos);
  for (int i = 0; i < 4; ++i) file[base + kResHdrCount + i] = 0;  // no resources at all
  const std::string empty = HomeDir() + "/EMPTY.DLL";
  std::ofstream(empty, std::ios::binary) << file;
  const std::u16string path = TestWinPath(RESFIX_DLL);

  for (int round = 0; round < 2; ++round) {
    HMODULE full = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(full, nullptr);
    EXPECT_NE(FindResourceW(full, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259)), nullptr);
    EXPECT_NE(FindResourceW(full, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(259)), nullptr);
    FreeLibrary(full);
    FreeLibrary(module_);
    module_ = nullptr;
    HMODULE h = LoadLibraryExW(TestWinPath(empty).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    FreeLibrary(h);
  }
}

constexpr uint32_t kFirst = standin_res::kResHeaderSize;  // the first entry
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedContainer,
    ::testing::Values(Damage{"Magic", 0, 0x53455254 ^ 0x20, false},
                      Damage{"Version", 4, 0x00200002, false},
                      Damage{"HugeCount", standin_res::kResHdrCount, 0x7FFFFFFF, false},
                      Damage{"SmallEntrySize", standin_res::kResHdrEntrySize, 8, false},
                      Damage{"EntriesOutside", standin_res::kResHdrEntries, 0xFFFFFFF0, false},
                      Damage{"NamesOutside", standin_res::kResHdrNamesSize, 0x10000000, false},
                      Damage{"TotalPastSection", standin_res::kResHdrTotalSize, 0x7FFFFFFF, false},
                      Damage{"EntryDataOutside", kFirst + standin_res::kResEntOffset, 0xFFFFFFF0, true},
                      Damage{"EntrySizeOutside", kFirst + standin_res::kResEntSize, 0x7FFFFFFF, true},
                      Damage{"EntryTypeNameOutside", kFirst + standin_res::kResEntType, 0x8FFFFFFF, true},
                      Damage{"ElfSectionTableOutside", 0x28, 0xFFFFFFF0, false, true},   // e_shoff
                      Damage{"ElfSectionEntrySize", 0x3A, 0x00010010, false, true}),  // e_shentsize, e_shnum
    [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.name); });

}  // namespace
