#include "duplex_rules.h"

#include "page_rules.h"

namespace {

BOOL IsPortrait(int nOrientation) { return nOrientation == DMORIENT_PORTRAIT; }

int StoreDuplex(DEVMODEW *pDevMode, short nDuplex) {
  if (pDevMode->dmDuplex == nDuplex) return 0;
  pDevMode->dmDuplex = nDuplex;
  return 1;
}

}  // namespace

int Odm_SetDmDuplexFor(const DeviceModel *pModel, DEVMODEW *pDevMode, const OEMDEV *pRecord) {
  const int d = pRecord->nDuplex;
  if (d == 1) return StoreDuplex(pDevMode, DMDUP_SIMPLEX);
  if (d == 3 || pRecord->bMusenToji) return StoreDuplex(pDevMode, DMDUP_VERTICAL);
  if (d == 2)
    return StoreDuplex(pDevMode, Page_IsDuplexVertical(pModel, pRecord->nOrientation, pRecord) ? DMDUP_VERTICAL
                                                                                                : DMDUP_HORIZONTAL);
  return 0;
}

int Odm_MapDuplexToAutoBindingFor(const DeviceModel *pModel, OEMDEV *pRecord, const DEVMODEW *pSource) {
  int nChanged = 0;
  if (pRecord->nDuplex != 2) {
    pRecord->nDuplex = 2;
    nChanged = 1;
  }
  const int nBinding = pRecord->nBinding;
  if (nBinding != BINDING_AUTO && nBinding != BINDING_LEFT && nBinding != BINDING_RIGHT && nBinding != BINDING_TOP)
    return nChanged;

  int n = pRecord->nNup;
  if (n == 7 || n == 8 || n == 9) n = 0;
  BOOL bTurned;
  if (pRecord->bNup == 0 || (pRecord->bNup == 1 && (n == 2 || n == 4 || n == 5)))
    bTurned = pRecord->bLayout != 0;
  else if (pRecord->bNup == 1 && (n == 1 || n == 3))
    bTurned = pRecord->bLayout == 0;
  else
    return nChanged;

  const int nSourceOrientation = pSource->dmOrientation;
  if (nSourceOrientation != DMORIENT_PORTRAIT && nSourceOrientation != DMORIENT_LANDSCAPE) return nChanged;
  if (pSource->dmDuplex != DMDUP_VERTICAL && pSource->dmDuplex != DMDUP_HORIZONTAL) return nChanged;
  const BOOL bLongEdge = pSource->dmDuplex == DMDUP_VERTICAL;
  int nAsked = (bLongEdge == IsPortrait(nSourceOrientation)) ? BINDING_LEFT : BINDING_TOP;
  if (bTurned) nAsked = nAsked == BINDING_LEFT ? BINDING_TOP : BINDING_LEFT;

  // The edge the binding gives now: the automatic position, or a fixed edge
  // (right binds along the same edge as left).
  int nGiven;
  if (nBinding == BINDING_AUTO) {
    const int nPaper = Dev_GetEffectiveOutPaperSize(pModel, pRecord->nPaperSize, pRecord->nOutPaperSize);
    nGiven = Page_GetAutoBindingPosition(
        pModel, nPaper, Page_GetEffectiveOrientation(pModel, pRecord->nOrientation, pRecord), pRecord);
  } else {
    nGiven = nBinding == BINDING_TOP ? BINDING_TOP : BINDING_LEFT;
  }
  if (nGiven != nAsked) {
    pRecord->nBinding = static_cast<uint8_t>(nAsked);
    nChanged = 1;
  }
  return nChanged;
}

int Odm_MapDuplexToBindingEdge(OEMDEV *pRecord, int nDuplex) {
  if (nDuplex != DMDUP_VERTICAL && nDuplex != DMDUP_HORIZONTAL) return 0;
  const int n = Page_GetNupIndex(pRecord);
  if (n >= 6) return 0;
  const BOOL bTurned = n == 1 || n == 3;
  const BOOL bPortrait = IsPortrait(pRecord->nOrientation);
  // The first code of the pair: long edge {0, 1} portrait / {2, 3}
  // landscape sheet, short edge {6, 7} portrait / {4, 5} landscape sheet.
  const BOOL bPortraitSheet = bPortrait != bTurned;
  uint8_t nFirst;
  if (nDuplex == DMDUP_VERTICAL)
    nFirst = bPortraitSheet ? 0 : 2;
  else
    nFirst = bPortraitSheet ? 6 : 4;
  if (pRecord->nBinding == nFirst || pRecord->nBinding == nFirst + 1) return 0;
  pRecord->nBinding = nFirst;
  return 1;
}
