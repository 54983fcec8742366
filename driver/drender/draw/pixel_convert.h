// Row conversions of the image and pattern output: how direct-colour pixels
// become red, green, blue bytes, the bit alignment of indexed rows, and whole
// regions turned into 8-bit grey bitmaps (plain or print-black).
#pragma once

#include <win/windows.h>
#include <win/winddi.h>

struct PDEV;

// Row conversion codes of direct-colour sources (Draw_ClassifyColorXlate).
#define ROWCONV_AS_STORED 0   // bytes already red, green, blue: the row is sent as stored
#define ROWCONV_XLATE 2       // every pixel through the colour translation
#define ROWCONV_SWAP_RB 6     // bytes 2, 1, 0 of every pixel (blue first in memory)
#define ROWCONV_32_RGB 8      // bytes 0, 1, 2 of every 4-byte pixel
#define ROWCONV_32_DEVICE 10  // bytes 0, 1, 2 of every 4-byte pixel, translation ignored

// Grey level of a colour 0x00BBGGRR (red in the low byte).
constexpr BYTE Draw_GrayOfColor(ULONG crColor) {
  return BYTE((30u * (crColor & 0xFF) + 59u * (crColor >> 8 & 0xFF) + 11u * (crColor >> 16 & 0xFF)) / 100u);
}

// How rows of a source with cBitsPerPixel bits per pixel are turned into
// 3-byte red, green, blue pixels under pxlo (may be null). bDeviceOrder marks
// the 32-bit bitmap of the gradient fill, whose bytes are already in order.
int Draw_ClassifyColorXlate(XLATEOBJ *pxlo, ULONG cBitsPerPixel, BOOL bDeviceOrder);

// Writes the cBits bits that start nShift bits into pSrc to pDst from its
// first bit on: ceil(cBits / 8) bytes. Each destination byte is the source
// byte shifted left, or-ed with the high bits of the next source byte; bits
// after the cBits in the last destination byte are what the source holds
// there. Source bytes beyond the last one that holds a wanted bit are never
// read. A shift of 8 or more first skips whole bytes.
void Draw_ShiftBitRow(const BYTE *pSrc, BYTE *pDst, ULONG cBits, ULONG nShift);

// Converts cx pixels of a direct-colour row (16, 24 or 32 bits per pixel) to
// cx * 3 bytes red, green, blue by the row conversion code. Code 0 writes
// nothing: the caller sends the source row itself. A code that does not fit
// the pixel size (a byte-order code for 16-bit pixels, code 8 or 10 for 24-bit
// ones) goes through the translation like code 2, so that no pixel is read
// beyond its own bytes; another pixel size zero-fills the destination.
void Draw_ConvertRowToRgb(const BYTE *pSrc, BYTE *pDst, XLATEOBJ *pxlo, int nCode, ULONG cBitsPerPixel, ULONG cx);

// Writes the grey level of every pixel of the region (size *psizl at *pptlSrc
// of psoSrc) at the same coordinates into psoGray, an 8-bit bitmap at least as
// large as the region's far corner. The region is clipped to the source; a
// negative origin shortens it and the rows and pixels are read from 0.
// Indexed sources take their colours from the translation's table; direct
// pixels are translated (no translation: taken as 0x00BBGGRR).
// 1 converted; 0 for an empty region, an indexed source whose translation has
// no table, a format other than 1, 4, 8, 16, 24 or 32 bits per pixel, or
// bitmaps without bits, with rows too short or a destination too small.
int Draw_ConvertToGray(PDEV *pPdev, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc, XLATEOBJ *pxlo,
                       SURFOBJ *psoGray);
// As Draw_ConvertToGray, writing 255 where the grey level is 255 and 0
// everywhere else (print-black).
int Draw_ConvertToBlackWhite(PDEV *pPdev, SURFOBJ *psoSrc, const SIZEL *psizl, const POINTL *pptlSrc,
                             XLATEOBJ *pxlo, SURFOBJ *psoGray);
