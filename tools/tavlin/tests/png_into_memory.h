// Test pictures written by libpng straight into memory.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

// libpng's output for `png` goes to the end of `file` as it is written.
inline void PngWriteInto(png_structp png, std::vector<uint8_t> *file) {
  png_set_write_fn(
      png, file,
      [](png_structp s, png_bytep data, png_size_t n) {
        auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(s));
        out->insert(out->end(), data, data + n);
      },
      nullptr);
}
