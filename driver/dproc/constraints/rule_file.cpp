// The constraint engine's start-up and shutdown steps: the rule file, the
// feature table, the binding-edge feature and the rule map. Until the engine
// comes they leave their tables empty, as a missing rule file does.
#include <cstring>

#include "dproc.h"

BYTE g_CstFileHeader[CST_FILE_HEADER_SIZE] = {};

void Cst_ResetEngineState() {}

void Cst_LoadRuleFile(HMODULE, BYTE *pHeader) {
  (void)pHeader;  // stays zeroed: no rules
}

void Cst_BuildFeatureTable() {}
void Cst_SelectBindingEdgeFeature() {}
void Cst_BindRules() {}
void Cst_FreeRuleArrays() {}
void Cst_FreeRuleMap() {}
void Cst_FreeFeatureTable() {}
