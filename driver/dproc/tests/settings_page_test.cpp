// The printer sheet's Settings page on the shipped template: its switches
// in the device option block, what leaving the page keeps, the disable list
// without rights and the hosting core driver's form of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <win/commctrl.h>
#include <win/prsht.h>

#include "pages/basics.h"
#include "sheet/page_skeleton.h"
#include "standin/ui_script.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

class SettingsPageTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    OpenSheet(hPrinter_, SHEET_KIND_PRINTER);
  }
  void TearDown() override {
    for (HWND h : {page_, host_})
      if (h) DestroyWindow(h);
    UiModuleTest::TearDown();
  }
  void Open(int nTemplate, DLGPROC pfn, LPARAM lParam) {
    if (!host_)
      host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(host_, nullptr);
    page_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), host_, pfn, lParam);
    ASSERT_NE(page_, nullptr);
  }
  void OpenSettings() { Open(107, Prc_PrnSettingsProc, reinterpret_cast<LPARAM>(sheet_->page())); }
  INT_PTR Notify(int nCode) {
    NMHDR hdr = {page_, 0, UINT(nCode)};
    return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  void Click(int nId) {
    CheckDlgButton(page_, nId, IsDlgButtonChecked(page_, nId) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    SendMessageW(page_, WM_COMMAND, WPARAM(nId), 0);
  }
  DevOption &Option() { return sheet_->state().WorkSettings.DevDM.Option; }
  // A model that shows every switch the template has.
  void ShowAllSwitches() {
    g_pDeviceModel->EMFSpool = 1;
    g_pDeviceModel->FirstSheetAll = 1;
    g_pDeviceModel->HardSecurityMode = 1;
  }
  // The control's own visibility (the page itself is not shown).
  BOOL Visible(int nId) { return (GetWindowLongW(GetDlgItem(page_, nId), GWL_STYLE) & WS_VISIBLE) != 0; }
  BOOL Enabled(int nId) { return IsWindowEnabled(GetDlgItem(page_, nId)); }

  HWND host_ = nullptr, page_ = nullptr;
};

// Each switch shows its member when the page is activated, takes a click
// through the change protocol and is read back when the page is left.
TEST_F(SettingsPageTest, EachSwitchRoundTripsThroughTheDeviceOptionBlock) {
  ShowAllSwitches();
  struct Case {
    int nId;
    int16_t DevOption::*pMember;
  } cases[] = {{2266, &DevOption::bEMFSpool},     {1106, &DevOption::bDisplayConstMsg},
               {1238, &DevOption::bUseServerForm}, {1864, &DevOption::bFirstSheetAll},
               {1863, &DevOption::bHardSecurityMode}};
  for (const Case &c : cases) Option().*c.pMember = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  Notify(PSN_SETACTIVE);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nId);
    EXPECT_TRUE(Visible(c.nId));
    EXPECT_EQ(IsDlgButtonChecked(page_, c.nId), UINT(BST_UNCHECKED));
    Click(c.nId);
    EXPECT_EQ(int(Option().*c.pMember), 1);
  }
  // Unchecked without a command: the leave check reads them.
  for (const Case &c : cases) CheckDlgButton(page_, c.nId, BST_UNCHECKED);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  for (const Case &c : cases) EXPECT_EQ(int(Option().*c.pMember), 0) << c.nId;
  for (const Case &c : cases) Option().*c.pMember = 1;
  Notify(PSN_SETACTIVE);
  for (const Case &c : cases) EXPECT_EQ(IsDlgButtonChecked(page_, c.nId), UINT(BST_CHECKED)) << c.nId;
}

// The shipped template has no attestation check boxes, and the sheet-mode
// flag hides the server-form switch: leaving the page keeps those members.
TEST_F(SettingsPageTest, LeavingKeepsSwitchesThePageDoesNotShow) {
  Option().bVerifyAttestation = 1;
  Option().bAttestationPopup = 1;
  Option().bUseServerForm = 1;
  sheet_->state().dwSheetModeFlag = 1;
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  ASSERT_EQ(GetDlgItem(page_, 2189), nullptr);
  ASSERT_EQ(GetDlgItem(page_, 2190), nullptr);
  Notify(PSN_SETACTIVE);
  EXPECT_FALSE(Visible(1238));
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  EXPECT_EQ(int(Option().bVerifyAttestation), 1);
  EXPECT_EQ(int(Option().bAttestationPopup), 1);
  EXPECT_EQ(int(Option().bUseServerForm), 1);
}

// Switches the model lacks are hidden; without the right to change the
// printer's settings every switch and the custom paper button are disabled.
TEST_F(SettingsPageTest, ModelFlagsAndTheDisableListWithoutRights) {
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  Notify(PSN_SETACTIVE);
  // The shipped model: no EMF spooling, first sheet for all or hardened mode.
  for (int nId : {2266, 2503, 1864, 1863}) EXPECT_FALSE(Visible(nId)) << nId;
  for (int nId : {1106, 1238, 1232}) EXPECT_TRUE(Visible(nId) && Enabled(nId)) << nId;
  DestroyWindow(page_);
  page_ = nullptr;

  ShowAllSwitches();
  sheet_->state().bCanChange = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  Notify(PSN_SETACTIVE);
  for (int nId : {2266, 1106, 1238, 1864, 1863, 1232}) {
    EXPECT_TRUE(Visible(nId)) << nId;
    EXPECT_FALSE(Enabled(nId)) << nId;
  }
}

// A hosting core driver's printer sheet offers neither EMF spooling nor the
// Custom Paper Setting dialog.
TEST_F(SettingsPageTest, ThePluginFormHidesEmfSpoolingAndTheCustomPaperButton) {
  ShowAllSwitches();
  PluginHost host(false);
  PROPSHEETPAGEW page = {};
  page.dwSize = sizeof(page);
  page.lParam = reinterpret_cast<LPARAM>(host.state());
  ASSERT_NO_FATAL_FAILURE(Open(107, Prc_PrnSettingsProc, reinterpret_cast<LPARAM>(&page)));
  Notify(PSN_SETACTIVE);
  EXPECT_FALSE(Visible(2266));
  EXPECT_FALSE(Visible(1232));
  EXPECT_TRUE(Visible(1106));
}

// Printer Options shows its switches in rows from the top of the group with
// no band where a hidden one was, whichever the model and the form of the
// sheet hide.
TEST_F(SettingsPageTest, ShownSwitchesCloseUpUnderTheGroupTitle) {
  struct Case {
    const char *name;
    bool emf, firstSheet, hardened, sheetMode, plugin;
    std::vector<int> rows;  // the switches shown, top to bottom
  } cases[] = {
      {"shipped model", false, false, false, false, false, {1106, 1238}},
      {"every switch", true, true, true, false, false, {1106, 1238, 1864, 1863, 2266}},
      {"hardened mode, no server forms", false, false, true, true, false, {1106, 1863}},
      {"EMF spooling only", true, false, false, false, false, {1106, 1238, 2266}},
      {"hosting core driver", true, true, true, false, true, {1106, 1238, 1864, 1863}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_pDeviceModel->EMFSpool = c.emf;
    g_pDeviceModel->FirstSheetAll = c.firstSheet;
    g_pDeviceModel->HardSecurityMode = c.hardened;
    sheet_->state().dwSheetModeFlag = c.sheetMode;
    PluginHost host(false);
    PROPSHEETPAGEW page = {};
    page.dwSize = sizeof(page);
    page.lParam = reinterpret_cast<LPARAM>(host.state());
    ASSERT_NO_FATAL_FAILURE(c.plugin ? Open(107, Prc_PrnSettingsProc, reinterpret_cast<LPARAM>(&page)) : OpenSettings());
    Notify(PSN_SETACTIVE);
    auto top = [&](int nId) {
      RECT rc = {};
      GetWindowRect(GetDlgItem(page_, nId), &rc);
      MapWindowPoints(nullptr, page_, reinterpret_cast<LPPOINT>(&rc), 2);
      return rc.top;
    };
    auto unitTop = [&](int y) {  // dialog units of the template to pixels
      RECT rc = {0, y, 0, y};
      MapDialogRect(page_, &rc);
      return rc.top;
    };
    std::vector<int> shown;
    for (int nId : {1106, 1238, 1864, 1863, 2266})
      if (Visible(nId)) shown.push_back(nId);
    std::sort(shown.begin(), shown.end(), [&](int a, int b) { return top(a) < top(b); });
    EXPECT_EQ(shown, c.rows);
    // Rows 14 units apart from 18 units down; a row moved up over hidden
    // ones may be a pixel off the exact row by rounding.
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(top(shown[i]), unitTop(18 + 14 * int(i)), 1) << shown[i];
    DestroyWindow(page_);
    page_ = nullptr;
  }
}

// Conflict messages switched off on the Settings page: the Basics page ends
// a poster for manual zoom without asking.
TEST_F(SettingsPageTest, WithoutConflictMessagesManualZoomAsksNothing) {
  Option().bDisplayConstMsg = 1;
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  Notify(PSN_SETACTIVE);
  Click(1106);
  ASSERT_EQ(int(Option().bDisplayConstMsg), 0);
  DestroyWindow(page_);
  page_ = nullptr;

  UiSheet document(hPrinter_);
  document.state().WorkSettings = sheet_->state().WorkSettings;  // the printer-wide part the sheet stored
  document.record().bNup = 1;
  document.record().nNup = 7;
  ASSERT_NO_FATAL_FAILURE(Open(100, Prc_DocPaper1Proc, reinterpret_cast<LPARAM>(document.page())));
  Notify(PSN_SETACTIVE);
  const int nBoxes = Standin_UiMessageBoxCount();
  CheckDlgButton(page_, 1227, BST_UNCHECKED);
  CheckDlgButton(page_, 1228, BST_CHECKED);
  SendMessageW(page_, WM_COMMAND, 1228, 0);
  EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes);
  EXPECT_EQ(int(document.record().bNup), 0);
  DestroyWindow(page_);
  page_ = nullptr;
}

}  // namespace
