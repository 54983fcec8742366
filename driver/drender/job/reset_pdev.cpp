// A device reset in the middle of a job (ResetDC between pages): the running
// job moves from the old device record to the new one, the new DEVMODE changes
// only what may change from page to page, and a change of paper or layout
// starts a new sheet.
#include "job/reset_pdev.h"

#include <cstddef>
#include <cstring>

#include "text/download_fonts.h"
#include "drender.h"
#include "hooks.h"
#include "imposition/imposition.h"
#include "job/job_framing.h"
#include "job/model_queries.h"
#include "job/page_begin.h"
#include "draw/page_transform.h"
#include "output/spool_output.h"
#include "job/tab_stream.h"

namespace {

OEMDEV &Record(PDEV *p) { return p->Settings.DriverDM.OemDev; }

// Copies one member of a settings record, whatever its alignment.
#define COPY_MEMBER(dst, src, m)                                                            \
  memcpy(reinterpret_cast<BYTE *>(dst) + offsetof(OEMDEV, m),                                \
         reinterpret_cast<const BYTE *>(src) + offsetof(OEMDEV, m), sizeof(OEMDEV::m))

// The members a new DEVMODE may change in a running job.
void CopyPageMembers(OEMDEV *dst, const OEMDEV *src) {
  COPY_MEMBER(dst, src, nOrientation);
  COPY_MEMBER(dst, src, nPaperSize);
  COPY_MEMBER(dst, src, sizPaper);
  COPY_MEMBER(dst, src, nOutPaperSize);
  COPY_MEMBER(dst, src, sizOutPaper);
  COPY_MEMBER(dst, src, nScale);
  COPY_MEMBER(dst, src, nDefaultSource);
  COPY_MEMBER(dst, src, nMediaType);
  COPY_MEMBER(dst, src, bNup);
  COPY_MEMBER(dst, src, nNup);
  COPY_MEMBER(dst, src, nPageLayout);
  COPY_MEMBER(dst, src, bPageBorder);
  COPY_MEMBER(dst, src, bRotate180);
  COPY_MEMBER(dst, src, nDuplex);
  COPY_MEMBER(dst, src, bBinding);
  COPY_MEMBER(dst, src, nBinding);
  COPY_MEMBER(dst, src, bBindingSame);
  COPY_MEMBER(dst, src, byBindingUnit);
  COPY_MEMBER(dst, src, nBindingUp);
  COPY_MEMBER(dst, src, nBindingDown);
  COPY_MEMBER(dst, src, nBindingUp_Inch);
  COPY_MEMBER(dst, src, nBindingDown_Inch);
  COPY_MEMBER(dst, src, nBindingMode);
  COPY_MEMBER(dst, src, bImgShift);
  COPY_MEMBER(dst, src, byImageShiftUnit);
  COPY_MEMBER(dst, src, nFrontImgShiftX);
  COPY_MEMBER(dst, src, nFrontImgShiftY);
  COPY_MEMBER(dst, src, nBackImgShiftX);
  COPY_MEMBER(dst, src, nBackImgShiftY);
  COPY_MEMBER(dst, src, nFrontImgShiftX_Inch);
  COPY_MEMBER(dst, src, nFrontImgShiftY_Inch);
  COPY_MEMBER(dst, src, nBackImgShiftX_Inch);
  COPY_MEMBER(dst, src, nBackImgShiftY_Inch);
  COPY_MEMBER(dst, src, bWmk);
  COPY_MEMBER(dst, src, wWmkListPos);
  COPY_MEMBER(dst, src, WmkInfo);
}

// Binding positions that mean the same edge.
int BindingClass(int n) {
  switch (n) {
    case 0: case 2: return 100;
    case 1: case 3: return 101;
    case 4: case 6: return 102;
    case 5: case 7: return 103;
    default: return n;
  }
}

int PageLayoutClass(int n) { return n == 0 || n == 2 ? 100 : n == 1 || n == 3 ? 101 : n; }
int BookletOrderClass(int n) { return n == 1 || n == 3 ? 100 : n == 2 || n == 4 ? 101 : n; }

void CopyPageState(PDEV *pNew, const PDEV *pOld) {
  pNew->nSideCounter = pOld->nSideCounter;
  pNew->nPaperSideShift = pOld->nPaperSideShift;
  pNew->nCopySideCounter = pOld->nCopySideCounter;
  pNew->nLastMediaSource = pOld->nLastMediaSource;
  pNew->nLastMediaType = pOld->nLastMediaType;
  pNew->nLastPageDuplex = pOld->nLastPageDuplex;
  pNew->nLastWrittenDuplex = pOld->nLastWrittenDuplex;
  pNew->nLastOrientation = pOld->nLastOrientation;
  pNew->nLastPageCopies = pOld->nLastPageCopies;
  pNew->bSettingsChanged = pOld->bSettingsChanged;
}

// A sheet whose front alone is printed gets an empty back side, written on
// the old record's settings as other blank sides are, so that the next page,
// with its new paper, tray, media or binding, starts a new sheet; the side
// counters and what BeginPage last selected go on in the new record.
void SkipBackSide(PDEV *pOld, PDEV *pNew) {
  if (!Xl_IsBackSideNext(pNew)) return;
  if (pOld->nLastPageDuplex == 1) {
    pNew->nCopySideCounter += Record(pNew).nCopies;
    pNew->nSideCounter += 1;
    return;
  }
  Xl_WriteBeginPageForSettings(pOld);
  Xl_WriteEndPage(pOld, static_cast<uint16_t>(Xl_PageCopyCount(pOld)));
  const int32_t bSettingsChanged = pNew->bSettingsChanged;
  CopyPageState(pNew, pOld);
  pNew->bSettingsChanged = bSettingsChanged;
}

// Moves what a capturing job owns from one record to the other.
void MoveCapture(PDEV *pOld, PDEV *pNew) {
  pNew->bCaptureMode = pOld->bCaptureMode;
  pNew->bStoreReplay = pOld->bStoreReplay;
  pNew->pCaptureStore = pOld->pCaptureStore;
  pNew->pJobStore = pOld->pJobStore;
  pNew->Capture = pOld->Capture;
  pOld->pCaptureStore = nullptr;
  pOld->pJobStore = nullptr;
  pOld->Capture.pFraming = nullptr;
  pOld->Capture.pPages = nullptr;
  pOld->Capture.nFramingCount = 0;
  pOld->Capture.nPageCount = 0;
  pOld->bCaptureMode = 0;
}


}  // namespace

int Pdev_PageSettingsDiffer(PDEV *pOld, PDEV *pNew) {
  const DeviceModel *pModel = g_Drender.pModel;
  const OEMDEV &o = Record(pOld), &n = Record(pNew);
  int32_t idOld = 0, idNew = 0;
  PaperGeometry gOld{}, gNew{};
  Dev_GetOutputPaperEntry(pModel, &o, nullptr, &idOld, &gOld, nullptr);
  Dev_GetOutputPaperEntry(pModel, &n, nullptr, &idNew, &gNew, nullptr);
  if (idOld != idNew || gOld.nWidth != gNew.nWidth || gOld.nLength != gNew.nLength) return 1;
  if (o.nMediaType != n.nMediaType && n.nMediaType != 256) return 1;
  if (o.nDefaultSource != n.nDefaultSource) return 1;
  if (o.nDuplex != n.nDuplex) return 1;
  return BindingClass(o.nBinding) != BindingClass(n.nBinding);
}

int Pdev_LayoutDiffers(PDEV *pOld, PDEV *pNew) {
  const OEMDEV &o = Record(pOld), &n = Record(pNew);
  if ((o.bNup ? o.nNup : 0) != (n.bNup ? n.nNup : 0)) return 1;
  if (PageLayoutClass(o.nPageLayout) != PageLayoutClass(n.nPageLayout)) return 1;
  return BookletOrderClass(o.nBookletOrder) != BookletOrderClass(n.nBookletOrder);
}

BOOL Pdev_CarryCredentials(PDEV *pOld, PDEV *pNew) {
  if (!pOld->Settings.DevDM.Option.bAttestationPopup) return TRUE;
  OEMDEV *n = &Record(pNew);
  const OEMDEV *o = &Record(pOld);
  COPY_MEMBER(n, o, nRecipientUserType);
  COPY_MEMBER(n, o, szRecipientUserName);
  COPY_MEMBER(n, o, byRecipientPassword);
  COPY_MEMBER(n, o, nRecipientPasswordLen);
  COPY_MEMBER(n, o, szDepartmentName);
  COPY_MEMBER(n, o, byDepartmentPassword);
  COPY_MEMBER(n, o, nDepartmentPasswordLen);
  COPY_MEMBER(n, o, nServerSetting);
  COPY_MEMBER(n, o, szTreeDomainName);
  COPY_MEMBER(n, o, szExpenseCode);
  COPY_MEMBER(n, o, byExpenseCodePassword);
  COPY_MEMBER(n, o, nExpenseCodePasswordLen);
  return TRUE;
}

void Pdev_CarryJobState(PDEV *pOld, PDEV *pNew) {
  if (!pOld->bJobHeaderWritten && pOld->nJobId == 0) return;  // no job is running
  if (pOld->bJobHeaderWritten && pNew->nJobId == 0) {
    Xl_PurgeDownloadedFonts(pOld);
    if (pOld->bCaptureMode) Imp_AppendCaptureToLastPage(pOld);
  }
  const BOOL bOldCapture = pOld->bCaptureMode;
  pNew->wCellCounter = pOld->wCellCounter;
  pNew->bPageBegun = pOld->bPageBegun;
  pNew->nImpositionScaleX = pOld->nImpositionScaleX;
  pNew->nImpositionScaleY = pOld->nImpositionScaleY;
  pNew->Imposition = pOld->Imposition;
  MoveCapture(pOld, pNew);
  CopyPageState(pNew, pOld);
  pNew->nPageCopiesOverride = pOld->nPageCopiesOverride;
  pNew->nJobFlag = pOld->nJobFlag;
  memcpy(pNew->szJobIdText, pOld->szJobIdText, sizeof(pNew->szJobIdText));
  pNew->bOutputSuppressed = pOld->bOutputSuppressed;
  Pdev_CarryCredentials(pOld, pNew);
  pNew->Settings.DevDM.Option = pOld->Settings.DevDM.Option;

  if (pNew->nJobId != 0 || !pOld->bJobHeaderWritten) return;

  // The running job's settings, with the new page-level members.
  OEMDEV merged;
  memcpy(&merged, &Record(pOld), sizeof(OEMDEV));
  CopyPageMembers(&merged, &Record(pNew));
  Odm_StoreChecksum(&merged);
  memcpy(&Record(pNew), &merged, sizeof(OEMDEV));

  const int c = Pdev_PageSettingsDiffer(pOld, pNew);
  if (bOldCapture) {
    if (!Imp_IsImposed(pNew)) return;
    if (!c && !Pdev_LayoutDiffers(pOld, pNew)) return;
    pNew->wCellCounter = 0;
    return;
  }
  pNew->bSettingsChanged = c;
  if (Imp_IsImposed(pNew)) {
    if (!c && !Pdev_LayoutDiffers(pOld, pNew)) return;
    const int nCells = Imp_GetCellsPerSheet(pOld);
    if (nCells > 0 && pOld->wCellCounter % nCells != 0) {
      // Close the half-filled sheet on the old record's output.
      if (pOld->bTabProcEnabled && pOld->bTabProcDefined) {
        Xl_PurgeDownloadedFonts(pOld);
        Xl_WriteExecStream(pOld, "TABPROC");
      }
      Xl_WriteEndPage(pOld, static_cast<uint16_t>(Xl_PageCopyCount(pOld)));
      // The closed sheet's sides count in the running job.
      pNew->nSideCounter = pOld->nSideCounter;
      pNew->nCopySideCounter = pOld->nCopySideCounter;
      pNew->bPageBegun = 0;
    } else if (c) {
      SkipBackSide(pOld, pNew);
    }
    pNew->bSettingsChanged = 0;
    pNew->wCellCounter = 0;
    return;
  }
  if (c) SkipBackSide(pOld, pNew);
  pNew->bSettingsChanged = 0;
}

extern "C" BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  PDEV *pOld = CheckedPdev(dhpdevOld), *pNew = CheckedPdev(dhpdevNew);
  if (!pOld || !pNew) return InvalidParameter(FALSE);
  if (pOld->dwJobState & JOB_STATE_PAGE_OPEN) Xl_FramePageEnd(pOld);
  Pdev_CarryJobState(pOld, pNew);
  // A sheet recorded for its copies goes on in the new record.
  Out_DropRecording(pNew);
  pNew->pSheetRecord = pOld->pSheetRecord;
  pNew->nSheetCopies = pOld->nSheetCopies;
  pOld->pSheetRecord = nullptr;
  pOld->nSheetCopies = 0;
  Out_FlushSpoolBuffer(pOld);
  pNew->dwJobState = pOld->dwJobState;
  pNew->dwSpoolError = pOld->dwSpoolError;
  pNew->nDocPages2 = pOld->nDocPages2;
  pNew->nEnabledPages = pOld->nEnabledPages;
  if (pOld->szDocName[0]) memcpy(pNew->szDocName, pOld->szDocName, sizeof(pNew->szDocName));
  if (pOld->nJobId != 0) pNew->nJobId = pOld->nJobId;
  pNew->nJobIdCopy = pOld->nJobIdCopy;
  pNew->bJobHeaderWritten = pOld->bJobHeaderWritten;
  return TRUE;
}
