// A machine with the driver's files in a folder of the test's own and one
// printer of the driver, and the printer interface library loaded from that
// folder by its Windows path with the exports bound by name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winddiui.h>
#include <win/winspool.h>

#include "oemdev.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xdt_fixture.h"

inline constexpr char16_t kDriverName[] = u"ZT7210 PCL XL";
inline constexpr char16_t kPrinterName[] = u"P1";

typedef int (*PFN_UdcResetSelfDMode)(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);
typedef int (*PFN_UiDouble_Calls)(const char *name);
typedef HANDLE (*PFN_UiDouble_LastPrinter)(void);
typedef BOOL (*PFN_UiDouble_LastHadDevDMode)(void);

// Which user-interface library lies beside the printer interface.
enum class Ui { Full, Minimal, None };
// The device description: the shipped one, a fixture, or none.
struct Data {
  bool present = true;
  const char *fixtureSource = nullptr;
};

class PrinterInterfaceTest : public StandinTest {
 protected:

  void SetUp() override {
    StandinTest::SetUp();
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    unsetenv("UI_DOUBLE_RESET_RESULT");
  }
  void TearDown() override {
    if (hC_) FreeLibrary(hC_);
    hC_ = nullptr;
    unsetenv("UI_DOUBLE_RESET_RESULT");
    StandinTest::TearDown();
  }

  static std::string UiDoublePath(Ui ui) {
    return std::string(DUICORE_DOUBLES_DIR) + (ui == Ui::Full ? "/full" : "/minimal") + "/TAVLIN_U.DLL";
  }

  // Copies the files, installs the driver (under driverName) and the printer,
  // and loads TAVLIN_C. The test runs as an administrator.
  void Install(Ui ui = Ui::Full, Data data = {}, const std::u16string &driverName = kDriverName) {
    namespace fs = std::filesystem;
    fs::copy_file(TestBinDir() + "/TAVLIN_C.DLL", dir_ + "/TAVLIN_C.DLL", fs::copy_options::overwrite_existing);
    if (ui != Ui::None)
      fs::copy_file(UiDoublePath(ui), dir_ + "/TAVLIN_U.DLL", fs::copy_options::overwrite_existing);
    if (data.present) {
      if (data.fixtureSource) ASSERT_TRUE(WriteXdtFixture(dir_ + "/TAVLIN_D.XDT", data.fixtureSource));
      else fs::copy_file(TestBinDir() + "/TAVLIN_D.XDT", dir_ + "/TAVLIN_D.XDT", fs::copy_options::overwrite_existing);
    }
    Standin_SetAdministrator(TRUE);
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(WinPath(dir_).c_str()));
    AddDriver(driverName);
    AddPrinter(kPrinterName, driverName);
    Load();
  }

  // The deliverables' folder as built, with the real user-interface library:
  // the driver installed from there and TAVLIN_C loaded from there. False when
  // the user-interface library is not built.
  bool InstallShipped(const std::u16string &driverName = kDriverName) {
    if (!std::filesystem::exists(TestBinDir() + "/TAVLIN_U.DLL")) return false;
    dir_ = TestBinDir();
    Standin_SetAdministrator(TRUE);
    EXPECT_TRUE(Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()));
    AddDriver(driverName);
    AddPrinter(kPrinterName, driverName);
    Load();
    return true;
  }

  void AddDriver(const std::u16string &driverName) { ASSERT_TRUE(AddPackageDriver(driverName)); }

  void AddPrinter(const std::u16string &name, const std::u16string &driverName) {
    HANDLE h = AddPackagePrinter(name, driverName);
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
  }

  void Load() {
    hC_ = LoadLibraryW(WinPath(dir_ + "/TAVLIN_C.DLL").c_str());
    ASSERT_NE(hC_, nullptr) << GetLastError();
    Bind(convert_, "DrvConvertDevMode");
    Bind(caps_, "DrvDeviceCapabilities");
    Bind(docProps_, "DrvDocumentProperties");
    Bind(advProps_, "DrvAdvancedDocumentProperties");
    Bind(event_, "DrvPrinterEvent");
    Bind(upgrade_, "DrvUpgradePrinter");
    Bind(query_, "DevQueryPrint");
    Bind(queryEx_, "DevQueryPrintEx");
    Bind(profile_, "DrvQueryColorProfile");
    Bind(reset_, "_UdcResetSelfDMode");
  }

  template <class T>
  void Bind(T &slot, const char *name) {
    slot = reinterpret_cast<T>(GetProcAddress(hC_, name));
    ASSERT_NE(slot, nullptr) << name;
  }

  // The user-interface library TAVLIN_C loaded beside itself.
  HMODULE UiModule() {
    HMODULE h = GetModuleHandleW(WinPath(dir_ + "/TAVLIN_U.DLL").c_str());
    EXPECT_NE(h, nullptr);
    return h;
  }
  int UiCalls(const char *name) {
    auto pfn = reinterpret_cast<PFN_UiDouble_Calls>(GetProcAddress(UiModule(), "UiDouble_Calls"));
    return pfn ? pfn(name) : -1;
  }

  HANDLE Open(ACCESS_MASK access = 0) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &h, access ? &defaults : nullptr)) << GetLastError();
    return h;
  }

  LPWSTR Name() { return const_cast<LPWSTR>(kPrinterName); }

  // The driver's default DEVMODE of the printer (CDM_DRIVER_DEFAULT).
  std::vector<BYTE> DriverDefault() {
    std::vector<BYTE> out(sizeof(DriverDevMode));
    LONG cb = static_cast<LONG>(out.size());
    EXPECT_TRUE(convert_(Name(), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &cb, CDM_DRIVER_DEFAULT))
        << GetLastError();
    return out;
  }

  // Printer data as raw bytes; empty with *pError set when it cannot be read.
  std::vector<BYTE> PrinterData(LPCWSTR name, DWORD *pError = nullptr) {
    HANDLE h = Open();
    DWORD type = 0, cb = 0;
    DWORD error = GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, nullptr, 0, &cb);
    std::vector<BYTE> data;
    if (error == ERROR_MORE_DATA || error == ERROR_SUCCESS) {
      data.resize(cb);
      error = GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, data.data(), cb, &cb);
      if (error != ERROR_SUCCESS) data.clear();
    }
    if (pError) *pError = error;
    ClosePrinter(h);
    return data;
  }
  void SetPrinterData(LPCWSTR name, DWORD type, const void *data, DWORD cb) {
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(name), type, static_cast<BYTE *>(const_cast<void *>(data)), cb),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(h);
  }

  static OEMDEV *OemDevOf(std::vector<BYTE> &dm) { return reinterpret_cast<OEMDEV *>(dm.data() + 224); }
  static DEVMODEW *PublicOf(std::vector<BYTE> &dm) { return reinterpret_cast<DEVMODEW *>(dm.data()); }
  static DWORD SignatureOf(const std::vector<BYTE> &dm) {
    DWORD sig = 0;
    memcpy(&sig, dm.data() + 10808, sizeof(sig));
    return sig;
  }

  std::string dir_;
  HMODULE hC_ = nullptr;
  PFN_DrvConvertDevMode convert_ = nullptr;
  PFN_DrvDeviceCapabilities caps_ = nullptr;
  PFN_DrvDocumentProperties docProps_ = nullptr;
  PFN_DrvAdvancedDocumentProperties advProps_ = nullptr;
  PFN_DrvPrinterEvent event_ = nullptr;
  PFN_DrvUpgradePrinter upgrade_ = nullptr;
  PFN_DevQueryPrint query_ = nullptr;
  PFN_DevQueryPrintEx queryEx_ = nullptr;
  PFN_DrvQueryColorProfile profile_ = nullptr;
  PFN_UdcResetSelfDMode reset_ = nullptr;
};
