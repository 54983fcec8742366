// The user-interface plug-in interface of a core printer driver: the records a
// core driver gives a plug-in that adds pages to its property sheets, and the
// helper interface through which the plug-in updates the core driver's items.
#pragma once

#include "compstui.h"
#include "wingdi.h"

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif

typedef struct _OEMUIPROCS OEMUIPROCS, *POEMUIPROCS;

typedef struct _OEMUIOBJ {
  DWORD cbSize;
  POEMUIPROCS pOemUIProcs;
} OEMUIOBJ, *POEMUIOBJ;
static_assert(sizeof(OEMUIOBJ) == 16);

typedef struct _OEMUIPSPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  PVOID pOEMUserData;
  DWORD dwFlags;
  PVOID pOemEntry;
} OEMUIPSPARAM, *POEMUIPSPARAM;
static_assert(sizeof(OEMUIPSPARAM) == 88 && offsetof(OEMUIPSPARAM, pOEMDM) == 56);
static_assert(offsetof(OEMUIPSPARAM, dwFlags) == 72 && offsetof(OEMUIPSPARAM, pOemEntry) == 80);

struct _OEMCUIPPARAM;
typedef LONG(CALLBACK *OEMCUIPCALLBACK)(PCPSUICBPARAM pCallbackParam, struct _OEMCUIPPARAM *pOEMUIParam);

typedef struct _OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  OEMCUIPCALLBACK OEMCUIPCallback;
} OEMCUIPPARAM, *POEMCUIPPARAM;
static_assert(sizeof(OEMCUIPPARAM) == 120 && offsetof(OEMCUIPPARAM, pPublicDM) == 48);
static_assert(offsetof(OEMCUIPPARAM, pDrvOptItems) == 72 && offsetof(OEMCUIPPARAM, cDrvOptItems) == 80);
static_assert(offsetof(OEMCUIPPARAM, OEMCUIPCallback) == 112);

#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

// The core driver's helper interface (a COM object: a table of procedures
// first, the object's own procedures after those of IUnknown).
struct IPrintOemDriverUI;
typedef struct IPrintOemDriverUIVtbl {
  HRESULT(STDMETHODCALLTYPE *QueryInterface)(struct IPrintOemDriverUI *This, const GUID *riid, void **ppv);
  ULONG(STDMETHODCALLTYPE *AddRef)(struct IPrintOemDriverUI *This);
  ULONG(STDMETHODCALLTYPE *Release)(struct IPrintOemDriverUI *This);
  HRESULT(STDMETHODCALLTYPE *DrvGetDriverSetting)(struct IPrintOemDriverUI *This, PVOID pci, PCSTR Feature,
                                                  PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded, PDWORD pdwOptionsReturned);
  HRESULT(STDMETHODCALLTYPE *DrvUpgradeRegistrySetting)(struct IPrintOemDriverUI *This, HANDLE hPrinter,
                                                        PCSTR pFeature, PCSTR pOption);
  HRESULT(STDMETHODCALLTYPE *DrvUpdateUISetting)(struct IPrintOemDriverUI *This, PVOID pci, PVOID pOptItem,
                                                 DWORD dwPreviousSelection, DWORD dwMode);
} IPrintOemDriverUIVtbl;

typedef struct IPrintOemDriverUI {
  const IPrintOemDriverUIVtbl *lpVtbl;
} IPrintOemDriverUI;
