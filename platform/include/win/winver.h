// File-version information (the version library): the size and bytes of a
// file's version resource and the values inside it.
//
// The files of this platform are ELF objects and data files, which carry no
// version resource: GetFileVersionInfoSizeW and GetFileVersionInfoW answer
// ERROR_RESOURCE_DATA_NOT_FOUND for a file that exists. VerQueryValueW reads
// a VS_VERSIONINFO block wherever it comes from, within the lengths the block
// gives.
#pragma once

#include "windef.h"
#include "winbase.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The size of the file's version information; 0 with the last error set when
// it has none (ERROR_RESOURCE_DATA_NOT_FOUND), does not exist, or no name is
// given. *lpdwHandle (may be null) is set to 0.
WINAPI_EXPORT DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies at most dwLen bytes of the file's version information; FALSE with the
// last error as GetFileVersionInfoSizeW sets it.
WINAPI_EXPORT BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// The value of a block of a VS_VERSIONINFO: "\" the VS_FIXEDFILEINFO, other
// paths ("\StringFileInfo\040904B0\ProductName", "\VarFileInfo\Translation")
// the node's value; *puLen is its length (characters for text values, bytes
// otherwise). FALSE when the path is not in the block or the block is not
// well formed within its own lengths.
WINAPI_EXPORT BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen);
