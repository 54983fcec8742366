// A stand-in for the device-dependent library in the printer interface's
// acquisition tests: the device's answers and failures are set by the test
// (DeviceDouble_Set), the requests it got are counted and kept.
#include <cstring>

#include <win/windows.h>

#include "ddproc_exports.h"
#include "device_double.h"
#include "device_query_records.h"

namespace {

// The answers and the failure the test set last; every export below reads it, and it stays zeroed
// (no address, no failure, empty answers) until DeviceDouble_Set is called.
DeviceDoubleConfig g_config;
DeviceDoubleLog g_log;
int g_statusList;  // what the USB status list points to

}  // namespace

// Setting a configuration also zeroes the log, so the counts a test reads afterwards belong only
// to the requests made since this call.
extern "C" DECLSPEC_EXPORT void DeviceDouble_Set(const DeviceDoubleConfig *pConfig) {
  g_config = *pConfig;
  g_log = {};
}
// The log is handed out by address, so a pointer taken once keeps seeing the counts that later
// requests add.
extern "C" DECLSPEC_EXPORT const DeviceDoubleLog *DeviceDouble_Log() { return &g_log; }

extern "C" DECLSPEC_EXPORT BOOL DDProc_GetPrinterIPAddress(LPCWSTR, const DevOption *, LPSTR pszAddress, DWORD cb,
                                                          LPDWORD pcbNeeded) {
  ++g_log.nAddressQueries;
  // The query is counted even when it fails: with no address set, no buffer, or a buffer smaller
  // than the whole 64-byte field. On success the full field is copied, and the needed size is the
  // string's length plus its terminator, so an 8-character address reports 9.
  if (!g_config.szAddress[0] || !pszAddress || cb < sizeof g_config.szAddress) return FALSE;
  memcpy(pszAddress, g_config.szAddress, sizeof g_config.szAddress);
  if (pcbNeeded) *pcbNeeded = static_cast<DWORD>(strlen(g_config.szAddress) + 1);
  return TRUE;
}

extern "C" DECLSPEC_EXPORT UsbStatusList *DDProc_GetPrinterStatus_USB(HANDLE) {
  // The list is never real: the address of a plain int serves as a non-null handle, and null comes
  // back only under DEVICE_FAIL_STATUS.
  return g_config.fail == DEVICE_FAIL_STATUS ? nullptr : reinterpret_cast<UsbStatusList *>(&g_statusList);
}
// Nothing was allocated, so freeing only counts, which lets a test check that each list handed out
// was given back.
extern "C" DECLSPEC_EXPORT void DDProc_DeletePrinterStatus_USB(UsbStatusList *) { ++g_log.nStatusFreed; }
extern "C" DECLSPEC_EXPORT BOOL DDProc_IsSupportModel_USB(HANDLE, const UsbStatusList *) {
  return g_config.fail != DEVICE_FAIL_NO_ANSWER;
}
extern "C" DECLSPEC_EXPORT BOOL DDProc_IsEnableBdcLib(void) { return g_config.fail != DEVICE_FAIL_DISABLED; }
extern "C" DECLSPEC_EXPORT BOOL DDProc_IsCommunicateDevice(LPCSTR, int32_t *pbModelOK) {
  ++g_log.nCommunicate;
  if (g_config.fail == DEVICE_FAIL_STATUS) return FALSE;
  // Under DEVICE_FAIL_NO_ANSWER the call itself succeeds but reports the model as not matching;
  // only DEVICE_FAIL_STATUS makes it fail.
  if (pbModelOK) *pbModelOK = g_config.fail == DEVICE_FAIL_NO_ANSWER ? 0 : 1;
  return TRUE;
}

namespace {

BOOL AnswerOptions(DWORD n, OptionQueryRecord *pRecords) {
  ++g_log.nOptionRequests;
  if (g_config.fail == DEVICE_FAIL_OPTIONS) return FALSE;
  // Each record whose feature equals a configured non-empty key gets that answer copied over its
  // option field; records with no match keep whatever the caller put there, and a later matching
  // answer overwrites an earlier one.
  for (DWORD i = 0; i < n; ++i)
    for (const DeviceDoubleAnswer &a : g_config.options)
      if (a.szKey[0] && strcmp(a.szKey, pRecords[i].szFeature) == 0)
        memcpy(pRecords[i].szOption, a.szValue, sizeof pRecords[i].szOption);
  return TRUE;
}

BOOL AnswerTrays(DWORD n, TrayStatusRecord *pRecords) {
  ++g_log.nTrayRequests;
  // The tray count and the last tray's name are logged before the failure check, so a failing
  // request is recorded too.
  g_log.nTraysAsked = static_cast<int>(n);
  if (n > 0) memcpy(g_log.szLastTray, pRecords[n - 1].szTray, sizeof g_log.szLastTray);
  if (g_config.fail == DEVICE_FAIL_TRAYS) return FALSE;
  for (DWORD i = 0; i < n; ++i) {
    // Every tray asked about answers the same size and media type.
    memcpy(pRecords[i].szSize, g_config.szTraySize, sizeof pRecords[i].szSize);
    memcpy(pRecords[i].szMediaType, g_config.szTrayType, sizeof pRecords[i].szMediaType);
  }
  return TRUE;
}

}  // namespace

// The network and USB option requests share one body, so both add to the same nOptionRequests
// count; the tray requests below do the same.
extern "C" DECLSPEC_EXPORT BOOL DDProc_OptionRequest(LPCSTR, DWORD n, OptionQueryRecord *pRecords) {
  return AnswerOptions(n, pRecords);
}
extern "C" DECLSPEC_EXPORT BOOL DDProc_OptionRequest_USB(HANDLE, const UsbStatusList *, DWORD n,
                                                        OptionQueryRecord *pRecords) {
  return AnswerOptions(n, pRecords);
}
extern "C" DECLSPEC_EXPORT BOOL DDProc_InputTrayStatus(LPCSTR, DWORD n, TrayStatusRecord *pRecords) {
  return AnswerTrays(n, pRecords);
}
extern "C" DECLSPEC_EXPORT BOOL DDProc_InputTrayStatus_USB(HANDLE, const UsbStatusList *, DWORD n,
                                                          TrayStatusRecord *pRecords) {
  return AnswerTrays(n, pRecords);
}
