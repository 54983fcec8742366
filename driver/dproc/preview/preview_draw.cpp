// Drawing helpers shared by the previews: pictures of the image library,
// texts, and the listing of the drawing steps.
#include "preview_draw.h"

#include <cstdarg>
#include <cstdio>

#include <win/winnls.h>
#include <win/winuser.h>
#include <win/winuser_gdi.h>

#include "dproc.h"

namespace {

struct TraceSink {
  PreviewTraceProc pfn = nullptr;
  void *pContext = nullptr;
};
thread_local TraceSink t_Trace;

const char *RopName(DWORD dwRop) {
  switch (dwRop) {
    case SRCCOPY: return "SRCCOPY";
    case SRCAND: return "SRCAND";
    case SRCINVERT: return "SRCINVERT";
    case SRCPAINT: return "SRCPAINT";
    default: return "ROP";
  }
}

// Blits the bitmap at (x, y) with its whole size (cut to cx x cy).
void Blit(HDC hdc, HBITMAP hBitmap, int x, int y, int cx, int cy, DWORD dwRop) {
  HDC hMem = CreateCompatibleDC(hdc);
  if (!hMem) return;
  HGDIOBJ hOld = SelectObject(hMem, hBitmap);
  BitBlt(hdc, x, y, cx, cy, hMem, 0, 0, dwRop);
  SelectObject(hMem, hOld);
  DeleteDC(hMem);
}

// The text in UTF-8 for the listing, quotes and backslashes escaped.
void TraceText(char *pszOut, size_t cbOut, LPCWSTR pszText, int nLength) {
  char szUtf8[1024] = {};
  const int n = nLength > 0 ? WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, szUtf8, sizeof(szUtf8) - 1,
                                                  nullptr, nullptr)
                            : 0;
  size_t o = 0;
  for (int i = 0; i < n && o + 3 < cbOut; ++i) {
    if (szUtf8[i] == '"' || szUtf8[i] == '\\') pszOut[o++] = '\\';
    pszOut[o++] = szUtf8[i];
  }
  pszOut[o] = 0;
}

}  // namespace

void Prv_SetTrace(PreviewTraceProc pfnTrace, void *pContext) { t_Trace = TraceSink{pfnTrace, pContext}; }

PreviewTraceProc Prv_GetTrace(void **ppContext) {
  if (ppContext) *ppContext = t_Trace.pContext;
  return t_Trace.pfn;
}

void Prv_Trace(LPCSTR pszFormat, ...) {
  if (!t_Trace.pfn) return;
  char szLine[1536];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(szLine, sizeof(szLine), pszFormat, args);
  va_end(args);
  t_Trace.pfn(t_Trace.pContext, szLine);
}

PrvPicture::PrvPicture(int nId) : nId_(nId) {
  if (nId <= 0 || nId > 0xFFFF || !g_UiModule.hImgRes) return;
  hBitmap_ = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nId));
  BITMAP bm = {};
  if (hBitmap_ && GetObjectW(hBitmap_, sizeof(bm), &bm) && bm.bmWidth > 0 && bm.bmHeight != 0) {
    cx_ = bm.bmWidth;
    cy_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  } else if (hBitmap_) {
    DeleteObject(hBitmap_);
    hBitmap_ = nullptr;
  }
}

PrvPicture::~PrvPicture() {
  if (hBitmap_) DeleteObject(hBitmap_);
}

BOOL Prv_DrawMasked(HDC hdc, const PrvPicture &image, int nMaskId, int x, int y) {
  if (!image.loaded()) {
    Prv_Trace("missing %d", image.id());
    return FALSE;
  }
  PrvPicture mask(nMaskId);
  if (!mask.loaded()) {
    Prv_Trace("missing mask %d of %d", nMaskId, image.id());
    return FALSE;
  }
  Blit(hdc, mask.handle(), x, y, image.cx(), image.cy(), SRCAND);
  Blit(hdc, image.handle(), x, y, image.cx(), image.cy(), SRCINVERT);
  Prv_Trace("masked %d mask %d at %d,%d size %dx%d", image.id(), nMaskId, x, y, image.cx(), image.cy());
  return TRUE;
}

BOOL Prv_DrawMaskedId(HDC hdc, int nImageId, int x, int y) {
  PrvPicture image(nImageId);
  return Prv_DrawMasked(hdc, image, nImageId + 1, x, y);
}

BOOL Prv_DrawPicture(HDC hdc, const PrvPicture &image, int x, int y, DWORD dwRop) {
  if (!image.loaded()) {
    Prv_Trace("missing %d", image.id());
    return FALSE;
  }
  Blit(hdc, image.handle(), x, y, image.cx(), image.cy(), dwRop);
  Prv_Trace("picture %d %s at %d,%d size %dx%d", image.id(), RopName(dwRop), x, y, image.cx(), image.cy());
  return TRUE;
}

RECT Prv_CentredRect(const RECT &rc, const PrvPicture &image) {
  const int x = rc.left + (rc.right - rc.left) / 2 - image.cx() / 2;
  const int y = rc.top + (rc.bottom - rc.top) / 2 - image.cy() / 2;
  return RECT{x, y, x + image.cx(), y + image.cy()};
}

void Prv_TilePicture(HDC hdc, int nId, const RECT &rc) {
  PrvPicture tile(nId);
  if (!tile.loaded()) {
    Prv_Trace("missing %d", nId);
    return;
  }
  for (int y = rc.top; y < rc.bottom; y += tile.cy())
    for (int x = rc.left; x < rc.right; x += tile.cx()) {
      const int cx = rc.right - x < tile.cx() ? rc.right - x : tile.cx();
      const int cy = rc.bottom - y < tile.cy() ? rc.bottom - y : tile.cy();
      Blit(hdc, tile.handle(), x, y, cx, cy, SRCCOPY);
    }
  Prv_Trace("tiled %d over %d,%d,%d,%d", nId, int(rc.left), int(rc.top), int(rc.right), int(rc.bottom));
}

PrvFont::PrvFont(HDC hdc, const LOGFONTW &lf) : hdc_(hdc) {
  hFont_ = CreateFontIndirectW(&lf);
  char szFace[LF_FACESIZE * 3 + 8];
  int n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
  TraceText(szFace, sizeof(szFace), lf.lfFaceName, n);
  if (!hFont_) {
    Prv_Trace("font \"%s\" height %d not made", szFace, int(lf.lfHeight));
    return;
  }
  hOld_ = SelectObject(hdc, hFont_);
  Prv_Trace("font \"%s\" height %d weight %d escapement %d", szFace, int(lf.lfHeight), int(lf.lfWeight),
            int(lf.lfEscapement));
}

PrvFont::~PrvFont() {
  if (!hFont_) return;
  SelectObject(hdc_, hOld_);
  DeleteObject(hFont_);
}

SIZE Prv_TextExtent(HDC hdc, LPCWSTR pszText, int nLength) {
  SIZE size = {};
  if (nLength <= 0 || !GetTextExtentPoint32W(hdc, pszText, nLength, &size)) return SIZE{};
  return size;
}

void Prv_TextOut(HDC hdc, int x, int y, const RECT *pClip, LPCWSTR pszText, int nLength) {
  ExtTextOutW(hdc, x, y, pClip ? ETO_CLIPPED : 0, pClip, pszText, UINT(nLength > 0 ? nLength : 0), nullptr);
  char szText[1200];
  TraceText(szText, sizeof(szText), pszText, nLength);
  const COLORREF cr = GetTextColor(hdc);
  if (pClip)
    Prv_Trace("text \"%s\" at %d,%d color %02X%02X%02X clip %d,%d,%d,%d", szText, x, y, GetRValue(cr), GetGValue(cr),
              GetBValue(cr), int(pClip->left), int(pClip->top), int(pClip->right), int(pClip->bottom));
  else
    Prv_Trace("text \"%s\" at %d,%d color %02X%02X%02X", szText, x, y, GetRValue(cr), GetGValue(cr), GetBValue(cr));
}
