// Pictures of windows: a top-level window and its visible children drawn on
// one 32-bit bitmap in the classic look, through the stand-in's GDI. Each
// window's client area is drawn by its class's painter (ui_paint.h) from the
// state the window holds (its text, check state, current item, selection);
// this file has the painters of the window manager's own controls.
// Owner-drawn controls are drawn by their owner's WM_DRAWITEM into a memory
// context of the control's size.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "standin/ui_snapshot.h"
#include "ui_paint.h"
#include "user_internal.h"

namespace user {
namespace {

// The fonts of the picture being drawn: the dialog's font, and its bold
// form for the caption.
struct Fonts {
  HFONT normal = nullptr;
  HFONT bold = nullptr;
};
thread_local Fonts g_fonts;

}  // namespace

COLORREF sysColor(int index) { return GetSysColor(index) & 0xFFFFFF; }

void fill(HDC dc, const RECT &r, int colorIndex) { FillRect(dc, &r, GetSysColorBrush(colorIndex)); }

void fillColor(HDC dc, const RECT &r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SetPixel(dc, x1, y1, color);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void arrowGlyph(HDC dc, int cx, int cy, Arrow way, COLORREF color, int rows) {
  // Rows from the base (the widest) to the point (one pixel).
  for (int i = 0; i < rows; ++i) {
    int half = rows - 1 - i;
    switch (way) {
      case Arrow::Down: line(dc, cx - half, cy - 1 + i, cx + half, cy - 1 + i, color); break;
      case Arrow::Up: line(dc, cx - half, cy + rows - 2 - i, cx + half, cy + rows - 2 - i, color); break;
      case Arrow::Right: line(dc, cx - 1 + i, cy - half, cx - 1 + i, cy + half, color); break;
      case Arrow::Left: line(dc, cx + rows - 2 - i, cy - half, cx + rows - 2 - i, cy + half, color); break;
    }
  }
}

namespace {

// The thumb's top and height in a track of `track` pixels.
void thumbOf(int track, int total, int visible, int top, int *at, int *height) {
  *height = std::max(8, visible < total ? MulDiv(track, visible, total) : track);
  *height = std::min(*height, track);
  const int range = std::max(1, total - visible);
  *at = MulDiv(track - *height, std::clamp(top, 0, range), range);
}

}  // namespace

void drawVScrollBar(HDC dc, const RECT &bar, int total, int visible, int top, bool enabled) {
  const int width = bar.right - bar.left, height = bar.bottom - bar.top;
  if (width <= 0 || height <= 0) return;
  const int button = std::min(width, height / 2);
  const bool scrolls = enabled && total > visible;
  // The track: the classic checker of highlight and face.
  const COLORREF light = sysColor(COLOR_BTNHIGHLIGHT), face = sysColor(COLOR_BTNFACE);
  for (int y = bar.top + button; y < bar.bottom - button; ++y)
    for (int x = bar.left; x < bar.right; ++x) SetPixel(dc, x, y, ((x + y) & 1) ? face : light);
  const COLORREF arrow = sysColor(scrolls ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  RECT up = {bar.left, bar.top, bar.right, bar.top + button};
  RECT down = {bar.left, bar.bottom - button, bar.right, bar.bottom};
  for (RECT *r : {&up, &down}) {
    RECT edge = *r;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    const int cx = (r->left + r->right) / 2 - 1, cy = (r->top + r->bottom) / 2 - 1;
    arrowGlyph(dc, cx, r == &up ? cy - 1 : cy, r == &up ? Arrow::Up : Arrow::Down, arrow);
  }
  if (!scrolls) return;
  const int track = height - 2 * button;
  if (track < 8) return;
  int at = 0, thumb = 0;
  thumbOf(track, total, visible, top, &at, &thumb);
  RECT t = {bar.left, bar.top + button + at, bar.right, bar.top + button + at + thumb};
  DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

int vScrollBarPart(int y, int height, int total, int visible, int top) {
  const int button = std::min(GetSystemMetrics(SM_CXVSCROLL), height / 2);
  if (y < button) return -1;
  if (y >= height - button) return 1;
  int at = 0, thumb = 0;
  thumbOf(height - 2 * button, total, visible, top, &at, &thumb);
  if (y < button + at) return -2;
  if (y >= button + at + thumb) return 2;
  return 0;
}

void drawText(HDC dc, const std::u16string &text, RECT r, UINT format, COLORREF color, bool bold) {
  if (text.empty()) return;
  HFONT font = bold ? g_fonts.bold : g_fonts.normal;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, color);
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size()), &r, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, mode);
  if (old) SelectObject(dc, old);
}

HFONT ownerDrawFont(HWND control) {
  HFONT font = HFONT(SendMessageW(control, WM_GETFONT, 0, 0));
  return font ? font : g_fonts.normal;
}

int pictureTextWidth(HDC dc, const std::u16string &text) {
  HGDIOBJ old = g_fonts.normal ? SelectObject(dc, g_fonts.normal) : nullptr;
  SIZE size{};
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size()), &size);
  if (old) SelectObject(dc, old);
  return size.cx;
}

namespace {
HFONT pictureFont(HWND top, int weight);
}  // namespace

int controlTextWidth(HWND control, const std::u16string &text) {
  if (text.empty()) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HFONT own = ownerDrawFont(control), made = nullptr;
  if (!own) {
    // The root's dialog font, as its picture draws it; when the root names
    // none (a plain window holding a dialog), the nearest dialog's.
    HWND root = GetAncestor(control, GA_ROOT), from = root;
    const DialogData *d = dialogOf(root);
    if (!d || d->face.empty())
      for (HWND h = GetParent(control); h; h = GetParent(h))
        if (const DialogData *p = dialogOf(h); p && !p->face.empty()) {
          from = h;
          break;
        }
    own = made = pictureFont(from, FW_NORMAL);
  }
  HGDIOBJ old = own ? SelectObject(dc, own) : nullptr;
  SIZE size{};
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size()), &size);
  if (old) SelectObject(dc, old);
  if (made) DeleteObject(made);
  DeleteDC(dc);
  return size.cx;
}

namespace {

// Draws with the context's origin at (x, y) and output clipped to the
// rectangle (w x h) there.
struct Place {
  HDC dc;
  int saved;
  Place(HDC d, int x, int y, int w, int h) : dc(d) {
    saved = SaveDC(dc);
    POINT org;
    GetViewportOrgEx(dc, &org);
    SetViewportOrgEx(dc, org.x + x, org.y + y, nullptr);
    IntersectClipRect(dc, 0, 0, w, h);
  }
  ~Place() { RestoreDC(dc, saved); }
};

// A memory context of w x h pixels for an owner to draw on, filled with a
// background colour; copied to `to` at (x, y) when done.
struct OwnerCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  HGDIOBJ oldFont = nullptr;
  int width, height;
  // The owner draws with the control's font selected, as on Windows (the
  // dialog's font when the control was given none).
  OwnerCanvas(HWND control, int w, int h, COLORREF background) : width(w), height(h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = std::max(w, 1);
    bmi.bmiHeader.biHeight = -std::max(h, 1);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    if (dc && bitmap) old = SelectObject(dc, bitmap);
    HFONT font = ownerDrawFont(control);
    if (dc && font) oldFont = SelectObject(dc, font);
    RECT all = {0, 0, w, h};
    fillColor(dc, all, background);
  }
  void copyTo(HDC to, int x, int y) { BitBlt(to, x, y, width, height, dc, 0, 0, SRCCOPY); }
  ~OwnerCanvas() {
    if (oldFont) SelectObject(dc, oldFont);
    if (old) SelectObject(dc, old);
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
  }
};

// The frame a window's styles give it (the rectangle shrinks by it).
void drawFrame(HDC dc, const std::shared_ptr<Wnd> &w, RECT *r) {
  DWORD style = w->style, ex = w->exStyle;
  bool dialogFrame = (style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME);
  if (dialogFrame || (style & WS_THICKFRAME)) {
    DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    int face = dialogFrame ? 1 : 2;
    for (int i = 0; i < face; ++i) {
      FrameRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
      InflateRect(r, -1, -1);
    }
  } else if (style & WS_BORDER) {
    FrameRect(dc, r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(r, -1, -1);
  }
  if (ex & WS_EX_CLIENTEDGE) DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (ex & WS_EX_STATICEDGE) DrawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if ((style & WS_CAPTION) == WS_CAPTION) {
    RECT cap = {r->left, r->top, r->right, r->top + 18};
    fill(dc, cap, COLOR_ACTIVECAPTION);
    RECT under = {r->left, cap.bottom, r->right, cap.bottom + 1};
    fill(dc, under, COLOR_BTNFACE);
    RECT title = {cap.left + 4, cap.top, cap.right - 20, cap.bottom};
    if (style & WS_SYSMENU) {
      // The close box: a raised square with a cross.
      RECT box = {cap.right - 18, cap.top + 2, cap.right - 2, cap.top + 16};
      DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
      for (int d = 0; d < 2; ++d) {
        line(dc, box.left + 4 + d, box.top + 3, box.left + 10 + d, box.top + 9, sysColor(COLOR_BTNTEXT));
        line(dc, box.left + 4 + d, box.top + 9, box.left + 10 + d, box.top + 3, sysColor(COLOR_BTNTEXT));
      }
    }
    drawText(dc, w->text, title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, sysColor(COLOR_CAPTIONTEXT), true);
    r->top = cap.bottom + 1;
  }
}

// ---- controls -----------------------------------------------------------------

void checkMark(HDC dc, int x, int y, COLORREF color) {
  // A tick in a 7 x 7 cell, three pixels thick.
  for (int i = 0; i < 3; ++i) {
    line(dc, x, y + 2 + i, x + 2, y + 4 + i, color);
    line(dc, x + 2, y + 4 + i, x + 6, y + i, color);
  }
}

void drawButton(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) {
  HWND hwnd = w->handle;
  UINT type = UINT(w->style & BS_TYPEMASK);
  LRESULT state = SendMessageW(hwnd, BM_GETSTATE, 0, 0);
  bool enabled = IsWindowEnabled(hwnd);
  bool focused = GetFocus() == hwnd;
  COLORREF textColor = sysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  std::u16string text = w->text;
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      fill(dc, rc, COLOR_BTNFACE);
      bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      int check = int(state & 3);
      int top = (rc.bottom - 13) / 2;
      bool leftText = (w->style & BS_LEFTTEXT) != 0;
      int boxLeft = leftText ? rc.right - 13 : 0;
      RECT box = {boxLeft, top, boxLeft + 13, top + 13};
      if (radio) {
        HBRUSH face = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
        HPEN pen = CreatePen(PS_SOLID, 1, sysColor(COLOR_BTNSHADOW));
        HGDIOBJ ob = SelectObject(dc, face), op = SelectObject(dc, pen);
        Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(pen);
        if (check) {
          HBRUSH dot = CreateSolidBrush(textColor);
          HPEN none = reinterpret_cast<HPEN>(GetStockObject(NULL_PEN));
          ob = SelectObject(dc, dot);
          op = SelectObject(dc, none);
          Ellipse(dc, box.left + 4, box.top + 4, box.left + 9, box.top + 9);
          SelectObject(dc, ob);
          SelectObject(dc, op);
          DeleteObject(dot);
        }
      } else {
        RECT in = box;
        DrawEdge(dc, &in, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        fill(dc, in, check == BST_INDETERMINATE || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
        if (check) checkMark(dc, in.left + 2, in.top + 1, check == BST_INDETERMINATE ? sysColor(COLOR_BTNSHADOW) : textColor);
      }
      RECT label = leftText ? RECT{0, rc.top, boxLeft - 3, rc.bottom} : RECT{16, rc.top, rc.right, rc.bottom};
      drawText(dc, text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, textColor);
      if (focused) {
        RECT f = {label.left - 1, top - 1, std::min<LONG>(label.right, rc.right), top + 14};
        DrawFocusRect(dc, &f);
      }
      return;
    }
    case BS_GROUPBOX: {
      // An etched frame from the middle of the text line, the text over it.
      RECT frame = {rc.left, rc.top + kTextHeight / 2, rc.right, rc.bottom};
      DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
      if (!text.empty()) {
        RECT label = {8, 0, rc.right - 8, kTextHeight};
        int width = std::min<int>(pictureTextWidth(dc, text) + 2, label.right - label.left);
        RECT behind = {label.left - 2, 0, label.left + width, kTextHeight};
        fill(dc, behind, COLOR_BTNFACE);
        drawText(dc, text, label, DT_LEFT | DT_TOP | DT_SINGLELINE, textColor);
      }
      return;
    }
    default: {
      // Push buttons: the default one has a black frame; a pushed one is sunken.
      RECT r = rc;
      bool isDefault = type == BS_DEFPUSHBUTTON;
      if (isDefault) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
      }
      if (state & BST_PUSHED) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&r, -1, -1);
        fill(dc, r, COLOR_BTNFACE);
      } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      }
      RECT label = r;
      if (state & BST_PUSHED) OffsetRect(&label, 1, 1);
      drawText(dc, text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, textColor);
      if (focused) {
        RECT f = r;
        InflateRect(&f, -2, -2);
        DrawFocusRect(dc, &f);
      }
      return;
    }
  }
}

void drawStatic(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) {
  HWND hwnd = w->handle;
  UINT type = UINT(w->style & SS_TYPEMASK);
  COLORREF textColor = sysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  switch (type) {
    case SS_ICON: {
      HICON icon = reinterpret_cast<HICON>(SendMessageW(hwnd, STM_GETIMAGE, IMAGE_ICON, 0));
      if (icon) DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
      return;
    }
    case SS_BITMAP: {
      HBITMAP bitmap = reinterpret_cast<HBITMAP>(SendMessageW(hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
      BITMAP bm{};
      if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return;
      HDC src = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(src, bitmap);
      BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
      return;
    }
    case SS_BLACKRECT: fill(dc, rc, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: fill(dc, rc, COLOR_BTNSHADOW); return;
    case SS_WHITERECT: fill(dc, rc, COLOR_WINDOW); return;
    case SS_BLACKFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_ETCHEDHORZ: {
      RECT r = rc;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
      return;
    }
    case SS_ETCHEDVERT: {
      RECT r = rc;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
      return;
    }
    case SS_ETCHEDFRAME: {
      RECT r = rc;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
      return;
    }
    default: {
      UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
      if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
      else format |= DT_WORDBREAK;
      if (w->style & SS_NOPREFIX) format |= DT_NOPREFIX;
      if (w->style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
      drawText(dc, w->text, rc, format, textColor);
      return;
    }
  }
}

// One line of text whose parts after tabs start at the next stop (pixels
// from the rectangle's left) past the text before them; without stops, or
// without a tab, as DT_EXPANDTABS draws it.
void drawTabbedText(HDC dc, const std::u16string &text, const RECT &label, UINT format, COLORREF color,
                    const std::vector<int> &tabStops) {
  if (tabStops.empty() || text.find(u'\t') == std::u16string::npos) {
    drawText(dc, text, label, format | DT_EXPANDTABS, color);
    return;
  }
  size_t start = 0, stop = 0;
  int x = label.left;
  for (;;) {
    const size_t tab = text.find(u'\t', start);
    const std::u16string part = text.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start);
    RECT partRect = {x, label.top, label.right, label.bottom};
    drawText(dc, part, partRect, format, color);
    if (tab == std::u16string::npos) return;
    const int end = x + pictureTextWidth(dc, part);
    while (stop < tabStops.size() && label.left + tabStops[stop] <= end) ++stop;
    x = stop < tabStops.size() ? label.left + tabStops[stop++] : end;
    start = tab + 1;
  }
}

void drawEdit(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) {
  HWND hwnd = w->handle;
  bool enabled = IsWindowEnabled(hwnd);
  bool readOnly = (w->style & ES_READONLY) != 0;
  fill(dc, rc, enabled && !readOnly ? COLOR_WINDOW : COLOR_BTNFACE);
  std::u16string text = w->text;
  WCHAR password = WCHAR(SendMessageW(hwnd, EM_GETPASSWORDCHAR, 0, 0));
  if (password && !(w->style & ES_MULTILINE)) text.assign(text.size(), password);
  RECT r = {rc.left + 1, rc.top, rc.right - 1, rc.bottom};
  UINT format = DT_NOPREFIX | DT_EXPANDTABS;
  if (w->style & ES_MULTILINE) format |= DT_WORDBREAK;
  else format |= DT_SINGLELINE | DT_VCENTER;
  if (w->style & ES_CENTER) format |= DT_CENTER;
  else if (w->style & ES_RIGHT) format |= DT_RIGHT;
  const COLORREF color = sysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  if ((w->style & ES_MULTILINE) && text.find(u'\t') != std::u16string::npos) {
    // Line by line, each part after a tab at the edit's next tab stop.
    const std::vector<int> tabStops = editTabStops(hwnd);
    size_t start = 0;
    for (LONG y = r.top; y < r.bottom; y += kTextHeight) {
      const size_t end = text.find(u"\r\n", start);
      const RECT line = {r.left, y, r.right, std::min<LONG>(r.bottom, y + kTextHeight)};
      drawTabbedText(dc, text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start), line,
                     DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, color, tabStops);
      if (end == std::u16string::npos) break;
      start = end + 2;
    }
    return;
  }
  drawText(dc, text, r, format, color);
}

// One item of a list box or of a combo box's field: the owner draws it, or
// its text on the selection colours.
void drawListItem(HDC dc, const std::u16string &text, const RECT &r, bool selected, bool enabled,
                  const std::vector<int> &tabStops = {}) {
  fill(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  RECT label = {r.left + 2, r.top, r.right - 2, r.bottom};
  int color = !enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
  const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  drawTabbedText(dc, text, label, format, sysColor(color), tabStops);
}

std::u16string listText(HWND list, UINT lenMsg, UINT textMsg, int index) {
  LRESULT n = SendMessageW(list, lenMsg, WPARAM(index), 0);
  if (n <= 0 || n > 0x10000) return {};
  std::u16string s(size_t(n) + 1, u'\0');
  LRESULT got = SendMessageW(list, textMsg, WPARAM(index), LPARAM(s.data()));
  s.resize(got > 0 ? std::min<size_t>(size_t(got), size_t(n)) : 0);
  return s;
}

void sendDrawItem(HWND owner, DRAWITEMSTRUCT &dis) { SendMessageW(owner, WM_DRAWITEM, dis.CtlID, LPARAM(&dis)); }

void drawListBox(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) {
  HWND hwnd = w->handle;
  bool enabled = IsWindowEnabled(hwnd);
  fill(dc, rc, COLOR_WINDOW);
  int count = int(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
  int top = std::max(0, int(SendMessageW(hwnd, LB_GETTOPINDEX, 0, 0)));
  bool ownerDraw = (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  bool multi = (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  int cur = int(SendMessageW(hwnd, multi ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
  bool hasStrings = !ownerDraw || (w->style & LBS_HASSTRINGS);
  const std::vector<int> tabStops = listBoxTabStops(hwnd);
  // The rows leave the scroll bar its column at the right.
  int total = 0, visible = 0, barTop = 0;
  const bool bar = listScrollBar(hwnd, &total, &visible, &barTop);
  const LONG rowsRight = bar ? std::max<LONG>(0, rc.right - GetSystemMetrics(SM_CXVSCROLL)) : rc.right;
  // The owner draws the items: the list box's parent, or for a combo box's
  // list the combo box's parent, as for the combo box's items.
  HWND owner = w->parent, itemWindow = hwnd;
  UINT ctlType = ODT_LISTBOX, ctlId = UINT(w->id);
  if (std::shared_ptr<Wnd> combo = classIs(hwnd, u"ComboLBox") ? peekWnd(w->owner) : nullptr) {
    owner = combo->parent;
    itemWindow = combo->handle;
    ctlType = ODT_COMBOBOX;
    ctlId = UINT(combo->id);
  }
  OwnerCanvas *canvas = nullptr;
  std::unique_ptr<OwnerCanvas> owned;
  if (ownerDraw && owner) {
    owned = std::make_unique<OwnerCanvas>(hwnd, rowsRight, rc.bottom, sysColor(COLOR_WINDOW));
    canvas = owned.get();
  }
  int y = 0;
  for (int i = top; i < count && y < rc.bottom; ++i) {
    int h = int(SendMessageW(hwnd, LB_GETITEMHEIGHT, WPARAM(i), 0));
    if (h <= 0) h = kTextHeight;
    bool selected = multi ? SendMessageW(hwnd, LB_GETSEL, WPARAM(i), 0) > 0 : i == cur;
    RECT item = {0, y, rowsRight, y + h};
    if (canvas) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ctlType;
      dis.CtlID = ctlId;
      dis.itemID = UINT(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (selected ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED);
      dis.hwndItem = itemWindow;
      dis.hDC = canvas->dc;
      dis.rcItem = item;
      dis.itemData = ULONG_PTR(SendMessageW(hwnd, LB_GETITEMDATA, WPARAM(i), 0));
      sendDrawItem(owner, dis);
    } else {
      drawListItem(dc, hasStrings ? listText(hwnd, LB_GETTEXTLEN, LB_GETTEXT, i) : std::u16string(), item, selected,
                   enabled, tabStops);
    }
    y += h;
  }
  if (canvas) canvas->copyTo(dc, 0, 0);
  if (bar) drawVScrollBar(dc, RECT{rowsRight, 0, rc.right, rc.bottom}, total, visible, barTop, enabled);
}

void drawComboBox(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) {
  HWND hwnd = w->handle;
  bool enabled = IsWindowEnabled(hwnd);
  // The field is one item high whatever height the template gave.
  int fieldHeight = int(SendMessageW(hwnd, CB_GETITEMHEIGHT, WPARAM(-1), 0));
  if (fieldHeight <= 0) fieldHeight = kTextHeight;
  RECT frame = {0, 0, rc.right, std::min<LONG>(rc.bottom, fieldHeight + 8)};
  RECT in = frame;
  DrawEdge(dc, &in, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  int buttonWidth = GetSystemMetrics(SM_CXVSCROLL);
  RECT button = {std::max<LONG>(in.left, in.right - buttonWidth), in.top, in.right, in.bottom};
  RECT field = {in.left, in.top, button.left, in.bottom};
  DrawEdge(dc, &button, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  // The arrow: a small triangle pointing down.
  int cx = (button.left + button.right) / 2 - 1, cy = (button.top + button.bottom) / 2 - 1;
  arrowGlyph(dc, cx, cy, Arrow::Down, sysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  int cur = int(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
  bool focused = GetFocus() == hwnd;
  bool ownerDraw = (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  RECT item = {field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
  fill(dc, field, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  if (ownerDraw && w->parent) {
    OwnerCanvas canvas(hwnd, rc.right, rc.bottom, sysColor(COLOR_WINDOW));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = UINT(w->id);
    dis.itemID = UINT(cur);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = canvas.dc;
    dis.rcItem = item;
    dis.itemData = cur >= 0 ? ULONG_PTR(SendMessageW(hwnd, CB_GETITEMDATA, WPARAM(cur), 0)) : 0;
    sendDrawItem(w->parent, dis);
    BitBlt(dc, item.left, item.top, item.right - item.left, item.bottom - item.top, canvas.dc, item.left, item.top,
           SRCCOPY);
  } else if (cur >= 0) {
    drawListItem(dc, listText(hwnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, cur), item, focused, enabled);
  }
  if (focused) DrawFocusRect(dc, &item);
}

// The owner draws a button or a static control whole.
void drawOwnerControl(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc, UINT ctlType) {
  if (!w->parent) return;
  OwnerCanvas canvas(w->handle, rc.right, rc.bottom, sysColor(COLOR_BTNFACE));
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ctlType;
  dis.CtlID = UINT(w->id);
  dis.itemAction = ODA_DRAWENTIRE;
  LRESULT state = ctlType == ODT_BUTTON ? SendMessageW(w->handle, BM_GETSTATE, 0, 0) : 0;
  dis.itemState = ((state & BST_PUSHED) ? ODS_SELECTED : 0) | (GetFocus() == w->handle ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(w->handle) ? 0 : ODS_DISABLED);
  dis.hwndItem = w->handle;
  dis.hDC = canvas.dc;
  dis.rcItem = rc;
  sendDrawItem(w->parent, dis);
  canvas.copyTo(dc, 0, 0);
}

}  // namespace

void paintButton(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) {
  if ((w->style & BS_TYPEMASK) == BS_OWNERDRAW) drawOwnerControl(dc, w, rc, ODT_BUTTON);
  else drawButton(dc, w, rc);
}

void paintStatic(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) {
  if ((w->style & SS_TYPEMASK) == SS_OWNERDRAW) drawOwnerControl(dc, w, rc, ODT_STATIC);
  else drawStatic(dc, w, rc);
}

void paintEdit(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) { drawEdit(dc, w, rc); }
void paintListBox(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) { drawListBox(dc, w, rc); }
void paintComboBox(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) { drawComboBox(dc, w, rc); }
void paintDialog(HDC dc, const std::shared_ptr<Wnd> &, const RECT &rc) { fill(dc, rc, COLOR_BTNFACE); }

namespace {

// The class's painter draws the client area; windows of other classes show
// the dialog face when they are top-level windows or dialogs.
void drawClient(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc) {
  if (w->cls && w->cls->paint) w->cls->paint(dc, w, rc);
  else if (!(w->style & WS_CHILD) || w->dialog) fill(dc, rc, COLOR_BTNFACE);
}

// A window and its visible children; (x, y) is the window's position on the
// picture.
void drawWindow(HDC dc, HWND hwnd, int x, int y, int depth) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w || depth > 64) return;
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  if (width <= 0 || height <= 0) return;
  RECT client;
  {
    Place at(dc, x, y, width, height);
    RECT r = {0, 0, width, height};
    drawFrame(dc, w, &r);
    client = r;
  }
  int cw = client.right - client.left, ch = client.bottom - client.top;
  if (cw <= 0 || ch <= 0) return;
  {
    Place at(dc, x + client.left, y + client.top, cw, ch);
    drawClient(dc, w, RECT{0, 0, cw, ch});
  }
  // Children from the bottom of the z-order up; a dropped combo list is a
  // window of its own, drawn over its top-level window (drawTopLevel).
  std::vector<HWND> kids = w->children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    std::shared_ptr<Wnd> k = peekWnd(*it);
    if (!k || !(k->style & WS_VISIBLE) || !(k->style & WS_CHILD)) continue;
    Place at(dc, x + client.left, y + client.top, cw, ch);
    drawWindow(dc, *it, k->rect.left, k->rect.top, depth + 1);
  }
}

// The font of the picture of a top-level window: its dialog's font, 8 points
// of "MS Shell Dlg" when it names none.
HFONT pictureFont(HWND top, int weight) {
  std::u16string face = u"MS Shell Dlg";
  int points = 8;
  if (DialogData *d = dialogOf(top); d && !d->face.empty()) {
    face = d->face;
    if (d->pointSize) points = d->pointSize;
  }
  return CreateFontW(-MulDiv(points, 96, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     reinterpret_cast<LPCWSTR>(face.c_str()));
}

// The lists that combo boxes of the window hold dropped, bottom of the
// z-order first: windows of their own, shown over the window below their
// boxes.
std::vector<HWND> droppedLists(HWND top) {
  std::vector<HWND> lists;
  const std::vector<HWND> tops = topLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    std::shared_ptr<Wnd> l = peekWnd(*it);
    if (l && (l->style & WS_VISIBLE) && l->owner && IsChild(top, l->owner) && classIs(*it, u"ComboLBox"))
      lists.push_back(*it);
  }
  return lists;
}

HBITMAP drawTopLevel(HWND hwnd, void **bits, int *width, int *height) {
  std::shared_ptr<Wnd> w = findWnd(hwnd);
  if (!w) return nullptr;
  int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
  if (cx <= 0 || cy <= 0 || cx > 8192 || cy > 8192) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A dropped list that hangs past the window's edge widens the picture to
  // hold it, the desktop showing around the window.
  const std::vector<HWND> lists = droppedLists(hwnd);
  const int windowWidth = cx, windowHeight = cy;
  for (HWND list : lists)
    if (std::shared_ptr<Wnd> l = peekWnd(list)) {
      cx = std::clamp<int>(l->rect.right - w->rect.left, cx, 8192);
      cy = std::clamp<int>(l->rect.bottom - w->rect.top, cy, 8192);
    }
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = cx;
  bmi.bmiHeader.biHeight = -cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, bits, nullptr, 0);
  HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dc) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  g_fonts.normal = pictureFont(hwnd, FW_NORMAL);
  g_fonts.bold = pictureFont(hwnd, FW_BOLD);
  RECT all = {0, 0, cx, cy};
  fill(dc, all, COLOR_BACKGROUND);
  RECT window = {0, 0, windowWidth, windowHeight};
  fill(dc, window, COLOR_BTNFACE);
  drawWindow(dc, hwnd, 0, 0, 0);
  for (HWND list : lists)
    if (std::shared_ptr<Wnd> l = peekWnd(list)) drawWindow(dc, list, l->rect.left - w->rect.left, l->rect.top - w->rect.top, 0);
  SelectObject(dc, old);
  if (g_fonts.normal) DeleteObject(g_fonts.normal);
  if (g_fonts.bold) DeleteObject(g_fonts.bold);
  g_fonts = {};
  DeleteDC(dc);
  *width = cx;
  *height = cy;
  return bitmap;
}

}  // namespace
}  // namespace user

using namespace user;

WINAPI_EXPORT HBITMAP Standin_UiDrawWindow(HWND hwnd) {
  void *bits = nullptr;
  int w = 0, h = 0;
  return drawTopLevel(hwnd, &bits, &w, &h);
}

WINAPI_EXPORT BOOL Standin_UiSnapshotPng(HWND hwnd, const char *posixPath) {
  if (!posixPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  void *bits = nullptr;
  int w = 0, h = 0;
  HBITMAP bitmap = drawTopLevel(hwnd, &bits, &w, &h);
  if (!bitmap) return FALSE;
  // 0x00RRGGBB pixels to RGB bytes.
  std::vector<png_byte> rgb(size_t(w) * size_t(h) * 3);
  const BYTE *src = static_cast<const BYTE *>(bits);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    rgb[i * 3] = src[i * 4 + 2];
    rgb[i * 3 + 1] = src[i * 4 + 1];
    rgb[i * 3 + 2] = src[i * 4];
  }
  DeleteObject(bitmap);
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, posixPath, 0, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
