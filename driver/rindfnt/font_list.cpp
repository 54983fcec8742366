// The device-font list of the font library: the printer's resident font
// families, built on request and kept until it is terminated.
//
// The library carries no font resources yet: the list cannot be built, and
// callers keep what they use without it (the built-in font substitution
// table of the default settings, for one).
#include <algorithm>
#include <cstring>

#include <win/windows.h>

namespace {

#define XLFONT_NAME_SIZE 64  // 32 UTF-16 or narrow characters, not terminated when full

// One family of the list.
struct XLFontEntry {
  uint16_t nFamily;  // 1 for resources 1-4, 2 for 5-8 ...
  BYTE Name[XLFONT_NAME_SIZE];
  uint16_t nCharSet;  // 0 ANSI, 2 symbol, 128 Shift-JIS
};

HMODULE g_hModule = nullptr;
XLFontEntry *g_pEntries = nullptr;
uint16_t g_nEntries = 0;

}  // namespace

extern "C" DECLSPEC_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) g_hModule = hInstance;
  return TRUE;
}

// Builds the family list (flag 0: names of the device-font metrics, else the
// printer font metrics' face names) from the font resources. 1 when the list
// was built, 0 when the resources cannot be had: without any, the previous
// list (empty for a fresh module) stays.
extern "C" DECLSPEC_EXPORT BOOL InitXLFontData(int) { return FALSE; }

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

extern "C" DECLSPEC_EXPORT void TermXLFontData() {
  if (g_pEntries) GlobalFree(g_pEntries);
  g_pEntries = nullptr;
  g_nEntries = 0;
}
