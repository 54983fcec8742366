// The device capabilities that depend on the installed options: input bins
// and their names, duplex and stapling. The user-interface library offers
// every capability query here first and answers the rest itself.
#include <cstring>
#include <iterator>
#include <type_traits>

#include <win/winddiui.h>

#include "ddproc.h"
#include "ddproc_exports.h"
#include "xdt_reader.h"

static_assert(std::is_same_v<decltype(&DDProc_DeviceCapabilities), PFN_DDProc_DeviceCapabilities>);

namespace {

constexpr WORD kCapBins = DC_BINS, kCapDuplex = DC_DUPLEX, kCapBinNames = DC_BINNAMES, kCapStaple = DC_STAPLE;
constexpr size_t kBinNameChars = 24;  // a name slot: 23 characters and a terminator

// The current value key of an option, looked up by key ignoring case. FALSE
// when the table has no such option; *ppszValue is null when the option has
// no current value in the block.
BOOL FindCurrentValue(const DeviceOptionRow *pTable, const DevOption *pDevOption, LPCSTR pszOption,
                      LPCSTR *ppszValue) {
  *ppszValue = nullptr;
  if (!pTable) return FALSE;
  for (DWORD i = 0; pTable[i].szKey[0]; ++i) {
    char szKey[sizeof pTable[i].szKey + 1] = {};
    memcpy(szKey, pTable[i].szKey, sizeof pTable[i].szKey);
    if (!Xdt_NameEquals(szKey, pszOption)) continue;
    // Options past the block's slots have no current value.
    if (!pDevOption || i >= DEVOPTION_MAX_OPTIONS || !pTable[i].pValues) return TRUE;
    const int32_t nValue = pDevOption->nOptionValue[i];
    for (int32_t j = 0; nValue >= 0 && pTable[i].pValues[j].szKey[0]; ++j)
      if (j == nValue) {
        *ppszValue = pTable[i].pValues[j].szKey;
        break;
      }
    return TRUE;
  }
  return FALSE;
}

BOOL HasValue(const DeviceOptionRow *pTable, const DevOption *pDevOption, LPCSTR pszOption, LPCSTR pszValue) {
  LPCSTR pszCurrent = nullptr;
  return FindCurrentValue(pTable, pDevOption, pszOption, &pszCurrent) && pszCurrent &&
         Xdt_NameEquals(pszCurrent, pszValue);
}

}  // namespace

BOOL Dd_IsTrayInstalled(const InTrayRow *pTray, const DeviceOptionRow *pOptionTable, const DevOption *pDevOption) {
  char szOption[2 + sizeof pTray->szKey + 1] = "Op";
  memcpy(szOption + 2, pTray->szKey, sizeof pTray->szKey);
  LPCSTR pszValue = nullptr;
  if (!FindCurrentValue(pOptionTable, pDevOption, szOption, &pszValue)) return TRUE;  // no option: always there
  static const char kInstalled[] = "EnaOpInTray";
  if (!pszValue) return FALSE;
  for (size_t i = 0; i + 1 < sizeof kInstalled; ++i) {
    const char c = pszValue[i];
    if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != (kInstalled[i] >= 'A' && kInstalled[i] <= 'Z'
                                                             ? kInstalled[i] + ('a' - 'A')
                                                             : kInstalled[i]))
      return FALSE;
  }
  return TRUE;
}

extern "C" DECLSPEC_EXPORT BOOL DDProc_DeviceCapabilities(const DeviceModel *pModel,
                                                          const DeviceOptionRow *pOptionTable, const OEMDEV *,
                                                          const DevOption *pDevOption, WORD wCapability,
                                                          void *pOutput, DWORD *pdwResult) {
  // Answered from the caller's model and tables alone: the library's own
  // data are not needed, and its attach is not done for it.
  if (!pdwResult) return FALSE;
  switch (wCapability) {
    case kCapBins:
    case kCapBinNames: {
      DWORD n = 0;
      for (const InTrayRow *pTray = pModel ? pModel->InTrayList : nullptr; pTray && pTray->szKey[0]; ++pTray) {
        if (!Dd_IsTrayInstalled(pTray, pOptionTable, pDevOption)) continue;
        if (pOutput && wCapability == kCapBins) {
          const WORD wBin = static_cast<WORD>(pTray->nValue);
          memcpy(static_cast<BYTE *>(pOutput) + n * sizeof(WORD), &wBin, sizeof wBin);
        } else if (pOutput) {
          WCHAR szName[kBinNameChars] = {};
          for (size_t k = 0; k + 1 < kBinNameChars && k < std::size(pTray->szText) && pTray->szText[k]; ++k)
            szName[k] = pTray->szText[k];
          memcpy(static_cast<BYTE *>(pOutput) + n * sizeof szName, szName, sizeof szName);
        }
        ++n;
      }
      *pdwResult = n;
      return TRUE;
    }
    case kCapDuplex:
      *pdwResult = HasValue(pOptionTable, pDevOption, "OpDuplex", "EnaOpDuplex") ? 1 : 0;
      return TRUE;
    case kCapStaple:
      // The device model's Staple flag says whether stapling exists at all;
      // the finisher on the first output tray must then be installed.
      *pdwResult = pModel && pModel->Staple && HasValue(pOptionTable, pDevOption, "OpOutTray1", "EnaOpOutTray1");
      return TRUE;
    default:
      return FALSE;
  }
}
