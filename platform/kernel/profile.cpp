// INI profile files: GetPrivateProfileString/Int, WritePrivateProfileString.
//
// A file name without a directory is in the Windows directory; a null file
// name is WIN.INI there. Sections and keys are matched without regard to
// case; names and values are trimmed of blanks, and a value in matching
// quotes loses them when read. The content may be UTF-16 (with its byte-order
// mark), UTF-8 (with its mark) or the ANSI code page; a write keeps the
// file's encoding, except that an ANSI file receiving text the code page
// cannot hold is rewritten as UTF-16 rather than losing characters. Writes
// replace the file atomically (a temporary file renamed over it). Lines end
// in CR LF.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "internal.h"

namespace kern {
namespace {

// Files above this size (16 << 20 = 16,777,216 bytes) are refused by load with ERROR_INVALID_DATA
// before anything is read.
constexpr size_t kMaxProfileSize = 16u << 20;  // larger files are refused

// Set by load from the byte-order mark; save writes in it, except that Ansi may become Utf16
// there.
enum class Encoding { Ansi, Utf8, Utf16 };

// The file's lines without their line ends, as load split them; save joins them again with CR LF
// after each.
struct Profile {
  Encoding encoding = Encoding::Ansi;
  std::vector<std::u16string> lines;
};

// The lock is allocated once and never freed, so it stays usable until the process ends.
std::mutex &profileLock() {
  static std::mutex &m = *new std::mutex;
  return m;
}

// Only spaces and tabs are stripped, from both ends: " \tA b \t" gives "A b".
std::u16string trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return std::u16string(s.substr(b, e - b));
}

// "[name]" -> name; false for other lines.
bool sectionName(const std::u16string &line, std::u16string &name) {
  // Text after the first ']' is ignored, so "[ Sec ] ;x" gives "Sec"; "[]" gives an empty name.
  std::u16string t = trim(line);
  if (t.size() < 2 || t[0] != u'[') return false;
  size_t close = t.find(u']');
  if (close == std::u16string::npos) return false;
  name = trim(std::u16string_view(t).substr(1, close - 1));
  return true;
}

// "key=value" -> key, value; false for comments and lines without '='.
bool keyValue(const std::u16string &line, std::u16string &key, std::u16string &value) {
  // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c"; "=x" gives an empty
  // key.
  std::u16string t = trim(line);
  if (t.empty() || t[0] == u';' || t[0] == u'[') return false;
  size_t eq = t.find(u'=');
  if (eq == std::u16string::npos) return false;
  key = trim(std::u16string_view(t).substr(0, eq));
  value = trim(std::u16string_view(t).substr(eq + 1));
  return true;
}

bool resolveProfile(LPCWSTR fileName, std::string &posix) {
  std::u16string name = fileName ? std::u16string(fileName) : std::u16string(u"WIN.INI");
  // A name without backslash, slash or colon goes under C:\Windows: "app.ini" becomes
  // "C:\Windows\app.ini".
  if (name.find_first_of(u"\\/:") == std::u16string::npos) name = windowsDirWin() + u"\\" + name;
  return winToPosix(name, posix);
}

// Reads a profile; a missing file is an empty profile (found = false).
bool load(const std::string &posix, Profile &p, bool &found) {
  found = false;
  // Without waiting for a writer, should the path be a named pipe: only a
  // regular file is read.
  int fd = open(posix.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A missing file is not an error: true with found still false.
  if (fd < 0) {
    if (errno == ENOENT) return true;
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return false;
  }
  struct stat st;
  // Anything but a regular file, such as a folder or pipe, is refused here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxProfileSize) {
    close(fd);
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  std::string bytes(size_t(st.st_size), '\0');
  size_t got = 0;
  // Retries on EINTR; at end of file or on error it stops and keeps what was read so far.
  while (got < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  bytes.resize(got);
  found = true;
  std::u16string text;
  if (bytes.size() >= 2 && BYTE(bytes[0]) == 0xFF && BYTE(bytes[1]) == 0xFE) {
    p.encoding = Encoding::Utf16;
    // UTF-16 little-endian, low byte first; an odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(char16_t(BYTE(bytes[i]) | (BYTE(bytes[i + 1]) << 8)));
  } else if (bytes.size() >= 3 && BYTE(bytes[0]) == 0xEF && BYTE(bytes[1]) == 0xBB && BYTE(bytes[2]) == 0xBF) {
    p.encoding = Encoding::Utf8;
    text = utf8ToWide(std::string_view(bytes).substr(3));
  } else {
    p.encoding = Encoding::Ansi;
    text = mbToWide(CP_ACP, bytes);
  }
  // CR, LF and CR LF each end a line: "a\r\nb\n" gives "a" and "b", and empty text gives no lines.
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
      // A last piece is kept only if it has text, so a final line end adds no empty line.
      if (i < text.size() || start < text.size()) p.lines.push_back(text.substr(start, i - start));
      if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  return true;
}

bool save(const std::string &posix, Profile &p) {
  std::u16string text;
  for (const auto &line : p.lines) text += line + u"\r\n";
  // The text is converted to the code page and back; any difference means a character would be
  // lost.
  if (p.encoding == Encoding::Ansi && mbToWide(CP_ACP, wideToMb(CP_ACP, text)) != text) p.encoding = Encoding::Utf16;
  std::string bytes;
  switch (p.encoding) {
    case Encoding::Utf16:
      bytes = "\xFF\xFE";
      for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
      }
      break;
    case Encoding::Utf8:
      bytes = "\xEF\xBB\xBF" + wideToUtf8(text);
      break;
    case Encoding::Ansi:
      bytes = wideToMb(CP_ACP, text);
      break;
  }
  struct stat st;
  // An existing file keeps its permission bits; a new one is 0600 inside the state folder, else
  // 0644.
  mode_t mode = stat(posix.c_str(), &st) == 0 ? (st.st_mode & 07777) : (isInStateDir(posix) ? 0600 : 0644);
  // The temporary file sits in the target's folder, so the rename below stays on one file system.
  std::string tmp = posix + ".tavlin-tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += size_t(n);
  }
  // A failing close counts as a failed write, since buffered data may not have been stored.
  if (close(fd) != 0) ok = false;
  // On any failure the temporary file is removed and the original file is left as it was.
  if (!ok || rename(tmp.c_str(), posix.c_str()) != 0) {
    unlink(tmp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

// The lines [first, end) of the first section of that name; false if none.
bool findSection(const Profile &p, std::u16string_view section, size_t &first, size_t &end) {
  // Only the first section of that name counts; it ends at the next header or the file's end, and
  // first - 1 is its header line.
  for (size_t i = 0; i < p.lines.size(); ++i) {
    std::u16string name;
    if (sectionName(p.lines[i], name) && compareNoCase(name, section) == 0) {
      first = i + 1;
      end = first;
      while (end < p.lines.size() && !sectionName(p.lines[end], name)) ++end;
      return true;
    }
  }
  return false;
}

std::u16string unquote(const std::u16string &v) {
  // Quotes are removed only when both ends carry the same one: "'a'" gives "a", "\"a'" is kept.
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// The text a query returns: a value, or a list of names each followed by a
// NUL (isList).
bool query(LPCWSTR app, LPCWSTR key, LPCWSTR file, std::u16string &out, bool &isList, bool &found) {
  std::string posix;
  Profile p;
  bool exists;
  found = false;
  // A null section or key asks for a list of names instead of one value.
  isList = !app || !key;
  if (!resolveProfile(file, posix) || !load(posix, p, exists)) return false;
  // ERROR_FILE_NOT_FOUND is set, but true is returned with found false, so getString falls back to
  // the default.
  if (!exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return true;
  }
  // Every section name, each followed by a NUL; found even when there are none.
  if (!app) {
    for (const auto &line : p.lines) {
      std::u16string name;
      if (sectionName(line, name)) out += name + u'\0';
    }
    found = true;
    return true;
  }
  size_t first, end;
  // No such section: found stays false.
  if (!findSection(p, app, first, end)) return true;
  for (size_t i = first; i < end; ++i) {
    std::u16string k, v;
    if (!keyValue(p.lines[i], k, v)) continue;
    if (!key) {
      out += k + u'\0';
      found = true;
    } else if (compareNoCase(k, key) == 0) {
      // The first matching key wins.
      out = unquote(v);
      found = true;
      return true;
    }
  }
  // Listing the keys counts as found even when the section has none.
  if (!key) found = true;
  return true;
}

// Fits a result into the caller's buffer as GetPrivateProfileString does.
template <typename C> DWORD fit(const std::basic_string<C> &s, bool isList, C *buf, DWORD n) {
  if (!buf || n == 0) return 0;
  if (isList) {
    // A list that fits gets one more NUL after its last one; an empty list gets two when there is
    // room.
    if (s.size() + 1 <= n) {
      memcpy(buf, s.data(), s.size() * sizeof(C));
      buf[s.size()] = 0;
      if (s.empty() && n > 1) buf[1] = 0;
      return DWORD(s.size());
    }
    // With n == 1 only one NUL fits.
    if (n < 2) {
      buf[0] = 0;
      return 0;
    }
    // Truncated list: n - 2 units, then two NULs. For "abc\0" with n = 4: "ab", two NULs, returns
    // 2.
    memcpy(buf, s.data(), (n - 2) * sizeof(C));
    buf[n - 2] = 0;
    buf[n - 1] = 0;
    return n - 2;
  }
  // A value that does not fit is cut to n - 1 units: "hello" with n = 3 gives "he" and 2.
  if (s.size() < n) {
    memcpy(buf, s.c_str(), (s.size() + 1) * sizeof(C));
    return DWORD(s.size());
  }
  memcpy(buf, s.data(), (n - 1) * sizeof(C));
  buf[n - 1] = 0;
  return n - 1;
}

// Only trailing spaces are removed, not tabs or leading spaces.
std::u16string defaultText(LPCWSTR def) {
  std::u16string d = def ? std::u16string(def) : std::u16string();
  while (!d.empty() && d.back() == u' ') d.pop_back();
  return d;
}

// The lock is held across the whole read, so a write in this process cannot change the file
// midway.
bool getString(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPCWSTR file, std::u16string &out, bool &isList) {
  std::lock_guard<std::mutex> g(profileLock());
  bool found = false;
  if (!query(app, key, file, out, isList, found)) {
    out.clear();
    found = false;
  }
  if (!found) {
    // A list that is not found is empty; the default applies only to single values.
    out = isList ? std::u16string() : defaultText(def);
  }
  return found;
}

// Skips blanks, takes a sign, then "0x" hex or decimal digits up to the first other character:
// "12abc" gives 12, "0x1G" gives 1, "-1" gives 0xFFFFFFFF.
UINT parseInt(const std::u16string &s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
  unsigned long long v = 0;
  if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    for (i += 2; i < s.size(); ++i) {
      int d = (s[i] >= u'0' && s[i] <= u'9') ? s[i] - u'0'
              : (s[i] >= u'a' && s[i] <= u'f') ? s[i] - u'a' + 10
              : (s[i] >= u'A' && s[i] <= u'F') ? s[i] - u'A' + 10
                                               : -1;
      if (d < 0) break;
      // Masking at each step keeps v within 32 bits, so long digit runs wrap and never overflow.
      v = (v * 16 + unsigned(d)) & 0xFFFFFFFFull;
    }
  } else {
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = (v * 10 + unsigned(s[i] - u'0')) & 0xFFFFFFFFull;
  }
  return neg ? UINT(0u - UINT(v)) : UINT(v);
}

BOOL writeString(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!app) {
    // Only null section, key and value together succeed, writing nothing; any other use without a
    // section fails.
    if (!key && !value) return TRUE;  // flushes the (absent) cache
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Held from load to save, so two writers in this process cannot overwrite each other's change.
  std::lock_guard<std::mutex> g(profileLock());
  std::string posix;
  Profile p;
  bool exists;
  if (!resolveProfile(file, posix) || !load(posix, p, exists)) return FALSE;
  size_t first, end;
  bool hasSection = findSection(p, app, first, end);
  if (!key) {  // delete the section
    if (!hasSection) return TRUE;
    // Removes the header (first - 1) together with all its lines.
    p.lines.erase(p.lines.begin() + long(first - 1), p.lines.begin() + long(end));
    return save(posix, p);
  }
  std::u16string keyName = trim(key);
  if (hasSection) {
    for (size_t i = first; i < end; ++i) {
      std::u16string k, v;
      if (!keyValue(p.lines[i], k, v) || compareNoCase(k, keyName) != 0) continue;
      // The key keeps the file's spelling; the value is stored as given, untrimmed. A null value
      // removes the line.
      if (value) p.lines[i] = k + u"=" + value;
      else p.lines.erase(p.lines.begin() + long(i));
      return save(posix, p);
    }
    if (!value) return TRUE;
    // The new key goes after the section's last non-blank line, so blank lines before the next
    // header stay after it.
    size_t at = end;
    while (at > first && trim(p.lines[at - 1]).empty()) --at;
    p.lines.insert(p.lines.begin() + long(at), keyName + u"=" + value);
    return save(posix, p);
  }
  if (!value) return TRUE;
  // A missing section is appended at the file's end; a missing file is created, as load gave an
  // empty profile.
  p.lines.push_back(u"[" + trim(app) + u"]");
  p.lines.push_back(keyName + u"=" + value);
  return save(posix, p);
}

std::u16string w(LPCSTR s) { return kernA2W(s); }
// Keeps a null argument null instead of passing a converted empty string.
const WCHAR *orNull(LPCSTR s, const std::u16string &w) { return s ? w.c_str() : nullptr; }

}  // namespace
}  // namespace kern

using namespace kern;

WINAPI_EXPORT DWORD WINAPI GetPrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buf, DWORD n,
                                                    LPCWSTR file) {
  std::u16string out;
  bool isList;
  getString(app, key, def, file, out, isList);
  // getString has already put the default into out when nothing was found, so its result is not
  // needed here.
  return fit(out, isList, buf, n);
}

WINAPI_EXPORT DWORD WINAPI GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buf, DWORD n,
                                                    LPCSTR file) {
  std::u16string wa = w(app), wk = w(key), wd = w(def), wf = w(file), out;
  bool isList;
  getString(orNull(app, wa), orNull(key, wk), orNull(def, wd), orNull(file, wf), out, isList);
  // The result is converted to the ANSI code page before fitting, so counts are in bytes of that
  // text.
  return fit(wideToMb(CP_ACP, out), isList, buf, n);
}

WINAPI_EXPORT UINT WINAPI GetPrivateProfileIntW(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file) {
  // Without section or key nothing is read and def is returned.
  if (!app || !key) return UINT(def);
  std::u16string out;
  bool isList;
  // A missing key or a blank value gives def; otherwise parseInt decides, so "abc" gives 0, not
  // def.
  if (!getString(app, key, nullptr, file, out, isList) || trim(out).empty()) return UINT(def);
  return parseInt(out);
}

WINAPI_EXPORT UINT WINAPI GetPrivateProfileIntA(LPCSTR app, LPCSTR key, INT def, LPCSTR file) {
  if (!app || !key) return UINT(def);
  std::u16string wa = w(app), wk = w(key), wf = w(file);
  return GetPrivateProfileIntW(wa.c_str(), wk.c_str(), def, orNull(file, wf));
}

WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  return writeString(app, key, value, file);
}

WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
  std::u16string wa = w(app), wk = w(key), wv = w(value), wf = w(file);
  // Each argument is converted to UTF-16 with null kept as null, then handled by writeString.
  return writeString(orNull(app, wa), orNull(key, wk), orNull(value, wv), orNull(file, wf));
}
