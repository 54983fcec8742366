// Trackbars (range, position, line and page size, tick marks; the keyboard
// and mouse moves report to the parent with WM_HSCROLL or, for TBS_VERT,
// WM_VSCROLL) and progress bars (range, position, step, colours).
#include <algorithm>
#include <vector>

#include "comctl_internal.h"

namespace comctl {
namespace {

struct TrackbarData : user::ControlData {
  int min = 0, max = 100, pos = 0;
  int line = 1, page = 20, ticFreq = 1;
  std::vector<int> tics;
  bool pressed = false;
};

struct ProgressData : user::ControlData {
  int min = 0, max = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};

void scrollParent(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  UINT msg = (GetWindowLongW(hwnd, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  WORD high = (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) ? (WORD)pos : 0;
  SendMessageW(parent, msg, MAKEWPARAM(code, high), (LPARAM)hwnd);
}

// Moves the thumb as a user's request `code` does and tells the parent.
void userMove(HWND hwnd, TrackbarData *d, int code) {
  long long p = d->pos;
  switch (code) {
    case TB_LINEUP: p -= d->line; break;
    case TB_LINEDOWN: p += d->line; break;
    case TB_PAGEUP: p -= d->page; break;
    case TB_PAGEDOWN: p += d->page; break;
    case TB_TOP: p = d->min; break;
    case TB_BOTTOM: p = d->max; break;
  }
  d->pos = (int)std::clamp<long long>(p, d->min, d->max);
  InvalidateRect(hwnd, nullptr, FALSE);
  scrollParent(hwnd, code, d->pos);
}

// Where a value of the range stands along a control `length` pixels long:
// the range spans the channel from 8 pixels in from either end.
int pixelAt(const TrackbarData *d, long long value, int length) {
  int span = length - 16;
  if (d->max <= d->min || span <= 0) return 8;
  return 8 + (int)((value - d->min) * span / ((long long)d->max - d->min));
}

// The thumb's centre along the channel.
int thumbAt(HWND hwnd, const TrackbarData *d) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool vert = (GetWindowLongW(hwnd, GWL_STYLE) & TBS_VERT) != 0;
  return pixelAt(d, d->pos, vert ? rc.bottom : rc.right);
}

int numTics(HWND hwnd, const TrackbarData *d) {
  DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
  if (style & TBS_NOTICKS) return 0;
  if ((style & TBS_AUTOTICKS) && d->ticFreq > 0 && d->max > d->min) return 2 + (int)(((long long)d->max - d->min - 1) / d->ticFreq);
  return 2 + (int)d->tics.size();
}

// The tick values: both ends, then every ticFreq from the start with
// TBS_AUTOTICKS (at most one a pixel of the `pixels` the range spans) or the
// ticks set one by one.
std::vector<int> ticValues(DWORD style, const TrackbarData *d, int pixels) {
  std::vector<int> v;
  if (style & TBS_NOTICKS) return v;
  v.push_back(d->min);
  if (d->max > d->min) v.push_back(d->max);
  if ((style & TBS_AUTOTICKS) && d->ticFreq > 0) {
    // Ticks closer than a pixel make one solid row: a step of the range
    // per pixel draws the same.
    long long step = d->ticFreq, span = (long long)d->max - d->min;
    if (pixels > 0 && span / step > pixels) step = (span + pixels - 1) / pixels;
    for (long long t = (long long)d->min + step; t < d->max; t += step) v.push_back((int)t);
  } else {
    for (int t : d->tics)
      if (t > d->min && t < d->max) v.push_back(t);
  }
  return v;
}

}  // namespace

// A sunken channel along the control, tick marks below it (TBS_TOP: above;
// TBS_BOTH: on both sides) and a raised thumb at the position. A vertical
// trackbar is the same turned: ticks at the right (TBS_LEFT: at the left).
void PaintTrackbar(HDC dc, const std::shared_ptr<user::Wnd> &w, const RECT &rc) {
  const TrackbarData *d = user::controlOf<TrackbarData>(w->handle);
  if (!d) return;
  DWORD style = w->style;
  bool vert = (style & TBS_VERT) != 0;
  int length = vert ? rc.bottom : rc.right, across = vert ? rc.right : rc.bottom;
  // Rectangles given along and across the channel.
  auto place = [&](int a0, int c0, int a1, int c1) { return vert ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1}; };
  constexpr int kTick = 4, kThumbAcross = 20, kThumbHalf = 5;
  bool ticks = !(style & TBS_NOTICKS);
  bool before = ticks && (style & (TBS_TOP | TBS_BOTH)), after = ticks && (!(style & TBS_TOP) || (style & TBS_BOTH));
  int thumb0 = 2 + (before ? kTick + 2 : 0);
  int thumb1 = std::max(thumb0 + 4, std::min(thumb0 + kThumbAcross, across - 2 - (after ? kTick + 2 : 0)));
  int mid = (thumb0 + thumb1) / 2;
  RECT channel = place(4, mid - 2, length - 4, mid + 2);
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  COLORREF tickColor = user::sysColor(COLOR_BTNTEXT);
  for (int v : ticValues(style, d, std::max(1, length - 16))) {
    int at = pixelAt(d, v, length);
    if (before) {
      RECT t = place(at, thumb0 - 2 - kTick, at + 1, thumb0 - 2);
      user::fillColor(dc, t, tickColor);
    }
    if (after) {
      RECT t = place(at, thumb1 + 2, at + 1, thumb1 + 2 + kTick);
      user::fillColor(dc, t, tickColor);
    }
  }
  if (!(style & TBS_NOTHUMB)) {
    int at = thumbAt(w->handle, d);
    RECT thumb = place(at - kThumbHalf, thumb0, at + kThumbHalf + 1, thumb1);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
  if (GetFocus() == w->handle) DrawFocusRect(dc, &rc);
}

// A sunken frame and the part of the range up to the position in the bar
// colour: one piece with PBS_SMOOTH, otherwise blocks; from the bottom up with
// PBS_VERTICAL.
void PaintProgress(HDC dc, const std::shared_ptr<user::Wnd> &w, const RECT &rc) {
  const ProgressData *d = user::controlOf<ProgressData>(w->handle);
  if (!d) return;
  if (d->back == CLR_DEFAULT) user::fill(dc, rc, COLOR_BTNFACE);
  else user::fillColor(dc, rc, d->back & 0xFFFFFF);
  RECT in = rc;
  DrawEdge(dc, &in, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  InflateRect(&in, -1, -1);
  bool vert = (w->style & PBS_VERTICAL) != 0;
  int length = vert ? in.bottom - in.top : in.right - in.left;
  int across = vert ? in.right - in.left : in.bottom - in.top;
  if (length <= 0 || across <= 0 || d->max <= d->min) return;
  int filled = (int)(((long long)d->pos - d->min) * length / ((long long)d->max - d->min));
  COLORREF bar = d->bar == CLR_DEFAULT ? user::sysColor(COLOR_HIGHLIGHT) : d->bar & 0xFFFFFF;
  // A piece [a0, a1) along the bar, counted from its start.
  auto piece = [&](int a0, int a1) {
    RECT r = vert ? RECT{in.left, in.bottom - a1, in.right, in.bottom - a0} : RECT{in.left + a0, in.top, in.left + a1, in.bottom};
    user::fillColor(dc, r, bar);
  };
  if (w->style & PBS_SMOOTH) {
    piece(0, filled);
    return;
  }
  int block = std::max(2, across * 2 / 3);
  for (int a = 0; a < filled; a += block + 2) piece(a, std::min(a + block, length));
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<user::Wnd> w = user::peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<TrackbarData>();
  TrackbarData *d = user::controlOf<TrackbarData>(hwnd);
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      int code = -1;
      switch (wParam) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; break;
        case VK_PRIOR: code = TB_PAGEUP; break;
        case VK_NEXT: code = TB_PAGEDOWN; break;
        case VK_HOME: code = TB_TOP; break;
        case VK_END: code = TB_BOTTOM; break;
      }
      if (code < 0) return DefWindowProcW(hwnd, msg, wParam, lParam);
      userMove(hwnd, d, code);
      return 0;
    }
    case WM_KEYUP:
      switch (wParam) {
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
          scrollParent(hwnd, TB_ENDTRACK, d->pos);
          return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      SetFocus(hwnd);
      int at = (w->style & TBS_VERT) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      int thumb = thumbAt(hwnd, d);
      d->pressed = true;
      if (at < thumb - 5) userMove(hwnd, d, TB_PAGEUP);
      else if (at > thumb + 5) userMove(hwnd, d, TB_PAGEDOWN);
      return 0;
    }
    case WM_LBUTTONUP:
      if (d->pressed) {
        d->pressed = false;
        scrollParent(hwnd, TB_ENDTRACK, d->pos);
      }
      return 0;
    case TBM_GETPOS: return d->pos;
    case TBM_GETRANGEMIN: return d->min;
    case TBM_GETRANGEMAX: return d->max;
    case TBM_SETPOS:
    case TBM_SETPOSNOTIFY:
      d->pos = std::clamp((int)lParam, d->min, std::max(d->min, d->max));
      if (msg == TBM_SETPOSNOTIFY) scrollParent(hwnd, TB_THUMBPOSITION, d->pos);
      return 0;
    case TBM_SETRANGE:
      d->min = (short)LOWORD(lParam);
      d->max = (short)HIWORD(lParam);
      d->pos = std::clamp(d->pos, d->min, std::max(d->min, d->max));
      return 0;
    case TBM_SETRANGEMIN:
      d->min = (int)lParam;
      d->pos = std::clamp(d->pos, d->min, std::max(d->min, d->max));
      return 0;
    case TBM_SETRANGEMAX:
      d->max = (int)lParam;
      d->pos = std::clamp(d->pos, d->min, std::max(d->min, d->max));
      return 0;
    case TBM_SETTIC:
      if ((int)lParam <= d->min || (int)lParam >= d->max) return FALSE;
      d->tics.push_back((int)lParam);
      std::sort(d->tics.begin(), d->tics.end());
      return TRUE;
    case TBM_GETTIC: return wParam < d->tics.size() ? d->tics[wParam] : -1;
    case TBM_CLEARTICS: d->tics.clear(); return 0;
    case TBM_GETNUMTICS: return numTics(hwnd, d);
    case TBM_SETTICFREQ: d->ticFreq = (int)wParam; return 0;
    case TBM_SETPAGESIZE: {
      int old = d->page;
      d->page = (int)lParam;
      return old;
    }
    case TBM_GETPAGESIZE: return d->page;
    case TBM_SETLINESIZE: {
      int old = d->line;
      d->line = (int)lParam;
      return old;
    }
    case TBM_GETLINESIZE: return d->line;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<user::Wnd> w = user::peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<ProgressData>();
  ProgressData *d = user::controlOf<ProgressData>(hwnd);
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  auto clampPos = [&](long long v) { return (int)std::clamp<long long>(v, d->min, std::max(d->min, d->max)); };
  switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG((WORD)d->min, (WORD)d->max);
      d->min = msg == PBM_SETRANGE ? (int)LOWORD(lParam) : (int)wParam;
      d->max = msg == PBM_SETRANGE ? (int)HIWORD(lParam) : (int)lParam;
      d->pos = clampPos(d->pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE:
      if (lParam) *(PBRANGE *)lParam = PBRANGE{d->min, d->max};
      return wParam ? d->min : d->max;
    case PBM_SETPOS: {
      int old = d->pos;
      d->pos = clampPos((int)wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_DELTAPOS: {
      int old = d->pos;
      d->pos = clampPos((long long)d->pos + (int)wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETPOS: return d->pos;
    case PBM_SETSTEP: {
      int old = d->step;
      d->step = (int)wParam;
      return old;
    }
    case PBM_GETSTEP: return d->step;
    case PBM_STEPIT: {
      int old = d->pos;
      long long next = (long long)d->pos + d->step;
      // Past the end the bar starts over from the beginning.
      if (next > d->max) next = d->min + (next - d->max) % std::max(1LL, (long long)d->max - d->min);
      d->pos = clampPos(next);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = d->bar;
      d->bar = (COLORREF)lParam;
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETBARCOLOR: return d->bar;
    case PBM_SETBKCOLOR: {
      COLORREF old = d->back;
      d->back = (COLORREF)lParam;
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETBKCOLOR: return d->back;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace comctl
