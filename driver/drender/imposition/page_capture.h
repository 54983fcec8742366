// Capture and replay of a whole job: while a job that needs its pages
// reordered, filtered, repeated or overlaid runs, its output (job header,
// pages, trailer) is kept in page stores; at the end of the document it is
// played to the spooler in its final order.
//
// User streams carry what is played more than once: the overlay form
// ("O%d"), a repeated page ("P%d": poster tiles, transparency copies) and
// the application's tab content ("TABPROC").
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "imposition/page_snapshot.h"

struct PDEV;
struct PageEntry;
struct PageStore;

#define IMP_REPLAY_BUFFER_SIZE 65536u

// The framing list gets the capture store's content as a header (1) or
// trailer (2) piece, moved into the job store; the capture store is emptied.
void Imp_StoreFramingPiece(PDEV *pPdev, int nKind);
// Page end while capturing: the page is stored (or dropped when blank-page
// suppression finds it empty) and the side counter advanced.
void Imp_StoreCapturedPage(PDEV *pPdev);
void Imp_AdvanceSideCounter(PDEV *pPdev);
// (The tab stream, Imp_AppendCaptureToLastPage, Imp_SetStoredPageTabFlag and
// Imp_DefineStream are declared in tab_stream.h.)

// The replay of a captured job. 0 when it stopped before the trailer.
int Imp_ReplayJob(PDEV *pPdev);
int Imp_ReplayBody(PDEV *pPdev, BYTE *pBuffer, void *pReserved, int nCopies, int nPages, int nFirst, int nEnd,
                   PageSettingsSnapshot *pCoverSnapshot);
int Imp_ReplayPageRun(PDEV *pPdev, BYTE *pBuffer, void *pReserved, int nCopies, int nFirst, int nEnd);
// The entry's bytes to the destination store, or straight to the spool
// output without one. 0 without a store, for length 0 and on a failed read.
int Imp_ReplayEntry(PDEV *pPdev, const PageEntry *pEntry, BYTE *pBuffer, void *pReserved, PageStore *pDest);
// Whether the replay's sheets of the current settings may be recorded for
// their uncollated copies (page_begin.h): the stored pages remove the fonts
// they download, and the pages are not played through a page stream (poster
// tiles, transparencies: a repeated sheet would use the stream after its
// removal, and those sheets make their copies themselves).
BOOL Imp_ReplayRecordsSheetCopies(PDEV *pPdev);
// StreamName, RemoveStream.
void Imp_RemoveStream(PDEV *pPdev, const char *pszName);
void Imp_ApplyOverlayIfDue(PDEV *pPdev);
void Imp_ExecOverlayStream(PDEV *pPdev);

// Applies a stored page's snapshot to the job's settings, and with
// bGeometry recomputes the document geometry.
void Imp_ApplySnapshot(PDEV *pPdev, const PageSettingsSnapshot *pSnapshot, BOOL bGeometry);
// Applies the entry's snapshot and tells whether its page may share the sheet
// side of the page before: same paper, tray, duplex, binding flip group and
// layout. A paper difference also sets the settings-changed flag.
BOOL Imp_ApplyAndTestSharing(PDEV *pPdev, const PageEntry *pEntry);
// A blank sheet side: BeginPage for the snapshot directly followed by
// EndPage with the copies.
void Imp_WriteBlankSide(PDEV *pPdev, const PageSettingsSnapshot *pSnapshot, int nCopies);

// Booklet, cover and separator sheets of the replay.
int Imp_PrintSeparatorSheet(PDEV *pPdev, int nCopies, void *pReserved, BOOL bEnd);
int Imp_ReplayFrontCover(PDEV *pPdev, BYTE *pBuffer, void *pReserved, int nCopies, void *pReserved2, int nCovers);
int Imp_ReplayBackCover(PDEV *pPdev, BYTE *pBuffer, void *pReserved, int nCopies, int nPages, int nBackMode,
                        void *pReserved2, int nFirstBack);
int Imp_ReplayBookletCover(PDEV *pPdev, BYTE *pBuffer, void *pReserved, int nCopies, int nPages, int nBackMode,
                           int nCovers, int nFirstBack, PageSettingsSnapshot *pCoverSnapshot);
int Imp_ReplayBookletRun(PDEV *pPdev, BYTE *pBuffer, void *pReserved, int nCopies, int nPages, int nFirst, int nEnd,
                         const PageSettingsSnapshot *pCoverSnapshot);

// Overlay forms: the body of a form-creation job's first page written to the
// handed-over form file, and a stored form loaded into a store.
int Form_SaveCapturedForm(PDEV *pPdev, const PageEntry *pFirstPage);
int Form_LoadFormFile(PDEV *pPdev, PageStore *pStore);
