// TAVLIN_U.DLL, the user-interface library: its module-wide state, its
// exports and the internal operations behind them.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#include "ddproc_exports.h"
#include "devdmode.h"
#include "duplex_rules.h"
#include "device_model.h"
#include "device_options.h"
#include "oemdev.h"
#include "ui_exports.h"

// Procedures bound from the device-dependent library TAVLIN_D.DLL.
struct DeviceProcTable {
  HMODULE hModule;  // stays set once binding was tried and the library loaded
  FARPROC Slots[DDPROC_SLOT_COUNT];
};

#define UI_LANGUAGE_TAG_CCH 64
#define UI_DRIVER_NAME_CCH 260

// Module-wide state, from process attach to detach.
struct UiModule {
  HMODULE hModule;
  HMODULE hImgRes;  // TAVLIN_R.DLL, null when missing
  HMODULE hDlgRes;  // TAVLIN_S.DLL, the dialogs' templates; null when missing
  HMODULE hFonts;   // TAVLIN_F.DLL held from its first use on: its users load it without a new load each
  MediaTypeListSet *pMediaTypeLists;
  DeviceProcTable DeviceProcs;
  WCHAR szLanguageTag[UI_LANGUAGE_TAG_CCH];  // Dev_GetLanguageTag's last answer
  WCHAR szDriverName[UI_DRIVER_NAME_CCH];    // Dev_GetDriverName's last answer
};
extern UiModule g_UiModule;

// Process attach (reason 1) and detach (reason 0); other reasons do nothing.
// Always TRUE: a missing file or library leaves empty tables, never a
// refused load.
BOOL Ui_ProcessAttachDetach(HMODULE hModule, DWORD dwReason);
void Ui_ModuleStartup(HMODULE hModule);
void Ui_ModuleShutdown();
// The device model, the default settings record, the device options, the
// version texts and the company name from TAVLIN_D.XDT beside the library;
// the text, option and message tables and the media-type lists of the pages
// and dialogs wait for Ui_EnsureUiLoaded.
void Ui_LoadDeviceDataTables(HMODULE hModule);
// All of it, the user interface's tables too, from an open file (left open);
// hModule's folder holds the font library.
void Ui_LoadDeviceData(XdtFile *pFile, HMODULE hModule);
void Ui_FreeDeviceDataTables();
// The resource libraries beside hModule (images and dialog templates), the
// message blocks and the hint lists' blocks wait for Ui_EnsureUiLoaded too.
void Ui_DeferResourceLibraries(HMODULE hModule);
// The constraint engine's rule file (TAVLIN_C.XDT beside hModule), its
// feature table, the rules bound to it and the rule file's version text, the
// driver's version (TAVLIN__.XDT) and the command-template file's version
// (TAVLIN_M.XDT) wait for Ui_EnsureUiLoaded as well; Ui_CompleteUiStartup
// makes them, the feature table on the binding edge already chosen.
void Ui_DeferUiStartup(HMODULE hModule);
void Ui_CompleteUiStartup(HMODULE hModule);
// Loads what start-up left for the user interface, once; every export but
// the DEVMODE, capability, version and company-name services (which read
// none of it) calls this first. Thread-safe, and cheap once loaded.
void Ui_EnsureUiLoaded();
// The built-in default record whole, its font substitutes (which start-up
// leaves for the first whole use) loaded first when they still wait. A read
// of other members may take g_DefaultOemDev as it stands. Thread-safe.
const OEMDEV &Ui_DefaultOemDev();
// Forgets what still waits (shutdown).
void Ui_CancelDeferredLoads();
// Steps of start-up and shutdown whose tables come with their own code
// (constraint rules and the feature table, hint lists, stop-icon tooltips
// and tab tips, edit-field rules, settings-transfer texts); until then they
// leave their tables empty.
#define CST_FILE_HEADER_SIZE 240
extern BYTE g_CstFileHeader[CST_FILE_HEADER_SIZE];  // key text at 48, version text at 112
void Cst_ResetEngineState();
void Cst_LoadRuleFile(HMODULE hModule, BYTE *pHeader);
void Cst_BuildFeatureTable();
void Cst_SelectBindingEdgeFeature();
void Cst_BindRules();
void Cst_FreeRuleArrays();
void Cst_FreeRuleMap();
void Cst_FreeFeatureTable();
void Hint_AllocHintLists();
void Hint_FreeHintLists();
void Hint_DestroyStopIconTooltips();
void Hint_LoadTabTooltipTexts(XdtFile *pFile);
void Ui_LoadEditFieldRules(XdtFile *pFile);
void Ui_FreeEditFieldRules();
void Sprinst_LoadErrorMessages(XdtFile *pFile);
void Sprinst_FreeErrorMessages();

// Binds TAVLIN_D.DLL beside the library into the slot table, once.
void Ui_LoadDeviceLibrary(HMODULE hModule);
void Ui_FreeDeviceLibrary();
// The slot table. The attach leaves the binding for the first reader: a
// print job that asks nothing of the device library never loads it.
const DeviceProcTable &Ui_DeviceProcs();

// The operations behind the DEVMODE exports; the exports call these, and so
// does the library itself, so that no call inside the library goes through an
// exported name.
int Dmd_ResetDocDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, LPCWSTR pszPrinterName);
int Dmd_UpdateCmnDModeArea(DEVMODEW *pDevMode, OEMDEV *pOemDev, const DevDMode *pDevDMode, LONG_PTR reserved,
                           LPCWSTR pszPrinterName);
int Dmd_MergeDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, const DEVMODEW *pSource,
                   LPCWSTR pszPrinterName, const DevOption *pDevOption);
DWORD Dmd_DeviceCapabilities(DEVMODEW *pDevMode, OEMDEV *pOemDev, DevDMode *pDevDMode, LONG_PTR reserved,
                             WORD wCapability, void *pOutput);

// A stored first-use record ("EasySetFirstOEMDev") that may be taken over:
// exactly 10,584 bytes, its header {10584, "SPLX", 1}, and the checks of an
// accepted record (private size, model and PDL strings, checksum).
BOOL Dmd_IsUsableFirstUseRecord(const BYTE *pData, DWORD cbData);

// dmDuplex from nDuplex, bMusenToji and the binding side; 1 when it changed.
int Odm_SetDmDuplex(DEVMODEW *pDevMode, const OEMDEV *pRecord);
// dmDuplex for the refresh: from the built-in default (useDefault) or from
// the record by the model's binding kind; 1 when it changed.
int Odm_UpdateDmDuplex(DEVMODEW *pDevMode, const OEMDEV *pRecord, BOOL bUseDefault, const OEMDEV *pDefault);
// Models without four-edge binding: long-edge duplex, and the automatic
// binding resolved to the edge the source DEVMODE's duplex direction asks
// for; 1 when nDuplex or nBinding changed.
int Odm_MapDuplexToAutoBinding(OEMDEV *pRecord, const DEVMODEW *pSource);
// Four-edge binding models: Odm_MapDuplexToBindingEdge of duplex_rules.h.

// The language tag of the model's language ("EN-US", or the identifier in
// four upper-case hexadecimal digits), in a module-wide buffer.
LPCWSTR Dev_GetLanguageTag();
// The printer's driver name in a module-wide buffer; empty on failure.
LPCWSTR Dev_GetDriverName(HANDLE hPrinter);

// The exports (C linkage, bound by name); signatures as ui_exports.h.
extern "C" {
DECLSPEC_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved);
DECLSPEC_EXPORT WORD Prc_GetDriverVersion(void);
// The built-in watermarks into a printer's shared list (watermark/store.h).
DECLSPEC_EXPORT BOOL Prc_RegDefWMarkW(LPCWSTR pszPrinter);
DECLSPEC_EXPORT BOOL Prc_RegDefWMarkA(LPCSTR pszPrinter);
// The Basics page of the document sheet (template 100).
DECLSPEC_EXPORT INT_PTR Prc_DocPaper1Proc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Layout page of the document sheet (template 101).
DECLSPEC_EXPORT INT_PTR Prc_DocPaper2Proc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Quality page of the document sheet (template 105).
DECLSPEC_EXPORT INT_PTR Prc_DocQualityProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Stamp/Composition page of the document sheet (templates 104 and 190).
DECLSPEC_EXPORT INT_PTR Prc_DocWOProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Page procedures of page variants this model does not use: one routine
// that answers every message with 0.
DECLSPEC_EXPORT INT_PTR Prc_DocQualityMonoProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR Prc_DocFaxProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR Prc_DocQualityPrnMonoProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR Prc_DocCoverPageProc_T2(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR Prc_DocCoverPageProc_T3(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR Prc_DocFinishingProc_T1(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Configure page of the printer sheet (templates 102, 156 and 177).
DECLSPEC_EXPORT INT_PTR Prc_PrnDeviceOptionProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Settings page of the printer sheet (template 107).
DECLSPEC_EXPORT INT_PTR Prc_PrnSettingsProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Finish page (template 110) and the Cover Page page (template 112).
DECLSPEC_EXPORT INT_PTR Prc_DocFinishingProc_T2(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR Prc_DocCoverPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Other page of the document sheet (template 187), and the Initialize
// (161) and Version (106) pages that a hosting core driver adds by name.
DECLSPEC_EXPORT INT_PTR Prc_DocOtherProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR Prc_DocInitializeProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR Prc_DocVersionProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT int Prc_ResetDocDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, LPCWSTR pszPrinterName);
DECLSPEC_EXPORT int Prc_ResetDevDMode(DevDMode *pDevDMode, LONG_PTR reserved, LPCWSTR pszPrinterName);
DECLSPEC_EXPORT void Prc_ResetDevOption(DevOption *pDevOption);
DECLSPEC_EXPORT int Prc_UpdateCmnDModeArea(DEVMODEW *pDevMode, OEMDEV *pOemDev, DevDMode *pDevDMode, LONG_PTR reserved,
                                           LPCWSTR pszPrinterName);
DECLSPEC_EXPORT int Prc_MergeDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, const DEVMODEW *pSource,
                                   LPCWSTR pszPrinterName, const DevOption *pDevOption);
DECLSPEC_EXPORT void Prc_NormalizeDMode(DEVMODEW *pDevMode, OEMDEV *pOemDev, LONG_PTR reserved, LPCWSTR pszPrinterName);
DECLSPEC_EXPORT DWORD Prc_DeviceCapabilities(DEVMODEW *pDevMode, OEMDEV *pOemDev, DevDMode *pDevDMode,
                                             LONG_PTR reserved, WORD wCapability, void *pOutput);
DECLSPEC_EXPORT DWORD Prc_GetDefaultInPaperKey(LPSTR pszBuffer, DWORD cbBuffer);
DECLSPEC_EXPORT void GetCompanyName(LPWSTR pszBuffer, DWORD cchBuffer);
DECLSPEC_EXPORT HMODULE GetImgResInst(void);
DECLSPEC_EXPORT BOOL SetUIAesKeyInfo(HANDLE hPrinter);
DECLSPEC_EXPORT int ReplaceDlgDispString(HWND hDlg, const DispStringRow *pTable);
DECLSPEC_EXPORT int ReplaceDlgDispStringCmnItem(HWND hDlg, const DispStringRow *pTable, LONG_PTR reserved,
                                                void *pReserved);
DECLSPEC_EXPORT int SetDispStringSingle(HMODULE hModule, LPCSTR pszSection, LPCSTR pszKey, LPWSTR pszText);
DECLSPEC_EXPORT INT_PTR MyDialogBox(HINSTANCE hInstance, HWND hOwner, int nTemplate, DLGPROC pfnDialog,
                                    LPARAM lParam);
DECLSPEC_EXPORT int FaxCoverSheet_PopupDialog(void);
DECLSPEC_EXPORT int DispHintControl(HWND hDlg, PROPSHEETPAGEW *pPageContext, int nDialogId);
DECLSPEC_EXPORT void StoreStopIconRectExp(HWND hDlg);
DECLSPEC_EXPORT HWND CreateToolWnd(HWND hDlg);
DECLSPEC_EXPORT void ReqDrawStopInfoIconExp(HWND hDlg, int nControlId, DRAWITEMSTRUCT *pDis);
DECLSPEC_EXPORT int Popup_FaxSendToDlg(void);
DECLSPEC_EXPORT int DoConstraints(int32_t bBindOnly, HWND hWnd, HWND hTooltip, WORD wControl, int32_t nDeviceOption,
                                  LONG_PTR reserved);
DECLSPEC_EXPORT int Page_DrawViewForHost(LPCSTR pszView, HDC hdc, const RECT *pItem, PROPSHEETPAGEW *pPage,
                                         PFN_PreviewTrace pfnTrace, void *pTraceContext);
DECLSPEC_EXPORT BOOL Ui_FindDialogForHost(LPCSTR pszName, HostDialogEntry *pEntry);
DECLSPEC_EXPORT int IsInstalledDLManager(void);
}
