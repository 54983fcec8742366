// Module-wide state of the rendering library and its device-record check.
#pragma once

#include <win/windows.h>
#include <win/winddi.h>

#include "device_model.h"
#include "device_options.h"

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

// The device record: a signature at its start and again further in, and its
// own size, at positions fixed because the record also travels whole to the
// printer interface.
#define PDEV_SIGNATURE 0x8940
#define PDEV_SIZE 32864
#define PDEV_SIGNATURE2_OFFSET 27824

#pragma pack(push, 1)
struct PDEV {
  WORD wSignature;
  WORD wReserved;
  DWORD dwSize;
  BYTE JobSettings[12072];
  BYTE Body1[PDEV_SIGNATURE2_OFFSET - 12080];
  WORD wSignature2;
  BYTE Body2[PDEV_SIZE - PDEV_SIGNATURE2_OFFSET - 2];
};
#pragma pack(pop)
static_assert(sizeof(PDEV) == PDEV_SIZE && offsetof(PDEV, JobSettings) == 8);
static_assert(offsetof(PDEV, wSignature2) == PDEV_SIGNATURE2_OFFSET);

BOOL Pdev_IsValid(const void *pDevice);

// One row of the drawing-hook table handed to the graphics driver library.
struct DrvHookRow {
  uint64_t iFunc;
  void *pfn;
};
static_assert(sizeof(DrvHookRow) == 16);
extern const DrvHookRow DrvHookTable[32];

extern "C" DECLSPEC_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved);
extern "C" DECLSPEC_EXPORT ULONG QueryFunctionTblPtr(DrvHookRow *pRows, ULONG cRows);
