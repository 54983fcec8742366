// The quick way of reading the common kind of PNG file: 8-bit truecolour,
// opaque or with alpha, not interlaced, in sRGB. libpng reads every other file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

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

// The same reading, a run of rows at a time: the image data is inflated on
// a thread of its own, up to ahead rows before those read, while the caller
// undoes the filters of the rows it asks for. A caller can thus work on the
// rows it has while the next are inflated.
class PngRowReader {
 public:
  // Starts reading file from its start; file stays open until Finish or the
  // reader's end.
  PngRowReader(FILE *file, uint32_t width, uint32_t height, bool alpha, uint32_t ahead = 32);
  ~PngRowReader();
  PngRowReader(const PngRowReader &) = delete;
  PngRowReader &operator=(const PngRowReader &) = delete;

  // The next count rows, the first at firstRow and each next stride bytes
  // on; stream writes them past the caches. False, with some rows perhaps
  // written, when the file turns out not to be one this reader takes (as
  // PngReadRowsFast), or count is more than the rows left; the reader then
  // reads no more.
  bool Read(uint32_t count, uint8_t *firstRow, ptrdiff_t stride, bool stream = false);
  // Waits for the end of the image data: true when every row was read and
  // the data is sound to its end.
  bool Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The rows of a PNG read the same way a band at a time, into buffers of the
// reader's own: the filters are undone on a thread of its own while the
// caller works on the band before (with the inflater's, three threads). Each
// band holds bandRows rows (the last band those left), bottom-up: its bottom
// row first, each row above it stride bytes on, as a DIB holds them.
class PngBandReader {
 public:
  PngBandReader(FILE *file, uint32_t width, uint32_t height, bool alpha, uint32_t bandRows, size_t stride);
  ~PngBandReader();
  PngBandReader(const PngBandReader &) = delete;
  PngBandReader &operator=(const PngBandReader &) = delete;

  // The next band, waited for: its number of rows, *bits its bottom row,
  // the caller's until the next call. 0 after the last band, and when the
  // file turns out not to be one the quick reader takes; RowsRead then tells
  // how many rows came.
  uint32_t Next(uint8_t **bits);
  uint32_t RowsRead() const { return taken_; }
  // After the last band: true when every row was read and the data is sound
  // to its end.
  bool Finish();

 private:
  void Produce();

  PngRowReader reader_;
  uint32_t height_, bandRows_;
  size_t stride_;
  static constexpr int kBuffers = 2;
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
  uint32_t rows_[kBuffers] = {};
  struct Sync;
  std::unique_ptr<Sync> sync_;
  uint32_t taken_ = 0;  // rows handed to the caller
  int bands_ = 0;       // bands handed to the caller
};

// Lays pixels of blue, green, red and alpha (n bytes, four a pixel) over
// white, as the section of an image with transparency holds them: each
// colour c becomes (c * alpha + 255 * (255 - alpha) + 127) / 255, alpha 0.
void PngOverWhite(uint8_t *pixels, size_t n);
