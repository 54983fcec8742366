#include "page_rules.h"

namespace {

int Turn(int nOrientation) { return nOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT; }

BOOL IsBooklet(const OEMDEV *pRecord) { return pRecord->nDuplex == 3; }

}  // namespace

int Page_GetNupIndex(const OEMDEV *pRecord) {
  int n = pRecord->nNup;
  return (pRecord->bNup && n != 7 && n != 8 && n != 9) ? n : 0;
}

int16_t Page_GetAutoTrayId() {
  int16_t nTray = 7;
  Dev_ParseTrayKeyword("InTray", "InTrayAuto", &nTray);
  return nTray;
}

int Page_GetEffectiveOrientation(const DeviceModel *pModel, int nOrientation, const OEMDEV *pRecord) {
  if (IsBooklet(pRecord) && pModel && pModel->BookletPrint) return Turn(nOrientation);
  int result;
  switch (Page_GetNupIndex(pRecord)) {
    case 1:
    case 3:
      result = Turn(nOrientation);
      break;
    case 0:
    case 2:
    case 4:
    case 5:
      result = nOrientation == DMORIENT_PORTRAIT ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
      break;
    default:
      return nOrientation;
  }
  return pRecord->bLayout ? Turn(result) : result;
}

int Page_GetAutoBindingPosition(const DeviceModel *pModel, int nPaperId, int nOrientation, const OEMDEV *pRecord) {
  BOOL bPortrait = nOrientation == DMORIENT_PORTRAIT;
  if (IsBooklet(pRecord) && !(pModel && pModel->BookletPrint)) return bPortrait ? BINDING_LEFT : BINDING_TOP;
  const PaperSizeRow *pRow = pModel ? Dev_FindPaperSize(pModel, nPaperId) : nullptr;
  if (!pRow) return BINDING_LEFT;
  if (pRow->Values[0]) return bPortrait ? BINDING_TOP : BINDING_LEFT;
  return bPortrait ? BINDING_LEFT : BINDING_TOP;
}

int Page_GetBindingPosition(const DeviceModel *pModel, int nOrientation, const OEMDEV *pRecord) {
  if (pRecord->nBinding != BINDING_AUTO) return pRecord->nBinding;
  int nSheet = Page_GetEffectiveOrientation(pModel, nOrientation, pRecord);
  int nPaper = Dev_GetEffectiveOutPaperSize(pModel, pRecord->nPaperSize, pRecord->nOutPaperSize);
  return Page_GetAutoBindingPosition(pModel, nPaper, nSheet, pRecord);
}

int Page_IsDuplexVertical(const DeviceModel *pModel, int nOrientation, const OEMDEV *pRecord) {
  int nSheet = Page_GetEffectiveOrientation(pModel, nOrientation, pRecord);
  switch (Page_GetBindingPosition(pModel, nOrientation, pRecord)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 10:
    case 12:
      return 1;
    case BINDING_LEFT:
    case BINDING_RIGHT:
      return nSheet == DMORIENT_PORTRAIT;
    case BINDING_TOP:
      return nSheet != DMORIENT_PORTRAIT;
    default:
      return 0;
  }
}

int16_t Page_GetTrayMediaType(const DeviceModel *pModel, int nTrayId, const OEMDEV *pRecord) {
  if (nTrayId == TRAY_SAME_AS_DOCUMENT) nTrayId = pRecord->nDefaultSource;
  if (nTrayId == Page_GetAutoTrayId())
    return (pModel && pModel->MediaTypeDetail) ? pRecord->PTInfoAuto.nPaperType2 : pRecord->nMediaType;
  for (const TrayPaperInfo &entry : pRecord->PTInfoEach)
    if (entry.nValue == nTrayId) return entry.nPaperType2;
  return 0;
}

int Page_GetTrayInfoIndex(const DeviceModel *, int nTrayId, const OEMDEV *pRecord) {
  if (nTrayId == Page_GetAutoTrayId()) return 10;
  for (int i = 0; i < 10; ++i)
    if (pRecord->PTInfoEach[i].nValue == nTrayId) return i;
  return 10;
}

int Page_IsSheetLandscape(const OEMDEV *pRecord) {
  int k = Page_GetNupIndex(pRecord);
  if (k > 5) return -1;
  BOOL bTurned = k == 1 || k == 3;
  BOOL bPortrait = pRecord->nOrientation == DMORIENT_PORTRAIT;
  return bPortrait ? (bTurned ? 1 : 0) : (bTurned ? 0 : 1);
}

int Page_IsPortraitAfterLayout(const DeviceModel *pModel, const OEMDEV *pRecord, BOOL bIgnoreLayout) {
  int r = Page_GetEffectiveOrientation(pModel, pRecord->nOrientation, pRecord) == DMORIENT_PORTRAIT;
  if (!bIgnoreLayout && pRecord->bLayout && pRecord->nLayoutMode <= 5) r = !r;
  return r;
}

int Ui_GetNupLayoutClass(const OEMDEV *pRecord) {
  int k = Page_GetNupIndex(pRecord);
  if (k == 1) return pRecord->nOrientation == DMORIENT_PORTRAIT ? 0 : 1;
  if (k >= 2 && k <= 5) return 2;
  return -1;
}
