// A device record whose output is captured in a memory page store, so that
// tests read back exactly what the writers produced through the library's
// own output routine, raw or decoded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drender.h"
#include "output/gstate_cache.h"
#include "output/page_store.h"
#include "pdev.h"
#include "testing/standin_fixture.h"
#include "testing/xl_decoder.h"

class XlCaptureTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    g_Drender.pModel = nullptr;
    pdev_ = std::make_unique<PDEV>();
    pdev_->nResoH = pdev_->nResoV = 600;
    store_ = Out_CreateStore(1, STORE_KIND_MEMORY);
    ASSERT_NE(store_, nullptr);
    pdev_->bCaptureMode = 1;
    pdev_->pCaptureStore = store_;
    Xl_InitGraphicsStateCache(pdev_.get());
  }
  void TearDown() override {
    if (pdev_) Xl_FreeGraphicsStateCache(pdev_.get());
    Out_DestroyStore(store_);
    StandinTest::TearDown();
  }

 public:
  PDEV *Dev() { return pdev_.get(); }
  OEMDEV &Record() { return pdev_->Settings.DriverDM.OemDev; }

  // A valid record on an ordinary A4 page that the drawing hooks draw on: one
  // band, the document paper is the output paper, no scaling.
  void PrepareDrawablePage() {
    PDEV *p = Dev();
    p->wSignature = p->wSignature2 = PDEV_SIGNATURE;
    p->dwSize = PDEV_SIZE;
    p->dwDrawSwitch = PDEV_DRAW_SWITCH;
    p->cBands = 1;
    p->Bands[0].dwFlags = PDEV_BAND_DRAWN;
    PageGeometry &g = p->Geometry;
    g.nPaperWidthMM = 2100;
    g.nPaperHeightMM = 2970;
    Record().nOutPaperSize = OUT_PAPER_COUNTERPART;
    Record().bScaleAuto = 1;
    Record().nScale = 100;
  }
  GraphicsStateCache &Cache() { return *Xl_GetGraphicsStateCache(pdev_.get()); }

  // The bytes written since the last call.
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> bytes(store_->dwHighWater);
    uint32_t cbRead = 0;
    if (!bytes.empty()) {
      EXPECT_TRUE(Out_ReadStore(store_, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), &cbRead));
    }
    Out_ResetStore(store_, TRUE);
    return bytes;
  }

  // The operators written since the last call, one listing line each.
  std::vector<std::string> TakeListing() {
    std::vector<uint8_t> bytes = Take();
    std::vector<XlDecOp> ops;
    std::string error;
    EXPECT_TRUE(XlDecode(bytes, &ops, &error)) << error;
    return XlListingLines(ops);
  }

 protected:
  std::unique_ptr<PDEV> pdev_;
  PageStore *store_ = nullptr;
};
