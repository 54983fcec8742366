// Copies into fixed-width text fields, including fields of packed records
// that lie at odd addresses.
#include <gtest/gtest.h>

#include <cstring>

#include "text_fields.h"

namespace {

// A wide field at an odd offset, as in a packed record, read back byte-wise.
std::u16string ReadOdd(const unsigned char *pField, size_t cch) {
  std::u16string text;
  for (size_t i = 0; i < cch; ++i) {
    char16_t ch;
    memcpy(&ch, pField + i * sizeof ch, sizeof ch);
    if (!ch) break;
    text += ch;
  }
  return text;
}

TEST(TextFieldsTest, WideCopiesCutAndEndWithinTheFieldAtAnyAlignment) {
  struct Case {
    const char16_t *pszSource;
    size_t cchField;
    std::u16string expected;
  } cases[] = {
      {u"CONFIDENTIAL", 16, u"CONFIDENTIAL"},
      {u"CONFIDENTIAL", 5, u"CONF"},
      {u"", 4, u""},
      {nullptr, 4, u""},
  };
  for (const Case &c : cases) {
    for (size_t offset : {size_t(0), size_t(1)}) {
      alignas(8) unsigned char buffer[64];
      memset(buffer, 0xAB, sizeof buffer);
      // The source may sit at an odd address too.
      alignas(8) unsigned char source[64] = {};
      const WCHAR *pszSource = nullptr;
      if (c.pszSource) {
        memcpy(source + offset, c.pszSource, (std::char_traits<char16_t>::length(c.pszSource) + 1) * 2);
        pszSource = reinterpret_cast<const WCHAR *>(source + offset);
      }
      Str_CopyWide(reinterpret_cast<WCHAR *>(buffer + offset), c.cchField, pszSource);
      EXPECT_EQ(ReadOdd(buffer + offset, c.cchField), c.expected) << "offset " << offset;
      // Nothing is written past the field.
      EXPECT_EQ(buffer[offset + c.cchField * 2], 0xAB) << "offset " << offset;
    }
  }
}

}  // namespace
