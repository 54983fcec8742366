// The framing of a job's output.
//
// The bytes of a job written straight to the spooler, in order: the PJL job
// header; the stream header line; BeginSession; SourceType, DataOrg,
// OpenDataSource; then per page: BeginPage, the page transform, the page-area
// clip, ClipMode, FillMode, ROP3, the page's drawing, [ExecStream "TABPROC"],
// PageCopies and EndPage; at the end: CloseDataSource, EndSession and the PJL
// trailer.
#include "job/job_framing.h"

#include <cstdio>

#include "text/download_fonts.h"
#include "drender.h"
#include "output/gstate_cache.h"
#include "imposition/imposition.h"
#include "job/model_queries.h"
#include "job/page_begin.h"
#include "imposition/page_capture.h"
#include "output/page_store.h"
#include "draw/page_transform.h"
#include "pdev.h"
#include "job/pjl_header.h"
#include "job/tab_stream.h"
#include "output/xl_encode.h"
#include "output/xl_output.h"

namespace {

const OEMDEV &Record(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

BOOL IsPoster(const OEMDEV &r) { return r.bNup && (r.nNup == 7 || r.nNup == 8 || r.nNup == 9); }

// Whether the job's output is captured for replay, and whether the captured
// pages are reordered or filtered at the end.
void DecideCapture(PDEV *pPdev, BOOL *pbCapture, BOOL *pbReplay) {
  const OEMDEV &r = Record(pPdev);
  const BOOL bSeparator = Dev_IsSeparatorPageOn(pPdev);
  const BOOL bOhp = Dev_IsOhpInterleaveOn(pPdev) && r.nOHPMode != 0;
  const BOOL bBooklet = Dev_IsBookletOn(pPdev);
  const BOOL bOverlay = r.bOverlay == 1 && r.nFormListPos != -1;
  *pbCapture = r.bStopBlankPaper || (Dev_IsFrontCoverOn(pPdev) && r.nFrontCoverMode != 0) ||
               (Dev_IsBackCoverOn(pPdev) && r.nBackCoverMode != 0) ||
               (bSeparator && r.CoverPrinter.nSeparatorMode != 0) || bOhp || bBooklet || r.bCreateForm || bOverlay ||
               IsPoster(r);
  *pbReplay = bOhp || bBooklet || (r.bCollate && bSeparator && r.CoverPrinter.nSeparatorMode == 1) ||
              r.bCreateForm || bOverlay || r.bStopBlankPaper || IsPoster(r);
}

void WriteStreamHeaderLine(PDEV *pPdev) {
  static char s_szStreamHeader[32];
  const DeviceModel *pModel = g_Drender.pModel;
  const int nClass = pModel ? pModel->PDLTypeMajor : 0;
  const int nRevision = pModel ? pModel->PDLTypeMinor : 0;
  const int cch = snprintf(s_szStreamHeader, sizeof(s_szStreamHeader), ") HP-PCL XL;%d;%d;\n", nClass, nRevision);
  if (cch > 0) WriteOutput(pPdev, s_szStreamHeader, static_cast<DWORD>(cch));
}

// ExecStream "TABPROC" when the printer interface enabled and defined it.
void ExecTabProcIfDue(PDEV *pPdev) {
  if (!pPdev->bTabProcEnabled || !pPdev->bTabProcDefined) return;
  Xl_PurgeDownloadedFonts(pPdev);
  Xl_WriteExecStream(pPdev, "TABPROC");
}

}  // namespace

unsigned Xl_PageCopyCount(const PDEV *pPdev) {
  const OEMDEV &r = Record(pPdev);
  return r.bCollate ? 1u : static_cast<unsigned>(r.nCopies);
}

void Xl_FrameJobStart(PDEV *pPdev) {
  // An imposed job starts its sheets in the layout's sheet orientation.
  if (Imp_IsImposed(pPdev)) {
    OEMDEV &r = pPdev->Settings.DriverDM.OemDev;
    const int32_t *row = Imp_GetLayoutRow(pPdev);
    r.nOrientation = static_cast<uint8_t>(r.nOrientation == 1 ? row[NUP_COL_SHEET_FOR_PORTRAIT]
                                                              : row[NUP_COL_SHEET_FOR_LANDSCAPE]);
    Pdev_ComputePageGeometry(&pPdev->Geometry, &pPdev->Settings, r.nOrientation);
  }
  // The capture decision is the job's: set here, never cleared here.
  BOOL bCapture = FALSE, bReplay = FALSE;
  DecideCapture(pPdev, &bCapture, &bReplay);
  if (bCapture) pPdev->bCaptureMode = 1;
  if (bReplay) pPdev->bStoreReplay = 1;
  // Stored pages remove the fonts they downloaded when the replay reorders
  // them or repeats their sheets (uncollated copies).
  pPdev->Imposition.bFontPurge = static_cast<uint8_t>(bReplay || Xl_PageCopyCount(pPdev) > 1 ? 1 : 0);
  if (pPdev->bCaptureMode) {
    const DWORD dwId = pPdev->nJobId ? static_cast<DWORD>(pPdev->nJobId) : static_cast<DWORD>(pPdev->nJobIdCopy);
    if (!pPdev->pCaptureStore) pPdev->pCaptureStore = Out_CreateStore(dwId, STORE_KIND_MEMORY);
    if (!pPdev->pJobStore) pPdev->pJobStore = Out_CreateStore(dwId, STORE_KIND_FILE);
    if (!pPdev->pCaptureStore || !pPdev->pJobStore) {
      // Without its stores the job cannot be captured. A form-creation job
      // fails (nothing of it may reach the printer); any other job is
      // printed as it comes, without the features that needed the capture.
      Out_DestroyStore(pPdev->pCaptureStore);
      Out_DestroyStore(pPdev->pJobStore);
      pPdev->pCaptureStore = nullptr;
      pPdev->pJobStore = nullptr;
      pPdev->bCaptureMode = 0;
      pPdev->bStoreReplay = 0;
      if (Record(pPdev).bCreateForm) {
        pPdev->Imposition.bReplayFailed = 1;
        pPdev->dwJobState |= JOB_STATE_STOP_WRITING;
      }
    }
  }

  pPdev->nPageOriginX = 0;
  pPdev->nPageOriginY = 0;
  if (!pPdev->DownloadedFonts.pEntries) Font_InitDownloadedFontList(pPdev);

  // A record that took over a running job writes no second header.
  if (pPdev->bJobHeaderWritten) return;

  pPdev->nPageCopiesOverride = 0;
  Job_WritePjlHeader(pPdev);
  WriteStreamHeaderLine(pPdev);
  Xl_WriteBeginSession(pPdev);
  // SourceType eDefaultDataSource, DataOrg eBinaryLowByteFirst, OpenDataSource.
  static const BYTE kOpenDataSource[] = {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48};
  WriteOutput(pPdev, kOpenDataSource, sizeof(kOpenDataSource));
  if (pPdev->bCaptureMode && pPdev->pJobStore) Imp_StoreFramingPiece(pPdev, PAGE_ENTRY_HEADER);
  pPdev->bJobHeaderWritten = 1;
}

void Xl_FramePageStart(PDEV *pPdev) {
  pPdev->dwPageContent = 0;
  if (!pPdev->bCaptureMode) {
    if (!Imp_IsImposed(pPdev)) {
      Xl_WriteBeginPageForSettings(pPdev);
      pPdev->bPageBegun = 1;
      Imp_WritePageTransform(pPdev, pPdev->wCellCounter);
    } else {
      // A new sheet every N pages; every page its cell.
      if (pPdev->wCellCounter % Imp_GetCellsPerSheet(pPdev) == 0) {
        PageSettingsSnapshot snapshot;
        Imp_SnapshotPageSettings(pPdev, &snapshot);
        Xl_WriteBeginPage(pPdev, &snapshot);
      }
      Imp_SetupCell(pPdev, &pPdev->Settings, pPdev->wCellCounter);
      ++pPdev->wCellCounter;
    }
  } else {
    GraphicsStateCache *c = Xl_GetGraphicsStateCache(pPdev);
    c->bPenBlank = 0;
    c->bBrushBlank = 0;
    c->nBlankPatterns = 0;
    PageSettingsSnapshot &snapshot = pPdev->Capture.CurrentPage;
    Imp_SnapshotPageSettings(pPdev, &snapshot);
    pPdev->nLastPageDuplex = Dev_PageFitsDuplex(pPdev, &snapshot) ? snapshot.nDuplex : 1;
    if (Imp_IsImposed(pPdev)) ++pPdev->wCellCounter;
  }
  pPdev->dwPageMarks = 0;
  Xl_ClipToPageArea(pPdev);
  Xl_SetClipMode(pPdev, 0);
  Xl_SetFillMode(pPdev, 0);
  Xl_SetRop3(pPdev, 0xCC);
  pPdev->dwJobState |= JOB_STATE_PAGE_OPEN;
}

void Xl_FramePageEnd(PDEV *pPdev) {
  BOOL bSheetOpen = FALSE;
  if (!pPdev->bCaptureMode && Imp_IsImposed(pPdev)) {
    if (Record(pPdev).bNupBorder_ui) Imp_DrawCellBorder(pPdev, &pPdev->Settings, pPdev->wCellCounter);
    bSheetOpen = pPdev->wCellCounter % Imp_GetCellsPerSheet(pPdev) != 0;
  }
  if (!pPdev->bCaptureMode && !bSheetOpen) {
    ExecTabProcIfDue(pPdev);
    Xl_WriteEndPage(pPdev, static_cast<uint16_t>(Xl_PageCopyCount(pPdev)));
    pPdev->bPageBegun = 0;
    pPdev->bSettingsChanged = 0;
  }
  if (pPdev->bCaptureMode) Imp_StoreCapturedPage(pPdev);
  Xl_ResetPageState(pPdev);
  pPdev->dwJobState &= ~JOB_STATE_PAGE_OPEN;
  pPdev->dwJobState |= JOB_STATE_PAGE_ENDED;
}

void Xl_FrameJobEnd(PDEV *pPdev) {
  // A tab stream still being captured is dropped, so that the job's own
  // capture store is back in place before the job is closed.
  Imp_DiscardTabStream(pPdev);
  if (pPdev->bCaptureMode) {
    if (pPdev->pCaptureStore) Out_ResetStore(pPdev->pCaptureStore, TRUE);
    // A document that ended no page stores the open one (without content).
    if (!(pPdev->dwJobState & JOB_STATE_PAGE_ENDED)) Imp_StoreCapturedPage(pPdev);
  } else {
    // A document that ended no page still closes the page it opened, and a
    // partly filled imposed sheet is closed.
    const BOOL bPartSheet =
        Imp_IsImposed(pPdev) && pPdev->wCellCounter % Imp_GetCellsPerSheet(pPdev) != 0;
    if (bPartSheet || !(pPdev->dwJobState & JOB_STATE_PAGE_ENDED)) {
      ExecTabProcIfDue(pPdev);
      Xl_WriteEndPage(pPdev, static_cast<uint16_t>(Xl_PageCopyCount(pPdev)));
      if (bPartSheet) pPdev->bPageBegun = 0;
    }
    pPdev->bSettingsChanged = 0;
  }
  Xl_FinishSheetCopies(pPdev);
  Xl_PurgeDownloadedFonts(pPdev);
  Font_FreeDownloadedFontList(pPdev);

  // CloseDataSource, EndSession.
  static const BYTE kClose[] = {0x49, 0x42};
  WriteOutput(pPdev, kClose, sizeof(kClose));
  Job_WritePjlTrailer(pPdev);
  pPdev->nSideCounter = 0;
  pPdev->nPaperSideShift = 0;
  pPdev->bPageBegun = 0;
  pPdev->bSettingsChanged = 0;

  if (pPdev->bCaptureMode && pPdev->pJobStore) {
    Imp_StoreFramingPiece(pPdev, PAGE_ENTRY_TRAILER);
    CaptureLists &cl = pPdev->Capture;
    if (Record(pPdev).bCreateForm) {
      // A form-creation job writes its first page into the form file and
      // nothing to the spooler.
      // A job that kept no form fails: the user learns why from the job's
      // status text.
      if (!Form_SaveCapturedForm(pPdev, cl.nPageCount > 0 ? &cl.pPages[0] : nullptr))
        pPdev->Imposition.bReplayFailed = 1;
    } else if (!Imp_ReplayJob(pPdev)) {
      pPdev->Imposition.bReplayFailed = 1;
    }
  }
  pPdev->bCaptureMode = 0;
  Out_FreePageEntries(pPdev->Capture.pFraming);
  Out_FreePageEntries(pPdev->Capture.pPages);
  pPdev->Capture.pFraming = nullptr;
  pPdev->Capture.pPages = nullptr;
  pPdev->Capture.nFramingCount = 0;
  pPdev->Capture.nPageCount = 0;
  pPdev->Imposition.bHeaderPresent = 0;
  pPdev->Imposition.bOverlayDefined = 0;
  pPdev->wOverlayResolution = 0;
  if (pPdev->pCaptureStore) {
    Out_DestroyStore(pPdev->pCaptureStore);
    pPdev->pCaptureStore = nullptr;
  }
  if (pPdev->pJobStore) {
    Out_DestroyStore(pPdev->pJobStore);
    pPdev->pJobStore = nullptr;
  }

  pPdev->nLastMediaSource = 0;
  pPdev->nLastMediaType = 0;
  pPdev->nLastPageDuplex = 0;
  pPdev->nLastWrittenDuplex = 0;
  pPdev->wCellCounter = 0;
  pPdev->nSideCounter = 0;
  pPdev->nPaperSideShift = 0;
  pPdev->nCopySideCounter = 0;
  // The document orientation again, and its geometry for the next job.
  OEMDEV &r = pPdev->Settings.DriverDM.OemDev;
  const int nDocument = Imp_GetPlacementOrientation(pPdev);
  if (nDocument != r.nOrientation) {
    r.nOrientation = static_cast<uint8_t>(nDocument);
    Pdev_ComputePageGeometry(&pPdev->Geometry, &pPdev->Settings, r.nOrientation);
  }
  pPdev->nLastOrientation = 0;
  pPdev->Imposition.bSheetStateTaken = 0;
  // The next job starts its first page from the page-state values, as every
  // page after a page end does: a page left open by this document must not
  // leave its settings cached (the next job's pages would lack them).
  Xl_ResetGraphicsStateCache(pPdev);
}

void Xl_ResetPageState(PDEV *pPdev) {
  if (Record(pPdev).nFontDownLoad == 2 || pPdev->pSheetRecord) Xl_PurgeDownloadedFonts(pPdev);
  Xl_ResetGraphicsStateCache(pPdev);
  pPdev->DownloadedFonts.nCurrent = -1;
  pPdev->DownloadedFonts.nCurrentVariant = -1;
  pPdev->dwPageMarks = 0;
}

void Xl_PurgeDownloadedFonts(PDEV *pPdev) { Font_PurgeDownloadedFonts(pPdev); }
