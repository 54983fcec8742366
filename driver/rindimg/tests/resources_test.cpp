// TAVLIN_R's strings, bitmaps and icons found through its module handle, with
// no code of the library beyond its entry point.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "testing/resource_module.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

class ImageResourcesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    module_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    StandinTest::TearDown();
  }
  HMODULE module_ = nullptr;
};

std::u16string String(HMODULE module, UINT id) {
  WCHAR buf[64] = {};
  return LoadStringW(module, id, buf, 64) > 0 ? std::u16string(buf) : std::u16string();
}

TEST_F(ImageResourcesTest, StringsOfTheCoreDriversItems) {
  const struct {
    UINT id;
    const char16_t *text;
  } strings[] = {
      {9002, u"InstalledMemory"}, {9004, u"OptionalDuplexer"}, {9005, u"ManualFeeder"},
      {9006, u"HardDisk"},        {9015, u"None"},             {9016, u"DuplexNoTumble"},
      {9017, u"DuplexTumble"},    {9062, u"MemoryCard1"},      {9950, u"PaperCassette1"},
      {9951, u"PaperCassette2"},  {9952, u"PaperCassette3"},   {9953, u"PaperCassette4"},
      {9955, u"PaperCassette5"},
  };
  for (const auto &s : strings) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(String(module_, s.id), s.text);
    // Blocks of sixteen strings, all of language 1041.
    EXPECT_EQ(ResourceLanguages(module_, MAKEINTRESOURCEW(6), int(s.id / 16 + 1)), std::set<WORD>{1041});
  }
  for (UINT absent : {9003u, 9954u, 9956u, 1u}) EXPECT_EQ(String(module_, absent), u"") << absent;
}

// The only export is the entry point; loaded as data, with no code run, the
// strings are found just the same.
TEST_F(ImageResourcesTest, ResourcesNeedNoCodeBeyondTheEntryPoint) {
  EXPECT_EQ(DynamicExports(TestBinDir() + "/TAVLIN_R.DLL"), std::set<std::string>{"DllInitialize"});
  FreeLibrary(module_);  // a data load of a loaded library would give its handle
  module_ = nullptr;
  HMODULE data = LoadLibraryExW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(String(data, 9955), u"PaperCassette5");
  FreeLibrary(data);
}

}  // namespace
