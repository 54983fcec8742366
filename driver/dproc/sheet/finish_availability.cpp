// The finishing availability checks the Layout and Finish pages share: the
// booklet and poster rows the constraint engine forbade, and the staple and
// punch positions ruled out by the binding side.
#include "sheet/finish_availability.h"

#include "constraints/engine.h"
#include "page_rules.h"
#include "ui_queries.h"

namespace {

// ORs the binding side's unavailable flag of each row's own positions
// (copied from the built-in tables at start-up, by key) into its flag.
void MarkRuledOut(FinishPositionRow *pRows, int nSide) {
  for (FinishPositionRow *pRow = pRows; pRow && pRow->szKey[0]; ++pRow)
    pRow->bDisabled |= pRow->Positions[(nSide - BINDING_LEFT) * 4];
}

}  // namespace

int Page_IsBookletSelectable() {
  const OptionValueRow *pRow = Cst_CachedBookletRow();
  return pRow && pRow->bDisabled ? 0 : 1;
}

int Page_NoPosterLayoutFlagged() {
  for (int i = 0; i < 3; ++i) {
    const OptionValueRow *pRow = Cst_CachedPosterRow(i);
    if (pRow && pRow->bDisabled) return 0;
  }
  return 1;
}

int Page_ApplyBindingSideLimits(HWND hPage, const PageContext *pPage) {
  DeviceModel *pModel = g_pDeviceModel;
  const OEMDEV *pRecord = Ui_GetOemDev(pPage);
  if (!pModel || !pRecord) return 1;
  const int nSide = Page_GetBindingPosition(pModel, pRecord->nOrientation, pRecord);
  if (pModel->BindingEdge) return 1;
  if (nSide >= BINDING_LEFT && nSide <= BINDING_TOP) {
    MarkRuledOut(pModel->StapleList, nSide);
    MarkRuledOut(pModel->HolePunchList, nSide);
  }
  InvalidateRect(hPage, nullptr, FALSE);
  return 1;
}
