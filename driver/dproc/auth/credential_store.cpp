// The user's stored credentials below the printer's per-user key.
#include "auth/credential_store.h"

#include <cstring>

#include "auth_values.h"

namespace {

// A stored cipher length, kept within its field.
int16_t FieldLength(int16_t nLength, size_t cbField) {
  if (nLength < 0) return 0;
  return size_t(nLength) > cbField ? int16_t(cbField) : nLength;
}

bool WriteDword(HKEY hKey, LPCWSTR pszName, DWORD dwValue) {
  return RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwValue), sizeof dwValue) ==
         ERROR_SUCCESS;
}

bool WriteCipher(HKEY hKey, LPCWSTR pszName, const BYTE *pCipher, int16_t nLength, size_t cbField) {
  const int16_t cb = FieldLength(nLength, cbField);
  return RegSetValueExW(hKey, pszName, 0, REG_BINARY, pCipher, DWORD(cb)) == ERROR_SUCCESS;
}

}  // namespace

void Auth_BuildJobCredentials(JobCredentials *pCredentials, const OEMDEV *pOemDev) {
  if (!pCredentials || !pOemDev) return;
  JobCredentials &c = *pCredentials;
  c.nRecipientUserType = pOemDev->nRecipientUserType;
  BYTE *pName = reinterpret_cast<BYTE *>(&c) + offsetof(JobCredentials, szRecipientUserName);
  memcpy(pName, reinterpret_cast<const BYTE *>(pOemDev) + offsetof(OEMDEV, szRecipientUserName),
         sizeof c.szRecipientUserName);
  memset(pName + 80 * sizeof(WCHAR), 0, sizeof(WCHAR));  // at most 80 characters
  memcpy(c.byRecipientPassword, pOemDev->byRecipientPassword, sizeof c.byRecipientPassword);
  c.nRecipientPasswordLen = FieldLength(pOemDev->nRecipientPasswordLen, sizeof c.byRecipientPassword);
  memcpy(c.szDepartmentName, pOemDev->szDepartmentName, sizeof c.szDepartmentName);
  c.szDepartmentName[sizeof c.szDepartmentName - 1] = 0;
  memcpy(c.byDepartmentPassword, pOemDev->byDepartmentPassword, sizeof c.byDepartmentPassword);
  c.nDepartmentPasswordLen = FieldLength(pOemDev->nDepartmentPasswordLen, sizeof c.byDepartmentPassword);
  c.nServerSetting = pOemDev->nServerSetting;
  memcpy(c.bySecPassword, pOemDev->bySecPassword, sizeof c.bySecPassword);
  c.nSecPasswordLen = FieldLength(pOemDev->nSecPasswordLen, sizeof c.bySecPassword);
}

BOOL Auth_SaveAuthenticationValues(HANDLE hPrinter, LPCWSTR pszCompany, const JobCredentials *pCredentials) {
  if (!pCredentials) return FALSE;
  HKEY hKey = nullptr;
  if (!Auth_OpenAuthenticationKey(hPrinter, pszCompany, &hKey)) return FALSE;
  const JobCredentials &c = *pCredentials;
  WCHAR szName[81];
  memcpy(szName, reinterpret_cast<const BYTE *>(&c) + offsetof(JobCredentials, szRecipientUserName), sizeof szName);
  szName[80] = 0;
  bool bAll = WriteDword(hKey, u"UserType", c.nRecipientUserType);
  bAll = Reg_WriteUserName(hKey, szName) && bAll;
  bAll = WriteCipher(hKey, u"UserPass", c.byRecipientPassword, c.nRecipientPasswordLen, sizeof c.byRecipientPassword) &&
         bAll;
  bAll = WriteDword(hKey, u"UserServerSetting", DWORD(int32_t(c.nServerSetting))) && bAll;
  RegCloseKey(hKey);
  return bAll ? TRUE : FALSE;
}

BOOL Auth_SaveUserCredentials(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV *pOemDev) {
  if (!pOemDev) return FALSE;
  auto *pCredentials = static_cast<JobCredentials *>(GlobalAlloc(GPTR, sizeof(JobCredentials)));
  if (!pCredentials) return FALSE;
  Auth_BuildJobCredentials(pCredentials, pOemDev);
  const JobCredentials &c = *pCredentials;
  bool bAll = Auth_SaveAuthenticationValues(hPrinter, pszCompany, pCredentials);
  HKEY hKey = nullptr;
  if (Auth_OpenAccountTrackKey(hPrinter, pszCompany, &hKey)) {
    bAll = Reg_WriteDepartmentName(hKey, c.szDepartmentName) && bAll;
    bAll = WriteCipher(hKey, u"DepartmentPass", c.byDepartmentPassword, c.nDepartmentPasswordLen,
                       sizeof c.byDepartmentPassword) &&
           bAll;
    RegCloseKey(hKey);
  } else {
    bAll = false;
  }
  if (Auth_OpenSecurePrintKey(hPrinter, pszCompany, &hKey)) {
    bAll = WriteCipher(hKey, u"Pass", c.bySecPassword, c.nSecPasswordLen, sizeof c.bySecPassword) && bAll;
    RegCloseKey(hKey);
  } else {
    bAll = false;
  }
  SecureZeroMemory(pCredentials, sizeof(JobCredentials));
  GlobalFree(pCredentials);
  return bAll ? TRUE : FALSE;
}
