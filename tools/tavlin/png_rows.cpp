// The quick PNG reader: chunks walked here with their CRCs checked, the image
// data inflated a row at a time by ISA-L on a thread of its own, and the
// rows' filters undone four rows side by side (each row a pixel behind the
// one above it, the rows' pixels in the lanes of two vector registers) into
// rows held here, then copied whole into the caller's rows, a run of rows at
// a time or all at once; a large image read all at once has its rows faulted
// in ahead by a third thread.
#include "png_rows.h"

#include <isa-l/crc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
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
// same in either order. The row has room past it.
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

// Bytes of room held before and after each row: the rows undone side by side
// read and write a few pixels past either end of a row.
constexpr size_t kRoom = 32;
// Rows undone side by side.
constexpr int kGroup = 4;

#if defined(__SSE2__) && defined(__x86_64__)
uint32_t Load32(const uint8_t *p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// Two pixels (four bytes each) in the 16-bit lanes of one register: first in
// the low half.
__m128i Widen(uint32_t first, uint32_t second) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(first)), _mm_cvtsi32_si128(int(second))),
                           _mm_setzero_si128());
}

// Which filter each half of a register's lanes uses.
struct Masks {
  __m128i sub, up, average, paeth;
  Masks(int first, int second) {
    auto pick = [&](int filter) {
      return _mm_set_epi64x(second == filter ? -1 : 0, first == filter ? -1 : 0);
    };
    sub = pick(kSub), up = pick(kUp), average = pick(kAverage), paeth = pick(kPaeth);
  }
};

// The prediction of the pixels of a register from their left (a), upper (b)
// and upper left (c) neighbours: by the filter of all four rows (kFilter), or
// when they differ (kNone here) by the filter of each half.
template <Filter kFilter>
__m128i Predict(__m128i a, __m128i b, __m128i c, const Masks &masks) {
  if constexpr (kFilter == kSub) return a;
  const __m128i average = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
  if constexpr (kFilter == kAverage) return average;
  // Paeth: the nearest of a, b and c to a + b - c, ties to a, then b.
  const __m128i zero = _mm_setzero_si128();
  const __m128i pa0 = _mm_sub_epi16(b, c), pb0 = _mm_sub_epi16(a, c);
  const __m128i pc0 = _mm_add_epi16(pa0, pb0);
  const __m128i pa = _mm_max_epi16(pa0, _mm_sub_epi16(zero, pa0));
  const __m128i pb = _mm_max_epi16(pb0, _mm_sub_epi16(zero, pb0));
  const __m128i pc = _mm_max_epi16(pc0, _mm_sub_epi16(zero, pc0));
  const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
  const __m128i useA = _mm_cmpeq_epi16(pa, smallest), useB = _mm_cmpeq_epi16(pb, smallest);
  const __m128i bOrC = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
  const __m128i paeth = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bOrC));
  if constexpr (kFilter == kPaeth) return paeth;
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(a, masks.sub), _mm_and_si128(b, masks.up)),
                      _mm_or_si128(_mm_and_si128(average, masks.average), _mm_and_si128(paeth, masks.paeth)));
}

// Four rows' filters undone side by side: row k's pixel x is undone in step
// x + k, when the pixels left of it and row k - 1's pixels above it are done.
// Rows 0 and 1 are the lanes of one register, rows 2 and 3 of another, a
// pixel's bytes in four 16-bit lanes. raw (the filtered rows, with kRoom
// bytes of room either side, zero before the row) and prior (the row above
// row 0, with room after it) give out (with room either side, which is
// written).
template <int kBpp, Filter kFilter>
void UndoGroup(const uint8_t *const raw[kGroup], const int filter[kGroup], const uint8_t *prior,
               uint8_t *const out[kGroup], uint32_t width) {
  const Masks first(filter[0], filter[1]), second(filter[2], filter[3]);
  const __m128i low = _mm_set1_epi16(0xFF);
  // The last step's pixels, and the pixels above them.
  __m128i done01 = _mm_setzero_si128(), done23 = _mm_setzero_si128();
  __m128i above01 = _mm_setzero_si128(), above23 = _mm_setzero_si128();
  const ptrdiff_t steps = ptrdiff_t(width) + kGroup - 1;
  for (ptrdiff_t s = 0; s < steps; ++s) {
    const ptrdiff_t at = s * kBpp;
    const __m128i raw01 = Widen(Load32(raw[0] + at), Load32(raw[1] + at - kBpp));
    const __m128i raw23 = Widen(Load32(raw[2] + at - 2 * kBpp), Load32(raw[3] + at - 3 * kBpp));
    // Above row 0 the prior row; above each next row the pixel the row
    // before it undid in the last step. What was above is now upper left.
    const __m128i upperLeft01 = above01, upperLeft23 = above23;
    above01 = _mm_unpacklo_epi64(Widen(Load32(prior + at), 0), done01);
    above23 = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(done01), _mm_castsi128_pd(done23), 1));
    done01 = _mm_and_si128(_mm_add_epi16(raw01, Predict<kFilter>(done01, above01, upperLeft01, first)), low);
    done23 = _mm_and_si128(_mm_add_epi16(raw23, Predict<kFilter>(done23, above23, upperLeft23, second)), low);
    // Each pixel stored with four bytes, a fourth rewritten by the next.
    const __m128i bytes = _mm_packus_epi16(done01, done23);
    const uint64_t pixels01 = uint64_t(_mm_cvtsi128_si64(bytes));
    const uint64_t pixels23 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
    const uint32_t pixel[4] = {uint32_t(pixels01), uint32_t(pixels01 >> 32), uint32_t(pixels23),
                               uint32_t(pixels23 >> 32)};
    for (int k = 0; k < kGroup; ++k) memcpy(out[k] + at - k * kBpp, &pixel[k], 4);
  }
}

template <int kBpp>
void UndoGroupAs(const uint8_t *const raw[kGroup], const int filter[kGroup], const uint8_t *prior,
                 uint8_t *const out[kGroup], uint32_t width) {
  const bool same = filter[1] == filter[0] && filter[2] == filter[0] && filter[3] == filter[0];
  switch (same ? filter[0] : kNone) {
    case kSub: UndoGroup<kBpp, kSub>(raw, filter, prior, out, width); return;
    case kAverage: UndoGroup<kBpp, kAverage>(raw, filter, prior, out, width); return;
    case kPaeth: UndoGroup<kBpp, kPaeth>(raw, filter, prior, out, width); return;
    default: UndoGroup<kBpp, kNone>(raw, filter, prior, out, width); return;
  }
}
#else
// One row at a time, a byte at a time.
template <int kBpp>
void UndoGroupAs(const uint8_t *const raw[kGroup], const int filter[kGroup], const uint8_t *prior,
                 uint8_t *const out[kGroup], uint32_t width) {
  const size_t n = size_t(width) * kBpp;
  for (int k = 0; k < kGroup; ++k) {
    const uint8_t *above = k == 0 ? prior : out[k - 1];
    uint8_t *dst = out[k];
    for (size_t i = 0; i < n; ++i) {
      const int a = i >= kBpp ? dst[i - kBpp] : 0, b = above[i], c = i >= kBpp ? above[i - kBpp] : 0;
      int predicted = 0;
      if (filter[k] == kSub) predicted = a;
      else if (filter[k] == kUp) predicted = b;
      else if (filter[k] == kAverage) predicted = (a + b) >> 1;
      else if (filter[k] == kPaeth) {
        const int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      dst[i] = uint8_t(raw[k][i] + predicted);
    }
  }
}
#endif

// A group of rows undone: raw (the filtered rows, red first, with room either
// side, zero before each; turned blue first here) and prior (the row above
// the first, blue first) give out. False for an unknown filter.
template <int kBpp>
bool UndoRows(uint8_t *const raw[kGroup], const int filter[kGroup], const uint8_t *prior, uint8_t *const out[kGroup],
              uint32_t width) {
  const size_t n = size_t(width) * kBpp;
  bool vertical = true;  // only None and Up: a row at a time, sixteen bytes at a time
  for (int k = 0; k < kGroup; ++k) {
    if (filter[k] > kPaeth) return false;
    vertical = vertical && (filter[k] == kNone || filter[k] == kUp);
    SwapRedBlue<kBpp>(raw[k], n);
  }
  if (!vertical) {
    UndoGroupAs<kBpp>(raw, filter, prior, out, width);
    return true;
  }
  for (int k = 0; k < kGroup; ++k) {
    if (filter[k] == kNone) memcpy(out[k], raw[k], n);
    else UndoUp(raw[k], k == 0 ? prior : out[k - 1], out[k], n);
  }
  return true;
}

// A row copied into the caller's rows. A large image's rows go straight to
// memory past the caches (streaming stores): nothing reads them again until
// the whole image is done, and such a store need not first read the line it
// fills.
void StoreRow(uint8_t *dst, const uint8_t *src, size_t n, bool stream) {
#if defined(__SSE2__)
  if (stream) {
    size_t i = std::min(n, size_t(-reinterpret_cast<uintptr_t>(dst) & 15));
    memcpy(dst, src, i);
    for (; i + 16 <= n; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i *>(dst + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)));
    memcpy(dst + i, src + i, n - i);
    return;
  }
#endif
  memcpy(dst, src, n);
}

// The caller's rows of a large image faulted in ahead of the rows written to
// them, on a thread of its own: the kernel clears each new page of a freshly
// mapped bitmap while the other threads inflate and undo filters, instead of
// in the middle of the copy. The pages keep what they hold, so the thread may
// run behind the rows already written as well as ahead.
class Prefault {
 public:
  Prefault(uint8_t *firstRow, ptrdiff_t stride, uint32_t height, size_t rowBytes) {
#if defined(MADV_POPULATE_WRITE)
    try {
      thread_ = std::thread([=, this] {
        // About 2 MiB of rows at a time, in the order they are written.
        const uint32_t step = uint32_t(std::max<size_t>(1, (size_t(2) << 20) / size_t(std::abs(stride))));
        for (uint32_t y = 0; y < height && !stop_.load(std::memory_order_relaxed); y += step) {
          const uint32_t last = std::min(height, y + step) - 1;
          const uintptr_t a = reinterpret_cast<uintptr_t>(firstRow + ptrdiff_t(y) * stride);
          const uintptr_t b = reinterpret_cast<uintptr_t>(firstRow + ptrdiff_t(last) * stride);
          const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
          const uintptr_t low = std::min(a, b) & ~(page - 1);
          const uintptr_t high = (std::max(a, b) + rowBytes + page - 1) & ~(page - 1);
          if (madvise(reinterpret_cast<void *>(low), high - low, MADV_POPULATE_WRITE) != 0) return;
        }
      });
    } catch (const std::system_error &) {
      // The rows are faulted in as they are written.
    }
#else
    (void)firstRow, (void)stride, (void)height, (void)rowBytes;
#endif
  }
  ~Prefault() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A block of memory of its own pages, zero to begin with. One of a few MiB
// asks for 2 MiB pages: a freshly mapped page costs a fault and its clearing,
// and few large ones cost far less than many small.
class PageBlock {
 public:
  explicit PageBlock(size_t n) {
    constexpr size_t kLarge = size_t(2) << 20;
    size_ = n < kLarge ? std::max<size_t>(n, 1) : (n + kLarge - 1) / kLarge * kLarge;
    // Room to place the block on a 2 MiB boundary.
    mapped_ = size_ >= kLarge ? size_ + kLarge : size_;
    void *p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<uint8_t *>(p);
    data_ = base_;
    if (size_ >= kLarge) {
      data_ = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(base_) + kLarge - 1) & ~(kLarge - 1));
#if defined(MADV_HUGEPAGE)
      madvise(data_, size_, MADV_HUGEPAGE);
#endif
    }
  }
  ~PageBlock() { munmap(base_, mapped_); }
  PageBlock(const PageBlock &) = delete;
  PageBlock &operator=(const PageBlock &) = delete;
  uint8_t *data() const { return data_; }

 private:
  uint8_t *base_ = nullptr, *data_ = nullptr;
  size_t size_ = 0, mapped_ = 0;
};

// Rows handed from the thread that inflates them to the one that undoes
// their filters: a few dozen slots, each one row led by its filter byte, with
// kRoom bytes of room either side (zero in front, but for the filter byte).
// Either side is woken once every few rows.
class RowRing {
 public:
  RowRing(size_t rowBytes, uint32_t height, uint32_t slots)
      : slotBytes_(kRoom + rowBytes + kRoom), height_(height), slots_(std::max(slots, kMinSlots)),
        buffer_(slotBytes_ * slots_) {}

  // The producer's next slot, where the filter byte and the row go; null once
  // the consumer gave up.
  uint8_t *Acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return aborted_ || produced_ - consumed_ < slots_; });
    return aborted_ ? nullptr : Slot(produced_) + kRoom - 1;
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

  // Waits for the consumer's next n rows (at most kGroup): how many there are,
  // fewer only when the producer ended without the others. Row(i) is the
  // filter byte of the i-th, the consumer's own until Release.
  uint32_t Wait(uint32_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    rows_.wait(lock, [&] { return produced_ - consumed_ >= n || closed_; });
    return std::min(n, produced_ - consumed_);
  }
  uint8_t *Row(uint32_t i) { return Slot(consumed_ + i) + kRoom - 1; }
  void Release(uint32_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t before = consumed_;
    consumed_ += n;
    if (before / kWake != consumed_ / kWake) room_.notify_one();
  }
  void Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    room_.notify_one();
  }

 private:
  static constexpr uint32_t kMinSlots = 32, kWake = 8;
  static_assert(kGroup <= kMinSlots);
  uint8_t *Slot(uint32_t n) { return buffer_.data() + size_t(n % slots_) * slotBytes_; }

  size_t slotBytes_;
  uint32_t height_, slots_;
  PageBlock buffer_;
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

struct PngRowReader::State {
  uint32_t width, height;
  int bpp;
  size_t rowBytes, heldBytes;
  // Rows undone here, each with room either side: the row above the group
  // (zero above the first) and the group's rows, then a row of zeros that
  // stands for the rows missing from the last group.
  std::vector<uint8_t> held;
  int prior = 0;
  uint32_t y = 0;
  bool failed = false;
  RowRing ring;
  bool inflated = false;
  std::thread inflater;

  State(uint32_t width, uint32_t height, bool alpha, uint32_t ahead)
      : width(width), height(height), bpp(alpha ? 4 : 3), rowBytes(size_t(width) * bpp),
        heldBytes(kRoom + rowBytes + kRoom), held(heldBytes * (kGroup + 2)), ring(rowBytes, height, ahead) {}
  uint8_t *HeldRow(int i) { return held.data() + heldBytes * size_t(i) + kRoom; }
};

PngRowReader::PngRowReader(FILE *file, uint32_t width, uint32_t height, bool alpha, uint32_t ahead) {
  if (!file || width == 0 || height == 0) return;
  auto state = std::make_unique<State>(width, height, alpha, ahead);
  // One thread inflates while the caller's undoes the filters.
  State *s = state.get();
  try {
    s->inflater = std::thread([s, file, alpha] {
      s->inflated = InflateRows(file, s->width, s->height, alpha, &s->ring);
      s->ring.Close();
    });
  } catch (const std::system_error &) {
    return;
  }
  state_ = std::move(state);
}

PngRowReader::~PngRowReader() {
  if (!state_) return;
  // Rows no longer wanted: the inflater stops at its next row.
  state_->ring.Abort();
  if (state_->inflater.joinable()) state_->inflater.join();
}

bool PngRowReader::Read(uint32_t count, uint8_t *firstRow, ptrdiff_t stride, bool stream) {
  if (!state_ || state_->failed || count > state_->height - state_->y) return false;
  State &s = *state_;
  uint8_t *const missing = s.HeldRow(kGroup + 1);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = s.ring.Wait(std::min<uint32_t>(kGroup, count - done));
    if (n == 0) {
      s.failed = true;
      return false;
    }
    uint8_t *raw[kGroup], *out[kGroup];
    int filter[kGroup];
    for (int k = 0, next = s.prior; k < kGroup; ++k) {
      next = (next + 1) % (kGroup + 1);
      out[k] = s.HeldRow(next);
      if (uint32_t(k) < n) {
        uint8_t *row = s.ring.Row(uint32_t(k));
        filter[k] = row[0];
        row[0] = 0;  // the room in front of the row is zero
        raw[k] = row + 1;
      } else {
        memset(missing, 0, s.rowBytes);
        filter[k] = kNone;
        raw[k] = missing;
      }
    }
    const bool ok = s.bpp == 3 ? UndoRows<3>(raw, filter, s.HeldRow(s.prior), out, s.width)
                               : UndoRows<4>(raw, filter, s.HeldRow(s.prior), out, s.width);
    if (!ok) {
      s.ring.Abort();
      s.failed = true;
      return false;
    }
    for (uint32_t k = 0; k < n; ++k) StoreRow(firstRow + ptrdiff_t(done + k) * stride, out[k], s.rowBytes, stream);
    s.prior = (s.prior + int(n)) % (kGroup + 1);
    s.ring.Release(n);
    s.y += n;
    done += n;
  }
#if defined(__SSE2__)
  if (stream) _mm_sfence();
#endif
  return true;
}

bool PngRowReader::Finish() {
  if (!state_) return false;
  State &s = *state_;
  if (s.y < s.height) s.ring.Abort();
  if (s.inflater.joinable()) s.inflater.join();
  return !s.failed && s.inflated && s.y == s.height;
}

bool PngReadRowsFast(FILE *file, uint32_t width, uint32_t height, bool alpha, uint8_t *firstRow,
                     ptrdiff_t stride) {
  if (!file || !firstRow || width == 0 || height == 0) return false;
  PngRowReader reader(file, width, height, alpha);
  // A large image: its rows faulted in by a thread of their own, written
  // past the caches.
  const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
  const bool large = rowBytes * height >= (size_t(8) << 20);
  std::unique_ptr<Prefault> prefault;
  if (large) prefault = std::make_unique<Prefault>(firstRow, stride, height, rowBytes);
  const bool read = reader.Read(height, firstRow, stride, large);
  return reader.Finish() && read;
}

// The bands' buffers, one after the other in one block.
struct PngBandReader::Buffers {
  PageBlock block;
  size_t bytes;
  Buffers(size_t bytes) : block(bytes * kBuffers), bytes(bytes) {}
  uint8_t *Band(int i) { return block.data() + bytes * size_t(i % kBuffers); }
};

struct PngBandReader::Sync {
  std::mutex mutex;
  std::condition_variable ready, free;
  int read = 0;       // bands read
  int released = 0;   // bands the caller is done with
  bool ended = false; // no band comes after those read
  bool sound = false; // every row read, the data sound to its end
  bool stop = false;  // the caller wants no more
  std::thread thread;
};

PngBandReader::PngBandReader(FILE *file, uint32_t width, uint32_t height, bool alpha, uint32_t bandRows,
                             size_t stride)
    // The inflater may run a band ahead of the rows undone.
    : reader_(file, width, height, alpha, std::max<uint32_t>(bandRows, 1)),
      height_(height),
      bandRows_(std::max<uint32_t>(bandRows, 1)),
      stride_(stride),
      sync_(std::make_unique<Sync>()) {
  if (!file || width == 0 || height == 0 || stride < size_t(width) * (alpha ? 4 : 3)) {
    sync_->ended = true;
    return;
  }
  buffers_ = std::make_unique<Buffers>(stride_ * std::min(bandRows_, height_));
  try {
    sync_->thread = std::thread([this] { Produce(); });
  } catch (const std::system_error &) {
    sync_->ended = true;
  }
}

PngBandReader::~PngBandReader() {
  {
    std::lock_guard<std::mutex> lock(sync_->mutex);
    sync_->stop = true;
  }
  sync_->free.notify_one();
  if (sync_->thread.joinable()) sync_->thread.join();
}

void PngBandReader::Produce() {
  bool sound = true;
  for (uint32_t y = 0, band = 0; y < height_; y += bandRows_, ++band) {
    {
      std::unique_lock<std::mutex> lock(sync_->mutex);
      sync_->free.wait(lock, [&] { return sync_->stop || int(band) - sync_->released < kBuffers; });
      if (sync_->stop) {
        sound = false;
        break;
      }
    }
    const uint32_t rows = std::min(bandRows_, height_ - y);
    uint8_t *buffer = buffers_->Band(int(band));
    if (!reader_.Read(rows, buffer + (rows - 1) * stride_, -ptrdiff_t(stride_))) {
      sound = false;
      break;
    }
    rows_[band % kBuffers] = rows;
    {
      std::lock_guard<std::mutex> lock(sync_->mutex);
      ++sync_->read;
    }
    sync_->ready.notify_one();
  }
  sound = reader_.Finish() && sound;
  {
    std::lock_guard<std::mutex> lock(sync_->mutex);
    sync_->ended = true;
    sync_->sound = sound;
  }
  sync_->ready.notify_one();
}

uint32_t PngBandReader::Next(uint8_t **bits) {
  std::unique_lock<std::mutex> lock(sync_->mutex);
  if (bands_ > sync_->released) {
    sync_->released = bands_;
    sync_->free.notify_one();
  }
  sync_->ready.wait(lock, [&] { return sync_->read > bands_ || sync_->ended; });
  if (sync_->read == bands_) return 0;
  const int band = bands_++;
  *bits = buffers_->Band(band);
  taken_ += rows_[band % kBuffers];
  return rows_[band % kBuffers];
}

bool PngBandReader::Finish() {
  std::unique_lock<std::mutex> lock(sync_->mutex);
  sync_->released = bands_;
  // Bands not taken are not read.
  if (taken_ < height_) sync_->stop = true;
  sync_->free.notify_one();
  sync_->ready.wait(lock, [&] { return sync_->ended; });
  return sync_->sound && taken_ == height_;
}

void PngOverWhite(uint8_t *pixels, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time in 16-bit lanes; a sum is at most 255 * 255 + 127,
  // and (sum * 0x8081) >> 23 is sum / 255 for every sum below 65,536.
  const __m128i zero = _mm_setzero_si128(), white = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
  const __m128i colours = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1), divide = _mm_set1_epi16(short(0x8081));
  auto two = [&](__m128i v) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(v, alpha),
                                                    _mm_mullo_epi16(_mm_sub_epi16(white, alpha), white)),
                                      half);
    return _mm_and_si128(_mm_srli_epi16(_mm_mulhi_epu16(sum, divide), 7), colours);
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + i));
    const __m128i laid = _mm_packus_epi16(two(_mm_unpacklo_epi8(v, zero)), two(_mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + i), laid);
  }
#endif
  for (; i + 4 <= n; i += 4) {
    uint8_t *p = pixels + i;
    const unsigned a = p[3];
    for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * a + 255 * (255 - a) + 127) / 255);
    p[3] = 0;
  }
}
