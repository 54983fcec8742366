// Unit fields of the length dialogs: conversions, limits, texts, labels and
// the range message.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/strings.h>
#include <standin/ui_script.h>
#include <win/windows.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/ui_tables.h"
#include "core/unit_fields.h"
#include "testing/standin_fixture.h"

namespace {

// Converts a UTF-16 buffer to a UTF-8 std::string, so results can be compared with narrow literals
// and failures print readably.
std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

TEST(UserPaperUnits, ConversionsTruncateTowardZero) {
  struct Case {
    int tenthMm, k, inch, back;
  } cases[] = {
      {2159, 1000, 8500, 2159},  // 8.5 inch on an MFP-class model
      {2159, 100, 850, 2159},
      {2970, 100, 1169, 2969},   // A4 length: 11.69 inch, back to 296.9 mm
      {2970, 1000, 11693, 2970},
      {1, 100, 0, 0},
      {-5, 100, -1, -2},         // (-500 + 127) / 254 and (-254 + 50) / 100 toward zero
      {0, 1000, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Ui_PaperTenthMmToInch(c.tenthMm, c.k), c.inch) << c.tenthMm << " k " << c.k;
    EXPECT_EQ(Ui_PaperInchToTenthMm(c.inch, c.k), c.back) << c.inch << " k " << c.k;
  }
  EXPECT_EQ(Ui_PaperInchToTenthMm(8500, 1000), 2159);
  // An input whose result would pass the int range is held at INT_MAX and does not wrap.
  EXPECT_EQ(Ui_PaperTenthMmToInch(INT_MAX, 1000), INT_MAX) << "held at the int range";
}

TEST(UserPaperUnits, InchLimitsLieInsideTheMillimetreRange) {
  // 90..2977 (0.1 mm)
  EXPECT_EQ(Ui_PaperInchMinimum(900, 100), 355);    // 3.55: 3.54 would be below 90 mm
  EXPECT_EQ(Ui_PaperInchMaximum(2977, 100), 1172);  // 11.72
  EXPECT_EQ(Ui_PaperInchMinimum(900, 1000), 3544);
  EXPECT_EQ(Ui_PaperInchMaximum(2977, 1000), 11720);
  EXPECT_GE(Ui_PaperInchToTenthMm(Ui_PaperInchMinimum(900, 100), 100), 900);
  EXPECT_LE(Ui_PaperInchToTenthMm(Ui_PaperInchMaximum(2977, 100), 100), 2977);
}

TEST(UserPaperUnits, WholeMillimetresKeepTheExactLimitBehindTheRoundedOne) {
  // Tenths are rounded to the nearest whole millimetre, so 2977 gives 298 and 904 gives 90.
  EXPECT_EQ(Ui_PaperTenthToWholeMm(2977), 298);
  EXPECT_EQ(Ui_PaperTenthToWholeMm(904), 90);
  struct Case {
    int whole, min, max, tenth;
  } cases[] = {
      {298, 904, 2977, 2977},  // the rounded maximum stands for 297.7
      {297, 904, 2977, 2970},
      {299, 904, 2977, 2990},  // outside: not limited here
      {90, 904, 2977, 904},    // the rounded minimum stands for 90.4
      {90, 896, 2977, 900},    // 90 lies inside 89.6..: taken as it is
      {300, 900, 3000, 3000},
  };
  // A whole value equal to a rounded limit stands for the exact limit, so 298 with maximum 2977
  // gives 2977 and not 2980. Other values are scaled by ten without clamping.
  for (const Case &c : cases) EXPECT_EQ(Ui_PaperWholeMmToTenth(c.whole, c.min, c.max), c.tenth) << c.whole;

  // The exact limit is shown in brackets only when the rounded value falls outside it; the flag
  // names the side. With TRUE, 2977 rounds to 298, which passes 297.7. 2974 rounds to 297, which
  // stays inside. With FALSE, 904 rounds to 90, which is below 90.4.
  WCHAR text[32];
  Ui_FormatPaperMmLimit(2977, TRUE, text, 32);
  EXPECT_EQ(U8(text), "298(297.7)");
  Ui_FormatPaperMmLimit(2974, TRUE, text, 32);
  EXPECT_EQ(U8(text), "297");
  Ui_FormatPaperMmLimit(904, FALSE, text, 32);
  EXPECT_EQ(U8(text), "90(90.4)");
  Ui_FormatPaperMmLimit(896, FALSE, text, 32);
  EXPECT_EQ(U8(text), "90");
}

TEST(BindingAndShiftUnits, ConversionsTruncateTowardZero) {
  // whole millimetres and 0.01 inch
  EXPECT_EQ(Ui_BindingInchMaximum(50), 196);
  EXPECT_EQ(Ui_BindingInchMinimum(0), 0);
  EXPECT_EQ(Ui_BindingInchMinimum(1), 4);
  EXPECT_EQ(Ui_BindingInchToMm(196), 50);  // (196 x 254 + 50) / 100 = 498, (498 + 5) / 10 = 50
  EXPECT_EQ(Ui_BindingMmToInch(50), 197);
  EXPECT_EQ(Ui_BindingMmToInch(30), 118);
  // 0.1 mm and 0.01 inch
  EXPECT_EQ(Ui_ShiftTenthMmToInch(-5), -1);  // (-500 + 127) / 254
  EXPECT_EQ(Ui_ShiftTenthMmToInch(254), 100);
  EXPECT_EQ(Ui_ShiftInchToTenthMm(-393), -997);
  // Each row maps a 0.1 mm shift range to 0.01 inch limits. The last row is a reversed pair and
  // gives the same ordered result as -1000..1000.
  struct Limits {
    int nMin, nMax, nInchMin, nInchMax;
  } limits[] = {{-1000, 1000, -393, 393}, {-200, 1000, -77, 393}, {-500, 500, -196, 196}, {0, 300, 0, 118},
                {1000, -1000, -393, 393}};
  for (const Limits &l : limits) {
    int nMin = 0, nMax = 0;
    Ui_ShiftInchLimits(l.nMin, l.nMax, &nMin, &nMax);
    EXPECT_EQ(nMin, l.nInchMin) << l.nMin << ".." << l.nMax;
    EXPECT_EQ(nMax, l.nInchMax) << l.nMin << ".." << l.nMax;
  }
}

// The form sets the number of decimal places, from none to three. Format returns the character
// count, and Parse reads the text back to the same integer.
TEST(UnitTexts, ValuesLabelsAndLimits) {
  struct Case {
    int value, form;
    const char *text;
  } values[] = {
      {298, UNIT_TEXT_WHOLE, "298"},       {2977, UNIT_TEXT_TENTHS, "297.7"},
      {850, UNIT_TEXT_HUNDREDTHS, "8.50"}, {8500, UNIT_TEXT_THOUSANDTHS, "8.500"},
      {-5, UNIT_TEXT_HUNDREDTHS, "-0.05"}, {-12, UNIT_TEXT_WHOLE, "-12"},
  };
  WCHAR text[64];
  for (const Case &c : values) {
    EXPECT_EQ(Ui_FormatUnitValue(c.value, c.form, text, 64), int(strlen(c.text)));
    EXPECT_EQ(U8(text), c.text);
    EXPECT_EQ(Ui_ParseUnitValue(text, c.form), c.value) << c.text;
  }
  // Parsing drops digits beyond the form's places and pads missing ones, so "297.75" gives 2977
  // and "8.5" gives 8500.
  EXPECT_EQ(Ui_ParseUnitValue(u"297.75", UNIT_TEXT_TENTHS), 2977);
  EXPECT_EQ(Ui_ParseUnitValue(u"8.5", UNIT_TEXT_THOUSANDTHS), 8500);
  // The length fits the wider limit's text: "11.72" has 5 characters and "298" has 3.
  EXPECT_EQ(Ui_UnitTextLimit(355, 1172, UNIT_TEXT_HUNDREDTHS), 5);
  EXPECT_EQ(Ui_UnitTextLimit(90, 298, UNIT_TEXT_WHOLE), 3);

  Ui_FormatUnitRangeLabel(u"mm", 90, 298, UNIT_TEXT_WHOLE, text, 64);
  EXPECT_EQ(U8(text), "mm [90...298]");
  Ui_FormatUnitRangeLabel(u"mm", 900, 2977, UNIT_TEXT_TENTHS, text, 64);
  EXPECT_EQ(U8(text), "mm [90.0...297.7]");
  Ui_FormatUnitRangeLabel(u"inch", 3544, 11720, UNIT_TEXT_THOUSANDTHS, text, 64);
  EXPECT_EQ(U8(text), "inch [3.544...11.720]");
  Ui_FormatUnitRangeLabel(u"inch", -393, 393, UNIT_TEXT_HUNDREDTHS, text, 64);
  EXPECT_EQ(U8(text), "inch [-3.93...3.93]");
  // An 8-character buffer keeps 7 characters plus the terminator.
  Ui_FormatUnitRangeLabel(u"inch", 355, 1172, UNIT_TEXT_HUNDREDTHS, text, 8);
  EXPECT_EQ(U8(text), "inch [3");  // cut within the buffer
}

// Each test starts with empty UI records and freshly allocated message tables. TearDown frees them
// in reverse order.
class RangeMessageTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    Ui_AllocMessageTables();
    ASSERT_NE(g_MessageStrTable.hBlocks[MSG_MESSAGE], nullptr);
  }
  void TearDown() override {
    Ui_FreeMessageTables();
    Standin_UiReset();
    StandinTest::TearDown();
  }
  // Entries are fixed slots of MESSAGE_ENTRY_CCH characters. The slot is zeroed and at most CCH-1
  // characters are copied, so it stays terminated.
  void SetEntry(int entry, const std::u16string &text) {
    auto *table = static_cast<WCHAR *>(GlobalLock(g_MessageStrTable.hBlocks[MSG_MESSAGE]));
    WCHAR *slot = table + entry * MESSAGE_ENTRY_CCH;
    memset(slot, 0, MESSAGE_ENTRY_CCH * sizeof(WCHAR));
    memcpy(slot, text.data(), std::min<size_t>(text.size(), MESSAGE_ENTRY_CCH - 1) * sizeof(WCHAR));
    GlobalUnlock(g_MessageStrTable.hBlocks[MSG_MESSAGE]);
  }
};

// Entry 1 gives the caption and entry 2 the body, where a written "\n" becomes a newline plus a
// space. A blank line follows, then the field entry with its %s filled by the two limits. An entry
// using %d is shown unformatted.
TEST_F(RangeMessageTest, EntryTwoTheFieldEntryAndTheLimits) {
  SetEntry(1, u"Driver");
  SetEntry(2, u"The value is out of range.\\nEnter a value within it.");
  SetEntry(12, u"Width: %s to %s mm");
  SetEntry(13, u"Width: %d to %d");  // takes integers: shown as it stands
  Ui_ShowRangeMessageTexts(nullptr, 12, u"90", u"298(297.7)");
  Ui_ShowRangeMessageTexts(nullptr, 13, u"1", u"2");
  ASSERT_EQ(Standin_UiMessageBoxCount(), 2);
  UI_MESSAGEBOX_RECORD r = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(0, &r));
  EXPECT_EQ(r.type, UINT(MB_ICONWARNING));
  EXPECT_EQ(U8(r.caption), "Driver");
  EXPECT_EQ(U8(r.text), "The value is out of range.\n Enter a value within it.\n\nWidth: 90 to 298(297.7) mm");
  ASSERT_TRUE(Standin_UiGetMessageBox(1, &r));
  EXPECT_EQ(U8(r.text), "The value is out of range.\n Enter a value within it.\n\nWidth: %d to %d");
}

TEST_F(RangeMessageTest, FullEntriesAndLongLimitsStayWithinTheBuffer) {
  SetEntry(1, u"C");
  SetEntry(2, std::u16string(289, u'a'));
  SetEntry(14, std::u16string(283, u'b') + u"%s..%s");
  const std::u16string big(40, u'9');
  Ui_ShowRangeMessageTexts(nullptr, 14, big.c_str(), big.c_str());
  UI_MESSAGEBOX_RECORD r = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(0, &r));
  const std::string text = U8(r.text);
  EXPECT_EQ(text.substr(0, 289), std::string(289, 'a'));
  EXPECT_EQ(text.substr(289, 2), "\n\n");
  EXPECT_EQ(text.size(), size_t(UI_RANGE_MESSAGE_CCH - 1)) << "cut at the buffer's end";
}

}  // namespace
