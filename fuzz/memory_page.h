// A memory device context over a small bitmap, for the fuzz targets that
// play a job's calls without a printer.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

class MemoryPage {
 public:
  MemoryPage() {
    hdc_ = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, 64, 64);
    ReleaseDC(nullptr, screen);
    if (hdc_ && bitmap_) old_ = SelectObject(hdc_, bitmap_);
  }
  ~MemoryPage() {
    if (old_) SelectObject(hdc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (hdc_) DeleteDC(hdc_);
  }
  MemoryPage(const MemoryPage &) = delete;
  MemoryPage &operator=(const MemoryPage &) = delete;

  HDC Dc() const { return old_ ? hdc_ : nullptr; }

 private:
  HDC hdc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};
