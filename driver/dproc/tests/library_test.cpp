// TAVLIN_U.DLL as its siblings use it: loaded by its Windows path, its
// exports bound by name, with the stand-in's spooler, the device-dependent
// library beside it or missing, and in a spreadsheet host process.
#include <gtest/gtest.h>
#include <standin/strings.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "custom_paper.h"
#include "ui_fixture.h"
#include "user_key.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

// The exports of one loaded copy of the library.
struct UiExports {
  PFN_Prc_GetDriverVersion GetDriverVersion;
  PFN_Prc_ResetDocDMode ResetDocDMode;
  PFN_Prc_ResetDevDMode ResetDevDMode;
  PFN_Prc_ResetDevOption ResetDevOption;
  PFN_Prc_UpdateCmnDModeArea UpdateCmnDModeArea;
  PFN_Prc_MergeDMode MergeDMode;
  PFN_Prc_NormalizeDMode NormalizeDMode;
  PFN_Prc_DeviceCapabilities DeviceCapabilities;
  PFN_Prc_GetDefaultInPaperKey GetDefaultInPaperKey;
  PFN_GetCompanyName GetCompanyName;
  PFN_GetImgResInst GetImgResInst;
  PFN_SetUIAesKeyInfo SetUIAesKeyInfo;

  explicit UiExports(HMODULE h) {
    Bind(h, "Prc_GetDriverVersion", GetDriverVersion);
    Bind(h, "Prc_ResetDocDMode", ResetDocDMode);
    Bind(h, "Prc_ResetDevDMode", ResetDevDMode);
    Bind(h, "Prc_ResetDevOption", ResetDevOption);
    Bind(h, "Prc_UpdateCmnDModeArea", UpdateCmnDModeArea);
    Bind(h, "Prc_MergeDMode", MergeDMode);
    Bind(h, "Prc_NormalizeDMode", NormalizeDMode);
    Bind(h, "Prc_DeviceCapabilities", DeviceCapabilities);
    Bind(h, "Prc_GetDefaultInPaperKey", GetDefaultInPaperKey);
    Bind(h, "GetCompanyName", GetCompanyName);
    Bind(h, "GetImgResInst", GetImgResInst);
    Bind(h, "SetUIAesKeyInfo", SetUIAesKeyInfo);
  }
  template <typename T>
  static void Bind(HMODULE h, const char *name, T &slot) {
    slot = reinterpret_cast<T>(GetProcAddress(h, name));
    EXPECT_NE(slot, nullptr) << name;
  }
};

class UiLibraryTest : public UiModuleTest {
 protected:
  // The driver's settings block for the printer through the library, with
  // the printer's handle in the record.
  void Reset(const UiExports &ui) {
    Public().dmSize = sizeof(DEVMODEW);
    Public().dmDriverExtra = DRIVERDEVMODE_EXTRA;
    Public().dmSpecVersion = DM_SPECVERSION;
    Public().dmDriverVersion = ui.GetDriverVersion();
    Public().dmFields = 0x2003F0F;
    Record().hPrinter = hPrinter_;
    ASSERT_EQ(ui.ResetDocDMode(&Public(), &Record(), 0, u"Office"), 1);
    ASSERT_EQ(ui.ResetDevDMode(&PrinterWide(), 0, u"Office"), 1);
  }
  // A folder of the test with copies of the library and the files named.
  std::string Folder(const char *name) {
    std::string dir = HomeDir() + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
  }
};

TEST_F(UiLibraryTest, LoadsByItsWindowsPathAndServesItsSiblings) {
  HMODULE h = LoadLibraryW((TestBinDirWin() + u"tavlin_u.dll").c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  UiExports ui(h);
  for (const char *internal : {"Dmd_MergeDMode", "Ui_ModuleStartup", "Odm_GetPaperCount", "g_pDeviceModel"})
    EXPECT_EQ(GetProcAddress(h, internal), nullptr) << internal;

  EXPECT_EQ(ui.GetDriverVersion(), 0x0100);
  Reset(ui);
  EXPECT_EQ(U8(Public().dmDeviceName), "Office");
  EXPECT_EQ(Public().dmPaperSize, 1);
  EXPECT_EQ(U8(Public().dmFormName), "Letter (8.5 x 11 in)");
  EXPECT_GT(PrinterWide().Option.nOptionCount, 0) << "the library's device options";
  EXPECT_EQ(ui.DeviceCapabilities(&Public(), &Record(), &PrinterWide(), 0, DC_MINEXTENT, nullptr), 0x05C80384u);
  EXPECT_EQ(ui.DeviceCapabilities(nullptr, &Record(), &PrinterWide(), 0, DC_COPIES, nullptr), 0xFFFFFFFFu);

  // A custom paper of the printer, merged in by its id.
  CustomPaperData custom = {};
  custom.nCount = 1;
  memcpy(custom.Entries[0].szName, u"Card", 10);
  custom.Entries[0].nWidth = 150000;
  custom.Entries[0].nLength = 200000;
  custom.Entries[0].nPaperId = 513;
  SetPrinterBinary(hPrinter_, CUSTOM_PAPER_VALUE_NAME, &custom, sizeof(custom));
  DEVMODEW source = {};
  source.dmFields = DM_PAPERSIZE | DM_COPIES;
  source.dmPaperSize = 513;
  source.dmCopies = 3;
  ui.MergeDMode(&Public(), &Record(), 0, &source, u"Office", &PrinterWide().Option);
  EXPECT_EQ(Record().nPaperSize, 513);
  EXPECT_EQ(Record().sizPaper.cx, 1500);
  EXPECT_EQ(Public().dmCopies, 3);
  EXPECT_EQ(U8(Public().dmFormName), "Card");
  ui.NormalizeDMode(&Public(), &Record(), 0, u"Office");

  char key[16];
  EXPECT_EQ(ui.GetDefaultInPaperKey(key, sizeof(key)), 8u);
  EXPECT_STREQ(key, "8half11");
  WCHAR company[REG_COMPANY_NAME_CCH];
  ui.GetCompanyName(company, REG_COMPANY_NAME_CCH);
  EXPECT_EQ(U8(company), "ZERIDA PALUVEX");
  // The image library beside it, whose strings load through the handle.
  HINSTANCE images = ui.GetImgResInst();
  ASSERT_NE(images, nullptr);
  WCHAR item[32] = {};
  EXPECT_GT(LoadStringW(images, 9002, item, 32), 0);
  EXPECT_EQ(U8(item), "InstalledMemory");
  DevOption option = {};
  ui.ResetDevOption(&option);
  EXPECT_EQ(option.nOptionCount, PrinterWide().Option.nOptionCount);
  // The shipped model's credentials use a key of the key table (key id 6), so
  // the printer gets no random key data of its own.
  EXPECT_FALSE(ui.SetUIAesKeyInfo(hPrinter_));
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(UiLibraryTest, TheDeviceDependentLibraryBesideItAnswersFirst) {
  const std::string dir = Folder("with_device_library");
  std::filesystem::copy_file(TestBinDir() + "/TAVLIN_D.XDT", dir + "/TAVLIN_D.XDT");
  std::filesystem::copy_file(DoublePath("caps/TAVLIN_D.DLL"), dir + "/TAVLIN_D.DLL");
  HMODULE h = LoadLibraryCopy(TestBinDir() + "/TAVLIN_U.DLL", dir + "/TAVLIN_U.DLL");
  ASSERT_NE(h, nullptr);
  UiExports ui(h);
  Reset(ui);
  auto caps = [&](WORD index) {
    return ui.DeviceCapabilities(&Public(), &Record(), &PrinterWide(), 0, index, nullptr);
  };
  ASSERT_TRUE(Dev_SetDeviceOptionValue(&PrinterWide().Option, nullptr, "OpDuplex", "EnaOpDuplex"));
  EXPECT_EQ(caps(DC_DUPLEX), 1u);
  ASSERT_TRUE(Dev_SetDeviceOptionValue(&PrinterWide().Option, nullptr, "OpDuplex", "DisOpDuplex"));
  EXPECT_EQ(caps(DC_DUPLEX), 0u) << "the device library's answer";
  DWORD nTrays = 0;
  while (g_pDeviceModel->InTrayList[nTrays].szKey[0]) ++nTrays;
  EXPECT_EQ(caps(DC_BINS), nTrays) << "the model's input trays";
  EXPECT_EQ(caps(DC_COPIES), 9999u) << "declined there, answered here";
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(UiLibraryTest, LoadsWithoutItsDeviceDescriptionOrItsSiblings) {
  // A device library without the capability procedure: nothing is offered.
  const std::string dir = Folder("other_device_library");
  std::filesystem::copy_file(TestBinDir() + "/TAVLIN_D.XDT", dir + "/TAVLIN_D.XDT");
  std::filesystem::copy_file(DoublePath("TAVLIN_D.DLL"), dir + "/TAVLIN_D.DLL");
  HMODULE h = LoadLibraryCopy(TestBinDir() + "/TAVLIN_U.DLL", dir + "/TAVLIN_U.DLL");
  ASSERT_NE(h, nullptr);
  {
    UiExports ui(h);
    Reset(ui);
    EXPECT_EQ(ui.DeviceCapabilities(&Public(), &Record(), &PrinterWide(), 0, DC_BINS, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(ui.DeviceCapabilities(&Public(), &Record(), &PrinterWide(), 0, DC_DUPLEX, nullptr), 1u);
  }
  EXPECT_TRUE(FreeLibrary(h));

  // Alone: no model; the built-in template stands and the library still loads.
  const std::string bare = Folder("alone");
  h = LoadLibraryCopy(TestBinDir() + "/TAVLIN_U.DLL", bare + "/TAVLIN_U.DLL");
  ASSERT_NE(h, nullptr);
  UiExports ui(h);
  EXPECT_EQ(ui.GetDefaultInPaperKey(nullptr, 0), 1u);
  Reset(ui);
  EXPECT_EQ(Record().dwSize, ODM_RECORD_SIZE);
  EXPECT_EQ(ui.DeviceCapabilities(&Public(), &Record(), &PrinterWide(), 0, DC_COPIES, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(ui.DeviceCapabilities(&Public(), &Record(), &PrinterWide(), 0, DC_PAPERS, nullptr), 0u);
  WCHAR company[32];
  ui.GetCompanyName(company, 32);
  EXPECT_EQ(U8(company), "ZERIDA PALUVEX") << "the built-in company name";
  EXPECT_TRUE(FreeLibrary(h));
}

// The spreadsheet host's rule: in a process whose executable is EXCEL.EXE
// (case ignored) with a nonzero per-user ExcelJobCtrl, dmDuplex follows the
// built-in default (simplex) instead of the record (long edge, 2).
TEST_F(UiLibraryTest, ASpreadsheetHostTakesTheDefaultDuplex) {
  struct Case {
    const char *exe;
    int excelJobCtrl;  // -1: no value
    const char *duplex;
  } cases[] = {
      {"EXCEL.EXE", 1, "1"},  {"excel.exe", 2, "1"},   {"EXCEL.EXE", 0, "2"},
      {"EXCEL.EXE", -1, "2"}, {"WINWORD.EXE", 1, "2"},
  };
  const std::string windows = HomeDir() + "/drive_c/Windows";
  std::filesystem::create_directories(windows);
  for (const Case &c : cases) {
    HKEY hKey = nullptr;
    std::u16string path = std::u16string(u"Software\\") + CompanyName + u"\\" + kSettingsDriver + u"\\Office";
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &hKey) == ERROR_SUCCESS) {
      RegDeleteValueW(hKey, u"ExcelJobCtrl");
      RegCloseKey(hKey);
    }
    if (c.excelJobCtrl >= 0) SetExcelJobCtrl(CompanyName, kSettingsDriver, u"Office", DWORD(c.excelJobCtrl));
    const std::string exe = windows + "/" + c.exe;
    std::filesystem::copy_file(DUPLEX_PROBE_PATH, exe, std::filesystem::copy_options::overwrite_existing);
    std::string cmd = "TAVLIN_HOME='" + HomeDir() + "' '" + exe + "' '" +
                      Standin_Utf16ToUtf8(WinPath(TestBinDir() + "/TAVLIN_U.DLL")) + "' Office";
    FILE *f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[16] = {};
    fgets(line, sizeof line, f);
    EXPECT_EQ(pclose(f), 0) << c.exe;
    EXPECT_EQ(std::string(line), std::string(c.duplex) + "\n") << c.exe << " " << c.excelJobCtrl;
    std::filesystem::remove(exe);
  }
}

}  // namespace
