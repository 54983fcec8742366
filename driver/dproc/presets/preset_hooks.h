// What the pages call of the presets: the preset list's message hook and the
// mark of a preset whose settings the user changed.
#pragma once

#include <win/windows.h>

#include "oemdev.h"
#include "page_context.h"

// Every message of a document page, before the page's own steps; the result
// is not used.
INT_PTR Es_PresetComboProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// A page changed a setting of the record.
void Es_MarkPresetModified(HWND hPage, OEMDEV *pOemDev);

struct PresetComboTips;

// The three refresh steps of a page's preset list, run in this order: the
// items of the sheet's presets, the current one selected (else the unsaved
// item), Save enabled for the unsaved item while there is room.
void Es_FillPresetCombo(HWND hPage, PageContext *pPage);
void Es_SelectPresetInCombo(HWND hPage, PageContext *pPage);
void Es_UpdateSaveButton(HWND hPage, PageContext *pPage);
// An item of a page's preset list (nKind 1: item data is the node) or of the
// Edit dialog's list (nKind 0: item data points to a record whose first
// member is the node): store indicator, icon, name.
void Es_DrawPresetItem(HWND hWnd, const DRAWITEMSTRUCT *pDis, int nKind);
// An item of an icon chooser: the preset icon of its index.
void Es_DrawIconItem(HWND hWnd, const DRAWITEMSTRUCT *pDis);
// The number of preset icons (bitmap 480), 0 without the bitmap.
int Es_GetIconCount();
// Frees the comment chain, stops the timer, destroys the tooltip.
void Es_ResetComboTips(PresetComboTips *pTips);
// A hosting core driver's standard items from the chosen preset's settings.
void Es_SyncPluginItems(PageContext *pPage);
