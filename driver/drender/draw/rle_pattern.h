// Run-length coding of raster rows and the bytes of the raster patterns the
// rendering core defines: 8 x 8 hatches and the watermark's background fill.
#pragma once

#include <win/windows.h>

// ---- run-length coding (PCL XL compression method 1) ---------------------------
//
// Groups of a control byte and data: control 0..127, the next control + 1
// bytes are literal; control 0x81..0xFF (-127..-1), the next byte is repeated
// 1 - control times (2..128). 0x80 is never written. A literal ends with the
// first byte of a pair of equal bytes; the second begins the next group.

// The longest output for cb input bytes: literals of two bytes between runs
// cost three bytes, a last single byte two.
constexpr int Xl_PackBitsMaxCoded(int cb) { return cb <= 0 ? 0 : cb + (cb + 1) / 2; }

// Codes cbIn bytes of pIn into pOut, which holds cbOut bytes. Returns the
// output length; 0 for no input, and 0 when the coded bytes would not fit in
// cbOut (nothing usable is then in pOut: the caller sends the bytes raw).
// With cbOut >= Xl_PackBitsMaxCoded(cbIn) every input fits.
int Xl_PackBits(BYTE *pOut, const BYTE *pIn, int cbIn, int cbOut);

// ---- raster patterns -------------------------------------------------------------

// Pattern persistence of every pattern defined: ePagePattern.
#define XL_PATTERN_PERSISTENCE 1
// The CompressMode callers pass to ask for delta row; it is written as 3.
#define XL_COMPRESS_DELTAROW_REQUEST 0xFE

// ColorDepth of a pixel class: 0 (e1Bit) for class 1 (1 bit, indexed), 1
// (e4Bit) for class 2 (4 bits), 2 (e8Bit) for classes 3 (8 bits) and 5
// (direct); -1 for any other class.
int Xl_PatternColorDepth(int nPixelClass);

// The CompressMode byte written for a block: the delta-row request 0xFE is
// written as 3, every other value as it is.
BYTE Xl_PatternCompressMode(BYTE nCompression);

// The size a hatch or bitmap pattern of cx x cy pixels covers on the page: its
// own size, or four times it with the job's colour-pattern setting on (an
// 8 x 8 hatch then covers 32 x 32 pixels).
void Xl_PatternDestinationSize(LONG cx, LONG cy, BOOL bColorPattern, LONG *pcxDest, LONG *pcyDest);

// The data of a 1-bit hatch pattern 8 pixels wide: one pattern byte a row
// (most significant bit leftmost), each followed by three zero bytes so that
// rows are 4 bytes long. Returns 4 x cRows; 0 when cRows is not 1..63 (the
// data must stay below 256 bytes) or the data would not fit in cbOut.
int Xl_BuildHatchPatternRows(const BYTE *pPattern, int cRows, BYTE *pOut, int cbOut);

// The watermark's background fill: a 16 x 16 pattern of 1-bit pixels over a
// two-entry palette, entry 0 the watermark colour and entry 1 white.
#define XL_WMK_PATTERN_SIZE 16
#define XL_WMK_PATTERN_SOLID_BYTES 64
#define XL_WMK_PATTERN_CHECKER_BYTES 44

// The pattern's data: with bSolid, 64 zero bytes without compression (every
// pixel entry 0); otherwise 44 bytes of delta rows that draw a checkerboard of
// 4 x 4 pixel cells (rows of F0 F0 and 0F 0F in turn, four rows each).
// *pnCompression receives the CompressMode. Returns the data length; 0 when
// it would not fit in cbOut.
int Xl_BuildWatermarkPatternRows(BOOL bSolid, BYTE *pOut, int cbOut, BYTE *pnCompression);

// The pattern's palette for the watermark colour crColor (0x00BBGGRR): in
// greyscale the grey level and 255 in colour space 1 (eGray), otherwise red,
// green, blue and 255, 255, 255 in colour space 2 (eRGB). *pnColorSpace
// receives the colour space. Returns the palette length (2 or 6); 0 when it
// would not fit in cbOut.
int Xl_BuildWatermarkPalette(ULONG crColor, BOOL bGray, BYTE *pOut, int cbOut, BYTE *pnColorSpace);
