// The constraint engine's start-up and shutdown steps: the rule file is read
// into the rule table, the feature table built, the binding-edge feature
// chosen for the default settings, the rules grouped and bound to the rows.
#include <cstring>
#include <initializer_list>

#include "dproc.h"
#include "feature_table.h"
#include "module_path.h"
#include "rule_table.h"
#include "ui_queries.h"
#include "xdt_reader.h"

BYTE g_CstFileHeader[CST_FILE_HEADER_SIZE] = {};
static_assert(CST_FILE_HEADER_SIZE == sizeof(ConstraintFileHeader));

RuleFeatureMap *g_pCstRuleMap = nullptr;
int32_t g_nCstRuleMap = 0;

namespace {

bool WideEquals(const char16_t (&szText)[CST_KEYWORD_CCH], const char *pszName) {
  for (int i = 0; i < CST_KEYWORD_CCH; ++i) {
    const char16_t c = static_cast<unsigned char>(pszName[i]);
    if (szText[i] != c) return false;
    if (!c) return true;
  }
  return true;
}

// A term of a user-defined paper size.
bool IsUserSizeTerm(const ConstraintTerm &term) {
  if (WideEquals(term.szFeature, "PaperSize")) return WideEquals(term.szOption, "UserPaper");
  if (WideEquals(term.szFeature, "OutPaperSize")) return WideEquals(term.szOption, "OutUserPaper");
  for (const char *pszName : {"UserPaper_Width", "UserPaper_Length", "OutUserPaper_Width", "OutUserPaper_Length"})
    if (WideEquals(term.szFeature, pszName)) return true;
  return false;
}

}  // namespace

void Cst_ResetEngineState() {
  g_nCstDeviceOptionIndex = -1;
  Cst_ResetGroups();
}

void Cst_LoadRuleFile(HMODULE hModule, BYTE *pHeader) {
  WCHAR szPath[MAX_PATH];
  Cst_LoadRuleFilePath(Mod_GetSiblingPath(hModule, u"" CST_FILE_NAME, szPath, MAX_PATH) ? szPath : nullptr, pHeader);
}

void Cst_FreeRuleMap() {
  if (g_pCstRuleMap) {
    for (int32_t i = 0; i < g_nCstRuleMap; ++i)
      if (g_pCstRuleMap[i].pTermRows) GlobalFree(g_pCstRuleMap[i].pTermRows);
    GlobalFree(g_pCstRuleMap);
  }
  g_pCstRuleMap = nullptr;
  g_nCstRuleMap = 0;
}

int Cst_BindRules(ConstraintRule *pRules, int32_t nRules) {
  if (!pRules || nRules <= 0 || !g_pFeatureRows) {
    Cst_FreeRuleMap();
    return 0;
  }
  Cst_FreeRuleMap();
  g_pCstRuleMap = static_cast<RuleFeatureMap *>(GlobalAlloc(GPTR, nRules * sizeof(RuleFeatureMap)));
  if (!g_pCstRuleMap) return 0;
  g_nCstRuleMap = nRules;
  const FeatureRowFinder finder(g_pFeatureRows, g_pDeviceModel);
  for (int32_t i = 0; i < nRules; ++i) {
    const ConstraintRule &rule = pRules[i];
    RuleFeatureMap &map = g_pCstRuleMap[i];
    map.nTerms = rule.nTerms;
    map.pTermRows = static_cast<int32_t *>(GlobalAlloc(GPTR, (rule.nTerms > 0 ? rule.nTerms : 1) * sizeof(int32_t)));
    if (!map.pTermRows) {
      Cst_FreeRuleMap();
      return 0;
    }
    for (int32_t t = 0; t < rule.nTerms; ++t) {
      const ConstraintTerm &term = rule.pTerms[t];
      map.pTermRows[t] = term.szFeature[0] ? finder.find(term.szFeature, term.szOption) : -1;
      if (!map.bPaper && IsUserSizeTerm(term)) map.bPaper = 1;
    }
    if (WideEquals(rule.Target.szFeature, "PaperSize") || WideEquals(rule.Target.szFeature, "OutPaperSize"))
      map.bPaper = 1;
    map.nTarget = rule.bAbsent ? -1 : finder.find(rule.Target.szFeature, rule.Target.szOption);
  }
  Cst_GroupRules(pRules, nRules);
  return 1;
}

int Cst_GetRuleTargetRow(BOOL bPrinterSheet, int32_t nRule) {
  if (!g_pCstRuleMap || nRule < 0 || nRule >= g_nCstRuleMap || nRule >= g_nCstRules) return -1;
  const int32_t nRow = g_pCstRuleMap[nRule].nTarget;
  if (nRow < 0) return -1;
  if (bPrinterSheet && !g_pFeatureRows[nRow].bPrinterWide) return -1;
  return nRow;
}

// ---- the start-up and shutdown steps

void Cst_BuildFeatureTable() {
  Cst_FreeFeatureTable();
  g_pFeatureRows = Cst_BuildFeatureTable(g_FeatureControlTable, g_pDeviceOptionTable, g_pDeviceModel);
  g_nFeatureRows = 0;
  for (const FeatureRow *p = g_pFeatureRows; p && p->szFeature[0]; ++p) ++g_nFeatureRows;
}

void Cst_SelectBindingEdgeFeature() { Cst_SelectBindingEdgeFeature(&g_DefaultOemDev); }

void Cst_BindRules() { Cst_BindRules(g_pCstRules, g_nCstRules); }

void Cst_FreeFeatureTable() {
  Cst_FreeFeatureRows(g_pFeatureRows);
  g_pFeatureRows = nullptr;
  g_nFeatureRows = 0;
}
