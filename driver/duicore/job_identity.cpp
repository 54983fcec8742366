// Job identity and credentials: the identifier, the date and the user's
// stored credentials handed to the rendering library at the start of a
// document, the notification library's call, and the per-user job values the
// rendering library reads back when it writes the job header.
//
// The stored passwords are enciphered values; they are copied as they are and
// never written anywhere else.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <win/nb30.h>
#include <win/winreg.h>
#include <win/winspool.h>

#include "duicore.h"
#include "job_events.h"
#include "spooler_block.h"
#include "user_key.h"

namespace {

typedef UCHAR (*PFN_Netbios)(PNCB);
typedef void (*PFN_GetTime)(LPSYSTEMTIME);

// NETAPI32 and KERNEL32, loaded by name for one use.
struct JobIdApis {
  HMODULE hNetapi = nullptr;
  HMODULE hKernel = nullptr;
  PFN_Netbios pfnNetbios = nullptr;
  PFN_GetTime pfnGetLocalTime = nullptr;
  PFN_GetTime pfnGetSystemTime = nullptr;
  JobIdApis() {
    hNetapi = LoadLibraryW(u"netapi32.dll");
    hKernel = LoadLibraryW(u"Kernel32.dll");
    if (hNetapi) pfnNetbios = reinterpret_cast<PFN_Netbios>(GetProcAddress(hNetapi, "Netbios"));
    if (hKernel) {
      pfnGetLocalTime = reinterpret_cast<PFN_GetTime>(GetProcAddress(hKernel, "GetLocalTime"));
      pfnGetSystemTime = reinterpret_cast<PFN_GetTime>(GetProcAddress(hKernel, "GetSystemTime"));
    }
  }
  ~JobIdApis() {
    if (hNetapi) FreeLibrary(hNetapi);
    if (hKernel) FreeLibrary(hKernel);
  }
  JobIdApis(const JobIdApis &) = delete;
  JobIdApis &operator=(const JobIdApis &) = delete;
};

void AsciiToWide(const char *psz, WCHAR *pOut, size_t cchOut) {
  size_t i = 0;
  for (; psz[i] && i + 1 < cchOut; ++i) pOut[i] = static_cast<WCHAR>(static_cast<unsigned char>(psz[i]));
  pOut[i] = 0;
}

const WCHAR *SkipBackslashes(const WCHAR *psz) {
  while (*psz == u'\\') ++psz;
  return psz;
}

// Company name of TAVLIN_U, at most 260 characters; FALSE when the library
// or its export is missing.
BOOL GetUiCompanyName(WCHAR szCompany[260]) {
  auto pfn = reinterpret_cast<PFN_GetCompanyName>(Drv_GetUiProc("GetCompanyName"));
  if (!pfn) return FALSE;
  memset(szCompany, 0, 260 * sizeof(WCHAR));
  pfn(szCompany, 260);
  szCompany[259] = 0;
  return TRUE;
}

// "Software\company\driver\keyname"; FALSE when it does not fit a key path.
BOOL FormatUserKeyPath(LPCWSTR pszCompany, LPCWSTR pszDriver, LPCWSTR pszKeyName, std::u16string &path) {
  path = u"Software\\";
  path += pszCompany;
  path += u"\\";
  path += pszDriver;
  path += u"\\";
  path += pszKeyName;
  return path.size() < REG_KEY_PATH_CCH;
}

// Reads at most cb bytes of a value into pData; the bytes delivered, 0 when
// the value is missing or larger than the field.
DWORD ReadBytes(HKEY hKey, LPCWSTR pszName, void *pData, DWORD cb) {
  DWORD cbData = cb;
  if (RegQueryValueExW(hKey, pszName, nullptr, nullptr, static_cast<BYTE *>(pData), &cbData) != ERROR_SUCCESS)
    return 0;
  return cbData < cb ? cbData : cb;
}

// A value read through the ANSI interface: a REG_SZ text (the department
// name, written as ANSI text) comes back in the ANSI code page, other types
// as they are stored.
DWORD ReadAnsiBytes(HKEY hKey, LPCSTR pszName, void *pData, DWORD cb) {
  DWORD cbData = cb;
  if (RegQueryValueExA(hKey, pszName, nullptr, nullptr, static_cast<BYTE *>(pData), &cbData) != ERROR_SUCCESS)
    return 0;
  return cbData < cb ? cbData : cb;
}

BOOL ReadDword(HKEY hKey, LPCWSTR pszName, DWORD *pValue) {
  DWORD value = 0;
  if (ReadBytes(hKey, pszName, &value, sizeof value) != sizeof value) return FALSE;
  *pValue = value;
  return TRUE;
}

// Whether the key's value is of that type and holds exactly those bytes; a
// value that cannot be read (or compared) does not. The bytes read back are
// cleared before the call returns: the record holds enciphered passwords.
BOOL HoldsValue(HKEY hKey, LPCWSTR pszName, DWORD dwType, const BYTE *pData, DWORD cb) {
  BYTE *pStored = static_cast<BYTE *>(LocalAlloc(LMEM_FIXED, cb ? cb : 1));
  if (!pStored) return FALSE;
  DWORD dwStored = 0, cbStored = cb;
  // A longer value does not fit the buffer of cb bytes (ERROR_MORE_DATA).
  const BOOL bSame = RegQueryValueExW(hKey, pszName, nullptr, &dwStored, pStored, &cbStored) == ERROR_SUCCESS &&
                     dwStored == dwType && cbStored == cb && memcmp(pStored, pData, cb) == 0;
  SecureZeroMemory(pStored, cb);
  LocalFree(pStored);
  return bSame;
}

// A subkey of the printer's per-user key, created when missing; null when
// it cannot be had.
HKEY OpenCredentialKey(HKEY hBase, LPCWSTR pszSub) {
  if (!hBase) return nullptr;
  HKEY hKey = nullptr;
  if (RegCreateKeyExW(hBase, pszSub, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  return hKey;
}

}  // namespace

// ---- the device record copy -----------------------------------------------------

namespace {

// The buffer of the last device record copy that ended, kept for the next
// copy: the steps of a document event and the page events each take a copy
// in turn, and a buffer taken again is one whose pages are already in
// memory. Every copy overwrites all of it, as a new buffer would be. One
// buffer is kept; a copy made while another holds it has its own.
struct KeptPdevBuffer {
  std::atomic<BYTE *> p{nullptr};
  ~KeptPdevBuffer() {
    if (BYTE *q = p.exchange(nullptr)) GlobalFree(q);
  }
};
KeptPdevBuffer g_keptPdev;

}  // namespace

PdevCopy::PdevCopy(HDC hdc) {
  static_assert(alignof(OEMDEV) == 1 && PDEV_OEMDEV_OFFSET + sizeof(OEMDEV) <= PDEV_SIZE);
  // Not zeroed: a successful escape has written all PDEV_SIZE bytes.
  BYTE *p = g_keptPdev.p.exchange(nullptr);
  if (!p) p = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, PDEV_SIZE));
  if (!p) return;
  if (Drv_Escape(hdc, ESC_GETPDEV, 0, nullptr, PDEV_SIZE, p) <= 0) {
    Release(p);
    return;
  }
  m_pData = p;
}

PdevCopy::~PdevCopy() {
  if (m_pData) Release(m_pData);
}

void PdevCopy::Release(BYTE *p) {
  BYTE *pNone = nullptr;
  if (!g_keptPdev.p.compare_exchange_strong(pNone, p)) GlobalFree(p);
}

void PdevCopy::oemDev(OEMDEV *pOut) const { memcpy(pOut, m_pData + PDEV_OEMDEV_OFFSET, sizeof(OEMDEV)); }

int32_t PdevCopy::int32At(size_t offset) const {
  int32_t v;
  memcpy(&v, m_pData + offset, sizeof v);
  return v;
}
int16_t PdevCopy::int16At(size_t offset) const {
  int16_t v;
  memcpy(&v, m_pData + offset, sizeof v);
  return v;
}
int64_t PdevCopy::int64At(size_t offset) const {
  int64_t v;
  memcpy(&v, m_pData + offset, sizeof v);
  return v;
}

// ---- the job identifier -------------------------------------------------------------

namespace {

BOOL GetMacAddressText(const JobIdApis &apis, WCHAR szOut[JOB_ID_ADDRESS_CCH]) {
  if (!apis.pfnNetbios) return FALSE;
  LANA_ENUM lanas;
  memset(&lanas, 0, sizeof lanas);
  NCB ncb;
  memset(&ncb, 0, sizeof ncb);
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<UCHAR *>(&lanas);
  ncb.ncb_length = sizeof lanas;
  if (apis.pfnNetbios(&ncb) != NRC_GOODRET) return FALSE;
  // The LANA numbers in ascending order.
  const int n = lanas.length;
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && lanas.lana[j - 1] > lanas.lana[j]; --j) {
      const UCHAR t = lanas.lana[j];
      lanas.lana[j] = lanas.lana[j - 1];
      lanas.lana[j - 1] = t;
    }
  for (int i = 0; i < n; ++i) {
    memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lanas.lana[i];
    if (apis.pfnNetbios(&ncb) != NRC_GOODRET) return FALSE;
    BYTE status[600];
    memset(status, 0, sizeof status);
    memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lanas.lana[i];
    memset(ncb.ncb_callname, ' ', NCBNAMSZ);
    ncb.ncb_callname[0] = '*';
    ncb.ncb_buffer = status;
    ncb.ncb_length = sizeof status;
    if (apis.pfnNetbios(&ncb) == NRC_GOODRET) {
      char sz[JOB_ID_ADDRESS_CCH];
      snprintf(sz, sizeof sz, "%02X%02X%02X%02X%02X%02X", status[0], status[1], status[2], status[3], status[4],
               status[5]);
      AsciiToWide(sz, szOut, JOB_ID_ADDRESS_CCH);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetTimeStampText(const JobIdApis &apis, WCHAR szOut[JOB_ID_TIME_CCH]) {
  if (!apis.pfnNetbios || !apis.pfnGetLocalTime) return FALSE;
  SYSTEMTIME st;
  memset(&st, 0, sizeof st);
  if (apis.pfnGetSystemTime) apis.pfnGetSystemTime(&st);
  char sz[32];
  snprintf(sz, sizeof sz, "%02X%02X%02X%02X%02X%04X", st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
           st.wMilliseconds);
  AsciiToWide(sz, szOut, JOB_ID_TIME_CCH);
  return TRUE;
}

}  // namespace

BOOL Drv_GetMacAddressText(WCHAR szOut[JOB_ID_ADDRESS_CCH]) {
  JobIdApis apis;
  return GetMacAddressText(apis, szOut);
}

BOOL Drv_GetTimeStampText(WCHAR szOut[JOB_ID_TIME_CCH]) {
  JobIdApis apis;
  return GetTimeStampText(apis, szOut);
}

BOOL Drv_MakeJobIdText(char szOut[JOB_ID_TEXT_SIZE]) {
  WCHAR szAddress[JOB_ID_ADDRESS_CCH] = {};
  // Whether NETAPI32 was loaded before this call is decided before it is
  // loaded for the identifier; the two libraries are then bound once.
  const bool bNetapiLoaded = GetModuleHandleW(u"netapi32.dll") != nullptr;
  JobIdApis apis;
  if (bNetapiLoaded || !GetMacAddressText(apis, szAddress)) {
    srand(static_cast<unsigned>(time(nullptr)));
    char sz[16];
    snprintf(sz, sizeof sz, "ACDE48%06X", static_cast<unsigned>(rand()) & 0xFFFFFFu);
    AsciiToWide(sz, szAddress, JOB_ID_ADDRESS_CCH);
  }
  WCHAR szTime[JOB_ID_TIME_CCH] = {};
  if (!GetTimeStampText(apis, szTime)) return FALSE;
  WCHAR szJoined[JOB_ID_TEXT_SIZE] = {};
  size_t n = 0;
  for (const WCHAR *p : {static_cast<const WCHAR *>(szAddress), static_cast<const WCHAR *>(szTime)})
    for (; *p && n + 1 < JOB_ID_TEXT_SIZE; ++p) szJoined[n++] = *p;
  char szAnsi[JOB_ID_TEXT_SIZE] = {};
  const int cb = WideCharToMultiByte(CP_ACP, 0, szJoined, static_cast<int>(n), szAnsi, JOB_ID_TEXT_SIZE - 1,
                                     nullptr, nullptr);
  if (cb <= 0) return FALSE;
  szAnsi[cb < JOB_ID_TEXT_SIZE - 1 ? cb : JOB_ID_TEXT_SIZE - 1] = 0;
  memcpy(szOut, szAnsi, JOB_ID_TEXT_SIZE);
  szOut[JOB_ID_TEXT_SIZE - 1] = 0;
  return TRUE;
}

int Drv_SendJobId(HANDLE, HDC hdc) {
  char szId[JOB_ID_TEXT_SIZE] = {};
  if (!Drv_MakeJobIdText(szId)) return 1;  // the previous job's identifier stays
  memcpy(g_Dui.szJobId, szId, JOB_ID_TEXT_SIZE);
  g_Dui.szJobId[JOB_ID_TEXT_SIZE - 1] = 0;
  Drv_Escape(hdc, ESC_SETJOBID, JOB_ID_TEXT_SIZE, g_Dui.szJobId, 0, nullptr);
  return 1;
}

// ---- the date, the notification -----------------------------------------------------------

int Drv_SendJobDate(HANDLE, HDC hdc) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  char sz[32];
  snprintf(sz, sizeof sz, "%04d%02d%02d", st.wYear, st.wMonth, st.wDay);
  char date[DATE_STAMP_SIZE] = {};
  memcpy(date, sz, DATE_STAMP_SIZE - 1);
  Drv_Escape(hdc, ESC_SETDATESTAMP, DATE_STAMP_SIZE, date, 0, nullptr);
  return 1;
}

int Drv_NotifyPrintStart(HANDLE hPrinter) {
  // The notification library first: without it (or its entry) the printer's
  // name is not needed.
  WCHAR szPath[MAX_PATH] = {};
  if (!Drv_GetSiblingPath(u"TAVLIN_N.DLL", szPath, MAX_PATH)) return 0;
  HMODULE hNotify = LoadLibraryW(szPath);
  if (!hNotify) return 0;
  int result = 0;
  auto pfn = reinterpret_cast<PFN_BdcSetNotifyPrint>(GetProcAddress(hNotify, "BdcSetNotifyPrint"));
  DWORD cbNeeded = 0;
  if (pfn) GetPrinterA(hPrinter, 1, nullptr, 0, &cbNeeded);
  if (cbNeeded >= sizeof(PRINTER_INFO_1A)) {
    if (BYTE *pInfo = static_cast<BYTE *>(GlobalAlloc(GPTR, cbNeeded))) {
      if (GetPrinterA(hPrinter, 1, pInfo, cbNeeded, &cbNeeded)) {
        PRINTER_INFO_1A info;
        memcpy(&info, pInfo, sizeof info);
        if (info.pName) result = pfn(g_Dui.szJobId, info.pName);
      }
      GlobalFree(pInfo);
    }
  }
  FreeLibrary(hNotify);
  return result;
}

// ---- credentials --------------------------------------------------------------------------

void Drv_ReadUserCredentials(LPCWSTR pszKeyPath, JobCredentials *pOut) {
  JobCredentials c;
  memset(&c, 0, sizeof c);
  c.nServerSetting = 1;
  // The user's key is found once (it names the user's profile); its three
  // subkeys are opened below it.
  HKEY hBase = nullptr;
  if (Reg_CreateUserKey(nullptr, nullptr, pszKeyPath, &hBase) != ERROR_SUCCESS) hBase = nullptr;
  if (HKEY hKey = OpenCredentialKey(hBase, u"Authentication")) {
    DWORD v = 0;
    if (ReadDword(hKey, u"UserType", &v)) c.nRecipientUserType = static_cast<uint8_t>(v & 0xFF);
    BYTE name[sizeof c.szRecipientUserName] = {};
    ReadBytes(hKey, u"UserName", name, sizeof name);
    memcpy(reinterpret_cast<BYTE *>(&c) + offsetof(JobCredentials, szRecipientUserName), name, sizeof name);
    c.nRecipientPasswordLen = static_cast<int16_t>(
        ReadBytes(hKey, u"UserPass", c.byRecipientPassword, sizeof c.byRecipientPassword));
    if (ReadDword(hKey, u"UserServerSetting", &v)) c.nServerSetting = static_cast<int16_t>(v & 0xFFFF);
    RegCloseKey(hKey);
  }
  if (HKEY hKey = OpenCredentialKey(hBase, u"AccountTrack")) {
    ReadAnsiBytes(hKey, "DepartmentName", c.szDepartmentName, sizeof c.szDepartmentName);
    c.nDepartmentPasswordLen = static_cast<int16_t>(
        ReadBytes(hKey, u"DepartmentPass", c.byDepartmentPassword, sizeof c.byDepartmentPassword));
    RegCloseKey(hKey);
  }
  if (HKEY hKey = OpenCredentialKey(hBase, u"SecurePrint")) {
    c.nSecPasswordLen = static_cast<int16_t>(ReadBytes(hKey, u"Pass", c.bySecPassword, sizeof c.bySecPassword));
    RegCloseKey(hKey);
  }
  if (hBase) RegCloseKey(hBase);
  memcpy(pOut, &c, sizeof c);
  memset(&c, 0, sizeof c);  // the copy of the stored values does not linger
}

void Drv_ReadJobNames(HANDLE hPrinter, JobNames *pNames) {
  memset(pNames, 0, sizeof *pNames);
  pNames->bCompany = GetUiCompanyName(pNames->szCompany);
  if (!pNames->bCompany) return;  // no step uses the other names then
  Ui_GetPrinterDriverName(hPrinter, pNames->szDriver);
  Ui_GetPrinterName(hPrinter, pNames->szPrinter, 260);
}

int Drv_SendUserCredentials(HANDLE hPrinter, HDC hdc) {
  JobNames names;
  Drv_ReadJobNames(hPrinter, &names);
  return Drv_SendUserCredentials(hPrinter, hdc, names);
}

int Drv_SendUserCredentials(HANDLE, HDC hdc, const JobNames &names) {
  if (!names.bCompany) return 1;
  {
    PdevCopy pdev(hdc);
    if (!pdev.ok()) return 1;
  }
  std::u16string path;
  if (!FormatUserKeyPath(names.szCompany, names.szDriver, SkipBackslashes(names.szPrinter), path)) return 1;
  const int nSaved = SaveDC(hdc);
  JobCredentials c;
  Drv_ReadUserCredentials(path.c_str(), &c);
  Drv_Escape(hdc, ESC_SETUSERCREDENTIALS, sizeof c, &c, 0, nullptr);
  memset(&c, 0, sizeof c);
  if (nSaved) RestoreDC(hdc, nSaved);
  return 1;
}

// ---- the job owner's key ----------------------------------------------------------------

DWORD Drv_OpenJobOwnerKey(HANDLE, DWORD, BOOL bCreate, LPCWSTR pszSubKey, HKEY *phKey) {
  return Reg_OpenUserKey(bCreate, pszSubKey, phKey);
}

DWORD Drv_GetJobPrinterKeyName(LPCWSTR pszPrinterName, HANDLE hPrinter, DWORD dwJobId, LPWSTR pszOut) {
  if (!pszPrinterName || !pszOut) return ERROR_INVALID_PARAMETER;
  std::u16string machine;
  // The spooler numbers jobs from 1: a job identifier of 0 (a document whose
  // job is not yet known to the rendering library) names no job to look up.
  BYTE *p = nullptr;
  if (dwJobId != 0 &&
      (p = Spl_QueryBlock(
          [&](BYTE *pBuf, DWORD cb, DWORD *pcb) { return GetJobW(hPrinter, dwJobId, 1, pBuf, cb, pcb); },
          sizeof(JOB_INFO_1W), SPL_FIRST_BLOCK_SMALL, nullptr)) != nullptr) {
    JOB_INFO_1W info;
    memcpy(&info, p, sizeof info);
    if (info.pMachineName) machine = SkipBackslashes(info.pMachineName);
    LocalFree(p);
  }
  WCHAR szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD cch = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(szComputer, &cch)) szComputer[0] = 0;
  const bool remote = !machine.empty() && machine != std::u16string(szComputer);
  return Reg_GetPrinterKeyName(pszPrinterName, remote ? szComputer : nullptr, pszOut, 260);
}

// ---- the per-user job values ------------------------------------------------------------

LONG Drv_SaveJobUserData(HANDLE hPrinter, HDC hdc) {
  JobNames names;
  Drv_ReadJobNames(hPrinter, &names);
  return Drv_SaveJobUserData(hPrinter, hdc, names);
}

LONG Drv_SaveJobUserData(HANDLE hPrinter, HDC hdc, const JobNames &names) {
  if (!names.bCompany) return ERROR_INVALID_HANDLE;
  PdevCopy pdev(hdc);
  return Drv_SaveJobUserData(hPrinter, names, pdev);
}

LONG Drv_SaveJobUserData(HANDLE hPrinter, const JobNames &names, const PdevCopy &pdev) {
  if (!names.bCompany) return ERROR_INVALID_HANDLE;
  const WCHAR *szCompany = names.szCompany;
  const WCHAR *szDriver = names.szDriver;
  if (!pdev.ok()) return ERROR_INVALID_HANDLE;
  const BYTE *o = pdev.data() + PDEV_OEMDEV_OFFSET;

  // The stored record, field by field from the settings' byte positions.
  BYTE rec[USER_AUTH_RECORD_SIZE] = {};
  rec[0] = o[5681];
  memcpy(rec + 1, o + 5682, 162);
  memcpy(rec + 163, o + 5844, 81);
  memcpy(rec + 244, o + 5926, 2);
  memcpy(rec + 246, o + 5928, 8);  // terminated within its 9 bytes
  memcpy(rec + 255, o + 5937, 73);
  memcpy(rec + 328, o + 6010, 2);
  memcpy(rec + 330, o + 1110, 2);
  memcpy(rec + 332, o + 1112, 80);  // terminated within its 81 bytes
  memcpy(rec + 413, o + 1193, 8);   // terminated within its 9 bytes
  memcpy(rec + 422, o + 1202, 73);
  memcpy(rec + 495, o + 1276, 2);

  const DWORD dwJobId = static_cast<DWORD>(pdev.int32At(PDEV_JOBID_OFFSET));
  WCHAR szKeyName[260] = {};
  const WCHAR *pszPrinter = SkipBackslashes(names.szPrinter);
  if (Drv_GetJobPrinterKeyName(pszPrinter, hPrinter, dwJobId, szKeyName) != ERROR_SUCCESS) {
    memset(szKeyName, 0, sizeof szKeyName);
    for (int i = 0; i < 259 && pszPrinter[i]; ++i) szKeyName[i] = pszPrinter[i];
  }
  std::u16string path;
  LONG result = ERROR_FILENAME_EXCED_RANGE;
  if (FormatUserKeyPath(szCompany, szDriver, szKeyName, path)) {
    HKEY hKey = nullptr;
    result = static_cast<LONG>(Drv_OpenJobOwnerKey(hPrinter, dwJobId, TRUE, path.c_str(), &hKey));
    if (result == ERROR_SUCCESS && hKey) {
      // The record, the middle server's record and their flag hold what the
      // previous job stored as long as the settings stay the same: a value
      // that already holds exactly the bytes and type to be written is left
      // alone. Every write stamps the key's last-write time, and the job
      // identifier, new with each job, is written last in any case: its
      // stamp stands for theirs, so that a reader (of the values or of the
      // key's time, in this process or another) sees what the writes would
      // have left. Should that last write fail, the values left alone are
      // written after all and stamp the key as they would have.
      struct Left {
        LPCWSTR pszName;
        DWORD dwType;
        const BYTE *pData;
        DWORD cb;
      } left[3];
      int nLeft = 0;
      auto set = [&](LPCWSTR pszName, DWORD dwType, const BYTE *pData, DWORD cb) -> LONG {
        if (!HoldsValue(hKey, pszName, dwType, pData, cb)) return RegSetValueExW(hKey, pszName, 0, dwType, pData, cb);
        left[nLeft++] = {pszName, dwType, pData, cb};
        return ERROR_SUCCESS;
      };
      DWORD dwSet = 0;
      result = set(u"UserAuth", REG_BINARY, rec, sizeof rec);
      if (result == ERROR_SUCCESS) dwSet = 1;
      // Not zeroed: the settings fill it at once.
      BYTE *pMiddle = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, USER_AUTH_MIDDLE_SERVER_SIZE));
      if (pMiddle) {
        memcpy(pMiddle, o + offsetof(OEMDEV, MiddleServer), USER_AUTH_MIDDLE_SERVER_SIZE);
        result = set(u"UserAuth_MiddleServer", REG_BINARY, pMiddle, USER_AUTH_MIDDLE_SERVER_SIZE);
        if (result == ERROR_SUCCESS) dwSet = 1;
      }
      result = set(u"UserAuthSet", REG_DWORD, reinterpret_cast<const BYTE *>(&dwSet), sizeof dwSet);
      result = RegSetValueExW(hKey, u"DriverJobId", 0, REG_BINARY, reinterpret_cast<const BYTE *>(g_Dui.szJobId),
                              JOB_ID_TEXT_SIZE);
      if (result != ERROR_SUCCESS)
        for (const Left *p = left; p < left + nLeft; ++p)
          RegSetValueExW(hKey, p->pszName, 0, p->dwType, p->pData, p->cb);
      if (pMiddle) GlobalFree(pMiddle);
      RegCloseKey(hKey);
    }
  }
  memset(rec, 0, sizeof rec);
  return result;
}
