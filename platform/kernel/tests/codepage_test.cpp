// Code pages: round trips, Windows' size protocol, default characters and
// invalid input.
#include <iconv.h>

#include <string>

#include "standin/control.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

std::u16string ToWide(UINT cp, const std::string &bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
  std::u16string out(size_t(n), u'\0');
  if (n > 0) {
    EXPECT_EQ(n, MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), out.data(), n));
  }
  return out;
}

std::string ToBytes(UINT cp, const std::u16string &text, const char *defChar = nullptr, BOOL *usedDefault = nullptr) {
  int n = WideCharToMultiByte(cp, 0, text.data(), int(text.size()), nullptr, 0, defChar, usedDefault);
  std::string out(size_t(n), '\0');
  if (n > 0) {
    EXPECT_EQ(n, WideCharToMultiByte(cp, 0, text.data(), int(text.size()), out.data(), n, defChar, usedDefault));
  }
  return out;
}

struct RoundTrip {
  UINT cp;
  std::string bytes;
  std::u16string text;
};

TEST(CodePage, RoundTrips) {
  const RoundTrip cases[] = {
      {1252, "\x80", u"\u20AC"},
      {1252, "\x9F\xE9", u"\u0178\u00E9"},
      // Bytes the code page leaves undefined map to the C1 controls and back.
      {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {932, "\x8A\xBF", u"\u6F22"},          // a kanji
      {932, "\x82\xA0", u"\u3042"},          // hiragana
      {932, "\xB1\xDF", u"\uFF71\uFF9F"},    // half-width katakana
      {932, "a\\~", u"a\\~"},
      {437, "\x80\xB0", u"\u00C7\u2591"},
      {CP_UTF8, "\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u20AC\U0001F600"},
      {20127, "plain", u"plain"},
  };
  for (const auto &c : cases) {
    EXPECT_U16EQ(c.text, ToWide(c.cp, c.bytes)) << "code page " << c.cp;
    EXPECT_EQ(c.bytes, ToBytes(c.cp, c.text)) << "code page " << c.cp;
  }
}

// Every byte of the code pages built without a converter decodes as the C
// library's converter decodes it, the bytes it refuses as Windows maps them,
// and every one comes back as the same byte.
TEST(CodePage, SingleByteTablesMatchTheConverters) {
  const struct {
    UINT cp;
    const char *iconvName;
    std::u16string refused;  // Windows' characters for the bytes the converter refuses, in byte order
  } cases[] = {
      {1252, "CP1252", u"\u0081\u008D\u008F\u0090\u009D"},
      {28591, "ISO-8859-1", u""},
  };
  for (const auto &c : cases) {
    iconv_t cd = iconv_open("UTF-16LE", c.iconvName);
    ASSERT_NE(iconv_t(-1), cd) << c.iconvName;
    std::u16string refused;
    for (int b = 0; b < 256; ++b) {
      char in = char(b), out[8];
      char *ip = &in, *op = out;
      size_t il = 1, ol = sizeof out;
      const std::string byte(1, char(b));
      const std::u16string got = ToWide(c.cp, byte, MB_ERR_INVALID_CHARS);
      ASSERT_EQ(1u, got.size()) << "code page " << c.cp << " byte " << b;
      if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || sizeof out - ol != 2) {
        refused += got;
      } else {
        EXPECT_EQ(char16_t(BYTE(out[0]) | BYTE(out[1]) << 8), got[0]) << "code page " << c.cp << " byte " << b;
      }
      EXPECT_EQ(byte, ToBytes(c.cp, got)) << "code page " << c.cp << " byte " << b;
    }
    iconv_close(cd);
    EXPECT_U16EQ(c.refused, refused) << "code page " << c.cp;
  }
}

TEST(CodePage, SizeProtocol) {
  // -1 counts the terminator; size 0 asks for the size.
  EXPECT_EQ(4, MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0));
  EXPECT_EQ(3, MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0));
  WCHAR w[4];
  EXPECT_EQ(4, MultiByteToWideChar(1252, 0, "abc", -1, w, 4));
  EXPECT_U16EQ(u"abc", w);
  SetLastError(0);
  EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "abc", -1, w, 3));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "abc", 0, w, 4));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(0, MultiByteToWideChar(12345, 0, "abc", -1, w, 4));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());

  EXPECT_EQ(3, WideCharToMultiByte(932, 0, u"\u6F22", -1, nullptr, 0, nullptr, nullptr));
  char b[3];
  EXPECT_EQ(0, WideCharToMultiByte(932, 0, u"\u6F22", -1, b, 2, nullptr, nullptr));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(3, WideCharToMultiByte(932, 0, u"\u6F22", -1, b, 3, nullptr, nullptr));
  EXPECT_EQ("\x8A\xBF", std::string(b));
}

TEST(CodePage, DefaultCharacter) {
  BOOL used = TRUE;
  EXPECT_EQ("abc", ToBytes(1252, u"abc", nullptr, &used));
  EXPECT_FALSE(used);
  EXPECT_EQ("a?b", ToBytes(1252, u"a\u4E00b", nullptr, &used));
  EXPECT_TRUE(used);
  EXPECT_EQ("a*b", ToBytes(1252, u"a\u4E00b", "*", &used));
  EXPECT_EQ("?", ToBytes(1252, u"\U0001F600", nullptr, &used));  // one for the pair
  EXPECT_EQ("x?", ToBytes(20127, u"x\u00E9", nullptr, &used));
  // UTF-8 takes no default character.
  char b[8];
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", -1, b, 8, nullptr, &used));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(CodePage, InvalidInput) {
  // 932: an invalid trail byte gives the default character U+30FB and is then
  // read on its own; a lead byte at the end gives U+30FB.
  EXPECT_U16EQ(u"\u30FB a", ToWide(932, "\x81\x20" "a"));
  EXPECT_U16EQ(u"a\u30FB", ToWide(932, "a\x81"));
  EXPECT_U16EQ(u"\u30FB", ToWide(932, "\x85\x40"));  // unassigned double-byte code
  WCHAR w[8];
  EXPECT_EQ(0, MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x81", 2, w, 8));
  EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  // UTF-8: an invalid sequence becomes U+FFFD, or fails when asked.
  EXPECT_U16EQ(u"\uFFFD(", ToWide(CP_UTF8, "\xC3\x28"));
  EXPECT_U16EQ(u"\uFFFD", ToWide(CP_UTF8, "\xED\xA0\x80").substr(0, 1));  // encoded surrogate
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC0\xAF", 2, w, 8));
  EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  // A lone surrogate becomes U+FFFD in UTF-8, or fails when asked.
  EXPECT_EQ("\xEF\xBF\xBD", ToBytes(CP_UTF8, std::u16string(1, char16_t(0xD800))));
  char b[8];
  const WCHAR lone[] = {0xDC00, 0};
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, b, 8, nullptr, nullptr));
  EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
}

// UTF-8 from UTF-16 for each length of encoding, alone, in runs and between
// plain characters, with the broken pairs that become U+FFFD; a strict
// conversion refuses each broken pair wherever it stands.
TEST(CodePage, Utf8FromUtf16) {
  struct Case {
    std::u16string text;
    std::string bytes;
    bool broken;  // holds a lone or reversed surrogate
  };
  const std::u16string highAtEnd = u"ab" + std::u16string(1, char16_t(0xD83D));
  const std::u16string lowFirst = std::u16string(1, char16_t(0xDE00)) + u"x";
  const std::u16string reversed = {char16_t(0xDE00), char16_t(0xD83D)};
  const std::u16string highThenPlain = {char16_t(0xD83D), u'a', char16_t(0xD83D), char16_t(0xDE00)};
  const Case cases[] = {
      {u"", "", false},
      {u"plain path\\NAME.DLL", "plain path\\NAME.DLL", false},
      {u"\u007F\u0080", "\x7F\xC2\x80", false},
      {u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", false},
      {u"\u6F22\u5B57\u6F22\u5B57", "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97", false},
      {u"a\U0001F600b\U0010FFFF", "a\xF0\x9F\x98\x80" "b\xF4\x8F\xBF\xBF", false},
      {u"x\u00E9y\u20ACz", "x\xC3\xA9y\xE2\x82\xACz", false},
      {highAtEnd, "ab\xEF\xBF\xBD", true},
      {lowFirst, "\xEF\xBF\xBDx", true},
      {reversed, "\xEF\xBF\xBD\xEF\xBF\xBD", true},
      {highThenPlain, "\xEF\xBF\xBD" "a\xF0\x9F\x98\x80", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.bytes, ToBytes(CP_UTF8, c.text)) << c.bytes;
    char out[64];
    SetLastError(0);
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.text.data(), int(c.text.size()), out,
                                      int(sizeof out), nullptr, nullptr);
    if (c.broken) {
      EXPECT_EQ(0, n) << c.bytes;
      EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), GetLastError()) << c.bytes;
    } else {
      EXPECT_EQ(c.bytes, std::string(out, size_t(n > 0 ? n : 0))) << c.bytes;
    }
  }
}

class AnsiCodePageTest : public StandinTest {};

TEST_F(AnsiCodePageTest, AcpFollowsTheSetting) {
  EXPECT_EQ(1252u, GetACP());
  EXPECT_EQ(437u, GetOEMCP());
  EXPECT_EQ("\x80", ToBytes(CP_ACP, u"\u20AC"));
  EXPECT_FALSE(Standin_SetAnsiCodePage(1250));
  ASSERT_TRUE(Standin_SetAnsiCodePage(932));
  EXPECT_EQ(932u, GetACP());
  EXPECT_EQ(932u, GetOEMCP());
  EXPECT_EQ("\x8A\xBF", ToBytes(CP_ACP, u"\u6F22"));
  EXPECT_EQ("\x8A\xBF", ToBytes(CP_THREAD_ACP, u"\u6F22"));
  EXPECT_U16EQ(u"\u6F22", Standin_AnsiToUtf16("\x8A\xBF"));
  Standin_ResetDefaults();
  EXPECT_EQ(1252u, GetACP());
}

}  // namespace
