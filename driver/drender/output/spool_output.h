// The spool output of the rendering library: small writes are collected in
// the device record's output buffer and handed to the spooler with
// WritePrinter in blocks of up to the buffer limit; longer writes go straight
// through after the buffer has been flushed. A suppressed job drops its bytes
// while reporting them as written; a failed spooler write stops all further
// writing for the document. WriteOutput (xl_output.h) routes each write here
// or, while pages are captured, into the capture store.
#pragma once

#include <win/windows.h>

struct PDEV;

// Writes cbData bytes through the output buffer. FALSE once writing has
// stopped (JOB_STATE_STOP_WRITING), and for a null record or null data with
// a length.
BOOL Out_WriteSpool(PDEV *pPdev, const void *pData, DWORD cbData);

// A sheet the page writer repeats (uncollated copies of a two-sided job):
// from Out_StartRecording on, what goes to the spooler is also kept, until
// Out_RepeatRecording writes it nTimes more and forgets it, or
// Out_DropRecording forgets it. FALSE when there is no memory for it.
BOOL Out_StartRecording(PDEV *pPdev);
void Out_RepeatRecording(PDEV *pPdev, int nTimes);
void Out_DropRecording(PDEV *pPdev);
// Writes cbData bytes to the spool output as WriteOutput does for a job whose
// pages are not captured: a sheet being recorded keeps them too.
BOOL Out_WriteSheetOutput(PDEV *pPdev, const void *pData, DWORD cbData);

// Hands the buffered bytes to the spooler (or drops them when output is
// suppressed or writing has stopped) and empties the buffer. FALSE once
// writing has stopped.
BOOL Out_FlushSpoolBuffer(PDEV *pPdev);
