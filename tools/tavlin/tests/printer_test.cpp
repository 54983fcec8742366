// tavlin printer: printers added by one run are seen by the next, their ports
// and addresses, one-line errors; and the default printer made for a first use.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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
