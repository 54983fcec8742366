// The paper view: the picture of the printed sheet that the document pages
// show in their preview control, with its caption, page-order numbers,
// watermark and finishing marks; and the paper names and sizes it shows.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#include "device_model.h"
#include "oemdev.h"
#include "page_context.h"

#define PAPER_NAME_CCH 260
#define DECIMAL_TEXT_CCH 64

// Draws the whole picture into the item rectangle (which starts at 0, 0):
// the snapshot record while a sub-dialog is open (bSnapshot), else the
// working record, with the page work area's preview override slots applied
// for the time of drawing. The record is left byte for byte as it was.
void Page_DrawPaperView(HDC hdc, const RECT *pItem, PageContext *pPage, int bSnapshot);

// The display name of a paper id (pszName has PAPER_NAME_CCH units). Custom
// ids (512..522, or bit 0x1000) come from the page's document paper list with
// the entry's unit; others from the model's rows: kind 1 the document row's
// caption, 2 the output row's name, 3 the output row's caption, any other
// kind the document row's name. *pbyUnit (may be null): the record's unit
// byte of that side, or the custom entry's; nonzero means inches. An id no
// list holds gives an empty name.
void Page_GetPaperSizeName(int nPaperId, PageContext *pPage, LPWSTR pszName, int nKind, BYTE *pbyUnit);

// value / divisor as "%d", then "." and the remainder with as many digits as
// the divisor has zeros, trailing zeros removed (2159, 10: "215.9"; 2100,
// 10: "210"; 8500, 1000: "8.5"). A divisor below 2 gives the integer part.
// pszOut has DECIMAL_TEXT_CCH units.
void Page_FormatDecimal(int nValue, int nDivisor, LPWSTR pszOut);

// Width and length in 0.1 mm of a paper id of the document side or the
// output side (bOutput). 0 (nothing filled) when the page's list of that
// side is missing or empty, or a model paper has no row; 1 otherwise, with a
// custom id missing from the list leaving the outputs as they are.
int Page_GetListPaperSize(PageContext *pPage, const OEMDEV *pRecord, int nPaperId, BOOL bOutput, int32_t *pnWidth,
                          int32_t *pnLength);

// What the steps of the paper view share.
struct PaperViewState {
  HDC hdc;              // the memory context drawn into
  HDC hTarget;          // the target context (for its resolution)
  PageContext *pPage;
  OEMDEV *pRecord;      // the record drawn, overrides applied
  const DeviceModel *pModel;
  RECT S;               // the item rectangle inset by 2
  RECT B;               // the sheet picture
  RECT P;               // the printable face of the sheet
  RECT Q;               // the frame rectangle
  int L;                // 1 landscape sheet, 0 portrait
  int k;                // n-up index (nNup with n-up on and no poster, else 0)
  BOOL bBooklet;        // nDuplex 3
  BOOL bBookletPrint;   // the model's BookletPrint feature
  BOOL bRotated;        // the combination turns the pages
};

// 1 for a poster (n-up on with nNup 7, 8 or 9).
BOOL Page_IsPosterRecord(const OEMDEV *pRecord);

// The steps kept in files of their own.
// The combination or booklet numbering into Q; FALSE when it draws nothing.
BOOL Page_DrawSplitNumbers(const PaperViewState &v);
// The plain page-order numbering into Q.
void Page_DrawPlainNumbers(const PaperViewState &v);
// The watermark text into Q; bStandAlone: the printer interface's own sheet.
void Page_DrawPaperWatermark(const PaperViewState &v, BOOL bStandAlone);
// The finishing marks: overlay (step 4), booklet edge (8), binding, punch and
// staples (9), duplex binding side (10), booklet finishing icon (11).
void Page_DrawOverlayMark(const PaperViewState &v);
void Page_DrawBookletEdgeMark(const PaperViewState &v);
void Page_DrawFinishingMarks(const PaperViewState &v);
void Page_DrawDuplexSideMark(const PaperViewState &v);
void Page_DrawBookletIcon(const PaperViewState &v);
// The caption: paper names and sizes, arrow, copies.
void Page_DrawPaperCaption(const PaperViewState &v);
