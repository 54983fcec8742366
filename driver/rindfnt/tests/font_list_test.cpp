// The font library's family list, bound by name as its callers do.
#include <gtest/gtest.h>

#include <cstring>

#include <win/windows.h>

#include "testing/standin_fixture.h"

namespace {

typedef BOOL (*PFN_InitXLFontData)(int);
typedef int16_t (*PFN_GetXLFontCount)();
typedef BOOL (*PFN_GetXLFontData)(UINT, int16_t *, void *, DWORD, int16_t *);
typedef void (*PFN_TermXLFontData)();

class FontListTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    module_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_F.DLL").c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
    init_ = reinterpret_cast<PFN_InitXLFontData>(GetProcAddress(module_, "InitXLFontData"));
    count_ = reinterpret_cast<PFN_GetXLFontCount>(GetProcAddress(module_, "GetXLFontCount"));
    data_ = reinterpret_cast<PFN_GetXLFontData>(GetProcAddress(module_, "GetXLFontData"));
    term_ = reinterpret_cast<PFN_TermXLFontData>(GetProcAddress(module_, "TermXLFontData"));
    ASSERT_TRUE(init_ && count_ && data_ && term_);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    StandinTest::TearDown();
  }
  HMODULE module_ = nullptr;
  PFN_InitXLFontData init_ = nullptr;
  PFN_GetXLFontCount count_ = nullptr;
  PFN_GetXLFontData data_ = nullptr;
  PFN_TermXLFontData term_ = nullptr;
};

// Without font resources the list cannot be built in either name form, so
// callers take the path they take without the library; reads write nothing.
TEST_F(FontListTest, NoListWithoutFontResources) {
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

}  // namespace
