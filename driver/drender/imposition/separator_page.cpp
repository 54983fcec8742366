// The separator sheets' text. The printer has no font for it: every glyph is
// taken as a TrueType outline from a screen context and sent as a filled
// path, with the quadratic splines of the outline turned into cubic Beziers.
#include "imposition/separator_page.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <win/wcrt.h>
#include <win/wingdi.h>
#include <win/winnls.h>
#include <win/winsec.h>

#include "job/command_templates.h"
#include "drender.h"
#include "font_face.h"
#include "output/gstate_cache.h"
#include "draw/path_output.h"
#include "output/xl_encode.h"

namespace {

constexpr size_t kLineCch = 128;        // a formatted line, its terminator included
constexpr DWORD kUserNameCch = 128;     // characters of the user name shown at most
constexpr size_t kHostNameCch = 17;     // the settings' host-name field
constexpr size_t kAccessNumberCch = 5;  // the settings' access-number field
constexpr int32_t kBodyLeft = 100;      // pixels
constexpr int32_t kBodyMargin = 100;    // pixels kept free beside the widest body line

// ---- characters --------------------------------------------------------------

// The space class: white space of Latin-1 and the Unicode space separators.
bool IsSpaceClass(WCHAR c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Letters, digits, punctuation, symbols and blanks: every character but the
// controls, the format characters, halves of surrogate pairs, private-use
// and non-characters.
bool IsPrintableClass(WCHAR c) {
  if (c == 0x09 || c == 0x20) return true;  // the blank class
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)) return false;
  if (c >= 0xD800 && c <= 0xF8FF) return false;  // surrogates and private use
  if ((c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFEFF || c >= 0xFFF9) return false;
  return true;
}

bool IsDrawnCharacter(WCHAR c) { return c == 0x30FC || (IsPrintableClass(c) && !IsSpaceClass(c)); }

// ---- lines -------------------------------------------------------------------

// A line as the sheet shows it: at most kLineCch - 1 characters.
std::u16string Line(std::u16string text) {
  if (text.size() > kLineCch - 1) text.resize(kLineCch - 1);
  return text;
}

// A row's display text, "\t:" and the value.
std::u16string LabelLine(const SeparatorPageRow &row, const std::u16string &value) {
  return Line(std::u16string(row.szText, wcsnlen(row.szText, SEPARATOR_TEXT_CCH)) + u"\t:" + value);
}

// The user name of the calling thread, at most kUserNameCch characters.
std::u16string UserName() {
  WCHAR sz[kUserNameCch + 1] = {};
  DWORD cch = kUserNameCch + 1;
  if (GetUserNameW(sz, &cch)) return std::u16string(sz, wcsnlen(sz, kUserNameCch));
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || cch <= kUserNameCch + 1) return {};
  std::vector<WCHAR> buf;
  try {
    buf.assign(cch, 0);
  } catch (const std::bad_alloc &) {
    return {};
  }
  if (!GetUserNameW(buf.data(), &cch)) return {};
  return std::u16string(buf.data(), wcsnlen(buf.data(), std::min<size_t>(buf.size(), kUserNameCch)));
}

// The job's host name (the field lies at an odd offset: copied bytewise).
std::u16string HostName(const PDEV *pPdev) {
  WCHAR sz[kHostNameCch + 1] = {};
  memcpy(sz, reinterpret_cast<const BYTE *>(&pPdev->Settings.DevDM) + offsetof(DevDMode, szHostName),
         kHostNameCch * sizeof(WCHAR));
  return std::u16string(sz, wcsnlen(sz, kHostNameCch));
}

// The job's access number, ANSI text of at most kAccessNumberCch bytes.
std::u16string AccessNumber(const PDEV *pPdev) {
  char sz[kAccessNumberCch + 1] = {};
  memcpy(sz, pPdev->Settings.DevDM.szAccessNumber, kAccessNumberCch);
  const int cb = static_cast<int>(strnlen(sz, kAccessNumberCch));
  WCHAR wsz[kAccessNumberCch + 1] = {};
  const int cch = cb ? MultiByteToWideChar(CP_ACP, 0, sz, cb, wsz, static_cast<int>(kAccessNumberCch)) : 0;
  return std::u16string(wsz, cch > 0 ? static_cast<size_t>(cch) : 0);
}

// A face name of the table, from the ANSI code page.
std::u16string FaceName(const char *pszFace) {
  constexpr int kFaceCch = 32;
  const int cb = static_cast<int>(strnlen(pszFace, kFaceCch));
  WCHAR wsz[kFaceCch + 1] = {};
  const int cch = cb ? MultiByteToWideChar(CP_ACP, 0, pszFace, cb, wsz, kFaceCch) : 0;
  return std::u16string(wsz, cch > 0 ? static_cast<size_t>(cch) : 0);
}

// ---- fonts -------------------------------------------------------------------

// The font selected into the screen context; the context's own font comes
// back and the last font created is deleted when the slot goes.
class FontSlot {
 public:
  explicit FontSlot(HDC hdc) : hdc_(hdc) {}
  FontSlot(const FontSlot &) = delete;
  FontSlot &operator=(const FontSlot &) = delete;
  ~FontSlot() {
    if (hOld_) SelectObject(hdc_, hOld_);
    if (hFont_) DeleteObject(hFont_);
  }
  // Selects a new font in place of the one before, which is deleted.
  bool Select(HFONT hFont) {
    if (!hFont) return false;
    HGDIOBJ hPrevious = SelectObject(hdc_, hFont);
    if (!hPrevious || hPrevious == HGDI_ERROR) {
      DeleteObject(hFont);
      return false;
    }
    if (!hOld_) hOld_ = hPrevious;
    if (hFont_) DeleteObject(hFont_);
    hFont_ = hFont;
    return true;
  }

 private:
  HDC hdc_;
  HGDIOBJ hOld_ = nullptr;
  HFONT hFont_ = nullptr;
};

// The font of a table row: the default font with the row's face when the
// screen has it.
struct RowFont {
  LOGFONTW lf;          // the font asked for, its height set at creation
  LOGFONTW lfFallback;  // the device record's default font
};

RowFont LookUpRowFont(HDC hdc, const PDEV *pPdev, const char *pszFace) {
  RowFont f;
  memcpy(&f.lfFallback, &pPdev->lfDefaultFont, sizeof(LOGFONTW));
  f.lf = f.lfFallback;
  const std::u16string face = FaceName(pszFace);
  Odm_FindFontFace(hdc, nullptr, face.c_str(), FALSE, &f.lf);
  return f;
}

// The font at a point size; the default face when the row's font cannot be
// created. Null when neither can.
HFONT CreateRowFont(HDC hdc, const RowFont &f, int nPoints, int32_t nResoV) {
  LOGFONTW lf = f.lf;
  lf.lfHeight = MulDiv(nPoints, nResoV, 72);
  if (HFONT h = CreateFontIndirectW(&lf)) return h;
  lf = f.lfFallback;
  Odm_FindFontFace(hdc, nullptr, f.lfFallback.lfFaceName, FALSE, &lf);
  lf.lfHeight = MulDiv(nPoints, nResoV, 72);
  return CreateFontIndirectW(&lf);
}

// Shrinks the selected font until nNeeded (measured again after every step)
// is no more than nAvailable. False when a width cannot be had, the size
// reaches 0 or a font cannot be created.
template <typename Measure>
bool FitFont(HDC hdc, FontSlot &slot, const RowFont &f, int32_t nResoV, int *pnPoints, int32_t nAvailable,
             Measure measure) {
  int32_t nNeeded = 0;
  if (!measure(&nNeeded)) return false;
  while (nAvailable < nNeeded) {
    const int nPoints = Sep_ShrinkPointSize(*pnPoints, nAvailable, nNeeded);
    if (nPoints <= 0) return false;
    *pnPoints = nPoints;
    if (!slot.Select(CreateRowFont(hdc, f, nPoints, nResoV))) return false;
    if (!measure(&nNeeded)) return false;
  }
  return true;
}

// ---- glyph outlines ----------------------------------------------------------

struct GlyphPoint {
  int32_t x;
  int32_t y;
};

// The integer part of an outline coordinate.
inline GlyphPoint PointOf(const POINTFX &p) { return {p.x.value, p.y.value}; }

// An offset on the page from a glyph-space difference (y grows downwards on
// the page), held in the 16-bit range.
inline POINTL PageOffset(int32_t dx, int32_t dy) { return {Xl_ClampCoord(dx), Xl_ClampCoord(-int64_t(dy))}; }

int OffsetPointType(const std::vector<POINTL> &v) {
  for (const POINTL &p : v) {
    if (p.x < -128 || p.x > 127 || p.y < -128 || p.y > 127) return XL_POINT_TYPE_SINT16;
  }
  return XL_POINT_TYPE_SBYTE;
}

// A line record: offsets from the point before each point.
void LineOffsets(const std::vector<GlyphPoint> &q, GlyphPoint *pCurrent, std::vector<POINTL> *pOut) {
  pOut->clear();
  GlyphPoint p = *pCurrent;
  for (const GlyphPoint &pt : q) {
    pOut->push_back(PageOffset(pt.x - p.x, pt.y - p.y));
    p = pt;
  }
  *pCurrent = p;
}

// A quadratic spline record Q1..Qn from the current point P: n - 1 cubic
// curves, each as three offsets from its start. Every division truncates
// toward zero, x and y apart.
void SplineOffsets(const std::vector<GlyphPoint> &q, GlyphPoint *pCurrent, std::vector<POINTL> *pOut) {
  pOut->clear();
  GlyphPoint p = *pCurrent;
  const size_t n = q.size();
  auto curve = [&](GlyphPoint c1, GlyphPoint c2, GlyphPoint end) {
    pOut->push_back(PageOffset(c1.x - p.x, c1.y - p.y));
    pOut->push_back(PageOffset(c2.x - p.x, c2.y - p.y));
    pOut->push_back(PageOffset(end.x - p.x, end.y - p.y));
    p = end;
  };
  for (size_t i = 0; i + 2 < n; ++i) {
    const GlyphPoint a = q[i], b = q[i + 1];
    const GlyphPoint m = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    const GlyphPoint c1 = {2 * a.x / 3 + p.x / 3, 2 * a.y / 3 + p.y / 3};
    const GlyphPoint c2 = {(a.x + b.x) / 6 + 2 * a.x / 3, (a.y + b.y) / 6 + 2 * a.y / 3};
    curve(c1, c2, m);
  }
  if (n >= 2) {
    const GlyphPoint a = q[n - 2], e = q[n - 1];
    const GlyphPoint c1 = {2 * a.x / 3 + p.x / 3, 2 * a.y / 3 + p.y / 3};
    const GlyphPoint c2 = {2 * a.x / 3 + e.x / 3, 2 * a.y / 3 + e.y / 3};
    curve(c1, c2, e);
  }
  *pCurrent = p;
}

}  // namespace

// ---- glyphs and texts ------------------------------------------------------------

int Sep_WriteGlyphPath(PDEV *pPdev, const void *pvOutline, DWORD cbOutline, int32_t nLineHeight, int32_t x,
                       int32_t y) {
  const BYTE *pData = static_cast<const BYTE *>(pvOutline);
  if (!pPdev || !pData) return 1;
  std::vector<GlyphPoint> points;
  std::vector<POINTL> offsets;
  bool bContour = false;
  DWORD at = 0;
  try {
    bool bDamaged = false;
    while (!bDamaged && cbOutline - at >= sizeof(TTPOLYGONHEADER)) {
      TTPOLYGONHEADER header;
      memcpy(&header, pData + at, sizeof header);
      if (header.cb < sizeof header || header.cb > cbOutline - at) break;
      const DWORD end = at + header.cb;
      GlyphPoint current = PointOf(header.pfxStart);
      Xl_SetCursor(pPdev, Xl_ClampCoord(int64_t(x) + current.x),
                   Xl_ClampCoord(int64_t(y) + nLineHeight - current.y));
      bContour = true;
      bool bSplineLast = false;
      DWORD p = at + sizeof header;
      while (end - p >= 2 * sizeof(WORD)) {
        WORD wType, cpfx;
        memcpy(&wType, pData + p, sizeof wType);
        memcpy(&cpfx, pData + p + sizeof wType, sizeof cpfx);
        p += 2 * sizeof(WORD);
        if (cpfx == 0 || cpfx > (end - p) / sizeof(POINTFX)) {
          bDamaged = true;  // a count beyond its contour: nothing after it is trusted
          break;
        }
        points.resize(cpfx);
        for (WORD i = 0; i < cpfx; ++i) {
          POINTFX pt;
          memcpy(&pt, pData + p + i * sizeof(POINTFX), sizeof pt);
          points[i] = PointOf(pt);
        }
        p += cpfx * DWORD(sizeof(POINTFX));
        if (wType == TT_PRIM_LINE || (wType == TT_PRIM_QSPLINE && cpfx == 1)) {
          // A spline of its end point alone is a straight segment.
          LineOffsets(points, &current, &offsets);
          Xl_WriteLineRelPath(pPdev, ULONG(offsets.size()), offsets.data(), OffsetPointType(offsets));
          bSplineLast = wType == TT_PRIM_QSPLINE;
        } else if (wType == TT_PRIM_QSPLINE) {
          SplineOffsets(points, &current, &offsets);
          Xl_WriteBezierRelPath(pPdev, ULONG(offsets.size()), offsets.data(), OffsetPointType(offsets));
          bSplineLast = true;
        }
        // Other record kinds are left out; the current point stays.
      }
      if (bSplineLast) Xl_WriteCloseSubPath(pPdev);
      at = end;
    }
  } catch (const std::bad_alloc &) {
    if (bContour) Xl_WritePaintPath(pPdev);
    return 0;
  }
  if (bContour) Xl_WritePaintPath(pPdev);
  return 1;
}

int Sep_DrawGlyph(PDEV *pPdev, HDC hdc, WCHAR ch, int32_t nLineHeight, int32_t x, int32_t y) {
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm = {};
  const DWORD cbNeeded = GetGlyphOutlineW(hdc, ch, GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
  if (cbNeeded == DWORD(GDI_ERROR)) return 0;
  if (cbNeeded == 0) return 1;
  BYTE *pBuffer = static_cast<BYTE *>(GlobalAlloc(GMEM_FIXED, cbNeeded));
  if (!pBuffer) return 0;
  const DWORD cb = GetGlyphOutlineW(hdc, ch, GGO_NATIVE, &gm, cbNeeded, pBuffer, &kIdentity);
  int nResult = 0;
  if (cb != DWORD(GDI_ERROR)) nResult = Sep_WriteGlyphPath(pPdev, pBuffer, std::min(cb, cbNeeded), nLineHeight, x, y);
  GlobalFree(pBuffer);
  return nResult;
}

int Sep_MeasureText(HDC hdc, LPCWSTR pszText, int32_t *pnWidth) {
  if (!pnWidth) return 0;
  *pnWidth = 0;
  if (!pszText) return 1;
  int64_t nWidth = 0;
  for (LPCWSTR p = pszText; *p; ++p) {
    ABC abc = {};
    if (!GetCharABCWidthsW(hdc, *p, *p, &abc)) return 0;
    nWidth += int64_t(abc.abcA) + abc.abcB + abc.abcC;
  }
  *pnWidth = int32_t(std::clamp<int64_t>(nWidth, INT32_MIN, INT32_MAX));
  return 1;
}

int Sep_DrawText(PDEV *pPdev, HDC hdc, LPCWSTR pszText, int32_t nLineHeight, int32_t x, int32_t y) {
  if (!pszText) return 1;
  int64_t nAdvance = 0;
  for (LPCWSTR p = pszText; *p; ++p) {
    const int32_t xGlyph = Xl_ClampCoord(int64_t(x) + nAdvance);
    if (IsDrawnCharacter(*p) && !Sep_DrawGlyph(pPdev, hdc, *p, nLineHeight, xGlyph, y)) return 0;
    ABC abc = {};
    if (!GetCharABCWidthsW(hdc, *p, *p, &abc)) return 0;
    nAdvance += int64_t(abc.abcA) + abc.abcB + abc.abcC;
  }
  return 1;
}

// ---- the sheet -------------------------------------------------------------------

int Sep_ShrinkPointSize(int nPoints, int32_t nAvailable, int32_t nNeeded) {
  int n = MulDiv(nPoints, nAvailable, nNeeded);
  if (n >= nPoints) n = nPoints - 1;
  return n < 0 ? 0 : n;
}

int32_t Sep_CountPrintedSheets(const PDEV *pPdev) {
  int64_t nCopySides = pPdev->nCopySideCounter;
  if (pPdev->nSideCounter % 2 != 0) {
    // The last sheet is used on one side only.
    const short dmCollate = pPdev->Settings.DriverDM.dmPublic.dmCollate;
    const short dmCopies = pPdev->Settings.DriverDM.dmPublic.dmCopies;
    const bool bCollate = dmCollate == 1 || pPdev->Settings.DriverDM.OemDev.bCollate;
    nCopySides += (bCollate && dmCopies != 1) ? 1 : pPdev->nLastPageCopies;
  }
  return int32_t(nCopySides / 2);
}

int Sep_DrawSeparatorPage(PDEV *pPdev, void *, void *, int32_t nWidth, int32_t nHeight, int bEnd) {
  if (!pPdev) return 0;
  const int32_t nResoV = pPdev->nResoV;
  HDC hdc = GetDC(nullptr);
  if (!hdc) return 0;
  int nResult = 0;
  {
    FontSlot slot(hdc);
    // The title.
    const SeparatorPageRow &title = SeparatorPageTable[bEnd ? 1 : 0];
    const std::u16string titleText(title.szText, wcsnlen(title.szText, SEPARATOR_TEXT_CCH));
    const RowFont titleFont = LookUpRowFont(hdc, pPdev, title.szFaceName);
    int nTitlePoints = title.nPointSize;
    int32_t nTitleWidth = 0;
    auto measureTitle = [&](int32_t *pnNeeded) {
      if (!Sep_MeasureText(hdc, titleText.c_str(), &nTitleWidth)) return false;
      *pnNeeded = nTitleWidth;
      return true;
    };

    // The body lines.
    const SeparatorPageRow &body = SeparatorPageTable[2];  // its face and size serve every body line
    const DeviceModel *pModel = g_Drender.pModel;
    const bool bHost = pModel && pModel->Separator_HostName;
    const bool bAccess = pModel && pModel->Separator_AccessNum;
    const std::u16string user = LabelLine(body, UserName());
    const std::u16string host = bHost ? LabelLine(SeparatorPageTable[3], HostName(pPdev)) : std::u16string();
    const std::u16string access =
        bAccess ? LabelLine(SeparatorPageTable[4], AccessNumber(pPdev)) : std::u16string();
    const std::string count = std::to_string(Sep_CountPrintedSheets(pPdev));
    const std::u16string sheets = LabelLine(SeparatorPageTable[5], std::u16string(count.begin(), count.end()));
    const std::u16string printer =
        Line(std::u16string(pPdev->szPrinterName, wcsnlen(pPdev->szPrinterName, sizeof pPdev->szPrinterName / 2)));
    const std::u16string *const lines[] = {&user, &host, &access, &sheets, &printer};
    auto measureBody = [&](int32_t *pnNeeded) {
      int64_t nWidest = 0;
      for (const std::u16string *pLine : lines) {
        int32_t w = 0;
        if (!Sep_MeasureText(hdc, pLine->c_str(), &w)) return false;
        nWidest = std::max<int64_t>(nWidest, w);
      }
      *pnNeeded = int32_t(std::min<int64_t>(nWidest + kBodyMargin, INT32_MAX));
      return true;
    };

    if (slot.Select(CreateRowFont(hdc, titleFont, nTitlePoints, nResoV))) {
      Xl_WriteNewPath(pPdev);
      static const BYTE kBlack[3] = {0, 0, 0};
      Xl_SetColorSpace(pPdev, pPdev->Settings.DriverDM.OemDev.nColorMode == 1 ? XL_COLOR_SPACE_GRAY
                                                                              : XL_COLOR_SPACE_RGB,
                       nullptr, 0);
      Xl_SetBrushSource(pPdev, kBlack, 0, 0, 0, 0, FALSE);

      const RowFont bodyFont = LookUpRowFont(hdc, pPdev, body.szFaceName);
      int nBodyPoints = body.nPointSize;
      if (FitFont(hdc, slot, titleFont, nResoV, &nTitlePoints, nWidth, measureTitle)) {
        const int32_t h = MulDiv(nTitlePoints, nResoV, 72);
        if (Sep_DrawText(pPdev, hdc, titleText.c_str(), h, (nWidth - nTitleWidth) / 2, h) &&
            slot.Select(CreateRowFont(hdc, bodyFont, nBodyPoints, nResoV)) &&
            FitFont(hdc, slot, bodyFont, nResoV, &nBodyPoints, nWidth, measureBody)) {
          const int32_t g = MulDiv(nBodyPoints, nResoV, 72);
          auto at = [&](int64_t nTop, int nLines) { return Xl_ClampCoord(nTop + int64_t(nLines) * g); };
          nResult = Sep_DrawText(pPdev, hdc, user.c_str(), g, kBodyLeft, at(nHeight / 3, 0)) &&
                    Sep_DrawText(pPdev, hdc, host.c_str(), g, kBodyLeft, at(nHeight / 3, 1)) &&
                    Sep_DrawText(pPdev, hdc, access.c_str(), g, kBodyLeft, at(nHeight / 3, 2)) &&
                    (!bEnd || Sep_DrawText(pPdev, hdc, sheets.c_str(), g, kBodyLeft, at(nHeight / 3, 3))) &&
                    Sep_DrawText(pPdev, hdc, printer.c_str(), g, kBodyLeft, at(nHeight, -2));
        }
      }
    }
  }
  ReleaseDC(nullptr, hdc);
  return nResult;
}
