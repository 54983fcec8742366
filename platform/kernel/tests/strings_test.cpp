// String helpers: lstr*, Char* (with double-byte text under code page 932),
// case mapping and the WCHAR runtime helpers.
#include <climits>
#include <vector>

#include "standin/control.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/wcrt.h"
#include "win/windows.h"

namespace {

// Maps any int to -1, 0 or 1, so a comparison result can be checked against the table's expected
// sign whatever its size; for example, sign(-7) is 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Lstr, CopyConcatenateAndMeasure) {
  WCHAR b[16];
  // lstrcpyW and lstrcatW return their destination, so comparing with b shows the text went into
  // b; 16 WCHARs leave room for "abcdef" and its terminator.
  EXPECT_EQ(b, lstrcpyW(b, u"abc"));
  EXPECT_EQ(b, lstrcatW(b, u"def"));
  EXPECT_U16EQ(u"abcdef", b);
  EXPECT_EQ(6, lstrlenW(b));
  EXPECT_EQ(0, lstrlenW(nullptr));
  EXPECT_EQ(nullptr, lstrcpyW(nullptr, u"x"));
  // The count includes the terminator, so 4 copies three characters "abc" and then the null.
  lstrcpynW(b, u"abcdef", 4);
  EXPECT_U16EQ(u"abc", b);
  char a[8];
  // A count of 1 leaves room only for the terminator, so the result is the empty string.
  lstrcpynA(a, "abcdef", 1);
  EXPECT_STREQ("", a);
}

TEST(Lstr, WordSortComparison) {
  const struct {
    const char16_t *a, *b;
    int cmp, cmpi;
  } cases[] = {
      {u"apple", u"Banana", -1, -1},  // alphabetic before code order
      {u"a", u"A", -1, 0},            // lower case first
      {u"abc", u"abc", 0, 0},
      {u"r\u00E9sum\u00E9", u"resume", 1, 1},  // accents after the base letters
      {u"r\u00E9sum\u00E9", u"rt", -1, -1},    // ... but only when the letters tie
      {u"Zebra", u"apple", 1, 1},
      {u"10", u"9", -1, -1},
      {u"coop", u"co-op", -1, -1},  // the hyphen counts last
      {u"co-op", u"cop", -1, -1},
      {u"", u"a", -1, -1},
  };
  // Each case runs in both orders, and swapping the arguments must flip the sign; the
  // case-insensitive result is checked in one order only.
  for (const auto &c : cases) {
    EXPECT_EQ(c.cmp, sign(lstrcmpW(c.a, c.b))) << U8(c.a) << " vs " << U8(c.b);
    EXPECT_EQ(-c.cmp, sign(lstrcmpW(c.b, c.a))) << U8(c.b) << " vs " << U8(c.a);
    EXPECT_EQ(c.cmpi, sign(lstrcmpiW(c.a, c.b))) << U8(c.a) << " vs " << U8(c.b);
  }
  EXPECT_EQ(0, lstrcmpiA("HeLLo", "hello"));
  // The narrow form follows the same word-sort rule, so "apple" sorts before "Banana" even though
  // 'B' has the lower code.
  EXPECT_LT(lstrcmpA("apple", "Banana"), 0);
}

TEST(CharCase, StringsAndSingleCharactersInThePointer) {
  // Non-ASCII values are included: U+00FF maps up to U+0178, outside the range 0..0xFF, and the
  // digit is left unchanged.
  WCHAR s[] = u"abc\u00E9\u00FF1";
  EXPECT_EQ(s, CharUpperW(s));
  EXPECT_U16EQ(u"ABC\u00C9\u01781", s);
  EXPECT_EQ(s, CharLowerW(s));
  EXPECT_U16EQ(u"abc\u00E9\u00FF1", s);
  // A pointer whose high-order bits are zero carries one character.
  EXPECT_EQ(ULONG_PTR(u'Q'), reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(ULONG_PTR(u'q')))));
  // The single-character form maps non-ASCII values too, returning 0xE0 for 0xC0 in the pointer's
  // low bits.
  EXPECT_EQ(ULONG_PTR(0xE0), reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(ULONG_PTR(0xC0)))));
  WCHAR part[] = u"abcd";
  // Only the given count is converted and returned, so "cd" past the first two characters stays
  // lower case.
  EXPECT_EQ(2u, CharUpperBuffW(part, 2));
  EXPECT_U16EQ(u"ABcd", part);
  char narrow[] = "abc\xE9";
  // Under the default code page, bytes above 0x7F are case-mapped as well, so 0xE9 becomes 0xC9.
  CharUpperA(narrow);
  EXPECT_STREQ("ABC\xC9", narrow);
}

TEST(CharCase, FoldingTable) {
  const struct {
    WCHAR lower, upper;
  } pairs[] = {{u'a', u'A'},       {0xE9, 0xC9},     {0xFF, 0x178},    {0x101, 0x100},
               {0x142, 0x141},     {0x3B1, 0x391},   {0x44F, 0x42F},   {0x451, 0x401},
               {0xFF5A, 0xFF3A}};
  for (const auto &p : pairs) {
    EXPECT_EQ(p.upper, towupper16(p.lower)) << std::hex << unsigned(p.lower);
    EXPECT_EQ(p.lower, towlower16(p.upper)) << std::hex << unsigned(p.upper);
  }
  // Values with no single-character case partner must come back unchanged from both functions.
  for (WCHAR same : {WCHAR(u'1'), WCHAR(0xDF), WCHAR(0xD7), WCHAR(0x4E00)}) {
    EXPECT_EQ(same, towupper16(same));
    EXPECT_EQ(same, towlower16(same));
  }
}

class DbcsTest : public StandinTest {};

TEST_F(DbcsTest, CharNextAndPrevStepOverDoubleByteCharacters) {
  const char text[] = "a\x82\xA0" "b";  // "a", HIRAGANA A, "b" in code page 932
  EXPECT_FALSE(IsDBCSLeadByte(0x82));   // 1252 has no lead bytes
  // Before the switch 0x82 is an ordinary byte, so CharNextA steps one byte into what code page
  // 932 treats as one character.
  EXPECT_EQ(text + 2, CharNextA(text + 1));
  // ASSERT stops the test so the remaining checks never run under the wrong code page.
  ASSERT_TRUE(Standin_SetAnsiCodePage(932));
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  EXPECT_FALSE(IsDBCSLeadByte(0xA0));
  // The Ex form takes the code page as an argument instead of the current one, so 0xE0 counts as a
  // lead byte for 932 but not for 1252.
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0xE0));
  EXPECT_EQ(text + 1, CharNextA(text));
  // From the lead byte at text+1 the step covers both bytes 0x82 0xA0 and lands on 'b' at text+3.
  EXPECT_EQ(text + 3, CharNextA(text + 1));
  EXPECT_EQ(text + 4, CharNextA(text + 3));
  EXPECT_EQ(text + 4, CharNextA(text + 4));  // stays on the terminator
  // CharPrevA returns the lead byte text+1, never the trail byte text+2.
  EXPECT_EQ(text + 1, CharPrevA(text, text + 3));
  EXPECT_EQ(text + 3, CharPrevA(text, text + 4));
  // With no character before the start, the start itself is returned.
  EXPECT_EQ(text, CharPrevA(text, text));
  // A lead byte before the terminator is one character.
  const char cut[] = "\x82";
  // The lead byte is followed by the terminator, so the step is one byte and does not run past the
  // end.
  EXPECT_EQ(cut + 1, CharNextA(cut));
  // lstrcpynA never splits a double-byte character.
  char b[3];
  // Count 3 allows two bytes plus terminator, but the second byte is a lead byte whose trail would
  // not fit, so only "a" is copied.
  lstrcpynA(b, text, 3);
  EXPECT_STREQ("a", b);
}

TEST(Wcrt, ComparisonAndSearch) {
  EXPECT_EQ(3u, wcslen(u"abc"));
  EXPECT_EQ(2u, wcsnlen(u"abc", 2));
  EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
  EXPECT_EQ(0, wcsncmp(u"abcX", u"abcY", 3));
  // Case folding covers non-ASCII letters, so 0xC4 and 0xE4 compare equal.
  EXPECT_EQ(0, _wcsicmp(u"\u00C4BC", u"\u00E4bc"));
  EXPECT_GT(_wcsicmp(u"b", u"A"), 0);
  EXPECT_EQ(0, _wcsnicmp(u"HELLOx", u"helloy", 5));
  const WCHAR *s = u"a.b.c";
  EXPECT_EQ(s + 1, wcschr(s, u'.'));
  EXPECT_EQ(s + 3, wcsrchr(s, u'.'));
  // Searching for the terminator finds it at the end, s+5, instead of returning null.
  EXPECT_EQ(s + 5, wcschr(s, u'\0'));
  EXPECT_EQ(nullptr, wcschr(s, u'z'));
  EXPECT_EQ(s + 2, wcsstr(s, u"b.c"));
  EXPECT_EQ(nullptr, wcsstr(s, u"cd"));
  EXPECT_EQ(0, _stricmp("MiXeD", "mixed"));
  EXPECT_EQ(0, _strnicmp("abcX", "ABCy", 3));
}

TEST(Wcrt, NumberParsingSaturatesAt32Bits) {
  // Leading spaces are skipped, and parsing stops at the first non-digit.
  EXPECT_EQ(-42, _wtoi(u"  -42x"));
  // Values out of range clamp to INT_MAX or INT_MIN rather than wrapping.
  EXPECT_EQ(INT_MAX, _wtoi(u"99999999999"));
  EXPECT_EQ(INT_MIN, _wtoi(u"-99999999999"));
  EXPECT_EQ(0, _wtoi(u"x1"));
  WCHAR *end;
  const WCHAR *hex = u"0x1Fg";
  // With radix 16 the "0x" prefix is accepted; "1F" gives 31, and end stops at 'g', index 4.
  EXPECT_EQ(31, wcstol(hex, &end, 16));
  EXPECT_EQ(hex + 4, end);
  // Radix 0 picks the base from the prefix: "0x" means 16, and a leading 0 means 8, so "010" is 8.
  EXPECT_EQ(31, wcstol(hex, &end, 0));
  EXPECT_EQ(8, wcstol(u"010", nullptr, 0));
  EXPECT_EQ(INT32_MAX, wcstol(u"3000000000", nullptr, 10));  // LONG is 32-bit
  // A leading minus is applied in unsigned arithmetic, so "-1" gives 0xFFFFFFFF; overflow clamps
  // to that same value.
  EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"-1", nullptr, 10));
  EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"99999999999", nullptr, 10));
  const WCHAR *none = u"zz";
  // When no digits are read, end is set back to the start of the input.
  EXPECT_EQ(0, wcstol(none, &end, 10));
  EXPECT_EQ(none, end);
  EXPECT_EQ(0, wcstol(u"12", nullptr, 99));  // bad radix
  EXPECT_EQ(-5000000000LL, _wtoi64(u"-5000000000"));
}

TEST(Wcrt, NumberFormatting) {
  WCHAR b[40];
  EXPECT_U16EQ(u"-255", _itow(-255, b, 10));
  // Outside base 10 the value is printed as its unsigned 32-bit pattern, so -1 becomes eight 'f'
  // digits.
  EXPECT_U16EQ(u"ffffffff", _itow(-1, b, 16));
  EXPECT_U16EQ(u"11111111111111111111111111111111", _ultow(0xFFFFFFFFu, b, 2));
  EXPECT_U16EQ(u"-2147483648", _ltow(INT32_MIN, b, 10));
  char a[40];
  EXPECT_STREQ("z", _itoa(35, a, 36));
  EXPECT_STREQ("-7", _ltoa(-7, a, 10));
  WCHAR small[3];
  // "1234" needs five WCHARs with its terminator but small holds 3, so the call returns 34 and
  // empties the buffer; "12" fits exactly.
  EXPECT_EQ(34, _itow_s(1234, small, 3, 10));
  EXPECT_EQ(0, small[0]);
  EXPECT_EQ(0, _itow_s(12, small, 3, 10));
  EXPECT_U16EQ(u"12", small);
}

TEST(Wcrt, SecureCopiesTruncateAndReport) {
  WCHAR b[4];
  // The array overload takes the size 4 from b, which "abc" and its terminator fill exactly.
  EXPECT_EQ(0, wcscpy_s(b, u"abc"));
  EXPECT_EQ(34, wcscpy_s(b, 4, u"abcdef"));  // ERANGE, truncated and terminated
  EXPECT_U16EQ(u"abc", b);
  EXPECT_EQ(22, wcscpy_s(nullptr, 4, u"x"));  // EINVAL
  // A null source also clears the destination's first character, as checked next.
  EXPECT_EQ(22, wcscpy_s(b, 4, nullptr));
  EXPECT_EQ(0, b[0]);
  // _TRUNCATE copies as much as fits, three characters and a terminator, and reports 80 instead of
  // failing.
  EXPECT_EQ(80, wcsncpy_s(b, 4, u"abcdef", _TRUNCATE));  // STRUNCATE
  EXPECT_U16EQ(u"abc", b);
  EXPECT_EQ(0, wcsncpy_s(b, 4, u"abcdef", 2));
  EXPECT_U16EQ(u"ab", b);
  // Appending "cd" to "ab" needs five WCHARs, so the call reports 34 yet leaves the terminated
  // prefix "abc".
  EXPECT_EQ(34, wcscat_s(b, 4, u"cd"));
  EXPECT_U16EQ(u"abc", b);
  char a[4];
  EXPECT_EQ(0, strcpy_s(a, "ab"));
  EXPECT_EQ(34, strcat_s(a, sizeof a, "cd"));
  EXPECT_STREQ("abc", a);
  EXPECT_EQ(80, strncpy_s(a, sizeof a, "wxyz", _TRUNCATE));
  EXPECT_STREQ("wxy", a);
  char unterminated[2] = {'x', 'y'};
  // No terminator lies within the buffer's 2 bytes, so there is no end to append at and 22 is
  // returned.
  EXPECT_EQ(22, strcat_s(unterminated, 2, "z"));
}

}  // namespace

// SecureZeroMemory clears exactly the bytes asked for, at any start and
// length, and leaves its neighbours alone.
TEST(SecureZero, ClearsExactlyTheRange) {
  // The cases cover an empty range, single bytes, unaligned starts and lengths, and the full 32864
  // bytes at offsets 0 and 9.
  const struct {
    size_t offset, count;
  } cases[] = {{0, 0}, {0, 1}, {3, 1}, {1, 7}, {5, 8}, {7, 33}, {0, 64}, {13, 4000}, {0, 32864}, {9, 32864}};
  // The 64 spare bytes let offset 9 plus 32864 fit and leave untouched neighbours after the range.
  std::vector<BYTE> block(32864 + 64);
  for (const auto &c : cases) {
    // The pattern is refilled before every case, so bytes zeroed by an earlier case cannot hide a
    // missed byte.
    for (size_t i = 0; i < block.size(); ++i) block[i] = BYTE(0xA5 ^ i);
    SecureZeroMemory(block.data() + c.offset, c.count);
    size_t wrong = 0;
    for (size_t i = 0; i < block.size(); ++i) {
      const bool inside = i >= c.offset && i < c.offset + c.count;
      // Mismatches are counted rather than stopping at the first one, giving one report per case.
      if (block[i] != (inside ? 0 : BYTE(0xA5 ^ i))) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << c.offset << " " << c.count;
  }
}
