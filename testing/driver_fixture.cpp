#include "testing/driver_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <standin/paths.h>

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
