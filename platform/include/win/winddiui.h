// The user-mode side of a printer driver: the records and codes of the entry
// points that the spooler, the printers folder and applications call in a
// printer driver's configuration library (DrvDocumentProperties,
// DrvConvertDevMode, DrvDeviceCapabilities, DrvPrinterEvent ...), and the
// device-capability indexes those calls answer.
//
// Declarations follow the documented interface; constants keep their Windows
// values; records keep their 64-bit Windows layout.
#pragma once

#include "windef.h"
#include "winbase.h"
#include "wingdi.h"
#include "winddi.h"

// ---------------------------------------------------------------------------
// DrvDocumentProperties modes beyond the DocumentProperties ones
// ---------------------------------------------------------------------------
#ifndef DM_UPDATE
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE
#endif
#define DM_ADVANCED 0x10
#define DM_NOPERMISSION 0x20
#define DM_USER_DEFAULT 0x40
// Flags of the printer property sheet's header: the caller may not change
// the printer's settings.
#define DPS_NOPERMISSION 0x0001

// What the document property sheet entry receives.
typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 && offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == 8);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 && offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);

// What the printer property sheet entry receives.
typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;  // DPS_NOPERMISSION
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24 && offsetof(DEVICEPROPERTYHEADER, hPrinter) == 8);
static_assert(offsetof(DEVICEPROPERTYHEADER, pszPrinterName) == 16);

// ---------------------------------------------------------------------------
// DrvConvertDevMode modes
// ---------------------------------------------------------------------------
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// ---------------------------------------------------------------------------
// DevQueryPrintEx
// ---------------------------------------------------------------------------
typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW *pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == 32);

// ---------------------------------------------------------------------------
// DrvUpgradePrinter
// ---------------------------------------------------------------------------
typedef struct _DRIVER_UPGRADE_INFO_1W {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1W, *PDRIVER_UPGRADE_INFO_1W;
static_assert(sizeof(DRIVER_UPGRADE_INFO_1W) == 16);

// ---------------------------------------------------------------------------
// DrvPrinterEvent
// ---------------------------------------------------------------------------
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_CONFIGURATION_CHANGE 8
#define PRINTER_EVENT_ADD_CONNECTION_NO_UI 9
#define PRINTER_EVENT_DELETE_CONNECTION_NO_UI 10
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// ---------------------------------------------------------------------------
// Device capabilities (DeviceCapabilities / DrvDeviceCapabilities indexes)
// ---------------------------------------------------------------------------
#ifndef DC_FIELDS
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35
#endif

#ifndef DCTT_BITMAP
#define DCTT_BITMAP 0x0000001L
#define DCTT_DOWNLOAD 0x0000002L
#define DCTT_SUBDEV 0x0000004L
#define DCTT_DOWNLOAD_OUTLINE 0x0000008L
#endif

#ifndef PRINTRATEUNIT_PPM
#define PRINTRATEUNIT_PPM 1
#define PRINTRATEUNIT_CPS 2
#define PRINTRATEUNIT_LPM 3
#define PRINTRATEUNIT_IPM 4
#endif

// Text slots of the capabilities that answer names.
#define DC_BINNAME_CCH 24       // DC_BINNAMES
#define DC_PAPERNAME_CCH 64     // DC_PAPERNAMES, DC_MEDIAREADY
#define DC_MEDIATYPENAME_CCH 64 // DC_MEDIATYPENAMES

// ---------------------------------------------------------------------------
// Entry points of a configuration library, as the spooler binds them
// ---------------------------------------------------------------------------
typedef LONG (*PFN_DrvDocumentProperties)(HWND hWnd, HANDLE hPrinter, LPWSTR pszDeviceName, PDEVMODEW pdmOutput,
                                          PDEVMODEW pdmInput, DWORD fMode);
typedef LONG (*PFN_DrvAdvancedDocumentProperties)(HWND hWnd, HANDLE hPrinter, LPWSTR pszDeviceName,
                                                  PDEVMODEW pdmOutput, PDEVMODEW pdmInput);
typedef BOOL (*PFN_DrvConvertDevMode)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                      DWORD fMode);
typedef DWORD (*PFN_DrvDeviceCapabilities)(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                           PDEVMODEW pDevMode);
typedef BOOL (*PFN_DrvPrinterEvent)(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
typedef BOOL (*PFN_DrvUpgradePrinter)(DWORD Level, LPBYTE pDriverUpgradeInfo);
typedef BOOL (*PFN_DevQueryPrint)(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD *pResID);
typedef BOOL (*PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO pDQPInfo);
typedef BOOL (*PFN_DrvQueryColorProfile)(HANDLE hPrinter, PDEVMODEW pdevmode, ULONG ulQueryMode,
                                         VOID *pvProfileData, ULONG *pcbProfileData, FLONG *pflProfileData);
// The property-sheet entries, called by the common property-sheet UI (the
// first argument is its PROPSHEETUI_INFO), and the printers folder's
// printer properties.
typedef LONG (*PFN_DrvDocumentPropertySheets)(void *pPSUIInfo, LPARAM lParam);
typedef LONG (*PFN_DrvDevicePropertySheets)(void *pPSUIInfo, LPARAM lParam);
typedef BOOL (*PFN_PrinterProperties)(HWND hWnd, HANDLE hPrinter);

// ---------------------------------------------------------------------------
// Document events: GDI calls the configuration library's DrvDocumentEvent
// around the life of a printer device context
// ---------------------------------------------------------------------------
#define DOCUMENTEVENT_EVENT(iEsc) (LOWORD(iEsc))
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15
#define DOCUMENTEVENT_SPOOLED 0x10000

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// What DOCUMENTEVENT_CREATEDCPRE receives in pvIn. The event may answer a
// DEVMODE to use instead of pdm through pvOut (a PDEVMODEW); the
// DOCUMENTEVENT_CREATEDCPOST that follows gets, in pvIn, a pointer to that
// DEVMODE pointer (null when the device context could not be made).
typedef struct _DOCEVENT_CREATEDCPRE {
  PWSTR pszDriver;
  PWSTR pszDevice;
  PDEVMODEW pdm;
  BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32 && offsetof(DOCEVENT_CREATEDCPRE, bIC) == 24);

// What DOCUMENTEVENT_ESCAPE receives in pvIn; pvOut and cbOut are the
// escape's output buffer.
typedef struct _DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;
static_assert(sizeof(DOCEVENT_ESCAPE) == 16 && offsetof(DOCEVENT_ESCAPE, pvInData) == 8);

typedef int (*PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut);
