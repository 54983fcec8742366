// What the pages and dialogs ask of their sheet beyond the accessors of
// page_context.h: the sheet's default settings, the n-up list of the sheet's
// form, the printer's address, the selections of two lists, and the setters
// that keep a hosting core driver's own option items in step with the
// plug-in's pages.
#pragma once

#include <win/windows.h>

#include "devdmode.h"
#include "oemdev.h"
#include "option_tables.h"
#include "page_context.h"

// The sheet's default-settings buffer (UiState's, a primary's, a secondary's
// primary's) filled with the printer's stored default "DefaultOEMDEV" when it
// is a usable record; otherwise the built-in default with the user's locale
// applied, and nColorMode 1 for a monochrome driver. Null without a sheet or
// buffer.
OEMDEV *Ui_LoadDefaultOemDev(const PageContext *pPage);

// The "Nup" option list: the second copy of its rows for a core driver's
// sheet on Windows NT 4.0, else the main list. Null for a null context.
NupOptionRow *Ui_GetNupOptionTable(const PageContext *pPage, void *pUnused);

// The printer's address by the block's address mode (byDestCustomize): 0 the
// host name or address of the printer's port (cleared when there is none),
// 2 the block's own address in the ANSI code page; any other mode, or no
// block, leaves pszHost as it is. An address longer than 62 characters
// counts as none: a cut host name would name another host. pszHost has
// WORKAREA_PRINTER_HOST_SIZE bytes.
void Ui_GetPrinterHost(void *pUnused, HANDLE hPrinter, const DevOption *pDevOption, LPSTR pszHost);
// Ui_GetPrinterHost of the sheet's printer and device options into the work
// area's szPrinterHost.
void Ui_FetchPrinterHost(void *pUnused, const PageContext *pPage);

#define UI_DEVICE_OPTION_LIST 1078  // the Configure page's device-option list
#define UI_CUSTOM_PAPER_LIST 1547   // the Custom Paper Setting dialog's entries

// 1 when the selected entry of the window's device-option list is the row
// "DevUserAuthentication" or "DevAccountTrack" (its item data is the row's
// index in the library's device-option table), else 0.
BOOL Ui_IsAuthOptionSelected(HWND hwnd);

// The entry of the Custom Paper Setting dialog being edited: the position in
// its list, -1 when none. The dialog keeps it.
extern int g_nCustomPaperSelection;
// The item data (the entry's CustomPaperEntry) of that position in the
// window's list 1547; null without the list or a remembered position.
void *Ui_GetSelectedCustomPaper(HWND hwnd);

// Setters of a hosting core driver's items: each changes the item, asks the
// core driver to update its settings and hides the item again. Nothing for
// the printer interface's own sheet, for a secondary state without its
// primary, or when the host offers no items.
void Ui_PluginApplyNow(const PageContext *pPage, int nReason);
void Ui_PluginSetItemSel(const PageContext *pPage, BYTE byDmPubId, LONG lSel);
// The index of the first choice whose data equals pValue: a text compared
// exactly with a text, or a resource number (upper 16 bits 0) with a
// resource number; 0 when none matches.
void Ui_PluginSelectItemValue(const PageContext *pPage, BYTE byDmPubId, LPCWSTR pValue);
void Ui_PluginSetNupItemSel(const PageContext *pPage, void *pUnused, LONG lSel);
// The selection of the item named by the resource number wNameId.
#define PLUGIN_ITEM_TT_DOWNLOAD 459  // the core driver's TrueType download item
void Ui_PluginSetNamedItemSel(const PageContext *pPage, WORD wNameId, LONG lSel);
void Ui_PluginSelectLastForm(const PageContext *pPage);
void Ui_PluginSetCollateCheck(const PageContext *pPage, void *pUnused, BOOL bChecked);
// The installed options of the block into the core driver's installable-option
// items (and the memory into its printer-memory items).
void Ui_PluginSyncInstallableOptions(const PageContext *pPage, const DevOption *pDevOption);
// The selection of each printer-memory item as the printer data "FreeMem".
void Ui_PluginSaveFreeMem(const PageContext *pPage);

#define UI_FREE_MEM_VALUE u"FreeMem"
