// A small bounds-checked view of compiled .XDT bytes for the compiler's
// tests, independent of the driver's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class XdtView {
 public:
  explicit XdtView(const std::vector<uint8_t>& bytes) : b_(bytes) {}

  uint32_t U32(size_t at) const {
    if (at + 4 > b_.size()) {
      ADD_FAILURE() << "read of 4 bytes at " << at << " beyond " << b_.size();
      return 0;
    }
    return b_[at] | (b_[at + 1] << 8) | (b_[at + 2] << 16) | (uint32_t{b_[at + 3]} << 24);
  }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  int32_t I16(size_t at) const {
    if (at + 2 > b_.size()) return ADD_FAILURE() << "read beyond end", 0;
    return static_cast<int16_t>(b_[at] | (b_[at + 1] << 8));
  }
  uint8_t U8(size_t at) const {
    if (at >= b_.size()) return ADD_FAILURE() << "read beyond end", 0;
    return b_[at];
  }

  // Zero-terminated ANSI string at an offset (bounded by the file).
  std::string Ansi(size_t at) const {
    std::string s;
    for (size_t i = at; i < b_.size(); ++i) {
      if (b_[i] == 0) return s;
      s.push_back(static_cast<char>(b_[i]));
    }
    ADD_FAILURE() << "unterminated string at " << at;
    return s;
  }
  // Zero-terminated UTF-16LE text at an offset.
  std::u16string Wide(size_t at) const {
    std::u16string s;
    for (size_t i = at; i + 1 < b_.size(); i += 2) {
      const char16_t u = static_cast<char16_t>(b_[i] | (b_[i + 1] << 8));
      if (u == 0) return s;
      s.push_back(u);
    }
    ADD_FAILURE() << "unterminated text at " << at;
    return s;
  }
  // A fixed field: the characters before the first zero; the rest of the
  // field must be zero.
  std::string Fixed(size_t at, size_t width) const {
    if (at + width > b_.size()) return ADD_FAILURE() << "field beyond end", std::string();
    std::string s;
    size_t i = 0;
    for (; i < width && b_[at + i] != 0; ++i) s.push_back(static_cast<char>(b_[at + i]));
    EXPECT_LT(i, width) << "field at " << at << " is not terminated";
    for (; i < width; ++i) EXPECT_EQ(b_[at + i], 0) << "padding at " << at + i;
    return s;
  }
  bool AllZero(size_t at, size_t n) const {
    if (at + n > b_.size()) return false;
    for (size_t i = 0; i < n; ++i)
      if (b_[at + i] != 0) return false;
    return true;
  }

  // Walks the header chain as the driver does; 0 when the section is absent.
  uint32_t FindSection(const std::string& name) const {
    const uint32_t dir_end = U32(4);
    uint32_t at = 8;
    for (int guard = 0; guard < 10000 && at < dir_end; ++guard) {
      if (at + 52 > b_.size()) return 0;
      if (Fixed(at, 32) == name) return at;
      at = U32(at + 48);
    }
    return 0;
  }

  size_t size() const { return b_.size(); }

 private:
  const std::vector<uint8_t>& b_;
};
