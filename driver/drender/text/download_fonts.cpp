// The downloaded-font list, the download names and the font header.
// The fonts the driver has defined in the printer, with the character codes each holds.
#include "text/download_fonts.h"

#include <cstdio>
#include <cstring>

#include "pdev.h"
#include "output/xl_encode.h"
#include "text/xl_text.h"
#include "output/xl_output.h"

namespace {

DownloadedFontList &List(PDEV *pPdev) { return pPdev->DownloadedFonts; }

void FreeVariants(DownloadedFont *pFont) {
  for (uint16_t v = 0; v < pFont->nVariants; ++v) GlobalFree(pFont->ppVariants[v]);
  if (pFont->ppVariants) GlobalFree(pFont->ppVariants);
  pFont->ppVariants = nullptr;
  pFont->nVariants = 0;
}

// Writes RemoveFont for each variant of the entry and frees them.
void RemoveEntry(PDEV *pPdev, DownloadedFont *pFont) {
  for (uint16_t v = 0; v < pFont->nVariants; ++v) Xl_WriteRemoveFont(pPdev, pFont->szName);
  FreeVariants(pFont);
}

void ResetCursor(PDEV *pPdev) {
  List(pPdev).nCurrent = -1;
  List(pPdev).nCurrentVariant = -1;
  memset(pPdev->szCurrentFontName, 0, sizeof(pPdev->szCurrentFontName));
}

DownloadedFontVariant *NewVariant(int32_t nFontId, int32_t nFaceStyle, int32_t bGlyphIndex) {
  auto *p = static_cast<DownloadedFontVariant *>(GlobalAlloc(GPTR, sizeof(DownloadedFontVariant)));
  if (p) {
    p->nFontId = nFontId;
    p->nFaceStyle = nFaceStyle;
    p->bGlyphIndex = bGlyphIndex;
  }
  return p;
}

void PutBE16(BYTE *p, uint32_t v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}
void PutBE32(BYTE *p, uint32_t v) {
  PutBE16(p, v >> 16);
  PutBE16(p + 2, v);
}

constexpr uint32_t kGtTables[6] = {Font_Tag("cvt "), Font_Tag("fpgm"), Font_Tag("gdir"),
                                   Font_Tag("head"), Font_Tag("maxp"), Font_Tag("prep")};

uint32_t Rounded(uint32_t n) { return (n + 3u) & ~3u; }

// ReadFontHeader pieces of at most 65,535 bytes each.
void WriteHeaderData(PDEV *pPdev, const BYTE *pData, uint32_t cbData) {
  while (cbData > 0) {
    const uint16_t n = static_cast<uint16_t>(cbData > 0xFFFF ? 0xFFFF : cbData);
    Xl_WriteReadFontHeader(pPdev, pData, n);
    pData += n;
    cbData -= n;
  }
}

}  // namespace

uint16_t Font_Read16(const BYTE *pImage, uint32_t cbImage, uint64_t dwOffset) {
  if (!pImage || dwOffset + 2 > cbImage) return 0;
  return static_cast<uint16_t>((pImage[dwOffset] << 8) | pImage[dwOffset + 1]);
}

uint32_t Font_Read32(const BYTE *pImage, uint32_t cbImage, uint64_t dwOffset) {
  if (!pImage || dwOffset + 4 > cbImage) return 0;
  return (uint32_t(Font_Read16(pImage, cbImage, dwOffset)) << 16) | Font_Read16(pImage, cbImage, dwOffset + 2);
}

void Font_InitDownloadedFontList(PDEV *pPdev) {
  Font_FreeDownloadedFontList(pPdev);
  List(pPdev).pEntries =
      static_cast<DownloadedFont *>(GlobalAlloc(GPTR, DLFONT_INITIAL_ENTRIES * sizeof(DownloadedFont)));
  List(pPdev).nCount = 0;
  List(pPdev).nNext = 0;
  ResetCursor(pPdev);
  pPdev->bCharOpen = 0;
}

void Font_FreeDownloadedFontList(PDEV *pPdev) {
  DownloadedFontList &l = List(pPdev);
  if (l.pEntries) {
    for (uint16_t i = 0; i < l.nCount; ++i) FreeVariants(&l.pEntries[i]);
    GlobalFree(l.pEntries);
  }
  l.pEntries = nullptr;
  l.nCount = 0;
  l.nNext = 0;
  ResetCursor(pPdev);
}

void Font_PurgeDownloadedFonts(PDEV *pPdev) {
  DownloadedFontList &l = List(pPdev);
  if (l.pEntries) {
    for (uint16_t i = 0; i < l.nCount; ++i) RemoveEntry(pPdev, &l.pEntries[i]);
    memset(l.pEntries, 0, l.nCount * sizeof(DownloadedFont));
  }
  l.nCount = 0;
  l.nNext = 0;
  ResetCursor(pPdev);
}

int Font_MakeDownloadName(PDEV *, int32_t nFontId, const char *pszFamily, char *pszName) {
  snprintf(pszName, DLFONT_NAME_SIZE, "BP%08ld%s", static_cast<long>(nFontId), pszFamily ? pszFamily : "");
  return 1;
}

int Font_FindDownloadedFont(PDEV *pPdev, const char *pszFamily, int32_t nFontId, int32_t nFaceStyle,
                            int32_t bGlyphIndex, BOOL bBitmap) {
  DownloadedFontList &l = List(pPdev);
  if (!l.pEntries) return 0;
  char szName[DLFONT_NAME_SIZE];
  Font_MakeDownloadName(pPdev, nFontId, pszFamily, szName);
  for (int i = 0; i < l.nCount; ++i) {
    DownloadedFont &f = l.pEntries[i];
    if (strcmp(f.szName, szName) != 0) continue;
    if (bBitmap) {
      for (int v = 0; v < f.nVariants; ++v)
        if (f.ppVariants[v]->nFontId == nFontId) {
          l.nCurrent = static_cast<int16_t>(i);
          l.nCurrentVariant = static_cast<int16_t>(v);
          return 1;
        }
      Font_AddDownloadedFont(pPdev, pszFamily, nFontId, nFaceStyle, bGlyphIndex, i, bBitmap);
      return 0;
    }
    const DownloadedFontVariant *p = f.nVariants ? f.ppVariants[0] : nullptr;
    if (p && p->nFontId == 0 && BYTE(p->nFaceStyle) == BYTE(nFaceStyle) && p->bGlyphIndex == bGlyphIndex) {
      l.nCurrent = static_cast<int16_t>(i);
      l.nCurrentVariant = 0;
      return 1;
    }
  }
  Font_AddDownloadedFont(pPdev, pszFamily, nFontId, nFaceStyle, bGlyphIndex, -1, bBitmap);
  return 0;
}

int Font_AddDownloadedFont(PDEV *pPdev, const char *pszFamily, int32_t nFontId, int32_t nFaceStyle, int32_t bGlyphIndex,
                           int nEntry, BOOL bBitmap) {
  DownloadedFontList &l = List(pPdev);
  l.nCurrent = -1;
  l.nCurrentVariant = -1;
  if (!l.pEntries) return 0;
  if (nEntry >= 0) {
    if (nEntry >= l.nCount) return 0;
    DownloadedFont &f = l.pEntries[nEntry];
    auto **pp = static_cast<DownloadedFontVariant **>(GlobalAlloc(GPTR, (f.nVariants + 1u) * sizeof(void *)));
    DownloadedFontVariant *pNew = NewVariant(nFontId, nFaceStyle, bGlyphIndex);
    if (!pp || !pNew) {
      if (pp) GlobalFree(pp);
      if (pNew) GlobalFree(pNew);
      return 0;
    }
    if (f.nVariants) memcpy(pp, f.ppVariants, f.nVariants * sizeof(void *));
    if (f.ppVariants) GlobalFree(f.ppVariants);
    pp[f.nVariants] = pNew;
    f.ppVariants = pp;
    l.nCurrent = static_cast<int16_t>(nEntry);
    l.nCurrentVariant = static_cast<int16_t>(f.nVariants);
    ++f.nVariants;
    return 1;
  }

  DownloadedFontVariant *pNew = NewVariant(bBitmap ? nFontId : 0, nFaceStyle, bGlyphIndex);
  auto **pp = static_cast<DownloadedFontVariant **>(GlobalAlloc(GPTR, sizeof(void *)));
  if (!pNew || !pp) {
    if (pNew) GlobalFree(pNew);
    if (pp) GlobalFree(pp);
    return 0;
  }
  uint16_t slot = l.nNext;
  if (l.nCount >= DLFONT_MAX_ENTRIES) {
    // The 201st font takes the place of the oldest.
    RemoveEntry(pPdev, &l.pEntries[slot]);
  } else if (l.nCount >= DLFONT_INITIAL_ENTRIES) {
    auto *pGrown = static_cast<DownloadedFont *>(GlobalAlloc(GPTR, (l.nCount + 1u) * sizeof(DownloadedFont)));
    if (!pGrown) {
      GlobalFree(pNew);
      GlobalFree(pp);
      return 0;
    }
    memcpy(pGrown, l.pEntries, l.nCount * sizeof(DownloadedFont));
    GlobalFree(l.pEntries);
    l.pEntries = pGrown;
  }
  DownloadedFont &f = l.pEntries[slot];
  memset(&f, 0, sizeof(f));
  Font_MakeDownloadName(pPdev, nFontId, pszFamily, f.szName);
  pp[0] = pNew;
  f.ppVariants = pp;
  f.nVariants = 1;
  if (l.nCount < DLFONT_MAX_ENTRIES) ++l.nCount;
  l.nCurrent = static_cast<int16_t>(slot);
  l.nCurrentVariant = 0;
  l.nNext = static_cast<uint16_t>(slot + 1 >= DLFONT_MAX_ENTRIES ? 0 : slot + 1);
  return 1;
}

int Font_MarkCharDownloaded(PDEV *pPdev, uint16_t wCode) {
  DownloadedFontList &l = List(pPdev);
  if (!l.pEntries || l.nCount == 0 || l.nCurrent < 0 || l.nCurrentVariant < 0 || l.nCurrent >= l.nCount) return 0;
  DownloadedFont &f = l.pEntries[l.nCurrent];
  if (l.nCurrentVariant >= f.nVariants) return 0;
  uint32_t &word = f.ppVariants[l.nCurrentVariant]->Map[wCode / 32];
  const uint32_t bit = 1u << (31 - wCode % 32);
  if (word & bit) return 1;
  word |= bit;
  return 0;
}

uint32_t Font_FindTableOffset(const BYTE *pImage, uint32_t cbImage, uint32_t dwTag, uint32_t dwBase,
                              uint32_t *pcbLength) {
  if (pcbLength) *pcbLength = 0;
  const uint16_t nTables = Font_Read16(pImage, cbImage, 4);
  for (uint32_t i = 0; i < nTables; ++i) {
    const uint64_t rec = 12 + 16ull * i;
    if (rec + 16 > cbImage) break;
    if (Font_Read32(pImage, cbImage, rec) != dwTag) continue;
    const uint32_t dwOffset = Font_Read32(pImage, cbImage, rec + 8);
    const uint32_t cbLength = Font_Read32(pImage, cbImage, rec + 12);
    // The image holds the file from dwBase on: a table not wholly inside it
    // is one the image lacks, whatever length the directory claims.
    if (dwOffset < dwBase || uint64_t(dwOffset - dwBase) + cbLength > cbImage) return 0;
    if (pcbLength) *pcbLength = cbLength;
    return dwOffset;
  }
  return 0;
}

uint32_t Font_ReadTrueTypeTable(const BYTE *pImage, uint32_t cbImage, uint32_t dwTag, uint32_t dwOffset, BYTE *pDest,
                                uint32_t cbCount, uint32_t dwBase) {
  if (!pImage) return 0;
  uint64_t start;
  uint32_t cbTable;
  if (dwTag == 0) {
    start = dwOffset;
    cbTable = cbCount;
  } else {
    const uint32_t dwTable = Font_FindTableOffset(pImage, cbImage, dwTag, dwBase, &cbTable);
    if (cbTable == 0) return 0;
    // Table offsets count from the start of the file; the image starts at the member.
    if (dwTable < dwBase) return 0;
    start = uint64_t(dwTable) - dwBase + dwOffset;
  }
  if (pDest) {
    for (uint32_t i = 0; i < cbCount; ++i) pDest[i] = start + i < cbImage ? pImage[start + i] : 0;
  }
  return dwTag == 0 ? cbCount : cbTable;
}

uint32_t Font_SumTableSizes(const BYTE *pImage, uint32_t cbImage, uint32_t dwBase) {
  if (!pImage) return 0;
  uint32_t sum = 0;
  for (uint32_t tag : kGtTables) sum += Rounded(Font_ReadTrueTypeTable(pImage, cbImage, tag, 0, nullptr, 0, dwBase));
  return sum;
}

void Font_WriteGtSegment(PDEV *pPdev, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase) {
  BYTE head[6] = {'G', 'T'};
  PutBE32(head + 2, 108 + Font_SumTableSizes(pImage, cbImage, dwBase));
  Xl_WriteReadFontHeader(pPdev, head, sizeof(head));

  BYTE offsets[12];
  Font_ReadTrueTypeTable(pImage, cbImage, 0, 0, offsets, sizeof(offsets), dwBase);
  PutBE16(offsets + 4, 6);
  PutBE16(offsets + 6, 96);
  PutBE16(offsets + 10, 0);
  Xl_WriteReadFontHeader(pPdev, offsets, sizeof(offsets));

  BYTE directory[96] = {};
  uint32_t lengths[6], next = 108;
  for (int i = 0; i < 6; ++i) {
    lengths[i] = Font_ReadTrueTypeTable(pImage, cbImage, kGtTables[i], 0, nullptr, 0, dwBase);
    BYTE *e = directory + 16 * i;
    PutBE32(e, kGtTables[i]);
    if (lengths[i]) {
      PutBE32(e + 8, next);
      PutBE32(e + 12, lengths[i]);
      next += Rounded(lengths[i]);
    }
  }
  Xl_WriteReadFontHeader(pPdev, directory, sizeof(directory));

  for (int i = 0; i < 6; ++i) {
    if (!lengths[i]) continue;
    const uint32_t cb = Rounded(lengths[i]);
    BYTE *pTable = static_cast<BYTE *>(GlobalAlloc(GPTR, cb));
    if (!pTable) continue;
    Font_ReadTrueTypeTable(pImage, cbImage, kGtTables[i], 0, pTable, cb, dwBase);
    WriteHeaderData(pPdev, pTable, cb);
    GlobalFree(pTable);
  }
}

void Font_WriteFontHeader(PDEV *pPdev, const char *pszName, const BYTE *pImage, uint32_t cbImage, uint32_t dwBase,
                          BOOL bBitmap) {
  const size_t cchName = strnlen(pszName, DLFONT_NAME_SIZE - 1);
  Xl_WriteUByteArray(pPdev, reinterpret_cast<const BYTE *>(pszName), static_cast<WORD>(cchName));
  static const BYTE kBegin[] = {0xF8, 0xA8, 0xC0, 0x00, 0xF8, 0xA9, 0x4F};
  WriteOutput(pPdev, kBegin, sizeof(kBegin));

  const BYTE descriptor[8] = {0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(bBitmap ? 0xFE : 0x01), 0x00, 0x04, 0x00};
  Xl_WriteReadFontHeader(pPdev, descriptor, sizeof(descriptor));
  if (bBitmap) {
    const OEMDEV &r = pPdev->Settings.DriverDM.OemDev;
    BYTE br[10] = {'B', 'R', 0x00, 0x00, 0x00, 0x04};
    PutBE16(br + 6, static_cast<uint16_t>(r.nResoH));
    PutBE16(br + 8, static_cast<uint16_t>(r.nResoV));
    Xl_WriteReadFontHeader(pPdev, br, sizeof(br));
  } else {
    if (pImage) Font_WriteGtSegment(pPdev, pImage, cbImage, dwBase);
    static const BYTE kGc[12] = {'G', 'C', 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    Xl_WriteReadFontHeader(pPdev, kGc, sizeof(kGc));
  }
  static const BYTE kNull[6] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  Xl_WriteReadFontHeader(pPdev, kNull, sizeof(kNull));
  static const BYTE kEnd[] = {0x51};
  WriteOutput(pPdev, kEnd, sizeof(kEnd));
}

namespace {

BOOL LanguageAccepted(uint16_t wLanguage, BYTE jWinCharSet) {
  static const uint16_t kAny[] = {0x0407, 0x0C0A, 0x040C, 0x0410, 0x0405, 0x040E, 0x0415, 0x0816,
                                  0x041B, 0x0406, 0x040B, 0x0413, 0x0814, 0x0418, 0x041D};
  for (uint16_t l : kAny)
    if (l == wLanguage) return TRUE;
  struct ByCharSet {
    uint16_t wLanguage;
    BYTE jCharSet;
  };
  static const ByCharSet kByCharSet[] = {{0x0409, 0},   {0x0809, 0},   {0x0411, 128}, {0x0804, 134}, {0x1004, 134},
                                         {0x0404, 136}, {0x0C04, 136}, {0x1404, 136}, {0x0412, 129}, {0x040D, 177},
                                         {0x0419, 204}, {0x3801, 178}};
  for (const ByCharSet &b : kByCharSet)
    if (b.wLanguage == wLanguage && b.jCharSet == jWinCharSet) return TRUE;
  return FALSE;
}

// Whether the member at dwMember names the family (Windows family name,
// compared over its length in bytes, at most 64).
BOOL MemberHasFamily(const BYTE *pImage, uint32_t cbImage, uint32_t dwMember, const WCHAR *pwszFamily,
                     BYTE jWinCharSet) {
  if (dwMember >= cbImage) return FALSE;
  const BYTE *pMember = pImage + dwMember;
  const uint32_t cbMember = cbImage - dwMember;
  uint32_t cbName = 0;
  const uint32_t dwName = Font_FindTableOffset(pMember, cbMember, Font_Tag("name"), dwMember, &cbName);
  if (!cbName) return FALSE;
  const uint64_t t = dwName;  // table offsets count from the start of the collection
  const uint16_t nRecords = Font_Read16(pImage, cbImage, t + 2);
  const uint64_t storage = t + Font_Read16(pImage, cbImage, t + 4);
  for (uint32_t i = 0; i < nRecords; ++i) {
    const uint64_t rec = t + 6 + 12ull * i;
    if (rec + 12 > cbImage) break;
    if (Font_Read16(pImage, cbImage, rec) != 3 || Font_Read16(pImage, cbImage, rec + 2) != 1 ||
        !LanguageAccepted(Font_Read16(pImage, cbImage, rec + 4), jWinCharSet) ||
        Font_Read16(pImage, cbImage, rec + 6) != 1)
      continue;
    uint32_t cb = Font_Read16(pImage, cbImage, rec + 8);
    if (cb > 64) cb = 64;
    const uint64_t at = storage + Font_Read16(pImage, cbImage, rec + 10);
    if (at + cb > cbImage) return FALSE;
    for (uint32_t k = 0; k + 2 <= cb; k += 2) {
      const WCHAR c = static_cast<WCHAR>(Font_Read16(pImage, cbImage, at + k));
      if (pwszFamily[k / 2] != c) return FALSE;
      if (c == 0) break;
    }
    return TRUE;
  }
  return FALSE;
}

}  // namespace

uint32_t Font_FindCollectionMember(const WCHAR *pwszFamily, BYTE jWinCharSet, const BYTE *pImage, uint32_t cbImage) {
  const uint32_t nFonts = Font_Read32(pImage, cbImage, 8);
  const uint32_t dwFirst = Font_Read32(pImage, cbImage, 12);
  if (!pwszFamily) return dwFirst;
  // Every member the image holds is looked at; the list is not limited.
  for (uint32_t i = 0; i < nFonts && 12 + 4ull * i + 4 <= cbImage; ++i) {
    const uint32_t dwMember = Font_Read32(pImage, cbImage, 12 + 4ull * i);
    if (MemberHasFamily(pImage, cbImage, dwMember, pwszFamily, jWinCharSet)) return dwMember;
  }
  return dwFirst;
}
