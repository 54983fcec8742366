// Edit controls, single- and multi-line. The text lives in the window's own
// text; the control keeps the selection, the limit, the password character
// and the modified flag.
//
// Notifications: typed characters and EM_REPLACESEL send EN_UPDATE and then
// EN_CHANGE; so does WM_SETTEXT on a single-line edit, while on a multi-line
// edit it sends neither. Input that would pass the limit sends EN_MAXTEXT and
// changes nothing. EN_SETFOCUS and EN_KILLFOCUS follow the focus.
#include <algorithm>

#include "user_internal.h"

namespace user {
namespace {

// replaceSelection measures the text as it would be after an edit against this limit. At the
// default, typing into a control that already holds 32767 characters is refused and sends
// EN_MAXTEXT.
constexpr UINT kDefaultLimit = 32767;  // before any EM_LIMITTEXT

// Per-control state kept in w->control. EditProc creates it on WM_NCCREATE, and both EditProc and
// editTabStops find it again by dynamic_cast.
struct EditData : ControlData {
  // Character indexes into w->text, where selEnd is also the caret that the arrow keys move. The
  // pair can be out of range or out of order until normalise runs.
  int selStart = 0;
  int selEnd = 0;
  UINT limit = kDefaultLimit;
  // Zero means no password character. Only single-line edits ever get a nonzero value: '*' at
  // creation with ES_PASSWORD, or whatever EM_SETPASSWORDCHAR gives.
  WCHAR passwordChar = 0;
  // Set by changed, cleared by WM_SETTEXT, and read and written by EM_GETMODIFY and EM_SETMODIFY.
  bool modified = false;
  bool focused = false;
  // Empty means the default. editTabStops then uses a single stop of 32, and EM_SETTABSTOPS stores
  // at most 256 entries.
  std::vector<int> tabStops;
};

bool isMultiLine(const std::shared_ptr<Wnd> &w) { return (w->style & ES_MULTILINE) != 0; }

// Enter and Escape go to the combo box only while this is true, that is, while the parent is a
// ComboBox whose list is open.
bool comboDropped(HWND parent) {
  return classIs(parent, u"ComboBox") && SendMessageW(parent, CB_GETDROPPEDSTATE, 0, 0);
}

// ES_UPPERCASE runs before ES_LOWERCASE, so if a style has both, the text ends up lower case.
void convertCase(const std::shared_ptr<Wnd> &w, std::u16string *s) {
  if (s->empty()) return;
  if (w->style & ES_UPPERCASE) CharUpperBuffW(s->data(), (DWORD)s->size());
  if (w->style & ES_LOWERCASE) CharLowerBuffW(s->data(), (DWORD)s->size());
}

// Clamps each end to the range from 0 to the text length, then orders them. Example: selStart 9
// and selEnd 2 on a 5-character text become 5 and 2, then 2 and 5.
void normalise(const std::shared_ptr<Wnd> &w, EditData *d) {
  int len = (int)w->text.size();
  d->selStart = std::clamp(d->selStart, 0, len);
  d->selEnd = std::clamp(d->selEnd, 0, len);
  if (d->selStart > d->selEnd) std::swap(d->selStart, d->selEnd);
}

// The peekWnd check skips EN_CHANGE when the parent's handling of EN_UPDATE has destroyed the
// window.
void changed(HWND hwnd, EditData *d) {
  d->modified = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  notifyParent(hwnd, EN_UPDATE);
  if (peekWnd(hwnd)) notifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with `text` as typed input; false when refused.
bool replaceSelection(HWND hwnd, const std::shared_ptr<Wnd> &w, EditData *d, std::u16string text, bool cut) {
  // Normalising first keeps the selection length below non-negative and inside the text.
  normalise(w, d);
  convertCase(w, &text);
  // Counts the characters that survive the replacement. Example: limit 10, an 8-character text and
  // a 2-character selection give kept 6. Inserting 5 characters makes 11, which is over the limit.
  size_t kept = w->text.size() - (size_t)(d->selEnd - d->selStart);
  if (kept + text.size() > d->limit) {
    // Typed input (cut false) is refused whole. Pasted input is refused only when nothing at all
    // would fit.
    if (!cut || kept >= d->limit) {
      notifyParent(hwnd, EN_MAXTEXT);
      return false;
    }
    // Continuing the example, EM_REPLACESEL keeps the first 4 characters and still reports
    // EN_MAXTEXT.
    text.resize(d->limit - kept);
    notifyParent(hwnd, EN_MAXTEXT);
    // The EN_MAXTEXT handler may have destroyed the window, so nothing is written after that.
    if (!peekWnd(hwnd)) return false;
  }
  w->text.replace((size_t)d->selStart, (size_t)(d->selEnd - d->selStart), text);
  // Leaves an empty selection just after the inserted text.
  d->selStart = d->selEnd = d->selStart + (int)text.size();
  return true;
}

// Backspace deletes without checking the limit. Every other accepted character goes through
// replaceSelection.
void typeChar(HWND hwnd, const std::shared_ptr<Wnd> &w, EditData *d, WCHAR ch) {
  if (w->style & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  normalise(w, d);
  if (ch == 8) {  // backspace
    // With no selection, Backspace removes the character before the caret. At position 0 it does
    // nothing and sends no notification.
    if (d->selStart == d->selEnd) {
      if (d->selStart == 0) return;
      d->selStart--;
    }
    w->text.erase((size_t)d->selStart, (size_t)(d->selEnd - d->selStart));
    d->selEnd = d->selStart;
    changed(hwnd, d);
    return;
  }
  std::u16string insert;
  // Enter inserts a CR LF pair only in multi-line ES_WANTRETURN edits. Elsewhere it is dropped
  // without a beep.
  if (ch == u'\r') {
    if (!isMultiLine(w) || !(w->style & ES_WANTRETURN)) return;
    insert = u"\r\n";
  } else if (ch == u'\t') {
    if (!isMultiLine(w)) return;
    insert = u"\t";
  } else if (ch < 0x20) {
    return;  // other control characters
  } else {
    // ES_NUMBER allows only the ASCII digits 0 to 9; any other printable character beeps.
    if ((w->style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
      MessageBeep(0);
      return;
    }
    insert.assign(1, ch);
  }
  // A refused insert has already sent EN_MAXTEXT, so it gets no EN_UPDATE or EN_CHANGE.
  if (replaceSelection(hwnd, w, d, insert, false)) changed(hwnd, d);
}

void lineBounds(const std::u16string &t, int line, int *start, int *end) {
  int cur = 0;
  size_t pos = 0;
  while (cur < line) {
    size_t nl = t.find(u"\r\n", pos);
    if (nl == std::u16string::npos) {
      *start = *end = -1;
      return;
    }
    pos = nl + 2;
    ++cur;
  }
  size_t nl = t.find(u"\r\n", pos);
  *start = (int)pos;
  *end = nl == std::u16string::npos ? (int)t.size() : (int)nl;
}

int lineOfChar(const std::u16string &t, int ch) {
  int line = 0;
  size_t pos = 0;
  for (;;) {
    size_t nl = t.find(u"\r\n", pos);
    if (nl == std::u16string::npos || (int)nl >= ch) return line;
    pos = nl + 2;
    ++line;
  }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return 0;
  // The data is created before the cast below so that WM_NCCREATE itself finds it. Without it, the
  // cast would fail and the message would go straight to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto d = std::make_unique<EditData>();
    if ((w->style & ES_PASSWORD) && !(w->style & ES_MULTILINE)) d->passwordChar = u'*';
    w->control = std::move(d);
  }
  EditData *d = dynamic_cast<EditData *>(w->control.get());
  // Messages for a window whose control isn't EditData get default handling only.
  if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      // The creation text is case-converted only after the default handling has run.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      convertCase(w, &w->text);
      return r;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // lParam is the message the dialog is routing and may be null. Without DLGC_WANTMESSAGE, the
      // dialog keeps Enter and Escape for itself.
      const MSG *m = (const MSG *)lParam;
      if (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR)) {
        bool enter = (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) || (m->message == WM_CHAR && m->wParam == u'\r');
        bool escape = (m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE) || (m->message == WM_CHAR && m->wParam == 0x1b);
        if (enter && isMultiLine(w) && (w->style & ES_WANTRETURN)) code |= DLGC_WANTMESSAGE;
        // Inside an open combo box list, Enter and Escape belong to the combo box.
        if ((enter || escape) && comboDropped(w->parent)) code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_SETTEXT: {
      w->text = lParam ? (LPCWSTR)lParam : u"";
      convertCase(w, &w->text);
      // New text puts the caret at 0 and clears the modified flag.
      d->selStart = d->selEnd = 0;
      d->modified = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (!isMultiLine(w)) {
        notifyParent(hwnd, EN_UPDATE);
        if (peekWnd(hwnd)) notifyParent(hwnd, EN_CHANGE);
      }
      return TRUE;
    }
    case EM_GETSEL:
      normalise(w, d);
      if (wParam) *(DWORD *)wParam = (DWORD)d->selStart;
      if (lParam) *(DWORD *)lParam = (DWORD)d->selEnd;
      // The pointers get the full values, but the return value packs each end into 16 bits capped
      // at 0xFFFF. For example, selEnd 70000 comes back as 0xFFFF in the high word.
      return MAKELRESULT(std::min(d->selStart, 0xFFFF), std::min(d->selEnd, 0xFFFF));
    case EM_SETSEL: {
      int start = (int)wParam, end = (int)lParam;
      int len = (int)w->text.size();
      // A start of -1 removes the selection and leaves the caret at the old selEnd.
      if (start == -1) {
        d->selStart = d->selEnd = std::clamp(d->selEnd, 0, len);
        return 0;
      }
      // Any other negative value means the text length, so (0, -1) selects everything. A reversed
      // pair such as (5, 2) becomes 2 to 5.
      if (end < 0) end = len;
      if (start < 0) start = len;
      d->selStart = std::min(start, len);
      d->selEnd = std::min(end, len);
      normalise(w, d);
      return 0;
    }
    case EM_REPLACESEL: {
      if (!lParam) return 0;
      // cut is true here, so pasted text that passes the limit is shortened rather than refused.
      if (replaceSelection(hwnd, w, d, (LPCWSTR)lParam, true)) changed(hwnd, d);
      return 0;
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit the style allows.
      d->limit = wParam ? (UINT)wParam : (isMultiLine(w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT: return (LRESULT)d->limit;
    case EM_SETPASSWORDCHAR:
      // Multi-line edits ignore the request. In single-line edits, the ES_PASSWORD bit follows
      // whether the character is nonzero.
      if (isMultiLine(w)) return 0;
      d->passwordChar = (WCHAR)wParam;
      if (wParam)
        w->style |= ES_PASSWORD;
      else
        w->style &= ~ES_PASSWORD;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_GETPASSWORDCHAR: return d->passwordChar;
    case EM_SETREADONLY:
      if (wParam)
        w->style |= ES_READONLY;
      else
        w->style &= ~ES_READONLY;
      return TRUE;
    case EM_GETMODIFY: return d->modified;
    case EM_SETMODIFY: d->modified = wParam != 0; return 0;
    // No undo is kept, so both queries answer FALSE.
    case EM_CANUNDO:
    case EM_UNDO: return FALSE;
    case EM_EMPTYUNDOBUFFER: return 0;
    case EM_SETTABSTOPS:
      // The old stops are cleared first. A count of 0 restores the default. A count of 1 with no
      // array clears them but returns FALSE.
      if (!isMultiLine(w)) return FALSE;
      d->tabStops.clear();
      if (wParam && lParam)
        d->tabStops.assign((const int *)lParam, (const int *)lParam + std::min<WPARAM>(wParam, 256));
      else if (wParam == 1 && !lParam)
        return FALSE;
      return TRUE;
    case EM_GETLINECOUNT: {
      if (!isMultiLine(w)) return 1;
      // One more than the number of CR LF pairs, so empty text counts as one line.
      int lines = 1;
      for (size_t pos = w->text.find(u"\r\n"); pos != std::u16string::npos; pos = w->text.find(u"\r\n", pos + 2))
        ++lines;
      return lines;
    }
    case EM_LINEINDEX: {
      int line = (int)wParam;
      if (line < 0) line = isMultiLine(w) ? lineOfChar(w->text, d->selStart) : 0;
      if (!isMultiLine(w)) return line == 0 ? 0 : -1;
      int s, e;
      lineBounds(w->text, line, &s, &e);
      return s;
    }
    case EM_LINEFROMCHAR: {
      int ch = (int)wParam;
      if (ch < 0) ch = d->selStart;
      return isMultiLine(w) ? lineOfChar(w->text, ch) : 0;
    }
    case EM_LINELENGTH: {
      int ch = (int)wParam;
      // A single-line edit returns the whole text length whatever wParam is.
      if (!isMultiLine(w)) return (LRESULT)w->text.size();
      int s, e;
      lineBounds(w->text, lineOfChar(w->text, ch < 0 ? d->selStart : ch), &s, &e);
      return s < 0 ? 0 : e - s;
    }
    case EM_GETLINE: {
      // The buffer's first word gives its size in characters; no terminator.
      if (!lParam) return 0;
      WORD max = *(const WORD *)lParam;
      int s = 0, e = (int)w->text.size();
      if (isMultiLine(w)) lineBounds(w->text, (int)wParam, &s, &e);
      else if (wParam != 0) return 0;
      if (s < 0) return 0;
      int n = std::min<int>(e - s, max);
      std::copy_n(w->text.data() + s, n, (LPWSTR)lParam);
      return n;
    }
    case WM_CHAR: typeChar(hwnd, w, d, (WCHAR)wParam); return 0;
    case WM_KEYDOWN: {
      HWND parent = w->parent;
      // A combo box's edit leaves the list keys to the combo box.
      if (classIs(parent, u"ComboBox") &&
          (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 || wParam == VK_PRIOR || wParam == VK_NEXT ||
           ((wParam == VK_RETURN || wParam == VK_ESCAPE) && comboDropped(parent))))
        return SendMessageW(parent, WM_KEYDOWN, wParam, lParam);
      // With Shift held, selStart stays as the anchor and only selEnd moves.
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      int len = (int)w->text.size();
      normalise(w, d);
      int caret = d->selEnd;
      switch (wParam) {
        case VK_LEFT: caret = std::max(0, caret - 1); break;
        case VK_RIGHT: caret = std::min(len, caret + 1); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = len; break;
        // Delete removes the selection, or else the character after the caret. In a read-only edit
        // it does nothing and does not beep.
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          if (d->selStart == d->selEnd) {
            if (d->selEnd >= len) return 0;
            d->selEnd++;
          }
          w->text.erase((size_t)d->selStart, (size_t)(d->selEnd - d->selStart));
          d->selEnd = d->selStart;
          changed(hwnd, d);
          return 0;
        // Other keys go to the default handler and leave the selection alone.
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      if (shift)
        d->selEnd = caret;
      else
        d->selStart = d->selEnd = caret;
      return 0;
    }
    case WM_CLEAR:
      // Clearing needs a non-empty selection and a writable control, and like typing it sends
      // EN_UPDATE and EN_CHANGE.
      if (!(w->style & ES_READONLY) && d->selStart != d->selEnd) {
        normalise(w, d);
        w->text.erase((size_t)d->selStart, (size_t)(d->selEnd - d->selStart));
        d->selEnd = d->selStart;
        changed(hwnd, d);
      }
      return 0;
    // A click gives focus if the control lacks it; the caret does not move.
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      return 0;
    case WM_LBUTTONUP: return 0;
    case WM_CONTEXTMENU: return 0;  // an edit control has a menu of its own
    // The focused flag follows WM_SETFOCUS and WM_KILLFOCUS.
    case WM_SETFOCUS:
      d->focused = true;
      notifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d->focused = false;
      notifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    // Read-only edits ask with WM_CTLCOLORSTATIC, the others with WM_CTLCOLOREDIT. The reply isn't
    // used here.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      // The colour query an edit makes when it paints.
      if (w->parent) SendMessageW(w->parent, (w->style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                  (WPARAM)ps.hdc, (LPARAM)hwnd);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Converts the stored stops with tabStopPixels, using a single stop of 32 when none are set or the
// window has no edit data. An unknown handle yields an empty list.
std::vector<int> editTabStops(HWND hwnd) {
  std::shared_ptr<Wnd> w = peekWnd(hwnd);
  if (!w) return {};
  auto *d = dynamic_cast<EditData *>(w->control.get());
  return tabStopPixels(w, d && !d->tabStops.empty() ? d->tabStops : std::vector<int>{32});
}

}  // namespace user
