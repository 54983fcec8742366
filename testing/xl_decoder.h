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
// Besides, it validates what it decoded as a printer of protocol class 2.0
// and 2.1 would (see XlValidate); every decoding validates unless its options
// ask for the format alone.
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
  bool validate = true;             // false: the format alone (the decoder's own tests)
};

// Decodes a binary PCL XL body (no stream header), then validates it (see
// XlValidate, with XlStart::Auto). On failure returns false with an error
// text naming the offset; ops then hold the operators decoded before a fault
// of the format, or all of them when the protocol check failed.
bool XlDecode(std::span<const uint8_t> bytes, std::vector<XlDecOp> *ops, std::string *error,
              const XlDecodeOptions &options = {});

// Where the checked operators start.
enum class XlStart {
  Auto,      // Session when the first operator is BeginSession, else Fragment
  Session,   // outside any session: a whole job, which must end its session
  Fragment,  // anywhere: a writer's output or a user-defined stream's body.
             // What came before is unknown (the session, the page, an open
             // image or definition, the font, streams and fonts defined before),
             // so only what the operators themselves show is checked; a
             // BeginPage inside the fragment makes the page's state known.
};

struct XlValidateOptions {
  XlStart start = XlStart::Auto;
};

// The protocol checks of a printer: an error text "offset N[ in stream
// "NAME"]: Operator reason" for the first operator a printer rejects:
// - an operator where the protocol does not allow it: BeginSession in a
//   session; EndSession, BeginPage outside a session or in a page; page
//   operators (graphics state, drawing, images, ExecStream, RemoveStream,
//   EndPage) outside a page; session operators (font and stream definitions,
//   data sources) outside a session; page framing inside an executed stream;
// - between Begin and End of an image, raster pattern, scan, stream, font
//   header or character, any operator but that definition's Read operator
//   (and Comment); a Read or End operator outside its definition; the session
//   or a stream ending inside a definition;
// - an attribute an operator cannot do without (BeginPage's Orientation,
//   CustomMediaSize without CustomMediaSizeUnits, BeginImage's source and
//   destination, ReadImage's lines, StreamName, FontName, SetFont's CharSize
//   and SymbolSet, TextData ...);
// - Text or TextPath with no font set in the current page: BeginPage (and the
//   page end) leave no current font, PopGS restores the font of its PushGS;
// - ReadImage or ReadRastPattern rows past the SourceHeight of their Begin;
// - ExecStream or RemoveStream of a stream not defined (or removed), a stream
//   executing itself; executed streams are checked operator by operator in
//   the state they run in (their data must start with a stream header);
// - BeginChar of a font whose header was not downloaded, a font header
//   downloaded twice under one name, SetFont of a removed downloaded font
//   (other names are taken as the printer's own fonts);
// - SetBrushSource or SetPenSource selecting a raster pattern not defined
//   (page and temporary patterns end with their page).
// A whole session must end with EndSession.
bool XlValidate(const std::vector<XlDecOp> &ops, std::string *error, const XlValidateOptions &options = {});

// Checks the stream header line (binding character, " HP-PCL XL;", up to
// and including the line feed) at the start of bytes and gives the offset of
// the binary part and the binding character. False when there is no header
// or no line feed within the bytes.
bool XlSkipStreamHeader(std::span<const uint8_t> bytes, size_t *bodyOffset, char *binding, std::string *error);

// Header line, then the body in the header's byte order (options.bigEndian
// is not read), validated as XlDecode does: a job's stream from BeginSession
// as a whole session, a user-defined stream's data as a fragment.
bool XlDecodeStream(std::span<const uint8_t> bytes, std::vector<XlDecOp> *ops, std::string *error,
                    const XlDecodeOptions &options = {});

// The listing of several operators, one line each, lines ended by '\n'.
std::string XlListing(const std::vector<XlDecOp> &ops);
std::vector<std::string> XlListingLines(const std::vector<XlDecOp> &ops);

// Names of the format; null for a tag or identifier the format does not
// define.
const char *XlDecOperatorName(uint8_t tag);
const char *XlDecAttributeName(uint16_t id);
