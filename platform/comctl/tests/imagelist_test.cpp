// ImageList_Draw puts the icon's pixels into the context's raster: through
// its mask, onto the list's background colour or what is there, or the mask
// or the image alone.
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
