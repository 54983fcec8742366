// The Save Easy Set dialog: the sheet's current settings stored as a new
// preset with a name, a comment, an icon and, for an administrator, the
// choice of the shared store.
#include <standin/transaction.h>
#include <win/windows.h>
#include <win/winhelp.h>

#include <cstring>

#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "queries.h"
#include "edit_rules.h"
#include "hints.h"
#include "presets/preset_dialogs.h"
#include "presets/preset_hooks.h"
#include "presets/preset_store.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// Ids 1902 and 1904 match rows of the Save Easy Set table, so ReplaceDlgDispString labels the icon
// box and the sharing box. Ids 1900 and 1905 appear only in that table and in the help map.
constexpr int kName = 1901, kIconBox = 1902, kIcons = 1903, kSharing = 1904, kStopIcon = 1995, kComment = 1906;
// The name and comment limits are applied in Init, and checked again on each edit and in Ok.
// kFirstIcon is only the preferred selection; Es_FillIconChooser falls back to index 0 when there
// are fewer icons.
constexpr int kNameChars = 30, kCommentChars = 255, kFirstIcon = 56;
constexpr DWORD kNoHelp = DWORD(-1);
// Pairs of control id and help context, ended by 0, 0, for Es_ShowControlHelp. The stop icon gets
// kNoHelp.
const DWORD kHelpMap[] = {1900, 9596, kName, 9596, kIconBox, 9597, kIcons, 9597, kSharing, 9598,
                          kStopIcon, kNoHelp, 1905, 9599, kComment, 9599, 0, 0};

// Reads the PageContext that Init stores in DWLP_USER, so it is only meaningful for messages after
// WM_INITDIALOG.
PageContext *ContextOf(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }
PresetList *ListOf(const PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  return pArea ? pArea->pPresetList : nullptr;
}

void Enable(HWND hDlg, int nId, BOOL bEnable) { EnableWindow(GetDlgItem(hDlg, nId), bEnable); }

// The Sharing box by the user's rights and the room in each store.
void SetSharing(HWND hDlg, const PageContext *pPage) {
  // Store 0 is the shared store and store 1 the private one. A non-administrator gets an
  // unchecked, disabled box, so the preset goes to the private store. For an administrator the box
  // is checked when the shared store has room, and enabled only when both stores have room. A full
  // shared store gives an unchecked box locked to private. A full private store gives a checked
  // box locked to shared. A missing list counts as room in both.
  BOOL bChecked = FALSE, bEnabled = FALSE;
  if (Es_IsPrinterAdmin(pPage)) {
    const PresetList *pList = ListOf(pPage);
    const BOOL bSharedRoom = !pList || Es_CountPresets(pList, 0) < ES_MAX_SHARED_PRESETS;
    const BOOL bPrivateRoom = !pList || Es_CountPresets(pList, 1) < ES_MAX_PRIVATE_PRESETS;
    bChecked = bSharedRoom;
    bEnabled = bSharedRoom && bPrivateRoom;
  }
  CheckDlgButton(hDlg, kSharing, bChecked ? BST_CHECKED : BST_UNCHECKED);
  Enable(hDlg, kSharing, bEnabled);
}

INT_PTR Init(HWND hDlg, PageContext *pPage) {
  // Stored first, because every later handler finds the page through ContextOf.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_SaveEasySet);
  Hint_RecreateStopIconTooltips(hDlg);
  HWND hTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  DoConstraints(0, hDlg, hTooltip, 0, -1, 0);
  DispHintControl(hDlg, pPage, DLG_TEMPLATE_SAVE_EASY_SET);
  Ui_LimitEditText(hDlg, pPage, kName, kNameChars);
  Ui_LimitEditText(hDlg, pPage, kComment, kCommentChars);
  SetSharing(hDlg, pPage);
  Es_FillIconChooser(hDlg, kIcons, kFirstIcon);
  // The icon box is checked and enabled only when the chooser received at least one icon. The
  // chooser is enabled only while that box is checked.
  const BOOL bIcons = SendDlgItemMessageW(hDlg, kIcons, CB_GETCOUNT, 0, 0) > 0;
  CheckDlgButton(hDlg, kIconBox, bIcons ? BST_CHECKED : BST_UNCHECKED);
  Enable(hDlg, kIconBox, bIcons);
  Enable(hDlg, kIcons, bIcons && IsDlgButtonChecked(hDlg, kIconBox) == BST_CHECKED);
  return TRUE;
}

// WM_NEXTDLGCTL with TRUE in lParam takes wParam as a window handle, so focus moves the way the
// dialog manager moves it rather than by a bare SetFocus.
void Focus(HWND hDlg, int nId) { SendMessageW(hDlg, WM_NEXTDLGCTL, WPARAM(GetDlgItem(hDlg, nId)), TRUE); }

// OK: checked fields, a name new to its store, the preset built from the
// settings, appended, made current, and its store and the order written.
void Ok(HWND hDlg) {
  PageContext *pPage = ContextOf(hDlg);
  // If either check fails, Ok returns and the dialog stays open.
  if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kName, 0, 0, 0, kNameChars) ||
      !Ui_ValidateEditOnKillFocus(hDlg, pPage, kComment, 0, 0, 0, kCommentChars))
    return;
  WCHAR szName[ES_NAME_CCH] = {};
  GetDlgItemTextW(hDlg, kName, szName, ES_NAME_CCH);
  if (!szName[0]) {
    Ui_MessageBoxStr(hDlg, 1, 3, 100, MB_ICONWARNING, 0, 0);
    Focus(hDlg, kName);
    return;
  }
  const BOOL bShared = IsDlgButtonChecked(hDlg, kSharing) == BST_CHECKED;
  PresetList *pList = ListOf(pPage);
  // The duplicate check covers only the target store, so one name may exist once shared and once
  // private. With no list, the check is skipped.
  if (pList && Es_FindPreset(pList, szName, bShared ? 0 : 1)) {
    Ui_MessageBoxStrText(hDlg, 1, 4, 160, MB_ICONWARNING, szName, nullptr);
    Focus(hDlg, kName);
    return;
  }
  WCHAR szComment[ES_COMMENT_CCH] = {};
  GetDlgItemTextW(hDlg, kComment, szComment, ES_COMMENT_CCH);
  const BOOL bIconShown = IsDlgButtonChecked(hDlg, kIconBox) == BST_CHECKED;
  const LRESULT nIcon = SendDlgItemMessageW(hDlg, kIcons, CB_GETCURSEL, 0, 0);
  // A selected icon is required whenever the chooser has entries, even with the icon box
  // unchecked. An empty chooser passes the check, and index 0 is stored.
  if (nIcon == CB_ERR && SendDlgItemMessageW(hDlg, kIcons, CB_GETCOUNT, 0, 0) > 0) {
    Focus(hDlg, kIcons);
    return;
  }
  // Without a preset list the dialog stays open after all checks, and nothing is built.
  if (!pList) return;
  PresetNode *pNode =
      Es_BuildPresetFromSettings(szName, szComment, g_EsDefaultRestoreMask, 0, bIconShown ? 1 : 0,
                                 nIcon == CB_ERR ? 0 : int(nIcon), Ui_GetPrinterHandle(pPage), Ui_GetOemDev(pPage), pPage);
  if (!pNode) return;
  // The node belongs to the list only after a successful append. On failure it is freed here and
  // the dialog stays open.
  if (!Es_AppendPreset(pList, pNode, bShared ? 0 : 1)) {
    Es_FreePresetNode(pNode);
    return;
  }
  // The new preset becomes current before anything is written. It stays in the list even if the
  // names or the writes below fail.
  pList->pCurrent = pNode;
  PresetStoreNames names;
  if (Es_GetStoreNames(pPage, &names)) {
    // The store and the listing order are written together or not at all.
    HANDLE hTransaction = Standin_BeginStoreTransaction();
    // The shared store is keyed by the printer name alone. The private store and the order use the
    // company, printer and driver names.
    const int nStored = bShared ? Es_SaveSharedPresetsByName(pList, names.szPrinter)
                                : Es_SavePrivatePresets(pList, names.szCompany, names.szPrinter, names.szDriver);
    const int nOrdered = Es_SavePresetOrder(pList, names.szCompany, names.szPrinter, names.szDriver);
    // Without a transaction handle both writes still run, ungrouped, and neither is undone.
    if (hTransaction) {
      if (nStored && nOrdered) Standin_CommitStoreTransaction(hTransaction);
      else Standin_RollbackStoreTransaction(hTransaction);
    }
  }
  // Ends with 1 once the preset is appended, whatever the writes returned; Cancel ends with 2.
  EndDialog(hDlg, 1);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  switch (nId) {
    case IDOK:
      Ok(hDlg);
      return TRUE;
    case IDCANCEL:
      EndDialog(hDlg, 2);
      return TRUE;
    case 9:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, 9595);
      return TRUE;
    case kIconBox:
      Enable(hDlg, kIcons, IsDlgButtonChecked(hDlg, kIconBox) == BST_CHECKED);
      return TRUE;
    case kName:
    case kComment:
      // Each EN_UPDATE revalidates the edit with the same limit that Ok uses.
      if (nCode == EN_UPDATE)
        Ui_ValidateEditOnChange(hDlg, ContextOf(hDlg), nId, 0, 0, 0, nId == kName ? kNameChars : kCommentChars);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Refills the combo with one entry per icon, each entry's text being the zero-padded index, so
// icon 7 shows as "007". It then selects nPreferred when that is below the count, and 0 otherwise.
// With no icons, nothing is selected.
void Es_FillIconChooser(HWND hDlg, int nId, int nPreferred) {
  SendDlgItemMessageW(hDlg, nId, CB_RESETCONTENT, 0, 0);
  const int nIcons = Es_GetIconCount();
  for (int i = 0; i < nIcons; ++i) {
    WCHAR sz[8];
    wsprintfW(sz, u"%03d", i);
    SendDlgItemMessageW(hDlg, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
  }
  if (nIcons > 0) SendDlgItemMessageW(hDlg, nId, CB_SETCURSEL, WPARAM(nIcons > nPreferred ? nPreferred : 0), 0);
}

INT_PTR CALLBACK Es_SaveDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // A device hook sees each message first. When the hook reports that it handled the message, its
  // result is returned and the dialog's own handling is skipped.
  if (Page_RunDeviceHook(DLG_TEMPLATE_SAVE_EASY_SET, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  switch (uMsg) {
    case WM_INITDIALOG:
      return Init(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      // Icon entries are drawn by Es_DrawIconItem and the stop icon by ReqDrawStopInfoIconExp. Any
      // other owner-drawn control returns FALSE.
      if (wParam == kIcons) Es_DrawIconItem(hDlg, pDis);
      else if (wParam == kStopIcon) ReqDrawStopInfoIconExp(hDlg, kStopIcon, pDis);
      else return FALSE;
      return TRUE;
    }
    case WM_MEASUREITEM:
      if (wParam == kIcons && lParam) {
        // Only the icon combo's items get a fixed height of 18.
        reinterpret_cast<MEASUREITEMSTRUCT *>(lParam)->itemHeight = 18;
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      return Es_ShowControlHelp(uMsg, wParam, lParam, kHelpMap);
    case WM_COMMAND:
      return Command(hDlg, wParam);
    default:
      return FALSE;
  }
}
