// ImageList_Draw puts the icon's pixels into the context's raster: through
// its mask, onto the list's background colour or what is there, or the mask
// or the image alone. ImageList_Add cuts a bitmap and its mask into images.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "win/commctrl.h"
#include "win/winuser_gdi.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255), kGreen = RGB(0, 200, 0);
constexpr int kSize = 32, kAt = 4, kCanvas = kSize + 2 * kAt;

// A memory context over a 32-bit DIB section, filled with one colour.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF color) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    old = SelectObject(dc, bitmap);
    HBRUSH b = CreateSolidBrush(color);
    RECT r = {0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  explicit Canvas(HBITMAP bm) : old(SelectObject(dc, bm)) {}
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
};

class ImageListDrawTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    icon_ = LoadIconW(nullptr, IDI_WARNING);
    ASSERT_NE(icon_, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon_, &info));
    {
      Canvas mask(info.hbmMask), color(info.hbmColor);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          covered_.push_back(mask.at(x, y) == 0);
          color_.push_back(color.at(x, y));
        }
    }
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    list_ = ImageList_Create(kSize, kSize, ILC_COLOR32 | ILC_MASK, 1, 0);
    ASSERT_EQ(ImageList_AddIcon(list_, icon_), 0);
  }
  void TearDown() override {
    ImageList_Destroy(list_);
    UiTest::TearDown();
  }
  HICON icon_ = nullptr;
  HIMAGELIST list_ = nullptr;
  std::vector<bool> covered_;  // the mask: where the image covers
  std::vector<COLORREF> color_;
};

}  // namespace

TEST_F(ImageListDrawTest, DrawsTheIconsPixelsThroughItsMask) {
  // The sign covers part of the square and leaves the rest out.
  size_t covered = 0;
  for (bool c : covered_) covered += c;
  ASSERT_GT(covered, 0u);
  ASSERT_LT(covered, covered_.size());

  enum Outside { kUnder, kListBack, kWhite, kImageBlack };
  struct Case {
    const char *name;
    UINT style;
    COLORREF listBack;
    Outside outside;   // what shows where the mask leaves the image out
    bool maskOnly;     // covered pixels black instead of the image's
  } cases[] = {
      {"normal, no background", ILD_NORMAL, CLR_NONE, kUnder, false},
      {"normal on the list's background", ILD_NORMAL, kGreen, kListBack, false},
      {"transparent over a background", ILD_TRANSPARENT, kGreen, kUnder, false},
      {"mask", ILD_MASK, CLR_NONE, kWhite, true},
      {"image", ILD_IMAGE, CLR_NONE, kImageBlack, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ImageList_SetBkColor(list_, c.listBack);
    Canvas canvas(kCanvas, kCanvas, kMagenta);
    ASSERT_TRUE(ImageList_Draw(list_, 0, canvas.dc, kAt, kAt, c.style));
    size_t wrong = 0;
    for (int y = 0; y < kCanvas; ++y)
      for (int x = 0; x < kCanvas; ++x) {
        int ix = x - kAt, iy = y - kAt;
        COLORREF want = kMagenta;
        if (ix >= 0 && iy >= 0 && ix < kSize && iy < kSize) {
          size_t i = size_t(iy) * kSize + size_t(ix);
          if (covered_[i]) {
            want = c.maskOnly ? RGB(0, 0, 0) : color_[i];
          } else {
            switch (c.outside) {
              case kUnder: want = kMagenta; break;
              case kListBack: want = c.listBack; break;
              case kWhite: want = RGB(255, 255, 255); break;
              case kImageBlack: want = color_[i]; break;
            }
          }
        }
        if (canvas.at(x, y) != want && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << canvas.at(x, y) << ", not " << want;
      }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_F(ImageListDrawTest, RefusesWhatItCannotDraw) {
  Canvas canvas(kCanvas, kCanvas, kMagenta);
  EXPECT_FALSE(ImageList_Draw(list_, 1, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(list_, -1, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(list_, 0, nullptr, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(nullptr, 0, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_EQ(canvas.at(kAt + kSize / 2, kAt + kSize / 2), kMagenta);
}

namespace {

// ImageList_Add cuts a bitmap into cells of the list's width: three 4 x 2
// cells of red, green and blue (two columns more than they need), whose mask
// leaves out each cell's first column.
class ImageListAddTest : public UiTest {
 protected:
  static constexpr int kCx = 4, kCy = 2, kWidth = 14;
  static constexpr COLORREF kCells[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  void SetUp() override {
    UiTest::SetUp();
    DWORD bits[kWidth * kCy] = {};
    for (int y = 0; y < kCy; ++y)
      for (int x = 0; x < 3 * kCx; ++x) {
        COLORREF c = kCells[x / kCx];
        bits[y * kWidth + x] = DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c);
      }
    const BYTE maskBits[2 * kCy] = {0x88, 0x80, 0x88, 0x80};  // 1000 1000 1000 00, rows of two bytes
    image_ = CreateBitmap(kWidth, kCy, 1, 32, bits);
    mask_ = CreateBitmap(kWidth, kCy, 1, 1, maskBits);
    ASSERT_TRUE(image_ && mask_);
  }
  void TearDown() override {
    DeleteObject(image_);
    DeleteObject(mask_);
    UiTest::TearDown();
  }
  // Row 0 of image i drawn on magenta, as 'M' (magenta), 'K' (black) or 'C'
  // (the cell's colour) per column.
  static std::string Drawn(HIMAGELIST list, int i, UINT style) {
    Canvas canvas(kCx, kCy, kMagenta);
    if (!ImageList_Draw(list, i, canvas.dc, 0, 0, style)) return "not drawn";
    std::string row;
    for (int x = 0; x < kCx; ++x) {
      COLORREF c = canvas.at(x, 0);
      row += c == kMagenta ? 'M' : c == RGB(0, 0, 0) ? 'K' : c == kCells[i % 3] ? 'C' : '?';
    }
    return row;
  }
  HBITMAP image_ = nullptr, mask_ = nullptr;
};

}  // namespace

TEST_F(ImageListAddTest, CellsBecomeMaskedCopiesOfTheBitmap) {
  HIMAGELIST list = ImageList_Create(kCx, kCy, ILC_COLOR32 | ILC_MASK, 3, 0);
  ASSERT_EQ(ImageList_Add(list, image_, mask_), 0);
  EXPECT_EQ(ImageList_Add(list, image_, mask_), 3) << "the index of the first image added";
  EXPECT_EQ(ImageList_GetImageCount(list), 6);
  DeleteObject(image_);
  DeleteObject(mask_);
  image_ = mask_ = nullptr;
  for (int i : {0, 1, 2, 5}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Drawn(list, i, ILD_NORMAL), "MCCC");
    EXPECT_EQ(Drawn(list, i, ILD_IMAGE), "KCCC") << "the image is black where the mask leaves it out";
  }
  EXPECT_TRUE(ImageList_Destroy(list));
}

TEST_F(ImageListAddTest, WithoutAMaskImagesCoverTheirCells) {
  struct Case {
    const char *name;
    UINT flags;
    bool giveMask;
  } cases[] = {
      {"a list without ILC_MASK ignores the mask", ILC_COLOR32, true},
      {"a masked list given no mask", ILC_COLOR32 | ILC_MASK, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HIMAGELIST list = ImageList_Create(kCx, kCy, c.flags, 3, 0);
    ASSERT_EQ(ImageList_Add(list, image_, c.giveMask ? mask_ : nullptr), 0);
    EXPECT_EQ(Drawn(list, 1, ILD_NORMAL), "CCCC");
    ImageList_Destroy(list);
  }
}

TEST_F(ImageListAddTest, RefusesBitmapsWithoutAWholeImage) {
  HIMAGELIST list = ImageList_Create(kCx, kCy, ILC_COLOR32 | ILC_MASK, 3, 0);
  HBITMAP narrow = CreateBitmap(kCx - 1, kCy, 1, 32, nullptr);
  EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ImageList_Add(list, nullptr, mask_), -1);
  EXPECT_EQ(ImageList_Add(nullptr, image_, mask_), -1);
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  DeleteObject(narrow);
  ImageList_Destroy(list);
}
