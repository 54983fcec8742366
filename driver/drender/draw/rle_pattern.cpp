// Run-length coding of raster rows and the bytes of the rendering core's own
// raster patterns.
#include "draw/rle_pattern.h"

#include <algorithm>
#include <cstring>

#include "draw/pixel_convert.h"

namespace {

// CompressMode values of pattern blocks.
constexpr BYTE kCompressNone = 0;
constexpr BYTE kCompressDeltaRow = 3;

}  // namespace

int Xl_PackBits(BYTE *pOut, const BYTE *pIn, int cbIn, int cbOut) {
  if (!pOut || !pIn || cbIn <= 0) return 0;
  int i = 0, j = 0;
  while (i < cbIn - 1) {
    const BYTE c = pIn[i];
    const int iEnd = std::min(cbIn, i + 128);
    int k = i + 1;
    if (pIn[k] == c) {
      // A run of 2..128 equal bytes.
      while (k < iEnd && pIn[k] == c) ++k;
      if (cbOut - j < 2) return 0;
      pOut[j++] = BYTE(1 - (k - i));
      pOut[j++] = c;
    } else {
      // A literal: bytes that each differ from the one before.
      while (k < iEnd && pIn[k] != pIn[k - 1]) ++k;
      const int m = k - i;
      if (cbOut - j < 1 + m) return 0;
      pOut[j++] = BYTE(m - 1);
      memcpy(pOut + j, pIn + i, size_t(m));
      j += m;
    }
    i = k;
  }
  if (i == cbIn - 1) {
    if (cbOut - j < 2) return 0;
    pOut[j++] = 0;
    pOut[j++] = pIn[i];
  }
  return j;
}

int Xl_PatternColorDepth(int nPixelClass) {
  switch (nPixelClass) {
    case 1: return 0;  // 1 bit, indexed: e1Bit
    case 2: return 1;  // 4 bits, indexed: e4Bit
    case 3:            // 8 bits, indexed
    case 5: return 2;  // direct colour, 8 bits per component: e8Bit
    default: return -1;
  }
}

BYTE Xl_PatternCompressMode(BYTE nCompression) {
  return nCompression == XL_COMPRESS_DELTAROW_REQUEST ? kCompressDeltaRow : nCompression;
}

void Xl_PatternDestinationSize(LONG cx, LONG cy, BOOL bColorPattern, LONG *pcxDest, LONG *pcyDest) {
  if (pcxDest) *pcxDest = bColorPattern ? cx * 4 : cx;
  if (pcyDest) *pcyDest = bColorPattern ? cy * 4 : cy;
}

int Xl_BuildHatchPatternRows(const BYTE *pPattern, int cRows, BYTE *pOut, int cbOut) {
  if (!pPattern || !pOut || cRows < 1 || cRows > 63 || cbOut < 4 * cRows) return 0;
  for (int row = 0; row < cRows; ++row) {
    pOut[4 * row] = pPattern[row];
    pOut[4 * row + 1] = pOut[4 * row + 2] = pOut[4 * row + 3] = 0;
  }
  return 4 * cRows;
}

int Xl_BuildWatermarkPatternRows(BOOL bSolid, BYTE *pOut, int cbOut, BYTE *pnCompression) {
  if (!pOut) return 0;
  if (bSolid) {
    if (cbOut < XL_WMK_PATTERN_SOLID_BYTES) return 0;
    memset(pOut, 0, XL_WMK_PATTERN_SOLID_BYTES);
    if (pnCompression) *pnCompression = kCompressNone;
    return XL_WMK_PATTERN_SOLID_BYTES;
  }
  if (cbOut < XL_WMK_PATTERN_CHECKER_BYTES) return 0;
  // Each group of four rows: a row that replaces its first two bytes (count 3,
  // command 0x20: two bytes at offset 0), then three rows equal to it
  // (count 0).
  static constexpr BYTE kCells[4] = {0xF0, 0x0F, 0xF0, 0x0F};
  int j = 0;
  for (BYTE b : kCells) {
    const BYTE group[11] = {0x03, 0x00, 0x20, b, b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    memcpy(pOut + j, group, sizeof(group));
    j += int(sizeof(group));
  }
  if (pnCompression) *pnCompression = kCompressDeltaRow;
  return j;
}

int Xl_BuildWatermarkPalette(ULONG crColor, BOOL bGray, BYTE *pOut, int cbOut, BYTE *pnColorSpace) {
  if (!pOut) return 0;
  if (bGray) {
    if (cbOut < 2) return 0;
    pOut[0] = Draw_GrayOfColor(crColor);
    pOut[1] = 255;
    if (pnColorSpace) *pnColorSpace = 1;
    return 2;
  }
  if (cbOut < 6) return 0;
  pOut[0] = BYTE(crColor);
  pOut[1] = BYTE(crColor >> 8);
  pOut[2] = BYTE(crColor >> 16);
  pOut[3] = pOut[4] = pOut[5] = 255;
  if (pnColorSpace) *pnColorSpace = 2;
  return 6;
}
