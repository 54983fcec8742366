// The text and font hooks: the engine's questions about the device fonts
// answered from the device-font table, and the release of what the
// rendering library hangs on a font object.
#include <cmath>
#include <cstring>

#include "text/device_fonts.h"
#include "hooks.h"
#include "text/truetype_cache.h"

namespace {

// The smallest r with r * r >= x * x + y * y.
int64_t Length(const POINTL &p) {
  const uint64_t sq = uint64_t(int64_t(p.x) * p.x) + uint64_t(int64_t(p.y) * p.y);
  // sq < 2^63, so r < 2^32 and r * r never overflows.
  uint64_t r = uint64_t(std::sqrt(double(sq)));
  while (r * r < sq) ++r;
  while (r > 0 && (r - 1) * (r - 1) >= sq) --r;
  return int64_t(r);
}

// 28.4 fixed point rounded to whole pixels.
FIX RoundFix(int64_t v) { return FIX((v + 8) & ~int64_t(15)); }

struct Mapper {
  XFORMOBJ *pxo;
  POINTL Map(ULONG iMode, LONG x, LONG y) const {
    POINTL in{x, y}, out{0, 0};
    if (!XFORMOBJ_bApplyXform(pxo, iMode, 1, &in, &out)) out = {0, 0};
    return out;
  }
  POINTL F(LONG x, LONG y) const { return Map(XF_LTOFX, x, y); }
  POINTL L(LONG x, LONG y) const { return Map(XF_LTOL, x, y); }
};

// Character k of the family name of a metrics block; 0 past its end or
// outside the block's cjThis bytes.
WCHAR FamilyChar(const IFIMETRICS *pifi, ULONG k) {
  if (pifi->dpwszFamilyName <= 0) return 0;
  const ULONG at = ULONG(pifi->dpwszFamilyName) + 2 * k;
  if (at + 2 > pifi->cjThis) return 0;
  WCHAR c;
  memcpy(&c, reinterpret_cast<const BYTE *>(pifi) + at, 2);
  return c;
}

// Whether two metrics blocks name the same family (UTF-16, exactly).
bool SameFamily(const IFIMETRICS *a, const IFIMETRICS *b) {
  for (ULONG k = 0;; ++k) {
    const WCHAR ca = FamilyChar(a, k);
    if (ca != FamilyChar(b, k)) return false;
    if (!ca) return true;
  }
}

void FillDeviceMetrics(const PDEV *pPdev, const IFIMETRICS &ifi, const Mapper &m, FD_DEVICEMETRICS *pdm) {
  const bool dbcs = ifi.jWinCharSet == 128;
  const bool fixed = ifi.jWinPitchAndFamily & 1;
  const bool dbcsFixed = ifi.flInfo & FM_INFO_DBCS_FIXED_PITCH;
  const BYTE pf = ifi.jWinPitchAndFamily;
  const LONG upem = ifi.fwdUnitsPerEm;
  const LONG top = ifi.rclFontBox.top, bottom = ifi.rclFontBox.bottom;

  pdm->flRealizedType = 0;
  POINTL base = m.F(upem, 0);
  int64_t n = Length(base);
  pdm->pteBase = n ? POINTE{FLOATL(double(base.x) / n), FLOATL(double(base.y) / n)} : POINTE{0, 0};
  POINTL side = m.F(0, -upem);
  n = Length(side);
  pdm->pteSide = n ? POINTE{FLOATL(double(side.x) / n), FLOATL(double(side.y) / n)} : POINTE{0, 0};
  const int64_t em = n >> 4;
  const int64_t nResoV = pPdev->nResoV;
  const uint64_t points = nResoV > 0 ? uint64_t(em) * 72 / uint64_t(nResoV) : 0;

  int64_t lineSpacing;
  if (pf & 0x10)
    lineSpacing = 2;
  else if ((pf & 0xF0) == 0x20)
    lineSpacing = points <= 12 ? 2 : points == 13 ? 3 : 4;
  else
    lineSpacing = int64_t(points * 196 / 1000);

  int64_t extLeading = 0;
  if (top - bottom >= 1000 && !fixed && !dbcsFixed) {
    extLeading = ((lineSpacing * nResoV * 2 / 9) & ~int64_t(15)) - 16 * ((int64_t(top) - bottom - 1000) * em / 1000);
    if (extLeading < 0) extLeading = 0;
  }
  pdm->lNonLinearExtLeading = LONG(extLeading);
  if (fixed || (dbcs && dbcsFixed)) pdm->lNonLinearIntLeading = 0;

  pdm->cxMax = ULONG(Length(m.L(ifi.fwdMaxCharInc, 0)));
  const bool constantWidth = dbcs ? (ifi.flInfo & FM_INFO_CONSTANT_WIDTH) != 0 : fixed;
  pdm->lD = constantWidth ? LONG(pdm->cxMax) : 0;
  pdm->fxMaxAscender = RoundFix(Length(m.F(0, top)));
  int64_t d = bottom < 0 ? -int64_t(bottom) : bottom;
  if (fixed && !(dbcs && dbcsFixed)) {
    d = d + 1000 + (int64_t(bottom) - top);
    if (d < 0) d = 0;
  }
  pdm->fxMaxDescender = RoundFix(Length(m.F(0, LONG(d))));
  pdm->ptlUnderline1 = m.L(0, -ifi.fwdUnderscorePosition);
  pdm->ptlStrikeOut = m.L(0, -ifi.fwdStrikeoutPosition);
  pdm->ptlULThickness = m.L(0, ifi.fwdUnderscoreSize);
  pdm->ptlSOThickness = pdm->ptlULThickness;
}

void FillGlyphData(const DeviceFontEntry &entry, const Mapper &m, HGLYPH hg, GLYPHDATA *pgd) {
  const IFIMETRICS &ifi = *entry.pMetrics;
  int64_t w;
  if (hg < 256 && entry.pWidthTable) {
    const int64_t index = hg >= ifi.chFirstChar && hg <= ifi.chLastChar ? int64_t(hg) - ifi.chFirstChar
                                                                          : int64_t(ifi.chDefaultChar) - ifi.chFirstChar;
    w = index >= 0 && index < entry.cbWidthTable / 2 ? entry.pWidthTable[index] : 0;
  } else {
    w = (ifi.flInfo & FM_INFO_DBCS_FIXED_PITCH) ? ifi.fwdMaxCharInc : ifi.fwdAveCharWidth;
  }
  const LONG top = ifi.rclFontBox.top, bottom = ifi.rclFontBox.bottom;
  FIX inkBottom = RoundFix(Length(m.F(0, bottom)));
  FIX inkTop = RoundFix(Length(m.F(0, top)));
  pgd->fxInkBottom = bottom < 0 ? -inkBottom : inkBottom;
  pgd->fxInkTop = top < 0 ? -inkTop : inkTop;
  const POINTL t = m.F(0x1000, 0);
  const int64_t n = Length(t);
  pgd->fxD = pgd->fxAB = RoundFix((n * w) >> 12);
  pgd->fxA = 0;
  pgd->hg = hg;
  pgd->ptqD.x.u.LowPart = 0;
  pgd->ptqD.x.u.HighPart = RoundFix((int64_t(t.x) * w) >> 12);
  pgd->ptqD.y.u.LowPart = 0;
  pgd->ptqD.y.u.HighPart = RoundFix((int64_t(t.y) * w) >> 12);
}

}  // namespace

LONG Font_QueryDeviceFontData(PDEV *pPdev, FONTOBJ *pfo, ULONG iMode, HGLYPH hg, GLYPHDATA *pgd, PVOID pv,
                              ULONG cjSize) {
  if (!pfo) return LONG(FD_ERROR);
  const DeviceFontEntry *pEntry = Font_GetDeviceFont(pPdev, pfo->iFace);
  if (!pEntry) return LONG(FD_ERROR);
  XFORMOBJ *pxo = FONTOBJ_pxoGetXform(pfo);
  const IFIMETRICS *pifiFont = FONTOBJ_pifi(pfo);
  if (!pxo || !pifiFont) return LONG(FD_ERROR);
  bool known = false;
  for (int i = 0; i < pPdev->nDeviceFontTableSize && !known; ++i)
    known = pPdev->pDeviceFonts[i].pMetrics && SameFamily(pPdev->pDeviceFonts[i].pMetrics, pifiFont);
  if (!known || !pEntry->pMetrics) return LONG(FD_ERROR);
  const Mapper m{pxo};

  switch (iMode) {
    case QFD_MAXEXTENTS:
      if (!pv) return sizeof(FD_DEVICEMETRICS);
      if (cjSize < sizeof(FD_DEVICEMETRICS)) return LONG(FD_ERROR);
      FillDeviceMetrics(pPdev, *pEntry->pMetrics, m, static_cast<FD_DEVICEMETRICS *>(pv));
      return sizeof(FD_DEVICEMETRICS);
    case QFD_GLYPHANDBITMAP:
      if (pgd) FillGlyphData(*pEntry, m, hg, pgd);
      return 0;
    default: return LONG(FD_ERROR);
  }
}

extern "C" PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR *pid) {
  if (pid) *pid = 0;
  PDEV *pPdev = CheckedPdev(dhpdev);
  if (!pPdev) return InvalidParameter<PIFIMETRICS>(nullptr);
  const DeviceFontEntry *pEntry = Font_GetDeviceFont(pPdev, iFace);
  return pEntry ? pEntry->pMetrics : nullptr;
}

extern "C" PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR *pid) {
  if (pid) *pid = 0;
  PDEV *pPdev = CheckedPdev(dhpdev);
  if (!pPdev) return InvalidParameter<PVOID>(nullptr);
  if (iMode != QFT_GLYPHSET) return nullptr;
  const DeviceFontEntry *pEntry = Font_GetDeviceFont(pPdev, iFace);
  return pEntry ? pEntry->pGlyphSet : nullptr;
}

extern "C" LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ *pfo, ULONG iMode, HGLYPH hg, GLYPHDATA *pgd, PVOID pv,
                                 ULONG cjSize) {
  PDEV *pPdev = CheckedPdev(dhpdev);
  if (!pPdev) return InvalidParameter<LONG>(static_cast<LONG>(FD_ERROR));
  return Font_QueryDeviceFontData(pPdev, pfo, iMode, hg, pgd, pv, cjSize);
}

extern "C" void DrvDestroyFont(FONTOBJ *pfo) {
  if (!pfo || !pfo->pvConsumer) return;
  // A cache whose tables were never read goes too: the font object does.
  auto *pCache = static_cast<TrueTypeFontCache *>(pfo->pvConsumer);
  if (pCache->pCmap) EngFreeMem(pCache->pCmap);
  EngFreeMem(pCache);
  pfo->pvConsumer = nullptr;
}

extern "C" LONG DrvQueryTrueTypeOutline(DHPDEV dhpdev, FONTOBJ *, HGLYPH, BOOL, GLYPHDATA *, ULONG, TTPOLYGONHEADER *) {
  if (!CheckedPdev(dhpdev)) return InvalidParameter<LONG>(static_cast<LONG>(FD_ERROR));
  return 0;
}
