// The device record: page geometry from the shipped device description, what
// GDI is told of the device, the surface, and enable and disable with the
// shared device data's reference count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/engine.h>
#include <win/winspool.h>

#include "device_lists.h"
#include "drender.h"
#include "output/gstate_cache.h"
#include "device_fixture.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"

namespace {

// ---- page geometry ---------------------------------------------------------------

TEST_F(DeviceRecordTest, PageGeometryFromThePaperRows) {
  struct {
    const char *name;
    int16_t paper, cx, cy, reso;
    uint8_t orientation;
    PageGeometry expected;  // 0.1 mm: paper, printable; pixels: paper, printable, left, top
  } cases[] = {
      {"A4 portrait 600", kA4, 2100, 2970, 600, 1, {2100, 2970, 2100, 2970, 4960, 7015, 4762, 6817, 99, 99}},
      {"A4 landscape 600", kA4, 2100, 2970, 600, 2, {2970, 2100, 2970, 2100, 7015, 4960, 6817, 4762, 99, 99}},
      // At 1200 dpi the row's triples end before their 1200 entry: size x res / 254.
      {"A4 portrait 1200", kA4, 2100, 2970, 1200, 1, {2100, 2970, 2100, 2970, 9921, 14031, 9525, 13635, 198, 198}},
      {"A4 landscape 1200", kA4, 2100, 2970, 1200, 2, {2970, 2100, 2970, 2100, 14031, 9921, 13635, 9525, 198, 198}},
      {"Letter portrait 600", kLetter, 2159, 2794, 600, 1, {2159, 2794, 2159, 2794, 5100, 6600, 4902, 6402, 99, 99}},
      {"Letter landscape 1200", kLetter, 2159, 2794, 1200, 2,
       {2794, 2159, 2794, 2159, 13200, 10200, 12804, 9804, 198, 198}},
      {"custom portrait 600", kUserPaper, 1000, 1500, 600, 1, {1000, 1500, 1000, 1500, 2362, 3543, 2164, 3345, 99, 99}},
      {"custom landscape 600", kUserPaper, 1000, 1500, 600, 2, {1500, 1000, 1500, 1000, 3543, 2362, 3345, 2164, 99, 99}},
      {"custom portrait 1200", kUserPaper, 1000, 1500, 1200, 1,
       {1000, 1500, 1000, 1500, 4724, 7086, 4328, 6690, 198, 198}},
      {"custom landscape 1200", kUserPaper, 1000, 1500, 1200, 2,
       {1500, 1000, 1500, 1000, 7086, 4724, 6690, 4328, 198, 198}},
      // A paper the model does not list: the default margins, size x res / 254;
      // at a resolution without a default area the user paper's margins (42)
      // are converted.
      {"unknown 600", kUnknownPaper, 2100, 2970, 600, 1, {2100, 2970, 2100, 2970, 4960, 7015, 4762, 6817, 99, 99}},
      {"unknown 300", kUnknownPaper, 2100, 2970, 300, 1, {2100, 2970, 2100, 2970, 2480, 3507, 2382, 3409, 49, 49}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    JobSettings s = Settings(c.paper, c.cx, c.cy, c.reso, c.orientation);
    PageGeometry g;
    memset(&g, 0xCC, sizeof(g));
    Pdev_ComputePageGeometry(&g, &s, c.orientation);
    EXPECT_EQ(0, memcmp(&g, &c.expected, sizeof(g)))
        << g.nPaperWidthMM << " " << g.nPaperHeightMM << " " << g.nPrintableWidthMM << " " << g.nPrintableHeightMM
        << " " << g.nPaperWidth << " " << g.nPaperHeight << " " << g.nPrintableWidth << " " << g.nPrintableHeight
        << " " << g.nLeftMargin << " " << g.nTopMargin;
  }
}

TEST_F(DeviceRecordTest, SettingsMarginsShrinkTheMillimetreSizesOnly) {
  JobSettings s = Settings(kA4, 2100, 2970, 600);
  s.DriverDM.OemDev.rcMargin.left = 10;
  s.DriverDM.OemDev.rcMargin.top = 20;
  s.DriverDM.OemDev.rcMargin.right = 30;
  s.DriverDM.OemDev.rcMargin.bottom = 40;
  PageGeometry g;
  Pdev_ComputePageGeometry(&g, &s, 1);
  EXPECT_EQ(g.nPrintableWidthMM, 2060);
  EXPECT_EQ(g.nPrintableHeightMM, 2910);
  EXPECT_EQ(g.nPrintableWidth, 4762);
  Pdev_ComputePageGeometry(&g, &s, 2);
  EXPECT_EQ(g.nPrintableWidthMM, 2910);
  EXPECT_EQ(g.nPrintableHeightMM, 2060);
}

// ---- what GDI is told -----------------------------------------------------------

TEST_F(DeviceRecordTest, DefaultFontHeightFollowsTheResolution) {
  for (auto [reso, height] : {std::pair{300, -50}, {600, -100}, {1200, -200}}) {
    SCOPED_TRACE(reso);
    PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, static_cast<int16_t>(reso)));
    DEVINFO di;
    Pdev_FillDevInfo(&di, sizeof(di), p);
    EXPECT_EQ(di.lfDefaultFont.lfHeight, height);
    EXPECT_EQ(di.lfAnsiVarFont.lfHeight, height);
    EXPECT_EQ(di.lfAnsiFixFont.lfHeight, height);
    EXPECT_EQ(di.lfDefaultFont.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(di.lfDefaultFont.lfPitchAndFamily, 0x11);
    EXPECT_EQ(std::u16string(di.lfDefaultFont.lfFaceName), u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
    EXPECT_EQ(di.lfAnsiVarFont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(std::u16string(di.lfAnsiVarFont.lfFaceName), u"Helvetica");
    EXPECT_EQ(di.lfAnsiFixFont.lfPitchAndFamily, 0x31);
    EXPECT_EQ(std::u16string(di.lfAnsiFixFont.lfFaceName), u"Courier");
    EXPECT_EQ(di.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_EQ(di.hpalDefault, p->hpalDefault);
    EXPECT_NE(di.hpalDefault, nullptr);
  }
}

// Destinations smaller and larger than the record: cleared over their size,
// then the record's bytes copied up to the smaller size.
TEST_F(DeviceRecordTest, CapabilityRecordsFitTheirDestinations) {
  PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, 600));
  struct {
    const char *name;
    void (*fill)(void *, ULONG, PDEV *);
    size_t size;
  } kinds[] = {{"GDIINFO", Pdev_FillGdiInfo, sizeof(GDIINFO)}, {"DEVINFO", Pdev_FillDevInfo, sizeof(DEVINFO)}};
  for (const auto &k : kinds) {
    std::vector<BYTE> full(k.size);
    k.fill(full.data(), static_cast<ULONG>(full.size()), p);
    for (size_t cb : {size_t{100}, k.size, size_t{400}}) {
      SCOPED_TRACE(std::string(k.name) + " into " + std::to_string(cb));
      std::vector<BYTE> dest(cb + 8, 0xCC);
      k.fill(dest.data(), static_cast<ULONG>(cb), p);
      size_t copied = std::min(cb, k.size);
      EXPECT_EQ(0, memcmp(dest.data(), full.data(), copied));
      for (size_t i = copied; i < cb; ++i) ASSERT_EQ(dest[i], 0) << i;
      for (size_t i = cb; i < dest.size(); ++i) ASSERT_EQ(dest[i], 0xCC) << i;  // nothing past the size
    }
  }
}

TEST_F(DeviceRecordTest, GdiInfoOfAnA4PageAt600Dpi) {
  PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, 600));
  GDIINFO gi;
  Pdev_FillGdiInfo(&gi, sizeof(gi), p);
  EXPECT_EQ(gi.ulVersion, 0x400u);
  EXPECT_EQ(gi.ulTechnology, 2u);
  EXPECT_EQ(gi.ulHorzSize, 210u);
  EXPECT_EQ(gi.ulVertSize, 297u);
  EXPECT_EQ(gi.ulHorzRes, 4762u);
  EXPECT_EQ(gi.ulVertRes, 6817u);
  EXPECT_EQ(gi.cBitsPixel, 24u);
  EXPECT_EQ(gi.cPlanes, 1u);
  EXPECT_EQ(gi.ulNumColors, 0xFFFFFFu);
  EXPECT_EQ(gi.ulLogPixelsX, 600u);
  EXPECT_EQ(gi.flTextCaps, 0x419u);
  EXPECT_EQ(gi.ulAspectXY, 600u);
  EXPECT_EQ(gi.denStyleStep, 12);
  EXPECT_EQ(gi.szlPhysSize.cx, 4960);
  EXPECT_EQ(gi.szlPhysSize.cy, 7015);
  EXPECT_EQ(gi.ciDevice.Red.x, 6810);
  EXPECT_EQ(gi.ciDevice.AlignmentWhite.Y, 10000);
  EXPECT_EQ(gi.ciDevice.MagentaInYellowDye, 248);
  EXPECT_EQ(gi.ulHTPatternSize, 7u);
  EXPECT_EQ(gi.ulHTOutputFormat, static_cast<ULONG>(HT_FORMAT_24BPP));
  EXPECT_EQ(gi.flHTFlags, 2u);
}

TEST_F(DeviceRecordTest, PhysicalOffsetFollowsOrientationAndTurn) {
  SetPaperArea(kA4, {600, 10, 20, 30, 40});  // left, top, right, bottom
  struct {
    uint8_t orientation, landscape270;
    LONG x, y;
  } cases[] = {{1, 0, 10, 20}, {2, 0, 40, 10}, {2, 1, 20, 30}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.orientation) << "/" << int(c.landscape270));
    PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, 600, c.orientation, c.landscape270));
    GDIINFO gi;
    Pdev_FillGdiInfo(&gi, sizeof(gi), p);
    EXPECT_EQ(gi.ptlPhysOffset.x, c.x);
    EXPECT_EQ(gi.ptlPhysOffset.y, c.y);
    EXPECT_EQ(p->Layout.nLayoutClass, c.orientation == 1 ? 17 : c.landscape270 ? 18 : 34);
  }
}

// Models whose user papers are bounded by the machine's printable width.
TEST_F(DeviceRecordTest, PrintableWidthBoundsTheReportedWidth) {
  // No device options: the machine's printable width is the model's as set.
  DeviceOptionRow *pOptions = g_Drender.pDeviceOptions;
  DeviceOptionRow *pTable = g_pDeviceOptionTable;
  g_Drender.pDeviceOptions = nullptr;
  g_pDeviceOptionTable = nullptr;
  struct {
    int32_t type, printableWidth;
    ULONG size, res;
  } cases[] = {{2, 2000, 200, 4724}, {3, 2000, 200, 4724}, {1, 2000, 287, 0}, {2, 3000, 287, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.printableWidth);
    g_Drender.pModel->CustomPaperType = c.type;
    g_Drender.pModel->PrintableWidth = c.printableWidth;
    JobSettings s = Settings(kA3, 2970, 4200, 600);
    s.DriverDM.OemDev.rcMargin.left = 50;
    s.DriverDM.OemDev.rcMargin.right = 50;
    PDEV *p = MakeRecord(s);
    ASSERT_EQ(p->Geometry.nPrintableWidthMM, 2870);
    GDIINFO gi;
    Pdev_FillGdiInfo(&gi, sizeof(gi), p);
    EXPECT_EQ(gi.ulHorzSize, c.size);
    EXPECT_EQ(gi.ulHorzRes, c.res ? c.res : static_cast<ULONG>(p->Geometry.nPrintableWidth));
    EXPECT_EQ(gi.ulVertSize, 420u);
  }
  g_Drender.pDeviceOptions = pOptions;
  g_pDeviceOptionTable = pTable;
}

TEST_F(DeviceRecordTest, JournalCapabilityFromEmfSpoolingWatermarkAndSeparators) {
  struct {
    int16_t emfSpool;
    uint8_t watermark, separator, separatorMode;
    DWORD major, minor;
    ULONG caps;
  } cases[] = {
      {0, 0, 0, 0, 6, 1, 0x211D}, {0, 1, 0, 0, 6, 1, 0x11D},  {0, 0, 1, 1, 6, 1, 0x11D},
      {0, 0, 1, 0, 6, 1, 0x211D}, {1, 0, 0, 0, 6, 1, 0x11D},  {1, 1, 0, 0, 6, 1, 0x11D},
      {0, 1, 0, 0, 5, 1, 0x211D}, {0, 1, 0, 0, 10, 0, 0x11D},
  };
  PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, 600));
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.emfSpool << int(c.watermark) << int(c.separator) << int(c.separatorMode)
                                    << " NT " << c.major << "." << c.minor);
    Standin_SetOsVersion(c.major, c.minor, 1000, VER_PLATFORM_WIN32_NT);
    p->Settings.DevDM.Option.bEMFSpool = c.emfSpool;
    p->Settings.DriverDM.OemDev.bWmk = c.watermark;
    p->Settings.DriverDM.OemDev.CoverPrinter.bSeparator = c.separator;
    p->Settings.DriverDM.OemDev.CoverPrinter.nSeparatorMode = c.separatorMode;
    DEVINFO di;
    Pdev_FillDevInfo(&di, sizeof(di), p);
    EXPECT_EQ(di.flGraphicsCaps, c.caps);
  }
}

// ---- state resets ------------------------------------------------------------------

TEST_F(DeviceRecordTest, ImageCompressionCodesFromTheSettings) {
  struct {
    uint8_t compress, sampling, quality;
    int32_t code, samplingCode, qualityCode;
  } cases[] = {
      {0, 0, 95, 0, 0, 0},  {2, 0, 95, 1, 0, 0},  {3, 0, 95, 3, 0, 0},   {4, 0, 95, 2, 2, 95},
      {4, 1, 80, 2, 1, 80}, {4, 2, 95, 2, 0, 95}, {4, 7, 50, 2, 0, 50},  {1, 0, 95, -1, 0, 0},
      {9, 1, 95, -1, 0, 0},
  };
  PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, 600));
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.compress) << "/" << int(c.sampling));
    p->Settings.DriverDM.OemDev.nCompressMode = c.compress;
    p->Settings.DriverDM.OemDev.nJpegSamplingRate = c.sampling;
    p->Settings.DriverDM.OemDev.nJpegCompressRatio = c.quality;
    Pdev_ResetState(p, p->pSettings, PDEV_PHASE_SURFACE_ENABLE);
    EXPECT_EQ(p->nImageCompression, c.code);
    EXPECT_EQ(p->nJpegSampling, c.samplingCode);
    EXPECT_EQ(p->nJpegQuality, c.qualityCode);
  }
}

TEST_F(DeviceRecordTest, ResetPhasesTouchTheirOwnFields) {
  struct {
    int phase;
    bool formInvalid, scaleReset, suppressCleared, marksCleared;
  } cases[] = {
      {PDEV_PHASE_ENABLE, true, true, true, true},
      {PDEV_PHASE_DISABLE, false, false, true, false},
      {PDEV_PHASE_SURFACE_ENABLE, true, false, false, true},
      {PDEV_PHASE_SURFACE_DISABLE, false, false, false, false},
  };
  PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, 600));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.phase);
    p->hFormFile = reinterpret_cast<HANDLE>(0x1234);
    p->nImpositionScaleX = 5;
    p->bOutputSuppressed = 1;
    p->dwPageMarks = 1;
    p->bWatermarkMode = 1;
    EXPECT_TRUE(Pdev_ResetState(p, p->pSettings, c.phase));
    EXPECT_EQ(p->hFormFile == INVALID_HANDLE_VALUE, c.formInvalid);
    EXPECT_EQ(p->nImpositionScaleX == 1000000, c.scaleReset);
    EXPECT_EQ(p->bOutputSuppressed == 0, c.suppressCleared);
    EXPECT_EQ(p->dwPageMarks == 0 && p->bWatermarkMode == 0, c.marksCleared);
  }
}

// ---- surface ---------------------------------------------------------------------

TEST_F(DeviceRecordTest, SurfaceOfThePrintableSizeWithTheOutputBuffer) {
  struct {
    int16_t paper, cx, cy;
    uint8_t orientation, landscape270;
    LONG cxPixels, cyPixels;
  } cases[] = {
      {kA4, 2100, 2970, 1, 0, 4762, 6817},
      // Landscape classes round the width up to the next of 4 n / 3: 3347
      // leaves 3 when divided by 4.
      {kUserPaper, 1000, 1501, 2, 0, 3348, 2164},
      {kUserPaper, 1000, 1501, 2, 1, 3348, 2164},
      {kUserPaper, 1000, 1500, 2, 0, 3345, 2164},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cy << " " << int(c.orientation) << int(c.landscape270));
    PDEV *p = MakeRecord(Settings(c.paper, c.cx, c.cy, 600, c.orientation, c.landscape270));
    HSURF hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(p));
    ASSERT_NE(hsurf, nullptr);
    SURFOBJ *pso = EngLockSurface(hsurf);
    ASSERT_NE(pso, nullptr);
    EXPECT_EQ(pso->sizlBitmap.cx, c.cxPixels);
    EXPECT_EQ(pso->sizlBitmap.cy, c.cyPixels);
    EXPECT_EQ(pso->dhpdev, reinterpret_cast<DHPDEV>(p));
    EngUnlockSurface(pso);
    STANDIN_SURFACE_INFO info = {};
    ASSERT_TRUE(Standin_EngQuerySurface(hsurf, &info));
    EXPECT_EQ(info.flHooks, 0x225FBu);
    EXPECT_FALSE(info.bBanding);
    EXPECT_EQ(p->cBands, 1);
    EXPECT_EQ(p->Bands[0].dwFlags, static_cast<DWORD>(PDEV_BAND_DRAWN));
    ASSERT_NE(p->pOutputBuffer, nullptr);
    EXPECT_EQ(p->nOutputLimit, 512);
    EXPECT_EQ(p->nOutputFill, 0);
    EXPECT_EQ(p->hFormFile, INVALID_HANDLE_VALUE);

    p->nOutputFill = 100;  // bytes left in the buffer are dropped
    DrvDisableSurface(reinterpret_cast<DHPDEV>(p));
    EXPECT_EQ(p->hsurf, nullptr);
    EXPECT_EQ(p->pOutputBuffer, nullptr);
    EXPECT_EQ(p->nOutputFill, 0);
    EXPECT_FALSE(Standin_EngQuerySurface(hsurf, &info));
  }
}

// The cache keeps copies of the brush, pen and blank patterns it compares
// against; disabling the surface or the device gives them back (the leak
// checker of the sanitizer build sees any left).
TEST_F(DeviceRecordTest, DisableFreesTheGraphicsStateCopies) {
  for (int nPhase : {PDEV_PHASE_SURFACE_DISABLE, PDEV_PHASE_DISABLE}) {
    SCOPED_TRACE(nPhase);
    PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, 600));
    const BYTE pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    Xl_StoreBrushCache(p, 2, pattern, sizeof(pattern));
    Xl_StorePenCache(p, 2, pattern, sizeof(pattern));
    ASSERT_TRUE(Xl_IsBrushCached(p, 2, pattern, sizeof(pattern)));
    Pdev_ResetState(p, p->pSettings, nPhase);
    EXPECT_FALSE(Xl_IsBrushCached(p, 2, pattern, sizeof(pattern)));
    EXPECT_FALSE(Xl_IsPenCached(p, 2, pattern, sizeof(pattern)));
  }
}

TEST_F(DeviceRecordTest, SurfaceFailuresLeaveNothingBehind) {
  PDEV *p = MakeRecord(Settings(kA4, 2100, 2970, 600));
  p->hdev = nullptr;  // GDI's device is missing: the association fails
  SetLastError(0);
  EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(p)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(p->hsurf, nullptr);
  EXPECT_EQ(p->pOutputBlock, nullptr);

  p->hdev = hdev_;
  Standin_FailAllocations(1);  // the output buffer cannot be had
  EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(p)), nullptr);
  Standin_FailAllocations(0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(p->hsurf, nullptr);

  EXPECT_NE(DrvEnableSurface(reinterpret_cast<DHPDEV>(p)), nullptr);
}

// ---- enable and disable ------------------------------------------------------------

// DrvEnablePDEV needs the job settings block; these tests wait for it.
#define SKIP_WITHOUT_SETTINGS_BLOCK(dhpdev)                                          \
  do {                                                                               \
    if (!(dhpdev) && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {                 \
      GTEST_SKIP() << "pending: job settings block";                                 \
    }                                                                                \
  } while (0)

DHPDEV Enable(HANDLE hPrinter, DEVMODEW *pdm, GDIINFO *pgi, DEVINFO *pdi) {
  SetLastError(0);
  HSURF patterns[HS_DDI_MAX];
  memset(patterns, 0xAB, sizeof(patterns));
  DHPDEV dhpdev = DrvEnablePDEV(pdm, nullptr, HS_DDI_MAX, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG *>(pgi),
                                sizeof(DEVINFO), pdi, nullptr, nullptr, hPrinter);
  if (dhpdev) {
    for (HSURF h : patterns) EXPECT_EQ(h, nullptr);  // no standard patterns
  }
  return dhpdev;
}

TEST_F(DeviceRecordTest, EnableWithoutADevModeTakesThePrintersSettings) {
  GDIINFO gi = {};
  DEVINFO di = {};
  DHPDEV dhpdev = Enable(printer_, nullptr, &gi, &di);
  SKIP_WITHOUT_SETTINGS_BLOCK(dhpdev);
  ASSERT_NE(dhpdev, nullptr) << GetLastError();
  PDEV *p = reinterpret_cast<PDEV *>(dhpdev);
  EXPECT_TRUE(Pdev_IsValid(p));
  EXPECT_EQ(std::u16string(p->szPrinterName), u"ZT7210 Test");
  EXPECT_NE(p->hFontModule, nullptr);
  EXPECT_EQ(p->dwDrawSwitch, 0x73FF3u);

  // The printer's stored DEVMODE.
  DWORD cb = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &cb);
  std::vector<BYTE> info(cb);
  ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), cb, &cb));
  const DEVMODEW *pStored = reinterpret_cast<const PRINTER_INFO_2W *>(info.data())->pDevMode;
  ASSERT_NE(pStored, nullptr);
  const DEVMODEW &job = p->Settings.DriverDM.dmPublic;
  EXPECT_EQ(job.dmPaperSize, pStored->dmPaperSize);
  EXPECT_EQ(job.dmOrientation, pStored->dmOrientation);
  EXPECT_EQ(p->nEnableOrientation, pStored->dmOrientation);
  EXPECT_EQ(gi.ulLogPixelsX, static_cast<ULONG>(p->nResoH));
  EXPECT_EQ(gi.ulHorzRes, static_cast<ULONG>(p->Geometry.nPrintableWidth));
  EXPECT_EQ(di.hpalDefault, p->hpalDefault);

  DrvCompletePDEV(dhpdev, hdev_);
  EXPECT_EQ(p->hdev, hdev_);
  Standin_EngSetDevicePdev(hdev_, dhpdev);
  ASSERT_NE(DrvEnableSurface(dhpdev), nullptr);
  DrvDisableSurface(dhpdev);
  DrvDisablePDEV(dhpdev);
  EXPECT_EQ(g_Drender.nRefCount, attachCount_);
}

TEST_F(DeviceRecordTest, EnableAndDisableBalanceTheSharedDataCount) {
  GDIINFO gi;
  DEVINFO di;
  DHPDEV first = Enable(printer_, nullptr, &gi, &di);
  SKIP_WITHOUT_SETTINGS_BLOCK(first);
  ASSERT_NE(first, nullptr);
  DHPDEV second = Enable(printer_, nullptr, &gi, &di);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(g_Drender.nRefCount, attachCount_ + 2);
  DrvCompletePDEV(second, hdev_);
  ASSERT_NE(DrvEnableSurface(second), nullptr);  // a surface GDI never disabled
  DrvDisablePDEV(first);
  EXPECT_EQ(g_Drender.nRefCount, attachCount_ + 1);
  DrvDisablePDEV(second);
  EXPECT_EQ(g_Drender.nRefCount, attachCount_);
  EXPECT_NE(g_Drender.pModel, nullptr);  // the attach's reference still holds it
}

// A driver folder holding everything but the font library.
TEST_F(DeviceRecordTest, EnableFailsWithoutTheFontLibraryBesideTheDriver) {
  std::string dir = HomeDir() + "/nofonts";
  std::filesystem::create_directories(dir);
  for (const char *f : {"TAVLIN_X.DLL", "TAVLIN_D.XDT", "TAVLIN_C.DLL"})
    if (std::filesystem::exists(TestBinDir() + "/" + f)) std::filesystem::copy_file(TestBinDir() + "/" + f, dir + "/" + f);
  std::string error;
  ASSERT_TRUE(Setup_InstallDriver(WinPath(dir), error)) << error;

  PDEV *p = static_cast<PDEV *>(GlobalAlloc(GPTR, sizeof(PDEV)));
  p->Settings = Settings(kA4, 2100, 2970, 600);
  Pdev_InitJobFields(p, &p->Settings);
  EXPECT_FALSE(Pdev_InitDevice(p, &p->Settings, printer_, u"ZT7210 Test"));
  EXPECT_EQ(p->hFontModule, nullptr);
  Pdev_FreeDeviceResources(p);
  GlobalFree(p);

  GDIINFO gi;
  DEVINFO di;
  EXPECT_EQ(Enable(printer_, nullptr, &gi, &di), nullptr);
  EXPECT_EQ(g_Drender.nRefCount, attachCount_);
}

TEST_F(DeviceRecordTest, DeviceHooksRefuseAnInvalidRecord) {
  std::vector<BYTE> junk(sizeof(PDEV), 0);
  DHPDEV bad = reinterpret_cast<DHPDEV>(junk.data());
  SetLastError(0);
  EXPECT_EQ(DrvEnableSurface(bad), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DrvCompletePDEV(bad, hdev_);
  DrvDisableSurface(bad);
  DrvDisablePDEV(bad);
  DrvDisablePDEV(nullptr);
  EXPECT_EQ(g_Drender.nRefCount, attachCount_);
  EXPECT_TRUE(std::all_of(junk.begin(), junk.end(), [](BYTE b) { return b == 0; }));
}

}  // namespace
