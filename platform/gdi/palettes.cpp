// Logical palettes: CreatePalette, the stock default palette, selecting and
// realizing a palette in a context, and reading its entries. They are
// palettes of the GDI object table, as the engine's are.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "../kernel/internal.h"
#include "gdi_draw.h"
#include "standin/gdi_log.h"

namespace gdi {
namespace {

std::shared_ptr<Palette> logicalPalette(const PALETTEENTRY *entries, size_t count) {
  auto palette = std::make_shared<Palette>();
  palette->data.mode = PAL_INDEXED;
  palette->data.colors.resize(count);
  palette->entryFlags.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const PALETTEENTRY &e = entries[i];
    palette->data.colors[i] = ULONG(e.peRed) | ULONG(e.peGreen) << 8 | ULONG(e.peBlue) << 16;
    palette->entryFlags[i] = e.peFlags;
  }
  return palette;
}

}  // namespace

size_t paletteEntryCount(const Palette &palette) {
  return palette.data.mode == PAL_INDEXED ? palette.data.colors.size() : 0;
}

HGDIOBJ makeDefaultPalette() {
  // The 20 static colours of the system palette, in their order.
  static const PALETTEENTRY kStatic[20] = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
  };
  return addObject(OBJ_KIND_PALETTE, logicalPalette(kStatic, 20));
}

namespace {
// Standin_SetScreenBitsPerPixel: the screen's depth.
std::atomic<int> g_screenBits{32};
struct ScreenBitsReset {
  ScreenBitsReset() {
    kern::addResetHook([] { g_screenBits = 32; });
  }
} g_screenBitsReset;
}  // namespace

int screenBitsPerPixel() { return g_screenBits; }

}  // namespace gdi

using namespace gdi;

WINAPI_EXPORT BOOL Standin_SetScreenBitsPerPixel(int bits) {
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return FALSE;
  g_screenBits = bits;
  return TRUE;
}

WINAPI_EXPORT UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStartIndex, UINT nEntries,
                                                  LPPALETTEENTRY pPalEntries) {
  // Only a screen of 8 bits has a system palette: the 20 static colours, the
  // first ten at its start and the last ten at its end, black between them.
  if (!hdc || GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASDISPLAY || screenBitsPerPixel() != 8) return 0;
  if (!pPalEntries) return 256;
  PALETTEENTRY kStatic[20];
  GetPaletteEntries(reinterpret_cast<HPALETTE>(stockObject(DEFAULT_PALETTE)), 0, 20, kStatic);
  UINT n = 0;
  for (UINT i = iStartIndex; i < 256 && n < nEntries; ++i, ++n) {
    PALETTEENTRY e = {0, 0, 0, 0};
    if (i < 10) e = kStatic[i];
    if (i >= 246) e = kStatic[i - 236];
    pPalEntries[n] = e;
  }
  return n;
}

WINAPI_EXPORT HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal) {
  if (!plpal || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    return reinterpret_cast<HPALETTE>(
        addObject(OBJ_KIND_PALETTE, logicalPalette(plpal->palPalEntry, plpal->palNumEntries)));
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINAPI_EXPORT HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  std::shared_ptr<DcRecord> dc = drawableDc(hdc);
  if (!dc) return nullptr;
  std::shared_ptr<Palette> palette = findPalette(hPal);
  if (!palette) return nullptr;
  std::lock_guard<std::mutex> g(dc->state->lock);
  DcAttrs &a = dc->state->attrs;
  HGDIOBJ old = a.hpalette;
  a.hpalette = hPal;
  a.palette = std::move(palette);
  return reinterpret_cast<HPALETTE>(old);
}

WINAPI_EXPORT UINT WINAPI RealizePalette(HDC hdc) {
  return drawableDc(hdc) ? 0 : UINT(GDI_ERROR);
}

WINAPI_EXPORT UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStartIndex, UINT nEntries,
                                            LPPALETTEENTRY pPalEntries) {
  std::shared_ptr<Palette> palette = findPalette(hpal);
  if (!palette) return 0;
  const size_t size = paletteEntryCount(*palette);
  if (!pPalEntries) return UINT(size);
  if (iStartIndex >= size) return 0;
  const UINT count = UINT(std::min<size_t>(nEntries, size - iStartIndex));
  for (UINT i = 0; i < count; ++i) {
    const size_t at = size_t(iStartIndex) + i;
    const ULONG c = palette->data.colors[at];
    pPalEntries[i] = {BYTE(c), BYTE(c >> 8), BYTE(c >> 16),
                      at < palette->entryFlags.size() ? palette->entryFlags[at] : BYTE(0)};
  }
  return count;
}
