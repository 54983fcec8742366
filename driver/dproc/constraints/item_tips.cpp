// The forbidden-item texts of the drop-down lists.
#include "item_tips.h"

ForbiddenItemTip *g_pForbiddenItemTips = nullptr;

ForbiddenItemTip *Cst_FindForbiddenItemTip(int32_t nControlId, int32_t nOptionValue) {
  for (ForbiddenItemTip *p = g_pForbiddenItemTips; p; p = p->pNext)
    if (p->nControlId == nControlId && p->nOptionValue == nOptionValue) return p;
  return nullptr;
}

ForbiddenItemTip *Cst_AddForbiddenItemTip(int32_t nControlId, int32_t nOptionValue) {
  if (ForbiddenItemTip *p = Cst_FindForbiddenItemTip(nControlId, nOptionValue)) return p;
  auto *pNew = static_cast<ForbiddenItemTip *>(GlobalAlloc(GPTR, sizeof(ForbiddenItemTip)));
  if (!pNew) return nullptr;
  pNew->nControlId = nControlId;
  pNew->nOptionValue = nOptionValue;
  ForbiddenItemTip **ppEnd = &g_pForbiddenItemTips;
  while (*ppEnd) ppEnd = &(*ppEnd)->pNext;
  *ppEnd = pNew;
  return pNew;
}

void Cst_ClearForbiddenItemTips() {
  while (ForbiddenItemTip *p = g_pForbiddenItemTips) {
    g_pForbiddenItemTips = p->pNext;
    GlobalFree(p);
  }
}
