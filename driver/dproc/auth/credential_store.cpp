// The user's stored credentials below the printer's per-user key.
#include "auth/credential_store.h"

#include <cstring>

#include "auth_values.h"

namespace {

// A stored cipher length, kept within its field.
int16_t FieldLength(int16_t nLength, size_t cbField) {
  // Negative lengths read as 0 and anything longer than the field is cut to the field size; for
  // example, 40 with a 32-byte field gives 32, and -1 gives 0.
  if (nLength < 0) return 0;
  return size_t(nLength) > cbField ? int16_t(cbField) : nLength;
}

// True only when the registry call returns ERROR_SUCCESS.
bool WriteDword(HKEY hKey, LPCWSTR pszName, DWORD dwValue) {
  return RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwValue), sizeof dwValue) ==
         ERROR_SUCCESS;
}

// The byte count is clamped first, so the write never reads past the cipher field. A length of 0
// still writes an empty REG_BINARY value rather than skipping it.
bool WriteCipher(HKEY hKey, LPCWSTR pszName, const BYTE *pCipher, int16_t nLength, size_t cbField) {
  const int16_t cb = FieldLength(nLength, cbField);
  return RegSetValueExW(hKey, pszName, 0, REG_BINARY, pCipher, DWORD(cb)) == ERROR_SUCCESS;
}

}  // namespace

// Every member is copied by size from the settings record, so the target must start zero-filled
// for any bytes not covered.
void Auth_BuildJobCredentials(JobCredentials *pCredentials, const OEMDEV *pOemDev) {
  if (!pCredentials || !pOemDev) return;
  JobCredentials &c = *pCredentials;
  c.nRecipientUserType = pOemDev->nRecipientUserType;
  BYTE *pName = reinterpret_cast<BYTE *>(&c) + offsetof(JobCredentials, szRecipientUserName);
  memcpy(pName, reinterpret_cast<const BYTE *>(pOemDev) + offsetof(OEMDEV, szRecipientUserName),
         sizeof c.szRecipientUserName);
  // Forces the terminator at character 80 whatever the source held, so the name is at most 80
  // characters.
  memset(pName + 80 * sizeof(WCHAR), 0, sizeof(WCHAR));  // at most 80 characters
  memcpy(c.byRecipientPassword, pOemDev->byRecipientPassword, sizeof c.byRecipientPassword);
  // Clamped here so that later writes of these lengths stay within the cipher arrays.
  c.nRecipientPasswordLen = FieldLength(pOemDev->nRecipientPasswordLen, sizeof c.byRecipientPassword);
  memcpy(c.szDepartmentName, pOemDev->szDepartmentName, sizeof c.szDepartmentName);
  // The department name is ended at its last byte, the same way the user name is.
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
  // If the key cannot be opened, nothing is written and FALSE is returned.
  if (!Auth_OpenAuthenticationKey(hPrinter, pszCompany, &hKey)) return FALSE;
  const JobCredentials &c = *pCredentials;
  WCHAR szName[81];
  memcpy(szName, reinterpret_cast<const BYTE *>(&c) + offsetof(JobCredentials, szRecipientUserName), sizeof szName);
  szName[80] = 0;
  // Each write is placed before "&& bAll", so a failed value does not short-circuit the values
  // after it.
  bool bAll = WriteDword(hKey, u"UserType", c.nRecipientUserType);
  bAll = Reg_WriteUserName(hKey, szName) && bAll;
  bAll = WriteCipher(hKey, u"UserPass", c.byRecipientPassword, c.nRecipientPasswordLen, sizeof c.byRecipientPassword) &&
         bAll;
  // Going through int32_t sign-extends a negative setting; for example, -1 is stored as
  // 0xFFFFFFFF.
  bAll = WriteDword(hKey, u"UserServerSetting", DWORD(int32_t(c.nServerSetting))) && bAll;
  RegCloseKey(hKey);
  return bAll ? TRUE : FALSE;
}

BOOL Auth_SaveUserCredentials(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV *pOemDev) {
  if (!pOemDev) return FALSE;
  // GPTR gives zero-filled memory, which Auth_BuildJobCredentials expects.
  auto *pCredentials = static_cast<JobCredentials *>(GlobalAlloc(GPTR, sizeof(JobCredentials)));
  if (!pCredentials) return FALSE;
  Auth_BuildJobCredentials(pCredentials, pOemDev);
  const JobCredentials &c = *pCredentials;
  bool bAll = Auth_SaveAuthenticationValues(hPrinter, pszCompany, pCredentials);
  HKEY hKey = nullptr;
  // A subkey that cannot be opened marks the save as failed, but the remaining subkey is still
  // tried.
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
  // The cipher bytes are wiped before the buffer is freed, so they do not stay in freed memory.
  SecureZeroMemory(pCredentials, sizeof(JobCredentials));
  GlobalFree(pCredentials);
  return bAll ? TRUE : FALSE;
}

BOOL Auth_LoadUserCredentials(HANDLE hPrinter, LPCWSTR pszCompany, OEMDEV *pOemDev) {
  if (!pOemDev) return FALSE;
  auto *pCredentials = static_cast<JobCredentials *>(GlobalAlloc(GPTR, sizeof(JobCredentials)));
  if (!pCredentials) return FALSE;
  JobCredentials &c = *pCredentials;
  // The buffer starts zeroed, so every value that goes unread stays empty with length 0. The
  // server setting alone defaults to 1.
  c.nServerSetting = 1;
  bool bAll = true;
  HKEY hKey = nullptr;
  if (Auth_OpenAuthenticationKey(hPrinter, pszCompany, &hKey)) {
    uint8_t byType = 0;
    if (Reg_ReadUserType(hKey, &byType)) c.nRecipientUserType = byType;
    WCHAR szName[81] = {};
    DWORD dwType = 0, cbName = sizeof szName;
    // A value of another type is ignored. A value larger than the buffer makes the query fail,
    // which leaves the zeroed name.
    if (RegQueryValueExW(hKey, u"UserName", nullptr, &dwType, reinterpret_cast<BYTE *>(szName), &cbName) ==
            ERROR_SUCCESS &&
        dwType == REG_SZ) {
      // The stored string may lack its terminator, so the name is ended at character 80.
      szName[80] = 0;
      memcpy(reinterpret_cast<BYTE *>(&c) + offsetof(JobCredentials, szRecipientUserName), szName, sizeof szName);
    }
    int16_t nLength = 0;
    // The length is taken only when the read succeeds, so a failed read keeps length 0.
    if (Reg_ReadUserPass(hKey, c.byRecipientPassword, nullptr, &nLength)) c.nRecipientPasswordLen = nLength;
    int16_t nServer = 0;
    if (Reg_ReadUserServerSetting(hKey, &nServer)) c.nServerSetting = nServer;
    RegCloseKey(hKey);
  } else {
    bAll = false;
  }
  if (Auth_OpenAccountTrackKey(hPrinter, pszCompany, &hKey)) {
    char szDepartment[sizeof c.szDepartmentName] = {};
    DWORD dwType = 0, cbDepartment = sizeof szDepartment;
    // The ANSI department name is read the same way, and its last byte is forced to 0.
    if (RegQueryValueExA(hKey, "DepartmentName", nullptr, &dwType, reinterpret_cast<BYTE *>(szDepartment),
                         &cbDepartment) == ERROR_SUCCESS &&
        dwType == REG_SZ) {
      szDepartment[sizeof szDepartment - 1] = 0;
      memcpy(c.szDepartmentName, szDepartment, sizeof szDepartment);
    }
    int16_t nLength = 0;
    if (Reg_ReadDepartmentPass(hKey, c.byDepartmentPassword, nullptr, &nLength)) c.nDepartmentPasswordLen = nLength;
    RegCloseKey(hKey);
  } else {
    bAll = false;
  }
  if (Auth_OpenSecurePrintKey(hPrinter, pszCompany, &hKey)) {
    int16_t nLength = 0;
    if (Reg_ReadSecurePrintPass(hKey, c.bySecPassword, nullptr, &nLength)) c.nSecPasswordLen = nLength;
    RegCloseKey(hKey);
  } else {
    bAll = false;
  }
  // The record's credential members are overwritten even after a failed subkey, so that subkey's
  // values become the defaults (empty, server setting 1).
  pOemDev->nRecipientUserType = c.nRecipientUserType;
  memcpy(reinterpret_cast<BYTE *>(pOemDev) + offsetof(OEMDEV, szRecipientUserName),
         reinterpret_cast<const BYTE *>(&c) + offsetof(JobCredentials, szRecipientUserName),
         sizeof c.szRecipientUserName);
  memcpy(pOemDev->byRecipientPassword, c.byRecipientPassword, sizeof c.byRecipientPassword);
  pOemDev->nRecipientPasswordLen = c.nRecipientPasswordLen;
  memcpy(pOemDev->szDepartmentName, c.szDepartmentName, sizeof c.szDepartmentName);
  memcpy(pOemDev->byDepartmentPassword, c.byDepartmentPassword, sizeof c.byDepartmentPassword);
  pOemDev->nDepartmentPasswordLen = c.nDepartmentPasswordLen;
  pOemDev->nServerSetting = c.nServerSetting;
  memcpy(pOemDev->bySecPassword, c.bySecPassword, sizeof c.bySecPassword);
  pOemDev->nSecPasswordLen = c.nSecPasswordLen;
  // The buffer is wiped before it is freed, as in the save.
  SecureZeroMemory(pCredentials, sizeof(JobCredentials));
  GlobalFree(pCredentials);
  return bAll ? TRUE : FALSE;
}
