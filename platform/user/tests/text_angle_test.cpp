// Text drawn at an angle on screen contexts: each glyph turns with the line,
// as outline fonts do in the compatible graphics mode; and the backslash of a
// Japanese face outside the Japanese code page.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "golden_picture.h"
#include "platform/gdi/tests/gdi_canvas.h"
#include "standin/control.h"
#include "win/windows.h"
#include "win/winuser_gdi.h"

namespace {

// The ink of one string drawn black on white in a memory context: the set
// pixels' coordinates.
struct Ink {
  std::vector<std::pair<int, int>> points;
  bool has(int x, int y) const { return std::find(points.begin(), points.end(), std::make_pair(x, y)) != points.end(); }
};

HFONT MakeFont(const char16_t *face, int height, int tenths, int orientation) {
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfEscapement = tenths;
  lf.lfOrientation = orientation;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

Ink Draw(const char16_t *face, const char16_t *text, int tenths, int orientation = 0) {
  const int size = 240;
  gdi_test::Canvas canvas(size, size);
  HDC dc = canvas.dc();
  HFONT font = MakeFont(face, 40, tenths, orientation);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, gdi_test::kBlack);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  TextOutW(dc, size / 2, size / 2, text, lstrlenW(text));
  Ink ink;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (canvas.At(x, y) == gdi_test::kBlack) ink.points.push_back({x, y});
  SelectObject(dc, oldFont);
  DeleteObject(font);
  return ink;
}

// How much of `turned`, turned back by `degrees` about the reference point,
// falls on (or next to) ink of `upright`: near 1 when the glyphs turned with
// the line, far less when they stood upright along it.
double Agreement(const Ink &upright, const Ink &turned, double degrees) {
  if (turned.points.empty()) return 0;
  const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  const double ox = 120, oy = 120;
  size_t hits = 0;
  for (auto [x, y] : turned.points) {
    // Device y grows downwards: a counter-clockwise turn on the page.
    const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
    const double bx = dx * c - dy * s, by = dx * s + dy * c;
    const int ux = int(std::floor(bx + ox)), uy = int(std::floor(by + oy));
    bool near = false;
    for (int j = -1; j <= 1 && !near; ++j)
      for (int i = -1; i <= 1 && !near; ++i) near = upright.has(ux + i, uy + j);
    hits += near;
  }
  return double(hits) / double(turned.points.size());
}

TEST_F(UiTest, AngledTextTurnsEachGlyphWithTheLine) {
  // The watermark preview asks for the escapement alone, the paper view for
  // both: either way each letter lies along the line.
  const Ink upright = Draw(u"Arial", u"DRAFT", 0);
  ASSERT_GT(upright.points.size(), 100u);
  struct Case {
    int tenths, orientation;
  } cases[] = {{450, 0}, {900, 0}, {2700, 0}, {450, 450}, {900, 900}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tenths);
    const Ink turned = Draw(u"Arial", u"DRAFT", c.tenths, c.orientation);
    ASSERT_FALSE(turned.points.empty());
    EXPECT_GT(Agreement(upright, turned, c.tenths / 10.0), 0.9);
  }
  // Upright letters in a staircase along 45 degrees do not agree.
  const Ink l = Draw(u"Arial", u"L", 0), turnedL = Draw(u"Arial", u"L", 900);
  EXPECT_GT(Agreement(l, turnedL, 90), 0.9);
  EXPECT_LT(Agreement(l, l, 90), 0.5);
}

TEST_F(UiTest, JapaneseFaceDrawsABackslashOutsideTheJapaneseCodePage) {
  const Ink slash = Draw(u"IPAPGothic", u"/", 0);
  ASSERT_FALSE(slash.points.empty());
  // The solidus turned over about a vertical line: its ink runs from the top
  // left to the bottom right.
  auto falling = [](const Ink &ink) {
    double sx = 0, sy = 0, sxy = 0;
    for (auto [x, y] : ink.points) sx += x, sy += y;
    const double n = double(ink.points.size()), mx = sx / n, my = sy / n;
    for (auto [x, y] : ink.points) sxy += (x - mx) * (y - my);
    return sxy > 0;
  };
  EXPECT_FALSE(falling(slash));
  ASSERT_TRUE(Standin_SetAnsiCodePage(1252));
  const Ink western = Draw(u"IPAPGothic", u"\\", 0);
  ASSERT_FALSE(western.points.empty());
  EXPECT_TRUE(falling(western));
  EXPECT_EQ(western.points.size(), slash.points.size());
  // In the Japanese code page the face's own glyph stands: the yen sign.
  ASSERT_TRUE(Standin_SetAnsiCodePage(932));
  const Ink japanese = Draw(u"IPAPGothic", u"\\", 0);
  EXPECT_NE(japanese.points.size(), western.points.size());
  ASSERT_TRUE(Standin_SetAnsiCodePage(1252));
}

INT_PTR CALLBACK AnglesProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg != WM_DRAWITEM) return msg == WM_INITDIALOG;
  auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dis->hDC, &dis->rcItem, white);
  DeleteObject(white);
  SetBkMode(dis->hDC, TRANSPARENT);
  SetTextAlign(dis->hDC, TA_BASELINE | TA_LEFT);
  const struct {
    int tenths, x, y;
  } lines[] = {{0, 10, 40}, {450, 40, 190}, {900, 200, 190}, {2700, 240, 20}};
  for (const auto &line : lines) {
    HFONT font = MakeFont(u"Arial", 24, line.tenths, 0);
    HGDIOBJ old = SelectObject(dis->hDC, font);
    TextOutW(dis->hDC, line.x, line.y, u"Watermark", 9);
    SelectObject(dis->hDC, old);
    DeleteObject(font);
  }
  HFONT font = MakeFont(u"IPAPGothic", 14, 0, 0);
  HGDIOBJ old = SelectObject(dis->hDC, font);
  TextOutW(dis->hDC, 10, 70, u"C:\\Users\\Public\\Forms", 21);
  SelectObject(dis->hDC, old);
  DeleteObject(font);
  return TRUE;
}

TEST_F(UiTest, AngledTextMatchesItsGoldenPicture) {
  ASSERT_TRUE(Standin_SetAnsiCodePage(1252));
  DialogSpec d;
  d.title = u"Angles";
  d.cx = 200;
  d.cy = 130;
  d.items = {{kStatic, nullptr, u"", 151, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 5, 5, 190, 120}};
  std::vector<BYTE> tpl = BuildTemplate(d, false);
  HWND dlg =
      CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, AnglesProc, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(MatchesGoldenPicture(dlg, UI_GOLDEN_DIR, "angled_text", HomeDir()));
  DestroyWindow(dlg);
}

}  // namespace
