// The Color Setting dialog's template by the model's dialog type and the kind
// of sheet, opened from the template library.
#include <gtest/gtest.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include <standin/strings.h>
#include <win/commctrl.h>

#include "core/dialog_helpers.h"
#include "ddproc_exports.h"
#include "dialogs/color_setting.h"
#include "dialogs/download_tool.h"
#include "dialogs/manage_profiles.h"
#include "dialogs/resident_profiles.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "text_fields.h"
#include "ui_fixture.h"

namespace {

TEST(ColorSettingTemplate, OnePerTypeAndHost) {
  struct Case {
    int type, standAlone, plugin;
  } cases[] = {{1, 123, 122},   {3, 123, 128},   {4, 2506, 2505}, {5, 2508, 2507},
               {6, 2530, 2529}, {2, 125, 124},   {0, 125, 124},   {7, 125, 124}};
  for (const Case &c : cases) {
    EXPECT_EQ(Ui_GetColorSettingTemplate(c.type, FALSE), c.standAlone) << c.type;
    EXPECT_EQ(Ui_GetColorSettingTemplate(c.type, TRUE), c.plugin) << c.type;
  }
}

class ColorSettingDialogTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Standin_UiReset();
    saved_ = g_UiModule.hDlgRes;
    g_UiModule.hDlgRes = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(g_UiModule.hDlgRes, nullptr);
  }
  void TearDown() override {
    FreeLibrary(g_UiModule.hDlgRes);
    g_UiModule.hDlgRes = saved_;
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  HMODULE saved_ = nullptr;
};

TEST_F(ColorSettingDialogTest, TheSheetsHostChoosesTheTemplate) {
  UiSheet sheet(hPrinter_);
  PluginHost host;
  PageContext pluginPage = {};
  pluginPage.lParam = reinterpret_cast<LPARAM>(host.state());
  g_pDeviceModel->Dlg_ColorSetting = 4;
  const UI_ACTION end[] = {UiEnd(77)};
  // Only the expected template's dialog takes the script; any other ends
  // with Cancel.
  ASSERT_TRUE(Standin_UiSetDialogScript(2506, end, 1));
  EXPECT_EQ(Ui_ColorSettingDialog(nullptr, sheet.page()), 77);
  ASSERT_TRUE(Standin_UiSetDialogScript(2505, end, 1));
  EXPECT_EQ(Ui_ColorSettingDialog(nullptr, &pluginPage), 77);

  // The procedure keeps the page context and ends with OK.
  auto pressOk = [](HWND hDlg, void *page) {
    EXPECT_EQ(GetWindowLongPtrW(hDlg, DWLP_USER), reinterpret_cast<LONG_PTR>(page));
    SendMessageW(hDlg, WM_COMMAND, IDOK, 0);
  };
  const UI_ACTION ok[] = {UiCallback(pressOk, sheet.page())};
  g_pDeviceModel->Dlg_ColorSetting = 1;
  ASSERT_TRUE(Standin_UiSetDialogScript(123, ok, 1));
  EXPECT_EQ(Ui_ColorSettingDialog(nullptr, sheet.page()), IDOK);

  FreeLibrary(g_UiModule.hDlgRes);
  g_UiModule.hDlgRes = nullptr;
  EXPECT_EQ(Ui_ColorSettingDialog(nullptr, sheet.page()), -1) << "no template library";
  g_UiModule.hDlgRes = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
}

// What the device-dependent library's procedure was offered: the template
// number of each message, and the messages; it handles the commands listed
// in nHandled (answering 5).
struct DeviceDlgLog {
  std::vector<int> templates;
  std::vector<UINT> messages;
  WPARAM nHandled = 0;
} g_DeviceDlg;
INT_PTR DeviceDlgProc(int nTemplate, HWND, UINT uMsg, WPARAM wParam, LPARAM, BOOL *pbHandled) {
  g_DeviceDlg.templates.push_back(nTemplate);
  g_DeviceDlg.messages.push_back(uMsg);
  if (uMsg == WM_COMMAND && g_DeviceDlg.nHandled && wParam == g_DeviceDlg.nHandled) {
    *pbHandled = TRUE;
    return 5;
  }
  return 0;
}
// A command sent to the dialog as its button would (the templates need not
// have the button).
UI_ACTION Command(WPARAM id) {
  return UiCallback([](HWND hDlg, void *p) { SendMessageW(hDlg, WM_COMMAND, reinterpret_cast<WPARAM>(p), 0); },
                    reinterpret_cast<void *>(id));
}
int Count(const std::vector<UINT> &v, UINT uMsg) { return int(std::count(v.begin(), v.end(), uMsg)); }

class ColorSettingProcTest : public ColorSettingDialogTest {
 protected:
  void SetUp() override {
    ColorSettingDialogTest::SetUp();
    LoadMessageTables();
    // Help files are looked for beside the library: the deliverables' folder.
    savedModule_ = g_UiModule.hModule;
    g_UiModule.hModule = g_UiModule.hDlgRes;
    g_DeviceDlg = {};
    g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DLG_PROC] = reinterpret_cast<FARPROC>(DeviceDlgProc);
    host_ = std::make_unique<PluginHost>();
    pluginPage_.lParam = reinterpret_cast<LPARAM>(host_->state());
  }
  void TearDown() override {
    g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DLG_PROC] = nullptr;
    g_UiModule.hModule = savedModule_;
    host_.reset();
    Ui_FreeMessageTables();
    ColorSettingDialogTest::TearDown();
  }
  // Opens the dialog for the page and runs the actions in it.
  INT_PTR Run(PageContext *pPage, int nTemplate, std::vector<UI_ACTION> actions) {
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, actions.data(), int(actions.size())));
    return Ui_ColorSettingDialog(nullptr, pPage);
  }
  UiSheet sheet_{nullptr};
  std::unique_ptr<PluginHost> host_;
  PageContext pluginPage_ = {};
  HMODULE savedModule_ = nullptr;
};

TEST_F(ColorSettingProcTest, TheDeviceLibraryIsOfferedTheDialogsTemplate) {
  g_pDeviceModel->Dlg_ColorSetting = 1;
  sheet_.state().hPrinter = hPrinter_;
  EXPECT_EQ(Run(sheet_.page(), 123, {Command(IDOK)}), IDOK);
  ASSERT_FALSE(g_DeviceDlg.templates.empty());
  EXPECT_EQ(std::count(g_DeviceDlg.templates.begin(), g_DeviceDlg.templates.end(), 123),
            std::ptrdiff_t(g_DeviceDlg.templates.size()));
  EXPECT_EQ(Count(g_DeviceDlg.messages, WM_INITDIALOG), 1);
  // The resident lists it loaded for the library went with it.
  EXPECT_EQ(+sheet_.workArea().Profiles[PROFILES_RESIDENT_DESTINATION].pEntries, nullptr);

  g_DeviceDlg = {};
  EXPECT_EQ(Run(&pluginPage_, 122, {Command(IDCANCEL)}), IDCANCEL);
  // From WM_INITDIALOG on, with the page context, every message.
  const auto init = std::find(g_DeviceDlg.messages.begin(), g_DeviceDlg.messages.end(), UINT(WM_INITDIALOG));
  ASSERT_NE(init, g_DeviceDlg.messages.end());
  const std::vector<int> offered(g_DeviceDlg.templates.begin() + (init - g_DeviceDlg.messages.begin()),
                                 g_DeviceDlg.templates.end());
  EXPECT_EQ(std::count(offered.begin(), offered.end(), 122), std::ptrdiff_t(offered.size()));

  // A command the library handles is its own: its answer stands and the
  // dialog does nothing more with it.
  g_DeviceDlg = {};
  g_DeviceDlg.nHandled = IDOK;
  EXPECT_EQ(Run(sheet_.page(), 123, {Command(IDOK), UiEnd(7)}), 7);
}

TEST_F(ColorSettingProcTest, ProfileChoicesAreReloadedOnlyAfterTheManagementDialogsOk) {
  g_pDeviceModel->Dlg_ColorSetting = 3;
  const UI_ACTION cancel[] = {UiEnd(IDCANCEL)};
  const UI_ACTION ok[] = {UiEnd(IDOK)};
  auto manage = [](HWND hDlg, void *script) {
    const auto *actions = static_cast<const UI_ACTION *>(script);
    Standin_UiSetDialogScript(DLG_TEMPLATE_MANAGE_PROFILES, actions, 1);
    SendMessageW(hDlg, WM_COMMAND, 1528, 0);
  };
  EXPECT_EQ(Run(&pluginPage_, 128,
                {UiCallback(manage, const_cast<UI_ACTION *>(cancel)), Command(IDOK)}),
            IDOK);
  EXPECT_EQ(Count(g_DeviceDlg.messages, WM_USER + 100), 0) << "Cancel: nothing to reload";
  g_DeviceDlg = {};
  EXPECT_EQ(Run(&pluginPage_, 128, {UiCallback(manage, const_cast<UI_ACTION *>(ok)), Command(IDOK)}), IDOK);
  EXPECT_EQ(Count(g_DeviceDlg.messages, WM_USER + 100), 1);

  // Models of type 2 manage their profiles in template 2524.
  g_pDeviceModel->Dlg_ColorSetting = 2;
  g_DeviceDlg = {};
  auto manageShort = [](HWND hDlg, void *script) {
    Standin_UiSetDialogScript(DLG_TEMPLATE_MANAGE_PROFILES_SHORT, static_cast<const UI_ACTION *>(script), 1);
    SendMessageW(hDlg, WM_COMMAND, 1528, 0);
  };
  EXPECT_EQ(Run(&pluginPage_, 124, {UiCallback(manageShort, const_cast<UI_ACTION *>(ok)), Command(IDOK)}), IDOK);
  EXPECT_EQ(Count(g_DeviceDlg.messages, WM_USER + 100), 1);
}

TEST_F(ColorSettingProcTest, ADownloadToolThatCannotStartIsReported) {
  g_pDeviceModel->Dlg_ColorSetting = 3;
  EXPECT_EQ(Run(&pluginPage_, 128, {Command(1393), Command(IDOK)}), IDOK);
  ASSERT_EQ(Standin_UiMessageBoxCount(), 1);
  UI_MESSAGEBOX_RECORD box = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(0, &box));
  WCHAR szCaption[UI_MESSAGE_CCH], szText[UI_MESSAGE_CCH];
  Ui_GetMessageStr(8, szCaption, UI_MESSAGE_CCH);
  Ui_GetMessageStr(410, szText, UI_MESSAGE_CCH);
  EXPECT_EQ(std::u16string(box.caption), std::u16string(szCaption));
  EXPECT_EQ(std::u16string(box.text), std::u16string(szText));
  EXPECT_NE(szText[0], 0);
  EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));

  // Help: by the sheet's kind.
  Run(&pluginPage_, 128, {Command(9), Command(IDCANCEL)});
  g_pDeviceModel->Dlg_ColorSetting = 1;
  Run(sheet_.page(), 123, {Command(9), Command(IDCANCEL)});
  std::vector<ULONG_PTR> topics;
  for (int i = 0; i < Standin_UiLaunchCount(); ++i) {
    UI_LAUNCH_RECORD r = {};
    Standin_UiGetLaunch(i, &r);
    topics.push_back(r.data);
  }
  EXPECT_EQ(topics, (std::vector<ULONG_PTR>{6633, 6632}));
}

// ---- the Color Profile Management dialog

// The management dialog over a sheet whose resident and device lists the
// test sets; the body runs in the open dialog (which is then cancelled
// unless the body ends it).
std::function<void(HWND)> g_ManageBody;

class ManageProfilesTest : public ColorSettingProcTest {
 protected:
  void SetUp() override {
    ColorSettingProcTest::SetUp();
    sheet_.state().hPrinter = hPrinter_;
    g_pDeviceModel->ColorProfileSource = 0;  // no device query: the device lists stay as set
    g_pDeviceModel->Dlg_ColorSetting = 3;
  }
  void TearDown() override {
    for (ProfileList &list : sheet_.workArea().Profiles) Dlg_FreeProfileList(&list);
    g_ManageBody = nullptr;
    ColorSettingProcTest::TearDown();
  }
  // Entries "name|file|location code|colour space" into one of the nine lists.
  void SetList(int nList, const std::vector<std::string> &rows) {
    ProfileList &list = sheet_.workArea().Profiles[nList];
    Dlg_FreeProfileList(&list);
    list.pEntries = static_cast<ResidentProfileEntry *>(LocalAlloc(LPTR, 12 * sizeof(ResidentProfileEntry)));
    for (const std::string &row : rows) {
      ResidentProfileEntry &e = list.pEntries[list.nCount++];
      std::vector<std::string> f;
      std::stringstream in(row);
      for (std::string part; std::getline(in, part, '|');) f.push_back(part);
      Str_CopyWide(e.szProfileName, PROFILE_NAME_CCH, Standin_Utf8ToUtf16(f[0].c_str()).c_str());
      Str_CopyWide(e.szDownloadName, PROFILE_NAME_CCH, Standin_Utf8ToUtf16(f[1].c_str()).c_str());
      e.dwSrcType = std::stoi(f[2]);
      e.nColorSpace = f.size() > 3 ? std::stoi(f[3]) : 0;
    }
  }
  std::vector<std::string> List(int nList) {
    const ProfileList &list = sheet_.workArea().Profiles[nList];
    std::vector<std::string> rows;
    for (uint32_t i = 0; list.pEntries && i < list.nCount; ++i)
      rows.push_back(Standin_Utf16ToUtf8(list.pEntries[i].szProfileName) + "|" +
                     Standin_Utf16ToUtf8(list.pEntries[i].szDownloadName) + "|" +
                     std::to_string(list.pEntries[i].dwSrcType));
    return rows;
  }
  INT_PTR Open(std::function<void(HWND)> body, int nTemplate = DLG_TEMPLATE_MANAGE_PROFILES) {
    g_ManageBody = std::move(body);
    const UI_ACTION run[] = {UiCallback([](HWND hDlg, void *) { g_ManageBody(hDlg); }, nullptr)};
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, run, 1));
    return MyDialogBox(g_UiModule.hDlgRes, nullptr, nTemplate,
                       nTemplate == DLG_TEMPLATE_MANAGE_PROFILES ? Dlg_ManageProfileProc : Dlg_ManageProfileShortProc,
                       reinterpret_cast<LPARAM>(sheet_.page()));
  }
  // The rows of a list view as "file|profile|location|item data".
  static std::vector<std::string> Rows(HWND hDlg, int nList) {
    HWND h = GetDlgItem(hDlg, nList);
    std::vector<std::string> rows;
    for (int i = 0; h && i < int(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0)); ++i) {
      std::string row;
      for (int c = 0; c < 3; ++c) {
        WCHAR szText[64] = {};
        LVITEMW item = {};
        item.iSubItem = c;
        item.pszText = szText;
        item.cchTextMax = 64;
        SendMessageW(h, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        row += Standin_Utf16ToUtf8(szText) + "|";
      }
      LVITEMW item = {};
      item.mask = LVIF_PARAM;
      item.iItem = i;
      SendMessageW(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      rows.push_back(row + std::to_string(item.lParam));
    }
    return rows;
  }
  static void Pick(HWND hDlg, int nList, int nRow) {
    LVITEMW item = {};
    item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendDlgItemMessageW(hDlg, nList, LVM_SETITEMSTATE, WPARAM(nRow), reinterpret_cast<LPARAM>(&item));
  }
  static void Click(HWND hDlg, int nId) {
    SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hDlg, nId)));
  }
  static bool Enabled(HWND hDlg, int nId) { return IsWindowEnabled(GetDlgItem(hDlg, nId)) != FALSE; }
  // Changes the tab as a user's click does: refused while the edit area is invalid.
  static bool ChangeTab(HWND hDlg, int nTab) {
    HWND hTab = GetDlgItem(hDlg, 1531);
    NMHDR nm = {hTab, 1531, UINT(TCN_SELCHANGING)};
    SendMessageW(hDlg, WM_NOTIFY, 1531, reinterpret_cast<LPARAM>(&nm));
    if (GetWindowLongPtrW(hDlg, DWLP_MSGRESULT)) return false;
    SendMessageW(hTab, TCM_SETCURSEL, WPARAM(nTab), 0);
    nm.code = UINT(TCN_SELCHANGE);
    SendMessageW(hDlg, WM_NOTIFY, 1531, reinterpret_cast<LPARAM>(&nm));
    return true;
  }
  static std::vector<std::string> Texts(int n, const char *pszFile) {
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) rows.push_back("P" + std::to_string(i) + "|" + pszFile + std::to_string(i) + ".icc|4");
    return rows;
  }
};

TEST_F(ManageProfilesTest, TheListLimitDisablesAddingButNotRemoving) {
  // Driver entries, available profiles -> Add (with a profile selected),
  // Add all, New.
  struct Case {
    int nDriver, nAvailable;
    bool bAdd, bAddAll, bNew;
  } cases[] = {{10, 1, false, false, false}, {7, 4, true, false, true}, {6, 4, true, true, true},
               {9, 1, true, true, true},    {0, 0, false, false, true}};
  for (const Case &c : cases) {
    SetList(PROFILES_RESIDENT_RGB, Texts(c.nDriver, "drv"));
    std::vector<std::string> device;
    for (int i = 0; i < c.nAvailable; ++i) device.push_back("D|dev" + std::to_string(i) + ".icc|4|6");
    SetList(PROFILES_DEVICE_RGB, device);
    Open([&](HWND hDlg) {
      EXPECT_EQ(int(Rows(hDlg, 1533).size()), c.nAvailable);
      if (c.nAvailable) Pick(hDlg, 1533, 0);
      const std::string label = std::to_string(c.nDriver) + " + " + std::to_string(c.nAvailable);
      EXPECT_EQ(Enabled(hDlg, 1534), c.bAdd) << label;
      EXPECT_EQ(Enabled(hDlg, 1535), c.bAddAll) << label;
      EXPECT_EQ(Enabled(hDlg, 1540), c.bNew) << label;
      EXPECT_FALSE(Enabled(hDlg, 1536)) << "nothing to remove is selected";
    });
  }
}

TEST_F(ManageProfilesTest, TheListsShowWhatIsOnThePrinter) {
  // The driver's office.icc is on the printer at the same location (file
  // names compare without case); its twin elsewhere, the CMYK profile of the
  // RGB kind and the entry already listed are not offered.
  SetList(PROFILES_RESIDENT_RGB, {"Office|office.icc|4", "Mine|mine.icc|3"});
  SetList(PROFILES_DEVICE_RGB,
          {"Office|OFFICE.ICC|4|6", "Office|office.icc|3|6", "Press|press.icc|4|10", "Screen|screen.icc|3|6"});
  SetList(PROFILES_DEVICE_SIMULATION, {"Press|press.icc|4|10", "Photo|photo.icc|4|6"});
  Open([&](HWND hDlg) {
    EXPECT_EQ(Rows(hDlg, 1538),
              (std::vector<std::string>{"office.icc|Office|Hard Disk|1", "mine.icc|Mine|Printer Memory|0"}));
    EXPECT_EQ(Rows(hDlg, 1533), (std::vector<std::string>{"office.icc|Office|Printer Memory|1",
                                                          "screen.icc|Screen|Printer Memory|1"}));
    ASSERT_TRUE(ChangeTab(hDlg, 1));
    EXPECT_EQ(Rows(hDlg, 1533), (std::vector<std::string>{"press.icc|Press|Hard Disk|1"}));
    EXPECT_EQ(Rows(hDlg, 1538), (std::vector<std::string>{}));
    // Back on the first tab, Add all moves what the printer offers, in order.
    ASSERT_TRUE(ChangeTab(hDlg, 0));
    Click(hDlg, 1535);
    EXPECT_EQ(Rows(hDlg, 1533), (std::vector<std::string>{}));
    EXPECT_EQ(Rows(hDlg, 1538),
              (std::vector<std::string>{"office.icc|Office|Hard Disk|1", "mine.icc|Mine|Printer Memory|0",
                                        "office.icc|Office|Printer Memory|1", "screen.icc|Screen|Printer Memory|1"}));
    EXPECT_FALSE(Enabled(hDlg, 1535));
    Click(hDlg, IDOK);
  });
  EXPECT_EQ(List(PROFILES_RESIDENT_RGB), (std::vector<std::string>{"Office|office.icc|4", "Mine|mine.icc|3",
                                                                   "Office|office.icc|3", "Screen|screen.icc|3"}));
}

TEST_F(ManageProfilesTest, RemoveAsksAndPutsAPrinterProfileBack) {
  SetList(PROFILES_RESIDENT_RGB, {"Mine|mine.icc|3", "Office|office.icc|4", "Last|last.icc|4"});
  SetList(PROFILES_DEVICE_RGB, {"Office|office.icc|4|6", "Screen|screen.icc|3|6"});
  const INT_PTR result = Open([&](HWND hDlg) {
    Pick(hDlg, 1538, 0);
    EXPECT_TRUE(Enabled(hDlg, 1536));
    EXPECT_TRUE(Enabled(hDlg, 1543)) << "a hand entry's file name can be changed";
    Standin_UiAnswerMessageBox(nullptr, nullptr, IDNO, nullptr, nullptr);
    Click(hDlg, 1536);
    EXPECT_EQ(Rows(hDlg, 1538).size(), 3u) << "No keeps the entry";
    Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr);
    Click(hDlg, 1536);
    // The hand entry is gone; the next entry takes its place, selected.
    EXPECT_EQ(Rows(hDlg, 1538),
              (std::vector<std::string>{"office.icc|Office|Hard Disk|1", "last.icc|Last|Hard Disk|0"}));
    EXPECT_EQ(SendDlgItemMessageW(hDlg, 1538, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 0);
    EXPECT_FALSE(Enabled(hDlg, 1543)) << "the printer's file name is not changed here";
    Standin_UiAnswerMessageBox(nullptr, nullptr, IDYES, nullptr, nullptr);
    Click(hDlg, 1536);
    // The printer's profile goes back to the end of the available list.
    EXPECT_EQ(Rows(hDlg, 1533), (std::vector<std::string>{"screen.icc|Screen|Printer Memory|1",
                                                          "office.icc|Office|Hard Disk|1"}));
    EXPECT_EQ(SendDlgItemMessageW(hDlg, 1533, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(Rows(hDlg, 1538), (std::vector<std::string>{"last.icc|Last|Hard Disk|0"}));
    Click(hDlg, IDOK);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(Standin_UiMessageBoxCount(), 3);
  UI_MESSAGEBOX_RECORD box = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(1, &box));
  WCHAR szCaption[UI_MESSAGE_CCH], szQuestion[UI_MESSAGE_CCH];
  Ui_GetMessageStr(5, szCaption, UI_MESSAGE_CCH);
  Ui_GetMessageStr(6, szQuestion, UI_MESSAGE_CCH);
  EXPECT_EQ(std::u16string(box.caption), std::u16string(szCaption));
  const std::string text = Standin_Utf16ToUtf8(box.text);
  EXPECT_EQ(text.rfind(Standin_Utf16ToUtf8(szQuestion), 0), 0u) << text;
  EXPECT_NE(text.find("mine.icc"), std::string::npos) << text;
  EXPECT_NE(text.find("Mine"), std::string::npos) << text;
  EXPECT_EQ(box.type & MB_TYPEMASK, UINT(MB_YESNO));
  // OK stored the list in the sheet and in the user's store.
  EXPECT_EQ(List(PROFILES_RESIDENT_RGB), std::vector<std::string>{"Last|last.icc|4"});
  ResidentProfileEntry *pStored = nullptr;
  uint32_t nStored = 0;
  Dlg_LoadRgbSourceProfiles(hPrinter_, &pStored, &nStored);
  EXPECT_EQ(nStored, 1u);
  LocalFree(pStored);
  for (int nList = PROFILES_WORKING_RGB; nList < PROFILES_COUNT; ++nList)
    EXPECT_EQ(+sheet_.workArea().Profiles[nList].pEntries, nullptr) << "the dialog's lists went with it";
}

TEST_F(ManageProfilesTest, AnInvalidEntryLocksEverythingButTheEditArea) {
  SetList(PROFILES_RESIDENT_RGB, {"Office|office.icc|4"});
  SetList(PROFILES_DEVICE_RGB, {"Screen|screen.icc|3|6"});
  const std::vector<int> locked = {1534, 1535, 1536, 1540, IDOK, 1533, 1538, 1531};
  auto lockedStates = [&](HWND hDlg) {
    std::vector<bool> states;
    for (int nId : locked) states.push_back(Enabled(hDlg, nId));
    return states;
  };
  const std::vector<bool> allOff(locked.size(), false);
  Open([&](HWND hDlg) {
    sheet_.record().dwProfSrcType = 4;
    Click(hDlg, 1540);
    EXPECT_EQ(Rows(hDlg, 1538).back(), "||Hard Disk|0") << "a new entry at the record's location";
    EXPECT_EQ(lockedStates(hDlg), allOff) << "an empty file name";
    EXPECT_TRUE(Enabled(hDlg, 1543));
    EXPECT_FALSE(ChangeTab(hDlg, 1));
    // The location of the other entry, then its name in other case: a duplicate.
    SendDlgItemMessageW(hDlg, 1624, CB_SETCURSEL, 0, 0);
    SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(1624, CBN_SELENDOK), 0);
    SetDlgItemTextW(hDlg, 1543, u"OFFICE.icc");
    EXPECT_EQ(Rows(hDlg, 1538).back(), "OFFICE.icc||Hard Disk|0");
    EXPECT_EQ(lockedStates(hDlg), allOff) << "a name used at the same location";
    // The name of an available profile at its location is taken too.
    SendDlgItemMessageW(hDlg, 1624, CB_SETCURSEL, 1, 0);
    SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(1624, CBN_SELENDOK), 0);
    SetDlgItemTextW(hDlg, 1543, u"screen.icc");
    EXPECT_EQ(lockedStates(hDlg), allOff) << "a name on the printer at that location";
    SetDlgItemTextW(hDlg, 1543, u"office.icc");
    EXPECT_TRUE(Enabled(hDlg, IDOK)) << "the same name at another location";
    EXPECT_TRUE(Enabled(hDlg, 1538));
    EXPECT_TRUE(ChangeTab(hDlg, 1));
    EXPECT_TRUE(ChangeTab(hDlg, 0));
    EXPECT_EQ(Rows(hDlg, 1538), (std::vector<std::string>{"office.icc|Office|Hard Disk|0",
                                                          "office.icc||Printer Memory|0"}));
  });
}

TEST_F(ManageProfilesTest, CancelKeepsTheListsAndTheRecordsLocation) {
  SetList(PROFILES_RESIDENT_SIMULATION, {"Press|press.icc|4"});
  sheet_.record().dwProfSrcType = 5;
  g_DefaultOemDev.dwProfSrcType = 3;
  int32_t nDuring = -1;
  EXPECT_EQ(Open([&](HWND hDlg) {
              nDuring = sheet_.record().dwProfSrcType;
              ASSERT_TRUE(ChangeTab(hDlg, 1));
              Click(hDlg, 1540);
              EXPECT_EQ(Rows(hDlg, 1538).back(), "||Printer Memory|0") << "new entries at the default";
              SetDlgItemTextW(hDlg, 1543, u"new.icc");
              Click(hDlg, IDCANCEL);
            }),
            2);
  EXPECT_EQ(nDuring, 3);
  EXPECT_EQ(+sheet_.record().dwProfSrcType, 5) << "Cancel puts the record's location back";
  EXPECT_EQ(List(PROFILES_RESIDENT_SIMULATION), std::vector<std::string>{"Press|press.icc|4"});
  EXPECT_EQ(+sheet_.workArea().Profiles[PROFILES_WORKING_SIMULATION].pEntries, nullptr);
}

TEST_F(ManageProfilesTest, TheTabsAndKindsOfEachTemplate) {
  // Template, model type -> tabs, kinds OK stores (the others keep their
  // stored lists untouched).
  struct Case {
    int nTemplate, nType;
    const char *pszTabs;
    int nStored;
  } cases[] = {{DLG_TEMPLATE_MANAGE_PROFILES, 3, "RGB Color|Simulation|Destination", 3},
               {DLG_TEMPLATE_MANAGE_PROFILES, 5, "RGB Color|Simulation", 3},
               {DLG_TEMPLATE_MANAGE_PROFILES_SHORT, 2, "RGB Color|Simulation", 2}};
  for (const Case &c : cases) {
    g_pDeviceModel->Dlg_ColorSetting = c.nType;
    const std::vector<ResidentProfileEntry> none;
    for (int k = 0; k < PROFILE_KINDS; ++k) Dlg_SaveResidentProfiles(k, hPrinter_, none.data(), 0);
    for (int k = 0; k < PROFILE_KINDS; ++k) SetList(PROFILES_RESIDENT_RGB + k, {"K|k" + std::to_string(k) + ".icc|4"});
    SetList(PROFILES_DEVICE_RGB, {"Screen|screen.icc|3|6"});
    std::string tabs;
    g_DeviceDlg = {};
    EXPECT_EQ(Open(
                  [&](HWND hDlg) {
                    HWND hTab = GetDlgItem(hDlg, 1531);
                    for (int i = 0; i < int(SendMessageW(hTab, TCM_GETITEMCOUNT, 0, 0)); ++i) {
                      WCHAR szText[64] = {};
                      TCITEMW item = {};
                      item.mask = TCIF_TEXT;
                      item.pszText = szText;
                      item.cchTextMax = 64;
                      SendMessageW(hTab, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
                      tabs += (i ? "|" : "") + Standin_Utf16ToUtf8(szText);
                    }
                    EXPECT_EQ(GetDlgItem(hDlg, 1533) != nullptr, c.nTemplate == DLG_TEMPLATE_MANAGE_PROFILES);
                    Click(hDlg, IDOK);
                  },
                  c.nTemplate),
              1);
    EXPECT_EQ(tabs, c.pszTabs) << c.nTemplate << " " << c.nType;
    EXPECT_EQ(std::count(g_DeviceDlg.templates.begin(), g_DeviceDlg.templates.end(), c.nTemplate),
              std::ptrdiff_t(g_DeviceDlg.templates.size()))
        << "the device library is offered the dialog's own template";
    for (int k = 0; k < PROFILE_KINDS; ++k) {
      ResidentProfileEntry *pStored = nullptr;
      uint32_t nStored = 0;
      Dlg_LoadResidentProfiles(k, hPrinter_, &pStored, &nStored);
      EXPECT_EQ(nStored, k < c.nStored ? 1u : 0u) << c.nTemplate << " kind " << k;
      LocalFree(pStored);
    }
  }
}

TEST_F(ManageProfilesTest, AnEntryAtALocationTheModelDoesNotKnowKeepsItsCode) {
  SetList(PROFILES_RESIDENT_RGB, {"Old|old.icc|77", "Office|office.icc|4"});
  Open([&](HWND hDlg) {
    EXPECT_EQ(Rows(hDlg, 1538), (std::vector<std::string>{"old.icc|Old||0", "office.icc|Office|Hard Disk|0"}));
    Pick(hDlg, 1538, 0);
    EXPECT_EQ(SendDlgItemMessageW(hDlg, 1624, CB_GETCURSEL, 0, 0), -1) << "no location has code 0 either";
    SetDlgItemTextW(hDlg, 1545, u"Older");
    Click(hDlg, IDOK);
  });
  EXPECT_EQ(List(PROFILES_RESIDENT_RGB), (std::vector<std::string>{"Older|old.icc|77", "Office|office.icc|4"}));
}

// ---- the colour-profile download tool

// Installs the download tool as its maker's setup does: an App Paths entry
// whose "Path" names a folder, and (unless bFile is false) the program file.
class DownloadToolTest : public UiModuleTest {
 protected:
  void TearDown() override {
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  // The tool's folder below the state folder, as a POSIX path.
  std::string Folder(const std::string &name) {
    const std::string dir = HomeDir() + "/" + name;
    mkdir(dir.c_str(), 0700);
    return dir;
  }
  void Register(LPCWSTR pszFile, const std::u16string &path) {
    HKEY hKey = nullptr;
    const std::u16string key =
        std::u16string(u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + pszFile;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(hKey, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                             DWORD((path.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
  }
  // The folder's Windows path lengthened to nLength characters.
  static std::u16string Padded(const std::string &dir, size_t nLength) {
    const std::u16string path = TestWinPath(dir) + u"\\";
    return path + std::u16string(nLength - path.size(), u'a');
  }
  static void Touch(const std::string &file) { std::ofstream(file) << "tool"; }
  static std::u16string Path() {
    WCHAR szPath[DLMANAGER_PATH_CCH];
    Dlg_GetDLManagerPath(szPath);
    return szPath;
  }
};

TEST_F(DownloadToolTest, FoundThroughItsAppPathsEntry) {
  EXPECT_EQ(Path(), u"") << "no entry";
  EXPECT_EQ(IsInstalledDLManager(), 0);
  EXPECT_FALSE(Dlg_StartDLManager());
  EXPECT_EQ(Standin_UiLaunchCount(), 0);

  const std::string dir = Folder("Tool Kit");
  struct Case {
    std::u16string path;  // the "Path" value
    bool bFile;           // the program file exists
    std::u16string expected;
    int bInstalled;
  } cases[] = {
      {TestWinPath(dir), false, TestWinPath(dir) + u"\\TXPROFDL.EXE", 0},
      {TestWinPath(dir), true, TestWinPath(dir) + u"\\TXPROFDL.EXE", 1},
      {TestWinPath(dir) + u"\\", true, TestWinPath(dir) + u"\\TXPROFDL.EXE", 1},  // no second backslash
      // 519 characters fit the buffer; with one more the file name would
      // not fit: no path, so no shortened one.
      {Padded(dir, 506), false, Padded(dir, 506) + u"\\TXPROFDL.EXE", 0},
      {Padded(dir, 507), false, u"", 0},
  };
  for (const Case &c : cases) {
    if (c.bFile) Touch(dir + "/TXPROFDL.EXE");
    Register(u"TXPROFDL.EXE", c.path);
    EXPECT_EQ(Path(), c.expected) << &c - cases;
    EXPECT_EQ(IsInstalledDLManager(), c.bInstalled) << &c - cases;
  }
}

TEST_F(DownloadToolTest, TheDeviceDataNamesTheTool) {
  const std::string dir = Folder("other");
  Touch(dir + "/TXPROFDL.EXE");
  Touch(dir + "/PROFLOAD.EXE");
  Register(u"TXPROFDL.EXE", TestWinPath(dir));
  ASSERT_EQ(IsInstalledDLManager(), 1);
  char saved[sizeof g_UiDeviceSettings.szDLManagerFile];
  memcpy(saved, g_UiDeviceSettings.szDLManagerFile, sizeof saved);
  strcpy(g_UiDeviceSettings.szDLManagerFile, "PROFLOAD.EXE");
  EXPECT_EQ(IsInstalledDLManager(), 0) << "its own App Paths entry, not the default's";
  Register(u"PROFLOAD.EXE", TestWinPath(dir));
  EXPECT_EQ(Path(), TestWinPath(dir) + u"\\PROFLOAD.EXE");
  EXPECT_EQ(IsInstalledDLManager(), 1);
  g_UiDeviceSettings.szDLManagerFile[0] = 0;
  EXPECT_EQ(Path(), TestWinPath(dir) + u"\\TXPROFDL.EXE") << "an empty name is the default";
  memcpy(g_UiDeviceSettings.szDLManagerFile, saved, sizeof saved);
}

TEST_F(DownloadToolTest, StartsExactlyThatProgram) {
  // A program planted where a command line split at the blank would look
  // never runs: the tool is named on its own.
  const std::string dir = Folder("Tool Kit");
  Touch(HomeDir() + "/Tool");
  Touch(dir + "/TXPROFDL.EXE");
  Register(u"TXPROFDL.EXE", TestWinPath(dir));
  ASSERT_TRUE(Dlg_StartDLManager());
  ASSERT_EQ(Standin_UiLaunchCount(), 1);
  UI_LAUNCH_RECORD launch = {};
  ASSERT_TRUE(Standin_UiGetLaunch(0, &launch));
  EXPECT_EQ(launch.kind, UI_LAUNCH_PROCESS);
  const std::u16string path = TestWinPath(dir) + u"\\TXPROFDL.EXE";
  EXPECT_EQ(std::u16string(launch.file), path);
  EXPECT_EQ(std::u16string(launch.parameters), u"\"" + path + u"\"");
  EXPECT_EQ(launch.command, 0u) << "no creation flags";

  // Gone again: nothing starts.
  remove((dir + "/TXPROFDL.EXE").c_str());
  EXPECT_FALSE(Dlg_StartDLManager());
  EXPECT_EQ(Standin_UiLaunchCount(), 1);
}

}  // namespace
