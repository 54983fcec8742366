// A stand-in for the device-dependent library in tests of the capability
// query of the user-interface library, which offers every query to
// DDProc_DeviceCapabilities first. Like that export it answers DC_BINS (the
// model's input tray ids) and DC_DUPLEX (1 when the option "OpDuplex" has the
// value "EnaOpDuplex" in the option block given) and declines every other
// index.
#include <win/windows.h>

#include <cstring>

#include "ddproc_exports.h"

namespace {

BOOL OptionHasValue(const DeviceOptionRow *pTable, const DevOption *pOption, const char *pszOption,
                    const char *pszValue) {
  if (!pTable || !pOption) return FALSE;
  for (int i = 0; i < DEVOPTION_MAX_OPTIONS && pTable[i].szKey[0]; ++i) {
    if (strcmp(pTable[i].szKey, pszOption) != 0 || !pTable[i].pValues) continue;
    int32_t nValue = pOption->nOptionValue[i];
    for (int j = 0; pTable[i].pValues[j].szKey[0]; ++j)
      if (j == nValue) return strcmp(pTable[i].pValues[j].szKey, pszValue) == 0;
  }
  return FALSE;
}

}  // namespace

extern "C" DECLSPEC_EXPORT BOOL DDProc_DeviceCapabilities(const DeviceModel *pModel,
                                                          const DeviceOptionRow *pOptionTable, const OEMDEV *,
                                                          const DevOption *pDevOption, WORD wCapability, void *pOutput,
                                                          DWORD *pdwResult) {
  if (!pdwResult) return FALSE;
  switch (wCapability) {
    case 6: {  // DC_BINS
      DWORD n = 0;
      for (const InTrayRow *pRow = pModel ? pModel->InTrayList : nullptr; pRow && pRow->szKey[0]; ++pRow, ++n)
        if (pOutput) {
          WORD wId = static_cast<WORD>(pRow->nValue);
          memcpy(static_cast<BYTE *>(pOutput) + n * sizeof(WORD), &wId, sizeof(wId));
        }
      *pdwResult = n;
      return TRUE;
    }
    case 7:  // DC_DUPLEX
      *pdwResult = OptionHasValue(pOptionTable, pDevOption, "OpDuplex", "EnaOpDuplex") ? 1 : 0;
      return TRUE;
    default:
      return FALSE;
  }
}
