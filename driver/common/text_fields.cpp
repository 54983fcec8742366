// Copies into fixed-width text fields of records and rows: the part that is
// not inlined at every field.
#include "text_fields.h"

#include <cstdint>

namespace {

// Copies cb bytes, from sizeof(Piece) to twice as many, as two pieces of
// that size: the first and the last, which overlap where cb is shorter.
template <typename Piece>
void CopyEnds(unsigned char *pTo, const unsigned char *pFrom, size_t cb) {
  Piece first, last;
  memcpy(&first, pFrom, sizeof(first));
  memcpy(&last, pFrom + cb - sizeof(last), sizeof(last));
  memcpy(pTo, &first, sizeof(first));
  memcpy(pTo + cb - sizeof(last), &last, sizeof(last));
}

}  // namespace

void Str_CopyBytes(void *pDest, const void *pSource, size_t cb) {
  auto *pTo = static_cast<unsigned char *>(pDest);
  const auto *pFrom = static_cast<const unsigned char *>(pSource);
  // The last piece of a copy overlaps the one before it instead of being
  // copied a byte at a time: every byte is still copied from its own place.
  if (cb >= 8) {
    uint64_t chunk;
    for (size_t i = 0; i + 8 < cb; i += 8) {
      memcpy(&chunk, pFrom + i, sizeof(chunk));
      memcpy(pTo + i, &chunk, sizeof(chunk));
    }
    memcpy(&chunk, pFrom + cb - 8, sizeof(chunk));
    memcpy(pTo + cb - 8, &chunk, sizeof(chunk));
  } else if (cb >= 4) {
    CopyEnds<uint32_t>(pTo, pFrom, cb);
  } else if (cb >= 2) {
    CopyEnds<uint16_t>(pTo, pFrom, cb);
  } else if (cb == 1) {
    pTo[0] = pFrom[0];
  }
}
