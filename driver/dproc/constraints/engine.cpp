// The constraint engine's pass: DoConstraints binds the settings, evaluates
// the rules in their groups, asks before changes, refuses forbidden choices
// and refreshes enable states, forbidden marks, hints and stop icons.
#include "engine.h"

#include <win/commctrl.h>

#include <cstring>
#include <vector>

#include "dialog_helpers.h"
#include "dproc.h"
#include "item_tips.h"
#include "queries.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"

CstPrinterFacts g_CstFacts = {};
BOOL g_bCstCustomPaper = FALSE;
int32_t g_bOhpInterleaveAllowed = 0;
CstDialogFacts g_CstDialogFacts = {};
CstTrayChoice g_CstTrayChoice = {};

namespace {

constexpr int32_t kUnevaluated = -1;  // a term beyond those evaluated: true
constexpr int kPaperTrayList = 1848;   // the Paper Setting dialog's tray list
constexpr int kMediaTypeControl = 1003;
constexpr int kInTrayControl = 1006;

bool KeywordEquals(const char16_t *a, const char16_t *b) {
  for (int i = 0; i < CST_KEYWORD_CCH; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

bool KeywordIs(const char16_t *a, const char *pszName) {
  for (int i = 0; i < CST_KEYWORD_CCH; ++i) {
    const char16_t c = static_cast<unsigned char>(pszName[i]);
    if (a[i] != c) return false;
    if (!c) return true;
  }
  return true;
}

// v against t by a term's comparison; any other code is false.
BOOL Compare(int32_t v, int32_t t, int32_t nCompare) {
  switch (nCompare) {
    case CST_CMP_EQUAL: return v == t;
    case CST_CMP_NOT_EQUAL: return v != t;
    case CST_CMP_LESS: return v < t;
    case CST_CMP_GREATER: return v > t;
    case CST_CMP_LESS_EQUAL:
    case CST_CMP_LESS_EQUAL_2: return v <= t;
    case CST_CMP_GREATER_EQUAL:
    case CST_CMP_GREATER_EQUAL_2: return v >= t;
    default: return FALSE;
  }
}

const ConstraintGroup &Group(int nGroup) { return g_CstGroups[nGroup]; }

// The rules of a group, kept within the table.
template <typename F>
void ForEachRule(int nGroup, F f) {
  const ConstraintGroup &g = Group(nGroup);
  for (int32_t i = g.nFirst; i < g.nFirst + g.nCount && i < g_nCstRules; ++i)
    if (i >= 0) f(i, g_pCstRules[i]);
}

FeatureRow *RowAt(int32_t nRow) { return nRow >= 0 && nRow < g_nFeatureRows ? &g_pFeatureRows[nRow] : nullptr; }

bool ControlExists(HWND hWnd, int32_t nControl) { return nControl > 0 && GetDlgItem(hWnd, nControl) != nullptr; }

bool IsDocumentMode() { return g_nCstDeviceOptionIndex < 0; }

// The colour-balance features whose value lives in all three adjust blocks.
int ColourBalanceField(const FeatureRow &row) {
  const char *const kNames[] = {"ColAdj_Cyan", "ColAdj_Magenta", "ColAdj_Yellow", "ColAdj_Black"};
  for (int i = 0; i < 4; ++i)
    if (KeywordIs(row.szFeature, kNames[i])) return 4 + i;  // nCyan .. nBlack in a block
  return -1;
}

constexpr uint32_t kAdjustBlocks[] = {2186, 2197, 2208};  // All, EachText, EachPhoto

void AppendMessage(LPWSTR pszBuffer, int nTable, int nEntry, BOOL bExpand = FALSE) {
  WCHAR szEntry[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(nTable, nEntry, szEntry, MESSAGE_ENTRY_CCH);
  if (bExpand) Ui_ExpandNewlines(szEntry);
  Hint_AppendLine(pszBuffer, CST_TEXT_CCH, szEntry);
}

bool Used(const int32_t *pList, int32_t n, int32_t v) {
  for (int32_t i = 0; i < n; ++i)
    if (pList[i] == v) return true;
  return false;
}

void Remember(int32_t *pList, int32_t *pn, int32_t nCapacity, int32_t v) {
  if (*pn < nCapacity) pList[(*pn)++] = v;
}

int ShowBox(LPWSTR pszText, int nTable, UINT uType) {
  WCHAR szCaption[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(nTable, 0, szCaption, MESSAGE_ENTRY_CCH);
  Ui_ExpandNewlines(pszText);
  return MessageBoxW(GetActiveWindow(), pszText, szCaption, uType);
}

// A term's result for one pass. bLenient: a term that cannot be evaluated
// is false instead of ending the evaluation. Returns CST_EVAL_HOLDS, or the
// code that ends the evaluation.
int EvaluateTerm(const ConstraintTerm &term, int32_t nRow, bool bPaperPass, bool bLenient, int32_t *pnResult) {
  *pnResult = 0;
  const FeatureRow *pRow = RowAt(nRow);
  if (!pRow) return bLenient ? CST_EVAL_HOLDS : CST_NO_OPTION;
  const int nIndex = Cst_OptionIndexOf(term.szOption, pRow);
  if (nIndex == CST_NO_OPTION) return bLenient ? CST_EVAL_HOLDS : CST_NO_OPTION;
  const int nValue = Cst_OptionValueAt(pRow, nIndex);
  if (nValue == CST_NO_LIST) return bLenient ? CST_EVAL_HOLDS : CST_NO_LIST;
  if (bLenient && (!pRow->pValue || nValue == CST_NO_VALUE)) return CST_EVAL_HOLDS;
  if (bPaperPass) {
    if ((KeywordIs(term.szFeature, "PaperSize") && KeywordIs(term.szOption, "UserPaper")) ||
        (KeywordIs(term.szFeature, "OutPaperSize") && KeywordIs(term.szOption, "OutUserPaper"))) {
      const int32_t nPaper = Cst_ReadFeatureValue(pRow->pValue, pRow);
      bool bListed = false;
      for (int i = 0; pRow->pValue && Cst_IsCustomPaper(nPaper); ++i) {
        const OptionValueRow *pOption = Cst_ListRow(pRow->pOptions, i);
        if (!pOption) break;
        if (pOption->nValue == nPaper) bListed = true;
      }
      *pnResult = bListed;
      return CST_EVAL_HOLDS;
    }
    for (const char *pszSize : {"UserPaper_Width", "UserPaper_Length", "OutUserPaper_Width", "OutUserPaper_Length"})
      if (KeywordIs(term.szFeature, pszSize)) {
        *pnResult = Cst_CompareCustomPaperSize(nRow, nIndex, term.nCompare);
        return CST_EVAL_HOLDS;
      }
  }
  *pnResult = Cst_CompareTerm(pRow, nValue, term.nCompare);
  return CST_EVAL_HOLDS;
}

// The first nTerms terms and the expression, in the normal pass and, when
// it is false and the rule is about paper, the paper pass.
int EvaluateTerms(int32_t nRule, int32_t nTerms, bool bLenient, BOOL *pbHolds, int32_t *pnFirstRow) {
  const ConstraintRule &rule = g_pCstRules[nRule];
  const RuleFeatureMap &map = g_pCstRuleMap[nRule];
  const bool bPaperPossible = IsDocumentMode() && g_bCstCustomPaper && map.bPaper;
  int32_t results[256];
  for (bool bPaperPass = false;; bPaperPass = true) {
    for (int32_t t = 0; t < rule.nTerms; ++t) results[t] = bLenient ? 0 : kUnevaluated;
    for (int32_t t = 0; t < nTerms; ++t) {
      if (!map.pTermRows || t >= map.nTerms) return CST_NO_OPTION;
      const int32_t nRow = map.pTermRows[t];
      if (!bLenient && nRow < 0) return CST_NO_OPTION;
      if (t == 0 && pnFirstRow) *pnFirstRow = nRow;
      const int r = EvaluateTerm(rule.pTerms[t], nRow, bPaperPass, bLenient, &results[t]);
      if (r != CST_EVAL_HOLDS) return r;
    }
    const BOOL bHolds = Cst_EvalExpression(rule.pItems, rule.nItems, results, rule.nTerms);
    if (!bHolds && bPaperPossible && !bPaperPass) continue;
    *pbHolds = bHolds;
    return CST_EVAL_HOLDS;
  }
}

bool RuleUsable(int32_t nRule) {
  return g_pCstRules && g_pCstRuleMap && nRule >= 0 && nRule < g_nCstRules && nRule < g_nCstRuleMap &&
         !g_pCstRules[nRule].bAbsent && g_pFeatureRows;
}

// The selected device option's key in device-option mode.
const DeviceOptionRow *SelectedDeviceOption() {
  const DeviceOptionRow *pFirst = g_pDeviceOptionTable && g_pDeviceOptionTable[0].szKey[0] ? g_pDeviceOptionTable : nullptr;
  for (const DeviceOptionRow *p = g_pDeviceOptionTable; p && p->szKey[0]; ++p)
    if (p->nIndex == g_nCstDeviceOptionIndex) return p;
  return pFirst;
}

bool TargetIsSelectedOption(const ConstraintRule &rule) {
  const DeviceOptionRow *pOption = SelectedDeviceOption();
  if (!pOption) return false;
  char szKey[CST_KEYWORD_CCH + 1] = {};
  memcpy(szKey, pOption->szKey, sizeof(pOption->szKey) < CST_KEYWORD_CCH ? sizeof(pOption->szKey) : CST_KEYWORD_CCH);
  return KeywordIs(rule.Target.szFeature, szKey);
}

// Terms of a change rule evaluated for enable states and tooltips: all but
// the last when the target names a radio button's option.
int32_t EnableTerms(const ConstraintRule &rule) {
  return rule.nKind == CST_KIND_CHANGE && rule.Target.szOption[0] && rule.nTerms > 0 ? rule.nTerms - 1 : rule.nTerms;
}

}  // namespace

// ---- small helpers

void Ui_ExpandNewlines(LPWSTR pszText) {
  for (LPWSTR p = pszText; p && p[0]; ++p)
    if (p[0] == u'\\' && p[1] == u'n') {
      p[0] = u' ';
      p[1] = u'\n';
      ++p;
    }
}

BOOL Cst_IsCustomPaper(int32_t nPaper) {
  return (nPaper >= PAPER_ID_CUSTOM_FIRST && nPaper <= PAPER_ID_CUSTOM_LAST) || (nPaper & PAPER_ID_FORM_BIT) != 0;
}

int32_t Cst_FindRowByControl(int32_t nControl) {
  for (int32_t i = 0; i < g_nFeatureRows; ++i)
    if (g_pFeatureRows[i].nControl == nControl) return i;
  return -1;
}

int32_t Cst_RuleTargetValue(const ConstraintRule &rule, int32_t nRow, int32_t *pnIndex) {
  const FeatureRow *pRow = RowAt(nRow);
  const int nIndex = pRow ? Cst_OptionIndexOf(rule.Value.szOption, pRow) : CST_NO_OPTION;
  if (pnIndex) *pnIndex = nIndex;
  return pRow ? Cst_OptionValueAt(pRow, nIndex) : CST_NO_OPTION;
}

BOOL Cst_SelectOptionItem(HWND hWnd, const FeatureRow &row, int32_t nValue) {
  HWND hControl = GetDlgItem(hWnd, row.nControl);
  if (!hControl) return FALSE;
  const bool bList = row.nKind == CST_CTRL_LIST;
  const UINT uCount = bList ? LB_GETCOUNT : CB_GETCOUNT, uData = bList ? LB_GETITEMDATA : CB_GETITEMDATA,
             uSelect = bList ? LB_SETCURSEL : CB_SETCURSEL;
  const LRESULT nItems = SendMessageW(hControl, uCount, 0, 0);
  // Items carry their option row, or the option's value.
  for (int pass = 0; pass < 2; ++pass)
    for (LRESULT i = 0; i < nItems; ++i) {
      const LRESULT data = SendMessageW(hControl, uData, i, 0);
      bool bMatch = false;
      if (pass == 1) {
        bMatch = data == nValue;
      } else {
        for (int k = 0; const OptionValueRow *pOption = Cst_ListRow(row.pOptions, k); ++k)
          if (pOption->nValue == nValue && data == reinterpret_cast<LRESULT>(pOption)) bMatch = true;
      }
      if (bMatch) {
        SendMessageW(hControl, uSelect, i, 0);
        return TRUE;
      }
    }
  return FALSE;
}

// ---- evaluation

BOOL Cst_CompareTerm(const FeatureRow *pRow, int32_t t, int32_t nCompare) {
  if (!pRow || !pRow->pValue) return FALSE;
  return Compare(Cst_ReadFeatureValue(pRow->pValue, pRow), t, nCompare);
}

BOOL Cst_EvalExpression(const int32_t *pItems, int32_t nItems, const int32_t *pResults, int32_t nResults) {
  int32_t stack[CST_MAX_STACK];
  int n = 0;
  for (int32_t i = 0; pItems && i < nItems; ++i) {
    const int32_t item = pItems[i];
    if (item < CST_ITEM_AND) {
      if (item < 0 || item >= nResults || n >= CST_MAX_STACK) return FALSE;
      stack[n++] = pResults[item];
    } else if (item == CST_ITEM_AND || item == CST_ITEM_OR) {
      if (n < 2) return FALSE;
      const int32_t b = stack[--n];
      stack[n - 1] = item == CST_ITEM_AND ? (stack[n - 1] & b) : (stack[n - 1] | b);
    } else if (item == CST_ITEM_END) {
      return n > 0 && stack[n - 1] != 0;
    } else {
      return FALSE;
    }
  }
  return FALSE;
}

BOOL Cst_CompareCustomPaperSize(int32_t nRow, int32_t t, int32_t nCompare) {
  const FeatureRow *pRow = RowAt(nRow);
  if (!pRow) return FALSE;
  const bool bWidth = KeywordIs(pRow->szFeature, "UserPaper_Width") || KeywordIs(pRow->szFeature, "OutUserPaper_Width");
  const bool bLength =
      KeywordIs(pRow->szFeature, "UserPaper_Length") || KeywordIs(pRow->szFeature, "OutUserPaper_Length");
  if (!bWidth && !bLength) return FALSE;
  const bool bOut = pRow->szFeature[0] == u'O';
  const FeatureRow *pPaper = RowAt(bOut ? g_FeatureRemembered.nOutPaperSize : g_FeatureRemembered.nPaperSize);
  if (!pPaper || !pPaper->pValue) return FALSE;
  const int32_t nPaper = Cst_ReadFeatureValue(pPaper->pValue, pPaper);
  if (!Cst_IsCustomPaper(nPaper)) return FALSE;
  int32_t s = 0;
  for (int i = 0; const OptionValueRow *pOption = Cst_ListRow(pPaper->pOptions, i); ++i) {
    if (pOption->nValue != nPaper) continue;
    if (pOption->dwSize >= PAPER_SIZE_OPTION_ROW_SIZE) {
      const auto *pSized = reinterpret_cast<const PaperSizeOptionRow *>(pOption);
      s = bWidth ? pSized->nWidth : pSized->nLength;
    }
    break;
  }
  return s != 0 && Compare(s, t, nCompare);
}

BOOL Cst_IsCustomPaperPair(int32_t nRow, int32_t a, int32_t b) {
  if (nRow <= 0 || (nRow != g_FeatureRemembered.nPaperSize && nRow != g_FeatureRemembered.nOutPaperSize)) return FALSE;
  auto custom = [](int32_t v) { return Cst_IsCustomPaper(v) || v == PAPER_ID_USER_DEFINED; };
  return custom(a) && custom(b);
}

int Cst_EvaluateRule(CstPass *pPass, int32_t nRule, int32_t nTerms, BOOL bMustInvolve, BOOL *pbHolds,
                     int32_t *pnFirstRow) {
  *pbHolds = FALSE;
  if (!RuleUsable(nRule)) return CST_NO_OPTION;
  const ConstraintRule &rule = g_pCstRules[nRule];
  if (nTerms > rule.nTerms) nTerms = rule.nTerms;
  if (nTerms < 0) nTerms = 0;
  if (bMustInvolve) {
    const int32_t nChanged = Cst_FindChangedFeatureRow(pPass->hWnd, pPass->wControl);
    if (nChanged == CST_NO_OPTION) return CST_NO_OPTION;
    bool bInvolved = false;
    for (int32_t t = 0; t < nTerms; ++t)
      if (KeywordEquals(rule.pTerms[t].szFeature, g_pFeatureRows[nChanged].szFeature)) bInvolved = true;
    if (!bInvolved) return CST_EVAL_NOT_INVOLVED;
  }
  return EvaluateTerms(nRule, nTerms, false, pbHolds, pnFirstRow);
}

// ---- changes

BOOL Cst_ComputeValueChanges(CstPass *p) {
  BOOL bQuestion = FALSE;
  ForEachRule(0, [&](int32_t i, const ConstraintRule &rule) {
    // While the Paper Setting dialog is open, the media row holds the media
    // chosen there for the tray being edited.
    FeatureRow *pMedia = nullptr;
    int16_t nSavedMedia = 0;
    if (GetDlgItem(p->hWnd, kPaperTrayList) &&
        ((p->wControl == kMediaTypeControl && p->pOemDev && g_CstTrayChoice.nTray != p->pOemDev->nDefaultSource) ||
         p->wControl == kInTrayControl)) {
      const int32_t nMediaRow = Cst_FindChangedFeatureRow(p->hWnd, kMediaTypeControl);
      pMedia = RowAt(nMediaRow);
      if (!pMedia) return;
      if (pMedia->pValue) {
        memcpy(&nSavedMedia, pMedia->pValue, sizeof(nSavedMedia));
        const int16_t nChosen = static_cast<int16_t>(g_CstTrayChoice.nMediaType);
        memcpy(pMedia->pValue, &nChosen, sizeof(nChosen));
      }
    }
    BOOL bHolds = FALSE;
    const int r = Cst_EvaluateRule(p, i, rule.nTerms, p->bChanged, &bHolds);
    if (pMedia && pMedia->pValue) memcpy(pMedia->pValue, &nSavedMedia, sizeof(nSavedMedia));
    if (r != CST_EVAL_HOLDS || !bHolds) return;
    const int32_t nRow = Cst_GetRuleTargetRow(p->bPrinterSheet, i);
    FeatureRow *pRow = RowAt(nRow);
    if (!pRow || !pRow->pValue) return;
    int32_t nIndex;
    const int32_t nTarget = Cst_RuleTargetValue(rule, nRow, &nIndex);
    if (nIndex == CST_NO_OPTION || nTarget == CST_NO_VALUE || nTarget == CST_NO_LIST || nTarget == CST_NO_OPTION)
      return;
    int32_t nCurrent = Cst_ReadFeatureValue(pRow->pValue, pRow);
    const int nField = ColourBalanceField(*pRow);
    if (nField >= 0 && p->pOemDev) {
      const BYTE *pRecord = reinterpret_cast<const BYTE *>(p->pOemDev);
      const BYTE b = pRecord[kAdjustBlocks[0] + nField];
      if (pRecord[kAdjustBlocks[1] + nField] != b || pRecord[kAdjustBlocks[2] + nField] != b) nCurrent = 255;
    }
    if (nCurrent == nTarget) {
      pRow->nPending = -1;
      return;
    }
    pRow->nPending = nTarget;
    if (p->pFired) p->pFired[i] = 1;
    for (int32_t k = 0; k < rule.nPairs; ++k) {
      if (rule.pPairs[k].nCode != CST_ACT_QUESTION || !p->bShowMessages) continue;
      const int32_t n = rule.pPairs[k].nArgument;
      if (!Used(p->UsedQuestions, p->nUsedQuestions, n)) {
        if (!p->bQuestionHeading) AppendMessage(p->szQuestion, MSG_CHANGE, 1, TRUE);
        p->bQuestionHeading = TRUE;
        AppendMessage(p->szQuestion, MSG_CHANGE, n);
        Remember(p->UsedQuestions, &p->nUsedQuestions, 64, n);
      }
      bQuestion = TRUE;
    }
  });
  return bQuestion;
}

BOOL Cst_AskChangeConfirmation(CstPass *p) {
  return ShowBox(p->szQuestion, MSG_CHANGE, MB_ICONQUESTION | MB_YESNO) != IDNO;
}

void Cst_ApplyPendingValue(CstPass *p, int32_t nRule, int32_t nRow) {
  FeatureRow *pRow = RowAt(nRow);
  if (!pRow || !p->pFired || !p->pFired[nRule]) return;
  if (pRow->nPending == -1) {
    p->pFired[nRule] = 0;
    return;
  }
  const int32_t nValue = pRow->nPending;
  const int nField = ColourBalanceField(*pRow);
  if (nField >= 0 && p->pOemDev) {
    for (uint32_t dwBlock : kAdjustBlocks)
      reinterpret_cast<BYTE *>(p->pOemDev)[dwBlock + nField] = static_cast<BYTE>(nValue);
  } else {
    Cst_WriteFeatureValue(pRow, pRow->pValue, nValue);
  }
  if (ControlExists(p->hWnd, pRow->nControl) && IsDocumentMode()) {
    switch (pRow->nKind) {
      case CST_CTRL_COMBO:
      case CST_CTRL_LIST: Cst_SelectOptionItem(p->hWnd, *pRow, nValue); break;
      case CST_CTRL_RADIO:
        for (int i = 0; const OptionValueRow *pOption = Cst_ListRow(pRow->pOptions, i); ++i) {
          // The button of that option: this row's, or a sibling's.
          for (int32_t r = 0; r < g_nFeatureRows; ++r) {
            const FeatureRow &button = g_pFeatureRows[r];
            if (button.nKind != CST_CTRL_RADIO || !KeywordEquals(button.szFeature, pRow->szFeature)) continue;
            char szItem[CST_KEYWORD_CCH + 1] = {};
            WideCharToMultiByte(CP_ACP, 0, button.szItem, CST_KEYWORD_CCH, szItem, CST_KEYWORD_CCH, nullptr, nullptr);
            if (!szItem[0] || !Xdt_NameEquals(szItem, pOption->szKey)) continue;
            CheckDlgButton(p->hWnd, button.nControl, pOption->nValue == nValue ? BST_CHECKED : BST_UNCHECKED);
            break;
          }
        }
        break;
      case CST_CTRL_EDIT:
        if (p->pWork) p->pWork->dwFlags |= WORKAREA_ENGINE_REWROTE;
        if (!KeywordIs(pRow->szFeature, "Paper_Width") && !KeywordIs(pRow->szFeature, "Paper_Length"))
          SetDlgItemInt(p->hWnd, pRow->nControl, static_cast<UINT>(nValue), TRUE);
        break;
      case CST_CTRL_CHECK: SendDlgItemMessageW(p->hWnd, pRow->nControl, BM_SETCHECK, nValue, 0); break;
      default: break;
    }
  }
  pRow->nPending = -1;
  p->pFired[nRule] = 0;
}

int Cst_RunRuleActions(CstPass *p, int32_t nRule, int32_t nRow, int32_t nOption, BOOL *pbHintMet, BOOL *pbHolds,
                       int32_t *pnFirstRow) {
  const ConstraintRule &rule = g_pCstRules[nRule];
  for (int32_t k = 0; k < rule.nPairs; ++k) {
    if (rule.pPairs[k].nCode == CST_ACT_ENABLE && nRow >= 0) {
      Cst_EnableFeatureControls(p->hWnd, nRow, nOption, p->wControl);
    } else if (rule.pPairs[k].nCode == CST_ACT_HINT) {
      if (Cst_EvaluateRule(p, nRule, rule.nTerms, FALSE, pbHolds, pnFirstRow) != CST_EVAL_HOLDS) return 0;
      *pbHintMet = TRUE;
    }
  }
  return 1;
}

void Cst_EnableFeatureControls(HWND hWnd, int32_t nRow, int32_t nOption, WORD wControl) {
  const FeatureRow *pRow = RowAt(nRow);
  if (!pRow) return;
  const BOOL bEnable = !pRow->bDisabled;
  auto enable = [&](int32_t nControl) {
    if (nControl <= 0) return;
    if (!bEnable && nControl == wControl) SetFocus(hWnd);
    Ui_EnableIfVisible(GetDlgItem(hWnd, nControl), bEnable);
  };
  if (pRow->nKind != CST_CTRL_RADIO) {
    enable(pRow->nControl);
  } else {
    const bool bCode = nOption == CST_NO_OPTION || nOption == CST_NO_LIST || nOption == CST_EMPTY_OPTION ||
                       nOption == CST_NO_VALUE || nOption == CST_DEFAULT_PAPER;
    const OptionValueRow *pOption = bCode ? nullptr : Cst_ListRow(pRow->pOptions, nOption);
    WCHAR szKey[CST_KEYWORD_CCH] = {};
    if (pOption) MultiByteToWideChar(CP_ACP, 0, pOption->szKey, -1, szKey, CST_KEYWORD_CCH - 1);
    if (bCode) {
      enable(pRow->nControl);
      for (int32_t r = 0; r < g_nFeatureRows; ++r)
        if (r != nRow && KeywordEquals(g_pFeatureRows[r].szFeature, pRow->szFeature)) enable(g_pFeatureRows[r].nControl);
    } else if (pOption && !KeywordEquals(szKey, pRow->szItem)) {
      for (int32_t r = 0; r < g_nFeatureRows; ++r)
        if (r != nRow && KeywordEquals(g_pFeatureRows[r].szFeature, pRow->szFeature) &&
            KeywordEquals(g_pFeatureRows[r].szItem, szKey))
          enable(g_pFeatureRows[r].nControl);
    } else {
      enable(pRow->nControl);
    }
  }
  for (int32_t nRelated : pRow->Related) {
    if (!nRelated) break;
    enable(nRelated);
  }
}

void Cst_UpdateEnableStates(CstPass *p) {
  for (StopIconEntry *pIcon = g_StopIconTable; pIcon->nControlId; ++pIcon)
    if (ControlExists(p->hWnd, pIcon->nControlId)) {
      pIcon->bShown = 0;
      pIcon->dwTextFlags = 0;
      pIcon->szText[0] = 0;
    }
  struct Touched {
    int32_t nRow;
    bool bDisabled, bIcon;
  };
  std::vector<Touched> touched;
  for (int nGroup : {0, 3})
    ForEachRule(nGroup, [&](int32_t i, const ConstraintRule &rule) {
      if (!IsDocumentMode() && !TargetIsSelectedOption(rule)) return;
      const int32_t nRow = Cst_GetRuleTargetRow(p->bPrinterSheet, i);
      const FeatureRow *pRow = RowAt(nRow);
      if (!pRow || !ControlExists(p->hWnd, pRow->nControl)) return;
      bool bEvaluated = false;
      BOOL bHolds = FALSE;
      for (int32_t k = 0; k < rule.nPairs; ++k) {
        const int32_t nCode = rule.pPairs[k].nCode;
        if (nCode != CST_ACT_ENABLE && nCode != CST_ACT_TOOLTIP) continue;
        Touched *pTouched = nullptr;
        for (Touched &t : touched)
          if (t.nRow == nRow) pTouched = &t;
        if (!pTouched) {
          touched.push_back({nRow, false, false});
          pTouched = &touched.back();
        }
        if (rule.nKind != CST_KIND_CHANGE) continue;
        if (!bEvaluated) {
          bEvaluated = true;
          if (Cst_EvaluateRule(p, i, EnableTerms(rule), FALSE, &bHolds) != CST_EVAL_HOLDS) bHolds = FALSE;
        }
        if (!bHolds) continue;
        if (nCode == CST_ACT_ENABLE) pTouched->bDisabled = true;
        else pTouched->bIcon = true;
      }
    });
  for (const Touched &t : touched) {
    FeatureRow &row = g_pFeatureRows[t.nRow];
    row.bDisabled = t.bDisabled;
    if (!row.nStopIcon) continue;
    // Rows that share an icon raise it together.
    bool bIcon = false;
    for (const Touched &u : touched)
      if (g_pFeatureRows[u.nRow].nStopIcon == row.nStopIcon && u.bIcon) bIcon = true;
    for (StopIconEntry *pIcon = g_StopIconTable; pIcon->nControlId; ++pIcon)
      if (pIcon->nControlId == row.nStopIcon) pIcon->bShown = bIcon;
  }
}

// ---- prohibitions

BOOL Cst_CheckProhibitions(CstPass *p) {
  if (p->wControl == 1539) return FALSE;
  const int32_t nChanged = Cst_FindChangedFeatureRow(p->hWnd, p->wControl);
  if (nChanged == CST_NO_OPTION) return FALSE;
  BOOL bAny = FALSE;
  ForEachRule(1, [&](int32_t i, const ConstraintRule &rule) {
    if (!RuleUsable(i) || Cst_GetRuleTargetRow(p->bPrinterSheet, i) != nChanged) return;
    bool bHasWarning = false;
    for (int32_t k = 0; k < rule.nPairs; ++k) bHasWarning |= rule.pPairs[k].nCode == CST_ACT_WARNING;
    BOOL bHolds = FALSE;
    if (!bHasWarning || EvaluateTerms(i, rule.nTerms, true, &bHolds, nullptr) != CST_EVAL_HOLDS || !bHolds) return;
    bAny = TRUE;
    const FeatureRow &row = g_pFeatureRows[nChanged];
    const int32_t nTarget = Cst_RuleTargetValue(rule, nChanged);
    const int32_t nCurrent = row.pValue ? Cst_ReadFeatureValue(row.pValue, &row) : CST_NO_VALUE;
    if (nCurrent != nTarget && !Cst_IsCustomPaperPair(nChanged, nCurrent, nTarget)) return;
    for (int32_t k = 0; k < rule.nPairs; ++k) {
      if (rule.pPairs[k].nCode != CST_ACT_WARNING) continue;
      const int32_t n = rule.pPairs[k].nArgument;
      if (Used(p->UsedWarnings, p->nUsedWarnings, n)) continue;
      if (!p->bWarningHeading) AppendMessage(p->szWarning, MSG_CONSTRAINT, 1, TRUE);
      p->bWarningHeading = TRUE;
      AppendMessage(p->szWarning, MSG_CONSTRAINT, n);
      Remember(p->UsedWarnings, &p->nUsedWarnings, 64, n);
    }
  });
  return bAny;
}

int Cst_ReportProhibitedChoice(CstPass *p, int32_t nRow, int32_t nOption) {
  const FeatureRow *pRow = RowAt(nRow);
  const OptionValueRow *pOption = pRow ? Cst_ListRow(pRow->pOptions, nOption) : nullptr;
  if (!pOption || !pOption->bDisabled || !pRow->pValue) return 0;
  if (Cst_FindChangedFeatureRow(p->hWnd, p->wControl) != nRow) return 0;
  const int32_t nCurrent = Cst_ReadFeatureValue(pRow->pValue, pRow);
  if (nCurrent != pOption->nValue && !Cst_IsCustomPaperPair(nRow, nCurrent, pOption->nValue)) return 0;
  ShowBox(p->szWarning, MSG_CONSTRAINT, MB_ICONWARNING);
  return CST_RESULT_CONFLICT;
}

// ---- the pass

int Cst_ApplyRules(CstPass *p) {
  // 1. A changed control: forbidden choices and the n-up limits.
  if (p->bChanged) {
    const BOOL bProhibited = Cst_CheckProhibitions(p);
    const int bNupConflict = Cst_CheckBookletNupLimits(p, p->szWarning, CST_TEXT_CCH, TRUE);
    if (bProhibited) {
      int nResult = 0;
      ForEachRule(1, [&](int32_t i, const ConstraintRule &rule) {
        if (nResult) return;
        const int32_t nRow = Cst_GetRuleTargetRow(p->bPrinterSheet, i);
        int32_t nIndex;
        Cst_RuleTargetValue(rule, nRow, &nIndex);
        if (nRow < 0 || nIndex == CST_NO_OPTION || nIndex == CST_EMPTY_OPTION || nIndex == CST_DEFAULT_PAPER) return;
        nResult = Cst_ReportProhibitedChoice(p, nRow, nIndex);
      });
      if (nResult) return nResult;
    }
    if (bNupConflict) {
      ShowBox(p->szWarning, MSG_CONSTRAINT, MB_ICONWARNING);
      return CST_RESULT_CONFLICT;
    }
  }
  // 2. and 3. The changes the rules and the special checks want.
  const BOOL bRuleQuestion = Cst_ComputeValueChanges(p);
  SpecialChange special[CST_SPECIAL_CHANGES + 1] = {};
  BOOL bApplySpecial = FALSE, bSpecialQuestion = FALSE;
  const WORD w = p->wControl;
  const bool bEdgeControl = w == 1000 || w == 1020 || w == 1023 || w == 1025 || w == 1040 || w == 1046 || w == 1296 ||
                            w == 1779;
  const bool bAnyDevice = w == 1078 || w == 1081 || w == 1149 || w == 1208 || w == 1610 || w == 2189 || w == 2190 ||
                          w == 2266;
  if ((bEdgeControl && !(g_pDeviceModel && g_pDeviceModel->BindingEdge)) || bAnyDevice)
    bSpecialQuestion = Cst_CollectSpecialChanges(p, special, &bApplySpecial);
  // 4. Ask.
  if (p->bChanged && (bRuleQuestion || bSpecialQuestion) && !Cst_AskChangeConfirmation(p)) {
    for (int32_t nRow : {g_FeatureRemembered.nStapleOp, g_FeatureRemembered.nHolePunchOp})
      if (FeatureRow *pRow = nRow > 0 ? RowAt(nRow) : nullptr) pRow->nPending = -1;
    return CST_RESULT_REFUSED;
  }
  // 5a, b. Apply.
  ForEachRule(0, [&](int32_t i, const ConstraintRule &rule) {
    const int32_t nRow = Cst_GetRuleTargetRow(p->bPrinterSheet, i);
    const FeatureRow *pRow = RowAt(nRow);
    int32_t nIndex;
    Cst_RuleTargetValue(rule, nRow, &nIndex);
    if (pRow && pRow->nKind != CST_CTRL_READONLY && nIndex != CST_NO_OPTION) Cst_ApplyPendingValue(p, i, nRow);
  });
  if (bApplySpecial) Cst_ApplySpecialChanges(p, special);
  SpecialChange emf[CST_SPECIAL_CHANGES + 1] = {};
  BOOL bApplyEmf = FALSE;
  Cst_CollectEmfSpoolChanges(p, emf, &bApplyEmf);
  if (bApplyEmf) Cst_ApplySpecialChanges(p, emf);
  // c. Enable states.
  Cst_UpdateEnableStates(p);
  // d. Hints start empty.
  for (HintListEntry *pHint = g_HintListTable; pHint->nDialogId; ++pHint) {
    pHint->bHasHints = 0;
    pHint->nCount = 0;
  }
  // e. The change rules enable and disable their controls.
  ForEachRule(0, [&](int32_t i, const ConstraintRule &rule) {
    const int32_t nRow = Cst_GetRuleTargetRow(p->bPrinterSheet, i);
    const FeatureRow *pRow = RowAt(nRow);
    int32_t nIndex;
    Cst_RuleTargetValue(rule, nRow, &nIndex);
    if (!pRow || !ControlExists(p->hWnd, pRow->nControl) || nIndex == CST_NO_OPTION) return;
    BOOL bMet = FALSE, bHolds = FALSE;
    int32_t nFirst = -1;
    Cst_RunRuleActions(p, i, nRow, nIndex, &bMet, &bHolds, &nFirst);
  });
  // f. Forbidden options.
  Cst_ClearForbiddenItemTips();
  struct Triple {
    int32_t nRow, nIndex;
    BOOL bForbidden;
  };
  std::vector<Triple> triples;
  ForEachRule(1, [&](int32_t i, const ConstraintRule &rule) {
    const int32_t nRow = Cst_GetRuleTargetRow(p->bPrinterSheet, i);
    FeatureRow *pRow = RowAt(nRow);
    int32_t nIndex;
    Cst_RuleTargetValue(rule, nRow, &nIndex);
    if (!pRow || nIndex == CST_NO_OPTION) return;
    BOOL bHolds = FALSE;
    if (Cst_EvaluateRule(p, i, rule.nTerms, FALSE, &bHolds) != CST_EVAL_HOLDS) return;
    Triple *pTriple = nullptr;
    for (Triple &t : triples)
      if (t.nRow == nRow && t.nIndex == nIndex) pTriple = &t;
    if (!pTriple) {
      triples.push_back({nRow, nIndex, FALSE});
      pTriple = &triples.back();
    }
    pTriple->bForbidden |= bHolds;
    if (OptionValueRow *pOption = Cst_ListRow(pRow->pOptions, nIndex)) pOption->bDisabled = pTriple->bForbidden;
    if (IsDocumentMode() && g_bCstCustomPaper && g_pCstRuleMap[i].bPaper &&
        (nRow == g_FeatureRemembered.nPaperSize || nRow == g_FeatureRemembered.nOutPaperSize) && nRow > 0)
      for (int k = 0; OptionValueRow *pOption = Cst_ListRow(pRow->pOptions, k); ++k)
        if (Cst_IsCustomPaper(pOption->nValue)) pOption->bDisabled = pTriple->bForbidden;
  });
  // g. Hints for the dialogs that host the first term's control.
  ForEachRule(2, [&](int32_t i, const ConstraintRule &rule) {
    BOOL bMet = FALSE, bHolds = FALSE;
    int32_t nFirst = -1;
    if (!RuleUsable(i)) return;
    Cst_RunRuleActions(p, i, -1, CST_NO_OPTION, &bMet, &bHolds, &nFirst);
    const FeatureRow *pFirst = RowAt(nFirst);
    if (!bMet || !bHolds || !pFirst) return;
    for (int32_t nDialog : pFirst->Dialogs) {
      if (!nDialog) break;
      for (HintListEntry *pHint = g_HintListTable; pHint->nDialogId; ++pHint) {
        if (pHint->nDialogId != nDialog || !pHint->hList) continue;
        auto *pList = static_cast<int32_t *>(GlobalLock(pHint->hList));
        if (!pList) continue;
        pHint->bHasHints = 1;
        for (int32_t k = 0; k < rule.nPairs; ++k) {
          const int32_t n = rule.pPairs[k].nArgument;
          if (pHint->nCount < HINT_LIST_MAX && !Used(pList, pHint->nCount, n)) pList[pHint->nCount++] = n;
        }
        GlobalUnlock(pHint->hList);
      }
    }
  });
  // h, i. The n-up marks, the tooltips and the special stop icons.
  Cst_CheckBookletNupLimits(p, nullptr, 0, FALSE);
  Cst_SetRuleTooltips(p);
  // j. Draw the icons and give them their texts.
  for (StopIconEntry *pIcon = g_StopIconTable; pIcon->nControlId; ++pIcon) {
    HWND hIcon = GetDlgItem(p->hWnd, pIcon->nControlId);
    if (!hIcon) continue;
    Hint_DrawStopIcons(p->hWnd, pIcon->nControlId, nullptr, g_StopIconTable);
    if (!pIcon->hTooltip) continue;
    Ui_ExpandNewlines(pIcon->szText);
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = hIcon;
    SendMessageW(pIcon->hTooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    Hint_RegisterTooltip(pIcon->hTooltip, hIcon, 0, nullptr, pIcon->szText);
  }
  InvalidateRect(p->hWnd, nullptr, FALSE);
  return CST_RESULT_UPDATED;
}

int Cst_UpdatePage(CstPass *p) {
  HANDLE hPrinter = Ui_GetPrinterHandle(p->pPage);
  WCHAR szName[MAX_PATH] = {};
  const BOOL bNamed = hPrinter && hPrinter != INVALID_HANDLE_VALUE && Ui_GetPrinterName(hPrinter, szName, MAX_PATH);
  g_CstFacts.bAdmin = bNamed && Ui_HasPrinterAdminAccess(szName);
  g_CstFacts.bRawOnly = Ui_IsRawOnlyPrinter(hPrinter);
  g_CstFacts.bVista = Ui_IsVistaOrLater();
  g_CstFacts.bKeyMissing = Ui_IsPrinterKeyMissing(hPrinter);
  g_CstFacts.bHostForm = Ui_ResolvePageContext(p->pPage).pUi != nullptr;
  g_CstFacts.bMono = Odm_IsMonoDriver(hPrinter, bNamed ? szName : nullptr);
  g_CstFacts.bCollected = TRUE;
  if (p->wControl) InvalidateRect(p->hWnd, nullptr, FALSE);
  return Cst_ApplyRules(p);
}

int DoConstraints(int32_t bBindOnly, HWND hWnd, HWND hTooltip, WORD wControl, int32_t nDeviceOption,
                  LONG_PTR reserved) {
  Ui_EnsureUiLoaded();
  (void)hTooltip;
  (void)reserved;
  g_nCstDeviceOptionIndex = nDeviceOption < 0 ? -1 : nDeviceOption;
  g_bCstCustomPaper = FALSE;
  auto *pPage = hWnd ? reinterpret_cast<const PageContext *>(GetWindowLongPtrW(hWnd, DWLP_USER)) : nullptr;
  if (!pPage) return CST_RESULT_NONE;
  DevOption *pDevOption = Ui_GetDevOption(pPage);
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  if (pWork) g_bCstCustomPaper = pWork->bPaperListsInstalled != 0;
  OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  Cst_BindFeatureValues(hWnd, wControl, g_pFeatureRows, IsDocumentMode() ? pOemDev : nullptr, pDevOption, pWork,
                        g_pDeviceOptionTable);
  // The printer sheet acts only through printer-wide rows.
  BOOL bPrinterSheet = FALSE;
  if (const auto *pState = reinterpret_cast<const BYTE *>(pPage->lParam))
    bPrinterSheet = pState[0] == SHEET_FORM_UI ? pState[1] != 0 : pState[1] == PLUGIN_STATE_SECONDARY;
  if (bBindOnly) return CST_RESULT_NONE;
  auto *pPass = static_cast<CstPass *>(GlobalAlloc(GPTR, sizeof(CstPass)));
  if (!pPass) return CST_RESULT_NONE;
  pPass->hWnd = hWnd;
  pPass->wControl = wControl;
  pPass->bPrinterSheet = bPrinterSheet;
  pPass->bShowMessages = pDevOption ? pDevOption->bDisplayConstMsg != 0 : TRUE;
  pPass->bChanged = wControl != 0;
  pPass->pPage = pPage;
  pPass->pOemDev = pOemDev;
  pPass->pDevOption = pDevOption;
  pPass->pWork = pWork;
  pPass->pFired = g_nCstRules > 0 ? static_cast<uint8_t *>(GlobalAlloc(GPTR, g_nCstRules)) : nullptr;
  const int nResult = Cst_UpdatePage(pPass);
  if (pPass->pFired) GlobalFree(pPass->pFired);
  GlobalFree(pPass);
  return nResult;
}
