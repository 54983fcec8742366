// Fuzz target: a preset store's bytes (its chunks joined) as the sheet's
// loaders read them, each preset's body then read as applying it does, over
// a blank settings record with every group restored.
#include <cstring>

#include "fuzz_support.h"
#include "presets/preset_store.h"
#include "settings_file/settings_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  PresetList *pList = Es_NewPresetList();
  if (!pList) return 0;
  Es_ReadPresetStoreBytes(data, size, pList, 1);
  static OEMDEV record;
  for (const PresetNode *p = pList->pFirst; p; p = p->pNext) {
    memset(&record, 0, sizeof record);
    PresetHeader header = p->Header;
    memset(header.RestoreMask, 1, sizeof header.RestoreMask);
    if (SettingsBundle *pBundle = Es_LoadPresetBundle(nullptr, &header, p->pBody, p->Header.cbBody, &record)) {
      Es_FreeBundleLists(pBundle);
      GlobalFree(pBundle);
    }
  }
  Es_DestroyPresetList(pList);
  return 0;
}
