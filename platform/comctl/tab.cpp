// Tab controls: items with text, image and lParam in one row (in as many
// rows as they need under TCS_MULTILINE), the current
// selection and focus, and the user's change of tab: TCN_SELCHANGING (which
// the parent refuses with a nonzero answer) and TCN_SELCHANGE. Selection by
// program (TCM_SETCURSEL) sends nothing.
#include <algorithm>
#include <vector>

#include "comctl_internal.h"

namespace comctl {
namespace {

struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct TabData : user::ControlData {
  std::vector<TabItem> items;
  int cur = -1;
  int focus = -1;
  HWND tooltips = nullptr;
  HIMAGELIST images = nullptr;
  int fixedWidth = 0, fixedHeight = 0;
};

// The point size of the font a tab's text is drawn in: that of the dialog
// at the top of its chain of child windows (8, the system dialog font's,
// when that names none).
int fontPoints(HWND hwnd) {
  HWND top = hwnd;
  for (HWND up; (GetWindowLongW(top, GWL_STYLE) & WS_CHILD) && (up = GetParent(top));) top = up;
  const user::DialogData *dd = user::dialogOf(top);
  return dd && !dd->face.empty() && dd->pointSize ? dd->pointSize : 8;
}

// A tab is as wide as its text with six pixels on each side. The text's
// deterministic width is made for the 8-point system dialog font; in a
// dialog with a larger font it grows by the same ratio, so that the text
// drawn there fits.
int tabWidth(const TabData *d, int index, int points) {
  if (d->fixedWidth) return d->fixedWidth;
  const int text = textWidth(d->items[index].text);
  return (points > 8 ? MulDiv(text, points, 8) : text) + 12;
}
int tabHeight(const TabData *d) { return d->fixedHeight ? d->fixedHeight : kTabHeight; }

// Where the tabs stand in a control `width` pixels wide. In one row unless
// TCS_MULTILINE; then a tab that would pass the right edge starts a new row,
// and with more than one row each row is stretched to the full width (unless
// TCS_RAGGEDRIGHT). The row holding the selected tab is drawn next to the
// display area, the others above it in their order.
struct TabLayout {
  std::vector<RECT> rects;
  int rows = 1;
};
TabLayout layoutTabs(const TabData *d, DWORD style, int width, int points) {
  TabLayout l;
  const int count = (int)d->items.size(), height = tabHeight(d);
  const int right = std::max(width - 2, 2);
  std::vector<int> rowOf((size_t)count, 0), left((size_t)count, 0), widths((size_t)count, 0);
  int x = 2, row = 0;
  for (int i = 0; i < count; ++i) {
    widths[(size_t)i] = tabWidth(d, i, points);
    if ((style & TCS_MULTILINE) && x > 2 && x + widths[(size_t)i] > right) {
      ++row;
      x = 2;
    }
    rowOf[(size_t)i] = row;
    left[(size_t)i] = x;
    x += widths[(size_t)i];
  }
  l.rows = count ? row + 1 : 1;
  if (l.rows > 1 && !(style & TCS_RAGGEDRIGHT)) {
    for (int r = 0; r < l.rows; ++r) {
      int first = -1, last = -1;
      for (int i = 0; i < count; ++i)
        if (rowOf[(size_t)i] == r) {
          if (first < 0) first = i;
          last = i;
        }
      if (first < 0) continue;
      const int used = left[(size_t)last] + widths[(size_t)last] - 2, extra = std::max(0, right - 2 - used);
      const int n = last - first + 1;
      int shift = 0;
      for (int i = first; i <= last; ++i) {
        const int add = extra / n + (i - first < extra % n ? 1 : 0);
        left[(size_t)i] += shift;
        widths[(size_t)i] += add;
        shift += add;
      }
    }
  }
  const int selRow = d->cur >= 0 && d->cur < count ? rowOf[(size_t)d->cur] : 0;
  for (int i = 0; i < count; ++i) {
    const int shown = (rowOf[(size_t)i] - selRow - 1 + 2 * l.rows) % l.rows;  // the selected row last
    const int top = 2 + shown * height;
    l.rects.push_back(RECT{left[(size_t)i], top, left[(size_t)i] + widths[(size_t)i], top + height});
  }
  return l;
}

int controlWidth(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc.right;
}

RECT itemRect(HWND hwnd, const TabData *d, int index) {
  return layoutTabs(d, GetWindowLongW(hwnd, GWL_STYLE), controlWidth(hwnd), fontPoints(hwnd)).rects[(size_t)index];
}

int hitTest(HWND hwnd, const TabData *d, POINT pt) {
  const TabLayout l = layoutTabs(d, GetWindowLongW(hwnd, GWL_STYLE), controlWidth(hwnd), fontPoints(hwnd));
  for (int i = 0; i < (int)l.rects.size(); ++i)
    if (PtInRect(&l.rects[(size_t)i], pt)) return i;
  return -1;
}

// The user's change to tab `index`; false when the parent refused it.
bool userSelect(HWND hwnd, int index) {
  TabData *d = user::controlOf<TabData>(hwnd);
  if (!d || index < 0 || index >= (int)d->items.size() || index == d->cur) return false;
  NMHDR nm{};
  if (sendNotify(hwnd, &nm, TCN_SELCHANGING)) return false;
  d = user::controlOf<TabData>(hwnd);
  if (!d || index >= (int)d->items.size()) return false;
  d->cur = d->focus = index;
  InvalidateRect(hwnd, nullptr, FALSE);
  NMHDR nm2{};
  sendNotify(hwnd, &nm2, TCN_SELCHANGE);
  return true;
}

void fillItem(const TabItem &it, TCITEMW *out) {
  if (out->mask & TCIF_TEXT) copyText(it.text, out->pszText, out->cchTextMax);
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
}

void takeItem(const TCITEMW *in, TabItem *it) {
  if (in->mask & TCIF_TEXT) it->text = textOf(in->pszText);
  if (in->mask & TCIF_IMAGE) it->image = in->iImage;
  if (in->mask & TCIF_PARAM) it->param = in->lParam;
  if (in->mask & TCIF_STATE) it->state = (it->state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

// One tab: a raised frame open at the bottom, its image and its text.
void paintTabItem(HDC dc, const TabData *d, const TabItem &it, RECT r, bool enabled) {
  DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_MIDDLE | BF_ADJUST);
  RECT label = {r.left + 4, r.top, r.right - 4, r.bottom};
  int cx = 0, cy = 0;
  if (d->images && it.image >= 0 && ImageList_GetIconSize(d->images, &cx, &cy)) {
    ImageList_Draw(d->images, it.image, dc, label.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
    label.left += cx + 2;
  }
  user::drawText(dc, it.text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                 user::sysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

}  // namespace

// The tabs in their row above a raised frame around the display area; the
// selected tab stands out two pixels on each side and merges with the frame.
void PaintTab(HDC dc, const std::shared_ptr<user::Wnd> &w, const RECT &rc) {
  const TabData *d = user::controlOf<TabData>(w->handle);
  if (!d) return;
  user::fill(dc, rc, COLOR_BTNFACE);
  bool enabled = IsWindowEnabled(w->handle);
  const TabLayout l = layoutTabs(d, w->style, rc.right, fontPoints(w->handle));
  RECT body = {0, 2 + l.rows * tabHeight(d), rc.right, rc.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  for (int i = 0; i < (int)d->items.size(); ++i)
    if (i != d->cur) paintTabItem(dc, d, d->items[i], l.rects[(size_t)i], enabled);
  if (d->cur < 0 || d->cur >= (int)d->items.size()) return;
  RECT r = l.rects[(size_t)d->cur];
  r.left -= 2;
  r.right += 2;
  r.top -= 2;
  r.bottom += 2;  // over the frame's top edge
  paintTabItem(dc, d, d->items[d->cur], r, enabled);
  if (GetFocus() == w->handle) {
    RECT f = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    DrawFocusRect(dc, &f);
  }
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<user::Wnd> w = user::peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<TabData>();
  TabData *d = user::controlOf<TabData>(hwnd);
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  int count = (int)d->items.size();
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      int i = hitTest(hwnd, d, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (i >= 0) {
        if (!(w->style & TCS_FOCUSNEVER)) SetFocus(hwnd);
        userSelect(hwnd, i);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      NMTCKEYDOWN nm{};
      nm.wVKey = (WORD)wParam;
      nm.flags = (UINT)HIWORD(lParam);
      sendNotify(hwnd, &nm.hdr, TCN_KEYDOWN);
      d = user::controlOf<TabData>(hwnd);
      if (!d) return 0;
      if (wParam == VK_LEFT && d->cur > 0) userSelect(hwnd, d->cur - 1);
      else if (wParam == VK_RIGHT && d->cur + 1 < (int)d->items.size()) userSelect(hwnd, d->cur + 1);
      return 0;
    }
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      const TCITEMW *in = (const TCITEMW *)lParam;
      if (!in) return -1;
      int at = std::clamp((int)wParam, 0, count);
      TabItem it;
      takeItem(in, &it);
      d->items.insert(d->items.begin() + at, it);
      if (d->cur < 0) d->cur = 0;
      else if (at <= d->cur) ++d->cur;
      if (d->focus >= at) ++d->focus;
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      if ((int)wParam < 0 || (int)wParam >= count || !lParam) return FALSE;
      if (msg == TCM_SETITEMW) takeItem((const TCITEMW *)lParam, &d->items[wParam]);
      else fillItem(d->items[wParam], (TCITEMW *)lParam);
      return TRUE;
    }
    case TCM_DELETEITEM: {
      if ((int)wParam < 0 || (int)wParam >= count) return FALSE;
      d->items.erase(d->items.begin() + wParam);
      if (d->cur == (int)wParam) d->cur = -1;
      else if (d->cur > (int)wParam) --d->cur;
      if (d->focus >= (int)wParam) d->focus = d->cur;
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      d->items.clear();
      d->cur = d->focus = -1;
      return TRUE;
    case TCM_GETCURSEL: return d->cur;
    case TCM_SETCURSEL: {
      if ((int)wParam < 0 || (int)wParam >= count) return -1;
      int old = d->cur;
      d->cur = d->focus = (int)wParam;
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case TCM_GETCURFOCUS: return d->focus;
    case TCM_SETCURFOCUS:
      if ((int)wParam >= 0 && (int)wParam < count) {
        if (w->style & TCS_BUTTONS) d->focus = (int)wParam;
        else userSelect(hwnd, (int)wParam);
      }
      return 0;
    case TCM_GETITEMRECT:
      if ((int)wParam < 0 || (int)wParam >= count || !lParam) return FALSE;
      *(RECT *)lParam = itemRect(hwnd, d, (int)wParam);
      return TRUE;
    case TCM_HITTEST: {
      TCHITTESTINFO *hi = (TCHITTESTINFO *)lParam;
      if (!hi) return -1;
      int i = hitTest(hwnd, d, hi->pt);
      hi->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return i;
    }
    case TCM_ADJUSTRECT: {
      RECT *r = (RECT *)lParam;
      if (!r) return 0;
      // The rows the tabs take at the window's width.
      const int width = wParam ? (r->right - r->left) + 8 : r->right - r->left;
      const int top = 4 + layoutTabs(d, w->style, width, fontPoints(hwnd)).rows * tabHeight(d) + 2;
      if (wParam) {  // from a display area to the window rectangle
        r->left -= 4;
        r->right += 4;
        r->top -= top;
        r->bottom += 4;
      } else {
        r->left += 4;
        r->right -= 4;
        r->top += top;
        r->bottom -= 4;
      }
      return 0;
    }
    case TCM_SETITEMSIZE: {
      RECT first = count ? itemRect(hwnd, d, 0) : RECT{0, 0, 0, kTabHeight};
      LRESULT old = MAKELONG(first.right - first.left, first.bottom - first.top);
      if (w->style & TCS_FIXEDWIDTH) d->fixedWidth = LOWORD(lParam);
      if (HIWORD(lParam)) d->fixedHeight = HIWORD(lParam);
      return old;
    }
    case TCM_GETROWCOUNT: return count ? layoutTabs(d, w->style, controlWidth(hwnd), fontPoints(hwnd)).rows : 0;
    case TCM_GETTOOLTIPS: return (LRESULT)d->tooltips;
    case TCM_SETTOOLTIPS: d->tooltips = (HWND)wParam; return 0;
    case TCM_GETIMAGELIST: return (LRESULT)d->images;
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = d->images;
      d->images = (HIMAGELIST)lParam;
      return (LRESULT)old;
    }
    case TCM_SETITEMEXTRA: return count ? FALSE : TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace comctl
