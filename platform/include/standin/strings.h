// String conversions and formatting for the stand-in's components, the host
// program and tests.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "win/windef.h"

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD.
DECLSPEC_EXPORT std::u16string Standin_Utf8ToUtf16(std::string_view utf8);
DECLSPEC_EXPORT std::string Standin_Utf16ToUtf8(std::u16string_view utf16);

// The ANSI code page (GetACP) <-> UTF-16.
DECLSPEC_EXPORT std::u16string Standin_AnsiToUtf16(std::string_view ansi);
DECLSPEC_EXPORT std::string Standin_Utf16ToAnsi(std::u16string_view utf16);

// The one formatter (wsprintf conventions, see winbase.h) into a buffer of
// `capacity` characters. The output is always terminated when capacity > 0.
// Returns the number of characters stored, without the terminator; *truncated
// tells whether the full result did not fit. allowFloat enables %e %f %g
// (the C-runtime and strsafe forms); wsprintf itself has none.
DECLSPEC_EXPORT int Standin_FormatW(LPWSTR out, size_t capacity, LPCWSTR format, va_list args,
                                    BOOL allowFloat, BOOL *truncated);
DECLSPEC_EXPORT int Standin_FormatA(LPSTR out, size_t capacity, LPCSTR format, va_list args,
                                    BOOL allowFloat, BOOL *truncated);

// Windows' case-insensitive comparison of names (ordinal after upper-casing
// each UTF-16 unit as towupper16 does). <0, 0, >0.
DECLSPEC_EXPORT int Standin_CompareNoCase(std::u16string_view a, std::u16string_view b);
