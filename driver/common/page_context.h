// The page context that the settings normalisers of a property page work
// on, and the sheet state it leads to: the settings record the page edits,
// the sheet's printer handle, and the sheet's work area with its watermark
// lists. The property-page code fills these records; the normalisers only
// read them (and write the record).
#pragma once

#include <win/windows.h>

#include "oemdev.h"

// A list of stored watermarks (449-byte records).
struct WatermarkList {
  int32_t nCount;
  WatermarkRecord *pRecords;  // null: the list is missing
};

// An entry of the watermark order shown to the user: which list, and the
// title of the watermark in it.
struct WatermarkOrderEntry {
  int32_t nKind;  // nonzero: the shared list, 0: the per-user list
  WCHAR szName[32];
};
static_assert(sizeof(WatermarkOrderEntry) == 68);

// The sheet's scratch area, shared by its pages.
struct PageWorkArea {
  WatermarkList SharedWatermarks;
  WatermarkList UserWatermarks;
  int32_t nOrderCount;
  WatermarkOrderEntry *pOrder;
};

// An option item of a hosting core driver: its name (a resource number) and
// its selection.
struct SheetHostItem {
  DWORD dwNameId;
  LONG lSel;
};
#define HOST_ITEM_EMF_FEATURES 419  // the core driver's advanced printing features: selection 1 is off

// The state of a property sheet.
#define SHEET_KIND_SETTINGS 1   // the state holds the settings itself
#define SHEET_KIND_SECONDARY 2  // the settings are in its secondary state
struct SheetState {
  BYTE byKind;
  SheetState *pSecondary;  // kind 2
  OEMDEV *pOemDev;         // the record the pages edit
  HANDLE hPrinter;
  PageWorkArea WorkArea;
  const SheetHostItem *pHostItems;  // a hosting core driver's items, or null
  DWORD cHostItems;
};

// The property page's context: its sheet state (the page parameter).
struct PageContext {
  SheetState *pSheet;
};

// The state that holds a page's settings: the sheet state for kind 1, its
// secondary state for kind 2; null for a null page, a page without a sheet
// state, or another kind.
SheetState *Ui_GetSettingsState(const PageContext *pPage);

// The record the page edits; null without a sheet.
OEMDEV *Ui_GetOemDev(const PageContext *pPage);
// The sheet's printer handle; INVALID_HANDLE_VALUE without a sheet.
HANDLE Ui_GetPrinterHandle(const PageContext *pPage);
// The sheet's work area; null without a sheet.
PageWorkArea *Ui_GetPageWorkArea(const PageContext *pPage);

// 0 when the hosting core driver's item 419 is set to 1 (its EMF spooling
// features are off), else 1, also without items.
int Ui_PluginIsEmfEnabled(const SheetState *pState);

// A poster value of nNup (7, 8 or 9) in the state's record becomes the
// built-in default's nNup when the model's Poster flag is clear, when EMF
// spooling is off (asked on Windows 2000 and later only) or when the printer
// is RAW-only. 1 when nNup changed.
int Ui_PluginCheckEmfNupLayout(SheetState *pState);
