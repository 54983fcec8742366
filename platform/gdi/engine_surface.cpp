// Engine surfaces: bitmaps whose bits the engine owns or borrows, and device
// surfaces that the driver manages. A surface is an entry of the GDI object
// table (its HSURF, which is also the HBITMAP of a bitmap) and is registered
// under its SURFOBJ, which EngLockSurface hands out.
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "../kernel/internal.h"
#include "engine_internal.h"
#include "standin/engine.h"

namespace gdi {

// Frees the bits only when the engine allocated them; borrowed pvBits are left alone.
Surface::~Surface() {
  if (ownBits) free(bits);
}

// Never returns zero: when the counter wraps round, it draws again.
ULONG nextSurfaceUniq() {
  static std::atomic<ULONG> counter{0};
  ULONG value;
  do {
    value = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (value == 0);
  return value;
}

// Unsupported formats give 0, which every caller treats as invalid.
ULONG formatBits(ULONG iFormat) {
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

// Rows are rounded up to 32 bits: 10 pixels at 4 bpp is 40 bits, which gives 8 bytes. It returns 0
// for a width that is not positive or for a result past LONG_MAX.
LONG paddedRowBytes(LONG width, ULONG bpp) {
  if (width <= 0) return 0;
  uint64_t bytes = (uint64_t(width) * bpp + 31) / 32 * 4;
  return bytes > uint64_t(LONG_MAX) ? 0 : LONG(bytes);
}

// There is no bounds check, so callers keep x and y within cx and cy. At 1 bpp the most
// significant bit comes first, and at 4 bpp the even pixel is the high nibble. Wider pixels are
// little-endian, and any width not listed is read as 32 bits.
ULONG PixelView::get(LONG x, LONG y) const {
  const BYTE *row = scan0 + ptrdiff_t(y) * delta;
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: {
      const BYTE *p = row + ptrdiff_t(x) * 2;
      return ULONG(p[0]) | ULONG(p[1]) << 8;
    }
    case 24: {
      const BYTE *p = row + ptrdiff_t(x) * 3;
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
    }
    default: {
      const BYTE *p = row + ptrdiff_t(x) * 4;
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
    }
  }
}

// Mirrors get. The 1 and 4 bpp cases read, modify and write, so neighbouring pixels in the byte
// are kept. Value bits above the pixel width are dropped.
void PixelView::put(LONG x, LONG y, ULONG value) const {
  BYTE *row = scan0 + ptrdiff_t(y) * delta;
  switch (bpp) {
    case 1: {
      BYTE bit = BYTE(0x80 >> (x & 7));
      row[x >> 3] = BYTE((value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4: {
      BYTE &b = row[x >> 1];
      b = (x & 1) ? BYTE((b & 0xF0) | (value & 0xF)) : BYTE((b & 0x0F) | (value & 0xF) << 4);
      break;
    }
    case 8: row[x] = BYTE(value); break;
    case 16: {
      BYTE *p = row + ptrdiff_t(x) * 2;
      p[0] = BYTE(value);
      p[1] = BYTE(value >> 8);
      break;
    }
    case 24: {
      BYTE *p = row + ptrdiff_t(x) * 3;
      p[0] = BYTE(value);
      p[1] = BYTE(value >> 8);
      p[2] = BYTE(value >> 16);
      break;
    }
    default: {
      BYTE *p = row + ptrdiff_t(x) * 4;
      p[0] = BYTE(value);
      p[1] = BYTE(value >> 8);
      p[2] = BYTE(value >> 16);
      p[3] = BYTE(value >> 24);
      break;
    }
  }
}

// Device surfaces and device bitmaps hold no bits that the engine can draw on.
bool isDriverSurface(const SURFOBJ *pso) {
  return pso && (pso->iType == STYPE_DEVICE || pso->iType == STYPE_DEVBITMAP);
}

// A row must span at least the packed width: 10 pixels at 24 bpp need |lDelta| of 30 or more.
BOOL pixelViewOf(const SURFOBJ *pso, PixelView *view) {
  ULONG bpp = pso ? formatBits(pso->iBitmapFormat) : 0;
  if (!pso || isDriverSurface(pso) || !bpp || !pso->pvScan0 || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t rowBytes = (int64_t(pso->sizlBitmap.cx) * bpp + 7) / 8;
  int64_t step = pso->lDelta < 0 ? -int64_t(pso->lDelta) : int64_t(pso->lDelta);
  if (step < rowBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For a registered Surface, every row must lie inside bits. For a bottom-up bitmap, pvScan0 is
  // the last row in memory, so the lowest row is (cy − 1) × step below it. For example, with
  // stride 8, cy 4 and 32 bytes, low is bits and 0 + 24 + 8 ≤ 32. The negative-delta test rejects
  // a span that would reach below base before the subtraction.
  if (const Surface *s = lookup<Surface>(pso)) {
    // The rows the public fields describe must lie within the surface's bits.
    uintptr_t base = reinterpret_cast<uintptr_t>(s->bits);
    uintptr_t top = reinterpret_cast<uintptr_t>(pso->pvScan0);
    int64_t span = int64_t(pso->sizlBitmap.cy - 1) * step;
    uintptr_t low = pso->lDelta < 0 ? top - uintptr_t(span) : top;
    if (!s->bits || top < base || (pso->lDelta < 0 && uintptr_t(span) > top - base) ||
        low - base + uint64_t(span) + uint64_t(rowBytes) > s->bitsSize) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  view->scan0 = static_cast<BYTE *>(pso->pvScan0);
  view->delta = pso->lDelta;
  view->cx = pso->sizlBitmap.cx;
  view->cy = pso->sizlBitmap.cy;
  view->bpp = bpp;
  // 32 bpp is handled apart because 1u << 32 is undefined.
  view->valueMask = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
  return TRUE;
}

void markDrawn(SURFOBJ *pso) {
  // Only registered surfaces get a new iUniq.
  if (lookup<Surface>(pso)) pso->iUniq = nextSurfaceUniq();
}

namespace {

// Guards lock counts and the deleted flag.
std::mutex &surfaceLock() {
  // Allocated and never deleted, so it stays usable during static destruction.
  static std::mutex &m = *new std::mutex;
  return m;
}

std::shared_ptr<Surface> findSurface(HSURF hsurf) {
  return std::static_pointer_cast<Surface>(findObject(reinterpret_cast<HANDLE>(hsurf), OBJ_KIND_SURFACE));
}

// Enters the surface in the object table and the register.
HSURF addSurface(const std::shared_ptr<Surface> &surface) {
  // hsurf is set before registration. If registration fails, the table entry is removed again, so
  // no handle is left pointing at an unregistered surface.
  HANDLE handle = addObject(OBJ_KIND_SURFACE, surface);
  if (!handle) return nullptr;
  surface->so.hsurf = reinterpret_cast<HSURF>(handle);
  if (!registerObject(&surface->so, surface)) {
    removeObject(handle, OBJ_KIND_SURFACE);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return surface->so.hsurf;
}

std::shared_ptr<Surface> newSurface() {
  try {
    return std::make_shared<Surface>();
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// Caller bits need lWidth of at least the packed row bytes and are borrowed. Otherwise zeroed bits
// are allocated. The total size must fit in 32 bits because cjBits is a ULONG.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  ULONG bpp = formatBits(iFormat);
  if (!bpp || sizl.cx <= 0 || sizl.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int64_t stride;
  if (pvBits) {
    if (int64_t(lWidth) < (int64_t(sizl.cx) * bpp + 7) / 8) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    stride = lWidth;
  } else {
    // Rows padded to 32 bits, or longer when the caller asks for a longer
    // row length (rounded up to 32 bits as well).
    stride = paddedRowBytes(sizl.cx, bpp);
    // For example, 10 pixels at 8 bpp pad to 12 bytes; lWidth 14 gives 16.
    if (stride && lWidth > stride) stride = (int64_t(lWidth) + 3) / 4 * 4;
  }
  uint64_t size = uint64_t(stride) * uint64_t(sizl.cy);
  if (stride <= 0 || size > 0xFFFFFFFFull) {
    // A stride of zero can only come from paddedRowBytes overflowing, so with engine bits both
    // failures are reported as out of memory.
    SetLastError(pvBits ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::shared_ptr<Surface> surface = newSurface();
  if (!surface) return nullptr;
  if (pvBits) {
    surface->bits = static_cast<BYTE *>(pvBits);
  } else {
    surface->bits = static_cast<BYTE *>(calloc(size_t(size), 1));
    if (!surface->bits) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Set only after the allocation succeeds, so a failed calloc leaves nothing for the destructor
    // to free.
    surface->ownBits = true;
    kern::preferLargePages(surface->bits, size_t(size));
  }
  surface->bitsSize = size_t(size);
  bool topDown = (fl & BMF_TOPDOWN) != 0;
  SURFOBJ &so = surface->so;
  so.sizlBitmap = sizl;
  so.cjBits = ULONG(size);
  so.pvBits = surface->bits;
  // Bottom-up bitmaps start at the last row and step back: with stride 8 and cy 4, pvScan0 is bits
  // + 24 and lDelta is −8.
  so.pvScan0 = topDown ? surface->bits : surface->bits + size_t(stride) * size_t(sizl.cy - 1);
  so.lDelta = LONG(topDown ? stride : -stride);
  so.iUniq = nextSurfaceUniq();
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = USHORT(topDown ? BMF_TOPDOWN : 0);
  return reinterpret_cast<HBITMAP>(addSurface(surface));
}

// No bits are allocated; the format and size are only checked and stored.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (!formatBits(iFormatCompat) || sizl.cx <= 0 || sizl.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Surface> surface = newSurface();
  if (!surface) return nullptr;
  SURFOBJ &so = surface->so;
  so.dhsurf = dhsurf;
  so.sizlBitmap = sizl;
  so.iUniq = nextSurfaceUniq();
  so.iBitmapFormat = iFormatCompat;
  so.iType = STYPE_DEVICE;
  return addSurface(surface);
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  std::shared_ptr<Surface> surface = findSurface(hsurf);
  if (!surface) return FALSE;
  std::shared_ptr<Device> device = findDevice(hdev);
  if (!device) return FALSE;
  std::lock_guard<std::mutex> g(surfaceLock());
  surface->so.hdev = hdev;
  surface->so.dhpdev = device->dhpdev;
  surface->hooks = flHooks;
  return TRUE;
}

BOOL EngMarkBandingSurface(HSURF hsurf) {
  std::shared_ptr<Surface> surface = findSurface(hsurf);
  if (!surface) return FALSE;
  std::lock_guard<std::mutex> g(surfaceLock());
  surface->banding = true;
  return TRUE;
}

// Each call adds a lock. Deleting a locked surface waits until the last EngUnlockSurface.
SURFOBJ *EngLockSurface(HSURF hsurf) {
  std::shared_ptr<Surface> surface = findSurface(hsurf);
  if (!surface) return nullptr;
  std::lock_guard<std::mutex> g(surfaceLock());
  surface->locks++;
  return &surface->so;
}

VOID EngUnlockSurface(SURFOBJ *pso) {
  Surface *surface = lookup<Surface>(pso);
  if (!surface) return;
  // Declared before the guard, so it is destroyed after the mutex is released, and the surface and
  // its bits are freed outside the lock.
  std::shared_ptr<EngineObject> keep;  // released after the lock
  std::lock_guard<std::mutex> g(surfaceLock());
  // An unlock at zero is ignored.
  if (surface->locks == 0) return;
  if (--surface->locks == 0 && surface->deleted) keep = unregisterObject(pso, ENGINE_SURFACE);
}

BOOL EngDeleteSurface(HSURF hsurf) {
  std::shared_ptr<Surface> surface = findSurface(hsurf);
  // The handle is removed first, so findSurface can no longer lock the surface. The local
  // shared_ptr keeps the object alive for the rest of this call.
  if (!surface || !removeObject(reinterpret_cast<HANDLE>(hsurf), OBJ_KIND_SURFACE)) return FALSE;
  std::shared_ptr<EngineObject> keep;
  std::lock_guard<std::mutex> g(surfaceLock());
  surface->deleted = true;
  // An unlocked surface is unregistered now; a locked one is left for the last unlock.
  if (surface->locks == 0) keep = unregisterObject(&surface->so, ENGINE_SURFACE);
  return TRUE;
}

BOOL EngEraseSurface(SURFOBJ *pso, RECTL *prcl, ULONG iColor) {
  recordEngineCall("EngEraseSurface");
  if (!pso) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (isDriverSurface(pso)) return TRUE;
  PixelView view;
  if (!pixelViewOf(pso, &view)) return FALSE;
  RECTL bounds = {0, 0, view.cx, view.cy};
  // A reversed rectangle is put in order and cut to the bitmap. An empty result returns TRUE
  // without a new iUniq.
  RECTL area = intersectRect(prcl ? orderedRect(*prcl) : bounds, bounds);
  if (isEmptyRect(area)) return TRUE;
  // The colour is written as a raw pixel value cut to the pixel width, with no translation.
  ULONG value = iColor & view.valueMask;
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x) view.put(x, y, value);
  markDrawn(pso);
  return TRUE;
}

BOOL Standin_EngQuerySurface(HSURF hsurf, STANDIN_SURFACE_INFO *pinfo) {
  if (!pinfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Surface> surface = findSurface(hsurf);
  if (!surface) return FALSE;
  // The fields are read under the lock so that they agree with each other.
  std::lock_guard<std::mutex> g(surfaceLock());
  pinfo->hdev = surface->so.hdev;
  pinfo->flHooks = surface->hooks;
  pinfo->bBanding = surface->banding;
  pinfo->bOwnBits = surface->ownBits;
  pinfo->cLocks = surface->locks;
  return TRUE;
}
