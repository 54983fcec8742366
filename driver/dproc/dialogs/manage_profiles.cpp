// The Color Profile Management dialog's procedures: per profile kind (one
// tab each) the profiles the printer reports beside the driver's own list,
// the moves between them, hand-made entries, and OK writing the lists into
// the sheet and the per-user store.
#include "dialogs/manage_profiles.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include <win/commctrl.h>
#include <win/winhelp.h>
#include <win/winuser_gdi.h>

#include "combo_hook.h"
#include "constraints/engine.h"
#include "core/dialog_helpers.h"
#include "dialogs/resident_profiles.h"
#include "dialogs/tray_media.h"
#include "dproc.h"
#include "edit_rules.h"
#include "hints.h"
#include "queries.h"
#include "oemdev.h"
#include "sheet/page_skeleton.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// Control identifiers of the dialog templates. Three take their values from shared UI constants
// instead of literals; the rest are plain template numbers.
enum : int {
  kTabs = 1531,
  kAvailableCaption = 1532,
  kAvailableList = UI_PROFILE_AVAILABLE_LIST,
  kAdd = 1534,
  kAddAll = 1535,
  kRemove = 1536,
  kDriverCaption = 1537,
  kDriverList = UI_PROFILE_DRIVER_LIST,
  kNew = 1540,
  kEditGroup = 1541,
  kFileLabel = 1542,
  kFileEdit = UI_PROFILE_NAME_EDIT,
  kProfileLabel = 1544,
  kProfileEdit = 1545,
  kLocationLabel = 1621,
  kLocationList = 1624,
  kLocationStop = 1640,
  kHintIcon = 1015,
  kHelpButton = 9,
};

// Hint lists passed to DispHintControl: the first after each edit (ApplyValidity), the second once
// when the dialog opens (Init).
constexpr int kHintsAfterEdit = 2286, kHintsAtOpen = 2287;
// Characters a profile or file name may hold, leaving one cell of PROFILE_NAME_CCH for the
// terminator. It serves as the edit controls' limit and as the index where names are cut off.
constexpr int kNameChars = PROFILE_NAME_CCH - 1;
// One row height serves the owner-drawn list rows (WM_MEASUREITEM) and the location combo items;
// the icon size also offsets the file-name text in the first column.
constexpr int kRowHeight = 16, kIconSize = 16;
// Buffer size, terminator included, for every cell or location text read back; longer texts are
// cut by Cell.
constexpr int kTextCch = 64;
// Row lParam values. kOnPrinter rows come from the printer's list: they get the icon, go back to
// the available list on Remove and keep their file name fixed. kHandEntry rows are typed in or are
// not on the printer, and only they let the file name and location be edited.
constexpr LPARAM kHandEntry = 0, kOnPrinter = 1;

// Marks a control that has no help topic in the maps below.
constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help context id, ended by 0, 0, handed to Ui_ShowHelp for WM_HELP and
// WM_CONTEXTMENU; the short map has no pairs for the available list and its Add buttons.
constexpr DWORD kFullHelp[] = {1532, 6910, 1533, 6910, 1537, 6915, 1538, 6915, 1534, 6920, 1535, 6925, 1536, 6930,
                               1540, 6935, 1542, 6945, 1543, 6945, 1544, 6950, 1545, 6950, 1621, 6955, 1640, 6955,
                               1624, 6955, 1541, kNone, 1015, kNone, 1016, kNone, 1531, kNone, 0, 0};
constexpr DWORD kShortHelp[] = {1537, 6915, 1538, 6915, 1536, 6930, 1540, 6935, 1542, 6945, 1543, 6945,
                                1544, 6950, 1545, 6950, 1621, 6955, 1640, 6955, 1624, 6955, 1541, kNone,
                                1015, kNone, 1016, kNone, 1531, kNone, 0, 0};
// Controls switched off when the sheet's settings may not be changed; the short template has no
// available list, so its set leaves those controls out.
constexpr int kFullLocked[] = {1532, 1533, 1534, 1535, 1536, 1537, 1538, 1540,
                               1541, 1542, 1543, 1544, 1545, 1621, 1624, 1032};
constexpr int kShortLocked[] = {1536, 1537, 1538, 1540, 1541, 1542, 1543, 1544, 1545, 1621, 1624, 1032};

// The open dialog (one at a time: it is modal).
struct ManageState {
  // Which template is open; IsFull compares it, and the full template alone has the available list
  // and the Add buttons.
  int nTemplate;
  // Created in Init and handed to DoConstraints.
  HWND hTooltip;
  // Whether the location stop icon was clear after the constraints ran; the location list is
  // enabled only when it is.
  BOOL bLocationStopClear;
  // Items in the location combo after FillLocations; choosing a location needs at least two.
  int nLocations;
  int nTab;       // the kind shown: 0 RGB source, 1 simulation, 2 destination
  int nTabs;      // the kinds shown, from the first
  int nKinds;     // the kinds OK stores, from the first
  int nBusy;      // the dialog itself is changing controls: no edit rule runs
  int32_t nEntryLocation;  // the record's location for new entries before the dialog set it
  // Set in Init for each kind whose resident list was absent before Dlg_EnsureResidentProfiles;
  // FreeDialogLists frees only those and leaves lists the sheet held before.
  bool bLoadedResident[PROFILE_KINDS];  // resident lists the dialog loaded itself (and releases)
};
// Reset by value on every WM_INITDIALOG, so nothing carries over from an earlier opening.
ManageState g_Manage;

bool IsFull() { return g_Manage.nTemplate == DLG_TEMPLATE_MANAGE_PROFILES; }
// The page context Init stores in DWLP_USER; null for messages that arrive before WM_INITDIALOG.
PageContext *Context(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }
HWND Item(HWND hDlg, int nId) { return GetDlgItem(hDlg, nId); }
// A control missing from the template is skipped, so the same id lists serve both templates.
void Enable(HWND hDlg, int nId, bool bEnable) {
  if (HWND h = Item(hDlg, nId)) EnableWindow(h, bEnable ? TRUE : FALSE);
}

// ---- list views

int Rows(HWND hList) { return hList ? int(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0)) : 0; }
int Selected(HWND hList) { return hList ? int(SendMessageW(hList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1; }
// The buffer must hold kTextCch characters. The first character is cleared first, so a failed read
// yields an empty text, and the last is forced to a terminator, so a long text ends cut off.
void Cell(HWND hList, int nRow, int nColumn, LPWSTR pszText) {
  pszText[0] = 0;
  LVITEMW item = {};
  item.iSubItem = nColumn;
  item.pszText = pszText;
  item.cchTextMax = kTextCch;
  SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(nRow), reinterpret_cast<LPARAM>(&item));
  pszText[kTextCch - 1] = 0;
}
void SetCell(HWND hList, int nRow, int nColumn, LPCWSTR pszText) {
  LVITEMW item = {};
  item.iSubItem = nColumn;
  item.pszText = const_cast<LPWSTR>(pszText);
  SendMessageW(hList, LVM_SETITEMTEXTW, WPARAM(nRow), reinterpret_cast<LPARAM>(&item));
}
// Answers 0, which equals kHandEntry, when the row can't be read.
LPARAM RowData(HWND hList, int nRow) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nRow;
  return SendMessageW(hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}
// Appends a row of three texts; its index, or -1.
int AppendRow(HWND hList, LPCWSTR pszFile, LPCWSTR pszProfile, LPCWSTR pszLocation, LPARAM nData) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // Appending at the end: the new index is the current row count.
  item.iItem = Rows(hList);
  item.pszText = const_cast<LPWSTR>(pszFile);
  item.lParam = nData;
  // LVM_INSERTITEM sets only the first column's text, so the other two columns are set after the
  // row exists.
  const int nRow = int(SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (nRow < 0) return -1;
  SetCell(hList, nRow, 1, pszProfile);
  SetCell(hList, nRow, 2, pszLocation);
  return nRow;
}
// Other selected rows keep their state, so callers clear the list's selection first to leave this
// row the only one.
void SelectRow(HWND hList, int nRow) {
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(hList, LVM_SETITEMSTATE, WPARAM(nRow), reinterpret_cast<LPARAM>(&item));
  SendMessageW(hList, LVM_ENSUREVISIBLE, WPARAM(nRow), FALSE);
}
// Index -1 applies the state to every row; state 0 under the LVIS_SELECTED mask clears the
// selection. A null list is ignored.
void Deselect(HWND hList) {
  if (!hList) return;
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED;
  SendMessageW(hList, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
}

// The header's bitmap margin, used as padding around texts; 0 when the list has no header.
int HeaderMargin(HWND hList) {
  HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
  return hHeader ? int(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
}
int TextWidth(HWND hList, LPCWSTR pszText) {
  return int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(pszText)));
}

// The three columns, each as wide as its title with the header's margins;
// the titles are not buttons.
void InsertColumns(HWND hList) {
  if (!hList) return;
  // Redraw is switched on again once all three columns exist.
  Dlg_BeginListColumns(hList);
  const int nMargin = HeaderMargin(hList);
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = g_UiTexts.szManageProfileLabels[MANAGE_PROFILE_LABEL_FILE_COLUMN + c];
    // For a 60-pixel title and a 3-pixel margin the column starts 66 pixels wide.
    column.cx = TextWidth(hList, column.pszText) + 2 * nMargin;
    column.iSubItem = c;
    SendMessageW(hList, LVM_INSERTCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&column));
  }
  SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

// The file-name column as wide as its widest text with the row icon, the
// profile-name column as its widest text, each at least 50 pixels and never
// narrower than its title.
void FitColumns(HWND hList) {
  // Only the first two columns are refitted; the location column keeps its width.
  if (!hList) return;
  const int nMargin = HeaderMargin(hList);
  int nWidths[2] = {0, 0};
  for (int i = 0; i < Rows(hList); ++i)
    for (int c = 0; c < 2; ++c) {
      WCHAR szText[kTextCch];
      Cell(hList, i, c, szText);
      const int nWidth = TextWidth(hList, szText);
      if (nWidth > nWidths[c]) nWidths[c] = nWidth;
    }
  // E.g. a widest file name of 80 pixels, a 3-pixel margin and the 16-pixel icon give 99; a widest
  // profile name of 30 gives 33, raised to 50 by the minimum, or to the title width plus margins
  // if that is larger.
  int nColumns[2] = {nWidths[0] + kIconSize + nMargin, nWidths[1] + nMargin};
  for (int c = 0; c < 2; ++c) {
    const int nTitle = TextWidth(hList, g_UiTexts.szManageProfileLabels[MANAGE_PROFILE_LABEL_FILE_COLUMN + c]) +
                       2 * nMargin;
    nColumns[c] = std::max({nColumns[c], 50, nTitle});
    SendMessageW(hList, LVM_SETCOLUMNWIDTH, WPARAM(c), MAKELPARAM(nColumns[c], 0));
  }
}

// ---- the lists of the work area

ProfileList ListOf(const PageWorkArea *pWork, int nList) {
  // A copy of the list's header (entry pointer and count); the entries are shared. A change to the
  // header reaches the work area only through StoreList. Without a work area the list is empty.
  ProfileList list = {};
  if (pWork) memcpy(&list, &pWork->Profiles[nList], sizeof list);
  return list;
}
void StoreList(PageWorkArea *pWork, int nList, const ProfileList &list) {
  if (pWork) memcpy(&pWork->Profiles[nList], &list, sizeof list);
}

// Only the RGB kind uses the RGB colour space; every other kind uses CMYK.
int SpaceOfKind(int nKind) { return nKind == PROFILE_KIND_RGB ? PROFILE_SPACE_RGB : PROFILE_SPACE_CMYK; }

// Two entries match on their download names, compared case-insensitively over at most kNameChars
// characters, and on their location codes; profile names are not compared. The copies are
// terminated so that unterminated names stay in bounds.
bool SameProfile(const ResidentProfileEntry &a, const ResidentProfileEntry &b) {
  WCHAR szA[PROFILE_NAME_CCH], szB[PROFILE_NAME_CCH];
  memcpy(szA, a.szDownloadName, sizeof szA);
  memcpy(szB, b.szDownloadName, sizeof szB);
  szA[kNameChars] = szB[kNameChars] = 0;
  return lstrcmpiW(szA, szB) == 0 && a.dwSrcType == b.dwSrcType;
}
bool ListHas(const ProfileList &list, const ResidentProfileEntry &entry) {
  for (uint32_t i = 0; list.pEntries && i < list.nCount; ++i)
    if (SameProfile(list.pEntries[i], entry)) return true;
  return false;
}

// The working lists: a 12-entry copy of each resident list.
void CreateWorkingLists(PageWorkArea *pWork) {
  // For each kind the old working list is released and replaced by a zero-filled block of
  // PROFILE_BLOCK_ENTRIES entries (LPTR) holding the resident entries, with the count capped at
  // the block size. When the allocation fails, a list with no entries is stored and every user
  // checks pEntries.
  for (int k = 0; k < PROFILE_KINDS; ++k) {
    ProfileList working = ListOf(pWork, PROFILES_WORKING_RGB + k);
    Dlg_FreeProfileList(&working);
    const ProfileList resident = ListOf(pWork, PROFILES_RESIDENT_RGB + k);
    working.pEntries = static_cast<ResidentProfileEntry *>(
        LocalAlloc(LPTR, PROFILE_BLOCK_ENTRIES * sizeof(ResidentProfileEntry)));
    if (working.pEntries && resident.pEntries) {
      working.nCount = resident.nCount < PROFILE_BLOCK_ENTRIES ? resident.nCount : PROFILE_BLOCK_ENTRIES;
      memcpy(working.pEntries, resident.pEntries, working.nCount * sizeof(ResidentProfileEntry));
    }
    StoreList(pWork, PROFILES_WORKING_RGB + k, working);
  }
}

void FreeList(PageWorkArea *pWork, int nList) {
  // The header is written back after Dlg_FreeProfileList, so the work area holds whatever it
  // leaves in the header.
  ProfileList list = ListOf(pWork, nList);
  Dlg_FreeProfileList(&list);
  StoreList(pWork, nList, list);
}

// The working and device lists, and the resident lists the dialog loaded.
void FreeDialogLists(PageWorkArea *pWork) {
  // Relies on the working and device list indices forming one contiguous range from
  // PROFILES_WORKING_RGB to PROFILES_DEVICE_DESTINATION.
  for (int nList = PROFILES_WORKING_RGB; nList <= PROFILES_DEVICE_DESTINATION; ++nList) FreeList(pWork, nList);
  for (int k = 0; k < PROFILE_KINDS; ++k)
    if (g_Manage.bLoadedResident[k]) FreeList(pWork, PROFILES_RESIDENT_RGB + k);
}

void LocationText(int32_t nCode, LPWSTR pszText) { Dlg_GetLocationText(nCode, pszText, kTextCch); }

// The code of the location whose display text is pszText (exactly); false
// when no location has it.
bool LocationCode(LPCWSTR pszText, int32_t *pnCode) {
  // The walk ends when Dlg_NthLocationRow answers null. The match is case-sensitive, unlike the
  // case-insensitive one in DriverRowSelected.
  for (int i = 0; const OptionWideTextRow *pRow = Dlg_NthLocationRow(i); ++i) {
    WCHAR szText[49] = {};
    memcpy(szText, pRow->szText, sizeof pRow->szText);
    if (lstrcmpW(szText, pszText) != 0) continue;
    *pnCode = pRow->nValue;
    return true;
  }
  return false;
}

// ---- filling the lists for a tab

void FillLists(HWND hDlg, int nKind) {
  // nBusy keeps the edit notifications from SetDlgItemTextW, and the list changes from the
  // rebuild, from running the edit and selection handlers.
  ++g_Manage.nBusy;
  const PageWorkArea *pWork = Ui_GetPageWorkArea(Context(hDlg));
  const ProfileList working = ListOf(pWork, PROFILES_WORKING_RGB + nKind);
  const ProfileList device = ListOf(pWork, PROFILES_DEVICE_RGB + nKind);
  HWND hAvailable = Item(hDlg, kAvailableList), hDriver = Item(hDlg, kDriverList);
  WCHAR szLocation[kTextCch];
  // Only the full template has the available list. A device entry of another colour space, or one
  // already in the working list, is skipped, so each profile shows in one list at most.
  if (hAvailable && IsFull()) {
    SendMessageW(hAvailable, LVM_DELETEALLITEMS, 0, 0);
    for (uint32_t i = 0; device.pEntries && i < device.nCount; ++i) {
      const ResidentProfileEntry entry = device.pEntries[i];
      if (entry.nColorSpace != SpaceOfKind(nKind) || ListHas(working, entry)) continue;
      LocationText(entry.dwSrcType, szLocation);
      AppendRow(hAvailable, entry.szDownloadName, entry.szProfileName, szLocation, kOnPrinter);
    }
    FitColumns(hAvailable);
  }
  if (hDriver) {
    SendMessageW(hDriver, LVM_DELETEALLITEMS, 0, 0);
    for (uint32_t i = 0; working.pEntries && i < working.nCount; ++i) {
      ResidentProfileEntry entry = working.pEntries[i];
      // Names are cut to kNameChars, the length the edits accept.
      entry.szDownloadName[kNameChars] = entry.szProfileName[kNameChars] = 0;
      LocationText(entry.dwSrcType, szLocation);
      AppendRow(hDriver, entry.szDownloadName, entry.szProfileName, szLocation,
                IsFull() && ListHas(device, entry) ? kOnPrinter : kHandEntry);
    }
    FitColumns(hDriver);
  }
  // No row is selected after a rebuild, so the edit area is emptied.
  SetDlgItemTextW(hDlg, kFileEdit, u"");
  SetDlgItemTextW(hDlg, kProfileEdit, u"");
  --g_Manage.nBusy;
}

// The driver list's rows into the tab's working list, each with the colour
// space of the kind. A row whose location text names no location of the
// model keeps the code its entry had (the model may not know a location an
// earlier driver stored).
void StoreDriverRows(HWND hDlg, int nKind) {
  // The rows replace the working entries in display order, so the order the user sees is the order
  // stored; rows past the block size are dropped. Nothing is stored when the working list has no
  // block.
  PageWorkArea *pWork = Ui_GetPageWorkArea(Context(hDlg));
  ProfileList working = ListOf(pWork, PROFILES_WORKING_RGB + nKind);
  HWND hDriver = Item(hDlg, kDriverList);
  if (!working.pEntries || !hDriver) return;
  ResidentProfileEntry rows[PROFILE_BLOCK_ENTRIES] = {};
  const int nRows = Rows(hDriver) < PROFILE_BLOCK_ENTRIES ? Rows(hDriver) : PROFILE_BLOCK_ENTRIES;
  for (int i = 0; i < nRows; ++i) {
    WCHAR szFile[kTextCch], szProfile[kTextCch], szLocation[kTextCch];
    Cell(hDriver, i, 0, szFile);
    Cell(hDriver, i, 1, szProfile);
    Cell(hDriver, i, 2, szLocation);
    ResidentProfileEntry &entry = rows[i];
    Str_CopyWide(entry.szDownloadName, PROFILE_NAME_CCH, szFile);
    Str_CopyWide(entry.szProfileName, PROFILE_NAME_CCH, szProfile);
    entry.nColorSpace = SpaceOfKind(nKind);
    // Code 0 stands when the text names no location and no earlier entry supplies one.
    int32_t nCode = 0;
    if (!LocationCode(szLocation, &nCode)) {
      // Reuses the code of an earlier entry with the same file name (case-insensitive) for which
      // Dlg_GetLocationText returns 0; other entries are skipped.
      for (uint32_t j = 0; j < working.nCount; ++j) {
        const ResidentProfileEntry &old = working.pEntries[j];
        WCHAR szOld[kTextCch];
        if (lstrcmpiW(old.szDownloadName, entry.szDownloadName) != 0 || Dlg_GetLocationText(old.dwSrcType, szOld, kTextCch))
          continue;
        nCode = old.dwSrcType;
        break;
      }
    }
    entry.dwSrcType = nCode;
  }
  // The block is cleared and overwritten in full, so entries past nRows are zero.
  memset(working.pEntries, 0, PROFILE_BLOCK_ENTRIES * sizeof(ResidentProfileEntry));
  memcpy(working.pEntries, rows, sizeof rows);
  working.nCount = uint32_t(nRows);
  StoreList(pWork, PROFILES_WORKING_RGB + nKind, working);
}

// ---- enabled states and validity

bool EditAreaValid(HWND hDlg) {
  // With no driver row selected there is nothing to check. Otherwise the file-name edit must be
  // non-empty and Ui_IsProfileNameUnique must agree; the edits are checked, not the row's cells.
  if (Selected(Item(hDlg, kDriverList)) < 0) return true;
  return GetWindowTextLengthW(Item(hDlg, kFileEdit)) > 0 && Ui_IsProfileNameUnique(hDlg);
}

// Runs last wherever it is called, so a read-only sheet overrides every enabled state set before.
void LockWhenReadOnly(HWND hDlg) {
  if (Ui_CanChangeDocSettings(Context(hDlg))) return;
  if (IsFull())
    for (int nId : kFullLocked) Enable(hDlg, nId, false);
  else
    for (int nId : kShortLocked) Enable(hDlg, nId, false);
}

// Button states from the row counts and the selection, capped at PROFILE_LIST_MAX driver rows.
void UpdateEnabled(HWND hDlg) {
  HWND hAvailable = IsFull() ? Item(hDlg, kAvailableList) : nullptr, hDriver = Item(hDlg, kDriverList);
  const int nDriver = Rows(hDriver), nAvailable = Rows(hAvailable);
  const int nDriverRow = Selected(hDriver);
  Enable(hDlg, kAdd, Selected(hAvailable) >= 0 && nDriver < PROFILE_LIST_MAX);
  Enable(hDlg, kNew, nDriver < PROFILE_LIST_MAX);
  // Add All only when every available row fits: with a limit of 10 and 7 driver rows, 3 available
  // rows enable it and 4 do not.
  Enable(hDlg, kAddAll, nAvailable > 0 && nAvailable + nDriver <= PROFILE_LIST_MAX);
  for (int nId : {kRemove, kProfileLabel, kProfileEdit}) Enable(hDlg, nId, nDriverRow >= 0);
  // File name and location follow the selected row's kind; the location also needs a clear stop
  // icon and at least two locations to choose from.
  const bool bHandEntry = nDriverRow >= 0 && RowData(hDriver, nDriverRow) == kHandEntry;
  for (int nId : {kFileLabel, kFileEdit}) Enable(hDlg, nId, bHandEntry);
  const bool bLocation = bHandEntry && g_Manage.bLocationStopClear && g_Manage.nLocations >= 2;
  for (int nId : {kLocationLabel, kLocationList}) Enable(hDlg, nId, bLocation);
  LockWhenReadOnly(hDlg);
}

// The dialog's hints; the area has no list of its own, so a hint that no
// longer applies is cleared rather than left standing.
void ShowHints(HWND hDlg, int nHintsId) {
  // DispHintControl answering 0 means it showed nothing.
  if (!DispHintControl(hDlg, Context(hDlg), nHintsId)) SetDlgItemTextW(hDlg, IDC_HINT_TEXT, u"");
}

// After an edit: everything but the edit area follows the entry's validity.
void ApplyValidity(HWND hDlg) {
  // An invalid entry disables everything outside the edit area, OK and the tabs included, until it
  // is corrected; a valid one gets the normal states back from UpdateEnabled.
  const bool bValid = EditAreaValid(hDlg);
  const int *pFirst = nullptr;
  static constexpr int kFullFollow[] = {kAdd, kAddAll, kRemove, kNew, IDOK, kAvailableList, kDriverList, kTabs};
  static constexpr int kShortFollow[] = {kRemove, kNew, IDOK, kDriverList, kTabs};
  size_t nCount = 0;
  if (IsFull()) pFirst = kFullFollow, nCount = std::size(kFullFollow);
  else pFirst = kShortFollow, nCount = std::size(kShortFollow);
  for (size_t i = 0; i < nCount; ++i) Enable(hDlg, pFirst[i], bValid);
  if (bValid) UpdateEnabled(hDlg);
  else LockWhenReadOnly(hDlg);
  ShowHints(hDlg, kHintsAfterEdit);
}

// ---- the location list

int LocationItemOfCode(HWND hDlg, int32_t nCode) {
  // Answers -1 when no item has the code; CB_SETCURSEL with -1 leaves the combo with no selection.
  HWND hList = Item(hDlg, kLocationList);
  const int nItems = hList ? int(SendMessageW(hList, CB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < nItems; ++i)
    if (int32_t(SendMessageW(hList, CB_GETITEMDATA, WPARAM(i), 0)) == nCode) return i;
  return -1;
}

// Item data is set on the index CB_ADDSTRING returns, so it stays right even if the combo sorts
// its items.
void FillLocations(HWND hDlg, int32_t nSelectedCode) {
  HWND hList = Item(hDlg, kLocationList);
  if (!hList) return;
  SendMessageW(hList, CB_RESETCONTENT, 0, 0);
  for (int i = 0; const OptionWideTextRow *pRow = Dlg_NthLocationRow(i); ++i) {
    WCHAR szText[49] = {};
    memcpy(szText, pRow->szText, sizeof pRow->szText);
    const int nItem = int(SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText)));
    if (nItem >= 0) SendMessageW(hList, CB_SETITEMDATA, WPARAM(nItem), LPARAM(pRow->nValue));
  }
  SendMessageW(hList, CB_SETITEMHEIGHT, 0, kRowHeight);
  g_Manage.nLocations = int(SendMessageW(hList, CB_GETCOUNT, 0, 0));
  SendMessageW(hList, CB_SETCURSEL, WPARAM(LocationItemOfCode(hDlg, nSelectedCode)), 0);
}

// ---- actions

void DriverRowSelected(HWND hDlg, int nRow) {
  // The edits are filled under nBusy so their EN_CHANGE doesn't write the texts back into the row.
  HWND hDriver = Item(hDlg, kDriverList);
  WCHAR szFile[kTextCch], szProfile[kTextCch], szLocation[kTextCch];
  Cell(hDriver, nRow, 0, szFile);
  Cell(hDriver, nRow, 1, szProfile);
  Cell(hDriver, nRow, 2, szLocation);
  ++g_Manage.nBusy;
  SetDlgItemTextW(hDlg, kFileEdit, szFile);
  SetDlgItemTextW(hDlg, kProfileEdit, szProfile);
  --g_Manage.nBusy;
  HWND hList = Item(hDlg, kLocationList);
  int nItem = -1;
  const int nItems = hList ? int(SendMessageW(hList, CB_GETCOUNT, 0, 0)) : 0;
  // The location is found by its text, case-insensitively; an item whose text doesn't fit the
  // buffer is compared as empty.
  for (int i = 0; i < nItems && nItem < 0; ++i) {
    WCHAR szItem[kTextCch] = {};
    if (SendMessageW(hList, CB_GETLBTEXTLEN, WPARAM(i), 0) < kTextCch)
      SendMessageW(hList, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(szItem));
    if (lstrcmpiW(szItem, szLocation) == 0) nItem = i;
  }
  // A text no item matches falls back to the item of code 0, or to no selection.
  if (nItem < 0) nItem = LocationItemOfCode(hDlg, 0);
  SendMessageW(hList, CB_SETCURSEL, WPARAM(nItem), 0);
  UpdateEnabled(hDlg);
}

// After a removal the row at the same index is selected, or the last row: removing index 2 of 3
// rows selects index 1. An empty list sends focus to OK; WM_NEXTDLGCTL with TRUE takes the window
// handle itself.
void FocusRowOrOk(HWND hDlg, HWND hList, int nRow) {
  const int nRows = Rows(hList);
  if (nRows > 0) {
    SelectRow(hList, nRow < nRows ? nRow : nRows - 1);
    SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hList), TRUE);
  } else {
    SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(hDlg, IDOK)), TRUE);
  }
}

// Moves a row to the end of another list as a profile on the printer; its
// new index, or -1.
int MoveRow(HWND hFrom, int nRow, HWND hTo) {
  WCHAR szTexts[3][kTextCch];
  for (int c = 0; c < 3; ++c) Cell(hFrom, nRow, c, szTexts[c]);
  SendMessageW(hFrom, LVM_DELETEITEM, WPARAM(nRow), 0);
  return AppendRow(hTo, szTexts[0], szTexts[1], szTexts[2], kOnPrinter);
}

void AddSelected(HWND hDlg) {
  HWND hAvailable = Item(hDlg, kAvailableList), hDriver = Item(hDlg, kDriverList);
  // The driver selection is cleared so the added row becomes its only selection; selecting it
  // fills the edit area through DriverRowSelected.
  Deselect(hDriver);
  const int nRow = Selected(hAvailable);
  if (nRow >= 0 && Rows(hDriver) < PROFILE_LIST_MAX) {
    const int nAdded = MoveRow(hAvailable, nRow, hDriver);
    if (nAdded >= 0) SelectRow(hDriver, nAdded);
    FitColumns(hDriver);
    FocusRowOrOk(hDlg, hAvailable, nRow);
  }
  UpdateEnabled(hDlg);
}

void AddAll(HWND hDlg) {
  HWND hAvailable = Item(hDlg, kAvailableList), hDriver = Item(hDlg, kDriverList);
  Deselect(hDriver);
  // No limit is checked here: UpdateEnabled enables Add All only when every row fits. Redraw stays
  // off while the rows move and both lists are repainted after.
  SendMessageW(hAvailable, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hDriver, WM_SETREDRAW, FALSE, 0);
  while (Rows(hAvailable) > 0) MoveRow(hAvailable, 0, hDriver);
  SendMessageW(hAvailable, WM_SETREDRAW, TRUE, 0);
  SendMessageW(hDriver, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hAvailable, nullptr, TRUE);
  InvalidateRect(hDriver, nullptr, TRUE);
  FitColumns(hDriver);
  UpdateEnabled(hDlg);
}

// The confirmation shows the edits' texts, which DriverRowSelected filled from the selected row.
// Nothing happens on No or with no row selected.
void RemoveSelected(HWND hDlg) {
  HWND hAvailable = IsFull() ? Item(hDlg, kAvailableList) : nullptr, hDriver = Item(hDlg, kDriverList);
  Deselect(hAvailable);
  const int nRow = Selected(hDriver);
  if (nRow < 0) return;
  WCHAR szFile[kTextCch] = {}, szProfile[kTextCch] = {};
  GetDlgItemTextW(hDlg, kFileEdit, szFile, kTextCch);
  GetDlgItemTextW(hDlg, kProfileEdit, szProfile, kTextCch);
  if (Ui_MessageBoxStrText(hDlg, 5, 6, 325, MB_YESNO | MB_ICONQUESTION, szFile, szProfile) != IDYES) return;
  // A profile on the printer goes back to what the printer offers.
  if (RowData(hDriver, nRow) == kOnPrinter && hAvailable) {
    const int nBack = MoveRow(hDriver, nRow, hAvailable);
    if (nBack >= 0) SelectRow(hAvailable, nBack);
    FitColumns(hAvailable);
  } else {
    SendMessageW(hDriver, LVM_DELETEITEM, WPARAM(nRow), 0);
  }
  // Cleared under nBusy so the emptied edits don't write back into whatever row is selected next.
  ++g_Manage.nBusy;
  SetDlgItemTextW(hDlg, kFileEdit, u"");
  SetDlgItemTextW(hDlg, kProfileEdit, u"");
  --g_Manage.nBusy;
  FocusRowOrOk(hDlg, hDriver, nRow);
  UpdateEnabled(hDlg);
}

// A new row starts with empty names at the record's location, which Init set to the built-in
// default. The empty file name makes the entry invalid, so ApplyValidity locks the rest of the
// dialog until a name is typed; focus goes to the file edit.
void NewEntry(HWND hDlg) {
  HWND hDriver = Item(hDlg, kDriverList);
  Deselect(IsFull() ? Item(hDlg, kAvailableList) : nullptr);
  if (Rows(hDriver) >= PROFILE_LIST_MAX) return;
  const OEMDEV *pRec = Ui_GetOemDev(Context(hDlg));
  const int32_t nCode = pRec ? pRec->dwProfSrcType : 0;
  SendDlgItemMessageW(hDlg, kLocationList, CB_SETCURSEL, WPARAM(LocationItemOfCode(hDlg, nCode)), 0);
  WCHAR szLocation[kTextCch];
  LocationText(nCode, szLocation);
  // The driver selection is cleared so the new row becomes its only selection, and its selection
  // fills the edit area with the row's empty texts.
  Deselect(hDriver);
  const int nRow = AppendRow(hDriver, u"", u"", szLocation, kHandEntry);
  if (nRow >= 0) SelectRow(hDriver, nRow);
  ApplyValidity(hDlg);
  SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(hDlg, kFileEdit)), TRUE);
}

// An edit of the selected entry: the edit's text (or the location's) into
// its row, then the validity.
void EditChanged(HWND hDlg, int nColumn) {
  // Column 2 takes the text of the chosen location's code; columns 0 and 1 take the edit text cut
  // to kNameChars. Only the name columns are refitted.
  Deselect(IsFull() ? Item(hDlg, kAvailableList) : nullptr);
  HWND hDriver = Item(hDlg, kDriverList);
  const int nRow = Selected(hDriver);
  if (nRow >= 0) {
    WCHAR szText[kTextCch] = {};
    if (nColumn == 2) {
      const LRESULT nItem = SendDlgItemMessageW(hDlg, kLocationList, CB_GETCURSEL, 0, 0);
      if (nItem >= 0)
        LocationText(int32_t(SendDlgItemMessageW(hDlg, kLocationList, CB_GETITEMDATA, WPARAM(nItem), 0)), szText);
    } else {
      GetDlgItemTextW(hDlg, nColumn == 0 ? kFileEdit : kProfileEdit, szText, kNameChars + 1);
    }
    SetCell(hDriver, nRow, nColumn, szText);
    if (nColumn != 2) FitColumns(hDriver);
  }
  ApplyValidity(hDlg);
}

// The shown tab's rows go into its working list first; other tabs were stored on TCN_SELCHANGING.
// Each stored kind's working block is copied whole into its resident list, allocated if missing,
// then saved with Dlg_SaveResidentProfiles; the short template stores the first two kinds only.
void StoreAndSave(HWND hDlg) {
  StoreDriverRows(hDlg, g_Manage.nTab);
  PageContext *pPage = Context(hDlg);
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  if (!pWork) return;
  const HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  for (int k = 0; k < g_Manage.nKinds; ++k) {
    const ProfileList working = ListOf(pWork, PROFILES_WORKING_RGB + k);
    ProfileList resident = ListOf(pWork, PROFILES_RESIDENT_RGB + k);
    if (!resident.pEntries)
      resident.pEntries = static_cast<ResidentProfileEntry *>(
          LocalAlloc(LPTR, PROFILE_BLOCK_ENTRIES * sizeof(ResidentProfileEntry)));
    if (!resident.pEntries || !working.pEntries) continue;
    memcpy(resident.pEntries, working.pEntries, PROFILE_BLOCK_ENTRIES * sizeof(ResidentProfileEntry));
    resident.nCount = working.nCount;
    StoreList(pWork, PROFILES_RESIDENT_RGB + k, resident);
    Dlg_SaveResidentProfiles(k, hPrinter, resident.pEntries, resident.nCount);
  }
}

// ---- painting

void DrawRow(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  if (!pDis) return;
  HWND hList = pDis->hwndItem;
  const bool bFocus = (pDis->itemState & ODS_FOCUS) && GetFocus() == hList;
  // itemID -1 is the empty list: only its focus rectangle is drawn.
  if (int(pDis->itemID) == -1) {
    if (bFocus) DrawFocusRect(pDis->hDC, &pDis->rcItem);
    return;
  }
  const bool bEnabled = IsWindowEnabled(hList), bSelected = (pDis->itemState & ODS_SELECTED) != 0;
  // Selected rows take the highlight colour while the list is enabled; disabled lists take the
  // inactive and button-face colours.
  const int nBack = bSelected ? (bEnabled ? COLOR_HIGHLIGHT : COLOR_INACTIVECAPTION) : (bEnabled ? COLOR_WINDOW : COLOR_BTNFACE);
  FillRect(pDis->hDC, &pDis->rcItem, GetSysColorBrush(nBack));
  const RECT &row = pDis->rcItem;
  // Every available-list row is on the printer; driver rows show the icon only when flagged so.
  if (pDis->CtlID == UINT(kAvailableList) || pDis->itemData == ULONG_PTR(kOnPrinter)) {
    const int nTop = row.top + (row.bottom - row.top - kIconSize) / 2;
    Hint_PaintMasked(pDis->hDC, RECT{row.left, nTop, row.left + kIconSize, nTop + kIconSize}, 188, 189);
  }
  HGDIOBJ hOldFont = nullptr;
  if (auto hFont = reinterpret_cast<HFONT>(SendMessageW(hList, WM_GETFONT, 0, 0))) hOldFont = SelectObject(pDis->hDC, hFont);
  SetBkMode(pDis->hDC, TRANSPARENT);
  SetTextColor(pDis->hDC, GetSysColor(!bEnabled ? COLOR_GRAYTEXT : bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // Texts sit a quarter of the horizontal dialog base unit inside their column; the first column
  // also starts after the icon.
  const int nIndent = LOWORD(GetDialogBaseUnits()) / 4;
  int x = row.left;
  for (int c = 0; c < 3; ++c) {
    const int nWidth = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
    RECT text = {(c == 0 ? x + kIconSize : x) + nIndent, row.top, x + nWidth, row.bottom};
    x += nWidth;
    WCHAR szText[kTextCch];
    Cell(hList, int(pDis->itemID), c, szText);
    // A column narrower than its indent draws no text.
    if (text.left < text.right) DrawTextW(pDis->hDC, szText, -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (hOldFont) SelectObject(pDis->hDC, hOldFont);
  if (bFocus) DrawFocusRect(pDis->hDC, &pDis->rcItem);
  (void)hDlg;
}

// ---- messages

INT_PTR Init(HWND hDlg, PageContext *pPage) {
  // Stored first, since the helpers below find the page through Context.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  const int nType = g_pDeviceModel ? g_pDeviceModel->Dlg_ColorSetting : 0;
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_ManageProfile);
  Hint_RecreateStopIconTooltips(hDlg);
  g_Manage.hTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);

  // New entries start at the built-in default location; Cancel puts the
  // record's own back.
  if (OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    g_Manage.nEntryLocation = pRec->dwProfSrcType;
    pRec->dwProfSrcType = g_DefaultOemDev.dwProfSrcType;
  }
  // Runs on the new tooltip window before the location stop icon is read, since the icon's state
  // comes from the constraints.
  DoConstraints(0, hDlg, g_Manage.hTooltip, 0, -1, 0);
  g_Manage.bLocationStopClear = Hint_IsStopIconClear(hDlg, kLocationStop);

  // The kinds: the destination tab only where the model has destination
  // profiles; the short template keeps the first two kinds alone.
  g_Manage.nKinds = IsFull() ? PROFILE_KINDS : PROFILE_KIND_DESTINATION;
  // Two values of Dlg_ColorSetting leave the destination tab out; in the full template the
  // destination kind is still stored on OK, from its working list that no tab changed.
  g_Manage.nTabs = IsFull() && nType != 2 && nType != 5 ? PROFILE_KINDS : PROFILE_KIND_DESTINATION;
  if (HWND hTabs = Item(hDlg, kTabs))
    for (int k = 0; k < g_Manage.nTabs; ++k) {
      TCITEMW item = {};
      item.mask = TCIF_TEXT;
      item.pszText = g_UiTexts.szManageProfileLabels[MANAGE_PROFILE_LABEL_RGB + k];
      SendMessageW(hTabs, TCM_INSERTITEMW, WPARAM(k), reinterpret_cast<LPARAM>(&item));
    }
  if (IsFull()) InsertColumns(Item(hDlg, kAvailableList));
  InsertColumns(Item(hDlg, kDriverList));

  // The sheet's resident lists; a sheet that has not loaded them yet gets
  // them loaded for the dialog, so that OK never stores empty lists over
  // the stored ones.
  for (int k = 0; k < PROFILE_KINDS; ++k) g_Manage.bLoadedResident[k] = !ListOf(pWork, PROFILES_RESIDENT_RGB + k).pEntries;
  Dlg_EnsureResidentProfiles(Ui_GetPrinterHandle(pPage), pWork);
  // The working lists are copied from the resident ones, so they must come after the load; the
  // device lists are fetched before FillLists reads them.
  CreateWorkingLists(pWork);
  if (IsFull()) Dlg_FetchDeviceProfiles(hDlg, pPage);

  SendDlgItemMessageW(hDlg, kFileEdit, EM_LIMITTEXT, kNameChars, 0);
  SendDlgItemMessageW(hDlg, kProfileEdit, EM_LIMITTEXT, kNameChars, 0);
  g_Manage.nTab = 0;
  FillLists(hDlg, 0);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // Selects the record's location, now the default Init set.
  FillLocations(hDlg, pRec ? pRec->dwProfSrcType : 0);
  UpdateEnabled(hDlg);
  ShowHints(hDlg, kHintsAtOpen);
  return TRUE;
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  PageContext *pPage = Context(hDlg);
  switch (nId) {
    case kFileEdit:
    case kProfileEdit:
      // Notifications caused by the dialog's own SetDlgItemTextW calls are dropped.
      if (g_Manage.nBusy) return TRUE;
      // EN_UPDATE arrives before the new text is shown and runs the edit rule; EN_CHANGE after it
      // and copies the text into the row.
      if (nCode == EN_UPDATE) Ui_ValidateEditOnChange(hDlg, pPage, nId, 0, 0, 0, kNameChars);
      else if (nCode == EN_CHANGE) EditChanged(hDlg, nId == kFileEdit ? 0 : 1);
      return TRUE;
    case kLocationList:
      if (nCode == CBN_SELENDOK) EditChanged(hDlg, 2);
      return TRUE;
    default:
      break;
  }
  // Only button clicks reach the second switch.
  if (nCode != BN_CLICKED) return FALSE;
  switch (nId) {
    case kAdd:
      AddSelected(hDlg);
      return TRUE;
    case kAddAll:
      AddAll(hDlg);
      return TRUE;
    case kRemove:
      RemoveSelected(hDlg);
      return TRUE;
    case kNew:
      NewEntry(hDlg);
      return TRUE;
    case IDOK:
      // While the entry is invalid OK stays disabled; a click that still arrives, such as from
      // Enter, is ignored.
      if (!EditAreaValid(hDlg)) return TRUE;  // as its disabled button: the entry is corrected first
      StoreAndSave(hDlg);
      EndDialog(hDlg, 1);
      return TRUE;
    case IDCANCEL:
      // Cancel puts the record's location back; the resident lists were never touched, so the
      // working lists are simply dropped on destroy.
      if (OEMDEV *pRec = Ui_GetOemDev(pPage)) pRec->dwProfSrcType = g_Manage.nEntryLocation;
      EndDialog(hDlg, 2);
      return TRUE;
    case kHelpButton:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, 6900);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR Notify(HWND hDlg, const NMHDR *pHdr) {
  if (!pHdr) return FALSE;
  if (pHdr->idFrom == UINT_PTR(kTabs)) {
    // A DWLP_MSGRESULT of TRUE refuses the tab change. An accepted change stores the shown rows
    // first, since FillLists rebuilds the lists from the working lists.
    if (pHdr->code == TCN_SELCHANGING) {
      // An invalid entry must be corrected before another kind is shown.
      const BOOL bRefuse = EditAreaValid(hDlg) ? FALSE : TRUE;
      if (!bRefuse) StoreDriverRows(hDlg, g_Manage.nTab);
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, bRefuse);
      return TRUE;
    }
    if (pHdr->code == TCN_SELCHANGE) {
      const int nTab = int(SendMessageW(pHdr->hwndFrom, TCM_GETCURSEL, 0, 0));
      // An index outside the shown tabs falls back to the first.
      g_Manage.nTab = nTab >= 0 && nTab < g_Manage.nTabs ? nTab : 0;
      FillLists(hDlg, g_Manage.nTab);
      SetFocus(hDlg);
      UpdateEnabled(hDlg);
      return TRUE;
    }
    return FALSE;
  }
  // Rebuilds under nBusy don't count as user selections.
  if (pHdr->code != LVN_ITEMCHANGED || g_Manage.nBusy) return FALSE;
  const auto *pChange = reinterpret_cast<const NMLISTVIEW *>(pHdr);
  // Only a row turning selected counts, not one losing its selection.
  const bool bNowSelected = (pChange->uNewState & LVIS_SELECTED) && !(pChange->uOldState & LVIS_SELECTED);
  if (pHdr->idFrom == UINT_PTR(kDriverList) && bNowSelected) DriverRowSelected(hDlg, pChange->iItem);
  else if (pHdr->idFrom == UINT_PTR(kAvailableList)) UpdateEnabled(hDlg);
  return TRUE;
}

BOOL ShowHelpMap(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  const DWORD *pMap = IsFull() ? kFullHelp : kShortHelp;
  // WM_HELP uses the control from HELPINFO; WM_CONTEXTMENU the window in wParam. The message is
  // always reported as handled.
  if (uMsg == WM_HELP && lParam)
    Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                reinterpret_cast<ULONG_PTR>(pMap));
  else if (uMsg == WM_CONTEXTMENU)
    Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pMap));
  return TRUE;
}

INT_PTR ManageProc(int nTemplate, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // A device hook that handles the message decides its result alone.
  if (Page_RunDeviceHook(nTemplate, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  // Every other message also passes through the combo hook, whose result is not used.
  Ui_ComboHookProc(hDlg, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      g_Manage = ManageState{};
      g_Manage.nTemplate = nTemplate;
      return Init(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_COMMAND:
      return Command(hDlg, wParam);
    case WM_NOTIFY:
      return Notify(hDlg, reinterpret_cast<const NMHDR *>(lParam));
    case WM_MEASUREITEM:
      if (auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
          pMis && (wParam == WPARAM(kAvailableList) || wParam == WPARAM(kDriverList))) {
        pMis->itemHeight = kRowHeight;
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      if (wParam == WPARAM(kHintIcon)) Hint_DrawHintIcon(hDlg, pDis);
      else if (wParam == WPARAM(kAvailableList) || wParam == WPARAM(kDriverList)) DrawRow(hDlg, pDis);
      else if (wParam == WPARAM(kLocationStop)) ReqDrawStopInfoIconExp(hDlg, kLocationStop, pDis);
      else return FALSE;
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      return ShowHelpMap(uMsg, wParam, lParam);
    case WM_DESTROY:
      // Runs after OK and Cancel alike; OK has already copied the working lists into the resident
      // ones.
      FreeDialogLists(Ui_GetPageWorkArea(Context(hDlg)));
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// The full template: available list, Add buttons and up to three kinds.
INT_PTR CALLBACK Dlg_ManageProfileProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ManageProc(DLG_TEMPLATE_MANAGE_PROFILES, hDlg, uMsg, wParam, lParam);
}

// The short template: the driver list and the first two kinds.
INT_PTR CALLBACK Dlg_ManageProfileShortProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ManageProc(DLG_TEMPLATE_MANAGE_PROFILES_SHORT, hDlg, uMsg, wParam, lParam);
}
