// The text-fit diagnostic: when it is on, the display width, the exact lines
// of each report mode, and the texts measured from a dialog's controls.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/strings.h>
#include <standin/ui_script.h>

#include <string>
#include <vector>

#include "core/clip_test.h"
#include "dialog_builder.h"
#include "ui_fixture.h"

namespace {

std::string DebugOutput() {
  const DWORD n = Standin_GetDebugOutput(nullptr, 0);
  std::u16string text(n + 1, u'\0');
  Standin_GetDebugOutput(text.data(), n + 1);
  text.resize(n);
  Standin_ClearDebugOutput();
  return Standin_Utf16ToUtf8(text);
}

class ClipTestTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Standin_UiReset();
    Standin_ClearDebugOutput();
  }
  void TearDown() override {
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  void HoldKeys(bool shift, bool control, bool alt) {
    Standin_UiSetKeyState(VK_LSHIFT, shift, FALSE);
    Standin_UiSetKeyState(VK_LCONTROL, control, FALSE);
    Standin_UiSetKeyState(VK_LMENU, alt, FALSE);
  }
  void SetClipTest(DWORD value) {
    ASSERT_EQ(SetPrinterDataW(hPrinter_, const_cast<LPWSTR>(u"ClipTest"), REG_DWORD, reinterpret_cast<BYTE *>(&value),
                              sizeof(value)),
              ERROR_SUCCESS);
  }
  // The width of a text in a control's font, as the diagnostic measures it.
  static int Measure(HWND hDlg, int id, const char16_t *text) {
    HDC hdc = GetDC(hDlg);
    HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HFONT>(SendDlgItemMessageW(hDlg, id, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(hdc, text, static_cast<int>(std::u16string(text).size()), &size);
    SelectObject(hdc, old);
    ReleaseDC(hDlg, hdc);
    return size.cx;
  }
  static int Width(HWND hDlg, int id) {
    RECT rc;
    GetWindowRect(GetDlgItem(hDlg, id), &rc);
    return rc.right - rc.left;
  }
};

TEST_F(ClipTestTest, OnlyWithTheThreeLeftKeysAndANonzeroValue) {
  HoldKeys(true, true, true);
  EXPECT_EQ(Ui_IsClipTestActive(nullptr, hPrinter_), 0) << "no value: help opens";
  SetClipTest(0);
  EXPECT_EQ(Ui_IsClipTestActive(nullptr, hPrinter_), 0) << "value 0: help opens";
  SetClipTest(3);
  EXPECT_EQ(Ui_IsClipTestActive(nullptr, hPrinter_), 3);
  EXPECT_EQ(Ui_IsClipTestActive(nullptr, nullptr), 0);
  for (int missing = 0; missing < 3; ++missing) {
    HoldKeys(missing != 0, missing != 1, missing != 2);
    EXPECT_EQ(Ui_IsClipTestActive(nullptr, hPrinter_), 0) << missing;
  }
  // The right-hand keys do not count.
  HoldKeys(false, true, true);
  Standin_UiSetKeyState(VK_RSHIFT, TRUE, FALSE);
  EXPECT_EQ(Ui_IsClipTestActive(nullptr, hPrinter_), 0);
}

TEST_F(ClipTestTest, DisplayWidthAndMargins) {
  EXPECT_EQ(Ui_ClipTestDisplayWidth(100, 10, 0), 85);  // 90 x 0.95 = 85.5
  EXPECT_EQ(Ui_ClipTestDisplayWidth(50, 18, 0), 28);   // 30.4, limited to 32 - 4
  EXPECT_EQ(Ui_ClipTestDisplayWidth(100, 23, 7), 66);  // 70 x 0.95 = 66.5
  EXPECT_EQ(Ui_ClipTestDisplayWidth(120, 0, 0), 114);  // exactly 114, not 113.99...
  EXPECT_EQ(Ui_ClipTestDisplayWidth(10, 18, 0), -12);  // -8 x 0.95 = -7.6, limited to -12
  const int margins[] = {0, 10, 0, 18, 18, 18, 23, 23, 0};
  for (int kind = 0; kind <= 8; ++kind) EXPECT_EQ(Ui_ClipTestMargin(kind), margins[kind]) << kind;
}

TEST_F(ClipTestTest, TheLinesOfEveryMode) {
  Ui_ClipTestBanner(u"Layout Tab", TRUE);
  Ui_ClipTestBanner(u"Layout Tab", FALSE);
  EXPECT_EQ(DebugOutput(),
            "********** Layout Tab Start  ********************\n"
            "********** Layout Tab Finish ********************\n");

  struct Case {
    int mode, kind, textWidth;
    const char *line;
  } cases[] = {
      {1, 1, 85, "Ok      \"Print\"\n"},
      {1, 1, 86, "Check!! \"Print\"\n"},
      {2, 1, 85, ""},
      {2, 1, 86, "Check!! \"Print\"\n"},
      {3, 1, 85,
       "Ok      \"Print\"        #[DisplayWidth: 85, CharWidth: 85, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n"},
      {4, 1, 85, ""},
      {4, 1, 90,
       "Check!! \"Print\"        #[DisplayWidth: 85, CharWidth: 90, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n"},
      {7, 6, 10, "Ok        Nup Combo -- \"Print\"\n"},
      {2, 7, 86, "Check!!   Nup Combo -- \"Print\"\n"},
      {3, 6, 10,
       "Ok        Nup Combo -- \"Print\"        #[DisplayWidth: 85, CharWidth: 10, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n"},
      {4, 7, 86,
       "Check!!   Nup Combo -- \"Print\"        #[DisplayWidth: 85, CharWidth: 86, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Ui_ClipTestReport(c.kind, u"Nup Combo", 100, c.textWidth, 10, 0, u"Print", c.mode);
    EXPECT_EQ(DebugOutput(), c.line);
  }
}

TEST_F(ClipTestTest, ControlsAreMeasuredAsTheyShowTheirTexts) {
  DialogSpec spec;
  spec.cx = 300;
  spec.items = {
      {kButton, nullptr, u"Save && &Print", 101, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 60, 14},
      {kButton, nullptr, u"Hidden", 102, WS_CHILD | BS_PUSHBUTTON, 5, 25, 60, 14},
      {kStatic, nullptr, u"A rather long label that cannot fit", 103, WS_CHILD | WS_VISIBLE, 5, 45, 30, 8},
      {kComboBox, nullptr, u"", 104, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 80, 5, 80, 60},
      {kListBox, nullptr, u"", 105, WS_CHILD | WS_VISIBLE, 80, 30, 80, 40},
  };
  const std::vector<BYTE> tpl = BuildTemplate(spec, false);
  HWND hDlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(hDlg, nullptr);
  SendDlgItemMessageW(hDlg, 104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"2 in 1"));
  SendDlgItemMessageW(hDlg, 104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"16 pages on one sheet, in order"));
  SendDlgItemMessageW(hDlg, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Confidential"));

  auto longLine = [&](const char *status, const std::string &prefix, const char16_t *text, int id, int margin,
                      int added) {
    const int ctrl = Width(hDlg, id), w = Measure(hDlg, id, text);
    return std::string(status) + prefix + "\"" + Standin_Utf16ToUtf8(text) + "\"        #[DisplayWidth: " +
           std::to_string(Ui_ClipTestDisplayWidth(ctrl, margin, added)) + ", CharWidth: " + std::to_string(w) +
           ", Ctrl: " + std::to_string(ctrl) + ", Mrgn: " + std::to_string(margin) +
           ", MrgnAdd: " + std::to_string(added) + "]#\n";
  };

  // "&&" is measured as one '&'; the mnemonic '&' not at all.
  Ui_ClipTestControlText(hDlg, 101, CLIP_KIND_BUTTON, 0, CLIP_MODE_ALL_LONG);
  const std::string button = DebugOutput();
  EXPECT_EQ(button, longLine(Measure(hDlg, 101, u"Save & Print") > Ui_ClipTestDisplayWidth(Width(hDlg, 101), 10, 0)
                                 ? "Check!!"
                                 : "Ok     ",
                             " ", u"Save & Print", 101, 10, 0));
  EXPECT_NE(Measure(hDlg, 101, u"Save & Print"), Measure(hDlg, 101, u"Save && &Print"));

  // A hidden control writes nothing; a label too long for its control is flagged.
  Ui_ClipTestControlText(hDlg, 102, CLIP_KIND_BUTTON, 0, 1);
  EXPECT_EQ(DebugOutput(), "");
  Ui_ClipTestControlText(hDlg, 103, CLIP_KIND_STATIC, 0, CLIP_MODE_MISFITS_SHORT);
  EXPECT_EQ(DebugOutput(), "Check!! \"A rather long label that cannot fit\"\n");

  // Items: each one in turn with the box's name and the added margin.
  Ui_ClipTestComboItems(hDlg, 104, u"Nup Combo", 4, CLIP_MODE_ALL_LONG);
  const std::string items = DebugOutput();
  const int comboDisplay = Ui_ClipTestDisplayWidth(Width(hDlg, 104), 23, 4);
  EXPECT_EQ(items, longLine(Measure(hDlg, 104, u"2 in 1") > comboDisplay ? "Check!!" : "Ok     ", "   Nup Combo -- ",
                            u"2 in 1", 104, 23, 4) +
                       longLine("Check!!", "   Nup Combo -- ", u"16 pages on one sheet, in order", 104, 23, 4));
  Ui_ClipTestListItems(hDlg, 105, u"Watermark List", 0, 1);
  EXPECT_EQ(DebugOutput(), "Ok        Watermark List -- \"Confidential\"\n");
  DestroyWindow(hDlg);
}

}  // namespace
