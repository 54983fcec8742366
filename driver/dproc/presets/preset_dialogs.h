// The preset dialogs: Save Easy Set (167), Edit Easy Set (168), the option
// setting of a preset's restore groups (170) and the preset file dialog with
// its name and comment fields (template 169).
#pragma once

#include <win/windows.h>

#include <win/prsht.h>

#include "page_context.h"

#define DLG_TEMPLATE_SAVE_EASY_SET 167
#define DLG_TEMPLATE_EDIT_EASY_SET 168
#define DLG_TEMPLATE_PRESET_FILE 169
#define DLG_TEMPLATE_EASY_SET_OPT 170

// The restore groups a preset's mask holds, one byte each.
#define PRESET_MASK_BYTES 8

// The Option dialog's parameter: the sheet and the mask it edits in place
// (8 bytes).
struct PresetOptionRequest {
  PageContext *pPage;
  BYTE *pbMask;
};

// Administrator access to the sheet's printer; none for a document's own
// settings on a printer connection without a local key.
BOOL Es_IsPrinterAdmin(const PageContext *pPage);

// Ends with 1 when the mask was written, 2 on Cancel.
INT_PTR CALLBACK Es_OptionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Option dialog opened alone by the host program over a sheet's page: a
// preset with the module's default mask.
INT_PTR Es_RunOptionDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage);
