/*
 * Creates an engine bitmap of a given format and row order, keeps its surface locked until
 * destruction, and reads and writes pixels directly in the locked memory. Every accessor goes
 * through at, which turns a position into a byte address and, below 8 bits per pixel, a shift
 * inside that byte.
 */
#include "engine_bitmap.h"

namespace {

// Formats other than these six give 0 bits per pixel.
ULONG bitsOf(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

}  // namespace

EngineBitmap::EngineBitmap(LONG cx, LONG cy, ULONG iFormat, bool topDown) : bpp_(bitsOf(iFormat)) {
  hsurf_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, iFormat, topDown ? BMF_TOPDOWN : 0, nullptr));
  if (hsurf_) so_ = EngLockSurface(hsurf_);
}

EngineBitmap::~EngineBitmap() {
  if (so_) EngUnlockSurface(so_);
  if (hsurf_) EngDeleteSurface(hsurf_);
}

// Pixels narrower than a byte are packed from the high bit: at 4 bits, x = 1 gives bit 4 and a
// shift of 8 - 4 - 4 = 0, the low nibble.
BYTE *EngineBitmap::at(LONG x, LONG y, ULONG *bitShift) const {
  // lDelta is the signed byte distance from one row to the next, so this finds row y in either row
  // order.
  BYTE *row = static_cast<BYTE *>(so_->pvScan0) + ptrdiff_t(y) * so_->lDelta;
  size_t bit = size_t(x) * bpp_;
  *bitShift = bpp_ < 8 ? ULONG(8 - bpp_ - bit % 8) : 0;
  return row + bit / 8;
}

ULONG EngineBitmap::get(LONG x, LONG y) const {
  ULONG shift;
  const BYTE *p = at(x, y, &shift);
  if (bpp_ < 8) return (p[0] >> shift) & ((1u << bpp_) - 1);
  ULONG v = 0;
  // Wider pixels are assembled least significant byte first.
  for (ULONG i = 0; i < bpp_ / 8; ++i) v |= ULONG(p[i]) << (8 * i);
  return v;
}

void EngineBitmap::set(LONG x, LONG y, ULONG value) {
  ULONG shift;
  BYTE *p = at(x, y, &shift);
  if (bpp_ < 8) {
    BYTE m = BYTE(((1u << bpp_) - 1) << shift);
    p[0] = BYTE((p[0] & ~m) | ((value << shift) & m));
    return;
  }
  for (ULONG i = 0; i < bpp_ / 8; ++i) p[i] = BYTE(value >> (8 * i));
}

std::vector<ULONG> EngineBitmap::pixels() const {
  std::vector<ULONG> out;
  for (LONG y = 0; y < so_->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) out.push_back(get(x, y));
  return out;
}

// Filling stops when the values run out, leaving the remaining pixels as they were.
void EngineBitmap::fill(const std::vector<ULONG> &values) {
  size_t i = 0;
  for (LONG y = 0; y < so_->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < so_->sizlBitmap.cx && i < values.size(); ++x) set(x, y, values[i++]);
}
