// The "TABPROC" user stream: the application's tab content captured between
// ESC_BEGINTABPROC and ESC_ENDTABPROC, defined on the printer as a PCL XL
// user stream and printed as a page of its own; and the stored-page
// operations of the escapes.
#pragma once

#include <cstdint>

#include <win/windows.h>

struct PDEV;
struct PageEntry;

#define TAB_STREAM_NAME "TABPROC"

// Starts capturing the tab content: removes the downloaded fonts, writes
// PushGS, resets the page state, saves the capture flag and store, and
// switches capture on into a new memory store named by the job's store
// identifier; TABPROC defined := 1. When the store cannot be created the
// following bytes go to the spooler. A capture already open goes on in its
// store (the saved values are kept).
//
// (The per-page reset and the removal of the downloaded fonts that these
// use are the job framing's, job_framing.h.)
void Imp_BeginTabStream(PDEV *pPdev);

// Ends the capture: removes the downloaded fonts, restores the saved capture
// flag and store, defines "TABPROC" from the whole tab store through
// WriteOutput, writes PopGS, resets the page state and frees the tab store.
// Nothing happens when no tab capture is open.
void Imp_EndTabStream(PDEV *pPdev);

// Drops an open tab capture without defining the stream (the record goes
// away): the tab store is freed and the saved capture flag and store are
// back in place.
void Imp_DiscardTabStream(PDEV *pPdev);

// Defines a user stream from a stored piece, through WriteOutput: the name
// (ubyte_array, StreamName), BeginStream; uint32 16 + length,
// StreamDataLength, ReadStream; the data length in its long form and the
// 16-byte stream header ") HP-PCL XL;2;1\n"; the piece's bytes, read in
// steps of at most 65,536 bytes through pBuffer (65,536 bytes); EndStream.
// 0 when the entry has no store (nothing is written) or a read fails (the
// stream is left unfinished).
int Imp_DefineStream(PDEV *pPdev, const PageEntry *pEntry, const char *pszName, BYTE *pBuffer);

// Prints the tab stream as a page of its own: with the clip bypass set,
// BeginPage for the current settings, the drawing state cleared, the
// downloaded fonts removed, ExecStream "TABPROC", EndPage with the page copy
// count and the page state reset; the side counter is left as it was, the
// side the page took on paper is kept apart (Xl_IsBackSideNext).
void Imp_PrintTabStreamPage(PDEV *pPdev);

// Appends what the capture store holds to the last stored page.
void Imp_AppendCaptureToLastPage(PDEV *pPdev);

// The tab-stream flag of stored page nPage (counted from 0) := value, when
// nPage is below the number of stored pages; otherwise nothing.
void Imp_SetStoredPageTabFlag(PDEV *pPdev, uint32_t nPage, BYTE value);
