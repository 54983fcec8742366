// The Quality page's detail dialogs: Font Setting (template 121), ICM
// Setting (129) and Color Adjustment (197). Each is opened modally with the
// page context as its parameter and ends with 1 (OK) or 2 (Cancel).
#pragma once

#include <win/windows.h>

#include "page_context.h"

#define DLG_TEMPLATE_FONT_SETTING 121
#define DLG_TEMPLATE_ICM_SETTING 129
#define DLG_TEMPLATE_COLOR_ADJUST 197

INT_PTR CALLBACK Dlg_FontSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_IcmSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_ColorAdjustProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// ---- the Font Setting dialog's printer-font table and substitution list

#define PAGE_PRINTER_FONT_ROWS 50
struct PrinterFontRow {
  WCHAR szName[33];  // the family name (32 characters at most); empty ends the table
  uint8_t nFamily;   // the family number in the font library's list
};
// The module-wide table, refilled at each opening of the dialog.
extern PrinterFontRow g_PrinterFontTable[PAGE_PRINTER_FONT_ROWS + 1];

// Loads TAVLIN_F.DLL beside this library and reads at most 50 of its fonts
// into the table; a missing library or export leaves the table as it was.
void Page_LoadPrinterFontTable(HWND hDlg, PageContext *pPage);
// The TrueType families of the display into list 1496 (no "@", "&" or "$"
// names, no duplicates), each with the printer-font row the record
// substitutes for it (or null) as its item data.
void Page_FillSubstitutionList(HWND hDlg, PageContext *pPage);

// A face name in the ANSI code page in a 32-byte substitution field: at most
// 31 bytes of whole characters (a double-byte character is never split),
// zero-filled.
void Page_FaceNameToField(LPCWSTR pszFace, char (&field)[32]);
