// PCL XL primitive writers, tag tables and fixed operator sequences.
// Every byte of PCL XL the library writes is formed by these writers.
#include "output/xl_encode.h"

#include "pdev.h"
#include "output/xl_output.h"

const BYTE XlDataTypeTable[XLDT_COUNT] = {
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4,  // ubyte, uint16, uint32, sint16, sint32
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4,  // the _xy pairs
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4,  // the _box quadruples
    0xC8, 0xC9, 0xCA, 0xCB, 0xCC,  // the arrays
    0xFA, 0xFB,                    // dataLength, dataLengthByte
    0xF8, 0xF9,                    // attr_ubyte, attr_uint16
    0xC5, 0xD5,                    // real32, real32_xy
};

namespace {

// Little-endian stores into a sequence being assembled.
inline BYTE *Put16(BYTE *p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  return p + 2;
}

inline BYTE *Put32(BYTE *p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
  return p + 4;
}

inline void Emit(PDEV *pPdev, const BYTE *pStart, const BYTE *pEnd) {
  WriteOutput(pPdev, pStart, static_cast<DWORD>(pEnd - pStart));
}

// Array tag and element count.
inline void WriteArrayHeader(PDEV *pPdev, int nType, WORD count) {
  BYTE seq[4];
  seq[0] = XlDataTypeTable[nType];
  seq[1] = XlDataTypeTable[XLDT_UINT16];
  Put16(seq + 2, count);
  Emit(pPdev, seq, seq + 4);
}

// 16-bit elements, little-endian, through a small staging buffer.
void WriteWords(PDEV *pPdev, const uint16_t *pValues, WORD count) {
  BYTE stage[256];
  size_t nFill = 0;
  for (WORD i = 0; i < count; ++i) {
    Put16(stage + nFill, pValues[i]);
    nFill += 2;
    if (nFill == sizeof(stage)) {
      Emit(pPdev, stage, stage + nFill);
      nFill = 0;
    }
  }
  if (nFill) Emit(pPdev, stage, stage + nFill);
}

}  // namespace

// Operator tags by the writer's own operator number; 0xFF names no
// operator. The written operators keep the numbers of XlOperator; the other
// assigned entries are never written.
const BYTE XlOperatorTable[XL_OPERATOR_COUNT] = {
    0x41, 0x42, 0x43, 0x44, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B,  // 0: BeginSession, EndSession, BeginPage, EndPage, VendorUnique, Comment, OpenDataSource, CloseDataSource, EchoComment, Query
    0x4C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 10: Diagnostic3
    0xFF, 0xFF, 0xFF, 0x4F, 0x50, 0x51, 0xFF, 0x52, 0x53, 0xFF,  // 20: BeginFontHeader, ReadFontHeader, EndFontHeader, BeginChar, ReadChar
    0x54, 0x55, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 30: EndChar, RemoveFont, SetCharAttributes
    0xFF, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x61, 0x62, 0x63, 0xFF,  // 40: BeginStream, ReadStream, EndStream, ExecStream, PopGS, PushGS, SetClipReplace, SetBrushSource
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x65, 0xFF,  // 50: SetCharAngle, SetCharScale
    0x66, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 60: SetCharShear
    0xFF, 0x67, 0x68, 0x69, 0x6A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 70: SetClipIntersect, SetClipRectangle, SetClipToPage, SetColorSpace
    0xFF, 0x6B, 0x6C, 0x6D, 0xFF, 0x6E, 0x6F, 0x70, 0x71, 0x72,  // 80: SetCursor, SetCursorRel, SetHalftoneMethod, SetFillMode, SetFont, SetLineDash, SetLineCap, SetLineJoin
    0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0xFF, 0xFF, 0xFF,  // 90: SetMiterLimit, SetPageDefaultCTM, SetPageOrigin, SetPageRotation, SetPageScale, SetPatternTxMode, SetPenSource
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7A, 0x7B, 0x7C, 0x7D, 0x7F,  // 100: SetPenWidth, SetROP, SetSourceTxMode, SetCharBoldValue, SetClipMode
    0x80, 0x81, 0x84, 0xFF, 0x85, 0x86, 0x91, 0xFF, 0xFF, 0xFF,  // 110: SetPathToClip, SetCharSubMode, CloseSubPath, NewPath, PaintPath, ArcPath
    0x93, 0xFF, 0x95, 0x96, 0x97, 0x98, 0x99, 0xFF, 0x9B, 0x9D,  // 120: BezierPath, BezierRelPath, Chord, ChordPath, Ellipse, EllipsePath, LinePath, LineRelPath
    0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xFF, 0xFF, 0xFF, 0xFF,  // 130: Pie, PiePath, Rectangle, RectanglePath, RoundRectangle, RoundRectanglePath
    0xFF, 0xFF, 0xA8, 0xA9, 0xAA, 0xB0, 0xB1, 0xB2, 0xFF, 0xFF,  // 140: Text, TextPath, (0xAA), BeginImage, ReadImage, EndImage
    0xFF, 0xFF, 0xFF, 0xB3, 0xB4, 0xB6, 0xB8, 0xB9, 0xB5, 0xFF,  // 150: BeginRastPattern, ReadRastPattern, BeginScan, EndScan, ScanLineRel, EndRastPattern
    0xFF, 0xFF, 0xFF, 0x5F, 0x46,  // 160: RemoveStream, VendorUnique
};


void Xl_WriteUByte(PDEV *pPdev, BYTE value, BOOL bAttribute) {
  BYTE seq[2] = {XlDataTypeTable[bAttribute ? XLDT_ATTR_UBYTE : XLDT_UBYTE], value};
  Emit(pPdev, seq, seq + 2);
}

void Xl_WriteAttr(PDEV *pPdev, BYTE attribute) { Xl_WriteUByte(pPdev, attribute, TRUE); }

void Xl_WriteOperator(PDEV *pPdev, int nOperator) {
  if (nOperator < 0 || nOperator >= XL_OPERATOR_COUNT) return;
  BYTE tag = XlOperatorTable[nOperator];
  if (tag == XL_NO_OPERATOR) return;
  Emit(pPdev, &tag, &tag + 1);
}

void Xl_WriteUInt16(PDEV *pPdev, WORD value) {
  BYTE seq[3] = {XlDataTypeTable[XLDT_UINT16]};
  Emit(pPdev, seq, Put16(seq + 1, value));
}

void Xl_WriteUInt32(PDEV *pPdev, DWORD value) {
  BYTE seq[5] = {XlDataTypeTable[XLDT_UINT32]};
  Emit(pPdev, seq, Put32(seq + 1, value));
}

void Xl_WriteSInt16(PDEV *pPdev, int16_t value) {
  BYTE seq[3] = {XlDataTypeTable[XLDT_SINT16]};
  Emit(pPdev, seq, Put16(seq + 1, static_cast<WORD>(value)));
}

void Xl_WriteReal32(PDEV *pPdev, DWORD dwBits) {
  BYTE seq[5] = {XlDataTypeTable[XLDT_REAL32]};
  Emit(pPdev, seq, Put32(seq + 1, dwBits));
}

void Xl_WriteUInt16XY(PDEV *pPdev, WORD x, WORD y) {
  BYTE seq[5] = {XlDataTypeTable[XLDT_UINT16_XY]};
  Emit(pPdev, seq, Put16(Put16(seq + 1, x), y));
}

void Xl_WriteSInt16XY(PDEV *pPdev, int16_t x, int16_t y) {
  BYTE seq[5] = {XlDataTypeTable[XLDT_SINT16_XY]};
  Emit(pPdev, seq, Put16(Put16(seq + 1, static_cast<WORD>(x)), static_cast<WORD>(y)));
}

void Xl_WriteReal32XY(PDEV *pPdev, DWORD dwXBits, DWORD dwYBits) {
  BYTE seq[9] = {XlDataTypeTable[XLDT_REAL32_XY]};
  Emit(pPdev, seq, Put32(Put32(seq + 1, dwXBits), dwYBits));
}

void Xl_WriteUInt16Box(PDEV *pPdev, WORD left, WORD top, WORD right, WORD bottom) {
  BYTE seq[9] = {XlDataTypeTable[XLDT_UINT16_BOX]};
  Emit(pPdev, seq, Put16(Put16(Put16(Put16(seq + 1, left), top), right), bottom));
}

void Xl_WriteSInt16Box(PDEV *pPdev, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  BYTE seq[9] = {XlDataTypeTable[XLDT_SINT16_BOX]};
  BYTE *p = Put16(seq + 1, static_cast<WORD>(left));
  p = Put16(p, static_cast<WORD>(top));
  p = Put16(p, static_cast<WORD>(right));
  Emit(pPdev, seq, Put16(p, static_cast<WORD>(bottom)));
}

void Xl_WriteUByteArray(PDEV *pPdev, const BYTE *pBytes, WORD count) {
  if (!pBytes) count = 0;
  WriteArrayHeader(pPdev, XLDT_UBYTE_ARRAY, count);
  if (count) WriteOutput(pPdev, pBytes, count);
}

void Xl_WriteUInt16Array(PDEV *pPdev, const WORD *pValues, WORD count) {
  if (!pValues) count = 0;
  WriteArrayHeader(pPdev, XLDT_UINT16_ARRAY, count);
  WriteWords(pPdev, pValues, count);
}

void Xl_WriteSInt16Array(PDEV *pPdev, const int16_t *pValues, WORD count) {
  if (!pValues) count = 0;
  WriteArrayHeader(pPdev, XLDT_SINT16_ARRAY, count);
  WriteWords(pPdev, reinterpret_cast<const uint16_t *>(pValues), count);
}

void Xl_WriteDataLength(PDEV *pPdev, DWORD cbLength, BOOL bLongForm) {
  BYTE seq[5] = {};
  if (!bLongForm && cbLength < XL_SHORT_DATA_LIMIT) {
    seq[0] = XlDataTypeTable[XLDT_DATA_LENGTH_BYTE];
    seq[1] = static_cast<BYTE>(cbLength);
    Emit(pPdev, seq, seq + 2);
    return;
  }
  seq[0] = XlDataTypeTable[XLDT_DATA_LENGTH];
  Emit(pPdev, seq, Put32(seq + 1, cbLength));
}

void Xl_WriteEmbeddedData(PDEV *pPdev, const void *pData, DWORD cbLength, BOOL bLongForm) {
  if (!pData) cbLength = 0;
  Xl_WriteDataLength(pPdev, cbLength, bLongForm);
  if (cbLength) WriteOutput(pPdev, pData, cbLength);
}

void Xl_WriteBeginSession(PDEV *pPdev) {
  BYTE seq[16];
  BYTE *p = seq;
  *p++ = XlDataTypeTable[XLDT_UINT16_XY];
  p = Put16(p, static_cast<WORD>(pPdev->nResoH));
  p = Put16(p, static_cast<WORD>(pPdev->nResoV));
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_UNITS_PER_MEASURE;
  *p++ = XlDataTypeTable[XLDT_UBYTE];
  *p++ = XL_MEASURE_INCH;
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_MEASURE;
  *p++ = XlDataTypeTable[XLDT_UBYTE];
  *p++ = XL_ERROR_REPORT_PAGE;
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_ERROR_REPORT;
  *p++ = XlOperatorTable[XLOP_BEGIN_SESSION];
  Emit(pPdev, seq, p);
}

namespace {

BYTE ColorDepthOfClass(int nPixelClass) {
  switch (nPixelClass) {
    case XL_PIXEL_1BPP:
      return XL_DEPTH_1BIT;
    case XL_PIXEL_4BPP:
      return XL_DEPTH_4BIT;
    default:  // 8-bit indexed and direct colour; no other class is passed
      return XL_DEPTH_8BIT;
  }
}

}  // namespace

void Xl_WriteBeginImage(PDEV *pPdev, WORD wSourceWidth, WORD wSourceHeight, int nPixelClass, BYTE colorMapping,
                        const RECTL *prclDest) {
  LONG cx = prclDest ? prclDest->right - prclDest->left : 0;
  LONG cy = prclDest ? prclDest->bottom - prclDest->top : 0;
  BYTE seq[26];
  BYTE *p = seq;
  *p++ = XlDataTypeTable[XLDT_UBYTE];
  *p++ = colorMapping;
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_COLOR_MAPPING;
  *p++ = XlDataTypeTable[XLDT_UBYTE];
  *p++ = ColorDepthOfClass(nPixelClass);
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_COLOR_DEPTH;
  *p++ = XlDataTypeTable[XLDT_UINT16];
  p = Put16(p, wSourceWidth);
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_SOURCE_WIDTH;
  *p++ = XlDataTypeTable[XLDT_UINT16];
  p = Put16(p, wSourceHeight);
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_SOURCE_HEIGHT;
  *p++ = XlDataTypeTable[XLDT_UINT16_XY];
  p = Put16(p, static_cast<WORD>(cx));
  p = Put16(p, static_cast<WORD>(cy));
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_DESTINATION_SIZE;
  *p++ = XlOperatorTable[XLOP_BEGIN_IMAGE];
  Emit(pPdev, seq, p);
}

void Xl_WriteReadImage(PDEV *pPdev, const void *pData, WORD wStartLine, WORD wBlockHeight, DWORD cbLength,
                       BYTE compression) {
  BYTE seq[15];
  BYTE *p = seq;
  *p++ = XlDataTypeTable[XLDT_UINT16];
  p = Put16(p, wStartLine);
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_START_LINE;
  *p++ = XlDataTypeTable[XLDT_UINT16];
  p = Put16(p, wBlockHeight);
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_BLOCK_HEIGHT;
  *p++ = XlDataTypeTable[XLDT_UBYTE];
  *p++ = compression;
  *p++ = XlDataTypeTable[XLDT_ATTR_UBYTE];
  *p++ = XLA_COMPRESS_MODE;
  *p++ = XlOperatorTable[XLOP_READ_IMAGE];
  Emit(pPdev, seq, p);
  Xl_WriteEmbeddedData(pPdev, pData, cbLength, FALSE);
}

DWORD Xl_MicroToReal32(int32_t v) {
  if (v == 0) return 0;
  const uint32_t kOne = 1000000;
  DWORD dwSign = v < 0 ? 0x80000000u : 0;
  uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);

  // Integer part, then 32 fraction bits developed by doubling the remainder:
  // value = x / 2^32, exactly when the remainder ends at 0.
  uint32_t rem = mag % kOne;
  uint64_t x = static_cast<uint64_t>(mag / kOne) << 32;
  for (int bit = 31; bit >= 0; --bit) {
    rem <<= 1;  // rem < 1,000,000, so no overflow
    if (rem >= kOne) {
      x |= uint64_t{1} << bit;
      rem -= kOne;
    }
  }
  bool bInexact = rem != 0;

  // |v| >= 1 puts the leading bit at position 12 (2^-20) or above.
  int nTop = 63;
  while (!(x >> nTop)) --nTop;  // position of the leading bit
  // Keep 24 significant bits.
  uint64_t mant;
  int nShift = nTop - 23;
  if (nShift >= 0) {
    if (x & ((uint64_t{1} << nShift) - 1)) bInexact = true;
    mant = x >> nShift;
  } else {
    mant = x << -nShift;
  }
  DWORD dwExponent = static_cast<DWORD>(nTop - 32 + 127);
  DWORD dwFraction = static_cast<DWORD>(mant) & 0x7FFFFFu;
  if (bInexact) {
    ++dwFraction;
    if (dwFraction == 0x800000u) {  // carry out of the fraction
      dwFraction = 0;
      ++dwExponent;
    }
  }
  return dwSign | (dwExponent << 23) | dwFraction;
}
