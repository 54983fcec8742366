// Drawing for user interfaces on memory contexts: the raster operations on
// known pixels, masks and icons, DIBs with colour tables, bitmaps and icons of
// a library's resources, edges and focus rectangles.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/paths.h"
#include "win/windows.h"
#include "win/winuser_gdi.h"

namespace {

// A memory context on a 32-bit top-down DIB section.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<DWORD *>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  // 0x00RRGGBB
  DWORD at(int x, int y) const { return bits_[y * w_ + x] & 0xFFFFFF; }
  void set(int x, int y, DWORD rgb) { bits_[y * w_ + x] = rgb; }
  void fill(DWORD rgb) {
    for (int i = 0; i < w_ * h_; ++i) bits_[i] = rgb;
  }
  std::vector<DWORD> pixels() const {
    std::vector<DWORD> p(bits_, bits_ + w_ * h_);
    for (DWORD &v : p) v &= 0xFFFFFF;
    return p;
  }

 private:
  int w_, h_;
  HBITMAP bitmap_ = nullptr;
  DWORD *bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A system colour as the canvas holds it (0x00RRGGBB).
DWORD Sys(int index) {
  COLORREF c = GetSysColor(index);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

class UiRasterTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::u16string path;
    ASSERT_TRUE(Standin_PosixPathToWin(UISNAP_DLL, path));
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    UiTest::TearDown();
  }
  HMODULE module_ = nullptr;
};

TEST_F(UiRasterTest, TheFiveRopsOnKnownPixels) {
  // Source and destination pixels chosen so that every operation gives a
  // different result; the brush is RGB(0xF0, 0xF0, 0) for PATCOPY.
  const DWORD src = 0x00CC33AA, dst = 0x00A5C30F, pat = 0x00F0F000;
  const struct {
    const char *name;
    DWORD rop;
    DWORD expected;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, src},
      {"SRCAND", SRCAND, src & dst},
      {"SRCINVERT", SRCINVERT, src ^ dst},
      {"SRCPAINT", SRCPAINT, src | dst},
      {"PATCOPY", PATCOPY, pat},
  };
  Canvas source(3, 2);
  source.fill(src);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Canvas target(5, 4);
    target.fill(dst);
    HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xF0, 0x00));
    HGDIOBJ old = SelectObject(target.dc(), brush);
    if (c.rop == PATCOPY) {
      ASSERT_TRUE(PatBlt(target.dc(), 1, 1, 3, 2, c.rop));
    } else {
      ASSERT_TRUE(BitBlt(target.dc(), 1, 1, 3, 2, source.dc(), 0, 0, c.rop));
    }
    SelectObject(target.dc(), old);
    DeleteObject(brush);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
        EXPECT_EQ(target.at(x, y), inside ? c.expected : dst) << x << "," << y;
      }
  }
  // StretchBlt with the same operations doubles each source pixel.
  Canvas target(6, 4);
  target.fill(dst);
  ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 6, 4, source.dc(), 0, 0, 3, 2, SRCINVERT));
  EXPECT_EQ(target.at(5, 3), src ^ dst);
}

TEST_F(UiRasterTest, MaskThenImageComposite) {
  // A 4 x 1 mask (0: image, 1: keep the destination) and an image that is
  // black where the mask keeps the destination.
  Canvas mask(4, 1), image(4, 1), target(4, 1);
  const DWORD maskRow[4] = {0xFFFFFF, 0, 0, 0xFFFFFF};
  const DWORD imageRow[4] = {0, 0xFF0000, 0x00FF00, 0};
  for (int x = 0; x < 4; ++x) {
    mask.set(x, 0, maskRow[x]);
    image.set(x, 0, imageRow[x]);
  }
  target.fill(0x123456);
  ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 4, 1, mask.dc(), 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 4, 1, image.dc(), 0, 0, SRCINVERT));
  EXPECT_EQ(target.pixels(), (std::vector<DWORD>{0x123456, 0xFF0000, 0x00FF00, 0x123456}));

  // An icon of the library's resources draws the same way: its middle 2 x 2
  // pixels are yellow, the rest is transparent; stretched to 8 x 8 each
  // pixel becomes 2 x 2.
  HICON icon = LoadIconW(module_, MAKEINTRESOURCEW(50));
  ASSERT_NE(icon, nullptr) << GetLastError();
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof(bm), &bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 4);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  for (int size : {4, 8}) {
    SCOPED_TRACE(size);
    Canvas canvas(10, 10);
    canvas.fill(0x0000C8);
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 1, 1, icon, size, size, 0, nullptr, DI_NORMAL));
    int cell = size / 4;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        bool middle = x >= 1 + cell && x < 1 + 3 * cell && y >= 1 + cell && y < 1 + 3 * cell;
        EXPECT_EQ(canvas.at(x, y), middle ? 0xFFFF00u : 0x0000C8u) << x << "," << y;
      }
  }
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIconEx(target.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST_F(UiRasterTest, IconsMadeFromBitmapsKeepCopiesOfThem) {
  // Mask 1001 (1: keep the destination) over red and green in the middle.
  const BYTE maskBits[2] = {0x90, 0};
  const DWORD imageBits[4] = {0, 0xFF0000, 0x00FF00, 0};
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskBits), image = CreateBitmap(4, 1, 1, 32, imageBits);
  ICONINFO info = {TRUE, 0, 0, mask, image};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr) << GetLastError();
  // Without a colour bitmap, the mask's lower half is the image: AND 1001,
  // XOR 0110 turns the middle white.
  const BYTE monoBits[4] = {0x90, 0, 0x60, 0};
  HBITMAP mono = CreateBitmap(4, 2, 1, 1, monoBits);
  ICONINFO monoInfo = {TRUE, 0, 0, mono, nullptr};
  HICON monoIcon = CreateIconIndirect(&monoInfo);
  ASSERT_NE(monoIcon, nullptr) << GetLastError();
  for (HBITMAP b : {mask, image, mono}) DeleteObject(b);

  Canvas canvas(4, 2);
  canvas.fill(0x123456);
  ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 1, monoIcon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(canvas.pixels(), (std::vector<DWORD>{0x123456, 0xFF0000, 0x00FF00, 0x123456,  //
                                                 0x123456, 0xFFFFFF, 0xFFFFFF, 0x123456}));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(DestroyIcon(monoIcon));

  ICONINFO noMask = {TRUE, 0, 0, nullptr, nullptr};
  for (ICONINFO *bad : {static_cast<ICONINFO *>(nullptr), &noMask}) {
    SetLastError(0);
    EXPECT_EQ(CreateIconIndirect(bad), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(UiRasterTest, DibsWithColourTables) {
  // The 4-bit and 8-bit resources through LoadBitmapW and LoadImageW.
  const DWORD red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, c0 = 0x0A141E, c1 = 0xC86432;
  const struct {
    int id;
    UINT flags;
    int w, h;
    std::vector<DWORD> expected;
  } cases[] = {
      {10, 0, 4, 2, {red, green, blue, red, blue, blue, green, green}},
      {10, LR_CREATEDIBSECTION, 4, 2, {red, green, blue, red, blue, blue, green, green}},
      {11, 0, 3, 2, {c1, c0, c1, c0, c1, c1}},
      {11, LR_CREATEDIBSECTION, 3, 2, {c1, c0, c1, c0, c1, c1}},
      {12, 0, 8, 2, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0,  //
                     0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id * 10 + (c.flags ? 1 : 0));
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(module_, MAKEINTRESOURCEW(c.id), IMAGE_BITMAP, 0, 0, c.flags));
    ASSERT_NE(bitmap, nullptr) << GetLastError();
    DIBSECTION ds{};
    ASSERT_NE(GetObjectW(bitmap, sizeof(ds), &ds), 0);
    EXPECT_EQ(ds.dsBm.bmWidth, c.w);
    EXPECT_EQ(ds.dsBm.bmHeight, c.h);
    if (c.flags) {
      EXPECT_EQ(ds.dsBm.bmBitsPixel, c.id == 10 ? 4 : 8);
    }
    Canvas canvas(c.w, c.h);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, bitmap);
    ASSERT_TRUE(BitBlt(canvas.dc(), 0, 0, c.w, c.h, src, 0, 0, SRCCOPY));
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(bitmap);
    EXPECT_EQ(canvas.pixels(), c.expected);
  }
  // LoadBitmapW gives the same picture; missing and damaged resources fail.
  HBITMAP plain = LoadBitmapW(module_, MAKEINTRESOURCEW(10));
  ASSERT_NE(plain, nullptr);
  DeleteObject(plain);
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(99)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(13)), nullptr);
  EXPECT_EQ(LoadImageW(module_, MAKEINTRESOURCEW(10), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

TEST_F(UiRasterTest, SetDIBitsToDeviceDrawsBandsOfScanLines) {
  // A 2 x 4 bottom-up 8-bit DIB with four colours, one per row: rows from
  // the bottom are colours 0, 1, 2, 3.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[4];
  } bmi{};
  bmi.h.biSize = sizeof(BITMAPINFOHEADER);
  bmi.h.biWidth = 2;
  bmi.h.biHeight = 4;
  bmi.h.biPlanes = 1;
  bmi.h.biBitCount = 8;
  bmi.h.biClrUsed = 4;
  const DWORD colors[4] = {0x110000, 0x002200, 0x000033, 0x444444};
  for (int i = 0; i < 4; ++i) {
    bmi.colors[i].rgbRed = BYTE(colors[i] >> 16);
    bmi.colors[i].rgbGreen = BYTE(colors[i] >> 8);
    bmi.colors[i].rgbBlue = BYTE(colors[i]);
  }
  const BYTE bits[16] = {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0};
  const auto *info = reinterpret_cast<const BITMAPINFO *>(&bmi);
  Canvas whole(2, 4);
  EXPECT_EQ(SetDIBitsToDevice(whole.dc(), 0, 0, 2, 4, 0, 0, 0, 4, bits, info, DIB_RGB_COLORS), 4);
  EXPECT_EQ(whole.pixels(), (std::vector<DWORD>{colors[3], colors[3], colors[2], colors[2], colors[1], colors[1],
                                                colors[0], colors[0]}));
  // Scan lines 1 and 2 only: the bits hold just those two rows, and they
  // land where they belong in the picture.
  Canvas band(2, 4);
  band.fill(0xFFFFFF);
  EXPECT_EQ(SetDIBitsToDevice(band.dc(), 0, 0, 2, 4, 0, 0, 1, 2, bits + 4, info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(band.pixels(), (std::vector<DWORD>{0xFFFFFF, 0xFFFFFF, colors[2], colors[2], colors[1], colors[1],
                                               0xFFFFFF, 0xFFFFFF}));
  EXPECT_EQ(SetDIBitsToDevice(band.dc(), 0, 0, 2, 4, 0, 0, 0, 4, bits, nullptr, DIB_RGB_COLORS), 0);
}

TEST_F(UiRasterTest, EdgesFramesAndFocusRectangles) {
  Canvas canvas(6, 6);
  canvas.fill(0x808080);
  RECT r = {0, 0, 6, 6};
  ASSERT_TRUE(DrawEdge(canvas.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST));
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 4);
  EXPECT_EQ(canvas.at(0, 0), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(canvas.at(5, 5), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(canvas.at(1, 1), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(canvas.at(4, 4), Sys(COLOR_3DLIGHT));
  EXPECT_EQ(canvas.at(2, 2), Sys(COLOR_BTNFACE));

  // A frame touches only the border; InvertRect and two focus rectangles
  // give back what was there.
  canvas.fill(0x336699);
  RECT all = {0, 0, 6, 6};
  ASSERT_TRUE(FrameRect(canvas.dc(), &all, GetSysColorBrush(COLOR_WINDOWFRAME)));
  EXPECT_EQ(canvas.at(0, 3), 0u);
  EXPECT_EQ(canvas.at(3, 3), 0x336699u);
  std::vector<DWORD> before = canvas.pixels();
  ASSERT_TRUE(DrawFocusRect(canvas.dc(), &all));
  std::vector<DWORD> focused = canvas.pixels();
  EXPECT_NE(focused, before);
  EXPECT_EQ(focused[3 * 6 + 3], before[3 * 6 + 3]);  // the inside is untouched
  EXPECT_NE(focused[0 * 6 + 0] == before[0], focused[0 * 6 + 1] == before[1]);  // dotted
  ASSERT_TRUE(DrawFocusRect(canvas.dc(), &all));
  EXPECT_EQ(canvas.pixels(), before);
  ASSERT_TRUE(InvertRect(canvas.dc(), &all));
  EXPECT_EQ(canvas.at(3, 3), 0x336699u ^ 0xFFFFFFu);

  // The system-colour brushes stay whatever a caller deletes.
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(DeleteObject(face));
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  EXPECT_EQ(GetObjectType(face), DWORD(OBJ_BRUSH));
  EXPECT_EQ(GetSysColorBrush(25), nullptr);
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

TEST_F(UiRasterTest, SystemIcons) {
  HICON error = LoadIconW(nullptr, IDI_ERROR);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, IDI_HAND), error);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  // Drawn on white: red in the middle of the disc, white in the corners.
  Canvas canvas(32, 32);
  canvas.fill(0xFFFFFF);
  ASSERT_TRUE(DrawIcon(canvas.dc(), 0, 0, error));
  EXPECT_EQ(canvas.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(16, 6), 0xCC0000u);
  for (LPCWSTR id : {IDI_APPLICATION, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION, IDI_WINLOGO})
    EXPECT_NE(LoadIconW(nullptr, id), nullptr);
}

}  // namespace
