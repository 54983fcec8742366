// bmpgen: draws the resource bitmaps and icons of a library from readable
// picture descriptions (README.md) at build time.
//
// A picture is rows of letters, one letter a pixel in one of the 16 colours
// of the standard 4-bit palette or transparent. `picture ID W H` gives two
// 4-bit DIBs: the image ID (transparent pixels black) and its mask ID + 1
// (white where transparent, black elsewhere), which draw the picture over any
// background as the mask with SRCAND, then the image with SRCINVERT. `icon ID
// W H` gives an icon file of one 4-bit image with its transparency mask.
// `draw ID W H` makes such a pair (or an image alone, or 8-bit DIBs with
// colour tables of their own) from drawing lines, and loops and templates
// write families of pictures (expand.h, draw.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmpgen {

struct Source {
  std::string name;  // in messages
  std::string text;
};

struct OutputFile {
  std::string name;  // a file name, no folder
  std::vector<uint8_t> bytes;
};

// Reads the descriptions and makes their files: one BMP file per bitmap
// (bitmap_ID.bmp), one icon file per icon (icon_ID.ico) and pictures.rsrc, the
// resource source naming them. False with *error "name:line: message" on a
// bad description; *out is then empty.
bool Generate(const std::vector<Source>& sources, std::vector<OutputFile>* out, std::string* error);

}  // namespace bmpgen
