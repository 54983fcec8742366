// Module-wide state of the device-dependent library TAVLIN_D.DLL: what
// process attach builds from TAVLIN_D.XDT, the machine-wide device-query
// settings, and the procedures behind the dialog dispatcher.
#pragma once

#include <win/windows.h>

#include "device_model.h"
#include "device_options.h"
#include "oemdev.h"
#include "xdt_reader.h"

// Built at process attach, released at detach; nothing of it is locked.
struct DdModule {
  HMODULE hModule;                      // this library (picture bitmaps, help, siblings)
  HMODULE hDlgRes;                      // TAVLIN_S.DLL; null when it could not be loaded
  DeviceModel *pModel;                  // null without TAVLIN_D.XDT or a model
  MediaTypeListSet *pMediaTypeLists;    // null when they could not be built
};
extern DdModule g_DdModule;

// Process attach and detach (also driven directly by tests).
BOOL Dd_ProcessAttach(HMODULE hModule);
void Dd_ProcessDetach();
// The library's DllMain leaves the attach (settings, SNMP binding, dialog
// templates, module data) to the first export that needs it: siblings load
// the library with themselves, and a print job asks it only for device
// capabilities, which it answers from the caller's tables. Each export that
// reads the library's own data calls this first; it does nothing once the
// attach is done (or when none was left, as when tests attach directly).
void Dd_EnsureAttached();

// Reads TAVLIN_D.XDT beside the module: the device model, the default
// settings record, the display-string and option tables, the media-type
// lists. A missing file or model leaves every table as built in.
void Dd_LoadModuleData(HMODULE hModule);

// ---- the machine-wide device-query settings
//
// Read at attach: first the file TAVLIN_D.INI beside the library (section
// [DeviceQuery]), then the administrator's values in the machine's state
// store (HKEY_LOCAL_MACHINE\SOFTWARE\TAVLIN\DeviceQuery), each replacing the
// one before when it is valid. The community has no built-in value; the
// private arc defaults to the documentation enterprise arc and the agent port
// to 161. The community is never logged.
#define DD_SETTINGS_FILE u"TAVLIN_D.INI"
#define DD_SETTINGS_SECTION u"DeviceQuery"
#define DD_SETTINGS_KEY u"SOFTWARE\\TAVLIN\\DeviceQuery"
#define DD_COMMUNITY_SIZE 64     // at most 63 printable ASCII characters
#define DD_PRIVATE_ARC_SIZE 128  // "1.3.6.1.4.1." and at least one more arc, at most 127 characters
#define DD_DEFAULT_PRIVATE_ARC "1.3.6.1.4.1.32473"
#define DD_DEFAULT_AGENT_PORT 161
// The longest a device query may take in all (SnmpQueryDeadline, in
// milliseconds): its requests stop there, and it fails with ERROR_TIMEOUT.
#define DD_DEFAULT_QUERY_DEADLINE_MS 20000
#define DD_MIN_QUERY_DEADLINE_MS 100
#define DD_MAX_QUERY_DEADLINE_MS 600000

struct DdSettings {
  char szCommunity[DD_COMMUNITY_SIZE];    // SnmpCommunity; empty when not configured
  char szPrivateArc[DD_PRIVATE_ARC_SIZE]; // DevicePrivateArc
  WORD wAgentPort;                        // the SNMP agent's UDP port
  DWORD dwQueryDeadlineMs;                // SnmpQueryDeadline
};

void Dd_ReadSettings(HMODULE hModule);
// The same with the installed file at pszFile (null: none).
void Dd_ReadSettingsFrom(LPCWSTR pszFile);
// The settings as read at attach.
LPCSTR Dd_GetSnmpCommunity();
LPCSTR Dd_GetDevicePrivateArc();
WORD Dd_GetAgentPort();
DWORD Dd_GetQueryDeadlineMs();
// The validity rules of the three settings (also used by tests).
BOOL Dd_IsValidCommunity(LPCSTR pszText);
BOOL Dd_IsValidPrivateArc(LPCSTR pszText);

// ---- the SNMP manager binding: snmp/snmp_api.h

// ---- the dialog dispatcher

// What DDProc_DlgProc runs for a template.
enum DdDialogKind {
  DD_DIALOG_NONE = 0,        // not this library's: the caller handles the message
  DD_DIALOG_COLOR = 1,       // a Color Setting template other than 123
  DD_DIALOG_COLOR_123 = 2,   // template 123 for colour-dialog variants other than 3
  DD_DIALOG_COLOR_123_V3 = 3,// template 123 for colour-dialog variant 3
  DD_DIALOG_CONFIGURE = 4,   // the printer sheet's Configure page (156)
  DD_DIALOG_KINDS = 5,
};
DdDialogKind Dd_SelectDialog(int nTemplateId);

// A procedure of the dispatcher: sets *pbHandled (never null here) to 1 when
// it handled the message, and then its result is the message's.
typedef INT_PTR (*DdDialogProc)(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                BOOL *pbHandled);
// The procedure of each kind; null while that dialog is not built (the
// message is then left to the caller).
extern DdDialogProc g_DdDialogProcs[DD_DIALOG_KINDS];

// ---- device capabilities

// TRUE when the tray is installed: its option "Op" + tray key (any case) has
// a current value beginning with "EnaOpInTray"; a tray without such an
// option is always installed.
BOOL Dd_IsTrayInstalled(const InTrayRow *pTray, const DeviceOptionRow *pOptionTable, const DevOption *pDevOption);

// ---- exports called by the library's own code and tests

extern "C" {
DECLSPEC_EXPORT INT_PTR DDProc_DlgProc(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                       BOOL *pbHandled);
DECLSPEC_EXPORT BOOL DDProc_DeviceCapabilities(const DeviceModel *pModel, const DeviceOptionRow *pOptionTable,
                                               const OEMDEV *pOemDev, const DevOption *pDevOption, WORD wCapability,
                                               void *pOutput, DWORD *pdwResult);
}

// ---- media columns of the Media Type Setting dialog
BOOL Dd_IsMediaWeightColumnAvailable();
BOOL Dd_IsMediaColorColumnAvailable();
BOOL Dd_IsMediaHoleColumnAvailable();
