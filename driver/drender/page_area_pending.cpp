// Services of the imposition layout, the page capture and the raster pattern
// output that the framing, the graphics-state cache and the page-area clip
// call, for as long as their own sources are not built into the library:
// each is a weak definition, replaced at link time by the real one.
#include <cstdint>

#include <win/windows.h>

#include "gstate_cache.h"
#include "page_transform.h"
#include "page_capture.h"
#include "pdev.h"
#include "separator_page.h"

// No separator text.
__attribute__((weak)) int Sep_DrawSeparatorPage(PDEV *, void *, void *, int32_t, int32_t, int) { return 1; }

// No pattern download.
__attribute__((weak)) void Xl_DefineRasterPattern(PDEV *, int16_t, const BYTE *, DWORD, int32_t, int32_t) {}

// ---- booklet, cover and separator sheets of the replay ------------------------
// Until their own code is built in: no separator sheet, cover pages printed
// as ordinary pages in place, booklet runs printed in booklet cells in page
// order. No page of the job is lost.

__attribute__((weak)) int Imp_PrintSeparatorSheet(PDEV *, int, void *, BOOL) { return 1; }

__attribute__((weak)) int Imp_ReplayFrontCover(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, void *, int nCovers) {
  return Imp_ReplayPageRun(pPdev, pBuffer, nullptr, nCopies, 0, nCovers);
}

__attribute__((weak)) int Imp_ReplayBackCover(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, int nPages, int,
                                              void *, int nFirstBack) {
  return Imp_ReplayPageRun(pPdev, pBuffer, nullptr, nCopies, nFirstBack, nPages);
}

__attribute__((weak)) int Imp_ReplayBookletCover(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, int nPages, int,
                                                 int nCovers, int nFirstBack, PageSettingsSnapshot *) {
  return Imp_ReplayPageRun(pPdev, pBuffer, nullptr, nCopies, 0, nCovers) &&
         Imp_ReplayPageRun(pPdev, pBuffer, nullptr, nCopies, nFirstBack, nPages);
}

__attribute__((weak)) int Imp_ReplayBookletRun(PDEV *pPdev, BYTE *pBuffer, void *, int nCopies, int, int nFirst,
                                               int nEnd, const PageSettingsSnapshot *) {
  return Imp_ReplayPageRun(pPdev, pBuffer, nullptr, nCopies, nFirst, nEnd);
}
