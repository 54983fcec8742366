// List boxes, and the drop-down list of a combo box ("ComboLBox"), which is a
// list box whose owner-draw and deletion messages go to the combo box's
// parent and whose clicks go to the combo box.
//
// Items are kept in order (LBS_SORT: sorted by text, ignoring case). Only
// user input notifies (LBN_SELCHANGE and LBN_DBLCLK with LBS_NOTIFY;
// LBN_SETFOCUS and LBN_KILLFOCUS always); LB_SETCURSEL and LB_SETSEL send
// nothing. Owner-drawn list boxes measure their items at creation (fixed
// height) or as items are added (variable height); WM_DELETEITEM tells the
// owner of each removed item of an owner-drawn list box or with item data.
#include <algorithm>
#include <cstring>

#include "ui_paint.h"
#include "user_internal.h"

namespace user {

void comboListClicked(HWND combo, int index);

namespace {

struct ListData : ControlData {
  std::vector<ListItem> items;
  int cur = -1;      // the selection (single) or the caret (multiple)
  int anchor = -1;
  int top = 0;
  int pressed = -1;  // the item under a pressed mouse button
  UINT itemHeight = kTextHeight;
  std::vector<int> tabStops;
  HWND combo = nullptr;
  bool focused = false;
};

bool multiple(const std::shared_ptr<Wnd> &w) { return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool ownerDraw(const std::shared_ptr<Wnd> &w) {
  return (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
bool hasStrings(const std::shared_ptr<Wnd> &w) { return !ownerDraw(w) || (w->style & LBS_HASSTRINGS); }

// Where the list's owner-draw messages go, and as what.
HWND ownerOf(const std::shared_ptr<Wnd> &w, ListData *d, UINT *ctlType, UINT *ctlId, HWND *item) {
  if (d->combo) {
    std::shared_ptr<Wnd> c = peekWnd(d->combo);
    *ctlType = ODT_COMBOBOX;
    *ctlId = c ? (UINT)c->id : 0;
    *item = d->combo;
    return c ? c->parent : nullptr;
  }
  *ctlType = ODT_LISTBOX;
  *ctlId = (UINT)w->id;
  *item = w->handle;
  return w->parent;
}

void notify(const std::shared_ptr<Wnd> &w, ListData *d, UINT code) {
  if (d->combo) return;
  if (code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL) {
    if (!(w->style & LBS_NOTIFY)) return;
  }
  notifyParent(w->handle, code);
}

void deleteItemMessage(const std::shared_ptr<Wnd> &w, ListData *d, int index) {
  const ListItem &it = d->items[(size_t)index];
  if (!ownerDraw(w) && it.data == 0) return;
  DELETEITEMSTRUCT ds{};
  HWND owner = ownerOf(w, d, &ds.CtlType, &ds.CtlID, &ds.hwndItem);
  ds.itemID = (UINT)index;
  ds.itemData = it.data;
  if (owner) SendMessageW(owner, WM_DELETEITEM, ds.CtlID, (LPARAM)&ds);
}

void measureItem(const std::shared_ptr<Wnd> &w, ListData *d, int index, UINT *height) {
  MEASUREITEMSTRUCT mis{};
  HWND item;
  HWND owner = ownerOf(w, d, &mis.CtlType, &mis.CtlID, &item);
  mis.itemID = (UINT)index;
  RECT rc;
  GetClientRect(w->handle, &rc);
  mis.itemWidth = (UINT)rc.right;
  mis.itemHeight = kTextHeight;
  mis.itemData = index >= 0 && (size_t)index < d->items.size() ? d->items[(size_t)index].data : 0;
  if (owner) SendMessageW(owner, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
  *height = mis.itemHeight ? mis.itemHeight : kTextHeight;
}

int visibleCount(const std::shared_ptr<Wnd> &w, ListData *d) {
  RECT rc;
  GetClientRect(w->handle, &rc);
  return std::max(1, (int)(rc.bottom / (int)std::max<UINT>(d->itemHeight, 1)));
}

// The list scrolls no further than its last page: the top row is at most
// the one that shows the last row at the bottom.
int lastTop(const std::shared_ptr<Wnd> &w, ListData *d) {
  return std::max(0, (int)d->items.size() - visibleCount(w, d));
}
void clampTop(const std::shared_ptr<Wnd> &w, ListData *d) { d->top = std::clamp(d->top, 0, lastTop(w, d)); }

void ensureVisible(const std::shared_ptr<Wnd> &w, ListData *d, int index) {
  if (index < 0) return;
  int n = visibleCount(w, d);
  if (index < d->top) d->top = index;
  if (index >= d->top + n) d->top = index - n + 1;
  clampTop(w, d);
}

// Whether the list shows its vertical scroll bar: WS_VSCROLL, and more rows
// than fit (or LBS_DISABLENOSCROLL, which keeps the bar, disabled).
bool showsScrollBar(const std::shared_ptr<Wnd> &w, ListData *d) {
  if (!(w->style & WS_VSCROLL)) return false;
  return (w->style & LBS_DISABLENOSCROLL) || (int)d->items.size() > visibleCount(w, d);
}

// The user's scrolling: a line, a page, to the top or bottom, to a row.
void scrollBy(const std::shared_ptr<Wnd> &w, ListData *d, int code, int position) {
  const int n = visibleCount(w, d), last = lastTop(w, d);
  int top = d->top;
  switch (code) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= n; break;
    case SB_PAGEDOWN: top += n; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = position; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = last; break;
    default: return;
  }
  top = std::clamp(top, 0, last);
  if (top == d->top) return;
  d->top = top;
  InvalidateRect(w->handle, nullptr, FALSE);
}

// An item's text as the caller passed it: callers hand over texts that lie
// in packed records, at any address, so it is read character by character.
std::u16string textAt(LPARAM lParam) {
  std::u16string text;
  const char *p = reinterpret_cast<const char *>(lParam);
  for (char16_t ch;; p += sizeof ch) {
    memcpy(&ch, p, sizeof ch);
    if (!ch) break;
    text += ch;
  }
  return text;
}

int insertItem(const std::shared_ptr<Wnd> &w, ListData *d, int index, LPARAM lParam, bool sorted) {
  ListItem item;
  if (hasStrings(w)) {
    if (!lParam) return LB_ERR;
    item.text = textAt(lParam);
  } else {
    item.data = (ULONG_PTR)lParam;
  }
  int count = (int)d->items.size();
  if (sorted && hasStrings(w)) {
    index = count;
    for (int i = 0; i < count; ++i) {
      if (lstrcmpiW(item.text.c_str(), d->items[(size_t)i].text.c_str()) < 0) {
        index = i;
        break;
      }
    }
  } else if (index < 0) {
    index = count;
  } else if (index > count) {
    return LB_ERR;
  }
  d->items.insert(d->items.begin() + index, item);
  if (d->cur >= index) d->cur++;
  if (d->anchor >= index) d->anchor++;
  if (w->style & LBS_OWNERDRAWVARIABLE) {
    UINT h;
    measureItem(w, d, index, &h);
    if ((size_t)index < d->items.size()) d->items[(size_t)index].height = h;
  }
  InvalidateRect(w->handle, nullptr, TRUE);
  return index;
}

int findItem(const std::shared_ptr<Wnd> &w, ListData *d, int start, LPARAM lParam, bool exact) {
  int n = (int)d->items.size();
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  for (int step = 1; step <= n; ++step) {
    int i = (start + step) % n;
    const ListItem &it = d->items[(size_t)i];
    if (!hasStrings(w)) {
      if (it.data == (ULONG_PTR)lParam) return i;
      continue;
    }
    if (!lParam) return LB_ERR;
    std::u16string wanted = (LPCWSTR)lParam;
    if (exact) {
      if (lstrcmpiW(it.text.c_str(), wanted.c_str()) == 0) return i;
    } else if (it.text.size() >= wanted.size() &&
               lstrcmpiW(it.text.substr(0, wanted.size()).c_str(), wanted.c_str()) == 0) {
      return i;
    }
  }
  return LB_ERR;
}

int itemAt(const std::shared_ptr<Wnd> &w, ListData *d, int y, bool *outside) {
  RECT rc;
  GetClientRect(w->handle, &rc);
  int h = (int)std::max<UINT>(d->itemHeight, 1);
  int index = d->top + (y < 0 ? -1 : y / h);
  *outside = y < 0 || y >= rc.bottom || index >= (int)d->items.size();
  return std::clamp(index, 0, std::max(0, (int)d->items.size() - 1));
}

void paint(const std::shared_ptr<Wnd> &w, ListData *d) {
  clampTop(w, d);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  UINT ctlType, ctlId;
  HWND item;
  HWND owner = ownerOf(w, d, &ctlType, &ctlId, &item);
  if (d->combo) SendMessageW(d->combo, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)w->handle);
  else if (owner) SendMessageW(owner, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)w->handle);
  if (ownerDraw(w) && owner) {
    RECT rc;
    GetClientRect(w->handle, &rc);
    int y = 0;
    for (int i = d->top; i < (int)d->items.size() && y < rc.bottom; ++i) {
      if (!peekWnd(w->handle)) break;
      const ListItem &it = d->items[(size_t)i];
      UINT h = (w->style & LBS_OWNERDRAWVARIABLE) ? it.height : d->itemHeight;
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ctlType;
      dis.CtlID = ctlId;
      dis.itemID = (UINT)i;
      dis.itemAction = ODA_DRAWENTIRE;
      bool selected = multiple(w) ? it.selected : i == d->cur;
      dis.itemState = (selected ? ODS_SELECTED : 0) | (d->focused && i == d->cur ? ODS_FOCUS : 0) |
                      (IsWindowEnabled(w->handle) ? 0 : ODS_DISABLED);
      dis.hwndItem = item;
      dis.hDC = dc;
      dis.rcItem = RECT{0, y, rc.right, y + (LONG)h};
      dis.itemData = it.data;
      SendMessageW(owner, WM_DRAWITEM, ctlId, (LPARAM)&dis);
      y += (int)h;
    }
  }
  EndPaint(w->handle, &ps);
}

void selectByUser(const std::shared_ptr<Wnd> &w, ListData *d, int index) {
  if (index < 0 || index >= (int)d->items.size()) return;
  if (multiple(w)) {
    d->items[(size_t)index].selected = !d->items[(size_t)index].selected;
    d->cur = index;
    InvalidateRect(w->handle, nullptr, FALSE);
    notify(w, d, LBN_SELCHANGE);
    return;
  }
  if (index == d->cur) return;
  d->cur = index;
  ensureVisible(w, d, index);
  InvalidateRect(w->handle, nullptr, FALSE);
  notify(w, d, LBN_SELCHANGE);
}

}  // namespace

bool listScrollBar(HWND list, int *total, int *visible, int *top) {
  ListData *d = controlOf<ListData>(list);
  std::shared_ptr<Wnd> w = peekWnd(list);
  if (!d || !w || !showsScrollBar(w, d)) return false;
  clampTop(w, d);
  *total = (int)d->items.size();
  *visible = visibleCount(w, d);
  *top = d->top;
  return true;
}

// Selection of a combo box's list, as the combo box asks for it.
int listSetCurrent(HWND list, int index) {
  ListData *d = controlOf<ListData>(list);
  std::shared_ptr<Wnd> w = peekWnd(list);
  if (!d || !w) return LB_ERR;
  if (index < 0 || index >= (int)d->items.size()) {
    d->cur = -1;
    return LB_ERR;
  }
  d->cur = index;
  ensureVisible(w, d, index);
  return index;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) {
    auto d = std::make_unique<ListData>();
    const CREATESTRUCTW *cs = (const CREATESTRUCTW *)lParam;
    if (lowerCase(w->cls->name) == u"combolbox" && cs) d->combo = (HWND)cs->lpCreateParams;
    w->control = std::move(d);
  }
  ListData *d = dynamic_cast<ListData *>(w->control.get());
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  int count = (int)d->items.size();
  auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < count; };
  switch (msg) {
    case WM_CREATE:
      if ((w->style & LBS_OWNERDRAWFIXED) && !d->combo) measureItem(w, d, 0, &d->itemHeight);
      return 0;
    case WM_DESTROY:
      for (int i = 0; i < (int)d->items.size(); ++i) deleteItemMessage(w, d, i);
      d->items.clear();
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return insertItem(w, d, -1, lParam, (w->style & LBS_SORT) != 0);
    case LB_INSERTSTRING: return insertItem(w, d, (int)wParam, lParam, false);
    case LB_DELETESTRING: {
      if (!valid(wParam)) return LB_ERR;
      int i = (int)wParam;
      deleteItemMessage(w, d, i);
      if (!peekWnd(hwnd) || i >= (int)d->items.size()) return LB_ERR;
      d->items.erase(d->items.begin() + i);
      if (d->cur == i) d->cur = -1;
      else if (d->cur > i) d->cur--;
      if (d->anchor >= i) d->anchor--;
      clampTop(w, d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return (LRESULT)d->items.size();
    }
    case LB_RESETCONTENT:
      for (int i = 0; i < count; ++i) deleteItemMessage(w, d, i);
      d->items.clear();
      d->cur = d->anchor = -1;
      d->top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT: return count;
    case LB_GETTEXT: {
      if (!valid(wParam) || !lParam) return LB_ERR;
      const ListItem &it = d->items[wParam];
      if (!hasStrings(w)) {
        memcpy((void *)lParam, &it.data, sizeof(it.data));
        return sizeof(it.data);
      }
      std::copy_n(it.text.data(), it.text.size(), (LPWSTR)lParam);
      ((LPWSTR)lParam)[it.text.size()] = 0;
      return (LRESULT)it.text.size();
    }
    case LB_GETTEXTLEN:
      if (!valid(wParam)) return LB_ERR;
      return hasStrings(w) ? (LRESULT)d->items[wParam].text.size() : (LRESULT)sizeof(ULONG_PTR);
    case LB_SETITEMDATA:
      if (!valid(wParam)) return LB_ERR;
      d->items[wParam].data = (ULONG_PTR)lParam;
      return TRUE;
    case LB_GETITEMDATA:
      if (!valid(wParam)) return LB_ERR;
      return (LRESULT)d->items[wParam].data;
    case LB_SETCURSEL:
      if (multiple(w)) return LB_ERR;
      InvalidateRect(hwnd, nullptr, FALSE);
      return listSetCurrent(hwnd, (int)wParam);
    case LB_GETCURSEL: return d->cur >= 0 && d->cur < count ? d->cur : LB_ERR;
    case LB_SETSEL: {
      if (!multiple(w)) return LB_ERR;
      if ((int)lParam == -1) {
        for (ListItem &it : d->items) it.selected = wParam != 0;
        return 0;
      }
      if (!valid((WPARAM)lParam)) return LB_ERR;
      d->items[(size_t)lParam].selected = wParam != 0;
      d->cur = (int)lParam;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case LB_GETSEL:
      if (!valid(wParam)) return LB_ERR;
      return multiple(w) ? (d->items[wParam].selected ? 1 : 0) : ((int)wParam == d->cur ? 1 : 0);
    case LB_GETSELCOUNT: {
      if (!multiple(w)) return LB_ERR;
      return std::count_if(d->items.begin(), d->items.end(), [](const ListItem &it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multiple(w)) return LB_ERR;
      int n = 0;
      for (int i = 0; i < count && n < (int)wParam && lParam; ++i)
        if (d->items[(size_t)i].selected) ((int *)lParam)[n++] = i;
      return n;
    }
    case LB_FINDSTRING: return findItem(w, d, (int)wParam, lParam, false);
    case LB_FINDSTRINGEXACT: return findItem(w, d, (int)wParam, lParam, true);
    case LB_SELECTSTRING: {
      int i = findItem(w, d, (int)wParam, lParam, false);
      if (i < 0) return LB_ERR;
      if (multiple(w)) return LB_ERR;
      listSetCurrent(hwnd, i);
      return i;
    }
    case LB_SETTOPINDEX:
      if (count == 0 ? wParam != 0 : !valid(wParam)) return LB_ERR;
      d->top = (int)wParam;
      clampTop(w, d);
      InvalidateRect(hwnd, nullptr, FALSE);
      return LB_OKAY;
    case LB_GETTOPINDEX:
      clampTop(w, d);
      return d->top;
    case LB_SETITEMHEIGHT:
      if (lParam > 255 || lParam <= 0) return LB_ERR;
      if (w->style & LBS_OWNERDRAWVARIABLE) {
        if (!valid(wParam)) return LB_ERR;
        d->items[wParam].height = (UINT)lParam;
      } else {
        d->itemHeight = (UINT)lParam;
      }
      return LB_OKAY;
    case LB_GETITEMHEIGHT:
      if (w->style & LBS_OWNERDRAWVARIABLE) return valid(wParam) ? (LRESULT)d->items[wParam].height : LB_ERR;
      return d->itemHeight;
    case LB_GETITEMRECT: {
      if (!lParam || (!valid(wParam) && !(count == 0 && wParam == 0))) return LB_ERR;
      RECT rc;
      GetClientRect(hwnd, &rc);
      int y = ((int)wParam - d->top) * (int)d->itemHeight;
      *(RECT *)lParam = RECT{0, y, rc.right, y + (LONG)d->itemHeight};
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside;
      int i = itemAt(w, d, GET_Y_LPARAM(lParam), &outside);
      return MAKELRESULT(i, outside ? 1 : 0);
    }
    case LB_SETTABSTOPS:
      if (!(w->style & LBS_USETABSTOPS)) return FALSE;
      d->tabStops.clear();
      if (wParam && lParam) d->tabStops.assign((const int *)lParam, (const int *)lParam + std::min<WPARAM>(wParam, 256));
      return TRUE;
    case LB_SETCARETINDEX:
      if (!valid(wParam)) return LB_ERR;
      if (multiple(w)) d->cur = (int)wParam;
      return LB_OKAY;
    case LB_GETCARETINDEX: return d->cur >= 0 ? d->cur : 0;
    case LB_SETANCHORINDEX:
      if (!valid(wParam)) return LB_ERR;
      d->anchor = (int)wParam;
      return 0;
    case LB_GETANCHORINDEX: return d->anchor;
    case LB_INITSTORAGE: return count;
    case LB_SETCOUNT: return LB_ERR;
    case LB_SETLOCALE:
    case LB_GETLOCALE: return 0x0409;
    case WM_LBUTTONDOWN: {
      if (!d->combo && GetFocus() != hwnd) SetFocus(hwnd);
      if (!peekWnd(hwnd)) return 0;
      if (showsScrollBar(w, d)) {
        // A press on the scroll bar scrolls and selects nothing.
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (GET_X_LPARAM(lParam) >= rc.right - GetSystemMetrics(SM_CXVSCROLL)) {
          const int part = vScrollBarPart(GET_Y_LPARAM(lParam), rc.bottom, count, visibleCount(w, d), d->top);
          const int code = part == -1 ? SB_LINEUP : part == 1 ? SB_LINEDOWN : part == -2 ? SB_PAGEUP
                           : part == 2 ? SB_PAGEDOWN : -1;
          if (code >= 0) scrollBy(w, d, code, 0);
          d->pressed = -1;
          return 0;
        }
      }
      bool outside;
      int i = itemAt(w, d, GET_Y_LPARAM(lParam), &outside);
      d->pressed = outside ? -1 : i;
      if (!d->combo && !outside) selectByUser(w, d, i);
      return 0;
    }
    case WM_LBUTTONUP: {
      int i = d->pressed;
      d->pressed = -1;
      if (d->combo && i >= 0) comboListClicked(d->combo, i);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      bool outside;
      int i = itemAt(w, d, GET_Y_LPARAM(lParam), &outside);
      if (!outside && !d->combo) {
        selectByUser(w, d, i);
        notify(w, d, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      if (count == 0) return DefWindowProcW(hwnd, msg, wParam, lParam);
      int at = d->cur < 0 ? 0 : d->cur;
      int page = visibleCount(w, d);
      int target;
      switch (wParam) {
        case VK_UP: target = d->cur < 0 ? 0 : at - 1; break;
        case VK_DOWN: target = d->cur < 0 ? 0 : at + 1; break;
        case VK_LEFT: target = d->cur < 0 ? 0 : at - 1; break;
        case VK_RIGHT: target = d->cur < 0 ? 0 : at + 1; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_PRIOR: target = at - page + 1; break;
        case VK_NEXT: target = at + page - 1; break;
        case VK_SPACE:
          if (multiple(w) && d->cur >= 0) selectByUser(w, d, d->cur);
          return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      target = std::clamp(target, 0, count - 1);
      if (multiple(w)) {
        d->cur = target;
        ensureVisible(w, d, target);
      } else {
        selectByUser(w, d, target);
      }
      return 0;
    }
    case WM_CHAR: {
      // Type-ahead: the next item starting with the character.
      if (!hasStrings(w) || wParam < 0x20) return 0;
      WCHAR text[2] = {(WCHAR)wParam, 0};
      int i = findItem(w, d, d->cur, (LPARAM)text, false);
      if (i >= 0 && !multiple(w)) selectByUser(w, d, i);
      return 0;
    }
    case WM_SETFOCUS:
      d->focused = true;
      notify(w, d, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d->focused = false;
      notify(w, d, LBN_KILLFOCUS);
      return 0;
    case WM_PAINT: paint(w, d); return 0;
    case WM_VSCROLL: scrollBy(w, d, LOWORD(wParam), (SHORT)HIWORD(wParam)); return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ComboLBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ListBoxProc(hwnd, msg, wParam, lParam);
}

// The tab stops of a list box with LBS_USETABSTOPS in pixels from the item's
// left edge: those LB_SETTABSTOPS gave (dialog units; one stop repeats
// itself), else one every 32 dialog units. Empty without the style.
std::vector<int> listBoxTabStops(HWND hwnd) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w || !(w->style & LBS_USETABSTOPS)) return {};
  auto *d = dynamic_cast<ListData *>(w->control.get());
  return tabStopPixels(w, d && !d->tabStops.empty() ? d->tabStops : std::vector<int>{32});
}

std::vector<int> tabStopPixels(const std::shared_ptr<Wnd> &w, std::vector<int> units) {
  if (units.size() == 1)
    for (int next = 2 * units[0]; units[0] > 0 && units.size() < 32; next += units[0]) units.push_back(next);
  std::vector<int> pixels;
  for (int u : units) {
    RECT r = {u, 0, 0, 0};
    if (!w->parent || !MapDialogRect(w->parent, &r)) r.left = u * 6 / 4;
    pixels.push_back(int(r.left));
  }
  return pixels;
}

}  // namespace user
