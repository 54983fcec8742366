// Device-font substitution of TrueType text and the repertoire test of the
// Japanese device fonts.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "text/device_fonts.h"
#include "pdev.h"

namespace {

struct CharRange {
  uint16_t first;
  uint16_t last;
};

// Code page 932's characters less the controls and the user-defined ones,
// as the font library's glyph set covers them (generated at build time from
// the same code page tables).
constexpr CharRange kCp932Repertoire[] = {
#include "cp932_repertoire.inc"
};
static_assert(sizeof(kCp932Repertoire) / sizeof(kCp932Repertoire[0]) == XL_GLYPHSET_RUNS);

constexpr bool RangesAscend() {
  for (size_t i = 1; i < sizeof(kCp932Repertoire) / sizeof(kCp932Repertoire[0]); ++i)
    if (kCp932Repertoire[i].first <= kCp932Repertoire[i - 1].last) return false;
  return true;
}
static_assert(RangesAscend());

}  // namespace

int Text_IsCp932Char(WCHAR wc) {
  // The first range that ends at or after wc.
  const CharRange *end = std::end(kCp932Repertoire);
  const CharRange *r = std::lower_bound(std::begin(kCp932Repertoire), end, wc,
                                        [](const CharRange &range, WCHAR c) { return range.last < c; });
  return r != end && r->first <= wc ? 1 : 0;
}

int Font_SelectSubstitute(PDEV *pPdev, FONTOBJ *pfo, const IFIMETRICS *pifi, STROBJ *pstro, const char *pszFamily,
                          int cbFamily, BOOL bVertical, BOOL bGlyphIndex) {
  if (!pPdev || !pfo || !pifi || !pstro || !pszFamily || cbFamily < 0) return -1;
  const OEMDEV &record = pPdev->Settings.DriverDM.OemDev;
  const int nRows = std::min<int>(record.SubFontEntryNum, 27);
  if (record.nTTFont != 0 || nRows == 0 || bGlyphIndex) return -1;

  const DWORD dwCodePage = STROBJ_dwGetCodePage(pstro);
  if (dwCodePage != 0 && dwCodePage != 932 && dwCodePage != 1252 && !(pifi->flInfo & FM_INFO_DSIG)) return -1;

  // The key: the byte sum of the family name, without the at sign of a
  // vertical font.
  int32_t nKey = 0;
  for (int i = bVertical ? 1 : 0; i < cbFamily && pszFamily[i]; ++i) nKey += BYTE(pszFamily[i]);
  int nRow = -1;
  for (int j = 0; j < nRows; ++j)
    if (record.SubTTFontNameNumber[j] == nKey) {
      nRow = j;
      break;
    }
  if (nRow < 0) return -1;

  // Every character must exist in the device font.
  if (pstro->cGlyphs && !pstro->pwszOrg) return -1;
  if (pifi->jWinCharSet == 128) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i)
      if (!Text_IsCp932Char(pstro->pwszOrg[i])) return -1;
  } else if (dwCodePage != 1252) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i)
      if (pstro->pwszOrg[i] > 0xFF) return -1;
  }

  const int nFamily = record.bySubPrnFontIndex[nRow];
  if (nFamily == 0) return -1;
  int nIndex = (nFamily - 1) * 4;
  if ((pfo->flFontType & FO_SIM_BOLD) || (pifi->fsSelection & FM_SEL_BOLD)) nIndex += 1;
  if ((pfo->flFontType & FO_SIM_ITALIC) || (pifi->fsSelection & FM_SEL_ITALIC)) nIndex += 2;
  // A family beyond the table has no entry.
  const DeviceFontEntry *pEntry = Font_GetDeviceFont(pPdev, ULONG(nIndex + 1));
  if (!pEntry || !pEntry->pMetrics || pEntry->pMetrics->jWinCharSet != pifi->jWinCharSet) return -1;
  return nIndex;
}
