// Module-wide state of the rendering library and its device-record check.
// Every hook checks the record it is handed against this state before it uses it.
#pragma once

#include <win/windows.h>
#include <win/winddi.h>

#include "device_model.h"
#include "device_options.h"
#include "pdev.h"

// The device data all device records of the process share: loaded at process
// attach and held by a reference count that attach and every enabled device
// record own.
struct DrenderModule {
  HMODULE hModule;
  DeviceModel *pModel;
  DeviceOptionRow *pDeviceOptions;  // the device-option table, also the library's g_pDeviceOptionTable
  LONG nRefCount;
  int16_t nDefaultPaperId;  // -1 until a lookup succeeds
  WCHAR szCompanyName[128];
};
extern DrenderModule g_Drender;

#define DRENDER_DEFAULT_COMPANY u"ZERIDA PALUVEX"

BOOL Pdev_AcquireDeviceData();
void Pdev_ReleaseDeviceData();
BOOL Pdev_LookupDefaultPaperId(XdtFile *pFile, DeviceModel *pModel, LPCSTR pszKey, int32_t *pnPaperId);
void Dev_LoadVendorName(XdtFile *pFile);

// The device record (pdev.h). Every hook first checks the record it is given:
// not null, the signature at its start and again at
// PDEV_SIGNATURE2_OFFSET, and its size.
BOOL Pdev_IsValid(const void *pDevice);

// One row of the drawing-hook table handed to the graphics driver library.
struct DrvHookRow {
  uint64_t iFunc;
  void *pfn;
};
static_assert(sizeof(DrvHookRow) == 16);
extern const DrvHookRow DrvHookTable[32];

extern "C" DECLSPEC_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved);
// Copies the table into pRows, room for cRows rows of DrvHookRow (the
// export takes them untyped, as the graphics driver library calls it).
extern "C" DECLSPEC_EXPORT ULONG QueryFunctionTblPtr(void *pRows, ULONG cRows);
typedef ULONG (*PFN_QueryFunctionTblPtr)(void *pRows, ULONG cRows);
