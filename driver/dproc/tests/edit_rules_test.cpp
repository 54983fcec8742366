// Edit-field rules: their records read from the data file (the shipped one
// and damaged ones), the checks while typing and on leaving a field, the
// range and length messages, range labels, imported values and the unit
// conversions.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/strings.h>
#include <standin/ui_script.h>
#include <win/commctrl.h>

#include <string>
#include <vector>

#include "core/edit_rules.h"
#include "dialog_builder.h"
#include "dproc.h"
#include "testing/driver_fixture.h"
#include "testing/xdt_fixture.h"
#include "ui_tables.h"

namespace {

std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

const char kRules[] = R"(
section MessageStr items
  Msg600 = "Input Error"
  Msg601 = "Out of range."
  Msg602 = "\\nFrom %s to %s mm."
  Msg603 = "\\nFrom %s to %s inches."
  Msg610 = "Wrong length."
  Msg611 = "\\n%d to %d characters."
end
section Paper_Name editrule
  text = characters
  length = 2 10
  others = forbid "\\/:"
  check = typing
  lengthcheck = on
  lengthmessages = 600 610 611
end
section UserPaper_Width editrule
  min = 900
  max = 3200
  letters = allow ""
  others = allow "."
  doublebyte = allow ""
  check = range
  messages = 600 601 602 603
end
section Copies editrule
  text = characters
  length = 1 4
  min = 1
  max = 9999
  letters = allow ""
  others = allow ""
  doublebyte = allow ""
  check = typing
end
section SecurePrintId editrule
  text = bytes
  length = 0 8
  check = typing
end
section RecipientPassword editrule
  text = bytes
  length = 4 8
  others = allow ""
  doublebyte = allow ""
  check = typing
end
section DepartmentName editrule
  text = bytes
  length = 0 8
  check = off
  others = allow ""
end
)";

constexpr int kName = 1553, kWidth = 1555, kWidthSpin = 1556, kWidthLabel = 1557, kCopies = 1011, kSecureId = 1424;

EditFieldRule *Rule(int id) { return const_cast<EditFieldRule *>(Ui_FindEditFieldRule(id)); }

class EditRulesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    Ui_AllocMessageTables();
    LoadSource(kRules);
  }
  void TearDown() override {
    if (hDlg_) DestroyWindow(hDlg_);
    Ui_FreeEditFieldRules();
    Ui_FreeMessageTables();
    Standin_UiReset();
    StandinTest::TearDown();
  }
  void LoadSource(const std::string &source) { LoadBytes(BuildXdtFixture(source)); }
  void LoadBytes(const std::vector<uint8_t> &bytes) {
    const std::string path = HomeDir() + "/rules.xdt";
    ASSERT_TRUE(WriteXdtBytes(path, bytes));
    XdtFile *pFile = Xdt_Open(WinPath(path).c_str());
    ASSERT_NE(pFile, nullptr);
    Ui_LoadMessageSection(pFile, "MessageStr", g_MessageStrTable.hBlocks[MSG_MESSAGE]);
    Ui_LoadEditFieldRules(pFile);
    Xdt_Close(pFile);
  }
  // A dialog with the fields; EN_CHANGE runs the typing check.
  void OpenDialog() {
    DialogSpec spec;
    spec.cx = 300;
    for (int id : {kName, kWidth, kCopies, kSecureId})
      spec.items.push_back({kEdit, nullptr, u"", static_cast<DWORD>(id),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 60, 12});
    spec.items.push_back({0, UPDOWN_CLASSW, u"", kWidthSpin, WS_CHILD | WS_VISIBLE, 70, 5, 10, 12});
    spec.items.push_back({kStatic, nullptr, u"", kWidthLabel, WS_CHILD | WS_VISIBLE, 90, 5, 80, 8});
    spec.items.push_back({kButton, nullptr, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 80, 40, 14});
    tpl_ = BuildTemplate(spec, false);
    hDlg_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl_.data()), nullptr, Proc, 0);
    ASSERT_NE(hDlg_, nullptr);
  }
  static INT_PTR CALLBACK Proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)
      Ui_ValidateEditOnChange(hDlg, nullptr, LOWORD(wParam), 0, 0, 0, 64);
    return FALSE;
  }
  std::u16string Text(int id) {
    WCHAR text[256] = {};
    GetDlgItemTextW(hDlg_, id, text, 256);
    return text;
  }
  std::pair<DWORD, DWORD> Selection(int id) {
    DWORD a = 0, b = 0;
    SendDlgItemMessageW(hDlg_, id, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
  void Type(int id, LPCWSTR text) {
    UI_ACTION a = UiType(id, text);
    ASSERT_TRUE(Standin_UiRunActions(hDlg_, &a, 1));
  }
  std::string LastMessage() {
    const int n = Standin_UiMessageBoxCount();
    if (n == 0) return "";
    UI_MESSAGEBOX_RECORD r{};
    Standin_UiGetMessageBox(n - 1, &r);
    return U8(std::u16string(r.caption)) + "|" + U8(std::u16string(r.text)) + "|" +
           ((r.type & MB_ICONWARNING) == MB_ICONWARNING ? "warning" : "plain");
  }

  std::vector<BYTE> tpl_;
  HWND hDlg_ = nullptr;
};

TEST_F(EditRulesTest, TheShippedDescriptionHasARuleForEveryRow) {
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  Ui_LoadEditFieldRules(pFile);
  XdtRangeValues copies{};
  EXPECT_TRUE(Xdt_ReadRange(pFile, Xdt_FindSection(pFile, "Copies") + XDT_SECTION_RANGE, &copies));
  Xdt_Close(pFile);
  int rows = 0;
  for (const EditFieldRuleEntry *p = g_EditFieldRules; p->nControlId; ++p, ++rows)
    EXPECT_NE(p->pRule, nullptr) << p->szSection;
  EXPECT_EQ(rows, EDIT_RULE_ROWS);
  // The copies are 1 to 9999 in digits, and still read as a range.
  const EditFieldRule *pCopies = Ui_FindEditFieldRule(1011);
  EXPECT_EQ(pCopies->nTextKind, EDIT_TEXT_CHARS);
  EXPECT_EQ(pCopies->nMaxLength, 4);
  EXPECT_EQ(pCopies->nCheckKind, EDIT_CHECK_TYPING);
  EXPECT_EQ(copies.nMin, 1);
  EXPECT_EQ(copies.nMax, 9999);
  EXPECT_EQ(copies.nDefault, 1);
  // Passwords take ASCII letters and digits only.
  const EditFieldRule *pPassword = Ui_FindEditFieldRule(2028);
  EXPECT_EQ(pPassword->CharRules[EDIT_CLASS_OTHER].nKind, EDIT_CHARS_ALLOW);
  EXPECT_EQ(pPassword->CharRules[EDIT_CLASS_OTHER].cbData, 0u);
  EXPECT_EQ(Ui_CheckImportedFieldText("RecipientPassword", u"abc123", 64), 1);
  EXPECT_EQ(Ui_CheckImportedFieldText("RecipientPassword", u"abc-123", 64), 0);
  EXPECT_EQ(Ui_CheckImportedFieldText("DepartmentName", u"12345678", 8), 1);
  EXPECT_EQ(Ui_CheckImportedFieldText("DepartmentName", u"1234A", 8), 0);
  Ui_FreeEditFieldRules();
  EXPECT_EQ(Ui_FindEditFieldRule(1011), nullptr);
}

TEST_F(EditRulesTest, AForbiddenLetterTypedIsRemovedAndTheCaretGoesBack) {
  OpenDialog();
  Type(kCopies, u"1234");
  SendDlgItemMessageW(hDlg_, kCopies, EM_SETSEL, 2, 2);
  Type(kCopies, u"x");
  EXPECT_EQ(Text(kCopies), u"1234");
  EXPECT_EQ(Selection(kCopies), std::make_pair(DWORD{2}, DWORD{2}));
  // A paste with a forbidden character behind the caret leaves it after the
  // pasted digits.
  SendDlgItemMessageW(hDlg_, kCopies, EM_SETSEL, 0, 4);
  SendDlgItemMessageW(hDlg_, kCopies, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"7-8"));
  EXPECT_EQ(Text(kCopies), u"78");
  EXPECT_EQ(Selection(kCopies), std::make_pair(DWORD{2}, DWORD{2}));
  // Forbidden symbols of a name go, other characters stay.
  Type(kName, u"a/b\u00e9:c");
  EXPECT_EQ(Text(kName), u"ab\u00e9c");
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
}

TEST_F(EditRulesTest, ACharacterOutsideTheCodePageIsKeptWhereTheRulesAllowIt) {
  // A name takes any letter; one the ANSI code page lacks is not turned
  // into '?' when a forbidden character is removed beside it.
  OpenDialog();
  Type(kName, u"\u0416/\u20ac");
  EXPECT_EQ(Text(kName), u"\u0416\u20ac");
}

TEST_F(EditRulesTest, AByteFieldKeepsWholeDoubleByteCharacters) {
  Standin_SetAnsiCodePage(932);
  OpenDialog();
  // Seven single bytes and a double-byte character: the eighth byte would be
  // its first half, so it goes and 7 bytes stay.
  SetDlgItemTextW(hDlg_, kSecureId, u"abcdefg\u3042");
  EXPECT_EQ(Text(kSecureId), u"abcdefg");
  SetDlgItemTextW(hDlg_, kSecureId, u"abcde\u3042\u3044");
  EXPECT_EQ(Text(kSecureId), u"abcde\u3042");
  // A half-width katakana is one byte of code page 932.
  SetDlgItemTextW(hDlg_, kSecureId, u"abcdefg\uff71");
  EXPECT_EQ(Text(kSecureId), u"abcdefg\uff71");
}

TEST_F(EditRulesTest, AWidthBelowTheMinimumWarnsOrIsRaisedToIt) {
  OpenDialog();
  SetDlgItemTextW(hDlg_, kWidth, u"0");
  SetFocus(GetDlgItem(hDlg_, IDOK));
  EXPECT_EQ(Ui_ValidateEditOnKillFocus(hDlg_, nullptr, kWidth, kWidthSpin, UNIT_TENTH_MM, UNIT_MM, 16), 0);
  EXPECT_EQ(LastMessage(), "Input Error|Out of range. \nFrom 90 to 320 mm.|warning");
  EXPECT_EQ(GetFocus(), GetDlgItem(hDlg_, kWidth));
  EXPECT_EQ(Text(kWidth), u"0");
  // In inches the bounds are rounded inwards.
  EXPECT_EQ(Ui_ValidateEditOnKillFocus(hDlg_, nullptr, kWidth, kWidthSpin, UNIT_TENTH_MM, UNIT_HUNDREDTH_IN, 16), 0);
  EXPECT_EQ(LastMessage(), "Input Error|Out of range. \nFrom 3.55 to 12.59 inches.|warning");
  // A letter is refused with the same message.
  SetDlgItemTextW(hDlg_, kWidth, u"9x");
  EXPECT_EQ(Ui_ValidateEditOnKillFocus(hDlg_, nullptr, kWidth, kWidthSpin, UNIT_TENTH_MM, UNIT_MM, 16), 0);
  SetDlgItemTextW(hDlg_, kWidth, u"210.5");
  EXPECT_EQ(Ui_ValidateEditOnKillFocus(hDlg_, nullptr, kWidth, kWidthSpin, UNIT_TENTH_MM, UNIT_MM, 16), 1);
  const int boxes = Standin_UiMessageBoxCount();

  // Without the range check the value becomes the bound, silently.
  Rule(kWidth)->nCheckKind = 0;
  for (const auto &[typed, unit, shown] : {std::tuple{u"0", UNIT_MM, u"90"}, std::tuple{u"400", UNIT_MM, u"320"},
                                           std::tuple{u"1", UNIT_HUNDREDTH_IN, u"3.55"},
                                           std::tuple{u"13", UNIT_HUNDREDTH_IN, u"12.59"},
                                           std::tuple{u"1.5", UNIT_TENTH_MM, u"90.0"}}) {
    SetDlgItemTextW(hDlg_, kWidth, typed);
    EXPECT_EQ(Ui_ValidateEditOnKillFocus(hDlg_, nullptr, kWidth, kWidthSpin, UNIT_TENTH_MM, unit, 16), 1);
    EXPECT_EQ(Text(kWidth), shown) << U8(typed);
  }
  EXPECT_EQ(Standin_UiMessageBoxCount(), boxes);
  // Check kind 114 checks nothing.
  Rule(kWidth)->nCheckKind = EDIT_CHECK_OFF;
  SetDlgItemTextW(hDlg_, kWidth, u"0");
  EXPECT_EQ(Ui_ValidateEditOnKillFocus(hDlg_, nullptr, kWidth, kWidthSpin, UNIT_TENTH_MM, UNIT_MM, 16), 1);
  EXPECT_EQ(Text(kWidth), u"0");
}

TEST_F(EditRulesTest, ANameOfTheWrongLengthGetsTheLengthMessage) {
  OpenDialog();
  struct Case {
    const char16_t *text;
    int maxChars;
    int result;
  } cases[] = {{u"a", 64, 0}, {u"ab", 64, 1}, {u"abcdefghij", 64, 1}, {u"abcdefgh", 7, 0}};
  for (const Case &c : cases) {
    SetDlgItemTextW(hDlg_, kName, c.text);
    const int before = Standin_UiMessageBoxCount();
    EXPECT_EQ(Ui_ValidateEditOnKillFocus(hDlg_, nullptr, kName, 0, 0, 0, c.maxChars), c.result) << U8(c.text);
    EXPECT_EQ(Standin_UiMessageBoxCount(), before + (c.result ? 0 : 1));
  }
  EXPECT_EQ(LastMessage(), "Input Error|Wrong length. \n2 to 7 characters.|warning");
  // Without a caption number the format is not appended.
  Rule(kName)->nLengthCaption = 0;
  SetDlgItemTextW(hDlg_, kName, u"a");
  EXPECT_EQ(Ui_ValidateEditOnKillFocus(hDlg_, nullptr, kName, 0, 0, 0, 64), 0);
  EXPECT_EQ(LastMessage(), "|Wrong length.|warning");
}

TEST_F(EditRulesTest, LimitsAndRangeLabels) {
  OpenDialog();
  Ui_LimitEditText(hDlg_, nullptr, kCopies, 99);
  EXPECT_EQ(SendDlgItemMessageW(hDlg_, kCopies, EM_GETLIMITTEXT, 0, 0), 4);
  Ui_LimitEditText(hDlg_, nullptr, IDOK + 7, 99);  // no rule: the default
  SendDlgItemMessageW(hDlg_, kWidth, EM_LIMITTEXT, 5, 0);
  Ui_LimitEditText(hDlg_, nullptr, kWidth, 99);  // a free-length rule sets nothing
  EXPECT_EQ(SendDlgItemMessageW(hDlg_, kWidth, EM_GETLIMITTEXT, 0, 0), 5);

  struct Case {
    int unit;
    const char *label;
    int lo, hi, limit;
  } cases[] = {{UNIT_MM, "mm [90...320]", 90, 320, 3},
               {UNIT_TENTH_MM, "mm [90.0...320.0]", 900, 3200, 5},
               {UNIT_HUNDREDTH_IN, "inch [3.55...12.59]", 355, 1259, 5},
               {UNIT_THOUSANDTH_IN, "inch [3.544...12.598]", 3544, 12598, 6}};
  for (const Case &c : cases) {
    EXPECT_EQ(Ui_SetEditRangeLabel(hDlg_, nullptr, kWidth, kWidthSpin, kWidthLabel, UNIT_TENTH_MM, c.unit), 1);
    EXPECT_EQ(U8(Text(kWidthLabel)), c.label);
    int lo = 0, hi = 0;
    SendDlgItemMessageW(hDlg_, kWidthSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    EXPECT_EQ(SendDlgItemMessageW(hDlg_, kWidth, EM_GETLIMITTEXT, 0, 0), c.limit);
  }
  Ui_SetEditRangeLabel(hDlg_, nullptr, kCopies, 0, kWidthLabel, UNIT_PLAIN, UNIT_PLAIN);
  EXPECT_EQ(U8(Text(kWidthLabel)), "[1...9999]");
  EXPECT_EQ(Ui_SetEditRangeLabel(hDlg_, nullptr, IDOK, 0, kWidthLabel, UNIT_PLAIN, UNIT_PLAIN), 0);
}

TEST_F(EditRulesTest, ImportedValues) {
  struct Case {
    const char *field;
    const char16_t *value;
    int maxChars, result;
  } cases[] = {
      {"ExpenseCode", u"!!anything at all!!", 8, 1},   // no row has the name
      {"", u"x", 8, 1},                                 // an empty name is no row's
      {"Recipient", u"x", 8, 1},                        // nor the start of one
      {"recipientpassword", u"abcd", 64, 1},           // case is ignored
      {"RecipientPassword", u"abc", 64, 0},            // below the minimum
      {"RecipientPassword", u"abcdefghi", 64, 0},      // above the rule's maximum
      {"RecipientPassword", u"abcdefg", 6, 0},         // above the caller's
      {"RecipientPassword", u"ab-cd", 64, 0},          // a forbidden character
      {"RecipientPassword", u"", 64, 0},               // empty, with a minimum
      {"Paper_Name", u"ab", 64, 1},
      {"Paper_Name", u"a", 64, 0},
      {"DepartmentName", u"-- off --", 64, 1},         // check 114
      {"UserPaper_Width", u"12", 64, 1},               // no length rule
  };
  for (const Case &c : cases)
    EXPECT_EQ(Ui_CheckImportedFieldText(c.field, c.value, c.maxChars), c.result) << c.field << " " << U8(c.value);
}

TEST_F(EditRulesTest, UnitConversionsInEveryPairAndRounding) {
  struct Case {
    int from, to, value, up, down, nearest;
  } cases[] = {
      {UNIT_MM, UNIT_TENTH_MM, 7, 70, 70, 70},
      {UNIT_MM, UNIT_HUNDREDTH_IN, 10, 40, 39, 39},          // 39.37
      {UNIT_MM, UNIT_THOUSANDTH_IN, 10, 394, 393, 394},      // 393.7
      {UNIT_TENTH_MM, UNIT_MM, 905, 91, 90, 91},             // 90.5
      {UNIT_TENTH_MM, UNIT_MM, 904, 91, 90, 90},
      {UNIT_TENTH_MM, UNIT_HUNDREDTH_IN, 900, 355, 354, 354},   // 354.33
      {UNIT_TENTH_MM, UNIT_THOUSANDTH_IN, 900, 3544, 3543, 3543},
      {UNIT_HUNDREDTH_IN, UNIT_MM, 850, 216, 215, 216},         // 215.9
      {UNIT_HUNDREDTH_IN, UNIT_TENTH_MM, 850, 2159, 2159, 2159},
      {UNIT_HUNDREDTH_IN, UNIT_TENTH_MM, 1, 3, 2, 3},           // 2.54
      {UNIT_HUNDREDTH_IN, UNIT_THOUSANDTH_IN, 12, 120, 120, 120},
      {UNIT_THOUSANDTH_IN, UNIT_MM, 1000, 26, 25, 25},          // 25.4
      {UNIT_THOUSANDTH_IN, UNIT_TENTH_MM, 1000, 254, 254, 254},
      {UNIT_THOUSANDTH_IN, UNIT_TENTH_MM, 2, 1, 0, 1},          // 0.508
      {UNIT_THOUSANDTH_IN, UNIT_HUNDREDTH_IN, 125, 13, 12, 13}, // 12.5: halves away from zero
      {UNIT_PLAIN, UNIT_MM, 123, 123, 123, 123},
      {UNIT_MM, UNIT_PLAIN, 123, 123, 123, 123},
      {UNIT_TENTH_MM, UNIT_TENTH_MM, 123, 123, 123, 123},
      {UNIT_MM, 7, 123, 123, 123, 123},
  };
  for (const Case &c : cases) {
    for (int sign : {1, -1}) {
      SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to) + " " + std::to_string(sign * c.value));
      int up = sign * c.value, down = up, nearest = up;
      Ui_ConvertLengthUnit(c.from, c.to, ROUND_UP, &up);
      Ui_ConvertLengthUnit(c.from, c.to, ROUND_DOWN, &down);
      Ui_ConvertLengthUnit(c.from, c.to, 9, &nearest);
      // Towards plus infinity is towards minus infinity of the negated value.
      EXPECT_EQ(up, sign > 0 ? c.up : -c.down);
      EXPECT_EQ(down, sign > 0 ? c.down : -c.up);
      EXPECT_EQ(nearest, sign * c.nearest);
    }
  }
  int big = INT32_MAX;
  Ui_ConvertLengthUnit(UNIT_MM, UNIT_THOUSANDTH_IN, ROUND_UP, &big);
  EXPECT_EQ(big, INT32_MAX);
}

TEST_F(EditRulesTest, RecordsThatDoNotFitTheirSectionAreLeftOut) {
  // The copies' rule is the file's only section: its record reaches the
  // directory end. Rule 1 is at 72 + 48.
  std::vector<uint8_t> bytes = BuildXdtFixture(
      "section Copies editrule\n  check = typing\nend\n",
      XdtFixtureOptions{false});
  ASSERT_FALSE(bytes.empty());
  auto put32 = [](std::vector<uint8_t> &to, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) to[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  const size_t rule4 = 72 + 48 + 3 * 8;
  // A length that runs past the section: no rule.
  std::vector<uint8_t> damaged = bytes;
  for (size_t at : {size_t{72 + 48 + 4}, rule4 + 4}) {
    damaged = bytes;
    put32(damaged, at, 1000);
    LoadBytes(damaged);
    EXPECT_EQ(Ui_FindEditFieldRule(kCopies), nullptr) << at;
    damaged = bytes;
    put32(damaged, at, 0x80000000u);
    LoadBytes(damaged);
    EXPECT_EQ(Ui_FindEditFieldRule(kCopies), nullptr) << at;
  }
  LoadBytes(bytes);
  ASSERT_NE(Ui_FindEditFieldRule(kCopies), nullptr);
  EXPECT_EQ(Ui_FindEditFieldRule(kCopies)->nCheckKind, EDIT_CHECK_TYPING);
}

TEST_F(EditRulesTest, AnOddDoubleByteListIgnoresItsLastByte) {
  Standin_SetAnsiCodePage(932);
  std::vector<uint8_t> bytes = BuildXdtFixture(
      "codepage 932\nsection Copies editrule\n  doublebyte = forbid \"\\u3042\\u3044\"\n  check = typing\nend\n",
      XdtFixtureOptions{false});
  ASSERT_FALSE(bytes.empty());
  const size_t rule4 = 72 + 48 + 3 * 8;
  ASSERT_EQ(bytes[rule4 + 4], 4);
  bytes[rule4 + 4] = 3;  // {82 A0} and a lone 82; the check block moves up by one
  bytes.erase(bytes.begin() + static_cast<long>(rule4 + 8 + 3));
  bytes.push_back(0);
  LoadBytes(bytes);
  const EditFieldRule *pRule = Ui_FindEditFieldRule(kCopies);
  ASSERT_NE(pRule, nullptr);
  EXPECT_EQ(pRule->CharRules[EDIT_CLASS_DOUBLE_BYTE].cbData, 2u);
  EXPECT_EQ(pRule->nCheckKind, EDIT_CHECK_TYPING);
  EXPECT_EQ(Ui_CheckImportedFieldText("Copies", u"\u3042", 8), 0);
  EXPECT_EQ(Ui_CheckImportedFieldText("Copies", u"\u3044", 8), 1);
}

}  // namespace
