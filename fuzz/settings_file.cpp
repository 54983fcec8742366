// Fuzz target: a settings file as the settings import and the default
// setting read it: the bytes checked and parsed, every section read strictly
// into a bundle over a blank settings record, then written back.
#include <cstring>

#include "fuzz_support.h"
#include "settings_file/settings_sections.h"
#include "settings_file/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Stx_ClearFileProblem();
  SettingTextPtr doc(Stx_ParseFileBytes(reinterpret_cast<const char *>(data), size));
  if (!doc) return 0;
  static OEMDEV record;
  memset(&record, 0, sizeof record);
  SettingsBundle bundle = {};
  bundle.pOemDev = &record;
  Es_XferSettingsFile(0, doc.get(), &bundle);
  Es_FreeBundleLists(&bundle);
  DWORD cbText = 0;
  Stx_FreeText(Stx_Serialize(doc.get(), &cbText));
  Stx_ClearFileProblem();
  return 0;
}
