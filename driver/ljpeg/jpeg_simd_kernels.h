// The vector kernels of the line pipeline, written once for both vector
// widths. A translation unit of one instruction set includes this file inside
// an unnamed namespace after defining JV(op), the intrinsic op at its width
// (_mm_op or _mm256_op), and a struct Isa with the operations whose names or
// lane layout differ: every function here then has that unit's own copy.
//
// Each kernel computes exactly what the reference does on 16-bit lanes:
//  - colour conversion: Y = (77 r + 150 g + 29 b + 128) >> 8 stays below
//    2^16; Cb and Cr take 128 x one colour less the other two, within
//    +-32640, and a saturating add of the rounding term clamps the one case
//    that passes 255;
//  - downsampling: sums of two or four samples, shifted;
//  - forward DCT: the same integer transform, its products and rounding
//    taken in 32 bits by pairwise multiply-adds; every sum kept in 16 bits is
//    bounded by 8 x 4096 and fits;
//  - quantisation: the 16-bit division of JpegQuantTable, exact below 2^15,
//    on magnitudes of at most 8192 plus half the divisor.
//
// Isa provides: V; kLanes (16-bit lanes of V); kBlocks (blocks side by side
// a transform handles: one per 128 bits); Load, And, Xor, Zero; LoadQuads
// <kBytes> (kLanes / 2 pixels of 3 or 4 bytes in 32-bit lanes, in memory
// order) with kOverread<kBytes> bytes read past the pixels a line step
// takes; kPlanes3, and where it is set LoadPlanes3 (kLanes pixels of 3
// bytes straight into the three planes, instead of LoadQuads<3>); Packs32
// and PackStore (two vectors narrowed, in order, to 16-bit lanes or stored
// as 2 x kLanes bytes); LoadBlockRow and StoreBlockRow (one row of each
// block); BroadcastRow (8 table entries to each block's lanes); Abs16 and
// SignOf (q negated where r is negative; where r is zero, q is zero or
// becomes zero).

using V = Isa::V;

inline V Add16(V a, V b) { return JV(add_epi16)(a, b); }
inline V Sub16(V a, V b) { return JV(sub_epi16)(a, b); }
inline V Mul16(V a, V b) { return JV(mullo_epi16)(a, b); }
inline V Set16(int n) { return JV(set1_epi16)(static_cast<short>(n)); }

// ---------------------------------------------------------------------------
// Colour conversion

// kLanes pixels as three planes of 16-bit values, in the order of the bytes.
// (I is Isa as a template parameter, so that LoadPlanes3, which not every
// unit's Isa has, is only looked up where it is used.)
template <int kBytes, typename I = Isa>
inline void LoadPixels(const BYTE *p, V *pc0, V *pc1, V *pc2) {
  if constexpr (kBytes == 3 && I::kPlanes3) {
    I::LoadPlanes3(p, pc0, pc1, pc2);
  } else if constexpr (kBytes == 2) {
    V w = Isa::Load(p);
    *pc0 = JV(slli_epi16)(Isa::And(w, Set16(0x1F)), 3);
    *pc1 = Isa::And(JV(srli_epi16)(w, 2), Set16(0xF8));
    *pc2 = Isa::And(JV(srli_epi16)(w, 7), Set16(0xF8));
  } else {
    const V kByte = JV(set1_epi32)(0xFF);
    V a = Isa::template LoadQuads<kBytes>(p), b = Isa::template LoadQuads<kBytes>(p + Isa::kLanes / 2 * kBytes);
    *pc0 = Isa::Packs32(Isa::And(a, kByte), Isa::And(b, kByte));
    *pc1 = Isa::Packs32(Isa::And(JV(srli_epi32)(a, 8), kByte), Isa::And(JV(srli_epi32)(b, 8), kByte));
    *pc2 = Isa::Packs32(Isa::And(JV(srli_epi32)(a, 16), kByte), Isa::And(JV(srli_epi32)(b, 16), kByte));
  }
}

// 2 x kLanes pixels at pSrc converted into the rows at pY, pCb and pCr.
template <int kBytes, bool kBlueFirst>
inline void ConvertStep(const BYTE *pSrc, BYTE *pY, BYTE *pCb, BYTE *pCr) {
  const V k77 = Set16(77), k150 = Set16(150), k29 = Set16(29), k43 = Set16(43), k85 = Set16(85);
  const V k107 = Set16(107), k21 = Set16(21), k128 = Set16(128);
  V aY[2], aCb[2], aCr[2];
  for (int h = 0; h < 2; ++h) {
    V c0, c1, c2;
    LoadPixels<kBytes>(pSrc + h * Isa::kLanes * kBytes, &c0, &c1, &c2);
    V r = kBlueFirst ? c2 : c0, g = c1, b = kBlueFirst ? c0 : c2;
    aY[h] = JV(srli_epi16)(Add16(Add16(Mul16(r, k77), Mul16(g, k150)), Add16(Mul16(b, k29), k128)), 8);
    V cb = Sub16(JV(slli_epi16)(b, 7), Add16(Mul16(r, k43), Mul16(g, k85)));
    V cr = Sub16(JV(slli_epi16)(r, 7), Add16(Mul16(g, k107), Mul16(b, k21)));
    aCb[h] = Add16(JV(srai_epi16)(JV(adds_epi16)(cb, k128), 8), k128);
    aCr[h] = Add16(JV(srai_epi16)(JV(adds_epi16)(cr, k128), 8), k128);
  }
  Isa::PackStore(pY, aY[0], aY[1]);
  Isa::PackStore(pCb, aCb[0], aCb[1]);
  Isa::PackStore(pCr, aCr[0], aCr[1]);
}

constexpr size_t kPrefetchAhead = 2048;

template <int kBytes, bool kBlueFirst>
void ConvertLine(const BYTE *pSrc, uint32_t n, BYTE *pY, BYTE *pCb, BYTE *pCr) {
  constexpr uint32_t kStep = 2 * Isa::kLanes;
  uint32_t x = 0;
  for (; (static_cast<uint64_t>(x) + kStep) * kBytes + Isa::template kOverread<kBytes> <= uint64_t{n} * kBytes;
       x += kStep) {
    // The input comes from memory: the reads ahead go on across its pages,
    // where the processor's own prefetching stops.
    _mm_prefetch(reinterpret_cast<const char *>(pSrc) + static_cast<size_t>(x) * kBytes + kPrefetchAhead, _MM_HINT_T0);
    ConvertStep<kBytes, kBlueFirst>(pSrc + static_cast<size_t>(x) * kBytes, pY + x, pCb + x, pCr + x);
  }
  // The last pixels (fewer than two steps: the loop stops short of reading
  // past the line) are copied out and converted the same way.
  const uint32_t nLeft = n - x;
  if (nLeft == 0) return;
  BYTE abIn[2 * kStep * kBytes + Isa::template kOverread<kBytes>] = {};
  BYTE abOut[3][2 * kStep];
  memcpy(abIn, pSrc + static_cast<size_t>(x) * kBytes, static_cast<size_t>(nLeft) * kBytes);
  for (uint32_t t = 0; t < nLeft; t += kStep)
    ConvertStep<kBytes, kBlueFirst>(abIn + static_cast<size_t>(t) * kBytes, abOut[0] + t, abOut[1] + t, abOut[2] + t);
  memcpy(pY + x, abOut[0], nLeft);
  memcpy(pCb + x, abOut[1], nLeft);
  memcpy(pCr + x, abOut[2], nLeft);
}

// ---------------------------------------------------------------------------
// Downsampling

// The sums of each pair of byte samples, as 16-bit lanes.
inline V PairSums(V v) { return Add16(Isa::And(v, Set16(0xFF)), JV(srli_epi16)(v, 8)); }

void Downsample422(const BYTE *pRow, BYTE *pOut, size_t nOut) {
  for (size_t x = 0; x < nOut; x += 2 * Isa::kLanes) {
    V a = JV(srli_epi16)(PairSums(Isa::Load(pRow + 2 * x)), 1);
    V b = JV(srli_epi16)(PairSums(Isa::Load(pRow + 2 * x + 2 * Isa::kLanes)), 1);
    Isa::PackStore(pOut + x, a, b);
  }
}

void Downsample420(const BYTE *pRow0, const BYTE *pRow1, BYTE *pOut, size_t nOut) {
  for (size_t x = 0; x < nOut; x += 2 * Isa::kLanes) {
    V a = JV(srli_epi16)(Add16(PairSums(Isa::Load(pRow0 + 2 * x)), PairSums(Isa::Load(pRow1 + 2 * x))), 2);
    size_t x1 = 2 * x + 2 * Isa::kLanes;
    V b = JV(srli_epi16)(Add16(PairSums(Isa::Load(pRow0 + x1)), PairSums(Isa::Load(pRow1 + x1))), 2);
    Isa::PackStore(pOut + x, a, b);
  }
}

// ---------------------------------------------------------------------------
// Forward DCT and quantisation

// Transposes the 8 x 8 16-bit matrix of each block.
inline void Transpose(V r[8]) {
  V t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = JV(unpacklo_epi16)(r[2 * i], r[2 * i + 1]);
    t[2 * i + 1] = JV(unpackhi_epi16)(r[2 * i], r[2 * i + 1]);
  }
  for (int i = 0; i < 2; ++i) {
    u[4 * i + 0] = JV(unpacklo_epi32)(t[4 * i], t[4 * i + 2]);
    u[4 * i + 1] = JV(unpackhi_epi32)(t[4 * i], t[4 * i + 2]);
    u[4 * i + 2] = JV(unpacklo_epi32)(t[4 * i + 1], t[4 * i + 3]);
    u[4 * i + 3] = JV(unpackhi_epi32)(t[4 * i + 1], t[4 * i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = JV(unpacklo_epi64)(u[i], u[i + 4]);
    r[2 * i + 1] = JV(unpackhi_epi64)(u[i], u[i + 4]);
  }
}

// Two 16-bit factors for the pairs a multiply-add takes: a for the first
// value of each pair, b for the second.
inline V Factors(int a, int b) {
  return JV(set1_epi32)(static_cast<int>((static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(a) & 0xFFFF)));
}

// Pairs of x and y, the low and the high half of the lanes.
struct Pairs {
  V lo, hi;
};
inline Pairs Interleave(V x, V y) { return {JV(unpacklo_epi16)(x, y), JV(unpackhi_epi16)(x, y)}; }

// (sum + round) >> shift of the low and high halves' 32-bit sums, back in
// 16 bits.
template <int kShift>
inline V Descale(V lo, V hi) {
  const V kRound = JV(set1_epi32)(1 << (kShift - 1));
  return JV(packs_epi32)(JV(srai_epi32)(JV(add_epi32)(lo, kRound), kShift),
                         JV(srai_epi32)(JV(add_epi32)(hi, kRound), kShift));
}

// p . f, rounded and shifted.
template <int kShift>
inline V Rotate(const Pairs &p, V f) {
  return Descale<kShift>(JV(madd_epi16)(p.lo, f), JV(madd_epi16)(p.hi, f));
}

// p . f + q . g, rounded and shifted.
template <int kShift>
inline V Rotate(const Pairs &p, V f, const Pairs &q, V g) {
  return Descale<kShift>(JV(add_epi32)(JV(madd_epi16)(p.lo, f), JV(madd_epi16)(q.lo, g)),
                         JV(add_epi32)(JV(madd_epi16)(p.hi, f), JV(madd_epi16)(q.hi, g)));
}

// One pass of the 8-point transform across the eight vectors: rows (pass 1,
// outputs scaled up by 4) or columns (pass 2, removing that scaling).
template <bool kRows>
inline void DctPass(V s[8]) {
  constexpr int kShift = kRows ? 11 : 15;
  V t0 = Add16(s[0], s[7]), t7 = Sub16(s[0], s[7]);
  V t1 = Add16(s[1], s[6]), t6 = Sub16(s[1], s[6]);
  V t2 = Add16(s[2], s[5]), t5 = Sub16(s[2], s[5]);
  V t3 = Add16(s[3], s[4]), t4 = Sub16(s[3], s[4]);
  V t10 = Add16(t0, t3), t13 = Sub16(t0, t3), t11 = Add16(t1, t2), t12 = Sub16(t1, t2);
  if constexpr (kRows) {
    s[0] = JV(slli_epi16)(Add16(t10, t11), 2);
    s[4] = JV(slli_epi16)(Sub16(t10, t11), 2);
  } else {
    s[0] = JV(srai_epi16)(Add16(Add16(t10, t11), Set16(2)), 2);
    s[4] = JV(srai_epi16)(Add16(Sub16(t10, t11), Set16(2)), 2);
  }
  const Pairs even = Interleave(t12, t13);
  s[2] = Rotate<kShift>(even, Factors(4433, 4433 + 6270));
  s[6] = Rotate<kShift>(even, Factors(4433 - 15137, 4433));

  const Pairs p47 = Interleave(t4, t7), p56 = Interleave(t5, t6), z = Interleave(Add16(t4, t6), Add16(t5, t7));
  const V kZ3 = Factors(9633 - 16069, 9633), kZ4 = Factors(9633, 9633 - 3196);
  s[7] = Rotate<kShift>(p47, Factors(2446 - 7373, -7373), z, kZ3);
  s[1] = Rotate<kShift>(p47, Factors(-7373, 12299 - 7373), z, kZ4);
  s[5] = Rotate<kShift>(p56, Factors(16819 - 20995, -20995), z, kZ4);
  s[3] = Rotate<kShift>(p56, Factors(-20995, 25172 - 20995), z, kZ3);
}

// Transforms and quantises Isa::kBlocks blocks side by side at pSrc; with
// kNonZero also notes which coefficients are not zero (the row coders that
// find them for themselves take the blocks without).
template <bool kNonZero>
void DctQuantBlocks(const BYTE *pSrc, size_t nStride, const JpegQuantTable *pQuant, JpegCoefBlock *pOut0,
                    JpegCoefBlock *pOut1) {
  V r[8];
  for (int y = 0; y < 8; ++y) r[y] = Sub16(Isa::LoadBlockRow(pSrc + nStride * y), Set16(128));
  Transpose(r);
  DctPass<true>(r);
  Transpose(r);
  DctPass<false>(r);

  for (int u = 0; u < 8; ++u) {
    // The magnitude divided, then given the coefficient's sign back.
    V n = Add16(Isa::Abs16(r[u]), Isa::BroadcastRow(pQuant->awHalf + 8 * u));
    V q = JV(mulhi_epu16)(JV(mulhi_epu16)(n, Isa::BroadcastRow(pQuant->awRecip + 8 * u)),
                          Isa::BroadcastRow(pQuant->awScale + 8 * u));
    r[u] = Isa::SignOf(q, r[u]);
    Isa::StoreBlockRow(pOut0->an + 8 * u, pOut1 ? pOut1->an + 8 * u : nullptr, r[u]);
  }
  if constexpr (kNonZero) {
    // Bytes that are zero where a coefficient is: 16 bits a pair of rows and
    // block, the first block's in the low half.
    int anZero[4];
    for (int j = 0; j < 4; ++j)
      anZero[j] = JV(movemask_epi8)(JV(cmpeq_epi8)(JV(packs_epi16)(r[2 * j], r[2 * j + 1]), Isa::Zero()));
    uint64_t q0 = 0, q1 = 0;
    for (int j = 0; j < 4; ++j) {
      q0 |= static_cast<uint64_t>(static_cast<uint32_t>(anZero[j]) & 0xFFFF) << (16 * j);
      q1 |= static_cast<uint64_t>(static_cast<uint32_t>(anZero[j]) >> 16) << (16 * j);
    }
    pOut0->qwNonZero = ~q0;
    if (pOut1) pOut1->qwNonZero = ~q1;
  }
}

template <bool kNonZero>
void DctQuant2(const BYTE *pSrc, size_t nStride, const JpegQuantTable *pQuant, JpegCoefBlock *pOut0,
               JpegCoefBlock *pOut1) {
  if constexpr (Isa::kBlocks == 2) {
    DctQuantBlocks<kNonZero>(pSrc, nStride, pQuant, pOut0, pOut1);
  } else {
    DctQuantBlocks<kNonZero>(pSrc, nStride, pQuant, pOut0, nullptr);
    if (pOut1) DctQuantBlocks<kNonZero>(pSrc + 8, nStride, pQuant, pOut1, nullptr);
  }
}

#include "jpeg_huffman_row.h"

constexpr JpegKernels kKernels = {
    {{Jpeg_CopyGreyLine, Jpeg_CopyGreyLine},
     {ConvertLine<2, false>, ConvertLine<2, true>},
     {ConvertLine<3, false>, ConvertLine<3, true>},
     {ConvertLine<4, false>, ConvertLine<4, true>}},
    Downsample422,
    Downsample420,
    DctQuant2<true>,
    nullptr,
    RowCodeMcus,
};
