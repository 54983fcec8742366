// The formatter: wsprintf conventions, the 1024-character cap, and the
// strsafe and C-runtime forms that share it.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "test_util.h"
#include "win/strsafe.h"
#include "win/wcrt.h"
#include "win/windows.h"

namespace {

// Formats through wvsprintfW into 1100 characters, more than the 1024-character cap, so the cap is
// reached before the buffer ends. It also checks that the returned count equals the length up to
// the terminator, so every case tests the return value as well as the text.
std::u16string W(const char16_t *fmt, ...) {
  WCHAR buf[1100];
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfW(buf, fmt, ap);
  va_end(ap);
  EXPECT_EQ(size_t(n), std::u16string(buf).size());
  return buf;
}

// Narrow twin of W. It uses the same 1100-byte buffer and the same check that the returned count
// matches the terminated length.
std::string A(const char *fmt, ...) {
  char buf[1100];
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(buf, fmt, ap);
  va_end(ap);
  EXPECT_EQ(size_t(n), std::string(buf).size());
  return buf;
}

// The text is formatted when the array is built, so every call runs before any comparison, and a
// failing case is reported by its expected text.
struct Case {
  std::u16string got;
  const char16_t *want;
};

// Each argument is read at its stated width. %u of -1 reads 32 bits and gives 4294967295. %hd of
// 65535 keeps 16 signed bits and gives -1. %hu of 65541 keeps the low 16 bits and gives 5. In %05d
// of -42 the sign goes first and zeros pad to width 5, giving -0042. %#X of 0 adds no prefix.
TEST(Wsprintf, NumbersFlagsAndWidths) {
  const Case cases[] = {
      {W(u"%d", -42), u"-42"},
      {W(u"%i|%u", 7, -1), u"7|4294967295"},
      {W(u"%5d|%-5d|", 42, 42), u"   42|42   |"},
      {W(u"%05d", -42), u"-0042"},
      {W(u"%.3d", 7), u"007"},
      {W(u"%x %X %#x %#X", 255, 255, 255, 0), u"ff FF 0xff 0"},
      {W(u"%08lX", LONG(0xBEEF)), u"0000BEEF"},
      {W(u"%ld", LONG(INT32_MIN)), u"-2147483648"},
      {W(u"%hd %hu", 65535, 65536 + 5), u"-1 5"},
      {W(u"%I64d", -1234567890123LL), u"-1234567890123"},
      {W(u"%I64u", UINT64_MAX), u"18446744073709551615"},
      {W(u"%I64X", 0x123456789ABCDEF0ULL), u"123456789ABCDEF0"},
      {W(u"%lld|%llx", INT64_MIN, 0xABCULL), u"-9223372036854775808|abc"},
      // 32-bit arguments are read as 32 bits: the next argument stays in step.
      {W(u"%d %s %u", 5, u"x", 6u), u"5 x 6"},
      {W(u"%p", reinterpret_cast<void *>(0x1234)), u"0000000000001234"},
      {W(u"100%%"), u"100%"},
      {W(u"%y%d", 3), u"y3"},  // unknown type copied, argument not taken
      {W(u"%o%d", 5), u"o5"},  // wsprintf has no %o
  };
  for (const auto &c : cases) EXPECT_U16EQ(c.want, c.got);
}

// In the wide form %s and %c take wide arguments and %S and %C take narrow ones, while h and l
// force narrow and wide. The narrow form swaps the meanings of %s and %S.
TEST(Wsprintf, StringsAndCharactersOfBothWidths) {
  const Case cases[] = {
      {W(u"%s|%S|%hs|%ls", u"wide", "narrow", "h", u"l"), u"wide|narrow|h|l"},
      {W(u"%hS|%lS", "hS", u"lS"), u"hS|lS"},
      {W(u"[%.2s][%5s][%-4s]", u"abcdef", u"ab", u"ab"), u"[ab][   ab][ab  ]"},
      {W(u"%s", static_cast<const WCHAR *>(nullptr)), u"(null)"},
      {W(u"%c%C%hc%lc", u'Z', 'z', 'q', u'\u00E9'), u"Zzq\u00E9"},
      {W(u"%S", "\xE9t\xE9"), u"\u00E9t\u00E9"},  // through the ANSI code page (1252)
  };
  for (const auto &c : cases) EXPECT_U16EQ(c.want, c.got);
  EXPECT_EQ("a|b|c|d", A("%s|%S|%hs|%ls", "a", u"b", "c", u"d"));
  // %S in the narrow form turns the wide é into the single byte 0xE9 through the ANSI code page.
  EXPECT_EQ("\xE9|x", A("%S|%C", u"\u00E9", u'x'));
}

// A string of precision n is read no further than n characters: the source
// need not be terminated.
TEST(Wsprintf, PrecisionBoundsTheRead) {
  const WCHAR unterminated[3] = {u'a', u'b', u'c'};
  EXPECT_U16EQ(u"abc", W(u"%.3s", unterminated));
  const char narrow[2] = {'x', 'y'};
  EXPECT_U16EQ(u"xy", W(u"%.2hs", narrow));
}

// Both buffers are filled with '#', so any write past the cap would show at index 1024. With 2000
// characters in, the result is 1023 characters plus the terminator at index 1023.
TEST(Wsprintf, OutputIsCappedAt1024CharactersWithTerminator) {
  std::u16string longText(2000, u'x');
  WCHAR buf[2048];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(1023, wsprintfW(buf, u"%s", longText.c_str()));
  EXPECT_EQ(0, buf[1023]);
  EXPECT_EQ(u'#', buf[1024]);  // nothing written past the cap
  char abuf[2048];
  std::fill(std::begin(abuf), std::end(abuf), '#');
  std::string narrow(1500, 'y');
  EXPECT_EQ(1023, wsprintfA(abuf, "%s", narrow.c_str()));
  EXPECT_EQ(0, abuf[1023]);
  EXPECT_EQ('#', abuf[1024]);
}

// A 5-character buffer holds 4 characters and a terminator. "hello" is cut to "hell" and reported
// as too long, and a capacity of 0 is refused outright.
TEST(StrSafe, CopyCatAndLengthTruncateAndReport) {
  WCHAR b[5];
  EXPECT_EQ(S_OK, StringCchCopyW(b, 5, u"abcd"));
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, StringCchCopyW(b, 5, u"hello"));
  EXPECT_U16EQ(u"hell", b);
  EXPECT_EQ(STRSAFE_E_INVALID_PARAMETER, StringCchCopyW(b, 0, u"x"));
  EXPECT_EQ(S_OK, StringCchCopyNW(b, 5, u"abcdef", 3));
  EXPECT_U16EQ(u"abc", b);
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, StringCchCatW(b, 5, u"de"));
  EXPECT_U16EQ(u"abcd", b);
  WCHAR unterminated[3] = {u'a', u'b', u'c'};
  // The destination has no terminator within its 3 characters, so there is no end to append at and
  // the call is refused.
  EXPECT_EQ(STRSAFE_E_INVALID_PARAMETER, StringCchCatW(unterminated, 3, u"x"));

  size_t len = 99;
  // No terminator appears within the first 3 characters, so the length is refused and len is set
  // to 0 rather than left at 99.
  EXPECT_EQ(STRSAFE_E_INVALID_PARAMETER, StringCchLengthW(u"abc", 3, &len));
  EXPECT_EQ(0u, len);
  EXPECT_EQ(S_OK, StringCchLengthW(u"abc", 4, &len));
  EXPECT_EQ(3u, len);
  // The byte form counts bytes: 3 characters of 2 bytes each give 6.
  EXPECT_EQ(S_OK, StringCbLengthW(u"abc", 8, &len));
  EXPECT_EQ(6u, len);

  WCHAR cb[3];  // 6 bytes: two characters and the terminator
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, StringCbCopyW(cb, sizeof cb, u"abcd"));
  EXPECT_U16EQ(u"ab", cb);
  char a[4];
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, StringCchCopyA(a, sizeof a, "abcdef"));
  EXPECT_STREQ("abc", a);
  EXPECT_EQ(S_OK, StringCbCopyA(a, sizeof a, "a"));
  EXPECT_EQ(S_OK, StringCbCatA(a, sizeof a, "bc"));
  EXPECT_STREQ("abc", a);
}

TEST(StrSafe, PrintfUsesTheCallersCapacity) {
  WCHAR b[6];
  // "123-xyz" needs 7 characters plus a terminator, so capacity 6 keeps the first 5, "123-x", and
  // reports the shortfall.
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, StringCchPrintfW(b, 6, u"%d-%s", 123, u"xyz"));
  EXPECT_U16EQ(u"123-x", b);
  EXPECT_EQ(S_OK, StringCchPrintfW(b, 6, u"%.2f", 3.14159));
  EXPECT_U16EQ(u"3.14", b);
  char a[8];
  EXPECT_EQ(S_OK, StringCbPrintfA(a, sizeof a, "%s=%u", "k", 42u));
  EXPECT_STREQ("k=42", a);
  std::u16string big(3000, u'z');
  std::u16string out(4000, u'#');
  EXPECT_EQ(S_OK, StringCchPrintfW(out.data(), out.size(), u"%s", big.c_str()));  // no 1024 cap here
  EXPECT_EQ(3000u, std::u16string(out.c_str()).size());
}

// On overflow swprintf_s and sprintf_s return -1 and leave an empty string. _snwprintf also
// returns -1 but keeps as many characters as fit, with a terminator.
TEST(CrtFormat, SecureAndCountedForms) {
  WCHAR b[4];
  EXPECT_EQ(-1, swprintf_s(b, 4, u"%d", 12345));
  EXPECT_EQ(0, b[0]);
  EXPECT_EQ(3, swprintf_s(b, 4, u"%d", 123));
  EXPECT_EQ(-1, _snwprintf(b, 4, u"%s", u"abcdef"));
  EXPECT_U16EQ(u"abc", b);  // kept and terminated
  char a[4];
  EXPECT_EQ(-1, sprintf_s(a, sizeof a, "%s", "long"));
  EXPECT_STREQ("", a);
  // "ab" fits in 4 bytes, so the count 2 is returned.
  EXPECT_EQ(2, _snprintf(a, sizeof a, "%x", 0xab));
  EXPECT_STREQ("ab", a);
}

}  // namespace
