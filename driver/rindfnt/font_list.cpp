// The device-font list of the font library: the printer's resident font
// families, built on request from the library's own font resources and kept
// until it is terminated. Families the device description hides (section
// "XLUserDeviceFont" of TAVLIN_D.XDT beside the library) are left out; their
// numbers are skipped, not reused.
//
// Every resource is read within its size: a resource too short for the
// offsets and names it holds counts as one that cannot be loaded.
#include <algorithm>
#include <cstring>

#include <win/windows.h>

#include "module_path.h"
#include "xdt_reader.h"
#include "xl_font_resources.h"

namespace {

#define XLFONT_NAME_SIZE 64     // 32 UTF-16 or narrow characters, not terminated when full
#define XLFONT_FILTER_ROW 36    // family name of 32 narrow characters, int32 enable flag
#define XLFONT_FILTER_NAME 32

// One family of the list.
struct XLFontEntry {
  uint16_t nFamily;  // 1 for resources 1-4, 2 for 5-8 ...
  BYTE Name[XLFONT_NAME_SIZE];
  uint16_t nCharSet;  // 0 ANSI, 2 symbol, 128 Shift-JIS
};

HMODULE g_hModule = nullptr;
XLFontEntry *g_pEntries = nullptr;
uint16_t g_nEntries = 0;
BYTE *g_pFilter = nullptr;  // rows of XLFONT_FILTER_ROW bytes
DWORD g_nFilterRows = 0;

// Reads the filter rows of TAVLIN_D.XDT beside the library. FALSE when the
// file cannot be opened or the rows cannot be held; without the section no
// filter is loaded (and TRUE is returned).
BOOL LoadFilter() {
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(g_hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return FALSE;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return FALSE;
  BOOL bResult = TRUE;
  XdtDescriptor desc = {};
  if (Xdt_OpenSection(pFile, "XLUserDeviceFont", nullptr, &desc)) {
    // The offset array cannot hold more entries than the file has room for.
    const DWORD nRows = Xdt_BoundCount(pFile, desc.dwItemTable, sizeof(int32_t), desc.dwCount);
    BYTE *pRows = nRows ? static_cast<BYTE *>(GlobalAlloc(GPTR, SIZE_T(nRows) * XLFONT_FILTER_ROW)) : nullptr;
    if (nRows && !pRows) {
      bResult = FALSE;
    } else {
      for (DWORD i = 0; i < nRows; ++i) {
        int32_t nOffset = 0;
        // A row outside the file stays zero: an empty name matches no family.
        if (Xdt_ReadInt32(pFile, desc.dwItemTable + 4 * i, &nOffset) && nOffset > 0)
          Xdt_ReadBlock(pFile, DWORD(nOffset), XLFONT_FILTER_ROW, pRows + SIZE_T(i) * XLFONT_FILTER_ROW);
      }
      g_pFilter = pRows;
      g_nFilterRows = nRows;
    }
  }
  Xdt_Close(pFile);
  return bResult;
}

// Whether the filter lets a family through: the first row naming it (case
// ignored) decides; a family no row names, or any family without a filter,
// is listed.
BOOL FilterAllows(const char *pszName) {
  if (!pszName) return FALSE;
  if (!g_pFilter) return TRUE;
  for (DWORD i = 0; i < g_nFilterRows; ++i) {
    const BYTE *pRow = g_pFilter + SIZE_T(i) * XLFONT_FILTER_ROW;
    char szRow[XLFONT_FILTER_NAME + 1] = {};
    memcpy(szRow, pRow, XLFONT_FILTER_NAME);
    if (!Xdt_NameEquals(szRow, pszName)) continue;
    int32_t nEnable;
    memcpy(&nEnable, pRow + XLFONT_FILTER_NAME, sizeof nEnable);
    return nEnable != 0;
  }
  return TRUE;
}

DWORD ReadU32(const BYTE *p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// The bytes of resource id of a numeric type, found already (hInfo) or
// looked up here; FALSE when it is missing.
BOOL GetResource(HRSRC hInfo, WORD wType, WORD wId, const BYTE **ppData, DWORD *pcbData) {
  if (!hInfo) hInfo = FindResourceW(g_hModule, MAKEINTRESOURCEW(wId), MAKEINTRESOURCEW(wType));
  if (!hInfo) return FALSE;
  HGLOBAL hData = LoadResource(g_hModule, hInfo);
  const BYTE *pData = hData ? static_cast<const BYTE *>(LockResource(hData)) : nullptr;
  if (!pData) return FALSE;
  *ppData = pData;
  *pcbData = SizeofResource(g_hModule, hInfo);
  return TRUE;
}

// Type 258: the face name at dfFace and dfCharSet. FALSE for a resource
// too short for them.
BOOL ReadPfmEntry(const BYTE *pData, DWORD cbData, XLFontEntry &entry, char *pszNarrow) {
  if (cbData < offsetof(XL_PFMHEADER, dfFace) + 4) return FALSE;
  const DWORD dpFace = ReadU32(pData + offsetof(XL_PFMHEADER, dfFace));
  if (dpFace >= cbData) return FALSE;
  const DWORD cchMax = std::min<DWORD>(cbData - dpFace, XLFONT_FILTER_NAME);
  DWORD cch = 0;
  while (cch < cchMax && pData[dpFace + cch]) ++cch;
  memcpy(entry.Name, pData + dpFace, cch);
  memcpy(pszNarrow, pData + dpFace, std::min<DWORD>(cch, XLFONT_FILTER_NAME - 1));
  entry.nCharSet = pData[offsetof(XL_PFMHEADER, dfCharSet)];
  return TRUE;
}

// Type 259: the family name of the IFIMETRICS (symbol names brought down from
// the U+F000 area) and jWinCharSet; the metrics are copied out first. FALSE
// for a resource whose metrics or name lie outside it, or without memory.
BOOL ReadDevFontEntry(const BYTE *pData, DWORD cbData, XLFontEntry &entry, char *pszNarrow) {
  if (cbData < offsetof(XL_DEVFONT_HEADER, dpSelect)) return FALSE;
  const DWORD dpIfi = ReadU32(pData + offsetof(XL_DEVFONT_HEADER, dpIfiMetrics));
  if (dpIfi > cbData || cbData - dpIfi < 4) return FALSE;
  const DWORD cjThis = ReadU32(pData + dpIfi);
  if (cjThis < offsetof(IFIMETRICS, jWinPitchAndFamily) || cjThis > cbData - dpIfi) return FALSE;
  // The metrics with their strings fit a buffer on the stack; larger ones
  // take a block of their own.
  BYTE abIfi[1024];
  BYTE *pIfi = cjThis <= sizeof abIfi ? abIfi : static_cast<BYTE *>(GlobalAlloc(GPTR, cjThis));
  if (!pIfi) return FALSE;
  memcpy(pIfi, pData + dpIfi, cjThis);
  const BYTE jCharSet = pIfi[offsetof(IFIMETRICS, jWinCharSet)];
  const DWORD dpName = ReadU32(pIfi + offsetof(IFIMETRICS, dpwszFamilyName));
  if (dpName >= cjThis) {
    if (pIfi != abIfi) GlobalFree(pIfi);
    return FALSE;
  }
  const DWORD cchMax = std::min<DWORD>((cjThis - dpName) / 2, XLFONT_NAME_SIZE / 2);
  WCHAR szName[XLFONT_NAME_SIZE / 2 + 1] = {};
  DWORD cch = 0;
  for (; cch < cchMax; ++cch) {
    WCHAR wc = WCHAR(pIfi[dpName + 2 * cch] | pIfi[dpName + 2 * cch + 1] << 8);
    if (!wc) break;
    if (jCharSet == 2) wc = WCHAR(wc & 0x0FFF);
    szName[cch] = wc;
  }
  if (pIfi != abIfi) GlobalFree(pIfi);
  for (DWORD i = 0; i < cch; ++i) entry.Name[2 * i] = BYTE(szName[i]), entry.Name[2 * i + 1] = BYTE(szName[i] >> 8);
  entry.nCharSet = jCharSet;
  // The filter compares the name in the ANSI code page, 31 characters at most.
  if (cch)
    WideCharToMultiByte(CP_ACP, 0, szName, int(std::min<DWORD>(cch, XLFONT_FILTER_NAME - 1)), pszNarrow,
                        XLFONT_FILTER_NAME - 1, nullptr, nullptr);
  pszNarrow[XLFONT_FILTER_NAME - 1] = 0;
  return TRUE;
}

}  // namespace

extern "C" DECLSPEC_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) g_hModule = hInstance;
  return TRUE;
}

// Builds the family list (flag 0: names of the device-font metrics, else the
// printer font metrics' face names) from the font resources. 1 when the list
// was built; 0 when TAVLIN_D.XDT cannot be opened, a resource cannot be
// loaded or memory cannot be had, and the previous list (empty for a fresh
// module) stays.
extern "C" DECLSPEC_EXPORT BOOL InitXLFontData(int flag) {
  if (!g_pFilter && !LoadFilter()) return FALSE;
  const WORD wType = flag ? XL_RT_PFM : XL_RT_DEVFONT;
  // The count finds the first resource of each family as it goes: the
  // families below read those without looking them up again.
  constexpr DWORD kKeptFamilies = 64;
  HRSRC ahFirst[kKeptFamilies] = {};
  DWORD nResources = 0;
  while (nResources < 0xFFFF) {
    HRSRC hInfo = FindResourceW(g_hModule, MAKEINTRESOURCEW(nResources + 1), MAKEINTRESOURCEW(wType));
    if (!hInfo) break;
    if (nResources % 4 == 0 && nResources / 4 < kKeptFamilies) ahFirst[nResources / 4] = hInfo;
    ++nResources;
  }
  const DWORD nSlots = (nResources + 3) / 4;
  XLFontEntry *pList = nSlots ? static_cast<XLFontEntry *>(GlobalAlloc(GPTR, nSlots * sizeof(XLFontEntry))) : nullptr;
  if (nSlots && !pList) return FALSE;
  DWORD nMade = 0;
  for (DWORD f = 1; 4 * f - 3 <= nResources && nMade < nSlots; ++f) {
    const BYTE *pData = nullptr;
    DWORD cbData = 0;
    const HRSRC hKnown = f <= kKeptFamilies ? ahFirst[f - 1] : nullptr;
    if (!GetResource(hKnown, wType, WORD(4 * f - 3), &pData, &cbData)) break;
    XLFontEntry entry = {};
    char szNarrow[XLFONT_FILTER_NAME] = {};
    const BOOL bRead = flag ? ReadPfmEntry(pData, cbData, entry, szNarrow)
                            : ReadDevFontEntry(pData, cbData, entry, szNarrow);
    if (!bRead) {
      GlobalFree(pList);
      return FALSE;
    }
    if (!FilterAllows(szNarrow)) continue;
    entry.nFamily = uint16_t(f);
    pList[nMade++] = entry;
  }
  if (g_pEntries) GlobalFree(g_pEntries);
  g_pEntries = pList;
  g_nEntries = uint16_t(nMade);
  return TRUE;
}

extern "C" DECLSPEC_EXPORT int16_t GetXLFontCount() { return static_cast<int16_t>(g_nEntries); }

// Entry `index` of the list: its family number, the first min(cbName, 64)
// bytes of its name and its character set; each destination may be null.
// 0, with nothing written, for an index at or past the count.
extern "C" DECLSPEC_EXPORT BOOL GetXLFontData(UINT index, int16_t *pnFamily, void *pName, DWORD cbName,
                                              int16_t *pnCharSet) {
  const uint16_t nIndex = static_cast<uint16_t>(index);
  if (!g_pEntries || nIndex >= g_nEntries) return FALSE;
  const XLFontEntry &entry = g_pEntries[nIndex];
  if (pnFamily) *pnFamily = static_cast<int16_t>(entry.nFamily);
  const size_t cbCopy = std::min<size_t>(static_cast<uint16_t>(cbName), XLFONT_NAME_SIZE);
  if (pName && cbCopy) memcpy(pName, entry.Name, cbCopy);
  if (pnCharSet) *pnCharSet = static_cast<int16_t>(entry.nCharSet);
  return TRUE;
}

// Frees the list and the filter: the module is as freshly loaded.
extern "C" DECLSPEC_EXPORT void TermXLFontData() {
  if (g_pEntries) GlobalFree(g_pEntries);
  g_pEntries = nullptr;
  g_nEntries = 0;
  if (g_pFilter) GlobalFree(g_pFilter);
  g_pFilter = nullptr;
  g_nFilterRows = 0;
}
