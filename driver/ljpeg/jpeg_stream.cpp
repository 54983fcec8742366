// The byte streams of the encoder: a memory stream over a caller buffer,
// bounded by its size; a counting stream that stores nothing but advances
// exactly as the memory stream would, so that the size pass and the encode
// pass agree to the byte; and a keeping stream, a counting stream that also
// keeps the bytes in memory of its own.
#include "ljpeg.h"

#include <cstdlib>
#include <cstring>

namespace {

// Fails a stream operation that would pass the buffer.
BOOL Bound(JpegStream *pStream) {
  if (pStream->pwResult) *pStream->pwResult |= JPEG_FLAG_BOUND;
  return FALSE;
}

BOOL Fits(const JpegStream *pStream, uint64_t cb) {
  return pStream->nPos <= pStream->cbSize && cb <= pStream->cbSize - pStream->nPos;
}

void SetReadOrder(JpegStream *pStream, int nLsbFirst) { pStream->nReadLsbFirst = nLsbFirst == 1; }
void SetWriteOrder(JpegStream *pStream, int nLsbFirst) { pStream->nWriteLsbFirst = nLsbFirst == 1; }
void IgnoreOrder(JpegStream *, int) {}

uint64_t Tell(const JpegStream *pStream) { return pStream->nPos; }

// The byte a flush writes: the pending bits followed by 1-bits.
BYTE PaddedByte(const JpegStream *pStream) {
  int nFill = 8 - pStream->nBits;
  return static_cast<BYTE>((pStream->dwBits << nFill) | ((1u << nFill) - 1));
}

// --- memory stream ---

BOOL MemSeek(JpegStream *pStream, int64_t nOffset, int nOrigin) {
  int64_t nBase = nOrigin == 0 ? 0 : nOrigin == 1 ? static_cast<int64_t>(pStream->nPos)
                                   : nOrigin == 2 ? static_cast<int64_t>(pStream->cbSize) : -1;
  if (nBase < 0 || (nOffset < 0 && -nOffset > nBase)) return FALSE;
  uint64_t nNew = static_cast<uint64_t>(nBase) + static_cast<uint64_t>(nOffset);
  if (nNew >= pStream->cbSize) return Bound(pStream);
  pStream->nPos = nNew;
  return TRUE;
}

BOOL MemReadByte(JpegStream *pStream, BYTE *pb) {
  if (!pStream->pIn || !Fits(pStream, 1)) return Bound(pStream);
  *pb = pStream->pIn[pStream->nPos++];
  return TRUE;
}

BOOL MemAppend(JpegStream *pStream, const BYTE *pb, size_t cb) {
  if (!pStream->pOut || !Fits(pStream, cb)) return Bound(pStream);
  if (cb) memcpy(pStream->pOut + pStream->nPos, pb, cb);
  pStream->nPos += cb;
  return TRUE;
}

// --- counting stream ---

BOOL CountSeek(JpegStream *pStream, int64_t nOffset, int nOrigin) {
  int64_t nBase = nOrigin == 0 ? 0 : nOrigin == 1 ? static_cast<int64_t>(pStream->nPos)
                                   : nOrigin == 2 ? static_cast<int64_t>(pStream->nHigh) : -1;
  if (nBase < 0 || (nOffset < 0 && -nOffset > nBase)) return FALSE;
  pStream->nPos = static_cast<uint64_t>(nBase) + static_cast<uint64_t>(nOffset);
  return TRUE;
}

BOOL CountRead(JpegStream *, BYTE *) { return FALSE; }

BOOL CountAppend(JpegStream *pStream, const BYTE *, size_t cb) {
  pStream->nPos += cb;
  if (pStream->nPos > pStream->nHigh) pStream->nHigh = pStream->nPos;
  return TRUE;
}

// --- keeping stream: a counting stream that also keeps the bytes ---

// Stores the bytes at the position while memory lasts; without it the stream
// goes on counting and keeps nothing.
BOOL KeepAppend(JpegStream *pStream, const BYTE *pb, size_t cb) {
  if (pStream->pOut && cb) {
    uint64_t nEnd = pStream->nPos + cb;
    if (nEnd > pStream->cbSize) {
      uint64_t cbNew = pStream->cbSize * 2 > nEnd ? pStream->cbSize * 2 : nEnd;
      void *pNew = cbNew <= SIZE_MAX ? realloc(pStream->pOut, static_cast<size_t>(cbNew)) : nullptr;
      if (!pNew) {
        free(pStream->pOut);
        pStream->pOut = nullptr;
        pStream->cbSize = 0;
        return CountAppend(pStream, pb, cb);
      }
      pStream->pOut = static_cast<BYTE *>(pNew);
      pStream->cbSize = cbNew;
    }
    memcpy(pStream->pOut + pStream->nPos, pb, cb);
  }
  return CountAppend(pStream, pb, cb);
}

// --- writes shared by the three streams, through their Append ---

template <BOOL (*kAppend)(JpegStream *, const BYTE *, size_t)>
BOOL WriteByteVia(JpegStream *pStream, BYTE b) {
  return kAppend(pStream, &b, 1);
}

template <BOOL (*kAppend)(JpegStream *, const BYTE *, size_t)>
BOOL WriteWordVia(JpegStream *pStream, WORD w) {
  BYTE ab[2];
  ab[pStream->nWriteLsbFirst ? 0 : 1] = static_cast<BYTE>(w);
  ab[pStream->nWriteLsbFirst ? 1 : 0] = static_cast<BYTE>(w >> 8);
  return kAppend(pStream, ab, 2);
}

template <BOOL (*kAppend)(JpegStream *, const BYTE *, size_t)>
BOOL FlushBitsVia(JpegStream *pStream) {
  if (pStream->nBits == 0) return TRUE;
  BYTE ab[2] = {PaddedByte(pStream), 0};
  pStream->nBits = 0;
  pStream->dwBits = 0;
  return kAppend(pStream, ab, ab[0] == 0xFF ? 2 : 1);
}

constexpr JpegStreamOps kMemoryOps = {SetReadOrder,           SetWriteOrder,          Tell,
                                      MemSeek,                MemReadByte,            WriteByteVia<MemAppend>,
                                      WriteWordVia<MemAppend>, FlushBitsVia<MemAppend>, MemAppend};
// The counting stream ignores the byte order, which changes no length.
constexpr JpegStreamOps kCountingOps = {IgnoreOrder,               IgnoreOrder,              Tell,
                                        CountSeek,                 CountRead,                WriteByteVia<CountAppend>,
                                        WriteWordVia<CountAppend>, FlushBitsVia<CountAppend>, CountAppend};
constexpr JpegStreamOps kKeepingOps = {IgnoreOrder,              SetWriteOrder,           Tell,
                                       CountSeek,                CountRead,               WriteByteVia<KeepAppend>,
                                       WriteWordVia<KeepAppend>, FlushBitsVia<KeepAppend>, KeepAppend};

}  // namespace

void Jpeg_OpenMemoryStream(JpegStream *pStream, const BYTE *pIn, BYTE *pOut, uint64_t cb, WORD *pwResult) {
  *pStream = JpegStream{};
  pStream->pIn = pIn;
  pStream->pOut = pOut;
  // A missing buffer holds nothing, whatever size it is said to have.
  pStream->cbSize = (pIn || pOut) ? cb : 0;
  pStream->nReadLsbFirst = 1;
  pStream->nWriteLsbFirst = 1;
  pStream->pwResult = pwResult;
  pStream->pOps = &kMemoryOps;
}

void Jpeg_OpenCountingStream(JpegStream *pStream, WORD *pwResult) {
  *pStream = JpegStream{};
  pStream->nReadLsbFirst = 1;
  pStream->nWriteLsbFirst = 1;
  pStream->pwResult = pwResult;
  pStream->pOps = &kCountingOps;
}

void Jpeg_OpenKeepingStream(JpegStream *pStream, uint64_t cbReserve, WORD *pwResult) {
  Jpeg_OpenCountingStream(pStream, pwResult);
  pStream->pOps = &kKeepingOps;
  if (cbReserve && cbReserve <= SIZE_MAX) pStream->pOut = static_cast<BYTE *>(malloc(static_cast<size_t>(cbReserve)));
  pStream->cbSize = pStream->pOut ? cbReserve : 0;
}

BYTE *Jpeg_TakeKeptBytes(JpegStream *pStream) {
  BYTE *pb = pStream->pOps == &kKeepingOps ? pStream->pOut : nullptr;
  if (pb) {
    pStream->pOut = nullptr;
    pStream->cbSize = 0;
  }
  return pb;
}

uint64_t Jpeg_StreamLength(const JpegStream *pStream) {
  return pStream->pOps == &kMemoryOps ? pStream->nPos : pStream->nHigh;
}
