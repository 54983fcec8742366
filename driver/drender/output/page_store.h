// Page stores: growable byte containers that hold captured PCL XL output
// until the job is replayed in its final order, and the page entries that say
// where each captured piece lies and which page settings were in force.
//
// A store keeps its bytes either in memory, in 64 KB chunks, or in a
// temporary file "wd%06x.tmp" in the process's temporary directory. Its
// content is the byte range from 0 to its high-water mark. Offsets and
// lengths are unsigned 32-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>

#include "imposition/page_snapshot.h"

#define STORE_KIND_MEMORY 1
#define STORE_KIND_FILE 2

#define STORE_CHUNK_SIZE 65536u
#define STORE_CHUNK_SHIFT 16
#define STORE_CHUNK_MASK 0xFFFFu
#define STORE_MAX_CHUNKS 65535u

// Longest temporary directory (with its trailing separator) a file store
// accepts; the file name adds 12 characters.
#define STORE_MAX_TEMP_DIR 246

// Page entry kinds of the framing list; in the page list the kind is the
// page's number counted from 1.
#define PAGE_ENTRY_HEADER 1
#define PAGE_ENTRY_TRAILER 2

// One store; a zero-filled heap record (GlobalAlloc).
struct PageStore {
  int16_t nKind;                 // STORE_KIND_MEMORY or STORE_KIND_FILE
  WCHAR szFileName[MAX_PATH + 1];  // full path of the temporary file (file store)
  HANDLE hFile;                  // open temporary file, INVALID_HANDLE_VALUE once closed
  BYTE **ppChunks;               // chunk table (memory store)
  uint16_t nChunks;              // chunks in the table
  uint32_t dwCapacity;           // nChunks x 64 KB
  uint32_t dwHighWater;          // largest end offset written: the store's length
};

// One captured piece. Entry lists are contiguous arrays owned by the device
// record, allocated with GlobalAlloc.
struct PageEntry {
  int32_t nKind;                    // PAGE_ENTRY_* or the page number
  PageStore *pStore;                // where the bytes lie
  uint32_t dwStart;                 // offset of the first byte in that store
  uint32_t dwLength;                // number of bytes
  PageSettingsSnapshot Settings;    // settings in force at capture (zero for framing pieces)
};

// The temporary file name for a store identifier: the temporary directory
// followed by "wd%06x.tmp" with the identifier's low 24 bits. pszDest holds
// MAX_PATH characters. 0 when the directory cannot be had or is longer than
// STORE_MAX_TEMP_DIR characters.
int Out_MakeStoreFileName(DWORD dwId, WCHAR *pszDest);

// A new store. STORE_KIND_FILE: a file store whose temporary file is created
// anew (read and write, others may read). Any other kind: a memory store with
// one chunk. Null (nothing left allocated) when memory, the temporary
// directory or the file cannot be had.
PageStore *Out_CreateStore(DWORD dwId, int nKind);

// Empties a store (high-water mark 0). bKeep: a file is truncated to length
// 0, memory chunks stay for reuse. !bKeep: the file is closed and deleted, or
// every chunk and the chunk table are freed. A null store is ignored.
void Out_ResetStore(PageStore *pStore, BOOL bKeep);

// Out_ResetStore(pStore, FALSE), then frees the record. Null is ignored.
void Out_DestroyStore(PageStore *pStore);

// Raises a memory store's chunk count to the smallest count whose capacity is
// at least dwNeeded. 0 for a store that is not a memory store, when more
// than STORE_MAX_CHUNKS chunks would be needed or when memory cannot be had;
// the store then keeps its former size.
int Out_GrowStore(PageStore *pStore, uint32_t dwNeeded);

// Writes cbData bytes at dwOffset and raises the high-water mark to the end
// of the write when that is larger. 0 for a null store, null data, length 0,
// an end beyond 4 GB, a file position or write that fails, or a memory store
// that cannot grow.
int Out_WriteStore(PageStore *pStore, uint32_t dwOffset, const void *pData, uint32_t cbData);

// Reads up to cbCount bytes from dwOffset into pDest, never past the
// high-water mark; *pcbRead gets the count read. 0 for a null store or
// destination, an offset at or beyond the high-water mark, a count of 0, or a
// file position or read that fails.
int Out_ReadStore(PageStore *pStore, uint32_t dwOffset, void *pDest, uint32_t cbCount, uint32_t *pcbRead);

// Copies cbLength bytes from one store to another, at most 64 KB a step. 0
// for a null store, a source offset at or beyond the source's high-water
// mark, a source that ends before the range does, a failed buffer allocation
// and any failed read or write. A length of 0 copies nothing and succeeds.
int Out_CopyStore(PageStore *pSource, uint32_t dwSourceOffset, PageStore *pDest, uint32_t dwDestOffset,
                  uint32_t cbLength);

// entry = {kind, store, start 0, length = the store's high-water mark (0
// without a store), settings copied or all zero}.
void Out_InitPageEntry(PageEntry *pEntry, int32_t nKind, PageStore *pStore, const PageSettingsSnapshot *pSettings);

// A new single entry with the entry's kind, length and settings. With a
// destination store the bytes are first copied to its end and the new entry
// points there; without one it points at the same store and start. Null when
// memory cannot be had or the copy fails (the destination then keeps its
// former length).
PageEntry *Out_ClonePageEntry(const PageEntry *pEntry, PageStore *pDest);

// A list of nCount + 1 entries whose last is a clone of pEntry (its bytes
// moved into pDest as Out_ClonePageEntry does); the old list is freed. A null
// list with count 0 gives a one-entry list; a null list with a count, a list
// with count 0 or a negative count gives null. Null on failure, the old list
// then stays as it was. The caller raises its count when a list comes back.
PageEntry *Out_AppendPageEntry(PageEntry *pList, int nCount, const PageEntry *pEntry, PageStore *pDest);

// Frees an entry list or a single entry. Null is ignored.
void Out_FreePageEntries(PageEntry *pList);
