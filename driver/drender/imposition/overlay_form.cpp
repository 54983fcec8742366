// Overlay forms: the form file ("WFD1" header, then the PCL XL body of one
// page), the body written by a form-creation job, and a stored form loaded
// for a job that prints over or under it.
#include "imposition/overlay_form.h"

#include <cstring>

#include <win/winreg.h>
#include <win/winspool.h>

#include "drender.h"
#include "imposition/form_body.h"
#include "job/job_values.h"
#include "job_status.h"
#include "module_path.h"
#include "imposition/page_capture.h"
#include "output/page_store.h"
#include "pdev.h"
#include "job/spooler_lookup.h"
#include "ui_exports.h"
#include "user_key.h"

namespace {

uint16_t U16(const BYTE *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct FileCloser {
  HANDLE h;
  ~FileCloser() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Writes all bytes, repeating the write for the rest; FALSE when a write
// fails or writes nothing.
BOOL WriteAll(HANDLE hFile, const BYTE *p, DWORD cb) {
  while (cb > 0) {
    DWORD written = 0;
    if (!WriteFile(hFile, p, cb, &written, nullptr) || written == 0) return FALSE;
    p += written;
    cb -= written;
  }
  return TRUE;
}

}  // namespace

int Form_CopyFileToStore(LPCWSTR pszPath, DWORD dwOffset, PageStore *pStore, FormBodyCheck *pCheck) {
  if (pCheck) Form_BeginBodyCheck(pCheck);
  if (!pStore) return 0;
  FileCloser file{CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return 0;
  if (SetFilePointer(file.h, static_cast<LONG>(dwOffset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  BYTE *pBuffer = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, 65536));
  if (!pBuffer) return 0;
  uint32_t nTotal = 0;
  int nResult = 0;
  for (;;) {
    DWORD got = 0;
    if (!Form_ReadFile(file.h, pBuffer, 65536, &got)) break;
    // Each piece is checked before it is stored: a damaged body stops at
    // its first fault.
    if (pCheck && !Form_CheckBodyBytes(pCheck, pBuffer, got)) break;
    if (got > 0 && !Out_WriteStore(pStore, nTotal, pBuffer, got)) break;
    nTotal += got;
    if (got < 65536) {
      nResult = nTotal > 0;
      if (pCheck && !Form_EndBodyCheck(pCheck)) nResult = 0;
      break;
    }
  }
  GlobalFree(pBuffer);
  return nResult;
}

int Form_GetDriverName(LPCWSTR pszPrinter, LPWSTR pszDriver) {
  memset(pszDriver, 0, FORM_NAME_CCH * sizeof(WCHAR));
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, nullptr) || !hPrinter) return 0;
  DWORD cbNeeded = 0;
  GetPrinterDriverW(hPrinter, nullptr, 1, nullptr, 0, &cbNeeded);
  int nResult = 0;
  BYTE *pInfo = cbNeeded >= sizeof(DRIVER_INFO_1W) ? static_cast<BYTE *>(GlobalAlloc(GPTR, cbNeeded)) : nullptr;
  if (pInfo && GetPrinterDriverW(hPrinter, nullptr, 1, pInfo, cbNeeded, &cbNeeded)) {
    const LPWSTR pName = reinterpret_cast<DRIVER_INFO_1W *>(pInfo)->pName;
    if (pName) {
      size_t i = 0;
      for (; i < FORM_NAME_CCH - 1 && pName[i]; ++i) pszDriver[i] = pName[i];
      pszDriver[i] = 0;
      nResult = 1;
    }
  }
  if (pInfo) GlobalFree(pInfo);
  ClosePrinter(hPrinter);
  return nResult;
}

int Form_MakePrinterKeyPath(LPCWSTR pszDriver, LPCWSTR pszKeyName, LPWSTR pszPath) {
  memset(pszPath, 0, FORM_KEY_PATH_CCH * sizeof(WCHAR));
  WCHAR szCompany[260] = {};
  HMODULE hUi = Mod_LoadSibling(g_Drender.hModule, u"TAVLIN_U.DLL");
  if (hUi) {
    auto pfn = reinterpret_cast<PFN_GetCompanyName>(GetProcAddress(hUi, "GetCompanyName"));
    if (pfn) pfn(szCompany, 260);
    FreeLibrary(hUi);
  }
  szCompany[259] = 0;
  while (*pszKeyName == u'\\') ++pszKeyName;
  const int cch = Out_FormatW(pszPath, FORM_KEY_PATH_CCH, u"Software\\%s\\%s\\%s", szCompany, pszDriver, pszKeyName);
  return cch > 0 && cch < FORM_KEY_PATH_CCH - 1;
}

int Form_SaveCapturedForm(PDEV *pPdev, const PageEntry *pFirstPage) {
  const DWORD dwJobId = static_cast<DWORD>(pPdev->nJobId);
  HANDLE hFile = pPdev->hFormFile;
  if (hFile == INVALID_HANDLE_VALUE || hFile == nullptr) {
    // The printer interface says why it handed over no file; a job it did
    // not tell about gets the plain fact.
    WCHAR szKnown[JOB_STATUS_TEXT_CCH];
    if (!Job_GetStatusText(pPdev->hPrinter, dwJobId, szKnown, JOB_STATUS_TEXT_CCH))
      Job_SetStatusText(pPdev->hPrinter, dwJobId,
                        u"no overlay form file was opened for the form's page: nothing was written");
    SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  pPdev->hFormFile = INVALID_HANDLE_VALUE;
  if (!pFirstPage || !pFirstPage->pStore) {
    CloseHandle(hFile);
    Job_SetStatusText(pPdev->hPrinter, dwJobId,
                      u"the form-creation job kept no page (a blank page is dropped): the overlay form file holds "
                      u"no form");
    SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  BYTE *pBuffer = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, 65536));
  int nResult = pBuffer != nullptr;
  uint32_t done = 0;
  while (nResult && done < pFirstPage->dwLength) {
    const uint32_t want = pFirstPage->dwLength - done < 65536u ? pFirstPage->dwLength - done : 65536u;
    uint32_t got = 0;
    if (!Out_ReadStore(pFirstPage->pStore, pFirstPage->dwStart + done, pBuffer, want, &got) || got == 0 ||
        !WriteAll(hFile, pBuffer, got)) {
      nResult = 0;
      break;
    }
    done += got;
  }
  const DWORD dwError = nResult ? ERROR_SUCCESS : GetLastError();
  if (pBuffer) GlobalFree(pBuffer);
  CloseHandle(hFile);
  if (!nResult) {
    WCHAR szText[JOB_STATUS_TEXT_CCH];
    Out_FormatW(szText, JOB_STATUS_TEXT_CCH, u"cannot write the form's page into the overlay form file (error %u)",
                static_cast<unsigned>(dwError));
    Job_SetStatusText(pPdev->hPrinter, dwJobId, szText);
    SetLastError(dwError != ERROR_SUCCESS ? dwError : ERROR_WRITE_FAULT);
  }
  return nResult;
}

int Form_GetFormKeyPath(PDEV *pPdev, LPWSTR pszPath) {
  memset(pszPath, 0, FORM_KEY_PATH_CCH * sizeof(WCHAR));
  // The printer's name without its leading backslashes; a printer on another
  // machine is opened as "\\machine\name".
  const WCHAR *pszName = pPdev->szPrinterName;
  while (*pszName == u'\\') ++pszName;
  WCHAR szOpenName[REG_JOB_KEY_NAME_CCH] = {};
  BOOL bRemote = FALSE;
  for (const WCHAR *p = pszName; *p; ++p) bRemote |= *p == u'\\';
  if (Out_FormatW(szOpenName, REG_JOB_KEY_NAME_CCH, bRemote ? u"\\\\%s" : u"%s", pszName) < 0) return 0;
  WCHAR szKeyName[REG_JOB_KEY_NAME_CCH] = {};
  if (Reg_GetJobPrinterKeyName(szOpenName, pPdev->hPrinter, static_cast<DWORD>(pPdev->nJobId), szKeyName,
                               REG_JOB_KEY_NAME_CCH) != 0)
    memcpy(szKeyName, szOpenName, sizeof(szKeyName));
  szKeyName[REG_JOB_KEY_NAME_CCH - 1] = 0;
  WCHAR szDriver[FORM_NAME_CCH];
  Form_GetDriverName(szKeyName, szDriver);
  return Form_MakePrinterKeyPath(szDriver, szKeyName, pszPath);
}

int Form_LoadFormFile(PDEV *pPdev, PageStore *pStore) {
  const OEMDEV &r = pPdev->Settings.DriverDM.OemDev;
  if (!pStore || r.nFormListPos < 0) return 0;
  WCHAR szPath[FORM_KEY_PATH_CCH];
  if (!Form_GetFormKeyPath(pPdev, szPath)) return 0;

  HKEY hKey = nullptr;
  if (Reg_OpenUserKey(FALSE, szPath, &hKey) != ERROR_SUCCESS || !hKey) return 0;
  WCHAR szValueName[32];
  Out_FormatW(szValueName, 32, u"Form%d", r.nFormListPos + 1);
  WCHAR szFile[FORM_KEY_PATH_CCH + 1] = {};
  DWORD dwType = 0, cb = FORM_KEY_PATH_CCH * sizeof(WCHAR);
  const LONG lError = RegQueryValueExW(hKey, szValueName, nullptr, &dwType, reinterpret_cast<BYTE *>(szFile), &cb);
  RegCloseKey(hKey);
  if (lError != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ)) return 0;
  szFile[FORM_KEY_PATH_CCH] = 0;

  BYTE header[FORM_HEADER_SIZE_V2];
  if (!Form_ReadFormFileHeader(szFile, header)) {
    // A file that is there but is no form is named; an entry that names no
    // file (a form stored on the printer) is passed over in silence.
    FileCloser file{CreateFileW(szFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
    if (file.h != INVALID_HANDLE_VALUE) Form_ReportLeftOut(pPdev, szFile, nullptr, "its header is damaged");
    return 0;
  }
  Out_ResetStore(pStore, TRUE);
  FormBodyCheck check;
  const int nResult = Form_CopyFileToStore(szFile, U16(header + 6), pStore, &check);
  if (nResult) {
    FormHeaderInfo info;
    Form_GetHeaderInfo(header, &info);
    pPdev->wOverlayResolution = info.wResolution;
  } else {
    Out_ResetStore(pStore, TRUE);
    if (check.bFailed) Form_ReportLeftOut(pPdev, szFile, header, check.szReason);
  }
  return nResult;
}

void Form_ReportLeftOut(PDEV *pPdev, LPCWSTR pszPath, const BYTE *pHeader, const char *pszReason) {
  WCHAR szText[JOB_STATUS_TEXT_CCH];
  Form_LeftOutText(pszPath, pHeader, pszReason, szText, JOB_STATUS_TEXT_CCH);
  Job_SetStatusText(pPdev->hPrinter, static_cast<DWORD>(pPdev->nJobId), szText);
}

int Form_SetFormFileHandle(PDEV *pPdev, const void *pvIn, ULONG cjIn) {
  if (!pvIn || cjIn < sizeof(HANDLE)) return 0;
  HANDLE h;
  memcpy(&h, pvIn, sizeof(h));
  // Only a disk file of this process that is open for writing is taken:
  // the body of a form is written into it at the end of the job.
  DWORD dwWritten = 0;
  static const BYTE kNothing[1] = {0};
  if (h == INVALID_HANDLE_VALUE || h == nullptr || GetFileType(h) != FILE_TYPE_DISK ||
      !WriteFile(h, kNothing, 0, &dwWritten, nullptr))
    return 0;
  pPdev->hFormFile = h;
  return 1;
}
