// tavlin ui: the printer's sheets opened headless and toured by a script,
// pictured page by page; OK and Cancel, the plug-in host, single dialogs,
// and scripts that cannot be played.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <win/winreg.h>
#include <standin/control.h>
#include <win/winspool.h>

#include "custom_paper.h"
#include "devdmode.h"
#include "crypt_text.h"
#include "cipher_keys.h"
#include "golden_picture.h"
#include "middle_server.h"
#include "print_decode.h"
#include "private_devmode.h"
#include "tavlin_run.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"

namespace {

namespace fs = std::filesystem;

class TavlinUiTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (!fs::exists(TestBinDir() + "/TAVLIN_U.DLL")) GTEST_SKIP() << "TAVLIN_U.DLL is not built";
    ASSERT_EQ(Run("printer add P").exitCode, 0);
  }
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
  std::string Out() { return HomeDir() + "/pictures"; }
  std::string Script(const std::string &text) {
    const std::string path = HomeDir() + "/script.ui";
    std::ofstream(path) << text;
    return path;
  }
  // The files of the output folder, sorted.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    if (fs::exists(Out()))
      for (const auto &e : fs::directory_iterator(Out())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Pictures() {
    std::vector<std::string> names;
    for (const std::string &n : Files())
      if (n.size() > 4 && n.substr(n.size() - 4) == ".png") names.push_back(n);
    return names;
  }
  // The picture against the committed one (or written over it when updating),
  // in testing/golden or another folder of the sources.
  void ExpectGolden(const std::string &picture, const std::string &golden,
                    const std::string &folder = "testing/golden") {
    const std::string goldenPath = std::string(TAVLIN_SOURCE_DIR) + "/" + folder + "/" + golden;
    if (UpdatingGoldenPictures()) {
      fs::copy_file(Out() + "/" + picture, goldenPath, fs::copy_options::overwrite_existing);
      return;
    }
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<unsigned char> a, b;
    ASSERT_TRUE(ReadPng(Out() + "/" + picture, &w1, &h1, &a));
    ASSERT_TRUE(ReadPng(goldenPath, &w2, &h2, &b)) << goldenPath;
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    EXPECT_TRUE(a == b) << picture << " differs from " << goldenPath;
  }
};

TEST_F(TavlinUiTest, TheTourPicturesEveryDocumentPageAndCancelChangesNothing) {
  const TavlinResult before = Run("devmode P");
  TavlinResult r = Run("ui P --sheet document --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/tour.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(r.err.empty());
  EXPECT_EQ(r.out, std::vector<std::string>{"result = Cancel"});
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Layout.png", "03-Finishing.png",
                                                  "04-Cover_Page.png", "05-Stamp_Composition.png", "06-Quality.png",
                                                  "07-Other.png", "08-Other.png"}));
  // Each picture has its listing; the page shown carries its template number.
  std::vector<std::string> listing = ReadLines(Out() + "/01-Basic.txt");
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing[0], "window \"Properties\"");
  bool page = false, okButton = false, tabs = false;
  for (const std::string &l : listing) {
    page |= l.rfind("100 #32770 \"Basic\" ", 0) == 0 && l.find("visible=1") != std::string::npos;
    okButton |= l.rfind("1 Button \"OK\" ", 0) == 0 && l.find("enabled=1") != std::string::npos;
    tabs |= l.rfind("12320 SysTabControl32 ", 0) == 0 && l.find("selection=0") != std::string::npos;
  }
  EXPECT_TRUE(page && okButton && tabs);
  // The pages are wide enough for every tab in one row, each whole.
  std::string tabLine;
  for (const std::string &l : listing)
    if (l.rfind("12320 ", 0) == 0) tabLine = l;
  EXPECT_NE(tabLine.find(" rows=1 tabs=\"Basic|Layout|Finishing|Cover Page|Stamp/Composition|Quality|Other\""),
            std::string::npos)
      << tabLine;
  EXPECT_NE(ReadLines(Out() + "/06-Quality.txt")[1].find("selection=") , std::string::npos);
  ExpectGolden("01-Basic.png", "tavlin_ui_document_sheet.png");
  EXPECT_EQ(Run("devmode P").out, before.out);
}

// The listing line of a control: its id, class, text, rectangle and states.
std::string ControlLine(const std::vector<std::string> &listing, const std::string &id) {
  for (const std::string &l : listing)
    if (l.rfind(id + " ", 0) == 0) return l;
  return "";
}
bool Has(const std::string &line, const std::string &what) { return line.find(what) != std::string::npos; }

// The preview script pictures the Basic page at five papers and the Layout
// page with a booklet and a poster; the user-defined size is 150 x 250 mm,
// and in every picture the preview is as large as its views are drawn.
TEST_F(TavlinUiTest, ThePreviewScriptPicturesEveryPaperBookletAndPoster) {
  TavlinResult r = Run("ui P --sheet document --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/preview_papers.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  for (const char *snap : {"02-Letter", "03-A5", "04-A3", "05-Envelope_DL", "08-User_Defined_150x250", "10-Booklet",
                           "11-Poster"}) {
    SCOPED_TRACE(snap);
    const std::string line = ControlLine(ReadLines(Out() + "/" + snap + ".txt"), "1235");
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(sscanf(line.c_str() + line.find('('), "(%d,%d)-(%d,%d)", &left, &top, &right, &bottom), 4) << line;
    EXPECT_GE(right - left, 208);
    EXPECT_GE(bottom - top, 204);
  }
  const std::vector<std::string> user = ReadLines(Out() + "/07-User_Defined_Paper.txt");
  EXPECT_TRUE(Has(ControlLine(user, "1336"), "\"150.0\"") || Has(ControlLine(user, "1336"), "\"150\""))
      << ControlLine(user, "1336");
}

// The Basics page as a user changes it: A5 paper, landscape, tray 2 and three
// copies, then OK. The controls show the choices and the record handed back
// carries them; pictures before and after.
TEST_F(TavlinUiTest, TheBasicsPageTakesPaperOrientationTrayAndCopies) {
  TavlinResult r = Run("ui P --sheet document --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/basics.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Basic.png"}));

  const std::vector<std::string> before = ReadLines(Out() + "/01-Basic.txt");
  EXPECT_TRUE(Has(ControlLine(before, "1020"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(before, "1227"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(before, "1033"), "\"100\"") && Has(ControlLine(before, "1033"), "enabled=0"));
  EXPECT_TRUE(Has(ControlLine(before, "1006"), "\"Auto Select\""));
  EXPECT_TRUE(Has(ControlLine(before, "1138"), "selection=0"));
  EXPECT_TRUE(Has(ControlLine(before, "1126"), "\"[1...9999]\""));
  EXPECT_TRUE(Has(ControlLine(before, "1898"), "visible=1"));  // the model has the media-type detail
  EXPECT_TRUE(Has(ControlLine(before, "1003"), "visible=0"));
  EXPECT_EQ(ControlLine(before, "1194"), "");  // not in the template
  EXPECT_EQ(ControlLine(before, "2500"), "");

  const std::vector<std::string> after = ReadLines(Out() + "/02-Basic.txt");
  EXPECT_TRUE(Has(ControlLine(after, "1000"), "\"A5 (148 x 210 mm)\""));
  EXPECT_TRUE(Has(ControlLine(after, "1023"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(after, "1020"), "checked=0"));
  EXPECT_TRUE(Has(ControlLine(after, "1006"), "\"Tray 2\""));
  EXPECT_TRUE(Has(ControlLine(after, "1011"), "\"3\""));
  EXPECT_TRUE(Has(ControlLine(after, "1012"), "selection=3"));

  auto value = [&](const std::string &name) {
    for (const std::string &l : r.out)
      if (l.rfind(name + " = ", 0) == 0) return l.substr(name.size() + 3);
    return std::string("missing");
  };
  EXPECT_EQ(value("dmPaperSize"), "11");
  EXPECT_EQ(value("dmOrientation"), "2");
  EXPECT_EQ(value("dmDefaultSource"), "258");
  EXPECT_EQ(value("dmCopies"), "3");
  EXPECT_EQ(value("nPaperSize"), "11");
  EXPECT_EQ(value("nOrientation"), "2");
  EXPECT_EQ(value("nDefaultSource"), "258");
  EXPECT_EQ(value("nCopies"), "3");
  EXPECT_EQ(value("nScale"), "100");
  EXPECT_EQ(value("sizPaper.cx"), "1480");
  EXPECT_EQ(value("sizPaper.cy"), "2100");

  ExpectGolden("01-Basic.png", "basics_page_before.png", "driver/dproc/tests/golden");
  ExpectGolden("02-Basic.png", "basics_page_after.png", "driver/dproc/tests/golden");
}

// The Quality page and its dialogs as a user changes them: two font
// substitutions, ICM colour matching with the Match intent, brightness 15;
// then OK. On a core driver's sheet the Color Adjustment dialog shows
// brightness only and the Font Setting dialog no table.
TEST_F(TavlinUiTest, TheQualityPageAndItsDialogs) {
  TavlinResult r = Run("ui P --script " + std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/quality.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Quality.png", "03-Font_Settings.png",
                                                  "04-Font_Settings.png", "05-ICM_Settings.png", "06-ICM_Settings.png",
                                                  "07-Color_Adjustment.png", "08-Color_Adjustment.png",
                                                  "09-Quality.png"}));
  const std::vector<std::string> page = ReadLines(Out() + "/02-Quality.txt");
  EXPECT_TRUE(Has(ControlLine(page, "1060"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(page, "1833"), "visible=0"));  // the model has no two-colour printing
  EXPECT_TRUE(Has(ControlLine(page, "1028"), "selection=0"));
  EXPECT_TRUE(Has(ControlLine(page, "1013"), "\"600 dpi\""));
  EXPECT_TRUE(Has(ControlLine(page, "2256"), "visible=0"));
  const std::vector<std::string> fonts = ReadLines(Out() + "/04-Font_Settings.txt");
  EXPECT_TRUE(Has(ControlLine(fonts, "1496"), "selection=1"));
  EXPECT_TRUE(Has(ControlLine(fonts, "1491"), "\"Download as Outline\""));
  const std::vector<std::string> icm = ReadLines(Out() + "/06-ICM_Settings.txt");
  EXPECT_TRUE(Has(ControlLine(icm, "1355"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(icm, "1356"), "enabled=0"));  // Windows 10: the host handles ICM
  EXPECT_TRUE(Has(ControlLine(icm, "1361"), "checked=1"));
  const std::vector<std::string> adjust = ReadLines(Out() + "/08-Color_Adjustment.txt");
  EXPECT_TRUE(Has(ControlLine(adjust, "1453"), "\"15\""));
  EXPECT_TRUE(Has(ControlLine(adjust, "2363"), "visible=0"));
  EXPECT_TRUE(Has(ControlLine(adjust, "1456"), "\"-100\""));
  EXPECT_TRUE(Has(ControlLine(adjust, "1457"), "\"+100\""));
  auto value = [&](const std::string &name) {
    for (const std::string &l : r.out)
      if (l.rfind(name + " = ", 0) == 0) return l.substr(name.size() + 3);
    return std::string("missing");
  };
  EXPECT_EQ(value("nColorMatch"), "7");
  EXPECT_EQ(value("ColorICM.nMethod"), "2");
  EXPECT_EQ(value("ColorICM.nIntent"), "4");
  EXPECT_EQ(value("nMonoBrightness"), "15");
  EXPECT_EQ(value("SubFontEntryNum"), "4");
  EXPECT_EQ(value("SubPrnFontName[1]"), "\"Albertus Extra\"");
  ExpectGolden("02-Quality.png", "quality_page.png", "driver/dproc/tests/golden");
  ExpectGolden("04-Font_Settings.png", "font_setting_dialog.png", "driver/dproc/tests/golden");
  ExpectGolden("06-ICM_Settings.png", "icm_setting_dialog.png", "driver/dproc/tests/golden");
  ExpectGolden("08-Color_Adjustment.png", "color_adjust_dialog.png", "driver/dproc/tests/golden");

  fs::remove_all(Out());
  r = Run("ui P --host plugin --script " + std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/quality_plugin.ui -o " +
          Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::vector<std::string> hosted = ReadLines(Out() + "/04-Color_Adjustment.txt");
  EXPECT_TRUE(Has(ControlLine(hosted, "1734"), "visible=0"));
  EXPECT_TRUE(Has(ControlLine(hosted, "1733"), "visible=1"));
  EXPECT_TRUE(Has(ControlLine(ReadLines(Out() + "/06-Font_Settings.txt"), "1496"), "visible=0"));
  ExpectGolden("04-Color_Adjustment.png", "color_adjust_dialog_hosted.png", "driver/dproc/tests/golden");
  ExpectGolden("06-Font_Settings.png", "font_setting_dialog_hosted.png", "driver/dproc/tests/golden");
}

// The value of a record member in the output after OK.
std::string OutValue(const TavlinResult &r, const std::string &name) {
  for (const std::string &l : r.out)
    if (l.rfind(name + " = ", 0) == 0) return l.substr(name.size() + 3);
  return "missing";
}

// The Color Setting dialog of the shipped model (colour-dialog variant 3)
// opened by the Quality page's button with "Custom" colour matching: on the
// driver's own sheet template 123 with the stand-alone RGB sources, where the
// example gives the text another halftone (examples/ui/color.ui); on a core
// driver's sheet template 128 with a destination profile per object, the
// CMYK simulation and the two profile buttons.
TEST_F(TavlinUiTest, TheColorSettingDialogFromTheQualityPage) {
  TavlinResult r = Run("ui P --sheet document --script " + std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/color.ui -o " +
                       Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Quality.png", "03-Color_Setting.png",
                                                  "04-Color_Setting.png", "05-Quality.png"}));
  std::vector<std::string> listing = ReadLines(Out() + "/03-Color_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1504"), "\"sRGB\"")) << ControlLine(listing, "1504");
  EXPECT_TRUE(Has(ControlLine(listing, "1504"), "selection=1"));
  EXPECT_TRUE(Has(ControlLine(listing, "1330"), "\"Ultra Detail\""));
  EXPECT_TRUE(Has(ControlLine(listing, "1477"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(listing, "1354"), "\"Photographic\""));
  for (const char *id : {"1513", "1524", "1528", "1393", "1599"}) EXPECT_EQ(ControlLine(listing, id), "") << id;
  listing = ReadLines(Out() + "/04-Color_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1330"), "\"Detail\"")) << ControlLine(listing, "1330");
  EXPECT_TRUE(Has(ControlLine(listing, "1330"), "selection=1"));
  EXPECT_EQ(OutValue(r, "nColorMatch"), "8");
  EXPECT_EQ(OutValue(r, "ColorChar.nScreen"), "1");
  EXPECT_EQ(OutValue(r, "ColorImage.nScreen"), "1");
  ExpectGolden("03-Color_Setting.png", "color_setting_123.png", "driver/ddproc/tests/golden");

  fs::remove_all(Out());
  r = Run("ui P --host plugin --script " +
          Script("tab \"Quality\"\nchoose 1028 \"Custom\"\nclick 1007\nsnap color\ncancel\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  listing = ReadLines(Out() + "/04-color.txt");
  for (const char *id : {"1513", "1599", "1592", "1584", "1524", "1627", "1528", "1393"})
    EXPECT_TRUE(Has(ControlLine(listing, id), "visible=1")) << id;
  EXPECT_TRUE(Has(ControlLine(listing, "1599"), "\"Auto\"")) << ControlLine(listing, "1599");
  EXPECT_TRUE(Has(ControlLine(listing, "1524"), "\"None\"")) << ControlLine(listing, "1524");
  EXPECT_TRUE(Has(ControlLine(listing, "1522"), "\"Smooth\"")) << ControlLine(listing, "1522");
  EXPECT_TRUE(Has(ControlLine(listing, "1526"), "checked=0"));
  // The download tool is not installed: its button is disabled.
  EXPECT_TRUE(Has(ControlLine(listing, "1393"), "enabled=0"));
  EXPECT_TRUE(Has(ControlLine(listing, "1528"), "enabled=1"));
  for (const char *id : {"1477", "1525", "1634"}) EXPECT_EQ(ControlLine(listing, id), "") << id;
  ExpectGolden("04-color.png", "color_setting_128_hosted.png", "driver/ddproc/tests/golden");
}

// The Color Profile Management dialog opened by the Color Setting dialog's
// Manage Profiles button on a core driver's sheet, with the TAVLIN_O double
// answering for the printer's profiles: a first visit adds a printer profile
// and a hand-made entry and keeps them (OK), the second shows them beside
// what the printer still offers. On a model of colour type 2 the short
// dialog has two kinds and no printer list.
class TavlinProfilesUiTest : public TavlinUiTest {
 protected:
  std::string Package(const std::string &xdt) {
    const std::string program = MakeTavlinPackage(HomeDir() + "/package", TestBinDir(), xdt);
    fs::copy_file(DoublePath("TAVLIN_O.DLL"), HomeDir() + "/package/TAVLIN_O.DLL");
    // The printer's profiles: two RGB source profiles, one CMYK printer
    // profile, one switched off.
    std::string fixture = "files = 8 0 i16 4\n";
    const char *entries[][6] = {{"On", "Office RGB", "office.icc", "DownloadHdd", "Scnr", "RGB"},
                                {"On", "Screen", "screen.icc", "DownloadRam", "Mntr", "RGB"},
                                {"On", "Press CMYK", "press.icc", "DownloadHdd", "Prtr", "CMYK"},
                                {"Off", "Old", "old.icc", "DownloadHdd", "Scnr", "RGB"}};
    const int offsets[] = {8, 40, 104, 168, 200, 232};
    for (int i = 0; i < 4; ++i)
      for (int f = 0; f < 6; ++f)
        fixture += "files = 8 " + std::to_string(i * 268 + offsets[f]) + " text " + entries[i][f] + "\n";
    std::ofstream(HomeDir() + "/package/TAVLIN_O.FIXTURE") << fixture;
    EXPECT_EQ(RunTavlin(HomeDir(), "printer add C", program).exitCode, 0);
    return program;
  }
  std::vector<std::string> Listing(const std::string &name) { return ReadLines(Out() + "/" + name + ".txt"); }
};

TEST_F(TavlinProfilesUiTest, TheManagementDialogKeepsThePrintersAndOwnProfiles) {
  const std::string program = Package(TestBinDir() + "/TAVLIN_D.XDT");
  const std::string open = "tab \"Quality\"\nchoose 1028 \"Custom\"\nclick 1007\nclick 1528\n";
  TavlinResult r = RunTavlin(HomeDir(),
                             "ui C --host plugin --script " +
                                 Script(open + "choose 1533 0\nclick 1534\nclick 1540\ntype 1543 \"mine.icc\"\n"
                                               "type 1545 \"My Profile\"\nchoose 1624 \"Printer Memory\"\nsnap new\n"
                                               "ok\ncancel\ncancel\n") +
                                 " -o " + Out(),
                             program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  std::vector<std::string> listing = Listing("05-new");
  EXPECT_TRUE(Has(ControlLine(listing, "1538"),
                  "rows=\"office.icc|Office RGB|Hard Disk;mine.icc|My Profile|Printer Memory\""))
      << ControlLine(listing, "1538");
  EXPECT_TRUE(Has(ControlLine(listing, "1538"), "selection=1"));
  EXPECT_TRUE(Has(ControlLine(listing, "1538"), "data=\"1;0\"")) << "the printer's profile, then the hand-made one";
  EXPECT_TRUE(Has(ControlLine(listing, "1533"), "rows=\"screen.icc|Screen|Printer Memory\""));
  for (const char *id : {"1543", "1624", "1536", "1540", "1"}) EXPECT_TRUE(Has(ControlLine(listing, id), "enabled=1")) << id;

  fs::remove_all(Out());
  r = RunTavlin(HomeDir(),
                "ui C --host plugin --script " + Script(open + "snap manage\nchoose 1531 1\nsnap simulation\ncancel\n"
                                                               "cancel\ncancel\n") +
                    " -o " + Out(),
                program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  listing = Listing("05-manage");
  EXPECT_TRUE(Has(ControlLine(listing, "1531"), "selection=0"));
  EXPECT_TRUE(Has(ControlLine(listing, "1531"), "tabs=\"RGB Color|Simulation|Destination\""));
  EXPECT_TRUE(Has(ControlLine(listing, "1538"),
                  "rows=\"office.icc|Office RGB|Hard Disk;mine.icc|My Profile|Printer Memory\""));
  EXPECT_TRUE(Has(ControlLine(listing, "1538"), "data=\"1;0\""));
  EXPECT_TRUE(Has(ControlLine(listing, "1533"), "rows=\"screen.icc|Screen|Printer Memory\" data=\"1\""));
  EXPECT_TRUE(Has(ControlLine(listing, "1535"), "enabled=1"));
  for (const char *id : {"1534", "1536", "1543", "1545", "1624"})
    EXPECT_TRUE(Has(ControlLine(listing, id), "enabled=0")) << id << ": nothing is selected";
  listing = Listing("06-simulation");
  EXPECT_TRUE(Has(ControlLine(listing, "1533"), "rows=\"press.icc|Press CMYK|Hard Disk\""));
  EXPECT_TRUE(Has(ControlLine(listing, "1538"), "rows=\"\""));
  ExpectGolden("05-manage.png", "manage_profiles_126_hosted.png", "driver/dproc/tests/golden");
}

// The example a user follows: a hand-made entry kept with OK, and the
// dialog opened alone afterwards lists it.
TEST_F(TavlinUiTest, TheProfilesExampleKeepsAHandMadeEntry) {
  TavlinResult r = Run("ui P --host plugin --script " + std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/profiles.ui -o " +
                       Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  std::vector<std::string> listing = ReadLines(Out() + "/05-new_profile.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1538"), "rows=\"office.icc|Office RGB|Hard Disk\" data=\"0\""))
      << ControlLine(listing, "1538");
  EXPECT_TRUE(Has(ControlLine(listing, "1533"), "rows=\"\""));
  fs::remove_all(Out());
  r = Run("ui P --dialog 126 -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
  listing = ReadLines(Out() + "/01-Color_Profile_Management.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1538"), "rows=\"office.icc|Office RGB|Hard Disk\"")) << ControlLine(listing, "1538");
  EXPECT_TRUE(Has(ControlLine(listing, "1016"), "Select a color profile"));
}

TEST_F(TavlinProfilesUiTest, TheShortDialogOfAModelWithTwoProfileKinds) {
  const std::string program = Package(COLOR_TYPE2_MODEL_XDT);
  TavlinResult r = RunTavlin(HomeDir(),
                             "ui C --host plugin --script " +
                                 Script("tab \"Quality\"\nchoose 1028 \"Custom\"\nclick 1007\nclick 1528\nclick 1540\n"
                                        "type 1543 \"mine.icc\"\nchoose 1624 \"Hard Disk\"\nsnap new\nok\ncancel\n"
                                        "cancel\n") +
                                 " -o " + Out(),
                             program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(Has(ControlLine(Listing("03-Color_Setting"), "1528"), "visible=1"));
  const std::vector<std::string> listing = Listing("05-new");
  EXPECT_TRUE(Has(ControlLine(listing, "1531"), "tabs=\"RGB Color|Simulation\""));
  for (const char *id : {"1532", "1533", "1534", "1535"}) EXPECT_EQ(ControlLine(listing, id), "") << id;
  EXPECT_TRUE(Has(ControlLine(listing, "1538"), "rows=\"mine.icc||Hard Disk\"")) << ControlLine(listing, "1538");
  EXPECT_TRUE(Has(ControlLine(listing, "1"), "enabled=1"));
  ExpectGolden("05-new.png", "manage_profiles_2524.png", "driver/dproc/tests/golden");
}

// The Layout page: 2 pages per sheet, the binding margin on, then a booklet,
// which takes the binding margin off and disables the binding controls; OK
// hands back the booklet with its derived members.
TEST_F(TavlinUiTest, TheLayoutPageTakesTwoUpBindingMarginAndBooklet) {
  TavlinResult r = Run("ui P --sheet document --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/layout.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Layout.png", "03-Layout_2up.png",
                                                  "04-Layout_binding_margin.png", "05-Layout.png"}));
  const std::vector<std::string> twoUp = ReadLines(Out() + "/03-Layout_2up.txt");
  EXPECT_TRUE(Has(ControlLine(twoUp, "1779"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(twoUp, "1025"), "\"2 Pages per Sheet\"") && Has(ControlLine(twoUp, "1025"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(twoUp, "1124"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(twoUp, "1052"), "enabled=0"));
  EXPECT_TRUE(Has(ControlLine(twoUp, "1128"), "enabled=0"));
  EXPECT_TRUE(Has(ControlLine(twoUp, "1296"), "visible=0"));  // the model has no two-in-one engine
  const std::vector<std::string> margin = ReadLines(Out() + "/04-Layout_binding_margin.txt");
  EXPECT_TRUE(Has(ControlLine(margin, "1288"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(margin, "1052"), "enabled=1"));
  const std::vector<std::string> booklet = ReadLines(Out() + "/05-Layout.txt");
  EXPECT_TRUE(Has(ControlLine(booklet, "1286"), "\"Booklet\""));
  for (const char *id : {"1288", "1046", "1052", "1049"})
    EXPECT_TRUE(Has(ControlLine(booklet, id), "enabled=0")) << id;
  EXPECT_TRUE(Has(ControlLine(booklet, "1288"), "checked=0"));
  EXPECT_TRUE(Has(ControlLine(booklet, "1128"), "enabled=1"));
  EXPECT_EQ(OutValue(r, "bNup"), "1");
  EXPECT_EQ(OutValue(r, "nNup"), "1");
  EXPECT_EQ(OutValue(r, "nDuplex"), "3");
  EXPECT_EQ(OutValue(r, "bBinding"), "0");
  EXPECT_EQ(OutValue(r, "byNupPages"), "0");
  EXPECT_EQ(OutValue(r, "byBookletOrder"), "1");
  ExpectGolden("03-Layout_2up.png", "layout_page_2up.png", "driver/dproc/tests/golden");
  ExpectGolden("04-Layout_binding_margin.png", "layout_page_binding_margin.png", "driver/dproc/tests/golden");
  ExpectGolden("05-Layout.png", "layout_page_booklet.png", "driver/dproc/tests/golden");
}

// The Style dialog from the Layout page's button: 2-up shows the two side
// by side orders, 4-up the four corner orders, a 4 x 4 poster the paste
// border; OK takes the poster.
TEST_F(TavlinUiTest, TheStyleDialogTakesPagesPerSheetAndPosters) {
  TavlinResult r = Run("ui P --sheet document --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/style.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Layout.png", "03-Style_Setting.png",
                                                  "04-Style_2up.png", "05-Style_4up.png", "06-Style_Setting.png",
                                                  "07-Layout.png"}));
  const std::vector<std::string> twoUp = ReadLines(Out() + "/04-Style_2up.txt");
  EXPECT_EQ(twoUp[0], "window \"Style Setting\"");
  EXPECT_TRUE(Has(ControlLine(twoUp, "1405"), "\"Left to Right\"") && Has(ControlLine(twoUp, "1405"), "visible=1"));
  EXPECT_TRUE(Has(ControlLine(twoUp, "1580"), "visible=0"));
  const std::vector<std::string> fourUp = ReadLines(Out() + "/05-Style_4up.txt");
  EXPECT_TRUE(Has(ControlLine(fourUp, "1405"), "\"Right, then Down\""));
  EXPECT_TRUE(Has(ControlLine(fourUp, "1578"), "enabled=0"));  // the border line is off
  const std::vector<std::string> poster = ReadLines(Out() + "/06-Style_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(poster, "1580"), "visible=1"));
  for (const char *id : {"1404", "1405", "1837", "1578"}) EXPECT_TRUE(Has(ControlLine(poster, id), "visible=0")) << id;
  const std::vector<std::string> page = ReadLines(Out() + "/07-Layout.txt");
  EXPECT_TRUE(Has(ControlLine(page, "1025"), "\"Poster (4 x 4 Sheets)\""));
  EXPECT_EQ(OutValue(r, "nNup"), "9");
  EXPECT_EQ(OutValue(r, "byPosterPages"), "4");
  EXPECT_EQ(OutValue(r, "nPageLayout"), "4");
  ExpectGolden("05-Style_4up.png", "style_dialog_4up.png", "driver/dproc/tests/golden");
  ExpectGolden("06-Style_Setting.png", "style_dialog_poster.png", "driver/dproc/tests/golden");
}

// The Style dialog opened alone starts as the Layout page opens it, with
// pages per sheet on: the pages per sheet it names, the page orders it
// offers and its preview agree. The printer's settings stay as they were.
TEST_F(TavlinUiTest, TheStyleDialogAloneOpensOverPagesPerSheet) {
  const TavlinResult before = Run("devmode P");
  TavlinResult r = Run("ui P --dialog 116 -o " + Out());  // nobody answers: Cancel
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
  const std::vector<std::string> style = ReadLines(Out() + "/01-Style_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(style, "1025"), "\"2 Pages per Sheet\"")) << ControlLine(style, "1025");
  EXPECT_TRUE(Has(ControlLine(style, "1405"), "\"Left to Right\"") && Has(ControlLine(style, "1405"), "visible=1"))
      << ControlLine(style, "1405");
  EXPECT_TRUE(Has(ControlLine(style, "1580"), "visible=0"));
  // The page order's picture (a bitmap, drawn only for a layout of pages
  // per sheet) stands at the left of the Page Layout box: not all white.
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(sscanf(ControlLine(style, "1405").c_str(), "1405 ComboBox \"%*[^\"]\" (%d,%d)-(%d,%d)", &left, &top, &right,
                   &bottom),
            4);
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(ReadPng(Out() + "/01-Style_Setting.png", &w, &h, &rgb));
  int inked = 0;
  for (int y = top + 3; y < bottom - 3 && y < h; ++y)
    for (int x = left + 3; x < left + 3 + 32 && x < w; ++x) {
      const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      inked += p[0] != 255 || p[1] != 255 || p[2] != 255;
    }
  EXPECT_GT(inked, 20);
  ExpectGolden("01-Style_Setting.png", "style_dialog_alone.png", "driver/dproc/tests/golden");
  EXPECT_EQ(Run("devmode P").out, before.out);
}

// The Layout page's binding margin, image shift, booklet and print position
// dialogs opened alone by template, each changed by a user and closed with
// OK: the controls show the choices; the pictures before OK are the goldens.
TEST_F(TavlinUiTest, TheLayoutDetailDialogsOpenAloneAndTakeChanges) {
  struct Case {
    int dialog;
    const char *script, *picture, *golden;
    std::vector<std::pair<std::string, std::string>> lines;  // control, what its line holds
  } cases[] = {
      {117, "click 1240\nclick 1362\nkey end\nkey backspace 4\ntype 1362 \"12\"\nclick 1243\nok\n", "02-Binding_Margin_Setting.png",
       "binding_margin_dialog.png",
       {{"1347", "\"mm [0...50]\""}, {"1362", "\"12\""}, {"1365", "\"12\""}, {"1365", "enabled=0"},
        {"1423", "checked=1"}, {"1243", "checked=1"}, {"1240", "checked=1"}}},
      {135, "click 1240\nclick 1258\nkey end\nkey backspace 6\ntype 1258 \"-0.5\"\nok\n", "02-Image_Shift_Setting.png", "image_shift_dialog.png",
       {{"1262", "\"Front Side [-50.0...+50.0mm]\""}, {"1258", "\"-0.5\""}, {"1260", "\"mm\""},
        {"1265", "enabled=0"}}},
      {134, "choose 1590 \"Right Binding\"\nclick 1406\nok\n", "02-Booklet_Setting.png", "booklet_dialog.png",
       {{"1590", "\"Right Binding\""}, {"1590", "selection=1"}, {"1406", "checked=1"}}},
      {163, "click 1894\nok\n", "02-Print_Position_Setting.png", "print_position_dialog.png",
       {{"1894", "checked=1"}, {"1892", "checked=0"}, {"1896", "visible=1"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog);
    fs::remove_all(Out());
    TavlinResult r = Run("ui P --dialog " + std::to_string(c.dialog) + " --script " + Script(c.script) + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
    const std::string listing = std::string(c.picture).substr(0, std::string(c.picture).size() - 4) + ".txt";
    const std::vector<std::string> lines = ReadLines(Out() + "/" + listing);
    for (const auto &[id, what] : c.lines) EXPECT_TRUE(Has(ControlLine(lines, id), what)) << id << " " << what;
    ExpectGolden(c.picture, c.golden, "driver/dproc/tests/golden");
  }
}

// The Finish and Cover Page pages of the shipped model: the finishing
// features it lacks are hidden, the cover choices are taken at once and come
// back in the record after OK.
TEST_F(TavlinUiTest, TheFinishAndCoverPagesTakeTheirSettings) {
  TavlinResult r = Run("ui P --sheet document --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/finishing.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Finishing.png", "03-Cover_Page.png",
                                                  "04-cover.png", "05-Cover_Page.png"}));
  const std::vector<std::string> finish = ReadLines(Out() + "/02-Finishing.txt");
  for (const char *shown : {"1026", "1047", "1029", "1050", "1781", "1179", "1144"})
    EXPECT_TRUE(Has(ControlLine(finish, shown), "visible=1")) << shown;
  for (const char *hidden : {"1037", "1053", "1182", "1184", "1183", "1055", "2118"})
    EXPECT_TRUE(Has(ControlLine(finish, hidden), "visible=0")) << hidden;
  EXPECT_EQ(ControlLine(finish, "2304"), "");  // not in the template
  EXPECT_TRUE(Has(ControlLine(finish, "1179"), "\"Main Tray\""));

  const std::vector<std::string> before = ReadLines(Out() + "/03-Cover_Page.txt");
  EXPECT_TRUE(Has(ControlLine(before, "1148"), "checked=0"));
  EXPECT_TRUE(Has(ControlLine(before, "1305"), "enabled=0"));
  const std::vector<std::string> after = ReadLines(Out() + "/04-cover.txt");
  EXPECT_TRUE(Has(ControlLine(after, "1148"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(after, "1305"), "enabled=1") && Has(ControlLine(after, "1305"), "\"Printed Cover\""));
  EXPECT_TRUE(Has(ControlLine(after, "1317"), "\"Before Each Copy\""));
  auto value = [&](const std::string &name) {
    for (const std::string &l : r.out)
      if (l.rfind(name + " = ", 0) == 0) return l.substr(name.size() + 3);
    return std::string("missing");
  };
  EXPECT_EQ(value("bFrontCover"), "1");
  EXPECT_EQ(value("nFrontCoverMode"), "5");
  EXPECT_EQ(value("bBackCover"), "0");
  ExpectGolden("02-Finishing.png", "finish_page.png", "driver/dproc/tests/golden");
  ExpectGolden("04-cover.png", "cover_page.png", "driver/dproc/tests/golden");
}

// A model with every finishing feature shows all of the Finish page's
// controls, the fold list with its pictures, and the driver's cover kinds.
// Its perfect binding and tab image shift make the sheet show the page's
// template with their controls (109): presets along the top, each settings
// button enabled by its check box, and the perfect binding settings opened
// from the page.
TEST_F(TavlinUiTest, AModelWithEveryFinishingFeature) {
  const std::string program = MakeTavlinPackage(HomeDir() + "/package", TestBinDir(), FINISHING_MODEL_XDT);
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add F", program).exitCode, 0);
  TavlinResult r = RunTavlin(HomeDir(),
                             "ui F --script " +
                                 Script("tab \"Finishing\"\nclick 1037\nclick 1182\nclick 2304\nsnap finish\n"
                                        "click 2305\ncancel\n"
                                        "tab \"Cover Page\"\nclick 1148\ncancel\n") +
                                 " -o " + Out(),
                             program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::vector<std::string> finish = ReadLines(Out() + "/03-finish.txt");
  for (const char *shown : {"1026", "1029", "1037", "1053", "1780", "1781", "1044", "1182", "1184", "1179", "1144",
                            "1183", "1055", "2118", "2304", "2305", "2306", "2307", "1131", "1132", "1133", "1134"})
    EXPECT_TRUE(Has(ControlLine(finish, shown), "visible=1")) << shown;
  EXPECT_TRUE(Has(ControlLine(finish, "1053"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(finish, "1184"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(finish, "1186"), "\"[1...999]\""));
  EXPECT_TRUE(Has(ControlLine(finish, "2304"), "checked=1") && Has(ControlLine(finish, "2304"), "\"Perfect Binding\""));
  EXPECT_TRUE(Has(ControlLine(finish, "2305"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(finish, "2306"), "checked=0") && Has(ControlLine(finish, "2306"), "\"Tab Image Shift\""));
  EXPECT_TRUE(Has(ControlLine(finish, "2307"), "enabled=0"));
  EXPECT_TRUE(Has(ControlLine(finish, "1132"), "\"Untitled\"")) << ControlLine(finish, "1132");
  const std::vector<std::string> binding = ReadLines(Out() + "/04-Perfect_Binding_Setting.txt");
  ASSERT_FALSE(binding.empty());
  EXPECT_EQ(binding[0], "window \"Perfect Binding Setting\"");
  const std::vector<std::string> cover = ReadLines(Out() + "/06-Cover_Page.txt");
  EXPECT_TRUE(Has(ControlLine(cover, "1305"), "\"Blank Cover\""));
  ExpectGolden("03-finish.png", "finish_page_all_features.png", "driver/dproc/tests/golden");
}

// The Perfect Binding and TAB Image Shift dialogs on their own: a printed
// cover enables the spine width, 35.0 mm switched to inches stops at the
// range's end; the tab shift steps up in tenths of a millimetre.
TEST_F(TavlinUiTest, ThePerfectBindingAndTabImageShiftDialogs) {
  TavlinResult r = Run("ui P --dialog 2308 --script " +
                       Script("choose 2311 2\nclick 1240\ntype 2319 \"\"\nkey end\nkey backspace 8\n"
                              "type 2319 \"35.0\"\nsnap mm\nclick 1241\nok\n") +
                       " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  const std::vector<std::string> start = ReadLines(Out() + "/01-Perfect_Binding_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(start, "2319"), "enabled=0"));  // a blank cover has no printed spine
  const std::vector<std::string> mm = ReadLines(Out() + "/02-mm.txt");
  EXPECT_TRUE(Has(ControlLine(mm, "2321"), "\"mm[1.0...30.0]\""));
  EXPECT_TRUE(Has(ControlLine(mm, "2319"), "enabled=1"));
  const std::vector<std::string> inch = ReadLines(Out() + "/03-Perfect_Binding_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(inch, "2319"), "\"1.181\""));
  EXPECT_TRUE(Has(ControlLine(inch, "2321"), "\"inch[0.040...1.181]\""));
  ExpectGolden("03-Perfect_Binding_Setting.png", "perfect_binding_dialog.png", "driver/dproc/tests/golden");

  fs::remove_all(Out());
  r = Run("ui P --dialog 2322 --script " + Script("click 1240\nspin 2326 up 2\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
  const std::vector<std::string> tab = ReadLines(Out() + "/02-Tab_Image_Shift_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(tab, "2325"), "\"12.7\""));
  EXPECT_TRUE(Has(ControlLine(tab, "2327"), "\"mm[10.0...15.0]\""));
  ExpectGolden("02-Tab_Image_Shift_Setting.png", "tab_image_shift_dialog.png", "driver/dproc/tests/golden");
}

TEST_F(TavlinUiTest, ThePrinterSheetHasTwoPagesAndOkWithoutChangesKeepsTheSettings) {
  const TavlinResult before = Run("devmode P");
  TavlinResult r = Run("ui P --sheet printer --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/printer_tour.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = Cancel"});
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Configure.png", "02-Settings.png", "03-Settings.png"}));
  ExpectGolden("01-Configure.png", "tavlin_ui_printer_sheet.png");
  // The Configure page in the template the model calls for (156), on a
  // printer without an address: the options listed, the first selected,
  // nothing acquired, the web page not offered, the key's edit off.
  const std::vector<std::string> configure = ReadLines(Out() + "/01-Configure.txt");
  EXPECT_TRUE(Has(ControlLine(configure, "1078"), "visible=1") && Has(ControlLine(configure, "1078"), "selection=0"));
  EXPECT_TRUE(Has(ControlLine(configure, "1081"), "\"ZT7210 (45 ppm)\"")) << ControlLine(configure, "1081");
  EXPECT_TRUE(Has(ControlLine(configure, "1844"), "visible=1"));
  EXPECT_TRUE(Has(ControlLine(configure, "1841"), "selection=0"));
  EXPECT_TRUE(Has(ControlLine(configure, "1842"), "enabled=0"));
  EXPECT_TRUE(Has(ControlLine(configure, "2187"), "checked=0"));
  EXPECT_TRUE(Has(ControlLine(configure, "2188"), "enabled=0"));

  r = Run("ui P --sheet printer --script " + Script("ok\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = OK"});
  EXPECT_EQ(Run("devmode P").out, before.out);
  // Without administration rights the sheet still opens and ends.
  r = Run("ui P --sheet printer --as-user --script " + Script("ok\n") + " -o " + Out());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Run("devmode P").out, before.out);
}

// The Settings page opens the Custom Paper Setting dialog; a user adds
// "Banner 1" (210 x 900 mm) and "Card" (4 x 6 inches) and presses OK on the
// dialog and the sheet. The printer keeps both papers with their forms, and
// the device capabilities list them.
TEST_F(TavlinUiTest, TheSettingsPageAndTheCustomPaperDialogStoreTwoPapers) {
  TavlinResult r = Run("ui P --sheet printer --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/custom_paper.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = OK"});
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Configure.png", "02-Settings.png", "03-Custom_Paper_Setting.png",
                                                  "04-Custom_Paper_Setting.png", "05-Settings.png"}));
  const std::vector<std::string> page = ReadLines(Out() + "/02-Settings.txt");
  EXPECT_TRUE(Has(ControlLine(page, "1106"), "visible=1") && Has(ControlLine(page, "1106"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(page, "1238"), "visible=1"));
  EXPECT_TRUE(Has(ControlLine(page, "2266"), "visible=0"));  // the model spools no EMF
  EXPECT_TRUE(Has(ControlLine(page, "1232"), "\"Custom Paper Setting...\"") && Has(ControlLine(page, "1232"), "enabled=1"));
  EXPECT_EQ(ControlLine(page, "2189"), "");  // not in the template
  const std::vector<std::string> opened = ReadLines(Out() + "/03-Custom_Paper_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(opened, "1547"), "enabled=0"));
  EXPECT_TRUE(Has(ControlLine(opened, "1553"), "enabled=0"));
  EXPECT_TRUE(Has(ControlLine(opened, "1016"), "Click Add"));
  const std::vector<std::string> dialog = ReadLines(Out() + "/04-Custom_Paper_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(dialog, "1547"), "selection=1"));
  EXPECT_TRUE(Has(ControlLine(dialog, "1553"), "\"Card\""));
  EXPECT_TRUE(Has(ControlLine(dialog, "1555"), "\"4.00\""));
  EXPECT_TRUE(Has(ControlLine(dialog, "1559"), "\"6.00\""));
  EXPECT_TRUE(Has(ControlLine(dialog, "1241"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(dialog, "1557"), "\"inch [3.55...12.59]\""));
  EXPECT_TRUE(Has(ControlLine(dialog, "1549"), "enabled=1"));
  ExpectGolden("02-Settings.png", "settings_page.png", "driver/dproc/tests/golden");
  ExpectGolden("04-Custom_Paper_Setting.png", "custom_paper_dialog.png", "driver/dproc/tests/golden");

  // The stored list and the print server's forms.
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
  CustomPaperData data = {};
  ASSERT_TRUE(Page_ReadCustomPaperData(h, &data));
  EXPECT_EQ(+data.nCount, 2);
  EXPECT_EQ(+data.Entries[0].nWidth, 210000);
  EXPECT_EQ(+data.Entries[0].nLength, 900000);
  EXPECT_EQ(+data.Entries[1].nWidth, 101600);
  EXPECT_EQ(+data.Entries[1].nUnit, 1);
  for (const char16_t *name : {u"Banner 1", u"Card"}) {
    DWORD cb = 0;
    GetFormW(h, const_cast<LPWSTR>(name), 1, nullptr, 0, &cb);
    std::vector<BYTE> form(cb ? cb : 1);
    ASSERT_TRUE(GetFormW(h, const_cast<LPWSTR>(name), 1, form.data(), cb, &cb));
    EXPECT_EQ(reinterpret_cast<FORM_INFO_1W *>(form.data())->Size.cx, name[0] == u'B' ? 210000 : 101600);
  }
  ClosePrinter(h);

  const std::vector<std::string> caps = Run("caps P").out;
  EXPECT_NE(std::find(caps.begin(), caps.end(), "  512 \"Banner 1\" 2100 x 9000"), caps.end());
  EXPECT_NE(std::find(caps.begin(), caps.end(), "  513 \"Card\" 1016 x 1524"), caps.end());
}

// A switch of the Settings page reaches the printer's stored settings at OK.
TEST_F(TavlinUiTest, TheSettingsPageSwitchesReachThePrintersSettings) {
  ASSERT_EQ(Run("ui P --sheet printer --script " + Script("ok\n") + " -o " + Out()).exitCode, 0);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
  DevDMode before = {};
  ASSERT_TRUE(Odm_ReadPrivateDevMode(h, &before));
  TavlinResult r = Run("ui P --sheet printer --script " + Script("tab \"Settings\"\nclick 1106\nclick 1238\nok\n") +
                       " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  DevDMode after = {};
  ASSERT_TRUE(Odm_ReadPrivateDevMode(h, &after));
  EXPECT_EQ(+after.Option.bDisplayConstMsg, before.Option.bDisplayConstMsg ? 0 : 1);
  EXPECT_EQ(+after.Option.bUseServerForm, before.Option.bUseServerForm ? 0 : 1);
  ClosePrinter(h);
}

// The Acquisition Setting dialog on the printer sheet: an empty address and
// a text that is no address are refused in boxes captioned as the sheet's
// other warnings; a bracketed IPv6 address with its port is typed whole,
// taken, and kept by the printer at OK.
TEST_F(TavlinUiTest, TheAcquisitionSettingWarnsAsTheSheetAndTakesABracketedAddress) {
  TavlinResult r = Run("ui P --sheet printer --script " +
                       Script("click 1858\nclick 1855\nanswer \"Warning\" ok\nok\ntype 1857 \"a..b\"\n"
                              "answer \"Warning\" ok\nok\nkey backspace 4\ntype 1857 \"[2001:db8::ff]:9100\"\n"
                              "snap typed\nok\nok\n") +
                       " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = OK"});
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Configure.png", "02-Acquisition_Setting.png",
                                                  "03-Acquisition_Setting.png", "04-Warning.png",
                                                  "05-Acquisition_Setting.png", "06-Warning.png", "07-typed.png",
                                                  "08-Acquisition_Setting.png", "09-Configure.png"}));
  struct Box {
    const char *listing, *text;
  } boxes[] = {{"04-Warning.txt", "This entry cannot be left empty."},
               {"06-Warning.txt", "This is not a printer name or IP address."}};
  for (const Box &b : boxes) {
    SCOPED_TRACE(b.listing);
    const std::vector<std::string> box = ReadLines(Out() + "/" + b.listing);
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box[0], "window \"Warning\"");
    bool said = false;
    for (const std::string &l : box) said |= Has(l, b.text);
    EXPECT_TRUE(said);
  }
  EXPECT_TRUE(Has(ControlLine(ReadLines(Out() + "/07-typed.txt"), "1857"), "\"[2001:db8::ff]:9100\""));
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
  DevDMode stored = {};
  ASSERT_TRUE(Odm_ReadPrivateDevMode(h, &stored));
  ClosePrinter(h);
  EXPECT_EQ(+stored.Option.byDestCustomize, 2);
  EXPECT_EQ(std::u16string(stored.Option.szDestPrinterName), u"[2001:db8::ff]:9100");
}

TEST_F(TavlinUiTest, OkOnTheDocumentSheetPrintsTheDevmode) {
  const TavlinResult before = Run("devmode P");
  TavlinResult r = Run("ui P --script " + Script("# straight to OK\ntab \"quality\"\nok\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(std::vector<std::string>(r.out.begin() + 1, r.out.end()), before.out);
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Quality.png", "03-Quality.png"}));
  EXPECT_EQ(Run("devmode P").out, before.out);
}

TEST_F(TavlinUiTest, AScriptThatCannotBePlayedCancelsWithOneLine) {
  struct Case {
    std::string script;
    std::string error;  // after "FILE:"
  };
  std::string actions;
  for (int i = 0; i < 11; ++i) actions += "key tab 10000\n";
  const Case cases[] = {
      {"tab 2\nfrobnicate 3\n", "2: unknown action 'frobnicate'"},
      {"click\n", "1: 'click' takes 1 argument"},
      {"type 1001 unquoted\n", "1: 'type': the text must be quoted"},
      {"key sideways\n", "1: 'key': unknown key 'sideways'"},
      {"tab \"Basic\n", "1: unterminated quoted text"},
      {"tab 2\nclick 4242\nok\n", "2: no control 4242 in \"Settings\""},
      {"tab 9\n", "1: no tab 9 (the sheet has 2)"},
      {"choose 12320 \"Nowhere\"\n", "1: control 12320 has no item \"Nowhere\""},
      {"cancel\nclick 1001\n", "2: no window is open for this line (the window closed, or a dialog did not open)"},
      {"answer \"Warning\" yes\ncancel\n", "1: no message box came for this answer"},
      // Counts and runs have their limits.
      {"key tab 10001\n", "1: 'key': a count is at most 10000, not 10001"},
      {"spin 1012 up 10000000\n", "1: 'spin': a count is at most 10000, not 10000000"},
      {"wait 600001\n", "1: 'wait': at most 600000 milliseconds, not 600001"},
      {actions, "11: the run passes its limit of 100000 actions"},
      // Outside text is echoed cut short, its control characters escaped.
      {std::string(100000, 'x') + "\n", "1: unknown action '" + std::string(64, 'x') + "...'"},
      {"\x1B[31mred\x07\xFF\n", "1: unknown action '\\e[31mred\\x07\\xFF'"},
  };
  // The printer-wide part as the printer's set-up stored it.
  auto storedPart = [] {
    HANDLE h = nullptr;
    std::vector<BYTE> data(1024);
    DWORD type = 0, cb = 0;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
    if (GetPrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01"), &type, data.data(), 1024, &cb) != ERROR_SUCCESS)
      data.clear();
    ClosePrinter(h);
    return data;
  };
  const std::vector<BYTE> before = storedPart();
  EXPECT_EQ(before.size(), 1024u);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script.substr(0, 80));
    const std::string path = Script(c.script);
    TavlinResult r = Run("ui P --sheet printer --script " + path + " -o " + Out());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0], "tavlin: " + path + ":" + c.error);
    // The sheet was cancelled: the printer's settings stayed as stored.
    EXPECT_EQ(storedPart(), before);
  }
  // The pictures of a run have their limit (lowered here).
  const std::string path = Script("tab 2\ntab 1\ntab 2\ntab 1\n");
  fs::remove_all(Out());
  TavlinResult r = RunTavlin(HomeDir(), "TAVLIN_UI_MAX_PICTURES=3 '" TAVLIN_PATH "' ui P --sheet printer --script " +
                                            path + " -o " + Out(), "/usr/bin/env");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0], "tavlin: " + path + ":3: the run passes its limit of 3 pictures");
  EXPECT_EQ(Pictures().size(), 3u);
  EXPECT_EQ(Run("ui P --script " + HomeDir() + "/none.ui").exitCode, 1);
  EXPECT_EQ(Run("ui P --sheet both").exitCode, 1);
  EXPECT_EQ(Run("ui").exitCode, 1);
}

// What a user cannot do is refused with the script's line: typing into the
// Basic page's zoom edit while the zoom is automatic (disabled), choosing in
// a list the model hides. A folder or a device given as the script is refused
// before any window opens. Every error line is the program's.
TEST_F(TavlinUiTest, ScriptsThatDoWhatAUserCannotAreRefused) {
  struct Case {
    const char *script;
    const char *error;  // after "tavlin: FILE:"
  } cases[] = {
      {"type 1033 \"50\"\n", "1: control 1033 in \"Basic\" is disabled"},
      {"snap x\nspin 1206 up\n", "2: control 1206 in \"Basic\" is disabled"},
      {"choose 1003 0\n", "1: control 1003 in \"Basic\" is hidden"},
      {"type 1000 \"A4\"\n", "1: control 1000 in \"Basic\" is a drop-down list: choose one of its items"},
      {"type 1130 \"x\"\n", "1: control 1130 in \"Basic\" is a button: click it"},
      // A colour or file line that no dialog took, before OK and at the end.
      {"color #FF0000\nok\n",
       "1: no colour chooser came for this line (a colour line goes before the click that opens one)"},
      {"snap x\ncolor cancel\n",
       "2: no colour chooser came for this line (a colour line goes before the click that opens one)"},
      {"file \"x.set\"\ncancel\n",
       "1: no file dialog came for this line (a file line goes before the click that opens one, or inside it)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const std::string path = Script(c.script);
    TavlinResult r = Run("ui P --script " + path + " -o " + Out());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::vector<std::string>{"tavlin: " + path + ":" + c.error});
  }
  // The colour line refused before OK left the sheet's OK unpressed.
  TavlinResult r = Run("ui P --script " + Script("color #FF0000\nok\n") + " -o " + Out());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty());
  r = Run("ui P --script " + HomeDir() + " -o " + Out());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::vector<std::string>{"tavlin: script '" + HomeDir() + "' is a directory"});
  r = Run("ui P --script /dev/null -o " + Out());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::vector<std::string>{"tavlin: script '/dev/null' is not a regular file"});
  r = Run("ui P --sheet both");
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0].rfind("tavlin: ", 0), 0u);
}

// A press that presses nothing (a click on a disabled or hidden control, OK
// or Enter where that button is disabled) is refused with the script's line,
// as typing into a disabled control is: OK on Custom Paper Setting right after
// Add (no name yet), Save... on a sheet with nothing changed, Custom Paper
// Setting... without the rights, a list the model hides, Printer
// Information... of a printer without an address, OK in a dialog that has
// none (Version Information, Consumables: they only close). OK pictures the
// window first.
TEST_F(TavlinUiTest, PressesThatPressNothingAreRefused) {
  struct Case {
    const char *options;
    const char *script;
    const char *error;  // after "tavlin: FILE:"
    const char *pictured;
  } cases[] = {
      {"--sheet printer", "tab \"Settings\"\nclick 1232\nclick 1549\nok\n",
       "4: OK (control 1) in \"Custom Paper Setting\" is disabled", "04-Custom_Paper_Setting.png"},
      {"--sheet printer", "tab \"Settings\"\nclick 1232\nclick 1549\nkey enter\n",
       "4: Enter presses control 1 in \"Custom Paper Setting\", which is disabled", "03-Custom_Paper_Setting.png"},
      {"--sheet document", "click 1133\n", "1: control 1133 in \"Basic\" is disabled", "01-Basic.png"},
      {"--sheet printer --as-user", "tab \"Settings\"\nclick 1232\n", "2: control 1232 in \"Settings\" is disabled",
       "02-Settings.png"},
      {"--sheet document", "click 1003\n", "1: control 1003 in \"Basic\" is hidden", "01-Basic.png"},
      {"--sheet document", "click 1201\n", "1: control 1201 in \"Basic\" is disabled", "01-Basic.png"},
      {"--sheet document", "choose 1000 \"A4 (210 x 297 mm)\"\nkey f4\n",
       "2: F4 does nothing in list 1000 of \"Basic\", which opens with key down", "01-Basic.png"},
      {"--dialog 186", "ok\n", "1: \"Version Information\" has no OK button (control 1)",
       "02-Version_Information.png"},
      {"--dialog 152", "ok\n", "1: \"Consumables\" has no OK button (control 1)", "02-Consumables.png"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(Out());
    const std::string path = Script(c.script);
    TavlinResult r = Run(std::string("ui P ") + c.options + " --script " + path + " -o " + Out());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err, std::vector<std::string>{"tavlin: " + path + ":" + c.error});
    EXPECT_EQ(Pictures().back(), c.pictured);
  }
  // Nothing was stored: the dialog and the sheet were cancelled.
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
  CustomPaperData data = {};
  EXPECT_TRUE(!Page_ReadCustomPaperData(h, &data) || data.nCount == 0);
  ClosePrinter(h);
}

// Typing stops at the first message box, as a user answers a box before
// typing on: 20 digits into Copies (1 to 9999) raise one "outside the allowed
// range" box after the fifth, pictured and listed; the line after the type
// line answers it, or, without one, it is taken by its default button and
// named in the output.
TEST_F(TavlinUiTest, TypingStopsAtTheFirstMessageBoxWhichTheNextLineAnswers) {
  struct Case {
    const char *answer;
    const char *listed;  // the box's listing, last line
    size_t notes;        // lines of the output before the result
  } cases[] = {
      {"answer \"Printing Preferences\" ok\n", "answer = OK", 0},
      {"", "answer = OK (not answered by the script)", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    fs::remove_all(Out());
    TavlinResult r = Run("ui P --script " +
                         Script(std::string("click 1011\nkey end\nkey backspace 4\ntype 1011 \"12345678901234567890\"\n") +
                                c.answer + "snap typed\ncancel\n") +
                         " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(Pictures(),
              (std::vector<std::string>{"01-Basic.png", "02-Printing_Preferences.png", "03-typed.png", "04-Basic.png"}));
    const std::vector<std::string> box = ReadLines(Out() + "/02-Printing_Preferences.txt");
    ASSERT_FALSE(box.empty());
    EXPECT_TRUE(Has(ControlLine(box, "65535"), "outside the allowed range")) << ControlLine(box, "65535");
    EXPECT_EQ(box.back(), c.listed);
    ASSERT_EQ(r.out.size(), c.notes + 1);
    if (c.notes) {
      EXPECT_EQ(r.out[0].rfind("unanswered message box 02-Printing_Preferences: ", 0), 0u) << r.out[0];
    }
    EXPECT_EQ(r.out.back(), "result = Cancel");
    EXPECT_TRUE(Has(ControlLine(ReadLines(Out() + "/03-typed.txt"), "1011"), " \"1234\" "));
  }
}

// What the driver launches (help, the printer's web page) cannot be shown
// here: each launch is named in the output and listed in the next picture of
// a window, with its target and command.
TEST_F(TavlinUiTest, LaunchesAreNamedAndListed) {
  ASSERT_EQ(Run("printer set-address P 192.0.2.7").exitCode, 0);
  const std::string web = "ShellExecute \"open\" \"http://192.0.2.7/\"";
  struct Case {
    const char *options;
    const char *script;
    const char *listing;  // the picture that lists the launch
    std::string launch;   // its text, or its end
  } cases[] = {
      {"--dialog 2083", "click 9\nok\n", "02-Date_Time_Format.txt", "\\TAVLIN__.CHM\" HH_HELP_CONTEXT 5900"},
      {"--sheet document", "click 1201\ntab \"Layout\"\ncancel\n", "02-Layout.txt", web},
      {"--sheet printer", "click 1103\ncancel\n", "02-Configure.txt", web},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(Out());
    TavlinResult r = Run(std::string("ui P ") + c.options + " --script " + Script(c.script) + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    ASSERT_EQ(r.out.size(), 2u);
    const std::string &named = r.out[0], listed = ReadLines(Out() + "/" + c.listing).back();
    EXPECT_EQ(named.rfind("launched ", 0), 0u) << named;
    EXPECT_EQ(listed.rfind("launch = ", 0), 0u) << listed;
    for (const std::string &line : {named, listed}) {
      ASSERT_GE(line.size(), c.launch.size());
      EXPECT_EQ(line.substr(line.size() - c.launch.size()), c.launch) << line;
    }
    EXPECT_EQ(named.substr(9), listed.substr(9));
    // The picture before the launch lists none.
    for (const std::string &line : ReadLines(Out() + "/01-" + std::string(c.listing).substr(3)))
      EXPECT_EQ(line.rfind("launch", 0), std::string::npos) << line;
  }
}

// A drop-down list opened from the keyboard is pictured open below its box,
// over the controls there (the page's lists have the extended interface: the
// down arrow opens them, F4 does nothing); the listing names the items of
// every combo box and list box.
TEST_F(TavlinUiTest, ADroppedListIsPicturedOpenAndListingsNameTheItems) {
  TavlinResult r =
      Run("ui P --script " + Script("choose 1000 \"A4 (210 x 297 mm)\"\nsnap chosen\nkey down\nsnap dropped\n"
                                    "key escape\nsnap closed\ncancel\n") +
          " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::string paper = ControlLine(ReadLines(Out() + "/03-dropped.txt"), "1000");
  EXPECT_TRUE(Has(paper, " selection=1 count=20 items=\"A3 (297 x 420 mm)|A4 (210 x 297 mm)|A5 (148 x 210 mm)|"))
      << paper;
  EXPECT_TRUE(Has(paper, "|Envelope Monarch (3.875 x 7.5 in)|User Defined Size\"")) << paper;
  // The highlighted item (the selection's row) in the column below the box,
  // in the picture of the open list only.
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(sscanf(paper.c_str() + paper.find("\" (") + 2, "(%d,%d)-(%d,%d)", &left, &top, &right, &bottom), 4)
      << paper;
  auto highlighted = [&](const std::string &picture) {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    EXPECT_TRUE(ReadPng(Out() + "/" + picture, &w, &h, &rgb));
    const int x = right - 40;
    int rows = 0;
    for (int y = bottom + 1; y < std::min(h, bottom + 60); ++y) {
      const unsigned char *p = &rgb[(size_t(y) * w + x) * 3];
      rows += p[0] == 10 && p[1] == 36 && p[2] == 106;
    }
    return rows;
  };
  EXPECT_EQ(highlighted("02-chosen.png"), 0);
  EXPECT_EQ(highlighted("03-dropped.png"), 16);  // one row of the page's item height
  EXPECT_EQ(highlighted("04-closed.png"), 0);
  ExpectGolden("03-dropped.png", "tavlin_ui_dropped_list.png");
  // A list box's items: the installed options of the Configure page.
  fs::remove_all(Out());
  r = Run("ui P --sheet printer --script " + Script("cancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::string options = ControlLine(ReadLines(Out() + "/01-Configure.txt"), "1078");
  EXPECT_TRUE(Has(options, " ListBox ") && Has(options, " items=\"Model|Duplex Unit|Tray 3|")) << options;
}

// Printing Preferences as the printers folder opens them: the caption is the
// system's, OK keeps the settings as the user's default for the printer
// (tavlin devmode, a reopened sheet and a job that names no paper or copies
// start from them), Cancel keeps nothing.
TEST_F(TavlinUiTest, PrintingPreferencesKeepTheUsersDefault) {
  // The printer-wide part of the settings, as an administrator's OK on the
  // printer sheet stores it.
  ASSERT_EQ(Run("ui P --sheet printer --script " + Script("ok\n") + " -o " + Out()).exitCode, 0);
  fs::remove_all(Out());
  TavlinResult r = Run("ui P --preferences --script " +
                       Script("choose 1000 \"A5 (148 x 210 mm)\"\ntype 1011 \"\"\nkey end\nkey backspace 4\n"
                              "type 1011 \"3\"\nclick 1014\nok\n") +
                       " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(ReadLines(Out() + "/01-Basic.txt")[0], "window \"P Printing Preferences\"");
  const std::vector<std::string> stored = Run("devmode P").out;
  auto has = [](const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has(stored, "dmPaperSize = 11"));
  EXPECT_TRUE(has(stored, "dmCopies = 3"));
  EXPECT_TRUE(has(stored, "dmCollate = 1"));

  // The sheet opened again starts from them.
  fs::remove_all(Out());
  ASSERT_EQ(Run("ui P --script " + Script("cancel\n") + " -o " + Out()).exitCode, 0);
  const std::vector<std::string> reopened = ReadLines(Out() + "/01-Basic.txt");
  EXPECT_TRUE(Has(ControlLine(reopened, "1000"), "\"A5 (148 x 210 mm)\""));
  EXPECT_TRUE(Has(ControlLine(reopened, "1011"), "\"3\""));
  EXPECT_TRUE(Has(ControlLine(reopened, "1014"), "checked=1"));

  // A job that names no paper and no copies prints with them.
  const std::string job = HomeDir() + "/job.json", spool = HomeDir() + "/job.prn";
  std::ofstream(job) << "{\"document\": \"Preferences\", \"pages\": [{\"calls\": []}]}";
  ASSERT_EQ(Run("print " + job + " -o " + spool).exitCode, 0);
  const std::vector<std::string> header = ReadLines(spool);
  auto headerHas = [&](const std::string &line) {
    for (const std::string &l : header)
      if (l.find(line) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(headerHas("@PJL SET PAPER=A5"));
  EXPECT_TRUE(headerHas("@PJL SET QTY=3"));

  // Cancel keeps nothing.
  fs::remove_all(Out());
  r = Run("ui P --preferences --script " + Script("choose 1000 \"Letter (8.5 x 11 in)\"\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = Cancel"});
  EXPECT_EQ(Run("devmode P").out, stored);
  EXPECT_EQ(Run("ui P --preferences --sheet printer").exitCode, 1);
}

// A choice the rules refuse raises a message box: it is pictured beside the
// pages with its listing (caption, text, button, the answer given), numbered
// in the order it came; unanswered, the run's output names it; answered by
// the script, it is not named.
TEST_F(TavlinUiTest, MessageBoxesArePicturedAndListed) {
  TavlinResult r = Run("ui P --script " + Script("choose 1006 \"Tray 3\"\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Printing_Preferences.png", "03-Basic.png"}));
  ASSERT_EQ(r.out.size(), 2u);
  EXPECT_EQ(r.out[0].rfind("unanswered message box 02-Printing_Preferences: \"Printing Preferences\" \"", 0), 0u)
      << r.out[0];
  EXPECT_TRUE(Has(r.out[0], "Tray 3 is not installed."));
  EXPECT_EQ(r.out[1], "result = Cancel");
  const std::vector<std::string> box = ReadLines(Out() + "/02-Printing_Preferences.txt");
  ASSERT_EQ(box.size(), 5u);
  EXPECT_EQ(box[0], "window \"Printing Preferences\"");
  EXPECT_EQ(box[1].rfind("20 Static ", 0), 0u);  // the warning icon
  EXPECT_TRUE(Has(box[2], "Tray 3 is not installed.") && Has(box[2], "visible=1"));
  EXPECT_TRUE(Has(ControlLine(box, "1"), "\"OK\""));
  EXPECT_EQ(box[4], "answer = OK (not answered by the script)");
  ExpectGolden("02-Printing_Preferences.png", "tavlin_ui_message_box.png");

  fs::remove_all(Out());
  r = Run("ui P --script " + Script("answer \"Printing Preferences\" ok\nchoose 1006 \"Tray 3\"\ncancel\n") + " -o " +
          Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = Cancel"});
  EXPECT_EQ(ReadLines(Out() + "/02-Printing_Preferences.txt").back(), "answer = OK");
}

// The punch positions follow the installed punch kit: the Finishing page
// opens on a position of the kit's count, a position of another count is
// refused with the kit's warning, and a job of the settings the sheet hands
// back punches the kit's count.
TEST_F(TavlinUiTest, PunchChoicesFollowTheInstalledKit) {
  const std::string job = HomeDir() + "/job.json", out = HomeDir() + "/out.prn";
  for (int kit = 2; kit <= 4; ++kit) {
    ASSERT_EQ(Run("device set P OpFinisher=EnaOpFinisher OpPunchKit=OpPunchKit" + std::to_string(kit - 1)).exitCode,
              0);
    const std::string kitItem = "\"" + std::to_string(kit) + " Holes (Left)\"";
    for (int choice = 2; choice <= 4; ++choice) {
      SCOPED_TRACE("kit " + std::to_string(kit) + ", choice " + std::to_string(choice));
      fs::remove_all(Out());
      const std::string script = "tab \"Finishing\"\nclick 1029\nsnap punch\nchoose 1050 \"" +
                                 std::to_string(choice) + " Holes (Left)\"\nsnap chosen\nok\n";
      TavlinResult r = Run("ui P --script " + Script(script) + " -o " + Out());
      ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
      std::string opened, chosen;
      for (const std::string &f : Files()) {
        const auto endsWith = [&](const std::string &tail) {
          return f.size() > tail.size() && f.compare(f.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (endsWith("-punch.txt")) opened = ControlLine(ReadLines(Out() + "/" + f), "1050");
        if (endsWith("-chosen.txt")) chosen = ControlLine(ReadLines(Out() + "/" + f), "1050");
      }
      EXPECT_TRUE(Has(opened, kitItem)) << opened;
      EXPECT_TRUE(Has(chosen, kitItem)) << chosen;  // another count is refused
      bool warned = false;
      std::string punch, position;
      for (const std::string &line : r.out) {
        warned = warned || (Has(line, "unanswered message box") &&
                            Has(line, "The installed punch kit punches " + std::to_string(kit) + " holes."));
        if (line.rfind("bPunch = ", 0) == 0) punch = line.substr(9);
        if (line.rfind("nPunchNum = ", 0) == 0) position = line.substr(12);
      }
      EXPECT_EQ(warned, choice != kit);
      ASSERT_EQ(punch, "1");
      std::ofstream(job) << "{\"oemdev\": {\"bPunch\": 1, \"nPunchNum\": " + position + "}, \"pages\": [{}]}";
      TavlinResult printed = Run("print '" + job + "' -o '" + out + "'");
      ASSERT_EQ(printed.exitCode, 0) << (printed.err.empty() ? "" : printed.err[0]);
      std::ifstream in(out, std::ios::binary);
      const std::string spool((std::istreambuf_iterator<char>(in)), {});
      EXPECT_NE(spool.find("@PJL SET PUNCH=" + std::to_string(kit) + "\r\n"), std::string::npos) << position;
    }
  }
}

// A Yes/No box no line answered is answered by its default button, as a
// user pressing Enter would, and listed with that button.
TEST_F(TavlinUiTest, AnUnansweredQuestionIsListedWithTheButtonPressed) {
  TavlinResult r = Run("ui P --dialog 111 --script " + Script("click 1602\nclick 1684\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0].rfind("unanswered message box 02-", 0), 0u) << r.out[0];
  EXPECT_TRUE(r.out[0].size() > 13 && r.out[0].substr(r.out[0].size() - 13) == " taken as Yes") << r.out[0];
  const std::string listing = Out() + "/" + r.out[0].substr(23, r.out[0].find(':') - 23) + ".txt";
  const std::vector<std::string> box = ReadLines(listing);
  ASSERT_FALSE(box.empty()) << listing;
  EXPECT_TRUE(Has(ControlLine(box, "6"), "\"&Yes\""));
  EXPECT_EQ(box.back(), "answer = Yes (not answered by the script)");
}

// A script saved with a byte-order mark plays from its first line; tab
// reaches a dialog's own tabs.
TEST_F(TavlinUiTest, AByteOrderMarkAndADialogsOwnTabs) {
  TavlinResult r =
      Run("ui P --sheet printer --script " + Script("\xEF\xBB\xBFtab 2\ncancel\n") + " -o " + Out());
  EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  fs::remove_all(Out());
  r = Run("ui P --dialog 2124 --script " + Script("tab 2\nsnap second\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::vector<std::string> second = ReadLines(Out() + "/02-second.txt");
  EXPECT_TRUE(Has(ControlLine(second, "2125"), "selection=1")) << ControlLine(second, "2125");
}

TEST_F(TavlinUiTest, ThePluginHostAndSingleDialogs) {
  TavlinResult r = Run("ui P --host plugin --script " + Script("tab \"Initialize\"\ntab 9\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Initialize.png", "03-Version.png",
                                                  "04-Version.png"}));
  fs::remove_all(Out());
  r = Run("ui P --dialog 121 -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});  // nobody answers: IDCANCEL
  EXPECT_EQ(Pictures(), std::vector<std::string>{"01-Font_Settings.png"});
  fs::remove_all(Out());
  r = Run("ui P --dialog 101 -o " + Out());  // a page's template opens as a one-page sheet
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(Pictures(), std::vector<std::string>{"01-Layout.png"});
  r = Run("ui P --dialog 9999 -o " + Out());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::vector<std::string>{"tavlin: TAVLIN_S.DLL has no dialog template 9999"});
}

// A new user's run of the Initialize page on a core driver's sheet: a
// recorded user with a name and a password (masked while typed) and an
// e-mail address, then OK. The settings kept hold the name and the password
// only enciphered.
TEST_F(TavlinUiTest, TheInitializePageTakesARecordedUserAndAnAddress) {
  TavlinResult r = Run("ui P --host plugin --script " + std::string(TAVLIN_SOURCE_DIR) +
                       "/examples/ui/initialize.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Basic.png", "02-Initialize.png", "03-Attestation_Setting.png",
                                                  "04-attestation.png", "05-Attestation_Setting.png",
                                                  "06-Email_Setting.png", "07-email.png", "08-Email_Setting.png",
                                                  "09-initialize.png", "10-Initialize.png"}));
  const std::vector<std::string> opened = ReadLines(Out() + "/03-Attestation_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(opened, "1871"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(opened, "1874"), "enabled=0") && Has(ControlLine(opened, "2028"), "enabled=0"));
  const std::vector<std::string> typed = ReadLines(Out() + "/04-attestation.txt");
  EXPECT_TRUE(Has(ControlLine(typed, "1872"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(typed, "1874"), "\"alice\"") && Has(ControlLine(typed, "1874"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(typed, "2028"), "\"******\"")) << ControlLine(typed, "2028");
  const std::vector<std::string> page = ReadLines(Out() + "/09-initialize.txt");
  for (const char *id : {"1866", "1218"}) EXPECT_TRUE(Has(ControlLine(page, id), "checked=1")) << id;
  for (const char *id : {"1867", "1233"}) EXPECT_TRUE(Has(ControlLine(page, id), "enabled=1")) << id;
  for (const char *id : {"1229", "1220", "1875"}) EXPECT_TRUE(Has(ControlLine(page, id), "visible=0")) << id;
  EXPECT_EQ(OutValue(r, "bRecipientAuth"), "1");
  EXPECT_EQ(OutValue(r, "nRecipientUserType"), "1");
  EXPECT_EQ(OutValue(r, "szRecipientUserName"), "\"alice\"");
  EXPECT_EQ(OutValue(r, "bEmailNotify"), "1");
  EXPECT_EQ(OutValue(r, "szEmailAddress"), "\"alice@example.com\"");
  EXPECT_NE(OutValue(r, "nRecipientPasswordLen"), "0");
  const std::string cipher = OutValue(r, "byRecipientPassword");
  EXPECT_EQ(cipher.find("733363726574"), std::string::npos) << "the password is kept enciphered: " << cipher;
  EXPECT_NE(cipher.substr(0, 12), "000000000000");
  for (const std::string &l : ReadLines(Out() + "/04-attestation.txt")) EXPECT_EQ(l.find("s3cret"), std::string::npos);
  ExpectGolden("04-attestation.png", "attestation_dialog.png", "driver/dproc/tests/golden");
  ExpectGolden("07-email.png", "email_dialog.png", "driver/dproc/tests/golden");
  ExpectGolden("09-initialize.png", "initialize_page.png", "driver/dproc/tests/golden");
}

// The Initialize, Other and Version pages and the Department Setting and
// Version information dialogs opened alone by template, as the shipped
// model shows them.
TEST_F(TavlinUiTest, TheIdentityAndVersionSurfacesOpenAlone) {
  struct Case {
    int dialog;
    const char *picture, *golden;
    std::vector<std::pair<std::string, std::string>> lines;  // control, what its line holds
  } cases[] = {
      {161, "01-Initialize.png", "initialize_page_alone.png",
       {{"1866", "visible=1"}, {"1867", "enabled=0"}, {"1218", "visible=1"}, {"1875", "visible=0"}}},
      {160, "01-Department_Setting.png", "department_dialog.png",
       {{"1870", "enabled=1"}, {"2029", "enabled=1"}, {"1876", "\"Department Name:\""}}},
      {187, "01-Other.png", "other_page.png",
       {{"2263", "enabled=0"}, {"2261", "enabled=0"}, {"1218", "visible=1"},
        {"1880", "enabled=0"}, {"2527", "visible=0"}, {"1865", "\"Version...\""}}},
      {106, "01-Version.png", "version_page.png",
       {{"1225", "\"ZT7210 PCL XL\""}, {"1170", "\"Version 1.2.6\""},
        {"2227", "Core Module\\t: 2.03.32-0.06b\\nSub Module\\t: 0.0.2.0\\nData Files\\t: "},
        {"1172", "Copyright"}}},
      {186, "01-Version_Information.png", "version_dialog.png",
       {{"2227", "Core Module\\t: 2.03.32-0.06b\\nSub Module\\t: 0.0.2.0\\nData Files\\t: "},
        {"1172", "Copyright"}, {"2265", "\"Close\""}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog);
    fs::remove_all(Out());
    TavlinResult r = Run("ui P --dialog " + std::to_string(c.dialog) + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(Pictures(), std::vector<std::string>{c.picture});
    const std::string listing = std::string(c.picture).substr(0, std::string(c.picture).size() - 4) + ".txt";
    const std::vector<std::string> lines = ReadLines(Out() + "/" + listing);
    for (const auto &[id, what] : c.lines) EXPECT_TRUE(Has(ControlLine(lines, id), what)) << id << " " << what;
    ExpectGolden(c.picture, c.golden, "driver/dproc/tests/golden");
  }
}

// A page opened alone stands in a window titled as its own sheet is: a
// document page as an application's document sheet, a page of the printer
// sheet as the printers folder's, and a document page with --preferences as
// the printer's Printing Preferences.
TEST_F(TavlinUiTest, APageOpenedAloneHasItsSheetsTitle) {
  struct Case {
    const char *args, *listing, *title;
  } cases[] = {
      {"--dialog 190", "01-Stamp_Composition.txt", "window \"Properties\""},
      {"--dialog 187", "01-Other.txt", "window \"Properties\""},
      {"--dialog 102", "01-Configure.txt", "window \"P Properties\""},
      {"--dialog 190 --preferences", "01-Stamp_Composition.txt", "window \"P Printing Preferences\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove_all(Out());
    TavlinResult r = Run(std::string("ui P ") + c.args + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    const std::vector<std::string> lines = ReadLines(Out() + "/" + c.listing);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.title);
  }
}

// The Stamp/Composition page: the document sheet shows it on template 104
// (the shipped model turns on the stamps), --dialog opens either form; the
// script turns on the watermark "CONFIDENTIAL", copy protect, the date and
// the page numbers, and OK hands them back.
TEST_F(TavlinUiTest, TheStampCompositionPageInBothForms) {
  struct Case {
    const char *dialog, *golden;
    std::vector<std::pair<std::string, std::string>> lines;
  } cases[] = {
      {"104", "stamp_page_104.png",
       {{"104", "visible=1"}, {"1164", "visible=1"}, {"1166", "enabled=0"}, {"1202", "visible=1"},
        {"2116", "\"Definition 1\""}, {"2338", "visible=0"}, {"2339", "visible=0"}, {"1280", "selection=0"},
        {"1255", "enabled=0"}, {"1205", "enabled=0"}, {"1132", "\"Standard\""}, {"1133", "enabled=0"}}},
      {"190", "stamp_page_190.png",
       {{"190", "visible=1"}, {"1164", ""}, {"1208", "enabled=1"}, {"1280", "enabled=0"}, {"1132", "\"Standard\""},
        {"1133", "enabled=0"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog);
    fs::remove_all(Out());
    TavlinResult r = Run(std::string("ui P --dialog ") + c.dialog + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(Pictures(), std::vector<std::string>{"01-Stamp_Composition.png"});
    const std::vector<std::string> lines = ReadLines(Out() + "/01-Stamp_Composition.txt");
    for (const auto &[id, what] : c.lines) {
      if (what.empty())
        EXPECT_EQ(ControlLine(lines, id), "") << id << " is not on this template";
      else
        EXPECT_TRUE(Has(ControlLine(lines, id), what)) << id << " " << what;
    }
    ExpectGolden("01-Stamp_Composition.png", c.golden, "driver/dproc/tests/golden");
  }

  fs::remove_all(Out());
  TavlinResult r = Run("ui P --preferences --script " + std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/stamp.ui -o " +
                       Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::vector<std::string> page = ReadLines(Out() + "/07-stamp.txt");
  EXPECT_TRUE(Has(ControlLine(page, "104"), "visible=1"));
  EXPECT_TRUE(Has(ControlLine(page, "1280"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(page, "1166"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(page, "2115"), "enabled=1"));
  ExpectGolden("07-stamp.png", "stamp_page_chosen.png", "driver/dproc/tests/golden");
  const TavlinResult devmode = Run("devmode P");
  EXPECT_EQ(OutValue(devmode, "bWmk"), "1");
  EXPECT_EQ(OutValue(devmode, "WmkInfo.szWmkTitle"), "\"CONFIDENTIAL\"");
  EXPECT_EQ(OutValue(devmode, "bCopyProtect"), "1");
  EXPECT_EQ(OutValue(devmode, "DateTimePageNo.bDateTime"), "1");
  EXPECT_EQ(OutValue(devmode, "DateTimePageNo.bPageNo"), "1");
}

// Default on the Other page gives the spreadsheet job control the model's
// default (0) only when the sheet was opened from the printers folder
// (explorer.exe); an application's sheet keeps the user's value (1 here).
TEST_F(TavlinUiTest, TheOtherPagesDefaultRestoresTheSpreadsheetSwitchOnlyFromThePrintersFolder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZERIDA PALUVEX\\ZT7210 PCL XL\\P", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  ASSERT_EQ(RegSetValueExW(key, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&on), sizeof on),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The package once more, its program named as the printers folder's.
  const std::string package = HomeDir() + "/shell";
  fs::create_directory(package);
  for (const fs::directory_entry &e : fs::directory_iterator(TestBinDir())) {
    const std::string name = e.path().filename().string();
    if (name == "tavlin") fs::copy_file(e.path(), package + "/explorer.exe");
    else fs::create_symlink(e.path(), package + "/" + name);
  }
  struct Case {
    std::string program;
    const char *afterDefault;
  } cases[] = {{TAVLIN_PATH, "checked=1"}, {package + "/explorer.exe", "checked=0"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    fs::remove_all(Out());
    TavlinResult r = RunTavlin(HomeDir(),
                               "ui P --sheet document --script " +
                                   Script("tab \"Other\"\nclick 1032\nsnap default\ncancel\n") + " -o " + Out(),
                               c.program);
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_TRUE(Has(ControlLine(ReadLines(Out() + "/02-Other.txt"), "2263"), "checked=1"));
    const std::string line = ControlLine(ReadLines(Out() + "/03-default.txt"), "2263");
    EXPECT_TRUE(Has(line, c.afterDefault) && Has(line, "enabled=0")) << line;
  }
}

// The pixels of a rectangle "(l,t)-(r,b)" of a listing line, from a picture.
std::vector<unsigned char> Block(const std::string &png, const std::string &line) {
  int width = 0, height = 0, l = 0, t = 0, r = 0, b = 0;
  std::vector<unsigned char> rgb, block;
  const size_t at = line.find(" (");
  if (at == std::string::npos || sscanf(line.c_str() + at, " (%d,%d)-(%d,%d)", &l, &t, &r, &b) != 4 ||
      !ReadPng(png, &width, &height, &rgb))
    return block;
  for (int y = std::max(t, 0); y < std::min(b, height); ++y)
    for (int x = std::max(l, 0); x < std::min(r, width); ++x)
      block.insert(block.end(), rgb.begin() + (size_t(y) * width + x) * 3, rgb.begin() + (size_t(y) * width + x) * 3 + 3);
  return block;
}

// Hosted by a core driver, the Basic page opens with the printer's settings
// as the plain sheet shows them: the same paper, tray, zoom, copies and
// preview, pixel for pixel; every tab of the hosted sheet can be reached.
TEST_F(TavlinUiTest, TheHostedBasicPageOpensWithThePrintersSettings) {
  TavlinResult r = Run("ui P --script " + Script("cancel\n") + " -o " + Out() + "/plain");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  r = Run("ui P --host plugin --script " + Script("cancel\n") + " -o " + Out() + "/hosted");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::vector<std::string> plain = ReadLines(Out() + "/plain/01-Basic.txt");
  const std::vector<std::string> hosted = ReadLines(Out() + "/hosted/01-Basic.txt");
  auto pageLine = [](const std::vector<std::string> &listing) {
    for (const std::string &l : listing)
      if (Has(l, " #32770 \"Basic\" ")) return l.substr(l.find(' '));
    return std::string();
  };
  // The hosted sheet has more tabs, in more rows: the page sits lower, so
  // places are compared from the page's corner.
  // The rectangle is the last "(l,t)-(r,b)" of a line (texts may hold
  // parentheses).
  auto rectAt = [](const std::string &line) {
    const size_t dash = line.rfind(")-(");
    return dash == std::string::npos ? std::string::npos : line.rfind('(', dash);
  };
  auto origin = [&](const std::string &line) {
    int x = 0, y = 0;
    const size_t at = rectAt(line);
    if (at != std::string::npos) sscanf(line.c_str() + at, "(%d,%d)", &x, &y);
    return std::pair{x, y};
  };
  auto onPage = [&](const std::string &line, std::pair<int, int> page) {
    const size_t at = rectAt(line), end = at == std::string::npos ? at : line.find(')', line.rfind(")-(") + 3);
    if (at == std::string::npos || end == std::string::npos) return line;
    int l = 0, t = 0, r = 0, b = 0;
    sscanf(line.c_str() + at, "(%d,%d)-(%d,%d)", &l, &t, &r, &b);
    return line.substr(0, at) + "(" + std::to_string(l - page.first) + "," + std::to_string(t - page.second) + ")-(" +
           std::to_string(r - page.first) + "," + std::to_string(b - page.second) + ")" + line.substr(end + 1);
  };
  const std::string page = pageLine(plain), hostedPage = pageLine(hosted);
  ASSERT_FALSE(page.empty());
  for (const char *id : {"1000", "1006", "1011", "1020", "1023", "1227", "1228", "1033", "1138"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(ControlLine(plain, id).empty());
    EXPECT_EQ(onPage(ControlLine(hosted, id), origin(hostedPage)), onPage(ControlLine(plain, id), origin(page)));
  }
  EXPECT_TRUE(Has(ControlLine(hosted, "1006"), "\"Auto Select\""));
  EXPECT_EQ(onPage(hostedPage, origin(hostedPage)), onPage(page, origin(page)));
  const std::vector<unsigned char> a = Block(Out() + "/plain/01-Basic.png", page),
                                   b = Block(Out() + "/hosted/01-Basic.png", hostedPage);
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "the hosted Basic page differs from the plain sheet's";
  EXPECT_TRUE(Has(ControlLine(hosted, "12320"), "visible=1"));
}

// An overlay form file Form1.wfd in `folder`, as a job that creates an
// overlay form writes it: "Letterhead", 210 x 297 mm, colour, 600 dpi.
static void WriteFormFile(const std::string &folder) {
  fs::create_directories(folder);
  std::vector<char> header(224 + 16, 0);
  memcpy(header.data(), "WFD1", 4);
  header[4] = 2, header[6] = char(224);
  strcpy(header.data() + 16, "Letterhead");
  const int32_t cx = 2100, cy = 2970;
  memcpy(header.data() + 80, &cx, 4);
  memcpy(header.data() + 84, &cy, 4);
  header[88] = 2, header[90] = 1, header[92] = char(600 & 0xFF), header[93] = char(600 >> 8);
  std::ofstream(folder + "/Form1.wfd", std::ios::binary).write(header.data(), std::streamsize(header.size()));
}

// Overlay Information over form files: a form file imported through the form
// file dialog (pictured with its form-name row), listed with its header by
// tavlin stores; Cancel after the import ends with 1, keeps the list and
// puts back the pages chosen before it; the example script then chooses the
// form, its pages and placement, kept as the user's default.
TEST_F(TavlinUiTest, TheOverlayInformationDialogImportsAndChoosesAForm) {
  WriteFormFile(HomeDir() + "/drive_c/Forms");
  auto value = [](const std::vector<std::string> &lines, const std::string &name) {
    for (const std::string &l : lines)
      if (l.rfind(name + " = ", 0) == 0) return l.substr(name.size() + 3);
    return std::string("missing");
  };
  const std::string pagesBefore = value(Run("devmode P").out, "nOverlay");

  TavlinResult r = Run("ui P --dialog 119 --script " +
                       Script("file \"C:\\\\Forms\\\\Form1.wfd\"\nclick 1277\nok\nchoose 1272 \"Odd Pages\"\n"
                              "snap imported\ncancel\n") +
                       " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Overlay_Information.png", "02-Import_Overlay_Form_File.png",
                                                  "03-Import_Overlay_Form_File.png", "04-imported.png",
                                                  "05-Overlay_Information.png"}));
  const std::vector<std::string> empty = ReadLines(Out() + "/01-Overlay_Information.txt");
  for (const char *off : {"1326", "1278", "1272", "1275"}) EXPECT_TRUE(Has(ControlLine(empty, off), "enabled=0")) << off;
  EXPECT_TRUE(Has(ControlLine(empty, "1277"), "enabled=1"));
  const std::vector<std::string> dialog = ReadLines(Out() + "/02-Import_Overlay_Form_File.txt");
  EXPECT_TRUE(Has(ControlLine(dialog, "1282"), "\"Form Name:\""));
  EXPECT_TRUE(Has(ControlLine(dialog, "1281"), "\"Letterhead\"") && Has(ControlLine(dialog, "1281"), "enabled=0"));
  const std::vector<std::string> imported = ReadLines(Out() + "/04-imported.txt");
  EXPECT_TRUE(Has(ControlLine(imported, "1326"), "selection=0"));
  EXPECT_TRUE(Has(ControlLine(imported, "1436"), "Letterhead"));
  EXPECT_TRUE(Has(ControlLine(imported, "1436"), "600 dpi"));
  for (const char *on : {"1326", "1278", "1272", "1275"}) EXPECT_TRUE(Has(ControlLine(imported, on), "enabled=1")) << on;
  EXPECT_TRUE(Has(ControlLine(imported, "1272"), "\"Odd Pages\""));
  ExpectGolden("02-Import_Overlay_Form_File.png", "form_file_dialog_import.png", "driver/dproc/tests/golden");
  ExpectGolden("04-imported.png", "overlay_info_dialog.png", "driver/dproc/tests/golden");

  r = Run("stores P");
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_GE(r.out.size(), 2u);
  EXPECT_EQ(r.out[r.out.size() - 2], "form files = 1");
  EXPECT_EQ(r.out.back(), "form 1: \"C:\\Forms\\Form1.wfd\" name \"Letterhead\" paper 2100 x 2970 colour color "
                          "orientation portrait resolution 600");
  // Cancel put back the pages chosen in the dialog.
  EXPECT_EQ(value(Run("devmode P").out, "nOverlay"), pagesBefore);

  fs::remove_all(Out());
  r = Run("ui P --dialog 119 --preferences --script " + std::string(TAVLIN_SOURCE_DIR) +
          "/examples/ui/choose_form.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  const std::vector<std::string> stored = Run("devmode P").out;
  EXPECT_EQ(value(stored, "nFormListPos"), "0");
  EXPECT_EQ(value(stored, "nOverlay"), "3");
  EXPECT_EQ(value(stored, "nFormLaying"), "0");
}

// A window still open when the script ends is cancelled as a cancel line
// cancels it, so that its own Cancel handling runs: Overlay Information after
// an Import ends with 1 (the page must take the changed list of forms) with
// or without the line; a dialog without a Cancel button closes as by its
// close box.
TEST_F(TavlinUiTest, AWindowOpenAtTheEndIsCancelledAsACancelLineCancelsIt) {
  WriteFormFile(HomeDir() + "/drive_c/Forms");
  struct Case {
    const char *options;
    const char *script;
    const char *result;
  } cases[] = {
      {"--dialog 119", "file \"C:\\\\Forms\\\\Form1.wfd\"\nclick 1277\nok\n", "result = 1"},
      {"--dialog 119", "", "result = 2"},
      {"--dialog 186", "", "result = 2"},
      {"--dialog 152", "", "result = 2"},
  };
  int printers = 0;
  for (const Case &c : cases) {
    for (const char *end : {"", "cancel\n"}) {
      SCOPED_TRACE(std::string(c.options) + "\n" + c.script + end);
      // A printer of its own: the import stores the form in its list.
      const std::string printer = "E" + std::to_string(++printers);
      ASSERT_EQ(Run("printer add " + printer).exitCode, 0);
      fs::remove_all(Out());
      TavlinResult r = Run("ui " + printer + " " + c.options + " --script " + Script(std::string(c.script) + end) +
                           " -o " + Out());
      ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
      EXPECT_EQ(r.out, std::vector<std::string>{c.result});
    }
  }
}

// A listing escapes a backslash and a TAB alike in a control's text and in
// the items of its list, so that a folder "C:\tmp" does not read as a TAB:
// the form file dialog, opened again after an import from that folder, lists
// the text and the item of its folder box the same.
TEST_F(TavlinUiTest, ListingsEscapeItemsAsTheyEscapeTexts) {
  WriteFormFile(HomeDir() + "/drive_c/tmp");
  TavlinResult r =
      Run("ui P --dialog 119 --script " +
          Script("file \"C:\\\\tmp\\\\Form1.wfd\"\nclick 1277\nok\nclick 1277\ncancel\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::string folder = ControlLine(ReadLines(Out() + "/04-Import_Overlay_Form_File.txt"), "1137");
  EXPECT_TRUE(Has(folder, " ComboBox \"C:\\\\tmp\" ")) << folder;
  EXPECT_TRUE(Has(folder, " items=\"C:\\\\tmp\"")) << folder;
}

// Printer D of a model whose forms are stored on the device, with two
// device forms in its stored list, Logo and Sign, both on the hard disk; the
// package's tavlin through *pProgram.
static void AddDeviceFormsPrinter(const std::string &home, std::string *pProgram) {
  const std::string program = MakeTavlinPackage(home + "/package", TestBinDir(), DEVICE_FORMS_MODEL_XDT);
  *pProgram = program;
  ASSERT_EQ(RunTavlin(home, "printer add D", program).exitCode, 0);
  HANDLE hPrinter = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"D"), &hPrinter, nullptr));
  std::vector<BYTE> info(4096);
  DWORD cb = 0;
  ASSERT_TRUE(GetPrinterDriverW(hPrinter, nullptr, 1, info.data(), DWORD(info.size()), &cb));
  ClosePrinter(hPrinter);
  const std::u16string key =
      u"Software\\ZERIDA PALUVEX\\" + std::u16string(reinterpret_cast<DRIVER_INFO_1W *>(info.data())->pName) + u"\\D";
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr), 0);
  auto text = [&](LPCWSTR name, const std::u16string &value) {
    RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), DWORD((value.size() + 1) * 2));
  };
  text(u"Form1", u"Logo,Company logo,4");
  text(u"Form2", u"Sign,,4");
  const DWORD count = 2;
  RegSetValueExW(hKey, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&count), 4);
  RegCloseKey(hKey);
}

// Overlay Information over the forms stored on the device: the driver's list
// with each form's comment and location, Delete asking first; deleting the
// last form ends with 1 and leaves the stored list empty.
TEST_F(TavlinUiTest, TheOverlayInformationDialogListsAndDeletesDeviceForms) {
  std::string program;
  ASSERT_NO_FATAL_FAILURE(AddDeviceFormsPrinter(HomeDir(), &program));

  TavlinResult r = RunTavlin(HomeDir(),
                             "ui D --dialog 195 --script " +
                                 Script("choose 1326 1\nanswer \"Confirm\" yes\nclick 1278\nsnap one\n"
                                        "answer \"Confirm\" yes\nclick 1278\nsnap none\ncancel\n") +
                                 " -o " + Out(),
                             program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  const std::vector<std::string> shown = ReadLines(Out() + "/01-Overlay_Information.txt");
  EXPECT_TRUE(Has(ControlLine(shown, "1326"), "selection=-1"));
  EXPECT_TRUE(Has(ControlLine(shown, "1278"), "enabled=0")) << "nothing chosen to delete";
  EXPECT_TRUE(Has(ControlLine(shown, "1210"), "enabled=0"));
  ExpectGolden("01-Overlay_Information.png", "overlay_info_device_dialog.png", "driver/dproc/tests/golden");
  const std::vector<std::string> box = ReadLines(Out() + "/02-Confirm_Delete.txt");
  bool asked = false;
  for (const std::string &l : box) asked |= l.find("Sign") != std::string::npos && l.find("delete") != std::string::npos;
  EXPECT_TRUE(asked);
  const std::vector<std::string> one = ReadLines(Out() + "/03-one.txt");
  EXPECT_TRUE(Has(ControlLine(one, "1326"), "selection=0"));
  EXPECT_TRUE(Has(ControlLine(one, "1278"), "enabled=1"));
  const std::vector<std::string> none = ReadLines(Out() + "/05-none.txt");
  for (const char *off : {"1326", "1278", "1272"}) EXPECT_TRUE(Has(ControlLine(none, off), "enabled=0")) << off;

  r = RunTavlin(HomeDir(), "stores D", program);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.back(), "device forms = 0");
}

// Overlay Form file Management on both templates over the stored list (the
// printer reports no forms: the available list stays empty): a hand-made
// entry chosen can be renamed, a name typed that another entry has at the
// same location blocks OK; Cancel keeps the stored list. Opened from
// Overlay Information, a new form made there and OK'd is stored.
TEST_F(TavlinUiTest, TheFormFileManagementDialogsKeepTheDriversList) {
  std::string program;
  ASSERT_NO_FATAL_FAILURE(AddDeviceFormsPrinter(HomeDir(), &program));
  struct Case {
    std::string dialog, golden;
  } cases[] = {{"127", "manage_forms_dialog.png"}, {"194", "manage_forms_driver_list.png"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog);
    fs::remove_all(Out());
    TavlinResult r = RunTavlin(HomeDir(),
                               "ui D --dialog " + c.dialog + " --script " +
                                   Script("choose 1568 0\nsnap chosen\nclick 1569\ntype 1572 \"logo\"\n"
                                          "snap duplicate\ncancel\n") +
                                   " -o " + Out(),
                               program);
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
    const std::vector<std::string> chosen = ReadLines(Out() + "/02-chosen.txt");
    EXPECT_TRUE(Has(ControlLine(chosen, "1568"), "rows=\"Logo|Company logo|Hard Disk;Sign||Hard Disk\""))
        << ControlLine(chosen, "1568");
    EXPECT_TRUE(Has(ControlLine(chosen, "1568"), "columns=\"File Name|Overlay Name|Location\""));
    EXPECT_TRUE(Has(ControlLine(chosen, "1572"), "\"Logo\"") && Has(ControlLine(chosen, "1572"), "enabled=1"));
    EXPECT_TRUE(Has(ControlLine(chosen, "1574"), "\"Company logo\""));
    EXPECT_TRUE(Has(ControlLine(chosen, "1619"), "\"Hard Disk\""));
    EXPECT_TRUE(Has(ControlLine(chosen, "1566"), "enabled=1"));
    EXPECT_EQ(ControlLine(chosen, "1563").empty(), c.dialog == "194");
    const std::vector<std::string> duplicate = ReadLines(Out() + "/03-duplicate.txt");
    for (const char *off : {"1", "1568", "1569", "1566"})
      EXPECT_TRUE(Has(ControlLine(duplicate, off), "enabled=0")) << off;
    ExpectGolden("02-chosen.png", c.golden, "driver/dproc/tests/golden");
  }
  TavlinResult r = RunTavlin(HomeDir(), "stores D", program);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.back(), "device form 2: name \"Sign\" comment \"\" location 4");

  fs::remove_all(Out());
  r = RunTavlin(HomeDir(),
                "ui D --dialog 195 --script " +
                    Script("click 1143\nclick 1569\ntype 1572 \"Stamp\"\ntype 1574 \"Approved\"\nok\nok\n") +
                    " -o " + Out(),
                program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  r = RunTavlin(HomeDir(), "stores D", program);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.back(), "device form 3: name \"Stamp\" comment \"Approved\" location 4") << r.out.back();
}

// The picture (or listing) of the output folder whose name ends with the
// suffix, "" when there is none.
static std::string PictureEndingWith(const std::string &folder, const std::string &suffix) {
  if (fs::exists(folder))
    for (const auto &e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name;
    }
  return "";
}

// The Stamp/Composition page's overlay block as a new user meets it: a job
// that creates an overlay form writes out/Form1.wfd (name_form.ui answers
// its file dialog); overlay_page.ui imports that file through Overlay
// Information (template 119, pictured with the form) and ticks "Overlay":
// the form is stored, the DEVMODE handed back holds it, and once kept as the
// user's default a job printed afterwards lays the form on its pages.
TEST_F(TavlinUiTest, TheOverlayPageExampleImportsAFormThatAJobThenLays) {
  const std::string source = TAVLIN_SOURCE_DIR;
  struct InHome {
    fs::path was = fs::current_path();
    explicit InHome(const std::string &home) { fs::current_path(home); }
    ~InHome() { fs::current_path(was); }
  } inHome(HomeDir());
  fs::create_directories(HomeDir() + "/out");
  // A look at the Stamp/Composition page starts the user's form list, which
  // the job that creates a form extends.
  TavlinResult r = Run("ui P --script " + Script("tab \"Stamp/Composition\"\ncancel\n") + " -o visit");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  r = Run("print " + source + "/examples/overlay_create.json --printer P --ui-script " + source +
                       "/examples/ui/name_form.ui --ui-out made");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_TRUE(fs::exists(HomeDir() + "/out/Form1.wfd"));
  ASSERT_GT(fs::file_size(HomeDir() + "/out/Form1.wfd"), 224u);

  r = Run("ui P --script " + source + "/examples/ui/overlay_page.ui -o out");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(r.err.empty()) << r.err[0];
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  auto value = [](const std::vector<std::string> &lines, const std::string &name) {
    for (const std::string &l : lines)
      if (l.rfind(name + " = ", 0) == 0) return l.substr(name.size() + 3);
    return std::string("missing");
  };
  EXPECT_EQ(value(r.out, "bOverlay"), "1");
  EXPECT_EQ(value(r.out, "nFormListPos"), "0");
  // Overlay Information before its OK: the imported form chosen, its
  // information shown, Import offered.
  const std::string info = PictureEndingWith(HomeDir() + "/out", "-Overlay_Information.txt");
  ASSERT_FALSE(info.empty());
  const std::vector<std::string> listing = ReadLines(HomeDir() + "/out/" + info);
  EXPECT_TRUE(Has(ControlLine(listing, "1326"), "selection=0")) << ControlLine(listing, "1326");
  EXPECT_TRUE(Has(ControlLine(listing, "1436"), "Letterhead"));
  EXPECT_TRUE(Has(ControlLine(listing, "1277"), "visible=1") && Has(ControlLine(listing, "1277"), "enabled=1"));
  EXPECT_TRUE(ControlLine(listing, "1143").empty());
  r = Run("stores P");
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_GE(r.out.size(), 2u);
  EXPECT_EQ(r.out[r.out.size() - 2], "form files = 1");
  EXPECT_TRUE(Has(r.out.back(), "Form1.wfd\" name \"Letterhead\"")) << r.out.back();

  // A second form (the first one's copy named "Invoice", in C:\Forms)
  // imported the same way and kept as the user's default: Overlay
  // Information pictured with both forms, and the next job lays the form.
  {
    std::ifstream in(HomeDir() + "/out/Form1.wfd", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 224u);
    std::fill(bytes.begin() + 16, bytes.begin() + 80, '\0');
    memcpy(bytes.data() + 16, "Invoice", 7);
    fs::create_directories(HomeDir() + "/drive_c/Forms");
    std::ofstream(HomeDir() + "/drive_c/Forms/Invoice.wfd", std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
  }
  r = Run("ui P --preferences --script " +
          Script("tab \"Stamp/Composition\"\nclick 1279\nfile \"C:\\\\Forms\\\\Invoice.wfd\"\nclick 1277\nok\n"
                 "snap two_forms\nok\nclick 1205\nok\n") +
          " -o kept");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::string two = PictureEndingWith(HomeDir() + "/kept", "-two_forms.txt");
  ASSERT_FALSE(two.empty());
  const std::vector<std::string> twoListing = ReadLines(HomeDir() + "/kept/" + two);
  EXPECT_TRUE(Has(ControlLine(twoListing, "1326"), "selection=1")) << ControlLine(twoListing, "1326");
  EXPECT_TRUE(Has(ControlLine(twoListing, "1436"), "Invoice"));
  EXPECT_TRUE(Has(ControlLine(twoListing, "1436"), "C:\\\\Forms")) << ControlLine(twoListing, "1436");
  {
    const std::string picture = HomeDir() + "/kept/" + two.substr(0, two.size() - 4) + ".png";
    const std::string golden = source + "/driver/dproc/tests/golden/overlay_info_from_page.png";
    if (UpdatingGoldenPictures()) {
      fs::copy_file(picture, golden, fs::copy_options::overwrite_existing);
    } else {
      int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
      std::vector<unsigned char> a, b;
      ASSERT_TRUE(ReadPng(picture, &w1, &h1, &a));
      ASSERT_TRUE(ReadPng(golden, &w2, &h2, &b)) << golden;
      EXPECT_TRUE(w1 == w2 && h1 == h2 && a == b) << picture << " differs from " << golden;
    }
  }
  const std::vector<std::string> kept = Run("devmode P").out;
  EXPECT_EQ(value(kept, "bOverlay"), "1");
  EXPECT_EQ(value(kept, "nFormListPos"), "1");
  const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), source + "/examples/blank_two_pages.json");
  EXPECT_EQ(Count(ops, "BeginStream"), 1u);
  EXPECT_EQ(Count(ops, "ExecStream"), Count(ops, "BeginPage"));
  EXPECT_GE(Count(ops, "BeginPage"), 2u);
}

// From the Stamp/Composition page of a model whose forms are stored on the
// device: Overlay Information (template 195) with the device's forms,
// Manage Form File opening the Form file Management dialog (127), and
// Delete's question, each pictured; No keeps the form.
TEST_F(TavlinUiTest, TheStampPageOpensTheDeviceFormDialogs) {
  std::string program;
  ASSERT_NO_FATAL_FAILURE(AddDeviceFormsPrinter(HomeDir(), &program));
  TavlinResult r = RunTavlin(HomeDir(),
                             "ui D --script " +
                                 Script("tab \"Stamp/Composition\"\nclick 1279\nsnap device_forms\nclick 1143\n"
                                        "snap manage\ncancel\nchoose 1326 1\nanswer \"Confirm\" no\nclick 1278\n"
                                        "cancel\ncancel\n") +
                                 " -o " + Out(),
                             program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(r.err.empty()) << r.err[0];
  EXPECT_EQ(r.out, std::vector<std::string>{"result = Cancel"});
  const std::string info = PictureEndingWith(Out(), "-device_forms.txt");
  ASSERT_FALSE(info.empty());
  const std::vector<std::string> shown = ReadLines(Out() + "/" + info);
  EXPECT_TRUE(Has(shown[0], "\"Overlay Information\"")) << shown[0];
  EXPECT_TRUE(Has(ControlLine(shown, "1326"), "selection=0")) << ControlLine(shown, "1326");
  EXPECT_TRUE(Has(ControlLine(shown, "1143"), "enabled=1"));
  EXPECT_TRUE(ControlLine(shown, "1277").empty());
  const std::string manage = PictureEndingWith(Out(), "-manage.txt");
  ASSERT_FALSE(manage.empty());
  const std::vector<std::string> managed = ReadLines(Out() + "/" + manage);
  EXPECT_TRUE(Has(managed[0], "\"Overlay Form file Management\"")) << managed[0];
  EXPECT_TRUE(Has(ControlLine(managed, "1568"), "Logo|Company logo|Hard Disk")) << ControlLine(managed, "1568");
  EXPECT_FALSE(ControlLine(managed, "1563").empty());
  const std::string box = PictureEndingWith(Out(), "-Confirm_Delete.txt");
  ASSERT_FALSE(box.empty());
  bool named = false, answered = false;
  for (const std::string &l : ReadLines(Out() + "/" + box)) {
    named |= Has(l, "Sign");
    answered |= l == "answer = No";
  }
  EXPECT_TRUE(named && answered);
  ExpectGolden(info.substr(0, info.size() - 4) + ".png", "overlay_info_device_from_page.png",
               "driver/dproc/tests/golden");
  ExpectGolden(manage.substr(0, manage.size() - 4) + ".png", "manage_forms_from_page.png",
               "driver/dproc/tests/golden");
  ExpectGolden(box.substr(0, box.size() - 4) + ".png", "overlay_delete_question.png", "driver/dproc/tests/golden");
  r = RunTavlin(HomeDir(), "stores D", program);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.back(), "device form 2: name \"Sign\" comment \"\" location 4");
}

// --dialog reaches every template through one table, wherever its procedure
// lives: the Quality page's detail dialogs and the Custom Paper Setting
// dialog, which their library does not export, open filled as their pages
// open them, also by their procedure's name. A template whose procedure is
// not built, and a name no library knows, are refused with one line.
TEST_F(TavlinUiTest, EveryTemplateOpensWithItsProcedureOrIsRefused) {
  struct Case {
    const char *dialog;
    const char *picture, *golden;
    const char *result;  // of Cancel: IDCANCEL, or 0 from a page's sheet
  } cases[] = {
      {"121", "01-Font_Settings.png", "font_setting_dialog_alone.png", "result = 2"},
      {"129", "01-ICM_Settings.png", "icm_setting_dialog_alone.png", "result = 2"},
      {"197", "01-Color_Adjustment.png", "color_adjust_dialog_alone.png", "result = 2"},
      {"115", "01-Custom_Paper_Setting.png", "custom_paper_dialog_alone.png", "result = 2"},
      {"152", "01-Consumables.png", "consumables_dialog_alone.png", "result = 2"},
      {"154", "01-Acquisition_Setting.png", "acquisition_setting_dialog.png", "result = 2"},
      {"102", "01-Configure.png", "configure_page_102.png", "result = 0"},
      {"177", "01-Configure.png", "configure_page_177.png", "result = 0"},
      {"186", "01-Version_Information.png", "version_dialog.png", "result = 2"},
      {"155", "01-Media_Type_Setting.png", "media_type_setting_dialog.png", "result = 2"},
      {"Dlg_IcmSettingProc", "01-ICM_Settings.png", "icm_setting_dialog_alone.png", "result = 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog);
    fs::remove_all(Out());
    TavlinResult r = Run(std::string("ui P --dialog ") + c.dialog + " -o " + Out());  // nobody answers: Cancel
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out, std::vector<std::string>{c.result});
    EXPECT_EQ(Pictures(), std::vector<std::string>{c.picture});
    ExpectGolden(c.picture, c.golden, "driver/dproc/tests/golden");
  }
  // The dialogs show the printer's settings: the ICM dialog its method, the
  // Custom Paper Setting dialog its (empty) list with Add enabled.
  fs::remove_all(Out());
  ASSERT_EQ(Run("ui P --dialog 115 -o " + Out()).exitCode, 0);
  const std::vector<std::string> custom = ReadLines(Out() + "/01-Custom_Paper_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(custom, "1547"), "visible=1"));

  struct Refusal {
    const char *dialog;
    const char *message;
  } refusals[] = {
      {"132", "tavlin: dialog template 132 has no procedure in tavlin ui's table"},
      {"NoSuchDialog", "tavlin: no dialog is named 'NoSuchDialog'"},
      {"12a", "tavlin: --dialog takes a template number or a dialog's name, not '12a'"},
  };
  for (const Refusal &c : refusals) {
    SCOPED_TRACE(c.dialog);
    fs::remove_all(Out());
    TavlinResult r = Run(std::string("ui P --dialog ") + c.dialog + " -o " + Out());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::vector<std::string>{c.message});
    EXPECT_TRUE(Pictures().empty());
  }
}

// The paper dialogs of the Basics page, each opened alone over the sheet's
// state: Paper Setting on the shipped model (media dialog type 2: trays with
// their paper type), the automatic tray's media, and the user-defined size
// in millimetres on the shipped model and in inches on an MFP-class copy.
// Pictures against goldens; the listings show columns, rows and states.
TEST_F(TavlinUiTest, ThePaperDialogs) {
  TavlinResult r = Run("ui P --dialog 130 --script " + Script("snap paper\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
  std::vector<std::string> listing = ReadLines(Out() + "/02-paper.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1848"), "columns=\"Tray|Type\"")) << ControlLine(listing, "1848");
  EXPECT_TRUE(Has(ControlLine(listing, "1848"), "selection=0"));  // the automatic tray: the first tray after it
  EXPECT_TRUE(Has(ControlLine(listing, "1848"), "rows=\"Tray 1|Plain;Tray 2|Plain;"));
  EXPECT_TRUE(Has(ControlLine(listing, "1844"), "columns=\"Tray|Size|Orientation|Type\""));
  EXPECT_TRUE(Has(ControlLine(listing, "1003"), "visible=1") && Has(ControlLine(listing, "1003"), "\"Plain\""));
  EXPECT_TRUE(Has(ControlLine(listing, "1086"), "visible=0"));  // type 2: no weight
  EXPECT_TRUE(Has(ControlLine(listing, "1091"), "visible=0"));  // the model has no colour
  EXPECT_TRUE(Has(ControlLine(listing, "1899"), "visible=1"));
  ExpectGolden("02-paper.png", "paper_setting.png", "driver/dproc/tests/golden");

  fs::remove_all(Out());
  r = Run("ui P --dialog 164 --script " + Script("snap auto\nok\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  listing = ReadLines(Out() + "/02-auto.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1003"), "visible=1"));
  EXPECT_TRUE(Has(ControlLine(listing, "1086"), "visible=0"));
  EXPECT_TRUE(Has(ControlLine(listing, "1844"), "rows=\"Tray 1|"));
  ExpectGolden("02-auto.png", "auto_tray_media.png", "driver/dproc/tests/golden");

  fs::remove_all(Out());
  r = Run("ui P --dialog 151 --script " + Script("click 1240\nsnap mm\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  listing = ReadLines(Out() + "/02-mm.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1240"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(listing, "1273"), "\"mm [")) << ControlLine(listing, "1273");
  ExpectGolden("02-mm.png", "user_paper_mm.png", "driver/dproc/tests/golden");

  // The MFP-class copy of the package, in inches.
  const std::string mfpTavlin = MakeTavlinPackage(HomeDir() + "/mfp", TestBinDir(), MFP_MODEL_XDT);
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add M", mfpTavlin).exitCode, 0);
  fs::remove_all(Out());
  r = RunTavlin(HomeDir(), "ui M --dialog 151 --script " + Script("click 1241\nsnap inch\nok\n") + " -o " + Out(),
                mfpTavlin);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  listing = ReadLines(Out() + "/02-inch.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1241"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(listing, "1273"), "\"inch [")) << ControlLine(listing, "1273");
  EXPECT_TRUE(Has(ControlLine(listing, "1273"), ".")) ;
  ExpectGolden("02-inch.png", "user_paper_inch_mfp.png", "driver/dproc/tests/golden");
}

// The Media Type Setting dialog of the device-dependent library, opened
// alone over the sheet's state: the shipped model's type 2 (165), its tray
// list with the trays besides the automatic one and the combos of the
// attributes the model offers (colour and pre-punched are off on it); a
// choice in the list shows that tray's media, a choice in a combo changes the
// tray's row. Types 1 and 3 open their own templates.
TEST_F(TavlinUiTest, TheMediaTypeSettingDialog) {
  TavlinResult r = Run("ui P --dialog 165 --script " +
                       Script("snap media\nchoose 1844 1\nchoose 1003 2\nsnap changed\ncancel\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
  std::vector<std::string> listing = ReadLines(Out() + "/02-media.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1844"), "columns=\"Tray|Size|Orientation|Type\"")) << ControlLine(listing, "1844");
  EXPECT_TRUE(Has(ControlLine(listing, "1844"), "rows=\"Tray 1|")) << ControlLine(listing, "1844");
  EXPECT_TRUE(Has(ControlLine(listing, "1844"), "selection=0"));
  for (const char *id : {"1860", "1862", "1003"}) EXPECT_TRUE(Has(ControlLine(listing, id), "visible=1")) << id;
  for (const char *id : {"1091", "1094", "1089", "1097"}) EXPECT_TRUE(Has(ControlLine(listing, id), "visible=0")) << id;
  ExpectGolden("02-media.png", "media_type_setting.png", "driver/ddproc/tests/golden");
  listing = ReadLines(Out() + "/03-changed.txt");
  EXPECT_TRUE(Has(ControlLine(listing, "1844"), "selection=1")) << ControlLine(listing, "1844");
  EXPECT_TRUE(Has(ControlLine(listing, "1844"), "Tray 1|Letter (8.5 x 11 in)|Portrait|Plain;Tray 2|Letter (8.5 x 11 in)|Portrait|Plain (2nd Side);"))
      << ControlLine(listing, "1844");
  EXPECT_TRUE(Has(ControlLine(listing, "1003"), "selection=2")) << ControlLine(listing, "1003");

  for (const char *dialog : {"155", "166"}) {
    SCOPED_TRACE(dialog);
    fs::remove_all(Out());
    r = Run(std::string("ui P --dialog ") + dialog + " --script " + Script("snap media\nok\n") + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
    listing = ReadLines(Out() + "/02-media.txt");
    EXPECT_TRUE(Has(ControlLine(listing, "1844"), "columns=\"Tray|Size|Orientation|Type\"")) << ControlLine(listing, "1844");
  }
}

// The Watermark Setting dialog over a printer with the built-in watermarks
// (installed as the printer interface installs them): as the administrator
// and as a user with "DO NOT COPY" selected, pictured and listed; a new
// watermark kept with OK is stored after the six built-ins.
TEST_F(TavlinUiTest, TheWatermarkDialogShowsTheStoredWatermarksAndStoresANewOne) {
  Standin_SetAdministrator(TRUE);
  HMODULE ui = LoadLibraryW((TestBinDirWin() + u"TAVLIN_U.DLL").c_str());
  ASSERT_NE(ui, nullptr);
  auto install = reinterpret_cast<BOOL (*)(LPCWSTR)>(GetProcAddress(ui, "Prc_RegDefWMarkW"));
  ASSERT_NE(install, nullptr);
  ASSERT_TRUE(install(u"P"));
  FreeLibrary(ui);
  TavlinResult r = Run("stores P");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_GE(r.out.size(), 10u);
  EXPECT_EQ(r.out[0], "shared watermarks = 6");
  EXPECT_EQ(r.out[4].rfind("shared 4: key \"WM_004\" title \"DO NOT COPY\" text \"Do Not Copy\" font \"Arial\" style 3 "
                           "size 48 color 0x000000FF angle -45 position 50,-50 frame 3",
                           0),
            0u)
      << r.out[4];
  EXPECT_EQ(r.out[7], "private watermarks = 0");
  EXPECT_EQ(r.out[8], "watermark order = 6");
  EXPECT_EQ(r.out[9], "order 1: shared \"CONFIDENTIAL\"");

  struct Case {
    const char *args, *golden;
    std::vector<std::pair<std::string, std::string>> lines;  // control, what its line holds
  } cases[] = {
      {"", "watermark_dialog_admin.png",
       {{"1681", "selection=3"}, {"1677", "\"DO NOT COPY\""}, {"1677", "enabled=1"}, {"1684", "enabled=0"},
        {"1581", "enabled=0"}, {"1581", "checked=1"}, {"1602", "enabled=1"}, {"1385", "visible=0"}}},
      {" --as-user", "watermark_dialog_user.png",
       {{"1681", "selection=3"}, {"1677", "enabled=0"}, {"1689", "enabled=0"}, {"1684", "enabled=0"},
        {"1581", "enabled=0"}, {"1602", "enabled=1"}, {"1056", "enabled=1"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    fs::remove_all(Out());
    r = Run(std::string("ui P --dialog 111") + c.args + " --script " + Script("choose 1681 3\nsnap selected\ncancel\n") +
            " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
    const std::vector<std::string> lines = ReadLines(Out() + "/02-selected.txt");
    for (const auto &[id, what] : c.lines) EXPECT_TRUE(Has(ControlLine(lines, id), what)) << id << " " << what;
    ExpectGolden("02-selected.png", c.golden, "driver/dproc/tests/golden");
  }

  // The example: "DRAFT 2" in the user's colour, after the six built-ins.
  fs::remove_all(Out());
  r = Run("ui P --dialog 111 --script " + std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/watermark.ui -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  r = Run("stores P");
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_GE(r.out.size(), 12u);
  EXPECT_EQ(r.out[0], "shared watermarks = 7");
  EXPECT_EQ(r.out[7].rfind("shared 7: key \"\" title \"DRAFT 2\" text \"Draft copy\" font \"Arial\" style 1 size 72 "
                           "color 0xFFA06020 angle 45 ",
                           0),
            0u)
      << r.out[7];
  // Its preview turns the line of text and each letter with it.
  ExpectGolden("02-new.png", "watermark_dialog_45_degrees.png", "driver/dproc/tests/golden");
  // The new watermark ends the order; the presets and the (empty) form list
  // follow it.
  EXPECT_EQ(r.out.back(), "form files = 0");
  const auto last = std::find(r.out.begin(), r.out.end(), "order 7: shared \"DRAFT 2\"");
  ASSERT_NE(last, r.out.end());
  EXPECT_EQ(std::string(last[1]).rfind("order ", 0), std::string::npos) << last[1];
}

// The Media Type Setting dialog opened from the printer sheet's Configure
// page (button 1847): media types changed for two trays, OK, and the page's
// tray list shows both edits.
TEST_F(TavlinUiTest, TheMediaTypeSettingThroughTheConfigurePage) {
  TavlinResult r = Run("ui P --sheet printer --script " +
                       Script("click 1847\nchoose 1844 0\nchoose 1003 2\nchoose 1844 1\nchoose 1003 3\n"
                              "snap media\nok\nsnap configure\ncancel\n") +
                       " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = Cancel"});
  const std::string edited = "rows=\"Tray 1|Letter (8.5 x 11 in)|Portrait|Plain (2nd Side);"
                             "Tray 2|Letter (8.5 x 11 in)|Portrait|Colored Paper;Tray 3|";
  EXPECT_TRUE(Has(ControlLine(ReadLines(Out() + "/03-media.txt"), "1844"), edited));
  EXPECT_TRUE(Has(ControlLine(ReadLines(Out() + "/05-configure.txt"), "1844"), edited))
      << ControlLine(ReadLines(Out() + "/05-configure.txt"), "1844");
  ExpectGolden("03-media.png", "media_type_setting_from_configure.png", "driver/ddproc/tests/golden");
}

// User Setting opened alone: a custom job name and a hidden password; the
// job name edit follows Custom, the password is shown masked.
TEST_F(TavlinUiTest, TheUserSettingDialogTakesACustomNameAndAHiddenPassword) {
  TavlinResult r = Run("ui P --dialog 131 --script " +
                       Script("click 1416\ntype 1417 \"Quarterly report\"\ntype 2027 \"4711\"\nok\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  const std::vector<std::string> before = ReadLines(Out() + "/01-User_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(before, "1414"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(before, "1417"), "enabled=0")) << "Auto leaves no name to type";
  const std::vector<std::string> after = ReadLines(Out() + "/02-User_Setting.txt");
  EXPECT_TRUE(Has(ControlLine(after, "1417"), "\"Quarterly report\" ") && Has(ControlLine(after, "1417"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(after, "2027"), "\"****\""));
  EXPECT_TRUE(Has(ControlLine(after, "1418"), "checked=1"));
  EXPECT_FALSE(Has(ControlLine(after, "1088"), "\"\"")) << "the Windows user name is shown";
  ExpectGolden("02-User_Setting.png", "user_setting_dialog.png", "driver/dproc/tests/golden");
}

// The authentication dialogs on a printer that authenticates its users,
// with the TAVLIN_O double answering for it beside a copy of the package.
class TavlinAuthUiTest : public TavlinUiTest {
 protected:
  void SetUp() override {
    TavlinUiTest::SetUp();
    if (IsSkipped()) return;
    package_ = MakeTavlinPackage(HomeDir() + "/package", TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT");
    fs::copy_file(DoublePath("TAVLIN_O.DLL"), HomeDir() + "/package/TAVLIN_O.DLL");
    Device("auth = Device\naccount_track = OnWithUserAuthentication\nserver = 1 Main\nserver = 2\n"
           "user = alice wonderland\n");
    ASSERT_EQ(Auth("printer add A --address 127.0.0.1").exitCode, 0);
    ASSERT_EQ(Auth("device set A DevUserAuthentication=DevUserAuthentic_GeneralSV DevAccountTrack=DevAccountTrack_Ena "
                   "bAutoAcquisition=1")
                  .exitCode,
              0);
  }
  void Device(const std::string &fixture) { std::ofstream(HomeDir() + "/package/TAVLIN_O.FIXTURE") << fixture; }
  TavlinResult Auth(const std::string &args) { return RunTavlin(HomeDir(), args, package_); }
  std::vector<std::string> Listing(const std::string &name) { return ReadLines(Out() + "/" + name + ".txt"); }
  std::string package_;
};

TEST_F(TavlinAuthUiTest, AuthenticationDialogVerifiesWithThePrinterAndTakesTheUser) {
  // The device authenticates users itself and tracks departments with the
  // user: a recorded user sees name, password and department; Verify asks
  // the device and shows its answer.
  TavlinResult r = Auth("ui A --dialog 2171 --script " +
                        Script("click 1872\ntype 1874 \"alice\"\ntype 2028 \"wonderland\"\ntype 1870 \"7\"\n"
                               "type 2029 \"1234\"\nanswer \"Authentication\" ok\nclick 2177\nclick 2028\nkey end\n"
                               "key backspace 4\nanswer \"Authentication\" ok\nclick 2177\ntype 2028 \"land\"\nok\n") +
                        " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  EXPECT_EQ(Pictures(), (std::vector<std::string>{"01-Authentication___Department_Setting.png", "02-Authentication.png",
                                                  "03-Authentication.png",
                                                  "04-Authentication___Department_Setting.png"}));
  EXPECT_TRUE(Has(ControlLine(Listing("02-Authentication"), "65535"), "\"Authentication succeeded.\""));
  EXPECT_TRUE(Has(ControlLine(Listing("03-Authentication"), "65535"), "\"The password is incorrect.\""));
  const std::vector<std::string> before = Listing("01-Authentication___Department_Setting");
  EXPECT_TRUE(Has(ControlLine(before, "1871"), "checked=1"));
  EXPECT_TRUE(Has(ControlLine(before, "1874"), "visible=0")) << "the public user has no name";
  EXPECT_TRUE(Has(ControlLine(before, "1870"), "visible=0")) << "nor a department with the user's track";
  EXPECT_TRUE(Has(ControlLine(before, "2174"), "visible=0")) << "the device authenticates itself";
  const std::vector<std::string> after = Listing("04-Authentication___Department_Setting");
  for (const char *id : {"1874", "2028", "1870", "2029", "2177"})
    EXPECT_TRUE(Has(ControlLine(after, id), "visible=1 enabled=1")) << id;
  EXPECT_TRUE(Has(ControlLine(after, "2028"), "\"**********\"")) << "the password is shown masked";
  ExpectGolden("04-Authentication___Department_Setting.png", "auth_department_dialog.png",
               "driver/dproc/tests/golden");
}

TEST_F(TavlinAuthUiTest, ServerDialogListsTheDevicesServersMarked) {
  TavlinResult r = Auth("ui A --dialog 2178 --script " + Script("choose 2180 \"Server 3\"\nok\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  // The record's server 1 is the device's "Main" (drawn with its star);
  // server 2, reported without a name, is left out, so Server 3 follows.
  const std::vector<std::string> listing = Listing("01-Authentication_Server_Setting");
  EXPECT_TRUE(Has(ControlLine(listing, "2180"), "\"Main\"")) << ControlLine(listing, "2180");
  EXPECT_TRUE(Has(ControlLine(listing, "2180"), "selection=0"));
  EXPECT_TRUE(Has(ControlLine(Listing("02-Authentication_Server_Setting"), "2180"), "\"Server 3\"") &&
              Has(ControlLine(Listing("02-Authentication_Server_Setting"), "2180"), "selection=1"));
  for (const char *id : {"2182", "2184", "2186"})
    EXPECT_TRUE(Has(ControlLine(listing, id), "visible=0")) << id << ": the model has no such fields";
  ExpectGolden("01-Authentication_Server_Setting.png", "auth_server_dialog.png", "driver/dproc/tests/golden");
}

// The middle server's dialog over the description cached for printer P: a
// required text, a number, a yes/no pair, a date with time and zone and a
// 12-item list. The edits keep no more than their limits.
TEST_F(TavlinUiTest, TheMiddleServerDialogShowsTheCachedDescription) {
  auto setting = std::make_unique<MiddleServerSetting>();
  memset(setting.get(), 0, sizeof(MiddleServerSetting));
  snprintf(setting->szName, sizeof setting->szName, "%s", "Relay");
  snprintf(setting->szTrailing, sizeof setting->szTrailing, "%s", "Values");
  auto add = [&](uint8_t kind, const char *key, const char *label, uint8_t requirement) -> MiddleServerControl & {
    MiddleServerControl &c = setting->Controls[setting->nCount++];
    c.byNumber = uint8_t(setting->nCount);
    c.byKind = kind;
    snprintf(c.szKey, sizeof c.szKey, "%s", key);
    snprintf(c.szLabel, sizeof c.szLabel, "%s", label);
    c.byDisplayMode = 1;
    c.byRequirement = requirement;
    return c;
  };
  snprintf(add(MS_KIND_TEXT, "Project", "Project", 3).szText, 256, "%s", "P-100");
  MiddleServerControl &copies = add(MS_KIND_NUMBER, "Copies", "Copies", 1);
  copies.nDefault = 2, copies.nMinimum = 1, copies.nMaximum = 999;
  MiddleServerControl &color = add(MS_KIND_YES_NO, "Color", "Colour", 1);
  snprintf(color.szFirstLabel, 32, "%s", "Yes");
  snprintf(color.szSecondLabel, 32, "%s", "No");
  color.byYesNoDefault = 1;
  MiddleServerControl &date = add(MS_KIND_DATE, "Due", "Due", 1);
  date.bySubKind = 4;
  date.nYear = 2026;
  const char *dateFields[4] = {"12", "15", "9", "30"};
  for (int i = 0; i < 4; ++i) snprintf(date.szDate[i], 8, "%s", dateFields[i]);
  snprintf(date.szZoneHours, 8, "%s", "9");
  snprintf(date.szZoneMinutes, 8, "%s", "0");
  MiddleServerControl &list = add(MS_KIND_LIST, "Dept", "Department", 3);
  list.byItemCount = 12;
  for (int i = 0; i < 12; ++i) {
    snprintf(list.Items[i].szKey, 32, "D%02d", i);
    snprintf(list.Items[i].szText, 128, "Department %d", i);
  }
  snprintf(list.szListDefault, 32, "%s", "D03");
  // The cache is enciphered with the printer's key, as the driver reads it.
  XdtFile *pFile = OpenShippedXdt();
  ASSERT_NE(pFile, nullptr);
  Crypt_ReadEncryptionSettings(pFile);
  Xdt_Close(pFile);
  ASSERT_TRUE(Crypt_SetKeyFile(WinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
  HANDLE hPrinter = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &hPrinter, nullptr));
  EXPECT_EQ(Auth_SaveControlInfo(hPrinter, 7, setting.get()), ERROR_SUCCESS);
  ClosePrinter(hPrinter);

  TavlinResult r = Run("ui P --dialog middle-server --script " +
                       Script("click 999\nsnap recorded\ntype 1500 \"" + std::string(70, 'x') + "\"\ntype 2000 \"123456789012345\"\n"
                              "type 3000 \"202712\"\nsnap typed\ncancel\n") +
                       " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
  ASSERT_EQ(Pictures(), (std::vector<std::string>{"01-Relay_Server_Authentication.png", "02-recorded.png",
                                                  "03-typed.png", "04-Relay_Server_Authentication.png"}));
  // A new printer's user is the public one: the box is checked, the fields
  // wait for it to be cleared.
  const std::vector<std::string> opened = ReadLines(Out() + "/01-Relay_Server_Authentication.txt");
  EXPECT_TRUE(Has(ControlLine(opened, "999"), "visible=1 enabled=1 checked=1")) << ControlLine(opened, "999");
  for (const char *id : {"1500", "2000", "2500", "3000", "3500"})
    EXPECT_TRUE(Has(ControlLine(opened, id), "visible=1 enabled=0")) << id << ": " << ControlLine(opened, id);
  const std::vector<std::string> shown = ReadLines(Out() + "/02-recorded.txt");
  struct Line {
    const char *id, *holds;
  } lines[] = {
      {"999", "checked=0"},
      {"1000", "\"Project *\""}, {"1500", "\"P-100\""}, {"1001", "\"Copies\""}, {"2000", "\"2\""},
      {"1002", "\"Colour\""}, {"2500", "\"Yes\""}, {"2500", "checked=1"}, {"2501", "\"No\""}, {"2501", "checked=0"},
      {"1003", "\"Due\""}, {"3000", "\"2026\""}, {"3001", "\"12\""}, {"3002", "\"15\""},
      {"1004", "\"Department *\""}, {"3500", "\"Department 3\""}, {"3500", "selection=3"},
      {"1", "visible=1 enabled=1"}, {"2", "visible=1 enabled=1"},
  };
  for (const Line &l : lines) EXPECT_TRUE(Has(ControlLine(shown, l.id), l.holds)) << l.id << ": " << ControlLine(shown, l.id);
  for (const char *id : {"999", "1500", "2000", "2500", "2501", "3000", "3001", "3002", "3003", "3004", "3005", "3006",
                         "3500"})
    EXPECT_TRUE(Has(ControlLine(shown, id), "visible=1 enabled=1")) << id << ": " << ControlLine(shown, id);
  for (const char *id : {"1005", "1505", "2005", "3007", "3501", "4500", "5000"}) EXPECT_EQ(ControlLine(shown, id), "") << id;
  // The limits (typed before the defaults): 64 characters of text, 11 of a
  // number, 4 of a year.
  const std::vector<std::string> typed = ReadLines(Out() + "/03-typed.txt");
  EXPECT_TRUE(Has(ControlLine(typed, "1500"), "\"" + std::string(59, 'x') + "P-100\"")) << ControlLine(typed, "1500");
  EXPECT_TRUE(Has(ControlLine(typed, "2000"), "\"12345678902\"")) << ControlLine(typed, "2000");
  EXPECT_TRUE(Has(ControlLine(typed, "3000"), "\"2026\"")) << ControlLine(typed, "3000");
  if (HasFailure()) for (const std::string &l : shown) printf("%s\n", l.c_str());
  ExpectGolden("02-recorded.png", "middle_server_dialog.png", "driver/dproc/tests/golden");

  // OK over the defaults as the user's settings: the record holds the five
  // values, keys in the clear and values enciphered, for a recorded user.
  fs::remove_all(Out());
  r = Run("ui P --dialog middle-server --preferences --script " + Script("click 999\nok\n") + " -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  const TavlinResult devmode = Run("devmode P");
  EXPECT_EQ(OutValue(devmode, "nRecipientUserType"), "1");
  const std::string values = OutValue(devmode, "MiddleServer");
  auto hex = [](const std::string &text) {
    std::string h;
    char b[3];
    for (unsigned char ch : text) snprintf(b, sizeof b, "%02X", ch), h += b;
    return h;
  };
  ASSERT_GT(values.size(), 76u) << values;
  EXPECT_EQ(values.substr(72, 4), "0500") << "five values";
  for (const char *key : {"Project", "Copies", "Color", "Due", "Dept"})
    EXPECT_NE(values.find(hex(key)), std::string::npos) << key;
  EXPECT_EQ(values.find(hex("P-100")), std::string::npos) << "the project is enciphered";
}

}  // namespace

namespace {

// The stamp dialogs opened alone by template, each changed by a user and
// closed with OK: the listings show the choices, the pictures before OK are
// the goldens. The Date/Time/Page Edit dialog plays the example script,
// which opens the Date/Time Format dialog through "Date Edit...".
TEST_F(TavlinUiTest, TheStampDialogsOpenAloneAndTakeChanges) {
  struct Case {
    std::string dialog, script;  // the script's text (none: the example script)
    std::vector<std::string> pictures, goldens;
    std::vector<std::pair<std::string, std::string>> lines;  // control, what its line holds (last picture)
  } cases[] = {
      {"2055", "",
       {"03-Date_Time_Format.png", "04-Date_Time_Page_Edit.png"},
       {"stamp_date_time_format.png", "stamp_date_time_page.png"},
       {{"2059", "\"DD Mon YYYY h:mm AM\""}, {"2059", "enabled=1"}, {"2241", "\"70000\""}, {"2241", "enabled=1"},
        {"2237", "checked=1"}, {"2239", "checked=1"}, {"2064", "\"Black\""}}},
      {"183", "click 2109\nkey end\nkey backspace 8\ntype 2109 \"42\"\nclick 2167\nok\n",
       {"02-Distribution_Number.png"}, {"stamp_distribution_number.png"},
       {{"2169", "\"00000042\""}, {"2109", "\"42\""}, {"2167", "checked=1"}, {"2168", "checked=0"}}},
      {"193", "choose 1706 \"Watermark Style\"\nchoose 1039 \"Red\"\nclick 1714\nkey end\nkey backspace 4\n"
                     "type 1714 \"250\"\nok\n",
       {"02-Numbering.png"}, {"stamp_numbering.png"},
       {{"1706", "\"Watermark Style\""}, {"1039", "\"Red\""}, {"1714", "\"250\""}, {"1716", "\"(1 to 9999)\""},
        {"2342", "visible=0"}, {"2341", "visible=0"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog);
    fs::remove_all(Out());
    const std::string script =
        c.script.empty() ? std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/date_page.ui" : Script(c.script);
    TavlinResult r = Run("ui P --dialog " + c.dialog + " --script " + script + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
    const std::string last = c.pictures.back();
    const std::vector<std::string> lines = ReadLines(Out() + "/" + last.substr(0, last.size() - 4) + ".txt");
    for (const auto &[id, what] : c.lines) EXPECT_TRUE(Has(ControlLine(lines, id), what)) << id << " " << what;
    for (size_t i = 0; i < c.pictures.size(); ++i) ExpectGolden(c.pictures[i], c.goldens[i], "driver/dproc/tests/golden");
  }
}

// The basic Date/Time/Page Edit layout of a model whose dialog type is not 1:
// no format, colours or positions.
TEST_F(TavlinUiTest, TheBasicDateTimePageLayout) {
  const std::string program = MakeTavlinPackage(HomeDir() + "/package", TestBinDir(), BASIC_STAMP_MODEL_XDT);
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add B", program).exitCode, 0);
  TavlinResult r = RunTavlin(HomeDir(),
                             "ui B --dialog 191 --script " + Script("click 2237\nchoose 2238 \"First Page Only\"\nok\n") +
                                 " -o " + Out(),
                             program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
  const std::vector<std::string> lines = ReadLines(Out() + "/02-Date_Time_Page_Edit.txt");
  EXPECT_TRUE(Has(ControlLine(lines, "2238"), "\"First Page Only\""));
  EXPECT_TRUE(Has(ControlLine(lines, "2238"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(lines, "2240"), "enabled=0"));
  ExpectGolden("02-Date_Time_Page_Edit.png", "stamp_date_time_page_basic.png", "driver/dproc/tests/golden");
}

// Beside the TAVLIN_O double the Header / Footer Detail dialog lists the
// device's definitions: the first one's contents, cell by cell.
TEST_F(TavlinUiTest, TheHeaderFooterDialogShowsTheDevicesDefinitions) {
  // Without the double the definitions keep their own texts and the details
  // are unknown.
  ASSERT_EQ(Run("ui P --dialog 185 -o " + Out()).exitCode, 0);
  const std::vector<std::string> plain = ReadLines(Out() + "/01-Header___Footer_Detail.txt");
  EXPECT_TRUE(Has(ControlLine(plain, "2244"), "\"Definition 1\"")) << ControlLine(plain, "2244");
  EXPECT_TRUE(Has(ControlLine(plain, "2245"), "Unknown")) << ControlLine(plain, "2245");
  ExpectGolden("01-Header___Footer_Detail.png", "stamp_header_footer.png", "driver/dproc/tests/golden");
  fs::remove_all(Out());
  const std::string program = MakeTavlinPackage(HomeDir() + "/package", TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT");
  fs::copy_file(DoublePath("TAVLIN_O.DLL"), HomeDir() + "/package/TAVLIN_O.DLL");
  fs::copy_file(DoublePath("TAVLIN_O_STAMPS.FIXTURE"), HomeDir() + "/package/TAVLIN_O.FIXTURE");
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add H", program).exitCode, 0);
  TavlinResult r = RunTavlin(HomeDir(), "ui H --dialog 185 -o " + Out(), program);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_EQ(r.out, std::vector<std::string>{"result = 2"});
  const std::vector<std::string> lines = ReadLines(Out() + "/01-Header___Footer_Detail.txt");
  EXPECT_TRUE(Has(ControlLine(lines, "2245"),
                  "rows=\"Text|Confidential|Internal use;Date/Time|Mon DD, YYYY h:mm AM|Off;Serial Number|Off|On;"
                  "Job Number|Off|Off;User Name|Off|Off\""))
      << ControlLine(lines, "2245");
  EXPECT_TRUE(Has(ControlLine(lines, "2245"), "enabled=0"));
  ExpectGolden("01-Header___Footer_Detail.png", "stamp_header_footer_device.png", "driver/dproc/tests/golden");
}

// Beside the TAVLIN_O double the Stamp/Composition page asks the device as it
// becomes active: a device that numbers the pages itself raises the stop
// icon beside "PageNumber", and the header/footer list names the device's
// definitions; after the device's failure answer no stop icon shows.
TEST_F(TavlinUiTest, TheStampPageShowsWhatTheDeviceStampsItself) {
  const std::string program = MakeTavlinPackage(HomeDir() + "/package", TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT");
  fs::copy_file(DoublePath("TAVLIN_O.DLL"), HomeDir() + "/package/TAVLIN_O.DLL");
  std::ifstream in(DoublePath("TAVLIN_O_STAMPS.FIXTURE"));
  const std::string stamps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(stamps.empty());
  ASSERT_EQ(RunTavlin(HomeDir(), "printer add S", program).exitCode, 0);
  struct Case {
    const char *what, *extra;
    bool bIcons;
  } cases[] = {
      {"the page-number stamp on", "permanent = 4 624 u8 1\n", true},
      {"the device's failure answer", "result = DWSAGetDevicePermanentSetting 4 ReadFailed\n", false},
  };
  const std::string script = Script("tab \"Stamp/Composition\"\nsnap stamp\ncancel\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Out());
    std::ofstream(HomeDir() + "/package/TAVLIN_O.FIXTURE") << stamps << c.extra;
    TavlinResult r = RunTavlin(HomeDir(), "ui S --sheet document --script " + script + " -o " + Out(), program);
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    // The sheet's first page, the page as the tab shows it, then the snap.
    const std::vector<std::string> lines = ReadLines(Out() + "/03-stamp.txt");
    // A raised icon stands beside its control; a lowered one is out of sight.
    for (const char *id : {"2193", "2192"}) {
      const std::string line = ControlLine(lines, id);
      int left = 0, top = 0, right = 0, bottom = 0;
      ASSERT_EQ(sscanf(line.c_str() + line.find('('), "(%d,%d)-(%d,%d)", &left, &top, &right, &bottom), 4) << line;
      EXPECT_EQ(right > left, c.bIcons) << line;
    }
    EXPECT_EQ(Has(ControlLine(lines, "2116"), "Meeting"), c.bIcons) << ControlLine(lines, "2116");
    if (c.bIcons) ExpectGolden("03-stamp.png", "stamp_page_device_stamps.png", "driver/dproc/tests/golden");
  }
}

// The Copy Protect dialogs: the shipped model's frame (type 2: the composite
// page on template 192, no distribution or job number), a type-1 model's
// frame with the full composite page, the simple dialog of a type-3 model,
// and the two colour dialogs; each picture before OK against its golden.
TEST_F(TavlinUiTest, TheCopyProtectDialogs) {
  struct Case {
    std::string model;  // empty: the shipped description
    std::string dialog, script;
    std::vector<std::string> pictures, goldens;
    std::vector<std::pair<std::string, std::string>> lines;  // of the last picture
  } cases[] = {
      {"", "2124", "snap items\nchoose 2125 1\nchoose 2153 \"Back\"\nok\n",
       {"02-items.png", "03-Copy_Protect.png"}, {"copy_protect_items.png", "copy_protect_composite_192.png"},
       {{"2153", "\"Back\""}, {"2147", ""}}},
      {COPY_PROTECT_MODEL_XDT, "2124", "choose 2125 1\nclick 2148\nok\n",
       {"02-Copy_Protect.png"}, {"copy_protect_composite.png"},
       {{"2148", "checked=1"}, {"2161", "enabled=1"}, {"2151", "enabled=0"}, {"2155", "\"Pattern 1\""}}},
      {BASIC_STAMP_MODEL_XDT, "198", "choose 2155 \"Pattern 4\"\nok\n", {"02-Copy_Protect.png"},
       {"copy_protect_simple.png"}, {{"2155", "\"Pattern 4\""}, {"2129", "\"Invalid Copy\""}}},
      {"", "2090", "choose 2092 \"Cyan\"\nok\n", {"02-Copy_Guard_Color.png"}, {"copy_guard_color.png"},
       {{"2092", "\"Cyan\""}, {"2095", "\"0\""}}},
      {"", "2103", "choose 2105 \"Magenta\"\nok\n", {"02-Stamp_Color.png"}, {"stamp_color.png"},
       {{"2105", "\"Magenta\""}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog + " " + c.model);
    fs::remove_all(Out());
    std::string printer = "P", program;
    if (!c.model.empty()) {
      printer = c.dialog == "198" ? "B" : "C";
      program = MakeTavlinPackage(HomeDir() + "/package_" + printer, TestBinDir(), c.model);
      ASSERT_EQ(RunTavlin(HomeDir(), "printer add " + printer, program).exitCode, 0);
    }
    const std::string command = "ui " + printer + " --dialog " + c.dialog + " --script " + Script(c.script) + " -o " + Out();
    TavlinResult r = c.model.empty() ? Run(command) : RunTavlin(HomeDir(), command, program);
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
    const std::string last = c.pictures.back();
    const std::vector<std::string> lines = ReadLines(Out() + "/" + last.substr(0, last.size() - 4) + ".txt");
    for (const auto &[id, what] : c.lines) {
      if (what.empty())
        EXPECT_EQ(ControlLine(lines, id), "") << id << " is not on this template";
      else
        EXPECT_TRUE(Has(ControlLine(lines, id), what)) << id << " " << what << ": " << ControlLine(lines, id);
    }
    for (size_t i = 0; i < c.pictures.size(); ++i) ExpectGolden(c.pictures[i], c.goldens[i], "driver/dproc/tests/golden");
  }
}

}  // namespace

namespace {

// The Easy Set Option Setting dialog opened alone over a preset with the
// default mask (nothing restored): Select All checks every group, and
// Sharing too only for an administrator, whose box alone stays greyed for a
// user; Default clears them again.
TEST_F(TavlinUiTest, ThePresetOptionDialogSelectsAllAndSharingOnlyForTheAdministrator) {
  struct Case {
    const char *args, *golden;
    const char *sharing;  // Sharing too's state after Select All
  } cases[] = {
      {"", "preset_option_dialog.png", "enabled=1 checked=1"},
      {" --as-user", nullptr, "enabled=0 checked=0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove_all(Out());
    TavlinResult r = Run(std::string("ui P --dialog 170") + c.args + " --script " +
                         Script("click 1034\nsnap all\nclick 1032\nsnap default\nok\n") + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out, std::vector<std::string>{"result = 1"});
    const std::vector<std::string> first = ReadLines(Out() + "/01-Easy_Set_Option_Setting.txt");
    const std::vector<std::string> all = ReadLines(Out() + "/02-all.txt");
    const std::vector<std::string> cleared = ReadLines(Out() + "/03-default.txt");
    for (const char *id : {"1920", "1921", "1922", "1923", "1924", "1925"}) {
      EXPECT_TRUE(Has(ControlLine(first, id), "checked=0")) << id;
      EXPECT_TRUE(Has(ControlLine(all, id), "enabled=1 checked=1")) << id;
      EXPECT_TRUE(Has(ControlLine(cleared, id), "checked=0")) << id;
    }
    EXPECT_TRUE(Has(ControlLine(all, "1926"), c.sharing)) << ControlLine(all, "1926");
    EXPECT_TRUE(Has(ControlLine(cleared, "1926"), "checked=0"));
    EXPECT_TRUE(Has(ControlLine(first, "1928"), "visible=0"));
    EXPECT_TRUE(Has(ControlLine(first, "1919"), "\"Restore Items (The Items Below Can Be Selected)\""));
    if (c.golden) ExpectGolden("02-all.png", c.golden, "driver/dproc/tests/golden");
  }
}

// The Save Easy Set dialog opened alone: an administrator saves a shared
// preset by default, a user only a private one (Sharing greyed); the icon
// chooser offers every preset icon with the document icon (056) chosen. An
// empty name is refused by the name field's rule before the dialog's own
// check.
TEST_F(TavlinUiTest, TheSaveEasySetDialogOffersSharingToTheAdministratorOnly) {
  struct Case {
    const char *args, *golden, *sharing;
  } cases[] = {
      {"", "preset_save_dialog.png", "enabled=1 checked=1"},
      {" --as-user", nullptr, "enabled=0 checked=0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove_all(Out());
    TavlinResult r = Run(std::string("ui P --dialog 167") + c.args + " --script " + Script("click 1\ncancel\n") +
                         " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out.back(), "result = 2");
    const std::vector<std::string> first = ReadLines(Out() + "/01-Save_Easy_Set.txt");
    EXPECT_TRUE(Has(ControlLine(first, "1904"), c.sharing)) << ControlLine(first, "1904");
    EXPECT_TRUE(Has(ControlLine(first, "1902"), "enabled=1 checked=1"));
    EXPECT_TRUE(Has(ControlLine(first, "1903"), "selection=56")) << ControlLine(first, "1903");
    EXPECT_TRUE(Has(ControlLine(first, "1900"), "\"Name:\""));
    // The empty name: the field's rule answers, the dialog stays open.
    EXPECT_TRUE(fs::exists(Out() + "/02-Input_Error.txt"));
    EXPECT_TRUE(fs::exists(Out() + "/03-Save_Easy_Set.txt"));
    if (c.golden) ExpectGolden("01-Save_Easy_Set.png", c.golden, "driver/dproc/tests/golden");
  }
}

// The preset file dialog of an import opened alone: the name and comment
// fields below the file dialog's own, lined up with its file-type list and
// one under the other; the filter offers preset files first.
TEST_F(TavlinUiTest, ThePresetImportDialogCarriesNameAndComment) {
  TavlinResult r = Run("ui P --dialog 169 -o " + Out());
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::vector<std::string> lines = ReadLines(Out() + "/01-Import_Easy_Set.txt");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "window \"Import Easy Set\"");
  EXPECT_TRUE(Has(ControlLine(lines, "1136"), "\"Easy Set Files (*.VQS)\"")) << ControlLine(lines, "1136");
  const std::string name = ControlLine(lines, "1901"), comment = ControlLine(lines, "1906");
  EXPECT_TRUE(Has(name, "enabled=1")) << name;
  int l1 = 0, t1 = 0, r1 = 0, b1 = 0, l2 = 0, t2 = 0, r2 = 0, b2 = 0;
  ASSERT_EQ(sscanf(name.c_str() + name.find('('), "(%d,%d)-(%d,%d)", &l1, &t1, &r1, &b1), 4);
  ASSERT_EQ(sscanf(comment.c_str() + comment.find('('), "(%d,%d)-(%d,%d)", &l2, &t2, &r2, &b2), 4);
  EXPECT_EQ(l1, l2);
  EXPECT_EQ(r1, r2);
  EXPECT_LT(b1, t2);
  // No golden: the file dialog shows the folder the program runs in.
}

}  // namespace

namespace {

// The presets example as a new user plays it on the Basic page: a factory
// preset chosen (the settings follow), the copies changed (Untitled, Save
// enabled), a private preset saved with a comment, then in the Edit dialog
// with the settings list shown moved up, renamed, told to restore the copies
// and exported to a preset file; after OK the stores hold it and the order.
TEST_F(TavlinUiTest, ThePresetsExampleChoosesSavesEditsAndExportsAPreset) {
  const std::string exported = HomeDir() + "/drive_c/Windows/Temp/Three sets.VQS";
  // From the root folder, where the file dialog opens (its picture is then
  // the same wherever the tests run).
  TavlinResult r = RunTavlin(HomeDir(), "-C / '" TAVLIN_PATH "' ui P --sheet document --script '" +
                                            std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/presets.ui' -o " + Out(),
                             "/usr/bin/env");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0], "result = OK");
  // The settings the sheet hands back: the factory preset's, three copies,
  // and the renamed private preset as their preset.
  for (const char *member : {"nColorMode = 1", "nDuplex = 2", "bTonerSave = 1", "nCopies = 3", "nEasySetState = 2",
                             "szEasySetName = \"Three sets\""})
    EXPECT_NE(std::find(r.out.begin(), r.out.end(), member), r.out.end()) << member;
  // The first picture and listing whose name ends so.
  auto named = [&](const std::string &end) {
    for (const std::string &n : Files())
      if (n.size() > end.size() && n.compare(n.size() - end.size(), end.size(), end) == 0) return n;
    return std::string("missing-" + end);
  };
  auto listing = [&](const std::string &end) { return ReadLines(Out() + "/" + named(end)); };
  const std::vector<std::string> factory = listing("-factory.txt");
  EXPECT_TRUE(Has(ControlLine(factory, "1132"), "\"Eco Duplex\"")) << ControlLine(factory, "1132");
  EXPECT_TRUE(Has(ControlLine(factory, "1133"), "enabled=0"));
  const std::vector<std::string> untitled = listing("-untitled.txt");
  EXPECT_TRUE(Has(ControlLine(untitled, "1132"), "\"Untitled\"")) << ControlLine(untitled, "1132");
  EXPECT_TRUE(Has(ControlLine(untitled, "1133"), "enabled=1"));
  EXPECT_TRUE(Has(ControlLine(untitled, "1011"), "\"3\"")) << ControlLine(untitled, "1011");
  const std::vector<std::string> save = listing("-save.txt");
  EXPECT_TRUE(Has(ControlLine(save, "1901"), "\"Three copies\"")) << ControlLine(save, "1901");
  EXPECT_TRUE(Has(ControlLine(save, "1904"), "checked=0")) << ControlLine(save, "1904");
  EXPECT_TRUE(Has(ControlLine(listing("-saved.txt"), "1132"), "\"Three copies\""));
  EXPECT_TRUE(Has(ControlLine(listing("-saved.txt"), "1133"), "enabled=0"));
  const std::vector<std::string> edit = listing("-edit.txt");
  EXPECT_TRUE(Has(ControlLine(edit, "1907"), "selection=2")) << ControlLine(edit, "1907");
  EXPECT_TRUE(Has(ControlLine(edit, "1918"), "\"Remaining: 46\"")) << ControlLine(edit, "1918");
  EXPECT_TRUE(Has(ControlLine(edit, "1904"), "checked=0"));
  EXPECT_TRUE(Has(ControlLine(edit, "1916"), "visible=1"));
  EXPECT_TRUE(Has(ControlLine(edit, "1916"), "rows=")) << ControlLine(edit, "1916");
  const std::vector<std::string> options = listing("-options.txt");
  EXPECT_TRUE(Has(ControlLine(options, "1921"), "checked=1"));
  for (const char *off : {"1920", "1922", "1923", "1924", "1925"}) EXPECT_TRUE(Has(ControlLine(options, off), "checked=0")) << off;
  const std::vector<std::string> file = listing("-Export_Easy_Set.txt");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file[0], "window \"Export Easy Set\"");
  EXPECT_TRUE(Has(ControlLine(file, "1901"), "\"Three sets\"")) << ControlLine(file, "1901");
  EXPECT_TRUE(Has(ControlLine(file, "1906"), "\"Three copies, grayscale, two-sided.\"")) << ControlLine(file, "1906");
  EXPECT_TRUE(Has(ControlLine(listing("-exported.txt"), "1907"), "selection=2"));
  // The page before the sheet's OK: the renamed preset is the current one.
  std::string last;
  for (const std::string &n : Files())
    if (n.size() > 10 && n.compare(n.size() - 10, 10, "-Basic.txt") == 0) last = n;
  EXPECT_TRUE(Has(ControlLine(ReadLines(Out() + "/" + last), "1132"), "\"Three sets\"")) << last;
  ExpectGolden(named("-factory.png"), "preset_page_list.png", "driver/dproc/tests/golden");
  ExpectGolden(named("-save.png"), "preset_save_dialog_filled.png", "driver/dproc/tests/golden");
  ExpectGolden(named("-edit.png"), "preset_edit_dialog.png", "driver/dproc/tests/golden");
  ExpectGolden(named("-options.png"), "preset_option_dialog_copies.png", "driver/dproc/tests/golden");
  ExpectGolden(named("-Export_Easy_Set.png"), "preset_export_dialog.png", "driver/dproc/tests/golden");
  // The exported file: the preset's settings under its name and comment.
  std::ifstream in(exported, std::ios::binary);
  ASSERT_TRUE(in.good()) << exported;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("name=\"Three sets\""), std::string::npos);
  EXPECT_NE(text.find("nDuplex="), std::string::npos);
  // The stores: the private preset restoring the copies, and the order.
  r = Run("stores P");
  ASSERT_EQ(r.exitCode, 0);
  auto line = [&](const std::string &start) {
    for (const std::string &l : r.out)
      if (l.rfind(start, 0) == 0) return l;
    return std::string();
  };
  EXPECT_EQ(line("private presets = "), "private presets = 1");
  const std::string preset = line("private preset 1: ");
  EXPECT_TRUE(Has(preset, "name \"Three sets\" comment \"Three copies, grayscale, two-sided.\"")) << preset;
  EXPECT_TRUE(Has(preset, "fixed 0 icon 56 shown 1 mask 0001000000000000")) << preset;
  EXPECT_EQ(line("preset order = "), "preset order = 4");
  EXPECT_EQ(line("preset order 3: "), "preset order 3: private \"Three sets\"");
}

}  // namespace

namespace {

// The user's default that Printing Preferences' OK stored (empty when none),
// every byte.
std::vector<BYTE> UserDefaultDevmode(const char16_t *printer) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) return {};
  DWORD cb = 0;
  GetPrinterW(h, 9, nullptr, 0, &cb);
  std::vector<BYTE> info(cb ? cb : 1), dm;
  if (cb && GetPrinterW(h, 9, info.data(), cb, &cb)) {
    const DEVMODEW *p = reinterpret_cast<const PRINTER_INFO_9W *>(info.data())->pDevMode;
    if (p) dm.assign(reinterpret_cast<const BYTE *>(p), reinterpret_cast<const BYTE *>(p) + p->dmSize + p->dmDriverExtra);
  }
  ClosePrinter(h);
  return dm;
}

// A new printer's first settings are its current preset's, "Standard": OK
// on the untouched sheet hands them back member for member and keeps them
// byte for byte (the preset is shown as current, not applied again); a look
// at the Stamp/Composition page, or another preset chosen and then
// "Standard" again, gives the same bytes back.
TEST_F(TavlinUiTest, TheFirstSettingsAreTheStandardPresetsAndAnUntouchedOkKeepsThemByteForByte) {
  const std::vector<std::string> before = Run("devmode P").out;
  EXPECT_NE(std::find(before.begin(), before.end(), "nEasySetState = 1"), before.end());
  EXPECT_NE(std::find(before.begin(), before.end(), "szEasySetName = \"Standard\""), before.end());
  struct Case {
    const char *script;
  } cases[] = {
      {"snap shown\nok\n"},
      {"snap shown\nok\n"},
      {"tab \"Stamp/Composition\"\ntab \"Basic\"\nsnap shown\nok\n"},
      {"choose 1132 \"Eco Duplex\"\nchoose 1132 \"Standard\"\nsnap shown\nok\n"},
  };
  std::vector<BYTE> first;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(Out());
    TavlinResult r = Run("ui P --preferences --script " + Script(c.script) + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out[0], "result = OK");
    EXPECT_EQ(std::vector<std::string>(r.out.begin() + 1, r.out.end()), before);
    std::string listing;
    for (const std::string &n : Files())
      if (n.find("-shown.txt") != std::string::npos) listing = n;
    const std::vector<std::string> lines = ReadLines(Out() + "/" + listing);
    EXPECT_TRUE(Has(ControlLine(lines, "1132"), "\"Standard\"")) << ControlLine(lines, "1132");
    EXPECT_TRUE(Has(ControlLine(lines, "1133"), "enabled=0")) << ControlLine(lines, "1133");
    const std::vector<BYTE> kept = UserDefaultDevmode(u"P");
    ASSERT_GE(kept.size(), sizeof(DriverDevMode));
    if (first.empty()) {
      first = kept;
      continue;
    }
    ASSERT_EQ(kept.size(), first.size());
    size_t at = 0;
    while (at < kept.size() && kept[at] == first[at]) ++at;
    EXPECT_EQ(at, kept.size()) << "the first difference is at byte " << at << " (the settings record starts at "
                               << offsetof(DriverDevMode, OemDev) << ")";
  }
}

// A watermark added in the Watermark Setting dialog of the Stamp/Composition
// page reaches the watermark store with the sheet's OK, not with its Cancel.
TEST_F(TavlinUiTest, AWatermarkAddedOnTheSheetIsStoredByItsOkNotByItsCancel) {
  const std::string add = "tab \"Stamp/Composition\"\nclick 1208\nclick 1255\nclick 1602\ntype 1677 \"DRAFT 2\"\n"
                          "type 1678 \"Draft copy\"\nok\n";
  struct Case {
    const char *end, *result;
    bool stored;
  } cases[] = {{"cancel\n", "result = Cancel", false}, {"ok\n", "result = OK", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.end);
    fs::remove_all(Out());
    TavlinResult r = Run("ui P --sheet document --script " + Script(add + c.end) + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out[0], c.result);
    r = Run("stores P");
    ASSERT_EQ(r.exitCode, 0);
    const bool stored = std::any_of(r.out.begin(), r.out.end(), [](const std::string &l) {
      return l.find("title \"DRAFT 2\" text \"Draft copy\"") != std::string::npos;
    });
    EXPECT_EQ(stored, c.stored);
  }
}

}  // namespace

namespace {

// The settings each example script leaves on a printer (kept as the user's
// preferences, or by the printer sheet) export and import again: nothing a
// page sets is refused as outside what the printer takes.
TEST_F(TavlinUiTest, WhatEveryPageSetsExportsAndImportsAgain) {
  const std::string examples = std::string(TAVLIN_SOURCE_DIR) + "/examples/ui/";
  const std::pair<const char *, const char *> runs[] = {
      {"--preferences", "basics.ui"},       {"--preferences", "paper_dialogs.ui"},
      {"--preferences", "layout.ui"},       {"--preferences", "style.ui"},
      {"--preferences", "finishing.ui"},    {"--preferences", "quality.ui"},
      {"--preferences", "color.ui"},        {"--preferences", "stamp.ui"},
      {"--preferences", "presets.ui"},      {"--preferences --dialog 2055", "date_page.ui"},
      {"--preferences --dialog 111", "watermark.ui"}, {"--sheet printer", "custom_paper.ui"},
  };
  ASSERT_EQ(Run("printer add B").exitCode, 0);
  int n = 0;
  for (const auto &[options, script] : runs) {
    SCOPED_TRACE(script);
    const std::string printer = "S" + std::to_string(++n), file = HomeDir() + "/" + printer + ".set";
    ASSERT_EQ(Run("printer add " + printer).exitCode, 0);
    fs::remove_all(Out());
    TavlinResult r = Run("ui " + printer + " " + options + " --script " + examples + script + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    r = Run("settings export " + printer + " '" + file + "'");
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    r = Run("settings import B '" + file + "'");
    EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  }
  // The custom papers went along with the last file.
  const TavlinResult caps = Run("caps B");
  EXPECT_TRUE(std::any_of(caps.out.begin(), caps.out.end(),
                          [](const std::string &l) { return l.find("Banner 1") != std::string::npos; }));
}

// Choices made on the pages and in their dialogs at the ends of their
// lists, radio groups and edits are kept as the export writes them and
// import again. A poster with its paste border has the Layout page write 2
// into the border member the rendering core reads; margins and shifts typed
// at the ends of their millimetre ranges are kept in inches rounded beyond
// the inch ranges the dialogs show.
TEST_F(TavlinUiTest, ChoicesAtTheEndsOfThePagesExportAndImportAgain) {
  // An edit's text replaced by the one given.
  auto typed = [](const std::string &id, const std::string &text) {
    return "click " + id + "\nkey end\nkey backspace 8\ntype " + id + " \"" + text + "\"\n";
  };
  const struct {
    const char *options;
    std::string script;
    std::vector<std::string> lines;  // of the export
  } runs[] = {
      {"--preferences", "tab \"Layout\"\nclick 1779\nchoose 1025 7\nclick 1124\nclick 1580\nok\nok\n",
       {"nNup=9", "nPosterMarginLine=1", "bNupBorder=2"}},
      {"--preferences",
       "tab \"Layout\"\nchoose 1286 1\nchoose 1046 3\nclick 1288\nclick 1052\nclick 1240\nclick 1243\nclick 1423\n" +
           typed("1362", "50") + typed("1365", "50") + "ok\nclick 1291\nclick 1212\nclick 1240\n" +
           typed("1258", "-50.0") + typed("1269", "50.0") + typed("1265", "-50.0") + typed("1363", "50.0") + "ok\nok\n",
       {"nBinding=17", "nBindingMode=1", "nBindingUp=50", "nBindingDown_Inch=197", "nFrontImgShiftX=-500",
        "nFrontImgShiftX_Inch=-196", "nBackImgShiftY=500", "nBackImgShiftY_Inch=197"}},
      {"--preferences",
       "tab \"Layout\"\nclick 1779\nchoose 1025 4\nclick 1124\nchoose 1405 3\nclick 1837\nchoose 1578 1\nok\n"
       "click 1204\nclick 1894\nok\nok\n",
       {"nNup=5", "nPageLayout=7", "bPageBorder=2", "nPrintPosition=2"}},
      {"--preferences", "tab \"Layout\"\nchoose 1286 2\nclick 1128\nchoose 1590 1\nclick 1406\nok\nok\n",
       {"nDuplex=3", "nBookletOrder=2", "bBookletBorder=1"}},
      {"--preferences",
       "tab \"Basic\"\nchoose 1138 4\ntab \"Finishing\"\nchoose 1144 1\ntab \"Cover Page\"\nclick 1148\n"
       "choose 1305 1\nclick 1150\nchoose 1314 1\nclick 1149\nchoose 1317 2\nok\n",
       {"nOutputMethod=4", "nOutputMode=2", "nFrontCoverMode=5", "nBackCoverMode=5", "CoverPrinter.nSeparatorMode=3"}},
      {"--preferences",
       "tab \"Stamp/Composition\"\nclick 1164\nclick 1166\nchoose 2129 7\nchoose 2142 2\nchoose 2144 2\ntab 2\n"
       "choose 2151 1\nchoose 2153 1\nchoose 2157 2\nclick 2158\nspin 2096 down 1\nspin 2102 up 2\nok\nok\n"
       "click 2113\nclick 2114\nclick 2115\nchoose 2238 1\nchoose 2064 6\nchoose 2066 8\nchoose 1051 1\n"
       "choose 2080 6\nchoose 2082 8\nclick 2060\nchoose 2085 4\nclick 2086\nchoose 2087 1\nok\nok\n"
       "click 1202\nchoose 2116 19\nclick 1162\nchoose 2253 1\nchoose 2255 6\nclick 2251\nclick 2167\nok\nok\nok\n",
       {"nHFE_DevSetting=20", "bHFE_Digit=0", "nHFE_PagetoPrint=1", "nHFE_TextColor=7", "nFixedStamp=8",
        "nPattern=1", "nPatternSize=3", "nAngle=2", "nCPE_CP_Placement=1", "nCPE_CP_Color=7", "nCPE_CP_Density=-1",
        "nCPE_CP_Contrast=2", "DateTimePageNo.nDT_PagetoPrint=2", "DateTimePageNo.nDT_Color=7",
        "DateTimePageNo.nDT_Position=9", "DateTimePageNo.nPN_PrintCover=2", "DateTimePageNo.nPN_PrintNumColor=7",
        "DateTimePageNo.nPN_PrintNumPos=9", "DPE_DateTime.wDateFormat=2", "DPE_DateTime.wTimeFormat=2"}},
      {"--preferences --dialog 111",
       "click 1602\ntype 1677 \"EDGE\"\ntype 1678 \"Edge mark\"\nchoose 1352 3\nchoose 1692 2\n" +
           typed("1344", "-180") + typed("1443", "-100") + typed("1447", "100") + "ok\n",
       {"WmkInfo.nStyle=4", "WmkInfo.wFrame=3", "WmkInfo.nAngle=-180", "WmkInfo.ptWmkPos.x=-100", "WMInfo7.nStyle=4",
        "WMInfo7.wFrame=3", "WMInfo7.nAngle=-180", "WMInfo7.ptWmkPos.y=100"}},
      {"--preferences",
       "tab \"Quality\"\nclick 1061\nchoose 1013 1\nchoose 1307 0\nchoose 1300 0\nchoose 1028 \"Custom\"\n"
       "click 1007\nchoose 1354 2\nchoose 1335 2\nchoose 1332 2\nchoose 1353 2\nchoose 1334 2\nchoose 1330 2\n"
       "click 1475\nok\nclick 1295\n" + typed("1453", "-100") + typed("1459", "100") +
           "ok\nclick 1301\nchoose 1491 1\nclick 1492\nok\nok\n",
       {"nColorMode=1", "nColorMatch=8", "nMonoBrightness=-100", "nMonoContrast=100", "byResolution=1",
        "nColorPattern=0", "nCompressMode=3", "ColorImage.nColorChg=2", "ColorChar.nScreen=2",
        "ColorGraphics.nMkBlack=2", "nColorGraphics=0", "nTTFont=1", "nFontDownLoad=2"}},
      {"--preferences", "tab \"Quality\"\nchoose 1028 \"ICM\"\nclick 1007\nclick 1360\nok\nok\n",
       {"nColorMatch=7", "ColorICM.nIntent=3"}},
      {"--sheet printer",
       "tab \"Configure\"\nchoose 1081 2\nclick 1858\nclick 1851\nclick 1855\ntype 1857 \"192.0.2.7\"\nok\n"
       "tab \"Settings\"\nclick 1106\nclick 1238\nok\n",
       {"Option1=2", "AutoAcquisition=1", "CustomAcquisition=2", "DisplayConstMsg=1", "UseServerForm=1"}},
  };
  ASSERT_EQ(Run("printer add B").exitCode, 0);
  int n = 0;
  for (const auto &run : runs) {
    const std::string printer = "C" + std::to_string(++n), file = HomeDir() + "/" + printer + ".set";
    SCOPED_TRACE(printer);
    ASSERT_EQ(Run("printer add " + printer).exitCode, 0);
    fs::remove_all(Out());
    TavlinResult r = Run("ui " + printer + " " + run.options + " --script " + Script(run.script) + " -o " + Out());
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    r = Run("settings export " + printer + " '" + file + "'");
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    std::ifstream in(file, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    for (const std::string &line : run.lines)
      EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << line;
    r = Run("settings import B '" + file + "'");
    EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  }
}

}  // namespace
