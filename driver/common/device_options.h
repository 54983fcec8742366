// Built from TAVLIN_D.XDT after the device model: the media-type lists of the
// tray-status dialogs, the device-option table (installable options and
// device functions, each with its values), and the locale defaults of the
// built-in default device-option block.
#pragma once

#include "devdmode.h"
#include "device_lists.h"
#include "xdt_reader.h"

struct DeviceModel;

// What paper a tray may hold, each list ending with its Unknown choice (when
// the file gives that choice a text) and then an empty row.
struct MediaTypeListSet {
  OptionValueRow *SizeList;    // the model's paper sizes
  OptionValueRow *OrientList;  // portrait 1, landscape 2, unknown -1: a block of four rows
  OptionValueRow *TypeList;    // media types
  OptionValueRow *WeightList;  // media weights
  OptionValueRow *ColorList;   // media colours
  OptionValueRow *HoleList;    // pre-punched kinds
};

#define DEVICE_OPTION_ROW_SIZE 152
#define MEDIA_TYPE_TEXT_CHARS 48  // room of a media-type list text, terminator included

// One installable option or device function of the model. The value rows'
// values are their positions in the list (0, 1, ...).
struct DeviceOptionRow {
  uint32_t dwSize;
  char szKey[32];  // "OpMemory", "OpDuplex", "DevUserAuthentication" ...
  int32_t nIndex;  // the row's position; the option's slot in DevOption.nOptionValue
  WCHAR szText[48];
  BYTE reserved[8];  // keeps the row at its recorded size of 152 bytes
  OptionValueRow *pValues;
};
static_assert(sizeof(DeviceOptionRow) == DEVICE_OPTION_ROW_SIZE && offsetof(DeviceOptionRow, nIndex) == 36 &&
              offsetof(DeviceOptionRow, szText) == 40 && offsetof(DeviceOptionRow, pValues) == 144);

// The library's own device-option table, set by the library that loads it
// (each library links its own copy of this pointer).
extern DeviceOptionRow *g_pDeviceOptionTable;

// Builds the six media-type lists from the model's lists and the file's
// Unknown texts; null without a file or model, or when memory runs out.
MediaTypeListSet *Dev_BuildMediaTypeLists(XdtFile *pFile, const DeviceModel *pModel);
void Dev_FreeMediaTypeLists(MediaTypeListSet *pSet);

// The display text of an item of an item-list section, at most 47
// characters; TRUE when the item exists and its text is not empty.
BOOL Dev_GetSectionItemText(XdtFile *pFile, LPCSTR pszSection, LPCSTR pszKey, WCHAR (&szText)[MEDIA_TYPE_TEXT_CHARS]);

// Fills an option row from any list row (key and value) and a text.
void Dev_CopyOptionRow(OptionValueRow *pDest, const OptionValueRow *pSource, LPCWSTR pszText);

// The orientation choices that have a text, packed into the four rows.
void Dev_BuildOrientationList(XdtFile *pFile, const DeviceModel *pModel, OptionValueRow *pRows);

// Builds the device-option table from section DeviceOption and writes the
// option count and the default value indexes of the built-in default block.
// Null when the section is missing, an option's value section is missing,
// or memory runs out.
DeviceOptionRow *Dev_LoadDeviceOptions(XdtFile *pFile, const DeviceModel *pModel);

// The value list of one option from the section named by its key; the
// position of the section's default value goes to *pnDefault (may be null).
OptionValueRow *Dev_LoadOptionValues(XdtFile *pFile, const DeviceModel *pModel, LPCSTR pszOptionKey,
                                     int32_t *pnDefault);

void Dev_FreeDeviceOptions(DeviceOptionRow *pTable);

// A copy of a device-option table with value lists of its own, each block the
// same number of bytes as its source's; null when memory runs out.
DeviceOptionRow *Dev_CopyDeviceOptions(const DeviceOptionRow *pSource);

// A table another library of the process built from the same file, made this
// library's own as Dev_LoadDeviceOptions makes the one it builds: the option
// count and default value indexes that load wrote into its built-in default
// device-option block are written into this library's. Returns pTable.
DeviceOptionRow *Dev_TakeDeviceOptions(DeviceOptionRow *pTable, int32_t nOptionCount,
                                       const int32_t (&nOptionValue)[DEVOPTION_MAX_OPTIONS]);

// Writes the locale's default paper, the media section defaults and the
// AutoAcquisition, EMFSpool and EncryptionKey defaults into the built-in
// default device-option block. pszPaperKey may be null.
void Dev_ApplyLocaleDefaults(XdtFile *pFile, LPCSTR pszPaperKey);

// TRUE when the option's current value in the block is the named value. Keys
// are compared exactly.
BOOL Dev_IsDeviceOptionValue(const DevOption *pOption, const DeviceOptionRow *pTable, LPCSTR pszOptionKey,
                             LPCSTR pszValueKey);

// Makes the named value the option's current value in the block, looking the
// option up in the library's own table (pTable is not used). 1 when stored;
// 0 when the option or the value is not found.
int Dev_SetDeviceOptionValue(DevOption *pOption, const DeviceOptionRow *pTable, LPCSTR pszOptionKey,
                             LPCSTR pszValueKey);
