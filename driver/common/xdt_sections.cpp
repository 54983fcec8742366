#include "xdt_sections.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text_fields.h"

BOOL Xdt_OpenEntries(XdtFile *pFile, LPCSTR pszSection, XdtEntries *pEntries) {
  if (!Xdt_OpenSection(pFile, pszSection, &pEntries->dwHeader, &pEntries->desc)) return FALSE;
  pEntries->cEntries = Xdt_BoundCount(pFile, pEntries->desc.dwItemTable, sizeof(int32_t), pEntries->desc.dwCount);
  return TRUE;
}

BOOL Xdt_ReadElement(XdtFile *pFile, DWORD dwOffset, void *pDest, DWORD cb) {
  if (dwOffset != 0 && pFile && pFile->pContent && dwOffset < pFile->dwSize && pFile->dwSize - dwOffset >= cb) {
    // A loaded file holding the whole element: the copy fills it.
    memcpy(pDest, pFile->pContent + dwOffset, cb);
    return cb != 0;
  }
  memset(pDest, 0, cb);
  if (dwOffset == 0) return FALSE;
  DWORD dwGot = Xdt_Read(pFile, pDest, cb, dwOffset);
  return dwGot != 0 && dwGot != XDT_READ_ERROR;
}

int32_t Xdt_RecordInt32(XdtFile *pFile, DWORD dwRecord, DWORD dwField) {
  int32_t nValue = 0;
  if (dwRecord != 0 && dwRecord <= 0xFFFFFFFFu - dwField) Xdt_ReadInt32(pFile, dwRecord + dwField, &nValue);
  return nValue;
}

void Xdt_ReadAnsiAt(XdtFile *pFile, DWORD dwOffset, char (&szDest)[XDT_STRING_BUFFER]) {
  szDest[0] = 0;
  if (dwOffset != 0) Xdt_ReadString(pFile, dwOffset, szDest);
}

void Xdt_ReadAnsiField(XdtFile *pFile, DWORD dwOffset, char *pszField, size_t cbField) {
  if (cbField == 0) return;
  if (pFile && pFile->pContent) {
    // A loaded file: the string in place, with the bounds of Xdt_ReadString
    // (no terminator within a string's room, or an offset past the end,
    // leaves the field empty); only what fits the field is copied.
    size_t cch = 0;
    if (dwOffset != 0 && dwOffset < pFile->dwSize) {
      const DWORD cbLeft = pFile->dwSize - dwOffset;
      const BYTE *pText = pFile->pContent + dwOffset;
      if (const void *pEnd = memchr(pText, 0, cbLeft < XDT_STRING_BUFFER ? cbLeft : XDT_STRING_BUFFER)) {
        cch = static_cast<size_t>(static_cast<const BYTE *>(pEnd) - pText);
        if (cch > cbField - 1) cch = cbField - 1;
        Str_CopyBytes(pszField, pText, cch);
      }
    }
    pszField[cch] = 0;
    return;
  }
  char szText[XDT_STRING_BUFFER];
  Xdt_ReadAnsiAt(pFile, dwOffset, szText);
  Str_CopyAnsi(pszField, cbField, szText);
}

void Xdt_ReadTextField(XdtFile *pFile, DWORD dwOffset, WCHAR *pszField, size_t cchField) {
  if (pFile && pFile->pContent && cchField != 0) {
    // A loaded file: the units in place, straight into the field, with the
    // bounds of Xdt_ReadWString (a unit that does not lie whole in the file
    // ends the text, which keeps at most XDT_MAX_STRING units) and of the field.
    size_t cMost = cchField - 1 < XDT_MAX_STRING ? cchField - 1 : XDT_MAX_STRING;
    const DWORD cWhole = dwOffset != 0 && dwOffset < pFile->dwSize ? (pFile->dwSize - dwOffset) / 2 : 0;
    if (cMost > cWhole) cMost = cWhole;
    const BYTE *pUnits = cMost ? pFile->pContent + dwOffset : nullptr;
    size_t cch = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // The units as they stand are the characters: the terminator is looked
      // for four units at a time (the lowest flagged unit of a word is its
      // first 0), and each word without it is stored as it was read. A copy
      // of the measured length would be a string instruction whose start-up
      // costs more than the copy of a short text.
      constexpr uint64_t kUnitOnes = 0x0001000100010001ull, kUnitHighs = 0x8000800080008000ull;
      BYTE *pDest = reinterpret_cast<BYTE *>(pszField);  // the field may lie at an odd address
      bool bEnd = false;
      while (!bEnd && cch + 4 <= cMost) {
        uint64_t word;
        memcpy(&word, pUnits + 2 * cch, sizeof(word));
        const uint64_t zeros = (word - kUnitOnes) & ~word & kUnitHighs;
        if (zeros != 0) {
          const size_t cLead = static_cast<size_t>(__builtin_ctzll(zeros)) / 16;
          for (size_t i = 0; i < cLead; ++i, ++cch) memcpy(pDest + 2 * cch, pUnits + 2 * cch, sizeof(WCHAR));
          bEnd = true;
        } else {
          memcpy(pDest + 2 * cch, &word, sizeof(word));
          cch += 4;
        }
      }
      for (; !bEnd && cch < cMost && (pUnits[2 * cch] | pUnits[2 * cch + 1]) != 0; ++cch)
        memcpy(pDest + 2 * cch, pUnits + 2 * cch, sizeof(WCHAR));
    } else {
      for (; cch < cMost; ++cch) {
        const WCHAR unit = static_cast<WCHAR>(pUnits[2 * cch] | pUnits[2 * cch + 1] << 8);
        if (unit == 0) break;
        memcpy(pszField + cch, &unit, sizeof(unit));
      }
    }
    const WCHAR chEnd = 0;
    memcpy(pszField + cch, &chEnd, sizeof(chEnd));
    return;
  }
  WCHAR szText[XDT_STRING_BUFFER];
  szText[0] = 0;  // a string that cannot be read leaves it empty
  if (dwOffset != 0) Xdt_ReadWString(pFile, dwOffset, szText);
  Str_CopyWide(pszField, cchField, szText);
}

int32_t Xdt_SectionDefaultValue(XdtFile *pFile, LPCSTR pszSection, BOOL *pbSection) {
  XdtEntries entries;
  BOOL bSection = Xdt_OpenEntries(pFile, pszSection, &entries);
  if (pbSection) *pbSection = bSection;
  return bSection ? Xdt_RecordInt32(pFile, entries.desc.dwDefault, 12) : 0;
}
