// Text in job files: the sample text jobs print streams that the PCL XL
// decoder accepts, with font headers, characters and Text operators; small
// jobs give the decoded listings kept in golden/ (TAVLIN_UPDATE_GOLDEN=1
// writes them anew).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "tavlin_run.h"
#include "testing/standin_fixture.h"
#include "testing/tiny_face.h"
#include "testing/xl_decoder.h"
#include "win/wingdi.h"

namespace {

class TavlinPrintTextTest : public StandinTest {
 protected:
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }

  // Prints the job and decodes its PCL XL stream.
  std::vector<XlDecOp> Print(const std::string &jobPath) { return PrintAndDecode(HomeDir(), jobPath); }

  // A job of one A4 page at 600 dpi with these calls and DEVMODE fields.
  std::string Job(const std::string &calls, const std::string &devmode = "") {
    const std::string path = HomeDir() + "/job.json";
    std::ofstream(path) << "{\"devmode\": {\"dmPaperSize\": 9, \"dmPrintQuality\": 600, \"dmYResolution\": 600" +
                               devmode + "}, \"pages\": [{\"calls\": [" + calls + "]}]}";
    return path;
  }
};

TEST_F(TavlinPrintTextTest, SampleTextJobsPrintFontsCharactersAndText) {
  const std::string examples = std::string(TAVLIN_SOURCE_DIR) + "/examples/";
  std::vector<XlDecOp> text = Print(examples + "text.json");
  EXPECT_EQ(1u, Count(text, "BeginPage"));
  EXPECT_GE(Count(text, "Text"), 9u);
  EXPECT_GE(Count(text, "BeginFontHeader"), 3u);
  EXPECT_GE(Count(text, "ReadChar"), 40u);
  EXPECT_GE(Count(text, "SetCharAngle"), 1u);

  std::vector<XlDecOp> device = Print(examples + "device_font.json");
  EXPECT_EQ(2u, Count(device, "Text"));
  EXPECT_EQ(0u, Count(device, "BeginFontHeader"));

  std::vector<XlDecOp> japanese = Print(examples + "japanese.json");
  EXPECT_EQ(2u, Count(japanese, "Text"));
  EXPECT_GE(Count(japanese, "ReadChar"), 13u);
}

TEST_F(TavlinPrintTextTest, SmallTextJobsGiveTheirGoldenListings) {
  struct Case {
    const char *name;
    const char *calls;
    const char *devmode;
  } cases[] = {
      {"text_outline_font", R"({"call": "text", "at": [100, 100], "string": "Hi", "face": "Liberation Sans", "height": -100})", ""},
      {"text_device_font", R"({"call": "text", "at": [100, 100], "string": "Hi", "face": "Arial", "height": -100})", ""},
      {"text_30_degrees", R"({"call": "text", "at": [100, 400], "string": "Hi", "face": "Liberation Sans", "height": -100, "angle": 300})", ""},
      {"text_90_degrees", R"({"call": "text", "at": [100, 400], "string": "Hi", "face": "Liberation Sans", "height": -100, "angle": 900})", ""},
      {"text_bold_simulation", R"({"call": "text", "at": [100, 100], "string": "Hi", "face": "IPAGothic", "height": -100, "weight": 700})", ""},
      {"text_spacing", R"({"call": "text", "at": [100, 100], "string": "Hi!", "face": "Liberation Sans", "height": -100, "spacing": [120, 80, 60]})", ""},
      {"text_japanese", R"({"call": "text", "at": [100, 100], "string": "日本", "face": "IPAGothic", "height": -100, "charset": "SHIFTJIS_CHARSET"})", ""},
  };
  const bool update = getenv("TAVLIN_UPDATE_GOLDEN") != nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<XlDecOp> ops = Print(Job(c.calls, c.devmode));
    std::string listing;
    for (const std::string &line : PageListing(ops)) listing += line + "\n";
    const std::string golden = std::string(TAVLIN_SOURCE_DIR) + "/tools/tavlin/tests/golden/" + c.name + ".txt";
    if (update) std::ofstream(golden, std::ios::binary) << listing;
    EXPECT_EQ(ReadAll(golden), listing);
  }
}

// Bitmap download chosen through the settings record: the font header is a
// bitmap font's and every character is a bitmap glyph.
TEST_F(TavlinPrintTextTest, BitmapDownloadFromTheSettings) {
  const std::string path = HomeDir() + "/bitmap.json";
  std::ofstream(path) << R"({"devmode": {"dmPaperSize": 9, "dmPrintQuality": 600, "dmYResolution": 600},
    "oemdev": {"nFontDownLoad": 2},
    "pages": [{"calls": [{"call": "text", "at": [100, 100], "string": "Hi", "face": "Liberation Sans", "height": -100}]}]})";
  std::vector<XlDecOp> ops = Print(path);
  size_t chars = 0;
  bool headerSeen = false;
  for (const XlDecOp &op : ops) {
    if (op.Name() == "ReadFontHeader" && !headerSeen) {
      headerSeen = true;
      ASSERT_GE(op.data.size(), 8u);
      EXPECT_EQ(op.data[4], 0xFE);  // bitmap scaling
    }
    if (op.Name() == "ReadChar") {
      ++chars;
      ASSERT_GE(op.data.size(), 10u);
      EXPECT_EQ(op.data[0], 0);  // format 0: a bitmap glyph
    }
  }
  EXPECT_TRUE(headerSeen);
  EXPECT_EQ(chars, 2u);
  EXPECT_EQ(Count(ops, "Text"), 1u);
}

// Underline and strike-out reach the driver with the text: each is a filled
// bar across the string, the strike-out's above the baseline (the text is
// placed by its baseline), the underline's below it.
TEST_F(TavlinPrintTextTest, StrikeoutAndUnderlineDrawTheirBars) {
  const auto bars = [&](const char *style) {
    const std::string path = HomeDir() + "/lines.json";
    std::ofstream(path) << R"({"devmode": {"dmPaperSize": 9, "dmPrintQuality": 600, "dmYResolution": 600},
      "pages": [{"calls": [{"call": "text", "at": [100, 400], "string": "Struck", "face": "Liberation Sans",
                            "height": -100, "align": ["TA_LEFT", "TA_BASELINE"])"
                        << style << "}]}]}";
    std::vector<int64_t> tops;
    for (const XlDecOp &op : Print(path))
      if (op.Name() == "Rectangle") tops.push_back(op.Find("BoundingBox")->value.values.at(1));
    return tops;
  };
  EXPECT_TRUE(bars("").empty());
  const std::vector<int64_t> strike = bars(R"(, "strikeout": true)"), under = bars(R"(, "underline": true)");
  const std::vector<int64_t> both = bars(R"(, "strikeout": true, "underline": true)");
  ASSERT_EQ(1u, strike.size());
  ASSERT_EQ(1u, under.size());
  EXPECT_LT(strike[0], 400);
  EXPECT_GE(under[0], 400);
  EXPECT_EQ((std::vector<int64_t>{under[0], strike[0]}), both);
}

// A page starts with no current font on the printer: each page's first text
// sets its font again, even the font the page before ended with, for device
// and downloaded fonts, on plain pages and on n-up sheets (the decoder's
// protocol checks reject a Text with no font set in its page).
TEST_F(TavlinPrintTextTest, EveryPageSetsItsFontAgain) {
  struct Case {
    const char *name;
    const char *face;
    const char *oemdev;
    size_t sheets;
  } cases[] = {
      {"device font", "Arial", "", 3},
      {"downloaded font", "Liberation Sans", "", 3},
      {"device font two-up", "Arial", R"(, "oemdev": {"bNup": 1, "nNup": 1})", 2},
      {"downloaded font two-up", "Liberation Sans", R"(, "oemdev": {"bNup": 1, "nNup": 1})", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string(R"({"call": "text", "at": [300, 300], "string": "Same font", "face": ")") +
                             c.face + R"(", "height": -120})";
    const std::string page = R"({"calls": [)" + text + "]}";
    const std::string path = HomeDir() + "/pages.json";
    std::ofstream(path) << R"({"devmode": {"dmPaperSize": 9, "dmPrintQuality": 600, "dmYResolution": 600})" +
                               std::string(c.oemdev) + R"(, "pages": [)" + page + "," + page + "," + page + "]}";
    std::vector<XlDecOp> ops = Print(path);
    EXPECT_EQ(Count(ops, "BeginPage"), c.sheets);
    EXPECT_EQ(Count(ops, "Text"), 3u);
    EXPECT_GE(Count(ops, "SetFont"), c.sheets);
  }
}

// A vertical face's ideographs go to the printer standing upright in a line
// drawn downwards: the ideograph "one" is a wide, low bitmap character; the
// same face without "@" sends it turned with the line, narrow and tall.
TEST_F(TavlinPrintTextTest, VerticalFacesSendUprightIdeographs) {
  auto height = [&](const char *face) {
    const std::string path = HomeDir() + "/vertical.json";
    std::ofstream(path) << R"({"devmode": {"dmPaperSize": 9, "dmPrintQuality": 600, "dmYResolution": 600},
      "oemdev": {"nFontDownLoad": 2}, "pages": [{"calls": [{"call": "text", "at": [300, 300], "string": "一",
      "face": ")" << face << R"(", "height": -200, "charset": "SHIFTJIS_CHARSET", "angle": 2700}]}]})";
    int rows = 0;
    for (const XlDecOp &op : Print(path))
      if (op.Name() == "ReadChar" && op.data.size() >= 10) rows = op.data[8] << 8 | op.data[9];
    return rows;
  };
  const int turned = height("IPAGothic"), upright = height("@IPAGothic");
  EXPECT_GT(turned, 100);
  EXPECT_GT(upright, 0);
  EXPECT_LT(3 * upright, turned);
}

// A face the printer holds prints in that face when an application asks for
// it by name: SetFont names the printer's font of the asked weight and
// slant, nothing is downloaded and the text advances by the printer font's
// widths (Courier's 0.6 em). A name with a TrueType family of its own keeps
// the TrueType path (Arial goes through the substitution table).
TEST_F(TavlinPrintTextTest, PrinterFacesPrintInThemselves) {
  struct Case {
    const char *face;
    const char *style;
    const char *font;
  } cases[] = {
      {"Times", "", "Times        Rmn"},           {"Univers", "", "Univers       Md"},
      {"Palatino", "", "Palatino     Rmn"},        {"CG Times", R"(, "weight": 700)", "CG Times      Bd"},
      {"Letter Gothic", "", "LetterGothic    "}, {"garamond", R"(, "italic": true)", "Garamond    Krsv"},
      {"Courier", R"(, "weight": 700, "italic": true)", "Courier     BdIt"},
      {"Arial", "", "Arial           "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.face);
    std::vector<XlDecOp> ops = Print(Job(std::string(R"({"call": "text", "at": [100, 100], "string": "iW", "face": ")") +
                                         c.face + R"(", "height": -100)" + c.style + "}"));
    std::vector<std::string> fonts;
    for (const std::string &line : XlListingLines(ops))
      if (line.rfind("SetFont ", 0) == 0) fonts.push_back(line.substr(line.find('"') + 1, 16));
    EXPECT_EQ(fonts, std::vector<std::string>{c.font});
    EXPECT_EQ(Count(ops, "BeginFontHeader"), 0u);
    EXPECT_EQ(Count(ops, "Text"), 1u);
  }
  std::vector<XlDecOp> courier =
      Print(Job(R"({"call": "text", "at": [100, 100], "string": "iW", "face": "Courier", "height": -100})"));
  EXPECT_EQ(AttrValues(courier, "Text", "XSpacingData"), std::vector<int64_t>{60});
}

// The font table that the first job reads from the font files is kept in the
// state folder and taken from there by the next job: the same job prints the
// same; a damaged file is read as none and written again; a face added to a
// font folder is found by the next job, which does not take the kept table.
TEST_F(TavlinPrintTextTest, TheKeptFontTableFollowsTheInstalledFonts) {
  namespace fs = std::filesystem;
  const char *base = getenv("FONTCONFIG_FILE");
  ASSERT_TRUE(base && *base);
  const std::string saved = base;
  const std::string fonts = HomeDir() + "/fonts", conf = HomeDir() + "/fonts.conf";
  fs::create_directory(fonts);
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <include>" << saved << "</include>\n  <dir>" << fonts
                      << "</dir>\n  <cachedir>" << HomeDir() << "/fontconfig-cache</cachedir>\n</fontconfig>\n";
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  struct Restore {
    std::string value;
    ~Restore() { setenv("FONTCONFIG_FILE", value.c_str(), 1); }
  } restore{saved};

  const std::string job = Job(R"({"call": "text", "at": [100, 100], "string": "Hi", "face": "Probe Sans", "height": -100})");
  auto fontNames = [&] {
    std::vector<std::string> names;
    for (const std::string &line : PageListing(Print(job)))
      if (line.rfind("BeginFontHeader", 0) == 0) names.push_back(line.substr(0, line.find(" FontFormat")));
    return names;
  };
  auto keptFiles = [&] {
    std::vector<std::string> files;
    if (fs::is_directory(HomeDir() + "/cache"))
      for (const fs::directory_entry &e : fs::directory_iterator(HomeDir() + "/cache")) files.push_back(e.path());
    return files;
  };

  // Not installed: the text goes in another font.
  const std::vector<std::string> first = fontNames();
  for (const std::string &name : first) EXPECT_EQ(name.find("Probe Sans"), std::string::npos) << name;
  const std::vector<std::string> kept = keptFiles();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(fs::status(kept[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fontNames(), first);

  for (const char *damage : {"", "TVFONTS2", "TVFONTS2\xff\xff\xff\xff garbage"}) {
    SCOPED_TRACE(testing::Message() << "kept file: '" << damage << "'");
    std::ofstream(kept[0], std::ios::binary | std::ios::trunc) << damage;
    EXPECT_EQ(fontNames(), first);
    EXPECT_GT(fs::file_size(kept[0]), 64u);  // written again
  }

  // Damage to a whole kept file: cut, grown, from another environment (its
  // first text changed), a count that claims more than the file holds. Each
  // is read as none: the text prints as before and the file written again is
  // the one the fonts gave the first time, byte for byte.
  auto readKept = [&] {
    std::ifstream in(kept[0], std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string whole = readKept();
  ASSERT_GT(whole.size(), 20u);
  uint32_t environmentSize = 0;
  memcpy(&environmentSize, whole.data() + 8, 4);
  ASSERT_LT(12u + environmentSize + 4, whole.size());
  std::string foreign = whole, countTooLarge = whole;
  foreign[12] = char(foreign[12] ^ 0x20);
  memset(countTooLarge.data() + 12 + environmentSize, 0xFF, 4);
  const std::pair<const char *, std::string> damages[] = {
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"one byte more", whole + "x"},
      {"another environment", foreign},
      {"count too large", countTooLarge},
  };
  for (const auto &[name, bytes] : damages) {
    SCOPED_TRACE(name);
    std::ofstream(kept[0], std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(fontNames(), first);
    EXPECT_TRUE(readKept() == whole);
  }
  // A text job in several faces prints the same from the kept table as from
  // one read from the font files.
  const std::string examples = std::string(TAVLIN_SOURCE_DIR) + "/examples/";
  const std::vector<std::string> fromKept = PageListing(Print(examples + "text.json"));
  fs::remove(kept[0]);
  EXPECT_EQ(PageListing(Print(examples + "text.json")), fromKept);
  EXPECT_TRUE(readKept() == whole);

  const std::vector<uint8_t> face = TinyFace("Probe Sans", u"HiW", FS_LATIN1);
  std::ofstream(fonts + "/probe.ttf", std::ios::binary)
      .write(reinterpret_cast<const char *>(face.data()), std::streamsize(face.size()));
  const std::vector<std::string> added = fontNames();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_NE(added[0].find("Probe Sans"), std::string::npos) << added[0];
  EXPECT_EQ(fontNames(), added);
}

}  // namespace
