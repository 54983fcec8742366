// Message boxes: nothing is shown; each box is logged and answered by the
// first scripted answer that matches it (IDOK when none does, or the box's
// default button when so asked). Beeps are
// logged too. A logged box can be rebuilt as a hidden window laid out as
// Windows lays a message box out, for its picture.
#include <algorithm>
#include <mutex>

#include "user_internal.h"
#include "win/winnls.h"
#include "win/winuser_gdi.h"

namespace user {
namespace {

struct Answer {
  std::u16string caption;
  std::u16string text;
  int answer;
  UiScriptCallback callback;
  void *context;
};

std::recursive_mutex g_lock;
std::vector<Answer> g_answers;
std::vector<UI_MESSAGEBOX_RECORD> g_log;

void copyCut(WCHAR *out, size_t size, const std::u16string &s) {
  size_t n = std::min(s.size(), size - 1);
  std::copy_n(s.data(), n, out);
  out[n] = 0;
}

std::u16string ansiToWide(LPCSTR s) {
  if (!s) return u"";
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return u"";
  std::u16string w((size_t)n, u'\0');
  MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
  w.resize((size_t)n - 1);
  return w;
}

// The buttons of a box's type, left to right, with their results.
struct BoxButton {
  const char16_t *text;
  int id;
};
std::vector<BoxButton> buttonsOf(UINT type) {
  std::vector<BoxButton> b;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: b = {{u"OK", IDOK}, {u"Cancel", IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: b = {{u"&Abort", IDABORT}, {u"&Retry", IDRETRY}, {u"&Ignore", IDIGNORE}}; break;
    case MB_YESNOCANCEL: b = {{u"&Yes", IDYES}, {u"&No", IDNO}, {u"Cancel", IDCANCEL}}; break;
    case MB_YESNO: b = {{u"&Yes", IDYES}, {u"&No", IDNO}}; break;
    case MB_RETRYCANCEL: b = {{u"&Retry", IDRETRY}, {u"Cancel", IDCANCEL}}; break;
    case MB_CANCELTRYCONTINUE: b = {{u"Cancel", IDCANCEL}, {u"&Try Again", IDTRYAGAIN}, {u"&Continue", IDCONTINUE}}; break;
    default: b = {{u"OK", IDOK}}; break;
  }
  if (type & MB_HELP) b.push_back({u"Help", IDHELP});
  return b;
}

LPCWSTR iconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// The size of the text laid out in the pictures' dialog font (8 points of
// "MS Shell Dlg"), wrapped at `maxWidth` pixels.
SIZE textSize(const std::u16string &text, int maxWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           u"MS Shell Dlg");
  HGDIOBJ old = dc && font ? SelectObject(dc, font) : nullptr;
  RECT r = {0, 0, maxWidth, 0};
  if (dc && !text.empty())
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  return SIZE{std::min<LONG>(r.right, maxWidth), r.bottom};
}

// Unanswered boxes return their default button (Standin_UiAnswerUnansweredByDefaultButton).
bool g_defaultButtonUnanswered = false;

}  // namespace

void resetMessageBoxes() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_defaultButtonUnanswered = false;
  g_answers.clear();
  g_log.clear();
}

}  // namespace user

using namespace user;

WINAPI_EXPORT int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (owner && !findWnd(owner)) return 0;
  std::u16string t = text ? text : u"";
  std::u16string c = caption ? caption : u"Error";
  int answer = IDOK;
  BOOL scripted = FALSE;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (g_defaultButtonUnanswered) {
      const std::vector<BoxButton> buttons = buttonsOf(type);
      const size_t defaultButton = (type & MB_DEFMASK) >> 8;
      answer = buttons[defaultButton < buttons.size() ? defaultButton : 0].id;
    }
  }
  UiScriptCallback callback = nullptr;
  void *context = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    for (auto it = g_answers.begin(); it != g_answers.end(); ++it) {
      if (c.find(it->caption) == std::u16string::npos || t.find(it->text) == std::u16string::npos) continue;
      answer = it->answer;
      scripted = TRUE;
      callback = it->callback;
      context = it->context;
      g_answers.erase(it);
      break;
    }
    UI_MESSAGEBOX_RECORD r{};
    r.kind = UI_LOG_MESSAGEBOX;
    r.owner = owner;
    r.type = type;
    r.answer = answer;
    r.scripted = scripted;
    copyCut(r.caption, 256, c);
    copyCut(r.text, 1024, t);
    g_log.push_back(r);
  }
  if (callback) callback(owner, context);
  return answer;
}

WINAPI_EXPORT int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::u16string t = ansiToWide(text);
  std::u16string c = ansiToWide(caption);
  return MessageBoxW(owner, text ? t.c_str() : nullptr, caption ? c.c_str() : nullptr, type);
}

WINAPI_EXPORT BOOL WINAPI MessageBeep(UINT type) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  UI_MESSAGEBOX_RECORD r{};
  r.kind = UI_LOG_BEEP;
  r.type = type;
  g_log.push_back(r);
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_UiAnswerMessageBox(LPCWSTR captionPart, LPCWSTR textPart, int answer,
                                              UiScriptCallback callback, void *context) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_answers.push_back(Answer{captionPart ? captionPart : u"", textPart ? textPart : u"", answer, callback, context});
  return TRUE;
}

WINAPI_EXPORT void Standin_UiAnswerUnansweredByDefaultButton(BOOL on) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_defaultButtonUnanswered = on != FALSE;
}

WINAPI_EXPORT int Standin_UiMessageBoxCount(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return (int)g_log.size();
}

WINAPI_EXPORT BOOL Standin_UiGetMessageBox(int index, UI_MESSAGEBOX_RECORD *record) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (index < 0 || index >= (int)g_log.size() || !record) return FALSE;
  *record = g_log[(size_t)index];
  return TRUE;
}

WINAPI_EXPORT HWND Standin_UiMessageBoxWindow(int index) {
  UI_MESSAGEBOX_RECORD box{};
  if (!Standin_UiGetMessageBox(index, &box) || box.kind != UI_LOG_MESSAGEBOX) {
    SetLastError(ERROR_INVALID_INDEX);
    return nullptr;
  }
  // Pixels of the classic layout: the icon at the top left, the text beside
  // it (centred on the icon when shorter), the buttons centred below.
  const int margin = 11, iconSize = 32, buttonWidth = 75, buttonHeight = 23, buttonGap = 6;
  const std::u16string text = box.text;
  const LPCWSTR icon = iconOf(box.type);
  const std::vector<BoxButton> buttons = buttonsOf(box.type);
  const SIZE size = textSize(text, 440);
  const int textLeft = icon ? margin + iconSize + 14 : margin + 3;
  const int bodyHeight = std::max<int>(size.cy, icon ? iconSize : 0);
  const int textTop = margin + (bodyHeight - size.cy) / 2;
  const int buttonsWidth = int(buttons.size()) * buttonWidth + (int(buttons.size()) - 1) * buttonGap;
  const int clientWidth = std::max({textLeft + int(size.cx) + margin + 3, buttonsWidth + 2 * margin, 120});
  const int buttonTop = margin + bodyHeight + 15;
  const int clientHeight = buttonTop + buttonHeight + margin;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const RECT insets = frameInsets(style, WS_EX_DLGMODALFRAME);
  HWND hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME, u"#32770", box.caption, style, 0, 0,
                              clientWidth + insets.left + insets.right, clientHeight + insets.top + insets.bottom,
                              nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  if (icon) {
    HWND h = CreateWindowExW(0, u"Static", u"", child | SS_ICON, margin, margin, iconSize, iconSize, hwnd,
                             reinterpret_cast<HMENU>(20), nullptr, nullptr);
    if (h) SendMessageW(h, STM_SETICON, WPARAM(LoadIconW(nullptr, icon)), 0);
  }
  CreateWindowExW(0, u"Static", text.c_str(), child | SS_LEFT | SS_NOPREFIX, textLeft, textTop, size.cx, size.cy,
                  hwnd, reinterpret_cast<HMENU>(0xFFFF), nullptr, nullptr);
  const size_t defaultButton = (box.type & MB_DEFMASK) >> 8;
  int x = (clientWidth - buttonsWidth) / 2;
  for (size_t i = 0; i < buttons.size(); ++i, x += buttonWidth + buttonGap)
    CreateWindowExW(0, u"Button", buttons[i].text,
                    child | WS_TABSTOP | (i == (defaultButton < buttons.size() ? defaultButton : 0) ? BS_DEFPUSHBUTTON
                                                                                                     : BS_PUSHBUTTON),
                    x, buttonTop, buttonWidth, buttonHeight, hwnd, reinterpret_cast<HMENU>(INT_PTR(buttons[i].id)),
                    nullptr, nullptr);
  return hwnd;
}
