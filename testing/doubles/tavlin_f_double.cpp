// A stand-in for the font library in tests of the libraries that read its
// font list. The fonts are the ';'-separated names in the environment
// variable TAVLIN_TEST_FONTS (font number = position + 1); InitXLFontData
// fails when TAVLIN_TEST_FONTS_FAIL is set.
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <win/windows.h>

namespace {
std::vector<std::u16string> g_fonts;
bool g_built = false;
}  // namespace

extern "C" DECLSPEC_EXPORT BOOL InitXLFontData(int) {
  if (getenv("TAVLIN_TEST_FONTS_FAIL")) return FALSE;
  g_fonts.clear();
  const char *pszList = getenv("TAVLIN_TEST_FONTS");
  std::string list = pszList ? pszList : "";
  size_t start = 0;
  while (start <= list.size() && !list.empty()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    g_fonts.emplace_back(name.begin(), name.end());  // ASCII names
    start = end + 1;
  }
  g_built = true;
  return TRUE;
}

extern "C" DECLSPEC_EXPORT int16_t GetXLFontCount() { return g_built ? static_cast<int16_t>(g_fonts.size()) : 0; }

extern "C" DECLSPEC_EXPORT BOOL GetXLFontData(UINT index, int16_t *pnNumber, void *pName, DWORD cbName,
                                              int16_t *pnKind) {
  if (!g_built || index >= g_fonts.size()) return FALSE;
  if (pnNumber) *pnNumber = static_cast<int16_t>(index + 1);
  if (pName) {
    char entry[64] = {};
    memcpy(entry, g_fonts[index].c_str(), std::min<size_t>(g_fonts[index].size() * 2, sizeof(entry)));
    memcpy(pName, entry, std::min<DWORD>(cbName, sizeof(entry)));
  }
  if (pnKind) *pnKind = 0;
  return TRUE;
}

extern "C" DECLSPEC_EXPORT void TermXLFontData() {
  g_fonts.clear();
  g_built = false;
}
