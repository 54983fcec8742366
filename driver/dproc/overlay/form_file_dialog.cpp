// The form file dialog: the filter, title and flags of the open (import) or
// save (new form) dialog, its starting folder, and the hook that lines the
// form-name field up with the file-type row and carries the form's name.
#include "overlay/form_file_dialog.h"

#include <cstring>

#include <win/commdlg.h>
#include <win/strsafe.h>
#include <win/winhelp.h>

#include "dialog_helpers.h"
#include "dproc.h"
#include "form_file.h"
#include "overlay/form_lists.h"
#include "queries.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

// GetFormFileName copies this text into a zeroed buffer and turns each '|' into a null, giving the
// description and pattern pairs ("Form file(*.WFD)", "*.WFD") the file dialog expects; the
// trailing "||" plus the zero fill supply the closing double null.
constexpr WCHAR kFilter[] = u"Form file(*.WFD)|*.WFD||";
constexpr WCHAR kDefExt[] = u"WFD";
// Control help, by whether the form-name field takes input.
const DWORD kHelpCreate[] = {OVL_FORM_NAME_LABEL, 4101, OVL_FORM_NAME_EDIT, 4101, 0, 0};
// Both tables pair a control ID with a help context and end with 0, 0. The import table is chosen
// when the form-name edit is disabled, which WM_INITDIALOG does for import requests (nMode
// nonzero).
const DWORD kHelpImport[] = {OVL_FORM_NAME_LABEL, 4102, OVL_FORM_NAME_EDIT, 4102, 0, 0};

// This is the request stored in DWLP_USER at WM_INITDIALOG. It is null before that message, or
// when the OPENFILENAMEW carried no lCustData.
FormFileRequest *RequestOf(HWND hDlg) {
  return reinterpret_cast<FormFileRequest *>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// The drive and directory of a path (up to its last backslash, kept).
void FolderOf(LPCWSTR pszPath, LPWSTR pszFolder, DWORD cch) {
  // The output is empty unless a separator or a drive prefix is found. The scan stops at cch - 1
  // characters so the copy below always fits.
  pszFolder[0] = 0;
  int nLast = -1;
  for (int i = 0; pszPath[i] && DWORD(i) < cch - 1; ++i)
    if (pszPath[i] == u'\\' || pszPath[i] == u'/') nLast = i;
  if (nLast < 0) {
    // "C:name": the drive alone.
    if (pszPath[0] && pszPath[1] == u':') StringCchCopyNW(pszFolder, cch, pszPath, 2);
    return;
  }
  // The copy goes through the last separator, so the folder keeps its trailing backslash. Example:
  // "C:\Forms\a.wfd" gives nLast 8 and copies 9 characters, "C:\Forms\"; "a.wfd" leaves the folder
  // empty.
  StringCchCopyNW(pszFolder, cch, pszPath, size_t(nLast) + 1);
}

// A control's left and right edges in the hook's coordinates.
BOOL EdgesIn(HWND hControl, HWND hTo, LONG *pnLeft, LONG *pnRight) {
  RECT r;
  // Only the x coordinates are reported. A missing control or a failed GetWindowRect returns
  // FALSE, and LineUp then moves nothing.
  if (!hControl || !GetWindowRect(hControl, &r)) return FALSE;
  POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(hTo, &pts[0]);
  ScreenToClient(hTo, &pts[1]);
  *pnLeft = pts[0].x;
  *pnRight = pts[1].x;
  return TRUE;
}

// The control keeps its vertical position and height, and the width is clamped to at least 1
// pixel.
void MoveHorizontally(HWND hControl, HWND hParent, LONG nLeft, LONG nWidth) {
  RECT r;
  GetWindowRect(hControl, &r);
  POINT pt = {r.left, r.top};
  ScreenToClient(hParent, &pt);
  SetWindowPos(hControl, nullptr, nLeft, pt.y, nWidth > 0 ? nWidth : 1, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The label under the file-type label, widened by a third of the list's
// width; the field from ten pixels plus a tenth of the list's width right
// of the list's left edge to the list's right edge.
void LineUp(HWND hDlg) {
  // The hook dialog is a child of the Explorer-style file dialog, so its parent owns stc2 (the
  // file-type label) and cmb1 (the file-type list) used as references. Example: a list from x 100
  // to 400 (width 300) widens the label by 100, and the edit then spans from 140 to 400.
  HWND hFileDlg = GetParent(hDlg);
  LONG nLabelLeft, nLabelRight, nListLeft, nListRight;
  if (!hFileDlg || !EdgesIn(GetDlgItem(hFileDlg, stc2), hDlg, &nLabelLeft, &nLabelRight) ||
      !EdgesIn(GetDlgItem(hFileDlg, cmb1), hDlg, &nListLeft, &nListRight))
    return;
  const LONG nListWidth = nListRight - nListLeft;
  if (HWND hLabel = GetDlgItem(hDlg, OVL_FORM_NAME_LABEL))
    MoveHorizontally(hLabel, hDlg, nLabelLeft, nLabelRight - nLabelLeft + nListWidth / 3);
  if (HWND hEdit = GetDlgItem(hDlg, OVL_FORM_NAME_EDIT)) {
    const LONG nLeft = nListLeft + 10 + nListWidth / 10;
    MoveHorizontally(hEdit, hDlg, nLeft, nListRight - nLeft);
  }
}

void CentreOnScreen(HWND hWnd) {
  RECT r;
  GetWindowRect(hWnd, &r);
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
  // The window is made topmost here and clamped to non-negative coordinates. WM_SHOWWINDOW later
  // drops the topmost state and brings it to the foreground, but only for requests without an
  // owner.
  SetWindowPos(hWnd, HWND_TOPMOST, x > 0 ? x : 0, y > 0 ? y : 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// The form name of the file the user selected (import).
void ShowSelectedFormName(HWND hDlg) {
  WCHAR szPath[MAX_PATH] = {};
  const LRESULT n = SendMessageW(GetParent(hDlg), CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(szPath));
  // The result is the required length including the null. Zero, a negative value or more than
  // MAX_PATH means no usable path, and the name field is left unchanged.
  if (n <= 0 || n > MAX_PATH) return;
  szPath[MAX_PATH - 1] = 0;
  BYTE header[FORM_HEADER_SIZE_V2];
  // When the header cannot be read, the name shown for the previous selection stays.
  if (!Ovl_ReadFormFileHeader(szPath, header)) return;
  FormHeaderInfo info;
  Form_GetHeaderInfo(header, &info);
  SetDlgItemTextW(hDlg, OVL_FORM_NAME_EDIT, info.szName);
}

}  // namespace

UINT_PTR CALLBACK Ovl_FormFileHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      const auto *pOfn = reinterpret_cast<const OPENFILENAMEW *>(lParam);
      FormFileRequest *pRequest = pOfn ? reinterpret_cast<FormFileRequest *>(pOfn->lCustData) : nullptr;
      SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pRequest));
      Ui_ApplyDispStrings(hDlg, g_DispStr_Dlg_CreateOvlForm);
      LineUp(hDlg);
      SendDlgItemMessageW(hDlg, OVL_FORM_NAME_EDIT, EM_LIMITTEXT, OVL_FORM_NAME_CCH, 0);
      // In import mode the name comes from the selected file on each CDN_SELCHANGE. In create mode
      // the typed name is copied out at CDN_FILEOK.
      if (pRequest && pRequest->nMode) EnableWindow(GetDlgItem(hDlg, OVL_FORM_NAME_EDIT), FALSE);
      if (pRequest && !pRequest->hwndOwner) CentreOnScreen(GetParent(hDlg));
      return TRUE;
    }
    case WM_SHOWWINDOW: {
      const FormFileRequest *pRequest = RequestOf(hDlg);
      if (wParam && pRequest && !pRequest->hwndOwner) {
        HWND hFileDlg = GetParent(hDlg);
        SetWindowPos(hFileDlg, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetForegroundWindow(hFileDlg);
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      const auto *pNotify = reinterpret_cast<const NMHDR *>(lParam);
      FormFileRequest *pRequest = RequestOf(hDlg);
      if (!pNotify || !pRequest) return FALSE;
      if (pNotify->code == CDN_SELCHANGE && pRequest->nMode) {
        ShowSelectedFormName(hDlg);
      } else if (pNotify->code == CDN_FILEOK && !pRequest->nMode) {
        WCHAR szName[64] = {};
        GetDlgItemTextW(hDlg, OVL_FORM_NAME_EDIT, szName, 64);
        // The whole zeroed 64-character buffer is copied, so szFormName gets the text and the zero
        // fill after it. A message result of 0 lets the dialog accept the file.
        memcpy(pRequest->szFormName, szName, sizeof szName);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
      }
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: {
      const BOOL bEnabled = IsWindowEnabled(GetDlgItem(hDlg, OVL_FORM_NAME_EDIT));
      // The map follows the edit's enabled state, which is set from the request's mode.
      const auto dwMap = reinterpret_cast<ULONG_PTR>(bEnabled ? kHelpCreate : kHelpImport);
      if (uMsg == WM_HELP) {
        if (lParam)
          Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP, dwMap);
      } else {
        Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, dwMap);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL GetFormFileName(FormFileRequest *pRequest) {
  Ui_EnsureUiLoaded();
  if (!pRequest) return 0;
  // The path is terminated at its 260th character before the dialog uses it as lpstrFile with
  // nMaxFile 260.
  pRequest->szPath[259] = 0;
  const BOOL bImport = pRequest->nMode != 0;

  WCHAR szFilter[MAX_PATH] = {};
  StringCchCopyW(szFilter, MAX_PATH, kFilter);
  for (WCHAR &c : szFilter)
    if (c == u'|') c = 0;

  WCHAR szFolder[OVL_PATH_CCH] = {};
  // A path already in the request starts the dialog in that file's folder. Otherwise the folder
  // stored for this company, printer and driver is used.
  if (pRequest->szPath[0]) FolderOf(pRequest->szPath, szFolder, OVL_PATH_CCH);
  else Ovl_GetFormInitialDir(pRequest->pszCompany, pRequest->pszPrinter, pRequest->pszDriver, szFolder);

  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  const BOOL bNt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;

  OPENFILENAMEW ofn;
  memset(&ofn, 0, sizeof ofn);
  // Systems older than Windows 2000 know only the shorter structure.
  ofn.lStructSize = bNt && version.dwMajorVersion >= 5 ? sizeof(OPENFILENAMEW) : OPENFILENAME_SIZE_VERSION_400W;
  ofn.hwndOwner = pRequest->hwndOwner;
  ofn.hInstance = g_UiModule.hDlgRes;
  ofn.lpstrFilter = szFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = pRequest->szPath;
  ofn.nMaxFile = 260;
  ofn.lpstrInitialDir = szFolder;
  ofn.lpstrTitle = bImport ? g_UiTexts.szImportOvlFormTitle : g_UiTexts.szCreateOvlFormTitle;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT |
              (bImport ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
  ofn.lpstrDefExt = kDefExt;
  ofn.lCustData = reinterpret_cast<LPARAM>(pRequest);
  ofn.lpfnHook = Ovl_FormFileHookProc;
  // Windows 9x takes the template converted into memory, by handle.
  BYTE *pTemplate = nullptr;
  if (!bNt) {
    // The first call, with a null buffer, asks for the size. If the second load returns a
    // different size, the memory is freed and the template is loaded from the resource library by
    // ID instead.
    const DWORD cb = Ui_LoadDialogTemplate(g_UiModule.hDlgRes, DLG_TEMPLATE_FORM_FILE, nullptr, 0);
    if (cb) pTemplate = static_cast<BYTE *>(GlobalAlloc(GPTR, cb));
    if (pTemplate && Ui_LoadDialogTemplate(g_UiModule.hDlgRes, DLG_TEMPLATE_FORM_FILE, pTemplate, cb) != cb) {
      GlobalFree(pTemplate);
      pTemplate = nullptr;
    }
  }
  if (pTemplate) {
    ofn.Flags |= OFN_ENABLETEMPLATEHANDLE;
    ofn.hInstance = reinterpret_cast<HINSTANCE>(pTemplate);
  } else {
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = MAKEINTRESOURCEW(DLG_TEMPLATE_FORM_FILE);
  }
  const BOOL bChosen = bImport ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  if (pTemplate) GlobalFree(pTemplate);
  if (!bChosen) return 0;
  pRequest->szPath[259] = 0;
  // The folder of the chosen file becomes the stored starting folder for the next request with the
  // same company, printer and driver.
  FolderOf(pRequest->szPath, szFolder, OVL_PATH_CCH);
  Ovl_SetFormInitialDir(pRequest->pszCompany, pRequest->pszPrinter, pRequest->pszDriver, szFolder);
  return bChosen;
}

void Ovl_PrepareImportRequest(FormImportRequest *pImport, PageContext *pPage, HWND hwndOwner,
                              const FormFileNode *pNode) {
  // Zeroing first means the printer and driver names stay empty without a valid printer handle,
  // and the path and form name stay empty without a node. The request points into pImport's own
  // buffers, so pImport must outlive its use.
  memset(pImport, 0, sizeof *pImport);
  FormFileRequest &request = pImport->request;
  request.nMode = 1;
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  if (hPrinter && hPrinter != INVALID_HANDLE_VALUE) {
    Ui_GetPrinterName(hPrinter, pImport->szPrinter, MAX_PATH);
    Ui_GetPrinterDriverName(hPrinter, pImport->szDriver);
  }
  request.pszCompany = CompanyName;
  request.pszPrinter = pImport->szPrinter;
  request.pszDriver = pImport->szDriver;
  request.hwndOwner = hwndOwner;
  if (!pNode) return;
  StringCchCopyW(request.szPath, 260, pNode->pszPath);
  FormHeaderInfo info = {};
  Form_GetHeaderInfo(pNode->Header, &info);
  // The header's name is terminated before the bounded copy into the 64-character form-name field.
  info.szName[FORM_HEADER_NAME_CCH - 1] = 0;
  StringCchCopyW(request.szFormName, 64, info.szName);
}
