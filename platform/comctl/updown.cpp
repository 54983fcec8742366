// Up-down controls: a 32-bit range and position, the buddy window that shows
// the position as text (UDS_SETBUDDYINT), accelerations and the base.
//
// An arrow press first takes the position from the buddy's text, then asks
// the parent with UDN_DELTAPOS (a nonzero answer cancels the move), moves the
// position (limited to the range, or wrapped with UDS_WRAP), writes the
// buddy's text (whose edit control then sends EN_UPDATE and EN_CHANGE) and
// sends WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION; the
// release sends SB_ENDSCROLL.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "comctl_internal.h"

namespace comctl {
namespace {

struct UpDownData : user::ControlData {
  int lower = 100;  // Windows' default range runs from 100 down to 0
  int upper = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  std::vector<UDACCEL> accels{{0, 1}};
  bool pressed = false;
};

std::recursive_mutex g_lock;
// Buddies subclassed for the arrow keys: buddy -> (up-down, previous procedure).
std::map<HWND, std::pair<HWND, WNDPROC>> g_buddies;

UpDownData *dataOf(HWND hwnd) { return user::controlOf<UpDownData>(hwnd); }

std::u16string formatPos(int pos, int base, bool thousands) {
  WCHAR buf[32];
  if (base == 16) {
    wsprintfW(buf, u"0x%04X", (UINT)pos);
    return buf;
  }
  wsprintfW(buf, u"%u", (UINT)(pos < 0 ? -(long long)pos : pos));
  std::u16string digits = buf, out;
  int n = (int)digits.size();
  for (int i = 0; i < n; ++i) {
    if (thousands && i > 0 && (n - i) % 3 == 0) out.push_back(u',');
    out.push_back(digits[i]);
  }
  return pos < 0 ? u"-" + out : out;
}

// The number in the buddy's text; false when it is not one.
bool parseBuddy(HWND buddy, int base, int *out) {
  WCHAR buf[64];
  int n = GetWindowTextW(buddy, buf, 64);
  std::u16string s(buf, (size_t)std::max(n, 0));
  while (!s.empty() && s.front() == u' ') s.erase(s.begin());
  while (!s.empty() && s.back() == u' ') s.pop_back();
  bool negative = false;
  size_t i = 0;
  if (base == 16) {
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) i = 2;
  } else if (!s.empty() && s[0] == u'-') {
    negative = true;
    i = 1;
  }
  long long v = 0;
  int digits = 0;
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    int d;
    if (c == u',' && base == 10) continue;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFll) return false;
    ++digits;
  }
  if (!digits) return false;
  if (base == 16) {
    *out = (int)(UINT)v;
    return true;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = (int)v;
  return true;
}

bool inRange(const UpDownData *d, int v) {
  return v >= std::min(d->lower, d->upper) && v <= std::max(d->lower, d->upper);
}

int clampPos(const UpDownData *d, int v) {
  return std::clamp(v, std::min(d->lower, d->upper), std::max(d->lower, d->upper));
}

void writeBuddy(HWND hwnd, UpDownData *d) {
  if (!d->buddy || !IsWindow(d->buddy)) return;
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return;
  bool thousands = !(GetWindowLongW(hwnd, GWL_STYLE) & UDS_NOTHOUSANDS);
  SetWindowTextW(d->buddy, formatPos(d->pos, d->base, thousands).c_str());
}

// Takes the position from the buddy's text; false when the text is not a
// number of the range.
bool readBuddy(HWND hwnd, UpDownData *d) {
  if (!d->buddy || !IsWindow(d->buddy) || !(GetWindowLongW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return true;
  int v;
  if (!parseBuddy(d->buddy, d->base, &v) || !inRange(d, v)) return false;
  d->pos = v;
  return true;
}

void spin(HWND hwnd, UpDownData *d, bool up) {
  readBuddy(hwnd, d);
  int inc = (int)d->accels.front().nInc;
  int delta = (d->lower <= d->upper) == up ? inc : -inc;
  NMUPDOWN nm{};
  nm.iPos = d->pos;
  nm.iDelta = delta;
  if (sendNotify(hwnd, &nm.hdr, UDN_DELTAPOS)) return;  // the parent refused the move
  d = dataOf(hwnd);
  if (!d) return;
  long long target = (long long)d->pos + nm.iDelta;
  int lo = std::min(d->lower, d->upper), hi = std::max(d->lower, d->upper);
  int next;
  if (target > hi) next = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_WRAP) ? lo : hi;
  else if (target < lo) next = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_WRAP) ? hi : lo;
  else next = (int)target;
  d->pos = next;
  writeBuddy(hwnd, d);
  HWND parent = GetParent(hwnd);
  UINT msg = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  if (parent) SendMessageW(parent, msg, MAKEWPARAM(SB_THUMBPOSITION, (WORD)next), (LPARAM)hwnd);
}

void endScroll(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  UINT msg = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  UpDownData *d = dataOf(hwnd);
  if (parent && d) SendMessageW(parent, msg, MAKEWPARAM(SB_ENDSCROLL, (WORD)d->pos), (LPARAM)hwnd);
}

LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::pair<HWND, WNDPROC> entry{nullptr, nullptr};
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    auto it = g_buddies.find(hwnd);
    if (it != g_buddies.end()) entry = it->second;
  }
  if (!entry.second) return DefWindowProcW(hwnd, msg, wParam, lParam);
  HWND ud = entry.first;
  UpDownData *d = dataOf(ud);
  if (d && IsWindowEnabled(ud)) {
    bool horz = (GetWindowLongW(ud, GWL_STYLE) & UDS_HORZ) != 0;
    UINT upKey = horz ? VK_RIGHT : VK_UP, downKey = horz ? VK_LEFT : VK_DOWN;
    if (msg == WM_GETDLGCODE)
      return CallWindowProcW(entry.second, hwnd, msg, wParam, lParam) | DLGC_WANTARROWS;
    if (msg == WM_KEYDOWN && (wParam == upKey || wParam == downKey)) {
      spin(ud, d, wParam == upKey);
      return 0;
    }
    if (msg == WM_KEYUP && (wParam == upKey || wParam == downKey)) {
      endScroll(ud);
      return 0;
    }
  }
  if (msg == WM_NCDESTROY) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    g_buddies.erase(hwnd);
  }
  return CallWindowProcW(entry.second, hwnd, msg, wParam, lParam);
}

void releaseBuddy(HWND buddy) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = g_buddies.find(buddy);
  if (it == g_buddies.end()) return;
  if (IsWindow(buddy) && (WNDPROC)GetWindowLongPtrW(buddy, GWLP_WNDPROC) == BuddyProc)
    SetWindowLongPtrW(buddy, GWLP_WNDPROC, (LONG_PTR)it->second.second);
  g_buddies.erase(it);
}

HWND setBuddy(HWND hwnd, UpDownData *d, HWND buddy) {
  HWND old = d->buddy;
  if (old) releaseBuddy(old);
  d->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!d->buddy) return old;
  DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
  if (style & UDS_ARROWKEYS) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    WNDPROC prev = (WNDPROC)SetWindowLongPtrW(d->buddy, GWLP_WNDPROC, (LONG_PTR)BuddyProc);
    g_buddies[d->buddy] = {hwnd, prev};
  }
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // The up-down takes its place beside the buddy, which gives up the room.
    RECT b, u;
    GetWindowRect(d->buddy, &b);
    GetWindowRect(hwnd, &u);
    HWND parent = GetParent(hwnd);
    MapWindowPoints(nullptr, parent, (LPPOINT)&b, 2);
    int w = u.right - u.left;
    if (style & UDS_ALIGNRIGHT) {
      MoveWindow(d->buddy, b.left, b.top, b.right - b.left - w, b.bottom - b.top, FALSE);
      MoveWindow(hwnd, b.right - w, b.top, w, b.bottom - b.top, FALSE);
    } else {
      MoveWindow(d->buddy, b.left + w, b.top, b.right - b.left - w, b.bottom - b.top, FALSE);
      MoveWindow(hwnd, b.left, b.top, w, b.bottom - b.top, FALSE);
    }
  }
  writeBuddy(hwnd, d);
  return old;
}

}  // namespace

// Two raised arrow buttons: up over down, or left beside right (UDS_HORZ).
void PaintUpDown(HDC dc, const std::shared_ptr<user::Wnd> &w, const RECT &rc) {
  COLORREF color = user::sysColor(IsWindowEnabled(w->handle) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  bool horz = (w->style & UDS_HORZ) != 0;
  RECT first = rc, second = rc;
  if (horz) first.right = second.left = rc.right / 2;
  else first.bottom = second.top = rc.bottom / 2;
  const struct {
    RECT r;
    user::Arrow way;
  } buttons[] = {{first, horz ? user::Arrow::Left : user::Arrow::Up},
                 {second, horz ? user::Arrow::Right : user::Arrow::Down}};
  for (const auto &b : buttons) {
    RECT r = b.r;
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    // As large an arrow as the button's inside holds, up to four rows: the
    // rows run along the arrow's way, its base (2 * rows - 1) across it.
    int along = horz ? r.right - r.left : r.bottom - r.top;
    int across = horz ? r.bottom - r.top : r.right - r.left;
    int rows = std::clamp(std::min(along, (across + 1) / 2), 1, 4);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (horz) cx -= rows / 2 - 1;
    else cy -= rows / 2 - 1;
    user::arrowGlyph(dc, cx, cy, b.way, color, rows);
  }
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<user::Wnd> w = user::peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<UpDownData>();
  UpDownData *d = dataOf(hwnd);
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      if (w->style & UDS_AUTOBUDDY) setBuddy(hwnd, d, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case WM_DESTROY:
      if (d->buddy) releaseBuddy(d->buddy);
      return 0;
    case WM_GETDLGCODE: return 0;
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      bool up = (w->style & UDS_HORZ) ? GET_X_LPARAM(lParam) >= rc.right / 2 : GET_Y_LPARAM(lParam) < rc.bottom / 2;
      d->pressed = true;
      spin(hwnd, d, up);
      return 0;
    }
    case WM_LBUTTONUP:
      if (d->pressed) {
        d->pressed = false;
        endScroll(hwnd);
      }
      return 0;
    case UDM_SETRANGE:
      d->upper = (short)LOWORD(lParam);
      d->lower = (short)HIWORD(lParam);
      d->pos = clampPos(d, d->pos);
      return 0;
    case UDM_GETRANGE: return MAKELONG((WORD)d->upper, (WORD)d->lower);
    case UDM_SETRANGE32:
      d->lower = (int)wParam;
      d->upper = (int)lParam;
      d->pos = clampPos(d, d->pos);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *(int *)wParam = d->lower;
      if (lParam) *(int *)lParam = d->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      readBuddy(hwnd, d);
      int old = d->pos;
      d->pos = clampPos(d, msg == UDM_SETPOS ? (int)(short)LOWORD(lParam) : (int)lParam);
      writeBuddy(hwnd, d);
      return msg == UDM_SETPOS ? (LRESULT)(WORD)old : (LRESULT)old;
    }
    case UDM_GETPOS: {
      bool ok = readBuddy(hwnd, d);
      return MAKELONG((WORD)d->pos, ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok = readBuddy(hwnd, d);
      if (lParam) *(BOOL *)lParam = ok ? FALSE : TRUE;
      return d->pos;
    }
    case UDM_SETBUDDY: return (LRESULT)setBuddy(hwnd, d, (HWND)wParam);
    case UDM_GETBUDDY: return (LRESULT)d->buddy;
    case UDM_SETACCEL: {
      if (!wParam || !lParam) return FALSE;
      const UDACCEL *a = (const UDACCEL *)lParam;
      d->accels.assign(a, a + std::min<WPARAM>(wParam, 64));
      return TRUE;
    }
    case UDM_GETACCEL: {
      size_t n = std::min<size_t>(wParam, d->accels.size());
      if (lParam) std::copy_n(d->accels.data(), n, (UDACCEL *)lParam);
      return (LRESULT)d->accels.size();
    }
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      int old = d->base;
      d->base = (int)wParam;
      writeBuddy(hwnd, d);
      return old;
    }
    case UDM_GETBASE: return d->base;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace comctl
