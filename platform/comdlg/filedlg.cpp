// File open and save dialogs, and the colour chooser.
//
// A file dialog is a modal dialog with the standard controls; a hook's child
// dialog, made from the caller's template (or an empty one), sits inside it
// and hears WM_INITDIALOG (lParam: the caller's OPENFILENAMEW), CDN_INITDONE,
// CDN_SELCHANGE, CDN_TYPECHANGE and CDN_FILEOK (a nonzero answer keeps the
// dialog open) as WM_NOTIFY from the dialog. The test's file-dialog steps are
// the user. Every call is recorded.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "../comctl/comctl_internal.h"
#include "standin/ui_common.h"
#include "win/commdlg.h"

namespace comdlg {
namespace {

constexpr size_t kFilterLimit = 32768;
constexpr size_t kTemplateLimit = 1 << 20;
constexpr int kScriptId = 0x7FFF0003;

std::recursive_mutex g_lock;
thread_local DWORD g_error = 0;

struct StepCopy {
  UI_FILE_STEP step;
  std::u16string path;
};
std::vector<std::vector<StepCopy>> g_fileScripts;
std::vector<UI_FILEDIALOG_RECORD> g_fileLog;

struct ColorAnswer {
  BOOL ok;
  COLORREF color;
  int customIndex;
};
std::vector<ColorAnswer> g_colorAnswers;
std::vector<UI_COLORDIALOG_RECORD> g_colorLog;

template <size_t N>
void put(WCHAR (&out)[N], const std::u16string &s) {
  size_t n = std::min(s.size(), N - 1);
  std::copy_n(s.data(), n, out);
  out[n] = 0;
}

struct FilterPair {
  std::u16string name, pattern;
};

std::vector<FilterPair> readFilter(LPCWSTR f) {
  std::vector<FilterPair> out;
  if (!f) return out;
  size_t i = 0;
  while (i < kFilterLimit && f[i]) {
    FilterPair p;
    while (i < kFilterLimit && f[i]) p.name.push_back(f[i++]);
    if (i >= kFilterLimit) break;
    ++i;
    while (i < kFilterLimit && f[i]) p.pattern.push_back(f[i++]);
    if (i >= kFilterLimit) break;
    ++i;
    out.push_back(p);
  }
  return out;
}

struct FileDialog {
  OPENFILENAMEW *ofn = nullptr;
  bool save = false;
  std::vector<FilterPair> filters;
  std::u16string folder;
  std::u16string selected;  // a full path the user selected, or empty
  std::u16string defExt;
  int filterIndex = 1;
  DWORD givenFilterIndex = 0;
  HWND hwnd = nullptr;
  HWND hook = nullptr;
  std::vector<StepCopy> steps;
  bool accepted = false;
  std::u16string chosen;
  DWORD error = 0;
};

bool isAbsolute(const std::u16string &p) {
  return (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/')) || (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\');
}

std::u16string editText(HWND dlg) {
  WCHAR buf[1024];
  GetDlgItemTextW(dlg, edt1, buf, 1024);
  return buf;
}

// The path the dialog would return now.
std::u16string currentPath(FileDialog *fd) {
  std::u16string name = editText(fd->hwnd);
  if (name.empty()) return u"";
  std::u16string path = isAbsolute(name) ? name : (fd->folder.empty() ? name : fd->folder + u"\\" + name);
  size_t slash = path.find_last_of(u"\\/");
  size_t dot = path.find_last_of(u'.');
  bool hasExt = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  if (!hasExt && !fd->defExt.empty()) path += u"." + fd->defExt;
  return path;
}

LRESULT notifyHook(FileDialog *fd, UINT code, LPWSTR file) {
  if (!fd->hook || !IsWindow(fd->hook)) return 0;
  OFNOTIFYW nm{};
  nm.hdr.hwndFrom = fd->hwnd;
  nm.hdr.idFrom = 0;
  nm.hdr.code = code;
  nm.lpOFN = fd->ofn;
  nm.pszFile = file;
  return SendMessageW(fd->hook, WM_NOTIFY, 0, (LPARAM)&nm);
}

bool exists(const std::u16string &path, bool directory) {
  DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  return directory == ((a & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

std::u16string title(FileDialog *fd) {
  WCHAR buf[256];
  GetWindowTextW(fd->hwnd, buf, 256);
  return buf;
}

// Writes the result fields; false when lpstrFile is too small.
bool storeResult(FileDialog *fd, const std::u16string &path) {
  OPENFILENAMEW *o = fd->ofn;
  if (path.size() + 1 > o->nMaxFile) {
    if (o->nMaxFile >= 1) o->lpstrFile[0] = (WCHAR)std::min<size_t>(path.size() + 1, 0xFFFF);
    return false;
  }
  std::copy(path.begin(), path.end(), o->lpstrFile);
  o->lpstrFile[path.size()] = 0;
  size_t slash = path.find_last_of(u"\\/");
  size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
  o->nFileOffset = (WORD)std::min<size_t>(nameAt, 0xFFFF);
  size_t dot = path.find_last_of(u'.');
  o->nFileExtension = (WORD)(dot != std::u16string::npos && dot >= nameAt ? std::min<size_t>(dot + 1, 0xFFFF) : 0);
  if (o->lpstrFileTitle && o->nMaxFileTitle) {
    std::u16string name = path.substr(nameAt);
    size_t n = std::min<size_t>(name.size(), o->nMaxFileTitle - 1);
    std::copy_n(name.data(), n, o->lpstrFileTitle);
    o->lpstrFileTitle[n] = 0;
  }
  o->nFilterIndex = (DWORD)fd->filterIndex;
  if (o->lpstrDefExt && !fd->defExt.empty()) {
    std::u16string ext = dot != std::u16string::npos && dot >= nameAt ? path.substr(dot + 1) : u"";
    if (lstrcmpiW(ext.c_str(), fd->defExt.c_str()) != 0) o->Flags |= OFN_EXTENSIONDIFFERENT;
    else o->Flags &= ~(DWORD)OFN_EXTENSIONDIFFERENT;
  }
  return true;
}

void pressOk(FileDialog *fd) {
  std::u16string path = currentPath(fd);
  if (path.empty()) return;
  DWORD flags = fd->ofn->Flags;
  size_t slash = path.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  std::u16string folder = slash == std::u16string::npos ? u"" : path.substr(0, slash);
  if (!(flags & OFN_NOVALIDATE)) {
    if ((flags & OFN_PATHMUSTEXIST) && !folder.empty() && !exists(folder.size() == 2 ? folder + u"\\" : folder, true)) {
      MessageBoxW(fd->hwnd, (path + u"\nPath does not exist.\nCheck the path and try again.").c_str(), title(fd).c_str(),
                  MB_OK | MB_ICONWARNING);
      return;
    }
    if ((flags & OFN_FILEMUSTEXIST) && !exists(path, false)) {
      MessageBoxW(fd->hwnd, (name + u"\nFile not found.\nCheck the file name and try again.").c_str(),
                  title(fd).c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    if (fd->save && (flags & OFN_OVERWRITEPROMPT) && exists(path, false) &&
        MessageBoxW(fd->hwnd, (name + u" already exists.\nDo you want to replace it?").c_str(), title(fd).c_str(),
                    MB_YESNO | MB_ICONWARNING) != IDYES)
      return;
  }
  // The hook reads the chosen path from the record during CDN_FILEOK.
  bool fits = storeResult(fd, path);
  if (fits && notifyHook(fd, CDN_FILEOK, nullptr)) return;
  fd->accepted = fits;
  fd->error = fits ? 0 : FNERR_BUFFERTOOSMALL;
  fd->chosen = path;
  EndDialog(fd->hwnd, IDOK);
}

FileDialog *dialogOf(HWND hwnd) { return (FileDialog *)GetWindowLongPtrW(hwnd, DWLP_USER); }

void runStep(HWND hwnd, void *context) {
  FileDialog *fd = dialogOf(hwnd);
  const StepCopy *sc = (const StepCopy *)context;
  if (!fd || !sc) return;
  switch (sc->step.kind) {
    case UI_FILE_SELECT: {
      fd->selected = sc->path;
      size_t slash = sc->path.find_last_of(u"\\/");
      if (slash != std::u16string::npos) fd->folder = sc->path.substr(0, slash);
      SetDlgItemTextW(hwnd, edt1, slash == std::u16string::npos ? sc->path.c_str() : sc->path.c_str() + slash + 1);
      notifyHook(fd, CDN_SELCHANGE, nullptr);
      break;
    }
    case UI_FILE_TYPE_NAME:
      fd->selected.clear();
      SetDlgItemTextW(hwnd, edt1, sc->path.c_str());
      break;
    case UI_FILE_CHOOSE_TYPE:
      if (sc->step.index >= 0 && sc->step.index < (int)fd->filters.size()) {
        SendDlgItemMessageW(hwnd, cmb1, CB_SETCURSEL, (WPARAM)sc->step.index, 0);
        fd->filterIndex = sc->step.index + 1;
        fd->ofn->nFilterIndex = (DWORD)fd->filterIndex;
        notifyHook(fd, CDN_TYPECHANGE, nullptr);
      }
      break;
    case UI_FILE_OK: pressOk(fd); break;
    case UI_FILE_CANCEL: EndDialog(hwnd, IDCANCEL); break;
    case UI_FILE_CALLBACK:
      if (sc->step.callback) sc->step.callback(hwnd, sc->step.context);
      break;
  }
}

// The hook's template, made a control child; an empty one without a template.
bool hookTemplate(const OPENFILENAMEW *o, std::vector<BYTE> *out, DWORD *error) {
  std::vector<BYTE> bytes;
  if (o->Flags & OFN_ENABLETEMPLATEHANDLE) {
    if (!o->hInstance) {
      *error = CDERR_NOHINSTANCE;
      return false;
    }
    user::DialogTemplate t;
    if (!user::parseDialogTemplate((const BYTE *)o->hInstance, kTemplateLimit, &t)) {
      *error = CDERR_LOADRESFAILURE;
      return false;
    }
    bytes.assign((const BYTE *)o->hInstance, (const BYTE *)o->hInstance + t.extent);
  } else if (o->Flags & OFN_ENABLETEMPLATE) {
    if (!o->lpTemplateName) {
      *error = CDERR_NOTEMPLATE;
      return false;
    }
    if (!user::dialogTemplateBytes(o->hInstance, o->lpTemplateName, &bytes)) {
      *error = CDERR_FINDRESFAILURE;
      return false;
    }
  } else {
    // An empty child: no items, no caption.
    static const BYTE empty[] = {0, 0, 0, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.assign(empty, empty + sizeof empty);
  }
  user::DialogTemplate t;
  if (!user::parseDialogTemplate(bytes.data(), bytes.size(), &t)) {
    *error = CDERR_LOADRESFAILURE;
    return false;
  }
  size_t at = t.extended ? 12 : 0;
  DWORD style;
  memcpy(&style, bytes.data() + at, 4);
  style &= ~(DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DISABLED | DS_MODALFRAME | WS_THICKFRAME | WS_BORDER);
  style |= WS_CHILD | DS_CONTROL | WS_VISIBLE;
  memcpy(bytes.data() + at, &style, 4);
  *out = std::move(bytes);
  return true;
}

// The dialog procedure of the hook's child dialog: the application's hook,
// called through its own type (it answers UINT_PTR, a dialog procedure
// INT_PTR). The file dialog, the child's parent, holds the hook.
INT_PTR CALLBACK HookDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const FileDialog *fd = (const FileDialog *)GetWindowLongPtrW(GetParent(hwnd), DWLP_USER);
  if (!fd || !fd->ofn || !fd->ofn->lpfnHook) return FALSE;
  return (INT_PTR)fd->ofn->lpfnHook(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK FileDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    FileDialog *fd = (FileDialog *)lParam;
    SetWindowLongPtrW(hwnd, DWLP_USER, (LONG_PTR)fd);
    fd->hwnd = hwnd;
    OPENFILENAMEW *o = fd->ofn;
    for (const FilterPair &p : fd->filters) SendDlgItemMessageW(hwnd, cmb1, CB_ADDSTRING, 0, (LPARAM)p.name.c_str());
    if (!fd->filters.empty()) SendDlgItemMessageW(hwnd, cmb1, CB_SETCURSEL, (WPARAM)(fd->filterIndex - 1), 0);
    SendDlgItemMessageW(hwnd, cmb2, CB_ADDSTRING, 0, (LPARAM)fd->folder.c_str());
    SendDlgItemMessageW(hwnd, cmb2, CB_SETCURSEL, 0, 0);
    if (o->lpstrFile && o->nMaxFile) {
      std::u16string initial = comctl::textOf(o->lpstrFile, (int)std::min<DWORD>(o->nMaxFile, 32768));
      SetDlgItemTextW(hwnd, edt1, initial.c_str());
    }
    if (o->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(hwnd, chx1), SW_HIDE);
    CheckDlgButton(hwnd, chx1, (o->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
    if ((o->Flags & OFN_ENABLEHOOK) && o->lpfnHook) {
      std::vector<BYTE> tpl;
      DWORD error = 0;
      if (hookTemplate(o, &tpl, &error)) {
        HINSTANCE inst = (o->Flags & OFN_ENABLETEMPLATEHANDLE) ? nullptr : o->hInstance;
        int id = (o->Flags & OFN_ENABLETEMPLATE) && IS_INTRESOURCE(o->lpTemplateName) ? (int)(ULONG_PTR)o->lpTemplateName : 0;
        fd->hook = user::createDialog(inst, tpl.data(), tpl.size(), hwnd, HookDlgProc, (LPARAM)o, false, id);
        if (fd->hook) {
          // The child sits below the standard controls; the dialog grows to hold it.
          RECT wr, cr, kr;
          GetWindowRect(hwnd, &wr);
          GetClientRect(hwnd, &cr);
          GetWindowRect(fd->hook, &kr);
          SetWindowPos(fd->hook, HWND_BOTTOM, 0, cr.bottom, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
          int w = std::max<int>(cr.right, kr.right - kr.left);
          SetWindowPos(hwnd, nullptr, 0, 0, (wr.right - wr.left) - cr.right + w,
                       (wr.bottom - wr.top) + (kr.bottom - kr.top), SWP_NOMOVE | SWP_NOZORDER);
          notifyHook(fd, CDN_INITDONE, nullptr);
        }
      }
      if (!fd->hook) {
        fd->error = error ? error : CDERR_DIALOGFAILURE;
        EndDialog(hwnd, -1);
      }
    }
    return TRUE;
  }
  FileDialog *fd = dialogOf(hwnd);
  if (!fd) return FALSE;
  auto answer = [&](LRESULT r) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, r);
    return TRUE;
  };
  auto give = [&](const std::u16string &s) {
    LRESULT need = (LRESULT)s.size() + 1;
    if (lParam && (LRESULT)wParam >= need) comctl::copyText(s, (LPWSTR)lParam, (int)wParam);
    return answer(need);
  };
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) pressOk(fd);
      else if (LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, IDCANCEL);
      else if (LOWORD(wParam) == pshHelp) notifyHook(fd, CDN_HELP, nullptr);
      else if (LOWORD(wParam) == cmb1 && HIWORD(wParam) == CBN_SELCHANGE) {
        fd->filterIndex = (int)SendDlgItemMessageW(hwnd, cmb1, CB_GETCURSEL, 0, 0) + 1;
        fd->ofn->nFilterIndex = (DWORD)fd->filterIndex;
        notifyHook(fd, CDN_TYPECHANGE, nullptr);
      }
      return TRUE;
    case CDM_GETFILEPATH: return give(currentPath(fd));
    case CDM_GETSPEC: return give(editText(hwnd));
    case CDM_GETFOLDERPATH: return give(fd->folder);
    case CDM_SETCONTROLTEXT: SetDlgItemTextW(hwnd, (int)wParam, (LPCWSTR)lParam); return answer(0);
    case CDM_HIDECONTROL: ShowWindow(GetDlgItem(hwnd, (int)wParam), SW_HIDE); return answer(0);
    case CDM_SETDEFEXT: fd->defExt = comctl::textOf((LPCWSTR)lParam, 64); return answer(0);
  }
  return FALSE;
}

// The dialog's own template: the standard controls in dialog units.
std::vector<BYTE> fileTemplate(const std::u16string &caption, bool save, bool help) {
  struct Item {
    WORD atom;
    const char16_t *text;
    WORD id;
    DWORD style;
    short x, y, cx, cy;
  };
  std::vector<Item> items = {
      {0x82, u"Look &in:", stc4, SS_LEFT, 7, 6, 40, 8},
      {0x85, u"", cmb2, CBS_DROPDOWNLIST | WS_TABSTOP, 50, 4, 150, 100},
      {0x83, u"", lst1, LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 7, 20, 263, 80},
      {0x82, u"File &name:", stc3, SS_LEFT, 7, 108, 50, 8},
      {0x81, u"", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 106, 150, 12},
      {0x82, u"Files of &type:", stc2, SS_LEFT, 7, 126, 50, 8},
      {0x85, u"", cmb1, CBS_DROPDOWNLIST | WS_TABSTOP, 60, 124, 150, 100},
      {0x80, u"Open as &read-only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 140, 100, 10},
      {0x80, save ? u"&Save" : u"&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 105, 50, 14},
      {0x80, u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 220, 123, 50, 14},
  };
  if (help) items.push_back({0x80, u"&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 220, 141, 50, 14});
  std::vector<BYTE> b;
  auto word = [&](WORD v) {
    b.push_back((BYTE)(v & 0xff));
    b.push_back((BYTE)(v >> 8));
  };
  auto dword = [&](DWORD v) {
    word((WORD)(v & 0xffff));
    word((WORD)(v >> 16));
  };
  auto text = [&](const std::u16string &s) {
    for (char16_t c : s) word(c);
    word(0);
  };
  dword(DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CONTEXTHELP);
  dword(0);
  word((WORD)items.size());
  word(0);
  word(0);
  word(280);
  word(160);
  word(0);
  word(0);
  text(caption);
  word(8);
  text(u"MS Shell Dlg");
  for (const Item &it : items) {
    while (b.size() % 4) b.push_back(0);
    dword(WS_CHILD | WS_VISIBLE | it.style);
    dword(0);
    word((WORD)it.x);
    word((WORD)it.y);
    word((WORD)it.cx);
    word((WORD)it.cy);
    word(it.id);
    word(0xFFFF);
    word(it.atom);
    text(it.text);
    word(0);
  }
  return b;
}

void record(const FileDialog &fd, const OPENFILENAMEW *o, std::u16string initialFile, BOOL result, DWORD error) {
  UI_FILEDIALOG_RECORD r{};
  r.save = fd.save;
  r.structSize = o->lStructSize;
  r.owner = o->hwndOwner;
  r.instance = o->hInstance;
  r.flags = o->Flags;
  r.filterIndex = fd.givenFilterIndex;
  r.maxFile = o->nMaxFile;
  r.maxFileTitle = o->nMaxFileTitle;
  r.custData = o->lCustData;
  r.hook = (o->Flags & OFN_ENABLEHOOK) && o->lpfnHook;
  if (o->lpTemplateName && IS_INTRESOURCE(o->lpTemplateName)) {
    r.templateIsOrdinal = TRUE;
    r.templateOrdinal = (WORD)(ULONG_PTR)o->lpTemplateName;
  } else if (o->lpTemplateName) {
    put(r.templateName, comctl::textOf(o->lpTemplateName, 64));
  }
  std::u16string filter;
  for (const FilterPair &p : fd.filters) filter += p.name + u"|" + p.pattern + u"|";
  put(r.filter, filter);
  put(r.file, initialFile);
  put(r.initialDir, comctl::textOf(o->lpstrInitialDir, 260));
  put(r.title, comctl::textOf(o->lpstrTitle, 128));
  put(r.defExt, comctl::textOf(o->lpstrDefExt, 16));
  r.result = result;
  r.error = error;
  put(r.chosen, result ? fd.chosen : u"");
  r.chosenFilterIndex = (DWORD)fd.filterIndex;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_fileLog.push_back(r);
}

BOOL fileDialog(OPENFILENAMEW *o, bool save) {
  g_error = 0;
  if (!o || (o->lStructSize != sizeof(OPENFILENAMEW) && o->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialog fd;
  fd.ofn = o;
  fd.save = save;
  fd.filters = readFilter(o->lpstrFilter);
  fd.givenFilterIndex = o->nFilterIndex;
  std::u16string initialFile =
      o->lpstrFile && o->nMaxFile ? comctl::textOf(o->lpstrFile, (int)std::min<DWORD>(o->nMaxFile, 32768)) : u"";
  DWORD error = 0;
  if (!o->lpstrFile || !o->nMaxFile) error = CDERR_INITIALIZATION;
  else if ((o->Flags & OFN_ENABLEHOOK) && !o->lpfnHook) error = CDERR_NOHOOK;
  if (error) {
    record(fd, o, initialFile, FALSE, error);
    g_error = error;
    return FALSE;
  }
  fd.filterIndex = fd.filters.empty() ? 0 : (int)std::clamp<DWORD>(o->nFilterIndex ? o->nFilterIndex : 1, 1, (DWORD)fd.filters.size());
  fd.defExt = comctl::textOf(o->lpstrDefExt, 64);
  if (o->lpstrInitialDir && *o->lpstrInitialDir) {
    fd.folder = comctl::textOf(o->lpstrInitialDir, 260);
  } else {
    WCHAR cwd[260];
    DWORD n = GetCurrentDirectoryW(260, cwd);
    if (n && n < 260) fd.folder = cwd;
  }
  while (fd.folder.size() > 3 && (fd.folder.back() == u'\\' || fd.folder.back() == u'/')) fd.folder.pop_back();
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_fileScripts.empty()) {
      fd.steps = std::move(g_fileScripts.front());
      g_fileScripts.erase(g_fileScripts.begin());
    }
  }
  std::vector<UI_ACTION> actions;
  for (StepCopy &sc : fd.steps) {
    sc.step.path = sc.path.c_str();
    actions.push_back(UiCallback(runStep, &sc));
  }
  if (!actions.empty()) Standin_UiSetDialogScript(kScriptId, actions.data(), (UINT)actions.size());
  std::u16string caption = o->lpstrTitle ? comctl::textOf(o->lpstrTitle, 260) : (save ? u"Save As" : u"Open");
  std::vector<BYTE> tpl = fileTemplate(caption, save, (o->Flags & OFN_SHOWHELP) != 0);
  INT_PTR r = user::runModalDialog(nullptr, tpl.data(), tpl.size(), o->hwndOwner, FileDlgProc, (LPARAM)&fd, kScriptId);
  if (!actions.empty()) user::dropScripts(kScriptId);
  BOOL result = r == IDOK && fd.accepted ? TRUE : FALSE;
  error = r < 0 ? (fd.error ? fd.error : CDERR_DIALOGFAILURE) : fd.error;
  record(fd, o, initialFile, result, error);
  g_error = error;
  return result;
}

}  // namespace

void resetCommonDialogs() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_fileScripts.clear();
  g_fileLog.clear();
  g_colorAnswers.clear();
  g_colorLog.clear();
}

}  // namespace comdlg

using namespace comdlg;

WINAPI_EXPORT BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return fileDialog(lpofn, false); }
WINAPI_EXPORT BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return fileDialog(lpofn, true); }
WINAPI_EXPORT DWORD WINAPI CommDlgExtendedError(void) { return g_error; }

WINAPI_EXPORT BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc) {
  g_error = 0;
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!cc->lpCustColors) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  UI_COLORDIALOG_RECORD r{};
  r.owner = cc->hwndOwner;
  r.flags = cc->Flags;
  r.initial = cc->rgbResult;
  std::copy_n(cc->lpCustColors, 16, r.custom);
  ColorAnswer a{FALSE, 0, -1};
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_colorAnswers.empty()) {
      a = g_colorAnswers.front();
      g_colorAnswers.erase(g_colorAnswers.begin());
    }
  }
  if (a.ok) {
    cc->rgbResult = a.color;
    if (a.customIndex >= 0 && a.customIndex < 16) cc->lpCustColors[a.customIndex] = a.color;
  }
  r.result = a.ok;
  r.chosen = a.ok ? a.color : 0;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_colorLog.push_back(r);
  return a.ok;
}

WINAPI_EXPORT BOOL Standin_UiSetFileDialogScript(const UI_FILE_STEP *steps, UINT count) {
  if (!steps && count) return FALSE;
  std::vector<StepCopy> copy;
  for (UINT i = 0; i < count; ++i) {
    const UI_FILE_STEP &s = steps[i];
    if (s.kind < UI_FILE_SELECT || s.kind > UI_FILE_CALLBACK) return FALSE;
    if ((s.kind == UI_FILE_SELECT || s.kind == UI_FILE_TYPE_NAME) && !s.path) return FALSE;
    if (s.kind == UI_FILE_CALLBACK && !s.callback) return FALSE;
    copy.push_back(StepCopy{s, s.path ? std::u16string(s.path) : std::u16string()});
  }
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_fileScripts.push_back(std::move(copy));
  return TRUE;
}

WINAPI_EXPORT int Standin_UiFileDialogCount(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return (int)g_fileLog.size();
}

WINAPI_EXPORT BOOL Standin_UiGetFileDialog(int index, UI_FILEDIALOG_RECORD *record) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!record || index < 0 || index >= (int)g_fileLog.size()) return FALSE;
  *record = g_fileLog[index];
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_UiAnswerColorDialog(BOOL ok, COLORREF color, int customIndex) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_colorAnswers.push_back(ColorAnswer{ok, color, customIndex});
  return TRUE;
}

WINAPI_EXPORT int Standin_UiColorDialogCount(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return (int)g_colorLog.size();
}

WINAPI_EXPORT BOOL Standin_UiGetColorDialog(int index, UI_COLORDIALOG_RECORD *record) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!record || index < 0 || index >= (int)g_colorLog.size()) return FALSE;
  *record = g_colorLog[index];
  return TRUE;
}
