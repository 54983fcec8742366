// List views in report mode, and the header control a list view shows above
// its columns: columns, items with sub-items, lParam, image and indent, the
// selected and focused states with LVN_ITEMCHANGING and LVN_ITEMCHANGED for
// every change (by program or by the user), LVN_KEYDOWN, the top index and
// rows per page, column widths (LVSCW_AUTOSIZE, LVSCW_AUTOSIZE_USEHEADER),
// image lists, text colours kept for the owner, and rows drawn by the parent
// under LVS_OWNERDRAWFIXED (WM_DRAWITEM, ODT_LISTVIEW, the row across all
// columns). The header has HDS_BUTTONS unless LVS_NOSORTHEADER. Geometry:
// commctrl.h.
//
// A user's click or arrow key selects one item: the other items lose their
// selection first, then the item that had the focus loses it, then the new
// item becomes focused and selected in one change.
#include <algorithm>
#include <vector>

#include "comctl_internal.h"

namespace comctl {
namespace {

// Keeps each list view's items and columns in a ListViewData attached to the window; the header
// child keeps no columns of its own and reads them through its parent. ListViewProc answers
// messages by editing that data and invalidating. Every item state change goes through
// changeState, which asks the parent with LVN_ITEMCHANGING, fetches the data again because the
// parent may have deleted items or destroyed the window, then stores the state and sends
// LVN_ITEMCHANGED. Painting lays rows out from the top index under a fixed-height header, and
// either draws each row itself or hands it to the parent through WM_DRAWITEM.
struct LvItem {
  std::vector<std::u16string> texts;  // by sub-item
  int image = 0;
  int indent = 0;
  LPARAM param = 0;
  // LVIS_ bits; only LVIS_SELECTED and LVIS_FOCUSED change behaviour here, and other bits are
  // stored and returned as given.
  UINT state = 0;
};

struct LvColumn {
  std::u16string text;
  int fmt = LVCFMT_LEFT;
  int width = 0;
  // The entry of LvItem::texts this column shows; LVM_INSERTCOLUMNW sets it to the insert position
  // unless LVCF_SUBITEM gives one.
  int subItem = 0;
  int image = 0;
};

struct ListViewData : user::ControlData {
  std::vector<LvItem> items;
  std::vector<LvColumn> columns;
  // Indexed by the LVSIL_ value, LVSIL_STATE being the highest accepted.
  HIMAGELIST images[3] = {};
  DWORD exStyle = 0;
  // Index of the first row drawn under the header.
  int top = 0;
  // Selection mark, -1 for none; moves to any item that becomes selected and shifts as items are
  // inserted or deleted.
  int mark = -1;
  HWND header = nullptr;
  // CLR_DEFAULT paints the window colour, CLR_NONE leaves the background unpainted.
  COLORREF back = CLR_DEFAULT;
  COLORREF textColor = CLR_DEFAULT, textBack = CLR_DEFAULT;  // kept for the owner's drawing
};

struct HeaderData : user::ControlData {
  // Insets the column titles and is read and written by HDM_GETBITMAPMARGIN and
  // HDM_SETBITMAPMARGIN.
  int margin = kBitmapMargin;
};

// Callers test the result for null and call again after each notification, since the parent may
// have destroyed the window meanwhile.
ListViewData *lvOf(HWND hwnd) { return user::controlOf<ListViewData>(hwnd); }

int smallIconHeight(const ListViewData *d) {
  int cx = 0, cy = 0;
  // Both sizes stay 0 when there is no small image list.
  if (d->images[LVSIL_SMALL]) ImageList_GetIconSize(d->images[LVSIL_SMALL], &cx, &cy);
  return cy;
}
int smallIconWidth(const ListViewData *d) {
  int cx = 0, cy = 0;
  if (d->images[LVSIL_SMALL]) ImageList_GetIconSize(d->images[LVSIL_SMALL], &cx, &cy);
  return cx;
}

// With no small image list 17; with 16-pixel icons max(17, 17) = 17; with 20-pixel icons 21.
int rowHeight(const ListViewData *d) { return std::max(17, smallIconHeight(d) + 1); }

int headerHeight(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight; }

int perPage(HWND hwnd, const ListViewData *d) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Whole rows only: 170 pixels under the header with 17-pixel rows gives 10, and a partly shown
  // row is not counted; never below 0.
  return std::max(0, (int)(rc.bottom - headerHeight(hwnd)) / rowHeight(d));
}

void clampTop(HWND hwnd, ListViewData *d) {
  int n = (int)d->items.size();
  // Keeps top in 0..n-page: with 25 items and 10 rows per page top stays in 0..15; with fewer
  // items than a page it is 0. A page of 0 counts as 1.
  d->top = std::clamp(d->top, 0, std::max(0, n - std::max(1, perPage(hwnd, d))));
}

// A report shows its vertical scroll bar when it has more rows than fit
// (unless LVS_NOSCROLL).
bool showsScrollBar(HWND hwnd, const ListViewData *d) {
  // The style is read on each call, so a style change takes effect at the next paint or click.
  if (GetWindowLongW(hwnd, GWL_STYLE) & LVS_NOSCROLL) return false;
  return (int)d->items.size() > perPage(hwnd, d);
}

void scrollTo(HWND hwnd, ListViewData *d, int top) {
  const int old = d->top;
  d->top = top;
  clampTop(hwnd, d);
  // Repaints only when clamping leaves the top index changed.
  if (d->top != old) InvalidateRect(hwnd, nullptr, FALSE);
}

int totalWidth(const ListViewData *d) {
  int w = 0;
  for (const LvColumn &c : d->columns) w += c.width;
  return w;
}

std::u16string cellText(const LvItem &it, int sub) {
  // A sub-item the item never stored reads as empty.
  return sub >= 0 && sub < (int)it.texts.size() ? it.texts[sub] : std::u16string();
}

// Texts are measured in the font the rows and the header are drawn with.
int cellWidth(HWND hwnd, const ListViewData *d, int column) {
  // The widest cell text plus 12; the first column also adds the small icon width once plus once
  // per indent level. Zero when there are no items.
  int sub = d->columns[column].subItem;
  int w = 0;
  for (const LvItem &it : d->items) {
    int cw = user::controlTextWidth(hwnd, cellText(it, sub)) + 12;
    if (column == 0) cw += smallIconWidth(d) + it.indent * smallIconWidth(d);
    w = std::max(w, cw);
  }
  return w;
}

int headerWidth(HWND hwnd, const ListViewData *d, int column) {
  // The title plus a margin each side, used by LVSCW_AUTOSIZE_USEHEADER.
  return user::controlTextWidth(hwnd, d->columns[column].text) + 2 * kBitmapMargin;
}

RECT rowRect(HWND hwnd, const ListViewData *d, int index) {
  // Rows above the top index get a y above the header; the width spans all columns, not the client
  // area.
  int y = headerHeight(hwnd) + (index - d->top) * rowHeight(d);
  return RECT{0, y, totalWidth(d), y + rowHeight(d)};
}

void sendItemChange(HWND hwnd, UINT code, int index, UINT oldState, UINT newState, UINT changed, LPARAM param,
                    LRESULT *result) {
  NMLISTVIEW nm{};
  nm.iItem = index;
  nm.iSubItem = 0;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = changed;
  // No point goes with these changes, so ptAction is (-1, -1).
  nm.ptAction = POINT{-1, -1};
  nm.lParam = param;
  LRESULT r = sendNotify(hwnd, &nm.hdr, code);
  // Only LVN_ITEMCHANGING passes result, to learn whether the parent refused.
  if (result) *result = r;
}

// Changes the state bits `mask` of one item to `state`, with the
// notifications; false when nothing changed or the parent refused.
bool changeState(HWND hwnd, int index, UINT state, UINT mask) {
  ListViewData *d = lvOf(hwnd);
  if (!d || index < 0 || index >= (int)d->items.size()) return false;
  UINT old = d->items[index].state;
  // Only the masked bits change: old SELECTED|FOCUSED, mask SELECTED, state 0 gives FOCUSED.
  UINT next = (old & ~mask) | (state & mask);
  if (next == old) return false;
  LRESULT refused = 0;
  sendItemChange(hwnd, LVN_ITEMCHANGING, index, old, next, LVIF_STATE, d->items[index].param, &refused);
  // The parent may have destroyed the window or deleted items while answering, so the data and the
  // index are checked again.
  d = lvOf(hwnd);
  if (refused || !d || index >= (int)d->items.size()) return false;
  d->items[index].state = next;
  // Deselecting leaves the mark where it was.
  if (next & LVIS_SELECTED) d->mark = index;
  InvalidateRect(hwnd, nullptr, FALSE);
  // The item's lParam is read after the change, from the data fetched again.
  sendItemChange(hwnd, LVN_ITEMCHANGED, index, old, next, LVIF_STATE, d->items[index].param, nullptr);
  return true;
}

// Sets the state of an item as LVM_SETITEMSTATE does: a new focus takes it
// from the item that had it, and with LVS_SINGLESEL a new selection from the
// item that had it.
void setState(HWND hwnd, int index, UINT state, UINT mask) {
  ListViewData *d = lvOf(hwnd);
  if (!d) return;
  // Clearing bits needs no other item to change; only setting SELECTED under LVS_SINGLESEL, or
  // setting FOCUSED, clears the others first.
  bool single = (GetWindowLongW(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0;
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && single) {
    // The data is fetched again after every step, as each changeState notifies the parent.
    for (int i = 0; d && i < (int)d->items.size(); ++i, d = lvOf(hwnd))
      if (i != index && (d->items[i].state & LVIS_SELECTED)) changeState(hwnd, i, 0, LVIS_SELECTED);
  }
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    for (int i = 0; d && i < (int)d->items.size(); ++i, d = lvOf(hwnd))
      if (i != index && (d->items[i].state & LVIS_FOCUSED)) changeState(hwnd, i, 0, LVIS_FOCUSED);
  }
  changeState(hwnd, index, state, mask);
}

void ensureVisible(HWND hwnd, ListViewData *d, int index) {
  int page = std::max(1, perPage(hwnd, d));
  // Scrolls as little as needed: top 0, a page of 10 and index 14 give top 5.
  if (index < d->top) d->top = index;
  else if (index >= d->top + page) d->top = index - page + 1;
  clampTop(hwnd, d);
}

// A user's choice of one item.
void userSelect(HWND hwnd, int index) {
  ListViewData *d = lvOf(hwnd);
  if (!d || index < 0 || index >= (int)d->items.size()) return;
  // Order matters to the parent: it sees the other selections cleared, then the old focus cleared,
  // then one change that selects and focuses the new item.
  for (int i = 0; d && i < (int)d->items.size(); ++i, d = lvOf(hwnd))
    if (i != index && (d->items[i].state & LVIS_SELECTED)) changeState(hwnd, i, 0, LVIS_SELECTED);
  for (int i = 0; d && i < (int)d->items.size(); ++i, d = lvOf(hwnd))
    if (i != index && (d->items[i].state & LVIS_FOCUSED)) changeState(hwnd, i, 0, LVIS_FOCUSED);
  changeState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Scrolls only if the window still has its data after the notifications.
  if ((d = lvOf(hwnd))) ensureVisible(hwnd, d, index);
}

int focusedItem(const ListViewData *d) {
  // The first focused item, or -1 when none is.
  for (int i = 0; i < (int)d->items.size(); ++i)
    if (d->items[i].state & LVIS_FOCUSED) return i;
  return -1;
}

void fillItem(const ListViewData *d, int index, LVITEMW *out) {
  const LvItem &it = d->items[index];
  if (out->mask & LVIF_TEXT) {
    // Text is copied only into a real buffer, not to a null pointer or the callback marker.
    if (out->pszText && out->pszText != LPSTR_TEXTCALLBACKW) copyText(cellText(it, out->iSubItem), out->pszText, out->cchTextMax);
  }
  // Image, lParam, indent and state belong to the item, so they are filled only for sub-item 0.
  if (out->iSubItem != 0) return;
  if (out->mask & LVIF_IMAGE) out->iImage = it.image;
  if (out->mask & LVIF_PARAM) out->lParam = it.param;
  if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
  // Only the bits asked for in stateMask are returned.
  if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
}

// Sets the fields of an item that the record names other than its state.
void takeItem(const LVITEMW *in, LvItem *it) {
  if (in->mask & LVIF_TEXT) {
    size_t sub = (size_t)std::max(0, in->iSubItem);
    // The text list grows to hold the sub-item, and the slots between stay empty: sub-item 3 on an
    // item with one text resizes it to four.
    if (it->texts.size() <= sub) it->texts.resize(sub + 1);
    it->texts[sub] = textOf(in->pszText);
  }
  // The state is not taken here; callers apply it themselves so that the notifications are sent.
  if (in->iSubItem != 0) return;
  if (in->mask & LVIF_IMAGE) it->image = in->iImage;
  if (in->mask & LVIF_PARAM) it->param = in->lParam;
  if (in->mask & LVIF_INDENT) it->indent = in->iIndent;
}

int nextItem(const ListViewData *d, int start, UINT flags) {
  int n = (int)d->items.size();
  UINT want = 0;
  if (flags & LVNI_FOCUSED) want |= LVIS_FOCUSED;
  if (flags & LVNI_SELECTED) want |= LVIS_SELECTED;
  int step = (flags & LVNI_ABOVE) ? -1 : 1;
  // The search starts after start, so start -1 begins at item 0 going down. With no LVNI_FOCUSED
  // or LVNI_SELECTED flag the next item in that direction matches.
  for (int i = start + step; i >= 0 && i < n; i += step)
    if ((d->items[i].state & want) == want) return i;
  return -1;
}

void setColumnWidth(HWND hwnd, ListViewData *d, int column, int width) {
  if (width == LVSCW_AUTOSIZE) {
    // LVSCW_AUTOSIZE fits the widest cell and ignores the title.
    width = cellWidth(hwnd, d, column);
  } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
    width = std::max(cellWidth(hwnd, d, column), headerWidth(hwnd, d, column));
    if (column == (int)d->columns.size() - 1) {
      // The last column also fills the rest of the client area.
      RECT rc;
      GetClientRect(hwnd, &rc);
      int before = totalWidth(d) - d->columns[column].width;
      // For example a client right of 300, the other columns totalling 200 and a measured width of
      // 60 give 100.
      width = std::max(width, (int)rc.right - before);
    }
  }
  // A negative width given directly is stored as 0.
  d->columns[column].width = std::max(0, width);
}

void fillColumn(const LvColumn &c, LVCOLUMNW *out) {
  if (out->mask & LVCF_FMT) out->fmt = c.fmt;
  if (out->mask & LVCF_WIDTH) out->cx = c.width;
  // copyText writes nothing when the caller gave no buffer or a size of 0 or less.
  if (out->mask & LVCF_TEXT) copyText(c.text, out->pszText, out->cchTextMax);
  if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
  if (out->mask & LVCF_IMAGE) out->iImage = c.image;
}

void takeColumn(const LVCOLUMNW *in, LvColumn *c) {
  if (in->mask & LVCF_FMT) c->fmt = in->fmt;
  // A negative width is stored as 0.
  if (in->mask & LVCF_WIDTH) c->width = std::max(0, in->cx);
  if (in->mask & LVCF_TEXT) c->text = textOf(in->pszText);
  if (in->mask & LVCF_SUBITEM) c->subItem = in->iSubItem;
  if (in->mask & LVCF_IMAGE) c->image = in->iImage;
}

UINT alignment(int fmt) {
  // Any format other than right or centre aligns left.
  switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// One line, centred vertically, with '&' shown as is and an ellipsis where the text does not fit.
constexpr UINT kCellText = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

// One row: the first column's indent, small image and label, then the
// sub-items in their columns. The selection shows in the highlight colours
// while the list has the focus, in the face colour without it under
// LVS_SHOWSELALWAYS; it covers the label, or the whole row with
// LVS_EX_FULLROWSELECT.
void paintRow(HDC dc, HWND hwnd, const ListViewData *d, int index, int y, bool focused, bool enabled) {
  const LvItem &it = d->items[index];
  int height = rowHeight(d);
  DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
  // The selection shows only while the list has the focus, or always under LVS_SHOWSELALWAYS.
  bool selected = (it.state & LVIS_SELECTED) && (focused || (style & LVS_SHOWSELALWAYS));
  bool fullRow = (d->exStyle & LVS_EX_FULLROWSELECT) != 0;
  // A system colour index, not a colour, passed to user::fill.
  int selBack = focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
  COLORREF plain = user::sysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  // Without the focus, selected text stays in the window text colour on the face colour.
  COLORREF chosen = user::sysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  RECT focusRect{};
  // With full-row selection the highlight spans every column, and the focus rectangle follows it.
  if (selected && fullRow) {
    focusRect = RECT{0, y, totalWidth(d), y + height};
    user::fill(dc, focusRect, selBack);
  }
  int x = 0;
  for (size_t c = 0; c < d->columns.size(); ++c) {
    const LvColumn &col = d->columns[c];
    std::u16string text = cellText(it, col.subItem);
    RECT cell = {x, y, x + col.width, y + height};
    x += col.width;
    // Sub-item columns get only their text, inset by the bitmap margin, with no image or indent.
    if (c > 0) {
      RECT label = {cell.left + kBitmapMargin, cell.top, cell.right - kBitmapMargin, cell.bottom};
      user::drawText(dc, text, label, alignment(col.fmt) | kCellText, selected && fullRow ? chosen : plain);
      continue;
    }
    // Each indent level shifts the first column's content right by one small icon width.
    int left = cell.left + it.indent * smallIconWidth(d);
    HIMAGELIST small = d->images[LVSIL_SMALL];
    // A negative image, or an indent that already passes the column's right edge, draws no image.
    if (small && it.image >= 0 && left < cell.right) {
      ImageList_Draw(small, it.image, dc, left, y + (height - smallIconHeight(d)) / 2, ILD_TRANSPARENT);
      left += smallIconWidth(d);
    }
    // The label never gets a negative width, even when the indent passes the column.
    RECT label = {left, cell.top, std::max<LONG>(left, cell.right), cell.bottom};
    if (selected && !fullRow) {
      // Without full-row selection the highlight covers only the text, plus 4 pixels, clipped to
      // the column.
      label.right = std::min<LONG>(label.right, left + user::pictureTextWidth(dc, text) + 4);
      focusRect = label;
      user::fill(dc, label, selBack);
    }
    // The text is inset 2 pixels inside the label.
    RECT inside = {label.left + 2, label.top, std::max(label.left + 2, cell.right - 2), label.bottom};
    user::drawText(dc, text, inside, alignment(col.fmt) | kCellText, selected ? chosen : plain);
    // An unselected item still gets a focus rectangle around its label.
    if (!selected) focusRect = label;
  }
  // The focus rectangle is drawn only while the list itself has the focus.
  if (focused && (it.state & LVIS_FOCUSED) && focusRect.right > focusRect.left) DrawFocusRect(dc, &focusRect);
}

}  // namespace

// A report: the rows from the top index down under the header (a child
// window of its own), with grid lines under LVS_EX_GRIDLINES.
void PaintListView(HDC dc, const std::shared_ptr<user::Wnd> &w, const RECT &rc) {
  // Lays out the scroll bar and the header, paints the background, then the rows from the top
  // index down, then grid lines and the scroll bar over them.
  HWND hwnd = w->handle;
  const ListViewData *d = lvOf(hwnd);
  if (!d) return;
  // The scroll bar takes its column at the right, beside the header too.
  const bool bar = showsScrollBar(hwnd, d);
  const int barWidth = bar ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  if (d->header) {
    RECT hr;
    GetWindowRect(d->header, &hr);
    // The header is as wide as the paint rectangle less the scroll bar, and is resized only when
    // its width differs.
    const int want = std::max<int>(0, rc.right - barWidth);
    if (hr.right - hr.left != want)
      SetWindowPos(d->header, nullptr, 0, 0, want, kHeaderHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos can run other code, so the list data is fetched again.
    if (!(d = lvOf(hwnd))) return;
  }
  if (d->back == CLR_DEFAULT) user::fill(dc, rc, COLOR_WINDOW);
  else if (d->back != CLR_NONE) user::fillColor(dc, rc, d->back & 0xFFFFFF);
  bool focused = GetFocus() == hwnd, enabled = IsWindowEnabled(hwnd);
  int top = headerHeight(hwnd), height = rowHeight(d);
  int y = top;
  // Parent drawing needs LVS_OWNERDRAWFIXED together with the report view.
  const bool ownerDraw = (w->style & LVS_OWNERDRAWFIXED) && (w->style & LVS_TYPEMASK) == LVS_REPORT;
  // The owner draws its rows with the list's font selected, as the rows the
  // list draws itself.
  HFONT rowFont = ownerDraw ? user::ownerDrawFont(hwnd) : nullptr;
  HGDIOBJ oldFont = rowFont ? SelectObject(dc, rowFont) : nullptr;
  // Rows stop at the end of the items or the bottom of the paint rectangle, whichever comes first.
  for (int i = d->top; i < (int)d->items.size() && y < rc.bottom; ++i, y += height) {
    if (!ownerDraw) {
      paintRow(dc, hwnd, d, i, y, focused, enabled);
      continue;
    }
    // The parent draws the whole row.
    const LvItem &it = d->items[(size_t)i];
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = (UINT)GetDlgCtrlID(hwnd);
    dis.itemID = (UINT)i;
    dis.itemAction = ODA_DRAWENTIRE;
    // ODS_SELECTED follows the item's state even without the focus, unlike the rows drawn by
    // paintRow.
    dis.itemState = ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                    (focused && (it.state & LVIS_FOCUSED) ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = RECT{0, y, totalWidth(d), y + height};
    dis.itemData = (ULONG_PTR)it.param;
    SendMessageW(w->parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
    // The parent may destroy the window while drawing; the old font goes back into the DC before
    // returning.
    if (!user::peekWnd(hwnd) || !lvOf(hwnd)) {
      if (oldFont) SelectObject(dc, oldFont);
      return;
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  if (d->exStyle & LVS_EX_GRIDLINES) {
    COLORREF grid = user::sysColor(COLOR_BTNFACE);
    int right = totalWidth(d);
    // Horizontal lines sit on each row's last pixel, from under the header to the bottom of the
    // paint rectangle, below the last item too.
    for (int gy = top + height - 1; gy < rc.bottom; gy += height) user::line(dc, 0, gy, right - 1, gy, grid);
    int x = 0;
    for (const LvColumn &c : d->columns) {
      x += c.width;
      // Vertical lines sit on each column's last pixel.
      user::line(dc, x - 1, top, x - 1, rc.bottom - 1, grid);
    }
  }
  if (bar)
    user::drawVScrollBar(dc, RECT{rc.right - barWidth, 0, rc.right, rc.bottom}, (int)d->items.size(),
                         perPage(hwnd, d), d->top, IsWindowEnabled(hwnd));
}

// The columns' titles on raised buttons, and an empty button after the last.
void PaintHeader(HDC dc, const std::shared_ptr<user::Wnd> &w, const RECT &rc) {
  // The background is painted first, so columns of zero width leave only face colour.
  user::fill(dc, rc, COLOR_BTNFACE);
  // The columns come from the parent's list data; without it only the empty button is drawn.
  const ListViewData *d = lvOf(w->parent);
  const HeaderData *h = user::controlOf<HeaderData>(w->handle);
  int margin = h ? h->margin : kBitmapMargin;
  COLORREF color = user::sysColor(IsWindowEnabled(w->handle) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  int x = 0;
  if (d) {
    for (const LvColumn &c : d->columns) {
      RECT item = {x, 0, x + c.width, rc.bottom};
      x += c.width;
      // A column of zero or negative width draws nothing, though x has already moved past it.
      if (c.width <= 0) continue;
      DrawEdge(dc, &item, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      // The margin is reduced by 2 to make up for the edge that BF_ADJUST has already taken off.
      RECT label = {item.left + margin - 2, item.top, item.right - margin + 2, item.bottom};
      user::drawText(dc, c.text, label, alignment(c.fmt) | kCellText, color);
    }
  }
  // The space after the last column becomes one empty raised button.
  if (x < rc.right) {
    RECT rest = {x, 0, rc.right, rc.bottom};
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

// Creates the list data at WM_NCCREATE, and sends messages that come before it, or to a window
// without the data, to DefWindowProcW. count is read once here, so the handlers that notify the
// parent read the size again afterwards.
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<user::Wnd> w = user::peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<ListViewData>();
  ListViewData *d = lvOf(hwnd);
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  int count = (int)d->items.size();
  switch (msg) {
    case WM_CREATE: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      // The header spans the client width at creation; PaintListView later narrows it beside the
      // scroll bar.
      d->header = CreateWindowExW(0, WC_HEADERW, u"",
                                  WS_CHILD | ((w->style & LVS_NOCOLUMNHEADER) ? 0 : WS_VISIBLE) |
                                      ((w->style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS),
                                  0,
                                  0, rc.right, kHeaderHeight, hwnd, nullptr, w->instance, nullptr);
      return 0;
    }
    case WM_DESTROY:
      // Image lists are destroyed unless the owner shares them under LVS_SHAREIMAGELISTS.
      if (!(w->style & LVS_SHAREIMAGELISTS))
        for (HIMAGELIST &h : d->images)
          if (h) {
            ImageList_Destroy(h);
            h = nullptr;
          }
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      // SetFocus sends NM_SETFOCUS to the parent, which may destroy the window, so the data is
      // fetched again.
      SetFocus(hwnd);
      if (!(d = lvOf(hwnd))) return 0;
      int y = GET_Y_LPARAM(lParam), x = GET_X_LPARAM(lParam);
      RECT client;
      GetClientRect(hwnd, &client);
      if (showsScrollBar(hwnd, d) && x >= client.right - GetSystemMetrics(SM_CXVSCROLL)) {
        // A press on the scroll bar scrolls and selects nothing.
        const int page = std::max(1, perPage(hwnd, d));
        // Parts -1 and 1 move one row, -2 and 2 move a page; any other answer does nothing.
        switch (user::vScrollBarPart(y, client.bottom, (int)d->items.size(), page, d->top)) {
          case -1: scrollTo(hwnd, d, d->top - 1); break;
          case 1: scrollTo(hwnd, d, d->top + 1); break;
          case -2: scrollTo(hwnd, d, d->top - page); break;
          case 2: scrollTo(hwnd, d, d->top + page); break;
        }
        return 0;
      }
      if (y >= headerHeight(hwnd) && (d = lvOf(hwnd))) {
        // For example a click 40 pixels below the header with 17-pixel rows and top 5 hits item 5
        // + 2 = 7.
        int index = d->top + (y - headerHeight(hwnd)) / rowHeight(d);
        // A click past the last item or right of the columns selects nothing, but NM_CLICK or
        // NM_DBLCLK is still sent.
        if (index < (int)d->items.size() && x < totalWidth(d)) userSelect(hwnd, index);
      }
      NMHDR nm{};
      sendNotify(hwnd, &nm, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN nm{};
      nm.wVKey = (WORD)wParam;
      nm.flags = 0;
      // LVN_KEYDOWN goes to the parent for every key, before any move.
      sendNotify(hwnd, &nm.hdr, LVN_KEYDOWN);
      d = lvOf(hwnd);
      if (!d || d->items.empty()) return 0;
      int n = (int)d->items.size();
      int cur = focusedItem(d);
      int target = -1;
      int page = std::max(1, perPage(hwnd, d));
      switch (wParam) {
        // With no focused item, any move key except End goes to item 0.
        case VK_DOWN: target = cur < 0 ? 0 : std::min(cur + 1, n - 1); break;
        case VK_UP: target = cur < 0 ? 0 : std::max(cur - 1, 0); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = n - 1; break;
        // Page Down moves to the last row of the page: focus 3 with 10 rows per page gives 12;
        // Page Up from 12 gives 3.
        case VK_NEXT: target = cur < 0 ? 0 : std::min(cur + page - 1, n - 1); break;
        case VK_PRIOR: target = cur < 0 ? 0 : std::max(cur - page + 1, 0); break;
        // Space selects the focused item again, and does nothing when no item has the focus.
        case VK_SPACE: target = cur; break;
      }
      if (target >= 0) userSelect(hwnd, target);
      return 0;
    }
    case WM_SETFOCUS: {
      NMHDR nm{};
      sendNotify(hwnd, &nm, NM_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      NMHDR nm{};
      sendNotify(hwnd, &nm, NM_KILLFOCUS);
      return 0;
    }
    case LVM_GETITEMCOUNT: return count;
    // Only reserves storage, up to 100000 items; the count of items is unchanged.
    case LVM_SETITEMCOUNT: d->items.reserve((size_t)std::max<WPARAM>(0, std::min<WPARAM>(wParam, 100000))); return TRUE;
    case LVM_INSERTITEMW: {
      const LVITEMW *in = (const LVITEMW *)lParam;
      // An insert must name sub-item 0; anything else returns -1.
      if (!in || in->iSubItem != 0) return -1;
      // The position is clamped: iItem 99 into 5 items inserts at 5.
      int at = std::clamp(in->iItem, 0, count);
      LvItem it;
      takeItem(in, &it);
      // The initial state is stored directly, with no item-change notifications and no
      // single-selection rule.
      if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
      d->items.insert(d->items.begin() + at, it);
      // An item inserted at or before the mark pushes it down one.
      if (d->mark >= at) ++d->mark;
      NMLISTVIEW nm{};
      nm.iItem = at;
      sendNotify(hwnd, &nm.hdr, LVN_INSERTITEM);
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case LVM_SETITEMW: {
      const LVITEMW *in = (const LVITEMW *)lParam;
      if (!in || in->iItem < 0 || in->iItem >= count) return FALSE;
      takeItem(in, &d->items[in->iItem]);
      // State from LVM_SETITEMW goes through setState, so it notifies and keeps the focus single;
      // it is applied only for sub-item 0.
      if ((in->mask & LVIF_STATE) && in->iSubItem == 0) setState(hwnd, in->iItem, in->state, in->stateMask);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      LVITEMW *out = (LVITEMW *)lParam;
      if (!out || out->iItem < 0 || out->iItem >= count) return FALSE;
      fillItem(d, out->iItem, out);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      LVITEMW *in = (LVITEMW *)lParam;
      if (!in || (int)wParam < 0 || (int)wParam >= count) return FALSE;
      LVITEMW copy = *in;
      // Only the text is taken; the item is wParam and the sub-item comes from the record.
      copy.mask = LVIF_TEXT;
      takeItem(&copy, &d->items[wParam]);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      LVITEMW *out = (LVITEMW *)lParam;
      if (!out || (int)wParam < 0 || (int)wParam >= count) return 0;
      // Returns the number of characters copied, 0 when no buffer is given.
      return copyText(cellText(d->items[wParam], out->iSubItem), out->pszText, out->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      const LVITEMW *in = (const LVITEMW *)lParam;
      if (!in) return FALSE;
      if ((int)wParam == -1) {
        // Index -1 changes every item through changeState directly, so LVS_SINGLESEL and the
        // single focus are not enforced.
        for (int i = 0; (d = lvOf(hwnd)) && i < (int)d->items.size(); ++i) changeState(hwnd, i, in->state, in->stateMask);
        return TRUE;
      }
      if ((int)wParam < 0 || (int)wParam >= count) return FALSE;
      setState(hwnd, (int)wParam, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      if ((int)wParam < 0 || (int)wParam >= count) return 0;
      // lParam is the mask of state bits wanted.
      return d->items[wParam].state & (UINT)lParam;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(d->items.begin(), d->items.end(), [](const LvItem &i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM: return nextItem(d, (int)wParam, (UINT)lParam);
    case LVM_GETSELECTIONMARK: return d->mark;
    case LVM_SETSELECTIONMARK: {
      int old = d->mark;
      // The value is stored as given; the previous mark is returned.
      d->mark = (int)lParam;
      return old;
    }
    case LVM_DELETEITEM: {
      if ((int)wParam < 0 || (int)wParam >= count) return FALSE;
      NMLISTVIEW nm{};
      nm.iItem = (int)wParam;
      nm.lParam = d->items[wParam].param;
      // The parent is told before the item goes and may delete items itself, so the index is
      // checked again.
      sendNotify(hwnd, &nm.hdr, LVN_DELETEITEM);
      if (!(d = lvOf(hwnd)) || (int)wParam >= (int)d->items.size()) return FALSE;
      d->items.erase(d->items.begin() + wParam);
      // Deleting the marked item clears the mark; deleting one above it moves the mark up.
      if (d->mark == (int)wParam) d->mark = -1;
      else if (d->mark > (int)wParam) --d->mark;
      clampTop(hwnd, d);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW nm{};
      nm.iItem = -1;
      // A nonzero answer asks for no LVN_DELETEITEM per item.
      LRESULT quiet = sendNotify(hwnd, &nm.hdr, LVN_DELETEALLITEMS);
      // Items are removed from the front one at a time, and the data is fetched again after each
      // notification.
      while ((d = lvOf(hwnd)) && !d->items.empty()) {
        if (!quiet) {
          NMLISTVIEW one{};
          one.iItem = 0;
          one.lParam = d->items[0].param;
          sendNotify(hwnd, &one.hdr, LVN_DELETEITEM);
          if (!(d = lvOf(hwnd)) || d->items.empty()) break;
        }
        d->items.erase(d->items.begin());
      }
      // The top and mark are reset only if the window still has its data.
      if (d) {
        d->top = 0;
        d->mark = -1;
      }
      return TRUE;
    }
    case LVM_FINDITEMW: {
      const LVFINDINFOW *fi = (const LVFINDINFOW *)lParam;
      if (!fi) return -1;
      // The search starts after wParam, so -1 starts at item 0. With LVFI_WRAP, 5 items and wParam
      // 3, it checks 4, 0, 1, 2, then 3.
      int start = (int)wParam + 1;
      for (int k = 0; k < count; ++k) {
        int i = start + k;
        if (i >= count) {
          if (!(fi->flags & LVFI_WRAP)) break;
          i -= count;
        }
        const LvItem &it = d->items[i];
        // A matching lParam wins before any text is compared.
        if ((fi->flags & LVFI_PARAM) && it.param == fi->lParam) return i;
        if ((fi->flags & (LVFI_STRING | LVFI_PARTIAL)) && fi->psz) {
          std::u16string a = user::lowerCase(cellText(it, 0)), b = user::lowerCase(fi->psz);
          // Case is ignored; LVFI_PARTIAL matches a prefix of the item's first text, otherwise the
          // whole text must match.
          if ((fi->flags & LVFI_PARTIAL) ? a.compare(0, b.size(), b) == 0 : a == b) return i;
        }
      }
      return -1;
    }
    case LVM_INSERTCOLUMNW: {
      const LVCOLUMNW *in = (const LVCOLUMNW *)lParam;
      if (!in) return -1;
      int n = (int)d->columns.size();
      int at = std::clamp((int)wParam, 0, n);
      LvColumn c;
      // By default a column shows the sub-item numbered by its position; LVCF_SUBITEM may override
      // this.
      c.subItem = at;
      takeColumn(in, &c);
      d->columns.insert(d->columns.begin() + at, c);
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
      if ((int)wParam < 0 || (int)wParam >= (int)d->columns.size() || !lParam) return FALSE;
      if (msg == LVM_SETCOLUMNW) takeColumn((const LVCOLUMNW *)lParam, &d->columns[wParam]);
      else fillColumn(d->columns[wParam], (LVCOLUMNW *)lParam);
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if ((int)wParam < 0 || (int)wParam >= (int)d->columns.size()) return FALSE;
      // The other columns keep their sub-item numbers and the items keep their texts.
      d->columns.erase(d->columns.begin() + wParam);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      if ((int)wParam < 0 || (int)wParam >= (int)d->columns.size()) return 0;
      return d->columns[wParam].width;
    case LVM_SETCOLUMNWIDTH:
      if ((int)wParam < 0 || (int)wParam >= (int)d->columns.size()) return FALSE;
      // The low word is read as signed so that the negative LVSCW_ codes come through.
      setColumnWidth(hwnd, d, (int)wParam, (int)(short)LOWORD(lParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case LVM_GETHEADER: return (LRESULT)d->header;
    case LVM_GETSTRINGWIDTHW: return lParam ? user::controlTextWidth(hwnd, textOf((LPCWSTR)lParam)) : 0;
    case WM_VSCROLL: {
      const int page = std::max(1, perPage(hwnd, d));
      switch (LOWORD(wParam)) {
        case SB_LINEUP: scrollTo(hwnd, d, d->top - 1); break;
        case SB_LINEDOWN: scrollTo(hwnd, d, d->top + 1); break;
        case SB_PAGEUP: scrollTo(hwnd, d, d->top - page); break;
        case SB_PAGEDOWN: scrollTo(hwnd, d, d->top + page); break;
        case SB_THUMBPOSITION:
        // The thumb position is the signed high word, clamped like any other scroll.
        case SB_THUMBTRACK: scrollTo(hwnd, d, (SHORT)HIWORD(wParam)); break;
        case SB_TOP: scrollTo(hwnd, d, 0); break;
        // Passing the count lets clampTop bring the top back to the last full page.
        case SB_BOTTOM: scrollTo(hwnd, d, count); break;
      }
      return 0;
    }
    case LVM_GETTOPINDEX: return d->top;
    case LVM_GETCOUNTPERPAGE: return perPage(hwnd, d);
    case LVM_ENSUREVISIBLE:
      if ((int)wParam < 0 || (int)wParam >= count) return FALSE;
      ensureVisible(hwnd, d, (int)wParam);
      return TRUE;
    case LVM_SCROLL:
      // The pixel count is turned into rows, truncating toward zero: 40 pixels with 17-pixel rows
      // scrolls 2. No repaint is asked for here.
      d->top += (int)lParam / rowHeight(d);
      clampTop(hwnd, d);
      return TRUE;
    case LVM_GETITEMRECT: {
      RECT *r = (RECT *)lParam;
      if (!r || (int)wParam < 0 || (int)wParam >= count) return FALSE;
      RECT row = rowRect(hwnd, d, (int)wParam);
      int icon = smallIconWidth(d);
      int first = d->columns.empty() ? 0 : d->columns[0].width;
      int indent = d->items[wParam].indent * icon;
      // The caller passes the LVIR_ code in left, and the rectangle replaces it.
      switch (r->left) {
        case LVIR_ICON: *r = RECT{row.left + indent, row.top, row.left + indent + icon, row.bottom}; break;
        // The label runs from after the indent and icon to the first column's right edge, never
        // narrower than zero.
        case LVIR_LABEL: *r = RECT{row.left + indent + icon, row.top, std::max(row.left + indent + icon, first), row.bottom}; break;
        case LVIR_SELECTBOUNDS:
          *r = (d->exStyle & LVS_EX_FULLROWSELECT) ? row : RECT{row.left + indent, row.top, first, row.bottom};
          break;
        default: *r = row; break;
      }
      return TRUE;
    }
    case LVM_HITTEST: {
      LVHITTESTINFO *hi = (LVHITTESTINFO *)lParam;
      if (!hi) return -1;
      hi->iItem = -1;
      hi->iSubItem = 0;
      hi->flags = LVHT_NOWHERE;
      // Points over the header, left of 0 or right of the columns hit nothing.
      if (hi->pt.y >= headerHeight(hwnd) && hi->pt.x >= 0 && hi->pt.x < totalWidth(d)) {
        int i = d->top + (hi->pt.y - headerHeight(hwnd)) / rowHeight(d);
        if (i < count) {
          hi->iItem = i;
          // Icon against label is judged by the small icon width alone, without the indent.
          hi->flags = hi->pt.x < smallIconWidth(d) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
        }
      }
      return hi->iItem;
    }
    case LVM_SETIMAGELIST: {
      // Indexes above LVSIL_STATE would pass the three-entry array, so they are refused.
      if (wParam > LVSIL_STATE) return 0;
      HIMAGELIST old = d->images[wParam];
      d->images[wParam] = (HIMAGELIST)lParam;
      // A new small image list can change the row height and so the rows per page.
      clampTop(hwnd, d);
      return (LRESULT)old;
    }
    case LVM_GETIMAGELIST: return wParam <= LVSIL_STATE ? (LRESULT)d->images[wParam] : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = d->exStyle;
      // A wParam of 0 means every bit can change.
      DWORD mask = wParam ? (DWORD)wParam : 0xFFFFFFFF;
      d->exStyle = (old & ~mask) | ((DWORD)lParam & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return d->exStyle;
    case LVM_SETBKCOLOR: d->back = (COLORREF)lParam; return TRUE;
    case LVM_GETBKCOLOR: return d->back;
    // These colours are stored and returned only; paintRow draws with system colours.
    case LVM_SETTEXTCOLOR: d->textColor = (COLORREF)lParam; return TRUE;
    case LVM_GETTEXTCOLOR: return d->textColor;
    case LVM_SETTEXTBKCOLOR: d->textBack = (COLORREF)lParam; return TRUE;
    case LVM_GETTEXTBKCOLOR: return d->textBack;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The header of a list view answers from its list view's columns.
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<user::Wnd> w = user::peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<HeaderData>();
  HeaderData *h = user::controlOf<HeaderData>(hwnd);
  if (!h) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // The columns belong to the parent list view; with no list data there are no columns.
  ListViewData *d = lvOf(GetParent(hwnd));
  int count = d ? (int)d->columns.size() : 0;
  switch (msg) {
    case HDM_GETITEMCOUNT: return count;
    case HDM_GETITEMW: {
      HDITEMW *out = (HDITEMW *)lParam;
      if (!out || (int)wParam < 0 || (int)wParam >= count) return FALSE;
      const LvColumn &c = d->columns[wParam];
      if (out->mask & HDI_WIDTH) out->cxy = c.width;
      if (out->mask & HDI_TEXT) copyText(c.text, out->pszText, out->cchTextMax);
      if (out->mask & HDI_FORMAT) out->fmt = c.fmt;
      // Columns cannot be reordered, so a column's order is its index.
      if (out->mask & HDI_ORDER) out->iOrder = (int)wParam;
      if (out->mask & HDI_IMAGE) out->iImage = c.image;
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      RECT *r = (RECT *)lParam;
      if (!r || (int)wParam < 0 || (int)wParam >= count) return FALSE;
      int x = 0;
      for (int i = 0; i < (int)wParam; ++i) x += d->columns[i].width;
      *r = RECT{x, 0, x + d->columns[wParam].width, kHeaderHeight};
      return TRUE;
    }
    case HDM_GETBITMAPMARGIN: return h->margin;
    case HDM_SETBITMAPMARGIN: {
      int old = h->margin;
      // The new margin takes effect at the header's next paint.
      h->margin = (int)wParam;
      return old;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace comctl
