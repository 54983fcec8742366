// The pixel pipeline of one scan: the MCU loop, the row fetch with its colour
// conversion, the chroma subsampling, the forward DCT, the quantisation and
// the baseline Huffman coding of each block into the output stream.
#include "ljpeg.h"

#include <bit>
#include <cstring>

namespace {

BYTE Clamp(int n) { return static_cast<BYTE>(n < 0 ? 0 : n > 255 ? 255 : n); }

BOOL FailBound(JpegEncoder *pEnc) {
  if (pEnc->pIn->pwResult) *pEnc->pIn->pwResult |= JPEG_FLAG_BOUND;
  return FALSE;
}

// Grey: each byte is the sample, read one at a time through the input stream.
BOOL FetchGrey(JpegEncoder *pEnc, uint64_t nOffset, uint32_t n, BYTE *pY, BYTE *, BYTE *) {
  JpegStream *pIn = pEnc->pIn;
  if (nOffset > INT64_MAX || !pIn->pOps->Seek(pIn, static_cast<int64_t>(nOffset), 0)) return FailBound(pEnc);
  for (uint32_t x = 0; x < n; ++x) {
    if (!pIn->pOps->ReadByte(pIn, &pY[x])) return FALSE;
  }
  return TRUE;
}

// Direct colour: n pixels converted. 16-bit pixels are little-endian 5-5-5
// words with the first value in bits 0-4; bit 15 and a 32-bit pixel's fourth
// byte are ignored.
template <int kBytes, bool kBlueFirst>
void ConvertDirect(const BYTE *p, uint32_t n, BYTE *pY, BYTE *pCb, BYTE *pCr) {
  for (uint32_t x = 0; x < n; ++x, p += kBytes) {
    int c0, c1, c2;
    if constexpr (kBytes == 2) {
      unsigned w = p[0] | (p[1] << 8);
      c0 = (w & 0x1F) << 3;
      c1 = ((w >> 5) & 0x1F) << 3;
      c2 = ((w >> 10) & 0x1F) << 3;
    } else {
      c0 = p[0];
      c1 = p[1];
      c2 = p[2];
    }
    if constexpr (kBlueFirst) {
      Jpeg_RgbToYcc(c2, c1, c0, &pY[x], &pCb[x], &pCr[x]);
    } else {
      Jpeg_RgbToYcc(c0, c1, c2, &pY[x], &pCb[x], &pCr[x]);
    }
  }
}

// Direct colour: the line segment is checked against the input once, then
// read through a pointer.
template <int kBytes, bool kBlueFirst>
BOOL FetchDirect(JpegEncoder *pEnc, uint64_t nOffset, uint32_t n, BYTE *pY, BYTE *pCb, BYTE *pCr) {
  const JpegStream *pIn = pEnc->pIn;
  uint64_t cbSegment = static_cast<uint64_t>(n) * kBytes;
  if (!pIn->pIn || nOffset > pIn->cbSize || cbSegment > pIn->cbSize - nOffset) return FailBound(pEnc);
  ConvertDirect<kBytes, kBlueFirst>(pIn->pIn + nOffset, n, pY, pCb, pCr);
  return TRUE;
}

// Copies an 8 x 8 block out of a plane.
void CopyBlock(const BYTE (*pPlane)[JPEG_PLANE], int x0, int y0, BYTE *pBlock) {
  for (int y = 0; y < 8; ++y) memcpy(pBlock + 8 * y, &pPlane[y0 + y][x0], 8);
}

void SubsampleGrey(JpegEncoder *pEnc) {
  CopyBlock(pEnc->abPlane[0], 0, 0, pEnc->abBlock[0]);
  pEnc->nBlocks = 1;
}

void Subsample444(JpegEncoder *pEnc) {
  for (int c = 0; c < 3; ++c) CopyBlock(pEnc->abPlane[c], 0, 0, pEnc->abBlock[c]);
  pEnc->nBlocks = 3;
}

void Downsample422(const BYTE *pRow, BYTE *pOut, size_t nOut) {
  for (size_t x = 0; x < nOut; ++x) pOut[x] = static_cast<BYTE>((pRow[2 * x] + pRow[2 * x + 1]) >> 1);
}

void Downsample420(const BYTE *pRow0, const BYTE *pRow1, BYTE *pOut, size_t nOut) {
  for (size_t x = 0; x < nOut; ++x)
    pOut[x] = static_cast<BYTE>((pRow0[2 * x] + pRow0[2 * x + 1] + pRow1[2 * x] + pRow1[2 * x + 1]) >> 2);
}

void Subsample422(JpegEncoder *pEnc) {
  CopyBlock(pEnc->abPlane[0], 0, 0, pEnc->abBlock[0]);
  CopyBlock(pEnc->abPlane[0], 8, 0, pEnc->abBlock[1]);
  for (int c = 1; c < 3; ++c)
    for (int y = 0; y < 8; ++y) Downsample422(pEnc->abPlane[c][y], pEnc->abBlock[1 + c] + 8 * y, 8);
  pEnc->nBlocks = 4;
}

void Subsample420(JpegEncoder *pEnc) {
  CopyBlock(pEnc->abPlane[0], 0, 0, pEnc->abBlock[0]);
  CopyBlock(pEnc->abPlane[0], 8, 0, pEnc->abBlock[1]);
  CopyBlock(pEnc->abPlane[0], 0, 8, pEnc->abBlock[2]);
  CopyBlock(pEnc->abPlane[0], 8, 8, pEnc->abBlock[3]);
  for (int c = 1; c < 3; ++c)
    for (int y = 0; y < 8; ++y)
      Downsample420(pEnc->abPlane[c][2 * y], pEnc->abPlane[c][2 * y + 1], pEnc->abBlock[3 + c] + 8 * y, 8);
  pEnc->nBlocks = 6;
}

// One 8-point pass of the DCT over in[0], in[nStep] ... into out likewise.
// Pass 1 (fRows) scales its outputs up by 4; pass 2 removes that scaling.
void Dct8(const int32_t *pIn, int32_t *pOut, int nStep, bool fRows) {
  int32_t s[8];
  for (int i = 0; i < 8; ++i) s[i] = pIn[i * nStep];
  int32_t t0 = s[0] + s[7], t7 = s[0] - s[7];
  int32_t t1 = s[1] + s[6], t6 = s[1] - s[6];
  int32_t t2 = s[2] + s[5], t5 = s[2] - s[5];
  int32_t t3 = s[3] + s[4], t4 = s[3] - s[4];

  const int nShift = fRows ? 11 : 15;
  const int32_t lRound = 1 << (nShift - 1);

  int32_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  if (fRows) {
    pOut[0] = (t10 + t11) * 4;
    pOut[4 * nStep] = (t10 - t11) * 4;
  } else {
    pOut[0] = (t10 + t11 + 2) >> 2;
    pOut[4 * nStep] = (t10 - t11 + 2) >> 2;
  }
  int32_t z1 = (t12 + t13) * 4433;
  pOut[2 * nStep] = (z1 + 6270 * t13 + lRound) >> nShift;
  pOut[6 * nStep] = (z1 - 15137 * t12 + lRound) >> nShift;

  z1 = t4 + t7;
  int32_t z2 = t5 + t6, z3 = t4 + t6, z4 = t5 + t7;
  int32_t z5 = (z3 + z4) * 9633;
  t4 *= 2446;
  t5 *= 16819;
  t6 *= 25172;
  t7 *= 12299;
  z1 *= -7373;
  z2 *= -20995;
  z3 = -16069 * z3 + z5;
  z4 = -3196 * z4 + z5;
  pOut[7 * nStep] = (t4 + z1 + z3 + lRound) >> nShift;
  pOut[5 * nStep] = (t5 + z2 + z4 + lRound) >> nShift;
  pOut[3 * nStep] = (t6 + z2 + z3 + lRound) >> nShift;
  pOut[1 * nStep] = (t7 + z1 + z4 + lRound) >> nShift;
}

// Significant bits of a magnitude.
int BitSize(int n) { return std::bit_width(static_cast<unsigned>(n < 0 ? -n : n)); }

// n / d rounded down, by the table's reciprocal where that is exact (a
// divisor below 2^11 and a numerator below 2^21: the reciprocal's error times
// the numerator stays under one part in 2^32).
inline uint32_t DivideBy(uint32_t n, const JpegQuantTable *pTable, int i) {
  if (n < (1u << 21)) return static_cast<uint32_t>((n * pTable->aqwReciprocal[i]) >> 32);
  return n / pTable->awDivisor[i];
}

// A piece holds the bytes one block's DC part or AC part completes: at most
// 63 codes of 16 bits with 10 value bits each, plus the bits carried in, all
// of them possibly followed by a stuffed zero.
constexpr size_t kPieceMax = 2 * ((63 * (16 + 10) + 7) / 8 + 1);

struct Piece {
  BYTE ab[kPieceMax];
  size_t cb = 0;
};

// Adds the low nLength bits of dwValue to the stream's pending bits, most
// significant first; each completed byte goes to the piece, 0xFF followed by
// a stuffed zero.
void PutBits(JpegStream *pOut, Piece *pPiece, uint32_t dwValue, int nLength) {
  if (nLength <= 0) return;
  pOut->dwBits = (pOut->dwBits << nLength) | (dwValue & ((1u << nLength) - 1));
  pOut->nBits += nLength;
  while (pOut->nBits >= 8) {
    BYTE b = static_cast<BYTE>(pOut->dwBits >> (pOut->nBits - 8));
    pPiece->ab[pPiece->cb++] = b;
    if (b == 0xFF) pPiece->ab[pPiece->cb++] = 0;
    pOut->nBits -= 8;
  }
  pOut->dwBits &= (1u << pOut->nBits) - 1;
}

// A symbol's code followed by the value bits of a coefficient: its low size
// bits, or those of value - 1 when it is negative.
void PutCoded(JpegStream *pOut, Piece *pPiece, const JpegCodeTable *pTable, int nSymbol, int nValue, int nSize) {
  PutBits(pOut, pPiece, pTable->awCode[nSymbol], pTable->abLength[nSymbol]);
  PutBits(pOut, pPiece, static_cast<uint32_t>(nValue < 0 ? nValue - 1 : nValue), nSize);
}

constexpr JpegRowFetch kRowFetch[4][2] = {
    {FetchGrey, FetchGrey},
    {FetchDirect<2, false>, FetchDirect<2, true>},
    {FetchDirect<3, false>, FetchDirect<3, true>},
    {FetchDirect<4, false>, FetchDirect<4, true>},
};

}  // namespace

void Jpeg_RgbToYcc(int r, int g, int b, BYTE *pY, BYTE *pCb, BYTE *pCr) {
  *pY = Clamp((77 * r + 150 * g + 29 * b + 128) >> 8);
  *pCb = Clamp(((128 * b - 43 * r - 85 * g + 128) >> 8) + 128);
  *pCr = Clamp(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128);
}

JpegRowFetch Jpeg_SelectRowFetch(int nBitCount, BYTE bColorOrder) {
  int nOrder = bColorOrder == JPEG_ORDER_BLUE_FIRST ? 1 : 0;
  switch (nBitCount) {
    case 8: return kRowFetch[0][nOrder];
    case 16: return kRowFetch[1][nOrder];
    case 24: return kRowFetch[2][nOrder];
    case 32: return kRowFetch[3][nOrder];
    default: return nullptr;
  }
}

JpegSubsample Jpeg_SelectSubsample(BOOL fGrey, BYTE bSampling) {
  if (fGrey) return SubsampleGrey;
  switch (bSampling) {
    case JPEG_SAMPLING_420: return Subsample420;
    case JPEG_SAMPLING_422: return Subsample422;
    case JPEG_SAMPLING_444: return Subsample444;
    default: return nullptr;
  }
}

// The input is bottom-up: image line y starts at pitch x (height - 1 - y).
// Columns past the image's right edge repeat its last column, lines past its
// bottom repeat the line above.
BOOL Jpeg_FetchMcu(JpegEncoder *pEnc) {
  uint64_t nIndex = pEnc->nMcuNext;
  uint32_t nColumn = static_cast<uint32_t>(nIndex % pEnc->nMcusPerRow);
  uint64_t nRow = nIndex / pEnc->nMcusPerRow;
  uint32_t x0 = nColumn * pEnc->nMcuWidth;
  uint64_t nLinesLeft = pEnc->nHeight - nRow * pEnc->nMcuHeight;
  uint32_t n = pEnc->nWidth - x0 < pEnc->nMcuWidth ? pEnc->nWidth - x0 : pEnc->nMcuWidth;
  int nPlanes = pEnc->nComponents;

  for (uint32_t i = 0; i < pEnc->nMcuHeight; ++i) {
    if (i < nLinesLeft) {
      uint64_t nOffset = pEnc->nPitch * (nLinesLeft - 1 - i) + static_cast<uint64_t>(x0) * pEnc->nBytesPerPixel;
      if (!pEnc->pfnFetch(pEnc, nOffset, n, pEnc->abPlane[0][i], pEnc->abPlane[1][i], pEnc->abPlane[2][i]))
        return FALSE;
      for (int c = 0; c < nPlanes; ++c)
        memset(&pEnc->abPlane[c][i][n], pEnc->abPlane[c][i][n - 1], pEnc->nMcuWidth - n);
    } else {
      for (int c = 0; c < nPlanes; ++c) memcpy(pEnc->abPlane[c][i], pEnc->abPlane[c][i - 1], JPEG_PLANE);
    }
  }
  return TRUE;
}

void Jpeg_ForwardDct(const BYTE *pbBlock, int32_t *plCoef) {
  int32_t alWork[64];
  for (int i = 0; i < 64; ++i) alWork[i] = pbBlock[i] - 128;
  for (int y = 0; y < 8; ++y) Dct8(alWork + 8 * y, alWork + 8 * y, 1, true);
  for (int x = 0; x < 8; ++x) Dct8(alWork + x, plCoef + x, 8, false);
}

// Rounds coefficient / divisor to the nearest integer, halves away from zero.
void Jpeg_Quantize(const int32_t *plCoef, const JpegQuantTable *pTable, int16_t *pnOut) {
  for (int i = 0; i < 64; ++i) {
    uint32_t dwHalf = pTable->awDivisor[i] / 2u;
    int32_t c = plCoef[i];
    uint32_t dwMagnitude = c >= 0 ? static_cast<uint32_t>(c) : 0u - static_cast<uint32_t>(c);
    int32_t q = static_cast<int32_t>(DivideBy(dwMagnitude + dwHalf, pTable, i));
    pnOut[i] = static_cast<int16_t>(c >= 0 ? q : -q);
  }
}

// The DC part and the AC part of the block are appended as one piece each.
BOOL Jpeg_EncodeBlock(JpegStream *pOut, JpegComponent *pComp, const int16_t *pnCoef) {
  Piece piece;
  int16_t nDiff = static_cast<int16_t>(pnCoef[0] - pComp->nDcPred);
  pComp->nDcPred = pnCoef[0];
  int nSize = BitSize(nDiff);
  PutCoded(pOut, &piece, pComp->pDc, nSize, nDiff, nSize);
  if (!pOut->pOps->Append(pOut, piece.ab, piece.cb)) return FALSE;

  piece.cb = 0;
  int nRun = 0;
  for (int k = 1; k < 64; ++k) {
    int nValue = pnCoef[g_abJpegZigzag[k]];
    if (nValue == 0) {
      ++nRun;
      continue;
    }
    for (; nRun > 15; nRun -= 16) PutBits(pOut, &piece, pComp->pAc->awCode[0xF0], pComp->pAc->abLength[0xF0]);
    nSize = BitSize(nValue);
    PutCoded(pOut, &piece, pComp->pAc, (nRun << 4) + nSize, nValue, nSize);
    nRun = 0;
  }
  if (nRun > 0) PutBits(pOut, &piece, pComp->pAc->awCode[0x00], pComp->pAc->abLength[0x00]);
  return pOut->pOps->Append(pOut, piece.ab, piece.cb);
}

BOOL Jpeg_EncodeScan(JpegEncoder *pEnc) {
  for (int c = 0; c < pEnc->nComponents; ++c) pEnc->aComp[c].nDcPred = 0;
  pEnc->pOut->dwBits = 0;
  pEnc->pOut->nBits = 0;

  for (pEnc->nMcuNext = 0; pEnc->nMcuNext < pEnc->nMcuTotal; ++pEnc->nMcuNext) {
    if (!Jpeg_FetchMcu(pEnc)) return FALSE;
    pEnc->pfnSubsample(pEnc);
    int nBlock = 0;
    for (int c = 0; c < pEnc->nComponents; ++c) {
      JpegComponent *pComp = &pEnc->aComp[c];
      for (int v = 0; v < pComp->bV; ++v) {
        for (int h = 0; h < pComp->bH; ++h, ++nBlock) {
          int32_t alCoef[64];
          int16_t anQuant[64];
          Jpeg_ForwardDct(pEnc->abBlock[nBlock], alCoef);
          Jpeg_Quantize(alCoef, pComp->pQuant, anQuant);
          if (!Jpeg_EncodeBlock(pEnc->pOut, pComp, anQuant)) return FALSE;
        }
      }
    }
  }
  return pEnc->pOut->pOps->FlushBits(pEnc->pOut);
}

// ---------------------------------------------------------------------------
// Portable kernels of the line pipeline, on the reference's own stages.

void Jpeg_CopyGreyLine(const BYTE *pSrc, uint32_t n, BYTE *pY, BYTE *, BYTE *) { memcpy(pY, pSrc, n); }

namespace {

void DctQuantOne(const BYTE *pSrc, size_t nStride, const JpegQuantTable *pQuant, JpegCoefBlock *pOut) {
  BYTE abBlock[64];
  int32_t alCoef[64];
  for (int y = 0; y < 8; ++y) memcpy(abBlock + 8 * y, pSrc + nStride * y, 8);
  Jpeg_ForwardDct(abBlock, alCoef);
  Jpeg_Quantize(alCoef, pQuant, pOut->an);
  pOut->qwNonZero = 0;
  for (int i = 0; i < 64; ++i) pOut->qwNonZero |= static_cast<uint64_t>(pOut->an[i] != 0) << i;
}

void DctQuant2(const BYTE *pSrc, size_t nStride, const JpegQuantTable *pQuant, JpegCoefBlock *pOut0,
               JpegCoefBlock *pOut1) {
  DctQuantOne(pSrc, nStride, pQuant, pOut0);
  if (pOut1) DctQuantOne(pSrc + 8, nStride, pQuant, pOut1);
}

#include "jpeg_huffman_row.h"

}  // namespace

const JpegKernels g_jpegKernelsPortable = {
    {{Jpeg_CopyGreyLine, Jpeg_CopyGreyLine},
     {ConvertDirect<2, false>, ConvertDirect<2, true>},
     {ConvertDirect<3, false>, ConvertDirect<3, true>},
     {ConvertDirect<4, false>, ConvertDirect<4, true>}},
    Downsample422,
    Downsample420,
    DctQuant2,
    nullptr,
    RowCodeMcus,
};
