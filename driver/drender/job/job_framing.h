// The framing of a job's output: the PJL job header, the stream header line,
// BeginSession and OpenDataSource at the first page; BeginPage and EndPage
// around every page; CloseDataSource, EndSession and the PJL trailer at the
// end of the document.
#pragma once

struct PDEV;

// The job header, the stream header line, BeginSession and the data source;
// decides once per job whether it is captured.
void Xl_FrameJobStart(PDEV *pPdev);
// BeginPage with the page transform and the page's starting graphics state.
void Xl_FramePageStart(PDEV *pPdev);
// EndPage with the page's copy count, and the page-state reset.
void Xl_FramePageEnd(PDEV *pPdev);
// Closes an open sheet, CloseDataSource, EndSession and the PJL trailer, and
// clears what the job kept.
void Xl_FrameJobEnd(PDEV *pPdev);

// The state every page starts from (also the page-state reset escape).
void Xl_ResetPageState(PDEV *pPdev);
// Removes every downloaded font from the printer (also the purge escape).
void Xl_PurgeDownloadedFonts(PDEV *pPdev);

// The copy count that closes a page: 1 when the job collates, else nCopies.
unsigned Xl_PageCopyCount(const PDEV *pPdev);

// The page transform of a 1-up page (imposition).
void Imp_WritePageTransform(PDEV *pPdev, int nCellCounter);
