// The quick way of reading the common kind of PNG file: 8-bit truecolour,
// opaque or with alpha, not interlaced, in sRGB. libpng reads every other file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Decodes file from its start into width x height pixels: blue, green, red,
// and alpha when the file has it, the image's top row at firstRow and each
// next row stride bytes on (negative for rows held bottom-up). The pixels
// are those libpng's simplified reader gives in PNG_FORMAT_BGR or BGRA.
// Returns false, with some rows perhaps written, for a file it does not
// take: another kind of image, a gamma or colour chunk that changes the
// pixels, a header that disagrees with width, height and alpha, and any
// damage (a checksum, the compressed data, a short file); libpng then
// decides.
bool PngReadRowsFast(FILE *file, uint32_t width, uint32_t height, bool alpha, uint8_t *firstRow,
                     ptrdiff_t stride);

// Lays pixels of blue, green, red and alpha (n bytes, four a pixel) over
// white, as the section of an image with transparency holds them: each
// colour c becomes (c * alpha + 255 * (255 - alpha) + 127) / 255, alpha 0.
void PngOverWhite(uint8_t *pixels, size_t n);
