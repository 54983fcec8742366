// The SNMP device-query exports: reachability and model of a networked
// printer, its installed options, consumables, overlay forms and colour
// profiles, the network tray status and the printer's network address. Two
// pairs of names share one entry each, declared as aliases in this file.
#include <type_traits>

#include <win/windows.h>

#include "ddproc.h"
#include "ddproc_exports.h"
#include "devdmode.h"
#include "device_query_records.h"
#include "host_and_port.h"
#include "mib_queries.h"
#include "mib_tables.h"
#include "snmp_api.h"

extern "C" {

// Each table entry returns the pointer its Mib_ function gives, after calling Dd_EnsureAttached
// first; the four entries below follow the same shape.
DECLSPEC_EXPORT const SnmpModelCheckTable *MIB_ModelCheckInfo(void) {
  Dd_EnsureAttached();
  return Mib_ModelCheckTable();
}
DECLSPEC_EXPORT const SnmpOptionTable *MIB_OptionReqInfo(void) {
  Dd_EnsureAttached();
  return Mib_OptionTable();
}
DECLSPEC_EXPORT const SnmpConsumableTable *MIB_MrkSupReqInfo(void) {
  Dd_EnsureAttached();
  return Mib_ConsumableTable();
}
DECLSPEC_EXPORT const SnmpOverlayTable *MIB_OvlReqInfo(void) {
  Dd_EnsureAttached();
  return Mib_OverlayTable();
}
DECLSPEC_EXPORT const SnmpProfileTable *MIB_CMProfReqInfo(void) {
  Dd_EnsureAttached();
  return Mib_ProfileTable();
}

// Opens its own session and sends one Get; TRUE means the agent answered at all, not that the
// model fits.
DECLSPEC_EXPORT BOOL MIB_IsAccessOK(LPCSTR pszAgent) {
  Dd_EnsureAttached();
  return Mib_IsAccessOK(pszAgent);
}
// TRUE without any request when the model-check table is disabled; FALSE when a request fails
// before any row matches.
DECLSPEC_EXPORT BOOL MIB_IsModelOK(LPCSTR pszAgent) {
  Dd_EnsureAttached();
  return Mib_IsModelOK(pszAgent);
}

// Fills each record's option text from the option table's rows; a record whose feature is not in
// the table comes back with an empty option.
DECLSPEC_EXPORT BOOL MIB_OptionRequest(LPCSTR pszAgent, DWORD nCount, OptionQueryRecord *pRecords) {
  Dd_EnsureAttached();
  return Snmp_OptionRequest(pszAgent, nCount, pRecords);
}
// The same code under a second exported name: the alias takes MIB_OptionRequest's body, so its
// declared parameter list has to stay identical to that one.
DECLSPEC_EXPORT BOOL DDProc_OptionRequest(LPCSTR, DWORD, OptionQueryRecord *) __attribute__((alias("MIB_OptionRequest")));

DECLSPEC_EXPORT BOOL MIB_MrkSupRequest(LPCSTR pszAgent, DWORD nCount, ConsumableRecord *pRecords) {
  Dd_EnsureAttached();
  return Snmp_MrkSupRequest(pszAgent, nCount, pRecords);
}

// Null on failure with the last error set, otherwise a block the caller releases with
// MIB_FreeOverlayInfo; an nSelector other than 0 or 1 is refused.
DECLSPEC_EXPORT SnmpOverlayList *MIB_OverlayRequest(LPCSTR pszAgent, int nSelector) {
  Dd_EnsureAttached();
  return Snmp_OverlayRequest(pszAgent, nSelector);
}
DECLSPEC_EXPORT SnmpProfileList *MIB_ProfileRequest(LPCSTR pszAgent) {
  Dd_EnsureAttached();
  return Snmp_ProfileRequest(pszAgent);
}
// The overlay and profile lists are single local blocks.
DECLSPEC_EXPORT void MIB_FreeOverlayInfo(void *pList) { Snmp_LocalFree(pList); }
// Shares MIB_FreeOverlayInfo's body, since a profile list is also one local block.
DECLSPEC_EXPORT void MIB_FreeProfileInfo(void *) __attribute__((alias("MIB_FreeOverlayInfo")));

DECLSPEC_EXPORT const ConsumableItem *GET_MrkSupItemList(void) {
  Dd_EnsureAttached();
  return Mib_ConsumableItems();
}

// Two separate sessions: the access check first, and the model check only when it passes. An
// unreachable agent gives FALSE with *pbModelOK untouched; a reachable one gives TRUE whatever the
// model result, which goes to *pbModelOK. A null pbModelOK skips the model query.
DECLSPEC_EXPORT BOOL DDProc_IsCommunicateDevice(LPCSTR pszAgent, int32_t *pbModelOK) {
  Dd_EnsureAttached();
  if (!Mib_IsAccessOK(pszAgent)) return FALSE;
  if (pbModelOK) *pbModelOK = Mib_IsModelOK(pszAgent);
  return TRUE;
}

// No device query takes place: the records are only cleared past their keys, and the result is
// TRUE.
DECLSPEC_EXPORT BOOL DDProc_InputTrayStatus(LPCSTR pszAgent, DWORD nCount, TrayStatusRecord *pRecords) {
  Dd_EnsureAttached();
  return Mib_InputTrayStatus(pszAgent, nCount, pRecords);
}

// Depending on the option's destination setting, either the address of the printer's port or the
// configured destination name converted to ANSI; the two branches differ on a buffer that is too
// small, as Mib_GetPrinterIPAddress shows.
DECLSPEC_EXPORT BOOL DDProc_GetPrinterIPAddress(LPCWSTR pszPrinterName, const DevOption *pDevOption, LPSTR pszAddress,
                                                DWORD cbAddress, LPDWORD pcbNeeded) {
  Dd_EnsureAttached();
  return Mib_GetPrinterIPAddress(pszPrinterName, pDevOption, pszAddress, cbAddress, pcbNeeded);
}

}  // extern "C"

// The exports keep the procedure types their callers bind them with.
static_assert(std::is_same_v<decltype(&MIB_IsAccessOK), PFN_MIB_IsAccessOK>);
static_assert(std::is_same_v<decltype(&MIB_OptionRequest), PFN_MIB_OptionRequest>);
static_assert(std::is_same_v<decltype(&MIB_MrkSupRequest), PFN_MIB_MrkSupRequest>);
static_assert(std::is_same_v<decltype(&MIB_OverlayRequest), PFN_MIB_OverlayRequest>);
static_assert(std::is_same_v<decltype(&MIB_ProfileRequest), PFN_MIB_ProfileRequest>);
static_assert(std::is_same_v<decltype(&DDProc_IsCommunicateDevice), PFN_DDProc_IsCommunicateDevice>);
static_assert(std::is_same_v<decltype(&DDProc_InputTrayStatus), PFN_DDProc_InputTrayStatus>);
static_assert(std::is_same_v<decltype(&DDProc_GetPrinterIPAddress), PFN_DDProc_GetPrinterIPAddress>);
