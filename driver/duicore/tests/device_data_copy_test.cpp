// The device data the printer interface library read at its attach, copied by
// a library beside it instead of a read of the file: the same bytes as the
// read, and nothing copied when the file is not in the state the library read
// or another library would read it otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <win/windows.h>

#include "device_data_copy.h"
#include "device_lists.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// A small description with device options, with these FeatureSetting rows.
std::string Description(const std::string &featureRows) {
  return "section FeatureSetting table\n  Staple = Enable\n" + featureRows +
         "end\n"
         "section DeviceOption records DeviceOptionRecord\n"
         "  record\n    Key = OpDuplex\n    Text = \"Duplex Unit\"\n  end\n"
         "end\n"
         "section OpDuplex items\n"
         "  DisOpDuplex = \"Not installed\"\n  EnaOpDuplex = \"Installed\"\n  default EnaOpDuplex\n"
         "end\n";
}

constexpr DWORD kSentinel = 0xABCD;

class DeviceDataCopyTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    path_ = dir_ + "/TAVLIN_D.XDT";
    // The library that asks: a user-interface library double beside them.
    hAsking_ = LoadLibraryCopy(std::string(DUICORE_DOUBLES_DIR) + "/full/TAVLIN_U.DLL", dir_ + "/TAVLIN_U.DLL");
  }
  void TearDown() override {
    if (hC_) FreeLibrary(hC_);
    if (hAsking_) FreeLibrary(hAsking_);
    StandinTest::TearDown();
  }
  // The printer interface library loaded beside the description: its attach reads it.
  void LoadInterface() {
    const std::string path = dir_ + "/TAVLIN_C.DLL";
    if (!std::filesystem::exists(path)) std::filesystem::copy_file(TestBinDir() + "/TAVLIN_C.DLL", path);
    hC_ = LoadLibraryW(WinPath(path).c_str());
    ASSERT_NE(hC_, nullptr);
  }
  // What the asking library gets for the description as it now stands; the
  // last error stays as it was.
  BOOL Copy(DeviceDataCopy *pCopy) {
    XdtFile *pFile = OpenXdtFile(path_);
    if (!pFile) return FALSE;
    SetLastError(kSentinel);
    const BOOL bCopied = Dev_CopyLoadedDeviceData(hAsking_, pFile, pCopy);
    EXPECT_EQ(GetLastError(), kSentinel);
    Xdt_Close(pFile);
    return bCopied;
  }

  std::string dir_, path_;
  HMODULE hAsking_ = nullptr;
  HMODULE hC_ = nullptr;
};

TEST_F(DeviceDataCopyTest, ACopyHoldsTheBytesAReadOfTheFileMakes) {
  std::filesystem::copy_file(TestBinDir() + "/TAVLIN_D.XDT", path_);
  LoadInterface();
  XdtFile *pFile = OpenXdtFile(path_);
  ASSERT_NE(pFile, nullptr);
  DeviceModel *pRead = Dev_LoadDeviceModel(pFile);
  ASSERT_NE(pRead, nullptr);
  const std::vector<uint8_t> model = ModelBlockBytes(*pRead);
  DeviceOptionRow *pReadOptions = Dev_LoadDeviceOptions(pFile, pRead);
  ASSERT_NE(pReadOptions, nullptr);
  const std::vector<uint8_t> options = OptionBlockBytes(pReadOptions);
  Xdt_Close(pFile);
  // What the read left behind is not what the copy finds.
  Dev_ResetInputTrayTable();
  g_DefaultDevOption.nOptionCount = -1;
  std::fill(std::begin(g_DefaultDevOption.nOptionValue), std::end(g_DefaultDevOption.nOptionValue), 7);

  DeviceDataCopy copy = {};
  ASSERT_TRUE(Copy(&copy));
  ASSERT_NE(copy.pModel, nullptr);
  EXPECT_NE(copy.pModel, pRead);
  EXPECT_TRUE(ModelBlockBytes(*copy.pModel) == model);
  DeviceOptionRow *pTaken = Dev_TakeCopiedDeviceOptions(copy);
  ASSERT_NE(pTaken, nullptr);
  EXPECT_TRUE(OptionBlockBytes(pTaken) == options);
  Dev_FreeDeviceOptions(pTaken);
  Dev_FreeDeviceModel(copy.pModel);
  Dev_FreeDeviceOptions(pReadOptions);
  Dev_FreeDeviceModel(pRead);
}

// Whether the description as it stands after the library's attach is copied.
TEST_F(DeviceDataCopyTest, OnlyTheStateOfTheFileTheLibraryReadIsCopied) {
  using namespace std::chrono_literals;
  const struct Case {
    const char *name;
    std::string featureRows;  // of the description the library reads
    void (*change)(const std::string &path, HMODULE *phC);
    bool copied;
  } cases[] = {
      {"unchanged", "", [](const std::string &, HMODULE *) {}, true},
      {"written since", "",
       [](const std::string &path, HMODULE *) {
         std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + 2s);
       },
       false},
      {"replaced by another file", "",
       [](const std::string &path, HMODULE *) {
         ASSERT_TRUE(WriteXdtFixture(path + ".new", Description("  Folding = Enable\n")));
         std::filesystem::rename(path + ".new", path);
       },
       false},
      {"the library unloaded", "",
       [](const std::string &, HMODULE *phC) {
         FreeLibrary(*phC);
         *phC = nullptr;
       },
       false},
      // Rows that libraries with other options, locales or Windows versions read otherwise.
      {"a smoothing of the Japanese locale", "  Smoothing = Enable_JALocale\n", [](const std::string &, HMODULE *) {},
       false},
      {"an enabled tab-paper feature", "  PPS_TabPaper = Enable\n", [](const std::string &, HMODULE *) {}, false},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(WriteXdtFixture(path_, Description(c.featureRows))) << c.name;
    LoadInterface();
    c.change(path_, &hC_);
    DeviceDataCopy copy = {};
    EXPECT_EQ(Copy(&copy) != FALSE, c.copied) << c.name;
    EXPECT_EQ(copy.pModel != nullptr, c.copied) << c.name;
    Dev_FreeDeviceOptions(copy.pOptions);
    Dev_FreeDeviceModel(copy.pModel);
    if (hC_) FreeLibrary(hC_);
    hC_ = nullptr;
  }
}

}  // namespace
