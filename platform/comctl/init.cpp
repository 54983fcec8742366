// Registration of the common controls' classes and the helpers they share.
#include <algorithm>

#include "comctl_internal.h"

namespace comctl {

// Gives the common controls their shared helpers and registers their classes. sendNotify fills a
// notification header with the control's handle, its control id and the code, then sends WM_NOTIFY
// to the parent; it sends nothing and returns 0 when there is no parent. textOf and copyText move
// text between caller buffers and 16-bit strings. commonControlClasses appends seven classes to
// the startup class list, each pairing a window procedure with a paint procedure.
LRESULT sendNotify(HWND control, NMHDR *hdr, UINT code) {
  HWND parent = GetParent(control);
  if (!parent) return 0;
  hdr->hwndFrom = control;
  hdr->idFrom = (UINT_PTR)GetDlgCtrlID(control);
  hdr->code = code;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

std::u16string textOf(LPCWSTR text, int max) {
  // Null, the callback marker and resource ids all read as empty; a negative max reads up to the
  // terminator.
  if (!text || text == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(text)) return u"";
  std::u16string s;
  for (int i = 0; (max < 0 || i < max) && text[i]; ++i) s.push_back(text[i]);
  return s;
}

int copyText(const std::u16string &text, LPWSTR out, int max) {
  if (!out || max <= 0) return 0;
  // Returns the characters written, not counting the terminator: a 10-character text into a buffer
  // of 4 writes 3 characters and a 0 at out[3].
  int n = std::min<int>((int)text.size(), max - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return n;
}

}  // namespace comctl

namespace user {

// Adds the common controls to the classes that exist from the start.
void commonControlClasses(std::vector<SystemClass> *out) {
  out->push_back({UPDOWN_CLASSW, comctl::UpDownProc, comctl::PaintUpDown});
  out->push_back({TRACKBAR_CLASSW, comctl::TrackbarProc, comctl::PaintTrackbar});
  out->push_back({PROGRESS_CLASSW, comctl::ProgressProc, comctl::PaintProgress});
  out->push_back({WC_TABCONTROLW, comctl::TabProc, comctl::PaintTab});
  out->push_back({WC_LISTVIEWW, comctl::ListViewProc, comctl::PaintListView});
  out->push_back({WC_HEADERW, comctl::HeaderProc, comctl::PaintHeader});
  out->push_back({TOOLTIPS_CLASSW, comctl::TooltipProc, comctl::PaintTooltip});
}

}  // namespace user

WINAPI_EXPORT void WINAPI InitCommonControls(void) {}

WINAPI_EXPORT BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *icc) {
  // Only the size field is checked; no class is registered here.
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
