// Resources of modules: finding by id and by name, language fallback,
// LoadString's size protocol, pictures, enumeration, EngFindResource through
// EngLoadModule, and damaged containers refused.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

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
  if (d.inElfHeader) {
    // Section headers that lie outside the file, or are not of their size,
    // make it no whole library: the loader refuses it before any lookup.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    if (h) FreeLibrary(h);
    return;
  }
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

// The fixture's file and the offset of its container in it.
std::string FixtureFile(size_t *base) {
  std::ifstream in(RESFIX_DLL, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *base = file.find(std::string(standin_res::kResMagic, 4) + std::string("\x01\x00\x20\x00", 4));
  return file;
}

uint32_t Get32(const std::string &file, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(file[at + i]);
  return v;
}

void Put32(std::string &file, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) file[at + i] = char(v >> (8 * i));
}

// A lookup in a changed copy of the fixture and what it gives.
struct Lookup {
  LPCWSTR type, name;
  int language;  // FindResourceExW in this language; -1: FindResourceW
  int want;      // type 300: the language found; kError: the error below; kSame: the fixture's own bytes
  DWORD error = 0;
};
constexpr int kError = -1, kSame = -2;

struct EntryChange {
  const char *name;
  struct Broken {
    WORD type, name;
    int language;  // -1: every language
  };
  std::vector<Broken> broken;  // entries whose data is moved outside the container
  bool reversed;               // entries stored in reverse order
  std::vector<Lookup> lookups;
};

void PrintTo(const EntryChange &change, std::ostream *os) { *os << change.name; }

class ChangedEntries : public ResourcesTest, public ::testing::WithParamInterface<EntryChange> {};

// Entries whose data lies outside the container are passed over as if they
// were not there, whatever else is stored under their type and name; the
// order of the entries in the container changes no answer.
TEST_P(ChangedEntries, AnswersAsIfOnlyTheUsableEntriesWereThere) {
  using namespace standin_res;
  const EntryChange &change = GetParam();
  size_t base = 0;
  std::string file = FixtureFile(&base);
  ASSERT_NE(base, std::string::npos);
  const uint32_t count = Get32(file, base + kResHdrCount), entries = Get32(file, base + kResHdrEntries);
  const uint32_t entrySize = Get32(file, base + kResHdrEntrySize) & 0xFFFF;
  size_t brokenCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = base + entries + size_t(i) * entrySize;
    for (const EntryChange::Broken &b : change.broken)
      if (Get32(file, at + kResEntType) == b.type && Get32(file, at + kResEntName) == b.name &&
          (b.language < 0 || int(Get32(file, at + kResEntLanguage) & 0xFFFF) == b.language)) {
        Put32(file, at + kResEntOffset, 0xFFFFFFF0);
        ++brokenCount;
      }
  }
  EXPECT_GE(brokenCount, change.broken.size());
  if (change.reversed)
    for (uint32_t i = 0, j = count - 1; i < j; ++i, --j)
      for (uint32_t k = 0; k < entrySize; ++k)
        std::swap(file[base + entries + size_t(i) * entrySize + k], file[base + entries + size_t(j) * entrySize + k]);
  const std::string copy = HomeDir() + "/CHANGED.DLL";
  std::ofstream(copy, std::ios::binary) << file;
  HMODULE h = LoadLibraryExW(TestWinPath(copy).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  Standin_SetUILanguage(0x0409);

  auto find = [](HMODULE m, const Lookup &l) {
    return l.language < 0 ? FindResourceW(m, l.name, l.type) : FindResourceExW(m, l.type, l.name, WORD(l.language));
  };
  auto bytes = [](HMODULE m, HRSRC r) {
    const BYTE *p = static_cast<const BYTE *>(LoadResource(m, r));
    return p ? std::vector<BYTE>(p, p + SizeofResource(m, r)) : std::vector<BYTE>();
  };
  for (size_t i = 0; i < change.lookups.size(); ++i) {
    const Lookup &l = change.lookups[i];
    SetLastError(0);
    HRSRC r = find(h, l);
    if (l.want == kError) {
      EXPECT_EQ(r, nullptr) << i;
      EXPECT_EQ(GetLastError(), l.error) << i;
      continue;
    }
    ASSERT_NE(r, nullptr) << i << " error " << GetLastError();
    const std::vector<BYTE> got = bytes(h, r);
    if (l.want == kSame) {
      EXPECT_EQ(got, bytes(module_, find(module_, l))) << i;
    } else {
      ASSERT_EQ(got.size(), 2u) << i;
      EXPECT_EQ(got[0] | got[1] << 8, l.want) << i;
    }
  }
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(h, 9002, buf, 32), 15);
  // The handle of the entry before (300, 2) in 0x0409, as a caller could make
  // it: (300, 1) in 0x0411, which names no resource when it is broken.
  if (!change.reversed) {
    HRSRC next = FindResourceW(h, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(300));
    ASSERT_NE(next, nullptr);
    HRSRC before = reinterpret_cast<HRSRC>(reinterpret_cast<BYTE *>(next) - entrySize);
    const bool broken = std::any_of(change.broken.begin(), change.broken.end(), [](const EntryChange::Broken &b) {
      return b.type == 300 && b.name == 1 && (b.language < 0 || b.language == 0x0411);
    });
    SetLastError(0);
    EXPECT_EQ(SizeofResource(h, before), broken ? 0u : 2u);
    EXPECT_EQ(LoadResource(h, before) == nullptr, broken);
    EXPECT_EQ(GetLastError(), broken ? DWORD(ERROR_INVALID_HANDLE) : 0u);
  }
  FreeLibrary(h);
}

#define T300(n) MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(n)
INSTANTIATE_TEST_SUITE_P(
    Table, ChangedEntries,
    ::testing::Values(
        EntryChange{"Unchanged",
                    {},
                    false,
                    {{T300(1), -1, 0x0409},
                     {T300(1), 0x0411, 0x0411},
                     {T300(2), 0x0007, 0x0409},
                     {T300(3), -1, 0x0411},
                     {T300(4), -1, kError, ERROR_RESOURCE_NAME_NOT_FOUND},
                     {MAKEINTRESOURCEW(301), MAKEINTRESOURCEW(5), -1, kError, ERROR_RESOURCE_NAME_NOT_FOUND},
                     {MAKEINTRESOURCEW(301), u"#5", -1, kError, ERROR_RESOURCE_NAME_NOT_FOUND},
                     {u"#301", u"aLpHa", -1, kSame},
                     {MAKEINTRESOURCEW(302), MAKEINTRESOURCEW(1), -1, kError, ERROR_RESOURCE_TYPE_NOT_FOUND},
                     {MAKEINTRESOURCEW(299), u"ALPHA", -1, kError, ERROR_RESOURCE_TYPE_NOT_FOUND},
                     {MAKEINTRESOURCEW(14), u"#473", -1, kSame},
                     {u"glyphset", MAKEINTRESOURCEW(1), -1, kSame},
                     {u"glyphset", MAKEINTRESOURCEW(2), -1, kError, ERROR_RESOURCE_NAME_NOT_FOUND}}},
        EntryChange{"BrokenLanguagePassedOver",
                    {{300, 1, 0x0411}},
                    false,
                    {{T300(1), 0x0411, 0x0409},
                     {T300(1), 0x0811, 0x0409},
                     {T300(1), -1, 0x0409},
                     {T300(1), 0x0807, 0x0007},
                     {T300(2), 0x0411, 0x0411}}},
        EntryChange{"AllLanguagesBroken",
                    {{300, 3, -1}},
                    false,
                    {{T300(3), -1, kError, ERROR_RESOURCE_NAME_NOT_FOUND},
                     {T300(3), 0x0C0A, kError, ERROR_RESOURCE_NAME_NOT_FOUND},
                     {MAKEINTRESOURCEW(300), u"#3", -1, kError, ERROR_RESOURCE_NAME_NOT_FOUND},
                     {T300(2), -1, 0x0409}}},
        EntryChange{"OnlyEntryOfItsTypeBroken",
                    {{14, 473, -1}},
                    false,
                    {{MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(473), -1, kError, ERROR_RESOURCE_TYPE_NOT_FOUND},
                     {MAKEINTRESOURCEW(14), u"#473", -1, kError, ERROR_RESOURCE_TYPE_NOT_FOUND},
                     {u"#14", MAKEINTRESOURCEW(1), -1, kError, ERROR_RESOURCE_TYPE_NOT_FOUND},
                     {RT_BITMAP, MAKEINTRESOURCEW(200), -1, kSame}}},
        EntryChange{"Reversed",
                    {},
                    true,
                    {{T300(1), -1, 0x0409},
                     {T300(1), 0x0807, 0x0007},
                     {T300(3), 0x040C, 0x0411},
                     {T300(2), 0x0411, 0x0411},
                     {MAKEINTRESOURCEW(259), MAKEINTRESOURCEW(1), -1, kSame},
                     {MAKEINTRESOURCEW(259), MAKEINTRESOURCEW(2), -1, kSame},
                     {MAKEINTRESOURCEW(259), MAKEINTRESOURCEW(3), -1, kError, ERROR_RESOURCE_NAME_NOT_FOUND},
                     {MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(564), 0x0411, kSame},
                     {u"GLYPHSET", u"#1", -1, kSame},
                     {MAKEINTRESOURCEW(301), u"alpha", -1, kSame},
                     {MAKEINTRESOURCEW(301), MAKEINTRESOURCEW(5), -1, kError, ERROR_RESOURCE_NAME_NOT_FOUND},
                     {MAKEINTRESOURCEW(302), MAKEINTRESOURCEW(1), -1, kError, ERROR_RESOURCE_TYPE_NOT_FOUND}}}),
    [](const ::testing::TestParamInfo<EntryChange> &info) { return std::string(info.param.name); });
#undef T300

// The same when another thread frees the module a thread looked in last.
TEST_F(ResourcesTest, AModuleFreedByAnotherThreadIsNotKept) {
  size_t base = 0;
  std::string file = FixtureFile(&base);
  ASSERT_NE(base, std::string::npos);
  Put32(file, base + standin_res::kResHdrCount, 0);  // no resources at all
  const std::string empty = HomeDir() + "/EMPTY.DLL";
  std::ofstream(empty, std::ios::binary) << file;

  HMODULE full = LoadLibraryExW(TestWinPath(RESFIX_DLL).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(full, nullptr);
  HRSRC r = FindResourceW(full, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(full, r), 16u);
  HMODULE h = nullptr;
  std::thread([&] {
    FreeLibrary(full);
    FreeLibrary(module_);
    h = LoadLibraryExW(TestWinPath(empty).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }).join();
  module_ = nullptr;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(FindResourceW(full, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(259)), nullptr);
  WCHAR buf[8];
  EXPECT_EQ(LoadStringW(h, 9015, buf, 8), 0);
  FreeLibrary(h);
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
