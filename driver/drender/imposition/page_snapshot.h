// The page-settings snapshot: the layout, paper and stamp settings of the job
// as they stood when a page was taken, kept with every stored page so that a
// page is replayed, judged and imposed with its own settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "oemdev.h"

// 516 bytes in the record's natural alignment (int16 members on even
// offsets); each member copies the OEMDEV member named beside it.
struct PageSettingsSnapshot {
  int16_t nPaperSize;       // nPaperSize
  int16_t nPaperWidth;      // sizPaper.cx
  int16_t nPaperLength;     // sizPaper.cy
  int16_t nOutPaperSize;    // nOutPaperSize
  int16_t nOutPaperWidth;   // sizOutPaper.cx
  int16_t nOutPaperLength;  // sizOutPaper.cy
  int16_t nMediaType;       // nMediaType
  int16_t nDefaultSource;   // nDefaultSource
  uint8_t nOrientation;     // nOrientation
  int16_t nScale;           // nScale
  uint8_t nBinding;         // nBinding
  uint8_t bBinding;         // bBinding
  int16_t nBindingUp;       // nBindingUp
  int16_t nBindingDown;     // nBindingDown
  uint8_t bNup;             // bNup
  uint8_t nNup;             // nNup
  uint8_t nDuplex;          // nDuplex
  uint8_t bRotate180;       // bRotate180
  uint8_t nPageLayout;      // nPageLayout
  uint8_t bPageBorder;      // bPageBorder
  uint8_t bImgShift;        // bImgShift
  int16_t nFrontImgShiftX;  // nFrontImgShiftX
  int16_t nFrontImgShiftY;  // nFrontImgShiftY
  int16_t nBackImgShiftX;   // nBackImgShiftX
  int16_t nBackImgShiftY;   // nBackImgShiftY
  uint8_t bWmk;             // bWmk
  int16_t wWmkListPos;      // wWmkListPos
  WatermarkRecord WmkInfo;  // WmkInfo, whole
  uint8_t bHeadFooter;      // bHeadFooter
  uint8_t bNumbering;       // bNumbering
  uint8_t nNumberingType;   // nNumberingType
  uint8_t nNumberingDensity;
  uint8_t nNumberingColor;
  uint8_t nNumberingMode;
  int16_t nNumberingStartNum;
  uint8_t bDateStamp;
  uint8_t nDateStampType;
  uint8_t nDateStampMode;
  uint8_t bPageStamp;
  uint8_t nPageStampMode;
  int16_t nPageStampStartPage;
  int16_t nPageStampStartNum;
  uint8_t bJobStarted;  // the device record's flag that the job header has been written
  uint8_t byTabStream;  // 255 when taken; changed later by the page-entry escape
};
static_assert(sizeof(PageSettingsSnapshot) == 516);
static_assert(offsetof(PageSettingsSnapshot, nOrientation) == 16 && offsetof(PageSettingsSnapshot, nScale) == 18);
static_assert(offsetof(PageSettingsSnapshot, nBinding) == 20 && offsetof(PageSettingsSnapshot, nBindingUp) == 22);
static_assert(offsetof(PageSettingsSnapshot, bNup) == 26 && offsetof(PageSettingsSnapshot, bImgShift) == 32);
static_assert(offsetof(PageSettingsSnapshot, nFrontImgShiftX) == 34 && offsetof(PageSettingsSnapshot, bWmk) == 42);
static_assert(offsetof(PageSettingsSnapshot, wWmkListPos) == 44 && offsetof(PageSettingsSnapshot, WmkInfo) == 46);
static_assert(offsetof(PageSettingsSnapshot, bHeadFooter) == 495 &&
              offsetof(PageSettingsSnapshot, nNumberingStartNum) == 502);
static_assert(offsetof(PageSettingsSnapshot, bDateStamp) == 504 && offsetof(PageSettingsSnapshot, bPageStamp) == 507);
static_assert(offsetof(PageSettingsSnapshot, nPageStampStartPage) == 510 &&
              offsetof(PageSettingsSnapshot, bJobStarted) == 514 && offsetof(PageSettingsSnapshot, byTabStream) == 515);

// Copies the snapshot's members back into the settings record; the two flag
// bytes at its end are not settings and are never copied.
void Imp_ApplyPageSettings(OEMDEV *pRecord, const PageSettingsSnapshot *pSnapshot);

struct PDEV;
// Fills a snapshot from the job's settings: the settings members, the record's
// job-header flag, and 255 for the tab-stream flag.
void Imp_SnapshotPageSettings(const PDEV *pPdev, PageSettingsSnapshot *pSnapshot);
