// The page watermark drawn on a memory context whose detailed drawing log
// records every text, pen and line call with its arguments; the lists are
// compared with golden files (golden/watermark_*.txt; TAVLIN_UPDATE_GOLDEN=1
// writes them anew). The wait between refused text calls is counted, not
// slept.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <standin/gdi_log.h>

#include "job_events.h"
#include "oemdev.h"
#include "testing/standin_fixture.h"
#include "watermark.h"

namespace {

std::vector<DWORD> g_sleeps;
void CountSleep(DWORD ms) { g_sleeps.push_back(ms); }

// A watermark of the job's record; the strings are copied into the packed
// record byte-wise.
struct Watermark {
  const char16_t *text = u"DRAFT";
  const char16_t *face = u"Arial";
  int16_t style = 0;
  uint16_t size = 24;
  COLORREF color = 0x336699;
  int16_t angle = 0;
  int32_t x = 0, y = 0;
  uint16_t frame = 0;
  uint8_t tiled = 0;
  uint8_t colorMode = 0;
  int16_t reso = 300;
};

void PutString(OEMDEV *o, size_t member, size_t units, const char16_t *s) {
  BYTE *p = reinterpret_cast<BYTE *>(o) + offsetof(OEMDEV, WmkInfo) + member;
  memset(p, 0, units * sizeof(WCHAR));
  size_t n = 0;
  while (s[n] && n < units) ++n;
  memcpy(p, s, n * sizeof(WCHAR));
}

OEMDEV MakeOemDev(const Watermark &w) {
  OEMDEV o = {};
  o.bWmk = 1;
  PutString(&o, offsetof(WatermarkRecord, szWmkStr), 129, w.text);
  PutString(&o, offsetof(WatermarkRecord, szFontName), 32, w.face);
  o.WmkInfo.nStyle = w.style;
  o.WmkInfo.wSize = w.size;
  o.WmkInfo.crColor = w.color;
  o.WmkInfo.nAngle = w.angle;
  o.WmkInfo.ptWmkPos.x = w.x;
  o.WmkInfo.ptWmkPos.y = w.y;
  o.WmkInfo.wFrame = w.frame;
  o.WmkInfo.bMultiStamp = w.tiled;
  o.nColorMode = w.colorMode;
  o.nResoH = o.nResoV = w.reso;
  return o;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WatermarkTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    ASSERT_TRUE(Standin_GdiSetDetailedLog(dc_, TRUE));
    g_sleeps.clear();
    Drv_SetWmSleep(CountSleep);
  }
  void TearDown() override {
    Drv_SetWmSleep(nullptr);
    DeleteDC(dc_);
    StandinTest::TearDown();
  }

  int Draw(const Watermark &w, int width = 2000, int height = 2800) {
    Standin_GdiClearDrawLog(dc_);
    OEMDEV o = MakeOemDev(w);
    return Drv_DrawPageWatermark(dc_, nullptr, &o, width, height);
  }

  std::string Log() {
    std::string text(Standin_GdiDrawLog(dc_, nullptr, 0), '\0');
    Standin_GdiDrawLog(dc_, text.data(), text.size());
    text.pop_back();
    return text;
  }

  // The log compared with its golden file.
  void ExpectGolden(const char *name) {
    const std::string path = std::string(WATERMARK_GOLDEN_DIR) + "/watermark_" + name + ".txt";
    const std::string log = Log();
    if (getenv("TAVLIN_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << log;
    EXPECT_EQ(log, ReadFile(path)) << path;
  }

  // The points at which the text was drawn, in order.
  std::vector<POINT> TextPoints() {
    std::vector<POINT> out;
    static const std::regex line("ExtTextOutW (-?\\d+),(-?\\d+) ");
    const std::string log = Log();
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
      out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
    return out;
  }

  bool HasFace(const char16_t *face) {
    LOGFONTW lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    size_t n = 0;
    for (; face[n] && n < LF_FACESIZE - 1; ++n) lf.lfFaceName[n] = face[n];
    bool found = false;
    EnumFontFamiliesExW(
        dc_, &lf,
        [](const LOGFONTW *, const TEXTMETRICW *, DWORD type, LPARAM p) -> int {
          if (type & TRUETYPE_FONTTYPE) *reinterpret_cast<bool *>(p) = true;
          return 1;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
  }

  HDC dc_ = nullptr;
};

TEST(WatermarkTrigTest, TablesHoldTheTruncatedValues) {
  const int32_t *c = Drv_WmCosTable(), *s = Drv_WmSinTable();
  struct Entry {
    int index, cos, sin;
  } entries[] = {
      {0, -1000000, 0},      {90, 0, -1000000},     {150, 866025, -500000}, {180, 1000000, 0},
      {181, 999847, 17452},  {210, 866025, 500000}, {225, 707106, 707106},  {270, 0, 1000000},
      {240, 500000, 866025}, {359, -999847, 17452},
  };
  for (const Entry &e : entries) {
    EXPECT_EQ(c[e.index], e.cos) << e.index;
    EXPECT_EQ(s[e.index], e.sin) << e.index;
  }
  // Weighted sums of the whole tables, worked out with 50-digit arithmetic
  // (0, 1/2 and 1 exact).
  long long cw = 0, sw = 0;
  for (int i = 0; i < WM_TRIG_ENTRIES; ++i) cw += (i + 1LL) * c[i], sw += (i + 1LL) * s[i];
  EXPECT_EQ(cw, 180000000LL);
  EXPECT_EQ(sw, 20625941160LL);
  // Angles of every sign and size land in the table.
  EXPECT_EQ(Drv_WmTrigIndex(90), 270);
  EXPECT_EQ(Drv_WmTrigIndex(-90), 90);
  EXPECT_EQ(Drv_WmTrigIndex(-540), 0);
  EXPECT_EQ(Drv_WmTrigIndex(720), 180);
  EXPECT_EQ(Drv_WmTrigIndex(-32768), Drv_WmTrigIndex(-32768 + 360 * 91));
}

TEST_F(WatermarkTest, OneCopyAtAngleZeroIsCentredOnThePage) {
  ASSERT_EQ(Draw({}), 1);
  ExpectGolden("angle0_centred");
  // The same font measured here: the text's middle on the page centre and
  // its cell centred vertically around it.
  HFONT font = CreateFontW(-MulDiv(24, 300, 72), 0, 0, 0, FW_DONTCARE, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  HGDIOBJ old = SelectObject(dc_, font);
  TEXTMETRICW tm = {};
  SIZE extent = {};
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"DRAFT", 5, &extent));
  SelectObject(dc_, old);
  DeleteObject(font);
  const std::vector<POINT> at = TextPoints();
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].x, 1000 - extent.cx / 2);
  const int top = at[0].y - tm.tmAscent, bottom = at[0].y + tm.tmDescent;
  EXPECT_LE(std::abs((1400 - top) - (bottom - 1400)), 1) << top << " " << bottom;
}

TEST_F(WatermarkTest, GoldenDrawingCalls) {
  Watermark angle90;
  angle90.angle = 90;
  angle90.frame = 3;
  Watermark circle;
  circle.angle = 30;
  circle.frame = 2;
  circle.x = 20;
  circle.y = -10;
  Watermark realBold;
  realBold.style = 3;
  Watermark monoRed;
  monoRed.colorMode = 1;
  monoRed.color = 0x0000FF;
  monoRed.style = 2;
  struct Case {
    const char *name;
    Watermark w;
  } cases[] = {{"angle90_box", angle90}, {"circle_30", circle}, {"real_bold", realBold}, {"mono_red", monoRed}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Draw(c.w), 1);
    ExpectGolden(c.name);
  }
  // Grey of pure red: (255 x 30) / 100 = 76 in every channel.
  EXPECT_NE(ReadFile(std::string(WATERMARK_GOLDEN_DIR) + "/watermark_mono_red.txt").find("SetTextColor 0x4C4C4C"),
            std::string::npos);
}

TEST_F(WatermarkTest, FaceWithoutBoldIsThickenedByOffsetCopies) {
  if (!HasFace(u"IPAGothic")) GTEST_SKIP() << "no IPAGothic on this machine";
  Watermark w;
  w.face = u"IPAGothic";
  w.style = 3;
  // Large enough for two-pixel steps (ascent of at least 200 pixels), and
  // small enough for one-pixel steps.
  struct Case {
    const char *name;
    uint16_t size;
    int step;
  } cases[] = {{"emulated_bold", 72, 2}, {"emulated_bold_small", 24, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w.size = c.size;
    ASSERT_EQ(Draw(w), 1);
    ExpectGolden(c.name);
    const std::string log = Log();
    EXPECT_NE(log.find("weight 400"), std::string::npos);
    // Eight copies around the start point, never on it.
    const std::vector<POINT> at = TextPoints();
    ASSERT_EQ(at.size(), 8u);
    const POINT o = {(at[0].x + at[1].x) / 2, (at[0].y + at[1].y) / 2};
    const int d = c.step;
    const std::vector<std::pair<int, int>> want = {{-d, 0}, {d, 0}, {0, -d}, {0, d}, {-d, -d}, {d, d}, {d, -d}, {-d, d}};
    for (size_t i = 0; i < at.size(); ++i) {
      EXPECT_EQ(at[i].x - o.x, want[i].first) << i;
      EXPECT_EQ(at[i].y - o.y, want[i].second) << i;
    }
  }
}

TEST_F(WatermarkTest, TilingAtHalfPositionsShiftsThePatternByHalfAPitch) {
  Watermark w;
  w.tiled = 1;
  w.reso = 100;
  w.size = 36;
  ASSERT_EQ(Draw(w, 600, 450), 1);
  ExpectGolden("tiled_00");
  const std::vector<POINT> base = TextPoints();
  w.x = 50;
  w.y = 50;
  ASSERT_EQ(Draw(w, 600, 450), 1);
  ExpectGolden("tiled_50");
  const std::vector<POINT> shifted = TextPoints();

  // The pitches of the pattern at (0, 0): the steps between distinct rows
  // and columns.
  std::set<int> xs, ys;
  for (const POINT &p : base) xs.insert(p.x), ys.insert(p.y);
  ASSERT_GE(xs.size(), 2u);
  ASSERT_GE(ys.size(), 2u);
  const int colPitch = *std::next(xs.begin()) - *xs.begin();
  const int rowPitch = *std::next(ys.begin()) - *ys.begin();
  // Every copy at (50, 50) sits half a pitch right and up of one at (0, 0)
  // (modulo the pattern's pitch).
  auto mod = [](int v, int m) { return ((v % m) + m) % m; };
  for (const POINT &p : shifted) {
    EXPECT_EQ(mod(p.x - *xs.begin() - colPitch / 2, colPitch), 0) << p.x;
    EXPECT_EQ(mod(p.y - *ys.begin() + rowPitch / 2, rowPitch), 0) << p.y;
  }
}

TEST_F(WatermarkTest, RefusedTextIsTriedAgainAfterAWait) {
  // Refused twice, then drawn.
  Standin_GdiRefuseText(dc_, 2);
  EXPECT_EQ(Draw({}), 1);
  ExpectGolden("retry_twice");
  EXPECT_EQ(g_sleeps, (std::vector<DWORD>{50, 50}));

  // Always refused: ten attempts, then every setting is put back.
  g_sleeps.clear();
  Standin_GdiRefuseText(dc_, -1);
  const COLORREF color = GetTextColor(dc_);
  const int bkMode = GetBkMode(dc_);
  const UINT align = GetTextAlign(dc_);
  const HGDIOBJ font = GetCurrentObject(dc_, OBJ_FONT);
  EXPECT_EQ(Draw({}), 0);
  ExpectGolden("refuse_always");
  EXPECT_EQ(g_sleeps, std::vector<DWORD>(10, 50));
  EXPECT_EQ(TextPoints().size(), 10u);
  EXPECT_EQ(GetTextColor(dc_), color);
  EXPECT_EQ(GetBkMode(dc_), bkMode);
  EXPECT_EQ(GetTextAlign(dc_), align);
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), font);
  Standin_GdiRefuseText(dc_, 0);
}

TEST_F(WatermarkTest, NothingIsDrawnWithoutTheFace) {
  Watermark w;
  w.face = u"No Such Face";
  EXPECT_EQ(Draw(w), 0);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Drv_DrawPageWatermark(nullptr, nullptr, nullptr, 100, 100), 0);
}

}  // namespace
