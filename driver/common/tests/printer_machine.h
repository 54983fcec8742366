// A machine for the credential and address tests: an administrator, the
// driver installed, and printers added on given ports.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "testing/standin_fixture.h"

class PrinterMachineTest : public StandinTest {
 protected:
  static constexpr char16_t kDriver[] = u"ZT7210 PCL XL";

  void SetUp() override {
    StandinTest::SetUp();
    Standin_SetAdministrator(TRUE);
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()));
    DRIVER_INFO_2W driver = {3, const_cast<LPWSTR>(kDriver), nullptr, const_cast<LPWSTR>(u"TAVLIN_X.DLL"),
                             const_cast<LPWSTR>(u"TAVLIN_D.XDT"), const_cast<LPWSTR>(u"TAVLIN_C.DLL")};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
  }

  // A printer of the driver on an existing port.
  static bool AddPrinter(LPCWSTR name, LPCWSTR port, DWORD attributes = 0) {
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pPortName = const_cast<LPWSTR>(port);
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!h) return false;
    bool ok = true;
    if (attributes) {
      PRINTER_INFO_4W info4 = {nullptr, nullptr, attributes};
      ok = SetPrinterW(h, 4, reinterpret_cast<LPBYTE>(&info4), 0) != FALSE;
    }
    return ClosePrinter(h) && ok;
  }

  // Opens a printer with full access (null and a test failure when it cannot).
  static HANDLE OpenAll(LPCWSTR name) {
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &all)) << "error " << GetLastError();
    return h;
  }

  // Writes a REG_SZ value below HKEY_LOCAL_MACHINE, creating the key.
  static bool SetMachineText(const std::u16string &key, LPCWSTR value, const std::u16string &text) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
      return false;
    LSTATUS rc = RegSetValueExW(h, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
  }
};
