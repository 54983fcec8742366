// The run-time rule table: the rules of TAVLIN_C.XDT loaded at start-up,
// grouped by kind and bound to the rows of the feature table.
#pragma once

#include <win/windows.h>

#include "rule_file.h"

// One rule as the engine reads it. Terms, items and pairs point into the
// module's arrays; a rule whose counts run past them, or whose expression
// names a term beyond its own, keeps its kind but has no terms, items or
// pairs (it never holds, and its target binds to no row).
struct ConstraintRule {
  int32_t nKind;
  int32_t nTerms;
  ConstraintTerm *pTerms;
  int32_t nItems;
  int32_t *pItems;
  ConstraintTerm Target;
  ConstraintTerm Value;
  int32_t nPairs;
  ConstraintActionPair *pPairs;
  int32_t bAbsent;
};

struct ConstraintGroup {
  int32_t nKind;
  int32_t nFirst;
  int32_t nCount;
};

// Per rule: the feature row of each condition term (-1 for none), the target
// row and whether the rule concerns paper sizes.
struct RuleFeatureMap {
  int32_t nTerms;
  int32_t *pTermRows;
  int32_t nTarget;
  int32_t bPaper;
};

extern ConstraintRule *g_pCstRules;
extern int32_t g_nCstRules;
extern ConstraintGroup g_CstGroups[CST_GROUP_COUNT];
extern RuleFeatureMap *g_pCstRuleMap;
extern int32_t g_nCstRuleMap;

// Reads TAVLIN_C.XDT beside the module into the rule table; the 240-byte
// header goes to pHeader. A missing or unreadable file leaves no rules.
void Cst_LoadRuleFile(HMODULE hModule, BYTE *pHeader);
// The same from a path (tests).
void Cst_LoadRuleFilePath(LPCWSTR pszPath, BYTE *pHeader);
// Binds the rules to the module's feature table and groups them: 1 when
// bound, 0 (no map, no groups) without rules, table or memory.
int Cst_BindRules(ConstraintRule *pRules, int32_t nRules);
// The target row of a rule, -1 without map or row; with the printer-sheet
// flag only a printer-wide row counts.
int Cst_GetRuleTargetRow(BOOL bPrinterSheet, int32_t nRule);
void Cst_FreeRuleMap();
void Cst_FreeRuleArrays();

// Groups the rules by their runs of one kind (a kind's last run counts; a
// kind outside the four ends the grouping), into g_CstGroups.
void Cst_GroupRules(const ConstraintRule *pRules, int32_t nRules);
void Cst_ResetGroups();
