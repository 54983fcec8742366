// The Basics page procedure on the shipped template over a document sheet:
// what it shows when activated and what the leave check takes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <win/commctrl.h>
#include <win/prsht.h>

#include "standin/strings.h"
#include "standin/ui_script.h"
#include "page_rules.h"
#include "pages/basics.h"
#include "sheet/page_skeleton.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "sheet_state.h"
#include "ui_tables.h"

namespace {

class BasicsPageTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    OpenSheet(hPrinter_);
  }
  void TearDown() override {
    if (page_) DestroyWindow(page_);
    if (host_) DestroyWindow(host_);
    UiModuleTest::TearDown();
  }
  void Open() {
    // The page is a child: it opens inside a plain top-level window.
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
    page_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(100), host_, Prc_DocPaper1Proc,
                               reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(page_, nullptr);
  }
  // The page shown, with manual zoom checked (the zoom edit open to typing).
  void OpenWithManualZoom() {
    ASSERT_NO_FATAL_FAILURE(Open());
    Notify(PSN_SETACTIVE);
    CheckDlgButton(page_, 1227, BST_UNCHECKED);
    CheckDlgButton(page_, 1228, BST_CHECKED);
  }
  // Chooses the list item whose text starts with the text, as a user does.
  void Choose(int nList, const char16_t *text) {
    const LRESULT n = SendDlgItemMessageW(page_, nList, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_GE(n, 0);
    SendDlgItemMessageW(page_, nList, CB_SETCURSEL, WPARAM(n), 0);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(nList, CBN_SELENDOK), reinterpret_cast<LPARAM>(GetDlgItem(page_, nList)));
  }
  bool SlotsClear() {
    const PreviewOverrides &o = sheet_->workArea().Overrides;
    return !o.nPaperSize.bSet && !o.nOutPaperSize.bSet && !o.sizInUserDefPaperMM.bSet && !o.nDefaultSource.bSet &&
           !o.nOrientation.bSet;
  }
  INT_PTR Notify(int nCode) {
    NMHDR hdr = {page_, 0, UINT(nCode)};
    return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  HWND host_ = nullptr, page_ = nullptr;
};

// The shipped template has no paper option 2 (1194) and no full-bleed check
// box (2500): leaving the page keeps what a preset or an import set in their
// members instead of reading them as unchecked.
TEST_F(BasicsPageTest, LeavingKeepsMembersOfCheckBoxesTheTemplateLacks) {
  sheet_->record().bPaperOption2 = 1;
  sheet_->record().nFBPaper = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(GetDlgItem(page_, 1194), nullptr);
  ASSERT_EQ(GetDlgItem(page_, 2500), nullptr);
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);  // the page may be left
  EXPECT_EQ(int(sheet_->record().bPaperOption2), 1);
  EXPECT_EQ(int(sheet_->record().nFBPaper), 1);
  // The check box the template has is read.
  sheet_->record().bPaperOption1 = 1;
  CheckDlgButton(page_, 1193, BST_UNCHECKED);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  EXPECT_EQ(int(sheet_->record().bPaperOption1), 0);
}

// The paper option of the page is the letterhead mode, not a second "Skip
// Blank Pages" box beside the Layout page's.
TEST_F(BasicsPageTest, PaperOptionIsTheLetterheadMode) {
  ASSERT_NO_FATAL_FAILURE(Open());
  WCHAR text[64] = {};
  GetDlgItemTextW(page_, 1193, text, 64);
  EXPECT_EQ(std::u16string(text), u"Letterhead Mode");
}

// Zoom and copies outside their ranges keep the page at the leave check, with
// the focus on the edit, and the members keep their values.
TEST_F(BasicsPageTest, LeavingRefusesZoomAndCopiesOutsideTheirRanges) {
  ASSERT_NO_FATAL_FAILURE(OpenWithManualZoom());
  struct Case {
    int nEdit;
    const char16_t *text;
    INT_PTR keep;
  } cases[] = {{1033, u"5", 1}, {1033, u"401", 1}, {1033, u"25", 0}, {1011, u"0", 1}, {1011, u"10000", 1},
               {1011, u"9999", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.nEdit));
    SetDlgItemTextW(page_, c.nEdit, c.text);
    const int16_t nScale = sheet_->record().nScale;
    EXPECT_EQ(Notify(PSN_KILLACTIVE), c.keep);
    if (c.keep) {
      EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), 1);
      EXPECT_EQ(GetFocus(), GetDlgItem(page_, c.nEdit));
      if (c.nEdit == 1033) {
        EXPECT_EQ(sheet_->record().nScale, nScale);
      }
    }
  }
  EXPECT_EQ(sheet_->record().nScale, 25);
  EXPECT_EQ(sheet_->record().nCopies, 9999);
}

// A number typed past the edit's length limit is not cut without a word:
// the range message shows and the focus stays in the edit.
TEST_F(BasicsPageTest, TypingPastTheLimitShowsTheRange) {
  LoadMessageTables();
  ASSERT_NO_FATAL_FAILURE(OpenWithManualZoom());
  struct Case {
    int nEdit;
    const char *typed, *range;
  } cases[] = {{1011, "10000", "1 to 9999"}, {1033, "1000", "25 to 400"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    const HWND hEdit = GetDlgItem(page_, c.nEdit);
    SetFocus(hEdit);
    SendMessageW(hEdit, EM_SETSEL, 0, -1);
    const int nBoxes = Standin_UiMessageBoxCount();
    for (const char *p = c.typed; *p; ++p) SendMessageW(hEdit, WM_CHAR, WPARAM(*p), 0);
    ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
    UI_MESSAGEBOX_RECORD box = {};
    ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
    EXPECT_NE(Standin_Utf16ToUtf8(box.text).find(c.range), std::string::npos) << "[" << Standin_Utf16ToUtf8(box.text) << "]";
    EXPECT_EQ(GetFocus(), hEdit);
  }
}

// Paper sizes: the size in use chosen again changes nothing; another size
// takes its metrics at once; the user-defined size opens its dialog, whose
// Cancel keeps the size before. No override slot stays set.
TEST_F(BasicsPageTest, PaperSizeChoicesAndTheUserDefinedSizeDialog) {
  sheet_->record().nPaperSize = 9;  // A4
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  const OEMDEV before = sheet_->record();
  Choose(1000, u"A4");
  EXPECT_EQ(memcmp(&before, &sheet_->record(), sizeof before), 0);
  Choose(1000, u"A5");
  EXPECT_EQ(sheet_->record().nPaperSize, 11);
  EXPECT_EQ(sheet_->record().sizPaper.cx, 1480);
  EXPECT_EQ(sheet_->record().sizPaper.cy, 2100);
  EXPECT_TRUE(SlotsClear());

  const UI_ACTION cancel[] = {UiKey(VK_ESCAPE)};
  ASSERT_TRUE(Standin_UiSetDialogScript(151, cancel, 1));
  const LRESULT nUser = SendDlgItemMessageW(page_, 1000, CB_GETCOUNT, 0, 0) - 1;  // the user-defined size is last
  SendDlgItemMessageW(page_, 1000, CB_SETCURSEL, WPARAM(nUser), 0);
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1000, CBN_SELENDOK), 0);
  EXPECT_EQ(sheet_->record().nPaperSize, 11);
  WCHAR text[64] = {};
  GetDlgItemTextW(page_, 1000, text, 64);
  EXPECT_EQ(std::u16string(text).rfind(u"A5", 0), 0u);
  EXPECT_TRUE(SlotsClear());
  EXPECT_EQ(sheet_->workArea().dwFlags & WORKAREA_OUTPUT_PAPER, 0u);

  const UI_ACTION ok[] = {UiKey(VK_RETURN)};  // the template has no buttons yet
  ASSERT_TRUE(Standin_UiSetDialogScript(151, ok, 1));
  SendDlgItemMessageW(page_, 1000, CB_SETCURSEL, WPARAM(nUser), 0);
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1000, CBN_SELENDOK), 0);
  EXPECT_EQ(sheet_->record().nPaperSize, 256);
}

// Tray 2 takes the tray; the secured job without a stored password opens the
// user setting dialog, whose Cancel returns the job retention to before.
TEST_F(BasicsPageTest, TrayAndSecuredJobWithoutPassword) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  Choose(1006, u"Tray 2");
  EXPECT_EQ(sheet_->record().nDefaultSource, 258);
  EXPECT_TRUE(SlotsClear());

  sheet_->record().nSecPasswordLen = 0;
  const UI_ACTION cancel[] = {UiKey(VK_ESCAPE)};
  ASSERT_TRUE(Standin_UiSetDialogScript(131, cancel, 1));
  SendDlgItemMessageW(page_, 1138, CB_SETCURSEL, 3, 0);  // "SecuredJob"
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1138, CBN_SELENDOK), 0);
  EXPECT_EQ(int(sheet_->record().nOutputMethod), 0);
  EXPECT_EQ(SendDlgItemMessageW(page_, 1138, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(sheet_->workArea().dwFlags & (WORKAREA_USER_SETTING_JOB | WORKAREA_USER_SETTING_PASS), 0u);
  SendDlgItemMessageW(page_, 1138, CB_SETCURSEL, 2, 0);  // "PrintHold": no dialog
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1138, CBN_SELENDOK), 0);
  EXPECT_EQ(int(sheet_->record().nOutputMethod), 2);
}

// Manual zoom with a poster layout turns the poster off without a question
// when the printer settings do not ask; Default brings back the default
// record's paper, orientation, copies and zoom.
TEST_F(BasicsPageTest, ManualZoomEndsAPosterAndDefaultRestores) {
  sheet_->record().bNup = 1;
  sheet_->record().nNup = 7;
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  DevOption *pOption = Ui_GetDevOption(sheet_->page());
  ASSERT_NE(pOption, nullptr);
  pOption->bDisplayConstMsg = 0;
  CheckDlgButton(page_, 1227, BST_UNCHECKED);
  CheckDlgButton(page_, 1228, BST_CHECKED);
  SendMessageW(page_, WM_COMMAND, 1228, 0);
  EXPECT_EQ(int(sheet_->record().bNup), 0);
  EXPECT_EQ(int(sheet_->record().bScaleAuto), 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1033)));

  Choose(1000, u"A5");
  CheckDlgButton(page_, 1020, BST_UNCHECKED);
  CheckDlgButton(page_, 1023, BST_CHECKED);
  SendMessageW(page_, WM_COMMAND, 1023, 0);
  ASSERT_EQ(int(sheet_->record().nOrientation), 2);
  SendMessageW(page_, WM_COMMAND, 1032, 0);
  const OEMDEV *pDefault = Ui_LoadDefaultOemDev(sheet_->page());
  ASSERT_NE(pDefault, nullptr);
  EXPECT_EQ(sheet_->record().nPaperSize, pDefault->nPaperSize);
  EXPECT_EQ(int(sheet_->record().nOrientation), int(pDefault->nOrientation));
  EXPECT_EQ(int(sheet_->record().bScaleAuto), int(pDefault->bScaleAuto));
  EXPECT_EQ(IsDlgButtonChecked(page_, 1020), UINT(pDefault->nOrientation != 2));
  EXPECT_EQ(IsWindowEnabled(GetDlgItem(page_, 1033)), !pDefault->bScaleAuto);
}

// The authentication button opens the authentication dialog on a printer
// without a middle server.
TEST_F(BasicsPageTest, AuthenticationButtonOpensItsDialog) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  int opened = 0;
  const UI_ACTION script[] = {UiCallback([](HWND, void *p) { ++*static_cast<int *>(p); }, &opened), UiEnd(1)};
  ASSERT_TRUE(Standin_UiSetDialogScript(2171, script, 2));
  SendMessageW(page_, WM_COMMAND, 2170, 0);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(Ui_IsSubDialogOpen(sheet_->page()));
}

// A model that offers middle-server authentication, with the device options
// acquired from the device: the device's own answer chooses. A device that
// authenticates itself gets the authentication dialog; a middle server gets
// its own dialog (here, without its cached questions, message 423).
TEST_F(BasicsPageTest, AuthenticationButtonAsksTheDevice) {
  const std::string dir = HomeDir() + "/driver";
  std::filesystem::create_directories(dir);
  HMODULE hDouble = LoadLibraryCopy(DoublePath("TAVLIN_O.DLL"), dir + "/TAVLIN_O.DLL");
  ASSERT_NE(hDouble, nullptr);
  const HMODULE saved = g_UiModule.hModule;
  g_UiModule.hModule = hDouble;  // TAVLIN_O beside this library
  g_pDeviceModel->InterimAuthenticSetting = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  DevOption *pOption = Ui_GetDevOption(sheet_->page());
  ASSERT_NE(pOption, nullptr);
  pOption->bAutoAcquisition = 1;
  struct Case {
    const char *auth;
    int opened;
  } cases[] = {{"Device", 1}, {"MiddleServer", 0}};
  for (const Case &c : cases) {
    std::ofstream(dir + "/TAVLIN_O.FIXTURE") << "auth = " << c.auth << "\n";
    int opened = 0;
    const UI_ACTION script[] = {UiCallback([](HWND, void *p) { ++*static_cast<int *>(p); }, &opened), UiEnd(1)};
    ASSERT_TRUE(Standin_UiSetDialogScript(2171, script, 2));
    const int boxes = Standin_UiMessageBoxCount();
    SendMessageW(page_, WM_COMMAND, 2170, 0);
    EXPECT_EQ(opened, c.opened) << c.auth;
    EXPECT_EQ(Standin_UiMessageBoxCount() - boxes, c.opened ? 0 : 1) << c.auth;
  }
  g_UiModule.hModule = saved;
  FreeLibrary(hDouble);
}

// After a preset, uncollated copies drop the transparency interleave on a
// hosting core driver's sheet only, without a question.
TEST_F(BasicsPageTest, PresetDropsInterleaveForUncollatedCopiesOnAHostedSheet) {
  struct Case {
    uint16_t nCopies;
    uint8_t bCollate;
    bool bHosted;
    uint8_t bOhpAfter;
  } cases[] = {{3, 0, true, 0}, {1, 0, true, 1}, {3, 1, true, 1}, {3, 0, false, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.nCopies) + " " + std::to_string(c.bCollate) + " " + std::to_string(c.bHosted));
    PluginHost host;
    UiSheet sheet;
    PageContext hosted = {};
    hosted.lParam = reinterpret_cast<LPARAM>(host.state());
    PageContext *pPage = c.bHosted ? &hosted : sheet.page();
    OEMDEV *pRec = Ui_GetOemDev(pPage);
    ASSERT_NE(pRec, nullptr);
    pRec->nCopies = c.nCopies;
    pRec->bCollate = c.bCollate;
    pRec->bOHP = 1;
    Page_DropOhpForUncollatedCopies(nullptr, pPage);
    EXPECT_EQ(int(pRec->bOHP), int(c.bOhpAfter));
  }
}

// Without the right to change the document settings the disable list stays
// disabled after the initialisation and after every refresh; zoom 5 typed
// while manual zoom is on is taken and only refused when the page is left.
TEST_F(BasicsPageTest, DisableListWithoutRightsAndZoomTakenWhileTyping) {
  sheet_->state().bCanChange = 0;
  ASSERT_NO_FATAL_FAILURE(Open());
  for (int id : {1000, 1040, 1006, 1011, 1012, 1014, 1018, 1020, 1023, 1227, 1228, 1033, 1138, 1032})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, id))) << id;
  Notify(PSN_SETACTIVE);
  CheckDlgButton(page_, 1014, BST_CHECKED);
  SendMessageW(page_, WM_COMMAND, 1014, 0);  // a handler's refresh
  for (int id : {1000, 1006, 1014, 1033, 1032}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, id))) << id;

  sheet_->state().bCanChange = 1;
  CheckDlgButton(page_, 1227, BST_UNCHECKED);
  CheckDlgButton(page_, 1228, BST_CHECKED);
  SendMessageW(page_, WM_COMMAND, 1228, 0);
  SetDlgItemTextW(page_, 1033, u"5");  // EN_CHANGE
  EXPECT_EQ(sheet_->record().nScale, 5);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 1);
  EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1033));
}

// One Enter press reports the user-defined size twice: the dialog opens on
// the first report only; without Enter held each report opens it. The
// report that opens nothing leaves the size as the cancelled dialog did.
TEST_F(BasicsPageTest, OneEnterPressOpensTheUserDefinedSizeDialogOnce) {
  sheet_->record().nPaperSize = 9;  // A4
  sheet_->record().sizInUserDefPaperMM = {1500, 2000};
  sheet_->record().sizInUserDefPaperIN = {5906, 7874};
  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  Page_ResetEnterGuards();
  static int opened = 0;
  static UI_ACTION script[2];
  // Each opening counts itself and arms the script for the next one.
  script[0] = UiCallback([](HWND, void *) {
    ++opened;
    Standin_UiSetDialogScript(151, script, 2);
  }, nullptr);
  script[1] = UiEnd(IDCANCEL);
  opened = 0;
  ASSERT_TRUE(Standin_UiSetDialogScript(151, script, 2));
  const LRESULT nUser = SendDlgItemMessageW(page_, 1000, CB_GETCOUNT, 0, 0) - 1;
  auto report = [&] {
    SendDlgItemMessageW(page_, 1000, CB_SETCURSEL, WPARAM(nUser), 0);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1000, CBN_SELENDOK), 0);
  };
  auto selectedId = [&] {
    const LRESULT n = SendDlgItemMessageW(page_, 1000, CB_GETCURSEL, 0, 0);
    const auto *pEntry = reinterpret_cast<const PaperSizeOptionRow *>(SendDlgItemMessageW(page_, 1000, CB_GETITEMDATA, WPARAM(n), 0));
    return n < 0 || !pEntry ? -1 : int(pEntry->nPaperId);
  };
  Standin_UiSetKeyState(VK_RETURN, TRUE, FALSE);
  report();
  report();
  Standin_UiSetKeyState(VK_RETURN, FALSE, FALSE);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(sheet_->record().nPaperSize, 9);
  EXPECT_EQ(int(sheet_->record().sizInUserDefPaperMM.cx), 1500);
  EXPECT_EQ(int(sheet_->record().sizInUserDefPaperMM.cy), 2000);
  EXPECT_EQ(int(sheet_->record().sizInUserDefPaperIN.cx), 5906);
  EXPECT_EQ(selectedId(), 9);
  report();
  report();
  EXPECT_EQ(opened, 3);
  Standin_UiSetDialogScript(151, nullptr, 0);
  Page_ResetEnterGuards();
}

// On a model with per-tray settings but no detailed media, a specific tray
// brings its own paper type into the paper type and the list; back on the
// automatic tray the list shows the paper type again, which the list sets.
// With detailed media the tray leaves the paper type alone.
TEST_F(BasicsPageTest, TrayAndPaperTypeCoupleWithoutDetailedMedia) {
  DeviceModel *pShipped = g_pDeviceModel;
  DeviceModel model = *pShipped;
  model.MediaTypeDetail = 0;
  model.PaperSourceTraySetting = 1;
  g_pDeviceModel = &model;
  struct Restore {
    DeviceModel *p;
    ~Restore() { g_pDeviceModel = p; }
  } restoreModel{pShipped};

  ASSERT_NO_FATAL_FAILURE(Open());
  Notify(PSN_SETACTIVE);
  HWND hList = GetDlgItem(page_, 1003);
  ASSERT_NE(hList, nullptr);
  const LRESULT nItems = SendMessageW(hList, CB_GETCOUNT, 0, 0);
  ASSERT_GE(nItems, 2);
  const int16_t nTypeA = int16_t(SendMessageW(hList, CB_GETITEMDATA, 0, 0));
  const int16_t nTypeB = int16_t(SendMessageW(hList, CB_GETITEMDATA, WPARAM(nItems - 1), 0));
  ASSERT_NE(nTypeA, nTypeB);
  auto shown = [&] { return int16_t(SendMessageW(hList, CB_GETITEMDATA, SendMessageW(hList, CB_GETCURSEL, 0, 0), 0)); };
  sheet_->record().nMediaType = nTypeA;
  for (TrayPaperInfo &each : sheet_->record().PTInfoEach) each.nPaperType2 = nTypeB;

  Choose(1006, u"Tray 2");
  ASSERT_EQ(sheet_->record().nDefaultSource, 258);
  EXPECT_EQ(sheet_->record().nMediaType, nTypeB);
  EXPECT_EQ(shown(), nTypeB);

  SendDlgItemMessageW(page_, 1006, CB_SETCURSEL, 0, 0);  // the automatic tray is first
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1006, CBN_SELENDOK), 0);
  ASSERT_EQ(sheet_->record().nDefaultSource, Page_GetAutoTrayId());
  sheet_->record().nMediaType = nTypeA;
  SendMessageW(hList, CB_SETCURSEL, WPARAM(nItems - 1), 0);
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1003, CBN_SELENDOK), reinterpret_cast<LPARAM>(hList));
  EXPECT_EQ(sheet_->record().nMediaType, nTypeB);
  EXPECT_EQ(shown(), nTypeB);

  // The shipped model has detailed media: the tray keeps the paper type.
  g_pDeviceModel = pShipped;
  sheet_->record().nMediaType = nTypeA;
  Choose(1006, u"Tray 2");
  EXPECT_EQ(sheet_->record().nDefaultSource, 258);
  EXPECT_EQ(sheet_->record().nMediaType, nTypeA);
}

}  // namespace
