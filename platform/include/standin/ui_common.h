// Test controls of the common controls, property sheets, common dialogs, help
// and shell. For tests and the host program only; the package's libraries
// never call these. Standin_UiReset (standin/ui_script.h) clears every log and
// answer declared here.
#pragma once

#include "standin/ui_script.h"
#include "win/commctrl.h"
#include "win/windef.h"
#include "win/winuser.h"

// ---------------------------------------------------------------------------
// The scripted user, further actions (see standin/ui_script.h)
// ---------------------------------------------------------------------------
// A property sheet takes the script registered for its title or, failing
// that, one registered for this number (Standin_UiSetDialogScript). Its tabs
// are chosen with UiChooseMouse(IDC_PROPSHEET_TAB, index).
#define UI_PROPERTY_SHEET_TEMPLATE 0x7FFF0001
// A file dialog's parent window takes the script of this number, when one is
// registered, after the steps of Standin_UiSetFileDialogScript.
#define UI_FILE_DIALOG_TEMPLATE 0x7FFF0002

// ---------------------------------------------------------------------------
// Tooltips
// ---------------------------------------------------------------------------
typedef struct UI_TOOLTIP_STATE {
  BOOL active;      // TTM_ACTIVATE
  BOOL tracking;    // TTM_TRACKACTIVATE
  HWND trackHwnd;   // the tracked tool
  UINT_PTR trackId;
  POINT trackPos;   // TTM_TRACKPOSITION
} UI_TOOLTIP_STATE;

WINAPI_EXPORT BOOL Standin_UiGetTooltipState(HWND tooltip, UI_TOOLTIP_STATE *state);

// ---------------------------------------------------------------------------
// File dialogs (GetOpenFileNameW, GetSaveFileNameW)
//
// The next file dialog runs these steps, in order, as its user; a dialog whose
// steps run out is cancelled. Each registration serves one dialog.
// ---------------------------------------------------------------------------
enum UiFileStepKind {
  UI_FILE_SELECT = 1,  // the user selects `path` (a full path): the file name box shows its name,
                       // CDM_GETFILEPATH answers the path, the hook hears CDN_SELCHANGE
  UI_FILE_TYPE_NAME,   // the user types `path` into the file name box (no notification)
  UI_FILE_CHOOSE_TYPE, // the user chooses file type `index` (0-based) in the type combo: CDN_TYPECHANGE
  UI_FILE_OK,          // the user presses Open or Save: CDN_FILEOK, which the hook may refuse
  UI_FILE_CANCEL,      // the user presses Cancel
  UI_FILE_CALLBACK,    // callback(file dialog window, context)
};

typedef struct UI_FILE_STEP {
  int kind;  // UiFileStepKind
  LPCWSTR path;
  int index;
  UiScriptCallback callback;
  void *context;
} UI_FILE_STEP;

inline UI_FILE_STEP UiFileSelect(LPCWSTR path) { UI_FILE_STEP s{}; s.kind = UI_FILE_SELECT; s.path = path; return s; }
inline UI_FILE_STEP UiFileTypeName(LPCWSTR path) { UI_FILE_STEP s{}; s.kind = UI_FILE_TYPE_NAME; s.path = path; return s; }
inline UI_FILE_STEP UiFileChooseType(int index) { UI_FILE_STEP s{}; s.kind = UI_FILE_CHOOSE_TYPE; s.index = index; return s; }
inline UI_FILE_STEP UiFileOk() { UI_FILE_STEP s{}; s.kind = UI_FILE_OK; return s; }
inline UI_FILE_STEP UiFileCancel() { UI_FILE_STEP s{}; s.kind = UI_FILE_CANCEL; return s; }
inline UI_FILE_STEP UiFileCallback(UiScriptCallback cb, void *context) {
  UI_FILE_STEP s{}; s.kind = UI_FILE_CALLBACK; s.callback = cb; s.context = context; return s;
}

// Steps and their paths are copied. FALSE for a bad step.
WINAPI_EXPORT BOOL Standin_UiSetFileDialogScript(const UI_FILE_STEP *steps, UINT count);

// What a file dialog was given and how it ended; texts cut to fit, always
// terminated. The filter's pairs are kept with their terminators turned into
// "|" (the list's final terminator dropped).
typedef struct UI_FILEDIALOG_RECORD {
  BOOL save;              // GetSaveFileNameW
  DWORD structSize;       // lStructSize
  HWND owner;
  HINSTANCE instance;
  DWORD flags;
  DWORD filterIndex;      // as given
  DWORD maxFile;          // nMaxFile
  DWORD maxFileTitle;
  LPARAM custData;
  BOOL hook;              // a hook procedure was given and enabled
  BOOL templateIsOrdinal;
  WORD templateOrdinal;
  WCHAR templateName[64];
  WCHAR filter[512];
  WCHAR file[260];        // lpstrFile as given
  WCHAR initialDir[260];
  WCHAR title[128];
  WCHAR defExt[16];
  BOOL result;            // what the function returned
  DWORD error;            // CommDlgExtendedError afterwards
  WCHAR chosen[260];      // the path returned ("" when cancelled)
  DWORD chosenFilterIndex;
} UI_FILEDIALOG_RECORD;

WINAPI_EXPORT int Standin_UiFileDialogCount(void);
WINAPI_EXPORT BOOL Standin_UiGetFileDialog(int index, UI_FILEDIALOG_RECORD *record);

// ---------------------------------------------------------------------------
// The colour chooser (ChooseColorW)
//
// The next colour dialog gives `color` (answer TRUE) or is cancelled (FALSE);
// with `customIndex` 0 to 15 the user also stores the colour in that custom
// colour. With no answer registered the dialog is cancelled.
// ---------------------------------------------------------------------------
WINAPI_EXPORT BOOL Standin_UiAnswerColorDialog(BOOL ok, COLORREF color, int customIndex);

typedef struct UI_COLORDIALOG_RECORD {
  HWND owner;
  DWORD flags;
  COLORREF initial;       // rgbResult as given
  COLORREF custom[16];    // the custom colours as given
  BOOL result;
  COLORREF chosen;
} UI_COLORDIALOG_RECORD;

WINAPI_EXPORT int Standin_UiColorDialogCount(void);
WINAPI_EXPORT BOOL Standin_UiGetColorDialog(int index, UI_COLORDIALOG_RECORD *record);

// ---------------------------------------------------------------------------
// Help, shell and processes: recorded, never run
// ---------------------------------------------------------------------------
enum UiLaunchKind {
  UI_LAUNCH_WINHELP = 1,   // WinHelpW: file, command, data
  UI_LAUNCH_HTMLHELP,      // HtmlHelpW: file, command, data
  UI_LAUNCH_SHELLEXECUTE,  // ShellExecuteW: operation, file, parameters, directory, show
  UI_LAUNCH_PROCESS,       // CreateProcessW: application (file), command line (parameters), directory, flags
};

typedef struct UI_LAUNCH_RECORD {
  int kind;  // UiLaunchKind
  HWND owner;
  UINT command;  // help command, show command or creation flags
  ULONG_PTR data;
  WCHAR operation[32];
  WCHAR file[260];
  WCHAR parameters[512];
  WCHAR directory[260];
  LONG_PTR result;
} UI_LAUNCH_RECORD;

WINAPI_EXPORT int Standin_UiLaunchCount(void);
WINAPI_EXPORT BOOL Standin_UiGetLaunch(int index, UI_LAUNCH_RECORD *record);
// The value ShellExecuteW returns from now on (default 42, success).
WINAPI_EXPORT void Standin_UiSetShellExecuteResult(INT_PTR result);
