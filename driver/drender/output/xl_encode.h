// The PCL XL encoder: primitive writers for data, attribute identifiers,
// arrays, operators and embedded data, the data-type and operator tag tables,
// the conversion of fixed-point millionths into real32, and the writers of
// BeginSession, BeginImage and ReadImage.
//
// The stream is bound low byte first: every multi-byte value is written
// little-endian. Every byte goes through WriteOutput; the writers keep no
// state and ignore its result.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>

struct PDEV;

// ---- data-type tags -------------------------------------------------------------

// Positions in XlDataTypeTable.
enum XlDataType {
  XLDT_UBYTE = 0,
  XLDT_UINT16 = 1,
  XLDT_UINT32 = 2,
  XLDT_SINT16 = 3,
  XLDT_SINT32 = 4,
  XLDT_UBYTE_XY = 5,
  XLDT_UINT16_XY = 6,
  XLDT_UINT32_XY = 7,
  XLDT_SINT16_XY = 8,
  XLDT_SINT32_XY = 9,
  XLDT_UBYTE_BOX = 10,
  XLDT_UINT16_BOX = 11,
  XLDT_UINT32_BOX = 12,
  XLDT_SINT16_BOX = 13,
  XLDT_SINT32_BOX = 14,
  XLDT_UBYTE_ARRAY = 15,
  XLDT_UINT16_ARRAY = 16,
  XLDT_UINT32_ARRAY = 17,
  XLDT_SINT16_ARRAY = 18,
  XLDT_SINT32_ARRAY = 19,
  XLDT_DATA_LENGTH = 20,
  XLDT_DATA_LENGTH_BYTE = 21,
  XLDT_ATTR_UBYTE = 22,
  XLDT_ATTR_UINT16 = 23,
  XLDT_REAL32 = 24,
  XLDT_REAL32_XY = 25,
  XLDT_COUNT = 26
};

extern const BYTE XlDataTypeTable[XLDT_COUNT];

// ---- operators ----------------------------------------------------------------

// The writer's own operator numbers (indexes into XlOperatorTable); never
// written to the stream. Entries of XL_NO_OPERATOR name no operator.
#define XL_OPERATOR_COUNT 165
#define XL_NO_OPERATOR 0xFF

enum XlOperator {
  XLOP_BEGIN_SESSION = 0,
  XLOP_END_SESSION = 1,
  XLOP_BEGIN_PAGE = 2,
  XLOP_END_PAGE = 3,
  XLOP_OPEN_DATA_SOURCE = 6,
  XLOP_CLOSE_DATA_SOURCE = 7,
  XLOP_BEGIN_FONT_HEADER = 23,
  XLOP_READ_FONT_HEADER = 24,
  XLOP_END_FONT_HEADER = 25,
  XLOP_BEGIN_CHAR = 27,
  XLOP_READ_CHAR = 28,
  XLOP_END_CHAR = 30,
  XLOP_REMOVE_FONT = 31,
  XLOP_BEGIN_STREAM = 41,
  XLOP_READ_STREAM = 42,
  XLOP_END_STREAM = 43,
  XLOP_EXEC_STREAM = 44,
  XLOP_POP_GS = 45,
  XLOP_PUSH_GS = 46,
  XLOP_SET_CLIP_REPLACE = 47,
  XLOP_SET_BRUSH_SOURCE = 48,
  XLOP_SET_CHAR_ANGLE = 57,
  XLOP_SET_CHAR_SCALE = 58,
  XLOP_SET_CHAR_SHEAR = 60,
  XLOP_SET_CLIP_INTERSECT = 71,
  XLOP_SET_CLIP_RECTANGLE = 72,
  XLOP_SET_CLIP_TO_PAGE = 73,
  XLOP_SET_COLOR_SPACE = 74,
  XLOP_SET_CURSOR = 81,
  XLOP_SET_CURSOR_REL = 82,
  XLOP_SET_FILL_MODE = 85,
  XLOP_SET_FONT = 86,
  XLOP_SET_LINE_DASH = 87,
  XLOP_SET_LINE_CAP = 88,
  XLOP_SET_LINE_JOIN = 89,
  XLOP_SET_PAGE_DEFAULT_CTM = 91,
  XLOP_SET_PAGE_ORIGIN = 92,
  XLOP_SET_PAGE_ROTATION = 93,
  XLOP_SET_PAGE_SCALE = 94,
  XLOP_SET_PATTERN_TX_MODE = 95,
  XLOP_SET_PEN_SOURCE = 96,
  XLOP_SET_PEN_WIDTH = 105,
  XLOP_SET_ROP = 106,
  XLOP_SET_SOURCE_TX_MODE = 107,
  XLOP_SET_CHAR_BOLD_VALUE = 108,
  XLOP_SET_CLIP_MODE = 109,
  XLOP_CLOSE_SUB_PATH = 112,
  XLOP_NEW_PATH = 114,
  XLOP_PAINT_PATH = 115,
  XLOP_BEZIER_PATH = 120,
  XLOP_BEZIER_REL_PATH = 122,
  XLOP_LINE_PATH = 128,
  XLOP_LINE_REL_PATH = 129,
  XLOP_RECTANGLE = 132,
  XLOP_RECTANGLE_PATH = 133,
  XLOP_TEXT = 142,
  XLOP_BEGIN_IMAGE = 145,
  XLOP_READ_IMAGE = 146,
  XLOP_END_IMAGE = 147,
  XLOP_BEGIN_RAST_PATTERN = 153,
  XLOP_READ_RAST_PATTERN = 154,
  XLOP_END_RAST_PATTERN = 158,
  XLOP_REMOVE_STREAM = 163,
  XLOP_VENDOR_UNIQUE = 164
};

extern const BYTE XlOperatorTable[XL_OPERATOR_COUNT];

// ---- attribute identifiers ---------------------------------------------------------

enum XlAttribute {
  XLA_PALETTE_DEPTH = 2,
  XLA_COLOR_SPACE = 3,
  XLA_NULL_BRUSH = 4,
  XLA_NULL_PEN = 5,
  XLA_PALETTE_DATA = 6,
  XLA_PATTERN_SELECT_ID = 8,
  XLA_GRAY_LEVEL = 9,
  XLA_RGB_COLOR = 11,
  XLA_MEDIA_SIZE = 37,
  XLA_MEDIA_SOURCE = 38,
  XLA_MEDIA_TYPE = 39,
  XLA_ORIENTATION = 40,
  XLA_PAGE_ANGLE = 41,
  XLA_PAGE_ORIGIN = 42,
  XLA_PAGE_SCALE = 43,
  XLA_ROP3 = 44,
  XLA_TX_MODE = 45,
  XLA_CUSTOM_MEDIA_SIZE = 47,
  XLA_CUSTOM_MEDIA_SIZE_UNITS = 48,
  XLA_PAGE_COPIES = 49,
  XLA_SIMPLEX_PAGE_MODE = 52,
  XLA_DUPLEX_PAGE_MODE = 53,
  XLA_BOUNDING_BOX = 66,
  XLA_DASH_OFFSET = 67,
  XLA_END_POINT = 69,
  XLA_FILL_MODE = 70,
  XLA_LINE_CAP_STYLE = 71,
  XLA_LINE_JOIN_STYLE = 72,
  XLA_LINE_DASH_STYLE = 74,
  XLA_PEN_WIDTH = 75,
  XLA_POINT = 76,
  XLA_NUMBER_OF_POINTS = 77,
  XLA_SOLID_LINE = 78,
  XLA_POINT_TYPE = 80,
  XLA_CLIP_REGION = 83,
  XLA_CLIP_MODE = 84,
  XLA_COLOR_DEPTH = 98,
  XLA_BLOCK_HEIGHT = 99,
  XLA_COLOR_MAPPING = 100,
  XLA_COMPRESS_MODE = 101,
  XLA_DESTINATION_SIZE = 103,
  XLA_PATTERN_PERSISTENCE = 104,
  XLA_PATTERN_DEFINE_ID = 105,
  XLA_SOURCE_HEIGHT = 107,
  XLA_SOURCE_WIDTH = 108,
  XLA_START_LINE = 109,
  XLA_DATA_ORG = 130,
  XLA_MEASURE = 134,
  XLA_SOURCE_TYPE = 136,
  XLA_UNITS_PER_MEASURE = 137,
  XLA_STREAM_NAME = 139,
  XLA_STREAM_DATA_LENGTH = 140,
  XLA_ERROR_REPORT = 143,
  XLA_CHAR_ANGLE = 161,
  XLA_CHAR_CODE = 162,
  XLA_CHAR_DATA_SIZE = 163,
  XLA_CHAR_SCALE = 164,
  XLA_CHAR_SHEAR = 165,
  XLA_CHAR_SIZE = 166,
  XLA_FONT_HEADER_LENGTH = 167,
  XLA_FONT_NAME = 168,
  XLA_FONT_FORMAT = 169,
  XLA_SYMBOL_SET = 170,
  XLA_TEXT_DATA = 171,
  XLA_X_SPACING_DATA = 175,
  XLA_Y_SPACING_DATA = 176,
  XLA_CHAR_BOLD_VALUE = 177
};

// Enumeration values the writers of this file use.
#define XL_MEASURE_INCH 0
#define XL_ERROR_REPORT_PAGE 2
#define XL_COLOR_MAPPING_DIRECT 0
#define XL_COLOR_MAPPING_INDEXED 1
#define XL_DEPTH_1BIT 0
#define XL_DEPTH_4BIT 1
#define XL_DEPTH_8BIT 2
#define XL_COMPRESS_NONE 0
#define XL_COMPRESS_RLE 1
#define XL_COMPRESS_JPEG 2
#define XL_COMPRESS_DELTA_ROW 3

// Pixel classes the image output passes to Xl_WriteBeginImage.
#define XL_PIXEL_1BPP 1       // 1 bit per pixel, indexed
#define XL_PIXEL_4BPP 2       // 4 bits, indexed
#define XL_PIXEL_8BPP 3       // 8 bits, indexed
#define XL_PIXEL_DIRECT 5     // direct colour, 8 bits per component

// Embedded data shorter than this takes the one-byte length form.
#define XL_SHORT_DATA_LIMIT 256

// ---- primitive writers ---------------------------------------------------------------

// bAttribute 0: a ubyte datum (0xC0 value); 1: an attribute identifier
// (0xF8 identifier).
void Xl_WriteUByte(PDEV *pPdev, BYTE value, BOOL bAttribute);
// An attribute identifier: 0xF8 identifier.
void Xl_WriteAttr(PDEV *pPdev, BYTE attribute);
// The operator's tag; an operator number outside the table or naming no
// operator writes nothing.
void Xl_WriteOperator(PDEV *pPdev, int nOperator);

void Xl_WriteUInt16(PDEV *pPdev, WORD value);
void Xl_WriteUInt32(PDEV *pPdev, DWORD value);
void Xl_WriteSInt16(PDEV *pPdev, int16_t value);
// A real32 from its IEEE single bit pattern (see Xl_MicroToReal32).
void Xl_WriteReal32(PDEV *pPdev, DWORD dwBits);
void Xl_WriteUInt16XY(PDEV *pPdev, WORD x, WORD y);
void Xl_WriteSInt16XY(PDEV *pPdev, int16_t x, int16_t y);
void Xl_WriteReal32XY(PDEV *pPdev, DWORD dwXBits, DWORD dwYBits);
// Boxes in the order left, top, right, bottom.
void Xl_WriteUInt16Box(PDEV *pPdev, WORD left, WORD top, WORD right, WORD bottom);
void Xl_WriteSInt16Box(PDEV *pPdev, int16_t left, int16_t top, int16_t right, int16_t bottom);

// Arrays: the array tag, the element count as a uint16 datum, the elements.
// A null element pointer is taken only with a count of 0.
void Xl_WriteUByteArray(PDEV *pPdev, const BYTE *pBytes, WORD count);
void Xl_WriteUInt16Array(PDEV *pPdev, const WORD *pValues, WORD count);
void Xl_WriteSInt16Array(PDEV *pPdev, const int16_t *pValues, WORD count);

// The length that precedes embedded data: 0xFB and one byte below 256,
// otherwise (or always with bLongForm) 0xFA and four bytes.
void Xl_WriteDataLength(PDEV *pPdev, DWORD cbLength, BOOL bLongForm);
// The length, then the bytes.
void Xl_WriteEmbeddedData(PDEV *pPdev, const void *pData, DWORD cbLength, BOOL bLongForm);

// ---- fixed operator sequences ---------------------------------------------------------

// UnitsPerMeasure (the device resolution), Measure eInch, ErrorReport
// eErrorPage, BeginSession.
void Xl_WriteBeginSession(PDEV *pPdev);

// ColorMapping, ColorDepth (from the pixel class), SourceWidth, SourceHeight,
// DestinationSize (the destination rectangle's width and height),
// BeginImage: 26 bytes.
void Xl_WriteBeginImage(PDEV *pPdev, WORD wSourceWidth, WORD wSourceHeight, int nPixelClass, BYTE colorMapping,
                        const RECTL *prclDest);

// StartLine, BlockHeight, CompressMode, ReadImage, the data length and the
// data. The caller writes EndImage after the last block.
void Xl_WriteReadImage(PDEV *pPdev, const void *pData, WORD wStartLine, WORD wBlockHeight, DWORD cbLength,
                       BYTE compression);

// ---- numbers ---------------------------------------------------------------------------

// The IEEE single bit pattern nearest to v / 1,000,000 in the direction away
// from zero, computed with integer arithmetic only: the magnitude is
// truncated to 24 significant bits and, when bits were lost, the fraction is
// raised by one unit (a carry raises the exponent). The binary fraction is
// developed to 32 places, so below about 0.004 fewer than 24 significant
// bits are known before that last step.
DWORD Xl_MicroToReal32(int32_t v);
