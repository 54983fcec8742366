/*
 * Builds test pictures, packs them into the padded bottom-up rows the encoder reads, and runs the
 * encoder's size pass followed by its encode pass. The results are checked through libjpeg:
 * decoding catches errors and warnings via setjmp/longjmp, Psnr measures against a reference, and
 * EncodeWithLibjpeg gives a reference encoding. ParseStream splits a produced stream into segments
 * and its scan. QuantTables and HuffmanTables read their tables from those parsed segments.
 */
#include "jpeg_test_util.h"

#include <csetjmp>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>

// The platform types already define INT32; libjpeg must not define it again.
#define XMD_H
#include <jpeglib.h>

#include "ljpeg.h"

// Red ramps from 30 to 220 across the width, green is a sine of x and y, and blue is a triangle
// wave in y with period 20. For example, y=13 gives fold 7 and blue 80. A width of 1 divides by 1,
// so red stays 30.
RgbImage MakePicture(uint32_t width, uint32_t height) {
  RgbImage img;
  img.width = width;
  img.height = height;
  img.rgb.resize(3 * static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t *p = &img.rgb[3 * (static_cast<size_t>(y) * width + x)];
      p[0] = static_cast<uint8_t>(30 + 190 * x / (width > 1 ? width - 1 : 1));
      p[1] = static_cast<uint8_t>(128 + 60 * std::sin(x / 11.0 + y / 5.0));
      uint32_t fold = y % 20 < 10 ? y % 20 : 20 - y % 20;  // 0 to 10 and back
      p[2] = static_cast<uint8_t>(220 - 20 * fold);
    }
  }
  return img;
}

// A linear congruential state is stepped once per channel, and each channel takes bits 16 to 23.
// With fGrey the state still advances three times per pixel and red is copied over green and blue,
// so grey and colour pictures from one seed share their red channel.
RgbImage MakeNoise(uint32_t width, uint32_t height, uint32_t seed, bool fGrey) {
  RgbImage img;
  img.width = width;
  img.height = height;
  img.rgb.resize(3 * static_cast<size_t>(width) * height);
  uint32_t s = seed * 2654435761u + 12345;
  for (size_t i = 0; i < img.rgb.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      s = s * 1103515245u + 12345;
      img.rgb[i + c] = static_cast<uint8_t>(s >> 16);
    }
    if (fGrey) img.rgb[i + 1] = img.rgb[i + 2] = img.rgb[i];
  }
  return img;
}

// Each 8-pixel-wide block is one DCT basis function (u, v), with u = (x/8)%8 and v = x/64; for
// example, x=72 is u=1, v=1. The sign alone picks pure red (non-negative) or pure blue.
RgbImage MakeBasisPatterns() {
  RgbImage img;
  img.width = 512;
  img.height = 8;
  img.rgb.resize(3 * 512 * 8);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 512; ++x) {
      int u = (x / 8) % 8, v = x / 64;
      double basis =
          std::cos((2 * (x % 8) + 1) * u * std::numbers::pi / 16) * std::cos((2 * y + 1) * v * std::numbers::pi / 16);
      uint8_t *p = &img.rgb[3 * (y * 512 + x)];
      p[0] = basis >= 0 ? 255 : 0;
      p[1] = 0;
      p[2] = static_cast<uint8_t>(255 - p[0]);
    }
  }
  return img;
}

// Rows are rounded up to a multiple of 4 bytes: width 17 at 24 bpp needs 51 bytes, and
// (408+31)/32*4 gives 52.
static size_t Pitch(uint32_t width, int bitCount) { return (static_cast<size_t>(width) * bitCount + 31) / 32 * 4; }

// Image row y lands in buffer row height-1-y, so the buffer starts with the bottom row. At 8 bpp
// only red is stored. At 16 bpp each channel keeps its top 5 bits, the first colour goes in the
// low bits and bit 15 is set: first=255, green=0, last=0 gives 0x801F.
std::vector<uint8_t> PackBottomUp(const RgbImage &img, int bitCount, uint8_t colorOrder) {
  size_t pitch = Pitch(img.width, bitCount);
  std::vector<uint8_t> out(pitch * img.height, 0xA5);  // padding bytes that must not matter
  bool blueFirst = colorOrder == JPEG_ORDER_BLUE_FIRST;
  for (uint32_t y = 0; y < img.height; ++y) {
    uint8_t *row = &out[pitch * (img.height - 1 - y)];
    for (uint32_t x = 0; x < img.width; ++x) {
      const uint8_t *p = img.Pixel(x, y);
      uint8_t first = blueFirst ? p[2] : p[0], last = blueFirst ? p[0] : p[2];
      switch (bitCount) {
        case 8: row[x] = p[0]; break;
        case 16: {
          unsigned w = (first >> 3) | ((p[1] >> 3) << 5) | ((last >> 3) << 10) | 0x8000;
          row[2 * x] = static_cast<uint8_t>(w);
          row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
          break;
        }
        default: {
          uint8_t *q = &row[static_cast<size_t>(bitCount / 8) * x];
          q[0] = first;
          q[1] = p[1];
          q[2] = last;
          if (bitCount == 32) q[3] = 0x5A;
        }
      }
    }
  }
  return out;
}

// At 16 bpp only the top 5 bits of each channel survive packing, so the reference drops the same
// three low bits.
RgbImage Reference(const RgbImage &img, int bitCount) {
  RgbImage ref = img;
  if (bitCount == 16)
    for (uint8_t &b : ref.rgb) b &= 0xF8;
  return ref;
}

// The negative stride matches PackBottomUp's pitch and row order. The input pointer borrows the
// vector, which must outlive the params. pOutput and cbOutput stay zero.
JpegEncodeParams MakeParams(const std::vector<uint8_t> &input, uint32_t width, uint32_t height, int bitCount,
                            int quality, int sampling, uint8_t colorOrder) {
  JpegEncodeParams params{};
  params.pInput = input.data();
  params.cbInput = static_cast<uint32_t>(input.size());
  params.nWidth = width;
  params.nHeight = height;
  params.lStride = -static_cast<int32_t>(Pitch(width, bitCount));
  params.wBitCount = static_cast<uint16_t>(bitCount);
  params.bQuality = static_cast<uint8_t>(quality);
  params.bSampling = static_cast<uint8_t>(sampling);
  params.bColorOrder = colorOrder;
  return params;
}

// If the size pass fails, the stream stays empty and only sizeCode and sizePass tell what
// happened.
EncodeResult EncodeTwoPass(const std::vector<uint8_t> &input, uint32_t width, uint32_t height, int bitCount,
                           int quality, int sampling, uint8_t colorOrder) {
  EncodeResult result;
  JpegEncodeParams params = MakeParams(input, width, height, bitCount, quality, sampling, colorOrder);
  result.sizeCode = Jpeg_EncodeStart(&params, JPEG_MODE_SIZE);
  result.sizePass = params.cbOutput;
  if (result.sizeCode != 0) return result;
  // Exactly the size the size pass reported: a write past it is a fault the
  // sanitizer build sees.
  std::vector<uint8_t> out(params.cbOutput);
  params.pOutput = out.data();
  result.encodeCode = Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE);
  if (result.encodeCode != 0) return result;
  // The stream is trimmed to the byte count the encode pass reports.
  out.resize(params.cbOutput);
  result.stream = std::move(out);
  return result;
}

namespace {

// pub is the first member, so the jpeg_error_mgr pointer libjpeg hands back can be cast to the
// whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  Decoded *pDecoded;
};

// The message is kept when a Decoded is attached, and the longjmp returns to the setjmp in Decode
// or Encode; control never comes back to libjpeg.
void OnError(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  if (err->pDecoded) err->pDecoded->message = text;
  longjmp(err->jump, 1);
}

// Warnings (level -1) count as failures of the stream.
void OnMessage(j_common_ptr cinfo, int level) {
  auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
  // Non-negative levels are trace messages and are ignored. Without a Decoded, as when encoding,
  // nothing is counted.
  if (level >= 0 || !err->pDecoded) return;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  err->pDecoded->warnings++;
  err->pDecoded->message = text;
}

// The decoding itself; no object with a destructor lives across setjmp.
void Decode(const uint8_t *data, size_t size, Decoded *pDecoded) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.pDecoded = pDecoded;
  // The setjmp is nonzero only after OnError has jumped back, by which point the message is
  // already set.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    pDecoded->ok = false;
    return;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Single-component streams decode as grey; all others are forced to RGB, giving three
  // components.
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  pDecoded->width = cinfo.output_width;
  pDecoded->height = cinfo.output_height;
  pDecoded->components = cinfo.output_components;
  pDecoded->pixels.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * cinfo.output_components);
  size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  // Each call reads one scanline straight into its place in the pixel vector.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &pDecoded->pixels[rowBytes * cinfo.output_scanline];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  pDecoded->ok = true;
}

// jpeg_mem_dest allocates and grows this buffer. The caller frees it whether or not encoding
// succeeded.
struct EncodeBuffer {
  unsigned char *data = nullptr;
  unsigned long size = 0;
};

// samples holds the rows top-down, img.width times the component count bytes each.
bool Encode(const RgbImage &img, bool fGrey, int quality, const std::vector<uint8_t> &samples, EncodeBuffer *pOut) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pDecoded = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &pOut->data, &pOut->size);
  cinfo.image_width = img.width;
  cinfo.image_height = img.height;
  cinfo.input_components = fGrey ? 1 : 3;
  cinfo.in_color_space = fGrey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.dct_method = JDCT_ISLOW;
  // Forcing baseline keeps every quantisation entry within 8 bits.
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  size_t rowBytes = static_cast<size_t>(img.width) * cinfo.input_components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&samples[rowBytes * cinfo.next_scanline]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

// An empty stream is rejected before libjpeg sees it, with only the message set.
Decoded DecodeWithLibjpeg(const std::vector<uint8_t> &stream) {
  Decoded decoded;
  if (stream.empty()) {
    decoded.message = "empty stream";
    return decoded;
  }
  Decode(stream.data(), stream.size(), &decoded);
  return decoded;
}

// A size mismatch scores 0 and an exact match scores 99. Only the first dec.components channels of
// each reference pixel are compared, so a grey decode is measured against red. For example, one
// error of 1 over 3 samples gives 10*log10(65025*3) = 52.9.
double Psnr(const Decoded &dec, const RgbImage &ref) {
  if (dec.width != ref.width || dec.height != ref.height || dec.components < 1) return 0;
  double sum = 0;
  size_t n = 0;
  for (uint32_t y = 0; y < ref.height; ++y) {
    for (uint32_t x = 0; x < ref.width; ++x) {
      const uint8_t *r = ref.Pixel(x, y);
      const uint8_t *d = &dec.pixels[(static_cast<size_t>(y) * dec.width + x) * dec.components];
      for (int c = 0; c < dec.components; ++c, ++n) {
        double e = static_cast<double>(d[c]) - r[c];
        sum += e * e;
      }
    }
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * n / sum);
}

std::vector<uint8_t> EncodeWithLibjpeg(const RgbImage &img, bool fGrey, int quality) {
  std::vector<uint8_t> samples;
  if (fGrey) {
    // Grey samples are the red channel, matching what MakeNoise copies into green and blue.
    for (size_t i = 0; i < img.rgb.size(); i += 3) samples.push_back(img.rgb[i]);
  } else {
    samples = img.rgb;
  }
  EncodeBuffer buffer;
  std::vector<uint8_t> stream;
  if (Encode(img, fGrey, quality, samples, &buffer)) stream.assign(buffer.data, buffer.data + buffer.size);
  free(buffer.data);
  return stream;
}

// The stream must start with SOI, and each segment length counts its own two bytes but not the
// marker. For example, length 17 at pos 2 gives payload bytes 6 to 20 and a next pos of 21. Any
// byte other than 0xFF where a marker belongs, or a bad length, returns with ok false.
ParsedStream ParseStream(const std::vector<uint8_t> &s) {
  ParsedStream parsed;
  if (s.size() < 4 || s[0] != 0xFF || s[1] != 0xD8) return parsed;
  size_t pos = 2;
  while (pos + 4 <= s.size()) {
    if (s[pos] != 0xFF) return parsed;
    uint8_t marker = s[pos + 1];
    size_t length = (s[pos + 2] << 8) | s[pos + 3];
    if (length < 2 || pos + 2 + length > s.size()) return parsed;
    parsed.segments.push_back({marker, std::vector<uint8_t>(s.begin() + pos + 4, s.begin() + pos + 2 + length)});
    pos += 2 + length;
    // The scan runs from the end of the SOS header up to the closing EOI. ok is set only when that
    // EOI is present.
    if (marker == 0xDA) {
      if (s.size() < pos + 2 || s[s.size() - 2] != 0xFF || s[s.size() - 1] != 0xD9) return parsed;
      parsed.scan.assign(s.begin() + pos, s.end() - 2);
      parsed.ok = true;
      return parsed;
    }
  }
  return parsed;
}

// Each entry is one precision/id byte plus 64 values and is keyed by that first byte, so a later
// duplicate replaces an earlier one.
std::map<int, std::vector<uint8_t>> QuantTables(const ParsedStream &parsed) {
  std::map<int, std::vector<uint8_t>> tables;
  for (const Segment &seg : parsed.segments) {
    if (seg.marker != 0xDB) continue;
    for (size_t pos = 0; pos + 65 <= seg.payload.size(); pos += 65)
      tables[seg.payload[pos]].assign(seg.payload.begin() + pos, seg.payload.begin() + pos + 65);
  }
  return tables;
}

// Each table is a class/id byte, 16 code-length counts, then the symbols. Keys are the class/id
// byte, so DC 0 is 0x00 and AC 0 is 0x10.
std::map<int, std::vector<uint8_t>> HuffmanTables(const ParsedStream &parsed) {
  std::map<int, std::vector<uint8_t>> tables;
  for (const Segment &seg : parsed.segments) {
    if (seg.marker != 0xC4) continue;
    size_t pos = 0;
    while (pos + 17 <= seg.payload.size()) {
      size_t symbols = 0;
      for (int i = 1; i <= 16; ++i) symbols += seg.payload[pos + i];
      // A table whose symbols run past the payload ends the walk of that segment.
      if (pos + 17 + symbols > seg.payload.size()) break;
      tables[seg.payload[pos]].assign(seg.payload.begin() + pos, seg.payload.begin() + pos + 17 + symbols);
      pos += 17 + symbols;
    }
  }
  return tables;
}
