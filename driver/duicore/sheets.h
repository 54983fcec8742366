// The document and printer property sheets: the sheet state each one builds
// in a heap of its own, its page table and titles, the compstui entries and
// the trampolines that hand every page message to the user-interface
// library's page procedures.
#pragma once

#include <win/compstui.h>
#include <win/winddiui.h>

#include "duicore.h"
#include "ui_state.h"

// Builds the state of a sheet from the document header (document sheets) or
// the printer header (printer sheet); null without a header, or when memory
// or the printer's settings cannot be had. Exported for the host program and
// tests, which open pages and dialogs over a sheet's state.
extern "C" DECLSPEC_EXPORT UiState *Drv_CreateUiState(const DOCUMENTPROPERTYHEADER *pDocHeader,
                                                      const DEVICEPROPERTYHEADER *pDevHeader);
// Destroys the state's heap, which holds the state; a state failing its
// check is left alone.
extern "C" DECLSPEC_EXPORT void Drv_DestroyUiState(UiState *pState);
// TRUE when both self pointers and the size are the state's own.
BOOL Drv_CheckUiState(const UiState *pState);

// The sheet kind of a document header: DM_ADVANCED, DM_USER_DEFAULT, and the
// printers folder of Windows 2000 (explorer.exe of the Windows directory
// passing its DEVMODE as both input and output without an output size),
// which edits the printer's default document settings.
int Drv_GetDocumentSheetKind(const DOCUMENTPROPERTYHEADER *pHeader);

// Fills the page table for the state's sheet kind (every row with help,
// templates of TAVLIN_S) and returns the number of rows, at most
// UI_MAX_PAGES.
int Drv_BuildPageTable(UiState *pState);
// Titles of the rows from the device description, through a handle of
// TAVLIN_U of their own; rows keep empty titles when TAVLIN_U or its
// SetDispStringSingle is missing.
void Drv_SetPageTitles(UiState *pState);
// The work areas of a new sheet: zero, and bPrinterDefaults for the
// printer's default document settings and the printer sheet.
void Drv_ClearSheetWorkAreas(UiState *pState);
// The per-user ExcelJobCtrl value into the page work area; when it cannot be
// read, the model's default, which is then stored as the per-user value.
void Drv_StoreExcelJobCtrl(UiState *pState);

// Gives the printer its global default DEVMODE from the state's working
// settings when it has none.
void Drv_EnsurePrinterDefaultDevmode(UiState *pState);

// The first-time set-up of a printer, and the marker that it has run.
// Drv_IsPrinterInitialized: 1 when "InitializeData" is nonzero, or when the
// printer or the value cannot be read for a reason other than its absence
// (a missing value is created as 0).
int Drv_IsPrinterInitialized(LPCWSTR pszPrinterName);
int Drv_SetPrinterInitialized(LPCWSTR pszPrinterName);

// The page trampolines' common body: binds the named page procedure of
// TAVLIN_U for every message (TRUE when it is missing), keeps the page
// record and the template number as the window identifier at
// WM_INITDIALOG, and after the procedure refreshes the public fields on
// PSN_KILLACTIVE and reports OK to compstui on PSN_APPLY.
INT_PTR Drv_ForwardPageProc(LPCSTR pszProcName, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

extern "C" {
DECLSPEC_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
DECLSPEC_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
DECLSPEC_EXPORT BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);
}

// The document sheet of DrvDocumentProperties with DM_PROMPT: IDOK or
// IDCANCEL, -1 when compstui cannot be had or the sheet cannot be made.
LONG Drv_ShowDocumentSheet(HWND hWnd, DOCUMENTPROPERTYHEADER *pHeader);
