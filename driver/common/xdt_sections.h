// Section walks shared by the readers of the device description: a
// section's entries as its item table lists them, records, and the strings
// they point at. Offset 0 never designates data.
#pragma once

#include "xdt_reader.h"

// A section's item table, its count bounded by the file so that a damaged
// count cannot run a reader long.
struct XdtEntries {
  DWORD dwHeader;
  XdtDescriptor desc;
  DWORD cEntries;
};

BOOL Xdt_OpenEntries(XdtFile *pFile, LPCSTR pszSection, XdtEntries *pEntries);
// The offset that entry i of the item table holds (inline: the readers ask
// it for every element of every section they read).
inline DWORD Xdt_EntryOffset(XdtFile *pFile, const XdtEntries &entries, DWORD i) {
  int32_t dwEntry = 0;
  Xdt_ReadInt32(pFile, entries.desc.dwItemTable + i * sizeof(int32_t), &dwEntry);
  return static_cast<DWORD>(dwEntry);
}
// Reads cb bytes at an offset into a zero-filled destination; FALSE when
// nothing could be read.
BOOL Xdt_ReadElement(XdtFile *pFile, DWORD dwOffset, void *pDest, DWORD cb);
// A whole element of a loaded file where it stands, for a reader that takes
// its fields one at a time instead of from a copy; null where
// Xdt_ReadElement would have to read it (offset 0, a file read from disk,
// an element that runs past the end of the file).
inline const BYTE *Xdt_ElementInPlace(const XdtFile *pFile, DWORD dwOffset, DWORD cb) {
  if (dwOffset == 0 || cb == 0 || !pFile || !pFile->pContent || dwOffset >= pFile->dwSize ||
      pFile->dwSize - dwOffset < cb)
    return nullptr;
  return pFile->pContent + dwOffset;
}
// The int32 at a field of a record; 0 when the record or the field is missing.
int32_t Xdt_RecordInt32(XdtFile *pFile, DWORD dwRecord, DWORD dwField);
// The ANSI string at an offset; empty when there is none.
void Xdt_ReadAnsiAt(XdtFile *pFile, DWORD dwOffset, char (&szDest)[XDT_STRING_BUFFER]);
// The ANSI string at an offset straight into a field of cbField bytes, cut
// to fit: what Xdt_ReadAnsiAt and then Str_CopyAnsi into the field leave,
// without the string's whole copy where only the field wants it.
void Xdt_ReadAnsiField(XdtFile *pFile, DWORD dwOffset, char *pszField, size_t cbField);
// A UTF-16 text at an offset into a field of cchField units, cut to fit.
void Xdt_ReadTextField(XdtFile *pFile, DWORD dwOffset, WCHAR *pszField, size_t cchField);
// The value (record offset 12) of a section's default record; 0 without the
// section. *pbSection tells whether the section exists.
int32_t Xdt_SectionDefaultValue(XdtFile *pFile, LPCSTR pszSection, BOOL *pbSection = nullptr);
