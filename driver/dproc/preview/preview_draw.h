// Drawing helpers shared by the previews: pictures of the image library by
// number, drawn masked or with one raster operation, texts, and the listing
// of drawing steps that the host program and the tests read.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/wingdi_text.h>

#include "ui_exports.h"

// Receives one line per drawing step while set.
typedef PFN_PreviewTrace PreviewTraceProc;

// Sets (or with null clears) the calling thread's listing.
void Prv_SetTrace(PreviewTraceProc pfnTrace, void *pContext);
// The calling thread's listing procedure (null when none) and its context.
PreviewTraceProc Prv_GetTrace(void **ppContext);
// Writes one formatted line to the listing, when one is set.
void Prv_Trace(LPCSTR pszFormat, ...) __attribute__((format(printf, 1, 2)));

// A bitmap of the image library (TAVLIN_R) with its size; a bitmap that
// cannot be loaded has no handle and the size 0 x 0, so nothing is placed,
// scaled or divided by it.
class PrvPicture {
 public:
  explicit PrvPicture(int nId);
  ~PrvPicture();
  PrvPicture(const PrvPicture &) = delete;
  PrvPicture &operator=(const PrvPicture &) = delete;

  bool loaded() const { return hBitmap_ != nullptr; }
  HBITMAP handle() const { return hBitmap_; }
  int id() const { return nId_; }
  int cx() const { return cx_; }
  int cy() const { return cy_; }

 private:
  HBITMAP hBitmap_ = nullptr;
  int nId_ = 0;
  int cx_ = 0, cy_ = 0;
};

// The image drawn masked at (x, y) and its own size: the mask with SRCAND,
// then the image with SRCINVERT. Nothing is drawn when either is missing.
// TRUE when drawn.
BOOL Prv_DrawMasked(HDC hdc, const PrvPicture &image, int nMaskId, int x, int y);
// The same for an image id; the mask is the bitmap after it.
BOOL Prv_DrawMaskedId(HDC hdc, int nImageId, int x, int y);
// The picture at (x, y) and its own size with one raster operation; nothing
// when it is missing. TRUE when drawn.
BOOL Prv_DrawPicture(HDC hdc, const PrvPicture &image, int x, int y, DWORD dwRop);
// The picture's rectangle when centred on the rectangle's centre (an empty
// rectangle at the centre for a missing picture).
RECT Prv_CentredRect(const RECT &rc, const PrvPicture &image);

// Tiles the picture over the rectangle from its top-left corner, row by row,
// each tile cut to what is left of the rectangle (SRCCOPY).
void Prv_TilePicture(HDC hdc, int nId, const RECT &rc);

// A font made from the LOGFONT and selected into the context; the previous
// font is selected back and the font deleted when it goes. Listed with its
// face, height, weight and escapement.
class PrvFont {
 public:
  PrvFont(HDC hdc, const LOGFONTW &lf);
  ~PrvFont();
  PrvFont(const PrvFont &) = delete;
  PrvFont &operator=(const PrvFont &) = delete;
  bool ok() const { return hFont_ != nullptr; }

 private:
  HDC hdc_;
  HFONT hFont_ = nullptr;
  HGDIOBJ hOld_ = nullptr;
};

// The extent of a text in the context's font (0 x 0 for an empty text or
// on failure).
SIZE Prv_TextExtent(HDC hdc, LPCWSTR pszText, int nLength);
// ExtTextOutW of the text at (x, y), clipped to *pClip when given, listed
// with the text colour.
void Prv_TextOut(HDC hdc, int x, int y, const RECT *pClip, LPCWSTR pszText, int nLength);
