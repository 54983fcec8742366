// The line pipeline: the scan coded a row of MCUs at a time. Whole input
// lines are converted into sample planes, the chroma planes downsampled, the
// blocks of the row transformed and quantised through the kernels of the
// processor's instruction set, then Huffman coded through a 64-bit bit
// buffer. It writes exactly the bytes of Jpeg_EncodeScan, the reference.
#include "ljpeg.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// Huffman coding

// Natural-order bits of a byte of the non-zero mask, moved to their zig-zag
// positions: byte j of the mask indexes table j.
struct ZigzagMasks {
  uint64_t aq[8][256];
};

constexpr ZigzagMasks MakeMasks() {
  ZigzagMasks m{};
  BYTE abZigzagOf[64] = {};
  for (int k = 0; k < 64; ++k) abZigzagOf[g_abJpegZigzag[k]] = static_cast<BYTE>(k);
  for (int j = 0; j < 8; ++j)
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b & (1 << i)) m.aq[j][b] |= uint64_t{1} << abZigzagOf[8 * j + i];
  return m;
}

constexpr ZigzagMasks kZigzagMasks = MakeMasks();

uint64_t ZigzagMask(uint64_t qwNatural) {
  uint64_t q = 0;
  for (int j = 0; j < 8; ++j) q |= kZigzagMasks.aq[j][(qwNatural >> (8 * j)) & 0xFF];
  return q;
}

// A code and its length in one word: code in the low 16 bits, length above.
struct PackedCodes {
  uint32_t adw[256];
};

void PackCodes(const JpegCodeTable *pTable, PackedCodes *pPacked) {
  for (int i = 0; i < 256; ++i) pPacked->adw[i] = pTable->awCode[i] | (static_cast<uint32_t>(pTable->abLength[i]) << 16);
}

// Bits gather in a 64-bit word and leave it 32 at a time, big-endian, each
// 0xFF byte followed by a stuffed zero. At most 27 bits (a 16-bit code and
// 11 value bits) enter at once, below 32 pending: the word never overflows.
struct BitWriter {
  uint64_t qwBits = 0;
  int nBits = 0;
  BYTE *p = nullptr;

  void Put(uint32_t dwValue, int nLength) {
    qwBits = (qwBits << nLength) | dwValue;
    nBits += nLength;
    if (nBits >= 32) Emit32();
  }

  void Emit32() {
    nBits -= 32;
    uint32_t w = static_cast<uint32_t>(qwBits >> nBits);
    // A byte of 0xFF in w: its complement has a zero byte.
    uint32_t n = ~w;
    if (((n - 0x01010101u) & ~n & 0x80808080u) == 0) {
      uint32_t be = __builtin_bswap32(w);
      memcpy(p, &be, 4);
      p += 4;
    } else {
      for (int s = 24; s >= 0; s -= 8) {
        BYTE b = static_cast<BYTE>(w >> s);
        *p++ = b;
        if (b == 0xFF) *p++ = 0;
      }
    }
  }

  // The whole bytes still pending; fewer than 8 bits stay.
  void EmitBytes() {
    while (nBits >= 8) {
      nBits -= 8;
      BYTE b = static_cast<BYTE>(qwBits >> nBits);
      *p++ = b;
      if (b == 0xFF) *p++ = 0;
    }
    qwBits &= (uint64_t{1} << nBits) - 1;
  }
};

// Low nSize bits of a coefficient, or of value - 1 when it is negative.
inline uint32_t ValueBits(int nValue, int nSize) {
  return static_cast<uint32_t>(nValue + (nValue >> 31)) & ((1u << nSize) - 1);
}

inline int SizeOf(int nValue) { return std::bit_width(static_cast<unsigned>(nValue < 0 ? -nValue : nValue)); }

void EncodeBlock(BitWriter &w, const JpegCoefBlock &block, int16_t *pnPred, const PackedCodes &dc,
                 const PackedCodes &ac) {
  int nDiff = static_cast<int16_t>(block.an[0] - *pnPred);
  *pnPred = block.an[0];
  int nSize = SizeOf(nDiff);
  uint32_t dw = dc.adw[nSize];
  w.Put(((dw & 0xFFFF) << nSize) | ValueBits(nDiff, nSize), static_cast<int>(dw >> 16) + nSize);

  uint64_t qwMask = ZigzagMask(block.qwNonZero) & ~uint64_t{1};
  int kLast = 0;
  while (qwMask) {
    int k = std::countr_zero(qwMask);
    qwMask &= qwMask - 1;
    int nRun = k - kLast - 1;
    kLast = k;
    for (; nRun > 15; nRun -= 16) w.Put(ac.adw[0xF0] & 0xFFFF, static_cast<int>(ac.adw[0xF0] >> 16));
    int nValue = block.an[g_abJpegZigzag[k]];
    nSize = SizeOf(nValue);
    dw = ac.adw[(nRun << 4) + nSize];
    w.Put(((dw & 0xFFFF) << nSize) | ValueBits(nValue, nSize), static_cast<int>(dw >> 16) + nSize);
  }
  if (kLast != 63) w.Put(ac.adw[0x00] & 0xFFFF, static_cast<int>(ac.adw[0x00] >> 16));
}

// Room one MCU's coded bytes can take: six blocks of at most 64 codes of
// 27 bits each, every byte stuffed, plus 4 bytes of one pending word.
constexpr size_t kMcuBytesMax = 6 * 2 * (64 * 27 / 8 + 1) + 8;
constexpr size_t kOutBuffer = 64 * 1024;

// ---------------------------------------------------------------------------
// The line pipeline's working memory, for one call.

struct Lines {
  size_t nPlaneWidth = 0;     // full-resolution row length, MCU-padded to 64
  size_t nChromaWidth = 0;    // downsampled row length
  BYTE *apPlane[3] = {};      // nMcuHeight rows each
  BYTE *apChroma[2] = {};     // 8 rows each, when subsampled
  JpegCoefBlock *pCoef = nullptr;  // the row's blocks in coding order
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
  size_t cbCoef = sizeof(JpegCoefBlock) * pEnc->nMcusPerRow * static_cast<size_t>(nBlocksPerMcu);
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
      if (pEnc->pDigest)
        Jpeg_DigestLine(pEnc->pDigest, pEnc->nHeight - 1 - y, pSrc, static_cast<size_t>(pEnc->nWidth) * pEnc->nBytesPerPixel);
      for (int c = 0; c < nPlanes; ++c) memset(apRow[c] + pEnc->nWidth, apRow[c][pEnc->nWidth - 1], w - pEnc->nWidth);
    } else {
      for (int c = 0; c < nPlanes; ++c) memcpy(apRow[c], apRow[c] - w, w);
    }
  }
}

// Transforms the 8-line band at pPlane into blocks nFirst, nFirst + nStep ...
// of each MCU's list, nAcross blocks side by side spread nPerMcu to an MCU.
void TransformBand(const JpegKernels *pKernels, const BYTE *pPlane, size_t nStride, size_t nAcross, int nPerMcu,
                   int nFirst, int nBlocksPerMcu, const JpegQuantTable *pQuant, JpegCoefBlock *pCoef) {
  auto blockAt = [&](size_t j) {
    return &pCoef[(j / nPerMcu) * nBlocksPerMcu + nFirst + static_cast<int>(j % nPerMcu)];
  };
  for (size_t j = 0; j < nAcross; j += 2)
    pKernels->pfnDctQuant2(pPlane + 8 * j, nStride, pQuant, blockAt(j), j + 1 < nAcross ? blockAt(j + 1) : nullptr);
}

JpegPath BestPath() {
#if defined(TAVLIN_JPEG_X86)
  return __builtin_cpu_supports("avx2") ? JPEG_PATH_AVX2 : JPEG_PATH_SSE2;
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

  PackedCodes aCodes[4];
  PackCodes(yComp.pDc, &aCodes[0]);
  PackCodes(yComp.pAc, &aCodes[1]);
  if (pEnc->nComponents == 3) {
    PackCodes(pEnc->aComp[1].pDc, &aCodes[2]);
    PackCodes(pEnc->aComp[1].pAc, &aCodes[3]);
  }
  int16_t anPred[3] = {};
  BitWriter w;
  w.p = lines.pOut;

  const uint64_t nRows = pEnc->nMcuTotal / pEnc->nMcusPerRow;
  const size_t nPlane = lines.nPlaneWidth;
  for (uint64_t nRow = 0; nRow < nRows; ++nRow) {
    FillPlanes(pEnc, pKernels, nRow, &lines);
    // Luma: bV bands of 8 lines, bH blocks of each to an MCU.
    for (int v = 0; v < yComp.bV; ++v)
      TransformBand(pKernels, lines.apPlane[0] + nPlane * 8 * v, nPlane,
                    static_cast<size_t>(pEnc->nMcusPerRow) * yComp.bH, yComp.bH, v * yComp.bH, nBlocksPerMcu,
                    yComp.pQuant, lines.pCoef);
    for (int c = 1; c < pEnc->nComponents; ++c) {
      const BYTE *pChroma = lines.apPlane[c];
      size_t nStride = nPlane;
      if (lines.apChroma[c - 1]) {
        BYTE *pDown = lines.apChroma[c - 1];
        for (int r = 0; r < 8; ++r) {
          BYTE *pRow = pDown + lines.nChromaWidth * r;
          if (yComp.bV == 2)
            pKernels->pfnDownsample420(pChroma + nPlane * 2 * r, pChroma + nPlane * (2 * r + 1), pRow, lines.nChromaWidth);
          else
            pKernels->pfnDownsample422(pChroma + nPlane * r, pRow, lines.nChromaWidth);
        }
        pChroma = pDown;
        nStride = lines.nChromaWidth;
      }
      TransformBand(pKernels, pChroma, nStride, pEnc->nMcusPerRow, 1, nLumaBlocks + c - 1, nBlocksPerMcu,
                    pEnc->aComp[c].pQuant, lines.pCoef);
    }

    const JpegCoefBlock *pBlock = lines.pCoef;
    for (uint32_t m = 0; m < pEnc->nMcusPerRow; ++m) {
      if (static_cast<size_t>(w.p - lines.pOut) > kOutBuffer - kMcuBytesMax) {
        if (!pOut->pOps->Append(pOut, lines.pOut, static_cast<size_t>(w.p - lines.pOut))) return FALSE;
        w.p = lines.pOut;
      }
      for (int b = 0; b < nLumaBlocks; ++b) EncodeBlock(w, *pBlock++, &anPred[0], aCodes[0], aCodes[1]);
      for (int c = 1; c < pEnc->nComponents; ++c) EncodeBlock(w, *pBlock++, &anPred[c], aCodes[2], aCodes[3]);
    }
  }
  w.EmitBytes();
  if (!pOut->pOps->Append(pOut, lines.pOut, static_cast<size_t>(w.p - lines.pOut))) return FALSE;
  // Every line of the input was converted once, in order.
  pEnc->fDigested = pEnc->pDigest != nullptr;
  // The last bits go out padded with 1-bits, as the reference flushes them.
  pOut->dwBits = static_cast<uint32_t>(w.qwBits);
  pOut->nBits = w.nBits;
  return pOut->pOps->FlushBits(pOut);
}

BOOL Jpeg_PathAvailable(JpegPath path) {
  switch (path) {
    case JPEG_PATH_REFERENCE:
    case JPEG_PATH_PORTABLE:
    case JPEG_PATH_AUTO: return TRUE;
#if defined(TAVLIN_JPEG_X86)
    case JPEG_PATH_SSE2: return TRUE;
    case JPEG_PATH_AVX2: return __builtin_cpu_supports("avx2") ? TRUE : FALSE;
#endif
    default: return FALSE;
  }
}

BOOL Jpeg_ForcePath(JpegPath path) {
  if (!Jpeg_PathAvailable(path)) return FALSE;
  g_nForcedPath.store(path);
  return TRUE;
}

JpegPath Jpeg_CurrentPath() {
  int n = g_nForcedPath.load();
  return n == JPEG_PATH_AUTO ? BestPath() : static_cast<JpegPath>(n);
}

BOOL Jpeg_EncodeScanOnPath(JpegEncoder *pEnc) {
  switch (Jpeg_CurrentPath()) {
#if defined(TAVLIN_JPEG_X86)
    case JPEG_PATH_AVX2: return Jpeg_EncodeScanLines(pEnc, &g_jpegKernelsAvx2);
    case JPEG_PATH_SSE2: return Jpeg_EncodeScanLines(pEnc, &g_jpegKernelsSse2);
#endif
    case JPEG_PATH_PORTABLE: return Jpeg_EncodeScanLines(pEnc, &g_jpegKernelsPortable);
    default: return Jpeg_EncodeScan(pEnc);
  }
}
