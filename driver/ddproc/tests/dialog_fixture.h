// The fixture of the library's dialog tests: the module data of the shipped
// package, the template library, and the user-interface library bound from
// beside a chosen TAVLIN_D.DLL (the shipped one, or the one beside the
// user-interface library's double).
#pragma once

#include <gtest/gtest.h>

#include <standin/ui_script.h>
#include <win/windows.h>

#include <cstdlib>
#include <string>

#include "ddproc.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"

// The folder of the user-interface library's double.
inline std::string DdDoubleDir() {
  const std::string path = DoublePath("TAVLIN_U.DLL");
  return path.substr(0, path.rfind('/'));
}

class DdDialogTest : public StandinTest {
 protected:
  void AttachLibrary(const std::string &moduleDir) {
    Standin_UiReset();
    hModule_ = LoadLibraryW(TestWinPath(moduleDir + "/TAVLIN_D.DLL").c_str());
    ASSERT_NE(hModule_, nullptr);
    hShipped_ = LoadLibraryW(TestWinPath(TestBinDir() + "/TAVLIN_D.DLL").c_str());
    ASSERT_NE(hShipped_, nullptr);
    Dd_LoadModuleData(hShipped_);
    ASSERT_NE(g_DdModule.pModel, nullptr);
    g_DdModule.hModule = hModule_;
    g_DdModule.hDlgRes = LoadLibraryW(TestWinPath(TestBinDir() + "/TAVLIN_S.DLL").c_str());
    ASSERT_NE(g_DdModule.hDlgRes, nullptr);
  }
  void TearDown() override {
    Standin_UiReset();
    Dd_ProcessDetach();  // the template library, the model and the lists
    g_DdModule.hModule = nullptr;
    if (hShipped_) FreeLibrary(hShipped_);
    if (hModule_) FreeLibrary(hModule_);
    for (const char *pszName : {"TAVLIN_TEST_REFUSED_CONTROL", "TAVLIN_TEST_DO_CONSTRAINTS", "TAVLIN_TEST_DLMANAGER"})
      unsetenv(pszName);
    StandinTest::TearDown();
  }

  HMODULE hModule_ = nullptr, hShipped_ = nullptr;
};
