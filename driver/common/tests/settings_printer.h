// A machine with the driver installed and printers that use it, for the tests
// of the settings code that reads a printer's data, forms and per-user keys.
// Call from a StandinTest: the printers live in the test's state folder.
#pragma once

#include <gtest/gtest.h>
#include <standin/control.h>
#include <win/windows.h>
#include <win/winreg.h>
#include <win/winspool.h>

#include <string>

#include "testing/standin_fixture.h"

inline constexpr char16_t kSettingsDriver[] = u"ZT7210 PCL XL";
inline constexpr char16_t kSettingsMonoDriver[] = u"ZT7210 PCL XL Mono";

// Installs a driver of that name (the caller becomes an administrator).
inline void InstallSettingsDriver(LPCWSTR pszDriver) {
  Standin_SetAdministrator(TRUE);
  ASSERT_TRUE(Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()));
  DRIVER_INFO_2W driver = {3,
                           const_cast<LPWSTR>(pszDriver),
                           nullptr,
                           const_cast<LPWSTR>(u"TAVLIN_X.DLL"),
                           const_cast<LPWSTR>(u"TAVLIN_D.XDT"),
                           const_cast<LPWSTR>(u"TAVLIN_C.DLL")};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
}

// Adds a printer on LPT1: with the driver and attributes.
inline void AddSettingsPrinter(LPCWSTR pszName, LPCWSTR pszDriver, DWORD dwAttributes = 0) {
  PRINTER_INFO_2W info = {};
  info.pPrinterName = const_cast<LPWSTR>(pszName);
  info.pPortName = const_cast<LPWSTR>(u"LPT1:");
  info.pDriverName = const_cast<LPWSTR>(pszDriver);
  info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
  info.Attributes = dwAttributes;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(h, nullptr) << GetLastError();
  ClosePrinter(h);
}

// Opens a printer with all rights (null and a test failure when it cannot).
inline HANDLE OpenSettingsPrinter(LPCWSTR pszName) {
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(pszName), &h, &all)) << GetLastError();
  return h;
}

inline void SetPrinterBinary(HANDLE h, LPCWSTR pszValue, const void *pData, DWORD cbData) {
  ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(pszValue), REG_BINARY, static_cast<LPBYTE>(const_cast<void *>(pData)),
                            cbData),
            static_cast<DWORD>(ERROR_SUCCESS));
}

// The per-user REG_DWORD "ExcelJobCtrl" of the printer's key below
// HKEY_CURRENT_USER.
inline void SetExcelJobCtrl(LPCWSTR pszCompany, LPCWSTR pszDriver, LPCWSTR pszPrinter, DWORD dwValue) {
  std::u16string path = std::u16string(u"Software\\") + pszCompany + u"\\" + pszDriver + u"\\" + pszPrinter;
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExW(hKey, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwValue), sizeof(dwValue)),
      ERROR_SUCCESS);
  RegCloseKey(hKey);
}
