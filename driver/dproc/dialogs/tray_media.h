// The device tray list: for every input tray of the printer the paper the
// driver knows is loaded (size, orientation, media type, weight, colour,
// pre-punched), shown in list view 1844 of the paper dialogs and of the
// Configure page, and the rule that tells which media attributes the model
// offers.
#pragma once

#include <win/windows.h>

#include "device_lists.h"
#include "page_context.h"

#define TRAY_MEDIA_LIST 1844        // the device tray list
#define TRAY_MEDIA_GROUP 1845       // its group box
#define TRAY_MEDIA_ICON_PORTRAIT 473
#define TRAY_MEDIA_ICON_LANDSCAPE 474
#define TRAY_MEDIA_TRAYS 10         // trays besides the automatic one

// The columns a tray list can have, in order, with their built-in header
// texts; the table ends with an empty row.
#define MEDIA_LIST_COLUMNS 7
struct MediaListColumnRow {
  WCHAR szText[48];  // header text
  char szKey[32];    // "MediaTypeList_Tray" ...
};
static_assert(sizeof(MediaListColumnRow) == 128);
extern MediaListColumnRow g_MediaListColumns[MEDIA_LIST_COLUMNS + 1];
enum MediaListColumn {
  MEDIA_COLUMN_TRAY,
  MEDIA_COLUMN_SIZE,
  MEDIA_COLUMN_ORIENT,
  MEDIA_COLUMN_TYPE,
  MEDIA_COLUMN_WEIGHT,
  MEDIA_COLUMN_COLOR,
  MEDIA_COLUMN_HOLE,
};

// The trays the device tray list shows, refilled by each fill: copies of
// the model's "MediaTypeList_Tray" rows (the painter reads their display
// texts and disabled flags); the items' data is the index.
struct TrayDisplayTable {
  int32_t nCount;
  TrayMediaRow Entries[TRAY_MEDIA_TRAYS];
};
extern TrayDisplayTable g_TrayDisplayTable;

// 1 when the model offers the attribute of the column key: never size and
// orientation; weight, colour and hole only with their feature; then by
// the media dialog type: 1 all, 2 all but weight, 3 only tray and type, any
// other type none.
int Dlg_IsMediaItemShown(LPCSTR pszColumnKey);
// A new small-icon image list for list 1844 (icon 473, icon 474, the
// exclamation icon); the list's previous one is freed. Deletes all items.
void Dlg_InitTrayMediaImageList(HWND hDlg);
// Frees the image list of a list view of the dialog (at WM_DESTROY).
void Dlg_FreeListImageList(HWND hDlg, int nListId);
// Turns the list's redrawing off and makes its headers not clickable; the
// header, or null.
HWND Dlg_BeginListColumns(HWND hList);
// The columns of list 1844 (headers not clickable), then the image list.
void Dlg_SetupTrayMediaColumns(HWND hDlg);
// Fills list 1844 from the tray entries of the sheet's device options; the
// number of columns that carry text (4, and one for each of weight, colour
// and hole shown).
int Dlg_FillTrayMediaList(HWND hDlg, PageContext *pPage);
// WM_DRAWITEM of list 1844.
void Dlg_DrawTrayMediaItem(HWND hDlg, const DRAWITEMSTRUCT *pDis, int nColumns);

// The model's non-automatic "InTray" rows, in order: row k of the trays the
// per-tray arrays describe; null past the last (or past ten).
const InTrayRow *Dlg_NthTrayRow(int k);
// The media-list row whose value equals nValue, or null.
const OptionValueRow *Dlg_FindMediaValue(const OptionValueRow *pList, int nValue);
