// Helpers for tests of the driver's libraries: device-description files by
// their POSIX paths, and libraries copied into a test's folder.
#pragma once

#include <string>

#include <win/windows.h>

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
