// The one output routine of the rendering library and the spool buffer
// behind it.
#include "output/spool_output.h"

#include <cstring>
#include <new>
#include <vector>

#include <win/winspool.h>

#include "output/page_store.h"
#include "pdev.h"
#include "output/xl_output.h"

namespace {

// The usable size of the record's output buffer: its limit, provided that a
// buffer exists and the limit fits in the block it was allocated in. 0 (every
// write goes straight to the spooler) otherwise.
DWORD BufferLimit(const PDEV *pPdev) {
  if (!pPdev->pOutputBuffer || pPdev->nOutputLimit <= 0) return 0;
  if (pPdev->nOutputLimit > PDEV_OUTPUT_BLOCK_SIZE) return 0;
  return static_cast<DWORD>(pPdev->nOutputLimit);
}

// Passes bytes to the spooler until all are written or writing stops. A
// write the spooler reports as failed, as having written nothing, or as
// having written more than it was given stops the document's output: the
// first would otherwise be retried for ever, the second would move past the
// caller's bytes. The failure is kept for the document's end, which fails.
void WriteToSpooler(PDEV *pPdev, const BYTE *pData, DWORD cbData) {
  while (cbData > 0 && !(pPdev->dwJobState & JOB_STATE_STOP_WRITING)) {
    DWORD cbWritten = 0;
    SetLastError(ERROR_SUCCESS);
    if (!WritePrinter(pPdev->hPrinter, const_cast<BYTE *>(pData), cbData, &cbWritten) || cbWritten == 0 ||
        cbWritten > cbData) {
      // The document has failed: its end reports the spooler's error.
      const DWORD dwError = GetLastError();
      pPdev->dwSpoolError = dwError != ERROR_SUCCESS ? dwError : ERROR_WRITE_FAULT;
      pPdev->dwJobState |= JOB_STATE_STOP_WRITING | JOB_STATE_WRITE_FAILED;
      break;
    }
    pPdev->dwJobState |= JOB_STATE_DATA_WRITTEN;
    pData += cbWritten;
    cbData -= cbWritten;
  }
}

inline BOOL StillWriting(const PDEV *pPdev) { return (pPdev->dwJobState & JOB_STATE_STOP_WRITING) ? FALSE : TRUE; }

}  // namespace

BOOL Out_FlushSpoolBuffer(PDEV *pPdev) {
  if (!pPdev) return FALSE;
  const int32_t nFill = pPdev->nOutputFill;
  if (nFill <= 0) {
    pPdev->nOutputFill = 0;
    return TRUE;
  }
  // The buffer's content is handed over or dropped in every case below.
  pPdev->nOutputFill = 0;
  if (pPdev->bOutputSuppressed) {
    pPdev->dwJobState |= JOB_STATE_DATA_WRITTEN;
    return TRUE;
  }
  const DWORD cbLimit = BufferLimit(pPdev);
  if (cbLimit == 0) return StillWriting(pPdev);  // no buffer: nothing can be in it
  const DWORD cbFill = static_cast<DWORD>(nFill) < cbLimit ? static_cast<DWORD>(nFill) : cbLimit;
  WriteToSpooler(pPdev, pPdev->pOutputBuffer, cbFill);
  return StillWriting(pPdev);
}

BOOL Out_WriteSpool(PDEV *pPdev, const void *pData, DWORD cbData) {
  if (!pPdev) return FALSE;
  if (cbData == 0) return TRUE;
  if (!pData) return FALSE;
  const DWORD cbLimit = BufferLimit(pPdev);
  if (cbData > cbLimit) {
    if (pPdev->nOutputFill != 0) Out_FlushSpoolBuffer(pPdev);
    if (pPdev->bOutputSuppressed) {
      pPdev->dwJobState |= JOB_STATE_DATA_WRITTEN;
      return TRUE;
    }
    WriteToSpooler(pPdev, static_cast<const BYTE *>(pData), cbData);
    return StillWriting(pPdev);
  }
  DWORD cbFill = pPdev->nOutputFill > 0 ? static_cast<DWORD>(pPdev->nOutputFill) : 0;
  if (cbFill + cbData >= cbLimit) {
    Out_FlushSpoolBuffer(pPdev);
    cbFill = 0;
  }
  memcpy(pPdev->pOutputBuffer + cbFill, pData, cbData);
  pPdev->nOutputFill = static_cast<int32_t>(cbFill + cbData);
  return TRUE;
}

namespace {

// The bytes of a sheet being recorded; a record that ran out of memory is
// marked and repeats nothing.
struct SheetRecord {
  std::vector<BYTE> bytes;
  bool failed = false;
};

void RecordSheetBytes(PDEV *pPdev, const void *pData, DWORD cbData) {
  auto *pRecord = static_cast<SheetRecord *>(pPdev->pSheetRecord);
  if (pRecord->failed || !pData) return;
  try {
    const BYTE *p = static_cast<const BYTE *>(pData);
    pRecord->bytes.insert(pRecord->bytes.end(), p, p + cbData);
  } catch (const std::bad_alloc &) {
    pRecord->failed = true;
    pRecord->bytes = {};
  }
}

}  // namespace

BOOL Out_StartRecording(PDEV *pPdev) {
  if (!pPdev) return FALSE;
  Out_DropRecording(pPdev);
  pPdev->pSheetRecord = new (std::nothrow) SheetRecord;
  return pPdev->pSheetRecord != nullptr;
}

void Out_RepeatRecording(PDEV *pPdev, int nTimes) {
  if (!pPdev || !pPdev->pSheetRecord) return;
  auto *pRecord = static_cast<SheetRecord *>(pPdev->pSheetRecord);
  pPdev->pSheetRecord = nullptr;
  if (!pRecord->failed)
    for (int i = 0; i < nTimes; ++i)
      if (!Out_WriteSpool(pPdev, pRecord->bytes.data(), static_cast<DWORD>(pRecord->bytes.size()))) break;
  delete pRecord;
}

void Out_DropRecording(PDEV *pPdev) {
  if (!pPdev || !pPdev->pSheetRecord) return;
  delete static_cast<SheetRecord *>(pPdev->pSheetRecord);
  pPdev->pSheetRecord = nullptr;
}

BOOL Out_WriteSheetOutput(PDEV *pPdev, const void *pData, DWORD cbData) {
  if (!pPdev) return FALSE;
  if (pPdev->pSheetRecord && cbData > 0) RecordSheetBytes(pPdev, pData, cbData);
  return Out_WriteSpool(pPdev, pData, cbData);
}

BOOL WriteOutput(PDEV *pPdev, const void *pData, DWORD cbData) {
  if (!pPdev) return FALSE;
  if (pPdev->bCaptureMode && pPdev->pCaptureStore) {
    if (cbData == 0) return TRUE;
    PageStore *pStore = pPdev->pCaptureStore;
    return Out_WriteStore(pStore, pStore->dwHighWater, pData, cbData) ? TRUE : FALSE;
  }
  return Out_WriteSheetOutput(pPdev, pData, cbData);
}
