// The printer picture (body, highlights, memory column) and the two logos,
// drawn from this library's own bitmaps; behind the exports DrawPrinterView,
// DrawLogoImage and DrawLogoVersionTab that the property pages call.
#include "picture/printer_view.h"

#include <strings.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser.h>
#include <win/winuser_gdi.h>

#include "ddproc.h"

// Each export must keep the pointer type its callers bind it with; a changed signature fails to
// compile here.
static_assert(std::is_same_v<decltype(&DrawPrinterView), PFN_DrawPrinterView>);
static_assert(std::is_same_v<decltype(&DrawLogoImage), PFN_DrawLogoImage>);
static_assert(std::is_same_v<decltype(&DrawLogoVersionTab), PFN_DrawLogoVersionTab>);
static_assert(std::is_same_v<decltype(&DDProc_SetViewTrace), PFN_DDProc_SetViewTrace>);

namespace {

// The trace callback and its context, kept per thread: setting it on one thread traces only that
// thread's drawings.
struct TraceSink {
  PFN_ViewTrace pfn;
  void *pContext;
};
thread_local TraceSink t_Trace = {};

void Trace(LPCSTR pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Nothing is formatted without a callback; a line longer than 255 characters is cut, and vsnprintf
// always ends it with a null.
void Trace(LPCSTR pszFormat, ...) {
  if (!t_Trace.pfn) return;
  char szLine[256];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(szLine, sizeof szLine, pszFormat, args);
  va_end(args);
  t_Trace.pfn(t_Trace.pContext, szLine);
}

// Used for the trace text only; any raster operation other than these four shows as "?".
const char *RopName(DWORD dwRop) {
  switch (dwRop) {
    case SRCCOPY: return "SRCCOPY";
    case SRCAND: return "SRCAND";
    case SRCINVERT: return "SRCINVERT";
    case SRCPAINT: return "SRCPAINT";
    default: return "?";
  }
}

// A bitmap of this library, loaded for one drawing and deleted after it.
class ViewBitmap {
 public:
  // Without a module handle, a loadable bitmap or a full BITMAP from GetObjectW, the object stays
  // empty: false, size 0x0, and DrawCentred draws nothing.
  explicit ViewBitmap(int nId) : nId_(nId) {
    if (!g_DdModule.hModule) return;
    hBitmap_ = LoadBitmapW(g_DdModule.hModule, MAKEINTRESOURCEW(nId));
    BITMAP bm = {};
    if (hBitmap_ && GetObjectW(hBitmap_, sizeof bm, &bm) == int(sizeof bm)) {
      nWidth_ = bm.bmWidth;
      nHeight_ = bm.bmHeight;
    } else if (hBitmap_) {
      DeleteObject(hBitmap_);
      hBitmap_ = nullptr;
    }
  }
  ~ViewBitmap() {
    if (hBitmap_) DeleteObject(hBitmap_);
  }
  ViewBitmap(const ViewBitmap &) = delete;
  ViewBitmap &operator=(const ViewBitmap &) = delete;

  explicit operator bool() const { return hBitmap_ != nullptr; }
  int width() const { return nWidth_; }
  int height() const { return nHeight_; }

  // Drawn with its centre on (x, y): at (x - w/2, y - h/2).
  BOOL DrawCentred(HDC hdc, int x, int y, DWORD dwRop) const {
    if (!hBitmap_) return FALSE;
    HDC hSource = CreateCompatibleDC(hdc);
    if (!hSource) return FALSE;
    HGDIOBJ hOld = SelectObject(hSource, hBitmap_);
    // Integer halves: a 5x3 bitmap centred on (10, 10) lands with its top-left at (8, 9).
    const int xLeft = x - nWidth_ / 2, yTop = y - nHeight_ / 2;
    const BOOL bDone = BitBlt(hdc, xLeft, yTop, nWidth_, nHeight_, hSource, 0, 0, dwRop);
    // The old bitmap goes back into the source DC before that DC is deleted, so the destructor can
    // delete the bitmap.
    SelectObject(hSource, hOld);
    DeleteDC(hSource);
    // The trace shows the top-left corner, not the centre, and comes after the blit whatever it
    // returned.
    Trace("bitmap %d at %d,%d size %dx%d %s", nId_, xLeft, yTop, nWidth_, nHeight_, RopName(dwRop));
    return bDone;
  }

 private:
  int nId_;
  HBITMAP hBitmap_ = nullptr;
  int nWidth_ = 0, nHeight_ = 0;
};

// An (image, mask) pair on the point: nothing without the image; the mask
// with SRCAND, then the image with SRCINVERT; without a mask the image alone
// with SRCAND.
BOOL DrawOverlay(HDC hdc, int nImage, int nMask, int x, int y) {
  // The mask is loaded only once the image has loaded.
  ViewBitmap image(nImage);
  if (!image) return FALSE;
  ViewBitmap mask(nMask);
  if (!mask) return image.DrawCentred(hdc, x, y, SRCAND);
  // The result is that of the image blit alone; a failed mask blit is not reported.
  mask.DrawCentred(hdc, x, y, SRCAND);
  return image.DrawCentred(hdc, x, y, SRCINVERT);
}

// Case-insensitive compare of whole strings: both must end with a null.
BOOL KeyIs(LPCSTR pszKey, LPCSTR pszName) { return strcasecmp(pszKey, pszName) == 0; }

// "<n>MB" as n; 0 for anything else.
int32_t MemorySize(LPCSTR pszValue) {
  int32_t n = 0;
  size_t i = 0;
  for (; pszValue[i] >= '0' && pszValue[i] <= '9'; ++i) {
    // At most six digits: a seventh returns 0, so "512MB" gives 512, "1234567MB" gives 0, and
    // "512mb" also gives 512 since the suffix compare ignores case.
    if (i == 6) return 0;
    n = n * 10 + (pszValue[i] - '0');
  }
  return i > 0 && KeyIs(pszValue + i, "MB") ? n : 0;
}

// The key of the value row an index selects, or null when the index is
// outside the option's values.
LPCSTR ValueKey(const DeviceOptionRow &row, int32_t nValue) {
  if (!row.pValues || nValue < 0) return nullptr;
  // The values end at the first empty key, so with three values an index of 3 or more returns
  // null.
  for (int32_t j = 0; row.pValues[j].szKey[0]; ++j)
    if (j == nValue) return row.pValues[j].szKey;
  return nullptr;
}

}  // namespace

// Replaces the sink of the calling thread only; a null callback turns tracing off.
void View_SetTrace(PFN_ViewTrace pfnTrace, void *pContext) { t_Trace = TraceSink{pfnTrace, pContext}; }

void View_ReduceOptions(const PrinterViewRequest *pRequest, PrinterViewOptions *pOptions) {
  if (!pOptions) return;
  // The output is zeroed before any check, so a null request, table or device option leaves every
  // option off and the RAM size 0.
  memset(pOptions, 0, sizeof *pOptions);
  if (!pRequest) return;
  const DeviceOptionRow *pTable = pRequest->pOptionTable;
  const DevOption *pDevOption = pRequest->pDevOption;
  if (!pTable || !pDevOption) return;
  // Stops at DEVOPTION_MAX_OPTIONS or the first empty key, whichever comes first; row i is paired
  // with nOptionValue[i].
  for (int i = 0; i < DEVOPTION_MAX_OPTIONS && pTable[i].szKey[0]; ++i) {
    // One byte longer than the key field, so a key that fills the field still ends with a null for
    // KeyIs; the value buffer below works the same way.
    char szOption[sizeof pTable[i].szKey + 1] = {};
    memcpy(szOption, pTable[i].szKey, sizeof pTable[i].szKey);
    LPCSTR pszFound = ValueKey(pTable[i], pDevOption->nOptionValue[i]);
    char szValue[OPTION_KEY_SIZE + 1] = {};
    if (pszFound) memcpy(szValue, pszFound, OPTION_KEY_SIZE);
    if (KeyIs(szOption, "OpMemory")) {
      pOptions->nRamSize = MemorySize(szValue);
    } else if (KeyIs(szOption, "OpMemoryCard1")) {
      // The card counts as present whenever the option row exists; any value other than the two
      // named ones, or no value at all, gives VIEW_CARD_DISABLED.
      pOptions->bMemoryCard = 1;
      if (KeyIs(szValue, "EnaOpMemoryCard1CNG")) pOptions->nCardState = VIEW_CARD_NOT_USABLE;
      else if (KeyIs(szValue, "EnaOpMemoryCard1COK")) pOptions->nCardState = VIEW_CARD_USABLE;
      else pOptions->nCardState = VIEW_CARD_DISABLED;
    } else if (KeyIs(szOption, "OpHDD")) {
      pOptions->bHardDisk = KeyIs(szValue, "EnaOpHDD");
    } else if (KeyIs(szOption, "OpInTray3")) {
      pOptions->bInTray3 = KeyIs(szValue, "EnaOpInTray3");
    } else if (KeyIs(szOption, "OpInTray4")) {
      pOptions->bInTray4 = KeyIs(szValue, "EnaOpInTray4");
    } else if (KeyIs(szOption, "OpDuplex")) {
      pOptions->bDuplex = KeyIs(szValue, "EnaOpDuplex");
    } else if (KeyIs(szOption, "OpOutTray1")) {
      pOptions->bOutTray = KeyIs(szValue, "EnaOpOutTray1");
    }
  }
}

int View_BodyBitmap(const PrinterViewOptions *pOptions) {
  // Rows: no optional tray, tray 3 alone, tray 4 (with or without tray 3);
  // columns: plain, duplex, output tray, both.
  static constexpr int kBodies[3][4] = {{122, 130, 514, 517}, {123, 131, 515, 518}, {124, 132, 516, 519}};
  // Tray 4 wins over tray 3: with trays 3 and 4 and a duplex unit, row 2 and column 1 give 132;
  // tray 3 with duplex and output tray gives row 1, column 3, so 518.
  const int nRow = pOptions->bInTray4 ? 2 : pOptions->bInTray3 ? 1 : 0;
  const int nColumn = (pOptions->bDuplex ? 1 : 0) + (pOptions->bOutTray ? 2 : 0);
  return kBodies[nRow][nColumn];
}

int View_MemoryBitmap(int nRamSize) {
  static constexpr struct {
    int nSize, nBitmap;
  } kMemory[] = {{192, 107}, {256, 108}, {384, 109}, {512, 110}, {640, 111}, {768, 112}, {896, 113}, {1024, 114}};
  // Only these exact sizes have a bitmap; 320 or 0 gives VIEW_BMP_MEMORY_UNKNOWN.
  for (const auto &m : kMemory)
    if (m.nSize == nRamSize) return m.nBitmap;
  return VIEW_BMP_MEMORY_UNKNOWN;
}

BOOL View_DrawBody(HDC hdc, const RECT *pRect, const PrinterViewRequest *pRequest, const PrinterViewOptions *pOptions) {
  // Integer halves: left 0 and right 101 give x 50.
  const int x = pRect->left + abs(pRect->right - pRect->left) / 2;
  const int y = pRect->top + abs(pRect->bottom - pRect->top) / 2;
  // The body bitmap is loaded, drawn and freed within this one statement.
  BOOL bResult = ViewBitmap(View_BodyBitmap(pOptions)).DrawCentred(hdc, x, y, SRCAND);
  // Without a document, only the body is drawn, with no tray highlight or bin overlay.
  if (!pRequest->bDocument) return bResult;

  static constexpr struct {
    const char *pszTray;
    int nImage, nMask;
  } kTrays[] = {{"InTray1", 117, 134}, {"InTray2", 118, 135}, {"InTray3", 119, 136},
                {"InTray4", 120, 137}, {"InTrayManual", 121, 139}};
  char szTray[PRINTER_VIEW_TRAY_KEY_SIZE + 1] = {};
  // The tray key is copied into a buffer one byte longer, so it always ends with a null.
  memcpy(szTray, pRequest->szTrayKey, PRINTER_VIEW_TRAY_KEY_SIZE);
  for (const auto &t : kTrays)
    if (KeyIs(szTray, t.pszTray)) bResult = DrawOverlay(hdc, t.nImage, t.nMask, x, y);

  if (pOptions->bOutTray) {
    int32_t flags[2];
    // memcpy reads the two 32-bit words at Flags without relying on their declared type or
    // alignment.
    memcpy(flags, reinterpret_cast<const BYTE *>(pRequest) + offsetof(PrinterViewRequest, Flags), sizeof flags);
    const int32_t bBin258 = flags[0], bBin271 = flags[1];
    // Both bins may be drawn; the result is that of the last overlay drawn.
    if (bBin258) bResult = DrawOverlay(hdc, 520, 521, x, y);
    if (bBin271) bResult = DrawOverlay(hdc, 522, 523, x, y);
  }
  return bResult;
}

BOOL View_DrawMemoryColumn(HDC hdc, const RECT *pRect, const PrinterViewOptions *pOptions) {
  ViewBitmap memory(View_MemoryBitmap(pOptions->nRamSize));
  ViewBitmap disk(pOptions->bHardDisk ? VIEW_BMP_DISK : VIEW_BMP_DISK_NONE);
  // Without the memory or the disk bitmap nothing is drawn, not even the card.
  if (!memory || !disk) return FALSE;
  // NOT_USABLE and USABLE share VIEW_BMP_CARD; only DISABLED has a bitmap of its own.
  ViewBitmap card(!pOptions->bMemoryCard                           ? 0
                  : pOptions->nCardState == VIEW_CARD_DISABLED ? VIEW_BMP_CARD_DISABLED
                                                                   : VIEW_BMP_CARD);
  int nWidth = memory.width() > disk.width() ? memory.width() : disk.width();
  if (card && card.width() > nWidth) nWidth = card.width();
  // The column is as wide as its widest bitmap and is centred 6 pixels inside the right edge:
  // right 200 and width 40 give x 174.
  const int x = pRect->right - nWidth / 2 - 6;
  const int y1 = pRect->top + memory.height() / 2 + 2;
  memory.DrawCentred(hdc, x, y1, SRCAND);
  // Gaps: memory 2 below the top, then disk 4 below memory; with a card, the card 2 below memory
  // and the disk 2 below the card. For top 0, memory height 20 and disk height 10: y1 10, yDisk
  // 29, disk top 24.
  int yDisk = y1 + memory.height() / 2 + disk.height() / 2 + 4;
  if (card) {
    const int y2 = y1 + memory.height() / 2 + card.height() / 2 + 2;
    card.DrawCentred(hdc, x, y2, SRCAND);
    yDisk = y2 + card.height() / 2 + disk.height() / 2 + 2;
  }
  // Only the disk blit decides the result.
  return disk.DrawCentred(hdc, x, yDisk, SRCAND);
}

BOOL View_DrawPrinterView(HDC hdc, const RECT *pRect, const PrinterViewRequest *pRequest) {
  if (!hdc || !pRect || !pRequest) return FALSE;
  PrinterViewOptions options;
  View_ReduceOptions(pRequest, &options);
  const int nWidth = abs(pRect->right - pRect->left), nHeight = abs(pRect->bottom - pRect->top);
  // The smaller coordinates are the target's top-left corner, so a rectangle given with its sides
  // swapped still copies to the right place.
  const int xTarget = pRect->left < pRect->right ? pRect->left : pRect->right;
  const int yTarget = pRect->top < pRect->bottom ? pRect->top : pRect->bottom;

  // Off screen the picture is composed in a bitmap of the rectangle's size,
  // its top-left corner at the origin, and copied to the rectangle's place.
  HDC hMemory = CreateCompatibleDC(hdc);
  // With an empty rectangle, or a failed DC or bitmap, drawing falls back to hdc with the
  // rectangle as given.
  HBITMAP hBitmap = hMemory && nWidth > 0 && nHeight > 0 ? CreateCompatibleBitmap(hdc, nWidth, nHeight) : nullptr;
  HDC hDraw = hdc;
  RECT rc = *pRect;
  HGDIOBJ hOld = nullptr;
  if (hMemory && hBitmap) {
    hOld = SelectObject(hMemory, hBitmap);
    hDraw = hMemory;
    rc = {0, 0, nWidth, nHeight};
    Trace("compose off screen %dx%d", nWidth, nHeight);
  } else {
    Trace("draw on the target");
  }
  // The white fill comes first because the body and the column are drawn with SRCAND, which
  // combines with what is already there.
  FillRect(hDraw, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Trace("fill %d,%d size %dx%d white", int(rc.left), int(rc.top), nWidth, nHeight);
  View_DrawBody(hDraw, &rc, pRequest, &options);
  // The body's result is dropped; off screen this result is in turn replaced by that of the final
  // copy.
  BOOL bResult = View_DrawMemoryColumn(hDraw, &rc, &options);
  if (hDraw == hMemory) {
    bResult = BitBlt(hdc, xTarget, yTarget, nWidth, nHeight, hMemory, 0, 0, SRCCOPY);
    Trace("copy to the target at %d,%d size %dx%d SRCCOPY", xTarget, yTarget, nWidth, nHeight);
    // The composed bitmap is deselected before it and the DC are deleted.
    SelectObject(hMemory, hOld);
  }
  if (hBitmap) DeleteObject(hBitmap);
  if (hMemory) DeleteDC(hMemory);
  return bResult;
}

BOOL View_DrawLogoImage(HDC hdc, HWND hPage, int nPage) {
  ViewBitmap image(VIEW_BMP_LOGO_IMAGE), mask(VIEW_BMP_LOGO_MASK);
  // Both logo bitmaps must load, or nothing is moved or drawn.
  if (!hdc || !image || !mask) return FALSE;
  // Takes a control's window rectangle from screen to page client coordinates; FALSE when the
  // control is missing.
  auto clientRect = [hPage](int nId, RECT *pRc) {
    HWND hControl = GetDlgItem(hPage, nId);
    if (!hControl || !GetWindowRect(hControl, pRc)) return FALSE;
    MapWindowPoints(nullptr, hPage, reinterpret_cast<POINT *>(pRc), 2);
    return TRUE;
  };
  RECT rc1301, rc1007;
  // Only when the low word of nPage is 6: control 1301 is moved so that its bottom meets the top
  // of 1007, keeping its left edge and size, without a redraw.
  if (LOWORD(nPage) == 6 && clientRect(1301, &rc1301) && clientRect(1007, &rc1007))
    SetWindowPos(GetDlgItem(hPage, 1301), nullptr, rc1301.left, rc1007.top - (rc1301.bottom - rc1301.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
  RECT rc1074;
  // Without control 1074 nothing is drawn, although control 1301 may already have been moved.
  if (!clientRect(1074, &rc1074)) return FALSE;
  // The corner (right - width, top - height - 8) as a centre point.
  const int x = rc1074.right - image.width() + image.width() / 2;
  const int y = rc1074.top - image.height() - 8 + image.height() / 2;
  mask.DrawCentred(hdc, x, y, SRCPAINT);
  return image.DrawCentred(hdc, x, y, SRCAND);
}

BOOL View_DrawLogoVersionTab(HDC hdc, int x, int y) {
  ViewBitmap image(VIEW_BMP_VERSION_LOGO);
  if (!hdc || !image) return FALSE;
  ViewBitmap mask(VIEW_BMP_VERSION_MASK);
  // Without a mask the image is copied opaque with SRCCOPY.
  if (!mask) return image.DrawCentred(hdc, x, y, SRCCOPY);
  mask.DrawCentred(hdc, x, y, SRCPAINT);
  return image.DrawCentred(hdc, x, y, SRCAND);
}

// ---- the exports

extern "C" DECLSPEC_EXPORT BOOL DrawPrinterView(HDC hdc, const RECT *pRect, const PrinterViewRequest *pRequest) {
  // The first export call finishes the attach that DllMain left pending, so the module data is
  // loaded before drawing.
  Dd_EnsureAttached();
  return View_DrawPrinterView(hdc, pRect, pRequest);
}

// The rectangle argument is not used.
extern "C" DECLSPEC_EXPORT BOOL DrawLogoImage(HDC hdc, HWND hPage, const RECT *, int nPage) {
  Dd_EnsureAttached();
  return View_DrawLogoImage(hdc, hPage, nPage);
}

// The window argument is not used.
extern "C" DECLSPEC_EXPORT BOOL DrawLogoVersionTab(HDC hdc, HWND, int x, int y) {
  Dd_EnsureAttached();
  return View_DrawLogoVersionTab(hdc, x, y);
}

extern "C" DECLSPEC_EXPORT void DDProc_SetViewTrace(PFN_ViewTrace pfnTrace, void *pContext) {
  // Sets only the calling thread's trace sink, so no attach is needed first.
  View_SetTrace(pfnTrace, pContext);
}
