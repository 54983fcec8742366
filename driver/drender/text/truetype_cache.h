// The per-font cache of the TrueType download: where a font's tables lie in
// the engine's image of its file and a copy of its format-4 cmap subtable.
// Hung on the font object's pvConsumer (zero-filled when made); the cache and
// the cmap copy are engine memory (EngAllocMem); DrvDestroyFont frees them.
#pragma once

#include <cstdint>

struct TrueTypeFontCache {
  int32_t bTablesRead;  // 1 once indexToLocFormat and numGlyphs have been read
  uint8_t *pCmap;       // copy of the first format-4 cmap subtable
  uint16_t nSegCount;
  uint16_t nSegCountX2;
  uint16_t dpStartCode;  // offsets within the copy
  uint16_t dpEndCode;
  uint16_t dpIdDelta;
  int16_t nIndexToLocFormat;
  uint16_t nNumGlyphs;
  uint32_t dpCmapTable;  // table offsets in the image, 0 until found
  uint32_t dpLocaTable;
  uint32_t dpGlyfTable;
  uint16_t nEncodingId;
  uint16_t nNumberOfHMetrics;
  uint32_t dpHmtxTable;
  uint32_t cbCmap;  // bytes of the cmap copy
};
