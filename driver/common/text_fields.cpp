// Copies into fixed-width text fields of records and rows: the part that is
// not inlined at every field.
#include "text_fields.h"

#include <cstdint>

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
    uint32_t first, last;
    memcpy(&first, pFrom, sizeof(first));
    memcpy(&last, pFrom + cb - 4, sizeof(last));
    memcpy(pTo, &first, sizeof(first));
    memcpy(pTo + cb - 4, &last, sizeof(last));
  } else if (cb >= 2) {
    uint16_t first, last;
    memcpy(&first, pFrom, sizeof(first));
    memcpy(&last, pFrom + cb - 2, sizeof(last));
    memcpy(pTo, &first, sizeof(first));
    memcpy(pTo + cb - 2, &last, sizeof(last));
  } else if (cb == 1) {
    pTo[0] = pFrom[0];
  }
}
