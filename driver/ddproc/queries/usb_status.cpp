// The USB status query: the PJL job that asks a USB printer for its option
// status, the wait for its reply file, the reply read into a status list,
// and the exports over the list.
//
// The reply is written by a component outside the driver under the name the
// job gives. That name lies in a folder this query creates anew, with a name
// nobody can guess, inside the user's own temporary directory, so that no
// other local process can have placed a forged reply there; the file and the
// folder are removed when the reply has been read.
#include "usb_status.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include <win/winspool.h>

#include "ddproc.h"
#include "ddproc_exports.h"
#include "text_fields.h"

namespace {

constexpr char kJobStart[] = "\x1B%-12345X@PJL \r\n@PJL INFO QDOPTSTATUS\r\n@PJL COMMENT = \"";
constexpr char kJobEnd[] = "\"\r\n\x1B%-12345X";
constexpr WCHAR kReplyName[] = u"status.ini";
constexpr int kFolderTries = 4;
// The largest status job: the text around the reply file's name, the name
// at its longest.
constexpr DWORD kMaxJobBytes = MAX_PATH * 2 + sizeof kJobStart + sizeof kJobEnd;

// A new folder of an unguessable name in the temporary directory, and the
// reply file's name in it. FALSE when no folder could be created.
BOOL CreateReplyFolder(WCHAR (&szFolder)[MAX_PATH], WCHAR (&szFile)[MAX_PATH]) {
  WCHAR szTemp[MAX_PATH];
  const DWORD cch = GetTempPathW(MAX_PATH, szTemp);
  if (cch == 0 || cch >= MAX_PATH) return FALSE;
  for (int i = 0; i < kFolderTries; ++i) {
    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid))) return FALSE;
    char szName[40];
    snprintf(szName, sizeof szName, "dat%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(guid.Data1),
             guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
             guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    size_t n = 0;
    for (; szTemp[n]; ++n) szFolder[n] = szTemp[n];
    for (const char *p = szName; *p && n + 1 < MAX_PATH; ++p) szFolder[n++] = static_cast<WCHAR>(*p);
    szFolder[n] = 0;
    if (n + 1 + std::size(kReplyName) > MAX_PATH) return FALSE;
    // An existing folder of that name is never used.
    if (!CreateDirectoryW(szFolder, nullptr)) continue;
    memcpy(szFile, szFolder, n * sizeof(WCHAR));
    szFile[n] = u'\\';
    memcpy(szFile + n + 1, kReplyName, sizeof kReplyName);
    return TRUE;
  }
  return FALSE;
}

// Sends the status job; FALSE when the spooler refuses it or a write fails.
// *pdwJob receives the job's id (0 when none was started).
BOOL SendStatusJob(HANDLE hPrinter, LPCWSTR pszReplyFile, DWORD *pdwJob) {
  *pdwJob = 0;
  char szText[kMaxJobBytes];
  DWORD cbText = 0;
  if (!Usb_BuildStatusJob(pszReplyFile, szText, sizeof szText, &cbText)) return FALSE;
  WCHAR szDocument[] = USB_STATUS_DOCUMENT;
  WCHAR szDatatype[] = u"RAW";
  DOC_INFO_1W doc = {szDocument, nullptr, szDatatype};
  *pdwJob = StartDocPrinterW(hPrinter, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!*pdwJob) return FALSE;
  DWORD cbWritten = 0;
  const BOOL bWritten = WritePrinter(hPrinter, szText, cbText, &cbWritten) && cbWritten == cbText;
  EndDocPrinter(hPrinter);
  return bWritten;
}

// Removes the status jobs that queries ended without removing (a query
// killed while it waited): a job of the status document, of the RAW type and
// no larger than a status job, submitted longer ago than a query lives after
// its job (its whole wait and a margin). A younger one may belong to a query
// still waiting in another process, and is left to it; a job this caller may
// not manage stays.
void RemoveLeftoverStatusJobs(HANDLE hPrinter) {
  DWORD cbNeeded = 0, cJobs = 0;
  if (EnumJobsW(hPrinter, 0, USB_STATUS_MAX_JOBS, 2, nullptr, 0, &cbNeeded, &cJobs) || cbNeeded == 0) return;
  BYTE *pJobs = static_cast<BYTE *>(LocalAlloc(LPTR, cbNeeded));
  if (!pJobs) return;
  if (EnumJobsW(hPrinter, 0, USB_STATUS_MAX_JOBS, 2, pJobs, cbNeeded, &cbNeeded, &cJobs)) {
    FILETIME ftNow = {};
    GetSystemTimeAsFileTime(&ftNow);
    const ULONGLONG now = (static_cast<ULONGLONG>(ftNow.dwHighDateTime) << 32) | ftNow.dwLowDateTime;
    const ULONGLONG stale = static_cast<ULONGLONG>(USB_STATUS_JOB_STALE_MS) * 10000;  // 100-ns units
    const auto *pInfo = reinterpret_cast<const JOB_INFO_2W *>(pJobs);
    for (DWORD i = 0; i < cJobs; ++i) {
      const JOB_INFO_2W &job = pInfo[i];
      if (!job.pDocument || lstrcmpW(job.pDocument, USB_STATUS_DOCUMENT) != 0) continue;
      if (!job.pDatatype || lstrcmpW(job.pDatatype, u"RAW") != 0) continue;
      if ((job.Status & JOB_STATUS_SPOOLING) || job.Size > kMaxJobBytes) continue;
      FILETIME ftSubmitted = {};
      if (!SystemTimeToFileTime(&job.Submitted, &ftSubmitted)) continue;
      const ULONGLONG submitted = (static_cast<ULONGLONG>(ftSubmitted.dwHighDateTime) << 32) | ftSubmitted.dwLowDateTime;
      if (submitted > now || now - submitted < stale) continue;
      SetJobW(hPrinter, job.JobId, 0, nullptr, JOB_CONTROL_DELETE);
    }
  }
  LocalFree(pJobs);
}

// Waits for the reply: it must exist and be openable without sharing (its
// writer has closed it).
BOOL WaitForReply(LPCWSTR pszReplyFile) {
  for (int i = 0; i < USB_REPLY_TRIES; ++i) {
    HANDLE hFile = CreateFileW(pszReplyFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
      CloseHandle(hFile);
      return TRUE;
    }
    Sleep(USB_REPLY_WAIT_MS);
  }
  return FALSE;
}

// TRUE when the file exists and holds at most USB_REPLY_MAX_BYTES (else
// USB_STATUS_ERROR_TOO_LARGE).
BOOL ReplySizeAllowed(LPCWSTR pszFile) {
  HANDLE hFile = CreateFileW(pszFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return FALSE;
  DWORD dwHigh = 0;
  const DWORD dwLow = GetFileSize(hFile, &dwHigh);
  CloseHandle(hFile);
  if (dwHigh == 0 && dwLow != INVALID_FILE_SIZE && dwLow <= USB_REPLY_MAX_BYTES) return TRUE;
  SetLastError(USB_STATUS_ERROR_TOO_LARGE);
  return FALSE;
}

// The key names of the section, zero-separated and ending with an empty one;
// null when there are none to read or the list would be too long.
char *ReadKeyNames(LPCWSTR pszFile, DWORD *pcch) {
  char szFile[MAX_PATH * 2];
  if (WideCharToMultiByte(CP_ACP, 0, pszFile, -1, szFile, sizeof szFile, nullptr, nullptr) <= 0) return nullptr;
  for (DWORD cb = 128; cb <= 2 * USB_REPLY_MAX_BYTES; cb *= 2) {
    char *pNames = static_cast<char *>(LocalAlloc(LPTR, cb));
    if (!pNames) return nullptr;
    const DWORD cch = GetPrivateProfileStringA(USB_REPLY_SECTION, nullptr, "", pNames, cb, szFile);
    if (cch != cb - 2) {
      *pcch = cch;
      return pNames;
    }
    LocalFree(pNames);
  }
  SetLastError(USB_STATUS_ERROR_TOO_MANY_KEYS);
  return nullptr;
}

}  // namespace

BOOL Usb_BuildStatusJob(LPCWSTR pszReplyFile, char *pszText, DWORD cbText, DWORD *pcbText) {
  if (!pszReplyFile || !pszText) return FALSE;
  BOOL bLost = FALSE;
  char szName[MAX_PATH * 2];
  const int cb = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, pszReplyFile, -1, szName, sizeof szName, nullptr,
                                     &bLost);
  if (cb <= 1 || bLost || strchr(szName, '"')) return FALSE;
  const size_t cbNeeded = (sizeof kJobStart - 1) + static_cast<size_t>(cb - 1) + (sizeof kJobEnd - 1);
  if (cbNeeded > cbText) return FALSE;
  memcpy(pszText, kJobStart, sizeof kJobStart - 1);
  memcpy(pszText + sizeof kJobStart - 1, szName, static_cast<size_t>(cb - 1));
  memcpy(pszText + sizeof kJobStart - 1 + cb - 1, kJobEnd, sizeof kJobEnd - 1);
  *pcbText = static_cast<DWORD>(cbNeeded);
  return TRUE;
}

UsbStatusList *Usb_ReadStatusFile(LPCWSTR pszFile) {
  if (!pszFile || !ReplySizeAllowed(pszFile)) return nullptr;
  DWORD cchNames = 0;
  char *pNames = ReadKeyNames(pszFile, &cchNames);
  if (!pNames) return nullptr;
  DWORD cNames = 0;
  for (DWORD i = 0; i < cchNames && pNames[i]; i += static_cast<DWORD>(strlen(pNames + i)) + 1) ++cNames;
  UsbStatusList *pList = nullptr;
  HGLOBAL hBlock = nullptr;
  if (cNames > USB_REPLY_MAX_ENTRIES) {
    LocalFree(pNames);
    SetLastError(USB_STATUS_ERROR_TOO_MANY_KEYS);
    return nullptr;
  }
  hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(UsbStatusList) + cNames * sizeof(UsbStatusEntry));
  if (hBlock) pList = static_cast<UsbStatusList *>(GlobalLock(hBlock));
  if (!pList) {
    if (hBlock) GlobalFree(hBlock);
    LocalFree(pNames);
    return nullptr;
  }
  pList->pEntries = reinterpret_cast<UsbStatusEntry *>(pList + 1);
  pList->cEntries = cNames;
  char szFile[MAX_PATH * 2];
  WideCharToMultiByte(CP_ACP, 0, pszFile, -1, szFile, sizeof szFile, nullptr, nullptr);
  DWORD n = 0;
  for (DWORD i = 0; i < cchNames && pNames[i] && n < cNames; i += static_cast<DWORD>(strlen(pNames + i)) + 1, ++n) {
    UsbStatusEntry &entry = pList->pEntries[n];
    Str_CopyAnsi(entry.szKey, sizeof entry.szKey, pNames + i);
    GetPrivateProfileStringA(USB_REPLY_SECTION, entry.szKey, "", entry.szValue, sizeof entry.szValue, szFile);
  }
  LocalFree(pNames);
  return pList;
}

extern "C" DECLSPEC_EXPORT UsbStatusList *DDProc_GetPrinterStatus_USB(HANDLE hPrinter) {
  Dd_EnsureAttached();
  WCHAR szFolder[MAX_PATH], szFile[MAX_PATH];
  if (!hPrinter || !CreateReplyFolder(szFolder, szFile)) return nullptr;
  RemoveLeftoverStatusJobs(hPrinter);
  UsbStatusList *pList = nullptr;
  DWORD dwJob = 0;
  if (SendStatusJob(hPrinter, szFile, &dwJob)) {
    if (!WaitForReply(szFile)) SetLastError(USB_STATUS_ERROR_NO_REPLY);
    else pList = Usb_ReadStatusFile(szFile);
  }
  // The job has done its work once its reply is read or its wait has ended:
  // nobody reads it after this.
  const DWORD dwError = GetLastError();
  if (dwJob) SetJobW(hPrinter, dwJob, 0, nullptr, JOB_CONTROL_DELETE);
  DeleteFileW(szFile);
  RemoveDirectoryW(szFolder);
  SetLastError(dwError);
  return pList;
}

extern "C" DECLSPEC_EXPORT void DDProc_DeletePrinterStatus_USB(UsbStatusList *pList) {
  if (!pList) return;
  HGLOBAL hBlock = GlobalHandle(pList);
  if (!hBlock) return;
  GlobalUnlock(hBlock);
  GlobalFree(hBlock);
}

extern "C" DECLSPEC_EXPORT BOOL DDProc_IsSupportModel_USB(HANDLE, const UsbStatusList *pList) {
  return pList != nullptr;
}

extern "C" DECLSPEC_EXPORT BOOL DDProc_OptionRequest_USB(HANDLE, const UsbStatusList *pList, DWORD cRecords,
                                                         OptionQueryRecord *pRecords) {
  Dd_EnsureAttached();
  if (!pList) return FALSE;
  if (pRecords) Usb_OptionRequest(pList, cRecords, pRecords);
  return TRUE;
}

extern "C" DECLSPEC_EXPORT BOOL DDProc_InputTrayStatus_USB(HANDLE, const UsbStatusList *pList, DWORD cRecords,
                                                           TrayStatusRecord *pRecords) {
  Dd_EnsureAttached();
  if (!pList) return FALSE;
  if (pRecords) Usb_InputTrayStatus(pList, cRecords, pRecords);
  return TRUE;
}

// The exports keep the procedure types their callers bind them with.
static_assert(std::is_same_v<decltype(&DDProc_GetPrinterStatus_USB), PFN_DDProc_GetPrinterStatus_USB>);
static_assert(std::is_same_v<decltype(&DDProc_DeletePrinterStatus_USB), PFN_DDProc_DeletePrinterStatus_USB>);
static_assert(std::is_same_v<decltype(&DDProc_IsSupportModel_USB), PFN_DDProc_IsSupportModel_USB>);
static_assert(std::is_same_v<decltype(&DDProc_OptionRequest_USB), PFN_DDProc_OptionRequest_USB>);
static_assert(std::is_same_v<decltype(&DDProc_InputTrayStatus_USB), PFN_DDProc_InputTrayStatus_USB>);
