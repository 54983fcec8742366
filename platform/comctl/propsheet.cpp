// Property sheets: a modal (or modeless) dialog with a tab control, one child
// dialog per page, and OK, Cancel, Apply and Help buttons.
//
// Pages are created on their first activation, from their template made a
// control child (WS_CHILD | DS_CONTROL, no caption or frame); their
// WM_INITDIALOG carries the sheet's own copy of their PROPSHEETPAGEW. The
// sheet tells its pages through WM_NOTIFY with a PSHNOTIFY from the sheet
// (idFrom 0): PSN_SETACTIVE on activation, PSN_KILLACTIVE before a page is
// left (a nonzero answer keeps it), PSN_APPLY to every created page on OK and
// Apply (PSNRET_INVALID activates the page that refused, and the sheet stays),
// PSN_QUERYCANCEL and PSN_RESET on Cancel, PSN_HELP on Help. The sheet
// destroys the page handles it was given when it ends.
//
// Layout in pixels: the tab control at (7, 7) with its tabs in as many rows as
// they need (TCS_MULTILINE), its display area as large as the largest page; the buttons (75 x 23, 6 apart) below it at the right:
// OK, Cancel, Apply (unless PSH_NOAPPLYNOW), Help (with PSH_HASHELP or a page
// with PSP_HASHELP).
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "comctl_internal.h"
#include "propsheet_internal.h"
#include "standin/ui_common.h"

// Runs a property sheet from a header. CreatePropertySheetPageW copies each page record into a
// registered _PSP handle. runPropertySheet collects those handles, reads and restyles each page's
// template up front, builds an item-less sheet template and runs it modally or modelessly with
// SheetProc. SheetProc receives the Sheet through WM_INITDIALOG, keeps it in DWLP_USER, lays out
// the tab control and buttons, and activates the start page. Button presses, PSM_PRESSBUTTON and
// tab changes all go through pressButton, applyAll, mayLeave and activate, which reach the pages
// through notifyPage. The set of live handles and its lock are shared by every sheet in the
// process.
struct _PSP {
  std::vector<BYTE> bytes;  // the page record as given, dwSize bytes
  // CreatePropertySheetPageW pads bytes to at least sizeof(PROPSHEETPAGEW) with zeros, so every
  // field read through this view lies inside the buffer even for a shorter V1 record.
  PROPSHEETPAGEW *page() { return (PROPSHEETPAGEW *)bytes.data(); }
};

namespace comctl {
namespace {

// Upper bound handed to parseDialogTemplate when a PSP_DLGINDIRECT template comes as a bare
// pointer with no length of its own.
constexpr size_t kTemplateLimit = 1 << 20;
// Largest dwSize CreatePropertySheetPageW accepts; the smallest is PROPSHEETPAGEW_V1_SIZE.
constexpr DWORD kPageRecordLimit = 1 << 16;
constexpr int kMargin = 7, kButtonW = 75, kButtonH = 23, kButtonGap = 6;

std::recursive_mutex g_lock;
// Every handle CreatePropertySheetPageW returned and DestroyPropertySheetPage has not yet taken
// back; phpage entries are checked against it. The mutex is recursive so a page callback run under
// it could call back in.
std::set<HPROPSHEETPAGE> g_pages;

bool knownPage(HPROPSHEETPAGE h) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return h && g_pages.count(h);
}

struct SheetPage {
  HPROPSHEETPAGE handle = nullptr;
  HWND hwnd = nullptr;
  std::vector<BYTE> tpl;  // the page's template, made a control child
  // Set when the template could not be read, PSPCB_CREATE refused, or the dialog could not be
  // made; createPage then never retries this page.
  bool failed = false;
};

struct Sheet {
  DWORD flags = 0;
  HINSTANCE instance = nullptr;
  std::u16string caption;
  PFNPROPSHEETCALLBACK callback = nullptr;
  std::vector<SheetPage> pages;
  // Index of the page shown first; runPropertySheet keeps it within range.
  int start = 0;
  // Index of the shown page, or -1 before the first activation and after a modeless sheet ends.
  int cur = -1;
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  RECT area{};  // the pages' place, in the sheet's client coordinates
  bool changed = false;
  // True once any OK or Apply got through every page; endSheet turns it into the result 1.
  bool applied = false;
  bool endedOk = false;
  bool ended = false;
  // ID_PSRESTARTWINDOWS and ID_PSREBOOTSYSTEM bits ORed in by PSM_RESTARTWINDOWS and
  // PSM_REBOOTSYSTEM; when nonzero it replaces the 0 or 1 result.
  int restart = 0;
  bool modeless = false;
};

Sheet *sheetOf(HWND hwnd) {
  user::DialogData *d = user::dialogOf(hwnd);
  // Only a window the dialog layer knows is trusted to hold a Sheet pointer in DWLP_USER.
  if (!d) return nullptr;
  return (Sheet *)GetWindowLongPtrW(hwnd, DWLP_USER);
}

LRESULT notifyPage(Sheet *s, int index, UINT code, LPARAM lParam) {
  // An index out of range or a page with no live window answers 0, which mayLeave, applyAll and
  // Cancel read as no refusal.
  if (index < 0 || index >= (int)s->pages.size() || !IsWindow(s->pages[index].hwnd)) return 0;
  PSHNOTIFY nm{};
  nm.hdr.hwndFrom = s->hwnd;
  nm.hdr.idFrom = 0;
  nm.hdr.code = code;
  nm.lParam = lParam;
  return SendMessageW(s->pages[index].hwnd, WM_NOTIFY, 0, (LPARAM)&nm);
}

// The page's template bytes, made a control child; false when it cannot be read.
bool pageTemplate(HPROPSHEETPAGE h, std::vector<BYTE> *out) {
  PROPSHEETPAGEW *p = h->page();
  std::vector<BYTE> bytes;
  // An indirect template carries no length, so it is parsed once against kTemplateLimit to learn
  // its extent and exactly that many bytes are copied.
  if (p->dwFlags & PSP_DLGINDIRECT) {
    if (!p->pResource) return false;
    user::DialogTemplate t;
    if (!user::parseDialogTemplate((const BYTE *)p->pResource, kTemplateLimit, &t)) return false;
    bytes.assign((const BYTE *)p->pResource, (const BYTE *)p->pResource + t.extent);
  } else if (!user::dialogTemplateBytes(p->hInstance, p->pszTemplate, &bytes)) {
    return false;
  }
  user::DialogTemplate t;
  if (!user::parseDialogTemplate(bytes.data(), bytes.size(), &t)) return false;
  // The style DWORD sits at offset 0 of a DLGTEMPLATE and at offset 12 of a DLGTEMPLATEEX, after
  // dlgVer, signature, helpID and exStyle.
  size_t at = t.extended ? 12 : 0;
  DWORD style;
  memcpy(&style, bytes.data() + at, 4);
  // Frame, caption, popup, visibility and centering bits are cleared so the page becomes an
  // invisible, borderless child placed by the sheet; activate shows it.
  style &= ~(DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_DISABLED | DS_MODALFRAME | WS_THICKFRAME |
                    WS_BORDER | DS_CENTER);
  style |= WS_CHILD | DS_CONTROL;
  memcpy(bytes.data() + at, &style, 4);
  *out = std::move(bytes);
  return true;
}

std::u16string resourceText(HINSTANCE inst, LPCWSTR text) {
  if (!text) return u"";
  if (IS_INTRESOURCE(text)) {
    LPCWSTR res = nullptr;
    // A buffer length of 0 makes LoadStringW return a read-only pointer to the resource string
    // itself; that string is not NUL-terminated, hence the explicit length n.
    int n = LoadStringW(inst, (UINT)(ULONG_PTR)text, (LPWSTR)&res, 0);
    return res && n > 0 ? std::u16string(res, (size_t)n) : std::u16string();
  }
  return textOf(text);
}

std::u16string pageTitle(const SheetPage &sp) {
  PROPSHEETPAGEW *p = sp.handle->page();
  // With PSP_USETITLE the record's pszTitle (text or string id) wins; otherwise the caption stored
  // in the page's own template is used.
  if (p->dwFlags & PSP_USETITLE) return resourceText(p->hInstance, p->pszTitle);
  user::DialogTemplate t;
  if (!sp.tpl.empty() && user::parseDialogTemplate(sp.tpl.data(), sp.tpl.size(), &t)) return t.title;
  return u"";
}

bool createPage(Sheet *s, int index) {
  SheetPage &sp = s->pages[index];
  if (sp.hwnd) return true;
  if (sp.failed || sp.tpl.empty()) return false;
  PROPSHEETPAGEW *p = sp.handle->page();
  // A zero answer to PSPCB_CREATE refuses the page for good through failed.
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback && !p->pfnCallback(nullptr, PSPCB_CREATE, p)) {
    sp.failed = true;
    return false;
  }
  // A resource template named by integer id passes that id on; string-named and indirect templates
  // pass 0.
  int id = !(p->dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(p->pszTemplate) ? (int)(ULONG_PTR)p->pszTemplate : 0;
  std::vector<BYTE> tpl = sp.tpl;
  // A page made because its tab was clicked leaves the focus on the tabs.
  HWND focus = GetFocus();
  // The page's dialog proc gets the sheet's own record copy as its WM_INITDIALOG lParam, so
  // changes it makes there persist in the handle.
  HWND page = user::createDialog(p->hInstance, tpl.data(), tpl.size(), s->hwnd, p->pfnDlgProc, (LPARAM)p, false, id);
  if (!page) {
    sp.failed = true;
    return false;
  }
  // The page's WM_INITDIALOG runs inside createDialog and may end or destroy the sheet; then the
  // page is not stored or placed.
  if (!IsWindow(s->hwnd)) return false;
  if (focus && focus == s->tab && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
  s->pages[index].hwnd = page;
  // Each page is sized to the full display area computed by layout, regardless of its template
  // size.
  SetWindowPos(page, HWND_TOP, s->area.left, s->area.top, s->area.right - s->area.left, s->area.bottom - s->area.top,
               SWP_NOACTIVATE);
  return true;
}

// Makes page `index` the current one; false when it cannot be made.
bool activate(Sheet *s, int index) {
  // Callers ask the old page through mayLeave first; activate itself never sends PSN_KILLACTIVE.
  if (index < 0 || index >= (int)s->pages.size()) return false;
  if (!createPage(s, index)) return false;
  int old = s->cur;
  // cur is updated before PSN_SETACTIVE so a page asking PSM_GETCURRENTPAGEHWND during that
  // notification gets its own window.
  s->cur = index;
  notifyPage(s, index, PSN_SETACTIVE, 0);
  if (old >= 0 && old != index && old < (int)s->pages.size() && IsWindow(s->pages[old].hwnd))
    ShowWindow(s->pages[old].hwnd, SW_HIDE);
  if (IsWindow(s->pages[index].hwnd)) ShowWindow(s->pages[index].hwnd, SW_SHOW);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so this cannot re-enter the tab notification handling in
  // SheetProc.
  if (s->tab) SendMessageW(s->tab, TCM_SETCURSEL, (WPARAM)index, 0);
  return true;
}

// Asks the current page whether it may be left.
bool mayLeave(Sheet *s) { return s->cur < 0 || !notifyPage(s, s->cur, PSN_KILLACTIVE, 0); }

// PSN_APPLY to every created page; false when one refused.
bool applyAll(Sheet *s, bool ok) {
  // The current page validates first; only if it may be left is PSN_APPLY sent, in page order, to
  // each created page, so pages never shown are not asked.
  if (!mayLeave(s)) return false;
  for (int i = 0; i < (int)s->pages.size(); ++i) {
    if (!s->pages[i].hwnd) continue;
    LRESULT r = notifyPage(s, i, PSN_APPLY, ok ? TRUE : FALSE);
    // PSNRET_INVALID moves to the refusing page; later pages are not asked and the sheet stays
    // open.
    if (r == PSNRET_INVALID) {
      if (i != s->cur) activate(s, i);
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  s->applied = true;
  s->changed = false;
  // A full apply leaves nothing pending, so Apply stays disabled until the next PSM_CHANGED.
  EnableWindow(GetDlgItem(s->hwnd, IDD_APPLYNOW), FALSE);
  return true;
}

void endSheet(Sheet *s, bool ok) {
  s->ended = true;
  s->endedOk = ok;
  // Example: after one successful Apply and a PSM_REBOOTSYSTEM the result is ID_PSREBOOTSYSTEM,
  // not 1; with neither, Cancel yields 0.
  INT_PTR result = s->restart ? s->restart : (s->applied ? 1 : 0);
  if (s->modeless) {
    // A modeless sheet keeps its window; clearing cur makes Help and Apply's PSN_SETACTIVE reach
    // no page.
    s->cur = -1;
    return;
  }
  EndDialog(s->hwnd, result);
}

void pressButton(Sheet *s, int id) {
  switch (id) {
    case IDOK:
      if (applyAll(s, true)) endSheet(s, true);
      break;
    case IDCANCEL:
      // A nonzero answer to PSN_QUERYCANCEL keeps the sheet open; otherwise each created page gets
      // PSN_RESET before the sheet ends.
      if (s->cur >= 0 && notifyPage(s, s->cur, PSN_QUERYCANCEL, 0)) break;
      for (int i = 0; i < (int)s->pages.size(); ++i)
        if (s->pages[i].hwnd) notifyPage(s, i, PSN_RESET, FALSE);
      endSheet(s, false);
      break;
    case IDD_APPLYNOW:
      // PSN_KILLACTIVE was sent by applyAll and the sheet stays open, so the current page is told
      // it is active again.
      if (applyAll(s, false) && s->cur >= 0) notifyPage(s, s->cur, PSN_SETACTIVE, 0);
      break;
    case IDHELP:
      if (s->cur >= 0) notifyPage(s, s->cur, PSN_HELP, 0);
      break;
  }
}

void layout(Sheet *s) {
  HWND h = s->hwnd;
  int w = 0, ht = 0;
  bool help = (s->flags & PSH_HASHELP) != 0;
  for (SheetPage &sp : s->pages) {
    user::DialogTemplate t;
    if (!sp.tpl.empty() && user::parseDialogTemplate(sp.tpl.data(), sp.tpl.size(), &t)) {
      // Template sizes are in dialog units: x converts at kBaseUnitX per 4 units and y at
      // kBaseUnitY per 8, and the largest page in each direction sets the display area.
      w = std::max(w, MulDiv(t.cx, user::kBaseUnitX, 4));
      ht = std::max(ht, MulDiv(t.cy, user::kBaseUnitY, 8));
    }
    if (sp.handle->page()->dwFlags & PSP_HASHELP) help = true;
  }
  // The tabs wrap onto as many rows as they need; the control grows by those
  // rows, so that the display area keeps the largest page's size.
  RECT tabRect{kMargin, kMargin, kMargin + w + 8, kMargin + ht + 28};
  s->tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE,
                           tabRect.left, tabRect.top, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top, h,
                           (HMENU)(ULONG_PTR)IDC_PROPSHEET_TAB, s->instance, nullptr);
  for (int i = 0; i < (int)s->pages.size(); ++i) {
    std::u16string title = pageTitle(s->pages[i]);
    TCITEMW it{};
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = title.data();
    it.lParam = (LPARAM)s->pages[i].handle;
    SendMessageW(s->tab, TCM_INSERTITEMW, (WPARAM)i, (LPARAM)&it);
  }
  RECT outer{0, 0, w, ht};
  // Converting the largest page's size to a window rectangle gives the control height including
  // every tab row; this needs the items inserted above and the control at its final width.
  SendMessageW(s->tab, TCM_ADJUSTRECT, TRUE, (LPARAM)&outer);
  tabRect.bottom = tabRect.top + (outer.bottom - outer.top);
  SetWindowPos(s->tab, nullptr, 0, 0, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s->area = RECT{0, 0, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top};
  // Converting the control's rectangle back gives the display area; offsetting by the control's
  // position puts it in sheet client coordinates, where createPage places pages.
  SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&s->area);
  OffsetRect(&s->area, tabRect.left, tabRect.top);
  struct Button {
    int id;
    const char16_t *text;
    bool shown;
  } buttons[] = {{IDOK, u"OK", true},
                 {IDCANCEL, u"Cancel", true},
                 {IDD_APPLYNOW, u"&Apply", !(s->flags & PSH_NOAPPLYNOW)},
                 {IDHELP, u"Help", help}};
  int shown = 0;
  for (const Button &b : buttons) shown += b.shown;
  // Example: with OK, Cancel and Apply shown the button row is 3 * 75 + 2 * 6 = 237 pixels, so the
  // client is at least 7 + 237 + 7 = 251 pixels wide even when the pages are narrower.
  int clientW = std::max<int>(tabRect.right + kMargin, kMargin + shown * kButtonW + (shown - 1) * kButtonGap + kMargin);
  int y = tabRect.bottom + kMargin;
  // Buttons are right-aligned: the row starts where its width, plus the right margin, ends at
  // clientW.
  int x = clientW - kMargin - shown * kButtonW - (shown - 1) * kButtonGap;
  for (const Button &b : buttons) {
    if (!b.shown) continue;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // Apply starts disabled; PSM_CHANGED enables it.
    if (b.id == IDD_APPLYNOW) style |= WS_DISABLED;
    CreateWindowExW(0, u"Button", b.text, style, x, y, kButtonW, kButtonH, h, (HMENU)(ULONG_PTR)b.id, s->instance,
                    nullptr);
    x += kButtonW + kButtonGap;
  }
  SendMessageW(h, DM_SETDEFID, IDOK, 0);
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  // The frame and caption sizes are measured from the current window, so the final window gives a
  // client area exactly clientW wide and reaching 7 pixels below the buttons.
  int fw = (wr.right - wr.left) - cr.right, fh = (wr.bottom - wr.top) - cr.bottom;
  SetWindowPos(h, nullptr, 0, 0, clientW + fw, y + kButtonH + kMargin + fh, SWP_NOMOVE | SWP_NOZORDER);
}

void freePages(Sheet &s);

INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    Sheet *s = (Sheet *)lParam;
    SetWindowLongPtrW(hwnd, DWLP_USER, (LONG_PTR)s);
    s->hwnd = hwnd;
    layout(s);
    // PSCB_INITIALIZED comes after the tab control and buttons exist but before any page is
    // created.
    if (s->callback) s->callback(hwnd, PSCB_INITIALIZED, 0);
    // If the start page cannot be shown, the first page that can is shown instead; if none can,
    // cur stays -1.
    if (!activate(s, s->start)) {
      for (int i = 0; i < (int)s->pages.size(); ++i)
        if (activate(s, i)) break;
    }
    if (s->cur >= 0 && IsWindow(s->pages[s->cur].hwnd)) {
      HWND first = GetNextDlgTabItem(s->pages[s->cur].hwnd, nullptr, FALSE);
      if (first) SetFocus(first);
      // FALSE tells the dialog manager focus was set here, on the page's first tab stop, and must
      // not be moved.
      return FALSE;
    }
    return TRUE;
  }
  Sheet *s = sheetOf(hwnd);
  if (!s) return FALSE;
  auto answer = [&](LRESULT r) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, r);
    return TRUE;
  };
  switch (msg) {
    case WM_COMMAND:
      // Commands that name no control window are also taken as button presses.
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL || id == IDD_APPLYNOW || id == IDHELP) {
          pressButton(s, id);
          return TRUE;
        }
      }
      return FALSE;
    case WM_NOTIFY: {
      const NMHDR *h = (const NMHDR *)lParam;
      if (!h || h->hwndFrom != s->tab) return FALSE;
      // A nonzero answer to TCN_SELCHANGING makes the tab control keep its selection; here that
      // happens when the current page refuses PSN_KILLACTIVE.
      if (h->code == TCN_SELCHANGING) return answer(mayLeave(s) ? FALSE : TRUE);
      if (h->code == TCN_SELCHANGE) {
        int i = (int)SendMessageW(s->tab, TCM_GETCURSEL, 0, 0);
        // If the new page cannot be created, the tab selection is put back on the page still
        // shown.
        if (!activate(s, i) && s->cur >= 0) SendMessageW(s->tab, TCM_SETCURSEL, (WPARAM)s->cur, 0);
        return TRUE;
      }
      return FALSE;
    }
    case PSM_CHANGED:
      s->changed = true;
      EnableWindow(GetDlgItem(hwnd, IDD_APPLYNOW), TRUE);
      return answer(0);
    case PSM_UNCHANGED:
      s->changed = false;
      EnableWindow(GetDlgItem(hwnd, IDD_APPLYNOW), FALSE);
      return answer(0);
    case PSM_GETTABCONTROL: return answer((LRESULT)s->tab);
    case PSM_GETCURRENTPAGEHWND:
      return answer(s->cur >= 0 && !s->ended ? (LRESULT)s->pages[s->cur].hwnd : 0);
    case PSM_SETCURSEL: {
      int index = (int)wParam;
      // A page handle in lParam takes precedence over the index in wParam; if the handle appears
      // twice, the last match is used.
      if (lParam) {
        index = -1;
        for (int i = 0; i < (int)s->pages.size(); ++i)
          if (s->pages[i].handle == (HPROPSHEETPAGE)lParam) index = i;
      }
      if (index < 0 || index >= (int)s->pages.size() || !mayLeave(s)) return answer(FALSE);
      return answer(activate(s, index) ? TRUE : FALSE);
    }
    case PSM_PRESSBUTTON: {
      // Indices 0 to 2 map to no button and are ignored; 3 to 6 press OK, Apply, Cancel and Help.
      static const int ids[] = {0, 0, 0, IDOK, IDD_APPLYNOW, IDCANCEL, IDHELP};
      if (wParam < 7 && ids[wParam]) pressButton(s, ids[wParam]);
      return answer(0);
    }
    case PSM_APPLY: return answer(applyAll(s, false) ? TRUE : FALSE);
    case PSM_RESTARTWINDOWS: s->restart |= ID_PSRESTARTWINDOWS; return answer(0);
    case PSM_REBOOTSYSTEM: s->restart |= ID_PSREBOOTSYSTEM; return answer(0);
    case PSM_CANCELTOCLOSE:
      SetDlgItemTextW(hwnd, IDOK, u"Close");
      EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
      return answer(0);
    case PSM_QUERYSIBLINGS:
      for (SheetPage &sp : s->pages) {
        if (!sp.hwnd) continue;
        // Created pages are asked in order; the first nonzero answer ends the query and becomes
        // the result.
        LRESULT r = SendMessageW(sp.hwnd, PSM_QUERYSIBLINGS, wParam, lParam);
        if (r) return answer(r);
      }
      return answer(0);
    case PSM_SETTITLEW: {
      std::u16string t = resourceText(s->instance, (LPCWSTR)lParam);
      if (wParam & PSH_PROPTITLE) t = t.empty() ? u"Properties" : t + u" Properties";
      SetWindowTextW(hwnd, t.c_str());
      return answer(0);
    }
    case PSM_ISDIALOGMESSAGE: return answer(IsDialogMessageW(hwnd, (LPMSG)lParam));
    case WM_NCDESTROY:
      // A modeless sheet owns its state; a modal one belongs to PropertySheetW.
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      if (s->modeless) {
        freePages(*s);
        delete s;
      }
      return FALSE;
  }
  return FALSE;
}

// The sheet's own dialog template: a caption, no items.
std::vector<BYTE> sheetTemplate(const std::u16string &caption, bool modeless) {
  std::vector<BYTE> b;
  auto word = [&](WORD v) {
    b.push_back((BYTE)(v & 0xff));
    b.push_back((BYTE)(v >> 8));
  };
  // A DLGTEMPLATE (not extended) with DS_SETFONT, so the font size and face follow the caption.
  DWORD style = DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  if (modeless) style |= WS_VISIBLE;
  word((WORD)(style & 0xffff));
  word((WORD)(style >> 16));
  word(0);
  word(0);  // extended style
  word(0);  // items
  // Position 0, 0 and a 100 by 100 dialog-unit size; layout resizes the window in pixels once the
  // pages are measured.
  for (int i = 0; i < 4; ++i) word(i < 2 ? 0 : 100);
  word(0);  // menu
  word(0);  // class
  for (char16_t c : caption) word(c);
  word(0);
  word(8);
  for (char16_t c : std::u16string(u"MS Shell Dlg")) word(c);
  word(0);
  return b;
}

void freePages(Sheet &s) {
  // Destroys every handle the sheet holds, including those the caller passed in phpage, and leaves
  // the page list empty.
  for (SheetPage &sp : s.pages) DestroyPropertySheetPage(sp.handle);
  s.pages.clear();
}

}  // namespace

INT_PTR runPropertySheet(const PROPSHEETHEADERW *h, bool *endedOk) {
  if (endedOk) *endedOk = false;
  // Only the two known header sizes are accepted, and wizards are refused.
  if (!h || (h->dwSize != sizeof(PROPSHEETHEADERW) && h->dwSize != PROPSHEETHEADERW_V1_SIZE) ||
      (h->dwFlags & PSH_WIZARD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto s = std::make_unique<Sheet>();
  s->flags = h->dwFlags;
  s->instance = h->hInstance;
  s->callback = (h->dwFlags & PSH_USECALLBACK) ? h->pfnCallback : nullptr;
  s->modeless = (h->dwFlags & PSH_MODELESS) != 0;
  s->caption = resourceText(h->hInstance, h->pszCaption);
  if (h->dwFlags & PSH_PROPTITLE) s->caption = s->caption.empty() ? u"Properties" : s->caption + u" Properties";
  size_t ppspOffset = 0;
  // At most 1000 pages are taken; a null or unknown handle in phpage is skipped and the sheet goes
  // on.
  for (UINT i = 0; i < h->nPages && i < 1000; ++i) {
    HPROPSHEETPAGE page;
    if (h->dwFlags & PSH_PROPSHEETPAGE) {
      // The records follow each other, each as long as its dwSize says.
      const BYTE *base = (const BYTE *)h->ppsp;
      if (!base) break;
      // The sheet makes its own handles from the records; the first record
      // CreatePropertySheetPageW rejects ends the list, because the offset of the next record can
      // no longer be trusted.
      page = CreatePropertySheetPageW((const PROPSHEETPAGEW *)(base + ppspOffset));
      DWORD size = ((const PROPSHEETPAGEW *)(base + ppspOffset))->dwSize;
      if (!page || size < PROPSHEETPAGEW_V1_SIZE) break;
      ppspOffset += size;
    } else {
      page = h->phpage ? h->phpage[i] : nullptr;
      if (!knownPage(page)) page = nullptr;
    }
    if (!page) continue;
    SheetPage sp;
    sp.handle = page;
    // A page whose template cannot be read keeps its tab but can never be activated.
    if (!pageTemplate(page, &sp.tpl)) sp.failed = true;
    s->pages.push_back(std::move(sp));
  }
  if (s->pages.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (h->dwFlags & PSH_USEPSTARTPAGE) {
    std::u16string want = resourceText(h->hInstance, h->pStartPage);
    for (int i = 0; i < (int)s->pages.size(); ++i)
      if (pageTitle(s->pages[i]) == want) s->start = i;
  } else {
    // Example: nStartPage 5 with 3 pages starts on index 2.
    s->start = (int)std::min<UINT>(h->nStartPage, (UINT)s->pages.size() - 1);
  }
  std::vector<BYTE> tpl = sheetTemplate(s->caption, s->modeless);
  // The callback receives a pointer to the template bytes and may change them before the dialog is
  // made from them.
  if (s->callback) s->callback(nullptr, PSCB_PRECREATE, (LPARAM)tpl.data());
  if (s->modeless) {
    // From here the window owns the Sheet; WM_NCDESTROY frees its pages and deletes it.
    Sheet *raw = s.release();
    HWND hwnd = user::createDialog(h->hInstance, tpl.data(), tpl.size(), h->hwndParent, SheetProc, (LPARAM)raw, false,
                                   UI_PROPERTY_SHEET_TEMPLATE);
    if (!hwnd) {
      freePages(*raw);
      delete raw;
      return -1;
    }
    return (INT_PTR)hwnd;
  }
  INT_PTR r = user::runModalDialog(h->hInstance, tpl.data(), tpl.size(), h->hwndParent, SheetProc, (LPARAM)s.get(),
                                   UI_PROPERTY_SHEET_TEMPLATE);
  if (endedOk) *endedOk = s->endedOk;
  // endedOk is read before the pages are freed; the Sheet itself goes with the unique_ptr on
  // return.
  freePages(*s);
  return r < 0 ? -1 : r;
}

}  // namespace comctl

WINAPI_EXPORT HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW p) {
  if (!p || p->dwSize < PROPSHEETPAGEW_V1_SIZE || p->dwSize > comctl::kPageRecordLimit) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto page = new _PSP;
  page->bytes.assign((const BYTE *)p, (const BYTE *)p + p->dwSize);
  // Fields a shorter record lacks read as zero.
  if (page->bytes.size() < sizeof(PROPSHEETPAGEW)) page->bytes.resize(sizeof(PROPSHEETPAGEW), 0);
  {
    std::lock_guard<std::recursive_mutex> g(comctl::g_lock);
    comctl::g_pages.insert(page);
  }
  PROPSHEETPAGEW *own = page->page();
  // The reference count and PSPCB_ADDREF act on the handle's own copy, which
  // DestroyPropertySheetPage undoes with PSPCB_RELEASE and a decrement.
  if ((own->dwFlags & PSP_USEREFPARENT) && own->pcRefParent) ++*own->pcRefParent;
  if ((own->dwFlags & PSP_USECALLBACK) && own->pfnCallback) own->pfnCallback(nullptr, PSPCB_ADDREF, own);
  return page;
}

WINAPI_EXPORT BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE h) {
  {
    std::lock_guard<std::recursive_mutex> g(comctl::g_lock);
    // The handle leaves the registry under the lock before anything else, so a second destroy of
    // the same handle fails with ERROR_INVALID_PARAMETER.
    if (!h || !comctl::g_pages.erase(h)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  PROPSHEETPAGEW *own = h->page();
  if ((own->dwFlags & PSP_USECALLBACK) && own->pfnCallback) own->pfnCallback(nullptr, PSPCB_RELEASE, own);
  // The parent's count is never taken below zero.
  if ((own->dwFlags & PSP_USEREFPARENT) && own->pcRefParent && *own->pcRefParent) --*own->pcRefParent;
  delete h;
  return TRUE;
}

// The plain entry point does not report whether the sheet ended with OK.
WINAPI_EXPORT INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW h) { return comctl::runPropertySheet(h, nullptr); }
