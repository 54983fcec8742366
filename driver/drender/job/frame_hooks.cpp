// The document, page and band framing hooks.
// DrvStartDoc, DrvStartPage, DrvSendPage and DrvEndDoc frame the output through job_framing.
#include <cstring>

#include "hooks.h"
#include "job/job_framing.h"
#include "output/spool_output.h"

namespace {

// The first page of a document starts the job.
void StartJobAtFirstPage(PDEV *pPdev) {
  if (pPdev->nDocPages != 1) return;
  Xl_FrameJobStart(pPdev);
  pPdev->dwJobState |= JOB_STATE_STARTED;
}

POINTL BandOrigin(const PDEV *pPdev, int32_t iBand) {
  return POINTL{pPdev->Bands[iBand].x, pPdev->Bands[iBand].y};
}

}  // namespace

extern "C" BOOL DrvStartDoc(SURFOBJ *pso, LPWSTR pwszDocName, DWORD dwJobId) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return InvalidParameter(FALSE);
  // The document name, cut to 259 characters.
  if (pwszDocName) {
    size_t n = 0;
    while (n < 259 && pwszDocName[n]) ++n;
    memcpy(pPdev->szDocName, pwszDocName, n * sizeof(WCHAR));
    pPdev->szDocName[n] = 0;
  }
  if (dwJobId != 0) pPdev->nJobIdCopy = static_cast<int32_t>(dwJobId);
  pPdev->nJobId = static_cast<int32_t>(dwJobId);
  return TRUE;
}

extern "C" BOOL DrvStartPage(SURFOBJ *pso) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return InvalidParameter(FALSE);
  ++pPdev->nDocPages;
  ++pPdev->nDocPages2;
  ++pPdev->nEnabledPages;
  if (pPdev->bBanding) return TRUE;
  StartJobAtFirstPage(pPdev);
  Xl_FramePageStart(pPdev);
  pPdev->iBand = 0;
  pPdev->ptlBand = BandOrigin(pPdev, 0);
  return TRUE;
}

extern "C" BOOL DrvSendPage(SURFOBJ *pso) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return InvalidParameter(FALSE);
  if (pPdev->bBanding) return TRUE;
  Xl_FramePageEnd(pPdev);
  Out_FlushSpoolBuffer(pPdev);
  return TRUE;
}

extern "C" BOOL DrvEndDoc(SURFOBJ *pso, FLONG fl) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return InvalidParameter(FALSE);
  // An aborted document sends nothing more, though its end is still framed.
  if (fl == ED_ABORTDOC) pPdev->dwJobState |= JOB_STATE_STOP_WRITING;
  pPdev->nJobIdCopy = 0;
  pPdev->bJobHeaderWritten = 0;
  if (pPdev->dwJobState & JOB_STATE_STARTED) {
    Xl_FrameJobEnd(pPdev);
    pPdev->dwJobState &= ~JOB_STATE_STARTED;
  }
  Out_FlushSpoolBuffer(pPdev);
  // A captured job that did not reach the spooler whole is a failed
  // document, and so is one whose bytes the spooler refused: its error
  // (disk full ...) is the last error.
  const bool bWriteFailed = (pPdev->dwJobState & JOB_STATE_WRITE_FAILED) != 0;
  const BOOL bFailed = (pPdev->Imposition.bReplayFailed || bWriteFailed) && fl != ED_ABORTDOC;
  if (bFailed && bWriteFailed) SetLastError(pPdev->dwSpoolError);
  pPdev->Imposition.bReplayFailed = 0;
  pPdev->dwSpoolError = 0;
  pPdev->nDocPages = 0;
  pPdev->nDocPages2 = 0;
  pPdev->dwJobState = 0;
  pPdev->wCellCounter = 0;
  pPdev->bPageBegun = 0;
  return bFailed ? FALSE : TRUE;
}

extern "C" BOOL DrvStartBanding(SURFOBJ *pso, POINTL *pptl) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return InvalidParameter(FALSE);
  pPdev->iBand = 0;
  pPdev->ptlBand = BandOrigin(pPdev, 0);
  if (pptl) *pptl = pPdev->ptlBand;
  return TRUE;
}

extern "C" BOOL DrvNextBand(SURFOBJ *pso, POINTL *pptl) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return InvalidParameter(FALSE);
  if (pPdev->iBand == 0) {
    StartJobAtFirstPage(pPdev);
    Xl_FramePageStart(pPdev);
  }
  const int32_t iNext = pPdev->iBand + 1;
  if (iNext >= pPdev->cBands) {
    Xl_FramePageEnd(pPdev);
    Out_FlushSpoolBuffer(pPdev);
    if (pptl) *pptl = POINTL{-1, -1};
  } else {
    pPdev->iBand = iNext;
    pPdev->ptlBand = BandOrigin(pPdev, iNext);
    if (pptl) *pptl = pPdev->ptlBand;
  }
  return TRUE;
}
