// Tests of the host process and of the printer's port: whether the library
// runs inside the shell or the spreadsheet application, whether a printer
// prints to a USB printer port and in what state its queue is, and the
// printer's network address as the device-dependent library finds it.
#pragma once

#include <win/windows.h>
#include <win/winspool.h>

#include "devdmode.h"

// DDProc_GetPrinterIPAddress of the device-dependent library: (printer name,
// the printer's DevOption block, out ANSI buffer, its size in bytes, out
// needed size or null) -> nonzero when the address was written.
typedef BOOL (*PFN_DDProc_GetPrinterIPAddress)(LPCWSTR pszPrinterName, const DevOption *pDevOption, LPSTR pszAddress,
                                               DWORD cbAddress, LPDWORD pcbNeeded);

// Result codes of Port_GetPrinterAddress.
enum PrinterAddressResult {
  PORT_ADDRESS_OK = 0,              // the address, or a USB printer that may be queried over USB
  PORT_ADDRESS_BAD_ARGUMENTS = 1,   // no library instance, printer name or DevOption block
  PORT_ADDRESS_NO_EXPORT = 2,       // the library has no DDProc_GetPrinterIPAddress
  PORT_ADDRESS_CANNOT_OPEN = 3,     // the printer cannot be opened
  PORT_ADDRESS_UNKNOWN = 4,         // no address, and not a USB printer on Windows Vista or later
  PORT_ADDRESS_USB_BIDI_OFF = 5,    // USB printer whose queue has bidirectional support off
  PORT_ADDRESS_USB_OFFLINE = 6,     // USB printer working offline or reported offline
  PORT_ADDRESS_USB_PAUSED = 7,      // USB printer whose queue is paused
  PORT_ADDRESS_USB_JOBS_WAITING = 8 // USB printer with jobs in its queue
};

// The size of the address Port_GetPrinterAddress writes (62 characters and
// the terminator).
#define PORT_ADDRESS_SIZE 63

// Whether the process's executable is explorer.exe / EXCEL.EXE (name and
// extension compared without regard to case).
BOOL Reg_IsHostExplorer();
BOOL Reg_IsHostExcel();

// Whether a device of the USBPRINT enumerator has this port name (the REG_SZ
// value "PortName" of its hardware key, compared without regard to case).
// Windows NT 5 and later only; FALSE otherwise.
BOOL Port_IsUsbPrintPortName(LPCWSTR pszPortName);

// Port_IsUsbPrintPortName of the printer's port (PRINTER_INFO_5); FALSE when
// the printer information cannot be had.
BOOL Port_IsUsbPrinterPort(HANDLE hPrinter);

// The queue's Status and Attributes (PRINTER_INFO_2) and whether jobs wait in
// it (1 or 0); each out may be null. FALSE when PRINTER_INFO_2 cannot be had.
BOOL Port_GetPrinterState(HANDLE hPrinter, LPDWORD pdwStatus, LPDWORD pdwAttributes, LPDWORD pdwJobsWaiting);

// The printer's network address through the device-dependent library
// hDDProc, or, for a USB printer on Windows Vista and later, whether it can
// be queried over USB. An address the library reports but could not write
// (too long for its 64 bytes) counts as none. nMode is not used. On success
// (0) *pnUsb tells which
// (0: the address is in pszAddress; 1: a USB printer, pszAddress empty); for
// the USB state codes 5 to 8 *pnUsb is 1. pszAddress has PORT_ADDRESS_SIZE
// bytes; it is cleared once the printer is open. pnUsb may be null.
int Port_GetPrinterAddress(int nMode, HMODULE hDDProc, LPCWSTR pszPrinterName, const DevOption *pDevOption,
                           int *pnUsb, LPSTR pszAddress);
