// The stored watermarks: the shared list in the printer's data, the private
// list in the user's printer key, the order in which both are listed, and the
// built-in watermarks that a new printer gets.
#pragma once

#include <win/windows.h>

#include "oemdev.h"
#include "ui_state.h"

// The built-in watermarks, ended by an all-zero record.
#define WM_BUILTIN_COUNT 6
extern const WatermarkRecord DefaultWatermarkTable[WM_BUILTIN_COUNT + 1];
// What new watermarks and resets start from: Arial, regular, 72 points, red,
// no frame, centred, angle 0, empty key, name and text.
extern const WatermarkRecord BlankWatermarkTemplate;

// A stored count above this is damaged: the list loads empty.
#define WM_STORE_MAX_RECORDS 256

// Number of rows of a table ended by a record with an empty title.
int Wm_CountTable(const WatermarkRecord *pTable);

// Writes DefaultWatermarkTable as the printer's shared list unless the
// printer's data already holds a count of at least its rows. The write goes
// as a save does: an interruption leaves the old list or the new one.
void Wm_InstallDefaultWatermarks(HANDLE hPrinter);

// The lists. A load returns the count and hands out a block of count + 1
// zeroed records (the first count filled, released with GlobalFree); a stored
// count of 0 gives 0 and a block of one empty slot; a missing store or
// count, a count above WM_STORE_MAX_RECORDS or any unreadable record gives 0
// and no block. A shared record must be 449 bytes; a private one may be
// shorter (the rest stays zero). Every text field of a loaded record ends in
// a terminator within its field. A save left unfinished (failed or killed)
// is rolled back to the list from before it by the next load.
int Wm_LoadSharedWatermarks(HANDLE hPrinter, WatermarkRecord **ppRecords);
// Opens the printer for administration. 1 when the whole list was written,
// 0 otherwise (null records with a count, a count out of range, no printer);
// after a 0 the store loads as the old list or the new one, never another.
BOOL Wm_SaveSharedWatermarks(LPCWSTR pszPrinter, const WatermarkRecord *pRecords, int nCount);
int Wm_LoadUserWatermarks(LPCWSTR pszPrinter, LPCWSTR pszDriver, WatermarkRecord **ppRecords);
BOOL Wm_SaveUserWatermarks(LPCWSTR pszPrinter, LPCWSTR pszDriver, const WatermarkRecord *pRecords, int nCount);

// The order of both lists: the stored entries whose watermark still exists
// (as stored), at most nShared + nUser of them, then each shared and then
// each private watermark the entries do not name, in list order. Returns the
// number of entries; the block (GlobalFree) is handed out only when it is
// above 0.
int Wm_LoadWatermarkOrder(LPCWSTR pszPrinter, LPCWSTR pszDriver, int nShared, const WatermarkRecord *pShared,
                          int nUser, const WatermarkRecord *pUser, WatermarkOrderEntry **ppEntries);
BOOL Wm_SaveWatermarkOrder(LPCWSTR pszPrinter, LPCWSTR pszDriver, const WatermarkOrderEntry *pEntries, int nCount);

// The per-user printer key "Software\<company>\<driver>\<printer>" (leading
// backslashes of the printer name dropped); FALSE when it does not fit.
BOOL Wm_UserKeyPath(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPWSTR pszPath, DWORD cchPath);

// The sheet's copies in the work area: the shared list (at most 30), the
// private list (at most 20) and the order (at most 50) of the printer;
// Wm_FreeSheetWatermarks releases them and clears the members.
void Wm_LoadSheetWatermarks(PageWorkArea *pArea, HANDLE hPrinter, LPCWSTR pszPrinter, LPCWSTR pszDriver);
void Wm_FreeSheetWatermarks(PageWorkArea *pArea);
// The sheet's copies into the stores as the sheet writes them on apply: the
// shared list only with bShared (the printer opens for administration), then
// the private list and the order. TRUE when everything asked was written.
BOOL Wm_SaveSheetWatermarks(const PageWorkArea *pArea, LPCWSTR pszPrinter, LPCWSTR pszDriver, BOOL bShared);

// Records lie at odd addresses in their lists: their texts are copied out
// and in bytewise. A text copied out ends in a terminator within its field.
#define WM_TITLE_CCH 32
#define WM_TEXT_CCH 129
#define WM_FONT_CCH 32
void Wm_GetTitle(const WatermarkRecord *pRecord, WCHAR (&szTitle)[WM_TITLE_CCH]);
void Wm_GetText(const WatermarkRecord *pRecord, WCHAR (&szText)[WM_TEXT_CCH]);
void Wm_GetFontName(const WatermarkRecord *pRecord, WCHAR (&szFont)[WM_FONT_CCH]);
// Copies at most the field's length - 1 characters of the text and clears
// the rest of the field.
void Wm_SetTitle(WatermarkRecord *pRecord, LPCWSTR pszTitle);
void Wm_SetText(WatermarkRecord *pRecord, LPCWSTR pszText);
void Wm_SetFontName(WatermarkRecord *pRecord, LPCWSTR pszFont);
// Exact comparison of a record's title with a text (case included).
BOOL Wm_TitleIs(const WatermarkRecord *pRecord, LPCWSTR pszTitle);
