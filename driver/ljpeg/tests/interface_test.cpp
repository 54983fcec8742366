// The call as callers see it: the argument checks and what they leave alone,
// the output bounded by the caller's capacity segment by segment, every read
// bounded by the input size, a result code of each call's own under
// concurrent calls, and the library loaded by its Windows path.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "jpeg_test_util.h"
#include "ljpeg.h"
#include "testing/standin_fixture.h"

namespace {

constexpr uint32_t kUntouched = 0xABCD;

TEST(JpegInterface, RejectedCallsLeaveTheOutputSizeAlone) {
  struct Case {
    const char *name;
    std::function<void(JpegEncodeParams &)> change;
    BYTE mode;
    WORD code;
  } cases[] = {
      {"width 0", [](JpegEncodeParams &p) { p.nWidth = 0; }, 0, 0x2030},
      {"height 0", [](JpegEncodeParams &p) { p.nHeight = 0; }, 1, 0x2030},
      {"width 65536", [](JpegEncodeParams &p) { p.nWidth = 65536; }, 0, 0x2030},
      {"height 65536", [](JpegEncodeParams &p) { p.nHeight = 65536; }, 1, 0x2030},
      {"width 2^31", [](JpegEncodeParams &p) { p.nWidth = 0x80000000u; }, 0, 0x2030},
      {"quality 0", [](JpegEncodeParams &p) { p.bQuality = 0; }, 0, 0x2F00},
      {"quality 101", [](JpegEncodeParams &p) { p.bQuality = 101; }, 1, 0x2F00},
      {"sampling 3", [](JpegEncodeParams &p) { p.bSampling = 3; }, 0, 0x2F00},
      {"12 bits", [](JpegEncodeParams &p) { p.wBitCount = 12; }, 0, 0x21A0},
      {"0 bits", [](JpegEncodeParams &p) { p.wBitCount = 0; }, 1, 0x21A0},
      {"mode 2", [](JpegEncodeParams &) {}, 2, 0x2F00},
      {"mode 255", [](JpegEncodeParams &) {}, 255, 0x2F00},
      // The checks run in order: the first failing one answers.
      {"height 0 and quality 0", [](JpegEncodeParams &p) { p.nHeight = 0; p.bQuality = 0; }, 0, 0x2030},
      {"sampling 3 and 12 bits", [](JpegEncodeParams &p) { p.bSampling = 3; p.wBitCount = 12; }, 0, 0x2F00},
      {"12 bits and mode 2", [](JpegEncodeParams &p) { p.wBitCount = 12; }, 2, 0x21A0},
  };
  std::vector<uint8_t> input = PackBottomUp(MakePicture(4, 4), 24, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    JpegEncodeParams params = MakeParams(input, 4, 4, 24, 75, 0, 1);
    params.cbOutput = kUntouched;
    c.change(params);
    EXPECT_EQ(Jpeg_EncodeStart(&params, c.mode), c.code);
    EXPECT_EQ(params.cbOutput, kUntouched);
  }
  EXPECT_EQ(Jpeg_EncodeStart(nullptr, 0), 0x2F00);
}

// The largest width the frame header can carry still codes (beyond what
// libjpeg decodes).
TEST(JpegInterface, WidthOf65535Codes) {
  RgbImage img = MakePicture(65535, 1);
  EncodeResult r = EncodeTwoPass(PackBottomUp(img, 8, 0), 65535, 1, 8, 50, 0, 0);
  ASSERT_EQ(r.encodeCode, 0);
  EXPECT_EQ(r.stream.size(), r.sizePass);
  ParsedStream parsed = ParseStream(r.stream);
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.segments[3].payload, (std::vector<uint8_t>{8, 0, 1, 0xFF, 0xFF, 1, 1, 0x11, 0}));
}

// Capacities cut at every segment: the code names the segment being written,
// nothing lands beyond the capacity, what was written is the stream's start.
TEST(JpegInterface, OutputIsBoundedByTheCapacityAtEverySegment) {
  for (int bitCount : {8, 24}) {
    SCOPED_TRACE(testing::Message() << bitCount << " bpp");
    RgbImage img = MakePicture(40, 20);
    std::vector<uint8_t> input = PackBottomUp(img, bitCount, 1);
    EncodeResult full = EncodeTwoPass(input, 40, 20, bitCount, 75, 0, 1);
    ASSERT_EQ(full.encodeCode, 0);
    ParsedStream parsed = ParseStream(full.stream);
    ASSERT_TRUE(parsed.ok);
    // Segment ends: SOI, APP0, DHT, DQT, SOF0, SOS.
    std::vector<uint32_t> ends = {2};
    for (const Segment &s : parsed.segments) ends.push_back(ends.back() + 4 + static_cast<uint32_t>(s.payload.size()));
    const uint32_t size = static_cast<uint32_t>(full.stream.size());
    struct Cut {
      uint32_t capacity;
      WORD code;
    } cuts[] = {
        {0, 0x2005},           {1, 0x2005},           {ends[0], 0x2095},     {ends[1] - 1, 0x2095},
        {ends[1], 0x2045},     {ends[2] - 1, 0x2045}, {ends[2], 0x2055},     {ends[3], 0x2075},
        {ends[4], 0x2085},     {ends[5], 0x2085},     {ends[5] + 7, 0x2085}, {size - 3, 0x2085},
        {size - 2, 0x2005},    {size - 1, 0x2005},    {size, 0},
    };
    for (const Cut &cut : cuts) {
      SCOPED_TRACE(testing::Message() << "capacity " << cut.capacity << " of " << size);
      std::vector<uint8_t> out(size + 16, 0xCC);
      JpegEncodeParams params = MakeParams(input, 40, 20, bitCount, 75, 0, 1);
      params.pOutput = out.data();
      params.cbOutput = cut.capacity;
      EXPECT_EQ(Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE), cut.code);
      EXPECT_EQ(params.cbOutput, cut.code ? 0u : size);
      // What was written is the start of the stream; the rest is untouched.
      uint32_t written = 0;
      while (written < cut.capacity && out[written] == full.stream[written]) ++written;
      for (uint32_t i = written; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << "byte " << i;
    }
  }
  // No output buffer holds nothing, whatever capacity is claimed.
  std::vector<uint8_t> input = PackBottomUp(MakePicture(8, 8), 24, 1);
  JpegEncodeParams params = MakeParams(input, 8, 8, 24, 75, 0, 1);
  params.cbOutput = 4096;
  EXPECT_EQ(Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE), 0x2005);
  EXPECT_EQ(params.cbOutput, 0u);
}

// The input holds exactly the bytes the last pixel of the bottom row needs,
// or one fewer; the buffer has exactly cbInput bytes, so a read past it is
// a fault the sanitizer build sees.
TEST(JpegInterface, EveryReadStaysBelowTheInputSize) {
  for (int bitCount : {8, 16, 24, 32}) {
    for (int sampling : {0, 1, 2}) {
      for (uint32_t width : {1u, 17u, 33u}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bpp, sampling " << sampling << ", width " << width);
        const uint32_t height = 10;
        std::vector<uint8_t> full = PackBottomUp(MakePicture(width, height), bitCount, 1);
        size_t pitch = full.size() / height;
        size_t needed = pitch * (height - 1) + static_cast<size_t>(width) * bitCount / 8;
        for (size_t size : {needed, needed - 1, size_t{0}}) {
          std::vector<uint8_t> input(full.begin(), full.begin() + size);
          for (BYTE mode : {JPEG_MODE_SIZE, JPEG_MODE_ENCODE}) {
            std::vector<uint8_t> out(1 << 16);
            JpegEncodeParams params = MakeParams(input, width, height, bitCount, 75, sampling, 1);
            params.cbInput = static_cast<uint32_t>(size);
            params.pOutput = mode ? out.data() : nullptr;
            params.cbOutput = mode ? static_cast<uint32_t>(out.size()) : 0;
            WORD code = Jpeg_EncodeStart(&params, mode);
            if (size == needed) {
              EXPECT_EQ(code, 0) << "mode " << int(mode);
            } else {
              EXPECT_EQ(code, 0x2085) << "mode " << int(mode) << ", " << size << " bytes";
              EXPECT_EQ(params.cbOutput, 0u);
            }
          }
        }
      }
    }
  }
  // No input pointer holds nothing, whatever size is claimed.
  std::vector<uint8_t> none;
  JpegEncodeParams params = MakeParams(none, 8, 8, 24, 75, 0, 1);
  params.cbInput = 1 << 20;
  EXPECT_EQ(Jpeg_EncodeStart(&params, JPEG_MODE_SIZE), 0x2085);
}

// The flush pads with 1-bits; a padded 0xFF gets its stuffed zero in both
// passes alike. Noise at quality 100 ends blocks without an end-of-block
// code, which lets the last byte be all ones.
TEST(JpegInterface, SizePassCountsTheStuffedZeroAfterAPaddedLastByte) {
  int endingStuffed = 0;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RgbImage img = MakeNoise(8, 8, seed, true);
    EncodeResult r = EncodeTwoPass(PackBottomUp(img, 8, 0), 8, 8, 8, 100, 0, 0);
    ASSERT_EQ(r.encodeCode, 0);
    ASSERT_EQ(r.stream.size(), r.sizePass);
    const std::vector<uint8_t> &s = r.stream;
    if (s[s.size() - 4] != 0xFF || s[s.size() - 3] != 0x00) continue;
    ++endingStuffed;
    Decoded dec = DecodeWithLibjpeg(s);
    EXPECT_TRUE(dec.ok && dec.warnings == 0) << dec.message;
  }
  EXPECT_GT(endingStuffed, 0);
}

// Each call answers with its own result, while another thread's calls fail.
TEST(JpegInterface, ConcurrentCallsKeepTheirOwnResults) {
  std::vector<uint8_t> good = PackBottomUp(MakePicture(64, 32), 24, 1);
  std::vector<uint8_t> shortInput(good.begin(), good.end() - 1);
  EncodeResult reference = EncodeTwoPass(good, 64, 32, 24, 75, 0, 1);
  ASSERT_EQ(reference.encodeCode, 0);
  std::atomic<int> wrong{0};
  auto succeeding = [&] {
    for (int i = 0; i < 300; ++i) {
      JpegEncodeParams params = MakeParams(good, 64, 32, 24, 75, 0, 1);
      if (Jpeg_EncodeStart(&params, JPEG_MODE_SIZE) != 0 || params.cbOutput != reference.sizePass) ++wrong;
    }
  };
  auto failing = [&] {
    for (int i = 0; i < 300; ++i) {
      JpegEncodeParams params = MakeParams(shortInput, 64, 32, 24, 75, 0, 1);
      if (Jpeg_EncodeStart(&params, JPEG_MODE_SIZE) != 0x2085 || params.cbOutput != 0) ++wrong;
    }
  };
  std::thread a(succeeding), b(failing), c(succeeding), d(failing);
  a.join();
  b.join();
  c.join();
  d.join();
  EXPECT_EQ(wrong.load(), 0);
}

class JpegLibraryTest : public StandinTest {};

TEST_F(JpegLibraryTest, LoadsByItsWindowsPathAndEncodesThroughItsExport) {
  HMODULE h = LoadLibraryW((TestBinDirWin() + u"TAVLIN_J.DLL").c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  auto encode = reinterpret_cast<PFN_Jpeg_EncodeStart>(GetProcAddress(h, "Jpeg_EncodeStart"));
  ASSERT_NE(encode, nullptr);

  RgbImage img = MakePicture(1280, 16);
  std::vector<uint8_t> input = PackBottomUp(img, 24, 1);
  JpegEncodeParams params = MakeParams(input, 1280, 16, 24, 95, 0, 1);
  ASSERT_EQ(encode(&params, JPEG_MODE_SIZE), 0);
  std::vector<uint8_t> out(params.cbOutput);
  params.pOutput = out.data();
  ASSERT_EQ(encode(&params, JPEG_MODE_ENCODE), 0);
  EXPECT_EQ(params.cbOutput, out.size());
  Decoded dec = DecodeWithLibjpeg(out);
  ASSERT_TRUE(dec.ok) << dec.message;
  EXPECT_EQ(dec.warnings, 0);
  EXPECT_GE(Psnr(dec, img), 30);
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
