// The printer's network address (host name or IP address) as the Windows
// print queue knows it: from the port the queue prints to. In this order:
// the port monitor's transceive answer "IPAddress" (or, for a Web Services
// for Devices port, the device's location URL in the device enumeration
// keys), the registry keys of the known port monitors, and the port name
// itself when the queue is a network connection (an IPP URL or a UNC path).
//
// Output convention of every function that produces the address: the text is
// converted from UTF-16 to the ANSI code page. When the caller's buffer is
// missing or too small for the text and its terminator, the needed size in
// bytes (terminator included) goes through pcbLength, the thread's last
// error becomes ERROR_INSUFFICIENT_BUFFER, and the result is still TRUE (the
// address exists; nothing is written). Otherwise the text and its terminator
// are stored and their byte count goes through pcbLength (which may be null).
// Callers compare the length with their buffer before using the text. FALSE:
// no address, the buffer untouched.
//
// Nothing survives a call: every handle, key, buffer and library is released
// before the functions return.
#pragma once

#include <win/windows.h>

#define PORT_MONITOR_KEY_CCH 1024  // monitor key paths: at most 1,023 characters
#define PORT_MONITOR_VALUE_SIZE 512
#define PORT_HOST_CCH 260  // host names taken from URLs

// The address of the named printer's port (PRINTER_INFO_5). FALSE when the
// printer cannot be opened or read, or no address is found.
BOOL Port_GetPrinterHostAddress(LPCWSTR pszPrinterName, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength);

// The search itself: transceive (Windows NT 5 and later), monitor registry
// keys, network port name.
BOOL Port_GetAddressFromPort(LPCWSTR pszPrinterName, LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress,
                             LPDWORD pcbLength);

// ",XcvPort <port>" in a new zero-filled block from LocalAlloc (the caller
// frees it with LocalFree); null for a null port name or without memory.
LPWSTR Port_MakeXcvName(LPCWSTR pszPortName);

// The port monitor's "IPAddress" through XcvDataW (bound by name from
// WINSPOOL.DRV of the system directory) on the transceive name; when the
// monitor does not know "IPAddress", the Web Services for Devices lookup of
// the system's version. The answer counts only when the monitor delivered it
// and it is not empty.
BOOL Port_GetXcvAddress(LPCWSTR pszXcvName, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength);

// Web Services for Devices printers: the port's "DeviceID" names the device;
// its "LocationInformation" URL gives the host. Windows 8 and later: the key
// SYSTEM\CurrentControlSet\Enum\SWD\DAFWSDProvider\<device id>. Windows Vista
// and 7: the subkeys of SYSTEM\CurrentControlSet\Enum\<device id>\UMB at the
// indexes 0, 2, 4 ... whose name contains "uuid:" and whose "Class" is
// "WSDPrintDevice". pszHost receives at most cchHost - 1 characters.
BOOL Port_GetWsdDeviceAddress(HANDLE hXcv, LPWSTR pszHost, DWORD cchHost);
BOOL Port_GetWsdUmbAddress(HANDLE hXcv, LPWSTR pszHost, DWORD cchHost);

// The host of a URL: through InternetCrackUrlW of WININET.DLL when it is
// there, else by the library's own parse (what follows "//", up to the next
// '/', without a port, without the brackets of an IPv6 literal). At most
// cchHost - 1 characters and a terminator; FALSE for an empty host.
BOOL Port_GetUrlHost(LPCWSTR pszUrl, LPWSTR pszHost, DWORD cchHost);

// The monitors' registry keys (HKEY_LOCAL_MACHINE
// System\CurrentControlSet\Control\Print\Monitors\<monitor>\Ports\<port>) in
// the table's order; the printer name is not used.
BOOL Port_GetMonitorRegistryAddress(LPCWSTR pszPrinterName, LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress,
                                    LPDWORD pcbLength);

// Only for a queue with PRINTER_ATTRIBUTE_NETWORK: Port_GetUrlPortHost, then
// Port_GetUncPortHost, on the port name.
BOOL Port_GetNetworkPortHost(LPCWSTR pszPrinterName, LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress,
                             LPDWORD pcbLength);

// "http://host[:port]/ipp..." or "https://..." (scheme without regard to
// case): the host with its port number. A path that does not begin with
// "/ipp" gives FALSE.
BOOL Port_GetUrlPortHost(LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength);

// "\\server\queue": the server.
BOOL Port_GetUncPortHost(LPCWSTR pszPortName, LPSTR pszAddress, DWORD cbAddress, LPDWORD pcbLength);
