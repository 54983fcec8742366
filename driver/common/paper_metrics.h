// Paper sizes and margins of a settings record's papers, the sheet a layout
// prints on, and the zoom that fits the document paper on the output paper.
// Lengths in 0.1 mm. The model is the library's (g_pDeviceModel).
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#include "device_model.h"
#include "oemdev.h"

// The sheet of a paper as the previews and the fit scale see it.
struct PaperSheetInfo {
  int32_t nWidth;
  int32_t nLength;
  int32_t Margins[4];   // left, top, right, bottom
  int32_t Areas[6][5];  // of the paper row: {resolution, margins in pixels}
  int32_t Extents[4];
  int32_t bMargins, bAreas, bExtents;
};
static_assert(sizeof(PaperSheetInfo) == 172);

// Size and margins of a paper id: 256 the record's user-defined size of the
// output (bOutput) or the document, with the model's user-paper margins; a
// custom paper (512..522) or form (bit 0x1000) sizOutPaper or sizServerPaper
// with the same margins; any other id the first model row with it. FALSE
// (outputs untouched) when no model row has the id. The DEVMODE and the
// reserved argument are not read.
BOOL Odm_GetPaperMetrics(const DEVMODEW *pDevMode, const OEMDEV *pRecord, LONG_PTR reserved, int32_t nPaperId,
                         BOOL bOutput, SIZEL *pSize, RECTL *pMargins);

// The zoom in percent (25..400) that fits the document paper's printable
// area on the output sheet: the smaller of the width and length ratios; 100
// when the output paper is the counterpart id 358, when a size is missing or
// when the ratio lies outside 25..400.
int Odm_CalcFitScale(const DEVMODEW *pDevMode, const OEMDEV *pRecord, LONG_PTR reserved);

// The size of the effective output paper (the document's paper for the
// output ids 356 and 357, its counterpart's for 358): 256 the record's
// output user size when the output paper is 256, else its document user
// size; a custom paper or form sizOutPaper when it is the output paper, else
// sizServerPaper, both turned into the sheet of two pages (width the length,
// length twice the width) for the output id 358; any other paper its model
// row. FALSE (outputs untouched) when the model has no row of that paper.
BOOL Ui_GetPaperDimensions(const DeviceModel *pModel, const OEMDEV *pRecord, int32_t *pnWidth, int32_t *pnLength);

// The sheet of a paper: for a custom paper or form the record's sizOutPaper
// (bOutput) or sizPaper, for 256 its user-defined size of that side, laid
// out as half of it on the "UserPaper" row (256) with that row's margins;
// for a model paper its counterpart's size with the row's margins (the row
// needs its counterpart). FALSE (record zeroed) when the row is missing.
BOOL Ui_GetPaperSheetInfo(const DeviceModel *pModel, int32_t nPaperId, BOOL bOutput, const OEMDEV *pRecord,
                          PaperSheetInfo *pSheet);

// The imposed sheet of a driver-made booklet (nDuplex 3 on a model without
// BookletPrint), a combination layout (bLayout) or adhesive binding
// (bMusenToji), from the effective output paper; FALSE for other jobs.
BOOL Ui_GetLayoutSheetSize(const DeviceModel *pModel, const OEMDEV *pRecord, PaperSheetInfo *pSheet);

// The record's user-defined document paper (id 256) set to a width and
// length in 0.1 mm, each brought within the model's user-paper range (kept
// as given without a model): sizPaper, and unless the size is the one the
// record holds already, sizInUserDefPaperMM, sizInUserDefPaperIN in the
// model's inch units and millimetres as its unit.
void Odm_SetUserDefinedPaper(const DeviceModel *pModel, OEMDEV *pRecord, int32_t nWidth, int32_t nLength);
