// Per-user job values: the authentication values and the job identifier that
// the printer interface stores under the job owner's per-user printer key at
// the start of the document, read back into the job's settings when the job
// header is written.
#include <cstddef>
#include <cstring>
#include <mutex>

#include <win/winreg.h>

#include "drender.h"
#include "job/job_values.h"
#include "job/model_queries.h"
#include "module_path.h"
#include "pdev.h"
#include "job/pjl_header.h"
#include "job/spooler_lookup.h"
#include "text_fields.h"
#include "ui_exports.h"
#include "user_key.h"

namespace {

#pragma pack(push, 1)
// The stored "UserAuth" value.
struct UserAuthRecord {
  uint8_t nRecipientUserType;
  WCHAR szRecipientUserName[81];
  BYTE byRecipientPassword[81];
  int16_t nRecipientPasswordLen;
  char szDepartmentName[9];
  BYTE byDepartmentPassword[73];
  int16_t nDepartmentPasswordLen;
  int16_t nServerSetting;
  char szTreeDomainName[81];
  char szExpenseCode[9];
  BYTE byExpenseCodePassword[73];
  int16_t nExpenseCodePasswordLen;
};
#pragma pack(pop)
static_assert(sizeof(UserAuthRecord) == 497);
static_assert(offsetof(UserAuthRecord, szRecipientUserName) == 1 && offsetof(UserAuthRecord, byRecipientPassword) == 163);
static_assert(offsetof(UserAuthRecord, nRecipientPasswordLen) == 244 && offsetof(UserAuthRecord, szDepartmentName) == 246);
static_assert(offsetof(UserAuthRecord, byDepartmentPassword) == 255 && offsetof(UserAuthRecord, nDepartmentPasswordLen) == 328);
static_assert(offsetof(UserAuthRecord, nServerSetting) == 330 && offsetof(UserAuthRecord, szTreeDomainName) == 332);
static_assert(offsetof(UserAuthRecord, szExpenseCode) == 413 && offsetof(UserAuthRecord, byExpenseCodePassword) == 422);
static_assert(offsetof(UserAuthRecord, nExpenseCodePasswordLen) == 495);

#define USER_JOB_ID_SIZE 27
#define USER_KEY_PATH_CCH 520  // the key path's block of 1,040 bytes

// TAVLIN_U, loaded at the first job header that needs it and kept.
std::mutex g_uiLock;
HMODULE g_hUiModule = nullptr;

HMODULE UiModule() {
  std::lock_guard<std::mutex> guard(g_uiLock);
  if (g_hUiModule == nullptr) g_hUiModule = Mod_LoadSibling(g_Drender.hModule, u"TAVLIN_U.DLL");
  return g_hUiModule;
}

// Reads at most cb bytes of a value; TRUE when the read succeeded, with the
// byte count delivered.
BOOL ReadValue(HKEY hKey, LPCWSTR pszName, void *pData, DWORD cb, DWORD *pcbRead) {
  DWORD cbData = cb;
  if (RegQueryValueExW(hKey, pszName, nullptr, nullptr, static_cast<BYTE *>(pData), &cbData) != ERROR_SUCCESS)
    return FALSE;
  if (pcbRead) *pcbRead = cbData < cb ? cbData : cb;
  return TRUE;
}

// Copies the record's fields into the settings; the settings are packed, so
// their UTF-16 field is written through its byte position.
void CopyUserAuth(const UserAuthRecord &r, OEMDEV &o) {
  o.nRecipientUserType = r.nRecipientUserType;
  WCHAR szName[81] = {};
  for (int i = 0; i < 81; ++i) {
    const WCHAR ch = r.szRecipientUserName[i];
    if (ch == 0) break;
    szName[i] = ch;
  }
  memcpy(reinterpret_cast<BYTE *>(&o) + offsetof(OEMDEV, szRecipientUserName), szName, sizeof szName);
  memcpy(o.byRecipientPassword, r.byRecipientPassword, sizeof o.byRecipientPassword);
  o.nRecipientPasswordLen = r.nRecipientPasswordLen;
  memset(o.szDepartmentName, 0, sizeof o.szDepartmentName);
  Str_CopyFixed(o.szDepartmentName, sizeof o.szDepartmentName, r.szDepartmentName, sizeof r.szDepartmentName);
  memcpy(o.byDepartmentPassword, r.byDepartmentPassword, sizeof o.byDepartmentPassword);
  o.nDepartmentPasswordLen = r.nDepartmentPasswordLen;
  o.nServerSetting = r.nServerSetting;
  memset(o.szTreeDomainName, 0, sizeof o.szTreeDomainName);
  Str_CopyFixed(o.szTreeDomainName, sizeof o.szTreeDomainName, r.szTreeDomainName, sizeof r.szTreeDomainName);
  memset(o.szExpenseCode, 0, sizeof o.szExpenseCode);
  Str_CopyFixed(o.szExpenseCode, sizeof o.szExpenseCode, r.szExpenseCode, sizeof r.szExpenseCode);
  memcpy(o.byExpenseCodePassword, r.byExpenseCodePassword, sizeof o.byExpenseCodePassword);
  o.nExpenseCodePasswordLen = r.nExpenseCodePasswordLen;
}

}  // namespace

int Job_LoadUserJobValues(PDEV *pPdev) {
  if (pPdev == nullptr) return ERROR_INVALID_PARAMETER;
  HMODULE hUi = UiModule();
  if (hUi == nullptr) return ERROR_INVALID_HANDLE;
  auto pfnGetCompanyName = reinterpret_cast<PFN_GetCompanyName>(GetProcAddress(hUi, "GetCompanyName"));
  if (pfnGetCompanyName == nullptr) return ERROR_INVALID_HANDLE;
  WCHAR szCompany[260] = {};
  pfnGetCompanyName(szCompany, 260);
  szCompany[259] = 0;

  WCHAR szPrinter[DEV_PRINTER_NAME_CCH] = {};
  Reg_GetPrinterName(pPdev->hPrinter, szPrinter);
  szPrinter[DEV_PRINTER_NAME_CCH - 1] = 0;
  const WCHAR *pszPrinter = szPrinter;
  while (*pszPrinter == u'\\') ++pszPrinter;
  WCHAR szDriver[260] = {};
  Ui_GetPrinterDriverName(pPdev->hPrinter, szDriver);
  szDriver[259] = 0;

  WCHAR szKeyName[REG_JOB_KEY_NAME_CCH] = {};
  const DWORD dwError = Reg_GetJobPrinterKeyName(pszPrinter, pPdev->hPrinter, static_cast<DWORD>(pPdev->nJobId),
                                                 szKeyName, REG_JOB_KEY_NAME_CCH);
  if (dwError != 0) return static_cast<int>(dwError);
  szKeyName[REG_JOB_KEY_NAME_CCH - 1] = 0;

  WCHAR szPath[USER_KEY_PATH_CCH] = {};
  const int cchPath = Out_FormatW(szPath, USER_KEY_PATH_CCH, u"Software\\%s\\%s\\%s", szCompany, szDriver, szKeyName);
  // A path cut to the block would name another key: nothing is read.
  if (cchPath < 0 || cchPath >= USER_KEY_PATH_CCH - 1) return ERROR_FILENAME_EXCED_RANGE;

  // The key is only opened: a user who never stored values gets no key.
  HKEY hKey = nullptr;
  if (Reg_OpenUserKey(FALSE, szPath, &hKey) != ERROR_SUCCESS || hKey == nullptr) return 0;

  OEMDEV &o = pPdev->Settings.DriverDM.OemDev;
  DWORD dwSet = 0;
  if (ReadValue(hKey, u"UserAuthSet", &dwSet, sizeof dwSet, nullptr) && dwSet != 0) {
    UserAuthRecord record;
    memset(&record, 0, sizeof record);
    if (ReadValue(hKey, u"UserAuth", &record, sizeof record, nullptr)) CopyUserAuth(record, o);
    BYTE abMiddle[sizeof(MiddleServerValues)];
    DWORD cbMiddle = 0;
    if (ReadValue(hKey, u"UserAuth_MiddleServer", abMiddle, sizeof abMiddle, &cbMiddle))
      memcpy(reinterpret_cast<BYTE *>(&o) + offsetof(OEMDEV, MiddleServer), abMiddle, cbMiddle);
  }

  // The stored identifier replaces the one the escape delivered; without a
  // stored one that stays.
  char szJobId[USER_JOB_ID_SIZE] = {};
  DWORD cbJobId = 0;
  if (ReadValue(hKey, u"DriverJobId", szJobId, USER_JOB_ID_SIZE, &cbJobId)) {
    szJobId[USER_JOB_ID_SIZE - 1] = 0;
    memset(pPdev->szJobIdText, 0, sizeof pPdev->szJobIdText);
    memcpy(pPdev->szJobIdText, szJobId, strnlen(szJobId, USER_JOB_ID_SIZE - 1));
  }
  RegCloseKey(hKey);
  return 0;
}

UserJobValuesLoader g_pfnLoadUserJobValues = Job_LoadUserJobValues;
