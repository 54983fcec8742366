// Font and string objects, the glyph sets of single-byte code pages and the
// engine's memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "standin/engine.h"
#include "win/winddi.h"
#include "win/winnls.h"

namespace {

// The glyph of a character in a glyph set, or -1.
long HandleOf(const FD_GLYPHSET *gs, WCHAR wc) {
  for (ULONG r = 0; r < gs->cRuns; ++r) {
    const WCRUN &run = (&gs->awcrun[0])[r];
    if (wc >= run.wcLow && wc < run.wcLow + run.cGlyphs) return long(run.phg[wc - run.wcLow]);
  }
  return -1;
}

// Every code the code page decodes is in the set, under its character, in
// ascending separate runs whose handles follow each other in one block of
// cjThis bytes.
TEST(EngineGlyphSetTest, SingleByteCodePages) {
  for (INT cp : {1252, 932}) {
    SCOPED_TRACE(cp);
    FD_GLYPHSET *gs = EngComputeGlyphSet(cp, 0, 256);
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(gs->flAccel, ULONG(GS_8BIT_HANDLES));
    ULONG glyphs = 0;
    for (ULONG r = 0; r < gs->cRuns; ++r) {
      const WCRUN &run = (&gs->awcrun[0])[r];
      if (r) {
        const WCRUN &prev = (&gs->awcrun[0])[r - 1];
        EXPECT_GT(run.wcLow, prev.wcLow + prev.cGlyphs);
        EXPECT_EQ(run.phg, prev.phg + prev.cGlyphs);
      }
      EXPECT_LE(reinterpret_cast<const BYTE *>(run.phg + run.cGlyphs), reinterpret_cast<const BYTE *>(gs) + gs->cjThis);
      glyphs += run.cGlyphs;
    }
    EXPECT_EQ(glyphs, gs->cGlyphsSupported);
    int decodable = 0;
    for (int b = 0; b < 256; ++b) {
      const char c = char(b);
      WCHAR wc = 0;
      if (MultiByteToWideChar(UINT(cp), MB_ERR_INVALID_CHARS, &c, 1, &wc, 1) != 1) continue;
      ++decodable;
      EXPECT_EQ(HandleOf(gs, wc), b) << b;
    }
    EXPECT_EQ(ULONG(decodable), gs->cGlyphsSupported);
    EngFreeMem(gs);
  }
  FD_GLYPHSET *latin = EngComputeGlyphSet(0, 0x20, 0x5F);  // the ANSI code page, printable ASCII
  ASSERT_NE(latin, nullptr);
  EXPECT_EQ(latin->cRuns, 1u);
  EXPECT_EQ(latin->awcrun[0].wcLow, u' ');
  EXPECT_EQ(latin->awcrun[0].cGlyphs, 0x5F);
  EngFreeMem(latin);
  EXPECT_EQ(EngComputeGlyphSet(12345, 0, 256), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, 200, 100), nullptr);
}

// Sets asked for again (as a driver does for each of its fonts) are each the
// caller's own: the same glyphs, runs that point into their own handles, and
// freeing one leaves the others whole.
TEST(EngineGlyphSetTest, EverySetIsTheCallersOwn) {
  FD_GLYPHSET *first = EngComputeGlyphSet(1252, 0, 256);
  FD_GLYPHSET *second = EngComputeGlyphSet(1252, 0, 256);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  ASSERT_EQ(first->cjThis, second->cjThis);
  ASSERT_EQ(first->cRuns, second->cRuns);
  const BYTE *base1 = reinterpret_cast<const BYTE *>(first), *base2 = reinterpret_cast<const BYTE *>(second);
  for (ULONG r = 0; r < second->cRuns; ++r) {
    const WCRUN &run1 = (&first->awcrun[0])[r], &run2 = (&second->awcrun[0])[r];
    EXPECT_EQ(run1.wcLow, run2.wcLow);
    EXPECT_EQ(run1.cGlyphs, run2.cGlyphs);
    EXPECT_EQ(reinterpret_cast<const BYTE *>(run1.phg) - base1, reinterpret_cast<const BYTE *>(run2.phg) - base2);
    EXPECT_GE(reinterpret_cast<const BYTE *>(run2.phg), base2);
    EXPECT_LE(reinterpret_cast<const BYTE *>(run2.phg + run2.cGlyphs), base2 + second->cjThis);
  }
  EngFreeMem(first);
  for (int b : {0x41, 0x80, 0xE9}) {
    WCHAR wc = 0;
    const char c = char(b);
    ASSERT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &c, 1, &wc, 1), 1);
    EXPECT_EQ(HandleOf(second, wc), b) << b;
  }
  // Another range of the same code page is a set of its own.
  FD_GLYPHSET *upper = EngComputeGlyphSet(1252, 0x80, 0x80);
  ASSERT_NE(upper, nullptr);
  EXPECT_LT(upper->cGlyphsSupported, second->cGlyphsSupported);
  EXPECT_EQ(HandleOf(upper, u'\u00E9'), 0xE9);
  EngFreeMem(upper);
  EngFreeMem(second);
}

TEST(EngineFontObjectTest, MetricsTransformAndCodePage) {
  alignas(8) BYTE metrics[256] = {};
  FONTOBJ fields{};
  fields.iFace = 7;
  fields.flFontType = FO_TYPE_TRUETYPE | FO_SIM_BOLD;
  XFORML m{2, 0, 0, 2, 0, 0};
  FONTOBJ *pfo = Standin_EngCreateFontObj(&fields, reinterpret_cast<PIFIMETRICS>(metrics), &m);
  ASSERT_NE(pfo, nullptr);
  EXPECT_EQ(pfo->iFace, 7u);
  EXPECT_EQ(pfo->flFontType, ULONG(FO_TYPE_TRUETYPE | FO_SIM_BOLD));
  EXPECT_EQ(FONTOBJ_pifi(pfo), reinterpret_cast<PIFIMETRICS>(metrics));
  XFORMOBJ *pxo = FONTOBJ_pxoGetXform(pfo);
  ASSERT_NE(pxo, nullptr);
  POINTL p{3, 4};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &p, &p));
  EXPECT_EQ(p.x, 96);
  EXPECT_EQ(p.y, 128);
  Standin_EngDeleteFontObj(pfo);

  FONTOBJ *bare = Standin_EngCreateFontObj(nullptr, nullptr, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(FONTOBJ_pifi(bare), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(bare), nullptr);
  Standin_EngDeleteFontObj(bare);
  FONTOBJ foreign{};
  EXPECT_EQ(FONTOBJ_pifi(&foreign), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(&foreign), nullptr);

  STROBJ *pstro = Standin_EngCreateStrObj(u"Abc", 3, SO_HORIZONTAL, 932);
  ASSERT_NE(pstro, nullptr);
  EXPECT_EQ(pstro->cGlyphs, 3u);
  EXPECT_EQ(std::u16string(pstro->pwszOrg, 3), u"Abc");
  EXPECT_EQ(STROBJ_dwGetCodePage(pstro), 932u);
  Standin_EngDeleteStrObj(pstro);
  STROBJ foreignString{};
  EXPECT_EQ(STROBJ_dwGetCodePage(&foreignString), 0u);
}

TEST(EngineMemoryTest, ZeroedAndAligned) {
  auto *p = static_cast<BYTE *>(EngAllocMem(FL_ZERO_MEMORY, 100, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  EngFreeMem(p);
  EngFreeMem(nullptr);
}

}  // namespace

namespace {

std::vector<BYTE> ReadFontFile(const char *path) {
  FILE *f = fopen(path, "rb");
  std::vector<BYTE> bytes;
  if (!f) return bytes;
  for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<BYTE>(c));
  fclose(f);
  return bytes;
}

// A string's glyphs and positions come back in one enumeration batch, again
// after a restart.
TEST(EngineStringTest, GlyphPositionsAreEnumerated) {
  STROBJ *so = Standin_EngCreateStrObj(u"Hi", 2, 0, 1252);
  ASSERT_NE(so, nullptr);
  const HGLYPH hg[] = {43, 76};
  const POINTL pt[] = {{100, 200}, {160, 200}};
  ASSERT_TRUE(Standin_EngSetStrObjGlyphs(so, hg, pt));
  ASSERT_NE(so->pgp, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    STROBJ_vEnumStart(so);
    ULONG c = 0;
    GLYPHPOS *pgp = nullptr;
    EXPECT_FALSE(STROBJ_bEnum(so, &c, &pgp));
    ASSERT_EQ(c, 2u);
    EXPECT_EQ(pgp[1].hg, 76u);
    EXPECT_EQ(pgp[1].ptl.x, 160);
    EXPECT_FALSE(STROBJ_bEnum(so, &c, &pgp));
    EXPECT_EQ(c, 0u);
  }
  Standin_EngDeleteStrObj(so);
}

// Glyph images of a TrueType font under its transform: upright glyphs stand
// above the baseline (negative top offset), a quarter turn lays them on
// their side, and each row is padded to a whole byte.
TEST(EngineGlyphTest, GlyphBitsFollowTheTransform) {
  const std::vector<BYTE> file = ReadFontFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  ASSERT_FALSE(file.empty());
  const float s = 100.0f / 2048.0f;  // a 100-pixel em
  struct Case {
    XFORML m;
    bool tall;
  } cases[] = {{{s, 0, 0, s, 0, 0}, true}, {{0, -s, s, 0, 0, 0}, false}};
  for (const Case &c : cases) {
    FONTOBJ fields = {};
    fields.flFontType = FO_TYPE_TRUETYPE;
    FONTOBJ *fo = Standin_EngCreateFontObj(&fields, nullptr, &c.m);
    ASSERT_NE(fo, nullptr);
    ULONG cj = 0;
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(fo, &cj), nullptr);
    ASSERT_TRUE(Standin_EngSetFontObjFile(fo, file.data(), static_cast<ULONG>(file.size()), 0));
    EXPECT_NE(FONTOBJ_pvTrueTypeFontFile(fo, &cj), nullptr);
    EXPECT_EQ(cj, file.size());
    HGLYPH hg = 43;  // "H" in this font
    GLYPHDATA *gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID *>(&gd)), 1u);
    const GLYPHBITS *gb = gd->gdf.pgb;
    ASSERT_NE(gb, nullptr);
    const LONG w = gb->sizlBitmap.cx, h = gb->sizlBitmap.cy;
    if (c.tall) {
      EXPECT_GT(h, w);
      EXPECT_NEAR(h, 69, 1);  // the cap height, 1409 units
      EXPECT_NEAR(gb->ptlOrigin.y, -69, 1);
      EXPECT_NEAR(gd->fxD / 16, 72, 1);  // advance 1479 units
    } else {
      EXPECT_GT(w, h);
    }
    // Every row's ink ends within its last byte, and some pixel is set.
    const size_t cbRow = (w + 7) / 8;
    int ink = 0;
    const BYTE *rows = gb->aj;  // the rows run past the record's declared array
    for (LONG y = 0; y < h; ++y) {
      if (w % 8) {
        EXPECT_EQ(rows[y * cbRow + cbRow - 1] & (0xFF >> (w % 8)), 0) << y;
      }
      for (size_t b = 0; b < cbRow; ++b) ink += rows[y * cbRow + b] != 0;
    }
    EXPECT_GT(ink, 0);
    HGLYPH bad = 1000000;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &bad, reinterpret_cast<PVOID *>(&gd)), 0u);
    Standin_EngDeleteFontObj(fo);
  }
}

}  // namespace
