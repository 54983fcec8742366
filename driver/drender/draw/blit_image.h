// Workers of the bitmap hooks: block transfers and stretched images sent as
// PCL XL images, and the mirrored copies of bitmaps drawn reversed.
#pragma once

#include <win/windows.h>
#include <win/winddi.h>

struct PDEV;

// The block transfer of DrvBitBlt on a valid record: clip, brush and ROP3;
// a ROP3 that does not read the source fills the destination rectangle, any
// other sends the source region as an image (never JPEG). TRUE, FALSE when a
// temporary bitmap cannot be had.
BOOL Draw_BitBltImage(PDEV *pPdev, SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                      RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush,
                      ROP4 rop4);

// Sends the region (size *psizl at *pptlSrc, or 0,0) of psoSrc as an image
// over *prclDest: shrunk on the host first when the destination is smaller,
// converted to grey in greyscale mode. bClipSet: the caller has selected the
// clip already. bDeviceOrder: the 32-bit bitmap of a gradient fill. TRUE,
// FALSE when a temporary bitmap cannot be had or the shrinking fails.
BOOL Draw_StretchImage(PDEV *pPdev, CLIPOBJ *pco, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc,
                       const RECTL *prclDest, XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg, ULONG iMode,
                       BRUSHOBJ *pbo, ROP4 rop4, BOOL bClipSet, BOOL bDeviceOrder);

// Flags of Draw_MirrorBitmap.
#define MIRROR_ROWS 1    // turned upside down
#define MIRROR_PIXELS 2  // reversed within each row

// A copy of the bitmap whose top row is at pBits, rows lDelta bytes apart
// (negative for bottom-up), cx x |cy| pixels of the format, as a bottom-up
// bitmap with rows of |lDelta| bytes (its first row in memory is the
// image's bottom row), mirrored by the flags. Reversed rows keep their
// pixels from the row's start; *pcPadBits (may be null) receives the bits of
// a row beyond its pixels. A zero-filled GlobalAlloc block the caller frees,
// or null for another format, flags without a mirror, rows shorter than
// their pixels, or memory short.
BYTE *Draw_MirrorBitmap(const BYTE *pBits, LONG cx, LONG cy, ULONG iFormat, LONG lDelta, ULONG flags,
                        ULONG *pcPadBits);
