// Engine surfaces: bitmap layouts, caller bits, locking, devices and the
// record of calls on device surfaces.
#include <cstring>

#include "engine_bitmap.h"
#include "standin/engine.h"
#include "standin/engine_log.h"
#include "testing/standin_fixture.h"

namespace {

class EngineSurfaceTest : public StandinTest {};

struct LayoutCase {
  ULONG format;
  LONG cx;
  LONG stride;  // rows padded to 32 bits
};

TEST_F(EngineSurfaceTest, BitmapRowsArePaddedAndOrientedByTheFlag) {
  const LayoutCase cases[] = {
      {BMF_1BPP, 33, 8}, {BMF_4BPP, 9, 8}, {BMF_8BPP, 5, 8}, {BMF_16BPP, 3, 8}, {BMF_24BPP, 5, 16}, {BMF_32BPP, 2, 8},
  };
  for (const LayoutCase &c : cases) {
    for (FLONG fl : {FLONG(BMF_TOPDOWN), FLONG(0), FLONG(BMF_NOZEROINIT)}) {
      SCOPED_TRACE(testing::Message() << "format " << c.format << " flags " << fl);
      HBITMAP hbm = EngCreateBitmap(SIZEL{c.cx, 3}, 0, c.format, fl, nullptr);
      ASSERT_NE(nullptr, hbm);
      SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
      ASSERT_NE(nullptr, so);
      EXPECT_EQ(STYPE_BITMAP, so->iType);
      EXPECT_EQ(c.format, so->iBitmapFormat);
      EXPECT_EQ(ULONG(c.stride * 3), so->cjBits);
      EXPECT_EQ(reinterpret_cast<HSURF>(hbm), so->hsurf);
      BYTE *bits = static_cast<BYTE *>(so->pvBits);
      if (fl & BMF_TOPDOWN) {
        EXPECT_EQ(c.stride, so->lDelta);
        EXPECT_EQ(bits, so->pvScan0);
        EXPECT_EQ(BMF_TOPDOWN, so->fjBitmap & BMF_TOPDOWN);
      } else {
        EXPECT_EQ(-c.stride, so->lDelta);
        EXPECT_EQ(bits + 2 * c.stride, so->pvScan0);  // the top row is the last in memory
        EXPECT_EQ(0, so->fjBitmap & BMF_TOPDOWN);
      }
      for (ULONG i = 0; i < so->cjBits; ++i) ASSERT_EQ(0, bits[i]);  // cleared, also without zero-init
      EngUnlockSurface(so);
      EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(hbm)));
    }
  }
}

TEST_F(EngineSurfaceTest, LongerRowLengthIsKept) {
  struct {
    LONG lWidth;
    LONG stride;
  } const cases[] = {{0, 4}, {2, 4}, {4, 4}, {9, 12}, {20, 20}};
  for (const auto &c : cases) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{3, 2}, c.lWidth, BMF_8BPP, BMF_TOPDOWN, nullptr);
    ASSERT_NE(nullptr, hbm);
    SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    EXPECT_EQ(c.stride, so->lDelta) << c.lWidth;
    EXPECT_EQ(ULONG(2 * c.stride), so->cjBits);
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
}

TEST_F(EngineSurfaceTest, BadBitmapRequestsAreRefused) {
  struct {
    LONG cx, cy;
    ULONG format;
  } const cases[] = {{4, 4, 0}, {4, 4, BMF_4RLE}, {4, 4, BMF_JPEG}, {4, 4, 99}, {0, 4, BMF_8BPP}, {4, -1, BMF_8BPP}};
  for (const auto &c : cases) {
    SetLastError(0);
    EXPECT_EQ(nullptr, EngCreateBitmap(SIZEL{c.cx, c.cy}, 0, c.format, 0, nullptr)) << c.format;
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  }
  // More bytes than a bitmap's size field can count.
  SetLastError(0);
  EXPECT_EQ(nullptr, EngCreateBitmap(SIZEL{0x10000, 0x10000}, 0, BMF_32BPP, 0, nullptr));
  EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
}

TEST_F(EngineSurfaceTest, CallerBitsAreUsedWithTheCallersRowLength) {
  BYTE bits[3 * 12] = {};
  // A row length shorter than the row is refused.
  EXPECT_EQ(nullptr, EngCreateBitmap(SIZEL{4, 3}, 11, BMF_24BPP, 0, bits));
  HBITMAP hbm = EngCreateBitmap(SIZEL{4, 3}, 12, BMF_24BPP, 0, bits);
  ASSERT_NE(nullptr, hbm);
  SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  ASSERT_NE(nullptr, so);
  EXPECT_EQ(-12, so->lDelta);
  RECTL topRow = {0, 0, 4, 1};
  EXPECT_TRUE(EngEraseSurface(so, &topRow, 0x112233));
  EXPECT_EQ(0x33, bits[24]);  // the top row of a bottom-up bitmap is last in memory
  EXPECT_EQ(0x11, bits[26]);
  EXPECT_EQ(0, bits[0]);
  STANDIN_SURFACE_INFO info = {};
  ASSERT_TRUE(Standin_EngQuerySurface(reinterpret_cast<HSURF>(hbm), &info));
  EXPECT_FALSE(info.bOwnBits);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(hbm)));
}

TEST_F(EngineSurfaceTest, LockedSurfaceOutlivesItsDeletion) {
  EngineBitmap bitmap(4, 4, BMF_8BPP);
  ASSERT_TRUE(bitmap.ok());
  HSURF h = bitmap.hsurf();
  SURFOBJ *second = EngLockSurface(h);
  EXPECT_EQ(bitmap.so(), second);
  STANDIN_SURFACE_INFO info = {};
  ASSERT_TRUE(Standin_EngQuerySurface(h, &info));
  EXPECT_EQ(2u, info.cLocks);
  EXPECT_TRUE(info.bOwnBits);
  EngUnlockSurface(second);

  EXPECT_TRUE(EngDeleteSurface(h));
  SetLastError(0);
  EXPECT_FALSE(EngDeleteSurface(h));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(nullptr, EngLockSurface(h));
  // Still locked by `bitmap`: its pixels can be drawn until it is unlocked.
  RECTL all = {0, 0, 4, 4};
  EXPECT_TRUE(EngEraseSurface(bitmap.so(), &all, 7));
  EXPECT_EQ(7u, bitmap.get(3, 3));
}

TEST_F(EngineSurfaceTest, DriverChangedFieldsCannotReachBeyondTheBits) {
  EngineBitmap bitmap(4, 4, BMF_8BPP);
  ASSERT_TRUE(bitmap.ok());
  RECTL all = {0, 0, 100, 100};
  bitmap.so()->sizlBitmap.cy = 100;
  SetLastError(0);
  EXPECT_FALSE(EngEraseSurface(bitmap.so(), &all, 1));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  bitmap.so()->sizlBitmap.cy = 4;
  bitmap.so()->lDelta = 2;  // shorter than a row
  EXPECT_FALSE(EngEraseSurface(bitmap.so(), &all, 1));
  bitmap.so()->lDelta = 4;
  EXPECT_TRUE(EngEraseSurface(bitmap.so(), &all, 1));  // clipped to the bitmap
  EXPECT_EQ(std::vector<ULONG>(16, 1), bitmap.pixels());
}

BOOL TestRealizeBrush(BRUSHOBJ *, SURFOBJ *, SURFOBJ *, SURFOBJ *, XLATEOBJ *, ULONG) { return FALSE; }

TEST_F(EngineSurfaceTest, DeviceSurfaceTakesTheDevicesHandlesWhenAssociated) {
  DRVFN rows[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PVOID>(&TestRealizeBrush)}};
  HDEV hdev = Standin_EngCreateDevice(rows, 1);
  ASSERT_NE(nullptr, hdev);
  EXPECT_EQ(reinterpret_cast<PVOID>(&TestRealizeBrush), Standin_EngGetDeviceHook(hdev, INDEX_DrvRealizeBrush));
  EXPECT_EQ(nullptr, Standin_EngGetDeviceHook(hdev, INDEX_DrvBitBlt));
  int record = 0;
  ASSERT_TRUE(Standin_EngSetDevicePdev(hdev, reinterpret_cast<DHPDEV>(&record)));

  HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&record), SIZEL{4960, 7016}, BMF_24BPP);
  ASSERT_NE(nullptr, hsurf);
  EXPECT_FALSE(EngAssociateSurface(hsurf, reinterpret_cast<HDEV>(hsurf), 0));  // not a device
  ASSERT_TRUE(EngAssociateSurface(hsurf, hdev, 0x225FB));
  ASSERT_TRUE(EngMarkBandingSurface(hsurf));
  SURFOBJ *so = EngLockSurface(hsurf);
  ASSERT_NE(nullptr, so);
  EXPECT_EQ(STYPE_DEVICE, so->iType);
  EXPECT_EQ(nullptr, so->pvBits);
  EXPECT_EQ(reinterpret_cast<DHSURF>(&record), so->dhsurf);
  EXPECT_EQ(reinterpret_cast<DHPDEV>(&record), so->dhpdev);
  EXPECT_EQ(hdev, so->hdev);
  STANDIN_SURFACE_INFO info = {};
  ASSERT_TRUE(Standin_EngQuerySurface(hsurf, &info));
  EXPECT_EQ(FLONG(0x225FB), info.flHooks);
  EXPECT_TRUE(info.bBanding);
  EXPECT_EQ(hdev, info.hdev);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(hsurf));
  EXPECT_TRUE(Standin_EngDeleteDevice(hdev));
  EXPECT_FALSE(Standin_EngSetDevicePdev(hdev, nullptr));
}

// The engine cannot draw on the device's own surface: each service records
// its call and answers TRUE; nothing is read from such a surface.
TEST_F(EngineSurfaceTest, CallsOnADeviceSurfaceAreRecorded) {
  HSURF hsurf = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
  ASSERT_NE(nullptr, hsurf);
  SURFOBJ *device = EngLockSurface(hsurf);
  EngineBitmap bitmap(10, 10, BMF_24BPP);
  RECTL rect = {0, 0, 10, 10};
  POINTL origin = {0, 0};
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {10, 10, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT mesh = {0, 1};
  Standin_EngResetCalls();
  EXPECT_TRUE(EngBitBlt(device, bitmap.so(), nullptr, nullptr, nullptr, &rect, &origin, nullptr, nullptr, nullptr,
                        0xCCCC));
  EXPECT_TRUE(EngCopyBits(device, bitmap.so(), nullptr, nullptr, &rect, &origin));
  EXPECT_TRUE(EngStretchBlt(device, bitmap.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &rect, &rect, nullptr,
                            COLORONCOLOR));
  EXPECT_TRUE(EngStretchBltROP(device, bitmap.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &rect, &rect,
                               nullptr, COLORONCOLOR, nullptr, 0xCCCC));
  EXPECT_TRUE(EngGradientFill(device, nullptr, nullptr, v, 2, &mesh, 1, &rect, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_TRUE(EngEraseSurface(device, &rect, 0));
  for (const char *service : {"EngBitBlt", "EngCopyBits", "EngStretchBlt", "EngStretchBltROP", "EngGradientFill",
                              "EngEraseSurface"})
    EXPECT_EQ(1u, Standin_EngCallCount(service)) << service;

  // The device surface as a source cannot be read.
  SetLastError(0);
  EXPECT_FALSE(EngCopyBits(bitmap.so(), device, nullptr, nullptr, &rect, &origin));
  EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
  EngUnlockSurface(device);
  EngDeleteSurface(hsurf);
}

TEST_F(EngineSurfaceTest, DataModulesHaveNoResourcesYet) {
  std::u16string missing = TestBinDirWin() + u"NO_SUCH.DLL";
  EXPECT_EQ(nullptr, EngLoadModule(missing.data()));
  std::u16string library = TestBinDirWin() + u"libwinstandin.so";
  HANDLE module = EngLoadModule(library.data());
  ASSERT_NE(nullptr, module);
  ULONG size = 99;
  SetLastError(0);
  EXPECT_EQ(nullptr, EngFindResource(module, 1, 259, &size));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
  EngFreeModule(module);
  int notAModule = 0;
  SetLastError(0);
  EXPECT_EQ(nullptr, EngFindResource(&notAModule, 1, 259, &size));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace
