// tavlin devmode and tavlin caps: a printer added by one run shows its
// driver's default settings and capabilities in the next, a printer of the
// monochrome driver its monochrome defaults; errors are one line.
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <standin/strings.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "oemdev.h"
#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace {

using Result = TavlinResult;

// "name = value" lines as a map (a name seen twice keeps its first value).
std::map<std::string, std::string> Members(const std::vector<std::string> &lines) {
  std::map<std::string, std::string> members;
  for (const std::string &l : lines) {
    size_t eq = l.find(" = ");
    if (eq != std::string::npos && l[0] != ' ') members.emplace(l.substr(0, eq), l.substr(eq + 3));
  }
  return members;
}

class TavlinDevmodeTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // The settings come from the user-interface library beside the driver.
    if (!std::filesystem::exists(TestBinDir() + "/TAVLIN_U.DLL"))
      GTEST_SKIP() << "TAVLIN_U.DLL is not built: the driver has no settings to show";
  }
  Result Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
};

TEST_F(TavlinDevmodeTest, AnAddedPrinterShowsTheModelsDefaults) {
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  Result r = Run("devmode P");
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.err.empty());
  auto dm = Members(r.out);
  EXPECT_EQ(dm["dmDeviceName"], "\"P\"");
  EXPECT_EQ(dm["dmSpecVersion"], "0x0401");
  EXPECT_EQ(dm["dmDriverVersion"], "0x0100");
  EXPECT_EQ(dm["dmSize"], "220");
  EXPECT_EQ(dm["dmDriverExtra"], "10596");
  EXPECT_EQ(dm["dmFields"], "0x02003F0F");
  EXPECT_EQ(dm["dmPaperSize"], dm["nPaperSize"]);
  EXPECT_EQ(dm["dmCopies"], dm["nCopies"]);
  EXPECT_EQ(dm["dmPrintQuality"], dm["nResoH"]);
  EXPECT_EQ(dm["szAppName"], "\"tavlin\"");
  EXPECT_EQ(dm["nColorMode"], "0");
  EXPECT_EQ(r.out.back(), "dwSignature = 0x28116119");
  // The first defaults are the default factory preset's settings.
  EXPECT_EQ(dm["nEasySetState"], "1");
  EXPECT_EQ(dm["szEasySetName"], "\"Standard\"");

  // The private record is the model's default record, as tavlin record
  // prints it, but for what the printer interface and the user's locale set
  // and the watermark, which is the printer's first stored one (as a sheet
  // lists it at position 0), not switched on.
  Result record = Run("record OEMDEV");
  ASSERT_EQ(record.exitCode, 0);
  const std::set<std::string> setLater = {"hPrinter", "byUnitInUserDefPaper", "byUnitOutUserDefPaper",
                                          "byBindingUnit", "byImageShiftUnit", "byPerfectBindingUnit", "byTABImageShiftUnit",
                                          "szAppName", "nAppVersion", "dwCheckSum", "nEasySetState",
                                          "szEasySetName"};
  EXPECT_EQ(dm["bWmk"], "0");
  EXPECT_EQ(dm["wWmkListPos"], "0");
  char color[16];
  snprintf(color, sizeof color, "0x%08lX", std::stoul(dm["WmkInfo.crColor"]));
  const std::string first = "shared 1: key " + dm["WmkInfo.szKey"] + " title " + dm["WmkInfo.szWmkTitle"] + " text " +
                            dm["WmkInfo.szWmkStr"] + " font " + dm["WmkInfo.szFontName"] + " style " +
                            dm["WmkInfo.nStyle"] + " size " + dm["WmkInfo.wSize"] + " color " + color + " angle " +
                            dm["WmkInfo.nAngle"] + " position " + dm["WmkInfo.ptWmkPos.x"] + "," +
                            dm["WmkInfo.ptWmkPos.y"] + " frame " + dm["WmkInfo.wFrame"] + " transparent " +
                            dm["WmkInfo.bBkGrnd"] + " first-page " + dm["WmkInfo.bFstPg"] + " repeat " +
                            dm["WmkInfo.bMultiStamp"];
  const std::vector<std::string> stores = Run("stores P").out;
  EXPECT_NE(std::find(stores.begin(), stores.end(), first), stores.end()) << first;
  size_t compared = 0;
  for (const auto &[name, value] : Members(record.out)) {
    if (setLater.count(name) || name.rfind("WmkInfo.", 0) == 0) continue;
    EXPECT_EQ(dm[name], value) << name;
    ++compared;
  }
  EXPECT_GT(compared, 500u);
}

TEST_F(TavlinDevmodeTest, APrinterOfTheMonochromeDriverGetsTheMonochromeDefaults) {
  ASSERT_EQ(Run("printer add Colour").exitCode, 0);
  ASSERT_EQ(Run("printer add Grey --mono").exitCode, 0);
  Result list = Run("printer list");
  EXPECT_EQ(list.out, (std::vector<std::string>{"Colour\tLPT1:\t-\tZT7210 PCL XL\tdefault",
                                                 "Grey\tLPT1:\t-\tZT7210 PCL XL Mono"}));
  EXPECT_EQ(Members(Run("devmode Colour").out)["nColorMode"], "0");
  EXPECT_EQ(Members(Run("devmode Grey").out)["nColorMode"], "1");
}

TEST_F(TavlinDevmodeTest, AddingStoresTheDriversDefaultDevMode) {
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
  DWORD needed = 0;
  GetPrinterW(h, 8, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(h, 8, buf.data(), needed, &needed));
  const DEVMODEW *dm = reinterpret_cast<PRINTER_INFO_8W *>(buf.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  ASSERT_EQ(dm->dmSize, 220);
  ASSERT_EQ(dm->dmDriverExtra, 10596);
  EXPECT_TRUE(Odm_IsAcceptedRecord(reinterpret_cast<const OEMDEV *>(reinterpret_cast<const BYTE *>(dm) + 224)));
  ClosePrinter(h);
}

TEST_F(TavlinDevmodeTest, CapabilitiesOfTheShippedModel) {
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  Result r = Run("caps P");
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.err.empty());
  auto caps = Members(r.out);
  EXPECT_EQ(caps["fields"], "0x02003F0F");
  EXPECT_EQ(caps["size"], "220");
  EXPECT_EQ(caps["extra"], "10596");
  EXPECT_EQ(caps["version"], "0x00000401");
  EXPECT_EQ(caps["driver"], "0x00000100");
  EXPECT_EQ(caps["papers"], "20");
  EXPECT_EQ(caps["minextent"], "900 x 1480");
  EXPECT_EQ(caps["maxextent"], "3200 x 12000");
  EXPECT_EQ(caps["resolutions"], "2");
  EXPECT_EQ(caps["copies"], "9999");
  EXPECT_EQ(caps["collate"], "0");
  EXPECT_EQ(caps["duplex"], "1");
  EXPECT_EQ(caps["colordevice"], "1");
  EXPECT_EQ(caps["nup"], "not answered");
  // The bins leave out the trays whose options the printer does not have
  // installed (trays 3 to 5 and the large capacity tray by default), the
  // trays the paper dialogs mark as not installed; without the output tray
  // unit there is no stapling.
  EXPECT_EQ(caps["bins"], "4");
  EXPECT_EQ(caps["staple"], "0");
  std::set<std::string> lines(r.out.begin(), r.out.end());
  for (const char *row : {"  257 \"Tray 1\"", "  258 \"Tray 2\"", "  4 \"Bypass Tray\""})
    EXPECT_TRUE(lines.count(row)) << row;
  for (const std::string &line : r.out) {
    EXPECT_EQ(line.find("\"Tray 3\""), std::string::npos) << line;
    EXPECT_EQ(line.find("\"Large Capacity Tray\""), std::string::npos) << line;
  }
  for (const char *row : {"  9 \"A4 (210 x 297 mm)\" 2100 x 2970", "  1 \"Letter (8.5 x 11 in)\" 2159 x 2794",
                          "  600 x 600", "  1200 x 1200", "  257 \"Plain\""})
    EXPECT_TRUE(lines.count(row)) << row;
}

TEST_F(TavlinDevmodeTest, ErrorsAreOneLineWithANonZeroExit) {
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  for (const char *args : {"devmode", "devmode Nobody", "devmode P Q", "devmode --bogus", "caps", "caps Nobody",
                           "caps P Q"}) {
    Result r = Run(args);
    EXPECT_NE(r.exitCode, 0) << args;
    ASSERT_EQ(r.err.size(), 1u) << args;
    EXPECT_EQ(r.err[0].rfind("tavlin: ", 0), 0u) << r.err[0];
    EXPECT_TRUE(r.out.empty()) << args;
  }
  EXPECT_EQ(Run("devmode Nobody").err, std::vector<std::string>{"tavlin: cannot open printer 'Nobody': no such printer"});
  for (const char *args : {"devmode --help", "caps --help"}) {
    Result r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << args;
    EXPECT_EQ(r.out.at(0).rfind("usage: tavlin ", 0), 0u) << args;
  }
}

}  // namespace
