// The watermark's background fill brush, drawn the model's way.
// Brush selection takes it for the watermark's brush while the watermark is drawn.
#include "drender.h"
#include "draw/raster_pattern.h"

int Draw_SetWatermarkPatternBrush(PDEV *pPdev) {
  // TYPE2 models fill the watermark's background solid in its colour.
  const BOOL bSolid = g_Drender.pModel && g_Drender.pModel->Watermark_DrawType == 2;
  return Xl_WriteWatermarkPattern(pPdev, bSolid);
}
