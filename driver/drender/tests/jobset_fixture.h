// A machine with the driver installed from the deliverables' folder and the
// rendering library's module-wide data loaded from there: the library's
// shared model is the shipped one, and TAVLIN_C with the user-interface
// library lies beside the module, as on a printer host. Tests add printers as
// the administrator.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "drender.h"
#include "oemdev.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"

inline constexpr char16_t kJobsetDriver[] = u"ZT7210 PCL XL";
inline constexpr char16_t kJobsetPrinter[] = u"P1";

class RenderSettingsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_SetAdministrator(TRUE);
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()));
    ASSERT_TRUE(AddPackageDriver(kJobsetDriver));

    hX_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_X.DLL").c_str());
    ASSERT_NE(hX_, nullptr) << GetLastError();
    g_Drender = {};
    g_pDeviceOptionTable = nullptr;
    Dom_InitDefaultDevOption();
    g_Drender.hModule = hX_;
    g_Drender.nDefaultPaperId = -1;
    ASSERT_TRUE(Pdev_AcquireDeviceData());
    ASSERT_NE(g_Drender.pModel, nullptr);
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
    while (g_Drender.nRefCount > 0) Pdev_ReleaseDeviceData();
    if (hX_) FreeLibrary(hX_);
    StandinTest::TearDown();
  }

  // Adds a printer of the driver (on LPT1:), with the DEVMODE given or none.
  void AddPrinter(const std::u16string &name, const DEVMODEW *pDevMode = nullptr) {
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name.c_str());
    info.pPortName = const_cast<LPWSTR>(u"LPT1:");
    info.pDriverName = const_cast<LPWSTR>(kJobsetDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    info.pDevMode = const_cast<DEVMODEW *>(pDevMode);
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(h, nullptr) << GetLastError();
    ClosePrinter(h);
  }

  // An open handle with every right, closed at the end of the test.
  HANDLE Open(const std::u16string &name = kJobsetPrinter) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &defaults)) << GetLastError();
    if (h) handles_.push_back(h);
    return h;
  }

  void SetData(HANDLE h, LPCWSTR name, const void *data, DWORD cb) {
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_BINARY,
                              static_cast<BYTE *>(const_cast<void *>(data)), cb),
              DWORD(ERROR_SUCCESS));
  }

  // The printer interface's defaults for a printer, signed and checksummed,
  // as a printer host stores them.
  std::vector<BYTE> DefaultBlock(const std::u16string &name = kJobsetPrinter) {
    typedef int (*PFN_Reset)(JobSettings *, HANDLE, LPCWSTR);
    std::vector<BYTE> block(sizeof(JobSettings));
    HMODULE hC = LoadLibraryW((TestBinDirWin() + u"TAVLIN_C.DLL").c_str());
    EXPECT_NE(hC, nullptr);
    if (!hC) return block;
    auto pfn = reinterpret_cast<PFN_Reset>(GetProcAddress(hC, "_UdcResetSelfDMode"));
    EXPECT_NE(pfn, nullptr);
    auto *pSettings = reinterpret_cast<JobSettings *>(block.data());
    if (pfn) {
      EXPECT_NE(pfn(pSettings, nullptr, name.c_str()), 0);
    }
    FreeLibrary(hC);
    pSettings->DriverDM.dwSignature = DRIVERDEVMODE_SIGNATURE;
    Odm_StoreChecksum(&pSettings->DriverDM.OemDev);
    return block;
  }

  static JobSettings *Settings(std::vector<BYTE> &block) { return reinterpret_cast<JobSettings *>(block.data()); }

  HMODULE hX_ = nullptr;
  std::vector<HANDLE> handles_;
};
