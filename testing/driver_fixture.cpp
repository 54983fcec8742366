/*
 * Helpers for the driver tests: path conversion, opening XDT files, loading a copied library,
 * installing a driver and printer through the spooler, and flattening the model and option blocks
 * into bytes that tests compare. Each helper reports failure through a gtest EXPECT and still
 * returns its result, so the test keeps running. The byte builders write each pointed-to block as
 * its GlobalSize followed by its bytes and null the pointer before appending the owning struct.
 * Equal contents at different addresses therefore give equal bytes.
 */
#include "testing/driver_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <standin/paths.h>
#include <win/winspool.h>

#include "device_lists.h"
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

// copy_file overwrites an existing destination, so repeated runs can reuse one path; the copy, not
// the source, is what gets loaded.
HMODULE LoadLibraryCopy(const std::string &sourcePath, const std::string &destPath) {
  std::error_code error;
  std::filesystem::copy_file(sourcePath, destPath, std::filesystem::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << sourcePath << " -> " << destPath << ": " << error.message();
  HMODULE hModule = LoadLibraryW(WinPath(destPath).c_str());
  EXPECT_NE(hModule, nullptr) << destPath << ": error " << GetLastError();
  return hModule;
}

std::string DoublePath(const char *pszFileName) { return std::string(TAVLIN_DOUBLES_DIR) + "/" + pszFileName; }

// A version-3 driver entry on the local spooler (null server) naming the package's fixed driver,
// data and configuration files.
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

// The returned printer handle belongs to the caller, who must close it with ClosePrinter.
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

namespace {

void AppendBytes(std::vector<uint8_t> &bytes, const void *p, size_t cb) {
  const auto *pBytes = static_cast<const uint8_t *>(p);
  bytes.insert(bytes.end(), pBytes, pBytes + cb);
}

// A block as allocated: its size and every byte; a mark for none.
void AppendBlock(std::vector<uint8_t> &bytes, const void *pBlock) {
  if (!pBlock) {
    bytes.push_back('-');
    return;
  }
  // Writing the size before the bytes keeps two adjacent blocks of different sizes from reading
  // the same.
  const SIZE_T cb = GlobalSize(const_cast<void *>(pBlock));
  AppendBytes(bytes, &cb, sizeof(cb));
  AppendBytes(bytes, pBlock, cb);
}

}  // namespace

std::vector<uint8_t> ModelBlockBytes(const DeviceModel &model) {
  std::vector<uint8_t> bytes;
  // The copy has every list pointer and MachineInfoList nulled, so its appended bytes carry only
  // the non-pointer fields.
  DeviceModel fields = model;
#define LIST(member)                \
  AppendBlock(bytes, model.member); \
  fields.member = nullptr;
  DEVICE_MODEL_LISTS(LIST)
#undef LIST
  fields.MachineInfoList = nullptr;
  AppendBytes(bytes, &fields, sizeof(fields));
  if (const MachineInfoRow *pRows = model.MachineInfoList) {
    // The row count comes from the block's size, e.g. 3 rows' worth of bytes gives 3.
    const size_t cRows = GlobalSize(const_cast<MachineInfoRow *>(pRows)) / sizeof(MachineInfoRow);
    AppendBytes(bytes, &cRows, sizeof(cRows));
    for (size_t i = 0; i < cRows; ++i) {
      MachineInfoRow row = pRows[i];
      AppendBlock(bytes, row.pEntries);
      row.pEntries = nullptr;
      AppendBytes(bytes, &row, sizeof(row));
    }
  }
  // The tray table is appended up to and including its terminating row, the one with an empty key.
  for (const InputTrayEntry *pTray = InputTrayTable;; ++pTray) {
    AppendBytes(bytes, pTray, sizeof(*pTray));
    if (!pTray->szKey[0]) break;
  }
  return bytes;
}

std::vector<uint8_t> OptionBlockBytes(const DeviceOptionRow *pTable) {
  std::vector<uint8_t> bytes;
  // A null table yields a count of 0 and no rows.
  const size_t cRows = pTable ? GlobalSize(const_cast<DeviceOptionRow *>(pTable)) / sizeof(DeviceOptionRow) : 0;
  AppendBytes(bytes, &cRows, sizeof(cRows));
  for (size_t i = 0; i < cRows; ++i) {
    DeviceOptionRow row = pTable[i];
    AppendBlock(bytes, row.pValues);
    row.pValues = nullptr;
    AppendBytes(bytes, &row, sizeof(row));
  }
  // The default option count and values are appended too, so the bytes also track
  // g_DefaultDevOption.
  AppendBytes(bytes, &g_DefaultDevOption.nOptionCount, sizeof(g_DefaultDevOption.nOptionCount));
  AppendBytes(bytes, g_DefaultDevOption.nOptionValue, sizeof(g_DefaultDevOption.nOptionValue));
  return bytes;
}
