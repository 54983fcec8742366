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
// pattern byte a row is taken from the cbPattern bytes. Nothing is written
// when the rows are not 1..63 or the bytes are fewer than the rows.
void Xl_DefineRasterPattern(PDEV *pPdev, int16_t nPatternId, const BYTE *pPattern, DWORD cbPattern, int32_t nWidth,
                            int32_t nHeight);

// BeginRastPattern for the cache's current pattern identifier, covering the
// pattern's own size or four times it with the colour-pattern setting on.
BOOL Xl_BeginRastPatternScaled(PDEV *pPdev, WORD wSourceWidth, WORD wSourceHeight, int nPixelClass,
                               BYTE colorMapping);

// EndRastPattern, then PatternSelectID and SetBrushSource for the cache's
// current pattern identifier.
void Xl_EndPatternAndSelect(PDEV *pPdev);

// The watermark's background fill as the brush: its two-entry palette (the
// watermark colour, white) in the job's colour mode, a 16 x 16 pattern under
// the current identifier, solid with bSolid, else a checkerboard of 4 x 4
// cells, selected, with transparent pattern and source so that the white
// cells let the page show through. Returns 1.
int Xl_WriteWatermarkPattern(PDEV *pPdev, BOOL bSolid);

// Xl_WriteWatermarkPattern, solid when the model draws watermarks the second
// way (FeatureSetting Watermark_DrawType TYPE2). Returns 1.
int Draw_SetWatermarkPatternBrush(PDEV *pPdev);
