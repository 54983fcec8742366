// The values the printer takes for the members the pages and the DEVMODE
// merge limit.
#include "settings_file/member_ranges.h"

#include <algorithm>
#include <cstring>

#include "custom_paper.h"
#include "device_lists.h"
#include "device_model.h"
#include "ui_queries.h"

namespace {

// Spooler forms stand at 0x1000 plus their 1-based position (at most 999).
constexpr int32_t kFirstFormId = 0x1001, kLastFormId = 0x1000 + 999;
constexpr int32_t kFirstCustomId = 512, kLastCustomId = 522;

// The start page and number of the page-number stamp, and the distribution
// start numbers, as their dialogs take them.
constexpr int32_t kStampStartMax = 99999, kDistributionStartMax = 99999999;

#define FLAG(member) {member, MRK_SPAN, 0, 1}

const MemberRange kRanges[] = {
    {"nOrientation", MRK_SPAN, 1, 2},
    {"nDuplex", MRK_SPAN, 1, 3},  // simplex, duplex, booklet
    {"nPaperSize", MRK_PAPER_ID, 1, kLastFormId},
    {"nScale", MRK_SPAN, OEMDEV_SCALE_MIN, OEMDEV_SCALE_MAX},
    {"nCopies", MRK_COPIES, 1, 9999},
    {"nResoH", MRK_RESOLUTION_H, 1, INT16_MAX},
    {"nResoV", MRK_RESOLUTION_V, 1, INT16_MAX},
    // The choices the pages fill from the model's lists.
    {"nDefaultSource", MRK_IN_TRAY, INT16_MIN, INT16_MAX},
    {"nMediaType", MRK_MEDIA_TYPE, INT16_MIN, INT16_MAX},
    {"nOutBin", MRK_OUTPUT_TRAY, INT16_MIN, INT16_MAX},
    {"nStapleMode", MRK_STAPLE, 0, UINT8_MAX},
    {"nPunchNum", MRK_HOLE_PUNCH, 0, UINT8_MAX},
    {"nFoldingMode", MRK_FOLDING, 0, UINT8_MAX},
    // Switches, and the units of sizes (0 millimetres, 1 inches).
    FLAG("bPassthruOff"), FLAG("byUnitInUserDefPaper"), FLAG("byUnitOutUserDefPaper"), FLAG("bScaleAuto"),
    FLAG("bCollate"), FLAG("bJobOffset"), FLAG("bPaperOption1"), FLAG("bPaperOption2"), FLAG("bUserAuth"),
    FLAG("bAccountTrack"), FLAG("bNup"), FLAG("bNupBorder_ui"), FLAG("bRotate180"), FLAG("bStopBlankPaper"),
    FLAG("bChapterMode"), FLAG("bBookletBorder"), FLAG("bNupBorder"), FLAG("bPosterBorder"), FLAG("bBinding"),
    FLAG("bBindingSame"), FLAG("byBindingUnit"), FLAG("bImgShift"), FLAG("byImageShiftUnit"), FLAG("bStaple"),
    FLAG("bPunch"), FLAG("bCenterStapleFold"), FLAG("bCenterErase"), FLAG("bFolding"), FLAG("bMusenToji"),
    FLAG("bTrim"), FLAG("bLayout"), FLAG("bPageLoop"), FLAG("bPileMode"), FLAG("bTandem"), FLAG("bFrontCover"),
    FLAG("bBackCover"), FLAG("bOHP"), FLAG("CoverPrinter.bSeparator"), FLAG("bWmk"), FLAG("WmkInfo.bBkGrnd"),
    FLAG("WmkInfo.bFstPg"), FLAG("WmkInfo.bMultiStamp"), FLAG("bHeadFooter"), FLAG("bNumbering"),
    FLAG("bDateStamp"), FLAG("bPageStamp"), FLAG("bHFE_PrintHeader"), FLAG("bHFE_PrintFooter"),
    FLAG("bCopyProtect"), FLAG("bStamp"), FLAG("bTimeDate"), FLAG("bSerialNo"), FLAG("bDistributionNumber"),
    FLAG("bJobNumber"), FLAG("DateTimePageNo.bDateTime"), FLAG("DateTimePageNo.bPageNo"),
    FLAG("DateTimePageNo.bPN_PrintCoverCK"), FLAG("CP_DateTime.bTimeFormat"), FLAG("DPE_DateTime.bTimeFormat"),
    FLAG("bOverlay"), FLAG("bCreateForm"), FLAG("bGlossyMode"), FLAG("bTonerSave"), FLAG("bPoint4Char"),
    FLAG("bDiminBarcode"), FLAG("bColorSeparation"), FLAG("bSmoothing"), FLAG("bThinning"), FLAG("bPrintBlack"),
    FLAG("bEdgeType"), FLAG("bMatchPaperColor"), FLAG("bPPTRmvWhiteBkg"), FLAG("bRectOutMode"),
    FLAG("bDraftPrint"), FLAG("nLowDensity"),
    // The watermark's size in points, as the watermark dialog takes it; the
    // watermark lists' entries share the row.
    {"WmkInfo.wSize", MRK_SPAN, 7, 600},
    // Stamps: start pages and numbers.
    {"nNumberingStartNum", MRK_NUMBERING_START, 1, 9999},
    {"DateTimePageNo.nPN_StartPage", MRK_SPAN, 1, kStampStartMax},
    {"DateTimePageNo.nPN_StartNum", MRK_SPAN, 1, kStampStartMax},
    {"dwHFE_StartNumber", MRK_SPAN, 1, kDistributionStartMax},
    {"dwStartNumber", MRK_SPAN, 1, kDistributionStartMax},
    // The custom papers' entries.
    {"CustomPaper.nWidth", MRK_PAPER_WIDTH, 1, INT32_MAX},
    {"CustomPaper.nLength", MRK_PAPER_LENGTH, 1, INT32_MAX},
    {"CustomPaper.nUnit", MRK_SPAN, 0, 1},
    {"CustomPaper.nPaperId", MRK_SPAN, kFirstCustomId, kLastCustomId},
};

#undef FLAG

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

// The values of a model list's rows up to its first empty key, as the pages
// fill their choices from it: whether it has any, their span, and whether
// one of them is nValue.
struct ListValues {
  bool bHas = false, bFound = false;
  int32_t nLow = 0, nHigh = 0;
};
template <typename Row>
ListValues WalkList(const Row *pRows, int32_t nValue) {
  ListValues v;
  for (const Row *p = pRows; p && p->szKey[0]; ++p) {
    v.nLow = v.bHas ? std::min(v.nLow, p->nValue) : p->nValue;
    v.nHigh = v.bHas ? std::max(v.nHigh, p->nValue) : p->nValue;
    v.bHas = true;
    v.bFound = v.bFound || p->nValue == nValue;
  }
  return v;
}

// The model's list of a list row; bHas false for the other kinds and for a
// model without the list.
ListValues ModelList(MemberRangeKind kind, int32_t nValue) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel) return {};
  switch (kind) {
    case MRK_IN_TRAY: return WalkList(pModel->InTrayList, nValue);
    case MRK_MEDIA_TYPE: return WalkList(pModel->MediaTypeList, nValue);
    case MRK_OUTPUT_TRAY: return WalkList(pModel->OutputTrayList, nValue);
    case MRK_STAPLE: return WalkList(pModel->StapleList, nValue);
    case MRK_HOLE_PUNCH: return WalkList(pModel->HolePunchList, nValue);
    case MRK_FOLDING: return WalkList(pModel->FoldingList, nValue);
    default: return {};
  }
}

} // namespace

const MemberRange *Es_MemberRanges(size_t *pnRows) {
  if (pnRows) *pnRows = sizeof kRanges / sizeof kRanges[0];
  return kRanges;
}

void Es_MemberSpan(const MemberRange &row, int32_t *pnMin, int32_t *pnMax) {
  *pnMin = row.nMin;
  *pnMax = row.nMax;
  const DeviceModel *pModel = g_pDeviceModel;
  switch (row.kind) {
    case MRK_COPIES:
      if (pModel && pModel->CopiesMax > 0) {
        *pnMin = pModel->CopiesMin > 0 ? pModel->CopiesMin : 1;
        *pnMax = pModel->CopiesMax;
      }
      break;
    case MRK_PAPER_WIDTH:
    case MRK_PAPER_LENGTH: {
      // The model's range is in tenths of a millimetre.
      const bool bWidth = row.kind == MRK_PAPER_WIDTH;
      const int32_t nLow = pModel ? (bWidth ? pModel->UserPaperWidthMin : pModel->UserPaperLengthMin) : 0;
      const int32_t nHigh = pModel ? (bWidth ? pModel->UserPaperWidthMax : pModel->UserPaperLengthMax) : 0;
      if (nHigh > 0 && nLow <= nHigh) {
        *pnMin = nLow * 100;
        *pnMax = nHigh * 100;
      }
      break;
    }
    case MRK_NUMBERING_START:
      if (pModel && pModel->NmeStartNumberMax > 0 && pModel->NmeStartNumberMin <= pModel->NmeStartNumberMax) {
        *pnMin = pModel->NmeStartNumberMin;
        *pnMax = pModel->NmeStartNumberMax;
      }
      break;
    default: {
      const ListValues list = ModelList(row.kind, 0);
      if (list.bHas) {
        *pnMin = list.nLow;
        *pnMax = list.nHigh;
      }
      break;
    }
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
      case MRK_PAPER_ID:
        return nValue == PAPER_ID_USER_DEFINED || (nValue >= kFirstCustomId && nValue <= kLastCustomId) ||
               (nValue >= kFirstFormId && nValue <= kLastFormId) || ModelPaper(nValue);
      case MRK_RESOLUTION_H: return ModelResolution(nValue, true);
      case MRK_RESOLUTION_V: return ModelResolution(nValue, false);
      case MRK_IN_TRAY:
      case MRK_MEDIA_TYPE:
      case MRK_OUTPUT_TRAY:
      case MRK_STAPLE:
      case MRK_HOLE_PUNCH:
      case MRK_FOLDING: {
        const ListValues list = ModelList(row.kind, nValue);
        return !list.bHas || list.bFound;
      }
      default: return TRUE;
    }
  }
  return TRUE;
}

BOOL Es_MemberFieldValueAllowed(const char *pszMember, int32_t nValue, int cb, BOOL bSigned) {
  if (cb == 1) nValue = bSigned ? static_cast<int8_t>(nValue) : static_cast<uint8_t>(nValue);
  else if (cb == 2) nValue = bSigned ? static_cast<int16_t>(nValue) : static_cast<uint16_t>(nValue);
  return Es_MemberValueAllowed(pszMember, nValue);
}
