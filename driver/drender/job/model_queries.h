// The questions the rendering library asks its device model about a job:
// which finishing features the driver performs itself, whether a page may be
// printed on both sides, where automatic binding lies, which paper, size and
// margins the output has, what an input tray is set to hold, and how wide the
// selected machine prints. The settings are only read; only
// Dev_ApplyMachinePrintableWidth writes the model.
//
// Operations taking a device record read the job's settings in it and the
// library's shared model (g_Drender.pModel); those taking a model read that
// model. Every out argument may be null; the outputs given are cleared first.
#pragma once

#include <initializer_list>

#include <win/windows.h>

#include "devdmode.h"
#include "device_model.h"
#include "drender.h"
#include "oemdev.h"
#include "imposition/page_snapshot.h"

// Flags of Dev_GetModelFlag.
#define DEV_FLAG_BOOKLET_PRINT 0
#define DEV_FLAG_IMAGE_SHIFT_PRINT 1
#define DEV_FLAG_FCOVER_PRINT 2
#define DEV_FLAG_BCOVER_PRINT 3
#define DEV_FLAG_OHP_PRINT 4
#define DEV_FLAG_SEPARATE_PAGE_BY_DRIVER 5
#define DEV_FLAG_ACCOUNT_TRACK_SETTING 6
#define DEV_FLAG_MULTI_DEPARTMENT_MNG 7
#define DEV_FLAG_SEPARATE_PAGE_PRINT 8

#define DEV_PAPER_NAME_SIZE 32    // a paper row's key
#define DEV_PAPER_TEXT_SIZE 128   // a paper row's device text (the media name BeginPage sends)
#define DEV_PRINTER_NAME_CCH 260  // Reg_GetPrinterName's buffer

// Size, margins and the row's pixel tables of a paper as it is printed.
// Lengths in 0.1 mm.
struct PaperGeometry {
  int32_t nWidth;
  int32_t nLength;
  int32_t Margins[4];   // left, top, right, bottom
  int32_t Areas[6][5];  // {resolution, left, top, right, bottom margin in pixels}
  int32_t Extents[4];
  int32_t bMargins;
  int32_t bAreas;
  int32_t bExtents;
};
static_assert(sizeof(PaperGeometry) == 172);

// The settings record of a device record's job.
const OEMDEV *Dev_GetJobRecord(const PDEV *pDevice);

// The model flag of an index (DEV_FLAG_*) of the library's model; 1 for any
// other index, 0 without a model.
int Dev_GetModelFlag(int nIndex);

// Driver-made booklet: nDuplex 3 and the model's BookletPrint.
int Dev_IsBookletOn(const PDEV *pDevice);
// An n-up index other than 0, or a driver-made booklet.
int Dev_IsImposed(const PDEV *pDevice);
int Dev_IsOhpInterleaveOn(const PDEV *pDevice);
int Dev_IsSeparatorPageOn(const PDEV *pDevice);
int Dev_IsFrontCoverOn(const PDEV *pDevice);
int Dev_IsBackCoverOn(const PDEV *pDevice);

// 1 when the page of the snapshot may be printed two-sided under the duplex
// limits that the model's Dlg_ColorSetting type selects: its output paper
// (the document paper for output sizes 356 and 357) and its media type.
int Dev_PageFitsDuplex(const PDEV *pDevice, const PageSettingsSnapshot *pSnapshot);

// The automatic binding edge, 15 (left) or 17 (top), of a paper for an
// orientation; the orientation is turned first when the record's bLayout is
// set.
int Dev_ResolveAutoBindingPosition(const DeviceModel *pModel, int nPaperId, int nOrientation, const OEMDEV *pRecord);
// 1 when the record's binding means long-edge duplex for the orientation.
int Dev_IsDuplexVertical(const DeviceModel *pModel, int nOrientation, const OEMDEV *pRecord);
// 1 when the print position may be set on the effective output paper of the
// library's model: user-defined, custom and form papers, rows that allow it
// and papers the model does not list.
int Dev_PaperAllowsPrintPosition(int nPaperSize, int nOutPaperSize);

// The paper of a special layout (a booklet the printer imposes, the
// combination layout or adhesive binding) for a paper id: the paper row's
// counterpart, or for user-defined, custom and form papers the user-defined
// row with the halved size (width = length / 2, length = width) of the
// output sizes (bOutput) or of the document sizes. 0 when a listed paper has
// no valid counterpart or the id is not listed.
int Dev_GetSpecialLayoutEntry(const DeviceModel *pModel, int nPaperId, BOOL bOutput, const OEMDEV *pRecord,
                              char *pszName, int32_t *pnId, PaperGeometry *pGeometry, char *pszText);
// The special layout's paper for the record's effective paper; 0 when no
// special layout applies.
int Dev_GetSpecialLayoutPaper(const DeviceModel *pModel, const OEMDEV *pRecord, char *pszName, int32_t *pnId,
                              PaperGeometry *pGeometry, char *pszText);
// The output paper's size and margins (0.1 mm); 0 when its paper row is not
// in the model.
int Dev_GetOutputPaperGeometry(const DeviceModel *pModel, const OEMDEV *pRecord, SIZE *pSize, RECT *pMargins);
// The output paper's row key, id, geometry and device text; 0 when its
// paper is not in the model.
int Dev_GetOutputPaperEntry(const DeviceModel *pModel, const OEMDEV *pRecord, char *pszName, int32_t *pnId,
                            PaperGeometry *pGeometry, char *pszText);
// 1 when a document paper printed "same as paper size" has no sheet of its
// own and goes on the model's default paper: a standard code (no spooler
// form, no custom paper) that neither the output sizes nor the model's papers
// carry. A paper the model lists prints on itself, unscaled.
int Dev_IsSpecialOutputSize(const DeviceModel *pModel, int nPaperId);
// 1 when the output is the document paper: output 358, or 356 and 357 without
// a special layout.
int Dev_IsOutputSameAsDocument(const DeviceModel *pModel, const OEMDEV *pRecord);
// Dev_GetOutputPaperEntry of the job's settings with a page's snapshot applied.
int Dev_GetSnapshotPaperEntry(const DeviceModel *pModel, const PDEV *pDevice, const PageSettingsSnapshot *pSnapshot,
                              char *pszName, int32_t *pnId, PaperGeometry *pGeometry);

// What the record sets for an input tray (0x7FFF: the record's
// nDefaultSource): the automatic tray's PTInfoAuto value, else the first
// PTInfoEach entry of the tray; 0 when no entry names the tray.
int Dev_GetTrayPaperWeight(const DeviceModel *pModel, int nTrayId, const OEMDEV *pRecord);
int Dev_GetTrayPaperColor(const DeviceModel *pModel, int nTrayId, const OEMDEV *pRecord);
int Dev_GetTrayPrePunched(const DeviceModel *pModel, int nTrayId, const OEMDEV *pRecord);
// The model's media-type row of the document tray's media type (the tray's
// own with MediaTypeDetail, else nMediaType) into *pnIndex; a media type the
// list does not hold, or a tray without one, gives the default media type's
// row (Dev_FindRowOrDefault). 0 without a media-type list.
int Dev_FindTrayMediaRow(const DeviceModel *pModel, const OEMDEV *pRecord, int *pnIndex);

// The row of a model list with a value, for the job header: a value the list
// does not hold stands for the setting's default nDefault, and a list that
// lacks that too gives its first row; so a setting out of its list still
// reaches the printer. The rows end at an empty key, with bZeroEnds also at
// the first row of value 0. Null for an empty list.
template <typename Row>
const Row *Dev_FindRowOrDefault(const Row *pList, int nValue, int nDefault, bool bZeroEnds = false) {
  auto ends = [bZeroEnds](const Row *p) { return !p->szKey[0] || (bZeroEnds && p->nValue == 0); };
  if (pList == nullptr || ends(pList)) return nullptr;
  for (int v : {nValue, nDefault})
    for (const Row *p = pList; !ends(p); ++p)
      if (p->nValue == v) return p;
  return pList;
}

// The printer's name (PRINTER_INFO_1): at most 259 characters and a
// terminator in DEV_PRINTER_NAME_CCH units; 0 when it cannot be read.
BOOL Reg_GetPrinterName(HANDLE hPrinter, LPWSTR pszName);

// Sets the library model's PrintableWidth from the MachineInfo row of the
// machine that the block's "OpMachine" option selects. Nothing changes when
// the option table, the option, the machine row or its entry is missing.
// The second argument is not read.
void Dev_ApplyMachinePrintableWidth(const DevOption *pDevOption, void *pReserved);
