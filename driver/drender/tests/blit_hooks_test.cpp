// The bitmap hooks on a valid device record with the stand-in engine's
// objects: rectangles for raster operations without source, images for the
// others, the presentation program's background rule, host-side shrinking,
// mirrored copies, the device surface as a source, gradients clipped to
// their mesh, greyscale and print-black. Images are decoded back to pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <standin/engine.h>

#include "draw/blit_image.h"
#include "draw/clip_select.h"
#include "device_lists.h"
#include "hooks.h"
#include "xl_capture_fixture.h"
#include "xl_image_decode.h"

namespace {

using Lines = std::vector<std::string>;

class BlitHookTest : public XlCaptureTest {
 protected:
  // The record's compression code is fixed before any hook runs; BitBltNeverJpeg later replaces it
  // with 2.
  void SetUp() override {
    XlCaptureTest::SetUp();
    PrepareDrawablePage();
    PDEV *p = Dev();
    p->nImageCompression = 3;
    // The model is installed in the global state for the hooks to read. TearDown clears the
    // pointer before the unique_ptr frees the model.
    model_ = std::make_unique<DeviceModel>();
    model_->PDLTypeMajor = 3;
    g_Drender.pModel = model_.get();
    // If the load fails, the handle stays null and TearDown skips FreeLibrary.
    hJpeg_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_J.DLL").c_str());
    g_Drender.hModule = hJpeg_;
    // Resetting the cache makes the first hook write every state operator, instead of skipping
    // values the cache holds as already sent to the printer.
    Xl_ResetGraphicsStateCache(p);

    // Only DrvRealizeBrush is registered with the test engine's device, whose record is then set
    // to this fixture's PDEV.
    DRVFN rows[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PVOID>(DrvRealizeBrush)}};
    hdev_ = Standin_EngCreateDevice(rows, 1);
    ASSERT_NE(hdev_, nullptr);
    Standin_EngSetDevicePdev(hdev_, reinterpret_cast<DHPDEV>(p));
    p->hdev = hdev_;
    // device_ is a hand-built STYPE_DEVICE surface whose dhpdev is the record, so hooks given
    // Device() find the record through it. Its size is 4800 x 6800.
    device_.dhpdev = reinterpret_cast<DHPDEV>(p);
    device_.hdev = hdev_;
    device_.sizlBitmap = {4800, 6800};
    device_.iType = STYPE_DEVICE;
  }
  void TearDown() override {
    for (BRUSHOBJ *b : brushes_) Standin_EngDeleteBrush(b);
    for (CLIPOBJ *c : clips_) Standin_EngDeleteClipObj(c);
    for (SURFOBJ *pso : surfaces_) {
      // The handle is read while the surface is still locked, before EngUnlockSurface.
      HSURF h = pso->hsurf;
      EngUnlockSurface(pso);
      EngDeleteSurface(h);
    }
    // A clip path copied by the hooks is released while the record still exists.
    if (pdev_) Draw_ForgetClipPath(Dev());
    Standin_EngDeleteDevice(hdev_);
    g_Drender.pModel = nullptr;
    g_Drender.hModule = nullptr;
    if (hJpeg_) FreeLibrary(hJpeg_);
    XlCaptureTest::TearDown();
  }

  SURFOBJ *Device() { return &device_; }
  // The colour is passed for both colour arguments, and the brush is kept for TearDown.
  BRUSHOBJ *Solid(ULONG cr) {
    BRUSHOBJ *b = Standin_EngCreateSolidBrush(Device(), cr, cr);
    brushes_.push_back(b);
    return b;
  }
  CLIPOBJ *Clip(RECTL rc) {
    CLIPOBJ *c = Standin_EngCreateClipObj(&rc, 1);
    clips_.push_back(c);
    return c;
  }
  // Without BMF_TOPDOWN the bitmap is bottom-up. Locking it gives the SURFOBJ whose pvScan0 and
  // lDelta the tests read.
  SURFOBJ *Bitmap(ULONG iFormat, LONG cx, LONG cy, bool bTopDown) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, iFormat, bTopDown ? BMF_TOPDOWN : 0, nullptr);
    SURFOBJ *pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    EXPECT_NE(pso, nullptr);
    surfaces_.push_back(pso);
    return pso;
  }
  static uint8_t *Row(SURFOBJ *pso, LONG y) { return static_cast<uint8_t *>(pso->pvScan0) + y * pso->lDelta; }
  // A 24-bit bitmap whose pixel (x, y) is (x * 7, y * 11, x + y).
  SURFOBJ *Picture(LONG cx, LONG cy, bool bTopDown = true) {
    SURFOBJ *pso = Bitmap(BMF_24BPP, cx, cy, bTopDown);
    for (LONG y = 0; y < cy; ++y)
      for (LONG x = 0; x < cx; ++x) {
        uint8_t *p = Row(pso, y) + 3 * x;
        // Bytes are stored in memory order. For example, pixel (3, 2) holds 21, 22, 5, and x * 7
        // wraps past 255 from x = 37 on.
        p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 11), p[2] = uint8_t(x + y);
      }
    return pso;
  }
  // The three stored bytes of pixel (x, y), for comparing with decoded image rows.
  static Bytes Pixel(SURFOBJ *pso, LONG x, LONG y) { return Bytes(Row(pso, y) + 3 * x, Row(pso, y) + 3 * x + 3); }

  // Listing and Image each take the captured output, so each call sees only what was written since
  // the previous take.
  Lines Listing() { return TakeListing(); }
  StreamImage Image() {
    StreamImage img = DecodeImage(Take());
    EXPECT_TRUE(img.ok) << img.error;
    return img;
  }

  // Only the target, source, clip, destination rectangle, source point, brush and ROP are filled.
  // The mask, translation, mask point and brush origin stay null.
  BOOL BitBlt(SURFOBJ *psoSrc, RECTL rcl, ROP4 rop4, BRUSHOBJ *pbo = nullptr, POINTL ptlSrc = {0, 0},
              CLIPOBJ *pco = nullptr) {
    return DrvBitBlt(Device(), psoSrc, nullptr, pco, nullptr, &rcl, &ptlSrc, nullptr, pbo, nullptr, rop4);
  }
  // COLORONCOLOR, with no mask, clip, translation, colour adjustment, halftone origin or mask
  // point.
  BOOL StretchBlt(SURFOBJ *psoSrc, RECTL rclDest, RECTL rclSrc) {
    return DrvStretchBlt(Device(), psoSrc, nullptr, nullptr, nullptr, nullptr, nullptr, &rclDest, &rclSrc, nullptr,
                         COLORONCOLOR);
  }

  std::unique_ptr<DeviceModel> model_;
  HMODULE hJpeg_ = nullptr;
  HDEV hdev_ = nullptr;
  SURFOBJ device_ = {};
  std::vector<BRUSHOBJ *> brushes_;
  std::vector<CLIPOBJ *> clips_;
  std::vector<SURFOBJ *> surfaces_;
};

// rfind(prefix, 0) == 0 is a starts-with test: it only checks for a match at position 0.
bool Has(const Lines &lines, const std::string &prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
}
size_t Count(const Lines &lines, const std::string &prefix) {
  return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

// The 16 ROP3 codes that do not read the source fill the rectangle; the
// other 240 send the source as an image.
TEST_F(BlitHookTest, BitBltRectangleOrImageByRop) {
  // The ROP3 codes whose result is the same for source 0 and source 1, 16 in all.
  const std::vector<int> noSource = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                     0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  SURFOBJ *pso = Picture(4, 2);
  BRUSHOBJ *pbo = Solid(0x336699);
  // The page already counts as touched, so no call here is taken as the page's first drawing call.
  Dev()->dwPageMarks = 1;
  for (int rop3 = 0; rop3 < 256; ++rop3) {
    // In ROP4 0xAA00 | rop3, the high byte is the background ROP and the low byte is the
    // foreground ROP3 under test.
    ASSERT_TRUE(BitBlt(pso, {10, 20, 14, 22}, ROP4(0xAA00 | rop3), pbo));
    const Lines lines = Listing();
    const bool bRect = std::find(noSource.begin(), noSource.end(), rop3) != noSource.end();
    EXPECT_EQ(Has(lines, "Rectangle "), bRect) << rop3;
    EXPECT_EQ(Has(lines, "BeginImage"), !bRect) << rop3;
  }
  // The rectangle's box and the ROP.
  Xl_ResetGraphicsStateCache(Dev());
  ASSERT_TRUE(BitBlt(pso, {10, 20, 30, 40}, 0x5A5A, pbo));
  const Lines lines = Listing();
  // Only the ROP3 byte of 0x5A5A, 90, is sent.
  EXPECT_TRUE(Has(lines, "SetROP ROP3=ubyte{90}")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "Rectangle BoundingBox=sint16_box{10,20,30,40}")) << ::testing::PrintToString(lines);
}

// The presentation program's white background, painted as the page's first
// drawing call, prints nothing in versions before 12.
TEST_F(BlitHookTest, PresentationBackgroundIsDropped) {
  // bPPTRmvWhiteBkg turns the rule on. The copied name includes its terminating zero.
  Record().bPPTRmvWhiteBkg = 1;
  const char16_t app[] = u"powerpnt.exe";
  memcpy(Record().szAppName, app, sizeof(app));
  BRUSHOBJ *white = Solid(0xFFFFFF), *black = Solid(0), *grey = Solid(0x808080);
  // Dropped cases need version 11 and an untouched page with a rectangle that prints white: a
  // white brush with 0xF0F0, a black brush inverted by 0x0F0F, or 0xFFFF with any brush. A grey
  // copy, an inverted white brush, version 12 or a touched page all print.
  struct Case {
    int32_t version;
    DWORD marks;
    BRUSHOBJ *pbo;
    ROP4 rop;
    bool bDropped;
  } cases[] = {
      {11, 0, white, 0xF0F0, true},   {11, 1, white, 0xF0F0, false}, {12, 0, white, 0xF0F0, false},
      {11, 0, black, 0x0F0F, true},   {11, 0, grey, 0xF0F0, false},  {11, 0, grey, 0xFFFF, true},
      {11, 0, white, 0x0F0F, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " rop " + std::to_string(c.rop));
    Record().nAppVersion = c.version;
    Dev()->dwPageMarks = c.marks;
    Xl_ResetGraphicsStateCache(Dev());
    // A full-page rectangle with no source bitmap.
    EXPECT_TRUE(BitBlt(nullptr, {0, 0, 4960, 7016}, c.rop, c.pbo));
    // Even a dropped call marks the page, so only a page's first call can be dropped.
    EXPECT_EQ(Dev()->dwPageMarks, 1u);
    EXPECT_EQ(Has(Listing(), "Rectangle "), !c.bDropped);
  }
  // Another program paints its background.
  const char16_t other[] = u"POWERPNT.EXX";
  memcpy(Record().szAppName, other, sizeof(other));
  Record().nAppVersion = 11;
  Dev()->dwPageMarks = 0;
  EXPECT_TRUE(BitBlt(nullptr, {0, 0, 10, 10}, 0xF0F0, white));
  EXPECT_TRUE(Has(Listing(), "Rectangle "));
}

TEST_F(BlitHookTest, HooksSkipAndRefuse) {
  SURFOBJ *pso = Picture(4, 2);
  // With output suppressed, both hooks return TRUE; the empty Take below covers every call up to
  // it.
  Dev()->bOutputSuppressed = 1;
  EXPECT_TRUE(BitBlt(pso, {0, 0, 4, 2}, 0xCCCC));
  EXPECT_TRUE(StretchBlt(pso, {0, 0, 8, 4}, {0, 0, 4, 2}));
  Dev()->bOutputSuppressed = 0;
  // A band without PDEV_BAND_DRAWN also lets BitBlt and DrvCopyBits succeed without output. The
  // flag is restored before the check.
  Dev()->Bands[0].dwFlags = 0;
  EXPECT_TRUE(BitBlt(pso, {0, 0, 4, 2}, 0xCCCC));
  RECTL rcl{0, 0, 4, 2};
  POINTL ptl{0, 0};
  EXPECT_TRUE(DrvCopyBits(Device(), pso, nullptr, nullptr, &rcl, &ptl));
  Dev()->Bands[0].dwFlags = PDEV_BAND_DRAWN;
  EXPECT_TRUE(Take().empty());
  // Clearing bit 16 of dwDrawSwitch makes BitBlt return FALSE and write nothing.
  Dev()->dwDrawSwitch &= ~0x10000u;
  EXPECT_FALSE(BitBlt(pso, {0, 0, 4, 2}, 0xCCCC));
  EXPECT_TRUE(Take().empty());
  // A failing record goes to the engine: here it draws on a bitmap.
  SURFOBJ *target = Bitmap(BMF_24BPP, 4, 2, true);
  EXPECT_TRUE(DrvBitBlt(target, pso, nullptr, nullptr, nullptr, &rcl, &ptl, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(Pixel(target, 3, 1), Pixel(pso, 3, 1));
  EXPECT_TRUE(Take().empty());
}

// Block transfers never use JPEG; the stretched image of the same bitmap does.
TEST_F(BlitHookTest, BitBltNeverJpeg) {
  // Compression code 2 with quality 90 is set. The block transfer of this 1280 x 16 bottom-up
  // bitmap still uses delta-row, while its stretched copy uses JPEG.
  Dev()->nImageCompression = 2;
  Dev()->nJpegSampling = 0;
  Dev()->nJpegQuality = 90;
  SURFOBJ *pso = Picture(1280, 16, false);
  ASSERT_TRUE(BitBlt(pso, {0, 0, 1280, 16}, 0xCCCC));
  StreamImage img = Image();
  EXPECT_EQ(Modes(img), std::vector<int>{XL_COMPRESS_DELTA_ROW});
  ASSERT_TRUE(StretchBlt(pso, {0, 0, 1280, 16}, {0, 0, 1280, 16}));
  img = Image();
  EXPECT_EQ(Modes(img), std::vector<int>{XL_COMPRESS_JPEG});
}

// Shrinking is done on the host; enlarging is left to the printer.
TEST_F(BlitHookTest, StretchShrinksOnTheHostOnly) {
  SURFOBJ *pso = Picture(100, 100);
  // Shrinking 100 x 100 to 50 x 50 halves each axis. Each destination pixel x takes source pixel
  // 2x + 1, the one under its centre, so x = 23 reads source 47.
  ASSERT_TRUE(StretchBlt(pso, {10, 10, 60, 60}, {0, 0, 100, 100}));
  StreamImage img = Image();
  EXPECT_EQ(img.width, 50);
  EXPECT_EQ(img.height, 50);
  EXPECT_EQ(img.destCx, 50);
  for (LONG y : {0, 17, 49})
    for (LONG x : {0, 23, 49}) {
      const Bytes got(img.rows[y].begin() + 3 * x, img.rows[y].begin() + 3 * x + 3);
      EXPECT_EQ(got, Pixel(pso, 2 * x + 1, 2 * y + 1)) << x << "," << y;  // the pixel under the centre
    }
  // Enlarging to 200 x 200 sends the unscaled 100 x 100 rows with a 200 x 200 destination size.
  ASSERT_TRUE(StretchBlt(pso, {10, 10, 210, 210}, {0, 0, 100, 100}));
  img = Image();
  EXPECT_EQ(img.width, 100);
  EXPECT_EQ(img.destCx, 200);
  EXPECT_EQ(img.destCy, 200);
  // Rows 0, 33, 66 and 99 are compared whole: 300 bytes, 100 pixels of three.
  for (LONG y = 0; y < 100; y += 33) EXPECT_EQ(img.rows[y], Bytes(Row(pso, y), Row(pso, y) + 300));
}

// A reversed destination draws the same part of the picture mirrored.
TEST_F(BlitHookTest, StretchMirrorsReversedDestinations) {
  SURFOBJ *pso = Picture(9, 6);
  struct Case {
    RECTL dest, src;
    bool bMirrorX, bMirrorY;
  } cases[] = {
      {{40, 10, 20, 16}, {0, 0, 9, 6}, true, false},  {{20, 16, 29, 10}, {0, 0, 9, 6}, false, true},
      {{29, 16, 20, 10}, {0, 0, 9, 6}, true, true},   {{40, 10, 36, 12}, {2, 1, 6, 3}, true, false},
      {{40, 12, 44, 10}, {2, 1, 6, 3}, false, true},
  };
  // A right below left mirrors x, and a bottom below top mirrors y. The image always keeps the
  // source part's size, even where the destination is larger.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.dest.left) + "," + std::to_string(c.dest.top));
    Xl_ResetGraphicsStateCache(Dev());
    ASSERT_TRUE(StretchBlt(pso, c.dest, c.src));
    StreamImage img = Image();
    const LONG cx = c.src.right - c.src.left, cy = c.src.bottom - c.src.top;
    ASSERT_EQ(img.width, cx);
    ASSERT_EQ(img.height, cy);
    // The cursor is the smaller coordinate on each axis, so for 40..20 the image starts at x = 20.
    EXPECT_EQ(img.cursorX, std::min(c.dest.left, c.dest.right));
    EXPECT_EQ(img.cursorY, std::min(c.dest.top, c.dest.bottom));
    for (LONG y = 0; y < cy; ++y)
      for (LONG x = 0; x < cx; ++x) {
        // A mirrored axis reads the source from its far end. With cx 9, image column 0 holds
        // source column 8; with the part 2..6, it holds column 5.
        const LONG xs = c.src.left + (c.bMirrorX ? cx - 1 - x : x), ys = c.src.top + (c.bMirrorY ? cy - 1 - y : y);
        EXPECT_EQ(Bytes(img.rows[y].begin() + 3 * x, img.rows[y].begin() + 3 * x + 3), Pixel(pso, xs, ys))
            << x << "," << y;
      }
  }
}

// DrvStretchBltROP: the call's ROP and brush; with a mask the engine renders
// source, mask and ROP into a bitmap of the destination's size first.
TEST_F(BlitHookTest, StretchBltRopWithAndWithoutMask) {
  SURFOBJ *pso = Picture(8, 4);
  // The destination runs from 58 back to 50, so the 8 x 4 picture is mirrored in x, and row 1
  // starts with source pixel (7, 1).
  RECTL dest{58, 60, 50, 64};  // mirrored
  RECTL src{0, 0, 8, 4};
  ASSERT_TRUE(DrvStretchBltROP(Device(), pso, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                               COLORONCOLOR, nullptr, 0x6666));
  const Bytes bytes = Take();
  std::vector<XlDecOp> ops;
  std::string error;
  ASSERT_TRUE(XlDecode(bytes, &ops, &error)) << error;
  EXPECT_TRUE(Has(XlListingLines(ops), "SetROP ROP3=ubyte{102}"));
  StreamImage img = DecodeImage(bytes);
  ASSERT_TRUE(img.ok) << img.error;
  EXPECT_EQ(Bytes(img.rows[1].begin(), img.rows[1].begin() + 3), Pixel(pso, 7, 1));

  SURFOBJ *mask = Bitmap(BMF_1BPP, 8, 4, true);
  // Each mask row is 0xF0: the left four pixels have mask bit 1 and the right four have 0.
  for (LONG y = 0; y < 4; ++y) Row(mask, y)[0] = 0xF0;
  RECTL ordered{50, 60, 58, 64};
  POINTL ptlMask{0, 0};
  Xl_ResetGraphicsStateCache(Dev());
  // The foreground ROP 0xCC applies where the mask bit is set and the background 0xAA elsewhere.
  // The engine renders this into an 8 x 4 bitmap, in which masked-out pixels read as black.
  ASSERT_TRUE(DrvStretchBltROP(Device(), pso, mask, nullptr, nullptr, nullptr, nullptr, &ordered, &src, &ptlMask,
                               COLORONCOLOR, nullptr, 0xAACC));
  img = Image();
  ASSERT_EQ(img.width, 8);
  ASSERT_EQ(img.height, 4);
  EXPECT_EQ(img.cursorX, 50);
  EXPECT_EQ(img.cursorY, 60);
  for (LONG y = 0; y < 4; ++y) {
    // Column 1 (bytes 3..5) is masked in and holds the source. Column 6 (bytes 18..20) is masked
    // out and is black.
    EXPECT_EQ(Bytes(img.rows[y].begin() + 3, img.rows[y].begin() + 6), Pixel(pso, 1, y));
    EXPECT_EQ(Bytes(img.rows[y].begin() + 18, img.rows[y].begin() + 21), (Bytes{0, 0, 0}));
  }
}

TEST_F(BlitHookTest, MirrorBitmapCopies) {
  // Pixels of 1, 4, 8 and 24 bits, read back from a bottom-up copy.
  auto get = [](const BYTE *row, ULONG bits, LONG x) -> uint32_t {
    // Sub-byte pixels are packed from the high bit. For 4 bits, x = 3 is the low nibble of byte 1.
    if (bits == 24) return uint32_t(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    if (bits == 8) return row[x];
    const ULONG per = 8 / bits;
    return (row[x / LONG(per)] >> (8 - bits * (ULONG(x) % per + 1))) & ((1u << bits) - 1);
  };
  struct Case {
    ULONG iFormat, bits;
  } formats[] = {{BMF_1BPP, 1}, {BMF_4BPP, 4}, {BMF_8BPP, 8}, {BMF_24BPP, 24}};
  for (const Case &f : formats) {
    const LONG cx = 13, cy = 5;
    SURFOBJ *pso = Bitmap(f.iFormat, cx, cy, true);
    for (LONG y = 0; y < cy; ++y)
      for (LONG i = 0; i < pso->lDelta; ++i) Row(pso, y)[i] = uint8_t(i * 37 + y * 101 + 5);
    // Flag bit 1 mirrors rows, bit 2 mirrors columns, and 3 does both.
    for (ULONG flags : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::to_string(f.bits) + " bits, flags " + std::to_string(flags));
      // pad starts at 99 so that the write is seen. It must become the unused bits of a row,
      // lDelta * 8 - cx * bits, for example 19 for 13 one-bit pixels in a 4-byte row.
      ULONG pad = 99;
      BYTE *copy = Draw_MirrorBitmap(static_cast<BYTE *>(pso->pvScan0), cx, cy, f.iFormat, pso->lDelta, flags, &pad);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(pad, ULONG(pso->lDelta * 8 - cx * LONG(f.bits)));
      for (LONG y = 0; y < cy; ++y) {
        // The copy is bottom-up: image row y sits at block row cy - 1 - y.
        const BYTE *row = copy + size_t(cy - 1 - y) * pso->lDelta;  // bottom-up
        const LONG ys = (flags & 1) ? cy - 1 - y : y;
        for (LONG x = 0; x < cx; ++x) {
          const LONG xs = (flags & 2) ? cx - 1 - x : x;
          EXPECT_EQ(get(row, f.bits, x), get(Row(pso, ys), f.bits, xs)) << x << "," << y;
        }
      }
      // The caller owns the copy and frees it with GlobalFree.
      GlobalFree(copy);
    }
    // No mirror flags, or a 1-byte stride too short for these rows, gives null.
    EXPECT_EQ(Draw_MirrorBitmap(static_cast<BYTE *>(pso->pvScan0), cx, cy, f.iFormat, pso->lDelta, 0, nullptr),
              nullptr);
    EXPECT_EQ(Draw_MirrorBitmap(static_cast<BYTE *>(pso->pvScan0), cx, cy, f.iFormat, 1, 1, nullptr), nullptr);
  }
  BYTE dummy[4] = {};
  // An RLE format gives null.
  EXPECT_EQ(Draw_MirrorBitmap(dummy, 1, 1, BMF_8RLE, 4, 1, nullptr), nullptr);
}

TEST_F(BlitHookTest, CopyBits) {
  // From the device itself: the destination is erased and nothing is sent.
  SURFOBJ deviceSource = device_;
  RECTL rcl{0, 0, 50, 50};
  POINTL ptl{0, 0};
  // A copy of device_ acts as a device source: the call succeeds and nothing is written.
  EXPECT_TRUE(DrvCopyBits(Device(), &deviceSource, nullptr, nullptr, &rcl, &ptl));
  EXPECT_TRUE(Take().empty());
  // Into a bitmap: not this driver's business.
  SURFOBJ *pso = Picture(10, 8);
  SURFOBJ *target = Bitmap(BMF_24BPP, 10, 8, true);
  // With a bitmap as the destination, DrvCopyBits returns FALSE.
  EXPECT_FALSE(DrvCopyBits(target, pso, nullptr, nullptr, &rcl, &ptl));
  // The whole source when the areas agree, else the destination's size.
  RECTL same{100, 100, 108, 110};  // 8 x 10 covers 80 pixels as 10 x 8 does
  // The 8 x 10 destination has the same 80 pixels as the 10 x 8 source, so the whole source is
  // sent at its own shape.
  EXPECT_TRUE(DrvCopyBits(Device(), pso, nullptr, nullptr, &same, &ptl));
  StreamImage img = Image();
  EXPECT_EQ(img.width, 10);
  EXPECT_EQ(img.height, 8);
  RECTL part{100, 100, 104, 103};
  POINTL from{3, 2};
  // Otherwise, the part taken starts at the source point and has the destination's size: 4 x 3
  // from (3, 2), so image row 2, column 0 is source pixel (3, 4).
  EXPECT_TRUE(DrvCopyBits(Device(), pso, nullptr, nullptr, &part, &from));
  img = Image();
  ASSERT_EQ(img.width, 4);
  ASSERT_EQ(img.height, 3);
  EXPECT_EQ(Bytes(img.rows[2].begin(), img.rows[2].begin() + 3), Pixel(pso, 3, 4));
  // A null destination rectangle succeeds with nothing written.
  EXPECT_TRUE(DrvCopyBits(Device(), pso, nullptr, nullptr, nullptr, &from));
  EXPECT_TRUE(Take().empty());
}

// The gradient is rendered by the engine and clipped to its mesh; the next
// drawing selects its own clip again.
TEST_F(BlitHookTest, GradientTrianglesClipTheImage) {
  // Four red vertices at the corners of 100..140 x 100..120, split into two triangles that share
  // the 0-2 diagonal.
  TRIVERTEX v[4] = {{100, 100, 0xFF00, 0, 0, 0},
                    {140, 100, 0xFF00, 0, 0, 0},
                    {140, 120, 0xFF00, 0, 0, 0},
                    {100, 120, 0xFF00, 0, 0, 0}};
  GRADIENT_TRIANGLE tri[2] = {{0, 1, 2}, {0, 2, 3}};
  RECTL ext{100, 100, 140, 120};
  POINTL dither{0, 0};
  CLIPOBJ *pco = Clip({0, 0, 4000, 4000});
  SURFOBJ *pso = Picture(4, 4);
  // The first BitBlt sends this clip, and its output is discarded, so only the gradient's bytes
  // are checked.
  ASSERT_TRUE(BitBlt(pso, {0, 0, 4, 4}, 0xCCCC, nullptr, {0, 0}, pco));
  Take();
  ASSERT_TRUE(DrvGradientFill(Device(), pco, nullptr, v, 4, tri, 2, &ext, &dither, GRADIENT_FILL_TRIANGLE));
  const Bytes bytes = Take();
  std::vector<XlDecOp> ops;
  std::string error;
  ASSERT_TRUE(XlDecode(bytes, &ops, &error)) << error;
  const Lines lines = XlListingLines(ops);
  // The whole mesh is one path: two closed subpaths with one LinePath each.
  ASSERT_EQ(Count(lines, "NewPath"), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(Count(lines, "CloseSubPath"), 2u);
  EXPECT_EQ(Count(lines, "LinePath"), 2u);
  EXPECT_TRUE(Has(lines, "SetCursor Point=sint16_xy{100,100}"));
  EXPECT_TRUE(Has(lines, "SetClipReplace"));
  std::vector<std::string> names;
  for (const auto &op : ops) names.push_back(op.Name());
  const auto newPath = std::find(names.begin(), names.end(), "NewPath");
  const auto replace = std::find(names.begin(), names.end(), "SetClipReplace");
  const auto image = std::find(names.begin(), names.end(), "BeginImage");
  // The path must be built and made the clip before the image it clips.
  EXPECT_TRUE(newPath < replace && replace < image);
  StreamImage img = DecodeImage(bytes);
  ASSERT_TRUE(img.ok) << img.error;
  // The image covers the 40 x 20 extent, and pixel 30 of row 10 lies inside the mesh, which reads
  // as FF 00 00.
  EXPECT_EQ(img.width, 40);
  EXPECT_EQ(img.height, 20);
  EXPECT_EQ(Bytes(img.rows[10].begin() + 3 * 30, img.rows[10].begin() + 3 * 31), (Bytes{0xFF, 0, 0}));

  // The same clip object is sent again by the next drawing.
  ASSERT_TRUE(BitBlt(pso, {0, 0, 4, 4}, 0xCCCC, nullptr, {0, 0}, pco));
  EXPECT_TRUE(Has(Listing(), "SetClipRectangle"));
  ASSERT_TRUE(BitBlt(pso, {0, 0, 4, 4}, 0xCCCC, nullptr, {0, 0}, pco));
  EXPECT_FALSE(Has(Listing(), "SetClipRectangle"));

  // Rectangles of the mesh.
  GRADIENT_RECT rects[2] = {{0, 2}, {3, 1}};
  ASSERT_TRUE(DrvGradientFill(Device(), pco, nullptr, v, 4, rects, 2, &ext, &dither, GRADIENT_FILL_RECT_H));
  const Lines rectLines = Listing();
  EXPECT_EQ(Count(rectLines, "RectanglePath"), 2u) << ::testing::PrintToString(rectLines);
  EXPECT_TRUE(Has(rectLines, "SetClipReplace"));
}

// Greyscale: direct sources go as grey levels, print-black as 0 and 255.
TEST_F(BlitHookTest, GreyscaleAndPrintBlack) {
  // Colour mode 1 makes both hooks send one grey byte per pixel.
  Record().nColorMode = 1;
  SURFOBJ *pso = Picture(16, 4);
  for (int bPrintBlack : {0, 1}) {
    // Both print-black fields are set together on each pass.
    Record().bPrintBlack = uint8_t(bPrintBlack);
    Record().nPrintBlack = uint8_t(bPrintBlack);
    for (int hook = 0; hook < 2; ++hook) {
      Xl_ResetGraphicsStateCache(Dev());
      if (hook == 0) {
        ASSERT_TRUE(BitBlt(pso, {0, 0, 16, 4}, 0xCCCC));
      } else {
        ASSERT_TRUE(StretchBlt(pso, {0, 0, 16, 4}, {0, 0, 16, 4}));
      }
      StreamImage img = Image();
      ASSERT_EQ(img.rows.size(), 4u);
      ASSERT_EQ(img.rows[0].size(), 16u);  // one byte a pixel
      for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 16; ++x) {
          const Bytes p = Pixel(pso, x, y);
          // Grey weights bytes p[0], p[1], p[2] by 30, 59, 11 and divides by 100 as an integer.
          // Pixel (3, 2), with bytes 21, 22, 5, gives (630 + 1298 + 55) / 100 = 19. With
          // print-black, only 255 stays and every other level becomes 0.
          const uint8_t grey = uint8_t((30 * p[0] + 59 * p[1] + 11 * p[2]) / 100);
          EXPECT_EQ(img.rows[y][x], bPrintBlack ? (grey == 255 ? 255 : 0) : grey) << x << "," << y;
        }
    }
  }
}

}  // namespace
