// The preset file dialog of the Edit Easy Set dialog: the system's open
// (import) or save (export) file dialog for ".VQS" files, extended with the
// preset's name and comment (template 169), and the checks an imported file
// passes before it is taken.
#include <win/commdlg.h>
#include <win/wcrt.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>
#include <win/winhelp.h>

#include <cstring>

#include "dialog_helpers.h"
#include "dproc.h"
#include "queries.h"
#include "edit_rules.h"
#include "presets/preset_dialogs.h"
#include "presets/preset_store.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

constexpr int kName = 1901, kComment = 1906, kNameLabel = 1900, kCommentLabel = 1905, kEditList = 1907;
constexpr int kNameChars = 30, kCommentChars = 255, kFilterChars = 260;
constexpr WCHAR kSystem[] = u"Windows NT x64";
const DWORD kHelpMap[] = {kNameLabel, 9661, kName, 9661, kCommentLabel, 9662, kComment, 9662, 0, 0};

const DispStringRow *Table(const PresetFileRequest *pRequest) {
  return pRequest && pRequest->bImport ? g_DispStr_Dlg_ImportEasySet : g_DispStr_Dlg_ExportEasySet;
}

PresetFileRequest *RequestOf(HWND hDlg) {
  return reinterpret_cast<PresetFileRequest *>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

BOOL IsFile(LPCWSTR pszPath) {
  const DWORD dw = GetFileAttributesW(pszPath);
  return dw != INVALID_FILE_ATTRIBUTES && !(dw & FILE_ATTRIBUTE_DIRECTORY);
}

// The file dialog's current path; with ".VQS" appended when the path as it
// stands is no file and the longer one fits.
void SelectedPath(HWND hDlg, LPWSTR pszPath) {
  // Clearing the first character first means the path counts as empty when the file dialog returns
  // nothing. The last character is forced to 0 so the later wcslen always stops inside the buffer.
  pszPath[0] = 0;
  SendMessageW(GetParent(hDlg), CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(pszPath));
  pszPath[MAX_PATH - 1] = 0;
  // An empty path, or one that already names an existing file, is left as it is. Example: "C:\x\a"
  // is no file and has length 6; since 6 + 4 <= 259, it becomes "C:\x\a.VQS".
  if (!pszPath[0] || IsFile(pszPath)) return;
  const size_t cch = wcslen(pszPath);
  // Five characters are copied, so the terminating NUL comes along with ".VQS".
  if (cch + 4 <= MAX_PATH - 1) memcpy(pszPath + cch, u".VQS", 5 * sizeof(WCHAR));
}

// Lines up a control of the hook's child with one of the file dialog.
void LineUp(HWND hDlg, int nId, int nWithId, BOOL bWidth) {
  // Both controls are mapped into the hook child's client coordinates. Only the left edge, and
  // with bWidth also the width, follow the file dialog's control; the top and height stay the hook
  // child's own.
  HWND hWith = GetDlgItem(GetParent(hDlg), nWithId), hCtl = GetDlgItem(hDlg, nId);
  if (!hWith || !hCtl) return;
  RECT rcWith = {}, rc = {};
  GetWindowRect(hWith, &rcWith);
  GetWindowRect(hCtl, &rc);
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT *>(&rcWith), 2);
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT *>(&rc), 2);
  SetWindowPos(hCtl, nullptr, rcWith.left, rc.top, bWidth ? rcWith.right - rcWith.left : rc.right - rc.left,
               rc.bottom - rc.top, SWP_NOZORDER);
}

// A refusal of the import: its message, the dialog kept open.
BOOL Refuse(HWND hDlg, int nEntry, LPCWSTR pszText1 = nullptr, LPCWSTR pszText2 = nullptr) {
  // The title is taken from the file dialog itself, so the warning carries the import or export
  // title.
  WCHAR szTitle[DISP_STRING_CCH] = {};
  GetWindowTextW(GetParent(hDlg), szTitle, DISP_STRING_CCH);
  Es_MessageBox(GetParent(hDlg), szTitle, nEntry, MB_ICONWARNING, pszText1, pszText2);
  // A result of 1 on CDN_FILEOK makes the common dialog refuse the OK and stay open. The TRUE
  // returned tells it the result was set.
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
  return TRUE;
}

// A private preset of the name in the Edit dialog's list.
BOOL PrivateNameTaken(HWND hEdit, LPCWSTR pszName) {
  // Only items whose node is private are compared. The node's name is copied into a zeroed buffer
  // one character short, so the comparison always sees a terminated string even when the stored
  // name fills its field.
  const LRESULT n = SendDlgItemMessageW(hEdit, kEditList, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const LRESULT data = SendDlgItemMessageW(hEdit, kEditList, LB_GETITEMDATA, WPARAM(i), 0);
    const auto *pItem = data == LB_ERR ? nullptr : reinterpret_cast<const PresetEditItem *>(data);
    if (!pItem || !pItem->pNode || !pItem->pNode->bPrivate) continue;
    WCHAR szName[ES_NAME_CCH] = {};
    memcpy(szName, pItem->pNode->Header.szName, sizeof szName - sizeof(WCHAR));
    if (wcscmp(szName, pszName) == 0) return TRUE;
  }
  return FALSE;
}

// Copies N - 1 characters of a fixed-width header field and terminates them. The destination must
// hold at least N characters, and the last character of the field is never taken.
template <size_t N>
void FieldText(LPWSTR pszOut, const WCHAR (&field)[N]) {
  memcpy(pszOut, field, (N - 1) * sizeof(WCHAR));
  pszOut[N - 1] = 0;
}

// CDN_FILEOK of an import: TRUE when the file is refused (result set).
BOOL RefuseImport(HWND hDlg, PresetFileRequest *pRequest, const OPENFILENAMEW *pOfn) {
  // The name and comment the user typed are read into the request before any check, so they are
  // there whether the file is taken or refused.
  GetDlgItemTextW(hDlg, kName, pRequest->szName, ES_NAME_CCH);
  GetDlgItemTextW(hDlg, kComment, pRequest->szComment, ES_COMMENT_CCH);
  WCHAR szPath[MAX_PATH] = {};
  // The path the dialog reports in the structure wins. The current selection is asked for only
  // when that path is empty.
  if (pOfn && pOfn->lpstrFile && pOfn->lpstrFile[0]) {
    wcsncpy(szPath, pOfn->lpstrFile, MAX_PATH - 1);
  } else {
    SelectedPath(hDlg, szPath);
  }
  PresetHeader header = {};
  // The checks run in a fixed order, and the first that fails shows its message and keeps the
  // dialog open: readable header, non-empty name, name not used by a private preset, header
  // version 1 and matching language, model, system, then the driver version.
  if (!szPath[0] || !Es_ReadPresetFileHeader(szPath, &header)) return Refuse(hDlg, 89);
  if (!pRequest->szName[0]) return Refuse(hDlg, 30);
  if (PrivateNameTaken(pRequest->hEditDialog, pRequest->szName)) return Refuse(hDlg, 31);
  WCHAR szLanguage[8 + 1], szModel[32 + 1], szSystem[32 + 1], szVersion[16 + 1];
  FieldText(szLanguage, header.szLanguage);
  FieldText(szModel, header.szModel);
  FieldText(szSystem, header.szSystem);
  FieldText(szVersion, header.szVersion);
  if (header.versionnum != 1 || lstrcmpiW(szLanguage, Dev_GetLanguageTag()) != 0) return Refuse(hDlg, 89);
  WCHAR szDriver[UI_DRIVER_NAME_CCH] = {}, szPrinter[MAX_PATH] = {};
  Ui_GetPrinterDriverName(pRequest->hPrinter, szDriver);
  Ui_GetPrinterName(pRequest->hPrinter, szPrinter, MAX_PATH);
  BOOL bModel;
  // Example of the stem: for a driver "ABC Mono" the stem is 3 characters, so a model "ABC" or
  // "ABC Mono" both match.
  if (Odm_IsMonoDriver(pRequest->hPrinter, szPrinter)) {
    // A Mono driver takes the files of its colour driver too: the name
    // without " Mono".
    const size_t cchStem = wcslen(szDriver) > 5 ? wcslen(szDriver) - 5 : 0;
    bModel = wcsncmp(szModel, szDriver, cchStem) == 0;
  } else {
    bModel = wcscmp(szModel, szDriver) == 0;
  }
  if (!bModel) return Refuse(hDlg, 256, szModel, szDriver);
  // The file's system field must match kSystem exactly. Otherwise both strings are shown in the
  // refusal.
  if (wcscmp(szSystem, kSystem) != 0) return Refuse(hDlg, 87, szSystem, kSystem);
  // A different driver version is not a refusal outright. The user may accept it with Yes; No, the
  // default button, keeps the dialog open as a refusal does.
  if (wcscmp(szVersion, g_UiVersions.szDriver) != 0) {
    WCHAR szTitle[DISP_STRING_CCH] = {};
    GetWindowTextW(GetParent(hDlg), szTitle, DISP_STRING_CCH);
    if (Es_MessageBox(GetParent(hDlg), szTitle, 88, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, szVersion,
                      g_UiVersions.szDriver) != IDYES) {
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  // The request's path is written only after every check passed. FALSE lets the common dialog
  // close with OK.
  wcsncpy(pRequest->szPath, szPath, MAX_PATH - 1);
  return FALSE;
}

BOOL Init(HWND hDlg, const OPENFILENAMEW *pOfn) {
  auto *pRequest = pOfn ? reinterpret_cast<PresetFileRequest *>(pOfn->lCustData) : nullptr;
  // The request is kept in DWLP_USER, which is where RequestOf finds it for every later message.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pRequest));
  ReplaceDlgDispString(hDlg, Table(pRequest));
  // The labels take their left edge from the file dialog's stc2, and the edits take both left edge
  // and width from cmb1.
  LineUp(hDlg, kNameLabel, stc2, FALSE);
  LineUp(hDlg, kCommentLabel, stc2, FALSE);
  LineUp(hDlg, kName, cmb1, TRUE);
  LineUp(hDlg, kComment, cmb1, TRUE);
  // On export the name and comment come from the request and cannot be edited. On import they stay
  // empty until a file is selected.
  if (pRequest && !pRequest->bImport) {
    SendDlgItemMessageW(hDlg, kName, EM_SETREADONLY, TRUE, 0);
    SendDlgItemMessageW(hDlg, kComment, EM_SETREADONLY, TRUE, 0);
    SetDlgItemTextW(hDlg, kName, pRequest->szName);
    SetDlgItemTextW(hDlg, kComment, pRequest->szComment);
  }
  // These limits are the same ones WM_COMMAND passes to the per-keystroke validation.
  SendDlgItemMessageW(hDlg, kName, EM_LIMITTEXT, kNameChars, 0);
  SendDlgItemMessageW(hDlg, kComment, EM_LIMITTEXT, kCommentChars, 0);
  return TRUE;
}

}  // namespace

UINT_PTR CALLBACK Es_PresetFileHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // For an explorer-style hook, lParam of WM_INITDIALOG is the OPENFILENAMEW, whose lCustData
      // carries the request.
      return Init(hDlg, reinterpret_cast<const OPENFILENAMEW *>(lParam));
    case WM_NOTIFY: {
      const auto *pNotify = reinterpret_cast<const OFNOTIFYW *>(lParam);
      PresetFileRequest *pRequest = RequestOf(hDlg);
      // Notifications matter only on import. Export has no selection preview and no checks.
      if (!pNotify || !pRequest || !pRequest->bImport) return FALSE;
      if (pNotify->hdr.code == UINT(CDN_SELCHANGE)) {
        WCHAR szPath[MAX_PATH] = {};
        SelectedPath(hDlg, szPath);
        PresetHeader header = {};
        WCHAR szName[ES_NAME_CCH] = {}, szComment[ES_COMMENT_CCH] = {};
        // An unreadable or missing file leaves both buffers empty, so the fields are cleared and
        // show no stale values.
        if (szPath[0] && Es_ReadPresetFileHeader(szPath, &header)) {
          FieldText(szName, header.szName);
          FieldText(szComment, header.szComment);
        }
        SetDlgItemTextW(hDlg, kName, szName);
        SetDlgItemTextW(hDlg, kComment, szComment);
        return TRUE;
      }
      // The return value of RefuseImport, together with the result it set, decides whether the OK
      // is taken.
      if (pNotify->hdr.code == UINT(CDN_FILEOK)) return RefuseImport(hDlg, pRequest, pNotify->lpOFN);
      return FALSE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_UPDATE && (LOWORD(wParam) == kName || LOWORD(wParam) == kComment))
        Ui_ValidateEditOnChange(hDlg, nullptr, LOWORD(wParam), 0, 0, 0,
                                LOWORD(wParam) == kName ? kNameChars : kCommentChars);
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      return Es_ShowControlHelp(uMsg, wParam, lParam, kHelpMap);
    case WM_SHOWWINDOW:
      if (wParam) {
        // The file dialog is pushed out of topmost order and brought to the foreground only when
        // it has no owner window.
        HWND hFileDialog = GetParent(hDlg);
        if (hFileDialog && !GetWindow(hFileDialog, GW_OWNER)) {
          SetWindowPos(hFileDialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          SetForegroundWindow(hFileDialog);
        }
      }
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL Es_RunPresetFileDialog(PresetFileRequest *pRequest) {
  if (!pRequest) return FALSE;
  const DispStringRow *pTable = Table(pRequest);
  // The filter: its parts separated by NULs, ending with two.
  WCHAR szFilter[kFilterChars + 2] = {};
  const WCHAR *pszFilter =
      Es_DispText(pTable, pRequest->bImport ? "ImportEasyFile_Filter" : "ExportEasyFile_Filter");
  for (int i = 0; i < kFilterChars && pszFilter[i]; ++i) szFilter[i] = pszFilter[i] == u'|' ? 0 : pszFilter[i];
  WCHAR szTitle[DISP_STRING_CCH] = {};
  // The title is copied one character short of the buffer, so it stays terminated. An empty title
  // gives a null lpstrTitle and the dialog's default caption.
  memcpy(szTitle, Es_DispText(pTable, pRequest->bImport ? "Dlg_ImportEasySet" : "Dlg_ExportEasySet"),
         sizeof szTitle - sizeof(WCHAR));
  OPENFILENAMEW ofn = {};
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  // On a system with major version 4 or lower the fixed size 76 is used. Otherwise the full
  // structure's size is used.
  ofn.lStructSize = GetVersionExW(&info) && info.dwMajorVersion <= 4 ? 76 : sizeof(OPENFILENAMEW);
  ofn.hwndOwner = pRequest->hEditDialog;
  ofn.hInstance = g_UiModule.hDlgRes;
  ofn.lpstrFilter = szFilter;
  ofn.nFilterIndex = 1;
  // The request's path is both the initial file name and where the chosen one is returned.
  ofn.lpstrFile = pRequest->szPath;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = szTitle[0] ? szTitle : nullptr;
  ofn.lpstrDefExt = u"VQS";
  ofn.lpfnHook = Es_PresetFileHookProc;
  ofn.lCustData = reinterpret_cast<LPARAM>(pRequest);
  ofn.lpTemplateName = MAKEINTRESOURCEW(DLG_TEMPLATE_PRESET_FILE);
  // Import requires an existing path, and export asks before overwriting. The hook and template
  // flags make the dialog use Es_PresetFileHookProc and template DLG_TEMPLATE_PRESET_FILE from
  // hDlgRes.
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY |
              (pRequest->bImport ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
  // The result is the common dialog's own: nonzero only when the user confirmed a file and, on
  // import, every check in RefuseImport passed.
  return pRequest->bImport ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
}
