// The Paper Setting dialog (media per input tray) and the automatic-tray
// dialog (media of the automatic selection): four owner-drawn media combos,
// the list of trays with their media, and the device tray list.
#include <cstring>
#include <initializer_list>

#include <win/commctrl.h>
#include <win/winhelp.h>
#include <win/winuser_gdi.h>

#include "constraints/engine.h"
#include "constraints/feature_table.h"
#include "core/dialog_helpers.h"
#include "core/hints.h"
#include "core/queries.h"
#include "core/sheet_state.h"
#include "core/ui_tables.h"
#include "dialogs/detail_front.h"
#include "dialogs/paper_dialogs.h"
#include "dialogs/tray_media.h"
#include "dproc.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "page_rules.h"

namespace {

// Control ids shared by both dialogs; kHelp is the Help button and kDefault the automatic-tray
// dialog's defaults button, handled by OnAutoDefault.
constexpr int kTrayList = 1848, kTrayGroup = 1846, kCopyButton = 1899, kDefault = 1032, kHelp = 9;
// Tray indices run from 0 to TRAY_MEDIA_TRAYS - 1, so that count itself marks "no tray"; every use
// checks nSelected < kNoTray before indexing PTInfoEach.
constexpr int kNoTray = TRAY_MEDIA_TRAYS;  // the selected index when no row is selected

// The four media attributes: label, combo, the column of the tray lists.
struct MediaCombo {
  // The label and combo are shown and hidden together; nColumn picks both the model's option list
  // and the TrayPaperInfo field, through MediaList, MediaValue and SetMediaValue.
  int nLabel, nCombo, nColumn;
};
// Combos are filled and selected in this order, and RefreshTrayRow fills the tray list's attribute
// columns in this order too.
constexpr MediaCombo kCombos[] = {{1005, 1003, MEDIA_COLUMN_TYPE},
                                  {1084, 1086, MEDIA_COLUMN_WEIGHT},
                                  {1089, 1091, MEDIA_COLUMN_COLOR},
                                  {1097, 1094, MEDIA_COLUMN_HOLE}};

constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help context handed to Dlg_RunDetailFront, ending with 0, 0; control
// 1069 is paired with kNone.
constexpr DWORD kPaperHelp[] = {1845, 1510, 1844, 1510, 1846, 1520, 1848, 1520, 1005, 1530, 1003, 1530,
                                1084, 1570, 1086, 1570, 1089, 1535, 1091, 1535, 1097, 1540, 1094, 1540,
                                1899, 1550, 1069, kNone, 0, 0};
// Same layout for the automatic-tray dialog, which has the defaults button 1032 and neither the
// tray list nor the copy button.
constexpr DWORD kAutoHelp[] = {1845, 1600, 1844, 1600, 1005, 1610, 1003, 1610, 1084, 1620, 1086, 1620,
                               1089, 1630, 1091, 1630, 1097, 1640, 1094, 1640, 1032, 9510, 1069, kNone, 0, 0};

// May be null; each caller checks it before reading a list.
const DeviceModel *Model() { return g_pDeviceModel; }

// Null without a model; any column other than type, weight and colour yields the pre-punched list,
// so callers' loops stop on a null pointer as well as on an empty key.
const OptionTextRow *MediaList(int nColumn) {
  if (!Model()) return nullptr;
  switch (nColumn) {
    case MEDIA_COLUMN_TYPE: return Model()->MediaTypeList;
    case MEDIA_COLUMN_WEIGHT: return Model()->MediaWeightList;
    case MEDIA_COLUMN_COLOR: return Model()->MediaColorList;
    default: return Model()->MediaPrePunchedList;
  }
}

// Read as int so the field compares directly with OptionTextRow::nValue.
int MediaValue(const TrayPaperInfo &info, int nColumn) {
  switch (nColumn) {
    case MEDIA_COLUMN_TYPE: return info.nPaperType2;
    case MEDIA_COLUMN_WEIGHT: return info.nPaperWeight;
    case MEDIA_COLUMN_COLOR: return info.nPaperColor;
    default: return info.nPaperPrePunched;
  }
}

// Narrowing store: type, weight and colour keep 16 bits, pre-punched only the low byte, so 0x1FF
// is stored as 0xFF.
void SetMediaValue(TrayPaperInfo &info, int nColumn, int nValue) {
  switch (nColumn) {
    case MEDIA_COLUMN_TYPE: info.nPaperType2 = int16_t(nValue); break;
    case MEDIA_COLUMN_WEIGHT: info.nPaperWeight = int16_t(nValue); break;
    case MEDIA_COLUMN_COLOR: info.nPaperColor = int16_t(nValue); break;
    default: info.nPaperPrePunched = uint8_t(nValue & 0xFF); break;
  }
}

// True only when the query answers exactly 1; the column constant indexes g_MediaListColumns to
// find the key.
bool Shown(int nColumn) { return Dlg_IsMediaItemShown(g_MediaListColumns[nColumn].szKey) == 1; }

// ---- what an open dialog keeps (one dialog of each kind at a time)

struct DialogState {
  // Returned by Dlg_FillTrayMediaList and handed to Dlg_DrawTrayMediaItem on each WM_DRAWITEM of
  // the device list.
  int nColumns = 0;          // the device tray list's painted columns
  // The procedures the paint filter replaced; ListPaintFilter forwards to them and OnDestroy puts
  // them back.
  WNDPROC pfnPrev1844 = nullptr, pfnPrev1848 = nullptr;
};
struct PaperSettingState : DialogState {
  // Index of the tray being edited, used for both the tray list row and PTInfoEach.
  int nSelected = kNoTray;
  // nDefaultSource and nMediaType as they were at open; WM_DESTROY writes them back whichever
  // button closed the dialog.
  int16_t nOpenSource = 0, nOpenMediaType = 0;
  // Set when the rules answered a tray change with a conflict; RefreshVisibility then disables
  // each shown media label and combo until another tray is taken.
  BOOL bConflict = FALSE;
  // Set by LVN_KEYDOWN for the up arrow while the tray list has focus; the next new-row notice
  // counts as a key move and clears it.
  BOOL bArrowKey = FALSE;
  // Counts new-row notices that came without an up-arrow key; a key, an accepted choice or a
  // bounce resets it.
  int nReselect = 0;
};
// Each init resets its own instance, so nothing carries over from an earlier opening.
PaperSettingState g_Paper;
DialogState g_Auto;

// The list views' paint filter: the invalid area widened to the full width
// of the rows being painted, so owner-drawn rows are drawn whole.
LRESULT CALLBACK ListPaintFilter(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The automatic-tray dialog has no list 1848, so for list 1844 that absence picks g_Auto's saved
  // procedure, otherwise g_Paper's.
  const int nId = GetDlgCtrlID(hList);
  const bool bAuto = GetDlgItem(GetParent(hList), kTrayList) == nullptr;
  WNDPROC pfnPrev = nId == kTrayList ? g_Paper.pfnPrev1848 : (bAuto ? g_Auto.pfnPrev1844 : g_Paper.pfnPrev1844);
  // Invalidating inside WM_PAINT, before the previous procedure calls BeginPaint, merges the
  // widened strip into the update region: an update from x 120 to 180 becomes 0 to the client
  // width on the same rows.
  if (uMsg == WM_PAINT) {
    RECT update = {}, client = {};
    if (GetUpdateRect(hList, &update, FALSE)) {
      GetClientRect(hList, &client);
      update.left = client.left;
      update.right = client.right;
      InvalidateRect(hList, &update, FALSE);
    }
  }
  // With no saved procedure, default handling still answers the message.
  return pfnPrev ? CallWindowProcW(pfnPrev, hList, uMsg, wParam, lParam) : DefWindowProcW(hList, uMsg, wParam, lParam);
}

// Returns the list's previous procedure, or null when the control is absent, in which case
// Unsubclass later does nothing.
WNDPROC Subclass(HWND hDlg, int nId) {
  HWND hList = GetDlgItem(hDlg, nId);
  if (!hList) return nullptr;
  return reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListPaintFilter)));
}

void Unsubclass(HWND hDlg, int nId, WNDPROC pfnPrev) {
  HWND hList = GetDlgItem(hDlg, nId);
  if (hList && pfnPrev) SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnPrev));
}

// ---- the combos

void FillCombos(HWND hDlg) {
  // Each combo is emptied first, so a second call adds no duplicates.
  for (const MediaCombo &c : kCombos) {
    SendDlgItemMessageW(hDlg, c.nCombo, CB_RESETCONTENT, 0, 0);
    const OptionTextRow *pRows = MediaList(c.nColumn);
    // The model's list ends at the first row with an empty key; a missing list leaves the combo
    // empty.
    for (const OptionTextRow *p = pRows; p && p->szKey[0]; ++p) {
      const LRESULT n = SendDlgItemMessageW(hDlg, c.nCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
      // The item data is a pointer to the model row itself, read back by SelectComboValue,
      // SelectedRow and DrawComboItem, so the row must outlive the combo.
      if (n >= 0) SendDlgItemMessageW(hDlg, c.nCombo, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
    }
  }
}

// The combo's item whose row value equals the value; no match: no selection.
void SelectComboValue(HWND hDlg, int nCombo, int nValue) {
  // Linear scan; when two rows share a value the first one wins.
  const LRESULT n = SendDlgItemMessageW(hDlg, nCombo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const auto *pRow = reinterpret_cast<const OptionTextRow *>(SendDlgItemMessageW(hDlg, nCombo, CB_GETITEMDATA, WPARAM(i), 0));
    // CB_ERR returned as item data is rejected along with null.
    if (pRow && LRESULT(pRow) != CB_ERR && pRow->nValue == nValue) {
      SendDlgItemMessageW(hDlg, nCombo, CB_SETCURSEL, WPARAM(i), 0);
      return;
    }
  }
  // -1 clears the selection, so a stored value missing from the model's list shows an empty combo.
  SendDlgItemMessageW(hDlg, nCombo, CB_SETCURSEL, WPARAM(-1), 0);
}

void SelectCombos(HWND hDlg, const TrayPaperInfo &info) {
  for (const MediaCombo &c : kCombos) SelectComboValue(hDlg, c.nCombo, MediaValue(info, c.nColumn));
}

// Null when nothing is selected or the item holds no row pointer.
const OptionTextRow *SelectedRow(HWND hDlg, int nCombo) {
  const LRESULT nSel = SendDlgItemMessageW(hDlg, nCombo, CB_GETCURSEL, 0, 0);
  if (nSel < 0) return nullptr;
  const LRESULT data = SendDlgItemMessageW(hDlg, nCombo, CB_GETITEMDATA, WPARAM(nSel), 0);
  return data && data != CB_ERR ? reinterpret_cast<const OptionTextRow *>(data) : nullptr;
}

// Null for any id other than the four combos; used both to route commands and to pick the
// owner-draw painter.
const MediaCombo *ComboOf(int nId) {
  for (const MediaCombo &c : kCombos)
    if (c.nCombo == nId) return &c;
  return nullptr;
}

// Owner-drawn combo items: the exclamation icon before a row the rules
// disabled.
void DrawComboItem(const DRAWITEMSTRUCT *pDis) {
  // itemID -1 is the empty selection field, which gets only the focus rectangle; a focus change on
  // a real item draws focus and still redraws the item when ODA_DRAWENTIRE or ODA_SELECT is also
  // set.
  if (int(pDis->itemID) == -1 || (pDis->itemAction & ODA_FOCUS)) {
    Ui_DrawItemFocus(pDis, 0);
    if (int(pDis->itemID) == -1) return;
  }
  if (pDis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const auto *pRow = reinterpret_cast<const OptionTextRow *>(pDis->itemData);
    Ui_FillItemBackground(pDis, 0);
    const bool bRow = pRow && LONG_PTR(pRow) != CB_ERR;
    // Icon 0 draws none, so enabled rows and items without a row show text alone.
    Ui_DrawIconTextItem(pDis, bRow && pRow->bDisabled ? pRow->nIcon : 0, bRow ? pRow->szText : nullptr);
    if ((pDis->itemState & ODS_FOCUS) && GetFocus() == pDis->hwndItem) Ui_DrawItemFocus(pDis, 0);
  }
}

// ---- Paper Setting: the tray list 1848

OEMDEV *Record(HWND hDlg) {
  // Null when the dialog has no page context; each handler checks this before touching the record.
  PageContext *pPage = Dlg_GetContext(hDlg);
  return pPage ? Ui_GetOemDev(pPage) : nullptr;
}

HWND TrayList(HWND hDlg) { return GetDlgItem(hDlg, kTrayList); }

// Changes only the text of one sub-item of an existing row.
void SetTrayCell(HWND hList, int nItem, int nSubItem, LPCWSTR pszText) {
  LVITEMW item = {};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPWSTR>(pszText);
  SendMessageW(hList, LVM_SETITEMTEXTW, WPARAM(nItem), reinterpret_cast<LPARAM>(&item));
}

// The row of tray i: its name (inserted when the list is built), then each
// offered attribute of PTInfoEach[i] in consecutive columns; a value without
// a row leaves its cell as it was.
void RefreshTrayRow(HWND hDlg, int i, bool bInsert) {
  // A tray index past the model's trays, or a dialog without list 1848, leaves the list unchanged.
  const InTrayRow *pTray = Dlg_NthTrayRow(i);
  OEMDEV *pRec = Record(hDlg);
  HWND hList = TrayList(hDlg);
  if (!pTray || !hList) return;
  if (bInsert) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(pTray->szText);
    // lParam keeps the tray index, which equals the row index because rows are inserted in order
    // from 0.
    item.lParam = i;
    SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Without a record the row keeps only its name.
  if (!pRec) return;
  // Column 0 is the name; attribute columns count only shown attributes, as BuildTrayList inserted
  // only those, so with colour hidden the pre-punched value goes to column 3.
  int nColumn = 1;
  for (const MediaCombo &c : kCombos) {
    if (!Shown(c.nColumn)) continue;
    const OptionTextRow *pRows = MediaList(c.nColumn);
    const int nValue = MediaValue(pRec->PTInfoEach[i], c.nColumn);
    // The first model row carrying the stored value supplies the text.
    for (const OptionTextRow *p = pRows; p && p->szKey[0]; ++p)
      if (p->nValue == nValue) {
        SetTrayCell(hList, i, nColumn, p->szText);
        break;
      }
    ++nColumn;
  }
}

// Inserts a column for each shown entry of g_MediaListColumns, then one row per tray filled
// through RefreshTrayRow.
void BuildTrayList(HWND hDlg) {
  HWND hList = TrayList(hDlg);
  if (!hList) return;
  Dlg_BeginListColumns(hList);
  RECT rc = {};
  GetWindowRect(hList, &rc);
  const int nListWidth = rc.right - rc.left;
  // Share of the list's width for each entry of g_MediaListColumns; a shown column with 0 here
  // gets width 0 unless it is the first inserted.
  constexpr int kPercent[MEDIA_LIST_COLUMNS] = {20, 0, 0, 25, 20, 15, 10};
  int nInserted = 0;
  for (int i = 0; i < MEDIA_LIST_COLUMNS; ++i) {
    if (!Dlg_IsMediaItemShown(g_MediaListColumns[i].szKey)) continue;
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = g_MediaListColumns[i].szText;
    // The first inserted column gets 20 extra pixels, matching the 20-pixel offset at which
    // DrawTrayRow starts the name: a 400-pixel list gives it 20% of 400 + 20 = 100.
    column.cx = int(kPercent[i] / 100.0 * nListWidth) + (nInserted == 0 ? 20 : 0);
    // Sub-item numbers count only inserted columns, so they stay consecutive when some are hidden.
    column.iSubItem = nInserted;
    SendMessageW(hList, LVM_INSERTCOLUMNW, WPARAM(nInserted++), reinterpret_cast<LPARAM>(&column));
  }
  // One 16x16 masked image, the exclamation icon at index 0, which DrawTrayRow draws before
  // disabled trays.
  HIMAGELIST hImages = ImageList_Create(16, 16, ILC_MASK, 1, 0);
  if (hImages) ImageList_AddIcon(hImages, LoadIconW(nullptr, IDI_EXCLAMATION));
  auto hOld = reinterpret_cast<HIMAGELIST>(
      SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(hImages)));
  // A different list that was replaced is destroyed here; the new one is left for
  // Dlg_FreeListImageList in OnDestroy.
  if (hOld && hOld != hImages) ImageList_Destroy(hOld);
  // RefreshTrayRow inserts nothing for an index without a tray.
  for (int i = 0; i < TRAY_MEDIA_TRAYS; ++i) RefreshTrayRow(hDlg, i, true);
  // Lets the list draw again once all columns and rows are in place.
  SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

// The row a dialog opens on: the tray in use unless the rules disabled it,
// then the first enabled tray after it (after the automatic row when the
// automatic tray is in use); past the last tray when there is none.
int InitialRow(int nSource) {
  // Without a model or tray list the first row is chosen.
  if (!Model() || !Model()->InTrayList) return 0;
  // The automatic tray's row is skipped and not counted, so i indexes only the other trays: with
  // rows Auto, A (in use, disabled) and B (enabled), A at i=0 starts the search and B at i=1 is
  // returned.
  const int nAuto = Page_GetAutoTrayId();
  bool bSeeking = false;
  int i = 0;
  for (const InTrayRow *p = Model()->InTrayList; p->szKey[0] && i < TRAY_MEDIA_TRAYS; ++p) {
    if (p->nValue == nAuto) {
      if (nSource == nAuto) bSeeking = true;
      continue;
    }
    if (bSeeking && !p->bDisabled) return i;
    if (p->nValue == nSource) {
      if (!p->bDisabled) return i;
      bSeeking = true;
    }
    ++i;
  }
  // With no enabled tray found, i is the number of counted trays, and PaperInit selects nothing
  // when Dlg_NthTrayRow has no tray at that index.
  return i;
}

// Setting the state sends LVN_ITEMCHANGED, which OnTraySelected handles; the row is then scrolled
// into view.
void SelectTrayRow(HWND hDlg, int nRow) {
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendDlgItemMessageW(hDlg, kTrayList, LVM_SETITEMSTATE, WPARAM(nRow), reinterpret_cast<LPARAM>(&item));
  SendDlgItemMessageW(hDlg, kTrayList, LVM_ENSUREVISIBLE, WPARAM(nRow), FALSE);
}

// What the rules judge while the dialog is open: the tray being edited and
// its media type.
void PublishTrayChoice(const OEMDEV *pRec) {
  if (!pRec) return;
  // g_CstTrayChoice is what the rules read, so it is refreshed after every change to
  // nDefaultSource or to the selected tray's media type.
  g_CstTrayChoice.nTray = pRec->nDefaultSource;
  g_CstTrayChoice.nMediaType =
      g_Paper.nSelected < kNoTray ? pRec->PTInfoEach[g_Paper.nSelected].nPaperType2 : pRec->nMediaType;
}

// Labels and combos follow the model's shown attributes; a conflict disables the shown ones, and
// when Ui_CanChangeDocSettings refuses, a fixed set of editing controls is disabled.
void RefreshVisibility(HWND hDlg) {
  for (const MediaCombo &c : kCombos) {
    const bool bShown = Shown(c.nColumn);
    for (int nId : {c.nLabel, c.nCombo}) {
      Ui_ShowControl(hDlg, nId, bShown);
      if (bShown && g_Paper.bConflict) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
    }
  }
  if (!Ui_CanChangeDocSettings(Dlg_GetContext(hDlg)))
    for (int nId : {1846, 1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1899, 1845})
      EnableWindow(GetDlgItem(hDlg, nId), FALSE);
}

// The acquired device state's tray entries, then the device tray list.
void ShowDeviceTrays(HWND hDlg, DialogState &state) {
  PageContext *pPage = Dlg_GetContext(hDlg);
  const AcquiredDeviceState *pAcquired = pPage ? Ui_GetAcquiredDeviceState(pPage) : nullptr;
  DevOption *pOption = pPage ? Ui_GetDevOption(pPage) : nullptr;
  // The acquired tray media overwrite the option's copy only when the acquired state is valid;
  // otherwise the list shows what the option already held.
  if (pAcquired && pAcquired->bValid && pOption) memcpy(pOption->TrayMedia, pAcquired->TrayMedia, sizeof(pOption->TrayMedia));
  Dlg_SetupTrayMediaColumns(hDlg);
  // The painted column count is kept for WM_DRAWITEM of the device list.
  state.nColumns = Dlg_FillTrayMediaList(hDlg, pPage);
}

// The screen rectangle is mapped into the dialog's client coordinates, then only its top is
// shifted; size and Z order stay.
void MoveUp(HWND hDlg, int nId, int nBy) {
  HWND h = GetDlgItem(hDlg, nId);
  if (!h) return;
  RECT rc = {};
  GetWindowRect(h, &rc);
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT *>(&rc), 2);
  SetWindowPos(h, nullptr, rc.left, rc.top - nBy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Without the device tray list the dialog closes up by the distance between
// the two groups.
void HideDeviceTrays(HWND hDlg) {
  // The device group, list and copy button are hidden even when a missing group stops the move
  // below.
  HWND hTop = GetDlgItem(hDlg, TRAY_MEDIA_GROUP), hNext = GetDlgItem(hDlg, kTrayGroup);
  for (int nId : {TRAY_MEDIA_GROUP, TRAY_MEDIA_LIST, kCopyButton}) ShowWindow(GetDlgItem(hDlg, nId), SW_HIDE);
  if (!hTop || !hNext) return;
  RECT top = {}, next = {};
  GetWindowRect(hTop, &top);
  GetWindowRect(hNext, &next);
  // Distance between the tops of the two groups: with the device group at 100 and the tray group
  // at 260, the listed controls move up 160 pixels.
  const int nBy = next.top - top.top;
  for (int nId : {1846, 1848, 1005, 1003, 1089, 1091, 1084, 1086, 1097, 1094, IDOK, IDCANCEL, kHelp})
    MoveUp(hDlg, nId, nBy);
  RECT dlg = {};
  GetWindowRect(hDlg, &dlg);
  // The dialog shrinks by the same distance and keeps its position.
  SetWindowPos(hDlg, nullptr, 0, 0, dlg.right - dlg.left, dlg.bottom - dlg.top - nBy, SWP_NOMOVE | SWP_NOZORDER);
}

// When the model offers neither colour nor pre-punched paper, the second row
// of media boxes gives its height back: what is under it moves up, and the
// group around the boxes (when the dialog has one) and the dialog get
// shorter, so that no empty band is left. The set of boxes shown follows the
// model alone, so this is done once, at start-up.
void CloseEmptyMediaRow(HWND hDlg, int nGroup) {
  // Nothing to close when a second-row box is shown, or when neither first-row box is.
  if (Shown(MEDIA_COLUMN_COLOR) || Shown(MEDIA_COLUMN_HOLE)) return;
  if (!Shown(MEDIA_COLUMN_TYPE) && !Shown(MEDIA_COLUMN_WEIGHT)) return;
  HWND hFirst = GetDlgItem(hDlg, 1005), hSecond = GetDlgItem(hDlg, 1089);
  if (!hFirst || !hSecond) return;
  RECT first = {}, second = {};
  GetWindowRect(hFirst, &first);
  GetWindowRect(hSecond, &second);
  // The row height is the distance between the type label and the colour label.
  const int nBy = second.top - first.top;
  // Nothing moves unless the second row lies below the first.
  if (nBy <= 0) return;
  // The controls below the boxes move up; MoveUp skips any that are missing.
  for (int nId : {1069, kDefault, IDOK, IDCANCEL, kHelp}) MoveUp(hDlg, nId, nBy);
  // nGroup 0, as the automatic-tray dialog passes, shrinks no group.
  if (HWND hGroup = nGroup ? GetDlgItem(hDlg, nGroup) : nullptr) {
    RECT rc = {};
    GetWindowRect(hGroup, &rc);
    SetWindowPos(hGroup, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top - nBy, SWP_NOMOVE | SWP_NOZORDER);
  }
  RECT dlg = {};
  GetWindowRect(hDlg, &dlg);
  SetWindowPos(hDlg, nullptr, 0, 0, dlg.right - dlg.left, dlg.bottom - dlg.top - nBy, SWP_NOMOVE | SWP_NOZORDER);
}

BOOL PaperInit(HWND hDlg, LPARAM lParam) {
  // The page context arrives as the init parameter and is kept in DWLP_USER before anything reads
  // the context.
  SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
  PageContext *pPage = Dlg_GetContext(hDlg);
  // Resets all state left from an earlier opening.
  g_Paper = PaperSettingState{};
  g_Paper.pfnPrev1844 = Subclass(hDlg, TRAY_MEDIA_LIST);
  g_Paper.pfnPrev1848 = Subclass(hDlg, kTrayList);
  OEMDEV *pRec = Record(hDlg);
  OEMDEV *pBackup = pPage ? Ui_GetCancelBackup(pPage) : nullptr;
  // A full copy of the record, taken before any edit, which Cancel copies back.
  if (pRec && pBackup) memcpy(pBackup, pRec, sizeof(OEMDEV));
  Ui_ApplyDispStringsCmn(hDlg, g_DispStr_Property_0);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_MediaType);
  // Stays set while the dialog is open; OnDestroy sets it back to 0.
  g_MediaDialogMode = MEDIA_DIALOG_PAPER_SETTING;
  FillCombos(hDlg);
  BuildTrayList(hDlg);
  if (pRec) {
    // The dialog opens on a usable tray and the record's source is moved to it so the rules judge
    // that tray; the open values are saved first for WM_DESTROY.
    const int nRow = InitialRow(pRec->nDefaultSource);
    g_Paper.nOpenSource = pRec->nDefaultSource;
    g_Paper.nOpenMediaType = pRec->nMediaType;
    if (const InTrayRow *pTray = Dlg_NthTrayRow(nRow)) pRec->nDefaultSource = int16_t(pTray->nValue);
    // No tray at that index leaves nothing selected.
    g_Paper.nSelected = Dlg_NthTrayRow(nRow) ? nRow : kNoTray;
    PublishTrayChoice(pRec);
  }
  // First pass of the rules, with nothing changed, before the row is selected.
  g_PageHooks.pfnDoConstraints(0, hDlg, nullptr, 0, -1, 0);
  g_PageHooks.pfnDispHintControl(hDlg, pPage, DLG_TEMPLATE_PAPER_SETTING);
  // The row's selection notice finds nSelected already equal, so it only fills the combos from
  // that tray, at the end of OnTraySelected.
  if (g_Paper.nSelected < kNoTray) SelectTrayRow(hDlg, g_Paper.nSelected);
  ShowDeviceTrays(hDlg, g_Paper);
  // The device tray list is hidden and the dialog closed up when the model does not offer it.
  if (Model() && !Model()->Dlg_MediaType_DevStatus) HideDeviceTrays(hDlg);
  RefreshVisibility(hDlg);
  // Runs after HideDeviceTrays; both move the same buttons and shrink the dialog.
  CloseEmptyMediaRow(hDlg, kTrayGroup);
  // Start with no pending key move.
  g_Paper.bArrowKey = FALSE;
  return TRUE;
}

// LVN_ITEMCHANGED of the tray list: a new tray row moves the edited tray,
// asks the rules, and every selection notice shows the tray's media.
void OnTraySelected(HWND hDlg, const NMLISTVIEW *pNm) {
  // Only changes into the selected state count; deselection and focus-only changes are ignored.
  if (!(pNm->uChanged & LVIF_STATE) || !(pNm->uNewState & LVIS_SELECTED) || (pNm->uOldState & LVIS_SELECTED)) return;
  OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  // A notice for the current row, or an index outside the trays, goes straight to refreshing the
  // combos.
  if (pNm->iItem != g_Paper.nSelected && pNm->iItem >= 0 && pNm->iItem < kNoTray) {
    bool bStop = false;
    if (g_Paper.bArrowKey) {
      g_Paper.bArrowKey = FALSE;
      // A key move also ends any counted bounce.
      g_Paper.nReselect = 0;
    } else if (++g_Paper.nReselect >= 2) {
      // A second notice without a key between: the selection bounced; the
      // current row is selected again.
      g_Paper.nReselect = 0;
      // The old row is selected again; its notice matches nSelected and so is not counted.
      if (g_Paper.nSelected < kNoTray) SelectTrayRow(hDlg, g_Paper.nSelected);
      bStop = true;
    }
    if (!bStop) {
      // A new tray starts without a conflict; the rules may set it again below.
      g_Paper.bConflict = FALSE;
      const int nPrevious = g_Paper.nSelected;
      g_Paper.nSelected = pNm->iItem;
      RefreshTrayRow(hDlg, g_Paper.nSelected, false);
      WCHAR szText[64] = {};
      LVITEMW item = {};
      item.pszText = szText;
      item.cchTextMax = 64;
      SendDlgItemMessageW(hDlg, kTrayList, LVM_GETITEMTEXTW, WPARAM(pNm->iItem), reinterpret_cast<LPARAM>(&item));
      // The row text is matched case-insensitively against the tray names; the first match gives
      // the new source, and no match leaves the source as it was.
      for (int i = 0; const InTrayRow *pTray = Dlg_NthTrayRow(i); ++i)
        if (lstrcmpiW(pTray->szText, szText) == 0) {
          pRec->nDefaultSource = int16_t(pTray->nValue);
          break;
        }
      PublishTrayChoice(pRec);
      // The rules judge the new tray; 1006 goes in the place where OnMediaChosen passes the
      // changed combo's id.
      const int nResult = g_PageHooks.pfnDoConstraints(0, hDlg, nullptr, 1006, -1, 0);
      // A refusal with no earlier tray to return to keeps the new row.
      if (nResult == CST_RESULT_REFUSED && nPrevious < kNoTray) {
        // The index goes back first, so that the notice of the row selected
        // again is not taken for a new choice.
        g_Paper.nSelected = nPrevious;
        if (const InTrayRow *pTray = Dlg_NthTrayRow(nPrevious)) pRec->nDefaultSource = int16_t(pTray->nValue);
        PublishTrayChoice(pRec);
        SelectTrayRow(hDlg, nPrevious);
      } else {
        g_Paper.nReselect = 0;
        // A conflict keeps the new tray, but RefreshVisibility below disables its media controls.
        if (nResult == CST_RESULT_CONFLICT) g_Paper.bConflict = TRUE;
      }
      RefreshVisibility(hDlg);
    }
  }
  // Runs for each notice that gets this far, bounces and refusals included, so the combos show the
  // selected tray's media.
  if (g_Paper.nSelected < kNoTray) SelectCombos(hDlg, pRec->PTInfoEach[g_Paper.nSelected]);
}

// CBN_SELENDOK of a media combo: the chosen value stored, the rules asked,
// a refused change undone.
void OnMediaChosen(HWND hDlg, const MediaCombo &c, bool bAuto) {
  OEMDEV *pRec = Record(hDlg);
  const OptionTextRow *pRow = SelectedRow(hDlg, c.nCombo);
  if (!pRec || !pRow) return;
  // The paper dialog edits nothing until a tray is selected.
  if (!bAuto && g_Paper.nSelected >= kNoTray) return;
  // Automatic-tray dialog: the automatic entry; paper dialog: the selected tray's entry.
  TrayPaperInfo &info = bAuto ? pRec->PTInfoAuto : pRec->PTInfoEach[g_Paper.nSelected];
  const int nOld = MediaValue(info, c.nColumn);
  const int16_t nOldMediaType = pRec->nMediaType;
  SetMediaValue(info, c.nColumn, pRow->nValue);
  // A type change on a tray also becomes the record's media type, so the rules see it.
  if (c.nColumn == MEDIA_COLUMN_TYPE && !bAuto) pRec->nMediaType = int16_t(pRow->nValue);
  if (!bAuto) PublishTrayChoice(pRec);
  const int nResult = g_PageHooks.pfnDoConstraints(0, hDlg, nullptr, WORD(c.nCombo), -1, 0);
  // Both a refusal and a conflict undo the change here, unlike a tray change, which keeps a
  // conflicting choice.
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    SetMediaValue(info, c.nColumn, nOld);
    // In the automatic-tray dialog nMediaType was not changed, so this writes back the same value.
    if (c.nColumn == MEDIA_COLUMN_TYPE) pRec->nMediaType = nOldMediaType;
    if (!bAuto) PublishTrayChoice(pRec);
    SelectComboValue(hDlg, c.nCombo, nOld);
  }
  // Hints are refreshed after every choice, kept or undone.
  g_PageHooks.pfnDispHintControl(hDlg, Dlg_GetContext(hDlg), bAuto ? DLG_TEMPLATE_AUTO_TRAY_MEDIA : DLG_TEMPLATE_PAPER_SETTING);
  // The tray's row shows the value finally kept.
  if (!bAuto) RefreshTrayRow(hDlg, g_Paper.nSelected, false);
}

// "DevStatus Copy": the media the driver knows for the device's trays into
// the trays' settings, each offered attribute whose device value is known.
void OnCopyDeviceMedia(HWND hDlg) {
  PageContext *pPage = Dlg_GetContext(hDlg);
  OEMDEV *pRec = Record(hDlg);
  const DevOption *pOption = pPage ? Ui_GetDevOption(pPage) : nullptr;
  if (!pRec || !pOption) return;
  // For each tray, each device entry with the tray's key is taken, the device list ending at an
  // empty key.
  for (int k = 0; const InTrayRow *pTray = Dlg_NthTrayRow(k); ++k) {
    for (const TrayMediaEntry &media : pOption->TrayMedia) {
      if (!media.szKey[0]) break;
      if (lstrcmpiA(media.szKey, pTray->szKey) != 0) continue;
      // The tray entry with the same key is looked up in PTInfoEach, stopping at the first empty
      // key.
      for (int j = 0; j < ODM_TRAY_ENTRIES && pRec->PTInfoEach[j].szKey[0]; ++j) {
        TrayPaperInfo &info = pRec->PTInfoEach[j];
        if (lstrcmpiA(info.szKey, media.szKey) != 0) continue;
        // -1, or 255 for pre-punched, marks a value the device did not report; such attributes and
        // hidden ones keep their setting.
        if (Shown(MEDIA_COLUMN_TYPE) && media.nMediaType != -1) info.nPaperType2 = media.nMediaType;
        if (Shown(MEDIA_COLUMN_WEIGHT) && media.nWeight != -1) info.nPaperWeight = media.nWeight;
        if (Shown(MEDIA_COLUMN_COLOR) && media.nColor != -1) info.nPaperColor = media.nColor;
        if (Shown(MEDIA_COLUMN_HOLE) && media.nHole != 255) info.nPaperPrePunched = media.nHole;
        RefreshTrayRow(hDlg, j, false);
        break;
      }
    }
  }
  // The combos show the selected tray's values, possibly new; the rules are not run here.
  if (g_Paper.nSelected < kNoTray) SelectCombos(hDlg, pRec->PTInfoEach[g_Paper.nSelected]);
  RefreshVisibility(hDlg);
}

void OnPaperOk(HWND hDlg) {
  const int nCount = int(SendDlgItemMessageW(hDlg, kTrayList, LVM_GETITEMCOUNT, 0, 0));
  // OK closes only with a selected row that exists in the list; otherwise the dialog stays open.
  if (g_Paper.nSelected < kNoTray && g_Paper.nSelected < nCount) {
    EndDialog(hDlg, 1);
    return;
  }
  // The dialog owns the box, so that it cannot be used behind it.
  MessageBoxW(hDlg, u"Please select one tray.", u"VRN2", MB_OK);
}

// Copies the record back from the copy taken at init, undoing every edit made in this opening.
void RestoreBackup(HWND hDlg) {
  PageContext *pPage = Dlg_GetContext(hDlg);
  OEMDEV *pRec = Record(hDlg);
  const OEMDEV *pBackup = pPage ? Ui_GetCancelBackup(pPage) : nullptr;
  if (pRec && pBackup) memcpy(pRec, pBackup, sizeof(OEMDEV));
}

// The tray list's rows: highlight for the selected row, the exclamation icon
// before a tray the rules disabled; a text too long for its cell ends in
// "...", as a report list view cuts it.
void DrawTrayRow(const DRAWITEMSTRUCT *pDis) {
  // A negative item id has no row to draw.
  if (int(pDis->itemID) < 0) return;
  HWND hList = pDis->hwndItem;
  const bool bEnabled = IsWindowEnabled(hList), bSelected = pDis->itemState & ODS_SELECTED;
  int nBack = COLOR_WINDOW, nText = COLOR_WINDOWTEXT;
  // A disabled list uses face and grey text; a selected row uses highlight colours.
  if (!bEnabled) nBack = COLOR_BTNFACE, nText = COLOR_GRAYTEXT;
  else if (bSelected) nBack = COLOR_HIGHLIGHT, nText = COLOR_HIGHLIGHTTEXT;
  HBRUSH hBrush = GetSysColorBrush(nBack), hOwn = nullptr;
  // An unselected row uses the list's own text background when one is set; the brush made for it
  // is deleted at the end.
  if (bEnabled && !bSelected) {
    const COLORREF back = COLORREF(SendMessageW(hList, LVM_GETTEXTBKCOLOR, 0, 0));
    if (back != CLR_NONE && back != CLR_DEFAULT) hBrush = hOwn = CreateSolidBrush(back);
  }
  RECT client = {};
  GetClientRect(hList, &client);
  // The row is filled from one pixel in to one pixel short of the client's right edge, across
  // every column.
  RECT row = {pDis->rcItem.left + 1, pDis->rcItem.top, client.right - 1, pDis->rcItem.bottom};
  FillRect(pDis->hDC, &row, hBrush);
  SetBkMode(pDis->hDC, TRANSPARENT);
  SetTextColor(pDis->hDC, GetSysColor(nText));

  WCHAR szText[64] = {};
  LVITEMW item = {};
  item.pszText = szText;
  item.cchTextMax = 64;
  SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(pDis->itemID), reinterpret_cast<LPARAM>(&item));
  // LVM_GETITEMRECT reads the wanted part of the item from left.
  RECT icon = {LVIR_ICON, 0, 0, 0}, label = {LVIR_LABEL, 0, 0, 0};
  SendMessageW(hList, LVM_GETITEMRECT, WPARAM(pDis->itemID), reinterpret_cast<LPARAM>(&icon));
  SendMessageW(hList, LVM_GETITEMRECT, WPARAM(pDis->itemID), reinterpret_cast<LPARAM>(&label));
  // The name is matched against the trays to learn whether the rules disabled it; a disabled tray
  // gets image 0 three pixels into the icon area.
  for (int i = 0; const InTrayRow *pTray = Dlg_NthTrayRow(i); ++i)
    if (lstrcmpiW(pTray->szText, szText) == 0) {
      auto hImages = reinterpret_cast<HIMAGELIST>(SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
      if (pTray->bDisabled && hImages) ImageList_Draw(hImages, 0, pDis->hDC, icon.left + 3, icon.top, ILD_NORMAL);
      break;
    }
  const int nWidth0 = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, 0, 0));
  // The name starts 20 pixels into the label, past the icon, and is cut at the first column's
  // right edge.
  RECT cell0 = {label.left + 20, pDis->rcItem.top + 1, pDis->rcItem.left + nWidth0, pDis->rcItem.bottom};
  DrawTextW(pDis->hDC, szText, -1, &cell0, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  int x = pDis->rcItem.left + nWidth0;
  // Stops at the first index LVM_GETCOLUMNW rejects, past the last column.
  for (int c = 1;; ++c) {
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    if (!SendMessageW(hList, LVM_GETCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&column))) break;
    // Column 2's background is filled to the client's right edge; each text is still cut at its
    // column's width.
    RECT cell = {x, pDis->rcItem.top, c == 2 ? client.right : x + column.cx, pDis->rcItem.bottom};
    FillRect(pDis->hDC, &cell, hBrush);
    item.iSubItem = c;
    // Cleared so a failed read draws an empty cell rather than the previous cell's text.
    szText[0] = 0;
    SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(pDis->itemID), reinterpret_cast<LPARAM>(&item));
    RECT text = {x + 3, pDis->rcItem.top + 1, x + column.cx, pDis->rcItem.bottom};
    DrawTextW(pDis->hDC, szText, -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    x += column.cx;
  }
  // Focus is drawn only while the list itself has focus.
  if ((pDis->itemState & ODS_FOCUS) && GetFocus() == hList) DrawFocusRect(pDis->hDC, &row);
  if (hOwn) DeleteObject(hOwn);
}

// The messages both dialogs answer alike; TRUE when handled.
BOOL CommonMessage(HWND hDlg, UINT uMsg, LPARAM lParam, DialogState &state) {
  if (uMsg == WM_MEASUREITEM) {
    auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
    if (pMis && ComboOf(int(pMis->CtlID))) {
      // The four combos' items are 16 pixels high; other controls keep default measuring.
      pMis->itemHeight = 16;
      return TRUE;
    }
    return FALSE;
  }
  if (uMsg == WM_DRAWITEM) {
    const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
    if (!pDis) return FALSE;
    // Combos, the device list and the tray list each have their own painter; any other id is left
    // unhandled.
    if (ComboOf(int(pDis->CtlID))) DrawComboItem(pDis);
    else if (pDis->CtlID == TRAY_MEDIA_LIST) Dlg_DrawTrayMediaItem(hDlg, pDis, state.nColumns);
    else if (pDis->CtlID == UINT(kTrayList)) DrawTrayRow(pDis);
    else return FALSE;
    return TRUE;
  }
  return FALSE;
}

void OnDestroy(HWND hDlg, DialogState &state) {
  // Unsubclassing uses the procedures saved at init; a null one leaves the control as it is.
  g_MediaDialogMode = 0;
  Unsubclass(hDlg, TRAY_MEDIA_LIST, state.pfnPrev1844);
  Unsubclass(hDlg, kTrayList, state.pfnPrev1848);
  Dlg_FreeListImageList(hDlg, TRAY_MEDIA_LIST);
  Dlg_FreeListImageList(hDlg, kTrayList);
  state.pfnPrev1844 = state.pfnPrev1848 = nullptr;
}

// ---- the automatic-tray dialog

BOOL AutoInit(HWND hDlg, LPARAM lParam) {
  SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
  PageContext *pPage = Dlg_GetContext(hDlg);
  // Only the device list is subclassed; this dialog has no tray list.
  g_Auto = DialogState{};
  g_Auto.pfnPrev1844 = Subclass(hDlg, TRAY_MEDIA_LIST);
  OEMDEV *pRec = Record(hDlg);
  OEMDEV *pBackup = pPage ? Ui_GetCancelBackup(pPage) : nullptr;
  if (pRec && pBackup) memcpy(pBackup, pRec, sizeof(OEMDEV));
  Ui_ApplyDispStringsCmn(hDlg, g_DispStr_Property_0);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_MediaTypeAuto);
  g_MediaDialogMode = MEDIA_DIALOG_AUTO_TRAY;
  // Here the rules run before the combos are filled, and the combos then show PTInfoAuto.
  g_PageHooks.pfnDoConstraints(0, hDlg, nullptr, 0, -1, 0);
  g_PageHooks.pfnDispHintControl(hDlg, pPage, DLG_TEMPLATE_AUTO_TRAY_MEDIA);
  FillCombos(hDlg);
  if (pRec) SelectCombos(hDlg, pRec->PTInfoAuto);
  ShowDeviceTrays(hDlg, g_Auto);
  for (const MediaCombo &c : kCombos)
    for (int nId : {c.nLabel, c.nCombo}) Ui_ShowControl(hDlg, nId, Shown(c.nColumn));
  // No group to shrink here.
  CloseEmptyMediaRow(hDlg, 0);
  if (!Ui_CanChangeDocSettings(pPage))
    for (int nId : {1845, 1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1032})
      EnableWindow(GetDlgItem(hDlg, nId), FALSE);
  return TRUE;
}

void OnAutoDefault(HWND hDlg) {
  // Focus moves to the defaults button first.
  Ui_FocusControl(hDlg, kDefault);
  OEMDEV *pRec = Record(hDlg);
  const OEMDEV *pDefault = Ui_LoadDefaultOemDev(Dlg_GetContext(hDlg));
  if (!pRec || !pDefault) return;
  for (const MediaCombo &c : kCombos) {
    const int nDefault = MediaValue(pDefault->PTInfoAuto, c.nColumn);
    // Only attributes that differ are written and reselected; the rules are not asked and the
    // hints are not refreshed.
    if (MediaValue(pRec->PTInfoAuto, c.nColumn) == nDefault) continue;
    SetMediaValue(pRec->PTInfoAuto, c.nColumn, nDefault);
    SelectComboValue(hDlg, c.nCombo, nDefault);
  }
}

}  // namespace

INT_PTR CALLBACK Dlg_PaperSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Runs for every message before anything else.
  Ui_EnsureUiLoaded();
  INT_PTR result = 0;
  // Dlg_RunDetailFront sees each message first with this template's help table; when it takes one,
  // its result is returned as is.
  if (Dlg_RunDetailFront(DLG_TEMPLATE_PAPER_SETTING, kPaperHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  if (uMsg == WM_INITDIALOG) return PaperInit(hDlg, lParam);
  // Messages before WM_INITDIALOG, or with no context, are left to default handling.
  if (!Dlg_GetContext(hDlg)) return FALSE;
  if (CommonMessage(hDlg, uMsg, lParam, g_Paper)) return TRUE;
  switch (uMsg) {
    case WM_NOTIFY: {
      const auto *pHdr = reinterpret_cast<const NMHDR *>(lParam);
      if (!pHdr) return FALSE;
      // Any key in either list resets the bounce count; only the up arrow in the focused tray list
      // marks a key move.
      if (pHdr->code == LVN_KEYDOWN && (pHdr->idFrom == UINT_PTR(kTrayList) || pHdr->idFrom == TRAY_MEDIA_LIST)) {
        g_Paper.nReselect = 0;
        g_Paper.bArrowKey = reinterpret_cast<const NMLVKEYDOWN *>(lParam)->wVKey == VK_UP &&
                            GetFocus() == GetDlgItem(hDlg, kTrayList);
      } else if (pHdr->code == LVN_ITEMCHANGED && pHdr->idFrom == UINT_PTR(kTrayList)) {
        OnTraySelected(hDlg, reinterpret_cast<const NMLISTVIEW *>(lParam));
      } else if (pHdr->code == LVN_ITEMCHANGED && pHdr->idFrom == TRAY_MEDIA_LIST) {
        RefreshVisibility(hDlg);
      }
      // Notifications are never reported as handled.
      return FALSE;
    }
    case WM_COMMAND: {
      const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
      if (const MediaCombo *pCombo = ComboOf(nId)) {
        if (nCode == CBN_SELENDOK) OnMediaChosen(hDlg, *pCombo, false);
        // Combo notices other than CBN_SELENDOK are returned FALSE.
        return nCode == CBN_SELENDOK;
      }
      if (nCode != BN_CLICKED) return FALSE;
      switch (nId) {
        case kCopyButton: OnCopyDeviceMedia(hDlg); return TRUE;
        case kHelp: Ui_ShowHelp(hDlg, HELP_CONTEXT, 1500); return TRUE;
        case IDOK: OnPaperOk(hDlg); return TRUE;
        case IDCANCEL:
          // Cancel undoes the record before the dialog ends with 2.
          RestoreBackup(hDlg);
          EndDialog(hDlg, 2);
          return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: {
      OEMDEV *pRec = Record(hDlg);
      // WM_DESTROY follows EndDialog on OK and Cancel alike, so the source and media type always
      // return to their open values, while tray media kept by OK stay.
      if (pRec) {
        pRec->nMediaType = g_Paper.nOpenMediaType;
        pRec->nDefaultSource = g_Paper.nOpenSource;
      }
      OnDestroy(hDlg, g_Paper);
      return FALSE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK Dlg_AutoTrayMediaProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = 0;
  if (Dlg_RunDetailFront(DLG_TEMPLATE_AUTO_TRAY_MEDIA, kAutoHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  if (uMsg == WM_INITDIALOG) return AutoInit(hDlg, lParam);
  if (!Dlg_GetContext(hDlg)) return FALSE;
  if (CommonMessage(hDlg, uMsg, lParam, g_Auto)) return TRUE;
  switch (uMsg) {
    case WM_COMMAND: {
      const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
      if (const MediaCombo *pCombo = ComboOf(nId)) {
        if (nCode == CBN_SELENDOK) OnMediaChosen(hDlg, *pCombo, true);
        return nCode == CBN_SELENDOK;
      }
      if (nCode != BN_CLICKED) return FALSE;
      switch (nId) {
        case kDefault: OnAutoDefault(hDlg); return TRUE;
        case kHelp: Ui_ShowHelp(hDlg, HELP_CONTEXT, 1560); return TRUE;
        // OK ends with 1 and keeps PTInfoAuto as edited.
        case IDOK: EndDialog(hDlg, 1); return TRUE;
        case IDCANCEL:
          RestoreBackup(hDlg);
          EndDialog(hDlg, 2);
          return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // Only the shared cleanup; the automatic-tray dialog leaves the record's source and media
      // type as they were.
      OnDestroy(hDlg, g_Auto);
      return FALSE;
  }
  return FALSE;
}
