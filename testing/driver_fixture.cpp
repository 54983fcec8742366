#include "testing/driver_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <standin/paths.h>
#include <win/winspool.h>

#include "testing/standin_fixture.h"

std::u16string WinPath(const std::string &posixPath) {
  std::u16string winPath;
  EXPECT_TRUE(Standin_PosixPathToWin(posixPath.c_str(), winPath)) << posixPath;
  return winPath;
}

XdtFile *OpenXdtFile(const std::string &posixPath) {
  XdtFile *pFile = Xdt_Open(WinPath(posixPath).c_str());
  EXPECT_NE(pFile, nullptr) << posixPath;
  return pFile;
}

XdtFile *OpenShippedXdt() { return OpenXdtFile(TestBinDir() + "/TAVLIN_D.XDT"); }

HMODULE LoadLibraryCopy(const std::string &sourcePath, const std::string &destPath) {
  std::error_code error;
  std::filesystem::copy_file(sourcePath, destPath, std::filesystem::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << sourcePath << " -> " << destPath << ": " << error.message();
  HMODULE hModule = LoadLibraryW(WinPath(destPath).c_str());
  EXPECT_NE(hModule, nullptr) << destPath << ": error " << GetLastError();
  return hModule;
}

std::string DoublePath(const char *pszFileName) { return std::string(TAVLIN_DOUBLES_DIR) + "/" + pszFileName; }

bool AddPackageDriver(const std::u16string &driverName) {
  DRIVER_INFO_3W info = {};
  info.cVersion = SPOOLER_DRIVER_VERSION;
  info.pName = const_cast<LPWSTR>(driverName.c_str());
  info.pDriverPath = const_cast<LPWSTR>(u"TAVLIN_X.DLL");
  info.pDataFile = const_cast<LPWSTR>(u"TAVLIN_D.XDT");
  info.pConfigFile = const_cast<LPWSTR>(u"TAVLIN_C.DLL");
  const bool ok = AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
  EXPECT_TRUE(ok) << GetLastError();
  return ok;
}

HANDLE AddPackagePrinter(const std::u16string &printerName, const std::u16string &driverName) {
  PRINTER_INFO_2W info = {};
  info.pPrinterName = const_cast<LPWSTR>(printerName.c_str());
  info.pPortName = const_cast<LPWSTR>(u"LPT1:");
  info.pDriverName = const_cast<LPWSTR>(driverName.c_str());
  info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(h, nullptr) << GetLastError();
  return h;
}
