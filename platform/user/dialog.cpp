// Dialogs: creation from templates, the default dialog procedure, keyboard
// navigation (IsDialogMessageW), modal dialogs and the dialog-item helpers.
#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "user_internal.h"

namespace user {

extern std::vector<HWND> g_modalStack;
bool processOneMessage();
RECT frameInsets(DWORD style, DWORD exStyle);

namespace {

// An indirect template carries no size: it is read as far as its own fields
// reach, within this limit.
constexpr size_t kIndirectTemplateLimit = 1 << 20;

std::recursive_mutex g_lock;
struct RegisteredTemplate {
  HINSTANCE module;
  int id;
  std::vector<BYTE> bytes;
};
std::vector<RegisteredTemplate> g_templates;

int dlgCode(HWND hwnd, const MSG *msg) {
  return (int)SendMessageW(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, (LPARAM)msg);
}

bool isTabCandidate(HWND h) {
  std::shared_ptr<Wnd> w = peekWnd(h);
  return w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// The dialog's controls in tab order: its children, with the controls of
// child dialogs (WS_EX_CONTROLPARENT) in their place.
void collectControls(HWND parent, std::vector<HWND> *out) {
  std::shared_ptr<Wnd> p = peekWnd(parent);
  if (!p) return;
  for (HWND k : p->children) {
    std::shared_ptr<Wnd> kw = peekWnd(k);
    if (!kw) continue;
    if ((kw->exStyle & WS_EX_CONTROLPARENT) && (kw->style & WS_VISIBLE) && !(kw->style & WS_DISABLED))
      collectControls(k, out);
    else
      out->push_back(k);
  }
}

// The checked radio button of the control's group, or the control itself.
HWND checkedInGroup(HWND hDlg, HWND ctl) {
  if (!(dlgCode(ctl, nullptr) & DLGC_RADIOBUTTON)) return ctl;
  HWND start = ctl;
  HWND cur = ctl;
  do {
    if ((dlgCode(cur, nullptr) & DLGC_RADIOBUTTON) && SendMessageW(cur, BM_GETCHECK, 0, 0) == BST_CHECKED &&
        (GetWindowLongW(cur, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(cur))
      return cur;
    cur = GetNextDlgGroupItem(hDlg, cur, FALSE);
  } while (cur && cur != start);
  return ctl;
}

}  // namespace

RECT frameInsets(DWORD style, DWORD exStyle);

// Gives a dialog control the focus as the dialog manager does: an edit
// control's whole text is selected first.
void dlgSetFocus(HWND hCtl) {
  if (!hCtl || !peekWnd(hCtl)) return;
  if (dlgCode(hCtl, nullptr) & DLGC_HASSETSEL) SendMessageW(hCtl, EM_SETSEL, 0, -1);
  SetFocus(hCtl);
}

void resetDialogTemplates() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_templates.clear();
}

bool findRegisteredTemplate(HINSTANCE module, int id, std::vector<BYTE> *bytes) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (int pass = 0; pass < 2; ++pass) {
    for (const RegisteredTemplate &t : g_templates) {
      if (t.id != id) continue;
      if (pass == 0 ? t.module != module : t.module != nullptr) continue;
      *bytes = t.bytes;
      return true;
    }
  }
  return false;
}

namespace {

// A template's bytes within its own extent, DS_CONTEXTHELP cleared from a
// classic template's style (dialog helpers clear it in their copies); empty
// when the bytes do not parse.
std::vector<BYTE> comparableTemplate(const BYTE *bytes, size_t size) {
  DialogTemplate t;
  if (!parseDialogTemplate(bytes, size, &t)) return {};
  std::vector<BYTE> copy(bytes, bytes + t.extent);
  if (!t.extended && copy.size() > 1) copy[1] &= (BYTE) ~(DS_CONTEXTHELP >> 8);
  return copy;
}

bool loadDialogResource(HINSTANCE module, LPCWSTR name, std::vector<BYTE> *bytes);

// The number of a dialog resource of the module that these bytes copy; 0
// when none.
int moduleTemplateIdOf(HINSTANCE module, const std::vector<BYTE> &copy) {
  typedef BOOL(WINAPI * EnumProc)(HMODULE, LPCWSTR, ENUMRESNAMEPROCW, LONG_PTR);
  static EnumProc enumNames = (EnumProc)dlsym(RTLD_DEFAULT, "EnumResourceNamesW");
  if (!module || !enumNames) return 0;
  std::vector<int> ids;
  enumNames(
      module, MAKEINTRESOURCEW(5),
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) -> BOOL {
        if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<int> *>(p)->push_back(int(ULONG_PTR(name)));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&ids));
  // Resources with the same bytes are told apart by the script that waits
  // for one of them; without one, the first counts.
  int first = 0;
  for (int id : ids) {
    std::vector<BYTE> resource;
    if (!loadDialogResource(module, MAKEINTRESOURCEW(id), &resource) ||
        comparableTemplate(resource.data(), resource.size()) != copy)
      continue;
    if (hasScriptFor(id)) return id;
    if (!first) first = id;
  }
  return first;
}

// The template id of a registered template, or of a dialog resource of the
// module, that these bytes copy (the copy may lack DS_CONTEXTHELP); 0 when
// none. Only the template's own extent is read.
int registeredIdOf(HINSTANCE module, const BYTE *bytes) {
  const std::vector<BYTE> copy = comparableTemplate(bytes, kIndirectTemplateLimit);
  if (copy.empty()) return 0;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    for (const RegisteredTemplate &r : g_templates)
      if (comparableTemplate(r.bytes.data(), r.bytes.size()) == copy) return r.id;
  }
  return moduleTemplateIdOf(module, copy);
}

// A dialog resource of a module, through the resource functions of the
// library when it has them.
bool loadDialogResource(HINSTANCE module, LPCWSTR name, std::vector<BYTE> *bytes) {
  typedef HRSRC(WINAPI * FindProc)(HMODULE, LPCWSTR, LPCWSTR);
  typedef HGLOBAL(WINAPI * LoadProc)(HMODULE, HRSRC);
  typedef LPVOID(WINAPI * LockProc)(HGLOBAL);
  typedef DWORD(WINAPI * SizeProc)(HMODULE, HRSRC);
  static FindProc find = (FindProc)dlsym(RTLD_DEFAULT, "FindResourceW");
  static LoadProc load = (LoadProc)dlsym(RTLD_DEFAULT, "LoadResource");
  static LockProc lock = (LockProc)dlsym(RTLD_DEFAULT, "LockResource");
  static SizeProc sizeOf = (SizeProc)dlsym(RTLD_DEFAULT, "SizeofResource");
  if (!find || !load || !lock || !sizeOf) return false;
  HRSRC res = find(module, name, MAKEINTRESOURCEW(5));  // RT_DIALOG
  if (!res) return false;
  HGLOBAL h = load(module, res);
  const BYTE *p = h ? (const BYTE *)lock(h) : nullptr;
  DWORD size = sizeOf(module, res);
  if (!p || !size) return false;
  bytes->assign(p, p + size);
  return true;
}

}  // namespace

// Makes a dialog from a parsed template; null when a control cannot be made.
HWND createDialog(HINSTANCE inst, const BYTE *bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                  bool modal, int templateId) {
  DialogTemplate t;
  if (!parseDialogTemplate(bytes, size, &t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (owner && !findWnd(owner)) return nullptr;
  if ((t.style & WS_CHILD) && !owner) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  // Position and size are converted each on its own, as MapDialogRect does.
  RECT rc;
  rc.left = MulDiv(t.x, kBaseUnitX, 4);
  rc.top = MulDiv(t.y, kBaseUnitY, 8);
  rc.right = rc.left + MulDiv(t.cx, kBaseUnitX, 4);
  rc.bottom = rc.top + MulDiv(t.cy, kBaseUnitY, 8);
  DWORD style = t.style;
  if (style & DS_MODALFRAME) style |= WS_DLGFRAME;
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  RECT in = frameInsets(style, exStyle);
  int width = rc.right - rc.left + in.left + in.right;
  int height = rc.bottom - rc.top + in.top + in.bottom;
  int x = rc.left, y = rc.top;
  if (!(style & WS_CHILD)) {
    if (style & DS_CENTER) {
      x = (kScreenWidth - width) / 2;
      y = (kScreenHeight - height) / 2;
    } else if (owner && !(style & DS_ABSALIGN)) {
      POINT o = clientOrigin(owner);
      x += o.x;
      y += o.y;
    }
  }
  LPCWSTR cls = t.className.empty() && !t.classIsOrdinal ? MAKEINTATOM(0x8002)
                : t.classIsOrdinal                       ? MAKEINTATOM(t.classOrdinal)
                                                         : t.className.c_str();
  HWND hDlg = CreateWindowExW(exStyle, cls, t.title.c_str(), style & ~WS_VISIBLE, x, y, width, height, owner, nullptr,
                              inst, (LPVOID)param);
  if (!hDlg) return nullptr;
  std::shared_ptr<Wnd> dw = peekWnd(hDlg);
  if (dw->extra.size() < (size_t)DLGWINDOWEXTRA) dw->extra.resize(DLGWINDOWEXTRA, 0);
  dw->dialog = std::make_unique<DialogData>();
  DialogData *d = dw->dialog.get();
  d->modal = modal;
  d->templateId = templateId;
  d->face = t.face;
  d->pointSize = t.pointSize;
  SetWindowLongPtrW(hDlg, DWLP_DLGPROC, (LONG_PTR)proc);
  if (t.style & DS_SETFONT) SendMessageW(hDlg, WM_SETFONT, 0, 0);

  for (const TemplateItem &item : t.items) {
    if (!peekWnd(hDlg)) return nullptr;
    int ix = MulDiv(item.x, kBaseUnitX, 4), iy = MulDiv(item.y, kBaseUnitY, 8);
    int icx = MulDiv(item.cx, kBaseUnitX, 4);
    int icy = MulDiv(item.cy, kBaseUnitY, 8);
    WCHAR ordinalTitle[3] = {0xFFFF, item.titleOrdinal, 0};
    LPCWSTR title = item.titleIsOrdinal ? ordinalTitle : item.title.c_str();
    HWND c = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), title, item.style | WS_CHILD,
                             ix, iy, icx, icy, hDlg, (HMENU)(ULONG_PTR)item.id, inst, (LPVOID)item.data);
    if (!c) {
      if (t.style & DS_NOFAILCREATE) continue;
      DWORD err = GetLastError();
      if (peekWnd(hDlg)) DestroyWindow(hDlg);
      SetLastError(err);
      return nullptr;
    }
    if (t.style & DS_SETFONT) SendMessageW(c, WM_SETFONT, 0, 0);
    if (!d->defId && classIs(c, u"Button") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) d->defId = (int)item.id;
  }
  if (!peekWnd(hDlg)) return nullptr;
  HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
  LRESULT r = SendMessageW(hDlg, WM_INITDIALOG, (WPARAM)first, param);
  if (!peekWnd(hDlg)) return nullptr;
  if (r && first && peekWnd(first) && !d->ended) dlgSetFocus(checkedInGroup(hDlg, first));
  if ((t.style & WS_VISIBLE) && !d->ended) ShowWindow(hDlg, SW_SHOWNORMAL);
  return hDlg;
}

INT_PTR runModalLoop(HWND hDlg) {
  std::shared_ptr<Wnd> keep = peekWnd(hDlg);
  if (!keep || !keep->dialog) return -1;
  DialogData *d = keep->dialog.get();
  g_modalStack.push_back(hDlg);
  while (peekWnd(hDlg) && !d->ended) {
    if (processOneMessage()) continue;
    if (d->script && d->script->next < d->script->actions.size()) {
      UI_ACTION a = d->script->actions[d->script->next++];
      runAction(hDlg, a);
      continue;
    }
    UI_ACTION sourced{};
    if (nextSourcedAction(hDlg, &sourced)) {
      runAction(hDlg, sourced);
      continue;
    }
    // Nobody is left to answer the dialog.
    EndDialog(hDlg, IDCANCEL);
  }
  g_modalStack.erase(std::find(g_modalStack.begin(), g_modalStack.end(), hDlg));
  return d->ended ? d->result : 0;
}

namespace {

}  // namespace

INT_PTR runModalDialog(HINSTANCE inst, const BYTE *bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                       int templateId) {
  HWND prevFocus = GetFocus();
  HWND hDlg = createDialog(inst, bytes, size, owner, proc, param, true, templateId);
  if (!hDlg) return -1;
  std::shared_ptr<Wnd> keep = peekWnd(hDlg);
  DialogData *d = keep->dialog.get();
  bool ownerDisabled = false;
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    ownerDisabled = true;
  }
  if (!d->ended) {
    ShowWindow(hDlg, SW_SHOWNORMAL);
    d->script = takeScript(templateId, keep->text);
  }
  INT_PTR result = runModalLoop(hDlg);
  if (ownerDisabled && peekWnd(owner)) EnableWindow(owner, TRUE);
  if (peekWnd(hDlg)) DestroyWindow(hDlg);
  if (owner && peekWnd(owner)) SetActiveWindow(GetAncestor(owner, GA_ROOT));
  // The owner gets back the focus it had.
  if (prevFocus && peekWnd(prevFocus) && !GetFocus()) SetFocus(prevFocus);
  return result;
}

bool dialogTemplateBytes(HINSTANCE inst, LPCWSTR name, std::vector<BYTE> *bytes) {
  if (IS_INTRESOURCE(name) && findRegisteredTemplate(inst, (int)(ULONG_PTR)name, bytes)) return true;
  if (loadDialogResource(inst, name, bytes)) return true;
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

}  // namespace user

using namespace user;

WINAPI_EXPORT BOOL Standin_UiRegisterDialogTemplate(HINSTANCE module, int id, const void *bytes, DWORD size) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_templates.erase(std::remove_if(g_templates.begin(), g_templates.end(),
                                   [&](const RegisteredTemplate &t) { return t.module == module && t.id == id; }),
                    g_templates.end());
  if (!bytes) return TRUE;
  if (size < sizeof(DLGTEMPLATE)) return FALSE;
  const BYTE *p = (const BYTE *)bytes;
  g_templates.push_back(RegisteredTemplate{module, id, std::vector<BYTE>(p, p + size)});
  return TRUE;
}

WINAPI_EXPORT INT_PTR WINAPI DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  std::vector<BYTE> bytes;
  if (!dialogTemplateBytes(inst, name, &bytes)) return -1;
  int id = IS_INTRESOURCE(name) ? (int)(ULONG_PTR)name : 0;
  return runModalDialog(inst, bytes.data(), bytes.size(), owner, proc, param, id);
}

WINAPI_EXPORT INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tpl, HWND owner, DLGPROC proc,
                                                     LPARAM param) {
  if (!tpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const BYTE *bytes = (const BYTE *)tpl;
  return runModalDialog(inst, bytes, kIndirectTemplateLimit, owner, proc, param, registeredIdOf(inst, bytes));
}

WINAPI_EXPORT HWND WINAPI CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  std::vector<BYTE> bytes;
  if (!dialogTemplateBytes(inst, name, &bytes)) return nullptr;
  int id = IS_INTRESOURCE(name) ? (int)(ULONG_PTR)name : 0;
  return createDialog(inst, bytes.data(), bytes.size(), owner, proc, param, false, id);
}

WINAPI_EXPORT HWND WINAPI CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tpl, HWND owner, DLGPROC proc,
                                                     LPARAM param) {
  if (!tpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE *bytes = (const BYTE *)tpl;
  return createDialog(inst, bytes, kIndirectTemplateLimit, owner, proc, param, false, registeredIdOf(inst, bytes));
}

WINAPI_EXPORT BOOL WINAPI EndDialog(HWND hDlg, INT_PTR result) {
  std::shared_ptr<Wnd> w = findWnd(hDlg);
  if (!w) return FALSE;
  if (!w->dialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->dialog->ended = true;
  w->dialog->result = result;
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

WINAPI_EXPORT LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Wnd> w = findWnd(hDlg);
  if (!w) return 0;
  DLGPROC proc = w->extra.size() >= (size_t)DLGWINDOWEXTRA ? (DLGPROC)GetWindowLongPtrW(hDlg, DWLP_DLGPROC) : nullptr;
  if (proc) {
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(hDlg, msg, wParam, lParam);
    if (!peekWnd(hDlg)) return r;
    if (r) {
      switch (msg) {
        // These messages take the procedure's own result.
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG: return r;
      }
      return GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
    }
  }
  DialogData *d = w->dialog.get();
  switch (msg) {
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lParam))
        target = (HWND)wParam;
      else
        target = GetNextDlgTabItem(hDlg, GetFocus(), wParam ? TRUE : FALSE);
      if (target && (target == hDlg || IsChild(hDlg, target))) dlgSetFocus(target);
      return 0;
    }
    case DM_GETDEFID:
      if (d && d->defId) return MAKELRESULT(d->defId, DC_HASDEFID);
      return 0;
    case DM_SETDEFID:
      if (d) d->defId = (int)wParam;
      return TRUE;
    case WM_SETFOCUS: {
      HWND target = d && d->focusSave && IsChild(hDlg, d->focusSave) ? d->focusSave : GetNextDlgTabItem(hDlg, nullptr, FALSE);
      if (target && target != hDlg) dlgSetFocus(target);
      return 0;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return 0;
  }
  return DefWindowProcW(hDlg, msg, wParam, lParam);
}

WINAPI_EXPORT HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL previous) {
  if (!findWnd(hDlg)) return nullptr;
  std::vector<HWND> all;
  collectControls(hDlg, &all);
  if (all.empty()) return nullptr;
  int n = (int)all.size();
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (all[i] == hCtl) at = i;
  if (at < 0) at = previous ? 0 : n - 1;
  for (int step = 1; step <= n; ++step) {
    int i = previous ? ((at - step) % n + n) % n : (at + step) % n;
    if (isTabCandidate(all[i])) return all[i];
  }
  return hCtl;
}

WINAPI_EXPORT HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL previous) {
  if (!findWnd(hDlg)) return nullptr;
  std::shared_ptr<Wnd> c = peekWnd(hCtl);
  if (!c || !(c->style & WS_CHILD)) return nullptr;
  std::shared_ptr<Wnd> p = peekWnd(c->parent);
  if (!p) return nullptr;
  const std::vector<HWND> &kids = p->children;
  int n = (int)kids.size();
  int at = (int)(std::find(kids.begin(), kids.end(), hCtl) - kids.begin());
  if (at >= n) return nullptr;
  // The group runs from the WS_GROUP control at or before the control to the
  // control before the next WS_GROUP.
  int start = at;
  while (start > 0) {
    std::shared_ptr<Wnd> sw = peekWnd(kids[start]);
    if (sw && (sw->style & WS_GROUP)) break;
    --start;
  }
  int end = at + 1;
  while (end < n) {
    std::shared_ptr<Wnd> ew = peekWnd(kids[end]);
    if (ew && (ew->style & WS_GROUP)) break;
    ++end;
  }
  int size = end - start;
  for (int step = 1; step < size; ++step) {
    int off = previous ? ((at - start - step) % size + size) % size : (at - start + step) % size;
    HWND h = kids[start + off];
    std::shared_ptr<Wnd> hw = peekWnd(h);
    if (hw && (hw->style & WS_VISIBLE) && !(hw->style & WS_DISABLED)) return h;
  }
  return hCtl;
}

WINAPI_EXPORT BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG msg) {
  if (!msg || !peekWnd(hDlg)) return FALSE;
  if (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd)) return FALSE;
  HWND target = msg->hwnd;
  switch (msg->message) {
    case WM_KEYDOWN: {
      int code = dlgCode(target, msg);
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          {
            HWND next = GetNextDlgTabItem(hDlg, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) ? TRUE : FALSE);
            if (next) dlgSetFocus(checkedInGroup(hDlg, next));
          }
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if (code & DLGC_WANTARROWS) break;
          {
            HWND focus = GetFocus();
            HWND next = focus ? GetNextDlgGroupItem(hDlg, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP)
                              : nullptr;
            if (next && next != focus) {
              int nextCode = dlgCode(next, nullptr);
              SetFocus(next);
              // Moving in a group of automatic radio buttons checks the one reached.
              std::shared_ptr<Wnd> nw = peekWnd(next);
              if ((nextCode & DLGC_RADIOBUTTON) && nw && (nw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                SendMessageW(next, BM_CLICK, 0, 0);
            }
          }
          return TRUE;
        case VK_RETURN: {
          HWND focus = GetFocus();
          int id = 0;
          HWND ctl = nullptr;
          if (focus && (dlgCode(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsChild(hDlg, focus)) {
            ctl = focus;
            id = GetDlgCtrlID(focus);
          } else {
            LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            ctl = GetDlgItem(hDlg, id);
          }
          if (ctl && !IsWindowEnabled(ctl)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)ctl);
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(hDlg, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
          return TRUE;
        }
      }
      break;
    }
    case WM_CHAR: {
      int code = dlgCode(target, msg);
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      if (msg->wParam == u'\t' && !(code & DLGC_WANTTAB)) return TRUE;
      if (msg->wParam == u'\r' || msg->wParam == 0x1b) return TRUE;
      break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

WINAPI_EXPORT LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(kBaseUnitX, kBaseUnitY); }

WINAPI_EXPORT BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT rc) {
  std::shared_ptr<Wnd> w = findWnd(hDlg);
  if (!w) return FALSE;
  if (!w->dialog || !rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  rc->left = MulDiv(rc->left, kBaseUnitX, 4);
  rc->right = MulDiv(rc->right, kBaseUnitX, 4);
  rc->top = MulDiv(rc->top, kBaseUnitY, 8);
  rc->bottom = MulDiv(rc->bottom, kBaseUnitY, 8);
  return TRUE;
}

WINAPI_EXPORT HWND WINAPI GetDlgItem(HWND hDlg, int id) {
  std::shared_ptr<Wnd> w = findWnd(hDlg);
  if (!w) return nullptr;
  for (HWND k : w->children) {
    std::shared_ptr<Wnd> kw = peekWnd(k);
    if (kw && (int)kw->id == id) return k;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

WINAPI_EXPORT int WINAPI GetDlgCtrlID(HWND hWnd) {
  std::shared_ptr<Wnd> w = findWnd(hWnd);
  if (!w) return 0;
  return (w->style & WS_CHILD) ? (int)w->id : 0;
}

WINAPI_EXPORT LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(hDlg, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

WINAPI_EXPORT BOOL WINAPI SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(hDlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

WINAPI_EXPORT UINT WINAPI GetDlgItemTextW(HWND hDlg, int id, LPWSTR out, int max) {
  if (out && max > 0) out[0] = 0;
  HWND c = GetDlgItem(hDlg, id);
  return c ? (UINT)GetWindowTextW(c, out, max) : 0;
}

WINAPI_EXPORT BOOL WINAPI SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
  WCHAR buf[16];
  if (isSigned)
    wsprintfW(buf, u"%d", (int)value);
  else
    wsprintfW(buf, u"%u", value);
  return SetDlgItemTextW(hDlg, id, buf);
}

WINAPI_EXPORT UINT WINAPI GetDlgItemInt(HWND hDlg, int id, BOOL *translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(hDlg, id);
  if (!c) return 0;
  WCHAR buf[64];
  int n = GetWindowTextW(c, buf, 64);
  if (n >= 63) return 0;  // longer than any number
  int i = 0;
  while (i < n && buf[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < n && buf[i] == u'-') {
    negative = true;
    ++i;
  }
  unsigned long long v = 0;
  int digits = 0;
  while (i < n && buf[i] >= u'0' && buf[i] <= u'9') {
    v = v * 10 + (unsigned)(buf[i] - u'0');
    if (v > 0xFFFFFFFFull) return 0;
    ++i;
    ++digits;
  }
  while (i < n && buf[i] == u' ') ++i;
  if (!digits || i != n) return 0;
  if (isSigned) {
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
  }
  if (translated) *translated = TRUE;
  return negative ? (UINT)(-(long long)v) : (UINT)v;
}

WINAPI_EXPORT BOOL WINAPI CheckDlgButton(HWND hDlg, int id, UINT check) {
  HWND c = GetDlgItem(hDlg, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

WINAPI_EXPORT UINT WINAPI IsDlgButtonChecked(HWND hDlg, int id) {
  HWND c = GetDlgItem(hDlg, id);
  return c ? (UINT)SendMessageW(c, BM_GETCHECK, 0, 0) : 0;
}

WINAPI_EXPORT BOOL WINAPI CheckRadioButton(HWND hDlg, int first, int last, int check) {
  if (!findWnd(hDlg)) return FALSE;
  for (int id = first; id <= last; ++id) {
    HWND c = GetDlgItem(hDlg, id);
    if (c) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
