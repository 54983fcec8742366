// The engine's bit-block transfers on bitmaps: EngBitBlt, EngCopyBits,
// EngStretchBlt and EngStretchBltROP share one worker that maps destination
// pixels to source pixels, translates source colours, and combines pattern,
// source and destination by the ROP3 that the mask selects.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine_internal.h"

namespace gdi {
namespace {

// The ROP3 applied to whole pixel values: bit i of the code is the result for
// pattern bit (i & 4), source bit (i & 2) and destination bit (i & 1).
ULONG applyRop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
  switch (rop) {
    case 0x00: return 0;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xFF: return 0xFFFFFFFF;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    case 0xC0: return p & s;
    default: break;
  }
  ULONG r = 0;
  // Each set bit i adds the pixels whose p, s and d bits match i's bits. For 0xCC the set bits are
  // 2, 3, 6 and 7, all with (i & 2) set, so their union is s.
  for (int i = 0; i < 8; ++i)
    if (rop >> i & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// Compares the code's results with the source bit set (bits 2, 3, 6, 7) against those with it
// clear (bits 0, 1, 4, 5). For 0xCC they are 0x33 and 0x00, so it reads the source; for 0xF0 both
// are 0x30, so it does not.
bool ropUsesSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
// The high nibble holds the results with the pattern bit set and the low nibble those with it
// clear. If they match, the pattern cannot change the result: 0xF0 reads it, 0xCC does not.
bool ropUsesPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

struct Rect64 {
  int64_t left, top, right, bottom;
};

// Puts each edge pair into ascending order, so mirrored rectangles get positive widths.
Rect64 ordered64(int64_t l, int64_t t, int64_t r, int64_t b) {
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

struct BltRequest {
  SURFOBJ *dst = nullptr;
  SURFOBJ *src = nullptr;
  SURFOBJ *mask = nullptr;
  CLIPOBJ *pco = nullptr;
  XLATEOBJ *pxlo = nullptr;
  Rect64 dstRect{};   // as given: right < left or bottom < top mirrors
  Rect64 srcRect{};   // as given
  POINTL maskOrg{};   // mask pixel of the source area's top-left corner
  BRUSHOBJ *pbo = nullptr;
  POINTL brushOrg{};
  const POINTL *pBrushOrg = nullptr;
  // The low byte is the ROP3 where the mask bit is 1 and the high byte where it is 0.
  ULONG rop4 = 0xCCCC;
  ULONG mode = COLORONCOLOR;
};

// Where the pixels of one destination row or column come from: the source
// line under each pixel's centre, and when shrinking with a combining mode
// the range of source lines the pixel covers.
struct AxisMap {
  std::vector<int64_t> centre, first, last;  // last is exclusive

  // Fills one entry for each destination line from limitStart to limitEnd. The entries are indexed
  // by offset from limitStart, which is how blt reads them.
  void build(int64_t destStart, int64_t destLength, bool mirror, int64_t limitStart, int64_t limitEnd,
             int64_t srcStart, int64_t srcLength, bool spans) {
    size_t n = size_t(limitEnd - limitStart);
    centre.resize(n);
    if (spans) {
      first.resize(n);
      last.resize(n);
    }
    for (size_t i = 0; i < n; ++i) {
      // r is the line's position inside the destination rectangle, counted from the far end when
      // mirrored.
      int64_t r = limitStart + int64_t(i) - destStart;
      if (mirror) r = destLength - 1 - r;
      // Rounds the source position of the line's centre down. With 4 destination and 8 source
      // lines, r = 0 gives 1*8/8 = 1 and r = 3 gives 7*8/8 = 7. The 128-bit products keep large
      // 64-bit extents from overflowing.
      centre[i] = srcStart + int64_t((__int128(2 * r + 1) * srcLength) / (__int128(2) * destLength));
      if (spans) {
        first[i] = srcStart + int64_t((__int128(r) * srcLength) / destLength);
        last[i] = srcStart + int64_t((__int128(r + 1) * srcLength) / destLength);
        // When the source is no longer than the destination, a line can get an empty range; it is
        // widened to one source line.
        if (last[i] <= first[i]) last[i] = first[i] + 1;
      }
    }
  }
};

// A source read through a copy when it shares its bits with the destination,
// so that overlapping areas move as a whole.
class SourceReader {
 public:
  BOOL init(const PixelView &src, const PixelView &dst, const Rect64 &area) {
    view_ = src;
    // Different bits cannot overlap, so reads go straight to the source.
    if (src.scan0 != dst.scan0) return TRUE;
    // Only the part of the source area inside the bitmap is copied. Every line that AxisMap yields
    // lies in [start, start + length], so each read that falls inside the bitmap falls inside the
    // copy.
    int64_t l = std::max<int64_t>(area.left, 0), t = std::max<int64_t>(area.top, 0);
    int64_t r = std::min<int64_t>(area.right, src.cx), b = std::min<int64_t>(area.bottom, src.cy);
    // With no overlap, has() rejects every position in the area, so nothing needs copying.
    if (l >= r || t >= b) return TRUE;
    try {
      copy_.resize(size_t(r - l) * size_t(b - t));
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    x0_ = l, y0_ = t, w_ = r - l, h_ = b - t;
    for (int64_t y = t; y < b; ++y)
      for (int64_t x = l; x < r; ++x) copy_[size_t((y - t) * w_ + (x - l))] = src.get(LONG(x), LONG(y));
    copied_ = true;
    return TRUE;
  }
  bool has(int64_t x, int64_t y) const {
    // The copy's bounds also act as the bitmap bounds for every read made through it.
    if (copied_) return x >= x0_ && y >= y0_ && x < x0_ + w_ && y < y0_ + h_;
    return x >= 0 && y >= 0 && x < view_.cx && y < view_.cy;
  }
  ULONG get(int64_t x, int64_t y) const {
    return copied_ ? copy_[size_t((y - y0_) * w_ + (x - x0_))] : view_.get(LONG(x), LONG(y));
  }

 private:
  PixelView view_;
  std::vector<ULONG> copy_;
  bool copied_ = false;
  int64_t x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
};

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL blt(const BltRequest &rq) {
  BYTE fore = BYTE(rq.rop4), back = BYTE(rq.rop4 >> 8);
  // With equal bytes the mask cannot choose between them, so it is neither needed nor read.
  bool useMask = fore != back;
  bool useSrc = ropUsesSource(fore) || (useMask && ropUsesSource(back));
  bool usePat = ropUsesPattern(fore) || (useMask && ropUsesPattern(back));

  PixelView dst, src, mask;
  if (!pixelViewOf(rq.dst, &dst)) return FALSE;
  if (useSrc) {
    if (isDriverSurface(rq.src)) {
      SetLastError(ERROR_NOT_SUPPORTED);  // the driver's pixels cannot be read
      return FALSE;
    }
    if (!pixelViewOf(rq.src, &src)) return FALSE;
  }
  // The mask must be readable and one bit deep, because each of its bits chooses between fore and
  // back.
  if (useMask && (!pixelViewOf(rq.mask, &mask) || mask.bpp != 1)) return invalid();
  BrushPixels brush;
  // A brush is required only when a chosen ROP3 reads the pattern.
  if (usePat && !brush.init(rq.pbo, rq.pBrushOrg)) return FALSE;

  Rect64 d = ordered64(rq.dstRect.left, rq.dstRect.top, rq.dstRect.right, rq.dstRect.bottom);
  Rect64 s = ordered64(rq.srcRect.left, rq.srcRect.top, rq.srcRect.right, rq.srcRect.bottom);
  int64_t dw = d.right - d.left, dh = d.bottom - d.top;
  int64_t sw = s.right - s.left, sh = s.bottom - s.top;
  // Any empty extent leaves nothing to map, so the call succeeds without drawing.
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return TRUE;
  // Mirroring happens only when exactly one of the two rectangles is reversed; reversing both
  // cancels out.
  bool mirrorX = (rq.dstRect.right < rq.dstRect.left) != (rq.srcRect.right < rq.srcRect.left);
  bool mirrorY = (rq.dstRect.bottom < rq.dstRect.top) != (rq.srcRect.bottom < rq.srcRect.top);

  // The destination rectangle clamped to the bitmap. The maps are built over this area, so the
  // clip rectangles must lie inside it.
  RECTL limit = {LONG(std::clamp<int64_t>(d.left, 0, dst.cx)), LONG(std::clamp<int64_t>(d.top, 0, dst.cy)),
                 LONG(std::clamp<int64_t>(d.right, 0, dst.cx)), LONG(std::clamp<int64_t>(d.bottom, 0, dst.cy))};
  std::vector<RECTL> rects;
  if (!clipRectangles(rq.pco, limit, &rects)) return FALSE;
  if (rects.empty()) return TRUE;

  // HALFTONE averages byte channels, so it combines pixels only on destinations of 24 or more
  // bits.
  bool combine = rq.mode == BLACKONWHITE || rq.mode == WHITEONBLACK || (rq.mode == HALFTONE && dst.bpp >= 24);
  // Combining is done only on an axis that shrinks; an axis that grows or keeps its size samples
  // the centre pixel.
  bool spanX = combine && sw > dw, spanY = combine && sh > dh;
  AxisMap cols, rows;
  SourceReader reader;
  try {
    cols.build(d.left, dw, mirrorX, limit.left, limit.right, s.left, sw, spanX);
    rows.build(d.top, dh, mirrorY, limit.top, limit.bottom, s.top, sh, spanY);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The source is read, and copied if it overlaps the destination, only after the maps are built
  // and before any pixel is written.
  if (useSrc && !reader.init(src, dst, s)) return FALSE;
  ColorTranslation xlate(rq.pxlo);
  // Bytes per pixel; it is used only for HALFTONE averages, which run only at 24 or 32 bits.
  int bytes = int(dst.bpp / 8);

  // The translated source colour for a destination pixel; false when no
  // source pixel lies inside the source bitmap.
  auto sourceAt = [&](size_t ci, size_t ri, ULONG *value) {
    int64_t x0 = spanX ? cols.first[ci] : cols.centre[ci], x1 = spanX ? cols.last[ci] : x0 + 1;
    int64_t y0 = spanY ? rows.first[ri] : rows.centre[ri], y1 = spanY ? rows.last[ri] : y0 + 1;
    if (!spanX && !spanY) {
      if (!reader.has(x0, y0)) return false;
      *value = xlate(reader.get(x0, y0));
      return true;
    }
    // BLACKONWHITE ANDs the pixels, so it starts with all bits set; WHITEONBLACK ORs them from
    // zero.
    ULONG acc = rq.mode == BLACKONWHITE ? 0xFFFFFFFF : 0;
    uint64_t sums[4] = {0, 0, 0, 0};
    uint64_t n = 0;
    for (int64_t y = y0; y < y1; ++y) {
      for (int64_t x = x0; x < x1; ++x) {
        // Pixels outside the source bitmap are left out of the combination.
        if (!reader.has(x, y)) continue;
        ULONG v = xlate(reader.get(x, y));
        ++n;
        if (rq.mode == BLACKONWHITE) acc &= v;
        else if (rq.mode == WHITEONBLACK) acc |= v;
        else
          for (int k = 0; k < bytes; ++k) sums[k] += v >> (8 * k) & 0xFF;
      }
    }
    // A destination pixel with no source pixel in its range is not drawn at all.
    if (!n) return false;
    if (rq.mode == HALFTONE) {
      acc = 0;
      // Rounded average of each byte channel: the values 10 and 13 give (23 + 1) / 2 = 12.
      for (int k = 0; k < bytes; ++k) acc |= ULONG((sums[k] + n / 2) / n) << (8 * k);
    }
    *value = acc;
    return true;
  };

  for (const RECTL &r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      size_t ri = size_t(y - limit.top);
      for (LONG x = r.left; x < r.right; ++x) {
        size_t ci = size_t(x - limit.left);
        BYTE rop = fore;
        if (useMask) {
          // The mask is placed over the source area at maskOrg and sampled at the source pixel
          // under this pixel's centre.
          int64_t mx = rq.maskOrg.x + (cols.centre[ci] - s.left), my = rq.maskOrg.y + (rows.centre[ri] - s.top);
          // Mask positions outside the mask bitmap count as 0 and select back.
          bool bit = mx >= 0 && my >= 0 && mx < mask.cx && my < mask.cy && mask.get(LONG(mx), LONG(my));
          rop = bit ? fore : back;
        }
        if (rop == 0xAA) continue;  // the destination stays
        ULONG sv = 0;
        // Where a source is needed but none lies under the pixel, the destination pixel is left
        // unchanged.
        if (ropUsesSource(rop) && !sourceAt(ci, ri, &sv)) continue;
        ULONG pv = ropUsesPattern(rop) ? brush.at(x, y) : 0;
        // The result is masked to the pixel depth, since codes such as ~s set bits above it.
        dst.put(x, y, applyRop3(rop, pv, sv, dst.get(x, y)) & dst.valueMask);
      }
    }
  }
  markDrawn(rq.dst);
  return TRUE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL EngBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclTrg,
               POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush, ROP4 rop4) {
  recordEngineCall("EngBitBlt");
  if (!psoTrg) return invalid();
  // A driver surface or a missing rectangle is a success with nothing drawn.
  if (isDriverSurface(psoTrg) || !prclTrg) return TRUE;  // no rectangle: nothing to draw
  BltRequest rq;
  rq.dst = psoTrg;
  rq.src = psoSrc;
  rq.mask = psoMask;
  rq.pco = pco;
  rq.pxlo = pxlo;
  // The rectangle is ordered first, so EngBitBlt never mirrors.
  RECTL d = orderedRect(*prclTrg);
  rq.dstRect = {d.left, d.top, d.right, d.bottom};
  // The extents are taken in 64 bits, so extreme LONG edges cannot overflow.
  int64_t w = int64_t(d.right) - d.left, h = int64_t(d.bottom) - d.top;
  BYTE fore = BYTE(rop4), back = BYTE(rop4 >> 8);
  // A source point is required only when a chosen ROP3 reads the source.
  if (ropUsesSource(fore) || (fore != back && ropUsesSource(back))) {
    if (!pptlSrc) return invalid();
    // The source area is the same size as the destination, so each destination pixel maps to
    // exactly one source pixel.
    rq.srcRect = {pptlSrc->x, pptlSrc->y, pptlSrc->x + w, pptlSrc->y + h};
  } else {
    // No source is read, but the area has the destination's size so the empty-extent check in blt
    // does not stop the call.
    rq.srcRect = {0, 0, w, h};
  }
  rq.maskOrg = pptlMask ? *pptlMask : POINTL{0, 0};
  rq.pbo = pbo;
  rq.pBrushOrg = pptlBrush;
  // Bits above the two ROP3 bytes are dropped; mode stays COLORONCOLOR, so EngBitBlt never
  // combines pixels.
  rq.rop4 = rop4 & 0xFFFF;
  return blt(rq);
}

BOOL EngCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest, POINTL *pptlSrc) {
  recordEngineCall("EngCopyBits");
  if (!psoDest) return invalid();
  if (isDriverSurface(psoDest) || !prclDest) return TRUE;
  if (!psoSrc || !pptlSrc) return invalid();
  BltRequest rq;
  rq.dst = psoDest;
  rq.src = psoSrc;
  rq.pco = pco;
  rq.pxlo = pxlo;
  RECTL d = orderedRect(*prclDest);
  rq.dstRect = {d.left, d.top, d.right, d.bottom};
  rq.srcRect = {pptlSrc->x, pptlSrc->y, pptlSrc->x + (int64_t(d.right) - d.left),
                pptlSrc->y + (int64_t(d.bottom) - d.top)};
  // SRCCOPY in both bytes, so no mask or brush is used.
  rq.rop4 = 0xCCCC;
  return blt(rq);
}

namespace {

BOOL stretch(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
             RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask, ULONG iMode, BRUSHOBJ *pbo, ULONG rop4) {
  if (!psoDest) return invalid();
  if (isDriverSurface(psoDest) || !prclDest) return TRUE;
  // Only modes from BLACKONWHITE to HALFTONE inclusive are accepted.
  if (iMode < BLACKONWHITE || iMode > HALFTONE) return invalid();
  BltRequest rq;
  rq.dst = psoDest;
  rq.src = psoSrc;
  rq.mask = psoMask;
  rq.pco = pco;
  rq.pxlo = pxlo;
  // Both rectangles are kept as given, so reversed edges mirror the image.
  rq.dstRect = {prclDest->left, prclDest->top, prclDest->right, prclDest->bottom};
  BYTE fore = BYTE(rop4), back = BYTE(rop4 >> 8);
  if (prclSrc) {
    rq.srcRect = {prclSrc->left, prclSrc->top, prclSrc->right, prclSrc->bottom};
  } else if (ropUsesSource(fore) || (fore != back && ropUsesSource(back))) {
    return invalid();
  } else {
    // Without a source rectangle, an area of the destination's absolute size is used; it is never
    // reversed, so the destination's own direction alone decides mirroring.
    rq.srcRect = {0, 0, std::llabs(int64_t(prclDest->right) - prclDest->left),
                  std::llabs(int64_t(prclDest->bottom) - prclDest->top)};
  }
  // pBrushOrg stays null in stretched transfers, so patterns are anchored at the origin.
  rq.maskOrg = pptlMask ? *pptlMask : POINTL{0, 0};
  rq.pbo = pbo;
  rq.rop4 = rop4 & 0xFFFF;
  rq.mode = iMode;
  return blt(rq);
}

}  // namespace

BOOL EngStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                   COLORADJUSTMENT *, POINTL *, RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask, ULONG iMode) {
  recordEngineCall("EngStretchBlt");
  // A mask lets the source through where its bits are 1.
  return stretch(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask, iMode, nullptr,
                 psoMask ? 0xAACC : 0xCCCC);
}

BOOL EngStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                      COLORADJUSTMENT *, POINTL *, RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask, ULONG iMode,
                      BRUSHOBJ *pbo, DWORD rop4) {
  recordEngineCall("EngStretchBltROP");
  return stretch(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask, iMode, pbo,
                 rop4);
}
