// The scripted user: scripts registered for dialogs, and the actions, each of
// which posts the input a user's hand would make and lets the posted messages
// be handled before it goes on.
#include <algorithm>
#include <mutex>

#include "user_internal.h"
#include "win/commctrl.h"

namespace user {

void advanceClock(DWORD ms);
bool fireDueTimer(DWORD limit, bool anyTime);

namespace {

struct Registered {
  int templateId;
  std::u16string title;
  std::unique_ptr<Script> script;
};

std::recursive_mutex g_lock;
std::vector<Registered> g_scripts;
UiActionSource g_source = nullptr;
void *g_sourceContext = nullptr;

std::unique_ptr<Script> copyScript(const UI_ACTION *actions, UINT count) {
  auto s = std::make_unique<Script>();
  s->texts.reserve(count);
  for (UINT i = 0; i < count; ++i) {
    const UI_ACTION &a = actions[i];
    if (a.kind < UI_ACTION_CLICK || a.kind > UI_ACTION_SPIN) return nullptr;
    if (a.kind == UI_ACTION_CALLBACK && !a.callback) return nullptr;
    if (a.kind == UI_ACTION_TYPE && !a.text) return nullptr;
    s->texts.push_back(a.text ? std::u16string(a.text) : std::u16string());
    s->actions.push_back(a);
  }
  for (UINT i = 0; i < count; ++i)
    if (s->actions[i].text) s->actions[i].text = s->texts[i].c_str();
  return s;
}

// A control of the dialog by id, looking into child dialogs too.
HWND findControl(HWND hDlg, int id) {
  std::shared_ptr<Wnd> w = peekWnd(hDlg);
  if (!w) return nullptr;
  for (HWND k : w->children) {
    std::shared_ptr<Wnd> kw = peekWnd(k);
    if (kw && (int)kw->id == id) return k;
  }
  for (HWND k : w->children) {
    std::shared_ptr<Wnd> kw = peekWnd(k);
    if (kw && (kw->dialog || (kw->exStyle & WS_EX_CONTROLPARENT))) {
      HWND found = findControl(k, id);
      if (found) return found;
    }
  }
  return nullptr;
}

bool reachable(HWND ctl) { return IsWindowVisible(ctl) && IsWindowEnabled(ctl); }

void postClick(HWND target, int x, int y, bool twice) {
  LPARAM at = MAKELPARAM(x, y);
  PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(target, WM_LBUTTONUP, 0, at);
  if (twice) {
    PostMessageW(target, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(target, WM_LBUTTONUP, 0, at);
  }
  pumpQueue();
}

void clickCentre(HWND ctl, bool twice) {
  RECT rc;
  GetClientRect(ctl, &rc);
  postClick(ctl, rc.right / 2, rc.bottom / 2, twice);
}

WCHAR charOfKey(UINT vk) {
  switch (vk) {
    case VK_RETURN: return u'\r';
    case VK_ESCAPE: return 0x1b;
    case VK_TAB: return u'\t';
    case VK_BACK: return 8;
    case VK_SPACE: return u' ';
  }
  return 0;
}

HWND keyTarget(HWND hDlg) {
  HWND f = GetFocus();
  return f ? f : hDlg;
}

void pressKey(HWND hDlg, UINT vk, UINT flags) {
  HWND target = keyTarget(hDlg);
  if (flags & UI_KEY_SHIFT) PostMessageW(target, WM_KEYDOWN, VK_SHIFT, 1);
  if (flags & UI_KEY_CONTROL) PostMessageW(target, WM_KEYDOWN, VK_CONTROL, 1);
  PostMessageW(target, WM_KEYDOWN, vk, 1);
  WCHAR ch = charOfKey(vk);
  if (ch && !(flags & UI_KEY_CONTROL)) PostMessageW(target, WM_CHAR, ch, 1);
  PostMessageW(target, WM_KEYUP, vk, (LPARAM)0xC0000001);
  if (flags & UI_KEY_CONTROL) PostMessageW(target, WM_KEYUP, VK_CONTROL, (LPARAM)0xC0000001);
  if (flags & UI_KEY_SHIFT) PostMessageW(target, WM_KEYUP, VK_SHIFT, (LPARAM)0xC0000001);
  pumpQueue();
}

void typeChar(HWND hDlg, WCHAR ch) {
  HWND target = keyTarget(hDlg);
  UINT vk = VK_PACKET;
  if (ch >= u'a' && ch <= u'z') vk = ch - u'a' + u'A';
  else if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u' ') vk = ch;
  PostMessageW(target, WM_KEYDOWN, vk, 1);
  PostMessageW(target, WM_CHAR, ch, 1);
  PostMessageW(target, WM_KEYUP, vk, (LPARAM)0xC0000001);
  pumpQueue();
}

int resolveIndex(HWND ctl, const UI_ACTION &a, bool combo) {
  if (a.index >= 0 || !a.text) return a.index;
  return (int)SendMessageW(ctl, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)a.text);
}

void focusControl(HWND ctl) {
  HWND parent = GetParent(ctl);
  if (parent && dialogOf(parent))
    SendMessageW(parent, WM_NEXTDLGCTL, (WPARAM)ctl, TRUE);
  else
    SetFocus(ctl);
}

HWND comboList(HWND combo) {
  // The combo box's own list window: the "ComboLBox" it owns.
  for (HWND h = FindWindowW(u"ComboLBox", nullptr); h; h = FindWindowExW(nullptr, h, u"ComboLBox", nullptr))
    if (GetWindow(h, GW_OWNER) == combo) return h;
  return nullptr;
}

// A click on a tab of a tab control or a row of a list view.
bool chooseItemMouse(HWND ctl, const UI_ACTION &a, bool tab) {
  RECT r{};
  if (tab) {
    if (a.index < 0 || !SendMessageW(ctl, TCM_GETITEMRECT, (WPARAM)a.index, (LPARAM)&r)) return false;
  } else {
    if (a.index < 0 || a.index >= (int)SendMessageW(ctl, LVM_GETITEMCOUNT, 0, 0)) return false;
    SendMessageW(ctl, LVM_ENSUREVISIBLE, (WPARAM)a.index, FALSE);
    r.left = LVIR_BOUNDS;
    if (!SendMessageW(ctl, LVM_GETITEMRECT, (WPARAM)a.index, (LPARAM)&r)) return false;
    r.right = std::min<LONG>(r.right, r.left + 4);
  }
  if (!reachable(ctl)) return true;
  postClick(ctl, (r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
  return true;
}

bool chooseMouse(HWND ctl, const UI_ACTION &a) {
  if (classIs(ctl, WC_TABCONTROLW)) return chooseItemMouse(ctl, a, true);
  if (classIs(ctl, WC_LISTVIEWW)) return chooseItemMouse(ctl, a, false);
  bool combo = classIs(ctl, u"ComboBox");
  int index = resolveIndex(ctl, a, combo);
  int count = (int)SendMessageW(ctl, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  if (index < 0 || index >= count) return false;
  if (!reachable(ctl)) return true;
  HWND list = ctl;
  if (combo) {
    if (!SendMessageW(ctl, CB_GETDROPPEDSTATE, 0, 0)) {
      RECT rc;
      GetClientRect(ctl, &rc);
      postClick(ctl, rc.right - 8, rc.bottom / 2, false);  // the drop-down button
    }
    if (!peekWnd(ctl) || !SendMessageW(ctl, CB_GETDROPPEDSTATE, 0, 0)) return true;
    list = comboList(ctl);
    if (!list) return false;
  }
  // Scroll the item into view, as a user would before clicking it.
  RECT item;
  RECT client;
  GetClientRect(list, &client);
  SendMessageW(list, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&item);
  if (item.top < 0 || item.bottom > client.bottom) {
    SendMessageW(list, LB_SETTOPINDEX, (WPARAM)index, 0);
    SendMessageW(list, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&item);
  }
  postClick(list, (item.left + item.right) / 2, (item.top + item.bottom) / 2, false);
  return true;
}

bool chooseKeys(HWND hDlg, HWND ctl, const UI_ACTION &a) {
  if (classIs(ctl, WC_LISTVIEWW)) {
    int count = (int)SendMessageW(ctl, LVM_GETITEMCOUNT, 0, 0);
    if (a.index < 0 || a.index >= count) return false;
    if (!reachable(ctl)) return true;
    focusControl(ctl);
    for (int guard = 0; guard <= count + 1 && peekWnd(ctl); ++guard) {
      int cur = (int)SendMessageW(ctl, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED);
      if (cur == a.index && SendMessageW(ctl, LVM_GETITEMSTATE, (WPARAM)cur, LVIS_SELECTED)) break;
      pressKey(hDlg, cur < 0 ? VK_HOME : cur < a.index ? VK_DOWN : cur > a.index ? VK_UP : VK_SPACE, 0);
    }
    return true;
  }
  bool combo = classIs(ctl, u"ComboBox");
  int index = resolveIndex(ctl, a, combo);
  int count = (int)SendMessageW(ctl, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  if (index < 0 || index >= count) return false;
  if (!reachable(ctl)) return true;
  focusControl(ctl);
  if (combo && !SendMessageW(ctl, CB_GETDROPPEDSTATE, 0, 0))
    pressKey(hDlg, SendMessageW(ctl, CB_GETEXTENDEDUI, 0, 0) ? VK_DOWN : VK_F4, 0);
  for (int guard = 0; guard <= count + 1 && peekWnd(ctl); ++guard) {
    int cur = (int)SendMessageW(ctl, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (cur == index) break;
    pressKey(hDlg, cur < 0 || cur < index ? VK_DOWN : VK_UP, 0);
  }
  if (combo && peekWnd(ctl)) pressKey(hDlg, VK_RETURN, 0);
  return true;
}

}  // namespace

void dropScripts(int templateId) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_scripts.erase(std::remove_if(g_scripts.begin(), g_scripts.end(),
                                 [&](const Registered &r) { return r.templateId == templateId; }),
                  g_scripts.end());
}

void resetScripts() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_scripts.clear();
  g_source = nullptr;
  g_sourceContext = nullptr;
}

bool nextSourcedAction(HWND hDlg, UI_ACTION *action) {
  UiActionSource source;
  void *context;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    source = g_source;
    context = g_sourceContext;
  }
  if (!source) return false;
  *action = UI_ACTION{};
  if (!source(hDlg, action, context)) return false;
  // An action the loop cannot run ends the dialog as no answer does.
  return action->kind >= UI_ACTION_CLICK && action->kind <= UI_ACTION_SPIN &&
         (action->kind != UI_ACTION_CALLBACK || action->callback);
}

bool hasScriptFor(int templateId) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (const Registered &r : g_scripts)
    if (templateId != 0 && r.templateId == templateId) return true;
  return false;
}

std::unique_ptr<Script> takeScript(int templateId, const std::u16string &title) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = g_scripts.begin(); it != g_scripts.end(); ++it) {
      bool match = pass == 0 ? (templateId != 0 && it->templateId == templateId)
                             : (it->templateId == 0 && lstrcmpiW(it->title.c_str(), title.c_str()) == 0);
      if (!match) continue;
      std::unique_ptr<Script> s = std::move(it->script);
      g_scripts.erase(it);
      return s;
    }
  }
  return nullptr;
}

bool runAction(HWND hDlg, const UI_ACTION &a) {
  HWND ctl = nullptr;
  bool needsControl = a.kind == UI_ACTION_CLICK || a.kind == UI_ACTION_DOUBLE_CLICK ||
                      a.kind == UI_ACTION_CHOOSE_MOUSE || a.kind == UI_ACTION_CHOOSE_KEYS ||
                      a.kind == UI_ACTION_FOCUS || (a.kind == UI_ACTION_TYPE && a.id != 0);
  if (needsControl) {
    ctl = findControl(hDlg, a.id);
    if (!ctl) return false;
  }
  switch (a.kind) {
    case UI_ACTION_CLICK:
      if (reachable(ctl)) clickCentre(ctl, false);
      return true;
    case UI_ACTION_RIGHT_CLICK: {
      HWND target = a.id ? findControl(hDlg, a.id) : hDlg;
      if (!target) return false;
      if (!reachable(target)) return true;
      RECT rc;
      GetClientRect(target, &rc);
      LPARAM at = MAKELPARAM(rc.right / 2, rc.bottom / 2);
      PostMessageW(target, WM_RBUTTONDOWN, MK_RBUTTON, at);
      PostMessageW(target, WM_RBUTTONUP, 0, at);
      pumpQueue();
      return true;
    }
    case UI_ACTION_DOUBLE_CLICK:
      if (!reachable(ctl)) return true;
      if (a.index >= 0 && classIs(ctl, u"ListBox")) {
        RECT item;
        if (SendMessageW(ctl, LB_GETITEMRECT, (WPARAM)a.index, (LPARAM)&item) == LB_ERR) return false;
        postClick(ctl, (item.left + item.right) / 2, (item.top + item.bottom) / 2, true);
        return true;
      }
      clickCentre(ctl, true);
      return true;
    case UI_ACTION_TYPE:
      if (ctl) {
        if (!reachable(ctl)) return true;
        if (GetFocus() != ctl && !IsChild(ctl, GetFocus())) SetFocus(ctl);
      }
      for (const char16_t *p = a.text; p && *p; ++p) typeChar(hDlg, *p);
      return true;
    case UI_ACTION_KEY:
      for (UINT i = 0; i < (a.count ? a.count : 1); ++i) pressKey(hDlg, a.key, a.flags);
      return true;
    case UI_ACTION_CHOOSE_MOUSE: return chooseMouse(ctl, a);
    case UI_ACTION_CHOOSE_KEYS: return chooseKeys(hDlg, ctl, a);
    case UI_ACTION_FOCUS:
      focusControl(ctl);
      return true;
    case UI_ACTION_WAIT_TIMERS:
      for (UINT i = 0; i < a.count; ++i)
        if (!fireDueTimer(0, true)) break;
      return true;
    case UI_ACTION_WAIT_MS: advanceClock(a.count); return true;
    case UI_ACTION_CALLBACK:
      if (a.callback) a.callback(hDlg, a.context);
      return true;
    case UI_ACTION_END: return EndDialog(hDlg, a.result) != FALSE;
    case UI_ACTION_SPIN: {
      HWND spin = findControl(hDlg, a.id);
      if (!spin || !classIs(spin, UPDOWN_CLASSW)) return false;
      if (!reachable(spin)) return true;
      RECT rc;
      GetClientRect(spin, &rc);
      bool horz = (GetWindowLongW(spin, GWL_STYLE) & UDS_HORZ) != 0;
      bool up = a.index >= 0;
      int x = horz ? (up ? rc.right * 3 / 4 : rc.right / 4) : rc.right / 2;
      int y = horz ? rc.bottom / 2 : (up ? rc.bottom / 4 : rc.bottom * 3 / 4);
      for (UINT i = 0; i < (a.count ? a.count : 1) && peekWnd(spin); ++i) postClick(spin, x, y, false);
      return true;
    }
  }
  return false;
}

}  // namespace user

using namespace user;

WINAPI_EXPORT BOOL Standin_UiSetDialogScript(int templateId, const UI_ACTION *actions, UINT count) {
  if (templateId == 0 || (!actions && count)) return FALSE;
  std::unique_ptr<Script> s = copyScript(actions, count);
  if (!s) return FALSE;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_scripts.push_back(Registered{templateId, u"", std::move(s)});
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_UiSetDialogScriptByTitle(LPCWSTR title, const UI_ACTION *actions, UINT count) {
  if (!title || (!actions && count)) return FALSE;
  std::unique_ptr<Script> s = copyScript(actions, count);
  if (!s) return FALSE;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_scripts.push_back(Registered{0, title, std::move(s)});
  return TRUE;
}

WINAPI_EXPORT void Standin_UiSetActionSource(UiActionSource source, void *context) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_source = source;
  g_sourceContext = source ? context : nullptr;
}

WINAPI_EXPORT BOOL Standin_UiRunActions(HWND hDlg, const UI_ACTION *actions, UINT count) {
  if (!findWnd(hDlg) || (!actions && count)) return FALSE;
  BOOL ok = TRUE;
  for (UINT i = 0; i < count && peekWnd(hDlg); ++i) {
    if (!runAction(hDlg, actions[i])) ok = FALSE;
    pumpQueue();
  }
  return ok;
}
