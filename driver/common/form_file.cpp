// The overlay form file's header: the one check that the rendering core and
// the user interface apply to a form file, and its fields.
#include "form_file.h"

#include <win/strsafe.h>

#include <cstring>

namespace {

uint16_t U16(const BYTE *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t I32(const BYTE *p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

// A single ReadFile may return fewer bytes than asked, hence the loop. A zero-byte read ends it
// with success and a short *pcbRead, so callers must compare the count themselves.
int Form_ReadFile(HANDLE hFile, void *pBuffer, DWORD cbCount, DWORD *pcbRead) {
  *pcbRead = 0;
  BYTE *p = static_cast<BYTE *>(pBuffer);
  while (*pcbRead < cbCount) {
    DWORD got = 0;
    if (!ReadFile(hFile, p + *pcbRead, cbCount - *pcbRead, &got, nullptr)) return 0;
    if (got == 0) break;
    *pcbRead += got;
  }
  return 1;
}

int Form_ReadFormFileHeader(LPCWSTR pszPath, BYTE *pHeader) {
  if (!pHeader) return 0;
  // The record is cleared before the null-path check, so it is zero even when no path is given.
  memset(pHeader, 0, FORM_HEADER_SIZE_V2);
  if (!pszPath) return 0;
  HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return 0;
  int nResult = 0;
  DWORD got = 0;
  // The first 96 bytes are read in every case. Only version 2 with size 224 reads the other 128
  // bytes; version 2 with size 96, for example, is refused.
  if (Form_ReadFile(hFile, pHeader, FORM_HEADER_SIZE_V1, &got) && got == FORM_HEADER_SIZE_V1 &&
      memcmp(pHeader, "WFD1", 4) == 0) {
    const uint16_t nVersion = U16(pHeader + 4), nSize = U16(pHeader + 6);
    if (nVersion == 1 && nSize == FORM_HEADER_SIZE_V1) {
      nResult = 1;
    } else if (nVersion == 2 && nSize == FORM_HEADER_SIZE_V2) {
      const DWORD cbRest = FORM_HEADER_SIZE_V2 - FORM_HEADER_SIZE_V1;
      nResult = Form_ReadFile(hFile, pHeader + FORM_HEADER_SIZE_V1, cbRest, &got) && got == cbRest;
    }
  }
  CloseHandle(hFile);
  // A refused or short header leaves no partial bytes behind.
  if (!nResult) memset(pHeader, 0, FORM_HEADER_SIZE_V2);
  return nResult;
}

void Form_GetHeaderInfo(const BYTE *pHeader, FormHeaderInfo *pInfo) {
  memset(pInfo, 0, sizeof *pInfo);
  if (!pHeader) return;
  char szAnsi[FORM_HEADER_NAME_CCH] = {};
  // The ANSI name at byte 16 is copied at most 63 bytes into a zeroed 64-byte buffer, so it is
  // terminated even when it fills its field.
  memcpy(szAnsi, pHeader + 16, FORM_HEADER_NAME_CCH - 1);
  if (szAnsi[0]) {
    const int cch = MultiByteToWideChar(CP_ACP, 0, szAnsi, -1, pInfo->szName, FORM_HEADER_NAME_CCH);
    if (cch <= 0) pInfo->szName[0] = 0;
  } else {
    // The UTF-16 name is read as little-endian pairs from byte 96, up to byte 220. A version-1
    // header has zeros there and gives an empty name.
    for (int i = 0; i < FORM_HEADER_NAME_CCH - 1; ++i)
      pInfo->szName[i] = static_cast<WCHAR>(U16(pHeader + 96 + 2 * i));
  }
  pInfo->szName[FORM_HEADER_NAME_CCH - 1] = 0;
  pInfo->nPaperWidth = I32(pHeader + 80);
  pInfo->nPaperLength = I32(pHeader + 84);
  pInfo->nColor = static_cast<int16_t>(U16(pHeader + 88));
  pInfo->nOrientation = static_cast<int16_t>(U16(pHeader + 90));
  pInfo->wResolution = U16(pHeader + 92);
}

void Form_LeftOutText(LPCWSTR pszPath, const BYTE *pHeader, const char *pszReason, LPWSTR pszText, size_t cchText) {
  if (!pszText || !cchText) return;
  WCHAR szName[FORM_HEADER_NAME_CCH + 4] = {};
  if (pHeader) {
    FormHeaderInfo info;
    Form_GetHeaderInfo(pHeader, &info);
    if (info.szName[0]) StringCchPrintfW(szName, FORM_HEADER_NAME_CCH + 4, u"\"%s\" ", info.szName);
  }
  WCHAR szReason[256] = {};
  // Each reason byte is widened as it stands, with no code-page conversion, and the reason is cut
  // at 255 characters.
  for (int i = 0; i < 255 && pszReason && pszReason[i]; ++i)
    szReason[i] = static_cast<WCHAR>(static_cast<unsigned char>(pszReason[i]));
  StringCchPrintfW(pszText, cchText, u"overlay form %s(%s) left out: %s", szName, pszPath ? pszPath : u"", szReason);
}
