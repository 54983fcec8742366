// The stamp dialogs on their shipped templates over a document sheet: the
// Date/Time format dialog and its preview, the Date/Time/Page Edit dialog
// in both layouts, the Distribution number and the Numbering dialogs, the
// Copy Protect frame with its pages, the simple dialog and the colour
// dialogs.
#include <gtest/gtest.h>

#include <standin/control.h>
#include <standin/strings.h>
#include <win/commctrl.h>

#include <cstring>
#include <string>

#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "stamp/stamp_dialogs.h"
#include "standin/ui_script.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "option_tables.h"
#include "ui_tables.h"

namespace {

// Texts are converted to UTF-8 so they compare and print as std::string.
std::string U8(const WCHAR *p) { return Standin_Utf16ToUtf8(p); }

class StampDialogsTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    // The sheet's work settings are copied from the reset fixture settings, so every test starts
    // from the same record.
    ResetSettings();
    templates_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    // hDlgRes points at the templates so dialogs that build child pages find them; one test clears
    // it to make page creation fail.
    g_UiModule.hDlgRes = templates_;
    sheet_ = std::make_unique<UiSheet>(hPrinter_);
    sheet_->state().WorkSettings = *settings_;
    // The visible host owns every dialog, and the modal tests check that it is enabled again
    // afterwards.
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    // The model's dialog types and the string list are saved here because tests change these
    // globals; TearDown puts them back.
    savedType_ = g_pDeviceModel->DateTimePage_DlgType;
    savedCpType_ = g_pDeviceModel->CopyProtect_DlgType;
    memcpy(savedStrings_, g_CpeStringList, sizeof savedStrings_);
  }
  void TearDown() override {
    g_pDeviceModel->DateTimePage_DlgType = savedType_;
    g_pDeviceModel->CopyProtect_DlgType = savedCpType_;
    memcpy(g_CpeStringList, savedStrings_, sizeof savedStrings_);
    // Some tests load the message tables, so they are freed here along with any open dialog.
    Ui_FreeMessageTables();
    if (dlg_) DestroyWindow(dlg_);
    if (host_) DestroyWindow(host_);
    g_PageHooks = Page_DefaultHooks();
    g_UiModule.hDlgRes = nullptr;
    if (templates_) FreeLibrary(templates_);
    // Standin_UiReset drops dialog scripts and recorded message boxes, so counts start fresh in
    // the next test.
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  OEMDEV &Rec() { return sheet_->record(); }
  void Open(int nTemplate, DLGPROC proc) {
    // Any earlier dialog is destroyed first, so a test can open several in turn; the sheet page
    // goes in as the dialog's lParam.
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
  // Command sends WM_COMMAND straight to the dialog with the control's handle, while Click and
  // Choose go through the scripted UI actions.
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
  // The control's own WS_VISIBLE style is read, so the result does not depend on whether the
  // dialog is shown.
  bool Visible(int nId) { return (GetWindowLongW(GetDlgItem(dlg_, nId), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Checked(int nId) { return IsDlgButtonChecked(dlg_, nId) == BST_CHECKED; }
  int Selection(int nId) { return int(SendDlgItemMessageW(dlg_, nId, CB_GETCURSEL, 0, 0)); }
  // Open_ stays true after an OK that was refused, which is how the tests see a rejected value.
  bool Open_() { return IsWindow(dlg_) && IsWindowVisible(dlg_); }
  // A modal run through MyDialogBox with a script; the dialog's result.
  INT_PTR RunModal(int nTemplate, DLGPROC proc, std::initializer_list<UI_ACTION> actions) {
    // The script must be registered before MyDialogBox runs, because the modal loop plays it and
    // its last action ends the dialog.
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, actions.begin(), UINT(actions.size())));
    return MyDialogBox(templates_, host_, nTemplate, proc, reinterpret_cast<LPARAM>(sheet_->page()));
  }

  HMODULE templates_ = nullptr;
  std::unique_ptr<UiSheet> sheet_;
  HWND host_ = nullptr, dlg_ = nullptr;
  int32_t savedType_ = 0, savedCpType_ = 0;
  // Seventeen rows are saved and restored with the same sizeof, so the copy covers exactly this
  // buffer.
  OptionValueRow146 savedStrings_[17] = {};
};

// ---- the preview rule

TEST_F(StampDialogsTest, ThePreviewShowsTheInnerTextsAndIsCutToItsBuffer) {
  // The preview takes each text without its first and last character, joined by a space when time
  // is on: "[YY/MM/DD]" and "[HH:MM]" give "YY/MM/DD HH:MM". A one-character or empty text leaves
  // nothing, so "x" and "" give a lone space.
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
    // The buffer is 8 larger and filled with '#', yet the result must stay within
    // STAMP_PREVIEW_CCH - 1 characters; the long case is cut after 71: 46 date characters, the
    // space and 24 of the time's 46.
    for (WCHAR &w : out) w = u'#';
    Stamp_ComposeDateTimePreview(c.date, c.time, c.bTime, out, STAMP_PREVIEW_CCH + 8);
    EXPECT_EQ(U8(out), c.expected);
    EXPECT_LE(U8(out).size(), size_t(STAMP_PREVIEW_CCH - 1));
  }
  // A format whose row is missing gives no preview.
  WCHAR out[STAMP_PREVIEW_CCH] = {u'x'};
  // Date row 9 does not exist: the call fails and still empties the output, which held 'x'.
  EXPECT_FALSE(Stamp_FormatDateTimePreview(9, 1, TRUE, out, STAMP_PREVIEW_CCH));
  EXPECT_EQ(U8(out), "");
  EXPECT_TRUE(Stamp_FormatDateTimePreview(1, 0, FALSE, out, STAMP_PREVIEW_CCH));
  EXPECT_EQ(U8(out), "Mon DD, YYYY");
}

// ---- Date/Time format

TEST_F(StampDialogsTest, DateTimeFormatPreviewsTheInnerTextsAndTimeOffDisablesTheTimeList) {
  // With the date-stamp target the dialog edits DPE_DateTime; the list and check box changes are
  // stored as they happen.
  sheet_->workArea().byDateTimeTarget = STAMP_TARGET_DATE_STAMP;
  Rec().DPE_DateTime = {1, 1, 2};
  ASSERT_NO_FATAL_FAILURE(Open(2083, Stamp_DateTimeFormatDlgProc));
  EXPECT_EQ(Text(2089), "Mon DD, YYYY HH:MM");
  EXPECT_EQ(Text(2085), "[Mon DD, YYYY]");
  EXPECT_TRUE(Enabled(2087));
  Click(2086);
  EXPECT_EQ(Text(2089), "Mon DD, YYYY");
  EXPECT_FALSE(Enabled(2087));
  // Unary plus promotes the narrow members so gtest prints them as numbers.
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
  // With the copy-protect target, Default (1032) resets only CP_DateTime from the default record,
  // and DPE_DateTime keeps 2 and 1.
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
  // The time box follows the default's bTimeFormat of 0, and the preview drops the time.
  EXPECT_FALSE(Checked(2086));
}

TEST_F(StampDialogsTest, DateTimeFormatOkNeedsBothSelections) {
  sheet_->workArea().byDateTimeTarget = STAMP_TARGET_DATE_STAMP;
  // Date value 7 has no row, so the list opens with no selection and the preview is empty.
  Rec().DPE_DateTime = {7, 0, 2};  // no such date row
  ASSERT_NO_FATAL_FAILURE(Open(2083, Stamp_DateTimeFormatDlgProc));
  EXPECT_EQ(Selection(2085), -1);
  EXPECT_EQ(Text(2089), "");
  // OK without a date selection keeps the dialog open and moves focus to the date list.
  Command(IDOK);
  EXPECT_TRUE(Open_());
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 2085));
  Choose(2085, 4);
  Command(IDOK);
  EXPECT_EQ(+Rec().DPE_DateTime.wDateFormat, 2);  // "DateFormat_MMDDYY", the fifth row
}

// ---- Date/Time/Page Edit

TEST_F(StampDialogsTest, DateTimePageNumbersTakeFiveDigitsAndRefuseZero) {
  // Page numbers are on so the start-page field is enabled; 70000 shows in both the edit and its
  // spinner.
  Rec().DateTimePageNo.bPageNo = 1;
  Rec().DateTimePageNo.nPN_StartNum = 70000;
  ASSERT_NO_FATAL_FAILURE(Open(2055, Stamp_DateTimePageDlgProc));
  EXPECT_EQ(Text(2241), "70000");
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 1378, UDM_GETPOS32, 0, 0), 70000);
  const UI_ACTION up[] = {UiSpin(1378, true, 1)};
  // One spin step up gives 70001, stored at once.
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
  // The preview shows date row 3 with time, as in the record.
  EXPECT_EQ(Text(2059), "DD Mon YYYY HH:MM");
  // Date Edit opens the format dialog on the date stamp's record.
  sheet_->workArea().byDateTimeTarget = STAMP_TARGET_COPY_PROTECT;
  // The format dialog's script picks the first date row and presses OK, so Date Edit stores format
  // 0.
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
  // Cancel restores the whole record byte for byte, including what Date Edit and Default changed.
  EXPECT_EQ(memcmp(&before, &Rec(), sizeof before), 0);
}

TEST_F(StampDialogsTest, TheBasicLayoutLeavesColoursAndPositions) {
  g_pDeviceModel->DateTimePage_DlgType = 0;
  // Layout type 0 uses template 191.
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
  // OK closes the dialog, and the colour and position members keep the values set above.
  EXPECT_FALSE(IsWindowVisible(dlg_) && Open_());
  EXPECT_EQ(+Rec().DateTimePageNo.nDT_Color, 9);
  EXPECT_EQ(+Rec().DateTimePageNo.nDT_Position, 0);
  EXPECT_EQ(+Rec().DateTimePageNo.nPN_PrintNumColor, 8);
  EXPECT_EQ(+Rec().DateTimePageNo.nPN_PrintNumPos, 11);
}

// ---- Distribution number

TEST_F(StampDialogsTest, DistributionNumberPreviewsByDigitSettingAndTarget) {
  // With the header/footer target the dialog edits dwHFE_StartNumber and bHFE_Digit, leaving
  // dwStartNumber at 7.
  sheet_->workArea().byDistNumberTarget = STAMP_TARGET_HEADER_FOOTER;
  Rec().dwHFE_StartNumber = 42;
  Rec().bHFE_Digit = 0;
  Rec().dwStartNumber = 7;
  ASSERT_NO_FATAL_FAILURE(Open(183, Stamp_DistributionNumberDlgProc));
  // With the digit setting 0 the preview pads to eight digits, "00000042"; clicking 2168 sets it
  // to 1 and shows "42".
  EXPECT_EQ(Text(2169), "00000042");
  EXPECT_EQ(Text(2109), "42");
  EXPECT_TRUE(Checked(2167));
  Click(2168);
  EXPECT_EQ(Text(2169), "42");
  EXPECT_EQ(+Rec().bHFE_Digit, 1);
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 2109, EM_GETLIMITTEXT, 0, 0), 8);
  // End and two backspaces clear "42", and the 8-character limit keeps only "12345678" of the nine
  // digits typed.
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
  // Cancel restores the start number and digit setting the dialog opened with.
  EXPECT_EQ(+Rec().dwHFE_StartNumber, 42);
  EXPECT_EQ(+Rec().bHFE_Digit, 0);
}

TEST_F(StampDialogsTest, DistributionNumberDefaultResetsOnlyTheCopyProtectMembers) {
  g_DefaultOemDev.dwStartNumber = 1;
  g_DefaultOemDev.bDigit = 0;
  // With the copy-protect target, Default resets dwStartNumber and bDigit, while the header/footer
  // pair keeps 600 and 1.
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
  // The default's bDigit of 0 pads 1 to eight digits.
  EXPECT_EQ(Text(2169), "00000001");
  Type(2109, u"99999999");
  Command(IDOK);
  EXPECT_EQ(+Rec().dwStartNumber, 99999999);
}

// ---- Numbering

TEST_F(StampDialogsTest, NumberingRangeLimitsTheFieldAndKeepsTheDialogOpenAboveIt) {
  // The model range 1 to 9999 gives a 4-character field limit and the range text.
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
  // A value above the maximum keeps the dialog open, focuses the field and leaves the stored 12.
  Command(IDOK);
  EXPECT_TRUE(Open_());
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1714));
  EXPECT_EQ(+Rec().nNumberingStartNum, 12);
  // Default here leaves the density at 3.
  Command(1032);
  EXPECT_EQ(+Rec().nNumberingDensity, 3);
  Type(1714, u"9999");
  Command(IDOK);
  EXPECT_EQ(+Rec().nNumberingStartNum, 9999);
}

TEST_F(StampDialogsTest, NumberingWithoutTheColourFeatureHidesTheColourAndKeepsIt) {
  const int32_t saved = g_pDeviceModel->NumberDlg_Color;
  // With the colour feature off, 1717 and 1039 are hidden while 1706 stays shown.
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
  // The model flag is put back because it is a shared global.
  g_pDeviceModel->NumberDlg_Color = saved;
}

// A range text with other conversions than two integers is shown as it
// stands, never formatted with the wrong arguments.
TEST_F(StampDialogsTest, NumberingRangeTextWithOtherConversionsStaysAsItIs) {
  // The range text row for control 1716 is replaced with a format that has a %s, which must be
  // shown unformatted.
  for (DispStringRow *p = g_DispStr_Dlg_NumberingEdit; p->nControlIds[0]; ++p)
    if (p->nControlIds[0] == 1716) memcpy(p->szText, u"(%s to %d)", sizeof(u"(%s to %d)"));
  ASSERT_NO_FATAL_FAILURE(Open(193, Stamp_NumberingDlgProc));
  EXPECT_EQ(Text(1716), "(%s to %d)");
}

// ---- Copy Protect

std::string ItemText(HWND hDlg, int nId, int nItem) {
  WCHAR text[128] = {};
  // CB_GETLBTEXT copies the item's text into the 128-character buffer.
  SendDlgItemMessageW(hDlg, nId, CB_GETLBTEXT, WPARAM(nItem), reinterpret_cast<LPARAM>(text));
  return U8(text);
}

// The frame's pages: the print items first, the composite page second.
HWND FramePage(HWND hFrame, int nIndex) {
  TCITEMW item = {};
  item.mask = TCIF_PARAM;
  // Each tab item's lParam holds the window of the page it shows.
  SendDlgItemMessageW(hFrame, 2125, TCM_GETITEMW, WPARAM(nIndex), reinterpret_cast<LPARAM>(&item));
  return reinterpret_cast<HWND>(item.lParam);
}

TEST_F(StampDialogsTest, CopyProtectTypeChoosesTheDialogAndTheCompositeTemplate) {
  struct Case {
    int32_t nType;
    int nDialog, nComposite;
  } cases[] = {{0, 2124, 2145}, {1, 2124, 2145}, {2, 2124, 192}, {3, 198, 2145}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nType);
    g_pDeviceModel->CopyProtect_DlgType = c.nType;
    EXPECT_EQ(Cpe_DialogTemplate(), c.nDialog);
    EXPECT_EQ(Cpe_CompositeTemplate(), c.nComposite);
  }
}

// The frame over a record with nothing to print selects the first fixed
// string; its two pages sit inside the tab's display area below the tabs,
// the print items shown, the composite page hidden; type 2 hides the
// distribution and job numbers and puts template 192 in the second tab.
TEST_F(StampDialogsTest, CopyProtectFrameOpensItsPagesInTheTab) {
  for (int32_t nType : {1, 2}) {
    SCOPED_TRACE(nType);
    g_pDeviceModel->CopyProtect_DlgType = nType;
    // With nothing to print, opening the frame turns the string on and selects fixed string 1,
    // shown as "Invalid Copy".
    Rec().bStamp = Rec().bTimeDate = Rec().bSerialNo = Rec().bDistributionNumber = Rec().bJobNumber = 0;
    Rec().nStampType = 1;
    Rec().nFixedStamp = 4;
    ASSERT_NO_FATAL_FAILURE(Open(2124, Cpe_CopyProtectDlgProc));
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 2125, TCM_GETITEMCOUNT, 0, 0), 2);
    HWND items = FramePage(dlg_, 0), composite = FramePage(dlg_, 1);
    ASSERT_TRUE(items && composite);
    EXPECT_TRUE(IsWindowVisible(items));
    EXPECT_FALSE(IsWindowVisible(composite));
    EXPECT_EQ(GetDlgItem(composite, 2147) == nullptr, nType == 2);  // 192 has no method buttons
    // The page must fit inside the tab control and start below it by at least one tab item's
    // height.
    RECT tab, page, tabItem;
    GetWindowRect(GetDlgItem(dlg_, 2125), &tab);
    GetWindowRect(items, &page);
    SendDlgItemMessageW(dlg_, 2125, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tabItem));
    EXPECT_GE(page.left, tab.left);
    EXPECT_LE(page.right, tab.right);
    EXPECT_GE(page.top, tab.top + (tabItem.bottom - tabItem.top));
    EXPECT_LE(page.bottom, tab.bottom);
    EXPECT_EQ(+Rec().bStamp, 1);
    EXPECT_EQ(+Rec().nStampType, 0);
    EXPECT_EQ(+Rec().nFixedStamp, 1);
    EXPECT_EQ(ItemText(items, 2129, int(SendDlgItemMessageW(items, 2129, CB_GETCURSEL, 0, 0))), "Invalid Copy");
    // These six controls are hidden only for type 2.
    for (int nId : {2135, 2136, 2137, 2138, 2139, 2230})
      EXPECT_EQ((GetWindowLongW(GetDlgItem(items, nId), GWL_STYLE) & WS_VISIBLE) != 0, nType != 2) << nId;
    // The titles come from the rows of the pages' templates; the composite
    // row is numbered back when the frame closes.
    WCHAR title[64] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = 64;
    SendDlgItemMessageW(dlg_, 2125, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(U8(title), "Print Style");
    // Destroying the frame destroys its pages, and the edit string table must again hold its 2145
    // row.
    DestroyWindow(dlg_);
    dlg_ = nullptr;
    EXPECT_FALSE(IsWindow(items));
    bool b2145 = false;
    for (DispStringRow *p = g_DispStr_Dlg_CopyProtectEdit; p->nControlIds[0]; ++p) b2145 |= p->nControlIds[0] == 2145;
    EXPECT_TRUE(b2145);
  }
}

// A registered device string is listed as "*" and its name and chosen as
// the device's string; unregistered ones keep their display texts.
TEST_F(StampDialogsTest, CopyProtectStringListMarksRegisteredDeviceStrings) {
  // Row 9 of the string list is registered with a name and row 10 without one, giving 15 items
  // with "*Approved" at position 9.
  const int kMachine2 = 9;
  g_CpeStringList[kMachine2].bRegistered = 1;
  memcpy(g_CpeStringList[kMachine2].Row.szText, u"Approved", sizeof(u"Approved"));
  g_CpeStringList[kMachine2 + 1].bRegistered = 1;  // registered without a name: left out
  g_CpeStringList[kMachine2 + 1].Row.szText[0] = 0;
  Rec().bStamp = 1;
  ASSERT_NO_FATAL_FAILURE(Open(2126, Cpe_PrintItemPageProc));
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 2129, CB_GETCOUNT, 0, 0), 15);
  EXPECT_EQ(ItemText(dlg_, 2129, 8), "Registered Stamp 1");
  EXPECT_EQ(ItemText(dlg_, 2129, 9), "*Approved");
  EXPECT_EQ(ItemText(dlg_, 2129, 10), "Registered Stamp 4");
  // Choosing the registered string sets type 1 and record stamp 2; choosing position 4 sets fixed
  // string 5 and keeps the record stamp.
  Choose(2129, 9);
  EXPECT_EQ(+Rec().nStampType, 1);
  EXPECT_EQ(+Rec().nRecordStamp, 2);
  Choose(2129, 4);
  EXPECT_EQ(+Rec().nStampType, 0);
  EXPECT_EQ(+Rec().nFixedStamp, 5);
  EXPECT_EQ(+Rec().nRecordStamp, 2);
  // The selection follows the record.
  Rec().nStampType = 1;
  Rec().nRecordStamp = 2;
  Cpe_SelectStringItem(dlg_, 2129, &Rec());
  EXPECT_EQ(Selection(2129), 9);
  // Record stamp 3 is the nameless row, which is not listed, so nothing is selected.
  Rec().nRecordStamp = 3;  // not listed
  Cpe_SelectStringItem(dlg_, 2129, &Rec());
  EXPECT_EQ(Selection(2129), -1);
}

// Unchecking the last item warns and turns the string back on.
TEST_F(StampDialogsTest, CopyProtectUncheckingTheLastItemWarnsAndChecksTheStringAgain) {
  Rec().bStamp = 1;
  Rec().bTimeDate = Rec().bSerialNo = Rec().bDistributionNumber = Rec().bJobNumber = 0;
  // The message tables are loaded so the warning has its caption and text.
  ASSERT_NO_FATAL_FAILURE(LoadMessageTables());
  ASSERT_NO_FATAL_FAILURE(Open(2126, Cpe_PrintItemPageProc));
  const int nBoxes = Standin_UiMessageBoxCount();
  // The string is the only item checked, so unchecking it warns once and checks it again.
  Click(2128);
  ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  UI_MESSAGEBOX_RECORD box = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
  EXPECT_EQ(U8(box.caption), "Warning");
  EXPECT_NE(U8(box.text).find("at least one item"), std::string::npos);
  EXPECT_TRUE(Checked(2128));
  EXPECT_EQ(+Rec().bStamp, 1);
  EXPECT_TRUE(Enabled(2129));
  // Date/time on enables its preview and button; the take-over stores the boxes.
  Click(2130);
  EXPECT_EQ(+Rec().bTimeDate, 1);
  EXPECT_TRUE(Enabled(2133));
  // The take-over message returns 0 and keeps the checked boxes in the record.
  EXPECT_EQ(SendMessageW(dlg_, CPE_MSG_TAKE_OVER, 0, 0), 0);
  EXPECT_EQ(+Rec().bTimeDate, 1);
}

// Default resets the print items, the date/time format among them, and
// leaves the composite members alone.
TEST_F(StampDialogsTest, CopyProtectPrintItemDefaultKeepsTheCompositeMembers) {
  // The default record is copied before the dialog opens; bCompositeMethod is set opposite to it
  // so any reset would show.
  const OEMDEV def = *Ui_LoadDefaultOemDev(sheet_->page());
  Rec().CP_DateTime = {4, 1, 2};
  Rec().nAngle = 2;
  Rec().bJobNumber = 1;
  Rec().bCompositeMethod = uint8_t(!def.bCompositeMethod);
  Rec().nCPE_CP_Density = 1;
  ASSERT_NO_FATAL_FAILURE(Open(2126, Cpe_PrintItemPageProc));
  Command(1032);
  EXPECT_EQ(+Rec().CP_DateTime.wDateFormat, +def.CP_DateTime.wDateFormat);
  EXPECT_EQ(+Rec().nAngle, +def.nAngle);
  EXPECT_EQ(+Rec().bJobNumber, +def.bJobNumber);
  EXPECT_EQ(+Rec().bCompositeMethod, !def.bCompositeMethod);
  EXPECT_EQ(+Rec().nCPE_CP_Density, 1);
}

// The composite page: the method switches the groups; type 2's take-over
// stores neither the method nor the pattern nor the stamp settings.
TEST_F(StampDialogsTest, CopyProtectCompositeMethodSwitchesTheGroups) {
  g_pDeviceModel->CopyProtect_DlgType = 1;
  // Method 1 checks 2147 and enables the pattern group; clicking 2148 sets method 0 and enables
  // the other group instead.
  Rec().bCompositeMethod = 1;
  Rec().nBackPattern = 3;
  ASSERT_NO_FATAL_FAILURE(Open(2145, Cpe_CompositePageProc));
  EXPECT_TRUE(Checked(2147));
  EXPECT_EQ(ItemText(dlg_, 2155, Selection(2155)), "Pattern 3");
  EXPECT_TRUE(Enabled(2157));
  EXPECT_FALSE(Enabled(2105));
  Click(2148);
  EXPECT_EQ(+Rec().bCompositeMethod, 0);
  for (int nId : {2149, 2151, 2153, 2155, 2157, 2158}) EXPECT_FALSE(Enabled(nId)) << nId;
  for (int nId : {2159, 2161, 2105, 2164}) EXPECT_TRUE(Enabled(nId)) << nId;
  Choose(2161, 1);
  EXPECT_EQ(+Rec().nCPE_SS_Placement, 1);
  // Default on the composite page resets the method and the stamp placement from the default
  // record.
  Command(1032);
  const OEMDEV &def = *Ui_LoadDefaultOemDev(sheet_->page());
  EXPECT_EQ(+Rec().bCompositeMethod, +def.bCompositeMethod);
  EXPECT_EQ(+Rec().nCPE_SS_Placement, +def.nCPE_SS_Placement);

  // Type 2 uses template 192 without 2147; its take-over stores only the placement chosen in 2153
  // and leaves method, pattern and stamp placement alone.
  g_pDeviceModel->CopyProtect_DlgType = 2;
  Rec().bCompositeMethod = 1;
  Rec().nBackPattern = 5;
  Rec().nCPE_CP_Placement = 0;
  Rec().nCPE_SS_Placement = 1;
  ASSERT_NO_FATAL_FAILURE(Open(192, Cpe_CompositePageProc));
  EXPECT_EQ(GetDlgItem(dlg_, 2147), nullptr);
  Choose(2153, 1);
  EXPECT_EQ(SendMessageW(dlg_, CPE_MSG_TAKE_OVER, 0, 0), 0);
  EXPECT_EQ(+Rec().bCompositeMethod, 1);
  EXPECT_EQ(+Rec().nBackPattern, 5);
  EXPECT_EQ(+Rec().nCPE_SS_Placement, 1);
  EXPECT_EQ(+Rec().nCPE_CP_Placement, 1);
}

// The copy-guard colour dialog: a density out of range is not stored and
// OK warns with the range; the contrast slider's end writes -2.
TEST_F(StampDialogsTest, CopyGuardColorKeepsOutOfRangeValuesOut) {
  Rec().nCPE_CP_Color = 1;
  // Density 0 and contrast 1 fill the edits and the contrast slider.
  Rec().nCPE_CP_Density = 0;
  Rec().nCPE_CP_Contrast = 1;
  ASSERT_NO_FATAL_FAILURE(LoadMessageTables());
  ASSERT_NO_FATAL_FAILURE(Open(2090, Cpe_CopyGuardColorDlgProc));
  EXPECT_EQ(Text(2095), "0");
  EXPECT_EQ(Text(2101), "1");
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 2100, TBM_GETPOS, 0, 0), 1);
  // -2 lies outside the density range -1 to 1, so it is not stored and OK warns with the range and
  // focuses the field.
  Type(2095, u"-2");
  EXPECT_EQ(+Rec().nCPE_CP_Density, 0);
  const int nBoxes = Standin_UiMessageBoxCount();
  Command(IDOK);
  EXPECT_TRUE(Open_());
  ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  UI_MESSAGEBOX_RECORD box = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
  EXPECT_NE(U8(box.text).find("density from -1 to 1"), std::string::npos) << U8(box.text);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 2095));
  Type(2095, u"1");
  EXPECT_EQ(+Rec().nCPE_CP_Density, 1);
  // The density slider follows the valid typed value 1.
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 2094, TBM_GETPOS, 0, 0), 1);
  SendDlgItemMessageW(dlg_, 2100, TBM_SETPOS, TRUE, -2);
  // Moving the contrast slider alone does not notify the dialog, so the thumb message is sent to
  // make it read -2.
  SendMessageW(dlg_, WM_HSCROLL, TB_THUMBPOSITION, reinterpret_cast<LPARAM>(GetDlgItem(dlg_, 2100)));
  EXPECT_EQ(Text(2101), "-2");
  EXPECT_EQ(+Rec().nCPE_CP_Contrast, -2);
  Choose(2092, 2);
  // The colour choice is stored only at OK, where index 2 becomes 7.
  EXPECT_EQ(+Rec().nCPE_CP_Color, 1);  // the colour waits for OK
  Command(IDOK);
  EXPECT_EQ(+Rec().nCPE_CP_Color, 7);
}

// The frame's Cancel brings back what the frame opened with, a colour
// dialog's OK in between included.
TEST_F(StampDialogsTest, CopyProtectCancelUndoesAColourDialogsOk) {
  g_pDeviceModel->CopyProtect_DlgType = 1;
  Rec().bStamp = 1;
  Rec().bCompositeMethod = 1;
  Rec().nCPE_CP_Density = 0;
  ASSERT_NO_FATAL_FAILURE(Open(2124, Cpe_CopyProtectDlgProc));
  HWND composite = FramePage(dlg_, 1);
  // The composite page is a child of the frame, not a dialog control, so the command is sent to
  // the page directly.
  SendMessageW(composite, WM_COMMAND, 2148, reinterpret_cast<LPARAM>(GetDlgItem(composite, 2148)));
  EXPECT_EQ(+Rec().bCompositeMethod, 0);
  // The script clicks the density field, clears it with End and two backspaces, types 1 and
  // presses OK.
  EXPECT_EQ(RunModal(2090, Cpe_CopyGuardColorDlgProc, {UiClick(2095), UiKey(VK_END), UiKey(VK_BACK, 0, 2), UiType(2095, u"1"), UiClick(IDOK)}), IDOK);
  EXPECT_EQ(+Rec().nCPE_CP_Density, 1);
  Command(IDCANCEL);
  // The frame's Cancel restores both the method and the density stored by the colour dialog's OK.
  EXPECT_EQ(+Rec().bCompositeMethod, 1);
  EXPECT_EQ(+Rec().nCPE_CP_Density, 0);
}

// A frame whose pages cannot be made closes at once: the opener gets neither
// OK nor a change, and its window works again.
TEST_F(StampDialogsTest, CopyProtectFrameWithoutItsPagesEndsAtOnce) {
  const OEMDEV before = Rec();
  // With no dialog resources the frame's pages cannot be created, so the modal run must not return
  // IDOK.
  g_UiModule.hDlgRes = nullptr;
  EXPECT_NE(MyDialogBox(templates_, host_, 2124, Cpe_CopyProtectDlgProc, reinterpret_cast<LPARAM>(sheet_->page())),
            IDOK);
  // The record is unchanged, the host is enabled again, and the 2145 row is still in the string
  // table.
  EXPECT_EQ(memcmp(&before, &Rec(), sizeof before), 0);
  EXPECT_TRUE(IsWindowEnabled(host_));
  bool b2145 = false;
  for (DispStringRow *p = g_DispStr_Dlg_CopyProtectEdit; p->nControlIds[0]; ++p) b2145 |= p->nControlIds[0] == 2145;
  EXPECT_TRUE(b2145);
}

// The simple dialog: both lists, OK stores them, Cancel restores.
TEST_F(StampDialogsTest, CopyProtectSimpleDialogStoresStringAndPattern) {
  g_pDeviceModel->CopyProtect_DlgType = 3;
  Rec().nStampType = 0;
  Rec().nFixedStamp = 2;
  Rec().nBackPattern = 1;
  // List positions store one more than their index: string 5 becomes fixed string 6 and pattern 7
  // becomes 8.
  EXPECT_EQ(RunModal(198, Cpe_SimpleDlgProc, {UiChooseMouse(2129, 5), UiChooseMouse(2155, 7), UiClick(IDOK)}), IDOK);
  EXPECT_EQ(+Rec().nFixedStamp, 6);
  EXPECT_EQ(+Rec().nBackPattern, 8);
  // Cancel keeps the pattern from the earlier OK even though the script chose index 0.
  EXPECT_EQ(RunModal(198, Cpe_SimpleDlgProc, {UiChooseMouse(2155, 0), UiClick(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(+Rec().nBackPattern, 8);
}

}  // namespace
