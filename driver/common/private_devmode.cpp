/*
 * Keeps a settings block's DevDMode as two binary values in the printer's data. Dom_SplitDevDMode
 * cuts the record into its two parts, and Dom_JoinDevDMode rebuilds it from them. A write stores
 * part one, then part two. A read fills two stack buffers, each the exact size of its part, before
 * anything is joined.
 */
#include "private_devmode.h"

namespace {

// Reads one value into a buffer of exactly its part's size; the size the
// spooler reported in *pcbRead.
BOOL ReadPart(HANDLE hPrinter, LPCWSTR pszName, BYTE *pBuffer, DWORD cbBuffer, DWORD *pcbRead) {
  DWORD dwType = 0;
  *pcbRead = 0;
  // When the stored value is larger than the buffer, the call fails and reports the size it needs,
  // so an oversized value never counts as read.
  DWORD dwError = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), &dwType, pBuffer, cbBuffer, pcbRead);
  return dwError == ERROR_SUCCESS && *pcbRead <= cbBuffer;
}

}  // namespace

BOOL Odm_WritePrivateDevMode(const JobSettings *pSettings, HANDLE hPrinter, LPCWSTR) {
  if (!pSettings) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DevDModeParts parts;
  Dom_SplitDevDMode(&pSettings->DevDM, &parts);
  DWORD dwError = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(DEVDMODE_PART1_NAME), REG_BINARY,
                                  const_cast<BYTE *>(parts.pPart1), parts.cbPart1);
  // The second value is written only after the first one succeeds.
  if (dwError == ERROR_SUCCESS)
    dwError = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(DEVDMODE_PART2_NAME), REG_BINARY,
                              const_cast<BYTE *>(parts.pPart2), parts.cbPart2);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return FALSE;
  }
  return TRUE;
}

BOOL Odm_ReadPrivateDevMode(HANDLE hPrinter, DevDMode *pDevDMode) {
  // A null target fails at once, and unlike a failed write it leaves the last error untouched.
  if (!pDevDMode) return FALSE;
  BYTE part1[DEVDMODE_PART1_SIZE], part2[DEVDMODE_PART2_SIZE];
  DWORD cb1 = 0, cb2 = 0;
  if (!ReadPart(hPrinter, DEVDMODE_PART1_NAME, part1, sizeof(part1), &cb1)) return FALSE;
  if (!ReadPart(hPrinter, DEVDMODE_PART2_NAME, part2, sizeof(part2), &cb2)) return FALSE;
  // The byte counts that were actually read go along with the parts, so the join can judge whether
  // they are complete.
  return Dom_JoinDevDMode(pDevDMode, part1, cb1, part2, cb2);
}
