// Files a user names and texts a user typed, as the host program takes and
// echoes them.
#include "user_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Owns one descriptor and closes it only when it is not negative, so it can hold the -1 that
// OpenRegular returns on failure; copying is deleted so that the descriptor is closed once.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens path for reading when it is a regular file; -1 with error set.
int OpenRegular(const std::string &path, const std::string &what, std::string &error) {
  // Built before opening so that every error names the path the same way, echoed and cut to 256
  // characters.
  const std::string name = what + " '" + Echo(path, 256) + "'";
  // Without waiting for a writer, should the path be a named pipe.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = errno == EISDIR ? name + " is a directory" : "cannot read " + name + ": " + strerror(errno);
    return -1;
  }
  struct stat st;
  // fstat on the open descriptor checks the very file that was opened, not whatever the path names
  // by now.
  if (fstat(fd, &st) != 0) {
    error = "cannot read " + name + ": " + strerror(errno);
    close(fd);
    return -1;
  }
  // A named pipe opened without blocking still fails here, so it is never read.
  if (!S_ISREG(st.st_mode)) {
    error = name + (S_ISDIR(st.st_mode) ? " is a directory" : " is not a regular file");
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool ReadUserFile(const std::string &path, const std::string &what, size_t limit, std::string *bytes,
                  std::string &error) {
  // Cleared first, so *bytes is empty whenever false is returned.
  bytes->clear();
  Fd fd(OpenRegular(path, what, error));
  if (fd.get() < 0) return false;
  // The file may grow while it is read: never more than limit + 1 bytes.
  std::string data;
  char buffer[16384];
  while (data.size() <= limit) {
    // Each read asks only for what is left of limit + 1 bytes: with limit 100 the first read wants
    // min(16384, 101) = 101 bytes, and the loop ends once data holds 101.
    const size_t want = std::min(sizeof buffer, limit + 1 - data.size());
    const ssize_t n = read(fd.get(), buffer, want);
    if (n < 0) {
      // A read cut short by a signal is tried again, not reported.
      if (errno == EINTR) continue;
      error = "cannot read " + what + " '" + Echo(path, 256) + "': " + strerror(errno);
      return false;
    }
    if (n == 0) break;
    data.append(buffer, size_t(n));
  }
  // Exactly limit bytes pass; only the extra byte read past the limit marks the file as too large.
  if (data.size() > limit) {
    error = what + " '" + Echo(path, 256) + "' is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  *bytes = std::move(data);
  return true;
}

bool CheckUserFile(const std::string &path, const std::string &what, std::string &error) {
  Fd fd(OpenRegular(path, what, error));
  // Nothing is read; the descriptor is closed when fd goes out of scope, and error was set by
  // OpenRegular.
  return fd.get() >= 0;
}

namespace {

// chars counts characters as shown, one per escape or per whole UTF-8 sequence, not bytes; an
// empty text gives an empty result.
std::string EchoText(std::string_view text, size_t maxChars, bool inQuotes) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size();) {
    // Checked before each character, so "..." appears only when text is left: a text of exactly
    // maxChars characters is shown whole.
    if (chars == maxChars) {
      out += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char esc[8];
    if (c < 0x20 || c == 0x7F) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0x1B: out += "\\e"; break;
        default:
          // Other C0 controls and DEL become \xHH: 0x01 gives \x01, and the four characters and
          // their NUL fit in esc.
          snprintf(esc, sizeof esc, "\\x%02X", c);
          out += esc;
      }
      ++i;
      ++chars;
      continue;
    }
    if (c < 0x80) {
      // Outside quotes, backslash and quote pass unchanged.
      if (inQuotes && (c == '\\' || c == '"')) out += '\\';
      out += char(c);
      ++i;
      ++chars;
      continue;
    }
    // A whole UTF-8 sequence passes (C1 controls escaped); anything else is
    // shown byte by byte.
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    bool valid = len != 0 && i + len <= text.size();
    uint32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
    // Stops at the first byte that is not a continuation byte.
    for (size_t k = 1; valid && k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      valid = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects overlong 3- and 4-byte forms, code points above U+10FFFF, surrogates and the C1
    // controls U+0080 to U+009F: C2 85 decodes to 0x85 and is shown as \xC2 then \x85.
    if (valid && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                  (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0)))
      valid = false;
    if (!valid) {
      // Only the lead byte is escaped; the bytes after it are looked at again from the next pass.
      snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
    ++chars;
  }
  return out;
}

}  // namespace

std::string Echo(std::string_view text, size_t maxChars) { return EchoText(text, maxChars, false); }

std::string EchoInQuotes(std::string_view text, size_t maxChars) { return EchoText(text, maxChars, true); }
