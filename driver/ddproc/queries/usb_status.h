// The USB status query: a PJL status job through the spooler asks a USB
// printer for its option status; its reply, an INI file of key=value lines,
// becomes a status list that the mapping tables turn into installed options
// and tray media, in the vocabulary of the SNMP queries.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>

#include "device_query_records.h"

#define USB_STATUS_TEXT_SIZE 256  // a key or a value: at most 255 characters

#pragma pack(push, 1)
struct UsbStatusEntry {
  char szKey[USB_STATUS_TEXT_SIZE];
  char szValue[USB_STATUS_TEXT_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(UsbStatusEntry) == 512);

// One global block (movable, zero-filled, locked): the header, then the
// entries. Callers treat it as opaque and free it with
// DDProc_DeletePrinterStatus_USB.
struct UsbStatusList {
  UsbStatusEntry *pEntries;  // the first entry, right after the header
  uint32_t cEntries;
};

// Limits of a reply: a larger file, or one with more entries, is refused.
#define USB_REPLY_MAX_BYTES 65536
#define USB_REPLY_MAX_ENTRIES 1024
// Last errors of a status query that gave no list (bit 29: the
// application's); a refused job keeps the spooler's error.
#define USB_STATUS_ERROR_NO_REPLY 0x20000011       // no reply within USB_REPLY_TRIES looks
#define USB_STATUS_ERROR_TOO_LARGE 0x20000012      // a reply larger than USB_REPLY_MAX_BYTES
#define USB_STATUS_ERROR_TOO_MANY_KEYS 0x20000013  // a reply with more than USB_REPLY_MAX_ENTRIES keys
#define USB_REPLY_SECTION "PrinterStatus"
#define USB_REPLY_TRIES 5          // looks for the reply, one second apart
#define USB_REPLY_WAIT_MS 1000
#define USB_STATUS_DOCUMENT u"Printer Configuration"
// A status job older than this belongs to a query that ended without
// removing it (the query's whole wait, and a margin); the next query removes
// it. At most USB_STATUS_MAX_JOBS jobs of the queue are looked at.
#define USB_STATUS_JOB_STALE_MS (USB_REPLY_TRIES * USB_REPLY_WAIT_MS + 5000)
#define USB_STATUS_MAX_JOBS 1000

// The job text that asks for the status and names the reply file.
// FALSE when the name cannot be written in the ANSI code page or the text
// does not fit in cbText bytes; *pcbText receives its length (no terminator
// is part of the job).
BOOL Usb_BuildStatusJob(LPCWSTR pszReplyFile, char *pszText, DWORD cbText, DWORD *pcbText);

// Reads a reply file: every key of its "PrinterStatus" section with its
// value. Null when the file is larger than USB_REPLY_MAX_BYTES, has more than
// USB_REPLY_MAX_ENTRIES keys, or memory runs out.
UsbStatusList *Usb_ReadStatusFile(LPCWSTR pszFile);

// The mapping of a status list onto option and tray records.
void Usb_OptionRequest(const UsbStatusList *pList, DWORD cRecords, OptionQueryRecord *pRecords);
void Usb_InputTrayStatus(const UsbStatusList *pList, DWORD cRecords, TrayStatusRecord *pRecords);

extern "C" {
DECLSPEC_EXPORT UsbStatusList *DDProc_GetPrinterStatus_USB(HANDLE hPrinter);
DECLSPEC_EXPORT void DDProc_DeletePrinterStatus_USB(UsbStatusList *pList);
DECLSPEC_EXPORT BOOL DDProc_IsSupportModel_USB(HANDLE hPrinter, const UsbStatusList *pList);
DECLSPEC_EXPORT BOOL DDProc_OptionRequest_USB(HANDLE hPrinter, const UsbStatusList *pList, DWORD cRecords,
                                              OptionQueryRecord *pRecords);
DECLSPEC_EXPORT BOOL DDProc_InputTrayStatus_USB(HANDLE hPrinter, const UsbStatusList *pList, DWORD cRecords,
                                                TrayStatusRecord *pRecords);
}
