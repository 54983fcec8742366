// The Color Setting dialog's template by the model's dialog type and the kind
// of sheet, opened from the template library.
#include <gtest/gtest.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "dialogs/color_setting.h"
#include "dialogs/download_tool.h"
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
