#include "devdmode.h"

#include <cstring>

namespace {

// The block's initial values, made by the compiler: a library's load runs no
// code for them and touches none of their pages until they are read.
constexpr DevOption InitialDevOption() {
  DevOption option{};
  for (TrayMediaEntry &entry : option.TrayMedia) {
    entry.nSize = 9;
    entry.nOrientation = 1;
    entry.nMediaType = 256;
    entry.nWeight = 257;
    entry.nColor = 257;
  }
  return option;
}

}  // namespace

constinit DevOption g_DefaultDevOption = InitialDevOption();

void Dom_InitDefaultDevOption() { g_DefaultDevOption = InitialDevOption(); }

const int32_t g_DevDModeHalftoneDefaults[DEVDMODE_HTINFO_COUNT] = {
    2,     7,    0,                  // halftone flags, pattern size, device pel size
    6810,  3050, 0,                  // red x, y, Y
    2260,  6550, 0,                  // green
    1810,  500,  0,                  // blue
    2000,  2450, 0xFFFE,             // cyan (Y is 65534, not -2)
    5210,  2100, 0,                  // magenta
    4750,  5100, 0,                  // yellow
    3324,  3474, 10000,              // alignment white
    10000, 10000, 10000,             // red, green and blue gamma
    1422,  952,  787, 495, 324, 248  // dyes: M in C, Y in C, C in M, Y in M, C in Y, M in Y
};

BOOL Dom_SetHalftoneDefaults(DevDMode *pDevDMode) {
  if (!pDevDMode) return FALSE;
  memcpy(pDevDMode->HalftoneInfo, g_DevDModeHalftoneDefaults, sizeof(pDevDMode->HalftoneInfo));
  return TRUE;
}

BOOL Dom_ResetDevDMode(DevDMode *pDevDMode) {
  if (!pDevDMode) return FALSE;
  memset(pDevDMode, 0, sizeof(*pDevDMode));
  Dom_SetHalftoneDefaults(pDevDMode);
  pDevDMode->Option = g_DefaultDevOption;
  return TRUE;
}

BOOL Dom_SplitDevDMode(const DevDMode *pDevDMode, DevDModeParts *pParts) {
  if (!pDevDMode || !pParts) return FALSE;
  const BYTE *p = reinterpret_cast<const BYTE *>(pDevDMode);
  pParts->pPart1 = p;
  pParts->cbPart1 = DEVDMODE_PART1_SIZE;
  pParts->pPart2 = p + DEVDMODE_PART1_SIZE;
  pParts->cbPart2 = DEVDMODE_PART2_SIZE;
  return TRUE;
}

BOOL Dom_JoinDevDMode(DevDMode *pDevDMode, const BYTE *pPart1, DWORD cbPart1, const BYTE *pPart2, DWORD cbPart2) {
  if (!pDevDMode || !pPart1 || !pPart2) return FALSE;
  if (cbPart1 != DEVDMODE_PART1_SIZE || cbPart2 != DEVDMODE_PART2_SIZE) return FALSE;
  BYTE *p = reinterpret_cast<BYTE *>(pDevDMode);
  memcpy(p, pPart1, DEVDMODE_PART1_SIZE);
  memcpy(p + DEVDMODE_PART1_SIZE, pPart2, DEVDMODE_PART2_SIZE);
  return TRUE;
}

BOOL Dom_TakeDefaultDevOption(DevOption *pDevOption, const BYTE *pStored, DWORD cbStored) {
  if (!pDevOption) return FALSE;
  if (pStored && cbStored == sizeof(DevOption)) {
    memcpy(pDevOption, pStored, sizeof(DevOption));
    return TRUE;
  }
  *pDevOption = g_DefaultDevOption;
  return FALSE;
}

BOOL Dom_IsAcceptedDevOption(const void *pData, size_t cbData) {
  if (!pData || cbData < sizeof(DevOption)) return FALSE;
  const BYTE *p = static_cast<const BYTE *>(pData);
  int32_t nOptionCount = 0;
  int16_t nKeyLen = 0;
  memcpy(&nOptionCount, p + offsetof(DevOption, nOptionCount), sizeof nOptionCount);
  memcpy(&nKeyLen, p + offsetof(DevOption, nEncryptionKeyLen), sizeof nKeyLen);
  if (nOptionCount < 0 || nOptionCount > DEVOPTION_MAX_OPTIONS) return FALSE;
  constexpr int16_t kKeyBytes = static_cast<int16_t>(sizeof(DevOption::byEncryptionKey));
  return nKeyLen >= 0 && nKeyLen <= kKeyBytes;
}
