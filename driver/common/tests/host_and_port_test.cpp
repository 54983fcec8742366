// Host-process tests, USB printer ports and the printer address codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <standin/control.h>
#include <standin/strings.h>
#include <win/setupapi.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "host_and_port.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"

namespace {

// The driver name installed in SetUp and named by every printer AddPrinter creates; AddPrinterW
// needs a driver of exactly this name to be present.
constexpr char16_t kDriver[] = u"ZT7210 PCL XL";

// The host-process tests, run in copies of a small program named as the case
// says, started from the state folder's C:\Windows.
TEST(HostProcess, ExecutableNameAndExtensionAreComparedWithoutCase) {
  // One probe run: the file name the copy gets and the exact line it must print, the two host
  // answers as 0 or 1, explorer first.
  struct Case {
    const char *file;
    const char *answer;  // "<explorer> <excel>"
  } cases[] = {{"EXPLORER.EXE", "1 0"}, {"explorer.exe", "1 0"}, {"explorer.com", "0 0"}, {"explorer", "0 0"},
               {"EXCEL.EXE", "0 1"},    {"Excel.exe", "0 1"},    {"excel.exe.bak", "0 0"}, {"myexplorer.exe", "0 0"}};
  // mkdtemp replaces the trailing XXXXXX in place, so writing through home.data() leaves home
  // holding the name of the directory it created.
  std::string home = std::string(::testing::TempDir()) + "tavlin-host-probe-XXXXXX";
  ASSERT_NE(mkdtemp(home.data()), nullptr);
  // The copies go under home's drive_c/Windows; with TAVLIN_HOME naming home, that folder is the
  // C:\Windows the probe is started from.
  const std::string windows = home + "/drive_c/Windows";
  std::filesystem::create_directories(windows);
  for (const Case &c : cases) {
    const std::string exe = windows + "/" + c.file;
    // Each case gets a fresh copy that is removed after its run, so names differing only in case
    // never sit side by side in the folder.
    std::filesystem::copy_file(HOST_PROBE_PATH, exe, std::filesystem::copy_options::overwrite_existing);
    // The assignment before the command sets TAVLIN_HOME for the probe's process only, not for
    // this test.
    std::string cmd = "TAVLIN_HOME='" + home + "' '" + exe + "'";
    FILE *f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // Sixteen zeroed bytes hold "1 0\n" with room to spare; if the probe prints nothing, fgets
    // leaves the line empty and the comparison below fails for that case.
    char line[16] = {};
    fgets(line, sizeof line, f);
    // pclose gives the probe's wait status, which is 0 only when it exited normally with code 0.
    EXPECT_EQ(pclose(f), 0) << c.file;
    // printf ends the answer with a newline, which fgets keeps, so the expected text gets one too.
    EXPECT_EQ(std::string(line), std::string(c.answer) + "\n") << c.file;
    std::filesystem::remove(exe);
  }
  std::filesystem::remove_all(home);
}

// A machine with the driver and three printers: on a USB printer port, on a
// TCP/IP port whose monitor knows the address 10.0.0.7, and on LPT1:.
class PrinterAddressTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_SetAdministrator(TRUE);
    // The driver files named in the DRIVER_INFO_2W below are looked for in this directory, the
    // test binaries' folder.
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()));
    // Fields in order: version 3, the driver name, a null environment, then the driver, data and
    // configuration files.
    DRIVER_INFO_2W driver = {3, const_cast<LPWSTR>(kDriver), nullptr, const_cast<LPWSTR>(u"TAVLIN_X.DLL"),
                             const_cast<LPWSTR>(u"TAVLIN_D.XDT"), const_cast<LPWSTR>(u"TAVLIN_C.DLL")};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
    ASSERT_TRUE(Standin_AddUsbPrinterDevice(u"USB001", u"ZT7210"));
    ASSERT_TRUE(Standin_AddPort(u"IP_10.0.0.7", u"Standard TCP/IP Port"));
    ASSERT_TRUE(Standin_SetXcvAnswer(u"IP_10.0.0.7", u"IPAddress", u"10.0.0.7"));
    ASSERT_TRUE(AddPrinter(u"USB Printer", u"USB001"));
    ASSERT_TRUE(AddPrinter(u"Network Printer", u"IP_10.0.0.7"));
    ASSERT_TRUE(AddPrinter(u"Local Printer", u"LPT1:"));
    // This library is the module handed to Port_GetPrinterAddress; the argument test shows that
    // another library gives result 2.
    hDDProc_ = LoadLibraryW(WinPath(DoublePath("TAVLIN_D.DLL")).c_str());
    ASSERT_NE(hDDProc_, nullptr);
  }
  void TearDown() override {
    // SetUp can stop at an assertion before the library loads, leaving the handle null.
    if (hDDProc_) FreeLibrary(hDDProc_);
    StandinTest::TearDown();
  }

  // Returns TRUE only when AddPrinterW gave a handle and closing it succeeded; a null handle
  // short-circuits, so ClosePrinter never sees it.
  static BOOL AddPrinter(LPCWSTR name, LPCWSTR port) {
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pPortName = const_cast<LPWSTR>(port);
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    info.Attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    return h && ClosePrinter(h);
  }

  // Sets the printer's attributes and status; with a job, leaves one waiting.
  static void SetQueue(LPCWSTR name, DWORD attributes, DWORD status, bool job) {
    // Setting attributes and status, and the purge in ResultCodes, need full access rather than
    // the default.
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &all));
    // PRINTER_INFO_4W holds name, server and attributes; only the attributes are given here.
    PRINTER_INFO_4W info4 = {nullptr, nullptr, attributes};
    ASSERT_TRUE(SetPrinterW(h, 4, reinterpret_cast<LPBYTE>(&info4), 0));
    // Level 0 with PRINTER_CONTROL_SET_STATUS takes the status DWORD's address as its buffer.
    ASSERT_TRUE(SetPrinterW(h, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
    if (job) {
      DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Waiting"), nullptr, nullptr};
      // A document started and ended with nothing written stays in the queue as the one waiting
      // job the callers count.
      ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
      ASSERT_TRUE(EndDocPrinter(h));
    }
    ClosePrinter(h);
  }

  HMODULE hDDProc_ = nullptr;
};

TEST_F(PrinterAddressTest, UsbPortNamesAreFoundInTheDeviceList) {
  // A device of another enumerator naming a port does not make it a USB printer port.
  const GUID usbClass = GUID_DEVCLASS_USB_INIT;
  // USB003 is named by a hub of the USB class, not by a printer device; the table expects FALSE
  // for it.
  ASSERT_TRUE(Standin_AddDevice(u"USB\\VID_1A2B&PID_0C0D\\X1", &usbClass, u"USB", nullptr, u"Hub", u"USB003", TRUE));
  // Matching ignores case (usb001), needs a listed printer device (USB002 has none) and the whole
  // name (USB00 fails).
  struct Case {
    LPCWSTR port;
    BOOL usb;
  } cases[] = {{u"USB001", TRUE}, {u"usb001", TRUE}, {u"USB002", FALSE}, {u"USB003", FALSE}, {u"LPT1:", FALSE},
               {u"USB00", FALSE}};
  for (const Case &c : cases) EXPECT_EQ(Port_IsUsbPrintPortName(c.port), c.usb) << Standin_Utf16ToUtf8(c.port);
  EXPECT_FALSE(Port_IsUsbPrintPortName(nullptr));
  // With the version at NT 4.0 even the listed USB001 gives FALSE.
  Standin_SetOsVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT);
  EXPECT_FALSE(Port_IsUsbPrintPortName(u"USB001")) << "Windows NT 4.0 has no such devices";

  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"USB Printer"), &h, nullptr));
  // The version is set back before the handle checks, which would otherwise still see NT 4.0.
  Standin_SetOsVersion(10, 0, 19045, VER_PLATFORM_WIN32_NT);
  EXPECT_TRUE(Port_IsUsbPrinterPort(h));
  ClosePrinter(h);
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Local Printer"), &h, nullptr));
  EXPECT_FALSE(Port_IsUsbPrinterPort(h));
  ClosePrinter(h);
  EXPECT_FALSE(Port_IsUsbPrinterPort(nullptr));
}

TEST_F(PrinterAddressTest, StateOfTheQueue) {
  SetQueue(u"USB Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_STATUS_PAUSED, true);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"USB Printer"), &h, nullptr));
  DWORD status = 0, attributes = 0, jobs = 0;
  // SetQueue left this queue paused, bidi on and one job waiting; all three come back through the
  // outputs.
  ASSERT_TRUE(Port_GetPrinterState(h, &status, &attributes, &jobs));
  EXPECT_EQ(status, DWORD(PRINTER_STATUS_PAUSED));
  EXPECT_EQ(attributes, DWORD(PRINTER_ATTRIBUTE_ENABLE_BIDI));
  EXPECT_EQ(jobs, 1u);
  // Each output is optional: with all three null the call still succeeds.
  EXPECT_TRUE(Port_GetPrinterState(h, nullptr, nullptr, nullptr));
  ClosePrinter(h);
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Local Printer"), &h, nullptr));
  ASSERT_TRUE(Port_GetPrinterState(h, nullptr, nullptr, &jobs));
  EXPECT_EQ(jobs, 0u);
  ClosePrinter(h);
  EXPECT_FALSE(Port_GetPrinterState(nullptr, &status, &attributes, &jobs));
}

TEST_F(PrinterAddressTest, ResultCodes) {
  struct Case {
    const char *what;
    LPCWSTR printer;
    DWORD attributes, status;
    bool jobWaiting;
    DWORD osMajor, osMinor;
    LPCWSTR ownAddress;  // the DevOption's own address (null: the printer's port)
    // usb is -1 where the call must leave it as set before the call; address is the text expected,
    // empty when there is none.
    int result, usb;
    const char *address;
  } cases[] = {
      {"network printer", u"Network Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, false, 10, 0, nullptr, 0, 0,
       "10.0.0.7"},
      {"own address, whatever the port", u"USB Printer", 0, PRINTER_STATUS_PAUSED, false, 10, 0, u"10.1.2.3", 0, 0,
       "10.1.2.3"},
      {"idle USB printer", u"USB Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, false, 10, 0, nullptr, 0, 1, ""},
      {"bidi off, also paused", u"USB Printer", 0, PRINTER_STATUS_PAUSED, false, 10, 0, nullptr, 5, 1, ""},
      {"works offline", u"USB Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_WORK_OFFLINE,
       PRINTER_STATUS_PAUSED, false, 10, 0, nullptr, 6, 1, ""},
      {"reported offline", u"USB Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_STATUS_OFFLINE, true, 10, 0,
       nullptr, 6, 1, ""},
      {"paused, bidi on", u"USB Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_STATUS_PAUSED, true, 10, 0, nullptr,
       7, 1, ""},
      {"jobs waiting", u"USB Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, true, 6, 0, nullptr, 8, 1, ""},
      {"USB printer on Windows XP", u"USB Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, false, 5, 1, nullptr, 4, -1,
       ""},
      {"local port, no address", u"Local Printer", PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, false, 10, 0, nullptr, 4, -1,
       ""},
  };
  // In the table, bidi off wins over paused (5, not 7), working offline wins over paused (6), and
  // on Windows XP the USB printer gets 4 with usb left at -1, as the LPT1: printer does.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetQueue(c.printer, c.attributes, c.status, c.jobWaiting);
    Standin_SetOsVersion(c.osMajor, c.osMinor, 2600, VER_PLATFORM_WIN32_NT);
    DevOption option = {};
    if (c.ownAddress) {
      // byDestCustomize 2 makes the option carry its own address; the copy takes (length + 1) × 2
      // bytes, the UTF-16 text with its terminator.
      option.byDestCustomize = 2;
      memcpy(option.szDestPrinterName, c.ownAddress, (std::char_traits<char16_t>::length(c.ownAddress) + 1) * 2);
    }
    int usb = -1;
    char address[PORT_ADDRESS_SIZE];
    // The buffer starts as 'x' bytes and strnlen stops at its end, so a buffer left unwritten
    // reads as PORT_ADDRESS_SIZE x's and fails even the empty expectation.
    memset(address, 'x', sizeof address);
    EXPECT_EQ(Port_GetPrinterAddress(1, hDDProc_, c.printer, &option, &usb, address), c.result);
    EXPECT_EQ(usb, c.usb);
    EXPECT_EQ(std::string(address, strnlen(address, sizeof address)), c.address);
    // Clear the queue for the next case.
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(c.printer), &h, &all));
    // Purging drops a job left by SetQueue so the next case starts with an empty queue; its result
    // is not checked.
    SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PURGE);
    ClosePrinter(h);
  }
}

TEST_F(PrinterAddressTest, ArgumentsLibraryAndPrinterAreCheckedFirst) {
  DevOption option = {};
  char address[PORT_ADDRESS_SIZE] = "unchanged";
  int usb = -1;
  // A null library, printer name or option each give 1.
  EXPECT_EQ(Port_GetPrinterAddress(1, nullptr, u"Network Printer", &option, &usb, address), 1);
  EXPECT_EQ(Port_GetPrinterAddress(1, hDDProc_, nullptr, &option, &usb, address), 1);
  EXPECT_EQ(Port_GetPrinterAddress(1, hDDProc_, u"Network Printer", nullptr, &usb, address), 1);
  HMODULE hOther = LoadLibraryW(WinPath(DoublePath("TAVLIN_U.DLL")).c_str());
  ASSERT_NE(hOther, nullptr);
  // A loaded library other than TAVLIN_D.DLL gives 2; a printer the spooler does not know gives 3.
  EXPECT_EQ(Port_GetPrinterAddress(1, hOther, u"Network Printer", &option, &usb, address), 2);
  FreeLibrary(hOther);
  EXPECT_EQ(Port_GetPrinterAddress(1, hDDProc_, u"Nobody", &option, &usb, address), 3);
  // None of those failures touch the address or the usb flag.
  EXPECT_STREQ(address, "unchanged");
  EXPECT_EQ(usb, -1);

  // An address the library could not write into its 64 bytes is no address;
  // one that fits is cut to the 62 characters taken.
  ASSERT_TRUE(Standin_SetXcvAnswer(u"IP_10.0.0.7", u"IPAddress", std::u16string(70, u'a').c_str()));
  usb = -1;
  // 70 characters give result 4, an empty address and usb still -1.
  EXPECT_EQ(Port_GetPrinterAddress(1, hDDProc_, u"Network Printer", &option, &usb, address), 4);
  EXPECT_EQ(std::string(address), "");
  EXPECT_EQ(usb, -1);
  ASSERT_TRUE(Standin_SetXcvAnswer(u"IP_10.0.0.7", u"IPAddress", std::u16string(63, u'b').c_str()));
  EXPECT_EQ(Port_GetPrinterAddress(1, hDDProc_, u"Network Printer", &option, &usb, address), 0);
  EXPECT_EQ(std::string(address), std::string(62, 'b'));
  // usb was not reset after the failing call, so the 0 here is written by the successful one.
  EXPECT_EQ(usb, 0);
}

}  // namespace
