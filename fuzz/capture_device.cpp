#include "capture_device.h"

#include "drender.h"
#include "output/gstate_cache.h"
#include "output/page_store.h"
#include "pdev.h"

CaptureDevice::CaptureDevice() {
  g_Drender.pModel = nullptr;
  pdev_ = new PDEV();
  pdev_->nResoH = pdev_->nResoV = 600;
  store_ = Out_CreateStore(1, STORE_KIND_MEMORY);
  pdev_->bCaptureMode = 1;
  pdev_->pCaptureStore = store_;
  Xl_InitGraphicsStateCache(pdev_);
}

CaptureDevice::~CaptureDevice() {
  Xl_FreeGraphicsStateCache(pdev_);
  Out_DestroyStore(store_);
  delete pdev_;
}

uint32_t CaptureDevice::Drain() {
  const uint32_t cb = store_ ? store_->dwHighWater : 0;
  if (store_) Out_ResetStore(store_, TRUE);
  return cb;
}
