// The device-font table of a device record: the printer's resident fonts,
// built at enable from the font library's type-259 resources and the
// Shift-JIS glyph set.
#include "text/device_fonts.h"

#include <cstring>

#include "pdev.h"

namespace {

// A resource's bytes; every read is checked against its size.
struct ResourceBytes {
  const BYTE *p = nullptr;
  ULONG size = 0;

  bool Has(ULONG at, ULONG n) const { return at <= size && n <= size - at; }
  uint32_t U32(ULONG at) const {
    if (!Has(at, 4)) return 0;
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24;
  }
  uint16_t U16(ULONG at) const { return Has(at, 2) ? uint16_t(p[at] | p[at + 1] << 8) : 0; }
};

ResourceBytes FindDeviceFontResource(HANDLE hModule, int nId) {
  ResourceBytes r;
  if (!hModule) return r;
  ULONG size = 0;
  r.p = static_cast<const BYTE *>(EngFindResource(hModule, nId, XL_RT_DEVFONT, &size));
  r.size = r.p ? size : 0;
  return r;
}

// The named "GLYPHSET" resource. The engine's resource service takes numeric
// types only; the data module it opened is a module of the loader, whose
// resource directory also answers named types.
ResourceBytes FindGlyphSetResource(HANDLE hModule) {
  ResourceBytes r;
  if (!hModule) return r;
  HMODULE module = reinterpret_cast<HMODULE>(hModule);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), u"" XL_RT_GLYPHSET);
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  if (!data) return r;
  r.p = static_cast<const BYTE *>(LockResource(data));
  r.size = r.p ? SizeofResource(module, res) : 0;
  return r;
}

bool IsFixedPitch(const IFIMETRICS *pifi) { return (pifi->jWinPitchAndFamily & 0x0F) == 1; }

// Masks every character of the string at dp in the metrics block to its low
// 12 bits (symbol fonts keep their names in the U+F0xx area).
void MaskName(IFIMETRICS *pifi, PTRDIFF dp) {
  if (dp <= 0) return;
  BYTE *p = reinterpret_cast<BYTE *>(pifi);
  for (ULONG at = ULONG(dp); at + 2 <= pifi->cjThis; at += 2) {
    WCHAR c;
    memcpy(&c, p + at, 2);
    if (!c) break;
    c &= 0x0FFF;
    memcpy(p + at, &c, 2);
  }
}

void PatchMetrics(IFIMETRICS *pifi, ULONG cjBlock) {
  pifi->cjThis = cjBlock;
  const bool fixed = IsFixedPitch(pifi);
  if (!fixed)
    pifi->flInfo = 0x00082038;
  else if (pifi->jWinCharSet == 128)
    pifi->flInfo = 0x10482038;
  else
    pifi->flInfo = 0x00483038;
  if (pifi->fsSelection == 0) pifi->fsSelection = FM_SEL_REGULAR;
  pifi->fsType = 2;
  pifi->ulPanoseCulture = 0;
  if (pifi->jWinCharSet == 2) {
    pifi->lCharBias = 0;
    MaskName(pifi, pifi->dpwszFamilyName);
    MaskName(pifi, pifi->dpwszStyleName);
    MaskName(pifi, pifi->dpwszFaceName);
    MaskName(pifi, pifi->dpwszUniqueName);
  }
  PANOSE panose{};
  panose.bSerifStyle = (pifi->jWinPitchAndFamily & 0xF0) == 0x20 ? 11 : 0;
  panose.bWeight = BYTE(pifi->usWinWeight / 100 + 1);
  panose.bProportion = fixed ? 9 : 0;
  pifi->panose = panose;
}

// The Shift-JIS glyph set holds some thousands of handles and is the same for
// every Japanese font of a table: the fonts share one, which lives while an
// entry holds it. Its count sits before it, in the same allocation.
struct SharedGlyphSetHeader {
  LONG cRefs;
  LONG reserved;  // keeps the set after it aligned for its pointers
};
static_assert(sizeof(SharedGlyphSetHeader) % alignof(FD_GLYPHSET) == 0);

SharedGlyphSetHeader *HeaderOf(const FD_GLYPHSET *pSet) {
  return reinterpret_cast<SharedGlyphSetHeader *>(
      const_cast<BYTE *>(reinterpret_cast<const BYTE *>(pSet)) - sizeof(SharedGlyphSetHeader));
}

FD_GLYPHSET *HoldSharedGlyphSet(const FD_GLYPHSET *pSet) {
  ++HeaderOf(pSet)->cRefs;
  return const_cast<FD_GLYPHSET *>(pSet);
}

void ReleaseSharedGlyphSet(FD_GLYPHSET *pSet) {
  SharedGlyphSetHeader *pHeader = HeaderOf(pSet);
  if (--pHeader->cRefs == 0) EngFreeMem(pHeader);
}

// The engine's glyph set of the Shift-JIS fonts from the "GLYPHSET" image:
// runs of UTF-16 characters, each with its handles (code page 932 codes) in
// one array after the runs; a shared set held once. Null when the image is
// missing or malformed.
FD_GLYPHSET *BuildShiftJisGlyphSet(HANDLE hModule) {
  const ResourceBytes r = FindGlyphSetResource(hModule);
  if (!r.Has(0, 16)) return nullptr;
  const ULONG cRuns = r.U32(12);
  if (cRuns == 0 || cRuns > 0xFFFF || !r.Has(16, 8 * cRuns)) return nullptr;
  const ULONG dpHandles = 16 + 8 * cRuns;
  // The runs lie inside (checked above): they are read without a test each.
  const BYTE *pRunBytes = r.p + 16;
  uint64_t cAllHandles = 0;
  for (ULONG i = 0; i < cRuns; ++i) cAllHandles += pRunBytes[8 * i + 2] | pRunBytes[8 * i + 3] << 8;
  if (dpHandles > r.size || cAllHandles > (r.size - dpHandles) / 4) return nullptr;
  const ULONG cHandles = ULONG(cAllHandles);

  const ULONG cjRuns = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * cRuns;
  const ULONG cjSet = cjRuns + sizeof(HGLYPH) * cHandles;
  auto *pHeader =
      static_cast<SharedGlyphSetHeader *>(EngAllocMem(FL_ZERO_MEMORY, sizeof(SharedGlyphSetHeader) + cjSet, 0));
  if (!pHeader) return nullptr;
  pHeader->cRefs = 1;
  auto *pSet = reinterpret_cast<FD_GLYPHSET *>(pHeader + 1);
  pSet->cjThis = cjSet;
  pSet->flAccel = GS_UNICODE_HANDLES;
  pSet->cGlyphsSupported = r.U32(8);
  pSet->cRuns = cRuns;
  HGLYPH *phg = reinterpret_cast<HGLYPH *>(reinterpret_cast<BYTE *>(pSet) + cjRuns);
  // The handles lie inside (checked above): read without a test per handle.
  const BYTE *pSrc = r.p + dpHandles;
  for (ULONG k = 0; k < cHandles; ++k, pSrc += 4)
    phg[k] = pSrc[0] | pSrc[1] << 8 | pSrc[2] << 16 | uint32_t(pSrc[3]) << 24;
  WCRUN *pRun = pSet->awcrun;
  for (ULONG i = 0; i < cRuns; ++i, ++pRun) {
    pRun->wcLow = WCHAR(pRunBytes[8 * i] | pRunBytes[8 * i + 1] << 8);
    pRun->cGlyphs = USHORT(pRunBytes[8 * i + 2] | pRunBytes[8 * i + 3] << 8);
    pRun->phg = phg;
    phg += pRun->cGlyphs;
  }
  return pSet;
}

int FillDeviceFontEntry(HANDLE hFontModule, DeviceFontEntry *pEntry, int nIndex, const BYTE *pResource,
                        ULONG cbResource, const FD_GLYPHSET *pShiftJisModel);
void FillDeviceFonts(PDEV *pPdev);

uint16_t SymbolSetOf(int nIndex) {
  if (nIndex >= 76 && nIndex <= 83) return XL_SYMSET_SYMBOL;
  if (nIndex >= 100 && nIndex <= 103) return XL_SYMSET_WINGDINGS;
  if (nIndex >= 108 && nIndex <= 111) return XL_SYMSET_DINGBATS;
  if (nIndex >= 112 && nIndex <= 127) return XL_SYMSET_JAPANESE;
  return XL_SYMSET_WIN_LATIN1;
}

}  // namespace

int Font_LoadDeviceFont(PDEV *pPdev, DeviceFontEntry *pEntry, int nIndex) {
  const ResourceBytes r = FindDeviceFontResource(pPdev->hFontModule, nIndex + 1);
  if (!r.p) return 0;
  return Font_FillDeviceFontEntry(pPdev->hFontModule, pEntry, nIndex, r.p, r.size);
}

int Font_FillDeviceFontEntry(HANDLE hFontModule, DeviceFontEntry *pEntry, int nIndex, const BYTE *pResource,
                             ULONG cbResource) {
  return FillDeviceFontEntry(hFontModule, pEntry, nIndex, pResource, cbResource, nullptr);
}

namespace {

// pShiftJisModel: a Shift-JIS glyph set already built from hFontModule's
// image, shared instead of building it again; null: built here.
int FillDeviceFontEntry(HANDLE hFontModule, DeviceFontEntry *pEntry, int nIndex, const BYTE *pResource,
                        ULONG cbResource, const FD_GLYPHSET *pShiftJisModel) {
  ResourceBytes r;
  r.p = pResource;
  r.size = pResource ? cbResource : 0;
  // Header words 2, 3 and 5 and the metrics block must lie inside.
  const ULONG dpMetrics = r.U32(8);
  if (!r.Has(0, 24) || !r.Has(dpMetrics, 4)) return 0;
  const ULONG cjMetrics = r.U32(dpMetrics);
  if (cjMetrics < sizeof(IFIMETRICS) || !r.Has(dpMetrics, cjMetrics)) return 0;

  auto *pifi = static_cast<IFIMETRICS *>(EngAllocMem(FL_ZERO_MEMORY, cjMetrics, 0));
  if (!pifi) return 1;
  memcpy(pifi, r.p + dpMetrics, cjMetrics);
  PatchMetrics(pifi, cjMetrics);
  pEntry->pMetrics = pifi;
  const bool fixed = IsFixedPitch(pifi);

  pEntry->bSharedGlyphSet = 0;
  switch (pifi->jWinCharSet) {
    case 0:
    case 2: pEntry->pGlyphSet = EngComputeGlyphSet(0, 0, 256); break;
    case 128:
      pEntry->pGlyphSet = pShiftJisModel ? HoldSharedGlyphSet(pShiftJisModel) : BuildShiftJisGlyphSet(hFontModule);
      pEntry->bSharedGlyphSet = pEntry->pGlyphSet != nullptr;
      break;
    default: break;
  }

  // The width table holds one entry per character and one more; what the
  // resource does not hold of it stays 0.
  if (!fixed && pifi->chLastChar >= pifi->chFirstChar) {
    const ULONG cbWidths = (ULONG(pifi->chLastChar) - pifi->chFirstChar + 2) * 2;
    pEntry->cbWidthTable = uint16_t(cbWidths);
    if (!pEntry->pWidthTable) pEntry->pWidthTable = static_cast<uint16_t *>(EngAllocMem(FL_ZERO_MEMORY, cbWidths, 0));
    const ULONG dpWidths = r.U32(20);
    if (pEntry->pWidthTable && dpWidths && dpWidths < r.size)
      memcpy(pEntry->pWidthTable, r.p + dpWidths, cbWidths < r.size - dpWidths ? cbWidths : r.size - dpWidths);
  }

  // The selection record: name length k at 4, k bytes of name from 6 (the
  // 16-byte font name, then " B", "  I" or " BI" for simulated styles). The
  // simulation letters count only inside the name and the resource.
  memset(pEntry->szName, 0, sizeof(pEntry->szName));
  const ULONG dpSelect = r.U32(12);
  if (dpSelect && r.Has(dpSelect, XL_SELECT_NAME_OFFSET)) {
    const ULONG cbName = r.U16(dpSelect + 4);
    const ULONG dpName = dpSelect + XL_SELECT_NAME_OFFSET;
    ULONG cbCopy = cbName < XL_SELECT_NAME_SIZE ? cbName : XL_SELECT_NAME_SIZE;
    if (!r.Has(dpName, cbCopy)) cbCopy = r.size - dpName;
    memcpy(pEntry->szName, r.p + dpName, cbCopy);
    const int nVariant = nIndex % 4;
    auto letter = [&](ULONG at) -> BYTE {
      return at < XL_SELECT_NAME_OFFSET + cbName && r.Has(dpSelect + at, 1) ? r.p[dpSelect + at] : 0;
    };
    pEntry->bBoldSimulated = (nVariant == 1 || nVariant == 3) && letter(XL_SELECT_BOLD_OFFSET) == 'B';
    pEntry->bItalicSimulated = (nVariant == 2 || nVariant == 3) && letter(XL_SELECT_ITALIC_OFFSET) == 'I';
  }

  pEntry->wSymbolSet = SymbolSetOf(nIndex);
  return 1;
}

}  // namespace

void Font_PrepareDeviceFonts(PDEV *pPdev) {
  memset(pPdev->DeviceFontArea, 0, sizeof(pPdev->DeviceFontArea));
  pPdev->pDeviceFonts = nullptr;
  pPdev->nDeviceFontTableSize = 0;
  pPdev->bDeviceFontsPending = 0;
  const int nCount = pPdev->Settings.DriverDM.OemDev.byDeviceFontCount;
  pPdev->nDeviceFontCount = nCount;
  if (nCount == 0) return;
  auto *pTable = static_cast<DeviceFontEntry *>(EngAllocMem(FL_ZERO_MEMORY, nCount * sizeof(DeviceFontEntry), 0));
  if (!pTable) return;
  pPdev->pDeviceFonts = pTable;
  pPdev->nDeviceFontTableSize = nCount;
  pPdev->bDeviceFontsPending = 1;
}

void Font_LoadDeviceFonts(PDEV *pPdev) {
  Font_PrepareDeviceFonts(pPdev);
  FillDeviceFonts(pPdev);
}

namespace {

void FillDeviceFonts(PDEV *pPdev) {
  if (!pPdev->bDeviceFontsPending) return;
  pPdev->bDeviceFontsPending = 0;
  DeviceFontEntry *pTable = pPdev->pDeviceFonts;
  const int nCount = pPdev->nDeviceFontTableSize;
  const FD_GLYPHSET *pShiftJis = nullptr;
  for (int i = 0; i < nCount; ++i) {
    DeviceFontEntry *pEntry = &pTable[i];
    const ResourceBytes r = FindDeviceFontResource(pPdev->hFontModule, i + 1);
    if (!r.p) continue;
    FillDeviceFontEntry(pPdev->hFontModule, pEntry, i, r.p, r.size, pShiftJis);
    if (!pShiftJis && pEntry->pMetrics && pEntry->pMetrics->jWinCharSet == 128) pShiftJis = pEntry->pGlyphSet;
  }
}

}  // namespace

void Font_FreeDeviceFontEntry(DeviceFontEntry *pEntry) {
  EngFreeMem(pEntry->pWidthTable);
  pEntry->pWidthTable = nullptr;
  pEntry->cbWidthTable = 0;
  if (pEntry->bSharedGlyphSet && pEntry->pGlyphSet)
    ReleaseSharedGlyphSet(pEntry->pGlyphSet);
  else
    EngFreeMem(pEntry->pGlyphSet);
  pEntry->pGlyphSet = nullptr;
  pEntry->bSharedGlyphSet = 0;
  EngFreeMem(pEntry->pMetrics);
  pEntry->pMetrics = nullptr;
}

void Font_FreeDeviceFonts(PDEV *pPdev) {
  DeviceFontEntry *pTable = pPdev->pDeviceFonts;
  if (pTable) {
    for (int i = 0; i < pPdev->nDeviceFontTableSize; ++i) Font_FreeDeviceFontEntry(&pTable[i]);
    EngFreeMem(pTable);
  }
  pPdev->pDeviceFonts = nullptr;
  pPdev->nDeviceFontTableSize = 0;
  pPdev->bDeviceFontsPending = 0;
}

DeviceFontEntry *Font_GetDeviceFont(PDEV *pPdev, ULONG iFace) {
  if (!pPdev || !pPdev->pDeviceFonts || iFace == 0) return nullptr;
  FillDeviceFonts(pPdev);
  if (iFace > pPdev->Settings.DriverDM.OemDev.byDeviceFontCount) return nullptr;
  if (iFace > ULONG(pPdev->nDeviceFontTableSize)) return nullptr;
  return &pPdev->pDeviceFonts[iFace - 1];
}
