// The shipped device description loaded as the shared device data, a printer
// of the package's driver whose files are the deliverables, and a GDI device
// for the rendering library's hooks: the fixture of the tests that enable
// device records.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/engine.h>
#include <win/winspool.h>

#include "device_lists.h"
#include "drender.h"
#include "printer_setup.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"

constexpr int16_t kA3 = 8, kA4 = 9, kLetter = 1, kUserPaper = 256, kUnknownPaper = 77;

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW *, LPWSTR, ULONG, HSURF *, ULONG, ULONG *, ULONG, DEVINFO *, HDEV, LPWSTR,
                                HANDLE);
extern "C" void DrvCompletePDEV(DHPDEV, HDEV);
extern "C" void DrvDisablePDEV(DHPDEV);
extern "C" HSURF DrvEnableSurface(DHPDEV);
extern "C" void DrvDisableSurface(DHPDEV);

inline std::u16string BinDirWithoutSlash() {
  std::u16string dir = TestBinDirWin();
  if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
  return dir;
}

// The shipped device description loaded as the shared device data, and a
// printer of the package's driver whose files are the deliverables.
class DeviceRecordTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // Any library of the deliverables' folder serves as the module beside
    // which the device description lies.
    self_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_F.DLL").c_str());
    ASSERT_NE(self_, nullptr);
    g_Drender = {};
    g_Drender.hModule = self_;
    g_Drender.nDefaultPaperId = -1;
    ASSERT_TRUE(Pdev_AcquireDeviceData());  // the attach's reference
    attachCount_ = g_Drender.nRefCount;

    std::string error;
    PrinterSetup setup;
    setup.name = u"ZT7210 Test";
    ASSERT_TRUE(Setup_AddPrinter(setup, BinDirWithoutSlash(), error)) << error;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZT7210 Test"), &printer_, nullptr));

    std::vector<DRVFN> rows(32);
    memcpy(rows.data(), DrvHookTable, sizeof(DrvHookTable));
    hdev_ = Standin_EngCreateDevice(rows.data(), 32);
    ASSERT_NE(hdev_, nullptr);
  }
  void TearDown() override {
    for (PDEV *p : records_) FreeRecord(p);
    if (hdev_) Standin_EngDeleteDevice(hdev_);
    if (printer_) ClosePrinter(printer_);
    while (g_Drender.nRefCount > 0) Pdev_ReleaseDeviceData();
    if (self_) FreeLibrary(self_);
    StandinTest::TearDown();
  }

  // Settings of a page: paper id and size, settings margins, resolution.
  static JobSettings Settings(int16_t nPaper, int16_t cx, int16_t cy, int16_t nReso, uint8_t nOrientation = 1,
                              uint8_t bLandscape270 = 0) {
    JobSettings s = {};
    s.DriverDM.OemDev = g_OemDevTemplate;
    OEMDEV &r = s.DriverDM.OemDev;
    r.nPaperSize = nPaper;
    r.sizPaper.cx = cx;
    r.sizPaper.cy = cy;
    r.rcMargin.left = r.rcMargin.top = r.rcMargin.right = r.rcMargin.bottom = 0;
    r.nResoH = r.nResoV = r.nResoHV = nReso;
    r.nOrientation = nOrientation;
    r.bLandscape270 = bLandscape270;
    return s;
  }

  // A record initialised as DrvEnablePDEV does once the settings are built.
  PDEV *MakeRecord(const JobSettings &settings) {
    PDEV *p = static_cast<PDEV *>(GlobalAlloc(GPTR, sizeof(PDEV)));
    p->Settings = settings;
    p->wSignature = p->wSignature2 = PDEV_SIGNATURE;
    p->dwSize = PDEV_SIZE;
    p->pSettings = &p->Settings;
    Pdev_InitJobFields(p, p->pSettings);
    EXPECT_TRUE(Pdev_InitDevice(p, p->pSettings, printer_, u"ZT7210 Test"));
    Pdev_ResetState(p, p->pSettings, PDEV_PHASE_ENABLE);
    p->hdev = hdev_;
    Standin_EngSetDevicePdev(hdev_, reinterpret_cast<DHPDEV>(p));  // as GDI does after the enable
    records_.push_back(p);
    return p;
  }
  static void FreeRecord(PDEV *p) {
    Pdev_ResetState(p, p->pSettings, PDEV_PHASE_DISABLE);  // as DrvDisablePDEV does
    Pdev_DestroySurface(p);
    Pdev_FreeDeviceResources(p);
    GlobalFree(p);
  }

  // A paper row of the loaded model whose device margins a test changes.
  static void SetPaperArea(int16_t nPaper, std::initializer_list<int32_t> area) {
    PaperSizeRow *pRow = Dev_FindPaperSize(g_Drender.pModel, nPaper);
    ASSERT_NE(pRow, nullptr);
    ASSERT_TRUE(pRow->bAreas);
    std::copy(area.begin(), area.end(), pRow->Areas[0]);
  }

  HMODULE self_ = nullptr;
  HANDLE printer_ = nullptr;
  HDEV hdev_ = nullptr;
  LONG attachCount_ = 0;
  std::vector<PDEV *> records_;
};
