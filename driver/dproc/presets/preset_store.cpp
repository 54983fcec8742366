// Presets: records, the sheet's list, the stores, applying, factory presets.
// Not built yet: every operation reports failure and changes nothing.
#include "presets/preset_store.h"

const BYTE g_EsDefaultRestoreMask[8] = {0, 0, 0, 0, 0, 0, 0, 0};

PresetNode *Es_BuildPresetFromSettings(LPCWSTR, LPCWSTR, const BYTE *, int, int, int, HANDLE, const OEMDEV *,
                                       const PageContext *) {
  return nullptr;
}
PresetNode *Es_BuildPresetFromFile(LPCWSTR, LPCWSTR, LPCWSTR) { return nullptr; }
PresetNode *Es_BuildPresetFromText(const SettingText *) { return nullptr; }
PresetNode *Es_RestampPreset(PresetNode *) { return nullptr; }
PresetNode *Es_ClonePreset(const PresetNode *) { return nullptr; }
void Es_FreePresetNode(PresetNode *pNode) {
  if (pNode) GlobalFree(pNode);
}
int Es_ReadPresetFileHeader(LPCWSTR, PresetHeader *) { return 0; }
PresetNode *Es_LoadDefaultEasySet(HANDLE) { return nullptr; }
PresetNode *Es_BuildDefaultPreset(HANDLE) { return nullptr; }
PresetList *Es_LoadPresetList(const PageContext *) { return nullptr; }
PresetList *Es_LoadPrinterPresetList(HANDLE) { return nullptr; }
int Es_AppendPreset(PresetList *, PresetNode *, int) { return 0; }
void Es_UnlinkPreset(PresetList *, PresetNode *) {}
PresetNode *Es_FindPreset(const PresetList *, LPCWSTR, int) { return nullptr; }
int Es_CountPresets(const PresetList *, int) { return 0; }
void Es_FreePresetList(PresetList *) {}
void Es_DestroyPresetList(PresetList *) {}
int Es_LoadSharedPresets(HANDLE, PresetList *) { return 0; }
int Es_LoadPrivatePresets(LPCWSTR, LPCWSTR, LPCWSTR, PresetList *) { return 0; }
int Es_LoadPresetOrder(LPCWSTR, LPCWSTR, LPCWSTR, PresetOrderTable *pTable) {
  if (pTable) pTable->nCount = 0;
  return 0;
}
void Es_SortPresetList(const PresetOrderTable *, PresetList *) {}
int Es_SaveSharedPresets(const PresetList *, HANDLE) { return 0; }
int Es_SaveSharedPresetsByName(const PresetList *, LPCWSTR) { return 0; }
int Es_SavePrivatePresets(const PresetList *, LPCWSTR, LPCWSTR, LPCWSTR) { return 0; }
int Es_SavePresetOrder(const PresetList *, LPCWSTR, LPCWSTR, LPCWSTR) { return 0; }
void Es_LoadSheetStores(const PageContext *) {}
int Es_SaveSheetStores(const PageContext *) { return 0; }
void Es_FreeSheetStores(const PageContext *) {}
void Es_ApplyPreset(const PresetNode *, const PageContext *) {}
int Es_ApplyPresetSettings(const PageContext *, const PresetNode *, OEMDEV *) { return 0; }
int Es_PresetMatchesSettings(const PageContext *, const PresetNode *) { return 0; }
void Es_SelectCurrentPreset(const PageContext *, PresetList *pList, int) {
  if (pList) pList->pCurrent = nullptr;
}
void Es_SyncPresetState(HWND, PresetList *, OEMDEV *) {}
int Es_NormalizeListPositions(const PageContext *, OEMDEV *) { return 0; }
SettingsBundle *Es_LoadPresetForSummary(HANDLE, const PresetNode *, OEMDEV *) { return nullptr; }
int SetEasySetPreset(LPCWSTR) { return 0; }
int SetEasySetPresetByHandle(HANDLE) { return 0; }
int Es_WriteFirstPresetOemDev(HANDLE, const PresetNode *) { return 0; }
