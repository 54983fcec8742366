// Controls of the Windows stand-in, for tests and the host program only.
// The package's libraries never call these.
//
// Every setting is process-wide. Standin_ResetDefaults puts all of them back:
//   state folder      $TAVLIN_HOME, else ~/.local/state/tavlin
//   OS version        10.0 build 19045, VER_PLATFORM_WIN32_NT
//   locales           0x0409 (en-US) for user, system, UI and threads
//   ANSI code page    1252 (OEM code page 437; 932 for both under 932)
//   computer name     "TAVLINHOST"
//   clock             the real time
//   NetBIOS           one adapter, 02-54-41-56-4C-4E
//   faults            none; no library marked missing
//   debugger output   empty
#pragma once

#include "win/windef.h"
#include "win/winbase.h"

WINAPI_EXPORT void Standin_ResetDefaults(void);

// The state folder (a POSIX directory; created owner-only on first use).
// Null returns to $TAVLIN_HOME or the default.
WINAPI_EXPORT void Standin_SetHome(const char *posixDir);

WINAPI_EXPORT void Standin_SetOsVersion(DWORD major, DWORD minor, DWORD build, DWORD platformId);

// The user locale; the UI language and thread locales follow it unless set.
WINAPI_EXPORT BOOL Standin_SetUserLocale(LCID lcid);
WINAPI_EXPORT BOOL Standin_SetSystemLocale(LCID lcid);
// The user's UI language; 0 follows the user locale.
WINAPI_EXPORT void Standin_SetUILanguage(LANGID langId);

// 1252 or 932; anything else is refused (FALSE).
WINAPI_EXPORT BOOL Standin_SetAnsiCodePage(UINT codePage);

// At most MAX_COMPUTERNAME_LENGTH characters; null returns to the default.
WINAPI_EXPORT BOOL Standin_SetComputerName(LPCWSTR name);

// A fixed local time returned by every clock function (GetLocalTime,
// GetSystemTime, GetSystemTimeAsFileTime); null returns to the real time. The
// UTC time is derived with the process's time zone (TZ). While the clock is
// fixed, Sleep returns at once and moves it (and the tick counts) forward by
// the time slept.
WINAPI_EXPORT BOOL Standin_SetClock(const SYSTEMTIME *localTimeOrNull);

// LoadLibrary of this file name (any case, any directory; ".DLL" assumed when
// the name has no extension) fails with ERROR_MOD_NOT_FOUND while marked.
WINAPI_EXPORT void Standin_SetLibraryMissing(LPCWSTR fileName, BOOL missing);

// The machine's NetBIOS adapter (LANA 0) with this 6-byte address; null
// leaves the machine without an adapter (NCBENUM lists none). The default is
// one adapter with the address 02-54-41-56-4C-4E.
WINAPI_EXPORT void Standin_SetNetbiosAdapter(const BYTE *address);

// The next `count` allocations (Global*, Local*, Heap* allocations and
// reallocations) fail with ERROR_NOT_ENOUGH_MEMORY. 0 clears the fault.
WINAPI_EXPORT void Standin_FailAllocations(int count);

// The next `count` WriteFile calls fail with ERROR_DISK_FULL, or, with
// shortWrite, succeed having written only half of the bytes asked for.
WINAPI_EXPORT void Standin_FailWrites(int count, BOOL shortWrite);

// The debugger output (OutputDebugStringA/W) written since the last clear or
// reset, the newest 1,048,576 units at most; it also goes to stderr when
// $TAVLIN_DEBUG is set. Copies at most cch - 1 units and a terminator;
// returns the length of the whole kept text.
WINAPI_EXPORT DWORD Standin_GetDebugOutput(LPWSTR out, DWORD cch);
WINAPI_EXPORT void Standin_ClearDebugOutput(void);

// ---------------------------------------------------------------------------
// Users, tokens and the registry
//
// Defaults: the process runs as the local user "tavlin" (domain: the computer
// name) with SID S-1-5-21-1844237615-2914328075-4120197366-1001, who is not
// an administrator (a standard user: writes below HKEY_LOCAL_MACHINE are
// refused); no thread impersonates anybody; tokens can be opened; registry
// writes do not fail.
// ---------------------------------------------------------------------------

// The process user. A null domain is the computer name; a null SID text is the
// default SID. A null name puts the default user back (the administrator flag
// stays). FALSE for an empty name or a SID text that is not valid.
WINAPI_EXPORT BOOL Standin_SetCurrentUser(LPCWSTR name, LPCWSTR domain, LPCWSTR sidText);

// Whether the process user is an administrator (CheckTokenMembership of the
// Administrators group, HKEY_LOCAL_MACHINE writes, the spooler's rights).
WINAPI_EXPORT void Standin_SetAdministrator(BOOL isAdministrator);

// The calling thread impersonates this user until it reverts (or the
// defaults come back): OpenThreadToken, GetUserName and the access checks see
// that user. FALSE for a missing name or a SID text that is not valid.
WINAPI_EXPORT BOOL Standin_ImpersonateUser(LPCWSTR name, LPCWSTR sidText, BOOL isAdministrator);
WINAPI_EXPORT void Standin_RevertImpersonation(void);

// No token can be opened: OpenThreadToken fails with ERROR_NO_TOKEN and
// OpenProcessToken with ERROR_ACCESS_DENIED.
WINAPI_EXPORT void Standin_SetNoToken(BOOL noToken);

// The next `count` registry writes fail with `error` (a Win32 error code)
// and change nothing. Writes are RegSetValueEx*, RegDeleteValue*,
// RegDeleteKey* and RegDeleteTree*; creating or opening a key is not one.
// 0 clears the fault.
WINAPI_EXPORT void Standin_FailRegistryWrites(int count, LONG error);
// The same after `skip` more writes have succeeded.
WINAPI_EXPORT void Standin_FailRegistryWritesAfter(int skip, int count, LONG error);

// The process kills itself with SIGKILL right after the `count`-th write
// statement from now has run on the machine's state store (any component's:
// registry, printer data, DEVMODEs, jobs), before anything else happens: a
// kill at a chosen point of a sequence of writes. 0 clears it.
WINAPI_EXPORT void Standin_KillAfterStoreWrites(int count);

// ---------------------------------------------------------------------------
// Spooler and devices
//
// Defaults: no WritePrinter, printer-data or form faults. The driver directory, the
// ports, their transceive answers and the device list are machine state kept
// in the state folder (they are not reset): the driver directory is
// C:\Windows\System32\spool\drivers\x64\3 until one is set; the ports are the
// local ones (LPT1: to LPT3:, COM1:, FILE:, PORTPROMPT:, nul:); no port has
// transceive answers; the device list is empty.
// ---------------------------------------------------------------------------

// The next `count` WritePrinter calls fail with `error` (0: ERROR_DISK_FULL),
// or, with shortWrite, succeed having written only half of the bytes asked
// for. 0 clears the fault.
WINAPI_EXPORT void Standin_FailPrinterWrites(int count, BOOL shortWrite, DWORD error);

// The next `count` printer-data writes (SetPrinterData*, DeletePrinterData*)
// fail with `error` (0: ERROR_CANTWRITE) and change nothing.
WINAPI_EXPORT void Standin_FailPrinterDataWrites(int count, DWORD error);
// The same after `skip` more printer-data writes have succeeded.
WINAPI_EXPORT void Standin_FailPrinterDataWritesAfter(int skip, int count, DWORD error);

// The next `count` form writes (AddFormW, SetFormW, DeleteFormW) fail with
// `error` (0: ERROR_CANTWRITE) and change nothing.
WINAPI_EXPORT void Standin_FailFormWrites(int count, DWORD error);

// The next `count` default-DEVMODE writes (SetPrinterW levels 8 and 9) fail
// with `error` (0: ERROR_CANTWRITE) and change nothing.
WINAPI_EXPORT void Standin_FailDevModeWrites(int count, DWORD error);

// The folder of the installed drivers' files (a Windows path, "Z:\..." for a
// POSIX folder): GetPrinterDriverDirectoryW and the paths of DRIVER_INFO_2
// and 3. Kept in the state folder.
WINAPI_EXPORT BOOL Standin_SetPrinterDriverDirectory(LPCWSTR directory);

// A port of a monitor ("Local Port", "Standard TCP/IP Port", "USB Monitor",
// "WSD Port"); an existing port is kept as it is.
WINAPI_EXPORT BOOL Standin_AddPort(LPCWSTR portName, LPCWSTR monitorName);

// What XcvDataW on ",XcvPort <portName>" answers for dataName ("IPAddress",
// "DeviceID" ...): the text, or nothing when text is null. A port of the
// standard TCP/IP monitor also keeps its "IPAddress" where that monitor keeps
// it: the REG_SZ value IPAddress of the key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Standard TCP/IP Port\Ports\<portName>.
WINAPI_EXPORT BOOL Standin_SetXcvAnswer(LPCWSTR portName, LPCWSTR dataName, LPCWSTR text);

// The POSIX path of a job's spool file. A job that a handle of this process
// is writing has the bytes written so far put into the file first (call it
// from the writing thread).
WINAPI_EXPORT BOOL Standin_GetJobSpoolFile(DWORD jobId, LPSTR posixPath, DWORD size);

// A device of the machine's device list (SetupAPI), replacing one with the
// same instance id; its enumerator is the instance id's first component.
// hardwareIds: zero-separated ids ending with an empty one (may be null).
// With a portName its hardware key holds it as "PortName". The device is
// recorded on the system's behalf (no administrator needed).
WINAPI_EXPORT BOOL Standin_AddDevice(LPCWSTR instanceId, const GUID *classGuid, LPCWSTR className,
                                     LPCWSTR hardwareIds, LPCWSTR friendlyName, LPCWSTR portName, BOOL present);

// A present USB printer of the given model on portName: the USB monitor's
// port and the printer-class device "USBPRINT\<model>\7&1A2B3C4D&0&<port>".
WINAPI_EXPORT BOOL Standin_AddUsbPrinterDevice(LPCWSTR portName, LPCWSTR model);

// What the printer on a USB port answers to the PJL status request "@PJL
// INFO QDOPTSTATUS": when a RAW job holding that request ends on the port,
// these cb bytes (an INI text) are written to a new file under the name in
// the job's "@PJL COMMENT = \"...\"" line, before EndDocPrinter returns.
// Null removes the answer: the printer then never replies. Kept in the state
// folder.
WINAPI_EXPORT BOOL Standin_SetUsbStatusReply(LPCWSTR portName, const BYTE *reply, DWORD cb);

// SetPrinterW level 7 calls (publishing in the directory service), logged
// with their outcome, the refused ones included; the log is cleared by
// Standin_ResetDefaults. Texts cut to fit.
typedef struct STANDIN_PUBLISH_RECORD {
  WCHAR printer[260];  // empty for a handle that is not a printer's
  DWORD action;        // dwAction (0 without a record)
  BOOL result;
  DWORD error;         // the last error after a refusal
} STANDIN_PUBLISH_RECORD;
WINAPI_EXPORT int Standin_PublishCount(void);
WINAPI_EXPORT BOOL Standin_GetPublish(int index, STANDIN_PUBLISH_RECORD *record);

// Removes a device and its registry keys; FALSE when there is none.
WINAPI_EXPORT BOOL Standin_RemoveDevice(LPCWSTR instanceId);
