// The values the printer takes for the members the pages and the DEVMODE
// merge limit.
#include "settings_file/member_ranges.h"

#include <cstring>

#include "custom_paper.h"
#include "device_lists.h"
#include "device_model.h"
#include "ui_queries.h"

namespace {

// Spooler forms stand at 0x1000 plus their 1-based position (at most 999).
constexpr int32_t kFirstFormId = 0x1001, kLastFormId = 0x1000 + 999;
constexpr int32_t kFirstCustomId = 512, kLastCustomId = 522;

const MemberRange kRanges[] = {
    {"nOrientation", MRK_SPAN, 1, 2},
    {"nDuplex", MRK_SPAN, 1, 3},  // simplex, duplex, booklet
    {"nPaperSize", MRK_PAPER_ID, 1, kLastFormId},
    {"nScale", MRK_SPAN, OEMDEV_SCALE_MIN, OEMDEV_SCALE_MAX},
    {"nCopies", MRK_COPIES, 1, 9999},
    {"nResoH", MRK_RESOLUTION_H, 1, INT16_MAX},
    {"nResoV", MRK_RESOLUTION_V, 1, INT16_MAX},
};

bool ModelPaper(int32_t nId) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel || !pModel->PaperSizeList) return false;
  for (const PaperSizeRow *p = pModel->PaperSizeList; p->szKey[0] && p->nValue != 0; ++p)
    if (p->nValue == nId) return true;
  return false;
}

bool ModelResolution(int32_t nValue, bool bHorizontal) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel || !pModel->ResolutionList || !pModel->ResolutionList[0].szKey[0]) return nValue > 0;
  for (const ResolutionRow *p = pModel->ResolutionList; p->szKey[0]; ++p)
    if ((bHorizontal ? p->ResoH : p->ResoV) == nValue) return true;
  return false;
}

} // namespace

const MemberRange *Es_MemberRanges(size_t *pnRows) {
  if (pnRows) *pnRows = sizeof kRanges / sizeof kRanges[0];
  return kRanges;
}

void Es_MemberSpan(const MemberRange &row, int32_t *pnMin, int32_t *pnMax) {
  *pnMin = row.nMin;
  *pnMax = row.nMax;
  if (row.kind == MRK_COPIES && g_pDeviceModel && g_pDeviceModel->CopiesMax > 0) {
    *pnMin = g_pDeviceModel->CopiesMin > 0 ? g_pDeviceModel->CopiesMin : 1;
    *pnMax = g_pDeviceModel->CopiesMax;
  }
}

BOOL Es_MemberValueAllowed(const char *pszMember, int32_t nValue) {
  if (!pszMember) return TRUE;
  for (const MemberRange &row : kRanges) {
    if (strcmp(row.pszMember, pszMember) != 0) continue;
    int32_t nMin = 0, nMax = 0;
    Es_MemberSpan(row, &nMin, &nMax);
    if (nValue < nMin || nValue > nMax) return FALSE;
    switch (row.kind) {
      case MRK_SPAN:
      case MRK_COPIES: return TRUE;
      case MRK_PAPER_ID:
        return nValue == PAPER_ID_USER_DEFINED || (nValue >= kFirstCustomId && nValue <= kLastCustomId) ||
               (nValue >= kFirstFormId && nValue <= kLastFormId) || ModelPaper(nValue);
      case MRK_RESOLUTION_H: return ModelResolution(nValue, true);
      case MRK_RESOLUTION_V: return ModelResolution(nValue, false);
    }
  }
  return TRUE;
}
