// Authentication message table, login helpers and stored credential values.
#include "auth_values.h"

#include <win/strsafe.h>
#include <win/wcrt.h>
#include <win/winspool.h>

#include <cstring>
#include <vector>

#include "device_options.h"
#include "port_address.h"
#include "text_fields.h"
#include "user_key.h"
#include "xdt_sections.h"

// Auth_FindMessage scans these rows in order and stops at the first whose flagged tests pass, even
// when that row's text was never loaded, so it then returns null; a row whose flags test nothing
// matches every call and ends any search that reaches it. Texts start null and are filled only by
// Auth_LoadMessages.
AuthMessageRow AuthMessageTable[AUTH_MESSAGE_ROWS] = {
    {AUTH_MSG_TESTS_CODE, 0, nullptr, 420, nullptr},
    {AUTH_MSG_TESTS_CODE, 1, nullptr, 424, nullptr},
    {AUTH_MSG_TESTS_CODE, 6, nullptr, 424, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthIllegalAccount", 425, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthAccessDenied", 426, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthIllegalPassword", 427, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthServerSettingError", 428, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthDnsServerError", 429, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthServerNotFound", 430, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthServerAuthFailure", 431, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthServerBusy", 433, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthServerError", 431, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthNotAllowedAuthSetting", 434, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthNotFoundTrack", 435, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthAccessDeniedTrack", 436, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthIllegalPasswordTrack", 437, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthNotAllowedFunctionTrack", 424, nullptr},
    {AUTH_MSG_TESTS_NAME, 0, "AuthServerErrorTrack", 424, nullptr},
    {0, 0, nullptr, 422, nullptr},
    {0, 0, nullptr, AUTH_MESSAGE_CAPTION, nullptr},
    {0, 0, nullptr, 442, nullptr},
    {0, 0, nullptr, 350, nullptr},
};

namespace {

// A backslash followed by the letter n stands for a line break: it becomes a
// blank and a line feed (the text keeps its length).
void ExpandLineBreaks(WCHAR *pszText) {
  for (; pszText[0]; ++pszText)
    if (pszText[0] == u'\\' && pszText[1] == u'n') {
      // The pair is overwritten in place, so the buffer's size and terminator stay valid; for
      // example the units a, backslash, n, b become a, blank, line feed, b.
      pszText[0] = u' ';
      pszText[1] = u'\n';
    }
}

}  // namespace

// Builds "Software\company\driver\printer" with pszSubkey appended directly, with no separator of
// its own; a null company falls back to CompanyName. For example company C, driver D, printer
// "\\srv\q" and subkey S give "Software\C\D\srv\qS".
BOOL Auth_FormatPrinterSubkeyPath(LPCWSTR pszCompany, LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszSubkey,
                                  LPWSTR pszPath, DWORD cchPath) {
  // Only pszCompany may be null.
  if (!pszDriver || !pszPrinter || !pszSubkey || !pszPath) return FALSE;
  // A connection "\\server\queue" is keyed "server\queue", where the printer
  // interface reads the credentials at print time.
  while (*pszPrinter == u'\\') ++pszPrinter;
  // A path cut short would name another key: it is refused.
  return SUCCEEDED(StringCchPrintfW(pszPath, cchPath, u"Software\\%s\\%s\\%s%s", pszCompany ? pszCompany : CompanyName,
                                    pszDriver, pszPrinter, pszSubkey));
}

// *phKey is written only when every step succeeds, and it gets the key that Reg_CreateUserKey
// returns for the built path.
BOOL Auth_OpenPrinterSubkey(HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszSubkey, HKEY *phKey) {
  if (!hPrinter || !phKey) return FALSE;
  WCHAR szDriver[REG_KEY_PATH_CCH];
  if (!Ui_GetPrinterDriverName(hPrinter, szDriver)) return FALSE;
  WCHAR szPrinter[REG_KEY_PATH_CCH];
  // Failing to get the printer name is not an error: the empty name makes the path stop at the
  // driver, giving "Software\company\driver" followed by the subkey.
  if (!Ui_GetPrinterName(hPrinter, szPrinter, REG_KEY_PATH_CCH)) szPrinter[0] = 0;
  // The 32 extra units must cover "Software\", the company, the separators and the subkey; a
  // longer path fails the format step and the call returns FALSE.
  WCHAR szPath[REG_KEY_PATH_CCH + 32];
  if (!Auth_FormatPrinterSubkeyPath(pszCompany, szDriver, szPrinter, pszSubkey, szPath, REG_KEY_PATH_CCH + 32))
    return FALSE;
  HKEY hKey = nullptr;
  if (Reg_CreateUserKey(nullptr, nullptr, szPath, &hKey) != ERROR_SUCCESS) return FALSE;
  *phKey = hKey;
  return TRUE;
}

namespace {

// A REG_DWORD of exactly four bytes.
bool ReadDword(HKEY hKey, LPCWSTR pszName, DWORD &dwValue) {
  if (!hKey) return false;
  DWORD dwType = 0, dwData = 0, cbData = sizeof dwData;
  LSTATUS rc = RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE *>(&dwData), &cbData);
  // Any other type or size leaves dwValue untouched and returns false, so a caller's default
  // survives.
  if (rc != ERROR_SUCCESS || dwType != REG_DWORD || cbData != sizeof dwData) return false;
  dwValue = dwData;
  return true;
}

// A REG_BINARY of at most cbMax bytes (cbMax <= 81).
BOOL ReadBinary(HKEY hKey, LPCWSTR pszName, BYTE *pBuffer, DWORD cbMax, int16_t *pnLength) {
  if (!hKey || !pBuffer || !pnLength) return FALSE;
  BYTE abData[AUTH_USER_PASS_MAX];
  // cbData starts at cbMax, so the query never writes more than cbMax bytes into abData; cbMax
  // must therefore not exceed AUTH_USER_PASS_MAX, abData's size.
  DWORD dwType = 0, cbData = cbMax;
  LSTATUS rc = RegQueryValueExW(hKey, pszName, nullptr, &dwType, abData, &cbData);
  // A value longer than cbMax makes the query fail with ERROR_MORE_DATA, so pBuffer and *pnLength
  // are left as they were.
  if (rc != ERROR_SUCCESS || dwType != REG_BINARY || cbData > cbMax) return FALSE;
  memcpy(pBuffer, abData, cbData);
  *pnLength = static_cast<int16_t>(cbData);
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Message table
// ---------------------------------------------------------------------------

void Auth_FreeMessages(void) {
  for (AuthMessageRow &row : AuthMessageTable) {
    // Each pointer is nulled after freeing, so calling this again, or loading afterwards, never
    // frees a text twice.
    if (row.pszText) GlobalFree(row.pszText);
    row.pszText = nullptr;
  }
}

BOOL Auth_LoadMessages(XdtFile *pFile) {
  // Old texts are dropped first, so a FALSE return leaves every row with no text.
  Auth_FreeMessages();
  if (!pFile) return FALSE;
  DWORD dwHeader = 0;
  XdtDescriptor desc = {};
  if (!Xdt_OpenSection(pFile, AUTH_MESSAGE_SECTION, &dwHeader, &desc)) return FALSE;
  XdtSectionHeader header = {};
  if (!Xdt_ReadSectionHeader(pFile, dwHeader, &header)) return FALSE;
  // The chain is walked for the section's item count, which cannot exceed
  // the items the file has room for, so a damaged chain cannot run long.
  DWORD cItems = Xdt_BoundCount(pFile, 0, sizeof(XdtItem), desc.dwCount);
  DWORD dwItem = header.dwFirstItem;
  // The walk ends after cItems items or at a zero link, whichever comes first.
  for (DWORD i = 0; i < cItems && dwItem != 0; ++i) {
    XdtItem item = {};
    // A read failure stops the walk but keeps the texts already loaded, and the call still returns
    // TRUE.
    if (!Xdt_ReadElement(pFile, dwItem, &item, sizeof item)) break;
    char szKey[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, item.dwKey, szKey);
    int32_t nEntry = Xdt_KeyNumber(szKey);
    for (AuthMessageRow &row : AuthMessageTable) {
      if (row.nEntry != nEntry) continue;
      // Every matching row gets its own zeroed buffer (GPTR), so rows sharing a number free
      // independently and a text is terminated even if the read writes nothing.
      auto *pszText = static_cast<WCHAR *>(GlobalAlloc(GPTR, AUTH_MESSAGE_CCH * sizeof(WCHAR)));
      if (!pszText) {
        // On a failed allocation every text loaded so far is released, not just this item's.
        Auth_FreeMessages();
        return FALSE;
      }
      Xdt_ReadTextField(pFile, item.dwText, pszText, AUTH_MESSAGE_CCH);
      ExpandLineBreaks(pszText);
      if (row.pszText) GlobalFree(row.pszText);  // a later item of the same number wins
      row.pszText = pszText;
    }
    dwItem = item.dwNext;
  }
  return TRUE;
}

LPCWSTR Auth_FindMessage(int nCode, LPCSTR pszName) {
  for (const AuthMessageRow &row : AuthMessageTable) {
    if ((row.byFlags & AUTH_MSG_TESTS_CODE) && row.nCode != nCode) continue;
    // A row that tests a name never matches when pszName is null, so such a call can reach only
    // rows that test a code or nothing.
    if ((row.byFlags & AUTH_MSG_TESTS_NAME) && !(pszName && Xdt_NameEquals(row.pszName, pszName))) continue;
    return row.pszText;
  }
  return nullptr;
}

// The argument is ignored; the text is that of the first row numbered AUTH_MESSAGE_CAPTION, and it
// is null until messages are loaded.
LPCWSTR Auth_GetDefaultMessage(int) {
  for (const AuthMessageRow &row : AuthMessageTable)
    if (row.nEntry == AUTH_MESSAGE_CAPTION) return row.pszText;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Login
// ---------------------------------------------------------------------------

int Auth_GetLoginAddress(HANDLE hPrinter, const DevOption *pDevOption, LPSTR pszAddress) {
  char szAddress[AUTH_ADDRESS_SIZE] = {};
  // Mode 0 takes the address from the printer's port, mode 2 from the stored name, and any other
  // mode or a null option yields an empty address.
  if (pDevOption && pDevOption->byDestCustomize == 0 && hPrinter) {
    // The printer's own address, found from its port.
    DWORD cbNeeded = 0;
    // The first call only sizes the data; the size must cover PRINTER_INFO_2W before the buffer is
    // read as one.
    if (!GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded) && GetLastError() == ERROR_INSUFFICIENT_BUFFER &&
        cbNeeded >= sizeof(PRINTER_INFO_2W)) {
      std::vector<BYTE> info(cbNeeded);
      if (GetPrinterW(hPrinter, 2, info.data(), cbNeeded, &cbNeeded)) {
        const auto *pInfo = reinterpret_cast<const PRINTER_INFO_2W *>(info.data());
        DWORD cbLength = 0;
        // An address too long for the buffer is reported with its size only:
        // there is none to use then.
        if (pInfo->pPortName &&
            (!Port_GetAddressFromPort(pInfo->pPrinterName, pInfo->pPortName, szAddress, sizeof szAddress,
                                      &cbLength) ||
             cbLength > sizeof szAddress))
          szAddress[0] = 0;
      }
    }
  } else if (pDevOption && pDevOption->byDestCustomize == 2) {
    // The stored address, converted from its 64 units.
    const WCHAR *pszStored = pDevOption->szDestPrinterName;
    // The count is capped at the field's size in units, so a name that fills the field without a
    // terminator is still bounded.
    int cch = static_cast<int>(wcsnlen(pszStored, sizeof pDevOption->szDestPrinterName / sizeof(WCHAR)));
    if (cch > 0) {
      // If the name does not fit in size-1 bytes the conversion fails and returns 0, which leaves
      // the address empty rather than cut short.
      int cb = WideCharToMultiByte(CP_ACP, 0, pszStored, cch, szAddress, sizeof szAddress - 1, nullptr, nullptr);
      szAddress[cb > 0 ? cb : 0] = 0;
    }
  }
  // Guards strlen below against a port lookup that fills the whole buffer.
  szAddress[sizeof szAddress - 1] = 0;
  if (pszAddress) {
    // The caller's buffer must hold AUTH_ADDRESS_SIZE bytes: all of them are cleared before the
    // copy.
    memset(pszAddress, 0, AUTH_ADDRESS_SIZE);
    Str_CopyAnsi(pszAddress, AUTH_ADDRESS_SIZE, szAddress);
  }
  // Returns 0 when no address was found.
  return static_cast<int>(strlen(szAddress));
}

int Auth_HiddenConnect(HMODULE hUiModule, HANDLE hPrinter, LPCSTR pszAddress, OEMDEV *pOemDev, LPSTR pszErrorName) {
  // Clearing first leaves the error name empty on every early return.
  if (pszErrorName) memset(pszErrorName, 0, AUTH_ADDRESS_SIZE);
  // Each setup failure, whether no address, no module, a missing export or no session, returns 1;
  // otherwise the session's last result is returned.
  if (!pszAddress || !pszAddress[0] || !hUiModule) return 1;
  auto pfnConnect = reinterpret_cast<PFN_DWSA_Hidden_StartupAndConnect>(
      GetProcAddress(hUiModule, "DWSA_Hidden_StartupAndConnect"));
  auto pfnCleanup = reinterpret_cast<PFN_DWSA_Cleanup>(GetProcAddress(hUiModule, "DWSA_Cleanup"));
  if (!pfnConnect || !pfnCleanup) return 1;
  DwsaSession *pSession = pfnConnect(hPrinter, pOemDev, pszAddress, 0);
  if (!pSession) return 1;
  // The error text and the result are taken from the session before it is handed to the cleanup
  // function, which is its last use here.
  if (pszErrorName && pSession->pszErrorText) Str_CopyAnsi(pszErrorName, AUTH_ADDRESS_SIZE, pSession->pszErrorText);
  int nResult = pSession->nLastResult;
  pfnCleanup(pSession);
  return nResult;
}

BOOL Auth_IsMiddleServerAuth(const DeviceModel *pModel, const DevOption *pDevOption, void *) {
  // TRUE only when the model enables InterimAuthenticSetting and the option DevUserAuthentication
  // holds DevUserAuthentic_InterSV; the third parameter is unused.
  if (!pModel || !pModel->InterimAuthenticSetting || !pDevOption) return FALSE;
  return Dev_IsDeviceOptionValue(pDevOption, g_pDeviceOptionTable, "DevUserAuthentication",
                                 "DevUserAuthentic_InterSV");
}

int Auth_KeySourceFromText(LPCSTR pszText) {
  if (!pszText) return 0;
  if (Xdt_NameEquals(pszText, "FactoryDefault")) return 1;
  if (Xdt_NameEquals(pszText, "UserDefined")) return 2;
  if (Xdt_NameEquals(pszText, "Unidentified")) return 3;
  // A null text or any other name maps to 0.
  return 0;
}

// ---------------------------------------------------------------------------
// Stored credentials
// ---------------------------------------------------------------------------

BOOL Auth_OpenAuthenticationKey(HANDLE hPrinter, LPCWSTR pszCompany, HKEY *phKey) {
  // The three openers differ only in the subkey appended to the per-printer path.
  return Auth_OpenPrinterSubkey(hPrinter, pszCompany, AUTH_SUBKEY_AUTHENTICATION, phKey);
}

BOOL Auth_OpenAccountTrackKey(HANDLE hPrinter, LPCWSTR pszCompany, HKEY *phKey) {
  return Auth_OpenPrinterSubkey(hPrinter, pszCompany, AUTH_SUBKEY_ACCOUNT_TRACK, phKey);
}

BOOL Auth_OpenSecurePrintKey(HANDLE hPrinter, LPCWSTR pszCompany, HKEY *phKey) {
  return Auth_OpenPrinterSubkey(hPrinter, pszCompany, AUTH_SUBKEY_SECURE_PRINT, phKey);
}

BOOL Reg_ReadUserType(HKEY hKey, uint8_t *pbyUserType) {
  DWORD dwValue = 0;
  if (!pbyUserType || !ReadDword(hKey, u"UserType", dwValue)) return FALSE;
  *pbyUserType = static_cast<uint8_t>(dwValue & 0xFF);
  return TRUE;
}

BOOL Reg_ReadUserServerSetting(HKEY hKey, int16_t *pnServer) {
  DWORD dwValue = 0;
  if (!pnServer || !ReadDword(hKey, u"UserServerSetting", dwValue)) return FALSE;
  *pnServer = static_cast<int16_t>(dwValue & 0xFFFF);
  return TRUE;
}

BOOL Reg_ReadUserPass(HKEY hKey, BYTE *pBuffer, void *, int16_t *pnLength) {
  // The unnamed parameter is ignored, and each reader caps the length with its own maximum.
  return ReadBinary(hKey, u"UserPass", pBuffer, AUTH_USER_PASS_MAX, pnLength);
}

BOOL Reg_ReadDepartmentPass(HKEY hKey, BYTE *pBuffer, void *, int16_t *pnLength) {
  return ReadBinary(hKey, u"DepartmentPass", pBuffer, AUTH_DEPARTMENT_PASS_MAX, pnLength);
}

BOOL Reg_ReadSecurePrintPass(HKEY hKey, BYTE *pBuffer, void *, int16_t *pnLength) {
  return ReadBinary(hKey, u"Pass", pBuffer, AUTH_SECURE_PASS_MAX, pnLength);
}

BOOL Reg_WriteUserName(HKEY hKey, LPCWSTR pszName) {
  if (!hKey || !pszName) return FALSE;
  // The byte count includes the terminator: "abc" is stored as 8 bytes.
  DWORD cb = static_cast<DWORD>((wcslen(pszName) + 1) * sizeof(WCHAR));
  return RegSetValueExW(hKey, u"UserName", 0, REG_SZ, reinterpret_cast<const BYTE *>(pszName), cb) == ERROR_SUCCESS;
}

BOOL Reg_WriteDepartmentName(HKEY hKey, LPCSTR pszName) {
  if (!hKey || !pszName) return FALSE;
  // Single-byte version of the same rule: "Dept" is stored as 5 bytes.
  DWORD cb = static_cast<DWORD>(strlen(pszName) + 1);
  return RegSetValueExA(hKey, "DepartmentName", 0, REG_SZ, reinterpret_cast<const BYTE *>(pszName), cb) ==
         ERROR_SUCCESS;
}
