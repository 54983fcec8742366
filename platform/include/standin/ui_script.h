// Test controls of the window manager: the scripted user, the timer clock,
// the key table, dialog templates by number and the message-box log. For
// tests and the host program only; the package's libraries never call these.
//
// The scripted user. A test registers a script for a dialog template number
// (or a dialog title); the next modal dialog made from that template takes it
// (each registration serves one dialog). The modal loop, whenever no posted
// message waits, runs the script's next action; every action delivers the
// messages a real user's input would (mouse clicks as WM_LBUTTONDOWN and
// WM_LBUTTONUP on the control, keys as WM_KEYDOWN, WM_CHAR and WM_KEYUP
// through IsDialogMessageW). A modal dialog still open when its script has
// run out (or that has no script) is ended with IDCANCEL, so that a test
// never waits for input that cannot come. A click on a disabled or hidden
// control delivers nothing, as on a screen.
//
// Defaults (Standin_UiReset puts them back and destroys every window): no
// scripts, no registered templates, empty message-box log, clock at 0, every
// key up, no posted messages, no timers. Standin_ResetDefaults
// (standin/control.h) leaves the window manager as it is.
//
// Orders chosen where Windows leaves them open: a mouse choice in a combo
// box's list sends CBN_SELENDOK, CBN_CLOSEUP, then CBN_SELCHANGE; moving over
// the open list with the mouse selects nothing; an arrow key on a closed
// drop-down list sends CBN_SELCHANGE alone; a click on the list box item
// already selected sends no LBN_SELCHANGE.
#pragma once

#include "win/windef.h"
#include "win/winuser.h"

typedef void (*UiScriptCallback)(HWND hDlg, void *context);

enum UiActionKind {
  UI_ACTION_CLICK = 1,      // mouse click on control `id` (its centre)
  UI_ACTION_DOUBLE_CLICK,   // double click on control `id`; on a list box, on item `index`
  UI_ACTION_RIGHT_CLICK,    // right click on control `id` (0: the dialog itself): WM_RBUTTONDOWN,
                            // WM_RBUTTONUP, and so WM_CONTEXTMENU
  UI_ACTION_TYPE,           // characters of `text` into control `id` (0: the focused control),
                            // each as WM_KEYDOWN, WM_CHAR, WM_KEYUP; a control without the focus
                            // first gets it (SetFocus, as a click would), its selection kept
  UI_ACTION_KEY,            // key `key` (VK_*) `count` times (0 counts as 1) with the modifiers
                            // of `flags` (UI_KEY_SHIFT, UI_KEY_CONTROL) held
  UI_ACTION_CHOOSE_MOUSE,   // combo box `id`: click to drop the list, click item `index` (or the
                            // item whose text is `text`, ignoring case); list box: click the item
  UI_ACTION_CHOOSE_KEYS,    // combo box `id`: focus, open the list (F4, or the down arrow with the
                            // extended interface), arrows to the item, Enter; list box: focus and
                            // arrows to the item
  UI_ACTION_FOCUS,          // focus control `id` through WM_NEXTDLGCTL
  UI_ACTION_WAIT_TIMERS,    // advance the clock to the next due timer `count` times, firing it
  UI_ACTION_WAIT_MS,        // advance the clock by `count` milliseconds, firing due timers
  UI_ACTION_CALLBACK,       // call `callback(dialog, context)`
  UI_ACTION_END,            // EndDialog(dialog, `result`)
  UI_ACTION_SPIN,           // up-down control `id`: `count` presses (0 counts as 1) of its up arrow
                            // (`index` >= 0; the right arrow with UDS_HORZ) or down arrow (`index` < 0)
};
// Choosing with the mouse also works on tab controls (a click on tab `index`)
// and list views (a click on row `index`); choosing with keys, on list views
// (focus and arrows to the row).

#define UI_KEY_SHIFT 0x0001
#define UI_KEY_CONTROL 0x0002

typedef struct UI_ACTION {
  int kind;  // UiActionKind
  int id;    // control id
  int index; // item index; -1 with `text` chooses by text
  LPCWSTR text;
  UINT key;
  UINT flags;
  UINT count;
  INT_PTR result;
  UiScriptCallback callback;
  void *context;
} UI_ACTION;

// Builders of actions.
inline UI_ACTION UiClick(int id) { UI_ACTION a{}; a.kind = UI_ACTION_CLICK; a.id = id; return a; }
inline UI_ACTION UiDoubleClick(int id, int index = -1) {
  UI_ACTION a{}; a.kind = UI_ACTION_DOUBLE_CLICK; a.id = id; a.index = index; return a;
}
inline UI_ACTION UiRightClick(int id) { UI_ACTION a{}; a.kind = UI_ACTION_RIGHT_CLICK; a.id = id; return a; }
inline UI_ACTION UiType(int id, LPCWSTR text) { UI_ACTION a{}; a.kind = UI_ACTION_TYPE; a.id = id; a.text = text; return a; }
inline UI_ACTION UiKey(UINT vk, UINT flags = 0, UINT count = 1) {
  UI_ACTION a{}; a.kind = UI_ACTION_KEY; a.key = vk; a.flags = flags; a.count = count; return a;
}
inline UI_ACTION UiChooseMouse(int id, int index) {
  UI_ACTION a{}; a.kind = UI_ACTION_CHOOSE_MOUSE; a.id = id; a.index = index; return a;
}
inline UI_ACTION UiChooseMouseText(int id, LPCWSTR text) {
  UI_ACTION a{}; a.kind = UI_ACTION_CHOOSE_MOUSE; a.id = id; a.index = -1; a.text = text; return a;
}
inline UI_ACTION UiChooseKeys(int id, int index) {
  UI_ACTION a{}; a.kind = UI_ACTION_CHOOSE_KEYS; a.id = id; a.index = index; return a;
}
inline UI_ACTION UiChooseKeysText(int id, LPCWSTR text) {
  UI_ACTION a{}; a.kind = UI_ACTION_CHOOSE_KEYS; a.id = id; a.index = -1; a.text = text; return a;
}
inline UI_ACTION UiFocus(int id) { UI_ACTION a{}; a.kind = UI_ACTION_FOCUS; a.id = id; return a; }
inline UI_ACTION UiWaitTimers(UINT count) { UI_ACTION a{}; a.kind = UI_ACTION_WAIT_TIMERS; a.count = count; return a; }
inline UI_ACTION UiWaitMs(UINT ms) { UI_ACTION a{}; a.kind = UI_ACTION_WAIT_MS; a.count = ms; return a; }
inline UI_ACTION UiCallback(UiScriptCallback cb, void *context) {
  UI_ACTION a{}; a.kind = UI_ACTION_CALLBACK; a.callback = cb; a.context = context; return a;
}
inline UI_ACTION UiSpin(int id, bool up, UINT count = 1) {
  UI_ACTION a{}; a.kind = UI_ACTION_SPIN; a.id = id; a.index = up ? 1 : -1; a.count = count; return a;
}
inline UI_ACTION UiEnd(INT_PTR result) { UI_ACTION a{}; a.kind = UI_ACTION_END; a.result = result; return a; }

// Resets the window manager to its defaults and destroys every window.
WINAPI_EXPORT void Standin_UiReset(void);

// A script for the next modal dialog made from template `templateId` (any
// module). A dialog made from a copy (DialogBoxIndirectParamW) counts as made
// from the template when the copy equals, within the template's own extent
// and but for DS_CONTEXTHELP cleared in a classic template, a registered
// template or a dialog resource of the module the call names (of resources
// with the same bytes, one this script waits for). Actions and
// their texts are copied. FALSE for a bad action.
WINAPI_EXPORT BOOL Standin_UiSetDialogScript(int templateId, const UI_ACTION *actions, UINT count);
// The same for the next modal dialog whose title is `title` (ignoring case);
// used when a dialog is made from a copy of its template.
WINAPI_EXPORT BOOL Standin_UiSetDialogScriptByTitle(LPCWSTR title, const UI_ACTION *actions, UINT count);
// Runs actions against a dialog now (a modeless dialog, a child page),
// handling the messages each one posts before the next; FALSE when an action
// cannot be run (no such control, no such item).
WINAPI_EXPORT BOOL Standin_UiRunActions(HWND hDlg, const UI_ACTION *actions, UINT count);

// Dispatches every posted message; returns how many there were.
WINAPI_EXPORT int Standin_UiPumpMessages(void);

// The timer clock (milliseconds). Advancing it fires each due timer in turn
// (WM_TIMER to its window, or its TIMERPROC), posted messages being handled
// after each.
WINAPI_EXPORT DWORD Standin_UiGetClock(void);
WINAPI_EXPORT void Standin_UiAdvanceClock(DWORD ms);
// Advances the clock to the next due timer and fires it; FALSE with no timer.
WINAPI_EXPORT BOOL Standin_UiFireNextTimer(void);

// The key table of GetKeyState and GetAsyncKeyState.
WINAPI_EXPORT void Standin_UiSetKeyState(int vk, BOOL down, BOOL toggled);

// A dialog template for (module, id): DialogBoxParamW and CreateDialogParamW
// take it before looking in the module's resources. The bytes are copied.
// Null bytes remove the registration.
WINAPI_EXPORT BOOL Standin_UiRegisterDialogTemplate(HINSTANCE module, int id, const void *bytes, DWORD size);

// Message boxes. An answer for the next box whose caption contains
// `captionPart` and whose text contains `textPart` (null or empty: any; case
// counts). Each answer serves one box, oldest first; the callback, when
// given, runs before the box returns (with the box's owner).
WINAPI_EXPORT BOOL Standin_UiAnswerMessageBox(LPCWSTR captionPart, LPCWSTR textPart, int answer,
                                              UiScriptCallback callback, void *context);

// A box no answer matches returns IDOK; with this on, it returns its default
// button (MB_DEFBUTTONn of its buttons), as a user pressing Enter would. Off
// after Standin_UiReset.
WINAPI_EXPORT void Standin_UiAnswerUnansweredByDefaultButton(BOOL on);

// The log holds message boxes and beeps in the order they came.
enum UiLogKind { UI_LOG_MESSAGEBOX = 1, UI_LOG_BEEP = 2 };

typedef struct UI_MESSAGEBOX_RECORD {
  int kind;          // UiLogKind
  HWND owner;
  UINT type;         // MB_* flags, or the beep's type
  int answer;
  WCHAR caption[256];  // cut to fit, always terminated
  WCHAR text[1024];
  BOOL scripted;       // a scripted answer (Standin_UiAnswerMessageBox) took the box
} UI_MESSAGEBOX_RECORD;

WINAPI_EXPORT int Standin_UiMessageBoxCount(void);
WINAPI_EXPORT BOOL Standin_UiGetMessageBox(int index, UI_MESSAGEBOX_RECORD *record);
// Logged message box `index` rebuilt as a hidden top-level window, laid out
// as Windows lays out a message box: its caption; the icon of its type
// (control 20); its text (control 0xFFFF) wrapped to at most 440 pixels; its
// buttons (ids IDOK, IDYES ... in Windows' order, the default one of
// MB_DEFBUTTONn a default push button) centred below. For its picture and
// listing; the caller destroys it. Null for an index that is not a box.
WINAPI_EXPORT HWND Standin_UiMessageBoxWindow(int index);

// Broadcasts: SendMessageW, SendMessageTimeoutW and PostMessageW to
// HWND_BROADCAST reach every top-level window (sent, or posted), and each is
// logged. The text is lParam read as a string for the messages that carry
// one (WM_DEVMODECHANGE, WM_SETTINGCHANGE), cut to fit; empty otherwise.
typedef struct UI_BROADCAST_RECORD {
  UINT message;
  WPARAM wParam;
  BOOL posted;
  int windows;  // top-level windows reached
  WCHAR text[260];
} UI_BROADCAST_RECORD;

WINAPI_EXPORT int Standin_UiBroadcastCount(void);
WINAPI_EXPORT BOOL Standin_UiGetBroadcast(int index, UI_BROADCAST_RECORD *record);

// A source of actions for every modal dialog (property sheets included) that
// has no script of its own or whose script has run out: whenever no posted
// message waits, the loop asks it for the dialog's next action; FALSE ends the
// dialog with IDCANCEL, as when nobody is left to answer. Null removes it.
// The host program's scripted user, which follows the window in front.
typedef BOOL (*UiActionSource)(HWND hDlg, UI_ACTION *action, void *context);
WINAPI_EXPORT void Standin_UiSetActionSource(UiActionSource source, void *context);
