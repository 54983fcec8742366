// A memory context over a 32-bit top-down DIB section, cleared to white,
// and what the tests read back from its pixels.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "win/wingdi.h"

namespace gdi_test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    hdc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    bitmap_ = CreateDIBSection(hdc_, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<DWORD *>(bits);
    old_ = SelectObject(hdc_, bitmap_);
    Clear(kWhite);
  }
  ~Canvas() {
    SelectObject(hdc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(hdc_);
  }
  HDC dc() const { return hdc_; }
  void Clear(COLORREF c) {
    for (int i = 0; i < w_ * h_; ++i) bits_[i] = GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16;
  }
  COLORREF At(int x, int y) const {
    DWORD v = bits_[y * w_ + x];
    return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
  }
  // The rows as text: '#' for c, '.' otherwise.
  std::vector<std::string> Picture(COLORREF c) const {
    std::vector<std::string> rows;
    for (int y = 0; y < h_; ++y) {
      std::string row;
      for (int x = 0; x < w_; ++x) row += At(x, y) == c ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) n += At(x, y) == c;
    return n;
  }

  // The bounds of the pixels of colour c (empty when none).
  RECT Bounds(COLORREF c) const {
    RECT r = {w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) == c) r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
    return r;
  }
  std::vector<DWORD> Pixels() const { return std::vector<DWORD>(bits_, bits_ + w_ * h_); }


 private:
  int w_, h_;
  HDC hdc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD *bits_ = nullptr;
};

}  // namespace gdi_test
