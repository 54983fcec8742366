// The printer-resident colour profile lists: the per-user registry store of
// each kind, the location rows of the model, and the query of the profiles
// the printer holds (device web service or SNMP).
#pragma once

#include <win/windows.h>

#include "device_lists.h"
#include "device_query_records.h"
#include "page_context.h"
#include "resident_profile.h"
#include "ui_state.h"

// The three kinds, in the order of the work area's lists.
enum ResidentProfileKind { PROFILE_KIND_RGB, PROFILE_KIND_SIMULATION, PROFILE_KIND_DESTINATION, PROFILE_KINDS };

// The key of one kind: "Software\<company>\<driver>\<printer>\Printer
// Resident\<kind>" below HKEY_CURRENT_USER, the printer's name without its
// leading backslashes (a server's queue is kept below the server's name).
// FALSE when it does not fit.
BOOL Dlg_ResidentKeyPath(LPCWSTR pszDriver, LPCWSTR pszPrinter, int nKind, LPWSTR pszPath, DWORD cchPath);

// Load one kind: *ppBlock gets a zero-filled block of PROFILE_BLOCK_ENTRIES
// entries (null when memory is short, which counts as success) that the
// caller frees with LocalFree, and *pnCount (set to 0 by the caller) the
// stored count, at most the block's size. A missing key or count leaves the
// list empty and returns the registry's error; an entry that cannot be read
// stays zeroed.
LONG Dlg_LoadRgbSourceProfiles(HANDLE hPrinter, ResidentProfileEntry **ppBlock, uint32_t *pnCount);
LONG Dlg_LoadSimulationProfiles(HANDLE hPrinter, ResidentProfileEntry **ppBlock, uint32_t *pnCount);
LONG Dlg_LoadDestinationProfiles(HANDLE hPrinter, ResidentProfileEntry **ppBlock, uint32_t *pnCount);

// Save one kind: the count, then entries 0 to count - 1 (stopping at the
// first failed write). Entries stored earlier above the count stay; the
// count alone decides what a load reads.
LONG Dlg_SaveRgbSourceProfiles(HANDLE hPrinter, const ResidentProfileEntry *pEntries, uint32_t nCount);
LONG Dlg_SaveSimulationProfiles(HANDLE hPrinter, const ResidentProfileEntry *pEntries, uint32_t nCount);
void Dlg_SaveDestinationProfiles(HANDLE hPrinter, const ResidentProfileEntry *pEntries, uint32_t nCount);

// The kind's operations by number.
LONG Dlg_LoadResidentProfiles(int nKind, HANDLE hPrinter, ResidentProfileEntry **ppBlock, uint32_t *pnCount);
LONG Dlg_SaveResidentProfiles(int nKind, HANDLE hPrinter, const ResidentProfileEntry *pEntries, uint32_t nCount);

// The resident lists of the sheet, loaded once: each kind whose block is
// still null.
void Dlg_EnsureResidentProfiles(HANDLE hPrinter, PageWorkArea *pWork);

// Frees a list's block and resets it.
void Dlg_FreeProfileList(ProfileList *pList);

// The location key of a web-service storage text ("DownloadHdd" ...), or "".
LPCSTR Dlg_StorageToLocationKey(LPCSTR pszStorage);
// Row i of the model's "Prof_Location" list, or null past its end.
const OptionWideTextRow *Dlg_NthLocationRow(int i);
// 1 and the value of the first "Prof_Location" row whose key equals pszKey
// (case-sensitive); else 0.
int Dlg_FindLocationCode(LPCSTR pszKey, int32_t *pnCode);
// 1 and the display text of the first row with that value; else 0 and an
// empty buffer.
int Dlg_GetLocationText(int32_t nCode, LPWSTR pszText, DWORD cchText);

// An SnmpProfileList (one block, released with LocalFree) from the web
// service's colour-profile list of WEB_PROFILE_LIST_SIZE bytes: the first
// count entries (at most 20) whose status is "On", "Scnr"/"Mntr" with "RGB"
// as RGB source profiles, "Prtr" with "CMYK" as both simulation and
// destination profiles. Null when memory is short.
SnmpProfileList *Dlg_ConvertWebProfileList(const BYTE *pRecord);

// Replaces the sheet's three device lists with the profiles the printer
// reports: through the device web service for a model whose profile source
// is that service, otherwise over SNMP through the device-dependent
// library. Lists stay empty when the printer cannot be asked.
void Dlg_FetchDeviceProfiles(HWND hDlg, const PageContext *pPage);
