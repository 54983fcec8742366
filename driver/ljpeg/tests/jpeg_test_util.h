// Test helpers of the JPEG encoder: source images packed as the encoder's
// bottom-up input, the encoder's two passes, and libjpeg as the independent
// judge (decoding with its warnings counted, reference encoding, segment
// parsing).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jpeg_params.h"

// An image as red, green, blue bytes, top row first.
struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t *Pixel(uint32_t x, uint32_t y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};

// A smooth colour picture whose red follows x and blue follows y, so that a
// flipped or colour-swapped result is far from it; grey images use its red.
RgbImage MakePicture(uint32_t width, uint32_t height);

// Noise of a seed, grey in every channel when fGrey.
RgbImage MakeNoise(uint32_t width, uint32_t height, uint32_t seed, bool fGrey);

// 64 blocks side by side, block (u, v) holding 0 or 255 by the sign of the
// DCT basis function (u, v): the largest coefficient each position can reach.
// Red carries the pattern, green is 0 and blue its inverse.
RgbImage MakeBasisPatterns();

// The encoder's input: DWORD-aligned rows, bottom row first. 8 bits take the
// red byte as grey; 16 bits pack 5-5-5 (first value in bits 0-4); the colour
// order puts blue or red first.
std::vector<uint8_t> PackBottomUp(const RgbImage &img, int bitCount, uint8_t colorOrder);

// What the packed input holds, back as an image (16 bits lose the low bits).
RgbImage Reference(const RgbImage &img, int bitCount);

// Runs the size pass and the encode pass; the stream, or empty when a pass
// failed. pSizePass receives the size pass's cbOutput.
struct EncodeResult {
  WORD sizeCode = 0, encodeCode = 0;
  uint32_t sizePass = 0;
  std::vector<uint8_t> stream;
};
EncodeResult EncodeTwoPass(const std::vector<uint8_t> &input, uint32_t width, uint32_t height, int bitCount,
                           int quality, int sampling, uint8_t colorOrder);

// A parameter block over an input.
JpegEncodeParams MakeParams(const std::vector<uint8_t> &input, uint32_t width, uint32_t height, int bitCount,
                            int quality, int sampling, uint8_t colorOrder);

// libjpeg's decoding of a stream: RGB (or grey) rows top first.
struct Decoded {
  bool ok = false;
  int warnings = 0;
  std::string message;  // libjpeg's last error or warning
  uint32_t width = 0, height = 0;
  int components = 0;
  std::vector<uint8_t> pixels;
};
Decoded DecodeWithLibjpeg(const std::vector<uint8_t> &stream);

// PSNR in dB of a decoded image against a reference (grey against its red).
double Psnr(const Decoded &dec, const RgbImage &ref);

// libjpeg's baseline encoding of an image (grey from red when fGrey) at a
// quality, with its default integer DCT and standard tables.
std::vector<uint8_t> EncodeWithLibjpeg(const RgbImage &img, bool fGrey, int quality);

// The segments of a stream up to its scan, and the scan's entropy-coded bytes.
struct Segment {
  uint8_t marker;
  std::vector<uint8_t> payload;  // the bytes after the length field
};
struct ParsedStream {
  bool ok = false;
  std::vector<Segment> segments;  // in order, SOS included
  std::vector<uint8_t> scan;      // from after the SOS segment to before EOI
};
ParsedStream ParseStream(const std::vector<uint8_t> &stream);

// The tables of a stream's DQT (key: precision/id byte) and DHT (key:
// class/id byte) segments, each as its whole entry.
std::map<int, std::vector<uint8_t>> QuantTables(const ParsedStream &parsed);
std::map<int, std::vector<uint8_t>> HuffmanTables(const ParsedStream &parsed);
