// The values the printer takes for the members the pages and the DEVMODE
// merge limit.
#include "settings_file/member_ranges.h"

#include <algorithm>
#include <cstring>

#include "custom_paper.h"
#include "device_lists.h"
#include "device_model.h"
#include "oemdev.h"
#include "ui_queries.h"

namespace {

// Spooler forms stand at 0x1000 plus their 1-based position (at most 999).
constexpr int32_t kFirstFormId = 0x1001, kLastFormId = 0x1000 + 999;
constexpr int32_t kFirstCustomId = 512, kLastCustomId = 522;

// The start page and number of the page-number stamp, and the distribution
// start numbers, as their dialogs take them.
constexpr int32_t kStampStartMax = 99999, kDistributionStartMax = 99999999;

// What the printer reports for a tray's media it does not know.
constexpr int32_t kUnknownMedia = -1, kUnknownHole = 255;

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
    {"nFrontCoverTray", MRK_FRONT_COVER_TRAY, INT16_MIN, INT16_MAX},
    {"nBackCoverTray", MRK_BACK_COVER_TRAY, INT16_MIN, INT16_MAX},
    {"CoverPrinter.nSeparatorTray", MRK_SEPARATOR_TRAY, INT16_MIN, INT16_MAX},
    {"nOHPTray", MRK_OHP_TRAY, INT16_MIN, INT16_MAX},
    // The media of the automatic tray and of each tray (the entries of
    // PTInfoEach share these rows), as the Paper Setting dialogs offer them.
    {"PTInfoAuto.nPaperType2", MRK_MEDIA_TYPE, INT16_MIN, INT16_MAX},
    {"PTInfoAuto.nPaperWeight", MRK_MEDIA_WEIGHT, INT16_MIN, INT16_MAX},
    {"PTInfoAuto.nPaperColor", MRK_MEDIA_COLOR, INT16_MIN, INT16_MAX},
    {"PTInfoAuto.nPaperPrePunched", MRK_PRE_PUNCHED, 0, UINT8_MAX},
    // The paper the printer holds in each of its trays, as it reports it: a
    // choice of the model's lists, or the unknown.
    {"SourceTraySetting.PaperSize", MRK_MODEL_PAPER, INT16_MIN, INT16_MAX, kUnknownMedia},
    {"SourceTraySetting.PaperDir", MRK_SPAN, 1, 2, kUnknownMedia},  // portrait, landscape
    {"SourceTraySetting.PaperType", MRK_MEDIA_TYPE, INT16_MIN, INT16_MAX, kUnknownMedia},
    {"SourceTraySetting.PaperWeight", MRK_MEDIA_WEIGHT, INT16_MIN, INT16_MAX, kUnknownMedia},
    {"SourceTraySetting.PaperColor", MRK_MEDIA_COLOR, INT16_MIN, INT16_MAX, kUnknownMedia},
    {"SourceTraySetting.PaperPrePunched", MRK_PRE_PUNCHED, 0, UINT8_MAX, kUnknownHole},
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
    // The user-defined papers, in both units.
    {"sizInUserDefPaperMM.cx", MRK_USER_PAPER_WIDTH_MM, INT16_MIN, INT16_MAX},
    {"sizInUserDefPaperMM.cy", MRK_USER_PAPER_LENGTH_MM, INT16_MIN, INT16_MAX},
    {"sizInUserDefPaperIN.cx", MRK_USER_PAPER_WIDTH_IN, INT32_MIN, INT32_MAX},
    {"sizInUserDefPaperIN.cy", MRK_USER_PAPER_LENGTH_IN, INT32_MIN, INT32_MAX},
    {"sizOutUserDefPaperMM.cx", MRK_USER_PAPER_WIDTH_MM, INT16_MIN, INT16_MAX},
    {"sizOutUserDefPaperMM.cy", MRK_USER_PAPER_LENGTH_MM, INT16_MIN, INT16_MAX},
    {"sizOutUserDefPaperIN.cx", MRK_USER_PAPER_WIDTH_IN, INT32_MIN, INT32_MAX},
    {"sizOutUserDefPaperIN.cy", MRK_USER_PAPER_LENGTH_IN, INT32_MIN, INT32_MAX},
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
    case MRK_FRONT_COVER_TRAY: return WalkList(pModel->FCoverTrayList, nValue);
    case MRK_BACK_COVER_TRAY: {
      // A booklet's back cover comes from the front cover's tray.
      ListValues v = WalkList(pModel->BCoverTrayList, nValue);
      const ListValues front = WalkList(pModel->FCoverTrayList, nValue);
      if (v.bHas && front.bHas) {
        v.nLow = std::min(v.nLow, front.nLow);
        v.nHigh = std::max(v.nHigh, front.nHigh);
        v.bFound = v.bFound || front.bFound;
      }
      return v;
    }
    case MRK_SEPARATOR_TRAY: return WalkList(pModel->SeparatePageTrayList, nValue);
    case MRK_OHP_TRAY: return WalkList(pModel->OHPIntTrayList, nValue);
    case MRK_MEDIA_WEIGHT: return WalkList(pModel->MediaWeightList, nValue);
    case MRK_MEDIA_COLOR: return WalkList(pModel->MediaColorList, nValue);
    case MRK_PRE_PUNCHED: return WalkList(pModel->MediaPrePunchedList, nValue);
    case MRK_MODEL_PAPER: return WalkList(pModel->PaperSizeList, nValue);
    default: return {};
  }
}

// The model's user-defined paper range of one dimension in 0.1 mm: the
// limits of its "UserPaper" row, which the User Defined Paper dialog holds
// the size to, widened by the edit range an application's paper size is held
// to when the model gives the two apart. False without a range.
bool UserPaperRange(bool bLength, int32_t *pnLow, int32_t *pnHigh) {
  const DeviceModel *pModel = g_pDeviceModel;
  if (!pModel) return false;
  int32_t nLow = pModel->UserPaperRowLimits[bLength ? 2 : 0], nHigh = pModel->UserPaperRowLimits[bLength ? 3 : 1];
  bool bHas = nHigh > 0 && nLow <= nHigh;
  const int32_t nEditLow = bLength ? pModel->UserPaperLengthMin : pModel->UserPaperWidthMin;
  const int32_t nEditHigh = bLength ? pModel->UserPaperLengthMax : pModel->UserPaperWidthMax;
  if (nEditHigh > 0 && nEditLow <= nEditHigh) {
    nLow = bHas ? std::min(nLow, nEditLow) : nEditLow;
    nHigh = bHas ? std::max(nHigh, nEditHigh) : nEditHigh;
    bHas = true;
  }
  if (!bHas) return false;
  *pnLow = nLow;
  *pnHigh = nHigh;
  return true;
}

} // namespace

const MemberRange *Es_MemberRanges(size_t *pnRows) {
  if (pnRows) *pnRows = sizeof kRanges / sizeof kRanges[0];
  return kRanges;
}

namespace {

// The lowest and highest value of the row's kind, without its unknown.
void KindSpan(const MemberRange &row, int32_t *pnMin, int32_t *pnMax) {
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
    case MRK_USER_PAPER_WIDTH_MM:
    case MRK_USER_PAPER_LENGTH_MM:
    case MRK_USER_PAPER_WIDTH_IN:
    case MRK_USER_PAPER_LENGTH_IN: {
      const bool bLength = row.kind == MRK_USER_PAPER_LENGTH_MM || row.kind == MRK_USER_PAPER_LENGTH_IN;
      int32_t nLow = 0, nHigh = 0;
      if (!UserPaperRange(bLength, &nLow, &nHigh)) break;
      if (row.kind == MRK_USER_PAPER_WIDTH_IN || row.kind == MRK_USER_PAPER_LENGTH_IN) {
        // The inch size the dialog stores: typed within the range in inches,
        // or converted from the millimetres typed within it.
        auto inch = pModel->PaperSizeFigureMFP ? Odm_TenthMmToThousandthInch : Odm_TenthMmToHundredthInch;
        nLow = inch(nLow);
        nHigh = inch(nHigh);
      }
      *pnMin = nLow;
      *pnMax = nHigh;
      break;
    }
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

} // namespace

void Es_MemberSpan(const MemberRange &row, int32_t *pnMin, int32_t *pnMax) {
  KindSpan(row, pnMin, pnMax);
  if (row.nUnknown) {
    *pnMin = std::min(*pnMin, row.nUnknown);
    *pnMax = std::max(*pnMax, row.nUnknown);
  }
}

BOOL Es_MemberValueAllowed(const char *pszMember, int32_t nValue) {
  if (!pszMember) return TRUE;
  for (const MemberRange &row : kRanges) {
    if (strcmp(row.pszMember, pszMember) != 0) continue;
    if (row.nUnknown && nValue == row.nUnknown) return TRUE;
    int32_t nMin = 0, nMax = 0;
    KindSpan(row, &nMin, &nMax);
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
      case MRK_FOLDING:
      case MRK_FRONT_COVER_TRAY:
      case MRK_BACK_COVER_TRAY:
      case MRK_SEPARATOR_TRAY:
      case MRK_OHP_TRAY:
      case MRK_MEDIA_WEIGHT:
      case MRK_MEDIA_COLOR:
      case MRK_PRE_PUNCHED:
      case MRK_MODEL_PAPER: {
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
