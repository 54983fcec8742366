// Copies into fixed-width text fields, including fields of packed records
// that lie at odd addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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

// ANSI copies of every length around the eight-byte steps of the copy: the
// text up to its terminator, the source field's width or the destination's
// width less one, whichever comes first, at even and odd addresses, and
// nothing written past the terminator.
TEST(TextFieldsTest, AnsiCopiesCutAndEndWithinTheFieldForEveryLength) {
  for (size_t cchText = 0; cchText <= 40; ++cchText) {
    for (size_t cbField : {size_t(1), size_t(8), size_t(9), size_t(16), size_t(17), size_t(32)}) {
      for (size_t offset : {size_t(0), size_t(3)}) {
        std::string text;
        for (size_t i = 0; i < cchText; ++i) text += static_cast<char>('A' + i % 26);
        alignas(8) char source[64];
        memset(source, 0, sizeof source);
        memcpy(source + offset, text.c_str(), text.size() + 1);
        const size_t cchKept = std::min(cchText, cbField - 1);

        alignas(8) char buffer[64];
        memset(buffer, '#', sizeof buffer);
        Str_CopyAnsi(buffer + offset, cbField, source + offset);
        EXPECT_EQ(std::string(buffer + offset), text.substr(0, cchKept)) << cchText << " " << cbField;
        EXPECT_EQ(buffer[offset + cchKept + 1], '#') << cchText << " " << cbField;

        // A source field of cbSource bytes need not hold a terminator.
        for (size_t cbSource : {size_t(5), size_t(8), size_t(24)}) {
          memset(buffer, '#', sizeof buffer);
          Str_CopyFixed(buffer + offset, cbField, source + offset, cbSource);
          const size_t cchFixed = std::min({cchText, cbSource, cbField - 1});
          EXPECT_EQ(std::string(buffer + offset), text.substr(0, cchFixed)) << cchText << " " << cbField << " " << cbSource;
          EXPECT_EQ(buffer[offset + cchFixed + 1], '#') << cchText << " " << cbField << " " << cbSource;
        }
      }
    }
  }
  char buffer[4] = {'#', '#', '#', '#'};
  Str_CopyAnsi(buffer, sizeof buffer, nullptr);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], '#');
}

}  // namespace
