// tavlin ui: opens a printer's document or printer property sheet, or one
// dialog, headless; plays a script of user actions against the window in
// front; writes a picture and a control listing of each page as it is shown,
// at `snap` and before `ok` and `cancel`; prints the result.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <standin/control.h>
#include <standin/paths.h>
#include <standin/strings.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <standin/ui_snapshot.h>
#include <win/commctrl.h>
#include <win/commdlg.h>
#include <win/compstui.h>
#include <win/htmlhelp.h>
#include <win/winhelp.h>
#include <win/winddiui.h>

#include "device_model.h"
#include "module_path.h"
#include "oemdev.h"
#include "page_context.h"
#include "page_templates.h"
#include "printer_interface.h"
#include "private_devmode.h"
#include "tavlin.h"
#include "plugin_host.h"
#include "ui_exports.h"
#include "ui_state.h"
#include "user_input.h"
#include "xdt_reader.h"

namespace {

// The limits of a script and of its run (README): the script's size, the
// largest count (or milliseconds) a line may give, the actions of a run (each
// counted key press, arrow click and tab choice is one) and its pictures.
constexpr size_t kScriptMaxBytes = 256 * 1024;
constexpr int kScriptMaxCount = 10000;
constexpr int kScriptMaxWaitMs = 600000;
constexpr long kRunMaxActions = 100000;
constexpr int kRunMaxPictures = 1000;

std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }
std::u16string U16(const std::string &s) { return Standin_Utf8ToUtf16(s); }

// ---------------------------------------------------------------------------
// The script
// ---------------------------------------------------------------------------

enum class Verb { Tab, Click, Choose, Type, Key, Spin, Wait, Answer, Color, File, Snap, Ok, Cancel };

struct Step {
  int line = 0;
  Verb verb = Verb::Click;
  int id = 0;
  int number = -1;       // tab number (1 first), item index, count, milliseconds
  std::string text;      // quoted text: a tab caption, an item, typed text, a caption part, a picture name
  bool quoted = false;
  UINT key = 0;
  bool up = true;
  int answer = 0;
  bool colorOk = false;  // color: a colour given (else the chooser is cancelled)
  COLORREF color = 0;
};

struct KeyName {
  const char *name;
  UINT vk;
};
const KeyName kKeys[] = {
    {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},     {"space", VK_SPACE}, {"backspace", VK_BACK},
    {"delete", VK_DELETE}, {"up", VK_UP},        {"down", VK_DOWN},   {"left", VK_LEFT},   {"right", VK_RIGHT},
    {"home", VK_HOME},    {"end", VK_END},       {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}, {"f4", VK_F4},
};

struct Answer {
  const char *name;
  int id;
};
const Answer kAnswers[] = {{"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};

// The words of a line: bare words and "quoted texts" (\" and \\ inside); a # outside
// them starts a comment, but for the colour of a color line.
bool SplitWords(const std::string &line, std::vector<std::pair<std::string, bool>> &words, std::string &error) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // A comment, except the #RRGGBB of a colour.
    if (line[i] == '#' && !(words.size() == 1 && !words[0].second && words[0].first == "color")) break;
    if (line[i] == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) c = line[i++];
        text += c;
      }
      if (!closed) {
        error = "unterminated quoted text";
        return false;
      }
      words.emplace_back(text, true);
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    words.emplace_back(line.substr(i, end - i), false);
    i = end;
  }
  return true;
}

bool Number(const std::pair<std::string, bool> &word, int min, int *out) {
  if (word.second || word.first.empty() || word.first.size() > 9) return false;
  for (char c : word.first)
    if (c < '0' || c > '9') return false;
  *out = atoi(word.first.c_str());
  return *out >= min;
}

// One line of the script; false with the message.
bool ParseStep(const std::vector<std::pair<std::string, bool>> &w, Step &s, std::string &error) {
  const std::string &verb = w[0].first;
  const std::string shown = Echo(verb);
  auto args = [&](size_t lo, size_t hi) {
    if (w.size() - 1 < lo || w.size() - 1 > hi) {
      error = "'" + shown + "' takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
              " argument" + (hi == 1 ? "" : "s");
      return false;
    }
    return true;
  };
  auto id = [&](size_t at) {
    if (!Number(w[at], 1, &s.id) || s.id > 0xFFFF) {
      error = "'" + shown + "': '" + Echo(w[at].first) + "' is not a control id";
      return false;
    }
    return true;
  };
  auto count = [&](size_t at) {
    s.number = 1;
    if (at < w.size() && !Number(w[at], 1, &s.number)) {
      error = "'" + shown + "': '" + Echo(w[at].first) + "' is not a count";
      return false;
    }
    if (s.number > kScriptMaxCount) {
      error = "'" + shown + "': a count is at most " + std::to_string(kScriptMaxCount) + ", not " +
              std::to_string(s.number);
      return false;
    }
    return true;
  };
  if (w[0].second) {
    error = "a line starts with an action, not a quoted text";
    return false;
  }
  if (verb == "tab") {
    s.verb = Verb::Tab;
    if (!args(1, 1)) return false;
    if (w[1].second) {
      s.text = w[1].first;
      s.quoted = true;
    } else if (!Number(w[1], 1, &s.number)) {
      error = "'tab': '" + Echo(w[1].first) + "' is neither a tab number (1 is the first) nor a quoted caption";
      return false;
    }
    return true;
  }
  if (verb == "click") {
    s.verb = Verb::Click;
    return args(1, 1) && id(1);
  }
  if (verb == "choose") {
    s.verb = Verb::Choose;
    if (!args(2, 2) || !id(1)) return false;
    if (w[2].second) {
      s.text = w[2].first;
      s.quoted = true;
    } else if (!Number(w[2], 0, &s.number)) {
      error = "'choose': '" + Echo(w[2].first) + "' is neither an item index (0 is the first) nor a quoted text";
      return false;
    }
    return true;
  }
  if (verb == "type") {
    s.verb = Verb::Type;
    if (!args(2, 2) || !id(1)) return false;
    if (!w[2].second) {
      error = "'type': the text must be quoted";
      return false;
    }
    s.text = w[2].first;
    return true;
  }
  if (verb == "key") {
    s.verb = Verb::Key;
    if (!args(1, 2)) return false;
    for (const KeyName &k : kKeys)
      if (!w[1].second && w[1].first == k.name) s.key = k.vk;
    if (!s.key) {
      error = "'key': unknown key '" + Echo(w[1].first) + "'";
      return false;
    }
    return count(2);
  }
  if (verb == "spin") {
    s.verb = Verb::Spin;
    if (!args(2, 3) || !id(1)) return false;
    if (w[2].first != "up" && w[2].first != "down") {
      error = "'spin': '" + Echo(w[2].first) + "' is neither up nor down";
      return false;
    }
    s.up = w[2].first == "up";
    return count(3);
  }
  if (verb == "wait") {
    s.verb = Verb::Wait;
    if (!args(1, 1)) return false;
    if (!Number(w[1], 0, &s.number)) {
      error = "'wait': '" + Echo(w[1].first) + "' is not a number of milliseconds";
      return false;
    }
    if (s.number > kScriptMaxWaitMs) {
      error = "'wait': at most " + std::to_string(kScriptMaxWaitMs) + " milliseconds, not " + std::to_string(s.number);
      return false;
    }
    return true;
  }
  if (verb == "answer") {
    s.verb = Verb::Answer;
    if (!args(2, 2)) return false;
    if (!w[1].second) {
      error = "'answer': the caption part must be quoted";
      return false;
    }
    s.text = w[1].first;
    for (const Answer &a : kAnswers)
      if (!w[2].second && w[2].first == a.name) s.answer = a.id;
    if (!s.answer) {
      error = "'answer': '" + Echo(w[2].first) + "' is not yes, no, ok or cancel";
      return false;
    }
    return true;
  }
  if (verb == "color") {
    s.verb = Verb::Color;
    if (!args(1, 1)) return false;
    const std::string &v = w[1].first;
    if (!w[1].second && v == "cancel") return true;
    unsigned rgb = 0;
    bool hex = !w[1].second && v.size() == 7 && v[0] == '#';
    for (size_t i = 1; hex && i < v.size(); ++i) {
      const char c = v[i];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) hex = false;
      rgb = rgb * 16 + unsigned(d < 0 ? 0 : d);
    }
    if (!hex) {
      error = "'color': '" + Echo(v) + "' is neither #RRGGBB nor cancel";
      return false;
    }
    s.colorOk = true;
    s.color = RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    return true;
  }
  if (verb == "file") {
    s.verb = Verb::File;
    if (!args(1, 1)) return false;
    if (!w[1].second || w[1].first.empty()) {
      error = "'file': the path must be a quoted text";
      return false;
    }
    s.text = w[1].first;
    return true;
  }
  if (verb == "snap") {
    s.verb = Verb::Snap;
    if (!args(1, 1)) return false;
    s.text = w[1].first;
    return true;
  }
  if (verb == "ok" || verb == "cancel") {
    s.verb = verb == "ok" ? Verb::Ok : Verb::Cancel;
    return args(0, 0);
  }
  error = "unknown action '" + shown + "'";
  return false;
}

bool ParseScript(const std::string &path, std::vector<Step> &steps, std::string &error) {
  std::string text;
  if (!ReadUserFile(path, "script", kScriptMaxBytes, &text, error)) return false;
  // A UTF-8 byte-order mark, as some editors write, is not part of the first line.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::vector<std::pair<std::string, bool>> words;
    std::string message;
    Step s;
    s.line = number;
    if (!SplitWords(line, words, message) || (!words.empty() && !ParseStep(words, s, message))) {
      error = path + ":" + std::to_string(number) + ": " + message;
      return false;
    }
    if (!words.empty()) steps.push_back(s);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Pictures and control listings
// ---------------------------------------------------------------------------

std::u16string WindowText(HWND h) {
  WCHAR text[512] = {};
  GetWindowTextW(h, text, 512);
  std::u16string shown = text;
  // A password edit is listed as it is drawn: masked.
  WCHAR cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (std::u16string(cls) == u"Edit") {
    const WCHAR mask = WCHAR(SendMessageW(h, EM_GETPASSWORDCHAR, 0, 0));
    if (mask && !(GetWindowLongW(h, GWL_STYLE) & ES_MULTILINE)) shown.assign(shown.size(), mask);
  }
  SecureZeroMemory(text, sizeof text);
  return shown;
}

std::string ClassOf(HWND h) {
  WCHAR name[64] = {};
  GetClassNameW(h, name, 64);
  return U8(name);
}

// A text of a window as listings and notes show it between their quotes: a
// line end (CR LF, LF) as \n, other control characters as messages echo them
// (\t, \r, \e, \xHH), a backslash and a quote escaped, so that no character
// reads as an escape (a path "Z:\tmp" is listed "Z:\\tmp", a TAB "\t"); after
// maxChars characters "..." in place of the rest.
std::string ListingText(const std::u16string &text, size_t maxChars = std::string::npos) {
  std::u16string lines;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != u'\r' || i + 1 == text.size() || text[i + 1] != u'\n') lines += text[i];
  return EchoInQuotes(U8(lines), maxChars);
}

std::string Quote(const std::u16string &text, size_t maxChars = std::string::npos) {
  return "\"" + ListingText(text, maxChars) + "\"";
}

std::string Selection(HWND h, const std::string &cls) {
  LRESULT sel;
  if (cls == "ComboBox") sel = SendMessageW(h, CB_GETCURSEL, 0, 0);
  else if (cls == "ListBox") sel = SendMessageW(h, LB_GETCURSEL, 0, 0);
  else if (cls == U8(WC_TABCONTROLW)) sel = SendMessageW(h, TCM_GETCURSEL, 0, 0);
  else if (cls == U8(WC_LISTVIEWW)) sel = SendMessageW(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
  else if (cls == U8(UPDOWN_CLASSW)) sel = (SHORT)LOWORD(SendMessageW(h, UDM_GETPOS, 0, 0));
  else return "-";
  return std::to_string(static_cast<long>(sel));
}

// A list view's column titles, its rows' texts (cells joined by '|', rows by
// ';') and the rows' item data (joined by ';'), so that a listing shows what
// the list holds.
std::string ListViewContent(HWND h, const std::string &cls) {
  if (cls != U8(WC_LISTVIEWW)) return "";
  std::u16string columns, rows;
  std::string data;
  int nColumns = 0;
  for (;; ++nColumns) {
    WCHAR text[128] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT;
    col.pszText = text;
    col.cchTextMax = 128;
    if (!SendMessageW(h, LVM_GETCOLUMNW, WPARAM(nColumns), reinterpret_cast<LPARAM>(&col))) break;
    columns += (nColumns ? u"|" : u"") + std::u16string(text);
  }
  const int nItems = int(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < nItems; ++i) {
    if (i) rows += u";", data += ";";
    LVITEMW param{};
    param.mask = LVIF_PARAM;
    param.iItem = i;
    SendMessageW(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&param));
    data += std::to_string(static_cast<long long>(param.lParam));
    for (int c = 0; c < std::max(1, nColumns); ++c) {
      WCHAR text[128] = {};
      LVITEMW item{};
      item.iSubItem = c;
      item.pszText = text;
      item.cchTextMax = 128;
      SendMessageW(h, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      rows += (c ? u"|" : u"") + std::u16string(text);
    }
  }
  return " columns=" + Quote(columns) + " rows=" + Quote(rows) + " data=\"" + data + "\"";
}

// A combo box's or list box's items (joined by '|'), each escaped as the
// listing's texts are and cut as messages cut outside text, the whole cut
// short after kLineMax characters; an owner-drawn list without strings has no
// texts to show.
std::string ItemsContent(HWND h, const std::string &cls) {
  const bool combo = cls == "ComboBox";
  if (!combo && cls != "ListBox") return "";
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  const bool ownerDrawn = combo ? (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
                                : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  const bool strings = !ownerDrawn || (style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS));
  const int count = static_cast<int>(SendMessageW(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  std::string items;
  for (int i = 0; strings && i < count; ++i) {
    const LRESULT length = SendMessageW(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0);
    std::u16string text;
    if (length > 0 && length <= 0x10000) {
      text.assign(size_t(length) + 1, u'\0');
      const LRESULT got = SendMessageW(h, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
      text.resize(got > 0 ? std::min<size_t>(size_t(got), size_t(length)) : 0);
    }
    const std::string shown = ListingText(text, kEchoMax);
    if (items.size() + shown.size() + 1 > kLineMax) {
      items += "|...";
      break;
    }
    items += (i ? "|" : "") + shown;
  }
  return " count=" + std::to_string(count < 0 ? 0 : count) + (strings ? " items=\"" + items + "\"" : "");
}

std::u16string TabText(HWND tab, int index);

// A tab control's rows and its tabs' captions (joined by '|'), so that a
// listing shows that every tab can be reached.
std::string TabContent(HWND h, const std::string &cls) {
  if (cls != U8(WC_TABCONTROLW)) return "";
  std::u16string tabs;
  const int count = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) tabs += (i ? u"|" : u"") + TabText(h, i);
  return " rows=" + std::to_string(static_cast<long>(SendMessageW(h, TCM_GETROWCOUNT, 0, 0))) + " tabs=" + Quote(tabs);
}

// Whether a control is shown: visible itself and through its parents up to
// the window pictured (a message box's window is pictured without being shown
// on the screen).
bool Shown(HWND h) {
  for (; h; h = GetParent(h)) {
    const LONG style = GetWindowLongW(h, GWL_STYLE);
    if (!(style & WS_CHILD)) return true;
    if (!(style & WS_VISIBLE)) return false;
  }
  return true;
}

// One line per control below `parent`, rectangles in the picture's pixels;
// pages that are not shown are left out.
void ListControls(HWND parent, const RECT &origin, std::string &out) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    const std::string cls = ClassOf(h);
    if (cls == "#32770" && !IsWindowVisible(h)) continue;
    RECT r{};
    GetWindowRect(h, &r);
    const std::string checked =
        cls == "Button" ? std::to_string(static_cast<long>(SendMessageW(h, BM_GETCHECK, 0, 0))) : "-";
    char rect[96];
    snprintf(rect, sizeof rect, "(%ld,%ld)-(%ld,%ld)", static_cast<long>(r.left - origin.left),
             static_cast<long>(r.top - origin.top), static_cast<long>(r.right - origin.left),
             static_cast<long>(r.bottom - origin.top));
    out += std::to_string(GetDlgCtrlID(h)) + " " + cls + " " + Quote(WindowText(h)) + " " + rect +
           " visible=" + (Shown(h) ? "1" : "0") + " enabled=" + (IsWindowEnabled(h) ? "1" : "0") +
           " checked=" + checked + " selection=" + Selection(h, cls) + ItemsContent(h, cls) + ListViewContent(h, cls) +
           TabContent(h, cls) + "\n";
    if (cls == "#32770") ListControls(h, origin, out);
  }
}

// File-name form of a caption: letters, digits, '-' and '.' kept (and
// characters beyond ASCII), anything else '_'.
std::string FileNamePart(const std::string &caption) {
  std::string out;
  for (unsigned char c : caption)
    out += (c >= 0x80 || isalnum(c) || c == '-' || c == '.') ? static_cast<char>(c) : '_';
  return out.empty() ? "window" : out;
}

// ---------------------------------------------------------------------------
// The scripted user
// ---------------------------------------------------------------------------

struct PendingAnswer {
  int line;
  std::u16string caption;
  int boxesBefore;
};

// A colour or file line that waits for the next colour chooser or file
// dialog: taken once that dialog's count has grown.
struct PendingDialog {
  int line = 0;
  int dialogsBefore = 0;
  bool armed = false;
};

struct Player {
  std::string scriptPath;
  std::vector<Step> steps;
  size_t next = 0;
  std::string outDir;
  int pictures = 0;
  long actions = 0;  // counted as the limit counts them
  int maxPictures = kRunMaxPictures;
  std::string error;  // the first failure, "file:line: message"
  HWND lastPage = nullptr;  // the sheet's page last pictured
  std::vector<HWND> seenDialogs;
  std::vector<HWND> cancelledAtEnd;  // windows still open at the script's end, cancelled
  std::vector<PendingAnswer> answers;
  PendingDialog color, file;
  const Step *current = nullptr;
  int boxesPictured = 0;               // entries of the message-box log already pictured
  int launchesSeen = 0;                // entries of the launch log already noted
  std::vector<std::string> launches;   // launches the next picture of a window lists
  size_t armedAnswer = SIZE_MAX;       // an answer line registered ahead, for a box that typing raises
  std::vector<std::string> notes;      // boxes no line of the script answered, and launches
};
Player g_player;

bool IsSheet(HWND h) { return GetDlgItem(h, IDC_PROPSHEET_TAB) != nullptr; }

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

std::u16string TabText(HWND tab, int index) {
  WCHAR text[128] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return text;
}

// The caption of the window in front: a sheet's current tab, else its title.
std::string CaptionOf(HWND h) {
  if (IsSheet(h)) {
    HWND tab = GetDlgItem(h, IDC_PROPSHEET_TAB);
    return U8(TabText(tab, static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0))));
  }
  return U8(WindowText(h));
}

void Refuse(const Step *step, const std::string &message) {
  if (!g_player.error.empty()) return;
  g_player.error = g_player.scriptPath + ":" + std::to_string(step ? step->line : 0) + ": " + message;
}

// A colour or file line whose dialog has not come is refused at its line:
// false when one is.
bool CheckPendingDialogs() {
  if (g_player.color.armed && Standin_UiColorDialogCount() == g_player.color.dialogsBefore) {
    g_player.error = g_player.scriptPath + ":" + std::to_string(g_player.color.line) +
                     ": no colour chooser came for this line (a colour line goes before the click that opens one)";
    return false;
  }
  if (g_player.file.armed && Standin_UiFileDialogCount() == g_player.file.dialogsBefore) {
    g_player.error = g_player.scriptPath + ":" + std::to_string(g_player.file.line) +
                     ": no file dialog came for this line (a file line goes before the click that opens one, or "
                     "inside it)";
    return false;
  }
  g_player.color.armed = g_player.file.armed = false;
  return true;
}

// Writes NN-caption.png and NN-caption.txt; returns "NN-caption", or empty
// when the picture could not be written. The listing of a window (not of a
// message box) ends with the launches met since the last such listing.
std::string Snap(HWND window, const std::string &caption, bool listLaunches = true) {
  if (g_player.pictures >= g_player.maxPictures) {
    Refuse(g_player.current, "the run passes its limit of " + std::to_string(g_player.maxPictures) + " pictures");
    return "";
  }
  char number[16];
  snprintf(number, sizeof number, "%02d-", ++g_player.pictures);
  const std::string name = number + FileNamePart(caption);
  const std::string base = g_player.outDir + "/" + name;
  if (!Standin_UiSnapshotPng(window, (base + ".png").c_str())) {
    Refuse(g_player.current, "cannot write " + base + ".png");
    return "";
  }
  RECT origin{};
  GetWindowRect(window, &origin);
  std::string listing = "window " + Quote(WindowText(window)) + "\n";
  ListControls(window, origin, listing);
  if (listLaunches) {
    for (const std::string &launch : g_player.launches) listing += "launch = " + launch + "\n";
    g_player.launches.clear();
  }
  std::ofstream(base + ".txt") << listing;
  return name;
}

const char *AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDTRYAGAIN: return "Try Again";
    case IDCONTINUE: return "Continue";
    default: return "none";
  }
}

// Each message box met since the last call, pictured as its own window
// beside the windows' pictures and numbered with them; its listing ends with
// the answer it was given.
void PictureMessageBoxes() {
  for (; g_player.boxesPictured < Standin_UiMessageBoxCount(); ++g_player.boxesPictured) {
    UI_MESSAGEBOX_RECORD box{};
    if (!Standin_UiGetMessageBox(g_player.boxesPictured, &box) || box.kind != UI_LOG_MESSAGEBOX) continue;
    HWND window = Standin_UiMessageBoxWindow(g_player.boxesPictured);
    if (!window) continue;
    const std::string caption = U8(box.caption);
    const std::string name = Snap(window, caption, false);
    DestroyWindow(window);
    if (name.empty()) continue;
    std::ofstream(g_player.outDir + "/" + name + ".txt", std::ios::app)
        << "answer = " << AnswerName(box.answer) << (box.scripted ? "" : " (not answered by the script)") << "\n";
    if (!box.scripted)
      g_player.notes.push_back("unanswered message box " + name + ": " + Quote(box.caption) + " " +
                                    Quote(box.text) + " taken as " + AnswerName(box.answer));
  }
}

// What a help request asks for: the command by name, with the topic for a
// context (the data of the other commands is a table or a text in memory).
std::string HelpCommand(int kind, UINT command, ULONG_PTR data) {
  struct Name {
    int kind;
    UINT command;
    const char *name;
    bool topic;
  };
  static const Name kNames[] = {
      {UI_LAUNCH_WINHELP, HELP_CONTEXT, "HELP_CONTEXT", true},
      {UI_LAUNCH_WINHELP, HELP_CONTEXTPOPUP, "HELP_CONTEXTPOPUP", true},
      {UI_LAUNCH_WINHELP, HELP_CONTEXTMENU, "HELP_CONTEXTMENU", false},
      {UI_LAUNCH_WINHELP, HELP_WM_HELP, "HELP_WM_HELP", false},
      {UI_LAUNCH_WINHELP, HELP_CONTENTS, "HELP_CONTENTS", false},
      {UI_LAUNCH_WINHELP, HELP_FINDER, "HELP_FINDER", false},
      {UI_LAUNCH_WINHELP, HELP_QUIT, "HELP_QUIT", false},
      {UI_LAUNCH_HTMLHELP, HH_HELP_CONTEXT, "HH_HELP_CONTEXT", true},
      {UI_LAUNCH_HTMLHELP, HH_DISPLAY_TOPIC, "HH_DISPLAY_TOPIC", false},
      {UI_LAUNCH_HTMLHELP, HH_CLOSE_ALL, "HH_CLOSE_ALL", false},
  };
  for (const Name &n : kNames)
    if (n.kind == kind && n.command == command)
      return n.topic ? std::string(n.name) + " " + std::to_string(static_cast<unsigned long long>(data)) : n.name;
  return "command " + std::to_string(command);
}

// A text of a launch as listings and the output show it: quoted and escaped
// as the listing's texts are, and cut after a path's length (a file's or an address's
// name is at its end).
std::string LaunchWord(const WCHAR *text) { return Quote(text, MAX_PATH); }

// What the driver launched (help, a document or a web page, a program),
// with its target and command; nothing of it is shown here.
std::string LaunchText(const UI_LAUNCH_RECORD &r) {
  switch (r.kind) {
    case UI_LAUNCH_WINHELP: return "WinHelp " + LaunchWord(r.file) + " " + HelpCommand(r.kind, r.command, r.data);
    case UI_LAUNCH_HTMLHELP: return "HtmlHelp " + LaunchWord(r.file) + " " + HelpCommand(r.kind, r.command, r.data);
    case UI_LAUNCH_SHELLEXECUTE:
      return "ShellExecute " + LaunchWord(r.operation) + " " + LaunchWord(r.file) +
             (r.parameters[0] ? " " + LaunchWord(r.parameters) : "");
    case UI_LAUNCH_PROCESS: return "CreateProcess " + LaunchWord(r.file) + " " + LaunchWord(r.parameters);
    default: return "launch of kind " + std::to_string(r.kind);
  }
}

// Each launch met since the last call: named in the output, and listed in
// the next picture of a window.
void NoteLaunches() {
  for (; g_player.launchesSeen < Standin_UiLaunchCount(); ++g_player.launchesSeen) {
    UI_LAUNCH_RECORD r{};
    if (!Standin_UiGetLaunch(g_player.launchesSeen, &r)) continue;
    const std::string text = LaunchText(r);
    g_player.launches.push_back(text);
    g_player.notes.push_back("launched " + text);
  }
}

HWND FindControl(HWND parent, int id) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (GetDlgCtrlID(h) == id && !(ClassOf(h) == "#32770" && !IsWindowVisible(h))) return h;
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (ClassOf(h) == "#32770" && IsWindowVisible(h))
      if (HWND found = FindControl(h, id)) return found;
  return nullptr;
}

// The first tab control among the dialog's own controls and those of its
// shown child dialogs.
HWND FindTabControl(HWND parent) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (ClassOf(h) == "SysTabControl32") return h;
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (ClassOf(h) == "#32770" && IsWindowVisible(h))
      if (HWND found = FindTabControl(h)) return found;
  return nullptr;
}

// A file dialog: its own file name box and file-type list.
bool IsFileDialog(HWND hDlg) {
  HWND name = GetDlgItem(hDlg, edt1), types = GetDlgItem(hDlg, cmb1);
  return name && types && GetParent(name) == hDlg && GetParent(types) == hDlg;
}

// A script's file path as the file dialog takes it: a Windows path as it
// stands, a POSIX path (relative to the current directory) as its Z: path.
std::u16string FileStepPath(const std::string &path) {
  if ((path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0) return U16(path);
  std::string absolute = path;
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) absolute = std::string(cwd) + "/" + path;
  }
  std::u16string win;
  return Standin_PosixPathToWin(absolute.c_str(), win) ? win : U16(path);
}

// Whether a user's hand reaches the control: shown and enabled; else why not.
bool Pressable(HWND control) { return IsWindowVisible(control) && IsWindowEnabled(control); }
const char *NotPressable(HWND control) { return IsWindowVisible(control) ? "disabled" : "hidden"; }

// The button that Enter presses in the window in front, as the dialog manager
// picks it: the push button with the focus, else the default button (OK when
// the window names none); null when the control with the focus takes Enter
// itself or there is no such button.
HWND EnterButton(HWND hDlg) {
  HWND focus = GetFocus();
  HWND target = focus ? focus : hDlg;
  if (target != hDlg && !IsChild(hDlg, target)) return nullptr;
  MSG key{target, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  if (SendMessageW(target, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&key)) &
      (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
    return nullptr;
  if (focus && focus != hDlg &&
      (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
    return focus;
  const LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
  return GetDlgItem(hDlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

// The combo box with the focus in the window in front (its own edit field
// counts as the combo box) when it has the extended interface; else null.
HWND ExtendedComboWithFocus(HWND hDlg) {
  HWND focus = GetFocus();
  if (!focus || focus == hDlg || !IsChild(hDlg, focus)) return nullptr;
  for (HWND h : {focus, GetParent(focus)}) {
    if (h && h != hDlg && strcasecmp(ClassOf(h).c_str(), "ComboBox") == 0)
      return SendMessageW(h, CB_GETEXTENDEDUI, 0, 0) ? h : nullptr;
  }
  return nullptr;
}

bool Run(HWND hDlg, const UI_ACTION &action) { return Standin_UiRunActions(hDlg, &action, 1) != FALSE; }

// Cancel pressed in the window in front: a click on its Cancel button, or in
// a dialog without one its close box (WM_CLOSE, which the dialog turns into
// its IDCANCEL command), so that the window's own Cancel handling runs.
void PressCancel(HWND hDlg) {
  if (GetDlgItem(hDlg, IDCANCEL)) Run(hDlg, UiClick(IDCANCEL));
  else SendMessageW(hDlg, WM_CLOSE, 0, 0);
}

// An answer line: it answers the next message box whose caption holds its text.
void RegisterAnswer(const Step &s) {
  const std::u16string caption = U16(s.text);
  g_player.answers.push_back(PendingAnswer{s.line, caption, Standin_UiMessageBoxCount()});
  Standin_UiAnswerMessageBox(caption.c_str(), nullptr, s.answer, nullptr, nullptr);
}

// Message boxes logged from entry `from` of the log on (beeps are not counted).
int MessageBoxesSince(int from) {
  int boxes = 0;
  for (int i = from; i < Standin_UiMessageBoxCount(); ++i) {
    UI_MESSAGEBOX_RECORD r{};
    if (Standin_UiGetMessageBox(i, &r) && r.kind == UI_LOG_MESSAGEBOX) ++boxes;
  }
  return boxes;
}

// Types the text into the control a character at a time, as a hand does. A
// message box that comes ends the typing: the user answers it rather than
// typing on, and the script's next line, when it is an answer line, answers it.
void TypeText(HWND hDlg, const Step &s, const std::u16string &text) {
  const size_t following = static_cast<size_t>(&s - g_player.steps.data()) + 1;
  if (following < g_player.steps.size() && g_player.steps[following].verb == Verb::Answer) {
    RegisterAnswer(g_player.steps[following]);
    g_player.armedAnswer = following;
  }
  const int logged = Standin_UiMessageBoxCount();
  if (text.empty()) {
    Run(hDlg, UiType(s.id, u""));  // the control takes the focus
    return;
  }
  // The first character goes to the control, which takes the focus; the rest
  // to the control that has it then.
  for (size_t i = 0; i < text.size() && IsWindow(hDlg) && MessageBoxesSince(logged) == 0; ++i) {
    const char16_t unit[2] = {text[i], 0};
    Run(hDlg, UiType(i == 0 ? s.id : 0, unit));
  }
}

// One step against the window in front.
void RunStep(HWND hDlg, void *context) {
  const Step &s = *static_cast<const Step *>(context);
  g_player.current = &s;
  // A file dialog in front is the one a file line waited for (it is counted
  // once it closes).
  if (IsFileDialog(hDlg)) g_player.file.armed = false;
  const bool needsControl = s.verb == Verb::Click || s.verb == Verb::Choose || s.verb == Verb::Type ||
                            s.verb == Verb::Spin;
  HWND control = needsControl ? FindControl(hDlg, s.id) : nullptr;
  if (needsControl && !control) {
    Refuse(&s, "no control " + std::to_string(s.id) + " in \"" + CaptionOf(hDlg) + "\"");
    return;
  }
  // A user cannot click, type, choose or spin where the control is not shown
  // or does not take input: the line would do nothing.
  if (control && !Pressable(control)) {
    Refuse(&s, "control " + std::to_string(s.id) + " in \"" + CaptionOf(hDlg) + "\" is " + NotPressable(control));
    return;
  }
  // Nor press Enter where the button it presses is disabled.
  if (s.verb == Verb::Key && s.key == VK_RETURN) {
    HWND button = EnterButton(hDlg);
    if (button && !IsWindowEnabled(button)) {
      Refuse(&s, "Enter presses control " + std::to_string(GetDlgCtrlID(button)) + " in \"" + CaptionOf(hDlg) +
                     "\", which is disabled");
      return;
    }
  }
  // Nor press F4 in a drop-down list with the extended interface (the
  // driver's lists): F4 does nothing there, Down opens the list.
  if (s.verb == Verb::Key && s.key == VK_F4) {
    HWND combo = ExtendedComboWithFocus(hDlg);
    if (combo) {
      Refuse(&s, "F4 does nothing in list " + std::to_string(GetDlgCtrlID(combo)) + " of \"" + CaptionOf(hDlg) +
                     "\", which opens with key down");
      return;
    }
  }
  std::u16string text = U16(s.text);
  switch (s.verb) {
    case Verb::Tab: {
      // The sheet's tabs, else the first tab control of the dialog shown.
      HWND tab = GetDlgItem(hDlg, IDC_PROPSHEET_TAB);
      if (!tab) tab = FindTabControl(hDlg);
      if (!tab) {
        Refuse(&s, "\"" + CaptionOf(hDlg) + "\" has no tabs");
        return;
      }
      if (!IsWindowVisible(tab) || !IsWindowEnabled(tab)) {
        Refuse(&s, "the tabs of \"" + CaptionOf(hDlg) + "\" are " + (IsWindowVisible(tab) ? "disabled" : "hidden"));
        return;
      }
      int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)), index = s.number - 1;
      if (s.quoted) {
        index = -1;
        for (int i = 0; i < count && index < 0; ++i)
          if (lstrcmpiW(TabText(tab, i).c_str(), text.c_str()) == 0) index = i;
      }
      if (index < 0 || index >= count) {
        Refuse(&s, "no tab " + (s.quoted ? "\"" + Echo(s.text) + "\"" : std::to_string(s.number)) + " (the sheet has " +
                     std::to_string(count) + ")");
        return;
      }
      Run(hDlg, UiChooseMouse(GetDlgCtrlID(tab), index));
      return;
    }
    case Verb::Click: Run(hDlg, UiClick(s.id)); return;
    case Verb::Choose:
      if (!Run(hDlg, s.quoted ? UiChooseMouseText(s.id, text.c_str()) : UiChooseMouse(s.id, s.number)))
        Refuse(&s, "control " + std::to_string(s.id) + " has no item " +
                     (s.quoted ? "\"" + Echo(s.text) + "\"" : std::to_string(s.number)));
      return;
    case Verb::Type:
      // A drop-down list takes no typed text: its items are chosen.
      if (ClassOf(control) == "ComboBox" && (GetWindowLongW(control, GWL_STYLE) & 3) == CBS_DROPDOWNLIST) {
        Refuse(&s, "control " + std::to_string(s.id) + " in \"" + CaptionOf(hDlg) +
                       "\" is a drop-down list: choose one of its items");
        return;
      }
      // Nor does a button, a check box or an option: they are clicked.
      if (ClassOf(control) == "Button") {
        Refuse(&s, "control " + std::to_string(s.id) + " in \"" + CaptionOf(hDlg) + "\" is a button: click it");
        return;
      }
      TypeText(hDlg, s, text);
      return;
    case Verb::Key: Run(hDlg, UiKey(s.key, 0, static_cast<UINT>(s.number))); return;
    case Verb::Spin:
      if (!Run(hDlg, UiSpin(s.id, s.up, static_cast<UINT>(s.number))))
        Refuse(&s, "control " + std::to_string(s.id) + " is not an up-down control");
      return;
    case Verb::Wait: Run(hDlg, UiWaitMs(static_cast<UINT>(s.number))); return;
    case Verb::Answer:
      // Registered already when it follows a type line.
      if (g_player.armedAnswer < g_player.steps.size() && &g_player.steps[g_player.armedAnswer] == &s) return;
      RegisterAnswer(s);
      return;
    case Verb::Color:
      // The next colour chooser's answer, as a user gives it there.
      if (!CheckPendingDialogs()) return;
      Standin_UiAnswerColorDialog(s.colorOk ? TRUE : FALSE, s.color, -1);
      g_player.color = PendingDialog{s.line, Standin_UiColorDialogCount(), true};
      return;
    case Verb::File: {
      // The user's file: typed into the file name box of the file dialog in
      // front, else selected in the next file dialog, whose lines follow.
      std::u16string path = FileStepPath(s.text);
      if (IsFileDialog(hDlg)) {
        SetDlgItemTextW(hDlg, edt1, path.c_str());
        return;
      }
      if (!CheckPendingDialogs()) return;
      const UI_FILE_STEP step = UiFileSelect(path.c_str());
      Standin_UiSetFileDialogScript(&step, 1);
      g_player.file = PendingDialog{s.line, Standin_UiFileDialogCount(), true};
      return;
    }
    case Verb::Snap: Snap(hDlg, s.text); return;
    case Verb::Ok:
    case Verb::Cancel: {
      // A colour or file line this window's OK or Cancel would leave unused.
      if (!CheckPendingDialogs()) return;
      const int id = s.verb == Verb::Ok ? IDOK : IDCANCEL;
      Snap(hDlg, CaptionOf(hDlg));
      HWND button = GetDlgItem(hDlg, id);
      // A dialog without an OK button (one that only closes) offers nothing
      // that OK would press; one without a Cancel button is cancelled by its
      // close box.
      if (!button && s.verb == Verb::Ok) {
        Refuse(&s, "\"" + CaptionOf(hDlg) + "\" has no OK button (control " + std::to_string(id) + ")");
        return;
      }
      if (button && !Pressable(button)) {
        Refuse(&s, std::string(s.verb == Verb::Ok ? "OK" : "Cancel") + " (control " + std::to_string(id) + ") in \"" +
                       CaptionOf(hDlg) + "\" is " + NotPressable(button));
        return;
      }
      if (s.verb == Verb::Ok) Run(hDlg, UiClick(id));
      else PressCancel(hDlg);
      return;
    }
  }
}

// The window in front cancelled when the script has ended, as a cancel line
// cancels it (without its picture), so that its own Cancel handling runs; a
// window whose Cancel button is hidden or disabled, or that its Cancel
// handling kept open, is ended with IDCANCEL (the next call finds it
// cancelled already).
void CancelAtEnd(HWND hDlg, void *) {
  g_player.cancelledAtEnd.push_back(hDlg);
  HWND button = GetDlgItem(hDlg, IDCANCEL);
  if (button && !Pressable(button)) EndDialog(hDlg, IDCANCEL);
  else PressCancel(hDlg);
}

void SnapShown(HWND hDlg, void *) {
  if (IsSheet(hDlg)) {
    g_player.lastPage = CurrentPage(hDlg);
    Snap(hDlg, CaptionOf(hDlg));
  } else {
    g_player.seenDialogs.push_back(hDlg);
    Snap(hDlg, CaptionOf(hDlg));
  }
}

// The action source: a picture of what has just been shown, else the next
// step, else (the script has ended) Cancel; nothing (the window is ended
// with IDCANCEL) after a failure or once Cancel at the end left it open.
BOOL NextAction(HWND hDlg, UI_ACTION *action, void *) {
  PictureMessageBoxes();
  NoteLaunches();
  if (!g_player.error.empty()) return FALSE;
  bool shown;
  if (IsSheet(hDlg)) {
    HWND page = CurrentPage(hDlg);
    shown = page && page != g_player.lastPage;
  } else {
    shown = std::find(g_player.seenDialogs.begin(), g_player.seenDialogs.end(), hDlg) == g_player.seenDialogs.end();
  }
  if (shown) {
    *action = UiCallback(SnapShown, nullptr);
    return TRUE;
  }
  if (g_player.next >= g_player.steps.size()) {
    const std::vector<HWND> &ended = g_player.cancelledAtEnd;
    if (std::find(ended.begin(), ended.end(), hDlg) != ended.end()) return FALSE;
    *action = UiCallback(CancelAtEnd, nullptr);
    return TRUE;
  }
  const Step &s = g_player.steps[g_player.next++];
  const long weight = s.verb == Verb::Key || s.verb == Verb::Spin ? s.number : 1;
  if (g_player.actions + weight > kRunMaxActions) {
    Refuse(&s, "the run passes its limit of " + std::to_string(kRunMaxActions) + " actions");
    return FALSE;
  }
  g_player.actions += weight;
  *action = UiCallback(RunStep, const_cast<Step *>(&s));
  return TRUE;
}

// After the window closed: lines left over and answers no box took.
void CheckLeftovers() {
  if (!g_player.error.empty() || !CheckPendingDialogs()) return;
  if (g_player.next < g_player.steps.size()) {
    const Step &s = g_player.steps[g_player.next];
    Refuse(&s, "no window is open for this line (the window closed, or a dialog did not open)");
    return;
  }
  for (const PendingAnswer &a : g_player.answers) {
    bool used = false;
    for (int i = a.boxesBefore; i < Standin_UiMessageBoxCount() && !used; ++i) {
      UI_MESSAGEBOX_RECORD box{};
      if (Standin_UiGetMessageBox(i, &box) && std::u16string(box.caption).find(a.caption) != std::u16string::npos)
        used = true;
    }
    if (!used) {
      g_player.error = g_player.scriptPath + ":" + std::to_string(a.line) + ": no message box came for this answer";
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Hosts of the pages
// ---------------------------------------------------------------------------

// The sheets' pages as a hosting core driver shows them; the Configure,
// Finish and Stamp/Composition pages are given by their plain templates and
// shown in the variant the model calls for, as the printer interface's own sheets do.
struct PageSpec {
  int templateId;
  const char *procName;  // TAVLIN_U's procedure
  const char *section;   // display string of the title, or null
  const char *key;
};
const PageSpec kPluginDocumentPages[] = {
    {100, "Prc_DocPaper1Proc", "Property_1", "Prop_Basic"},
    {101, "Prc_DocPaper2Proc", "Property_2", "Prop_Layout"},
    {110, "Prc_DocFinishingProc_T2", "Property_12", "Prop_Finisher"},
    {112, "Prc_DocCoverPageProc", "Property_3", "Prop_CoverPage"},
    {SHEET_TEMPLATE_OVERLAY, "Prc_DocWOProc", "Property_4", "Prop_WatermarksForms"},
    {105, "Prc_DocQualityProc", "Property_6", "Prop_Quality"},
    {187, "Prc_DocOtherProc", "Property_Other", "Prop_Other"},
    {161, "Prc_DocInitializeProc", "Property_13", "Prop_Initialize"},
    {106, "Prc_DocVersionProc", "Prop_Version", "Prop_Version"},
};
const PageSpec kPluginPrinterPages[] = {
    {SHEET_TEMPLATE_CONFIGURE, "Prc_PrnDeviceOptionProc", "Property_10", "Prop_Configure"},
    {107, "Prc_PrnSettingsProc", "Property_11", "Prop_Settings"},
};

// Whether a page's template belongs to the printer sheet (the Configure page
// in each of its forms, the Settings page); the other pages are the document
// sheet's.
bool OnPrinterSheet(int templateId) {
  if (templateId == SHEET_TEMPLATE_CONFIGURE_TRAYS || templateId == SHEET_TEMPLATE_CONFIGURE_NO_PICTURE) return true;
  for (const PageSpec &p : kPluginPrinterPages)
    if (p.templateId == templateId) return true;
  return false;
}

// The libraries a dialog's procedure lives in, each with the lookup entry
// through which it hands the host the procedures it does not export.
struct DialogLibrary {
  const char16_t *file;
  const char *lookup;
};
constexpr DialogLibrary kUiLibrary = {u"TAVLIN_U.DLL", "Ui_FindDialogForHost"};
constexpr DialogLibrary kDeviceLibrary = {u"TAVLIN_D.DLL", "DDProc_FindDialogForHost"};

// Every template --dialog opens, with the library and the procedure that owns
// it: the pages (a page's variants share its procedure) and the dialogs. A
// procedure is found among the library's exports, else through its lookup
// entry. Each page and dialog of the user interface adds its row as it is
// built; a template without a row, or whose procedure is not there, is
// refused.
struct DialogSpec {
  int templateId;
  const DialogLibrary *library;
  const char *procName;
};
const DialogSpec kDialogProcs[] = {
    // pages
    {100, &kUiLibrary, "Prc_DocPaper1Proc"},
    {101, &kUiLibrary, "Prc_DocPaper2Proc"},
    {102, &kUiLibrary, "Prc_PrnDeviceOptionProc"},
    {156, &kUiLibrary, "Prc_PrnDeviceOptionProc"},
    {177, &kUiLibrary, "Prc_PrnDeviceOptionProc"},
    {104, &kUiLibrary, "Prc_DocWOProc"},
    {190, &kUiLibrary, "Prc_DocWOProc"},
    {105, &kUiLibrary, "Prc_DocQualityProc"},
    {106, &kUiLibrary, "Prc_DocVersionProc"},
    {107, &kUiLibrary, "Prc_PrnSettingsProc"},
    {110, &kUiLibrary, "Prc_DocFinishingProc_T2"},
    {109, &kUiLibrary, "Prc_DocFinishingProc_T2"},
    {112, &kUiLibrary, "Prc_DocCoverPageProc"},
    {161, &kUiLibrary, "Prc_DocInitializeProc"},
    {187, &kUiLibrary, "Prc_DocOtherProc"},
    // dialogs
    {152, &kUiLibrary, "Dlg_ConsumablesProc"},
    {154, &kUiLibrary, "Dlg_AcquisitionSettingProc"},
    {115, &kUiLibrary, "Page_CustomPaperDlgProc"},
    {116, &kUiLibrary, "Dlg_CombinationProc"},
    {117, &kUiLibrary, "Dlg_BindingMarginProc"},
    {121, &kUiLibrary, "Dlg_FontSettingProc"},
    {129, &kUiLibrary, "Dlg_IcmSettingProc"},
    {130, &kUiLibrary, "Dlg_PaperSettingProc"},
    {134, &kUiLibrary, "Dlg_BookletProc"},
    {135, &kUiLibrary, "Dlg_ImageShiftProc"},
    {151, &kUiLibrary, "Dlg_UserPaperProc"},
    {158, &kUiLibrary, "Dlg_UserAuthenticationSettingProc"},
    {159, &kUiLibrary, "Dlg_EmailAddressSettingProc"},
    {160, &kUiLibrary, "Dlg_AccountTrackSettingProc"},
    {163, &kUiLibrary, "Dlg_PrintPositionProc"},
    {164, &kUiLibrary, "Dlg_AutoTrayMediaProc"},
    {186, &kUiLibrary, "Dlg_VersionInfoProc"},
    {197, &kUiLibrary, "Dlg_ColorAdjustProc"},
    {126, &kUiLibrary, "Dlg_ManageProfileProc"},
    {2524, &kUiLibrary, "Dlg_ManageProfileShortProc"},
    {111, &kUiLibrary, "Wm_WatermarkDlgProc"},
    {131, &kUiLibrary, "Auth_UserSettingDlgProc"},
    {2171, &kUiLibrary, "Auth_AuthDepartmentDlgProc"},
    {2178, &kUiLibrary, "Auth_ServerSettingDlgProc"},
    {2124, &kUiLibrary, "Cpe_CopyProtectDlgProc"},
    {198, &kUiLibrary, "Cpe_SimpleDlgProc"},
    {2090, &kUiLibrary, "Cpe_CopyGuardColorDlgProc"},
    {2103, &kUiLibrary, "Cpe_StampColorDlgProc"},
    {119, &kUiLibrary, "Ovl_OverlayInfoDlgProc"},
    {195, &kUiLibrary, "Ovl_OverlayInfoDlgProc"},
    {127, &kUiLibrary, "Ovl_ManageFormsDlgProc"},
    {194, &kUiLibrary, "Ovl_ManageFormsDlgProc"},
    {2308, &kUiLibrary, "Dlg_PerfectBindingDlgProc"},
    {2322, &kUiLibrary, "Dlg_TabImageShiftDlgProc"},
    {2083, &kUiLibrary, "Stamp_DateTimeFormatDlgProc"},
    {2055, &kUiLibrary, "Stamp_DateTimePageDlgProc"},
    {191, &kUiLibrary, "Stamp_DateTimePageDlgProc"},
    {185, &kUiLibrary, "Stamp_HeaderFooterDlgProc"},
    {183, &kUiLibrary, "Stamp_DistributionNumberDlgProc"},
    {193, &kUiLibrary, "Stamp_NumberingDlgProc"},
    {167, &kUiLibrary, "Es_SaveDlgProc"},
    {168, &kUiLibrary, "Es_EditDlgProc"},
    {169, &kUiLibrary, "Es_PresetFileHookProc"},
    {170, &kUiLibrary, "Es_OptionDlgProc"},
    {155, &kDeviceLibrary, "Dd_MediaTypeSettingProc1"},
    {165, &kDeviceLibrary, "Dd_MediaTypeSettingProc2"},
    {166, &kDeviceLibrary, "Dd_MediaTypeSettingProc3"},
};

// What the page that opens a dialog holds while its button is enabled, so
// that a dialog opened alone starts from a state its page could give it and
// its preview agrees with its lists: the Layout page offers Style... only
// while pages per sheet is on, and Booklet... only for a booklet.
struct DialogPrecondition {
  int templateId;
  void (*apply)(OEMDEV *pRec);
};
const DialogPrecondition kDialogPreconditions[] = {
    {116, [](OEMDEV *pRec) { pRec->bNup = 1; }},
    {134, [](OEMDEV *pRec) { pRec->nDuplex = 3; }},
};

void ApplyDialogPrecondition(int templateId, const PROPSHEETPAGEW *page) {
  OEMDEV *pRec = Ui_GetOemDev(page);
  if (!pRec) return;
  for (const DialogPrecondition &p : kDialogPreconditions)
    if (p.templateId == templateId) p.apply(pRec);
}

const DialogSpec *DialogOf(int templateId) {
  for (const DialogSpec &d : kDialogProcs)
    if (d.templateId == templateId) return &d;
  return nullptr;
}
const DialogSpec *DialogNamed(const std::string &procName) {
  for (const DialogSpec &d : kDialogProcs)
    if (procName == d.procName) return &d;
  return nullptr;
}

// A page of a hosting core driver's sheet whose procedure is not built yet
// shows its layout.
INT_PTR CALLBACK DefaultPageProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }

struct Libraries {
  HMODULE ui = nullptr, templates = nullptr, device = nullptr;
  ~Libraries() {
    if (ui) FreeLibrary(ui);
    if (templates) FreeLibrary(templates);
    if (device) FreeLibrary(device);
  }
};

bool LoadSibling(HMODULE beside, const char16_t *file, HMODULE *out, std::string &error) {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(beside, path, MAX_PATH);
  std::u16string p(path, n);
  size_t cut = p.find_last_of(u'\\');
  p = (cut == std::u16string::npos ? u"" : p.substr(0, cut + 1)) + file;
  *out = LoadLibraryW(p.c_str());
  if (!*out) error = "cannot load " + U8(p);
  return *out != nullptr;
}

// The procedure of a dialog: exported by its library, else handed out by the
// library's lookup entry (with the runner of a dialog built in memory). The
// device library is loaded beside the user-interface library when a dialog
// of it is asked for. FALSE with the message when it cannot be had.
bool FindDialog(Libraries &libs, const DialogLibrary &library, const char *name, HostDialogEntry *entry,
                std::string &error) {
  *entry = HostDialogEntry{};
  HMODULE module = libs.ui;
  if (&library == &kDeviceLibrary) {
    if (!libs.device && !LoadSibling(libs.ui, library.file, &libs.device, error)) return false;
    module = libs.device;
  }
  if (FARPROC proc = GetProcAddress(module, name)) {
    entry->pfnProc = reinterpret_cast<DLGPROC>(proc);
    return true;
  }
  auto lookup = reinterpret_cast<PFN_Ui_FindDialogForHost>(GetProcAddress(module, library.lookup));
  if (lookup && lookup(name, entry)) return true;
  error = U8(library.file) + " has no procedure " + name;
  return false;
}

// The model of the printer's driver (TAVLIN_D.XDT beside it), for the
// templates its sheets show; null without one.
struct ModelFile {
  XdtFile *file = nullptr;
  DeviceModel *model = nullptr;
  explicit ModelFile(HMODULE beside) {
    WCHAR path[MAX_PATH];
    if (!Mod_GetSiblingPath(beside, u"TAVLIN_D.XDT", path, MAX_PATH)) return;
    file = Xdt_Open(path);
    if (file) model = Dev_LoadDeviceModel(file);
  }
  ~ModelFile() {
    if (model) Dev_FreeDeviceModel(model);
    if (file) Xdt_Close(file);
  }
  ModelFile(const ModelFile &) = delete;
  ModelFile &operator=(const ModelFile &) = delete;
};

// A core driver hosting the pages as its plug-in: its own sheet provider over
// the fake core driver's plug-in state.
struct PluginSheet {
  PluginHost *host;
  const PageSpec *pages;
  size_t count;
  Libraries *libs;
  std::vector<int> templates;  // the template each page shows
  std::vector<std::u16string> titles;
};
PluginSheet *g_pluginSheet = nullptr;

// What every provider of the host answers alike: the sheet's header (its
// flags and title), the result, the end.
LONG ProviderCommon(PPROPSHEETUI_INFO info, LPARAM lParam, WORD flags, LPWSTR title) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto *header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      header->Flags = flags;
      header->pTitle = title;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = reinterpret_cast<const SETRESULT_INFO *>(lParam)->Result;
      return 1;
    case PROPSHEETUI_REASON_DESTROY: return 1;
    default: return -1;
  }
}

LONG CALLBACK PluginProvider(PPROPSHEETUI_INFO info, LPARAM lParam) {
  PluginSheet &ps = *g_pluginSheet;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto setText = reinterpret_cast<PFN_SetDispStringSingle>(GetProcAddress(ps.libs->ui, "SetDispStringSingle"));
      ps.titles.assign(ps.count, std::u16string());
      for (size_t i = 0; i < ps.count; ++i) {
        const PageSpec &spec = ps.pages[i];
        WCHAR title[XDT_STRING_BUFFER] = {};
        if (setText && spec.section && setText(ps.libs->ui, spec.section, spec.key, title) == 1) ps.titles[i] = title;
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof(page);
        page.hInstance = ps.libs->templates;
        page.pszTemplate = MAKEINTRESOURCEW(ps.templates[i]);
        auto proc = reinterpret_cast<DLGPROC>(GetProcAddress(ps.libs->ui, spec.procName));
        page.pfnDlgProc = proc ? proc : DefaultPageProc;
        page.lParam = reinterpret_cast<LPARAM>(ps.host->state());
        if (!ps.titles[i].empty()) {
          page.dwFlags |= PSP_USETITLE;
          page.pszTitle = ps.titles[i].c_str();
        }
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page),
                                   0))
          return -1;
      }
      return 1;
    }
    default: return ProviderCommon(info, lParam, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE, nullptr);
  }
}

typedef LONG (*PFN_CommonPropertySheetUIW)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
typedef UiState *(*PFN_CreateUiState)(const DOCUMENTPROPERTYHEADER *, const DEVICEPROPERTYHEADER *);
typedef void (*PFN_DestroyUiState)(UiState *);

// A document sheet's state as the printer interface makes it for its sheet,
// the printer's current settings in; destroyed with the object.
class DocumentState {
 public:
  bool Make(PrinterInterface &printer, HANDLE hPrinter, LPWSTR name, std::vector<BYTE> &current, std::string &error) {
    auto create = reinterpret_cast<PFN_CreateUiState>(printer.Proc("Drv_CreateUiState", error));
    destroy_ = reinterpret_cast<PFN_DestroyUiState>(printer.Proc("Drv_DestroyUiState", error));
    if (!create || !destroy_) return false;
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = hPrinter;
    header.pszPrinterName = name;
    header.pdmIn = reinterpret_cast<PDEVMODEW>(current.data());
    header.fMode = DM_IN_BUFFER | DM_PROMPT;
    state_ = create(&header, nullptr);
    if (!state_ || !state_->pWorkSettings) {
      error = "printer '" + printer.shownName() + "': the driver gives no sheet state";
      return false;
    }
    return true;
  }
  UiState *get() const { return state_; }
  DocumentState() = default;
  DocumentState(const DocumentState &) = delete;
  DocumentState &operator=(const DocumentState &) = delete;
  ~DocumentState() {
    if (state_ && destroy_) destroy_(state_);
  }

 private:
  UiState *state_ = nullptr;
  PFN_DestroyUiState destroy_ = nullptr;
};

// The common property-sheet UI over a provider; its result, or -1.
LONG ShowSheet(PFNPROPSHEETUI provider, LPARAM lParam, DWORD *result, std::string &error) {
  HMODULE sheets = LoadLibraryW(u"COMPSTUI.DLL");
  auto pfn = sheets ? reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(sheets, "CommonPropertySheetUIW"))
                    : nullptr;
  LONG r = pfn ? pfn(nullptr, provider, lParam, result) : -1;
  if (sheets) FreeLibrary(sheets);
  if (r < 0) error = "the sheet could not be opened (error " + std::to_string(GetLastError()) + ")";
  return r;
}

// The system's own provider around a driver's sheet entry, as the printers
// folder opens the sheets: the driver's pages nested under it, the caption
// the system's ("NAME Properties", "NAME Printing Preferences").
struct SystemSheet {
  PFNPROPSHEETUI entry;
  LPARAM header;  // the DEVICEPROPERTYHEADER or DOCUMENTPROPERTYHEADER the entry takes
  std::u16string title;
  bool propertiesTitle;  // " Properties" appended to the title
};

LONG CALLBACK SystemProvider(PPROPSHEETUI_INFO info, LPARAM lParam) {
  auto *sheet = reinterpret_cast<SystemSheet *>(info->lParamInit);
  if (!sheet) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                   reinterpret_cast<LPARAM>(sheet->entry), sheet->header)
                 ? 1
                 : -1;
    default:
      return ProviderCommon(info, lParam, PSUIHDRF_NOAPPLYNOW | (sheet->propertiesTitle ? PSUIHDRF_PROPTITLE : 0),
                            sheet->title.data());
  }
}

struct Options {
  std::string printer;
  std::string sheet = "document";
  int dialog = 0;
  std::string dialogName;  // --dialog NAME: a dialog's procedure, or a dialog built in memory
  bool plugin = false;
  bool preferences = false;
  bool asUser = false;
  std::string script;
  std::string outDir = ".";
};

bool ParseOptions(const std::vector<std::string> &args, Options &o, std::string &error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    auto value = [&](std::string &out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--sheet") {
      if (!value(o.sheet)) return false;
      if (o.sheet != "document" && o.sheet != "printer") {
        error = "--sheet is document or printer, not '" + o.sheet + "'";
        return false;
      }
    } else if (a == "--dialog") {
      if (!value(v)) return false;
      const bool number = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
      const bool name = !v.empty() && (isalpha(static_cast<unsigned char>(v[0])) || v[0] == '_') &&
                        v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
                            std::string::npos;  // "middle-server" has a hyphen
      o.dialog = number && v.size() <= 5 ? atoi(v.c_str()) : 0;
      if (name) {
        o.dialogName = v;
      } else if (o.dialog <= 0 || o.dialog > 0xFFFF) {
        error = "--dialog takes a template number or a dialog's name, not '" + v + "'";
        return false;
      }
    } else if (a == "--host") {
      if (!value(v)) return false;
      if (v != "plugin") {
        error = "--host is plugin, not '" + v + "'";
        return false;
      }
      o.plugin = true;
    } else if (a == "--as-user") {
      o.asUser = true;
    } else if (a == "--preferences") {
      o.preferences = true;
    } else if (a == "--script") {
      if (!value(o.script)) return false;
    } else if (a == "-o") {
      if (!value(o.outDir)) return false;
    } else if (!a.empty() && a[0] != '-' && o.printer.empty()) {
      o.printer = a;
    } else {
      error = "unexpected argument '" + a + "' (see tavlin ui --help)";
      return false;
    }
  }
  if (o.printer.empty()) {
    error = "ui needs a printer name (see tavlin ui --help)";
    return false;
  }
  if (o.preferences && (o.sheet != "document" || o.plugin)) {
    error = "--preferences opens the document sheet or one of its dialogs (no --sheet printer or --host)";
    return false;
  }
  return true;
}

const char *ResultName(DWORD result) { return result == CPSUI_OK ? "OK" : "Cancel"; }

// A fresh scripted user: the script read (none: every window is cancelled as
// it opens) and the folder of the pictures made.
bool PreparePlayer(const std::string &script, const std::string &outDir, std::string &error) {
  g_player = Player{};
  // TAVLIN_UI_MAX_PICTURES may lower the limit of pictures (tests do), never
  // raise it.
  if (const char *max = getenv("TAVLIN_UI_MAX_PICTURES")) {
    const long n = strtol(max, nullptr, 10);
    if (n >= 1 && n < kRunMaxPictures) g_player.maxPictures = int(n);
  }
  g_player.scriptPath = script;
  if (!script.empty() && !ParseScript(script, g_player.steps, error)) return false;
  // A box no answer line takes is answered as a user pressing Enter would:
  // by its default button, which its listing then names.
  Standin_UiAnswerUnansweredByDefaultButton(TRUE);
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (!std::filesystem::is_directory(outDir)) {
    error = "cannot make the output folder '" + outDir + "'";
    return false;
  }
  g_player.outDir = outDir;
  return true;
}

// After the last window closed: the message boxes met pictured, lines and
// answers left over refused.
void FinishPlayer() {
  PictureMessageBoxes();
  NoteLaunches();
  CheckLeftovers();
}

}  // namespace

int Cmd_Ui(const std::vector<std::string> &args) {
  Options o;
  std::string error;
  if (!ParseOptions(args, o, error)) return Fail(error);
  if (!PreparePlayer(o.script, o.outDir, error)) return Fail(error);

  Standin_SetAdministrator(o.asUser ? FALSE : TRUE);
  PrinterInterface printer;
  if (!printer.Open(o.printer, error)) return Fail(error);
  Libraries libs;
  if (!LoadSibling(printer.library(), u"TAVLIN_U.DLL", &libs.ui, error) ||
      !LoadSibling(printer.library(), u"TAVLIN_S.DLL", &libs.templates, error))
    return Fail("printer '" + o.printer + "': " + error);

  // The dialog asked for: a template, which needs its row and procedure, or a
  // name, of a dialog's procedure or of a dialog built in memory.
  HostDialogEntry dialog{};
  if (!o.dialogName.empty()) {
    if (const DialogSpec *row = DialogNamed(o.dialogName)) {
      o.dialog = row->templateId;
    } else {
      std::string ignored;
      bool found = false;
      for (const DialogLibrary *library : {&kUiLibrary, &kDeviceLibrary})
        if (!found && FindDialog(libs, *library, o.dialogName.c_str(), &dialog, ignored)) found = dialog.pfnRun;
      if (!found) return Fail("no dialog is named '" + o.dialogName + "'");
    }
  }
  const void *templateBytes = nullptr;
  DWORD templateStyle = 0;
  if (o.dialog) {
    HRSRC found = FindResourceW(libs.templates, MAKEINTRESOURCEW(o.dialog), RT_DIALOG);
    templateBytes = found ? LockResource(LoadResource(libs.templates, found)) : nullptr;
    if (!templateBytes) return Fail("TAVLIN_S.DLL has no dialog template " + std::to_string(o.dialog));
    if (SizeofResource(libs.templates, found) >= sizeof(templateStyle))
      memcpy(&templateStyle, templateBytes, sizeof(templateStyle));
    const DialogSpec *row = DialogOf(o.dialog);
    if (!row) return Fail("dialog template " + std::to_string(o.dialog) + " has no procedure in tavlin ui's table");
    if (!FindDialog(libs, *row->library, row->procName, &dialog, error) || !dialog.pfnProc)
      return Fail("dialog template " + std::to_string(o.dialog) + " has no procedure: " + error);
  }
  const bool opensDialog = o.dialog || dialog.pfnRun;

  // The printer with the rights the caller has, as the printers folder opens it.
  HANDLE hAdmin = nullptr;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = U16(o.printer);
  if (!OpenPrinterW(name.data(), &hAdmin, &all)) hAdmin = nullptr;
  struct Closer {
    HANDLE h;
    ~Closer() {
      if (h) ClosePrinter(h);
    }
  } closer{hAdmin};
  HANDLE hSheetPrinter = hAdmin ? hAdmin : printer.printer();

  std::vector<BYTE> current;
  LONG cbCurrent = 0;
  if (!printer.ReadDevmode(nullptr, current, &cbCurrent, error)) return Fail(error);

  Standin_UiSetActionSource(NextAction, nullptr);
  const bool document = o.sheet == "document";
  std::unique_ptr<PluginHost> host;
  if (o.plugin) {
    // The core driver hands the pages the printer's settings as its own
    // sheet holds them: the public fields, the settings record and the
    // printer-wide device options.
    host = std::make_unique<PluginHost>(document || opensDialog, o.asUser);
    DocumentState sheetState;
    if (!sheetState.Make(printer, hSheetPrinter, name.data(), current, error)) return Fail(error);
    const JobSettings *pSettings = sheetState.get()->pWorkSettings;
    host->setSettings(hSheetPrinter, pSettings->DriverDM.dmPublic, &pSettings->DriverDM.OemDev,
                      &pSettings->DevDM.Option);
  }
  int exitCode = 0;
  std::string result;
  std::vector<BYTE> out;
  if (opensDialog) {
    // One dialog over a document sheet's state.
    DocumentState sheetState;
    if (!host && !sheetState.Make(printer, hSheetPrinter, name.data(), current, error)) return Fail(error);
    UiState *state = sheetState.get();
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.hInstance = libs.templates;
    page.pszTemplate = MAKEINTRESOURCEW(o.dialog);
    page.lParam = host ? reinterpret_cast<LPARAM>(host->state()) : reinterpret_cast<LPARAM>(state);
    ApplyDialogPrecondition(o.dialog, &page);
    INT_PTR r = -1;
    if (dialog.pfnRun) {
      // A dialog built in memory: its runner opens it.
      r = dialog.pfnRun(nullptr, &page);
    } else if (templateStyle & WS_CHILD) {
      // A page's template (a child window) opens as the one page of a sheet,
      // under the title its own sheet has: "NAME Properties" for a page of
      // the printer sheet, "NAME Printing Preferences" for a document page
      // with --preferences, else "Properties" as an application's document
      // sheet.
      page.pfnDlgProc = dialog.pfnProc;
      const bool printerPage = OnPrinterSheet(o.dialog);
      const bool preferencesTitle = o.preferences && !printerPage;
      const std::u16string caption = preferencesTitle ? name + u" Printing Preferences" : printerPage ? name : u"";
      PROPSHEETHEADERW sheet{};
      sheet.dwSize = sizeof(sheet);
      sheet.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | (preferencesTitle ? 0 : PSH_PROPTITLE);
      sheet.hInstance = libs.templates;
      sheet.pszCaption = caption.c_str();
      sheet.nPages = 1;
      sheet.ppsp = &page;
      r = PropertySheetW(&sheet);
    } else {
      r = DialogBoxParamW(libs.templates, MAKEINTRESOURCEW(o.dialog), nullptr, dialog.pfnProc,
                          reinterpret_cast<LPARAM>(&page));
    }
    if (r == -1) {
      Standin_UiSetActionSource(nullptr, nullptr);
      return Fail(o.dialog ? "dialog " + std::to_string(o.dialog) + " could not be opened"
                           : "dialog '" + o.dialogName + "' could not be opened");
    }
    result = std::to_string(static_cast<long>(r));
    if (o.preferences && r == 1 && !host && g_player.error.empty() && current.size() >= sizeof(DriverDevMode)) {
      // The settings the dialog kept, as the user's default for the printer.
      out = current;
      auto *pRecord = reinterpret_cast<OEMDEV *>(out.data() + offsetof(DriverDevMode, OemDev));
      memcpy(pRecord, &state->pWorkSettings->DriverDM.OemDev, sizeof(OEMDEV));
      Odm_StoreChecksum(pRecord);
      PRINTER_INFO_9W info{reinterpret_cast<PDEVMODEW>(out.data())};
      if (!SetPrinterW(printer.printer(), 9, reinterpret_cast<LPBYTE>(&info), 0)) {
        Standin_UiSetActionSource(nullptr, nullptr);
        return Fail("printer '" + o.printer + "': the user's default settings could not be stored (error " +
                    std::to_string(GetLastError()) + ")");
      }
    }
  } else if (host) {
    PluginSheet ps{host.get(), document ? kPluginDocumentPages : kPluginPrinterPages,
                   document ? std::size(kPluginDocumentPages) : std::size(kPluginPrinterPages), &libs, {}, {}};
    const ModelFile model(printer.library());
    const BOOL picture = Dev_HasPrinterPicture(printer.library());
    for (size_t i = 0; i < ps.count; ++i)
      ps.templates.push_back(Dev_GetSheetPageTemplate(model.model, ps.pages[i].templateId, picture));
    g_pluginSheet = &ps;
    DWORD r = CPSUI_CANCEL;
    LONG shown = ShowSheet(PluginProvider, 0, &r, error);
    g_pluginSheet = nullptr;
    if (shown < 0) {
      Standin_UiSetActionSource(nullptr, nullptr);
      return Fail(error);
    }
    result = ResultName(r);
  } else if (o.preferences) {
    // As the printers folder's Printing Preferences: the user's default
    // settings (the printer's while the user has none) in, the edited ones
    // out; OK has the spooler keep them as this user's default for the
    // printer, Cancel keeps nothing.
    auto entry = reinterpret_cast<PFNPROPSHEETUI>(printer.Proc("DrvDocumentPropertySheets", error));
    if (!entry) return Fail(error);
    out.assign(current.size(), 0);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer.printer();
    header.pszPrinterName = name.data();
    header.pdmIn = reinterpret_cast<PDEVMODEW>(current.data());
    header.pdmOut = reinterpret_cast<PDEVMODEW>(out.data());
    header.cbOut = static_cast<DWORD>(out.size());
    header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT;
    SystemSheet sheet{entry, reinterpret_cast<LPARAM>(&header), name + u" Printing Preferences", false};
    DWORD r = CPSUI_CANCEL;
    if (ShowSheet(SystemProvider, reinterpret_cast<LPARAM>(&sheet), &r, error) < 0) {
      Standin_UiSetActionSource(nullptr, nullptr);
      return Fail("printer '" + o.printer + "': " + error);
    }
    result = ResultName(r);
    if (r == CPSUI_OK && g_player.error.empty()) {
      PRINTER_INFO_9W info{reinterpret_cast<PDEVMODEW>(out.data())};
      if (!SetPrinterW(printer.printer(), 9, reinterpret_cast<LPBYTE>(&info), 0)) {
        Standin_UiSetActionSource(nullptr, nullptr);
        return Fail("printer '" + o.printer + "': the user's default settings could not be stored (error " +
                    std::to_string(GetLastError()) + ")");
      }
    }
  } else if (document) {
    // As an application asks: DocumentProperties with a prompt, the current
    // settings in, the edited ones out.
    out.assign(current.size(), 0);
    LONG r = DocumentPropertiesW(nullptr, printer.printer(), name.data(), reinterpret_cast<PDEVMODEW>(out.data()),
                                 reinterpret_cast<PDEVMODEW>(current.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
    if (r < 0) {
      Standin_UiSetActionSource(nullptr, nullptr);
      return Fail("printer '" + o.printer + "': the document sheet could not be opened (error " +
                  std::to_string(GetLastError()) + ")");
    }
    result = r == IDOK ? "OK" : "Cancel";
  } else {
    // As the printers folder does: the printer sheet through the common
    // property-sheet UI, read-only without the rights.
    auto entry = reinterpret_cast<PFNPROPSHEETUI>(printer.Proc("DrvDevicePropertySheets", error));
    if (!entry) return Fail(error);
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = hSheetPrinter;
    header.pszPrinterName = name.data();
    header.Flags = hAdmin ? 0 : DPS_NOPERMISSION;
    SystemSheet sheet{entry, reinterpret_cast<LPARAM>(&header), name, true};
    DWORD r = CPSUI_CANCEL;
    if (ShowSheet(SystemProvider, reinterpret_cast<LPARAM>(&sheet), &r, error) < 0) {
      Standin_UiSetActionSource(nullptr, nullptr);
      return Fail("printer '" + o.printer + "': " + error);
    }
    result = ResultName(r);
  }
  Standin_UiSetActionSource(nullptr, nullptr);
  FinishPlayer();
  for (const std::string &line : g_player.notes) printf("%s\n", line.c_str());
  if (!g_player.error.empty()) return Fail(g_player.error);
  printf("result = %s\n", result.c_str());
  if (result == "OK" && document && !opensDialog && !host) exitCode = PrintDriverDevmode(o.printer, out, cbCurrent);
  if (result == "OK" && document && !opensDialog && host && current.size() >= sizeof(DriverDevMode)) {
    // The settings a hosting core driver keeps after OK: the printer's
    // DEVMODE with the settings record its plug-in's pages edited.
    out = current;
    auto *pRecord = reinterpret_cast<OEMDEV *>(out.data() + offsetof(DriverDevMode, OemDev));
    memcpy(pRecord, host->oemDm().data(), std::min(host->oemDm().size(), sizeof(OEMDEV)));
    Odm_StoreChecksum(pRecord);
    exitCode = PrintDriverDevmode(o.printer, out, cbCurrent);
  }
  return exitCode;
}

bool Ui_StartScriptedUser(const std::string &script, const std::string &outDir, std::string &error) {
  if (!PreparePlayer(script, outDir, error)) return false;
  Standin_UiSetActionSource(NextAction, nullptr);
  return true;
}

bool Ui_StopScriptedUser(std::vector<std::string> *notes, std::string &error) {
  Standin_UiSetActionSource(nullptr, nullptr);
  FinishPlayer();
  *notes = g_player.notes;
  error = g_player.error;
  return error.empty();
}
