// Reader of the device-description files (TAVLIN_D.XDT, TAVLIN__.XDT ...)
// installed beside the libraries.
//
// A file is a chain of 52-byte named section headers, each followed by a
// 12-byte descriptor; a section's elements are reached through the
// descriptor's item table (records, a key/value table header) or through the
// header's item chain, and a range section keeps its range record right after
// the descriptor. All integers are little-endian, offsets count from the first
// byte of the file, and offset 0 never designates data.
#pragma once

#include <cstring>

#include <win/windows.h>

// Layouts as they stand in the file.
#pragma pack(push, 1)
struct XdtFileHeader {
  uint32_t reserved;
  uint32_t dwDirectoryEnd;  // every section header lies below this offset
};
struct XdtSectionHeader {
  char szName[32];
  uint32_t dwFirstItem;  // first item of the section's item chain
  uint32_t dwReserved[3];
  uint32_t dwNext;  // next section header; ends the chain when not below the directory end
};
struct XdtDescriptor {
  uint32_t dwCount;
  uint32_t dwDefault;    // the section's default item or record
  uint32_t dwItemTable;  // dwCount offsets, one per item or record
};
struct XdtItem {
  uint32_t dwKey;  // ANSI string
  uint32_t dwReserved;
  uint32_t dwText;  // UTF-16 string
  uint32_t dwNext;
};
struct XdtRange {
  BYTE reserved[36];
  int32_t nMin;
  int32_t nMax;
  int32_t nDefault;
};
struct XdtTableHeader {
  int32_t nRows;
  int32_t nReserved;
  uint32_t dwFirstRow;  // rows follow at their row size
};
struct XdtKeyValueRow {
  char szKey[32];
  char szValue[32];
};
#pragma pack(pop)
static_assert(sizeof(XdtFileHeader) == 8 && sizeof(XdtSectionHeader) == 52);
static_assert(sizeof(XdtDescriptor) == 12 && sizeof(XdtItem) == 16);
static_assert(sizeof(XdtRange) == 48 && sizeof(XdtTableHeader) == 12 && sizeof(XdtKeyValueRow) == 64);

// The result of a range read.
struct XdtRangeValues {
  int32_t nMax;
  int32_t nMin;
  int32_t nDefault;
};

#define XDT_MAX_STRING 290          // characters of a string before its terminator
#define XDT_STRING_BUFFER 291       // room a string destination must have
#define XDT_READ_ERROR 0xFFFFFFFFu  // Xdt_Read: a read error while reading from disk
#define XDT_SECTION_DESCRIPTOR 52   // descriptor behind its section header
#define XDT_SECTION_RANGE 64        // range record behind its section header

// An open device-description file, used by one thread at a time (a file
// read from disk moves its file pointer, a loaded one builds its section
// index at a lookup).
struct XdtFile {
  HANDLE hFile;  // open for shared reading until Xdt_Close
  WCHAR szPath[MAX_PATH];
  BOOL bUnicodePath;
  BYTE *pContent;  // the whole file, or null when it is read from disk piecewise
  DWORD dwSize;    // size of the content when loaded
  void *pSectionIndex;  // of a loaded file: its section names, built at its third lookup
  BOOL bMapped;    // the content is a read-only view of the file, not a copy
  DWORD cLookups;  // of a loaded file: its section lookups, counted up to the one that builds the index
};

XdtFile *Xdt_Open(LPCWSTR pszPath);
// As Xdt_Open but never loads the content: every read goes to the file.
XdtFile *Xdt_OpenUnloaded(LPCWSTR pszPath);
void Xdt_Close(XdtFile *pFile);

// Copies cbCount bytes from dwOffset on; fewer where the file ends. The count
// copied, or XDT_READ_ERROR for a read error of a file read from disk.
inline DWORD Xdt_Read(XdtFile *pFile, void *pDest, DWORD cbCount, DWORD dwOffset);
// The part of Xdt_Read for a file that is not loaded: a read from disk.
DWORD Xdt_ReadFromDisk(XdtFile *pFile, void *pDest, DWORD cbCount, DWORD dwOffset);
DWORD Xdt_FindSection(XdtFile *pFile, LPCSTR pszName);
// Walks the section chain: the header after dwOffset (0: the first one), read
// into pHeader when not null; 0 at the end of the chain.
DWORD Xdt_NextSection(XdtFile *pFile, DWORD dwOffset, XdtSectionHeader *pHeader);
BOOL Xdt_ReadSectionHeader(XdtFile *pFile, DWORD dwOffset, XdtSectionHeader *pHeader);
BOOL Xdt_ReadDescriptor(XdtFile *pFile, DWORD dwOffset, XdtDescriptor *pDesc);
BOOL Xdt_ReadInt32(XdtFile *pFile, DWORD dwOffset, int32_t *pValue);
BOOL Xdt_ReadBlock(XdtFile *pFile, DWORD dwOffset, DWORD cbCount, void *pDest);
BOOL Xdt_ReadRecord32(XdtFile *pFile, DWORD dwOffset, void *pDest);
BOOL Xdt_ReadRecord148(XdtFile *pFile, DWORD dwOffset, void *pDest);
BOOL Xdt_ReadRecord156(XdtFile *pFile, DWORD dwOffset, void *pDest);
BOOL Xdt_ReadRecord320(XdtFile *pFile, DWORD dwOffset, void *pDest);
BOOL Xdt_ReadRange(XdtFile *pFile, DWORD dwOffset, XdtRangeValues *pValues);
BOOL Xdt_ReadString(XdtFile *pFile, DWORD dwOffset, char *pszDest);
BOOL Xdt_ReadWString(XdtFile *pFile, DWORD dwOffset, WCHAR *pszDest);
BOOL Xdt_GetDefaultKey(XdtFile *pFile, LPCSTR pszSection, char *pszDest, DWORD cbDest);
int32_t Xdt_KeyNumber(LPCSTR pszKey);
int32_t Xdt_ParseInt(LPCSTR pszText);

// Helpers of the section readers.

// Whole-string comparison of two ANSI names, ASCII letters without regard to case.
BOOL Xdt_NameEquals(LPCSTR a, LPCSTR b);
// The fold of that comparison: an ASCII capital as its small letter, any
// other character as it is.
constexpr char Xdt_FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Xdt_NameEquals of two names of the same length cch (no 0 within them).
bool Xdt_SameLengthNameEquals(const char *a, const char *b, size_t cch);
// Xdt_NameEquals of two names whose lengths are known (no 0 within them):
// names of other lengths differ without a look at their characters.
inline bool Xdt_NameEqualsN(const char *a, size_t cchA, const char *b, size_t cchB) {
  return cchA == cchB && Xdt_SameLengthNameEquals(a, b, cchA);
}
// Whether a name of known length is the given word, as Xdt_NameEquals compares.
template <size_t N>
inline bool Xdt_NameIsWord(const char *pszName, size_t cchName, const char (&word)[N]) {
  return Xdt_NameEqualsN(pszName, cchName, word, N - 1);
}
// A hash of a name for tables looked up by Xdt_NameEquals: names it finds
// equal hash alike. Bit 5 set makes an ASCII capital its small letter (other
// characters may share a hash too, which only costs a comparison).
constexpr uint32_t Xdt_NameHashStep(uint32_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c | 0x20)) * 16777619u;
}
constexpr uint32_t kXdtNameHashBasis = 2166136261u;
constexpr uint32_t Xdt_NameHash(LPCSTR pszName) {
  uint32_t hash = kXdtNameHashBasis;
  for (; *pszName; ++pszName) hash = Xdt_NameHashStep(hash, *pszName);
  return hash;
}
// Size of the file in bytes (also in the unloaded mode); 0 when it cannot be had.
DWORD Xdt_FileSize(XdtFile *pFile);
// How many of cCount elements of cbElement bytes from dwOffset on lie inside
// the file: counts taken from the file never run a reader past its end.
DWORD Xdt_BoundCount(XdtFile *pFile, DWORD dwOffset, DWORD cbElement, DWORD cCount);
// Finds a section and reads its header and descriptor; FALSE when it is missing.
BOOL Xdt_OpenSection(XdtFile *pFile, LPCSTR pszName, DWORD *pdwHeader, XdtDescriptor *pDesc);
// Walks the rows of a key/value table section (rows of cbRow bytes: a key of
// 32 bytes, then the value), calling pfnRow for each in file order with both
// texts zero-terminated. FALSE when the section is missing.
typedef void (*XdtRowProc)(LPCSTR pszKey, LPCSTR pszValue, void *pContext);
BOOL Xdt_ForEachRow(XdtFile *pFile, LPCSTR pszSection, DWORD cbRow, XdtRowProc pfnRow, void *pContext);

// A loaded file's bytes are copied in place, here where a constant count
// makes the copy a plain move.
inline DWORD Xdt_Read(XdtFile *pFile, void *pDest, DWORD cbCount, DWORD dwOffset) {
  if (!pFile || !pDest) return 0;
  if (!pFile->pContent) return Xdt_ReadFromDisk(pFile, pDest, cbCount, dwOffset);
  if (dwOffset >= pFile->dwSize) return 0;
  const DWORD cbLeft = pFile->dwSize - dwOffset;
  if (cbLeft >= cbCount) {
    memcpy(pDest, pFile->pContent + dwOffset, cbCount);
    return cbCount;
  }
  memcpy(pDest, pFile->pContent + dwOffset, cbLeft);
  return cbLeft;
}
