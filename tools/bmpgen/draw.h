// The drawing operations of a `draw` picture (README.md, "Drawn pictures"):
// a canvas of RGB pixels or transparent ones, and the small primitives the
// descriptions draw with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmpgen {

constexpr int32_t kClear = -1;  // a transparent pixel

struct Canvas {
  int width = 0, height = 0;
  std::vector<int32_t> px;  // 0xRRGGBB or kClear, rows top first
  Canvas(int w, int h) : width(w), height(h), px(size_t(w) * size_t(h), kClear) {}
  int32_t At(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
  void Set(int x, int y, int32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[size_t(y) * size_t(width) + size_t(x)] = c;
  }
};

// The RGB of a colour word: a palette letter, '.' for transparent, or
// @RRGGBB. False when the word is none of these.
bool ParseColour(const std::string& word, int32_t* colour);

// Runs one operation line (its words) on the canvas. False with *error (no
// location) on an unknown operation or bad arguments.
bool DrawOperation(const std::vector<std::string>& words, Canvas* canvas, std::string* error);

}  // namespace bmpgen
