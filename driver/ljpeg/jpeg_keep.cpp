// What a size pass keeps for the encode pass that follows it: the stream it
// coded, found again by every parameter of the call, the input's address and
// a keyed 128-bit digest of every input byte the encoder reads. A different
// input, other parameters or one changed pixel find nothing, and the encode
// pass codes the image again.
#include "ljpeg.h"

#include <bit>
#if defined(TAVLIN_JPEG_X86)
#include <immintrin.h>
#endif
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ull, kMul2 = 0xBF58476D1CE4E5B9ull, kMul3 = 0x94D049BB133111EBull;

uint64_t Load64(const BYTE *p) {
  uint64_t q;
  memcpy(&q, p, 8);
  return q;
}

// A strong mix of one word: every input bit reaches every output bit.
uint64_t Mix(uint64_t q) {
  q = (q ^ (q >> 30)) * kMul2;
  q = (q ^ (q >> 27)) * kMul3;
  return q ^ (q >> 31);
}

// The digest's key: random for each process, so that no chosen input can be
// made to collide with another.
uint64_t ProcessKey() {
  static const uint64_t qKey = [] {
    GUID guid{};
    uint64_t aq[2] = {};
    if (CoCreateGuid(&guid) == S_OK) memcpy(aq, &guid, sizeof aq);
    // Without randomness the address of this library still varies by run.
    return Mix(aq[0] ^ Mix(aq[1] ^ reinterpret_cast<uintptr_t>(&ProcessKey)));
  }();
  return qKey;
}

// A line's digest: eight lanes, each taking one word of every 64 bytes in
// turn; a lane's step is a bijection of its state and of the word, and the
// order of the words matters to it. One multiplication a word keeps the
// digest far faster than the coding it spares. The lanes start from the
// process key and the line's number; the last piece is padded with zeros.
constexpr int kLanes = 8;
constexpr size_t kStripe = 8 * kLanes;

// A line's lanes before its first word.
void StartLanes(uint64_t qKey, uint64_t nLine, uint64_t aqLane[kLanes]) {
  const uint64_t qStart = Mix(qKey ^ Mix(nLine + kMul2));
  for (int i = 0; i < kLanes; ++i) aqLane[i] = Mix(qStart + kMul1 * static_cast<uint64_t>(i + 1));
}

void TakeStripes(uint64_t aqLane[kLanes], const BYTE *pb, size_t nStripes) {
  for (; nStripes; --nStripes, pb += kStripe)
    for (int i = 0; i < kLanes; ++i) aqLane[i] = std::rotl(aqLane[i] ^ Load64(pb + 8 * i), 29) * kMul1;
}

// The last piece of a line of cb bytes (what is left after its whole
// stripes at pb) and its digest.
void FinishLine(uint64_t aqLane[kLanes], const BYTE *pb, size_t cb, uint64_t aqOut[2]) {
  if (cb % kStripe) {
    BYTE abLast[kStripe] = {};
    memcpy(abLast, pb, cb % kStripe);
    TakeStripes(aqLane, abLast, 1);
  }
  uint64_t q0 = cb, q1 = cb * kMul2;
  for (int i = 0; i < kLanes; ++i) {
    q0 = Mix(q0 ^ aqLane[i]);
    q1 = std::rotl(q1, 23) ^ (aqLane[i] * kMul3);
  }
  aqOut[0] = q0;
  aqOut[1] = Mix(q1 ^ q0);
}

void LineDigest(uint64_t qKey, uint64_t nLine, const BYTE *pb, size_t cb, uint64_t aqOut[2]) {
  uint64_t aqLane[kLanes];
  StartLanes(qKey, nLine, aqLane);
  TakeStripes(aqLane, pb, cb / kStripe);
  FinishLine(aqLane, pb + cb / kStripe * kStripe, cb, aqOut);
}

#if defined(TAVLIN_JPEG_X86)
// Lines side by side (eight, or four for what is left), the eight lanes of
// each in one 512-bit vector: the vector unit multiplies and rotates 64-bit
// words, and the lines' steps overlap, eight of them enough to cover the
// multiplication's latency. The words are exactly those of LineDigest.
template <int kLinesTogether>
[[gnu::target("avx512f,avx512dq")]] void TakeStripesAvx512(uint64_t aqLane[kLinesTogether][kLanes], const BYTE *pb,
                                                          uint64_t nPitch, size_t nStripes) {
  __m512i av[kLinesTogether];
  for (int l = 0; l < kLinesTogether; ++l) av[l] = _mm512_loadu_si512(aqLane[l]);
  const __m512i kMul = _mm512_set1_epi64(static_cast<long long>(kMul1));
  for (size_t s = 0; s < nStripes; ++s, pb += kStripe)
    for (int l = 0; l < kLinesTogether; ++l) {
      const __m512i x = _mm512_xor_si512(av[l], _mm512_loadu_si512(pb + nPitch * static_cast<uint64_t>(l)));
      // The masked rotation with every lane chosen: the plain form starts
      // from an undefined vector that a compiler warns of.
      av[l] = _mm512_mullo_epi64(_mm512_mask_rol_epi64(x, static_cast<__mmask8>(0xFF), x, 29), kMul);
    }
  for (int l = 0; l < kLinesTogether; ++l) _mm512_storeu_si512(aqLane[l], av[l]);
}

// Lines nFirstLine + n onwards, kLinesTogether at a time while they last;
// returns the count of lines taken.
template <int kLinesTogether>
uint64_t DigestLinesTogether(JpegDigest *pDigest, uint64_t qKey, uint64_t nFirstLine, uint64_t n, uint64_t nLines,
                             const BYTE *pb, uint64_t nPitch, size_t cb) {
  for (; n + kLinesTogether <= nLines; n += kLinesTogether) {
    uint64_t aqLane[kLinesTogether][kLanes];
    for (int l = 0; l < kLinesTogether; ++l) StartLanes(qKey, nFirstLine + n + l, aqLane[l]);
    const BYTE *pLine = pb + nPitch * n;
    TakeStripesAvx512<kLinesTogether>(aqLane, pLine, nPitch, cb / kStripe);
    for (int l = 0; l < kLinesTogether; ++l) {
      uint64_t aq[2];
      FinishLine(aqLane[l], pLine + nPitch * static_cast<uint64_t>(l) + cb / kStripe * kStripe, cb, aq);
      pDigest->aqSum[0] += aq[0];
      pDigest->aqSum[1] += aq[1];
      pDigest->nTotal += cb;
    }
  }
  return n;
}

// The vector copy when the processor runs it and no path is forced: a path
// forced to other code digests in plain code.
bool UseAvx512() {
  static const bool fAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return fAvx512 && Jpeg_ForcedPath() == JPEG_PATH_AUTO;
}
#endif

void Finish(const JpegDigest *pDigest, uint64_t aqOut[2]) {
  aqOut[0] = Mix(pDigest->aqSum[0] ^ Mix(pDigest->nTotal));
  aqOut[1] = Mix(pDigest->aqSum[1] + kMul3 * pDigest->nTotal);
}

// One kept stream.
struct Kept {
  JpegInputKey key{};
  BYTE *pb = nullptr;  // null: the slot is free
  uint64_t cb = 0;
  uint64_t nAge = 0;
};

// A few slots, so that calls on several threads each find their own stream;
// the oldest gives way. What is left at unloading is freed.
struct KeptStore {
  std::mutex mutex;
  Kept aSlot[4];
  uint64_t nClock = 0;
  ~KeptStore() {
    for (Kept &k : aSlot) free(k.pb);
  }
};
KeptStore g_store;

// The call's parameters as a key, the digest left empty.
JpegInputKey KeyOf(const JpegEncodeParams *pParams) {
  JpegInputKey key{};
  key.pInput = pParams->pInput;
  key.cbInput = pParams->cbInput;
  key.nWidth = pParams->nWidth;
  key.nHeight = pParams->nHeight;
  key.wBitCount = pParams->wBitCount;
  key.bQuality = pParams->bQuality;
  key.bSampling = pParams->bSampling;
  key.bColorOrder = pParams->bColorOrder;
  return key;
}

bool SameCall(const JpegInputKey &a, const JpegInputKey &b) {
  JpegInputKey c = b;
  c.aqDigest[0] = a.aqDigest[0];
  c.aqDigest[1] = a.aqDigest[1];
  return a == c;
}

}  // namespace

void Jpeg_DigestStart(JpegDigest *pDigest) {
  pDigest->aqSum[0] = pDigest->aqSum[1] = 0;
  pDigest->nTotal = 0;
}

void Jpeg_DigestLine(JpegDigest *pDigest, uint64_t nLine, const BYTE *pb, size_t cb) {
  uint64_t aq[2];
  LineDigest(ProcessKey(), nLine, pb, cb, aq);
  pDigest->aqSum[0] += aq[0];
  pDigest->aqSum[1] += aq[1];
  pDigest->nTotal += cb;
}

void Jpeg_DigestLines(JpegDigest *pDigest, uint64_t nFirstLine, uint64_t nLines, const BYTE *pb, uint64_t nPitch,
                      size_t cb) {
  uint64_t n = 0;
#if defined(TAVLIN_JPEG_X86)
  if (nLines >= 4 && cb >= kStripe && UseAvx512()) {
    const uint64_t qKey = ProcessKey();
    n = DigestLinesTogether<8>(pDigest, qKey, nFirstLine, n, nLines, pb, nPitch, cb);
    n = DigestLinesTogether<4>(pDigest, qKey, nFirstLine, n, nLines, pb, nPitch, cb);
  }
#endif
  for (; n < nLines; ++n) Jpeg_DigestLine(pDigest, nFirstLine + n, pb + nPitch * n, cb);
}

BOOL Jpeg_InputKey(const JpegEncodeParams *pParams, JpegInputKey *pKey) {
  *pKey = KeyOf(pParams);
  uint64_t nPitch = (static_cast<uint64_t>(pParams->nWidth) * pParams->wBitCount + 31) / 32 * 4;
  uint64_t cbLine = static_cast<uint64_t>(pParams->nWidth) * (pParams->wBitCount / 8u);
  if (!pParams->pInput || pParams->nHeight == 0 ||
      nPitch * (pParams->nHeight - 1) + cbLine > pParams->cbInput)
    return FALSE;
  JpegDigest digest;
  Jpeg_DigestStart(&digest);
  Jpeg_DigestLines(&digest, 0, pParams->nHeight, pParams->pInput, nPitch, static_cast<size_t>(cbLine));
  Finish(&digest, pKey->aqDigest);
  return TRUE;
}

void Jpeg_InputKeyOfDigest(const JpegEncodeParams *pParams, const JpegDigest *pDigest, JpegInputKey *pKey) {
  *pKey = KeyOf(pParams);
  Finish(pDigest, pKey->aqDigest);
}

void Jpeg_KeepStream(const JpegInputKey *pKey, BYTE *pb, uint64_t cb) {
  if (!pb) return;
  std::lock_guard<std::mutex> lock(g_store.mutex);
  Kept *pSlot = &g_store.aSlot[0];
  for (Kept &k : g_store.aSlot) {
    if (k.pb && k.key == *pKey) {  // the same input coded again: this one replaces it
      pSlot = &k;
      break;
    }
    if (!k.pb || (pSlot->pb && k.nAge < pSlot->nAge)) pSlot = &k;
  }
  free(pSlot->pb);
  pSlot->key = *pKey;
  pSlot->pb = pb;
  pSlot->cb = cb;
  pSlot->nAge = ++g_store.nClock;
}

BOOL Jpeg_TakeKeptStream(const JpegEncodeParams *pParams, BYTE *pOut, uint64_t cbCapacity, uint64_t *pcbStream) {
  JpegInputKey key = KeyOf(pParams);
  {
    // Nothing kept for these parameters and this address: no digest needed.
    std::lock_guard<std::mutex> lock(g_store.mutex);
    bool fCandidate = false;
    for (const Kept &k : g_store.aSlot) fCandidate = fCandidate || (k.pb && SameCall(k.key, key));
    if (!fCandidate) return FALSE;
  }
  if (!Jpeg_InputKey(pParams, &key)) return FALSE;
  BYTE *pb = nullptr;
  uint64_t cb = 0;
  {
    std::lock_guard<std::mutex> lock(g_store.mutex);
    for (Kept &k : g_store.aSlot) {
      if (k.pb && k.key == key) {
        pb = k.pb;
        cb = k.cb;
        k.pb = nullptr;
        break;
      }
    }
  }
  if (!pb) return FALSE;
  // A buffer too small fails as the coding would, so the coding answers.
  BOOL fCopied = pOut && cb <= cbCapacity;
  if (fCopied) {
    memcpy(pOut, pb, static_cast<size_t>(cb));
    *pcbStream = cb;
  }
  free(pb);
  return fCopied;
}
