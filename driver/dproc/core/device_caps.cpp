// The answer to the spooler's DeviceCapabilities query. The device-dependent
// library is offered the call first; it answers the trays, duplex and
// stapling from the installed options.
#include <cstring>

#include "dproc.h"
#include "paper_list.h"
#include "ui_queries.h"

namespace {

constexpr DWORD kNotAnswered = 0xFFFFFFFF;

// Width in the low and length in the high 16 bits; with a buffer also both
// as two int32.
DWORD Extent(int32_t nWidth, int32_t nLength, void *pOutput) {
  if (pOutput) {
    int32_t extent[2] = {nWidth, nLength};
    memcpy(pOutput, extent, sizeof(extent));
  }
  return (static_cast<DWORD>(static_cast<WORD>(nLength)) << 16) | static_cast<WORD>(nWidth);
}

}  // namespace

DWORD Dmd_DeviceCapabilities(DEVMODEW *pDevMode, OEMDEV *pOemDev, DevDMode *pDevDMode, LONG_PTR, WORD wCapability,
                             void *pOutput) {
  if (!pDevMode || !pOemDev) return kNotAnswered;
  const DeviceModel *pModel = g_pDeviceModel;
  auto pfnDevice =
      reinterpret_cast<PFN_DDProc_DeviceCapabilities>(Ui_DeviceProcs().Slots[DDPROC_SLOT_DEVICE_CAPABILITIES]);
  if (pfnDevice) {
    DWORD dwResult = kNotAnswered;
    if (pfnDevice(pModel, g_pDeviceOptionTable, pOemDev, pDevDMode ? &pDevDMode->Option : nullptr, wCapability, pOutput,
                  &dwResult))
      return dwResult;
  }
  const BOOL bWindows2000 = Ui_GetOsVersionClass() >= 1;
  switch (wCapability) {
    case DC_FIELDS:
      return pDevMode->dmFields;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
      return Odm_GetPaperCapability(wCapability, pOemDev, pDevDMode, pOutput);
    case DC_MINEXTENT:
      return pModel ? Extent(pModel->UserPaperWidthMin, pModel->UserPaperLengthMin, pOutput) : kNotAnswered;
    case DC_MAXEXTENT:
      return pModel ? Extent(pModel->UserPaperWidthMax, pModel->UserPaperLengthMax, pOutput) : kNotAnswered;
    case DC_DUPLEX:
      return 1;
    case DC_SIZE:
      return pDevMode->dmSize;
    case DC_EXTRA:
      return pDevMode->dmDriverExtra;
    case DC_VERSION:
      return pDevMode->dmSpecVersion;
    case DC_DRIVER:
      return pDevMode->dmDriverVersion;
    case DC_ENUMRESOLUTIONS:
      return Odm_EnumResolutions(static_cast<int32_t *>(pOutput));
    case DC_TRUETYPE:
      return pOemDev->nTTFont == 0 ? DCTT_SUBDEV : pOemDev->nTTFont == 1 ? DCTT_DOWNLOAD : 0;
    case DC_ORIENTATION:
      return pOemDev->bLandscape270 ? 270 : 90;
    case DC_COPIES:
      return pModel ? static_cast<DWORD>(pModel->CopiesMax) : kNotAnswered;
    case DC_COLLATE:
      return 0;
    case DC_PRINTRATE:
    case DC_PRINTRATEUNIT: {
      if (!bWindows2000) return kNotAnswered;
      int32_t nRate = 0, nUnit = 0;
      Odm_GetPrintRate(pDevDMode, &nRate, &nUnit);
      return static_cast<DWORD>(wCapability == DC_PRINTRATE ? nRate : nUnit);
    }
    case DC_MEDIAREADY:
    case DC_MEDIATYPENAMES:
    case DC_MEDIATYPES:
      return Odm_GetMediaCapability(wCapability, pOemDev, pDevDMode, pOutput);
    case DC_STAPLE:
      return (bWindows2000 && pModel && pModel->DevInfoStaple) ? 1 : 0;
    case DC_PRINTRATEPPM: {
      if (!bWindows2000) return kNotAnswered;
      int32_t nRate = 0;
      Odm_GetPrintRatePpm(pDevDMode, &nRate);
      return static_cast<DWORD>(nRate);
    }
    case DC_COLORDEVICE:
      return (bWindows2000 && pModel && pModel->ColorDevice) ? 1 : 0;
    default:
      return kNotAnswered;
  }
}

DWORD Prc_DeviceCapabilities(DEVMODEW *pDevMode, OEMDEV *pOemDev, DevDMode *pDevDMode, LONG_PTR reserved,
                             WORD wCapability, void *pOutput) {
  return Dmd_DeviceCapabilities(pDevMode, pOemDev, pDevDMode, reserved, wCapability, pOutput);
}
