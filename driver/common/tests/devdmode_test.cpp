// The printer-wide settings block: reset values, the split into two stored
// parts and the join that takes them only as a pair, the stored default
// device-option block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devdmode.h"

namespace {

// Copies cb bytes from p into a vector, so two memory regions compare with EXPECT_EQ and a
// mismatch is printed byte by byte.
std::vector<BYTE> Bytes(const void *p, size_t cb) {
  const BYTE *b = static_cast<const BYTE *>(p);
  return std::vector<BYTE>(b, b + cb);
}

// A block whose every byte differs from its neighbours.
DevDMode Patterned() {
  DevDMode d;
  BYTE *p = reinterpret_cast<BYTE *>(&d);
  // Byte i becomes (i * 7 + 3) mod 256, e.g. 3, 10, 17 for i = 0, 1, 2; because 7 is odd, any 256
  // consecutive bytes are all different, so a field that is left unwritten, moved or cleared shows
  // up in a byte comparison.
  for (size_t i = 0; i < sizeof(d); ++i) p[i] = static_cast<BYTE>(i * 7 + 3);
  return d;
}

// The block a library starts with is the one the reset writes.
TEST(DevDModeReset, TheDefaultOptionsAtLoadAreTheResetOnes) {
  // Saves the block the library loaded with, then fills the global with 0xA5 so the reset must
  // write every byte for the two to match; that match also returns the global to its loaded value
  // for the tests that follow.
  const DevOption loaded = g_DefaultDevOption;
  memset(&g_DefaultDevOption, 0xA5, sizeof g_DefaultDevOption);
  Dom_InitDefaultDevOption();
  EXPECT_EQ(Bytes(&loaded, sizeof(DevOption)), Bytes(&g_DefaultDevOption, sizeof(DevOption)));
  // One field is checked by value, so the test fails when the loaded and reset blocks are equal
  // but both wrong.
  EXPECT_EQ(g_DefaultDevOption.TrayMedia[0].nMediaType, 256);
}

TEST(DevDModeReset, WritesTheHalftoneDefaultsInOrder) {
  const int32_t expected[DEVDMODE_HTINFO_COUNT] = {
      2,    7,    0,    6810, 3050, 0,     2260,  6550,  0,     1810, 500, 0,   2000, 2450, 65534, 5210, 2100,
      0,    4750, 5100, 0,    3324, 3474,  10000, 10000, 10000, 10000, 1422, 952, 787, 495,  324,   248};
  // Starting from the patterned block means each halftone value must be written by the call; a
  // stale byte would not match its expected entry.
  DevDMode d = Patterned();
  ASSERT_TRUE(Dom_SetHalftoneDefaults(&d));
  for (int i = 0; i < DEVDMODE_HTINFO_COUNT; ++i) EXPECT_EQ(d.HalftoneInfo[i], expected[i]) << "index " << i;
  // The cyan Y value is the 16-bit 0xFFFE widened without sign, not -2.
  EXPECT_EQ(d.HalftoneInfo[14], 0xFFFE);
  EXPECT_NE(d.HalftoneInfo[14], -2);
  // A null block is refused with FALSE.
  EXPECT_FALSE(Dom_SetHalftoneDefaults(nullptr));
}

TEST(DevDModeReset, ClearsAllButTheHalftoneValuesAndTheDefaultOptions) {
  // Each region that should be cleared starts patterned, so it compares equal to a zero-filled
  // vector only if the reset wrote zeros over all of it.
  DevDMode d = Patterned();
  ASSERT_TRUE(Dom_ResetDevDMode(&d));
  EXPECT_EQ(Bytes(d.HalftoneInfo, sizeof(d.HalftoneInfo)),
            Bytes(g_DevDModeHalftoneDefaults, sizeof(g_DevDModeHalftoneDefaults)));
  EXPECT_EQ(Bytes(&d.Option, sizeof(DevOption)), Bytes(&g_DefaultDevOption, sizeof(DevOption)));
  // Checked by value in case g_DefaultDevOption itself were wrong, since the comparison above
  // would still pass then.
  EXPECT_EQ(d.Option.TrayMedia[9].nSize, 9);
  EXPECT_EQ(Bytes(d.reserved, sizeof(d.reserved)), std::vector<BYTE>(sizeof(d.reserved)));
  EXPECT_EQ(Bytes(d.szHostName, sizeof(d.szHostName)), std::vector<BYTE>(sizeof(d.szHostName)));
  EXPECT_EQ(Bytes(d.szAccessNumber, sizeof(d.szAccessNumber)), std::vector<BYTE>(sizeof(d.szAccessNumber)));
  EXPECT_EQ(Bytes(&d.ColorAdjustment, sizeof(COLORADJUSTMENT)), std::vector<BYTE>(sizeof(COLORADJUSTMENT)));
  EXPECT_FALSE(Dom_ResetDevDMode(nullptr));
}

TEST(DevDModeParts, SplitAndJoinRoundTrip) {
  const DevDMode source = Patterned();
  DevDModeParts parts = {};
  ASSERT_TRUE(Dom_SplitDevDMode(&source, &parts));
  // The split copies nothing: both pointers point into the source block, part 2 right after the
  // 1024 bytes of part 1, so they are valid only while the source is.
  EXPECT_EQ(parts.pPart1, reinterpret_cast<const BYTE *>(&source));
  EXPECT_EQ(parts.cbPart1, 1024u);
  EXPECT_EQ(parts.pPart2, reinterpret_cast<const BYTE *>(&source) + 1024);
  EXPECT_EQ(parts.cbPart2, 220u);

  // The stored values are copies: join them into a cleared block.
  std::vector<BYTE> first(parts.pPart1, parts.pPart1 + parts.cbPart1);
  std::vector<BYTE> second(parts.pPart2, parts.pPart2 + parts.cbPart2);
  // Joined starts cleared, so matching the patterned source shows that the join wrote both parts
  // to the right offsets.
  DevDMode joined = {};
  ASSERT_TRUE(Dom_JoinDevDMode(&joined, first.data(), 1024, second.data(), 220));
  EXPECT_EQ(Bytes(&joined, sizeof(joined)), Bytes(&source, sizeof(source)));
  EXPECT_FALSE(Dom_SplitDevDMode(nullptr, &parts));
  EXPECT_FALSE(Dom_SplitDevDMode(&source, nullptr));
}

TEST(DevDModeParts, JoinTakesOnlyTheWholePair) {
  struct Case {
    const char *what;
    bool first, second;
    DWORD cb1, cb2;
  };
  // Each case breaks the exact pair of 1024 and 220 in one way: a size off by one or more, a
  // missing pointer, or sizes of 1000 and 244 whose sum of 1,244 is right but whose split isn't.
  const Case cases[] = {
      {"first part of 1,000 bytes", true, true, 1000, 220},
      {"second part missing", true, false, 1024, 0},
      {"first part missing", false, true, 0, 220},
      {"second part one byte short", true, true, 1024, 219},
      {"first part one byte long", true, true, 1025, 220},
      {"sizes that add up to 1,244 the other way", true, true, 1000, 244},
      {"both empty", true, true, 0, 0},
  };
  // 2048 bytes of 0xAB exceed every size tried, so no case reads past the buffer, and a partial
  // copy would leave 0xAB bytes in the block.
  const std::vector<BYTE> part(2048, 0xAB);
  for (const Case &c : cases) {
    DevDMode d = Patterned();
    const std::vector<BYTE> before = Bytes(&d, sizeof(d));
    EXPECT_FALSE(Dom_JoinDevDMode(&d, c.first ? part.data() : nullptr, c.cb1, c.second ? part.data() : nullptr, c.cb2))
        << c.what;
    // A refused join must leave every byte as it was; writing the first part before rejecting the
    // second would fail here.
    EXPECT_EQ(Bytes(&d, sizeof(d)), before) << c.what << ": the block must stay as it was";
  }
  EXPECT_FALSE(Dom_JoinDevDMode(nullptr, part.data(), 1024, part.data(), 220));
}

TEST(DefaultDevOption, StoredBlockIsTakenOnlyWithExactly968Bytes) {
  DevOption stored;
  // The stored block is 0x5A and out starts as 0x11, so the comparison tells a taken block apart
  // from an untouched one.
  memset(&stored, 0x5A, sizeof(stored));
  struct Case {
    const BYTE *data;
    DWORD cb;
    BOOL taken;
  };
  const BYTE *p = reinterpret_cast<const BYTE *>(&stored);
  const Case cases[] = {{p, 968, TRUE}, {p, 967, FALSE}, {p, 969, FALSE}, {p, 0, FALSE}, {nullptr, 968, FALSE}};
  for (const Case &c : cases) {
    DevOption out;
    memset(&out, 0x11, sizeof(out));
    EXPECT_EQ(Dom_TakeDefaultDevOption(&out, c.data, c.cb), c.taken) << c.cb;
    // A refused stored block does not leave out as it was: out is filled with the default options,
    // so it holds defined contents either way.
    const DevOption &expected = c.taken ? stored : g_DefaultDevOption;
    EXPECT_EQ(Bytes(&out, sizeof(out)), Bytes(&expected, sizeof(expected))) << c.cb;
  }
  EXPECT_FALSE(Dom_TakeDefaultDevOption(nullptr, p, 968));
}

}  // namespace
