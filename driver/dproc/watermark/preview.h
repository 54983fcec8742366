// The watermark preview of the Watermark Setting dialog: a miniature page
// with the watermark on it in its font, size, colour, angle and frame, once
// or repeated over the page, and corner marks when an overlay form is used.
// Its geometry is its own, in points of the page, with integer trigonometry.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/wingdi.h>

#include "oemdev.h"

#define WM_PREVIEW_CONTROL 1693
#define WM_PREVIEW_TEXT_CCH 64

// One per sheet, zero-filled when made.
struct WatermarkPreview {
  RECT rcPage01mm;   // 0, 0, width, length of the paper in its orientation, 0.1 mm
  RECT rcPageInch;   // the same in 0.01 inch
  RECT rcPagePoint;  // the same in points
  WCHAR szText[WM_PREVIEW_TEXT_CCH];
  LOGFONTW lf;       // lfHeight: the size in points; lfEscapement: the angle in 0.1 degree
  uint32_t crColor;
  int32_t nPosX;  // percent
  int32_t nPosY;
  int32_t nFrame;
  RECT rcScaled;  // the page in the control, pixels; set by each drawing
};
static_assert(sizeof(WatermarkPreview) == 300);
static_assert(offsetof(WatermarkPreview, szText) == 48 && offsetof(WatermarkPreview, lf) == 176);
static_assert(offsetof(WatermarkPreview, crColor) == 268 && offsetof(WatermarkPreview, rcScaled) == 284);

// The fixed-point trigonometry: entry k is round(10^6 * cos((k - 180)
// degrees)), and the same for the sine, k = 0 ... 360.
extern const int32_t WmCosTable[361];
extern const int32_t WmSinTable[361];
// The cosine and sine of an angle in degrees (-180 ... 180, and 0 ... 360
// for the frame's points) in 1/10,000: the table entry at (a + 180) mod 360
// divided by 100.
int32_t Wm_Cos(int nDegrees);
int32_t Wm_Sin(int nDegrees);
// An offset (dx, dy) turned by the angle, counter-clockwise on the page (y
// grows downward).
POINT Wm_Rotate(int32_t dx, int32_t dy, int nDegrees);

// A zero-filled preview (GlobalFree releases it); null without memory.
WatermarkPreview *Wm_CreatePreview();
// The page rectangles from the paper's width and length in 0.1 mm, swapped
// when the orientation is not portrait.
void Wm_SetPreviewPage(WatermarkPreview *pPreview, LONG nWidth01mm, LONG nLength01mm, BOOL bPortrait);

// Text, font, colour, positions and frame from a record; the font is the
// display's family of that face (else the default GUI font's) with the
// record's face ("Courier" drawn as "Courier New"), style, size and angle.
// Nothing for a null preview or record.
void Wm_UpdatePreview(WatermarkPreview *pPreview, const WatermarkRecord *pRecord);
// Weight and italic of a style: 1 regular, 2 italic, 3 bold, 4 bold italic;
// another style leaves the font as it is.
void Wm_SetPreviewStyle(WatermarkPreview *pPreview, int nStyle);

// The page inside a control of cx by cy pixels: 80 percent of its height
// (portrait) or width (landscape), centred; an empty rectangle for a paper of
// size 0.
RECT Wm_PlacePreviewPage(const WatermarkPreview *pPreview, int cx, int cy);
// Draws the preview into a context of cx by cy pixels: white, the sunken
// frame, the page, the overlay marks and the watermark of pRecord's WmkInfo
// with the preview's font, colour and page. A paper of size 0 draws the
// empty control. Sets rcScaled.
void Wm_PaintPreview(WatermarkPreview *pPreview, HDC hdc, int cx, int cy, const OEMDEV *pRecord);
// Paints the dialog's preview control: off-screen into a 24-bit bitmap,
// then in one copy (through a palette of its colours on an 8-bit screen)
// into hdcTarget, the context of the control's drawing message, or without
// one the control's own context. Nothing for a null preview or when the
// control has no context.
void Wm_DrawPreview(WatermarkPreview *pPreview, HWND hDlg, const OEMDEV *pRecord, HDC hdcTarget = nullptr);
