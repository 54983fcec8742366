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
  std::vector<DWORD> table;  // 0x00RRGGBB
  const BYTE *pixels = nullptr;  // bottom-up rows
  // The colour-table index of (x, y), y counted from the top.
  int Index(int x, int y) const {
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    const BYTE *row = pixels + size_t(height - 1 - y) * stride;
    if (bits == 8) return row[x];
    const BYTE b = row[size_t(x) / 2];
    return x % 2 ? b & 0x0F : b >> 4;
  }
  DWORD Colour(int x, int y) const {
    const size_t i = size_t(Index(x, y));
    return i < table.size() ? table[i] : 0xFFFFFFFFu;
  }
};

// A bitmap resource's DIB of 4 or 8 bits with its colour table, checked to be
// whole.
bool ReadDib(HMODULE module, int id, Dib *dib) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
  const BYTE *p = res ? static_cast<const BYTE *>(LockResource(LoadResource(module, res))) : nullptr;
  const DWORD size = res ? SizeofResource(module, res) : 0;
  if (!p || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, p, sizeof h);
  if (h.biBitCount != 4 && h.biBitCount != 8) return false;
  const DWORD colours = h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount;
  const size_t stride = (size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  const size_t bitsAt = h.biSize + colours * 4;
  if (h.biWidth <= 0 || h.biHeight <= 0 || colours > 256 || bitsAt + stride * size_t(h.biHeight) > size)
    return false;
  *dib = {h.biWidth, h.biHeight, h.biBitCount, {}, p + bitsAt};
  for (DWORD i = 0; i < colours; ++i) {
    const BYTE *q = p + h.biSize + 4 * i;
    dib->table.push_back(DWORD(q[2]) << 16 | DWORD(q[1]) << 8 | q[0]);
  }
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
  void DrawMasked(HMODULE module, int image, int maskId) {
    HDC src = CreateCompatibleDC(dc);
    HBITMAP mask = LoadBitmapW(module, MAKEINTRESOURCEW(maskId));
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

// The bitmaps the pages and previews draw: ids, size, bits per pixel and
// where each image's mask is (the next id unless a mask is named; 0: drawn
// unmasked, white where nothing is shown).
struct PictureFamily {
  std::vector<int> ids;
  int width, height, bits = 4;
  int mask = -1;  // -1: id + 1; 0: none; else that id
  const char *what;
};

std::vector<PictureFamily> Pictures() {
  std::vector<PictureFamily> all = {
      {{188}, 16, 16, 4, -1, "list item on the printer"},
      {{198}, 21, 22, 4, -1, "stop icon"},
      {{202}, 26, 17, 4, -1, "stop icon, not available"},
      {{403, 405, 410}, 32, 32, 4, -1, "preset warning, colour note, hint"},
      {{10034}, 45, 15, 4, -1, "settings list images"},
      {{204}, 204, 200, 4, 0, "preview ground"},
      {{213}, 93, 121, 4, -1, "portrait sheet"},
      {{215}, 121, 93, 4, -1, "landscape sheet"},
      {{9968}, 146, 96, 4, -1, "perfect-bound book, landscape"},
      {{9972, 9974}, 96, 146, 4, -1, "perfect-bound book, portrait"},
      {{219, 221, 223, 225, 227, 229, 231, 237, 239, 241, 243, 245, 247, 249, 251, 253, 255, 258,
        259, 261, 263, 265, 267, 269, 271, 273, 275, 277, 279, 281, 283, 285, 287, 289, 291, 293},
       93, 65, 4, 0, "pages on a landscape sheet"},
      {{217, 220, 222, 224, 226, 228, 230, 236, 238, 240, 242, 244, 246, 248, 250, 252, 254, 256,
        260, 262, 264, 266, 268, 270, 272, 274, 276, 278, 280, 282, 284, 286, 288, 290, 292, 294},
       65, 93, 4, 0, "pages on a portrait sheet"},
      {{295, 297, 299, 301, 303, 305}, 95, 67, 4, 0, "frame and dividers, landscape"},
      {{296, 298, 300, 302, 304, 306}, 67, 95, 4, 0, "frame and dividers, portrait"},
      {{348, 334, 339, 341, 343, 345}, 97, 67, 4, 0, "frame and dividers of two sets, landscape"},
      {{350, 337, 340, 342, 344, 346}, 67, 97, 4, 0, "frame and dividers of two sets, portrait"},
      {{307, 309, 311, 313, 315, 317, 319, 321, 491, 509, 511, 513, 515, 517, 519, 521, 523}, 11, 13, 4, -1,
       "one-digit badges"},
      {{323, 325, 493, 495, 497, 499, 501, 503, 505, 507, 525, 527}, 19, 13, 4, -1, "two-digit badges"},
  };
  for (int n = 0; n < 3; ++n) {  // the poster sheets, mask first
    all.push_back({{536 + 2 * n}, 93, 121, 4, 535 + 2 * n, "portrait poster, cut lines"});
    all.push_back({{9983 + 2 * n}, 93, 121, 4, 9982 + 2 * n, "portrait poster"});
    all.push_back({{530 + 2 * n}, 121, 93, 4, 529 + 2 * n, "landscape poster, cut lines"});
    all.push_back({{9977 + 2 * n}, 121, 93, 4, 9976 + 2 * n, "landscape poster"});
  }
  const std::vector<PictureFamily> marks = {
      {{331}, 99, 71, 4, 0, "overlay form, landscape"},
      {{332}, 71, 99, 4, 0, "overlay form, portrait"},
      {{11018}, 71, 51, 4, -1, "overlay form on a booklet half, portrait sheet"},
      {{11020}, 51, 71, 4, -1, "overlay form on a booklet half, landscape sheet"},
      {{437}, 5, 115, 4, -1, "thin binding edge"},     {{439}, 7, 115, 4, -1, "thick binding edge"},
      {{433}, 115, 5, 4, -1, "thin binding edge"},     {{435}, 115, 7, 4, -1, "thick binding edge"},
      {{445}, 5, 87, 4, -1, "thin binding edge"},      {{447}, 7, 87, 4, -1, "thick binding edge"},
      {{441}, 87, 5, 4, -1, "thin binding edge"},      {{443}, 87, 7, 4, -1, "thick binding edge"},
      {{11023, 11063}, 7, 85, 4, 0, "booklet spine"},  {{11022, 11062}, 85, 7, 4, 0, "booklet spine"},
      {{11012, 11014}, 6, 97, 4, -1, "booklet edge"},  {{11016, 11052}, 97, 6, 4, -1, "booklet edge"},
      {{425, 11008}, 29, 123, 4, -1, "duplex side"},   {{423, 11006}, 25, 123, 4, -1, "duplex side"},
      {{421, 11004}, 123, 29, 4, -1, "duplex side"},   {{419, 11048}, 123, 25, 4, -1, "duplex side"},
      {{417, 11002}, 28, 95, 4, -1, "duplex side"},    {{415, 11000}, 24, 95, 4, -1, "duplex side"},
      {{429, 11010}, 95, 28, 4, -1, "duplex side"},    {{427, 11050}, 95, 24, 4, -1, "duplex side"},
      {{9988, 9992, 9996}, 115, 10, 4, -1, "staples"}, {{9990, 9994, 9998, 10000}, 10, 115, 4, -1, "staples"},
      {{10002, 11064}, 87, 10, 4, -1, "staples"},      {{10004, 10006}, 10, 87, 4, -1, "staples"},
      {{10008, 10012, 10016}, 115, 9, 4, -1, "punch holes"},
      {{10010, 10014, 10018}, 9, 115, 4, -1, "punch holes"},
      {{10020, 10024, 10028}, 87, 9, 4, -1, "punch holes"},
      {{10022, 10026, 10030}, 9, 87, 4, -1, "punch holes"},
      {{11024, 11026, 11028, 11030, 11032, 11034, 11036, 11038, 11040, 11042, 11044, 11046, 11054, 11056, 11058,
        11060},
       36, 36, 4, -1, "booklet finishing icons"},
      {{9956, 9958, 9960, 9962, 9964, 9966}, 21, 27, 4, -1, "two-colour badges"},
      {{369, 371, 373, 375, 377, 379, 381, 383, 385, 387, 389, 391, 393, 395, 397, 399, 401, 1082, 1084}, 144, 135,
       8, -1, "quality pictures"},
      {{801, 803, 805, 807, 809, 811, 813, 815, 817, 819, 821, 823, 825, 827, 829, 831, 833, 837, 839, 841, 843, 845,
        847, 849, 851, 853, 855, 857, 859, 861, 863, 865, 867, 869, 871, 873, 877, 879, 885, 887, 889, 891, 893,
        910, 912, 914, 916, 918, 920, 922, 924, 928, 930, 932, 934, 936, 938, 940, 942, 946, 948, 950, 952, 954,
        1086, 11112, 11114, 11116, 11118, 11120, 11122},
       39, 34, 4, -1, "panel icons"},
      {{897, 899, 900}, 39, 34, 4, 898, "transparency icons"},
      {{907, 908, 909}, 39, 34, 4, 906, "watermark icons"},
      {{192}, 18, 24, 4, -1, "portrait orientation"},
      {{408}, 24, 18, 4, -1, "landscape orientation"},
      {{431}, 20, 20, 4, -1, "output size"},
      {{194, 196}, 54, 20, 4, -1, "collated and uncollated copies"},
      {{6073, 6075}, 30, 20, 4, -1, "job offset on and off"},
      {{767, 769, 771, 773, 777, 779}, 32, 32, 4, -1, "job retention items and their constraint flag"},
  };
  all.insert(all.end(), marks.begin(), marks.end());
  // Two sets of pages: 551 + 18 (6 colour-or-grey + n-up) + 3 (row - 2) + zoom column.
  PictureFamily wide{{}, 95, 65, 4, 0, "two sets of pages, landscape"};
  PictureFamily tall{{}, 65, 95, 4, 0, "two sets of pages, portrait"};
  for (int set = 0; set < 12; ++set)
    for (int row = 2; row <= 7; ++row)
      for (int column = 0; column < 3; ++column)
        (row == 3 || row >= 6 ? tall : wide).ids.push_back(551 + 18 * set + 3 * (row - 2) + column);
  all.push_back(wide);
  all.push_back(tall);
  return all;
}

// Each image the size and depth its users draw, language 1041; drawn masked
// over a coloured ground, the ground stays unchanged wherever the mask is
// white and the image shows wherever it is black, and every masked picture
// has a shape of its own; an unmasked one is drawn as it is.
// Each is written enlarged into the build folder for a person to look at.
TEST_F(ImageResourcesTest, BitmapsAreImagesWithTheirMasks) {
  const std::filesystem::path folder = std::filesystem::path(TAVLIN_PICTURE_DIR) / "TAVLIN_R";
  std::filesystem::create_directories(folder);
  std::set<int> ids;
  for (const PictureFamily &family : Pictures())
    for (int id : family.ids) {
      SCOPED_TRACE(std::string(family.what) + " " + std::to_string(id));
      const int maskId = family.mask < 0 ? id + 1 : family.mask;
      ids.insert(id);
      Dib image, mask;
      ASSERT_TRUE(ReadDib(module_, id, &image));
      std::vector<const Dib *> dibs = {&image};
      if (maskId) {
        ids.insert(maskId);
        ASSERT_TRUE(ReadDib(module_, maskId, &mask));
        dibs.push_back(&mask);
      }
      for (const Dib *d : dibs) {
        EXPECT_EQ(d->bits, family.bits);
        ASSERT_EQ(d->width, family.width);
        ASSERT_EQ(d->height, family.height);
      }
      for (int each : {id, maskId}) {
        if (each) {
          EXPECT_EQ(ResourceLanguages(module_, MAKEINTRESOURCEW(2), each), std::set<WORD>{1041});
        }
      }
      const int w = family.width, h = family.height;
      const int scale = std::clamp(480 / std::max(w, h), 1, 8);
      if (!maskId) {
        Canvas canvas(w, h, RGB(0xC0, 0xC0, 0xC0));
        HBITMAP bitmap = LoadBitmapW(module_, MAKEINTRESOURCEW(id));
        HDC src = CreateCompatibleDC(canvas.dc);
        HGDIOBJ was = SelectObject(src, bitmap);
        BitBlt(canvas.dc, 0, 0, w, h, src, 0, 0, SRCCOPY);
        SelectObject(src, was);
        DeleteDC(src);
        DeleteObject(bitmap);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) ASSERT_EQ(canvas.At(x, y), image.Colour(x, y)) << x << "," << y;
        }
        EXPECT_TRUE(canvas.WritePng((folder / (std::to_string(id) + ".png")).string(), scale));
        continue;
      }
      const COLORREF grounds[] = {RGB(0x12, 0x34, 0x56), RGB(0xC8, 0x3C, 0xA0)};
      int opaque = 0, clear = 0;
      for (COLORREF ground : grounds) {
        Canvas canvas(w, h, ground);
        canvas.DrawMasked(module_, id, maskId);
        const DWORD groundRgb = DWORD(GetRValue(ground)) << 16 | DWORD(GetGValue(ground)) << 8 | GetBValue(ground);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            const DWORD m = mask.Colour(x, y);
            ASSERT_TRUE(m == 0 || m == 0xFFFFFF) << x << "," << y;
            const DWORD want = m ? groundRgb : image.Colour(x, y);
            ASSERT_EQ(canvas.At(x, y), want) << x << "," << y;
            (m ? clear : opaque)++;
          }
        }
        if (ground == grounds[1]) {
          EXPECT_TRUE(canvas.WritePng((folder / (std::to_string(id) + ".png")).string(), scale));
        }
      }
      EXPECT_GT(opaque, 0);
      EXPECT_GT(clear, 0);
    }
  const std::set<int> made = ResourceIds(module_, MAKEINTRESOURCEW(2));
  EXPECT_TRUE(std::includes(made.begin(), made.end(), ids.begin(), ids.end()));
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
