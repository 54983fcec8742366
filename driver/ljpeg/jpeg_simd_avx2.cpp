// The line pipeline's kernels in AVX2, for processors that have it (chosen at
// run time; this unit alone is compiled for AVX2 and BMI): 256-bit vectors, two
// blocks transformed at a time, one in each 128-bit half. A second set
// differs in its row coder, which uses AVX-512BW and CD where the processor
// has them.
#include <immintrin.h>

#include <cstring>

#include "ljpeg.h"

namespace {

#define JV(op) _mm256_##op

// Byte shuffles that put byte c of each of eight 3-byte pixels in the low
// byte of a 16-bit lane: from bytes 0-15 of the pixels (aFirst) and from
// bytes 8-23 (aSecond) for the bytes past the first 16.
struct Spread3 {
  alignas(32) int8_t aFirst[3][32], aSecond[3][32];
};
constexpr Spread3 MakeSpread3() {
  Spread3 t{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 32; ++i) {
      const int nPixel = (i % 16) / 2, nByte = 3 * nPixel + c;
      const bool fLow = i % 2 == 0;
      t.aFirst[c][i] = static_cast<int8_t>(fLow && nByte < 16 ? nByte : -1);
      t.aSecond[c][i] = static_cast<int8_t>(fLow && nByte >= 16 ? nByte - 8 : -1);
    }
  return t;
}
constexpr Spread3 kSpread3 = MakeSpread3();

struct Isa {
  using V = __m256i;
  static constexpr uint32_t kLanes = 16;
  static constexpr int kBlocks = 2;
  // 24-bit pixels are read eight to a half with two 16-byte loads each,
  // all within the pixels' bytes.
  template <int kBytes>
  static constexpr uint64_t kOverread = 0;
  static constexpr bool kPlanes3 = true;

  static V Load(const BYTE *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V Zero() { return _mm256_setzero_si256(); }

  static __m128i Load128(const BYTE *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
  template <int kBytes>
  static V LoadQuads(const BYTE *p) {
    static_assert(kBytes == 4);
    return Load(p);
  }

  // Pixels 0-7 in the low half and 8-15 in the high half of each plane.
  static void LoadPlanes3(const BYTE *p, V *pc0, V *pc1, V *pc2) {
    const V a = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(p)), Load128(p + 24), 1);
    const V b = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(p + 8)), Load128(p + 32), 1);
    V *apc[3] = {pc0, pc1, pc2};
    for (int c = 0; c < 3; ++c)
      *apc[c] = _mm256_or_si256(
          _mm256_shuffle_epi8(a, _mm256_load_si256(reinterpret_cast<const __m256i *>(kSpread3.aFirst[c]))),
          _mm256_shuffle_epi8(b, _mm256_load_si256(reinterpret_cast<const __m256i *>(kSpread3.aSecond[c]))));
  }
  // The packs work within each half: the quarters come back in order.
  static V Packs32(V a, V b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
  static void PackStore(BYTE *p, V a, V b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }

  static V LoadBlockRow(const BYTE *p) { return _mm256_cvtepu8_epi16(Load128(p)); }
  static void StoreBlockRow(int16_t *p0, int16_t *p1, V v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p0), _mm256_castsi256_si128(v));
    if (p1) _mm_storeu_si128(reinterpret_cast<__m128i *>(p1), _mm256_extracti128_si256(v, 1));
  }
  static V Abs16(V v) { return _mm256_abs_epi16(v); }
  static V SignOf(V q, V r) { return _mm256_sign_epi16(q, r); }
  static V BroadcastRow(const uint16_t *p) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(p)));
  }
};

#include "jpeg_simd_kernels.h"

// ---------------------------------------------------------------------------
// The row coder with AVX-512BW and CD, for processors that have them: a
// block's 64 coefficients are put in zig-zag order by two 16-bit permutes,
// their non-zero mask is read off them, and their value bits and where
// their sizes' codes start are stored in that order, so that each
// coefficient the mask finds is read directly.

#define JPEG_WIDE [[gnu::target("avx512f,avx512bw,avx512cd,lzcnt")]]

struct RowZigzagIndex {
  alignas(64) int16_t an[64];
};
constexpr RowZigzagIndex MakeRowZigzagIndex() {
  RowZigzagIndex r{};
  for (int k = 0; k < 64; ++k) r.an[k] = static_cast<int16_t>(g_abJpegZigzag[k]);
  return r;
}
constexpr RowZigzagIndex kRowZigzagIndex = MakeRowZigzagIndex();

// The wide coder's bits: the pending bits in the low nBits of a word (the
// bits above them are stale), written out as plain bytes, without the zero
// that follows a 0xFF byte in the stream; the zeros are put in as the bytes
// are copied out (StuffBytes). Flush stores the word's top eight bytes and
// moves on by its whole ones, so it needs no test: fewer than 8 bits stay.
// Between flushes there is room for two codes (at most 27 bits each: a code
// of 16 bits and 11 value bits) on top of the 7 bits a flush leaves.
struct RawBits {
  uint64_t qwBits;
  uint32_t nBits;
  BYTE *p;

  JPEG_WIDE inline void Add(uint32_t dwValue, uint32_t nLength) {
    qwBits = (qwBits << nLength) | dwValue;
    nBits += nLength;
  }
  // Also right for nBits of 0 (nothing moves) and of 64 (the whole word).
  JPEG_WIDE inline void Flush() {
    const uint64_t be = __builtin_bswap64(qwBits << ((64 - nBits) & 63));
    memcpy(p, &be, 8);
    p += nBits >> 3;
    nBits &= 7;
  }
};

// One AC coefficient (at zig-zag position k, kLast the one coded before it,
// its entries in pwBits and pwStart); sixteen zeros or more before it go out
// as ZRL codes first, each flushed.
JPEG_WIDE inline void RawPutAc(RawBits &w, const JpegRowCodes &ac, int k, int *pkLast, const uint16_t *pwBits,
                               const uint16_t *pwStart) {
  int nRunAndOne = k - *pkLast;  // the zeros before this coefficient, plus one
  *pkLast = k;
  if (nRunAndOne > 16) [[unlikely]] {
    const uint64_t zrl = ac.aq[15];  // sixteen zeros: size 0, run 15
    w.Flush();
    for (; nRunAndOne > 16; nRunAndOne -= 16) {
      w.Add(static_cast<uint32_t>(zrl), static_cast<uint32_t>(zrl >> 32));
      w.Flush();
    }
  }
  const uint64_t e = ac.aq[pwStart[k] + static_cast<uint32_t>(nRunAndOne)];
  w.Add(static_cast<uint32_t>(e) | pwBits[k], static_cast<uint32_t>(e >> 32));
}

// Each 32-bit lane shifted up by 16, as a masked shift with every lane
// chosen: the plain form starts from an undefined vector that a compiler
// warns of.
JPEG_WIDE inline __m512i ShiftUp16(__m512i v) {
  return _mm512_mask_slli_epi32(v, static_cast<__mmask16>(0xFFFF), v, 16);
}

// What the coder reads of a block, found in the vector unit: its DC value,
// which AC coefficients are not zero (a bit each by zig-zag position), and
// by zig-zag position each coefficient's value bits (the low size bits of
// the value, or of value - 1 when it is negative) and where its size's codes
// start in a JpegRowCodes, less one (size x 16 - 1); the size is the bit
// length of the magnitude.
struct WideBlock {
  alignas(64) uint16_t awBits[64];
  uint16_t awStart[64];
  uint64_t qwMask;
  int16_t nDc;
};

JPEG_WIDE inline void PrepareBlockWide(const JpegCoefBlock &block, WideBlock *pOut) {
  const __m512i a = _mm512_loadu_si512(block.an), b = _mm512_loadu_si512(block.an + 32);
  const __m512i z0 = _mm512_permutex2var_epi16(a, _mm512_load_si512(kRowZigzagIndex.an), b);
  const __m512i z1 = _mm512_permutex2var_epi16(a, _mm512_load_si512(kRowZigzagIndex.an + 32), b);
  pOut->qwMask = (static_cast<uint64_t>(_mm512_test_epi16_mask(z0, z0)) |
                  (static_cast<uint64_t>(_mm512_test_epi16_mask(z1, z1)) << 32)) &
                 ~uint64_t{1};
  pOut->nDc = block.an[0];
  // The leading zeros of a pair of 16-bit magnitudes as one 32-bit word are
  // those of the high one (16 or more when it is zero), and with the word
  // shifted up by 16 those of the low one (32 when zero): as 16-bit lanes,
  // 16 less the size, or more for a zero.
  const __m512i kOnes = _mm512_set1_epi16(-1);
  for (int j = 0; j < 2; ++j) {
    const __m512i z = j == 0 ? z0 : z1;
    const __m512i m = _mm512_abs_epi16(z);
    const __m512i lz = _mm512_or_si512(_mm512_lzcnt_epi32(ShiftUp16(m)), ShiftUp16(_mm512_lzcnt_epi32(m)));
    _mm512_store_si512(pOut->awBits + 32 * j, _mm512_and_si512(_mm512_add_epi16(z, _mm512_srai_epi16(z, 15)),
                                                               _mm512_srlv_epi16(kOnes, lz)));
    _mm512_store_si512(pOut->awStart + 32 * j,
                       _mm512_sub_epi16(_mm512_set1_epi16(16 * 16 - 1), _mm512_slli_epi16(lz, 4)));
  }
}

// A block's codes, flushed after every two.
JPEG_WIDE inline void RowCodeBlockWide(RawBits &w, const WideBlock &block, int16_t *pnPred, const JpegRowCodes &dc,
                                       const JpegRowCodes &ac) {
  const int nDiff = static_cast<int16_t>(block.nDc - *pnPred);
  *pnPred = block.nDc;
  const uint32_t v = RowValueOf(nDiff);
  const uint64_t e = dc.aq[v >> 16];
  w.Add(static_cast<uint32_t>(e) | (v & 0xFFFF), static_cast<uint32_t>(e >> 32));

  uint64_t qwMask = block.qwMask;
  int kLast = 0;
  // The DC code and the first AC code share a flush, then every two AC codes.
  while (qwMask) {
    RawPutAc(w, ac, static_cast<int>(_tzcnt_u64(qwMask)), &kLast, block.awBits, block.awStart);
    qwMask = _blsr_u64(qwMask);
    w.Flush();
    if (!qwMask) break;
    RawPutAc(w, ac, static_cast<int>(_tzcnt_u64(qwMask)), &kLast, block.awBits, block.awStart);
    qwMask = _blsr_u64(qwMask);
  }
  if (kLast != 63) w.Add(static_cast<uint32_t>(ac.aq[0x00]), static_cast<uint32_t>(ac.aq[0x00] >> 32));
  w.Flush();
}

// Copies the plain bytes [pSrc, pEnd) to pOut with a zero after each 0xFF;
// returns the end of what it wrote. Reads up to 64 bytes past pEnd and
// writes up to 64 bytes past the end it returns.
JPEG_WIDE BYTE *StuffBytes(const BYTE *pSrc, const BYTE *pEnd, BYTE *pOut) {
  const __m512i kFF = _mm512_set1_epi8(-1);
  for (; pSrc < pEnd; pSrc += 64) {
    const size_t n = static_cast<size_t>(pEnd - pSrc) < 64 ? static_cast<size_t>(pEnd - pSrc) : 64;
    const __m512i v = _mm512_loadu_si512(pSrc);
    uint64_t qwFF = _mm512_cmpeq_epi8_mask(v, kFF) & _bzhi_u64(~uint64_t{0}, static_cast<uint32_t>(n));
    if (qwFF == 0) [[likely]] {
      _mm512_storeu_si512(pOut, v);
      pOut += n;
      continue;
    }
    size_t nDone = 0;
    while (qwFF) {
      const size_t i = _tzcnt_u64(qwFF);
      qwFF = _blsr_u64(qwFF);
      _mm512_storeu_si512(pOut, _mm512_loadu_si512(pSrc + nDone));
      pOut += i + 1 - nDone;
      *pOut++ = 0;
      nDone = i + 1;
    }
    _mm512_storeu_si512(pOut, _mm512_loadu_si512(pSrc + nDone));
    pOut += n - nDone;
  }
  return pOut;
}

// The most plain bytes one MCU's codes take: six blocks of 64 codes of at
// most 27 bits.
constexpr size_t kRawMcuBytes = 6 * 64 * 27 / 8;
constexpr uint32_t kRawMcus = 8;

JPEG_WIDE BYTE *RowCodeMcusWide(const JpegCoefBlock *pBlock, uint32_t nMcus, int nLumaBlocks, int nComponents,
                                const JpegRowCodes *pCodes, JpegRowState *pState, BYTE *pOut) {
  // Room for the codes and for the flushes' and the copy's reach past them.
  alignas(64) BYTE abRaw[kRawMcus * kRawMcuBytes + 3 * 64];
  RawBits w{pState->qwBits, static_cast<uint32_t>(64 - pState->nFree), abRaw};
  int16_t anPred[3] = {pState->anPred[0], pState->anPred[1], pState->anPred[2]};
  WideBlock aPrepared[6];
  for (uint32_t m = 0; m < nMcus;) {
    w.p = abRaw;
    w.Flush();  // whole bytes pending from before
    for (const uint32_t mEnd = nMcus - m < kRawMcus ? nMcus : m + kRawMcus; m < mEnd; ++m) {
      // The MCU's blocks are all prepared before the first is coded: the
      // coder's reads then find the vector stores done.
      const int nBlocks = nLumaBlocks + nComponents - 1;
      for (int b = 0; b < nBlocks; ++b) PrepareBlockWide(pBlock[b], &aPrepared[b]);
      pBlock += nBlocks;
      for (int b = 0; b < nLumaBlocks; ++b) RowCodeBlockWide(w, aPrepared[b], &anPred[0], pCodes[0], pCodes[1]);
      for (int c = 1; c < nComponents; ++c)
        RowCodeBlockWide(w, aPrepared[nLumaBlocks + c - 1], &anPred[c], pCodes[2], pCodes[3]);
    }
    pOut = StuffBytes(abRaw, w.p, pOut);
  }
  pState->qwBits = w.qwBits;
  pState->nFree = static_cast<int>(64 - w.nBits);
  for (int c = 0; c < 3; ++c) pState->anPred[c] = anPred[c];
  return pOut;
}

// ---------------------------------------------------------------------------
// The forward DCT and quantisation of four blocks side by side with
// AVX-512BW, one block in each 128-bit quarter of the vectors: the steps and
// the arithmetic of DctQuantBlocks, on twice the blocks a step.

using W = __m512i;

JPEG_WIDE inline W WAdd16(W a, W b) { return _mm512_add_epi16(a, b); }
JPEG_WIDE inline W WSub16(W a, W b) { return _mm512_sub_epi16(a, b); }
JPEG_WIDE inline W WSet16(int n) { return _mm512_set1_epi16(static_cast<short>(n)); }
// The 32- and 64-bit lane operations in their zero-masking forms with every
// lane chosen: the plain forms start from an undefined vector that a
// compiler warns of.
constexpr __mmask16 kAll16 = 0xFFFF;
constexpr __mmask8 kAll8 = 0xFF;
JPEG_WIDE inline W WUnpackLo32(W a, W b) { return _mm512_maskz_unpacklo_epi32(kAll16, a, b); }
JPEG_WIDE inline W WUnpackHi32(W a, W b) { return _mm512_maskz_unpackhi_epi32(kAll16, a, b); }
JPEG_WIDE inline W WUnpackLo64(W a, W b) { return _mm512_maskz_unpacklo_epi64(kAll8, a, b); }
JPEG_WIDE inline W WUnpackHi64(W a, W b) { return _mm512_maskz_unpackhi_epi64(kAll8, a, b); }
template <int kShift>
JPEG_WIDE inline W WShiftRight32(W a) { return _mm512_maskz_srai_epi32(kAll16, a, kShift); }
template <int kQuarter>
JPEG_WIDE inline __m128i WQuarter(W a) {
  return _mm512_maskz_extracti32x4_epi32(static_cast<__mmask8>(0xF), a, kQuarter);
}

JPEG_WIDE inline void WTranspose(W r[8]) {
  W t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm512_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
    t[2 * i + 1] = _mm512_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
  }
  for (int i = 0; i < 2; ++i) {
    u[4 * i + 0] = WUnpackLo32(t[4 * i], t[4 * i + 2]);
    u[4 * i + 1] = WUnpackHi32(t[4 * i], t[4 * i + 2]);
    u[4 * i + 2] = WUnpackLo32(t[4 * i + 1], t[4 * i + 3]);
    u[4 * i + 3] = WUnpackHi32(t[4 * i + 1], t[4 * i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = WUnpackLo64(u[i], u[i + 4]);
    r[2 * i + 1] = WUnpackHi64(u[i], u[i + 4]);
  }
}

JPEG_WIDE inline W WFactors(int a, int b) {
  return _mm512_set1_epi32(static_cast<int>((static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(a) & 0xFFFF)));
}

struct WPairs {
  W lo, hi;
};
JPEG_WIDE inline WPairs WInterleave(W x, W y) { return {_mm512_unpacklo_epi16(x, y), _mm512_unpackhi_epi16(x, y)}; }

template <int kShift>
JPEG_WIDE inline W WDescale(W lo, W hi) {
  const W kRound = _mm512_set1_epi32(1 << (kShift - 1));
  return _mm512_packs_epi32(WShiftRight32<kShift>(_mm512_add_epi32(lo, kRound)),
                            WShiftRight32<kShift>(_mm512_add_epi32(hi, kRound)));
}

template <int kShift>
JPEG_WIDE inline W WRotate(const WPairs &p, W f) {
  return WDescale<kShift>(_mm512_madd_epi16(p.lo, f), _mm512_madd_epi16(p.hi, f));
}

template <int kShift>
JPEG_WIDE inline W WRotate(const WPairs &p, W f, const WPairs &q, W g) {
  return WDescale<kShift>(_mm512_add_epi32(_mm512_madd_epi16(p.lo, f), _mm512_madd_epi16(q.lo, g)),
                          _mm512_add_epi32(_mm512_madd_epi16(p.hi, f), _mm512_madd_epi16(q.hi, g)));
}

template <bool kRows>
JPEG_WIDE inline void WDctPass(W s[8]) {
  constexpr int kShift = kRows ? 11 : 15;
  W t0 = WAdd16(s[0], s[7]), t7 = WSub16(s[0], s[7]);
  W t1 = WAdd16(s[1], s[6]), t6 = WSub16(s[1], s[6]);
  W t2 = WAdd16(s[2], s[5]), t5 = WSub16(s[2], s[5]);
  W t3 = WAdd16(s[3], s[4]), t4 = WSub16(s[3], s[4]);
  W t10 = WAdd16(t0, t3), t13 = WSub16(t0, t3), t11 = WAdd16(t1, t2), t12 = WSub16(t1, t2);
  if constexpr (kRows) {
    s[0] = _mm512_slli_epi16(WAdd16(t10, t11), 2);
    s[4] = _mm512_slli_epi16(WSub16(t10, t11), 2);
  } else {
    s[0] = _mm512_srai_epi16(WAdd16(WAdd16(t10, t11), WSet16(2)), 2);
    s[4] = _mm512_srai_epi16(WAdd16(WSub16(t10, t11), WSet16(2)), 2);
  }
  const WPairs even = WInterleave(t12, t13);
  s[2] = WRotate<kShift>(even, WFactors(4433, 4433 + 6270));
  s[6] = WRotate<kShift>(even, WFactors(4433 - 15137, 4433));

  const WPairs p47 = WInterleave(t4, t7), p56 = WInterleave(t5, t6), z = WInterleave(WAdd16(t4, t6), WAdd16(t5, t7));
  const W kZ3 = WFactors(9633 - 16069, 9633), kZ4 = WFactors(9633, 9633 - 3196);
  s[7] = WRotate<kShift>(p47, WFactors(2446 - 7373, -7373), z, kZ3);
  s[1] = WRotate<kShift>(p47, WFactors(-7373, 12299 - 7373), z, kZ4);
  s[5] = WRotate<kShift>(p56, WFactors(16819 - 20995, -20995), z, kZ4);
  s[3] = WRotate<kShift>(p56, WFactors(-20995, 25172 - 20995), z, kZ3);
}

// Eight table entries to each block's lanes.
JPEG_WIDE inline W WBroadcastRow(const uint16_t *p) {
  return _mm512_maskz_broadcast_i32x4(kAll16, _mm_load_si128(reinterpret_cast<const __m128i *>(p)));
}

JPEG_WIDE void DctQuant4Wide(const BYTE *pSrc, size_t nStride, const JpegQuantTable *pQuant, JpegCoefBlock *apOut[4]) {
  W r[8];
  for (int y = 0; y < 8; ++y)
    r[y] = WSub16(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(pSrc + nStride * y))),
                  WSet16(128));
  WTranspose(r);
  WDctPass<true>(r);
  WTranspose(r);
  WDctPass<false>(r);
  for (int u = 0; u < 8; ++u) {
    // The magnitude divided, then negated where the coefficient is negative.
    const W n = WAdd16(_mm512_abs_epi16(r[u]), WBroadcastRow(pQuant->awHalf + 8 * u));
    const W q = _mm512_mulhi_epu16(_mm512_mulhi_epu16(n, WBroadcastRow(pQuant->awRecip + 8 * u)),
                                   WBroadcastRow(pQuant->awScale + 8 * u));
    const W v = _mm512_mask_sub_epi16(q, _mm512_movepi16_mask(r[u]), _mm512_setzero_si512(), q);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(apOut[0]->an + 8 * u), WQuarter<0>(v));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(apOut[1]->an + 8 * u), WQuarter<1>(v));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(apOut[2]->an + 8 * u), WQuarter<2>(v));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(apOut[3]->an + 8 * u), WQuarter<3>(v));
  }
}

// The wide coder finds the non-zero coefficients itself.
constexpr JpegKernels WithWideCoder(JpegKernels k) {
  k.pfnDctQuant2 = DctQuant2<false>;
  k.pfnDctQuant4 = DctQuant4Wide;
  k.pfnCodeMcus = RowCodeMcusWide;
  return k;
}

}  // namespace

const JpegKernels g_jpegKernelsAvx2 = kKernels;
const JpegKernels g_jpegKernelsAvx2Wide = WithWideCoder(kKernels);
