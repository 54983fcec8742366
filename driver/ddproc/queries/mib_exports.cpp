// The SNMP device-query exports: reachability and model of a networked
// printer, its installed options, consumables, overlay forms and colour
// profiles, and the printer's network address.
//
// PLACEHOLDERS: until the SNMP queries are built each export below answers
// as a printer that cannot be reached (failure, null tables and lists); the
// SNMP query code replaces these bodies. Two pairs of names share one entry
// each, declared as aliases in this file.
#include <win/windows.h>

#include "devdmode.h"
#include "device_query_records.h"

extern "C" {

DECLSPEC_EXPORT const void *MIB_ModelCheckInfo(void) { return nullptr; }
DECLSPEC_EXPORT const void *MIB_OptionReqInfo(void) { return nullptr; }
DECLSPEC_EXPORT const void *MIB_MrkSupReqInfo(void) { return nullptr; }
DECLSPEC_EXPORT const void *MIB_OvlReqInfo(void) { return nullptr; }
DECLSPEC_EXPORT const void *MIB_CMProfReqInfo(void) { return nullptr; }

DECLSPEC_EXPORT BOOL MIB_IsAccessOK(LPCSTR) { return FALSE; }
DECLSPEC_EXPORT BOOL MIB_IsModelOK(LPCSTR) { return FALSE; }

DECLSPEC_EXPORT BOOL MIB_OptionRequest(LPCSTR, DWORD, OptionQueryRecord *) { return FALSE; }
DECLSPEC_EXPORT BOOL DDProc_OptionRequest(LPCSTR, DWORD, OptionQueryRecord *) __attribute__((alias("MIB_OptionRequest")));

DECLSPEC_EXPORT BOOL MIB_MrkSupRequest(LPCSTR, DWORD, ConsumableRecord *) { return FALSE; }

DECLSPEC_EXPORT void *MIB_OverlayRequest(LPCSTR, int) { return nullptr; }
DECLSPEC_EXPORT void *MIB_ProfileRequest(LPCSTR) { return nullptr; }
// The overlay and profile lists are single local blocks.
DECLSPEC_EXPORT void MIB_FreeOverlayInfo(void *pList) {
  if (pList) LocalFree(pList);
}
DECLSPEC_EXPORT void MIB_FreeProfileInfo(void *) __attribute__((alias("MIB_FreeOverlayInfo")));

DECLSPEC_EXPORT const void *GET_MrkSupItemList(void) { return nullptr; }

DECLSPEC_EXPORT BOOL DDProc_IsCommunicateDevice(LPCSTR, int32_t *) { return FALSE; }

DECLSPEC_EXPORT BOOL DDProc_InputTrayStatus(LPCSTR, DWORD, TrayStatusRecord *) { return FALSE; }

DECLSPEC_EXPORT BOOL DDProc_GetPrinterIPAddress(LPCWSTR, const DevOption *, LPSTR, DWORD, LPDWORD) { return FALSE; }

}  // extern "C"
