// Fixed-point numbers of edit fields, the numeric filter, ANSI to UTF-8 and
// the string helpers.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/strings.h>
#include <standin/ui_script.h>
#include <win/windows.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/number_text.h"
#include "testing/standin_fixture.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

TEST(FixedPoint, ParseReadsTheGivenDecimalPositions) {
  struct Case {
    const char16_t *text;
    int two, three;
  } cases[] = {
      {u"  -1.5", -150, -1500},
      {u"+12.345", 1234, 12345},
      {u"1.", 100, 1000},
      {u"1.x5", 105, 1050},  // a non-digit position counts as 0
      {u"abc", 0, 0},
      {u"", 0, 0},
      {u"12a", 1200, 12000},  // no point: no fraction
      {u".07", 7, 70},
      {u"3.14159", 314, 3141},
      {u"-", 0, 0},
      {u"99999999999", INT_MAX, INT_MAX},  // held at the int range, not wrapped
      {u"-99999999999.5", INT_MIN, INT_MIN},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Ui_ParseFixed2(c.text), c.two) << U8(c.text);
    EXPECT_EQ(Ui_ParseFixed3(c.text), c.three) << U8(c.text);
  }
  EXPECT_EQ(Ui_ParseFixed2(nullptr), 0);
}

TEST(FixedPoint, FormatPutsTheSignBeforeTheWholePart) {
  struct Case {
    void (*format)(int, LPWSTR, int);
    int value, cch;
    const char *expected;
  } cases[] = {
      {Ui_FormatFixed2, -5, 16, "-0.05"},
      {Ui_FormatFixed2, 5, 16, "0.05"},
      {Ui_FormatFixed1, 123, 16, "12.3"},
      {Ui_FormatFixed1, -123, 16, "-12.3"},
      {Ui_FormatFixed3, 1005, 16, "1.005"},
      {Ui_FormatFixed3, 0, 16, "0.000"},
      {Ui_FormatFixed2, INT_MIN, 16, "-21474836.48"},
      {Ui_FormatFixed2, 123456, 5, "1234"},  // cut to the buffer, terminated
  };
  for (const Case &c : cases) {
    WCHAR buffer[16];
    memset(buffer, 0xCC, sizeof(buffer));
    c.format(c.value, buffer, c.cch);
    EXPECT_EQ(U8(buffer), c.expected) << c.value;
  }
}

TEST(FixedPoint, MaxDigitCountCountsTheSign) {
  EXPECT_EQ(Ui_MaxDigitCount(-100, 50), 4);
  EXPECT_EQ(Ui_MaxDigitCount(0, 9), 1);
  EXPECT_EQ(Ui_MaxDigitCount(-5, 10000), 5);
  EXPECT_EQ(Ui_MaxDigitCount(INT_MIN, 0), 11);
}

class NumericFilterTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    edit_ = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent_, HMENU(ULONG_PTR(1043)),
                            nullptr, nullptr);
    ASSERT_NE(edit_, nullptr);
  }
  void TearDown() override {
    Standin_UiReset();
    StandinTest::TearDown();
  }
  std::string Text() {
    WCHAR text[64] = {};
    GetDlgItemTextW(parent_, 1043, text, 64);
    return U8(text);
  }
  HWND parent_ = nullptr, edit_ = nullptr;
};

TEST_F(NumericFilterTest, CutsAtTheFirstCharacterNotAllowed) {
  struct Case {
    const char16_t *typed;
    BOOL sign, point;
    const char *shown;  // what the control holds afterwards
  } cases[] = {
      {u"12a3", FALSE, FALSE, "12"},
      {u"-1.5", TRUE, TRUE, "untouched"},
      {u"-1.5", FALSE, TRUE, ""},
      {u"1.5", TRUE, FALSE, "1"},
      {u"15", FALSE, FALSE, "untouched"},
  };
  for (const Case &c : cases) {
    SetDlgItemTextW(parent_, 1043, u"untouched");
    Ui_FilterNumericEdit(parent_, 1043, c.typed, c.sign, c.point);
    EXPECT_EQ(Text(), c.shown) << U8(c.typed);
  }
  // The caret stands at the end of the cut text.
  Ui_FilterNumericEdit(parent_, 1043, u"123x45", FALSE, FALSE);
  DWORD start = 0, end = 0;
  SendMessageW(edit_, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 3u);
}

TEST(AnsiToUtf8, ConvertsCutsAndClears) {
  // "Müller" in code page 1252: six characters, seven UTF-8 bytes.
  const char ansi[] = "M\xFCller";
  char out[16];
  memset(out, '#', sizeof(out));
  ASSERT_TRUE(Ui_AnsiToUtf8(6, out, sizeof(out), ansi));
  EXPECT_STREQ(out, "M\xC3\xBCller");

  // Cut at the output size: the terminator stays inside, and no half of a
  // two-byte character is left before it.
  memset(out, '#', sizeof(out));
  ASSERT_TRUE(Ui_AnsiToUtf8(6, out, 4, ansi));
  EXPECT_STREQ(out, "M\xC3\xBC");
  memset(out, '#', sizeof(out));
  ASSERT_TRUE(Ui_AnsiToUtf8(6, out, 3, ansi));
  EXPECT_STREQ(out, "M");
  EXPECT_EQ(out[3], '#') << "nothing written past the output size";

  // A negative count reads up to the terminator.
  ASSERT_TRUE(Ui_AnsiToUtf8(-1, out, sizeof(out), "abc"));
  EXPECT_STREQ(out, "abc");

  // An empty source clears a stale text: it must not reach a login.
  strcpy(out, "stale");
  EXPECT_TRUE(Ui_AnsiToUtf8(0, out, sizeof(out), ""));
  EXPECT_STREQ(out, "");
  strcpy(out, "stale");
  EXPECT_TRUE(Ui_AnsiToUtf8(-1, out, sizeof(out), nullptr));
  EXPECT_STREQ(out, "");

  // Failures: nothing to write into, or a source that is missing.
  EXPECT_FALSE(Ui_AnsiToUtf8(3, nullptr, 8, "abc"));
  EXPECT_FALSE(Ui_AnsiToUtf8(3, out, 0, "abc"));
  strcpy(out, "stale");
  EXPECT_FALSE(Ui_AnsiToUtf8(3, out, sizeof(out), nullptr));
  EXPECT_STREQ(out, "");
}

using AnsiToUtf8Memory = StandinTest;

TEST_F(AnsiToUtf8Memory, NoMemoryFailsWithAnEmptyOutput) {
  char out[16] = "stale";
  Standin_FailAllocations(1);
  EXPECT_FALSE(Ui_AnsiToUtf8(3, out, sizeof(out), "abc"));
  Standin_FailAllocations(0);
  EXPECT_STREQ(out, "");
}

TEST(StringHelpers, DuplicateAppendAndSplit) {
  LPWSTR copy = Ui_DupString(u"Tray");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(U8(copy), "Tray");
  copy = Ui_AppendString(copy, u" 1");  // the first text is taken over
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(U8(copy), "Tray 1");
  LocalFree(copy);
  EXPECT_EQ(Ui_DupString(nullptr), nullptr);
  EXPECT_EQ(Ui_AppendString(nullptr, u"x"), nullptr);
  EXPECT_EQ(Ui_AppendString(Ui_DupString(u"x"), nullptr), nullptr);

  struct Case {
    std::u16string text;
    std::string name, value;
  } cases[] = {
      {u"A4,210", "A4", "210"},
      {u"A4", "", ""},
      {u",5", "", "5"},
      {u"a,b,c", "a", "b,c"},
      {std::u16string(300, u'n') + u"," + std::u16string(120, u'v'), std::string(259, 'n'), std::string(95, 'v')},
  };
  for (const Case &c : cases) {
    WCHAR name[UI_SPLIT_NAME_CCH], value[UI_SPLIT_VALUE_CCH];
    memset(name, 0xCC, sizeof(name));
    memset(value, 0xCC, sizeof(value));
    Ui_SplitNameValue(c.text.c_str(), name, nullptr, value);
    EXPECT_EQ(U8(name), c.name);
    EXPECT_EQ(U8(value), c.value);
  }
}

}  // namespace
