// The constraint engine and its special checks on the pages and dialogs of
// ENGFIX.DLL: small rule sources, the sheet's settings in a page context,
// the user's answers to the message boxes, and what the window shows after
// the pass (control states, stop icons, tooltips, forbidden items, hints).
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <standin/strings.h>
#include <standin/ui_script.h>
#include <win/commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "custom_paper.h"
#include "device_options.h"
#include "engine.h"
#include "item_tips.h"
#include "page_rules.h"
#include "paper_metrics.h"
#include <win/wingdi.h>
#include "testing/rule_fixture.h"
#include "testing/ui_sheet.h"
#include "testing/xdt_fixture.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

constexpr int32_t kA4 = 9;  // the paper id of A4

// Returns TRUE only for WM_INITDIALOG, so dialog creation completes, and lets every other message
// fall to default handling. The page adds no behaviour of its own, so whatever the tests observe
// comes from the engine.
INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Walks g_StopIconTable up to its terminating entry, the one whose nControlId is zero. Returns
// null for a control that has no stop icon, and IconTip relies on that to give an empty string.
StopIconEntry *Icon(int nControl) {
  for (StopIconEntry *p = g_StopIconTable; p->nControlId; ++p)
    if (p->nControlId == nControl) return p;
  return nullptr;
}

// Before each test the fixture loads message tables from the shipped XDT, allocates hint lists,
// resets the engine and builds the feature table. It also loads the ENGFIX fixture library and
// builds a sheet whose document and device modes are freshly reset. TearDown releases these in
// roughly the reverse order.
class EngineTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    // Clears the UI recording, so message box counts in a test start from zero and no answers are
    // carried over from earlier tests.
    Standin_UiReset();
    Ui_AllocMessageTables();
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    // Section i of the shipped file goes into block i of g_MessageStrTable. The blocks must
    // already exist, which is why Ui_AllocMessageTables runs first.
    for (int i = 0; i < MSG_TABLE_COUNT; ++i)
      Ui_LoadMessageSection(pFile, kMessageSections[i], g_MessageStrTable.hBlocks[i]);
    // The file can be closed here because its message sections have already been copied into the
    // table blocks.
    Xdt_Close(pFile);
    Hint_AllocHintLists();
    Cst_ResetEngineState();
    Cst_BuildFeatureTable();
    // Every helper below indexes g_pFeatureRows, so the test stops here if the table was not
    // built.
    ASSERT_NE(g_pFeatureRows, nullptr);
    Cst_SelectBindingEdgeFeature();
    // The dialog templates that Open creates come from this library. The handle is kept in
    // fixture_ and freed in TearDown.
    fixture_ = LoadLibraryW(TestWinPath(ENGFIX_DLL).c_str());
    ASSERT_NE(fixture_, nullptr);
    sheet_ = std::make_unique<UiSheet>(hPrinter_);
    JobSettings &work = sheet_->state().WorkSettings;
    work.DriverDM.OemDev.hPrinter = hPrinter_;
    // A result of 1 means the document mode was reset. The printer handle is stored in OemDev just
    // before this call, so the reset sees the sheet's printer.
    ASSERT_EQ(Dmd_ResetDocDMode(&work.DriverDM.dmPublic, &work.DriverDM.OemDev, 0, u"Office"), 1);
    ASSERT_TRUE(Dom_ResetDevDMode(&work.DevDM));
    // Turning DisplayConstMsg on makes change rules ask before they apply. AChangeAsksFirst
    // switches it off once to show the silent path.
    Options().bDisplayConstMsg = 1;
    // Preset facts set by a SpecialStopIcons case would otherwise carry over into later tests.
    g_CstDialogFacts = {};
  }
  void TearDown() override {
    // Each tooltip window is destroyed, then the entry is rebuilt keeping only its control id,
    // image and mask. This leaves the global table with no shown state, rect or tooltip for the
    // next test. The zero terminator is never reached, so it is left unchanged.
    for (StopIconEntry *p = g_StopIconTable; p->nControlId; ++p) {
      if (p->hTooltip) DestroyWindow(p->hTooltip);
      *p = StopIconEntry{RECT{}, p->nControlId, p->wImage, p->wMask, 0, 0, nullptr, {}};
    }
    Standin_UiReset();
    Cst_ClearForbiddenItemTips();
    Hint_FreeHintLists();
    Ui_FreeMessageTables();
    Cst_FreeRuleMap();
    Cst_FreeRuleArrays();
    Cst_FreeFeatureTable();
    // fixture_ stays null if SetUp stopped before the library was loaded, and this check handles
    // that case.
    if (fixture_) FreeLibrary(fixture_);
    UiModuleTest::TearDown();
  }


 public:
  // The sheet's OEMDEV record. Rules read their conditions from it and change settings in it.
  OEMDEV &Doc() { return sheet_->record(); }
  // The device option block inside the work settings' DevDM. SetOption and bDisplayConstMsg write
  // into this block.
  DevOption &Options() { return sheet_->state().WorkSettings.DevDM.Option; }

 protected:
  void SetOption(const char *pszOption, const char *pszValue) {
    // Dev_SetDeviceOptionValue returns 1 on success. Streaming the option name into the message
    // makes a misspelled option easy to find.
    ASSERT_EQ(Dev_SetDeviceOptionValue(&Options(), g_pDeviceOptionTable, pszOption, pszValue), 1) << pszOption;
  }

  // Compiles the source into TAVLIN_C.XDT in the home directory, loads it and binds it. A later
  // call replaces the previous rule set; HintsAreListedOnceAndAtMostAHundred uses this to switch
  // rule sets mid-test.
  void Rules(const std::string &source) {
    const std::string path = HomeDir() + "/TAVLIN_C.XDT";
    ASSERT_TRUE(WriteRuleFixture(path, source));
    BYTE header[CST_FILE_HEADER_SIZE];
    // The header buffer receives the file header, but nothing below reads it.
    Cst_LoadRuleFilePath(TestWinPath(path).c_str(), header);
    ASSERT_EQ(Cst_BindRules(g_pCstRules, g_nCstRules), 1);
  }
  void ShippedRules() {
    BYTE header[CST_FILE_HEADER_SIZE];
    // Same load and bind as Rules, but it uses the rule file shipped beside the test binaries.
    Cst_LoadRuleFilePath(TestWinPath(TestBinDir() + "/TAVLIN_C.XDT").c_str(), header);
    ASSERT_EQ(Cst_BindRules(g_pCstRules, g_nCstRules), 1);
  }

  // A page of the fixture library as a page shows: its template number as
  // window identifier, the page context, the icons' places and tooltips.
  HWND Open(int nTemplate) {
    HWND hDlg = CreateDialogParamW(fixture_, MAKEINTRESOURCEW(nTemplate), nullptr, PageProc, 0);
    EXPECT_NE(hDlg, nullptr);
    SetWindowLongPtrW(hDlg, GWLP_ID, nTemplate);
    SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet_->page()));
    // Tooltips are recreated before the icon rects are stored, so each icon entry has a tooltip
    // and a place recorded before the first pass.
    Hint_RecreateStopIconTooltips(hDlg);
    Hint_StoreStopIconRects(hDlg, g_StopIconTable);
    return hDlg;
  }
  // Fills a combo with the row's options, the option rows as item data.
  void Fill(HWND hDlg, const char16_t *pszFeature) {
    // The row index from Cst_FindFeatureRow is used without a check. Unlike RowOf, this helper
    // expects the feature to exist.
    const FeatureRow &row = g_pFeatureRows[Cst_FindFeatureRow(g_pFeatureRows, pszFeature, nullptr, g_pDeviceModel)];
    // The loop stops when Cst_ListRow returns null. For three options, items 0 to 2 are added, and
    // item i carries a pointer to option row i.
    for (int i = 0; const OptionValueRow *pOption = Cst_ListRow(row.pOptions, i); ++i) {
      SendDlgItemMessageW(hDlg, row.nControl, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
      // The engine reads a combo choice from its item data, not from its text, so every item can
      // have the same label.
      SendDlgItemMessageW(hDlg, row.nControl, CB_SETITEMDATA, i, reinterpret_cast<LPARAM>(pOption));
    }
  }
  const FeatureRow &RowOf(const char16_t *pszFeature) {
    const int n = Cst_FindFeatureRow(g_pFeatureRows, pszFeature, nullptr, g_pDeviceModel);
    EXPECT_GE(n, 0);
    // An unknown feature records a failure but falls back to row 0. This keeps the test running
    // without indexing out of range.
    return g_pFeatureRows[n < 0 ? 0 : n];
  }
  OptionValueRow *Option(const char16_t *pszFeature, const char *pszKey) {
    const FeatureRow &row = RowOf(pszFeature);
    // Finds the option's index in the feature's list by its key, then returns the row at that
    // index.
    return Cst_ListRow(row.pOptions, Cst_FindListOption(row.pOptions, pszKey));
  }
  // Passing 0 as the first argument runs a full pass; the first test passes 1 for binding only. A
  // control id of 0 is the page's opening pass, and any other id is the control the user changed.
  int Run(HWND hDlg, WORD wControl) { return DoConstraints(0, hDlg, nullptr, wControl, -1, 0); }

  std::vector<UI_MESSAGEBOX_RECORD> Boxes() {
    // Copies every box recorded since the last reset, in order. Tests note Boxes().size() before a
    // step and compare it afterwards.
    std::vector<UI_MESSAGEBOX_RECORD> boxes(Standin_UiMessageBoxCount());
    for (size_t i = 0; i < boxes.size(); ++i) Standin_UiGetMessageBox(static_cast<int>(i), &boxes[i]);
    return boxes;
  }
  // What the stand-in shows of a stop icon: shown (enabled, in place) or not.
  bool IconShown(HWND hDlg, int nControl) {
    HWND hIcon = GetDlgItem(hDlg, nControl);
    RECT rc = {};
    GetWindowRect(hIcon, &rc);
    // An icon with no stored rect, or with a rect of zero width, counts as hidden even when the
    // icon is enabled.
    return IsWindowEnabled(hIcon) && rc.right > rc.left;
  }
  std::string IconTip(int nControl) {
    StopIconEntry *p = Icon(nControl);
    // The result is empty when the control has no icon entry, the entry has no tooltip, or the
    // tooltip does not hold exactly one tool.
    if (!p || !p->hTooltip || SendMessageW(p->hTooltip, TTM_GETTOOLCOUNT, 0, 0) != 1) return "";
    WCHAR szText[STOP_ICON_TEXT_CCH] = {};
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.lpszText = szText;
    // TTM_ENUMTOOLSW with index 0 fills ti with the only tool's identity. TTM_GETTEXTW then copies
    // up to STOP_ICON_TEXT_CCH characters into szText through ti.lpszText.
    SendMessageW(p->hTooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(p->hTooltip, TTM_GETTEXTW, STOP_ICON_TEXT_CCH, reinterpret_cast<LPARAM>(&ti));
    return U8(szText);
  }
  std::vector<int32_t> Hints(int nDialog) {
    // Scans the table up to the entry whose nDialogId is zero. A dialog without hints and an
    // unknown dialog both give an empty vector.
    for (HintListEntry *p = g_HintListTable; p->nDialogId; ++p) {
      if (p->nDialogId != nDialog) continue;
      if (!p->bHasHints) return {};
      // The list is locked only long enough to copy its nCount numbers, then unlocked again.
      auto *pList = static_cast<int32_t *>(GlobalLock(p->hList));
      std::vector<int32_t> numbers(pList, pList + p->nCount);
      GlobalUnlock(p->hList);
      return numbers;
    }
    return {};
  }

  HMODULE fixture_ = nullptr;
};

// The change rule fires while OpFinisher is DisOpFinisher: it sets Staple to Off, question 20 is
// its message and tooltip 23 is its icon text. The reset rule re-enables Staple once the change
// rule no longer holds, as the second pass of InitialisationAppliesChangesSilently shows.
const char kNoFinisher[] =
    "change\n  when OpFinisher = DisOpFinisher\n  target Staple\n  value Off\n  enable\n  question 20\n"
    "  tooltip 23\nend\n"
    "reset\n  target Staple\n  enable\nend\n";

// ---- the pass

TEST_F(EngineTest, WithoutAPageContextNothingIsDone) {
  Rules(kNoFinisher);
  HWND hDlg = Open(110);
  SetWindowLongPtrW(hDlg, DWLP_USER, 0);
  // With DWLP_USER set to zero the page has no context, and the pass returns CST_RESULT_NONE
  // before doing anything.
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_NONE);
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet_->page()));
  SetOption("OpFinisher", "DisOpFinisher");
  Doc().bStaple = 1;
  // Binding only: the values are bound, nothing changes.
  EXPECT_EQ(DoConstraints(1, hDlg, nullptr, 0, -1, 0), CST_RESULT_NONE);
  // Binding makes the Staple row's pValue point at the record's bStaple. From then on, passes read
  // and write the document field directly.
  EXPECT_EQ(RowOf(u"Staple").pValue, &Doc().bStaple);
  EXPECT_EQ(Doc().bStaple, 1);
}

// Opening a page changes what the rules want without asking, disables the
// target, raises its stop icon with its tooltip.
TEST_F(EngineTest, InitialisationAppliesChangesSilently) {
  Rules(kNoFinisher);
  SetOption("OpFinisher", "DisOpFinisher");
  Doc().bStaple = 1;
  HWND hDlg = Open(110);
  // The box is checked before the pass, so the expected BST_UNCHECKED proves that the pass cleared
  // it.
  CheckDlgButton(hDlg, 1026, BST_CHECKED);
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  // No box is shown because control 0 marks the opening pass, even though DisplayConstMsg is on.
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
  EXPECT_EQ(Doc().bStaple, 0);
  EXPECT_EQ(IsDlgButtonChecked(hDlg, 1026), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1026)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1047))) << "a related control follows";
  EXPECT_TRUE(IconShown(hDlg, 2197));
  EXPECT_EQ(IconTip(2197), "This setting is restricted:\n\r\nStaple needs the finisher (Configure page).");
  EXPECT_FALSE(IconShown(hDlg, 2198));
  // With the finisher installed the reset rule enables the switch again and
  // the icon is lowered.
  SetOption("OpFinisher", "EnaOpFinisher");
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1026)));
  EXPECT_FALSE(IconShown(hDlg, 2197));
  EXPECT_EQ(IconTip(2197), "");
}

// A changed control asks before the rules change other settings; No puts
// nothing in place and gives 100, Yes applies.
TEST_F(EngineTest, AChangeAsksFirst) {
  // Both change rules hold once Staple is On. Their messages, 20 and 21, are listed together in a
  // single question box, as the expected text shows.
  Rules("change\n  when Staple = On\n  target Staple_op\n  value TwoStaplesLeft\n  question 20\nend\n"
        "change\n  when Staple = On\n  target HolePunch_op\n  value ThreeHolesLeft\n  question 21\nend\n");
  HWND hDlg = Open(110);
  Fill(hDlg, u"Staple_op");
  const int32_t nBefore = Doc().nStapleMode;
  const int32_t nTwoLeft = Option(u"Staple_op", "TwoStaplesLeft")->nValue;
  ASSERT_NE(nBefore, nTwoLeft);
  Doc().bStaple = 1;
  // IDNO is arranged as the answer to the box that the following pass shows.
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, nullptr, IDNO, nullptr, nullptr));
  EXPECT_EQ(Run(hDlg, 1026), CST_RESULT_REFUSED);
  std::vector<UI_MESSAGEBOX_RECORD> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, UINT(MB_ICONQUESTION | MB_YESNO));
  EXPECT_EQ(U8(boxes[0].caption), "Printing Preferences");
  EXPECT_EQ(U8(boxes[0].text),
            "To use this setting, the following settings will be changed:\n\r\n- Staple: Off (no finisher is "
            "installed)\r\n- Punch: Off (no punch kit is installed)");
  EXPECT_EQ(Doc().nStapleMode, nBefore);
  // After the refusal, neither target keeps a pending value. A value of -1 in nPending means
  // nothing is waiting to be applied.
  EXPECT_EQ(RowOf(u"Staple_op").nPending, -1);
  EXPECT_EQ(RowOf(u"HolePunch_op").nPending, -1);
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr));
  EXPECT_EQ(Run(hDlg, 1026), CST_RESULT_UPDATED);
  EXPECT_EQ(Doc().nStapleMode, nTwoLeft);
  // The combo follows the applied value. Its selection is the list index of TwoStaplesLeft, and
  // Fill put that index at the same position.
  EXPECT_EQ(SendDlgItemMessageW(hDlg, 1047, CB_GETCURSEL, 0, 0),
            Cst_FindListOption(RowOf(u"Staple_op").pOptions, "TwoStaplesLeft"));
  // Without DisplayConstMsg nothing is asked; a target at its value asks nothing.
  Options().bDisplayConstMsg = 0;
  Doc().nStapleMode = static_cast<uint8_t>(nBefore);
  // With DisplayConstMsg off, the pass applies the change without recording a box.
  EXPECT_EQ(Run(hDlg, 1026), CST_RESULT_UPDATED);
  EXPECT_EQ(Doc().nStapleMode, nTwoLeft);
  Options().bDisplayConstMsg = 1;
  Doc().nPunchNum = static_cast<uint8_t>(Option(u"HolePunch_op", "ThreeHolesLeft")->nValue);
  EXPECT_EQ(Run(hDlg, 1026), CST_RESULT_UPDATED);
  // Both targets are already at their rule values, so this pass asks nothing. The count stays at
  // two: one box from the IDNO pass and one from the IDYES pass.
  EXPECT_EQ(Standin_UiMessageBoxCount(), 2);
}

// A choice that the previous pass showed as forbidden is refused while the
// rule still holds; the item's tooltip is the rule's.
TEST_F(EngineTest, AForbiddenChoiceIsRefused) {
  Rules("forbid\n  when MediaType = Envelope\n  target Staple\n  value On\n  warning 22\n  tooltip 32\nend\n");
  OEMDEV &r = Doc();
  // Source 7 is the automatic tray, so the media type the rule tests is taken from PTInfoAuto, as
  // the later envelope test notes.
  r.nDefaultSource = 7;
  r.PTInfoAuto.nPaperType2 = static_cast<int16_t>(Option(u"MediaType", "Envelope")->nValue);
  HWND hDlg = Open(110);
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  // Entry 1 of the Staple list is the one the forbid rule marks. The same control id and index
  // also key the item's tooltip.
  const OptionValueRow *pOn = Cst_ListRow(RowOf(u"Staple").pOptions, 1);
  EXPECT_EQ(pOn->bDisabled, 1);
  ForbiddenItemTip *pTip = Cst_FindForbiddenItemTip(1026, 1);
  ASSERT_NE(pTip, nullptr);
  EXPECT_EQ(U8(pTip->szText), "Not available for envelopes, transparencies and Thick 4 media.");
  r.bStaple = 1;
  // A forbidden choice gives CST_RESULT_CONFLICT with a warning box only; there is no question and
  // no answer to arrange.
  EXPECT_EQ(Run(hDlg, 1026), CST_RESULT_CONFLICT);
  std::vector<UI_MESSAGEBOX_RECORD> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, UINT(MB_ICONWARNING));
  EXPECT_EQ(U8(boxes[0].text),
            "This setting cannot be used with the current settings:\n\r\n- Stapling is not available for "
            "envelopes, transparencies and Thick 4 media.");
  // Once the media allows it the mark is gone and the choice stands.
  r.bStaple = 0;
  r.PTInfoAuto.nPaperType2 = static_cast<int16_t>(Option(u"MediaType", "Plain")->nValue);
  // The opening pass re-evaluates the forbid rule. With plain media it clears bDisabled and
  // removes the item's tooltip.
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  EXPECT_EQ(pOn->bDisabled, 0);
  EXPECT_EQ(Cst_FindForbiddenItemTip(1026, 1), nullptr);
  r.bStaple = 1;
  EXPECT_EQ(Run(hDlg, 1026), CST_RESULT_UPDATED);
}

// An expression that ends without 1017, or that over- or underflows the
// stack, never holds.
TEST_F(EngineTest, ExpressionsOutsideTheirFormNeverHold) {
  // This is the value array the expressions are evaluated against, with one entry and a count of
  // 1.
  const int32_t one[] = {-1};
  const struct {
    std::vector<int32_t> items;
    BOOL holds;
  } kCases[] = {{{0, 1017}, TRUE},           {{0}, FALSE},        {{0, 0, 1003, 1017}, TRUE},
                {{0, 1003, 1017}, FALSE},    {{1017}, FALSE},     {{0, 1004, 1017}, FALSE},
                {std::vector<int32_t>(21, 0), FALSE}, {{1, 1017}, FALSE}};
  // The cases show that an expression needs the end item 1017 to hold. With only one item before
  // 1003 it fails, while with two items before 1003 it holds.
  for (const auto &c : kCases) EXPECT_EQ(Cst_EvalExpression(c.items.data(), int32_t(c.items.size()), one, 1), c.holds);
  std::vector<int32_t> deep(20, 0);
  deep.push_back(1017);
  // Twenty items before the end item still hold. The 21-item case above has no end item at all.
  EXPECT_TRUE(Cst_EvalExpression(deep.data(), int32_t(deep.size()), one, 1));
  // A compiled rule whose end item is gone changes nothing.
  const std::string path = HomeDir() + "/TAVLIN_C.XDT";
  std::vector<uint8_t> bytes = BuildRuleFixture(kNoFinisher);
  ConstraintFileHeader header;
  memcpy(&header, bytes.data(), sizeof(header));
  const int32_t nZero = 0;
  // header.dwItems is the offset of the item block. Four bytes further on lies the second int32 of
  // the first expression, which is the end item being overwritten.
  memcpy(bytes.data() + header.dwItems + 4, &nZero, 4);  // {0, 1017} becomes {0, 0}
  ASSERT_TRUE(WriteXdtBytes(path, bytes));
  BYTE raw[CST_FILE_HEADER_SIZE];
  Cst_LoadRuleFilePath(TestWinPath(path).c_str(), raw);
  // The bind result is not asserted, because the file is deliberately altered.
  Cst_BindRules(g_pCstRules, g_nCstRules);
  SetOption("OpFinisher", "DisOpFinisher");
  Doc().bStaple = 1;
  EXPECT_EQ(Run(Open(110), 0), CST_RESULT_UPDATED);
  // The change rule's expression no longer holds, so Staple keeps its value.
  EXPECT_EQ(Doc().bStaple, 1);
}

// Hint numbers go to the hint lists of the dialogs that host the first
// term's control, each once, at most 100.
TEST_F(EngineTest, HintsAreListedOnceAndAtMostAHundred) {
  std::string many = "hint\n  when Staple = On\n  hints";
  // Adds the numbers 2 through 129, which is 128 hints, more than the list can take.
  for (int n = 2; n < 130; ++n) many += " " + std::to_string(n);
  Rules("hint\n  when Staple = On\n  hints 20 21\nend\nhint\n  when Staple = On\n  hints 21 22\nend\n"
        "hint\n  when Staple = Off\n  hints 30\nend\n");
  Doc().bStaple = 1;
  HWND hDlg = Open(110);
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  // Both Staple = On rules list 21, yet it appears only once. The Off rule's 30 is absent.
  EXPECT_EQ(Hints(110), (std::vector<int32_t>{20, 21, 22}));
  Doc().bStaple = 0;
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  // The list is rebuilt on each pass, so after Staple turns Off only 30 is left.
  EXPECT_EQ(Hints(110), (std::vector<int32_t>{30}));
  Rules(many + "\nend\n");
  Doc().bStaple = 1;
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  const std::vector<int32_t> hints = Hints(110);
  ASSERT_EQ(hints.size(), 100u);
  EXPECT_EQ(hints.front(), 2);
  // Only the first 100 numbers are kept: 2 through 101.
  EXPECT_EQ(hints.back(), 101);
}

// ---- the special checks

class NupTest : public EngineTest {
 protected:
  // True only when all three poster choices are marked disabled.
  bool PostersForbidden() {
    for (const char *pszPoster : {"2x2", "3x3", "4x4"})
      if (!Option(u"Nup_op", pszPoster)->bDisabled) return false;
    return true;
  }
  OptionValueRow *Booklet() { return Option(u"DoubleSides", "Booklet"); }
};

TEST_F(NupTest, APosterNeedsAutomaticZoom) {
  HWND hDlg = Open(101);
  OEMDEV &r = Doc();
  r.bNup = 1;
  r.nNup = 7;
  r.bScaleAuto = 0;
  // With the model's Poster flag set to 1, the pass refuses with a single warning box, which is
  // answered IDOK. With the flag set to 0 the pass updates without a box. Posters stay forbidden
  // in both cases because zoom is manual.
  for (int poster : {1, 0}) {
    g_pDeviceModel->Poster = poster;
    ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, nullptr, IDOK, nullptr, nullptr));
    EXPECT_EQ(Run(hDlg, 1025), poster ? CST_RESULT_CONFLICT : CST_RESULT_UPDATED) << poster;
    EXPECT_TRUE(PostersForbidden()) << "manual zoom forbids posters";
  }
  std::vector<UI_MESSAGEBOX_RECORD> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(U8(boxes[0].text),
            "This setting cannot be used with the current settings:\n\r\n- Posters and booklets need automatic zoom.");
  // Turning automatic zoom on lifts both marks: the poster choices and the booklet.
  r.bScaleAuto = 1;
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  EXPECT_FALSE(Option(u"Nup_op", "2x2")->bDisabled);
  EXPECT_FALSE(Booklet()->bDisabled);
}

TEST_F(NupTest, ARawOnlyPrinterMakesNoPosters) {
  AddSettingsPrinter(u"Raw", kSettingsDriver, PRINTER_ATTRIBUTE_RAW_ONLY);
  HANDLE hRaw = OpenSettingsPrinter(u"Raw");
  // The sheet now uses the raw-only printer, and the pass checks its attributes. An nDuplex of 3
  // is the booklet, as ShippedTwoSidedPrintingNeedsTheDuplexUnit names it.
  sheet_->state().hPrinter = hRaw;
  Doc().bScaleAuto = 1;
  Doc().nDuplex = 3;
  HWND hDlg = Open(101);
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  EXPECT_TRUE(PostersForbidden());
  EXPECT_FALSE(Booklet()->bDisabled) << "the driver's own sheet makes booklets";
  // A core driver's sheet: the booklet too, and choosing it is refused.
  auto *pPlugin = static_cast<PluginSheetState *>(calloc(1, sizeof(PluginSheetState)));
  pPlugin->byForm = 1;
  pPlugin->byKind = PLUGIN_STATE_PRIMARY;
  pPlugin->DevOption = Options();
  OEMUIPSPARAM param = {};
  param.cbSize = sizeof(param);
  param.hPrinter = hRaw;
  pPlugin->pUiParam = &param;
  PageContext page = {};
  page.lParam = reinterpret_cast<LPARAM>(pPlugin);
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&page));
  Doc().nDuplex = 0;
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  EXPECT_TRUE(PostersForbidden());
  EXPECT_TRUE(Booklet()->bDisabled);
  // DWLP_USER is cleared before the plugin state is freed, so the dialog no longer points at freed
  // memory or at the local page.
  SetWindowLongPtrW(hDlg, DWLP_USER, 0);
  free(pPlugin);
  ClosePrinter(hRaw);
}

// On a device that binds on two edges only, a new binding edge moves the
// staple to the position that suits it, after asking.
TEST_F(EngineTest, ABindingEdgeChangeReplacesTheStaple) {
  // The test needs a model without the BindingEdge flag.
  ASSERT_FALSE(g_pDeviceModel->BindingEdge);
  OEMDEV &r = Doc();
  r.bStaple = 1;
  // The option row is read as a FinishPositionRow so the test can reach its Positions table. Each
  // binding side uses four int32 entries in that table.
  FinishPositionRow *pRow = reinterpret_cast<FinishPositionRow *>(Option(u"Staple_op", "OneStapleLeftTop"));
  const int32_t nTwoTop = Option(u"Staple_op", "TwoStaplesTop")->nValue;
  r.nStapleMode = static_cast<uint8_t>(pRow->nValue);
  r.nBinding = BINDING_TOP;
  // nSide selects the block for the current binding position, counted from BINDING_LEFT. At
  // BINDING_LEFT itself nSide is 0 and entries 0 to 3 are used.
  const int nSide = Page_GetBindingPosition(g_pDeviceModel, r.nOrientation, &r) - BINDING_LEFT;
  ASSERT_GE(nSide, 0);
  int32_t saved[4];
  memcpy(saved, &pRow->Positions[nSide * 4], sizeof(saved));
  const int32_t kSide[4] = {1, 114, nTwoTop, 114};
  // The side's four entries are replaced for this test so that a binding change maps to
  // TwoStaplesTop. The saved copy is written back at the end.
  memcpy(&pRow->Positions[nSide * 4], kSide, sizeof(kSide));
  HWND hDlg = Open(101);
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr));
  EXPECT_EQ(Run(hDlg, 1046), CST_RESULT_UPDATED);
  std::vector<UI_MESSAGEBOX_RECORD> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(U8(boxes[0].text).find("- Staple: Two Staples Top (the binding edge changed)"), std::string::npos);
  EXPECT_EQ(r.nStapleMode, nTwoTop);
  memcpy(&pRow->Positions[nSide * 4], saved, sizeof(saved));
}

TEST_F(EngineTest, PaperDimensionsOfTheEffectiveOutput) {
  OEMDEV &r = Doc();
  const PaperSizeRow *pA4 = Dev_FindPaperSize(g_pDeviceModel, kA4);
  ASSERT_NE(pA4, nullptr);
  r.nPaperSize = kA4;
  r.nOutPaperSize = OUT_PAPER_COUNTERPART;
  int32_t nWidth = -1, nLength = -1;
  ASSERT_TRUE(Ui_GetPaperDimensions(g_pDeviceModel, &r, &nWidth, &nLength));
  // With OUT_PAPER_COUNTERPART, the result for A4 with width W and length L is L by 2W: the sheet
  // holds two pages side by side, turned.
  EXPECT_EQ(nWidth, pA4->nLength);
  EXPECT_EQ(nLength, 2 * pA4->nWidth);
  // A custom paper on the sheet of two: its output size, turned.
  r.nPaperSize = 512;
  r.sizServerPaper = {1000, 1500};
  ASSERT_TRUE(Ui_GetPaperDimensions(g_pDeviceModel, &r, &nWidth, &nLength));
  EXPECT_EQ(nWidth, 1500);
  EXPECT_EQ(nLength, 2000);
  // A user-defined output size is returned exactly as stored in sizOutUserDefPaperMM.
  r.nPaperSize = PAPER_ID_USER_DEFINED;
  r.nOutPaperSize = PAPER_ID_USER_DEFINED;
  r.sizOutUserDefPaperMM = {1200, 1800};
  ASSERT_TRUE(Ui_GetPaperDimensions(g_pDeviceModel, &r, &nWidth, &nLength));
  EXPECT_EQ(nWidth, 1200);
  EXPECT_EQ(nLength, 1800);
  r.nPaperSize = 999;  // no paper of the model
  r.nOutPaperSize = 999;
  nWidth = -1;
  // A failed lookup leaves both outputs untouched, so nWidth stays at -1.
  EXPECT_FALSE(Ui_GetPaperDimensions(g_pDeviceModel, &r, &nWidth, &nLength));
  EXPECT_EQ(nWidth, -1);
  // A one-sided job has no layout sheet.
  r.nPaperSize = kA4;
  r.nOutPaperSize = kA4;
  r.nDuplex = 0;
  r.bLayout = 0;
  r.bMusenToji = 0;
  PaperSheetInfo sheet;
  // Duplex, layout and bMusenToji are all off, so no layout sheet size is given.
  EXPECT_FALSE(Ui_GetLayoutSheetSize(g_pDeviceModel, &r, &sheet));
}

// Stop icons that conditions outside the rule file raise, as the page shows them.
TEST_F(EngineTest, SpecialStopIcons) {
  OEMDEV &r = Doc();
  PageWorkArea &work = sheet_->workArea();
  const struct {
    int nTemplate, nIcon;
    // set applies the condition that should raise the icon. A null set means the watermark list is
    // filled instead.
    void (*set)(EngineTest *, HWND);
    const char *tip;
  } kCases[] = {
      {100, 1108, [](EngineTest *t, HWND) { t->Doc().nDefaultSource = 257; },
       "The media type is set for each tray in Paper Setting."},
      {105, 1119, [](EngineTest *t, HWND) { t->Doc().nColorMatch = 1; },
       "Detailed color settings need the custom color setting."},
      {104, 1219, [](EngineTest *t, HWND) { t->Doc().nColorMode = 2; }, "No overlay form is registered."},
      {115, 1548,
       [](EngineTest *, HWND hDlg) {
         for (int i = 0; i < 10; ++i) SendDlgItemMessageW(hDlg, 1547, LB_ADDSTRING, 0, LPARAM(u"paper"));
       },
       "Up to 10 custom papers can be stored."},
      {168, 1927,
       [](EngineTest *, HWND) {
         // An administrator with a shared preset selected and 30 private ones.
         g_CstDialogFacts.bPresetSelected = 1;
         g_CstDialogFacts.bPresetShared = 1;
         g_CstDialogFacts.nPrivatePresets = 30;
       },
       "No more private presets can be saved."},
      {104, 2222, [](EngineTest *t, HWND) { t->Options().byTravimeldTool = 0; },
       "The printer's host name is not known."},
      {111, 2218, nullptr, "This watermark is shared by every user of the printer."},
  };
  // nColorMatch starts at 8, so setting it to 1 in its case is a real change. wWmkListPos 0
  // selects the first item of the watermark list.
  r.nColorMatch = 8;
  r.wWmkListPos = 0;
  // The watermark dialog's list: its blocks are a shared flag and a record.
  struct WatermarkItem {
    int32_t nShared;
    WatermarkRecord record;
  } __attribute__((packed)) item = {1, {}};
  // Five bytes copy the four letters and the terminator.
  memcpy(item.record.szKey, "COPY", 5);
  for (const auto &c : kCases) {
    HWND hDlg = Open(c.nTemplate);
    EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
    // Records the icon's state before the condition is applied. For icons 1219 and 2222 that state
    // is not checked.
    const bool bBefore = IconShown(hDlg, c.nIcon);
    if (c.set) {
      c.set(this, hDlg);
    } else {
      SendDlgItemMessageW(hDlg, 1681, LB_ADDSTRING, 0, LPARAM(u"COPY"));
      SendDlgItemMessageW(hDlg, 1681, LB_SETITEMDATA, 0, LPARAM(&item));
    }
    // A second opening pass must raise the icon now that the condition holds.
    EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
    EXPECT_TRUE(IconShown(hDlg, c.nIcon)) << c.nIcon << " shown " << Icon(c.nIcon)->bShown;
    EXPECT_NE(IconTip(c.nIcon).find(c.tip), std::string::npos) << c.nIcon << ": " << IconTip(c.nIcon);
    if (c.nIcon != 1219 && c.nIcon != 2222) {
      EXPECT_FALSE(bBefore) << c.nIcon << ": " << IconTip(c.nIcon);
    }
    // Each case destroys its page, so the next case opens its template with a fresh dialog.
    DestroyWindow(hDlg);
  }
  // Outside the spreadsheet program the resolution is the page's own.
  work.ExcelJobCtrl = 1;
  HWND hQuality = Open(105);
  EXPECT_EQ(Run(hQuality, 0), CST_RESULT_UPDATED);
  EXPECT_FALSE(IconShown(hQuality, 1297));
}

// The download tool's icons follow its installation; the Overlay page's only
// where overlays are not the driver's own.
TEST_F(EngineTest, DownloadToolIcons) {
  const char *kTip = "The color profile download tool is not installed.";
  struct Case {
    int nTemplate, nIcon, nOverlayType;
    // bShown is the expected state. Icon 1192 stays hidden when Overlay_DlgType is 1, even while
    // the tool is missing.
    bool bInstalled, bShown;
  } cases[] = {
      {105, 1530, 0, false, true}, {105, 1530, 0, true, false}, {104, 1192, 0, false, true},
      {104, 1192, 1, false, false}, {104, 1192, 0, true, false},
  };
  const std::string dir = HomeDir() + "/tool";
  mkdir(dir.c_str(), 0700);
  // The tool file is created in the directory that the registry key points to when the case marks
  // the tool as installed.
  std::ofstream(dir + "/TXPROFDL.EXE") << "tool";
  const int32_t nSavedType = g_pDeviceModel->Overlay_DlgType;
  for (const Case &c : cases) {
    HKEY hKey = nullptr;
    // This is the App Paths key whose Path value records where the tool is installed.
    LPCWSTR pszKey = u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TXPROFDL.EXE";
    if (c.bInstalled) {
      const std::u16string path = TestWinPath(dir);
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
                ERROR_SUCCESS);
      // The byte count includes the terminating null character.
      RegSetValueExW(hKey, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                     DWORD((path.size() + 1) * sizeof(WCHAR)));
      RegCloseKey(hKey);
    } else {
      // For a case where the tool is not installed, the whole key is removed, so a previous case's
      // entry does not remain.
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, pszKey);
    }
    g_pDeviceModel->Overlay_DlgType = c.nOverlayType;
    HWND hDlg = Open(c.nTemplate);
    EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
    EXPECT_EQ(IconShown(hDlg, c.nIcon), c.bShown) << c.nIcon << " case " << &c - cases;
    EXPECT_EQ(IconTip(c.nIcon).find(kTip) != std::string::npos, c.bShown) << IconTip(c.nIcon);
    DestroyWindow(hDlg);
  }
  // The model's overlay type is shared by every test, so it is restored here.
  g_pDeviceModel->Overlay_DlgType = nSavedType;
}

// ---- the shipped rules, a case per family

TEST_F(EngineTest, ShippedFinishingNeedsItsHardware) {
  ShippedRules();
  SetOption("OpFinisher", "DisOpFinisher");
  SetOption("OpPunchKit", "DisOpPunchKit");
  Doc().bStaple = 1;
  Doc().bPunch = 1;
  HWND hDlg = Open(110);
  // The opening pass turns both Staple and Punch off without asking.
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  EXPECT_EQ(Doc().bStaple, 0);
  EXPECT_EQ(Doc().bPunch, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1026)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1029)));
  EXPECT_NE(IconTip(2197).find("Staple needs the finisher"), std::string::npos);
  EXPECT_NE(IconTip(2198).find("Punch needs the punch kit"), std::string::npos);
  // The finisher's trays are not offered without it.
  EXPECT_EQ(Option(u"OutputTray", "FinisherTray1")->bDisabled, 1);
  SetOption("OpFinisher", "EnaOpFinisher");
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1026)));
  // Only the finisher was installed, so Punch stays disabled.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1029)));
  EXPECT_EQ(Option(u"OutputTray", "FinisherTray1")->bDisabled, 0);
  // Stapled sets leave through the finisher, after asking.
  Fill(hDlg, u"OutputTray");
  // The output bin starts at the main tray so that the stapling rule has a bin to change.
  Doc().nOutBin = static_cast<int16_t>(Option(u"OutputTray", "OutTrayMain")->nValue);
  Doc().bStaple = 1;
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, u"Finisher Tray 1", IDYES, nullptr, nullptr));
  EXPECT_EQ(Run(hDlg, 1026), CST_RESULT_UPDATED);
  EXPECT_EQ(Doc().nOutBin, Option(u"OutputTray", "FinisherTray1")->nValue);
  // The stapling rule also lists hint 20 for page 110.
  EXPECT_EQ(Hints(110), (std::vector<int32_t>{20}));
}

TEST_F(EngineTest, ShippedStaplesOnlyOnPapersTheFinisherTakes) {
  ShippedRules();
  SetOption("OpFinisher", "EnaOpFinisher");
  Doc().nPaperSize = static_cast<int16_t>(Option(u"PaperSize", "A6")->nValue);
  HWND hDlg = Open(110);
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  ForbiddenItemTip *pTip = Cst_FindForbiddenItemTip(1026, 1);
  ASSERT_NE(pTip, nullptr);
  // The forbidden item's tip is keyed by control 1026 and list index 1, as in
  // AForbiddenChoiceIsRefused.
  EXPECT_EQ(U8(pTip->szText), "Not available for postcards and papers smaller than A5.");
  Doc().bStaple = 1;
  EXPECT_EQ(Run(hDlg, 1026), CST_RESULT_CONFLICT);
  ASSERT_EQ(Standin_UiMessageBoxCount(), 1);
  UI_MESSAGEBOX_RECORD box;
  Standin_UiGetMessageBox(0, &box);
  EXPECT_NE(U8(box.text).find("- Stapling is not available for postcards and papers smaller than A5."),
            std::string::npos);
}

TEST_F(EngineTest, ShippedUninstalledTraysCannotBeChosen) {
  ShippedRules();
  SetOption("OpInTray3", "DisOpInTray3");
  SetOption("OpInTray4", "EnaOpInTray4");
  HWND hDlg = Open(100);
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
  const OptionValueRow *pTray3 = Option(u"InTray", "InTray3");
  EXPECT_EQ(pTray3->bDisabled, 1);
  EXPECT_EQ(Option(u"InTray", "InTray4")->bDisabled, 0);
  // The tray's tip is keyed by the option's nValue, whereas Staple's was keyed by its list index.
  ASSERT_NE(Cst_FindForbiddenItemTip(1006, pTray3->nValue), nullptr);
  EXPECT_EQ(U8(Cst_FindForbiddenItemTip(1006, pTray3->nValue)->szText), "Tray 3 is not installed.");
  Doc().nDefaultSource = static_cast<int16_t>(pTray3->nValue);
  EXPECT_EQ(Run(hDlg, 1006), CST_RESULT_CONFLICT);
  UI_MESSAGEBOX_RECORD box;
  ASSERT_TRUE(Standin_UiGetMessageBox(0, &box));
  EXPECT_NE(U8(box.text).find("- Tray 3 is not installed."), std::string::npos);
  // The manual feed tray gives its hint to the Basics page.
  Doc().nDefaultSource = static_cast<int16_t>(Option(u"InTray", "InTrayManual")->nValue);
  EXPECT_EQ(Run(hDlg, 1006), CST_RESULT_UPDATED);
  // After this pass, hint 22 from the manual tray is the only hint listed for page 100.
  EXPECT_EQ(Hints(100), (std::vector<int32_t>{22}));
}

// The tray is chosen in the Paper Setting dialog too: a rule on the tray
// reacts to a tray chosen there as it does on the Basics page.
TEST_F(EngineTest, ShippedUninstalledTraysCannotBeChosenInThePaperSettingDialog) {
  ShippedRules();
  SetOption("OpInTray3", "DisOpInTray3");
  HWND hDlg = Open(130);
  EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);  // the dialog's opening pass
  const OptionValueRow *pTray3 = Option(u"InTray", "InTray3");
  EXPECT_EQ(pTray3->bDisabled, 1);
  Doc().nDefaultSource = static_cast<int16_t>(pTray3->nValue);
  // The tray and media chosen in the dialog go into g_CstTrayChoice, and the tray rule reads them
  // from there. Clearing it at the end keeps it out of later tests.
  g_CstTrayChoice.nTray = Doc().nDefaultSource;
  g_CstTrayChoice.nMediaType = Doc().nMediaType;
  EXPECT_EQ(Run(hDlg, 1006), CST_RESULT_CONFLICT);
  UI_MESSAGEBOX_RECORD box;
  ASSERT_TRUE(Standin_UiGetMessageBox(0, &box));
  EXPECT_NE(U8(box.text).find("- Tray 3 is not installed."), std::string::npos);
  g_CstTrayChoice = {};
}

TEST_F(EngineTest, ShippedTwoSidedPrintingNeedsTheDuplexUnit) {
  ShippedRules();
  HWND hDlg = Open(101);
  // Each iteration uninstalls the duplex unit, checks that the setting falls back to 1-sided, then
  // installs the unit and checks that the control comes back.
  for (uint8_t nType : {2, 3}) {  // 2-sided, booklet
    SetOption("OpDuplex", "DisOpDuplex");
    Doc().nDuplex = nType;
    EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
    EXPECT_EQ(Doc().nDuplex, 1) << +nType;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1286)));
    EXPECT_TRUE(IconShown(hDlg, 1113));
    EXPECT_NE(IconTip(1113).find("2-sided printing and booklets need the duplex unit"), std::string::npos);
    SetOption("OpDuplex", "EnaOpDuplex");
    EXPECT_EQ(Run(hDlg, 0), CST_RESULT_UPDATED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1286)));
    EXPECT_FALSE(IconShown(hDlg, 1113));
  }
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0) << "the opening pass changes without asking";
}

TEST_F(EngineTest, ShippedEnvelopesTransparenciesAndThickMediaAreOneSided) {
  ShippedRules();
  HWND hLayout = Open(101);
  HWND hBasics = Open(100);
  OEMDEV &r = Doc();
  r.nDefaultSource = 7;  // the automatic tray: the media row is PTInfoAuto's
  auto set = [&](const char *pszPaper, const char *pszMedia) {
    r.nPaperSize = static_cast<int16_t>(Option(u"PaperSize", pszPaper)->nValue);
    r.PTInfoAuto.nPaperType2 = static_cast<int16_t>(Option(u"MediaType", pszMedia)->nValue);
  };
  const OptionValueRow *pDuplex = Option(u"DoubleSides", "Duplex");
  const struct {
    const char *paper, *media;
  } kCases[] = {{"EnvelopeDL", "Plain"}, {"A4", "Envelope"}, {"A4", "OHP"}, {"A4", "Thick4"}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.paper) + " " + c.media);
    const size_t nBefore = Boxes().size();
    set(c.paper, c.media);
    r.nDuplex = 1;
    EXPECT_EQ(Run(hLayout, 0), CST_RESULT_UPDATED);
    // The opening pass marks Duplex while the medium stands. Its tip is entry 2 of control 1286.
    EXPECT_EQ(pDuplex->bDisabled, 1);
    ASSERT_NE(Cst_FindForbiddenItemTip(1286, 2), nullptr);
    EXPECT_EQ(U8(Cst_FindForbiddenItemTip(1286, 2)->szText),
              "Envelopes, transparencies and Thick 4 media are printed on one side.");
    // 2-sided is refused; a booklet goes back to 1-sided after asking.
    r.nDuplex = 2;
    EXPECT_EQ(Run(hLayout, 1286), CST_RESULT_CONFLICT);
    r.nDuplex = 3;
    // The question for the booklet is answered YES, and the pass then sets 1-sided.
    ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, u"- Print Type: 1-Sided (envelopes", IDYES, nullptr, nullptr));
    EXPECT_EQ(Run(hLayout, 1286), CST_RESULT_UPDATED);
    EXPECT_EQ(r.nDuplex, 1);
    std::vector<UI_MESSAGEBOX_RECORD> boxes = Boxes();
    // Each case adds exactly two boxes: a warning for 2-sided and a question for the booklet.
    ASSERT_EQ(boxes.size(), nBefore + 2);
    EXPECT_EQ(U8(boxes[nBefore].text), "This setting cannot be used with the current settings:\n\r\n- 2-sided "
                                       "printing is not available for envelopes, transparencies and Thick 4 media.");
    EXPECT_EQ(boxes[nBefore + 1].type, UINT(MB_ICONQUESTION | MB_YESNO));
  }
  // Choosing such a medium for a 2-sided job asks first; No keeps both.
  const size_t nBefore = Boxes().size();
  set("A4", "Plain");
  r.nDuplex = 2;
  EXPECT_EQ(Run(hLayout, 0), CST_RESULT_UPDATED);
  EXPECT_EQ(pDuplex->bDisabled, 0);
  EXPECT_EQ(Run(hLayout, 1286), CST_RESULT_UPDATED);
  set("A4", "Envelope");
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, nullptr, IDNO, nullptr, nullptr));
  // Changing the medium on the Basics page asks before Print Type is changed. The answer NO leaves
  // both settings as they were.
  EXPECT_EQ(Run(hBasics, 1003), CST_RESULT_REFUSED);
  EXPECT_EQ(r.nDuplex, 2);
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr));
  EXPECT_EQ(Run(hBasics, 1003), CST_RESULT_UPDATED);
  EXPECT_EQ(r.nDuplex, 1);
  std::vector<UI_MESSAGEBOX_RECORD> boxes = Boxes();
  ASSERT_EQ(boxes.size(), nBefore + 2);
  EXPECT_EQ(U8(boxes.back().text), "To use this setting, the following settings will be changed:\n\r\n- Print Type: "
                                   "1-Sided (envelopes, transparencies and Thick 4 media are printed on one side)");
}

TEST_F(EngineTest, ShippedAPosterIsPrintedOneSided) {
  ShippedRules();
  HWND hDlg = Open(101);
  OEMDEV &r = Doc();
  r.bScaleAuto = 1;  // posters need automatic zoom
  r.bNup = 1;
  r.nNup = static_cast<uint8_t>(Option(u"Nup_op", "2x2")->nValue);
  r.nDuplex = 2;
  // Choosing a poster for a 2-sided job asks to print it 1-sided.
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, u"- Print Type: 1-Sided (a poster", IDYES, nullptr, nullptr));
  // Choosing the poster at 1025 asks first, and the answer YES applies 1-sided.
  EXPECT_EQ(Run(hDlg, 1025), CST_RESULT_UPDATED);
  EXPECT_EQ(r.nDuplex, 1);
  // While the poster stands, 2-sided is refused and a booklet turned back.
  EXPECT_EQ(Option(u"DoubleSides", "Duplex")->bDisabled, 1);
  r.nDuplex = 2;
  EXPECT_EQ(Run(hDlg, 1286), CST_RESULT_CONFLICT);
  r.nDuplex = 3;
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, u"- Print Type: 1-Sided (a poster", IDYES, nullptr, nullptr));
  EXPECT_EQ(Run(hDlg, 1286), CST_RESULT_UPDATED);
  EXPECT_EQ(r.nDuplex, 1);
  std::vector<UI_MESSAGEBOX_RECORD> boxes = Boxes();
  // Three boxes are recorded: the question at 1025, the warning for 2-sided, and the question for
  // the booklet.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(U8(boxes[1].text),
            "This setting cannot be used with the current settings:\n\r\n- A poster cannot be printed 2-sided.");
  // Pages per sheet are no poster: 2-sided stands.
  for (const char *pszPoster : {"3x3", "4x4", "4up"}) {
    r.nNup = static_cast<uint8_t>(Option(u"Nup_op", pszPoster)->nValue);
    r.nDuplex = 2;
    // The second character is 'x' only for the poster keys, so "4up" counts as pages per sheet.
    const bool bPoster = pszPoster[1] == 'x';
    if (bPoster) {
      ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr));
    }
    // "4up" gets no arranged answer and no question. The poster keys are asked, answered YES, and
    // printed 1-sided.
    EXPECT_EQ(Run(hDlg, 1025), CST_RESULT_UPDATED);
    EXPECT_EQ(r.nDuplex, bPoster ? 1 : 2) << pszPoster;
    EXPECT_EQ(Option(u"DoubleSides", "Duplex")->bDisabled, bPoster ? 1 : 0) << pszPoster;
  }
}

// The export as the device-dependent library binds it.
TEST_F(EngineTest, TheLibraryExportsDoConstraints) {
  HMODULE hLibrary = LoadLibraryW(TestWinPath(TestBinDir() + "/TAVLIN_U.DLL").c_str());
  ASSERT_NE(hLibrary, nullptr);
  // The export is called through its function pointer type, just as a loader binding it by name
  // would call it.
  auto pfn = reinterpret_cast<PFN_DoConstraints>(GetProcAddress(hLibrary, "DoConstraints"));
  ASSERT_NE(pfn, nullptr);
  HWND hDlg = Open(110);
  SetWindowLongPtrW(hDlg, DWLP_USER, 0);
  // With no page context the export returns CST_RESULT_NONE, the same result as the first test.
  EXPECT_EQ(pfn(0, hDlg, nullptr, 0, -1, 0), CST_RESULT_NONE);
  FreeLibrary(hLibrary);
}

}  // namespace
