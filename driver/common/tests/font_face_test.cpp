// Lookup of a TrueType face by name: the enumeration callback's rules, and the
// lookup over the fonts installed on this machine.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <standin/strings.h>

#include "font_face.h"
#include "testing/standin_fixture.h"

namespace {

// Converts names for trace messages.
std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

// Width, weight and height are nonzero so the whole-struct comparisons detect any change. The face
// is copied along with its terminator.
LOGFONTW FontOf(const char16_t *face, BYTE italic) {
  LOGFONTW lf{};
  lf.lfHeight = 18;
  lf.lfWidth = 7;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = italic;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
  std::u16string name(face);
  memcpy(lf.lfFaceName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  return lf;
}

// bItalic is the style asked for, and bMatchItalic is whether an enumerated font's italic flag
// must match it.
OdmFontFaceSearch SearchFor(const char16_t *face, BOOL italic, BOOL matchItalic) {
  OdmFontFaceSearch s{};
  std::u16string name(face);
  memcpy(s.szFaceName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  s.bItalic = italic;
  s.bMatchItalic = matchItalic;
  return s;
}

// Only fonts with the TRUETYPE_FONTTYPE bit are accepted, and the face must match exactly, case
// included. With bMatchItalic, any nonzero lfItalic counts as italic. Without it, an upright font
// is accepted for an italic request.
TEST(FontFaceEnumProc, AcceptsOnlyTrueTypeFontsOfTheExactFace) {
  struct Case {
    const char *what;
    const char16_t *face;
    BYTE italic;  // of the enumerated font
    DWORD fontType;
    BOOL wantItalic, matchItalic;
    bool accepted;
  };
  const Case cases[] = {
      {"TrueType, same face", u"Times New Roman", 0, TRUETYPE_FONTTYPE, FALSE, TRUE, true},
      {"TrueType device font", u"Times New Roman", 0, TRUETYPE_FONTTYPE | DEVICE_FONTTYPE, FALSE, TRUE, true},
      {"raster font", u"Times New Roman", 0, RASTER_FONTTYPE, FALSE, TRUE, false},
      {"device font", u"Times New Roman", 0, DEVICE_FONTTYPE, FALSE, TRUE, false},
      {"vector font", u"Times New Roman", 0, 0, FALSE, TRUE, false},
      {"vector font, any italic", u"Times New Roman", 0, 0, FALSE, FALSE, false},
      {"other case", u"times new roman", 0, TRUETYPE_FONTTYPE, FALSE, FALSE, false},
      {"longer name", u"Times New Roman PS", 0, TRUETYPE_FONTTYPE, FALSE, FALSE, false},
      {"upright asked, italic font", u"Times New Roman", 255, TRUETYPE_FONTTYPE, FALSE, TRUE, false},
      {"italic asked, upright font", u"Times New Roman", 0, TRUETYPE_FONTTYPE, TRUE, TRUE, false},
      {"italic asked, italic 255", u"Times New Roman", 255, TRUETYPE_FONTTYPE, TRUE, TRUE, true},
      {"italic asked, italic 1", u"Times New Roman", 1, TRUETYPE_FONTTYPE, TRUE, TRUE, true},
      {"second pass takes upright", u"Times New Roman", 0, TRUETYPE_FONTTYPE, TRUE, FALSE, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    OdmFontFaceSearch search = SearchFor(u"Times New Roman", k.wantItalic, k.matchItalic);
    LOGFONTW lf = FontOf(k.face, k.italic);
    TEXTMETRICW tm{};
    int result = Odm_FontFaceEnumProc(&lf, &tm, k.fontType, reinterpret_cast<LPARAM>(&search));
    // Returning 0 stops the enumeration at the accepted font, and 1 lets it continue.
    EXPECT_EQ(k.accepted ? 0 : 1, result);  // stops at the accepted font
    EXPECT_EQ(k.accepted, search.bFound != FALSE);
    if (k.accepted) {
      // The accepted font is copied whole into lfFound.
      EXPECT_EQ(0, memcmp(&lf, &search.lfFound, sizeof lf));
    }
  }
}

TEST(FontFaceEnumProc, NameComparisonStopsAtTheFaceBuffer) {
  // Neither name is terminated inside its 32 units: equal buffers match.
  OdmFontFaceSearch search = SearchFor(u"", FALSE, FALSE);
  LOGFONTW lf = FontOf(u"", 0);
  for (int i = 0; i < LF_FACESIZE; ++i) search.szFaceName[i] = lf.lfFaceName[i] = u'Q';
  // The metrics pointer is null here, so a match must not read it.
  EXPECT_EQ(0, Odm_FontFaceEnumProc(&lf, nullptr, TRUETYPE_FONTTYPE, reinterpret_cast<LPARAM>(&search)));
}

int CALLBACK CollectFont(const LOGFONTW *lf, const TEXTMETRICW *, DWORD, LPARAM lParam) {
  // Copies each enumerated font and returns 1 so that enumeration runs to the end.
  reinterpret_cast<std::vector<LOGFONTW> *>(lParam)->push_back(*lf);
  return 1;
}

// Asks fontconfig for any font with outlines, and frees each object it created before returning.
bool AnyScalableFontInstalled() {
  FcConfig *config = FcInitLoadConfigAndFonts();
  FcPattern *pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet *set = FcFontList(config, pattern, objects);
  bool any = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return any;
}

class FindFontFaceTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // After a skip in SetUp, hdc_ stays null, so TearDown does not release anything.
    if (!AnyScalableFontInstalled()) GTEST_SKIP() << "no TrueType or OpenType fonts are installed (fontconfig lists none)";
    hdc_ = GetDC(nullptr);
    ASSERT_NE(nullptr, hdc_);
  }
  void TearDown() override {
    if (hdc_) ReleaseDC(nullptr, hdc_);
    StandinTest::TearDown();
  }

  // The fonts enumerated for a face, in order.
  std::vector<LOGFONTW> Styles(const std::u16string &face) {
    std::vector<LOGFONTW> fonts;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    memcpy(lf.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
    EnumFontFamiliesExW(hdc_, &lf, CollectFont, reinterpret_cast<LPARAM>(&fonts), 0);
    return fonts;
  }

  // What the lookup gives for a found font.
  static LOGFONTW Expected(LOGFONTW lf, BYTE italic) {
    lf.lfWidth = 0;
    lf.lfWeight = FW_DONTCARE;
    lf.lfItalic = italic;
    return lf;
  }

  HDC hdc_ = nullptr;
};

TEST_F(FindFontFaceTest, ItalicFaceIsPreferredWhenAskedFor) {
  std::vector<LOGFONTW> styles = Styles(u"Times New Roman");
  ASSERT_FALSE(styles.empty()) << "\"Times New Roman\" does not resolve: install fonts-liberation2";
  const LOGFONTW *upright = nullptr, *italic = nullptr;
  for (const LOGFONTW &lf : styles) {
    if (!upright && !lf.lfItalic) upright = &lf;
    if (!italic && lf.lfItalic) italic = &lf;
  }
  ASSERT_NE(nullptr, upright);
  ASSERT_NE(nullptr, italic) << "the substitute of Times New Roman has no italic face";

  LOGFONTW found;
  ASSERT_TRUE(Odm_FindFontFace(hdc_, nullptr, u"Times New Roman", TRUE, &found));
  // The italic flag is set to 1 whatever nonzero value the enumerated italic face had.
  LOGFONTW want = Expected(*italic, 1);
  EXPECT_EQ(0, memcmp(&want, &found, sizeof found));
  EXPECT_EQ(std::u16string(u"Times New Roman"), std::u16string(found.lfFaceName));
  EXPECT_EQ(0, found.lfWidth);
  EXPECT_EQ(FW_DONTCARE, found.lfWeight);
  EXPECT_EQ(1, found.lfItalic);

  ASSERT_TRUE(Odm_FindFontFace(hdc_, nullptr, u"Times New Roman", FALSE, &found));
  want = Expected(*upright, 0);
  EXPECT_EQ(0, memcmp(&want, &found, sizeof found));
}

// For a family with no italic face, an italic request falls back to its first enumerated face,
// marked italic 1.
TEST_F(FindFontFaceTest, FamilyWithoutItalicGivesItsFirstFaceMarkedItalic) {
  // Any installed family whose faces are all upright.
  std::vector<LOGFONTW> families = Styles(u"");
  for (const LOGFONTW &family : families) {
    std::vector<LOGFONTW> styles = Styles(family.lfFaceName);
    bool anyItalic = false;
    for (const LOGFONTW &lf : styles) anyItalic |= lf.lfItalic != 0;
    if (anyItalic || styles.empty()) continue;
    SCOPED_TRACE(U8(family.lfFaceName));
    LOGFONTW found;
    ASSERT_TRUE(Odm_FindFontFace(hdc_, nullptr, family.lfFaceName, TRUE, &found));
    LOGFONTW want = Expected(styles.front(), 1);
    EXPECT_EQ(0, memcmp(&want, &found, sizeof found));
    // Checking the first fitting family is enough.
    return;
  }
  GTEST_SKIP() << "every installed family has an italic face";
}

TEST_F(FindFontFaceTest, FacesThatAreNotInstalledLeaveTheLogFontAlone) {
  const std::u16string overlong(40, u'T');
  // An unknown name, a case variant, an empty name and a 40-unit name longer than a face buffer
  // are all rejected.
  const char16_t *faces[] = {u"No Such Face", u"times new roman", u"", overlong.c_str()};
  for (const char16_t *face : faces) {
    SCOPED_TRACE(U8(face));
    LOGFONTW lf = FontOf(u"Untouched", 0);
    const LOGFONTW before = lf;
    EXPECT_FALSE(Odm_FindFontFace(hdc_, nullptr, face, TRUE, &lf));
    EXPECT_FALSE(Odm_FindFontFace(hdc_, nullptr, face, FALSE, &lf));
    EXPECT_EQ(0, memcmp(&before, &lf, sizeof lf));
  }
}

TEST_F(FindFontFaceTest, MissingArgumentsFindNothing) {
  LOGFONTW lf = FontOf(u"Untouched", 0);
  const LOGFONTW before = lf;
  // A null DC, a null face or a null result gives FALSE. The last case also shows that a DC which
  // has already been deleted is refused.
  EXPECT_FALSE(Odm_FindFontFace(nullptr, nullptr, u"Times New Roman", FALSE, &lf));
  EXPECT_FALSE(Odm_FindFontFace(hdc_, nullptr, nullptr, FALSE, &lf));
  EXPECT_FALSE(Odm_FindFontFace(hdc_, nullptr, u"Times New Roman", FALSE, nullptr));
  HDC deleted = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(deleted));
  EXPECT_FALSE(Odm_FindFontFace(deleted, nullptr, u"Times New Roman", FALSE, &lf));
  EXPECT_EQ(0, memcmp(&before, &lf, sizeof lf));
}

}  // namespace
