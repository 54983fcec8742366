// Palettes (HPALETTE entries of the GDI object table) and colour translation
// objects between two palettes.
#include <atomic>
#include <bit>

#include "engine_internal.h"
#include "standin/engine.h"

namespace gdi {
namespace {

// Upper limit on the entries of an indexed palette and on the length of a translation table. Both
// EngCreatePalette and createTableXlate reject counts above it.
constexpr ULONG kMaxPaletteColors = 0x10000;

// Returns a new number for iUniq that is never zero. fetch_add returns the previous count, so one
// is added to it. If the counter wraps round and the sum comes out as 0, the loop draws again.
ULONG nextXlateUniq() {
  static std::atomic<ULONG> counter{0};
  ULONG value;
  do {
    value = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (value == 0);
  return value;
}

// True only for a nonzero mask whose set bits form one run. The trailing zeros are shifted out,
// and a run of ones plus one shares no bit with it. For example, 0x7E0 becomes 0x3F, and 0x3F &
// 0x40 is 0. But 0x5 stays 0x5, and 5 & 6 is 4, so 0x5 is rejected.
bool isContiguousMask(ULONG mask) {
  if (!mask) return false;
  ULONG shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

// A channel of `width` bits widened to 8 bits by repeating its bits (5-bit 31
// becomes 255, 16 becomes 132), or cut to its 8 high bits.
ULONG widenChannel(ULONG v, int width) {
  // Wide fields keep their top 8 bits, so a 10-bit 0x3FF gives 0xFF. Narrower fields must be at
  // least one bit wide, because the loop below steps by the width; callers pass the popcount of a
  // nonzero mask.
  if (width >= 8) return (v >> (width - 8)) & 0xFF;
  ULONG result = v << (8 - width);
  for (int s = width; s < 8; s += width) result |= (v << (8 - width)) >> s;
  return result & 0xFF;
}

// An 8-bit channel narrowed to `width` bits (its high bits), or widened with
// rounding.
ULONG narrowChannel(ULONG c, int width) {
  // A width up to 8 keeps the high bits: 200 in 5 bits gives 200 >> 3 = 25. At 32 bits the byte is
  // repeated into all four bytes. Between those, the value is scaled by (2^width − 1)/255 and
  // rounded: 255 in 10 bits gives 1023, and 128 gives 514.
  if (width <= 8) return c >> (8 - width);
  if (width >= 32) return c * 0x01010101u;
  return ULONG((uint64_t(c) * ((uint64_t(1) << width) - 1) + 127) / 255);
}

// The red, green and blue masks that describe a direct palette.
void directMasks(const PaletteData &p, ULONG masks[3]) {
  // Bitfield palettes use their stored masks. BGR puts red in the high byte. Every other mode puts
  // red in the low byte, matching the layout that toRgb produces.
  switch (p.mode) {
    case PAL_BITFIELDS: masks[0] = p.masks[0]; masks[1] = p.masks[1]; masks[2] = p.masks[2]; break;
    case PAL_BGR: masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF; break;
    default: masks[0] = 0xFF; masks[1] = 0xFF00; masks[2] = 0xFF0000; break;
  }
}

// Equal masks mean a value already has the destination's layout. For example, a bitfield palette
// with masks 0xFF, 0xFF00 and 0xFF0000 matches PAL_RGB. Standin_EngCreateXlateObj then marks the
// translation XO_TRIVIAL.
bool sameDirectFormat(const PaletteData &a, const PaletteData &b) {
  ULONG ma[3], mb[3];
  directMasks(a, ma);
  directMasks(b, mb);
  return ma[0] == mb[0] && ma[1] == mb[1] && ma[2] == mb[2];
}

// Must run after the table has its final contents, because data() can move when the vector grows.
// Every creation path calls it last. An empty table is exposed as a null pulXlate with zero
// entries.
void publish(Xlate &x) {
  x.xo.iUniq = nextXlateUniq();
  x.xo.pulXlate = x.table.empty() ? nullptr : x.table.data();
  x.xo.cEntries = ULONG(x.table.size());
}

}  // namespace

// Produces red in the low byte, green in the middle and blue in the high byte. An index past the
// end of the colours gives 0, and the top byte of an entry is dropped. For bitfields, each field
// is shifted down and widened to 8 bits; a zero mask leaves its channel 0. For example, with 565
// masks the value 0xFFFF gives 0xFFFFFF.
ULONG PaletteData::toRgb(ULONG value) const {
  switch (mode) {
    case PAL_INDEXED: return value < colors.size() ? colors[value] & 0xFFFFFF : 0;
    case PAL_BITFIELDS: {
      ULONG rgb = 0;
      for (int i = 0; i < 3; ++i) {
        ULONG m = masks[i];
        if (!m) continue;
        int shift = std::countr_zero(m);
        int width = std::popcount(m);
        rgb |= widenChannel((value & m) >> shift, width) << (8 * i);
      }
      return rgb;
    }
    case PAL_BGR: return (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF);
    default: return value & 0xFFFFFF;
  }
}

// An indexed palette returns the entry nearest by squared distance over the three bytes. The
// comparison is strict, so a tie keeps the lowest index, and an exact match stops the search. An
// empty palette returns 0. Bitfield palettes narrow each channel and place it at its mask's lowest
// set bit.
ULONG PaletteData::fromRgb(ULONG rgb) const {
  rgb &= 0xFFFFFF;
  switch (mode) {
    case PAL_INDEXED: {
      ULONG best = 0;
      // Starts at the largest value so that the first entry always becomes the best.
      uint64_t bestDistance = ~uint64_t(0);
      for (ULONG i = 0; i < colors.size(); ++i) {
        ULONG c = colors[i] & 0xFFFFFF;
        int64_t dr = int64_t(c & 0xFF) - int64_t(rgb & 0xFF);
        int64_t dg = int64_t(c >> 8 & 0xFF) - int64_t(rgb >> 8 & 0xFF);
        int64_t db = int64_t(c >> 16) - int64_t(rgb >> 16);
        uint64_t distance = uint64_t(dr * dr + dg * dg + db * db);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = i;
          if (distance == 0) break;
        }
      }
      return best;
    }
    case PAL_BITFIELDS: {
      ULONG value = 0;
      for (int i = 0; i < 3; ++i) {
        ULONG m = masks[i];
        if (!m) continue;
        int shift = std::countr_zero(m);
        int width = std::popcount(m);
        value |= (narrowChannel(rgb >> (8 * i) & 0xFF, width) << shift) & m;
      }
      return value;
    }
    // Swapping bytes 0 and 2 is its own inverse, so this is the same expression as in toRgb.
    case PAL_BGR: return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    default: return rgb;
  }
}

// The kind argument restricts the lookup to palette entries, and the static cast relies on that
// restriction.
std::shared_ptr<Palette> findPalette(HPALETTE hpal) {
  return std::static_pointer_cast<Palette>(findObject(reinterpret_cast<HANDLE>(hpal), OBJ_KIND_PALETTE));
}

// The checks run in order: table first (an index out of range gives 0), then identity for trivial
// or palette-less objects, and otherwise conversion through RGB. For example, BGR to RGB maps
// 0x112233 through toRgb to 0x332211, and fromRgb keeps it as 0x332211.
ULONG Xlate::translate(ULONG value) const {
  if (xo.flXlate & XO_TABLE) return value < table.size() ? table[value] : 0;
  if ((xo.flXlate & XO_TRIVIAL) || !havePalettes) return value;
  return dst.fromRgb(src.toRgb(value));
}

// The caller's table is copied into the object. If that copy fails, the registered object is
// unregistered before null is returned. iSrcType is set to PAL_INDEXED.
Xlate *createTableXlate(const ULONG *table, ULONG count) {
  if (!table || count == 0 || count > kMaxPaletteColors) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Xlate *x = createRegistered<Xlate>();
  if (!x) return nullptr;
  try {
    x->table.assign(table, table + count);
  } catch (const std::bad_alloc &) {
    deleteXlate(&x->xo);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  x->xo.flXlate = XO_TABLE;
  x->xo.iSrcType = PAL_INDEXED;
  publish(*x);
  return x;
}

// A null source succeeds with a null copy. An Xlate that this code registered is copied field by
// field. A foreign object with a non-empty table becomes a table xlate. Anything else, including a
// table with zero entries, becomes a trivial copy.
BOOL copyXlate(XLATEOBJ *pxlo, Xlate **copy) {
  *copy = nullptr;
  if (!pxlo) return TRUE;
  const Xlate *engine = lookup<Xlate>(pxlo);
  if (!engine) {
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate && pxlo->cEntries) {
      *copy = createTableXlate(pxlo->pulXlate, pxlo->cEntries);
      return *copy != nullptr;
    }
    Xlate *trivial = createRegistered<Xlate>();
    if (!trivial) return FALSE;
    trivial->xo.flXlate = XO_TRIVIAL;
    publish(*trivial);
    *copy = trivial;
    return TRUE;
  }
  Xlate *x = createRegistered<Xlate>();
  if (!x) return FALSE;
  try {
    x->havePalettes = engine->havePalettes;
    x->src = engine->src;
    x->dst = engine->dst;
    x->table = engine->table;
  } catch (const std::bad_alloc &) {
    deleteXlate(&x->xo);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  x->xo.flXlate = engine->xo.flXlate;
  x->xo.iSrcType = engine->xo.iSrcType;
  x->xo.iDstType = engine->xo.iDstType;
  // publish points the copy's pulXlate at its own table and gives it a fresh iUniq.
  publish(*x);
  *copy = x;
  return TRUE;
}

void deleteXlate(XLATEOBJ *pxlo) { unregisterObject(pxlo, ENGINE_XLATE); }

// Keeps a raw pointer to the table or to the Xlate, so the XLATEOBJ must outlive this object. When
// neither pointer is set, translation is identity.
ColorTranslation::ColorTranslation(XLATEOBJ *pxlo) {
  if (!pxlo) return;
  if (const Xlate *x = lookup<Xlate>(pxlo)) {
    if (x->xo.flXlate & XO_TABLE) {
      table_ = x->table.data();
      count_ = ULONG(x->table.size());
    } else if (!(x->xo.flXlate & XO_TRIVIAL) && x->havePalettes) {
      engine_ = x;
    }
    return;
  }
  // For a foreign XLATEOBJ only its table is used; otherwise translation is identity.
  if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) {
    table_ = pxlo->pulXlate;
    count_ = pxlo->cEntries;
  }
}

// Table and identity cases return at once. Palette conversion remembers the last input and output,
// so runs of equal pixels, such as a nearest-colour search into an indexed palette, are converted
// once. The cache changes inside a const call.
ULONG ColorTranslation::operator()(ULONG value) const {
  if (table_) return value < count_ ? table_[value] : 0;
  if (!engine_) return value;
  if (haveLast_ && value == lastIn_) return lastOut_;
  lastIn_ = value;
  lastOut_ = engine_->dst.fromRgb(engine_->src.toRgb(value));
  haveLast_ = true;
  return lastOut_;
}

}  // namespace gdi

using namespace gdi;

// The palette is built and checked before it enters the object table, so a failure adds nothing.
// Indexed needs 1 to 65536 colours, which are copied. Bitfields need three contiguous masks that
// do not overlap, for example 0xF800, 0x7E0 and 0x1F. RGB and BGR ignore the colours and masks.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG *pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue) {
  std::shared_ptr<Palette> palette;
  try {
    palette = std::make_shared<Palette>();
    PaletteData &p = palette->data;
    p.mode = iMode;
    switch (iMode) {
      case PAL_INDEXED:
        if (!pulColors || cColors == 0 || cColors > kMaxPaletteColors) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        p.colors.assign(pulColors, pulColors + cColors);
        break;
      case PAL_BITFIELDS:
        if (!isContiguousMask(flRed) || !isContiguousMask(flGreen) || !isContiguousMask(flBlue) ||
            (flRed & flGreen) || (flRed & flBlue) || (flGreen & flBlue)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        p.masks[0] = flRed;
        p.masks[1] = flGreen;
        p.masks[2] = flBlue;
        break;
      case PAL_RGB:
      case PAL_BGR:
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<HPALETTE>(addObject(OBJ_KIND_PALETTE, palette));
}

BOOL EngDeletePalette(HPALETTE hpal) { return removeObject(reinterpret_cast<HANDLE>(hpal), OBJ_KIND_PALETTE); }

// If either handle is null, the result is trivial. If both are given but either is not a palette,
// it returns null without setting an error here.
XLATEOBJ *Standin_EngCreateXlateObj(HPALETTE hpalSrc, HPALETTE hpalDst) {
  std::shared_ptr<Palette> src, dst;
  if (hpalSrc && hpalDst) {
    src = findPalette(hpalSrc);
    dst = findPalette(hpalDst);
    if (!src || !dst) return nullptr;
  }
  Xlate *x = createRegistered<Xlate>();
  if (!x) return nullptr;
  if (!src) {
    x->xo.flXlate = XO_TRIVIAL;
    publish(*x);
    return &x->xo;
  }
  try {
    x->havePalettes = true;
    x->src = src->data;
    x->dst = dst->data;
    // For an indexed source, the nearest destination value for each entry is worked out once, so
    // that each translation is a lookup: 256 entries give a 256-entry table.
    if (x->src.mode == PAL_INDEXED) {
      x->table.resize(x->src.colors.size());
      for (size_t i = 0; i < x->table.size(); ++i) x->table[i] = x->dst.fromRgb(x->src.colors[i]);
    }
  } catch (const std::bad_alloc &) {
    deleteXlate(&x->xo);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A source that is not indexed keeps the initial flags, unless both palettes are direct with
  // equal masks. It is then converted through RGB for each pixel.
  if (x->src.mode == PAL_INDEXED) x->xo.flXlate = XO_TABLE;
  else if (x->dst.mode != PAL_INDEXED && sameDirectFormat(x->src, x->dst)) x->xo.flXlate = XO_TRIVIAL;
  x->xo.iSrcType = USHORT(x->src.mode);
  x->xo.iDstType = USHORT(x->dst.mode);
  publish(*x);
  return &x->xo;
}

XLATEOBJ *Standin_EngCreateXlateTable(const ULONG *pulXlate, ULONG c) {
  Xlate *x = createTableXlate(pulXlate, c);
  return x ? &x->xo : nullptr;
}

VOID Standin_EngDeleteXlateObj(XLATEOBJ *pxlo) { deleteXlate(pxlo); }

// A new ColorTranslation is built on each call, so its one-entry cache does not carry over between
// calls.
ULONG XLATEOBJ_iXlate(XLATEOBJ *pxlo, ULONG iColor) { return ColorTranslation(pxlo)(iColor); }

// Copies the colours of an indexed palette or the three masks of a direct one. Asking for the
// other kind returns 0. A null pPal returns the full count; otherwise min(cPal, count) entries are
// copied. For example, a 256-colour source with cPal 16 gives 16.
ULONG XLATEOBJ_cGetPalette(XLATEOBJ *pxlo, ULONG iPal, ULONG cPal, ULONG *pPal) {
  if (iPal < XO_SRCPALETTE || iPal > XO_DESTBITFIELDS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const Xlate *x = lookup<Xlate>(pxlo);
  if (!x || !x->havePalettes) return 0;
  const PaletteData &p = (iPal == XO_SRCPALETTE || iPal == XO_SRCBITFIELDS) ? x->src : x->dst;
  const ULONG *entries;
  ULONG count;
  ULONG masks[3];
  if (iPal == XO_SRCBITFIELDS || iPal == XO_DESTBITFIELDS) {
    if (p.mode == PAL_INDEXED) return 0;
    directMasks(p, masks);
    entries = masks;
    count = 3;
  } else {
    if (p.mode != PAL_INDEXED) return 0;
    entries = p.colors.data();
    count = ULONG(p.colors.size());
  }
  if (!pPal) return count;
  ULONG n = cPal < count ? cPal : count;
  for (ULONG i = 0; i < n; ++i) pPal[i] = entries[i];
  return n;
}

// For an engine xlate this returns its table whenever the table is non-empty. A foreign object
// returns its own vector only when XO_TABLE is set.
PULONG XLATEOBJ_piVector(XLATEOBJ *pxlo) {
  if (!pxlo) return nullptr;
  if (Xlate *x = lookup<Xlate>(pxlo)) return x->table.empty() ? nullptr : x->table.data();
  return (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate : nullptr;
}
