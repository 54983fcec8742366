// Services that the escapes call in areas whose code is not built into the
// library yet: each is a weak definition, replaced at link time by the real
// one.
#include <win/windows.h>

#include "gstate_cache.h"
#include "pdev.h"
#include "tab_stream.h"

// No font is downloaded yet: there is nothing to remove.
__attribute__((weak)) void Xl_PurgeDownloadedFonts(PDEV *) {}

// The page's graphics state: fonts removed when they are downloaded per
// page, the graphics-state cache at its page reset, no marks on the page.
__attribute__((weak)) void Xl_ResetPageState(PDEV *pPdev) {
  if (pPdev->Settings.DriverDM.OemDev.nFontDownLoad == 2) Xl_PurgeDownloadedFonts(pPdev);
  Xl_ResetGraphicsStateCache(pPdev);
  pPdev->dwPageMarks = 0;
}

// Jobs are written straight to the spooler: no page is stored, so there is
// no last page to append to and no stored page whose flag could be set.
__attribute__((weak)) void Imp_AppendCaptureToLastPage(PDEV *) {}
__attribute__((weak)) void Imp_SetStoredPageTabFlag(PDEV *, uint32_t, BYTE) {}

// A page of its own needs the page framing's BeginPage and EndPage.
__attribute__((weak)) void Imp_PrintTabStreamPage(PDEV *) {}
