// The printer sheet's Configure page and its dialogs as a user runs them
// with tavlin ui against a printer that answers: the device tests' SNMP
// agent (net-snmp's snmpd on 127.0.0.1 answering the sample table), or a USB
// printer of the stand-in answering the status job.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "devdmode.h"
#include "golden_picture.h"
#include "private_devmode.h"
#include "tavlin_run.h"
#include "testing/snmpd_fixture.h"

namespace {

class TavlinConfigureTest : public SnmpdTest {
 protected:
  // Rows of the model's device-option table and positions of their values
  // (data/TAVLIN_D.xdts: OpInTray3 is the third option, "EnaOpInTray3" its
  // first value; OpMemory the tenth, "768MB" its second).
  static constexpr int kRowInTray3 = 2, kInstalled = 0, kRowMemory = 9, kMemory768 = 6;
  // The printer-wide settings the printer keeps.
  static DevOption StoredOption(const char16_t *pszPrinter) {
    HANDLE h = nullptr;
    DevDMode dm = {};
    if (OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &h, nullptr)) {
      Odm_ReadPrivateDevMode(h, &dm);
      ClosePrinter(h);
    }
    return dm.Option;
  }
  // The picture against the committed one in driver/dproc/tests/golden (or
  // written over it when updating).
  static void ExpectGolden(const std::string &picture, const std::string &golden) {
    const std::string goldenPath = std::string(TAVLIN_SOURCE_DIR) + "/driver/dproc/tests/golden/" + golden;
    if (UpdatingGoldenPictures()) {
      std::filesystem::copy_file(picture, goldenPath, std::filesystem::copy_options::overwrite_existing);
      return;
    }
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<unsigned char> a, b;
    ASSERT_TRUE(ReadPng(picture, &w1, &h1, &a));
    ASSERT_TRUE(ReadPng(goldenPath, &w2, &h2, &b)) << goldenPath;
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    EXPECT_TRUE(a == b) << picture << " differs from " << goldenPath;
  }
  static DevOption StoredOption(const char *pszPrinter) {
    return StoredOption(std::u16string(pszPrinter, pszPrinter + strlen(pszPrinter)).c_str());
  }
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
};

// The Configure page of the printer sheet against the agent, as a user runs
// it (examples/ui/configure.ui): Refresh reads the installed options (the
// agent reports another machine value, so the page asks before its reset),
// the Consumables dialog shows the toner levels and the waste toner box,
// the Acquisition Setting dialog turns on the automatic acquisition; OK.
TEST_F(TavlinConfigureTest, TheConfigurePageReadsOptionsAndConsumablesFromTheAgent) {
  std::ifstream in(std::string(TAVLIN_SOURCE_DIR) + "/testing/snmp/sample.table");
  std::stringstream table;
  table << in.rdbuf();
  ASSERT_TRUE(agent_.SetTable(table.str()));
  // The machine's agent port, as an administrator sets it.
  Standin_SetAdministrator(TRUE);
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVLIN\\DeviceQuery", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &hKey, nullptr),
            ERROR_SUCCESS);
  const DWORD dwPort = agent_.Port();
  RegSetValueExW(hKey, u"SnmpAgentPort", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwPort), sizeof dwPort);
  RegCloseKey(hKey);
  Standin_SetAdministrator(FALSE);
  ASSERT_EQ(Run("printer add P --address 127.0.0.1").exitCode, 0);
  const std::string out = HomeDir() + "/pictures";
  TavlinResult r = Run("ui P --sheet printer --script " + std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/configure.ui -o " +
                       out);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = OK"});
  std::vector<std::string> pictures;
  for (const auto &e : std::filesystem::directory_iterator(out))
    if (e.path().extension() == ".png") pictures.push_back(e.path().filename().string());
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{"01-Configure.png", "02-Authentication.png", "03-Authentication.png",
                                                "04-Consumables.png", "05-Consumables.png", "06-Acquisition_Setting.png",
                                                "07-Acquisition_Setting.png", "08-Configure.png"}));
  auto line = [&](const std::string &file, const std::string &id) {
    for (const std::string &l : ReadLines(out + "/" + file))
      if (l.rfind(id + " ", 0) == 0) return l;
    return std::string();
  };
  auto has = [](const std::string &l, const std::string &what) { return l.find(what) != std::string::npos; };
  // The consumables: the toner levels (black is 10 of 200) and the waste
  // toner box near full; the print units are hidden.
  const std::string consumables = "05-Consumables.txt";
  EXPECT_TRUE(has(line(consumables, "1791"), "\"80%\"")) << line(consumables, "1791");
  EXPECT_TRUE(has(line(consumables, "1795"), "\"45%\""));
  EXPECT_TRUE(has(line(consumables, "1803"), "\"5%\""));
  EXPECT_TRUE(has(line(consumables, "1825"), "\"Near Full\"") && has(line(consumables, "1825"), "visible=1"));
  EXPECT_TRUE(has(line(consumables, "1804"), "visible=0"));
  EXPECT_TRUE(has(line("07-Acquisition_Setting.txt", "1851"), "checked=1"));
  // The page after the acquisition: tray 3 installed; the dialog with its
  // bars.
  ExpectGolden(out + "/08-Configure.png", "configure_page_acquired.png");
  ExpectGolden(out + "/05-Consumables.png", "consumables_dialog.png");
  // The printer keeps what was read: tray 3 installed, 768 MB, and the
  // automatic acquisition.
  const DevOption option = StoredOption("P");
  EXPECT_EQ(option.nOptionValue[kRowInTray3], kInstalled);
  EXPECT_EQ(option.nOptionValue[kRowMemory], kMemory768);
  EXPECT_EQ(int(option.bAutoAcquisition), 1);
}

// The same page over a USB port: the options come from the printer's answer
// to the status job.
TEST_F(TavlinConfigureTest, TheConfigurePageReadsOptionsOverUsb) {
  const std::string reply = HomeDir() + "/reply.ini";
  std::ofstream(reply) << "[PrinterStatus]\r\nRAMSIZE=768\r\nINTRAY3=ENABLE\r\nTRAY2PAPERSIZE=A5\r\n";
  ASSERT_EQ(Run("printer add U --usb --usb-status " + reply).exitCode, 0);
  const std::string script = HomeDir() + "/refresh.ui";
  // The status answer names no machine: the page asks before its reset too.
  std::ofstream(script) << "answer \"Authentication\" yes\nanswer \"Authentication\" yes\nclick 1062\nok\n";
  TavlinResult r = Run("ui U --sheet printer --script " + script + " -o " + HomeDir() + "/pictures");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = OK"});
  const DevOption option = StoredOption("U");
  EXPECT_EQ(option.nOptionValue[kRowInTray3], kInstalled);
  EXPECT_EQ(option.nOptionValue[kRowMemory], kMemory768);
}

}  // namespace
