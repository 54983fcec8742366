// The printing application as the printer interface sees it: copies of a
// probe program under other names load the library and report what it
// stamped, in the test's machine state.
#include <cstdio>

#include <standin/strings.h>

#include "printer_interface_fixture.h"

namespace {

class HostApplicationTest : public PrinterInterfaceTest {
 protected:
  void SetExcelJobCtrl(int value) {
    RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\ZERIDA PALUVEX");
    if (value < 0) return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZERIDA PALUVEX\\ZT7210 PCL XL\\P1", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD dw = static_cast<DWORD>(value);
    ASSERT_EQ(RegSetValueExW(key, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dw), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The probe's line when run as `file`.
  std::string RunAs(const std::string &file) {
    const std::string apps = HomeDir() + "/apps";
    std::filesystem::create_directories(apps);
    const std::string exe = apps + "/" + file;
    std::filesystem::copy_file(DUICORE_HOST_PROBE, exe, std::filesystem::copy_options::overwrite_existing);
    std::string library = Standin_Utf16ToUtf8(WinPath(dir_ + "/TAVLIN_C.DLL"));
    std::string cmd = "TAVLIN_HOME='" + HomeDir() + "' '" + exe + "' '" + library + "' P1";
    FILE *f = popen(cmd.c_str(), "r");
    EXPECT_NE(f, nullptr);
    char line[128] = {};
    if (f) {
      if (!fgets(line, sizeof line, f)) line[0] = 0;
      EXPECT_EQ(pclose(f), 0) << file;
    }
    std::filesystem::remove(exe);
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
};

TEST_F(HostApplicationTest, TheSpreadsheetWithItsJobControlOnGetsNoDuplexField) {
  Install();
  struct Case {
    const char *file;
    int excelJobCtrl;  // -1: no per-user value
    const char *line;
  };
  const Case cases[] = {
      {"EXCEL.EXE", 1, "02002f0f 02002f0f EXCEL.EXE"},
      {"excel.exe", 1, "02002f0f 02002f0f excel.exe"},
      {"EXCEL.EXE", 0, "02003f0f 02003f0f EXCEL.EXE"},
      {"EXCEL.EXE", -1, "02003f0f 02003f0f EXCEL.EXE"},
      {"WINWORD.EXE", 1, "02003f0f 02003f0f WINWORD.EXE"},
      {"SPREADSHEET_VIEWER.EXE", 1, "02003f0f 02003f0f SPREADSHEET_VIE"},  // the name cut to 15 characters
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    SetExcelJobCtrl(c.excelJobCtrl);
    EXPECT_EQ(RunAs(c.file), c.line);
  }
}

// The printers folder of Windows 2000 opens printing preferences with its
// DEVMODE as input and output and no output size: the printer's default
// document settings. Elsewhere, or from another program, a document's own.
TEST_F(HostApplicationTest, PrintingPreferencesOfTheWindows2000Explorer) {
  Install();
  const std::string windows = HomeDir() + "/drive_c/Windows";
  std::filesystem::create_directories(windows);
  std::string library = Standin_Utf16ToUtf8(WinPath(dir_ + "/TAVLIN_C.DLL"));
  struct Case {
    const char *folder;
    const char *file;
    const char *version;
    const char *kind;
  };
  const Case cases[] = {
      {"/drive_c/Windows", "explorer.exe", "5.0", "2"},
      {"/drive_c/Windows", "EXPLORER.EXE", "5.0", "2"},
      {"/drive_c/Windows", "explorer.exe", "5.1", "0"},
      {"/drive_c/Windows", "notepad.exe", "5.0", "0"},
      {"/apps", "explorer.exe", "5.0", "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.file + " on " + c.version);
    const std::string folder = HomeDir() + c.folder;
    std::filesystem::create_directories(folder);
    const std::string exe = folder + "/" + c.file;
    std::filesystem::copy_file(DUICORE_SHEET_KIND_PROBE, exe, std::filesystem::copy_options::overwrite_existing);
    std::string cmd = "TAVLIN_HOME='" + HomeDir() + "' '" + exe + "' '" + library + "' P1 " + c.version;
    FILE *f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[32] = {};
    if (!fgets(line, sizeof line, f)) line[0] = 0;
    EXPECT_EQ(pclose(f), 0);
    std::filesystem::remove(exe);
    EXPECT_EQ(std::string(line), std::string(c.kind) + "\n");
  }
}

}  // namespace
