// The test decoder of PCL XL streams, on small hand-written streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/xl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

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
    ASSERT_TRUE(XlDecode(c.bytes, &ops, &error)) << c.name << ": " << error;
    EXPECT_EQ(XlListing(ops), c.listing) << c.name;
  }
}

TEST(XlDecoder, KeepsValuesDataAndOffsets) {
  Bytes bytes = {0x61, 0xC2, 0x03, 0x00, 0x00, 0x00, 0xF8, 0xA3, 0x53, 0xFB, 0x03, 9, 8, 7};
  std::vector<XlDecOp> ops;
  std::string error;
  ASSERT_TRUE(XlDecode(bytes, &ops, &error)) << error;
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
    EXPECT_FALSE(XlDecode(c.bytes, &ops, &error)) << c.name;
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
    EXPECT_EQ(XlDecode(c.bytes, &ops, &error), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("uncompressed rows"), std::string::npos) << error;
    }
  }
}

TEST(XlDecoder, OptionsForByteOrderAndWhiteSpace) {
  std::vector<XlDecOp> ops;
  std::string error;
  XlDecodeOptions big;
  big.bigEndian = true;
  ASSERT_TRUE(XlDecode(Bytes{0xC1, 0x01, 0x02, 0xF8, 0x31, 0x44}, &ops, &error, big)) << error;
  EXPECT_EQ(XlListing(ops), "EndPage PageCopies=uint16{258}\n");

  XlDecodeOptions spaced;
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

}  // namespace
