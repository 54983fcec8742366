// The page-settings snapshot applied back to a settings record.
#include "page_snapshot.h"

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
