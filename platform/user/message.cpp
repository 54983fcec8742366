// Messages: synchronous sending, the posted-message queue, default window
// handling, timers on the window manager's own clock and the key table.
#include <algorithm>
#include <mutex>

#include "user_internal.h"

namespace user {
namespace {

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  DWORD due;
  TIMERPROC proc;
  unsigned long long order;
};

std::recursive_mutex g_lock;
std::deque<MSG> g_queue;
std::vector<Timer> g_timers;
unsigned long long g_timerOrder = 0;
UINT_PTR g_nextTimerId = 1;
DWORD g_clock = 0;
DWORD g_messageTime = 0;
BYTE g_keys[256];
bool g_quit = false;

void setKeyFromMessage(const MSG &m) {
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    BYTE &k = g_keys[m.wParam & 0xff];
    if (!(k & 0x80)) k ^= 0x01;
    k |= 0x80;
  } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    g_keys[m.wParam & 0xff] &= ~0x80;
  }
}

}  // namespace

// The modal dialogs running, innermost last.
std::vector<HWND> g_modalStack;

DWORD clockNow() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return g_clock;
}

void dropTimersOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer &t) { return t.hwnd == hwnd; }),
                 g_timers.end());
}

// Takes one posted message and dispatches it; false when none waits.
bool processOneMessage() {
  MSG m;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (g_queue.empty()) return false;
    m = g_queue.front();
    g_queue.pop_front();
    setKeyFromMessage(m);
    g_messageTime = g_clock;
  }
  if (m.hwnd && !peekWnd(m.hwnd)) return true;  // the window is gone
  HWND dlg = g_modalStack.empty() ? nullptr : g_modalStack.back();
  if (m.hwnd && dlg && peekWnd(dlg) && IsDialogMessageW(dlg, &m)) return true;
  // Modeless dialogs handle their own keyboard.
  if (m.hwnd && m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
    HWND root = GetAncestor(m.hwnd, GA_ROOT);
    if (root && dialogOf(root) && IsDialogMessageW(root, &m)) return true;
  }
  TranslateMessage(&m);
  DispatchMessageW(&m);
  return true;
}

int pumpQueue() {
  int n = 0;
  while (processOneMessage()) ++n;
  return n;
}

// Fires the earliest timer due at or before `limit`; false when none is due.
bool fireDueTimer(DWORD limit, bool anyTime) {
  Timer t;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    auto best = g_timers.end();
    for (auto it = g_timers.begin(); it != g_timers.end(); ++it) {
      if (!anyTime && (LONG)(it->due - limit) > 0) continue;
      if (best == g_timers.end() || (LONG)(it->due - best->due) < 0 ||
          (it->due == best->due && it->order < best->order))
        best = it;
    }
    if (best == g_timers.end()) return false;
    if ((LONG)(best->due - g_clock) > 0) g_clock = best->due;
    best->due = g_clock + std::max<UINT>(best->period, 1);
    t = *best;
    g_messageTime = g_clock;
  }
  MSG m{t.hwnd, WM_TIMER, t.id, (LPARAM)t.proc, g_clock, {}};
  DispatchMessageW(&m);
  pumpQueue();
  return true;
}

void advanceClock(DWORD ms) {
  DWORD target;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    target = g_clock + ms;
  }
  while (fireDueTimer(target, false)) {
  }
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_clock = target;
}

std::vector<UI_BROADCAST_RECORD> g_broadcasts;

// A message to every top-level window, logged.
LRESULT broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool posted) {
  UI_BROADCAST_RECORD record{};
  record.message = msg;
  record.wParam = wParam;
  record.posted = posted ? TRUE : FALSE;
  if ((msg == WM_DEVMODECHANGE || msg == WM_SETTINGCHANGE) && lParam) {
    const WCHAR *text = (const WCHAR *)lParam;
    size_t n = 0;
    for (; n + 1 < sizeof(record.text) / sizeof(WCHAR) && text[n]; ++n) record.text[n] = text[n];
    record.text[n] = 0;
  }
  for (HWND h : topLevelWindows()) {
    if (!peekWnd(h)) continue;
    ++record.windows;
    if (posted) PostMessageW(h, msg, wParam, lParam);
    else SendMessageW(h, msg, wParam, lParam);
  }
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_broadcasts.push_back(record);
  return TRUE;
}

void resetMessages() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_queue.clear();
  g_timers.clear();
  g_timerOrder = 0;
  g_nextTimerId = 1;
  g_clock = 0;
  g_messageTime = 0;
  memset(g_keys, 0, sizeof(g_keys));
  g_quit = false;
  g_modalStack.clear();
  g_broadcasts.clear();
}

}  // namespace user

using namespace user;

WINAPI_EXPORT LRESULT WINAPI SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) return broadcast(msg, wParam, lParam, false);
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return 0;
  WNDPROC proc = w->proc;
  if (!proc) return 0;
  return proc(hWnd, msg, wParam, lParam);
}

WINAPI_EXPORT LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT,
                                                 UINT, DWORD_PTR *lpdwResult) {
  if (hWnd != HWND_BROADCAST && !findWnd(hWnd)) return 0;
  LRESULT r = SendMessageW(hWnd, msg, wParam, lParam);
  if (lpdwResult) *lpdwResult = (DWORD_PTR)r;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) return broadcast(msg, wParam, lParam, true) ? TRUE : FALSE;
  if (hWnd && !findWnd(hWnd)) return FALSE;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  MSG m{hWnd, msg, wParam, lParam, g_clock, {}};
  g_queue.push_back(m);
  return TRUE;
}

WINAPI_EXPORT void WINAPI PostQuitMessage(int code) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_quit = true;
  MSG m{nullptr, WM_QUIT, (WPARAM)code, 0, g_clock, {}};
  g_queue.push_back(m);
}

WINAPI_EXPORT BOOL WINAPI PeekMessageW(LPMSG out, HWND hWnd, UINT lo, UINT hi, UINT remove) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (hWnd && it->hwnd != hWnd && !IsChild(hWnd, it->hwnd)) continue;
    if ((lo || hi) && (it->message < lo || it->message > hi)) continue;
    if (out) *out = *it;
    if (remove & PM_REMOVE) {
      setKeyFromMessage(*it);
      g_queue.erase(it);
    }
    return TRUE;
  }
  return FALSE;
}

// Input of the scripted user already carries its WM_CHAR messages, so there is
// nothing to translate.
WINAPI_EXPORT BOOL WINAPI TranslateMessage(const MSG *) { return FALSE; }

WINAPI_EXPORT LRESULT WINAPI DispatchMessageW(const MSG *m) {
  if (!m) return 0;
  if (m->message == WM_TIMER && m->lParam) {
    TIMERPROC proc = (TIMERPROC)m->lParam;
    // Only a timer that still exists runs its procedure.
    bool known = false;
    {
      std::lock_guard<std::recursive_mutex> g(g_lock);
      for (const Timer &t : g_timers)
        if (t.hwnd == m->hwnd && t.id == m->wParam && t.proc == proc) known = true;
    }
    if (known) proc(m->hwnd, WM_TIMER, m->wParam, m->time);
    return 0;
  }
  if (!m->hwnd) return 0;
  return SendMessageW(m->hwnd, m->message, m->wParam, m->lParam);
}

WINAPI_EXPORT LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hWnd, msg, wParam, lParam);
}

WINAPI_EXPORT DWORD WINAPI GetMessageTime(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return g_messageTime;
}

WINAPI_EXPORT LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      const CREATESTRUCTW *cs = (const CREATESTRUCTW *)lParam;
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        // A name starting with 0xFFFF is a resource ordinal (an icon's), not text.
        if (cs->lpszName[0] != 0xFFFF) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lParam ? (LPCWSTR)lParam : u"";
      return TRUE;
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::copy_n(w->text.data(), n, (LPWSTR)lParam);
      ((LPWSTR)lParam)[n] = 0;
      return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: w->font = (HFONT)wParam; return 0;
    case WM_GETFONT: return (LRESULT)w->font;
    case WM_KEYDOWN:
      if (wParam == VK_F1) {
        // F1 asks for help on the window with the focus.
        HELPINFO hi{};
        hi.cbSize = sizeof(hi);
        hi.iContextType = HELPINFO_WINDOW;
        hi.iCtrlId = (int)w->id;
        hi.hItemHandle = (HANDLE)hWnd;
        GetCursorPos(&hi.MousePos);
        SendMessageW(hWnd, WM_HELP, 0, (LPARAM)&hi);
      }
      return 0;
    case WM_RBUTTONUP: {
      // The release of the right button asks for the window's context menu.
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hWnd, &pt);
      SendMessageW(hWnd, WM_CONTEXTMENU, (WPARAM)hWnd, MAKELPARAM(pt.x, pt.y));
      return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      // A child passes these on to its parent.
      if ((w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, msg, wParam, lParam);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return 0;
    case WM_MOUSEACTIVATE: return 1;
  }
  return 0;
}

WINAPI_EXPORT UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hWnd && !findWnd(hWnd)) return 0;
  elapse = std::clamp<UINT>(elapse, 10, 0x7fffffff);  // USER_TIMER_MINIMUM and MAXIMUM
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!hWnd) id = 0x7f00 + g_nextTimerId++;
  for (Timer &t : g_timers) {
    if (t.hwnd == hWnd && t.id == id) {
      t.period = elapse;
      t.due = g_clock + elapse;
      t.proc = proc;
      return hWnd ? 1 : id;
    }
  }
  g_timers.push_back(Timer{hWnd, id, elapse, g_clock + elapse, proc, g_timerOrder++});
  return hWnd ? (id ? id : 1) : id;
}

WINAPI_EXPORT BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR id) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (auto it = g_timers.begin(); it != g_timers.end(); ++it) {
    if (it->hwnd == hWnd && it->id == id) {
      g_timers.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

WINAPI_EXPORT SHORT WINAPI GetKeyState(int vk) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  BYTE k = g_keys[vk & 0xff];
  if (vk == VK_SHIFT) k |= (g_keys[VK_LSHIFT] | g_keys[VK_RSHIFT]) & 0x80;
  if (vk == VK_CONTROL) k |= (g_keys[VK_LCONTROL] | g_keys[VK_RCONTROL]) & 0x80;
  if (vk == VK_MENU) k |= (g_keys[VK_LMENU] | g_keys[VK_RMENU]) & 0x80;
  return (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

WINAPI_EXPORT SHORT WINAPI GetAsyncKeyState(int vk) { return (SHORT)(GetKeyState(vk) & 0x8000); }

WINAPI_EXPORT int Standin_UiPumpMessages(void) { return pumpQueue(); }
WINAPI_EXPORT DWORD Standin_UiGetClock(void) { return clockNow(); }
WINAPI_EXPORT void Standin_UiAdvanceClock(DWORD ms) { advanceClock(ms); }
WINAPI_EXPORT BOOL Standin_UiFireNextTimer(void) { return fireDueTimer(0, true) ? TRUE : FALSE; }

WINAPI_EXPORT void Standin_UiSetKeyState(int vk, BOOL down, BOOL toggled) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_keys[vk & 0xff] = (BYTE)((down ? 0x80 : 0) | (toggled ? 0x01 : 0));
}

WINAPI_EXPORT int Standin_UiBroadcastCount(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return (int)g_broadcasts.size();
}

WINAPI_EXPORT BOOL Standin_UiGetBroadcast(int index, UI_BROADCAST_RECORD *record) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!record || index < 0 || index >= (int)g_broadcasts.size()) return FALSE;
  *record = g_broadcasts[(size_t)index];
  return TRUE;
}

WINAPI_EXPORT void Standin_UiReset(void) {
  resetWindows();
  resetMessages();
  resetScripts();
  resetMessageBoxes();
  resetDialogTemplates();
  comdlg::resetCommonDialogs();
  shell::resetShell();
}
