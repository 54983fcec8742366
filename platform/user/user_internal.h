// Internal records of the window manager, shared by its files (and by the
// common controls, which build on it).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "standin/ui_script.h"
#include "win/winbase.h"
#include "win/winuser.h"

namespace user {

struct Wnd;
// Draws a window's client area (rc: from 0, 0 to its size) for a picture of
// the window (ui_paint.h).
typedef void (*ClassPainter)(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc);

struct WndClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  ClassPainter paint = nullptr;  // the window manager's own classes
  bool system = false;
  int windows = 0;
};

// State a control keeps beside its window; each control kind derives from it.
struct ControlData {
  virtual ~ControlData() = default;
};

struct DialogData;

struct Wnd {
  HWND handle = nullptr;
  std::shared_ptr<WndClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::u16string text;
  RECT rect{};  // window rectangle, in the parent's client coordinates (screen for top-level windows)
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, top first
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  bool destroying = false;
  bool invalid = false;
  RECT invalidRect{};
  HFONT font = nullptr;
  std::unique_ptr<ControlData> control;
  std::unique_ptr<DialogData> dialog;
};

// A parsed dialog template.
struct TemplateItem {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::u16string className;  // the standard class's name for an atom
  std::u16string title;
  bool titleIsOrdinal = false;
  WORD titleOrdinal = 0;
  const BYTE *data = nullptr;  // creation data, starting with its size word
  WORD dataSize = 0;
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string menu;
  bool menuIsOrdinal = false;
  std::u16string className;
  bool classIsOrdinal = false;
  WORD classOrdinal = 0;
  std::u16string title;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string face;
  std::vector<TemplateItem> items;
  size_t extent = 0;  // bytes the template takes, up to the end of its last item
};

// Parses a template within `size` bytes; FALSE for a template that is cut
// short or malformed.
bool parseDialogTemplate(const BYTE *bytes, size_t size, DialogTemplate *out);

struct Script {
  std::vector<UI_ACTION> actions;
  std::vector<std::u16string> texts;  // owners of the actions' texts
  size_t next = 0;
};

struct DialogData {
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  int defId = 0;
  HWND focusSave = nullptr;
  int templateId = 0;
  std::unique_ptr<Script> script;
  std::u16string face;
  WORD pointSize = 0;
};

// Window table ---------------------------------------------------------------

// The window of a handle, or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Wnd> findWnd(HWND hwnd);
// The same without touching the last error.
std::shared_ptr<Wnd> peekWnd(HWND hwnd);
// The control data of a window, of the given kind (null when it has none).
template <typename T>
T *controlOf(HWND hwnd) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  return w ? dynamic_cast<T *>(w->control.get()) : nullptr;
}
DialogData *dialogOf(HWND hwnd);

bool classIs(HWND hwnd, const char16_t *name);
std::u16string lowerCase(const std::u16string &s);
int compareNoCase(const std::u16string &a, const std::u16string &b);

// Standard classes -----------------------------------------------------------
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboLBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
void registerSystemClasses();
// Classes of other components that exist from the start (the common controls).
struct SystemClass {
  const char16_t *name;
  WNDPROC proc;
  ClassPainter paint;
};
void commonControlClasses(std::vector<SystemClass> *out);

// Helpers shared by the controls ---------------------------------------------
// WM_COMMAND with a notification to the control's parent.
void notifyParent(HWND control, UINT code);
// A list box's tab stops in pixels (LBS_USETABSTOPS; empty without it).
std::vector<int> listBoxTabStops(HWND hwnd);
// A multi-line edit's tab stops in pixels: those EM_SETTABSTOPS gave (dialog
// units; one stop repeats itself), else one every 32 dialog units.
std::vector<int> editTabStops(HWND hwnd);
// Tab stops in dialog units of the control's dialog as pixels, one stop
// repeated up to 32.
std::vector<int> tabStopPixels(const std::shared_ptr<Wnd> &w, std::vector<int> units);
// The control's default item height (the dialog font's text height).
constexpr int kTextHeight = 13;
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The screen's client origin of a window.
POINT clientOrigin(HWND hwnd);
// A list box (or combo list) that shows its vertical scroll bar: its rows,
// how many fit, the top row; false without the bar.
bool listScrollBar(HWND list, int *total, int *visible, int *top);
// Frame widths around a window's client area for its styles.
RECT frameInsets(DWORD style, DWORD exStyle);
// A string-list shared by the list box and the combo box.
struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  UINT height = kTextHeight;
};

// Messages and the modal loop --------------------------------------------------
// Dispatches posted messages until the queue is empty, through the innermost
// modal dialog's IsDialogMessageW.
int pumpQueue();
// Makes a dialog from template bytes read within `size` (modal: the modal
// loop will run it); null when the template or a control fails.
HWND createDialog(HINSTANCE inst, const BYTE *bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                  bool modal, int templateId);
// Runs the modal loop of a dialog until it ends; returns its result.
INT_PTR runModalLoop(HWND hDlg);
// Runs one script action against a dialog.
bool runAction(HWND hDlg, const UI_ACTION &action);
// A script registered for a template or title, taken by the dialog.
std::unique_ptr<Script> takeScript(int templateId, const std::u16string &title);
// Whether a script waits for that template number.
bool hasScriptFor(int templateId);
// The next action of the action source for a modal dialog; false without a
// source or when it has none.
bool nextSourcedAction(HWND hDlg, UI_ACTION *action);
// The top-level windows, top first.
std::vector<HWND> topLevelWindows();
// The clock.
DWORD clockNow();
// Resets of the files' own state.
void resetWindows();
void resetScripts();
void resetMessageBoxes();
void resetDialogTemplates();
// The bytes of a dialog template: a registered one, or the module's resource.
bool dialogTemplateBytes(HINSTANCE inst, LPCWSTR name, std::vector<BYTE> *bytes);
// A modal dialog from template bytes (DialogBoxIndirectParamW with a script
// taken for `templateId`); -1 when it cannot be made.
INT_PTR runModalDialog(HINSTANCE inst, const BYTE *bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                       int templateId);
// Drops the scripts still registered for a template number.
void dropScripts(int templateId);
// A registered template for (module, id).
bool findRegisteredTemplate(HINSTANCE module, int id, std::vector<BYTE> *bytes);

}  // namespace user

// Resets of the other window-system components' test state.
namespace comdlg {
void resetCommonDialogs();
}
namespace shell {
void resetShell();
}
