// The texts of list items that a constraint rule forbids: one node per
// (control, option value), rebuilt by the constraint engine at each page
// update and shown beside the highlighted item of an open drop-down list.
#pragma once

#include <win/windows.h>

#include <cstdint>

#define CST_ITEM_TIP_CCH 4096

struct ForbiddenItemTip {
  ForbiddenItemTip *pNext;
  int32_t nControlId;
  int32_t nOptionValue;
  WCHAR szText[CST_ITEM_TIP_CCH];  // lines appended with Hint_AppendLine
};

// The list, newest node last; null when empty.
extern ForbiddenItemTip *g_pForbiddenItemTips;

// The node of (control, option value), or null.
ForbiddenItemTip *Cst_FindForbiddenItemTip(int32_t nControlId, int32_t nOptionValue);
// The node of (control, option value), made with an empty text when there is
// none yet; null when memory runs out.
ForbiddenItemTip *Cst_AddForbiddenItemTip(int32_t nControlId, int32_t nOptionValue);
// Empties the list (before each prohibition pass, and at detach).
void Cst_ClearForbiddenItemTips();
