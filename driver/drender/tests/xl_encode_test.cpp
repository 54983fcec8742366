// The PCL XL encoder: byte-exact primitive writers and fixed sequences, the
// tag tables, and the fixed-point to real32 conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdev.h"
#include "testing/xl_decoder.h"
#include "output/xl_encode.h"
#include "xl_output_collector.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes &b) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < b.size(); ++i) {
    snprintf(buf, sizeof(buf), i ? " %02X" : "%02X", b[i]);
    s += buf;
  }
  return s;
}

class XlEncodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCollectedOutput();
    pdev_ = std::make_unique<PDEV>();
    memset(pdev_.get(), 0, sizeof(PDEV));
    pdev_->nResoH = 600;
    pdev_->nResoV = 600;
  }
  void TearDown() override { ClearCollectedOutput(); }

  const Bytes &Out() const { return CollectedOutput(pdev_.get()); }

  std::unique_ptr<PDEV> pdev_;
};

struct WriterCase {
  const char *name;
  std::function<void(PDEV *)> write;
  Bytes expected;
};

const WORD kWords[] = {0x0102, 0xFFFF};
const int16_t kShorts[] = {-1, 300};
const BYTE kRgb[] = {255, 0, 0};

const WriterCase kWriterCases[] = {
    {"ubyte datum", [](PDEV *p) { Xl_WriteUByte(p, 0x7F, FALSE); }, {0xC0, 0x7F}},
    {"attribute id", [](PDEV *p) { Xl_WriteUByte(p, 0x89, TRUE); }, {0xF8, 0x89}},
    {"attribute helper", [](PDEV *p) { Xl_WriteAttr(p, XLA_RGB_COLOR); }, {0xF8, 0x0B}},
    {"uint16", [](PDEV *p) { Xl_WriteUInt16(p, 0x1234); }, {0xC1, 0x34, 0x12}},
    {"uint32", [](PDEV *p) { Xl_WriteUInt32(p, 0x01020304); }, {0xC2, 0x04, 0x03, 0x02, 0x01}},
    {"sint16", [](PDEV *p) { Xl_WriteSInt16(p, -2); }, {0xC3, 0xFE, 0xFF}},
    {"real32", [](PDEV *p) { Xl_WriteReal32(p, 0x3F800000); }, {0xC5, 0x00, 0x00, 0x80, 0x3F}},
    {"uint16_xy", [](PDEV *p) { Xl_WriteUInt16XY(p, 0x0258, 0x012C); }, {0xD1, 0x58, 0x02, 0x2C, 0x01}},
    {"sint16_xy", [](PDEV *p) { Xl_WriteSInt16XY(p, -1, 2); }, {0xD3, 0xFF, 0xFF, 0x02, 0x00}},
    {"real32_xy",
     [](PDEV *p) { Xl_WriteReal32XY(p, 0x3F000000, 0xBFC00000); },
     {0xD5, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0xC0, 0xBF}},
    {"uint16_box",
     [](PDEV *p) { Xl_WriteUInt16Box(p, 1, 2, 0x0300, 4); },
     {0xE1, 0x01, 0x00, 0x02, 0x00, 0x00, 0x03, 0x04, 0x00}},
    {"sint16_box",
     [](PDEV *p) { Xl_WriteSInt16Box(p, -1, 0, 10, -10); },
     {0xE3, 0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00, 0xF6, 0xFF}},
    {"empty ubyte_array", [](PDEV *p) { Xl_WriteUByteArray(p, kRgb, 0); }, {0xC8, 0xC1, 0x00, 0x00}},
    {"null ubyte_array", [](PDEV *p) { Xl_WriteUByteArray(p, nullptr, 5); }, {0xC8, 0xC1, 0x00, 0x00}},
    {"ubyte_array", [](PDEV *p) { Xl_WriteUByteArray(p, kRgb, 3); }, {0xC8, 0xC1, 0x03, 0x00, 0xFF, 0x00, 0x00}},
    {"uint16_array",
     [](PDEV *p) { Xl_WriteUInt16Array(p, kWords, 2); },
     {0xC9, 0xC1, 0x02, 0x00, 0x02, 0x01, 0xFF, 0xFF}},
    {"sint16_array",
     [](PDEV *p) { Xl_WriteSInt16Array(p, kShorts, 2); },
     {0xCB, 0xC1, 0x02, 0x00, 0xFF, 0xFF, 0x2C, 0x01}},
    {"short data length", [](PDEV *p) { Xl_WriteDataLength(p, 255, FALSE); }, {0xFB, 0xFF}},
    {"long data length", [](PDEV *p) { Xl_WriteDataLength(p, 256, FALSE); }, {0xFA, 0x00, 0x01, 0x00, 0x00}},
    {"forced long form", [](PDEV *p) { Xl_WriteDataLength(p, 5, TRUE); }, {0xFA, 0x05, 0x00, 0x00, 0x00}},
    {"embedded data", [](PDEV *p) { Xl_WriteEmbeddedData(p, kRgb, 2, FALSE); }, {0xFB, 0x02, 0xFF, 0x00}},
    {"operator by number", [](PDEV *p) { Xl_WriteOperator(p, XLOP_SET_PAGE_SCALE); }, {0x77}},
    {"unassigned operator number", [](PDEV *p) { Xl_WriteOperator(p, 11); }, {}},
    {"operator number out of range",
     [](PDEV *p) {
       Xl_WriteOperator(p, -1);
       Xl_WriteOperator(p, XL_OPERATOR_COUNT);
     },
     {}},
    {"BeginSession at 600 dpi",
     [](PDEV *p) { Xl_WriteBeginSession(p); },
     {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x02, 0xF8, 0x8F, 0x41}},
    {"SetPageScale 0.5",
     [](PDEV *p) {
       Xl_WriteReal32XY(p, Xl_MicroToReal32(500000), Xl_MicroToReal32(500000));
       Xl_WriteAttr(p, XLA_PAGE_SCALE);
       Xl_WriteOperator(p, XLOP_SET_PAGE_SCALE);
     },
     {0xD5, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0xF8, 0x2B, 0x77}},
    {"BeginImage",
     [](PDEV *p) {
       RECTL dest = {10, 20, 310, 220};
       Xl_WriteBeginImage(p, 0x0123, 0x0045, XL_PIXEL_DIRECT, XL_COLOR_MAPPING_DIRECT, &dest);
     },
     {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x23, 0x01, 0xF8, 0x6C,
      0xC1, 0x45, 0x00, 0xF8, 0x6B, 0xD1, 0x2C, 0x01, 0xC8, 0x00, 0xF8, 0x67, 0xB0}},
};

TEST_F(XlEncodeTest, WritersProduceTheirExactBytes) {
  for (const WriterCase &c : kWriterCases) {
    ClearCollectedOutput();
    c.write(pdev_.get());
    EXPECT_EQ(Hex(Out()), Hex(c.expected)) << c.name;
  }
}

TEST_F(XlEncodeTest, FixedSequencesAreHandedOverInOneWrite) {
  RECTL dest = {0, 0, 8, 8};
  Xl_WriteBeginSession(pdev_.get());
  EXPECT_EQ(CollectedWriteCount(pdev_.get()), 1);
  Xl_WriteBeginImage(pdev_.get(), 8, 8, XL_PIXEL_1BPP, XL_COLOR_MAPPING_INDEXED, &dest);
  EXPECT_EQ(CollectedWriteCount(pdev_.get()), 2);
  EXPECT_EQ(Out().size(), 16u + 26u);
}

TEST_F(XlEncodeTest, BeginImageDepthFollowsThePixelClass) {
  struct {
    int nClass;
    BYTE depth;
  } cases[] = {{XL_PIXEL_1BPP, 0}, {XL_PIXEL_4BPP, 1}, {XL_PIXEL_8BPP, 2}, {XL_PIXEL_DIRECT, 2}};
  RECTL dest = {0, 0, 1, 1};
  for (const auto &c : cases) {
    ClearCollectedOutput();
    Xl_WriteBeginImage(pdev_.get(), 1, 1, c.nClass, XL_COLOR_MAPPING_INDEXED, &dest);
    ASSERT_EQ(Out().size(), 26u);
    EXPECT_EQ(Out()[1], XL_COLOR_MAPPING_INDEXED);
    EXPECT_EQ(Out()[5], c.depth) << "class " << c.nClass;
  }
}

TEST_F(XlEncodeTest, ReadImageLengthFormChangesAt256) {
  struct {
    DWORD length;
    Bytes lengthBytes;
  } cases[] = {{255, {0xFB, 0xFF}}, {256, {0xFA, 0x00, 0x01, 0x00, 0x00}}, {1, {0xFB, 0x01}}};
  const Bytes head = {0xC1, 0x05, 0x00, 0xF8, 0x6D, 0xC1, 0x10, 0x00, 0xF8, 0x63, 0xC0, 0x01, 0xF8, 0x65, 0xB1};
  for (const auto &c : cases) {
    ClearCollectedOutput();
    Bytes data(c.length);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    Xl_WriteReadImage(pdev_.get(), data.data(), 5, 16, c.length, XL_COMPRESS_RLE);
    Bytes expected = head;
    expected.insert(expected.end(), c.lengthBytes.begin(), c.lengthBytes.end());
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(Hex(Out()), Hex(expected)) << c.length;
  }
}

// The writers' output read back by the format's decoder.
TEST_F(XlEncodeTest, WrittenSequencesDecode) {
  RECTL dest = {0, 0, 40, 20};
  Bytes rows(256, 0x11);
  Xl_WriteBeginSession(pdev_.get());
  Xl_WriteUByte(pdev_.get(), 0, FALSE);
  Xl_WriteAttr(pdev_.get(), 136);  // SourceType
  Xl_WriteUByte(pdev_.get(), 1, FALSE);
  Xl_WriteAttr(pdev_.get(), 130);  // DataOrg
  Xl_WriteOperator(pdev_.get(), XLOP_OPEN_DATA_SOURCE);
  Xl_WriteBeginImage(pdev_.get(), 16, 2, XL_PIXEL_8BPP, XL_COLOR_MAPPING_INDEXED, &dest);
  Xl_WriteReadImage(pdev_.get(), rows.data(), 0, 1, 16, XL_COMPRESS_NONE);
  Xl_WriteReadImage(pdev_.get(), rows.data(), 1, 1, 256, XL_COMPRESS_RLE);
  Xl_WriteOperator(pdev_.get(), XLOP_END_IMAGE);
  const WORD dash[] = {3, 4};
  Xl_WriteUInt16Array(pdev_.get(), dash, 2);
  Xl_WriteAttr(pdev_.get(), XLA_LINE_DASH_STYLE);
  Xl_WriteUInt16(pdev_.get(), 0);
  Xl_WriteAttr(pdev_.get(), XLA_DASH_OFFSET);
  Xl_WriteOperator(pdev_.get(), XLOP_SET_LINE_DASH);
  Xl_WriteUInt32(pdev_.get(), 3);
  Xl_WriteAttr(pdev_.get(), XLA_STREAM_DATA_LENGTH);
  Xl_WriteOperator(pdev_.get(), XLOP_READ_STREAM);
  Xl_WriteEmbeddedData(pdev_.get(), rows.data(), 3, TRUE);
  Xl_WriteSInt16Box(pdev_.get(), -5, 0, 5, 10);
  Xl_WriteAttr(pdev_.get(), XLA_BOUNDING_BOX);
  Xl_WriteOperator(pdev_.get(), XLOP_RECTANGLE);

  // Writer calls one after another, not a job: the format alone is read.
  std::vector<XlDecOp> ops;
  std::string error;
  XlDecodeOptions formatOnly;
  formatOnly.validate = false;
  ASSERT_TRUE(XlDecode(Out(), &ops, &error, formatOnly)) << error;
  EXPECT_EQ(XlListing(ops),
            "BeginSession UnitsPerMeasure=uint16_xy{600,600} Measure=ubyte{0} ErrorReport=ubyte{2}\n"
            "OpenDataSource SourceType=ubyte{0} DataOrg=ubyte{1}\n"
            "BeginImage ColorMapping=ubyte{1} ColorDepth=ubyte{2} SourceWidth=uint16{16} SourceHeight=uint16{2} "
            "DestinationSize=uint16_xy{40,20}\n"
            "ReadImage StartLine=uint16{0} BlockHeight=uint16{1} CompressMode=ubyte{0} dataLengthByte[16]\n"
            "ReadImage StartLine=uint16{1} BlockHeight=uint16{1} CompressMode=ubyte{1} dataLength[256]\n"
            "EndImage\n"
            "SetLineDash LineDashStyle=uint16_array[2]{3,4} DashOffset=uint16{0}\n"
            "ReadStream StreamDataLength=uint32{3} dataLength[3]\n"
            "Rectangle BoundingBox=sint16_box{-5,0,5,10}\n");
}

TEST(XlTables, DataTypeTagsByPosition) {
  const BYTE expected[XLDT_COUNT] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xE0, 0xE1, 0xE2,
                                     0xE3, 0xE4, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xFA, 0xFB, 0xF8, 0xF9, 0xC5, 0xD5};
  EXPECT_EQ(0, memcmp(XlDataTypeTable, expected, XLDT_COUNT));
}

TEST(XlTables, OperatorTableAssignsEightyEightNumbers) {
  int assigned = 0;
  int tagCount[256] = {};
  for (int i = 0; i < XL_OPERATOR_COUNT; ++i) {
    if (XlOperatorTable[i] == XL_NO_OPERATOR) continue;
    ++assigned;
    ++tagCount[XlOperatorTable[i]];
  }
  EXPECT_EQ(assigned, 88);
  for (int t = 0; t < 256; ++t) {
    if (t == 0x46) {
      EXPECT_EQ(tagCount[t], 2) << "VendorUnique has two numbers";
    } else {
      EXPECT_LE(tagCount[t], 1) << std::hex << t;
    }
  }
  EXPECT_EQ(XlOperatorTable[XLOP_BEGIN_SESSION], 0x41);
  EXPECT_EQ(XlOperatorTable[XLOP_REMOVE_STREAM], 0x5F);
  EXPECT_EQ(XlOperatorTable[XLOP_END_RAST_PATTERN], 0xB5);
  EXPECT_EQ(XlOperatorTable[XLOP_VENDOR_UNIQUE], 0x46);
  EXPECT_EQ(XlOperatorTable[4], 0x46);
}

// Every operator the system writes decodes under the format's own name.
struct WrittenOperator {
  int number;
  const char *name;
};
constexpr WrittenOperator kWrittenOperators[] = {
    {0, "BeginSession"},        {1, "EndSession"},        {2, "BeginPage"},          {3, "EndPage"},
    {6, "OpenDataSource"},      {7, "CloseDataSource"},   {23, "BeginFontHeader"},   {24, "ReadFontHeader"},
    {25, "EndFontHeader"},      {27, "BeginChar"},        {28, "ReadChar"},          {30, "EndChar"},
    {31, "RemoveFont"},         {41, "BeginStream"},      {42, "ReadStream"},        {43, "EndStream"},
    {44, "ExecStream"},         {45, "PopGS"},            {46, "PushGS"},            {47, "SetClipReplace"},
    {48, "SetBrushSource"},     {57, "SetCharAngle"},     {58, "SetCharScale"},      {60, "SetCharShear"},
    {71, "SetClipIntersect"},   {72, "SetClipRectangle"}, {73, "SetClipToPage"},     {74, "SetColorSpace"},
    {81, "SetCursor"},          {82, "SetCursorRel"},     {85, "SetFillMode"},       {86, "SetFont"},
    {87, "SetLineDash"},        {88, "SetLineCap"},       {89, "SetLineJoin"},       {91, "SetPageDefaultCTM"},
    {92, "SetPageOrigin"},      {93, "SetPageRotation"},  {94, "SetPageScale"},      {95, "SetPatternTxMode"},
    {96, "SetPenSource"},       {105, "SetPenWidth"},     {106, "SetROP"},           {107, "SetSourceTxMode"},
    {108, "SetCharBoldValue"},  {109, "SetClipMode"},     {112, "CloseSubPath"},     {114, "NewPath"},
    {115, "PaintPath"},         {120, "BezierPath"},      {122, "BezierRelPath"},    {128, "LinePath"},
    {129, "LineRelPath"},       {132, "Rectangle"},       {133, "RectanglePath"},    {142, "Text"},
    {145, "BeginImage"},        {146, "ReadImage"},       {147, "EndImage"},         {153, "BeginRastPattern"},
    {154, "ReadRastPattern"},   {158, "EndRastPattern"},  {163, "RemoveStream"},     {164, "VendorUnique"},
};
static_assert(sizeof(kWrittenOperators) / sizeof(kWrittenOperators[0]) == 64);

TEST_F(XlEncodeTest, EveryWrittenOperatorDecodesUnderItsName) {
  for (const WrittenOperator &w : kWrittenOperators) {
    ClearCollectedOutput();
    Xl_WriteOperator(pdev_.get(), w.number);
    ASSERT_EQ(Out().size(), 1u) << w.name;
    const char *decoded = XlDecOperatorName(Out()[0]);
    EXPECT_STREQ(decoded ? decoded : "(none)", w.name) << "operator number " << w.number;
  }
}

struct RealCase {
  int32_t micro;
  DWORD bits;
};
constexpr RealCase kRealCases[] = {
    {0, 0x00000000},          {1000000, 0x3F800000},   {100000, 0x3DCCCCCD},  {333333, 0x3EAAAAA0},
    {-1500000, 0xBFC00000},   {1999999, 0x3FFFFFF8},   {31999999, 0x42000000}, {500000, 0x3F000000},
    {-1000000, 0xBF800000},   {2000000, 0x40000000},   {250000, 0x3E800000},
};

TEST(XlMicroToReal32, KnownValues) {
  for (const RealCase &c : kRealCases) EXPECT_EQ(Xl_MicroToReal32(c.micro), c.bits) << c.micro;
  EXPECT_EQ(Xl_MicroToReal32(-1), Xl_MicroToReal32(1) | 0x80000000u);
  EXPECT_EQ(Xl_MicroToReal32(INT32_MIN), Xl_MicroToReal32(INT32_MAX) | 0x80000000u);  // 2147.483648 vs .483647
}

// Rounding away from zero computed another way: the smallest 24-bit
// mantissa m with m x 2^(e-23) >= |v| / 1,000,000, by integer division.
DWORD ReferenceBits(int64_t v) {
  using u128 = unsigned __int128;
  uint64_t mag = static_cast<uint64_t>(v < 0 ? -v : v);
  int e = 0;  // 2^e <= mag / 1e6 < 2^(e+1)
  if (mag >= 1000000) {
    while (static_cast<u128>(mag) >= static_cast<u128>(1000000) << (e + 1)) ++e;
  } else {
    while ((static_cast<u128>(mag) << -e) < 1000000) --e;
  }
  u128 num = static_cast<u128>(mag) << (23 - e);  // e is at most 11
  uint64_t m = static_cast<uint64_t>((num + 999999) / 1000000);
  if (m == (uint64_t{1} << 24)) {
    m = uint64_t{1} << 23;
    ++e;
  }
  return (v < 0 ? 0x80000000u : 0) | static_cast<DWORD>(e + 127) << 23 | static_cast<DWORD>(m & 0x7FFFFF);
}

TEST(XlMicroToReal32, AgreesWithDivisionWhereTwentyFourBitsFitTheFraction) {
  // From 0.004 up, the 24 significant bits lie within the 32 fraction bits
  // developed, so the result is the exact upward rounding of the magnitude.
  for (int64_t v = 4000; v <= INT32_MAX; v += 9973) {
    ASSERT_EQ(Xl_MicroToReal32(static_cast<int32_t>(v)), ReferenceBits(v)) << v;
    ASSERT_EQ(Xl_MicroToReal32(static_cast<int32_t>(-v)), ReferenceBits(-v)) << -v;
  }
}

}  // namespace
