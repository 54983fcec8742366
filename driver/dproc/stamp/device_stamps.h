// The stamp settings the printer keeps for itself: its four stamp states, its
// header/footer definitions and its registered stamp strings, read through
// a device web-service session so that the stamp controls show them.
//
// Results are kept per printer (by the sheet's printer name), so that two
// printers' sheets in one process never show each other's definitions; the
// header/footer option rows are renamed from the asking sheet's printer at
// every read.
#pragma once

#include <win/windows.h>

#include "auth_values.h"
#include "page_context.h"
#include "ui_tables.h"

#define STAMP_DEVICE_RECORDS 20

#pragma pack(push, 1)
// One of the device's header/footer definitions.
struct DeviceHeaderFooter {
  BYTE bDefined;  // the device's entry state is "On"
  BYTE reserved1;
  WCHAR szName[32];
  int16_t nDateFormat;  // value of the "DateFormat" row (0 to 4)
  int16_t nTimeFormat;  // 0 none, else the value of the "TimeFormat" row
  WCHAR szHeader[128];
  BYTE bHeaderUserName, bHeaderDateTime, bHeaderSerialNum, bHeaderJobNum;
  WCHAR szFooter[128];
  BYTE bFooterUserName, bFooterDateTime, bFooterSerialNum, bFooterJobNum;
};
#pragma pack(pop)
static_assert(sizeof(DeviceHeaderFooter) == 590 && offsetof(DeviceHeaderFooter, nDateFormat) == 66);
static_assert(offsetof(DeviceHeaderFooter, szHeader) == 70 && offsetof(DeviceHeaderFooter, bHeaderUserName) == 326);
static_assert(offsetof(DeviceHeaderFooter, szFooter) == 330 && offsetof(DeviceHeaderFooter, bFooterJobNum) == 589);

// The device's four stamp states.
struct DeviceStampStates {
  int32_t bCopyProtect, bHeaderFooter, bDateTime, bPageNumber;
};

// What was read from one printer.
struct DeviceStampData {
  DeviceStampStates States;
  int32_t bFetched;      // the last header/footer read succeeded
  int32_t bNoneDefined;  // ... and the device reported no definitions
  DeviceHeaderFooter Records[STAMP_DEVICE_RECORDS];
};

// Answer layouts (offsets in the answers).
#define STAMP_KIND4_DATETIME 348
#define STAMP_KIND4_PAGENUMBER 624
#define STAMP_KIND4_COPYPROTECT 1088
#define STAMP_KIND4_HEADERFOOTER 1652
#define STAMP_KIND5_ENTRIES 4
#define STAMP_KIND5_ENTRY_SIZE 1000
#define STAMP_KIND6_ENTRIES 4
#define STAMP_KIND6_ENTRY_SIZE 48
#define STAMP_KIND6_MAX_ENTRIES 8

// The results of the sheet's printer; an empty record (nothing read) for a
// printer never read or without a context. Never null.
const DeviceStampData *Stamp_GetDeviceStamps(const PageContext *pPage);

// The page's activation query: opens a session, reads the states (kind 4)
// and the definitions in it. 1 when both reads succeeded. Without a session
// the sheet's states are cleared and 0 is returned. The sheet's work area
// bDeviceStampsValid tells whether its states were read; the stop icons see
// the states of the sheet that asked last.
int Stamp_QueryDeviceStampStates(HWND hPage, const PageContext *pPage);
// After a failed activation query: the sheet's printer's four states, its
// fetched and none-defined flags and the work area's bDeviceStampsValid are
// cleared, and the stop icons see no state on. The definitions and the
// option rows stay as the last read left them.
void Stamp_ClearDeviceStampStates(const PageContext *pPage);
// The definitions alone, in a session of their own. 1 when read.
int Stamp_FetchDeviceHeaderFooters(HWND hwnd, const PageContext *pPage);
// The read within an open session into the sheet's printer's results.
int Stamp_ReadDeviceHeaderFooters(DwsaSession *pSession, const PageContext *pPage);
// Applies a definitions answer (kind 5, DWSA_PERMANENT_SETTING5_SIZE bytes)
// to pData and renames the header/footer option rows: the rows are restored
// from the start-up copy, then each defined entry's row takes its name and is
// marked as the device's. Records at or beyond the count are cleared.
void Stamp_ApplyHeaderFooterAnswer(const BYTE *pAnswer, DeviceStampData *pData);
// Renames the header/footer option rows from pData's defined records after
// restoring their texts and device flags from the start-up copy (when one was
// taken): the library's rows, or cRows rows of a given table and its copy.
void Stamp_RenameHeaderFooterRows(const DeviceStampData *pData);
void Stamp_RenameHeaderFooterRows(const DeviceStampData *pData, OptionValueRow145 *pTable,
                                  const OptionValueRow145 *pCopyTable, DWORD cRows);

// Applies a registered-strings answer (kind 6, DWSA_FILE_INFO6_SIZE bytes) to
// the copy-protect string rows: restored from the start-up copy, then each
// registered entry (at most 8) renames the row of that number among the
// device-string rows and marks it registered.
void Cpe_ApplyDeviceStampStrings(const BYTE *pAnswer);
// Reads the registered strings in a session of their own and applies them;
// without a session the rows stay as they are. 1 when a session was had.
int Cpe_FetchDeviceStampStrings(HWND hwnd, const PageContext *pPage);

// The text of the row with that key in "Dlg_HeaderFooterEdit"'s table, or an
// empty text; never null.
LPCWSTR Stamp_GetHeaderFooterText(LPCSTR pszKey);

// Forgets every printer's results (tests).
void Stamp_ResetDeviceStamps(void);
