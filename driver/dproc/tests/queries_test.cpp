// Printer, system and help queries of the pages and dialogs.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/strings.h>
#include <standin/ui_common.h>
#include <win/htmlhelp.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/queries.h"
#include "ui_fixture.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

using QueriesTest = UiModuleTest;

TEST_F(QueriesTest, PrinterKeyPathTurnsBackslashesIntoCommas) {
  WCHAR path[512];
  ASSERT_TRUE(Ui_GetPrinterKeyPath(u"\\\\srv\\p", path, 512));
  EXPECT_EQ(U8(path), "System\\CurrentControlSet\\Control\\Print\\Printers\\,,srv,p");
  // A name is taken with at most 259 characters.
  ASSERT_TRUE(Ui_GetPrinterKeyPath(std::u16string(300, u'x').c_str(), path, 512));
  EXPECT_EQ(U8(path), "System\\CurrentControlSet\\Control\\Print\\Printers\\" + std::string(259, 'x'));
  EXPECT_FALSE(Ui_GetPrinterKeyPath(u"p", path, 20));
  EXPECT_FALSE(Ui_GetPrinterKeyPath(nullptr, path, 512));
}

TEST_F(QueriesTest, PrinterKeyMissingOnlyWhenTheKeyIsNotFound) {
  EXPECT_FALSE(Ui_IsPrinterKeyMissing(hPrinter_)) << "a local printer has its key";
  // A printer connection has none.
  Standin_SetAdministrator(TRUE);
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, UI_PRINTERS_KEY u"Office"), ERROR_SUCCESS);
  EXPECT_TRUE(Ui_IsPrinterKeyMissing(hPrinter_));
  EXPECT_FALSE(Ui_IsPrinterKeyMissing(nullptr)) << "a failed printer query is not a missing key";
}

TEST_F(QueriesTest, DefaultOemDevIsTakenOnlyAsAValidRecord) {
  ResetSettings();
  OEMDEV stored = Record();
  stored.nCopies = 9;
  Odm_StoreChecksum(&stored);
  struct Case {
    const char *what;
    void (*damage)(std::vector<BYTE> &);
    BOOL taken;
  } cases[] = {
      {"a valid record", [](std::vector<BYTE> &) {}, TRUE},
      {"10,583 bytes", [](std::vector<BYTE> &v) { v.pop_back(); }, FALSE},
      {"10,585 bytes", [](std::vector<BYTE> &v) { v.push_back(0); }, FALSE},
      {"a bad checksum", [](std::vector<BYTE> &v) { v[ODM_RECORD_SIZE - 4] ^= 1; }, FALSE},
      {"another model", [](std::vector<BYTE> &v) { v[16] = 'Q'; }, FALSE},
      {"another tag", [](std::vector<BYTE> &v) { v[4] = 'X'; }, FALSE},
  };
  for (const Case &c : cases) {
    std::vector<BYTE> value(reinterpret_cast<const BYTE *>(&stored),
                            reinterpret_cast<const BYTE *>(&stored) + sizeof(stored));
    c.damage(value);
    SetPrinterBinary(hPrinter_, u"DefaultOEMDEV", value.data(), DWORD(value.size()));
    OEMDEV out = {};
    EXPECT_EQ(Ui_ReadDefaultOemDev(hPrinter_, &out), c.taken) << c.what;
    EXPECT_EQ(out.nCopies, c.taken ? 9 : 0) << c.what << ": copied only when taken";
    EXPECT_EQ(Ui_ReadDefaultOemDev(hPrinter_, nullptr), c.taken) << c.what;
  }
  EXPECT_FALSE(Ui_ReadDefaultOemDev(nullptr, nullptr));
  ASSERT_EQ(DeletePrinterDataW(hPrinter_, const_cast<LPWSTR>(u"DefaultOEMDEV")), DWORD(ERROR_SUCCESS));
  EXPECT_FALSE(Ui_ReadDefaultOemDev(hPrinter_, nullptr));
}

TEST_F(QueriesTest, AdminAccessFollowsTheUsersRights) {
  Standin_SetAdministrator(TRUE);
  EXPECT_TRUE(Ui_HasPrinterAdminAccess(u"Office"));
  Standin_SetAdministrator(FALSE);
  EXPECT_FALSE(Ui_HasPrinterAdminAccess(u"Office"));
  Standin_SetAdministrator(TRUE);
  EXPECT_FALSE(Ui_HasPrinterAdminAccess(u"Nobody"));
  EXPECT_FALSE(Ui_HasPrinterAdminAccess(nullptr));
}

TEST_F(QueriesTest, VistaMeansNtAboveVersionFive) {
  struct Case {
    DWORD major, minor, platform;
    BOOL vista;
  } cases[] = {{6, 0, VER_PLATFORM_WIN32_NT, TRUE},
               {10, 0, VER_PLATFORM_WIN32_NT, TRUE},
               {5, 2, VER_PLATFORM_WIN32_NT, FALSE},
               {6, 0, VER_PLATFORM_WIN32_WINDOWS, FALSE}};
  for (const Case &c : cases) {
    Standin_SetOsVersion(c.major, c.minor, 1000, c.platform);
    EXPECT_EQ(Ui_IsVistaOrLater(), c.vista) << c.major << "." << c.minor << " platform " << c.platform;
  }
}

class HelpTest : public QueriesTest {
 protected:
  void SetUp() override {
    QueriesTest::SetUp();
    Standin_UiReset();
    saved_ = g_UiModule.hModule;
    g_UiModule.hModule = nullptr;  // the test program's folder
  }
  void TearDown() override {
    Standin_UiReset();
    g_UiModule.hModule = saved_;
    QueriesTest::TearDown();
  }
  HMODULE saved_ = nullptr;
  static std::string FileName(const UI_LAUNCH_RECORD &r) {
    std::string path = U8(r.file);
    return path.substr(path.find_last_of('\\') + 1);
  }
};

TEST_F(HelpTest, VistaOpensTheHtmlHelpForContextsOnly) {
  Standin_SetOsVersion(6, 1, 7601, VER_PLATFORM_WIN32_NT);
  static const DWORD kHelpMap[] = {1043, 2100, 1044, DWORD(-1), 0, 0};
  EXPECT_FALSE(Ui_ShowHelp(nullptr, HELP_WM_HELP, ULONG_PTR(kHelpMap)));
  EXPECT_FALSE(Ui_ShowHelp(nullptr, HELP_CONTEXTMENU, ULONG_PTR(kHelpMap)));
  EXPECT_FALSE(Ui_ShowHelp(nullptr, HELP_FINDER, 0));
  EXPECT_EQ(Standin_UiLaunchCount(), 0) << "WM_HELP shows nothing on Vista";

  EXPECT_TRUE(Ui_ShowHelp(nullptr, HELP_CONTEXT, 8090));
  ASSERT_EQ(Standin_UiLaunchCount(), 1);
  UI_LAUNCH_RECORD r;
  ASSERT_TRUE(Standin_UiGetLaunch(0, &r));
  EXPECT_EQ(r.kind, UI_LAUNCH_HTMLHELP);
  EXPECT_EQ(FileName(r), "TAVLIN__.CHM");
  EXPECT_EQ(r.command, UINT(HH_HELP_CONTEXT));
  EXPECT_EQ(r.data, 8090u);
}

TEST_F(HelpTest, EarlierSystemsPassEveryCommandToWinHelp) {
  Standin_SetOsVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
  static const DWORD kHelpMap[] = {1043, 2100, 0, 0};
  EXPECT_TRUE(Ui_ShowHelp(nullptr, HELP_WM_HELP, ULONG_PTR(kHelpMap)));
  EXPECT_TRUE(Ui_ShowHelp(nullptr, HELP_CONTEXT, 1000));
  ASSERT_EQ(Standin_UiLaunchCount(), 2);
  UI_LAUNCH_RECORD r;
  ASSERT_TRUE(Standin_UiGetLaunch(0, &r));
  EXPECT_EQ(r.kind, UI_LAUNCH_WINHELP);
  EXPECT_EQ(FileName(r), "TAVLIN__.HLP");
  EXPECT_EQ(r.command, UINT(HELP_WM_HELP));
  EXPECT_EQ(r.data, ULONG_PTR(kHelpMap));
  ASSERT_TRUE(Standin_UiGetLaunch(1, &r));
  EXPECT_EQ(r.command, UINT(HELP_CONTEXT));
  EXPECT_EQ(r.data, 1000u);
}

}  // namespace
