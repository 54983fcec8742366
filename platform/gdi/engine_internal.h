// Internals of the graphics engine's objects and drawing (not exported).
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "gdi_internal.h"
#include "win/winddi.h"
#include "win/winerror.h"

namespace gdi {

// ---- the call log (engine_fallback.cpp) ----------------------------------------

// Counts one call of the named service (read by Standin_EngCallCount).
void recordEngineCall(const char *service);

// ---- objects a driver sees by pointer ------------------------------------------
//
// CLIPOBJ, PATHOBJ, XLATEOBJ, BRUSHOBJ, XFORMOBJ and the SURFOBJ of a surface
// reach drivers as pointers to their public part. Each is the first member of
// an engine record; the record is registered under the address of its public
// part, so that a service can tell its own objects from anything else it is
// handed, and never reads past a pointer it did not make.

enum EngineKind : BYTE {
  ENGINE_CLIP = 1,
  ENGINE_PATH,
  ENGINE_XLATE,
  ENGINE_BRUSH,
  ENGINE_XFORM,
  ENGINE_SURFACE,
  ENGINE_FONT,
  ENGINE_STRING,
};

struct EngineObject {
  explicit EngineObject(BYTE k) : kind(k) {}
  virtual ~EngineObject() = default;
  const BYTE kind;
};

// Registers the object under pub; FALSE with ERROR_NOT_ENOUGH_MEMORY.
BOOL registerObject(const void *pub, std::shared_ptr<EngineObject> object);
// The object registered under pub when it is of that kind, else null. The
// pointer is valid until the object is unregistered.
EngineObject *lookupObject(const void *pub, BYTE kind);
// Unregisters and returns the object (null when pub is not one of that kind).
std::shared_ptr<EngineObject> unregisterObject(const void *pub, BYTE kind);

template <typename T>
T *lookup(const void *pub) {
  return static_cast<T *>(lookupObject(pub, T::kKind));
}

// Makes a record, registers it under its public part and returns the record;
// null with ERROR_NOT_ENOUGH_MEMORY.
template <typename T, typename... Args>
T *createRegistered(Args &&...args) {
  std::shared_ptr<T> object;
  try {
    object = std::make_shared<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  T *raw = object.get();
  if (!registerObject(raw->pub(), std::move(object))) return nullptr;
  return raw;
}

// ---- surfaces (engine_surface.cpp) ---------------------------------------------

struct Surface : EngineObject {
  static constexpr BYTE kKind = ENGINE_SURFACE;
  Surface() : EngineObject(kKind) {}
  ~Surface() override;
  const void *pub() const { return &so; }

  SURFOBJ so{};
  BYTE *bits = nullptr;    // start of the bits in memory (the lowest row address)
  size_t bitsSize = 0;     // bytes of bits
  bool ownBits = false;    // allocated by the engine, freed with the surface
  FLONG hooks = 0;
  bool banding = false;
  ULONG locks = 0;
  bool deleted = false;    // its handle is gone; unregistered at the last unlock
};

// A fresh value for SURFOBJ iUniq (never 0).
ULONG nextSurfaceUniq();

// Bits per pixel of BMF_1BPP ... BMF_32BPP, else 0.
ULONG formatBits(ULONG iFormat);
// Row length in bytes, padded to 32 bits; 0 when it does not fit in a LONG.
LONG paddedRowBytes(LONG width, ULONG bpp);

// The pixels of a surface the engine can read and write.
struct PixelView {
  BYTE *scan0 = nullptr;  // the top row
  LONG delta = 0;         // bytes from a row to the one below
  LONG cx = 0;
  LONG cy = 0;
  ULONG bpp = 0;
  ULONG valueMask = 0;    // the bits a pixel value has

  ULONG get(LONG x, LONG y) const;
  void put(LONG x, LONG y, ULONG value) const;
  bool contains(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < cx && y < cy; }
};

// Whether the surface's pixels can be had: a bitmap with a supported format,
// bits and a row length that holds its width. For a surface of the engine the
// rows must also lie within its bits (a driver may have changed the public
// fields). FALSE with ERROR_INVALID_PARAMETER otherwise.
BOOL pixelViewOf(const SURFOBJ *pso, PixelView *view);
// Surfaces whose pixels the driver manages (STYPE_DEVICE, STYPE_DEVBITMAP).
bool isDriverSurface(const SURFOBJ *pso);
// Gives an engine surface a new iUniq after drawing on it.
void markDrawn(SURFOBJ *pso);

// ---- devices (engine_device.cpp) -----------------------------------------------

struct Device {
  std::vector<DRVFN> rows;
  DHPDEV dhpdev = nullptr;
};
std::shared_ptr<Device> findDevice(HDEV hdev);
PVOID deviceHook(const Device &device, ULONG iFunc);

// ---- palettes and translation (engine_palette.cpp) -----------------------------

struct PaletteData {
  ULONG mode = PAL_RGB;
  std::vector<ULONG> colors;  // PAL_INDEXED: 0x00BBGGRR
  ULONG masks[3] = {0, 0, 0};  // PAL_BITFIELDS: red, green, blue

  // The RGB colour (0x00BBGGRR) of a value of this palette.
  ULONG toRgb(ULONG value) const;
  // The value of this palette that shows an RGB colour (the nearest entry,
  // the first of equals, for an indexed palette).
  ULONG fromRgb(ULONG rgb) const;
};

struct Palette {
  PaletteData data;
  std::vector<BYTE> entryFlags;  // logical palettes (CreatePalette): peFlags of each entry
};
std::shared_ptr<Palette> findPalette(HPALETTE hpal);

struct Xlate : EngineObject {
  static constexpr BYTE kKind = ENGINE_XLATE;
  Xlate() : EngineObject(kKind) {}
  const void *pub() const { return &xo; }

  XLATEOBJ xo{};
  bool havePalettes = false;
  PaletteData src;
  PaletteData dst;
  std::vector<ULONG> table;

  ULONG translate(ULONG value) const;
};

// An engine table translation (XO_TABLE); null with the last error set.
Xlate *createTableXlate(const ULONG *table, ULONG count);
// A copy of an engine translation, or of the table of another XLATEOBJ; null
// pxlo gives null and TRUE.
BOOL copyXlate(XLATEOBJ *pxlo, Xlate **copy);
void deleteXlate(XLATEOBJ *pxlo);

// Translation resolved once for a loop over pixels: engine objects fully,
// other XLATEOBJs by their public table (or unchanged).
class ColorTranslation {
 public:
  explicit ColorTranslation(XLATEOBJ *pxlo);
  ULONG operator()(ULONG value) const;

 private:
  const Xlate *engine_ = nullptr;
  const ULONG *table_ = nullptr;
  ULONG count_ = 0;
  mutable ULONG lastIn_ = 0;
  mutable ULONG lastOut_ = 0;
  mutable bool haveLast_ = false;
};

// ---- clip regions (engine_clip.cpp) --------------------------------------------

// Intersection of two rectangles (empty: left >= right or top >= bottom).
RECTL intersectRect(const RECTL &a, const RECTL &b);
inline bool isEmptyRect(const RECTL &r) { return r.left >= r.right || r.top >= r.bottom; }
// The rectangle with left <= right and top <= bottom.
RECTL orderedRect(const RECTL &r);

// The parts of `limit` that the clip object lets through, as non-overlapping
// rectangles. No clip object or DC_TRIVIAL: `limit` itself. FALSE with
// ERROR_INVALID_PARAMETER for a complex clip object the engine did not make.
BOOL clipRectangles(CLIPOBJ *pco, const RECTL &limit, std::vector<RECTL> *out);

// ---- paths (engine_path.cpp) -----------------------------------------------------

// A new engine path of one closed figure per rectangle (corners clockwise from
// the top left); null with the last error set.
PATHOBJ *pathOfRectangles(const std::vector<RECTL> &rects);

// ---- brushes (engine_brush.cpp) ------------------------------------------------

// A brush's colour at a destination pixel, resolved once for a loop.
class BrushPixels {
 public:
  // FALSE with ERROR_INVALID_PARAMETER for no brush, or a brush without a
  // solid colour that the engine did not make.
  BOOL init(BRUSHOBJ *pbo, const POINTL *origin);
  ULONG at(LONG x, LONG y) const;
  // Whether the pixel is the background of a hatch (its 0 bits), which a
  // mix with a different background operation treats apart.
  bool background(LONG x, LONG y) const;

 private:
  bool solid_ = true;
  bool hatched_ = false;
  ULONG color_ = 0;
  PixelView pattern_;
  const Xlate *xlate_ = nullptr;
  LONG orgX_ = 0;
  LONG orgY_ = 0;
};

// ---- data modules (engine_module.cpp) ------------------------------------------

// A resource of a loaded module: its bytes and size, or null with
// ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND. Type and
// name are integer identifiers or string pointers (as MAKEINTRESOURCE).
const void *findModuleResource(HMODULE module, ULONG_PTR type, ULONG_PTR name, ULONG *size);

// ---- font objects (engine_font.cpp) ----------------------------------------------

// Gives a font object the image of its TrueType file by reference: the font
// shares the image with its owner (which keeps it alive) instead of copying
// it. size bytes at data, faceIndex the member of a collection.
BOOL setFontObjFile(FONTOBJ *pfo, std::shared_ptr<const void> owner, const BYTE *data, size_t size, ULONG faceIndex);

// ---- glyph images (engine_glyph.cpp) --------------------------------------------

// Renders glyph index hg of member faceIndex of a TrueType file under a
// notional-to-device matrix as a 1-bit image: the glyph data (advance and ink
// box in device space) and the GLYPHBITS bytes (rows padded to bytes). false
// when the file or the glyph cannot be read.
// upright turns the glyph upright in its cell, as a vertical face does.
bool RenderGlyph(const BYTE *file, size_t fileSize, ULONG faceIndex, const XFORML &matrix, HGLYPH hg, bool upright,
                 GLYPHDATA *glyph, std::vector<BYTE> *bits);

// The glyphs a font object of a vertical face renders upright (by index;
// null for none).
void setFontObjUprightGlyphs(FONTOBJ *pfo, std::shared_ptr<const std::vector<bool>> glyphs);

}  // namespace gdi
