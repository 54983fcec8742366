// Byte layout of each section kind, checked against offsets worked out by
// hand from the container layout.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xdt_view.h"
#include "xdtc.h"

namespace {

std::vector<uint8_t> MustCompile(const std::string& source, const xdtc::Options& options = {}) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(xdtc::Compile(source, options, &out, &error)) << error;
  return out;
}

TEST(XdtcLayout, EmptySourceIsAHeaderOnly) {
  const auto bytes = MustCompile("# nothing but a comment\n\n");
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 8, 0, 0, 0}));
}

TEST(XdtcLayout, KeyValueTable) {
  const auto bytes = MustCompile(
      "section FeatureSetting table\n"
      "  Staple  = Enable\n"
      "  PDLType = PCL XL 2.1   # comment after the value\n"
      "end\n");
  XdtView v(bytes);
  // Header 8..60, descriptor 60..72 = directory end.
  ASSERT_EQ(bytes.size(), 228u);
  EXPECT_EQ(v.U32(0), 0u);
  EXPECT_EQ(v.U32(4), 72u);
  EXPECT_EQ(v.Fixed(8, 32), "FeatureSetting");
  EXPECT_EQ(v.U32(8 + 32), 0u);   // no item chain
  EXPECT_EQ(v.U32(8 + 36), 4u);   // kind hint: key/value table
  EXPECT_EQ(v.U32(8 + 40), 64u);  // row size
  EXPECT_EQ(v.U32(8 + 44), 0u);
  EXPECT_EQ(v.U32(8 + 48), 72u);  // last header names the directory end
  // Descriptor: one item; default -> zero block at 72; item table at 84.
  EXPECT_EQ(v.U32(60), 1u);
  EXPECT_EQ(v.U32(64), 72u);
  EXPECT_EQ(v.U32(68), 84u);
  EXPECT_TRUE(v.AllZero(72, 12));
  EXPECT_EQ(v.U32(84), 88u);  // entry 0 -> table header
  EXPECT_EQ(v.U32(88), 2u);   // rows
  EXPECT_EQ(v.U32(92), 0u);
  EXPECT_EQ(v.U32(96), 100u);  // first row
  EXPECT_EQ(v.Fixed(100, 32), "Staple");
  EXPECT_EQ(v.Fixed(132, 32), "Enable");
  EXPECT_EQ(v.Fixed(164, 32), "PDLType");
  EXPECT_EQ(v.Fixed(196, 32), "PCL XL 2.1");
}

TEST(XdtcLayout, KeyValueTableWithWideRowsAndNoRows) {
  const auto bytes = MustCompile(
      "section RegistryKeySetting table 32 256\n"
      "  VendorName = \"ZERIDA PALUVEX\"\n"
      "section Empty table\n");
  XdtView v(bytes);
  // Two headers: 8 and 72; directory end 136.
  EXPECT_EQ(v.U32(4), 136u);
  EXPECT_EQ(v.U32(8 + 48), 72u);
  EXPECT_EQ(v.U32(72 + 48), 136u);
  EXPECT_EQ(v.U32(8 + 40), 288u);
  // First section: zero block 136, item table 148, table header 152, row 164.
  EXPECT_EQ(v.U32(60 + 4), 136u);
  EXPECT_EQ(v.U32(60 + 8), 148u);
  EXPECT_EQ(v.U32(148), 152u);
  EXPECT_EQ(v.U32(152), 1u);
  EXPECT_EQ(v.U32(160), 164u);
  EXPECT_EQ(v.Fixed(164, 32), "VendorName");
  EXPECT_EQ(v.Fixed(196, 256), "ZERIDA PALUVEX");
  // Second section starts at 164 + 288 = 452: zero block, table, header.
  EXPECT_EQ(v.U32(124 + 4), 452u);
  EXPECT_EQ(v.U32(124 + 8), 464u);
  EXPECT_EQ(v.U32(464), 468u);
  EXPECT_EQ(v.U32(468), 0u);      // no rows
  EXPECT_EQ(v.U32(468 + 8), 0u);  // and no first row
  EXPECT_EQ(bytes.size(), 480u);
}

TEST(XdtcLayout, ItemListChainTableDefaultAndStrings) {
  const auto bytes = MustCompile(
      "section Trays items\n"
      "  InTray1 = \"Tray 1\"\n"
      "  InTray2 = \"Bac \\u00e9 \\\"x\\\" \\ud83d\\ude00\"\n"
      "  NoText  =\n"
      "  Again   = \"Tray 1\"\n"
      "  default intray2\n"
      "end\n");
  XdtView v(bytes);
  EXPECT_EQ(v.U32(4), 72u);
  EXPECT_EQ(v.U32(8 + 36), 1u);   // kind hint: item list
  EXPECT_EQ(v.U32(8 + 40), 16u);  // item size
  // Item table at 72 (4 entries), items at 88, 104, 120, 136.
  EXPECT_EQ(v.U32(8 + 32), 88u);  // first item
  EXPECT_EQ(v.U32(60), 4u);
  EXPECT_EQ(v.U32(64), 104u);  // default: InTray2, matched ignoring case
  EXPECT_EQ(v.U32(68), 72u);
  const uint32_t items[] = {88, 104, 120, 136};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v.U32(72 + 4 * i), items[i]);
    EXPECT_EQ(v.U32(items[i] + 4), 0u);  // reserved
    EXPECT_EQ(v.U32(items[i] + 12), i < 3 ? items[i + 1] : 0u);
  }
  // Strings after the items, in order of first reference.
  EXPECT_EQ(v.U32(88), 152u);
  EXPECT_EQ(v.Ansi(152), "InTray1");
  EXPECT_EQ(v.U32(88 + 8), 160u);
  EXPECT_EQ(v.Wide(160), u"Tray 1");
  EXPECT_EQ(v.Ansi(v.U32(104)), "InTray2");
  EXPECT_EQ(v.U32(104 + 8) % 2, 0u);  // texts are 2-aligned
  EXPECT_EQ(v.Wide(v.U32(104 + 8)), u"Bac \u00e9 \"x\" \U0001F600");
  EXPECT_EQ(v.Ansi(v.U32(120)), "NoText");
  EXPECT_EQ(v.U32(120 + 8), 0u);  // no text
  EXPECT_EQ(v.U32(136 + 8), 160u);  // the same text is stored once
}

TEST(XdtcLayout, EmptyItemListPointsItsDefaultAtAZeroItem) {
  const auto bytes = MustCompile("section Nothing items\n");
  XdtView v(bytes);
  EXPECT_EQ(v.U32(8 + 32), 0u);
  EXPECT_EQ(v.U32(60), 0u);
  EXPECT_EQ(v.U32(64), 72u);
  EXPECT_EQ(v.U32(68), 0u);
  EXPECT_EQ(bytes.size(), 88u);
  EXPECT_TRUE(v.AllZero(72, 16));
}

TEST(XdtcLayout, RangeRecordFollowsTheDescriptor) {
  const auto bytes = MustCompile(
      "section Copies range\n"
      "  min = -5\n"
      "  max = 0x7fffffff\n"
      "  default = 1\n"
      "section After table\n"
      "  A = B\n");
  XdtView v(bytes);
  // Range section: header 8, descriptor 60, range 72..120; next header 120;
  // directory end 184.
  EXPECT_EQ(v.U32(4), 184u);
  EXPECT_EQ(v.U32(8 + 48), 120u);
  EXPECT_EQ(v.U32(8 + 36), 3u);
  EXPECT_EQ(v.U32(8 + 40), 48u);
  EXPECT_TRUE(v.AllZero(60, 12));  // empty descriptor
  EXPECT_TRUE(v.AllZero(72, 36));  // reserved part of the range
  EXPECT_EQ(v.I32(72 + 36), -5);
  EXPECT_EQ(v.I32(72 + 40), 0x7fffffff);
  EXPECT_EQ(v.I32(72 + 44), 1);
  EXPECT_EQ(v.Fixed(120, 32), "After");
  EXPECT_EQ(v.U32(120 + 48), 184u);
  EXPECT_EQ(v.U32(172 + 4), 184u);  // its data starts at the directory end
}

TEST(XdtcLayout, EditRuleRecordFollowsTheDescriptor) {
  const auto bytes = MustCompile(
      "section Copies editrule\n"
      "  text = characters\n"
      "  length = 1 4\n"
      "  min = 1\n"
      "  default = 1\n"
      "  letters = allow \"\"\n"
      "  digits = free\n"
      "  others = forbid \"-.\"\n"
      "  check = typing\n"
      "  messages = 600 601 602\n"
      "  lengthcheck = on\n"
      "  lengthmessages = 600 610 611\n"
      "end\n"
      "section After table\n"
      "  A = B\n");
  XdtView v(bytes);
  // Header 8, descriptor 60, rule 72: 48 bytes, rules {106, 0}, {0, 0},
  // {107, 2, "-."}, {0, 0} (34 bytes), check and length blocks (40): 122
  // bytes, padded to 124; next header 196, directory end 260.
  EXPECT_EQ(v.U32(8 + 36), 5u);
  EXPECT_EQ(v.U32(8 + 40), 124u);
  EXPECT_EQ(v.U32(8 + 48), 196u);
  EXPECT_TRUE(v.AllZero(60, 12));
  EXPECT_TRUE(v.AllZero(72, 24));
  const int32_t head[] = {101, 1, 4, 1, INT32_MIN, 1};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v.I32(72 + 24 + 4 * k), head[k]) << k;
  const int32_t rules[] = {106, 0, 0, 0, 107, 2};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v.I32(120 + 4 * k), rules[k]) << k;
  EXPECT_EQ(v.U8(144), '-');
  EXPECT_EQ(v.U8(145), '.');
  EXPECT_EQ(v.I32(146), 0);
  EXPECT_EQ(v.I32(150), 0);
  const int32_t blocks[] = {111, 600, 601, 602, 0, 113, 600, 610, 611, 0};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(v.I32(154 + 4 * k), blocks[k]) << k;
  EXPECT_TRUE(v.AllZero(194, 2));
  EXPECT_EQ(v.Fixed(196, 32), "After");
  EXPECT_EQ(v.U32(4), 260u);
}

TEST(XdtcLayout, EditRuleDoubleByteCharactersKeepTheirByteOrder) {
  xdtc::Options options;
  const auto bytes = MustCompile(
      "codepage 932\n"
      "section Name editrule\n"
      "  doublebyte = forbid \"\u3042\u30A2\"\n"  // Hiragana A, Katakana A
      "  others = allow \"\uFF71\"\n"              // half-width Katakana A: one byte
      "end\n");
  XdtView v(bytes);
  // Rules at 120: {0,0}, {0,0}, {106, 1, B1}, {107, 4, 82 A0 83 41}.
  EXPECT_EQ(v.I32(136), 106);
  EXPECT_EQ(v.I32(140), 1);
  EXPECT_EQ(v.U8(144), 0xB1);
  EXPECT_EQ(v.I32(145), 107);
  EXPECT_EQ(v.I32(149), 4);
  const uint8_t codes[] = {0x82, 0xA0, 0x83, 0x41};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(v.U8(153 + k), codes[k]);
}

TEST(XdtcLayout, RecordListWithDeclaredLayout) {
  const auto bytes = MustCompile(
      "layout Rec 44\n"
      "  str      Key   @0\n"
      "  wstr     Text  @8\n"
      "  int32    Value @12\n"
      "  int16    Small @16\n"
      "  uint8    Byte  @18\n"
      "  int8     Neg   @19\n"
      "  char[8]  Dev   @20\n"
      "  wchar[4] W     @28\n"
      "  int32[2] Arr   @ 36\n"
      "end\n"
      "section Recs records Rec\n"
      "  record first\n"
      "    Text  = \"T\"\n"
      "    Key   = K1\n"
      "    Value = -2\n"
      "    Small = -32768\n"
      "    Byte  = 255\n"
      "    Neg   = -128\n"
      "    Dev   = \"1234567\"\n"
      "    W     = \"abc\"\n"
      "    Arr[1] = 0x10\n"
      "  end\n"
      "  record second\n"
      "    Value = 7\n"
      "    Arr   = 1, 2\n"
      "  end\n"
      "  default second\n");
  XdtView v(bytes);
  EXPECT_EQ(v.U32(8 + 32), 0u);  // record lists have no item chain
  EXPECT_EQ(v.U32(8 + 36), 2u);
  EXPECT_EQ(v.U32(8 + 40), 44u);
  // Item table 72 (2 entries), records at 80 and 124, strings from 168.
  EXPECT_EQ(v.U32(60), 2u);
  EXPECT_EQ(v.U32(64), 124u);
  EXPECT_EQ(v.U32(68), 72u);
  EXPECT_EQ(v.U32(72), 80u);
  EXPECT_EQ(v.U32(76), 124u);
  // Strings are placed in field order, whatever the order of the lines.
  EXPECT_EQ(v.U32(80), 168u);
  EXPECT_EQ(v.Ansi(168), "K1");
  EXPECT_EQ(v.U32(88), 172u);
  EXPECT_EQ(v.Wide(172), u"T");
  EXPECT_EQ(v.U32(84), 0u);  // unnamed bytes stay zero
  EXPECT_EQ(v.I32(92), -2);
  EXPECT_EQ(v.I16(96), -32768);
  EXPECT_EQ(v.U8(98), 255);
  EXPECT_EQ(v.U8(99), 0x80);
  EXPECT_EQ(v.Fixed(100, 8), "1234567");
  EXPECT_EQ(v.Wide(108), u"abc");
  EXPECT_EQ(v.I32(116), 0);
  EXPECT_EQ(v.I32(120), 16);
  // The second record: only Value and Arr set.
  EXPECT_TRUE(v.AllZero(124, 12));
  EXPECT_EQ(v.I32(136), 7);
  EXPECT_TRUE(v.AllZero(140, 20));
  EXPECT_EQ(v.I32(160), 1);
  EXPECT_EQ(v.I32(164), 2);
  EXPECT_EQ(bytes.size(), 176u);
}

TEST(XdtcLayout, RecordListDefaultsToItsFirstRecord) {
  const auto bytes = MustCompile(
      "layout R 8\n  int32 V @0\n"
      "section A records R\n  record\n    V = 1\n  end\n  record\n    V = 2\n  end\n"
      "section B records R\n");
  XdtView v(bytes);
  EXPECT_EQ(v.U32(60 + 4), v.U32(v.U32(60 + 8)));  // default = entry 0
  // An empty list: no table, the default is a zero record.
  EXPECT_EQ(v.U32(124), 0u);
  EXPECT_EQ(v.U32(124 + 8), 0u);
  const uint32_t def = v.U32(124 + 4);
  EXPECT_NE(def, 0u);
  EXPECT_TRUE(v.AllZero(def, 8));
}

TEST(XdtcLayout, MachineInfoPairsBlocks) {
  xdtc::Options options;
  options.include_dirs.push_back(TAVLIN_SOURCE_DIR "/data");
  const auto bytes = MustCompile(
      "include \"layouts.xdts\"\n"
      "section MachineInfo records MachineInfo\n"
      "  record a\n"
      "    Name = ZT7210\n"
      "    Entries\n"
      "      PrintRate     = 45\n"
      "      PrintRateUnit = PPM\n"
      "    end\n"
      "  end\n"
      "  record b\n"
      "    Name = Other\n"
      "    Entries\n"
      "    end\n"
      "  end\n",
      options);
  XdtView v(bytes);
  EXPECT_EQ(v.U32(8 + 40), 24u);
  // Item table 72, records 80 and 104, the first record's entries at 128.
  EXPECT_EQ(v.U32(72), 80u);
  EXPECT_EQ(v.U32(76), 104u);
  EXPECT_EQ(v.Fixed(80, 16), "ZT7210");
  EXPECT_EQ(v.U32(96), 2u);
  EXPECT_EQ(v.U32(100), 128u);
  EXPECT_EQ(v.Fixed(128, 16), "PrintRate");
  EXPECT_EQ(v.Fixed(144, 16), "45");
  EXPECT_EQ(v.Fixed(160, 16), "PrintRateUnit");
  EXPECT_EQ(v.Fixed(176, 16), "PPM");
  EXPECT_EQ(v.Fixed(104, 16), "Other");
  EXPECT_EQ(v.U32(120), 0u);
  EXPECT_EQ(v.U32(124), 0u);
  EXPECT_EQ(bytes.size(), 192u);
}

TEST(XdtcLayout, StringsAreSharedAcrossSectionsButNotAcrossKinds) {
  const auto bytes = MustCompile(
      "layout R 16\n  str Key @0\n  wstr Text @8\n"
      "section A items\n  A4 = \"A4\"\n"
      "section B records R\n  record\n    Key = A4\n    Text = \"A4\"\n  end\n");
  XdtView v(bytes);
  const uint32_t item = v.U32(8 + 32);
  const uint32_t record = v.U32(v.U32(72 + 52 + 8));
  EXPECT_EQ(v.U32(item), v.U32(record));
  EXPECT_EQ(v.U32(item + 8), v.U32(record + 8));
  EXPECT_NE(v.U32(item), v.U32(item + 8));
}

TEST(XdtcLayout, LimitsAreInclusive) {
  // 290 bytes of ANSI, 290 units of text, 31 characters of section name,
  // width - 1 characters in a fixed field.
  const std::string s290(290, 'x');
  const std::string name31(31, 'N');
  const auto bytes = MustCompile("section " + name31 + " items\n  " + s290 + " = \"" + s290 + "\"\n" +
                                 "section T table\n  " + std::string(31, 'k') + " = " + std::string(31, 'v') + "\n");
  XdtView v(bytes);
  EXPECT_EQ(v.Fixed(8, 32), name31);
  const uint32_t item = v.U32(8 + 32);
  EXPECT_EQ(v.Ansi(v.U32(item)), s290);
  EXPECT_EQ(v.Wide(v.U32(item + 8)).size(), 290u);
}

TEST(XdtcLayout, CodePage932) {
  const auto bytes = MustCompile(
      "codepage 932\n"
      "layout R 8\n  str Key @0\n  char[4] Dev @4\n"
      "section \"\\u7528\\u7d19\" records R\n"   // section name in Shift-JIS too
      "  record\n    Key = \"\\u65e5\\u672c\xef\xbd\xb1\"\n    Dev = \"A\xe3\x81\x82\"\n  end\n");
  XdtView v(bytes);
  EXPECT_EQ(v.Fixed(8, 32), "\x97\x70\x8e\x86");
  const uint32_t rec = v.U32(v.U32(60 + 8));
  EXPECT_EQ(v.Ansi(v.U32(rec)), "\x93\xfa\x96\x7b\xb1");  // two double-byte characters and a half-width kana
  EXPECT_EQ(v.Fixed(rec + 4, 4), "A\x82\xa0");
}

TEST(XdtcLayout, CodePage1252ByDefault) {
  const auto bytes = MustCompile("section S table\n  K = \"caf\\u00e9 \\u20ac\"\n");
  XdtView v(bytes);
  const uint32_t table_header = v.U32(v.U32(60 + 8));
  EXPECT_EQ(v.Fixed(v.U32(table_header + 8) + 32, 32), "caf\xe9 \x80");
}

TEST(XdtcLayout, ByteOrderMarkAndCarriageReturnsAreIgnored) {
  const auto a = MustCompile("\xef\xbb\xbfsection S table\r\n  K = V\r\n");
  const auto b = MustCompile("section S table\n  K = V\n");
  EXPECT_EQ(a, b);
}

}  // namespace
