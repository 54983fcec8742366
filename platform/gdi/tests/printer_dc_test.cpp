// Printer device contexts over a rendering library double and a printer
// interface double: the order of hook calls and document events, device
// capabilities from the driver's GDIINFO, escapes, the spool file and the
// failures of creation and of the document calls.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standin/control.h"
#include "standin/paths.h"
#include "testing/doubles/gdi_driver_double.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/winddiui.h"
#include "win/wingdi.h"
#include "win/winspool.h"

namespace {

// Printer whose configuration file is TAVLIN_C.DLL; that module acts as its printer interface and
// logs each document event as an "event ..." line.
constexpr const char16_t *kPrinter = u"Office Colour";
constexpr const char16_t *kPlainPrinter = u"Plain Colour";  // its interface has no DrvDocumentEvent
// Both drivers name TAVLIN_X.DLL as the rendering library and differ only in their configuration
// file.
constexpr const char16_t *kDriver = u"Double Colour Driver";
// The configuration file of this driver is TAVLIN_X.DLL itself, so no "event" lines appear for
// contexts on its printer.
constexpr const char16_t *kPlainDriver = u"Double Driver Without Events";

// Lines logged by both loaded modules, in the order they happen. Cleared in SetUp and drained by
// TakeLog, so each expected list covers only what happened since the last drain.
std::vector<std::string> g_log;

// Handed to both modules through GdiDouble_SetLog. push_back builds a std::string from the
// pointer, so the module's buffer need not outlive the call.
void Record(const char *line) { g_log.push_back(line); }

using Lines = std::vector<std::string>;

// Each test gets a fresh driver folder with both modules, two installed drivers and two printers,
// and handles to both modules so it can configure their behaviour and collect their log.
class PrinterDcTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    g_log.clear();
    const std::string dir = HomeDir() + "/drivers";
    // Expecting 0 means the folder must not exist yet; a second SetUp in the same home would fail
    // here.
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    for (const char *name : {"TAVLIN_X.DLL", "TAVLIN_C.DLL"}) {
      std::error_code error;
      // copy_file with an error_code does not throw, so a failed copy is reported by the assertion
      // with the module's name.
      std::filesystem::copy_file(std::string(TAVLIN_DOUBLES_DIR) + "/gdi/" + name, dir + "/" + name, error);
      ASSERT_FALSE(error) << name << ": " << error.message();
    }
    std::u16string winDir;
    ASSERT_TRUE(Standin_PosixPathToWin(dir.c_str(), winDir));
    // The driver and printer installs run with administrator set; it is cleared again before any
    // test body runs.
    Standin_SetAdministrator(TRUE);
    // Must come before InstallDriver: the file names in DRIVER_INFO_3W are bare names that only
    // make sense relative to this folder.
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(winDir.c_str()));
    ASSERT_TRUE(InstallDriver(kDriver, u"TAVLIN_C.DLL"));
    ASSERT_TRUE(InstallDriver(kPlainDriver, u"TAVLIN_X.DLL"));
    ASSERT_TRUE(AddPrinter(kPrinter, kDriver));
    ASSERT_TRUE(AddPrinter(kPlainPrinter, kPlainDriver));
    Standin_SetAdministrator(FALSE);

    // The same files the printers use, loaded after the installs so that settings and the log hook
    // reach the modules the contexts will call into.
    driver_ = LoadLibraryW((winDir + u"\\TAVLIN_X.DLL").c_str());
    ui_ = LoadLibraryW((winDir + u"\\TAVLIN_C.DLL").c_str());
    ASSERT_NE(nullptr, driver_);
    ASSERT_NE(nullptr, ui_);
    configureDriver_ =
        reinterpret_cast<PFN_GdiDriverDouble_Configure>(GetProcAddress(driver_, "GdiDriverDouble_Configure"));
    configureUi_ =
        reinterpret_cast<PFN_GdiInterfaceDouble_Configure>(GetProcAddress(ui_, "GdiInterfaceDouble_Configure"));
    ASSERT_NE(nullptr, configureDriver_);
    ASSERT_NE(nullptr, configureUi_);
    // From here on, every hook call and document event logged by either module lands in g_log.
    for (HMODULE module : {driver_, ui_})
      reinterpret_cast<PFN_GdiDouble_SetLog>(GetProcAddress(module, "GdiDouble_SetLog"))(Record);
  }

  // The log hook is removed before each FreeLibrary so no module can call Record after the fixture
  // is gone. A module that failed to load in SetUp is skipped.
  void TearDown() override {
    for (HMODULE module : {driver_, ui_}) {
      if (!module) continue;
      reinterpret_cast<PFN_GdiDouble_SetLog>(GetProcAddress(module, "GdiDouble_SetLog"))(nullptr);
      FreeLibrary(module);
    }
    StandinTest::TearDown();
  }

  // Driver path and data file are the same for every driver; only configFile differs, and it
  // decides which module serves as the printer interface.
  static BOOL InstallDriver(LPCWSTR name, LPCWSTR configFile) {
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(name);
    info.pDriverPath = const_cast<LPWSTR>(u"TAVLIN_X.DLL");
    info.pDataFile = const_cast<LPWSTR>(u"TAVLIN_D.XDT");
    info.pConfigFile = const_cast<LPWSTR>(configFile);
    // Level 3 matches the DRIVER_INFO_3W layout passed in.
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
  }

  // True only when the printer was added and its handle closed again; the handle itself is not
  // kept.
  static BOOL AddPrinter(LPCWSTR name, LPCWSTR driver) {
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pPortName = const_cast<LPWSTR>(u"LPT1:");
    info.pDriverName = const_cast<LPWSTR>(driver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    // Port and print processor are fixed; only the name and driver vary between the two printers.
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    return h && ClosePrinter(h);
  }

  // The settings type picks the module. Settings stay in effect until the next Configure of the
  // same kind, which is why tests pass empty settings to restore the defaults.
  void Configure(const GDI_DRIVER_DOUBLE_SETTINGS &settings) { configureDriver_(&settings); }
  void Configure(const GDI_INTERFACE_DOUBLE_SETTINGS &settings) { configureUi_(&settings); }

  // Reads the whole spool file of a job as bytes. If the spooler knows no file, the sentinel text
  // is returned, which then simply fails to match any expected content.
  static std::string SpoolFile(DWORD jobId) {
    char path[1024] = {};
    if (!Standin_GetJobSpoolFile(jobId, path, sizeof(path))) return "(no spool file)";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Whether the job is still known to the spooler.
  static bool JobExists(LPCWSTR printer, DWORD jobId) {
    HANDLE h = nullptr;
    // A printer that cannot be opened counts as having no such job.
    if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) return false;
    DWORD needed = 0;
    // With no buffer a known job fails with ERROR_INSUFFICIENT_BUFFER; an unknown job fails with
    // another error, which is what tells the two apart.
    GetJobW(h, jobId, 1, nullptr, 0, &needed);
    bool exists = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    ClosePrinter(h);
    return exists;
  }

  // The lines logged since the last call.
  static Lines TakeLog() {
    Lines lines;
    // swap empties g_log in one step; tests also call this and drop the result to discard lines
    // they do not check.
    lines.swap(g_log);
    return lines;
  }

  HMODULE driver_ = nullptr;
  HMODULE ui_ = nullptr;
  // Obtained from the modules in SetUp; null until then.
  PFN_GdiDriverDouble_Configure configureDriver_ = nullptr;
  PFN_GdiInterfaceDouble_Configure configureUi_ = nullptr;
};

// Only the size and the document name are set; output file and datatype stay null.
DOCINFOW Doc(LPCWSTR name) {
  DOCINFOW di = {};
  di.cbSize = sizeof(di);
  di.lpszDocName = name;
  return di;
}

TEST_F(PrinterDcTest, JobCallsEventsAndHooksInOrderAndSpoolsWhatTheDriverWrites) {
  // The driver argument here is "WINSPOOL", elsewhere null; both must reach the same printer.
  HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc) << GetLastError();
  DOCINFOW di = Doc(u"Report");
  // StartDocW returns the spooler job id, positive on success; it is needed later to find the
  // job's spool file.
  const int jobId = StartDocW(hdc, &di);
  ASSERT_GT(jobId, 0) << GetLastError();
  for (int page = 0; page < 2; ++page) {
    EXPECT_GT(StartPage(hdc), 0);
    EXPECT_GT(EndPage(hdc), 0);
  }
  EXPECT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));

  // Each document event comes before the hook it announces, and CREATEDCPOST only after the
  // surface exists. DrvEndDoc logs 0 for a finished document (1 after an abort). DrvDisableDriver
  // comes last because no other context uses the library.
  const Lines expected = {
      "event CREATEDCPRE no-hdc dc no-devmode",
      "DrvEnablePDEV device=Office Colour printer=Office Colour copies=none",
      "DrvCompletePDEV",
      "DrvEnableSurface",
      "event CREATEDCPOST hdc no-substitute",
      "event STARTDOC",
      "DrvStartDoc Report job=set",
      "event STARTDOCPOST job",
      "event STARTPAGE",
      "DrvStartPage",
      "event ENDPAGE",
      "DrvSendPage",
      "event STARTPAGE",
      "DrvStartPage",
      "event ENDPAGE",
      "DrvSendPage",
      "event ENDDOCPRE",
      "DrvEndDoc 0",
      "event ENDDOCPOST",
      "event DELETEDC",
      "DrvDisableSurface",
      "DrvDisablePDEV",
      "DrvDisableDriver",
  };
  EXPECT_EQ(expected, TakeLog());
  // The rendering library writes one line at DrvStartDoc, each DrvSendPage and DrvEndDoc, so two
  // pages give two page lines.
  EXPECT_EQ("doc Report\npage 1\npage 2\nend\n", SpoolFile(static_cast<DWORD>(jobId)));
}

// With no document events the hook order must be the same as for kPrinter, just without any
// "event" line.
TEST_F(PrinterDcTest, PrinterInterfaceWithoutDocumentEventsIsSkipped) {
  HDC hdc = CreateDCW(nullptr, kPlainPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc) << GetLastError();
  DOCINFOW di = Doc(u"Plain");
  const int jobId = StartDocW(hdc, &di);
  ASSERT_GT(jobId, 0);
  EXPECT_GT(StartPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);  // ends the open page first
  EXPECT_TRUE(DeleteDC(hdc));
  const Lines expected = {
      "DrvEnablePDEV device=Plain Colour printer=Plain Colour copies=none",
      "DrvCompletePDEV",
      "DrvEnableSurface",
      "DrvStartDoc Plain job=set",
      "DrvStartPage",
      "DrvSendPage",
      "DrvEndDoc 0",
      "DrvDisableSurface",
      "DrvDisablePDEV",
      "DrvDisableDriver",
  };
  EXPECT_EQ(expected, TakeLog());
  // One page line: the page left open before EndDoc was still sent.
  EXPECT_EQ("doc Plain\npage 1\nend\n", SpoolFile(static_cast<DWORD>(jobId)));
}

TEST_F(PrinterDcTest, DeviceCapsComeFromTheDriversGdiInfo) {
  struct Case {
    int index;
    int expected;
  };
  // Every value comes from the GDIINFO the driver fills in, except the invalid index.
  const Case cases[] = {
      {TECHNOLOGY, DT_RASPRINTER},
      {HORZRES, GDI_DOUBLE_HORZRES},
      {VERTRES, GDI_DOUBLE_VERTRES},
      {HORZSIZE, GDI_DOUBLE_HORZSIZE},
      {VERTSIZE, GDI_DOUBLE_VERTSIZE},
      {LOGPIXELSX, GDI_DOUBLE_DPI},
      {LOGPIXELSY, GDI_DOUBLE_DPI},
      {PHYSICALWIDTH, GDI_DOUBLE_PHYS_WIDTH},
      {PHYSICALHEIGHT, GDI_DOUBLE_PHYS_HEIGHT},
      {PHYSICALOFFSETX, GDI_DOUBLE_OFFSET_X},
      {PHYSICALOFFSETY, GDI_DOUBLE_OFFSET_Y},
      {BITSPIXEL, 24},
      {PLANES, 1},
      {NUMCOLORS, -1},  // more colours than a palette holds
      {TEXTCAPS, GDI_DOUBLE_TEXTCAPS},
      {SIZEPALETTE, 0},
      {ASPECTXY, 849},
      {12345, 0},  // no such capability
  };
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  // An information context must report the same capabilities as a full device context.
  HDC ic = CreateICW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, dc);
  ASSERT_NE(nullptr, ic);
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, GetDeviceCaps(dc, c.index)) << "index " << c.index;
    EXPECT_EQ(c.expected, GetDeviceCaps(ic, c.index)) << "index " << c.index << " (information context)";
  }
  const int raster = GetDeviceCaps(dc, RASTERCAPS);
  // Only these bits are checked; other RASTERCAPS bits may vary. A surface that is not banded must
  // not set RC_BANDING.
  EXPECT_EQ(RC_BITBLT | RC_STRETCHBLT, raster & (RC_BITBLT | RC_STRETCHBLT));
  EXPECT_EQ(0, raster & (RC_BANDING | RC_PALETTE));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteDC(ic));
  EXPECT_EQ(0, GetDeviceCaps(dc, HORZRES));  // a deleted context
}

TEST_F(PrinterDcTest, CreationFailsWithTheErrorOfTheStepThatFailed) {
  struct Case {
    const char *name;
    GDI_DRIVER_DOUBLE_SETTINGS driver;
    int failEvent;
    DWORD error;
    Lines log;
  };
  // When DrvEnablePDEV fails the library is disabled at once, yet CREATEDCPOST is still sent, with
  // no context handle.
  const Lines refusedEnable = {
      "event CREATEDCPRE no-hdc dc no-devmode",
      "DrvEnablePDEV device=Office Colour printer=Office Colour copies=none",
      "DrvDisableDriver",
      "event CREATEDCPOST no-hdc no-substitute",
  };
  // The surface case shows the enabled PDEV is disabled before the library when DrvEnableSurface
  // fails.
  const Case cases[] = {
      {"enable fails", {.enablePdevError = ERROR_OUTOFMEMORY}, 0, ERROR_OUTOFMEMORY, refusedEnable},
      // A driver that fails without saying why does not leave a success.
      {"enable fails silently", {.enablePdevNoError = TRUE}, 0, ERROR_GEN_FAILURE, refusedEnable},
      {"surface fails",
       {.enableSurfaceError = ERROR_NOT_ENOUGH_MEMORY},
       0,
       ERROR_NOT_ENOUGH_MEMORY,
       {
           "event CREATEDCPRE no-hdc dc no-devmode",
           "DrvEnablePDEV device=Office Colour printer=Office Colour copies=none",
           "DrvCompletePDEV",
           "DrvEnableSurface",
           "DrvDisablePDEV",
           "DrvDisableDriver",
           "event CREATEDCPOST no-hdc no-substitute",
       }},
      {"printer interface refuses",
       {},
       DOCUMENTEVENT_CREATEDCPRE,
       ERROR_CANCELLED,
       {"event CREATEDCPRE no-hdc dc no-devmode"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both modules are configured on every pass, so a case's empty settings undo the failure set
    // by the case before it.
    Configure(c.driver);
    Configure(GDI_INTERFACE_DOUBLE_SETTINGS{.failEvent = c.failEvent});
    // Clearing the error first means a stale value from an earlier call cannot satisfy the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(nullptr, CreateDCW(nullptr, kPrinter, nullptr, nullptr));
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(c.log, TakeLog());
  }
}

// The rendering library is looked for beside the driver's files: a folder
// without it, or with a library that hands out no hook table, gives no
// context. The printer interface is missing there too: no events.
TEST_F(PrinterDcTest, RenderingLibraryMissingOrWithoutHookTableGivesNoContext) {
  struct Case {
    const char *name;
    const char *renderingLibrary;  // the double copied as TAVLIN_X.DLL (null: none)
    DWORD error;
  };
  const Case cases[] = {
      {"missing", nullptr, ERROR_MOD_NOT_FOUND},
      {"no hook table", "TAVLIN_C.DLL", ERROR_BAD_DRIVER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses its own folder, named after the case, because mkdir must create it.
    const std::string dir = HomeDir() + "/" + c.name;
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    // A null library leaves the folder empty, giving ERROR_MOD_NOT_FOUND; TAVLIN_C.DLL copied
    // under the rendering library's name loads but gives ERROR_BAD_DRIVER.
    if (c.renderingLibrary) {
      std::error_code error;
      std::filesystem::copy_file(std::string(TAVLIN_DOUBLES_DIR) + "/gdi/" + c.renderingLibrary,
                                 dir + "/TAVLIN_X.DLL", error);
      ASSERT_FALSE(error) << error.message();
    }
    std::u16string winDir;
    ASSERT_TRUE(Standin_PosixPathToWin(dir.c_str(), winDir));
    // Pointing the driver directory at the new folder makes creation look for the rendering
    // library there instead of in the fixture's folder.
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(winDir.c_str()));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(nullptr, CreateDCW(nullptr, kPrinter, nullptr, nullptr));
    EXPECT_EQ(c.error, GetLastError());
    // The fixture's loaded modules never see this attempt, so nothing reaches g_log.
    EXPECT_TRUE(TakeLog().empty());
  }
}

TEST_F(PrinterDcTest, BadArgumentsMakeNoContext) {
  DEVMODEW tooSmall = {};
  tooSmall.dmSize = 10;  // not even the fields up to dmFields
  DEVMODEW tooLarge = {};
  // dmDriverExtra is 0 here, so a dmSize past the end of DEVMODEW is refused as well as one too
  // small.
  tooLarge.dmSize = sizeof(DEVMODEW) + 2;
  struct Case {
    const char16_t *printer;
    const DEVMODEW *devmode;
    DWORD error;
  };
  // An unknown name and a null name fail alike.
  const Case cases[] = {
      {u"Nobody's Printer", nullptr, ERROR_INVALID_PRINTER_NAME},
      {nullptr, nullptr, ERROR_INVALID_PRINTER_NAME},
      {kPrinter, &tooSmall, ERROR_INVALID_PARAMETER},
      {kPrinter, &tooLarge, ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(nullptr, CreateDCW(nullptr, c.printer, nullptr, c.devmode));
    EXPECT_EQ(c.error, GetLastError());
    // Only the null result is checked for CreateICW; its last error is not.
    EXPECT_EQ(nullptr, CreateICW(nullptr, c.printer, nullptr, c.devmode));
  }
  // Every bad argument is rejected before the CREATEDCPRE event and before the driver is loaded.
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(PrinterDcTest, SubstituteDevmodeOfThePrinterInterfaceReachesTheDriverAndTheJob) {
  DEVMODEW application = {};
  application.dmSize = sizeof(DEVMODEW);
  application.dmSpecVersion = 0x401;
  application.dmFields = DM_COPIES;
  application.dmCopies = 2;
  // Differs from the application's DEVMODE only in dmCopies, 7 against 2, so the copies field in
  // the log shows which DEVMODE reached DrvEnablePDEV.
  DEVMODEW substitute = application;
  substitute.dmCopies = 7;

  struct Case {
    const DEVMODEW *substitute;
    const char *enableLine;
    const char *postLine;
    short jobCopies;
  };
  // With no substitute the driver gets the application's 2 copies; with one it gets 7, and
  // CREATEDCPOST reports that a substitute was used.
  const Case cases[] = {
      {nullptr, "DrvEnablePDEV device=Office Colour printer=Office Colour copies=2",
       "event CREATEDCPOST hdc no-substitute", 2},
      {&substitute, "DrvEnablePDEV device=Office Colour printer=Office Colour copies=7",
       "event CREATEDCPOST hdc substitute", 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.enableLine);
    // The printer interface hands this DEVMODE back from its document event; null means it offers
    // none.
    Configure(GDI_INTERFACE_DOUBLE_SETTINGS{.substitute = c.substitute});
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &application);
    ASSERT_NE(nullptr, hdc) << GetLastError();
    // "devmode" in the first line because the application passed a DEVMODE to CreateDCW.
    const Lines created = {"event CREATEDCPRE no-hdc dc devmode", c.enableLine, "DrvCompletePDEV",
                           "DrvEnableSurface", c.postLine};
    EXPECT_EQ(created, TakeLog());

    // The job is spooled with the DEVMODE the driver was enabled with.
    DOCINFOW di = Doc(u"Copies");
    const int jobId = StartDocW(hdc, &di);
    ASSERT_GT(jobId, 0);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
    DWORD needed = 0;
    // The first call only asks for the size; the second fills a buffer of that size.
    GetJobW(h, static_cast<DWORD>(jobId), 2, nullptr, 0, &needed);
    std::vector<BYTE> job(needed);
    ASSERT_TRUE(GetJobW(h, static_cast<DWORD>(jobId), 2, job.data(), needed, &needed));
    // For level 2 the job's DEVMODE pointer refers into the same buffer, so job must stay alive
    // while jobDevmode is read.
    const DEVMODEW *jobDevmode = reinterpret_cast<JOB_INFO_2W *>(job.data())->pDevMode;
    ASSERT_NE(nullptr, jobDevmode);
    EXPECT_EQ(c.jobCopies, jobDevmode->dmCopies);
    ClosePrinter(h);
    // The job is aborted so that each pass starts without an open document; the lines of teardown
    // are dropped.
    EXPECT_GT(AbortDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
    TakeLog();
  }
}

TEST_F(PrinterDcTest, InformationContextHasNoSurfaceAndNoDocuments) {
  HDC ic = CreateICW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, ic) << GetLastError();
  DOCINFOW di = Doc(u"Never");
  // An information context refuses StartDoc and answers 0 to an escape without passing it on:
  // neither an ESCAPE event nor DrvEscape appears below.
  EXPECT_EQ(SP_ERROR, StartDocW(ic, &di));
  char out[4] = {};
  EXPECT_EQ(0, ExtEscape(ic, GDI_DOUBLE_ESC_ECHO, 4, "ping", 4, out));
  EXPECT_TRUE(DeleteDC(ic));
  // No DrvEnableSurface at creation and, matching that, no DrvDisableSurface at deletion.
  const Lines expected = {
      "event CREATEDCPRE no-hdc ic no-devmode",
      "DrvEnablePDEV device=Office Colour printer=Office Colour copies=none",
      "DrvCompletePDEV",
      "event CREATEDCPOST hdc no-substitute",
      "event DELETEDC",
      "DrvDisablePDEV",
      "DrvDisableDriver",
  };
  EXPECT_EQ(expected, TakeLog());
}

TEST_F(PrinterDcTest, ExtEscapeReachesTheDriverWithinTheSizesGiven) {
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  // Drops the creation lines so each case checks only its own escape.
  TakeLog();
  struct Case {
    const char *name;
    int code;
    std::string input;
    int cjInput;
    int cjOutput;
    int expected;
    std::string output;  // what the output buffer holds afterwards
    Lines log;
  };
  // QUERYESCSUPPORT takes the escape number to ask about as its input, so both codes are passed as
  // their four raw bytes.
  const DWORD echo = GDI_DOUBLE_ESC_ECHO, unknown = 0x7777;
  const std::string echoCode(reinterpret_cast<const char *>(&echo), 4);
  const std::string unknownCode(reinterpret_cast<const char *>(&unknown), 4);
  // 0x8 in the log is QUERYESCSUPPORT. In "output bounded" the driver gets out=2 for six input
  // bytes, returns 2 and writes only "ab". Negative sizes give -1 and are rejected before the
  // event, so nothing is logged.
  const Case cases[] = {
      {"supported", QUERYESCSUPPORT, echoCode, 4, 0, 1, "", {"event ESCAPE 0x8 out=0", "DrvEscape 0x8 in=4 out=0"}},
      {"unsupported", QUERYESCSUPPORT, unknownCode, 4, 0, 0, "", {"event ESCAPE 0x8 out=0", "DrvEscape 0x8 in=4 out=0"}},
      {"output bounded",
       GDI_DOUBLE_ESC_ECHO,
       "abcdef",
       6,
       2,
       2,
       "ab",
       {"event ESCAPE 0x7001 out=2", "DrvEscape 0x7001 in=6 out=2"}},
      {"negative input size", GDI_DOUBLE_ESC_ECHO, "abcdef", -1, 2, -1, "", {}},
      {"negative output size", GDI_DOUBLE_ESC_ECHO, "abcdef", 6, -2, -1, "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroed so std::string(out) stops at the first unwritten byte, giving "" when nothing was
    // written and "ab" in the bounded case.
    char out[8] = {};
    EXPECT_EQ(c.expected, ExtEscape(hdc, c.code, c.cjInput, c.input.data(), c.cjOutput, out));
    EXPECT_EQ(c.output, std::string(out));
    EXPECT_EQ(c.log, TakeLog());
  }
  HDC memory = CreateCompatibleDC(nullptr);
  // A memory context has no driver: 0, meaning unsupported, not the -1 of a failure.
  EXPECT_EQ(0, ExtEscape(memory, QUERYESCSUPPORT, 4, echoCode.data(), 0, nullptr));  // no driver
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(DeleteDC(hdc));
  // The same call on the deleted context fails with -1.
  EXPECT_EQ(-1, ExtEscape(hdc, QUERYESCSUPPORT, 4, echoCode.data(), 0, nullptr));
}

TEST_F(PrinterDcTest, EscapeSentFromADocumentEventIsNotAnnouncedAgain) {
  // Makes the printer interface send an escape from inside its STARTDOC event.
  Configure(GDI_INTERFACE_DOUBLE_SETTINGS{.escapeAtStartDoc = TRUE});
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  TakeLog();
  DOCINFOW di = Doc(u"Escaped");
  ASSERT_GT(StartDocW(hdc, &di), 0);
  // The escape sent from the event reaches DrvEscape with no "event ESCAPE" line of its own; its
  // answer of 4 is logged by the interface before DrvStartDoc runs.
  const Lines expected = {
      "event STARTDOC",
      "DrvEscape 0x7001 in=4 out=4",
      "escape from STARTDOC answered 4",
      "DrvStartDoc Escaped job=set",
      "event STARTDOCPOST job",
  };
  EXPECT_EQ(expected, TakeLog());
  EXPECT_TRUE(DeleteDC(hdc));
}

TEST_F(PrinterDcTest, AbortedDocumentIsDroppedByDriverAndSpooler) {
  struct Case {
    bool byDeleteDc;
    Lines log;
  };
  // DrvEndDoc is logged with 1 for an aborted document. Deleting the context with a document open
  // aborts it first, then runs the usual deletion order.
  const Case cases[] = {
      {false, {"event ABORTDOC", "DrvEndDoc 1"}},
      {true,
       {"event ABORTDOC", "DrvEndDoc 1", "event DELETEDC", "DrvDisableSurface", "DrvDisablePDEV",
        "DrvDisableDriver"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.byDeleteDc ? "DeleteDC" : "AbortDoc");
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(nullptr, hdc);
    DOCINFOW di = Doc(u"Dropped");
    const int jobId = StartDocW(hdc, &di);
    ASSERT_GT(jobId, 0);
    ASSERT_GT(StartPage(hdc), 0);
    // The job must exist while the document is open, so the check after the abort shows the
    // spooler dropped it.
    EXPECT_TRUE(JobExists(kPrinter, static_cast<DWORD>(jobId)));
    TakeLog();
    if (c.byDeleteDc) {
      EXPECT_TRUE(DeleteDC(hdc));
    } else {
      EXPECT_GT(AbortDoc(hdc), 0);
    }
    EXPECT_EQ(c.log, TakeLog());
    EXPECT_FALSE(JobExists(kPrinter, static_cast<DWORD>(jobId)));
    if (!c.byDeleteDc) {
      EXPECT_EQ(SP_ERROR, EndDoc(hdc));  // the document is gone
      EXPECT_TRUE(DeleteDC(hdc));
      TakeLog();
    }
  }
}

// Each call out of order returns SP_ERROR without changing the state: the later StartDoc,
// StartPage and EndDoc still succeed.
TEST_F(PrinterDcTest, DocumentCallsOutOfOrderAreRefused) {
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  EXPECT_EQ(SP_ERROR, StartPage(hdc));
  EXPECT_EQ(SP_ERROR, EndPage(hdc));
  EXPECT_EQ(SP_ERROR, EndDoc(hdc));
  EXPECT_EQ(SP_ERROR, AbortDoc(hdc));
  // A null DOCINFO is refused like a call out of order.
  EXPECT_EQ(SP_ERROR, StartDocW(hdc, nullptr));
  DOCINFOW di = Doc(u"Once");
  ASSERT_GT(StartDocW(hdc, &di), 0);
  // A second StartDoc while a document is open is refused; so is EndPage with no page open, and
  // StartPage with one open.
  EXPECT_EQ(SP_ERROR, StartDocW(hdc, &di));
  EXPECT_EQ(SP_ERROR, EndPage(hdc));
  ASSERT_GT(StartPage(hdc), 0);
  EXPECT_EQ(SP_ERROR, StartPage(hdc));
  EXPECT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));
  SetLastError(ERROR_SUCCESS);
  // On a deleted context the failure also sets ERROR_INVALID_HANDLE.
  EXPECT_EQ(SP_ERROR, StartPage(hdc));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(PrinterDcTest, DriverFailuresFailTheDocumentCall) {
  // DrvStartDoc refusing: no document, and its spooler job is dropped.
  Configure(GDI_DRIVER_DOUBLE_SETTINGS{.startDocError = ERROR_ACCESS_DENIED});
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  DOCINFOW di = Doc(u"Refused");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SP_ERROR, StartDocW(hdc, &di));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  // No document was started, so no page can be.
  EXPECT_EQ(SP_ERROR, StartPage(hdc));

  // DrvSendPage refusing: EndPage fails with its error; the document goes on.
  Configure(GDI_DRIVER_DOUBLE_SETTINGS{.sendPageError = ERROR_DISK_FULL});
  // The same context can start a document again after a refused StartDoc.
  ASSERT_GT(StartDocW(hdc, &di), 0);
  ASSERT_GT(StartPage(hdc), 0);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SP_ERROR, EndPage(hdc));
  EXPECT_EQ(DWORD(ERROR_DISK_FULL), GetLastError());
  // The page whose send failed still counts as ended: a new page can start.
  EXPECT_GT(StartPage(hdc), 0);
  // Settings are cleared before EndDoc so the closing page send does not fail too.
  Configure(GDI_DRIVER_DOUBLE_SETTINGS{});
  EXPECT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));
}

TEST_F(PrinterDcTest, BandedSurfaceIsSentBandByBand) {
  struct Case {
    GDI_DRIVER_DOUBLE_SETTINGS settings;
    int endPage;
    Lines log;
  };
  // With bandCount 3 the library reports the last band at its third DrvNextBand call. For the
  // banded page there is no DrvSendPage line.
  const Case cases[] = {
      {{.bandedSurface = TRUE, .bandCount = 3},
       1,
       {"event ENDPAGE", "DrvStartBanding", "DrvNextBand 1", "DrvNextBand 2", "DrvNextBand last"}},
      // A driver that never reports its last band is stopped.
      {{.bandedSurface = TRUE, .endlessBands = TRUE}, SP_ERROR, {"event ENDPAGE", "DrvStartBanding"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.endPage);
    Configure(c.settings);
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(nullptr, hdc);
    // A banded surface sets RC_BANDING, which the default surface leaves clear.
    EXPECT_EQ(RC_BANDING, GetDeviceCaps(hdc, RASTERCAPS) & RC_BANDING);
    DOCINFOW di = Doc(u"Bands");
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    TakeLog();
    EXPECT_EQ(c.endPage, EndPage(hdc));
    EXPECT_EQ(c.log, TakeLog());
    // AbortDoc ends the document whatever EndPage returned, so each pass starts clean.
    EXPECT_GT(AbortDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
    TakeLog();
  }
}

TEST_F(PrinterDcTest, EngineRealizesBrushesThroughTheDriversHook) {
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  TakeLog();
  // The escape gets DrvEscape to ask the engine to realize a brush; DrvRealizeBrush is logged only
  // after DrvEscape, and ExtEscape returns 1.
  EXPECT_EQ(1, ExtEscape(hdc, GDI_DOUBLE_ESC_REALIZE_BRUSH, 0, nullptr, 0, nullptr));
  const Lines expected = {"event ESCAPE 0x7002 out=0", "DrvEscape 0x7002 in=0 out=0", "DrvRealizeBrush"};
  EXPECT_EQ(expected, TakeLog());
  EXPECT_TRUE(DeleteDC(hdc));
}

// Both printers' drivers live in the same folder: one rendering library
// serves both contexts and is disabled when the last of them goes.
TEST_F(PrinterDcTest, ContextsShareTheLoadedRenderingLibrary) {
  HDC first = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  HDC second = CreateDCW(nullptr, kPlainPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(DeleteDC(first));
  Lines log = TakeLog();
  // With the second context still alive, deleting the first must not disable the library.
  EXPECT_EQ(0, std::count(log.begin(), log.end(), "DrvDisableDriver"));
  EXPECT_TRUE(DeleteDC(second));
  log = TakeLog();
  ASSERT_FALSE(log.empty());
  // The last context's deletion ends with DrvDisableDriver.
  EXPECT_EQ("DrvDisableDriver", log.back());
}

}  // namespace

namespace {

// Only DM_COPIES is marked valid, so dmCopies is the one field that varies and the copies value in
// the log shows which DEVMODE was used.
DEVMODEW CopiesDevmode(short copies) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmSpecVersion = 0x401;
  dm.dmFields = DM_COPIES;
  dm.dmCopies = copies;
  return dm;
}

}  // namespace

// ResetDC between pages: the printer interface sees the new DEVMODE, a new
// device is enabled for it, the driver moves the document over, the old
// device goes; the document, its job and the context's objects stay.
TEST_F(PrinterDcTest, ResetBetweenPagesMovesTheDocumentToANewDevice) {
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  // Selected before the reset so the test can show the context's objects survive it.
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  SelectObject(hdc, pen);
  DOCINFOW di = Doc(u"Reset");
  const int jobId = StartDocW(hdc, &di);
  ASSERT_GT(jobId, 0);
  ASSERT_GT(StartPage(hdc), 0);
  // The page is ended before the reset; a reset with a page open is refused (see
  // FailedResetKeepsTheOldDevice).
  ASSERT_GT(EndPage(hdc), 0);
  TakeLog();

  const DEVMODEW three = CopiesDevmode(3);
  EXPECT_EQ(hdc, ResetDCW(hdc, &three));
  // The new device is fully enabled, surface included, before DrvResetPDEV moves the document;
  // only then are the old surface and PDEV disabled. No DrvDisableDriver: the library stays
  // loaded.
  const Lines reset = {
      "event RESETDCPRE hdc copies=3",
      "DrvEnablePDEV device=Office Colour printer=Office Colour copies=3",
      "DrvCompletePDEV",
      "DrvEnableSurface",
      "DrvResetPDEV",
      "DrvDisableSurface",
      "DrvDisablePDEV",
      "event RESETDCPOST hdc no-substitute",
  };
  EXPECT_EQ(reset, TakeLog());
  // The new device reports the same resolution, read from the new device's GDIINFO.
  EXPECT_EQ(GDI_DOUBLE_HORZRES, GetDeviceCaps(hdc, HORZRES));
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);
  // The pen is still the context's.
  EXPECT_EQ(pen, SelectObject(hdc, GetStockObject(BLACK_PEN)));
  EXPECT_TRUE(DeleteDC(hdc));
  // Deleted only after it was deselected and the context deleted.
  DeleteObject(pen);
  // One job; the second page is counted on from the first.
  EXPECT_EQ("doc Reset\npage 1\npage 2\nend\n", SpoolFile(static_cast<DWORD>(jobId)));
}

// A DEVMODE the printer interface hands back at RESETDCPRE is the one the
// new device is enabled with; outside a document it is also the DEVMODE the
// next document's job records. An information context becomes a printer
// context that can print.
TEST_F(PrinterDcTest, ResetTakesTheSubstituteAndMakesAnInformationContextPrint) {
  const DEVMODEW seven = CopiesDevmode(7);
  // The interface offers 7 copies as a substitute at RESETDCPRE.
  Configure(GDI_INTERFACE_DOUBLE_SETTINGS{.substitute = &seven});
  HDC hdc = CreateICW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  TakeLog();
  const DEVMODEW two = CopiesDevmode(2);
  // An information context accepts ResetDC and keeps its handle.
  EXPECT_EQ(hdc, ResetDCW(hdc, &two));
  // The event sees copies=2 from the caller, but the device is enabled with the substitute's 7.
  // There is no DrvDisableSurface because the information context had no surface; the new device
  // gets one.
  const Lines reset = {
      "event RESETDCPRE hdc copies=2",
      "DrvEnablePDEV device=Office Colour printer=Office Colour copies=7",
      "DrvCompletePDEV",
      "DrvEnableSurface",
      "DrvResetPDEV",
      "DrvDisablePDEV",
      "event RESETDCPOST hdc substitute",
  };
  EXPECT_EQ(reset, TakeLog());
  // Cleared so StartDoc gets no substitute; the 7 in the job must come from the reset.
  Configure(GDI_INTERFACE_DOUBLE_SETTINGS{});

  DOCINFOW di = Doc(u"Was information");
  const int jobId = StartDocW(hdc, &di);
  ASSERT_GT(jobId, 0) << GetLastError();
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
  DWORD needed = 0;
  GetJobW(h, static_cast<DWORD>(jobId), 2, nullptr, 0, &needed);
  std::vector<BYTE> job(needed);
  ASSERT_TRUE(GetJobW(h, static_cast<DWORD>(jobId), 2, job.data(), needed, &needed));
  const DEVMODEW *jobDevmode = reinterpret_cast<JOB_INFO_2W *>(job.data())->pDevMode;
  ASSERT_NE(nullptr, jobDevmode);
  EXPECT_EQ(7, jobDevmode->dmCopies);
  ClosePrinter(h);
  ASSERT_GT(StartPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_EQ("doc Was information\npage 1\nend\n", SpoolFile(static_cast<DWORD>(jobId)));
}

// A ResetDC that fails leaves the context on its old device, in its
// document: the next page still prints into the same job.
TEST_F(PrinterDcTest, FailedResetKeepsTheOldDevice) {
  struct Case {
    const char *name;
    GDI_DRIVER_DOUBLE_SETTINGS driver;
    int failEvent;
    bool pageOpen;
    DWORD error;
    Lines log;
  };
  // After a failed DrvEnablePDEV nothing is disabled, the library stays for the old device, and
  // RESETDCPOST is still sent.
  const Lines enableRefused = {
      "event RESETDCPRE hdc copies=3",
      "DrvEnablePDEV device=Office Colour printer=Office Colour copies=3",
      "event RESETDCPOST hdc no-substitute",
  };
  const Case cases[] = {
      // Windows allows the change between pages only.
      {"page open", {}, 0, true, ERROR_INVALID_PARAMETER, {}},
      {"printer interface refuses", {}, DOCUMENTEVENT_RESETDCPRE, false, ERROR_CANCELLED,
       {"event RESETDCPRE hdc copies=3"}},
      {"enable fails", {.enablePdevError = ERROR_OUTOFMEMORY}, 0, false, ERROR_OUTOFMEMORY, enableRefused},
      {"enable fails silently", {.enablePdevNoError = TRUE}, 0, false, ERROR_GEN_FAILURE, enableRefused},
      {"driver refuses the move",
       {.resetPdevError = ERROR_INVALID_PARAMETER},
       0,
       false,
       ERROR_INVALID_PARAMETER,
       {
           "event RESETDCPRE hdc copies=3",
           "DrvEnablePDEV device=Office Colour printer=Office Colour copies=3",
           "DrvCompletePDEV",
           "DrvEnableSurface",
           "DrvResetPDEV",
           "DrvDisableSurface",
           "DrvDisablePDEV",
           "event RESETDCPOST hdc no-substitute",
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(nullptr, hdc);
    DOCINFOW di = Doc(u"Kept");
    const int jobId = StartDocW(hdc, &di);
    ASSERT_GT(jobId, 0);
    ASSERT_GT(StartPage(hdc), 0);
    if (!c.pageOpen) {
      ASSERT_GT(EndPage(hdc), 0);
    }
    TakeLog();
    // Configured only after the document and its first page are set up, so the failure hits the
    // reset alone.
    Configure(c.driver);
    Configure(GDI_INTERFACE_DOUBLE_SETTINGS{.failEvent = c.failEvent});
    const DEVMODEW three = CopiesDevmode(3);
    SetLastError(ERROR_SUCCESS);
    // A failed ResetDCW returns null instead of the context handle.
    EXPECT_EQ(nullptr, ResetDCW(hdc, &three));
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(c.log, TakeLog());
    // Defaults restored so the rest of the document runs on the old device unhindered.
    Configure(GDI_DRIVER_DOUBLE_SETTINGS{});
    Configure(GDI_INTERFACE_DOUBLE_SETTINGS{});
    // In the page-open case the first page is still open, and EndDoc sends it.
    if (!c.pageOpen) {
      ASSERT_GT(StartPage(hdc), 0);
    }
    EXPECT_GT(EndDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
    TakeLog();
    // One page line when the reset came with a page open, two otherwise: the document never left
    // its job.
    EXPECT_EQ(c.pageOpen ? "doc Kept\npage 1\nend\n" : "doc Kept\npage 1\npage 2\nend\n",
              SpoolFile(static_cast<DWORD>(jobId)));
  }
}

TEST_F(PrinterDcTest, ResetOfAContextWithoutADeviceIsRefused) {
  const DEVMODEW one = CopiesDevmode(1);
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, memory);
  struct Case {
    HDC hdc;
    const DEVMODEW *dm;
    DWORD error;
  } cases[] = {
      {memory, &one, ERROR_INVALID_HANDLE},
      {nullptr, &one, ERROR_INVALID_HANDLE},
  };
  for (const Case &c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(nullptr, ResetDCW(c.hdc, c.dm));
    EXPECT_EQ(c.error, GetLastError());
  }
  DeleteDC(memory);
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  TakeLog();
  SetLastError(ERROR_SUCCESS);
  // A printer context rejects a null DEVMODE and one whose dmSize is too small with
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(nullptr, ResetDCW(hdc, nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  DEVMODEW tooSmall = one;
  tooSmall.dmSize = 8;
  EXPECT_EQ(nullptr, ResetDCW(hdc, &tooSmall));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  // Both rejections happen before the RESETDCPRE event, so nothing is logged.
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_TRUE(DeleteDC(hdc));
}
