// tavlin printer: printers added by one run are seen by the next, their ports
// and addresses, one-line errors; and the default printer made for a first use.
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <standin/control.h>
#include <standin/paths.h>
#include <standin/strings.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "ddproc_exports.h"
#include "printer_setup.h"
#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace {

using Result = TavlinResult;

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the machine has this port.
bool PortExistsHere(const std::u16string &port) {
  std::u16string xcv = u",XcvPort " + port;
  HANDLE h = nullptr;
  if (!OpenPrinterW(xcv.data(), &h, nullptr)) return false;
  ClosePrinter(h);
  return true;
}

// Each test's runs of the program share the test's state folder.
class TavlinPrinterTest : public StandinTest {
 protected:
  Result Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
};

TEST_F(TavlinPrinterTest, PrintersAddedByOneRunAreListedByTheNext) {
  Result added = Run("printer add 'ZT Office' --address 10.0.0.7");
  ASSERT_EQ(added.exitCode, 0);
  // One line on how the driver's set-up of the printer went.
  ASSERT_EQ(added.out.size(), 1u);
  EXPECT_EQ(added.out[0].rfind("printer 'ZT Office' added; its set-up ", 0), 0u) << added.out[0];
  ASSERT_EQ(Run("printer add Lab --usb").exitCode, 0);
  ASSERT_EQ(Run("printer add Desk --port LPT2: --default").exitCode, 0);
  ASSERT_EQ(Run("printer add Lab2 --usb").exitCode, 0);
  Result list = Run("printer list");
  ASSERT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.out, (std::vector<std::string>{"ZT Office\tIP_10.0.0.7\t10.0.0.7\tZT7210 PCL XL",
                                                 "Lab\tUSB001\t-\tZT7210 PCL XL",
                                                 "Desk\tLPT2:\t-\tZT7210 PCL XL\tdefault",
                                                 "Lab2\tUSB002\t-\tZT7210 PCL XL"}));
  EXPECT_TRUE(list.err.empty());

  ASSERT_EQ(Run("printer set-address Lab 192.168.1.20").exitCode, 0);
  ASSERT_EQ(Run("printer set-address 'ZT Office' ''").exitCode, 0);
  ASSERT_EQ(Run("printer remove Desk").exitCode, 0);
  list = Run("printer list");
  EXPECT_EQ(list.out, (std::vector<std::string>{"ZT Office\tIP_10.0.0.7\t-\tZT7210 PCL XL\tdefault",
                                                 "Lab\tUSB001\t192.168.1.20\tZT7210 PCL XL",
                                                 "Lab2\tUSB002\t-\tZT7210 PCL XL"}));
}

TEST_F(TavlinPrinterTest, AnAddedPrinterHasTheFactoryPresetsAndTheirFirstDefaults) {
  Result added = Run("printer add P");
  ASSERT_EQ(added.exitCode, 0);
  ASSERT_EQ(added.out.size(), 1u);
  EXPECT_EQ(added.out[0], "printer 'P' added; its set-up completed");
  Result stores = Run("stores P");
  ASSERT_EQ(stores.exitCode, 0);
  std::vector<std::string> presets;
  for (const std::string &line : stores.out)
    if (line.find("preset") != std::string::npos) presets.push_back(line.substr(0, line.find(" model ")));
  EXPECT_EQ(presets, (std::vector<std::string>{
                         "shared presets = 2",
                         "shared preset 1: name \"Standard\" comment \"Everyday printing:\\r\\none-sided, in color.\"",
                         "shared preset 2: name \"Eco Duplex\" comment \"Grayscale, two-sided, toner save.\"",
                         "private presets = 0", "preset order = 0"}));
  // The default preset's settings are the printer's first document defaults.
  Result devmode = Run("devmode P");
  ASSERT_EQ(devmode.exitCode, 0);
  int found = 0;
  for (const std::string &line : devmode.out) {
    if (line == "nEasySetState = 1") ++found;
    if (line == "szEasySetName = \"Standard\"") ++found;
  }
  EXPECT_EQ(found, 2);
  // A second add of the same driver's printer installs its own presets.
  ASSERT_EQ(Run("printer add Q").exitCode, 0);
  EXPECT_EQ(Run("stores Q").out, stores.out);
}

TEST_F(TavlinPrinterTest, TheDriverIsTheOneBesideTheProgram) {
  ASSERT_EQ(Run("printer add Lab --usb").exitCode, 0);
  // This process sees what the program recorded in the same state folder.
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Lab"), &h, nullptr));
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed));
  auto *driver = reinterpret_cast<DRIVER_INFO_2W *>(buf.data());
  std::string program(TAVLIN_PATH);
  std::u16string dir;
  ASSERT_TRUE(Standin_PosixPathToWin(program.substr(0, program.rfind('/')).c_str(), dir));
  EXPECT_EQ(Standin_Utf16ToUtf8(driver->pName), "ZT7210 PCL XL");
  EXPECT_EQ(Standin_Utf16ToUtf8(driver->pDriverPath), Standin_Utf16ToUtf8(dir) + "\\TAVLIN_X.DLL");
  EXPECT_EQ(Standin_Utf16ToUtf8(driver->pConfigFile), Standin_Utf16ToUtf8(dir) + "\\TAVLIN_C.DLL");
  // A USB printer: its port belongs to a USB printer device, bidirectional support on.
  GetPrinterW(h, 2, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
  EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_2W *>(buf.data())->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);
  ClosePrinter(h);
}

TEST_F(TavlinPrinterTest, ErrorsAreOneLineWithANonZeroExit) {
  ASSERT_EQ(Run("printer add Lab").exitCode, 0);
  const char *cases[] = {
      "printer add Lab",
      "printer add",
      "printer add X --port",
      "printer add X --bogus",
      "printer add X Y",
      "printer add X --usb --address 10.0.0.1",
      "printer add X --usb --usb-status /nonexistent/reply.ini",
      "printer add X --usb-status /dev/null",  // only for a USB printer, and not empty
      "printer add X --usb --usb-status",
      "printer add 'Bad\\Name'",
      "printer remove Nobody",
      "printer remove",
      "printer set-address Nobody 1.2.3.4",
      "printer set-address Lab",
      "printer list extra",
      "printer frobnicate",
      "printer",
  };
  for (const char *args : cases) {
    Result r = Run(args);
    EXPECT_NE(r.exitCode, 0) << args;
    ASSERT_EQ(r.err.size(), 1u) << args;
    EXPECT_EQ(r.err[0].rfind("tavlin: ", 0), 0u) << r.err[0];
    EXPECT_TRUE(r.out.empty()) << args;
  }
  EXPECT_EQ(Run("printer list").out.size(), 1u) << "nothing was added or removed";
}

// A printer name of no printer is echoed cut after 64 characters by every
// command that names it.
TEST_F(TavlinPrinterTest, ALongPrinterNameIsEchoedCut) {
  const std::string name(1000, 'N'), shown = "'" + std::string(64, 'N') + "...'";
  const std::string file = HomeDir() + "/any.set";
  FILE *f = fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("[DriverInfo]\r\n", f);
  fclose(f);
  const std::string cases[] = {
      "printer add " + std::string(300, 'N') + std::string(700, 'M'),
      "printer remove " + name,
      "printer set-address " + name + " 10.0.0.1",
      "settings export " + name + " '" + file + "'",
      "settings import " + name + " '" + file + "'",
  };
  for (const std::string &args : cases) {
    Result r = Run(args);
    EXPECT_NE(r.exitCode, 0) << args.substr(0, 30);
    ASSERT_EQ(r.err.size(), 1u) << args.substr(0, 30);
    EXPECT_LT(r.err[0].size(), 200u) << r.err[0].substr(0, 200);
    if (args.rfind("printer add", 0) != 0) {
      EXPECT_NE(r.err[0].find(shown), std::string::npos) << r.err[0].substr(0, 200);
    }
  }
}

// Files a user names are taken only when they are regular files, and never
// read beyond their limit: a pipe without a writer, a link to an endless
// device, a folder and a file over the limit are each refused at once with
// one line naming the cause. (Runs end by themselves after 20 s should one
// wait or read for ever.)
TEST_F(TavlinPrinterTest, FilesAUserNamesAreRegularFilesReadUpToTheirLimit) {
  ASSERT_EQ(Run("printer add Lab").exitCode, 0);
  const std::string dir = HomeDir() + "/inputs";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
  {
    FILE *f = fopen((dir + "/big").c_str(), "w");
    ASSERT_NE(f, nullptr);
    const std::string line = "# a comment line of a script, and of an INI text as well\n";
    for (size_t n = 0; n <= 300 * 1024; n += line.size()) fputs(line.c_str(), f);
    fclose(f);
  }
  struct Case {
    const char *input;
    const char *cause;
  };
  const Case inputs[] = {{"fifo", "is not a regular file"},
                         {"zero", "is not a regular file"},
                         {"folder", "is a directory"},
                         {"big", "is larger than"}};
  const char *commands[] = {"printer add U --usb --usb-status %s", ("ui Lab --script %s -o " "%s.out"),
                            "describe %s", "rules %s", "rules --xdt %s", "record OEMDEV --xdt %s"};
  for (const Case &c : inputs)
    for (const char *command : commands) {
      const std::string path = dir + "/" + c.input;
      char args[1024];
      snprintf(args, sizeof args, command, path.c_str(), path.c_str());
      const std::string what = std::string(args);
      // Over-limit is a matter for the files that are read whole.
      const bool readWhole = what.rfind("printer", 0) == 0 || what.rfind("ui", 0) == 0;
      if (std::string(c.input) == "big" && !readWhole) continue;
      Result r = RunTavlin(HomeDir(), "20 '" TAVLIN_PATH "' " + what, "/usr/bin/timeout");
      EXPECT_EQ(r.exitCode, 1) << what;
      ASSERT_EQ(r.err.size(), 1u) << what;
      EXPECT_NE(r.err[0].find(c.cause), std::string::npos) << what << ": " << r.err[0];
      EXPECT_NE(r.err[0].find(path), std::string::npos) << r.err[0];
    }
  // Nothing was added on the way.
  EXPECT_EQ(Run("printer list").out.size(), 1u);
}

// A state database that is not a database is named as damaged, with its
// path, whatever the command was doing.
TEST_F(TavlinPrinterTest, ADamagedStateDatabaseIsNamed) {
  const std::string home = HomeDir() + "/damaged";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  {
    FILE *f = fopen((home + "/state.db").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 8192; ++i) fputc((i * 7919) & 0xFF, f);
    fclose(f);
  }
  for (const char *args : {"printer add P", "printer list"}) {
    Result r = RunTavlin(home, args);
    EXPECT_EQ(r.exitCode, 1) << args;
    ASSERT_EQ(r.err.size(), 1u) << args;
    EXPECT_EQ(r.err[0], "tavlin: the state database '" + home + "/state.db' is damaged (error 1009)") << args;
  }
}

// A USB printer added with a status reply answers the device-dependent
// library's status job with it, in a later process.
TEST_F(TavlinPrinterTest, AUsbPrinterAnswersWithItsStatusReply) {
  const std::string reply = HomeDir() + "/reply.ini";
  FILE *f = fopen(reply.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("[PrinterStatus]\r\nINTRAY=FW-624\r\nTRAY1PAPERSIZE=A4\r\n", f);
  fclose(f);
  ASSERT_EQ(Run("printer add Lab --usb --usb-status " + reply).exitCode, 0);
  ASSERT_EQ(Run("printer add Mute --usb").exitCode, 0);
  HMODULE hDevice = LoadLibraryW((TestBinDirWin() + u"TAVLIN_D.DLL").c_str());
  ASSERT_NE(hDevice, nullptr);
  auto get = reinterpret_cast<PFN_DDProc_GetPrinterStatus_USB>(GetProcAddress(hDevice, "DDProc_GetPrinterStatus_USB"));
  auto release =
      reinterpret_cast<PFN_DDProc_DeletePrinterStatus_USB>(GetProcAddress(hDevice, "DDProc_DeletePrinterStatus_USB"));
  ASSERT_TRUE(get && release);
  SYSTEMTIME noon = {2024, 5, 0, 14, 12, 0, 0, 0};
  ASSERT_TRUE(Standin_SetClock(&noon));  // the silent printer's waits take no real time
  for (const char16_t *name : {u"Lab", u"Mute"}) {
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, nullptr));
    UsbStatusList *pList = get(h);
    EXPECT_EQ(pList != nullptr, name[0] == u'L') << Standin_Utf16ToUtf8(name);
    if (pList) {
      EXPECT_EQ(*reinterpret_cast<const uint32_t *>(reinterpret_cast<BYTE *>(pList) + sizeof(void *)), 2u);
    }
    release(pList);
    ClosePrinter(h);
  }
  FreeLibrary(hDevice);
}

// A printer whose default settings cannot be stored is not added: the step
// that failed is named on one line, and the machine keeps the printers and
// the default printer it had. Once the cause is gone the same printer is
// added with its default settings.
TEST_F(TavlinPrinterTest, APrinterWithoutItsDefaultSettingsIsNotAdded) {
  std::u16string dir = TestBinDirWin();
  if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
  // A copy of the package whose printer interface has no DrvConvertDevMode.
  const std::string package = HomeDir() + "/package";
  const std::string tavlin = MakeTavlinPackage(package, TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT",
                                               {{"TAVLIN_C.DLL", TAVLIN_DOUBLES_DIR "/gdi/TAVLIN_C.DLL"}});
  std::u16string packageDir;
  ASSERT_TRUE(Standin_PosixPathToWin(package.c_str(), packageDir));
  std::string error;
  PrinterSetup kept;
  kept.name = u"Kept";
  ASSERT_TRUE(Setup_AddPrinter(kept, dir, error)) << error;
  auto printers = [] {
    std::vector<std::string> names;
    std::vector<PrinterListing> listed;
    std::string error;
    EXPECT_TRUE(Setup_ListPrinters(listed, error)) << error;
    for (const PrinterListing &p : listed)
      names.push_back(Standin_Utf16ToUtf8(p.name) + (p.isDefault ? " (default)" : ""));
    return names;
  };
  const std::vector<std::string> before = printers();
  ASSERT_EQ(before, std::vector<std::string>{"Kept (default)"});

  const struct Case {
    const char *what;
    std::function<void()> fault;
    const std::u16string &driverDirectory;
    const char *step;
  } cases[] = {
      {"the printer interface cannot be loaded", [] { Standin_SetLibraryMissing(u"TAVLIN_C.DLL", TRUE); }, dir,
       "cannot add printer 'P': cannot load the printer interface '"},
      {"the default settings cannot be stored", [] { Standin_FailDevModeWrites(1, ERROR_DISK_FULL); }, dir,
       "cannot add printer 'P': cannot store its default settings: disk full (error 112)"},
      {"the printer interface gives no default settings", [] {}, packageDir,
       "cannot add printer 'P': the printer interface has no DrvConvertDevMode"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PrinterSetup setup;
    setup.name = u"P";
    setup.makeDefault = true;
    c.fault();
    error.clear();
    EXPECT_FALSE(Setup_AddPrinter(setup, c.driverDirectory, error));
    Standin_SetLibraryMissing(u"TAVLIN_C.DLL", FALSE);
    Standin_FailDevModeWrites(0, 0);
    EXPECT_EQ(error.rfind(c.step, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(printers(), before);
  }

  // From the command line: one line, a non-zero exit, nothing added.
  Result r = RunTavlin(HomeDir(), "printer add Q", tavlin);
  EXPECT_NE(r.exitCode, 0);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0], "tavlin: cannot add printer 'Q': the printer interface has no DrvConvertDevMode");
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(printers(), before);

  // Without a fault the printer is added, with the driver's default DEVMODE
  // as its own.
  PrinterSetup setup;
  setup.name = u"P";
  ASSERT_TRUE(Setup_AddPrinter(setup, dir, error)) << error;
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
  DWORD needed = 0;
  GetPrinterW(h, 8, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  ASSERT_TRUE(GetPrinterW(h, 8, buf.data(), needed, &needed));
  const DEVMODEW *dm = reinterpret_cast<PRINTER_INFO_8W *>(buf.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  EXPECT_GT(dm->dmDriverExtra, 0);
  ClosePrinter(h);
}

// Every library of the driver is loaded by an add: a package that misses
// any of them (a printer of it would fail every job, or open no sheet) adds
// no printer, with one line naming the library; the libraries the package
// does not contain are not asked for.
TEST_F(TavlinPrinterTest, AnAddLoadsEveryLibraryOfTheDriver) {
  struct Case {
    const char *file, *role;
  };
  const Case cases[] = {
      {"TAVLIN_X.DLL", "the rendering core"},          {"TAVLIN_C.DLL", "the printer interface"},
      {"TAVLIN_U.DLL", "the user-interface library"},  {"TAVLIN_D.DLL", "the device-dependent library"},
      {"TAVLIN_F.DLL", "the device-font library"},     {"TAVLIN_S.DLL", "the dialog library"},
      {"TAVLIN_R.DLL", "the picture and text library"}, {"TAVLIN_J.DLL", "the JPEG encoder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string package = HomeDir() + "/without_" + c.file;
    const std::string tavlin = MakeTavlinPackage(package, TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT");
    ASSERT_EQ(unlink((package + "/" + c.file).c_str()), 0);
    std::u16string win;
    ASSERT_TRUE(Standin_PosixPathToWin((package + "/" + c.file).c_str(), win));
    Result r = RunTavlin(HomeDir(), "printer add Q", tavlin);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty()) << r.out[0];
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0], "tavlin: cannot add printer 'Q': cannot load " + std::string(c.role) + " '" +
                            Standin_Utf16ToUtf8(win) + "': file not found (error 126)");
    EXPECT_TRUE(Run("printer list").out.empty());
  }
  // The whole package adds it.
  Result r = Run("printer add Q");
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::vector<std::string>{"printer 'Q' added; its set-up completed"});
}

// A library of the package cut short (an interrupted copy) or replaced by
// other bytes is refused by the loader before it is mapped: `printer add`
// and `print` end with one line naming a bad library (error 193), as for an
// empty file, and are not killed by a fault inside the dynamic linker. The
// build's own files are untouched: the damaged ones are copies.
TEST_F(TavlinPrinterTest, ALibraryCutShortIsRefusedWithOneLine) {
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  const std::string job = std::string(TAVLIN_SOURCE_DIR) + "/examples/blank_two_pages.json";
  std::string random(70000, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
  struct Case {
    const char *file, *role;
    double cut;  // the part of the file kept; below 0: random bytes
    bool job;    // a job of blank pages loads it
  };
  const Case cases[] = {
      {"TAVLIN_X.DLL", "the rendering core", 0.0, true},
      {"TAVLIN_X.DLL", "the rendering core", 0.01, true},
      {"TAVLIN_X.DLL", "the rendering core", 0.3, true},
      {"TAVLIN_X.DLL", "the rendering core", 0.5, true},
      {"TAVLIN_X.DLL", "the rendering core", 0.9, true},
      {"TAVLIN_X.DLL", "the rendering core", 0.99999, true},
      {"TAVLIN_X.DLL", "the rendering core", -1, true},
      {"TAVLIN_C.DLL", "the printer interface", 0.5, true},
      {"TAVLIN_J.DLL", "the JPEG encoder", 0.5, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    const std::string whole = ReadAll(TestBinDir() + "/" + c.file);
    ASSERT_GT(whole.size(), 100000u);
    const std::string bytes = c.cut < 0 ? random : whole.substr(0, size_t(double(whole.size()) * c.cut));
    SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(bytes.size()) + " bytes");
    const std::string dir = HomeDir() + "/damaged" + std::to_string(n++);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string damaged = dir + "/" + c.file;
    {
      std::ofstream out(damaged, std::ios::binary);
      out << bytes;
      ASSERT_TRUE(out.good());
    }
    const std::string tavlin =
        MakeTavlinPackage(dir + "/package", TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT", {{c.file, damaged}});
    std::u16string win;
    ASSERT_TRUE(Standin_PosixPathToWin((dir + "/package/" + c.file).c_str(), win));
    Result r = RunTavlin(HomeDir(), "printer add Q", tavlin);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0], "tavlin: cannot add printer 'Q': cannot load " + std::string(c.role) + " '" +
                            Standin_Utf16ToUtf8(win) +
                            "': not a whole library of this machine (damaged or cut short) (error 193)");
    // A job on the printer added before.
    r = RunTavlin(HomeDir(), "print '" + job + "' --printer P -o '" + dir + "/out.prn'", tavlin);
    if (c.job) {
      EXPECT_EQ(r.exitCode, 1);
      ASSERT_EQ(r.err.size(), 1u);
      EXPECT_NE(r.err[0].find("error 193"), std::string::npos) << r.err[0];
    } else {
      EXPECT_EQ(r.exitCode, 0);
    }
    EXPECT_EQ(ReadAll(TestBinDir() + "/" + c.file), whole);
  }
  Result list = Run("printer list");
  ASSERT_EQ(list.out.size(), 1u);
  EXPECT_EQ(list.out[0].rfind("P\t", 0), 0u);
}

// Whether printer `name` exists, and whether it is whole: its default
// DEVMODE stored and its set-up marked done.
struct PrinterState {
  bool exists = false, hasDevmode = false, setUp = false;
};
PrinterState StateOf(const char16_t *name) {
  PrinterState state;
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &h, nullptr)) return state;
  state.exists = true;
  DWORD needed = 0;
  GetPrinterW(h, 8, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (GetPrinterW(h, 8, buf.data(), needed, &needed))
    state.hasDevmode = reinterpret_cast<PRINTER_INFO_8W *>(buf.data())->pDevMode != nullptr;
  DWORD type = 0, value = 0, cb = 0;
  state.setUp = GetPrinterDataW(h, const_cast<LPWSTR>(u"InitializeData"), &type, reinterpret_cast<BYTE *>(&value),
                                sizeof value, &cb) == ERROR_SUCCESS &&
                value == 1;
  ClosePrinter(h);
  return state;
}

// An add killed at any of its writes to the machine's state leaves no
// printer (nor its port), and the next add makes it whole.
TEST_F(TavlinPrinterTest, AnAddKilledAtAnyStoreWriteLeavesNoPrinter) {
  std::u16string dir = TestBinDirWin();
  if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
  std::string error;
  ASSERT_TRUE(Setup_InstallDriver(dir, error)) << error;
  auto add = [&] {
    PrinterSetup setup;
    setup.name = u"P";
    setup.usb = true;
    std::string error;
    return Setup_AddPrinter(setup, dir, error) ? 0 : 1;
  };
  int killed = 0;
  for (int writes = 1;; ++writes) {
    ASSERT_LT(writes, 5000) << "the add never ran to its end";
    const StoreKillRun run = RunKilledAtStoreWrite(writes, add);
    if (!run.killed) {
      EXPECT_EQ(run.exitCode, 0);
      break;
    }
    ++killed;
    SCOPED_TRACE("killed at write " + std::to_string(writes));
    const PrinterState state = StateOf(u"P");
    EXPECT_FALSE(state.exists);
    std::vector<PrinterListing> listed;
    ASSERT_TRUE(Setup_ListPrinters(listed, error)) << error;
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(PortExistsHere(u"USB001"));
    if (state.exists) {
      ASSERT_TRUE(Setup_RemovePrinter(u"P", error)) << error;
    }
  }
  EXPECT_GT(killed, 10);
  const PrinterState state = StateOf(u"P");
  EXPECT_TRUE(state.exists && state.hasDevmode && state.setUp);
}

// With the state folder's file system full part way through an add (here a
// limit on the size of the files the process writes), the add fails with
// one line and leaves no printer; with room enough it adds a whole one.
TEST_F(TavlinPrinterTest, AnAddOnAFullDiskLeavesNoPrinter) {
  std::u16string dir = TestBinDirWin();
  if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
  std::string error;
  ASSERT_TRUE(Setup_InstallDriver(dir, error)) << error;
  auto size = [&](const char *file) {
    struct stat st;
    return stat((HomeDir() + "/" + file).c_str(), &st) == 0 ? size_t(st.st_size) : size_t(0);
  };
  bool failed = false, added = false;
  for (size_t room : {size_t(0), size_t(4096), size_t(16384), size_t(65536), size_t(131072), size_t(262144),
                      size_t(1) << 22}) {
    SCOPED_TRACE("room " + std::to_string(room));
    const size_t limit = std::max(size("state.db"), size("state.db-wal")) + room;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const StoreKillRun run = RunKilledAtStoreWrite(0, [&] {
      close(fds[0]);
      signal(SIGXFSZ, SIG_IGN);
      const struct rlimit rl = {limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 2;
      PrinterSetup setup;
      setup.name = u"P";
      std::string error;
      const bool ok = Setup_AddPrinter(setup, dir, error);
      if (write(fds[1], error.data(), error.size()) < 0) return 3;
      return ok ? 0 : 1;
    });
    close(fds[1]);
    std::string line;
    char buf[512];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) line.append(buf, size_t(got));
    close(fds[0]);
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode;
    const PrinterState state = StateOf(u"P");
    if (run.exitCode == 1) {
      failed = true;
      EXPECT_EQ(line.rfind("cannot add printer 'P': ", 0), 0u) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      EXPECT_EQ(line.find("(error 1013)"), std::string::npos) << "the file system's cause is named: " << line;
      EXPECT_FALSE(state.exists);
    } else {
      added = true;
      EXPECT_TRUE(state.exists && state.hasDevmode && state.setUp);
      break;
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(added);
}

// A printer an earlier add left half done (made here as such an add left it:
// the spooler's printer, set up by its driver, without the default DEVMODE
// the add stores last) is completed by the next add or job of it, with one
// line; when its driver cannot be loaded the job is refused with one line.
TEST_F(TavlinPrinterTest, APrinterLeftHalfAddedIsCompletedWhenNextUsed) {
  std::u16string dir = TestBinDirWin();
  if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
  std::string error;
  ASSERT_TRUE(Setup_InstallDriver(dir, error)) << error;
  auto halfAdd = [](const char16_t *name) {
    Standin_SetAdministrator(TRUE);
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pPortName = const_cast<LPWSTR>(u"LPT1:");
    info.pDriverName = const_cast<LPWSTR>(TAVLIN_DRIVER_NAME);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (h) ClosePrinter(h);
    Standin_SetAdministrator(FALSE);
    return h != nullptr;
  };
  ASSERT_TRUE(halfAdd(u"ByJob"));
  ASSERT_TRUE(halfAdd(u"ByAdd"));
  ASSERT_TRUE(halfAdd(u"Refused"));
  EXPECT_FALSE(StateOf(u"ByJob").hasDevmode);

  const std::string job = std::string(TAVLIN_SOURCE_DIR) + "/examples/blank_two_pages.json";
  Result r = Run("print '" + job + "' --printer ByJob -o '" + HomeDir() + "/out.prn'");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, std::vector<std::string>{"tavlin: printer 'ByJob' was completed (an add had left it half done)"});
  PrinterState state = StateOf(u"ByJob");
  EXPECT_TRUE(state.hasDevmode && state.setUp);
  // Whole now: the next job says nothing more.
  r = Run("print '" + job + "' --printer ByJob -o '" + HomeDir() + "/out.prn'");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.err.empty()) << r.err[0];

  r = Run("printer add ByAdd");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            std::vector<std::string>{"printer 'ByAdd' completed (an add had left it half done); its set-up completed"});
  state = StateOf(u"ByAdd");
  EXPECT_TRUE(state.hasDevmode && state.setUp);
  // A whole printer is not added again.
  r = Run("printer add ByAdd");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::vector<std::string>{"tavlin: cannot add printer 'ByAdd': a printer of that name exists"});

  // A package without its rendering core cannot complete it: the job is
  // refused, and the printer stays as it was.
  const std::string package = HomeDir() + "/package";
  const std::string tavlin = MakeTavlinPackage(package, TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT");
  ASSERT_EQ(unlink((package + "/TAVLIN_X.DLL").c_str()), 0);
  r = RunTavlin(HomeDir(), "print '" + job + "' --printer Refused -o '" + HomeDir() + "/out.prn'", tavlin);
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0].rfind("tavlin: printer 'Refused' was left half added and cannot be completed: cannot load the "
                           "rendering core '",
                           0),
            0u)
      << r.err[0];
  EXPECT_FALSE(StateOf(u"Refused").hasDevmode);
}

TEST_F(TavlinPrinterTest, HelpDocumentsEverySubcommand) {
  Result r = Run("printer --help");
  ASSERT_EQ(r.exitCode, 0);
  std::string text;
  for (const std::string &l : r.out) text += l + "\n";
  for (const char *word : {"add NAME", "--port", "--address", "--usb", "--usb-status FILE", "--default", "list", "remove NAME",
                           "set-address NAME HOST"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
  r = Run("--help");
  ASSERT_EQ(r.exitCode, 0);
  bool listed = false;
  for (const std::string &l : r.out) listed = listed || l.find("printer add") != std::string::npos;
  EXPECT_TRUE(listed);
}

// Making sure of a default printer, as a first `tavlin print` does.
TEST_F(TavlinPrinterTest, AFirstUseGetsADefaultPrinter) {
  const std::u16string dir = TestBinDirWin();
  std::u16string name;
  std::string error;
  // A fresh machine: the package's printer is made.
  ASSERT_TRUE(Setup_EnsureDefaultPrinter(dir, &name, error)) << error;
  EXPECT_EQ(Standin_Utf16ToUtf8(name), "ZT7210");
  // The default stays as it is.
  PrinterSetup other;
  other.name = u"Other";
  ASSERT_TRUE(Setup_AddPrinter(other, dir, error)) << error;
  ASSERT_TRUE(Setup_EnsureDefaultPrinter(dir, &name, error));
  EXPECT_EQ(Standin_Utf16ToUtf8(name), "ZT7210");
  // A user without a default gets the first printer; nothing is added.
  ASSERT_TRUE(Standin_ImpersonateUser(u"newcomer", u"S-1-5-21-4-5-6-1010", FALSE));
  ASSERT_TRUE(Setup_EnsureDefaultPrinter(dir, &name, error)) << error;
  EXPECT_EQ(Standin_Utf16ToUtf8(name), "ZT7210");
  Standin_RevertImpersonation();
  std::vector<PrinterListing> printers;
  ASSERT_TRUE(Setup_ListPrinters(printers, error));
  EXPECT_EQ(printers.size(), 2u);
  // The caller's rights are as they were.
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Other"), &h, &all));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

}  // namespace
