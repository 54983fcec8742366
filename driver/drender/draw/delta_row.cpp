// The PCL XL delta-row coder.
// Each row is coded against the previous one as runs of changed bytes (method 3).
#include "draw/delta_row.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// One command: its byte, the offset's extension bytes, the replacement bytes.
// cBytes is 1 to 8.
int WriteCommand(BYTE *pOut, int nOffset, const BYTE *pBytes, int cBytes) {
  int j = 0;
  pOut[j++] = BYTE((cBytes - 1) << 5 | (nOffset < 31 ? nOffset : 31));
  if (nOffset >= 31) {
    int nRest = nOffset - 31;
    for (; nRest >= 255; nRest -= 255) pOut[j++] = 255;
    pOut[j++] = BYTE(nRest);
  }
  memcpy(pOut + j, pBytes, size_t(cBytes));
  return j + cBytes;
}

uint64_t Load64(const BYTE *p) {
  uint64_t q;
  memcpy(&q, p, 8);
  return q;
}

// The top bit of each zero byte of q (the others clear).
uint64_t EqualBytes(uint64_t q) {
  constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Full;
  return ~(((q & k7F) + k7F) | q | k7F);
}

}  // namespace

int Xl_DeltaRowLiteral(const BYTE *pRow, BYTE *pOut, int cb) {
  if (!pRow || !pOut || cb <= 0) return 0;
  int j = 0;
  for (int i = 0; i < cb; i += 8) j += WriteCommand(pOut + j, 0, pRow + i, cb - i < 8 ? cb - i : 8);
  return j;
}

int Xl_DeltaRowEncode(const BYTE *pRow, const BYTE *pSeed, BYTE *pOut, int cb) {
  if (!pRow || !pSeed || !pOut || cb <= 0) return 0;
  int j = 0, nOffset = 0, i = 0;
  while (i < cb) {
    if constexpr (std::endian::native == std::endian::little) {
      // Eight bytes at a time where eight remain: the equal bytes skipped,
      // then a run of changed bytes, the same commands as byte by byte.
      while (i + 8 <= cb && Load64(pRow + i) == Load64(pSeed + i)) {
        i += 8;
        nOffset += 8;
      }
      if (i + 8 <= cb) {
        const int nEqual = std::countr_zero(Load64(pRow + i) ^ Load64(pSeed + i)) / 8;
        i += nEqual;
        nOffset += nEqual;
        if (i + 8 <= cb) {
          const uint64_t qSame = EqualBytes(Load64(pRow + i) ^ Load64(pSeed + i));
          const int cRun = qSame ? std::countr_zero(qSame) / 8 : 8;
          if (cRun == 8 && nOffset < 31) {
            // The run of a changed stretch: one command byte, eight bytes.
            pOut[j] = BYTE(7 << 5 | nOffset);
            memcpy(pOut + j + 1, pRow + i, 8);
            j += 9;
          } else {
            j += WriteCommand(pOut + j, nOffset, pRow + i, cRun);
          }
          i += cRun;
          nOffset = 0;
          continue;
        }
      }
      if (i == cb) break;
    }
    if (pRow[i] == pSeed[i]) {
      ++nOffset;
      ++i;
      continue;
    }
    // A run of changed bytes goes out in commands of at most 8 bytes; the
    // commands after the first of a long run have offset 0.
    const int iStart = i;
    while (i < cb && i - iStart < 8 && pRow[i] != pSeed[i]) ++i;
    j += WriteCommand(pOut + j, nOffset, pRow + iStart, i - iStart);
    nOffset = 0;
  }
  return j;
}
