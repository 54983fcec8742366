// The paper view's watermark: a row of stars in every page cell of the
// sheet, turned by the watermark's angle, in its colour and position. It is
// the preview's own sign of a watermark, not the printed one.
#include <cmath>

#include "paper_view.h"
#include "preview_draw.h"

namespace {

const WCHAR kStars[] = u"********";
constexpr int kStarCount = 8;

// 1000 x the sine and cosine of the escapement (tenths of a degree, 0 to
// 3600), taken half a degree on and truncated toward zero.
void SineCosine(int nTenths, int *pnSin, int *pnCos) {
  const double kPi = 3.14159265358979323846;
  const double dRadians = (nTenths / 10.0 + 0.5) * kPi / 180.0;
  *pnSin = static_cast<int>(1000.0 * std::sin(dRadians));
  *pnCos = static_cast<int>(1000.0 * std::cos(dRadians));
}

// The escapement of an angle in degrees: tenths, brought into 0 to 3600.
int Escapement(int nAngle) {
  int e = 10 * nAngle;
  if (e < 0) e += 3600;
  if (e > 3600) e -= 3600;
  if (e < 0 || e > 3600) e = ((e % 3600) + 3600) % 3600;  // angles outside a full turn
  return e;
}

}  // namespace

void Page_DrawPaperWatermark(const PaperViewState &v, BOOL bStandAlone) {
  const OEMDEV *r = v.pRecord;
  if (!r->bWmk) return;
  if (!bStandAlone && v.bBooklet && v.bBookletPrint) return;

  // 1. One area, or two halves.
  RECT areas[2] = {v.Q, v.Q};
  const int w = v.Q.right - v.Q.left, h = v.Q.bottom - v.Q.top;
  const int m = r->nLayoutMode;
  bool bSideBySide = false, bStacked = false;
  if (r->bLayout) {
    bSideBySide = v.L == 1 && m <= 3;
    bStacked = v.L == 0 && (m == 0 || m == 1 || m == 4 || m == 5);
  }
  if (v.bBooklet) {
    bSideBySide = v.L == 1;
    bStacked = v.L == 0;
  }
  const bool bSplit = bSideBySide || bStacked;
  if (bSideBySide) areas[0].right = areas[1].left = v.Q.left + w / 2;
  if (bStacked) areas[0].bottom = areas[1].top = v.Q.top + h / 2;

  // 2. Cells and size.
  const bool o = bSplit ? v.L == 0 : v.L == 1;
  int nRows = 1, nColumns = 1, nPoints = 10;
  switch (v.k) {
    case 1: nRows = o ? 1 : 2, nColumns = o ? 2 : 1, nPoints = 6; break;
    case 2: nRows = nColumns = 2, nPoints = 4; break;
    case 3: nRows = o ? 2 : 3, nColumns = o ? 3 : 2, nPoints = 4; break;
    case 4: nRows = nColumns = 3, nPoints = 3; break;
    case 5: nRows = nColumns = 4, nPoints = 2; break;
    default: break;
  }
  if (bSplit) {
    static const int kSplitPoints[5] = {4, 3, 2, 1, 1};
    nPoints = v.k >= 1 && v.k <= 5 ? kSplitPoints[v.k - 1] : 6;
  }

  // 4. Font.
  const int e = Escapement(r->WmkInfo.nAngle);
  LOGFONTW lf = {};
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, u"Times New Roman", LF_FACESIZE);
  lf.lfHeight = -MulDiv(nPoints, GetDeviceCaps(v.hdc, LOGPIXELSY), 72);
  lf.lfEscapement = lf.lfOrientation = e;
  PrvFont font(v.hdc, lf);
  if (!font.ok()) return;

  // 5. Colour.
  const COLORREF cr = r->WmkInfo.crColor;
  int red = GetRValue(cr), green = GetGValue(cr), blue = GetBValue(cr);
  if (r->WmkInfo.bBkGrnd) red = red / 2 + 125, green = green / 2 + 125, blue = blue / 2 + 125;
  if (r->nColorMode == 1) red = green = blue = (green * 59 + blue * 11 + red * 30) / 100;
  SetTextColor(v.hdc, RGB(red, green, blue));
  SetBkMode(v.hdc, TRANSPARENT);

  // 3 and 6. The stars in every cell.
  const SIZE extent = Prv_TextExtent(v.hdc, kStars, kStarCount);
  const int cx = extent.cx / 2, cy = extent.cy / 2;
  int sn = 0, cs = 0;
  SineCosine(e, &sn, &cs);
  const int nX = r->WmkInfo.ptWmkPos.x, nY = r->WmkInfo.ptWmkPos.y;
  for (int a = 0; a < (bSplit ? 2 : 1); ++a) {
    const RECT &area = areas[a];
    const int W = area.right - area.left, H = area.bottom - area.top;
    for (int i = 0; i < nRows; ++i)
      for (int j = 0; j < nColumns; ++j) {
        const RECT cell = {area.left + MulDiv(W, j, nColumns), area.top + MulDiv(H, i, nRows),
                           area.left + MulDiv(W, j + 1, nColumns), area.top + MulDiv(H, i + 1, nRows)};
        const int cw = cell.right - cell.left, ch = cell.bottom - cell.top;
        int x = cell.left + cw / 2 + MulDiv(-sn * cy - cs * cx, 1, 1000);
        int y = cell.top + ch / 2 + MulDiv(sn * cx - cs * cy, 1, 1000);
        if (nX >= -100 && nX <= -34) x -= cw / 3;
        if (nX >= 34 && nX <= 100) x += cw / 3;
        if (nY >= -100 && nY <= -34) y += ch / 3;
        if (nY >= 34 && nY <= 100) y -= ch / 3;
        Prv_TextOut(v.hdc, x, y, &cell, kStars, kStarCount);
      }
  }
}
