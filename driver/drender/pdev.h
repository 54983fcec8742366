// The device record (PDEV): everything the rendering library keeps for one
// printer device context, from DrvEnablePDEV to DrvDisablePDEV, and the
// enable, disable, surface and page-geometry operations on it.
//
// The record also travels whole, as a byte image, to the printer interface
// library, which reads it at fixed byte positions: the signature at 0, the
// size at 4, the job settings at 8, the spooler job id at 17,224, the page
// geometry at 17,308, the imposition cell counter at 26,432, the side counter
// at 26,700, the overlay form file handle at 26,832 and the second signature
// at 27,824. Those positions are checked below; every other byte is the
// library's own business. Groups of fields whose code is not written yet are
// kept as named reserved areas of their size.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>
#include <win/winddi.h>

#include "escape_codes.h"
#include "oemdev.h"
#include "imposition/page_snapshot.h"

// The signatures, the size and the fixed byte positions of the record image
// (PDEV_SIGNATURE, PDEV_SIZE, PDEV_*_OFFSET) are in escape_codes.h, shared
// with the printer interface that reads the image.

// Fixed configuration of every record (written at enable, never changed).
#define PDEV_OUTPUT_LIMIT 512          // bytes collected before a spooler write
#define PDEV_SURFACE_DEVICE 2          // one device-managed surface (1: bitmap surface, not used)
#define PDEV_COLOR_RGB24 2             // RGB palette, 24 bits per pixel
#define PDEV_RENDER_FLAGS 0x49         // bit 3: open the device-font library; bit 6: DrvStretchBltROP
#define PDEV_BLIT_FLAGS 0x2002         // bits 1 and 13: the blit hooks
#define PDEV_DRAW_SWITCH 0x73FF3       // bit 16 DrvBitBlt, 17 DrvLineTo, 18 the path hooks
#define PDEV_RENDER_OPEN_FONT_LIBRARY 0x08
#define PDEV_MAX_BANDS 128
#define PDEV_BAND_ENTRIES (PDEV_MAX_BANDS + 1)
#define PDEV_OUTPUT_BLOCK_SIZE 65536   // the output buffer's block: (limit + 66,559) rounded down to 64 KB

// Job-state flags (PDEV dwJobState).
#define JOB_STATE_STARTED 0x01        // the job header has been written for this document
#define JOB_STATE_PAGE_OPEN 0x02
#define JOB_STATE_DATA_WRITTEN 0x04   // data went to the spooler (or was dropped: output suppressed)
#define JOB_STATE_STOP_WRITING 0x08   // a spooler write failed or the document was aborted
#define JOB_STATE_PAGE_ENDED 0x10
#define JOB_STATE_WRITE_FAILED 0x20   // a spooler write failed: the document has failed (dwSpoolError)

// Phases of Pdev_ResetState.
#define PDEV_PHASE_ENABLE 1
#define PDEV_PHASE_DISABLE 2
#define PDEV_PHASE_SURFACE_ENABLE 5
#define PDEV_PHASE_SURFACE_DISABLE 6

// Layout classes of the surface (PdevSurfaceLayout nLayoutClass).
#define PDEV_LAYOUT_PORTRAIT 17
#define PDEV_LAYOUT_LANDSCAPE_270 18
#define PDEV_LAYOUT_LANDSCAPE 34

// The current page's sizes and margins (Pdev_ComputePageGeometry).
struct PageGeometry {
  int32_t nPaperWidthMM;       // paper width in the page's orientation, 0.1 mm
  int32_t nPaperHeightMM;      // paper height, 0.1 mm
  int32_t nPrintableWidthMM;   // paper width less the settings' side margins, 0.1 mm
  int32_t nPrintableHeightMM;  // paper height less the settings' top and bottom margins, 0.1 mm
  int32_t nPaperWidth;         // pixels
  int32_t nPaperHeight;
  int32_t nPrintableWidth;     // paper width less the device's left and right margins, pixels
  int32_t nPrintableHeight;
  int32_t nLeftMargin;         // pixels
  int32_t nTopMargin;
};
static_assert(sizeof(PageGeometry) == 40 && offsetof(PageGeometry, nPrintableWidth) == 24);

// How the drawing surface is cut into bands.
struct PdevSurfaceLayout {
  int32_t nMinBands;      // 1
  int32_t nMaxBands;      // 1 (never above PDEV_MAX_BANDS)
  int32_t nBytesPerGroup; // 4
  int32_t nBandGranule;   // 1
  int32_t nLayoutClass;   // PDEV_LAYOUT_*
  int32_t bForceBanding;  // 0
};
static_assert(sizeof(PdevSurfaceLayout) == 24);

// One band of the surface.
struct PdevBand {
  int32_t x;             // origin
  int32_t y;
  int32_t Extent[5];     // band extent
  uint32_t dwFlags;      // PDEV_BAND_DRAWN
};
static_assert(sizeof(PdevBand) == 32);
#define PDEV_BAND_DRAWN 0x01

// The downloaded-font list: the fonts defined on the printer for the current
// page, with the character codes each holds.
struct DownloadedFont;
struct DownloadedFontList {
  DownloadedFont *pEntries;  // room for 20 at the start of a page
  uint16_t nCount;           // entries in use, at most 200
  uint16_t nNext;            // slot the next new font takes
  int16_t nCurrent;          // entry in use, -1 for none
  int16_t nCurrentVariant;   // variant of that entry in use, -1 for none
};
static_assert(sizeof(DownloadedFontList) == 16);

struct PageStore;
struct DeviceFontEntry;
struct ClipPathRecord;

// What the brush, pen and clip selection of the drawing hooks remember
// between calls.
struct DrawDeviceState {
  // The most recently realized brush: its pattern id and two colours, and
  // whether they differ from the brush realized before it.
  int16_t nPatternId;
  int16_t nDefinedHatch;       // hatch code whose pattern the current pattern id holds (with 0x100 when
                               // defined with a white background for transparency); 0 none
  int32_t bPatternChanged;
  uint32_t crColor1;
  uint32_t crColor2;
  // The last clip object: its unique id, its complexity, fill complexity,
  // mode and options bytes, and its bounds when it was a rectangle.
  ULONG nClipId;
  BYTE ClipKind[4];
  RECTL rclClip;
  // The copy of the last complex clip path, one entry a path record.
  int32_t nClipPathRecords;
  ClipPathRecord *pClipPath;
};
static_assert(sizeof(DrawDeviceState) == 56);
struct CommandTemplateEntry;
struct PageEntry;

// The cell grid of an imposed sheet side and the sheet state taken at its
// first cell (imposition layout), with the capture bookkeeping flags.
#define IMP_MAX_CELLS 16
struct ImpositionState {
  int32_t nCellWidth;              // pixels
  int32_t nCellHeight;
  int32_t nScaledWidth;            // the page scaled into a cell, pixels
  int32_t nScaledHeight;
  int32_t nCenterX;                // centring offsets within a cell
  int32_t nCenterY;
  int32_t CellOrigin[IMP_MAX_CELLS][2];
  uint8_t Order[IMP_MAX_CELLS];    // the cell that the k-th page of a sheet side takes
  uint8_t nCells;                  // pages per sheet side of the order above
  // Sheet state.
  uint8_t nSheetOrientation;
  uint8_t bSheetRotate180;
  uint8_t nSheetBinding;
  uint8_t bSheetBinding;
  uint8_t bSheetImgShift;
  uint8_t nSheetBindingMode;
  uint8_t bSheetStateTaken;        // the binding and image-shift values below are set
  int16_t nSheetBindingUp;
  int16_t nSheetBindingDown;
  int16_t nSheetImgShift[4];       // front x, front y, back x, back y
  // Capture bookkeeping.
  uint8_t bFontPurge;              // remove downloaded fonts at every captured page end
  uint8_t bHeaderPresent;          // the first framing entry is the job header piece
  uint8_t bOverlayDefined;         // the overlay stream exists in the printer for this job
  uint8_t bReplayFailed;           // the captured job did not reach the spooler whole
};
static_assert(sizeof(ImpositionState) == 192 && offsetof(ImpositionState, Order) == 152);

// The pieces a capturing job has stored: the framing list (job header and
// trailer) and the page list, and the snapshot of the page being captured.
struct CaptureLists {
  PageEntry *pFraming;
  PageEntry *pPages;
  int32_t nFramingCount;
  int32_t nPageCount;
  PageSettingsSnapshot CurrentPage;
  BYTE reserved540[4];
};
static_assert(sizeof(CaptureLists) == 544);

// Sizes of the areas kept for groups whose code comes later.
#define PDEV_GSTATE_AREA_SIZE 4344     // graphics-state cache, page-content state of the writers
#define PDEV_CAPTURE_AREA_SIZE 212     // page entries, current-page snapshot and cell grid state
#define PDEV_PAGE_STATE_AREA_SIZE 48   // BeginPage state: copy side counter, last tray, media, duplex ...
#define PDEV_FONT_AREA_SIZE 952        // device-font area
#define PDEV_TAIL_AREA_SIZE 4856       // after the text output state

struct PDEV {
  // 1, 2: signature and size, checked by every hook (Pdev_IsValid).
  WORD wSignature;
  WORD wReserved2;
  DWORD dwSize;

  // 3, 4: the job's settings: DEVMODE, private settings record and the
  // printer-wide part; the printer interface replaces the OEMDEV and the
  // DevOption block by escape.
  JobSettings Settings;
  JobSettings *pSettings;

  // 5-8: taken from the settings at enable.
  int32_t nEnableOrientation;  // 1 portrait, 2 landscape
  int32_t nResoH;
  int32_t nResoV;
  int32_t nResoHV;
  int32_t nCopyCount;          // SETCOPYCOUNT replaces it
  int32_t nOutputLimitConfig;  // PDEV_OUTPUT_LIMIT
  int32_t nSurfaceKind;        // PDEV_SURFACE_DEVICE
  int32_t nColorFormat;        // PDEV_COLOR_RGB24
  DWORD dwRenderFlags;         // PDEV_RENDER_FLAGS
  DWORD dwBlitFlags;           // PDEV_BLIT_FLAGS
  DWORD dwDrawSwitch;          // PDEV_DRAW_SWITCH

  // 9-11: names and the spooler's job.
  WCHAR szPrinterName[260];
  WCHAR szDocName[260];        // set by DrvStartDoc
  BYTE reserved13172[4052];    // unused: keeps the spooler job id at its image position
  int32_t nJobId;              // spooler job id, set by DrvStartDoc
  BYTE reserved17228[80];      // unused: keeps the page geometry at its image position

  // 12-16: page geometry, surface layout, fonts and handles.
  PageGeometry Geometry;
  PdevSurfaceLayout Layout;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  int32_t cReportedFonts;      // device fonts reported to GDI: the device-font table's entries
  BYTE bReportedCaps;          // adds GCAPS_HORIZSTRIKE when set: never
  BYTE reserved17653[3];
  HANDLE hPrinter;
  HDEV hdev;                   // from DrvCompletePDEV
  HPALETTE hpalDefault;
  HSURF hsurf;
  HANDLE hFontModule;          // TAVLIN_F opened as a data module

  // 17-19: page counters, bands, resolution copies.
  int32_t nDocPages;           // pages since DrvStartDoc; 1 marks the first page of a job
  int32_t nDocPages2;          // a second count since DrvStartDoc
  int32_t nEnabledPages;       // pages since enable, never cleared
  PdevBand Bands[PDEV_BAND_ENTRIES];
  int32_t cBands;
  int32_t iBand;               // current band
  POINTL ptlBand;              // current band origin
  int32_t bBanding;            // the surface was marked as banded
  int32_t nGdiOrientation;     // copies of the enable orientation and resolutions
  int32_t nGdiResoH;
  int32_t nGdiResoV;
  int32_t nGdiResoHV;

  // 20, 21: output buffer and job state.
  BYTE *pOutputBlock;          // allocated with the surface
  BYTE *pOutputBuffer;         // the buffer inside the block
  int32_t nOutputLimit;
  int32_t nOutputFill;
  DWORD dwJobState;            // JOB_STATE_*

  // 22: built-in halftone and colour information, and colour adjustment.
  int32_t HalftoneInfo[DEVDMODE_HTINFO_COUNT];
  COLORADJUSTMENT ColorAdjust;

  // 23: graphics-state cache (its writers keep it equal to what the printer
  // has), then the downloaded-font list.
  BYTE GraphicsState[PDEV_GSTATE_AREA_SIZE];
  DownloadedFontList DownloadedFonts;

  // 24: page marks.
  DWORD dwPageContent;         // one bit per kind of mark written on the page
  int32_t bWatermarkMode;
  int32_t bClipBypass;
  DWORD dwPageMarks;           // 1 once a drawing hook has touched the page
  WORD wCellCounter;           // N-up cell counter
  WORD wReserved26434;
  int32_t bPageBegun;          // BeginPage written for the current sheet

  // 25: image compression.
  int32_t nImageCompression;
  int32_t nJpegSampling;
  int32_t nJpegQuality;

  // 26: capture and imposition state.
  int32_t bCaptureMode;
  int32_t bStoreReplay;
  DWORD dwSpoolError;          // the spooler's error of the failed write (JOB_STATE_WRITE_FAILED)
  PageStore *pCaptureStore;
  PageStore *pJobStore;
  int32_t nImpositionScaleX;   // cell scale, 1/10,000 %: 1,000,000 is 100 %
  int32_t nImpositionScaleY;
  ImpositionState Imposition;
  uint16_t wOverlayResolution;  // dpi of the overlay form loaded for the job (its header); 0 none
  BYTE reservedCapture[PDEV_CAPTURE_AREA_SIZE - sizeof(ImpositionState) - sizeof(uint16_t)];
  int32_t nSideCounter;        // printed sides so far in the job
  // BeginPage state: what the last page selected, so that MediaSource,
  // MediaType and the duplex mode are written only when they change, and the
  // counters of printed sides.
  int32_t nCopySideCounter;     // printed sides times the copies of each page
  int16_t nLastMediaSource;     // tray of the last page for which MediaSource was decided
  int16_t nLastMediaType;       // media type of the last page for which MediaType was decided
  uint8_t nLastPageDuplex;      // nDuplex of the last page (1 when it could not be printed duplex)
  uint8_t nLastWrittenDuplex;   // what SimplexPageMode or DuplexPageMode said last: 1 simplex, else 2 + mode + 2 for long edge
  int16_t nLastOrientation;     // nOrientation of the last page
  int16_t nLastPageCopies;      // copies of the last EndPage
  int16_t reserved26718;
  int32_t bSettingsChanged;     // this page's settings differ from the previous page's
  int32_t nSheetCopies;         // copies of the sheet being recorded (0: none is)
  void *pSheetRecord;           // the bytes of that sheet so far (spool_output.h), or null
  int32_t nPaperSideShift;      // 1 when the sheet on paper is a side further than the side counter says: a tab
                                // page printed on its own took a side of a two-sided sheet the counter leaves out
  BYTE reservedPageState[PDEV_PAGE_STATE_AREA_SIZE - 36];

  // 27: values the printer interface sends by escape.
  int16_t nPageOriginX;
  int16_t nPageOriginY;
  BYTE bJobHeaderWritten;
  BYTE reserved26757[3];
  int32_t nJobIdCopy;          // names the page stores when the spooler job id is 0
  int32_t nJobFlag;
  void *pChapterList;          // a GlobalAlloc block owned by the record
  int32_t bTabProcEnabled;
  int32_t bTabProcDefined;
  int32_t bSavedCaptureMode;
  int32_t bTabCaptureOpen;     // the tab stream is being captured: the saved values are in use
  PageStore *pSavedCaptureStore;
  char szJobIdText[27];
  BYTE bChapterListDetached;    // the chapter list in use is held by the job header alone
  int32_t bOutputSuppressed;
  HANDLE hFormFile;            // overlay form file, INVALID_HANDLE_VALUE for none
  char szDateStamp[9];
  BYTE bDeviceFontsPending;    // the device-font table's entries are still to be filled
  BYTE reserved26850[6];

  // 28: device fonts.
  DeviceFontEntry *pDeviceFonts;
  int32_t nDeviceFontCount;
  int32_t nDeviceFontTableSize;  // entries allocated in pDeviceFonts
  BYTE DeviceFontArea[PDEV_FONT_AREA_SIZE];

  // 29: second signature.
  WORD wSignature2;
  BYTE reserved27826[6];

  // 30: command-template tables and device text tables.
  CommandTemplateEntry *pBeginPageTemplates;
  CommandTemplateEntry *pStartCommandTemplates;
  CommandTemplateEntry *pEndCommandTemplates;
  CommandTemplateEntry *pColorSettingCommands;

  // 31: job header state, set while the header is written and read by the
  // placeholders and the page writer during the same job.
  int32_t nPageCopiesOverride;  // PageCopies of every page (1 when the printer collates the job's copies); 0 for none
  int16_t nInterimControl;      // interim control the Inp... placeholders read
  int16_t nInterimSkipped;      // interim controls skipped (kind 5)
  void *pChapterListInUse;      // the chapter list the Chapter placeholder reads, or null

  // 32: brush, pen and clip selection state of the drawing hooks.
  DrawDeviceState Draw;

  // 33: text output: the font of the last SetFont on the page and the
  // character download in progress.
  char szCurrentFontName[64];  // FontName of the last SetFont, zero-filled
  int32_t nLastFontId;         // font id of the last string drawn
  int32_t bCharOpen;           // a BeginChar is written and not yet closed by EndChar
  BYTE reservedTail[PDEV_TAIL_AREA_SIZE - sizeof(CaptureLists)];
  // 34: what a capturing job has stored so far.
  CaptureLists Capture;
};

// The image positions the printer interface reads.
static_assert(sizeof(PDEV) == PDEV_SIZE);
static_assert(offsetof(PDEV, wSignature) == 0 && offsetof(PDEV, dwSize) == 4);
static_assert(offsetof(PDEV, Settings) == PDEV_SETTINGS_OFFSET);
static_assert(offsetof(PDEV, Settings.DriverDM.OemDev) == PDEV_OEMDEV_OFFSET);
static_assert(offsetof(PDEV, Settings.DevDM) == PDEV_DEVDMODE_OFFSET);
static_assert(offsetof(PDEV, Settings.DevDM.Option) == PDEV_DEVOPTION_OFFSET);
static_assert(offsetof(PDEV, nJobId) == PDEV_JOBID_OFFSET);
static_assert(offsetof(PDEV, Geometry) == PDEV_GEOMETRY_OFFSET);
static_assert(offsetof(PDEV, Geometry.nPrintableWidth) == PDEV_PRINTABLE_WIDTH_OFFSET &&
              offsetof(PDEV, Geometry.nPrintableHeight) == PDEV_PRINTABLE_HEIGHT_OFFSET);
static_assert(sizeof(PDEV::szJobIdText) == JOB_ID_TEXT_SIZE && sizeof(PDEV::szDateStamp) == DATE_STAMP_SIZE);
static_assert(offsetof(PDEV, wCellCounter) == PDEV_CELL_COUNTER_OFFSET);
static_assert(offsetof(PDEV, nSideCounter) == PDEV_SIDE_COUNTER_OFFSET);
static_assert(offsetof(PDEV, hFormFile) == PDEV_FORM_FILE_OFFSET);
static_assert(offsetof(PDEV, wSignature2) == PDEV_SIGNATURE2_OFFSET);
// Where each group of the record starts.
static_assert(offsetof(PDEV, pSettings) == 12080 && offsetof(PDEV, nEnableOrientation) == 12088);
static_assert(offsetof(PDEV, nOutputLimitConfig) == 12108 && offsetof(PDEV, szPrinterName) == 12132);
static_assert(offsetof(PDEV, szDocName) == 12652 && offsetof(PDEV, reserved13172) == 13172);
static_assert(offsetof(PDEV, Layout) == 17348 && offsetof(PDEV, lfDefaultFont) == 17372);
static_assert(offsetof(PDEV, cReportedFonts) == 17648 && offsetof(PDEV, hPrinter) == 17656);
static_assert(offsetof(PDEV, nDocPages) == 17696 && offsetof(PDEV, Bands) == 17708);
static_assert(offsetof(PDEV, cBands) == 21836 && offsetof(PDEV, nGdiOrientation) == 21856);
static_assert(offsetof(PDEV, pOutputBlock) == 21872 && offsetof(PDEV, dwJobState) == 21896);
static_assert(offsetof(PDEV, HalftoneInfo) == 21900 && offsetof(PDEV, ColorAdjust) == 22032);
static_assert(offsetof(PDEV, GraphicsState) == 22056 && offsetof(PDEV, DownloadedFonts) == 26400);
static_assert(offsetof(PDEV, dwPageContent) == 26416 && offsetof(PDEV, nImageCompression) == 26440);
static_assert(offsetof(PDEV, bCaptureMode) == 26452 && offsetof(PDEV, pCaptureStore) == 26464);
static_assert(offsetof(PDEV, nImpositionScaleX) == 26480 && offsetof(PDEV, Imposition) == 26488);
static_assert(offsetof(PDEV, nCopySideCounter) == 26704 && offsetof(PDEV, nPageOriginX) == 26752);
static_assert(offsetof(PDEV, pChapterList) == 26768 && offsetof(PDEV, pSavedCaptureStore) == 26792);
static_assert(offsetof(PDEV, szJobIdText) == 26800 && offsetof(PDEV, bOutputSuppressed) == 26828);
static_assert(offsetof(PDEV, szDateStamp) == 26840 && offsetof(PDEV, pDeviceFonts) == 26856);
static_assert(offsetof(PDEV, DeviceFontArea) == 26872);
static_assert(offsetof(PDEV, pBeginPageTemplates) == 27832 && offsetof(PDEV, nPageCopiesOverride) == 27864);
static_assert(offsetof(PDEV, pChapterListInUse) == 27872 && offsetof(PDEV, Draw) == 27880);
static_assert(offsetof(PDEV, szCurrentFontName) == 27936 && offsetof(PDEV, reservedTail) == 28008);
static_assert(offsetof(PDEV, Capture) == PDEV_SIZE - 544);

// ---- enable and disable --------------------------------------------------------

// Fields taken from the settings at enable: orientation, resolutions, copy
// count and the fixed configuration words. TRUE.
BOOL Pdev_InitJobFields(PDEV *pPdev, const JobSettings *pSettings);

// The device: printer name, page geometry, surface layout, default fonts,
// handles, the device-font library (TAVLIN_F beside the printer driver,
// opened as a data module), the default palette and the built-in colour
// tables. FALSE when the driver's path, the font library or the palette
// cannot be had; what was taken is then still in the record (the caller
// gives it back).
BOOL Pdev_InitDevice(PDEV *pPdev, const JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

// The state resets of enable (phase 1), disable (2), surface enable (5) and
// surface disable (6). TRUE.
BOOL Pdev_ResetState(PDEV *pPdev, const JobSettings *pSettings, int nPhase);

// The image compression code, JPEG sampling code and JPEG quality of the
// record, from the settings' nCompressMode, nJpegSamplingRate and
// nJpegCompressRatio.
void Pdev_SetImageCompression(PDEV *pPdev, const JobSettings *pSettings);

// Gives back what an enable or a disable holds besides the record itself:
// the device-font table, the default palette, the device-font module, the
// chapter lists and an open tab-stream capture.
void Pdev_FreeDeviceResources(PDEV *pPdev);

// ---- page geometry ---------------------------------------------------------------

// The page's sizes and margins for the settings' paper in an orientation (1
// portrait, any other value landscape), with the device margins of the
// model's paper row (or the default margins) at the settings' resolution.
void Pdev_ComputePageGeometry(PageGeometry *pGeometry, const JobSettings *pSettings, int nOrientation);

// What of the settings the page geometry is computed from: the paper id and
// size, the margins, the resolutions and the landscape rotation.
struct PageGeometryInput {
  int16_t nPaperSize;
  OdmSize16 sizPaper;
  OdmRect16 rcMargin;
  int32_t nResoH, nResoV;
  uint8_t bLandscape270;
};
PageGeometryInput Pdev_PageGeometryInputOf(const OEMDEV &record);
// Pdev_ComputePageGeometry from those values.
void Pdev_ComputePageGeometryFrom(PageGeometry *pGeometry, const PageGeometryInput &in, int nOrientation);

// The device's default margins in pixels (left, top, right, bottom) at a
// resolution: the model's user-paper area of that resolution, else its
// user-paper margins converted.
void Pdev_GetDefaultMargins(int32_t *pMargins, int32_t nResolution);

// A length in 0.1 mm in pixels at a resolution.
int32_t Pdev_MMToPixels(int32_t nLength, int32_t nResolution);

// ---- what GDI is told -----------------------------------------------------------

// Clear cbDest bytes of the destination, then copy at most the record's
// 320-byte GDIINFO (312-byte DEVINFO) into it.
void Pdev_FillGdiInfo(void *pDest, ULONG cbDest, PDEV *pPdev);
void Pdev_FillDevInfo(void *pDest, ULONG cbDest, PDEV *pPdev);

// ---- surface ---------------------------------------------------------------------

// The drawing surface, associated with GDI's device, and the output buffer.
// FALSE (with ERROR_NOT_ENOUGH_MEMORY) when either cannot be had; nothing this
// call made is then left.
BOOL Pdev_CreateSurface(PDEV *pPdev);

// The band layout for nBands bands (1 with the fixed configuration) and the
// surface size it needs.
void Pdev_ComputeBands(PDEV *pPdev, int32_t nBands, SIZEL *pSize);

// Deletes the surface and drops the output buffer with whatever is in it.
void Pdev_DestroySurface(PDEV *pPdev);
