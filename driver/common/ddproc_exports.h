// Exports of the device-dependent library TAVLIN_D.DLL that the
// user-interface library binds by name at process attach, in binding order,
// and the procedure types of those it calls. A missing library or name
// leaves its slot null; callers test the slot and skip their step.
#pragma once

#include <win/windows.h>

#include "devdmode.h"
#include "device_model.h"
#include "device_options.h"
#include "oemdev.h"

#define DDPROC_SLOT_COUNT 26

// The names of the slots, in binding order.
#define DDPROC_SLOT_NAMES                                                                                             \
  "DrawPrinterView", "MIB_IsAccessOK", "MIB_IsModelOK", "MIB_OptionRequest", "MIB_MrkSupRequest",                     \
      "MIB_OverlayRequest", "MIB_FreeOverlayInfo", "MIB_ProfileRequest", "MIB_FreeProfileInfo", "GET_MrkSupItemList", \
      "DrawLogoImage", "DrawLogoVersionTab", "DDProc_DeviceCapabilities", "DDProc_DlgProc",                           \
      "DDProc_FeatureNameItemTable", "DDProc_FeatureNameValuePtr", "DDProc_GetPrinterIPAddress",                      \
      "DDProc_OptionRequest", "DDProc_InputTrayStatus", "DDProc_IsEnableBdcLib", "DDProc_IsCommunicateDevice",        \
      "DDProc_GetPrinterStatus_USB", "DDProc_DeletePrinterStatus_USB", "DDProc_IsSupportModel_USB",                   \
      "DDProc_OptionRequest_USB", "DDProc_InputTrayStatus_USB"

// Slot numbers (0-based) of the procedures called so far.
#define DDPROC_SLOT_DEVICE_CAPABILITIES 12

// DDProc_DeviceCapabilities (device model, device-option table, OEMDEV (not
// read), the printer's device-option values, capability index, output or
// null, out result) -> 1 when it answered and wrote *pdwResult, 0 for every
// index it does not answer. It answers DC_BINS, DC_BINNAMES, DC_DUPLEX and
// DC_STAPLE from the installed options.
typedef BOOL (*PFN_DDProc_DeviceCapabilities)(const DeviceModel *pModel, const DeviceOptionRow *pOptionTable,
                                              const OEMDEV *pOemDev, const DevOption *pDevOption, WORD wCapability,
                                              void *pOutput, DWORD *pdwResult);
