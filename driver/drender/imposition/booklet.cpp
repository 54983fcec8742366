// Booklets of a captured job's replay: the pages padded to a multiple of
// four, put into sheet order and printed two to a sheet side, and the outer
// cover sheet of a booklet with covers.
#include <algorithm>
#include <cstring>

#include "imposition/cover_sheets.h"
#include "drender.h"
#include "imposition/imposition.h"
#include "job/job_framing.h"
#include "job/model_queries.h"
#include "job/page_begin.h"
#include "page_rules.h"
#include "pdev.h"

namespace {

constexpr int kCellsPerSide = 2;

OEMDEV &Record(PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

PageEntry *AllocEntries(int nCount) {
  return static_cast<PageEntry *>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(PageEntry) * nCount));
}

// An empty cell: no store, no bytes, the given settings.
PageEntry BlankEntry(const PageSettingsSnapshot &s) {
  PageEntry e;
  Out_InitPageEntry(&e, 0, nullptr, &s);
  return e;
}

}  // namespace

int Imp_OrderBookletEntries(PageEntry *pEntries, int nCount, void *, int nBookletOrder) {
  if (!pEntries || nCount <= 0 || nCount % 4 != 0) return 0;
  PageEntry *pCopy = AllocEntries(nCount);
  if (!pCopy) return 0;
  memcpy(pCopy, pEntries, sizeof(PageEntry) * nCount);
  const BOOL bFirstOutside = nBookletOrder == 2 || nBookletOrder == 4;
  for (int k = 0; k < nCount / 4; ++k) {
    const PageEntry &f = pCopy[2 * k], &f2 = pCopy[2 * k + 1];
    const PageEntry &l = pCopy[nCount - 1 - 2 * k], &l2 = pCopy[nCount - 2 - 2 * k];
    PageEntry *pOut = pEntries + 4 * k;
    if (bFirstOutside) {
      pOut[0] = f;
      pOut[1] = l;
      pOut[2] = l2;
      pOut[3] = f2;
    } else {
      pOut[0] = l;
      pOut[1] = f;
      pOut[2] = f2;
      pOut[3] = l2;
    }
  }
  GlobalFree(pCopy);
  return 1;
}

int Imp_PrintBookletSheets(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, const PageEntry *pEntries, int nCount,
                           BOOL bFlip) {
  if (!pEntries || nCount <= 0) return 1;
  const int N = kCellsPerSide;
  int q = 0;  // orientation parity
  int nPrevOrientation = pEntries[0].Settings.nOrientation;
  int i = 0;
  while (i < nCount) {
    Imp_ApplySnapshot(pPdev, &pEntries[i].Settings, TRUE);
    PageSettingsSnapshot side = pEntries[i].Settings;
    if (side.nOrientation != nPrevOrientation) q = !q;
    int r = q;
    if (pPdev->nSideCounter & 1) {
      // A sheet turned over its long edge shows its back side upside down.
      const int nSheet = Page_GetEffectiveOrientation(g_Drender.pModel, side.nOrientation, &Record(pPdev));
      if (Imp_IsSnapshotDuplexVertical(nSheet, &side)) r = !q;
    }
    side.bRotate180 = static_cast<uint8_t>((bFlip || Record(pPdev).bRotate180) ? !r : r);
    nPrevOrientation = side.nOrientation;

    Xl_WriteBeginPage(pPdev, &side);
    if (!Dev_IsBookletOn(pPdev)) {
      pPdev->bPageBegun = 1;
      Imp_WritePageTransform(pPdev, pPdev->wCellCounter);
    }
    int j = i;
    for (; j < i + N && j < nCount; ++j) {
      const PageEntry &entry = pEntries[j];
      if (j == i) {
        Imp_ApplySnapshot(pPdev, &entry.Settings, FALSE);
      } else if (!Imp_ApplyAndTestSharing(pPdev, &entry)) {
        pPdev->wCellCounter = 0;
        break;
      }
      pPdev->dwPageMarks = 0;
      const BOOL bBooklet = Dev_IsBookletOn(pPdev);
      if (bBooklet) {
        Imp_SetupCell(pPdev, &pPdev->Settings, pPdev->wCellCounter);
        ++pPdev->wCellCounter;
      }
      if (entry.pStore) {
        if (!Imp_ReplayEntry(pPdev, &entry, pBuffer, nullptr, nullptr)) return 0;
        if (bBooklet && Record(pPdev).bBookletBorder)
          Imp_DrawCellBorder(pPdev, &pPdev->Settings, pPdev->wCellCounter);
      }
      if (!bBooklet || pPdev->wCellCounter % N == 0) pPdev->bPageBegun = 0;
      Xl_ResetPageState(pPdev);
    }
    Xl_WriteEndPage(pPdev, static_cast<uint16_t>(nCopies));
    pPdev->bPageBegun = 0;
    pPdev->bSettingsChanged = 0;
    i = j > i ? j : i + 1;
  }
  return 1;
}

int Imp_ReplayBookletRun(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, int nPages, int nFirst, int nEnd,
                         const PageSettingsSnapshot *pCoverSnapshot) {
  const CaptureLists &cl = pPdev->Capture;
  if (!cl.pPages) return 1;
  nEnd = std::min(nEnd, cl.nPageCount);
  nFirst = std::max(nFirst, 0);
  if (nFirst >= nEnd) return 1;
  Imp_ApplySnapshot(pPdev, &cl.pPages[nFirst].Settings, FALSE);

  // The run padded with empty cells to whole sheets.
  const int n = nEnd - nFirst;
  const int nPadded = (n + 3) / 4 * 4;
  PageEntry *pList = AllocEntries(nPadded);
  if (!pList) return 0;
  memcpy(pList, cl.pPages + nFirst, sizeof(PageEntry) * n);
  for (int k = n; k < nPadded; ++k) pList[k] = BlankEntry(cl.pPages[nEnd - 1].Settings);
  if (!Imp_OrderBookletEntries(pList, nPadded, nullptr, Record(pPdev).nBookletOrder)) {
    GlobalFree(pList);
    return 0;
  }

  // A run inside the document that lies across the cover sheet is turned.
  const uint8_t nCoverOrientation = pCoverSnapshot ? pCoverSnapshot->nOrientation : 0;
  const BOOL bFlip = (nFirst > 0 || nEnd < nPages) && pList[0].Settings.nOrientation != nCoverOrientation;
  const int nResult = Imp_PrintBookletSheets(pPdev, pBuffer, nullptr, nCopies, pList, nPadded, bFlip);
  GlobalFree(pList);
  return nResult;
}

int Imp_ReplayBookletCover(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, int nPages, int nBackMode, int nCovers,
                           int nFirstBack, PageSettingsSnapshot *pCoverSnapshot) {
  const CaptureLists &cl = pPdev->Capture;
  const BOOL bFront = Dev_IsFrontCoverOn(pPdev) && Record(pPdev).nFrontCoverMode != 0;
  const BOOL bBack = Dev_IsBackCoverOn(pPdev) && nBackMode != 0;
  if (!bFront && !bBack) return 1;
  const int P = cl.pPages ? std::min(nPages, cl.nPageCount) : 0;
  if (P <= 0) return 1;
  const PageSettingsSnapshot &first = cl.pPages[0].Settings;
  Imp_ApplySnapshot(pPdev, &first, FALSE);
  const int16_t nTray = bFront ? Record(pPdev).nFrontCoverTray : Record(pPdev).nBackCoverTray;

  // The outer sheet: the front cover pages outside and inside the front,
  // the back cover pages inside and outside the back.
  auto slot = [&](int nPage) {
    PageEntry e = nPage >= 0 && nPage < P ? cl.pPages[nPage] : BlankEntry(first);
    e.Settings.nDefaultSource = Imp_ResolveSheetTray(nTray, e.Settings);
    e.Settings.nDuplex = 3;
    return e;
  };
  PageEntry sheet[4] = {slot(nCovers >= 1 ? 0 : -1), slot(nCovers >= 2 ? 1 : -1),
                        slot(nFirstBack < P - 1 ? P - 2 : -1), slot(nFirstBack < P ? P - 1 : -1)};
  if (!Imp_OrderBookletEntries(sheet, 4, nullptr, Record(pPdev).nBookletOrder)) return 0;
  if (pCoverSnapshot) *pCoverSnapshot = sheet[0].Settings;
  return Imp_PrintBookletSheets(pPdev, pBuffer, nullptr, nCopies, sheet, 4, FALSE);
}
