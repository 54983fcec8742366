/*
 * Turns the user locale's country code text into a number from its leading digits, stopping before
 * any overflow.
 */
#include "system_queries.h"

int Ui_GetUserCountryCode() {
  WCHAR szCountry[16] = {};
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, szCountry, 16)) return 0;
  int nCode = 0;
  for (const WCHAR *p = szCountry; *p >= u'0' && *p <= u'9' && nCode < 100000; ++p) nCode = nCode * 10 + (*p - u'0');
  return nCode;
}
