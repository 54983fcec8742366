// What the compiler writes: the container's header and order, string tables,
// inline data, files, icons, includes and languages.
#include <gtest/gtest.h>

#include "container_view.h"
#include "resc.h"
#include "test_files.h"

namespace {

using namespace resc_test;
using namespace standin_res;

std::vector<uint8_t> CompileOk(const std::string& source, const resc::Options& options = {},
                               std::vector<std::string>* deps = nullptr) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(resc::Compile(source, options, &out, &error, deps)) << error;
  return out;
}

TEST(RescContainer, HeaderAndSortedEntries) {
  const auto bytes = CompileOk(
      "data 259 2\n u8 2\nend\n"
      "data 259 1\n u8 1\nend\n"
      "data \"GlyphSet\" 1\n u8 3\nend\n"
      "data \"Zeta\" \"name\"\n u8 4\nend\n"
      "data \"glyphset\" \"NAME\"\n u8 5\nend\n"
      "language 0x0411\n"
      "data 259 1\n u8 6 7 8\nend\n");
  ASSERT_GE(bytes.size(), kResHeaderSize);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TRES");
  EXPECT_EQ(U16(bytes, 4), kResVersion);
  EXPECT_EQ(U16(bytes, 6), kResHeaderSize);
  EXPECT_EQ(U32(bytes, kResHdrCount), 6u);
  EXPECT_EQ(U16(bytes, kResHdrEntrySize), kResEntrySize);
  EXPECT_EQ(U32(bytes, kResHdrEntries), kResHeaderSize);
  EXPECT_EQ(U32(bytes, kResHdrTotalSize), bytes.size());
  // Names are upper-cased and stored once: "GLYPHSET", "NAME", "ZETA".
  EXPECT_EQ(U32(bytes, kResHdrNamesSize), 2u * (9 + 5 + 5));

  const auto entries = Entries(bytes);
  struct Want {
    const char *type, *name;
    uint16_t language;
    std::vector<uint8_t> data;
  };
  const Want want[] = {{"GLYPHSET", "NAME", 0, {5}}, {"GLYPHSET", "1", 0, {3}}, {"ZETA", "NAME", 0, {4}},
                       {"259", "1", 0, {1}},         {"259", "1", 0x411, {6, 7, 8}}, {"259", "2", 0, {2}}};
  ASSERT_EQ(entries.size(), std::size(want));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].type, want[i].type);
    EXPECT_EQ(entries[i].name, want[i].name);
    EXPECT_EQ(entries[i].language, want[i].language);
    EXPECT_EQ(entries[i].data, want[i].data);
    EXPECT_EQ(entries[i].offset % kResDataAlign, 0u);
  }
}

TEST(RescContainer, EmptySourceIsAnEmptyDirectory) {
  const auto bytes = CompileOk("# nothing\n\n");
  EXPECT_EQ(bytes.size(), kResHeaderSize);
  EXPECT_EQ(U32(bytes, kResHdrCount), 0u);
}

TEST(RescContainer, StringTablesAreBlocksOfSixteenCountedStrings) {
  const auto bytes = CompileOk(
      "language 1041\n"
      "strings\n"
      "  15 \"Z\"\n"
      "  0 \"A\\n\\\"q\\\"\\u00e9\"\n"
      "  16 \"\"\n"
      "  9002 \"ﾀﾞｲｱﾛｸﾞ\"  # UTF-8 source\n"
      "end\n"
      "language 1033\n"
      "strings\n  9002 \"InstalledMemory\"\nend\n");
  const auto entries = Entries(bytes);
  ASSERT_EQ(entries.size(), 4u);
  // Block n holds ids 16(n-1) to 16n-1.
  EXPECT_EQ(entries[0].name, "1");
  EXPECT_EQ(entries[1].name, "2");
  EXPECT_EQ(entries[2].name, "563");
  EXPECT_EQ(entries[3].name, "563");
  EXPECT_EQ(entries[2].language, 1033);
  EXPECT_EQ(entries[3].language, 1041);
  for (const auto& e : entries) EXPECT_EQ(e.type, "6");

  std::vector<uint8_t> block1 = {6, 0};
  auto a = Utf16Bytes(u"A\n\"q\"\u00e9");
  block1.insert(block1.end(), a.begin(), a.end());
  for (int i = 1; i < 15; ++i) block1.insert(block1.end(), {0, 0});
  block1.insert(block1.end(), {1, 0, 'Z', 0});
  EXPECT_EQ(entries[0].data, block1);
  EXPECT_EQ(entries[1].data, std::vector<uint8_t>(32, 0));  // id 16 is empty like the absent ones

  std::vector<uint8_t> jp(2 * 10, 0);  // 9002 is index 10 of its block
  jp.insert(jp.end(), {7, 0});
  auto t = Utf16Bytes(u"\uFF80\uFF9E\uFF72\uFF71\uFF9B\uFF78\uFF9E");
  jp.insert(jp.end(), t.begin(), t.end());
  jp.resize(jp.size() + 2 * 5, 0);
  EXPECT_EQ(entries[3].data, jp);
}

TEST(RescContainer, InlineDataDirectives) {
  const auto bytes = CompileOk(
      "data 258 1\n"
      "  u8 1 0xff\n"
      "  u16 0x1234\n"
      "  i16 -2\n"
      "  u32 60\n"
      "  i8 -128\n"
      "  align 4\n"
      "  ascii \"Ab\"\n"
      "  utf16 \"\\u3042\"\n"
      "  zeros 3\n"
      "end\n");
  const auto entries = Entries(bytes);
  ASSERT_EQ(entries.size(), 1u);
  const std::vector<uint8_t> want = {1, 0xff, 0x34, 0x12, 0xfe, 0xff, 60, 0, 0, 0, 0x80, 0,
                                     'A', 'b', 0x42, 0x30, 0, 0, 0};
  EXPECT_EQ(entries[0].data, want);
}

TEST(RescContainer, FilesIncludesAndDependencies) {
  TempDir dir;
  const std::string blob("\x00\x01\x02\xff", 4);
  const std::string bin = dir.Write("more/glyphs.bin", blob);
  const std::string inc = dir.Write("sub/part.rsrc",
                                    "language 0x0409\n"
                                    "file \"GLYPHSET\" 1 \"../more/glyphs.bin\"\n");
  const std::string top = dir.Write("top.rsrc",
                                    "include \"sub/part.rsrc\"\n"
                                    "include \"sub/part.rsrc\"   # read once\n"
                                    "include \"more/../sub/part.rsrc\"  # the same file\n"
                                    "file 10 7 \"glyphs.bin\"     # found through -I\n"
                                    "data 10 8\n  file \"glyphs.bin\"\n  u8 9\nend\n");
  resc::Options options;
  options.include_dirs = {dir.path() + "/more"};
  std::vector<uint8_t> out;
  std::string error;
  std::vector<std::string> deps;
  ASSERT_TRUE(resc::CompileFile(top, options, &out, &error, &deps)) << error;
  const auto entries = Entries(out);
  ASSERT_EQ(entries.size(), 3u);
  const std::vector<uint8_t> raw(blob.begin(), blob.end());
  EXPECT_EQ(entries[0].type, "GLYPHSET");
  EXPECT_EQ(entries[0].language, 0x0409);  // the include's own language
  EXPECT_EQ(entries[0].data, raw);
  EXPECT_EQ(entries[1].type, "10");
  EXPECT_EQ(entries[1].language, 0);  // the includer's language is untouched
  EXPECT_EQ(entries[1].data, raw);
  auto with9 = raw;
  with9.push_back(9);
  EXPECT_EQ(entries[2].data, with9);
  const std::vector<std::string> want_deps = {top, inc, dir.path() + "/sub/../more/glyphs.bin",
                                              dir.path() + "/more/../sub/part.rsrc", dir.path() + "/more/glyphs.bin"};
  EXPECT_EQ(deps, want_deps);
  (void)bin;
}

TEST(RescContainer, IconGroupsNameTheirImages) {
  TempDir dir;
  // An icon file with two images of 5 and 3 bytes.
  std::vector<uint8_t> ico = {0, 0, 1, 0, 2, 0};
  auto entry = [&](uint8_t w, uint16_t bits, uint32_t size, uint32_t offset) {
    ico.insert(ico.end(), {w, w, 0, 0, 1, 0, uint8_t(bits), 0});
    for (uint32_t v : {size, offset})
      for (int i = 0; i < 4; ++i) ico.push_back(uint8_t(v >> (8 * i)));
  };
  entry(16, 4, 5, 38);
  entry(32, 8, 3, 43);
  ico.insert(ico.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  dir.Write("list.ico", ico);
  resc::Options options;
  options.include_dirs = {dir.path()};
  const auto bytes = CompileOk("icon 473 \"list.ico\"\nicon 474 \"list.ico\"\n", options);
  const auto entries = Entries(bytes);
  ASSERT_EQ(entries.size(), 6u);  // four images, two groups
  EXPECT_EQ(entries[0].type, "3");
  EXPECT_EQ(entries[0].name, "1");
  EXPECT_EQ(entries[0].data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(entries[1].name, "2");
  EXPECT_EQ(entries[1].data, (std::vector<uint8_t>{6, 7, 8}));
  EXPECT_EQ(entries[3].name, "4");
  EXPECT_EQ(entries[4].type, "14");
  EXPECT_EQ(entries[4].name, "473");
  const std::vector<uint8_t> group = {0, 0, 1, 0, 2, 0,                           //
                                      16, 16, 0, 0, 1, 0, 4, 0, 5, 0, 0, 0, 1, 0,  //
                                      32, 32, 0, 0, 1, 0, 8, 0, 3, 0, 0, 0, 2, 0};
  EXPECT_EQ(entries[4].data, group);
  EXPECT_EQ(entries[5].data[6 + 12], 3);  // the second group names images 3 and 4
  EXPECT_EQ(entries[5].data[6 + 14 + 12], 4);
}

// Dialog templates in both forms, byte for byte: header, empty menu and
// class, caption, font, then each control on a 4-byte boundary.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes& u8(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  Bytes& u16(uint16_t x) { return u8(uint8_t(x)).u8(uint8_t(x >> 8)); }
  Bytes& u32(uint32_t x) { return u16(uint16_t(x)).u16(uint16_t(x >> 16)); }
  Bytes& text(const std::u16string& s) {
    for (char16_t c : s) u16(c);
    return u16(0);
  }
  Bytes& align4() {
    while (v.size() % 4) v.push_back(0);
    return *this;
  }
};

TEST(RescDialog, ClassicAndExtendedForms) {
  const std::string body =
      "  caption \"Caf\u00e9\"\n"
      "  style WS_POPUP WS_CAPTION 0x4\n"
      "  style DS_MODALFRAME\n"
      "  exstyle WS_EX_CONTROLPARENT\n"
      "  control 1015 Button \"\" 7 -2 20 20 BS_OWNERDRAW WS_CHILD WS_VISIBLE\n"
      "  control -1 edit \"Hint\" 30 196 239 28 ES_MULTILINE ES_READONLY 0x50000000 exstyle WS_EX_CLIENTEDGE\n"
      "  control 7 \"msctls_updown32\" 473 1 2 3 4\n"
      "  control 8 0x82 \"\" 1 2 3 4\n"
      "end\n";
  const auto bytes = CompileOk("language 0x411\ndialog 100 1 -2 276 230\n  font 8 \"Arial\"\n" + body +
                               "dialogex \"FIX\" 0 0 50 40\n  font 9 \"IPAPGothic\" 700 1 128\n" + body);
  const auto entries = Entries(bytes);
  ASSERT_EQ(entries.size(), 2u);
  const uint32_t style = 0x80000000 | 0x00C00000 | 0x4 | 0x80 | 0x40;  // WS_POPUP WS_CAPTION 4 DS_MODALFRAME DS_SETFONT
  const uint32_t ownerDrawn = 0xB | 0x40000000 | 0x10000000;
  const uint32_t edit = 0x4 | 0x800 | 0x50000000;
  Bytes classic;
  classic.u32(style).u32(0x10000).u16(4).u16(1).u16(uint16_t(-2)).u16(276).u16(230).u16(0).u16(0).text(u"Caf\u00e9");
  classic.u16(8).text(u"Arial");
  classic.align4().u32(ownerDrawn).u32(0).u16(7).u16(uint16_t(-2)).u16(20).u16(20).u16(1015).u16(0xFFFF).u16(0x80);
  classic.text(u"").u16(0);
  classic.align4().u32(edit).u32(0x200).u16(30).u16(196).u16(239).u16(28).u16(0xFFFF).u16(0xFFFF).u16(0x81);
  classic.text(u"Hint").u16(0);
  classic.align4().u32(0).u32(0).u16(1).u16(2).u16(3).u16(4).u16(7).text(u"msctls_updown32").u16(0xFFFF).u16(473);
  classic.u16(0);
  classic.align4().u32(0).u32(0).u16(1).u16(2).u16(3).u16(4).u16(8).u16(0xFFFF).u16(0x82).text(u"").u16(0);
  EXPECT_EQ(entries[1].type, "5");
  EXPECT_EQ(entries[1].name, "100");
  EXPECT_EQ(entries[1].language, 0x411);
  EXPECT_EQ(entries[1].data, classic.v);

  Bytes ex;
  ex.u16(1).u16(0xFFFF).u32(0).u32(0x10000).u32(style).u16(4).u16(0).u16(0).u16(50).u16(40).u16(0).u16(0);
  ex.text(u"Caf\u00e9").u16(9).u16(700).u8(1).u8(128).text(u"IPAPGothic");
  ex.align4().u32(0).u32(0).u32(ownerDrawn).u16(7).u16(uint16_t(-2)).u16(20).u16(20).u32(1015).u16(0xFFFF).u16(0x80);
  ex.text(u"").u16(0);
  ex.align4().u32(0).u32(0x200).u32(edit).u16(30).u16(196).u16(239).u16(28).u32(0xFFFFFFFF).u16(0xFFFF).u16(0x81);
  ex.text(u"Hint").u16(0);
  ex.align4().u32(0).u32(0).u32(0).u16(1).u16(2).u16(3).u16(4).u32(7).text(u"msctls_updown32").u16(0xFFFF).u16(473);
  ex.u16(0);
  ex.align4().u32(0).u32(0).u32(0).u16(1).u16(2).u16(3).u16(4).u32(8).u16(0xFFFF).u16(0x82).text(u"").u16(0);
  EXPECT_EQ(entries[0].name, "FIX");
  EXPECT_EQ(entries[0].data, ex.v);
}

// Without a font line the template has no font fields and no DS_SETFONT.
TEST(RescDialog, TemplateWithoutFontOrControls) {
  const auto entries = Entries(CompileOk("dialog 3 0 0 10 10\nend\n"));
  ASSERT_EQ(entries.size(), 1u);
  Bytes want;
  want.u32(0).u32(0).u16(0).u16(0).u16(0).u16(10).u16(10).u16(0).u16(0).u16(0);
  EXPECT_EQ(entries[0].data, want.v);
}

}  // namespace
