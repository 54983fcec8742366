// The SNMP device queries behind the MIB_* and DDProc_* exports: each opens
// its own session through the SNMP manager table, asks single-binding Get
// requests as its table says, writes the answers in the device-option
// vocabulary and closes the session before it returns.
#pragma once

#include <win/windows.h>

#include "devdmode.h"
#include "device_query_records.h"

// Session parameters: the access test waits less.
#define MIB_ACCESS_TIMEOUT_MS 1000
#define MIB_ACCESS_RETRIES 1
#define MIB_QUERY_TIMEOUT_MS 2000
#define MIB_QUERY_RETRIES 3
// Highest index of the overlay and profile walks: an agent with a row at the
// next index fails the walk with DEVICE_QUERY_ERROR_TOO_MANY_ROWS.
#define MIB_WALK_LIMIT DEVICE_QUERY_WALK_ROWS

BOOL Mib_IsAccessOK(LPCSTR pszAgent);
BOOL Mib_IsModelOK(LPCSTR pszAgent);
BOOL Snmp_OptionRequest(LPCSTR pszAgent, DWORD nCount, OptionQueryRecord *pRecords);
BOOL Snmp_MrkSupRequest(LPCSTR pszAgent, DWORD nCount, ConsumableRecord *pRecords);
SnmpOverlayList *Snmp_OverlayRequest(LPCSTR pszAgent, int nSelector);
SnmpProfileList *Snmp_ProfileRequest(LPCSTR pszAgent);
// Over the network nothing is learnt of the trays: every record keeps its
// tray key and has its media keys and valid flag cleared. 1, also for a null
// array (left alone).
BOOL Mib_InputTrayStatus(LPCSTR pszAgent, DWORD nCount, TrayStatusRecord *pRecords);
BOOL Mib_GetPrinterIPAddress(LPCWSTR pszPrinterName, const DevOption *pDevOption, LPSTR pszAddress, DWORD cbAddress,
                             LPDWORD pcbNeeded);
