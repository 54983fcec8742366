// The status text of a spooler job: the one line the print queue shows for
// it. The libraries use it to tell the user what became of a job whose
// output did not go to the printer as printed (a form-creation job's page,
// an overlay form left out).
#pragma once

#include <win/windows.h>

#define JOB_STATUS_TEXT_CCH 512  // a status text's buffer, terminator included

// Sets the job's status text (cut at JOB_STATUS_TEXT_CCH - 1 characters);
// FALSE when the spooler refuses it.
BOOL Job_SetStatusText(HANDLE hPrinter, DWORD dwJobId, LPCWSTR pszText);
// The job's status text, cleared first; FALSE when the job has none or
// cannot be read.
BOOL Job_GetStatusText(HANDLE hPrinter, DWORD dwJobId, LPWSTR pszText, DWORD cch);
