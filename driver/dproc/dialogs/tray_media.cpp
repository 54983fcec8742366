// The device tray list of the paper dialogs and the Configure page, and the
// rule of which media attributes the model offers.
#include "dialogs/tray_media.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include <win/commctrl.h>
#include <win/wcrt.h>
#include <win/winuser_gdi.h>

#include "dialogs/detail_front.h"
#include "dproc.h"
#include "list_columns.h"
#include "ui_queries.h"
#include "page_rules.h"
#include "text_fields.h"

MediaListColumnRow g_MediaListColumns[MEDIA_LIST_COLUMNS + 1] = {
    {u"Tray", "MediaTypeList_Tray"},     {u"Size", "MediaTypeList_Size"},   {u"Orientation", "MediaTypeList_Orient"},
    {u"Type", "MediaTypeList_Type"},     {u"Weight", "MediaTypeList_Weight"}, {u"Color", "MediaTypeList_Color"},
    {u"Hole", "MediaTypeList_Hole"},     {},
};

TrayDisplayTable g_TrayDisplayTable;

namespace {

const DeviceModel *Model() { return g_pDeviceModel; }
int DialogType() { return Model() ? Model()->Dlg_MediaType : 0; }

// Whether the device tray list has the column: tray, size, orientation and
// type always; weight only for dialog type 1 with the weight feature;
// colour and hole unless the type is 3, with their features.
bool ListHasColumn(int nColumn) {
  const int nType = DialogType();
  switch (nColumn) {
    case MEDIA_COLUMN_WEIGHT: return nType != 2 && nType != 3 && Model() && Model()->MediaWeight;
    case MEDIA_COLUMN_COLOR: return nType != 3 && Model() && Model()->MediaColor;
    case MEDIA_COLUMN_HOLE: return nType != 3 && Model() && Model()->MediaPrePunched;
    default: return true;
  }
}

HWND List(HWND hDlg) { return GetDlgItem(hDlg, TRAY_MEDIA_LIST); }

const TrayMediaRow *FindTrayTextRow(int nTrayId) {
  if (!Model() || !Model()->MediaTypeListTray) return nullptr;
  for (const TrayMediaRow *p = Model()->MediaTypeListTray; p->szKey[0]; ++p)
    if (p->nValue == nTrayId) return p;
  return nullptr;
}

void SetCellText(HWND hList, int nItem, int nSubItem, LPCWSTR pszText) {
  LVITEMW item = {};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPWSTR>(pszText);
  SendMessageW(hList, LVM_SETITEMTEXTW, WPARAM(nItem), reinterpret_cast<LPARAM>(&item));
}

// The display text of the list's row with the value into a cell; a value
// without a row leaves the cell empty.
void SetValueCell(HWND hList, int nItem, int nSubItem, const OptionValueRow *pList, int nValue) {
  const OptionValueRow *pRow = Dlg_FindMediaValue(pList, nValue);
  if (pRow) SetCellText(hList, nItem, nSubItem, pRow->szText);
}

// An icon into the list; a missing one becomes an image that draws nothing,
// so that the images after it keep their positions.
void AddIconOrBlank(HIMAGELIST hImages, HICON hIcon) {
  if (hIcon && ImageList_AddIcon(hImages, hIcon) >= 0) return;
  BYTE maskBits[16 * 2];
  memset(maskBits, 0xFF, sizeof(maskBits));
  const BYTE imageBits[16 * 2] = {};
  HBITMAP hMask = CreateBitmap(16, 16, 1, 1, maskBits), hImage = CreateBitmap(16, 16, 1, 1, imageBits);
  if (hMask && hImage) ImageList_Add(hImages, hImage, hMask);
  if (hMask) DeleteObject(hMask);
  if (hImage) DeleteObject(hImage);
}

}  // namespace

const InTrayRow *Dlg_NthTrayRow(int k) {
  if (!Model() || !Model()->InTrayList || k < 0 || k >= TRAY_MEDIA_TRAYS) return nullptr;
  const int nAuto = Page_GetAutoTrayId();
  int n = 0;
  for (const InTrayRow *p = Model()->InTrayList; p->szKey[0]; ++p) {
    if (p->nValue == nAuto) continue;
    if (n++ == k) return p;
  }
  return nullptr;
}

const OptionValueRow *Dlg_FindMediaValue(const OptionValueRow *pList, int nValue) {
  if (!pList) return nullptr;
  for (const OptionValueRow *p = pList; p->szKey[0]; ++p)
    if (p->nValue == nValue) return p;
  return nullptr;
}

int Dlg_IsMediaItemShown(LPCSTR pszColumnKey) {
  if (!pszColumnKey || !Model()) return 0;
  auto is = [&](int nColumn) { return strcmp(pszColumnKey, g_MediaListColumns[nColumn].szKey) == 0; };
  const bool bWeight = is(MEDIA_COLUMN_WEIGHT), bColor = is(MEDIA_COLUMN_COLOR), bHole = is(MEDIA_COLUMN_HOLE);
  if (is(MEDIA_COLUMN_SIZE) || is(MEDIA_COLUMN_ORIENT)) return 0;
  if ((bWeight && !Model()->MediaWeight) || (bColor && !Model()->MediaColor) || (bHole && !Model()->MediaPrePunched))
    return 0;
  switch (DialogType()) {
    case 1: return 1;
    case 2: return bWeight ? 0 : 1;
    case 3: return (bWeight || bColor || bHole) ? 0 : 1;
    default: return 0;
  }
}

void Dlg_InitTrayMediaImageList(HWND hDlg) {
  HWND hList = List(hDlg);
  if (!hList) return;
  HIMAGELIST hImages = ImageList_Create(16, 16, ILC_MASK, 2, 0);
  if (hImages) {
    HMODULE hImgRes = GetImgResInst();
    for (int nIcon : {TRAY_MEDIA_ICON_PORTRAIT, TRAY_MEDIA_ICON_LANDSCAPE})
      AddIconOrBlank(hImages, hImgRes ? LoadIconW(hImgRes, MAKEINTRESOURCEW(nIcon)) : nullptr);
    AddIconOrBlank(hImages, LoadIconW(nullptr, IDI_EXCLAMATION));
  }
  // One image list per list view: the one it had goes.
  auto hOld = reinterpret_cast<HIMAGELIST>(
      SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(hImages)));
  if (hOld && hOld != hImages) ImageList_Destroy(hOld);
  SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
}

void Dlg_FreeListImageList(HWND hDlg, int nListId) {
  HWND hList = GetDlgItem(hDlg, nListId);
  if (!hList) return;
  auto hOld = reinterpret_cast<HIMAGELIST>(SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL, 0));
  if (hOld) ImageList_Destroy(hOld);
}

HWND Dlg_BeginListColumns(HWND hList) {
  SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
  HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
  if (hHeader) SetWindowLongW(hHeader, GWL_STYLE, GetWindowLongW(hHeader, GWL_STYLE) & ~LONG(HDS_BUTTONS));
  return hHeader;
}

void Dlg_SetupTrayMediaColumns(HWND hDlg) {
  HWND hList = List(hDlg);
  if (!hList) return;
  HWND hHeader = Dlg_BeginListColumns(hList);
  const int nMargin = hHeader ? int(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
  int nInserted = 0;
  for (int i = 0; i < MEDIA_LIST_COLUMNS; ++i) {
    if (!ListHasColumn(i)) continue;
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = g_MediaListColumns[i].szText;
    column.cx = int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(column.pszText))) +
                2 * nMargin + 36;
    column.iSubItem = ++nInserted;
    SendMessageW(hList, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
  }
  Dlg_InitTrayMediaImageList(hDlg);
  SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

// Gives the columns the room their texts need (the text with the room the
// rows keep before it: the 16-pixel icon of the tray and orientation
// columns, a quarter unit; three quarters of a unit after it, so that the
// next column's text stands apart), in column order, out of
// the room the list has right of its last column (less its scroll bar).
static void FitTrayMediaColumns(HWND hList, int nColumns) {
  const int nQuarterUnit = LOWORD(GetDialogBaseUnits()) / 4;
  const int nItems = int(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
  auto width = [hList](int c) { return int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, WPARAM(c), 0)); };
  RECT client = {};
  GetClientRect(hList, &client);
  int nRoom = int(client.right);
  if (nItems > int(SendMessageW(hList, LVM_GETCOUNTPERPAGE, 0, 0))) nRoom -= GetSystemMetrics(SM_CXVSCROLL);
  for (int c = 0; c < nColumns; ++c) nRoom -= width(c);
  for (int c = 0; c < nColumns && nRoom > 0; ++c) {
    const int nWidest = Ui_ListColumnTextWidth(hList, c);
    const int nMore = nWidest + (c == 0 || c == 2 ? 16 : 0) + 4 * nQuarterUnit - width(c);
    if (nWidest <= 0 || nMore <= 0) continue;
    const int nTaken = std::min(nMore, nRoom);
    SendMessageW(hList, LVM_SETCOLUMNWIDTH, WPARAM(c), MAKELPARAM(width(c) + nTaken, 0));
    nRoom -= nTaken;
  }
}

int Dlg_FillTrayMediaList(HWND hDlg, PageContext *pPage) {
  HWND hList = List(hDlg);
  DevOption *pOption = pPage ? Ui_GetDevOption(pPage) : nullptr;
  if (!hList) return 0;
  const int nTop = int(SendMessageW(hList, LVM_GETTOPINDEX, 0, 0));
  const int nLastVisible = nTop + int(SendMessageW(hList, LVM_GETCOUNTPERPAGE, 0, 0)) - 1;
  SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);

  // The listed trays: at most ten, the automatic tray never.
  g_TrayDisplayTable = {};
  for (int k = 0; k < TRAY_MEDIA_TRAYS; ++k) {
    const InTrayRow *pTray = Dlg_NthTrayRow(k);
    if (!pTray) break;
    TrayMediaRow &entry = g_TrayDisplayTable.Entries[k];
    if (const TrayMediaRow *pText = FindTrayTextRow(pTray->nValue)) entry = *pText;
    else entry.nValue = pTray->nValue;  // no row of its own: an empty text
    // The rules judge the trays through the tray list: a tray they refuse
    // (one that is not installed) is marked here too, as in the list of the
    // trays' chosen media.
    if (pTray->bDisabled) entry.bDisabled = 1;
    if (pOption) {
      TrayMediaEntry &media = pOption->TrayMedia[k];
      memset(media.szKey, 0, sizeof(media.szKey));
      Str_CopyAnsi(media.szKey, sizeof(media.szKey), pTray->szKey);
      media.nTrayId = pTray->nValue;
    }
    g_TrayDisplayTable.nCount = k + 1;
  }
  if (g_TrayDisplayTable.nCount == 0) return 0;

  const MediaTypeListSet *pLists = g_UiModule.pMediaTypeLists;
  for (int k = 0; k < g_TrayDisplayTable.nCount; ++k) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = k;
    item.pszText = g_TrayDisplayTable.Entries[k].szText;
    item.lParam = k;
    const int nItem = int(SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (nItem < 0 || !pOption || !pLists) continue;
    const TrayMediaEntry &media = pOption->TrayMedia[k];
    SetValueCell(hList, nItem, 1, pLists->SizeList, media.nSize);
    SetValueCell(hList, nItem, 2, pLists->OrientList, media.nOrientation);
    SetValueCell(hList, nItem, 3, pLists->TypeList, media.nMediaType);
    int nNext = 4;
    if (ListHasColumn(MEDIA_COLUMN_WEIGHT)) SetValueCell(hList, nItem, nNext++, pLists->WeightList, media.nWeight);
    if (ListHasColumn(MEDIA_COLUMN_COLOR)) SetValueCell(hList, nItem, nNext++, pLists->ColorList, media.nColor);
    if (ListHasColumn(MEDIA_COLUMN_HOLE)) SetValueCell(hList, nItem, nNext++, pLists->HoleList, media.nHole);
  }
  const int nColumns =
      4 + ListHasColumn(MEDIA_COLUMN_WEIGHT) + ListHasColumn(MEDIA_COLUMN_COLOR) + ListHasColumn(MEDIA_COLUMN_HOLE);
  FitTrayMediaColumns(hList, nColumns);
  SendMessageW(hList, LVM_ENSUREVISIBLE, WPARAM(nLastVisible < 0 ? 0 : nLastVisible), FALSE);
  return nColumns;
}

void Dlg_DrawTrayMediaItem(HWND hDlg, const DRAWITEMSTRUCT *pDis, int nColumns) {
  if (!pDis) return;
  if (int(pDis->itemID) == -1) {
    DrawFocusRect(pDis->hDC, &pDis->rcItem);
    return;
  }
  HWND hList = pDis->hwndItem;
  const bool bEnabled = IsWindowEnabled(hList);
  HBRUSH hBrush;
  HBRUSH hOwnBrush = nullptr;
  if (!bEnabled) {
    hBrush = GetSysColorBrush(COLOR_BTNFACE);
  } else {
    const COLORREF back = COLORREF(SendMessageW(hList, LVM_GETTEXTBKCOLOR, 0, 0));
    if (back == CLR_NONE || back == CLR_DEFAULT) hBrush = GetSysColorBrush(COLOR_WINDOW);
    else hBrush = hOwnBrush = CreateSolidBrush(back);
  }
  RECT client = {};
  GetClientRect(hList, &client);
  RECT row = {pDis->rcItem.left + 1, pDis->rcItem.top, client.right - 1, pDis->rcItem.bottom};
  FillRect(pDis->hDC, &row, hBrush);

  const int nIndex = int(pDis->itemData);
  const TrayMediaRow *pEntry =
      nIndex >= 0 && nIndex < g_TrayDisplayTable.nCount ? &g_TrayDisplayTable.Entries[nIndex] : nullptr;
  PageContext *pPage = Dlg_GetContext(hDlg);
  const DevOption *pOption = pPage ? Ui_GetDevOption(pPage) : nullptr;
  auto hImages = reinterpret_cast<HIMAGELIST>(SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  const int nQuarterUnit = LOWORD(GetDialogBaseUnits()) / 4;

  SetBkMode(pDis->hDC, TRANSPARENT);
  SetTextColor(pDis->hDC, GetSysColor(bEnabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  int x = pDis->rcItem.left;
  for (int c = 0; c < nColumns; ++c) {
    const int nWidth = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
    RECT cell = {x, pDis->rcItem.top, x + nWidth, pDis->rcItem.bottom};
    x += nWidth;
    FillRect(pDis->hDC, &cell, hBrush);
    // The text keeps a quarter unit from what is left of it: the cell's
    // edge, or the 16 pixels of the icon the tray and orientation columns
    // keep free (the exclamation icon fills its width).
    int nTextLeft = cell.left + nQuarterUnit;
    if (c == 0) {
      nTextLeft = pDis->rcItem.left + 16 + nQuarterUnit;
      if (pEntry && pEntry->bDisabled && hImages) ImageList_Draw(hImages, 2, pDis->hDC, cell.left, cell.top, ILD_NORMAL);
    } else if (c == 2) {
      nTextLeft = cell.left + 16 + nQuarterUnit;
      const int nOrientation = pOption && nIndex >= 0 && nIndex < TRAY_MEDIA_TRAYS ? pOption->TrayMedia[nIndex].nOrientation : 0;
      if (hImages) ImageList_Draw(hImages, nOrientation == 1 ? 0 : 1, pDis->hDC, cell.left, cell.top, ILD_NORMAL);
    }
    WCHAR szText[64] = {};
    if (c == 0) {
      if (pEntry) memcpy(szText, pEntry->szText, sizeof(pEntry->szText));
    } else {
      LVITEMW item = {};
      item.iSubItem = c;
      item.pszText = szText;
      item.cchTextMax = 64;
      SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(pDis->itemID), reinterpret_cast<LPARAM>(&item));
    }
    // Centred in the cell; a text too long for it ends in "...", as a
    // report list view cuts it.
    RECT text = {nTextLeft, cell.top, cell.right, cell.bottom};
    DrawTextW(pDis->hDC, szText, -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (hOwnBrush) DeleteObject(hOwnBrush);
}
