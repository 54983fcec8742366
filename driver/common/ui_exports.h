// Exports of the user-interface library TAVLIN_U.DLL that its sibling
// libraries bind by name (GetProcAddress), with the procedure types the
// callers cast to. The library itself declares the same functions with
// these signatures; a caller that finds a slot null skips its step.
//
// Conventions of the DEVMODE exports:
//   - the DEVMODEW is the public part of a DriverDevMode; the OEMDEV is passed
//     as its own pointer (callers pass the record at offset 224 of the same
//     DriverDevMode) and its hPrinter holds the caller's printer handle during
//     the call, so that the printer's custom papers and forms can be listed;
//   - `reserved` is a 64-bit argument that callers pass as 0 and that is
//     handed on unread;
//   - printer names are UTF-16, the spooler's name of the printer.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>
#include <win/wingdi.h>
#include <win/winddiui.h>
#include <win/prsht.h>

#include "devdmode.h"
#include "oemdev.h"

// The value the printer interface stores in dmDriverVersion.
#define UI_DRIVER_VERSION 0x0100

// The DeviceCapabilities indexes, TrueType and print-rate values the
// library answers come from winddiui.h.

// Prc_GetDriverVersion () -> UI_DRIVER_VERSION.
typedef WORD (*PFN_Prc_GetDriverVersion)(void);

// Prc_ResetDocDMode (DEVMODE or null, OEMDEV or null, reserved, printer name):
// the record takes the printer's default document settings (the built-in
// default, the monochrome driver's colour mode, a stored first-use record),
// then the public fields are refreshed from it when both are given. Always 1.
typedef int (*PFN_Prc_ResetDocDMode)(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved,
                                     LPCWSTR pszPrinterName);

// Prc_ResetDevDMode (DevDMode, reserved, printer name): writes the default
// printer-wide block. 1; 0 for a null block. The last two arguments are not read.
typedef int (*PFN_Prc_ResetDevDMode)(DevDMode *pDevDMode, LONG_PTR reserved, LPCWSTR pszPrinterName);

// Prc_ResetDevOption (DevOption or null): copies the built-in default
// device-option block (968 bytes).
typedef void (*PFN_Prc_ResetDevOption)(DevOption *pDevOption);

// Prc_UpdateCmnDModeArea (DEVMODE, OEMDEV, DevDMode or null, reserved,
// printer name or null): writes the public fields from the record. The
// result carries no information.
typedef int (*PFN_Prc_UpdateCmnDModeArea)(DEVMODEW *pDevMode, OEMDEV *pOemDev, DevDMode *pDevDMode,
                                          LONG_PTR reserved, LPCWSTR pszPrinterName);

// Prc_MergeDMode (target DEVMODE, target OEMDEV, reserved, source DEVMODE,
// printer name, the printer's DevOption): merges the source's public fields
// that its dmFields select into the record within the device's ranges,
// normalises the record and refreshes the target's public fields.
typedef int (*PFN_Prc_MergeDMode)(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, const DEVMODEW *pSource,
                                  LPCWSTR pszPrinterName, const DevOption *pDevOption);

// Prc_NormalizeDMode (DEVMODE, OEMDEV, reserved, printer name): does nothing.
typedef void (*PFN_Prc_NormalizeDMode)(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved,
                                       LPCWSTR pszPrinterName);

// Prc_DeviceCapabilities (DEVMODE, OEMDEV, DevDMode, reserved, capability,
// output or null): the answer of a DeviceCapabilities query; 0xFFFFFFFF for
// an index not answered or a null DEVMODE or record.
typedef DWORD (*PFN_Prc_DeviceCapabilities)(DEVMODEW *pDevMode, OEMDEV *pOemDev, DevDMode *pDevDMode,
                                            LONG_PTR reserved, WORD wCapability, void *pOutput);

// Prc_GetDefaultInPaperKey (buffer or null, size in bytes): the locale's
// default paper key, cut to the buffer and terminated; returns the key's
// length plus 1.
typedef DWORD (*PFN_Prc_GetDefaultInPaperKey)(LPSTR pszBuffer, DWORD cbBuffer);

// Prc_RegDefWMarkW / Prc_RegDefWMarkA (printer name): opens the printer with
// full access and writes the built-in watermarks as its shared list unless it
// holds at least as many; 0 when the printer cannot be opened, else the
// result of closing it.
typedef BOOL (*PFN_Prc_RegDefWMarkW)(LPCWSTR pszPrinter);
typedef BOOL (*PFN_Prc_RegDefWMarkA)(LPCSTR pszPrinter);

// GetCompanyName (buffer or null, capacity in units): the company name of the
// per-user registry keys, cut and always terminated.
typedef void (*PFN_GetCompanyName)(LPWSTR pszBuffer, DWORD cchBuffer);

// GetFormFileName (request): asks the user for the overlay form file that
// the document is to be stored into; the caller fills the mode, the
// company, printer and driver names and the owner window, the library the
// chosen path and form name. FALSE when the user cancels.
#pragma pack(push, 1)
struct FormFileRequest {
  int32_t nMode;
  const WCHAR *pszCompany;
  const WCHAR *pszPrinter;
  const WCHAR *pszDriver;
  HWND hwndOwner;
  WCHAR szPath[260];
  WCHAR szFormName[64];
};
#pragma pack(pop)
static_assert(sizeof(FormFileRequest) == 684);
static_assert(offsetof(FormFileRequest, pszPrinter) == 12 && offsetof(FormFileRequest, hwndOwner) == 28);
static_assert(offsetof(FormFileRequest, szPath) == 36 && offsetof(FormFileRequest, szFormName) == 556);

typedef BOOL (*PFN_GetFormFileName)(FormFileRequest *pRequest);

// GetImgResInst (): the module handle of the image resource library
// TAVLIN_R, null when it is not loaded.
typedef HMODULE (*PFN_GetImgResInst)(void);

// SetUIAesKeyInfo (printer handle with administer rights): gives the printer
// new random key data for the credential cipher when its key id is 0.
typedef BOOL (*PFN_SetUIAesKeyInfo)(HANDLE hPrinter);

// SetEasySetPreset (printer name): installs the printer's first presets; 1
// installed now or earlier, 0 failed. (Comes with the presets.)
typedef int (*PFN_SetEasySetPreset)(LPCWSTR pszPrinterName);

// SPRINST_SettingExport, SPRINST_SettingImport, SPRINST_PersonalInfoImport,
// SPRINST_DefaultSetting (printer name, settings file path; both ANSI) -> the
// result code (0 success).
typedef DWORD (*PFN_SPRINST_Setting)(LPCSTR pszPrinterName, LPCSTR pszFilePath);

// SPRINST_GetErrorMsg (result code) -> the ANSI message text of the code.
typedef LPCSTR (*PFN_SPRINST_GetErrorMsg)(DWORD dwResult);

// One row of a display-string table: the controls that show a text, the text
// and the key of the device-description item it comes from. A table is an
// array of rows ended by a row whose first control id is 0 and whose key is
// empty; row 0 belongs to the dialog itself (its caption).
#define DISP_STRING_IDS 15
#define DISP_STRING_CCH 48  // 47 characters and the terminator
#define DISP_STRING_TEXT_ONLY (-1)
struct DispStringRow {
  int32_t nControlIds[DISP_STRING_IDS];  // 0 ends the list; -1 carries a text for the code only
  WCHAR szText[DISP_STRING_CCH];
  char szKey[32];
};
static_assert(sizeof(DispStringRow) == 188);

// ReplaceDlgDispString (dialog, table) -> 1: every non-empty text of the
// table goes to its controls; row 0's to the dialog's caption.
typedef int (*PFN_ReplaceDlgDispString)(HWND hDlg, const DispStringRow *pTable);
// ReplaceDlgDispStringCmnItem (dialog, table, ...) -> 1: as above, except that
// row 0 goes to its control and rows 1 to 5 are skipped. The device-dependent
// library passes two further arguments, which are not read.
typedef int (*PFN_ReplaceDlgDispStringCmnItem)(HWND hDlg, const DispStringRow *pTable, LONG_PTR reserved,
                                               void *pReserved);
// SetDispStringSingle (module, section, key, text) -> 1 when the item was
// found: the text of the first item of the section whose key equals the key
// (letter case ignored), from TAVLIN_D.XDT beside the module, into a buffer of
// XDT_STRING_BUFFER units. 0, the buffer unchanged, otherwise.
typedef int (*PFN_SetDispStringSingle)(HMODULE hModule, LPCSTR pszSection, LPCSTR pszKey, LPWSTR pszText);

// MyDialogBox (template library instance, owner or null, template number,
// dialog procedure, initialisation parameter) -> the dialog's EndDialog
// result; -1 when the dialog cannot be created (missing template or
// library), the system's last error kept. A modal dialog from a template,
// converted to the default GUI font on systems that are not NT, and shown
// without the question-mark button from Windows Vista on.
typedef INT_PTR (*PFN_MyDialogBox)(HINSTANCE hInstance, HWND hOwner, int nTemplate, DLGPROC pfnDialog,
                                   LPARAM lParam);
// DoConstraints (bind-only flag, page or dialog whose DWLP_USER holds its
// page context, its tooltip window (not read), the control whose new value
// the caller has stored or 0 at initialisation, the Configure page's
// device-option row or -1, reserved 0) -> 0 without a page context or when
// only binding; 100 when the user refused the changes the rules make and 101
// when a conflict was reported (the caller puts its value back); 199 when
// the page was updated. Callers that pass five arguments are served alike:
// the last is never read.
typedef int (*PFN_DoConstraints)(int32_t bBindOnly, HWND hWnd, HWND hTooltip, WORD wControl, int32_t nDeviceOption,
                                 LONG_PTR reserved);
// FaxCoverSheet_PopupDialog () -> -1; does nothing.
typedef int (*PFN_FaxCoverSheet_PopupDialog)(void);
// The hint area and stop icons of a dialog, for the device-dependent
// library's dialogs. The page context is the dialog's PROPSHEETPAGEW.
// DispHintControl (dialog, page context, dialog id) -> 1 when the hint area
// shows a text, 0 when it was hidden.
typedef int (*PFN_DispHintControl)(HWND hDlg, PROPSHEETPAGEW *pPageContext, int nDialogId);
// StoreStopIconRectExp (dialog): the stop icons' rectangles, once at
// WM_INITDIALOG.
typedef void (*PFN_StoreStopIconRectExp)(HWND hDlg);
// CreateToolWnd (dialog) -> the dialog's own tooltip window, after new
// tooltip windows for its stop icons.
typedef HWND (*PFN_CreateToolWnd)(HWND hDlg);
// ReqDrawStopInfoIconExp (dialog, icon control id, item or null): shows and
// paints, or hides, the control's stop icon.
typedef void (*PFN_ReqDrawStopInfoIconExp)(HWND hDlg, int nControlId, DRAWITEMSTRUCT *pDis);
// IsInstalledDLManager () -> 1 when the colour-profile download tool's file
// is found through its App Paths entry, else 0.
typedef int (*PFN_IsInstalledDLManager)(void);
// Popup_FaxSendToDlg () -> 2; shows nothing.
typedef int (*PFN_Popup_FaxSendToDlg)(void);

// What the printer interface hands to the print-time authentication dialogs:
// the job's settings record, its device options and a pointer to the
// printer handle.
struct AuthDialogRequest {
  OEMDEV *pOemDev;
  DevOption *pDevOption;
  HANDLE *phPrinter;
};
// Popup_UserAuthenticDlg (request) -> 1 when the user confirmed (the
// record's user and department credentials then updated, passwords
// enciphered), 2 on Cancel or missing arguments (the record unchanged).
// Popup_MiddleServerAuthenticDlg (request) -> the same for the middle
// server's questions. Both are shown without an owner window.
typedef int (*PFN_Popup_UserAuthenticDlg)(AuthDialogRequest *pRequest);
typedef int (*PFN_Popup_MiddleServerAuthenticDlg)(AuthDialogRequest *pRequest);

// Page_DrawViewForHost (view name, DC, item rectangle starting at 0, 0, page
// context of a sheet state, listing procedure or null, its context) -> 1
// when the library draws that view, 0 (nothing drawn) for a view it does not
// draw or missing arguments. The previews as the pages show them, for the
// host program and tests: views "paper" (the paper view) ...; with a listing
// procedure every drawing step is also written to it as one line (pictures
// by number with their places and raster operations, fonts, texts).
typedef void (*PFN_PreviewTrace)(void *pContext, LPCSTR pszLine);
typedef int (*PFN_Page_DrawViewForHost)(LPCSTR pszView, HDC hdc, const RECT *pItem, PROPSHEETPAGEW *pPage,
                                        PFN_PreviewTrace pfnTrace, void *pTraceContext);

// The dialogs the library runs that the host program opens on their own but
// that are not exported (the detail dialogs its pages open, the dialogs it
// builds in memory), reached by name through one lookup entry that only the
// host program and tests use. A dialog of a template gives its procedure
// (the host opens the template of the template library with it); a dialog
// built in memory, which has no template, gives its runner: it builds and
// runs the dialog modally over the page context and returns its result. A
// dialog of a template whose sheet state the page that opens it prepares
// gives both: its runner prepares that state as the page does, opens the
// template (pPage->hInstance) and stores what the page stores.
typedef INT_PTR (*PFN_HostDialogRunner)(HWND hOwner, PROPSHEETPAGEW *pPage);
struct HostDialogEntry {
  DLGPROC pfnProc;              // null for a dialog built in memory
  PFN_HostDialogRunner pfnRun;  // null for a dialog of a template the host opens itself
};
// Ui_FindDialogForHost (procedure or dialog name, entry) -> 1 with the entry
// filled when the library has a dialog of that name (exact), else 0 and the
// entry cleared.
typedef BOOL (*PFN_Ui_FindDialogForHost)(LPCSTR pszName, HostDialogEntry *pEntry);
