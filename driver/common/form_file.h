// The overlay form file's header as every library reads it: the check that
// accepts a file by its header and the fields the user interface shows.
// Header: "WFD1", uint16 version, uint16 header size (96 for version 1, 224
// for version 2), all values little-endian; the form's page follows it.
#pragma once

#include <cstdint>

#include <win/windows.h>

#define FORM_HEADER_SIZE_V1 96
#define FORM_HEADER_SIZE_V2 224
#define FORM_HEADER_NAME_CCH 64  // both name fields, terminator included

// Reads until cbCount bytes have come or a read returns nothing. 0 only when
// a read fails.
int Form_ReadFile(HANDLE hFile, void *pBuffer, DWORD cbCount, DWORD *pcbRead);

// The header into a 224-byte record (cleared first, so that a version-1
// header has zeros in bytes 96 to 223): accepted when the file opens for
// reading, begins with "WFD1" and carries version 1 with size 96 or version
// 2 with size 224, read whole. 0 otherwise, for a missing file and for a
// null path or record.
int Form_ReadFormFileHeader(LPCWSTR pszPath, BYTE *pHeader);

// The fields of a header record that the user interface shows.
struct FormHeaderInfo {
  WCHAR szName[FORM_HEADER_NAME_CCH];  // the ANSI name when not empty, else the UTF-16 name
  int32_t nPaperWidth;                 // 0.1 mm
  int32_t nPaperLength;
  int16_t nColor;        // 1 greyscale, 2 colour
  int16_t nOrientation;  // 1 portrait, 2 landscape
  uint16_t wResolution;  // dpi
};
void Form_GetHeaderInfo(const BYTE *pHeader, FormHeaderInfo *pInfo);

// The line that tells that the form in the file (named by its header when
// one is given) was left out, and why: overlay form "Name" (path) left out:
// reason. Cut to cchText - 1 characters.
void Form_LeftOutText(LPCWSTR pszPath, const BYTE *pHeader, const char *pszReason, LPWSTR pszText, size_t cchText);
