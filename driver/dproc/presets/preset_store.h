// Presets: the records, the sheet's preset list, the three stores (shared
// presets in the printer's data, private presets and the listing order in the
// user's printer key), the default preset, applying a preset to a sheet with
// the sheet's stored lists, and the factory presets of a new printer.
//
// Records, list and node layouts: PresetHeader, RestoreMask (RM_* groups),
// PresetNode, PresetList in ui_state.h. Nodes are GlobalAlloc blocks (node
// and body in one), freed with Es_FreePresetNode; a list is a GlobalAlloc
// block, emptied with Es_FreePresetList and released with Es_DestroyPresetList.
// The sheet's list is PageWorkArea::pPresetList.
#pragma once

#include <win/windows.h>

#include "page_context.h"
#include "settings_file/settings_sections.h"
#include "settings_file/settings_text.h"
#include "ui_state.h"

// Limits of a list: shared presets (the default preset counted), private
// presets, all together. Enforced where a preset is added or moved, not by
// loading.
#define ES_MAX_SHARED_PRESETS 30
#define ES_MAX_PRIVATE_PRESETS 20
#define ES_MAX_PRESETS 50

#define ES_NAME_CCH 32     // 31 characters and the terminator
#define ES_COMMENT_CCH 256 // 255 characters and the terminator

// A store's byte string is kept in chunks of this many bytes.
#define ES_CHUNK_SIZE 16384
// A stored chunk count above this is damaged: the store loads empty (and is
// never rewritten from such a load).
#define ES_MAX_CHUNKS 4096

// The store value names.
#define ES_DATA_COUNT_VALUE u"EasySetDataCnt"
#define ES_DATA_VALUE u"EasySetData%04d"
#define ES_ORDER_COUNT_VALUE u"EasySetOrderCnt"
#define ES_ORDER_VALUE u"EasySetOrder%02d"
#define ES_DEFAULT_EASYSET_VALUE u"DefaultEasySet"
#define ES_FIRST_OEMDEV_VALUE u"EasySetFirstOEMDev"
#define ES_INSTALLED_VALUE u"SetEasySetPreset"

// The listing order: {private flag, name}, at most ES_MAX_PRESETS entries.
struct PresetOrderEntry {
  int32_t bPrivate;
  WCHAR szName[ES_NAME_CCH];
};
struct PresetOrderTable {
  int32_t nCount;
  PresetOrderEntry Entries[ES_MAX_PRESETS];
};

// The module default restore mask: all zeros (new, default, imported and
// factory presets).
extern const BYTE g_EsDefaultRestoreMask[8];

// ---- building records

// A new node from the settings: the header (name at most 31, comment at most
// 255 characters, none gives empty; model, version, system, language filled
// here), the body written from pOemDev and, with a page context, the sheet's
// stored lists; without one (the default preset) the built-in watermarks and
// per-page lists. Null on failure.
PresetNode *Es_BuildPresetFromSettings(LPCWSTR pszName, LPCWSTR pszComment, const BYTE *pRestoreMask, int nFixed,
                                       int nIconShown, int nIconIndex, HANDLE hPrinter, const OEMDEV *pOemDev,
                                       const PageContext *pPage);
// A new node from a settings or preset file; the name and comment replaced
// when given. Fixed, icon shown and icon index 0, the default restore mask.
PresetNode *Es_BuildPresetFromFile(LPCWSTR pszPath, LPCWSTR pszNewName, LPCWSTR pszNewComment);
// A new node from a settings text: header from its [DriverInfo] and
// [EasySetName], the text serialised unchanged as the body.
PresetNode *Es_BuildPresetFromText(const SettingText *pDoc);
// The node's body rewritten with [DriverInfo] and [EasySetName] from its
// header (after a rename or a new comment). Returns the new node and frees
// the old one; null keeps the old one. The node must not be linked in a list
// (the new node is unlinked).
PresetNode *Es_RestampPreset(PresetNode *pNode);
// A new unlinked node from a header and cbBody bytes of body (the header's
// cbBody set to it); flags 0. Null without memory.
PresetNode *Es_NewPresetNode(const PresetHeader *pHeader, const void *pBody, DWORD cbBody);
// A new node with a copy of the body (unlinked), or null.
PresetNode *Es_ClonePreset(const PresetNode *pNode);
void Es_FreePresetNode(PresetNode *pNode);
// The header of a settings or preset file: 1 when the file reads, has both
// sections [DriverInfo] and [EasySetName] and they read into *pHeader (may
// be null), else 0.
int Es_ReadPresetFileHeader(LPCWSTR pszPath, PresetHeader *pHeader);

// ---- the default preset and the list

// The default preset from printer data "DefaultEasySet", or null when it is
// missing or unreadable.
PresetNode *Es_LoadDefaultEasySet(HANDLE hPrinter);
// The default preset of a printer: "DefaultEasySet", else from "DefaultOEMDEV"
// (exactly 10,584 bytes), else from the built-in default settings. Its
// default-preset flag is set. Null only when out of memory.
PresetNode *Es_BuildDefaultPreset(HANDLE hPrinter);
// A new empty list (no current preset, tooltip state cleared), or null.
PresetList *Es_NewPresetList();
// A sheet's new list: the default preset, the shared store, the private
// store, sorted by the order store, the current preset selected from the
// sheet's settings (with verification). Null without a default preset.
PresetList *Es_LoadPresetList(const PageContext *pPage);
// The same for a printer without a sheet (no current preset): what the
// command line lists.
PresetList *Es_LoadPrinterPresetList(HANDLE hPrinter);
// 1 appended last (its private flag set), 0 rejected: magic not "QDES" or
// version not 1 (the caller still owns the node).
int Es_AppendPreset(PresetList *pList, PresetNode *pNode, int bPrivate);
// Unlinks a node from the list (clears the current preset when it is it);
// the caller owns it afterwards.
void Es_UnlinkPreset(PresetList *pList, PresetNode *pNode);
// The first node of that name (case-sensitive) and store, or null.
PresetNode *Es_FindPreset(const PresetList *pList, LPCWSTR pszName, int bPrivate);
// Counts of the list: shared (with the default preset) and private.
int Es_CountPresets(const PresetList *pList, int bPrivate);
// Frees every node and the kept unread bytes; clears first, last, current.
// The tooltip state is the preset control's.
void Es_FreePresetList(PresetList *pList);
// Es_FreePresetList, then the list itself.
void Es_DestroyPresetList(PresetList *pList);

// ---- the stores

// The shared store of the printer's data into the list (private flag 0);
// returns the number of presets appended.
int Es_LoadSharedPresets(HANDLE hPrinter, PresetList *pList);
// The private store of "Software\<company>\<driver>\<printer>" under the
// current user (private flag 1); returns the number appended.
int Es_LoadPrivatePresets(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, PresetList *pList);
// A store's byte string (its chunks joined) read into the list as both
// loaders read it: the presets appended, bytes that make no preset kept as
// the list's unread bytes of that store. The number of presets read.
int Es_ReadPresetStoreBytes(const BYTE *pBytes, size_t cb, PresetList *pList, int bPrivate);
// The order store into *pTable (nCount 0 when missing); returns nCount.
int Es_LoadPresetOrder(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, PresetOrderTable *pTable);
// Orders the list: the nodes the table names (name and store, exact), in the
// table's order, then the others in their current order.
void Es_SortPresetList(const PresetOrderTable *pTable, PresetList *pList);
// Writes the list's shared presets (never the default preset). 1 written, 0
// failed; any failure or interruption leaves the old store or the new one
// whole.
int Es_SaveSharedPresets(const PresetList *pList, HANDLE hPrinter);
// Opens the printer for administration, saves, closes; 0 when it cannot be
// opened so (users without administrator access).
int Es_SaveSharedPresetsByName(const PresetList *pList, LPCWSTR pszPrinterName);
int Es_SavePrivatePresets(const PresetList *pList, LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver);
// One "EasySetOrder%02d" = "<0|1>,<name>" per node (the default preset with
// 0), at most 50, then "EasySetOrderCnt". 1 written, 0 failed.
int Es_SavePresetOrder(const PresetList *pList, LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver);

// ---- the sheet's stored lists and applying presets

// Loads into the page work area whatever is not loaded yet: overlay forms,
// shared and private watermarks and their order, the ten per-page lists, the
// colour-profile caches, once the user's stored credentials.
void Es_LoadSheetStores(const PageContext *pPage);
// Writes the loaded lists back; the result is the credential save's (1
// written).
int Es_SaveSheetStores(const PageContext *pPage);
// Frees every stored list of the page work area, the preset list included.
void Es_FreeSheetStores(const PageContext *pPage);
// Applies a preset to the sheet's settings and lists under its restore mask;
// sets nEasySetState/szEasySetName, normalises, refreshes the public DEVMODE.
// 1 applied; 0 when the preset cannot be read (a damaged body, a value
// outside what the printer takes): the settings and lists stay as they were.
int Es_ApplyPreset(const PresetNode *pNode, const PageContext *pPage);
// Applies only the preset's [OEMDEV] section to *pOemDev under its mask (a
// key the body lacks takes the sheet's default settings' value), then
// normalises. 1 applied, 0 failed (*pOemDev unchanged).
int Es_ApplyPresetSettings(const PageContext *pPage, const PresetNode *pNode, OEMDEV *pOemDev);
// 1 when applying the preset leaves the working settings unchanged.
int Es_PresetMatchesSettings(const PageContext *pPage, const PresetNode *pNode);
// The list's current preset from nEasySetState/szEasySetName; with bVerify a
// preset that no longer matches the settings is not current (one that does
// is only selected: neither the settings nor the sheet's lists change).
void Es_SelectCurrentPreset(const PageContext *pPage, PresetList *pList, int bVerify);
// The settings' preset state from the list's current preset after a dialog;
// PSM_CHANGED to the sheet when it changed.
void Es_SyncPresetState(HWND hPage, PresetList *pList, OEMDEV *pOemDev);
// The list positions in line with the sheet's lists (overlay forms and
// watermarks): 1 when the watermark position was reset.
int Es_NormalizeListPositions(const PageContext *pPage, OEMDEV *pOemDev);
// The watermark members of a printer's first settings in line with the
// printer's shared watermarks as a sheet without a user's own watermarks
// lists them: WmkInfo and wWmkListPos as a sheet's normalisation leaves them.
void Es_ResyncFirstWatermark(HANDLE hPrinter, OEMDEV *pOemDev);
// A new bundle with every group of the preset read (all mask bytes set) into
// *pOemDev (a copy the caller owns), for the settings summary; released with
// Es_FreeBundleLists and GlobalFree. Null on failure.
SettingsBundle *Es_LoadPresetForSummary(HANDLE hPrinter, const PresetNode *pNode, OEMDEV *pOemDev);

// ---- factory presets

// Installs the factory presets once per printer (marker "SetEasySetPreset").
// 1 installed now or earlier, 0 failed (the marker stays unset).
extern "C" {
DECLSPEC_EXPORT int SetEasySetPreset(LPCWSTR pszPrinterName);
DECLSPEC_EXPORT int SetEasySetPresetByHandle(HANDLE hPrinter);
}
// The installation itself from a device description (the preset files lie
// in its directory): section "EasySet" and the "EasySetName_<key>" names.
// The shared presets the printer has stay, but an older factory preset is
// replaced by a new one of its name, and a new one is left out when an
// administrator's own shared preset has its name, or an earlier item gave
// the name.
int Es_InstallFactoryPresets(HANDLE hPrinter, LPCWSTR pszXdtPath);
// Writes "EasySetFirstOEMDev": the built-in default settings with the
// preset's [OEMDEV] read under its mask, the watermark members as a sheet
// normalises them, state 1 and its name. 1 written.
int Es_WriteFirstPresetOemDev(HANDLE hPrinter, const PresetNode *pNode);
