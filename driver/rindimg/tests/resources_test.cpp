// TAVLIN_R's strings, bitmaps and icons found through its module handle, with
// no code of the library beyond its entry point; each picture is drawn masked
// as the pages draw it and written into the build folder for a person to see.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/resource_module.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/winuser_gdi.h"

namespace {

class ImageResourcesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    module_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    StandinTest::TearDown();
  }
  HMODULE module_ = nullptr;
};

std::u16string String(HMODULE module, UINT id) {
  WCHAR buf[64] = {};
  return LoadStringW(module, id, buf, 64) > 0 ? std::u16string(buf) : std::u16string();
}

TEST_F(ImageResourcesTest, StringsOfTheCoreDriversItems) {
  const struct {
    UINT id;
    const char16_t *text;
  } strings[] = {
      {9002, u"InstalledMemory"}, {9004, u"OptionalDuplexer"}, {9005, u"ManualFeeder"},
      {9006, u"HardDisk"},        {9015, u"None"},             {9016, u"DuplexNoTumble"},
      {9017, u"DuplexTumble"},    {9062, u"MemoryCard1"},      {9950, u"PaperCassette1"},
      {9951, u"PaperCassette2"},  {9952, u"PaperCassette3"},   {9953, u"PaperCassette4"},
      {9955, u"PaperCassette5"},
  };
  for (const auto &s : strings) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(String(module_, s.id), s.text);
    // Blocks of sixteen strings, all of language 1041.
    EXPECT_EQ(ResourceLanguages(module_, MAKEINTRESOURCEW(6), int(s.id / 16 + 1)), std::set<WORD>{1041});
  }
  for (UINT absent : {9003u, 9954u, 9956u, 1u}) EXPECT_EQ(String(module_, absent), u"") << absent;
}

struct Dib {
  int width = 0, height = 0, bits = 0;
  const BYTE *pixels = nullptr;  // bottom-up rows
  // The colour-table index of (x, y), y counted from the top.
  int Index(int x, int y) const {
    const size_t stride = (size_t(width) * 4 + 31) / 32 * 4;
    const BYTE b = pixels[size_t(height - 1 - y) * stride + size_t(x) / 2];
    return x % 2 ? b & 0x0F : b >> 4;
  }
};

// A bitmap resource's DIB, checked to be whole.
bool ReadDib(HMODULE module, int id, Dib *dib) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
  const BYTE *p = res ? static_cast<const BYTE *>(LockResource(LoadResource(module, res))) : nullptr;
  const DWORD size = res ? SizeofResource(module, res) : 0;
  if (!p || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, p, sizeof h);
  const DWORD colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? 1u << h.biBitCount : 0);
  const size_t stride = (size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  const size_t bitsAt = h.biSize + colours * 4;
  if (h.biHeight <= 0 || bitsAt + stride * size_t(h.biHeight) > size) return false;
  *dib = {h.biWidth, h.biHeight, h.biBitCount, p + bitsAt};
  return true;
}

// The pixels of a 32-bit top-down DIB section as 0x00RRGGBB.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD *bits = nullptr;
  int width, height;
  Canvas(int w, int h, COLORREF background) : width(w), height(h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  DWORD At(int x, int y) const { return bits[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
  // The mask with SRCAND, then the image with SRCINVERT, as the pages draw.
  void DrawMasked(HMODULE module, int image) {
    HDC src = CreateCompatibleDC(dc);
    HBITMAP mask = LoadBitmapW(module, MAKEINTRESOURCEW(image + 1));
    HBITMAP picture = LoadBitmapW(module, MAKEINTRESOURCEW(image));
    HGDIOBJ was = SelectObject(src, mask);
    BitBlt(dc, 0, 0, width, height, src, 0, 0, SRCAND);
    SelectObject(src, picture);
    BitBlt(dc, 0, 0, width, height, src, 0, 0, SRCINVERT);
    SelectObject(src, was);
    DeleteObject(mask);
    DeleteObject(picture);
    DeleteDC(src);
  }
  // Written enlarged `scale` times as an RGB PNG file.
  bool WritePng(const std::string &path, int scale) const {
    std::vector<png_byte> rgb(size_t(width * scale) * size_t(height * scale) * 3);
    for (int y = 0; y < height * scale; ++y)
      for (int x = 0; x < width * scale; ++x) {
        const DWORD c = At(x / scale, y / scale);
        png_byte *o = &rgb[(size_t(y) * size_t(width * scale) + size_t(x)) * 3];
        o[0] = png_byte(c >> 16), o[1] = png_byte(c >> 8), o[2] = png_byte(c);
      }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width * scale);
    image.height = png_uint_32(height * scale);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  }
};

// RGB of a colour-table entry of a resource DIB.
DWORD TableColour(HMODULE module, int id, int index) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
  const BYTE *p = static_cast<const BYTE *>(LockResource(LoadResource(module, res)));
  const BYTE *q = p + 40 + 4 * index;
  return DWORD(q[2]) << 16 | DWORD(q[1]) << 8 | q[0];
}

// Each image and its mask (the bitmap numbered after it): 4 bits per pixel,
// the size its users draw, language 1041, and drawn masked over any
// background they show the picture where the mask is black and the
// background where it is white.
TEST_F(ImageResourcesTest, BitmapsAreImagesWithTheirMasks) {
  const struct {
    int id, width, height;
  } pictures[] = {{188, 16, 16}, {198, 21, 22}, {202, 26, 17}, {403, 32, 32},
                  {405, 32, 32}, {410, 32, 32}, {10034, 45, 15}};
  const std::filesystem::path folder = std::filesystem::path(TAVLIN_PICTURE_DIR) / "TAVLIN_R";
  std::filesystem::create_directories(folder);
  std::set<int> ids;
  for (const auto &pic : pictures) {
    SCOPED_TRACE(pic.id);
    ids.insert({pic.id, pic.id + 1});
    Dib image, mask;
    ASSERT_TRUE(ReadDib(module_, pic.id, &image));
    ASSERT_TRUE(ReadDib(module_, pic.id + 1, &mask));
    for (const Dib *d : {&image, &mask}) {
      EXPECT_EQ(d->bits, 4);
      EXPECT_EQ(d->width, pic.width);
      EXPECT_EQ(d->height, pic.height);
    }
    for (int id : {pic.id, pic.id + 1})
      EXPECT_EQ(ResourceLanguages(module_, MAKEINTRESOURCEW(2), id), std::set<WORD>{1041});
    const COLORREF backgrounds[] = {RGB(0x12, 0x34, 0x56), RGB(0xC0, 0xC0, 0xC0)};
    int opaque = 0, clear = 0;
    for (COLORREF bg : backgrounds) {
      Canvas canvas(pic.width, pic.height, bg);
      canvas.DrawMasked(module_, pic.id);
      const DWORD bgRgb = DWORD(GetRValue(bg)) << 16 | DWORD(GetGValue(bg)) << 8 | GetBValue(bg);
      for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
          const DWORD m = TableColour(module_, pic.id + 1, mask.Index(x, y));
          ASSERT_TRUE(m == 0 || m == 0xFFFFFF) << x << "," << y;
          const DWORD want = m ? bgRgb : TableColour(module_, pic.id, image.Index(x, y));
          ASSERT_EQ(canvas.At(x, y), want) << x << "," << y;
          (m ? clear : opaque)++;
        }
      if (bg == backgrounds[1])
        EXPECT_TRUE(canvas.WritePng((folder / (std::to_string(pic.id) + ".png")).string(), 8));
    }
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);  // every picture has a shape of its own
  }
  EXPECT_TRUE(std::includes(ResourceIds(module_, MAKEINTRESOURCEW(2)).begin(),
                            ResourceIds(module_, MAKEINTRESOURCEW(2)).end(), ids.begin(), ids.end()));
}

// The two list-image icons, one 16 x 16 image of 16 colours each, drawn with
// their transparency.
TEST_F(ImageResourcesTest, ListImageIcons) {
  const std::filesystem::path folder = std::filesystem::path(TAVLIN_PICTURE_DIR) / "TAVLIN_R";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(ResourceIds(module_, MAKEINTRESOURCEW(14)), (std::set<int>{473, 474}));
  for (int id : {473, 474}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ResourceLanguages(module_, MAKEINTRESOURCEW(14), id), std::set<WORD>{1041});
    HRSRC group = FindResourceW(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14));
    ASSERT_NE(group, nullptr);
    const BYTE *g = static_cast<const BYTE *>(LockResource(LoadResource(module_, group)));
    ASSERT_EQ(SizeofResource(module_, group), 6u + 14u);
    EXPECT_EQ(g[4], 1);                     // one image
    EXPECT_EQ(g[6], 16);                    // width
    EXPECT_EQ(g[7], 16);                    // height
    EXPECT_EQ(g[6 + 6] | g[6 + 7] << 8, 4);  // bits per pixel
    HICON icon = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    Canvas canvas(16, 16, RGB(0xC0, 0xC0, 0xC0));
    EXPECT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.At(0, 15), 0xC0C0C0u);  // a transparent corner
    EXPECT_EQ(canvas.At(3, 14), 0x000000u);  // the outline
    EXPECT_TRUE(canvas.WritePng((folder / (std::to_string(id) + ".png")).string(), 8));
    DestroyIcon(icon);
  }
}

// The only export is the entry point; loaded as data, with no code run, the
// strings are found just the same.
TEST_F(ImageResourcesTest, ResourcesNeedNoCodeBeyondTheEntryPoint) {
  EXPECT_EQ(DynamicExports(TestBinDir() + "/TAVLIN_R.DLL"), std::set<std::string>{"DllInitialize"});
  FreeLibrary(module_);  // a data load of a loaded library would give its handle
  module_ = nullptr;
  HMODULE data = LoadLibraryExW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(String(data, 9955), u"PaperCassette5");
  FreeLibrary(data);
}

}  // namespace
