// resc: compiler of readable resource sources (.rsrc) into the resource
// container that a module's file carries (layout: standin/resource_format.h).
//
// The language is described in tools/resc/README.md.  The command-line tool,
// the build's tavlin_add_resources helper and the tests all go through
// Compile / CompileFile.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace resc {

struct Options {
  // Folders searched, in order, for files (includes, bitmaps, icons, data
  // files) that are not found beside the file that names them.
  std::vector<std::string> include_dirs;
  // Name of an in-memory source in messages; also the base for its relative
  // file names when it names a real file.
  std::string source_name = "<source>";
};

// Compiles source text.  On success fills *out with the container's bytes and
// returns true.  On failure returns false, leaves *out empty and sets *error
// to one line "file:line: message".  `dependencies`, when not null, receives
// every file read.
bool Compile(std::string_view source, const Options& options, std::vector<uint8_t>* out, std::string* error,
             std::vector<std::string>* dependencies = nullptr);

// Reads and compiles the file at `path` (its name is used in messages);
// `dependencies` receives the source first.
bool CompileFile(const std::string& path, const Options& options, std::vector<uint8_t>* out, std::string* error,
                 std::vector<std::string>* dependencies = nullptr);

// Image conversions, each bounded by the bytes given; on failure *problem
// says why.
// A BMP file's DIB: its info header, colour table (or bit-field masks) and
// pixels, without the 14-byte file header.
bool BmpToDib(std::span<const uint8_t> file, std::vector<uint8_t>* dib, std::string* problem);
// A PNG image as a bottom-up DIB: 8 bits per pixel with its palette for a
// palette image without transparency, 32 bits (blue, green, red, alpha) for
// an image with transparency, 24 bits otherwise.
bool PngToDib(std::span<const uint8_t> file, std::vector<uint8_t>* dib, std::string* problem);

// One image of an icon file, with its directory fields.
struct IconImage {
  uint8_t width = 0, height = 0, color_count = 0;
  uint16_t planes = 0, bit_count = 0;
  std::vector<uint8_t> data;
};
// The images of an .ico file.
bool SplitIcon(std::span<const uint8_t> file, std::vector<IconImage>* images, std::string* problem);

}  // namespace resc
