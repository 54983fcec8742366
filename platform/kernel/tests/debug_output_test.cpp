// The debugger output is kept for tests: both character widths, in order,
// bounded, and cleared by the reset.
#include <string>

#include "standin/control.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

using DebugOutputTest = StandinTest;

std::u16string Kept() {
  const DWORD n = Standin_GetDebugOutput(nullptr, 0);
  std::u16string text(n + 1, u'\0');
  EXPECT_EQ(Standin_GetDebugOutput(text.data(), n + 1), n);
  text.resize(n);
  return text;
}

TEST_F(DebugOutputTest, LinesAreKeptInOrderUntilCleared) {
  Standin_ClearDebugOutput();
  OutputDebugStringW(u"first \u00e9\n");
  OutputDebugStringA("second \xe9\n");  // code page 1252
  OutputDebugStringW(nullptr);
  EXPECT_EQ(Kept(), u"first \u00e9\nsecond \u00e9\n");

  // A short buffer gets the beginning, terminated.
  WCHAR small[4];
  EXPECT_EQ(Standin_GetDebugOutput(small, 4), 17u);
  EXPECT_EQ(std::u16string(small), u"fir");

  Standin_ResetDefaults();
  EXPECT_EQ(Kept(), u"");
}

TEST_F(DebugOutputTest, OnlyTheNewestMegaUnitIsKept) {
  Standin_ClearDebugOutput();
  const std::u16string block(1u << 19, u'a');
  OutputDebugStringW(block.c_str());
  OutputDebugStringW(block.c_str());
  OutputDebugStringW(u"end");
  const std::u16string kept = Kept();
  ASSERT_EQ(kept.size(), 1u << 20);
  EXPECT_EQ(kept.substr(kept.size() - 4), u"aend");
}

}  // namespace
