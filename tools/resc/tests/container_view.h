// Reads a compiled resource container back for the compiler's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin/resource_format.h"

namespace resc_test {

struct Entry {
  std::string type, name;  // a number in decimal, or the stored name
  uint16_t language = 0;
  uint32_t offset = 0;
  std::vector<uint8_t> data;
};

inline uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

inline std::string KeyText(const std::vector<uint8_t>& b, uint32_t names, uint32_t v) {
  using namespace standin_res;
  if (!(v & kResNameFlag)) return std::to_string(v);
  const size_t at = names + (v & ~kResNameFlag);
  std::string s;
  for (uint32_t i = 0; i < U16(b, at); ++i) s.push_back(char(U16(b, at + 2 + 2 * i)));
  return s;
}

// The entries in their stored order (the container is trusted: these are
// the compiler's own bytes).
inline std::vector<Entry> Entries(const std::vector<uint8_t>& b) {
  using namespace standin_res;
  std::vector<Entry> out;
  const uint32_t count = U32(b, kResHdrCount), entries = U32(b, kResHdrEntries), names = U32(b, kResHdrNames);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = entries + size_t(i) * kResEntrySize;
    Entry x;
    x.type = KeyText(b, names, U32(b, e + kResEntType));
    x.name = KeyText(b, names, U32(b, e + kResEntName));
    x.language = uint16_t(U16(b, e + kResEntLanguage));
    x.offset = U32(b, e + kResEntOffset);
    x.data.assign(b.begin() + x.offset, b.begin() + x.offset + U32(b, e + kResEntSize));
    out.push_back(x);
  }
  return out;
}

inline std::vector<uint8_t> Utf16Bytes(const std::u16string& s) {
  std::vector<uint8_t> v;
  for (char16_t c : s) {
    v.push_back(uint8_t(c));
    v.push_back(uint8_t(c >> 8));
  }
  return v;
}

}  // namespace resc_test
