// The page context of every page and dialog procedure: the property-page
// record of its page, whose parameter points to the sheet state (ui_state.h).
// The accessors below hide the two forms of the state: the printer
// interface's UiState and a hosting core driver's plug-in state, primary or
// secondary. A null context, a state of neither form, or a secondary state
// without its primary where the primary is asked, give the empty value.
#pragma once

#include <win/windows.h>
#include <win/prsht.h>

#include "oemdev.h"
#include "ui_state.h"

typedef PROPSHEETPAGEW PageContext;

// The context stored in the window's DWLP_USER. Before one is stored (a
// message that arrives before WM_INITDIALOG) a module-wide page record, zero
// again on every such call, whose parameter points to a module-wide zero
// UiState (also zero again): no settings, printer handle 0, no rights.
PageContext *Ui_GetPageContext(HWND hwnd);

// The forms of a context's sheet state: exactly one of pUi, pPrimary (for
// both plug-in forms, the secondary's primary may be null) is the state's
// host; pSecondary is set for a secondary state. All null for a null context
// or a state of neither form.
struct SheetStateForms {
  UiState *pUi;
  PluginSheetState *pPrimary;
  PluginSheetStateSecondary *pSecondary;
};
SheetStateForms Ui_ResolveSheetState(const void *pSheetState);
SheetStateForms Ui_ResolvePageContext(const PageContext *pPage);

// Accessors; empty values in brackets.
OEMDEV *Ui_GetOemDev(const PageContext *pPage);              // the record being edited [null]
DEVMODEW *Ui_GetPublicDevMode(const PageContext *pPage);     // [null]
DevOption *Ui_GetDevOption(const PageContext *pPage);        // [null]
HANDLE Ui_GetPrinterHandle(const PageContext *pPage);        // [INVALID_HANDLE_VALUE]
DWORD Ui_GetPluginFlags(const PageContext *pPage);           // the host's dwFlags; 0 for UiState [0]
BOOL Ui_CanChangeDocSettings(const PageContext *pPage);      // [0]
BOOL Ui_CanChangePrinterSettings(const PageContext *pPage);  // [0]
BOOL Ui_IsDocumentSheet(const PageContext *pPage);           // sheet kinds 0 and 1 [0]
DWORD Ui_GetSheetModeFlag(const PageContext *pPage);         // [0]
PageWorkArea *Ui_GetPageWorkArea(const PageContext *pPage);  // [null]
OEMDEV *Ui_GetCancelBackup(const PageContext *pPage);        // [null]
AcquiredDeviceState *Ui_GetAcquiredDeviceState(const PageContext *pPage);  // [null]
OEMDEV *Ui_GetSnapshotOemDev(const PageContext *pPage);      // [null]
BOOL Ui_IsSubDialogOpen(const PageContext *pPage);           // [0]

// 1 when the printer data "DefaultOEMDEV" is a usable settings record:
// exactly 10,584 bytes, its header {10584, "SPLX", 1}, the model and PDL
// strings and the checksum of an accepted record; then it is copied to
// pOemDev when given. 0 for a null printer, a missing value or any other
// content.
BOOL Ui_ReadDefaultOemDev(HANDLE hPrinter, OEMDEV *pOemDev);

// The sheet's default document settings, in the sheet's own default buffer
// (the stand-alone state's, or the plug-in primary's): the administrator's
// stored record (Ui_ReadDefaultOemDev) when the printer holds a usable one,
// else the calling library's built-in record, which pfnBuiltIn hands out
// after the locale's paper and units are applied to g_DefaultOemDev, with
// colour mode 1 on a monochrome driver. Null when the context has no buffer.
OEMDEV *Ui_LoadSheetDefaultOemDev(const PageContext *pPage, const OEMDEV &(*pfnBuiltIn)());

// Stores the sub-dialog flag; a nonzero flag first copies the record being
// edited into the snapshot (when both exist), which the previews draw while
// the sub-dialog edits the record.
void Ui_SetSubDialogOpen(const PageContext *pPage, int bOpen);

// The core driver's option items of a plug-in state (a secondary state's are
// its primary's); null with *pcItems 0 for UiState or without items.
POPTITEM Ui_PluginGetItems(const SheetStateForms &forms, DWORD *pcItems);
// The first item whose name is the resource number wId; null when none.
POPTITEM Ui_PluginFindNamedItem(POPTITEM pItems, DWORD cItems, WORD wId);

#define PLUGIN_ITEM_FREE_MEMORY 400   // printer memory
#define PLUGIN_ITEM_EMF_FEATURES 419  // the core driver's advanced printing features: selection 1 is off
#define PLUGIN_ITEM_PAGES_PER_SHEET 464

// 0 when the core driver's item 419 has selection 1 (its advanced printing
// features are off), else 1, also for UiState and without items.
int Ui_PluginIsEmfEnabled(const void *pSheetState);

// A poster value of nNup (7, 8 or 9) in the state's record becomes the
// built-in default's nNup when the model's Poster flag is clear, when the
// advanced printing features are off (asked on Windows 2000 and later only)
// or when the printer is RAW-only. 1 when nNup changed.
int Ui_PluginCheckEmfNupLayout(void *pSheetState);
