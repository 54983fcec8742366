// The user-interface library's module state built from the shipped device
// description (as process attach builds it), and a printer "Office" of the
// driver, for the tests of the operations behind its exports.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "devdmode.h"
#include "dproc.h"
#include "oemdev.h"
#include "settings_printer.h"
#include "testing/driver_fixture.h"
#include "testing/ui_sheet.h"
#include "ui_queries.h"
#include "ui_tables.h"

class UiModuleTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    g_DefaultOemDev = g_OemDevTemplate;
    Dom_InitDefaultDevOption();
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Ui_LoadDeviceData(pFile, nullptr);
    Xdt_Close(pFile);
    ASSERT_NE(g_pDeviceModel, nullptr);
    Ui_ApplyLocaleToDefaultOemDev(g_pDeviceModel, nullptr);
    InstallSettingsDriver(kSettingsDriver);
    AddSettingsPrinter(u"Office", kSettingsDriver);
    hPrinter_ = OpenSettingsPrinter(u"Office");
    settings_ = std::make_unique<JobSettings>();
  }
  void TearDown() override {
    sheet_.reset();
    g_UiModule.hDlgRes = nullptr;
    if (templates_) FreeLibrary(templates_);
    templates_ = nullptr;
    if (hPrinter_) ClosePrinter(hPrinter_);
    Ui_FreeDeviceDataTables();
    memset(g_UiModule.DeviceProcs.Slots, 0, sizeof(g_UiModule.DeviceProcs.Slots));
    StandinTest::TearDown();
  }

  // The message tables, filled by loading the shipped description again
  // (the caller frees them with Ui_FreeMessageTables).
  void LoadMessageTables() {
    Ui_AllocMessageTables();
    Ui_FreeDeviceDataTables();
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Ui_LoadDeviceData(pFile, nullptr);
    Xdt_Close(pFile);
  }

  // The dialog templates of the resource library, where the pages and
  // dialogs find them (freed at tear-down).
  void LoadTemplates() {
    templates_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    g_UiModule.hDlgRes = templates_;
  }

  // What a page or dialog needs to open: the module with its message texts,
  // the printer's document defaults in the block and the dialog templates.
  // Called by a fixture's SetUp in place of this class's.
  void SetUpForDialogs() {
    UiModuleTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadMessageTables());
    ResetSettings();
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
  }

  // A sheet over the printer whose working settings are the block's.
  void OpenSheet(HANDLE hPrinter, int nSheetKind = SHEET_KIND_DOCUMENT) {
    sheet_ = std::make_unique<UiSheet>(hPrinter, nSheetKind);
    sheet_->state().WorkSettings = *settings_;
  }

  DEVMODEW &Public() { return settings_->DriverDM.dmPublic; }
  OEMDEV &Record() { return settings_->DriverDM.OemDev; }
  DevDMode &PrinterWide() { return settings_->DevDM; }

  // The document defaults of the printer into the block, with its printer
  // handle in the record, as the printer interface prepares it.
  void ResetSettings() {
    Public().dmSize = sizeof(DEVMODEW);
    Public().dmDriverExtra = DRIVERDEVMODE_EXTRA;
    Public().dmSpecVersion = DM_SPECVERSION;
    Public().dmDriverVersion = UI_DRIVER_VERSION;
    Public().dmFields = 0x2003F0F;
    Record().hPrinter = hPrinter_;
    ASSERT_EQ(Dmd_ResetDocDMode(&Public(), &Record(), 0, u"Office"), 1);
    ASSERT_TRUE(Dom_ResetDevDMode(&PrinterWide()));
  }

  HANDLE hPrinter_ = nullptr;
  std::unique_ptr<JobSettings> settings_;
  HMODULE templates_ = nullptr;
  std::unique_ptr<UiSheet> sheet_;
};
