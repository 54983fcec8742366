// The device-font table of a device record.
#include "device_fonts.h"

#include "pdev.h"

// No device fonts are read yet: the table stays null.
void Font_LoadDeviceFonts(PDEV *pPdev) {
  pPdev->pDeviceFonts = nullptr;
  pPdev->nDeviceFontCount = 0;
}

void Font_FreeDeviceFonts(PDEV *pPdev) {
  pPdev->pDeviceFonts = nullptr;
  pPdev->nDeviceFontCount = 0;
}
