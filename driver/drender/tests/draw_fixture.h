// A valid device record whose output is captured, with the stand-in engine's
// brushes, clips and paths on its surface: the fixture of the drawing and
// text tests.
#pragma once

#include <vector>

#include <standin/engine.h>

#include "draw/brush_select.h"
#include "draw/clip_select.h"
#include "device_lists.h"
#include "hooks.h"
#include "draw/path_output.h"
#include "xl_capture_fixture.h"

inline POINTFIX Fix(LONG x, LONG y) { return {x * 16, y * 16}; }

class DrawTest : public XlCaptureTest {
 protected:
  void SetUp() override {
    XlCaptureTest::SetUp();
    PrepareDrawablePage();
    PDEV *p = Dev();
    Record().nColorMode = 1;
    Xl_ResetGraphicsStateCache(p);

    DRVFN rows[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PVOID>(DrvRealizeBrush)}};
    hdev_ = Standin_EngCreateDevice(rows, 1);
    ASSERT_NE(hdev_, nullptr);
    Standin_EngSetDevicePdev(hdev_, reinterpret_cast<DHPDEV>(p));
    surface_.dhpdev = reinterpret_cast<DHPDEV>(p);
    surface_.hdev = hdev_;
    surface_.sizlBitmap = {4800, 6800};
    surface_.iType = STYPE_DEVICE;
  }
  void TearDown() override {
    for (BRUSHOBJ *b : brushes_) Standin_EngDeleteBrush(b);
    for (CLIPOBJ *c : clips_) Standin_EngDeleteClipObj(c);
    for (PATHOBJ *path : paths_) EngDeletePath(path);
    if (pdev_) Draw_ForgetClipPath(Dev());
    Standin_EngDeleteDevice(hdev_);
    XlCaptureTest::TearDown();
  }

  SURFOBJ *Surface() { return &surface_; }

  BRUSHOBJ *Solid(ULONG cr) { return Keep(Standin_EngCreateSolidBrush(Surface(), cr, cr)); }
  BRUSHOBJ *Hatch(ULONG iHatch, ULONG fore, ULONG back) {
    return Keep(Standin_EngCreateHatchBrush(Surface(), iHatch, fore, back));
  }
  BRUSHOBJ *Keep(BRUSHOBJ *b) {
    EXPECT_NE(b, nullptr);
    brushes_.push_back(b);
    return b;
  }
  CLIPOBJ *Clip(std::initializer_list<RECTL> rects) {
    std::vector<RECTL> v(rects);
    CLIPOBJ *c = Standin_EngCreateClipObj(v.data(), ULONG(v.size()));
    EXPECT_NE(c, nullptr);
    clips_.push_back(c);
    return c;
  }
  // A path of figures, each a list of points; a figure is closed when asked.
  PATHOBJ *Path(std::initializer_list<std::vector<POINTFIX>> figures, bool bClose = false) {
    PATHOBJ *ppo = EngCreatePath();
    EXPECT_NE(ppo, nullptr);
    for (const auto &f : figures) {
      PATHOBJ_bMoveTo(ppo, f[0]);
      std::vector<POINTFIX> rest(f.begin() + 1, f.end());
      if (!rest.empty()) PATHOBJ_bPolyLineTo(ppo, rest.data(), ULONG(rest.size()));
      if (bClose) PATHOBJ_bCloseFigure(ppo);
    }
    paths_.push_back(ppo);
    return ppo;
  }
  PATHOBJ *RawPath(std::initializer_list<std::pair<FLONG, std::vector<POINTFIX>>> records) {
    PATHOBJ *ppo = EngCreatePath();
    EXPECT_NE(ppo, nullptr);
    for (const auto &r : records) EXPECT_TRUE(Standin_EngPathAddRecord(ppo, r.first, r.second.data(), ULONG(r.second.size())));
    paths_.push_back(ppo);
    return ppo;
  }

  HDEV hdev_ = nullptr;
  SURFOBJ surface_ = {};
  std::vector<BRUSHOBJ *> brushes_;
  std::vector<CLIPOBJ *> clips_;
  std::vector<PATHOBJ *> paths_;
};
