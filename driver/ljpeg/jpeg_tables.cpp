// Fixed tables of the encoder: the zig-zag order, the standard Huffman tables
// with the code tables derived from them, and the quantisation tables scaled
// by the quality factor.
#include "ljpeg.h"

#include <bit>

namespace {

constexpr BYTE kDcLuminanceSymbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr BYTE kDcChrominanceSymbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr BYTE kAcLuminanceSymbols[] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa};

constexpr BYTE kAcChrominanceSymbols[] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
    0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa};

static_assert(sizeof(kAcLuminanceSymbols) == 162 && sizeof(kAcChrominanceSymbols) == 162);

// Base quantisation tables in natural order: luminance, chrominance.
constexpr BYTE kQuantBase[2][64] = {
    {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99},
    {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99}};

// Sums the counts of a table; checked against its symbol list below.
constexpr int CountSum(const BYTE (&abCounts)[16]) {
  int n = 0;
  for (BYTE b : abCounts) n += b;
  return n;
}

constexpr BYTE kDcLuminanceCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr BYTE kAcLuminanceCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr BYTE kDcChrominanceCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr BYTE kAcChrominanceCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
static_assert(CountSum(kDcLuminanceCounts) == sizeof(kDcLuminanceSymbols));
static_assert(CountSum(kAcLuminanceCounts) == sizeof(kAcLuminanceSymbols));
static_assert(CountSum(kDcChrominanceCounts) == sizeof(kDcChrominanceSymbols));
static_assert(CountSum(kAcChrominanceCounts) == sizeof(kAcChrominanceSymbols));

template <size_t N>
constexpr JpegHuffmanSpec Spec(const BYTE (&abCounts)[16], const BYTE (&abSymbols)[N]) {
  JpegHuffmanSpec spec{};
  for (int i = 0; i < 16; ++i) spec.abCounts[i] = abCounts[i];
  spec.pbSymbols = abSymbols;
  spec.nSymbols = static_cast<int>(N);
  return spec;
}

}  // namespace

const JpegHuffmanSpec g_aJpegHuffmanSpecs[4] = {
    Spec(kDcLuminanceCounts, kDcLuminanceSymbols), Spec(kAcLuminanceCounts, kAcLuminanceSymbols),
    Spec(kDcChrominanceCounts, kDcChrominanceSymbols), Spec(kAcChrominanceCounts, kAcChrominanceSymbols)};

// Code lengths in symbol-list order from the counts, then the codes counting
// up within a length and doubling at each longer length; stored by symbol.
void Jpeg_BuildCodeTable(const JpegHuffmanSpec *pSpec, JpegCodeTable *pTable) {
  *pTable = JpegCodeTable{};
  uint32_t dwCode = 0;
  int k = 0;
  for (int nLength = 1; nLength <= 16; ++nLength) {
    for (int i = 0; i < pSpec->abCounts[nLength - 1] && k < pSpec->nSymbols; ++i, ++k) {
      BYTE bSymbol = pSpec->pbSymbols[k];
      pTable->abLength[bSymbol] = static_cast<BYTE>(nLength);
      pTable->awCode[bSymbol] = static_cast<WORD>(dwCode++);
    }
    dwCode <<= 1;
  }
}

BYTE Jpeg_QuantEntry(int nTable, int i, int nQuality) {
  int nScale = nQuality < 50 ? 5000 / nQuality : 200 - 2 * nQuality;
  int nEntry = (kQuantBase[nTable][i] * nScale + 50) / 100;
  if (nEntry > 255) nEntry = 255;
  if (nEntry < 1) nEntry = 1;
  return static_cast<BYTE>(nEntry);
}

void Jpeg_BuildQuantTable(int nTable, int nQuality, JpegQuantTable *pTable) {
  pTable->bId = static_cast<BYTE>(nTable);
  for (int i = 0; i < 64; ++i) {
    pTable->awDivisor[i] = static_cast<WORD>(8 * Jpeg_QuantEntry(nTable, i, nQuality));
    pTable->aqwReciprocal[i] = (uint64_t{1} << 32) / pTable->awDivisor[i] + 1;
    // With 2^s <= d < 2^(s + 1): n x ceil(2^(16 + s) / d) / 2^(16 + s) errs by
    // less than n / 2^15 parts of 1 / d, so it floors to n / d below 2^15. A
    // power of two multiplies by 2^15 and shifts one less.
    uint32_t d = pTable->awDivisor[i];
    int s = std::bit_width(d) - 1;
    bool fPower = d == 1u << s;
    pTable->awHalf[i] = static_cast<uint16_t>(d / 2);
    pTable->awRecip[i] = static_cast<uint16_t>(fPower ? 1u << 15 : ((uint64_t{1} << (16 + s)) + d - 1) / d);
    pTable->awScale[i] = static_cast<uint16_t>(1u << (fPower ? 17 - s : 16 - s));
  }
}
