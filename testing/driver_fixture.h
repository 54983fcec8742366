// Helpers for tests of the driver's libraries: device-description files by
// their POSIX paths, and libraries copied into a test's folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <win/windows.h>

#include "device_model.h"
#include "device_options.h"
#include "xdt_reader.h"

// The Windows path of a POSIX path (a test failure when it has none).
std::u16string WinPath(const std::string &posixPath);

// Opens a device-description file (a test failure and null when it cannot).
XdtFile *OpenXdtFile(const std::string &posixPath);

// The device description shipped in the deliverables' folder.
XdtFile *OpenShippedXdt();

// Copies the library at sourcePath to destPath and loads the copy; null (and
// a test failure) when it cannot. The copy's folder is the module's folder.
HMODULE LoadLibraryCopy(const std::string &sourcePath, const std::string &destPath);

// Registers the package's driver under driverName (TAVLIN_X.DLL, TAVLIN_D.XDT
// and TAVLIN_C.DLL in the printer-driver directory); false and a test
// failure when the spooler refuses it. The caller is an administrator.
bool AddPackageDriver(const std::u16string &driverName);

// Adds a printer of driverName on LPT1: with the "winprint" processor: the
// handle AddPrinterW gave, or null and a test failure.
HANDLE AddPackagePrinter(const std::u16string &printerName, const std::u16string &driverName);

// A test double of a sibling library (TAVLIN_U.DLL, TAVLIN_F.DLL ...).
std::string DoublePath(const char *pszFileName);

// Every byte of a model's blocks as they were allocated (each list whole,
// however its rows end), its fields and rows without the lists' addresses,
// then the input-tray table a load completes: alike for two models when one
// is what the other is, byte for byte.
std::vector<uint8_t> ModelBlockBytes(const DeviceModel &model);

// The same for a device-option table, then the option count and default
// value indexes of the built-in default device-option block.
std::vector<uint8_t> OptionBlockBytes(const DeviceOptionRow *pTable);
