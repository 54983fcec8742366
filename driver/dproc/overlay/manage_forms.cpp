// The Overlay Form file Management dialog: the forms the device reports
// beside the driver's form list, Add, Add All, Remove and New, the selected
// entry's name, comment and location, the duplicate rule, OK rebuilding the
// sheet's device form list, and the pruning of unlisted device forms at the
// end.
#include "overlay/manage_forms.h"

#include <algorithm>
#include <cstring>

#include <win/commctrl.h>
#include <win/strsafe.h>
#include <win/winhelp.h>
#include <win/winuser_gdi.h>

#include "constraints/engine.h"
#include "ddproc_exports.h"
#include "default_oemdev.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "edit_rules.h"
#include "hints.h"
#include "overlay/form_lists.h"
#include "overlay/overlay_info.h"
#include "port_address.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "ui_state.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

// kAvailable shows forms the device reported that are not listed, and kDriver shows the listed
// ones. The template without kAvailable has only the listed side.
constexpr int kAvailable = UI_OVERLAY_AVAILABLE_LIST, kAdd = 1564, kAddAll = 1565, kRemove = 1566,
              kDriver = UI_OVERLAY_DRIVER_LIST, kNew = 1569, kName = UI_OVERLAY_NAME_EDIT, kComment = 1574,
              kLocationLabel = 1617, kLocation = 1619, kLocationStop = 1643, kHintIcon = 1015, kHelp = 9;
constexpr int kHelpContext = 4190;
constexpr int kHintsAtStart = 2516, kHintsOfEntry = 2517;
// The name field's 40 characters match the node's name buffer. The comment field takes 31
// characters, although the node holds 63.
constexpr int kNameChars = OVL_DEVICE_NAME_CB - 1, kCommentChars = 31;
constexpr int kRowIcon = 188, kRowIconMask = 189, kRowIconSize = 16;
constexpr int kMinColumnWidth = 50;
// The device-dependent library's overlay query in its bound procedures (the
// slots of DDPROC_SLOT_NAMES).
constexpr int kSlotIsAccessOk = 1, kSlotOverlayRequest = 5, kSlotFreeOverlayInfo = 6;
constexpr DWORD kTextCch = 128;
// Pairs of a control ID and its help context, ended by 0, 0, as HELP_WM_HELP and HELP_CONTEXTMENU
// read them.
const DWORD kHelpMap[] = {kAvailable, 4191, kAdd,      4192, kAddAll,  4193, kRemove, 4194, kDriver, 4195,
                          kNew,       4196, kName,     4197, kComment, 4198, kLocation, 4199, 0,     0};

// The dialog's own state (the window's user data; DWLP_USER holds the page
// context, as the constraint engine reads it).
struct State {
  int32_t nOldLocation;    // the settings record's location when the dialog opened; Cancel puts it back
  BOOL bLocationLocked;    // the location's stop icon was flagged at the start
  BOOL bValid;             // the edited entry passes the duplicate rule
  int nFilling;            // fields being set by the dialog itself (their change notices are not edits)
};

// Built from the window for each message. Any of pPage, pRec, pArea and pState can be null, and
// the handlers check them.
struct Dlg {
  HWND hDlg;
  PageContext *pPage;
  OEMDEV *pRec;
  PageWorkArea *pArea;
  State *pState;
};

Dlg Get(HWND hDlg) {
  auto *pPage = reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER));
  return {hDlg, pPage, pPage ? Ui_GetOemDev(pPage) : nullptr, pPage ? Ui_GetPageWorkArea(pPage) : nullptr,
          reinterpret_cast<State *>(GetWindowLongPtrW(hDlg, GWLP_USERDATA))};
}

DeviceFormList *Forms(const Dlg &d) { return d.pArea ? d.pArea->pDeviceForms : nullptr; }

LRESULT Send(HWND hDlg, int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, nId, uMsg, wParam, lParam);
}

// ---- the storage locations

const OptionWideTextRow *LocationRows() { return g_pDeviceModel ? g_pDeviceModel->OvlFormLocationList : nullptr; }

// The rows end at one with an empty key. Gives null for a value no row has, and the callers then
// show an empty text or no icon.
const OptionWideTextRow *LocationRow(int nValue) {
  for (const OptionWideTextRow *p = LocationRows(); p && p->szKey[0]; ++p)
    if (p->nValue == nValue) return p;
  return nullptr;
}

LPCWSTR LocationText(int nValue) {
  const OptionWideTextRow *p = LocationRow(nValue);
  return p ? p->szText : u"";
}

// The value of the row with that key; the default location when none has it.
int LocationOfKey(LPCSTR pszKey) {
  for (const OptionWideTextRow *p = LocationRows(); p && p->szKey[0]; ++p)
    if (lstrcmpA(p->szKey, pszKey) == 0) return p->nValue;
  return g_DefaultOemDev.dwOvlSrcType;
}

// ---- the list views' items: each holds its own copy of a node

void ToWide(LPCSTR psz, LPWSTR pszOut, int cchOut) {
  // An empty text when conversion fails. The last unit is always forced to zero, so cchOut must be
  // at least 1.
  if (MultiByteToWideChar(CP_ACP, 0, psz, -1, pszOut, cchOut) <= 0) pszOut[0] = 0;
  pszOut[cchOut - 1] = 0;
}

// The text in the ANSI code page within cbOut bytes, cut at a whole character.
void ToAnsi(LPCWSTR psz, LPSTR pszOut, int cbOut) {
  WCHAR szText[kTextCch] = {};
  StringCchCopyW(szText, kTextCch, psz);
  // Drops one character at a time from the end until the conversion fits. With a 45-character
  // ASCII text and cbOut 41, lengths 45 down to 41 fail and 40 fits: 40 bytes plus the terminator.
  for (int n = lstrlenW(szText); n >= 0; --n) {
    szText[n] = 0;
    const int cb = WideCharToMultiByte(CP_ACP, 0, szText, -1, pszOut, cbOut, nullptr, nullptr);
    // The byte count includes the terminator; 0 means the text did not fit.
    if (cb > 0 && cb <= cbOut) return;
  }
  pszOut[0] = 0;
}

DeviceFormNode *CopyNode(const DeviceFormNode *pNode) {
  auto *pCopy = static_cast<DeviceFormNode *>(LocalAlloc(LPTR, sizeof(DeviceFormNode)));
  if (!pCopy) return nullptr;
  memcpy(pCopy, pNode, sizeof(DeviceFormNode));
  // The links are cleared so the item's copy never reaches into the sheet's list. Edits in the
  // dialog change only copies until OK.
  pCopy->pPrev = pCopy->pNext = nullptr;
  return pCopy;
}

int ItemCount(HWND hDlg, int nList) { return int(Send(hDlg, nList, LVM_GETITEMCOUNT)); }
int Selected(HWND hDlg, int nList) { return int(Send(hDlg, nList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }

DeviceFormNode *ItemNode(HWND hDlg, int nList, int n) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = n;
  // The pointer is the item's own copy and stays valid until the item is deleted, which frees it
  // through LVN_DELETEITEM.
  if (n < 0 || !Send(hDlg, nList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<DeviceFormNode *>(item.lParam);
}

void SetCell(HWND hDlg, int nList, int n, int nColumn, LPCWSTR pszText) {
  LVITEMW item = {};
  item.iSubItem = nColumn;
  item.pszText = const_cast<LPWSTR>(pszText);
  Send(hDlg, nList, LVM_SETITEMTEXTW, WPARAM(n), reinterpret_cast<LPARAM>(&item));
}

void Select(HWND hDlg, int nList, int n) {
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Index -1 clears selection and focus on every item first, so at most one item ends up selected.
  // A negative n only clears.
  Send(hDlg, nList, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
  if (n < 0) return;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  Send(hDlg, nList, LVM_SETITEMSTATE, WPARAM(n), reinterpret_cast<LPARAM>(&item));
  Send(hDlg, nList, LVM_ENSUREVISIBLE, WPARAM(n), FALSE);
}

// Appends the copy (the item then owns it) with its three texts; the new
// item's position, -1 when it could not be added (the copy is freed).
int AppendItem(HWND hDlg, int nList, DeviceFormNode *pCopy) {
  if (!pCopy) return -1;
  WCHAR szName[OVL_DEVICE_NAME_CB], szComment[OVL_DEVICE_COMMENT_CB];
  ToWide(pCopy->szName, szName, OVL_DEVICE_NAME_CB);
  ToWide(pCopy->szComment, szComment, OVL_DEVICE_COMMENT_CB);
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // Inserting at the item count always appends the item at the end.
  item.iItem = ItemCount(hDlg, nList);
  item.pszText = szName;
  item.lParam = reinterpret_cast<LPARAM>(pCopy);
  const int n = int(Send(hDlg, nList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (n < 0) {
    LocalFree(pCopy);
    return -1;
  }
  SetCell(hDlg, nList, n, 1, szComment);
  SetCell(hDlg, nList, n, 2, LocationText(pCopy->nLocation));
  return n;
}

// Column 0 as wide as its widest text plus the header's margin and the row
// icon, columns 1 and 2 their widest texts plus the margin, each at least 50
// pixels and its title.
void SizeColumns(HWND hDlg, int nList) {
  HWND hList = GetDlgItem(hDlg, nList);
  if (!hList) return;
  HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
  const int nMargin = hHeader ? int(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
  int nWidest[3] = {0, 0, 0};
  for (int i = 0, n = ItemCount(hDlg, nList); i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      WCHAR szText[kTextCch] = {};
      LVITEMW item = {};
      item.iSubItem = c;
      item.pszText = szText;
      item.cchTextMax = kTextCch;
      SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      nWidest[c] = std::max(nWidest[c], int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(szText))));
    }
  // Each at least as wide as its title, so that the title stays readable.
  auto title = [&](int c) {
    return std::max(kMinColumnWidth, int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0,
                                                      reinterpret_cast<LPARAM>(g_UiTexts.szOvlColumnTitles[c]))) +
                                         2 * nMargin);
  };
  // For example, a widest name of 80 pixels, a 6-pixel margin and the 16-pixel icon give 102,
  // unless the title or 50 pixels is wider.
  SendMessageW(hList, LVM_SETCOLUMNWIDTH, 0, std::max(title(0), nWidest[0] + nMargin + kRowIconSize));
  SendMessageW(hList, LVM_SETCOLUMNWIDTH, 1, std::max(title(1), nWidest[1] + nMargin));
  SendMessageW(hList, LVM_SETCOLUMNWIDTH, 2, std::max(title(2), nWidest[2] + nMargin));
}

void SizeAllColumns(HWND hDlg) {
  SizeColumns(hDlg, kAvailable);
  SizeColumns(hDlg, kDriver);
}

// The three columns, each as wide as its title plus twice the header's
// margin, on a header without button style.
void PrepareList(HWND hDlg, int nList) {
  HWND hList = GetDlgItem(hDlg, nList);
  if (!hList) return;
  HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
  int nMargin = 0;
  if (hHeader) {
    // Without HDS_BUTTONS the column titles do not act as buttons when clicked.
    SetWindowLongW(hHeader, GWL_STYLE, GetWindowLongW(hHeader, GWL_STYLE) & ~LONG(HDS_BUTTONS));
    nMargin = int(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0));
  }
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = g_UiTexts.szOvlColumnTitles[i];
    // These widths only fit the titles; SizeColumns widens the columns once items are in.
    column.cx = int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(column.pszText))) + 2 * nMargin;
    column.iSubItem = i;
    SendMessageW(hList, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
  }
}

// ---- the device's forms

// Asks the device for the forms it holds: a node already in the sheet's
// list (name ignoring case, and location) is marked on the device; another
// is added, on the device and not listed. Nothing without the library's
// procedures, an address, an answer or a list.
void AskDevice(const Dlg &d) {
  DeviceFormList *pList = Forms(d);
  const auto &slots = Ui_DeviceProcs().Slots;
  auto pfnAccess = reinterpret_cast<PFN_MIB_IsAccessOK>(slots[kSlotIsAccessOk]);
  auto pfnRequest = reinterpret_cast<PFN_MIB_OverlayRequest>(slots[kSlotOverlayRequest]);
  auto pfnFree = reinterpret_cast<PFN_MIB_FreeInfo>(slots[kSlotFreeOverlayInfo]);
  if (!pList || !pfnAccess || !pfnRequest || !pfnFree) return;
  WCHAR szPrinter[MAX_PATH] = {};
  char szHost[64] = {};
  DWORD cbHost = 0;
  // The device is reached through the host address of the printer's port, found from the sheet's
  // printer name.
  if (!Ui_GetPrinterName(Ui_GetPrinterHandle(d.pPage), szPrinter, MAX_PATH) ||
      !Port_GetPrinterHostAddress(szPrinter, szHost, sizeof szHost, &cbHost))
    return;
  szHost[sizeof szHost - 1] = 0;
  // The access check comes before the request, so an unreachable host gets no request.
  if (!szHost[0] || !pfnAccess(szHost)) return;
  SnmpOverlayList *pAnswer = pfnRequest(szHost, 1);
  if (!pAnswer) return;
  // A null entry array ends the loop at once. Every path that gets an answer reaches pfnFree
  // below.
  for (uint32_t i = 0; i < pAnswer->nCount && pAnswer->pEntries; ++i) {
    const SnmpOverlayEntry &e = pAnswer->pEntries[i];
    char szName[OVL_DEVICE_NAME_CB] = {}, szKey[DEVICE_QUERY_KEY_SIZE] = {};
    // Fixed-size copies from the entry, each left terminated by the zeroed last byte. The entry's
    // szText2 becomes the node's name and its szName the comment.
    memcpy(szName, e.szText2, OVL_DEVICE_NAME_CB - 1);
    memcpy(szKey, e.szLocation, DEVICE_QUERY_KEY_SIZE - 1);
    if (!szName[0]) continue;
    // An unknown location key falls back to the default location.
    const int nLocation = LocationOfKey(szKey);
    if (DeviceFormNode *pNode = Ovl_FindDeviceForm(pList, szName, nLocation)) {
      pNode->bOnDevice = 1;
      continue;
    }
    // A refused add (a duplicate after cutting the name, or no memory) drops the entry.
    if (DeviceFormNode *pNode = Ovl_AddDeviceForm(pList, szName, nLocation)) {
      memcpy(pNode->szComment, e.szName, OVL_DEVICE_COMMENT_CB - 1);
      pNode->szComment[OVL_DEVICE_COMMENT_CB - 1] = 0;
      pNode->bOnDevice = 1;
      pNode->bListed = 0;
    }
  }
  pfnFree(pAnswer);
}

void FillLists(const Dlg &d) {
  for (int nList : {kAvailable, kDriver}) Send(d.hDlg, nList, LVM_DELETEALLITEMS);
  if (DeviceFormList *pList = Forms(d))
    for (const DeviceFormNode *p = pList->pFirst; p; p = p->pNext) {
      // Unlisted nodes that are not on the device are shown in neither list. They are still
      // rebuilt away on OK, since only items survive.
      if (p->bListed) AppendItem(d.hDlg, kDriver, CopyNode(p));
      else if (p->bOnDevice) AppendItem(d.hDlg, kAvailable, CopyNode(p));
    }
  // nFilling is raised so the EN_CHANGE notices from clearing the fields are not taken as the
  // user's edits.
  ++d.pState->nFilling;
  SetDlgItemTextW(d.hDlg, kName, u"");
  SetDlgItemTextW(d.hDlg, kComment, u"");
  --d.pState->nFilling;
  SizeAllColumns(d.hDlg);
}

void FillLocations(const Dlg &d) {
  Send(d.hDlg, kLocation, CB_RESETCONTENT);
  for (const OptionWideTextRow *p = LocationRows(); p && p->szKey[0]; ++p) {
    const LRESULT n = Send(d.hDlg, kLocation, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    // Each row's value goes into the item data, which SelectLocation and OnEdit read back.
    if (n >= 0) Send(d.hDlg, kLocation, CB_SETITEMDATA, WPARAM(n), LPARAM(p->nValue));
  }
}

void SelectLocation(const Dlg &d, int nValue) {
  Page_SelectWhere(d.hDlg, kLocation, [nValue](LRESULT data) { return data != CB_ERR && int(data) == nValue; });
}

// ---- enabling and the duplicate rule

void Enable(HWND hDlg, int nId, BOOL bEnable) {
  if (HWND h = GetDlgItem(hDlg, nId)) {
    // The focus moves to the next control before the focused one is disabled, so it is not left on
    // a disabled window.
    if (!bEnable && GetFocus() == h) SendMessageW(hDlg, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(h, bEnable);
  }
}

void UpdateEnabling(const Dlg &d) {
  const int nEntry = Selected(d.hDlg, kDriver);
  const DeviceFormNode *pEntry = ItemNode(d.hDlg, kDriver, nEntry);
  const BOOL bValid = d.pState->bValid;
  // An entry that fails the duplicate rule locks both lists, OK, New, Add, Add All and Remove
  // until its name is fixed.
  for (int nId : {kAvailable, kDriver, IDOK, kNew}) Enable(d.hDlg, nId, bValid);
  Enable(d.hDlg, kAdd, bValid && Selected(d.hDlg, kAvailable) >= 0);
  Enable(d.hDlg, kAddAll, bValid && ItemCount(d.hDlg, kAvailable) > 0);
  Enable(d.hDlg, kRemove, bValid && pEntry != nullptr);
  Enable(d.hDlg, kComment, pEntry != nullptr);
  // Only entries not reported by the device can have their name and location edited. The location
  // also needs at least two rows and an unlocked stop icon.
  const BOOL bHandMade = pEntry && !pEntry->bOnDevice;
  Enable(d.hDlg, kName, bHandMade);
  const BOOL bLocation = bHandMade && Send(d.hDlg, kLocation, CB_GETCOUNT) >= 2 && !d.pState->bLocationLocked;
  Enable(d.hDlg, kLocation, bLocation);
  Enable(d.hDlg, kLocationLabel, bLocation);
}

// The edited entry is valid when none is selected, or when its name is not
// empty and no other entry of either list has that name at its location.
void Validate(const Dlg &d) {
  BOOL bValid = TRUE;
  if (Selected(d.hDlg, kDriver) >= 0) {
    WCHAR szName[kTextCch] = {};
    GetDlgItemTextW(d.hDlg, kName, szName, kTextCch);
    bValid = szName[0] && Ui_IsOverlayNameUnique(d.hDlg);
  }
  d.pState->bValid = bValid;
  UpdateEnabling(d);
  Hint_ShowHints(d.hDlg, d.pPage, kHintsOfEntry);
}

void ClearSelection(HWND hDlg, int nList) { Select(hDlg, nList, -1); }

// After a move out of a list: the focus to OK when the list is empty, else
// to the list with the item now at that position (or the last) selected.
void FocusAfterMove(const Dlg &d, int nList, int nAt) {
  const int nCount = ItemCount(d.hDlg, nList);
  if (nCount == 0) {
    SetFocus(GetDlgItem(d.hDlg, IDOK));
    return;
  }
  // For example, three items with the one at position 2 moved out leave two, and position 1 is
  // selected.
  Select(d.hDlg, nList, std::min(nAt, nCount - 1));
  SetFocus(GetDlgItem(d.hDlg, nList));
}

// ---- start

INT_PTR InitDialog(HWND hDlg, PageContext *pPage) {
  // The page goes into DWLP_USER first, because Get and the constraint engine read it from there.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  // GPTR zero-fills the state, so nFilling starts at 0 and bLocationLocked at FALSE.
  auto *pState = static_cast<State *>(GlobalAlloc(GPTR, sizeof(State)));
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pState));
  const int nTemplate = GetDlgItem(hDlg, kAvailable) ? DLG_TEMPLATE_MANAGE_FORMS : DLG_TEMPLATE_MANAGE_FORMS_DRIVER_ONLY;
  HWND hTooltip = Page_InitTextsAndTips(hDlg, pPage, g_DispStr_Dlg_ManageOvlForm, nTemplate);
  const Dlg d = Get(hDlg);
  // Without a record, work area or state the dialog still opens. Command then only closes it on OK
  // or Cancel.
  if (!d.pRec || !d.pArea || !pState) return TRUE;
  pState->nOldLocation = d.pRec->dwOvlSrcType;
  pState->bValid = TRUE;
  // The record holds the default location while the dialog is open and during the constraints
  // below. OK leaves the value as it is; Cancel restores the saved one.
  d.pRec->dwOvlSrcType = g_DefaultOemDev.dwOvlSrcType;
  DoConstraints(0, hDlg, hTooltip, 0, -1, 0);
  // The stop icon is read after DoConstraints, which decides its state.
  pState->bLocationLocked = GetDlgItem(hDlg, kLocationStop) && !Hint_IsStopIconClear(hDlg, kLocationStop);
  for (int nList : {kAvailable, kDriver}) PrepareList(hDlg, nList);
  Ui_LimitEditText(hDlg, pPage, kName, kNameChars);
  Ui_LimitEditText(hDlg, pPage, kComment, kCommentChars);
  // The device is asked before the lists are filled, so its forms appear. The combo is filled
  // before a location is selected in it.
  AskDevice(d);
  FillLists(d);
  FillLocations(d);
  SelectLocation(d, d.pRec->dwOvlSrcType);
  UpdateEnabling(d);
  Hint_ShowHints(hDlg, pPage, kHintsAtStart);
  return TRUE;
}

// ---- commands

void OnAdd(const Dlg &d, BOOL bAll) {
  ClearSelection(d.hDlg, kDriver);
  const int nFirst = bAll ? 0 : Selected(d.hDlg, kAvailable);
  if (nFirst < 0) return;
  int nLast = -1;
  // The item at nFirst is always taken, because deleting it moves the next one into its place. Add
  // All runs until the available list is empty.
  while (ItemCount(d.hDlg, kAvailable) > nFirst) {
    DeviceFormNode *pCopy = CopyNode(ItemNode(d.hDlg, kAvailable, nFirst));
    if (!pCopy) break;
    pCopy->bListed = 1;
    // The driver item gets a copy of the copy, so deleting the available item, which frees its own
    // copy, leaves the new item intact.
    nLast = AppendItem(d.hDlg, kDriver, pCopy);
    if (nLast < 0) break;
    Send(d.hDlg, kAvailable, LVM_DELETEITEM, WPARAM(nFirst));
    if (!bAll) break;
  }
  // Nothing was moved, so neither selection nor focus changes.
  if (nLast < 0) return;
  Select(d.hDlg, kDriver, nLast);
  SizeAllColumns(d.hDlg);
  FocusAfterMove(d, kAvailable, nFirst);
  Validate(d);
}

void OnRemove(const Dlg &d) {
  const int n = Selected(d.hDlg, kDriver);
  const DeviceFormNode *pEntry = ItemNode(d.hDlg, kDriver, n);
  if (!pEntry) return;
  WCHAR szName[kTextCch] = {}, szComment[kTextCch] = {};
  GetDlgItemTextW(d.hDlg, kName, szName, kTextCch);
  GetDlgItemTextW(d.hDlg, kComment, szComment, kTextCch);
  // The confirmation shows the name and comment fields' texts, and only Yes removes the entry.
  if (Ui_MessageBoxStrText(d.hDlg, 5, 6, 310, MB_ICONQUESTION | MB_YESNO, szName, szComment) != IDYES) return;
  // A form on the device goes back to the available list.
  DeviceFormNode *pBack = pEntry->bOnDevice ? CopyNode(pEntry) : nullptr;
  // The copy is made before the item is deleted, so a failed allocation leaves the entry in place.
  // Entries not on the device are simply dropped.
  if (pEntry->bOnDevice && !pBack) return;
  // Deleting the item frees its copy; pEntry is not used after this.
  Send(d.hDlg, kDriver, LVM_DELETEITEM, WPARAM(n));
  ++d.pState->nFilling;
  SetDlgItemTextW(d.hDlg, kName, u"");
  SetDlgItemTextW(d.hDlg, kComment, u"");
  --d.pState->nFilling;
  if (pBack) {
    pBack->bListed = 0;
    // When the copy cannot be appended, AppendItem returns -1 and Select only clears.
    Select(d.hDlg, kAvailable, AppendItem(d.hDlg, kAvailable, pBack));
  }
  SizeAllColumns(d.hDlg);
  FocusAfterMove(d, kDriver, n);
  Validate(d);
}

void OnNew(const Dlg &d) {
  ClearSelection(d.hDlg, kAvailable);
  auto *pNew = static_cast<DeviceFormNode *>(LocalAlloc(LPTR, sizeof(DeviceFormNode)));
  if (!pNew) return;
  // The new node is listed, not on the device and nameless. Its name and location are editable,
  // and Validate marks it invalid until a name is typed.
  pNew->bListed = 1;
  pNew->nLocation = d.pRec->dwOvlSrcType;
  const int n = AppendItem(d.hDlg, kDriver, pNew);
  if (n < 0) return;
  SelectLocation(d, pNew->nLocation);
  Select(d.hDlg, kDriver, n);
  SizeAllColumns(d.hDlg);
  Validate(d);
  SetFocus(GetDlgItem(d.hDlg, kName));
}

// The selected driver entry's fields into the edits and the combo.
void ShowEntry(const Dlg &d) {
  const DeviceFormNode *pEntry = ItemNode(d.hDlg, kDriver, Selected(d.hDlg, kDriver));
  if (!pEntry) return;
  WCHAR szName[OVL_DEVICE_NAME_CB], szComment[OVL_DEVICE_COMMENT_CB];
  ToWide(pEntry->szName, szName, OVL_DEVICE_NAME_CB);
  ToWide(pEntry->szComment, szComment, OVL_DEVICE_COMMENT_CB);
  ++d.pState->nFilling;
  SetDlgItemTextW(d.hDlg, kName, szName);
  SetDlgItemTextW(d.hDlg, kComment, szComment);
  --d.pState->nFilling;
  SelectLocation(d, pEntry->nLocation);
  UpdateEnabling(d);
}

// A typed name or comment, or a chosen location, into the selected entry.
void OnEdit(const Dlg &d, int nId) {
  // Edits change only the selected item's copy; the sheet's list changes on OK.
  ClearSelection(d.hDlg, kAvailable);
  const int n = Selected(d.hDlg, kDriver);
  DeviceFormNode *pEntry = ItemNode(d.hDlg, kDriver, n);
  if (!pEntry) return;
  if (nId == kLocation) {
    LRESULT data = 0;
    if (!Page_SelectedData(d.hDlg, kLocation, &data) || data == CB_ERR) return;
    pEntry->nLocation = int(data);
    SetCell(d.hDlg, kDriver, n, 2, LocationText(pEntry->nLocation));
  } else {
    const BOOL bName = nId == kName;
    ++d.pState->nFilling;
    // The limits passed are 40 characters for a name and kCommentChars - 1 = 30 for a comment.
    // nFilling is raised because the check may rewrite the field.
    Ui_ValidateEditOnChange(d.hDlg, d.pPage, nId, 0, 0, 0, bName ? kNameChars : kCommentChars - 1);
    --d.pState->nFilling;
    WCHAR szText[kTextCch] = {};
    GetDlgItemTextW(d.hDlg, nId, szText, kTextCch);
    if (bName) ToAnsi(szText, pEntry->szName, OVL_DEVICE_NAME_CB);
    else ToAnsi(szText, pEntry->szComment, OVL_DEVICE_COMMENT_CB);
    SetCell(d.hDlg, kDriver, n, bName ? 0 : 1, szText);
  }
  SizeAllColumns(d.hDlg);
  Validate(d);
}

// OK: the sheet's list becomes the available items, then the driver's list,
// in display order (a repeated name and location is dropped).
void OnOk(const Dlg &d) {
  DeviceFormList *pList = Forms(d);
  if (pList) {
    while (pList->pFirst) Ovl_RemoveDeviceForm(pList, pList->pFirst);
    for (int nList : {kAvailable, kDriver})
      for (int i = 0, n = ItemCount(d.hDlg, nList); i < n; ++i) {
        const DeviceFormNode *pItem = ItemNode(d.hDlg, nList, i);
        if (!pItem) continue;
        DeviceFormNode *pNode = Ovl_AddDeviceForm(pList, pItem->szName, pItem->nLocation);
        if (!pNode) continue;
        memcpy(pNode->szComment, pItem->szComment, sizeof pNode->szComment);
        // Both flags are kept, so Prune can later drop forms that are on the device but not
        // listed.
        pNode->bOnDevice = pItem->bOnDevice;
        pNode->bListed = pItem->bListed;
      }
  }
  // 1 is the result the callers check for OK.
  EndDialog(d.hDlg, 1);
}

// Cancel puts back the location the settings record had when the dialog
// opened.
void OnCancel(const Dlg &d) {
  if (d.pRec && d.pState) d.pRec->dwOvlSrcType = d.pState->nOldLocation;
  EndDialog(d.hDlg, 2);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
  const Dlg d = Get(hDlg);
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  if (!d.pRec || !d.pArea || !d.pState) {
    // Without state, OK and Cancel both close with 2, and every other command is ignored.
    if (nId == IDOK || nId == IDCANCEL) EndDialog(hDlg, 2);
    return TRUE;
  }
  switch (nId) {
    case kAdd:
    case kAddAll:
      if (nCode == BN_CLICKED) OnAdd(d, nId == kAddAll);
      return TRUE;
    case kRemove:
      if (nCode == BN_CLICKED) OnRemove(d);
      return TRUE;
    case kNew:
      if (nCode == BN_CLICKED) OnNew(d);
      return TRUE;
    case kName:
    case kComment:
      // EN_CHANGE is ignored while nFilling is nonzero, that is, while the dialog itself sets the
      // fields.
      if (nCode == EN_CHANGE && !d.pState->nFilling) OnEdit(d, nId);
      return TRUE;
    case kLocation:
      if (nCode == CBN_SELENDOK) OnEdit(d, nId);
      return TRUE;
    case IDOK:
      OnOk(d);
      return TRUE;
    case IDCANCEL:
      OnCancel(d);
      return TRUE;
    case kHelp:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, kHelpContext);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR Notify(HWND hDlg, const NMHDR *pHeader) {
  // Other controls' notices are left to the dialog manager.
  if (int(pHeader->idFrom) != kAvailable && int(pHeader->idFrom) != kDriver) return FALSE;
  const auto *pView = reinterpret_cast<const NMLISTVIEW *>(pHeader);
  // Reached for single deletions and for LVM_DELETEALLITEMS, whose LVN_DELETEALLITEMS is not
  // handled, so a notice comes for each item. Every item's copy is freed.
  if (pHeader->code == LVN_DELETEITEM) {
    if (pView->lParam) LocalFree(reinterpret_cast<HLOCAL>(pView->lParam));
    return TRUE;
  }
  if (pHeader->code != LVN_ITEMCHANGED || !(pView->uChanged & LVIF_STATE)) return FALSE;
  const Dlg d = Get(hDlg);
  if (!d.pState) return FALSE;
  // A newly selected driver item loads its fields. Any other state change only recomputes
  // enabling.
  const BOOL bNowSelected = (pView->uNewState & LVIS_SELECTED) && !(pView->uOldState & LVIS_SELECTED);
  if (int(pHeader->idFrom) == kDriver && bNowSelected) ShowEntry(d);
  else UpdateEnabling(d);
  return TRUE;
}

// ---- drawing

void DrawRow(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  // itemID -1 (an empty list) draws only the focus.
  if (int(pDis->itemID) < 0) {
    Ui_DrawItemFocusIfFocused(hDlg, pDis);
    return;
  }
  HWND hList = pDis->hwndItem;
  const BOOL bEnabled = IsWindowEnabled(hList);
  const BOOL bSelected = (pDis->itemState & ODS_SELECTED) != 0;
  // Selected rows use the highlight colour when enabled and the inactive caption colour when not.
  // Unselected rows use the window colour or the button face.
  const int nBack = bSelected ? (bEnabled ? COLOR_HIGHLIGHT : COLOR_INACTIVECAPTION)
                              : (bEnabled ? COLOR_WINDOW : COLOR_BTNFACE);
  FillRect(pDis->hDC, &pDis->rcItem, GetSysColorBrush(nBack));
  const auto *pNode = reinterpret_cast<const DeviceFormNode *>(pDis->itemData);
  const int nHeight = pDis->rcItem.bottom - pDis->rcItem.top;
  // The icon marks every available row and, in the driver list, each form the device reported.
  if (pNode && (int(pDis->CtlID) == kAvailable || pNode->bOnDevice)) {
    const int y = pDis->rcItem.top + (nHeight - kRowIconSize) / 2;
    const RECT rcIcon = {pDis->rcItem.left, y, pDis->rcItem.left + kRowIconSize, y + kRowIconSize};
    Hint_PaintMasked(pDis->hDC, rcIcon, kRowIcon, kRowIconMask);
  }
  HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hList, WM_GETFONT, 0, 0));
  if (!hFont) hFont = reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0));
  HGDIOBJ hOldFont = hFont ? SelectObject(pDis->hDC, hFont) : nullptr;
  SetBkMode(pDis->hDC, TRANSPARENT);
  SetTextColor(pDis->hDC, GetSysColor(!bEnabled ? COLOR_GRAYTEXT : bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // A quarter of the average character width, that is, one horizontal dialog unit.
  const int nIndent = LOWORD(GetDialogBaseUnits()) / 4;
  int x = pDis->rcItem.left;
  for (int c = 0; c < 3; ++c) {
    const int nWidth = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
    WCHAR szText[kTextCch] = {};
    LVITEMW item = {};
    item.iSubItem = c;
    item.pszText = szText;
    item.cchTextMax = kTextCch;
    SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(pDis->itemID), reinterpret_cast<LPARAM>(&item));
    // Column 0's text starts past the icon. Each cell is clipped to its column and ends in an
    // ellipsis when too long.
    RECT rc = {x + nIndent + (c == 0 ? kRowIconSize : 0), pDis->rcItem.top, x + nWidth, pDis->rcItem.bottom};
    if (rc.right > rc.left)
      DrawTextW(pDis->hDC, szText, -1, &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    x += nWidth;
  }
  if (hOldFont) SelectObject(pDis->hDC, hOldFont);
  if ((pDis->itemState & ODS_FOCUS) && GetFocus() == hList) DrawFocusRect(pDis->hDC, &pDis->rcItem);
}

void DrawLocation(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  if (int(pDis->itemID) != -1 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    const OptionWideTextRow *pRow = LocationRow(int(pDis->itemData));
    // A row's icon is shown only when the row is disabled.
    Ui_DrawIconTextItem(pDis, pRow && pRow->bDisabled ? pRow->nIcon : 0, Page_ItemText(hDlg, pDis).c_str());
  }
  Page_DrawItemFocus(hDlg, pDis);
}

// ---- end

// The sheet's list keeps only what the user listed: forms the device
// reported and that were never listed are dropped.
void Prune(const Dlg &d) {
  DeviceFormList *pList = Forms(d);
  if (!pList) return;
  for (DeviceFormNode *p = pList->pFirst; p;) {
    DeviceFormNode *pNext = p->pNext;
    if (p->bOnDevice && !p->bListed) {
      // A pruned selected form would leave a dangling pointer, so the selection is cleared first.
      if (d.pArea->pSelectedForm == p) d.pArea->pSelectedForm = nullptr;
      Ovl_RemoveDeviceForm(pList, p);
    }
    p = pNext;
  }
}

void Destroy(HWND hDlg) {
  const Dlg d = Get(hDlg);
  // The items' copies are freed as the items go.
  for (int nList : {kAvailable, kDriver}) Send(hDlg, nList, LVM_DELETEALLITEMS);
  if (d.pArea) Prune(d);
  if (d.pState) {
    // The user data is cleared so any later message sees no state.
    SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
    GlobalFree(d.pState);
  }
}

int TemplateOf(HWND hDlg) {
  return GetDlgItem(hDlg, kAvailable) ? DLG_TEMPLATE_MANAGE_FORMS : DLG_TEMPLATE_MANAGE_FORMS_DRIVER_ONLY;
}

}  // namespace

INT_PTR CALLBACK Ovl_ManageFormsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // When the device hook handles the message, its result is returned and the switch is skipped.
  if (Page_RunDeviceHook(TemplateOf(hDlg), hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  switch (uMsg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_COMMAND:
      return Command(hDlg, wParam);
    case WM_NOTIFY:
      return lParam ? Notify(hDlg, reinterpret_cast<const NMHDR *>(lParam)) : FALSE;
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      const int nId = int(pDis->CtlID);
      if (nId == kAvailable || nId == kDriver) DrawRow(hDlg, pDis);
      else if (nId == kLocation) DrawLocation(hDlg, pDis);
      else if (nId == kHintIcon) Hint_DrawHintIcon(hDlg, pDis);
      else Hint_DrawStopIcons(hDlg, nId, pDis, g_StopIconTable);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (int(pMis->CtlID) != kLocation) return FALSE;
      // 16 pixels matches the row icon's size.
      pMis->itemHeight = 16;
      return TRUE;
    }
    case WM_HELP:
      if (lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_CONTEXTMENU:
      Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_DESTROY:
      Destroy(hDlg);
      return FALSE;
    default:
      return FALSE;
  }
}

int Ovl_ManageFormsTemplate() {
  // Manager type 2 uses the template without the available list.
  return g_pDeviceModel && g_pDeviceModel->PrinterOverlay_MgrType == 2 ? DLG_TEMPLATE_MANAGE_FORMS_DRIVER_ONLY
                                                                       : DLG_TEMPLATE_MANAGE_FORMS;
}

INT_PTR Ovl_RunManageForms(HWND hOwner, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea) return -1;
  // The selected form by name and location: OK rebuilds the list's nodes.
  const auto *pSelected = static_cast<const DeviceFormNode *>(pArea->pSelectedForm);
  // The selection's name and location are copied now, because OK frees every node.
  char szName[OVL_DEVICE_NAME_CB] = {};
  int nLocation = 0;
  if (pSelected) {
    memcpy(szName, pSelected->szName, sizeof szName);
    nLocation = pSelected->nLocation;
  }
  const INT_PTR r = MyDialogBox(g_UiModule.hDlgRes, hOwner, Ovl_ManageFormsTemplate(), Ovl_ManageFormsDlgProc,
                                reinterpret_cast<LPARAM>(pPage));
  if (r == 1) {
    DeviceFormNode *pNode = pSelected ? Ovl_FindDeviceForm(pArea->pDeviceForms, szName, nLocation) : nullptr;
    // After OK the selection is kept only if that form is still listed. After Cancel it changes
    // only through Prune.
    pArea->pSelectedForm = pNode && pNode->bListed ? pNode : nullptr;
  }
  return r;
}

INT_PTR Ovl_RunManageFormsForHost(HWND hOwner, PROPSHEETPAGEW *pPage) {
  if (!pPage) return -1;
  // The template is chosen for the host page between the driver-only and full variants.
  const int nTemplate =
      Ovl_HostTemplate(pPage, DLG_TEMPLATE_MANAGE_FORMS_DRIVER_ONLY, DLG_TEMPLATE_MANAGE_FORMS);
  PageContext *pContext = reinterpret_cast<PageContext *>(pPage);
  WCHAR szPrinter[MAX_PATH] = {}, szDriver[MAX_PATH] = {};
  if (!Ovl_HostSheetPrinter(pContext, szPrinter, szDriver)) return -1;
  PageWorkArea *pArea = Ui_GetPageWorkArea(pContext);
  // The list is opened from the registry for this call only. When it cannot be opened the dialog
  // shows empty lists.
  pArea->pDeviceForms = Ovl_OpenDeviceFormList(szPrinter, szDriver);
  pArea->pSelectedForm = nullptr;
  const INT_PTR r = MyDialogBox(pPage->hInstance, hOwner, nTemplate, Ovl_ManageFormsDlgProc, LPARAM(pPage));
  // Stored only on OK. Either way the list is closed and both pointers cleared, so the work area
  // never holds a freed list.
  if (r == 1) Ovl_SaveDeviceFormList(pArea->pDeviceForms);
  Ovl_CloseDeviceFormList(pArea->pDeviceForms);
  pArea->pDeviceForms = nullptr;
  pArea->pSelectedForm = nullptr;
  return r;
}
