// The rule file read into the rule table, and the rules grouped by their
// runs. Counts and offsets of the file are used only as far as the file
// reaches; a rule that runs past the arrays is kept absent.
#include <cstring>
#include <initializer_list>

#include "rule_table.h"
#include "xdt_reader.h"

ConstraintRule *g_pCstRules = nullptr;
int32_t g_nCstRules = 0;
ConstraintGroup g_CstGroups[CST_GROUP_COUNT] = {};

namespace {

ConstraintTerm *g_pTerms = nullptr;
int32_t *g_pItems = nullptr;
ConstraintActionPair *g_pPairs = nullptr;

const int32_t kGroupKinds[CST_GROUP_COUNT] = {CST_KIND_CHANGE, CST_KIND_FORBID, CST_KIND_HINT, CST_KIND_RESET};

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

}  // namespace

void Cst_ResetGroups() {
  for (int i = 0; i < CST_GROUP_COUNT; ++i) g_CstGroups[i] = {kGroupKinds[i], 0, 0};
}

void Cst_GroupRules(const ConstraintRule *pRules, int32_t nRules) {
  Cst_ResetGroups();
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

