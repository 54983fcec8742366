// The line pipeline's kernels in AVX2, for processors that have it (chosen at
// run time; this unit alone is compiled for AVX2 and BMI): 256-bit vectors, two
// blocks transformed at a time, one in each 128-bit half.
#include <immintrin.h>

#include <cstring>

#include "ljpeg.h"

namespace {

#define JV(op) _mm256_##op

struct Isa {
  using V = __m256i;
  static constexpr uint32_t kLanes = 16;
  static constexpr int kBlocks = 2;
  // 24-bit pixels are read four at a time with 16-byte loads.
  template <int kBytes>
  static constexpr uint64_t kOverread = kBytes == 3 ? 4 : 0;

  static V Load(const BYTE *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V Zero() { return _mm256_setzero_si256(); }

  static __m128i Load128(const BYTE *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
  template <int kBytes>
  static V LoadQuads(const BYTE *p) {
    if constexpr (kBytes == 4) {
      return Load(p);
    } else {
      const V kSpread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
      V v = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(p)), Load128(p + 12), 1);
      return _mm256_shuffle_epi8(v, kSpread);
    }
  }
  // The packs work within each half: the quarters come back in order.
  static V Packs32(V a, V b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
  static void PackStore(BYTE *p, V a, V b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }

  static V LoadBlockRow(const BYTE *p) { return _mm256_cvtepu8_epi16(Load128(p)); }
  static void StoreBlockRow(int16_t *p0, int16_t *p1, V v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p0), _mm256_castsi256_si128(v));
    if (p1) _mm_storeu_si128(reinterpret_cast<__m128i *>(p1), _mm256_extracti128_si256(v, 1));
  }
  static V BroadcastRow(const uint16_t *p) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(p)));
  }
};

#include "jpeg_simd_kernels.h"

}  // namespace

const JpegKernels g_jpegKernelsAvx2 = kKernels;
