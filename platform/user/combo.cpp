// Combo boxes: a selection field (an edit control for CBS_DROPDOWN and
// CBS_SIMPLE) and a list window of class "ComboLBox" that holds the items and
// is shown while the list is dropped.
//
// Notification order to the parent:
//   drop (mouse or keyboard)     CBN_DROPDOWN, then the list shows
//   item clicked in the list     CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE (when
//                                the selection changed)
//   arrows in the open list      CBN_SELCHANGE for each change
//   Enter (or F4) in the list    CBN_SELENDOK, CBN_CLOSEUP
//   Escape, or the focus leaves  CBN_SELENDCANCEL, CBN_CLOSEUP
//   arrows on a closed list      CBN_SELCHANGE (the extended interface opens
//                                the list with the down arrow instead)
//   typing in the edit           CBN_EDITUPDATE, CBN_EDITCHANGE
// CB_SETCURSEL and the other messages send nothing.
#include <algorithm>
#include <climits>

#include "user_internal.h"

namespace user {

int listSetCurrent(HWND list, int index);

namespace {

constexpr int kFieldHeight = 15;
constexpr int kButtonWidth = 17;
constexpr int kEditId = 1001;

struct ComboData : ControlData {
  HWND list = nullptr;
  HWND edit = nullptr;
  bool dropped = false;
  bool extendedUI = false;
  bool settingEdit = false;
  bool focused = false;
  int fieldHeight = kFieldHeight;
  int listHeight = 0;
  int droppedWidth = 0;
};

UINT kindOf(const std::shared_ptr<Wnd> &w) { return w->style & 3; }

ComboData *dataOf(HWND combo) { return controlOf<ComboData>(combo); }

int currentOf(ComboData *d) { return (int)SendMessageW(d->list, LB_GETCURSEL, 0, 0); }

std::u16string itemText(ComboData *d, int i) {
  LRESULT len = SendMessageW(d->list, LB_GETTEXTLEN, (WPARAM)i, 0);
  if (len < 0) return u"";
  std::u16string s((size_t)len + 4, u'\0');
  LRESULT got = SendMessageW(d->list, LB_GETTEXT, (WPARAM)i, (LPARAM)s.data());
  s.resize(got < 0 ? 0 : std::min<size_t>((size_t)got, (size_t)len));
  return s;
}

// Shows the current item in the selection field, without notifications.
void updateField(HWND combo, const std::shared_ptr<Wnd> &w, ComboData *d) {
  int cur = currentOf(d);
  std::u16string text = cur >= 0 ? itemText(d, cur) : u"";
  if ((w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(w->style & CBS_HASSTRINGS)) text.clear();
  if (d->edit) {
    d->settingEdit = true;
    SetWindowTextW(d->edit, text.c_str());
    SendMessageW(d->edit, EM_SETSEL, 0, -1);
    d->settingEdit = false;
  } else {
    w->text = text;
  }
  InvalidateRect(combo, nullptr, FALSE);
}

void notify(HWND combo, UINT code) { notifyParent(combo, code); }

// The dropped list's height: whole rows, as many as there are items (one
// when there are none) and as fit in the height the template asked for; with
// CBS_NOINTEGRALHEIGHT that height as it stands.
int droppedHeight(const std::shared_ptr<Wnd> &w, ComboData *d) {
  constexpr int kBorders = 2;
  if (d->listHeight > 0 && (w->style & CBS_NOINTEGRALHEIGHT)) return d->listHeight;
  const int count = (int)SendMessageW(d->list, LB_GETCOUNT, 0, 0);
  const int room = d->listHeight > 0 ? d->listHeight - kBorders : INT_MAX;
  int height = 0;
  for (int i = 0; i < std::max(1, count); ++i) {
    int row = (int)SendMessageW(d->list, LB_GETITEMHEIGHT, (WPARAM)i, 0);
    if (row <= 0) row = kTextHeight;
    if (i > 0 && height > room - row) break;
    height += row;
  }
  return height + kBorders;
}

void placeList(HWND combo, const std::shared_ptr<Wnd> &w, ComboData *d) {
  RECT rc;
  GetWindowRect(combo, &rc);
  int width = std::max<int>(rc.right - rc.left, d->droppedWidth);
  SetWindowPos(d->list, HWND_TOP, rc.left, rc.bottom, width, droppedHeight(w, d), SWP_NOACTIVATE);
}

void drop(HWND combo, ComboData *d) {
  if (d->dropped) return;
  notify(combo, CBN_DROPDOWN);
  std::shared_ptr<Wnd> w = peekWnd(combo);
  if (!w) return;
  d->dropped = true;
  placeList(combo, w, d);
  ShowWindow(d->list, SW_SHOWNA);
  SetCapture(d->list);
  UpdateWindow(d->list);
}

void closeUp(HWND combo, ComboData *d, bool ok) {
  if (!d->dropped) return;
  notify(combo, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!peekWnd(combo)) return;
  d->dropped = false;
  if (GetCapture() == d->list) ReleaseCapture();
  ShowWindow(d->list, SW_HIDE);
  notify(combo, CBN_CLOSEUP);
}

// A selection the user makes with the keyboard.
void moveSelection(HWND combo, const std::shared_ptr<Wnd> &w, ComboData *d, int target) {
  int count = (int)SendMessageW(d->list, LB_GETCOUNT, 0, 0);
  if (count == 0) return;
  target = std::clamp(target, 0, count - 1);
  if (target == currentOf(d)) return;
  listSetCurrent(d->list, target);
  updateField(combo, w, d);
  notify(combo, CBN_SELCHANGE);
}

void keyDown(HWND combo, const std::shared_ptr<Wnd> &w, ComboData *d, WPARAM key) {
  int cur = currentOf(d);
  int count = (int)SendMessageW(d->list, LB_GETCOUNT, 0, 0);
  bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  switch (key) {
    case VK_F4:
      if (d->extendedUI) return;
      if (d->dropped)
        closeUp(combo, d, true);
      else
        drop(combo, d);
      return;
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        if (d->dropped)
          closeUp(combo, d, true);
        else
          drop(combo, d);
        return;
      }
      if (!d->dropped && d->extendedUI && key == VK_DOWN && kindOf(w) != CBS_SIMPLE) {
        drop(combo, d);
        return;
      }
      moveSelection(combo, w, d, cur < 0 ? 0 : cur + (key == VK_DOWN ? 1 : -1));
      return;
    case VK_HOME: moveSelection(combo, w, d, 0); return;
    case VK_END: moveSelection(combo, w, d, count - 1); return;
    case VK_PRIOR: moveSelection(combo, w, d, cur - 8); return;
    case VK_NEXT: moveSelection(combo, w, d, cur + 8); return;
    case VK_RETURN:
      if (d->dropped) closeUp(combo, d, true);
      return;
    case VK_ESCAPE:
      if (d->dropped) closeUp(combo, d, false);
      return;
  }
  DefWindowProcW(combo, WM_KEYDOWN, key, 0);
}

}  // namespace

// The list reports an item the user clicked.
void comboListClicked(HWND combo, int index) {
  std::shared_ptr<Wnd> w = peekWnd(combo);
  ComboData *d = dataOf(combo);
  if (!w || !d) return;
  bool changed = index != currentOf(d);
  listSetCurrent(d->list, index);
  updateField(combo, w, d);
  closeUp(combo, d, true);
  if (changed && peekWnd(combo)) notify(combo, CBN_SELCHANGE);
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<ComboData>();
  ComboData *d = dynamic_cast<ComboData *>(w->control.get());
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg != WM_NCCREATE && msg != WM_CREATE && !d->list && msg != WM_NCDESTROY && msg != WM_DESTROY)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  bool ownerDrawn = (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  switch (msg) {
    case WM_CREATE: {
      const CREATESTRUCTW *cs = (const CREATESTRUCTW *)lParam;
      DWORD listStyle = WS_POPUP | WS_BORDER | LBS_COMBOBOX | LBS_NOTIFY;
      if (w->style & CBS_SORT) listStyle |= LBS_SORT;
      if (w->style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
      if (w->style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
      if (w->style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
      if (w->style & WS_VSCROLL) listStyle |= WS_VSCROLL;  // the dropped list's scroll bar
      if (w->style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
      d->list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", nullptr, listStyle, 0, 0, 0, 0, nullptr, nullptr,
                                w->instance, (LPVOID)hwnd);
      if (!d->list) return -1;
      if (std::shared_ptr<Wnd> lw = peekWnd(d->list)) lw->owner = hwnd;
      if (w->style & CBS_OWNERDRAWFIXED) {
        // The selection field, then the items.
        MEASUREITEMSTRUCT mis{ODT_COMBOBOX, (UINT)w->id, (UINT)-1, (UINT)(cs ? cs->cx : 0), kFieldHeight, 0};
        SendMessageW(w->parent, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
        d->fieldHeight = mis.itemHeight ? (int)mis.itemHeight : kFieldHeight;
        MEASUREITEMSTRUCT item{ODT_COMBOBOX, (UINT)w->id, 0, (UINT)(cs ? cs->cx : 0), kTextHeight, 0};
        SendMessageW(w->parent, WM_MEASUREITEM, item.CtlID, (LPARAM)&item);
        SendMessageW(d->list, LB_SETITEMHEIGHT, 0, item.itemHeight ? item.itemHeight : kTextHeight);
      }
      if (kindOf(w) == CBS_DROPDOWN || kindOf(w) == CBS_SIMPLE) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        if (w->style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
        if (w->style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
        int width = cs ? cs->cx : 0;
        d->edit = CreateWindowExW(0, u"Edit", nullptr, editStyle, 3, 3, std::max(0, width - kButtonWidth - 6),
                                  d->fieldHeight, hwnd, (HMENU)(ULONG_PTR)kEditId, w->instance, nullptr);
      }
      // The window is the selection field; the height asked for is the dropped list's.
      int height = d->fieldHeight + 6;
      if (cs) d->listHeight = std::max(0, cs->cy - height);
      if (kindOf(w) != CBS_SIMPLE)
        SetWindowPos(hwnd, nullptr, 0, 0, cs ? cs->cx : 0, height, SWP_NOMOVE | SWP_NOZORDER);
      return 0;
    }
    case WM_DESTROY:
      if (d->list && peekWnd(d->list)) DestroyWindow(d->list);
      d->list = nullptr;
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      if (d->edit) code |= DLGC_HASSETSEL;
      if (d->dropped) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFONT:
      w->font = (HFONT)wParam;
      if (d->edit) SendMessageW(d->edit, WM_SETFONT, wParam, lParam);
      SendMessageW(d->list, WM_SETFONT, wParam, lParam);
      return 0;
    case WM_SETTEXT:
      if (d->edit) {
        d->settingEdit = true;
        SetWindowTextW(d->edit, (LPCWSTR)lParam);
        d->settingEdit = false;
        return TRUE;
      }
      w->text = lParam ? (LPCWSTR)lParam : u"";
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (d->edit) return SendMessageW(d->edit, msg, wParam, lParam);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case EM_SETSEL:
    case CB_SETEDITSEL:
      if (!d->edit) return CB_ERR;
      SendMessageW(d->edit, EM_SETSEL, msg == EM_SETSEL ? wParam : (WPARAM)(short)LOWORD(lParam),
                   msg == EM_SETSEL ? lParam : (LPARAM)(short)HIWORD(lParam));
      return TRUE;
    case CB_GETEDITSEL: return d->edit ? SendMessageW(d->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_LIMITTEXT:
      if (d->edit) SendMessageW(d->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_ADDSTRING: return SendMessageW(d->list, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return SendMessageW(d->list, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      bool wasCurrent = (int)wParam == currentOf(d);
      LRESULT r = SendMessageW(d->list, LB_DELETESTRING, wParam, lParam);
      if (wasCurrent && r >= 0) updateField(hwnd, w, d);
      return r;
    }
    case CB_RESETCONTENT:
      SendMessageW(d->list, LB_RESETCONTENT, 0, 0);
      updateField(hwnd, w, d);
      return CB_OKAY;
    case CB_GETCOUNT: return SendMessageW(d->list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return currentOf(d);
    case CB_SETCURSEL: {
      LRESULT r = listSetCurrent(d->list, (int)wParam);
      updateField(hwnd, w, d);
      return r;
    }
    case CB_GETLBTEXT: return SendMessageW(d->list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessageW(d->list, LB_GETTEXTLEN, wParam, lParam);
    case CB_SETITEMDATA: return SendMessageW(d->list, LB_SETITEMDATA, wParam, lParam);
    case CB_GETITEMDATA: return SendMessageW(d->list, LB_GETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return SendMessageW(d->list, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessageW(d->list, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      LRESULT i = SendMessageW(d->list, LB_FINDSTRING, wParam, lParam);
      if (i < 0) return CB_ERR;
      listSetCurrent(d->list, (int)i);
      updateField(hwnd, w, d);
      return i;
    }
    case CB_GETTOPINDEX: return SendMessageW(d->list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return SendMessageW(d->list, LB_SETTOPINDEX, wParam, 0);
    case CB_INITSTORAGE: return SendMessageW(d->list, LB_INITSTORAGE, wParam, lParam);
    case CB_SETITEMHEIGHT: {
      if (lParam <= 0 || lParam > 255) return CB_ERR;
      if ((int)wParam == -1) {
        d->fieldHeight = (int)lParam;
        if (kindOf(w) != CBS_SIMPLE) {
          RECT rc = w->rect;
          SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, d->fieldHeight + 6, SWP_NOMOVE | SWP_NOZORDER);
        }
        return CB_OKAY;
      }
      return SendMessageW(d->list, LB_SETITEMHEIGHT, wParam, lParam);
    }
    case CB_GETITEMHEIGHT:
      if ((int)wParam == -1) return d->fieldHeight;
      return SendMessageW(d->list, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETEXTENDEDUI: d->extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return d->extendedUI ? TRUE : FALSE;
    case CB_GETDROPPEDSTATE: return d->dropped ? TRUE : FALSE;
    case CB_SHOWDROPDOWN:
      if (wParam)
        drop(hwnd, d);
      else if (d->dropped)
        closeUp(hwnd, d, false);
      return TRUE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT rc;
      GetWindowRect(hwnd, &rc);
      rc.bottom = rc.top + d->fieldHeight + 6 + d->listHeight;
      rc.right = rc.left + std::max<LONG>(rc.right - rc.left, d->droppedWidth);
      *(RECT *)lParam = rc;
      return TRUE;
    }
    case CB_SETDROPPEDWIDTH: d->droppedWidth = (int)wParam; return d->droppedWidth;
    case CB_GETDROPPEDWIDTH: {
      RECT rc;
      GetWindowRect(hwnd, &rc);
      return std::max<LONG>(rc.right - rc.left, d->droppedWidth);
    }
    case CB_SETLOCALE:
    case CB_GETLOCALE: return 0x0409;
    case WM_COMMAND:
      // From the selection field's edit control.
      if ((HWND)lParam == d->edit && d->edit) {
        switch (HIWORD(wParam)) {
          case EN_UPDATE:
            if (!d->settingEdit) notify(hwnd, CBN_EDITUPDATE);
            break;
          case EN_CHANGE:
            if (!d->settingEdit) notify(hwnd, CBN_EDITCHANGE);
            break;
          case EN_SETFOCUS:
            if (!d->focused) {
              d->focused = true;
              notify(hwnd, CBN_SETFOCUS);
            }
            break;
          case EN_KILLFOCUS: {
            HWND to = GetFocus();
            if (to != hwnd && to != d->list && to != d->edit) {
              closeUp(hwnd, d, false);
              d->focused = false;
              notify(hwnd, CBN_KILLFOCUS);
            }
            break;
          }
        }
      }
      return 0;
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: return w->parent ? SendMessageW(w->parent, msg, wParam, lParam) : 0;
    case WM_SETFOCUS:
      if (d->edit) {
        SetFocus(d->edit);
        return 0;
      }
      if (!d->focused) {
        d->focused = true;
        notify(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS: {
      HWND to = (HWND)wParam;
      if (d->edit && (to == d->edit || to == d->list)) return 0;
      if (!d->edit || to != d->edit) {
        closeUp(hwnd, d, false);
        if (d->focused && to != d->edit) {
          d->focused = false;
          notify(hwnd, CBN_KILLFOCUS);
        }
      }
      return 0;
    }
    case WM_ENABLE:
      if (!wParam) closeUp(hwnd, d, false);
      if (d->edit) EnableWindow(d->edit, wParam ? TRUE : FALSE);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      HWND focusTarget = d->edit ? d->edit : hwnd;
      if (GetFocus() != focusTarget) SetFocus(hwnd);
      if (!peekWnd(hwnd) || kindOf(w) == CBS_SIMPLE) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      int x = GET_X_LPARAM(lParam);
      bool onButton = x >= rc.right - kButtonWidth;
      if (kindOf(w) == CBS_DROPDOWN && !onButton) return 0;
      if (d->dropped)
        closeUp(hwnd, d, true);
      else
        drop(hwnd, d);
      return 0;
    }
    case WM_LBUTTONUP: return 0;
    case WM_KEYDOWN:
      keyDown(hwnd, w, d, wParam);
      return 0;
    case WM_CHAR:
      if (d->edit) return SendMessageW(d->edit, msg, wParam, lParam);
      if (wParam >= 0x20) {
        // Type-ahead: the next item starting with the character.
        WCHAR text[2] = {(WCHAR)wParam, 0};
        LRESULT i = SendMessageW(d->list, LB_FINDSTRING, (WPARAM)currentOf(d), (LPARAM)text);
        if (i >= 0) moveSelection(hwnd, w, d, (int)i);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (ownerDrawn && w->parent) {
        int cur = currentOf(d);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = (UINT)w->id;
        dis.itemID = (UINT)cur;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_COMBOBOXEDIT | (GetFocus() == hwnd && !d->dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        GetClientRect(hwnd, &dis.rcItem);
        dis.rcItem.left += 3;
        dis.rcItem.top += 3;
        dis.rcItem.right -= kButtonWidth + 3;
        dis.rcItem.bottom -= 3;
        dis.itemData = cur >= 0 ? (ULONG_PTR)SendMessageW(d->list, LB_GETITEMDATA, (WPARAM)cur, 0) : 0;
        SendMessageW(w->parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
      } else if (w->parent) {
        SendMessageW(w->parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)hwnd);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace user
