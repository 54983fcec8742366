// The status text of a spooler job, set and read through the job's
// information of level 1.
#include "job_status.h"

#include <cstring>

#include <win/winspool.h>

BOOL Job_SetStatusText(HANDLE hPrinter, DWORD dwJobId, LPCWSTR pszText) {
  if (!hPrinter || !dwJobId || !pszText) return FALSE;
  WCHAR szText[JOB_STATUS_TEXT_CCH] = {};
  for (DWORD i = 0; i < JOB_STATUS_TEXT_CCH - 1 && pszText[i]; ++i) szText[i] = pszText[i];
  // Everything else null or zero: the spooler keeps the job's other values.
  JOB_INFO_1W info;
  memset(&info, 0, sizeof info);
  info.JobId = dwJobId;
  info.pStatus = szText;
  info.Position = JOB_POSITION_UNSPECIFIED;
  return SetJobW(hPrinter, dwJobId, 1, reinterpret_cast<BYTE *>(&info), 0);
}

BOOL Job_GetStatusText(HANDLE hPrinter, DWORD dwJobId, LPWSTR pszText, DWORD cch) {
  if (!pszText || cch == 0) return FALSE;
  pszText[0] = 0;
  if (!hPrinter || !dwJobId) return FALSE;
  DWORD cbNeeded = 0;
  GetJobW(hPrinter, dwJobId, 1, nullptr, 0, &cbNeeded);
  if (cbNeeded < sizeof(JOB_INFO_1W)) return FALSE;
  BYTE *pInfo = static_cast<BYTE *>(GlobalAlloc(GPTR, cbNeeded));
  if (!pInfo) return FALSE;
  BOOL bResult = FALSE;
  if (GetJobW(hPrinter, dwJobId, 1, pInfo, cbNeeded, &cbNeeded)) {
    JOB_INFO_1W info;
    memcpy(&info, pInfo, sizeof info);
    if (info.pStatus && info.pStatus[0]) {
      DWORD i = 0;
      for (; i < cch - 1 && info.pStatus[i]; ++i) pszText[i] = info.pStatus[i];
      pszText[i] = 0;
      bResult = TRUE;
    }
  }
  GlobalFree(pInfo);
  return bResult;
}
