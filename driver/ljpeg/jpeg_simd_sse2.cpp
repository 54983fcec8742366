// The line pipeline's kernels in SSE2, which every x86-64 processor runs:
// 128-bit vectors, one block transformed at a time.
#include <emmintrin.h>

#include <cstring>

#include "ljpeg.h"

namespace {

#define JV(op) _mm_##op

struct Isa {
  using V = __m128i;
  static constexpr uint32_t kLanes = 8;
  static constexpr int kBlocks = 1;
  // 24-bit pixels are read four bytes at a time.
  template <int kBytes>
  static constexpr uint64_t kOverread = kBytes == 3 ? 1 : 0;
  static constexpr bool kPlanes3 = false;

  static V Load(const BYTE *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  static V Zero() { return _mm_setzero_si128(); }

  static V Load32(const BYTE *p) {
    int n;
    memcpy(&n, p, 4);
    return _mm_cvtsi32_si128(n);
  }
  template <int kBytes>
  static V LoadQuads(const BYTE *p) {
    if constexpr (kBytes == 4) {
      return Load(p);
    } else {
      return _mm_unpacklo_epi64(_mm_unpacklo_epi32(Load32(p), Load32(p + 3)),
                                _mm_unpacklo_epi32(Load32(p + 6), Load32(p + 9)));
    }
  }
  static V Packs32(V a, V b) { return _mm_packs_epi32(a, b); }
  static void PackStore(BYTE *p, V a, V b) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(a, b));
  }

  static V LoadBlockRow(const BYTE *p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), _mm_setzero_si128());
  }
  static void StoreBlockRow(int16_t *p0, int16_t *, V v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p0), v); }
  // The absolute value and sign instructions come with SSSE3.
  static V Abs16(V v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
  static V SignOf(V q, V r) {
    const V sign = _mm_srai_epi16(r, 15);
    return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
  }
  static V BroadcastRow(const uint16_t *p) { return _mm_load_si128(reinterpret_cast<const __m128i *>(p)); }
};

#include "jpeg_simd_kernels.h"

}  // namespace

const JpegKernels g_jpegKernelsSse2 = kKernels;
