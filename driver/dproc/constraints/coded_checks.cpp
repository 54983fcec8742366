// Checks the rule file cannot express: booklets and posters that the
// printing path cannot make, staples and holes that must follow the binding
// edge, and the settings that EMF spooling on a print server switches off.
#include <cstring>
#include <string>

#include "device_options.h"
#include "dialog_helpers.h"
#include "engine.h"
#include "page_rules.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

const DeviceModel &Model() {
  static const DeviceModel kEmpty = {};
  return g_pDeviceModel ? *g_pDeviceModel : kEmpty;
}

bool IsPosterNup(const OEMDEV *r) { return r && r->bNup && (r->nNup == 7 || r->nNup == 8 || r->nNup == 9); }

void Forbid(OptionValueRow *pRow) {
  if (pRow) pRow->bDisabled = 1;
}

void ForbidPosters() {
  for (int i = 0; i < 3; ++i) Forbid(Cst_CachedPosterRow(i));
}

// Appends a message line, with the heading first when the buffer is empty.
void AddLine(LPWSTR pszBuffer, DWORD cchBuffer, int nTable, int nEntry, bool bHeading) {
  if (!pszBuffer) return;
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  if (bHeading && !pszBuffer[0]) {
    Ui_CopyMessageEntry(nTable, 1, szEntry, MESSAGE_ENTRY_CCH);
    Ui_ExpandNewlines(szEntry);
    Hint_AppendLine(pszBuffer, cchBuffer, szEntry);
  }
  Ui_CopyMessageEntry(nTable, nEntry, szEntry, MESSAGE_ENTRY_CCH);
  Hint_AppendLine(pszBuffer, cchBuffer, szEntry);
}

bool EntryEmpty(int nTable, int nEntry) {
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(nTable, nEntry, szEntry, MESSAGE_ENTRY_CCH);
  return !szEntry[0];
}

// Entry 1 of the question without its closing line break, when the
// question is still empty.
void AddTrimmedHeading(LPWSTR pszQuestion) {
  if (pszQuestion[0]) return;
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(MSG_CHANGE, 1, szEntry, MESSAGE_ENTRY_CCH);
  const size_t n = std::char_traits<char16_t>::length(szEntry);
  szEntry[n >= 2 ? n - 2 : 0] = 0;
  Hint_AppendLine(pszQuestion, CST_TEXT_CCH, szEntry);
}

const FinishPositionRow *FindFinishRow(const FinishPositionRow *pList, int32_t nValue) {
  auto *pOptions = reinterpret_cast<OptionValueRow *>(const_cast<FinishPositionRow *>(pList));
  for (int i = 0; const OptionValueRow *pRow = Cst_ListRow(pOptions, i); ++i)
    if (static_cast<uint8_t>(pRow->nValue) == static_cast<uint8_t>(nValue))
      return pRow->dwSize >= sizeof(FinishPositionRow) ? reinterpret_cast<const FinishPositionRow *>(pRow) : nullptr;
  return nullptr;
}

int PositionFor(const FinishPositionRow *pList, int32_t nValue, int32_t nPosition, int32_t *pnReplacement) {
  *pnReplacement = 0;
  const FinishPositionRow *pRow = FindFinishRow(pList, nValue);
  if (!pRow || nPosition < BINDING_LEFT || nPosition > BINDING_TOP) return 0;
  const int32_t *pSide = &pRow->Positions[(nPosition - BINDING_LEFT) * 4];
  if (!pSide[0]) return 0;
  *pnReplacement = pSide[2];
  return pSide[3];
}

int BindingPosition(const OEMDEV *r) { return Page_GetBindingPosition(g_pDeviceModel, r->nOrientation, r); }

// A forced change of the bound row of a control; FALSE when the row is
// missing, unbound, or the list is full.
bool AddChange(SpecialChange *pList, int *pn, int32_t nControl, int32_t nRow, int32_t nValue) {
  if (nRow <= 0 || nRow >= g_nFeatureRows || *pn >= CST_SPECIAL_CHANGES) return false;
  const FeatureRow &row = g_pFeatureRows[nRow];
  if (!row.pValue) return false;
  pList[(*pn)++] = {nControl, row.pValue, row.nValueType, nValue, nRow};
  pList[*pn] = {};
  return true;
}

bool SwitchOff(SpecialChange *pList, int *pn, int32_t nControl) {
  return AddChange(pList, pn, nControl, Cst_FindRowByControl(nControl), 0);
}

}  // namespace

OptionValueRow *Cst_CachedBookletRow() { return Cst_FindOptionRow("DoubleSides", "Booklet"); }

OptionValueRow *Cst_CachedPosterRow(int i) {
  const char *const kPosters[] = {"2x2", "3x3", "4x4"};
  return i >= 0 && i < 3 ? Cst_FindOptionRow("Nup_op", kPosters[i]) : nullptr;
}

int Cst_StaplePositionFor(const DeviceModel *pModel, int32_t nValue, int32_t nPosition, int32_t *pnReplacement) {
  return PositionFor(pModel ? pModel->StapleList : nullptr, nValue, nPosition, pnReplacement);
}

int Cst_PunchPositionFor(const DeviceModel *pModel, int32_t nValue, int32_t nPosition, int32_t *pnReplacement) {
  return PositionFor(pModel ? pModel->HolePunchList : nullptr, nValue, nPosition, pnReplacement);
}

int Cst_CheckFinisherPosition(CstPass *p, LPWSTR pszBuffer, DWORD cchBuffer) {
  const OEMDEV *r = p->pOemDev;
  if (!r || !g_pDeviceModel) return 0;
  const FinishPositionRow *pRow = p->wControl == 1047   ? FindFinishRow(Model().StapleList, r->nStapleMode)
                                  : p->wControl == 1050 ? FindFinishRow(Model().HolePunchList, r->nPunchNum)
                                                        : nullptr;
  const int nPosition = BindingPosition(r);
  if (!pRow || nPosition < BINDING_LEFT || nPosition > BINDING_TOP) return 0;
  const int32_t nEntry = pRow->Positions[(nPosition - BINDING_LEFT) * 4 + 1];
  if (!nEntry) return 0;
  AddLine(pszBuffer, cchBuffer, MSG_CONSTRAINT, nEntry, true);
  return 1;
}

int Cst_CheckBookletNupLimits(CstPass *p, LPWSTR pszBuffer, DWORD cchBuffer, BOOL bMessages) {
  const WORD w = p->wControl;
  const DeviceModel &m = Model();
  if (((w == 1047 || w == 1050) && !m.BindingEdge) || w == 1610)
    return bMessages ? Cst_CheckFinisherPosition(p, pszBuffer, cchBuffer) : 0;
  OptionValueRow *pBooklet = Cst_CachedBookletRow();
  if (pBooklet) pBooklet->bDisabled = 0;
  for (int i = 0; i < 3; ++i)
    if (OptionValueRow *pPoster = Cst_CachedPosterRow(i)) pPoster->bDisabled = 0;
  const OEMDEV *r = p->pOemDev;
  const bool bHost = Ui_ResolvePageContext(p->pPage).pUi != nullptr;
  const bool bBookletDuplex = r && r->nDuplex == 3 && m.BookletPrint;
  int nAdded = 0;
  auto add = [&](int nEntry, bool bHeading) {
    AddLine(pszBuffer, cchBuffer, MSG_CONSTRAINT, nEntry, bHeading);
    nAdded = 1;
  };
  if (!g_CstFacts.bRawOnly) {
    const void *pState = p->pPage ? reinterpret_cast<const void *>(p->pPage->lParam) : nullptr;
    if (!bHost && !Ui_PluginIsEmfEnabled(pState)) {
      if (bMessages && w == 1025 && IsPosterNup(r)) add(30, false);
      if (bMessages && w == 1286 && bBookletDuplex) add(70, true);
      if (m.BookletPrint) Forbid(pBooklet);
      ForbidPosters();
    } else {
      if (!r || r->bScaleAuto) return nAdded;
      if (bMessages && ((w == 1025 && IsPosterNup(r) && m.Poster) || (w == 1286 && !bHost && bBookletDuplex)))
        add(72, true);
      if (!bHost && m.BookletPrint) Forbid(pBooklet);
      ForbidPosters();
    }
  } else {
    if (!bHost) {
      if (bMessages && w == 1025 && IsPosterNup(r)) add(31, false);
      if (bMessages && w == 1286 && bBookletDuplex) add(71, true);
      if (m.BookletPrint) Forbid(pBooklet);
    }
    ForbidPosters();
  }
  return nAdded;
}

BOOL Cst_CollectSpecialChanges(CstPass *p, SpecialChange *pList, BOOL *pbApply) {
  *pbApply = FALSE;
  pList[0] = {};
  const OEMDEV *r = p->pOemDev;
  if (!r) return FALSE;
  BOOL bQuestion = FALSE;
  int32_t nStaple = 0, nPunch = 0;
  const WORD w = p->wControl;
  // Staples and holes move with the binding edge.
  if (w == 1046 || r->nBinding == BINDING_AUTO) {
    const int nPosition = BindingPosition(r);
    const struct {
      int32_t nRow;
      int32_t nValue;
      bool bOn;
      int (*pfnFor)(const DeviceModel *, int32_t, int32_t, int32_t *);
      int32_t *pnReplacement;
    } kFinishers[] = {{g_FeatureRemembered.nStapleOp, r->nStapleMode, r->bStaple != 0, Cst_StaplePositionFor, &nStaple},
                      {g_FeatureRemembered.nHolePunchOp, r->nPunchNum, r->bPunch != 0, Cst_PunchPositionFor, &nPunch}};
    for (const auto &f : kFinishers) {
      if (f.nRow <= 0 || f.nRow >= g_nFeatureRows || g_pFeatureRows[f.nRow].nPending != -1) continue;
      int32_t nReplacement = 0;
      const int nEntry = f.pfnFor(g_pDeviceModel, f.nValue, nPosition, &nReplacement);
      if (!nEntry) continue;
      if (f.bOn) {
        AddLine(p->szQuestion, CST_TEXT_CCH, MSG_CHANGE, nEntry, true);
        bQuestion = TRUE;
      }
      *f.pnReplacement = nReplacement;
    }
  }
  // A printer connection spooling EMF on its print server loses what that spooling cannot print.
  bool bEmf = false;
  const DevOption *pOptions = p->pDevOption;
  const bool bSpool = pOptions && pOptions->bEMFSpool != 0;
  if (g_CstFacts.bCollected && g_CstFacts.bKeyMissing && g_CstFacts.bHostForm) {
    auto addEntry = [&](int nEntry) {
      if (EntryEmpty(MSG_CHANGE, nEntry)) return;
      WCHAR szEntry[MESSAGE_ENTRY_CCH];
      Ui_CopyMessageEntry(MSG_CHANGE, nEntry, szEntry, MESSAGE_ENTRY_CCH);
      Hint_AppendLine(p->szQuestion, CST_TEXT_CCH, szEntry);
    };
    if (!g_CstFacts.bVista) {
      const bool bAuth = Dev_IsDeviceOptionValue(pOptions, g_pDeviceOptionTable, "DevUserAuthentication",
                                                 "DevUserAuthentic_Engin") ||
                         Dev_IsDeviceOptionValue(pOptions, g_pDeviceOptionTable, "DevUserAuthentication",
                                                 "DevUserAuthentic_GeneralSV") ||
                         Dev_IsDeviceOptionValue(pOptions, g_pDeviceOptionTable, "DevUserAuthentication",
                                                 "DevUserAuthentic_InterSV");
      const bool bTrack =
          Dev_IsDeviceOptionValue(pOptions, g_pDeviceOptionTable, "DevAccountTrack", "DevAccountTrack_Ena");
      const bool bVerify = pOptions && pOptions->bVerifyAttestation != 0;
      const bool bPopup = pOptions && pOptions->bAttestationPopup != 0;
      if (w == 2266 && bSpool && (bAuth || bTrack || bVerify || bPopup)) {
        AddTrimmedHeading(p->szQuestion);
        addEntry(152);
        addEntry(153);
        if (bAuth) addEntry(155);
        if (bTrack) addEntry(156);
        if (bVerify) addEntry(157);
        if (bPopup) addEntry(158);
        bQuestion = TRUE;
        bEmf = true;
      }
    } else {
      if (w == 2266 && bSpool && r->bOverlay) {
        AddTrimmedHeading(p->szQuestion);
        addEntry(153);
        bQuestion = TRUE;
        bEmf = true;
      }
      if ((w == 1208 || w == 1610 || w == 1149) && r->bOverlay && (r->bWmk || r->CoverPrinter.bSeparator)) {
        AddTrimmedHeading(p->szQuestion);
        addEntry(160);
        bQuestion = TRUE;
        bEmf = true;
      }
    }
  }
  // The changes found, staples and holes first, in the order they are applied.
  int n = 0;
  bool bAdded = false;
  if (nStaple) bAdded |= AddChange(pList, &n, 1047, g_FeatureRemembered.nStapleOp, nStaple);
  if (nPunch) bAdded |= AddChange(pList, &n, 1050, g_FeatureRemembered.nHolePunchOp, nPunch);
  if (bEmf && !g_CstFacts.bVista) {
    for (int32_t nControl : {1276, 1205, 1159}) bAdded |= SwitchOff(pList, &n, nControl);
    DevOption *pWritable = p->pDevOption;
    Dev_SetDeviceOptionValue(pWritable, g_pDeviceOptionTable, "DevUserAuthentication", "DevUserAuthentic_Dis");
    Dev_SetDeviceOptionValue(pWritable, g_pDeviceOptionTable, "DevAccountTrack", "DevAccountTrack_Dis");
    for (int32_t nControl : {2189, 2190}) bAdded |= SwitchOff(pList, &n, nControl);
  } else if (bEmf) {
    bAdded |= SwitchOff(pList, &n, 1205);
  }
  *pbApply = bAdded;
  return bQuestion;
}

int Cst_CollectEmfSpoolChanges(CstPass *p, SpecialChange *pList, BOOL *pbApply) {
  *pbApply = FALSE;
  pList[0] = {};
  if (g_CstFacts.bCollected && (g_CstFacts.bVista || !g_CstFacts.bKeyMissing)) return 0;
  const bool bHost = Ui_ResolvePageContext(p->pPage).pUi != nullptr;
  if (!bHost || !Model().EMFSpool || !p->pDevOption || !p->pDevOption->bEMFSpool) return 0;
  int n = 0;
  bool bAdded = SwitchOff(pList, &n, 1159);
  if (g_CstFacts.bCollected && !g_CstFacts.bVista && g_CstFacts.bKeyMissing && g_CstFacts.bHostForm) {
    bAdded |= SwitchOff(pList, &n, 1276);
    bAdded |= SwitchOff(pList, &n, 1205);
  }
  *pbApply = bAdded;
  return 0;
}

BOOL Cst_ApplySpecialChanges(CstPass *p, const SpecialChange *pList) {
  BOOL bApplied = FALSE;
  for (const SpecialChange *e = pList; e && e->nControl; ++e) {
    if (e->nRow <= 0 || e->nRow >= g_nFeatureRows) break;
    FeatureRow typed = {};
    typed.nValueType = e->nType;
    switch (e->nControl) {
      case 1047:
      case 1050:
      case 1081:
        Cst_WriteFeatureValue(&typed, e->pValue, e->nValue);
        Cst_SelectOptionItem(p->hWnd, g_pFeatureRows[e->nRow], e->nValue);
        bApplied = TRUE;
        break;
      case 1159:
      case 1205:
      case 1276:
      case 2189:
      case 2190:
      case 2266:
        Cst_WriteFeatureValue(&typed, e->pValue, e->nValue);
        CheckDlgButton(p->hWnd, e->nControl, e->nValue ? BST_CHECKED : BST_UNCHECKED);
        bApplied = TRUE;
        break;
      default: break;
    }
  }
  return bApplied;
}
