// The keyed settings text: parsing and writing back, lookups and updates of
// the first match, integer and string values, UTF-8 files.
#include <gtest/gtest.h>
#include <standin/control.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings_file/settings_text.h"
#include "testing/standin_fixture.h"

namespace {

// Deleter for the Doc handle: the unique_ptr passes its document to Stx_FreeDocument on every
// exit, including the early return of a failed ASSERT.
struct DocFree {
  void operator()(SettingText *p) const { Stx_FreeDocument(p); }
};
using Doc = std::unique_ptr<SettingText, DocFree>;

// The text goes in as a pointer and a unit count, so it needs no terminator; a null result gives
// an empty Doc, which each test checks with ASSERT_TRUE before use.
Doc Parse(const std::u16string &text) { return Doc(Stx_ParseText(text.data(), text.size())); }

// Stx_Serialize reports its size in bytes, so cb / 2 gives char16_t units (10 bytes give 5 units);
// the text is copied out before Stx_FreeText releases it.
std::u16string Serialize(const SettingText *pDoc) {
  DWORD cb = 0;
  LPWSTR p = Stx_Serialize(pDoc, &cb);
  EXPECT_NE(p, nullptr);
  std::u16string s(p, cb / 2);
  Stx_FreeText(p);
  return s;
}

std::u16string Raw(const SettingText *pDoc, const char16_t *sec, const char16_t *key, DWORD cap = 64) {
  std::u16string buf(cap, u'?');
  EXPECT_TRUE(Stx_GetRaw(pDoc, sec, key, u"<none>", buf.data(), cap));
  return buf.c_str();
}

// Zero-filled and with no default: a missing key leaves the buffer untouched, so Str then returns
// an empty string.
std::u16string Str(const SettingText *pDoc, const char16_t *sec, const char16_t *key, DWORD cap = 64) {
  std::u16string buf(cap, u'\0');
  EXPECT_TRUE(Stx_GetString(pDoc, sec, key, buf.data(), cap));
  return buf.c_str();
}

// Counts sections, including the unnamed one that holds lines before the first header.
int Count(const SettingText *pDoc) { return static_cast<int>(Stx_Outline(pDoc).size()); }

// The line "a=1" falls into the unnamed section, and lookups give key and value trimmed of the
// blanks around them.
TEST(SettingTextTest, ThreeLineExampleParsesAndWritesBackWithItsEmptyLine) {
  Doc doc = Parse(u"a=1\r\n[S]\r\nk = v \r\n");
  ASSERT_TRUE(doc);
  ASSERT_EQ(Count(doc.get()), 2);
  const std::vector<SettingSectionView> outline = Stx_Outline(doc.get());
  EXPECT_EQ(outline.front().name, u"");
  EXPECT_EQ(outline.front().lines.at(0).key, u"a");
  EXPECT_EQ(outline.front().lines.at(0).value, u"1");
  EXPECT_EQ(outline.back().name, u"S");
  EXPECT_EQ(outline.back().lines.at(0).key, u"k");
  EXPECT_EQ(outline.back().lines.at(0).value, u"v");
  EXPECT_EQ(Raw(doc.get(), u"S", u"k"), u"v");
  // Writing back adds an empty line after "a=1" before the [S] header, while the line "k = v "
  // itself is kept with its blanks.
  EXPECT_EQ(Serialize(doc.get()), u"a=1\r\n\r\n[S]\r\nk = v \r\n");
}

// Lines are kept verbatim: what is read and written back unchanged
// reproduces itself, comments, blanks and stray CR or LF included.
TEST(SettingTextTest, TextReadAndWrittenBackKeepsEveryLine) {
  // A lone CR or LF does not end a line, so "x=a\rb\nc" is one key line. The "\r\n" already before
  // [B] means no empty line is added there.
  const std::u16string text =
      u"; comment\r\n[A]\r\n  key\t=\tvalue  \r\n\r\n=novalue\r\nbare\r\n   \r\nx=a\rb\nc\r\n\r\n[B]\r\n;k=v\r\n";
  Doc doc = Parse(text);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Serialize(doc.get()), text);
  // Section 0 is the unnamed one holding "; comment", so at(1) is [A].
  const std::vector<SettingLineView> lines = Stx_Outline(doc.get()).at(1).lines;
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0].kind, SLK_KEYVALUE);
  EXPECT_EQ(lines[0].key, u"key");
  EXPECT_EQ(lines[0].value, u"value");
  EXPECT_EQ(lines[1].kind, SLK_KEYLESS);  // empty line
  EXPECT_EQ(lines[2].kind, SLK_KEYLESS);  // "=novalue"
  EXPECT_EQ(lines[3].key, u"bare");       // no "=": the whole line is the key
  // A line of blanks only is a key line whose key keeps its three blanks, unlike the empty line,
  // which has no key.
  EXPECT_EQ(lines[4].key, u"   ");
  EXPECT_EQ(Raw(doc.get(), u"A", u"x"), u"a\rb\nc");
}

struct ParseCase {
  const char *name;
  std::u16string text;
  std::u16string section;
  const char16_t *key;
  std::u16string expected; // "<none>" when not found
};

// Each case parses its own text and reads one key through Raw. For example, "[S]\na=1\nb=2\n"
// holds no CR LF and so is a single line: the header [S], with everything after its bracket
// ignored.
TEST(SettingTextTest, LookupCases) {
  const ParseCase cases[] = {
      {"LF-only text is one line: an empty section", u"[S]\na=1\nb=2\n", u"S", u"a", u"<none>"},
      {"blanks inside brackets stay in the name", u"[ S ]\r\na=1\r\n", u"S", u"a", u"<none>"},
      {"blanks inside brackets found by the same name", u"[ S ]\r\na=1\r\n", u" S ", u"a", u"1"},
      {"duplicate sections: the first counts", u"[S]\r\na=1\r\n[S]\r\na=2\r\nb=3\r\n", u"S", u"b", u"<none>"},
      {"duplicate keys: the first counts", u"[S]\r\na=1\r\na=2\r\n", u"S", u"a", u"1"},
      {"a comment is never found", u"[S]\r\n;a=1\r\n", u"S", u"a", u"<none>"},
      {"case matters", u"[S]\r\nKey=1\r\n", u"S", u"key", u"<none>"},
      {"an empty value gives the default", u"[S]\r\na=\r\n", u"S", u"a", u"<none>"},
      {"text after the bracket is ignored", u"[S] trailing\r\na=1\r\n", u"S", u"a", u"1"},
      {"[] is no header", u"[]\r\na=1\r\n", u"[]", u"a", u"<none>"},
      {"a name cut to 255 units", u"[" + std::u16string(300, u'n') + u"]\r\na=1\r\n",
       std::u16string(255, u'n'), u"a", u"1"},
  };
  // ASSERT_TRUE stops the whole test at the first case that does not parse, naming that case.
  for (const ParseCase &c : cases) {
    Doc doc = Parse(c.text);
    ASSERT_TRUE(doc) << c.name;
    EXPECT_EQ(Raw(doc.get(), c.section.c_str(), c.key), c.expected) << c.name;
  }
  // The LF-only text makes one section and no lines.
  Doc lf = Parse(u"[S]\na=1\nb=2\n");
  EXPECT_EQ(Count(lf.get()), 1);
  EXPECT_EQ(Stx_Outline(lf.get()).at(0).name, u"S");
  EXPECT_TRUE(Stx_Outline(lf.get()).at(0).lines.empty());
}

struct UnitCase {
  const char *name;
  std::u16string text;
  std::u16string section, key;
  std::u16string expected;   // the value found
  // Written back after parsing, to show which parts are rewritten and which are kept.
  std::u16string written;    // the text written back
};

// A UTF-16 text comes back unit for unit, unpaired surrogates included, and
// a name or key cut to its longest inside a pair keeps the pair's first unit.
TEST(SettingTextTest, TextsComeBackUnitForUnit) {
  // U+1F600 takes two UTF-16 units; high and low are its halves. A 254-unit name plus the pair is
  // 256 units, and cutting it to 255 keeps only the high half. The key limit of 1023 cuts k1022
  // plus the pair the same way.
  const std::u16string pair = u"\U0001F600", n254(254, u'n'), k1022(1022, u'k');
  const std::u16string high = pair.substr(0, 1), low = pair.substr(1);
  const UnitCase cases[] = {
      {"unpaired surrogates", u"[S" + high + u"]\r\nk" + low + u"=v" + pair + high + u"\r\n", u"S" + high, u"k" + low,
       u"v" + pair + high, u"[S" + high + u"]\r\nk" + low + u"=v" + pair + high + u"\r\n"},
      {"a name cut inside a pair", u"[" + n254 + pair + u"]\r\na=1\r\n", n254 + high, u"a", u"1",
       u"[" + n254 + high + u"]\r\na=1\r\n"},
      {"a key cut inside a pair", u"[S]\r\n" + k1022 + pair + u"=1\r\n", u"S", k1022 + high, u"1",
       u"[S]\r\n" + k1022 + pair + u"=1\r\n"},
      {"a last line without its CR LF", u"[S]\r\na=1\r", u"S", u"a", u"1\r", u"[S]\r\na=1\r\r\n"},
  };
  for (const UnitCase &c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc = Parse(c.text);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Raw(doc.get(), c.section.c_str(), c.key.c_str()), c.expected);
    EXPECT_EQ(Serialize(doc.get()), c.written);
  }
  // A line read and set twice reads and writes its last value.
  Doc doc = Parse(u"[S]\r\na=1\r\nb=2\r\n");
  ASSERT_TRUE(Stx_SetRaw(doc.get(), u"S", u"a", u"3"));
  ASSERT_TRUE(Stx_SetRaw(doc.get(), u"S", u"a", (u"4" + pair).c_str()));
  EXPECT_EQ(Raw(doc.get(), u"S", u"a"), u"4" + pair);
  EXPECT_EQ(Serialize(doc.get()), u"[S]\r\na=4" + pair + u"\r\nb=2\r\n");
}

// The first "a" of the first [S] is changed and the duplicate a=2 is kept. "b" goes to the end of
// the first [S] even though the second [S] has it. [New] is appended at the end, after an empty
// line.
TEST(SettingTextTest, UpdatesActOnTheFirstMatchAndAppendOtherwise) {
  Doc doc = Parse(u"[S]\r\na=1\r\na=2\r\n[S]\r\nb=3\r\n");
  ASSERT_TRUE(Stx_SetRaw(doc.get(), u"S", u"a", u"9"));
  ASSERT_TRUE(Stx_SetRaw(doc.get(), u"S", u"b", u"4")); // missing from the first S: appended to it
  ASSERT_TRUE(Stx_SetInt(doc.get(), u"New", u"n", -12));
  EXPECT_EQ(Serialize(doc.get()), u"[S]\r\na=9\r\na=2\r\nb=4\r\n\r\n[S]\r\nb=3\r\n\r\n[New]\r\nn=-12\r\n");
  // A line set with blanks around its key is written exactly as given.
  ASSERT_TRUE(Stx_SetRaw(doc.get(), u"S", u"c", u" x "));
  EXPECT_EQ(Stx_Outline(doc.get()).at(0).lines.back().text, u"c= x ");
  EXPECT_EQ(Stx_Outline(doc.get()).at(0).lines.back().value, u"x");

  // The last error is cleared so the check sees the code set by the call that follows.
  SetLastError(0);
  EXPECT_FALSE(Stx_SetRaw(doc.get(), u"", u"a", u"1"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Stx_SetRaw(doc.get(), u"S", u"a", u""));
  EXPECT_FALSE(Stx_SetRaw(doc.get(), u"S", nullptr, u"1"));
  // Capacity 0 is refused even though the buffer holds 4 units.
  WCHAR buf[4];
  EXPECT_FALSE(Stx_GetRaw(doc.get(), u"S", u"a", nullptr, buf, 0));
  EXPECT_FALSE(Stx_GetRaw(doc.get(), u"", u"a", nullptr, buf, 4));
  // A zero length is refused even though a pointer to text is given.
  EXPECT_EQ(Stx_ParseText(u"x", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The key index of a large section: every key found on its own line, keys
// that differ in letter case apart, the first of a duplicate, keys set later
// (the index growing) and keys whose update renames them.
TEST(SettingTextTest, ManyKeysAreFoundOnTheirOwnLines) {
  // Each i adds "keyi" and "KEYi"; every seventh i (0, 7, 14, ...) adds a second "keyi", and every
  // eleventh adds a commented "goneN" line. So i = 0 gets both.
  const int nKeys = 20000;
  auto Key = [](const char16_t *prefix, int i) {
    const std::string n = std::to_string(i);
    return prefix + std::u16string(n.begin(), n.end());
  };
  std::u16string text = u"[S]\r\n";
  for (int i = 0; i < nKeys; ++i) {
    const std::u16string v = Key(u"v", i);
    text += Key(u"key", i) + u"=" + v + u"\r\n" + Key(u"KEY", i) + u"=upper" + v + u"\r\n";
    if (i % 7 == 0) text += Key(u"key", i) + u"=second\r\n";
    if (i % 11 == 0) text += u";" + Key(u"gone", i) + u"=comment\r\n";
  }
  Doc doc = Parse(text);
  ASSERT_TRUE(doc);
  for (int i = 0; i < nKeys; ++i) {
    ASSERT_EQ(Raw(doc.get(), u"S", Key(u"key", i).c_str()), Key(u"v", i)) << i;
    ASSERT_EQ(Raw(doc.get(), u"S", Key(u"KEY", i).c_str()), u"upper" + Key(u"v", i)) << i;
    // "Key" in mixed case is never written, so it must not match "key" or "KEY".
    ASSERT_EQ(Raw(doc.get(), u"S", Key(u"Key", i).c_str()), u"<none>") << i;
    ASSERT_EQ(Raw(doc.get(), u"S", Key(u"gone", i).c_str()), u"<none>") << i;
  }
  // Every third i (0, 3, 6, ...) appends a new key and changes its first "key" line, 6,667 times
  // each.
  for (int i = 0; i < nKeys; i += 3) {
    ASSERT_TRUE(Stx_SetRaw(doc.get(), u"S", Key(u"new", i).c_str(), Key(u"n", i).c_str()));
    ASSERT_TRUE(Stx_SetRaw(doc.get(), u"S", Key(u"key", i).c_str(), Key(u"set", i).c_str()));
  }
  // A key set with blanks around it is found by its trimmed key.
  ASSERT_TRUE(Stx_SetRaw(doc.get(), u"S", u" padded ", u"p"));
  for (int i = 0; i < nKeys; ++i) {
    const bool bSet = i % 3 == 0;
    ASSERT_EQ(Raw(doc.get(), u"S", Key(u"new", i).c_str()), bSet ? Key(u"n", i) : u"<none>") << i;
    ASSERT_EQ(Raw(doc.get(), u"S", Key(u"key", i).c_str()), bSet ? Key(u"set", i) : Key(u"v", i)) << i;
    ASSERT_EQ(Raw(doc.get(), u"S", Key(u"KEY", i).c_str()), u"upper" + Key(u"v", i)) << i;
  }
  EXPECT_EQ(Raw(doc.get(), u"S", u"padded"), u"p");
  // Every duplicate stays in its place: the second lines are written back.
  const std::u16string written = Serialize(doc.get());
  // key0 took "set0" on its first line; its duplicate "key0=second" is still written right after
  // KEY0.
  EXPECT_NE(written.find(u"\r\nkey0=set0\r\nKEY0=upperv0\r\nkey0=second\r\n"), std::u16string::npos);
}

// The empty line that goes before a header depends on the last line taken before it. For [C] that
// is A's "a=1", since [B] has no lines, so [C] gets one. Before [D] the last line is C's comment
// ";c", so none is added.
TEST(SettingTextTest, EmptyLineRuleCountsTheLastLineTaken) {
  Doc doc(Stx_CreateDocument());
  ASSERT_TRUE(Stx_SetInt(doc.get(), u"A", u"a", 1));
  Doc parsed = Parse(u"[A]\r\na=1\r\n[B]\r\n[C]\r\n;c\r\n[D]\r\nd=1\r\n");
  // B has no lines: A's key line still asks for the empty line after B.
  EXPECT_EQ(Serialize(parsed.get()), u"[A]\r\na=1\r\n\r\n[B]\r\n\r\n[C]\r\n;c\r\n[D]\r\nd=1\r\n");
  // Nothing comes before [B] and [B] holds no line, so no empty line goes before [C].
  Doc lead = Parse(u"[B]\r\n[C]\r\nc=1\r\n");
  EXPECT_EQ(Serialize(lead.get()), u"[B]\r\n[C]\r\nc=1\r\n");
}

struct IntCase {
  const char16_t *stored;
  INT32 expected;
};

// Leading digits are read up to the first other unit ("12abc" gives 12). One sign and leading
// blanks are taken; "--1" and "abc" give 0. Both ends of INT32 come through.
TEST(SettingTextTest, IntegerValues) {
  const IntCase cases[] = {
      {u"12", 12},   {u"12abc", 12}, {u"-7", -7},         {u"+5", 5},     {u"abc", 0},
      {u" 3", 3},    {u"--1", 0},    {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN},
  };
  for (const IntCase &c : cases) {
    Doc doc = Parse(u"[S]\r\nv=" + std::u16string(c.stored) + u"\r\n");
    // Preset to 99 so the test shows the call overwrote it.
    INT32 n = 99;
    ASSERT_TRUE(Stx_GetInt(doc.get(), u"S", u"v", &n));
    EXPECT_EQ(n, c.expected) << std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored));
  }
  Doc doc = Parse(u"[S]\r\nv=-7\r\n");
  INT32 n = 99;
  // A missing key still succeeds, and sets 0.
  ASSERT_TRUE(Stx_GetInt(doc.get(), u"S", u"missing", &n));
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(Stx_GetInt(doc.get(), u"S", u"v", &n));
  // -7 taken modulo 256 is 249.
  EXPECT_EQ(static_cast<uint8_t>(n), 249); // -7 into an unsigned byte
  EXPECT_FALSE(Stx_GetInt(doc.get(), nullptr, u"v", &n));
  ASSERT_TRUE(Stx_SetInt(doc.get(), u"S", u"w", INT32_MIN));
  EXPECT_EQ(Raw(doc.get(), u"S", u"w"), u"-2147483648");
}

// Five characters are escaped with a backslash: newline, CR, double quote, single quote and
// backslash. '=' and ';' stay plain, and the whole value is wrapped in quotes.
TEST(SettingTextTest, StringsEscapeFiveCharactersAndReadBackUnchanged) {
  Doc doc(Stx_CreateDocument());
  const std::u16string text = u"a\nb\rc\"d'e\\f=g;h";
  ASSERT_TRUE(Stx_SetString(doc.get(), u"S", u"s", text.c_str()));
  EXPECT_EQ(Stx_Outline(doc.get()).at(0).lines.at(0).text, u"s=\"a\\nb\\rc\\\"d\\'e\\\\f=g;h\"");
  EXPECT_EQ(Str(doc.get(), u"S", u"s"), text);
  // The line survives a round trip through the text.
  Doc again = Parse(Serialize(doc.get()));
  EXPECT_EQ(Str(again.get(), u"S", u"s"), text);
}

struct StringCase {
  const char16_t *stored;
  const char16_t *expected;
};

// Unknown escapes such as "\x" and "\q" drop both units. An unquoted value comes back as it is. A
// missing closing quote keeps the text, and a stray trailing quote is dropped.
TEST(SettingTextTest, StringReadingCases) {
  const StringCase cases[] = {
      {u"\"\\x\"", u""},       {u"\"ab\\\"", u"ab"}, {u"plain", u"plain"}, {u"\"", u""},
      {u"\"\"", u""},          {u"\"open", u"open"}, {u"x\"", u"x"},       {u"\"a\\qb\"", u"ab"},
  };
  for (const StringCase &c : cases) {
    Doc doc = Parse(u"[S]\r\ns=" + std::u16string(c.stored) + u"\r\n");
    EXPECT_EQ(Str(doc.get(), u"S", u"s"), c.expected);
  }
  // A missing value leaves the destination as it was.
  Doc doc = Parse(u"[S]\r\nlong=\"abcdefgh\"\r\n");
  WCHAR keep[4] = {u'k', 0, 0, 0};
  ASSERT_TRUE(Stx_GetString(doc.get(), u"S", u"missing", keep, 4));
  EXPECT_EQ(std::u16string(keep), u"k");
  // A longer value is cut to capacity - 1 units.
  EXPECT_EQ(Str(doc.get(), u"S", u"long", 4), u"abc");
  // The narrow read does not cut: a 4-byte buffer is refused with ERROR_INSUFFICIENT_BUFFER.
  char narrow[4];
  SetLastError(0);
  EXPECT_FALSE(Stx_GetStringA(doc.get(), u"S", u"long", narrow, sizeof narrow));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Unlike the wide read, a missing key here writes an empty string, so the 'x' fill is
  // overwritten at wide[0].
  char wide[16];
  memset(wide, 'x', sizeof wide);
  ASSERT_TRUE(Stx_GetStringA(doc.get(), u"S", u"missing", wide, sizeof wide));
  EXPECT_EQ(wide[0], 0);
  // The narrow byte 0xE9 is stored as U+00E9 inside quotes and read back as the same byte.
  ASSERT_TRUE(Stx_SetStringA(doc.get(), u"S", u"n", "caf\xe9"));
  ASSERT_TRUE(Stx_GetStringA(doc.get(), u"S", u"n", wide, sizeof wide));
  EXPECT_STREQ(wide, "caf\xe9");
  EXPECT_EQ(Raw(doc.get(), u"S", u"n"), u"\"caf\u00e9\"");
}

// Files are written and read as raw bytes under HomeDir; Win turns the same path into the form the
// Stx_ calls take.
class SettingTextFileTest : public StandinTest {
 protected:
  std::string Posix(const char *name) { return HomeDir() + "/" + name; }
  std::u16string Win(const char *name) { return TestWinPath(Posix(name)); }
  void Put(const char *name, const std::string &bytes) {
    std::ofstream(Posix(name), std::ios::binary) << bytes;
  }
  std::string Get(const char *name) {
    std::ifstream in(Posix(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// A leading byte-order mark is read and dropped, so neither file begins with one in the document;
// writing always puts one mark first.
TEST_F(SettingTextFileTest, FilesAreUtf8WithAByteOrderMarkReadWithOrWithout) {
  const std::string body = "[S]\r\nname=\"caf\xc3\xa9 \xe2\x82\xac\"\r\n";
  Put("bom.set", "\xEF\xBB\xBF" + body);
  Put("plain.set", body);
  for (const char *name : {"bom.set", "plain.set"}) {
    Doc doc(Stx_ReadFile(Win(name).c_str()));
    ASSERT_TRUE(doc) << name;
    EXPECT_EQ(Str(doc.get(), u"S", u"name"), u"caf\u00e9 \u20ac") << name;
    EXPECT_FALSE(Stx_BeginsWithMark(doc.get())) << name;
    ASSERT_TRUE(Stx_WriteFile(doc.get(), Win("out.set").c_str()));
    EXPECT_EQ(Get("out.set"), "\xEF\xBB\xBF" + body) << name;
  }
  // A second mark stands in the first line, which is then no header.
  Put("marks.set", "\xEF\xBB\xBF\xEF\xBB\xBF" + body);
  Doc marks(Stx_ReadFile(Win("marks.set").c_str()));
  ASSERT_TRUE(marks);
  EXPECT_TRUE(Stx_BeginsWithMark(marks.get()));
  EXPECT_FALSE(Stx_HasSection(marks.get(), u"S"));
  // A zero byte makes it no text at all.
  Put("nul.set", "[S]\r\na=1\r\n" + std::string(1, '\0') + "b=2\r\n");
  // The problem text is cleared before and after, so a stale message cannot pass the check or
  // reach later tests.
  Stx_ClearFileProblem();
  EXPECT_EQ(Stx_ReadFile(Win("nul.set").c_str()), nullptr);
  EXPECT_STREQ(Stx_FileProblem(), "It is not text: it holds zero bytes.");
  Stx_ClearFileProblem();
}

TEST_F(SettingTextFileTest, FilesThatCannotBeReadOrWritten) {
  // An empty file and one holding only the mark give no document; neither check reads the last
  // error.
  Put("empty.set", "");
  Put("bomonly.set", "\xEF\xBB\xBF");
  EXPECT_EQ(Stx_ReadFile(Win("empty.set").c_str()), nullptr);
  EXPECT_EQ(Stx_ReadFile(Win("bomonly.set").c_str()), nullptr);
  EXPECT_EQ(Stx_ReadFile(Win("missing.set").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Stx_ReadFile(u""), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A document without text fails after the file was created empty.
  Doc doc(Stx_CreateDocument());
  EXPECT_FALSE(Stx_WriteFile(doc.get(), Win("none.set").c_str()));
  EXPECT_EQ(Get("none.set"), "");
}

} // namespace
