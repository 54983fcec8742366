// The Color Setting dialog's template by the model's dialog type and the kind
// of sheet, opened from the template library.
#include <gtest/gtest.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/dialog_helpers.h"
#include "ddproc_exports.h"
#include "dialogs/color_setting.h"
#include "dialogs/download_tool.h"
#include "dialogs/manage_profiles.h"
#include "dialogs/resident_profiles.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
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
