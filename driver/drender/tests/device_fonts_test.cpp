// The device-font table built from the shipped font library, the font
// queries answered from it, the device-font substitution of TrueType text and
// the Shift-JIS repertoire test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <standin/engine.h>
#include <win/windows.h>
#include <win/winddi.h>

#include "text/device_fonts.h"
#include "drender.h"
#include "hooks.h"
#include "testing/standin_fixture.h"
#include "text/truetype_cache.h"

namespace {

std::u16string Name(const IFIMETRICS *pifi, PTRDIFF dp) {
  std::u16string s;
  const BYTE *p = reinterpret_cast<const BYTE *>(pifi);
  for (ULONG at = ULONG(dp); at + 2 <= pifi->cjThis; at += 2) {
    WCHAR c;
    memcpy(&c, p + at, 2);
    if (!c) break;
    s += c;
  }
  return s;
}

std::u16string Widen(const char *s) { return std::u16string(s, s + strlen(s)); }

// A device record with the shipped default settings (128 device fonts) and
// the font library of the deliverables' folder opened as the engine's data
// module, as enable leaves it.
class DeviceFontsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    pdev_ = static_cast<PDEV *>(GlobalAlloc(GPTR, sizeof(PDEV)));
    ASSERT_NE(pdev_, nullptr);
    pdev_->wSignature = pdev_->wSignature2 = PDEV_SIGNATURE;
    pdev_->dwSize = PDEV_SIZE;
    pdev_->Settings.DriverDM.OemDev = g_OemDevTemplate;
    pdev_->pSettings = &pdev_->Settings;
    pdev_->nResoV = 600;
    std::u16string path = TestBinDirWin() + u"TAVLIN_F.DLL";
    pdev_->hFontModule = EngLoadModule(path.data());
    ASSERT_NE(pdev_->hFontModule, nullptr);
  }
  void TearDown() override {
    if (pdev_) {
      Font_FreeDeviceFonts(pdev_);
      EXPECT_EQ(pdev_->pDeviceFonts, nullptr);
      if (pdev_->hFontModule) EngFreeModule(pdev_->hFontModule);
      GlobalFree(pdev_);
    }
    StandinTest::TearDown();
  }
  OEMDEV &Record() { return pdev_->Settings.DriverDM.OemDev; }
  DHPDEV Handle() { return reinterpret_cast<DHPDEV>(pdev_); }
  const DeviceFontEntry &Entry(int i) { return pdev_->pDeviceFonts[i]; }

  // The bytes of type-259 resource id.
  std::vector<BYTE> Resource(int id) {
    ULONG size = 0;
    const BYTE *p = static_cast<const BYTE *>(EngFindResource(pdev_->hFontModule, id, XL_RT_DEVFONT, &size));
    return p ? std::vector<BYTE>(p, p + size) : std::vector<BYTE>();
  }

  PDEV *pdev_ = nullptr;
};

uint32_t U32(const std::vector<BYTE> &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// ---- the table --------------------------------------------------------------------------

// Every entry of the default table: the printer's name, simulation flags,
// symbol set, character set, patched metrics, glyph set and width table.
TEST_F(DeviceFontsTest, DefaultTableReadsEveryResidentFont) {
  Font_LoadDeviceFonts(pdev_);
  ASSERT_NE(pdev_->pDeviceFonts, nullptr);
  EXPECT_EQ(pdev_->nDeviceFontCount, 128);
  for (int i = 0; i < 128; ++i) {
    SCOPED_TRACE(i);
    const XL_FONT_FAMILY &fam = g_XLFontFamilies[i / 4];
    const int variant = i % 4;
    const DeviceFontEntry &e = Entry(i);
    ASSERT_NE(e.pMetrics, nullptr);
    const IFIMETRICS &ifi = *e.pMetrics;
    const std::string pcl = fam.apszPclName[variant];
    EXPECT_EQ(std::string(e.szName), pcl.substr(0, 16));
    EXPECT_EQ(e.bBoldSimulated, (variant & 1) && pcl.size() >= 18 && pcl[17] == 'B');
    EXPECT_EQ(e.bItalicSimulated, (variant & 2) && pcl.size() == 19 && pcl[18] == 'I');
    const uint16_t symset = i >= 76 && i <= 83     ? 621
                            : i >= 100 && i <= 103 ? 18540
                            : i >= 108 && i <= 111 ? 460
                            : i >= 112             ? 619
                                                   : 629;
    EXPECT_EQ(e.wSymbolSet, symset);
    EXPECT_EQ(ifi.jWinCharSet, fam.jCharSet);
    EXPECT_EQ(ifi.jWinPitchAndFamily, fam.jPitchAndFamily);
    EXPECT_EQ(Name(&ifi, ifi.dpwszFamilyName), Widen(fam.pszName));  // symbol names are plain text

    const bool fixed = (fam.jPitchAndFamily & 0x0F) == 1;
    const ULONG flInfo = !fixed ? 0x00082038 : fam.jCharSet == 128 ? 0x10482038 : 0x00483038;
    EXPECT_EQ(ifi.flInfo, flInfo);
    EXPECT_EQ(ifi.fsType, 2);
    EXPECT_NE(ifi.fsSelection, 0);
    EXPECT_EQ(ifi.panose.bFamilyType, 0);
    EXPECT_EQ(ifi.panose.bSerifStyle, (fam.jPitchAndFamily & 0xF0) == 0x20 ? 11 : 0);
    EXPECT_EQ(ifi.panose.bWeight, ifi.usWinWeight / 100 + 1);
    EXPECT_EQ(ifi.panose.bProportion, fixed ? 9 : 0);

    if (fixed) {
      EXPECT_EQ(e.pWidthTable, nullptr);
      EXPECT_EQ(e.cbWidthTable, 0);
    } else {
      ASSERT_NE(e.pWidthTable, nullptr);
      const int n = ifi.chLastChar - ifi.chFirstChar + 1;
      EXPECT_EQ(e.cbWidthTable, 2 * (n + 1));
      EXPECT_GT(e.pWidthTable['A' - ifi.chFirstChar], 0);
      EXPECT_EQ(e.pWidthTable[n], 0);  // the entry past chLastChar
    }

    ASSERT_NE(e.pGlyphSet, nullptr);
    if (fam.jCharSet == 128) {
      EXPECT_EQ(e.pGlyphSet->flAccel, ULONG(GS_UNICODE_HANDLES));
      EXPECT_EQ(e.pGlyphSet->cGlyphsSupported, 7484u);
      EXPECT_EQ(e.pGlyphSet->cRuns, 4247u);
    } else {
      EXPECT_EQ(e.pGlyphSet->cRuns > 0, true);
    }
  }
}

// A prepared table (as enable leaves it) has its size at once and fills its
// entries at the first read through Font_GetDeviceFont, the same as a loaded
// table's; one never read goes whole (the sanitizer build sees a leak).
TEST_F(DeviceFontsTest, PreparedTableFillsItsEntriesAtTheFirstRead) {
  Font_PrepareDeviceFonts(pdev_);
  ASSERT_NE(pdev_->pDeviceFonts, nullptr);
  EXPECT_EQ(pdev_->nDeviceFontTableSize, 128);
  EXPECT_EQ(Entry(16).pMetrics, nullptr);
  Font_FreeDeviceFonts(pdev_);
  EXPECT_EQ(pdev_->pDeviceFonts, nullptr);

  Font_PrepareDeviceFonts(pdev_);
  const DeviceFontEntry *pRead = Font_GetDeviceFont(pdev_, 113);
  ASSERT_EQ(pRead, &Entry(112));
  ASSERT_NE(pRead->pMetrics, nullptr);
  for (int i : {0, 16, 76, 127}) ASSERT_NE(Entry(i).pMetrics, nullptr) << i;  // the whole table at once
  EXPECT_EQ(Entry(112).pGlyphSet, Entry(113).pGlyphSet);
  PDEV *pLoaded = static_cast<PDEV *>(GlobalAlloc(GPTR, sizeof(PDEV)));
  ASSERT_NE(pLoaded, nullptr);
  pLoaded->Settings.DriverDM.OemDev = g_OemDevTemplate;
  pLoaded->hFontModule = pdev_->hFontModule;
  Font_LoadDeviceFonts(pLoaded);
  ASSERT_NE(pLoaded->pDeviceFonts, nullptr);
  for (int i = 0; i < 128; ++i) {
    const DeviceFontEntry &a = Entry(i), &b = pLoaded->pDeviceFonts[i];
    EXPECT_STREQ(a.szName, b.szName) << i;
    EXPECT_EQ(a.wSymbolSet, b.wSymbolSet) << i;
    EXPECT_EQ(a.cbWidthTable, b.cbWidthTable) << i;
    ASSERT_EQ(a.pMetrics != nullptr, b.pMetrics != nullptr) << i;
    if (a.pMetrics) EXPECT_EQ(memcmp(a.pMetrics, b.pMetrics, a.pMetrics->cjThis), 0) << i;
  }
  Font_FreeDeviceFonts(pLoaded);
  GlobalFree(pLoaded);
}

// The Shift-JIS glyph set: runs relocated into one handle array, every
// handle the character's code page 932 code.
TEST_F(DeviceFontsTest, ShiftJisGlyphSetMapsToCodePage932) {
  Font_LoadDeviceFonts(pdev_);
  const FD_GLYPHSET *gs = Entry(112).pGlyphSet;
  ASSERT_NE(gs, nullptr);
  EXPECT_EQ(gs, Entry(113).pGlyphSet);  // the Japanese fonts share one set
  ULONG glyphs = 0;
  const HGLYPH *next = gs->awcrun[0].phg;
  for (ULONG r = 0; r < gs->cRuns; ++r) {
    const WCRUN &run = (&gs->awcrun[0])[r];
    ASSERT_EQ(run.phg, next);
    for (USHORT k = 0; k < run.cGlyphs; ++k) {
      const WCHAR wc = WCHAR(run.wcLow + k);
      char mb[2] = {};
      BOOL usedDefault = FALSE;
      const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &wc, 1, mb, 2, nullptr, &usedDefault);
      const HGLYPH code = n == 2 ? BYTE(mb[0]) << 8 | BYTE(mb[1]) : BYTE(mb[0]);
      ASSERT_EQ(run.phg[k], code) << std::hex << int(wc);
    }
    glyphs += run.cGlyphs;
    next += run.cGlyphs;
  }
  EXPECT_EQ(glyphs, 7484u);
  EXPECT_EQ(gs->awcrun[0].wcLow, 0x20);
  const WCRUN &last = (&gs->awcrun[0])[gs->cRuns - 1];
  EXPECT_EQ(last.wcLow + last.cGlyphs - 1, 0xFFE5);
}

// The later Shift-JIS fonts' sets are copies of the first one's, each with its
// runs pointing into its own handle array, and stay whole when the first one
// is freed.
TEST_F(DeviceFontsTest, ShiftJisGlyphSetsAreWholeCopies) {
  Font_LoadDeviceFonts(pdev_);
  const FD_GLYPHSET *first = Entry(112).pGlyphSet;
  ASSERT_NE(first, nullptr);
  const BYTE *firstBase = reinterpret_cast<const BYTE *>(first);
  std::vector<BYTE> model(firstBase, firstBase + first->cjThis);
  Font_FreeDeviceFontEntry(&pdev_->pDeviceFonts[112]);
  for (int i = 113; i < 128; ++i) {
    const FD_GLYPHSET *gs = Entry(i).pGlyphSet;
    ASSERT_NE(gs, nullptr) << i;
    const auto *modelSet = reinterpret_cast<const FD_GLYPHSET *>(model.data());
    ASSERT_EQ(gs->cjThis, modelSet->cjThis) << i;
    ASSERT_EQ(gs->cRuns, modelSet->cRuns) << i;
    EXPECT_EQ(gs->flAccel, modelSet->flAccel);
    EXPECT_EQ(gs->cGlyphsSupported, modelSet->cGlyphsSupported);
    const BYTE *base = reinterpret_cast<const BYTE *>(gs);
    for (ULONG r = 0; r < gs->cRuns; ++r) {
      const WCRUN &run = (&gs->awcrun[0])[r];
      const WCRUN &want = (&modelSet->awcrun[0])[r];
      ASSERT_EQ(run.wcLow, want.wcLow);
      ASSERT_EQ(run.cGlyphs, want.cGlyphs);
      const ptrdiff_t at = reinterpret_cast<const BYTE *>(run.phg) - base;
      ASSERT_EQ(at, reinterpret_cast<const BYTE *>(want.phg) - firstBase) << i << " run " << r;
      ASSERT_EQ(memcmp(run.phg, model.data() + at, run.cGlyphs * sizeof(HGLYPH)), 0) << i << " run " << r;
    }
  }
}

// The Japanese fonts of a table hold one glyph set between them: it stays
// whole while any of them holds it, whichever are freed first, and goes with
// the last (the sanitizer build sees a set freed twice or left behind). An
// entry filled on its own holds a set of its own, and a Japanese entry
// filled again as a Latin one drops the shared mark with its set.
TEST_F(DeviceFontsTest, ShiftJisFontsShareOneGlyphSetUntilTheLastGoes) {
  Font_LoadDeviceFonts(pdev_);
  const FD_GLYPHSET *shared = Entry(112).pGlyphSet;
  ASSERT_NE(shared, nullptr);
  const BYTE *base = reinterpret_cast<const BYTE *>(shared);
  const std::vector<BYTE> model(base, base + shared->cjThis);
  for (int i = 112; i < 128; ++i) {
    EXPECT_EQ(Entry(i).pGlyphSet, shared) << i;
    EXPECT_TRUE(Entry(i).bSharedGlyphSet) << i;
  }
  EXPECT_FALSE(Entry(16).bSharedGlyphSet);
  for (int i : {127, 112, 120, 113, 126, 114, 125, 115, 124, 116, 123, 117, 122, 118, 121}) {
    Font_FreeDeviceFontEntry(&pdev_->pDeviceFonts[i]);
    EXPECT_EQ(Entry(i).pGlyphSet, nullptr);
    EXPECT_FALSE(Entry(i).bSharedGlyphSet);
  }
  ASSERT_EQ(Entry(119).pGlyphSet, shared);
  EXPECT_EQ(memcmp(Entry(119).pGlyphSet, model.data(), model.size()), 0);

  const std::vector<BYTE> japanese = Resource(113);
  DeviceFontEntry own = {};
  ASSERT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &own, 112, japanese.data(), ULONG(japanese.size())), 1);
  ASSERT_NE(own.pGlyphSet, nullptr);
  EXPECT_NE(own.pGlyphSet, shared);
  EXPECT_EQ(memcmp(own.pGlyphSet, model.data(), sizeof(FD_GLYPHSET) - sizeof(WCRUN)), 0);
  Font_FreeDeviceFontEntry(&own);
  ASSERT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &own, 112, japanese.data(), ULONG(japanese.size())), 1);
  Font_FreeDeviceFontEntry(&own);
  const std::vector<BYTE> latin = Resource(17);
  ASSERT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &own, 16, latin.data(), ULONG(latin.size())), 1);
  EXPECT_FALSE(own.bSharedGlyphSet);
  Font_FreeDeviceFontEntry(&own);
}

// The engine's glyph set of the ANSI code page that the Latin and symbol
// fonts get: characters to their single-byte codes.
TEST_F(DeviceFontsTest, LatinGlyphSetMapsToCodePage1252) {
  Font_LoadDeviceFonts(pdev_);
  const FD_GLYPHSET *gs = Entry(16).pGlyphSet;  // Arial
  ASSERT_NE(gs, nullptr);
  EXPECT_EQ(gs->flAccel, ULONG(GS_8BIT_HANDLES));
  auto handle = [gs](WCHAR wc) -> long {
    for (ULONG r = 0; r < gs->cRuns; ++r) {
      const WCRUN &run = (&gs->awcrun[0])[r];
      if (wc >= run.wcLow && wc < run.wcLow + run.cGlyphs) return long(run.phg[wc - run.wcLow]);
    }
    return -1;
  };
  EXPECT_EQ(handle(u'A'), 0x41);
  EXPECT_EQ(handle(0x20AC), 0x80);  // the euro sign
  EXPECT_EQ(handle(0x00E9), 0xE9);
  EXPECT_EQ(handle(0x0100), -1);
}

// More entries than resources leave the rest empty; without the font module
// every entry is empty.
TEST_F(DeviceFontsTest, MissingResourcesLeaveEntriesEmpty) {
  Record().byDeviceFontCount = 130;
  Font_LoadDeviceFonts(pdev_);
  ASSERT_NE(pdev_->pDeviceFonts, nullptr);
  EXPECT_NE(Entry(127).pMetrics, nullptr);
  for (int i : {128, 129}) {
    EXPECT_EQ(Entry(i).pMetrics, nullptr);
    EXPECT_EQ(Entry(i).pGlyphSet, nullptr);
    EXPECT_EQ(Entry(i).szName[0], 0);
  }
  EXPECT_EQ(DrvQueryFont(Handle(), 0, 129, nullptr), nullptr);
  Font_FreeDeviceFonts(pdev_);

  EngFreeModule(pdev_->hFontModule);
  pdev_->hFontModule = nullptr;
  Record().byDeviceFontCount = 128;
  Font_LoadDeviceFonts(pdev_);
  ASSERT_NE(pdev_->pDeviceFonts, nullptr);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(Entry(i).pMetrics, nullptr);
}

// The name record's simulation letters count only inside the name (its
// length word) and the resource, and the width table's last entry is read
// only where the resource holds it: a 16-byte name followed by " BI" gives
// no flags, a resource that ends inside the record or the width table is
// read no further.
TEST_F(DeviceFontsTest, ReadsStayInsideTheNameAndTheResource) {
  DeviceFontEntry e{};
  // Family 2 bold italic: "Albertus      Xb BI", both letters simulated.
  std::vector<BYTE> res = Resource(8);
  ASSERT_FALSE(res.empty());
  const uint32_t sel = U32(res, 12);
  ASSERT_EQ(res[sel + 4], 19);
  ASSERT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &e, 7, res.data(), ULONG(res.size())), 1);
  EXPECT_TRUE(e.bBoldSimulated && e.bItalicSimulated);
  Font_FreeDeviceFontEntry(&e);

  // The letters count only for their variants: as a regular font no flag,
  // as an italic font no bold flag, as a bold font no italic flag.
  for (int index : {4, 5, 6}) {
    e = {};
    ASSERT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &e, index, res.data(), ULONG(res.size())), 1);
    EXPECT_EQ(e.bBoldSimulated, index == 5) << index;
    EXPECT_EQ(e.bItalicSimulated, index == 6) << index;
    Font_FreeDeviceFontEntry(&e);
  }

  // The same record with a 16-byte name: the letters behind it are not the name's.
  res[sel + 4] = 16;
  e = {};
  ASSERT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &e, 7, res.data(), ULONG(res.size())), 1);
  EXPECT_EQ(std::string(e.szName), "Albertus      Xb");
  EXPECT_FALSE(e.bBoldSimulated);
  EXPECT_FALSE(e.bItalicSimulated);
  Font_FreeDeviceFontEntry(&e);

  // A resource that ends after byte 23 of the record: bold only.
  res[sel + 4] = 19;
  std::vector<BYTE> cut(res.begin(), res.begin() + sel + 24);
  e = {};
  ASSERT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &e, 7, cut.data(), ULONG(cut.size())), 1);
  EXPECT_TRUE(e.bBoldSimulated);
  EXPECT_FALSE(e.bItalicSimulated);
  Font_FreeDeviceFontEntry(&e);

  // A width table that ends the resource without the extra entry.
  std::vector<BYTE> arial = Resource(17);
  ASSERT_FALSE(arial.empty());
  IFIMETRICS ifi;
  memcpy(&ifi, arial.data() + 60, sizeof ifi);
  const uint32_t dpWidths = U32(arial, 20);
  const size_t n = ifi.chLastChar - ifi.chFirstChar + 1;
  ASSERT_GT(arial.size(), dpWidths + 2 * n);
  arial[dpWidths + 2 * n - 2] = 0x34;  // the last stored width
  arial[dpWidths + 2 * n - 1] = 0x12;
  arial[12] = arial[13] = arial[14] = arial[15] = 0;  // no name record behind the table
  std::vector<BYTE> tail(arial.begin(), arial.begin() + dpWidths + 2 * n);
  e = {};
  ASSERT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &e, 16, tail.data(), ULONG(tail.size())), 1);
  ASSERT_NE(e.pWidthTable, nullptr);
  EXPECT_EQ(e.cbWidthTable, 2 * (n + 1));
  EXPECT_EQ(e.pWidthTable[n - 1], 0x1234);
  EXPECT_EQ(e.pWidthTable[n], 0);
  EXPECT_EQ(e.szName[0], 0);
  Font_FreeDeviceFontEntry(&e);

  // Metrics that do not fit the resource: the entry stays empty.
  std::vector<BYTE> shortRes(arial.begin(), arial.begin() + 100);
  e = {};
  EXPECT_EQ(Font_FillDeviceFontEntry(pdev_->hFontModule, &e, 16, shortRes.data(), ULONG(shortRes.size())), 0);
  EXPECT_EQ(e.pMetrics, nullptr);
}

// ---- font queries -----------------------------------------------------------------------

TEST_F(DeviceFontsTest, QueryFontAndTreeAnswerFromTheTable) {
  Font_LoadDeviceFonts(pdev_);
  ULONG_PTR id = 77;
  EXPECT_EQ(DrvQueryFont(Handle(), 0, 0, &id), nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(DrvQueryFont(Handle(), 0, 128, nullptr), Entry(127).pMetrics);
  EXPECT_EQ(Name(Entry(127).pMetrics, Entry(127).pMetrics->dpwszFamilyName), u"HGPMincho-Light");
  EXPECT_EQ(DrvQueryFont(Handle(), 0, 1, nullptr), Entry(0).pMetrics);

  id = 77;
  EXPECT_EQ(DrvQueryFontTree(Handle(), 0, 113, QFT_GLYPHSET, &id), Entry(112).pGlyphSet);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(DrvQueryFontTree(Handle(), 0, 113, QFT_KERNPAIRS, nullptr), nullptr);
  EXPECT_EQ(DrvQueryFontTree(Handle(), 0, 0, QFT_GLYPHSET, nullptr), nullptr);

  // A settings record that claims more fonts than the table holds.
  Record().byDeviceFontCount = 200;
  EXPECT_EQ(DrvQueryFont(Handle(), 0, 150, nullptr), nullptr);

  // An invalid record.
  SetLastError(0);
  id = 77;
  EXPECT_EQ(DrvQueryFont(nullptr, 0, 1, &id), nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontTree(nullptr, 0, 1, QFT_GLYPHSET, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DrvQueryFontData(nullptr, nullptr, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), LONG(FD_ERROR));
  EXPECT_EQ(DrvQueryTrueTypeOutline(nullptr, nullptr, 0, FALSE, nullptr, 0, nullptr), LONG(FD_ERROR));
  EXPECT_EQ(DrvQueryTrueTypeOutline(Handle(), nullptr, 0, FALSE, nullptr, 0, nullptr), 0);
}

// A device font realized at scale s (em height in pixels / units per em),
// with y pointing down in device space.
struct RealizedFont {
  RealizedFont(ULONG iFace, PIFIMETRICS pifi, double s) : scale(s) {
    FONTOBJ fields{};
    fields.iFace = iFace;
    XFORML m{FLOATL(s), 0, 0, FLOATL(-s), 0, 0};
    pfo = Standin_EngCreateFontObj(&fields, pifi, &m);
  }
  ~RealizedFont() { Standin_EngDeleteFontObj(pfo); }
  FONTOBJ *pfo;
  double scale;
};

bool NearFix(FIX v, double exact) { return v % 16 == 0 && std::fabs(v - exact) <= 8.5; }

TEST_F(DeviceFontsTest, MaxExtentsOfProportionalAndFixedFonts) {
  Font_LoadDeviceFonts(pdev_);
  for (int iFace : {17, 41, 113}) {  // Arial, Courier, HGGothic-Bold
    SCOPED_TRACE(iFace);
    IFIMETRICS *pifi = Entry(iFace - 1).pMetrics;
    const double s = 100.0 / pifi->fwdUnitsPerEm;  // 12 points at 600 dpi
    RealizedFont font(ULONG(iFace), pifi, s);
    ASSERT_NE(font.pfo, nullptr);
    FD_DEVICEMETRICS dm;
    memset(&dm, 0x5A, sizeof dm);
    EXPECT_EQ(DrvQueryFontData(Handle(), font.pfo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
    EXPECT_EQ(DrvQueryFontData(Handle(), font.pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
    EXPECT_EQ(dm.flRealizedType, 0u);
    EXPECT_FLOAT_EQ(dm.pteBase.x, 1.0f);
    EXPECT_FLOAT_EQ(dm.pteBase.y, 0.0f);
    EXPECT_FLOAT_EQ(dm.pteSide.x, 0.0f);
    EXPECT_FLOAT_EQ(dm.pteSide.y, 1.0f);
    EXPECT_NEAR(dm.cxMax, pifi->fwdMaxCharInc * s, 1.0);
    EXPECT_TRUE(NearFix(dm.fxMaxAscender, 16 * pifi->rclFontBox.top * s)) << dm.fxMaxAscender;
    const bool fixed = iFace == 41;
    EXPECT_EQ(dm.lD, fixed ? LONG(dm.cxMax) : 0);
    if (fixed) {
      EXPECT_EQ(dm.lNonLinearIntLeading, 0);
      EXPECT_EQ(dm.lNonLinearExtLeading, 0);
      const double d = std::max(0.0, -pifi->rclFontBox.bottom + 1000.0 + pifi->rclFontBox.bottom - pifi->rclFontBox.top);
      EXPECT_TRUE(NearFix(dm.fxMaxDescender, 16 * d * s)) << dm.fxMaxDescender;
    } else {
      EXPECT_TRUE(NearFix(dm.fxMaxDescender, -16 * pifi->rclFontBox.bottom * s)) << dm.fxMaxDescender;
    }
    if (iFace == 17) {
      EXPECT_EQ(dm.lNonLinearIntLeading, 0x5A5A5A5A);  // not written for a proportional font
    } else {
      EXPECT_EQ(dm.lNonLinearIntLeading, 0);  // fixed pitch, also DBCS
    }
    EXPECT_EQ(dm.ptlUnderline1.x, 0);
    EXPECT_NEAR(dm.ptlUnderline1.y, pifi->fwdUnderscorePosition * s, 1.0);
    EXPECT_EQ(dm.ptlSOThickness.y, dm.ptlULThickness.y);
    EXPECT_EQ(dm.cyMax, 0x5A5A5A5Au);  // not written
  }
}

// Mode 3 without a buffer writes nothing; a buffer too small for the record
// is refused.
TEST_F(DeviceFontsTest, MaxExtentsWithoutOrWithASmallBuffer) {
  Font_LoadDeviceFonts(pdev_);
  RealizedFont font(17, Entry(16).pMetrics, 0.05);
  EXPECT_EQ(DrvQueryFontData(Handle(), font.pfo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  BYTE small[64];
  EXPECT_EQ(DrvQueryFontData(Handle(), font.pfo, QFD_MAXEXTENTS, 0, nullptr, small, sizeof small), LONG(FD_ERROR));
}

TEST_F(DeviceFontsTest, GlyphAdvancesFromTheWidthTableOrTheFixedWidths) {
  Font_LoadDeviceFonts(pdev_);
  const DeviceFontEntry &arial = Entry(16);
  const IFIMETRICS &ifi = *arial.pMetrics;
  const double s = 100.0 / ifi.fwdUnitsPerEm;
  RealizedFont font(17, arial.pMetrics, s);
  auto widthOf = [&](int c) { return arial.pWidthTable[c - ifi.chFirstChar]; };
  ASSERT_GT(ifi.chFirstChar, 0);
  struct {
    HGLYPH hg;
    double w;
  } cases[] = {{'A', double(widthOf('A'))},
               {'W', double(widthOf('W'))},
               {HGLYPH(ifi.chFirstChar) - 1, double(widthOf(ifi.chDefaultChar))},  // outside the table: default
               {0x3042, double(ifi.fwdAveCharWidth)}};                            // not a byte
  for (const auto &c : cases) {
    SCOPED_TRACE(c.hg);
    GLYPHDATA gd;
    memset(&gd, 0, sizeof gd);
    EXPECT_EQ(DrvQueryFontData(Handle(), font.pfo, QFD_GLYPHANDBITMAP, c.hg, &gd, nullptr, 0), 0);
    EXPECT_EQ(gd.hg, c.hg);
    EXPECT_TRUE(NearFix(gd.fxD, 16 * c.w * s)) << gd.fxD;
    EXPECT_EQ(gd.fxAB, gd.fxD);
    EXPECT_EQ(gd.fxA, 0);
    EXPECT_EQ(gd.ptqD.x.u.HighPart, gd.fxD);
    EXPECT_EQ(gd.ptqD.x.u.LowPart, 0u);
    EXPECT_EQ(gd.ptqD.y.u.HighPart, 0);
    EXPECT_TRUE(NearFix(gd.fxInkTop, 16 * ifi.rclFontBox.top * s));
    EXPECT_TRUE(NearFix(gd.fxInkBottom, 16 * ifi.rclFontBox.bottom * s));  // below the baseline: negative
  }
  EXPECT_EQ(DrvQueryFontData(Handle(), font.pfo, QFD_GLYPHANDBITMAP, 'A', nullptr, nullptr, 0), 0);

  // The fixed-pitch DBCS font takes its maximum advance.
  const IFIMETRICS &gothic = *Entry(112).pMetrics;
  RealizedFont dbcs(113, Entry(112).pMetrics, s);
  GLYPHDATA gd{};
  EXPECT_EQ(DrvQueryFontData(Handle(), dbcs.pfo, QFD_GLYPHANDBITMAP, 0x82A0, &gd, nullptr, 0), 0);
  EXPECT_TRUE(NearFix(gd.fxD, 16 * gothic.fwdMaxCharInc * s)) << gd.fxD;
}

// Fonts that are not device fonts, fonts without a transform and other modes
// are refused.
TEST_F(DeviceFontsTest, QueryFontDataRefusesOtherFonts) {
  Font_LoadDeviceFonts(pdev_);
  // Metrics whose family name no device font has.
  std::vector<BYTE> other(Entry(16).pMetrics->cjThis);
  memcpy(other.data(), Entry(16).pMetrics, other.size());
  IFIMETRICS *pOther = reinterpret_cast<IFIMETRICS *>(other.data());
  other[pOther->dpwszFamilyName] = 'B';  // "Brial"
  RealizedFont stranger(17, pOther, 0.05);
  GLYPHDATA gd{};
  EXPECT_EQ(DrvQueryFontData(Handle(), stranger.pfo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), LONG(FD_ERROR));

  // Any device family will do; the entry used is iFace's.
  RealizedFont courierNamed(17, Entry(40).pMetrics, 0.05);
  EXPECT_EQ(DrvQueryFontData(Handle(), courierNamed.pfo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), 0);

  FONTOBJ fields{};
  fields.iFace = 17;
  FONTOBJ *noXform = Standin_EngCreateFontObj(&fields, Entry(16).pMetrics, nullptr);
  EXPECT_EQ(DrvQueryFontData(Handle(), noXform, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), LONG(FD_ERROR));
  Standin_EngDeleteFontObj(noXform);

  RealizedFont arial(17, Entry(16).pMetrics, 0.05);
  EXPECT_EQ(DrvQueryFontData(Handle(), arial.pfo, QFD_GLYPHANDOUTLINE, 'A', &gd, nullptr, 0), LONG(FD_ERROR));
  RealizedFont noFace(0, Entry(16).pMetrics, 0.05);
  EXPECT_EQ(DrvQueryFontData(Handle(), noFace.pfo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), LONG(FD_ERROR));
}

// DrvDestroyFont frees the cache of the font object, filled or not (the
// sanitizer build sees a leak otherwise).
TEST(DestroyFontTest, FreesTheCache) {
  FONTOBJ fo{};
  auto *cache = static_cast<TrueTypeFontCache *>(EngAllocMem(FL_ZERO_MEMORY, sizeof(TrueTypeFontCache), 0));
  ASSERT_NE(cache, nullptr);
  fo.pvConsumer = cache;
  DrvDestroyFont(&fo);
  EXPECT_EQ(fo.pvConsumer, nullptr);  // never filled: freed as well

  cache = static_cast<TrueTypeFontCache *>(EngAllocMem(FL_ZERO_MEMORY, sizeof(TrueTypeFontCache), 0));
  fo.pvConsumer = cache;
  cache->bTablesRead = 1;
  cache->pCmap = static_cast<uint8_t *>(EngAllocMem(0, 64, 0));
  DrvDestroyFont(&fo);
  EXPECT_EQ(fo.pvConsumer, nullptr);
  DrvDestroyFont(&fo);
  DrvDestroyFont(nullptr);
}

// ---- the Shift-JIS repertoire --------------------------------------------------------------

// Text_IsCp932Char agrees, for every UTF-16 unit, with the set of characters
// that code page 932's single- and double-byte codes decode to, less the
// controls and the user-defined characters.
TEST(Cp932RepertoireTest, AgreesWithTheCodePageOverAllUnits) {
  std::set<WCHAR> decoded;
  auto decode = [&](const char *mb, int n) {
    WCHAR wc[2];
    if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, mb, n, wc, 2) == 1) decoded.insert(wc[0]);
  };
  for (int b = 0; b < 256; ++b) {
    const char mb[1] = {char(b)};
    decode(mb, 1);
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const char mb[2] = {char(lead), char(trail)};
      decode(mb, 2);
    }
  auto excluded = [](unsigned wc) {
    return wc <= 0x1F || wc == 0x7F || wc == 0x80 || (wc >= 0xE000 && wc <= 0xE757) || (wc >= 0xF8F0 && wc <= 0xF8F3);
  };
  int members = 0, single = 0;
  for (unsigned wc = 0; wc < 0x10000; ++wc) {
    const bool expected = decoded.count(WCHAR(wc)) && !excluded(wc);
    ASSERT_EQ(Text_IsCp932Char(WCHAR(wc)), expected ? 1 : 0) << std::hex << int(wc);
    members += expected;
    single += expected && (wc <= 0x7E || (wc >= 0xFF61 && wc <= 0xFF9F));
  }
  EXPECT_EQ(members, 7484);
  EXPECT_EQ(single, 158);
  for (WCHAR wc : {0x00A2, 0x00A3, 0x00A5, 0x00AC, 0x2016, 0x2212, 0x301C, 0xE000, 0xF8F0, 0x0000, 0x007F})
    EXPECT_EQ(Text_IsCp932Char(wc), 0) << std::hex << int(wc);
  for (WCHAR wc : {0x0020, 0x007E, 0xFF61, 0xFF9F, 0x3042, 0x4E9C, 0xFFE5, 0x2460})
    EXPECT_EQ(Text_IsCp932Char(wc), 1) << std::hex << int(wc);
}

// ---- substitution ----------------------------------------------------------------------------

int32_t ByteSum(const char *s) {
  int32_t sum = 0;
  for (; *s; ++s) sum += BYTE(*s);
  return sum;
}

class SubstituteTest : public DeviceFontsTest {
 protected:
  void SetUp() override {
    DeviceFontsTest::SetUp();
    Font_LoadDeviceFonts(pdev_);
    OEMDEV &r = Record();
    r.nTTFont = 0;
    memset(r.bySubPrnFontIndex, 0, sizeof r.bySubPrnFontIndex);
    memset(r.SubTTFontNameNumber, 0, sizeof r.SubTTFontNameNumber);
    SetRow(0, "Arial", 5);
    SetRow(1, "Times New Roman", 23);
    SetRow(2, "MS Gothic", 29);
    SetRow(3, "Tahoma", 3);
    SetRow(4, "Arial", 8);
    r.SubFontEntryNum = 5;
  }
  void SetRow(int j, const char *name, int family) {
    int32_t key = ByteSum(name);
    memcpy(reinterpret_cast<BYTE *>(&Record()) + offsetof(OEMDEV, SubTTFontNameNumber) + 4 * j, &key, 4);
    Record().bySubPrnFontIndex[j] = BYTE(family);
  }
  struct Case {
    const char *label;
    const char *family;
    BYTE charset;
    std::u16string text;
    DWORD codePage;
    int expected;
    FLONG flFontType = 0;
    USHORT fsSelection = 0;
    BOOL vertical = FALSE;
    BOOL glyphIndex = FALSE;
    ULONG flInfo = 0;
  };
  int Select(const Case &c) {
    IFIMETRICS ifi{};
    ifi.jWinCharSet = c.charset;
    ifi.fsSelection = c.fsSelection;
    ifi.flInfo = c.flInfo;
    FONTOBJ fo{};
    fo.flFontType = c.flFontType | FO_TYPE_TRUETYPE;
    STROBJ *pstro = Standin_EngCreateStrObj(c.text.data(), ULONG(c.text.size()), 0, c.codePage);
    const int r = Font_SelectSubstitute(pdev_, &fo, &ifi, pstro, c.family, int(strlen(c.family)), c.vertical,
                                        c.glyphIndex);
    Standin_EngDeleteStrObj(pstro);
    return r;
  }
};

TEST_F(SubstituteTest, RowsKeysAndRepertoire) {
  const std::u16string kana = u"\u3042\u3044\uFF71ABC \u4E9C";
  const Case cases[] = {
      {"Latin string, family 5 regular", "Arial", 0, u"Hello", 1252, 16},
      {"bold by the font type", "Arial", 0, u"Hello", 1252, 17, FO_SIM_BOLD},
      {"italic by the selection", "Arial", 0, u"Hello", 1252, 18, 0, FM_SEL_ITALIC},
      {"bold italic in family 3", "Tahoma", 0, u"x", 0, 11, FO_SIM_BOLD, FM_SEL_ITALIC},
      {"same byte sum, first row wins", "Laira", 0, u"x", 1252, 16},
      {"no row", "Verdana", 0, u"x", 1252, -1},
      {"glyph-index text", "Arial", 0, u"x", 1252, -1, 0, 0, FALSE, TRUE},
      {"code page outside the gate", "Arial", 0, u"x", 437, -1},
      {"signed font passes the gate", "Arial", 0, u"x", 437, 16, 0, 0, FALSE, FALSE, FM_INFO_DSIG},
      {"above 0xFF in code page 932", "Arial", 0, u"caf\u00E9\u20AC", 932, -1},
      {"the same string in code page 1252", "Arial", 0, u"caf\u00E9\u20AC", 1252, 16},
      {"Shift-JIS repertoire", "MS Gothic", 128, kana, 932, 112},
      {"vertical font: key without the at sign", "@MS Gothic", 128, kana, 932, 112, 0, 0, TRUE},
      {"yen sign", "MS Gothic", 128, u"\u3042\u00A5", 932, -1},
      {"minus sign", "MS Gothic", 128, u"1\u22122", 932, -1},
      {"user-defined character", "MS Gothic", 128, u"\uE001", 932, -1},
      {"character set differs from the device font's", "Times New Roman", 128, u"x", 932, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(Select(c), c.expected) << c.label;
}

TEST_F(SubstituteTest, SettingsThatForbidOrBreakTheSubstitution) {
  const Case arial{"", "Arial", 0, u"Hello", 1252, 16};
  Record().nTTFont = 1;
  EXPECT_EQ(Select(arial), -1);
  Record().nTTFont = 0;
  Record().SubFontEntryNum = 0;
  EXPECT_EQ(Select(arial), -1);
  Record().SubFontEntryNum = 5;

  // A row whose device family has another character set ends the search,
  // even when a later row would fit.
  SetRow(0, "Arial", 29);
  SetRow(3, "Arial", 5);
  EXPECT_EQ(Select(arial), -1);

  // Families 0 and beyond the table.
  SetRow(0, "Arial", 0);
  EXPECT_EQ(Select(arial), -1);
  SetRow(0, "Arial", 33);
  EXPECT_EQ(Select(arial), -1);

  // A device entry without metrics.
  SetRow(0, "Arial", 5);
  EXPECT_EQ(Select(arial), 16);
  Font_FreeDeviceFontEntry(&pdev_->pDeviceFonts[16]);
  EXPECT_EQ(Select(arial), -1);
}

}  // namespace
