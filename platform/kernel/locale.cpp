// Locales: a small built-in table, the user/system/thread locale settings and
// GetLocaleInfo.
#include <cstring>

#include "internal.h"

namespace {

// Answers locale queries from a fixed table with one row per supported language and region,
// holding its names, codes, separators and code pages. A request passes through resolveLcid, which
// turns the default and invariant pseudo-identifiers into real ones from the shared settings, and
// then findRow, which matches on the language ID. localeValue picks the item, lookup strips the
// query flags and sets the last error, and copyLocaleValue applies Windows' buffer size protocol.
// Each thread may set its own locale, which counts only while the settings epoch it recorded is
// still current.
struct LocaleRow {
  LCID lcid;
  const char16_t *name;         // LOCALE_SNAME
  const char16_t *iso639;       // LOCALE_SISO639LANGNAME
  const char16_t *iso3166;      // LOCALE_SISO3166CTRYNAME
  const char16_t *abbrevLang;   // LOCALE_SABBREVLANGNAME
  const char16_t *engLanguage;  // LOCALE_SENGLANGUAGE
  const char16_t *engCountry;   // LOCALE_SENGCOUNTRY
  const char16_t *nativeLanguage;
  const char16_t *nativeCountry;
  DWORD country;      // LOCALE_ICOUNTRY
  DWORD measure;      // LOCALE_IMEASURE: 0 metric, 1 US
  DWORD paperSize;    // LOCALE_IPAPERSIZE: 1 letter, 9 A4
  DWORD ansiCodePage;
  DWORD oemCodePage;
  const char16_t *decimal;
  const char16_t *thousand;
  const char16_t *list;
};

// Each row gives its LCID, the string fields in LocaleRow's order, then country code, measure,
// paper size, ANSI and OEM code pages, and the decimal, thousand and list separators.
constexpr LocaleRow kLocales[] = {
    {0x0409, u"en-US", u"en", u"US", u"ENU", u"English", u"United States", u"English", u"United States", 1, 1, 1,
     1252, 437, u".", u",", u","},
    {0x1009, u"en-CA", u"en", u"CA", u"ENC", u"English", u"Canada", u"English", u"Canada", 2, 0, 1, 1252, 850, u".",
     u",", u","},
    {0x0809, u"en-GB", u"en", u"GB", u"ENG", u"English", u"United Kingdom", u"English", u"United Kingdom", 44, 0, 9,
     1252, 850, u".", u",", u","},
    {0x0C09, u"en-AU", u"en", u"AU", u"ENA", u"English", u"Australia", u"English", u"Australia", 61, 0, 9, 1252, 850,
     u".", u",", u","},
    {0x0407, u"de-DE", u"de", u"DE", u"DEU", u"German", u"Germany", u"Deutsch", u"Deutschland", 49, 0, 9, 1252, 850,
     u",", u".", u";"},
    {0x040C, u"fr-FR", u"fr", u"FR", u"FRA", u"French", u"France", u"fran\u00E7ais", u"France", 33, 0, 9, 1252, 850,
     u",", u"\u00A0", u";"},
    {0x0410, u"it-IT", u"it", u"IT", u"ITA", u"Italian", u"Italy", u"italiano", u"Italia", 39, 0, 9, 1252, 850, u",",
     u".", u";"},
    {0x0C0A, u"es-ES", u"es", u"ES", u"ESN", u"Spanish", u"Spain", u"espa\u00F1ol", u"Espa\u00F1a", 34, 0, 9, 1252,
     850, u",", u".", u";"},
    {0x080A, u"es-MX", u"es", u"MX", u"ESM", u"Spanish", u"Mexico", u"espa\u00F1ol", u"M\u00E9xico", 52, 0, 1, 1252,
     850, u".", u",", u","},
    {0x0413, u"nl-NL", u"nl", u"NL", u"NLD", u"Dutch", u"Netherlands", u"Nederlands", u"Nederland", 31, 0, 9, 1252,
     850, u",", u".", u";"},
    {0x0416, u"pt-BR", u"pt", u"BR", u"PTB", u"Portuguese", u"Brazil", u"portugu\u00EAs", u"Brasil", 55, 0, 9, 1252,
     850, u",", u".", u";"},
    {0x0411, u"ja-JP", u"ja", u"JP", u"JPN", u"Japanese", u"Japan", u"\u65E5\u672C\u8A9E", u"\u65E5\u672C", 81, 0, 9,
     932, 932, u".", u",", u","},
    {0x0412, u"ko-KR", u"ko", u"KR", u"KOR", u"Korean", u"Korea", u"\uD55C\uAD6D\uC5B4", u"\uB300\uD55C\uBBFC\uAD6D",
     82, 0, 9, 949, 949, u".", u",", u","},
    {0x0804, u"zh-CN", u"zh", u"CN", u"CHS", u"Chinese", u"China", u"\u4E2D\u6587", u"\u4E2D\u534E\u4EBA\u6C11\u5171\u548C\u56FD",
     86, 0, 9, 936, 936, u".", u",", u","},
    {0x0404, u"zh-TW", u"zh", u"TW", u"CHT", u"Chinese", u"Taiwan", u"\u4E2D\u6587", u"\u53F0\u7063", 886, 0, 9, 950,
     950, u".", u",", u","},
};

// Only the language ID of the LCID is compared, so sort bits are ignored. The first matching row
// is returned, or null for a language not in the table; for example 0x0411 finds ja-JP.
const LocaleRow *findRow(LCID lcid) {
  LANGID lang = LANGIDFROMLCID(lcid);
  for (const auto &row : kLocales)
    if (LANGIDFROMLCID(row.lcid) == lang) return &row;
  return nullptr;
}

// A thread locale set with SetThreadLocale; it lapses when the settings are
// reset or the user locale changes.
thread_local LCID t_threadLocale = 0;
// The settings epoch at the moment SetThreadLocale ran. GetThreadLocale honours t_threadLocale
// only while this still matches.
thread_local unsigned t_threadLocaleEpoch = 0;

// LOCALE_NEUTRAL is treated like the user default, and the invariant locale always becomes 0x0409.
// Any other value passes through unchanged and may still match no row.
LCID resolveLcid(LCID lcid) {
  kern::Settings &s = kern::settings();
  switch (lcid) {
    case LOCALE_USER_DEFAULT:
    case LOCALE_NEUTRAL:
      return s.userLocale;
    case LOCALE_SYSTEM_DEFAULT:
      return s.systemLocale;
    case LOCALE_INVARIANT:
      return 0x0409;
    default:
      return lcid;
  }
}

std::u16string number(DWORD v) {
  std::u16string s;
  // The do-while writes at least one digit, so 0 gives 0. Digits are inserted at the front, so 44
  // builds 4 and then 44.
  do s.insert(s.begin(), char16_t(u'0' + v % 10));
  while (v /= 10);
  return s;
}

std::u16string hex4(DWORD v) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string s;
  // Always four lowercase digits of the low 16 bits, so 0x0409 gives 0409 and 0x0C0A gives 0c0a.
  for (int shift = 12; shift >= 0; shift -= 4) s.push_back(kDigits[(v >> shift) & 0xF]);
  return s;
}

// The value of one item; false when the item is not known.
bool localeValue(const LocaleRow &r, LCTYPE type, std::u16string &text, DWORD &num, bool &isNumber) {
  isNumber = true;
  switch (type) {
    case LOCALE_ICOUNTRY: num = r.country; break;
    case LOCALE_IDEFAULTCOUNTRY: num = r.country; break;
    case LOCALE_IMEASURE: num = r.measure; break;
    case LOCALE_IPAPERSIZE: num = r.paperSize; break;
    case LOCALE_IDEFAULTANSICODEPAGE: num = r.ansiCodePage; break;
    case LOCALE_IDEFAULTCODEPAGE: num = r.oemCodePage; break;
    // Every row reports 10000 as its Mac code page.
    case LOCALE_IDEFAULTMACCODEPAGE: num = 10000; break;
    // The language items are numeric, but unlike the other numbers their text is hexadecimal.
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      num = LANGIDFROMLCID(r.lcid);
      text = hex4(num);
      return true;
    default:
      isNumber = false;
      break;
  }
  // Numeric items also produce their decimal text, so the same value serves both
  // LOCALE_RETURN_NUMBER and text queries.
  if (isNumber) {
    text = number(num);
    return true;
  }
  const char16_t *s = nullptr;
  switch (type) {
    case LOCALE_SNAME: s = r.name; break;
    case LOCALE_SISO639LANGNAME: s = r.iso639; break;
    case LOCALE_SISO3166CTRYNAME: s = r.iso3166; break;
    case LOCALE_SABBREVLANGNAME: s = r.abbrevLang; break;
    case LOCALE_SENGLANGUAGE: s = r.engLanguage; break;
    case LOCALE_SENGCOUNTRY: s = r.engCountry; break;
    case LOCALE_SLANGUAGE: s = r.engLanguage; break;  // the display language is English
    case LOCALE_SCOUNTRY: s = r.engCountry; break;
    case LOCALE_SNATIVELANGNAME: s = r.nativeLanguage; break;
    case LOCALE_SNATIVECTRYNAME: s = r.nativeCountry; break;
    case LOCALE_SABBREVCTRYNAME: s = r.iso3166; break;
    case LOCALE_SDECIMAL: s = r.decimal; break;
    case LOCALE_STHOUSAND: s = r.thousand; break;
    case LOCALE_SLIST: s = r.list; break;
    // An unknown item returns false, which lookup reports as ERROR_INVALID_FLAGS.
    default: return false;
  }
  text = s;
  return true;
}

// Looks the item up; sets the last error and returns false on failure.
bool lookup(LCID lcid, LCTYPE lctype, std::u16string &text, DWORD &num, bool &returnNumber) {
  const LocaleRow *row = findRow(resolveLcid(lcid));
  returnNumber = (lctype & LOCALE_RETURN_NUMBER) != 0;
  // The three flags are removed before the item is matched. LOCALE_RETURN_NUMBER on a text-only
  // item, such as LOCALE_SNAME, fails with ERROR_INVALID_FLAGS.
  LCTYPE type = lctype & ~DWORD(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  bool isNumber = false;
  // An LCID with no row fails with ERROR_INVALID_PARAMETER before the item is examined.
  if (!row) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!localeValue(*row, type, text, num, isNumber) || (returnNumber && !isNumber)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

}  // namespace

using namespace kern;

// The flags argument is ignored; a locale is valid when its resolved language has a row.
WINAPI_EXPORT BOOL WINAPI IsValidLocale(LCID lcid, DWORD) { return findRow(resolveLcid(lcid)) != nullptr; }

WINAPI_EXPORT LCID WINAPI GetUserDefaultLCID(void) { return settings().userLocale; }
WINAPI_EXPORT LCID WINAPI GetSystemDefaultLCID(void) { return settings().systemLocale; }
WINAPI_EXPORT LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(settings().userLocale.load()); }
WINAPI_EXPORT LANGID WINAPI GetSystemDefaultLangID(void) { return LANGIDFROMLCID(settings().systemLocale.load()); }
WINAPI_EXPORT LANGID WINAPI GetUserDefaultUILanguage(void) {
  LANGID ui = settings().uiLanguage;
  // A uiLanguage of 0 falls back to the language of the user locale.
  return ui ? ui : GetUserDefaultLangID();
}
WINAPI_EXPORT LANGID WINAPI GetSystemDefaultUILanguage(void) { return GetSystemDefaultLangID(); }

WINAPI_EXPORT LCID WINAPI GetThreadLocale(void) {
  // With no thread locale set, or once the epoch has moved on, the current user locale is
  // returned.
  if (t_threadLocale && t_threadLocaleEpoch == settings().threadLocaleEpoch) return t_threadLocale;
  return settings().userLocale;
}

WINAPI_EXPORT BOOL WINAPI SetThreadLocale(LCID lcid) {
  // The resolved LCID is stored, so setting LOCALE_USER_DEFAULT records the user locale as it is
  // at this moment.
  LCID resolved = resolveLcid(lcid);
  if (!findRow(resolved)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_threadLocale = resolved;
  t_threadLocaleEpoch = settings().threadLocaleEpoch;
  return TRUE;
}

// Windows' size protocol for a locale value: a number as its DWORD's bytes
// (LOCALE_RETURN_NUMBER), else the text with its terminator.
template <typename C>
static int copyLocaleValue(const std::basic_string<C> &text, DWORD num, bool returnNumber, C *buf, int cch) {
  // Sizes count characters of C. A number takes 2 WCHARs or 4 chars; text takes its length plus
  // the terminator, so en-US needs 6.
  int needed = returnNumber ? int(sizeof(DWORD) / sizeof(C)) : int(text.size() + 1);
  // A cch of 0 is a size query, and buf is not touched.
  if (cch == 0) return needed;
  if (cch < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The number is copied as the raw bytes of the DWORD.
  if (returnNumber) memcpy(buf, &num, sizeof num);
  else memcpy(buf, text.c_str(), size_t(needed) * sizeof(C));
  return needed;
}

WINAPI_EXPORT int WINAPI GetLocaleInfoW(LCID lcid, LCTYPE lctype, LPWSTR buf, int cch) {
  // A negative cch, or a nonzero cch with a null buffer, fails before any lookup.
  if (cch < 0 || (cch > 0 && !buf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string text;
  DWORD num = 0;
  bool returnNumber;
  if (!lookup(lcid, lctype, text, num, returnNumber)) return 0;
  return copyLocaleValue(text, num, returnNumber, buf, cch);
}

WINAPI_EXPORT int WINAPI GetLocaleInfoA(LCID lcid, LCTYPE lctype, LPSTR buf, int cch) {
  if (cch < 0 || (cch > 0 && !buf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string text;
  DWORD num = 0;
  bool returnNumber;
  if (!lookup(lcid, lctype, text, num, returnNumber)) return 0;
  std::string narrow;
  if (!returnNumber) {
    // The text in the locale's ANSI code page when it is available, else the
    // process's.
    const LocaleRow *row = findRow(resolveLcid(lcid));
    // For example, ja-JP text goes through code page 932 when that page is valid, unless
    // LOCALE_USE_CP_ACP asks for the process's page.
    UINT cp = (lctype & LOCALE_USE_CP_ACP) || !IsValidCodePage(row->ansiCodePage) ? GetACP() : row->ansiCodePage;
    narrow = wideToMb(cp, text);
  }
  // For a number the narrow text stays empty, and only num is copied, as four bytes.
  return copyLocaleValue(narrow, num, returnNumber, buf, cch);
}
