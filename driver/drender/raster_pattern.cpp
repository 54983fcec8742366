// The PCL XL raster-pattern operators.
#include "raster_pattern.h"

#include "pdev.h"
#include "rle_pattern.h"
#include "xl_encode.h"

BOOL Xl_WriteBeginRastPattern(PDEV *pPdev, int16_t nPatternId, WORD wSourceWidth, WORD wSourceHeight,
                              WORD wDestWidth, WORD wDestHeight, int nPixelClass, BYTE colorMapping) {
  // A negative depth means the pixel class is not supported. Returning before the first write
  // keeps a half-built attribute list out of the stream.
  const int nDepth = Xl_PatternColorDepth(nPixelClass);
  if (nDepth < 0) return FALSE;
  // Each value is written before the attribute id that names it, and every attribute comes before
  // the BeginRastPattern operator it belongs to.
  Xl_WriteUByte(pPdev, colorMapping, FALSE);
  Xl_WriteAttr(pPdev, XLA_COLOR_MAPPING);
  Xl_WriteUByte(pPdev, BYTE(nDepth), FALSE);
  Xl_WriteAttr(pPdev, XLA_COLOR_DEPTH);
  Xl_WriteUInt16(pPdev, wSourceWidth);
  Xl_WriteAttr(pPdev, XLA_SOURCE_WIDTH);
  Xl_WriteUInt16(pPdev, wSourceHeight);
  Xl_WriteAttr(pPdev, XLA_SOURCE_HEIGHT);
  Xl_WriteUInt16XY(pPdev, wDestWidth, wDestHeight);
  Xl_WriteAttr(pPdev, XLA_DESTINATION_SIZE);
  Xl_WriteSInt16(pPdev, nPatternId);
  Xl_WriteAttr(pPdev, XLA_PATTERN_DEFINE_ID);
  Xl_WriteUByte(pPdev, XL_PATTERN_PERSISTENCE, FALSE);
  Xl_WriteAttr(pPdev, XLA_PATTERN_PERSISTENCE);
  Xl_WriteOperator(pPdev, XLOP_BEGIN_RAST_PATTERN);
  return TRUE;
}

void Xl_WriteReadRastPattern(PDEV *pPdev, const BYTE *pData, WORD wStartLine, WORD wBlockHeight, WORD cbLength,
                             BYTE compression) {
  Xl_WriteUInt16(pPdev, wStartLine);
  Xl_WriteAttr(pPdev, XLA_START_LINE);
  Xl_WriteUInt16(pPdev, wBlockHeight);
  Xl_WriteAttr(pPdev, XLA_BLOCK_HEIGHT);
  // The compression byte is mapped by Xl_PatternCompressMode before writing.
  // Xl_DefineRasterPattern passes 0, for rows sent uncompressed.
  Xl_WriteUByte(pPdev, Xl_PatternCompressMode(compression), FALSE);
  Xl_WriteAttr(pPdev, XLA_COMPRESS_MODE);
  Xl_WriteOperator(pPdev, XLOP_READ_RAST_PATTERN);
  // The pattern bytes follow the ReadRastPattern operator rather than coming before it.
  Xl_WriteEmbeddedData(pPdev, pData, cbLength, FALSE);
}

BOOL Xl_DefineRasterPattern(PDEV *pPdev, int16_t nPatternId, const BYTE *pPattern, int cbPattern, WORD wWidth,
                            WORD wHeight) {
  // Room for 63 rows of 4 bytes, each row one pattern byte padded to 4.
  BYTE rows[4 * 63];
  if (!pPdev || !pPattern || cbPattern < int(wHeight)) return FALSE;
  const int cbRows = Xl_BuildHatchPatternRows(pPattern, wHeight, rows, int(sizeof(rows)));
  // A 0 from the row builder also fails before anything reaches the stream.
  if (cbRows == 0) return FALSE;
  LONG cxDest = 0, cyDest = 0;
  // The destination is 8 x 8 with the colour-pattern setting off and 32 x 32 with it on.
  Xl_PatternDestinationSize(8, 8, pPdev->Settings.DriverDM.OemDev.nColorPattern != 0, &cxDest, &cyDest);
  // The source size is wWidth x wHeight as given; pixel class 1 is one the Begin writer accepts,
  // so its result is not checked.
  Xl_WriteBeginRastPattern(pPdev, nPatternId, wWidth, wHeight, WORD(cxDest), WORD(cyDest), 1, 1);
  Xl_WriteReadRastPattern(pPdev, rows, 0, wHeight, WORD(cbRows), 0);
  Xl_WriteOperator(pPdev, XLOP_END_RAST_PATTERN);
  return TRUE;
}
