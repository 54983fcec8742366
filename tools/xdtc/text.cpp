#include "text.h"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace xdtc {

namespace {

// Decodes one well-formed or malformed sequence at text[i].  Returns the
// sequence length and the code point, or 0 when the bytes are malformed.
size_t DecodeOne(std::string_view text, size_t i, char32_t* cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  size_t len;
  char32_t value;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return len;
}

}  // namespace

size_t FindInvalidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    const size_t len = DecodeOne(text, i, &cp);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf8ToUtf16Le(std::string_view utf8, size_t* units) {
  std::string out;
  size_t count = 0;
  auto put = [&](uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
    ++count;
  };
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp;
    size_t len = DecodeOne(utf8, i, &cp);
    if (len == 0) {  // callers validate first; never loop forever
      cp = 0xFFFD;
      len = 1;
    }
    i += len;
    if (cp >= 0x10000) {
      const uint32_t v = cp - 0x10000;
      put(0xD800 | (v >> 10));
      put(0xDC00 | (v & 0x3FF));
    } else {
      put(cp);
    }
  }
  *units = count;
  return out;
}

AnsiCodec::~AnsiCodec() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

bool AnsiCodec::Open(int code_page) {
  char name[32];
  std::snprintf(name, sizeof name, "CP%d", code_page);
  iconv_t cd = iconv_open(name, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  cd_ = cd;
  code_page_ = code_page;
  return true;
}

bool AnsiCodec::Convert(std::string_view utf8, std::string* out, char32_t* bad) {
  out->clear();
  *bad = 0;
  if (utf8.empty()) return true;
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
  std::vector<char> in(utf8.begin(), utf8.end());
  std::vector<char> buf(utf8.size() * 4 + 16);
  char* in_ptr = in.data();
  size_t in_left = in.size();
  char* out_ptr = buf.data();
  size_t out_left = buf.size();
  const size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
  if (rc == static_cast<size_t>(-1)) {
    // EILSEQ: in_ptr points at the character the code page cannot hold.
    const size_t at = static_cast<size_t>(in_ptr - in.data());
    char32_t cp = 0xFFFD;
    if (at < utf8.size() && DecodeOne(utf8, at, &cp) == 0) cp = 0xFFFD;
    *bad = cp;
    return false;
  }
  // glibc reports characters it replaced by approximation through a
  // positive count of irreversible conversions; refuse those as well.
  if (rc != 0) {
    *bad = 0xFFFD;
    size_t i = 0;
    // Find the first character that does not survive on its own.
    while (i < utf8.size()) {
      char32_t cp;
      size_t len = DecodeOne(utf8, i, &cp);
      if (len == 0) break;
      char one[8];
      char src[4];
      for (size_t k = 0; k < len; ++k) src[k] = utf8[i + k];
      char* ip = src;
      size_t il = len;
      char* op = one;
      size_t ol = sizeof one;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd_, &ip, &il, &op, &ol) != 0) {
        *bad = cp;
        break;
      }
      i += len;
    }
    return false;
  }
  out->assign(buf.data(), static_cast<size_t>(out_ptr - buf.data()));
  return true;
}

}  // namespace xdtc
