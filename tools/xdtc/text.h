// Text conversions of the device-description compiler: UTF-8 source text to
// UTF-16LE and to the file's ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <iconv.h>

namespace xdtc {

// Returns the byte index of the first malformed UTF-8 sequence (overlong
// forms, surrogates and values above U+10FFFF count as malformed), or npos
// when the whole text is well formed.
size_t FindInvalidUtf8(std::string_view text);

// Appends the UTF-8 encoding of a code point (must be a valid scalar value).
void AppendUtf8(char32_t cp, std::string* out);

// Converts well-formed UTF-8 to UTF-16LE bytes (no terminator); *units gets
// the number of 16-bit units.
std::string Utf8ToUtf16Le(std::string_view utf8, size_t* units);

// Converter from UTF-8 to one ANSI code page, through iconv.
class AnsiCodec {
 public:
  AnsiCodec() = default;
  ~AnsiCodec();
  AnsiCodec(const AnsiCodec&) = delete;
  AnsiCodec& operator=(const AnsiCodec&) = delete;

  // Selects the code page (e.g. 1252, 932); false when iconv lacks it.
  bool Open(int code_page);
  int code_page() const { return code_page_; }

  // Converts well-formed UTF-8.  On failure returns false and sets *bad to
  // the first character that has no encoding in the code page.
  bool Convert(std::string_view utf8, std::string* out, char32_t* bad);

 private:
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  int code_page_ = 0;
};

}  // namespace xdtc
