// The quick PNG reader: chunks walked here with their CRCs checked, the image
// data inflated a row at a time by ISA-L on a thread of its own, and each
// row turned blue first sixteen bytes at a time and its filter undone
// straight into the caller's rows, the row above read back from them.
#include "png_rows.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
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

// The raw row's pixels turned from red, green, blue (alpha) to blue first, in
// place: the filters work byte by byte at a pixel's distance, so they undo the
// same in either order. The row has 4 bytes of room past it.
template <int kBpp>
void SwapRedBlue(uint8_t *raw, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  if constexpr (kBpp == 3) {
    // Five pixels of each 16 bytes; the sixteenth byte is kept as it was.
    const __m128i keep = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, -1);
    const __m128i fromRight = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    const __m128i fromLeft = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
    for (; i + 15 <= n; i += 15) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + i));
      const __m128i swapped = _mm_or_si128(_mm_and_si128(v, keep),
                                           _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), fromRight),
                                                        _mm_and_si128(_mm_slli_si128(v, 2), fromLeft)));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(raw + i), swapped);
    }
  } else {
    const __m128i keep = _mm_set1_epi32(int32_t(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + i));
      const __m128i swapped =
          _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                                            _mm_slli_epi32(_mm_and_si128(v, low), 16)));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(raw + i), swapped);
    }
  }
#endif
  for (; i < n; i += kBpp) std::swap(raw[i], raw[i + 2]);
}

// The Up filter: each byte and the one above it, sixteen at a time, the last
// sixteen of the row taken again where the row is not a multiple of them.
void UndoUp(const uint8_t *raw, const uint8_t *prior, uint8_t *dst, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    auto sixteen = [&](size_t at) {
      const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + at)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(prior + at)));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + at), sum);
    };
    for (; i + 16 <= n; i += 16) sixteen(i);
    if (i < n) sixteen(n - 16);
    return;
  }
#endif
  for (; i < n; ++i) dst[i] = uint8_t(raw[i] + prior[i]);
}

#if defined(__SSE2__)
// A pixel's bytes in 16-bit lanes: four, or three of the row's last pixel,
// which may end its buffer.
template <int kBytes>
__m128i LoadPixel(const uint8_t *p) {
  int32_t v = 0;
  memcpy(&v, p, kBytes);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

// The filters that take the pixel to the left, one pixel at a time: raw
// (filtered, with 4 bytes of room past the row) and prior (the row above as
// already undone, without room) give dst. A pixel of 3 bytes is stored with
// 4, the fourth rewritten by the next pixel; the row's last with 3.
template <Filter kFilter, int kBpp>
void UndoLeft(const uint8_t *raw, const uint8_t *prior, uint8_t *dst, uint32_t width) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  for (uint32_t x = 0; x < width; ++x) {
    const size_t i = size_t(x) * kBpp;
    const bool last = kBpp == 3 && x + 1 == width;
    __m128i b = _mm_setzero_si128();
    if constexpr (kFilter != kSub) b = last ? LoadPixel<3>(prior + i) : LoadPixel<4>(prior + i);
    __m128i predicted;
    if constexpr (kFilter == kSub) {
      predicted = a;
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
    const __m128i pixel = _mm_and_si128(_mm_add_epi16(LoadPixel<4>(raw + i), predicted), low);
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel));
    memcpy(dst + i, &bytes, last ? 3 : 4);
    a = pixel;
    c = b;
  }
}
#else
template <Filter kFilter, int kBpp>
void UndoLeft(const uint8_t *raw, const uint8_t *prior, uint8_t *dst, uint32_t width) {
  const size_t n = size_t(width) * kBpp;
  for (size_t i = 0; i < n; ++i) {
    const int a = i >= kBpp ? dst[i - kBpp] : 0, b = prior[i], c = i >= kBpp ? prior[i - kBpp] : 0;
    int predicted = a;
    if (kFilter == kAverage) predicted = (a + b) >> 1;
    else if (kFilter == kPaeth) {
      const int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
      predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    dst[i] = uint8_t(raw[i] + predicted);
  }
}
#endif

// One row's filter undone: raw (the filtered row, red first, with 4 bytes of
// room past it, turned blue first here) and prior (the row above as undone,
// blue first) give dst.
template <int kBpp>
bool UnfilterRowAs(int filter, uint8_t *raw, const uint8_t *prior, uint8_t *dst, uint32_t width) {
  const size_t n = size_t(width) * kBpp;
  SwapRedBlue<kBpp>(raw, n);
  switch (filter) {
    case kNone: memcpy(dst, raw, n); return true;
    case kSub: UndoLeft<kSub, kBpp>(raw, prior, dst, width); return true;
    case kUp: UndoUp(raw, prior, dst, n); return true;
    case kAverage: UndoLeft<kAverage, kBpp>(raw, prior, dst, width); return true;
    case kPaeth: UndoLeft<kPaeth, kBpp>(raw, prior, dst, width); return true;
    default: return false;
  }
}

// Rows handed from the thread that inflates them to the one that undoes
// their filters: a few dozen slots, each one row with its filter byte (and 4
// bytes of room past it). Either side is woken once every few rows.
class RowRing {
 public:
  RowRing(size_t rowBytes, uint32_t height)
      : slotBytes_(rowBytes + 1 + 4), height_(height), buffer_(slotBytes_ * kSlots) {}

  // The producer's next slot; null once the consumer gave up.
  uint8_t *Acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return aborted_ || produced_ - consumed_ < kSlots; });
    return aborted_ ? nullptr : Slot(produced_);
  }
  void Publish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (++produced_ % kWake == 0 || produced_ == height_) rows_.notify_one();
  }
  // The producer ends, with all rows or not.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    rows_.notify_one();
  }

  // The consumer's next row, its own until Release; null when the producer
  // ended without it.
  uint8_t *Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    rows_.wait(lock, [&] { return produced_ > consumed_ || closed_; });
    return produced_ > consumed_ ? Slot(consumed_) : nullptr;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (++consumed_ % kWake == 0) room_.notify_one();
  }
  void Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    room_.notify_one();
  }

 private:
  static constexpr uint32_t kSlots = 32, kWake = 8;
  uint8_t *Slot(uint32_t n) { return buffer_.data() + size_t(n % kSlots) * slotBytes_; }

  size_t slotBytes_;
  uint32_t height_;
  std::vector<uint8_t> buffer_;
  std::mutex mutex_;
  std::condition_variable rows_, room_;
  uint32_t produced_ = 0, consumed_ = 0;
  bool closed_ = false, aborted_ = false;
};

// The image data's rows as they come out of the inflater, into the ring.
class RowSink {
 public:
  RowSink(RowRing *ring, size_t rowBytes, uint32_t height) : ring_(ring), rowBytes_(rowBytes), height_(height) {}

  bool Done() const { return y_ == height_; }

  // Inflates what state holds into rows, and past the last row on to the
  // stream's end and its checksum. False on damaged data, on a stream that
  // ends before the last row, or when the rows are no longer wanted.
  bool Take(inflate_state *state) {
    while (!Done()) {
      if (!slot_ && !(slot_ = ring_->Acquire())) return false;
      state->next_out = slot_ + filled_;
      state->avail_out = static_cast<uint32_t>(rowBytes_ + 1 - filled_);
      const int result = isal_inflate(state);
      if (result < 0 || result == ISAL_NEED_DICT) return false;
      filled_ = rowBytes_ + 1 - state->avail_out;
      if (filled_ == rowBytes_ + 1) {
        ring_->Publish();
        slot_ = nullptr;
        filled_ = 0;
        ++y_;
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

  RowRing *ring_;
  size_t rowBytes_;
  uint32_t height_;
  uint8_t *slot_ = nullptr;
  size_t filled_ = 0;
  uint32_t y_ = 0;
};

// Reads exactly n bytes into p, adding them to the chunk's CRC.
bool ReadCounted(FILE *file, uint8_t *p, size_t n, uint32_t *crc) {
  if (fread(p, 1, n, file) != n) return false;
  *crc = crc32_gzip_refl(*crc, p, n);
  return true;
}

// The chunks of the file and its image data, inflated into rows.
bool InflateRows(FILE *file, uint32_t width, uint32_t height, bool alpha, RowRing *ring) {
  if (fseek(file, 0, SEEK_SET) != 0) return false;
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
      rows = std::make_unique<RowSink>(ring, size_t(width) * (alpha ? 4 : 3), height);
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

}  // namespace

bool PngReadRowsFast(FILE *file, uint32_t width, uint32_t height, bool alpha, uint8_t *firstRow,
                     ptrdiff_t stride) {
  if (!file || !firstRow || width == 0 || height == 0) return false;
  const int bpp = alpha ? 4 : 3;
  const size_t rowBytes = size_t(width) * bpp;
  // One thread inflates while this one undoes the filters into the rows.
  RowRing ring(rowBytes, height);
  bool inflated = false;
  std::thread inflater;
  try {
    inflater = std::thread([&] {
      inflated = InflateRows(file, width, height, alpha, &ring);
      ring.Close();
    });
  } catch (const std::system_error &) {
    return false;
  }
  // The first row's prior is zero; each next row's is the row above, as
  // written.
  const std::vector<uint8_t> zero(rowBytes);
  uint32_t y = 0;
  for (; y < height; ++y) {
    uint8_t *raw = ring.Next();
    if (!raw) break;
    uint8_t *dst = firstRow + ptrdiff_t(y) * stride;
    const uint8_t *prior = y == 0 ? zero.data() : dst - stride;
    const bool ok = bpp == 3 ? UnfilterRowAs<3>(raw[0], raw + 1, prior, dst, width)
                             : UnfilterRowAs<4>(raw[0], raw + 1, prior, dst, width);
    if (!ok) {
      ring.Abort();
      break;
    }
    ring.Release();
  }
  inflater.join();
  return inflated && y == height;
}
