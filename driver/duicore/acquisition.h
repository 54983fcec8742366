// Asking the printer for its installed options and the paper in its trays,
// through the device-dependent library TAVLIN_D, and the first-time set-up of
// a printer that stores its printer-wide settings.
#pragma once

#include <win/windows.h>
#include <win/winspool.h>

#include "duicore.h"

// A printer opened by name with full access for one call, to write its data.
struct FullAccessPrinter {
  HANDLE h = nullptr;
  explicit FullAccessPrinter(LPCWSTR pszName) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(pszName), &h, &defaults)) h = nullptr;
  }
  ~FullAccessPrinter() {
    if (h) ClosePrinter(h);
  }
  FullAccessPrinter(const FullAccessPrinter &) = delete;
  FullAccessPrinter &operator=(const FullAccessPrinter &) = delete;
};

// Result codes of the address step and of the acquisition.
enum AcquisitionResult {
  ACQ_OK = 0,
  ACQ_BAD_ARGUMENTS = 1,       // a required argument or module table is missing
  ACQ_NO_PROCEDURE = 2,        // a required procedure of TAVLIN_D is missing
  ACQ_CANNOT_OPEN = 3,         // the printer cannot be opened
  ACQ_NO_ADDRESS = 4,          // no network address and no usable USB port
  ACQ_USB_BIDI_OFF = 5,        // USB port, bidirectional support off
  ACQ_USB_OFFLINE = 6,         // USB port, printer offline
  ACQ_USB_PAUSED = 7,          // USB port, printer paused
  ACQ_USB_JOBS_WAITING = 8,    // USB port, jobs waiting in the queue
  ACQ_NO_ANSWER = 9,           // no answer, or not a supported model
  ACQ_COMMUNICATION_OFF = 10,  // the device library's communication is not enabled
  ACQ_NO_STATUS = 11,          // the device status cannot be read
  ACQ_NO_MEMORY = 12,
  ACQ_OPTION_REQUEST = 13,     // the option request failed
  ACQ_TRAY_REQUEST = 14        // the tray status request failed
};

#define ACQ_ADDRESS_SIZE 64

// TAVLIN_D loaded beside this library; the caller frees it. Null when it
// cannot be loaded.
HMODULE Drv_LoadDeviceLibrary();

// The printer's network address through TAVLIN_D, or with bUsbTest whether a
// USB printer may be queried (*pnUsb 1, szAddress empty). 0 or an error code.
int Drv_GetPrinterAddress(BOOL bUsbTest, HMODULE hDevice, LPCWSTR pszPrinterName, const DevOption *pDevOption,
                          int *pnUsb, char szAddress[ACQ_ADDRESS_SIZE]);

// Asks the device for its options and tray media and writes the answers into
// *pDevOption. The block changes only on success (0); the change flags (each
// may be null) are written only then. hUi, when given, supplies the
// authentication options of a network device.
int Drv_AcquireDeviceOptions(BOOL bUsbTest, HMODULE hDevice, LPCWSTR pszPrinterName, HMODULE hUi,
                             DevOption *pDevOption, BOOL *pbOptionsChanged, BOOL *pbTraysChanged);

// The value of the media-list row whose name equals pszKey (case ignored).
BOOL Drv_FindMediaValue(const OptionValueRow *pList, LPCSTR pszKey, int32_t *pnValue);

// The steps of the first-time set-up that did not complete (bits; 0 when it
// completed).
#define SETUP_MISSING_PRINTER 0x01     // the printer could not be opened with full access
#define SETUP_MISSING_WATERMARKS 0x02  // the default watermarks were not written
#define SETUP_MISSING_PRESETS 0x04     // the first presets were not installed
#define SETUP_MISSING_KEYS 0x08        // the printer's key material was not created
#define SETUP_MISSING_SETTINGS 0x10    // the printer-wide settings were not stored

// The first-time set-up of a printer: default watermarks, first presets and
// key material through TAVLIN_U, the device's options when automatic
// acquisition is on, and the printer-wide settings. A re-run starts from the
// printer's stored printer-wide part and keeps its key material. TRUE when
// every step completed (a device that cannot be reached is no failure); the
// steps that did not are in *pdwMissing (may be null).
BOOL Drv_InitializePrinter(LPCWSTR pszPrinterName, DWORD *pdwMissing);

// The device's options into the record when its automatic acquisition is on
// (USB test off); on success the printer-wide part is stored at once.
void Drv_AcquireInitialDeviceOptions(LPCWSTR pszPrinterName, JobSettings *pSettings);

// The printer's name by PRINTER_INFO_1 (at most 259 characters into a zeroed
// buffer of 260). 1 when a name was had.
#define DRV_PRINTER_NAME_CCH 260
int Drv_QueryPrinterName(HANDLE hPrinter, WCHAR szName[DRV_PRINTER_NAME_CCH]);

// The device's encryption key into the record, enciphered, when the model
// has the feature and the device answers (TAVLIN_U's DWSA_GetEncryption).
void Drv_ReadDeviceEncryptionKey(HANDLE hPrinter, JobSettings *pSettings);

extern "C" {
// The acquisition of the printer sheet for the host program: the printer's
// stored settings, asked with the USB test on; what changed is stored in the
// printer (with the device's encryption key when the model has one). The
// device-option block before and after (each may be null). 0 or the
// acquisition's code; -1 when automatic acquisition is off, -2 when the
// settings or TAVLIN_D cannot be had.
DECLSPEC_EXPORT int Drv_AcquirePrinterOptions(LPCWSTR pszPrinterName, DevOption *pBefore, DevOption *pAfter);
// The steps the last set-up in this process did not complete, or 0xFFFFFFFF
// when none ran. For the host program, which reports the set-up of a printer
// it adds.
DECLSPEC_EXPORT DWORD Drv_GetLastSetupResult(void);
}
