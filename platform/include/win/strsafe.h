// Bounded string copy, concatenation, length and formatting.
//
// Every function takes the destination's capacity (in characters for the Cch
// forms, in bytes for the Cb forms). A result that does not fit is truncated,
// always terminated, and reported as STRSAFE_E_INSUFFICIENT_BUFFER. The printf
// forms use the stand-in's one formatter (the wsprintf engine, no floating
// point) with the caller's capacity.
#pragma once

#include <cstdarg>

#include "windef.h"
#include "winerror.h"

#define STRSAFE_MAX_CCH 2147483647
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057L)
#define STRSAFE_E_END_OF_FILE ((HRESULT)0x80070026L)

WINAPI_EXPORT HRESULT StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
WINAPI_EXPORT HRESULT StringCchCopyA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc);
WINAPI_EXPORT HRESULT StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy);
WINAPI_EXPORT HRESULT StringCchCopyNA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc, size_t cchToCopy);
WINAPI_EXPORT HRESULT StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
WINAPI_EXPORT HRESULT StringCchCatA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc);
WINAPI_EXPORT HRESULT StringCchCatNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToAppend);
WINAPI_EXPORT HRESULT StringCchCatNA(LPSTR pszDest, size_t cchDest, LPCSTR pszSrc, size_t cchToAppend);
WINAPI_EXPORT HRESULT StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t *pcchLength);
WINAPI_EXPORT HRESULT StringCchLengthA(LPCSTR psz, size_t cchMax, size_t *pcchLength);
WINAPI_EXPORT HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...);
WINAPI_EXPORT HRESULT StringCchPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, ...);
WINAPI_EXPORT HRESULT StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList);
WINAPI_EXPORT HRESULT StringCchVPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, va_list argList);

WINAPI_EXPORT HRESULT StringCbCopyW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc);
WINAPI_EXPORT HRESULT StringCbCopyA(LPSTR pszDest, size_t cbDest, LPCSTR pszSrc);
WINAPI_EXPORT HRESULT StringCbCopyNW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc, size_t cbToCopy);
WINAPI_EXPORT HRESULT StringCbCatW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc);
WINAPI_EXPORT HRESULT StringCbCatA(LPSTR pszDest, size_t cbDest, LPCSTR pszSrc);
WINAPI_EXPORT HRESULT StringCbPrintfW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszFormat, ...);
WINAPI_EXPORT HRESULT StringCbPrintfA(LPSTR pszDest, size_t cbDest, LPCSTR pszFormat, ...);
WINAPI_EXPORT HRESULT StringCbVPrintfW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszFormat, va_list argList);
WINAPI_EXPORT HRESULT StringCbLengthW(LPCWSTR psz, size_t cbMax, size_t *pcbLength);
WINAPI_EXPORT HRESULT StringCbLengthA(LPCSTR psz, size_t cbMax, size_t *pcbLength);
