// The preset dialogs: Save Easy Set (167), Edit Easy Set (168), the option
// setting of a preset's restore groups (170) and the preset file dialog with
// its name and comment fields (template 169).
#pragma once

#include <win/windows.h>

#include <win/prsht.h>

#include "page_context.h"
#include "dproc.h"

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
// The names of the sheet's stores: company, printer, driver. FALSE without a
// printer.
struct PresetStoreNames {
  WCHAR szCompany[MAX_PATH];
  WCHAR szPrinter[MAX_PATH];
  WCHAR szDriver[UI_DRIVER_NAME_CCH];
};
BOOL Es_GetStoreNames(const PageContext *pPage, PresetStoreNames *pNames);

// Ends with 1 when a preset was added and stored, 2 on Cancel.
INT_PTR CALLBACK Es_SaveDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Ends with 1 after OK (stores written), 2 on Cancel.
INT_PTR CALLBACK Es_EditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Ends with 1 when the mask was written, 2 on Cancel.
INT_PTR CALLBACK Es_OptionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Option dialog opened alone by the host program over a sheet's page: a
// preset with the module's default mask.
INT_PTR Es_RunOptionDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage);

// The icon chooser nId filled with one "%03d" item per preset icon, item
// nPreferred selected when there is one, else item 0.
void Es_FillIconChooser(HWND hDlg, int nId, int nPreferred);

// The preset selected in the Edit Easy Set dialog hDlg: FALSE when none is;
// else whether it is fixed (the default or a factory preset) and shared.
BOOL Es_GetSelectedEditPreset(HWND hDlg, BOOL *pbFixed, BOOL *pbShared);

// A message box with the caption given and MessageStr entry nEntry composed
// with up to two texts, each line break of the entry a CR LF; the box's
// result.
int Es_MessageBox(HWND hOwner, LPCWSTR pszCaption, int nEntry, UINT uType, LPCWSTR pszText1 = nullptr,
                  LPCWSTR pszText2 = nullptr);

struct PresetNode;
struct SettingsBundle;
struct OEMDEV;
// The item data of each item of the Edit dialog's list.
struct PresetEditItem {
  PresetNode *pNode;  // the dialog's own copy; first member
  int32_t bWasCurrent;
  SettingsBundle *pBundle;  // the preset read with every group, or null
  OEMDEV *pOemDev;          // the settings it was read into
};
// The selected item of the Edit dialog, or null.
const PresetEditItem *Es_GetEditItem(HWND hDlg);

// What the Edit dialog hands the preset file dialog and gets back.
struct PresetFileRequest {
  int32_t bImport;  // 1 import, 0 export
  HWND hOwner;
  WCHAR szPath[MAX_PATH];
  WCHAR szName[32];
  WCHAR szComment[256];
  HANDLE hPrinter;
  HWND hEditDialog;
};
// The file open (import) or save (export) dialog with the name and comment
// fields; nonzero when the user chose a file.
BOOL Es_RunPresetFileDialog(PresetFileRequest *pRequest);
UINT_PTR CALLBACK Es_PresetFileHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The dialogs opened alone by the host program over a sheet's page, the
// sheet's stores and presets loaded as the preset control loads them: Save,
// Edit, and the preset file dialog for an import.
INT_PTR Es_RunSaveDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage);
INT_PTR Es_RunEditDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage);
INT_PTR Es_RunPresetFileDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage);

// WM_HELP (the control's help) and WM_CONTEXTMENU of a preset dialog with its
// control help table; TRUE.
BOOL Es_ShowControlHelp(UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD *pMap);
