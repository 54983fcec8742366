// A PCL XL stream decoder for tests, written from the public binary format
// and independent of the driver's writer: it splits the binary part of a
// stream into operators, each with its typed attributes and the embedded
// data that follows it, and rejects what the format forbids (unknown tags,
// truncated values or data, attributes without an operator, values without
// an attribute identifier, embedded data where no operator takes it, and
// embedded data whose length disagrees with the operator's length attribute
// or, for uncompressed image and pattern blocks, with BlockHeight rows of the
// source width at the colour depth and colour space in force, each row padded
// to a multiple of 4 bytes).
//
// Listing form, one line per operator:
//   OperatorName Attr=type{v,...} Attr=type[n]{v,...} dataLengthByte[n]
// for example
//   SetBrushSource RGBColor=ubyte_array[3]{255,0,0}
//   BeginSession UnitsPerMeasure=uint16_xy{600,600} Measure=ubyte{0} ErrorReport=ubyte{2}
//   ReadImage StartLine=uint16{0} BlockHeight=uint16{1} CompressMode=ubyte{0} dataLengthByte[255]
//   ExecStream StreamName=ubyte_array[3]"P12"
// Real values are printed with %g. Text-carrying arrays (StreamName,
// FontName, MediaType, ubyte TextData, CommentData) are printed as quoted
// text when every byte is printable. Embedded data is shown by its length
// form and size: dataLengthByte[n] (0xFB) or dataLength[n] (0xFA).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class XlDecElem { UByte, UInt16, UInt32, SInt16, SInt32, Real32 };
enum class XlDecShape { Scalar, XY, Box, Array };

// One value: its tag, element type, shape and elements. Integers are held
// as they are; a real32 element holds its IEEE bit pattern (see Real).
struct XlDecDatum {
  uint8_t tag = 0;
  XlDecElem elem = XlDecElem::UByte;
  XlDecShape shape = XlDecShape::Scalar;
  std::vector<int64_t> values;

  std::string TypeName() const;     // "ubyte", "uint16_xy", "sint16_array", "real32" ...
  double Real(size_t i) const;      // element i as a number (real32 decoded)
  std::string Text() const;         // a ubyte array's bytes as a string
};

struct XlDecAttr {
  uint16_t id = 0;
  XlDecDatum value;
  std::string Name() const;         // the format's name, or "Attr<id>"
};

struct XlDecOp {
  uint8_t tag = 0;
  size_t offset = 0;                // of the operator's tag in the decoded bytes
  std::vector<XlDecAttr> attrs;     // in stream order
  bool hasData = false;             // embedded data followed the operator
  bool longLengthForm = false;      // it used dataLength (0xFA), not dataLengthByte
  std::vector<uint8_t> data;

  std::string Name() const;
  const XlDecAttr *Find(uint16_t id) const;
  const XlDecAttr *Find(const char *name) const;
  std::string Listing() const;
};

struct XlDecodeOptions {
  bool bigEndian = false;           // '(' binding; the default is ')' (low byte first)
  bool allowWhitespace = false;     // the format's white-space bytes between tokens
};

// Decodes a binary PCL XL body (no stream header). On failure returns false
// with an error text naming the offset; ops then hold the operators decoded
// before the fault.
bool XlDecode(std::span<const uint8_t> bytes, std::vector<XlDecOp> *ops, std::string *error,
              const XlDecodeOptions &options = {});

// Checks the stream header line (binding character, " HP-PCL XL;", up to
// and including the line feed) at the start of bytes and gives the offset of
// the binary part and the binding character. False when there is no header
// or no line feed within the bytes.
bool XlSkipStreamHeader(std::span<const uint8_t> bytes, size_t *bodyOffset, char *binding, std::string *error);

// Header line, then the body in the header's byte order.
bool XlDecodeStream(std::span<const uint8_t> bytes, std::vector<XlDecOp> *ops, std::string *error);

// The listing of several operators, one line each, lines ended by '\n'.
std::string XlListing(const std::vector<XlDecOp> &ops);
std::vector<std::string> XlListingLines(const std::vector<XlDecOp> &ops);

// Names of the format; null for a tag or identifier the format does not
// define.
const char *XlDecOperatorName(uint8_t tag);
const char *XlDecAttributeName(uint16_t id);
