// Image output: every bitmap the blit hooks send leaves through
// Draw_WriteImage as one PCL XL image (colour space, cursor, BeginImage,
// ReadImage blocks, EndImage), compressed per image and per block with
// run-length, delta row or JPEG, or sent raw.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/winddi.h>

struct PDEV;

// The largest block of a ReadImage: rows are gathered while K rows of the
// padded length P fit twice in it (K = floor(floor(65532 / P) / 2)).
#define XL_IMAGE_BLOCK_LIMIT 65532

// JPEG pays only from this width on; narrower direct images use delta row.
#define XL_JPEG_MIN_WIDTH 1280

// What the choice of compression decided for one image.
#define IMAGE_MODE_RLE 1    // run-length, rows that grow go raw
#define IMAGE_MODE_DELTA 3  // delta row against the previous row
#define IMAGE_MODE_JPEG 2   // tried first; a failure falls back to IMAGE_MODE_DELTA rules

// Writes the region (size *psizl at *pptlSrc, clipped to the source) of
// psoSrc as one image over *prclDest, where the clip selected before cuts it.
// A destination the stream cannot place (a corner below -65,536 or above
// 32,767, a size above 65,535) is cut to the bounds of pco (may be null),
// keeping the source pixels that reach into them at their place. pxlo (may
// be null) gives the palette of indexed sources and the row
// conversion of direct ones. bNoJpeg keeps the image away from JPEG;
// bDeviceOrder marks the 32-bit bitmap of a gradient fill.
// 1 done, also for an empty region; 0 for a source format other than 1, 4,
// 8, 16, 24 or 32 bits per pixel, a source without bits, a region wider or
// higher than 65,535 pixels, or a work buffer that cannot be had (nothing is
// then written).
int Draw_WriteImage(PDEV *pPdev, CLIPOBJ *pco, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc,
                    const RECTL *prclDest, XLATEOBJ *pxlo, BOOL bNoJpeg, BOOL bDeviceOrder);

// Encodes the region (already clipped to the source) of a 16, 24 or 32-bit
// source with TAVLIN_J, loaded from this library's directory for the call,
// and writes it as BeginImage, one JPEG ReadImage and EndImage. nRowConv is
// the region's row conversion code: code 6 (and 16-bit pixels) are sent blue
// first. 1 written; 0 nothing written (library or export missing, memory
// short, a pass failed).
int Draw_WriteJpegImage(PDEV *pPdev, SURFOBJ *psoSrc, const POINTL *pptlSrc, const SIZEL *psizl, ULONG cBitsPerPixel,
                        const RECTL *prclDest, int nRowConv, int nQuality, int nSampling);

// The compression Draw_WriteImage chooses for a region of cx x cy pixels of
// a source with cBitsPerPixel bits per pixel whose rows run bottom-up or not:
// IMAGE_MODE_*. JPEG is only the first try of a direct image.
int Draw_ChooseImageCompression(PDEV *pPdev, LONG cx, LONG cy, ULONG cBitsPerPixel, BOOL bBottomUp, BOOL bNoJpeg);

