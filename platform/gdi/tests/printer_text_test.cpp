// Text on a printer's device context over the rendering library double:
// what DrvTextOut receives (font, string, positions, clip, brushes) and
// how the glyphs are painted where the driver refuses text.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "standin/control.h"
#include "standin/paths.h"
#include "double_printer_fixture.h"
#include "testing/doubles/gdi_driver_double.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/winddi.h"
#include "win/wingdi.h"
#include "win/winspool.h"

namespace {

class PrinterTextTest : public DoublePrinterTest {};

HFONT MakeFont(const char16_t *face, LONG height, LONG weight = FW_NORMAL, LONG angle = 0,
               BYTE charset = DEFAULT_CHARSET) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfEscapement = lf.lfOrientation = angle;
  lf.lfCharSet = charset;
  for (size_t i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

bool Has(const std::string &line, const std::string &part) { return line.find(part) != std::string::npos; }

TEST_F(PrinterTextTest, TextReachesDrvTextOutWithFontStringClipAndBrushes) {
  HDC hdc = Page();
  HFONT font = MakeFont(u"Arial", -50);
  SelectObject(hdc, font);
  SetTextColor(hdc, RGB(255, 0, 0));
  SetBkMode(hdc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(hdc, 100, 200, u"Hi", 2));
  Lines lines = Take();
  ASSERT_EQ(1u, lines.size());
  const std::string &l = lines[0];
  EXPECT_TRUE(Has(l, "DrvTextOut font=0x8004 file uniq text=Hi accel=0x3 cp=1252")) << l;
  EXPECT_TRUE(Has(l, "clip=trivial")) << l;
  EXPECT_TRUE(Has(l, "opaque=none")) << l;
  EXPECT_TRUE(Has(l, "mix=0xd0d")) << l;
  // The first glyph sits on the baseline below the top-aligned origin.
  TEXTMETRICW tm = {};
  GetTextMetricsW(hdc, &tm);
  EXPECT_TRUE(Has(l, " at 100," + std::to_string(200 + tm.tmAscent) + " ")) << l;

  // A spacing array, an opaque rectangle and a clip rectangle.
  INT dx[2] = {80, 80};
  RECT rc = {90, 190, 400, 300};
  ASSERT_TRUE(ExtTextOutW(hdc, 100, 200, ETO_OPAQUE | ETO_CLIPPED, &rc, u"Hi", 2, dx));
  lines = Take();
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(Has(lines[0], "accel=0x2 ")) << lines[0];
  EXPECT_TRUE(Has(lines[0], " at 100," + std::to_string(200 + tm.tmAscent) + " 180,")) << lines[0];
  EXPECT_TRUE(Has(lines[0], "clip=rect(")) << lines[0];
  EXPECT_FALSE(Has(lines[0], "opaque=none")) << lines[0];

  // Rotated text is not horizontal; glyph indexes are marked.
  HFONT turned = MakeFont(u"Arial", -50, FW_NORMAL, 300);
  SelectObject(hdc, turned);
  WORD glyphs[2] = {43, 44};
  ASSERT_TRUE(ExtTextOutW(hdc, 100, 200, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs), 2, nullptr));
  lines = Take();
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(Has(lines[0], "accel=0x101 ")) << lines[0];
  SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteObject(turned);
}

// Where a line's font file image lies.
std::string ImageOf(const std::string &line) {
  const size_t at = line.find(" image=");
  return at == std::string::npos ? std::string() : line.substr(at + 7);
}

// The font objects of every text call share their face's file image, read
// once: none holds a copy of its own.
TEST_F(PrinterTextTest, FontObjectsShareTheirFacesFileImage) {
  HDC hdc = Page();
  SetBkMode(hdc, TRANSPARENT);
  HFONT fonts[] = {MakeFont(u"Arial", -50), MakeFont(u"Arial", -20, FW_NORMAL, 900), MakeFont(u"Courier New", -30)};
  std::vector<std::string> images;
  for (HFONT font : {fonts[0], fonts[0], fonts[1], fonts[2]}) {
    SelectObject(hdc, font);
    ASSERT_TRUE(TextOutW(hdc, 100, 200, u"Hi", 2));
    Lines lines = Take();
    ASSERT_EQ(1u, lines.size());
    images.push_back(ImageOf(lines[0]));
  }
  EXPECT_NE(images[0], "(nil)");
  EXPECT_EQ(images[1], images[0]) << "the same font again";
  EXPECT_EQ(images[2], images[0]) << "another size and angle of the face";
  EXPECT_NE(images[3], images[0]) << "another face";
  SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  for (HFONT font : fonts) DeleteObject(font);
}

TEST_F(PrinterTextTest, SimulationsCodePageAndFallback) {
  HDC hdc = Page();
  // IPA Gothic has no bold or italic face: both are simulated.
  LOGFONTW lf = {};
  lf.lfHeight = -40;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = TRUE;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  const char16_t name[] = u"IPAGothic";
  memcpy(lf.lfFaceName, name, sizeof name);
  HFONT jp = CreateFontIndirectW(&lf);
  SelectObject(hdc, jp);
  SetBkMode(hdc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(hdc, 10, 10, u"\u65e5\u672c", 2));
  Lines lines = Take();
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(Has(lines[0], "font=0xe004 ")) << lines[0];
  EXPECT_TRUE(Has(lines[0], "cp=932")) << lines[0];

  // A driver that refuses text gets the glyphs painted.
  SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  DeleteObject(jp);
  EndDoc(hdc);
  DeleteDC(hdc);
  hdc_ = nullptr;
  GDI_DRIVER_DOUBLE_SETTINGS settings;
  settings.refuseHooks = HOOK_TEXTOUT;
  hdc = Page(settings);
  HFONT font = MakeFont(u"Arial", -50);
  SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(hdc, 100, 200, u"Hi", 2));
  lines = Take();
  ASSERT_EQ(2u, lines.size());
  EXPECT_TRUE(Has(lines[0], "DrvTextOut")) << lines[0];
  EXPECT_TRUE(Has(lines[1], "DrvPaint")) << lines[1];
  EXPECT_TRUE(Has(lines[1], "clip=complex(")) << lines[1];
  SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

}  // namespace
