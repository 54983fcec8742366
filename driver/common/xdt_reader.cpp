#include "xdt_reader.h"

#include <endian.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "text_fields.h"

namespace {

// A view of the first cbSize bytes of the file; null when it cannot be had
// (the file is shorter by now, is empty, or cannot be mapped).
BYTE *MapContent(HANDLE hFile, DWORD cbSize) {
  if (cbSize == 0) return nullptr;
  HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, cbSize, nullptr);
  if (!hMapping) return nullptr;
  void *pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, cbSize);
  CloseHandle(hMapping);  // the view keeps the mapping
  return static_cast<BYTE *>(pView);
}

XdtFile *OpenFile(LPCWSTR pszPath, BOOL bLoad) {
  auto *pFile = static_cast<XdtFile *>(GlobalAlloc(GPTR, sizeof(XdtFile)));
  if (!pFile) return nullptr;
  lstrcpynW(pFile->szPath, pszPath, MAX_PATH);
  pFile->bUnicodePath = TRUE;

  pFile->hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (pFile->hFile == INVALID_HANDLE_VALUE) {
    DWORD dwError = GetLastError();
    GlobalFree(pFile);
    SetLastError(dwError);
    return nullptr;
  }
  if (!bLoad) return pFile;

  DWORD dwHigh = 0;
  DWORD dwSize = GetFileSize(pFile->hFile, &dwHigh);
  if ((dwSize == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || dwHigh != 0) return pFile;

  // A read-only view of the file shares its pages with every other reader of
  // it; where the file cannot be mapped (empty, not a plain file) it is read.
  if (BYTE *pView = MapContent(pFile->hFile, dwSize)) {
    pFile->pContent = pView;
    pFile->dwSize = dwSize;
    pFile->bMapped = TRUE;
    return pFile;
  }

  // Not zeroed when allocated: the read fills it, and only what a short read
  // leaves is cleared.
  BYTE *pContent = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, dwSize ? dwSize : 1));
  if (!pContent) return pFile;
  DWORD dwTotal = 0;
  while (dwTotal < dwSize) {
    DWORD dwRead = 0;
    if (!ReadFile(pFile->hFile, pContent + dwTotal, dwSize - dwTotal, &dwRead, nullptr)) {
      GlobalFree(pContent);
      SetFilePointer(pFile->hFile, 0, nullptr, FILE_BEGIN);
      return pFile;
    }
    if (dwRead == 0) break;
    dwTotal += dwRead;
  }
  if (dwTotal < dwSize) memset(pContent + dwTotal, 0, dwSize - dwTotal);
  if (dwSize == 0) pContent[0] = 0;
  pFile->pContent = pContent;
  pFile->dwSize = dwSize;
  SetFilePointer(pFile->hFile, 0, nullptr, FILE_BEGIN);
  return pFile;
}

// A read that delivered the whole count.
BOOL ReadExact(XdtFile *pFile, DWORD dwOffset, void *pDest, DWORD cbCount) {
  return Xdt_Read(pFile, pDest, cbCount, dwOffset) == cbCount;
}

// A read that delivered something.
BOOL ReadSome(XdtFile *pFile, DWORD dwOffset, void *pDest, DWORD cbCount) {
  DWORD dwGot = Xdt_Read(pFile, pDest, cbCount, dwOffset);
  return dwGot != 0 && dwGot != XDT_READ_ERROR;
}

// A loaded file's section names with what the walk along the section chain
// finds for each: the first section of that name (ASCII letters folded), or
// 0 when it lies beyond the directory. Lookups then cost no walk; the answers
// are the walk's own. An open-addressed table of the names' hashes; a slot
// compares the name in the section's own header.
struct SectionSlot {
  uint32_t hash;
  DWORD dwSection;  // the header holding the name; 0: an empty slot
};
struct SectionIndex {
  DWORD dwDirectoryEnd;            // as the walk read it
  std::vector<SectionSlot> slots;  // a power of two of them
};

constexpr size_t kSectionNameSize = sizeof(XdtSectionHeader::szName);
static_assert(kSectionNameSize == 32);

// Whether the name field of a section header (not terminated when full)
// holds exactly the cch characters of pName (none of them 0), letters folded.
bool FieldHoldsName(const char *pField, const char *pName, size_t cch) {
  if (memcmp(pField, pName, cch) == 0) return cch == kSectionNameSize || pField[cch] == 0;  // the same case
  for (size_t i = 0; i < cch; ++i)
    if (Xdt_FoldAscii(pField[i]) != Xdt_FoldAscii(pName[i])) return false;
  return cch == kSectionNameSize || pField[cch] == 0;
}

// The hash of a name from its length and its first and last eight
// characters (which overlap in a name shorter than sixteen; a name shorter
// than eight is taken whole, with zeros after it). Bit 5 set in every byte
// makes an ASCII capital its small letter, so names alike but for case hash
// alike (other bytes may share a hash too, which only costs a comparison).
uint32_t NameHash(uint64_t first, uint64_t last, size_t cch) {
  constexpr uint64_t kCase = 0x2020202020202020ull, kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t hash = ((le64toh(first) | kCase) * kMultiplier) ^ (cch << 56);
  hash = (hash ^ (le64toh(last) | kCase)) * kMultiplier;
  return static_cast<uint32_t>(hash >> 32);
}

uint64_t LoadU64(const char *p) {
  uint64_t value;
  memcpy(&value, p, sizeof(value));
  return value;
}

// The hash of the name in a name field (32 bytes, all readable), and its
// length: up to the first 0 byte, looked for eight bytes at a time.
uint32_t NameFieldHash(const char *pField, size_t *pcch) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  size_t cch = kSectionNameSize;
  for (size_t at = 0; at < kSectionNameSize; at += 8) {
    const uint64_t word = le64toh(LoadU64(pField + at));
    // The lowest flagged byte is the first 0 byte (a flag above it may be false).
    const uint64_t zeros = (word - kOnes) & ~word & kHighs;
    if (zeros != 0) {
      cch = at + static_cast<size_t>(__builtin_ctzll(zeros)) / 8;
      break;
    }
  }
  *pcch = cch;
  if (cch >= 8) return NameHash(LoadU64(pField), LoadU64(pField + cch - 8), cch);
  const uint64_t first = cch ? htole64(le64toh(LoadU64(pField)) & (~0ull >> (64 - 8 * cch))) : 0;
  return NameHash(first, first, cch);
}

// The same hash of a terminated name of cch characters (at most 32), read
// only within the name.
uint32_t QueryNameHash(const char *pszName, size_t cch) {
  if (cch >= 8) return NameHash(LoadU64(pszName), LoadU64(pszName + cch - 8), cch);
  char bytes[8] = {};
  for (size_t i = 0; i < cch; ++i) bytes[i] = pszName[i];
  const uint64_t first = LoadU64(bytes);
  return NameHash(first, first, cch);
}

uint32_t LoadU32(const BYTE *p) {
  uint32_t value;
  memcpy(&value, p, sizeof(value));
  return value;
}

DWORD WalkToSection(XdtFile *pFile, LPCSTR pszName);

// Walks the chain as Xdt_NextSection does, in place: every header must lie
// whole in the file, and each next one must stand higher and below the
// directory end. Calls onSection with each header's offset in chain order
// until it returns false.
template <class OnSection>
void WalkChain(const BYTE *pBase, DWORD cbSize, DWORD dwDirectoryEnd, OnSection onSection) {
  for (DWORD dwOffset = sizeof(XdtFileHeader); dwOffset <= cbSize && cbSize - dwOffset >= sizeof(XdtSectionHeader);) {
    if (!onSection(dwOffset)) return;
    const DWORD dwNext = LoadU32(pBase + dwOffset + offsetof(XdtSectionHeader, dwNext));
    // A chain that turns back (a damaged file) ends the walk.
    if (dwNext >= dwDirectoryEnd || dwNext <= dwOffset) break;
    dwOffset = dwNext;
  }
}

// One walk counts the sections, so that the table is sized once; a second
// places each name where the walk first meets it (a later section of a name
// already placed is not what the walk finds).
void BuildSectionIndex(XdtFile *pFile) {
  const BYTE *pBase = pFile->pContent;
  const DWORD cbSize = pFile->dwSize;
  if (cbSize < sizeof(XdtFileHeader)) return;
  const DWORD dwDirectoryEnd = LoadU32(pBase + offsetof(XdtFileHeader, dwDirectoryEnd));
  size_t cSections = 0;
  WalkChain(pBase, cbSize, dwDirectoryEnd, [&cSections](DWORD) {
    ++cSections;
    return true;
  });
  auto *pIndex = new (std::nothrow) SectionIndex();
  if (!pIndex) return;
  pIndex->dwDirectoryEnd = dwDirectoryEnd;
  size_t cSlots = 16;  // at most two in three taken
  while (2 * cSlots < 3 * cSections) cSlots *= 2;
  pIndex->slots.assign(cSlots, SectionSlot{0, 0});
  SectionSlot *const pSlots = pIndex->slots.data();
  const size_t mask = cSlots - 1;
  WalkChain(pBase, cbSize, dwDirectoryEnd, [pBase, pSlots, mask](DWORD dwSection) {
    const char *pName = reinterpret_cast<const char *>(pBase + dwSection);
    size_t cch = 0;
    const uint32_t hash = NameFieldHash(pName, &cch);
    size_t i = hash & mask;
    for (; pSlots[i].dwSection != 0; i = (i + 1) & mask) {
      const SectionSlot &slot = pSlots[i];
      if (slot.hash == hash && FieldHoldsName(reinterpret_cast<const char *>(pBase + slot.dwSection), pName, cch))
        return true;
    }
    pSlots[i] = {hash, dwSection};
    return true;
  });
  pFile->pSectionIndex = pIndex;
}

// A loaded file's lookup along the chain in place, for the first few
// lookups (a file opened for one or two sections is spared the index): the
// first section of the name, as the index answers.
DWORD WalkedSection(const XdtFile *pFile, LPCSTR pszName) {
  const BYTE *pBase = pFile->pContent;
  const DWORD cbSize = pFile->dwSize;
  const size_t cch = strnlen(pszName, kSectionNameSize + 1);
  if (cch > kSectionNameSize || cbSize < sizeof(XdtFileHeader)) return 0;  // longer than any section name
  const DWORD dwDirectoryEnd = LoadU32(pBase + offsetof(XdtFileHeader, dwDirectoryEnd));
  const char chFirst = Xdt_FoldAscii(pszName[0]);  // the terminator of an empty name
  DWORD dwFound = 0;
  WalkChain(pBase, cbSize, dwDirectoryEnd, [&](DWORD dwSection) {
    const char *pField = reinterpret_cast<const char *>(pBase + dwSection);
    if (Xdt_FoldAscii(pField[0]) != chFirst || !FieldHoldsName(pField, pszName, cch)) return true;
    dwFound = dwSection < dwDirectoryEnd ? dwSection : 0;
    return false;
  });
  return dwFound;
}

DWORD IndexedSection(const XdtFile *pFile, LPCSTR pszName) {
  const auto *pIndex = static_cast<const SectionIndex *>(pFile->pSectionIndex);
  const size_t cch = strnlen(pszName, kSectionNameSize + 1);
  if (cch > kSectionNameSize) return 0;  // longer than any section name
  const uint32_t hash = QueryNameHash(pszName, cch);
  const size_t mask = pIndex->slots.size() - 1;
  for (size_t i = hash & mask; pIndex->slots[i].dwSection != 0; i = (i + 1) & mask) {
    const SectionSlot &slot = pIndex->slots[i];
    if (slot.hash == hash && FieldHoldsName(reinterpret_cast<const char *>(pFile->pContent + slot.dwSection), pszName, cch))
      return slot.dwSection < pIndex->dwDirectoryEnd ? slot.dwSection : 0;
  }
  return 0;
}

}  // namespace

XdtFile *Xdt_Open(LPCWSTR pszPath) { return OpenFile(pszPath, TRUE); }

XdtFile *Xdt_OpenUnloaded(LPCWSTR pszPath) { return OpenFile(pszPath, FALSE); }

void Xdt_Close(XdtFile *pFile) {
  if (!pFile) return;
  if (pFile->hFile && pFile->hFile != INVALID_HANDLE_VALUE) CloseHandle(pFile->hFile);
  if (pFile->pContent && pFile->bMapped) UnmapViewOfFile(pFile->pContent);
  else if (pFile->pContent) GlobalFree(pFile->pContent);
  delete static_cast<SectionIndex *>(pFile->pSectionIndex);
  GlobalFree(pFile);
}

DWORD Xdt_ReadFromDisk(XdtFile *pFile, void *pDest, DWORD cbCount, DWORD dwOffset) {
  LONG lHigh = 0;  // with a high part the low part counts as unsigned
  SetLastError(NO_ERROR);
  if (SetFilePointer(pFile->hFile, static_cast<LONG>(dwOffset), &lHigh, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return 0;
  DWORD dwTotal = 0;
  while (dwTotal < cbCount) {
    DWORD dwRead = 0;
    if (!ReadFile(pFile->hFile, static_cast<BYTE *>(pDest) + dwTotal, cbCount - dwTotal, &dwRead, nullptr))
      return XDT_READ_ERROR;
    if (dwRead == 0) break;
    dwTotal += dwRead;
  }
  return dwTotal;
}

BOOL Xdt_NameEquals(LPCSTR a, LPCSTR b) {
  if (!a || !b) return FALSE;
  for (;; ++a, ++b) {
    const char ca = *a, cb = *b;
    if (ca == cb) {
      if (ca == 0) return TRUE;
      continue;
    }
    // Different bytes: alike only as the two cases of one letter (the end of
    // one name against a character of the other never is).
    if (Xdt_FoldAscii(ca) != Xdt_FoldAscii(cb)) return FALSE;
  }
}

bool Xdt_SameLengthNameEquals(const char *a, const char *b, size_t cch) {
  if (cch == 0) return true;
  // Names of one length in a list mostly differ in their last character.
  if (Xdt_FoldAscii(a[cch - 1]) != Xdt_FoldAscii(b[cch - 1])) return false;
  // The same case, looked for eight bytes at a time (the last eight of a
  // name of eight or more overlap those before them): the names are short,
  // and a call of memcmp costs more than the comparison.
  if (cch >= 8) {
    bool bSame = true;
    for (size_t i = 0; bSame && i + 8 <= cch; i += 8) bSame = LoadU64(a + i) == LoadU64(b + i);
    if (bSame && LoadU64(a + cch - 8) == LoadU64(b + cch - 8)) return true;
  } else {
    size_t i = 0;
    while (i < cch && a[i] == b[i]) ++i;
    if (i == cch) return true;
  }
  for (size_t i = 0; i < cch; ++i)
    if (Xdt_FoldAscii(a[i]) != Xdt_FoldAscii(b[i])) return false;
  return true;
}

DWORD Xdt_NextSection(XdtFile *pFile, DWORD dwOffset, XdtSectionHeader *pHeader) {
  XdtFileHeader header = {};
  if (!ReadExact(pFile, 0, &header, sizeof(header))) return 0;
  DWORD dwNext = sizeof(XdtFileHeader);
  if (dwOffset != 0) {
    XdtSectionHeader current = {};
    if (!ReadExact(pFile, dwOffset, &current, sizeof(current))) return 0;
    // Section headers stand at rising offsets; a chain that turns back (a
    // damaged file) ends the walk instead of going round for ever.
    if (current.dwNext >= header.dwDirectoryEnd || current.dwNext <= dwOffset) return 0;
    dwNext = current.dwNext;
  }
  XdtSectionHeader next = {};
  if (!ReadExact(pFile, dwNext, &next, sizeof(next))) return 0;
  if (pHeader) *pHeader = next;
  return dwNext;
}

DWORD Xdt_FindSection(XdtFile *pFile, LPCSTR pszName) {
  if (!pFile || !pszName || !pFile->pContent) return WalkToSection(pFile, pszName);
  // The index is built once, at the lookup that follows the walked ones; a
  // file whose index cannot be had is walked in place.
  constexpr DWORD kWalkedLookups = 2;
  if (pFile->cLookups <= kWalkedLookups && pFile->cLookups++ == kWalkedLookups) BuildSectionIndex(pFile);
  return pFile->pSectionIndex ? IndexedSection(pFile, pszName) : WalkedSection(pFile, pszName);
}

namespace {

DWORD WalkToSection(XdtFile *pFile, LPCSTR pszName) {
  XdtFileHeader header = {};
  if (!ReadExact(pFile, 0, &header, sizeof(header))) return 0;
  XdtSectionHeader section;
  for (DWORD dwOffset = Xdt_NextSection(pFile, 0, &section); dwOffset != 0;
       dwOffset = Xdt_NextSection(pFile, dwOffset, &section)) {
    char szName[sizeof(section.szName) + 1] = {};
    memcpy(szName, section.szName, sizeof(section.szName));
    if (Xdt_NameEquals(szName, pszName)) return dwOffset < header.dwDirectoryEnd ? dwOffset : 0;
  }
  return 0;
}

}  // namespace

BOOL Xdt_ReadSectionHeader(XdtFile *pFile, DWORD dwOffset, XdtSectionHeader *pHeader) {
  if (dwOffset == 0) return FALSE;
  return ReadSome(pFile, dwOffset, pHeader, sizeof(XdtSectionHeader));
}

BOOL Xdt_ReadDescriptor(XdtFile *pFile, DWORD dwOffset, XdtDescriptor *pDesc) {
  return ReadSome(pFile, dwOffset, pDesc, sizeof(XdtDescriptor));
}

BOOL Xdt_ReadInt32(XdtFile *pFile, DWORD dwOffset, int32_t *pValue) {
  return Xdt_Read(pFile, pValue, sizeof(int32_t), dwOffset) != XDT_READ_ERROR;
}

BOOL Xdt_ReadBlock(XdtFile *pFile, DWORD dwOffset, DWORD cbCount, void *pDest) {
  return Xdt_Read(pFile, pDest, cbCount, dwOffset) != XDT_READ_ERROR;
}

BOOL Xdt_ReadRecord32(XdtFile *pFile, DWORD dwOffset, void *pDest) { return ReadSome(pFile, dwOffset, pDest, 32); }
BOOL Xdt_ReadRecord148(XdtFile *pFile, DWORD dwOffset, void *pDest) { return ReadSome(pFile, dwOffset, pDest, 148); }
BOOL Xdt_ReadRecord156(XdtFile *pFile, DWORD dwOffset, void *pDest) { return ReadSome(pFile, dwOffset, pDest, 156); }
BOOL Xdt_ReadRecord320(XdtFile *pFile, DWORD dwOffset, void *pDest) { return ReadSome(pFile, dwOffset, pDest, 320); }

BOOL Xdt_ReadRange(XdtFile *pFile, DWORD dwOffset, XdtRangeValues *pValues) {
  // Read in the record's six pieces; every one must arrive whole.
  BYTE reserved[12];
  int32_t nMin = 0, nMax = 0, nDefault = 0;
  if (!ReadExact(pFile, dwOffset, reserved, 12) || !ReadExact(pFile, dwOffset + 12, reserved, 12) ||
      !ReadExact(pFile, dwOffset + 24, reserved, 12) || !ReadExact(pFile, dwOffset + 36, &nMin, 4) ||
      !ReadExact(pFile, dwOffset + 40, &nMax, 4) || !ReadExact(pFile, dwOffset + 44, &nDefault, 4))
    return FALSE;
  pValues->nMax = nMax;
  pValues->nMin = nMin;
  pValues->nDefault = nDefault;
  return TRUE;
}

BOOL Xdt_ReadString(XdtFile *pFile, DWORD dwOffset, char *pszDest) {
  if (pFile && pFile->pContent) {
    // A loaded file: the bytes in place, with the same bounds as the reads
    // one byte at a time below (an offset past the end ends the string).
    if (dwOffset >= pFile->dwSize) return FALSE;
    const DWORD cbLeft = pFile->dwSize - dwOffset;
    const BYTE *pText = pFile->pContent + dwOffset;
    const void *pEnd = memchr(pText, 0, cbLeft < XDT_STRING_BUFFER ? cbLeft : XDT_STRING_BUFFER);
    if (!pEnd) return FALSE;
    const size_t cch = static_cast<const BYTE *>(pEnd) - pText;
    Str_CopyBytes(pszDest, pText, cch);
    pszDest[cch] = 0;  // a mapped file may change under the reader: the end stays where it was found
    return TRUE;
  }
  char work[XDT_STRING_BUFFER] = {};
  for (DWORD i = 0; i < XDT_STRING_BUFFER; ++i) {
    if (!ReadExact(pFile, dwOffset + i, &work[i], 1)) return FALSE;
    if (work[i] == 0) {
      memcpy(pszDest, work, i + 1);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL Xdt_ReadWString(XdtFile *pFile, DWORD dwOffset, WCHAR *pszDest) {
  WCHAR work[XDT_STRING_BUFFER + 1];
  DWORD cUnits = 0;
  if (pFile && pFile->pContent) {
    // A loaded file: the units in place; one that does not lie whole in the
    // file ends the string, as a short read does below.
    const DWORD cWhole = dwOffset < pFile->dwSize ? (pFile->dwSize - dwOffset) / 2 : 0;
    const DWORD cMost = cWhole < XDT_STRING_BUFFER ? cWhole : XDT_STRING_BUFFER;
    const BYTE *pUnits = cMost ? pFile->pContent + dwOffset : nullptr;
    for (; cUnits < cMost; ++cUnits) {
      const WCHAR unit = static_cast<WCHAR>(pUnits[2 * cUnits] | pUnits[2 * cUnits + 1] << 8);
      if (unit == 0) break;
      work[cUnits] = unit;
    }
  } else {
    while (cUnits < XDT_STRING_BUFFER) {
      WCHAR unit = 0;
      if (!ReadExact(pFile, dwOffset + cUnits * 2, &unit, 2)) unit = 0;
      if (unit == 0) break;
      work[cUnits++] = unit;
    }
  }
  if (cUnits == 0) return FALSE;
  if (cUnits > XDT_MAX_STRING) cUnits = XDT_MAX_STRING;
  memcpy(pszDest, work, cUnits * sizeof(WCHAR));
  pszDest[cUnits] = 0;
  return TRUE;
}

BOOL Xdt_OpenSection(XdtFile *pFile, LPCSTR pszName, DWORD *pdwHeader, XdtDescriptor *pDesc) {
  DWORD dwHeader = Xdt_FindSection(pFile, pszName);
  XdtSectionHeader header = {};
  if (!Xdt_ReadSectionHeader(pFile, dwHeader, &header)) return FALSE;
  *pDesc = {};
  Xdt_ReadDescriptor(pFile, dwHeader + XDT_SECTION_DESCRIPTOR, pDesc);
  if (pdwHeader) *pdwHeader = dwHeader;
  return TRUE;
}

BOOL Xdt_GetDefaultKey(XdtFile *pFile, LPCSTR pszSection, char *pszDest, DWORD cbDest) {
  memset(pszDest, 0, cbDest);
  XdtDescriptor desc = {};
  if (!Xdt_OpenSection(pFile, pszSection, nullptr, &desc)) return FALSE;
  XdtItem item = {};
  Xdt_ReadBlock(pFile, desc.dwDefault, sizeof(item), &item);
  char szKey[XDT_STRING_BUFFER] = {};
  if (!Xdt_ReadString(pFile, item.dwKey, szKey)) return FALSE;
  size_t cch = strlen(szKey);
  if (cbDest == 0 || cch >= cbDest - 1) return FALSE;
  memcpy(pszDest, szKey, cch + 1);
  return TRUE;
}

int32_t Xdt_ParseInt(LPCSTR pszText) {
  if (!pszText) return 0;
  while (*pszText == ' ') ++pszText;
  BOOL bNegative = FALSE;
  if (*pszText == '+' || *pszText == '-') bNegative = *pszText++ == '-';
  uint32_t uValue = 0;  // 32-bit arithmetic that wraps
  for (; *pszText >= '0' && *pszText <= '9'; ++pszText) uValue = uValue * 10u + static_cast<uint32_t>(*pszText - '0');
  if (bNegative) uValue = 0u - uValue;
  return static_cast<int32_t>(uValue);
}

int32_t Xdt_KeyNumber(LPCSTR pszKey) {
  if (!pszKey) return 0;
  for (; *pszKey; ++pszKey)
    if (*pszKey >= '0' && *pszKey <= '9') return Xdt_ParseInt(pszKey);
  return 0;
}

DWORD Xdt_FileSize(XdtFile *pFile) {
  if (!pFile) return 0;
  if (pFile->pContent) return pFile->dwSize;
  DWORD dwHigh = 0;
  DWORD dwSize = GetFileSize(pFile->hFile, &dwHigh);
  if (dwSize == INVALID_FILE_SIZE || dwHigh != 0) return 0;
  return dwSize;
}

DWORD Xdt_BoundCount(XdtFile *pFile, DWORD dwOffset, DWORD cbElement, DWORD cCount) {
  DWORD dwSize = Xdt_FileSize(pFile);
  if (cbElement == 0 || dwOffset >= dwSize) return 0;
  DWORD cFit = (dwSize - dwOffset) / cbElement;
  return cCount < cFit ? cCount : cFit;
}

BOOL Xdt_ForEachRow(XdtFile *pFile, LPCSTR pszSection, DWORD cbRow, XdtRowProc pfnRow, void *pContext) {
  XdtDescriptor desc = {};
  if (!Xdt_OpenSection(pFile, pszSection, nullptr, &desc)) return FALSE;
  int32_t dwTable = 0;
  Xdt_ReadInt32(pFile, desc.dwItemTable, &dwTable);
  XdtTableHeader table = {};
  Xdt_ReadBlock(pFile, static_cast<DWORD>(dwTable), sizeof(table), &table);
  if (table.nRows <= 0 || cbRow <= 32 || cbRow > 1024) return TRUE;
  DWORD cRows = Xdt_BoundCount(pFile, table.dwFirstRow, cbRow, static_cast<DWORD>(table.nRows));
  for (DWORD i = 0; i < cRows; ++i) {
    char row[1024 + 1];
    const DWORD dwRow = table.dwFirstRow + i * cbRow;
    if (pFile->pContent) {
      // A loaded file: the bound count keeps every row inside the content.
      // A key/value row, the size of nearly every table, is a plain move.
      if (cbRow == sizeof(XdtKeyValueRow)) memcpy(row, pFile->pContent + dwRow, sizeof(XdtKeyValueRow));
      else memcpy(row, pFile->pContent + dwRow, cbRow);
      row[cbRow] = 0;  // the value's terminator
    } else {
      memset(row, 0, cbRow + 1);  // what a short read leaves, and the value's terminator
      Xdt_ReadBlock(pFile, dwRow, cbRow, row);
    }
    char szKey[33];
    memcpy(szKey, row, 32);
    szKey[32] = 0;
    pfnRow(szKey, row + 32, pContext);  // the value ends within the row: row[cbRow] stays 0
  }
  return TRUE;
}
