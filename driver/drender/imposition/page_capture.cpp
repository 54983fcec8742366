// Capture of a job's pages into the page stores, and their replay at the end
// of the document in the final order.
#include "imposition/page_capture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "drender.h"
#include "output/gstate_cache.h"
#include "imposition/imposition.h"
#include "job/job_framing.h"
#include "job/model_queries.h"
#include "job/page_begin.h"
#include "output/page_store.h"
#include "draw/page_transform.h"
#include "pdev.h"
#include "output/spool_output.h"
#include "job/tab_stream.h"
#include "output/xl_encode.h"
#include "output/xl_output.h"

namespace {

OEMDEV &Record(PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

void WriteOperator(PDEV *pPdev, int nOperator) {
  const BYTE op = XlOperatorTable[nOperator];
  WriteOutput(pPdev, &op, 1);
}

void WriteStreamName(PDEV *pPdev, const char *pszName) {
  const size_t cch = strnlen(pszName, 0xFFFF);
  Xl_WriteUByteArray(pPdev, reinterpret_cast<const BYTE *>(pszName), static_cast<WORD>(cch));
  Xl_WriteAttr(pPdev, XLA_STREAM_NAME);
}

BOOL IsPosterOn(PDEV *pPdev) { return Imp_GetPosterTiles(&Record(pPdev)) != 0; }
BOOL IsOhpOn(PDEV *pPdev) {
  const int m = Record(pPdev).nOHPMode;
  return Dev_IsOhpInterleaveOn(pPdev) && (m == 1 || m == 2);
}
BOOL IsOverlayOn(PDEV *pPdev) { return Record(pPdev).bOverlay == 1 && Record(pPdev).nFormListPos != -1; }
BOOL IsSeparatorMode(PDEV *pPdev, int nMode) {
  return Dev_IsSeparatorPageOn(pPdev) && Record(pPdev).CoverPrinter.nSeparatorMode == nMode;
}

// Whether the next page may share the sheet side of the page before: the
// paper test (whose failure also marks the settings as changed) and the
// layout test, between the state before and after the next page's snapshot.
int BindingFlipGroup(int p) {
  switch (p) {
    case 0: case 2: return 100;
    case 1: case 3: return 101;
    case 4: case 6: return 102;
    case 5: case 7: return 103;
    default: return p;
  }
}
int LayoutGroup(int v) { return v == 0 || v == 2 ? 100 : v == 1 || v == 3 ? 101 : v; }

BOOL SharesSheet(PDEV *pPdev, const PageSettingsSnapshot &prev, const PageSettingsSnapshot &next) {
  int32_t nPrevPaper = 0, nNextPaper = 0;
  Dev_GetSnapshotPaperEntry(g_Drender.pModel, pPdev, &prev, nullptr, &nPrevPaper, nullptr);
  Dev_GetSnapshotPaperEntry(g_Drender.pModel, pPdev, &next, nullptr, &nNextPaper, nullptr);
  const BOOL bPaper = nPrevPaper == nNextPaper && prev.nPaperSize == next.nPaperSize &&
                      (prev.nMediaType == next.nMediaType || next.nMediaType == 256) &&
                      prev.nDefaultSource == next.nDefaultSource && prev.nDuplex == next.nDuplex &&
                      BindingFlipGroup(prev.nBinding) == BindingFlipGroup(next.nBinding);
  if (!bPaper) {
    pPdev->bSettingsChanged = 1;
    return FALSE;
  }
  const int nPrevNup = prev.bNup ? prev.nNup : 0, nNextNup = next.bNup ? next.nNup : 0;
  return nPrevNup == nNextNup && LayoutGroup(prev.nPageLayout) == LayoutGroup(next.nPageLayout);
}

// Applies page i and tells whether it may join the current sheet side.
BOOL ApplyAndTestSharing(PDEV *pPdev, const PageEntry &entry) {
  PageSettingsSnapshot prev;
  Imp_SnapshotPageSettings(pPdev, &prev);
  Imp_ApplySnapshot(pPdev, &entry.Settings, FALSE);
  return SharesSheet(pPdev, prev, entry.Settings);
}

void ExecTabProc(PDEV *pPdev) {
  Xl_PurgeDownloadedFonts(pPdev);
  Xl_WriteExecStream(pPdev, "TABPROC");
}

// The tab-stream handling after a page: flag 1 runs it on the page before
// EndPage (done by the caller), 0 prints it as a page of its own.
void EndSheet(PDEV *pPdev, const PageSettingsSnapshot &s, int nCopies) {
  if (s.byTabStream == 1) ExecTabProc(pPdev);
  Xl_WriteEndPage(pPdev, static_cast<uint16_t>(nCopies));
  pPdev->bPageBegun = 0;
  pPdev->bSettingsChanged = 0;
  if (s.byTabStream == 0) Imp_PrintTabStreamPage(pPdev);
}

void BeginSheet(PDEV *pPdev, const PageSettingsSnapshot &s) {
  PageSettingsSnapshot copy = s;
  Xl_WriteBeginPage(pPdev, &copy);
}

}  // namespace

void Imp_ApplySnapshot(PDEV *pPdev, const PageSettingsSnapshot *pSnapshot, BOOL bGeometry) {
  Imp_ApplyPageSettings(&Record(pPdev), pSnapshot);
  if (bGeometry) Pdev_ComputePageGeometry(&pPdev->Geometry, &pPdev->Settings, Record(pPdev).nOrientation);
}

BOOL Imp_ApplyAndTestSharing(PDEV *pPdev, const PageEntry *pEntry) { return ApplyAndTestSharing(pPdev, *pEntry); }

void Imp_WriteBlankSide(PDEV *pPdev, const PageSettingsSnapshot *pSnapshot, int nCopies) {
  BeginSheet(pPdev, *pSnapshot);
  Xl_WriteEndPage(pPdev, static_cast<uint16_t>(nCopies));
}

// ---- capture ------------------------------------------------------------------------

void Imp_StoreFramingPiece(PDEV *pPdev, int nKind) {
  CaptureLists &cl = pPdev->Capture;
  if (!pPdev->pCaptureStore || !pPdev->pJobStore) return;
  PageEntry entry;
  Out_InitPageEntry(&entry, nKind, pPdev->pCaptureStore, nullptr);
  PageEntry *pList = Out_AppendPageEntry(cl.pFraming, cl.nFramingCount, &entry, pPdev->pJobStore);
  if (pList) {
    cl.pFraming = pList;
    ++cl.nFramingCount;
    if (nKind == PAGE_ENTRY_HEADER) pPdev->Imposition.bHeaderPresent = 1;
  }
  Out_ResetStore(pPdev->pCaptureStore, TRUE);
}

void Imp_AdvanceSideCounter(PDEV *pPdev) {
  const BOOL bEven = (pPdev->nSideCounter & 1) == 0;
  int nStep;
  if (pPdev->nLastPageDuplex == 1 || !Dev_PageFitsDuplex(pPdev, &pPdev->Capture.CurrentPage))
    nStep = bEven ? 2 : 3;
  else if (!pPdev->bSettingsChanged)
    nStep = 1;
  else
    nStep = bEven ? 2 : 1;
  pPdev->nSideCounter += nStep;
}

void Imp_StoreCapturedPage(PDEV *pPdev) {
  const OEMDEV &r = Record(pPdev);
  CaptureLists &cl = pPdev->Capture;
  if (pPdev->Imposition.bFontPurge) Xl_PurgeDownloadedFonts(pPdev);
  const BOOL bDrop = r.bStopBlankPaper && !pPdev->dwPageMarks;
  if (!bDrop) {
    if (!Imp_IsImposed(pPdev) || pPdev->wCellCounter % Imp_GetCellsPerSheet(pPdev) == 0) {
      Imp_AdvanceSideCounter(pPdev);
      pPdev->bPageBegun = 0;
      pPdev->bSettingsChanged = 0;
    }
    if (pPdev->pJobStore && pPdev->pCaptureStore && !(r.bCreateForm && cl.nPageCount > 0)) {
      PageEntry entry;
      Out_InitPageEntry(&entry, cl.nPageCount + 1, pPdev->pCaptureStore, &cl.CurrentPage);
      PageEntry *pList = Out_AppendPageEntry(cl.pPages, cl.nPageCount, &entry, pPdev->pJobStore);
      if (pList) {
        cl.pPages = pList;
        ++cl.nPageCount;
      }
    }
  }
  if (pPdev->pCaptureStore) Out_ResetStore(pPdev->pCaptureStore, TRUE);
}

void Imp_AppendCaptureToLastPage(PDEV *pPdev) {
  CaptureLists &cl = pPdev->Capture;
  PageStore *pCapture = pPdev->pCaptureStore;
  if (!pCapture || !pPdev->pJobStore || pCapture->dwHighWater == 0 || cl.nPageCount <= 0 || !cl.pPages) return;
  const uint32_t cb = pCapture->dwHighWater;
  if (Out_CopyStore(pCapture, 0, pPdev->pJobStore, pPdev->pJobStore->dwHighWater, cb))
    cl.pPages[cl.nPageCount - 1].dwLength += cb;
  Out_ResetStore(pCapture, TRUE);
}

void Imp_SetStoredPageTabFlag(PDEV *pPdev, uint32_t nPage, BYTE value) {
  CaptureLists &cl = pPdev->Capture;
  if (cl.pPages && nPage < static_cast<uint32_t>(std::max(cl.nPageCount, 0))) cl.pPages[nPage].Settings.byTabStream = value;
}

// ---- streams and entries -----------------------------------------------------------------

int Imp_ReplayEntry(PDEV *pPdev, const PageEntry *pEntry, BYTE *pBuffer, void *, PageStore *pDest) {
  if (!pEntry || !pEntry->pStore || !pBuffer || pEntry->dwLength == 0) return 0;
  uint32_t done = 0;
  while (done < pEntry->dwLength) {
    const uint32_t want = std::min(pEntry->dwLength - done, IMP_REPLAY_BUFFER_SIZE);
    uint32_t got = 0;
    if (!Out_ReadStore(pEntry->pStore, pEntry->dwStart + done, pBuffer, want, &got) || got == 0) return 0;
    if (pDest) {
      if (!Out_WriteStore(pDest, pDest->dwHighWater, pBuffer, got)) return 0;
    } else {
      Out_WriteSheetOutput(pPdev, pBuffer, got);
    }
    done += got;
  }
  return 1;
}

BOOL Imp_ReplayRecordsSheetCopies(PDEV *pPdev) {
  return pPdev->Imposition.bFontPurge && !IsOhpOn(pPdev) && !IsPosterOn(pPdev);
}

void Imp_RemoveStream(PDEV *pPdev, const char *pszName) {
  WriteStreamName(pPdev, pszName);
  WriteOperator(pPdev, XLOP_REMOVE_STREAM);
}

// ---- overlay --------------------------------------------------------------------------------

void Imp_ExecOverlayStream(PDEV *pPdev) {
  if (!pPdev->Imposition.bOverlayDefined) return;
  const OEMDEV &r = Record(pPdev);
  Xl_WritePushGS(pPdev);
  Xl_WriteSetPageDefaultCTM(pPdev);
  if (r.nFormLaying == 1) WriteOperator(pPdev, XLOP_SET_CLIP_TO_PAGE);
  Imp_SetPageOriginForPage(pPdev, std::max(0, pPdev->wCellCounter - 1));
  Xl_WriteSetPageOrigin(pPdev);
  // A form made at another resolution than the job's is played at its own
  // size: its units are scaled by job / form (on top of the binding
  // shrink). The PopGS after the stream restores the page's scale.
  int64_t sx = 1000000, sy = 1000000;
  if (r.nBindingMode == 1) sx = sy = Imp_GetBindingShrinkScale(pPdev);
  const int64_t nForm = pPdev->wOverlayResolution;
  const BOOL bOtherResolution = nForm > 0 && (nForm != pPdev->nResoH || nForm != pPdev->nResoV);
  if (bOtherResolution) {
    sx = std::clamp<int64_t>(sx * pPdev->nResoH / nForm, 1, INT32_MAX);
    sy = std::clamp<int64_t>(sy * pPdev->nResoV / nForm, 1, INT32_MAX);
  }
  if (r.nBindingMode == 1 || bOtherResolution)
    Xl_WriteSetPageScale(pPdev, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
  char szName[16];
  snprintf(szName, sizeof(szName), "O%d", r.nFormListPos);
  Xl_WriteExecStream(pPdev, szName);
  Xl_WritePopGS(pPdev);
}

void Imp_ApplyOverlayIfDue(PDEV *pPdev) {
  const OEMDEV &r = Record(pPdev);
  if (!IsOverlayOn(pPdev) || r.bCreateForm == 1) return;
  const BOOL bSimplex = r.nDuplex == 1;
  const int n = bSimplex ? pPdev->nSideCounter / 2 : pPdev->nSideCounter;
  int b = n + 1;
  if (IsSeparatorMode(pPdev, 1) || IsSeparatorMode(pPdev, 2)) b = bSimplex ? n : n - 1;
  if (Dev_IsFrontCoverOn(pPdev) && r.nFrontCoverMode == 1) b -= bSimplex ? 1 : 2;
  if (b <= 0) return;
  if (Dev_IsOhpInterleaveOn(pPdev) && r.nOHPMode != 0) b = (b - 1) / 2 + 1;
  BOOL bApply = FALSE;
  switch (r.nOverlay) {
    case 2: bApply = TRUE; break;
    case 3: bApply = b == 1; break;
    case 4: bApply = b % 2 == 0; break;
    case 5: bApply = b % 2 == 1; break;
    default: break;
  }
  if (bApply) Imp_ExecOverlayStream(pPdev);
}

// ---- replay ----------------------------------------------------------------------------------

int Imp_ReplayPageRun(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, int nFirst, int nEnd) {
  CaptureLists &cl = pPdev->Capture;
  nEnd = std::min(nEnd, cl.nPageCount);
  int s = std::max(nFirst, 0);
  while (s < nEnd) {
    const PageEntry &first = cl.pPages[s];
    Imp_ApplySnapshot(pPdev, &first.Settings, TRUE);
    const OEMDEV &r = Record(pPdev);
    const BOOL bImposed = Imp_IsImposed(pPdev);
    const int N = bImposed ? Imp_GetCellsPerSheet(pPdev) : 1;
    const BOOL bOhp = IsOhpOn(pPdev);
    const BOOL bPoster = IsPosterOn(pPdev);
    const BOOL bStream = bOhp || bPoster;
    const int nSheetCopies = bOhp ? 1 : nCopies;
    const int nRepeat = bOhp ? nCopies : 1;
    if (bStream) {
      if (pPdev->pCaptureStore) Out_ResetStore(pPdev->pCaptureStore, TRUE);
      pPdev->bCaptureMode = 1;
    } else {
      BeginSheet(pPdev, first.Settings);
      if (r.nFormLaying == 0) Imp_ApplyOverlayIfDue(pPdev);
      if (!bImposed) {
        pPdev->bPageBegun = 1;
        Imp_WritePageTransform(pPdev, pPdev->wCellCounter);
      }
    }

    int i = s;
    for (; i < nEnd && i < s + N; ++i) {
      const PageEntry &entry = cl.pPages[i];
      if (i > s && !ApplyAndTestSharing(pPdev, entry)) {
        pPdev->wCellCounter = 0;
        break;
      }
      pPdev->dwPageMarks = 0;
      if (bImposed) {
        Imp_SetupCell(pPdev, &pPdev->Settings, pPdev->wCellCounter);
        ++pPdev->wCellCounter;
      }
      if (!Imp_ReplayEntry(pPdev, &entry, pBuffer, nullptr, bStream ? pPdev->pCaptureStore : nullptr)) {
        pPdev->bCaptureMode = 0;
        return 0;
      }
      if (bImposed) {
        if (Record(pPdev).bNupBorder_ui) Imp_DrawCellBorder(pPdev, &pPdev->Settings, pPdev->wCellCounter);
        if (pPdev->wCellCounter % N == 0) pPdev->bPageBegun = 0;
      } else {
        pPdev->bPageBegun = 0;
      }
      Xl_ResetPageState(pPdev);
    }
    if (i == s + N && i < nEnd && !ApplyAndTestSharing(pPdev, cl.pPages[i])) pPdev->wCellCounter = 0;

    if (!bStream) {
      // A next page on other paper, tray or sides starts a sheet of its own:
      // this sheet ends on its own settings and, when its front alone is
      // printed, with an empty back side, as a job printed as it comes has it.
      const BOOL bNewSheet = pPdev->bSettingsChanged;
      if (bNewSheet) {
        Imp_ApplySnapshot(pPdev, &first.Settings, FALSE);
        pPdev->bSettingsChanged = 0;
      }
      if (Record(pPdev).nFormLaying == 1) Imp_ApplyOverlayIfDue(pPdev);
      EndSheet(pPdev, first.Settings, nSheetCopies);
      if (bNewSheet && pPdev->nLastPageDuplex != 1 && Xl_IsBackSideNext(pPdev))
        Imp_WriteBlankSide(pPdev, &first.Settings, nSheetCopies);
    } else {
      pPdev->bCaptureMode = 0;
      char szName[16];
      snprintf(szName, sizeof(szName), "P%d", s + 1);
      PageEntry page;
      Out_InitPageEntry(&page, 0, pPdev->pCaptureStore, nullptr);
      Imp_ApplySnapshot(pPdev, &first.Settings, TRUE);
      if (!Imp_DefineStream(pPdev, &page, szName, pBuffer)) return 0;
      const int t = bPoster ? Imp_GetPosterTiles(&Record(pPdev)) : 1;
      int32_t bx, by, bw, bh;
      Imp_GetFittedPageBox(pPdev, &bx, &by, &bw, &bh);
      PageSettingsSnapshot ohp = first.Settings;
      ohp.nMediaType = 257;
      ohp.nDefaultSource = Record(pPdev).nOHPTray;
      const int nOhpMode = Record(pPdev).nOHPMode;
      // The printer takes RemoveStream in a page only: the last sheet that
      // executes the stream removes it.
      auto printSheet = [&](const PageSettingsSnapshot &snap, int k, int l, BOOL bLastUse) {
        BeginSheet(pPdev, snap);
        if (Record(pPdev).nFormLaying == 0) Imp_ApplyOverlayIfDue(pPdev);
        if (!bImposed) Imp_WritePageTransform(pPdev, std::max(0, pPdev->wCellCounter - 1));
        if (t == 1)
          Xl_WriteExecStream(pPdev, szName);
        else
          Imp_WritePosterTile(pPdev, szName, t, l, k);
        if (bLastUse) Imp_RemoveStream(pPdev, szName);
        Xl_ResetPageState(pPdev);
        Imp_DrawPosterMarginLine(pPdev, bx, by, bw, bh);
        if (Record(pPdev).nFormLaying == 1) Imp_ApplyOverlayIfDue(pPdev);
        if (snap.byTabStream == 1) ExecTabProc(pPdev);
        Xl_WriteEndPage(pPdev, static_cast<uint16_t>(nSheetCopies));
        pPdev->bPageBegun = 0;
        if (snap.byTabStream == 0) Imp_PrintTabStreamPage(pPdev);
        Xl_ResetPageState(pPdev);
      };
      const BOOL bOhpSheetUses = bOhp && nOhpMode == 2;
      for (int rep = 0; rep < nRepeat; ++rep) {
        for (int k = 0; k < t; ++k) {
          for (int l = 0; l < t; ++l) {
            const BOOL bLast = rep == nRepeat - 1 && k == t - 1 && l == t - 1;
            printSheet(first.Settings, k, l, bLast && !bOhpSheetUses);
            if (bOhp) {
              if (bOhpSheetUses)
                printSheet(ohp, k, l, bLast);
              else
                Imp_WriteBlankSide(pPdev, &ohp, nSheetCopies);
              Xl_ResetPageState(pPdev);
            }
          }
        }
      }
    }
    s = i > s ? i : s + 1;
  }
  return 1;
}

int Imp_ReplayBody(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, int nPages, int nFirst, int nEnd,
                   PageSettingsSnapshot *pCoverSnapshot) {
  CaptureLists &cl = pPdev->Capture;
  nEnd = std::min(nEnd, cl.nPageCount);
  int c = std::max(nFirst, 0);
  while (c < nEnd) {
    Imp_ApplySnapshot(pPdev, &cl.pPages[c].Settings, FALSE);
    const BOOL bBooklet = Dev_IsBookletOn(pPdev);
    int j = c + 1;
    for (; j < nEnd; ++j) {
      if (!cl.pPages[j].Settings.bJobStarted) continue;
      Imp_ApplySnapshot(pPdev, &cl.pPages[j].Settings, FALSE);
      if (Dev_IsBookletOn(pPdev) != bBooklet) break;
    }
    pPdev->wCellCounter = 0;
    Imp_ApplySnapshot(pPdev, &cl.pPages[c].Settings, TRUE);
    if (bBooklet) {
      if (Record(pPdev).nDuplex != 1 && Xl_IsBackSideNext(pPdev))
        Imp_WriteBlankSide(pPdev, &cl.pPages[c].Settings, nCopies);
      if (!Imp_ReplayBookletRun(pPdev, pBuffer, nullptr, nCopies, nPages, c, j, pCoverSnapshot)) return 0;
    } else if (!Imp_ReplayPageRun(pPdev, pBuffer, nullptr, nCopies, c, j)) {
      return 0;
    }
    c = j;
  }
  return 1;
}

int Imp_ReplayJob(PDEV *pPdev) {
  CaptureLists &cl = pPdev->Capture;
  OEMDEV &r = Record(pPdev);
  pPdev->bCaptureMode = 0;
  const int P = cl.pPages ? cl.nPageCount : 0;
  int fc = 0;
  if (Dev_IsFrontCoverOn(pPdev)) fc = std::min(r.nFrontCoverMode == 2 ? 1 : r.nFrontCoverMode == 3 ? 2 : 0, P);
  int bm = Dev_IsBackCoverOn(pPdev) ? r.nBackCoverMode : 0;
  if (bm == 3 && P == fc + 1) bm = 2;
  int e = P;
  if (bm == 2) e = std::max(fc, P - 1);
  if (bm == 3) e = std::max(fc, P - 2);
  int nPageCopies = r.nCopies, nRepeat = 1;
  if (r.bCollate) {
    nPageCopies = 1;
    if (IsSeparatorMode(pPdev, 1)) nRepeat = std::max<int>(r.nCopies, 1);
  }

  BYTE *pBuffer = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, IMP_REPLAY_BUFFER_SIZE));
  if (!pBuffer) return 0;
  int nResult = 0;
  const BOOL bHeader = pPdev->Imposition.bHeaderPresent;
  do {
    if (bHeader && (cl.nFramingCount < 1 || !Imp_ReplayEntry(pPdev, &cl.pFraming[0], pBuffer, nullptr, nullptr)))
      break;
    if (IsOverlayOn(pPdev) && r.bCreateForm != 1 && pPdev->pCaptureStore &&
        Form_LoadFormFile(pPdev, pPdev->pCaptureStore)) {
      char szName[16];
      snprintf(szName, sizeof(szName), "O%d", r.nFormListPos);
      PageEntry form;
      Out_InitPageEntry(&form, 0, pPdev->pCaptureStore, nullptr);
      if (Imp_DefineStream(pPdev, &form, szName, pBuffer)) pPdev->Imposition.bOverlayDefined = 1;
      Out_ResetStore(pPdev->pCaptureStore, TRUE);
    }
    if (IsSeparatorMode(pPdev, 1) || IsSeparatorMode(pPdev, 2)) {
      if (P > 0) Imp_ApplySnapshot(pPdev, &cl.pPages[0].Settings, TRUE);
      if (!Imp_PrintSeparatorSheet(pPdev, nPageCopies, nullptr, FALSE)) break;
    }
    BOOL bFailed = FALSE;
    if (P > 0) {
      const int32_t S = pPdev->nSideCounter, nShift = pPdev->nPaperSideShift;
      for (int rep = 0; rep < nRepeat && !bFailed; ++rep) {
        pPdev->wCellCounter = 0;
        pPdev->nLastMediaSource = 0;
        pPdev->nLastMediaType = 0;
        pPdev->nLastOrientation = 0;
        pPdev->nLastPageDuplex = 0;
        pPdev->nLastWrittenDuplex = 0;
        pPdev->nSideCounter = S;
        pPdev->nPaperSideShift = nShift;
        Imp_ApplySnapshot(pPdev, &cl.pPages[0].Settings, TRUE);
        PageSettingsSnapshot cover = {};
        BOOL bBookletCover = FALSE;
        const BOOL bBooklet = Dev_IsBookletOn(pPdev);
        if (bBooklet && (Dev_IsFrontCoverOn(pPdev) || Dev_IsBackCoverOn(pPdev))) {
          if (!Imp_ReplayBookletCover(pPdev, pBuffer, nullptr, nPageCopies, P, bm, fc, e, &cover)) {
            bFailed = TRUE;
            break;
          }
          bBookletCover = TRUE;
        } else if (!bBooklet && Dev_IsFrontCoverOn(pPdev)) {
          if (!Imp_ReplayFrontCover(pPdev, pBuffer, nullptr, nPageCopies, nullptr, fc)) {
            bFailed = TRUE;
            break;
          }
        }
        if (!Imp_ReplayBody(pPdev, pBuffer, nullptr, nPageCopies, P, fc, e, &cover)) {
          bFailed = TRUE;
          break;
        }
        if (Dev_IsBackCoverOn(pPdev) && !bBookletCover) {
          if (!Imp_ReplayBackCover(pPdev, pBuffer, nullptr, nPageCopies, P, bm, nullptr, e)) {
            bFailed = TRUE;
            break;
          }
        } else if (!Dev_IsBackCoverOn(pPdev)) {
          const PageSettingsSnapshot &last = cl.pPages[P - 1].Settings;
          Imp_ApplySnapshot(pPdev, &last, TRUE);
          if (Record(pPdev).nDuplex != 1 && Dev_PageFitsDuplex(pPdev, &last) && Xl_IsBackSideNext(pPdev))
            Imp_WriteBlankSide(pPdev, &last, nPageCopies);
        }
      }
    }
    if (bFailed) break;
    if (IsSeparatorMode(pPdev, 3) && !Imp_PrintSeparatorSheet(pPdev, nPageCopies, nullptr, TRUE)) break;
    Xl_FinishSheetCopies(pPdev);
    const int nTrailer = bHeader ? 1 : 0;
    if (cl.nFramingCount <= nTrailer || !Imp_ReplayEntry(pPdev, &cl.pFraming[nTrailer], pBuffer, nullptr, nullptr))
      break;
    if (P > 0) Imp_ApplySnapshot(pPdev, &cl.pPages[0].Settings, TRUE);
    nResult = 1;
  } while (false);
  // A replay that stopped leaves no sheet behind to be repeated later.
  Out_DropRecording(pPdev);
  GlobalFree(pBuffer);
  return nResult;
}
