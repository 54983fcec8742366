// Test-side decoding of the images the rendering core writes: the stream
// by the test decoder, run-length and delta-row blocks by the raster
// decoders, JPEG blocks by libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "testing/raster_decode.h"
#include "testing/xl_decoder.h"
#include "output/xl_encode.h"
#include "output/gstate_cache.h"

using Bytes = std::vector<uint8_t>;

// One image as the stream carries it, decoded back to rows.
struct StreamImage {
  bool ok = false;
  std::string error;
  int64_t width = 0, height = 0;
  int colorMapping = -1, colorDepth = -1;
  int64_t cursorX = 0, cursorY = 0;
  int64_t destCx = 0, destCy = 0;
  struct Block {
    int64_t start, height;
    int mode;
    size_t cb;
  };
  std::vector<Block> blocks;
  std::vector<Bytes> rows;  // unpadded rows; JPEG images: libjpeg's RGB rows
  Decoded jpeg;             // the JPEG block's decoding
  std::vector<std::string> ops;
};

inline int64_t Value(const XlDecOp &op, const char *name, size_t i = 0) {
  const XlDecAttr *a = op.Find(name);
  return a && a->value.values.size() > i ? a->value.values[i] : -1;
}

// Decodes the one image in bytes, its row length from BeginImage and the
// colour space set before it (or the one the printer still has).
inline StreamImage DecodeImage(const Bytes &bytes, int64_t space = XL_COLOR_SPACE_RGB) {
  StreamImage img;
  std::vector<XlDecOp> ops;
  if (!XlDecode(bytes, &ops, &img.error)) return img;
  Bytes seed;
  size_t cbUnpadded = 0, cbPadded = 0;
  for (const XlDecOp &op : ops) {
    img.ops.push_back(op.Name());
    if (op.Name() == "SetColorSpace") {
      space = Value(op, "ColorSpace");
    } else if (op.Name() == "SetCursor") {
      img.cursorX = Value(op, "Point", 0);
      img.cursorY = Value(op, "Point", 1);
    } else if (op.Name() == "SetCursorRel") {
      img.cursorX += Value(op, "Point", 0);
      img.cursorY += Value(op, "Point", 1);
    } else if (op.Name() == "BeginImage") {
      img.colorMapping = int(Value(op, "ColorMapping"));
      img.colorDepth = int(Value(op, "ColorDepth"));
      img.width = Value(op, "SourceWidth");
      img.height = Value(op, "SourceHeight");
      img.destCx = Value(op, "DestinationSize", 0);
      img.destCy = Value(op, "DestinationSize", 1);
      const int64_t depthBits = img.colorDepth == XL_DEPTH_1BIT ? 1 : img.colorDepth == XL_DEPTH_4BIT ? 4 : 8;
      const int64_t pixelBits =
          img.colorMapping == XL_COLOR_MAPPING_DIRECT && space == XL_COLOR_SPACE_RGB ? 3 * depthBits : depthBits;
      cbUnpadded = size_t((img.width * pixelBits + 7) / 8);
      cbPadded = size_t((img.width * pixelBits + 31) / 32 * 4);
      seed.assign(cbUnpadded, 0);
    } else if (op.Name() == "ReadImage") {
      StreamImage::Block b{Value(op, "StartLine"), Value(op, "BlockHeight"), int(Value(op, "CompressMode")),
                           op.data.size()};
      img.blocks.push_back(b);
      if (b.start != int64_t(img.rows.size())) {
        img.error = "StartLine " + std::to_string(b.start) + " after " + std::to_string(img.rows.size()) + " rows";
        return img;
      }
      std::vector<Bytes> rows;
      if (b.mode == XL_COMPRESS_NONE || b.mode == XL_COMPRESS_RLE) {
        Bytes plain;
        if (b.mode == XL_COMPRESS_NONE) plain = op.data;
        else if (!DecodePackBits(op.data, plain)) {
          img.error = "damaged RLE block";
          return img;
        }
        if (plain.size() != size_t(b.height) * cbPadded) {
          img.error = "block of " + std::to_string(plain.size()) + " bytes";
          return img;
        }
        for (int64_t r = 0; r < b.height; ++r)
          rows.emplace_back(plain.begin() + r * cbPadded, plain.begin() + r * cbPadded + cbUnpadded);
      } else if (b.mode == XL_COMPRESS_DELTA_ROW) {
        if (!DecodeDeltaRowBlock(op.data, seed, rows) || int64_t(rows.size()) != b.height) {
          img.error = "damaged delta-row block";
          return img;
        }
      } else if (b.mode == XL_COMPRESS_JPEG) {
        img.jpeg = DecodeWithLibjpeg(op.data);
        if (!img.jpeg.ok) {
          img.error = "JPEG: " + img.jpeg.message;
          return img;
        }
        const size_t cbRow = size_t(img.jpeg.width) * img.jpeg.components;
        for (uint32_t r = 0; r < img.jpeg.height; ++r)
          rows.emplace_back(img.jpeg.pixels.begin() + r * cbRow, img.jpeg.pixels.begin() + (r + 1) * cbRow);
      }
      img.rows.insert(img.rows.end(), rows.begin(), rows.end());
    }
  }
  img.ok = int64_t(img.rows.size()) == img.height && !ops.empty() && ops.back().Name() == "EndImage";
  if (!img.ok && img.error.empty()) img.error = "rows or EndImage missing";
  return img;
}

// The compression modes of the blocks, each once, in order of appearance.
inline std::vector<int> Modes(const StreamImage &img) {
  std::vector<int> modes;
  for (const auto &b : img.blocks)
    if (modes.empty() || modes.back() != b.mode) modes.push_back(b.mode);
  return modes;
}
