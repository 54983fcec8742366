// The stream a size pass keeps: the encode pass of the same input gets it,
// any change of the input or of the call codes afresh, and nothing stale or
// too long ever reaches the caller's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "jpeg_test_util.h"
#include "ljpeg.h"

namespace {

// The encode pass alone, into a buffer with room to spare.
std::vector<uint8_t> EncodeOnly(const std::vector<uint8_t> &input, uint32_t width, uint32_t height, int quality) {
  JpegEncodeParams params = MakeParams(input, width, height, 24, quality, 0, 1);
  std::vector<uint8_t> out(1 << 20);
  params.pOutput = out.data();
  params.cbOutput = static_cast<uint32_t>(out.size());
  if (Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE) != JPEG_OK) return {};
  out.resize(params.cbOutput);
  return out;
}

uint32_t SizePass(const std::vector<uint8_t> &input, uint32_t width, uint32_t height, int quality) {
  JpegEncodeParams params = MakeParams(input, width, height, 24, quality, 0, 1);
  return Jpeg_EncodeStart(&params, JPEG_MODE_SIZE) == JPEG_OK ? params.cbOutput : 0;
}

TEST(JpegKeptStream, TheEncodePassOfTheSameInputTakesTheSizePassStreamOnce) {
  std::vector<uint8_t> input = PackBottomUp(MakeNoise(40, 24, 11, false), 24, 1);
  std::vector<uint8_t> coded = EncodeOnly(input, 40, 24, 75);
  ASSERT_FALSE(coded.empty());
  ASSERT_EQ(SizePass(input, 40, 24, 75), coded.size());

  JpegEncodeParams params = MakeParams(input, 40, 24, 24, 75, 0, 1);
  std::vector<uint8_t> out(coded.size());
  uint64_t cb = 0;
  ASSERT_TRUE(Jpeg_TakeKeptStream(&params, out.data(), out.size(), &cb));
  EXPECT_EQ(cb, coded.size());
  EXPECT_EQ(out, coded);
  // Taken: a second encode pass codes again.
  EXPECT_FALSE(Jpeg_TakeKeptStream(&params, out.data(), out.size(), &cb));
}

// Each change after the size pass, made in place at the same address: the
// encode pass gives the stream of what the input holds now.
TEST(JpegKeptStream, AnyChangeOfTheInputOrTheCallCodesAfresh) {
  const uint32_t width = 40, height = 24;
  const std::vector<uint8_t> original = PackBottomUp(MakeNoise(width, height, 12, false), 24, 1);
  const size_t pitch = original.size() / height;
  struct Case {
    const char *name;
    size_t byte;  // the input byte changed, or SIZE_MAX for none
    int quality;  // of the encode pass; the size pass runs at 75
  } cases[] = {
      {"first byte read", 0, 75},
      {"a byte inside", pitch * 7 + 61, 75},
      {"last byte read", pitch * (height - 1) + 3 * width - 1, 75},
      {"other quality", SIZE_MAX, 76},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> input = original;
    ASSERT_NE(SizePass(input, width, height, 75), 0u);
    if (c.byte != SIZE_MAX) input[c.byte] ^= 0x40;
    std::vector<uint8_t> fromKept = EncodeOnly(input, width, height, c.quality);
    std::vector<uint8_t> fresh = EncodeOnly(input, width, height, c.quality);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fromKept, fresh);
    EXPECT_NE(fresh, EncodeOnly(original, width, height, 75));
  }
}

// The size pass recognises its input by a digest taken as it codes the lines
// (or after, on the reference path): on every path, for every layout and
// sampling, the encode pass of the same input finds the stream, and one
// changed byte codes afresh.
TEST(JpegKeptStream, EveryPathFindsTheStreamItsSizePassKept) {
  struct Layout {
    int bitCount;
    uint8_t sampling;
  } layouts[] = {{24, 0}, {24, 2}, {32, 1}, {8, 0}, {16, 2}};
  const uint32_t width = 37, height = 21;  // a padded last block column and row
  for (JpegPath path : {JPEG_PATH_REFERENCE, JPEG_PATH_PORTABLE, JPEG_PATH_SSE2, JPEG_PATH_AVX2, JPEG_PATH_AUTO}) {
    if (!Jpeg_PathAvailable(path)) continue;
    ASSERT_TRUE(Jpeg_ForcePath(path));
    for (const Layout &l : layouts) {
      SCOPED_TRACE(testing::Message() << "path " << path << ", " << l.bitCount << " bits, sampling " << int(l.sampling));
      std::vector<uint8_t> input = PackBottomUp(MakeNoise(width, height, 31, l.bitCount == 8), l.bitCount, 1);
      EncodeResult fresh = EncodeTwoPass(input, width, height, l.bitCount, 75, l.sampling, 1);
      ASSERT_FALSE(fresh.stream.empty());
      JpegEncodeParams params = MakeParams(input, width, height, l.bitCount, 75, l.sampling, 1);
      ASSERT_EQ(Jpeg_EncodeStart(&params, JPEG_MODE_SIZE), JPEG_OK);
      std::vector<uint8_t> out(params.cbOutput);
      uint64_t cb = 0;
      ASSERT_TRUE(Jpeg_TakeKeptStream(&params, out.data(), out.size(), &cb));
      EXPECT_EQ(out, fresh.stream);

      // A byte of the middle line changed after the size pass.
      ASSERT_EQ(Jpeg_EncodeStart(&params, JPEG_MODE_SIZE), JPEG_OK);
      input[input.size() / 2] ^= 0x10;
      EXPECT_FALSE(Jpeg_TakeKeptStream(&params, out.data(), out.size(), &cb));
    }
  }
  Jpeg_ForcePath(JPEG_PATH_AUTO);
}

// One bit flipped anywhere in the bytes the encoder reads, two different
// lines exchanged, or two different words of a line exchanged, after the size
// pass: the kept stream is never taken for the input as it is now. A byte of
// a line's padding, which the encoder never reads, changes nothing. On every
// path, as each takes the digest its own way.
TEST(JpegKeptStream, NoChangeOfAByteTheEncoderReadsIsTakenForTheOldInput) {
  const uint32_t width = 29, height = 5;  // lines of 87 bytes, a pitch of 88
  const size_t cbLine = 3 * width, pitch = 88;
  std::vector<uint8_t> input = PackBottomUp(MakeNoise(width, height, 41, false), 24, 1);
  ASSERT_EQ(input.size(), pitch * height);
  JpegEncodeParams params = MakeParams(input, width, height, 24, 75, 0, 1);
  // Takes the stream for the input as changed by change(), which is undone
  // after; whether it was found.
  auto takenAfter = [&](auto change) {
    EXPECT_EQ(Jpeg_EncodeStart(&params, JPEG_MODE_SIZE), JPEG_OK);
    std::vector<uint8_t> out(params.cbOutput);
    uint64_t cb = 0;
    change();
    const bool fTaken = Jpeg_TakeKeptStream(&params, out.data(), out.size(), &cb);
    change();
    return fTaken;
  };
  auto swapBytes = [&](size_t a, size_t b, size_t n) {
    return [&input, a, b, n] { std::swap_ranges(input.begin() + a, input.begin() + a + n, input.begin() + b); };
  };
  for (JpegPath path : {JPEG_PATH_REFERENCE, JPEG_PATH_PORTABLE, JPEG_PATH_SSE2, JPEG_PATH_AVX2, JPEG_PATH_AUTO}) {
    if (!Jpeg_PathAvailable(path)) continue;
    ASSERT_TRUE(Jpeg_ForcePath(path));
    SCOPED_TRACE(testing::Message() << "path " << path);
    const std::vector<uint8_t> original = input;
    EXPECT_TRUE(takenAfter([] {}));
    for (size_t i = 0; i < input.size(); ++i) {
      for (uint8_t bBit : {0x01, 0x80}) {
        SCOPED_TRACE(testing::Message() << "byte " << i << ", bit " << int(bBit));
        EXPECT_EQ(takenAfter([&input, i, bBit] { input[i] ^= bBit; }), i % pitch >= cbLine);
      }
    }
    EXPECT_FALSE(takenAfter(swapBytes(0, 3 * pitch, cbLine))) << "lines exchanged";
    EXPECT_FALSE(takenAfter(swapBytes(pitch + 8, pitch + 72, 8))) << "words of a line exchanged";
    EXPECT_FALSE(takenAfter(swapBytes(2 * pitch, 2 * pitch + 64, 8))) << "the first word and one of the last piece";
    EXPECT_EQ(input, original);
  }
  Jpeg_ForcePath(JPEG_PATH_AUTO);
}

// Lines taken several at a time (in the vector unit where the processor has
// one for it) give the digest of the same lines taken one by one in plain
// code: whole stripes, a last piece, a single line, line counts on either
// side of a group, and groups of both sizes in one call.
TEST(JpegKeptStream, LinesTakenTogetherGiveTheDigestOfLinesTakenOneByOne) {
  struct Case {
    size_t cbLine;
    uint64_t nLines;
  } const cases[] = {{1, 4}, {63, 5}, {64, 4}, {65, 9}, {200, 3}, {256, 8}, {14880, 7}, {130, 13}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cbLine << " bytes x " << c.nLines << " lines");
    const uint64_t pitch = (c.cbLine + 3) / 4 * 4;
    std::vector<uint8_t> input = MakeNoise(static_cast<uint32_t>(pitch), static_cast<uint32_t>(c.nLines), 5, false).rgb;
    input.resize(pitch * c.nLines);
    ASSERT_TRUE(Jpeg_ForcePath(JPEG_PATH_PORTABLE));
    JpegDigest one;
    Jpeg_DigestStart(&one);
    for (uint64_t n = 0; n < c.nLines; ++n) Jpeg_DigestLine(&one, 7 + n, input.data() + pitch * n, c.cbLine);
    for (JpegPath path : {JPEG_PATH_PORTABLE, JPEG_PATH_AUTO}) {
      ASSERT_TRUE(Jpeg_ForcePath(path));
      JpegDigest together;
      Jpeg_DigestStart(&together);
      Jpeg_DigestLines(&together, 7, c.nLines, input.data(), pitch, c.cbLine);
      EXPECT_EQ(together.aqSum[0], one.aqSum[0]) << "path " << path;
      EXPECT_EQ(together.aqSum[1], one.aqSum[1]) << "path " << path;
      EXPECT_EQ(together.nTotal, one.nTotal) << "path " << path;
    }
    // A changed byte in the last line changes it.
    input[pitch * (c.nLines - 1) + c.cbLine - 1] ^= 0x40;
    JpegDigest changed;
    Jpeg_DigestStart(&changed);
    Jpeg_DigestLines(&changed, 7, c.nLines, input.data(), pitch, c.cbLine);
    EXPECT_NE(changed.aqSum[0], one.aqSum[0]);
  }
  Jpeg_ForcePath(JPEG_PATH_AUTO);
}

// A buffer shorter than the kept stream fails as coding fails; the stream is
// dropped and the next encode pass codes.
TEST(JpegKeptStream, ABufferTooSmallFailsAsCodingDoes) {
  std::vector<uint8_t> input = PackBottomUp(MakePicture(64, 16), 24, 1);
  uint32_t size = SizePass(input, 64, 16, 75);
  ASSERT_GT(size, 0u);
  JpegEncodeParams params = MakeParams(input, 64, 16, 24, 75, 0, 1);
  std::vector<uint8_t> out(size + 8, 0xCC);
  params.pOutput = out.data();
  params.cbOutput = size - 1;
  EXPECT_EQ(Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE), 0x2005);
  EXPECT_EQ(params.cbOutput, 0u);
  EXPECT_EQ(out[size - 1], 0xCC);
  uint64_t cb = 0;
  EXPECT_FALSE(Jpeg_TakeKeptStream(&params, out.data(), out.size(), &cb));
  params.cbOutput = size;
  EXPECT_EQ(Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE), 0);
  EXPECT_EQ(params.cbOutput, size);
}

// Threads coding their own pictures side by side each get their own stream.
TEST(JpegKeptStream, ConcurrentSizeAndEncodePassesGetTheirOwnStreams) {
  constexpr int kThreads = 6;
  std::vector<std::vector<uint8_t>> inputs, expected;
  for (int t = 0; t < kThreads; ++t) {
    inputs.push_back(PackBottomUp(MakeNoise(48, 16, 100 + t, false), 24, 1));
    expected.push_back(EncodeOnly(inputs.back(), 48, 16, 75));
  }
  std::vector<int> wrong(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        EncodeResult r = EncodeTwoPass(inputs[t], 48, 16, 24, 75, 0, 1);
        if (r.encodeCode != 0 || r.stream != expected[t]) ++wrong[t];
      }
    });
  }
  for (std::thread &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
