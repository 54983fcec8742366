// The page watermark, drawn with GDI text and line calls onto the
// application's page while the rendering library is in watermark mode.
#include "watermark.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "duicore.h"
#include "font_face.h"
#include "job_events.h"

namespace {

constexpr int kTextAttempts = 10;
constexpr DWORD kTextRetryMs = 50;

struct TrigTables {
  int32_t cosTable[WM_TRIG_ENTRIES];
  int32_t sinTable[WM_TRIG_ENTRIES];
};

// Truncation toward zero of v x 1,000,000. The exact values (0, 1/2, 1) come
// out of the library a hair off; every other entry is an irrational number
// far (more than 0.004) from the next integer, so snapping what lies within
// a millionth of an integer gives the exact truncation everywhere.
int32_t Truncated(long double v) {
  const long double scaled = v * 1000000.0L;
  const long double nearest = std::nearbyint(scaled);
  if (std::fabs(scaled - nearest) < 1e-6L) return int32_t(nearest);
  return int32_t(std::trunc(scaled));
}

const TrigTables &Tables() {
  static const TrigTables t = [] {
    TrigTables out = {};
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int i = 0; i < WM_TRIG_ENTRIES; ++i) {
      const long double rad = (i - 180) * pi / 180.0L;
      out.cosTable[i] = Truncated(std::cos(rad));
      out.sinTable[i] = Truncated(std::sin(rad));
    }
    return out;
  }();
  return t;
}

// cos and sin of an angle at a factor of 10,000.
struct Turn {
  int64_t c;
  int64_t s;
  explicit Turn(int nAngle) {
    const int i = Drv_WmTrigIndex(nAngle);
    c = Tables().cosTable[i] / 100;
    s = Tables().sinTable[i] / 100;
  }
};

// Coordinates stay where GDI's 32-bit calls can take them, whatever a
// job's position or size asks for.
int ClampCoord(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }

POINT FramePoint(const Turn &t, int nCenterX, int nCenterY, int64_t dx, int64_t dy) {
  return {ClampCoord(nCenterX + (t.s * dy + t.c * dx) / 10000), ClampCoord(nCenterY + (t.c * dy - t.s * dx) / 10000)};
}

PFN_DrvWmSleep g_pfnSleep = nullptr;

void Wait(DWORD ms) {
  if (g_pfnSleep) g_pfnSleep(ms);
  else Sleep(ms);
}

int TextLength(LPCWSTR pszText) {
  int n = 0;
  while (pszText[n] && n < 129) ++n;
  return n;
}

// A pen of the frame selected for one Polyline, the context's pen restored
// and the new one deleted afterwards.
BOOL FramePolyline(HDC hdc, const POINT *pts, int cpt, COLORREF crColor, int nPenWidth) {
  HPEN hPen = CreatePen(PS_SOLID, nPenWidth, crColor);
  if (!hPen) return FALSE;
  HGDIOBJ hOld = SelectObject(hdc, hPen);
  if (!hOld) {
    DeleteObject(hPen);
    return FALSE;
  }
  const BOOL ok = Polyline(hdc, pts, cpt);
  SelectObject(hdc, hOld);
  DeleteObject(hPen);
  return ok;
}

// The half extents of a frame: the larger of 3/4 of the text's width and
// height across, 3/4 of its height up and down.
void FrameHalfExtents(int nTextWidth, int nTextHeight, int64_t *pHalfWidth, int64_t *pHalfHeight) {
  const int64_t w = int64_t(nTextWidth * 0.75), h = int64_t(nTextHeight * 0.75);
  *pHalfWidth = std::max(w, h);
  *pHalfHeight = h;
}

// The font bounding box of the font selected into the context.
bool FontBox(HDC hdc, RECT *pBox) {
  OUTLINETEXTMETRICW otm = {};
  if (!GetOutlineTextMetricsW(hdc, sizeof otm, &otm)) return false;
  *pBox = otm.otmrcFontBox;
  return true;
}

}  // namespace

const int32_t *Drv_WmCosTable() { return Tables().cosTable; }
const int32_t *Drv_WmSinTable() { return Tables().sinTable; }

int Drv_WmTrigIndex(int nAngle) {
  const int i = int((int64_t(nAngle) + 180) % WM_TRIG_ENTRIES);
  return i < 0 ? i + WM_TRIG_ENTRIES : i;
}

void Drv_SetWmSleep(PFN_DrvWmSleep pfn) { g_pfnSleep = pfn; }

BOOL Drv_WmTextOutRotated(HDC hdc, LPCWSTR pszText, int x, int y, int nAngle, int nCenterX, int nCenterY) {
  const Turn t(nAngle);
  const int64_t dx = int64_t(x) - nCenterX, dy = int64_t(y) - nCenterY;
  const int rx = ClampCoord(nCenterX + (t.c * dx + t.s * dy) / 10000);
  const int ry = ClampCoord(nCenterY + (t.c * dy - t.s * dx) / 10000);
  const UINT cch = UINT(TextLength(pszText));
  BOOL ok = FALSE;
  for (int attempt = 0; attempt < kTextAttempts; ++attempt) {
    ok = ExtTextOutW(hdc, rx, ry, 0, nullptr, pszText, cch, nullptr);
    if (ok) break;
    Wait(kTextRetryMs);
  }
  return ok;
}

int Drv_WmTextOutBold(HDC hdc, LPCWSTR pszText, int x, int y, int nAngle, int nCenterX, int nCenterY, int nStep,
                      int nCount) {
  // Per pass the two opposite offsets of one direction, k steps out.
  static const int kPasses[4][4] = {{-1, 0, 1, 0}, {0, -1, 0, 1}, {-1, -1, 1, 1}, {1, -1, -1, 1}};
  for (const auto &p : kPasses) {
    for (int k = 1; k <= nCount; ++k) {
      const int d = k * nStep;
      if (!Drv_WmTextOutRotated(hdc, pszText, x + p[0] * d, y + p[1] * d, nAngle, nCenterX, nCenterY)) return 0;
      if (!Drv_WmTextOutRotated(hdc, pszText, x + p[2] * d, y + p[3] * d, nAngle, nCenterX, nCenterY)) return 0;
    }
  }
  return 1;
}

BOOL Drv_WmDrawCircleFrame(HDC hdc, int nCenterX, int nCenterY, int nTextWidth, int nTextHeight, int nAngle,
                           COLORREF crColor, int nPenWidth) {
  int64_t rx = 0, ry = 0;
  FrameHalfExtents(nTextWidth, nTextHeight, &rx, &ry);
  const Turn t(nAngle);
  POINT pts[361];
  for (int i = 0; i <= 360; ++i) {
    const int k = Drv_WmTrigIndex(i);
    const int64_t dx = rx * (Tables().cosTable[k] / 100) / 10000;
    const int64_t dy = ry * (Tables().sinTable[k] / 100) / 10000;
    pts[i] = FramePoint(t, nCenterX, nCenterY, dx, dy);
  }
  return FramePolyline(hdc, pts, 361, crColor, nPenWidth);
}

BOOL Drv_WmDrawBoxFrame(HDC hdc, int nCenterX, int nCenterY, int nTextWidth, int nTextHeight, int nAngle,
                        COLORREF crColor, int nPenWidth) {
  int64_t w = 0, h = 0;
  FrameHalfExtents(nTextWidth, nTextHeight, &w, &h);
  const Turn t(nAngle);
  const int64_t corners[5][2] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}, {-w, h}};
  POINT pts[5];
  for (int i = 0; i < 5; ++i) pts[i] = FramePoint(t, nCenterX, nCenterY, corners[i][0], corners[i][1]);
  return FramePolyline(hdc, pts, 5, crColor, nPenWidth);
}

int Drv_WmDrawOne(HDC hdc, int nCenterX, int nCenterY, const TEXTMETRICW *ptm, int nTextWidth, BOOL bEmulateBold,
                  COLORREF crColor, LPCWSTR pszText, int nStyle, int nAngle, int nFrame, int nPenWidth) {
  const int x = nCenterX - nTextWidth / 2;
  const int y = ptm->tmHeight / 2 + nCenterY - ptm->tmDescent;
  if (bEmulateBold && (nStyle == 3 || nStyle == 4)) {
    const int t = (ptm->tmHeight - ptm->tmDescent) / 200;
    const int ok = t ? Drv_WmTextOutBold(hdc, pszText, x, y, nAngle, nCenterX, nCenterY, 2, t)
                     : Drv_WmTextOutBold(hdc, pszText, x, y, nAngle, nCenterX, nCenterY, 1, 1);
    if (!ok) return 0;
  } else if (!Drv_WmTextOutRotated(hdc, pszText, x, y, nAngle, nCenterX, nCenterY)) {
    return 0;
  }
  if (nFrame == 2)
    return Drv_WmDrawCircleFrame(hdc, nCenterX, nCenterY, nTextWidth, ptm->tmHeight, nAngle, crColor, nPenWidth) ? 1 : 0;
  if (nFrame == 3)
    return Drv_WmDrawBoxFrame(hdc, nCenterX, nCenterY, nTextWidth, ptm->tmHeight, nAngle, crColor, nPenWidth) ? 1 : 0;
  return 1;
}

int Drv_WmDrawTiled(HDC hdc, int nResoX, int nResoY, const TEXTMETRICW *ptm, int nTextWidth, BOOL bEmulateBold,
                    COLORREF crColor, LPCWSTR pszText, int nStyle, int nAngle, int nFrame, int nPenWidth,
                    int nPosX, int nPosY, int nWidth, int nHeight) {
  // The box around one copy, turned by the angle.
  int64_t hx, hy;
  if (nFrame == 2 || nFrame == 3) {
    hx = int64_t((nTextWidth + nPenWidth / 2) * 0.75);
    hy = int64_t((ptm->tmHeight + nPenWidth / 2) * 0.75);
  } else {
    hx = nTextWidth / 2;
    hy = ptm->tmHeight / 2;
  }
  hx = std::max(hx, hy);
  const Turn t(nAngle);
  const int64_t corners[4][2] = {{-hx, hy}, {hx, hy}, {hx, -hy}, {-hx, -hy}};
  int64_t rx[4], ry[4];
  for (int i = 0; i < 4; ++i) {
    rx[i] = (t.s * corners[i][1] + t.c * corners[i][0]) / 10000;
    ry[i] = (t.c * corners[i][1] - t.s * corners[i][0]) / 10000;
  }
  const int64_t rowPitch = std::max(std::llabs(ry[3] - ry[1]), std::llabs(ry[2] - ry[0])) +
                           2 * int64_t(nResoY * 0.167 + 0.5);
  const int64_t colPitch = std::max(std::llabs(rx[3] - rx[1]), std::llabs(rx[2] - rx[0])) +
                           2 * int64_t(nResoX * 0.167 + 0.5);
  // A pattern without a pitch (no text, no resolution) cannot be laid out.
  if (rowPitch <= 0 || colPitch <= 0) return 0;

  int64_t y0 = (nHeight / 2 + rowPitch - int64_t(nPosY) * rowPitch / 100) % rowPitch;
  if (y0 > 0) y0 -= rowPitch;
  int64_t x0 = (colPitch + int64_t(nPosX) * colPitch / 100 + nWidth / 2) % colPitch;
  if (x0 > 0) x0 -= colPitch;
  for (int64_t y = y0; y - rowPitch / 2 < nHeight; y += rowPitch) {
    for (int64_t x = x0; x - colPitch / 2 < nWidth; x += colPitch) {
      if (!Drv_WmDrawOne(hdc, int(x), int(y), ptm, nTextWidth, bEmulateBold, crColor, pszText, nStyle, nAngle, nFrame,
                         nPenWidth))
        return 0;
    }
  }
  return 1;
}

int Drv_DrawPageWatermark(HDC hdc, HINSTANCE, const OEMDEV *pOemDev, int nWidth, int nHeight) {
  if (!hdc || !pOemDev) return 0;
  // The record is packed: copy what is read out of it.
  WatermarkRecord wm;
  memcpy(&wm, reinterpret_cast<const BYTE *>(pOemDev) + offsetof(OEMDEV, WmkInfo), sizeof wm);
  const int nResoH = pOemDev->nResoH, nResoV = pOemDev->nResoV;
  const BYTE nColorMode = pOemDev->nColorMode;
  WCHAR szText[130] = {};
  memcpy(szText, wm.szWmkStr, sizeof wm.szWmkStr);
  WCHAR szFace[LF_FACESIZE + 1] = {};
  memcpy(szFace, wm.szFontName, sizeof wm.szFontName);
  const int nStyle = wm.nStyle, nAngle = wm.nAngle, nFrame = wm.wFrame;
  const int nSize = wm.wSize;

  // 1. The face, at the watermark's size and angle.
  LOGFONTW lf = {};
  if (!Odm_FindFontFace(hdc, nullptr, szFace, nStyle == 2 || nStyle == 4, &lf)) return 0;
  lf.lfHeight = -MulDiv(nSize, nResoV, 72);
  lf.lfEscapement = lf.lfOrientation = nAngle * 10;

  // 2. The font: a real bold face when the face has one, else regular
  // weight thickened by offset copies.
  BOOL bEmulateBold = FALSE;
  HFONT hFont = nullptr;
  HGDIOBJ hOldFont = nullptr;
  if (nStyle == 3 || nStyle == 4) {
    RECT boxRegular = {}, boxBold = {};
    bool haveRegular = false;
    if (HFONT h = CreateFontIndirectW(&lf)) {
      if (HGDIOBJ hOld = SelectObject(hdc, h)) {
        haveRegular = FontBox(hdc, &boxRegular);
        SelectObject(hdc, hOld);
      }
      DeleteObject(h);
    }
    LOGFONTW lfBold = lf;
    lfBold.lfWeight = FW_BOLD;
    if (HFONT h = CreateFontIndirectW(&lfBold)) {
      HGDIOBJ hOld = SelectObject(hdc, h);
      if (hOld && FontBox(hdc, &boxBold)) {
        hFont = h;
        hOldFont = hOld;
      } else {
        if (hOld) SelectObject(hdc, hOld);
        DeleteObject(h);
      }
    }
    if (!haveRegular || !hFont || memcmp(&boxRegular, &boxBold, sizeof(RECT)) == 0) {
      if (hFont) {
        SelectObject(hdc, hOldFont);
        DeleteObject(hFont);
        hFont = nullptr;
        hOldFont = nullptr;
      }
      lf.lfWeight = FW_NORMAL;
      bEmulateBold = TRUE;
    }
  }
  if (!hFont) {
    hFont = CreateFontIndirectW(&lf);
    if (!hFont) return 0;
    hOldFont = SelectObject(hdc, hFont);
    if (!hOldFont) {
      DeleteObject(hFont);
      return 0;
    }
  }

  // 3. Colour (grey on a monochrome job), transparent background, text
  // placed by its left end on the baseline.
  COLORREF crColor = wm.crColor & 0xFFFFFF;
  if (nColorMode == 1) {
    const int grey = (GetRValue(crColor) * 30 + GetGValue(crColor) * 59 + GetBValue(crColor) * 11) / 100;
    crColor = RGB(grey, grey, grey);
  }
  int result = 0;
  const COLORREF crOldText = SetTextColor(hdc, crColor);
  const int nOldBkMode = crOldText != CLR_INVALID ? SetBkMode(hdc, TRANSPARENT) : 0;
  const UINT uOldAlign = nOldBkMode ? GetTextAlign(hdc) : GDI_ERROR;
  const bool alignSet = uOldAlign != GDI_ERROR && SetTextAlign(hdc, (uOldAlign & ~UINT(TA_CENTER)) | TA_BASELINE) != GDI_ERROR;
  TEXTMETRICW tm = {};
  SIZE extent = {};
  const int cch = TextLength(szText);
  if (alignSet && GetTextMetricsW(hdc, &tm) && GetTextExtentPointW(hdc, szText, cch, &extent)) {
    // 4. The frame's pen width.
    const int nPenWidth = int(nResoH * 0.00167 * nSize + 0.5);
    if (!wm.bMultiStamp) {
      // 5. One copy, placed from the page centre.
      const int64_t cx = nWidth / 2 + int64_t(wm.ptWmkPos.x) * (nWidth / 2) / 100;
      const int64_t cy = nHeight / 2 - int64_t(nHeight / 2) * wm.ptWmkPos.y / 100;
      result = Drv_WmDrawOne(hdc, ClampCoord(cx), ClampCoord(cy), &tm, extent.cx, bEmulateBold, crColor, szText,
                             nStyle, nAngle, nFrame, nPenWidth);
    } else {
      // 6. Tiled over the page.
      result = Drv_WmDrawTiled(hdc, nResoH, nResoV, &tm, extent.cx, bEmulateBold, crColor, szText, nStyle, nAngle,
                               nFrame, nPenWidth, wm.ptWmkPos.x, wm.ptWmkPos.y, nWidth, nHeight);
    }
  }

  // Everything that was set is put back.
  if (alignSet) SetTextAlign(hdc, uOldAlign);
  if (nOldBkMode) SetBkMode(hdc, nOldBkMode);
  if (crOldText != CLR_INVALID) SetTextColor(hdc, crOldText);
  SelectObject(hdc, hOldFont);
  DeleteObject(hFont);
  return result;
}
