// The printer interface library as the spooler loads it: its exports, the
// small entry points, and the library without its device description or its
// user-interface library.
#include "printer_interface_fixture.h"

namespace {

class EntryPointsTest : public PrinterInterfaceTest {};

TEST_F(EntryPointsTest, ExportsTheSpoolerEntryPointsAndNoInnerFunctions) {
  Install();
  for (const char *name : {"DevQueryPrint", "DevQueryPrintEx", "DrvAdvancedDocumentProperties", "DrvConvertDevMode",
                           "DrvDeviceCapabilities", "DrvDocumentProperties", "DrvPrinterEvent",
                           "DrvQueryColorProfile", "DrvUpgradePrinter", "_UdcResetSelfDMode", "DrvDocumentEvent",
                           "DrvDocumentPropertySheets", "DrvDevicePropertySheets", "PrinterProperties"})
    EXPECT_NE(GetProcAddress(hC_, name), nullptr) << name;
  for (const char *name : {"Drv_MergeDevmode", "Drv_LoadPrinterSettings", "Drv_ForwardPageProc"})
    EXPECT_EQ(GetProcAddress(hC_, name), nullptr) << name;
}

TEST_F(EntryPointsTest, PrinterEventsAnswerByEvent) {
  Install();
  struct Case {
    INT event;
    BOOL result;
    DWORD error;  // the last error afterwards (the sentinel when none is set)
  };
  constexpr DWORD kSentinel = 0xABCD;
  const Case cases[] = {
      {PRINTER_EVENT_ADD_CONNECTION, TRUE, kSentinel},
      {PRINTER_EVENT_DELETE_CONNECTION, TRUE, kSentinel},
      {PRINTER_EVENT_CACHE_REFRESH, TRUE, kSentinel},
      {PRINTER_EVENT_CACHE_DELETE, TRUE, kSentinel},
      {PRINTER_EVENT_INITIALIZE, TRUE, kSentinel},
      {PRINTER_EVENT_DELETE, FALSE, kSentinel},  // no error set
      {PRINTER_EVENT_ATTRIBUTES_CHANGED, FALSE, ERROR_INVALID_PARAMETER},
      {0, FALSE, ERROR_INVALID_PARAMETER},
      {99, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(event_(Name(), c.event, 0, 0), c.result) << "event " << c.event;
    EXPECT_EQ(GetLastError(), c.error) << "event " << c.event;
  }
}

// The set-up the spooler asks for when the printer is added: everything
// TAVLIN_U writes, the printer-wide part, the mark; the user-mode driver's
// name only on Windows NT 4.0 (8 characters, no terminator).
TEST_F(EntryPointsTest, AddingAPrinterSetsItUp) {
  Standin_SetOsVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
  Install();
  EXPECT_EQ(PrinterData(u"InitializeData"), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(PrinterData(u"DefaultWatermarks").size(), 4u);
  EXPECT_EQ(PrinterData(u"SetEasySetPreset").size(), 4u);
  EXPECT_EQ(PrinterData(u"InitDataBackup").size(), 64u);
  EXPECT_EQ(PrinterData(u"Private DevMode01").size(), 1024u);
  EXPECT_EQ(PrinterData(u"Private DevMode02").size(), 220u);
  DWORD error = 0;
  EXPECT_TRUE(PrinterData(u"SPLUserModePrinterDriver", &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));

  Standin_SetOsVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT);
  EXPECT_TRUE(event_(Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  const std::u16string y = u"TAVLIN_Y";
  EXPECT_EQ(PrinterData(u"SPLUserModePrinterDriver"),
            std::vector<BYTE>(reinterpret_cast<const BYTE *>(y.data()), reinterpret_cast<const BYTE *>(y.data()) + 16));
}

// A set-up that does not complete leaves the printer unmarked; running again
// it starts from the printer-wide part stored meanwhile and keeps the key
// material, which every stored password and key depends on.
TEST_F(EntryPointsTest, AnIncompleteSetUpRunsAgainWithoutLosingWhatWasStored) {
  Install();
  const std::vector<BYTE> keys = PrinterData(u"InitDataBackup");
  ASSERT_EQ(keys.size(), 64u);
  DWORD zero = 0;
  SetPrinterData(u"InitializeData", REG_DWORD, &zero, sizeof(zero));
  // An administrator's printer-wide setting: the first option's value.
  std::vector<BYTE> part1 = PrinterData(u"Private DevMode01");
  ASSERT_EQ(part1.size(), 1024u);
  const size_t kFirstOptionValue = 132 + offsetof(DevOption, nOptionValue);
  part1[kFirstOptionValue] = 7;
  SetPrinterData(u"Private DevMode01", REG_BINARY, part1.data(), DWORD(part1.size()));

  // Every printer-data write fails: nothing is stored, the printer stays unmarked.
  Standin_FailPrinterDataWrites(1000, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(event_(Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  Standin_FailPrinterDataWrites(0, ERROR_SUCCESS);
  EXPECT_EQ(PrinterData(u"InitializeData"), (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(PrinterData(u"Private DevMode01"), part1);

  // The re-run completes and marks the printer; the setting and the keys stay.
  EXPECT_TRUE(event_(Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(PrinterData(u"InitializeData"), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(PrinterData(u"Private DevMode01")[kFirstOptionValue], 7);
  EXPECT_EQ(PrinterData(u"InitDataBackup"), keys);
  EXPECT_EQ(UiCalls("SetUIAesKeyInfo"), 0);
  EXPECT_EQ(UiCalls("SetEasySetPreset"), 2);
}

// Without TAVLIN_U nothing of its part is written: the printer-wide part is
// stored, but the set-up is not complete and the printer stays unmarked.
TEST_F(EntryPointsTest, ASetUpWithoutTheUserInterfaceLibraryIsNotComplete) {
  Install(Ui::None);
  DWORD error = 0;
  EXPECT_TRUE(PrinterData(u"InitializeData", &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(PrinterData(u"InitDataBackup").empty());
  EXPECT_EQ(PrinterData(u"Private DevMode01").size(), 1024u);
  auto last = reinterpret_cast<DWORD (*)(void)>(GetProcAddress(hC_, "Drv_GetLastSetupResult"));
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(event_(Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(last(), DWORD(0x02 | 0x04 | 0x08));  // watermarks, presets, key material
}

TEST_F(EntryPointsTest, UpgradeTakesOnlyLevelOneWithItsInformation) {
  Install();
  DRIVER_UPGRADE_INFO_1W info = {const_cast<LPWSTR>(kPrinterName), const_cast<LPWSTR>(u"C:\\old")};
  struct Case {
    DWORD level;
    LPBYTE pInfo;
    BOOL result;
  };
  const Case cases[] = {{1, reinterpret_cast<LPBYTE>(&info), TRUE},
                        {1, nullptr, FALSE},
                        {2, reinterpret_cast<LPBYTE>(&info), FALSE},
                        {0, reinterpret_cast<LPBYTE>(&info), FALSE}};
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(upgrade_(c.level, c.pInfo), c.result) << "level " << c.level;
    EXPECT_EQ(GetLastError(), c.result ? 0u : DWORD(ERROR_INVALID_PARAMETER)) << "level " << c.level;
  }
}

TEST_F(EntryPointsTest, EveryJobMayPrintAndNoColourProfileIsOffered) {
  Install();
  HANDLE h = Open();
  DWORD resId = 77;
  EXPECT_TRUE(query_(h, nullptr, &resId));
  EXPECT_EQ(resId, 0u);
  EXPECT_TRUE(query_(h, nullptr, nullptr));
  DEVQUERYPRINT_INFO info = {sizeof(info), 1, h, nullptr, nullptr, 0, 0};
  EXPECT_TRUE(queryEx_(&info));
  ULONG cb = 0;
  FLONG fl = 0;
  SetLastError(0);
  EXPECT_FALSE(profile_(h, nullptr, 0, nullptr, &cb, &fl));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  ClosePrinter(h);
}

TEST_F(EntryPointsTest, LoadsWithoutItsDeviceDescription) {
  Install(Ui::Full, Data{false});
  HANDLE h = Open();
  DWORD resId = 5;
  EXPECT_TRUE(query_(h, nullptr, &resId));
  EXPECT_EQ(resId, 0u);
  // The settings still come from the user-interface library.
  std::vector<BYTE> dm = DriverDefault();
  EXPECT_EQ(PublicOf(dm)->dmFields, 0x2003f0fu);
  EXPECT_EQ(PublicOf(dm)->dmDriverVersion, 0x0100);
  ClosePrinter(h);
}

TEST_F(EntryPointsTest, WithoutTheUserInterfaceLibraryOnlyTheStampedHeaderIsLeft) {
  Install(Ui::None);
  JobSettings *settings = static_cast<JobSettings *>(calloc(1, sizeof(JobSettings)));
  memset(settings, 0x5A, sizeof(JobSettings));
  HANDLE h = Open();
  EXPECT_EQ(reset_(settings, h, Name()), 0);
  const DEVMODEW &dm = settings->DriverDM.dmPublic;
  EXPECT_EQ(dm.dmSpecVersion, 0x0401);
  EXPECT_EQ(dm.dmDriverVersion, 0);  // no Prc_GetDriverVersion
  EXPECT_EQ(dm.dmSize, 220);
  EXPECT_EQ(dm.dmDriverExtra, 10596);
  EXPECT_EQ(dm.dmFields, 0x2003f0fu);
  EXPECT_EQ(dm.dmOrientation, 0);  // the rest of the public part cleared
  EXPECT_EQ(settings->DriverDM.OemDev.hPrinter, h);

  // Capabilities fail; a driver default is still made, but it is not one
  // this driver would take as its own.
  EXPECT_EQ(caps_(h, Name(), DC_FIELDS, nullptr, nullptr), 0xFFFFFFFFu);
  std::vector<BYTE> out = DriverDefault();
  EXPECT_FALSE(Odm_IsAcceptedRecord(OemDevOf(out)));
  free(settings);
  ClosePrinter(h);
}

TEST_F(EntryPointsTest, ResetFillsTheRecordThroughTheUserInterfaceLibrary) {
  struct Case {
    Ui ui;
    const char *resetResult;  // what Prc_ResetDocDMode answers (null: its own 1)
    int expected;
    bool devDModeFilled;
  };
  const Case cases[] = {
      {Ui::Full, nullptr, 1, true},
      {Ui::Full, "0", 0, false},     // a failed document reset stops the reset
      {Ui::Minimal, nullptr, 1, false},  // no Prc_ResetDevDMode: the document reset's result
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ui == Ui::Full ? "full" : "minimal");
    if (hC_) FreeLibrary(hC_);
    hC_ = nullptr;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(TestBinDir() + "/TAVLIN_C.DLL", dir_ + "/TAVLIN_C.DLL");
    std::filesystem::copy_file(UiDoublePath(c.ui), dir_ + "/TAVLIN_U.DLL");
    std::filesystem::copy_file(TestBinDir() + "/TAVLIN_D.XDT", dir_ + "/TAVLIN_D.XDT");
    Load();
    if (c.resetResult) setenv("UI_DOUBLE_RESET_RESULT", c.resetResult, 1);
    else unsetenv("UI_DOUBLE_RESET_RESULT");
    auto *settings = static_cast<JobSettings *>(calloc(1, sizeof(JobSettings)));
    HANDLE marker = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(reset_(settings, marker, u"Anything"), c.expected);
    EXPECT_EQ(settings->DriverDM.dmPublic.dmDriverVersion, 0x0100);
    EXPECT_EQ(settings->DevDM.HalftoneInfo[1] == 7, c.devDModeFilled);
    EXPECT_EQ(reset_(nullptr, marker, u"Anything"), 0);
    free(settings);
  }
}

}  // namespace
