// The model's language tag and the printer's driver name, which presets and
// settings files store with the settings.
#include <win/strsafe.h>
#include <win/winspool.h>

#include <cstring>

#include "dproc.h"
#include "ui_queries.h"

namespace {

struct LanguageTag {
  LANGID wLangId;
  const char *pszTag;
};

// Searched in this order.
constexpr LanguageTag kLanguageTags[] = {
    {0x0009, "EN"}, {0x0409, "EN-US"}, {0x0809, "EN-GB"}, {0x000C, "FR"},    {0x0007, "DE"}, {0x0010, "IT"},
    {0x000A, "ES"}, {0x0011, "JA"},    {0x0804, "ZH-CN"}, {0x0404, "ZH-TW"}, {0x0012, "KO"}, {0x0005, "CS"},
    {0x000D, "HE"}, {0x000E, "HU"},    {0x0015, "PL"},    {0x0016, "PT"},    {0x0019, "RU"}, {0x001B, "SK"},
    {0x0001, "AR"}, {0x0006, "DA"},    {0x001D, "SV"},    {0x000B, "FI"},    {0x0014, "NO"}, {0x0013, "NL"},
    {0x0018, "RO"}, {0x001F, "TR"},    {0x0008, "EL"},    {0x0027, "LT"},    {0x0025, "ET"}, {0x0026, "LV"},
    {0x0024, "SL"}, {0x0022, "UK"},    {0x001A, "HR"},    {0x003E, "MS"},    {0x0021, "ID"}, {0x001E, "TH"},
    {0x002A, "VI"}, {0x0020, "UR"},    {0x0039, "HI"},    {0x0050, "MN"},    {0x0036, "AF"}, {0x0003, "CA"},
    {0x0029, "FA"}, {0x0023, "BE"},    {0x0002, "BG"},    {0x003A, "MT"},
};
static_assert(sizeof(kLanguageTags) / sizeof(kLanguageTags[0]) == 46);

}  // namespace

LPCWSTR Dev_GetLanguageTag() {
  const int32_t nCountry = g_pDeviceModel ? g_pDeviceModel->Country : 0;
  char szTag[UI_LANGUAGE_TAG_CCH] = {};
  for (const LanguageTag &entry : kLanguageTags)
    if (entry.wLangId == nCountry) {
      StringCchCopyA(szTag, sizeof(szTag), entry.pszTag);
      break;
    }
  if (!szTag[0]) StringCchPrintfA(szTag, sizeof(szTag), "%04x", static_cast<unsigned>(nCountry));
  for (char *p = szTag; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  memset(g_UiModule.szLanguageTag, 0, sizeof(g_UiModule.szLanguageTag));
  MultiByteToWideChar(CP_ACP, 0, szTag, -1, g_UiModule.szLanguageTag, UI_LANGUAGE_TAG_CCH - 1);
  return g_UiModule.szLanguageTag;
}

LPCWSTR Dev_GetDriverName(HANDLE hPrinter) {
  WCHAR *pszName = g_UiModule.szDriverName;
  memset(pszName, 0, sizeof(g_UiModule.szDriverName));
  DWORD cbNeeded = 0;
  if (GetPrinterDriverW(hPrinter, nullptr, 1, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      cbNeeded < sizeof(DRIVER_INFO_1W))
    return pszName;
  auto *pBlock = static_cast<BYTE *>(LocalAlloc(LPTR, cbNeeded));
  if (!pBlock) return pszName;
  if (GetPrinterDriverW(hPrinter, nullptr, 1, pBlock, cbNeeded, &cbNeeded)) {
    DRIVER_INFO_1W info;
    memcpy(&info, pBlock, sizeof(info));
    if (info.pName) lstrcpynW(pszName, info.pName, UI_DRIVER_NAME_CCH);
  }
  LocalFree(pBlock);
  return pszName;
}
