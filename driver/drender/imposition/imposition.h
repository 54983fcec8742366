// Imposition: where every page lands on the sheet. The placement of a 1-up
// page (origin, binding margin, image shift, zoom or fit to paper, binding
// shrink), the poster tiles of one magnified page, and the n-up and booklet
// cell grid with its cell order, cell transform and cell borders.
//
// Scales are int32 in 1/10,000 of a percent (1,000,000 = 100 %); offsets are
// device pixels at the job's horizontal resolution. The sheet side is the
// parity of the device's side counter: even front, odd back.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "oemdev.h"
#include "imposition/page_snapshot.h"

struct PDEV;
struct PageGeometry;
struct JobSettings;

// ---- layout table ---------------------------------------------------------------

// One row of the layout table: pages per sheet side, sheet orientation for a
// portrait and for a landscape document, columns and rows on a landscape
// sheet, columns and rows on a portrait sheet.
enum {
  NUP_COL_CELLS = 0,
  NUP_COL_SHEET_FOR_PORTRAIT = 1,
  NUP_COL_SHEET_FOR_LANDSCAPE = 2,
  NUP_COL_COLUMNS_LANDSCAPE = 3,
  NUP_COL_ROWS_LANDSCAPE = 4,
  NUP_COL_COLUMNS_PORTRAIT = 5,
  NUP_COL_ROWS_PORTRAIT = 6,
};
#define NUP_LAYOUT_ROWS 7
#define NUP_ROW_BOOKLET 6
typedef int32_t NupLayoutRow[7];
extern const NupLayoutRow NupLayoutTable[NUP_LAYOUT_ROWS];

// The n-up index of the settings, 0..5 (0 for no n-up, for posters and for
// any value outside the table).
int Imp_GetNupIndex(const OEMDEV *pRecord);
// The booklet row when driver-made booklet printing is on, else the n-up row.
const int32_t *Imp_GetLayoutRow(PDEV *pPdev);
// Pages per sheet side of the layout row (1 for 1-up and posters).
int Imp_GetCellsPerSheet(PDEV *pPdev);
// n-up or driver-made booklet.
BOOL Imp_IsImposed(PDEV *pPdev);
// 1..3 tiles per side for a poster (nNup 7, 8, 9), else 0.
int Imp_GetPosterTiles(const OEMDEV *pRecord);

// For 2-up, 6-up and booklets the page lies across the sheet: the document
// orientation turned; otherwise nOrientation.
int Imp_GetPlacementOrientation(PDEV *pPdev);
// The page geometry of the paper printed on (the output paper).
void Imp_GetOutputPageGeometry(PageGeometry *pGeometry, const JobSettings *pSettings, int nOrientation);

// ---- cells ----------------------------------------------------------------------

int Imp_ComputeCellGrid(PDEV *pPdev, const JobSettings *pSettings);
int Imp_SetupCell(PDEV *pPdev, const JobSettings *pSettings, int nCounter);
int Imp_WriteCellTransform(PDEV *pPdev, const JobSettings *pSettings, int nCounter);
int Imp_SetCellOrigin(PDEV *pPdev, int nCounter);
// The border of the cell of page nCounter - 1.
int Imp_DrawCellBorder(PDEV *pPdev, const JobSettings *pSettings, int nCounter);
// Applies the snapshot to an all-zero settings record and asks whether its
// binding means long-edge duplex for the orientation.
int Imp_IsSnapshotDuplexVertical(int nOrientation, const PageSettingsSnapshot *pSnapshot);

// ---- placement of a page ------------------------------------------------------------

int Imp_GetBindingOffset(PDEV *pPdev, const OEMDEV *pRecord, int32_t *px, int32_t *py);
int Imp_GetImageShiftOffset(PDEV *pPdev, const OEMDEV *pRecord, int32_t *px, int32_t *py);
int Imp_GetPageOffsets(PDEV *pPdev, int nCounter, int32_t *pBindX, int32_t *pBindY, int32_t *pShiftX,
                       int32_t *pShiftY);
int32_t Imp_GetBindingShrinkScale(PDEV *pPdev);
int Imp_GetBindingShrinkOffset(PDEV *pPdev, int32_t *px, int32_t *py);
int32_t Imp_GetAutoFitScale(PDEV *pPdev, int32_t *px, int32_t *py);
// Size and margins (left, top, right, bottom) of a paper id in 0.1 mm; 0 when
// the id is not known.
int Imp_GetPaperSizeAndMargins(PDEV *pPdev, int nPaperId, void *pReserved, SIZE *pSize, RECT *pMargins);
int Imp_GetReductionPercent(PDEV *pPdev);
void Imp_GetFittedPageBox(PDEV *pPdev, int32_t *px, int32_t *py, int32_t *pWidth, int32_t *pHeight);
int Imp_SetPageOriginForPage(PDEV *pPdev, int nCounter);
void Imp_WritePageTransform(PDEV *pPdev, int nCounter);
// One tile (column nColumn, row nRow) of a poster page held in the stream
// pszStream, nTiles tiles per side.
void Imp_WritePosterTile(PDEV *pPdev, const char *pszStream, int nTiles, int nColumn, int nRow);
void Imp_DrawPosterMarginLine(PDEV *pPdev, int32_t x, int32_t y, int32_t nWidth, int32_t nHeight);

// ---- helpers shared by the layout and the replay ---------------------------------------

// PushGS, PopGS, SetPageDefaultCTM.
void Xl_WritePushGS(PDEV *pPdev);
void Xl_WritePopGS(PDEV *pPdev);
void Xl_WriteSetPageDefaultCTM(PDEV *pPdev);
