// The widest text of a list view's column, measured as the list draws it.
#include "list_columns.h"

#include <win/commctrl.h>
#include <win/winuser.h>

int Ui_ListColumnTextWidth(HWND hList, int nColumn) {
  int nWidest = 0;
  const int nItems = int(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < nItems; ++i) {
    WCHAR szText[64] = {};
    LVITEMW item = {};
    item.iSubItem = nColumn;
    item.pszText = szText;
    item.cchTextMax = 64;
    SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    const int nWidth = int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(szText)));
    if (nWidth > nWidest) nWidest = nWidth;
  }
  return nWidest;
}
