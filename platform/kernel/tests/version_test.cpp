// File-version information: files without a version resource, and the walk
// of a version block by VerQueryValueW within the block's own lengths.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "standin/paths.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/winver.h"

namespace {

class VersionInfoTest : public StandinTest {};

TEST_F(VersionInfoTest, FilesOfThisPlatformHaveNoVersionInformation) {
  // The file exists but holds no version resource, so the query fails at the resource step and not
  // at opening the file.
  std::string posix = HomeDir() + "/EXCEL.EXE";
  std::ofstream(posix) << "not a PE file";
  std::u16string win;
  ASSERT_TRUE(Standin_PosixPathToWin(posix.c_str(), win));

  struct Case {
    std::u16string name;
    DWORD error;
  };
  // Each kind of failure has its own error: a file with no resource, a missing file, and an empty
  // name.
  const Case cases[] = {{win, ERROR_RESOURCE_DATA_NOT_FOUND},
                        {win + u".missing", ERROR_FILE_NOT_FOUND},
                        {u"", ERROR_INVALID_PARAMETER}};
  for (const Case &c : cases) {
    // The handle starts nonzero, so the check below shows the size query writes 0 into it even
    // when it fails.
    DWORD handle = 7;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(c.name.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(handle, 0u);
    BYTE data[64] = {};
    SetLastError(0);
    // Reading the data must fail with the same error the size query gave.
    EXPECT_FALSE(GetFileVersionInfoW(c.name.c_str(), 0, sizeof(data), data));
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Builds version-block nodes: {wLength, wValueLength, wType, key, pad, value,
// pad, children}.
struct NodeBuilder {
  // Pads to a 4-byte boundary so the key, value and each child start aligned.
  static void Pad(std::vector<BYTE> &b) {
    while (b.size() % 4) b.push_back(0);
  }
  static void Word(std::vector<BYTE> &b, WORD w) {
    b.push_back(static_cast<BYTE>(w));
    b.push_back(static_cast<BYTE>(w >> 8));
  }
  // wLength is written as 0 and patched once the size is known; it counts header, key, padding,
  // value and children, with no padding after the last child.
  static std::vector<BYTE> Node(const std::u16string &key, WORD type, const std::vector<BYTE> &value,
                                WORD valueLength, const std::vector<std::vector<BYTE>> &children) {
    std::vector<BYTE> b;
    Word(b, 0);
    Word(b, valueLength);
    Word(b, type);
    // The key is written as UTF-16 followed by a terminating 0 word.
    for (char16_t c : key) Word(b, c);
    Word(b, 0);
    Pad(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const auto &child : children) {
      Pad(b);
      b.insert(b.end(), child.begin(), child.end());
    }
    b[0] = static_cast<BYTE>(b.size());
    b[1] = static_cast<BYTE>(b.size() >> 8);
    return b;
  }
  static std::vector<BYTE> Text(const std::u16string &text) {
    std::vector<BYTE> b;
    for (char16_t c : text) Word(b, c);
    Word(b, 0);
    return b;
  }
};

// The tree is the root with its fixed information, then StringFileInfo holding table "040904B0"
// with ProductName, then VarFileInfo holding Translation.
std::vector<BYTE> SampleBlock() {
  VS_FIXEDFILEINFO fixed = {};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  fixed.dwProductVersionMS = 0x00100002;  // 16.2
  std::vector<BYTE> fixedBytes(sizeof(fixed));
  memcpy(fixedBytes.data(), &fixed, sizeof(fixed));
  std::vector<BYTE> product = NodeBuilder::Text(u"Spreadsheet");
  // Type 1 marks text, and valueLength 12 counts WCHARs: the 11 characters of "Spreadsheet" plus
  // the terminator.
  auto name = NodeBuilder::Node(u"ProductName", 1, product, 12, {});
  auto table = NodeBuilder::Node(u"040904B0", 1, {}, 0, {name});
  auto strings = NodeBuilder::Node(u"StringFileInfo", 1, {}, 0, {table});
  // Two little-endian WORDs, 0x0409 and 0x04B0, matching the table's key.
  std::vector<BYTE> translation = {0x09, 0x04, 0xB0, 0x04};
  auto var = NodeBuilder::Node(u"Translation", 0, translation, 4, {});
  auto vars = NodeBuilder::Node(u"VarFileInfo", 1, {}, 0, {var});
  return NodeBuilder::Node(u"VS_VERSION_INFO", 0, fixedBytes, sizeof(fixed), {strings, vars});
}

TEST(VerQueryValue, FindsTheFixedInformationAndNamedValues) {
  std::vector<BYTE> block = SampleBlock();
  void *value = nullptr;
  UINT len = 0;
  // The path "\\" names the root's own value, the fixed information.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  memcpy(&fixed, value, sizeof(fixed));
  EXPECT_EQ(fixed.dwSignature, DWORD(VS_FFI_SIGNATURE));
  EXPECT_EQ(fixed.dwProductVersionMS >> 16, 16u);

  // The query spells the table key in lower case while the block holds "040904B0", so key matching
  // ignores case.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &len));
  // len is the node's wValueLength, here 12 WCHARs, not a byte count.
  EXPECT_EQ(len, 12u);
  EXPECT_EQ(std::u16string(static_cast<const char16_t *>(value)), u"Spreadsheet");
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
  EXPECT_EQ(len, 4u);

  SetLastError(0);
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\Comments", &value, &len));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", &value, &len));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(VerQueryValue, ReadsNothingBeyondTheLengthsTheBlockGives) {
  const std::vector<BYTE> good = SampleBlock();
  void *value = nullptr;
  UINT len = 0;
  // A root cut to fewer bytes than its fixed information needs, a child
  // claiming more than its parent holds, and a key without terminator.
  std::vector<BYTE> shortRoot = good;
  // The root header is 6 bytes plus 16 WCHARs of key, padded to 40, and the fixed information
  // needs sizeof(VS_FIXEDFILEINFO) more, so a length of 60 cannot hold it.
  shortRoot[0] = 60;
  shortRoot[1] = 0;
  EXPECT_FALSE(VerQueryValueW(shortRoot.data(), u"\\", &value, &len));

  std::vector<BYTE> longChild = good;
  // The fixed information is a whole number of 4-byte words, so StringFileInfo starts right after
  // it, and byte 6 of that node is its key's first character.
  size_t child = 40 + sizeof(VS_FIXEDFILEINFO);  // the StringFileInfo node after the root's value
  ASSERT_EQ(longChild[child + 6], 'S');
  longChild[child] = 0xFF;
  longChild[child + 1] = 0x7F;
  EXPECT_FALSE(VerQueryValueW(longChild.data(), u"\\StringFileInfo\\040904B0\\ProductName", &value, &len));
  // The root's own value lies within valid lengths, so it is still found.
  EXPECT_TRUE(VerQueryValueW(longChild.data(), u"\\", &value, &len));

  // wLength 16 covers the header and five key characters with no terminator, so the reader must
  // not scan past those 16 bytes for one.
  std::vector<BYTE> unterminated = {16, 0, 0, 0, 0, 0, 'V', 0, 'S', 0, '_', 0, 'V', 0, 'E', 0};
  EXPECT_FALSE(VerQueryValueW(unterminated.data(), u"\\", &value, &len));
}

}  // namespace
