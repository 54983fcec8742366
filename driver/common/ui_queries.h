// Small queries of the user-interface library that the settings model asks:
// the library's device model, the system's version class, the user's unit
// and locale defaults of the built-in default record, the finishing position
// tables, and printer queries (spreadsheet job control, RAW-only queue,
// monochrome driver).
#pragma once

#include <win/windows.h>
#include <win/winspool.h>

#include "device_model.h"
#include "inter_sheet.h"
#include "oemdev.h"

// The device model of this library: set by the library that builds it
// (TAVLIN_U at process attach) and read by the settings code; null while
// there is none. Each library links its own copy of this pointer.
extern DeviceModel *g_pDeviceModel;

// 0 Windows NT 4.0, 1 Windows 2000, 2 XP, 3 Server 2003, 4 any later NT
// version, -1 otherwise (below version 4, or not an NT platform).
int Ui_GetOsVersionClass();

// 1 when the user default locale measures in inches (LOCALE_IMEASURE 1).
BOOL Ui_IsUserUnitInch();

// The locale's paper and the user's unit in the built-in default record:
// the model paper row whose key equals the locale paper key (exactly) gives
// nPaperSize, sizPaper and rcMargin; the unit bytes of the user-sized
// settings become 1 for inches, else 0; the record's nPaperSize becomes the
// tab paper setting dialog's default paper id. The second argument is not
// read.
void Ui_ApplyLocaleToDefaultOemDev(const DeviceModel *pModel, void *pUnused);

// What the user-interface library's start-up fills for the tab paper
// setting dialog: its default paper id (written with the locale defaults)
// and its default record, seeded from the model's tab paper row of that
// paper. Each library links its own copy; both start with the compiled-in
// values (A4: 9, 2100 x 2970, tab offset 1860, 5 tabs, 34, 34 and 10, text
// position 0).
struct PaperSettingDefaults {
  int16_t nDefaultPaperId;
  TabSettingData Record;
};
extern PaperSettingDefaults g_PaperSettingDefaults;
extern const PaperSettingDefaults kCompiledPaperSettingDefaults;

// Seeds the record from the model's TabPaperPaperSize row whose paper id is
// the default paper id: that id, the row's width, height and tab offset, 5
// tabs, text position 0, and the spaces above and below and the gap 15, 15
// and 5 for Letter (1), else 34, 34 and 10. Without such a row (or model)
// the record is left as it is.
void Ui_SeedPaperSettingDefaults(const DeviceModel *pModel);

// Fills the staple and hole-punch position rows of a model without
// four-edge binding from the built-in finishing position tables (rows
// matched by key, exactly); a model with BindingEdge set is left alone.
void Ui_SetFinishPositions(DeviceModel *pModel);

// The per-user REG_DWORD "ExcelJobCtrl" of HKEY_CURRENT_USER
// "Software\<company>\<driver>\<printer>" (the printer name without leading
// backslashes); the model's ExcelJobCtrlDefault (0 without a model) when
// the key or the value cannot be read.
int32_t Ui_ReadExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszCompanyName);
// For a caller that needs the value only in some cases: with bNeeded
// FALSE the value is not read and the default is answered, but the printer's
// names are still asked and, when they give a key path, the current user's
// hive is still opened, so that what the store holds and the last error are
// left as Ui_ReadExcelJobCtrl leaves them (opening HKEY_CURRENT_USER sets up
// the user's hive when it is missing). With bNeeded TRUE it is
// Ui_ReadExcelJobCtrl.
int32_t Ui_ReadExcelJobCtrlIfNeeded(HANDLE hPrinter, LPCWSTR pszCompanyName, BOOL bNeeded);
// Writes the value there as a REG_DWORD when the key exists (it is never
// created); FALSE when it does not or the write fails.
BOOL Ui_WriteExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszCompanyName, int32_t nValue);

// The printer's PRINTER_INFO_2 in a block the caller frees with LocalFree;
// null when it cannot be read.
BYTE *Ui_QueryPrinterInfo2(HANDLE hPrinter);

// PRINTER_ATTRIBUTE_RAW_ONLY of the printer's attributes as 1 or 0; 0 when
// the printer information cannot be read.
BOOL Ui_IsRawOnlyPrinter(HANDLE hPrinter);

// TRUE when the printer's driver name ends in "Mono" (letter case counts).
// The handle is used when given, else the printer is opened by name; every
// failure answers FALSE.
BOOL Odm_IsMonoDriver(HANDLE hPrinter, LPCWSTR pszPrinterName);
