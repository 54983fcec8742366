// The registry of the stand-in: hierarchical keys holding typed values, kept
// in the machine's state database so that every process sees them and every
// write is all or nothing.
//
// - Key and value names are compared without regard to case and keep the case
//   they were created with. Paths separate keys with '\'; doubled separators
//   are one, a trailing one is ignored, a leading one is refused with
//   ERROR_BAD_PATHNAME. A key name has at most 255 characters, a path at most
//   512 levels, a value name at most 16,383 characters.
// - Predefined keys: HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_USER (the
//   subkey of HKEY_USERS named by the process user's SID, created when first
//   used) and HKEY_CLASSES_ROOT (HKEY_LOCAL_MACHINE\Software\Classes).
// - Rights: a caller who is not an administrator (see standin/control.h)
//   reads HKEY_LOCAL_MACHINE but is refused ERROR_ACCESS_DENIED when opening,
//   creating or deleting anything below it with write access. HKEY_USERS and
//   HKEY_CURRENT_USER are open to every caller. A handle allows only the
//   access it was opened with.
// - Enumeration: subkeys and values by a stable index in creation order; a
//   value that is written again keeps its place.
// - A handle to a key that has been deleted fails with ERROR_KEY_DELETED.
// - Volatile keys are kept like any other key (the stand-in has no restart).
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

// Value types
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// Access rights
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define MAXIMUM_ALLOWED 0x02000000L
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x00020019L
#define KEY_WRITE 0x00020006L
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0x000F003FL

// RegCreateKeyEx options and dispositions
#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// RegGetValue flags
#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000FFFF
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000

// Creates the missing keys of the path (all of them, or none) and opens the
// last one. *lpdwDisposition tells whether it was created.
WINAPI_EXPORT LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                             DWORD dwOptions, REGSAM samDesired,
                                             const SECURITY_ATTRIBUTES *lpSecurityAttributes, PHKEY phkResult,
                                             LPDWORD lpdwDisposition);
WINAPI_EXPORT LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                             DWORD dwOptions, REGSAM samDesired,
                                             const SECURITY_ATTRIBUTES *lpSecurityAttributes, PHKEY phkResult,
                                             LPDWORD lpdwDisposition);
// Opens an existing key (never creates one): ERROR_FILE_NOT_FOUND when a key
// of the path is missing. A null or empty path opens hKey itself again.
WINAPI_EXPORT LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                           PHKEY phkResult);
WINAPI_EXPORT LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                           PHKEY phkResult);
// A key of the calling thread's effective user (HKEY_USERS\<SID>), which
// differs from HKEY_CURRENT_USER while the thread impersonates someone.
WINAPI_EXPORT LSTATUS WINAPI RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult);
// Closing a predefined key does nothing.
WINAPI_EXPORT LSTATUS WINAPI RegCloseKey(HKEY hKey);
WINAPI_EXPORT LSTATUS WINAPI RegFlushKey(HKEY hKey);

// Size protocol: with lpData null, *lpcbData receives the size; a buffer
// smaller than the value gives ERROR_MORE_DATA with *lpcbData the size needed
// (the buffer is left as it was). A string value (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) is returned as stored; when it was stored without its
// terminator and the buffer has room for one, a terminator is added after the
// data (not counted in *lpcbData). ERROR_FILE_NOT_FOUND for a missing value.
// A null or empty name is the key's default value.
WINAPI_EXPORT LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                              LPBYTE lpData, LPDWORD lpcbData);
// String values are converted to the ANSI code page; sizes are those of the
// converted text.
WINAPI_EXPORT LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                              LPBYTE lpData, LPDWORD lpcbData);
// Stores exactly cbData bytes (a REG_SZ value should include its terminator).
// In one transaction: a process that dies part way leaves the old value.
WINAPI_EXPORT LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                            const BYTE *lpData, DWORD cbData);
// String types are converted from the ANSI code page and stored as UTF-16.
WINAPI_EXPORT LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                            const BYTE *lpData, DWORD cbData);
// Reads a value of hKey or of its subkey lpSubKey, of one of the types that
// dwFlags admits (else ERROR_UNSUPPORTED_TYPE). Strings always come back
// terminated, the terminator counted in *pcbData; REG_EXPAND_SZ is expanded
// (and reported as REG_SZ) unless RRF_NOEXPAND is given.
WINAPI_EXPORT LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
                                          LPDWORD pdwType, PVOID pvData, LPDWORD pcbData);

WINAPI_EXPORT LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
WINAPI_EXPORT LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise, as
// Windows); an empty path deletes hKey itself. Predefined keys and user hives
// cannot be deleted.
WINAPI_EXPORT LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
WINAPI_EXPORT LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Deletes the subkey with everything below it; with a null or empty path,
// every subkey and value of hKey (hKey itself stays). The handle needs DELETE,
// KEY_ENUMERATE_SUB_KEYS and KEY_QUERY_VALUE access.
WINAPI_EXPORT LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

// Index-based enumeration in creation order; ERROR_NO_MORE_ITEMS past the
// end. Name sizes are in characters: in, the buffer with room for the
// terminator; out, the name's length without it. A short name buffer gives
// ERROR_MORE_DATA.
WINAPI_EXPORT LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                           LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                           PFILETIME lpftLastWriteTime);
// The data follows the size protocol of RegQueryValueExW.
WINAPI_EXPORT LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                           LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Counts and the longest names (characters, without terminator) and data
// (bytes) of a key.
WINAPI_EXPORT LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                              LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                              LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                              LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                              LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
