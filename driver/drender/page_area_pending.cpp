// Services of the imposition layout, the page capture and the raster pattern
// output that the framing, the graphics-state cache and the page-area clip
// call, for as long as their own sources are not built into the library:
// each is a weak definition, replaced at link time by the real one.
#include <cstdint>

#include <win/windows.h>

#include "gstate_cache.h"
#include "page_transform.h"
#include "pdev.h"

// The output paper taken to be the document paper: the document's geometry.
__attribute__((weak)) void Imp_GetOutputPageGeometry(PageGeometry *pGeometry, const JobSettings *pSettings,
                                                     int nOrientation) {
  Pdev_ComputePageGeometry(pGeometry, pSettings, nOrientation);
}

// No reduction: 100 %.
__attribute__((weak)) int Imp_GetReductionPercent(PDEV *) { return 100; }

// No pattern download.
__attribute__((weak)) void Xl_DefineRasterPattern(PDEV *, int16_t, const BYTE *, DWORD, int32_t, int32_t) {}

// No capture and replay: every job is written straight to the spooler.
__attribute__((weak)) int Imp_IsCaptureAvailable() { return 0; }

// A 1-up page placed at the printable origin at the settings' zoom, with the
// page clip written again.
__attribute__((weak)) void Imp_WritePageTransform(PDEV *pPdev, int) {
  const OEMDEV &r = pPdev->Settings.DriverDM.OemDev;
  pPdev->nPageOriginX = static_cast<int16_t>(pPdev->Geometry.nLeftMargin);
  pPdev->nPageOriginY = static_cast<int16_t>(pPdev->Geometry.nTopMargin);
  Xl_WriteSetPageOrigin(pPdev);
  const int32_t nScale = r.nScale > 0 ? r.nScale : 100;
  const int nReduction = Imp_GetReductionPercent(pPdev);
  const int32_t nMicro = nScale * 100 / (nReduction > 0 ? nReduction : 100) * 10000;
  Xl_WriteSetPageScale(pPdev, nMicro, nMicro);
  Xl_GetGraphicsStateCache(pPdev)->nPageClipState = XL_PAGE_CLIP_DUE;
  Xl_ClipToPageArea(pPdev);
}
