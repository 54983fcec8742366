// The fixture of the job-control tests: a device record whose output is
// captured in a memory store, under a device model of the test's own.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "device_model.h"
#include "drender.h"
#include "job/command_templates.h"
#include "job/job_values.h"
#include "output/page_store.h"
#include "pdev.h"
#include "testing/standin_fixture.h"

// A device record whose output is captured in a memory store.
class JobTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    pdev_ = static_cast<PDEV *>(calloc(1, sizeof(PDEV)));
    pdev_->pCaptureStore = Out_CreateStore(1, 0);
    pdev_->bCaptureMode = 1;
    saved_model_ = g_Drender.pModel;
    saved_options_ = g_Drender.pDeviceOptions;
    saved_cipher_ = g_pfnJobValueCipher;
    g_Drender.pModel = &model_;
    g_Drender.pDeviceOptions = nullptr;
  }
  void TearDown() override {
    Job_FreeCommandTemplates(pdev_);
    Out_DestroyStore(pdev_->pCaptureStore);
    free(pdev_);
    g_Drender.pModel = saved_model_;
    g_Drender.pDeviceOptions = saved_options_;
    g_pfnJobValueCipher = saved_cipher_;
    StandinTest::TearDown();
  }
  std::string Output() {
    PageStore *store = pdev_->pCaptureStore;
    std::string bytes(store->dwHighWater, '\0');
    uint32_t got = 0;
    if (!bytes.empty()) Out_ReadStore(store, 0, bytes.data(), store->dwHighWater, &got);
    return bytes;
  }
  OEMDEV &Odm() { return pdev_->Settings.DriverDM.OemDev; }

  PDEV *pdev_ = nullptr;
  DeviceModel model_{};
  DeviceModel *saved_model_ = nullptr;
  DeviceOptionRow *saved_options_ = nullptr;
  JobValueCipher saved_cipher_ = nullptr;
};
