// Tooltip controls. Nothing is ever shown: the tools (a rectangle of a
// window, or a whole window with TTF_IDISHWND), their texts, the delays, the
// maximum width and the tracking state are kept, answered to the tooltip's
// messages and readable by tests (Standin_UiGetTooltipState).
#include <algorithm>
#include <vector>

#include "comctl_internal.h"
#include "standin/ui_common.h"

namespace comctl {
namespace {

// A tool is found by its hwnd and uId pair. When its text is LPSTR_TEXTCALLBACKW, callback is set
// and text stays empty.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  bool callback = false;
  std::u16string text;
  LPARAM param = 0;
};

// maxWidth -1 means no width was set. The delays start at 500, 5000 and 100 ms, the same values a
// negative delay restores.
struct TooltipData : user::ControlData {
  std::vector<Tool> tools;
  int maxWidth = -1;
  int initial = 500, autopop = 5000, reshow = 100;
  bool active = true;
  bool tracking = false;
  HWND trackHwnd = nullptr;
  UINT_PTR trackId = 0;
  POINT trackPos{};
};

// The longest text TTM_GETTOOLINFOW and TTM_GETTEXTW (without a size) copy.
constexpr int kDefaultTextMax = 80;

// The text comes in one of three forms: the callback marker, a string resource id loaded from
// hinst, or a pointer to a string, which is copied. A missing resource gives an empty text.
std::u16string toolText(const TOOLINFOW *ti, bool *callback) {
  *callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
  if (*callback || !ti->lpszText) return u"";
  if (IS_INTRESOURCE(ti->lpszText)) {
    LPCWSTR res = nullptr;
    // With a buffer length of 0, LoadStringW stores a read-only pointer into the resource in res
    // and returns the length. The resource is not null-terminated, so n bounds the copy.
    int n = LoadStringW(ti->hinst, (UINT)(ULONG_PTR)ti->lpszText, (LPWSTR)&res, 0);
    return res && n > 0 ? std::u16string(res, (size_t)n) : std::u16string();
  }
  return textOf(ti->lpszText);
}

Tool *findTool(TooltipData *d, const TOOLINFOW *ti) {
  // A record smaller than the first version finds nothing, so every message that looks up a tool
  // ignores it.
  if (!ti || ti->cbSize < TTTOOLINFOW_V1_SIZE) return nullptr;
  for (Tool &t : d->tools)
    if (t.hwnd == ti->hwnd && t.id == ti->uId) return &t;
  return nullptr;
}

// Text is copied only into a caller's real buffer, not null and not a resource id, and is cut to
// textMax. lParam is written only when the caller's record is large enough to hold it.
void fillInfo(const Tool &t, TOOLINFOW *out, int textMax) {
  out->uFlags = t.flags;
  out->hwnd = t.hwnd;
  out->uId = t.id;
  out->rect = t.rect;
  out->hinst = t.hinst;
  if (t.callback) out->lpszText = LPSTR_TEXTCALLBACKW;
  else if (out->lpszText && !IS_INTRESOURCE(out->lpszText)) copyText(t.text, out->lpszText, textMax);
  if (out->cbSize >= TTTOOLINFOW_V2_SIZE) out->lParam = t.param;
}

void takeInfo(const TOOLINFOW *in, Tool *t) {
  t->flags = in->uFlags;
  t->hwnd = in->hwnd;
  t->id = in->uId;
  t->rect = in->rect;
  t->hinst = in->hinst;
  t->text = toolText(in, &t->callback);
  // A record too small for lParam leaves the tool's earlier value in place.
  if (in->cbSize >= TTTOOLINFOW_V2_SIZE) t->param = in->lParam;
}

}  // namespace

void PaintTooltip(HDC, const std::shared_ptr<user::Wnd> &, const RECT &) {}

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<user::Wnd> w = user::peekWnd(hwnd);
  if (!w) return 0;
  // The control data is made at WM_NCCREATE. Until then controlOf finds none, and messages go to
  // DefWindowProcW.
  if (msg == WM_NCCREATE) w->control = std::make_unique<TooltipData>();
  TooltipData *d = user::controlOf<TooltipData>(hwnd);
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const TOOLINFOW *ti = (const TOOLINFOW *)lParam;
  switch (msg) {
    case TTM_ADDTOOLW: {
      if (!ti || ti->cbSize < TTTOOLINFOW_V1_SIZE) return FALSE;
      Tool t;
      takeInfo(ti, &t);
      // Adding a tool whose hwnd and uId are already present replaces it, so no pair is ever
      // stored twice.
      if (Tool *old = findTool(d, ti)) *old = t;
      else d->tools.push_back(t);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      Tool *t = findTool(d, ti);
      if (t) d->tools.erase(d->tools.begin() + (t - d->tools.data()));
      return 0;
    }
    case TTM_SETTOOLINFOW:
      if (Tool *t = findTool(d, ti)) takeInfo(ti, t);
      return 0;
    case TTM_GETTOOLINFOW: {
      Tool *t = findTool(d, ti);
      if (!t) return FALSE;
      fillInfo(*t, (TOOLINFOW *)lParam, kDefaultTextMax);
      return TRUE;
    }
    case TTM_NEWTOOLRECTW:
      if (Tool *t = findTool(d, ti)) t->rect = ti->rect;
      return 0;
    case TTM_UPDATETIPTEXTW:
      if (Tool *t = findTool(d, ti)) {
        t->text = toolText(ti, &t->callback);
        // A null hinst keeps the one given earlier.
        if (ti->hinst) t->hinst = ti->hinst;
      }
      return 0;
    case TTM_GETTEXTW: {
      Tool *t = findTool(d, ti);
      TOOLINFOW *out = (TOOLINFOW *)lParam;
      if (!out || !out->lpszText || IS_INTRESOURCE(out->lpszText)) return 0;
      if (!t) {
        out->lpszText[0] = 0;
        return 0;
      }
      // wParam is the buffer's size in characters. Zero means 80.
      copyText(t->text, out->lpszText, wParam ? (int)wParam : kDefaultTextMax);
      return 0;
    }
    case TTM_GETTOOLCOUNT: return (LRESULT)d->tools.size();
    case TTM_ENUMTOOLSW:
      // An index past the last tool answers FALSE.
      if (wParam >= d->tools.size() || !lParam) return FALSE;
      fillInfo(d->tools[wParam], (TOOLINFOW *)lParam, kDefaultTextMax);
      return TRUE;
    case TTM_ACTIVATE: d->active = wParam != 0; return 0;
    case TTM_TRACKACTIVATE:
      if (wParam) {
        if (!ti) return 0;
        d->tracking = true;
        d->trackHwnd = ti->hwnd;
        d->trackId = ti->uId;
      } else {
        d->tracking = false;
      }
      return 0;
    case TTM_TRACKPOSITION:
      d->trackPos = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      int old = d->maxWidth;
      d->maxWidth = (int)lParam;
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return d->maxWidth;
    case TTM_SETDELAYTIME: {
      // The low word is read as signed, so a negative value restores the default. For example,
      // TTDT_AUTOMATIC with 400 gives initial 400, autopop 4000 and reshow 80.
      int t = (int)(short)LOWORD(lParam);
      switch (wParam) {
        case TTDT_AUTOMATIC:
          if (t < 0) t = 500;
          d->initial = t;
          d->autopop = t * 10;
          d->reshow = t / 5;
          break;
        case TTDT_INITIAL: d->initial = t < 0 ? 500 : t; break;
        case TTDT_AUTOPOP: d->autopop = t < 0 ? 5000 : t; break;
        case TTDT_RESHOW: d->reshow = t < 0 ? 100 : t; break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
        case TTDT_INITIAL: return d->initial;
        case TTDT_AUTOPOP: return d->autopop;
        case TTDT_RESHOW: return d->reshow;
      }
      return 0;
    case TTM_POP:
    case TTM_UPDATE:
    case TTM_RELAYEVENT: return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace comctl

// Returns FALSE for a window without tooltip data. Only the activation and tracking state is
// reported.
WINAPI_EXPORT BOOL Standin_UiGetTooltipState(HWND tooltip, UI_TOOLTIP_STATE *state) {
  comctl::TooltipData *d = user::controlOf<comctl::TooltipData>(tooltip);
  if (!d || !state) return FALSE;
  state->active = d->active;
  state->tracking = d->tracking;
  state->trackHwnd = d->trackHwnd;
  state->trackId = d->trackId;
  state->trackPos = d->trackPos;
  return TRUE;
}
