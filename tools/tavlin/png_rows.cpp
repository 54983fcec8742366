// The quick PNG reader: chunks walked here with their CRCs checked, the image
// data inflated a row at a time by ISA-L, and each row's filter undone pixel
// by pixel straight into the caller's rows in blue, green, red order.
#include "png_rows.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t BigEndian32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

enum Filter { kNone, kSub, kUp, kAverage, kPaeth };

// The colour libpng hands over for sRGB output as it is: the gamma of sRGB
// (the value writers store beside an sRGB chunk). Any other changes pixels.
constexpr uint32_t kSrgbGamma = 45455;

#if defined(__SSE2__)
__m128i Load4(const uint8_t *p) {
  int32_t v;
  memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

// One row's filter undone: raw (filtered bytes), prior (the row above,
// unfiltered, red first) give out (unfiltered, red first) and dst (blue
// first). Pixels go in 16-bit lanes; raw, prior and out have 4 bytes of
// room past the row, dst none.
template <Filter kFilter, int kBpp>
void UnfilterRow(const uint8_t *raw, const uint8_t *prior, uint8_t *out, uint8_t *dst, uint32_t width) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  for (uint32_t x = 0; x < width; ++x) {
    const size_t i = size_t(x) * kBpp;
    const __m128i b = kFilter >= kUp ? Load4(prior + i) : _mm_setzero_si128();
    __m128i predicted;
    if constexpr (kFilter == kNone) {
      predicted = _mm_setzero_si128();
    } else if constexpr (kFilter == kSub) {
      predicted = a;
    } else if constexpr (kFilter == kUp) {
      predicted = b;
    } else if constexpr (kFilter == kAverage) {
      predicted = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
    } else {
      // The nearest of a, b and c to a + b - c, ties to a, then b.
      const __m128i zero = _mm_setzero_si128();
      const __m128i pa0 = _mm_sub_epi16(b, c), pb0 = _mm_sub_epi16(a, c);
      const __m128i pc0 = _mm_add_epi16(pa0, pb0);
      const __m128i pa = _mm_max_epi16(pa0, _mm_sub_epi16(zero, pa0));
      const __m128i pb = _mm_max_epi16(pb0, _mm_sub_epi16(zero, pb0));
      const __m128i pc = _mm_max_epi16(pc0, _mm_sub_epi16(zero, pc0));
      const __m128i useA = _mm_and_si128(_mm_cmpeq_epi16(_mm_min_epi16(pa, pb), pa),
                                         _mm_cmpeq_epi16(_mm_min_epi16(pa, pc), pa));
      const __m128i useB = _mm_cmpeq_epi16(_mm_min_epi16(pb, pc), pb);
      const __m128i bOrC = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
      predicted = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bOrC));
    }
    const __m128i pixel = _mm_and_si128(_mm_add_epi16(Load4(raw + i), predicted), low);
    const int32_t rgb = _mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel));
    const int32_t bgr = _mm_cvtsi128_si32(
        _mm_packus_epi16(_mm_shufflelo_epi16(pixel, _MM_SHUFFLE(3, 0, 1, 2)), _mm_setzero_si128()));
    memcpy(out + i, &rgb, 4);
    if (kBpp == 4 || x + 1 < width) memcpy(dst + i, &bgr, 4);
    else memcpy(dst + i, &bgr, 3);
    a = pixel;
    c = b;
  }
}
#else
template <Filter kFilter, int kBpp>
void UnfilterRow(const uint8_t *raw, const uint8_t *prior, uint8_t *out, uint8_t *dst, uint32_t width) {
  const size_t n = size_t(width) * kBpp;
  for (size_t i = 0; i < n; ++i) {
    const int a = i >= kBpp ? out[i - kBpp] : 0, b = prior[i], c = i >= kBpp ? prior[i - kBpp] : 0;
    int predicted = 0;
    if (kFilter == kSub) predicted = a;
    else if (kFilter == kUp) predicted = b;
    else if (kFilter == kAverage) predicted = (a + b) >> 1;
    else if (kFilter == kPaeth) {
      const int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
      predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    out[i] = uint8_t(raw[i] + predicted);
  }
  for (size_t i = 0; i < n; i += kBpp) {
    dst[i] = out[i + 2];
    dst[i + 1] = out[i + 1];
    dst[i + 2] = out[i];
    if (kBpp == 4) dst[i + 3] = out[i + 3];
  }
}
#endif

template <int kBpp>
bool UnfilterRowAs(int filter, const uint8_t *raw, const uint8_t *prior, uint8_t *out, uint8_t *dst,
                   uint32_t width) {
  switch (filter) {
    case kNone: UnfilterRow<kNone, kBpp>(raw, prior, out, dst, width); return true;
    case kSub: UnfilterRow<kSub, kBpp>(raw, prior, out, dst, width); return true;
    case kUp: UnfilterRow<kUp, kBpp>(raw, prior, out, dst, width); return true;
    case kAverage: UnfilterRow<kAverage, kBpp>(raw, prior, out, dst, width); return true;
    case kPaeth: UnfilterRow<kPaeth, kBpp>(raw, prior, out, dst, width); return true;
    default: return false;
  }
}

// The image data's rows as they come out of the inflater.
class RowSink {
 public:
  RowSink(uint32_t width, uint32_t height, int bpp, uint8_t *firstRow, ptrdiff_t stride)
      : width_(width), height_(height), bpp_(bpp), rowBytes_(size_t(width) * bpp), dst_(firstRow),
        stride_(stride), raw_(rowBytes_ + 1 + 4), prior_(rowBytes_ + 4), out_(rowBytes_ + 4) {}

  bool Done() const { return y_ == height_; }

  // Inflates what state holds into rows, and past the last row on to the
  // stream's end and its checksum. False on damaged data or on a stream
  // that ends before the last row.
  bool Take(inflate_state *state) {
    while (!Done()) {
      state->next_out = raw_.data() + filled_;
      state->avail_out = static_cast<uint32_t>(rowBytes_ + 1 - filled_);
      const int result = isal_inflate(state);
      if (result < 0 || result == ISAL_NEED_DICT) return false;
      filled_ = rowBytes_ + 1 - state->avail_out;
      if (filled_ == rowBytes_ + 1) {
        if (!Row()) return false;
        continue;
      }
      // Short of a row: the input is used up, or the stream ended early.
      return state->block_state != ISAL_BLOCK_FINISH;
    }
    return Finish(state);
  }

 private:
  // The stream past the last row: data beyond the image is dropped, as
  // libpng drops it.
  static bool Finish(inflate_state *state) {
    while (state->block_state != ISAL_BLOCK_FINISH) {
      uint8_t beyond[4096];
      state->next_out = beyond;
      state->avail_out = sizeof(beyond);
      const uint32_t in = state->avail_in;
      if (isal_inflate(state) < 0) return false;
      // No progress: more input is wanted (or the data is stuck, which the
      // caller finds in the input left over).
      if (state->avail_out == sizeof(beyond) && state->avail_in == in) return true;
    }
    return true;
  }

  bool Row() {
    uint8_t *dst = dst_ + ptrdiff_t(y_) * stride_;
    const bool ok = bpp_ == 3 ? UnfilterRowAs<3>(raw_[0], raw_.data() + 1, prior_.data(), out_.data(), dst, width_)
                              : UnfilterRowAs<4>(raw_[0], raw_.data() + 1, prior_.data(), out_.data(), dst, width_);
    std::swap(prior_, out_);
    filled_ = 0;
    ++y_;
    return ok;
  }

  uint32_t width_, height_;
  int bpp_;
  size_t rowBytes_;
  uint8_t *dst_;
  ptrdiff_t stride_;
  std::vector<uint8_t> raw_, prior_, out_;  // the first row's prior is zero
  size_t filled_ = 0;
  uint32_t y_ = 0;
};

// Reads exactly n bytes into p, adding them to the chunk's CRC.
bool ReadCounted(FILE *file, uint8_t *p, size_t n, uint32_t *crc) {
  if (fread(p, 1, n, file) != n) return false;
  *crc = crc32_gzip_refl(*crc, p, n);
  return true;
}

}  // namespace

bool PngReadRowsFast(FILE *file, uint32_t width, uint32_t height, bool alpha, uint8_t *firstRow,
                     ptrdiff_t stride) {
  if (!file || !firstRow || width == 0 || height == 0 || fseek(file, 0, SEEK_SET) != 0) return false;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t head[13];
  if (fread(head, 1, 8, file) != 8 || memcmp(head, kSignature, 8) != 0) return false;

  auto state = std::make_unique<inflate_state>();
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_ZLIB;
  std::unique_ptr<RowSink> rows;
  std::vector<uint8_t> piece(64 * 1024);
  bool first = true, sawIdat = false;
  for (;;) {
    uint8_t chunk[8];
    if (fread(chunk, 1, 8, file) != 8) return false;
    const uint32_t length = BigEndian32(chunk);
    if (length > 0x7FFFFFFFu) return false;
    uint32_t crc = crc32_gzip_refl(0, chunk + 4, 4);
    bool skipped = false;
    const bool critical = (chunk[4] & 0x20) == 0;
    const bool isIhdr = memcmp(chunk + 4, "IHDR", 4) == 0, isIdat = memcmp(chunk + 4, "IDAT", 4) == 0;
    if (first != isIhdr) return false;
    first = false;

    if (isIhdr) {
      // 8-bit truecolour, with or without alpha, not interlaced, as the
      // caller's header said.
      if (length != 13 || !ReadCounted(file, head, 13, &crc)) return false;
      const int colourType = alpha ? 6 : 2;
      if (BigEndian32(head) != width || BigEndian32(head + 4) != height || head[8] != 8 || head[9] != colourType ||
          head[10] != 0 || head[11] != 0 || head[12] != 0)
        return false;
      rows = std::make_unique<RowSink>(width, height, alpha ? 4 : 3, firstRow, stride);
    } else if (isIdat) {
      sawIdat = true;
      for (uint32_t left = length; left > 0;) {
        const size_t n = std::min<size_t>(left, piece.size());
        if (!ReadCounted(file, piece.data(), n, &crc)) return false;
        left -= static_cast<uint32_t>(n);
        // Data past the stream's end is left alone, as libpng leaves it.
        if (state->block_state == ISAL_BLOCK_FINISH) continue;
        state->next_in = piece.data();
        state->avail_in = static_cast<uint32_t>(n);
        if (!rows->Take(state.get()) || (state->avail_in > 0 && state->block_state != ISAL_BLOCK_FINISH))
          return false;
      }
    } else if (sawIdat) {
      // The image data ended before its stream did.
      return false;
    } else if (memcmp(chunk + 4, "gAMA", 4) == 0) {
      if (length != 4 || !ReadCounted(file, head, 4, &crc) || BigEndian32(head) != kSrgbGamma) return false;
    } else if (critical ? memcmp(chunk + 4, "PLTE", 4) != 0
                        : memcmp(chunk + 4, "tRNS", 4) == 0 || memcmp(chunk + 4, "iCCP", 4) == 0) {
      // An unknown critical chunk or IEND before the rows; transparency and
      // colour profiles: libpng's.
      return false;
    } else {
      // A chunk that leaves the pixels as they are, skipped unread.
      if (fseek(file, long(length), SEEK_CUR) != 0) return false;
      skipped = true;
    }
    uint8_t stored[4];
    if (fread(stored, 1, 4, file) != 4) return false;
    if (!skipped && BigEndian32(stored) != crc) return false;
    if (isIdat && state->block_state == ISAL_BLOCK_FINISH) return rows->Done();
  }
}
