// Image output on engine bitmaps: the compression chosen per image and per
// block, the blocks of at most 65,532 bytes, the palette, the blank-page
// mark and the JPEG hand-off. Every image written is decoded again (the
// stream by the test decoder, RLE and delta rows by the raster decoders,
// JPEG by libjpeg) and compared with the source pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/engine.h>

#include "draw/image_output.h"
#include "draw/pixel_convert.h"
#include "xl_capture_fixture.h"
#include "xl_image_decode.h"
#include "output/xl_encode.h"

namespace {

// The first cBits bits of a row, the rest of its last byte cleared.
Bytes Bits(const uint8_t *p, size_t cBits) {
  Bytes out(p, p + (cBits + 7) / 8);
  if (cBits % 8) out.back() &= uint8_t(0xFF << (8 - cBits % 8));
  return out;
}

class ImageOutputTest : public XlCaptureTest {
 protected:
  void SetUp() override {
    XlCaptureTest::SetUp();
    model_ = std::make_unique<DeviceModel>();
    SetProtocol(3, 0);
    g_Drender.pModel = model_.get();
    hJpeg_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_J.DLL").c_str());
    ASSERT_NE(hJpeg_, nullptr);
    g_Drender.hModule = hJpeg_;  // TAVLIN_J is found beside it
    SetCompression(3);
  }
  void TearDown() override {
    g_Drender.pModel = nullptr;
    g_Drender.hModule = nullptr;
    if (hJpeg_) FreeLibrary(hJpeg_);
    for (SURFOBJ *pso : surfaces_) {
      HSURF h = pso->hsurf;
      EngUnlockSurface(pso);
      EngDeleteSurface(h);
    }
    for (XLATEOBJ *pxlo : xlates_) Standin_EngDeleteXlateObj(pxlo);
    for (HPALETTE hpal : palettes_) EngDeletePalette(hpal);
    for (CLIPOBJ *pco : clips_) Standin_EngDeleteClipObj(pco);
    XlCaptureTest::TearDown();
  }

  void SetProtocol(int16_t major, int16_t minor) {
    model_->PDLTypeMajor = major;
    model_->PDLTypeMinor = minor;
  }
  void SetCompression(int code, int sampling = 0, int quality = 90) {
    Dev()->nImageCompression = code;
    Dev()->nJpegSampling = sampling;
    Dev()->nJpegQuality = quality;
  }

  SURFOBJ *Surface(ULONG iFormat, LONG cx, LONG cy, bool bTopDown) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, iFormat, bTopDown ? BMF_TOPDOWN : 0, nullptr);
    EXPECT_NE(hbm, nullptr);
    SURFOBJ *pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    EXPECT_NE(pso, nullptr);
    surfaces_.push_back(pso);
    return pso;
  }
  static uint8_t *Row(SURFOBJ *pso, LONG y) { return static_cast<uint8_t *>(pso->pvScan0) + y * pso->lDelta; }

  // A 24-bit picture whose bytes in memory are red, green, blue.
  SURFOBJ *Picture24(LONG cx, LONG cy, bool bTopDown) {
    SURFOBJ *pso = Surface(BMF_24BPP, cx, cy, bTopDown);
    RgbImage pic = MakePicture(uint32_t(cx), uint32_t(cy));
    for (LONG y = 0; y < cy; ++y) memcpy(Row(pso, y), pic.Pixel(0, uint32_t(y)), size_t(cx) * 3);
    return pso;
  }

  XLATEOBJ *Table(std::vector<ULONG> colours) {
    XLATEOBJ *pxlo = Standin_EngCreateXlateTable(colours.data(), ULONG(colours.size()));
    xlates_.push_back(pxlo);
    return pxlo;
  }
  XLATEOBJ *BgrToRgb() {
    HPALETTE src = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), dst = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    palettes_.push_back(src);
    palettes_.push_back(dst);
    XLATEOBJ *pxlo = Standin_EngCreateXlateObj(src, dst);
    xlates_.push_back(pxlo);
    return pxlo;
  }
  CLIPOBJ *Clip(RECTL rc) {
    CLIPOBJ *pco = Standin_EngCreateClipObj(&rc, 1);
    clips_.push_back(pco);
    return pco;
  }

  // Writes the region and decodes what was written.
  StreamImage Write(SURFOBJ *pso, LONG x, LONG y, LONG cx, LONG cy, XLATEOBJ *pxlo = nullptr, BOOL bNoJpeg = FALSE,
                    CLIPOBJ *pco = nullptr, int *pResult = nullptr) {
    const SIZEL sizl{cx, cy};
    const POINTL ptl{x, y};
    const RECTL rcl{100, 200, 100 + 2 * cx, 200 + 2 * cy};
    Xl_ResetGraphicsStateCache(Dev());  // every image sets its colour space
    const int nResult = Draw_WriteImage(Dev(), pco, pso, &sizl, &ptl, &rcl, pxlo, bNoJpeg, FALSE);
    if (pResult) *pResult = nResult;
    EXPECT_EQ(nResult, 1);
    StreamImage img = DecodeImage(Take());
    EXPECT_TRUE(img.ok) << img.error;
    return img;
  }

  // The rows of a region as red, green, blue bytes: 24-bit memory bytes as
  // they are, or with the first and third byte exchanged.
  static std::vector<Bytes> RgbRows(SURFOBJ *pso, LONG x, LONG y, LONG cx, LONG cy, bool bSwap) {
    std::vector<Bytes> rows;
    for (LONG r = 0; r < cy; ++r) {
      const uint8_t *p = Row(pso, y + r) + size_t(x) * 3;
      Bytes row(p, p + size_t(cx) * 3);
      if (bSwap)
        for (LONG i = 0; i < cx; ++i) std::swap(row[3 * i], row[3 * i + 2]);
      rows.push_back(row);
    }
    return rows;
  }

  static double RowsPsnr(const std::vector<Bytes> &a, const std::vector<Bytes> &b) {
    double sum = 0;
    size_t n = 0;
    for (size_t r = 0; r < a.size() && r < b.size(); ++r)
      for (size_t i = 0; i < a[r].size() && i < b[r].size(); ++i, ++n) {
        const double d = double(a[r][i]) - double(b[r][i]);
        sum += d * d;
      }
    if (n == 0) return 0;
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
  }

  std::unique_ptr<DeviceModel> model_;
  HMODULE hJpeg_ = nullptr;
  std::vector<SURFOBJ *> surfaces_;
  std::vector<XLATEOBJ *> xlates_;
  std::vector<HPALETTE> palettes_;
  std::vector<CLIPOBJ *> clips_;
};


// JPEG needs 1,280 pixels and rows that run bottom-up; narrower or top-down
// direct images go with delta row (run-length on a printer of class 2.0).
TEST_F(ImageOutputTest, JpegFromWidth1280ForBottomUpRows) {
  SetCompression(2, 0, 90);
  struct Case {
    LONG cx;
    bool bTopDown;
    int16_t major;
    int mode;
  } cases[] = {
      {1279, false, 3, XL_COMPRESS_DELTA_ROW},
      {1279, false, 2, XL_COMPRESS_RLE},
      {1280, false, 3, XL_COMPRESS_JPEG},
      {1280, true, 3, XL_COMPRESS_DELTA_ROW},
      {1280, true, 2, XL_COMPRESS_RLE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + (c.bTopDown ? " top-down" : " bottom-up") + ", class " +
                 std::to_string(c.major));
    SetProtocol(c.major, 0);
    SURFOBJ *pso = Picture24(c.cx, 16, c.bTopDown);
    StreamImage img = Write(pso, 0, 0, c.cx, 16);
    ASSERT_FALSE(img.blocks.empty());
    for (int m : Modes(img)) {  // run-length rows that would grow go raw
      EXPECT_TRUE(m == c.mode || (c.mode == XL_COMPRESS_RLE && m == XL_COMPRESS_NONE)) << m;
    }
    EXPECT_EQ(img.colorMapping, XL_COLOR_MAPPING_DIRECT);
    EXPECT_EQ(img.colorDepth, XL_DEPTH_8BIT);
    EXPECT_EQ(img.width, c.cx);
    EXPECT_EQ(img.destCx, 2 * c.cx);
    const auto source = RgbRows(pso, 0, 0, c.cx, 16, false);
    if (c.mode == XL_COMPRESS_JPEG) {
      EXPECT_EQ(img.blocks.size(), 1u);
      EXPECT_EQ(img.jpeg.warnings, 0);
      EXPECT_EQ(img.jpeg.width, uint32_t(c.cx));
      EXPECT_EQ(img.jpeg.height, 16u);
      EXPECT_GT(RowsPsnr(img.rows, source), 35.0);
    } else {
      EXPECT_EQ(img.rows, source);
    }
  }
}

// The JPEG hand-off sends rows in colour order: red first as stored, blue
// first when the translation exchanges red and blue; a region of a larger
// surface is copied before it is encoded.
TEST_F(ImageOutputTest, JpegKeepsColourOrderAndRegion) {
  SetCompression(2, 2, 95);
  SURFOBJ *pso = Picture24(1400, 40, false);
  struct Case {
    LONG x, y, cx, cy;
    bool bSwap;
  } cases[] = {{0, 0, 1400, 40, false}, {0, 0, 1400, 40, true}, {50, 7, 1300, 24, false}, {60, 3, 1288, 9, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.bSwap ? " swapped" : ""));
    StreamImage img = Write(pso, c.x, c.y, c.cx, c.cy, c.bSwap ? BgrToRgb() : nullptr);
    ASSERT_EQ(Modes(img), std::vector<int>{XL_COMPRESS_JPEG});
    const auto expected = RgbRows(pso, c.x, c.y, c.cx, c.cy, c.bSwap);
    const auto wrongOrder = RgbRows(pso, c.x, c.y, c.cx, c.cy, !c.bSwap);
    const double psnr = RowsPsnr(img.rows, expected);
    EXPECT_GT(psnr, 35.0);
    EXPECT_GT(psnr, RowsPsnr(img.rows, wrongOrder) + 10);
  }
}

// Without TAVLIN_J, or when the encoder refuses the call, the image goes row
// by row and nothing of the JPEG attempt is in the stream but the cursor.
TEST_F(ImageOutputTest, JpegFailureFallsBackToRowCoding) {
  SURFOBJ *pso = Picture24(1280, 16, false);
  const auto source = RgbRows(pso, 0, 0, 1280, 16, false);

  SetCompression(2, 0, 90);
  Standin_SetLibraryMissing(u"TAVLIN_J.DLL", TRUE);
  StreamImage img = Write(pso, 0, 0, 1280, 16);
  Standin_SetLibraryMissing(u"TAVLIN_J.DLL", FALSE);
  EXPECT_EQ(Modes(img), std::vector<int>{XL_COMPRESS_DELTA_ROW});
  EXPECT_EQ(img.rows, source);
  EXPECT_EQ(img.ops, (std::vector<std::string>{"SetColorSpace", "SetCursor", "SetCursor", "BeginImage", "ReadImage",
                                                "ReadImage", "EndImage"}));

  // A quality of 0 is refused by the encoder.
  SetCompression(2, 0, 0);
  img = Write(pso, 0, 0, 1280, 16);
  EXPECT_EQ(Modes(img), std::vector<int>{XL_COMPRESS_DELTA_ROW});
  EXPECT_EQ(img.rows, source);
}

// With sampling 4:4:4, 1,280 x 7 is too low for a block: run-length for an
// indexed source, delta row for a direct one. The no-JPEG flag of the block
// transfers keeps every image away from JPEG.
TEST_F(ImageOutputTest, TooLowForJpegAndNoJpegFlag) {
  SetCompression(2, 2, 90);
  SURFOBJ *p8 = Surface(BMF_8BPP, 1280, 7, false);
  for (LONG y = 0; y < 7; ++y)
    for (LONG x = 0; x < 1280; ++x) Row(p8, y)[x] = uint8_t(x / 7 + y);
  StreamImage img = Write(p8, 0, 0, 1280, 7, Table(std::vector<ULONG>(256, 0x123456)));
  EXPECT_EQ(Modes(img), std::vector<int>{XL_COMPRESS_RLE});
  for (LONG y = 0; y < 7; ++y) EXPECT_EQ(img.rows[y], Bytes(Row(p8, y), Row(p8, y) + 1280));

  SURFOBJ *p24 = Picture24(1280, 7, false);
  img = Write(p24, 0, 0, 1280, 7);
  EXPECT_EQ(Modes(img), std::vector<int>{XL_COMPRESS_DELTA_ROW});
  EXPECT_EQ(img.rows, RgbRows(p24, 0, 0, 1280, 7, false));

  SetCompression(2, 0, 90);
  SURFOBJ *pBig = Picture24(1600, 32, false);
  img = Write(pBig, 0, 0, 1600, 32, nullptr, TRUE);
  EXPECT_EQ(Modes(img), std::vector<int>{XL_COMPRESS_DELTA_ROW});
  EXPECT_EQ(img.rows, RgbRows(pBig, 0, 0, 1600, 32, false));
}

// Indexed rows keep their pixel bits: a 1-bit source at x = 3 is shifted
// left by 3 bits, 4-bit sources at odd x by 4; the palette is the table's
// colours, low byte first, or grey levels in greyscale mode.
TEST_F(ImageOutputTest, IndexedRowsAreAlignedAndCoded) {
  struct Case {
    ULONG iFormat, cBits;
    LONG x, y, cx, cy;
    int code;
    int16_t major;
  } cases[] = {
      {BMF_1BPP, 1, 3, 1, 45, 5, 3, 3},  {BMF_1BPP, 1, 3, 1, 45, 5, 1, 3}, {BMF_1BPP, 1, 0, 0, 64, 6, 3, 2},
      {BMF_4BPP, 4, 1, 2, 33, 4, 3, 3},  {BMF_4BPP, 4, 5, 0, 20, 6, -1, 3}, {BMF_8BPP, 8, 7, 3, 50, 5, 0, 3},
      {BMF_8BPP, 8, 0, 0, 71, 9, 1, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.cBits) + " bits at " + std::to_string(c.x) + ", code " + std::to_string(c.code));
    SetCompression(c.code);
    SetProtocol(c.major, 0);
    const LONG cxSurface = c.x + c.cx + 5, cySurface = c.y + c.cy + 2;
    SURFOBJ *pso = Surface(c.iFormat, cxSurface, cySurface, false);
    uint32_t v = 12345;
    const size_t cbRow = (size_t(cxSurface) * c.cBits + 7) / 8;
    for (LONG y = 0; y < cySurface; ++y)
      for (size_t i = 0; i < cbRow; ++i) {
        v = v * 1103515245 + 12345;
        Row(pso, y)[i] = (y % 2) ? uint8_t(v >> 16) : uint8_t(i / 3);
      }
    StreamImage img = Write(pso, c.x, c.y, c.cx, c.cy, Table({0x0000FF, 0x00FF00, 0xFF0000}));
    const int expected = (c.code == 1 || c.code == -1 || c.major == 2) ? XL_COMPRESS_RLE : XL_COMPRESS_DELTA_ROW;
    for (int m : Modes(img)) EXPECT_TRUE(m == expected || (expected == XL_COMPRESS_RLE && m == XL_COMPRESS_NONE));
    EXPECT_EQ(img.colorMapping, XL_COLOR_MAPPING_INDEXED);
    EXPECT_EQ(img.colorDepth, c.cBits == 1 ? XL_DEPTH_1BIT : c.cBits == 4 ? XL_DEPTH_4BIT : XL_DEPTH_8BIT);
    ASSERT_EQ(img.rows.size(), size_t(c.cy));
    for (LONG r = 0; r < c.cy; ++r) {
      Bytes shifted((size_t(c.cx) * c.cBits + 7) / 8 + 1);
      Draw_ShiftBitRow(Row(pso, c.y + r), shifted.data(), ULONG(c.cx) * c.cBits, ULONG(c.x) * c.cBits);
      EXPECT_EQ(Bits(img.rows[r].data(), size_t(c.cx) * c.cBits), Bits(shifted.data(), size_t(c.cx) * c.cBits))
          << "row " << r;
    }
  }
}

TEST_F(ImageOutputTest, PaletteOfIndexedSources) {
  SURFOBJ *pso = Surface(BMF_4BPP, 8, 2, false);
  // Three colours in the table: entries beyond it are white.
  XLATEOBJ *pxlo = Table({0x0000FF, 0x808080, 0xFFFFFF});
  struct Case {
    BYTE nColorMode, bPrintBlack, nPrintBlack;
    BOOL bWatermark;
    Bytes head;  // the palette's first three entries
    uint8_t space;
  } cases[] = {
      {0, 0, 0, FALSE, {0xFF, 0, 0, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}, XL_COLOR_SPACE_RGB},
      {1, 0, 0, FALSE, {76, 128, 255}, XL_COLOR_SPACE_GRAY},
      {1, 1, 1, FALSE, {0, 0, 255}, XL_COLOR_SPACE_GRAY},
      {1, 1, 1, TRUE, {76, 128, 255}, XL_COLOR_SPACE_GRAY},
      {1, 1, 0, FALSE, {76, 128, 255}, XL_COLOR_SPACE_GRAY},
  };
  for (const Case &c : cases) {
    Record().nColorMode = c.nColorMode;
    Record().bPrintBlack = c.bPrintBlack;
    Record().nPrintBlack = c.nPrintBlack;
    Dev()->bWatermarkMode = c.bWatermark;
    Xl_ResetGraphicsStateCache(Dev());
    const SIZEL sizl{8, 2};
    const RECTL rcl{0, 0, 8, 2};
    ASSERT_EQ(Draw_WriteImage(Dev(), nullptr, pso, &sizl, nullptr, &rcl, pxlo, FALSE, FALSE), 1);
    std::vector<XlDecOp> ops;
    std::string error;
    ASSERT_TRUE(XlDecode(Take(), &ops, &error)) << error;
    ASSERT_EQ(ops[0].Name(), "SetColorSpace");
    EXPECT_EQ(Value(ops[0], "ColorSpace"), c.space);
    const XlDecAttr *pal = ops[0].Find("PaletteData");
    ASSERT_NE(pal, nullptr);
    const size_t cbEntry = c.space == XL_COLOR_SPACE_GRAY ? 1 : 3;
    ASSERT_EQ(pal->value.values.size(), 16 * cbEntry);
    for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(pal->value.values[i], c.head[i]) << i;
    for (size_t i = c.head.size(); i < pal->value.values.size(); ++i) EXPECT_EQ(pal->value.values[i], 255) << i;
  }

  // Without a table: no palette, direct pixels of the source's depth.
  Record().nColorMode = 0;
  Xl_ResetGraphicsStateCache(Dev());
  StreamImage img = Write(pso, 0, 0, 8, 2);
  EXPECT_EQ(img.ops.front(), "SetColorSpace");
  EXPECT_EQ(img.colorMapping, XL_COLOR_MAPPING_DIRECT);
  EXPECT_EQ(img.colorDepth, XL_DEPTH_4BIT);
}

// A block carries one CompressMode: a run-length row that would grow goes
// raw and starts a block of its own; K = floor(floor(65,532 / P) / 2) rows
// make a block, and rows longer than half a block go one a block.
TEST_F(ImageOutputTest, BlocksFollowModeAndSize) {
  SetCompression(1);
  SURFOBJ *pso = Surface(BMF_8BPP, 64, 4, false);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 64; ++x) Row(pso, y)[x] = y == 2 ? uint8_t(x) : uint8_t(y * 10);
  StreamImage img = Write(pso, 0, 0, 64, 4, Table(std::vector<ULONG>(256, 0)));
  ASSERT_EQ(img.blocks.size(), 3u);
  const int64_t starts[] = {0, 2, 3}, heights[] = {2, 1, 1};
  const int modes[] = {XL_COMPRESS_RLE, XL_COMPRESS_NONE, XL_COMPRESS_RLE};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(img.blocks[i].start, starts[i]);
    EXPECT_EQ(img.blocks[i].height, heights[i]);
    EXPECT_EQ(img.blocks[i].mode, modes[i]);
  }
  for (LONG y = 0; y < 4; ++y) EXPECT_EQ(img.rows[y], Bytes(Row(pso, y), Row(pso, y) + 64));

  struct Case {
    LONG cx, cy;
    int code;
    size_t rowsPerBlock;
  } cases[] = {
      {6666, 3, 1, 1},     // P = 20,000: K = 1
      {6666, 3, 3, 1},     // delta row, its seed carried from block to block
      {12000, 2, 3, 1},    // P = 36,000: K would be 0
      {12000, 2, 1, 1},
      {1000, 30, 3, 10},   // P = 3,000: K = 10
      {1000, 30, 1, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + " wide, code " + std::to_string(c.code));
    SetCompression(c.code);
    SURFOBJ *p24 = Surface(BMF_24BPP, c.cx, c.cy, true);
    uint32_t v = 99;
    for (LONG y = 0; y < c.cy; ++y)
      for (LONG i = 0; i < c.cx * 3; ++i) {
        v = v * 1103515245 + 12345;
        Row(p24, y)[i] = (i / 90 + y) % 3 ? uint8_t(i / 7) : uint8_t(v >> 16);
      }
    img = Write(p24, 0, 0, c.cx, c.cy);
    EXPECT_EQ(img.rows, RgbRows(p24, 0, 0, c.cx, c.cy, false));
    for (const auto &b : img.blocks) {
      EXPECT_LE(size_t(b.height), c.rowsPerBlock);
      if (c.cx * 3 <= 32766) {
        EXPECT_LE(b.cb, size_t(XL_IMAGE_BLOCK_LIMIT));
      }
    }
    EXPECT_EQ(img.blocks.size(), (size_t(c.cy) + c.rowsPerBlock - 1) / c.rowsPerBlock);
  }
}

// Direct rows go out as red, green, blue whatever the source: 16-bit 5-5-5
// and 32-bit pixels through the translation.
TEST_F(ImageOutputTest, DirectRowsAreConverted) {
  SURFOBJ *p16 = Surface(BMF_16BPP, 10, 3, true);
  SURFOBJ *p32 = Surface(BMF_32BPP, 10, 3, false);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 10; ++x) {
      const uint16_t w = uint16_t((x * 3) << 10 | (y * 7) << 5 | (x + y));
      memcpy(Row(p16, y) + 2 * x, &w, 2);
      const uint8_t px[4] = {uint8_t(x * 20), uint8_t(y * 50), uint8_t(200 - x), 0x77};
      memcpy(Row(p32, y) + 4 * x, px, 4);
    }
  StreamImage img = Write(p16, 0, 0, 10, 3);
  ASSERT_EQ(img.rows.size(), 3u);
  for (LONG y = 0; y < 3; ++y) {
    Bytes expected(30);
    Draw_ConvertRowToRgb(Row(p16, y), expected.data(), nullptr, ROWCONV_XLATE, 16, 10);
    EXPECT_EQ(img.rows[y], expected);
  }
  img = Write(p32, 2, 1, 8, 2);
  ASSERT_EQ(img.rows.size(), 2u);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 8; ++x)
      EXPECT_EQ(Bytes(img.rows[y].begin() + 3 * x, img.rows[y].begin() + 3 * x + 3),
                Bytes(Row(p32, y + 1) + 4 * (x + 2), Row(p32, y + 1) + 4 * (x + 2) + 3));
}

// Blank-page suppression: a white image leaves the image mark clear, one
// pixel sent as 254, 255, 255 sets it; a palette of white entries never
// marks; the JPEG path tests the stored pixels.
TEST_F(ImageOutputTest, BlankImagesLeaveThePageUnmarked) {
  Record().bStopBlankPaper = 1;
  SURFOBJ *pso = Surface(BMF_24BPP, 16, 4, false);
  for (LONG y = 0; y < 4; ++y) memset(Row(pso, y), 0xFF, 48);
  Row(pso, 1)[5 * 3] = 254;  // (254, 254, 254) counts as white
  Row(pso, 1)[5 * 3 + 1] = 254;
  Row(pso, 1)[5 * 3 + 2] = 254;
  Write(pso, 0, 0, 16, 4);
  EXPECT_EQ(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);
  Row(pso, 3)[7 * 3 + 1] = 255;
  Row(pso, 3)[7 * 3 + 2] = 255;
  Row(pso, 3)[7 * 3] = 254;
  Write(pso, 0, 0, 16, 4);
  EXPECT_NE(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);

  // In the order sent: stored B, G, R swapped by the translation.
  Dev()->dwPageContent = 0;
  Row(pso, 3)[7 * 3] = 255;
  Row(pso, 3)[7 * 3 + 2] = 254;  // stored (255, 255, 254) is sent as (254, 255, 255)
  Write(pso, 0, 0, 16, 4);
  EXPECT_EQ(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);
  Write(pso, 0, 0, 16, 4, BgrToRgb());
  EXPECT_NE(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);

  // Without suppression nothing is marked.
  Dev()->dwPageContent = 0;
  Record().bStopBlankPaper = 0;
  Write(pso, 0, 0, 16, 4, BgrToRgb());
  EXPECT_EQ(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);
  Record().bStopBlankPaper = 1;

  SURFOBJ *p4 = Surface(BMF_4BPP, 16, 2, false);
  for (LONG y = 0; y < 2; ++y)
    for (LONG i = 0; i < 8; ++i) Row(p4, y)[i] = uint8_t(0x12 * (i + 1));
  Write(p4, 0, 0, 16, 2, Table(std::vector<ULONG>(16, 0xFFFFFF)));
  EXPECT_EQ(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);
  std::vector<ULONG> colours(16, 0xFFFFFF);
  colours[15] = 0;  // not used by the pixels
  Write(p4, 0, 0, 16, 2, Table(colours));
  EXPECT_EQ(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);
  colours[0x3] = 0;  // used
  Write(p4, 0, 0, 16, 2, Table(colours));
  EXPECT_NE(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);

  // JPEG: white, then one stored (254, 255, 255).
  SetCompression(2, 0, 90);
  Dev()->dwPageContent = 0;
  SURFOBJ *pWide = Surface(BMF_32BPP, 1280, 16, false);
  for (LONG y = 0; y < 16; ++y) memset(Row(pWide, y), 0xFF, 1280 * 4);
  EXPECT_EQ(Modes(Write(pWide, 0, 0, 1280, 16)), std::vector<int>{XL_COMPRESS_JPEG});
  EXPECT_EQ(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);
  Row(pWide, 9)[4 * 1000] = 254;
  Write(pWide, 0, 0, 1280, 16);
  EXPECT_NE(Dev()->dwPageContent & XL_CONTENT_IMAGE, 0u);
}

TEST_F(ImageOutputTest, RegionPositionAndRefusals) {
  SURFOBJ *pso = Picture24(20, 10, false);
  // A negative origin shortens the region, read from the first row and pixel.
  StreamImage img = Write(pso, -5, -2, 12, 6);
  EXPECT_EQ(img.width, 7);
  EXPECT_EQ(img.height, 4);
  EXPECT_EQ(img.rows, RgbRows(pso, 0, 0, 7, 4, false));
  // A region beyond the source is cut at its edge.
  img = Write(pso, 15, 8, 10, 10);
  EXPECT_EQ(img.width, 5);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.rows, RgbRows(pso, 15, 8, 5, 2, false));

  // The image goes whole to the destination's corner (100, 200 to 116,
  // 208), whether the clip lies inside it or reaches outside it.
  for (RECTL clip : {RECTL{102, 201, 110, 207}, RECTL{90, 201, 110, 207}, RECTL{0, 0, 4000, 4000}}) {
    img = Write(pso, 0, 0, 8, 4, nullptr, FALSE, Clip(clip));
    EXPECT_EQ(img.cursorX, 100);
    EXPECT_EQ(img.cursorY, 200);
    EXPECT_EQ(img.width, 8);
    EXPECT_EQ(img.destCx, 16);
  }

  // A destination the stream cannot place keeps the source pixels the clip
  // lets through, where they land: 20 pixels over -100,000 to 100,000 are
  // 10,000 device pixels each, and pixels 10 and 11 cover the clip 1,000 to
  // 15,000 wide; rows 0 to 4 over 10 to 110 are whole.
  struct Far {
    RECTL dest, clip;
    LONG x, width, cursorX, destCx;
  } fars[] = {
      {{-100000, 10, 100000, 110}, {1000, 0, 15000, 4000}, 10, 2, 0, 20000},
      {{-65000, 10, -55000, 110}, {-70000, 0, 4000, 4000}, 0, 20, -65000, 10000},  // fits: whole
      {{40000, 10, 140000, 110}, {0, 0, 4000, 4000}, 0, 0, 0, 0},                 // beyond the clip
  };
  for (const Far &f : fars) {
    SCOPED_TRACE(std::to_string(f.dest.left) + ".." + std::to_string(f.dest.right));
    const SIZEL sizl{20, 5};
    const POINTL ptl{0, 0};
    Xl_ResetGraphicsStateCache(Dev());
    EXPECT_EQ(Draw_WriteImage(Dev(), Clip(f.clip), pso, &sizl, &ptl, &f.dest, nullptr, FALSE, FALSE), 1);
    const Bytes stream = Take();
    if (f.width == 0) {
      EXPECT_TRUE(stream.empty());
      continue;
    }
    img = DecodeImage(stream);
    ASSERT_TRUE(img.ok) << img.error;
    EXPECT_EQ(img.width, f.width);
    EXPECT_EQ(img.height, 5);
    EXPECT_EQ(img.rows, RgbRows(pso, f.x, 0, f.width, 5, false));
    EXPECT_EQ(img.cursorX, f.cursorX);
    EXPECT_EQ(img.cursorY, 10);
    EXPECT_EQ(img.destCx, f.destCx);
    EXPECT_EQ(img.destCy, 100);
  }

  // Empty regions write nothing and succeed; other formats are refused.
  const SIZEL empty{0, 5}, past{4, 4};
  const POINTL far{20, 0};
  const RECTL rcl{0, 0, 4, 4};
  EXPECT_EQ(Draw_WriteImage(Dev(), nullptr, pso, &empty, nullptr, &rcl, nullptr, FALSE, FALSE), 1);
  EXPECT_EQ(Draw_WriteImage(Dev(), nullptr, pso, &past, &far, &rcl, nullptr, FALSE, FALSE), 1);
  EXPECT_TRUE(Take().empty());
  SURFOBJ copy = *pso;
  copy.iBitmapFormat = BMF_8RLE;
  EXPECT_EQ(Draw_WriteImage(Dev(), nullptr, &copy, &past, nullptr, &rcl, nullptr, FALSE, FALSE), 0);
  copy = *pso;
  copy.pvScan0 = nullptr;
  EXPECT_EQ(Draw_WriteImage(Dev(), nullptr, &copy, &past, nullptr, &rcl, nullptr, FALSE, FALSE), 0);
  EXPECT_TRUE(Take().empty());
}

// A delta row whose count could not hold its coded length goes run-length.
TEST_F(ImageOutputTest, VeryWideRowsAvoidDeltaRowOverflow) {
  EXPECT_EQ(Draw_ChooseImageCompression(Dev(), 19000, 4, 24, FALSE, FALSE), IMAGE_MODE_DELTA);
  EXPECT_EQ(Draw_ChooseImageCompression(Dev(), 20000, 4, 24, FALSE, FALSE), IMAGE_MODE_RLE);
  EXPECT_EQ(Draw_ChooseImageCompression(Dev(), 65535, 4, 1, FALSE, FALSE), IMAGE_MODE_DELTA);
}

}  // namespace
