// INI profile files: round trips, defaults, the size protocol of values and
// lists, deletion, integers, encodings.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "standin/control.h"
#include "standin/paths.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

class ProfileTest : public StandinTest {
 protected:
  // A bare file name passed to the profile functions lands in C:\Windows, so its bytes are read
  // back from drive_c/Windows under the state folder (tavlin.ini and C:\Windows\TAVLIN.INI are the
  // same file).
  std::string IniPath(const char *name) const { return HomeDir() + "/drive_c/Windows/" + name; }
  // The file is read in binary so that CR LF line ends and byte-order marks are compared exactly
  // as written.
  std::string FileBytes(const char *name) const {
    std::ifstream in(IniPath(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void WriteBytes(const char *name, const std::string &bytes) {
    // This comes first because the ofstream cannot create the missing C:\Windows folder by itself.
    GetWindowsDirectoryW(nullptr, 0);  // makes sure C:\Windows exists
    std::ofstream out(IniPath(name), std::ios::binary);
    out << bytes;
  }
  // Only the n characters the call reports are kept, so terminators after them are dropped; `size`
  // is handed to the call unchanged and must not exceed the 256 of `buf`.
  static std::u16string Get(const char16_t *app, const char16_t *key, const char16_t *def, const char16_t *file,
                            DWORD size = 256, DWORD *ret = nullptr) {
    WCHAR buf[256];
    DWORD n = GetPrivateProfileStringW(app, key, def, buf, size, file);
    if (ret) *ret = n;
    return std::u16string(buf, n);
  }
};

TEST_F(ProfileTest, RoundTripWithoutRegardToCase) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Model", u"ZT7210", u"tavlin.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Port", u"USB001", u"tavlin.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"Key", u"v", u"tavlin.ini"));
  // Section and key match without regard to case: the value is replaced in place and the stored
  // spellings Printer and Model stay.
  ASSERT_TRUE(WritePrivateProfileStringW(u"PRINTER", u"model", u"ZT7210 Mono", u"tavlin.ini"));  // replaces
  // A new key goes at the end of its section, and sections keep the order they were made in.
  EXPECT_EQ("[Printer]\r\nModel=ZT7210 Mono\r\nPort=USB001\r\n[Other]\r\nKey=v\r\n", FileBytes("tavlin.ini"));
  EXPECT_U16EQ(u"ZT7210 Mono", Get(u"printer", u"MODEL", u"x", u"tavlin.ini"));
  // The same file by its full path.
  EXPECT_U16EQ(u"USB001", Get(u"Printer", u"Port", u"x", u"C:\\Windows\\TAVLIN.INI"));
  EXPECT_EQ(42u, GetPrivateProfileIntW(u"Nope", u"Key", 42, u"tavlin.ini"));
}

TEST_F(ProfileTest, DefaultsAndParsing) {
  WriteBytes("p.ini",
             "; comment\r\n[ Sec ]\r\n  Key1 =  spaced value  \r\nQuoted=\"a b \"\r\nNum=-5\r\nHex=0x1F\r\n"
             "Text=abc\r\nEmpty=\r\nnoequals\r\n");
  EXPECT_U16EQ(u"spaced value", Get(u"sec", u"key1", nullptr, u"p.ini"));
  EXPECT_U16EQ(u"a b ", Get(u"Sec", u"Quoted", nullptr, u"p.ini"));
  // The default is returned with its trailing blanks cut, "dflt  " giving "dflt".
  EXPECT_U16EQ(u"dflt", Get(u"Sec", u"Missing", u"dflt  ", u"p.ini"));  // trailing blanks of the default go
  EXPECT_U16EQ(u"", Get(u"Sec", u"Missing", nullptr, u"p.ini"));
  EXPECT_U16EQ(u"dflt", Get(u"Sec", u"Key1", u"dflt", u"none.ini"));  // missing file
  // -5 comes back as a UINT, which is 4294967291.
  EXPECT_EQ(UINT(-5), GetPrivateProfileIntW(u"Sec", u"Num", 1, u"p.ini"));
  // A 0x prefix reads as hex, so 0x1F gives 31.
  EXPECT_EQ(31u, GetPrivateProfileIntW(u"Sec", u"Hex", 1, u"p.ini"));
  // Text that is not a number gives 0, not the default; an empty value gives the default, 7.
  EXPECT_EQ(0u, GetPrivateProfileIntW(u"Sec", u"Text", 1, u"p.ini"));
  EXPECT_EQ(7u, GetPrivateProfileIntW(u"Sec", u"Empty", 7, u"p.ini"));
  EXPECT_EQ(9u, GetPrivateProfileIntW(u"Sec", u"Missing", 9, u"p.ini"));
}

TEST_F(ProfileTest, SizeProtocolOfValuesAndLists) {
  WriteBytes("s.ini", "[A]\r\nk1=value\r\nk2=x\r\n[B]\r\n");
  DWORD n;
  // With nSize 4 the value is cut to nSize - 1 = 3 characters plus a terminator, and 3 is
  // returned.
  EXPECT_U16EQ(u"val", Get(u"A", u"k1", nullptr, u"s.ini", 4, &n));  // truncated: nSize - 1
  EXPECT_EQ(3u, n);
  // Lists: each name terminated, then one more terminator.
  WCHAR buf[32];
  n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 32, u"s.ini");
  // "A\0B\0\0" counts 4: each name and its terminator, without the final one.
  EXPECT_EQ(4u, n);
  EXPECT_EQ(std::u16string(u"A\0B\0\0", 5), std::u16string(buf, 5));
  n = GetPrivateProfileStringW(u"a", nullptr, nullptr, buf, 32, u"s.ini");
  EXPECT_EQ(6u, n);
  EXPECT_EQ(std::u16string(u"k1\0k2\0\0", 7), std::u16string(buf, 7));
  // Too small: the last name is cut and two terminators end it; nSize - 2.
  n = GetPrivateProfileStringW(u"A", nullptr, nullptr, buf, 6, u"s.ini");
  // nSize 6 holds "k1\0k\0\0", and nSize - 2 = 4 is returned.
  EXPECT_EQ(4u, n);
  EXPECT_EQ(std::u16string(u"k1\0k\0\0", 6), std::u16string(buf, 6));
  n = GetPrivateProfileStringW(u"B", nullptr, nullptr, buf, 32, u"s.ini");
  // A section with no keys gives 0 and still writes one terminator.
  EXPECT_EQ(0u, n);
  EXPECT_EQ(0, buf[0]);
}

TEST_F(ProfileTest, DeletingKeysAndSections) {
  WriteBytes("d.ini", "[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nk=3\r\n");
  // A null value removes just that key, matched without regard to case.
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"K1", nullptr, u"d.ini"));
  EXPECT_EQ("[A]\r\nk2=2\r\n[B]\r\nk=3\r\n", FileBytes("d.ini"));
  // A null key removes the whole section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", nullptr, nullptr, u"d.ini"));
  EXPECT_EQ("[B]\r\nk=3\r\n", FileBytes("d.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"B", u"new", u"4", u"d.ini"));
  EXPECT_EQ("[B]\r\nk=3\r\nnew=4\r\n", FileBytes("d.ini"));
  // A write needs a section name, and it fails when the file's folder does not exist.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", u"d.ini"));
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", u"C:\\NoDir\\x.ini"));
}

TEST_F(ProfileTest, EncodingsAndTheNarrowForms) {
  // A UTF-16 file is read and kept as UTF-16.
  std::string utf16 = "\xFF\xFE";
  // Each UTF-16 unit is written low byte first after the FF FE mark.
  for (char16_t c : std::u16string(u"[Sec]\r\nName=\u65E5\u672C\r\n")) {
    utf16.push_back(char(c & 0xFF));
    utf16.push_back(char(c >> 8));
  }
  WriteBytes("u.ini", utf16);
  EXPECT_U16EQ(u"\u65E5\u672C", Get(u"Sec", u"Name", nullptr, u"u.ini"));
  // Adding a key rewrites the file and keeps its byte-order mark.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sec", u"Other", u"x", u"u.ini"));
  EXPECT_EQ("\xFF\xFE", FileBytes("u.ini").substr(0, 2));
  EXPECT_U16EQ(u"\u65E5\u672C", Get(u"Sec", u"Name", nullptr, u"u.ini"));
  // An ANSI file keeps ANSI while the code page holds the text...
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"caf\u00E9", u"a.ini"));
  EXPECT_EQ("[S]\r\nK=caf\xE9\r\n", FileBytes("a.ini"));
  // ...and becomes UTF-16 rather than lose characters.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"J", u"\u4E00", u"a.ini"));
  EXPECT_EQ("\xFF\xFE", FileBytes("a.ini").substr(0, 2));
  EXPECT_U16EQ(u"caf\u00E9", Get(u"S", u"K", nullptr, u"a.ini"));
  EXPECT_U16EQ(u"\u4E00", Get(u"S", u"J", nullptr, u"a.ini"));

  ASSERT_TRUE(WritePrivateProfileStringA("Narrow", "Key", "caf\xE9", "n.ini"));
  char a[16];
  EXPECT_EQ(4u, GetPrivateProfileStringA("NARROW", "key", "", a, sizeof a, "n.ini"));
  EXPECT_STREQ("caf\xE9", a);
  // A buffer of 3 holds "ca" and its terminator, and 2 is returned.
  EXPECT_EQ(2u, GetPrivateProfileStringA("Narrow", "Key", "", a, 3, "n.ini"));
  EXPECT_STREQ("ca", a);
  ASSERT_TRUE(WritePrivateProfileStringA("Narrow", "Count", "12", "n.ini"));
  EXPECT_EQ(12u, GetPrivateProfileIntA("Narrow", "Count", 0, "n.ini"));
}

}  // namespace
