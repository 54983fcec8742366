// The command-template tables (job header, BeginPage and trailer lines) and
// the device text tables of a device record.
//
// TAVLIN_M.XDT, beside the rendering library, is a chain of 40-byte section
// headers {name char[32], reserved, next header}, each followed by an 8-byte
// descriptor {entry count, entry table}. The entry table lists 40-byte entry
// records {name char[32], row count, first value record}; value records are
// 44 bytes {name char[32], text length with its terminator, text, next
// value record}. Every table built from it is a zero-filled array ended by
// an element whose name is empty, so a lookup that finds nothing lands on
// the end element, whose text is empty.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "xdt_reader.h"

struct PDEV;

#define CMD_NAME_SIZE 32          // names of sections, entries and rows
#define CMD_TEXT_SIZE 512         // a template line and its terminator
#define CMD_MAX_TEXT 511          // bytes of a template line taken from the file
#define CMD_MAX_ENTRIES 512       // entries of a section that are read
#define COLOR_SETTING_TEXT_SIZE 32
#define SEPARATOR_ROWS 6          // rows of the separator-page table before its empty row
#define SEPARATOR_TEXT_CCH 32

// One named template line.
struct CommandValueRow {
  char szName[CMD_NAME_SIZE];
  char szText[CMD_TEXT_SIZE];
};
static_assert(sizeof(CommandValueRow) == 544);

// One row of a colour preset: the header entry it sets and the value row it
// selects there.
struct ColorSettingRow {
  char szName[CMD_NAME_SIZE];
  char szText[COLOR_SETTING_TEXT_SIZE];
};
static_assert(sizeof(ColorSettingRow) == 64);

// One entry of a table. The template tables use pRows; the colour-setting
// table uses pColorRows.
struct CommandTemplateEntry {
  char szName[CMD_NAME_SIZE];
  union {
    CommandValueRow *pRows;
    ColorSettingRow *pColorRows;
  };
};

// One line of a separator page.
struct SeparatorPageRow {
  WCHAR szText[SEPARATOR_TEXT_CCH];
  char szKey[32];
  char szFaceName[32];
  int32_t nPointSize;
};

// The separator-page texts of the library: six rows and an empty one.
extern SeparatorPageRow SeparatorPageTable[SEPARATOR_ROWS + 1];

// Layout of the command-template file as it is read.
#pragma pack(push, 1)
struct CmdSectionHeader {
  char szName[CMD_NAME_SIZE];
  uint32_t dwReserved;
  uint32_t dwNext;
};
struct CmdSectionDescriptor {
  uint32_t dwCount;
  uint32_t dwEntryTable;
};
struct CmdEntryRecord {
  char szName[CMD_NAME_SIZE];
  uint32_t dwRowCount;
  uint32_t dwFirstValue;
};
struct CmdValueRecord {
  char szName[CMD_NAME_SIZE];
  uint32_t dwLength;  // with the terminator
  uint32_t dwText;
  uint32_t dwNext;
};
#pragma pack(pop)
static_assert(sizeof(CmdSectionHeader) == 40 && sizeof(CmdSectionDescriptor) == 8);
static_assert(sizeof(CmdEntryRecord) == 40 && sizeof(CmdValueRecord) == 44);

// Builds the BeginPage, PJL_StartCommand and PJL_EndCommand tables from the
// command-template file beside the library.
void Job_LoadCommandTemplates(PDEV *pPdev);
// The same from the file at a path. A missing file loads nothing.
void Job_LoadCommandTemplatesFrom(PDEV *pPdev, LPCWSTR pszPath);

// The entries of a templates section of an open command-template file, as
// the tables above are built (null when the section is missing); given back
// with Job_FreeTemplateTable.
CommandTemplateEntry *Job_ReadTemplateSection(XdtFile *pFile, LPCSTR pszSection);
void Job_FreeTemplateTable(CommandTemplateEntry *pTable);

// Offset of the named section's header in an open command-template file
// (names compared without regard to case); 0 when there is none.
DWORD Job_FindTemplateSection(XdtFile *pFile, LPCSTR pszName);

// Builds the colour-setting command table and refreshes the separator-page
// table from the device description beside the library.
void Job_LoadDeviceTextTables(PDEV *pPdev);
void Job_LoadDeviceTextTablesFrom(PDEV *pPdev, LPCWSTR pszPath);

// Frees the template tables and the colour-setting table.
void Job_FreeCommandTemplates(PDEV *pPdev);

// Index of the first row named exactly so (case-sensitive); the index of the
// empty end row when there is none. A null list gives 0.
int Job_FindValueRow(const CommandValueRow *pRows, LPCSTR pszName);
int Job_FindColorSettingRow(const ColorSettingRow *pRows, LPCSTR pszName);

// The text of the named row of a list: the empty text of the end row when
// the row is missing, "" for a null list.
LPCSTR Job_ValueRowText(const CommandValueRow *pRows, LPCSTR pszName);

// The entry of a table named exactly so; null when there is none.
const CommandTemplateEntry *Job_FindTemplateEntry(const CommandTemplateEntry *pTable, LPCSTR pszName);
