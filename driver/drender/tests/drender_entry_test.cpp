// The rendering library's entry: the hook table export, the shared device data
// and its reference count, and the device-record check of the hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/engine_log.h>
#include <standin/paths.h>

#include "crypt_text.h"
#include "drender.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// Expected rows of the hook table, in order.
constexpr uint64_t kHookIndexes[32] = {8,  0,  7,  1,  2,  3,  4,  18, 20, 19, 68, 69, 23, 37, 12, 17,
                                       15, 16, 31, 14, 35, 33, 32, 34, 57, 58, 26, 27, 28, 43, 49, 24};

TEST(DrenderLibrary, LoadsByItsWindowsPathAndHandsOutTheHookTable) {
  std::u16string path = TestBinDirWin() + u"tavlin_x.dll";  // found whatever the case of its name
  HMODULE hModule = LoadLibraryW(path.c_str());
  ASSERT_NE(hModule, nullptr) << GetLastError();
  auto pfn = reinterpret_cast<PFN_QueryFunctionTblPtr>(GetProcAddress(hModule, "QueryFunctionTblPtr"));
  ASSERT_NE(pfn, nullptr);
  EXPECT_EQ(GetProcAddress(hModule, "Pdev_AcquireDeviceData"), nullptr);  // internals stay hidden

  EXPECT_EQ(pfn(nullptr, 0), 32u);
  EXPECT_EQ(pfn(nullptr, 5), 32u);

  DrvHookRow rows[40];
  memset(rows, 0xAB, sizeof(rows));
  SetLastError(0);
  EXPECT_EQ(pfn(rows, 31), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER_LEVEL));
  EXPECT_EQ(rows[0].iFunc, 0xABABABABABABABABull);  // nothing copied

  EXPECT_EQ(pfn(rows, 40), 32u);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(rows[i].iFunc, kHookIndexes[i]) << "row " << i;
    EXPECT_NE(rows[i].pfn, nullptr) << "row " << i;
  }
  EXPECT_EQ(rows[32].iFunc, 0xABABABABABABABABull);  // rows beyond 32 untouched
  EXPECT_TRUE(FreeLibrary(hModule));
}

TEST(DrenderLibrary, RefusesToLoadWithoutItsDeviceDescription) {
  // A copy of the library in a folder without TAVLIN_D.XDT.
  std::string dir = std::string(::testing::TempDir()) + "/drender_no_xdt_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(TestBinDir() + "/TAVLIN_X.DLL", dir + "/TAVLIN_X.DLL",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(LoadLibraryW(WinPath(dir + "/TAVLIN_X.DLL").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  std::filesystem::remove_all(dir);
}

// The module-wide state driven directly: a fixture folder holds the device
// description and the module whose path the library takes as its own.
class DeviceDataTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    // Any library serves as the module whose folder holds the data.
    self_ = LoadLibraryCopy(DoublePath("TAVLIN_U.DLL"), dir_ + "/SELF.DLL");
    ASSERT_NE(self_, nullptr);
    g_Drender = {};
    g_pDeviceOptionTable = nullptr;
    Dom_InitDefaultDevOption();
    g_Drender.hModule = self_;
    g_Drender.nDefaultPaperId = -1;
    lstrcpynW(g_Drender.szCompanyName, DRENDER_DEFAULT_COMPANY, 128);
    unsetenv("TAVLIN_TEST_DEFAULT_PAPER_KEY");
  }
  void TearDown() override {
    while (g_Drender.nRefCount > 0) Pdev_ReleaseDeviceData();
    if (self_) FreeLibrary(self_);
    StandinTest::TearDown();
  }
  void WriteData(const std::string &source) { ASSERT_TRUE(WriteXdtFixture(dir_ + "/TAVLIN_D.XDT", source)); }
  void AddUserInterfaceLibrary(const char *pszKey) {
    std::filesystem::copy_file(DoublePath("TAVLIN_U.DLL"), dir_ + "/TAVLIN_U.DLL",
                               std::filesystem::copy_options::overwrite_existing);
    setenv("TAVLIN_TEST_DEFAULT_PAPER_KEY", pszKey, 1);
  }
  BOOL Attach() { return DllMain(self_, DLL_PROCESS_ATTACH, nullptr); }
  std::u16string Company() const { return g_Drender.szCompanyName; }

  std::string dir_;
  HMODULE self_ = nullptr;
};

constexpr char kPapers[] =
    "section PaperSize records PaperSizeRecord\n"
    "  record Letter\n    Key = Letter\n    PaperId = 1\n  end\n"
    "  record A4\n    Key = A4\n    PaperId = 9\n  end\n"
    "  record A3\n    Key = A3\n    PaperId = 8\n  end\n"
    "  default A3\n"
    "end\n";

TEST_F(DeviceDataTest, ReferenceCountFollowsAttachEnablesAndDetach) {
  WriteData(kPapers);
  ASSERT_TRUE(Attach());
  EXPECT_EQ(g_Drender.nRefCount, 1);
  ASSERT_NE(g_Drender.pModel, nullptr);

  ASSERT_TRUE(Pdev_AcquireDeviceData());  // two device records enabled
  ASSERT_TRUE(Pdev_AcquireDeviceData());
  EXPECT_EQ(g_Drender.nRefCount, 3);

  EXPECT_TRUE(DllMain(self_, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(g_Drender.nRefCount, 2);
  EXPECT_NE(g_Drender.pModel, nullptr);  // still held by the devices

  Pdev_ReleaseDeviceData();
  EXPECT_NE(g_Drender.pModel, nullptr);
  Pdev_ReleaseDeviceData();  // the second disable frees the data
  EXPECT_EQ(g_Drender.nRefCount, 0);
  EXPECT_EQ(g_Drender.pModel, nullptr);
}

TEST_F(DeviceDataTest, AttachFailsWithoutTheDeviceDescriptionAndKeepsNothing) {
  EXPECT_FALSE(Attach());
  EXPECT_EQ(g_Drender.nRefCount, 0);
  EXPECT_EQ(g_Drender.pModel, nullptr);

}

TEST_F(DeviceDataTest, DefaultPaperFromTheLocaleKeyOrTheSectionDefault) {
  struct {
    const char *key;  // null: no user-interface library beside the module
    int16_t expected;
  } cases[] = {{nullptr, 8}, {"letter", 1}, {"A4", 9}, {"Tabloid", 8}, {"", 8}};
  WriteData(kPapers);
  for (const auto &c : cases) {
    if (c.key) AddUserInterfaceLibrary(c.key);
    g_Drender.nDefaultPaperId = -1;
    ASSERT_TRUE(Pdev_AcquireDeviceData());
    EXPECT_EQ(g_Drender.nDefaultPaperId, c.expected) << (c.key ? c.key : "(no library)");
    Pdev_ReleaseDeviceData();
  }
}

TEST_F(DeviceDataTest, DefaultPaperStaysUnsetWithoutPaperSizes) {
  WriteData("section DevInfo table\n  PrintRate = 45\nend\n");
  ASSERT_TRUE(Attach());
  EXPECT_EQ(g_Drender.nDefaultPaperId, -1);
}

TEST_F(DeviceDataTest, VendorNameReplacesTheCompanyName) {
  struct {
    const char *rows;
    const char16_t *expected;
  } cases[] = {
      {"  vendorname = \"Acme Imaging\"\n", u"Acme Imaging"},
      {"  VendorNameX = Other\n  Vendor = Other\n", DRENDER_DEFAULT_COMPANY},
      {"  VendorName = First\n  VendorName = Last\n", u"Last"},
      {"  VendorName = \"Caf\\u00e9 Print\"\n", u"Caf\u00e9 Print"},
  };
  for (const auto &c : cases) {
    lstrcpynW(g_Drender.szCompanyName, DRENDER_DEFAULT_COMPANY, 128);
    WriteData(std::string(kPapers) + "section RegistryKeySetting table 32 256\n" + c.rows + "end\n");
    ASSERT_TRUE(Pdev_AcquireDeviceData());
    EXPECT_EQ(Company(), std::u16string(c.expected)) << c.rows;
    Pdev_ReleaseDeviceData();
  }
  // A name of 255 characters keeps its first 127.
  WriteData(std::string(kPapers) + "section RegistryKeySetting table 32 256\n  VendorName = " + std::string(255, 'n') +
            "\nend\n");
  ASSERT_TRUE(Pdev_AcquireDeviceData());
  EXPECT_EQ(Company(), std::u16string(127, u'n'));
  Pdev_ReleaseDeviceData();
}

TEST_F(DeviceDataTest, AttachReadsTheCredentialCipherSettings) {
  Crypt_ResetEncryptionSettings();
  WriteData(std::string(kPapers) +
            "section UI_Encryption table\n  Encryption = AES\n  EncKeyID = 6\n  ModelID = 2\nend\n");
  ASSERT_TRUE(Attach());
  EXPECT_EQ(g_CryptSettings.EncryptionMode, CRYPT_MODE_AES);
  EXPECT_EQ(g_CryptSettings.nKeyId, 6);
  EXPECT_EQ(g_CryptSettings.nModelId, 2);
  Crypt_ResetEncryptionSettings();
}

TEST_F(DeviceDataTest, CompanyNameSurvivesAReloadWithoutVendorName) {
  WriteData(std::string(kPapers) + "section RegistryKeySetting table 32 256\n  VendorName = Earlier\nend\n");
  ASSERT_TRUE(Attach());
  DllMain(self_, DLL_PROCESS_DETACH, nullptr);
  ASSERT_EQ(g_Drender.pModel, nullptr);
  WriteData(kPapers);
  ASSERT_TRUE(Pdev_AcquireDeviceData());
  EXPECT_EQ(Company(), u"Earlier");
}

// An installable option with its values; the file's own record layout.
constexpr char kDeviceOptions[] =
    "layout DrenderTestOptionEntry 28\n  str Key @0\n  wstr Text @8\nend\n"
    "section DeviceOption records DrenderTestOptionEntry\n"
    "  record\n    Key = OpDuplex\n    Text = \"Duplex unit\"\n  end\nend\n"
    "section OpDuplex items\n  DisOpDuplex = \"Not installed\"\n  EnaOpDuplex = \"Installed\"\n"
    "  default EnaOpDuplex\nend\n";

TEST_F(DeviceDataTest, DeviceOptionTableIsSharedDataAndTheLibrarysTable) {
  WriteData(std::string(kPapers) + kDeviceOptions);
  ASSERT_TRUE(Attach());
  ASSERT_NE(g_Drender.pDeviceOptions, nullptr);
  EXPECT_EQ(g_pDeviceOptionTable, g_Drender.pDeviceOptions);
  EXPECT_STREQ(g_Drender.pDeviceOptions[0].szKey, "OpDuplex");
  EXPECT_EQ(g_DefaultDevOption.nOptionCount, 1);
  DevOption block = g_DefaultDevOption;
  EXPECT_TRUE(Dev_IsDeviceOptionValue(&block, g_Drender.pDeviceOptions, "OpDuplex", "EnaOpDuplex"));
  EXPECT_EQ(Dev_SetDeviceOptionValue(&block, nullptr, "OpDuplex", "DisOpDuplex"), 1);
  EXPECT_EQ(block.nOptionValue[0], 0);

  DllMain(self_, DLL_PROCESS_DETACH, nullptr);
  EXPECT_EQ(g_Drender.pDeviceOptions, nullptr);
  EXPECT_EQ(g_pDeviceOptionTable, nullptr);
}

// A model without a DeviceOption section offers no device options; that is
// no reason to refuse the library.
TEST_F(DeviceDataTest, WithoutDeviceOptionSectionTheDataLoadsWithoutOptions) {
  WriteData(kPapers);
  ASSERT_TRUE(Attach());
  EXPECT_NE(g_Drender.pModel, nullptr);
  EXPECT_EQ(g_Drender.pDeviceOptions, nullptr);
  EXPECT_EQ(g_pDeviceOptionTable, nullptr);
  EXPECT_EQ(g_DefaultDevOption.nOptionCount, 0);
}

// A DeviceOption section whose table cannot be built fails the load and
// leaves nothing behind.
TEST_F(DeviceDataTest, AnOptionWithoutItsValuesFailsTheAttach) {
  WriteData(std::string(kPapers) +
            "layout DrenderTestOptionEntry 28\n  str Key @0\n  wstr Text @8\nend\n"
            "section DeviceOption records DrenderTestOptionEntry\n"
            "  record\n    Key = OpDuplex\n  end\n  record\n    Key = OpHDD\n  end\nend\n"
            "section OpDuplex items\n  DisOpDuplex = \"Not installed\"\nend\n");
  EXPECT_FALSE(Attach());
  EXPECT_EQ(g_Drender.nRefCount, 0);
  EXPECT_EQ(g_Drender.pModel, nullptr);
  EXPECT_EQ(g_Drender.pDeviceOptions, nullptr);
  EXPECT_EQ(g_pDeviceOptionTable, nullptr);
  EXPECT_FALSE(Pdev_AcquireDeviceData());  // a device enable fails the same way
  EXPECT_EQ(g_Drender.nRefCount, 0);
}

// A device record image with both signatures and its size.
std::unique_ptr<PDEV> ValidRecord() {
  auto pdev = std::make_unique<PDEV>();
  memset(pdev.get(), 0, sizeof(PDEV));
  pdev->wSignature = PDEV_SIGNATURE;
  pdev->dwSize = PDEV_SIZE;
  pdev->wSignature2 = PDEV_SIGNATURE;
  return pdev;
}

TEST(DeviceRecordCheck, BothSignaturesAndTheSize) {
  auto good = ValidRecord();
  EXPECT_TRUE(Pdev_IsValid(good.get()));
  EXPECT_FALSE(Pdev_IsValid(nullptr));
  for (int damage = 0; damage < 3; ++damage) {
    auto bad = ValidRecord();
    if (damage == 0) bad->wSignature = 0x8941;
    if (damage == 1) bad->dwSize = PDEV_SIZE - 1;
    if (damage == 2) bad->wSignature2 = 0;
    EXPECT_FALSE(Pdev_IsValid(bad.get())) << damage;
  }
}

extern "C" BOOL DrvBitBlt(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, RECTL *, POINTL *, POINTL *,
                          BRUSHOBJ *, POINTL *, ROP4);
extern "C" BOOL DrvStartPage(SURFOBJ *);

// What each hook does with a record that fails the check.
TEST(DeviceRecordCheck, HooksWithAnInvalidRecord) {
  auto bad = ValidRecord();
  bad->wSignature2 = 0x1234;
  SURFOBJ surface = {};
  surface.dhpdev = reinterpret_cast<DHPDEV>(bad.get());

  DrvHookRow rows[32];
  ASSERT_EQ(QueryFunctionTblPtr(rows, 32), 32u);
  auto hook = [&rows](uint64_t index) {
    for (const DrvHookRow &row : rows)
      if (row.iFunc == index) return row.pfn;
    return static_cast<void *>(nullptr);
  };

  Standin_EngResetCalls();
  EXPECT_TRUE(DrvBitBlt(&surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        0xCCCC));
  EXPECT_EQ(Standin_EngCallCount("EngBitBlt"), 1u);

  typedef BOOL (*PFN_Surface)(SURFOBJ *);
  SetLastError(0);
  EXPECT_FALSE(reinterpret_cast<PFN_Surface>(hook(INDEX_DrvStartPage))(&surface));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(reinterpret_cast<PFN_Surface>(hook(INDEX_DrvSendPage))(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  typedef BOOL (*PFN_Paint)(SURFOBJ *, CLIPOBJ *, BRUSHOBJ *, POINTL *, MIX);
  SetLastError(0);
  EXPECT_FALSE(reinterpret_cast<PFN_Paint>(hook(INDEX_DrvPaint))(&surface, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), 0u);  // no error for the path hooks

  typedef BOOL (*PFN_TextOut)(SURFOBJ *, STROBJ *, FONTOBJ *, CLIPOBJ *, RECTL *, RECTL *, BRUSHOBJ *, BRUSHOBJ *,
                              POINTL *, MIX);
  reinterpret_cast<PFN_TextOut>(hook(INDEX_DrvTextOut))(&surface, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(Standin_EngCallCount("EngTextOut"), 1u);

  typedef ULONG (*PFN_Escape)(SURFOBJ *, ULONG, ULONG, PVOID, ULONG, PVOID);
  SetLastError(0);
  EXPECT_EQ(reinterpret_cast<PFN_Escape>(hook(INDEX_DrvEscape))(&surface, 1, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  typedef LONG (*PFN_FontData)(DHPDEV, FONTOBJ *, ULONG, HGLYPH, GLYPHDATA *, PVOID, ULONG);
  SetLastError(0);
  EXPECT_EQ(reinterpret_cast<PFN_FontData>(hook(INDEX_DrvQueryFontData))(surface.dhpdev, nullptr, 0, 0, nullptr,
                                                                         nullptr, 0),
            static_cast<LONG>(FD_ERROR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  typedef HSURF (*PFN_EnableSurface)(DHPDEV);
  SetLastError(0);
  EXPECT_EQ(reinterpret_cast<PFN_EnableSurface>(hook(INDEX_DrvEnableSurface))(surface.dhpdev), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  typedef BOOL (*PFN_Reset)(DHPDEV, DHPDEV);
  auto good = ValidRecord();
  EXPECT_FALSE(reinterpret_cast<PFN_Reset>(hook(INDEX_DrvResetPDEV))(reinterpret_cast<DHPDEV>(good.get()),
                                                                      surface.dhpdev));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
