// Services of the imposition layout and the raster pattern output that the
// graphics-state cache and the page-area clip call, for as long as their own
// sources are not built into the library: each is a weak definition, replaced
// at link time by the real one.
#include <cstdint>

#include <win/windows.h>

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
