// PCL XL path output: points of a GDI path written as relative paths with
// byte or 16-bit offsets (absolute while the watermark is drawn), the cursor,
// rectangles, and the conversion of GDI mixes into ROP3 codes. The same path
// writer builds the clip path of complex clip regions.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/winddi.h>

struct PDEV;

// Point types of a relative path.
#define XL_POINT_TYPE_SBYTE 1
#define XL_POINT_TYPE_SINT16 3

// Modes of Draw_OutputPath.
#define DRAW_PATH_DRAW 0
#define DRAW_PATH_CLIP 1

// A copy of one record of the last clip path (device record).
struct ClipPathRecord {
  FLONG flags;
  ULONG cb;          // bytes of pptfx
  POINTFIX *pptfx;   // GlobalAlloc copy
};

// Writes the path's records (mode DRAW_PATH_DRAW), or sets it as the clip
// path unless it equals the copy of the last clip path (DRAW_PATH_CLIP). 1.
int Draw_OutputPath(PDEV *pPdev, PATHOBJ *ppo, int nMode);

// Replaces the count points by their differences from the point before
// (lines) or from the start of their group of three (curves), the first from
// the start point. XL_POINT_TYPE_SBYTE when every difference lies in
// -128..127, else XL_POINT_TYPE_SINT16.
int Draw_MakeRelLinePoints(POINTL *pptl, POINTL ptStart, ULONG count);
int Draw_MakeRelCurvePoints(POINTL *pptl, POINTL ptStart, ULONG count);

// SetCursor at (x, y); below -32768 first SetCursor to -32768 and then
// SetCursorRel by the rest.
void Xl_SetCursor(PDEV *pPdev, int32_t x, int32_t y);
// Relative paths of count offsets (each in the 16-bit range; -128..127 for
// XL_POINT_TYPE_SBYTE). Nothing for no points.
void Xl_WriteLineRelPath(PDEV *pPdev, ULONG count, const POINTL *pptl, int nPointType);
void Xl_WriteBezierRelPath(PDEV *pPdev, ULONG count, const POINTL *pptl, int nPointType);
// Absolute paths of count points in the 16-bit range.
void Xl_WriteLinePath(PDEV *pPdev, ULONG count, const POINTL *pptl);
void Xl_WriteBezierPath(PDEV *pPdev, ULONG count, const POINTL *pptl);
// Rectangle (paints by itself) and RectanglePath from a 16-bit box.
void Xl_WriteRectangle(PDEV *pPdev, int16_t left, int16_t top, int16_t right, int16_t bottom);
void Xl_WriteRectanglePath(PDEV *pPdev, int16_t left, int16_t top, int16_t right, int16_t bottom);
void Xl_WriteCloseSubPath(PDEV *pPdev);
void Xl_WritePaintPath(PDEV *pPdev);
void Xl_WriteNewPath(PDEV *pPdev);

// The GDI ternary raster operation of a binary raster operation (1..16;
// R2_COPYPEN gives 0x00F00021), or 0xFFFFFFFF.
DWORD Xl_Rop2ToRop3(ULONG rop2);
// The ROP3 byte of a GDI mix: bits 16..23 of the ternary code of its low byte.
inline BYTE Xl_MixToRop3(MIX mix) { return BYTE(Xl_Rop2ToRop3(mix & 0xFF) >> 16); }

// A coordinate in the 16-bit range: values beyond it are clamped there, so
// that geometry off the page stays off the page.
inline int32_t Xl_ClampCoord(int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : int32_t(v); }
