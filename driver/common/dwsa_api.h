// The device web-service library TAVLIN_O.DLL as the driver binds it: the
// thirteen functions it must export, their procedure types and the records
// that cross its boundary. The library is not part of the package; the
// user-interface library loads it beside itself for one session at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>

#define DWSA_LIBRARY_NAME u"TAVLIN_O.DLL"

// Results of the library's functions: 0 success, 4 failure with an error
// name (DWSAGetErrorDetail), any other value failure.
#define DWSA_RESULT_OK 0
#define DWSA_RESULT_DETAIL 4

#define DWSA_FORMAT_VERSION 31.09  // the record format the driver speaks

// The configuration check's answer.
struct DwsaConfiguration {
  uint16_t wValueA;
  uint8_t byValueB;
  uint8_t byRefused;  // nonzero: the device grants no access
};
static_assert(sizeof(DwsaConfiguration) == 4);

// The device's authentication capability (768 bytes). Texts are zero-filled
// ANSI/UTF-8 fields that need not be terminated within their width.
#define DWSA_CAPABILITY_SIZE 768
#define DWSA_CAP_AUTH_TYPE 16        // char[32]: "None", "Server", "Device", "MiddleServer"
#define DWSA_CAP_TEXT_WIDTH 32
#define DWSA_CAP_SERVER_COUNT 48     // int16
#define DWSA_CAP_SERVERS 50          // entries of DWSA_CAP_SERVER_SIZE
#define DWSA_CAP_SERVER_SIZE 34      // int16 number, UTF-8 name[32]
#define DWSA_CAP_SERVER_MAX 20       // entries that fit before the account-track text
#define DWSA_CAP_ACCOUNT_TRACK 730   // char[32]
#define DWSA_CAP_PUBLIC_LOGIN 762    // uint8: nonzero, a public login takes no request
#define DWSA_CAP_STAMP 764           // int32: the middle-server setting stamp
static_assert(DWSA_CAP_SERVERS + DWSA_CAP_SERVER_MAX * DWSA_CAP_SERVER_SIZE == DWSA_CAP_ACCOUNT_TRACK);

// Other answers' sizes.
#define DWSA_ENCRYPTION_SIZE 64           // key-source text [32], key text from 32
#define DWSA_PERMANENT_SETTING4_SIZE 2828
#define DWSA_PERMANENT_SETTING5_SIZE 20004
#define DWSA_FILE_INFO6_SIZE 388
#define DWSA_FILE_INFO8_SIZE 5364
#define DWSA_MIDDLE_SERVER_SETTING_SIZE 903772
#define DWSA_LANGUAGE_NAME_CCH 32        // 31 characters and the terminator

// User kinds of a login request.
#define DWSA_USER_RECORDED 0
#define DWSA_USER_PUBLIC 2

// A login request: UTF-8 texts owned by the caller.
struct DwsaLoginRequest {
  int32_t nUserKind;  // DWSA_USER_RECORDED or DWSA_USER_PUBLIC
  const char *pszUserName;
  const char *pszPassword;
  const char *pszDepartment;
  const char *pszDepartmentPassword;
  uint16_t wServer;
  const char *pszReserved;  // an empty text
};
static_assert(sizeof(DwsaLoginRequest) == 56);
static_assert(offsetof(DwsaLoginRequest, pszUserName) == 8 && offsetof(DwsaLoginRequest, pszPassword) == 16);
static_assert(offsetof(DwsaLoginRequest, pszDepartment) == 24 && offsetof(DwsaLoginRequest, pszDepartmentPassword) == 32);
static_assert(offsetof(DwsaLoginRequest, wServer) == 40 && offsetof(DwsaLoginRequest, pszReserved) == 48);

// The middle server's values as a login hands them on: every text in its own
// allocation (Dwsa_ConvertMiddleServerValues builds it).
#define DWSA_MS_ENTRIES 10
#define DWSA_MS_VALUE_SLOTS 20
struct DwsaMiddleServerEntry {
  char *pszName;                        // the control's key
  int16_t nValueCount;                  // 0 or 1
  char *apszValues[DWSA_MS_VALUE_SLOTS];  // only the first is used
};
struct DwsaMiddleServerValues {
  char *pszListName;
  int16_t nCount;  // at most DWSA_MS_ENTRIES
  DwsaMiddleServerEntry Entries[DWSA_MS_ENTRIES];
};

// The thirteen functions.
typedef int32_t (*PFN_DWSAConfigurationCheck)(double dReserved, double dVersion, const char *pszAddress,
                                              DwsaConfiguration *pConfig);
typedef void *(*PFN_DWSAAccessInit)(double dReserved, int32_t nReserved1, int32_t nReserved2, const char *pszAddress,
                                    uint16_t wValueA, uint8_t byValueB);
typedef void (*PFN_DWSAAccessEnd)(void *hAccess);
typedef const char *(*PFN_DWSAGetErrorDetail)(void *hAccess);
typedef int32_t (*PFN_DWSAGetAuthCapability)(void *hAccess, BYTE *pCapability);
typedef int32_t (*PFN_DWSALogin)(void *hAccess, const DwsaLoginRequest *pRequest, const char *pszMiddleServer,
                                 const DwsaMiddleServerValues *pValues);
typedef void (*PFN_DWSALogout)(void *hAccess);
typedef int32_t (*PFN_DWSAGetDeviceInfo)(void *hAccess, void *pInfo);
typedef int32_t (*PFN_DWSAGetDeviceInfoDetail)(void *hAccess, void *pInfo);
typedef int32_t (*PFN_DWSAGetPrinterEncryptionSetting)(void *hAccess, BYTE *pSetting);
typedef int32_t (*PFN_DWSAGetDevicePermanentSetting)(void *hAccess, int32_t nKind, BYTE *pSetting);
typedef int32_t (*PFN_DWSAGetFileInfo)(void *hAccess, int32_t nKind, const int32_t *pQuery, BYTE *pInfo);
typedef int32_t (*PFN_DWSAGetMiddleServerSetting)(void *hAccess, const char *pszLanguage, BYTE *pSetting);

// The table a session binds (all names or none).
struct DwsaFunctionTable {
  PFN_DWSAConfigurationCheck pfnConfigurationCheck;
  PFN_DWSAAccessInit pfnAccessInit;
  PFN_DWSAAccessEnd pfnAccessEnd;
  PFN_DWSAGetErrorDetail pfnGetErrorDetail;
  PFN_DWSAGetAuthCapability pfnGetAuthCapability;
  PFN_DWSALogin pfnLogin;
  PFN_DWSALogout pfnLogout;
  PFN_DWSAGetDeviceInfo pfnGetDeviceInfo;
  PFN_DWSAGetDeviceInfoDetail pfnGetDeviceInfoDetail;
  PFN_DWSAGetPrinterEncryptionSetting pfnGetPrinterEncryptionSetting;
  PFN_DWSAGetDevicePermanentSetting pfnGetDevicePermanentSetting;
  PFN_DWSAGetFileInfo pfnGetFileInfo;
  PFN_DWSAGetMiddleServerSetting pfnGetMiddleServerSetting;
};
#define DWSA_FUNCTION_COUNT 13
static_assert(sizeof(DwsaFunctionTable) == DWSA_FUNCTION_COUNT * sizeof(void *));

// The exported names, in the table's order.
inline constexpr const char *kDwsaFunctionNames[DWSA_FUNCTION_COUNT] = {
    "DWSAConfigurationCheck",       "DWSAAccessInit",
    "DWSAAccessEnd",                "DWSAGetErrorDetail",
    "DWSAGetAuthCapability",        "DWSALogin",
    "DWSALogout",                   "DWSAGetDeviceInfo",
    "DWSAGetDeviceInfoDetail",      "DWSAGetPrinterEncryptionSetting",
    "DWSAGetDevicePermanentSetting", "DWSAGetFileInfo",
    "DWSAGetMiddleServerSetting",
};
