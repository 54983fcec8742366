// Device web-service sessions: TAVLIN_O.DLL beside this library is loaded for
// one short session (configuration check, access, the device's
// authentication capability, an optional login), then released. The start
// functions and DWSA_Cleanup are exports, so that the printer interface and
// the device-dependent library use the same sessions as the pages.
//
// TAVLIN_O is not part of the package: without it every start gives null.
#pragma once

#include <win/windows.h>

#include "auth_values.h"
#include "dwsa_api.h"
#include "middle_server.h"
#include "oemdev.h"

// The bound functions of the loaded library: module-wide, filled by
// Dwsa_LoadLibrary and cleared by Dwsa_UnloadLibrary, so only one session
// exists at a time.
extern DwsaFunctionTable g_DwsaFunctions;

// Loads "TAVLIN_O.DLL" beside this library and binds all thirteen names;
// when one is missing the table is cleared and the library freed. The
// module, or null.
HMODULE Dwsa_LoadLibrary(void);
// Clears the table and frees the library (nothing for null).
void Dwsa_UnloadLibrary(HMODULE hLibrary);

// Authentication kinds (DWSA_GetAuthType) and account-track kinds.
#define DWSA_AUTH_NONE 1
#define DWSA_AUTH_SERVER 2
#define DWSA_AUTH_DEVICE 3
#define DWSA_AUTH_MIDDLE_SERVER 4
#define DWSA_TRACK_NONE 1
#define DWSA_TRACK_ACCOUNT_PASSWORD 2
#define DWSA_TRACK_PASSWORD 3
#define DWSA_TRACK_WITH_USER_AUTHENTICATION 4

// The capability's account-track kind: 1 "None", 2 "AccountPassword", 3
// "Password", 4 "OnWithUserAuthentication", else 0.
int Dwsa_GetAccountTrackType(DwsaSession *pSession);

// A login through the session's access handle: user kind recorded for user
// type 1, else public; with bPublic and a device whose public login takes no
// request, none is passed; with a middle-server list (and bPublic clear) the
// middle-server text and list go instead of the request. The texts are
// UTF-8. 1 logged in; 0 failed (result and error text in the session).
int Dwsa_Login(DwsaSession *pSession, BOOL bPublic, int nUserType, LPCSTR pszName, LPCSTR pszPassword,
               LPCSTR pszDepartment, LPCSTR pszDepartmentPassword, int16_t nServer, LPCSTR pszMiddleServer,
               const DwsaMiddleServerValues *pValues);

// The language name the middle server is asked in, from a language tag:
// "ZH-TW" and "ZH-CN" become "Zh_Tw" and "Zh_Cn", a tag equal (without regard
// to case) to a name of the table becomes that name, any other tag stays;
// at most 31 characters in pszName (DWSA_LANGUAGE_NAME_CCH bytes).
void Dwsa_MapLanguageName(LPCSTR pszTag, LPSTR pszName);

// Asks the device for its middle-server setting in the model's language
// (pSetting zero-filled by the caller). 1 when it answered.
BOOL Dwsa_FetchMiddleServerSetting(DwsaSession *pSession, MiddleServerSetting *pSetting);

// The values a user gave, deciphered and written as the login's texts; null
// without memory or values. Dwsa_FreeMiddleServerValues releases it (texts
// are wiped first).
DwsaMiddleServerValues *Dwsa_ConvertMiddleServerValues(HANDLE hPrinter, const MiddleServerValues *pValues);
void Dwsa_FreeMiddleServerValues(DwsaMiddleServerValues *pList);

// Reads of the device's own settings through an open session, their result
// kept in the session (with the error name for 4). The answer buffers are
// zero-filled by the caller: permanent settings of kind 4
// (DWSA_PERMANENT_SETTING4_SIZE) or 5 (DWSA_PERMANENT_SETTING5_SIZE), file
// information of kind 6 (DWSA_FILE_INFO6_SIZE) or 8. The library's result;
// -1 without a session.
int32_t Dwsa_GetDevicePermanentSetting(DwsaSession *pSession, int32_t nKind, BYTE *pSetting);
int32_t Dwsa_GetFileInfo(DwsaSession *pSession, int32_t nKind, const int32_t *pQuery, BYTE *pInfo);

// The exports (C linkage, bound by name).
extern "C" {
// A session with the device's authentication capability, or null. With the
// model's middle-server authentication, a device authenticating through a
// middle server has its control description cached anew when its setting
// stamp changed; any other device's cached description is deleted.
DECLSPEC_EXPORT DwsaSession *DWSA_StartupAndGetAuth(HANDLE hPrinter, LPCSTR pszAddress);
// 1 "None", 2 "Server", 3 "Device", 4 "MiddleServer", 0 for another text or
// no session.
DECLSPEC_EXPORT int16_t DWSA_GetAuthType(DwsaSession *pSession);
// A logged-in session, or null (a failed login shows message 441 to hOwner).
// A device that accepts public login is never sent the user's name and
// password unless bMiddleServer is set.
DECLSPEC_EXPORT DwsaSession *DWSA_StartupAndConnect(HWND hOwner, HANDLE hPrinter, OEMDEV *pOemDev, LPCSTR pszAddress,
                                                    int bMiddleServer);
// The same without anything shown; the session comes back also after a
// failed login (its flag, last result and error text tell).
DECLSPEC_EXPORT DwsaSession *DWSA_Hidden_StartupAndConnect(HANDLE hPrinter, OEMDEV *pOemDev, LPCSTR pszAddress,
                                                           int bMiddleServer);
// Logs out, ends the access, unloads the library and frees the session.
DECLSPEC_EXPORT void DWSA_Cleanup(DwsaSession *pSession);
}
