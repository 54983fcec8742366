// The message skeleton every page procedure runs, the change protocol every
// control handler follows, the bracket around a page's detail dialogs and
// the Enter-key guard of the handlers that open one from a drop-down list.
#pragma once

#include <win/windows.h>
#include <win/prsht.h>

#include "page_context.h"

// Template ids of the pages (their window identifiers).
#define PAGE_TEMPLATE_BASICS 100
#define PAGE_TEMPLATE_LAYOUT 101
#define PAGE_TEMPLATE_CONFIGURE 102
#define PAGE_TEMPLATE_OVERLAY 104
#define PAGE_TEMPLATE_QUALITY_PAGE 105
#define PAGE_TEMPLATE_VERSION 106
#define PAGE_TEMPLATE_SETTINGS 107
#define PAGE_TEMPLATE_FINISH 110
#define PAGE_TEMPLATE_COVER 112
#define PAGE_TEMPLATE_INITIALIZE 161
#define PAGE_TEMPLATE_OTHER 187
// Variants served by the same procedures: the Configure page with the
// input-tray media list (156) and without the printer picture (177), the
// Overlay page without the stamp block (190), the Finish page with the
// perfect binding and tab image shift controls (109).
#define PAGE_TEMPLATE_CONFIGURE_TRAYS 156
#define PAGE_TEMPLATE_CONFIGURE_NO_PICTURE 177
#define PAGE_TEMPLATE_OVERLAY_NO_STAMPS 190
#define PAGE_TEMPLATE_FINISH_BINDING 109

// The steps of the skeleton, in the order they run.
#define PAGE_STEP_TAB_TIPS 0x01      // 1. WM_INITDIALOG: Hint_CreateTabTooltips
#define PAGE_STEP_PRESETS 0x02       // 2. Es_PresetComboProc (result ignored)
#define PAGE_STEP_COMMON 0x04        // 3. Page_HandleViewAndWebButtons, and the paper lists
                                     //    (installed at WM_INITDIALOG, freed at WM_DESTROY)
#define PAGE_STEP_DEVICE_HOOK 0x08   // 4. DDProc_DlgProc: a handled message ends here
#define PAGE_STEP_COMBO 0x10         // 5. Ui_ComboHookProc
#define PAGE_STEP_WARN_USER 0x20     // 6. WM_INITDIALOG: Auth_WarnMissingUser
// 7., the page's own switch, always runs (unless step 4 handled the message).

// The steps a page of a template id runs: document pages (100, 101, 104
// and 190, 105, 110 and 109, 112, 187) all; Initialize (161) all but the combo
// pre-processor; Version (106) tab tips, device hook and the user warning;
// Configure (102, 156, 177) the device hook and the combo pre-processor;
// Settings (107) and any other id the device hook only.
DWORD Page_GetSkeletonSteps(int nTemplateId);

// What a page brings to the common switch. Every member may be null (or 0):
// the message then gets the common answer (0, or nothing shown).
struct PageHandlers {
  int nTemplateId;
  int nLogo;               // DrawLogoImage's logo number at WM_PAINT; 0: no logo
  DWORD dwHelpContext;     // PSN_HELP topic; 0: none
  const DWORD *pHelpMap;   // WM_HELP / WM_CONTEXTMENU pairs (control, help id), ending in 0, 0
  // WM_INITDIALOG (the context is already in DWLP_USER); its result is the procedure's.
  INT_PTR (*pfnInitDialog)(HWND hPage, PageContext *pPage, WPARAM wParam);
  // WM_COMMAND, on the whole wParam; only with a page context.
  INT_PTR (*pfnCommand)(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM lParam);
  // WM_DRAWITEM: 1 for a control the page draws.
  INT_PTR (*pfnDrawItem)(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis);
  // WM_MEASUREITEM: 1 for a control the page measures.
  INT_PTR (*pfnMeasureItem)(HWND hPage, MEASUREITEMSTRUCT *pMis);
  // PSN_APPLY's own work, before the core driver's apply callback.
  void (*pfnApply)(HWND hPage, PageContext *pPage);
  // PSN_KILLACTIVE: nonzero keeps the page (DWLP_MSGRESULT 1, result 1).
  int (*pfnLeaveCheck)(HWND hPage, PageContext *pPage);
  // PSN_SETACTIVE: the page's refresh; its result is the procedure's.
  INT_PTR (*pfnSetActive)(HWND hPage, PageContext *pPage);
  // Any other message; null: 0.
  INT_PTR (*pfnOther)(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
  // PSN_HELP's own work before the help topic: nonzero when it served the
  // request (the topic is then not opened); null: the topic.
  int (*pfnHelp)(HWND hPage, PageContext *pPage);
  // Any other notification code (its result is 0); null: nothing.
  void (*pfnOtherNotify)(HWND hPage, PageContext *pPage, const NMHDR *pHdr);
};

// A page procedure: the skeleton's steps for the page's template, then the
// common switch with the page's handlers. At WM_INITDIALOG the context
// (lParam) is stored in DWLP_USER before any step runs, and a page window
// without an identifier takes the number of its context's template (as the
// printer interface's trampoline gives it). The template is the
// one the page shows, its window identifier, so that one procedure serves
// its template's variants: it chooses the steps and is what the device
// library's hook is told; a window without an identifier counts as the
// handlers' nTemplateId. The page-common handler of step 3 is given the
// handlers' nTemplateId, the number the page calls shared services with.
INT_PTR Page_RunSkeleton(const PageHandlers *pHandlers, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The template a page window shows: its window identifier, or nFallback
// when it has none.
int Page_GetShownTemplate(HWND hPage, int nFallback);

// The page's context from DWLP_USER; null when none was stored.
PageContext *Page_GetStoredContext(HWND hPage);

// The common operations the skeleton and the change protocol call, through
// one module-wide table so that a host or a test can see each call.
struct PageHooks {
  void (*pfnTabTooltips)(HWND hPage);
  INT_PTR (*pfnPresetCombo)(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
  void (*pfnViewAndWebButtons)(int nTemplateId, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
  BOOL (*pfnInstallPaperLists)(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
  void (*pfnFreePaperLists)(HWND hPage, LPARAM lParam);
  void (*pfnComboHook)(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
  void (*pfnWarnMissingUser)(HWND hPage, WPARAM wParam, LPARAM lParam);
  int (*pfnDoConstraints)(int32_t bBindOnly, HWND hWnd, HWND hTooltip, WORD wControl, int32_t nDeviceOption,
                          LONG_PTR reserved);
  int (*pfnDispHintControl)(HWND hDlg, PROPSHEETPAGEW *pPageContext, int nDialogId);
  void (*pfnMarkPresetModified)(HWND hPage, OEMDEV *pOemDev);
};
extern PageHooks g_PageHooks;
// The table as the library starts with it: Hint_CreateTabTooltips,
// Es_PresetComboProc, Page_HandleViewAndWebButtons, Page_InstallPaperSizeLists,
// Page_FreePaperSizeLists, Ui_ComboHookProc, Auth_WarnMissingUser,
// DoConstraints, DispHintControl, Es_MarkPresetModified.
PageHooks Page_DefaultHooks();

// ---- the change protocol

// A member the change may alter: its bytes, and where a preview shows it the
// offset of its override slot in the work area's PreviewOverrides (a flag
// byte followed by cbValue bytes of the replaced value), else
// PAGE_NO_OVERRIDE.
#define PAGE_NO_OVERRIDE (-1)
#define PAGE_CHANGE_MAX_MEMBERS 4
struct PageChangeMember {
  void *pValue;
  int cbValue;
  int nOverrideSlot;
};

// One change of one control. Members[0] is the member the control edits
// (its change is "a real change"); the others are carried along.
struct PageChange {
  HWND hPage;
  PageContext *pPage;   // may be null: the work-area writes are skipped
  HWND hTooltip;        // the page's tooltip window for DoConstraints
  int nTemplateId;      // for DispHintControl
  WORD wControl;        // the changed control (0: the whole page)
  int nMembers;
  PageChangeMember Members[PAGE_CHANGE_MAX_MEMBERS];
  BOOL bEditField;      // revert only on 100, then focus the control and DWLP_MSGRESULT 1
  BOOL bMarkPreset;     // Es_MarkPresetModified on a real change (pages without presets: 0)
  int nPictureId;       // a picture control to invalidate too; 0: none
  void *pContext;       // handed to the callbacks
  // Reads the control into the members; FALSE: nothing read, the protocol
  // stops with every member unchanged.
  BOOL (*pfnRead)(const PageChange *pChange);
  // Selects the control again from the reverted members; may be null.
  void (*pfnReselect)(const PageChange *pChange);
  // The page's refresh of dependent control states; may be null.
  void (*pfnRefresh)(const PageChange *pChange);
};

#define PAGE_CHANGE_NOT_READ (-1)
// Runs the protocol: remember, set the override slots, read, DoConstraints
// (0, page, tooltip, control, -1, 0), revert and reselect on 100 or 101
// (edit fields: only 100), clear the slots, DispHintControl, PSM_CHANGED and
// the preset mark on a real change, refresh, InvalidateRect. Returns the
// engine's result, or PAGE_CHANGE_NOT_READ when the read failed; *pbChanged
// (may be null) tells whether Members[0] changed.
int Page_RunChangeProtocol(const PageChange *pChange, BOOL *pbChanged);

// The protocol for a check box that edits one byte of the record (1 while
// checked): no override slot, the preset mark on a change; a revert checks
// the box from the byte again. Returns what Page_RunChangeProtocol returns.
int Page_RunCheckBoxChange(HWND hPage, PageContext *pPage, HWND hTooltip, int nHintTemplate, int nId,
                           uint8_t *pMember, void (*pfnRefresh)(const PageChange *pChange));

// A question of the change messages (MB_ICONQUESTION | MB_YESNO): caption
// entry 0, text entry 1 followed by entry nEntry; TRUE for Yes.
BOOL Page_AskChangeQuestion(int nEntry);

// PSM_CHANGED to the page's sheet and, with bMarkPreset, the preset mark.
void Page_NotifyChanged(HWND hPage, PageContext *pPage, BOOL bMarkPreset);

// ---- detail dialogs

// Offers a message of a page or dialog to the device-dependent library's
// dialog hook with the template id: TRUE when the hook handled it, its
// result in *pResult; FALSE (nothing written) when it did not or the library
// offers no hook.
BOOL Page_RunDeviceHook(int nTemplateId, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR *pResult);

// Opens a detail dialog of the template library modally with the page
// context as its parameter, the sub-dialog flag set while it runs. The
// dialog's result (1: OK; -1 when it could not be created).
INT_PTR Page_RunSubDialog(HWND hOwner, PageContext *pPage, int nTemplate, DLGPROC pfnDialog);

// ---- the Enter-key guard

// The process-wide toggles of the handlers that open a dialog from a
// CBN_SELENDOK.
enum PageEnterGuard { PAGE_GUARD_PAPER_SIZE, PAGE_GUARD_OUT_PAPER_SIZE, PAGE_GUARD_JOB_RETENTION, PAGE_GUARD_COUNT };
// Whether the handler may open its dialog now: with the Enter key up always;
// with it down the guard's toggle flips and the answer is whether it was 0
// before, so that one Enter press opens the dialog once.
BOOL Page_EnterGuardAllows(PageEnterGuard guard);
// Clears the toggles (tests).
void Page_ResetEnterGuards();
