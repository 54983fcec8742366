// Text output and the glyph mode GDI is told.
// One DrvTextOut call becomes rectangles, the text brush, the printer font and Text operators.
#include "text/text_output.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "draw/brush_select.h"
#include "text/char_download.h"
#include "draw/clip_select.h"
#include "text/device_fonts.h"
#include "text/download_fonts.h"
#include "drender.h"
#include "output/gstate_cache.h"
#include "hooks.h"
#include "draw/path_output.h"
#include "job/spooler_lookup.h"
#include "xl_font_resources.h"
#include "output/xl_output.h"
#include "text/xl_text.h"

namespace {

constexpr int kTableSize = 3601;

// truncate(1000 x cos) and truncate(1000 x sin) of every tenth of a degree,
// with the values the printer's tables hold where rounding of the angle
// gives another.
struct TrigTables {
  int32_t cos[kTableSize];
  int32_t sin[kTableSize];
  TrigTables() {
    const double kPi = 3.14159265358979323846;
    for (int i = 0; i < kTableSize; ++i) {
      const double a = i * kPi / 1800.0;
      cos[i] = static_cast<int32_t>(std::trunc(1000.0 * std::cos(a)));
      sin[i] = static_cast<int32_t>(std::trunc(1000.0 * std::sin(a)));
    }
    cos[1799] = -1000, cos[2638] = -108, cos[3000] = 499, cos[3600] = 999;
    sin[900] = 999, sin[1500] = 500, sin[2100] = -499, sin[2699] = -1000, sin[2701] = -1000;
    sin[3457] = -247, sin[3538] = -108;
    // cos 120 and sin 30 are exactly -1/2 and 1/2: the double computation
    // falls a hair short of them.
    cos[1200] = -500, sin[300] = 500;
  }
};

const TrigTables &Trig() {
  static const TrigTables t;
  return t;
}

const OEMDEV &Record(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

const WCHAR *FamilyName(const IFIMETRICS *pifi) {
  return reinterpret_cast<const WCHAR *>(reinterpret_cast<const BYTE *>(pifi) + pifi->dpwszFamilyName);
}

int SimulatedStyle(FLONG fl) {
  const BOOL bItalic = (fl & FO_SIM_ITALIC) != 0, bBold = (fl & FO_SIM_BOLD) != 0;
  return bItalic && bBold ? 4 : bItalic ? 2 : bBold ? 1 : 0;
}

int FaceStyle(USHORT fsSelection) {
  const BOOL bItalic = (fsSelection & FM_SEL_ITALIC) != 0, bBold = (fsSelection & FM_SEL_BOLD) != 0;
  return bItalic && bBold ? 4 : bItalic ? 2 : bBold ? 1 : 0;
}

// The family name in narrow characters of the font's character set.
void NarrowFamily(const IFIMETRICS *pifi, char *pszDest) {
  const int cp = pifi->jWinCharSet == 0 ? 1252 : pifi->jWinCharSet == 128 ? 932 : -1;
  Reg_WideToAnsi(FamilyName(pifi), -1, pszDest, 64, cp);
  pszDest[63] = 0;
}

// The first glyph of the string and its positions.
struct Glyphs {
  GLYPHPOS *pgp = nullptr;
  ULONG c = 0;
};

Glyphs StringGlyphs(STROBJ *pstro) {
  Glyphs g;
  if (pstro->pgp) {
    g.pgp = pstro->pgp;
    g.c = pstro->cGlyphs;
    return g;
  }
  STROBJ_vEnumStart(pstro);
  STROBJ_bEnum(pstro, &g.c, &g.pgp);
  return g;
}

// Every glyph of the string, in order, from its array or by enumeration.
template <typename F>
void ForEachGlyph(STROBJ *pstro, F f) {
  if (pstro->pgp) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) f(i, pstro->pgp[i]);
    return;
  }
  STROBJ_vEnumStart(pstro);
  ULONG i = 0;
  for (BOOL bMore = TRUE; bMore;) {
    ULONG c = 0;
    GLYPHPOS *pgp = nullptr;
    bMore = STROBJ_bEnum(pstro, &c, &pgp);
    for (ULONG k = 0; k < c && pgp && i < pstro->cGlyphs; ++k, ++i) f(i, pgp[k]);
    if (c == 0) break;
  }
}

void FillRectangle(PDEV *pPdev, BRUSHOBJ *pbo, POINTL *pptlOrg, const RECTL &rc, BYTE rop3, BOOL bWatermarkBackground) {
  Draw_SetBrush(pPdev, pbo, pptlOrg, TRUE);
  if (bWatermarkBackground)
    Xl_WriteSetROP(pPdev, 0xA8);
  else
    Xl_SetRop3(pPdev, rop3);
  Draw_SetPen(pPdev, nullptr, nullptr, nullptr, FALSE);
  Xl_SetFillMode(pPdev, 1);
  Xl_WriteRectangle(pPdev, static_cast<int16_t>(rc.left), static_cast<int16_t>(rc.top),
                    static_cast<int16_t>(rc.right), static_cast<int16_t>(rc.bottom));
}

void CloseChar(PDEV *pPdev) {
  if (!pPdev->bCharOpen) return;
  static const BYTE kEndChar = 0x54;
  WriteOutput(pPdev, &kEndChar, 1);
  pPdev->bCharOpen = 0;
}

// The text's codes for a device font, by its character set.
struct DeviceText {
  void *pText = nullptr;  // GlobalAlloc, or pwszOrg itself
  BOOL bOwned = FALSE;
  BOOL bWide = TRUE;
  BOOL bDoubleByte = FALSE;
  ~DeviceText() {
    if (bOwned) GlobalFree(pText);
  }
};

void DeviceFontText(STROBJ *pstro, BYTE jWinCharSet, DeviceText *t) {
  const ULONG n = pstro->cGlyphs;
  WCHAR *pw = pstro->pwszOrg;
  t->pText = pw;
  if (jWinCharSet == 0) {
    char *p = static_cast<char *>(GlobalAlloc(GPTR, n + 1));
    if (!p) return;
    Reg_WideToAnsi(pw, static_cast<int>(n), p, static_cast<int>(n + 1), 1252);
    t->pText = p, t->bOwned = TRUE, t->bWide = FALSE;
  } else if (jWinCharSet == 2) {
    for (ULONG i = 0; i < n; ++i) pw[i] &= 0x00FF;
  } else if (jWinCharSet == 128) {
    t->bDoubleByte = TRUE;
    BOOL bSingle = TRUE;
    for (ULONG i = 0; i < n && bSingle; ++i) bSingle = pw[i] <= 0x7E || (pw[i] >= 0xFF61 && pw[i] <= 0xFF9F);
    if (bSingle) {
      char *p = static_cast<char *>(GlobalAlloc(GPTR, n + 1));
      if (!p) return;
      Reg_WideToAnsi(pw, static_cast<int>(n), p, static_cast<int>(n + 1), 932);
      t->pText = p, t->bOwned = TRUE, t->bWide = FALSE;
    } else {
      uint16_t *p = static_cast<uint16_t *>(GlobalAlloc(GPTR, (n + 1) * sizeof(uint16_t)));
      if (!p) return;
      for (ULONG i = 0; i < n; ++i) {
        char mb[4] = {};
        Reg_WideToAnsi(&pw[i], 1, mb, sizeof(mb), 932);
        p[i] = mb[1] ? static_cast<uint16_t>((BYTE(mb[0]) << 8) | BYTE(mb[1])) : BYTE(mb[0]);
      }
      t->pText = p, t->bOwned = TRUE;
    }
  }
}

}  // namespace

int32_t Text_Cos1000(int n) { return n >= 0 && n < kTableSize ? Trig().cos[n] : 0; }
int32_t Text_Sin1000(int n) { return n >= 0 && n < kTableSize ? Trig().sin[n] : 0; }

uint16_t Font_EmHeight(XFORMOBJ *pxo, int nUnitsPerEm) {
  POINTL in = {0, -nUnitsPerEm}, out = {0, 0};
  if (!pxo || !XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &out)) return 0;
  const uint32_t len = out.x == 0 ? static_cast<uint32_t>(std::labs(out.y))
                       : out.y == 0 ? static_cast<uint32_t>(std::labs(out.x))
                                    : Xl_IntHypot(out.x, out.y);
  return static_cast<uint16_t>(len >> 4);
}

int16_t Font_CharAngle(XFORMOBJ *pxo, int nUnitsPerEm) {
  POINTL in = {0, -nUnitsPerEm}, out = {0, 0};
  if (!pxo || !XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &out)) return 0;
  const int64_t x = out.x, y = out.y;
  if (y == 0) return 270;
  int64_t t = x * 10000 / y;
  int s = 0;
  if (t > 10000) {
    s = 1;
    t = 100000000 / t;
  } else if (t < -10000) {
    s = -1;
    t = 100000000 / t;
  }
  int64_t g = 0;
  for (int64_t n = 8; n >= 1; --n) g = (n * n * t * t) / (g + n * 20000 + 10000);
  const int64_t h = t * 10000 / (g + 10000);
  int64_t r = s >= 0 ? h / 174 : (-15707 - h) / 174;
  if (s > 0) r = 90 - r;
  if (s < 0) {
    r += (x > 0 && y < 0) ? 360 : 180;
  } else if ((x > 0 && y > 0) || (x < 0 && y > 0)) {
    r += 180;
  } else if (x > 0 && y < 0) {
    r += 360;
  }
  return static_cast<int16_t>(r);
}

void Font_DownloadBitmapGlyph(PDEV *pPdev, GLYPHPOS *pgp, FONTOBJ *pfo, const char *pszName, uint16_t wCode) {
  HGLYPH hg = pgp->hg;
  GLYPHDATA *pgd = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID *>(&pgd)) == 0 || !pgd || !pgd->gdf.pgb)
    return;
  pgp->pgdf = &pgd->gdf;
  const GLYPHBITS *gb = pgd->gdf.pgb;
  const LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0 || cx > 0xFFFF || cy > 0xFFFF) return;
  XlBitmapGlyph bm = {};
  bm.nLeftOffset = static_cast<int16_t>(gb->ptlOrigin.x);
  bm.nTopOffset = static_cast<int16_t>(-gb->ptlOrigin.y);
  bm.wWidth = static_cast<uint16_t>((cx + 31) & ~31);
  bm.wHeight = static_cast<uint16_t>(cy);
  bm.wSourceRowBits = static_cast<uint16_t>(cx);
  const uint32_t cbData = static_cast<uint32_t>(cy) * ((cx + 31) / 32) * 4;
  Xl_WriteChar(pPdev, pszName, gb->aj, cbData, wCode, nullptr, &bm, TRUE);
}

int16_t *Text_BuildSpacing(PDEV *pPdev, FONTOBJ *pfo, STROBJ *pstro, int nAngle, BOOL bDeviceFont) {
  const ULONG n = pstro->cGlyphs;
  auto *pSpacing = static_cast<int16_t *>(GlobalAlloc(GPTR, (2 * n + 1) * sizeof(int16_t)));
  if (!pSpacing) return nullptr;
  int16_t *px = pSpacing, *py = pSpacing + n;
  // A copy of the positions: glyph handles and places of every glyph.
  auto *pPos = static_cast<GLYPHPOS *>(GlobalAlloc(GPTR, (n + 1) * sizeof(GLYPHPOS)));
  if (!pPos) {
    GlobalFree(pSpacing);
    return nullptr;
  }
  ForEachGlyph(pstro, [&](ULONG i, const GLYPHPOS &gp) { pPos[i] = gp; });
  const FLONG kFixedPitch = SO_ZERO_BEARINGS | SO_CHAR_INC_EQUAL_BM_BASE | SO_MAXEXT_EQUAL_BM_SIDE;
  const BOOL bAdvances = (pstro->flAccel & kFixedPitch) == kFixedPitch;
  int k = nAngle * 10;
  if (k > 3600) k %= 3600;
  for (ULONG i = 0; i + 1 < n; ++i) {
    if (bAdvances) {
      LONG g = 0;
      HGLYPH hg = pPos[i].hg;
      if (bDeviceFont) {
        GLYPHDATA gd = {};
        if (Font_QueryDeviceFontData(pPdev, pfo, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0) != LONG(FD_ERROR))
          g = gd.fxD >> 4;
      } else {
        GLYPHDATA *pgd = nullptr;
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID *>(&pgd)) && pgd) g = pgd->fxD >> 4;
      }
      if (g == 0) continue;
      int32_t x = g * std::abs(Text_Cos1000(k)) / 1000;
      int32_t y = g * std::abs(Text_Sin1000(k)) / 1000;
      if (nAngle >= 90 && nAngle <= 270) x = -x;
      if (nAngle >= 0 && nAngle <= 180) y = -y;
      px[i] = static_cast<int16_t>(x);
      py[i] = static_cast<int16_t>(y);
    } else {
      px[i] = static_cast<int16_t>(pPos[i + 1].ptl.x - pPos[i].ptl.x);
      py[i] = static_cast<int16_t>(pPos[i + 1].ptl.y - pPos[i].ptl.y);
    }
  }
  GlobalFree(pPos);
  return pSpacing;
}

BOOL Text_DrawString(PDEV *pPdev, SURFOBJ *, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra,
                     RECTL *prclOpaque, BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix) {
  if (!pstro || !pfo) return TRUE;
  const OEMDEV &r = Record(pPdev);
  int32_t nFontId = static_cast<int32_t>(STROBJ_dwGetCodePage(pstro) + pfo->iUniq);
  const BOOL bGlyphIndex = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
  IFIMETRICS *pifi = FONTOBJ_pifi(pfo);
  const BOOL bType1 = (pfo->flFontType & FO_POSTSCRIPT) || (pifi && (pifi->flInfo & FM_INFO_TECH_TYPE1));
  const DeviceModel *pModel = g_Drender.pModel;
  const BOOL bWatermarkBackground =
      pModel && pModel->Watermark_DrawType == 2 && pPdev->bWatermarkMode && r.WmkInfo.bBkGrnd;
  char szFamily[64] = {}, szDownload[64] = {};

  if (!Draw_SetClip(pPdev, pco)) return FALSE;

  if (prclExtra) {
    for (const RECTL *p = prclExtra; p->left || p->top || p->right || p->bottom; ++p)
      FillRectangle(pPdev, pboFore, pptlOrg, *p, Xl_MixToRop3(mix), bWatermarkBackground);
  }
  if (prclOpaque)
    FillRectangle(pPdev, pboOpaque, pptlOrg, *prclOpaque, Xl_MixToRop3((mix >> 8) & 0xFF), bWatermarkBackground);

  // The text brush.
  Draw_SetBrush(pPdev, pboFore, pptlOrg, TRUE);
  if (bWatermarkBackground)
    Xl_WriteSetROP(pPdev, 0xA8);
  else
    Xl_SetRop3(pPdev, 0xFC);
  Draw_SetPen(pPdev, nullptr, nullptr, nullptr, FALSE);
  Xl_SetFillMode(pPdev, 1);

  // The printer font.
  DeviceFontEntry *pDevice = nullptr;
  const IFIMETRICS *pMetrics = nullptr;
  BOOL bVertical = FALSE;
  int nSimStyle = 0, nFaceStyle = 0;
  int nUnitsPerEm = 0;
  if ((pfo->flFontType & FO_TYPE_DEVICE) && pfo->iFace >= 1 && pfo->iFace <= r.byDeviceFontCount) {
    pDevice = Font_GetDeviceFont(pPdev, pfo->iFace);
    if (!pDevice || !pDevice->pMetrics) return TRUE;
    pMetrics = pDevice->pMetrics;
    nUnitsPerEm = pMetrics->fwdUnitsPerEm;
    nFontId = static_cast<int32_t>(pfo->iUniq);
  } else if ((pfo->flFontType & FO_TYPE_TRUETYPE) || bType1) {
    if (!pifi) return TRUE;
    pMetrics = pifi;
    nUnitsPerEm = pifi->fwdUnitsPerEm;
    NarrowFamily(pifi, szFamily);
    bVertical = FamilyName(pifi)[0] == u'@';
    nSimStyle = SimulatedStyle(pfo->flFontType);
    nFaceStyle = FaceStyle(pifi->fsSelection);
    if (pfo->flFontType & FO_TYPE_TRUETYPE) {
      const int nEntry =
          Font_SelectSubstitute(pPdev, pfo, pifi, pstro, szFamily, sizeof(szFamily), bVertical, bGlyphIndex);
      if (nEntry >= 0) pDevice = Font_GetDeviceFont(pPdev, static_cast<ULONG>(nEntry) + 1);
    }
  } else {
    return TRUE;
  }

  // The transform's elements in font units, and the angle.
  XFORMOBJ *pxo = FONTOBJ_pxoGetXform(pfo);
  int32_t a11 = 0, a12 = 0, a21 = 0, a22 = 0;
  int nAngle = 0;
  if (pxo && pMetrics) {
    XFORML m = {};
    XFORMOBJ_iGetXform(pxo, &m);
    const float upem256 = static_cast<float>(nUnitsPerEm) * 256.0f;
    a11 = static_cast<int32_t>(upem256 * m.eM11) >> 8;
    a12 = static_cast<int32_t>(upem256 * m.eM12) >> 8;
    a21 = static_cast<int32_t>(upem256 * m.eM21) >> 8;
    a22 = static_cast<int32_t>(upem256 * m.eM22) >> 8;
    if ((a11 == 0 && a22 == 0) || (a11 == -1 && a22 == -1))
      nAngle = a12 > 0 ? 270 : 90;
    else if ((a12 == 0 && a21 == 0) || (a12 == -1 && a21 == -1))
      nAngle = a11 > 0 ? 0 : 180;
    else
      nAngle = Font_CharAngle(pxo, nUnitsPerEm);
  }

  Xl_WriteNewPath(pPdev);

  // Download what the printer lacks.
  BOOL bBitmap = FALSE;
  uint16_t *pCodes = nullptr;
  const ULONG nGlyphs = pstro->cGlyphs;
  if (!pDevice) {
    bBitmap = r.nFontDownLoad == 2 || bVertical || bType1;
    if (bBitmap) {
      Xl_SetCharBoldValue(pPdev, 0.0f);
      Xl_SetCharShear(pPdev, 0.0f, 0.0f);
      Xl_SetCharScale(pPdev, 1.0f, 1.0f);
      Xl_SetCharAngle(pPdev, 0);
    }
    const BYTE *pImage = nullptr;
    ULONG cbImage = 0;
    uint32_t dwBase = 0;
    if (!bBitmap) {
      pImage = static_cast<const BYTE *>(FONTOBJ_pvTrueTypeFontFile(pfo, &cbImage));
      if (pImage && cbImage >= 4 && memcmp(pImage, "ttcf", 4) == 0) {
        dwBase = Font_FindCollectionMember(FamilyName(pifi), pifi->jWinCharSet, pImage, cbImage);
        if (dwBase >= cbImage) {
          pImage = nullptr;
        } else {
          pImage += dwBase;
          cbImage -= dwBase;
        }
      }
    }
    pCodes = static_cast<uint16_t *>(GlobalAlloc(GPTR, (nGlyphs + 1) * sizeof(uint16_t)));
    Font_MakeDownloadName(pPdev, nFontId, szFamily, szDownload);
    if (!Font_FindDownloadedFont(pPdev, szFamily, nFontId, nFaceStyle, bGlyphIndex, bBitmap)) {
      Font_WriteFontHeader(pPdev, szDownload, pImage, cbImage, dwBase, bBitmap);
      if (!bBitmap) {
        Font_DownloadTrueTypeGlyph(pPdev, pfo, szDownload, pifi->wcDefaultChar, 0, TRUE, pImage, cbImage, dwBase,
                                   bGlyphIndex);
        CloseChar(pPdev);
      }
    }
    ForEachGlyph(pstro, [&](ULONG i, GLYPHPOS &gp) {
      const uint16_t wCode = pstro->pwszOrg ? pstro->pwszOrg[i] : static_cast<uint16_t>(gp.hg);
      if (!Font_MarkCharDownloaded(pPdev, wCode)) {
        if (bBitmap)
          Font_DownloadBitmapGlyph(pPdev, &gp, pfo, szDownload, wCode);
        else if (pImage)
          Font_DownloadTrueTypeGlyph(pPdev, pfo, szDownload, wCode, gp.hg, FALSE, pImage, cbImage, dwBase,
                                     bGlyphIndex);
      }
      if (pCodes) pCodes[i] = wCode;
    });
    CloseChar(pPdev);
  }

  BOOL bResult = TRUE;
  if (pxo && pMetrics) {
    // Character attributes of a device font and of an outline font.
    if (!bBitmap) {
      BOOL bBold = FALSE, bItalic = FALSE;
      if (pDevice) {
        const int v = static_cast<int>((pDevice - Font_GetDeviceFont(pPdev, 1)) % 4);
        bBold = (v == 1 || v == 3) && pDevice->bBoldSimulated;
        bItalic = (v == 2 || v == 3) && pDevice->bItalicSimulated;
      } else {
        bBold = nSimStyle == 1 || nSimStyle == 4;
        bItalic = nSimStyle == 2 || nSimStyle == 4;
      }
      if (bBold) {
        if (nAngle != 0) Xl_SetCharAngle(pPdev, 0);
        Xl_SetCharBoldValue(pPdev, 0.015f);
      } else {
        Xl_SetCharBoldValue(pPdev, 0.0f);
      }
      if (bItalic) {
        if (nAngle != 0) Xl_SetCharAngle(pPdev, 0);
        Xl_SetCharShear(pPdev, 0.31623f, 0.0f);
      } else {
        Xl_SetCharShear(pPdev, 0.0f, 0.0f);
      }
      int32_t x = a11, y = a22;
      if (a11 == 0 || a22 == 0) x = std::abs(a12), y = std::abs(a21);
      // A degenerate transform has no ratio: the scale stays as it is.
      if (y != 0 && static_cast<float>(x) / static_cast<float>(y) != 0.0f)
        Xl_SetCharScale(pPdev, static_cast<float>(x) / static_cast<float>(y), 1.0f);
    }
    Xl_SetCharAngle(pPdev, static_cast<int16_t>(bBitmap ? 0 : nAngle));

    // The font selection.
    XlFontSelection sel = {};
    if (pDevice) {
      if (bVertical) {
        sel.szName[0] = '@';
        memcpy(sel.szName + 1, pDevice->szName, 15);
      } else {
        memcpy(sel.szName, pDevice->szName, 16);
      }
      sel.wSymbolSet = pDevice->wSymbolSet;
    } else {
      memcpy(sel.szName, szDownload, sizeof(sel.szName));
    }
    sel.wCharSize = Font_EmHeight(pxo, nUnitsPerEm);
    if (!(nFontId == pPdev->nLastFontId && pfo->iUniq != 0 &&
          memcmp(sel.szName, pPdev->szCurrentFontName, sizeof(sel.szName)) == 0)) {
      Xl_WriteSetFont(pPdev, &sel);
      memcpy(pPdev->szCurrentFontName, sel.szName, sizeof(sel.szName));
    }
    pPdev->nLastFontId = nFontId;

    const Glyphs first = StringGlyphs(pstro);
    if (first.pgp && first.c) Xl_SetCursor(pPdev, first.pgp[0].ptl.x, first.pgp[0].ptl.y);

    int16_t *pSpacing = Text_BuildSpacing(pPdev, pfo, pstro, nAngle, pDevice != nullptr);
    if (pSpacing) {
      const uint16_t n = static_cast<uint16_t>(nGlyphs > 0xFFFF ? 0xFFFF : nGlyphs);
      if (!pDevice) {
        const void *pText = pCodes ? static_cast<const void *>(pCodes) : pstro->pwszOrg;
        Xl_WriteText(pPdev, TRUE, bGlyphIndex, FALSE, pText, pSpacing, pSpacing + nGlyphs, n);
      } else {
        DeviceText t;
        DeviceFontText(pstro, pDevice->pMetrics ? pDevice->pMetrics->jWinCharSet : 0, &t);
        Xl_WriteText(pPdev, t.bWide, bGlyphIndex, t.bDoubleByte, t.pText, pSpacing, pSpacing + nGlyphs, n);
      }
      GlobalFree(pSpacing);
    }
  }
  if (pCodes) GlobalFree(pCodes);
  return bResult;
}

extern "C" BOOL DrvTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra,
                           RECTL *prclOpaque, BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  pPdev->dwPageMarks = 1;
  if (pPdev->bOutputSuppressed) return TRUE;
  return Text_DrawString(pPdev, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

extern "C" ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ *pfo) {
  if (!pfo) return FO_HGLYPHS;
  const FLONG fl = pfo->flFontType;
  const IFIMETRICS *pifi = FONTOBJ_pifi(pfo);
  const BOOL bType1 = (fl & FO_POSTSCRIPT) || (pifi && (pifi->flInfo & FM_INFO_TECH_TYPE1));
  const BYTE bWeight = pifi ? pifi->panose.bWeight : 0;
  const BOOL bSimBoldLight = (fl & FO_SIM_BOLD) && bWeight >= 2 && bWeight <= 4;
  if (fl & FO_DBCS_FONT) {
    if (!pifi || pifi->jWinCharSet != 128) return FO_GLYPHBITS;
    if (bSimBoldLight) return FO_PATHOBJ;
  }
  if (fl & FO_TYPE_RASTER) return FO_PATHOBJ;
  if (fl & (FO_TYPE_DEVICE | FO_TYPE_TRUETYPE)) return bSimBoldLight ? FO_PATHOBJ : FO_HGLYPHS;
  if (!bType1) {
    if (fl & 0xF) return FO_HGLYPHS;
    return pfo->iTTUniq == 0 ? FO_PATHOBJ : FO_HGLYPHS;
  }
  // Type 1: large sizes as paths. The resolution is read only from a valid
  // record.
  XFORMOBJ *pxo = FONTOBJ_pxoGetXform(pfo);
  const PDEV *pPdev = Pdev_IsValid(dhpdev) ? reinterpret_cast<const PDEV *>(dhpdev) : nullptr;
  if (pifi && pxo && pPdev && pPdev->Settings.DriverDM.OemDev.nResoV > 0) {
    const uint32_t em = Font_EmHeight(pxo, pifi->fwdUnitsPerEm);
    const uint32_t points = (em * 720u / static_cast<uint32_t>(pPdev->Settings.DriverDM.OemDev.nResoV) + 9u) / 10u;
    if (points >= 100) return FO_PATHOBJ;
  }
  if ((fl & FO_SIM_BOLD) && bWeight <= 4) return FO_PATHOBJ;
  return FO_HGLYPHS;
}
