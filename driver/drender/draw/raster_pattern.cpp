// The PCL XL raster-pattern operators.
// Each pattern is defined under an identifier, selected as the brush source, and lives to the page's end.
#include "draw/raster_pattern.h"

#include "output/gstate_cache.h"
#include "pdev.h"
#include "draw/rle_pattern.h"
#include "output/xl_encode.h"

BOOL Xl_WriteBeginRastPattern(PDEV *pPdev, int16_t nPatternId, WORD wSourceWidth, WORD wSourceHeight,
                              WORD wDestWidth, WORD wDestHeight, int nPixelClass, BYTE colorMapping) {
  const int nDepth = Xl_PatternColorDepth(nPixelClass);
  if (nDepth < 0) return FALSE;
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
  Xl_StoreBrushCache(pPdev, XL_ENTRY_PATTERN_DEFINED, nullptr, 0);
  // Whatever hatch the identifier held is replaced.
  pPdev->Draw.nDefinedHatch = 0;
  return TRUE;
}

void Xl_WriteReadRastPattern(PDEV *pPdev, const BYTE *pData, WORD wStartLine, WORD wBlockHeight, WORD cbLength,
                             BYTE compression) {
  Xl_WriteUInt16(pPdev, wStartLine);
  Xl_WriteAttr(pPdev, XLA_START_LINE);
  Xl_WriteUInt16(pPdev, wBlockHeight);
  Xl_WriteAttr(pPdev, XLA_BLOCK_HEIGHT);
  Xl_WriteUByte(pPdev, Xl_PatternCompressMode(compression), FALSE);
  Xl_WriteAttr(pPdev, XLA_COMPRESS_MODE);
  Xl_WriteOperator(pPdev, XLOP_READ_RAST_PATTERN);
  Xl_WriteEmbeddedData(pPdev, pData, cbLength, FALSE);
}

void Xl_DefineRasterPattern(PDEV *pPdev, int16_t nPatternId, const BYTE *pPattern, DWORD cbPattern, int32_t nWidth,
                            int32_t nHeight) {
  BYTE rows[4 * 63];
  if (!pPdev || !pPattern || nHeight < 1 || cbPattern < DWORD(nHeight)) return;
  const int cbRows = Xl_BuildHatchPatternRows(pPattern, nHeight, rows, int(sizeof(rows)));
  if (cbRows == 0) return;
  LONG cxDest = 0, cyDest = 0;
  Xl_PatternDestinationSize(8, 8, pPdev->Settings.DriverDM.OemDev.nColorPattern != 0, &cxDest, &cyDest);
  Xl_WriteBeginRastPattern(pPdev, nPatternId, WORD(nWidth), WORD(nHeight), WORD(cxDest), WORD(cyDest), 1, 1);
  Xl_WriteReadRastPattern(pPdev, rows, 0, WORD(nHeight), WORD(cbRows), 0);
  Xl_WriteOperator(pPdev, XLOP_END_RAST_PATTERN);
}

BOOL Xl_BeginRastPatternScaled(PDEV *pPdev, WORD wSourceWidth, WORD wSourceHeight, int nPixelClass,
                               BYTE colorMapping) {
  LONG cxDest = 0, cyDest = 0;
  Xl_PatternDestinationSize(wSourceWidth, wSourceHeight, pPdev->Settings.DriverDM.OemDev.nColorPattern != 0, &cxDest,
                            &cyDest);
  return Xl_WriteBeginRastPattern(pPdev, Xl_GetGraphicsStateCache(pPdev)->nPatternId, wSourceWidth, wSourceHeight,
                                  WORD(cxDest), WORD(cyDest), nPixelClass, colorMapping);
}

void Xl_EndPatternAndSelect(PDEV *pPdev) {
  Xl_WriteOperator(pPdev, XLOP_END_RAST_PATTERN);
  Xl_WriteSInt16(pPdev, Xl_GetGraphicsStateCache(pPdev)->nPatternId);
  Xl_WriteAttr(pPdev, XLA_PATTERN_SELECT_ID);
  Xl_WriteOperator(pPdev, XLOP_SET_BRUSH_SOURCE);
}

int Xl_WriteWatermarkPattern(PDEV *pPdev, BOOL bSolid) {
  const OEMDEV &record = pPdev->Settings.DriverDM.OemDev;
  BYTE palette[6];
  BYTE nSpace = 0;
  const int cbPalette = Xl_BuildWatermarkPalette(record.WmkInfo.crColor, record.nColorMode == 1, palette,
                                                 int(sizeof(palette)), &nSpace);
  Xl_SetColorSpace(pPdev, nSpace, palette, WORD(cbPalette));
  Xl_WriteBeginRastPattern(pPdev, Xl_GetGraphicsStateCache(pPdev)->nPatternId, XL_WMK_PATTERN_SIZE,
                           XL_WMK_PATTERN_SIZE, XL_WMK_PATTERN_SIZE, XL_WMK_PATTERN_SIZE, 1, 1);
  BYTE data[XL_WMK_PATTERN_SOLID_BYTES];
  BYTE nCompression = 0;
  const int cbData = Xl_BuildWatermarkPatternRows(bSolid, data, int(sizeof(data)), &nCompression);
  Xl_WriteReadRastPattern(pPdev, data, 0, XL_WMK_PATTERN_SIZE, WORD(cbData), nCompression);
  Xl_EndPatternAndSelect(pPdev);
  Xl_WriteSetPatternTxMode(pPdev, 1);
  Xl_WriteSetSourceTxMode(pPdev, 1);
  return 1;
}
