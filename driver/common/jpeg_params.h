// The parameter block of the JPEG encoder library TAVLIN_J and the type of
// its one export, shared by the encoder and the rendering core that loads it.
//
// The caller fills the block, runs the size pass (mode 0) to learn the
// length of the JPEG stream, allocates that many bytes and runs the encode
// pass (mode 1) into them. The size pass keeps the stream it coded; an encode
// pass with the same parameters over the same, unchanged input copies it,
// any other codes its input afresh.
#pragma once

#include <win/windef.h>

#include <cstddef>
#include <cstdint>

// Input: a bottom-up bitmap (the first row in memory is the bottom row of the
// image) with rows of ((nWidth x wBitCount + 31) / 32) x 4 bytes.
struct JpegEncodeParams {
  const BYTE *pInput;  // pixel data; nothing at or beyond cbInput is read
  uint32_t cbInput;    // size of the pixel data in bytes
  BYTE *pOutput;       // output buffer of the encode pass; unused by the size pass
  uint32_t cbOutput;   // encode pass: capacity on entry; after a pass: stream length, 0 on failure
  uint32_t nWidth;     // pixels, 1 to 65,535
  uint32_t nHeight;    // pixels, 1 to 65,535
  int32_t lStride;     // the caller's own row step; never read by the encoder
  uint16_t wBitCount;  // 8 (grey), 16 (5-5-5), 24 or 32
  uint8_t bQuality;    // 1 to 100
  uint8_t bSampling;   // JPEG_SAMPLING_*
  uint8_t bColorOrder; // JPEG_ORDER_BLUE_FIRST, anything else is red first
};
static_assert(offsetof(JpegEncodeParams, pInput) == 0);
static_assert(offsetof(JpegEncodeParams, cbInput) == 8);
static_assert(offsetof(JpegEncodeParams, pOutput) == 16);
static_assert(offsetof(JpegEncodeParams, cbOutput) == 24);
static_assert(offsetof(JpegEncodeParams, nWidth) == 28);
static_assert(offsetof(JpegEncodeParams, nHeight) == 32);
static_assert(offsetof(JpegEncodeParams, lStride) == 36);
static_assert(offsetof(JpegEncodeParams, wBitCount) == 40);
static_assert(offsetof(JpegEncodeParams, bQuality) == 42);
static_assert(offsetof(JpegEncodeParams, bSampling) == 43);
static_assert(offsetof(JpegEncodeParams, bColorOrder) == 44);
static_assert(sizeof(JpegEncodeParams) == 48);

// bSampling: chroma subsampling of colour images (grey images ignore it).
enum : uint8_t {
  JPEG_SAMPLING_420 = 0,  // units of 16 x 16 pixels
  JPEG_SAMPLING_422 = 1,  // units of 16 wide x 8 high
  JPEG_SAMPLING_444 = 2,  // units of 8 x 8
};

// bColorOrder: 1 when the first byte of a pixel (or, at 16 bits, bits 0-4) is
// blue, the order of a Windows bitmap; any other value means red first. The
// rendering core passes 1 for 16-bit sources and for rows its colour
// translation marks as lying blue first, else 0.
enum : uint8_t {
  JPEG_ORDER_RED_FIRST = 0,
  JPEG_ORDER_BLUE_FIRST = 1,
};

// Modes of Jpeg_EncodeStart.
enum : uint8_t {
  JPEG_MODE_SIZE = 0,    // count the bytes of the stream into cbOutput
  JPEG_MODE_ENCODE = 1,  // write the stream into pOutput, at most cbOutput bytes
};

// Results of Jpeg_EncodeStart; callers test only zero or non-zero.
enum : uint16_t {
  JPEG_OK = 0,
  JPEG_ERR_BASE = 0x2000,        // a pass failed: plus the stage of the segment being written
  JPEG_ERR_DIMENSION = 0x2030,   // width or height 0, or above 65,535
  JPEG_ERR_ARGUMENT = 0x2F00,    // quality, sampling, mode or the block itself not usable
  JPEG_ERR_BIT_COUNT = 0x21A0,   // bits per pixel not 8, 16, 24 or 32
  JPEG_STAGE_APP0 = 0x90,
  JPEG_STAGE_DHT = 0x40,
  JPEG_STAGE_DQT = 0x50,
  JPEG_STAGE_SOF0 = 0x70,
  JPEG_STAGE_SCAN = 0x80,        // SOS and the entropy-coded data
  JPEG_FLAG_BOUND = 0x05,        // a read at or beyond cbInput, or a write beyond the capacity
};

// Jpeg_EncodeStart(params, mode): 0 on success, else a JPEG_ERR_* code. A
// rejected call leaves cbOutput as it was; a failed pass sets it to 0.
typedef WORD (*PFN_Jpeg_EncodeStart)(JpegEncodeParams *pParams, BYTE bMode);
