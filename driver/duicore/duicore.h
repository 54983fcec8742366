// The printer interface library TAVLIN_C.DLL: the module-wide state, the
// sibling libraries it reaches, and the DEVMODE contract every DEVMODE that
// the spooler, an application or the rendering library hands to this driver
// passes through.
#pragma once

#include <win/windows.h>
#include <win/winddiui.h>
#include <win/winspool.h>

#include "auth_values.h"
#include "device_data_copy.h"
#include "device_model.h"
#include "device_options.h"
#include "oemdev.h"
#include "ui_exports.h"

// ---------------------------------------------------------------------------
// Module state (one per process; nothing of it is per printer)
// ---------------------------------------------------------------------------

#define DUI_COMPANY_NAME_CCH 128
#define DUI_DEFAULT_COMPANY_NAME u"ZERIDA PALUVEX"
#define DUI_JOB_ID_SIZE 27

struct DuiModule {
  HMODULE hModule;     // this library
  HMODULE hUiLibrary;  // TAVLIN_U: loaded on first need, kept until detach
  // Neither is changed after the load: the libraries beside copy them.
  DeviceModel *pModel;
  DeviceOptionRow *pDeviceOptions;  // also the library's g_pDeviceOptionTable
  // These three wait for their first use: read them through
  // Drv_GetMediaTypeLists, Drv_GetAuthMessages and Drv_GetCompanyName.
  MediaTypeListSet *pMediaTypeLists;
  BOOL bAuthMessages;  // the authentication message table is loaded
  WCHAR szCompanyName[DUI_COMPANY_NAME_CCH];
  int32_t nExcelJobCtrlDefault;
  // The substitute DEVMODE handed out by the document events, guarded by the
  // cache lock.
  BYTE *pSubstituteDevMode;
  DWORD cbSubstituteDevMode;
  CRITICAL_SECTION csCache;
  BOOL bCacheLock;
  char szJobId[DUI_JOB_ID_SIZE];  // of the last start of a document in this process
};
extern DuiModule g_Dui;

// Library entry. Attach never fails: without TAVLIN_D.XDT or a device model
// the library runs with empty tables.
extern "C" DECLSPEC_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved);

// The steps of the attach that read TAVLIN_D.XDT beside the library: the
// device model, the device options and their defaults, and the encryption
// settings. When the model loads, the company name, the media-type lists
// and the authentication messages are left to their first use, which reads
// them from the same file as the attach did.
void Drv_LoadDeviceData();
// The company name of the per-user printer key: the description's
// VendorName, else DUI_DEFAULT_COMPANY_NAME.
LPCWSTR Drv_GetCompanyName();
// The media-type lists; null without a model, or when they could not be built.
const MediaTypeListSet *Drv_GetMediaTypeLists();
// The authentication message table (rows without a text when the messages
// could not be loaded), and Auth_FindMessage over it.
const AuthMessageRow (&Drv_GetAuthMessages())[AUTH_MESSAGE_ROWS];
LPCWSTR Drv_FindAuthMessage(int nCode, LPCSTR pszName);
// Frees what attach built and unloads TAVLIN_U; the state is empty afterwards.
void Drv_FreeModuleState();
// Copies of the model and device-option table the attach read, for the
// libraries beside this one that would read the same state of the file
// (PFN_Drv_CopyDeviceData).
extern "C" DECLSPEC_EXPORT BOOL Drv_CopyDeviceData(DeviceDataCopy *pCopy);

// The path of a sibling file: this library's module path with its own file
// name replaced. FALSE when the result does not fit in cchPath units.
BOOL Drv_GetSiblingPath(LPCWSTR pszFileName, LPWSTR pszPath, DWORD cchPath);

// TAVLIN_U, loaded from this library's folder at the first call and kept
// until detach; null when it cannot be loaded.
HMODULE Drv_GetUiLibrary();
// An export of TAVLIN_U bound by name; null when the library or the export
// is missing.
FARPROC Drv_GetUiProc(LPCSTR pszName);

// Prc_GetDriverVersion of TAVLIN_U; 0 when the library or export is missing.
WORD Drv_GetDriverVersion();

// Windows version classes of every version test of this library.
#define DRV_OS_WIN95 2
#define DRV_OS_WIN98 3
#define DRV_OS_NT4 102
#define DRV_OS_WIN2000 103
#define DRV_OS_WINXP 104
#define DRV_OS_WIN2003 105
#define DRV_OS_OTHER (-1)  // anything else, Windows Vista and later included
int Drv_GetWindowsVersionClass();

// ---------------------------------------------------------------------------
// The host application
// ---------------------------------------------------------------------------

#define DRV_APP_NAME_CCH 16  // the OEMDEV's szAppName: 15 characters and a terminator

// The host executable's file name and extension, at most 15 characters, the
// rest of the 16 units zero.
void Drv_GetHostAppName(WCHAR szName[DRV_APP_NAME_CCH]);
// The major product version of the host executable (high word of
// dwProductVersionMS of its version resource); 0 without one.
int32_t Drv_GetHostAppVersion();

// The per-user "ExcelJobCtrl" value of the printer
// (HKEY_CURRENT_USER\Software\<company>\<driver>\<printer>), else the
// model's default. A null handle opens the printer by name for the call.
int32_t Drv_GetExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszPrinterName);
// The per-user value alone: TRUE with *pnValue when it can be read.
BOOL Drv_ReadExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszPrinterName, int32_t *pnValue);
// The printer's per-user key path below HKEY_CURRENT_USER; FALSE when the
// printer's driver name cannot be had.
#define DRV_USER_KEY_CCH 1024
BOOL Drv_GetUserKeyPath(HANDLE hPrinter, LPCWSTR pszPrinterName, WCHAR (&szKey)[DRV_USER_KEY_CCH]);

// ---------------------------------------------------------------------------
// The DEVMODE contract
// ---------------------------------------------------------------------------

// Drv_MergeDevmode flag: copy the whole 12,072-byte record out.
#define DRV_MERGE_WHOLE_RECORD 0x1000

// Stamps the public header of a record: spec and driver versions, sizes,
// dmFields with the collate rule and the spreadsheet duplex rule, and the
// printer handle in the OEMDEV.
void Drv_StampPublicHeader(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

// Resets the record to the printer's defaults through TAVLIN_U; 0 when the
// library or its reset is missing or fails. The signature and the checksum
// are the callers'.
extern "C" DECLSPEC_EXPORT int _UdcResetSelfDMode(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

// Stamps the header and refreshes the public fields from the OEMDEV.
void Drv_UpdatePublicDevmode(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

// Stores the printer handle, lets TAVLIN_U normalise, then applies the collate
// and spreadsheet duplex rules to the public fields.
void Drv_NormalizeDevmode(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

// 1 when the public fields that dmFields names hold valid values; 0 for an
// invalid value or a null DEVMODE. Fields that lie beyond dmSize are not there
// and are not checked.
int Drv_ValidatePublicDevmode(const DEVMODEW *pDevMode);

// 1 when the DEVMODE is this driver's own: driver version, sizes, signature,
// the OEMDEV's size, model and PDL strings and checksum. The DEVMODE is read
// past its public part only when its sizes say it holds a DriverDevMode.
int Drv_IsOwnDevmode(const DEVMODEW *pDevMode);

// The printer's current settings: its DEVMODE and printer-wide part when both
// are valid, else the defaults (marked valid). 1; 0 for a null record.
int Drv_LoadPrinterSettings(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

// Merges a caller's DEVMODE into the printer's settings and hands the result
// out. pOut holds cbOut bytes: at least a DriverDevMode with DM_OUT_BUFFER,
// a whole JobSettings with DRV_MERGE_WHOLE_RECORD; a smaller output fails with
// ERROR_INSUFFICIENT_BUFFER before anything is written. Flags: DM_UPDATE,
// DM_OUT_BUFFER, DM_IN_BUFFER, DRV_MERGE_WHOLE_RECORD. 1; 0 when memory or the
// printer's settings cannot be had, or the output is too small.
int Drv_MergeDevmode(void *pOut, DWORD cbOut, const DEVMODEW *pIn, HANDLE hPrinter, LPCWSTR pszPrinterName,
                     DWORD dwFlags);

// The record Drv_MergeDevmode gives with DM_IN_BUFFER | DRV_MERGE_WHOLE_RECORD,
// built in the caller's record itself rather than in a work copy: for a
// caller whose record is its own scratch, as it holds a partly built record
// when this fails (0).
int Drv_MergeDevmodeInto(JobSettings *pRecord, const DEVMODEW *pIn, HANDLE hPrinter, LPCWSTR pszPrinterName);

// Document properties without a sheet: the size, or pdmIn merged into pdmOut
// with DM_UPDATE or DM_COPY (the printer's stored settings unchanged). The
// caller's output holds the size answered for fMode 0.
LONG Drv_DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER *pHeader);

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------
extern "C" {
DECLSPEC_EXPORT BOOL DevQueryPrint(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD *pResID);
DECLSPEC_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);
DECLSPEC_EXPORT BOOL DrvQueryColorProfile(HANDLE hPrinter, PDEVMODEW pdevmode, ULONG ulQueryMode,
                                          VOID *pvProfileData, ULONG *pcbProfileData, FLONG *pflProfileData);
DECLSPEC_EXPORT BOOL DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo);
DECLSPEC_EXPORT BOOL DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
DECLSPEC_EXPORT BOOL DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                       DWORD fMode);
DECLSPEC_EXPORT DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                            PDEVMODEW pDevMode);
DECLSPEC_EXPORT LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszDeviceName, PDEVMODEW pdmOutput,
                                           PDEVMODEW pdmInput, DWORD fMode);
DECLSPEC_EXPORT LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszDeviceName,
                                                   PDEVMODEW pdmOutput, PDEVMODEW pdmInput);
}
