// The command-template tables and the device text tables.
// The device description's job header, BeginPage and trailer lines, read at enable.
#include "job/command_templates.h"

#include <cstdlib>
#include <cstring>

#include "drender.h"
#include "job/job_values.h"
#include "module_path.h"
#include "pdev.h"
#include "text_fields.h"
#include "xdt_sections.h"

SeparatorPageRow SeparatorPageTable[SEPARATOR_ROWS + 1] = {
    {u"SeparatorPage(Start)", "SeparatorPage(Start)", "Times New Roman", 48},
    {u"SeparatorPage(End)", "SeparatorPage(End)", "Times New Roman", 48},
    {u"User Name", "User Name", "Times New Roman", 10},
    {u"Host Name", "Host Name", "Times New Roman", 10},
    {u"Access Number", "Access Number", "Times New Roman", 10},
    {u"Sheet Number", "Sheet Number", "Times New Roman", 10},
    {},
};

namespace {

// Reads exactly cb bytes at an offset; FALSE when fewer arrive.
BOOL ReadExact(XdtFile *pFile, void *pDest, DWORD cb, DWORD dwOffset) {
  if (dwOffset == 0) return FALSE;
  return Xdt_Read(pFile, pDest, cb, dwOffset) == cb;
}

DWORD DirectoryEnd(XdtFile *pFile) {
  XdtFileHeader header{};
  if (Xdt_Read(pFile, &header, sizeof header, 0) != sizeof header) return 0;
  return header.dwDirectoryEnd;
}

// At most as many elements of cb bytes as the file can hold.
DWORD BoundByFile(XdtFile *pFile, DWORD cCount, DWORD cb) {
  const DWORD cbFile = Xdt_FileSize(pFile);
  const DWORD cMax = cbFile / cb;
  return cCount < cMax ? cCount : cMax;
}

// The text of a value record into a row, the rest of its text field zeroed:
// length - 1 bytes, at most CMD_MAX_TEXT; a length of 0, or a text that
// cannot be read, gives an empty text.
void ReadRowText(XdtFile *pFile, const CmdValueRecord &record, CommandValueRow *pRow) {
  DWORD got = 0;
  if (record.dwLength != 0 && record.dwText != 0) {
    DWORD cb = record.dwLength - 1;
    if (cb > CMD_MAX_TEXT) cb = CMD_MAX_TEXT;
    if (cb != 0) {
      got = Xdt_Read(pFile, pRow->szText, cb, record.dwText);
      if (got == XDT_READ_ERROR || got > cb) got = 0;
    }
  }
  memset(pRow->szText + got, 0, sizeof pRow->szText - got);
}

// The rows of one entry: (count + 1) zero-filled rows, the value records
// followed along their chain. Each row is zeroed only where the record does
// not write it, row by row, rather than the whole list before it is filled.
// Null when they cannot be allocated.
CommandValueRow *ReadEntryRows(XdtFile *pFile, const CmdEntryRecord &entry) {
  const DWORD cRows = BoundByFile(pFile, entry.dwRowCount, sizeof(CmdValueRecord));
  auto *pRows = static_cast<CommandValueRow *>(malloc((static_cast<size_t>(cRows) + 1) * sizeof(CommandValueRow)));
  if (pRows == nullptr) return nullptr;
  DWORD dwRecord = entry.dwFirstValue;
  DWORD i = 0;
  for (; i < cRows; ++i) {
    CmdValueRecord record{};
    if (!ReadExact(pFile, &record, sizeof record, dwRecord)) break;
    CommandValueRow &row = pRows[i];
    // The name as Str_CopyFixed cuts it, the rest of its field zeroed.
    const size_t cchName = strnlen(record.szName, sizeof row.szName - 1);
    Str_CopyBytes(row.szName, record.szName, cchName);
    memset(row.szName + cchName, 0, sizeof row.szName - cchName);
    ReadRowText(pFile, record, &row);
    dwRecord = record.dwNext;
  }
  memset(pRows + i, 0, (static_cast<size_t>(cRows) + 1 - i) * sizeof(CommandValueRow));
  return pRows;
}

// One section's table: (count + 1) zeroed entries. Null when the section is
// missing or the table cannot be allocated.
CommandTemplateEntry *ReadTemplateSection(XdtFile *pFile, LPCSTR pszSection) {
  const DWORD dwHeader = Job_FindTemplateSection(pFile, pszSection);
  if (dwHeader == 0) return nullptr;
  CmdSectionDescriptor desc{};
  if (!ReadExact(pFile, &desc, sizeof desc, dwHeader + sizeof(CmdSectionHeader))) return nullptr;
  DWORD cEntries = desc.dwCount < CMD_MAX_ENTRIES ? desc.dwCount : CMD_MAX_ENTRIES;
  cEntries = desc.dwEntryTable ? Xdt_BoundCount(pFile, desc.dwEntryTable, 4, cEntries) : 0;
  auto *pTable =
      static_cast<CommandTemplateEntry *>(calloc(static_cast<size_t>(cEntries) + 1, sizeof(CommandTemplateEntry)));
  if (pTable == nullptr) return nullptr;
  DWORD cStored = 0;
  for (DWORD i = 0; i < cEntries; ++i) {
    uint32_t dwEntry = 0;
    CmdEntryRecord entry{};
    if (!ReadExact(pFile, &dwEntry, 4, desc.dwEntryTable + 4 * i)) break;
    if (!ReadExact(pFile, &entry, sizeof entry, dwEntry)) continue;
    CommandTemplateEntry &e = pTable[cStored];
    Str_CopyFixed(e.szName, sizeof e.szName, entry.szName, sizeof entry.szName);
    // An entry without a name would end the table early: it is left out.
    if (e.szName[0] == 0) continue;
    e.pRows = ReadEntryRows(pFile, entry);
    ++cStored;
  }
  return pTable;
}

void FreeTable(CommandTemplateEntry *pTable) {
  if (pTable == nullptr) return;
  for (CommandTemplateEntry *p = pTable; p->szName[0]; ++p) free(p->pRows);
  free(pTable);
}

// The colour-setting command table of the device description.
CommandTemplateEntry *ReadColorSettingTable(XdtFile *pFile) {
  XdtEntries entries{};
  if (!Xdt_OpenEntries(pFile, "ColorSettingCommand", &entries)) return nullptr;
  auto *pTable = static_cast<CommandTemplateEntry *>(
      calloc(static_cast<size_t>(entries.cEntries) + 1, sizeof(CommandTemplateEntry)));
  if (pTable == nullptr) return nullptr;
  DWORD cStored = 0;
  for (DWORD i = 0; i < entries.cEntries; ++i) {
    CmdEntryRecord entry{};
    if (!Xdt_ReadElement(pFile, Xdt_EntryOffset(pFile, entries, i), &entry, sizeof entry)) continue;
    CommandTemplateEntry &e = pTable[cStored];
    Str_CopyFixed(e.szName, sizeof e.szName, entry.szName, sizeof entry.szName);
    if (e.szName[0] == 0) continue;
    const DWORD cRows =
        entry.dwFirstValue ? Xdt_BoundCount(pFile, entry.dwFirstValue, sizeof(XdtKeyValueRow), entry.dwRowCount) : 0;
    auto *pRows = static_cast<ColorSettingRow *>(calloc(static_cast<size_t>(cRows) + 1, sizeof(ColorSettingRow)));
    if (pRows != nullptr) {
      for (DWORD r = 0; r < cRows; ++r) {
        XdtKeyValueRow row{};
        if (!Xdt_ReadElement(pFile, entry.dwFirstValue + r * sizeof row, &row, sizeof row)) break;
        Str_CopyFixed(pRows[r].szName, sizeof pRows[r].szName, row.szKey, sizeof row.szKey);
        Str_CopyFixed(pRows[r].szText, sizeof pRows[r].szText, row.szValue, sizeof row.szValue);
      }
    }
    e.pColorRows = pRows;
    ++cStored;
  }
  return pTable;
}

#pragma pack(push, 1)
struct SeparatorLineRecord {
  int32_t nReserved;
  uint32_t dwKey;
  uint32_t dwText;
  uint32_t dwFaceName;
  int32_t nPointSize;
};
#pragma pack(pop)
static_assert(sizeof(SeparatorLineRecord) == 20);

// Replaces the separator-page table from the device description's record;
// without the section the table is left as it is.
void ReadSeparatorTable(XdtFile *pFile) {
  DWORD dwHeader = 0;
  XdtDescriptor desc{};
  if (!Xdt_OpenSection(pFile, "SeparatorPage", &dwHeader, &desc)) return;
  memset(SeparatorPageTable, 0, sizeof SeparatorPageTable);
  BYTE record[128] = {};
  if (!Xdt_ReadElement(pFile, desc.dwDefault, record, sizeof record)) return;
  for (int i = 0; i < SEPARATOR_ROWS; ++i) {
    SeparatorLineRecord line;
    memcpy(&line, record + 8 + i * sizeof line, sizeof line);
    SeparatorPageRow &row = SeparatorPageTable[i];
    Xdt_ReadTextField(pFile, line.dwText, row.szText, SEPARATOR_TEXT_CCH);
    char szText[XDT_STRING_BUFFER];
    Xdt_ReadAnsiAt(pFile, line.dwKey, szText);
    Str_CopyAnsi(row.szKey, sizeof row.szKey, szText);
    Xdt_ReadAnsiAt(pFile, line.dwFaceName, szText);
    Str_CopyAnsi(row.szFaceName, sizeof row.szFaceName, szText);
    row.nPointSize = line.nPointSize;
  }
}

}  // namespace

DWORD Job_FindTemplateSection(XdtFile *pFile, LPCSTR pszName) {
  if (pFile == nullptr || pszName == nullptr) return 0;
  const DWORD dwEnd = DirectoryEnd(pFile);
  DWORD dwOffset = sizeof(XdtFileHeader);
  // Every header lies below the directory end and the chain moves forward,
  // so a damaged chain cannot loop.
  while (dwOffset < dwEnd) {
    CmdSectionHeader header{};
    if (Xdt_Read(pFile, &header, sizeof header, dwOffset) != sizeof header) return 0;
    char szName[CMD_NAME_SIZE];
    Str_CopyFixed(szName, sizeof szName, header.szName, sizeof header.szName);
    if (Xdt_NameEquals(szName, pszName)) return dwOffset;
    if (header.dwNext <= dwOffset) return 0;
    dwOffset = header.dwNext;
  }
  return 0;
}

void Job_LoadCommandTemplatesFrom(PDEV *pPdev, LPCWSTR pszPath) {
  // Tables of an earlier enable of the same record are given back first.
  FreeTable(pPdev->pBeginPageTemplates);
  FreeTable(pPdev->pStartCommandTemplates);
  FreeTable(pPdev->pEndCommandTemplates);
  pPdev->pBeginPageTemplates = nullptr;
  pPdev->pStartCommandTemplates = nullptr;
  pPdev->pEndCommandTemplates = nullptr;
  XdtFile *pFile = Xdt_Open(pszPath);
  if (pFile == nullptr) return;
  pPdev->pBeginPageTemplates = ReadTemplateSection(pFile, "BeginPage");
  pPdev->pStartCommandTemplates = ReadTemplateSection(pFile, "PJL_StartCommand");
  pPdev->pEndCommandTemplates = ReadTemplateSection(pFile, "PJL_EndCommand");
  Pjl_ReadEncryptionSettings(pFile);
  Xdt_Close(pFile);
}

CommandTemplateEntry *Job_ReadTemplateSection(XdtFile *pFile, LPCSTR pszSection) {
  return pFile ? ReadTemplateSection(pFile, pszSection) : nullptr;
}

void Job_FreeTemplateTable(CommandTemplateEntry *pTable) { FreeTable(pTable); }

void Job_LoadCommandTemplates(PDEV *pPdev) {
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(g_Drender.hModule, u"TAVLIN_M.XDT", szPath, MAX_PATH)) return;
  Job_LoadCommandTemplatesFrom(pPdev, szPath);
}

void Job_LoadDeviceTextTablesFrom(PDEV *pPdev, LPCWSTR pszPath) {
  FreeTable(pPdev->pColorSettingCommands);
  pPdev->pColorSettingCommands = nullptr;
  XdtFile *pFile = Xdt_Open(pszPath);
  if (pFile == nullptr) return;
  pPdev->pColorSettingCommands = ReadColorSettingTable(pFile);
  ReadSeparatorTable(pFile);
  Xdt_Close(pFile);
}

void Job_LoadDeviceTextTables(PDEV *pPdev) {
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(g_Drender.hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return;
  Job_LoadDeviceTextTablesFrom(pPdev, szPath);
}

void Job_FreeCommandTemplates(PDEV *pPdev) {
  FreeTable(pPdev->pBeginPageTemplates);
  FreeTable(pPdev->pStartCommandTemplates);
  FreeTable(pPdev->pEndCommandTemplates);
  FreeTable(pPdev->pColorSettingCommands);  // pColorRows shares pRows' place
  pPdev->pBeginPageTemplates = nullptr;
  pPdev->pStartCommandTemplates = nullptr;
  pPdev->pEndCommandTemplates = nullptr;
  pPdev->pColorSettingCommands = nullptr;
}

int Job_FindValueRow(const CommandValueRow *pRows, LPCSTR pszName) {
  if (pRows == nullptr) return 0;
  int i = 0;
  // Names are compared from their first letter, where most already differ.
  for (; pRows[i].szName[0]; ++i)
    if (pszName && pRows[i].szName[0] == pszName[0] && strcmp(pRows[i].szName, pszName) == 0) break;
  return i;
}

int Job_FindColorSettingRow(const ColorSettingRow *pRows, LPCSTR pszName) {
  if (pRows == nullptr) return 0;
  int i = 0;
  for (; pRows[i].szName[0]; ++i)
    if (pszName && strcmp(pRows[i].szName, pszName) == 0) break;
  return i;
}

LPCSTR Job_ValueRowText(const CommandValueRow *pRows, LPCSTR pszName) {
  if (pRows == nullptr) return "";
  return pRows[Job_FindValueRow(pRows, pszName)].szText;
}

const CommandTemplateEntry *Job_FindTemplateEntry(const CommandTemplateEntry *pTable, LPCSTR pszName) {
  if (pTable == nullptr || pszName == nullptr) return nullptr;
  for (; pTable->szName[0]; ++pTable)
    if (strcmp(pTable->szName, pszName) == 0) return pTable;
  return nullptr;
}
