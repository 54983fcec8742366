// The one output routine of the rendering core: every byte of the job (PJL
// text and PCL XL) leaves through it, into the spool buffer or, while pages
// are captured, into the capture store. Callers do not look at its result;
// the device record's job-state flags carry the outcome.
#pragma once

#include <win/windef.h>

struct PDEV;

BOOL WriteOutput(PDEV *pPdev, const void *pData, DWORD cbData);
