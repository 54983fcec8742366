// Internals of TAVLIN_J, the JPEG encoder library: the byte streams it reads
// pixels from and writes the JPEG stream to, the per-call encoder state and
// the stages of its pixel pipeline. Everything lives on the caller's stack
// for one call, but for the stream a size pass keeps for the encode pass of
// the same input.
#pragma once

#include <win/windows.h>

#include <cstddef>
#include <cstdint>

#include "jpeg_params.h"

extern "C" DECLSPEC_EXPORT WORD Jpeg_EncodeStart(JpegEncodeParams *pParams, BYTE bMode);

// ---------------------------------------------------------------------------
// Byte streams

struct JpegStream;

// The operations of a stream; a null slot is an operation the stream does not
// offer.
struct JpegStreamOps {
  void (*SetReadOrder)(JpegStream *pStream, int nLsbFirst);   // 1 = least significant byte first
  void (*SetWriteOrder)(JpegStream *pStream, int nLsbFirst);  // 1 = least significant byte first
  uint64_t (*Tell)(const JpegStream *pStream);
  BOOL (*Seek)(JpegStream *pStream, int64_t nOffset, int nOrigin);  // origin 0 start, 1 current, 2 end
  BOOL (*ReadByte)(JpegStream *pStream, BYTE *pb);
  BOOL (*WriteByte)(JpegStream *pStream, BYTE b);
  BOOL (*WriteWord)(JpegStream *pStream, WORD w);
  BOOL (*FlushBits)(JpegStream *pStream);
  // Appends a piece of bytes already stuffed by the entropy coder, all or
  // nothing.
  BOOL (*Append)(JpegStream *pStream, const BYTE *pb, size_t cb);
};

// A memory stream over a caller buffer, a counting stream that stores
// nothing, or a keeping stream: a counting stream that also stores what it
// counts in a heap block of its own (pOut, cbSize bytes). Positions are
// 64-bit so that a count can never wrap.
struct JpegStream {
  const BYTE *pIn;     // memory stream read from
  BYTE *pOut;          // memory stream written to
  uint64_t cbSize;     // capacity of a memory stream
  uint64_t nPos;       // current position
  uint64_t nHigh;      // counting stream: the furthest position reached
  uint32_t dwBits;     // pending bits of the entropy coder, in the low nBits bits
  int nBits;           // number of pending bits, 0 to 7 between pieces
  int nReadLsbFirst;
  int nWriteLsbFirst;
  WORD *pwResult;      // the call's result code: a failed bound adds JPEG_FLAG_BOUND
  const JpegStreamOps *pOps;
};

// A memory stream reading from pIn or writing to pOut, bounded by cb.
void Jpeg_OpenMemoryStream(JpegStream *pStream, const BYTE *pIn, BYTE *pOut, uint64_t cb, WORD *pwResult);
// A counting stream.
void Jpeg_OpenCountingStream(JpegStream *pStream, WORD *pwResult);
// A keeping stream, with cbReserve bytes reserved to start with. Should memory
// run out it drops what it kept and goes on counting.
void Jpeg_OpenKeepingStream(JpegStream *pStream, uint64_t cbReserve, WORD *pwResult);
// The block of a keeping stream, now the caller's to free(); null when it
// kept nothing or is no keeping stream.
BYTE *Jpeg_TakeKeptBytes(JpegStream *pStream);
// The length of what was written: the position of a memory stream, the
// furthest position of a counting stream.
uint64_t Jpeg_StreamLength(const JpegStream *pStream);

// ---------------------------------------------------------------------------
// The stream a size pass keeps

// A call's parameters, the input's address and a keyed 128-bit digest of
// every input byte the encoder reads.
struct JpegInputKey {
  const BYTE *pInput;
  uint32_t cbInput, nWidth, nHeight;
  uint16_t wBitCount;
  uint8_t bQuality, bSampling, bColorOrder;
  uint64_t aqDigest[2];
  bool operator==(const JpegInputKey &) const = default;
};

// A keyed digest of the input lines: each line's own digest, keyed by its
// number, summed, so that the lines may go in in any order. While a size pass
// codes, each line goes in as it is converted, still in the cache, so that
// the input is not read once more to recognise it.
struct JpegDigest {
  uint64_t aqSum[2];
  uint64_t nTotal;
};
void Jpeg_DigestStart(JpegDigest *pDigest);
void Jpeg_DigestLine(JpegDigest *pDigest, uint64_t nLine, const BYTE *pb, size_t cb);
// Lines nFirstLine to nFirstLine + nLines - 1 of cb bytes each, nPitch bytes
// apart from pb on: the same digest as taking them one by one, several at
// a time in the vector unit where the processor has 64-bit vector
// multiplications and no path is forced.
void Jpeg_DigestLines(JpegDigest *pDigest, uint64_t nFirstLine, uint64_t nLines, const BYTE *pb, uint64_t nPitch,
                      size_t cb);

// The key of a checked call; FALSE when the input does not hold every byte
// the encoder reads.
BOOL Jpeg_InputKey(const JpegEncodeParams *pParams, JpegInputKey *pKey);
// The same key from a digest that took every line of the input.
void Jpeg_InputKeyOfDigest(const JpegEncodeParams *pParams, const JpegDigest *pDigest, JpegInputKey *pKey);
// Keeps the stream of a successful size pass (a block from malloc, now the
// library's) for the encode pass of the same input.
void Jpeg_KeepStream(const JpegInputKey *pKey, BYTE *pb, uint64_t cb);
// The encode pass: when a stream was kept for this very input, hands it over
// (the kept copy is dropped either way) and copies it to pOut if it fits,
// with its length in *pcbStream. FALSE: code the image.
BOOL Jpeg_TakeKeptStream(const JpegEncodeParams *pParams, BYTE *pOut, uint64_t cbCapacity, uint64_t *pcbStream);

// ---------------------------------------------------------------------------
// Tables

// Code table of one DC or AC table, indexed by symbol: length 0 means the
// symbol has no code.
struct JpegCodeTable {
  BYTE abLength[256];
  WORD awCode[256];
};

// Counts of codes per length 1..16 and the symbols, as a DHT entry holds them.
struct JpegHuffmanSpec {
  BYTE abCounts[16];
  const BYTE *pbSymbols;
  int nSymbols;
};

// Quantisation table: its id and the divisors (8 x the DQT entry) in natural
// order, with each divisor's reciprocal floor(2^32 / d) + 1, which divides
// exactly by a multiplication and a shift for numerators below 2^21.
// The vector code divides in 16 bits: n / d = ((n x awRecip >> 16) x awScale)
// >> 16, exact for numerators below 2^15; awHalf is d / 2.
struct JpegQuantTable {
  BYTE bId;
  WORD awDivisor[64];
  uint64_t aqwReciprocal[64];
  alignas(32) uint16_t awHalf[64];
  alignas(32) uint16_t awRecip[64];
  alignas(32) uint16_t awScale[64];
};

// The natural index of each zig-zag position.
inline constexpr BYTE g_abJpegZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
extern const JpegHuffmanSpec g_aJpegHuffmanSpecs[4];  // luminance DC, luminance AC, chrominance DC, chrominance AC

// Derives a code table from a table's counts and symbols.
void Jpeg_BuildCodeTable(const JpegHuffmanSpec *pSpec, JpegCodeTable *pTable);
// The DQT entry at natural position i of table 0 (luminance) or 1 (chrominance) at a quality 1..100.
BYTE Jpeg_QuantEntry(int nTable, int i, int nQuality);
void Jpeg_BuildQuantTable(int nTable, int nQuality, JpegQuantTable *pTable);

// ---------------------------------------------------------------------------
// Encoder state and pipeline

struct JpegEncoder;

// Reads n pixels of one image line that starts at byte nOffset of the input
// and stores them converted at the start of the three plane rows (only the
// first for grey).
typedef BOOL (*JpegRowFetch)(JpegEncoder *pEnc, uint64_t nOffset, uint32_t n, BYTE *pY, BYTE *pCb, BYTE *pCr);
// Splits the MCU's sample planes into its 8 x 8 blocks in coding order.
typedef void (*JpegSubsample)(JpegEncoder *pEnc);

struct JpegComponent {
  BYTE bId;          // 1, 2, 3
  BYTE bH, bV;       // sampling factors
  int16_t nDcPred;   // DC predictor
  const JpegCodeTable *pDc;
  const JpegCodeTable *pAc;
  const JpegQuantTable *pQuant;
};

enum { JPEG_PLANE = 16 };  // row length of a sample plane

struct JpegEncoder {
  BOOL fWrite;                 // encode pass (memory output) or size pass (counting)
  BOOL fBlueFirst;             // colour order of the input
  uint32_t nWidth, nHeight;
  uint64_t nPitch;             // DWORD-aligned row length of the input
  uint32_t nBytesPerPixel;     // 1, 2, 3, 4
  uint32_t nMcuWidth, nMcuHeight;
  uint32_t nMcusPerRow;
  uint64_t nMcuTotal, nMcuNext;
  int nComponents;
  JpegComponent aComp[3];
  JpegRowFetch pfnFetch;
  JpegSubsample pfnSubsample;
  JpegStream *pIn;
  JpegStream *pOut;
  JpegDigest *pDigest;         // takes every input line as it is read, or null
  BOOL fDigested;              // set when pDigest took all of them
  BYTE abPlane[3][JPEG_PLANE][JPEG_PLANE];  // Y (or grey), Cb, Cr of one MCU
  BYTE abBlock[6][64];                      // the MCU's blocks in coding order
  int nBlocks;
};

// Converts one pixel to Y, Cb, Cr.
void Jpeg_RgbToYcc(int r, int g, int b, BYTE *pY, BYTE *pCb, BYTE *pCr);
// The row fetch for a bit count and colour order; null for other bit counts.
JpegRowFetch Jpeg_SelectRowFetch(int nBitCount, BYTE bColorOrder);
// The subsampling for the MCU of a grey image (fGrey) or a sampling mode.
JpegSubsample Jpeg_SelectSubsample(BOOL fGrey, BYTE bSampling);

// Fills the sample planes of the next MCU; FALSE when a read passes the input.
BOOL Jpeg_FetchMcu(JpegEncoder *pEnc);
// Forward DCT of one block: 64 coefficients scaled by 8, natural order.
void Jpeg_ForwardDct(const BYTE *pbBlock, int32_t *plCoef);
// Quantises 64 coefficients by a table's divisors, natural order.
void Jpeg_Quantize(const int32_t *plCoef, const JpegQuantTable *pTable, int16_t *pnOut);
// Codes one block of quantised coefficients into the output stream's bits.
BOOL Jpeg_EncodeBlock(JpegStream *pOut, JpegComponent *pComp, const int16_t *pnCoef);
// Runs the MCU loop from the first MCU to the last and flushes the bits.
BOOL Jpeg_EncodeScan(JpegEncoder *pEnc);

// ---------------------------------------------------------------------------
// The line pipeline: the same stream as Jpeg_EncodeScan, a row of MCUs at a
// time, through the kernels of an instruction set.

// One block's quantised coefficients in natural order and which of them are
// not zero (bit i for natural position i; left unset by the kernels whose row
// coder finds them for itself).
struct JpegCoefBlock {
  alignas(32) int16_t an[64];
  uint64_t qwNonZero;
};

// Converts n pixels of one input line into the Y (or grey), Cb and Cr rows.
typedef void (*JpegConvertLine)(const BYTE *pSrc, uint32_t n, BYTE *pY, BYTE *pCb, BYTE *pCr);

// A code table as the row coder reads it, by the symbol's value size and
// zero run: entry size x 16 + run holds the code of symbol run x 16 + size,
// shifted up by the size, in the low 32 bits, the code's length plus the
// size above them.
struct JpegRowCodes {
  uint64_t aq[256];
};
void Jpeg_BuildRowCodes(const JpegCodeTable *pTable, JpegRowCodes *pCodes);

// The row coder's state between rows: pending bits in the low 64 - nFree
// bits of qwBits (the bits above them are not cleared), and the DC
// predictors.
struct JpegRowState {
  uint64_t qwBits;
  int nFree;
  int16_t anPred[3];
};

// The most bytes the row coder writes for one MCU: six blocks of at most 64
// codes of 32 bits, every byte stuffed, and a pending word with its stuffing.
enum { JPEG_ROW_MCU_BYTES_MAX = 6 * 2 * 64 * 4 + 16 };

// Grey: the samples are the bytes.
void Jpeg_CopyGreyLine(const BYTE *pSrc, uint32_t n, BYTE *pY, BYTE *pCb, BYTE *pCr);

struct JpegKernels {
  // By input layout (grey, 5-5-5, 24 bits, 32 bits) and colour order (red
  // first, blue first).
  JpegConvertLine apfnConvert[4][2];
  // nOut output samples of each pair of input samples, a multiple of 32; the
  // 4:2:0 one averages two rows.
  void (*pfnDownsample422)(const BYTE *pRow, BYTE *pOut, size_t nOut);
  void (*pfnDownsample420)(const BYTE *pRow0, const BYTE *pRow1, BYTE *pOut, size_t nOut);
  // Forward DCT and quantisation of the two blocks side by side at pSrc;
  // without pOut1 the second is not stored. The non-zero mask is set when
  // pfnCodeMcus reads it.
  void (*pfnDctQuant2)(const BYTE *pSrc, size_t nStride, const JpegQuantTable *pQuant, JpegCoefBlock *pOut0,
                       JpegCoefBlock *pOut1);
  // The same of four blocks side by side, all stored; null in the kernels
  // that take two at a time only.
  void (*pfnDctQuant4)(const BYTE *pSrc, size_t nStride, const JpegQuantTable *pQuant, JpegCoefBlock *apOut[4]);
  // Huffman codes nMcus MCUs of blocks in coding order (nLumaBlocks luma
  // blocks, then one block of each chroma component when nComponents is 3)
  // at pOut, with room for nMcus x JPEG_ROW_MCU_BYTES_MAX bytes, through the
  // four tables (luma DC, AC, chroma DC, AC); returns the end of the bytes.
  BYTE *(*pfnCodeMcus)(const JpegCoefBlock *pBlocks, uint32_t nMcus, int nLumaBlocks, int nComponents,
                       const JpegRowCodes *pCodes, JpegRowState *pState, BYTE *pOut);
};

extern const JpegKernels g_jpegKernelsPortable;
#if defined(TAVLIN_JPEG_X86)
extern const JpegKernels g_jpegKernelsSse2;
extern const JpegKernels g_jpegKernelsAvx2;
// The AVX2 kernels with a row coder that uses AVX-512BW and CD: taken on the
// AVX2 path when the processor has them and no path is forced.
extern const JpegKernels g_jpegKernelsAvx2Wide;
#endif

// The ways through the pipeline: the reference (Jpeg_EncodeScan), and the
// line pipeline with portable, SSE2 or AVX2 kernels. All write the same bytes.
// The type is an int underneath: a path asked for from outside may be any
// number, and is refused rather than being an invalid value.
enum JpegPath : int { JPEG_PATH_REFERENCE, JPEG_PATH_PORTABLE, JPEG_PATH_SSE2, JPEG_PATH_AVX2, JPEG_PATH_AUTO };
// Whether this processor runs a path.
BOOL Jpeg_PathAvailable(JpegPath path);
// Makes later calls take a path (JPEG_PATH_AUTO: the fastest this processor
// runs); FALSE, changing nothing, when the processor cannot run it.
BOOL Jpeg_ForcePath(JpegPath path);
// The path calls take now.
JpegPath Jpeg_CurrentPath();
// The path last forced, JPEG_PATH_AUTO when calls take the fastest.
JpegPath Jpeg_ForcedPath();

// Codes the scan through the line pipeline of the current path, or through
// Jpeg_EncodeScan for the reference.
BOOL Jpeg_EncodeScanLines(JpegEncoder *pEnc, const JpegKernels *pKernels);
BOOL Jpeg_EncodeScanOnPath(JpegEncoder *pEnc);
