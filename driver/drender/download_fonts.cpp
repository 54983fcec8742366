// The downloaded-font list of a device record.
#include "download_fonts.h"

#include "pdev.h"

// Fonts are not downloaded yet: the list stays empty (no entries, no current
// font).
void Font_InitDownloadedFontList(PDEV *pPdev) {
  pPdev->DownloadedFonts.nCurrent = -1;
  pPdev->DownloadedFonts.nCurrentVariant = -1;
}

void Font_FreeDownloadedFontList(PDEV *) {}

void Font_PurgeDownloadedFonts(PDEV *pPdev) {
  pPdev->DownloadedFonts.nCount = 0;
  pPdev->DownloadedFonts.nNext = 0;
  pPdev->DownloadedFonts.nCurrent = -1;
  pPdev->DownloadedFonts.nCurrentVariant = -1;
}
