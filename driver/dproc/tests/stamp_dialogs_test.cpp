// The stamp dialogs on their shipped templates over a document sheet: the
// Date/Time format dialog and its preview, the Date/Time/Page Edit dialog
// in both layouts, the Distribution number and the Numbering dialogs.
#include <gtest/gtest.h>

#include <standin/control.h>
#include <standin/strings.h>
#include <win/commctrl.h>

#include <string>

#include "sheet/page_skeleton.h"
#include "stamp/stamp_dialogs.h"
#include "standin/ui_script.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

std::string U8(const WCHAR *p) { return Standin_Utf16ToUtf8(p); }

class StampDialogsTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    templates_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    g_UiModule.hDlgRes = templates_;
    sheet_ = std::make_unique<UiSheet>(hPrinter_);
    sheet_->state().WorkSettings = *settings_;
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    savedType_ = g_pDeviceModel->DateTimePage_DlgType;
  }
  void TearDown() override {
    g_pDeviceModel->DateTimePage_DlgType = savedType_;
    if (dlg_) DestroyWindow(dlg_);
    if (host_) DestroyWindow(host_);
    g_PageHooks = Page_DefaultHooks();
    g_UiModule.hDlgRes = nullptr;
    if (templates_) FreeLibrary(templates_);
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  OEMDEV &Rec() { return sheet_->record(); }
  void Open(int nTemplate, DLGPROC proc) {
    if (dlg_) DestroyWindow(dlg_);
    dlg_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), host_, proc,
                              reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOW);
  }
  std::string Text(int nId) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dlg_, nId, text, 128);
    return U8(text);
  }
  void Type(int nId, const char16_t *text) { SetDlgItemTextW(dlg_, nId, text); }
  void Command(int nId, int nCode = 0) {
    SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(nId, nCode), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, nId)));
  }
  void Click(int nId) {
    const UI_ACTION a[] = {UiClick(nId)};
    ASSERT_TRUE(Standin_UiRunActions(dlg_, a, 1));
  }
  void Choose(int nId, int nIndex) {
    const UI_ACTION a[] = {UiChooseMouse(nId, nIndex)};
    ASSERT_TRUE(Standin_UiRunActions(dlg_, a, 1));
  }
  bool Enabled(int nId) { return IsWindowEnabled(GetDlgItem(dlg_, nId)) != 0; }
  bool Visible(int nId) { return (GetWindowLongW(GetDlgItem(dlg_, nId), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Checked(int nId) { return IsDlgButtonChecked(dlg_, nId) == BST_CHECKED; }
  int Selection(int nId) { return int(SendDlgItemMessageW(dlg_, nId, CB_GETCURSEL, 0, 0)); }
  bool Open_() { return IsWindow(dlg_) && IsWindowVisible(dlg_); }
  // A modal run through MyDialogBox with a script; the dialog's result.
  INT_PTR RunModal(int nTemplate, DLGPROC proc, std::initializer_list<UI_ACTION> actions) {
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, actions.begin(), UINT(actions.size())));
    return MyDialogBox(templates_, host_, nTemplate, proc, reinterpret_cast<LPARAM>(sheet_->page()));
  }

  HMODULE templates_ = nullptr;
  std::unique_ptr<UiSheet> sheet_;
  HWND host_ = nullptr, dlg_ = nullptr;
  int32_t savedType_ = 0;
};

// ---- the preview rule

TEST_F(StampDialogsTest, ThePreviewShowsTheInnerTextsAndIsCutToItsBuffer) {
  struct Case {
    const char16_t *date, *time;
    BOOL bTime;
    std::string expected;
  } cases[] = {
      {u"[YY/MM/DD]", u"[HH:MM]", TRUE, "YY/MM/DD HH:MM"},
      {u"[YY/MM/DD]", u"[HH:MM]", FALSE, "YY/MM/DD"},
      {u"<D>", u"(T)", TRUE, "D T"},
      {u"x", u"", TRUE, " "},  // a text of one character has nothing inside
      {u"[" u"0123456789012345678901234567890123456789012345" u"]",
       u"[" u"abcdefghijabcdefghijabcdefghijabcdefghijabcdef" u"]", TRUE,
       "0123456789012345678901234567890123456789012345 abcdefghijabcdefghijabcd"},
  };
  for (const Case &c : cases) {
    WCHAR out[STAMP_PREVIEW_CCH + 8];
    for (WCHAR &w : out) w = u'#';
    Stamp_ComposeDateTimePreview(c.date, c.time, c.bTime, out, STAMP_PREVIEW_CCH + 8);
    EXPECT_EQ(U8(out), c.expected);
    EXPECT_LE(U8(out).size(), size_t(STAMP_PREVIEW_CCH - 1));
  }
  // A format whose row is missing gives no preview.
  WCHAR out[STAMP_PREVIEW_CCH] = {u'x'};
  EXPECT_FALSE(Stamp_FormatDateTimePreview(9, 1, TRUE, out, STAMP_PREVIEW_CCH));
  EXPECT_EQ(U8(out), "");
  EXPECT_TRUE(Stamp_FormatDateTimePreview(1, 0, FALSE, out, STAMP_PREVIEW_CCH));
  EXPECT_EQ(U8(out), "Mon DD, YYYY");
}

// ---- Date/Time format

TEST_F(StampDialogsTest, DateTimeFormatPreviewsTheInnerTextsAndTimeOffDisablesTheTimeList) {
  sheet_->workArea().byDateTimeTarget = STAMP_TARGET_DATE_STAMP;
  Rec().DPE_DateTime = {1, 1, 2};
  ASSERT_NO_FATAL_FAILURE(Open(2083, Stamp_DateTimeFormatDlgProc));
  EXPECT_EQ(Text(2089), "Mon DD, YYYY HH:MM");
  EXPECT_EQ(Text(2085), "[Mon DD, YYYY]");
  EXPECT_TRUE(Enabled(2087));
  Click(2086);
  EXPECT_EQ(Text(2089), "Mon DD, YYYY");
  EXPECT_FALSE(Enabled(2087));
  EXPECT_EQ(+Rec().DPE_DateTime.bTimeFormat, 0);
  Choose(2085, 0);
  EXPECT_EQ(+Rec().DPE_DateTime.wDateFormat, 0);
  EXPECT_EQ(Text(2089), "YY/MM/DD");
  // Cancel restores the record as it was.
  Command(IDCANCEL);
  EXPECT_EQ(+Rec().DPE_DateTime.wDateFormat, 1);
  EXPECT_EQ(+Rec().DPE_DateTime.bTimeFormat, 1);
}

TEST_F(StampDialogsTest, DateTimeFormatDefaultResetsOnlyTheCurrentTarget) {
  g_DefaultOemDev.CP_DateTime = {0, 0, 1};
  g_DefaultOemDev.DPE_DateTime = {0, 0, 1};
  sheet_->workArea().byDateTimeTarget = STAMP_TARGET_COPY_PROTECT;
  Rec().CP_DateTime = {4, 1, 2};
  Rec().DPE_DateTime = {2, 1, 2};
  ASSERT_NO_FATAL_FAILURE(Open(2083, Stamp_DateTimeFormatDlgProc));
  EXPECT_EQ(Text(2089), "DD/MM/YY HH:MM");
  Command(1032);
  EXPECT_EQ(+Rec().CP_DateTime.wDateFormat, 0);
  EXPECT_EQ(+Rec().CP_DateTime.bTimeFormat, 0);
  EXPECT_EQ(+Rec().DPE_DateTime.wDateFormat, 2);
  EXPECT_EQ(+Rec().DPE_DateTime.bTimeFormat, 1);
  EXPECT_EQ(Text(2089), "YY/MM/DD");
  EXPECT_FALSE(Checked(2086));
}

TEST_F(StampDialogsTest, DateTimeFormatOkNeedsBothSelections) {
  sheet_->workArea().byDateTimeTarget = STAMP_TARGET_DATE_STAMP;
  Rec().DPE_DateTime = {7, 0, 2};  // no such date row
  ASSERT_NO_FATAL_FAILURE(Open(2083, Stamp_DateTimeFormatDlgProc));
  EXPECT_EQ(Selection(2085), -1);
  EXPECT_EQ(Text(2089), "");
  Command(IDOK);
  EXPECT_TRUE(Open_());
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 2085));
  Choose(2085, 4);
  Command(IDOK);
  EXPECT_EQ(+Rec().DPE_DateTime.wDateFormat, 2);  // "DateFormat_MMDDYY", the fifth row
}

// ---- Date/Time/Page Edit

TEST_F(StampDialogsTest, DateTimePageNumbersTakeFiveDigitsAndRefuseZero) {
  Rec().DateTimePageNo.bPageNo = 1;
  Rec().DateTimePageNo.nPN_StartNum = 70000;
  ASSERT_NO_FATAL_FAILURE(Open(2055, Stamp_DateTimePageDlgProc));
  EXPECT_EQ(Text(2241), "70000");
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 1378, UDM_GETPOS32, 0, 0), 70000);
  const UI_ACTION up[] = {UiSpin(1378, true, 1)};
  ASSERT_TRUE(Standin_UiRunActions(dlg_, up, 1));
  EXPECT_EQ(Text(2241), "70001");
  EXPECT_EQ(+Rec().DateTimePageNo.nPN_StartNum, 70001);
  struct Case {
    const char16_t *typed;
    std::string shown;
    int32_t stored;  // what the member holds after typing (the last valid number)
  } cases[] = {{u"99999", "99999", 99999}, {u"10000", "10000", 10000}, {u"12a3", "12", 12}, {u"0", "0", 12}};
  for (const Case &c : cases) {
    Type(2240, c.typed);
    EXPECT_EQ(Text(2240), c.shown);
    EXPECT_EQ(+Rec().DateTimePageNo.nPN_StartPage, c.stored);
  }
  // 0 is refused at OK, also with page numbers off.
  Click(2239);
  EXPECT_EQ(+Rec().DateTimePageNo.bPageNo, 0);
  EXPECT_FALSE(Enabled(2240));
  Command(IDOK);
  EXPECT_TRUE(Open_());
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 2240));
  Type(2240, u"");
  Command(IDOK);
  EXPECT_TRUE(Open_());
  Type(2240, u"5");
  Command(IDOK);
  EXPECT_EQ(+Rec().DateTimePageNo.nPN_StartPage, 5);
  EXPECT_EQ(+Rec().DateTimePageNo.nPN_StartNum, 70001);
}

TEST_F(StampDialogsTest, DateTimePageDefaultKeepsTheDateFormatAndCancelRestoresIt) {
  g_DefaultOemDev.DateTimePageNo.nPN_StartPage = 1;
  g_DefaultOemDev.DPE_DateTime = {0, 0, 1};
  Rec().DPE_DateTime = {3, 1, 2};
  Rec().DateTimePageNo.bDateTime = 1;
  Rec().DateTimePageNo.nPN_StartPage = 40;
  const OEMDEV before = Rec();
  ASSERT_NO_FATAL_FAILURE(Open(2055, Stamp_DateTimePageDlgProc));
  EXPECT_EQ(Text(2059), "DD Mon YYYY HH:MM");
  // Date Edit opens the format dialog on the date stamp's record.
  sheet_->workArea().byDateTimeTarget = STAMP_TARGET_COPY_PROTECT;
  ASSERT_TRUE(Standin_UiSetDialogScript(2083, std::initializer_list<UI_ACTION>{UiChooseMouse(2085, 0), UiEnd(IDOK)}.begin(), 2));
  const UI_ACTION a[] = {UiClick(2060)};
  ASSERT_TRUE(Standin_UiRunActions(dlg_, a, 1));
  EXPECT_EQ(sheet_->workArea().byDateTimeTarget, STAMP_TARGET_DATE_STAMP);
  EXPECT_EQ(+Rec().DPE_DateTime.wDateFormat, 0);
  EXPECT_EQ(Text(2059), "YY/MM/DD HH:MM");
  Command(1032);
  EXPECT_EQ(+Rec().DateTimePageNo.nPN_StartPage, 1);
  EXPECT_EQ(+Rec().DPE_DateTime.wDateFormat, 0);  // Default keeps the chosen format
  Command(IDCANCEL);
  EXPECT_EQ(memcmp(&before, &Rec(), sizeof before), 0);
}

TEST_F(StampDialogsTest, TheBasicLayoutLeavesColoursAndPositions) {
  g_pDeviceModel->DateTimePage_DlgType = 0;
  EXPECT_EQ(Stamp_DateTimePageTemplate(), 191);
  Rec().DateTimePageNo.nDT_Color = 9;
  Rec().DateTimePageNo.nDT_Position = 0;
  Rec().DateTimePageNo.nPN_PrintNumColor = 8;
  Rec().DateTimePageNo.nPN_PrintNumPos = 11;
  Rec().DateTimePageNo.nDT_PagetoPrint = 2;
  Rec().DateTimePageNo.nPN_PrintCover = 1;
  Rec().DateTimePageNo.nPN_StartPage = 3;
  Rec().DateTimePageNo.nPN_StartNum = 4;
  ASSERT_NO_FATAL_FAILURE(Open(191, Stamp_DateTimePageDlgProc));
  Command(IDOK);
  EXPECT_FALSE(IsWindowVisible(dlg_) && Open_());
  EXPECT_EQ(+Rec().DateTimePageNo.nDT_Color, 9);
  EXPECT_EQ(+Rec().DateTimePageNo.nDT_Position, 0);
  EXPECT_EQ(+Rec().DateTimePageNo.nPN_PrintNumColor, 8);
  EXPECT_EQ(+Rec().DateTimePageNo.nPN_PrintNumPos, 11);
}

// ---- Distribution number

TEST_F(StampDialogsTest, DistributionNumberPreviewsByDigitSettingAndTarget) {
  sheet_->workArea().byDistNumberTarget = STAMP_TARGET_HEADER_FOOTER;
  Rec().dwHFE_StartNumber = 42;
  Rec().bHFE_Digit = 0;
  Rec().dwStartNumber = 7;
  ASSERT_NO_FATAL_FAILURE(Open(183, Stamp_DistributionNumberDlgProc));
  EXPECT_EQ(Text(2169), "00000042");
  EXPECT_EQ(Text(2109), "42");
  EXPECT_TRUE(Checked(2167));
  Click(2168);
  EXPECT_EQ(Text(2169), "42");
  EXPECT_EQ(+Rec().bHFE_Digit, 1);
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 2109, EM_GETLIMITTEXT, 0, 0), 8);
  const UI_ACTION typed[] = {UiFocus(2109), UiKey(VK_END), UiKey(VK_BACK, 0, 2), UiType(2109, u"123456789")};
  ASSERT_TRUE(Standin_UiRunActions(dlg_, typed, 4));
  EXPECT_EQ(Text(2109), "12345678");
  EXPECT_EQ(+Rec().dwHFE_StartNumber, 12345678);
  EXPECT_EQ(+Rec().dwStartNumber, 7);
  // 0 is not stored and refused at OK; Cancel restores the number typed over.
  Type(2109, u"0");
  EXPECT_EQ(+Rec().dwHFE_StartNumber, 12345678);
  EXPECT_EQ(Text(2169), "12345678");
  Command(IDOK);
  EXPECT_TRUE(Open_());
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 2109));
  Command(IDCANCEL);
  EXPECT_EQ(+Rec().dwHFE_StartNumber, 42);
  EXPECT_EQ(+Rec().bHFE_Digit, 0);
}

TEST_F(StampDialogsTest, DistributionNumberDefaultResetsOnlyTheCopyProtectMembers) {
  g_DefaultOemDev.dwStartNumber = 1;
  g_DefaultOemDev.bDigit = 0;
  sheet_->workArea().byDistNumberTarget = STAMP_TARGET_COPY_PROTECT;
  Rec().dwStartNumber = 500;
  Rec().bDigit = 1;
  Rec().dwHFE_StartNumber = 600;
  Rec().bHFE_Digit = 1;
  ASSERT_NO_FATAL_FAILURE(Open(183, Stamp_DistributionNumberDlgProc));
  EXPECT_EQ(Text(2169), "500");
  Command(1032);
  EXPECT_EQ(+Rec().dwStartNumber, 1);
  EXPECT_EQ(+Rec().bDigit, 0);
  EXPECT_EQ(+Rec().dwHFE_StartNumber, 600);
  EXPECT_EQ(+Rec().bHFE_Digit, 1);
  EXPECT_EQ(Text(2169), "00000001");
  Type(2109, u"99999999");
  Command(IDOK);
  EXPECT_EQ(+Rec().dwStartNumber, 99999999);
}

// ---- Numbering

TEST_F(StampDialogsTest, NumberingRangeLimitsTheFieldAndKeepsTheDialogOpenAboveIt) {
  ASSERT_EQ(g_pDeviceModel->NmeStartNumberMin, 1);
  ASSERT_EQ(g_pDeviceModel->NmeStartNumberMax, 9999);
  Rec().nNumberingStartNum = 12;
  Rec().nNumberingDensity = 3;
  ASSERT_NO_FATAL_FAILURE(Open(193, Stamp_NumberingDlgProc));
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 1714, EM_GETLIMITTEXT, 0, 0), 4);
  EXPECT_EQ(Text(1716), "(1 to 9999)");
  EXPECT_EQ(Text(1714), "12");
  EXPECT_FALSE(Visible(2341));
  EXPECT_FALSE(Visible(2342));
  Type(1714, u"10000");  // typed past the limit by a program
  Command(IDOK);
  EXPECT_TRUE(Open_());
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1714));
  EXPECT_EQ(+Rec().nNumberingStartNum, 12);
  Command(1032);
  EXPECT_EQ(+Rec().nNumberingDensity, 3);
  Type(1714, u"9999");
  Command(IDOK);
  EXPECT_EQ(+Rec().nNumberingStartNum, 9999);
}

TEST_F(StampDialogsTest, NumberingWithoutTheColourFeatureHidesTheColourAndKeepsIt) {
  const int32_t saved = g_pDeviceModel->NumberDlg_Color;
  g_pDeviceModel->NumberDlg_Color = 0;
  Rec().nNumberingColor = 2;
  Rec().nNumberingStartNum = 5;
  ASSERT_NO_FATAL_FAILURE(Open(193, Stamp_NumberingDlgProc));
  EXPECT_FALSE(Visible(1717));
  EXPECT_FALSE(Visible(1039));
  EXPECT_TRUE(Visible(1706));
  Rec().nNumberingColor = 0;  // changed behind the dialog: OK stores the selection again
  Command(IDOK);
  EXPECT_EQ(+Rec().nNumberingColor, 2);
  g_pDeviceModel->NumberDlg_Color = saved;
}

// A range text with other conversions than two integers is shown as it
// stands, never formatted with the wrong arguments.
TEST_F(StampDialogsTest, NumberingRangeTextWithOtherConversionsStaysAsItIs) {
  for (DispStringRow *p = g_DispStr_Dlg_NumberingEdit; p->nControlIds[0]; ++p)
    if (p->nControlIds[0] == 1716) memcpy(p->szText, u"(%s to %d)", sizeof(u"(%s to %d)"));
  ASSERT_NO_FATAL_FAILURE(Open(193, Stamp_NumberingDlgProc));
  EXPECT_EQ(Text(1716), "(%s to %d)");
}

}  // namespace
