// The Configure page's hook and the Media Type Setting dialog of the three
// media dialog types: the tray list (10 device tray entries), a combo box for
// each media attribute the variant and the model offer, the constraint
// rules on every change, Cancel putting all ten entries back.
#include "dialogs/media_type.h"
#include "dialogs/ui_binding.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <type_traits>

#include <win/commctrl.h>
#include <win/htmlhelp.h>
#include <win/prsht.h>
#include <win/winhelp.h>
#include <win/winuser.h>
#include <win/winuser_gdi.h>

#include "ddproc.h"
#include "dialogs/color_tables.h"
#include "list_columns.h"
#include "module_path.h"
#include "page_rules.h"
#include "text_fields.h"
#include "ui_exports.h"

namespace {

// Control ids of the tray list, its group box and the Help button. Id 9 is also among the controls
// CloseUpHiddenPairs moves.
constexpr int kList = 1844, kGroup = 1845, kHelpButton = 9;
// The pixel count used for a quarter of the dialog base width when GetDialogBaseUnits reports less
// than 4.
constexpr int kQuarterUnitsFallback = 2;
// The low word of WM_ACTIVATE's wParam equals this when the dialog loses activation; any other
// value triggers the refresh.
constexpr WORD kInactive = 0;  // WM_ACTIVATE: the window becomes inactive

// The columns, in the order of the media headings.
enum Column { kTray, kSize, kOrient, kType, kWeight, kColor, kHole, kColumns };

// A media attribute: its label and combo, its column, its list and its
// member of the tray entry.
struct MediaCombo {
  // The label id, the combo id and the Column value the combo edits.
  int nLabel, nCombo, nColumn;
};
// Order matters: CloseUpHiddenPairs hands the template's places to the visible pairs in this
// order, and it reads pairs 0 and 2 as one row apart, that is, two pairs to a row.
constexpr MediaCombo kCombos[] = {{1859, 1860, kSize},  {1861, 1862, kOrient}, {1005, 1003, kType},
                                  {1084, 1086, kWeight}, {1089, 1091, kColor}, {1097, 1094, kHole}};

// Help ids of the controls (label and combo share one), for the pop-ups.
constexpr DWORD kHelpIds[] = {kGroup, 7310, kList, 7320, 1859, 7330, 1860, 7330, 1861, 7340, 1862, 7340,
                              1005,   7350, 1003, 7350, 1084, 7360, 1086, 7360, 1089, 7370, 1091, 7370,
                              1097,   7380, 1094, 7380, 0,    0};
// The topic of the Help button, shown with HELP_CONTEXT. kHelpIds pairs each control id with its
// pop-up topic and ends with 0, 0.
constexpr DWORD kHelpContext = 7300;

// The model's option list for a column. It returns null when the module has no media lists, which
// FindValue and FillCombos treat as empty. Every column outside Size to Color, kTray included,
// gets the hole list.
const OptionValueRow *MediaList(int nColumn) {
  const MediaTypeListSet *p = g_DdModule.pMediaTypeLists;
  if (!p) return nullptr;
  switch (nColumn) {
    case kSize: return p->SizeList;
    case kOrient: return p->OrientList;
    case kType: return p->TypeList;
    case kWeight: return p->WeightList;
    case kColor: return p->ColorList;
    default: return p->HoleList;
  }
}

// Reads the member a column edits; the default branch serves kHole.
int EntryValue(const TrayMediaEntry &e, int nColumn) {
  switch (nColumn) {
    case kSize: return e.nSize;
    case kOrient: return e.nOrientation;
    case kType: return e.nMediaType;
    case kWeight: return e.nWeight;
    case kColor: return e.nColor;
    default: return e.nHole;
  }
}

// Size, orientation, type, weight and colour are narrowed to 16 bits and the hole flag to its low
// byte, so 0x1FF is stored as 0xFF.
void SetEntryValue(TrayMediaEntry &e, int nColumn, int nValue) {
  switch (nColumn) {
    case kSize: e.nSize = int16_t(nValue); break;
    case kOrient: e.nOrientation = int16_t(nValue); break;
    case kType: e.nMediaType = int16_t(nValue); break;
    case kWeight: e.nWeight = int16_t(nValue); break;
    case kColor: e.nColor = int16_t(nValue); break;
    default: e.nHole = uint8_t(nValue & 0xFF); break;
  }
}

// The combos each variant's template carries.
bool VariantHasCombo(int nVariant, int nColumn) {
  // Whether the variant's template carries the combo, whatever the model offers: weight only in
  // variant 1, colour and hole in variants 1 and 2, the others in all three.
  switch (nColumn) {
    case kWeight: return nVariant == 1;
    case kColor:
    case kHole: return nVariant == 1 || nVariant == 2;
    default: return true;
  }
}

// ---- what an open dialog keeps (one at a time) and the backup

struct MediaBackup {
  // The six members an entry can have edited, copied for each tray at WM_INITDIALOG.
  int16_t nSize, nOrientation, nMediaType, nWeight, nColor;
  uint8_t nHole;
};
MediaBackup g_MediaBackup[DEVOPTION_TRAYS];

struct MediaTypeDialog {
  // State of the open dialog. It is reset at WM_INITDIALOG and again after WM_DESTROY.
  int nVariant = 0;
  // The tooltip window passed to the constraint runner.
  HWND hTooltip = nullptr;
  // The number of list columns shown. FillList sets it, and FitColumns and DrawListItem read it.
  int nColumns = 0;
  // The list's procedure from before ListPaintFilter replaced it; Destroy puts it back.
  WNDPROC pfnPrevList = nullptr;
  DdUiExports ui;
};
MediaTypeDialog g_Dialog;

// The PageContext that InitDialog stores in DWLP_USER. It is null before then, and so is Options.
PageContext *Context(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

DevOption *Options(HWND hDlg) {
  PageContext *pPage = Context(hDlg);
  return pPage ? Ui_GetDevOption(pPage) : nullptr;
}

// A wControl of 0 runs the rules for the whole dialog (at init and on activation); a combo id runs
// them for that change. ComboChanged treats the results 100 and 101 as a refusal.
int DoConstraints(HWND hDlg, WORD wControl) {
  return Dd_RunConstraints(g_Dialog.ui, hDlg, g_Dialog.hTooltip, wControl);
}

void DispHint(HWND hDlg) {
  if (g_Dialog.ui.pfnDispHint) g_Dialog.ui.pfnDispHint(hDlg, Context(hDlg), DD_MEDIA_TYPE_HINT_ID);
}

// The list and the variant's combos disabled when the user may not change
// the settings.
void ApplyRights(HWND hDlg) {
  // When changes are allowed nothing is touched; this function only ever disables controls.
  if (Ui_CanChangeDocSettings(Context(hDlg))) return;
  EnableWindow(GetDlgItem(hDlg, kList), FALSE);
  for (const MediaCombo &c : kCombos)
    if (VariantHasCombo(g_Dialog.nVariant, c.nColumn)) EnableWindow(GetDlgItem(hDlg, c.nCombo), FALSE);
}

// ---- the tray list

// The list's paint filter: the invalid area widened to the rows' full width,
// so that owner-drawn rows are painted whole.
LRESULT CALLBACK ListPaintFilter(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Widening the invalid area before the previous procedure handles WM_PAINT makes its paint cover
  // whole rows. For example, an update from x 40 to 90 becomes 0 to the client width.
  if (uMsg == WM_PAINT) {
    RECT update = {}, client = {};
    if (GetUpdateRect(hList, &update, FALSE)) {
      GetClientRect(hList, &client);
      update.left = client.left;
      update.right = client.right;
      InvalidateRect(hList, &update, FALSE);
    }
  }
  // Without a recorded previous procedure, the default one paints.
  return g_Dialog.pfnPrevList ? CallWindowProcW(g_Dialog.pfnPrevList, hList, uMsg, wParam, lParam)
                              : DefWindowProcW(hList, uMsg, wParam, lParam);
}

// The model's non-automatic input trays in order, at most ten.
const InTrayRow *NthTray(int k) {
  const DeviceModel *pModel = g_DdModule.pModel;
  // No tray list, or a k outside 0..DEVOPTION_TRAYS-1, gives null, which ends FillList's loop.
  if (!pModel || !pModel->InTrayList || k < 0 || k >= DEVOPTION_TRAYS) return nullptr;
  // The automatic tray is skipped, so k counts only the others. With trays auto, A and B,
  // NthTray(0) is A, NthTray(1) is B and NthTray(2) is null.
  const int nAuto = Page_GetAutoTrayId();
  int n = 0;
  for (const InTrayRow *p = pModel->InTrayList; p->szKey[0]; ++p) {
    if (p->nValue == nAuto) continue;
    if (n++ == k) return p;
  }
  return nullptr;
}

// Returns the first row with the value, searching up to the empty-key end. A null list or no match
// gives null, so the caller leaves the cell blank.
const OptionValueRow *FindValue(const OptionValueRow *pList, int nValue) {
  for (const OptionValueRow *p = pList; p && p->szKey[0]; ++p)
    if (p->nValue == nValue) return p;
  return nullptr;
}

void SetCell(HWND hList, int nItem, int nSubItem, LPCWSTR pszText) {
  LVITEMW item = {};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPWSTR>(pszText);
  SendMessageW(hList, LVM_SETITEMTEXTW, WPARAM(nItem), reinterpret_cast<LPARAM>(&item));
}

void SetupColumns(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, kList);
  if (!hList) return;
  HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
  // Clearing HDS_BUTTONS makes the column headers inert, not clickable.
  if (hHeader) SetWindowLongW(hHeader, GWL_STYLE, GetWindowLongW(hHeader, GWL_STYLE) & ~LONG(HDS_BUTTONS));
  // The header's bitmap margin, counted on both sides of each title.
  const int nMargin = hHeader ? int(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
  // The index of the last column the variant and the model show; that column absorbs the remaining
  // width.
  int nLast = -1;
  for (int i = 0; i < kColumns; ++i)
    if (Dd_MediaTypeHasColumn(g_Dialog.nVariant, i)) nLast = i;
  RECT client = {};
  GetClientRect(hList, &client);
  int nInserted = 0, nUsed = 0;
  for (int i = 0; i < kColumns; ++i) {
    if (!Dd_MediaTypeHasColumn(g_Dialog.nVariant, i)) continue;
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = g_DdMediaHeadings[i].szText;
    // Each column gets its title width plus both margins plus 20 pixels; a 40-pixel title with
    // 6-pixel margins gets 72.
    column.cx = int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(column.pszText))) +
                2 * nMargin + 20;
    // The last column takes what the others leave of the list's width.
    if (i == nLast && client.right - nUsed > column.cx) column.cx = client.right - nUsed;
    nUsed += column.cx;
    // Sub-item numbers count shown columns only, so a shown Weight is sub-item 4 and Color follows
    // it. FillList numbers its cells the same way.
    column.iSubItem = nInserted;
    SendMessageW(hList, LVM_INSERTCOLUMNW, WPARAM(nInserted++), reinterpret_cast<LPARAM>(&column));
  }
}

// Gives the columns but the last the room their texts need (the text with
// the room the rows keep before it: the orientation icon, a quarter unit;
// three quarters of a unit after it, so that the next column's text stands
// apart), in column order, out of the room the last column
// has beyond its own title's width; the last column keeps what is left.
void FitColumns(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, kList);
  const int nLast = g_Dialog.nColumns - 1;
  // With one column or none there is nothing to share out.
  if (!hList || nLast <= 0) return;
  // A quarter of the average character width; base units of 8 give 2.
  int nQuarter = LOWORD(GetDialogBaseUnits()) / 4;
  if (nQuarter <= 0) nQuarter = kQuarterUnitsFallback;
  HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
  const int nMargin = hHeader ? int(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
  auto width = [hList](int c) { return int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, WPARAM(c), 0)); };
  auto textWidth = [hList](LPCWSTR psz) {
    return int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(psz)));
  };
  WCHAR szTitle[64] = {};
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT;
  column.pszText = szTitle;
  column.cchTextMax = 64;
  SendMessageW(hList, LVM_GETCOLUMNW, WPARAM(nLast), reinterpret_cast<LPARAM>(&column));
  // The room is what the last column has beyond its own title and margins. A width of 200, a title
  // of 60 and margins of 6 give 200 - 72 = 128.
  int nRoom = width(nLast) - (textWidth(szTitle) + 2 * nMargin);
  for (int c = 0; c < nLast && nRoom > 0; ++c) {
    const int nWidest = Ui_ListColumnTextWidth(hList, c);
    // The extra each column wants is its widest text, plus 16 for the orientation icon, plus one
    // quarter before and three after, less its current width. Widest 50, quarter 2 and width 40
    // give 18.
    const int nMore = nWidest + (c == kOrient ? 16 : 0) + 4 * nQuarter - width(c);
    if (nWidest <= 0 || nMore <= 0) continue;
    // A column never takes more than the room left. With 18 wanted and 12 left, the column gains
    // 12, the last column loses 12, and the loop ends.
    const int nTaken = nMore < nRoom ? nMore : nRoom;
    SendMessageW(hList, LVM_SETCOLUMNWIDTH, WPARAM(c), MAKELPARAM(width(c) + nTaken, 0));
    SendMessageW(hList, LVM_SETCOLUMNWIDTH, WPARAM(nLast), MAKELPARAM(width(nLast) - nTaken, 0));
    nRoom -= nTaken;
  }
}

// The attribute rows the model leaves out close up: the shown label and
// combo pairs take the template's places in order, and what is below them
// (the separator, the buttons) and the dialog move up by the rows freed.
void CloseUpHiddenPairs(HWND hDlg) {
  // A control's screen rectangle mapped to dialog client coordinates. A missing control yields an
  // empty rectangle.
  auto clientRect = [hDlg](int nId) {
    RECT rc = {};
    if (HWND h = GetDlgItem(hDlg, nId)) {
      GetWindowRect(h, &rc);
      MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT *>(&rc), 2);
    }
    return rc;
  };
  struct Place {
    RECT label, combo;
  };
  Place places[std::size(kCombos)] = {};
  const MediaCombo *shown[std::size(kCombos)] = {};
  size_t nPlaces = 0, nShown = 0;
  for (const MediaCombo &c : kCombos) {
    HWND hCombo = GetDlgItem(hDlg, c.nCombo);
    // Every pair present in the template gives a place, shown or hidden, but only the visible
    // pairs are moved into places.
    if (!hCombo || !GetDlgItem(hDlg, c.nLabel)) continue;
    places[nPlaces++] = {clientRect(c.nLabel), clientRect(c.nCombo)};
    // The WS_VISIBLE style bit is read directly because the dialog itself isn't visible yet during
    // WM_INITDIALOG, where IsWindowVisible would report every child as hidden.
    if (GetWindowLongW(hCombo, GWL_STYLE) & WS_VISIBLE) shown[nShown++] = &c;
  }
  // Nothing hidden, or fewer than three places to measure a row pitch from, leaves the layout as
  // it is.
  if (nShown == nPlaces || nPlaces < 3) return;
  for (size_t i = 0; i < nShown; ++i)
    for (const auto &[nId, rc] : {std::pair{shown[i]->nLabel, places[i].label}, std::pair{shown[i]->nCombo, places[i].combo}})
      SetWindowPos(GetDlgItem(hDlg, nId), nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Pairs 0 and 2 sit one row apart.
  const int nPitch = places[2].label.top - places[0].label.top;
  // Rows freed, with two pairs to a row: 6 places and 3 shown give 3 - 2 = 1 row, and a 28-pixel
  // pitch makes that 28 pixels.
  const int nFreed = int((nPlaces + 1) / 2 - (nShown + 1) / 2) * nPitch;
  if (nFreed <= 0) return;
  // The controls below the pairs move up by the freed height; ids the template lacks are skipped.
  for (int nId : {1015, 1016, 1069, IDOK, IDCANCEL, 9}) {
    HWND h = GetDlgItem(hDlg, nId);
    if (!h) continue;
    const RECT rc = clientRect(nId);
    SetWindowPos(h, nullptr, rc.left, rc.top - nFreed, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT rcWindow = {};
  GetWindowRect(hDlg, &rcWindow);
  // The dialog's height shrinks by the same amount while its position stays.
  SetWindowPos(hDlg, nullptr, 0, 0, rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top - nFreed,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Fills the list from the tray entries (writing each tray's key and id into
// its entry) and keeps the column count for painting.
void FillList(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, kList);
  DevOption *pOption = Options(hDlg);
  if (!hList) return;
  SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
  // Tray, Size, Orientation and Type are always columns; Weight, Color and Hole add one each when
  // Dd_MediaTypeHasColumn allows it.
  int nColumns = 4;
  for (int c : {kWeight, kColor, kHole}) nColumns += Dd_MediaTypeHasColumn(g_Dialog.nVariant, c) ? 1 : 0;
  g_Dialog.nColumns = nColumns;
  for (int k = 0; k < DEVOPTION_TRAYS; ++k) {
    const InTrayRow *pTray = NthTray(k);
    if (!pTray) break;
    if (pOption) {
      TrayMediaEntry &e = pOption->TrayMedia[k];
      // Each fill rewrites the entry's key and tray id from the model, so the entries follow the
      // model's current tray order.
      memset(e.szKey, 0, sizeof e.szKey);
      // A zero-filled buffer one byte longer than the model's key field ends the copy with a
      // terminator even when the key fills the field; the tray text below is copied the same way.
      char szKey[sizeof pTray->szKey + 1] = {};
      memcpy(szKey, pTray->szKey, sizeof pTray->szKey);
      Str_CopyAnsi(e.szKey, sizeof e.szKey, szKey);
      e.nTrayId = pTray->nValue;
    }
    WCHAR szText[sizeof pTray->szText / sizeof(WCHAR) + 1] = {};
    memcpy(szText, pTray->szText, sizeof pTray->szText);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = k;
    item.pszText = szText;
    // lParam holds the entry index, which SelectedEntry and DrawListItem read back.
    item.lParam = k;
    const int nItem = int(SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // A failed insert, or no settings to read, leaves the row without attribute cells.
    if (nItem < 0 || !pOption) continue;
    const TrayMediaEntry &e = pOption->TrayMedia[k];
    int nSub = 1;
    // nSub advances only for shown columns, matching the sub-item numbering of SetupColumns.
    for (int c = kSize; c < kColumns; ++c) {
      if (!Dd_MediaTypeHasColumn(g_Dialog.nVariant, c)) continue;
      if (const OptionValueRow *pRow = FindValue(MediaList(c), EntryValue(e, c))) SetCell(hList, nItem, nSub, pRow->szText);
      ++nSub;
    }
  }
}

// The entry index of the selected row; -1 when none is selected.
int SelectedEntry(HWND hDlg) {
  // Searching from -1 with LVNI_SELECTED gives the first selected row.
  const int nItem = int(SendDlgItemMessageW(hDlg, kList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  if (nItem < 0) return -1;
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  if (!SendDlgItemMessageW(hDlg, kList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return -1;
  // The range check keeps the returned index usable for TrayMedia.
  return item.lParam >= 0 && item.lParam < DEVOPTION_TRAYS ? int(item.lParam) : -1;
}

void SelectRow(HWND hDlg, int nItem) {
  LVITEMW item = {};
  // Selecting the row raises LVN_ITEMCHANGED, so ShowSelectedEntry follows through WM_NOTIFY.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendDlgItemMessageW(hDlg, kList, LVM_SETITEMSTATE, WPARAM(nItem), reinterpret_cast<LPARAM>(&item));
  SendDlgItemMessageW(hDlg, kList, LVM_ENSUREVISIBLE, WPARAM(nItem), FALSE);
}

// ---- the combos

void FillCombos(HWND hDlg) {
  for (const MediaCombo &c : kCombos) {
    if (!VariantHasCombo(g_Dialog.nVariant, c.nColumn)) continue;
    SendDlgItemMessageW(hDlg, c.nCombo, CB_RESETCONTENT, 0, 0);
    int i = 0;
    for (const OptionValueRow *p = MediaList(c.nColumn); p && p->szKey[0]; ++p, ++i) {
      // Each item's data is a pointer to its list row, which SelectComboValue, ComboChanged and
      // DrawComboItem read back.
      const LRESULT n = SendDlgItemMessageW(hDlg, c.nCombo, CB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(p->szText));
      if (n >= 0) SendDlgItemMessageW(hDlg, c.nCombo, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
    }
  }
}

void SelectComboValue(HWND hDlg, int nCombo, int nValue) {
  const LRESULT n = SendDlgItemMessageW(hDlg, nCombo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const LRESULT data = SendDlgItemMessageW(hDlg, nCombo, CB_GETITEMDATA, WPARAM(i), 0);
    const auto *pRow = reinterpret_cast<const OptionValueRow *>(data);
    // Matches on the row's value, not on the item's position.
    if (data != CB_ERR && pRow && pRow->nValue == nValue) {
      SendDlgItemMessageW(hDlg, nCombo, CB_SETCURSEL, WPARAM(i), 0);
      return;
    }
  }
  // When no item has the value, the selection is cleared and the combo shows blank.
  SendDlgItemMessageW(hDlg, nCombo, CB_SETCURSEL, WPARAM(-1), 0);
}

// Each combo of the variant to the selected row's entry.
void ShowSelectedEntry(HWND hDlg) {
  const int nEntry = SelectedEntry(hDlg);
  DevOption *pOption = Options(hDlg);
  if (nEntry < 0 || !pOption) return;
  for (const MediaCombo &c : kCombos)
    if (VariantHasCombo(g_Dialog.nVariant, c.nColumn))
      SelectComboValue(hDlg, c.nCombo, EntryValue(pOption->TrayMedia[nEntry], c.nColumn));
}

const MediaCombo *ComboOf(int nId) {
  for (const MediaCombo &c : kCombos)
    if (c.nCombo == nId && VariantHasCombo(g_Dialog.nVariant, c.nColumn)) return &c;
  return nullptr;
}

// A combo's new choice into the selected row's entry, under the rules.
void ComboChanged(HWND hDlg, const MediaCombo &c) {
  const int nEntry = SelectedEntry(hDlg);
  DevOption *pOption = Options(hDlg);
  if (nEntry < 0 || !pOption) return;
  const LRESULT nSel = SendDlgItemMessageW(hDlg, c.nCombo, CB_GETCURSEL, 0, 0);
  const LRESULT data = nSel >= 0 ? SendDlgItemMessageW(hDlg, c.nCombo, CB_GETITEMDATA, WPARAM(nSel), 0) : CB_ERR;
  const auto *pRow = data != CB_ERR ? reinterpret_cast<const OptionValueRow *>(data) : nullptr;
  if (!pRow) return;
  TrayMediaEntry &e = pOption->TrayMedia[nEntry];
  // The old value is kept so that a refused change can be undone.
  const int nOld = EntryValue(e, c.nColumn);
  SetEntryValue(e, c.nColumn, pRow->nValue);
  const int nResult = DoConstraints(hDlg, WORD(c.nCombo));
  if (nResult == 100 || nResult == 101) {
    // Refused by the user or a conflict: the old value and its choice again.
    SetEntryValue(e, c.nColumn, nOld);
    SelectComboValue(hDlg, c.nCombo, nOld);
  }
  DispHint(hDlg);
  ApplyRights(hDlg);
  // The selected row is read before FillList deletes all the items, then selected again; with no
  // selection, row 0 is selected.
  const int nItem = int(SendDlgItemMessageW(hDlg, kList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  FillList(hDlg);
  FitColumns(hDlg);
  SelectRow(hDlg, nItem < 0 ? 0 : nItem);
}

// ---- drawing

void DrawComboItem(const DRAWITEMSTRUCT *pDis) {
  // An empty combo draws nothing.
  if (int(pDis->itemID) == -1) return;
  const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
  // Item data that is null or CB_ERR means no row; the background and the focus rectangle are
  // still drawn.
  const bool bRow = pRow && LONG_PTR(pRow) != CB_ERR;
  const bool bSelected = pDis->itemState & ODS_SELECTED;
  const bool bEnabled = IsWindowEnabled(pDis->hwndItem);
  FillRect(pDis->hDC, &pDis->rcItem,
           GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : bEnabled ? COLOR_WINDOW : COLOR_BTNFACE));
  SetBkMode(pDis->hDC, TRANSPARENT);
  SetTextColor(pDis->hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : bEnabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  RECT text = pDis->rcItem;
  text.left += 2;
  // A row the rules disabled shows its icon before the text.
  if (bRow && pRow->bDisabled && pRow->nIcon && g_Dialog.ui.pfnGetImgResInst) {
    HMODULE hImages = g_Dialog.ui.pfnGetImgResInst();
    // The icon is loaded at 16 by 16 on each paint and destroyed right after drawing.
    HICON hIcon = hImages ? static_cast<HICON>(LoadImageW(hImages, MAKEINTRESOURCEW(pRow->nIcon), IMAGE_ICON, 16, 16, 0))
                          : nullptr;
    if (hIcon) {
      // The icon is centred vertically, so a 20-pixel row puts it 2 pixels down.
      DrawIconEx(pDis->hDC, text.left, text.top + (text.bottom - text.top - 16) / 2, hIcon, 16, 16, 0, nullptr, DI_NORMAL);
      DestroyIcon(hIcon);
    }
    // The text moves past 16 pixels of icon and a 2-pixel gap.
    text.left += 18;
  }
  if (bRow) DrawTextW(pDis->hDC, pRow->szText, -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (pDis->itemState & ODS_FOCUS) DrawFocusRect(pDis->hDC, &pDis->rcItem);
}

void DrawListItem(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  // An itemID of -1 (no rows) draws only the focus rectangle.
  if (int(pDis->itemID) == -1) {
    DrawFocusRect(pDis->hDC, &pDis->rcItem);
    return;
  }
  HWND hList = pDis->hwndItem;
  const bool bEnabled = IsWindowEnabled(hList);
  const bool bSelected = pDis->itemState & ODS_SELECTED;
  HBRUSH hBrush, hOwnBrush = nullptr;
  if (!bEnabled) {
    hBrush = GetSysColorBrush(COLOR_BTNFACE);
  } else if (bSelected) {
    hBrush = GetSysColorBrush(COLOR_HIGHLIGHT);
  } else {
    // Uses the list's text background. CLR_NONE or CLR_DEFAULT fall back to the window colour; any
    // other colour gets a brush of its own, which is deleted at the end.
    const COLORREF back = COLORREF(SendMessageW(hList, LVM_GETTEXTBKCOLOR, 0, 0));
    hBrush = back == CLR_NONE || back == CLR_DEFAULT ? GetSysColorBrush(COLOR_WINDOW)
                                                     : (hOwnBrush = CreateSolidBrush(back));
  }
  RECT client = {};
  GetClientRect(hList, &client);
  // The row is filled out to the client's right edge, inset by 1, so the space past the last
  // column matches the row.
  const RECT row = {pDis->rcItem.left + 1, pDis->rcItem.top, client.right - 1, pDis->rcItem.bottom};
  FillRect(pDis->hDC, &row, hBrush);
  SetBkMode(pDis->hDC, TRANSPARENT);
  SetTextColor(pDis->hDC, GetSysColor(!bEnabled ? COLOR_GRAYTEXT : bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // The item data is the lParam FillList gave, the entry index.
  const int nEntry = int(pDis->itemData);
  const DevOption *pOption = Options(hDlg);
  auto hImages = reinterpret_cast<HIMAGELIST>(SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  int nQuarter = LOWORD(GetDialogBaseUnits()) / 4;
  if (nQuarter <= 0) nQuarter = kQuarterUnitsFallback;
  int x = pDis->rcItem.left;
  // Columns are laid out left to right by their current widths, starting at the row's left edge.
  for (int c = 0; c < g_Dialog.nColumns; ++c) {
    const int nWidth = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
    const RECT cell = {x, pDis->rcItem.top, x + nWidth, pDis->rcItem.bottom};
    x += nWidth;
    FillRect(pDis->hDC, &cell, hBrush);
    int nTextLeft = cell.left + nQuarter;
    if (c == 0) {
      nTextLeft = pDis->rcItem.left + nQuarter;  // the tray name has no icon here
    } else if (c == kOrient) {
      // The orientation text starts after the 16-pixel icon drawn at the cell's left edge.
      nTextLeft = cell.left + 16;
      const int nOrientation =
          pOption && nEntry >= 0 && nEntry < DEVOPTION_TRAYS ? pOption->TrayMedia[nEntry].nOrientation : 0;
      // Image 0 is drawn for orientation 1 and image 1 for anything else; InitDialog adds icons
      // 473 and 474 in that order.
      if (hImages) ImageList_Draw(hImages, nOrientation == 1 ? 0 : 1, pDis->hDC, cell.left, cell.top, ILD_NORMAL);
    }
    WCHAR szText[64] = {};
    LVITEMW item = {};
    item.iSubItem = c;
    item.pszText = szText;
    item.cchTextMax = 64;
    SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(pDis->itemID), reinterpret_cast<LPARAM>(&item));
    RECT text = {nTextLeft, cell.top, cell.right, cell.bottom};
    // Text that runs past the cell ends in an ellipsis.
    DrawTextW(pDis->hDC, szText, -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (hOwnBrush) DeleteObject(hOwnBrush);
}

// ---- help

BOOL ShowHelp(HWND hWnd, UINT uCommand, ULONG_PTR dwData) {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  // Windows major version 6 or later uses the CHM file; earlier versions use WinHelp.
  const bool bVista = GetVersionExW(&version) && version.dwMajorVersion >= 6;
  if (bVista && uCommand != HELP_CONTEXT) return FALSE;  // the HTML help has no pop-ups for controls
  WCHAR szPath[MAX_PATH];
  // The help file is looked up beside the module; with no module or no path the function returns
  // FALSE.
  if (!g_DdModule.hModule ||
      !Mod_GetSiblingPath(g_DdModule.hModule, bVista ? u"TAVLIN__.CHM" : u"TAVLIN__.HLP", szPath, MAX_PATH))
    return FALSE;
  if (!bVista) return WinHelpW(hWnd, szPath, uCommand, dwData);
  // The HtmlHelp result isn't checked; TRUE is returned after the call.
  HtmlHelpW(hWnd, szPath, HH_HELP_CONTEXT, dwData);
  return TRUE;
}

// ---- the procedure of all three variants

void InitDialog(HWND hDlg, PageContext *pPage) {
  // Stored first, because every later step reaches the settings through this pointer.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  if (HWND hList = GetDlgItem(hDlg, kList))
    g_Dialog.pfnPrevList = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListPaintFilter)));
  Dd_BindUiExports(&g_Dialog.ui);
  if (g_Dialog.ui.pfnReplaceCmn) g_Dialog.ui.pfnReplaceCmn(hDlg, g_DdDispStr_Property_0, 0, nullptr);
  if (g_Dialog.ui.pfnReplace) g_Dialog.ui.pfnReplace(hDlg, g_DdDispStr_Dlg_PaperSourceTraySetting);
  g_Dialog.hTooltip = g_Dialog.ui.pfnCreateToolWnd ? g_Dialog.ui.pfnCreateToolWnd(hDlg) : nullptr;
  if (g_Dialog.ui.pfnStoreStopIcons) g_Dialog.ui.pfnStoreStopIcons(hDlg);
  // The rules run once for the whole dialog before the list is built.
  DoConstraints(hDlg, 0);
  DispHint(hDlg);

  HWND hList = GetDlgItem(hDlg, kList);
  if (g_Dialog.ui.pfnGetImgResInst && hList) {
    // Two 16-by-16 masked icons for the orientation column.
    HIMAGELIST hImages = ImageList_Create(16, 16, ILC_MASK, 2, 0);
    HMODULE hImgRes = g_Dialog.ui.pfnGetImgResInst();
    if (hImages && hImgRes)
      for (int nIcon : {473, 474})
        if (HICON hIcon = LoadIconW(hImgRes, MAKEINTRESOURCEW(nIcon))) ImageList_AddIcon(hImages, hIcon);
    auto hOld = reinterpret_cast<HIMAGELIST>(
        SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(hImages)));
    // A different image list the list view held before is destroyed so that it isn't left behind.
    if (hOld && hOld != hImages) ImageList_Destroy(hOld);
    SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
  }

  // The backup of what the variant edits, for Cancel.
  if (const DevOption *pOption = Options(hDlg))
    for (int k = 0; k < DEVOPTION_TRAYS; ++k) {
      const TrayMediaEntry &e = pOption->TrayMedia[k];
      // The backup is taken before any later step can change the entries.
      g_MediaBackup[k] = {e.nSize, e.nOrientation, e.nMediaType, e.nWeight, e.nColor, e.nHole};
    }

  // The columns must exist before FillList sets cells, and FitColumns needs the filled texts to
  // measure.
  SetupColumns(hDlg);
  FillList(hDlg);
  FitColumns(hDlg);
  // Row 0 is selected while the combos are still empty, so ShowSelectedEntry runs again once they
  // hold items.
  SelectRow(hDlg, 0);
  FillCombos(hDlg);
  ShowSelectedEntry(hDlg);

  const DeviceModel *pModel = g_DdModule.pModel;
  auto hidePair = [hDlg](int nColumn) {
    for (const MediaCombo &c : kCombos)
      if (c.nColumn == nColumn)
        for (int nId : {c.nLabel, c.nCombo}) ShowWindow(GetDlgItem(hDlg, nId), SW_HIDE);
  };
  // Weight hides in variant 1 without the model's weight setting; colour and hole hide in variants
  // 1 and 2 without theirs. Variant 3 has none of these combos.
  if (g_Dialog.nVariant == 1 && !(pModel && pModel->MediaWeight)) hidePair(kWeight);
  if (g_Dialog.nVariant <= 2 && !(pModel && pModel->MediaColor)) hidePair(kColor);
  if (g_Dialog.nVariant <= 2 && !(pModel && pModel->MediaPrePunched)) hidePair(kHole);
  // Closing up runs after the hiding, since it goes by visibility.
  CloseUpHiddenPairs(hDlg);
  ApplyRights(hDlg);
}

void Cancel(HWND hDlg) {
  DevOption *pOption = Options(hDlg);
  if (!pOption) return;
  // Restores only the members the variant edits, mirroring VariantHasCombo; key and tray id stay
  // as FillList wrote them.
  for (int k = 0; k < DEVOPTION_TRAYS; ++k) {
    TrayMediaEntry &e = pOption->TrayMedia[k];
    const MediaBackup &b = g_MediaBackup[k];
    e.nSize = b.nSize;
    e.nOrientation = b.nOrientation;
    e.nMediaType = b.nMediaType;
    if (g_Dialog.nVariant == 1) e.nWeight = b.nWeight;
    if (g_Dialog.nVariant <= 2) {
      e.nColor = b.nColor;
      e.nHole = b.nHole;
    }
  }
}

void Destroy(HWND hDlg) {
  if (HWND hList = GetDlgItem(hDlg, kList)) {
    // Setting a null image list returns the one held, which is destroyed here.
    auto hImages = reinterpret_cast<HIMAGELIST>(SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL, 0));
    if (hImages) ImageList_Destroy(hImages);
    // The list's own procedure goes back before the dialog state is cleared.
    if (g_Dialog.pfnPrevList) SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_Dialog.pfnPrevList));
  }
  Dd_FreeUiExports(&g_Dialog.ui);
  g_Dialog = MediaTypeDialog{};
}

INT_PTR MediaTypeProc(int nVariant, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // The state is reset before the variant is set, so nothing from an earlier dialog survives.
      // lParam is the PageContext that Dd_OpenMediaTypeSetting passes.
      g_Dialog = MediaTypeDialog{};
      g_Dialog.nVariant = nVariant;
      InitDialog(hDlg, reinterpret_cast<PageContext *>(lParam));
      return TRUE;
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis) return FALSE;
      switch (pMis->CtlID) {
        case 1003: case 1086: case 1091: case 1094: case kList: case 1860: case 1862:
          // The list's owner-drawn rows and the six combos' items are all 16 pixels high.
          pMis->itemHeight = 16;
          return TRUE;
        default: return FALSE;
      }
    }
    case WM_DRAWITEM: {
      const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      if (!pDis) return FALSE;
      if (pDis->CtlID == kList) DrawListItem(hDlg, pDis);
      else if (ComboOf(int(pDis->CtlID))) DrawComboItem(pDis);
      else return FALSE;
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto *pHdr = reinterpret_cast<const NMHDR *>(lParam);
      if (pHdr && pHdr->idFrom == UINT_PTR(kList) && pHdr->code == LVN_ITEMCHANGED) {
        const auto *pView = reinterpret_cast<const NMLISTVIEW *>(lParam);
        // Only a row that newly becomes selected refreshes the combos; deselection and other state
        // changes are ignored.
        if ((pView->uNewState & LVIS_SELECTED) && !(pView->uOldState & LVIS_SELECTED)) ShowSelectedEntry(hDlg);
      }
      return FALSE;
    }
    case WM_ACTIVATE:
      // When the dialog gains activation, the rules, the hint, the combos and the rights are
      // refreshed.
      if (LOWORD(wParam) != kInactive) {
        DoConstraints(hDlg, 0);
        DispHint(hDlg);
        ShowSelectedEntry(hDlg);
        ApplyRights(hDlg);
      }
      return FALSE;
    case WM_HELP: {
      const auto *pInfo = reinterpret_cast<const HELPINFO *>(lParam);
      // Only help asked for on a window is shown; help for a menu item is ignored but still
      // reported as handled.
      if (pInfo && pInfo->iContextType == HELPINFO_WINDOW)
        ShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(kHelpIds));
      return TRUE;
    }
    case WM_CONTEXTMENU:
      ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpIds));
      return TRUE;
    case WM_COMMAND: {
      const int nId = LOWORD(wParam);
      // A confirmed combo choice. TRUE is returned even when the id isn't one of the variant's
      // combos.
      if (HIWORD(wParam) == CBN_SELENDOK) {
        if (const MediaCombo *c = ComboOf(nId)) ComboChanged(hDlg, *c);
        return TRUE;
      }
      switch (nId) {
        // End code 1 is what Dd_OpenMediaTypeSetting checks before marking the page changed.
        case IDOK: EndDialog(hDlg, 1); return TRUE;
        case IDCANCEL:
          // The entries are restored before the dialog ends.
          Cancel(hDlg);
          EndDialog(hDlg, 2);
          return TRUE;
        case kHelpButton: ShowHelp(hDlg, HELP_CONTEXT, kHelpContext); return TRUE;
        default: return FALSE;
      }
    }
    case WM_DESTROY:
      Destroy(hDlg);
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

// Maps the model's media dialog type to its template: 1, 2 and 3 give 155, 165 and 166. Any other
// type gives 0, which keeps the dialog from opening.
int Dd_MediaTypeTemplate(int nDialogType) {
  switch (nDialogType) {
    case 1: return 155;
    case 2: return 165;
    case 3: return 166;
    default: return 0;
  }
}

// Columns Tray to Type are always shown when in range; the optional ones need both the variant and
// the model's availability check.
BOOL Dd_MediaTypeHasColumn(int nVariant, int nColumn) {
  switch (nColumn) {
    case kWeight: return nVariant == 1 && Dd_IsMediaWeightColumnAvailable();
    case kColor: return (nVariant == 1 || nVariant == 2) && Dd_IsMediaColorColumnAvailable();
    case kHole: return (nVariant == 1 || nVariant == 2) && Dd_IsMediaHoleColumnAvailable();
    default: return nColumn >= 0 && nColumn < kColumns;
  }
}

BOOL Dd_ShowHelp(HWND hWnd, UINT uCommand, ULONG_PTR dwData) { return ShowHelp(hWnd, uCommand, dwData); }

void Dd_FocusControl(HWND hDlg, int nControlId) {
  // With lParam TRUE, WM_NEXTDLGCTL takes wParam as the control's handle and moves the focus
  // there.
  SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, nControlId)), TRUE);
}

void Dd_OpenMediaTypeSetting(HWND hPage, PageContext *pPage) {
  SetWindowLongPtrW(hPage, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  // No model reads as type 0, so no dialog opens.
  const int nType = g_DdModule.pModel ? g_DdModule.pModel->Dlg_MediaType : 0;
  const int nTemplate = Dd_MediaTypeTemplate(nType);
  if (!nTemplate || !g_DdModule.hModule) return;
  HMODULE hUi = Mod_LoadSibling(g_DdModule.hModule, u"TAVLIN_U.DLL");
  if (!hUi) return;
  auto pfnDialog = reinterpret_cast<PFN_MyDialogBox>(GetProcAddress(hUi, "MyDialogBox"));
  // Indexed by type minus 1; Dd_MediaTypeTemplate is non-zero only for types 1 to 3, so the index
  // stays within 0..2.
  static constexpr DLGPROC kProcs[] = {Dd_MediaTypeSettingProc1, Dd_MediaTypeSettingProc2, Dd_MediaTypeSettingProc3};
  // Only an OK end (code 1) tells the sheet the page changed.
  if (pfnDialog &&
      pfnDialog(g_DdModule.hDlgRes, hPage, nTemplate, kProcs[nType - 1], reinterpret_cast<LPARAM>(pPage)) == 1)
    SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
  FreeLibrary(hUi);  // each opening frees what it loaded
}

INT_PTR Dd_ConfigurePageHook(int, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM, BOOL *) {
  // wParam is compared whole, so only a command whose high word is 0 (a button click) with the
  // button's id opens the dialog. The hook always returns 0.
  if (uMsg != WM_COMMAND || wParam != DD_MEDIA_TYPE_BUTTON) return 0;
  auto *pPage = reinterpret_cast<PageContext *>(GetWindowLongPtrW(hPage, DWLP_USER));
  if (pPage) Dd_OpenMediaTypeSetting(hPage, pPage);
  return 0;
}

extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK Dd_MediaTypeSettingProc1(HWND hDlg, UINT uMsg, WPARAM wParam,
                                                                    LPARAM lParam) {
  // Each message first calls Dd_EnsureAttached, then the shared procedure with this variant's
  // number; procedures 2 and 3 below do the same.
  Dd_EnsureAttached();
  return MediaTypeProc(1, hDlg, uMsg, wParam, lParam);
}
extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK Dd_MediaTypeSettingProc2(HWND hDlg, UINT uMsg, WPARAM wParam,
                                                                    LPARAM lParam) {
  Dd_EnsureAttached();
  return MediaTypeProc(2, hDlg, uMsg, wParam, lParam);
}
extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK Dd_MediaTypeSettingProc3(HWND hDlg, UINT uMsg, WPARAM wParam,
                                                                    LPARAM lParam) {
  Dd_EnsureAttached();
  return MediaTypeProc(3, hDlg, uMsg, wParam, lParam);
}
