// The printer interface's module state and checks driven directly: attach and
// detach, the version classes, the public-field check, the host application,
// the spreadsheet switch, and the merge's writes and bounds.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <standin/control.h>

#include "acquisition.h"
#include "spooler_block.h"
#include "cipher_keys.h"
#include "crypt_text.h"
#include "device_double.h"
#include "device_key.h"
#include "duicore.h"
#include "private_devmode.h"
#include "user_key.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

constexpr char16_t kDriver[] = u"ZT7210 PCL XL";
constexpr char16_t kPrinter[] = u"P1";

// The module state of the linked library code, with a folder that holds the
// device description, the user-interface double and the module whose path
// the library takes as its own.
class ModuleTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    g_Dui = {};
    g_pDeviceOptionTable = nullptr;
  }
  void TearDown() override {
    if (attached_) DllMain(self_, DLL_PROCESS_DETACH, nullptr);
    if (self_) FreeLibrary(self_);
    StandinTest::TearDown();
  }
  void WithUi() {
    std::filesystem::copy_file(std::string(DUICORE_DOUBLES_DIR) + "/full/TAVLIN_U.DLL", dir_ + "/TAVLIN_U.DLL");
  }
  void WithShippedData() { std::filesystem::copy_file(TestBinDir() + "/TAVLIN_D.XDT", dir_ + "/TAVLIN_D.XDT"); }
  void Attach() {
    // Any library serves as the module whose folder holds the files.
    self_ = LoadLibraryCopy(DoublePath("TAVLIN_F.DLL"), dir_ + "/SELF.DLL");
    ASSERT_NE(self_, nullptr);
    ASSERT_TRUE(DllMain(self_, DLL_PROCESS_ATTACH, nullptr));
    attached_ = true;
  }
  // The driver and printer P1, the test acting as an administrator.
  HANDLE InstallPrinter() {
    Standin_SetAdministrator(TRUE);
    EXPECT_TRUE(Standin_SetPrinterDriverDirectory(WinPath(dir_).c_str()));
    AddPackageDriver(kDriver);
    return AddPackagePrinter(kPrinter, kDriver);
  }

  std::string dir_;
  HMODULE self_ = nullptr;
  bool attached_ = false;
};

// The company name, the media-type lists and the authentication messages as
// the module holds them once complete, to compare with a build of their own.
struct DeferredData {
  std::u16string company;
  std::vector<BYTE> lists;  // each list's whole block, one after the other
  std::vector<std::u16string> messages;
  bool loaded = false;
};

// The media-type lists: each list's block whole, as allocated.
std::vector<BYTE> ListBytes(const MediaTypeListSet *pSet) {
  std::vector<BYTE> all;
  if (!pSet) return all;
  for (const OptionValueRow *pList :
       {pSet->SizeList, pSet->OrientList, pSet->TypeList, pSet->WeightList, pSet->ColorList, pSet->HoleList}) {
    const BYTE *p = reinterpret_cast<const BYTE *>(pList);
    all.insert(all.end(), p, p + GlobalSize(const_cast<OptionValueRow *>(pList)));
    all.push_back(0xEE);  // the list's end
  }
  return all;
}

std::vector<std::u16string> MessageTexts() {
  std::vector<std::u16string> texts;
  for (const AuthMessageRow &row : AuthMessageTable) texts.push_back(row.pszText ? row.pszText : u"(none)");
  return texts;
}

// What attach used to build from the file, built here from it.
DeferredData BuildFromFile(const std::string &path) {
  DeferredData d;
  XdtFile *pFile = Xdt_Open(WinPath(path).c_str());
  if (!pFile) return d;
  WCHAR szCompany[DUI_COMPANY_NAME_CCH];
  lstrcpynW(szCompany, DUI_DEFAULT_COMPANY_NAME, DUI_COMPANY_NAME_CCH);
  Reg_ReadVendorName(pFile, szCompany, DUI_COMPANY_NAME_CCH);
  d.company = szCompany;
  MediaTypeListSet *pLists = Dev_BuildMediaTypeLists(pFile, g_Dui.pModel);
  d.lists = ListBytes(pLists);
  Dev_FreeMediaTypeLists(pLists);
  d.loaded = Auth_LoadMessages(pFile);
  d.messages = MessageTexts();
  Xdt_Close(pFile);
  return d;
}

TEST_F(ModuleTest, AttachBuildsTheDeviceDataTheFirstUseTheRestAndDetachFreesIt) {
  WithShippedData();
  Attach();
  EXPECT_NE(g_Dui.pModel, nullptr);
  EXPECT_NE(g_Dui.pDeviceOptions, nullptr);
  EXPECT_EQ(g_pDeviceOptionTable, g_Dui.pDeviceOptions);
  EXPECT_TRUE(g_Dui.bCacheLock);
  EXPECT_EQ(g_Dui.nExcelJobCtrlDefault, 0);
  EXPECT_EQ(g_Dui.pSubstituteDevMode, nullptr);
  EXPECT_EQ(g_Dui.cbSubstituteDevMode, 0u);
  // The rest waits for its first use.
  EXPECT_EQ(g_Dui.pMediaTypeLists, nullptr);
  EXPECT_FALSE(g_Dui.bAuthMessages);
  for (const AuthMessageRow &row : AuthMessageTable) EXPECT_EQ(row.pszText, nullptr) << row.nEntry;

  EXPECT_EQ(std::u16string(Drv_GetCompanyName()), u"ZERIDA PALUVEX");
  EXPECT_NE(Drv_GetMediaTypeLists(), nullptr);
  EXPECT_EQ(Drv_GetMediaTypeLists(), g_Dui.pMediaTypeLists);
  EXPECT_TRUE(g_Dui.bAuthMessages);
  EXPECT_NE(Drv_FindAuthMessage(0, nullptr), nullptr);

  ASSERT_TRUE(DllMain(self_, DLL_PROCESS_DETACH, nullptr));
  attached_ = false;
  EXPECT_EQ(g_Dui.pModel, nullptr);
  EXPECT_EQ(g_Dui.pDeviceOptions, nullptr);
  EXPECT_EQ(g_pDeviceOptionTable, nullptr);
  EXPECT_EQ(g_Dui.pMediaTypeLists, nullptr);
  EXPECT_FALSE(g_Dui.bAuthMessages);
  for (const AuthMessageRow &row : AuthMessageTable) EXPECT_EQ(row.pszText, nullptr) << row.nEntry;
  EXPECT_FALSE(g_Dui.bCacheLock);
  // Nothing waits after detach: no first use builds anything.
  EXPECT_EQ(Drv_GetMediaTypeLists(), nullptr);
  EXPECT_FALSE(g_Dui.bAuthMessages);
}

// Whichever of them is used first, the three are what attach used to build
// from the file (for the shipped description and for one that names its own
// company and holds no media or message sections).
TEST_F(ModuleTest, TheFirstUseCompletesTheDataAsAttachBuiltIt) {
  const std::string fixture =
      "section RegistryKeySetting table 32 256\n  VendorName = \"Ostrel Office\"\nend\n";
  struct Use {
    const char *what;
    void (*use)();
  };
  const Use uses[] = {
      {"the company name", [] { Drv_GetCompanyName(); }},
      {"the media-type lists", [] { Drv_GetMediaTypeLists(); }},
      {"the message table", [] { Drv_GetAuthMessages(); }},
      {"a message", [] { Drv_FindAuthMessage(1, nullptr); }},
  };
  for (bool bShipped : {true, false}) {
    for (const Use &u : uses) {
      SCOPED_TRACE(std::string(u.what) + (bShipped ? ", shipped data" : ", fixture"));
      std::filesystem::remove(dir_ + "/TAVLIN_D.XDT");
      if (bShipped) {
        WithShippedData();
      } else {
        ASSERT_TRUE(WriteXdtFixture(dir_ + "/TAVLIN_D.XDT", fixture));
      }
      // A fresh attach for each case.
      if (attached_) {
        ASSERT_TRUE(DllMain(self_, DLL_PROCESS_DETACH, nullptr));
        ASSERT_TRUE(DllMain(self_, DLL_PROCESS_ATTACH, nullptr));
      } else {
        Attach();
      }
      ASSERT_NE(g_Dui.pModel, nullptr);
      ASSERT_EQ(g_Dui.pMediaTypeLists, nullptr);
      u.use();
      DeferredData held;
      held.company = g_Dui.szCompanyName;
      held.lists = ListBytes(g_Dui.pMediaTypeLists);
      held.loaded = g_Dui.bAuthMessages;
      held.messages = MessageTexts();
      // Every accessor hands out what the first use completed.
      EXPECT_EQ(Drv_GetCompanyName(), g_Dui.szCompanyName);
      EXPECT_EQ(Drv_GetMediaTypeLists(), g_Dui.pMediaTypeLists);
      EXPECT_EQ(&Drv_GetAuthMessages()[0], &AuthMessageTable[0]);
      EXPECT_EQ(ListBytes(Drv_GetMediaTypeLists()), held.lists);

      const DeferredData built = BuildFromFile(dir_ + "/TAVLIN_D.XDT");
      EXPECT_EQ(held.company, built.company);
      EXPECT_EQ(held.company, bShipped ? u"ZERIDA PALUVEX" : u"Ostrel Office");
      EXPECT_FALSE(held.lists.empty());
      EXPECT_EQ(held.lists, built.lists);
      EXPECT_EQ(held.loaded, built.loaded);
      EXPECT_EQ(held.messages, built.messages);
      if (bShipped) {
        EXPECT_NE(held.messages[0], u"(none)");
      }
    }
  }
}

// Threads that use the data at once find it complete, built once.
TEST_F(ModuleTest, ThreadsThatUseTheDataAtOnceShareOneBuild) {
  WithShippedData();
  Attach();
  ASSERT_EQ(g_Dui.pMediaTypeLists, nullptr);
  constexpr int kThreads = 8;
  const MediaTypeListSet *seen[kThreads] = {};
  LPCWSTR messages[kThreads] = {};
  std::u16string companies[kThreads];
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // Half of them come first for the company name, the others for the lists.
      if (i % 2) companies[i] = Drv_GetCompanyName();
      seen[i] = Drv_GetMediaTypeLists();
      messages[i] = Drv_FindAuthMessage(0, nullptr);
      companies[i] = Drv_GetCompanyName();
    });
  for (std::thread &t : threads) t.join();
  const DeferredData built = BuildFromFile(dir_ + "/TAVLIN_D.XDT");  // loads the table again: compared by text
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], seen[0]) << i;
    EXPECT_NE(seen[i], nullptr) << i;
    EXPECT_NE(messages[i], nullptr) << i;
    EXPECT_EQ(companies[i], built.company) << i;
  }
  EXPECT_EQ(ListBytes(seen[0]), built.lists);
}

TEST_F(ModuleTest, TheCompanyNameComesFromTheDeviceDescriptionAtItsFirstUse) {
  ASSERT_TRUE(WriteXdtFixture(dir_ + "/TAVLIN_D.XDT",
                              "section RegistryKeySetting table 32 256\n  VendorName = \"Ostrel Office\"\nend\n"));
  Attach();
  EXPECT_EQ(std::u16string(g_Dui.szCompanyName), u"ZERIDA PALUVEX");  // not read yet
  // The per-user printer key is named with the description's company.
  HANDLE h = InstallPrinter();
  ASSERT_NE(h, nullptr);
  WCHAR szKey[DRV_USER_KEY_CCH];
  ASSERT_TRUE(Drv_GetUserKeyPath(h, kPrinter, szKey));
  EXPECT_EQ(std::u16string(szKey), u"Software\\Ostrel Office\\ZT7210 PCL XL\\P1");
  EXPECT_EQ(std::u16string(g_Dui.szCompanyName), u"Ostrel Office");
  EXPECT_EQ(std::u16string(Drv_GetCompanyName()), u"Ostrel Office");
  ClosePrinter(h);
}

TEST_F(ModuleTest, AttachWithoutTheDeviceDescriptionRunsWithEmptyTables) {
  Attach();
  EXPECT_EQ(g_Dui.pModel, nullptr);
  EXPECT_EQ(g_Dui.pDeviceOptions, nullptr);
  EXPECT_EQ(g_Dui.pMediaTypeLists, nullptr);
  EXPECT_TRUE(g_Dui.bCacheLock);
  EXPECT_EQ(std::u16string(g_Dui.szCompanyName), u"ZERIDA PALUVEX");
  // Nothing waits: a description put beside the library afterwards is not read.
  WithShippedData();
  EXPECT_EQ(Drv_GetMediaTypeLists(), nullptr);
  EXPECT_EQ(std::u16string(Drv_GetCompanyName()), u"ZERIDA PALUVEX");
  EXPECT_EQ(Drv_FindAuthMessage(0, nullptr), nullptr);
  EXPECT_FALSE(g_Dui.bAuthMessages);
}

TEST_F(ModuleTest, TheUserInterfaceLibraryIsLoadedOnceAndKept) {
  WithUi();
  Attach();
  EXPECT_EQ(g_Dui.hUiLibrary, nullptr);  // not before the first need
  EXPECT_EQ(Drv_GetDriverVersion(), 0x0100);
  HMODULE first = g_Dui.hUiLibrary;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Drv_GetUiLibrary(), first);
  EXPECT_EQ(Drv_GetUiProc("NoSuchExport"), nullptr);
}

TEST_F(ModuleTest, WindowsVersionClasses) {
  struct Case {
    DWORD major, minor, platform;
    int expected;
  };
  const Case cases[] = {
      {4, 0, VER_PLATFORM_WIN32_NT, DRV_OS_NT4},        {4, 0, VER_PLATFORM_WIN32_WINDOWS, DRV_OS_WIN95},
      {4, 10, VER_PLATFORM_WIN32_WINDOWS, DRV_OS_WIN98}, {4, 90, VER_PLATFORM_WIN32_WINDOWS, DRV_OS_WIN98},
      {5, 0, VER_PLATFORM_WIN32_NT, DRV_OS_WIN2000},    {5, 1, VER_PLATFORM_WIN32_NT, DRV_OS_WINXP},
      {5, 2, VER_PLATFORM_WIN32_NT, DRV_OS_WIN2003},    {5, 3, VER_PLATFORM_WIN32_NT, DRV_OS_WINXP},
      {6, 0, VER_PLATFORM_WIN32_NT, DRV_OS_OTHER},      {10, 0, VER_PLATFORM_WIN32_NT, DRV_OS_OTHER},
      {3, 51, VER_PLATFORM_WIN32_NT, DRV_OS_OTHER},
  };
  for (const Case &c : cases) {
    Standin_SetOsVersion(c.major, c.minor, 1000, c.platform);
    EXPECT_EQ(Drv_GetWindowsVersionClass(), c.expected) << c.major << "." << c.minor << " platform " << c.platform;
  }
}

TEST(PublicFieldCheck, EachNamedFieldMustHoldAValidValue) {
  struct Case {
    const char *what;
    DWORD fields;
    void (*set)(DEVMODEW &);
    int expected;
  };
  const Case cases[] = {
      {"nothing named", 0, [](DEVMODEW &) {}, 1},
      {"print quality -5", DM_PRINTQUALITY, [](DEVMODEW &d) { d.dmPrintQuality = -5; }, 0},
      {"print quality 0", DM_PRINTQUALITY, [](DEVMODEW &d) { d.dmPrintQuality = 0; }, 0},
      {"print quality 600", DM_PRINTQUALITY, [](DEVMODEW &d) { d.dmPrintQuality = 600; }, 1},
      {"print quality -4 (high)", DM_PRINTQUALITY, [](DEVMODEW &d) { d.dmPrintQuality = -4; }, 1},
      {"print quality -5 not named", 0, [](DEVMODEW &d) { d.dmPrintQuality = -5; }, 1},
      {"collate 2", DM_COLLATE, [](DEVMODEW &d) { d.dmCollate = 2; }, 0},
      {"collate 2 not named", 0, [](DEVMODEW &d) { d.dmCollate = 2; }, 1},
      {"collate 1", DM_COLLATE, [](DEVMODEW &d) { d.dmCollate = 1; }, 1},
      {"paper length 0", DM_PAPERLENGTH, [](DEVMODEW &d) { d.dmPaperLength = 0; }, 0},
      {"paper width -1", DM_PAPERWIDTH, [](DEVMODEW &d) { d.dmPaperWidth = -1; }, 0},
      {"scale 0", DM_SCALE, [](DEVMODEW &d) { d.dmScale = 0; }, 0},
      {"n-up 3", DM_NUP, [](DEVMODEW &d) { d.dmNup = 3; }, 0},
      {"n-up 2", DM_NUP, [](DEVMODEW &d) { d.dmNup = 2; }, 1},
      {"colour 3", DM_COLOR, [](DEVMODEW &d) { d.dmColor = 3; }, 0},
      {"duplex 0", DM_DUPLEX, [](DEVMODEW &d) { d.dmDuplex = 0; }, 0},
      {"duplex 3", DM_DUPLEX, [](DEVMODEW &d) { d.dmDuplex = 3; }, 1},
      {"Y resolution 0", DM_YRESOLUTION, [](DEVMODEW &d) { d.dmYResolution = 0; }, 0},
      {"TrueType option 5", DM_TTOPTION, [](DEVMODEW &d) { d.dmTTOption = 5; }, 0},
      {"TrueType option 4", DM_TTOPTION, [](DEVMODEW &d) { d.dmTTOption = 4; }, 1},
      {"orientation is not checked", DM_ORIENTATION, [](DEVMODEW &d) { d.dmOrientation = 9; }, 1},
  };
  for (const Case &c : cases) {
    DEVMODEW dm = {};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = c.fields;
    dm.dmPaperLength = dm.dmPaperWidth = dm.dmScale = dm.dmPrintQuality = dm.dmYResolution = 1;
    dm.dmColor = dm.dmDuplex = dm.dmTTOption = 1;
    dm.dmNup = 1;
    c.set(dm);
    EXPECT_EQ(Drv_ValidatePublicDevmode(&dm), c.expected) << c.what;
  }
  EXPECT_EQ(Drv_ValidatePublicDevmode(nullptr), 0);

  // A DEVMODE too short for dmFields is not valid; a field beyond dmSize is
  // not there to check (the bytes behind a short DEVMODE are not read).
  std::vector<BYTE> tiny(offsetof(DEVMODEW, dmFields));
  reinterpret_cast<DEVMODEW *>(tiny.data())->dmSize = static_cast<WORD>(tiny.size());
  EXPECT_EQ(Drv_ValidatePublicDevmode(reinterpret_cast<DEVMODEW *>(tiny.data())), 0);
  std::vector<BYTE> shortOne(offsetof(DEVMODEW, dmNup));
  auto *s = reinterpret_cast<DEVMODEW *>(shortOne.data());
  s->dmSize = static_cast<WORD>(shortOne.size());
  s->dmFields = DM_NUP;
  EXPECT_EQ(Drv_ValidatePublicDevmode(s), 1);
}

TEST_F(ModuleTest, TheHostApplicationIsNamedWithinFifteenCharacters) {
  WCHAR name[DRV_APP_NAME_CCH];
  memset(name, 0xFF, sizeof(name));
  Drv_GetHostAppName(name);
  EXPECT_EQ(std::u16string(name), u"duicore_module_");  // "duicore_module_tests" cut to 15
  EXPECT_EQ(name[15], 0);
  EXPECT_EQ(Drv_GetHostAppVersion(), 0);
}

TEST_F(ModuleTest, TheSpreadsheetSwitchIsReadFromTheUsersPrinterKey) {
  WithShippedData();
  Attach();
  HANDLE h = InstallPrinter();
  struct Case {
    const char *what;
    DWORD type;
    DWORD value;
    int expected;
  };
  const Case cases[] = {
      {"missing", 0, 0, 0}, {"on", REG_DWORD, 1, 1}, {"off", REG_DWORD, 0, 0}, {"text", REG_SZ, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\ZERIDA PALUVEX");
    if (c.type) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZERIDA PALUVEX\\ZT7210 PCL XL\\P1", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      ASSERT_EQ(RegSetValueExW(key, u"ExcelJobCtrl", 0, c.type, reinterpret_cast<const BYTE *>(&c.value), 4),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
    EXPECT_EQ(Drv_GetExcelJobCtrl(h, kPrinter), c.expected);
    EXPECT_EQ(Drv_GetExcelJobCtrl(h, u"\\\\P1"), c.expected);  // leading backslashes are not in the key
    EXPECT_EQ(Drv_GetExcelJobCtrl(nullptr, kPrinter), c.expected);  // opened by name
  }
  EXPECT_EQ(Drv_GetExcelJobCtrl(nullptr, u"Nobody"), 0);
  ClosePrinter(h);
}

TEST_F(ModuleTest, UpdateStoresThePrinterWidePartAndTheOutputMustHoldTheResult) {
  WithShippedData();
  WithUi();
  Attach();
  HANDLE h = InstallPrinter();
  std::vector<BYTE> out(sizeof(JobSettings), 0xCD);
  // Outputs smaller than what the flags copy are refused before anything.
  SetLastError(0);
  EXPECT_EQ(Drv_MergeDevmode(out.data(), sizeof(DriverDevMode) - 1, nullptr, h, kPrinter, DM_OUT_BUFFER | DM_UPDATE),
            0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(Drv_MergeDevmode(out.data(), sizeof(DriverDevMode), nullptr, h, kPrinter, DRV_MERGE_WHOLE_RECORD), 0);
  EXPECT_EQ(out[0], 0xCD);
  DWORD type = 0, cb = 0;
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01"), &type, nullptr, 0, &cb),
            DWORD(ERROR_FILE_NOT_FOUND));

  EXPECT_EQ(Drv_MergeDevmode(nullptr, 0, nullptr, h, kPrinter, DM_UPDATE), 1);
  auto *stored = static_cast<JobSettings *>(calloc(1, sizeof(JobSettings)));
  ASSERT_TRUE(Odm_ReadPrivateDevMode(h, &stored->DevDM));
  EXPECT_EQ(stored->DevDM.HalftoneInfo[1], 7);  // the double's reset printer-wide part

  // The whole record, with the printer's part as stored.
  ASSERT_EQ(Drv_MergeDevmode(out.data(), sizeof(JobSettings), nullptr, h, kPrinter, DRV_MERGE_WHOLE_RECORD), 1);
  EXPECT_EQ(memcmp(out.data() + offsetof(JobSettings, DevDM), &stored->DevDM, sizeof(DevDMode)), 0);
  free(stored);
  ClosePrinter(h);
}

TEST_F(ModuleTest, SettingsThatCannotBeResetAreNotMarkedValid) {
  // No user-interface library: a stored DEVMODE cannot be recognised and the
  // defaults cannot be built; what was read must not come back under a new
  // checksum.
  WithShippedData();
  Attach();
  HANDLE h = InstallPrinter();
  std::vector<BYTE> stored(sizeof(DriverDevMode));
  auto *dm = reinterpret_cast<DriverDevMode *>(stored.data());
  dm->dmPublic.dmSpecVersion = DM_SPECVERSION;
  dm->dmPublic.dmSize = sizeof(DEVMODEW);
  dm->dmPublic.dmDriverExtra = DRIVERDEVMODE_EXTRA;
  dm->OemDev = g_OemDevTemplate;
  dm->OemDev.nCopies = 7;
  dm->dwSignature = DRIVERDEVMODE_SIGNATURE;
  PRINTER_INFO_9W info = {reinterpret_cast<LPDEVMODEW>(stored.data())};
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0));

  auto *settings = static_cast<JobSettings *>(calloc(1, sizeof(JobSettings)));
  EXPECT_EQ(Drv_LoadPrinterSettings(settings, h, kPrinter), 1);
  EXPECT_EQ(settings->DriverDM.OemDev.nCopies, 0);
  EXPECT_FALSE(Odm_IsAcceptedRecord(&settings->DriverDM.OemDev));
  EXPECT_EQ(settings->DriverDM.dwSignature, DWORD(DRIVERDEVMODE_SIGNATURE));
  EXPECT_EQ(Drv_LoadPrinterSettings(nullptr, h, kPrinter), 0);
  free(settings);
  ClosePrinter(h);
}

// The printer's own DEVMODE is loaded whole, byte for byte, whether the
// printer information it comes in fits the first block read or not (a long
// comment makes it larger); nothing of an earlier record survives.
TEST_F(ModuleTest, PrinterSettingsAreLoadedWholeWhateverTheSizeOfTheReply) {
  WithShippedData();
  WithUi();
  Attach();
  HANDLE h = InstallPrinter();
  ASSERT_EQ(Drv_MergeDevmode(nullptr, 0, nullptr, h, kPrinter, DM_UPDATE), 1);  // the printer-wide part
  std::vector<BYTE> stored(sizeof(JobSettings), 0);
  ASSERT_EQ(Drv_MergeDevmode(stored.data(), sizeof(JobSettings), nullptr, h, kPrinter, DRV_MERGE_WHOLE_RECORD), 1);
  auto *dm = reinterpret_cast<DriverDevMode *>(stored.data());
  dm->OemDev.nCopies = 7;
  Odm_StoreChecksum(&dm->OemDev);
  PRINTER_INFO_9W own = {reinterpret_cast<LPDEVMODEW>(stored.data())};
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&own), 0));

  for (size_t cchComment : {size_t(0), size_t(8000)}) {
    DWORD cb = 0;
    GetPrinterW(h, 2, nullptr, 0, &cb);
    std::vector<BYTE> info(cb);
    ASSERT_TRUE(GetPrinterW(h, 2, info.data(), cb, &cb));
    auto *p2 = reinterpret_cast<PRINTER_INFO_2W *>(info.data());
    std::u16string comment(cchComment, u'c');
    p2->pComment = comment.data();
    p2->pDevMode = nullptr;
    p2->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(h, 2, info.data(), 0)) << GetLastError();
    GetPrinterW(h, 2, nullptr, 0, &cb);
    EXPECT_EQ(cb > SPL_FIRST_BLOCK_PRINTER2, cchComment != 0) << cb;

    auto *settings = static_cast<JobSettings *>(malloc(sizeof(JobSettings)));
    memset(settings, 0xCD, sizeof(JobSettings));
    EXPECT_EQ(Drv_LoadPrinterSettings(settings, h, kPrinter), 1);
    EXPECT_EQ(settings->DriverDM.OemDev.nCopies, 7) << cchComment;
    EXPECT_EQ(memcmp(settings, stored.data(), sizeof(DriverDevMode)), 0) << cchComment;
    EXPECT_EQ(memcmp(&settings->DevDM, &reinterpret_cast<JobSettings *>(stored.data())->DevDM, sizeof(DevDMode)), 0);
    free(settings);
  }
  ClosePrinter(h);
}

// ---------------------------------------------------------------------------
// Asking the device for its options and trays
// ---------------------------------------------------------------------------

class AcquisitionTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    WithShippedData();
    WithUi();
    Attach();
    HANDLE h = InstallPrinter();
    if (h) ClosePrinter(h);
    device_ = LoadLibraryW(WinPath(std::string(DUICORE_DOUBLES_DIR) + "/device/TAVLIN_D.DLL").c_str());
    ASSERT_NE(device_, nullptr);
    set_ = reinterpret_cast<PFN_DeviceDouble_Set>(GetProcAddress(device_, "DeviceDouble_Set"));
    log_ = reinterpret_cast<PFN_DeviceDouble_Log>(GetProcAddress(device_, "DeviceDouble_Log"));
    ASSERT_TRUE(set_ && log_);
    // A block whose every byte is known.
    memset(&option_, 0x5A, sizeof option_);
    option_.nOptionCount = 8;
    for (int i = 0; i < DEVOPTION_MAX_OPTIONS; ++i) option_.nOptionValue[i] = 1;
  }
  void TearDown() override {
    if (device_) FreeLibrary(device_);
    ModuleTest::TearDown();
  }
  DeviceDoubleConfig Network(int fail = DEVICE_FAIL_NONE) {
    DeviceDoubleConfig c{};
    strcpy(c.szAddress, "192.0.2.7");
    c.fail = fail;
    return c;
  }
  // A printer on a USB printer port, with its queue's attributes.
  void AddUsbPrinter(LPCWSTR name, DWORD attributes) {
    ASSERT_TRUE(Standin_AddUsbPrinterDevice(u"USB001", u"ZT7210"));
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pPortName = const_cast<LPWSTR>(u"USB001");
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    info.Attributes = attributes;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(h, nullptr) << GetLastError();
    ClosePrinter(h);
  }
  int Acquire(BOOL bUsbTest, LPCWSTR name, DevOption *pOption, BOOL *pOptions, BOOL *pTrays,
              HMODULE hDevice = reinterpret_cast<HMODULE>(-1)) {
    return Drv_AcquireDeviceOptions(bUsbTest, hDevice == reinterpret_cast<HMODULE>(-1) ? device_ : hDevice, name,
                                    nullptr, pOption, pOptions, pTrays);
  }

  HMODULE device_ = nullptr;
  PFN_DeviceDouble_Set set_ = nullptr;
  PFN_DeviceDouble_Log log_ = nullptr;
  DevOption option_;
};

// Every failure leaves the block and the change flags as they were.
TEST_F(AcquisitionTest, EveryFailureLeavesTheSettingsUnchanged) {
  AddUsbPrinter(u"Usb Bidi Off", 0);
  AddUsbPrinter(u"Usb Offline", PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_WORK_OFFLINE);
  AddUsbPrinter(u"Usb Paused", PRINTER_ATTRIBUTE_ENABLE_BIDI);
  AddUsbPrinter(u"Usb Busy", PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Usb Paused"), &h, &admin));
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  ClosePrinter(h);
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Usb Busy"), &h, nullptr));
  DOC_INFO_1W doc = {const_cast<LPWSTR>(u"waiting"), nullptr, const_cast<LPWSTR>(u"RAW")};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  HMODULE hUi = LoadLibraryW(WinPath(dir_ + "/TAVLIN_U.DLL").c_str());  // a library without the procedures
  Standin_SetOsVersion(6, 1, 7601, VER_PLATFORM_WIN32_NT);
  struct Case {
    const char *what;
    HMODULE hDevice;
    const char16_t *printer;
    BOOL usbTest;
    DeviceDoubleConfig config;
    int code;
  };
  const Case cases[] = {
      {"no device library", nullptr, kPrinter, FALSE, Network(), 1},
      {"procedures missing", hUi, kPrinter, FALSE, Network(), 2},
      {"no such printer", device_, u"Nobody", FALSE, Network(), 3},
      {"no address", device_, kPrinter, TRUE, {}, 4},
      {"USB, bidirectional support off", device_, u"Usb Bidi Off", TRUE, {}, 5},
      {"USB, offline", device_, u"Usb Offline", TRUE, {}, 6},
      {"USB, paused", device_, u"Usb Paused", TRUE, {}, 7},
      {"USB, jobs waiting", device_, u"Usb Busy", TRUE, {}, 8},
      {"no answer", device_, kPrinter, FALSE, Network(DEVICE_FAIL_NO_ANSWER), 9},
      {"communication off", device_, kPrinter, FALSE, Network(DEVICE_FAIL_DISABLED), 10},
      {"no status", device_, kPrinter, FALSE, Network(DEVICE_FAIL_STATUS), 11},
      {"option request fails", device_, kPrinter, FALSE, Network(DEVICE_FAIL_OPTIONS), 13},
      {"tray request fails", device_, kPrinter, FALSE, Network(DEVICE_FAIL_TRAYS), 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_(&c.config);
    DevOption block = option_;
    BOOL options = 7, trays = 7;
    EXPECT_EQ(Acquire(c.usbTest, c.printer, &block, &options, &trays, c.hDevice), c.code);
    EXPECT_EQ(memcmp(&block, &option_, sizeof block), 0);
    EXPECT_EQ(options, 7);
    EXPECT_EQ(trays, 7);
  }
  // Out of memory for the records.
  DeviceDoubleConfig ok = Network();
  set_(&ok);
  DevOption block = option_;
  Standin_FailAllocations(1);
  const int code = Acquire(FALSE, kPrinter, &block, nullptr, nullptr);
  Standin_FailAllocations(0);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(memcmp(&block, &option_, sizeof block), 0);
  EndDocPrinter(h);
  ClosePrinter(h);
  FreeLibrary(hUi);
}

// Answers: a known value text (case ignored) sets its index and the change
// flag; an unknown one keeps the index and flags nothing.
TEST_F(AcquisitionTest, AnUnknownValueTextKeepsTheIndex) {
  constexpr int kTray3 = 2;  // OpInTray3's row: EnaOpInTray3 is value 0, DisOpInTray3 value 1
  struct Case {
    const char *answer;
    int32_t index;
    BOOL changed;
  };
  const Case cases[] = {{"enaopintray3", 0, TRUE}, {"DisOpInTray3", 1, FALSE}, {"Tray3Unknown", 1, FALSE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    DeviceDoubleConfig config = Network();
    strcpy(config.options[0].szKey, "OpInTray3");
    strcpy(config.options[0].szValue, c.answer);
    set_(&config);
    DevOption block = option_;
    BOOL options = 7, trays = 7;
    ASSERT_EQ(Acquire(FALSE, kPrinter, &block, &options, &trays), 0);
    EXPECT_EQ(block.nOptionValue[kTray3], c.index);
    EXPECT_EQ(options, c.changed);
    EXPECT_EQ(log_()->nStatusFreed, 0);  // no USB status list was made
  }
}

// Every tray but the automatic one is asked; the first 10 fill the block's
// entries and the bytes behind them stay; a model with only the automatic
// tray asks none and still takes the options.
TEST_F(AcquisitionTest, TraysAreAskedAllAndTheFirstTenStored) {
  std::vector<InTrayRow> twelve(14);
  memset(twelve.data(), 0, twelve.size() * sizeof(InTrayRow));
  strcpy(twelve[0].szKey, "InTrayAuto");
  twelve[0].nValue = 7;
  for (int i = 1; i <= 12; ++i) {
    snprintf(twelve[i].szKey, sizeof twelve[i].szKey, "InTrayX%d", i);
    twelve[i].nValue = 300 + i;
  }
  std::vector<InTrayRow> autoOnly(2);
  memset(autoOnly.data(), 0, autoOnly.size() * sizeof(InTrayRow));
  strcpy(autoOnly[0].szKey, "InTrayAuto");
  autoOnly[0].nValue = 7;
  InTrayRow *shipped = g_Dui.pModel->InTrayList;

  DeviceDoubleConfig config = Network();
  strcpy(config.szTraySize, "a3");
  strcpy(config.options[0].szKey, "OpInTray3");
  strcpy(config.options[0].szValue, "EnaOpInTray3");
  set_(&config);
  g_Dui.pModel->InTrayList = twelve.data();
  DevOption block = option_;
  BOOL options = FALSE, trays = FALSE;
  const int code = Acquire(FALSE, kPrinter, &block, &options, &trays);
  g_Dui.pModel->InTrayList = shipped;
  ASSERT_EQ(code, 0);
  EXPECT_EQ(log_()->nTraysAsked, 12);
  EXPECT_STREQ(log_()->szLastTray, "InTrayX12");
  EXPECT_TRUE(trays);
  for (int k = 0; k < DEVOPTION_TRAYS; ++k) {
    SCOPED_TRACE(k);
    char key[32];
    snprintf(key, sizeof key, "InTrayX%d", k + 1);
    EXPECT_STREQ(block.TrayMedia[k].szKey, key);
    EXPECT_EQ(int32_t(block.TrayMedia[k].nTrayId), 301 + k);
    EXPECT_NE(int16_t(block.TrayMedia[k].nSize), 0x5A5A);  // the size the model gives "A3"
    EXPECT_EQ(int16_t(block.TrayMedia[k].nMediaType), 0x5A5A);  // no type answered: kept
  }
  const size_t kBehind = offsetof(DevOption, bEncryptionKey);
  EXPECT_EQ(memcmp(reinterpret_cast<BYTE *>(&block) + kBehind, reinterpret_cast<BYTE *>(&option_) + kBehind,
                   offsetof(DevOption, nOptionCount) - kBehind),
            0);

  set_(&config);
  g_Dui.pModel->InTrayList = autoOnly.data();
  block = option_;
  trays = TRUE;
  const int autoCode = Acquire(FALSE, kPrinter, &block, &options, &trays);
  g_Dui.pModel->InTrayList = shipped;
  ASSERT_EQ(autoCode, 0);
  EXPECT_EQ(log_()->nTrayRequests, 0);
  EXPECT_FALSE(trays);
  EXPECT_EQ(block.nOptionValue[2], 0);
  EXPECT_EQ(memcmp(block.TrayMedia, option_.TrayMedia, sizeof block.TrayMedia), 0);
}

// A USB printer on Windows XP: the sheets' USB test reports no address (4),
// and without the test (at the start of a document) it is never asked.
TEST_F(AcquisitionTest, AUsbPrinterOnWindowsXpIsNeverAsked) {
  AddUsbPrinter(u"Usb", PRINTER_ATTRIBUTE_ENABLE_BIDI);
  Standin_SetOsVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
  DeviceDoubleConfig config{};
  set_(&config);
  for (BOOL usbTest : {TRUE, FALSE}) {
    DevOption block = option_;
    EXPECT_EQ(Acquire(usbTest, u"Usb", &block, nullptr, nullptr), 4);
    EXPECT_EQ(log_()->nOptionRequests + log_()->nTrayRequests, 0);
  }
  // On Windows 7 the same printer is asked over USB with the test only.
  Standin_SetOsVersion(6, 1, 7601, VER_PLATFORM_WIN32_NT);
  DevOption block = option_;
  EXPECT_EQ(Acquire(FALSE, u"Usb", &block, nullptr, nullptr), 4);
  EXPECT_EQ(Acquire(TRUE, u"Usb", &block, nullptr, nullptr), 0);
  EXPECT_EQ(log_()->nOptionRequests, 1);
  EXPECT_EQ(log_()->nStatusFreed, 1);
}

}  // namespace

namespace {

// OpenSSL's reading of a key the block holds enciphered, with the key
// material the module's settings select: DES-ECB under the DES key row of the
// key and model ids (the key filled with '+' to 64 bytes, then a block of
// padding), AES-256-CBC under the key and IV of the pass phrase (the ids'
// row re-ordered, or for key id 0 the printer's key text or the default pass
// phrase), the text ending where its padding says. Empty when OpenSSL cannot
// decipher the bytes.
std::string OsslDecipherKey(HANDLE hPrinter, const BYTE *pCipher, int cbCipher) {
  const CryptKeyMaterial *keys = Crypt_GetKeyMaterial();
  if (!keys || cbCipher <= 0) return "";
  const int keyId = g_CryptSettings.nKeyId, modelId = g_CryptSettings.nModelId;
  const EVP_CIPHER *cipher = nullptr;
  std::vector<BYTE> key, iv;
  if (g_CryptSettings.EncryptionMode == CRYPT_MODE_DES) {
    // DES-ECB of OpenSSL 3 lives in its legacy provider, loaded into a
    // context of the test's own.
    static EVP_CIPHER *des = [] {
      OSSL_LIB_CTX *context = OSSL_LIB_CTX_new();
      OSSL_PROVIDER_load(context, "legacy");
      return EVP_CIPHER_fetch(context, "DES-ECB", nullptr);
    }();
    cipher = des;
    const CryptDesKeyRow &row = keys->aDesKeys[Crypt_SelectDesKeyRow(keys, keyId, modelId)];
    for (int i = 0; i < 8; ++i) key.push_back(row.abKey[keys->abDesKeyOrder[i]]);
  } else {
    char phrase[CRYPT_PASSPHRASE_LEN];
    char text[CRYPT_KEY_TEXT_SIZE];
    if (keyId != 0) {
      const CryptPassPhraseRow &row = keys->aPassPhrases[Crypt_SelectPassPhraseRow(keys, keyId, modelId)];
      for (int i = 0; i < CRYPT_PASSPHRASE_LEN; ++i) phrase[keys->abPermutation[i]] = row.achPassPhrase[i];
    } else if (Crypt_GetPrinterKeyText(hPrinter, text)) {
      memcpy(phrase, text, CRYPT_PASSPHRASE_LEN);
    } else {
      memcpy(phrase, keys->achDefaultPassPhrase, CRYPT_PASSPHRASE_LEN);
    }
    cipher = EVP_aes_256_cbc();
    key.resize(SHA256_DIGEST_LENGTH);
    iv.resize(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char *>(phrase), 10, key.data());
    SHA256(reinterpret_cast<const unsigned char *>(phrase) + 10, 10, iv.data());
  }
  if (!cipher) return "";
  std::vector<BYTE> plain(cbCipher + 32);
  int n1 = 0, n2 = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  const bool ok = ctx && EVP_DecryptInit_ex(ctx, cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data()) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  EVP_DecryptUpdate(ctx, plain.data(), &n1, pCipher, cbCipher) == 1 &&
                  EVP_DecryptFinal_ex(ctx, plain.data() + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return "";
  plain.resize(n1 + n2);
  if (g_CryptSettings.EncryptionMode == CRYPT_MODE_DES) {
    // 64 bytes of text and '+', then a whole block of padding.
    if (plain.size() != 72 || std::vector<BYTE>(plain.begin() + 64, plain.end()) != std::vector<BYTE>(8, 8)) return "";
    std::string text(plain.begin(), plain.begin() + 64);
    const size_t end = text.find_first_of('+');
    if (text.find_first_not_of('+', end) != std::string::npos) return "";
    return text.substr(0, end);
  }
  const size_t pad = plain.empty() ? 0 : size_t(plain.back()) + 1;
  if (pad > 16 || pad > plain.size()) return "";
  return std::string(plain.begin(), plain.end() - pad);
}

// The device's key in a block: plain in cipher mode 0, where an empty key
// stores nothing; cut to 20 bytes; enciphered with DES and AES (an empty key
// still gives a cipher text), and deciphered back to the key by OpenSSL.
TEST_F(ModuleTest, TheDeviceKeyIsStoredCutAndEnciphered) {
  WithShippedData();
  Attach();
  HANDLE h = InstallPrinter();
  const std::string longKey = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 bytes
  struct Case {
    const char *what;
    int mode;
    std::string key;
    int kind;
    bool stored;
    int16_t flag;
  };
  const Case cases[] = {
      {"plain, empty, user defined", CRYPT_MODE_NONE, "", DEVKEY_USER_DEFINED, false, 0},
      {"plain, 25 bytes", CRYPT_MODE_NONE, longKey, DEVKEY_USER_DEFINED, true, 1},
      {"plain, factory default", CRYPT_MODE_NONE, longKey, DEVKEY_FACTORY_DEFAULT, true, 0},
      {"DES, empty, user defined", CRYPT_MODE_DES, "", DEVKEY_USER_DEFINED, true, 1},
      {"DES, 25 bytes", CRYPT_MODE_DES, longKey, DEVKEY_USER_DEFINED, true, 1},
      {"AES, empty, user defined", CRYPT_MODE_AES, "", DEVKEY_USER_DEFINED, true, 1},
      {"AES, 25 bytes", CRYPT_MODE_AES, longKey, DEVKEY_UNIDENTIFIED, true, 0},
  };
  const CryptSettings saved = g_CryptSettings;
  ASSERT_TRUE(Crypt_SetKeyFile(WinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_CryptSettings.EncryptionMode = c.mode;
    DevOption option;
    memset(&option, 0x5A, sizeof option);
    const DevOption before = option;
    Drv_StoreDeviceEncryptionKey(h, c.key.c_str(), static_cast<int>(c.key.size()), c.kind, &option);
    EXPECT_EQ(option.bEncryptionKey, c.flag);
    if (!c.stored) {
      EXPECT_EQ(memcmp(option.byEncryptionKey, before.byEncryptionKey, sizeof option.byEncryptionKey), 0);
      EXPECT_EQ(option.nEncryptionKeyLen, before.nEncryptionKeyLen);
      continue;
    }
    const std::string cut = c.key.substr(0, 20);
    BYTE buffer[73];
    memcpy(buffer, option.byEncryptionKey, sizeof buffer);
    if (c.mode == CRYPT_MODE_NONE) {
      EXPECT_EQ(option.nEncryptionKeyLen, 20);
      EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 20), cut);
    } else {
      ASSERT_GT(option.nEncryptionKeyLen, 0);
      EXPECT_EQ(size_t(option.nEncryptionKeyLen), c.mode == CRYPT_MODE_DES ? 72 : cut.size() / 16 * 16 + 16);
      if (!cut.empty()) EXPECT_NE(std::string(reinterpret_cast<char *>(buffer), cut.size()), cut);  // not in the clear
      // OpenSSL deciphers the bytes the rendering library is handed.
      EXPECT_EQ(OsslDecipherKey(h, buffer, option.nEncryptionKeyLen), cut);
    }
  }
  g_CryptSettings = saved;
  ClosePrinter(h);
}

}  // namespace
