// The line pipeline's Huffman coder, written once and compiled into each
// instruction set's unit (inside its unnamed namespace), so that the vector
// units' copies use the bit instructions their processors have.
//
// Per block: the DC difference, then the non-zero AC coefficients found by
// their bits in a zig-zag mask, each coded as one table entry (the symbol's
// code already shifted up by its value size, and the total length), found
// by the value's size from a table of every value, joined with the value
// bits from the same table. The bits gather in a 64-bit word with a count of the
// room left; a full word leaves as eight big-endian bytes in one store, and
// only a word holding a 0xFF byte goes out byte by byte with its stuffed
// zeros.

// Natural-order bits of a byte of the non-zero mask, moved to their zig-zag
// positions: byte j of the mask indexes table j.
struct RowZigzagMasks {
  uint64_t aq[8][256];
};

constexpr RowZigzagMasks MakeRowZigzagMasks() {
  RowZigzagMasks m{};
  BYTE abZigzagOf[64] = {};
  for (int k = 0; k < 64; ++k) abZigzagOf[g_abJpegZigzag[k]] = static_cast<BYTE>(k);
  for (int j = 0; j < 8; ++j)
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b & (1 << i)) m.aq[j][b] |= uint64_t{1} << abZigzagOf[8 * j + i];
  return m;
}

constexpr RowZigzagMasks kRowZigzagMasks = MakeRowZigzagMasks();

inline uint64_t RowZigzagMask(uint64_t qwNatural) {
  uint64_t q = 0;
  for (int j = 0; j < 8; ++j) q |= kRowZigzagMasks.aq[j][(qwNatural >> (8 * j)) & 0xFF];
  return q;
}

// Bits pending in a 64-bit word, nFree of its bits still unused.
struct RowBits {
  uint64_t qwBits;
  int nFree;
  BYTE *p;

  // A whole word out: eight bytes in one store, or byte by byte with a zero
  // after each 0xFF.
  inline void Emit(uint64_t q) {
    const uint64_t n = ~q;
    if (((n - 0x0101010101010101ull) & ~n & 0x8080808080808080ull) == 0) [[likely]] {
      const uint64_t be = __builtin_bswap64(q);
      memcpy(p, &be, 8);
      p += 8;
    } else {
      for (int s = 56; s >= 0; s -= 8) {
        const BYTE b = static_cast<BYTE>(q >> s);
        *p++ = b;
        if (b == 0xFF) *p++ = 0;
      }
    }
  }

  // The low nLength bits of dwValue (1 to 32; nothing above them set).
  inline void Put(uint32_t dwValue, int nLength) {
    nFree -= nLength;
    if (nFree >= 0) [[likely]] {
      qwBits = (qwBits << nLength) | dwValue;
    } else {
      // The word fills with the value's high bits; its low -nFree bits start
      // the next word (the bits above them there are shifted out before
      // that word leaves).
      Emit((qwBits << (nLength + nFree)) | (uint64_t{dwValue} >> -nFree));
      qwBits = dwValue;
      nFree += 64;
    }
  }
};

// Every value a quantised coefficient or a DC difference can take (the
// transform keeps magnitudes below 2^11), by its low twelve bits: its value
// bits (the low size bits of the value, or of value - 1 when it is
// negative) in the low sixteen bits, its size (the significant bits of its
// magnitude) times 16 above them, which is where the size's codes start in a
// JpegRowCodes.
struct RowValueTable {
  uint32_t a[4096];
};

constexpr RowValueTable MakeRowValueTable() {
  RowValueTable t{};
  for (int i = 0; i < 4096; ++i) {
    const int nValue = i < 2048 ? i : i - 4096;
    const unsigned u = static_cast<unsigned>(nValue < 0 ? -nValue : nValue);
    uint32_t nSize = 0;
    while ((u >> nSize) != 0) ++nSize;
    const uint32_t dwBits = static_cast<uint32_t>(nValue < 0 ? nValue - 1 : nValue) & ((1u << nSize) - 1);
    t.a[i] = (nSize << 20) | dwBits;
  }
  return t;
}

constexpr RowValueTable kRowValues = MakeRowValueTable();

inline uint32_t RowValueOf(int nValue) { return kRowValues.a[static_cast<unsigned>(nValue) & 0xFFF]; }

inline void RowCodeBlock(RowBits &w, const JpegCoefBlock &block, int16_t *pnPred, const JpegRowCodes &dc,
                         const JpegRowCodes &ac) {
  const int nDiff = static_cast<int16_t>(block.an[0] - *pnPred);
  *pnPred = block.an[0];
  uint32_t v = RowValueOf(nDiff);
  uint64_t e = dc.aq[v >> 16];
  w.Put(static_cast<uint32_t>(e) | (v & 0xFFFF), static_cast<int>(e >> 32));

  uint64_t qwMask = RowZigzagMask(block.qwNonZero) & ~uint64_t{1};
  int kLast = 0;
  while (qwMask) {
    const int k = __builtin_ctzll(qwMask);
    qwMask &= qwMask - 1;
    int nRunAndOne = k - kLast;  // the zeros before this coefficient, plus one
    kLast = k;
    if (nRunAndOne > 16) [[unlikely]] {
      const uint64_t zrl = ac.aq[15];  // sixteen zeros: size 0, run 15
      for (; nRunAndOne > 16; nRunAndOne -= 16) w.Put(static_cast<uint32_t>(zrl), static_cast<int>(zrl >> 32));
    }
    v = RowValueOf(block.an[g_abJpegZigzag[k]]);
    e = ac.aq[(v >> 16) + nRunAndOne - 1];
    w.Put(static_cast<uint32_t>(e) | (v & 0xFFFF), static_cast<int>(e >> 32));
  }
  if (kLast != 63) w.Put(static_cast<uint32_t>(ac.aq[0x00]), static_cast<int>(ac.aq[0x00] >> 32));
}

// Codes nMcus MCUs of blocks in coding order (nLumaBlocks luma blocks, then
// one of each chroma component when nComponents is 3) at pOut, which has
// room for nMcus x JPEG_ROW_MCU_BYTES_MAX bytes, each block by kCodeBlock;
// returns the end of what was written. Between calls the state holds fewer
// than 64 pending bits.
template <void (*kCodeBlock)(RowBits &, const JpegCoefBlock &, int16_t *, const JpegRowCodes &, const JpegRowCodes &)>
[[gnu::always_inline]] inline BYTE *RowCodeMcusWith(const JpegCoefBlock *pBlock, uint32_t nMcus, int nLumaBlocks,
                                                    int nComponents, const JpegRowCodes *pCodes, JpegRowState *pState,
                                                    BYTE *pOut) {
  RowBits w{pState->qwBits, pState->nFree, pOut};
  int16_t anPred[3] = {pState->anPred[0], pState->anPred[1], pState->anPred[2]};
  for (uint32_t m = 0; m < nMcus; ++m) {
    for (int b = 0; b < nLumaBlocks; ++b) kCodeBlock(w, *pBlock++, &anPred[0], pCodes[0], pCodes[1]);
    for (int c = 1; c < nComponents; ++c) kCodeBlock(w, *pBlock++, &anPred[c], pCodes[2], pCodes[3]);
  }
  pState->qwBits = w.qwBits;
  pState->nFree = w.nFree;
  for (int c = 0; c < 3; ++c) pState->anPred[c] = anPred[c];
  return w.p;
}

BYTE *RowCodeMcus(const JpegCoefBlock *pBlock, uint32_t nMcus, int nLumaBlocks, int nComponents,
                  const JpegRowCodes *pCodes, JpegRowState *pState, BYTE *pOut) {
  return RowCodeMcusWith<RowCodeBlock>(pBlock, nMcus, nLumaBlocks, nComponents, pCodes, pState, pOut);
}
