// The machine-wide settings of the device queries: the SNMP community, the
// device maker's private-enterprise arc and the agent's UDP port. They are
// installed values, not code: the file beside the library, replaced by the
// administrator's values in the machine's state store. The community is a
// secret: it is never logged.
#include <cstring>

#include "ddproc.h"
#include "module_path.h"
#include "text_fields.h"

namespace {

DdSettings g_Settings = {{}, DD_DEFAULT_PRIVATE_ARC, DD_DEFAULT_AGENT_PORT, DD_DEFAULT_QUERY_DEADLINE_MS};

// A wide text of printable ASCII into a narrow buffer; FALSE for anything
// else or a text that does not fit.
BOOL ToAscii(const WCHAR *pszText, char *pszOut, size_t cbOut) {
  size_t i = 0;
  for (; pszText[i]; ++i) {
    if (i + 1 >= cbOut || pszText[i] < 0x20 || pszText[i] > 0x7E) return FALSE;
    pszOut[i] = static_cast<char>(pszText[i]);
  }
  pszOut[i] = 0;
  return TRUE;
}

// A decimal text of 1 to nDigits digits; 0 for anything else.
DWORD ParseNumber(const WCHAR *pszText, int nDigits) {
  DWORD dwValue = 0;
  if (!pszText[0]) return 0;
  for (const WCHAR *p = pszText; *p; ++p) {
    if (*p < u'0' || *p > u'9' || p - pszText >= nDigits) return 0;
    dwValue = dwValue * 10 + static_cast<DWORD>(*p - u'0');
  }
  return dwValue;
}

// One candidate of each setting (null, or port 0, when the source has none);
// invalid candidates leave the setting as it was.
void Offer(const WCHAR *pszCommunity, const WCHAR *pszArc, DWORD dwPort, DWORD dwDeadlineMs) {
  char szText[DD_PRIVATE_ARC_SIZE];
  if (pszCommunity && ToAscii(pszCommunity, szText, DD_COMMUNITY_SIZE) && Dd_IsValidCommunity(szText))
    Str_CopyAnsi(g_Settings.szCommunity, sizeof g_Settings.szCommunity, szText);
  if (pszArc && ToAscii(pszArc, szText, sizeof szText) && Dd_IsValidPrivateArc(szText))
    Str_CopyAnsi(g_Settings.szPrivateArc, sizeof g_Settings.szPrivateArc, szText);
  if (dwPort >= 1 && dwPort <= 65535) g_Settings.wAgentPort = static_cast<WORD>(dwPort);
  if (dwDeadlineMs >= DD_MIN_QUERY_DEADLINE_MS && dwDeadlineMs <= DD_MAX_QUERY_DEADLINE_MS)
    g_Settings.dwQueryDeadlineMs = dwDeadlineMs;
  SecureZeroMemory(szText, sizeof szText);
}

void ReadInstalledFile(LPCWSTR szPath) {
  if (!szPath) return;
  WCHAR szCommunity[DD_COMMUNITY_SIZE + 1] = {}, szArc[DD_PRIVATE_ARC_SIZE + 1] = {}, szPort[8] = {},
        szDeadline[12] = {};
  GetPrivateProfileStringW(DD_SETTINGS_SECTION, u"SnmpCommunity", u"", szCommunity, DD_COMMUNITY_SIZE + 1, szPath);
  GetPrivateProfileStringW(DD_SETTINGS_SECTION, u"DevicePrivateArc", u"", szArc, DD_PRIVATE_ARC_SIZE + 1, szPath);
  GetPrivateProfileStringW(DD_SETTINGS_SECTION, u"SnmpAgentPort", u"", szPort, 8, szPath);
  GetPrivateProfileStringW(DD_SETTINGS_SECTION, u"SnmpQueryDeadline", u"", szDeadline, 12, szPath);
  Offer(szCommunity[0] ? szCommunity : nullptr, szArc[0] ? szArc : nullptr, ParseNumber(szPort, 5),
        ParseNumber(szDeadline, 9));
  SecureZeroMemory(szCommunity, sizeof szCommunity);
}

// A REG_SZ value of at most cch - 1 units; FALSE when missing or of another type.
BOOL QueryText(HKEY hKey, LPCWSTR pszName, WCHAR *pszOut, DWORD cch) {
  DWORD dwType = 0, cb = (cch - 1) * sizeof(WCHAR);
  memset(pszOut, 0, cch * sizeof(WCHAR));
  return RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE *>(pszOut), &cb) ==
             ERROR_SUCCESS &&
         dwType == REG_SZ;
}

// A REG_DWORD value; 0 when missing or of another type.
DWORD QueryDword(HKEY hKey, LPCWSTR pszName) {
  DWORD dwType = 0, dwValue = 0, cb = sizeof dwValue;
  if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE *>(&dwValue), &cb) != ERROR_SUCCESS ||
      dwType != REG_DWORD)
    return 0;
  return dwValue;
}

void ReadStateStore() {
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DD_SETTINGS_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return;
  WCHAR szCommunity[DD_COMMUNITY_SIZE + 1], szArc[DD_PRIVATE_ARC_SIZE + 1];
  const BOOL bCommunity = QueryText(hKey, u"SnmpCommunity", szCommunity, DD_COMMUNITY_SIZE + 1);
  const BOOL bArc = QueryText(hKey, u"DevicePrivateArc", szArc, DD_PRIVATE_ARC_SIZE + 1);
  const DWORD dwPort = QueryDword(hKey, u"SnmpAgentPort"), dwDeadline = QueryDword(hKey, u"SnmpQueryDeadline");
  RegCloseKey(hKey);
  Offer(bCommunity ? szCommunity : nullptr, bArc ? szArc : nullptr, dwPort, dwDeadline);
  SecureZeroMemory(szCommunity, sizeof szCommunity);
}

}  // namespace

BOOL Dd_IsValidCommunity(LPCSTR pszText) {
  if (!pszText) return FALSE;
  const size_t cch = strnlen(pszText, DD_COMMUNITY_SIZE);
  if (cch == 0 || cch >= DD_COMMUNITY_SIZE) return FALSE;
  for (size_t i = 0; i < cch; ++i)
    if (pszText[i] < 0x20 || pszText[i] > 0x7E) return FALSE;
  return TRUE;
}

BOOL Dd_IsValidPrivateArc(LPCSTR pszText) {
  static const char kEnterprises[] = "1.3.6.1.4.1.";
  if (!pszText) return FALSE;
  const size_t cch = strnlen(pszText, DD_PRIVATE_ARC_SIZE);
  if (cch >= DD_PRIVATE_ARC_SIZE || strncmp(pszText, kEnterprises, sizeof kEnterprises - 1) != 0) return FALSE;
  // One or more arcs follow, each 1 to 10 digits, separated by single dots.
  size_t cDigits = 0;
  for (size_t i = sizeof kEnterprises - 1; i < cch; ++i) {
    if (pszText[i] == '.') {
      if (cDigits == 0) return FALSE;
      cDigits = 0;
    } else if (pszText[i] >= '0' && pszText[i] <= '9') {
      if (++cDigits > 10) return FALSE;
    } else {
      return FALSE;
    }
  }
  return cDigits > 0;
}

void Dd_ReadSettingsFrom(LPCWSTR pszFile) {
  g_Settings = DdSettings{{}, DD_DEFAULT_PRIVATE_ARC, DD_DEFAULT_AGENT_PORT, DD_DEFAULT_QUERY_DEADLINE_MS};
  ReadInstalledFile(pszFile);
  ReadStateStore();
}

void Dd_ReadSettings(HMODULE hModule) {
  WCHAR szPath[MAX_PATH];
  Dd_ReadSettingsFrom(Mod_GetSiblingPath(hModule, DD_SETTINGS_FILE, szPath, MAX_PATH) ? szPath : nullptr);
}

LPCSTR Dd_GetSnmpCommunity() { return g_Settings.szCommunity; }
LPCSTR Dd_GetDevicePrivateArc() { return g_Settings.szPrivateArc; }
WORD Dd_GetAgentPort() { return g_Settings.wAgentPort; }
DWORD Dd_GetQueryDeadlineMs() { return g_Settings.dwQueryDeadlineMs; }
