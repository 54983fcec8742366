// Separator sheets and the front and back covers of a captured job's replay.
// Each sheet is drawn by the replay from its own tray before or after the body pages.
#include "imposition/cover_sheets.h"

#include <algorithm>

#include "drender.h"
#include "output/gstate_cache.h"
#include "imposition/imposition.h"
#include "job/job_framing.h"
#include "job/model_queries.h"
#include "job/page_begin.h"
#include "draw/page_transform.h"
#include "draw/path_output.h"
#include "pdev.h"
#include "imposition/separator_page.h"
#include "output/spool_output.h"

namespace {

OEMDEV &Record(PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

BOOL IsBackSidePending(const PDEV *pPdev) { return (pPdev->nSideCounter & 1) != 0; }

// The stored page's snapshot, or the job's current settings without pages.
PageSettingsSnapshot PageOrCurrent(PDEV *pPdev, int nIndex) {
  const CaptureLists &cl = pPdev->Capture;
  PageSettingsSnapshot s;
  if (cl.pPages && nIndex >= 0 && nIndex < cl.nPageCount)
    s = cl.pPages[nIndex].Settings;
  else
    Imp_SnapshotPageSettings(pPdev, &s);
  return s;
}

// Applies the snapshot in its placement orientation (the document's
// orientation of a page that an imposed job turned on its sheet), with the
// document geometry of that orientation; returns the orientation.
uint8_t ApplyInPlacementOrientation(PDEV *pPdev, const PageSettingsSnapshot &s) {
  Imp_ApplySnapshot(pPdev, &s, FALSE);
  const uint8_t o = static_cast<uint8_t>(Imp_GetPlacementOrientation(pPdev));
  Record(pPdev).nOrientation = o;
  Pdev_ComputePageGeometry(&pPdev->Geometry, &pPdev->Settings, o);
  return o;
}

// The page's snapshot as a cover sheet: from the cover tray, in the given
// orientation.
PageSettingsSnapshot CoverSnapshot(const PageSettingsSnapshot &page, int16_t nTray, uint8_t nOrientation) {
  PageSettingsSnapshot s = page;
  s.nDefaultSource = Imp_ResolveSheetTray(nTray, page);
  s.nOrientation = nOrientation;
  return s;
}

// A cover page printed 1-up from the cover tray; *pCover gets the snapshot it
// was begun with. 0 when the page's bytes cannot be replayed.
int PrintCoverPage(PDEV *pPdev, BYTE *pBuffer, int nCopies, int nIndex, int16_t nTray,
                   PageSettingsSnapshot *pCover) {
  const PageEntry &entry = pPdev->Capture.pPages[nIndex];
  const uint8_t o = ApplyInPlacementOrientation(pPdev, entry.Settings);
  Record(pPdev).nNup = 0;  // covers are printed 1-up
  pPdev->dwPageMarks = 0;
  *pCover = CoverSnapshot(entry.Settings, nTray, o);
  PageSettingsSnapshot begin = *pCover;
  Xl_WriteBeginPage(pPdev, &begin);
  if (Record(pPdev).nFormLaying == 0) Imp_ApplyOverlayIfDue(pPdev);
  Imp_WritePageTransform(pPdev, pPdev->wCellCounter);
  if (!Imp_ReplayEntry(pPdev, &entry, pBuffer, nullptr, nullptr)) return 0;
  if (Record(pPdev).nFormLaying == 1) Imp_ApplyOverlayIfDue(pPdev);
  Xl_WriteEndPage(pPdev, static_cast<uint16_t>(nCopies));
  return 1;
}

// Whether the page after a cover page may go on the back of its sheet.
BOOL NextPageFits(PDEV *pPdev, int nIndex, uint8_t nOrientation) {
  PageSettingsSnapshot s = pPdev->Capture.pPages[nIndex].Settings;
  s.nOrientation = nOrientation;
  return Dev_PageFitsDuplex(pPdev, &s);
}

// Cover pages nFirst .. nEnd - 1, each printed 1-up from the cover tray.
// bBothSides: a two-sided cover sheet whose back is pending is closed with a
// blank side after the last cover page, or when the next one does not fit on
// its back. *pCover gets the last page's cover snapshot. 0 when a page's
// bytes cannot be replayed.
int PrintCoverPages(PDEV *pPdev, BYTE *pBuffer, int nCopies, int nFirst, int nEnd, int16_t nTray, BOOL bBothSides,
                    PageSettingsSnapshot *pCover) {
  for (int i = nFirst; i < nEnd; ++i) {
    if (!PrintCoverPage(pPdev, pBuffer, nCopies, i, nTray, pCover)) return 0;
    if (bBothSides && Record(pPdev).nDuplex == 2 && Dev_PageFitsDuplex(pPdev, pCover) && IsBackSidePending(pPdev)) {
      if (i == nEnd - 1 || !NextPageFits(pPdev, i + 1, pCover->nOrientation))
        Imp_WriteBlankSide(pPdev, pCover, nCopies);
    }
    Xl_ResetPageState(pPdev);
  }
  return 1;
}

// A blank side that ends a two-sided sheet whose back is still pending.
void CloseSheet(PDEV *pPdev, const PageSettingsSnapshot &s, int nCopies) {
  if (Record(pPdev).nDuplex == 2 && Dev_PageFitsDuplex(pPdev, &s) && IsBackSidePending(pPdev))
    Imp_WriteBlankSide(pPdev, &s, nCopies);
}

}  // namespace

// ---- separator sheet ------------------------------------------------------------------

int Imp_PrintSeparatorSheet(PDEV *pPdev, int nCopies, void *, BOOL bEnd) {
  const CaptureLists &cl = pPdev->Capture;
  const int nLast = cl.pPages ? cl.nPageCount - 1 : -1;
  PageSettingsSnapshot s = PageOrCurrent(pPdev, bEnd ? nLast : 0);
  if (bEnd) {
    // The last body sheet gets its back side before the separator's sheet.
    Imp_ApplySnapshot(pPdev, &s, TRUE);
    if (Record(pPdev).nDuplex != 1 && Dev_PageFitsDuplex(pPdev, &s) && IsBackSidePending(pPdev))
      Imp_WriteBlankSide(pPdev, &s, nCopies);
  }
  Imp_ApplySnapshot(pPdev, &s, TRUE);
  pPdev->dwPageMarks = 0;

  OEMDEV &r = Record(pPdev);
  const CoverPrinterInfo cover = r.CoverPrinter;
  s.nDefaultSource = Imp_ResolveSheetTray(cover.nSeparatorTray, s);
  const int nOrientation = r.nOrientation;
  s.nOrientation = 1;
  s.bRotate180 = 0;
  PageSettingsSnapshot begin = s;
  Xl_WriteBeginPage(pPdev, &begin);

  // The page area of the output paper taken upright, with equal margins.
  PageGeometry g = {};
  Imp_GetOutputPageGeometry(&g, &pPdev->Settings, nOrientation);
  int32_t nWidth = g.nPaperWidth, nHeight = g.nPaperHeight;
  int32_t nLeft = g.nLeftMargin, nTop = g.nTopMargin;
  int32_t nRight = g.nPaperWidth - g.nPrintableWidth - g.nLeftMargin;
  int32_t nBottom = g.nPaperHeight - g.nPrintableHeight - g.nTopMargin;
  if (nOrientation == 2) {
    std::swap(nWidth, nHeight);
    std::swap(nLeft, nTop);
    std::swap(nRight, nBottom);
  }
  const int32_t mx = std::max(nRight, nLeft), my = std::max(nBottom, nTop);
  const int32_t w = std::clamp<int32_t>(nWidth - 2 * mx, 0, 0xFFFF);
  const int32_t h = std::clamp<int32_t>(nHeight - 2 * my, 0, 0xFFFF);

  Xl_WriteSetPageDefaultCTM(pPdev);
  pPdev->nPageOriginX = static_cast<int16_t>(std::clamp<int32_t>(nLeft, INT16_MIN, INT16_MAX));
  pPdev->nPageOriginY = static_cast<int16_t>(std::clamp<int32_t>(nTop, INT16_MIN, INT16_MAX));
  Xl_WriteSetPageOrigin(pPdev);
  Xl_WriteSetPageScale(pPdev, 1000000, 1000000);
  Xl_SetBrushSource(pPdev, nullptr, 0, 0, 0, 0, TRUE);
  Xl_WriteRectanglePathU16(pPdev, 0, 0, static_cast<WORD>(w), static_cast<WORD>(h));
  Xl_WritePaintPath(pPdev);
  Sep_DrawSeparatorPage(pPdev, nullptr, nullptr, w, h, bEnd ? 1 : 0);
  Xl_WriteEndPage(pPdev, 1);
  Xl_ResetPageState(pPdev);

  // The separator takes a sheet of its own, which goes out once whatever the
  // copies of the sheets around it.
  if (Record(pPdev).nDuplex != 1 && Dev_PageFitsDuplex(pPdev, &s)) Imp_WriteBlankSide(pPdev, &s, 1);
  Out_DropRecording(pPdev);
  return 1;
}

// ---- covers ---------------------------------------------------------------------------------

int Imp_ReplayFrontCover(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, void *, int nCovers) {
  const CaptureLists &cl = pPdev->Capture;
  if (!Dev_IsFrontCoverOn(pPdev)) return 1;
  const int nMode = Record(pPdev).nFrontCoverMode;
  const int16_t nTray = Record(pPdev).nFrontCoverTray;
  const int fc = cl.pPages ? std::clamp(nCovers, 0, cl.nPageCount) : 0;
  PageSettingsSnapshot cover = {};
  if (!PrintCoverPages(pPdev, pBuffer, nCopies, 0, fc, nTray, nMode == 3, &cover)) return 0;

  if (nMode == 1) {
    // A blank cover of the first page's paper: no page of the document used.
    const PageSettingsSnapshot first = PageOrCurrent(pPdev, 0);
    Imp_ApplySnapshot(pPdev, &first, FALSE);
    cover = CoverSnapshot(first, nTray, static_cast<uint8_t>(Imp_GetPlacementOrientation(pPdev)));
    Imp_WriteBlankSide(pPdev, &cover, nCopies);
    CloseSheet(pPdev, cover, nCopies);
  } else if (fc > 0 && (nMode == 2 || (nMode == 3 && fc == 1))) {
    // The blank back of a cover printed on one side. A one-page cover asked
    // for on both sides has had its back closed by the loop already.
    const BOOL bClosed = nMode == 3 && !IsBackSidePending(pPdev);
    if (!bClosed && Record(pPdev).nDuplex == 2 && Dev_PageFitsDuplex(pPdev, &cover))
      Imp_WriteBlankSide(pPdev, &cover, nCopies);
  }
  return 1;
}

int Imp_ReplayBackCover(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, int nPages, int nBackMode, void *,
                        int nFirstBack) {
  const CaptureLists &cl = pPdev->Capture;
  if (!Dev_IsBackCoverOn(pPdev) || !cl.pPages) return 1;
  const int P = std::min(nPages, cl.nPageCount);
  if (P <= 0) return 1;
  const int e = std::clamp(nFirstBack, 0, P);
  const int s = std::max(e - 1, 0);
  const int16_t nTray = Record(pPdev).nBackCoverTray;

  // The last body sheet is closed first.
  PageSettingsSnapshot last = cl.pPages[s].Settings;
  last.nOrientation = ApplyInPlacementOrientation(pPdev, last);
  CloseSheet(pPdev, last, nCopies);

  if (nBackMode == 1) {
    // A blank cover of the last page's paper.
    const PageSettingsSnapshot cover = CoverSnapshot(cl.pPages[s].Settings, nTray, last.nOrientation);
    Imp_WriteBlankSide(pPdev, &cover, nCopies);
    CloseSheet(pPdev, cover, nCopies);
  } else if (nBackMode == 2 && e <= P - 1) {
    // The inside of the cover stays blank; the page goes on its outside.
    const uint8_t o = ApplyInPlacementOrientation(pPdev, cl.pPages[e].Settings);
    const PageSettingsSnapshot cover = CoverSnapshot(cl.pPages[e].Settings, nTray, o);
    Imp_ApplySnapshot(pPdev, &cover, TRUE);
    if (Record(pPdev).nDuplex == 2 && Dev_PageFitsDuplex(pPdev, &cover)) Imp_WriteBlankSide(pPdev, &cover, nCopies);
  }

  PageSettingsSnapshot cover = {};
  return PrintCoverPages(pPdev, pBuffer, nCopies, e, P, nTray, nBackMode == 3, &cover);
}
