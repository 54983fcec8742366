// Engine bitmaps for the engine's tests: made with EngCreateBitmap, locked
// for their lifetime, with pixel access of their own (independent of the
// engine's) so that results are checked against what the memory holds.
#pragma once

#include <vector>

#include "win/windows.h"
#include "win/winddi.h"

class EngineBitmap {
 public:
  EngineBitmap(LONG cx, LONG cy, ULONG iFormat, bool topDown = true);
  ~EngineBitmap();
  EngineBitmap(const EngineBitmap &) = delete;
  EngineBitmap &operator=(const EngineBitmap &) = delete;

  bool ok() const { return so_ != nullptr; }
  SURFOBJ *so() const { return so_; }
  HSURF hsurf() const { return hsurf_; }

  ULONG get(LONG x, LONG y) const;
  void set(LONG x, LONG y, ULONG value);
  // All pixels, row by row from the top.
  std::vector<ULONG> pixels() const;
  // Sets all pixels from values given row by row from the top.
  void fill(const std::vector<ULONG> &values);

 private:
  BYTE *at(LONG x, LONG y, ULONG *bitShift) const;
  HSURF hsurf_ = nullptr;
  SURFOBJ *so_ = nullptr;
  ULONG bpp_ = 0;
};
