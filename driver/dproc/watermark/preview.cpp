// The watermark preview: refreshed from a watermark record, drawn off-screen
// on a miniature page in points with integer trigonometry, and copied to the
// dialog's preview control in one step.
#include "watermark/preview.h"

#include <array>
#include <cstring>
#include <utility>

#include "preview/preview.h"
#include "watermark/store.h"

namespace {

// sin(x) for |x| <= pi/2 by its series; enough terms for double precision.
constexpr double SinSeries(double x) {
  // Each term comes from the previous one times -x²/((2n)(2n+1)), giving x - x³/3! + x⁵/5! ….
  double term = x, sum = x;
  for (int n = 1; n < 20; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
// sin of an angle in whole degrees, -360 ... 360.
constexpr double SinDegrees(int d) {
  constexpr double kPi = 3.14159265358979323846;
  // The angle is folded into -90 … 90 with the same sine; for example, 240 becomes -120 and then
  // -180 + 120 = -60, and sin 240° = sin(-60°) ≈ -0.866.
  d %= 360;
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  if (d > 90) d = 180 - d;
  if (d < -90) d = -180 - d;
  return SinSeries(d * kPi / 180.0);
}
// Rounds half away from zero to millionths; for example, 0.5 gives 500000 and -0.5 gives -500000.
constexpr int32_t Micro(double v) { return v >= 0 ? int32_t(v * 1e6 + 0.5) : -int32_t(-v * 1e6 + 0.5); }

template <bool bCosine>
constexpr std::array<int32_t, 361> Table() {
  std::array<int32_t, 361> t{};
  // Index k stands for the angle k - 180, and the cosine uses cos a = sin(90 - a); for example, k
  // = 240 is 60°, sin 30° = 0.5, so the entry is 500000.
  for (int k = 0; k <= 360; ++k) t[size_t(k)] = Micro(SinDegrees(bCosine ? 90 - (k - 180) : k - 180));
  return t;
}
// Both tables are computed at compile time, so no floating point runs at preview time.
constexpr std::array<int32_t, 361> kCos = Table<true>();
constexpr std::array<int32_t, 361> kSin = Table<false>();
// Spot checks of the table: cos(-180°), cos 0°, sin 90° and cos 60°.
static_assert(kCos[0] == -1000000 && kCos[180] == 1000000 && kSin[270] == 1000000 && kCos[240] == 500000);

}  // namespace

// WM_ROWS(i) expands to 60 entries, i … i + 59, so six of them plus entry 360 give all 361
// elements.
const int32_t WmCosTable[361] = {
#define WM_ROW(i) kCos[i], kCos[i + 1], kCos[i + 2], kCos[i + 3], kCos[i + 4], kCos[i + 5], kCos[i + 6], kCos[i + 7], kCos[i + 8], kCos[i + 9]
#define WM_ROWS(i) WM_ROW(i), WM_ROW(i + 10), WM_ROW(i + 20), WM_ROW(i + 30), WM_ROW(i + 40), WM_ROW(i + 50)
    WM_ROWS(0), WM_ROWS(60), WM_ROWS(120), WM_ROWS(180), WM_ROWS(240), WM_ROWS(300), kCos[360]};
#undef WM_ROW
// WM_ROW is redefined to read kSin, and WM_ROWS picks up the new definition when it expands below.
#define WM_ROW(i) kSin[i], kSin[i + 1], kSin[i + 2], kSin[i + 3], kSin[i + 4], kSin[i + 5], kSin[i + 6], kSin[i + 7], kSin[i + 8], kSin[i + 9]
const int32_t WmSinTable[361] = {WM_ROWS(0), WM_ROWS(60), WM_ROWS(120), WM_ROWS(180), WM_ROWS(240), WM_ROWS(300),
                                 kSin[360]};
#undef WM_ROW
#undef WM_ROWS

namespace {
int TableIndex(int nDegrees) {
  // C++ % keeps the sign, so a negative remainder is raised by 360; for example, -200 gives -20,
  // then 340, which is the angle 160° ≡ -200°.
  int k = (nDegrees + 180) % 360;
  if (k < 0) k += 360;
  return k;
}
}  // namespace

// Millionths divided by 100 give 1/10,000, truncated toward zero; cos 60° is 5000.
int32_t Wm_Cos(int nDegrees) { return WmCosTable[TableIndex(nDegrees)] / 100; }
int32_t Wm_Sin(int nDegrees) { return WmSinTable[TableIndex(nDegrees)] / 100; }

POINT Wm_Rotate(int32_t dx, int32_t dy, int nDegrees) {
  const int64_t c = Wm_Cos(nDegrees), s = Wm_Sin(nDegrees);
  // The products go through int64_t, and dividing by 10,000 undoes the sine and cosine scale; for
  // example, at 90° (c = 0, s = 10000), (100, 0) becomes (0, -100), which is up on the page.
  return POINT{LONG((dx * c + dy * s) / 10000), LONG((dy * c - dx * s) / 10000)};
}

WatermarkPreview *Wm_CreatePreview() {
  // GPTR zero-fills the block, so every rectangle, the font and the text start out empty.
  return static_cast<WatermarkPreview *>(GlobalAlloc(GPTR, sizeof(WatermarkPreview)));
}

void Wm_SetPreviewPage(WatermarkPreview *p, LONG nWidth, LONG nLength, BOOL bPortrait) {
  if (!p) return;
  // For landscape the width and length trade places, so the rectangles describe the paper as it is
  // turned.
  if (!bPortrait) std::swap(nWidth, nLength);
  if (nWidth < 0) nWidth = 0;
  if (nLength < 0) nLength = 0;
  p->rcPage01mm = {0, 0, nWidth, nLength};
  // 0.1 mm to 0.01 inch is v * 100 / 254, and adding 127 (half of 254) rounds it; for example,
  // 2100 (210 mm) gives 827.
  auto inch = [](LONG v) { return LONG((int64_t(v) * 100 + 127) / 254); };
  p->rcPageInch = {0, 0, inch(nWidth), inch(nLength)};
  // 72 points per inch, truncated; for example, 827 gives 595.
  p->rcPagePoint = {0, 0, p->rcPageInch.right * 72 / 100, p->rcPageInch.bottom * 72 / 100};
}

// ---- refreshing

namespace {

struct FaceSearch {
  const WCHAR *pszFace;
  LOGFONTW lf;
  BOOL bFound;
};

int CALLBACK FindFamily(const LOGFONTW *plf, const TEXTMETRICW *, DWORD, LPARAM lParam) {
  auto *pSearch = reinterpret_cast<FaceSearch *>(lParam);
  // An exact, case-sensitive match on the family's face name; returning 0 stops the enumeration at
  // the first match.
  if (lstrcmpW(plf->lfFaceName, pSearch->pszFace) != 0) return 1;
  pSearch->lf = *plf;
  pSearch->bFound = TRUE;
  return 0;
}

}  // namespace

void Wm_SetPreviewStyle(WatermarkPreview *p, int nStyle) {
  // A style outside 1 … 4 leaves the weight and italic as they were.
  if (!p || nStyle < 1 || nStyle > 4) return;
  p->lf.lfWeight = nStyle >= 3 ? FW_BOLD : FW_NORMAL;
  p->lf.lfItalic = (nStyle == 2 || nStyle == 4) ? TRUE : FALSE;
}

void Wm_UpdatePreview(WatermarkPreview *p, const WatermarkRecord *pRecord) {
  if (!p || !pRecord) return;
  WCHAR szText[WM_TEXT_CCH];
  Wm_GetText(pRecord, szText);
  memset(p->szText, 0, sizeof p->szText);
  // Only the first 63 characters are copied; the memset above leaves the last element zero, so the
  // text always ends.
  memcpy(p->szText, szText, (WM_PREVIEW_TEXT_CCH - 1) * sizeof(WCHAR));
  WCHAR szFace[WM_FONT_CCH];
  Wm_GetFontName(pRecord, szFace);

  // The display's family of that face, else the default GUI font.
  LOGFONTW lf = {};
  // If the display context cannot be made, lf stays zero-filled and only the fields set below
  // matter.
  if (HDC hdc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
    FaceSearch search = {szFace, {}, FALSE};
    EnumFontFamiliesW(hdc, nullptr, FindFamily, reinterpret_cast<LPARAM>(&search));
    if (search.bFound)
      lf = search.lf;
    else
      GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    DeleteDC(hdc);
  }
  p->lf = lf;
  p->lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  // The face field is cleared first, so every character after the copied name is zero; lstrcpynW
  // cuts it to LF_FACESIZE - 1.
  memset(p->lf.lfFaceName, 0, sizeof p->lf.lfFaceName);
  lstrcpynW(p->lf.lfFaceName, lstrcmpW(szFace, u"Courier") == 0 ? u"Courier New" : szFace, LF_FACESIZE);
  Wm_SetPreviewStyle(p, pRecord->nStyle);
  // A positive lfHeight holds the size in points here; Wm_PaintPreview negates it when it makes
  // the font.
  p->lf.lfHeight = pRecord->wSize;
  p->lf.lfWidth = 0;
  // lfEscapement is in tenths of a degree, so 45° becomes 450.
  p->lf.lfEscapement = pRecord->nAngle * 10;
  p->crColor = pRecord->crColor;
  p->nPosX = pRecord->ptWmkPos.x;
  p->nPosY = pRecord->ptWmkPos.y;
  p->nFrame = pRecord->wFrame;
}

// ---- drawing

RECT Wm_PlacePreviewPage(const WatermarkPreview *p, int cx, int cy) {
  RECT rc = {};
  const LONG W = p->rcPage01mm.right, H = p->rcPage01mm.bottom;
  // A width or length of 0 returns the empty rectangle, which Wm_PaintPreview takes as no page.
  if (W <= 0 || H <= 0) return rc;
  float scale;
  // A page taller than wide fits 80 percent of the height, otherwise 80 percent of the width; for
  // example, 2100 × 2970 in a 300 × 200 control gives a scale of 160 / 2970, a page of 113 × 160
  // and a top-left corner of (93, 20).
  if (W < H)
    scale = float((cy * 8) / 10) / float(H);
  else
    scale = float((cx * 8) / 10) / float(W);
  const LONG w = LONG(float(W) * scale), h = LONG(float(H) * scale);
  rc.left = (cx - w) / 2;
  rc.top = (cy - h) / 2;
  rc.right = rc.left + w;
  rc.bottom = rc.top + h;
  return rc;
}

namespace {

// The text colour: lightened for transparent text, grey in grey-scale mode.
COLORREF TextColor(COLORREF cr, BOOL bTransparent, BOOL bGrey) {
  int r = GetRValue(cr), g = GetGValue(cr), b = GetBValue(cr);
  if (bTransparent) {
    // Halving a channel and adding 125 moves it toward white; for example, 255 gives 252 and 0
    // gives 125.
    r = (r >> 1) + 125;
    g = (g >> 1) + 125;
    b = (b >> 1) + 125;
  }
  // A weighted grey of 30/59/11 percent; for example, pure red (255, 0, 0) gives 76 in every
  // channel.
  if (bGrey) r = g = b = (r * 30 + g * 59 + b * 11) / 100;
  return RGB(r, g, b);
}

// The parameters of one paint that every copy of the watermark shares.
struct Copy {
  HDC hdc;
  const WCHAR *pszText;
  int cch;
  int nAngle;
  int nFrame;
  LONG cx, tmHeight;
  HPEN hCirclePen, hSquarePen;
};

void DrawOne(const Copy &c, LONG x, LONG y) {
  // The text is started at its half width and half height turned back by the angle, so the turned
  // text is centred on (x, y).
  const POINT ref = Wm_Rotate(-(c.cx / 2), -(c.tmHeight / 2), c.nAngle);
  TextOutW(c.hdc, x + ref.x, y + ref.y, c.pszText, c.cch);
  // The frame's half-width is 0.65 times the larger of the text's width and height, and its
  // half-height is 0.65 times the text height.
  const LONG big = LONG(0.65 * c.cx) > LONG(0.65 * c.tmHeight) ? LONG(0.65 * c.cx) : LONG(0.65 * c.tmHeight);
  const LONG small = LONG(0.65 * c.tmHeight);
  if (c.nFrame == 2) {
    POINT pts[361];
    // 361 points, from 0° through 360°, so the last point meets the first and the ellipse closes.
    for (int i = 0; i <= 360; ++i) {
      const int32_t dx = int32_t(int64_t(Wm_Cos(i)) * big / 10000);
      const int32_t dy = int32_t(int64_t(Wm_Sin(i)) * small / 10000);
      const POINT r = Wm_Rotate(dx, dy, c.nAngle);
      pts[i] = {x + r.x, y + r.y};
    }
    HGDIOBJ hOld = SelectObject(c.hdc, c.hCirclePen);
    Polyline(c.hdc, pts, 361);
    SelectObject(c.hdc, hOld);
  } else if (c.nFrame == 3) {
    // The first corner is repeated at the end, so the polyline closes the rectangle.
    const POINT corners[5] = {{-big, small}, {big, small}, {big, -small}, {-big, -small}, {-big, small}};
    POINT pts[5];
    for (int i = 0; i < 5; ++i) {
      const POINT r = Wm_Rotate(corners[i].x, corners[i].y, c.nAngle);
      pts[i] = {x + r.x, y + r.y};
    }
    HGDIOBJ hOld = SelectObject(c.hdc, c.hSquarePen);
    Polyline(c.hdc, pts, 5);
    SelectObject(c.hdc, hOld);
  }
}

void Tile(const Copy &c, const WatermarkRecord &wm, LONG W, LONG H) {
  LONG hx, hy;
  if (c.nFrame == 2 || c.nFrame == 3) {
    // A framed copy needs room for the frame, so half the size in points is added before scaling
    // by 0.65; for example, cx = 200 and wSize = 72 give hx = 153.
    hx = LONG((c.cx + wm.wSize / 2) * 0.65);
    hy = LONG((c.tmHeight + wm.wSize / 2) * 0.65);
  } else {
    hx = c.cx / 2;
    hy = c.tmHeight / 2;
  }
  // hx is raised to at least hy, so the box used for spacing is never narrower than it is tall.
  if (hy > hx) hx = hy;
  const POINT p1 = Wm_Rotate(-hx, hy, c.nAngle), p2 = Wm_Rotate(hx, hy, c.nAngle);
  const POINT p3 = Wm_Rotate(hx, -hy, c.nAngle), p4 = Wm_Rotate(-hx, -hy, c.nAngle);
  auto span = [](LONG a, LONG b) { return a > b ? a - b : b - a; };
  // The pitch is the wider horizontal span of the turned box's two diagonals plus a 20-point gap;
  // at 0° that is 2 * hx + 20.
  const LONG Px = (span(p3.x, p1.x) > span(p4.x, p2.x) ? span(p3.x, p1.x) : span(p4.x, p2.x)) + 20;
  const LONG Py = (span(p3.y, p1.y) > span(p4.y, p2.y) ? span(p3.y, p1.y) : span(p4.y, p2.y)) + 20;
  // The centre is moved by the position in percent of a pitch (y is negated because a positive y
  // means up), reduced modulo the pitch, and then pulled back so that the first row starts above
  // the page; for example, H = 842, Py = 100 and y = 0 give 21 and then -79, so the rows pass
  // through 421, the page's centre.
  LONG y0 = (H / 2 - Py * wm.ptWmkPos.y / 100 + Py) % Py;
  LONG x0 = (W / 2 + Px * wm.ptWmkPos.x / 100 + Px) % Px;
  if (y0 > 0) y0 -= Py;
  if (x0 > 0) x0 -= Px;
  // Rows and columns continue while half a pitch before the copy still lies inside the page.
  for (LONG y = y0; y - Py / 2 < H; y += Py)
    for (LONG x = x0; x - Px / 2 < W; x += Px) DrawOne(c, x, y);
}

}  // namespace

void Wm_PaintPreview(WatermarkPreview *p, HDC hdc, int cx, int cy, const OEMDEV *pRecord) {
  if (!p || !hdc || !pRecord) return;
  const RECT rcAll = {0, 0, cx, cy};
  // The whole control is painted white first, so the area outside the page is white.
  FillRect(hdc, &rcAll, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Page_DrawSunkenFrame(hdc, &rcAll);
  p->rcScaled = Wm_PlacePreviewPage(p, cx, cy);
  const RECT &rc = p->rcScaled;
  // A paper of size 0 (or one too small to show) has no page to draw on.
  if (rc.right <= rc.left || rc.bottom <= rc.top || p->rcPagePoint.right <= 0 || p->rcPagePoint.bottom <= 0) return;
  WatermarkRecord wm;
  // The watermark is read from the record's WmkInfo, not from the preview's fields.
  memcpy(&wm, &pRecord->WmkInfo, sizeof wm);
  const BOOL bGrey = pRecord->nColorMode == 1;

  // Saving the context lets RestoreDC at the end undo the mapping mode, clip, text colour and
  // background mode set below.
  const int nSaved = SaveDC(hdc);
  HPEN hBlack = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ hOldPen = SelectObject(hdc, hBlack);
  HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
  SelectObject(hdc, hOldBrush);
  SelectObject(hdc, hOldPen);
  DeleteObject(hBlack);

  if (pRecord->bOverlay) {
    HPEN hMark = CreatePen(PS_SOLID, 1, bGrey ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
    hOldPen = SelectObject(hdc, hMark);
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of the corner picks the right side and bit 1 the bottom; each mark is an L of two
      // 12-pixel lines pointing into the page, 5 pixels in from the side and 8 from the top or
      // bottom.
      const LONG x = corner & 1 ? rc.right - 5 : rc.left + 5, y = corner & 2 ? rc.bottom - 8 : rc.top + 8;
      const LONG dx = corner & 1 ? -12 : 12, dy = corner & 2 ? -12 : 12;
      MoveToEx(hdc, x, y, nullptr);
      LineTo(hdc, x + dx, y);
      MoveToEx(hdc, x, y, nullptr);
      LineTo(hdc, x, y + dy);
    }
    SelectObject(hdc, hOldPen);
    DeleteObject(hMark);
  }

  // One logical unit is one point of the page.
  const LONG W = p->rcPagePoint.right, H = p->rcPagePoint.bottom;
  // W by H logical units span the page rectangle, so all drawing from here on is in points of the
  // page.
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowExtEx(hdc, W, H, nullptr);
  SetViewportExtEx(hdc, rc.right - rc.left, rc.bottom - rc.top, nullptr);
  SetViewportOrgEx(hdc, rc.left, rc.top, nullptr);
  // The clip keeps a 10-point margin, in logical units, inside the page.
  IntersectClipRect(hdc, 10, 10, W - 10, H - 10);

  LOGFONTW lf = p->lf;
  // A negative height asks GDI for the character height, so the font's size in points maps to
  // logical units.
  lf.lfHeight = -lf.lfHeight;
  HFONT hFont = CreateFontIndirectW(&lf);
  HGDIOBJ hOldFont = hFont ? SelectObject(hdc, hFont) : nullptr;
  // Only the low 24 bits are a colour; the top byte is dropped.
  const COLORREF crText = TextColor(p->crColor & 0xFFFFFF, wm.bBkGrnd, bGrey);
  SetTextColor(hdc, crText);
  SetBkMode(hdc, TRANSPARENT);

  SIZE extent = {};
  const int cchPreview = lstrlenW(p->szText);
  // The width comes from the preview's shortened text, while each copy draws the record's full
  // text.
  GetTextExtentPoint32W(hdc, p->szText, cchPreview, &extent);
  TEXTMETRICW tm = {};
  GetTextMetricsW(hdc, &tm);
  WCHAR szText[WM_TEXT_CCH];
  Wm_GetText(&wm, szText);
  Copy c = {hdc, szText, lstrlenW(szText), wm.nAngle, wm.wFrame, extent.cx, tm.tmHeight, nullptr, nullptr};
  // The circle's pen is 10 points wide; the rectangle's pen is a sixteenth of the font height, so
  // a 48-point font gives 3.
  c.hCirclePen = CreatePen(PS_SOLID, 10, crText);
  c.hSquarePen = CreatePen(PS_SOLID, lf.lfHeight / 16, crText);
  if (wm.bMultiStamp) {
    Tile(c, wm, W, H);
  } else {
    const LONG g = W / 2, v = H / 2;
    // A single copy sits at the position in percent of half the page from the centre, with y up;
    // for example, W = 595 and x = 50 give 297 + 148 = 445.
    DrawOne(c, g + g * wm.ptWmkPos.x / 100, v - v * wm.ptWmkPos.y / 100);
  }
  DeleteObject(c.hCirclePen);
  DeleteObject(c.hSquarePen);
  // The old font is selected back before the new one is deleted.
  if (hOldFont) SelectObject(hdc, hOldFont);
  if (hFont) DeleteObject(hFont);
  RestoreDC(hdc, nSaved);
}

void Wm_DrawPreview(WatermarkPreview *p, HWND hDlg, const OEMDEV *pRecord, HDC hdcTarget) {
  if (!p || !pRecord) return;
  HWND hCtl = GetDlgItem(hDlg, WM_PREVIEW_CONTROL);
  // The context passed in is used first, otherwise the control's own context.
  HDC hdc = hdcTarget ? hdcTarget : hCtl ? GetDC(hCtl) : nullptr;
  if (!hdc) return;
  RECT rcClient = {};
  // The size always comes from the control, even when a context is passed in.
  GetClientRect(hCtl, &rcClient);
  const int cx = rcClient.right, cy = rcClient.bottom;
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = cx;
  // A positive height makes a bottom-up DIB with the same size as the control.
  bmi.bmiHeader.biHeight = cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  void *pBits = nullptr;
  // An empty control gets no memory context, so nothing is drawn.
  HDC hMem = cx > 0 && cy > 0 ? CreateCompatibleDC(hdc) : nullptr;
  HBITMAP hBitmap = hMem ? CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0) : nullptr;
  if (hBitmap) {
    HGDIOBJ hOld = SelectObject(hMem, hBitmap);
    Wm_PaintPreview(p, hMem, cx, cy, pRecord);
    // The 24-bit bitmap is shown through a palette only on a screen with 8 bits per pixel.
    if (GetDeviceCaps(hdc, BITSPIXEL) == 8) {
      // On an 8-bit screen through a palette: the system's colours, white,
      // the watermark colour and its lightened form.
      const size_t cb = sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY);
      // LOGPALETTE holds one entry itself, so 255 more make room for 256.
      auto *pPal = static_cast<LOGPALETTE *>(GlobalAlloc(GPTR, cb));
      if (pPal) {
        pPal->palVersion = 0x300;
        pPal->palNumEntries = 256;
        // The first 253 system entries, then white, the colour and its lightened form in entries
        // 253 … 255.
        GetSystemPaletteEntries(hdc, 0, 253, pPal->palPalEntry);
        const COLORREF cr = p->crColor & 0xFFFFFF, crLight = TextColor(cr, TRUE, FALSE);
        pPal->palPalEntry[253] = {255, 255, 255, 0};
        pPal->palPalEntry[254] = {GetRValue(cr), GetGValue(cr), GetBValue(cr), 0};
        pPal->palPalEntry[255] = {GetRValue(crLight), GetGValue(crLight), GetBValue(crLight), 0};
        HPALETTE hPal = CreatePalette(pPal);
        GlobalFree(pPal);
        if (hPal) {
          // TRUE selects the palette as a background palette.
          HPALETTE hOldPal = SelectPalette(hdc, hPal, TRUE);
          RealizePalette(hdc);
          SetStretchBltMode(hdc, COLORONCOLOR);
          // Both rectangles are the same size, so this copies the DIB bits unscaled through the
          // realized palette.
          StretchDIBits(hdc, 0, 0, cx, cy, 0, 0, cx, cy, pBits, &bmi, DIB_RGB_COLORS, SRCCOPY);
          if (hOldPal) SelectPalette(hdc, hOldPal, TRUE);
          DeleteObject(hPal);
        }
      }
    } else {
      BitBlt(hdc, 0, 0, cx, cy, hMem, 0, 0, SRCCOPY);
    }
    SelectObject(hMem, hOld);
    DeleteObject(hBitmap);
  }
  if (hMem) DeleteDC(hMem);
  // Only a context this function obtained is released.
  if (!hdcTarget) ReleaseDC(hCtl, hdc);
}
