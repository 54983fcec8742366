// tavlin print: handing a printed job over. The spool file is copied to the
// output file the user named, which appears only once it is whole, and the
// delivered job leaves the spooler's queue, as a printed job does.
#pragma once

#include <string>

#include <win/windows.h>

// Copies the spool file to outPath: written under a temporary name beside it
// and renamed once whole (an existing device or pipe is written directly).
// false with one line naming the cause; no file that looks complete is left.
bool Print_CopyOut(const std::string &spoolFile, const std::string &outPath, std::string &error);

// Deletes a job (delivered, or failed) from the printer's queue, with its
// spool file.
void Print_DeleteJob(HANDLE hPrinter, DWORD jobId);

// Whether the job is still in the printer's queue (a job the driver cancelled
// is not).
bool Print_JobExists(HANDLE hPrinter, DWORD jobId);

// The status text the driver gave the job (what became of a form-creation
// job's page, an overlay form left out), UTF-8; empty when there is none.
std::string Print_JobStatusText(HANDLE hPrinter, DWORD jobId);
