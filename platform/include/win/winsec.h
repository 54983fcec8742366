// Security services of the stand-in: access tokens, security identifiers
// (SIDs), their string form, impersonation and the user name.
//
// Every process runs as one user (a setting, see standin/control.h); a thread
// may impersonate another user. OpenProcessToken gives a token of the process
// user, OpenThreadToken one of the impersonated user (ERROR_NO_TOKEN when the
// thread impersonates nobody). Tokens are handles of the shared handle table
// and are closed with CloseHandle. Buffers the SID string functions return
// come from LocalAlloc and are released with LocalFree.
#pragma once

#include "windef.h"
#include "winerror.h"

typedef PVOID PSID;
typedef UCHAR *PUCHAR;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK *PACCESS_MASK;

// ---------------------------------------------------------------------------
// Security identifiers
// ---------------------------------------------------------------------------
#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE (8 + SID_MAX_SUB_AUTHORITIES * 4)

typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];  // big-endian 48-bit number
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

// The binary SID: 8 bytes of header, then SubAuthorityCount DWORDs.
typedef struct _SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
} SID, *PISID;
static_assert(sizeof(SID_IDENTIFIER_AUTHORITY) == 6 && sizeof(SID) == 12);

#define SECURITY_NULL_SID_AUTHORITY {{0, 0, 0, 0, 0, 0}}
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_LOCAL_SID_AUTHORITY {{0, 0, 0, 0, 0, 2}}
#define SECURITY_CREATOR_SID_AUTHORITY {{0, 0, 0, 0, 0, 3}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}

#define SECURITY_WORLD_RID 0x00000000L
#define SECURITY_INTERACTIVE_RID 0x00000004L
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000BL
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012L
#define SECURITY_NT_NON_UNIQUE 0x00000015L
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020L
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220L
#define DOMAIN_ALIAS_RID_USERS 0x00000221L

typedef struct _SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
} SID_AND_ATTRIBUTES, *PSID_AND_ATTRIBUTES;
static_assert(sizeof(SID_AND_ATTRIBUTES) == 16);

// Revision 1 and at most 15 sub-authorities. Sets ERROR_INVALID_SID when not.
WINAPI_EXPORT BOOL WINAPI IsValidSid(PSID pSid);
WINAPI_EXPORT DWORD WINAPI GetLengthSid(PSID pSid);
WINAPI_EXPORT DWORD WINAPI GetSidLengthRequired(UCHAR nSubAuthorityCount);
WINAPI_EXPORT PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid);
WINAPI_EXPORT PUCHAR WINAPI GetSidSubAuthorityCount(PSID pSid);
// As on Windows, the index is not checked: test it against the count first.
WINAPI_EXPORT PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority);
WINAPI_EXPORT BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);
WINAPI_EXPORT BOOL WINAPI CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid);
// The SID is allocated with LocalAlloc; FreeSid releases it.
WINAPI_EXPORT BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                                   BYTE nSubAuthorityCount, DWORD nSubAuthority0,
                                                   DWORD nSubAuthority1, DWORD nSubAuthority2,
                                                   DWORD nSubAuthority3, DWORD nSubAuthority4,
                                                   DWORD nSubAuthority5, DWORD nSubAuthority6,
                                                   DWORD nSubAuthority7, PSID *pSid);
WINAPI_EXPORT PVOID WINAPI FreeSid(PSID pSid);

// "S-1-<authority>-<sub>-<sub>...": the authority in decimal when its two high
// bytes are zero, else as "0x" and twelve lower-case hex digits.
WINAPI_EXPORT BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR *StringSid);
WINAPI_EXPORT BOOL WINAPI ConvertSidToStringSidA(PSID Sid, LPSTR *StringSid);
// Accepts the form above ("S" in either case, the authority in decimal or
// "0x" hex) and the abbreviations "WD", "SY", "BA", "BU", "AU".
// ERROR_INVALID_SID for anything else.
WINAPI_EXPORT BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID *Sid);
WINAPI_EXPORT BOOL WINAPI ConvertStringSidToSidA(LPCSTR StringSid, PSID *Sid);

// ---------------------------------------------------------------------------
// Access tokens
// ---------------------------------------------------------------------------
#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_ADJUST_SESSIONID 0x0100
#define TOKEN_READ (0x00020000L | TOKEN_QUERY)
#define TOKEN_ALL_ACCESS 0x000F01FFL

typedef enum _TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups,
  TokenPrivileges,
  TokenOwner,
  TokenPrimaryGroup,
  TokenDefaultDacl,
  TokenSource,
  TokenType,
  TokenImpersonationLevel,
  TokenStatistics,
  TokenElevationType = 18,
  TokenElevation = 20,
} TOKEN_INFORMATION_CLASS;

typedef enum _TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation } TOKEN_TYPE;

// The user's SID follows the record in the caller's buffer.
typedef struct _TOKEN_USER {
  SID_AND_ATTRIBUTES User;
} TOKEN_USER, *PTOKEN_USER;

typedef struct _TOKEN_ELEVATION {
  DWORD TokenIsElevated;
} TOKEN_ELEVATION, *PTOKEN_ELEVATION;

// The process handle must be GetCurrentProcess(). With no token available
// (a test control) it fails with ERROR_ACCESS_DENIED.
WINAPI_EXPORT BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// The thread handle must be GetCurrentThread(). ERROR_NO_TOKEN when the
// thread impersonates nobody (or no token is available).
WINAPI_EXPORT BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf,
                                          PHANDLE TokenHandle);
// TokenUser, TokenType and TokenElevation. The size protocol: a buffer that is
// too small (or null) fails with ERROR_INSUFFICIENT_BUFFER and *ReturnLength
// set to the size needed. The token needs TOKEN_QUERY access.
WINAPI_EXPORT BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                              LPVOID TokenInformation, DWORD TokenInformationLength,
                                              PDWORD ReturnLength);
// A null token is the calling thread's effective user (the impersonated user,
// else the process user); a token must be an impersonation token (one from
// OpenThreadToken), else ERROR_NO_IMPERSONATION_TOKEN. Members: the user's
// own SID, Everyone, Authenticated Users, Interactive, Users, and
// Administrators when the user is an administrator.
WINAPI_EXPORT BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember);

// Ends the calling thread's impersonation.
WINAPI_EXPORT BOOL WINAPI RevertToSelf(void);

// The calling thread's effective user name; *pcbBuffer in characters with the
// terminator. A short buffer fails with ERROR_INSUFFICIENT_BUFFER and the
// size needed.
WINAPI_EXPORT BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
WINAPI_EXPORT BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);
