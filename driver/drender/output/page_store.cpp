// Page stores in memory chunks or a temporary file, and page entry lists.
// Captured PCL XL output waits here until the job is replayed in its final order.
#include "output/page_store.h"

#include <cstring>

namespace {

BOOL IsOpenFile(const PageStore *pStore) {
  return pStore->hFile != nullptr && pStore->hFile != INVALID_HANDLE_VALUE;
}

// Places the file position of a file store at an absolute offset.
BOOL SeekFile(PageStore *pStore, uint32_t dwOffset) {
  if (!IsOpenFile(pStore)) return FALSE;
  LARGE_INTEGER liPos;
  liPos.QuadPart = dwOffset;
  return SetFilePointerEx(pStore->hFile, liPos, nullptr, FILE_BEGIN);
}

void FreeChunks(PageStore *pStore) {
  if (pStore->ppChunks) {
    for (uint32_t i = 0; i < pStore->nChunks; ++i) {
      if (pStore->ppChunks[i]) GlobalFree(pStore->ppChunks[i]);
    }
    GlobalFree(pStore->ppChunks);
  }
  pStore->ppChunks = nullptr;
  pStore->nChunks = 0;
  pStore->dwCapacity = 0;
}

int WriteFileStore(PageStore *pStore, uint32_t dwOffset, const BYTE *pData, uint32_t cbData) {
  if (!SeekFile(pStore, dwOffset)) return 0;
  uint32_t cbDone = 0;
  while (cbDone < cbData) {
    DWORD cbWritten = 0;
    if (!WriteFile(pStore->hFile, pData + cbDone, cbData - cbDone, &cbWritten, nullptr) || cbWritten == 0) return 0;
    cbDone += cbWritten;
  }
  return 1;
}

int WriteMemoryStore(PageStore *pStore, uint32_t dwOffset, const BYTE *pData, uint32_t cbData) {
  uint32_t dwEnd = dwOffset + cbData;  // the caller made sure this does not wrap
  if (dwEnd > pStore->dwCapacity && !Out_GrowStore(pStore, dwEnd)) return 0;
  uint32_t dwPos = dwOffset;
  uint32_t cbLeft = cbData;
  while (cbLeft > 0) {
    BYTE *pChunk = pStore->ppChunks[dwPos >> STORE_CHUNK_SHIFT];
    uint32_t dwIn = dwPos & STORE_CHUNK_MASK;
    uint32_t cbStep = STORE_CHUNK_SIZE - dwIn;
    if (cbStep > cbLeft) cbStep = cbLeft;
    memcpy(pChunk + dwIn, pData, cbStep);
    pData += cbStep;
    dwPos += cbStep;
    cbLeft -= cbStep;
  }
  return 1;
}

}  // namespace

int Out_MakeStoreFileName(DWORD dwId, WCHAR *pszDest) {
  if (!pszDest) return 0;
  WCHAR szDir[MAX_PATH + 1];
  DWORD cch = GetTempPathW(MAX_PATH + 1, szDir);
  if (cch == 0 || cch > STORE_MAX_TEMP_DIR) return 0;
  memcpy(pszDest, szDir, cch * sizeof(WCHAR));
  wsprintfW(pszDest + cch, u"wd%06x.tmp", static_cast<unsigned>(dwId & 0xFFFFFF));
  return 1;
}

PageStore *Out_CreateStore(DWORD dwId, int nKind) {
  PageStore *pStore = static_cast<PageStore *>(GlobalAlloc(GPTR, sizeof(PageStore)));
  if (!pStore) return nullptr;
  pStore->hFile = INVALID_HANDLE_VALUE;

  if (nKind == STORE_KIND_FILE) {
    pStore->nKind = STORE_KIND_FILE;
    if (!Out_MakeStoreFileName(dwId, pStore->szFileName)) {
      GlobalFree(pStore);
      return nullptr;
    }
    pStore->hFile = CreateFileW(pStore->szFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (pStore->hFile == INVALID_HANDLE_VALUE) {
      GlobalFree(pStore);
      return nullptr;
    }
    return pStore;
  }

  pStore->nKind = STORE_KIND_MEMORY;
  pStore->ppChunks = static_cast<BYTE **>(GlobalAlloc(GPTR, sizeof(BYTE *)));
  if (!pStore->ppChunks) {
    GlobalFree(pStore);
    return nullptr;
  }
  pStore->ppChunks[0] = static_cast<BYTE *>(GlobalAlloc(GPTR, STORE_CHUNK_SIZE));
  if (!pStore->ppChunks[0]) {
    GlobalFree(pStore->ppChunks);
    GlobalFree(pStore);
    return nullptr;
  }
  pStore->nChunks = 1;
  pStore->dwCapacity = STORE_CHUNK_SIZE;
  return pStore;
}

void Out_ResetStore(PageStore *pStore, BOOL bKeep) {
  if (!pStore) return;
  pStore->dwHighWater = 0;
  if (pStore->nKind == STORE_KIND_FILE) {
    if (!IsOpenFile(pStore)) return;
    if (bKeep) {
      if (SeekFile(pStore, 0)) SetEndOfFile(pStore->hFile);
    } else {
      CloseHandle(pStore->hFile);
      pStore->hFile = INVALID_HANDLE_VALUE;
      DeleteFileW(pStore->szFileName);
    }
    return;
  }
  if (!bKeep) FreeChunks(pStore);
}

void Out_DestroyStore(PageStore *pStore) {
  if (!pStore) return;
  Out_ResetStore(pStore, FALSE);
  GlobalFree(pStore);
}

int Out_GrowStore(PageStore *pStore, uint32_t dwNeeded) {
  if (!pStore || pStore->nKind != STORE_KIND_MEMORY) return 0;
  if (dwNeeded <= pStore->dwCapacity) return 1;
  uint32_t nNewCount = static_cast<uint32_t>((uint64_t{dwNeeded} + STORE_CHUNK_SIZE - 1) >> STORE_CHUNK_SHIFT);
  if (nNewCount > STORE_MAX_CHUNKS) return 0;

  BYTE **ppTable = static_cast<BYTE **>(GlobalAlloc(GPTR, nNewCount * sizeof(BYTE *)));
  if (!ppTable) return 0;
  uint32_t nOld = pStore->nChunks;
  if (nOld) memcpy(ppTable, pStore->ppChunks, nOld * sizeof(BYTE *));
  for (uint32_t i = nOld; i < nNewCount; ++i) {
    ppTable[i] = static_cast<BYTE *>(GlobalAlloc(GPTR, STORE_CHUNK_SIZE));
    if (!ppTable[i]) {
      // Give back what this call took; the store keeps its former chunks.
      for (uint32_t j = nOld; j < i; ++j) GlobalFree(ppTable[j]);
      GlobalFree(ppTable);
      return 0;
    }
  }
  if (pStore->ppChunks) GlobalFree(pStore->ppChunks);
  pStore->ppChunks = ppTable;
  pStore->nChunks = static_cast<uint16_t>(nNewCount);
  pStore->dwCapacity = nNewCount * STORE_CHUNK_SIZE;  // at most 0xFFFF0000
  return 1;
}

int Out_WriteStore(PageStore *pStore, uint32_t dwOffset, const void *pData, uint32_t cbData) {
  if (!pStore || !pData || cbData == 0) return 0;
  uint64_t qwEnd = uint64_t{dwOffset} + cbData;
  if (qwEnd > UINT32_MAX) return 0;  // the length would not fit the high-water mark

  const BYTE *pBytes = static_cast<const BYTE *>(pData);
  int nResult = pStore->nKind == STORE_KIND_FILE ? WriteFileStore(pStore, dwOffset, pBytes, cbData)
                                                 : WriteMemoryStore(pStore, dwOffset, pBytes, cbData);
  if (!nResult) return 0;
  if (qwEnd > pStore->dwHighWater) pStore->dwHighWater = static_cast<uint32_t>(qwEnd);
  return 1;
}

int Out_ReadStore(PageStore *pStore, uint32_t dwOffset, void *pDest, uint32_t cbCount, uint32_t *pcbRead) {
  if (pcbRead) *pcbRead = 0;
  if (!pStore || !pDest || cbCount == 0 || dwOffset >= pStore->dwHighWater) return 0;
  // Nothing past the store's length is ever handed out.
  uint32_t cbAvail = pStore->dwHighWater - dwOffset;
  if (cbCount > cbAvail) cbCount = cbAvail;
  BYTE *pOut = static_cast<BYTE *>(pDest);
  uint32_t cbDone = 0;

  if (pStore->nKind == STORE_KIND_FILE) {
    if (!SeekFile(pStore, dwOffset)) return 0;
    while (cbDone < cbCount) {
      DWORD cbGot = 0;
      if (!ReadFile(pStore->hFile, pOut + cbDone, cbCount - cbDone, &cbGot, nullptr)) return 0;
      if (cbGot == 0) break;
      cbDone += cbGot;
    }
  } else {
    uint32_t dwPos = dwOffset;
    while (cbDone < cbCount) {
      uint32_t nChunk = dwPos >> STORE_CHUNK_SHIFT;
      if (nChunk >= pStore->nChunks || !pStore->ppChunks) return 0;  // cannot happen below the high-water mark
      uint32_t dwIn = dwPos & STORE_CHUNK_MASK;
      uint32_t cbStep = STORE_CHUNK_SIZE - dwIn;
      if (cbStep > cbCount - cbDone) cbStep = cbCount - cbDone;
      memcpy(pOut + cbDone, pStore->ppChunks[nChunk] + dwIn, cbStep);
      cbDone += cbStep;
      dwPos += cbStep;
    }
  }
  if (pcbRead) *pcbRead = cbDone;
  return 1;
}

int Out_CopyStore(PageStore *pSource, uint32_t dwSourceOffset, PageStore *pDest, uint32_t dwDestOffset,
                  uint32_t cbLength) {
  if (!pSource || !pDest || dwSourceOffset >= pSource->dwHighWater) return 0;
  if (cbLength == 0) return 1;
  BYTE *pBuffer = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, STORE_CHUNK_SIZE));
  if (!pBuffer) return 0;

  int nResult = 0;
  uint32_t cbLeft = cbLength;
  while (cbLeft > 0) {
    uint32_t cbStep = cbLeft < STORE_CHUNK_SIZE ? cbLeft : STORE_CHUNK_SIZE;
    uint32_t cbGot = 0;
    if (!Out_ReadStore(pSource, dwSourceOffset, pBuffer, cbStep, &cbGot) || cbGot == 0) break;
    if (!Out_WriteStore(pDest, dwDestOffset, pBuffer, cbGot)) break;
    if (cbGot == cbLeft) {
      nResult = 1;
      break;
    }
    dwSourceOffset += cbGot;
    dwDestOffset += cbGot;
    cbLeft -= cbGot;
  }
  GlobalFree(pBuffer);
  return nResult;
}

void Out_InitPageEntry(PageEntry *pEntry, int32_t nKind, PageStore *pStore, const PageSettingsSnapshot *pSettings) {
  if (!pEntry) return;
  pEntry->nKind = nKind;
  pEntry->pStore = pStore;
  pEntry->dwStart = 0;
  pEntry->dwLength = pStore ? pStore->dwHighWater : 0;
  if (pSettings)
    memcpy(&pEntry->Settings, pSettings, sizeof(PageSettingsSnapshot));
  else
    memset(&pEntry->Settings, 0, sizeof(PageSettingsSnapshot));
}

namespace {

// Fills pNew from pEntry, moving its bytes to the end of pDest when given.
BOOL CloneInto(PageEntry *pNew, const PageEntry *pEntry, PageStore *pDest) {
  pNew->nKind = pEntry->nKind;
  pNew->dwLength = pEntry->dwLength;
  memcpy(&pNew->Settings, &pEntry->Settings, sizeof(PageSettingsSnapshot));
  if (!pDest) {
    pNew->pStore = pEntry->pStore;
    pNew->dwStart = pEntry->dwStart;
    return TRUE;
  }
  uint32_t dwStart = pDest->dwHighWater;
  // An empty piece (a page ended without content) needs no bytes moved.
  if (pEntry->dwLength > 0 &&
      !Out_CopyStore(pEntry->pStore, pEntry->dwStart, pDest, dwStart, pEntry->dwLength)) {
    pDest->dwHighWater = dwStart;  // drop what a partial copy appended
    return FALSE;
  }
  pNew->pStore = pDest;
  pNew->dwStart = dwStart;
  return TRUE;
}

}  // namespace

PageEntry *Out_ClonePageEntry(const PageEntry *pEntry, PageStore *pDest) {
  if (!pEntry) return nullptr;
  PageEntry *pNew = static_cast<PageEntry *>(GlobalAlloc(GPTR, sizeof(PageEntry)));
  if (!pNew) return nullptr;
  if (!CloneInto(pNew, pEntry, pDest)) {
    GlobalFree(pNew);
    return nullptr;
  }
  return pNew;
}

PageEntry *Out_AppendPageEntry(PageEntry *pList, int nCount, const PageEntry *pEntry, PageStore *pDest) {
  if (!pEntry || nCount < 0) return nullptr;
  if ((pList == nullptr) != (nCount == 0)) return nullptr;
  size_t cEntries = static_cast<size_t>(nCount) + 1;
  PageEntry *pNew = static_cast<PageEntry *>(GlobalAlloc(GPTR, cEntries * sizeof(PageEntry)));
  if (!pNew) return nullptr;
  if (nCount) memcpy(pNew, pList, static_cast<size_t>(nCount) * sizeof(PageEntry));
  if (!CloneInto(&pNew[nCount], pEntry, pDest)) {
    GlobalFree(pNew);
    return nullptr;
  }
  if (pList) GlobalFree(pList);
  return pNew;
}

void Out_FreePageEntries(PageEntry *pList) {
  if (pList) GlobalFree(pList);
}
