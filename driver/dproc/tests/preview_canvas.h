// A white 32-bit memory picture with its context, for the previews' tests.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>

#include <vector>

// A 32-bit memory picture, white, with its context.
struct PreviewCanvas {
  HDC hdc = nullptr;
  HBITMAP hBitmap = nullptr;
  HGDIOBJ hOld = nullptr;
  int cx, cy;
  PreviewCanvas(int w, int h) : cx(w), cy(h) {
    hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *pBits = nullptr;
    hBitmap = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    hOld = SelectObject(hdc, hBitmap);
    PatBlt(hdc, 0, 0, w, h, WHITENESS);
  }
  ~PreviewCanvas() {
    SelectObject(hdc, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hdc);
  }
  COLORREF At(int x, int y) const { return GetPixel(hdc, x, y); }
  // Every pixel, row by row.
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> all;
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) all.push_back(At(x, y));
    return all;
  }
};
