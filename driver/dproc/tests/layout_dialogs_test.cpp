// The Layout page's binding margin, image shift, booklet and print position
// dialogs on their shipped templates over a document sheet, their unit
// conversions, and the defaults of an unnamed per-page list.
#include <gtest/gtest.h>

#include <standin/control.h>
#include <win/commctrl.h>

#include <string>

#include "dialogs/layout_dialogs.h"
#include "sheet/page_skeleton.h"
#include "standin/ui_script.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"
#include "unit_fields.h"

namespace {

// Keeps only the low byte of each UTF-16 unit, so a non-ASCII character becomes a single byte; the
// texts compared through it below are ASCII.
std::string U8(const WCHAR *p) {
  std::string s;
  for (; *p; ++p) s += char(*p);
  return s;
}

class LayoutDialogsTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    // The tables must be allocated before the MessageStr section is loaded into the message block;
    // the file is closed once the section is read.
    Ui_AllocMessageTables();
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Ui_LoadMessageSection(pFile, "MessageStr", g_MessageStrTable.hBlocks[MSG_MESSAGE]);
    Xdt_Close(pFile);
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    // The sheet's page is what every dialog gets as its creation parameter, and Rec() is that
    // sheet's record.
    OpenSheet(hPrinter_);
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    // The dialog is destroyed before its host, and the hooks and ranges are reset so that a test's
    // refusing hook or narrowed range does not reach the next test.
    if (dlg_) DestroyWindow(dlg_);
    if (host_) DestroyWindow(host_);
    g_PageHooks = Page_DefaultHooks();
    g_UiRanges = kUiRangeDefaults;
    Standin_UiReset();
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }
  OEMDEV &Rec() { return sheet_->record(); }
  // Shown after creation so it can hold the focus that the range tests check with GetFocus after a
  // refusal.
  void Open(int nTemplate, DLGPROC proc) {
    dlg_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), host_, proc,
                              reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOW);
  }
  // Reads at most 127 characters.
  std::string Text(int nId) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dlg_, nId, text, 128);
    return U8(text);
  }
  // SetDlgItemTextW makes the edit send EN_CHANGE, so the dialog stores or filters the text as if
  // it had been typed.
  void Type(int nId, const char16_t *text) { SetDlgItemTextW(dlg_, nId, text); }
  // The control's own handle goes in lParam, as in a real notification; code 0 is BN_CLICKED.
  void Command(int nId, int nCode = 0) {
    SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(nId, nCode), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, nId)));
  }
  void Click(int nId) {
    const UI_ACTION a[] = {UiClick(nId)};
    ASSERT_TRUE(Standin_UiRunActions(dlg_, a, 1));
  }
  bool Enabled(int nId) { return IsWindowEnabled(GetDlgItem(dlg_, nId)) != 0; }
  bool Checked(int nId) { return IsDlgButtonChecked(dlg_, nId) == BST_CHECKED; }
  // Empty when no box was recorded or the last one cannot be fetched.
  std::string LastBox() {
    const int n = Standin_UiMessageBoxCount();
    UI_MESSAGEBOX_RECORD r = {};
    if (n == 0 || !Standin_UiGetMessageBox(n - 1, &r)) return "";
    return U8(r.text);
  }
  // A modal run with a script; the dialog's result.
  INT_PTR RunModal(int nTemplate, DLGPROC proc, const UI_ACTION *actions, UINT count) {
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, actions, count));
    return DialogBoxParamW(templates_, MAKEINTRESOURCEW(nTemplate), host_, proc,
                           reinterpret_cast<LPARAM>(sheet_->page()));
  }

  HWND host_ = nullptr, dlg_ = nullptr;
};

// ---- Binding Margin

TEST_F(LayoutDialogsTest, BindingMarginInInchesKeepsTheMillimetreRange) {
  // Two-sided, with the binding unit in inches and the back kept separate from the front.
  Rec().nDuplex = 2;
  Rec().byBindingUnit = 1;
  Rec().bBindingSame = 0;
  ASSERT_NO_FATAL_FAILURE(Open(117, Dlg_BindingMarginProc));
  // The inch limit lies inside 50 mm: 1.96 inches is 49.78 mm, while 1.97 is 50.04 mm.
  EXPECT_EQ(Text(1347), "inch [0.00...1.96]");
  EXPECT_TRUE(Checked(1241) && !Checked(1240));
  Type(1362, u"1.96");
  EXPECT_EQ(Rec().nBindingUp_Inch, 196);
  // 1.96 inches is stored as 196 hundredths and as 50 whole millimetres.
  EXPECT_EQ(Rec().nBindingUp, 50);
  Type(1362, u"1.97");  // typed beyond the range: not stored until OK refuses it
  EXPECT_EQ(Rec().nBindingUp_Inch, 196);
  Command(IDOK);
  EXPECT_NE(LastBox().find("from 0.00 to 1.96 inches"), std::string::npos) << "[" << LastBox() << "] " << Standin_UiMessageBoxCount();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1362));
  // Switching to millimetres takes the nearest limit and shows it.
  Click(1240);
  EXPECT_EQ(Rec().byBindingUnit, 0);
  EXPECT_EQ(Text(1362), "50");
  EXPECT_EQ(Text(1347), "mm [0...50]");
  EXPECT_EQ(Rec().nBindingUp, 50);
  EXPECT_EQ(Rec().nBindingUp_Inch, 197);
}

TEST_F(LayoutDialogsTest, BindingMarginBackOutsideItsOwnRangeNamesIt) {
  // A narrower back range than the front's, so the message must name the back field's own limits.
  g_UiRanges.BindShiftBack = {0, 30};
  Rec().nDuplex = 2;
  Rec().byBindingUnit = 0;
  Rec().bBindingSame = 0;
  Rec().nBindingUp = 10;
  ASSERT_NO_FATAL_FAILURE(Open(117, Dlg_BindingMarginProc));
  EXPECT_TRUE(Enabled(1365) && Enabled(1423));
  EXPECT_EQ(Text(1348), "mm [0...30]");
  Type(1365, u"40");
  const int nBoxes = Standin_UiMessageBoxCount();
  Command(IDOK);
  EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  const std::string box = LastBox();
  EXPECT_NE(box.find("from 0 to 30 mm"), std::string::npos) << box;
  EXPECT_EQ(box.find("The value is outside the allowed range.\n\n"), 0u) << box;
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1365));
  // Letters and points are filtered out of a millimetre field.
  Type(1365, u"2x5");
  EXPECT_EQ(Text(1365), "2");
  EXPECT_EQ(Rec().nBindingDown, 2);
  // Same as front: the back follows the front and is disabled.
  Click(1423);
  EXPECT_EQ(Rec().bBindingSame, 1);
  EXPECT_EQ(Rec().nBindingDown, 10);
  EXPECT_FALSE(Enabled(1365));
  // From now on each edit of the front is mirrored into the disabled back field and the record.
  Type(1362, u"12");
  EXPECT_EQ(Text(1365), "12");
  EXPECT_EQ(Rec().nBindingDown, 12);
}

TEST_F(LayoutDialogsTest, BindingMarginOneSidedDisablesTheBackAndCancelRestores) {
  // One-sided printing: at open the dialog forces same-as-front and copies the front onto the
  // back.
  Rec().nDuplex = 1;
  Rec().byBindingUnit = 0;
  Rec().bBindingSame = 0;
  Rec().nBindingUp = 8;
  Rec().nBindingDown = 3;
  // Taken before Open, so the byte comparison after Cancel shows that even the changes made while
  // opening are undone.
  const OEMDEV before = Rec();
  ASSERT_NO_FATAL_FAILURE(Open(117, Dlg_BindingMarginProc));
  for (int nId : {1345, 1365, 1367, 1348, 1423}) EXPECT_FALSE(Enabled(nId)) << nId;
  EXPECT_EQ(Rec().bBindingSame, 1);
  EXPECT_EQ(Rec().nBindingDown, 8);
  EXPECT_EQ(Text(1365), "8");
  Click(1243);
  EXPECT_EQ(Rec().nBindingMode, 1);
  Command(IDCANCEL);
  EXPECT_EQ(memcmp(&before, &Rec(), sizeof before), 0);
}

TEST_F(LayoutDialogsTest, BindingMarginDefaultCopiesTheDefaultFrontToBothSides) {
  // The default back of 3 is ignored: with same-as-front set in the defaults, both sides take the
  // default front of 7.
  g_DefaultOemDev.bBindingSame = 1;
  g_DefaultOemDev.nBindingUp = 7;
  g_DefaultOemDev.nBindingDown = 3;
  g_DefaultOemDev.byBindingUnit = 0;
  g_DefaultOemDev.nBindingMode = 1;
  Rec().nDuplex = 2;
  Rec().bBindingSame = 0;
  Rec().nBindingUp = 20;
  Rec().nBindingDown = 25;
  ASSERT_NO_FATAL_FAILURE(Open(117, Dlg_BindingMarginProc));
  Command(1032);
  EXPECT_EQ(Rec().nBindingUp, 7);
  EXPECT_EQ(Rec().nBindingDown, 7);
  EXPECT_EQ(Rec().nBindingDown_Inch, 28);  // (7000 + 127) / 254
  EXPECT_EQ(Rec().nBindingMode, 1);
  EXPECT_TRUE(Checked(1423) && Checked(1243) && !Enabled(1365));
  EXPECT_EQ(Text(1365), Text(1362));
}

// A spin arrow writes the text once: the edit's handler sees the echo bit and
// leaves the spin where the arrow put it.
TEST_F(LayoutDialogsTest, BindingMarginSpinWritesItsTextOnce) {
  Rec().nDuplex = 2;
  Rec().byBindingUnit = 1;
  Rec().nBindingUp_Inch = 100;
  ASSERT_NO_FATAL_FAILURE(Open(117, Dlg_BindingMarginProc));
  // Three steps up from 100 hundredths give 1.03 inches, written once; the echo flag is clear
  // again afterwards.
  const UI_ACTION up[] = {UiSpin(1364, true, 3)};
  ASSERT_TRUE(Standin_UiRunActions(dlg_, up, 1));
  EXPECT_EQ(Text(1362), "1.03");
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 1364, UDM_GETPOS32, 0, 0), 103);
  EXPECT_EQ(Rec().nBindingUp_Inch, 103);
  EXPECT_EQ(sheet_->workArea().dwFlags & WORKAREA_SPIN_ECHO, 0u);
  // Two hundred steps stop at the 1.96 limit.
  const UI_ACTION top[] = {UiSpin(1364, true, 200)};
  ASSERT_TRUE(Standin_UiRunActions(dlg_, top, 1));
  EXPECT_EQ(Text(1362), "1.96");
}

// ---- Image Shift

TEST_F(LayoutDialogsTest, ImageShiftDefaultInchLimitsRefuseBeyondThem) {
  Rec().nDuplex = 2;
  Rec().byImageShiftUnit = 1;
  // 1000 tenths of a millimetre is 100 mm, or 3.937 inches, shown with two decimals as 3.93.
  g_UiRanges.ImgShiftFrontH = {-1000, 1000};
  ASSERT_NO_FATAL_FAILURE(Open(135, Dlg_ImageShiftProc));
  EXPECT_EQ(Text(1262), "Front Side [-3.93...+3.93inch]");
  EXPECT_EQ(Text(1260), "inch");
  Type(1258, u"3.94");
  const int nBoxes = Standin_UiMessageBoxCount();
  Command(IDOK);
  EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  EXPECT_NE(LastBox().find("from -3.93 to 3.93 inches"), std::string::npos) << LastBox();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1258));
  Type(1258, u"-3.93");
  EXPECT_EQ(Rec().nFrontImgShiftX_Inch, -393);
  EXPECT_EQ(Rec().nFrontImgShiftX, -997);  // (-393 x 254 + 50) / 100
}

TEST_F(LayoutDialogsTest, ImageShiftMillimetresAndAsymmetricLimits) {
  g_UiRanges.ImgShiftFrontH = {-200, 1000};
  Rec().nDuplex = 2;
  Rec().byImageShiftUnit = 0;
  ASSERT_NO_FATAL_FAILURE(Open(135, Dlg_ImageShiftProc));
  EXPECT_EQ(Text(1262), "Front Side [-20.0...+100.0mm]");
  // Half a millimetre is stored as -5 tenths and as -1 hundredth of an inch.
  Type(1258, u"-0.5");
  EXPECT_EQ(Rec().nFrontImgShiftX, -5);
  EXPECT_EQ(Rec().nFrontImgShiftX_Inch, -1);
  Type(1258, u"-21");
  Command(IDOK);
  EXPECT_NE(LastBox().find("from -20 to 100 mm"), std::string::npos) << LastBox();
  Type(1258, u"-0.5");
  // Switching to inches converts the spin's range and the label, and rewrites the -0.5 mm field as
  // -0.01.
  Click(1241);
  int nLow = 0, nHigh = 0;
  SendDlgItemMessageW(dlg_, 1259, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLow), reinterpret_cast<LPARAM>(&nHigh));
  EXPECT_EQ(nLow, -77);
  EXPECT_EQ(nHigh, 393);
  EXPECT_EQ(Text(1262), "Front Side [-0.77...+3.93inch]");
  EXPECT_EQ(Text(1258), "-0.01");
}

TEST_F(LayoutDialogsTest, ImageShiftOneSidedNeverWritesTheBack) {
  Rec().nDuplex = 1;
  Rec().byImageShiftUnit = 0;
  Rec().nBackImgShiftX = 77;
  Rec().nBackImgShiftY = -77;
  ASSERT_NO_FATAL_FAILURE(Open(135, Dlg_ImageShiftProc));
  // One-sided: every back control is disabled and the back fields stay empty.
  for (int nId : {1263, 1264, 1265, 1266, 1267, 1268, 1363, 1649, 1386}) EXPECT_FALSE(Enabled(nId)) << nId;
  EXPECT_EQ(Text(1265), "");
  Type(1269, u"2.5");
  Command(IDOK);  // the empty back fields are not checked
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
  EXPECT_EQ(Rec().nFrontImgShiftY, 25);
  // The back values in the record are left as they were before the dialog opened.
  EXPECT_EQ(Rec().nBackImgShiftX, 77);
  EXPECT_EQ(Rec().nBackImgShiftY, -77);
}

// ---- Booklet

TEST_F(LayoutDialogsTest, BookletLandscapeOrderOneBecomesTop) {
  Rec().nOrientation = 2;
  Rec().nBookletOrder = 1;
  // In this orientation, order 1 is turned into 3 at open, and the combo holds two directions.
  ASSERT_NO_FATAL_FAILURE(Open(134, Dlg_BookletProc));
  EXPECT_EQ(Rec().nBookletOrder, 3);
  EXPECT_EQ(SendDlgItemMessageW(dlg_, 1590, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(Text(1590), "Top Binding");
  // No direction chosen: OK keeps the dialog open and takes nothing.
  SendDlgItemMessageW(dlg_, 1590, CB_SETCURSEL, WPARAM(-1), 0);
  Rec().bBookletBorder = 0;
  CheckDlgButton(dlg_, 1406, BST_CHECKED);
  Command(IDOK);
  EXPECT_EQ(Rec().bBookletBorder, 0);
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
}

TEST_F(LayoutDialogsTest, BookletChoiceBorderAndCancel) {
  Rec().nOrientation = 1;
  Rec().nBookletOrder = 1;
  Rec().bBookletBorder = 0;
  // The direction is picked by its text with a mouse choice; Right Binding is stored as order 2.
  const UI_ACTION actions[] = {UiChooseMouseText(1590, u"Right Binding"), UiClick(1406), UiClick(IDOK)};
  EXPECT_EQ(RunModal(134, Dlg_BookletProc, actions, 3), IDOK);
  EXPECT_EQ(Rec().nBookletOrder, 2);
  EXPECT_EQ(Rec().bBookletBorder, 1);
  // Cancel keeps the order and border stored by the earlier OK.
  const UI_ACTION cancel[] = {UiChooseMouseText(1590, u"Left Binding"), UiClick(1406), UiClick(IDCANCEL)};
  EXPECT_EQ(RunModal(134, Dlg_BookletProc, cancel, 3), IDCANCEL);
  EXPECT_EQ(Rec().nBookletOrder, 2);
  EXPECT_EQ(Rec().bBookletBorder, 1);
}

// ---- Print Position

int g_refuseControl;
HWND g_tooltipSeen;
// Records the tooltip it was given and returns 100 for the control chosen by g_refuseControl, 0
// for any other; a non-zero return refuses the change.
int RefusingConstraints(int32_t, HWND, HWND hTooltip, WORD wControl, int32_t, LONG_PTR) {
  g_tooltipSeen = hTooltip;
  return wControl == g_refuseControl ? 100 : 0;
}

TEST_F(LayoutDialogsTest, PrintPositionRefusedRadioRestoresRadioAndPicture) {
  g_PageHooks.pfnDoConstraints = RefusingConstraints;
  g_refuseControl = 1894;
  Rec().nPrintPosition = 1;
  ASSERT_NO_FATAL_FAILURE(Open(163, Dlg_PrintPositionProc));
  EXPECT_TRUE(Checked(1893));
  // The refused radio leaves the stored position at 1 and puts the check back on 1893.
  Click(1894);
  EXPECT_EQ(Rec().nPrintPosition, 1);
  EXPECT_TRUE(Checked(1893) && !Checked(1894));
  Click(1892);
  EXPECT_EQ(Rec().nPrintPosition, 0);
  EXPECT_TRUE(Checked(1892) && !Checked(1893));
  // Cancel restores the position the dialog opened with, undoing the accepted 0.
  Command(IDCANCEL);
  EXPECT_EQ(Rec().nPrintPosition, 1);
}

// ---- per-page list defaults

TEST(LayoutDialogLists, UnnamedListGetsItsDefaults) {
  struct Case {
    const char16_t *existing;
    int nList;
    const char *name;
    BOOL result;
  } cases[] = {{u"", 3, "List 3", 1}, {u"", 11, "", 1}, {u"", 0, "", 1}, {u"Mine", 3, "Mine", 0}};
  memset(g_Opt_PerPageList[2].szText, 0, sizeof g_Opt_PerPageList[2].szText);
  // 12 bytes are the six UTF-16 units of List 3; the memset above supplies the terminator.
  memcpy(g_Opt_PerPageList[2].szText, u"List 3", 12);
  const PaperSettingDefaults saved = g_PaperSettingDefaults;
  // The compiled record is what the expected array below spells out.
  g_PaperSettingDefaults = kCompiledPaperSettingDefaults;
  for (const Case &c : cases) {
    InterSheetListData list = {};
    memcpy(list.szListName, c.existing, std::char_traits<char16_t>::length(c.existing) * 2);
    EXPECT_EQ(Dlg_DefaultInterSheetList(&list, c.nList), c.result) << c.nList;
    EXPECT_EQ(U8(list.szListName), c.name);
    TabSettingData tab = {};
    memcpy(&tab, &list.TabSetting, sizeof tab);
    const int32_t expected[9] = {9, 2100, 2970, 1860, 5, 34, 34, 10, 0}, none[9] = {};
    EXPECT_EQ(memcmp(&tab, c.result ? expected : none, sizeof tab), 0) << c.nList;
  }
  // A text longer than a name keeps 16 characters and its terminator.
  memcpy(g_Opt_PerPageList[2].szText, u"A long per-page list name", 52);
  InterSheetListData list = {};
  // The name is filled with 0x41 bytes and only its first unit is zeroed, so it reads as unnamed;
  // the result shows the terminator written after 16 characters.
  memset(&list, 0x41, sizeof list.szListName);
  list.szListName[0] = 0;
  EXPECT_EQ(Dlg_DefaultInterSheetList(&list, 3), 1);
  EXPECT_EQ(U8(list.szListName), "A long per-page ");
  EXPECT_EQ(Dlg_DefaultInterSheetList(nullptr, 3), 0);
  // A seeded record is what a new list takes.
  g_PaperSettingDefaults.Record = {1, {2286, 2794}, 127, 5, 15, 15, 5, 0};
  list = {};
  EXPECT_EQ(Dlg_DefaultInterSheetList(&list, 3), 1);
  EXPECT_EQ(memcmp(&list.TabSetting, &g_PaperSettingDefaults.Record, sizeof list.TabSetting), 0);
  g_PaperSettingDefaults = saved;
}

// The start-up seeds the tab paper defaults from the shipped model's tab row
// of the locale's paper: A4's tab paper is 223 mm wide with its tab 12.5 mm
// in, unlike the compiled-in record; Letter's gets Letter's spaces.
using TabPaperDefaultsTest = StandinTest;
// For each locale the compiled defaults are put back, the device library's tables are loaded, and
// the seeded paper id and the width, height and tab offset of its tab row are checked.
TEST_F(TabPaperDefaultsTest, TheStartUpSeedsThemFromTheLocalesPaper) {
  const PaperSettingDefaults saved = g_PaperSettingDefaults;
  HMODULE beside = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
  ASSERT_NE(beside, nullptr);
  struct Case {
    LCID locale;
    int32_t expected[9];
  } cases[] = {
      {0x0407, {9, 0, 0, 0, 5, 34, 34, 10, 0}},
      {0x0409, {1, 0, 0, 0, 5, 15, 15, 5, 0}},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(Standin_SetUserLocale(c.locale));
    g_PaperSettingDefaults = kCompiledPaperSettingDefaults;
    Ui_LoadDeviceDataTables(beside);
    ASSERT_NE(g_pDeviceModel, nullptr);
    EXPECT_EQ(g_PaperSettingDefaults.nDefaultPaperId, c.expected[0]) << c.locale;
    const TabPaperSizeRow *pRow = g_pDeviceModel->TabPaperPaperSizeList;
    while (pRow && pRow->szKey[0] && pRow->nValue != c.expected[0]) ++pRow;
    ASSERT_TRUE(pRow && pRow->szKey[0]) << c.locale;
    int32_t expected[9];
    memcpy(expected, c.expected, sizeof expected);
    expected[1] = pRow->nWidth, expected[2] = pRow->nHeight, expected[3] = pRow->nTabOffset;
    EXPECT_EQ(memcmp(&g_PaperSettingDefaults.Record, expected, sizeof expected), 0) << c.locale;
    // The seeded record must differ from the compiled one in both locales.
    EXPECT_NE(memcmp(&g_PaperSettingDefaults.Record, &kCompiledPaperSettingDefaults.Record, sizeof expected), 0);
    // Freed each time, so the next locale loads its tables from scratch.
    Ui_FreeDeviceDataTables();
  }
  FreeLibrary(beside);
  g_PaperSettingDefaults = saved;
}

}  // namespace
