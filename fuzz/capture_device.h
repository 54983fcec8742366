// A device record of the rendering library whose output goes into a memory
// page store, for the fuzz targets that drive the library's writers.
#pragma once

#include <cstdint>

struct PDEV;
struct PageStore;

class CaptureDevice {
 public:
  CaptureDevice();
  ~CaptureDevice();
  CaptureDevice(const CaptureDevice &) = delete;
  CaptureDevice &operator=(const CaptureDevice &) = delete;

  PDEV *Dev() { return pdev_; }
  // Bytes written so far; the store is emptied.
  uint32_t Drain();

 private:
  PDEV *pdev_ = nullptr;
  PageStore *store_ = nullptr;
};
