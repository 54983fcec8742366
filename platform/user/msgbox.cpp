// Message boxes: nothing is shown; each box is logged and answered by the
// first scripted answer that matches it (IDOK when none does). Beeps are
// logged too.
#include <algorithm>
#include <mutex>

#include "user_internal.h"
#include "win/winnls.h"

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

}  // namespace

void resetMessageBoxes() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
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
  UiScriptCallback callback = nullptr;
  void *context = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    for (auto it = g_answers.begin(); it != g_answers.end(); ++it) {
      if (c.find(it->caption) == std::u16string::npos || t.find(it->text) == std::u16string::npos) continue;
      answer = it->answer;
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
