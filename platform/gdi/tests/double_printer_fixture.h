// A printer whose driver is the rendering library double, for the tests of
// what GDI calls on a printer's device context reach the driver with: the
// double's log of hook calls, its settings, and a context in an open page.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin/control.h"
#include "standin/paths.h"
#include "testing/doubles/gdi_driver_double.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/winddi.h"
#include "win/wingdi.h"
#include "win/winspool.h"

// Registers a printer whose driver is the double's DLL and hands each test a printer context in an
// open page, with the double's logged lines collected in g_log. SetUp installs the driver and the
// printer under administrator rights, then loads the installed DLL itself to reach its
// configuration entry point and to point its log at Record. Page must follow SetUp: it passes
// settings to the double before the context exists, starts a document and a page, then empties the
// log so Take returns only what the test draws. TearDown ends the document, detaches the log and
// restores default settings before unloading the DLL.
constexpr const char16_t *kPrinter = u"Double Printer";

// Shared by Record and Take; the double appends to it through Record for as long as the callback
// stays set.
inline std::vector<std::string> g_log;
inline void Record(const char *line) { g_log.push_back(line); }
using Lines = std::vector<std::string>;

class DoublePrinterTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    g_log.clear();
    const std::string dir = HomeDir() + "/drivers";
    // ASSERT_EQ on 0 makes the setup fail if a drivers folder already exists in the home
    // directory.
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    std::error_code error;
    std::filesystem::copy_file(std::string(TAVLIN_DOUBLES_DIR) + "/gdi/TAVLIN_X.DLL", dir + "/TAVLIN_X.DLL", error);
    ASSERT_FALSE(error) << error.message();
    std::u16string winDir;
    ASSERT_TRUE(Standin_PosixPathToWin(dir.c_str(), winDir));
    // Only setting the driver directory and registering the driver and the printer run with
    // administrator rights; they are dropped as soon as the printer exists.
    Standin_SetAdministrator(TRUE);
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(winDir.c_str()));
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(u"Double Driver");
    info.pDriverPath = const_cast<LPWSTR>(u"TAVLIN_X.DLL");
    info.pDataFile = const_cast<LPWSTR>(u"TAVLIN_D.XDT");
    info.pConfigFile = const_cast<LPWSTR>(u"TAVLIN_X.DLL");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
    PRINTER_INFO_2W printer = {};
    printer.pPrinterName = const_cast<LPWSTR>(kPrinter);
    printer.pPortName = const_cast<LPWSTR>(u"LPT1:");
    printer.pDriverName = const_cast<LPWSTR>(u"Double Driver");
    printer.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    ASSERT_TRUE(h && ClosePrinter(h));
    Standin_SetAdministrator(FALSE);
    // The fixture loads the installed copy of the DLL to reach the double's exported configuration
    // and log functions.
    driver_ = LoadLibraryW((winDir + u"\\TAVLIN_X.DLL").c_str());
    ASSERT_NE(nullptr, driver_);
    configure_ = reinterpret_cast<PFN_GdiDriverDouble_Configure>(GetProcAddress(driver_, "GdiDriverDouble_Configure"));
    reinterpret_cast<PFN_GdiDouble_SetLog>(GetProcAddress(driver_, "GdiDouble_SetLog"))(Record);
  }

  void TearDown() override {
    if (hdc_) {
      EndDoc(hdc_);
      DeleteDC(hdc_);
    }
    if (driver_) {
      // The log callback is detached and the default settings handed back while the DLL is still
      // loaded, before FreeLibrary.
      reinterpret_cast<PFN_GdiDouble_SetLog>(GetProcAddress(driver_, "GdiDouble_SetLog"))(nullptr);
      GDI_DRIVER_DOUBLE_SETTINGS defaults;
      configure_(&defaults);
      FreeLibrary(driver_);
    }
    StandinTest::TearDown();
  }

  // A context in an open page; the log starts after StartPage.
  HDC Page(const GDI_DRIVER_DOUBLE_SETTINGS &settings = GDI_DRIVER_DOUBLE_SETTINGS()) {
    // Settings reach the double before CreateDCW, so they are already in place when the printer
    // context is created.
    configure_(&settings);
    hdc_ = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    EXPECT_NE(nullptr, hdc_);
    DOCINFOW di = {};
    di.cbSize = sizeof(di);
    di.lpszDocName = u"Document";
    EXPECT_GT(StartDocW(hdc_, &di), 0);
    EXPECT_GT(StartPage(hdc_), 0);
    // Clearing here drops whatever was logged while the context was created and the document and
    // page were started.
    g_log.clear();
    return hdc_;
  }

  // The drawing lines logged since the last call.
  static Lines Take() {
    Lines lines;
    // Swapping hands back the lines and leaves the shared log empty for the next Take.
    lines.swap(g_log);
    return lines;
  }

  HMODULE driver_ = nullptr;
  PFN_GdiDriverDouble_Configure configure_ = nullptr;
  HDC hdc_ = nullptr;
};
