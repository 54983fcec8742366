// The built-in default settings record of the user-interface library: the
// template completed once at start-up from the defaults of the device
// description, the font library's font list and the locale.
#pragma once

#include "device_model.h"
#include "oemdev.h"

struct DeviceDataCopy;

// Defaults of the per-page settings of the document pages, which the record
// does not hold.
struct PerPageDefaults {
  int32_t nStaple;      // PerPageListStaple
  int16_t nPaperSource; // PerPageListPaperSrc, a tray id
  int32_t nPrintType;   // PerPageListPrintType
  int32_t nInsertPage;  // PPSInsertPage
};
extern PerPageDefaults g_PerPageDefaults;

// The cover choices the pages offer, chosen with the cover modes: the
// printer's lists until Odm_SetCoverDefaults chooses.
const OptionValueRow *Odm_FrontCoverOpList();
const OptionValueRow *Odm_BackCoverOpList();

// Fills the built-in default record (g_DefaultOemDev) from the device
// description. nBuildFlag is 1 in the user-interface library; hModule is the
// module whose folder holds the font library pszFontLibrary. Without a font
// library (null) the font substitution table keeps the template's rows, for a
// later Dev_LoadFontSubstitutes to rebuild: it writes nothing else.
void Odm_BuildDefaultOemDev(XdtFile *pFile, DeviceModel *pModel, int32_t nBuildFlag, LPCSTR pszLocalePaperKey,
                            HMODULE hModule, LPCWSTR pszFontLibrary);

// The PaperSize record whose key equals pszKey (ignoring case), else the
// section's default record. FALSE (outputs untouched) without the section.
BOOL Dev_ReadPaperSizeRecord(XdtFile *pFile, const DeviceModel *pModel, LPCSTR pszKey, int32_t *pnPaperId,
                             BYTE *pRecord620);
// The section's default key read as a tray keyword of the feature.
BOOL Dev_GetDefaultTrayId(XdtFile *pFile, LPCSTR pszFeature, int16_t *pnTrayId);
// The section's default key looked up in a list of option rows: the low byte
// or the int16 of its value, and for the word form the row's text (at most 40
// characters) when pszText is given.
BOOL Dev_GetDefaultOptionByte(XdtFile *pFile, LPCSTR pszSection, const OptionValueRow *pList, uint8_t *pbyValue);
BOOL Dev_GetDefaultOptionWord(XdtFile *pFile, LPCSTR pszSection, const OptionValueRow *pList, int16_t *pnValue,
                              WCHAR *pszText);
// The storage place of overlay forms ("OvlForm_Location") or of colour
// profiles ("Prof_Location") from the section's default key and the model's
// location rows.
BOOL Dev_ApplyDefaultLocation(XdtFile *pFile, LPCSTR pszSection, const OptionWideTextRow *pRows, OEMDEV *pRecord);
// The range default of a section; FALSE (and 0) without the section.
BOOL Dev_GetRangeDefault(XdtFile *pFile, LPCSTR pszSection, int32_t *pnDefault);
// Rebuilds the record's font substitution table from the font library's
// fonts and section "XLFontSubList".
void Dev_LoadFontSubstitutes(HMODULE hModule, XdtFile *pFile, LPCWSTR pszFontLibrary, OEMDEV *pRecord);
// The ten per-tray media entries from the model's input trays.
void Odm_FillTrayMediaDefaults(const DeviceModel *pModel, OEMDEV *pRecord);
// The cover modes and the cover choices the pages offer.
void Odm_SetCoverDefaults(const DeviceModel *pModel, OEMDEV *pRecord);

// The key of the model's paper the user's locale starts with: the first row
// with paper id 1 (Letter) for country codes 1 and 2, else with id 9 (A4);
// empty when there is none.
void Ui_GetLocaleDefaultPaperKey(const DeviceModel *pModel, char *pszKey, DWORD cbKey);

// What the user-interface library builds at start-up from an open device
// description: the default settings record, the device-option table (the
// library's own, g_pDeviceOptionTable) and the default device-option block.
void Ui_BuildDefaultSettings(XdtFile *pFile, DeviceModel *pModel, HMODULE hModule);
// The same but for the record's font substitution table, which keeps the
// template's rows until Dev_LoadFontSubstitutes(hModule, a file of the same
// description, UI_FONT_LIBRARY_NAME, &g_DefaultOemDev) rebuilds it: the
// record is then what Ui_BuildDefaultSettings makes.
// With pCopy, the device-option table is the copied one (taken as
// Dev_TakeCopiedDeviceOptions takes it) instead of one read from the file.
#define UI_FONT_LIBRARY_NAME u"TAVLIN_F.DLL"
void Ui_BuildDefaultSettingsWithoutFonts(XdtFile *pFile, DeviceModel *pModel, HMODULE hModule,
                                         const DeviceDataCopy *pCopy = nullptr);
