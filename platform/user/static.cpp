// Static controls (text, frames, icons, bitmaps, owner-drawn) and the
// scroll bar, which keeps its range and position only.
#include "user_internal.h"

namespace user {
namespace {

// Per-window state of a static control; it is created at WM_NCCREATE, kept in the window's control
// slot and found again by dynamic_cast on each message.
struct StaticData : ControlData {
  HANDLE image = nullptr;
  WPARAM imageType = IMAGE_BITMAP;
  WORD iconOrdinal = 0;  // the resource number a template named
};

struct ScrollData : ControlData {
  int min = 0, max = 100, pos = 0;
};

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) {
    auto d = std::make_unique<StaticData>();
    const CREATESTRUCTW *cs = (const CREATESTRUCTW *)lParam;
    // A title given as an ordinal arrives as 0xFFFF followed by the number, and only that number
    // is kept.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] == 0xFFFF)
      d->iconOrdinal = cs->lpszName[1];
    // SS_ICON starts as IMAGE_ICON and every other type as IMAGE_BITMAP, which decides what the
    // get messages return before any image is set.
    d->imageType = (w->style & SS_TYPEMASK) == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
    w->control = std::move(d);
  }
  StaticData *d = dynamic_cast<StaticData *>(w->control.get());
  // Messages that arrive before WM_NCCREATE, or for a window whose control data is of another
  // kind, go to the default procedure.
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE: {
      // Types above IMAGE_ENHMETAFILE are refused and the current image stays.
      if (wParam > IMAGE_ENHMETAFILE) return 0;
      // The previous handle is returned only when its type matches the new one, so setting a
      // bitmap over an icon returns null.
      HANDLE old = d->imageType == wParam ? d->image : nullptr;
      d->image = (HANDLE)lParam;
      d->imageType = wParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return (LRESULT)old;
    }
    case STM_GETIMAGE: return d->imageType == wParam ? (LRESULT)d->image : 0;
    case STM_SETICON: {
      HANDLE old = d->imageType == IMAGE_ICON ? d->image : nullptr;
      d->image = (HANDLE)wParam;
      d->imageType = IMAGE_ICON;
      InvalidateRect(hwnd, nullptr, TRUE);
      return (LRESULT)old;
    }
    case STM_GETICON: return d->imageType == IMAGE_ICON ? (LRESULT)d->image : 0;
    case WM_LBUTTONDOWN:
      if (w->style & SS_NOTIFY) notifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) notifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (w->style & SS_NOTIFY) notifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    // Falls through to the default procedure so the text is still stored after the repaint is
    // requested.
    case WM_SETTEXT: InvalidateRect(hwnd, nullptr, TRUE); break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // Only owner-drawn statics draw anything: the parent gets WM_DRAWITEM for the whole client
      // rectangle, and other types just validate the update region.
      if ((w->style & SS_TYPEMASK) == SS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = (UINT)w->id;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        GetClientRect(hwnd, &dis.rcItem);
        SendMessageW(w->parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<ScrollData>();
  ScrollData *d = dynamic_cast<ScrollData *>(w->control.get());
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case SBM_SETRANGE:
      d->min = (int)wParam;
      d->max = (int)lParam;
      // The current position is clamped into the new range, so 80 with range 0..50 becomes 50.
      d->pos = d->pos < d->min ? d->min : d->pos > d->max ? d->max : d->pos;
      return 0;
    case SBM_GETRANGE:
      // Either output pointer may be null and is then skipped.
      if (wParam) *(int *)wParam = d->min;
      if (lParam) *(int *)lParam = d->max;
      return 0;
    case SBM_SETPOS: {
      int old = d->pos;
      int p = (int)wParam;
      // With range 0..100 a request of 150 stores 100, and the position from before the call is
      // returned.
      d->pos = p < d->min ? d->min : p > d->max ? d->max : p;
      return old;
    }
    case SBM_GETPOS: return d->pos;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace user
