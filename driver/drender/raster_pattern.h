// The PCL XL raster-pattern operators: a pattern is defined with
// BeginRastPattern, ReadRastPattern blocks and EndRastPattern under a
// pattern identifier, and selected as the brush source afterwards. Every
// pattern lives until the end of the page (ePagePattern).
#pragma once

#include <cstdint>

#include <win/windows.h>

struct PDEV;

// ColorMapping, ColorDepth (from the pixel class), SourceWidth, SourceHeight,
// DestinationSize, PatternDefineID, PatternPersistence ePagePattern and
// BeginRastPattern: 35 bytes. A pixel class other than 1, 2, 3 or 5 writes
// nothing and returns FALSE.
BOOL Xl_WriteBeginRastPattern(PDEV *pPdev, int16_t nPatternId, WORD wSourceWidth, WORD wSourceHeight,
                              WORD wDestWidth, WORD wDestHeight, int nPixelClass, BYTE colorMapping);

// StartLine, BlockHeight, CompressMode (the delta-row request 0xFE written as
// 3), ReadRastPattern, then the data with its length (one-byte form below
// 256 bytes).
void Xl_WriteReadRastPattern(PDEV *pPdev, const BYTE *pData, WORD wStartLine, WORD wBlockHeight, WORD cbLength,
                             BYTE compression);

// A complete 1-bit hatch pattern 8 pixels wide under nPatternId:
// BeginRastPattern (indexed, e1Bit, destination 8 x 8, or 32 x 32 with the
// job's colour-pattern setting on), one uncompressed ReadRastPattern block of
// 4-byte rows (the pattern byte and three zero bytes), EndRastPattern. One
// pattern byte a row is taken from the cbPattern bytes. FALSE, and nothing
// written, when the rows are not 1..63 or the bytes are fewer than the rows.
BOOL Xl_DefineRasterPattern(PDEV *pPdev, int16_t nPatternId, const BYTE *pPattern, int cbPattern, WORD wWidth,
                            WORD wHeight);
