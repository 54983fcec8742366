// The "TABPROC" user stream captured by escape.
// Its content is defined on the printer as a PCL XL user stream and printed as a page of its own.
#include "job/tab_stream.h"

#include <cstring>

#include "job/job_framing.h"
#include "job/page_begin.h"
#include "output/page_store.h"
#include "draw/page_transform.h"
#include "pdev.h"
#include "output/xl_encode.h"
#include "output/xl_output.h"

namespace {

// The identifier that names the job's stores: the spooler job id, or the
// job id copy when that is 0.
DWORD StoreId(const PDEV *pPdev) {
  return static_cast<DWORD>(pPdev->nJobId != 0 ? pPdev->nJobId : pPdev->nJobIdCopy);
}

}  // namespace

int Imp_DefineStream(PDEV *pPdev, const PageEntry *pEntry, const char *pszName, BYTE *pBuffer) {
  if (!pPdev || !pEntry || !pEntry->pStore || !pszName || !pBuffer) return 0;
  static const char kStreamHeader[] = ") HP-PCL XL;2;1\n";
  constexpr DWORD cbHeader = sizeof kStreamHeader - 1;
  static_assert(cbHeader == 16);

  Xl_WriteUByteArray(pPdev, reinterpret_cast<const BYTE *>(pszName), static_cast<WORD>(strnlen(pszName, 0xFFFF)));
  Xl_WriteAttr(pPdev, XLA_STREAM_NAME);
  Xl_WriteOperator(pPdev, XLOP_BEGIN_STREAM);
  const DWORD cbData = cbHeader + pEntry->dwLength;
  Xl_WriteUInt32(pPdev, cbData);
  Xl_WriteAttr(pPdev, XLA_STREAM_DATA_LENGTH);
  Xl_WriteOperator(pPdev, XLOP_READ_STREAM);
  Xl_WriteDataLength(pPdev, cbData, TRUE);
  WriteOutput(pPdev, kStreamHeader, cbHeader);

  uint32_t dwDone = 0;
  while (dwDone < pEntry->dwLength) {
    const uint32_t cbStep = pEntry->dwLength - dwDone < STORE_CHUNK_SIZE ? pEntry->dwLength - dwDone : STORE_CHUNK_SIZE;
    uint32_t cbRead = 0;
    if (!Out_ReadStore(pEntry->pStore, pEntry->dwStart + dwDone, pBuffer, cbStep, &cbRead) || cbRead != cbStep)
      return 0;
    WriteOutput(pPdev, pBuffer, cbRead);
    dwDone += cbRead;
  }
  Xl_WriteOperator(pPdev, XLOP_END_STREAM);
  return 1;
}

void Imp_BeginTabStream(PDEV *pPdev) {
  Xl_PurgeDownloadedFonts(pPdev);
  Xl_WriteOperator(pPdev, XLOP_PUSH_GS);
  Xl_ResetPageState(pPdev);
  pPdev->bTabProcDefined = 1;
  // A second begin while the tab content is captured must not save the tab
  // store over the job's own capture store.
  if (pPdev->bTabCaptureOpen) return;
  pPdev->bSavedCaptureMode = pPdev->bCaptureMode;
  pPdev->pSavedCaptureStore = pPdev->pCaptureStore;
  pPdev->bCaptureMode = 1;
  pPdev->pCaptureStore = Out_CreateStore(StoreId(pPdev), STORE_KIND_MEMORY);
  pPdev->bTabCaptureOpen = 1;
}

void Imp_EndTabStream(PDEV *pPdev) {
  // Only a capture this library opened is ended: the store in use would
  // otherwise be the job's own.
  if (!pPdev->bTabCaptureOpen) return;
  Xl_PurgeDownloadedFonts(pPdev);
  PageStore *pTabStore = pPdev->pCaptureStore;
  pPdev->pCaptureStore = pPdev->pSavedCaptureStore;
  pPdev->bCaptureMode = pPdev->bSavedCaptureMode;
  pPdev->pSavedCaptureStore = nullptr;
  pPdev->bSavedCaptureMode = 0;
  pPdev->bTabCaptureOpen = 0;

  PageEntry entry;
  Out_InitPageEntry(&entry, 0, pTabStore, nullptr);
  BYTE *pBuffer = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, STORE_CHUNK_SIZE));
  if (pBuffer) {
    Imp_DefineStream(pPdev, &entry, TAB_STREAM_NAME, pBuffer);
    GlobalFree(pBuffer);
  }
  Xl_WriteOperator(pPdev, XLOP_POP_GS);
  Xl_ResetPageState(pPdev);
  Out_DestroyStore(pTabStore);
}

void Imp_DiscardTabStream(PDEV *pPdev) {
  if (!pPdev->bTabCaptureOpen) return;
  Out_DestroyStore(pPdev->pCaptureStore);
  pPdev->pCaptureStore = pPdev->pSavedCaptureStore;
  pPdev->bCaptureMode = pPdev->bSavedCaptureMode;
  pPdev->pSavedCaptureStore = nullptr;
  pPdev->bSavedCaptureMode = 0;
  pPdev->bTabCaptureOpen = 0;
}

void Imp_PrintTabStreamPage(PDEV *pPdev) {
  const int32_t nSideCounter = pPdev->nSideCounter;
  pPdev->bClipBypass = 1;
  Xl_WriteBeginPageForSettings(pPdev);
  pPdev->dwPageMarks = 0;
  Xl_PurgeDownloadedFonts(pPdev);
  Xl_WriteExecStream(pPdev, TAB_STREAM_NAME);
  Xl_WriteEndPage(pPdev, static_cast<uint16_t>(Xl_PageCopyCount(pPdev)));
  Xl_ResetPageState(pPdev);
  pPdev->bClipBypass = 0;
  // The page does not count as a side, but it takes one on paper: the next
  // side goes where this page left the sheet.
  const BOOL bBackNext = Xl_IsBackSideNext(pPdev);
  pPdev->nSideCounter = nSideCounter;
  pPdev->nPaperSideShift = ((nSideCounter & 1) != 0) != (bBackNext != 0) ? 1 : 0;
}
