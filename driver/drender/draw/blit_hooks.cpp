// The bitmap hooks: block transfers, stretching and gradients. None draws on
// a page bitmap: each selects clip, brush and raster operation and sends its
// source as a PCL XL image, or a rectangle for the operations that do not
// read the source. Bitmaps that must be changed first (mirrored, shrunk,
// rendered by the engine, turned grey) are copied into temporary bitmaps
// freed before the hook returns. An invalid record hands the call to the
// engine.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "draw/blit_image.h"
#include "draw/brush_select.h"
#include "draw/clip_select.h"
#include "output/gstate_cache.h"
#include "hooks.h"
#include "draw/image_output.h"
#include "draw/page_transform.h"
#include "draw/path_output.h"
#include "draw/pixel_convert.h"

namespace {

// Drawing switch bit that enables DrvBitBlt.
constexpr DWORD kHookBitBlt = 0x10000;
// Source copy, for hooks without a raster operation of their own.
constexpr ROP4 kSourceCopy = 0xCCCC;

const OEMDEV &Record(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

// The 16 ROP3 codes whose result does not depend on the source: the bits
// for source 1 equal those for source 0.
bool RopReadsSource(BYTE rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
// The same for the pattern: the bits for pattern 1 equal those for pattern 0.
bool RopReadsPattern(BYTE rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

// Marks the page as drawn on; TRUE when nothing is to be drawn (the current
// band is not drawn or output is suppressed).
bool MarkAndSkip(PDEV *pPdev) {
  pPdev->dwPageMarks = 1;
  const int32_t iBand = pPdev->iBand;
  const bool bDrawn =
      iBand >= 0 && iBand < PDEV_BAND_ENTRIES && (pPdev->Bands[iBand].dwFlags & PDEV_BAND_DRAWN) != 0;
  return !bDrawn || pPdev->bOutputSuppressed;
}

ULONG BitsOfFormat(ULONG iFormat) {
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

bool IsDirect(const SURFOBJ *pso) { return BitsOfFormat(pso->iBitmapFormat) >= 16; }

// An engine bitmap locked for the call, unlocked and deleted on every path.
class TempBitmap {
 public:
  TempBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, HDEV hdevAssociate = nullptr) {
    if (sizl.cx <= 0 || sizl.cy <= 0) return;
    hsurf_ = reinterpret_cast<HSURF>(EngCreateBitmap(sizl, lWidth, iFormat, fl, nullptr));
    if (!hsurf_) return;
    if (hdevAssociate && !EngAssociateSurface(hsurf_, hdevAssociate, 0)) return;
    pso_ = EngLockSurface(hsurf_);
  }
  ~TempBitmap() { Delete(); }
  TempBitmap(const TempBitmap &) = delete;
  TempBitmap &operator=(const TempBitmap &) = delete;
  SURFOBJ *get() const { return pso_; }
  // FALSE when the engine could not delete the bitmap.
  BOOL Delete() {
    if (pso_) EngUnlockSurface(pso_);
    pso_ = nullptr;
    BOOL bOk = TRUE;
    if (hsurf_) bOk = EngDeleteSurface(hsurf_);
    hsurf_ = nullptr;
    return bOk;
  }

 private:
  HSURF hsurf_ = nullptr;
  SURFOBJ *pso_ = nullptr;
};

// Writes the region of a direct-colour source as grey levels (print-black:
// 0 and 255 only) through an 8-bit bitmap of the source's size. FALSE when
// the bitmap cannot be had.
BOOL WriteGrayImage(PDEV *pPdev, CLIPOBJ *pco, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc,
                    const RECTL *prclDest, XLATEOBJ *pxlo, BOOL bPrintBlack, BOOL bNoJpeg, BOOL bDeviceOrder) {
  TempBitmap gray(psoSrc->sizlBitmap, 0, BMF_8BPP, BMF_TOPDOWN);
  if (!gray.get()) return FALSE;
  const int nConverted = bPrintBlack ? Draw_ConvertToBlackWhite(pPdev, psoSrc, psizl, pptlSrc, pxlo, gray.get())
                                     : Draw_ConvertToGray(pPdev, psoSrc, psizl, pptlSrc, pxlo, gray.get());
  // The grey bitmap holds device grey levels: no translation applies to it.
  if (nConverted) Draw_WriteImage(pPdev, pco, gray.get(), psizl, pptlSrc, prclDest, nullptr, bNoJpeg, bDeviceOrder);
  return TRUE;
}

// The presentation program's white page background: the page's first
// drawing call painting black with 0x0F, white with 0xF0, or 0xFF.
bool IsRemovedBackground(PDEV *pPdev, BRUSHOBJ *pbo, BYTE rop3) {
  const OEMDEV &record = Record(pPdev);
  if (!record.bPPTRmvWhiteBkg || record.nAppVersion >= 12) return false;
  static const char16_t kApp[] = u"POWERPNT.EXE";
  WCHAR szApp[16];
  memcpy(szApp, record.szAppName, sizeof(szApp));
  for (int i = 0; i < 15; ++i) {
    WCHAR a = szApp[i], b = kApp[i < 12 ? i : 12];
    if (a >= u'a' && a <= u'z') a = WCHAR(a - u'a' + u'A');
    if (a != b) return false;
    if (a == 0) break;
  }
  if (!pbo || pbo->iSolidColor == 0xFFFFFFFF) return false;
  const ULONG crColor = BRUSHOBJ_ulGetBrushColor(pbo);
  return (rop3 == 0x0F && crColor == 0) || (rop3 == 0xF0 && crColor == 0xFFFFFF) || rop3 == 0xFF;
}

// A mirrored copy of a source as a bitmap record over a buffer of its own.
struct MirroredSource {
  BYTE *pBits = nullptr;
  SURFOBJ so{};
  ~MirroredSource() {
    if (pBits) GlobalFree(pBits);
  }
  // FALSE when the copy cannot be made (the caller uses the source as it is).
  BOOL Make(SURFOBJ *psoSrc, ULONG flags) {
    if (!psoSrc || !psoSrc->pvScan0) return FALSE;
    const LONG cy = psoSrc->sizlBitmap.cy;
    pBits = Draw_MirrorBitmap(static_cast<const BYTE *>(psoSrc->pvScan0), psoSrc->sizlBitmap.cx, cy,
                              psoSrc->iBitmapFormat, psoSrc->lDelta, flags, nullptr);
    if (!pBits) return FALSE;
    const LONG cbRow = psoSrc->lDelta < 0 ? -psoSrc->lDelta : psoSrc->lDelta;
    so = *psoSrc;
    so.pvBits = pBits;
    so.pvScan0 = pBits + size_t(cbRow) * size_t(cy - 1);
    so.lDelta = -cbRow;
    so.fjBitmap = static_cast<USHORT>(so.fjBitmap & ~BMF_TOPDOWN);
    return TRUE;
  }
};

// The source rectangle of a region after the source was mirrored.
RECTL MirrorRect(const RECTL &rc, const SIZEL &sizl, ULONG flags) {
  RECTL r = rc;
  if (flags & MIRROR_PIXELS) {
    r.left = sizl.cx - rc.right;
    r.right = sizl.cx - rc.left;
  }
  if (flags & MIRROR_ROWS) {
    r.top = sizl.cy - rc.bottom;
    r.bottom = sizl.cy - rc.top;
  }
  return r;
}

// DrvStretchBlt and the unmasked DrvStretchBltROP: a reversed destination
// rectangle draws a mirrored copy of the source into the ordered rectangle.
BOOL StretchMirrored(PDEV *pPdev, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, COLORADJUSTMENT *pca,
                     POINTL *pptlHTOrg, const RECTL *prclDest, const RECTL *prclSrc, ULONG iMode, BRUSHOBJ *pbo,
                     ROP4 rop4) {
  if (!psoSrc) return FALSE;
  RECTL rclSrc = prclSrc ? *prclSrc : RECTL{0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
  if (rclSrc.right < rclSrc.left) std::swap(rclSrc.left, rclSrc.right);
  if (rclSrc.bottom < rclSrc.top) std::swap(rclSrc.top, rclSrc.bottom);
  RECTL rclDest{};
  ULONG flags = 0;
  if (prclDest) {
    rclDest = *prclDest;
    if (rclDest.right < rclDest.left) {
      std::swap(rclDest.left, rclDest.right);
      flags |= MIRROR_PIXELS;
    }
    if (rclDest.bottom < rclDest.top) {
      std::swap(rclDest.top, rclDest.bottom);
      flags |= MIRROR_ROWS;
    }
  }
  MirroredSource mirrored;
  SURFOBJ *pso = psoSrc;
  if (flags && mirrored.Make(psoSrc, flags)) {
    pso = &mirrored.so;
    // The same part of the picture, where the mirrored copy holds it.
    rclSrc = MirrorRect(rclSrc, psoSrc->sizlBitmap, flags);
  }
  const SIZEL sizl{rclSrc.right - rclSrc.left, rclSrc.bottom - rclSrc.top};
  const POINTL ptl{rclSrc.left, rclSrc.top};
  return Draw_StretchImage(pPdev, pco, pso, &sizl, &ptl, prclDest ? &rclDest : nullptr, pxlo, pca, pptlHTOrg, iMode,
                           pbo, rop4, FALSE, FALSE);
}

// The halftone or dither origin handed to the engine for a temporary bitmap:
// moved by the current band's origin when it lies on the page.
POINTL BandRelative(const PDEV *pPdev, const POINTL *pptl) {
  POINTL ptl = *pptl;
  if (ptl.x >= 0 && ptl.y >= 0) {
    ptl.x -= pPdev->ptlBand.x;
    ptl.y -= pPdev->ptlBand.y;
  }
  return ptl;
}

void OffsetRect(RECTL *prc, LONG dx, LONG dy) {
  prc->left += dx;
  prc->right += dx;
  prc->top += dy;
  prc->bottom += dy;
}

int16_t Coord(LONG v) { return static_cast<int16_t>(Xl_ClampCoord(v)); }

}  // namespace

// ---- Draw_MirrorBitmap ---------------------------------------------------------

BYTE *Draw_MirrorBitmap(const BYTE *pBits, LONG cx, LONG cy, ULONG iFormat, LONG lDelta, ULONG flags,
                        ULONG *pcPadBits) {
  const ULONG cBits = BitsOfFormat(iFormat);
  if (!pBits || cBits == 0 || !(flags & (MIRROR_ROWS | MIRROR_PIXELS)) || cx <= 0 || cy == 0) return nullptr;
  const LONG cyAbs = cy < 0 ? -cy : cy;
  const int64_t cbRow = lDelta < 0 ? -int64_t(lDelta) : int64_t(lDelta);
  const int64_t cbPixels = (int64_t(cx) * cBits + 7) / 8;
  if (cbRow < cbPixels) return nullptr;
  BYTE *pCopy = static_cast<BYTE *>(GlobalAlloc(GPTR, size_t(cbRow) * size_t(cyAbs)));
  if (!pCopy) return nullptr;
  if (pcPadBits) *pcPadBits = static_cast<ULONG>(cbRow * 8 - int64_t(cx) * cBits);

  for (LONG m = 0; m < cyAbs; ++m) {
    // Memory row m of the copy is image row cyAbs - 1 - m; turned upside
    // down that image row comes from source row m.
    const LONG ySrc = (flags & MIRROR_ROWS) ? m : cyAbs - 1 - m;
    const BYTE *pSrc = pBits + int64_t(ySrc) * lDelta;
    BYTE *pDst = pCopy + int64_t(m) * cbRow;
    if (!(flags & MIRROR_PIXELS)) {
      memcpy(pDst, pSrc, size_t(cbRow));
      continue;
    }
    if (cBits >= 8) {
      const ULONG cb = cBits / 8;
      for (LONG x = 0; x < cx; ++x) memcpy(pDst + size_t(x) * cb, pSrc + size_t(cx - 1 - x) * cb, cb);
    } else {
      const ULONG nPerByte = 8 / cBits, mask = (1u << cBits) - 1;
      for (LONG x = 0; x < cx; ++x) {
        const LONG xs = cx - 1 - x;
        const ULONG shiftSrc = 8 - cBits * (ULONG(xs) % nPerByte + 1);
        const ULONG value = (pSrc[xs / LONG(nPerByte)] >> shiftSrc) & mask;
        const ULONG shiftDst = 8 - cBits * (ULONG(x) % nPerByte + 1);
        pDst[x / LONG(nPerByte)] = static_cast<BYTE>(pDst[x / LONG(nPerByte)] | (value << shiftDst));
      }
    }
  }
  return pCopy;
}

// ---- workers ---------------------------------------------------------------------

BOOL Draw_BitBltImage(PDEV *pPdev, SURFOBJ *, SURFOBJ *psoSrc, SURFOBJ *, CLIPOBJ *pco, XLATEOBJ *pxlo,
                      RECTL *prclTrg, POINTL *pptlSrc, POINTL *, BRUSHOBJ *pbo, POINTL *pptlBrush, ROP4 rop4) {
  const OEMDEV &record = Record(pPdev);
  const BOOL bGray = record.nColorMode == 1;
  const BOOL bBrushPrintBlack = record.bPrintBlack && record.nPrintBlack == 1 && !pPdev->bWatermarkMode;
  const BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
  const bool bReadsSource = RopReadsSource(rop3);

  Draw_SetClip(pPdev, pco);
  Draw_IsSolidBrush(pPdev, pbo);
  // BLACKNESS, DSTINVERT and WHITENESS read neither brush nor source, but
  // the printer paints a rectangle only with a brush.
  if (!bReadsSource && !RopReadsPattern(rop3) && rop3 != 0xAA) {
    Draw_SetBrushIgnoredByRop(pPdev, rop3);
    Xl_SetRop3(pPdev, rop3);
  } else {
    Draw_SetFillBrush(pPdev, pbo, pptlBrush, !bReadsSource && prclTrg && bBrushPrintBlack, rop3,
                      Draw_Rop4LeavesBackground(rop4));
  }
  Xl_SetFillMode(pPdev, 0);

  if (!bReadsSource) {
    if (!prclTrg) return TRUE;
    Draw_SetPen(pPdev, nullptr, nullptr, nullptr, FALSE);
    Xl_WriteRectangle(pPdev, static_cast<int16_t>(prclTrg->left), static_cast<int16_t>(prclTrg->top),
                      static_cast<int16_t>(prclTrg->right), static_cast<int16_t>(prclTrg->bottom));
    return TRUE;
  }
  if (!psoSrc || !prclTrg) return TRUE;
  const SIZEL sizl{prclTrg->right - prclTrg->left, prclTrg->bottom - prclTrg->top};
  if (!bGray || !IsDirect(psoSrc)) {
    Draw_WriteImage(pPdev, pco, psoSrc, &sizl, pptlSrc, prclTrg, pxlo, TRUE, FALSE);
    return TRUE;
  }
  const BOOL bPrintBlack = record.bPrintBlack && record.nPrintBlack == 1;
  return WriteGrayImage(pPdev, pco, psoSrc, &sizl, pptlSrc, prclTrg, pxlo, bPrintBlack, TRUE, FALSE);
}

BOOL Draw_StretchImage(PDEV *pPdev, CLIPOBJ *pco, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc,
                       const RECTL *prclDest, XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg, ULONG,
                       BRUSHOBJ *pbo, ROP4 rop4, BOOL bClipSet, BOOL bDeviceOrder) {
  if (!psoSrc || !psizl) return FALSE;
  const OEMDEV &record = Record(pPdev);
  const BOOL bGray = record.nColorMode == 1;
  const BOOL bPrintBlack = bDeviceOrder
                               ? (record.bPrintBlack && !record.bCreateForm && !record.bOverlay &&
                                  !pPdev->bWatermarkMode)
                               : (record.bPrintBlack && record.nPrintBlack == 1 && !pPdev->bWatermarkMode);

  if (!bClipSet) Draw_SetClip(pPdev, pco);
  Draw_SetBrush(pPdev, pbo, nullptr, FALSE);
  Xl_SetRop3(pPdev, static_cast<BYTE>(rop4 & 0xFF));
  Draw_SetPen(pPdev, nullptr, nullptr, nullptr, FALSE);
  Xl_SetFillMode(pPdev, 0);

  SIZEL sizl = *psizl;
  POINTL ptl = pptlSrc ? *pptlSrc : POINTL{0, 0};
  LONG cxDest = sizl.cx, cyDest = sizl.cy;
  RECTL rclDest{0, 0, sizl.cx, sizl.cy};
  SURFOBJ soFlipped;
  SURFOBJ *pso = psoSrc;
  bool bFlipped = false;
  if (prclDest) {
    rclDest = *prclDest;
    cxDest = rclDest.right - rclDest.left;
    cyDest = rclDest.bottom - rclDest.top;
    if (rclDest.right < rclDest.left) {
      std::swap(rclDest.left, rclDest.right);
      bFlipped = true;
    }
    if (rclDest.bottom < rclDest.top) {
      std::swap(rclDest.top, rclDest.bottom);
      bFlipped = true;
      // The source read from its last row up; the region stays the same
      // part of the picture.
      soFlipped = *psoSrc;
      soFlipped.pvScan0 =
          static_cast<BYTE *>(psoSrc->pvScan0) + int64_t(psoSrc->sizlBitmap.cy - 1) * psoSrc->lDelta;
      soFlipped.lDelta = -psoSrc->lDelta;
      soFlipped.fjBitmap = static_cast<USHORT>(soFlipped.fjBitmap ^ BMF_TOPDOWN);
      ptl.y = psoSrc->sizlBitmap.cy - ptl.y - sizl.cy;
      pso = &soFlipped;
    }
  }

  // Shrinking is done here, with the cheap sampling; enlarging is left to
  // the printer.
  std::unique_ptr<TempBitmap> pScaled;
  if (!bFlipped && uint32_t(cxDest) * uint32_t(cyDest) < uint32_t(sizl.cx) * uint32_t(sizl.cy)) {
    pScaled = std::make_unique<TempBitmap>(SIZEL{cxDest, cyDest}, 0, pso->iBitmapFormat, BMF_TOPDOWN);
    if (!pScaled->get()) return FALSE;
    RECTL rclTo{0, 0, cxDest, cyDest};
    RECTL rclFrom{ptl.x, ptl.y, ptl.x + sizl.cx, ptl.y + sizl.cy};
    if (!EngStretchBlt(pScaled->get(), pso, nullptr, nullptr, nullptr, pca, pptlHTOrg, &rclTo, &rclFrom, nullptr,
                       COLORONCOLOR))
      return FALSE;
    pso = pScaled->get();
    ptl = POINTL{0, 0};
    sizl = SIZEL{cxDest, cyDest};
  }

  if (bGray && IsDirect(pso)) {
    if (!WriteGrayImage(pPdev, pco, pso, &sizl, &ptl, &rclDest, pxlo, bPrintBlack, FALSE, bDeviceOrder))
      return FALSE;
  } else {
    Draw_WriteImage(pPdev, pco, pso, &sizl, &ptl, &rclDest, pxlo, FALSE, bDeviceOrder);
  }
  return pScaled ? pScaled->Delete() : TRUE;
}

// ---- hooks -----------------------------------------------------------------------

extern "C" BOOL DrvBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                          RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush,
                          ROP4 rop4) {
  PDEV *pPdev = SurfacePdev(psoTrg);
  if (!pPdev)
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  if (pPdev->dwPageMarks == 0) {
    pPdev->dwPageMarks = 1;
    if (IsRemovedBackground(pPdev, pbo, static_cast<BYTE>(rop4 & 0xFF))) return TRUE;
  }
  if (MarkAndSkip(pPdev)) return TRUE;
  if (!(pPdev->dwDrawSwitch & kHookBitBlt)) return FALSE;
  return Draw_BitBltImage(pPdev, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                          rop4);
}

extern "C" BOOL DrvStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                              COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc,
                              POINTL *pptlMask, ULONG iMode) {
  PDEV *pPdev = SurfacePdev(psoDest);
  if (!pPdev)
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  if (MarkAndSkip(pPdev)) return TRUE;
  return StretchMirrored(pPdev, psoSrc, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, iMode, nullptr, kSourceCopy);
}

extern "C" BOOL DrvStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                 COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc,
                                 POINTL *pptlMask, ULONG iMode, BRUSHOBJ *pbo, DWORD rop4) {
  PDEV *pPdev = SurfacePdev(psoDest);
  if (!pPdev)
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                            pbo, rop4);
  if (MarkAndSkip(pPdev)) return TRUE;

  if (psoMask && prclDest) {
    // The engine renders source, mask and brush into a 24-bit bitmap of the
    // destination's size, which then goes out as the image.
    RECTL rclDest = *prclDest;
    const LONG cx = rclDest.right > rclDest.left ? rclDest.right - rclDest.left : rclDest.left - rclDest.right;
    const LONG cy = rclDest.bottom > rclDest.top ? rclDest.bottom - rclDest.top : rclDest.top - rclDest.bottom;
    TempBitmap rendered(SIZEL{cx, cy}, 0, BMF_24BPP, 0, pPdev->hdev);
    if (rendered.get()) {
      const LONG dx = -std::min(rclDest.left, rclDest.right), dy = -std::min(rclDest.top, rclDest.bottom);
      RECTL rclMoved = rclDest;
      OffsetRect(&rclMoved, dx, dy);
      if (pco) OffsetRect(&pco->rclBounds, dx, dy);
      POINTL ptlHT{}, *pptlHT = nullptr;
      if (pptlHTOrg) {
        ptlHT = BandRelative(pPdev, pptlHTOrg);
        pptlHT = &ptlHT;
      }
      const BOOL bOk = EngStretchBltROP(rendered.get(), psoSrc, psoMask, pco, pxlo, pca, pptlHT, &rclMoved, prclSrc,
                                        pptlMask, HALFTONE, pbo, rop4);
      if (pco) OffsetRect(&pco->rclBounds, -dx, -dy);
      if (bOk) {
        // The bitmap holds device colours already, mirrored as asked.
        const RECTL rclOrdered{-dx, -dy, -dx + cx, -dy + cy};
        const SIZEL sizl{cx, cy};
        const POINTL ptl{0, 0};
        Draw_StretchImage(pPdev, pco, rendered.get(), &sizl, &ptl, &rclOrdered, nullptr, pca, pptlHTOrg, iMode,
                          nullptr, kSourceCopy, FALSE, FALSE);
      }
      return bOk;
    }
  }
  return StretchMirrored(pPdev, psoSrc, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, iMode, pbo, rop4);
}

extern "C" BOOL DrvCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                            POINTL *pptlSrc) {
  if (!psoDest || !psoSrc) return InvalidParameter(FALSE);
  if (psoSrc->iType != STYPE_BITMAP) {
    // Copying from the device itself: the destination becomes white.
    const ULONG iWhite = pxlo ? XLATEOBJ_iXlate(pxlo, 0xFFFFFF) : 0xFFFFFF;
    return EngEraseSurface(psoDest, prclDest, iWhite);
  }
  if (psoDest->iType != STYPE_DEVICE) return FALSE;
  PDEV *pPdev = SurfacePdev(psoDest);
  if (!pPdev) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  if (MarkAndSkip(pPdev)) return TRUE;
  if (!prclDest || !pptlSrc) return TRUE;
  const LONG cx = prclDest->right - prclDest->left, cy = prclDest->bottom - prclDest->top;
  const SIZEL sizlSource = psoSrc->sizlBitmap;
  const SIZEL sizl = int64_t(cx) * cy == int64_t(sizlSource.cx) * sizlSource.cy ? sizlSource : SIZEL{cx, cy};
  return Draw_StretchImage(pPdev, pco, psoSrc, &sizl, pptlSrc, prclDest, pxlo, nullptr, nullptr, COLORONCOLOR,
                           nullptr, kSourceCopy, FALSE, FALSE);
}

extern "C" BOOL DrvGradientFill(SURFOBJ *psoDest, CLIPOBJ *pco, XLATEOBJ *pxlo, TRIVERTEX *pVertex, ULONG nVertex,
                                PVOID pMesh, ULONG nMesh, RECTL *prclExtents, POINTL *pptlDitherOrg, ULONG ulMode) {
  PDEV *pPdev = SurfacePdev(psoDest);
  if (!pPdev)
    return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
  if (MarkAndSkip(pPdev)) return TRUE;
  if (!pptlDitherOrg)
    return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
  if (!prclExtents) return FALSE;

  const RECTL rclExtents = *prclExtents;
  const LONG cx = rclExtents.right - rclExtents.left, cy = rclExtents.bottom - rclExtents.top;
  if (cx <= 0 || cy <= 0) return TRUE;  // nothing to fill
  TempBitmap bitmap(SIZEL{cx, cy}, cx * 4, BMF_32BPP, 0, pPdev->hdev);
  if (!bitmap.get()) return FALSE;
  RECTL rclAll{0, 0, cx, cy};
  if (!EngEraseSurface(bitmap.get(), &rclAll, 0xFFFFFFFF)) return FALSE;

  // The engine fills the bitmap with everything moved to its origin; the
  // caller's vertices are left as they are.
  const LONG dx = -rclExtents.left, dy = -rclExtents.top;
  std::vector<TRIVERTEX> moved(pVertex ? pVertex : nullptr, pVertex ? pVertex + nVertex : nullptr);
  for (TRIVERTEX &v : moved) {
    v.x += dx;
    v.y += dy;
  }
  RECTL rclMoved = rclExtents;
  OffsetRect(&rclMoved, dx, dy);
  POINTL ptlDither = BandRelative(pPdev, pptlDitherOrg);
  if (pco) OffsetRect(&pco->rclBounds, dx, dy);
  const BOOL bOk = EngGradientFill(bitmap.get(), pco, pxlo, moved.empty() ? nullptr : moved.data(), nVertex, pMesh,
                                   nMesh, &rclMoved, &ptlDither, ulMode);
  if (pco) OffsetRect(&pco->rclBounds, -dx, -dy);

  const SIZEL sizl{cx, cy};
  const POINTL ptl{0, 0};
  if (bOk && pVertex && nVertex) {
    // The clip becomes the outline of the mesh.
    Xl_ClipToPageArea(pPdev);
    Xl_SetClipMode(pPdev, 1);
    Xl_WriteNewPath(pPdev);
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
      const auto *pTri = static_cast<const GRADIENT_TRIANGLE *>(pMesh);
      for (ULONG i = 0; pTri && i < nMesh; ++i) {
        const ULONG a = pTri[i].Vertex1, b = pTri[i].Vertex2, c = pTri[i].Vertex3;
        if (a >= nVertex || b >= nVertex || c >= nVertex) continue;
        Xl_SetCursor(pPdev, Xl_ClampCoord(pVertex[a].x), Xl_ClampCoord(pVertex[a].y));
        const POINTL pts[2] = {{Xl_ClampCoord(pVertex[b].x), Xl_ClampCoord(pVertex[b].y)},
                               {Xl_ClampCoord(pVertex[c].x), Xl_ClampCoord(pVertex[c].y)}};
        Xl_WriteLinePath(pPdev, 2, pts);
        Xl_WriteCloseSubPath(pPdev);
      }
    } else {
      const auto *pRect = static_cast<const GRADIENT_RECT *>(pMesh);
      for (ULONG i = 0; pRect && i < nMesh; ++i) {
        const ULONG ul = pRect[i].UpperLeft, lr = pRect[i].LowerRight;
        if (ul >= nVertex || lr >= nVertex) continue;
        Xl_WriteRectanglePath(pPdev, Coord(pVertex[ul].x), Coord(pVertex[ul].y), Coord(pVertex[lr].x),
                              Coord(pVertex[lr].y));
      }
    }
    Xl_WriteSetClipReplace(pPdev);
    Draw_StretchImage(pPdev, pco, bitmap.get(), &sizl, &ptl, &rclExtents, pxlo, nullptr, nullptr, COLORONCOLOR,
                      nullptr, kSourceCopy, TRUE, TRUE);
    Draw_ForgetClipIdentity(pPdev);
  } else if (bOk) {
    Draw_StretchImage(pPdev, pco, bitmap.get(), &sizl, &ptl, &rclExtents, pxlo, nullptr, nullptr, COLORONCOLOR,
                      nullptr, kSourceCopy, FALSE, TRUE);
  }
  return bOk;
}
