// Font family enumeration, checked against the font files themselves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "font_judge.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/wingdi.h"

namespace {

struct Report {
  ENUMLOGFONTEXW elf;
  NEWTEXTMETRICEXW ntm;
  DWORD fontType;
};

struct Collector {
  std::vector<Report> reports;
  int stopAfter = -1;  // return 0 from this call (1-based); -1: never
  int value = 1;       // returned otherwise
};

int CALLBACK Collect(const LOGFONTW *lf, const TEXTMETRICW *tm, DWORD fontType, LPARAM lParam) {
  auto *c = reinterpret_cast<Collector *>(lParam);
  Report r;
  memcpy(&r.elf, lf, sizeof r.elf);
  memcpy(&r.ntm, tm, sizeof r.ntm);
  r.fontType = fontType;
  c->reports.push_back(r);
  return int(c->reports.size()) == c->stopAfter ? 0 : c->value;
}

std::u16string Face(const Report &r) { return r.elf.elfLogFont.lfFaceName; }
std::u16string FullName(const Report &r) { return r.elf.elfFullName; }

class FontEnumTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    judge_ = JudgeFaces();
    if (judge_.empty()) GTEST_SKIP() << "no TrueType or OpenType fonts are installed (fontconfig lists none)";
    hdc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, hdc_);
  }
  void TearDown() override {
    if (hdc_) DeleteDC(hdc_);
    StandinTest::TearDown();
  }

  int Enum(const std::u16string &face, BYTE charset, Collector &c) {
    LOGFONTW lf{};
    lf.lfCharSet = charset;
    memcpy(lf.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
    return EnumFontFamiliesExW(hdc_, &lf, Collect, reinterpret_cast<LPARAM>(&c), 0);
  }

  // The judge's faces grouped by family name.
  std::map<std::u16string, std::vector<JudgeFace>> Families() const {
    std::map<std::u16string, std::vector<JudgeFace>> families;
    // A face installed twice (a file and a differently named copy or link of
    // it) is one face of its family.
    for (const JudgeFace &j : judge_) {
      std::vector<JudgeFace> &faces = families[j.family];
      bool seen = false;
      for (const JudgeFace &f : faces) seen = seen || f.fullName == j.fullName;
      if (!seen) faces.push_back(j);
    }
    return families;
  }

  // Checks a report against the face it describes.
  static void ExpectFace(const Report &r, const JudgeFace &j) {
    const NEWTEXTMETRICW &tm = r.ntm.ntmTm;
    EXPECT_EQ(DWORD(TRUETYPE_FONTTYPE), r.fontType);
    EXPECT_EQ(j.weight, r.elf.elfLogFont.lfWeight);
    EXPECT_EQ(j.weight, tm.tmWeight);
    EXPECT_EQ(j.italic, r.elf.elfLogFont.lfItalic != 0);
    EXPECT_EQ(j.italic, tm.tmItalic != 0);
    EXPECT_EQ(j.italic, (tm.ntmFlags & NTM_ITALIC) != 0);
    EXPECT_EQ(j.unitsPerEm, tm.ntmSizeEM);
    EXPECT_EQ(UINT(j.winAscent + j.winDescent), tm.ntmCellHeight);
    // Realised at an em height of 16.
    EXPECT_EQ(std::lround(j.winAscent * 16.0 / j.unitsPerEm), tm.tmAscent);
    EXPECT_EQ(std::lround(j.winDescent * 16.0 / j.unitsPerEm), tm.tmDescent);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmHeight, r.elf.elfLogFont.lfHeight);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    EXPECT_EQ(tm.tmCharSet, r.elf.elfLogFont.lfCharSet);
    EXPECT_EQ(0, memcmp(&j.sig, &r.ntm.ntmFontSig, sizeof j.sig));
  }

  std::vector<JudgeFace> judge_;
  HDC hdc_ = nullptr;
};

// The tests see the faces of the packaged fonts and no other font of the
// machine: every face fontconfig lists lies in one of their folders, and each
// folder gives faces.
TEST_F(FontEnumTest, TestsSeeOnlyThePackagedFaces) {
  std::vector<std::string> dirs;
  std::string list = TAVLIN_PACKAGED_FONT_DIRS;
  for (size_t at = 0; at <= list.size();) {
    size_t end = std::min(list.find(':', at), list.size());
    dirs.push_back(list.substr(at, end - at) + "/");
    at = end + 1;
  }
  std::set<std::string> used;
  for (const JudgeFace &face : judge_) {
    bool packaged = false;
    for (const std::string &dir : dirs)
      if (face.path.rfind(dir, 0) == 0) packaged = true, used.insert(dir);
    EXPECT_TRUE(packaged) << face.path;
  }
  EXPECT_EQ(used.size(), dirs.size());
}

TEST_F(FontEnumTest, AllFamiliesOncePerFamily) {
  Collector c;
  EXPECT_EQ(1, Enum(u"", DEFAULT_CHARSET, c));
  std::set<std::u16string> reported;
  for (const Report &r : c.reports) {
    EXPECT_TRUE(reported.insert(Face(r)).second) << "twice: " << U8(Face(r));
    EXPECT_EQ(DWORD(TRUETYPE_FONTTYPE), r.fontType);
    if (r.ntm.ntmFontSig.fsCsb[0] & FS_LATIN1) {  // the first character set of a Latin-1 font
      EXPECT_EQ(ANSI_CHARSET, r.elf.elfLogFont.lfCharSet) << U8(Face(r));
      EXPECT_EQ(std::u16string(u"Western"), std::u16string(r.elf.elfScript));
    }
  }
  for (const auto &[family, faces] : Families()) EXPECT_TRUE(reported.count(family)) << "missing " << U8(family);

  // EnumFontFamiliesW without a family reports the same list.
  Collector plain;
  EXPECT_EQ(1, EnumFontFamiliesW(hdc_, nullptr, Collect, reinterpret_cast<LPARAM>(&plain)));
  ASSERT_EQ(c.reports.size(), plain.reports.size());
  for (size_t i = 0; i < c.reports.size(); ++i) EXPECT_EQ(Face(c.reports[i]), Face(plain.reports[i]));
}

TEST_F(FontEnumTest, FamilyReportsEachStyleFromItsFile) {
  for (const auto &[family, faces] : Families()) {
    SCOPED_TRACE(U8(family));
    Collector c;
    EXPECT_EQ(1, Enum(family, DEFAULT_CHARSET, c));
    ASSERT_EQ(faces.size(), c.reports.size());
    for (const Report &r : c.reports) {
      EXPECT_EQ(family, Face(r));
      const JudgeFace *match = nullptr;
      for (const JudgeFace &j : faces)
        if (j.fullName == FullName(r)) match = &j;
      ASSERT_NE(nullptr, match) << "unknown face " << U8(FullName(r));
      SCOPED_TRACE(U8(FullName(r)));
      ExpectFace(r, *match);
    }
    // Upright styles come first.
    for (size_t i = 1; i < c.reports.size(); ++i)
      EXPECT_LE(c.reports[i - 1].elf.elfLogFont.lfItalic != 0, c.reports[i].elf.elfLogFont.lfItalic != 0);
  }
}

TEST_F(FontEnumTest, FaceNamesIgnoreCaseAndReportTheFontsSpelling) {
  const std::u16string family = judge_.front().family;
  std::u16string shouted = family;
  for (auto &ch : shouted)
    if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
  Collector c;
  Enum(shouted, DEFAULT_CHARSET, c);
  ASSERT_FALSE(c.reports.empty());
  for (const Report &r : c.reports) EXPECT_EQ(family, Face(r));
}

TEST_F(FontEnumTest, CallbackStopsTheEnumeration) {
  struct Case {
    const char16_t *face;
    int stopAfter;
  };
  auto families = Families();
  std::u16string multi;  // a family with at least two styles
  for (const auto &[family, faces] : families)
    if (faces.size() >= 2) multi = family;
  const Case cases[] = {{u"", 1}, {u"", 2}, {multi.c_str(), 1}, {multi.c_str(), 2}};
  for (const Case &k : cases) {
    if (std::u16string(k.face).empty() && families.size() < size_t(k.stopAfter) + 1) continue;
    if (!std::u16string(k.face).empty() && multi.empty()) continue;
    SCOPED_TRACE(U8(k.face) + " stop after " + std::to_string(k.stopAfter));
    Collector c;
    c.stopAfter = k.stopAfter;
    EXPECT_EQ(0, Enum(k.face, DEFAULT_CHARSET, c));
    EXPECT_EQ(size_t(k.stopAfter), c.reports.size());
  }
  // Otherwise the callback's last value is the result.
  Collector c;
  c.value = 7;
  EXPECT_EQ(7, Enum(u"", DEFAULT_CHARSET, c));
}

TEST_F(FontEnumTest, WindowsCoreFamiliesResolveToTheirSubstitutes) {
  const char16_t *cores[] = {u"Arial", u"Times New Roman", u"Courier New"};
  Collector all;
  Enum(u"", DEFAULT_CHARSET, all);
  std::set<std::u16string> listed;
  for (const Report &r : all.reports) listed.insert(Face(r));

  for (const char16_t *core : cores) {
    SCOPED_TRACE(U8(core));
    Collector c;
    EXPECT_EQ(1, Enum(core, DEFAULT_CHARSET, c));
    ASSERT_FALSE(c.reports.empty()) << U8(core)
                                    << " does not resolve: install a metric-compatible family (fonts-liberation2)";
    EXPECT_TRUE(listed.count(core)) << "not in the list of all families";

    // The regular style is the face fontconfig picks for the name.
    std::string file = JudgeMatchFile(U8(core).c_str());
    const JudgeFace *regular = nullptr;
    for (const JudgeFace &j : judge_)
      if (j.path == file) regular = &j;
    ASSERT_NE(nullptr, regular) << file;
    bool found = false;
    for (const Report &r : c.reports) {
      EXPECT_EQ(std::u16string(core), Face(r));
      EXPECT_EQ(0u, FullName(r).rfind(core, 0)) << U8(FullName(r));
      if (!found && r.elf.elfLogFont.lfWeight == regular->weight && (r.elf.elfLogFont.lfItalic != 0) == regular->italic) {
        found = true;
        ExpectFace(r, *regular);
      }
    }
    EXPECT_TRUE(found) << "no report of " << regular->path;
  }
}

TEST_F(FontEnumTest, UnknownOrOverlongNamesReportNothing) {
  Collector c;
  EXPECT_EQ(1, Enum(u"No Such Font Family", DEFAULT_CHARSET, c));
  EXPECT_EQ(1, EnumFontFamiliesW(hdc_, u"No Such Font Family", Collect, reinterpret_cast<LPARAM>(&c)));

  // A face name filling all 32 units, without a terminator: read no further.
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  for (auto &ch : lf.lfFaceName) ch = u'A';
  EXPECT_EQ(1, EnumFontFamiliesExW(hdc_, &lf, Collect, reinterpret_cast<LPARAM>(&c), 0));
  const std::u16string longName(40, u'A');
  EXPECT_EQ(1, EnumFontFamiliesW(hdc_, longName.c_str(), Collect, reinterpret_cast<LPARAM>(&c)));
  EXPECT_TRUE(c.reports.empty());

  EXPECT_EQ(0, EnumFontFamiliesExW(hdc_, nullptr, Collect, 0, 0));
  EXPECT_EQ(0, EnumFontFamiliesExW(hdc_, &lf, nullptr, 0, 0));
}

TEST_F(FontEnumTest, CharacterSetSelectsAndIsReported) {
  // Cyrillic: exactly the faces whose code pages include it.
  std::set<std::u16string> expected, reported;
  for (const JudgeFace &j : judge_)
    if (j.sig.fsCsb[0] & FS_CYRILLIC) expected.insert(j.fullName);
  for (const auto &[family, faces] : Families()) {
    Collector c;
    Enum(family, RUSSIAN_CHARSET, c);
    for (const Report &r : c.reports) {
      EXPECT_EQ(RUSSIAN_CHARSET, r.elf.elfLogFont.lfCharSet);
      EXPECT_EQ(RUSSIAN_CHARSET, r.ntm.ntmTm.tmCharSet);
      EXPECT_EQ(std::u16string(u"Cyrillic"), std::u16string(r.elf.elfScript));
      reported.insert(FullName(r));
    }
  }
  EXPECT_EQ(expected, reported);

  // No installed face here has a symbol encoding.
  bool symbolFont = false;
  for (const JudgeFace &j : judge_) symbolFont |= (j.sig.fsCsb[0] & FS_SYMBOL) != 0;
  if (!symbolFont) {
    Collector c;
    EXPECT_EQ(1, Enum(u"", SYMBOL_CHARSET, c));
    EXPECT_TRUE(c.reports.empty());
  }
}

}  // namespace
