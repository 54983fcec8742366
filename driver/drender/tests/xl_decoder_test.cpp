// The test decoder of PCL XL streams, on small hand-written streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/xl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The format alone: these cases are pieces of streams, not whole jobs.
XlDecodeOptions FormatOnly() {
  XlDecodeOptions o;
  o.validate = false;
  return o;
}

struct ListingCase {
  const char *name;
  Bytes bytes;
  const char *listing;  // lines joined by '\n', each ended by '\n'
};

const ListingCase kListingCases[] = {
    {"session",
     {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x02, 0xF8, 0x8F, 0x41},
     "BeginSession UnitsPerMeasure=uint16_xy{600,600} Measure=ubyte{0} ErrorReport=ubyte{2}\n"},
    {"rgb brush", {0xC8, 0xC1, 0x03, 0x00, 0xFF, 0x00, 0x00, 0xF8, 0x0B, 0x63},
     "SetBrushSource RGBColor=ubyte_array[3]{255,0,0}\n"},
    {"stream name as text", {0xC8, 0xC1, 0x03, 0x00, 0x50, 0x31, 0x32, 0xF8, 0x8B, 0x5E},
     "ExecStream StreamName=ubyte_array[3]\"P12\"\n"},
    {"page scale", {0xD5, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0xF8, 0x2B, 0x77},
     "SetPageScale PageScale=real32_xy{0.5,0.5}\n"},
    {"operators without attributes", {0x61, 0x85, 0x60}, "PushGS\nNewPath\nPopGS\n"},
    {"short embedded data",
     {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65, 0xB1, 0xFB, 0x03, 1, 2, 3,
      0xB2},
     "ReadImage StartLine=uint16{0} BlockHeight=uint16{1} CompressMode=ubyte{0} dataLengthByte[3]\nEndImage\n"},
    {"long embedded data with its length attribute",
     {0xC2, 0x02, 0x00, 0x00, 0x00, 0xF8, 0x8C, 0x5C, 0xFA, 0x02, 0x00, 0x00, 0x00, 7, 8},
     "ReadStream StreamDataLength=uint32{2} dataLength[2]\n"},
    {"two-byte attribute id and ubyte array length",
     {0xC0, 0x01, 0xF9, 0x03, 0x00, 0x6A, 0xC8, 0xC0, 0x02, 0x41, 0x42, 0xF8, 0xA8, 0x55},
     "SetColorSpace ColorSpace=ubyte{1}\nRemoveFont FontName=ubyte_array[2]\"AB\"\n"},
    {"signed values and boxes",
     {0xE3, 0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00, 0xF6, 0xFF, 0xF8, 0x42, 0xC3, 0x9C, 0xFF, 0xF8, 0x29, 0xA1},
     "RectanglePath BoundingBox=sint16_box{-1,0,10,-10} PageAngle=sint16{-100}\n"},
    {"wide arrays and 32-bit values",
     {0xCB, 0xC1, 0x02, 0x00, 0xFF, 0xFF, 0x2C, 0x01, 0xF8, 0xAF, 0xC4, 0xFE, 0xFF, 0xFF, 0xFF, 0xF8, 0x4B, 0xC5,
      0x00, 0x00, 0xC0, 0xBF, 0xF8, 0xB1, 0xA8},
     "Text XSpacingData=sint16_array[2]{-1,300} PenWidth=sint32{-2} CharBoldValue=real32{-1.5}\n"},
    {"unnamed attribute id and vendor-unique operator", {0xC2, 0x01, 0x00, 0x00, 0x00, 0xF8, 0xC8, 0x46},
     "VendorUnique Attr200=uint32{1}\n"},
    {"non-text ubyte array stays numeric", {0xC8, 0xC1, 0x01, 0x00, 0x41, 0xF8, 0x06, 0x6A},
     "SetColorSpace PaletteData=ubyte_array[1]{65}\n"},
};

TEST(XlDecoder, ListsWellFormedStreams) {
  for (const ListingCase &c : kListingCases) {
    std::vector<XlDecOp> ops;
    std::string error;
    ASSERT_TRUE(XlDecode(c.bytes, &ops, &error, FormatOnly())) << c.name << ": " << error;
    EXPECT_EQ(XlListing(ops), c.listing) << c.name;
  }
}

TEST(XlDecoder, KeepsValuesDataAndOffsets) {
  Bytes bytes = {0x61, 0xC2, 0x03, 0x00, 0x00, 0x00, 0xF8, 0xA3, 0x53, 0xFB, 0x03, 9, 8, 7};
  std::vector<XlDecOp> ops;
  std::string error;
  ASSERT_TRUE(XlDecode(bytes, &ops, &error, FormatOnly())) << error;
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].offset, 0u);
  EXPECT_EQ(ops[1].offset, 8u);
  EXPECT_EQ(ops[1].Name(), "ReadChar");
  ASSERT_NE(ops[1].Find("CharDataSize"), nullptr);
  EXPECT_EQ(ops[1].Find(163)->value.values, std::vector<int64_t>{3});
  EXPECT_EQ(ops[1].data, (Bytes{9, 8, 7}));
  EXPECT_FALSE(ops[1].longLengthForm);
  EXPECT_EQ(ops[1].Find("PenWidth"), nullptr);
}

struct RejectCase {
  const char *name;
  Bytes bytes;
  const char *error;  // a part of the error text
};

const RejectCase kRejectCases[] = {
    {"unassigned operator tag", {0x41, 0x45}, "offset 1: unknown tag 0x45"},
    {"tag 0xAA", {0xAA}, "unknown tag 0xAA"},
    {"white space without leave", {0x41, 0x20, 0x42}, "unknown tag 0x20"},
    {"truncated scalar", {0xC1, 0x01}, "truncated"},
    {"truncated array", {0xC8, 0xC1, 0x05, 0x00, 0x01, 0x02}, "truncated"},
    {"array without length", {0xC8}, "array without its length"},
    {"array length of the wrong type", {0xC8, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x00}, "array length of type 0xC2"},
    {"value without attribute id", {0xC0, 0x01, 0x41}, "without an attribute identifier"},
    {"value at the end", {0xC0, 0x01}, "without an attribute identifier"},
    {"truncated attribute id", {0xC0, 0x01, 0xF9, 0x03}, "attribute identifier truncated"},
    {"attribute id without value", {0xF8, 0x03, 0x6A}, "attribute identifier without a value"},
    {"attributes without operator", {0x41, 0xC0, 0x01, 0xF8, 0x03}, "1 attribute(s) without an operator"},
    {"attribute given twice", {0xC0, 0x01, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x03, 0x6A}, "ColorSpace given twice"},
    {"data at the start", {0xFB, 0x00}, "embedded data where no operator takes it"},
    {"data after an operator that takes none", {0x41, 0xFB, 0x01, 0x00}, "no operator takes it"},
    {"data twice", {0xB1, 0xFB, 0x01, 0x00, 0xFB, 0x01, 0x00}, "no operator takes it"},
    {"read operator without data", {0xB1, 0xB2}, "ReadImage without its embedded data"},
    {"read operator at the end", {0xB4}, "ReadRastPattern without its embedded data"},
    {"read operator then a value", {0x53, 0xC0, 0x00, 0xF8, 0x03, 0x6A}, "ReadChar without its embedded data"},
    {"data shorter than its length", {0xB1, 0xFB, 0x05, 0x01, 0x02}, "5 bytes truncated"},
    {"truncated long length", {0xB1, 0xFA, 0x01, 0x00}, "data length truncated"},
    {"length attribute disagrees",
     {0xC2, 0x05, 0x00, 0x00, 0x00, 0xF8, 0x8C, 0x5C, 0xFA, 0x04, 0x00, 0x00, 0x00, 1, 2, 3, 4},
     "StreamDataLength says 5"},
    {"font header length disagrees", {0xC1, 0x02, 0x00, 0xF8, 0xA7, 0x50, 0xFB, 0x01, 0x00},
     "FontHeaderLength says 2"},
};

TEST(XlDecoder, RejectsWhatTheFormatForbids) {
  for (const RejectCase &c : kRejectCases) {
    std::vector<XlDecOp> ops;
    std::string error;
    EXPECT_FALSE(XlDecode(c.bytes, &ops, &error, FormatOnly())) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// Streams with one image block of a given size: direct 8-bit pixels, 3
// wide, 2 rows, in the colour space that the prefix leaves in force.
Bytes ImageStream(const Bytes &prefix, uint8_t compression, uint8_t dataLength) {
  Bytes b = prefix;
  b.insert(b.end(), {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x03, 0x00, 0xF8, 0x6C, 0xC1, 0x02,
                     0x00, 0xF8, 0x6B, 0xD1, 0x03, 0x00, 0x02, 0x00, 0xF8, 0x67, 0xB0});
  b.insert(b.end(), {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x02, 0x00, 0xF8, 0x63, 0xC0, compression, 0xF8, 0x65, 0xB1,
                     0xFB, dataLength});
  b.insert(b.end(), dataLength, 0x80);
  b.push_back(0xB2);
  return b;
}

TEST(XlDecoder, UncompressedRasterBlocksHoldPaddedRows) {
  const Bytes rgb = {0xC0, 0x02, 0xF8, 0x03, 0x6A};  // SetColorSpace eRGB
  const Bytes rgbThenRestoredGray = {0x61, 0xC0, 0x02, 0xF8, 0x03, 0x6A, 0x60};
  struct {
    const char *name;
    Bytes bytes;
    bool ok;
  } cases[] = {
      {"rgb rows of 9 bytes padded to 12", ImageStream(rgb, 0, 24), true},
      {"rgb rows unpadded", ImageStream(rgb, 0, 18), false},
      {"gray rows of 3 bytes padded to 4", ImageStream({}, 0, 8), true},
      {"gray again after PopGS", ImageStream(rgbThenRestoredGray, 0, 8), true},
      {"gray rows too long", ImageStream({}, 0, 24), false},
      {"compressed blocks are not measured", ImageStream(rgb, 1, 5), true},
      {"1-bit pattern rows of 4 bytes",
       {0xC0, 0x01, 0xF8, 0x64, 0xC0, 0x00, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C, 0xB3, 0xC1, 0x00, 0x00, 0xF8,
        0x6D, 0xC1, 0x02, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65, 0xB4, 0xFB, 0x08, 1, 0, 0, 0, 2, 0, 0, 0, 0xB5},
       true},
  };
  for (const auto &c : cases) {
    std::vector<XlDecOp> ops;
    std::string error;
    EXPECT_EQ(XlDecode(c.bytes, &ops, &error, FormatOnly()), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("uncompressed rows"), std::string::npos) << error;
    }
  }
}

TEST(XlDecoder, OptionsForByteOrderAndWhiteSpace) {
  std::vector<XlDecOp> ops;
  std::string error;
  XlDecodeOptions big = FormatOnly();
  big.bigEndian = true;
  ASSERT_TRUE(XlDecode(Bytes{0xC1, 0x01, 0x02, 0xF8, 0x31, 0x44}, &ops, &error, big)) << error;
  EXPECT_EQ(XlListing(ops), "EndPage PageCopies=uint16{258}\n");

  XlDecodeOptions spaced = FormatOnly();
  spaced.allowWhitespace = true;
  ASSERT_TRUE(XlDecode(Bytes{0x20, 0x41, 0x0A, 0x00, 0x42}, &ops, &error, spaced)) << error;
  EXPECT_EQ(XlListing(ops), "BeginSession\nEndSession\n");
}

TEST(XlDecoder, StreamHeaderLine) {
  const std::string header = ") HP-PCL XL;2;1;Comment\n";
  Bytes stream(header.begin(), header.end());
  stream.insert(stream.end(), {0x61, 0x60});
  std::vector<XlDecOp> ops;
  std::string error;
  ASSERT_TRUE(XlDecodeStream(stream, &ops, &error)) << error;
  EXPECT_EQ(XlListing(ops), "PushGS\nPopGS\n");
  size_t body = 0;
  char binding = 0;
  ASSERT_TRUE(XlSkipStreamHeader(stream, &body, &binding, &error));
  EXPECT_EQ(body, header.size());
  EXPECT_EQ(binding, ')');

  const std::string bigHeader = "( HP-PCL XL;2;1\n";
  Bytes big(bigHeader.begin(), bigHeader.end());
  big.insert(big.end(), {0xC1, 0x00, 0x02, 0xF8, 0x31, 0x44});
  ASSERT_TRUE(XlDecodeStream(big, &ops, &error)) << error;
  EXPECT_EQ(XlListing(ops), "EndPage PageCopies=uint16{2}\n");

  for (const std::string &bad : {std::string(") HP-PCL XL;2;1"), std::string("@PJL\n"), std::string("")}) {
    Bytes b(bad.begin(), bad.end());
    EXPECT_FALSE(XlDecodeStream(b, &ops, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

// ---- the protocol checks ---------------------------------------------------------

// Pieces of hand-written streams: operators with their attributes.
Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes UByte(uint8_t v, uint8_t attr) { return {0xC0, v, 0xF8, attr}; }
Bytes UInt16(uint16_t v, uint8_t attr) { return {0xC1, uint8_t(v), uint8_t(v >> 8), 0xF8, attr}; }
Bytes Text(const std::string &s, uint8_t attr) {
  Bytes b = {0xC8, 0xC1, uint8_t(s.size()), uint8_t(s.size() >> 8)};
  b.insert(b.end(), s.begin(), s.end());
  return b + Bytes{0xF8, attr};
}
Bytes WithData(uint8_t op, const Bytes &data) { return Bytes{op, 0xFB, uint8_t(data.size())} + data; }

const Bytes kBeginSession = Bytes{0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89} + UByte(0, 0x86) + Bytes{0x41};
const Bytes kEndSession = {0x42};
const Bytes kBeginPage = UByte(0, 40) + UByte(2, 37) + Bytes{0x43};  // Orientation, MediaSize
const Bytes kEndPage = {0x44};
const Bytes kSetFont = Text("Arial           ", 168) + Bytes{0xC5, 0, 0, 0x48, 0x42, 0xF8, 166} + UInt16(629, 170) +
                       Bytes{0x6F};
const Bytes kText = Text("Hi", 171) + Bytes{0xA8};
Bytes StreamOp(uint8_t op, const std::string &name) { return Text(name, 139) + Bytes{op}; }
// BeginStream, ReadStream of a stream header and the body, EndStream.
Bytes DefineStream(const std::string &name, const Bytes &body) {
  const std::string header = ") HP-PCL XL;2;1\n";
  Bytes data(header.begin(), header.end());
  data = data + body;
  return StreamOp(0x5B, name) + Bytes{0xC2, uint8_t(data.size()), 0, 0, 0, 0xF8, 140} + WithData(0x5C, data) +
         Bytes{0x5D};
}
// An 8-bit grey image of one pixel a row and rows rows; ReadImage of count
// rows from start, run-length compressed (its data is not measured).
Bytes BeginImage(uint16_t rows) {
  return UByte(0, 100) + UByte(2, 98) + UInt16(1, 108) + UInt16(rows, 107) +
         Bytes{0xD1, 10, 0, 10, 0, 0xF8, 103, 0xB0};
}
Bytes ReadImage(uint16_t start, uint16_t count) {
  return UInt16(start, 109) + UInt16(count, 99) + UByte(1, 101) + WithData(0xB1, {0});
}
const Bytes kEndImage = {0xB2};
Bytes FontHeader(const std::string &name) {
  return Text(name, 168) + UByte(0, 169) + Bytes{0x4F} + UInt16(2, 167) + WithData(0x50, {1, 2}) + Bytes{0x51};
}
Bytes Char(const std::string &name) {
  return Text(name, 168) + Bytes{0x52} + UInt16(65, 162) + UInt16(1, 163) + WithData(0x53, {9}) + Bytes{0x54};
}
const Bytes kDownloadedFont = Text("F1", 168) + Bytes{0xC5, 0, 0, 0x48, 0x42, 0xF8, 166} + UInt16(2, 170) + Bytes{0x6F};
Bytes Pattern(uint8_t persistence) {
  return UByte(0, 100) + UByte(0, 98) + UInt16(8, 108) + UInt16(1, 107) + Bytes{0xD1, 8, 0, 8, 0, 0xF8, 103} +
         Bytes{0xC3, 7, 0, 0xF8, 105} + UByte(persistence, 104) + Bytes{0xB3} + UInt16(0, 109) + UInt16(1, 99) +
         UByte(1, 101) + WithData(0xB4, {0}) + Bytes{0xB5};
}
const Bytes kSelectPattern = Bytes{0xC3, 7, 0, 0xF8, 8, 0x63};
Bytes Page(const Bytes &content) { return kBeginPage + content + kEndPage; }
Bytes Session(const Bytes &content) { return kBeginSession + content + kEndSession; }

// Decodes for the format, then checks as a printer does.
bool Check(const Bytes &bytes, std::string *error, XlStart start = XlStart::Auto) {
  std::vector<XlDecOp> ops;
  XlDecodeOptions formatOnly;
  formatOnly.validate = false;
  if (!XlDecode(bytes, &ops, error, formatOnly)) {
    *error = "format: " + *error;
    return false;
  }
  XlValidateOptions options;
  options.start = start;
  return XlValidate(ops, error, options);
}

struct IllegalCase {
  const char *name;
  Bytes bytes;
  const char *error;  // a part of the error text
};

const IllegalCase kIllegalCases[] = {
    {"drawing between pages", Session(Bytes{0x85}),
     "NewPath in a session outside any page (allowed only in a page)"},
    {"page outside a session", kBeginSession + kEndSession + Page({}),
     "BeginPage outside any session (allowed only in a session outside a page)"},
    {"page in a page", Session(kBeginPage + Page({}) + kEndPage),
     "BeginPage in a page (allowed only in a session outside a page)"},
    {"session in a session", Session(kBeginSession), "offset 23: BeginSession in a session outside any page (allowed only outside a session)"},
    {"session ended in a page", kBeginSession + kBeginPage + kEndSession, "EndSession in a page"},
    {"session without its end", kBeginSession + Page({}), "the stream ends without EndSession"},
    {"page without Orientation", Session(UByte(2, 37) + Bytes{0x43, 0x44}),
     "BeginPage without its Orientation attribute"},
    {"custom size without units", Session(UByte(0, 40) + Bytes{0xD1, 1, 0, 1, 0, 0xF8, 47, 0x43, 0x44}),
     "BeginPage with only one of CustomMediaSize and CustomMediaSizeUnits"},
    {"text before any font", Session(Page(kText)), "Text with no font set in this page"},
    {"font of the page before", Session(Page(kSetFont + kText) + Page(kText)),
     "Text with no font set in this page (SetFont must follow BeginPage)"},
    {"font set inside PushGS and PopGS", Session(Page(Bytes{0x61} + kSetFont + Bytes{0x60} + kText)),
     "Text with no font set"},
    {"text path before any font", Session(Page(Text("Hi", 171) + Bytes{0xA9})), "TextPath with no font set"},
    {"image rows without the image", Session(Page(ReadImage(0, 1))),
     "ReadImage outside BeginImage and EndImage"},
    {"image rows past its height", Session(Page(BeginImage(2) + ReadImage(0, 1) + ReadImage(1, 2) + kEndImage)),
     "ReadImage of rows 1 to 2 past the 2 rows of its SourceHeight"},
    {"drawing inside an image", Session(Page(BeginImage(2) + Bytes{0x85} + kEndImage)),
     "NewPath between BeginImage and EndImage"},
    {"page ended inside an image", Session(Page(BeginImage(1) + ReadImage(0, 1))),
     "EndPage between BeginImage and EndImage"},
    {"image end without the image", Session(Page(kEndImage)), "EndImage outside BeginImage and EndImage"},
    {"image without its height",
     Session(Page(UByte(0, 100) + UByte(2, 98) + UInt16(1, 108) + Bytes{0xD1, 1, 0, 1, 0, 0xF8, 103, 0xB0})),
     "BeginImage without its SourceHeight attribute"},
    {"undefined stream executed", Session(Page(StreamOp(0x5E, "P1"))),
     "ExecStream of stream \"P1\", which is not defined"},
    {"removed stream executed",
     Session(DefineStream("P1", {}) + Page(StreamOp(0x5E, "P1") + StreamOp(0x5F, "P1") + StreamOp(0x5E, "P1"))),
     "ExecStream of stream \"P1\", which is not defined"},
    {"undefined stream removed", Session(Page(StreamOp(0x5F, "P1"))),
     "RemoveStream of stream \"P1\", which is not defined"},
    {"stream removed between pages", Session(DefineStream("P1", {}) + Page(StreamOp(0x5E, "P1")) + StreamOp(0x5F, "P1")),
     "RemoveStream in a session outside any page (allowed only in a page)"},
    {"stream executed between pages", Session(DefineStream("P1", {}) + StreamOp(0x5E, "P1")),
     "ExecStream in a session outside any page"},
    {"executed stream checked where it runs", Session(DefineStream("S", kText) + Page(StreamOp(0x5E, "S"))),
     "in stream \"S\": Text with no font set in this page"},
    {"stream framing a page", Session(DefineStream("S", kBeginPage) + Page(StreamOp(0x5E, "S"))),
     "BeginPage in a page"},
    {"stream executing itself", Session(DefineStream("S", StreamOp(0x5E, "S")) + Page(StreamOp(0x5E, "S"))),
     "ExecStream of stream \"S\" from inside itself"},
    {"stream without its header",
     Session(StreamOp(0x5B, "S") + Bytes{0xC2, 1, 0, 0, 0, 0xF8, 140} + WithData(0x5C, {0x85}) + Bytes{0x5D} +
             Page(StreamOp(0x5E, "S"))),
     "ExecStream of stream \"S\": no binary stream header"},
    {"stream defined around a drawing", Session(Page(StreamOp(0x5B, "S") + Bytes{0x85, 0x5D})),
     "NewPath between BeginStream and EndStream"},
    {"character of an undefined font", Session(Char("F1")), "BeginChar of font \"F1\", which is not defined"},
    {"character before its font header ends", Session(Text("F1", 168) + UByte(0, 169) + Bytes{0x4F} + Char("F1")),
     "BeginChar between BeginFontHeader and EndFontHeader"},
    {"font header twice", Session(FontHeader("F1") + FontHeader("F1")),
     "BeginFontHeader of font \"F1\", which is already defined"},
    {"removed font selected",
     Session(FontHeader("F1") + Text("F1", 168) + Bytes{0x55} + Page(kDownloadedFont + kText)),
     "SetFont of font \"F1\", which was removed"},
    {"character data outside a character", Session(UInt16(65, 162) + UInt16(1, 163) + WithData(0x53, {9})),
     "ReadChar outside BeginChar and EndChar"},
    {"undefined raster pattern", Session(Page(kSelectPattern)),
     "SetBrushSource of raster pattern 7, which is not defined"},
    {"page pattern of the page before", Session(Page(Pattern(1) + kSelectPattern) + Page(kSelectPattern)),
     "SetBrushSource of raster pattern 7, which is not defined"},
};

TEST(XlValidator, RejectsWhatAPrinterRejects) {
  for (const IllegalCase &c : kIllegalCases) {
    std::string error;
    EXPECT_FALSE(Check(c.bytes, &error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// What the checks must let through: every definition where the printer takes
// it, fonts per page and per graphics-state level, streams run where defined
// things are known.
TEST(XlValidator, AcceptsLegalSessions) {
  const Bytes legal = Session(
      Bytes{0x47} +                                                    // Comment
      FontHeader("F1") + Char("F1") + DefineStream("P1", kSetFont + kText) + Pattern(2) +
      Page(kSetFont + kText + Bytes{0x61} + kDownloadedFont + kText + Bytes{0x60} + kText + BeginImage(3) +
           ReadImage(0, 2) + ReadImage(2, 1) + kEndImage + kSelectPattern + Char("F1")) +
      Page(StreamOp(0x5E, "P1") + kText + kSelectPattern + StreamOp(0x5F, "P1") + FontHeader("F2") +
           Text("F1", 168) + Bytes{0x55}) +
      Page(DefineStream("P2", kText) + kSetFont + StreamOp(0x5E, "P2")));
  std::string error;
  EXPECT_TRUE(Check(legal, &error)) << error;
  std::vector<XlDecOp> ops;
  EXPECT_TRUE(XlDecode(legal, &ops, &error)) << error;
}

// A piece of a stream is checked for what it shows itself: what came before
// it is unknown until a BeginPage makes the page known.
TEST(XlValidator, FragmentsAreCheckedForWhatTheyShow) {
  struct {
    const char *name;
    Bytes bytes;
    const char *error;  // null when legal
  } cases[] = {
      {"text in a page begun before", kText + kEndPage, nullptr},
      {"a stream defined before", StreamOp(0x5E, "P9") + StreamOp(0x5F, "P9"), nullptr},
      {"image rows of an image begun before", ReadImage(0, 1) + kEndImage + Bytes{0x85}, nullptr},
      {"text after the page's start", kEndPage + kBeginPage + kText, "Text with no font set"},
      {"drawing after the page's end", kEndPage + Bytes{0x85}, "NewPath in a session outside any page"},
      {"a stream removed in the piece", StreamOp(0x5F, "P9") + StreamOp(0x5E, "P9"), "which is not defined"},
      {"image rows after the page's end", kEndPage + kBeginPage + ReadImage(0, 1),
       "ReadImage outside BeginImage and EndImage"},
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_EQ(Check(c.bytes, &error), c.error == nullptr) << c.name << ": " << error;
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
  std::string error;
  EXPECT_FALSE(Check(kText, &error, XlStart::Session));
  EXPECT_NE(error.find("Text outside any session"), std::string::npos) << error;
}

}  // namespace
