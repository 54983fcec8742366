// One spooler reply (printer, job or driver information) read into a block
// of its own, with a single call whenever the reply fits the first block.
#pragma once

#include <cstring>

#include <win/windows.h>

// Runs query(pBuffer, cbBuffer, &cbNeeded) - a GetPrinterW, GetJobW or
// GetPrinterDriverW call - into a LocalAlloc block of cbFirst bytes; when the
// reply needs more (ERROR_INSUFFICIENT_BUFFER) it runs once more into a block
// of the size that call asked for. The block returned holds the reply and
// zeros behind it to its end: the call writes the reply, so only the room it
// leaves is cleared, not the whole block before the call. Each call is a
// whole read of the spooler's state, so the reply taken is always one call's;
// the last error is left as the usual size query and read leave it.
// Returns the block (LocalFree) with the reply's size in *pcbReply, or null
// when the query fails, a block cannot be had or the reply is shorter than
// cbFixed (the record the caller reads at its start).
template <typename Query>
BYTE *Spl_QueryBlock(Query query, DWORD cbFixed, DWORD cbFirst, DWORD *pcbReply) {
  DWORD cbBlock = cbFirst > cbFixed ? cbFirst : cbFixed;
  for (int nCall = 0; nCall < 2; ++nCall) {
    auto *pBlock = static_cast<BYTE *>(LocalAlloc(LMEM_FIXED, cbBlock));
    if (!pBlock) return nullptr;
    DWORD cbNeeded = 0;
    if (query(pBlock, cbBlock, &cbNeeded)) {
      // The last error stays as a size query followed by the read leaves it.
      if (nCall == 0) SetLastError(ERROR_INSUFFICIENT_BUFFER);
      if (cbNeeded >= cbFixed && cbNeeded <= cbBlock) {
        memset(pBlock + cbNeeded, 0, cbBlock - cbNeeded);
        if (pcbReply) *pcbReply = cbNeeded;
        return pBlock;
      }
      LocalFree(pBlock);
      return nullptr;
    }
    const DWORD dwError = GetLastError();
    LocalFree(pBlock);
    if (dwError != ERROR_INSUFFICIENT_BUFFER || cbNeeded <= cbBlock) return nullptr;
    cbBlock = cbNeeded;
  }
  return nullptr;
}

// First block sizes that take the usual replies whole: job records and the
// level-1 and driver records hold a few names and paths; the level-2 printer
// record holds the printer's DEVMODE with the driver's private part.
#define SPL_FIRST_BLOCK_SMALL 1024
#define SPL_FIRST_BLOCK_PRINTER2 12288
