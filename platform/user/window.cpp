// The window table: classes, windows and their data, relations, geometry,
// visibility, enabling, focus and painting. Window handles are numbers of
// this table, never reused, so that a stale handle is always recognised.
//
// The window manager serves one UI thread at a time: the table is guarded by
// a lock, window procedures are called without it.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "ui_paint.h"
#include "user_internal.h"
#include "win/wingdi.h"

namespace user {
namespace {

std::recursive_mutex g_lock;
std::map<uintptr_t, std::shared_ptr<Wnd>> g_windows;
std::vector<std::shared_ptr<WndClass>> g_classes;
std::vector<HWND> g_topLevel;  // z-order, top first
uintptr_t g_nextHandle = 0x10010;
ATOM g_nextAtom = 0xC100;  // above the standard classes' atoms
HWND g_focus = nullptr;
HWND g_capture = nullptr;
HWND g_active = nullptr;
POINT g_cursor{};

struct SystemClassDef {
  const char16_t *name;
  ATOM atom;
  WNDPROC proc;
  int wndExtra;
  ClassPainter paint;
};

std::shared_ptr<WndClass> findClassLocked(LPCWSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM atom = (ATOM)(ULONG_PTR)name;
    for (auto &c : g_classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  std::u16string wanted = lowerCase(name);
  for (auto &c : g_classes)
    if (lowerCase(c->name) == wanted) return c;
  return nullptr;
}

void removeFrom(std::vector<HWND> &list, HWND h) {
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

bool isVisibleChain(const std::shared_ptr<Wnd> &w) {
  std::shared_ptr<Wnd> cur = w;
  while (cur) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!(cur->style & WS_CHILD)) return true;
    cur = peekWnd(cur->parent);
  }
  return true;
}

}  // namespace

// Frame widths around a window's client area.
RECT frameInsets(DWORD style, DWORD exStyle) {
  int edge = 0;
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    edge = 3;
  else if (style & WS_THICKFRAME)
    edge = 4;
  else if (style & WS_BORDER)
    edge = 1;
  if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (exStyle & WS_EX_STATICEDGE) edge += 1;
  RECT r{edge, edge, edge, edge};
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += 19;
  return r;
}

std::shared_ptr<Wnd> peekWnd(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = g_windows.find((uintptr_t)hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

std::shared_ptr<Wnd> findWnd(HWND hwnd) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

DialogData *dialogOf(HWND hwnd) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  return w ? w->dialog.get() : nullptr;
}

std::u16string lowerCase(const std::u16string &s) {
  std::u16string r = s;
  if (!r.empty()) CharLowerBuffW(r.data(), (DWORD)r.size());
  return r;
}

int compareNoCase(const std::u16string &a, const std::u16string &b) {
  return lstrcmpiW(a.c_str(), b.c_str());
}

bool classIs(HWND hwnd, const char16_t *name) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  return w && lowerCase(w->cls->name) == lowerCase(name);
}

void notifyParent(HWND control, UINT code) {
  std::shared_ptr<Wnd> w = peekWnd(control);
  if (!w || !w->parent) return;
  HWND target = w->parent;
  SendMessageW(target, WM_COMMAND, MAKEWPARAM((WORD)w->id, code), (LPARAM)control);
}

POINT clientOrigin(HWND hwnd) {
  POINT p{0, 0};
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  while (w) {
    RECT in = frameInsets(w->style, w->exStyle);
    p.x += w->rect.left + in.left;
    p.y += w->rect.top + in.top;
    if (!(w->style & WS_CHILD)) break;
    w = peekWnd(w->parent);
  }
  return p;
}

void registerSystemClasses() {
  static const SystemClassDef defs[] = {
      {u"Button", 0xC001, ButtonProc, 0, paintButton},
      {u"Edit", 0xC002, EditProc, 0, paintEdit},
      {u"Static", 0xC003, StaticProc, 0, paintStatic},
      {u"ListBox", 0xC004, ListBoxProc, 0, paintListBox},
      {u"ScrollBar", 0xC005, ScrollBarProc, 0, nullptr},
      {u"ComboBox", 0xC006, ComboBoxProc, 0, paintComboBox},
      {u"ComboLBox", 0xC007, ComboLBoxProc, 0, paintListBox},
      {u"#32770", 0x8002, DefDlgProcW, DLGWINDOWEXTRA, paintDialog},
  };
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (const SystemClassDef &d : defs) {
    if (findClassLocked(d.name)) continue;
    auto c = std::make_shared<WndClass>();
    c->name = d.name;
    c->atom = d.atom;
    c->proc = d.proc;
    c->wndExtra = d.wndExtra;
    c->paint = d.paint;
    c->system = true;
    c->style = CS_DBLCLKS | CS_GLOBALCLASS;
    g_classes.push_back(c);
  }
  std::vector<SystemClass> more;
  commonControlClasses(&more);
  ATOM atom = 0xC010;
  for (const SystemClass &d : more) {
    ++atom;
    if (findClassLocked(d.name)) continue;
    auto c = std::make_shared<WndClass>();
    c->name = d.name;
    c->atom = atom;
    c->proc = d.proc;
    c->paint = d.paint;
    c->system = true;
    c->style = CS_DBLCLKS | CS_GLOBALCLASS;
    g_classes.push_back(c);
  }
}

std::vector<HWND> topLevelWindows() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return g_topLevel;
}

void resetWindows() {
  std::vector<HWND> tops;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    tops = g_topLevel;
  }
  for (HWND h : tops)
    if (peekWnd(h)) DestroyWindow(h);
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_windows.clear();
  g_topLevel.clear();
  g_classes.clear();
  g_focus = g_capture = g_active = nullptr;
  g_cursor = POINT{};
  g_nextAtom = 0xC100;
  registerSystemClasses();
}

HWND setFocusRaw(HWND hwnd);

}  // namespace user

using namespace user;

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

WINAPI_EXPORT ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *wc) {
  registerSystemClasses();
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 ||
      wc->cbClsExtra < 0 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!IS_INTRESOURCE(wc->lpszClassName) && !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<WndClass> old = findClassLocked(wc->lpszClassName);
  if (old && !old->system) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WndClass>();
  if (IS_INTRESOURCE(wc->lpszClassName)) {
    c->atom = (ATOM)(ULONG_PTR)wc->lpszClassName;
    char16_t digits[8];
    int n = 0;
    for (unsigned v = c->atom; v || !n; v /= 10) digits[n++] = (char16_t)(u'0' + v % 10);
    c->name = u"#";
    while (n) c->name.push_back(digits[--n]);
  } else {
    c->name = wc->lpszClassName;
    c->atom = ++g_nextAtom;
  }
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // An application's class of a system class's name hides the system class.
  g_classes.insert(g_classes.begin(), c);
  return c->atom;
}

WINAPI_EXPORT ATOM WINAPI RegisterClassW(const WNDCLASSW *wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof(ex);
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExW(&ex);
}

WINAPI_EXPORT BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::shared_ptr<WndClass> c = findClassLocked(name);
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  g_classes.erase(std::find(g_classes.begin(), g_classes.end(), c));
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR name, LPWNDCLASSEXW wc) {
  registerSystemClasses();
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::shared_ptr<WndClass> c = findClassLocked(name);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = name;
  wc->hIconSm = nullptr;
  return c->atom;
}

WINAPI_EXPORT int WINAPI GetClassNameW(HWND hWnd, LPWSTR out, int max) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return 0;
  if (!out || max <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  int n = std::min<int>((int)w->cls->name.size(), max - 1);
  std::copy_n(w->cls->name.data(), n, out);
  out[n] = 0;
  return n;
}

WINAPI_EXPORT ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int index) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return 0;
  switch (index) {
    case GCLP_WNDPROC: return (ULONG_PTR)w->cls->proc;
    case GCL_STYLE: return w->cls->style;
    case GCL_CBWNDEXTRA: return (ULONG_PTR)w->cls->wndExtra;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// ---------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------

WINAPI_EXPORT HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                                          int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance,
                                          LPVOID param) {
  registerSystemClasses();
  std::shared_ptr<WndClass> cls;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    cls = findClassLocked(className);
  }
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::shared_ptr<Wnd> parentWnd;
  if (parent && parent != HWND_MESSAGE) {
    parentWnd = findWnd(parent);
    if (!parentWnd) return nullptr;
  }
  if ((style & WS_CHILD) && !parentWnd) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) cx = cy = 0;

  auto w = std::make_shared<Wnd>();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  w->extra.assign((size_t)cls->wndExtra, 0);
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = (LONG_PTR)menu;
  } else {
    // A top-level window's parent is its owner (the owner's top-level window).
    HWND owner = parent;
    std::shared_ptr<Wnd> ow = parentWnd;
    while (ow && (ow->style & WS_CHILD)) {
      owner = ow->parent;
      ow = peekWnd(owner);
    }
    w->owner = parentWnd ? owner : nullptr;
  }
  HWND hwnd;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    hwnd = (HWND)g_nextHandle;
    g_nextHandle += 4;
    w->handle = hwnd;
    g_windows[(uintptr_t)hwnd] = w;
    cls->windows++;
    if (style & WS_CHILD)
      parentWnd->children.push_back(hwnd);  // new children go to the bottom of the z-order
    else
      g_topLevel.insert(g_topLevel.begin(), hwnd);
  }

  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.style = (LONG)style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, (LPARAM)&cs) || !peekWnd(hwnd)) {
    if (peekWnd(hwnd)) DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (SendMessageW(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1 || !peekWnd(hwnd)) {
    if (peekWnd(hwnd)) DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  if ((style & WS_VISIBLE) && peekWnd(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return peekWnd(hwnd) ? hwnd : nullptr;
}

namespace {

void sendDestroy(HWND hwnd) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return;
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) sendDestroy(k);
}

void sendNcDestroy(HWND hwnd) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) sendNcDestroy(k);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (g_focus == hwnd) g_focus = nullptr;
  if (g_capture == hwnd) g_capture = nullptr;
  if (g_active == hwnd) g_active = nullptr;
  if (std::shared_ptr<Wnd> p = peekWnd(w->parent)) removeFrom(p->children, hwnd);
  removeFrom(g_topLevel, hwnd);
  w->cls->windows--;
  g_windows.erase((uintptr_t)hwnd);
}

}  // namespace

namespace user {
void dropTimersOf(HWND hwnd);
}

WINAPI_EXPORT BOOL WINAPI DestroyWindow(HWND hWnd) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    for (HWND t : g_topLevel) {
      std::shared_ptr<Wnd> tw = peekWnd(t);
      if (tw && tw->owner == hWnd) owned.push_back(t);
    }
  }
  for (HWND o : owned)
    if (peekWnd(o)) DestroyWindow(o);
  if (w->style & WS_VISIBLE) w->style &= ~WS_VISIBLE;
  // The focus leaves a window being destroyed without a message.
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    HWND f = g_focus;
    while (f) {
      if (f == hWnd) {
        g_focus = nullptr;
        break;
      }
      std::shared_ptr<Wnd> fw = peekWnd(f);
      f = fw && (fw->style & WS_CHILD) ? fw->parent : nullptr;
    }
  }
  std::function<void(HWND)> markAll = [&](HWND h) {
    std::shared_ptr<Wnd> x = peekWnd(h);
    if (!x) return;
    x->destroying = true;
    dropTimersOf(h);
    for (HWND k : x->children) markAll(k);
  };
  markAll(hWnd);
  sendDestroy(hWnd);
  sendNcDestroy(hWnd);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI IsWindow(HWND hWnd) { return peekWnd(hWnd) ? TRUE : FALSE; }

WINAPI_EXPORT BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  std::shared_ptr<Wnd> w = peekWnd(hWnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == hWndParent) return TRUE;
    w = peekWnd(w->parent);
  }
  return FALSE;
}

WINAPI_EXPORT HWND WINAPI GetParent(HWND hWnd) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

WINAPI_EXPORT HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  std::shared_ptr<Wnd> w = findWnd(hWndChild);
  if (!w) return nullptr;
  std::shared_ptr<Wnd> np = hWndNewParent ? findWnd(hWndNewParent) : nullptr;
  if (hWndNewParent && !np) return nullptr;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  HWND old = (w->style & WS_CHILD) ? w->parent : nullptr;
  if (std::shared_ptr<Wnd> op = peekWnd(w->parent)) removeFrom(op->children, hWndChild);
  removeFrom(g_topLevel, hWndChild);
  if (np) {
    w->parent = hWndNewParent;
    np->children.insert(np->children.begin(), hWndChild);
  } else {
    w->parent = nullptr;
    w->style &= ~WS_CHILD;
    g_topLevel.insert(g_topLevel.begin(), hWndChild);
  }
  return old;
}

WINAPI_EXPORT HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  std::shared_ptr<Wnd> w = findWnd(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
    case GA_ROOT:
    case GA_ROOTOWNER: {
      while (w->style & WS_CHILD) w = peekWnd(w->parent);
      if (flags == GA_ROOTOWNER)
        while (w->owner && peekWnd(w->owner)) w = peekWnd(w->owner);
      return w->handle;
    }
  }
  return nullptr;
}

WINAPI_EXPORT HWND WINAPI GetDesktopWindow(void) { return (HWND)(uintptr_t)0x10000; }

WINAPI_EXPORT HWND WINAPI GetWindow(HWND hWnd, UINT cmd) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  if (cmd == GW_ENABLEDPOPUP) return nullptr;
  std::shared_ptr<Wnd> p = (w->style & WS_CHILD) ? peekWnd(w->parent) : nullptr;
  const std::vector<HWND> &list = p ? p->children : g_topLevel;
  auto it = std::find(list.begin(), list.end(), hWnd);
  if (it == list.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it + 1) == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

WINAPI_EXPORT HWND WINAPI GetTopWindow(HWND hWnd) {
  if (!hWnd) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    return g_topLevel.empty() ? nullptr : g_topLevel.front();
  }
  return GetWindow(hWnd, GW_CHILD);
}

WINAPI_EXPORT BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  std::shared_ptr<Wnd> w = findWnd(parent);
  if (!w || !proc) return FALSE;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) {
    if (!peekWnd(k)) continue;
    if (!proc(k, lParam)) return FALSE;
    if (!EnumChildWindows(k, proc, lParam) && peekWnd(k) && !peekWnd(k)->children.empty()) return FALSE;
  }
  return TRUE;
}

WINAPI_EXPORT HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR cls, LPCWSTR title) {
  std::vector<HWND> list;
  if (parent && parent != GetDesktopWindow()) {
    std::shared_ptr<Wnd> p = findWnd(parent);
    if (!p) return nullptr;
    list = p->children;
  } else {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    list = g_topLevel;
  }
  auto it = list.begin();
  if (after) {
    it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it) {
    std::shared_ptr<Wnd> w = peekWnd(*it);
    if (!w) continue;
    if (cls) {
      if (IS_INTRESOURCE(cls)) {
        if (w->cls->atom != (ATOM)(ULONG_PTR)cls) continue;
      } else if (lowerCase(w->cls->name) != lowerCase(cls)) {
        continue;
      }
    }
    if (title && w->text != title) continue;
    return *it;
  }
  return nullptr;
}

WINAPI_EXPORT HWND WINAPI FindWindowW(LPCWSTR cls, LPCWSTR title) { return FindWindowExW(nullptr, nullptr, cls, title); }

// ---------------------------------------------------------------------------
// Window data
// ---------------------------------------------------------------------------

WINAPI_EXPORT LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int index) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return 0;
  if (index >= 0) {
    if ((size_t)index + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    memcpy(&v, w->extra.data() + index, sizeof(v));
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWLP_USERDATA: return w->userData;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

WINAPI_EXPORT LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index >= 0) {
    if ((size_t)index + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    memcpy(&old, w->extra.data() + index, sizeof(old));
    memcpy(w->extra.data() + index, &value, sizeof(value));
    SetLastError(ERROR_SUCCESS);
    return old;
  }
  SetLastError(ERROR_SUCCESS);
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = (LONG_PTR)w->proc;
      w->proc = (WNDPROC)value;
      return old;
    case GWLP_HINSTANCE:
      old = (LONG_PTR)w->instance;
      w->instance = (HINSTANCE)value;
      return old;
    case GWLP_HWNDPARENT:
      if (w->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = (LONG_PTR)w->owner;
      w->owner = (HWND)value;
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE:
      old = (LONG_PTR)(LONG)w->style;
      w->style = (DWORD)value;
      return old;
    case GWL_EXSTYLE:
      old = (LONG_PTR)(LONG)w->exStyle;
      w->exStyle = (DWORD)value;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

WINAPI_EXPORT LONG WINAPI GetWindowLongW(HWND hWnd, int index) {
  if (index >= 0) {
    std::shared_ptr<Wnd> w = findWnd(hWnd);
    if (!w) return 0;
    if ((size_t)index + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG v;
    memcpy(&v, w->extra.data() + index, sizeof(v));
    return v;
  }
  return (LONG)GetWindowLongPtrW(hWnd, index);
}

WINAPI_EXPORT LONG WINAPI SetWindowLongW(HWND hWnd, int index, LONG value) {
  if (index >= 0) {
    std::shared_ptr<Wnd> w = findWnd(hWnd);
    if (!w) return 0;
    if ((size_t)index + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    memcpy(&old, w->extra.data() + index, sizeof(old));
    memcpy(w->extra.data() + index, &value, sizeof(value));
    return old;
  }
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return (LONG)SetWindowLongPtrW(hWnd, index, value);
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR text) {
  if (!findWnd(hWnd)) return FALSE;
  return SendMessageW(hWnd, WM_SETTEXT, 0, (LPARAM)text) ? TRUE : FALSE;
}

WINAPI_EXPORT int WINAPI GetWindowTextW(HWND hWnd, LPWSTR out, int max) {
  if (out && max > 0) out[0] = 0;
  if (!findWnd(hWnd)) return 0;
  if (!out || max <= 0) return 0;
  return (int)SendMessageW(hWnd, WM_GETTEXT, (WPARAM)max, (LPARAM)out);
}

WINAPI_EXPORT int WINAPI GetWindowTextLengthW(HWND hWnd) {
  if (!findWnd(hWnd)) return 0;
  return (int)SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0);
}

// ---------------------------------------------------------------------------
// State: enabled, visible, focus, capture, activation
// ---------------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI EnableWindow(HWND hWnd, BOOL enable) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessageW(hWnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    // A window that is disabled loses the focus.
    if (GetFocus() == hWnd || IsChild(hWnd, GetFocus())) setFocusRaw(nullptr);
    SendMessageW(hWnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

WINAPI_EXPORT BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL WINAPI ShowWindow(HWND hWnd, int cmd) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  bool show = cmd != SW_HIDE;
  if (show != (bool)wasVisible) {
    SendMessageW(hWnd, WM_SHOWWINDOW, show, 0);
    if (!peekWnd(hWnd)) return wasVisible;
    if (show) {
      w->style |= WS_VISIBLE;
      w->invalid = true;
      GetClientRect(hWnd, &w->invalidRect);
      if (!(w->style & WS_CHILD)) {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        removeFrom(g_topLevel, hWnd);
        g_topLevel.insert(g_topLevel.begin(), hWnd);
      }
    } else {
      w->style &= ~WS_VISIBLE;
      if (GetFocus() == hWnd || IsChild(hWnd, GetFocus())) setFocusRaw(nullptr);
    }
  }
  if (show && !(w->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE &&
      !(w->exStyle & WS_EX_NOACTIVATE))
    SetActiveWindow(hWnd);
  return wasVisible;
}

WINAPI_EXPORT BOOL WINAPI IsWindowVisible(HWND hWnd) {
  std::shared_ptr<Wnd> w = peekWnd(hWnd);
  return w && isVisibleChain(w) ? TRUE : FALSE;
}

namespace user {

// Moves the focus, telling the window that loses it and then the one that
// gets it.
HWND setFocusRaw(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    old = g_focus;
    if (old == hwnd) return old;
    g_focus = hwnd;
  }
  if (old && peekWnd(old)) SendMessageW(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  if (hwnd && peekWnd(hwnd) && GetFocus() == hwnd) SendMessageW(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

}  // namespace user

WINAPI_EXPORT HWND WINAPI SetFocus(HWND hWnd) {
  if (hWnd) {
    std::shared_ptr<Wnd> w = findWnd(hWnd);
    if (!w) return nullptr;
    // The focus goes only to a window whose parents are enabled.
    for (std::shared_ptr<Wnd> p = (w->style & WS_CHILD) ? peekWnd(w->parent) : nullptr; p;
         p = (p->style & WS_CHILD) ? peekWnd(p->parent) : nullptr)
      if (p->style & WS_DISABLED) return nullptr;
    HWND root = GetAncestor(hWnd, GA_ROOT);
    if (root && root != GetActiveWindow()) {
      std::lock_guard<std::recursive_mutex> g(g_lock);
      g_active = root;
    }
  }
  return setFocusRaw(hWnd);
}

WINAPI_EXPORT HWND WINAPI GetFocus(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return g_focus;
}

WINAPI_EXPORT HWND WINAPI GetActiveWindow(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return g_active;
}

WINAPI_EXPORT HWND WINAPI SetActiveWindow(HWND hWnd) {
  std::shared_ptr<Wnd> w = hWnd ? findWnd(hWnd) : nullptr;
  if (hWnd && !w) return nullptr;
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    old = g_active;
    if (old == hWnd) return old;
    g_active = hWnd;
  }
  if (old && peekWnd(old)) SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(0, 0), (LPARAM)hWnd);
  if (hWnd) SendMessageW(hWnd, WM_ACTIVATE, MAKEWPARAM(1, 0), (LPARAM)old);
  return old;
}

WINAPI_EXPORT HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }
WINAPI_EXPORT BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  if (!findWnd(hWnd)) return FALSE;
  SetActiveWindow(GetAncestor(hWnd, GA_ROOT));
  return TRUE;
}

WINAPI_EXPORT HWND WINAPI GetCapture(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return g_capture;
}

WINAPI_EXPORT HWND WINAPI SetCapture(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  HWND old = g_capture;
  if (peekWnd(hWnd)) g_capture = hWnd;
  return old;
}

WINAPI_EXPORT BOOL WINAPI ReleaseCapture(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_capture = nullptr;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetCursorPos(LPPOINT pt) {
  if (!pt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(g_lock);
  *pt = g_cursor;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI SetCursorPos(int x, int y) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_cursor.x = std::clamp(x, 0, kScreenWidth - 1);
  g_cursor.y = std::clamp(y, 0, kScreenHeight - 1);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  RECT r = old;
  if (!(flags & SWP_NOMOVE)) {
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  w->rect = r;
  if (!(flags & SWP_NOZORDER)) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    std::shared_ptr<Wnd> p = (w->style & WS_CHILD) ? peekWnd(w->parent) : nullptr;
    std::vector<HWND> &list = p ? p->children : g_topLevel;
    removeFrom(list, hWnd);
    if (after == HWND_BOTTOM) {
      list.push_back(hWnd);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
      list.insert(list.begin(), hWnd);
    } else {
      auto it = std::find(list.begin(), list.end(), after);
      list.insert(it == list.end() ? list.begin() : it + 1, hWnd);
    }
  }
  if (r.right - r.left != old.right - old.left || r.bottom - r.top != old.bottom - old.top) {
    RECT client;
    GetClientRect(hWnd, &client);
    SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  }
  if (r.left != old.left || r.top != old.top) SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  if (flags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL) {
  return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

WINAPI_EXPORT BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT rc) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINT o{0, 0};
  if (w->style & WS_CHILD) o = clientOrigin(w->parent);
  *rc = w->rect;
  OffsetRect(rc, o.x, o.y);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetClientRect(HWND hWnd, LPRECT rc) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT in = frameInsets(w->style, w->exStyle);
  rc->left = rc->top = 0;
  rc->right = std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right);
  rc->bottom = std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom);
  return TRUE;
}

WINAPI_EXPORT int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  if ((from && !findWnd(from)) || (to && !findWnd(to))) return 0;
  POINT a = from ? clientOrigin(from) : POINT{0, 0};
  POINT b = to ? clientOrigin(to) : POINT{0, 0};
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  SetLastError(ERROR_SUCCESS);
  return MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

WINAPI_EXPORT BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT pt) {
  if (!findWnd(hWnd) || !pt) return FALSE;
  POINT o = clientOrigin(hWnd);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT pt) {
  if (!findWnd(hWnd) || !pt) return FALSE;
  POINT o = clientOrigin(hWnd);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

WINAPI_EXPORT HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
  std::shared_ptr<Wnd> w = findWnd(parent);
  if (!w) return nullptr;
  RECT client;
  GetClientRect(parent, &client);
  if (!PtInRect(&client, pt)) return nullptr;
  for (HWND k : w->children) {
    std::shared_ptr<Wnd> kw = peekWnd(k);
    if (kw && PtInRect(&kw->rect, pt)) return k;
  }
  return parent;
}

WINAPI_EXPORT HWND WINAPI WindowFromPoint(POINT pt) {
  std::vector<HWND> tops;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    tops = g_topLevel;
  }
  for (HWND t : tops) {
    RECT r;
    if (!IsWindowVisible(t) || !GetWindowRect(t, &r) || !PtInRect(&r, pt)) continue;
    HWND cur = t;
    for (;;) {
      std::shared_ptr<Wnd> cw = peekWnd(cur);
      HWND next = nullptr;
      for (HWND k : cw->children) {
        RECT kr;
        if (IsWindowVisible(k) && GetWindowRect(k, &kr) && PtInRect(&kr, pt)) {
          next = k;
          break;
        }
      }
      if (!next) return cur;
      cur = next;
    }
  }
  return nullptr;
}

WINAPI_EXPORT int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return kScreenWidth;
    case SM_CYSCREEN: return kScreenHeight;
    case SM_CYFULLSCREEN: return kScreenHeight - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
  }
  return 0;
}

WINAPI_EXPORT DWORD WINAPI GetSysColor(int index) {
  // The classic standard scheme.
  static constexpr COLORREF colors[31] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
      RGB(180, 180, 180), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
      RGB(212, 208, 200)};
  if (index < 0 || index >= 31) return 0;
  return colors[index];
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI SetRect(LPRECT r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rt, b};
  return TRUE;
}
WINAPI_EXPORT BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
WINAPI_EXPORT BOOL WINAPI CopyRect(LPRECT d, const RECT *s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
WINAPI_EXPORT BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
WINAPI_EXPORT BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
WINAPI_EXPORT BOOL WINAPI IsRectEmpty(const RECT *r) {
  return !r || r->right <= r->left || r->bottom <= r->top ? TRUE : FALSE;
}
WINAPI_EXPORT BOOL WINAPI PtInRect(const RECT *r, POINT pt) {
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom ? TRUE : FALSE;
}
WINAPI_EXPORT BOOL WINAPI IntersectRect(LPRECT d, const RECT *a, const RECT *b) {
  if (!d || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}
WINAPI_EXPORT BOOL WINAPI UnionRect(LPRECT d, const RECT *a, const RECT *b) {
  if (!d || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    *d = *b;
  } else if (IsRectEmpty(b)) {
    *d = *a;
  } else {
    *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(d);
}
WINAPI_EXPORT BOOL WINAPI EqualRect(const RECT *a, const RECT *b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *rc, BOOL) {
  if (!hWnd) return TRUE;  // the whole screen: nothing to do
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  RECT client;
  GetClientRect(hWnd, &client);
  RECT add = rc ? *rc : client;
  IntersectRect(&add, &add, &client);
  if (w->invalid)
    UnionRect(&w->invalidRect, &w->invalidRect, &add);
  else
    w->invalidRect = add;
  w->invalid = !IsRectEmpty(&w->invalidRect) || !rc;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI ValidateRect(HWND hWnd, const RECT *) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  w->invalid = false;
  SetRectEmpty(&w->invalidRect);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT rc, BOOL) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  if (rc) *rc = w->invalid ? w->invalidRect : RECT{};
  return w->invalid ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL WINAPI UpdateWindow(HWND hWnd) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  if (w->invalid) SendMessageW(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI RedrawWindow(HWND hWnd, const RECT *rc, void *, UINT flags) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) InvalidateRect(hWnd, rc, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(hWnd, rc);
  if (flags & RDW_ALLCHILDREN) {
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) RedrawWindow(k, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    UpdateWindow(hWnd);
    if (flags & RDW_ALLCHILDREN) {
      std::vector<HWND> kids = peekWnd(hWnd) ? peekWnd(hWnd)->children : std::vector<HWND>{};
      for (HWND k : kids) RedrawWindow(k, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  return TRUE;
}

WINAPI_EXPORT HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w || !ps) return nullptr;
  memset(ps, 0, sizeof(*ps));
  ps->rcPaint = w->invalid ? w->invalidRect : RECT{};
  ps->fErase = FALSE;
  w->invalid = false;
  SetRectEmpty(&w->invalidRect);
  ps->hdc = CreateCompatibleDC(nullptr);
  return ps->hdc;
}

WINAPI_EXPORT BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT *ps) {
  if (ps && ps->hdc) DeleteDC(ps->hdc);
  return TRUE;
}
