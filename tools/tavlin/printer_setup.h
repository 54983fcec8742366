// Installing the package on this machine: the printer driver (whose files are
// the deliverables beside the host program), printers with their ports, the
// addresses the ports report, and the default printer. Used by the host
// program's printer commands and by `tavlin print` for a first use.
//
// Printer management is an administrator's work: these functions act as the
// machine's administrator for their duration, as an installer does, and put
// the caller's rights back afterwards.
#pragma once

#include <string>
#include <vector>

#include <win/windows.h>

// The driver every printer of the package uses, and the name of the printer
// made for a first use.
#define TAVLIN_DRIVER_NAME u"ZT7210 PCL XL"
// The same files as a monochrome driver: a driver name ending in "Mono" gives
// the monochrome defaults.
#define TAVLIN_MONO_DRIVER_NAME u"ZT7210 PCL XL Mono"
#define TAVLIN_DEFAULT_PRINTER_NAME u"ZT7210"
// The model a USB printer reports.
#define TAVLIN_USB_MODEL u"ZT7210"

struct PrinterSetup {
  std::u16string name;
  std::u16string port;     // empty: USBnnn (the first free one) for USB, IP_<address> with an address, else LPT1:
  std::u16string address;  // host name or IP address the port's monitor reports (empty: none)
  bool usb = false;        // a USB printer: the port is a USB printer port with its device
  std::string usbStatus;   // its reply to the status request (an INI text); empty: it never replies
  bool makeDefault = false;
  bool mono = false;       // a printer of the monochrome driver
};

struct PrinterListing {
  std::u16string name, port, driver, address;
  bool isDefault = false;
};

// The cause of a failed call, for a message: what the error means, with its
// number ("disk full (error 112)").
std::string Setup_ErrorText(DWORD code);

// The folder of the running program (Windows path, no trailing backslash):
// the deliverables' folder.
std::u16string Setup_ProgramDirectory();

// Records the driver (by default TAVLIN_DRIVER_NAME) with its files in
// driverDirectory and makes that the driver directory.
bool Setup_InstallDriver(const std::u16string &driverDirectory, std::string &error,
                         const char16_t *driverName = TAVLIN_DRIVER_NAME);

// Adds a printer of the package's driver (installing the driver first).
// Every library of the driver in driverDirectory is loaded first: one that
// is missing, damaged or cut short, or that refuses to start, fails the add
// with its name and the cause in error. As the spooler does for a printer
// added without a DEVMODE, the printer's default DEVMODE is then the
// driver's default (DrvConvertDevMode with CDM_DRIVER_DEFAULT of the
// driver's configuration library); when that DEVMODE cannot be had or
// stored, error names the step that failed. The add is one transaction of
// the machine's state: it leaves a whole printer or none, also when the
// process dies on the way or the state cannot be stored (a full disk).
// A printer of that name that an add left half done (see
// Setup_CompletePrinter) is completed instead, with *pCompleted (may be
// null) set.
// *pSetupSteps (may be null) receives what the driver's first-time set-up of
// the printer reported: 0 completed, else the bits of the steps that did not
// (SETUP_STEP_*), or SETUP_STEP_UNKNOWN when the driver did not say.
bool Setup_AddPrinter(const PrinterSetup &setup, const std::u16string &driverDirectory, std::string &error,
                      DWORD *pSetupSteps = nullptr, bool *pCompleted = nullptr);

// Completes printer `name` when an add left it half done (a printer of the
// package without its default DEVMODE, which an add stores last): the
// driver's libraries in driverDirectory are loaded, the driver sets the
// printer up again as for a new printer and its default DEVMODE is stored,
// together or not at all. True with *pCompleted (may be null) false when
// there was nothing to complete (a whole printer, another driver's, or no
// printer of that name); false with one line in error when the printer
// could not be completed. *pSetupSteps as for Setup_AddPrinter.
bool Setup_CompletePrinter(const std::u16string &name, const std::u16string &driverDirectory, bool *pCompleted,
                           DWORD *pSetupSteps, std::string &error);

#define SETUP_STEP_PRINTER 0x01     // the printer could not be opened with full access
#define SETUP_STEP_WATERMARKS 0x02  // default watermarks
#define SETUP_STEP_PRESETS 0x04     // first presets
#define SETUP_STEP_KEYS 0x08        // key material for stored passwords and keys
#define SETUP_STEP_SETTINGS 0x10    // printer-wide settings
#define SETUP_STEP_UNKNOWN 0xFFFFFFFF
// The steps named for a message: "the default watermarks, the first presets".
std::string Setup_DescribeSteps(DWORD dwSteps);
bool Setup_RemovePrinter(const std::u16string &name, std::string &error);
// What the printer's port reports as its address; an empty address removes it.
bool Setup_SetPrinterAddress(const std::u16string &name, const std::u16string &address, std::string &error);
// The printers in the order they were added.
bool Setup_ListPrinters(std::vector<PrinterListing> &printers, std::string &error);

// Makes sure there is a default printer: keeps the current one, else makes the
// first printer the default, else adds TAVLIN_DEFAULT_PRINTER_NAME (on LPT1:)
// as the default. Its name in *name.
bool Setup_EnsureDefaultPrinter(const std::u16string &driverDirectory, std::u16string *name, std::string &error);
