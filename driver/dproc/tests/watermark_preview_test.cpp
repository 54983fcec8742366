// The watermark preview: its page in the control, its trigonometry, where
// the watermark lands, its font and colours, the repeated copies, the
// overlay marks, the 8-bit screen and a paper of size 0.
#include <gtest/gtest.h>
#include <standin/gdi_log.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gdi_canvas.h"
#include "testing/standin_fixture.h"
#include "watermark/preview.h"
#include "watermark/store.h"

namespace {

using gdi_test::Canvas;

// Reads the canvas's draw log into text once, so each parser below works on the same snapshot and
// later drawing does not change it.
struct Log {
  std::string text;
  explicit Log(HDC hdc) {
    // The first call passes no buffer and size 0, and its result sizes the string; the second call
    // fills that many characters.
    text.assign(Standin_GdiDrawLog(hdc, nullptr, 0), '\0');
    Standin_GdiDrawLog(hdc, text.data(), text.size());
  }
  // The watermark's font: the selection with a negative height.
  std::string WatermarkFont() const {
    // Only font selections whose line contains " height -" qualify. The first match is returned,
    // or an empty string when none matches.
    for (const std::string &l : Lines("SelectObject font"))
      if (l.find(" height -") != std::string::npos) return l;
    return "";
  }
  std::vector<std::string> Lines(const std::string &prefix) const {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // The points of every polyline, in drawing order.
  std::vector<std::vector<POINT>> Polylines() const {
    std::vector<std::vector<POINT>> out;
    std::istringstream in(text);
    std::string line;
    size_t want = 0;
    while (std::getline(in, line)) {
      size_t at = 0;
      if (line.rfind("Polyline ", 0) == 0) {
        // The count is read by atoi right after the nine-character "Polyline " prefix.
        want = size_t(atoi(line.c_str() + 9));
        out.emplace_back();
        // On a header line the points are searched only after the colon, so the count is never
        // taken for a coordinate.
        at = line.find(':');
      } else if (want == 0 || out.empty() || out.back().size() >= want) {
        continue;
      }
      // Each '(' is tried as "(x,y)". Only a match of both numbers adds a point, so other
      // parentheses are ignored.
      for (size_t p = line.find('(', at); p != std::string::npos; p = line.find('(', p + 1)) {
        long x = 0, y = 0;
        if (sscanf(line.c_str() + p, "(%ld,%ld)", &x, &y) == 2) out.back().push_back({LONG(x), LONG(y)});
      }
    }
    return out;
  }
};

// The centre of a square frame's five corners.
POINT Centre(const std::vector<POINT> &pts) {
  long x = 0, y = 0;
  // Only the first four points are averaged, so a fifth point never shifts the result. The
  // division truncates: corners (0,0), (11,0), (11,11), (0,11) give (5,5).
  for (size_t i = 0; i < 4; ++i) {
    x += pts[i].x;
    y += pts[i].y;
  }
  return {LONG(x / 4), LONG(y / 4)};
}

class WatermarkPreviewTest : public StandinTest {
 protected:
  // Each test starts from the blank template with text "Draft", title "DRAFT", frame 3 and size
  // 48, on an A4 portrait page.
  void SetUp() override {
    StandinTest::SetUp();
    record_ = std::make_unique<OEMDEV>();
    WatermarkRecord wm = BlankWatermarkTemplate;
    Wm_SetText(&wm, u"Draft");
    Wm_SetTitle(&wm, u"DRAFT");
    wm.wFrame = 3;
    wm.wSize = 48;
    // The whole WatermarkRecord is copied into WmkInfo. Paint copies it back out before each draw,
    // so tests change it through Wm().
    memcpy(&record_->WmkInfo, &wm, sizeof wm);
    preview_ = Wm_CreatePreview();
    ASSERT_NE(preview_, nullptr);
    Wm_SetPreviewPage(preview_, 2100, 2970, TRUE);  // A4 portrait
  }
  void TearDown() override {
    // preview_ is released with GlobalFree before the base fixture tears down.
    GlobalFree(preview_);
    StandinTest::TearDown();
  }
  WatermarkRecord &Wm() { return record_->WmkInfo; }
  // Draws into a fresh canvas with the detailed log on.
  std::unique_ptr<Canvas> Paint(int cx = 200, int cy = 150) {
    auto canvas = std::make_unique<Canvas>(cx, cy);
    Standin_GdiSetDetailedLog(canvas->dc(), TRUE);
    Standin_GdiClearDrawLog(canvas->dc());
    WatermarkRecord wm;
    memcpy(&wm, &record_->WmkInfo, sizeof wm);
    Wm_UpdatePreview(preview_, &wm);
    Wm_PaintPreview(preview_, canvas->dc(), cx, cy, record_.get());
    return canvas;
  }
  // The page size in points from rcPagePoint; A4 portrait gives 595 wide and 841 high, as the
  // placement cases below use.
  LONG PageW() const { return preview_->rcPagePoint.right; }
  LONG PageH() const { return preview_->rcPagePoint.bottom; }

  std::unique_ptr<OEMDEV> record_;
  WatermarkPreview *preview_ = nullptr;
};

TEST_F(WatermarkPreviewTest, ThePageIsScaledIntoEightyPercentOfTheControlAndCentred) {
  // Worked case, A4 landscape in 200 x 150: the long side gets 160, which is 80% of 200. The short
  // side is 160*2100/2970 = 113. Centring gives a left of (200-160)/2 = 20 and a top of
  // (150-113)/2 = 18, so the page spans 20..180 by 18..131.
  struct Case {
    LONG width, length;
    BOOL portrait;
    int cx, cy;
    RECT expected;
  } const cases[] = {
      {2100, 2970, FALSE, 200, 150, {20, 18, 180, 131}},  // A4 landscape: d 160, 160 x 113
      {2100, 2970, TRUE, 200, 150, {58, 15, 142, 135}},   // A4 portrait: d 120, 84 x 120
      {2159, 2794, TRUE, 93, 120, {9, 12, 83, 107}},      // Letter (95.98 rounds down)
      {0, 2970, TRUE, 200, 150, {0, 0, 0, 0}},            // size 0: no page
  };
  for (const Case &c : cases) {
    Wm_SetPreviewPage(preview_, c.width, c.length, c.portrait);
    const RECT rc = Wm_PlacePreviewPage(preview_, c.cx, c.cy);
    EXPECT_EQ(rc.left, c.expected.left) << c.width << " x " << c.length;
    EXPECT_EQ(rc.top, c.expected.top);
    EXPECT_EQ(rc.right, c.expected.right);
    EXPECT_EQ(rc.bottom, c.expected.bottom);
  }
  // The page in 0.01 inch and in points.
  Wm_SetPreviewPage(preview_, 2100, 2970, FALSE);
  EXPECT_EQ(preview_->rcPageInch.right, 1169);
  EXPECT_EQ(preview_->rcPageInch.bottom, 827);
  EXPECT_EQ(preview_->rcPagePoint.right, 841);
  EXPECT_EQ(preview_->rcPagePoint.bottom, 595);
}

TEST_F(WatermarkPreviewTest, TheTablesTurnOffsetsCounterClockwise) {
  // The tables hold values scaled by 1,000,000 and are indexed by the angle plus 180. So index 0
  // holds 180° (cos -1), 181 holds 1°, and 225 holds 45°.
  EXPECT_EQ(WmCosTable[0], -1000000);
  EXPECT_EQ(WmSinTable[0], 0);
  EXPECT_EQ(WmCosTable[225], 707107);
  EXPECT_EQ(WmSinTable[225], 707107);
  EXPECT_EQ(WmSinTable[181], 17452);
  struct Case {
    int dx, dy, angle;
    POINT expected;
  } const cases[] = {
      {100, 0, 0, {100, 0}},
      {100, 0, 90, {0, -100}},    // a quarter turn up the page (y grows downward)
      {100, 0, 180, {-100, 0}},   // index 0: upside down around the same centre
      {100, 0, -180, {-100, 0}},
      {0, 100, 90, {100, 0}},
      {1000, 0, 45, {707, -707}},
      {-50, -20, 180, {50, 20}},
  };
  for (const Case &c : cases) {
    const POINT p = Wm_Rotate(c.dx, c.dy, c.angle);
    EXPECT_EQ(p.x, c.expected.x) << c.dx << "," << c.dy << " by " << c.angle;
    EXPECT_EQ(p.y, c.expected.y) << c.dx << "," << c.dy << " by " << c.angle;
  }
}

TEST_F(WatermarkPreviewTest, ASingleCopySitsAtItsPositionInPercentOfHalfThePage) {
  // Positions are percentages of half the page from its centre, with y growing up. For (50,-50) on
  // 595 x 841: x = 297 + 297*50/100 = 445 and y = 420 + 420*50/100 = 630.
  struct Case {
    int x, y;
    int angle;
    POINT centre;  // in points of the page, from its top left
  } const cases[] = {
      {0, 0, 0, {297, 420}},     // A4 portrait: 595 x 841 points
      {100, 100, 0, {594, 0}},   // the top-right corner
      {-100, -100, 0, {0, 840}}, // the bottom-left corner
      {50, -50, 180, {445, 630}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Wm().ptWmkPos = {c.x, c.y};
    Wm().nAngle = int16_t(c.angle);
    auto canvas = Paint();
    const Log log(canvas->dc());
    const auto frames = log.Polylines();
    // With frame 3 each copy draws one five-point polyline, so a single copy must yield exactly
    // one.
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 5u);
    const POINT centre = Centre(frames[0]);
    EXPECT_NEAR(centre.x, c.centre.x, 1);
    EXPECT_NEAR(centre.y, c.centre.y, 1);
    // Upside down: the first corner, left and below for an upright frame,
    // lies right and above.
    if (c.angle == 180) {
      EXPECT_GT(frames[0][0].x, centre.x);
      EXPECT_LT(frames[0][0].y, centre.y);
    }
    const std::string font = log.WatermarkFont();
    // The escapement is in tenths of a degree, so 180 appears as 1800. The height is the negative
    // of wSize.
    EXPECT_NE(font.find("escapement " + std::to_string(c.angle * 10)), std::string::npos) << font;
    EXPECT_NE(font.find("height -48"), std::string::npos) << font;
  }
}

TEST_F(WatermarkPreviewTest, FontAndColourFollowTheRecord) {
  struct Case {
    const char16_t *face;
    int style;
    uint8_t transparent, colorMode;
    uint32_t color;
    const char *expectedFace, *expectedColor, *weightItalic;
  } const cases[] = {
      // Colours as the log shows a COLORREF: 0x00BBGGRR.
      {u"Courier", 1, 0, 0, 0x0000FF, "\"Courier New\"", "0x0000ff", "weight 400 italic 0"},
      {u"Arial", 4, 1, 0, 0x0000FF, "\"Arial\"", "0x7d7dfc", "weight 700 italic 1"},  // red 252, 125, 125
      {u"Arial", 2, 1, 1, 0x0000FF, "\"Arial\"", "0xa3a3a3", "weight 400 italic 1"},  // grey 163
      {u"No Such Face", 3, 0, 0, 0xFF00FF00, "\"No Such Face\"", "0x00ff00", "weight 700 italic 0"},
  };
  for (const Case &c : cases) {
    // Failures are labelled with the expected colour, because the cases share a face.
    SCOPED_TRACE(c.expectedColor);
    Wm_SetFontName(&Wm(), c.face);
    Wm().nStyle = int16_t(c.style);
    Wm().bBkGrnd = c.transparent;
    Wm().crColor = c.color;
    record_->nColorMode = c.colorMode;
    auto canvas = Paint();
    const Log log(canvas->dc());
    const std::string font = log.WatermarkFont();
    EXPECT_NE(font.find(c.expectedFace), std::string::npos) << font;
    EXPECT_NE(font.find(c.weightItalic), std::string::npos) << font;
    const auto colors = log.Lines("SetTextColor");
    ASSERT_FALSE(colors.empty());
    // The last SetTextColor in the log is taken and lowercased, so the hex comparison ignores
    // case.
    std::string lower = colors.back();
    for (char &ch : lower) ch = char(tolower(ch));
    EXPECT_NE(lower.find(c.expectedColor), std::string::npos) << colors.back();
  }
  // Another style leaves the font as it is.
  Wm_SetPreviewStyle(preview_, 3);
  Wm_SetPreviewStyle(preview_, 7);
  EXPECT_EQ(preview_->lf.lfWeight, FW_BOLD);
}

TEST_F(WatermarkPreviewTest, RepeatedCopiesStartAtOrBeforeThePageEdgesInTheirPhase) {
  struct Case {
    int x, y, angle, frame;
  } const cases[] = {{0, 0, 0, 3}, {30, -70, 0, 3}, {-100, 100, 45, 3}, {0, 0, -45, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " angle " + std::to_string(c.angle));
    Wm().bMultiStamp = 1;
    Wm().ptWmkPos = {c.x, c.y};
    Wm().nAngle = int16_t(c.angle);
    Wm().wFrame = uint16_t(c.frame);
    auto canvas = Paint();
    const Log log(canvas->dc());
    const auto frames = log.Polylines();
    ASSERT_GE(frames.size(), 4u);
    // The centres of the copies: the frames' (a circle's first and 181st
    // points lie on either side of it).
    std::vector<POINT> centres;
    for (const auto &f : frames) {
      if (c.frame == 3) {
        centres.push_back(Centre(f));
      } else {
        ASSERT_EQ(f.size(), 361u);
        // A circle's centre is the midpoint of its first and 181st points, which lie on opposite
        // sides.
        centres.push_back({(f[0].x + f[180].x) / 2, (f[0].y + f[180].y) / 2});
      }
    }
    // Row by row: the period is the step between neighbours.
    const LONG x0 = centres[0].x, y0 = centres[0].y;
    LONG Px = 0, Py = 0;
    for (const POINT &p : centres) {
      if (p.y == y0 && p.x > x0 && !Px) Px = p.x - x0;
      if (p.y > y0 && !Py) Py = p.y - y0;
    }
    // Steps above 20 rule out a zero or near-zero period before it is used as a divisor.
    ASSERT_GT(Px, 20);
    ASSERT_GT(Py, 20);
    // The lattice starts at or before the page's left and top edges, and within one period of
    // them.
    EXPECT_LE(x0, 0);
    EXPECT_GT(x0 + Px, 0);
    EXPECT_LE(y0, 0);
    EXPECT_GT(y0 + Py, 0);
    // The phase puts the watermark's own position on the lattice.
    const LONG W = PageW(), H = PageH();
    // Adding the period before the second % keeps the remainder non-negative. For example, a
    // difference of -30 with Px 100 gives -30, then 70, then 70.
    EXPECT_EQ(((W / 2 + Px * c.x / 100 - x0) % Px + Px) % Px, 0);
    EXPECT_EQ(((H / 2 - Py * c.y / 100 - y0) % Py + Py) % Py, 0);
    // Every copy lies on the lattice, and they run until the page ends.
    LONG maxX = x0, maxY = y0;
    for (const POINT &p : centres) {
      EXPECT_EQ((p.x - x0) % Px, 0);
      EXPECT_EQ((p.y - y0) % Py, 0);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
    // The last column's centre lies within half a period of the right edge. With W 595 and Px 100
    // this puts maxX in 545..644, and the same holds for rows.
    EXPECT_LT(maxX - Px / 2, W);
    EXPECT_GE(maxX + Px - Px / 2, W);
    EXPECT_LT(maxY - Py / 2, H);
    EXPECT_GE(maxY + Py - Py / 2, H);
    // The count equals a full grid, so every row has the same columns and no copy is missing or
    // repeated.
    EXPECT_EQ(centres.size(), size_t((maxX - x0) / Px + 1) * size_t((maxY - y0) / Py + 1));
  }
}

TEST_F(WatermarkPreviewTest, OverlayMarksSitInTheCornersInBlackOrGrey) {
  // The landscape page scales to 20, 18, 180, 131 in the default 200 x 150 canvas, as in the
  // placement test.
  Wm_SetPreviewPage(preview_, 2100, 2970, FALSE);
  Wm_SetText(&Wm(), u"");  // no watermark text over the marks
  Wm().wFrame = 1;
  record_->bOverlay = 1;
  for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    record_->nColorMode = mode;
    auto canvas = Paint();
    // Colour mode 1 draws the marks in grey, and mode 0 in black.
    const COLORREF mark = mode == 1 ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0);
    const RECT rc = preview_->rcScaled;  // 20, 18, 180, 131
    struct Spot {
      LONG x, y;
    } const marks[] = {{rc.left + 10, rc.top + 8},     {rc.left + 5, rc.top + 15},
                       {rc.right - 10, rc.top + 8},    {rc.right - 5, rc.top + 15},
                       {rc.left + 10, rc.bottom - 8},  {rc.left + 5, rc.bottom - 15},
                       {rc.right - 10, rc.bottom - 8}, {rc.right - 5, rc.bottom - 15}};
    for (const Spot &s : marks) EXPECT_EQ(canvas->At(s.x, s.y), mark) << s.x << "," << s.y << " mode " << int(mode);
    // A point between the corner marks stays white, so the marks do not fill the edge.
    EXPECT_EQ(canvas->At(rc.left + 30, rc.top + 8), RGB(255, 255, 255));
    EXPECT_EQ(canvas->At(rc.left, rc.top + 30), RGB(0, 0, 0)) << "the page's outline";
  }
  // Without the overlay, the same corner spot stays white.
  record_->bOverlay = 0;
  record_->nColorMode = 0;
  auto plain = Paint();
  EXPECT_EQ(plain->At(preview_->rcScaled.left + 10, preview_->rcScaled.top + 8), RGB(255, 255, 255));
}

TEST_F(WatermarkPreviewTest, APaperOfSizeZeroDrawsTheEmptyControl) {
  // With both sides 0, placement yields an empty rectangle. Nothing is written, no frame is drawn
  // and the control's middle stays white.
  Wm_SetPreviewPage(preview_, 0, 0, TRUE);
  auto canvas = Paint();
  const Log log(canvas->dc());
  EXPECT_TRUE(log.Lines("TextOutW").empty());
  EXPECT_TRUE(log.Polylines().empty());
  EXPECT_EQ(canvas->At(100, 75), RGB(255, 255, 255));
  EXPECT_EQ(preview_->rcScaled.right - preview_->rcScaled.left, 0);
}

TEST_F(WatermarkPreviewTest, AnEightBitScreenGetsTheSamePictureThroughAPalette) {
  Wm().crColor = 0x00FF00;
  Wm().bBkGrnd = 1;
  WatermarkRecord wm;
  memcpy(&wm, &record_->WmkInfo, sizeof wm);
  // The preview is updated once, so both depths draw from the same state.
  Wm_UpdatePreview(preview_, &wm);
  // A dialog with the preview control; each depth's copy lands in a canvas.
  std::vector<std::vector<DWORD>> pictures;
  std::vector<std::string> logs;
  for (int bits : {32, 8}) {
    ASSERT_TRUE(Standin_SetScreenBitsPerPixel(bits));
    HWND hDlg = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hDlg, nullptr);
    // The control is a child of hDlg with WM_PREVIEW_CONTROL as its id, and hDlg is the window
    // Wm_DrawPreview is given.
    HWND hCtl = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | BS_OWNERDRAW, 10, 10, 160, 120, hDlg,
                                reinterpret_cast<HMENU>(WM_PREVIEW_CONTROL), nullptr, nullptr);
    ASSERT_NE(hCtl, nullptr);
    Canvas canvas(160, 120);
    Standin_GdiClearDrawLog(canvas.dc());
    Wm_DrawPreview(preview_, hDlg, record_.get(), canvas.dc());
    pictures.push_back(canvas.Pixels());
    logs.push_back(Log(canvas.dc()).text);
    DestroyWindow(hDlg);
  }
  // Both depths must produce identical pixels. The 32-bit path copies with BitBlt, while the 8-bit
  // path uses StretchDIBits and no BitBlt.
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_NE(logs[0].find("BitBlt"), std::string::npos) << logs[0];
  EXPECT_NE(logs[1].find("StretchDIBits"), std::string::npos) << logs[1];
  EXPECT_EQ(logs[1].find("BitBlt"), std::string::npos) << logs[1];
  // The watermark's colour, lightened, is in the picture.
  size_t lightened = 0;
  // The top byte is masked off. The lightened green is the red case's value with its blue and red
  // bytes swapped.
  for (DWORD px : pictures[1]) lightened += (px & 0xFFFFFF) == 0x7DFC7D;
  EXPECT_GT(lightened, 0u);
  // The loop ended at 8 bits, where the screen reports 256 palette entries. Back at 32 bits it
  // reports none, and a depth of 12 is refused.
  EXPECT_EQ(GetSystemPaletteEntries(GetDC(nullptr), 0, 0, nullptr), 256u);
  ASSERT_TRUE(Standin_SetScreenBitsPerPixel(32));
  EXPECT_EQ(GetSystemPaletteEntries(GetDC(nullptr), 0, 0, nullptr), 0u);
  EXPECT_FALSE(Standin_SetScreenBitsPerPixel(12));
}

}  // namespace
