// The page-settings snapshot: taken from the job's settings and applied back to a settings record.
// Every stored page keeps one, so that its replay prints it with the settings it had.
#include "imposition/page_snapshot.h"

#include "pdev.h"

#include <cstring>

void Imp_ApplyPageSettings(OEMDEV *pRecord, const PageSettingsSnapshot *pSnapshot) {
  if (!pRecord || !pSnapshot) return;
  const PageSettingsSnapshot &s = *pSnapshot;
  OEMDEV &r = *pRecord;
  r.nPaperSize = s.nPaperSize;
  r.sizPaper.cx = s.nPaperWidth;
  r.sizPaper.cy = s.nPaperLength;
  r.nOutPaperSize = s.nOutPaperSize;
  r.sizOutPaper.cx = s.nOutPaperWidth;
  r.sizOutPaper.cy = s.nOutPaperLength;
  r.nMediaType = s.nMediaType;
  r.nDefaultSource = s.nDefaultSource;
  r.nOrientation = s.nOrientation;
  r.nScale = s.nScale;
  r.nBinding = s.nBinding;
  r.bBinding = s.bBinding;
  r.nBindingUp = s.nBindingUp;
  r.nBindingDown = s.nBindingDown;
  r.bNup = s.bNup;
  r.nNup = s.nNup;
  r.nDuplex = s.nDuplex;
  r.bRotate180 = s.bRotate180;
  r.nPageLayout = s.nPageLayout;
  r.bPageBorder = s.bPageBorder;
  r.bImgShift = s.bImgShift;
  r.nFrontImgShiftX = s.nFrontImgShiftX;
  r.nFrontImgShiftY = s.nFrontImgShiftY;
  r.nBackImgShiftX = s.nBackImgShiftX;
  r.nBackImgShiftY = s.nBackImgShiftY;
  r.bWmk = s.bWmk;
  r.wWmkListPos = static_cast<uint16_t>(s.wWmkListPos);
  memcpy(reinterpret_cast<BYTE *>(pRecord) + offsetof(OEMDEV, WmkInfo), &s.WmkInfo, sizeof(WatermarkRecord));
  r.bHeadFooter = s.bHeadFooter;
  r.bNumbering = s.bNumbering;
  r.nNumberingType = s.nNumberingType;
  r.nNumberingDensity = s.nNumberingDensity;
  r.nNumberingColor = s.nNumberingColor;
  r.nNumberingMode = s.nNumberingMode;
  r.nNumberingStartNum = s.nNumberingStartNum;
  r.bDateStamp = s.bDateStamp;
  r.nDateStampType = s.nDateStampType;
  r.nDateStampMode = s.nDateStampMode;
  r.bPageStamp = s.bPageStamp;
  r.nPageStampMode = s.nPageStampMode;
  r.nPageStampStartPage = s.nPageStampStartPage;
  r.nPageStampStartNum = s.nPageStampStartNum;
}

void Imp_SnapshotPageSettings(const PDEV *pPdev, PageSettingsSnapshot *pSnapshot) {
  if (!pPdev || !pSnapshot) return;
  memset(pSnapshot, 0, sizeof(*pSnapshot));
  const OEMDEV *pRecord = &pPdev->Settings.DriverDM.OemDev;
  const OEMDEV &r = *pRecord;
  PageSettingsSnapshot &s = *pSnapshot;
  s.nPaperSize = r.nPaperSize;
  s.nPaperWidth = r.sizPaper.cx;
  s.nPaperLength = r.sizPaper.cy;
  s.nOutPaperSize = r.nOutPaperSize;
  s.nOutPaperWidth = r.sizOutPaper.cx;
  s.nOutPaperLength = r.sizOutPaper.cy;
  s.nMediaType = r.nMediaType;
  s.nDefaultSource = r.nDefaultSource;
  s.nOrientation = r.nOrientation;
  s.nScale = r.nScale;
  s.nBinding = r.nBinding;
  s.bBinding = r.bBinding;
  s.nBindingUp = r.nBindingUp;
  s.nBindingDown = r.nBindingDown;
  s.bNup = r.bNup;
  s.nNup = r.nNup;
  s.nDuplex = r.nDuplex;
  s.bRotate180 = r.bRotate180;
  s.nPageLayout = r.nPageLayout;
  s.bPageBorder = r.bPageBorder;
  s.bImgShift = r.bImgShift;
  s.nFrontImgShiftX = r.nFrontImgShiftX;
  s.nFrontImgShiftY = r.nFrontImgShiftY;
  s.nBackImgShiftX = r.nBackImgShiftX;
  s.nBackImgShiftY = r.nBackImgShiftY;
  s.bWmk = r.bWmk;
  s.wWmkListPos = static_cast<int16_t>(r.wWmkListPos);
  memcpy(&s.WmkInfo, reinterpret_cast<const BYTE *>(pRecord) + offsetof(OEMDEV, WmkInfo), sizeof(WatermarkRecord));
  s.bHeadFooter = r.bHeadFooter;
  s.bNumbering = r.bNumbering;
  s.nNumberingType = r.nNumberingType;
  s.nNumberingDensity = r.nNumberingDensity;
  s.nNumberingColor = r.nNumberingColor;
  s.nNumberingMode = r.nNumberingMode;
  s.nNumberingStartNum = r.nNumberingStartNum;
  s.bDateStamp = r.bDateStamp;
  s.nDateStampType = r.nDateStampType;
  s.nDateStampMode = r.nDateStampMode;
  s.bPageStamp = r.bPageStamp;
  s.nPageStampMode = r.nPageStampMode;
  s.nPageStampStartPage = r.nPageStampStartPage;
  s.nPageStampStartNum = r.nPageStampStartNum;
  s.bJobStarted = pPdev->bJobHeaderWritten;
  s.byTabStream = 255;
}
