#include "testing/xl_decoder.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct NamedTag {
  uint8_t tag;
  const char *name;
};

// Operator tags of the binary format.
constexpr NamedTag kOperators[] = {
    {0x41, "BeginSession"},
    {0x42, "EndSession"},
    {0x43, "BeginPage"},
    {0x44, "EndPage"},
    {0x46, "VendorUnique"},
    {0x47, "Comment"},
    {0x48, "OpenDataSource"},
    {0x49, "CloseDataSource"},
    {0x4A, "EchoComment"},
    {0x4B, "Query"},
    {0x4C, "Diagnostic3"},
    {0x4F, "BeginFontHeader"},
    {0x50, "ReadFontHeader"},
    {0x51, "EndFontHeader"},
    {0x52, "BeginChar"},
    {0x53, "ReadChar"},
    {0x54, "EndChar"},
    {0x55, "RemoveFont"},
    {0x56, "SetCharAttributes"},
    {0x57, "SetDefaultGS"},
    {0x58, "SetColorTreatment"},
    {0x5B, "BeginStream"},
    {0x5C, "ReadStream"},
    {0x5D, "EndStream"},
    {0x5E, "ExecStream"},
    {0x5F, "RemoveStream"},
    {0x60, "PopGS"},
    {0x61, "PushGS"},
    {0x62, "SetClipReplace"},
    {0x63, "SetBrushSource"},
    {0x64, "SetCharAngle"},
    {0x65, "SetCharScale"},
    {0x66, "SetCharShear"},
    {0x67, "SetClipIntersect"},
    {0x68, "SetClipRectangle"},
    {0x69, "SetClipToPage"},
    {0x6A, "SetColorSpace"},
    {0x6B, "SetCursor"},
    {0x6C, "SetCursorRel"},
    {0x6D, "SetHalftoneMethod"},
    {0x6E, "SetFillMode"},
    {0x6F, "SetFont"},
    {0x70, "SetLineDash"},
    {0x71, "SetLineCap"},
    {0x72, "SetLineJoin"},
    {0x73, "SetMiterLimit"},
    {0x74, "SetPageDefaultCTM"},
    {0x75, "SetPageOrigin"},
    {0x76, "SetPageRotation"},
    {0x77, "SetPageScale"},
    {0x78, "SetPatternTxMode"},
    {0x79, "SetPenSource"},
    {0x7A, "SetPenWidth"},
    {0x7B, "SetROP"},
    {0x7C, "SetSourceTxMode"},
    {0x7D, "SetCharBoldValue"},
    {0x7E, "SetNeutralAxis"},
    {0x7F, "SetClipMode"},
    {0x80, "SetPathToClip"},
    {0x81, "SetCharSubMode"},
    {0x82, "BeginUserDefinedLineCap"},
    {0x83, "EndUserDefinedLineCap"},
    {0x84, "CloseSubPath"},
    {0x85, "NewPath"},
    {0x86, "PaintPath"},
    {0x91, "ArcPath"},
    {0x92, "SetColorTrapping"},
    {0x93, "BezierPath"},
    {0x94, "SetAdaptiveHalftoning"},
    {0x95, "BezierRelPath"},
    {0x96, "Chord"},
    {0x97, "ChordPath"},
    {0x98, "Ellipse"},
    {0x99, "EllipsePath"},
    {0x9B, "LinePath"},
    {0x9D, "LineRelPath"},
    {0x9E, "Pie"},
    {0x9F, "PiePath"},
    {0xA0, "Rectangle"},
    {0xA1, "RectanglePath"},
    {0xA2, "RoundRectangle"},
    {0xA3, "RoundRectanglePath"},
    {0xA8, "Text"},
    {0xA9, "TextPath"},
    {0xB0, "BeginImage"},
    {0xB1, "ReadImage"},
    {0xB2, "EndImage"},
    {0xB3, "BeginRastPattern"},
    {0xB4, "ReadRastPattern"},
    {0xB5, "EndRastPattern"},
    {0xB6, "BeginScan"},
    {0xB8, "EndScan"},
    {0xB9, "ScanLineRel"},
    {0xBF, "PassThrough"},
};

struct NamedId {
  uint16_t id;
  const char *name;
};

// Attribute identifiers of the format.
constexpr NamedId kAttributes[] = {
    {2, "PaletteDepth"},
    {3, "ColorSpace"},
    {4, "NullBrush"},
    {5, "NullPen"},
    {6, "PaletteData"},
    {8, "PatternSelectID"},
    {9, "GrayLevel"},
    {11, "RGBColor"},
    {12, "PatternOrigin"},
    {13, "NewDestinationSize"},
    {14, "PrimaryArray"},
    {15, "PrimaryDepth"},
    {33, "DeviceMatrix"},
    {34, "DitherMatrixDataType"},
    {35, "DitherOrigin"},
    {36, "MediaDestination"},
    {37, "MediaSize"},
    {38, "MediaSource"},
    {39, "MediaType"},
    {40, "Orientation"},
    {41, "PageAngle"},
    {42, "PageOrigin"},
    {43, "PageScale"},
    {44, "ROP3"},
    {45, "TxMode"},
    {47, "CustomMediaSize"},
    {48, "CustomMediaSizeUnits"},
    {49, "PageCopies"},
    {50, "DitherMatrixSize"},
    {51, "DitherMatrixDepth"},
    {52, "SimplexPageMode"},
    {53, "DuplexPageMode"},
    {54, "DuplexPageSide"},
    {65, "ArcDirection"},
    {66, "BoundingBox"},
    {67, "DashOffset"},
    {68, "EllipseDimension"},
    {69, "EndPoint"},
    {70, "FillMode"},
    {71, "LineCapStyle"},
    {72, "LineJoinStyle"},
    {73, "MiterLength"},
    {74, "LineDashStyle"},
    {75, "PenWidth"},
    {76, "Point"},
    {77, "NumberOfPoints"},
    {78, "SolidLine"},
    {79, "StartPoint"},
    {80, "PointType"},
    {81, "ControlPoint1"},
    {82, "ControlPoint2"},
    {83, "ClipRegion"},
    {84, "ClipMode"},
    {98, "ColorDepth"},
    {99, "BlockHeight"},
    {100, "ColorMapping"},
    {101, "CompressMode"},
    {102, "DestinationBox"},
    {103, "DestinationSize"},
    {104, "PatternPersistence"},
    {105, "PatternDefineID"},
    {107, "SourceHeight"},
    {108, "SourceWidth"},
    {109, "StartLine"},
    {110, "PadBytesMultiple"},
    {111, "BlockByteLength"},
    {115, "NumberOfScanLines"},
    {129, "CommentData"},
    {130, "DataOrg"},
    {134, "Measure"},
    {136, "SourceType"},
    {137, "UnitsPerMeasure"},
    {138, "QueryKey"},
    {139, "StreamName"},
    {140, "StreamDataLength"},
    {143, "ErrorReport"},
    {145, "IOReadTimeOut"},
    {161, "CharAngle"},
    {162, "CharCode"},
    {163, "CharDataSize"},
    {164, "CharScale"},
    {165, "CharShear"},
    {166, "CharSize"},
    {167, "FontHeaderLength"},
    {168, "FontName"},
    {169, "FontFormat"},
    {170, "SymbolSet"},
    {171, "TextData"},
    {172, "CharSubModeArray"},
    {175, "XSpacingData"},
    {176, "YSpacingData"},
    {177, "CharBoldValue"},
};

// Attributes whose ubyte arrays carry text.
bool IsTextAttribute(uint16_t id) { return id == 39 || id == 129 || id == 138 || id == 139 || id == 168 || id == 171; }

// Operators followed by embedded data: required, or allowed.
bool RequiresData(uint8_t tag) {
  return tag == 0x50 || tag == 0x53 || tag == 0x5C || tag == 0xB1 || tag == 0xB4 || tag == 0xB9 || tag == 0xBF;
}
// BezierPath, BezierRelPath, LinePath and LineRelPath take their points as
// embedded data when given NumberOfPoints and PointType.
bool IsPointPathOp(uint8_t tag) { return tag == 0x93 || tag == 0x95 || tag == 0x9B || tag == 0x9D; }
bool AllowsData(uint8_t tag) { return RequiresData(tag) || tag == 0x46 || IsPointPathOp(tag); }

// The attribute whose value must equal the embedded data's length.
uint16_t LengthAttributeOf(uint8_t tag) {
  switch (tag) {
    case 0x50:
      return 167;  // ReadFontHeader: FontHeaderLength
    case 0x53:
      return 163;  // ReadChar: CharDataSize
    case 0x5C:
      return 140;  // ReadStream: StreamDataLength
    default:
      return 0;
  }
}

bool IsWhitespace(uint8_t b) { return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20; }

int ElemSize(XlDecElem e) {
  switch (e) {
    case XlDecElem::UByte:
      return 1;
    case XlDecElem::UInt16:
    case XlDecElem::SInt16:
      return 2;
    default:
      return 4;
  }
}

const char *ElemName(XlDecElem e) {
  switch (e) {
    case XlDecElem::UByte:
      return "ubyte";
    case XlDecElem::UInt16:
      return "uint16";
    case XlDecElem::UInt32:
      return "uint32";
    case XlDecElem::SInt16:
      return "sint16";
    case XlDecElem::SInt32:
      return "sint32";
    case XlDecElem::Real32:
      return "real32";
  }
  return "?";
}

// The element type in the low bits of a data-type tag: 0 ubyte, 1 uint16,
// 2 uint32, 3 sint16, 4 sint32, 5 real32.
bool ElemOfLowBits(uint8_t low, XlDecElem *e) {
  static constexpr XlDecElem kElems[] = {XlDecElem::UByte,  XlDecElem::UInt16, XlDecElem::UInt32,
                                         XlDecElem::SInt16, XlDecElem::SInt32, XlDecElem::Real32};
  if (low > 5) return false;
  *e = kElems[low];
  return true;
}

// Classifies a data-type tag: scalars 0xC0-0xC5, arrays 0xC8-0xCD, pairs
// 0xD0-0xD5, boxes 0xE0-0xE5.
bool ClassifyDataTag(uint8_t tag, XlDecElem *e, XlDecShape *s) {
  uint8_t hi = tag & 0xF8;
  uint8_t low = tag & 0x07;
  if (tag >= 0xC0 && tag <= 0xC5) {
    *s = XlDecShape::Scalar;
    return ElemOfLowBits(low, e);
  }
  if (tag >= 0xC8 && tag <= 0xCD) {
    *s = XlDecShape::Array;
    return ElemOfLowBits(low, e);
  }
  if (hi == 0xD0 && low <= 5) {
    *s = XlDecShape::XY;
    return ElemOfLowBits(low, e);
  }
  if (hi == 0xE0 && low <= 5) {
    *s = XlDecShape::Box;
    return ElemOfLowBits(low, e);
  }
  return false;
}

class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}

  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  size_t Left() const { return bytes_.size() - pos_; }
  uint8_t Peek() const { return bytes_[pos_]; }
  uint8_t Next() { return bytes_[pos_++]; }

  // An unsigned value of n bytes in the stream's byte order.
  bool Read(int n, uint64_t *v) {
    if (Left() < static_cast<size_t>(n)) return false;
    uint64_t r = 0;
    for (int i = 0; i < n; ++i) {
      uint64_t b = bytes_[pos_ + i];
      r |= big_ ? b << (8 * (n - 1 - i)) : b << (8 * i);
    }
    pos_ += n;
    *v = r;
    return true;
  }

  bool Take(size_t n, std::vector<uint8_t> *out) {
    if (Left() < n) return false;
    out->assign(bytes_.begin() + pos_, bytes_.begin() + pos_ + n);
    pos_ += n;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool big_;
};

int64_t ElemValue(XlDecElem e, uint64_t raw) {
  switch (e) {
    case XlDecElem::SInt16:
      return static_cast<int16_t>(raw);
    case XlDecElem::SInt32:
      return static_cast<int32_t>(raw);
    default:
      return static_cast<int64_t>(raw);
  }
}

std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  return buf;
}

// Reads one datum whose tag is at the reader's position.
bool ReadDatum(Reader &r, XlDecDatum *d, std::string *error) {
  size_t at = r.pos();
  d->tag = r.Next();
  if (!ClassifyDataTag(d->tag, &d->elem, &d->shape)) {
    *error = Format("offset %zu: 0x%02X is not a data type", at, d->tag);
    return false;
  }
  uint64_t count = 1;
  if (d->shape == XlDecShape::XY) count = 2;
  if (d->shape == XlDecShape::Box) count = 4;
  if (d->shape == XlDecShape::Array) {
    if (r.AtEnd()) {
      *error = Format("offset %zu: array without its length", at);
      return false;
    }
    uint8_t lenTag = r.Next();
    int lenSize = lenTag == 0xC0 ? 1 : lenTag == 0xC1 ? 2 : 0;
    if (!lenSize) {
      *error = Format("offset %zu: array length of type 0x%02X (ubyte or uint16 expected)", at, lenTag);
      return false;
    }
    if (!r.Read(lenSize, &count)) {
      *error = Format("offset %zu: array length truncated", at);
      return false;
    }
  }
  int size = ElemSize(d->elem);
  if (r.Left() < count * size) {
    *error = Format("offset %zu: %s value truncated (%" PRIu64 " elements, %zu bytes left)", at,
                    d->TypeName().c_str(), count, r.Left());
    return false;
  }
  d->values.clear();
  d->values.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t raw = 0;
    r.Read(size, &raw);
    d->values.push_back(ElemValue(d->elem, raw));
  }
  return true;
}

bool IsDataTag(uint8_t b) {
  XlDecElem e;
  XlDecShape s;
  return ClassifyDataTag(b, &e, &s);
}

void AppendNumber(std::string *out, const XlDecDatum &d, size_t i) {
  char buf[40];
  if (d.elem == XlDecElem::Real32)
    snprintf(buf, sizeof(buf), "%g", d.Real(i));
  else
    snprintf(buf, sizeof(buf), "%" PRId64, d.values[i]);
  *out += buf;
}

bool AllPrintable(const XlDecDatum &d) {
  if (d.values.empty()) return false;
  for (int64_t v : d.values)
    if (v < 0x20 || v > 0x7E || v == '"' || v == '\\') return false;
  return true;
}

// Scalar value of an attribute, or a default when it is missing.
int64_t ScalarOr(const XlDecOp &op, uint16_t id, int64_t fallback) {
  for (const XlDecAttr &a : op.attrs)
    if (a.id == id && a.value.shape == XlDecShape::Scalar && !a.value.values.empty()) return a.value.values[0];
  return fallback;
}

// What uncompressed raster rows of the current image or pattern look like.
struct RasterShape {
  bool known = false;
  int64_t width = 0;
  int64_t bitsPerPixel = 0;
};

// From BeginImage or BeginRastPattern and the colour space in force.
RasterShape ShapeOf(const XlDecOp &begin, int64_t colorSpace) {
  RasterShape shape;
  int64_t depth = ScalarOr(begin, 98, -1);      // ColorDepth: e1Bit, e4Bit, e8Bit
  int64_t mapping = ScalarOr(begin, 100, -1);   // ColorMapping: eDirectPixel, eIndexedPixel
  shape.width = ScalarOr(begin, 108, -1);       // SourceWidth
  int64_t bits = depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 0;
  int64_t components = mapping == 1 ? 1 : colorSpace == 1 ? 1 : 3;  // eGray one, eRGB and eSRGB three
  shape.known = bits && mapping >= 0 && shape.width >= 0;
  shape.bitsPerPixel = bits * components;
  return shape;
}

// Uncompressed blocks hold BlockHeight rows, each padded to 4 bytes.
bool CheckRasterBlock(const XlDecOp &op, const RasterShape &shape, size_t at, std::string *error) {
  if (!shape.known || ScalarOr(op, 101, 0) != 0) return true;  // CompressMode other than eNoCompression
  int64_t rows = ScalarOr(op, 99, -1);                          // BlockHeight
  if (rows < 0) return true;
  int64_t rowBytes = 4 * ((shape.width * shape.bitsPerPixel + 31) / 32);
  if (static_cast<int64_t>(op.data.size()) == rows * rowBytes) return true;
  *error = Format("offset %zu: %s data of %zu bytes, but %" PRId64 " uncompressed rows of %" PRId64
                  " bytes take %" PRId64,
                  at, op.Name().c_str(), op.data.size(), rows, rowBytes, rows * rowBytes);
  return false;
}

}  // namespace

std::string XlDecDatum::TypeName() const {
  std::string name = ElemName(elem);
  switch (shape) {
    case XlDecShape::Scalar:
      break;
    case XlDecShape::XY:
      name += "_xy";
      break;
    case XlDecShape::Box:
      name += "_box";
      break;
    case XlDecShape::Array:
      name += "_array";
      break;
  }
  return name;
}

double XlDecDatum::Real(size_t i) const {
  if (i >= values.size()) return 0;
  if (elem != XlDecElem::Real32) return static_cast<double>(values[i]);
  uint32_t bits = static_cast<uint32_t>(values[i]);
  float f;
  memcpy(&f, &bits, sizeof(f));
  return f;
}

std::string XlDecDatum::Text() const {
  std::string s;
  for (int64_t v : values) s += static_cast<char>(v);
  return s;
}

std::string XlDecAttr::Name() const {
  const char *name = XlDecAttributeName(id);
  return name ? name : "Attr" + std::to_string(id);
}

std::string XlDecOp::Name() const {
  const char *name = XlDecOperatorName(tag);
  return name ? name : Format("Op0x%02X", tag);
}

const XlDecAttr *XlDecOp::Find(uint16_t id) const {
  for (const XlDecAttr &a : attrs)
    if (a.id == id) return &a;
  return nullptr;
}

const XlDecAttr *XlDecOp::Find(const char *name) const {
  for (const XlDecAttr &a : attrs)
    if (a.Name() == name) return &a;
  return nullptr;
}

std::string XlDecOp::Listing() const {
  std::string out = Name();
  for (const XlDecAttr &a : attrs) {
    const XlDecDatum &d = a.value;
    out += ' ';
    out += a.Name();
    out += '=';
    out += d.TypeName();
    if (d.shape == XlDecShape::Array) out += '[' + std::to_string(d.values.size()) + ']';
    if (d.shape == XlDecShape::Array && d.elem == XlDecElem::UByte && IsTextAttribute(a.id) && AllPrintable(d)) {
      out += '"' + d.Text() + '"';
      continue;
    }
    out += '{';
    for (size_t i = 0; i < d.values.size(); ++i) {
      if (i) out += ',';
      AppendNumber(&out, d, i);
    }
    out += '}';
  }
  if (hasData) out += Format(" %s[%zu]", longLengthForm ? "dataLength" : "dataLengthByte", data.size());
  return out;
}

const char *XlDecOperatorName(uint8_t tag) {
  for (const NamedTag &o : kOperators)
    if (o.tag == tag) return o.name;
  return nullptr;
}

const char *XlDecAttributeName(uint16_t id) {
  for (const NamedId &a : kAttributes)
    if (a.id == id) return a.name;
  return nullptr;
}

bool XlDecode(std::span<const uint8_t> bytes, std::vector<XlDecOp> *ops, std::string *error,
              const XlDecodeOptions &options) {
  std::string localError;
  if (!error) error = &localError;
  error->clear();
  if (ops) ops->clear();
  Reader r(bytes, options.bigEndian);
  XlDecOp pending;            // attributes gathered for the next operator
  const XlDecOp *last = nullptr;  // the operator just completed, while data may follow
  std::vector<XlDecOp> localOps;
  std::vector<XlDecOp> &out = ops ? *ops : localOps;
  // Graphics state the raster checks need: the colour space (eGray until
  // set), saved by PushGS and restored by PopGS, and the open image and
  // pattern.
  int64_t colorSpace = 1;
  std::vector<int64_t> savedColorSpaces;
  RasterShape image, pattern;

  auto checkDataOf = [&](const XlDecOp &op) -> bool {
    if ((RequiresData(op.tag) || (IsPointPathOp(op.tag) && op.Find(77))) && !op.hasData) {
      *error = Format("offset %zu: %s without its embedded data", op.offset, op.Name().c_str());
      return false;
    }
    return true;
  };

  while (!r.AtEnd()) {
    size_t at = r.pos();
    uint8_t b = r.Peek();

    if (IsDataTag(b)) {
      if (last && !checkDataOf(*last)) return false;
      last = nullptr;
      XlDecAttr attr;
      if (!ReadDatum(r, &attr.value, error)) return false;
      if (r.AtEnd() || (r.Peek() != 0xF8 && r.Peek() != 0xF9)) {
        *error = Format("offset %zu: %s value without an attribute identifier", at, attr.value.TypeName().c_str());
        return false;
      }
      uint8_t attrTag = r.Next();
      uint64_t id = 0;
      if (!r.Read(attrTag == 0xF8 ? 1 : 2, &id)) {
        *error = Format("offset %zu: attribute identifier truncated", r.pos() - 1);
        return false;
      }
      attr.id = static_cast<uint16_t>(id);
      if (pending.Find(attr.id)) {
        *error = Format("offset %zu: attribute %s given twice", at, attr.Name().c_str());
        return false;
      }
      pending.attrs.push_back(std::move(attr));
      continue;
    }

    if (b == 0xF8 || b == 0xF9) {
      *error = Format("offset %zu: attribute identifier without a value", at);
      return false;
    }

    if (b == 0xFA || b == 0xFB) {
      if (!last || !AllowsData(last->tag) || last->hasData) {
        *error = Format("offset %zu: embedded data where no operator takes it", at);
        return false;
      }
      XlDecOp &op = out.back();
      r.Next();
      uint64_t len = 0;
      if (!r.Read(b == 0xFA ? 4 : 1, &len)) {
        *error = Format("offset %zu: data length truncated", at);
        return false;
      }
      if (!r.Take(len, &op.data)) {
        *error = Format("offset %zu: embedded data of %" PRIu64 " bytes truncated (%zu left)", at, len, r.Left());
        return false;
      }
      op.hasData = true;
      op.longLengthForm = b == 0xFA;
      if (op.tag == 0xB1 && !CheckRasterBlock(op, image, at, error)) return false;
      if (op.tag == 0xB4 && !CheckRasterBlock(op, pattern, at, error)) return false;
      if (IsPointPathOp(op.tag)) {
        // NumberOfPoints (77) points of PointType (80): bytes (0, 1) or 16-bit
        // values (2, 3), two a point.
        const XlDecAttr *n = op.Find(77);
        const XlDecAttr *type = op.Find(80);
        if (!n || !type || n->value.shape != XlDecShape::Scalar || type->value.shape != XlDecShape::Scalar ||
            type->value.values[0] < 0 || type->value.values[0] > 3) {
          *error = Format("offset %zu: %s data without NumberOfPoints and PointType", at, op.Name().c_str());
          return false;
        }
        const uint64_t expected =
            static_cast<uint64_t>(n->value.values[0]) * (type->value.values[0] <= 1 ? 2u : 4u);
        if (expected != len) {
          *error = Format("offset %zu: %s data of %" PRIu64 " bytes for %" PRId64 " points (%" PRIu64 " expected)", at,
                          op.Name().c_str(), len, n->value.values[0], expected);
          return false;
        }
      }
      if (uint16_t lengthAttr = LengthAttributeOf(op.tag)) {
        const XlDecAttr *a = op.Find(lengthAttr);
        if (a && a->value.shape == XlDecShape::Scalar && static_cast<uint64_t>(a->value.values[0]) != len) {
          *error = Format("offset %zu: %s data of %" PRIu64 " bytes, but %s says %" PRId64, at, op.Name().c_str(),
                          len, a->Name().c_str(), a->value.values[0]);
          return false;
        }
      }
      continue;
    }

    if (options.allowWhitespace && IsWhitespace(b)) {
      r.Next();
      continue;
    }

    if (!XlDecOperatorName(b)) {
      *error = Format("offset %zu: unknown tag 0x%02X", at, b);
      return false;
    }
    if (last && !checkDataOf(*last)) return false;
    r.Next();
    pending.tag = b;
    pending.offset = at;
    switch (b) {
      case 0x6A:  // SetColorSpace
        colorSpace = ScalarOr(pending, 3, colorSpace);
        break;
      case 0x61:  // PushGS
        savedColorSpaces.push_back(colorSpace);
        break;
      case 0x60:  // PopGS
        if (!savedColorSpaces.empty()) {
          colorSpace = savedColorSpaces.back();
          savedColorSpaces.pop_back();
        }
        break;
      case 0xB0:  // BeginImage
        image = ShapeOf(pending, colorSpace);
        break;
      case 0xB3:  // BeginRastPattern
        pattern = ShapeOf(pending, colorSpace);
        break;
      default:
        break;
    }
    out.push_back(std::move(pending));
    pending = XlDecOp();
    last = &out.back();
  }

  if (last && !checkDataOf(*last)) return false;
  if (!pending.attrs.empty()) {
    *error = Format("offset %zu: %zu attribute(s) without an operator", bytes.size(), pending.attrs.size());
    return false;
  }
  return !options.validate || XlValidate(out, error);
}

bool XlSkipStreamHeader(std::span<const uint8_t> bytes, size_t *bodyOffset, char *binding, std::string *error) {
  static constexpr char kName[] = " HP-PCL XL;";
  const size_t nameLen = sizeof(kName) - 1;
  std::string localError;
  if (!error) error = &localError;
  if (bytes.size() < 1 + nameLen || (bytes[0] != ')' && bytes[0] != '(') ||
      memcmp(bytes.data() + 1, kName, nameLen) != 0) {
    *error = "no binary stream header at the start";
    return false;
  }
  for (size_t i = 1 + nameLen; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      if (bodyOffset) *bodyOffset = i + 1;
      if (binding) *binding = static_cast<char>(bytes[0]);
      return true;
    }
  }
  *error = "stream header line without its line feed";
  return false;
}

bool XlDecodeStream(std::span<const uint8_t> bytes, std::vector<XlDecOp> *ops, std::string *error,
                    const XlDecodeOptions &options) {
  size_t body = 0;
  char binding = 0;
  if (!XlSkipStreamHeader(bytes, &body, &binding, error)) return false;
  XlDecodeOptions bodyOptions = options;
  bodyOptions.bigEndian = binding == '(';
  return XlDecode(bytes.subspan(body), ops, error, bodyOptions);
}

std::vector<std::string> XlListingLines(const std::vector<XlDecOp> &ops) {
  std::vector<std::string> lines;
  lines.reserve(ops.size());
  for (const XlDecOp &op : ops) lines.push_back(op.Listing());
  return lines;
}

std::string XlListing(const std::vector<XlDecOp> &ops) {
  std::string out;
  for (const XlDecOp &op : ops) out += op.Listing() + '\n';
  return out;
}
