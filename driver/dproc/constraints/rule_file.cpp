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

ConstraintRule *g_pCstRules = nullptr;
int32_t g_nCstRules = 0;
ConstraintGroup g_CstGroups[CST_GROUP_COUNT] = {};
RuleFeatureMap *g_pCstRuleMap = nullptr;
int32_t g_nCstRuleMap = 0;

namespace {

ConstraintTerm *g_pTerms = nullptr;
int32_t *g_pItems = nullptr;
ConstraintActionPair *g_pPairs = nullptr;

const int32_t kGroupKinds[CST_GROUP_COUNT] = {CST_KIND_CHANGE, CST_KIND_FORBID, CST_KIND_HINT, CST_KIND_RESET};

void ResetGroups() {
  for (int i = 0; i < CST_GROUP_COUNT; ++i) g_CstGroups[i] = {kGroupKinds[i], 0, 0};
}

// A zeroed block of n elements (at least one).
template <typename T>
T *AllocZeroed(int32_t n) {
  return static_cast<T *>(GlobalAlloc(GPTR, static_cast<SIZE_T>(n > 0 ? n : 1) * sizeof(T)));
}

// Reads what of the array lies inside the file; the rest stays zero.
void ReadArray(XdtFile *pFile, void *pDest, uint32_t dwOffset, int32_t nCount, DWORD cbElement) {
  if (nCount <= 0 || dwOffset == 0) return;
  const DWORD cInside = Xdt_BoundCount(pFile, dwOffset, cbElement, static_cast<DWORD>(nCount));
  if (cInside) Xdt_Read(pFile, pDest, cInside * cbElement, dwOffset);
}

// A count from the header, bounded by what the file can hold.
int32_t BoundedCount(int32_t nCount, DWORD cbFile, DWORD cbElement) {
  if (nCount <= 0) return 0;
  const DWORD nMost = cbFile / cbElement;
  return static_cast<DWORD>(nCount) > nMost ? static_cast<int32_t>(nMost) : nCount;
}

void LoadEmpty(BYTE *pHeader) {
  memset(pHeader, 0, sizeof(ConstraintFileHeader));
  g_pCstRules = AllocZeroed<ConstraintRule>(1);
  g_pTerms = AllocZeroed<ConstraintTerm>(1);
  g_pItems = AllocZeroed<int32_t>(1);
  g_pPairs = AllocZeroed<ConstraintActionPair>(1);
  if (g_pCstRules) {
    g_pCstRules[0].pTerms = g_pTerms;
    g_pCstRules[0].pItems = g_pItems;
    g_pCstRules[0].pPairs = g_pPairs;
  }
  g_nCstRules = 0;
}

// Whether every term number of the expression lies below the rule's terms.
bool TermsInRange(const int32_t *pItems, int32_t nItems, int32_t nTerms) {
  for (int32_t i = 0; i < nItems; ++i)
    if (pItems[i] < CST_ITEM_AND && (pItems[i] < 0 || pItems[i] >= nTerms)) return false;
  return true;
}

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

void GroupRules(const ConstraintRule *pRules, int32_t nRules) {
  ResetGroups();
  int nGroup = -1;
  int32_t nPreviousKind = 0;
  for (int32_t i = 0; i < nRules; ++i) {
    if (i == 0 || pRules[i].nKind != nPreviousKind) {
      if (i > 0 && nGroup >= 0) g_CstGroups[nGroup].nCount = i - g_CstGroups[nGroup].nFirst;
      nGroup = -1;
      for (int g = 0; g < CST_GROUP_COUNT; ++g)
        if (kGroupKinds[g] == pRules[i].nKind) nGroup = g;
      if (nGroup < 0) return;  // that rule and those after it belong to no group
      g_CstGroups[nGroup].nFirst = i;
      nPreviousKind = pRules[i].nKind;
    }
    if (i == nRules - 1) g_CstGroups[nGroup].nCount = i - g_CstGroups[nGroup].nFirst + 1;
  }
}

}  // namespace

void Cst_ResetEngineState() {
  g_nCstDeviceOptionIndex = -1;
  ResetGroups();
}

void Cst_LoadRuleFilePath(LPCWSTR pszPath, BYTE *pHeader) {
  Cst_FreeRuleArrays();
  XdtFile *pFile = pszPath ? Xdt_Open(pszPath) : nullptr;
  if (!pFile) {
    LoadEmpty(pHeader);
    return;
  }
  ConstraintFileHeader header = {};
  Xdt_Read(pFile, &header, sizeof(header), 0);
  memcpy(pHeader, &header, sizeof(header));
  // Counts never reach past what the file could hold.
  const DWORD cbFile = Xdt_FileSize(pFile);
  const int32_t nRules = BoundedCount(header.nRules, cbFile, sizeof(ConstraintRuleRecord));
  const int32_t nTerms = BoundedCount(header.nTerms, cbFile, sizeof(ConstraintTerm));
  const int32_t nItems = BoundedCount(header.nItems, cbFile, sizeof(int32_t));
  const int32_t nPairs = BoundedCount(header.nPairs, cbFile, sizeof(ConstraintActionPair));
  auto *pRecords = AllocZeroed<ConstraintRuleRecord>(nRules);
  g_pTerms = AllocZeroed<ConstraintTerm>(nTerms);
  g_pItems = AllocZeroed<int32_t>(nItems);
  g_pPairs = AllocZeroed<ConstraintActionPair>(nPairs);
  g_pCstRules = AllocZeroed<ConstraintRule>(nRules);
  if (!pRecords || !g_pTerms || !g_pItems || !g_pPairs || !g_pCstRules) {
    if (pRecords) GlobalFree(pRecords);
    Xdt_Close(pFile);
    Cst_FreeRuleArrays();
    LoadEmpty(pHeader);
    return;
  }
  ReadArray(pFile, pRecords, header.dwRules, nRules, sizeof(ConstraintRuleRecord));
  ReadArray(pFile, g_pTerms, header.dwTerms, nTerms, sizeof(ConstraintTerm));
  ReadArray(pFile, g_pItems, header.dwItems, nItems, sizeof(int32_t));
  ReadArray(pFile, g_pPairs, header.dwPairs, nPairs, sizeof(ConstraintActionPair));
  Xdt_Close(pFile);

  int64_t nFirstTerm = 0, nFirstItem = 0, nFirstPair = 0;
  for (int32_t i = 0; i < nRules; ++i) {
    const ConstraintRuleRecord &record = pRecords[i];
    ConstraintRule &rule = g_pCstRules[i];
    rule.nKind = record.nKind;
    rule.Target = record.Target;
    rule.Value = record.Value;
    const bool bInside = record.nItems >= 0 && nFirstTerm + record.nTerms <= nTerms &&
                         nFirstItem + record.nItems <= nItems && nFirstPair + record.nPairs <= nPairs;
    if (bInside && TermsInRange(g_pItems + nFirstItem, record.nItems, record.nTerms)) {
      rule.nTerms = record.nTerms;
      rule.pTerms = g_pTerms + nFirstTerm;
      rule.nItems = record.nItems;
      rule.pItems = g_pItems + nFirstItem;
      rule.nPairs = record.nPairs;
      rule.pPairs = g_pPairs + nFirstPair;
    } else {
      rule.bAbsent = 1;
    }
    // The next rule starts after this one's stored counts, wherever they lead.
    nFirstTerm += record.nTerms;
    nFirstItem += record.nItems > 0 ? record.nItems : 0;
    nFirstPair += record.nPairs;
  }
  g_nCstRules = nRules;
  GlobalFree(pRecords);
}

void Cst_LoadRuleFile(HMODULE hModule, BYTE *pHeader) {
  WCHAR szPath[MAX_PATH];
  Cst_LoadRuleFilePath(Mod_GetSiblingPath(hModule, u"" CST_FILE_NAME, szPath, MAX_PATH) ? szPath : nullptr, pHeader);
}

void Cst_FreeRuleArrays() {
  for (void *p : {static_cast<void *>(g_pCstRules), static_cast<void *>(g_pTerms), static_cast<void *>(g_pItems),
                  static_cast<void *>(g_pPairs)})
    if (p) GlobalFree(p);
  g_pCstRules = nullptr;
  g_pTerms = nullptr;
  g_pItems = nullptr;
  g_pPairs = nullptr;
  g_nCstRules = 0;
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
  g_pCstRuleMap = AllocZeroed<RuleFeatureMap>(nRules);
  if (!g_pCstRuleMap) return 0;
  g_nCstRuleMap = nRules;
  for (int32_t i = 0; i < nRules; ++i) {
    const ConstraintRule &rule = pRules[i];
    RuleFeatureMap &map = g_pCstRuleMap[i];
    map.nTerms = rule.nTerms;
    map.pTermRows = AllocZeroed<int32_t>(rule.nTerms);
    if (!map.pTermRows) {
      Cst_FreeRuleMap();
      return 0;
    }
    for (int32_t t = 0; t < rule.nTerms; ++t) {
      const ConstraintTerm &term = rule.pTerms[t];
      map.pTermRows[t] = term.szFeature[0] ? Cst_FindFeatureRow(g_pFeatureRows, term.szFeature, term.szOption,
                                                                g_pDeviceModel)
                                           : -1;
      if (!map.bPaper && IsUserSizeTerm(term)) map.bPaper = 1;
    }
    if (WideEquals(rule.Target.szFeature, "PaperSize") || WideEquals(rule.Target.szFeature, "OutPaperSize"))
      map.bPaper = 1;
    map.nTarget = rule.bAbsent ? -1
                               : Cst_FindFeatureRow(g_pFeatureRows, rule.Target.szFeature, rule.Target.szOption,
                                                    g_pDeviceModel);
  }
  GroupRules(pRules, nRules);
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
