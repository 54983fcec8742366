// The painters of window pictures: each window class the window manager
// knows from the start has one, which draws a window's client area from the
// state the window holds; and the helpers they share (system colours, lines,
// arrows, text in the picture's dialog font).
#pragma once

#include <memory>
#include <string>

#include "user_internal.h"
#include "win/winuser_gdi.h"

namespace user {

// The painters of the window manager's own classes.
void paintButton(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc);
void paintStatic(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc);
void paintEdit(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc);
void paintListBox(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc);
void paintComboBox(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc);
void paintDialog(HDC dc, const std::shared_ptr<Wnd> &w, const RECT &rc);

COLORREF sysColor(int index);
void fill(HDC dc, const RECT &r, int colorIndex);
void fillColor(HDC dc, const RECT &r, COLORREF color);
// A line of pixels from (x0, y0) to (x1, y1), both ends included.
void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color);

// A small solid triangle of `rows` rows (2 * rows - 1 pixels across its
// base) around (cx, cy), pointing the given way.
enum class Arrow { Up, Down, Left, Right };
void arrowGlyph(HDC dc, int cx, int cy, Arrow way, COLORREF color, int rows = 4);

// A vertical scroll bar in `bar` (SM_CXVSCROLL wide) for a list of `total`
// rows of which `visible` show from row `top`: its arrow buttons, the
// checkered track and the thumb where the shown rows stand; all grey and no
// thumb when disabled or when every row shows.
void drawVScrollBar(HDC dc, const RECT &bar, int total, int visible, int top, bool enabled);
// The scroll bar's part under a point at `y` of a bar `height` pixels high:
// -1 the up arrow, 1 the down arrow, -2 the track above the thumb, 2 the track
// below it, 0 the thumb.
int vScrollBarPart(int y, int height, int total, int visible, int top);

// Text in the picture's dialog font (its bold form for `bold`), in one
// colour, on a transparent background, laid out by DrawTextW.
void drawText(HDC dc, const std::u16string &text, RECT r, UINT format, COLORREF color, bool bold = false);
// The width of a text in the picture's dialog font.
int pictureTextWidth(HDC dc, const std::u16string &text);
// The width of a text in the font a control's text is drawn with: its own
// (WM_GETFONT), else its top-level window's dialog font, as its picture
// draws it.
int controlTextWidth(HWND control, const std::u16string &text);
// The font owner-drawn items are drawn with: the control's own (WM_GETFONT),
// else the picture's dialog font.
HFONT ownerDrawFont(HWND control);

}  // namespace user
