// Font matching on a machine with one more face than the packaged ones: a
// face of kana and ideographs without Latin letters, whose family sorts
// before the IPA families. Its own program: the font table is built once per
// process, from the configuration this suite sets before the first font call.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/standin_fixture.h"
#include "testing/tiny_face.h"
#include "win/windows.h"
#include "win/wingdi.h"

namespace {

class FontFallbackTest : public StandinTest {
 protected:
  static void SetUpTestSuite() {
    const char *tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavlin-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    const std::vector<uint8_t> face =
        TinyFace("Fallback Kana", u"\u3042\u30A2\u30FC\u4E00\u4EBA\u65E5\u672C", FS_JISJAPAN);
    std::ofstream(dir_ + "/fallback_kana.ttf", std::ios::binary)
        .write(reinterpret_cast<const char *>(face.data()), std::streamsize(face.size()));
    // The tests' configuration and this folder, cached here.
    const char *base = getenv("FONTCONFIG_FILE");
    ASSERT_TRUE(base && *base);
    std::ofstream(dir_ + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>" << dir_
                                        << "/cache</cachedir>\n  <include>" << base << "</include>\n  <dir>" << dir_
                                        << "</dir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir_ + "/fonts.conf").c_str(), 1);
  }
  static void TearDownTestSuite() { RemoveTree(dir_); }

  static std::string dir_;
};

std::string FontFallbackTest::dir_;

// A name's own face comes first; otherwise a face with the request's
// characters (the IPA faces for Japanese names), never the face without
// Latin letters; "@" keeps its vertical face.
TEST_F(FontFallbackTest, FacesWithoutLatinLettersStandInForNoName) {
  struct Case {
    const char16_t *face;
    BYTE charset;
    BYTE pitchAndFamily;
    const char16_t *chosen;
  } cases[] = {
      // The device record's default font: MS Gothic in Japanese.
      {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN, u"IPAGothic"},
      {u"@\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN, u"@IPAGothic"},
      {u"\uFF2D\uFF33 \u660E\u671D", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN, u"IPAMincho"},
      {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_MODERN, u"IPAPGothic"},
      {u"HGPGothicE", DEFAULT_CHARSET, 0, u"IPAPGothic"},
      {u"MS Mincho", ANSI_CHARSET, 0, u"IPAMincho"},
      {u"No Such Face", SHIFTJIS_CHARSET, 0, u"IPAGothic"},
      {u"", SHIFTJIS_CHARSET, 0, u"IPAGothic"},
      {u"No Such Face", ANSI_CHARSET, 0, u"Liberation Sans"},  // Arial's face
      {u"Fallback Kana", SHIFTJIS_CHARSET, 0, u"Fallback Kana"},
  };
  HDC hdc = CreateCompatibleDC(nullptr);
  ASSERT_NE(hdc, nullptr);
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(&c - cases);
    LOGFONTW lf = {};
    lf.lfHeight = -40;
    lf.lfCharSet = c.charset;
    lf.lfPitchAndFamily = c.pitchAndFamily;
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t *>(lf.lfFaceName), c.face,
                                     std::char_traits<char16_t>::length(c.face));
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(hdc, font);
    WCHAR face[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceW(hdc, LF_FACESIZE, face), 0);
    EXPECT_EQ(std::u16string(c.chosen), std::u16string(face));
    // The chosen face draws the Latin letters, unless it was named.
    GLYPHMETRICS gm = {};
    ASSERT_NE(GDI_ERROR, GetGlyphOutlineW(hdc, u'H', GGO_METRICS, &gm, 0, nullptr, &identity));
    if (std::u16string(c.chosen) != u"Fallback Kana") {
      EXPECT_LT(gm.gmBlackBoxX, gm.gmBlackBoxY);
    }
    SelectObject(hdc, old);
    DeleteObject(font);
  }
  DeleteDC(hdc);
}

}  // namespace
