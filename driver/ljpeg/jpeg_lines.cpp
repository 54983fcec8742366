// The line pipeline: the scan coded a row of MCUs at a time. Whole input
// lines are converted into sample planes, the chroma planes downsampled, the
// blocks of the row transformed and quantised through the kernels of the
// processor's instruction set, then Huffman coded by that instruction set's
// row coder. It writes exactly the bytes of Jpeg_EncodeScan, the reference.
#include "ljpeg.h"

#include <atomic>
#if defined(TAVLIN_JPEG_X86)
#include <cpuid.h>
#endif
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kOutBuffer = 64 * 1024;
// MCUs transformed and coded together: their blocks stay in the first-level
// cache between the two (an even number, as the transform takes blocks in
// pairs).
constexpr uint32_t kChunkMcus = 8;
static_assert(kChunkMcus * JPEG_ROW_MCU_BYTES_MAX <= kOutBuffer);

// The whole bytes of the row coder's pending bits, stuffed; fewer than 8
// bits stay, in the low bits of *pdwBits.
BYTE *FlushWholeBytes(JpegRowState *pState, BYTE *p, uint32_t *pdwBits, int *pnBits) {
  int nBits = 64 - pState->nFree;
  const uint64_t q = pState->qwBits;
  while (nBits >= 8) {
    nBits -= 8;
    const BYTE b = static_cast<BYTE>(q >> nBits);
    *p++ = b;
    if (b == 0xFF) *p++ = 0;
  }
  *pdwBits = static_cast<uint32_t>(q) & ((1u << nBits) - 1);
  *pnBits = nBits;
  return p;
}

// ---------------------------------------------------------------------------
// The line pipeline's working memory, for one call.

struct Lines {
  size_t nPlaneWidth = 0;     // full-resolution row length, MCU-padded to 64
  size_t nChromaWidth = 0;    // downsampled row length
  BYTE *apPlane[3] = {};      // nMcuHeight rows each
  BYTE *apChroma[2] = {};     // 8 rows each, when subsampled
  JpegCoefBlock *pCoef = nullptr;  // the blocks of a chunk of MCUs in coding order
  BYTE *pOut = nullptr;       // coded bytes before they go to the stream
  void *pBlock = nullptr;     // everything above in one allocation
  ~Lines() { free(pBlock); }
};

size_t RoundUp(size_t n, size_t m) { return (n + m - 1) / m * m; }

BOOL AllocateLines(const JpegEncoder *pEnc, int nBlocksPerMcu, Lines *pLines) {
  const JpegComponent &y = pEnc->aComp[0];
  pLines->nPlaneWidth = RoundUp(static_cast<size_t>(pEnc->nMcusPerRow) * pEnc->nMcuWidth, 64);
  pLines->nChromaWidth = pLines->nPlaneWidth / y.bH;
  bool fSubsampled = pEnc->nComponents == 3 && (y.bH > 1 || y.bV > 1);
  size_t cbPlane = pLines->nPlaneWidth * pEnc->nMcuHeight;
  size_t cbChroma = fSubsampled ? pLines->nChromaWidth * 8 : 0;
  size_t cbCoef = sizeof(JpegCoefBlock) * kChunkMcus * static_cast<size_t>(nBlocksPerMcu);
  size_t cb = 64 + cbCoef + kOutBuffer + cbPlane * pEnc->nComponents + 2 * cbChroma + 64;
  pLines->pBlock = malloc(cb);
  if (!pLines->pBlock) return FALSE;
  BYTE *p = reinterpret_cast<BYTE *>(RoundUp(reinterpret_cast<uintptr_t>(pLines->pBlock), 64));
  pLines->pCoef = reinterpret_cast<JpegCoefBlock *>(p);
  p += cbCoef;
  pLines->pOut = p;
  p += kOutBuffer;
  for (int c = 0; c < pEnc->nComponents; ++c, p += cbPlane) pLines->apPlane[c] = p;
  if (fSubsampled)
    for (int c = 0; c < 2; ++c, p += cbChroma) pLines->apChroma[c] = p;
  return TRUE;
}

// Converts the lines of MCU row nRow into the planes: columns past the image
// repeat its last column, lines past its bottom repeat the line above.
void FillPlanes(const JpegEncoder *pEnc, const JpegKernels *pKernels, uint64_t nRow, Lines *pL) {
  JpegConvertLine pfnConvert = pKernels->apfnConvert[pEnc->nBytesPerPixel - 1][pEnc->fBlueFirst ? 1 : 0];
  const size_t w = pL->nPlaneWidth;
  const int nPlanes = pEnc->nComponents;
  for (uint32_t i = 0; i < pEnc->nMcuHeight; ++i) {
    uint64_t y = nRow * pEnc->nMcuHeight + i;
    BYTE *apRow[3] = {};
    for (int c = 0; c < nPlanes; ++c) apRow[c] = pL->apPlane[c] + w * i;
    if (y < pEnc->nHeight) {
      const BYTE *pSrc = pEnc->pIn->pIn + pEnc->nPitch * (pEnc->nHeight - 1 - y);
      pfnConvert(pSrc, pEnc->nWidth, apRow[0], apRow[1], apRow[2]);
      for (int c = 0; c < nPlanes; ++c) memset(apRow[c] + pEnc->nWidth, apRow[c][pEnc->nWidth - 1], w - pEnc->nWidth);
    } else {
      for (int c = 0; c < nPlanes; ++c) memcpy(apRow[c], apRow[c] - w, w);
    }
  }
  // The row's input lines, while they are still in the cache. Input lines
  // go bottom-up: the last of the row's image lines comes first.
  const uint64_t y0 = nRow * pEnc->nMcuHeight;
  if (pEnc->pDigest && y0 < pEnc->nHeight) {
    const uint64_t nLines = pEnc->nHeight - y0 < pEnc->nMcuHeight ? pEnc->nHeight - y0 : pEnc->nMcuHeight;
    const uint64_t nFirst = pEnc->nHeight - y0 - nLines;
    Jpeg_DigestLines(pEnc->pDigest, nFirst, nLines, pEnc->pIn->pIn + pEnc->nPitch * nFirst, pEnc->nPitch,
                     static_cast<size_t>(pEnc->nWidth) * pEnc->nBytesPerPixel);
  }
}

// Transforms the 8-line band at pPlane into blocks nFirst, nFirst + nStep ...
// of each MCU's list, nAcross blocks side by side spread nPerMcu (1 or 2) to
// an MCU: four at a time where the kernels can, then two.
void TransformBand(const JpegKernels *pKernels, const BYTE *pPlane, size_t nStride, size_t nAcross, int nPerMcu,
                   int nFirst, int nBlocksPerMcu, const JpegQuantTable *pQuant, JpegCoefBlock *pCoef) {
  // Shifts and masks rather than a division per block.
  const int nShift = nPerMcu == 2 ? 1 : 0;
  const size_t nInMcu = static_cast<size_t>(nPerMcu) - 1;
  auto blockAt = [&](size_t j) {
    return &pCoef[(j >> nShift) * nBlocksPerMcu + nFirst + static_cast<int>(j & nInMcu)];
  };
  size_t j = 0;
  if (pKernels->pfnDctQuant4) {
    for (; j + 4 <= nAcross; j += 4) {
      JpegCoefBlock *apOut[4] = {blockAt(j), blockAt(j + 1), blockAt(j + 2), blockAt(j + 3)};
      pKernels->pfnDctQuant4(pPlane + 8 * j, nStride, pQuant, apOut);
    }
  }
  for (; j < nAcross; j += 2)
    pKernels->pfnDctQuant2(pPlane + 8 * j, nStride, pQuant, blockAt(j), j + 1 < nAcross ? blockAt(j + 1) : nullptr);
}

#if defined(TAVLIN_JPEG_X86)
// The AVX2 unit also uses the BMI bit instructions.
bool HasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

// The wide row coder also uses the vector leading-zero count (AVX-512CD)
// and the scalar one (an extended feature bit, which not every compiler's
// feature test knows by name).
bool HasAvx512Bw() {
  static const bool f = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool fLzcnt = __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 5)) != 0;
    return fLzcnt && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512cd");
  }();
  return f;
}
#endif

JpegPath BestPath() {
#if defined(TAVLIN_JPEG_X86)
  return HasAvx2() ? JPEG_PATH_AVX2 : JPEG_PATH_SSE2;
#else
  return JPEG_PATH_PORTABLE;
#endif
}

std::atomic<int> g_nForcedPath{JPEG_PATH_AUTO};

}  // namespace

BOOL Jpeg_EncodeScanLines(JpegEncoder *pEnc, const JpegKernels *pKernels) {
  JpegStream *pOut = pEnc->pOut;
  const JpegStream *pIn = pEnc->pIn;
  // Every line the scan reads lies in the input.
  uint64_t cbLine = static_cast<uint64_t>(pEnc->nWidth) * pEnc->nBytesPerPixel;
  if (!pIn->pIn || pEnc->nPitch * (pEnc->nHeight - 1) > pIn->cbSize || cbLine > pIn->cbSize - pEnc->nPitch * (pEnc->nHeight - 1)) {
    if (pIn->pwResult) *pIn->pwResult |= JPEG_FLAG_BOUND;
    return FALSE;
  }

  const JpegComponent &yComp = pEnc->aComp[0];
  const int nLumaBlocks = yComp.bH * yComp.bV;
  const int nBlocksPerMcu = nLumaBlocks + (pEnc->nComponents == 3 ? 2 : 0);
  Lines lines;
  if (!AllocateLines(pEnc, nBlocksPerMcu, &lines)) return Jpeg_EncodeScan(pEnc);  // needs no memory of its own

  JpegRowCodes aCodes[4];
  Jpeg_BuildRowCodes(yComp.pDc, &aCodes[0]);
  Jpeg_BuildRowCodes(yComp.pAc, &aCodes[1]);
  if (pEnc->nComponents == 3) {
    Jpeg_BuildRowCodes(pEnc->aComp[1].pDc, &aCodes[2]);
    Jpeg_BuildRowCodes(pEnc->aComp[1].pAc, &aCodes[3]);
  }
  JpegRowState state{0, 64, {0, 0, 0}};
  BYTE *p = lines.pOut;

  const uint64_t nRows = pEnc->nMcuTotal / pEnc->nMcusPerRow;
  const size_t nPlane = lines.nPlaneWidth;
  for (uint64_t nRow = 0; nRow < nRows; ++nRow) {
    FillPlanes(pEnc, pKernels, nRow, &lines);
    // The chroma planes of the row, downsampled where the sampling asks.
    const BYTE *apChroma[2] = {};
    size_t nChromaStride = nPlane;
    for (int c = 1; c < pEnc->nComponents; ++c) {
      apChroma[c - 1] = lines.apPlane[c];
      if (lines.apChroma[c - 1]) {
        BYTE *pDown = lines.apChroma[c - 1];
        for (int r = 0; r < 8; ++r) {
          BYTE *pRow = pDown + lines.nChromaWidth * r;
          if (yComp.bV == 2)
            pKernels->pfnDownsample420(lines.apPlane[c] + nPlane * 2 * r, lines.apPlane[c] + nPlane * (2 * r + 1),
                                       pRow, lines.nChromaWidth);
          else
            pKernels->pfnDownsample422(lines.apPlane[c] + nPlane * r, pRow, lines.nChromaWidth);
        }
        apChroma[c - 1] = pDown;
        nChromaStride = lines.nChromaWidth;
      }
    }

    // A few MCUs at a time: their blocks are transformed, then coded while
    // they are still in the first-level cache.
    for (uint32_t m = 0; m < pEnc->nMcusPerRow; m += kChunkMcus) {
      const uint32_t n = pEnc->nMcusPerRow - m < kChunkMcus ? pEnc->nMcusPerRow - m : kChunkMcus;
      // Luma: bV bands of 8 lines, bH blocks of each to an MCU.
      for (int v = 0; v < yComp.bV; ++v)
        TransformBand(pKernels, lines.apPlane[0] + nPlane * 8 * v + static_cast<size_t>(m) * pEnc->nMcuWidth, nPlane,
                      static_cast<size_t>(n) * yComp.bH, yComp.bH, v * yComp.bH, nBlocksPerMcu, yComp.pQuant,
                      lines.pCoef);
      for (int c = 1; c < pEnc->nComponents; ++c)
        TransformBand(pKernels, apChroma[c - 1] + static_cast<size_t>(m) * 8, nChromaStride, n, 1,
                      nLumaBlocks + c - 1, nBlocksPerMcu, pEnc->aComp[c].pQuant, lines.pCoef);
      if (kOutBuffer - static_cast<size_t>(p - lines.pOut) < size_t{kChunkMcus} * JPEG_ROW_MCU_BYTES_MAX) {
        if (!pOut->pOps->Append(pOut, lines.pOut, static_cast<size_t>(p - lines.pOut))) return FALSE;
        p = lines.pOut;
      }
      p = pKernels->pfnCodeMcus(lines.pCoef, n, nLumaBlocks, pEnc->nComponents, aCodes, &state, p);
    }
  }
  // The last bits go out padded with 1-bits, as the reference flushes them.
  uint32_t dwBits = 0;
  int nBits = 0;
  p = FlushWholeBytes(&state, p, &dwBits, &nBits);
  if (!pOut->pOps->Append(pOut, lines.pOut, static_cast<size_t>(p - lines.pOut))) return FALSE;
  // Every line of the input was converted once, in order.
  pEnc->fDigested = pEnc->pDigest != nullptr;
  pOut->dwBits = dwBits;
  pOut->nBits = nBits;
  return pOut->pOps->FlushBits(pOut);
}

void Jpeg_BuildRowCodes(const JpegCodeTable *pTable, JpegRowCodes *pCodes) {
  for (int i = 0; i < 256; ++i) {
    const int nSize = i & 15;
    pCodes->aq[nSize * 16 + (i >> 4)] = (static_cast<uint64_t>(pTable->awCode[i]) << nSize) |
                                        (static_cast<uint64_t>(pTable->abLength[i] + nSize) << 32);
  }
}

BOOL Jpeg_PathAvailable(JpegPath path) {
  switch (path) {
    case JPEG_PATH_REFERENCE:
    case JPEG_PATH_PORTABLE:
    case JPEG_PATH_AUTO: return TRUE;
#if defined(TAVLIN_JPEG_X86)
    case JPEG_PATH_SSE2: return TRUE;
    case JPEG_PATH_AVX2: return HasAvx2() ? TRUE : FALSE;
#endif
    default: return FALSE;
  }
}

BOOL Jpeg_ForcePath(JpegPath path) {
  if (!Jpeg_PathAvailable(path)) return FALSE;
  g_nForcedPath.store(path);
  return TRUE;
}

JpegPath Jpeg_ForcedPath() { return static_cast<JpegPath>(g_nForcedPath.load()); }

JpegPath Jpeg_CurrentPath() {
  int n = g_nForcedPath.load();
  return n == JPEG_PATH_AUTO ? BestPath() : static_cast<JpegPath>(n);
}

BOOL Jpeg_EncodeScanOnPath(JpegEncoder *pEnc) {
  switch (Jpeg_CurrentPath()) {
#if defined(TAVLIN_JPEG_X86)
    case JPEG_PATH_AVX2:
      return Jpeg_EncodeScanLines(pEnc, Jpeg_ForcedPath() == JPEG_PATH_AUTO && HasAvx512Bw() ? &g_jpegKernelsAvx2Wide
                                                                                           : &g_jpegKernelsAvx2);
    case JPEG_PATH_SSE2: return Jpeg_EncodeScanLines(pEnc, &g_jpegKernelsSse2);
#endif
    case JPEG_PATH_PORTABLE: return Jpeg_EncodeScanLines(pEnc, &g_jpegKernelsPortable);
    default: return Jpeg_EncodeScan(pEnc);
  }
}
