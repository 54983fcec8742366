// PCL XL path output and the ROP3 of GDI mixes.
// GDI paths become PCL XL relative paths; GDI mixes become the printer's ROP3 codes.
#include "draw/path_output.h"

#include <cstring>
#include <new>
#include <vector>

#include "draw/clip_select.h"
#include "output/gstate_cache.h"
#include "draw/page_transform.h"
#include "pdev.h"
#include "output/xl_encode.h"

namespace {

// Points of a record converted from 28.4 fixed point: the shift rounds
// towards minus infinity. While the watermark is drawn the coordinates are
// held within -32767..32767; otherwise within the 16-bit range, so that a
// coordinate far off the page stays off the page instead of wrapping.
void ConvertPoints(PDEV *pPdev, const POINTFIX *pptfx, ULONG n, POINTL *pptl) {
  for (ULONG i = 0; i < n; ++i) {
    int32_t x = pptfx[i].x >> 4, y = pptfx[i].y >> 4;
    if (pPdev->bWatermarkMode) {
      x = x < -32767 ? -32767 : x > 32767 ? 32767 : x;
      y = y < -32767 ? -32767 : y > 32767 ? 32767 : y;
    } else {
      x = Xl_ClampCoord(x);
      y = Xl_ClampCoord(y);
    }
    pptl[i] = {x, y};
  }
}

// Every offset of the points from their bases fits in 16 bits.
BOOL OffsetsFit(const POINTL *pptl, POINTL ptStart, ULONG n, BOOL bCurves) {
  POINTL base = ptStart;
  for (ULONG i = 0; i < n; ++i) {
    const int64_t dx = int64_t(pptl[i].x) - base.x, dy = int64_t(pptl[i].y) - base.y;
    if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767) return FALSE;
    if (!bCurves || i % 3 == 2) base = pptl[i];
  }
  return TRUE;
}

inline int OffsetType(int32_t dx, int32_t dy) {
  return dx < -128 || dx > 127 || dy < -128 || dy > 127 ? XL_POINT_TYPE_SINT16 : XL_POINT_TYPE_SBYTE;
}

// NumberOfPoints, PointType, the operator, then the points as embedded data.
void WritePointRun(PDEV *pPdev, ULONG count, const POINTL *pptl, int nPointType, int nOperator) {
  Xl_WriteUInt16(pPdev, WORD(count));
  Xl_WriteAttr(pPdev, XLA_NUMBER_OF_POINTS);
  Xl_WriteUByte(pPdev, BYTE(nPointType), FALSE);
  Xl_WriteAttr(pPdev, XLA_POINT_TYPE);
  Xl_WriteOperator(pPdev, nOperator);
  const size_t cbPoint = nPointType == XL_POINT_TYPE_SBYTE ? 2 : 4;
  std::vector<BYTE> data;
  try {
    data.resize(size_t(count) * cbPoint);
  } catch (const std::bad_alloc &) {
    return;
  }
  BYTE *p = data.data();
  for (ULONG i = 0; i < count; ++i) {
    if (nPointType == XL_POINT_TYPE_SBYTE) {
      *p++ = BYTE(int8_t(pptl[i].x));
      *p++ = BYTE(int8_t(pptl[i].y));
    } else {
      const uint16_t x = uint16_t(int16_t(pptl[i].x)), y = uint16_t(int16_t(pptl[i].y));
      *p++ = BYTE(x);
      *p++ = BYTE(x >> 8);
      *p++ = BYTE(y);
      *p++ = BYTE(y >> 8);
    }
  }
  Xl_WriteEmbeddedData(pPdev, data.data(), DWORD(data.size()), FALSE);
}

// The n points as lines or curves from the start point: relative with the
// smallest point type, or absolute while the watermark is drawn and when an
// offset does not fit in 16 bits.
void WriteSegments(PDEV *pPdev, POINTL *pptl, ULONG n, POINTL ptStart, BOOL bCurves) {
  if (bCurves) n -= n % 3;  // curves come in whole groups of three points
  if (n == 0) return;
  if (pPdev->bWatermarkMode || !OffsetsFit(pptl, ptStart, n, bCurves)) {
    if (bCurves) Xl_WriteBezierPath(pPdev, n, pptl);
    else Xl_WriteLinePath(pPdev, n, pptl);
    return;
  }
  if (bCurves) {
    const int nType = Draw_MakeRelCurvePoints(pptl, ptStart, n);
    Xl_WriteBezierRelPath(pPdev, n, pptl, nType);
  } else {
    const int nType = Draw_MakeRelLinePoints(pptl, ptStart, n);
    Xl_WriteLineRelPath(pPdev, n, pptl, nType);
  }
}

// One record of a path in draw order; ptCurrent carries the current point.
void OutputRecord(PDEV *pPdev, FLONG flags, const POINTFIX *pptfx, ULONG n, POINTL *pptCurrent) {
  if (n == 0 || !pptfx) return;
  POINTL *pptl = static_cast<POINTL *>(GlobalAlloc(GMEM_FIXED, size_t(n) * sizeof(POINTL)));
  if (!pptl) return;  // this record is left out; the rest of the path is still written
  ConvertPoints(pPdev, pptfx, n, pptl);
  const BOOL bCurves = (flags & PD_BEZIERS) != 0;
  BOOL bWritten = FALSE;
  if (flags & PD_BEGINSUBPATH) {
    Xl_SetCursor(pPdev, pptl[0].x, pptl[0].y);
    const POINTL ptFirst = pptl[0];
    const POINTL ptLast = pptl[n - 1];
    if (n >= 2) {
      WriteSegments(pPdev, pptl + 1, n - 1, ptFirst, bCurves);
      bWritten = TRUE;
    }
    *pptCurrent = ptLast;
  }
  if (flags == 0 || flags == PD_BEZIERS) {
    const POINTL ptLast = pptl[n - 1];
    WriteSegments(pPdev, pptl, n, *pptCurrent, bCurves);
    *pptCurrent = ptLast;
  }
  if (flags & PD_ENDSUBPATH) {
    if (!bWritten) {
      ConvertPoints(pPdev, pptfx, n, pptl);
      const POINTL ptLast = pptl[n - 1];
      WriteSegments(pPdev, pptl, n, *pptCurrent, bCurves);
      *pptCurrent = ptLast;
    }
    if (flags & PD_CLOSEFIGURE) Xl_WriteCloseSubPath(pPdev);
  }
  GlobalFree(pptl);
}

// A copy of a path record.
struct RecordCopy {
  FLONG flags;
  std::vector<POINTFIX> points;
};

// Compares the records with the copy of the last clip path and makes them
// the new copy. TRUE when the path differs (or a copy failed).
BOOL UpdateClipPathCopy(PDEV *pPdev, const std::vector<RecordCopy> &records) {
  DrawDeviceState &d = pPdev->Draw;
  BOOL bChanged = FALSE;
  if (size_t(d.nClipPathRecords) != records.size() || !d.pClipPath) {
    // A new copy of the new size.
    Draw_ForgetClipPath(pPdev);
    bChanged = TRUE;
    if (records.empty()) return TRUE;
    d.pClipPath = static_cast<ClipPathRecord *>(GlobalAlloc(GPTR, records.size() * sizeof(ClipPathRecord)));
    if (!d.pClipPath) return TRUE;
    d.nClipPathRecords = int32_t(records.size());
  }
  for (size_t i = 0; i < records.size(); ++i) {
    ClipPathRecord &copy = d.pClipPath[i];
    const RecordCopy &r = records[i];
    const ULONG cb = ULONG(r.points.size() * sizeof(POINTFIX));
    if (copy.pptfx && copy.cb == cb && copy.flags == r.flags && memcmp(copy.pptfx, r.points.data(), cb) == 0)
      continue;
    bChanged = TRUE;
    if (copy.pptfx) GlobalFree(copy.pptfx);
    copy.pptfx = nullptr;
    copy.cb = 0;
    copy.flags = r.flags;
    if (cb) {
      copy.pptfx = static_cast<POINTFIX *>(GlobalAlloc(GMEM_FIXED, cb));
      if (copy.pptfx) {
        memcpy(copy.pptfx, r.points.data(), cb);
        copy.cb = cb;
      }
    }
  }
  return bChanged;
}

void WriteOp(PDEV *pPdev, int nOperator, DWORD dwContent) {
  Xl_WriteOperator(pPdev, nOperator);
  Xl_MarkPageContent(pPdev, dwContent);
}

}  // namespace

int Draw_MakeRelLinePoints(POINTL *pptl, POINTL ptStart, ULONG count) {
  int nType = XL_POINT_TYPE_SBYTE;
  POINTL prev = ptStart;
  for (ULONG i = 0; i < count; ++i) {
    const POINTL pt = pptl[i];
    pptl[i] = {pt.x - prev.x, pt.y - prev.y};
    if (OffsetType(pptl[i].x, pptl[i].y) == XL_POINT_TYPE_SINT16) nType = XL_POINT_TYPE_SINT16;
    prev = pt;
  }
  return nType;
}

int Draw_MakeRelCurvePoints(POINTL *pptl, POINTL ptStart, ULONG count) {
  int nType = XL_POINT_TYPE_SBYTE;
  POINTL base = ptStart;
  for (ULONG i = 0; i < count; ++i) {
    const POINTL pt = pptl[i];
    pptl[i] = {pt.x - base.x, pt.y - base.y};
    if (OffsetType(pptl[i].x, pptl[i].y) == XL_POINT_TYPE_SINT16) nType = XL_POINT_TYPE_SINT16;
    if (i % 3 == 2) base = pt;
  }
  return nType;
}

void Xl_SetCursor(PDEV *pPdev, int32_t x, int32_t y) {
  if (x < -32768 || y < -32768) {
    const int32_t cx = x < -32768 ? -32768 : 0, cy = y < -32768 ? -32768 : 0;
    Xl_WriteSInt16XY(pPdev, int16_t(cx), int16_t(cy));
    Xl_WriteAttr(pPdev, XLA_POINT);
    Xl_WriteOperator(pPdev, XLOP_SET_CURSOR);
    Xl_WriteSInt16XY(pPdev, int16_t(uint16_t(uint32_t(x - cx))), int16_t(uint16_t(uint32_t(y - cy))));
    Xl_WriteAttr(pPdev, XLA_POINT);
    Xl_WriteOperator(pPdev, XLOP_SET_CURSOR_REL);
    return;
  }
  Xl_WriteSInt16XY(pPdev, int16_t(x), int16_t(y));
  Xl_WriteAttr(pPdev, XLA_POINT);
  Xl_WriteOperator(pPdev, XLOP_SET_CURSOR);
}

void Xl_WriteLineRelPath(PDEV *pPdev, ULONG count, const POINTL *pptl, int nPointType) {
  if (count == 0 || !pptl) return;
  WritePointRun(pPdev, count, pptl, nPointType, XLOP_LINE_REL_PATH);
  Xl_MarkPageContent(pPdev, XL_CONTENT_LINE_REL_PATH);
}

void Xl_WriteBezierRelPath(PDEV *pPdev, ULONG count, const POINTL *pptl, int nPointType) {
  if (count == 0 || !pptl) return;
  WritePointRun(pPdev, count, pptl, nPointType, XLOP_BEZIER_REL_PATH);
  Xl_MarkPageContent(pPdev, XL_CONTENT_BEZIER_REL_PATH);
}

void Xl_WriteLinePath(PDEV *pPdev, ULONG count, const POINTL *pptl) {
  if (count == 0 || !pptl) return;
  if (count == 1) {
    Xl_WriteSInt16XY(pPdev, int16_t(pptl[0].x), int16_t(pptl[0].y));
    Xl_WriteAttr(pPdev, XLA_END_POINT);
    Xl_WriteOperator(pPdev, XLOP_LINE_PATH);
  } else {
    WritePointRun(pPdev, count, pptl, XL_POINT_TYPE_SINT16, XLOP_LINE_PATH);
  }
  Xl_MarkPageContent(pPdev, XL_CONTENT_LINE_PATH);
}

void Xl_WriteBezierPath(PDEV *pPdev, ULONG count, const POINTL *pptl) {
  if (count == 0 || !pptl) return;
  WritePointRun(pPdev, count, pptl, XL_POINT_TYPE_SINT16, XLOP_BEZIER_PATH);
  Xl_MarkPageContent(pPdev, XL_CONTENT_BEZIER_PATH);
}

void Xl_WriteRectangle(PDEV *pPdev, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  Xl_WriteSInt16Box(pPdev, left, top, right, bottom);
  Xl_WriteAttr(pPdev, XLA_BOUNDING_BOX);
  WriteOp(pPdev, XLOP_RECTANGLE, XL_CONTENT_RECTANGLE);
}

void Xl_WriteRectanglePath(PDEV *pPdev, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  Xl_WriteSInt16Box(pPdev, left, top, right, bottom);
  Xl_WriteAttr(pPdev, XLA_BOUNDING_BOX);
  WriteOp(pPdev, XLOP_RECTANGLE_PATH, XL_CONTENT_RECTANGLE_PATH);
}

void Xl_WriteCloseSubPath(PDEV *pPdev) { WriteOp(pPdev, XLOP_CLOSE_SUB_PATH, XL_CONTENT_CLOSE_SUB_PATH); }
void Xl_WritePaintPath(PDEV *pPdev) { WriteOp(pPdev, XLOP_PAINT_PATH, XL_CONTENT_PAINT_PATH); }
void Xl_WriteNewPath(PDEV *pPdev) { Xl_WriteOperator(pPdev, XLOP_NEW_PATH); }

int Draw_OutputPath(PDEV *pPdev, PATHOBJ *ppo, int nMode) {
  if (!ppo) return 1;
  PATHDATA pd;
  POINTL ptCurrent = {0, 0};
  if (nMode != DRAW_PATH_CLIP) {
    PATHOBJ_vEnumStart(ppo);
    BOOL bMore;
    do {
      memset(&pd, 0, sizeof(pd));
      bMore = PATHOBJ_bEnum(ppo, &pd);
      OutputRecord(pPdev, pd.flags, pd.pptfx, pd.count, &ptCurrent);
    } while (bMore);
    return 1;
  }

  std::vector<RecordCopy> records;
  BOOL bCopyFailed = FALSE;
  PATHOBJ_vEnumStart(ppo);
  BOOL bMore;
  do {
    memset(&pd, 0, sizeof(pd));
    bMore = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0 && !bMore && records.empty() && !pd.pptfx) break;
    try {
      records.push_back({pd.flags, {}});
      if (pd.pptfx && pd.count) records.back().points.assign(pd.pptfx, pd.pptfx + pd.count);
    } catch (const std::bad_alloc &) {
      bCopyFailed = TRUE;
      break;
    }
  } while (bMore);
  if (bCopyFailed) {
    // The path cannot be had whole: the previous clip stays, and the next
    // complex clip is written whatever it is.
    Draw_ForgetClipPath(pPdev);
    return 1;
  }
  if (!UpdateClipPathCopy(pPdev, records)) return 1;
  Xl_ClipToPageArea(pPdev);
  Xl_SetClipMode(pPdev, 1);
  Xl_WriteNewPath(pPdev);
  for (const RecordCopy &r : records)
    OutputRecord(pPdev, r.flags, r.points.data(), ULONG(r.points.size()), &ptCurrent);
  Xl_WriteSetClipReplace(pPdev);
  return 1;
}

DWORD Xl_Rop2ToRop3(ULONG rop2) {
  static constexpr DWORD kRop3[16] = {
      0x00000042, 0x000500A9, 0x000A0329, 0x000F0001, 0x00500325, 0x00550009, 0x005A0049, 0x005F00E9,
      0x00A000C9, 0x00A50065, 0x00AA0029, 0x00AF0229, 0x00F00021, 0x00F50225, 0x00FA0089, 0x00FF0062,
  };
  if (rop2 < 1 || rop2 > 16) return 0xFFFFFFFF;
  return kRop3[rop2 - 1];
}
