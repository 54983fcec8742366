// Buttons: push, default push, check boxes (two- and three-state), radio
// buttons, group boxes and owner-drawn buttons. Automatic kinds change their
// check state before the parent hears BN_CLICKED; an automatic radio button
// unchecks the other radio buttons of its group. BM_SETCHECK sends nothing.
#include "user_internal.h"

namespace user {
namespace {

struct ButtonData : ControlData {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
  WPARAM imageType = IMAGE_BITMAP;
};

UINT typeOf(HWND hwnd) { return (UINT)(GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK); }

bool isRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool isCheckable(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE || isRadio(type);
}

void setCheck(HWND hwnd, ButtonData *d, UINT check) {
  UINT type = typeOf(hwnd);
  if (!isCheckable(type)) return;
  if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  d->check = check;
  // A radio button is a tab stop while it is checked.
  if (isRadio(type)) {
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    SetWindowLongW(hwnd, GWL_STYLE, check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The click a user's release of the mouse (or of the space bar) makes.
void click(HWND hwnd, ButtonData *d) {
  UINT type = typeOf(hwnd);
  switch (type) {
    case BS_AUTOCHECKBOX: setCheck(hwnd, d, d->check ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTO3STATE: setCheck(hwnd, d, (d->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: {
      setCheck(hwnd, d, BST_CHECKED);
      // Every radio button of the group, enabled or not, is unchecked.
      std::shared_ptr<Wnd> p = peekWnd(GetParent(hwnd));
      if (p) {
        std::vector<HWND> kids = p->children;
        size_t at = 0;
        while (at < kids.size() && kids[at] != hwnd) ++at;
        size_t start = at;
        while (start > 0 && !(GetWindowLongW(kids[start], GWL_STYLE) & WS_GROUP)) --start;
        size_t end = at + 1;
        while (end < kids.size() && !(GetWindowLongW(kids[end], GWL_STYLE) & WS_GROUP)) ++end;
        for (size_t i = start; i < end; ++i) {
          if (kids[i] == hwnd || !peekWnd(kids[i])) continue;
          if (SendMessageW(kids[i], WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessageW(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
        }
      }
      break;
    }
    default: break;
  }
  notifyParent(hwnd, BN_CLICKED);
}

void paint(HWND hwnd, ButtonData *d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (typeOf(hwnd) == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = (UINT)GetDlgCtrlID(hwnd);
    dis.itemID = 0;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (d->pushed ? ODS_SELECTED : 0) | (d->focused ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->control = std::make_unique<ButtonData>();
  ButtonData *d = dynamic_cast<ButtonData *>(w->control.get());
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  UINT type = (UINT)(w->style & BS_TYPEMASK);
  switch (msg) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_PUSHBUTTON:
        case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
      }
      return DLGC_BUTTON;
    case BM_GETCHECK: return isCheckable(type) ? d->check : 0;
    case BM_SETCHECK: setCheck(hwnd, d, (UINT)wParam); return 0;
    case BM_GETSTATE:
      return (isCheckable(type) ? d->check : 0) | (d->pushed ? BST_PUSHED : 0) | (d->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      d->pushed = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case BM_SETSTYLE:
      w->style = (w->style & ~0xFFFFu) | (DWORD)(wParam & 0xFFFF);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd) || type == BS_GROUPBOX) return 0;
      SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = d->imageType == wParam ? d->image : nullptr;
      d->image = (HANDLE)lParam;
      d->imageType = wParam;
      return (LRESULT)old;
    }
    case BM_GETIMAGE: return d->imageType == wParam ? (LRESULT)d->image : 0;
    case WM_LBUTTONDBLCLK:
      if (isRadio(type) || type == BS_OWNERDRAW || (w->style & BS_NOTIFY)) {
        notifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      SetCapture(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!peekWnd(hwnd)) return 0;
      d->pushed = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      bool wasPushed = d->pushed;
      d->pushed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      RECT rc;
      GetClientRect(hwnd, &rc);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (wasPushed && PtInRect(&rc, pt)) click(hwnd, d);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) {
        d->pushed = true;
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE && d->pushed) {
        d->pushed = false;
        click(hwnd, d);
      }
      return 0;
    case WM_SETFOCUS:
      d->focused = true;
      if (w->style & BS_NOTIFY) notifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d->focused = false;
      d->pushed = false;
      if (w->style & BS_NOTIFY) notifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); break;
    case WM_PAINT: paint(hwnd, d); return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace user
