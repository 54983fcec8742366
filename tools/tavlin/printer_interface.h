// A printer of this machine opened by name together with the printer
// interface library of its driver (the driver's configuration file, loaded
// from the driver directory as the spooler loads it), for the subcommands
// that ask the driver about a printer.
#pragma once

#include <string>
#include <vector>

#include <win/windows.h>
#include <win/winspool.h>

#include "user_input.h"

class PrinterInterface {
 public:
  PrinterInterface() = default;
  ~PrinterInterface();
  PrinterInterface(const PrinterInterface &) = delete;
  PrinterInterface &operator=(const PrinterInterface &) = delete;

  // Opens the printer (UTF-8 name) and loads its driver's library. false
  // with a one-line message.
  bool Open(const std::string &printerName, std::string &error);
  // An export of the library; null with a message when it is missing.
  FARPROC Proc(const char *exportName, std::string &error) const;

  // The DEVMODE the driver hands out (DrvDocumentProperties): the printer's
  // current default, or with pInput that DEVMODE merged into it as an
  // application's changes are. The buffer holds at least the driver's whole
  // record; *pcb is the size the driver reports.
  bool ReadDevmode(const DEVMODEW *pInput, std::vector<BYTE> &buffer, LONG *pcb, std::string &error);

  // The driver's answer to a device capability query (DrvDeviceCapabilities)
  // for the printer's current settings; 0xFFFFFFFF when it gives none or
  // has no such export.
  DWORD Capability(WORD index, void *output);

  // Leaves the library loaded when this object goes, for a process that ends
  // soon after: the loader detaches it at the process's exit, and the file
  // is not unmapped for nothing.
  void KeepLibraryUntilExit() { keepLibrary_ = true; }

  HANDLE printer() const { return hPrinter_; }
  // The driver's printer interface library (TAVLIN_C.DLL), whose directory
  // holds the driver's other libraries.
  HMODULE library() const { return hLibrary_; }
  LPWSTR name() { return name_.data(); }
  const std::string &nameUtf8() const { return nameUtf8_; }
  // The name as a message echoes it (cut short, control characters escaped).
  std::string shownName() const { return Echo(nameUtf8_); }

 private:
  HANDLE hPrinter_ = nullptr;
  HMODULE hLibrary_ = nullptr;
  bool keepLibrary_ = false;
  std::u16string name_;
  std::string nameUtf8_;
  std::string libraryUtf8_;
};

// The settings record inside a DEVMODE the driver handed out (ReadDevmode), or
// null when the DEVMODE is not the driver's own with a valid record.
struct OEMDEV;
OEMDEV *DriverSettingsRecord(std::vector<BYTE> &buffer, LONG cb);

// Prints a DEVMODE the driver handed out as tavlin devmode does: public
// fields, the settings record's members, the signature. 0, or the exit code
// of a one-line error when it holds no valid settings record.
int PrintDriverDevmode(const std::string &printerName, std::vector<BYTE> &buffer, LONG cb);
