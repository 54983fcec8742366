// Character download of TrueType glyphs.
// Glyphs are cut out of the font's file image (cmap, loca, glyf, hmtx) with their components.
#include "text/char_download.h"

#include <cstring>

#include "text/download_fonts.h"
#include "pdev.h"
#include "text/xl_text.h"

namespace {

constexpr uint16_t kArg1And2AreWords = 0x1;
constexpr uint16_t kWeHaveAScale = 0x8;
constexpr uint16_t kMoreComponents = 0x20;
constexpr uint16_t kWeHaveAnXAndYScale = 0x40;
constexpr uint16_t kWeHaveATwoByTwo = 0x80;
// A TrueType character's header counts its glyph data and the 8 bytes
// before it in 16 bits.
constexpr uint32_t kMaxGlyphData = 0xFFFF - 8;

// A table's offset within the image (table offsets count from the file start).
BOOL ImageOffset(uint32_t dwTable, uint64_t dwWithin, uint32_t dwBase, uint64_t *pAt) {
  if (dwTable < dwBase) return FALSE;
  *pAt = uint64_t(dwTable) - dwBase + dwWithin;
  return TRUE;
}

uint16_t CacheRead16(const TrueTypeFontCache *c, uint64_t at) { return Font_Read16(c->pCmap, c->cbCmap, at); }

// The cmap, hhea and hmtx tables, and the first format-4 subtable copied.
void ReadCmap(TrueTypeFontCache *c, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase) {
  if (c->dpCmapTable == 0) {
    uint32_t cb = 0;
    c->dpCmapTable = Font_FindTableOffset(pImage, cbImage, Font_Tag("cmap"), dwBase, &cb);
    const uint32_t dwHhea = Font_FindTableOffset(pImage, cbImage, Font_Tag("hhea"), dwBase, &cb);
    uint64_t at;
    if (cb && ImageOffset(dwHhea, 34, dwBase, &at)) c->nNumberOfHMetrics = Font_Read16(pImage, cbImage, at);
    c->dpHmtxTable = Font_FindTableOffset(pImage, cbImage, Font_Tag("hmtx"), dwBase, &cb);
    if (!cb) c->dpHmtxTable = 0;
  }
  uint64_t cmap;
  if (c->dpCmapTable == 0 || !ImageOffset(c->dpCmapTable, 0, dwBase, &cmap)) return;
  const uint16_t nTables = Font_Read16(pImage, cbImage, cmap + 2);
  for (uint32_t i = 0; i < nTables; ++i) {
    const uint64_t rec = cmap + 4 + 8ull * i;
    if (rec + 8 > cbImage) break;
    const uint64_t sub = cmap + Font_Read32(pImage, cbImage, rec + 4);
    if (Font_Read16(pImage, cbImage, sub) != 4) continue;
    const uint32_t cb = Font_Read16(pImage, cbImage, sub + 2);
    if (cb < 16 || sub + cb > cbImage) return;
    BYTE *pCopy = static_cast<BYTE *>(EngAllocMem(FL_ZERO_MEMORY, cb, 0));
    if (!pCopy) return;
    memcpy(pCopy, pImage + sub, cb);
    c->pCmap = pCopy;
    c->cbCmap = cb;
    c->nSegCountX2 = Font_Read16(pCopy, cb, 6);
    c->nSegCount = c->nSegCountX2 / 2;
    c->dpEndCode = 14;
    c->dpStartCode = static_cast<uint16_t>(16 + c->nSegCount * 2);
    c->dpIdDelta = static_cast<uint16_t>(16 + c->nSegCount * 4);
    c->nEncodingId = Font_Read16(pImage, cbImage, rec + 2);
    return;
  }
}

// The glyph's header values: xMin and xMax from the glyph, or the hmtx entry.
void GlyphMetrics(const TrueTypeFontCache *c, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase, uint64_t glyph,
                  uint16_t wGlyph, BOOL bUseHmtx, XlTrueTypeGlyph *pHeader) {
  // Bearing and advance stay in the font's byte order.
  const uint16_t xMin = Font_Read16(pImage, cbImage, glyph + 2), xMax = Font_Read16(pImage, cbImage, glyph + 6);
  uint16_t lsb = xMin, advance = xMax;
  uint64_t at;
  if (bUseHmtx && c->dpHmtxTable && wGlyph < c->nNumberOfHMetrics &&
      ImageOffset(c->dpHmtxTable, 4ull * wGlyph, dwBase, &at)) {
    advance = Font_Read16(pImage, cbImage, at);
    lsb = Font_Read16(pImage, cbImage, at + 2);
  }
  const BYTE l[2] = {BYTE(lsb >> 8), BYTE(lsb)}, a[2] = {BYTE(advance >> 8), BYTE(advance)};
  memcpy(&pHeader->wLeftSideBearing, l, 2);
  memcpy(&pHeader->wAdvanceWidth, a, 2);
}

// Sends one glyph; FALSE when its bytes lie outside the image or are more
// than a character can carry.
BOOL SendGlyph(PDEV *pPdev, TrueTypeFontCache *c, const char *pszName, uint16_t wCode, uint16_t wGlyph,
               BOOL bDefault, BOOL bComponent, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase,
               uint64_t *pGlyphAt, uint32_t *pcbGlyph) {
  uint32_t dwOffset = 0, cbGlyph = 0;
  if (!Font_LocaLookup(c, wGlyph, &dwOffset, &cbGlyph, pImage, cbImage, dwBase)) return FALSE;
  XlTrueTypeGlyph header = {};
  header.bDefaultChar = static_cast<uint16_t>(bDefault);
  header.bComponent = static_cast<uint16_t>(bComponent);
  header.wGlyphIndex = wGlyph;
  if (cbGlyph == 0) {
    Xl_WriteChar(pPdev, pszName, nullptr, 0, wCode, &header, nullptr, FALSE);
    *pcbGlyph = 0;
    return TRUE;
  }
  if (c->dpGlyfTable == 0) {
    uint32_t cb = 0;
    c->dpGlyfTable = Font_FindTableOffset(pImage, cbImage, Font_Tag("glyf"), dwBase, &cb);
    if (!cb) c->dpGlyfTable = 0;
  }
  uint64_t glyph;
  if (c->dpGlyfTable == 0 || !ImageOffset(c->dpGlyfTable, dwOffset, dwBase, &glyph) || glyph + cbGlyph > cbImage ||
      cbGlyph > kMaxGlyphData)
    return FALSE;
  GlyphMetrics(c, pImage, cbImage, dwBase, glyph, wGlyph, !bComponent, &header);
  Xl_WriteChar(pPdev, pszName, pImage + glyph, cbGlyph, wCode, &header, nullptr, FALSE);
  *pGlyphAt = glyph;
  *pcbGlyph = cbGlyph;
  return TRUE;
}

}  // namespace

uint16_t Font_CmapLookup(const TrueTypeFontCache *c, uint16_t wCode) {
  if (!c || !c->pCmap) return 0;
  uint32_t code = wCode;
  if (wCode >= 0x7F && (c->nEncodingId == 2 || c->nEncodingId == 5)) {
    const UINT cp = c->nEncodingId == 2 ? 932 : CP_ACP;
    const WCHAR w = wCode;
    char mb[4] = {};
    const int n = WideCharToMultiByte(cp, 0, &w, 1, mb, sizeof(mb), nullptr, nullptr);
    if (n == 1)
      code = BYTE(mb[0]);
    else if (n >= 2)
      code = (uint32_t(BYTE(mb[0])) << 8) | BYTE(mb[1]);
  }
  for (uint32_t j = 0; j < c->nSegCount; ++j) {
    const uint16_t end = CacheRead16(c, c->dpEndCode + 2ull * j);
    const uint16_t start = CacheRead16(c, c->dpStartCode + 2ull * j);
    if (code < start || code > end) continue;
    const uint16_t delta = CacheRead16(c, c->dpIdDelta + 2ull * j);
    const uint64_t rangeAt = c->dpIdDelta + 2ull * c->nSegCount + 2ull * j;
    const uint16_t range = CacheRead16(c, rangeAt);
    if (range == 0) return static_cast<uint16_t>(delta + code);
    uint16_t glyph = CacheRead16(c, rangeAt + range + 2ull * (code - start));
    if (c->nEncodingId == 2 && code > 0x7E) glyph = static_cast<uint16_t>(glyph + delta);
    return glyph;
  }
  return 0;
}

BOOL Font_LocaLookup(TrueTypeFontCache *c, uint16_t wGlyph, uint32_t *pdwOffset, uint32_t *pcbLength,
                     const BYTE *pImage, uint32_t cbImage, uint32_t dwBase) {
  *pdwOffset = *pcbLength = 0;
  if (c->dpLocaTable == 0) {
    uint32_t cb = 0;
    c->dpLocaTable = Font_FindTableOffset(pImage, cbImage, Font_Tag("loca"), dwBase, &cb);
    if (!cb) c->dpLocaTable = 0;
  }
  uint64_t loca;
  if (c->dpLocaTable == 0 || !ImageOffset(c->dpLocaTable, 0, dwBase, &loca)) return FALSE;
  if (c->nIndexToLocFormat) {
    if (loca + 4ull * wGlyph + 8 > cbImage) return FALSE;
    const uint32_t a = Font_Read32(pImage, cbImage, loca + 4ull * wGlyph);
    const uint32_t b = Font_Read32(pImage, cbImage, loca + 4ull * wGlyph + 4);
    *pdwOffset = a;
    *pcbLength = b - a;
  } else {
    if (loca + 2ull * wGlyph + 4 > cbImage) return FALSE;
    const uint32_t a = Font_Read16(pImage, cbImage, loca + 2ull * wGlyph) * 2u;
    const uint32_t b = Font_Read16(pImage, cbImage, loca + 2ull * wGlyph + 2) * 2u;
    *pdwOffset = a;
    *pcbLength = static_cast<uint16_t>(b - a);
  }
  // An entry whose glyph would end before it starts is empty.
  if (*pcbLength > cbImage) *pcbLength = 0;
  return TRUE;
}

void Font_DownloadTrueTypeGlyph(PDEV *pPdev, FONTOBJ *pfo, const char *pszName, uint16_t wCode, HGLYPH hglyph,
                                BOOL bDefault, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase,
                                BOOL bGlyphIndex) {
  if (!pImage || !pfo) return;
  auto *c = static_cast<TrueTypeFontCache *>(pfo->pvConsumer);
  if (!c) {
    c = static_cast<TrueTypeFontCache *>(EngAllocMem(FL_ZERO_MEMORY, sizeof(TrueTypeFontCache), 0));
    if (!c) return;
    pfo->pvConsumer = c;
  }
  if (!c->bTablesRead && !c->pCmap) {
    c->nEncodingId = 0;
    ReadCmap(c, pImage, cbImage, dwBase);
  }
  if (!c->pCmap) return;

  uint16_t wGlyph = wCode;
  if (!bGlyphIndex) {
    wGlyph = Font_CmapLookup(c, wCode);
    if (wGlyph == 0) wGlyph = static_cast<uint16_t>(hglyph);
  }
  if (!c->bTablesRead) {
    c->bTablesRead = 1;
    uint32_t cbHead = 0, cb = 0;
    const uint32_t dwHead = Font_FindTableOffset(pImage, cbImage, Font_Tag("head"), dwBase, &cbHead);
    uint64_t at;
    if (cbHead >= 4 && ImageOffset(dwHead, cbHead - 4, dwBase, &at))
      c->nIndexToLocFormat = static_cast<int16_t>(Font_Read16(pImage, cbImage, at));
    const uint32_t dwMaxp = Font_FindTableOffset(pImage, cbImage, Font_Tag("maxp"), dwBase, &cb);
    if (cb && ImageOffset(dwMaxp, 4, dwBase, &at)) c->nNumGlyphs = Font_Read16(pImage, cbImage, at);
  }
  if (wGlyph >= c->nNumGlyphs) return;

  uint64_t glyph = 0;
  uint32_t cbGlyph = 0;
  if (!SendGlyph(pPdev, c, pszName, wCode, wGlyph, bDefault, FALSE, pImage, cbImage, dwBase, &glyph, &cbGlyph))
    return;
  if (cbGlyph < 10 || static_cast<int16_t>(Font_Read16(pImage, cbImage, glyph)) >= 0) return;

  // A composite: each component as a character of its own (one level).
  const uint64_t end = glyph + cbGlyph;
  uint64_t at = glyph + 10;
  for (uint16_t flags = kMoreComponents; (flags & kMoreComponents) && at + 4 <= end;) {
    flags = Font_Read16(pImage, cbImage, at);
    const uint16_t wComponent = Font_Read16(pImage, cbImage, at + 2);
    at += 4 + ((flags & kArg1And2AreWords) ? 4 : 2);
    if (flags & kWeHaveAScale)
      at += 2;
    else if (flags & kWeHaveAnXAndYScale)
      at += 4;
    else if (flags & kWeHaveATwoByTwo)
      at += 8;
    if (wComponent < c->nNumGlyphs) {
      uint64_t componentAt;
      uint32_t cbComponent;
      SendGlyph(pPdev, c, pszName, wComponent, wComponent, FALSE, TRUE, pImage, cbImage, dwBase, &componentAt,
                &cbComponent);
    }
  }
}
