// The Overlay Information dialog: the sheet's form list with its texts and
// the selected form's information, Import and Delete of form files, Delete
// of device forms, and the pages and placement choices with Default, OK and
// Cancel.
#include "overlay/overlay_info.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <win/commctrl.h>
#include <win/strsafe.h>
#include <win/winhelp.h>
#include <win/winreg.h>

#include "constraints/engine.h"
#include "default_oemdev.h"
#include "dialog_helpers.h"
#include "dialogs/download_tool.h"
#include "dproc.h"
#include "hints.h"
#include "overlay/form_file_dialog.h"
#include "overlay/form_lists.h"
#include "overlay/manage_forms.h"
#include "page_context.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "ui_state.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

// Control identifiers shared by both templates. Only the device template has kManage, and Get and
// the dialog procedure tell the two templates apart by whether that control exists.
constexpr int kList = 1326, kImport = 1277, kDelete = 1278, kManage = 1143, kDownload = 1210, kInfoLabel = 1435,
              kInfo = 1436, kSelectGroup = 2122, kMethodGroup = 2123, kPagesLabel = 1271, kPages = 1272,
              kPlacementLabel = 1274, kPlacement = 1275, kDefault = 1032, kHelp = 9;
// Help context that the Help button (id 9) opens through HELP_CONTEXT.
constexpr int kHelpContext = 4010;
// Capacity, in characters, of the information text that ShowInfo builds and shows in kInfo.
constexpr DWORD kInfoCch = 1024;
// The controls a user without the right to change settings cannot use.
constexpr int kRightsControls[] = {kSelectGroup, kList,     kInfoLabel,      kInfo,      kDelete,  kImport,
                                   kMethodGroup, kPagesLabel, kPages, kPlacementLabel, kPlacement, kDefault};
// Pairs of control id and help id, ended by a 0,0 pair, passed to Ui_ShowHelp for WM_HELP and
// WM_CONTEXTMENU.
const DWORD kHelpMap[] = {kList, 4011, kImport, 4012, kDelete, 4013, kManage, 4014, kDownload, 4015, kInfo, 4016,
                          kPages, 4017, kPlacement, 4018, kDefault, 4019, 0, 0};

// The values kept when the dialog opened, which Cancel puts back (the
// window's user data; DWLP_USER holds the page context, as the constraint
// engine reads it).
struct Block {
  // Copied from the record in InitDialog. The block comes from GlobalAlloc and is freed on
  // WM_DESTROY; if the allocation fails, Cancel has nothing to put back.
  uint8_t nOverlay;
  uint8_t nFormLaying;
};

// A snapshot that Get rebuilds from the window on each message; nothing in it outlives the
// message.
struct Dlg {
  HWND hDlg;
  PageContext *pPage;
  OEMDEV *pRec;
  PageWorkArea *pArea;
  BOOL bDevice;  // template 195
};

// Null before InitDialog stores the block, when its allocation failed, and after WM_DESTROY clears
// it.
Block *BlockOf(HWND hDlg) { return reinterpret_cast<Block *>(GetWindowLongPtrW(hDlg, GWLP_USERDATA)); }

// pRec and pArea are null while DWLP_USER holds no page context, which is the case until
// WM_INITDIALOG stores it.
Dlg Get(HWND hDlg) {
  auto *pPage = reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER));
  return {hDlg, pPage, pPage ? Ui_GetOemDev(pPage) : nullptr, pPage ? Ui_GetPageWorkArea(pPage) : nullptr,
          GetDlgItem(hDlg, kManage) != nullptr};
}

LRESULT Send(HWND hDlg, int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, nId, uMsg, wParam, lParam);
}

// At most one of Files and Devices is non-null for a dialog: the form file list for the plain
// template, the device form list for the device template. Both are null without a work area.
FormFileList *Files(const Dlg &d) { return d.pArea && !d.bDevice ? d.pArea->pFormFiles : nullptr; }
DeviceFormList *Devices(const Dlg &d) { return d.pArea && d.bDevice ? d.pArea->pDeviceForms : nullptr; }

// Sends PSM_CHANGED to the owning sheet when the dialog has a parent, then calls the
// preset-modified hook when one is installed.
void MarkChanged(const Dlg &d) {
  if (HWND hOwner = GetParent(d.hDlg)) SendMessageW(hOwner, PSM_CHANGED, WPARAM(d.hDlg), 0);
  if (g_PageHooks.pfnMarkPresetModified) g_PageHooks.pfnMarkPresetModified(d.hDlg, d.pRec);
}

// The file's name with its extension.
LPCWSTR FileNameOf(LPCWSTR pszPath) {
  // Keeps the position after the last separator. For example, "C:\f\a.ovl" gives "a.ovl", a path
  // without separators comes back whole, and a trailing separator gives an empty string.
  LPCWSTR p = pszPath;
  for (LPCWSTR q = pszPath; *q; ++q)
    if (*q == u'\\' || *q == u'/') p = q + 1;
  return p;
}

// The display text of the storage location row of that value (empty when none).
LPCWSTR LocationText(int nLocation) {
  // The model's location rows end at the first row with an empty key; the first row whose value
  // matches wins.
  if (g_pDeviceModel && g_pDeviceModel->OvlFormLocationList)
    for (const OptionWideTextRow *p = g_pDeviceModel->OvlFormLocationList; p->szKey[0]; ++p)
      if (p->nValue == nLocation) return p->szText;
  return u"";
}

// Converts with the system ANSI code page. Any failure, including a buffer that is too small,
// leaves an empty string. cchOut must be at least 1 because the last character is always forced to
// 0.
void AnsiToWide(LPCSTR psz, LPWSTR pszOut, int cchOut) {
  if (MultiByteToWideChar(CP_ACP, 0, psz, -1, pszOut, cchOut) <= 0) pszOut[0] = 0;
  pszOut[cchOut - 1] = 0;
}

// Gives "file.ext (form name)", or only the file name when the header carries no form name.
void ItemText(const FormFileNode *p, LPWSTR pszText, DWORD cch) {
  FormHeaderInfo info;
  Form_GetHeaderInfo(p->Header, &info);
  if (info.szName[0]) StringCchPrintfW(pszText, cch, u"%s (%s)", FileNameOf(p->pszPath), info.szName);
  else StringCchCopyW(pszText, cch, FileNameOf(p->pszPath));
}

// Gives "name (comment) location", or "name location" when the comment is empty. An unknown
// location adds an empty text after the space.
void ItemText(const DeviceFormNode *p, LPWSTR pszText, DWORD cch) {
  WCHAR szName[OVL_DEVICE_NAME_CB], szComment[OVL_DEVICE_COMMENT_CB];
  AnsiToWide(p->szName, szName, OVL_DEVICE_NAME_CB);
  AnsiToWide(p->szComment, szComment, OVL_DEVICE_COMMENT_CB);
  if (szComment[0]) StringCchPrintfW(pszText, cch, u"%s (%s) %s", szName, szComment, LocationText(p->nLocation));
  else StringCchPrintfW(pszText, cch, u"%s %s", szName, LocationText(p->nLocation));
}

// The node pointer becomes the item's data. A negative result (the add failed) stores no data and
// is returned as it is.
int AddItem(HWND hDlg, LPCWSTR pszText, void *pNode) {
  const LRESULT n = Send(hDlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText));
  if (n >= 0) Send(hDlg, kList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pNode));
  return int(n);
}

// Clears and rebuilds the list box from the open list; only one of the two loops can find a list.
// Device nodes with bListed clear are skipped, so a list box index need not equal a position in
// the device list. Texts longer than 600 characters are cut by StringCch.
void FillList(const Dlg &d) {
  Send(d.hDlg, kList, LB_RESETCONTENT);
  WCHAR szText[600];
  if (FormFileList *pList = Files(d))
    for (FormFileNode *p = pList->pFirst; p; p = p->pNext) {
      ItemText(p, szText, 600);
      AddItem(d.hDlg, szText, p);
    }
  if (DeviceFormList *pList = Devices(d))
    for (DeviceFormNode *p = pList->pFirst; p; p = p->pNext) {
      if (!p->bListed) continue;
      ItemText(p, szText, 600);
      AddItem(d.hDlg, szText, p);
    }
}

int ItemCount(HWND hDlg) { return int(Send(hDlg, kList, LB_GETCOUNT)); }
// Null for an index the list box rejects with LB_ERR.
void *ItemNode(HWND hDlg, int n) {
  const LRESULT data = Send(hDlg, kList, LB_GETITEMDATA, WPARAM(n));
  return data == LB_ERR ? nullptr : reinterpret_cast<void *>(data);
}
int Selection(HWND hDlg) { return int(Send(hDlg, kList, LB_GETCURSEL)); }
void Select(HWND hDlg, int n) { Send(hDlg, kList, LB_SETCURSEL, WPARAM(n)); }

// Clears the selection first, so a node that is absent or null leaves nothing selected. When a
// node appears twice, the last match stays selected.
void SelectNode(const Dlg &d, const void *pNode) {
  Select(d.hDlg, -1);
  if (!pNode) return;
  for (int i = 0, n = ItemCount(d.hDlg); i < n; ++i)
    if (ItemNode(d.hDlg, i) == pNode) Select(d.hDlg, i);
}

// ---- the information of a form file

// The paper's display name: the first paper row (the custom size aside)
// of the header's width and length, else the custom size's row.
LPCWSTR PaperName(int32_t nWidth, int32_t nLength) {
  // Without a model or a paper table the name is empty. The "UserPaper" row is only remembered and
  // never matched by size. For example, a size that no other row matches returns the UserPaper
  // row's text, or an empty string when the table has no such row.
  if (!g_pDeviceModel || !g_pDeviceModel->PaperSizeList) return u"";
  const PaperSizeRow *pCustom = nullptr;
  for (const PaperSizeRow *p = g_pDeviceModel->PaperSizeList; p->szKey[0]; ++p) {
    if (lstrcmpiA(p->szKey, "UserPaper") == 0) {
      pCustom = p;
      continue;
    }
    if (p->nWidth == nWidth && p->nLength == nLength) return p->szText;
  }
  return pCustom ? pCustom->szText : u"";
}

// Measures the widest info label in the edit control's font and turns that pixel width into dialog
// units for a tab stop, so the values written by Ovl_FormInfoText after each tab line up.
void SetTabStop(HWND hDlg) {
  HWND hEdit = GetDlgItem(hDlg, kInfo);
  HDC hdc = hEdit ? GetDC(hEdit) : nullptr;
  if (!hdc) return;
  // The edit control's font is selected so the measurements match what it draws; the old object is
  // put back before the DC is released.
  HGDIOBJ hOld = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hEdit, WM_GETFONT, 0, 0)));
  int nWidest = 0;
  for (const WCHAR *psz : g_UiTexts.szOvlInfoLabels) {
    SIZE size = {};
    if (GetTextExtentPoint32W(hdc, psz, lstrlenW(psz), &size) && size.cx > nWidest) nWidest = size.cx;
  }
  SelectObject(hdc, hOld);
  ReleaseDC(hEdit, hdc);
  const int nBase = LOWORD(GetDialogBaseUnits());
  // Four dialog units span one base-unit width. For example, a widest label of 120 px with a base
  // width of 8 gives 120*4/8+4 = 64; a zero base falls back to 64.
  int nStop = nBase > 0 ? nWidest * 4 / nBase + 4 : 64;
  // With a single stop, the edit control repeats it at that interval along the line.
  SendMessageW(hEdit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nStop));
}

}  // namespace

// The header is copied into a zeroed local buffer, so a null pHeader is parsed as zeros. A
// non-null pHeader must hold FORM_HEADER_SIZE_V2 bytes, since that many are copied.
void Ovl_FormInfoText(LPCWSTR pszPath, const BYTE *pHeader, LPWSTR pszText, DWORD cchText) {
  BYTE header[FORM_HEADER_SIZE_V2] = {};
  if (pHeader) memcpy(header, pHeader, sizeof header);
  FormHeaderInfo info;
  Form_GetHeaderInfo(header, &info);
  WCHAR szFolder[OVL_PATH_CCH] = {};
  const LPCWSTR pszName = FileNameOf(pszPath);
  // The folder is everything before the last separator. For "C:\f\a.ovl" the name starts at offset
  // 5, so 4 characters, "C:\f", are copied. A name starting at offset 0 or 1 leaves the folder
  // empty.
  if (pszName > pszPath + 1) StringCchCopyNW(szFolder, OVL_PATH_CCH, pszPath, size_t(pszName - pszPath - 1));
  // These are the same seven labels whose widths SetTabStop measured.
  const WCHAR(&l)[7][DISP_STRING_CCH] = g_UiTexts.szOvlInfoLabels;
  // Orientation and color values other than 1 and 2 show as empty text.
  const LPCWSTR pszOrientation = info.nOrientation == 1 ? u"Portrait" : info.nOrientation == 2 ? u"Landscape" : u"";
  const LPCWSTR pszColor = info.nColor == 1 ? u"Grayscale" : info.nColor == 2 ? u"Color" : u"";
  // Three lines (form name, file, folder), a blank line, then paper, orientation, color and
  // resolution, each written as label, tab, value.
  StringCchPrintfW(pszText, cchText,
                   u"%s\t%s\r\n%s\t%s\r\n%s\t%s\r\n\r\n%s\t%s\r\n%s\t%s\r\n%s\t%s\r\n%s\t%u dpi\r\n", l[0],
                   info.szName, l[1], pszName, l[2], szFolder, l[3], PaperName(info.nPaperWidth, info.nPaperLength),
                   l[4], pszOrientation, l[5], pszColor, l[6], unsigned(info.wResolution));
}

namespace {

// The device template has no information pane. Without a selected file, or without a file list,
// the pane is cleared.
void ShowInfo(const Dlg &d) {
  if (d.bDevice) return;
  const auto *p = static_cast<const FormFileNode *>(d.pArea ? d.pArea->pSelectedForm : nullptr);
  if (!p || !Files(d)) {
    SetDlgItemTextW(d.hDlg, kInfo, u"");
    return;
  }
  // The file as it is now: a file that no longer passes the check shows an
  // empty header.
  BYTE header[FORM_HEADER_SIZE_V2];
  // Reads the header from disk again rather than using the node's copy, so the pane shows the
  // file's present state.
  const BOOL bValid = Ovl_ReadFormFileHeader(p->pszPath, header);
  WCHAR szText[kInfoCch];
  Ovl_FormInfoText(p->pszPath, bValid ? header : nullptr, szText, kInfoCch);
  SetDlgItemTextW(d.hDlg, kInfo, szText);
}

// The list and the choices follow the list's emptiness; Delete needs a
// form selected.
void UpdateEnabling(const Dlg &d) {
  // Enabling depends on three things: whether the list has items, whether one is selected, and
  // whether the user may change settings.
  const BOOL bItems = ItemCount(d.hDlg) > 0;
  const BOOL bSelected = Selection(d.hDlg) >= 0;
  const BOOL bRights = Ui_CanChangeDocSettings(d.pPage);
  HWND hFocus = GetFocus();
  for (int nId : {kList, kDelete, kPagesLabel, kPages, kPlacementLabel, kPlacement}) {
    HWND h = GetDlgItem(d.hDlg, nId);
    if (!h) continue;
    const BOOL bEnable = bItems && bRights && (nId != kDelete || bSelected);
    // Focus moves to the next control before the focused one is disabled, so keyboard focus never
    // stays on a disabled window.
    if (!bEnable && h == hFocus) SendMessageW(d.hDlg, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(h, bEnable);
  }
  // Without the right to change settings, the wider set is disabled as well, whatever the list
  // holds; this includes Import and Default.
  if (!bRights)
    for (int nId : kRightsControls) EnableWindow(GetDlgItem(d.hDlg, nId), FALSE);
}

// Repaints the whole dialog after the enabling is updated, so owner-drawn parts are drawn again.
void Refresh(const Dlg &d) {
  UpdateEnabling(d);
  InvalidateRect(d.hDlg, nullptr, TRUE);
}

// Stops at nRows or at the first row with an empty key. Item data points into the global row
// table, so the rows must live as long as the combo box.
void FillOptions(HWND hDlg, int nId, OptionValueRow *pRows, DWORD nRows) {
  Send(hDlg, nId, CB_RESETCONTENT);
  for (DWORD i = 0; i < nRows && pRows[i].szKey[0]; ++i) {
    const LRESULT n = Send(hDlg, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pRows[i].szText));
    if (n >= 0) Send(hDlg, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(&pRows[i]));
  }
}

// Placement is shown only in the plain template; the device template shows the pages choice alone.
void SelectChoices(const Dlg &d) {
  Page_SelectRowValue(d.hDlg, kPages, d.pRec->nOverlay);
  if (!d.bDevice) Page_SelectRowValue(d.hDlg, kPlacement, d.pRec->nFormLaying);
}

// The stored entry of the chosen position; FALSE when it cannot be read or
// the file fails the header check.
BOOL StoredEntryValid(const Dlg &d) {
  const FormFileList *pList = Files(d);
  const int nPos = d.pRec->nFormListPos;
  if (!pList || nPos < 0) return FALSE;
  WCHAR szName[32], szPath[OVL_PATH_CCH + 1] = {};
  StringCchPrintfW(szName, 32, u"Form%d", nPos + 1);
  if (pList->bIni) {
    GetPrivateProfileStringW(pList->szSection, szName, u"", szPath, OVL_PATH_CCH, pList->szIniPath);
  } else {
    if (!pList->hKey) return FALSE;
    DWORD dwType = 0, cb = OVL_PATH_CCH * sizeof(WCHAR);
    if (RegQueryValueExW(pList->hKey, szName, nullptr, &dwType, reinterpret_cast<BYTE *>(szPath), &cb) !=
            ERROR_SUCCESS ||
        dwType != REG_SZ)
      return FALSE;
    // The registry call may fill all OVL_PATH_CCH characters without a terminator. The buffer
    // holds one extra character, so this forced end always fits.
    szPath[OVL_PATH_CCH] = 0;
  }
  BYTE header[FORM_HEADER_SIZE_V2];
  return szPath[0] && Ovl_ReadFormFileHeader(szPath, header);
}

// When the stored entry is invalid, an empty list turns the overlay off at position -1, and any
// other list falls back to position 0. The change is reported only when a value actually changed,
// and the list is saved in every case.
void CheckSelectedEntry(const Dlg &d) {
  FormFileList *pList = Files(d);
  if (!pList) return;
  if (!StoredEntryValid(d)) {
    BOOL bChanged = FALSE;
    if (!pList->pFirst) {
      bChanged = d.pRec->bOverlay != 0 || d.pRec->nFormListPos != -1;
      d.pRec->bOverlay = 0;
      d.pRec->nFormListPos = -1;
    } else {
      bChanged = d.pRec->nFormListPos != 0;
      d.pRec->nFormListPos = 0;
    }
    if (bChanged) MarkChanged(d);
  }
  Ovl_SaveFormFileList(pList);
}

INT_PTR InitDialog(HWND hDlg, PageContext *pPage) {
  // The page context must be stored before Get, because Get reads it back from DWLP_USER.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  const Dlg d = Get(hDlg);
  const int nTemplate = d.bDevice ? DLG_TEMPLATE_OVERLAY_INFO_DEVICE : DLG_TEMPLATE_OVERLAY_INFO;
  Page_InitTextsAndTips(hDlg, pPage, g_DispStr_Dlg_OverlayInfo, nTemplate);
  // Without a record or work area, only the texts are set; Command then ends the dialog with 2 on
  // OK or Cancel.
  if (!d.pRec || !d.pArea) return TRUE;
  // Reset so that Cancel's result reflects only the list changes made in this run.
  d.pArea->bFormsChanged = 0;
  if (auto *pBlock = static_cast<Block *>(GlobalAlloc(GPTR, sizeof(Block)))) {
    *pBlock = {d.pRec->nOverlay, d.pRec->nFormLaying};
    SetWindowLongPtrW(hDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pBlock));
  }
  if (!d.bDevice) {
    SetTabStop(hDlg);
    CheckSelectedEntry(d);
  }
  FillList(d);
  FillOptions(hDlg, kPages, g_Opt_Ovl_Pages, g_OptRows_Ovl_Pages);
  if (!d.bDevice) FillOptions(hDlg, kPlacement, g_Opt_Ovl_Placement, g_OptRows_Ovl_Placement);
  // The selection comes from the work area's selected form, which the caller set from the record's
  // position.
  SelectNode(d, d.pArea->pSelectedForm);
  SelectChoices(d);
  if (d.bDevice) {
    EnableWindow(GetDlgItem(hDlg, kDownload), IsInstalledDLManager());
    // The constraint engine reads the page context from DWLP_USER, so this call depends on it
    // being stored above.
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
  } else {
    ShowInfo(d);
  }
  UpdateEnabling(d);
  return TRUE;
}

// ---- commands

void OnSelect(const Dlg &d) {
  // A change that leaves nothing selected is ignored. Otherwise the node is stored in the work
  // area, where ShowInfo and Delete read it.
  const int n = Selection(d.hDlg);
  if (n < 0) return;
  d.pArea->pSelectedForm = ItemNode(d.hDlg, n);
  ShowInfo(d);
  UpdateEnabling(d);
}

void OnImport(const Dlg &d) {
  FormFileList *pList = Files(d);
  if (!pList) return;
  FormImportRequest import;
  // The request is prepared from the current selection before the file dialog opens.
  Ovl_PrepareImportRequest(&import, d.pPage, d.hDlg, static_cast<const FormFileNode *>(d.pArea->pSelectedForm));
  FormFileRequest &request = import.request;
  if (GetFormFileName(&request)) {
    // Forces an end at the last character of a 260-character path before the path is compared or
    // added.
    request.szPath[259] = 0;
    d.pArea->bFormsChanged = 1;
    FormFileNode *pFound = nullptr;
    // Paths are compared without regard to case, so picking a file that is already listed selects
    // its node instead of adding a duplicate.
    for (FormFileNode *p = pList->pFirst; p && !pFound; p = p->pNext)
      if (lstrcmpiW(p->pszPath, request.szPath) == 0) pFound = p;
    if (!pFound && (pFound = Ovl_AddFormFile(request.szPath, pList)) != nullptr) FillList(d);
    if (pFound) {
      SelectNode(d, pFound);
      // The position stored is the node's list box index.
      d.pRec->nFormListPos = int16_t(Selection(d.hDlg));
      d.pArea->pSelectedForm = pFound;
      ShowInfo(d);
      Ovl_SaveFormFileList(pList);
    }
  }
  // The change is reported and the dialog refreshed even when the file dialog was cancelled.
  MarkChanged(d);
  Refresh(d);
}

void OnDelete(const Dlg &d) {
  const int n = Selection(d.hDlg);
  void *pNode = n >= 0 ? ItemNode(d.hDlg, n) : nullptr;
  // With no selection, or no node data, Delete does nothing.
  if (!pNode) return;
  WCHAR szText1[MAX_PATH] = {}, szText2[MAX_PATH] = {};
  if (!d.bDevice) {
    const auto *p = static_cast<const FormFileNode *>(pNode);
    FormHeaderInfo info;
    Form_GetHeaderInfo(p->Header, &info);
    StringCchCopyW(szText1, MAX_PATH, FileNameOf(p->pszPath));
    StringCchCopyW(szText2, MAX_PATH, info.szName);
  } else {
    const auto *p = static_cast<const DeviceFormNode *>(pNode);
    AnsiToWide(p->szName, szText1, OVL_DEVICE_NAME_CB);
    AnsiToWide(p->szComment, szText2, OVL_DEVICE_COMMENT_CB);
  }
  // The question shows the file name and form name, or the device form's name and comment. Any
  // answer but Yes leaves everything unchanged.
  if (Ui_MessageBoxStrText(d.hDlg, 5, 6, 310, MB_ICONQUESTION | MB_YESNO, szText1, szText2) != IDYES) return;
  d.pArea->bFormsChanged = 1;
  // The list box item and the work area's pointer are dropped before the node is removed from its
  // list.
  if (d.pArea->pSelectedForm == pNode) d.pArea->pSelectedForm = nullptr;
  Send(d.hDlg, kList, LB_DELETESTRING, WPARAM(n));
  if (d.bDevice) {
    Ovl_RemoveDeviceForm(Devices(d), static_cast<DeviceFormNode *>(pNode));
    Ovl_SaveDeviceFormList(Devices(d));
  } else {
    Ovl_RemoveFormFile(Files(d), static_cast<FormFileNode *>(pNode));
    Ovl_SaveFormFileList(Files(d));
  }
  // After the removal the first remaining item is selected. When the list is empty, the device
  // template also clears the PS overlay file name and restores the default source type, and focus
  // moves to Manage or Import.
  if (ItemCount(d.hDlg) > 0) {
    Select(d.hDlg, 0);
    SetFocus(GetDlgItem(d.hDlg, kList));
    d.pArea->pSelectedForm = ItemNode(d.hDlg, 0);
    ShowInfo(d);
  } else {
    if (d.bDevice) {
      memset(d.pRec->szOvlFname_PS, 0, sizeof d.pRec->szOvlFname_PS);
      d.pRec->dwOvlSrcType = g_DefaultOemDev.dwOvlSrcType;
    }
    d.pArea->pSelectedForm = nullptr;
    ShowInfo(d);
    SetFocus(GetDlgItem(d.hDlg, d.bDevice ? kManage : kImport));
  }
  // Becomes -1 when the list is now empty.
  d.pRec->nFormListPos = int16_t(Selection(d.hDlg));
  MarkChanged(d);
  Refresh(d);
}

// The forms listed now, by name and location.
std::vector<std::pair<std::string, int>> ListedForms(const Dlg &d) {
  // Names are copied with strnlen bounded by the field's size, so a name filling the whole field
  // is still read correctly. The copy is taken before the manage dialog rebuilds the nodes.
  std::vector<std::pair<std::string, int>> forms;
  if (const DeviceFormList *pList = Devices(d))
    for (const DeviceFormNode *p = pList->pFirst; p; p = p->pNext)
      if (p->bListed) forms.emplace_back(std::string(p->szName, strnlen(p->szName, sizeof p->szName)), p->nLocation);
  return forms;
}

// The form listed last that was not listed before (names compared without
// regard to case), null when there is none.
void *NewestListedForm(const Dlg &d, const std::vector<std::pair<std::string, int>> &before) {
  void *pNewest = nullptr;
  for (int i = 0, n = ItemCount(d.hDlg); i < n; ++i) {
    void *pNode = ItemNode(d.hDlg, i);
    const auto *p = static_cast<const DeviceFormNode *>(pNode);
    if (!p) continue;
    bool bKnown = false;
    for (const auto &form : before)
      bKnown |= form.second == p->nLocation && lstrcmpiA(form.first.c_str(), p->szName) == 0;
    if (!bKnown) pNewest = pNode;
  }
  return pNewest;
}

// Manage Form File: after OK the list shows the rebuilt device form list,
// which is saved, with the form selected before still selected, else the
// form added last. The stored list changed, so Cancel here ends with 1 as
// well and the page refreshes its own list.
void OnManage(const Dlg &d) {
  const std::vector<std::pair<std::string, int>> before = ListedForms(d);
  // Any result other than 1 leaves the list, the selection and the record as they were.
  if (Ovl_RunManageForms(d.hDlg, d.pPage) != 1) return;
  d.pArea->bFormsChanged = 1;
  FillList(d);
  // Ovl_RunManageForms has already pointed the selected form at its rebuilt node, or at null when
  // that form is gone.
  SelectNode(d, d.pArea->pSelectedForm);
  if (Selection(d.hDlg) < 0) {
    d.pArea->pSelectedForm = NewestListedForm(d, before);
    SelectNode(d, d.pArea->pSelectedForm);
  }
  SelectChoices(d);
  d.pRec->nFormListPos = int16_t(Selection(d.hDlg));
  Ovl_SaveDeviceFormList(Devices(d));
  MarkChanged(d);
  Refresh(d);
}

// The download tool; when it cannot be started, a warning (every backslash
// of the text and the character after it become a line break and a space).
void OnDownload(const Dlg &d) {
  // The two numbers are passed to the warning helper as given.
  if (!Dlg_StartDLManager()) Dlg_WarnDLManagerNotStarted(d.hDlg, 8, 410);
}

// The new value is written to the record before the constraint engine runs, because the engine
// checks the record.
void OnChoice(const Dlg &d, int nId) {
  const OptionValueRow *pRow = Page_SelectedRow(d.hDlg, nId);
  if (!pRow) return;
  auto set = [&](uint8_t n) {
    if (nId == kPages) d.pRec->nOverlay = n;
    else d.pRec->nFormLaying = n;
  };
  const uint8_t nOld = nId == kPages ? d.pRec->nOverlay : d.pRec->nFormLaying;
  set(uint8_t(pRow->nValue));
  const int nResult = DoConstraints(0, d.hDlg, nullptr, WORD(nId), -1, 0);
  // A refusal or a conflict puts the old value back and selects it again in the combo boxes.
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    set(nOld);
    SelectChoices(d);
    return;
  }
  // Only a value that actually differs marks the sheet as changed.
  if (uint8_t(pRow->nValue) != nOld) MarkChanged(d);
}

void OnDefault(const Dlg &d) {
  // In the device template placement is neither compared nor reset.
  const BOOL bChanged = d.pRec->nOverlay != g_DefaultOemDev.nOverlay ||
                        (!d.bDevice && d.pRec->nFormLaying != g_DefaultOemDev.nFormLaying);
  d.pRec->nOverlay = g_DefaultOemDev.nOverlay;
  if (!d.bDevice) d.pRec->nFormLaying = g_DefaultOemDev.nFormLaying;
  SelectChoices(d);
  if (bChanged) MarkChanged(d);
}

void OnOk(const Dlg &d) {
  const OptionValueRow *pPages = Page_SelectedRow(d.hDlg, kPages);
  const OptionValueRow *pPlacement = d.bDevice ? nullptr : Page_SelectedRow(d.hDlg, kPlacement);
  // With no row selected in a combo box that applies, OK is ignored and the dialog stays open.
  if (!pPages || (!d.bDevice && !pPlacement)) return;
  // The position is the list box selection, or -1 when nothing is selected.
  d.pRec->nFormListPos = int16_t(Selection(d.hDlg));
  d.pRec->nOverlay = uint8_t(pPages->nValue);
  if (pPlacement) d.pRec->nFormLaying = uint8_t(pPlacement->nValue);
  EndDialog(d.hDlg, 1);
}

// Cancel puts back the pages and placement chosen here; form-list changes,
// already stored, stay and are reported by a result of 1.
void OnCancel(const Dlg &d) {
  if (const Block *pBlock = BlockOf(d.hDlg)) {
    d.pRec->nOverlay = pBlock->nOverlay;
    d.pRec->nFormLaying = pBlock->nFormLaying;
  }
  // 1 when Import, Delete or Manage changed the form list in this run, else 2.
  EndDialog(d.hDlg, d.pArea->bFormsChanged ? 1 : 2);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
  const Dlg d = Get(hDlg);
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  // Without a record or work area, OK and Cancel end the dialog with 2, and every other command is
  // swallowed.
  if (!d.pRec || !d.pArea) {
    if (nId == IDOK || nId == IDCANCEL) EndDialog(hDlg, 2);
    return TRUE;
  }
  switch (nId) {
    case kList:
      if (nCode == LBN_SELCHANGE) OnSelect(d);
      return TRUE;
    case kImport:
      if (nCode == BN_CLICKED) OnImport(d);
      return TRUE;
    case kDelete:
      if (nCode == BN_CLICKED) OnDelete(d);
      return TRUE;
    case kManage:
      // Manage acts only in the device template.
      if (nCode == BN_CLICKED && d.bDevice) OnManage(d);
      return TRUE;
    case kDownload:
      if (nCode == BN_CLICKED) OnDownload(d);
      return TRUE;
    case kPages:
    case kPlacement:
      if (nCode == CBN_SELENDOK) OnChoice(d, nId);
      return TRUE;
    case kDefault:
      if (nCode == BN_CLICKED) OnDefault(d);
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

}  // namespace

INT_PTR CALLBACK Ovl_OverlayInfoDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The template is chosen the same way Get chooses it. The device hook goes first, and when it
  // reports the message handled, its result is returned as it is.
  const int nTemplate = GetDlgItem(hDlg, kManage) ? DLG_TEMPLATE_OVERLAY_INFO_DEVICE : DLG_TEMPLATE_OVERLAY_INFO;
  INT_PTR nResult = 0;
  if (Page_RunDeviceHook(nTemplate, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  switch (uMsg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_COMMAND:
      return Command(hDlg, wParam);
    // The two option combo boxes are drawn by the page helper; any other owner-drawn control gets
    // the stop icons.
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      if (pDis->CtlID == kPages || pDis->CtlID == kPlacement) {
        Page_DrawListItem(hDlg, pDis);
        return TRUE;
      }
      Hint_DrawStopIcons(hDlg, int(pDis->CtlID), pDis, g_StopIconTable);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (pMis->CtlID != kPages && pMis->CtlID != kPlacement) return FALSE;
      // Both option combo boxes use a fixed item height of 16.
      pMis->itemHeight = 16;
      return TRUE;
    }
    case WM_HELP:
      // A null HELPINFO pointer is ignored.
      if (lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_CONTEXTMENU:
      Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_DESTROY:
      // The user data is cleared before the block is freed, and FALSE lets default processing go
      // on.
      if (Block *pBlock = BlockOf(hDlg)) {
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
        GlobalFree(pBlock);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

int Ovl_HostTemplate(const PROPSHEETPAGEW *pPage, int nOther, int nDefault) {
  // Only a template given as an integer resource equal to nOther selects nOther; a named template
  // or any other id gives nDefault.
  return IS_INTRESOURCE(pPage->pszTemplate) && LOWORD(reinterpret_cast<ULONG_PTR>(pPage->pszTemplate)) == nOther
             ? nOther
             : nDefault;
}

BOOL Ovl_HostSheetPrinter(PageContext *pContext, LPWSTR pszPrinter, LPWSTR pszDriver) {
  HANDLE hPrinter = Ui_GetPrinterHandle(pContext);
  // Needs a work area, a record and a usable printer handle, along with the printer's name and
  // driver name; the name is written into a buffer of MAX_PATH characters.
  return Ui_GetPageWorkArea(pContext) && Ui_GetOemDev(pContext) && hPrinter && hPrinter != INVALID_HANDLE_VALUE &&
         Ui_GetPrinterName(hPrinter, pszPrinter, MAX_PATH) && Ui_GetPrinterDriverName(hPrinter, pszDriver);
}

INT_PTR Ovl_RunOverlayInfoForHost(HWND hOwner, PROPSHEETPAGEW *pPage) {
  if (!pPage) return -1;
  const int nTemplate = Ovl_HostTemplate(pPage, DLG_TEMPLATE_OVERLAY_INFO_DEVICE, DLG_TEMPLATE_OVERLAY_INFO);
  // The PROPSHEETPAGEW pointer is used directly as the page context.
  PageContext *pContext = reinterpret_cast<PageContext *>(pPage);
  WCHAR szPrinter[MAX_PATH] = {}, szDriver[MAX_PATH] = {};
  if (!Ovl_HostSheetPrinter(pContext, szPrinter, szDriver)) return -1;
  PageWorkArea *pArea = Ui_GetPageWorkArea(pContext);
  OEMDEV *pRec = Ui_GetOemDev(pContext);
  const BOOL bDevice = nTemplate == DLG_TEMPLATE_OVERLAY_INFO_DEVICE;
  if (bDevice) {
    pArea->pDeviceForms = Ovl_OpenDeviceFormList(szPrinter, szDriver);
    // The position counts every device node, listed or not. When no node matches, the selected
    // form keeps the value it already held.
    int n = 0;
    for (DeviceFormNode *p = pArea->pDeviceForms ? pArea->pDeviceForms->pFirst : nullptr; p; p = p->pNext, ++n)
      if (n == pRec->nFormListPos) pArea->pSelectedForm = p;
  } else {
    pArea->pFormFiles = Ovl_OpenFormFileList(szPrinter, szDriver);
    // The form file at the stored position becomes the selection.
    pArea->pSelectedForm = Ovl_GetFormFileAt(pArea->pFormFiles, pRec->nFormListPos);
  }
  const INT_PTR r = MyDialogBox(pPage->hInstance, hOwner, nTemplate, Ovl_OverlayInfoDlgProc, LPARAM(pPage));
  if (bDevice) Ovl_CloseDeviceFormList(pArea->pDeviceForms);
  else Ovl_CloseFormFileList(pArea->pFormFiles);
  // After the list is closed, the file list pointer and the selection are cleared.
  pArea->pFormFiles = nullptr;
  pArea->pSelectedForm = nullptr;
  return r;
}
