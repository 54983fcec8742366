// Copies into fixed-width text fields of records and rows: the part that is
// not inlined at every field.
#include "text_fields.h"

#include <cstdint>

void Str_CopyBytes(void *pDest, const void *pSource, size_t cb) {
  auto *pTo = static_cast<unsigned char *>(pDest);
  const auto *pFrom = static_cast<const unsigned char *>(pSource);
  size_t i = 0;
  for (; i + 8 <= cb; i += 8) {
    uint64_t chunk;
    memcpy(&chunk, pFrom + i, sizeof(chunk));
    memcpy(pTo + i, &chunk, sizeof(chunk));
  }
  for (; i < cb; ++i) pTo[i] = pFrom[i];
}
