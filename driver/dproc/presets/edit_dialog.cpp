// The Edit Easy Set dialog: the sheet's presets as copies in a list, moved,
// renamed, commented, given icons, stores and restore options, deleted,
// imported from and exported to preset files, with a paper preview and the
// settings list of the selected preset; OK writes the whole list back to
// the stores, Cancel drops every change.
#include <standin/transaction.h>
#include <win/commctrl.h>
#include <win/commdlg.h>
#include <win/wcrt.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>
#include <win/winhelp.h>

#include <cstring>

#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "queries.h"
#include "edit_rules.h"
#include "hints.h"
#include "preview/paper_view.h"
#include "presets/preset_dialogs.h"
#include "presets/preset_hooks.h"
#include "presets/preset_store.h"
#include "presets/summary.h"
#include "settings_file/settings_text.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// The dialog's control ids: kFrame takes the focus at the end of Init, kHintIcon and kStop1/kStop2
// are owner-drawn icons, and kTabs with kSettings form the settings summary that ToggleSettings
// shows or hides.
constexpr int kFrame = 1199, kPreview = 1235, kCapacity = 1918, kList = 1907, kUp = 1908, kDown = 1909,
              kDelete = 1910, kImport = 1911, kExport = 1912, kName = 1901, kIconBox = 1902, kIcons = 1903,
              kSharing = 1904, kComment = 1906, kOption = 1913, kToggle = 1914, kTabs = 1915, kSettings = 1916,
              kHintIcon = 1015, kStop1 = 1927, kStop2 = 1929;
// Character limits given to Ui_LimitEditText at Init and to Ui_ValidateEditOnChange on each
// EN_UPDATE of the name and comment edits.
constexpr int kNameChars = 30, kCommentChars = 255;
// Posted rather than sent, both from LBN_SELCHANGE and from the list's draw, so SelectionChange
// runs from the queue after the list has finished the notification or paint that reported the
// change.
constexpr UINT kSelectionChange = WM_USER + 0x300;
constexpr DWORD kNoHelp = DWORD(-1);
// Pairs of control id and help context, closed by 0, 0. kUp and kDown share one context, as do
// kToggle, kTabs and kSettings; the preview has kNoHelp.
const DWORD kHelpMap[] = {kList,  9646, kUp,     9647, kDown,    9647, kDelete, 9648, kImport, 9649, kExport, 9650,
                          kName,  9651, kIconBox, 9652, kIcons,  9652, kSharing, 9653, kComment, 9654, kOption, 9655,
                          kToggle, 9656, kTabs,   9656, kSettings, 9656, kPreview, kNoHelp, 0, 0};

// The module-wide index of the preset being edited, -1 when none; the
// dialog's tooltip window.
int g_nSelected = -1;
HWND g_hTooltip = nullptr;

// The page context that Init stores in DWLP_USER; null before WM_INITDIALOG has run.
PageContext *ContextOf(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }
LRESULT Send(HWND hDlg, int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, nId, uMsg, wParam, lParam);
}
void Enable(HWND hDlg, int nId, BOOL bEnable) { EnableWindow(GetDlgItem(hDlg, nId), bEnable); }

int ItemCount(HWND hDlg) { return int(Send(hDlg, kList, LB_GETCOUNT)); }
// Null for an index outside the list, which covers g_nSelected == -1, and for LB_ERR item data.
PresetEditItem *Item(HWND hDlg, int n) {
  if (n < 0 || n >= ItemCount(hDlg)) return nullptr;
  const LRESULT data = Send(hDlg, kList, LB_GETITEMDATA, WPARAM(n));
  return data == LB_ERR ? nullptr : reinterpret_cast<PresetEditItem *>(data);
}
PresetEditItem *Selected(HWND hDlg) { return Item(hDlg, g_nSelected); }

// Tallies the items by their copy's store: bPrivate set counts as private, clear as shared. Items
// without a record or node count in neither, and UpdateStates and UpdateCapacity test the totals
// against the store limits.
void Counts(HWND hDlg, int *pnShared, int *pnPrivate) {
  *pnShared = *pnPrivate = 0;
  for (int i = 0, n = ItemCount(hDlg); i < n; ++i)
    if (const PresetEditItem *p = Item(hDlg, i); p && p->pNode) ++(p->pNode->bPrivate ? *pnPrivate : *pnShared);
}

// Frees the bundle's lists before the bundle, then the settings copy, the node and the item; null
// members are skipped. WM_DELETEITEM calls it for each list item's record.
void FreeItem(PresetEditItem *pItem) {
  if (!pItem) return;
  if (pItem->pBundle) {
    Es_FreeBundleLists(pItem->pBundle);
    GlobalFree(pItem->pBundle);
  }
  if (pItem->pOemDev) GlobalFree(pItem->pOemDev);
  if (pItem->pNode) Es_FreePresetNode(pItem->pNode);
  GlobalFree(pItem);
}

// A list item's record: its own copy of the preset and the preset read with
// every group into a copy of the working settings. Null when the record
// cannot be had; *pbNoCopy set when only the preset could not be copied.
PresetEditItem *MakeItem(const PageContext *pPage, const PresetNode *pNode, BOOL bCurrent, BOOL *pbNoCopy) {
  *pbNoCopy = FALSE;
  // GPTR memory is zeroed, so pOemDev and pBundle stay null unless they are set below.
  auto *pItem = static_cast<PresetEditItem *>(GlobalAlloc(GPTR, sizeof(PresetEditItem)));
  if (!pItem) return nullptr;
  pItem->pNode = Es_ClonePreset(pNode);
  // Only a failed clone reports *pbNoCopy; a failed item allocation returns null with it FALSE,
  // and Init then ends the dialog.
  if (!pItem->pNode) {
    *pbNoCopy = TRUE;
    GlobalFree(pItem);
    return nullptr;
  }
  pItem->bWasCurrent = bCurrent;
  // When this allocation fails, the item is still returned, with no settings copy and no summary
  // bundle.
  pItem->pOemDev = static_cast<OEMDEV *>(GlobalAlloc(GPTR, sizeof(OEMDEV)));
  if (pItem->pOemDev) {
    if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) memcpy(pItem->pOemDev, pRec, sizeof(OEMDEV));
    pItem->pBundle = Es_LoadPresetForSummary(Ui_GetPrinterHandle(pPage), pItem->pNode, pItem->pOemDev);
  }
  return pItem;
}

// nAt < 0 appends with LB_ADDSTRING, otherwise the item is inserted at nAt. A negative result
// (LB_ERR or LB_ERRSPACE) returns FALSE and leaves pItem with the caller to free.
BOOL AddItem(HWND hDlg, PresetEditItem *pItem, int nAt = -1) {
  WCHAR szName[ES_NAME_CCH] = {};
  // At most ES_NAME_CCH - 1 characters go into the zeroed buffer, so the text given to the list
  // always ends in a terminator.
  memcpy(szName, pItem->pNode->Header.szName, sizeof szName - sizeof(WCHAR));
  const LRESULT n = Send(hDlg, kList, nAt < 0 ? LB_ADDSTRING : LB_INSERTSTRING, WPARAM(nAt),
                         reinterpret_cast<LPARAM>(szName));
  if (n < 0) return FALSE;
  Send(hDlg, kList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pItem));
  return TRUE;
}

// ---- states

void ShowItem(HWND hDlg) {
  const PresetEditItem *pItem = Selected(hDlg);
  // With no selection the edit fields keep whatever text they had.
  if (!pItem) return;
  const PresetHeader &h = pItem->pNode->Header;
  WCHAR szName[ES_NAME_CCH] = {}, szComment[ES_COMMENT_CCH] = {};
  memcpy(szName, h.szName, sizeof szName - sizeof(WCHAR));
  memcpy(szComment, h.szComment, sizeof szComment - sizeof(WCHAR));
  SetDlgItemTextW(hDlg, kName, szName);
  SetDlgItemTextW(hDlg, kComment, szComment);
  CheckDlgButton(hDlg, kIconBox, h.nIconShown ? BST_CHECKED : BST_UNCHECKED);
  Send(hDlg, kIcons, CB_SETCURSEL, WPARAM(h.nIconIndex));
  // The sharing box is checked for a shared preset, that is one whose copy is not private.
  CheckDlgButton(hDlg, kSharing, pItem->pNode->bPrivate ? BST_UNCHECKED : BST_CHECKED);
}

// A preset is editable when one is selected, it is not fixed, and it is either private or the user
// is an administrator of the printer; only administrators edit shared presets.
BOOL IsEditable(HWND hDlg, const PageContext *pPage) {
  const PresetEditItem *pItem = Selected(hDlg);
  return pItem && !pItem->pNode->Header.nFixed && (pItem->pNode->bPrivate || Es_IsPrinterAdmin(pPage));
}

void UpdateStates(HWND hDlg) {
  const PageContext *pPage = ContextOf(hDlg);
  const BOOL bEditable = IsEditable(hDlg, pPage), bAdmin = Es_IsPrinterAdmin(pPage);
  const PresetEditItem *pItem = Selected(hDlg);
  for (int nId : {kName, kComment, kIconBox, kDelete, kOption}) Enable(hDlg, nId, bEditable);
  Enable(hDlg, kIcons, bEditable && pItem && pItem->pNode->Header.nIconShown);
  int nShared, nPrivate;
  Counts(hDlg, &nShared, &nPrivate);
  BOOL bSharing = FALSE;
  // bEditable guarantees a selected item here. Moving a private preset to the shared store needs
  // room among the shared ones, and the reverse needs room among the private ones.
  if (bEditable && bAdmin)
    bSharing = pItem->pNode->bPrivate ? nShared < ES_MAX_SHARED_PRESETS : nPrivate < ES_MAX_PRIVATE_PRESETS;
  Enable(hDlg, kSharing, bSharing);
  // Import needs a name in the edit and room for one more private preset; Export needs a name and
  // a selection.
  const BOOL bNamed = GetWindowTextLengthW(GetDlgItem(hDlg, kName)) > 0;
  Enable(hDlg, kImport, bNamed && nPrivate < ES_MAX_PRIVATE_PRESETS);
  Enable(hDlg, kExport, bNamed && g_nSelected >= 0);
}

void UpdateCapacity(HWND hDlg) {
  int nShared, nPrivate;
  Counts(hDlg, &nShared, &nPrivate);
  // An administrator sees the room left in both stores together, anyone else only the private
  // room. For example, with a total limit of 20, 5 shared and 3 private presets, an administrator
  // sees 12.
  const int nLeft = Es_IsPrinterAdmin(ContextOf(hDlg)) ? ES_MAX_PRESETS - nShared - nPrivate
                                                        : ES_MAX_PRIVATE_PRESETS - nPrivate;
  WCHAR sz[DISP_STRING_CCH + 16];
  // The count is formatted into the "EditEasy_Num" text; the buffer leaves 16 characters beyond a
  // display string for the number.
  wsprintfW(sz, Es_DispText(g_DispStr_Dlg_EditEasySet, "EditEasy_Num"), nLeft);
  SetDlgItemTextW(hDlg, kCapacity, sz);
}

// A disabled button that had the focus hands it to the list.
void EnableMover(HWND hDlg, int nId, BOOL bEnable) {
  HWND hButton = GetDlgItem(hDlg, nId);
  // The button first drops back to a plain push style, with a redraw, so that the disabled button
  // does not keep the default-button frame after the focus moves to the list.
  if (!bEnable && GetFocus() == hButton) {
    SendMessageW(hButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SetFocus(GetDlgItem(hDlg, kList));
  }
  EnableWindow(hButton, bEnable);
}
// Up stays enabled except on the first item, and Down except on the last item or with no
// selection. With 3 items and item 2 selected, Up is enabled and Down disabled.
void UpdateUpDown(HWND hDlg) {
  const int nSel = int(Send(hDlg, kList, LB_GETCURSEL));
  EnableMover(hDlg, kUp, nSel > 0);
  EnableMover(hDlg, kDown, nSel >= 0 && nSel < ItemCount(hDlg) - 1);
}

// The selected preset over the sheet's settings (from the backup each time),
// repainted.
void ShowPreview(HWND hDlg) {
  PageContext *pPage = ContextOf(hDlg);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pBackup = Ui_GetCancelBackup(pPage);
  // Restoring from the backup first keeps each preview to the selected preset alone over the
  // sheet's settings, without the previous one's changes. WM_DESTROY restores the record the same
  // way.
  if (pRec && pBackup) memcpy(pRec, pBackup, sizeof(OEMDEV));
  if (const PresetEditItem *pItem = Selected(hDlg); pItem && pRec) Es_ApplyPresetSettings(pPage, pItem->pNode, pRec);
  InvalidateRect(GetDlgItem(hDlg, kPreview), nullptr, TRUE);
}

// Runs the constraint check for the control that changed; 0 is passed when no control caused it.
void Constraints(HWND hDlg, int nControl) { DoConstraints(0, hDlg, g_hTooltip, WORD(nControl), -1, 0); }
void Hints(HWND hDlg) { DispHintControl(hDlg, ContextOf(hDlg), DLG_TEMPLATE_EDIT_EASY_SET); }

// RefreshAll shows the current selection everywhere: the mover buttons, the enable rules, the room
// left, the preview, the hints and the summary tab.
void RefreshAll(HWND hDlg) {
  UpdateUpDown(hDlg);
  UpdateStates(hDlg);
  UpdateCapacity(hDlg);
  ShowPreview(hDlg);
  Hints(hDlg);
  Es_EditDlgShowSummaryTab(hDlg, ContextOf(hDlg));
}

// ---- committing

void Focus(HWND hDlg, int nId) { SendMessageW(hDlg, WM_NEXTDLGCTL, WPARAM(GetDlgItem(hDlg, nId)), TRUE); }

// The fields into the item being edited: a name, new to its store, the
// comment and icon, the body re-stamped. FALSE refuses.
BOOL Commit(HWND hDlg) {
  PresetEditItem *pItem = Selected(hDlg);
  // With nothing selected there is nothing to store, so callers go ahead.
  if (!pItem) return TRUE;
  WCHAR szName[ES_NAME_CCH] = {};
  GetDlgItemTextW(hDlg, kName, szName, ES_NAME_CCH);
  // The list's selection goes back to the item being edited, since a click may already have moved
  // it, and the name edit gets the focus; callers then stop.
  if (!szName[0]) {
    Send(hDlg, kList, LB_SETCURSEL, WPARAM(g_nSelected));
    Focus(hDlg, kName);
    return FALSE;
  }
  // A name must be unique only within its own store, compared exactly: a private "A" and a shared
  // "A" can both exist. Fixed presets are checked as well.
  for (int i = 0, n = ItemCount(hDlg); i < n; ++i) {
    const PresetEditItem *p = Item(hDlg, i);
    if (i == g_nSelected || !p || p->pNode->bPrivate != pItem->pNode->bPrivate) continue;
    WCHAR szOther[ES_NAME_CCH] = {};
    memcpy(szOther, p->pNode->Header.szName, sizeof szOther - sizeof(WCHAR));
    if (wcscmp(szOther, szName) != 0) continue;
    Send(hDlg, kList, LB_SETCURSEL, WPARAM(g_nSelected));
    Ui_MessageBoxStrText(hDlg, 1, 4, 161, MB_ICONWARNING, szName, nullptr);
    Focus(hDlg, kName);
    return FALSE;
  }
  if (pItem->pNode->Header.nFixed) return TRUE;  // nothing of a fixed preset changes
  PresetHeader &h = pItem->pNode->Header;
  // Each field is zeroed before it is written, so no old characters remain after the new
  // terminator.
  memset(h.szName, 0, sizeof h.szName);
  memcpy(h.szName, szName, sizeof szName - sizeof(WCHAR));
  memset(h.szComment, 0, sizeof h.szComment);
  GetDlgItemTextW(hDlg, kComment, h.szComment, ES_COMMENT_CCH);
  h.nIconShown = IsDlgButtonChecked(hDlg, kIconBox) == BST_CHECKED ? 1 : 0;
  const LRESULT nIcon = Send(hDlg, kIcons, CB_GETCURSEL);
  // With no icon chosen (CB_ERR), icon 0 is stored.
  h.nIconIndex = int16_t(nIcon == CB_ERR ? 0 : nIcon);
  // When restamping returns a node, the item takes it in place of the old one; on null the item
  // keeps its node.
  if (PresetNode *pNew = Es_RestampPreset(pItem->pNode)) pItem->pNode = pNew;
  return TRUE;
}

void SelectionChange(HWND hDlg) {
  const int nNew = int(Send(hDlg, kList, LB_GETCURSEL));
  // A cleared selection, or a reselect of the same item, does nothing. A refused Commit leaves
  // g_nSelected on the old item, which Commit has already reselected.
  if (nNew < 0 || nNew == g_nSelected) return;
  if (!Commit(hDlg)) return;
  g_nSelected = nNew;
  Constraints(hDlg, kList);
  ShowItem(hDlg);
  RefreshAll(hDlg);
}

// ---- commands

void Move(HWND hDlg, int nBy) {
  // nBy is -1 for Up and 1 for Down; a move past either end does nothing, for example Up on item 0
  // gives nTo == -1.
  const int nSel = int(Send(hDlg, kList, LB_GETCURSEL)), nTo = nSel + nBy;
  if (nSel < 0 || nTo < 0 || nTo >= ItemCount(hDlg)) return;
  PresetEditItem *pItem = Item(hDlg, nSel);
  // The record moves with the item: the deleted item holds none.
  Send(hDlg, kList, LB_SETITEMDATA, WPARAM(nSel), 0);
  // The WM_DELETEITEM this causes sees data 0 and frees nothing.
  Send(hDlg, kList, LB_DELETESTRING, WPARAM(nSel));
  if (!pItem || !AddItem(hDlg, pItem, nTo)) {
    // When the record cannot be put back, it is freed here and nothing stays selected.
    FreeItem(pItem);
    g_nSelected = -1;
    return;
  }
  // g_nSelected is set directly. A selection change posted from the list's repaint then finds the
  // same index and does nothing, so no Commit runs for the moved item.
  Send(hDlg, kList, LB_SETCURSEL, WPARAM(nTo));
  g_nSelected = nTo;
  UpdateUpDown(hDlg);
}

void Delete(HWND hDlg) {
  WCHAR szName[ES_NAME_CCH] = {};
  GetDlgItemTextW(hDlg, kName, szName, ES_NAME_CCH);
  // Deletion asks first, naming the preset by the edit's text; with nothing selected or any answer
  // but Yes it does nothing. The record is freed through WM_DELETEITEM.
  if (g_nSelected < 0 || Ui_MessageBoxStrText(hDlg, 5, 6, 300, MB_ICONQUESTION | MB_YESNO, szName, nullptr) != IDYES)
    return;
  const int nDeleted = g_nSelected;
  Send(hDlg, kList, LB_DELETESTRING, WPARAM(nDeleted));
  // Clearing the index first makes the following SelectionChange treat every position as new, and
  // lets Commit pass with no item to store into.
  g_nSelected = -1;
  SetDlgItemTextW(hDlg, kName, u"");
  SetDlgItemTextW(hDlg, kComment, u"");
  Constraints(hDlg, 0);
  const int nCount = ItemCount(hDlg);
  if (nCount == 0) {
    Focus(hDlg, IDOK);
  } else {
    Focus(hDlg, kList);
    // The item that took the deleted one's place is selected, or the last item when the deleted
    // one was last: deleting index 3 of 4 leaves 3 items and selects index 2.
    Send(hDlg, kList, LB_SETCURSEL, WPARAM(nDeleted < nCount ? nDeleted : nCount - 1));
    SelectionChange(hDlg);
  }
  RefreshAll(hDlg);
}

// The settings list shown below the list, or hidden with the dialog shrunk
// to the toggle's row.
void ToggleSettings(HWND hDlg, BOOL bShow) {
  auto childRect = [&](int nId) {
    RECT rc = {};
    GetWindowRect(GetDlgItem(hDlg, nId), &rc);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT *>(&rc), 2);
    return rc;
  };
  const RECT rcTabs = childRect(kTabs), rcToggle = childRect(kToggle), rcOk = childRect(IDOK);
  const int nButtonHeight = rcOk.bottom - rcOk.top;
  // The rectangles are in dialog client coordinates. When shown, the buttons sit 5 pixels below
  // the tabs and the client ends 12 pixels below them (5 + button height + 12 = 17 + button
  // height). When hidden, the buttons move onto the toggle's row and the client ends 12 pixels
  // below the toggle.
  const int nClientBottom = bShow ? rcTabs.bottom + 17 + nButtonHeight : rcToggle.bottom + 12;
  const int yButtons = bShow ? rcTabs.bottom + 5 : rcToggle.top;
  for (int nId : {IDOK, IDCANCEL, 9}) {
    const RECT rc = childRect(nId);
    SetWindowPos(GetDlgItem(hDlg, nId), nullptr, rc.left, yButtons, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  for (int nId : {kTabs, kSettings}) {
    ShowWindow(GetDlgItem(hDlg, nId), bShow ? SW_SHOW : SW_HIDE);
    Enable(hDlg, nId, bShow);
  }
  RECT rcWindow = {}, rcClient = {};
  GetWindowRect(hDlg, &rcWindow);
  GetClientRect(hDlg, &rcClient);
  // The frame is the window height minus the client height, added back so that the client gets the
  // wanted height. A 300-pixel window with a 270-pixel client gives 30; a 200-pixel client then
  // needs a 230-pixel window.
  const int nFrame = (rcWindow.bottom - rcWindow.top) - rcClient.bottom;
  SetWindowPos(hDlg, nullptr, 0, 0, rcWindow.right - rcWindow.left, nClientBottom + nFrame,
               SWP_NOMOVE | SWP_NOZORDER);
  SetDlgItemTextW(hDlg, kToggle,
                  Es_DispText(g_DispStr_Dlg_EditEasySet, bShow ? "EditEasy_HideSetting" : "EditEasy_ShowSetting"));
}
// Whether the settings are shown is read from the settings list's visibility, which ToggleSettings
// sets.
BOOL SettingsShown(HWND hDlg) { return IsWindowVisible(GetDlgItem(hDlg, kSettings)); }

void Option(HWND hDlg) {
  PresetEditItem *pItem = Selected(hDlg);
  if (!pItem) return;
  PresetOptionRequest request = {ContextOf(hDlg), pItem->pNode->Header.RestoreMask};
  // A result of 1 means the option dialog was accepted, and only then is the preview redrawn.
  if (MyDialogBox(g_UiModule.hDlgRes, hDlg, DLG_TEMPLATE_EASY_SET_OPT, Es_OptionDlgProc,
                  reinterpret_cast<LPARAM>(&request)) == 1)
    ShowPreview(hDlg);
}

void Import(HWND hDlg) {
  // The edited fields are stored first, so that a refused name stops the import before the file
  // dialog opens.
  if (!Commit(hDlg)) return;
  PageContext *pPage = ContextOf(hDlg);
  PresetFileRequest request = {};
  request.bImport = 1;
  request.hOwner = hDlg;
  request.hEditDialog = hDlg;
  request.hPrinter = Ui_GetPrinterHandle(pPage);
  if (!Es_RunPresetFileDialog(&request)) return;
  PresetNode *pNode = Es_BuildPresetFromFile(request.szPath, request.szName, request.szComment);
  PresetEditItem *pItem = nullptr;
  if (pNode) {
    // An imported preset always goes to the private store. MakeItem works from its own clone, so
    // the built node is freed right after.
    pNode->bPrivate = 1;
    BOOL bNoCopy = FALSE;
    pItem = MakeItem(pPage, pNode, FALSE, &bNoCopy);
    Es_FreePresetNode(pNode);
  }
  // A failure to build, copy or list the preset shows message 242 under the dialog's own title.
  if (!pItem || !AddItem(hDlg, pItem)) {
    FreeItem(pItem);
    WCHAR szTitle[DISP_STRING_CCH] = {};
    GetWindowTextW(hDlg, szTitle, DISP_STRING_CCH);
    Es_MessageBox(hDlg, szTitle, 242, MB_ICONWARNING);
    return;
  }
  // The new item is last in the list and is selected as a normal selection change.
  Send(hDlg, kList, LB_SETCURSEL, WPARAM(ItemCount(hDlg) - 1));
  SelectionChange(hDlg);
  UpdateCapacity(hDlg);
}

void Export(HWND hDlg) {
  if (!Commit(hDlg)) return;
  const PresetEditItem *pItem = Selected(hDlg);
  if (!pItem) return;
  PresetFileRequest request = {};
  request.bImport = 0;
  request.hOwner = hDlg;
  request.hEditDialog = hDlg;
  request.hPrinter = Ui_GetPrinterHandle(ContextOf(hDlg));
  memcpy(request.szName, pItem->pNode->Header.szName, sizeof request.szName - sizeof(WCHAR));
  memcpy(request.szComment, pItem->pNode->Header.szComment, sizeof request.szComment - sizeof(WCHAR));
  if (!Es_RunPresetFileDialog(&request)) return;
  // The body is parsed as text of cbBody / sizeof(WCHAR) characters and written to the chosen
  // path; a failure to parse or to write shows message 243.
  SettingText *pDoc = Stx_ParseText(pItem->pNode->pBody, pItem->pNode->Header.cbBody / sizeof(WCHAR));
  const BOOL bWritten = pDoc && Stx_WriteFile(pDoc, request.szPath);
  if (pDoc) Stx_FreeDocument(pDoc);
  if (!bWritten) {
    WCHAR szTitle[DISP_STRING_CCH] = {};
    GetWindowTextW(hDlg, szTitle, DISP_STRING_CCH);
    Es_MessageBox(hDlg, szTitle, 243, MB_ICONWARNING);
  }
}

// OK: the sheet's list rebuilt from the items in their order, then the
// stores written.
void Ok(HWND hDlg) {
  if (!Commit(hDlg)) return;
  PageContext *pPage = ContextOf(hDlg);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  PresetList *pList = pArea ? pArea->pPresetList : nullptr;
  if (pList) {
    // The nodes go; what the stores held unread stays for their next save.
    while (PresetNode *pNode = pList->pFirst) {
      Es_UnlinkPreset(pList, pNode);
      Es_FreePresetNode(pNode);
    }
    // Only the copy of an item that was current when the dialog opened becomes current again; if
    // that item was deleted, no preset is current.
    pList->pCurrent = nullptr;
    for (int i = 0, n = ItemCount(hDlg); i < n; ++i) {
      const PresetEditItem *pItem = Item(hDlg, i);
      // The list gets clones, so the item records stay owned by the list box and are freed through
      // WM_DELETEITEM.
      PresetNode *pCopy = pItem ? Es_ClonePreset(pItem->pNode) : nullptr;
      if (!pCopy) continue;
      // A copy that cannot be appended is dropped alone; the rest still go in.
      if (!Es_AppendPreset(pList, pCopy, pItem->pNode->bPrivate)) {
        Es_FreePresetNode(pCopy);
        continue;
      }
      if (pItem->bWasCurrent) pList->pCurrent = pCopy;
    }
    PresetStoreNames names;
    if (Es_GetStoreNames(pPage, &names)) {
      // The stores and the listing order change together. The shared store
      // is written for an administrator only: anybody else's save of it
      // fails without writing.
      HANDLE hTransaction = Standin_BeginStoreTransaction();
      const int nPrivate = Es_SavePrivatePresets(pList, names.szCompany, names.szPrinter, names.szDriver);
      // The shared step counts as done when it writes or when the user is not an administrator.
      const int nShared = Es_SaveSharedPresetsByName(pList, names.szPrinter) || !Es_IsPrinterAdmin(pPage);
      const int nOrdered = Es_SavePresetOrder(pList, names.szCompany, names.szPrinter, names.szDriver);
      // Without a transaction handle, each save stands as written. With one, all three saves are
      // committed only when each of them succeeded, and otherwise rolled back.
      if (hTransaction) {
        if (nPrivate && nShared && nOrdered) Standin_CommitStoreTransaction(hTransaction);
        else Standin_RollbackStoreTransaction(hTransaction);
      }
    }
  }
  // The dialog ends with 1 whatever the saves returned.
  EndDialog(hDlg, 1);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  // The selected record is read once, before any of the handlers below changes the selection.
  PresetEditItem *pItem = Selected(hDlg);
  switch (nId) {
    case kName:
      if (nCode == EN_UPDATE) Ui_ValidateEditOnChange(hDlg, ContextOf(hDlg), nId, 0, 0, 0, kNameChars);
      // A non-fixed preset's name follows the edit at each change, so the list redraws it at once.
      // An empty name disables the list, OK and the mover buttons until a name is typed.
      if (nCode == EN_CHANGE && pItem && !pItem->pNode->Header.nFixed) {
        memset(pItem->pNode->Header.szName, 0, sizeof pItem->pNode->Header.szName);
        GetDlgItemTextW(hDlg, kName, pItem->pNode->Header.szName, ES_NAME_CCH);
        const BOOL bNamed = pItem->pNode->Header.szName[0] != 0;
        for (int nCtl : {kList, IDOK}) Enable(hDlg, nCtl, bNamed);
        if (bNamed) UpdateUpDown(hDlg);
        else EnableMover(hDlg, kUp, FALSE), EnableMover(hDlg, kDown, FALSE);
        UpdateStates(hDlg);
        Hints(hDlg);
        InvalidateRect(GetDlgItem(hDlg, kList), nullptr, TRUE);
      }
      return TRUE;
    case kComment:
      if (nCode == EN_UPDATE) Ui_ValidateEditOnChange(hDlg, ContextOf(hDlg), nId, 0, 0, 0, kCommentChars);
      return TRUE;
    case kIconBox:
      if (pItem) {
        // The icon box and chooser write into the header at once. UpdateStates enables them only
        // for an editable preset.
        pItem->pNode->Header.nIconShown = IsDlgButtonChecked(hDlg, kIconBox) == BST_CHECKED ? 1 : 0;
        Enable(hDlg, kIcons, pItem->pNode->Header.nIconShown);
        InvalidateRect(GetDlgItem(hDlg, kList), nullptr, TRUE);
      }
      return TRUE;
    case kIcons:
      if (nCode == CBN_SELENDOK && pItem) {
        const LRESULT n = Send(hDlg, kIcons, CB_GETCURSEL);
        pItem->pNode->Header.nIconIndex = int16_t(n == CB_ERR ? 0 : n);
        InvalidateRect(GetDlgItem(hDlg, kList), nullptr, TRUE);
      }
      return TRUE;
    case kSharing:
      if (pItem) {
        // Checked means shared, so bPrivate becomes 0. The store counts, capacity and enable rules
        // are then refreshed for the new store.
        pItem->pNode->bPrivate = IsDlgButtonChecked(hDlg, kSharing) == BST_CHECKED ? 0 : 1;
        Constraints(hDlg, kList);
        UpdateUpDown(hDlg);
        UpdateStates(hDlg);
        UpdateCapacity(hDlg);
        Hints(hDlg);
        InvalidateRect(GetDlgItem(hDlg, kList), nullptr, TRUE);
      }
      return TRUE;
    case kList:
      if (nCode == LBN_SELCHANGE) PostMessageW(hDlg, kSelectionChange, 0, 0);
      return TRUE;
    case kUp:
    case kDown:
      Move(hDlg, nId == kUp ? -1 : 1);
      return TRUE;
    case kDelete:
      Delete(hDlg);
      return TRUE;
    case kImport:
      Import(hDlg);
      return TRUE;
    case kExport:
      Export(hDlg);
      return TRUE;
    case kOption:
      Option(hDlg);
      return TRUE;
    case kToggle:
      ToggleSettings(hDlg, !SettingsShown(hDlg));
      // The summary tab is refilled only when the settings have just been shown.
      if (SettingsShown(hDlg)) Es_EditDlgShowSummaryTab(hDlg, ContextOf(hDlg));
      return TRUE;
    case IDOK:
      Ok(hDlg);
      return TRUE;
    case IDCANCEL:
      // Cancel drops the copies along with the list. WM_DESTROY puts the sheet's settings back
      // from the backup.
      g_nSelected = -1;
      EndDialog(hDlg, 2);
      return TRUE;
    case 9:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, 9645);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR Init(HWND hDlg, PageContext *pPage) {
  // The context must be stored first, since every helper below finds it through ContextOf.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  g_nSelected = -1;
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // The sheet's settings are copied into the cancel backup; ShowPreview and WM_DESTROY restore
  // from it.
  if (OEMDEV *pBackup = Ui_GetCancelBackup(pPage); pRec && pBackup) memcpy(pBackup, pRec, sizeof(OEMDEV));
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_EditEasySet);
  // The dialog is hidden and disabled while ToggleSettings collapses it to the toggle's row, then
  // shown again.
  ShowWindow(hDlg, SW_HIDE);
  EnableWindow(hDlg, FALSE);
  ToggleSettings(hDlg, FALSE);
  ShowWindow(hDlg, SW_SHOW);
  EnableWindow(hDlg, TRUE);
  Es_InitSummaryTabs(GetDlgItem(hDlg, kTabs));
  Es_InitSummaryColumns(GetDlgItem(hDlg, kSettings));
  Hint_RecreateStopIconTooltips(hDlg);
  g_hTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  Ui_LimitEditText(hDlg, pPage, kName, kNameChars);
  Ui_LimitEditText(hDlg, pPage, kComment, kCommentChars);
  const PresetList *pList = Ui_GetPageWorkArea(pPage) ? Ui_GetPageWorkArea(pPage)->pPresetList : nullptr;
  int nCurrent = -1;
  // Each preset of the sheet's list becomes an item in list order, and the index of the current
  // preset's item is remembered.
  for (const PresetNode *p = pList ? pList->pFirst : nullptr; p; p = p->pNext) {
    BOOL bNoCopy = FALSE;
    PresetEditItem *pItem = MakeItem(pPage, p, p == pList->pCurrent, &bNoCopy);
    if (!pItem) {
      if (bNoCopy) continue;  // a preset that cannot be copied is left out
      // Any failure other than a failed copy ends the dialog with 2, the same result as Cancel.
      EndDialog(hDlg, 2);
      return TRUE;
    }
    if (!AddItem(hDlg, pItem)) {
      FreeItem(pItem);
      continue;
    }
    if (pItem->bWasCurrent) nCurrent = ItemCount(hDlg) - 1;
  }
  Es_FillIconChooser(hDlg, kIcons, 0);
  if (ItemCount(hDlg) > 0) {
    // The current preset is selected when it was listed, otherwise the first item.
    g_nSelected = nCurrent >= 0 ? nCurrent : 0;
    Send(hDlg, kList, LB_SETCURSEL, WPARAM(g_nSelected));
  }
  ShowItem(hDlg);
  Constraints(hDlg, 0);
  Es_LoadShowSettingTable();
  RefreshAll(hDlg);
  SetFocus(GetDlgItem(hDlg, kFrame));
  // FALSE keeps the focus that was just set on kFrame.
  return FALSE;
}

}  // namespace

// Reports whether the selected preset is fixed and whether it is shared; FALSE, leaving both
// outputs untouched, when nothing is selected.
BOOL Es_GetSelectedEditPreset(HWND hDlg, BOOL *pbFixed, BOOL *pbShared) {
  const PresetEditItem *pItem = Selected(hDlg);
  if (!pItem || !pItem->pNode) return FALSE;
  *pbFixed = pItem->pNode->Header.nFixed != 0;
  *pbShared = !pItem->pNode->bPrivate;
  return TRUE;
}

const PresetEditItem *Es_GetEditItem(HWND hDlg) { return Selected(hDlg); }

INT_PTR CALLBACK Es_EditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // The device hook sees every message first, and a message it handles ends here with its result.
  if (Page_RunDeviceHook(DLG_TEMPLATE_EDIT_EASY_SET, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  switch (uMsg) {
    case WM_INITDIALOG:
      return Init(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      switch (int(wParam)) {
        case kHintIcon: Hint_DrawHintIcon(hDlg, pDis); break;
        case kPreview:
          FillRect(pDis->hDC, &pDis->rcItem, GetSysColorBrush(COLOR_BTNFACE));
          // The paper view is drawn only with a selection, from the sheet's settings that
          // ShowPreview filled.
          if (g_nSelected >= 0) Page_DrawPaperView(pDis->hDC, &pDis->rcItem, ContextOf(hDlg), 0);
          break;
        case kIcons: Es_DrawIconItem(hDlg, pDis); break;
        case kList:
          Es_DrawPresetItem(hDlg, pDis, 0);
          // A selection drawn on an item other than g_nSelected also posts a change, which catches
          // selections made without an LBN_SELCHANGE.
          if ((pDis->itemAction & ODA_SELECT) && (pDis->itemState & ODS_SELECTED) && int(pDis->itemID) != g_nSelected)
            PostMessageW(hDlg, kSelectionChange, 0, 0);
          break;
        case kStop1:
        case kStop2: ReqDrawStopInfoIconExp(hDlg, int(wParam), pDis); break;
        default: return FALSE;
      }
      return TRUE;
    }
    case WM_MEASUREITEM:
      if ((wParam == kIcons || wParam == kList) && lParam) {
        // The icon chooser and the preset list both use fixed 18-pixel rows.
        reinterpret_cast<MEASUREITEMSTRUCT *>(lParam)->itemHeight = 18;
        return TRUE;
      }
      return FALSE;
    case WM_DELETEITEM:
      if (wParam == kList && lParam) {
        const auto *pDelete = reinterpret_cast<const DELETEITEMSTRUCT *>(lParam);
        // Zero data (left by Move) and LB_ERR hold no record.
        if (pDelete->itemData && pDelete->itemData != DWORD_PTR(LB_ERR))
          FreeItem(reinterpret_cast<PresetEditItem *>(pDelete->itemData));
        return TRUE;
      }
      return FALSE;
    case kSelectionChange:
      SelectionChange(hDlg);
      return TRUE;
    case WM_NOTIFY: {
      const auto *pHeader = reinterpret_cast<const NMHDR *>(lParam);
      if (pHeader && pHeader->idFrom == kTabs && pHeader->code == UINT(TCN_SELCHANGE))
        Es_EditDlgShowSummaryTab(hDlg, ContextOf(hDlg));
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      return Es_ShowControlHelp(uMsg, wParam, lParam, kHelpMap);
    case WM_COMMAND:
      return Command(hDlg, wParam);
    // Restoring the settings from the backup here means no preview ever stays in the sheet after
    // the dialog closes; OK's changes live in the preset list and stores instead.
    case WM_DESTROY: {
      PageContext *pPage = ContextOf(hDlg);
      OEMDEV *pRec = Ui_GetOemDev(pPage);
      if (const OEMDEV *pBackup = Ui_GetCancelBackup(pPage); pRec && pBackup) memcpy(pRec, pBackup, sizeof(OEMDEV));
      g_nSelected = -1;
      Es_FreeShowSettingTable();
      return FALSE;
    }
    default:
      return FALSE;
  }
}
