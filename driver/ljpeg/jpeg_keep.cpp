// What a size pass keeps for the encode pass that follows it: the stream it
// coded, found again by every parameter of the call, the input's address and
// a keyed 128-bit digest of every input byte the encoder reads. A different
// input, other parameters or one changed pixel find nothing, and the encode
// pass codes the image again.
#include "ljpeg.h"

#include <bit>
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

void LineDigest(uint64_t qKey, uint64_t nLine, const BYTE *pb, size_t cb, uint64_t aqOut[2]) {
  uint64_t aqLane[kLanes];
  const uint64_t qStart = Mix(qKey ^ Mix(nLine + kMul2));
  for (int i = 0; i < kLanes; ++i) aqLane[i] = Mix(qStart + kMul1 * static_cast<uint64_t>(i + 1));
  auto stripe = [&](const BYTE *p) {
    for (int i = 0; i < kLanes; ++i) aqLane[i] = std::rotl(aqLane[i] ^ Load64(p + 8 * i), 29) * kMul1;
  };
  const size_t cbAll = cb;
  for (; cb >= kStripe; pb += kStripe, cb -= kStripe) stripe(pb);
  if (cb) {
    BYTE abLast[kStripe] = {};
    memcpy(abLast, pb, cb);
    stripe(abLast);
  }
  uint64_t q0 = cbAll, q1 = cbAll * kMul2;
  for (int i = 0; i < kLanes; ++i) {
    q0 = Mix(q0 ^ aqLane[i]);
    q1 = std::rotl(q1, 23) ^ (aqLane[i] * kMul3);
  }
  aqOut[0] = q0;
  aqOut[1] = Mix(q1 ^ q0);
}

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

BOOL Jpeg_InputKey(const JpegEncodeParams *pParams, JpegInputKey *pKey) {
  *pKey = KeyOf(pParams);
  uint64_t nPitch = (static_cast<uint64_t>(pParams->nWidth) * pParams->wBitCount + 31) / 32 * 4;
  uint64_t cbLine = static_cast<uint64_t>(pParams->nWidth) * (pParams->wBitCount / 8u);
  if (!pParams->pInput || pParams->nHeight == 0 ||
      nPitch * (pParams->nHeight - 1) + cbLine > pParams->cbInput)
    return FALSE;
  JpegDigest digest;
  Jpeg_DigestStart(&digest);
  for (uint32_t y = 0; y < pParams->nHeight; ++y)
    Jpeg_DigestLine(&digest, y, pParams->pInput + nPitch * y, static_cast<size_t>(cbLine));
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
