// Drawing on a printer's device context over the rendering library double:
// which drawing hook each GDI call reaches, with which path, clip, brush,
// line attributes, transform and raster operation, and what the engine does
// where the surface does not hook an operation or a hook refuses it.
#include <sys/stat.h>

#include <climits>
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

class PrinterDrawTest : public DoublePrinterTest {};

TEST_F(PrinterDrawTest, LinesGoToDrvLineToAndStyledOrWideLinesToDrvStrokePath) {
  HDC hdc = Page();
  MoveToEx(hdc, 10, 20, nullptr);
  ASSERT_TRUE(LineTo(hdc, 30, 40));
  EXPECT_EQ(Lines{"DrvLineTo 10,20 30,40 clip=trivial brush=0x0 mix=0xd0d"}, Take());

  HPEN dash = CreatePen(PS_DASH, 0, RGB(255, 0, 0));
  SelectObject(hdc, dash);
  SetROP2(hdc, R2_XORPEN);
  ASSERT_TRUE(LineTo(hdc, 50, 40));
  EXPECT_EQ(Lines{"DrvStrokePath path= M 30,40 L 50,40 clip=trivial brush=0xff la=0x8,w=1,style=3/1 xform=1,1 "
                  "mix=0x707"},
            Take());
  SetROP2(hdc, R2_COPYPEN);

  // A geometric pen, in a mapping that halves every length.
  LOGBRUSH lb = {BS_SOLID, RGB(0, 0, 255), 0};
  HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, &lb, 0, nullptr);
  GDI_DRIVER_DOUBLE_SETTINGS settings;
  settings.graphicsCaps = GDI_DOUBLE_GRAPHICS_CAPS | GCAPS_GEOMETRICWIDE;
  EndDoc(hdc);
  DeleteDC(hdc);
  hdc = Page(settings);
  SelectObject(hdc, wide);
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowExtEx(hdc, 2, 2, nullptr);
  SetViewportExtEx(hdc, 1, 1, nullptr);
  MoveToEx(hdc, 40, 200, nullptr);
  ASSERT_TRUE(LineTo(hdc, 240, 200));
  EXPECT_EQ(Lines{"DrvStrokePath path= M 20,100 L 120,100 clip=trivial brush=0xff0000 "
                  "la=0x9,w=10,join=2,cap=2,style=30/10 xform=0.5,0.5 mix=0xd0d"},
            Take());
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(dash);
  DeleteObject(wide);
}

TEST_F(PrinterDrawTest, WideLinesAreFilledOutlinesForADriverThatDoesNotWiden) {
  HDC hdc = Page();  // no GCAPS_GEOMETRICWIDE
  LOGBRUSH lb = {BS_SOLID, RGB(0, 0, 0), 0};
  HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 4, &lb, 0, nullptr);
  SelectObject(hdc, wide);
  MoveToEx(hdc, 10, 10, nullptr);
  ASSERT_TRUE(LineTo(hdc, 20, 10));
  Lines log = Take();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("DrvFillPath path= M 10,8 L 20,8 20,12 10,12 Z clip=trivial brush=0x0 mix=0xd0d winding", log[0]);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(wide);
}

TEST_F(PrinterDrawTest, FiguresWithPenAndBrushGoToDrvStrokeAndFillPath) {
  HDC hdc = Page();
  HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  SelectObject(hdc, brush);
  ASSERT_TRUE(Rectangle(hdc, 10, 10, 21, 31));
  EXPECT_EQ(Lines{"DrvStrokeAndFillPath path= M 10,10 L 20,10 20,30 10,30 Z clip=trivial strokebrush=0x0 "
                  "fillbrush=0x332211 la=0x0,w=1 xform=1,1 mix=0xd0d alternate"},
            Take());

  // Without a pen, a polygon in both fill modes.
  SelectObject(hdc, GetStockObject(NULL_PEN));
  const POINT triangle[] = {{0, 0}, {8, 0}, {0, 8}};
  for (int mode : {ALTERNATE, WINDING}) {
    SetPolyFillMode(hdc, mode);
    ASSERT_TRUE(Polygon(hdc, triangle, 3));
  }
  EXPECT_EQ((Lines{"DrvFillPath path= M 0,0 L 8,0 0,8 Z clip=trivial brush=0x332211 mix=0xd0d alternate",
                   "DrvFillPath path= M 0,0 L 8,0 0,8 Z clip=trivial brush=0x332211 mix=0xd0d winding"}),
            Take());

  // An ellipse is four Bézier curves.
  ASSERT_TRUE(Ellipse(hdc, 0, 0, 101, 51));
  Lines log = Take();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(0u, log[0].find("DrvFillPath path(beziers)= M 100,25 C ")) << log[0];
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST_F(PrinterDrawTest, CurvesAreFlattenedForADriverWithoutBeziers) {
  GDI_DRIVER_DOUBLE_SETTINGS settings;
  settings.graphicsCaps = GDI_DOUBLE_GRAPHICS_CAPS & ~GCAPS_BEZIERS;
  HDC hdc = Page(settings);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Pie(hdc, 0, 0, 101, 101, 100, 50, 50, 0));
  Lines log = Take();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(0u, log[0].find("DrvFillPath path= M 50,50 L 100,50 ")) << log[0];
  EXPECT_EQ(std::string::npos, log[0].find(" C "));
}

TEST_F(PrinterDrawTest, ClipRegionsReachTheDriverAsClipObjects) {
  HDC hdc = Page();
  SelectObject(hdc, GetStockObject(NULL_PEN));
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  IntersectClipRect(hdc, 0, 0, 50, 50);
  ASSERT_TRUE(Rectangle(hdc, 10, 10, 100, 100));
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 20, 30, 30);
  CombineRgn(a, a, b, RGN_OR);
  SelectClipRgn(hdc, a);
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 100, 100));
  // Wholly outside the clip: nothing reaches the driver.
  ASSERT_TRUE(Rectangle(hdc, 50, 50, 60, 60));
  EXPECT_EQ((Lines{"DrvFillPath path= M 10,10 L 99,10 99,99 10,99 Z clip=rect(0,0,50,50) brush=0x0 mix=0xd0d alternate",
                   "DrvFillPath path= M 0,0 L 99,0 99,99 0,99 Z clip=complex(0,0,10,10 20,20,30,30) brush=0x0 "
                   "mix=0xd0d alternate"}),
            Take());
  DeleteObject(a);
  DeleteObject(b);
}

TEST_F(PrinterDrawTest, HatchAndPatternBrushesAreRealizedOnceForTheContext) {
  HDC hdc = Page();
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  SelectObject(hdc, hatch);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  SetBkMode(hdc, TRANSPARENT);
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 10, 10));
  ASSERT_TRUE(Rectangle(hdc, 20, 0, 30, 10));
  EXPECT_EQ((Lines{"DrvRealizeBrush hatch=4",
                   "DrvFillPath path= M 0,0 L 9,0 9,9 0,9 Z clip=trivial brush=hatch4 mix=0xb0d alternate",
                   "DrvFillPath path= M 20,0 L 29,0 29,9 20,9 Z clip=trivial brush=hatch4 mix=0xb0d alternate"}),
            Take());

  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  HBRUSH pattern = CreatePatternBrush(bitmap);
  RECT r = {0, 0, 16, 16};
  ASSERT_TRUE(FillRect(hdc, &r, pattern));
  EXPECT_EQ((Lines{"DrvRealizeBrush pattern=8x8",
                   "DrvBitBlt src=none dst=0,0,16,16 clip=trivial brush=pattern8x8 rop=0xf0f0"}),
            Take());
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  for (HGDIOBJ h : {HGDIOBJ(hatch), HGDIOBJ(pattern), HGDIOBJ(bitmap)}) DeleteObject(h);
}

TEST_F(PrinterDrawTest, BlitsReachTheBlitHooks) {
  HDC hdc = Page();
  HDC memory = CreateCompatibleDC(hdc);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 10, 5);
  SelectObject(memory, bitmap);
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 10, 10, PATINVERT));
  ASSERT_TRUE(BitBlt(hdc, 5, 5, 10, 5, memory, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(hdc, 5, 5, 10, 5, memory, 0, 0, SRCINVERT));
  ASSERT_TRUE(StretchBlt(hdc, 0, 0, 100, 50, memory, 0, 0, 10, 5, SRCCOPY));
  ASSERT_TRUE(StretchBlt(hdc, 0, 0, 100, 50, memory, 0, 0, 10, 5, SRCAND));
  HRGN region = CreateRectRgn(0, 0, 4, 4);
  ASSERT_TRUE(PaintRgn(hdc, region));
  const Lines expected = {
      "DrvBitBlt src=none dst=0,0,10,10 clip=trivial brush=0xffffff rop=0x5a5a",
      "DrvCopyBits src=10x5/6 dst=5,5,15,10 at=0,0 clip=trivial xlate=0x0",
      "DrvBitBlt src=10x5/6 dst=5,5,15,10 at=0,0 clip=trivial brush=none rop=0x6666",
      "DrvStretchBlt src=10x5/6 dst=0,0,100,50 from=0,0,10,5 clip=trivial xlate=0x0 mode=1",
      "DrvStretchBltROP src=10x5/6 dst=0,0,100,50 from=0,0,10,5 clip=trivial brush=none mode=1 rop=0x8888",
      "DrvPaint clip=rect(0,0,4,4) brush=0xffffff mix=0xd0d",
  };
  EXPECT_EQ(expected, Take());
  DeleteObject(region);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

TEST_F(PrinterDrawTest, GradientsAndDibsReachTheirHooks) {
  HDC hdc = Page();
  TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {100, 0, 0, 0xFF00, 0, 0}, {0, 100, 0, 0, 0xFF00, 0}};
  GRADIENT_TRIANGLE t = {0, 1, 2};
  ASSERT_TRUE(GradientFill(hdc, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
  BITMAPINFO bmi = {};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE bits[16] = {};
  EXPECT_EQ(2, StretchDIBits(hdc, 0, 0, 20, 20, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY));
  const Lines expected = {
      "DrvGradientFill 0,0/0xff 100,0/0xff00 0,100/0xff0000 meshes=1 extents=0,0,100,100 clip=trivial mode=2",
      "DrvStretchBlt src=2x2/5 dst=0,0,20,20 from=0,0,2,2 clip=trivial xlate=0x0 mode=1",
  };
  EXPECT_EQ(expected, Take());
}

TEST_F(PrinterDrawTest, TheEngineDrawsWhatAHookRefusesIntoABitmapForTheDevice) {
  GDI_DRIVER_DOUBLE_SETTINGS settings;
  settings.refuseHooks = HOOK_FILLPATH;
  HDC hdc = Page(settings);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Rectangle(hdc, 10, 20, 31, 41));
  EXPECT_EQ((Lines{"DrvFillPath path= M 10,20 L 30,20 30,40 10,40 Z clip=trivial brush=0x0 mix=0xd0d alternate",
                   "DrvCopyBits src=21x21/5 dst=10,20,31,41 at=0,0 clip=trivial xlate=none"}),
            Take());

  // Without the fill hook at all.
  EndDoc(hdc);
  DeleteDC(hdc);
  settings.refuseHooks = 0;
  settings.drawHooks = HOOK_BITBLT;
  hdc = Page(settings);
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  SelectObject(hdc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Ellipse(hdc, 0, 0, 8, 8));
  EXPECT_EQ(Lines{"DrvBitBlt src=8x8/5 dst=0,0,8,8 at=0,0 clip=trivial brush=none rop=0xcccc"}, Take());
}

// Coordinates and origins at the ends of the 32-bit range are drawn or
// refused, whichever the call does, without an overflow on the way (the
// sanitizer build stops at one).
TEST_F(PrinterDrawTest, FarCoordinatesDoNotOverflow) {
  HDC hdc = Page();
  HDC memory = CreateCompatibleDC(hdc);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 4, 4);
  SelectObject(memory, bitmap);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  SelectObject(hdc, brush);
  BITMAPINFO bmi = {};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE bits[16] = {};
  const int far[] = {INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1, 0};
  auto drawAll = [&](HDC hdc, int a, int b) {
    MoveToEx(hdc, a, b, nullptr);
    LineTo(hdc, b, a);
    Rectangle(hdc, a, b, b, a);
    RoundRect(hdc, a, b, b, a, a, b);
    Ellipse(hdc, a, b, b, a);
    Arc(hdc, a, b, b, a, a, a, b, b);
    Pie(hdc, a, b, b, a, b, b, a, a);
    Chord(hdc, b, a, a, b, a, b, b, a);
    const POINT points[] = {{a, b}, {b, a}, {a, a}, {b, b}};
    Polyline(hdc, points, 4);
    Polygon(hdc, points, 4);
    PolyBezier(hdc, points, 4);
    const RECT rect = {a, b, b, a};
    FillRect(hdc, &rect, brush);
    PatBlt(hdc, a, b, b, a, PATCOPY);
    BitBlt(hdc, a, b, 4, 4, memory, 0, 0, SRCCOPY);
    BitBlt(hdc, 0, 0, 4, 4, memory, a, b, SRCCOPY);
    StretchBlt(hdc, a, b, b, a, memory, 0, 0, 4, 4, SRCCOPY);
    StretchBlt(hdc, 0, 0, 8, 8, memory, a, b, b, a, SRCCOPY);
    StretchDIBits(hdc, a, b, b, a, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY);
    TRIVERTEX v[2] = {{a, b, 0xFF00, 0, 0, 0}, {b, a, 0, 0xFF00, 0, 0}};
    GRADIENT_RECT g = {0, 1};
    GradientFill(hdc, v, 2, &g, 1, GRADIENT_FILL_RECT_H);
    SetPixel(hdc, a, b, RGB(0, 0, 0));
    GetPixel(hdc, a, b);
    TextOutW(hdc, a, b, u"Ab", 2);
  };
  // The printer's context, and a memory context the engine draws itself.
  HDC canvas = CreateCompatibleDC(nullptr);
  HBITMAP canvasBitmap = CreateCompatibleBitmap(hdc, 64, 64);
  SelectObject(canvas, canvasBitmap);
  for (HDC target : {hdc, canvas})
    for (int a : far)
      for (int b : far) {
        SCOPED_TRACE(std::to_string(a) + "," + std::to_string(b));
        drawAll(target, a, b);
        // The same far away through the context's origins.
        SetViewportOrgEx(target, a, b, nullptr);
        SetWindowOrgEx(target, b, a, nullptr);
        drawAll(target, 1, 2);
        drawAll(target, a, b);
        SetViewportOrgEx(target, 0, 0, nullptr);
        SetWindowOrgEx(target, 0, 0, nullptr);
      }
  DeleteDC(canvas);
  DeleteObject(canvasBitmap);
  // The context still draws.
  Take();
  ASSERT_TRUE(Rectangle(hdc, 10, 10, 21, 31));
  EXPECT_EQ(1u, Take().size());
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

TEST_F(PrinterDrawTest, DrawingNeedsAnOpenPage) {
  HDC hdc = Page();
  EXPECT_GT(EndPage(hdc), 0);
  g_log.clear();
  SetLastError(0);
  EXPECT_FALSE(Rectangle(hdc, 0, 0, 10, 10));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(Take().empty());
}

}  // namespace
