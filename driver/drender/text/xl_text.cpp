// The font, character and text operators.
// Font headers, character downloads, RemoveFont, SetFont and Text with its spacing arrays.
#include "text/xl_text.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "output/gstate_cache.h"
#include "pdev.h"
#include "output/xl_encode.h"
#include "output/xl_output.h"

namespace {

void Emit(PDEV *pPdev, std::initializer_list<BYTE> bytes) {
  WriteOutput(pPdev, bytes.begin(), static_cast<DWORD>(bytes.size()));
}

BYTE B(uint32_t v, int shift) { return static_cast<BYTE>(v >> shift); }

void WriteFontName(PDEV *pPdev, const char *pszName) {
  const size_t cch = pszName ? strnlen(pszName, 0xFFFF) : 0;
  Xl_WriteUByteArray(pPdev, reinterpret_cast<const BYTE *>(pszName ? pszName : ""), static_cast<WORD>(cch));
  Emit(pPdev, {0xF8, 0xA8});
}

// CharCode, CharDataSize and ReadChar.
void WriteReadChar(PDEV *pPdev, uint16_t wCode, uint32_t cbTotal) {
  Emit(pPdev, {0xC1, B(wCode, 0), B(wCode, 8), 0xF8, 0xA2, 0xC2, B(cbTotal, 0), B(cbTotal, 8), B(cbTotal, 16),
               B(cbTotal, 24), 0xF8, 0xA3, 0x53});
}

BOOL IsBlankWide(uint16_t c, BOOL bDoubleByte) {
  return c == 0x0020 || c == 0x000D || (bDoubleByte && (c == 0x8140 || c == 0x0D0A));
}

BOOL IsBlankByte(BYTE c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

BOOL HasNonZero(const int16_t *p, uint16_t n) {
  if (!p) return FALSE;
  for (uint16_t i = 0; i < n; ++i)
    if (p[i]) return TRUE;
  return FALSE;
}

}  // namespace

void Xl_WriteReadFontHeader(PDEV *pPdev, const void *pData, uint16_t cbData) {
  Emit(pPdev, {0xC1, B(cbData, 0), B(cbData, 8), 0xF8, 0xA7, 0x50, 0xFA, B(cbData, 0), B(cbData, 8), 0, 0});
  if (cbData) WriteOutput(pPdev, pData, cbData);
}

void Xl_WriteChar(PDEV *pPdev, const char *pszFontName, const BYTE *pData, uint32_t cbData, uint16_t wCode,
                  const XlTrueTypeGlyph *pTrueType, const XlBitmapGlyph *pBitmap, BOOL bBitmap) {
  if (!pPdev->bCharOpen) {
    WriteFontName(pPdev, pszFontName);
    Emit(pPdev, {0x52});
    pPdev->bCharOpen = 1;
  }
  const uint32_t cbTotal = cbData + 10;
  if (!bBitmap) {
    if (!pTrueType) return;
    const BOOL bCodeless = pTrueType->bDefaultChar || pTrueType->bComponent;
    WriteReadChar(pPdev, bCodeless ? 0xFFFF : wCode, cbTotal);
    Emit(pPdev, {0xFA, B(cbTotal, 0), B(cbTotal, 8), B(cbTotal, 16), B(cbTotal, 24)});
    const uint32_t cbSize = cbData + 8;
    const uint16_t wGlyph = pTrueType->bDefaultChar ? 0 : pTrueType->wGlyphIndex;
    BYTE header[10] = {0x01, 0x01, B(cbSize, 8), B(cbSize, 0)};
    memcpy(header + 4, &pTrueType->wLeftSideBearing, 2);
    memcpy(header + 6, &pTrueType->wAdvanceWidth, 2);
    header[8] = B(wGlyph, 8);
    header[9] = B(wGlyph, 0);
    WriteOutput(pPdev, header, sizeof(header));
    if (cbData) WriteOutput(pPdev, pData, cbData);
    return;
  }
  if (!pBitmap) return;
  WriteReadChar(pPdev, wCode, cbTotal);
  if (cbTotal < 256)
    Emit(pPdev, {0xFB, B(cbTotal, 0)});
  else
    Emit(pPdev, {0xFA, B(cbTotal, 0), B(cbTotal, 8), B(cbTotal, 16), B(cbTotal, 24)});
  const uint16_t l = static_cast<uint16_t>(pBitmap->nLeftOffset), t = static_cast<uint16_t>(pBitmap->nTopOffset);
  const BYTE header[10] = {0x00, 0x00, B(l, 8), B(l, 0), B(t, 8), B(t, 0), B(pBitmap->wWidth, 8), B(pBitmap->wWidth, 0),
                           B(pBitmap->wHeight, 8), B(pBitmap->wHeight, 0)};
  WriteOutput(pPdev, header, sizeof(header));
  // Each source row, then zero bytes up to the character width.
  const uint32_t cbRow = (pBitmap->wSourceRowBits + 7u) / 8u;
  const uint32_t cbPad = pBitmap->wWidth > pBitmap->wSourceRowBits
                             ? (pBitmap->wWidth - pBitmap->wSourceRowBits) / 8u
                             : 0;
  const uint32_t cbSource = cbData > pBitmap->wHeight * cbPad ? cbData - pBitmap->wHeight * cbPad : 0;
  static const BYTE kZeros[64] = {};
  for (uint32_t y = 0, done = 0; y < pBitmap->wHeight && done < cbSource; ++y) {
    const uint32_t n = cbRow < cbSource - done ? cbRow : cbSource - done;
    if (pData) WriteOutput(pPdev, pData + done, n);
    done += n;
    for (uint32_t left = cbPad; left > 0;) {
      const uint32_t k = left < sizeof(kZeros) ? left : sizeof(kZeros);
      WriteOutput(pPdev, kZeros, k);
      left -= k;
    }
  }
}

void Xl_WriteRemoveFont(PDEV *pPdev, const char *pszFontName) {
  WriteFontName(pPdev, pszFontName);
  Emit(pPdev, {0x55});
}

void Xl_WriteSetFont(PDEV *pPdev, const XlFontSelection *pSelection) {
  char szName[65] = {};
  memcpy(szName, pSelection->szName, 64);
  WriteFontName(pPdev, szName);
  const uint16_t size = pSelection->wCharSize, set = pSelection->wSymbolSet;
  Emit(pPdev, {0xC1, B(size, 0), B(size, 8), 0xF8, 0xA6, 0xC1, B(set, 0), B(set, 8), 0xF8, 0xAA, 0x6F});
}

void Xl_WriteText(PDEV *pPdev, BOOL bWide, BOOL bMarks, BOOL bDoubleByte, const void *pText, const int16_t *pXSpacing,
                  const int16_t *pYSpacing, uint16_t nCount) {
  const OEMDEV &r = pPdev->Settings.DriverDM.OemDev;
  if (r.bStopBlankPaper && !(pPdev->dwPageContent & XL_CONTENT_TEXT) && !pPdev->bWatermarkMode) {
    BOOL bMarking = bMarks;
    for (uint16_t i = 0; !bMarking && i < nCount; ++i) {
      if (bWide) {
        uint16_t c;
        memcpy(&c, static_cast<const BYTE *>(pText) + 2 * i, 2);
        bMarking = !IsBlankWide(c, bDoubleByte);
      } else {
        bMarking = !IsBlankByte(static_cast<const BYTE *>(pText)[i]);
      }
    }
    if (bMarking && !Xl_GetGraphicsStateCache(pPdev)->bBrushBlank) pPdev->dwPageContent |= XL_CONTENT_TEXT;
  }
  if (bWide) {
    // The codes may sit at any address: copy them into aligned storage.
    WORD *pCodes = static_cast<WORD *>(GlobalAlloc(GPTR, (nCount ? nCount : 1) * sizeof(WORD)));
    if (!pCodes) return;
    if (nCount) memcpy(pCodes, pText, nCount * sizeof(WORD));
    Xl_WriteUInt16Array(pPdev, pCodes, nCount);
    GlobalFree(pCodes);
  } else {
    Xl_WriteUByteArray(pPdev, static_cast<const BYTE *>(pText), nCount);
  }
  Emit(pPdev, {0xF8, 0xAB});
  if (nCount >= 2) {
    if (HasNonZero(pXSpacing, nCount)) {
      Xl_WriteSInt16Array(pPdev, pXSpacing, nCount);
      Emit(pPdev, {0xF8, 0xAF});
    }
    if (HasNonZero(pYSpacing, nCount)) {
      Xl_WriteSInt16Array(pPdev, pYSpacing, nCount);
      Emit(pPdev, {0xF8, 0xB0});
    }
  }
  Emit(pPdev, {0xA8});
}

uint32_t Xl_SwapUInt32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint32_t Xl_IntHypot(int32_t a, int32_t b) {
  const uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(a) * a) + static_cast<uint64_t>(static_cast<int64_t>(b) * b);
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(sum)));
  while (r * r < sum) ++r;
  while (r > 0 && (r - 1) * (r - 1) >= sum) --r;
  return static_cast<uint32_t>(r);
}
