// The Finish and Cover Page page procedures over a document sheet, on the
// shipped templates and on a Finish page of another model: what they show,
// what leaving them checks, and how their controls keep in step.
#include <gtest/gtest.h>

#include <win/commctrl.h>
#include <win/prsht.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "constraints/engine.h"
#include "core/unit_fields.h"
#include "dialogs/finish_dialogs.h"
#include "sheet/page_items.h"
#include "combo_hook.h"
#include "page_rules.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "standin/control.h"
#include "standin/strings.h"
#include "standin/ui_script.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

class FinishPagesTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    Standin_UiReset();
    Ui_AllocMessageTables();
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    for (int i = 0; i < MSG_TABLE_COUNT; ++i)
      Ui_LoadMessageSection(pFile, kMessageSections[i], g_MessageStrTable.hBlocks[i]);
    Xdt_Close(pFile);
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    OpenSheet(hPrinter_);
  }
  void TearDown() override {
    if (page_) DestroyWindow(page_);
    if (host_) DestroyWindow(host_);
    if (fixture_) FreeLibrary(fixture_);
    Standin_UiReset();
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }
  // Every finishing feature of the Finish page on.
  void AllFeatures() {
    DeviceModel &m = *g_pDeviceModel;
    m.Staple = m.HolePunch = m.Folding = m.DivideOutput = m.OutputTray = m.OutputOrder = 1;
    m.CenterStaple = m.Trim = m.PileMode = m.Tandem = m.PerfectBinding = m.TABImageShift = m.PaperArrangement = 1;
  }
  void Open(int nTemplate, DLGPROC pfnPage, HMODULE hTemplates = nullptr, PageContext *pPage = nullptr) {
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
    page_ = CreateDialogParamW(hTemplates ? hTemplates : templates_, MAKEINTRESOURCEW(nTemplate), host_, pfnPage,
                               reinterpret_cast<LPARAM>(pPage ? pPage : sheet_->page()));
    ASSERT_NE(page_, nullptr);
  }
  void OpenFixtureFinish() {
    fixture_ = LoadLibraryW(TestWinPath(DLGFIX_DLL).c_str());
    ASSERT_NE(fixture_, nullptr);
    Open(110, Prc_DocFinishingProc_T2, fixture_);
  }
  INT_PTR Notify(int nCode) {
    NMHDR hdr = {page_, 0, UINT(nCode)};
    return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  void Click(int nId, BOOL bCheck) {
    CheckDlgButton(page_, nId, bCheck ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(page_, WM_COMMAND, WPARAM(nId), reinterpret_cast<LPARAM>(GetDlgItem(page_, nId)));
  }
  void Choose(int nList, int nIndex) {
    SendDlgItemMessageW(page_, nList, CB_SETCURSEL, WPARAM(nIndex), 0);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(nList, CBN_SELENDOK), reinterpret_cast<LPARAM>(GetDlgItem(page_, nList)));
  }
  std::u16string Text(int nId) {
    WCHAR text[128] = {};
    GetDlgItemTextW(page_, nId, text, 128);
    return text;
  }
  LRESULT Selection(int nId) { return SendDlgItemMessageW(page_, nId, CB_GETCURSEL, 0, 0); }
  BOOL Enabled(int nId) { return IsWindowEnabled(GetDlgItem(page_, nId)); }
  // The control's own visibility (the page itself is not shown).
  bool Shown(int nId) { return (GetWindowLongW(GetDlgItem(page_, nId), GWL_STYLE) & WS_VISIBLE) != 0; }
  std::string LastBoxText() {
    UI_MESSAGEBOX_RECORD box = {};
    const int n = Standin_UiMessageBoxCount();
    if (n <= 0 || !Standin_UiGetMessageBox(n - 1, &box)) return "";
    return Standin_Utf16ToUtf8(box.text);
  }
  OEMDEV &Rec() { return sheet_->record(); }

  HMODULE fixture_ = nullptr;
  HWND host_ = nullptr, page_ = nullptr;
};

// The model's fold rows replaced by an empty list while it lives.
struct FoldingRowsGuard {
  OptionTextRow empty[1] = {};
  OptionTextRow *saved = g_pDeviceModel->FoldingList;
  FoldingRowsGuard() { g_pDeviceModel->FoldingList = empty; }
  ~FoldingRowsGuard() { g_pDeviceModel->FoldingList = saved; }
};

const FinishPositionRow *StapleRow(const char *pszKey) {
  for (const FinishPositionRow *p = g_pDeviceModel->StapleList; p->szKey[0]; ++p)
    if (strcmp(p->szKey, pszKey) == 0) return p;
  return nullptr;
}

// ---- Finish page

// The shipped model shows staple, punch, centre erase, output tray and
// order; a model with every feature shows them all.
TEST_F(FinishPagesTest, FeaturesAModelLacksAreHidden) {
  ASSERT_NO_FATAL_FAILURE(Open(110, Prc_DocFinishingProc_T2));
  Notify(PSN_SETACTIVE);
  for (int id : {1026, 1047, 1029, 1050, 1781, 1179, 1144}) EXPECT_TRUE(Shown(id)) << id;
  for (int id : {1037, 1053, 1780, 1044, 1182, 1184, 1185, 1183, 1055, 2118})
    EXPECT_FALSE(Shown(id)) << id;
  EXPECT_EQ(GetDlgItem(page_, 2304), nullptr);
  EXPECT_EQ(Text(1186), u"[1...999]");
}

// Leaving with lists without a selection is refused, the focus on the first
// such list in the order staple, punch, output tray, output order, fold.
TEST_F(FinishPagesTest, LeavingWithAnEmptyListFocusesTheFirstInOrder) {
  AllFeatures();
  ASSERT_NO_FATAL_FAILURE(Open(110, Prc_DocFinishingProc_T2));
  Notify(PSN_SETACTIVE);
  const int kOrder[] = {1047, 1050, 1179, 1144, 1053};
  for (int nSelected = 0; nSelected <= 5; ++nSelected) {
    SCOPED_TRACE(nSelected);
    for (int i = 0; i < 5; ++i) SendDlgItemMessageW(page_, kOrder[i], CB_SETCURSEL, i < nSelected ? 0 : WPARAM(-1), 0);
    if (nSelected < 5) {
      EXPECT_EQ(Notify(PSN_KILLACTIVE), 1);
      EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), 1);
      EXPECT_EQ(GetFocus(), GetDlgItem(page_, kOrder[nSelected]));
    } else {
      EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
    }
  }
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
}

// A hidden list with nothing in it does not keep the page; a template
// without the perfect-binding check box leaves its flag, one with it sets it.
TEST_F(FinishPagesTest, HiddenEmptyListsAndTheMissingPerfectBindingBox) {
  FoldingRowsGuard guard;
  Rec().bPerfectBinding = 1;
  ASSERT_NO_FATAL_FAILURE(Open(110, Prc_DocFinishingProc_T2));
  Notify(PSN_SETACTIVE);
  ASSERT_EQ(SendDlgItemMessageW(page_, 1053, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  EXPECT_EQ(int(Rec().bPerfectBinding), 1);
  DestroyWindow(page_);
  page_ = nullptr;
  AllFeatures();
  g_pDeviceModel->Folding = 0;
  ASSERT_NO_FATAL_FAILURE(OpenFixtureFinish());
  Notify(PSN_SETACTIVE);
  EXPECT_TRUE(Enabled(2305));
  CheckDlgButton(page_, 2304, BST_UNCHECKED);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  EXPECT_EQ(int(Rec().bPerfectBinding), 0);
}

// The shipped model hides the division count: a stored count outside its
// range neither holds the page nor moves the focus to the hidden edit, and
// stays as it was (shown, it holds the page: TheDivisionCount).
TEST_F(FinishPagesTest, AHiddenDivisionCountDoesNotHoldThePage) {
  Rec().nPageLoopNum = 5000;
  ASSERT_NO_FATAL_FAILURE(Open(110, Prc_DocFinishingProc_T2));
  Notify(PSN_SETACTIVE);
  ASSERT_FALSE(Shown(1184));
  SetDlgItemInt(page_, 1184, 5000, FALSE);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  EXPECT_NE(GetFocus(), GetDlgItem(page_, 1184));
  EXPECT_EQ(+Rec().nPageLoopNum, 5000);
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
}

// On a template with them, the perfect-binding and tab-image-shift buttons
// follow their check boxes and open their dialogs, whose OK keeps what was
// typed.
TEST_F(FinishPagesTest, TheDialogButtonsOpenTheirDialogs) {
  AllFeatures();
  Rec().bPerfectBinding = 1;
  Rec().nPBCoverMode = 3;
  Rec().byPerfectBindingUnit = 0;
  Rec().bTABImageShift = 0;
  ASSERT_NO_FATAL_FAILURE(OpenFixtureFinish());
  Notify(PSN_SETACTIVE);
  EXPECT_TRUE(Enabled(2305));
  EXPECT_FALSE(Enabled(2307));
  const UI_ACTION actions[] = {UiType(2319, u""), UiKey(VK_END), UiKey(VK_BACK, 0, 8), UiType(2319, u"5.5"),
                               UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(2308, actions, 5));
  SendMessageW(page_, WM_COMMAND, 2305, 0);
  EXPECT_EQ(+Rec().nPBSpinWidth, 55);
  Click(2306, TRUE);
  EXPECT_EQ(int(Rec().bTABImageShift), 1);
  EXPECT_TRUE(Enabled(2307));
}

// Help with the text-fit diagnostic armed reports the page's controls
// between its banners; the fold list's own procedure comes back when the
// page goes.
TEST_F(FinishPagesTest, TheTextFitDiagnosticAndTheFoldListSubclass) {
  AllFeatures();
  ASSERT_NO_FATAL_FAILURE(Open(110, Prc_DocFinishingProc_T2));
  ShowWindow(page_, SW_SHOW);  // the diagnostic measures shown controls only
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(page_, 1053), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Ui_FullTextComboProc));
  EXPECT_EQ(+sheet_->workArea().nComboId, 1053);
  DWORD value = 3;
  ASSERT_EQ(SetPrinterDataW(hPrinter_, const_cast<LPWSTR>(u"ClipTest"), REG_DWORD, reinterpret_cast<BYTE *>(&value),
                            sizeof(value)),
            ERROR_SUCCESS);
  for (int vk : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) Standin_UiSetKeyState(vk, TRUE, FALSE);
  Standin_ClearDebugOutput();
  Notify(PSN_HELP);
  for (int vk : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) Standin_UiSetKeyState(vk, FALSE, FALSE);
  std::u16string text(Standin_GetDebugOutput(nullptr, 0) + 1, u'\0');
  Standin_GetDebugOutput(text.data(), DWORD(text.size()));
  const std::string output = Standin_Utf16ToUtf8(text.c_str());
  const size_t start = output.find("Finish Tab Start"), fold = output.find("Folding Combo"),
               finish = output.find("Finish Tab Finish");
  EXPECT_TRUE(start != std::string::npos && fold != std::string::npos && finish != std::string::npos) << output;
  EXPECT_LT(start, fold);
  EXPECT_LT(fold, finish);
  DestroyWindow(page_);
  page_ = nullptr;
  EXPECT_EQ(+sheet_->workArea().nComboId, 0);
  const WNDPROC pfnPrevious = sheet_->workArea().pfnComboPrevProc;
  EXPECT_EQ(pfnPrevious, nullptr);
}

// The division count: taken while typed, refused with its range when the
// page is left; switching division off with a count outside the range
// brings the default count back; the up-down stops at the bounds.
TEST_F(FinishPagesTest, TheDivisionCount) {
  AllFeatures();
  Rec().bPageLoop = 1;
  Rec().nPageLoopNum = 20;
  ASSERT_NO_FATAL_FAILURE(Open(110, Prc_DocFinishingProc_T2));
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(Text(1184), u"20");
  SetDlgItemTextW(page_, 1184, u"1000");
  EXPECT_EQ(+Rec().nPageLoopNum, 1000);
  EXPECT_EQ(Standin_UiMessageBoxCount(), 0);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 1);
  EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1184));
  EXPECT_NE(LastBoxText().find("from 1 to 999"), std::string::npos) << LastBoxText();
  SetDlgItemTextW(page_, 1184, u"999");
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);

  SetDlgItemTextW(page_, 1184, u"0");
  Click(1182, FALSE);
  EXPECT_EQ(int(Rec().bPageLoop), 0);
  EXPECT_EQ(+Rec().nPageLoopNum, +Ui_LoadDefaultOemDev(sheet_->page())->nPageLoopNum);
  EXPECT_EQ(Text(1184), u"1");
  EXPECT_FALSE(Enabled(1184));

  HWND hSpin = GetDlgItem(page_, 1185);
  for (auto [pos, delta, shown] : {std::tuple{999, 1, u"999"}, {1, -1, u"1"}, {500, 1, u"501"}}) {
    NMUPDOWN nm = {{hSpin, 1185, UINT(UDN_DELTAPOS)}, pos, delta};
    SendMessageW(page_, WM_NOTIFY, 1185, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(Text(1184), std::u16string(shown));
  }
  EXPECT_EQ(+Rec().nPageLoopNum, 501);
}

// A right binding side marks the left and top positions in the list, and a
// staple position it rules out is replaced at the next activation.
TEST_F(FinishPagesTest, TheBindingSideReplacesARuledOutStaple) {
  const FinishPositionRow *pLeftTop = StapleRow("OneStapleLeftTop");
  ASSERT_NE(pLeftTop, nullptr);
  Rec().bStaple = 1;
  Rec().nStapleMode = uint8_t(pLeftTop->nValue);
  Rec().nBinding = BINDING_RIGHT;
  ASSERT_NO_FATAL_FAILURE(Open(110, Prc_DocFinishingProc_T2));
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(int(Rec().nStapleMode), StapleRow("OneStapleRightTop")->nValue);
  EXPECT_TRUE(StapleRow("OneStapleLeftTop")->bDisabled);
  EXPECT_TRUE(StapleRow("TwoStaplesLeft")->bDisabled);
  EXPECT_FALSE(StapleRow("TwoStaplesRight")->bDisabled);
  const auto *pShown = reinterpret_cast<const OptionValueRow *>(
      SendDlgItemMessageW(page_, 1047, CB_GETITEMDATA, WPARAM(Selection(1047)), 0));
  EXPECT_EQ(pShown->nValue, StapleRow("OneStapleRightTop")->nValue);
  // Unchecking the staple disables its list; Default brings the default back.
  Click(1026, FALSE);
  EXPECT_EQ(int(Rec().bStaple), 0);
  EXPECT_FALSE(Enabled(1047));
  SendMessageW(page_, WM_COMMAND, 1032, 0);
  EXPECT_EQ(int(Rec().bStaple), int(Ui_LoadDefaultOemDev(sheet_->page())->bStaple));
}

// Activation replaces only the positions the binding side rules out, and
// only a replaced position marks the settings as no longer the preset's,
// when the current preset restores the paper size and orientation (which
// the positions follow).
TEST_F(FinishPagesTest, OnlyAReplacedPositionMarksThePresetModified) {
  static int s_marks;
  struct HookGuard {
    decltype(g_PageHooks.pfnMarkPresetModified) saved = g_PageHooks.pfnMarkPresetModified;
    HookGuard() { g_PageHooks.pfnMarkPresetModified = [](HWND, OEMDEV *) { ++s_marks; }; }
    ~HookGuard() { g_PageHooks.pfnMarkPresetModified = saved; }
  } guard;
  struct Case {
    int nBinding;
    const char *staple, *after;
    int punch, punchAfter;  // hole punch values: 2 holes left 4, right 5
    int marks;
    int current = 1;  // the current preset restores the paper group (1), does not (0), none (-1)
  } cases[] = {
      {BINDING_LEFT, "OneStapleLeftTop", "OneStapleLeftTop", 4, 4, 0},
      {BINDING_RIGHT, "OneStapleRightTop", "OneStapleRightTop", 5, 5, 0},
      {BINDING_RIGHT, "OneStapleLeftTop", "OneStapleRightTop", 5, 5, 1},
      {BINDING_RIGHT, "OneStapleRightTop", "OneStapleRightTop", 4, 5, 1},
      {BINDING_RIGHT, "OneStapleLeftTop", "OneStapleRightTop", 4, 5, 2},
      {BINDING_RIGHT, "OneStapleLeftTop", "OneStapleRightTop", 4, 5, 0, 0},
      {BINDING_RIGHT, "OneStapleLeftTop", "OneStapleRightTop", 4, 5, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.nBinding) + " " + c.staple + " " + std::to_string(c.punch) + " current " +
                 std::to_string(c.current));
    ASSERT_NE(StapleRow(c.staple), nullptr);
    Rec().bStaple = 1;
    Rec().nStapleMode = uint8_t(StapleRow(c.staple)->nValue);
    Rec().nPunchNum = uint8_t(c.punch);
    Rec().nBinding = uint8_t(c.nBinding);
    ASSERT_NO_FATAL_FAILURE(Open(110, Prc_DocFinishingProc_T2));
    // The sheet's preset list, loaded as the page opened: its first preset
    // made current with the paper group's restore byte as the case says.
    PresetList *pList = sheet_->workArea().pPresetList;
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pList->pFirst, nullptr);
    pList->pFirst->Header.RestoreMask[RM_PAPER] = BYTE(c.current == 1);
    pList->pCurrent = c.current < 0 ? nullptr : pList->pFirst;
    s_marks = 0;  // what opening the page did is not this activation's
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(int(Rec().nStapleMode), StapleRow(c.after)->nValue);
    EXPECT_EQ(+Rec().nPunchNum, c.punchAfter);
    EXPECT_EQ(s_marks, c.marks);
    DestroyWindow(page_);
    DestroyWindow(host_);
    page_ = host_ = nullptr;
  }
}

// ---- Cover Page page

// Booklet printing with driver-made covers and booklets: the front cover
// tray chosen also sets the back cover tray, whose list is disabled while
// both covers are on.
TEST_F(FinishPagesTest, CoverTraysFollowABooklet) {
  DeviceModel &m = *g_pDeviceModel;
  m.FCoverPrint = m.BCoverPrint = m.BookletPrint = 1;
  Rec().nDuplex = 3;
  Rec().bFrontCover = 1;
  Rec().bBackCover = 1;
  ASSERT_NO_FATAL_FAILURE(Open(112, Prc_DocCoverPageProc));
  Notify(PSN_SETACTIVE);
  EXPECT_FALSE(Enabled(1316));
  EXPECT_TRUE(Enabled(1311));
  Choose(1311, 2);
  EXPECT_NE(Rec().nFrontCoverTray, 0);
  EXPECT_EQ(+Rec().nBackCoverTray, +Rec().nFrontCoverTray);
  EXPECT_EQ(Selection(1316), 2);
  Click(1150, FALSE);
  EXPECT_EQ(int(Rec().bBackCover), 0);
  EXPECT_FALSE(Enabled(1316));
  EXPECT_EQ(SendDlgItemMessageW(page_, 1305, CB_GETCOUNT, 0, 0), 3) << "the driver's three kinds";
  // A tray's label reads as unavailable whenever its list is.
  for (const auto &pair : {std::pair{1308, 1311}, std::pair{1315, 1316}, std::pair{1156, 1327}})
    EXPECT_EQ(Enabled(pair.first), Enabled(pair.second)) << pair.first;
  EXPECT_FALSE(Enabled(1315));
}

// A core driver's sheet: blank covers only, no separator before the job, and
// uncollated copies switch interleave off.
TEST_F(FinishPagesTest, CoverListsOnACoreDriversSheet) {
  g_pDeviceModel->FCoverPrint = g_pDeviceModel->BCoverPrint = 1;
  PluginHost host;
  PageContext hosted = {};
  hosted.lParam = reinterpret_cast<LPARAM>(host.state());
  OEMDEV *pRec = Ui_GetOemDev(&hosted);
  ASSERT_NE(pRec, nullptr);
  pRec->nCopies = 3;
  pRec->bCollate = 0;
  pRec->bOHP = 1;
  ASSERT_NO_FATAL_FAILURE(Open(112, Prc_DocCoverPageProc, nullptr, &hosted));
  Notify(PSN_SETACTIVE);
  for (int id : {1305, 1314}) {
    ASSERT_EQ(SendDlgItemMessageW(page_, id, CB_GETCOUNT, 0, 0), 1) << id;
    EXPECT_EQ(reinterpret_cast<const OptionValueRow *>(SendDlgItemMessageW(page_, id, CB_GETITEMDATA, 0, 0))->nValue, 1);
  }
  EXPECT_EQ(SendDlgItemMessageW(page_, 1317, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(int(pRec->bOHP), 0);
  EXPECT_FALSE(Enabled(1320));
  DestroyWindow(page_);  // while the host's state lives
  page_ = nullptr;
}

// A model without interleave kinds: the tray controls take the kind list's
// place; a user without the right to change the settings can use none of
// the page's controls, the four check boxes included.
TEST_F(FinishPagesTest, InterleaveTraysMoveUpAndNothingChangesWithoutRights) {
  ASSERT_NO_FATAL_FAILURE(Open(112, Prc_DocCoverPageProc));
  RECT kind = {};
  GetWindowRect(GetDlgItem(page_, 1320), &kind);
  DestroyWindow(page_);
  DestroyWindow(host_);
  g_pDeviceModel->OHP_Interleave_op = 0;
  sheet_->state().bCanChange = 0;
  ASSERT_NO_FATAL_FAILURE(Open(112, Prc_DocCoverPageProc));
  Notify(PSN_SETACTIVE);
  RECT label = {};
  GetWindowRect(GetDlgItem(page_, 1321), &label);
  EXPECT_EQ(label.top, kind.top);
  EXPECT_FALSE(Shown(1320));
  EXPECT_TRUE(Shown(1322));
  for (int id : {1148, 1149, 1150, 1214, 1305, 1311, 1322, 1032}) EXPECT_FALSE(Enabled(id)) << id;
}

}  // namespace

// ---- the Perfect Binding and TAB Image Shift dialogs

namespace {

TEST(FinishUnitRanges, InchRangesOfTheMillimetreRanges) {
  const struct {
    int lo, hi, inchLo, inchHi;
  } kCases[] = {{10, 300, 40, 1181}, {100, 150, 394, 590}, {-100, 100, -393, 393}, {0, 0, 0, 0}};
  for (const auto &c : kCases) {
    int lo = -1, hi = -1;
    Ui_FinishInchRange(c.lo, c.hi, &lo, &hi);
    EXPECT_EQ(lo, c.inchLo) << c.lo;
    EXPECT_EQ(hi, c.inchHi) << c.hi;
  }
}

class FinishDialogsTest : public FinishPagesTest {
 protected:
  void OpenDialog(int nTemplate) {
    page_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), nullptr,
                               nTemplate == 2308 ? Dlg_PerfectBindingDlgProc : Dlg_TabImageShiftDlgProc,
                               reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(page_, nullptr);
  }
  void Type(int nEdit, const char16_t *text) { SetDlgItemTextW(page_, nEdit, text); }
};

// Typing in millimetres keeps both forms; a unit switch clamps to the range
// and shows the value in the new unit; cover modes 1 and 2 leave the spine
// width disabled.
TEST_F(FinishDialogsTest, SpineWidthInBothUnits) {
  Rec().byPerfectBindingUnit = 0;
  Rec().nPBCoverMode = 1;
  ASSERT_NO_FATAL_FAILURE(OpenDialog(2308));
  EXPECT_EQ(Text(2321), u"mm[1.0...30.0]");
  for (int nMode : {1, 2, 3, 4}) {
    Page_SelectRowValue(page_, 2311, nMode);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(2311, CBN_SELENDOK), 0);
    EXPECT_EQ(int(Rec().nPBCoverMode), nMode);
    for (int id : {2319, 2320, 1240, 1241}) EXPECT_EQ(Enabled(id), nMode > 2) << nMode << " " << id;
  }
  Type(2319, u"12.34");
  EXPECT_EQ(+Rec().nPBSpinWidth, 123);
  EXPECT_EQ(+Rec().nPBSpinWidth_Inch, 484);
  Type(2319, u"35.0");
  EXPECT_EQ(+Rec().nPBSpinWidth, 123) << "outside the range: not taken";
  Click(1241, TRUE);
  CheckDlgButton(page_, 1240, BST_UNCHECKED);
  SendMessageW(page_, WM_COMMAND, 1241, 0);
  EXPECT_EQ(int(Rec().byPerfectBindingUnit), 1);
  EXPECT_EQ(+Rec().nPBSpinWidth, 300);
  EXPECT_EQ(+Rec().nPBSpinWidth_Inch, 1181);
  EXPECT_EQ(Text(2319), u"1.181");
  EXPECT_EQ(Text(2321), u"inch[0.040...1.181]");
}

// The default spine width and tab shift name the same length in both units
// and lie in their ranges: either dialog opened in inches on the defaults
// takes OK without a word, and a switch to millimetres shows the default.
TEST_F(FinishDialogsTest, DefaultsAreOneLengthInRangeInBothUnits) {
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(sheet_->page());
  ASSERT_NE(pDef, nullptr);
  struct Case {
    int nTemplate, nEdit, nRange;
    const char16_t *inch, *mm;
  } cases[] = {{2308, 2319, 2321, u"0.394", u"10.0"}, {2322, 2325, 2327, u"0.492", u"12.5"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nTemplate);
    Rec().nPBCoverMode = 3;  // a printed cover: the spine width is enabled
    Rec().nPBSpinWidth = pDef->nPBSpinWidth;
    Rec().nPBSpinWidth_Inch = pDef->nPBSpinWidth_Inch;
    Rec().nTABImageShift = pDef->nTABImageShift;
    Rec().nTABImageShift_Inch = pDef->nTABImageShift_Inch;
    Rec().byPerfectBindingUnit = 1;
    Rec().byTABImageShiftUnit = 1;
    ASSERT_NO_FATAL_FAILURE(OpenDialog(c.nTemplate));
    EXPECT_EQ(Text(c.nEdit), c.inch) << Standin_Utf16ToUtf8(Text(c.nRange));
    const int nBoxes = Standin_UiMessageBoxCount();
    SendMessageW(page_, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes) << LastBoxText();
    DestroyWindow(page_);
    ASSERT_NO_FATAL_FAILURE(OpenDialog(c.nTemplate));
    Click(1240, TRUE);
    CheckDlgButton(page_, 1241, BST_UNCHECKED);
    SendMessageW(page_, WM_COMMAND, 1240, 0);
    EXPECT_EQ(Text(c.nEdit), c.mm);
    DestroyWindow(page_);
    page_ = nullptr;
  }
}

// OK with an empty or out-of-range value names the range of the shown unit
// and keeps the dialog; Cancel after Default brings every member back.
TEST_F(FinishDialogsTest, OkChecksTheRangeAndCancelRestores) {
  Rec().byTABImageShiftUnit = 0;
  Rec().nTABImageShift = 120;
  Rec().nTABImageShift_Inch = 472;
  ASSERT_NO_FATAL_FAILURE(OpenDialog(2322));
  EXPECT_EQ(Text(2325), u"12.0");
  EXPECT_EQ(Text(2327), u"mm[10.0...15.0]");
  for (const char16_t *text : {u"", u"9.9", u"15.1"}) {
    Type(2325, text);
    SendMessageW(page_, WM_COMMAND, IDOK, 0);
    EXPECT_NE(LastBoxText().find("from 10 to 15 mm"), std::string::npos) << LastBoxText();
    EXPECT_EQ(GetFocus(), GetDlgItem(page_, 2325));
  }
  EXPECT_EQ(+Rec().nTABImageShift, 120);
  Click(1241, TRUE);
  CheckDlgButton(page_, 1240, BST_UNCHECKED);
  SendMessageW(page_, WM_COMMAND, 1241, 0);
  EXPECT_EQ(Text(2327), u"inch[0.394...0.590]");
  Type(2325, u"0.7");
  SendMessageW(page_, WM_COMMAND, IDOK, 0);
  EXPECT_NE(LastBoxText().find("from 0.394 to 0.590 inches"), std::string::npos) << LastBoxText();

  const OEMDEV before = *Ui_GetCancelBackup(sheet_->page());
  SendMessageW(page_, WM_COMMAND, 1032, 0);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(sheet_->page());
  EXPECT_EQ(+Rec().nTABImageShift, +pDef->nTABImageShift);
  SendMessageW(page_, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(memcmp(&Rec(), &before, sizeof before), 0);
  EXPECT_EQ(+Rec().nTABImageShift, 120);
  EXPECT_EQ(int(Rec().byTABImageShiftUnit), 0);
}

}  // namespace
