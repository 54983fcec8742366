// The texts of the raised stop icons and of the forbidden list items: the
// rules' tooltip lines, then the stop icons that conditions outside the rule
// file raise.
#include <cstring>
#include <string>
#include <vector>

#include "dialog_helpers.h"
#include "dproc.h"
#include "engine.h"
#include "host_and_port.h"
#include "item_tips.h"
#include "page_rules.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

const DeviceModel &Model() {
  static const DeviceModel kEmpty = {};
  return g_pDeviceModel ? *g_pDeviceModel : kEmpty;
}

void CopyTip(int nEntry, WCHAR (&szEntry)[MESSAGE_ENTRY_CCH]) {
  Ui_CopyMessageEntry(MSG_TOOLTIP, nEntry, szEntry, MESSAGE_ENTRY_CCH);
}

bool TipEmpty(int nEntry) {
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  CopyTip(nEntry, szEntry);
  return !szEntry[0];
}

void AppendTip(StopIconEntry &icon, int nEntry) {
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  CopyTip(nEntry, szEntry);
  Hint_AppendLine(icon.szText, STOP_ICON_TEXT_CCH, szEntry);
}

// The heading of a special stop icon: entry 1 as a line without its last two
// characters, once per row.
void AppendHeading(StopIconEntry &icon) {
  if (icon.dwTextFlags & STOP_ICON_TEXT_HAS_HEADER) return;
  icon.dwTextFlags |= STOP_ICON_TEXT_HAS_HEADER;
  AppendTip(icon, 1);
  const size_t n = std::char_traits<char16_t>::length(icon.szText);
  icon.szText[n >= 2 ? n - 2 : 0] = 0;
}

bool OptionForbidden(const OptionValueRow *pRow) { return pRow && pRow->bDisabled; }

// The item data of an item of a list box, as a block the list's owner made:
// an int32 and a watermark record; null without the list or the item.
const BYTE *WatermarkItem(HWND hWnd, int nList, int nIndex) {
  HWND hList = GetDlgItem(hWnd, nList);
  if (!hList || nIndex < 0 || nIndex >= SendMessageW(hList, LB_GETCOUNT, 0, 0)) return nullptr;
  const LRESULT data = SendMessageW(hList, LB_GETITEMDATA, nIndex, 0);
  return data == LB_ERR || data == 0 ? nullptr : reinterpret_cast<const BYTE *>(data);
}

int32_t ItemFirstValue(const BYTE *pItem) {
  int32_t v;
  memcpy(&v, pItem, sizeof(v));
  return v;
}

bool ItemKeyEmpty(const BYTE *pItem) { return pItem[sizeof(int32_t) + offsetof(WatermarkRecord, szKey)] == 0; }

// One entry of a special stop icon.
struct Line {
  int nEntry;            // 0: the heading
  bool bWhenNotEmpty;    // skipped when the entry's text is empty
};

// The entries a stop icon's condition gives; none when it does not hold.
std::vector<Line> SpecialLines(CstPass *p, int nControl, const StopIconEntry &icon) {
  const DeviceModel &m = Model();
  const OEMDEV *r = p->pOemDev;
  const DevOption *o = p->pDevOption;
  const PageWorkArea *pWork = p->pWork;
  const CstPrinterFacts &f = g_CstFacts;
  const CstDialogFacts &d = g_CstDialogFacts;
  const bool bHost = Ui_ResolvePageContext(p->pPage).pUi != nullptr;
  const bool bSpool = o && o->bEMFSpool != 0;
  const OptionValueRow *pBooklet = Cst_CachedBookletRow();
  std::vector<Line> lines;
  auto add = [&](int nEntry, bool bWhenNotEmpty = false) { lines.push_back({nEntry, bWhenNotEmpty}); };
  auto heading = [&] { lines.push_back({0, false}); };
  switch (nControl) {
    case 1108:
      if (r && m.PaperSourceTraySetting && r->nDefaultSource != 7) add(40);
      break;
    case 1113:
      if (r && !bHost && m.BookletPrint && r->nDuplex == 3) add(154);
      break;
    case 1119:
      if (r && bHost && r->nColorMatch != 8) add(252);
      else if (r && !bHost && r->nColorMatch != 7 && r->nColorMatch != 8) add(251);
      break;
    case 1153:
      if (r && m.BCoverPrint && !OptionForbidden(pBooklet) && r->nDuplex == 3 && r->bFrontCover && r->bBackCover)
        add(131);
      break;
    case 1154:
      if (r && !bHost && m.OHPPrint && m.OHP_Interleave) {
        const int32_t nOhpRow = Cst_FindRowByControl(1214);
        g_bOhpInterleaveAllowed = nOhpRow >= 0 && !g_pFeatureRows[nOhpRow].bDisabled;
        const int16_t nMedia = Page_GetTrayMediaType(g_pDeviceModel, r->nDefaultSource, r);
        const OptionValueRow *pOhp = Cst_FindOptionRow("MediaType", "OHP");
        const OptionValueRow *pOhp2 = Cst_FindOptionRow("MediaType", "OHP2");
        if (((pOhp && pOhp->nValue == nMedia) || (pOhp2 && pOhp2->nValue == nMedia)) && !r->bCollate &&
            r->nCopies >= 2) {
          g_bOhpInterleaveAllowed = 0;
          p->pOemDev->bOHP = 0;
          add(132);
        }
      }
      break;
    case 1158:
      if (m.SeparatePagePrint && f.bVista && f.bKeyMissing && !bHost) add(311, true);
      break;
    case 1219:
      if (r) {
        if (f.bCollected && f.bKeyMissing && bHost) {
          if (m.EMFSpool && bSpool && !TipEmpty(304)) heading(), add(304);
          if (f.bVista && (r->bWmk || r->CoverPrinter.bSeparator)) {
            if (!TipEmpty(312)) heading(), add(312);
            if (!TipEmpty(314)) heading(), add(314);
          }
          if (!lines.empty() || icon.szText[0]) add(-1);
        }
        const bool bListed = pWork && pWork->pFormFiles && d.nOverlayForms > 0;
        if (!m.BookletPrint && !f.bMono && r->nColorMode == 1) add(155);
        if (!f.bMono && m.BookletPrint && r->nColorMode == 1 && (r->nDuplex != 3 || bListed)) add(156);
        if (!bListed) add(158);
        else if (m.BookletPrint && r->nDuplex == 3) add(157);
      }
      break;
    case 1297: {
      const int32_t nRow = g_FeatureRemembered.nResolution;
      // A remembered row of a feature table that has since been freed is none.
      const bool bRow = nRow > 0 && g_pFeatureRows && nRow < g_nFeatureRows;
      if (bRow && !g_pFeatureRows[nRow].bDisabled && Reg_IsHostExcel() && pWork && pWork->ExcelJobCtrl == 1)
        add(253);
      break;
    }
    case 1192:
      if (m.Overlay_DlgType != 1 && !IsInstalledDLManager()) add(205);
      break;
    case 1399:
      if (r && r->nDuplex == 1) add(91);
      else if (r && r->bBindingSame) add(90);
      break;
    case 1425:
      if (r && r->nDuplex == 1) add(101);
      break;
    case 1530:
      if (!IsInstalledDLManager()) add(205);
      break;
    case 1548:
      if (SendDlgItemMessageW(p->hWnd, UI_CUSTOM_PAPER_LIST, LB_GETCOUNT, 0, 0) == 10) add(292);
      break;
    case 1927:
      if (d.bPresetSelected) {
        if (!f.bAdmin && d.bPresetShared) add(20);
        else if (f.bAdmin && !d.bPresetShared && d.nPresetFixed == 0 && d.nSharedPresets > 19) add(21);
        else if (f.bAdmin && d.bPresetShared && d.nPrivatePresets > 29) add(22);
      }
      break;
    case 1929:
      if (d.bPresetSelected && d.nSharedPresets > 19) add(4);
      break;
    case 1995:
      if (!f.bAdmin) add(20);
      else if (d.nPrivatePresets >= 30) add(22);
      else if (d.nSharedPresets >= 20) add(21);
      break;
    case 2191:
      if (d.bEnforceCopyProtect) add(160);
      break;
    case 2192:
    case 2195:
      if (d.bEnforceDateStamp) add(161);
      break;
    case 2193:
    case 2196:
      if (d.bEnforcePageNumber) add(162);
      break;
    case 2194:
      if (d.bEnforceHeaderFooter) add(66);
      break;
    case 2214:
      if (bHost && m.EMFSpool && (!f.bCollected || (!f.bVista && f.bKeyMissing)) && bSpool) heading(), add(304);
      break;
    case 2215: {
      const int nIndex = static_cast<int>(SendDlgItemMessageW(p->hWnd, 1280, LB_GETCURSEL, 0, 0));
      const BYTE *pItem = WatermarkItem(p->hWnd, 1681, nIndex), *pOwn = WatermarkItem(p->hWnd, 1280, nIndex);
      if (pItem && pOwn && ItemKeyEmpty(pItem) && ItemFirstValue(pOwn) != 0 && !f.bAdmin) add(151);
      break;
    }
    case 2216:
      if (r && !m.BookletPrint && !f.bMono && r->nColorMode == 1) add(152);
      else if (r && m.BookletPrint && !bHost && r->nDuplex == 3) add(154);
      else if (r && m.BookletPrint && !f.bMono && r->nColorMode == 1) add(153);
      break;
    case 2217:
      if (!f.bAdmin && d.nPrivateWatermarks == 20) add(183);
      else if (f.bAdmin && d.nSharedWatermarks == 30 && d.nPrivateWatermarks == 20) add(182);
      break;
    case 2218: {
      const BYTE *pItem = r ? WatermarkItem(p->hWnd, 1681, r->wWmkListPos) : nullptr;
      if (!pItem) break;
      if (!f.bAdmin && pWork && (pWork->dwFlags & WORKAREA_WATERMARK_SHARING) == WORKAREA_WATERMARK_SHARED &&
          ItemKeyEmpty(pItem))
        add(184);
      else if (!icon.bShown && !ItemKeyEmpty(pItem))
        add(185);
      break;
    }
    case 2219:
      if (!f.bAdmin) {
        add(20);
      } else if (r && SendDlgItemMessageW(p->hWnd, 1681, LB_GETCURSEL, 0, 0) >= 0) {
        const BYTE *pItem = WatermarkItem(p->hWnd, 1681, r->wWmkListPos);
        if (pWork && (pWork->dwFlags & WORKAREA_WATERMARK_SHARING) == WORKAREA_WATERMARK_SHARED) {
          if (pItem && ItemFirstValue(pItem) == 1 && !ItemKeyEmpty(pItem)) add(186);
          else if (pItem && ItemFirstValue(pItem) == 1 && d.nPrivateWatermarks == 20) add(21);
        } else if (d.nSharedWatermarks == 30) {
          add(22);
        }
      }
      break;
    case 2220:
      if (r && m.TwoColor && r->nColorMode != 2) add(250);
      break;
    case 2221:
      if (r && r->ColorAdjustMFP.nMatchSettings == 1 && r->ColorAdjustMFP.nMatchType == 0) add(270);
      break;
    case 2222:
      if (o && o->byTravimeldTool == 0 && pWork && !pWork->szPrinterHost[0]) add(282);
      break;
    case 2223:
    case 2224:
      if (r && !OptionForbidden(pBooklet) && r->nDuplex == 3 && m.BookletPrint) add(nControl == 2223 ? 73 : 74);
      break;
    case 2260:
      if (Reg_IsHostExcel() && pWork && pWork->ExcelJobCtrl == 1) add(41);
      break;
    case 2262: add(303); break;
    case 2264: add(302); break;
    case 2502:
      if (bHost && m.EMFSpool && (!f.bCollected || (!f.bVista && f.bKeyMissing && bSpool)) &&
          Ui_IsAuthOptionSelected(p->hWnd))
        heading(), add(304);
      break;
    case 2523:
      if (f.bCollected && f.bKeyMissing && !bHost) add(311, true);
      break;
    case 2533:
    case 2534:
    case 2535:
      if (f.bCollected && !f.bVista && f.bKeyMissing && bHost && (nControl != 2533 || m.Overlay) && m.EMFSpool &&
          bSpool && !TipEmpty(304))
        heading(), add(304);
      break;
    default: break;
  }
  return lines;
}

}  // namespace

void Cst_SetSpecialStopIcons(CstPass *p) {
  for (StopIconEntry *pIcon = g_StopIconTable; pIcon->nControlId; ++pIcon) {
    if (!GetDlgItem(p->hWnd, pIcon->nControlId)) continue;
    const std::vector<Line> lines = SpecialLines(p, pIcon->nControlId, *pIcon);
    if (lines.empty()) continue;
    pIcon->bShown = 1;
    for (const Line &line : lines) {
      if (line.nEntry == 0) {
        AppendHeading(*pIcon);
      } else if (line.nEntry == -1) {
        if (pIcon->szText[0]) Hint_AppendLine(pIcon->szText, STOP_ICON_TEXT_CCH, u"");
      } else if (!line.bWhenNotEmpty || !TipEmpty(line.nEntry)) {
        AppendTip(*pIcon, line.nEntry);
      }
    }
  }
}

void Cst_SetRuleTooltips(CstPass *p) {
  // The tooltip numbers each stop icon took in this pass.
  struct Taken {
    const StopIconEntry *pIcon;
    int32_t Numbers[CST_TOOLTIP_REMEMBERED];
    int nCount;
  };
  std::vector<Taken> taken;
  for (int nGroup : {0, 1}) {
    const ConstraintGroup &g = g_CstGroups[nGroup];
    for (int32_t i = g.nFirst; i >= 0 && i < g.nFirst + g.nCount && i < g_nCstRules; ++i) {
      const ConstraintRule &rule = g_pCstRules[i];
      const int32_t nRow = Cst_GetRuleTargetRow(p->bPrinterSheet, i);
      if (nRow < 0 || nRow >= g_nFeatureRows) continue;
      const FeatureRow &row = g_pFeatureRows[nRow];
      if (row.nControl <= 0 || !GetDlgItem(p->hWnd, row.nControl)) continue;
      bool bTip = false;
      for (int32_t k = 0; k < rule.nPairs; ++k) bTip |= rule.pPairs[k].nCode == CST_ACT_TOOLTIP;
      if (!bTip) continue;
      const int32_t nTerms = rule.nKind == CST_KIND_CHANGE && rule.Target.szOption[0] && rule.nTerms > 0
                                 ? rule.nTerms - 1
                                 : rule.nTerms;
      BOOL bHolds = FALSE;
      if (Cst_EvaluateRule(p, i, nTerms, FALSE, &bHolds) != CST_EVAL_HOLDS || !bHolds) continue;
      for (int32_t k = 0; k < rule.nPairs; ++k) {
        if (rule.pPairs[k].nCode != CST_ACT_TOOLTIP) continue;
        const int32_t n = rule.pPairs[k].nArgument;
        if (rule.nKind == CST_KIND_CHANGE) {
          for (StopIconEntry *pIcon = g_StopIconTable; pIcon->nControlId; ++pIcon) {
            if (!row.nStopIcon || pIcon->nControlId != row.nStopIcon || !pIcon->bShown) continue;
            Taken *pTaken = nullptr;
            for (Taken &t : taken)
              if (t.pIcon == pIcon) pTaken = &t;
            if (!pTaken) {
              taken.push_back({pIcon, {}, 0});
              pTaken = &taken.back();
            }
            bool bAgain = false;
            for (int j = 0; j < pTaken->nCount; ++j) bAgain |= pTaken->Numbers[j] == n;
            if (bAgain) continue;
            if (pTaken->nCount < CST_TOOLTIP_REMEMBERED) pTaken->Numbers[pTaken->nCount++] = n;
            if (!(pIcon->dwTextFlags & STOP_ICON_TEXT_HAS_HEADER)) {
              WCHAR szHeading[MESSAGE_ENTRY_CCH];
              CopyTip(1, szHeading);
              Ui_ExpandNewlines(szHeading);
              Hint_AppendLine(pIcon->szText, STOP_ICON_TEXT_CCH, szHeading);
              pIcon->dwTextFlags |= STOP_ICON_TEXT_HAS_HEADER;
            }
            AppendTip(*pIcon, n);
          }
        } else {
          // The forbidden item of the rule's value in the target's list.
          char szKey[CST_KEYWORD_CCH + 1] = {};
          WideCharToMultiByte(CP_ACP, 0, rule.Value.szOption, CST_KEYWORD_CCH, szKey, CST_KEYWORD_CCH, nullptr,
                              nullptr);
          for (int j = 0; const OptionValueRow *pOption = Cst_ListRow(row.pOptions, j); ++j) {
            char szOptionKey[OPTION_KEY_SIZE + 1] = {};
            memcpy(szOptionKey, pOption->szKey, OPTION_KEY_SIZE);
            if (!pOption->bDisabled || !szKey[0] || !Xdt_NameEquals(szOptionKey, szKey)) continue;
            ForbiddenItemTip *pTip = Cst_AddForbiddenItemTip(row.nControl, pOption->nValue);
            if (!pTip) continue;
            WCHAR szEntry[MESSAGE_ENTRY_CCH];
            CopyTip(n, szEntry);
            Hint_AppendLine(pTip->szText, CST_ITEM_TIP_CCH, szEntry);
          }
        }
      }
    }
  }
  Cst_SetSpecialStopIcons(p);
}
