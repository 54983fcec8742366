// tavlin preview: the paper view of a printer's settings with members
// changed on the command line, drawn as a page shows it. A table of cases
// keeps each picture and its drawing listing in golden/preview/
// (TAVLIN_UPDATE_GOLDEN=1 writes them anew); each case also names the
// pictures it must draw, which do not depend on fonts. Bad arguments give
// one line and write nothing.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <win/winuser.h>

#include <standin/control.h>
#include <win/winspool.h>

#include "devdmode.h"
#include "device_model.h"
#include "device_options.h"
#include "golden_picture.h"
#include "private_devmode.h"
#include "xdt_reader.h"
#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TavlinPreviewTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    ASSERT_EQ(RunTavlin(HomeDir(), "printer add P").exitCode, 0);
  }
  TavlinResult Run(const std::string &args, const std::string &program = TAVLIN_PATH) {
    return RunTavlin(HomeDir(), args, program);
  }
  // A copy of the package with its printer N, whose device-dependent
  // library TAVLIN_D.DLL went missing after the add (an add loads it).
  std::string NoDeviceLibraryPackage() {
    const std::string package = HomeDir() + "/nodevice";
    if (fs::exists(package)) return package + "/tavlin";
    const std::string program = MakeTavlinPackage(package, TestBinDir(), TestBinDir() + "/TAVLIN_D.XDT");
    EXPECT_EQ(Run("printer add N", program).exitCode, 0);
    fs::remove(package + "/TAVLIN_D.DLL");
    return program;
  }
  // A copy of the package whose model binds on any of the sheet's edges
  // (printer-class binding positions); the deliverables are linked.
  std::string BindingEdgePackage() {
    const std::string package = HomeDir() + "/package";
    if (fs::exists(package)) return package + "/tavlin";
    const std::string program = MakeTavlinPackage(package, TestBinDir(), BINDING_EDGE_MODEL_XDT);
    EXPECT_EQ(Run("printer add E", program).exitCode, 0);
    return program;
  }
};

enum PreviewPackage { kShipped = 0, kBindingEdge = 1, kNoDeviceLibrary = 2 };

struct PreviewCase {
  const char *name;
  int package;  // PreviewPackage
  const char *members;                 // --oemdev arguments; view=NAME picks a view other than the paper view
  std::vector<std::string> mustDraw;   // lines the listing must hold, by their start
  std::vector<std::string> mustNotDraw;
};

std::string Members(const char *members) {
  std::string args, word;
  for (const char *p = members;; ++p) {
    if (*p == ' ' || !*p) {
      if (word.rfind("view=", 0) == 0) args += " --view " + word.substr(5);
      else if (word.rfind("tray=", 0) == 0) args += " --tray " + word.substr(5);
      else if (word.rfind("bin=", 0) == 0) args += " --bin " + word.substr(4);
      else if (!word.empty()) args += " --oemdev " + word;
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return args;
}

// Every member the cases leave alone is the printer's default (A4, 1-up,
// automatic binding, no finishing).
const PreviewCase kCases[] = {
    // Portrait 2-up: the landscape sheet, halves numbered 1, 2; layout 1 turns them.
    {"portrait_2up", false, "nPaperSize=9 nOrientation=1 bNup=1 nNup=1 nPageLayout=0",
     {"masked 215 mask 216", "masked 307 mask 308 at ", "masked 309 mask 310 at "}, {}},
    {"portrait_2up_layout1", false, "nPaperSize=9 nOrientation=1 bNup=1 nNup=1 nPageLayout=1",
     {"masked 215 mask 216", "masked 309 mask 310 at ", "masked 307 mask 308 at "}, {}},
    // 4-up outside the layouts 4 to 7: sheet and content, no numbers.
    {"4up_no_numbers", false, "nPaperSize=9 nOrientation=1 bNup=1 nNup=2 nPageLayout=1",
     {"masked 213 mask 214", "picture 222 SRCCOPY"}, {"masked 307", "masked 309"}},
    // A landscape poster with cut lines: sheet 532, the frame undrawn, badge 1.
    {"poster_landscape_cut_lines", false, "nPaperSize=9 nOrientation=2 bNup=1 nNup=8 nPosterMarginLine=1",
     {"masked 532 mask 531", "picture 219 SRCAND", "masked 307 mask 308"}, {"picture 295"}},
    // Manual zoom at the fit value uses column 1, one percent above column 2.
    {"zoom_at_fit", false, "nPaperSize=9 nOrientation=1 bScaleAuto=0 nScale=100", {"picture 217 SRCCOPY"}, {}},
    {"zoom_above_fit", false, "nPaperSize=9 nOrientation=1 bScaleAuto=0 nScale=101", {"picture 246 SRCCOPY"}, {}},
    // A watermark at -45 degrees: escapement 3150 (in the background's
    // lighter colour).
    {"watermark_minus_45", false, "nPaperSize=9 bWmk=1 WmkInfo.nAngle=-45 WmkInfo.crColor=255 WmkInfo.bBkGrnd=1",
     {"font \"Times New Roman\" height -13 weight 400 escapement 3150", "text \"********\""}, {}},
    // Output paper 357 repeats the first caption line.
    {"output_same_as_paper", false, "nPaperSize=11 nOutPaperSize=357", {"text \"A5\" at 4,4", "text \"A5\" at 4,"}, {}},
    // Combination mode 0, 4-up on a landscape sheet, layout 5: 1, 3, 2, 4 and 5, 7, 6, 8.
    {"combination_4up_layout5", false,
     "nPaperSize=9 nOrientation=1 bNup=1 nNup=2 bLayout=1 nLayoutMode=0 nPageLayout=5",
     {"masked 215 mask 216", "masked 307 ", "masked 311 ", "masked 309 ", "masked 313 ", "masked 315 ",
      "masked 319 ", "masked 317 ", "masked 491 "},
     {}},
    // Mode 2, 2-up, layout 2: upside-down 2, 1 at the top, then 1, 2.
    {"combination_2up_turned", false,
     "nPaperSize=9 nOrientation=2 bNup=1 nNup=1 bLayout=1 nLayoutMode=2 nPageLayout=2",
     {"masked 511 ", "masked 509 ", "masked 307 ", "masked 309 "}, {}},
    // Mode 0, 16-up on a portrait sheet, layout 4: the bottom half shows 17, 20, 29, 32.
    {"combination_16up", false, "nPaperSize=9 nOrientation=2 bNup=1 nNup=5 bLayout=1 nLayoutMode=0 nPageLayout=4",
     {"masked 213 mask 214", "masked 499 ", "masked 503 ", "masked 505 ", "masked 507 "}, {}},
    // A booklet 4-up with layout 7: 3, 1, 4, 2 twice.
    {"booklet_4up_layout7", false, "nPaperSize=9 nOrientation=1 nDuplex=3 bNup=1 nNup=2 nPageLayout=7",
     {"masked 311 ", "masked 307 ", "masked 313 ", "masked 309 "}, {}},
    // A booklet 2-up with layout 5 falls back to the plain 1, 2.
    {"booklet_2up_layout5", false, "nPaperSize=9 nOrientation=1 nDuplex=3 bNup=1 nNup=1 nPageLayout=5",
     {"masked 213 mask 214", "masked 307 ", "masked 309 "}, {}},
    // Staple mode 2 with automatic binding: 9998 at Pi's top-left corner.
    {"staple_auto_binding", false, "nPaperSize=9 nOrientation=1 nBinding=14 bStaple=1 nStapleMode=2",
     {"masked 9998 mask 9999"}, {}},
    // The same with punch 7: 10014.
    {"punch_auto_binding", false, "nPaperSize=9 nOrientation=1 nBinding=14 bPunch=1 nPunchNum=7",
     {"masked 10014 mask 10015"}, {}},
    // Printer-class binding 3, thick: 435 at the bottom left.
    {"binding_edge_3_thick", true, "nPaperSize=9 nOrientation=1 nBinding=3 bBinding=1", {"masked 435 mask 436"}, {}},
    // A booklet with staple and fold, order 4, on a BookletPrint model: icon 11060.
    {"booklet_staple_fold_order4", false,
     "nPaperSize=9 nOrientation=2 nDuplex=3 bStaple=1 bFolding=1 nBookletOrder=4",
     {"masked 11060 mask 11061 at 5,", "masked 11064 mask 11065"}, {}},
    // The quality view of two-colour printing with colour matching 6: the
    // picture of index 1, the badge 17 pixels below the default
    // (102 - 67 + 17); with another matching 3 below.
    {"quality_two_colour_match6", false, "view=quality nColorMode=2 nColorMatch=6 nSelectTwoColors=0",
     {"dib 374 SRCAND", "dib 373 SRCINVERT", "masked 9956 mask 9957 at 15,52 "}, {}},
    {"quality_two_colour_default", false, "view=quality nColorMode=2 nColorMatch=0 nSelectTwoColors=1",
     {"dib 369 SRCINVERT", "masked 9964 mask 9965 at 15,38 "}, {}},
    {"quality_mono", false, "view=quality nColorMode=1 nColorMatch=9", {"dib 1084 SRCINVERT"}, {"masked 99"}},
    // The icon panel with output method 3: 803, then 811 over it in the same cell.
    {"panel_output_method_3", false, "view=panel nOutputMethod=3",
     {"masked 803 mask 804 at 3,3 ", "masked 811 mask 812 at 3,3 ", "cell 0,0 tips 1"}, {}},
    // A watermark on the model with overlays: 11118.
    {"panel_watermark", false, "view=panel bWmk=1 WmkInfo.bBkGrnd=1", {"masked 11118 mask 11119"}, {}},
    // Without the device-dependent library the printer view draws nothing,
    // not even its frame.
    {"printer_without_device_library", kNoDeviceLibrary, "view=printer", {}, {"printer view", "sunken frame"}},
};

bool Holds(const std::vector<std::string> &lines, const std::string &start) {
  for (const std::string &l : lines)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

// The picture and the listing of a case against its golden files (written
// anew when updating).
void CheckGolden(const std::string &name, const std::string &png, const std::vector<std::string> &lines) {
  const std::string goldenDir = std::string(TAVLIN_SOURCE_DIR) + "/tools/tavlin/tests/golden/preview/";
  std::string log;
  for (const std::string &line : lines) log += line + "\n";
  const std::string goldenLog = goldenDir + name + ".log", goldenPng = goldenDir + name + ".png";
  if (UpdatingGoldenPictures()) {
    std::ofstream(goldenLog, std::ios::binary) << log;
    fs::copy_file(png, goldenPng, fs::copy_options::overwrite_existing);
    return;
  }
  EXPECT_EQ(ReadAll(goldenLog), log);
  int w = 0, h = 0, gw = 0, gh = 0;
  std::vector<unsigned char> got, want;
  ASSERT_TRUE(ReadPng(png, &w, &h, &got));
  ASSERT_TRUE(ReadPng(goldenPng, &gw, &gh, &want)) << goldenPng;
  EXPECT_EQ(w, 208);
  EXPECT_EQ(h, 204);
  EXPECT_TRUE(got == want && w == gw && h == gh) << "the picture differs from " << goldenPng << "; it is " << png;
}

TEST_F(TavlinPreviewTest, ViewGoldens) {
  for (const PreviewCase &c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string program = c.package == kBindingEdge       ? BindingEdgePackage()
                                : c.package == kNoDeviceLibrary ? NoDeviceLibraryPackage()
                                                                : std::string(TAVLIN_PATH);
    const char *printer = c.package == kBindingEdge ? "E" : c.package == kNoDeviceLibrary ? "N" : "P";
    const std::string png = HomeDir() + "/" + c.name + ".png";
    const TavlinResult r =
        Run(std::string("preview ") + printer + Members(c.members) + " -o " + png + " --log", program);
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    for (const std::string &start : c.mustDraw) EXPECT_TRUE(Holds(r.out, start)) << start;
    for (const std::string &start : c.mustNotDraw) EXPECT_FALSE(Holds(r.out, start)) << start;
    CheckGolden(c.name, png, r.out);
  }
}

// Stores the printer's installed options as the printer keeps them: the
// model's defaults with the given values ("OpMemory=768MB"; "#N" stores the
// value index N as it stands).
void StoreInstalledOptions(const std::vector<std::string> &values) {
  XdtFile *pFile = Xdt_Open(TestWinPath(TestBinDir() + "/TAVLIN_D.XDT").c_str());
  ASSERT_NE(pFile, nullptr);
  DeviceModel *pModel = Dev_LoadDeviceModel(pFile);
  ASSERT_NE(pModel, nullptr);
  Dom_InitDefaultDevOption();
  DeviceOptionRow *pTable = Dev_LoadDeviceOptions(pFile, pModel);
  Xdt_Close(pFile);
  ASSERT_NE(pTable, nullptr);
  g_pDeviceOptionTable = pTable;
  auto settings = std::make_unique<JobSettings>();
  ASSERT_TRUE(Dom_ResetDevDMode(&settings->DevDM));
  for (const std::string &v : values) {
    const size_t eq = v.find('=');
    const std::string key = v.substr(0, eq), value = v.substr(eq + 1);
    if (value[0] == '#') {
      for (int i = 0; pTable[i].szKey[0]; ++i)
        if (key == pTable[i].szKey) settings->DevDM.Option.nOptionValue[i] = atoi(value.c_str() + 1);
    } else {
      EXPECT_EQ(Dev_SetDeviceOptionValue(&settings->DevDM.Option, pTable, key.c_str(), value.c_str()), 1) << v;
    }
  }
  HANDLE hPrinter = nullptr;
  Standin_SetAdministrator(TRUE);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &hPrinter, &defaults));
  EXPECT_TRUE(Odm_WritePrivateDevMode(settings.get(), hPrinter, u"P"));
  ClosePrinter(hPrinter);
  g_pDeviceOptionTable = nullptr;
  Dev_FreeDeviceOptions(pTable);
  Dev_FreeDeviceModel(pModel);
}

struct PrinterViewCase {
  const char *name;
  std::vector<std::string> options;   // stored values
  const char *args;                   // view= (printer by default), tray=, bin=
  std::vector<std::string> mustDraw;  // bitmap lines by their start
  std::vector<std::string> mustNotDraw;
};

// Every highlight's image.
const std::vector<std::string> kHighlights = {"bitmap 117 ", "bitmap 118 ", "bitmap 119 ", "bitmap 120 ",
                                              "bitmap 121 ", "bitmap 520 ", "bitmap 522 "};

// The printer picture on the shipped model for a table of installed
// options; its listing names each bitmap with its place and raster
// operation. The duplex unit is off unless a case names it.
const PrinterViewCase kPrinterCases[] = {
    {"printer_no_optional_trays", {"OpDuplex=DisOpDuplex"}, "tray=InTrayAuto",
     {"bitmap 122 at 17,5 size 170x190 SRCAND", "bitmap 110 ", "bitmap 128 ", "bitmap 115 "}, kHighlights},
    {"printer_tray3", {"OpDuplex=DisOpDuplex", "OpInTray3=EnaOpInTray3"}, "tray=InTrayAuto", {"bitmap 123 "}, {}},
    {"printer_tray4_without_tray3", {"OpDuplex=DisOpDuplex", "OpInTray4=EnaOpInTray4"}, "tray=InTrayAuto",
     {"bitmap 124 "}, {}},
    {"printer_duplex_out_tray", {"OpOutTray1=EnaOpOutTray1"}, "tray=InTrayAuto", {"bitmap 517 "}, {}},
    {"printer_duplex_out_tray_tray3", {"OpOutTray1=EnaOpOutTray1", "OpInTray3=EnaOpInTray3"}, "tray=InTrayAuto",
     {"bitmap 518 "}, {}},
    {"printer_duplex_out_tray_trays34",
     {"OpOutTray1=EnaOpOutTray1", "OpInTray3=EnaOpInTray3", "OpInTray4=EnaOpInTray4"}, "tray=InTrayAuto",
     {"bitmap 519 "}, {}},
    // The printer sheet's form: no highlights whatever the settings select.
    {"printer_sheet", {"OpOutTray1=EnaOpOutTray1", "OpInTray3=EnaOpInTray3"}, "view=printer-sheet tray=InTray3 bin=258",
     {"bitmap 518 "}, {"bitmap 119 ", "bitmap 136 ", "bitmap 520 ", "bitmap 521 "}},
    {"printer_tray3_highlighted", {"OpInTray3=EnaOpInTray3", "OpMemory=768MB"}, "tray=InTray3",
     {"bitmap 136 at 17,5 size 170x190 SRCAND", "bitmap 119 at 17,5 size 170x190 SRCINVERT", "bitmap 112 "}, {}},
    {"printer_bypass_highlighted", {}, "tray=InTrayManual", {"bitmap 139 ", "bitmap 121 "}, {}},
    {"printer_auto_tray", {}, "tray=InTrayAuto", {}, kHighlights},
    // The output bins only with the output tray unit installed.
    {"printer_bin258_without_unit", {}, "tray=InTrayAuto bin=258", {}, {"bitmap 520 ", "bitmap 521 "}},
    {"printer_bin258", {"OpOutTray1=EnaOpOutTray1"}, "tray=InTrayAuto bin=258",
     {"bitmap 521 at 17,5 size 170x190 SRCAND", "bitmap 520 at 17,5 size 170x190 SRCINVERT"}, {"bitmap 522 "}},
    {"printer_bin271", {"OpOutTray1=EnaOpOutTray1"}, "tray=InTrayAuto bin=271",
     {"bitmap 523 ", "bitmap 522 "}, {"bitmap 520 "}},
    // Memory: 768 MB, 192 MB (every size the printer reports has its
    // symbol), and a value the model does not list.
    {"printer_memory_768", {"OpMemory=768MB"}, "view=printer-sheet", {"bitmap 112 at 160,2 size 39x17 SRCAND"}, {}},
    {"printer_memory_192", {"OpMemory=192MB"}, "view=printer-sheet", {"bitmap 107 "}, {}},
    {"printer_memory_unknown", {"OpMemory=#50"}, "view=printer-sheet", {"bitmap 106 "}, {}},
    // The card between memory and disk: usable, and installed but not usable.
    {"printer_card_disk", {"OpMemoryCard1=EnaOpMemoryCard1COK", "OpHDD=EnaOpHDD"}, "view=printer-sheet",
     {"bitmap 110 at 160,2 ", "bitmap 129 at 160,20 ", "bitmap 116 at 160,38 "}, {}},
    {"printer_card_not_usable", {"OpMemoryCard1=EnaOpMemoryCard1CNG"}, "view=printer-sheet", {"bitmap 129 "}, {}},
};

TEST_F(TavlinPreviewTest, PrinterViewGoldens) {
  for (const PrinterViewCase &c : kPrinterCases) {
    SCOPED_TRACE(c.name);
    StoreInstalledOptions(c.options);
    const std::string png = HomeDir() + "/" + c.name + ".png";
    std::string args = Members(c.args);
    if (args.find("--view") == std::string::npos) args += " --view printer";
    const TavlinResult r = Run("preview P" + args + " -o " + png + " --log");
    ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
    for (const std::string &start : c.mustDraw) EXPECT_TRUE(Holds(r.out, start)) << start;
    for (const std::string &start : c.mustNotDraw) EXPECT_FALSE(Holds(r.out, start)) << start;
    // Composed off screen, the picture reaches the page in one copy.
    size_t copies = 0;
    for (const std::string &l : r.out) copies += l.rfind("copy to the target at 2,2 size 204x200 SRCCOPY", 0) == 0;
    EXPECT_EQ(copies, 1u);
    CheckGolden(c.name, png, r.out);
  }
}

// A view that draws nothing (no printer picture without the device library)
// leaves the page's ground colour, never a black square.
TEST_F(TavlinPreviewTest, AnAbsentPrinterPictureShowsThePageGround) {
  const std::string png = HomeDir() + "/printer.png";
  const std::string program = NoDeviceLibraryPackage();
  ASSERT_EQ(Run("preview N --view printer -o " + png, program).exitCode, 0);
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(ReadPng(png, &w, &h, &rgb));
  const COLORREF ground = GetSysColor(COLOR_BTNFACE);
  const unsigned char want[3] = {GetRValue(ground), GetGValue(ground), GetBValue(ground)};
  size_t other = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) other += memcmp(&rgb[i], want, 3) != 0;
  EXPECT_EQ(other, 0u);
}

TEST_F(TavlinPreviewTest, BadArgumentsGiveOneLineAndWriteNothing) {
  const std::string png = HomeDir() + "/out.png";
  const char *bad[] = {
      "preview P --oemdev nNoSuchMember=1 -o OUT",
      "preview P --oemdev nNup=300 -o OUT",
      "preview P --oemdev nNup=two -o OUT",
      "preview P --oemdev nNup -o OUT",
      "preview P --oemdev =1 -o OUT",
      "preview P --oemdev nCopies=-1 -o OUT",
      "preview P --view sideways -o OUT",
      "preview P --size 0x10 -o OUT",
      "preview P --size 20 -o OUT",
      "preview P --size 100000x10 -o OUT",
      "preview P --oemdev nNup=1",
      "preview NoSuchPrinter -o OUT",
      "preview -o OUT",
      "preview P --frobnicate -o OUT",
      "preview P --view printer --tray InTray9 -o OUT",
      "preview P --view printer --bin -1 -o OUT",
      "preview P --view printer --bin 99999 -o OUT",
      "preview P --view printer --tray",
  };
  for (const char *args : bad) {
    std::string a = args;
    const size_t at = a.find("OUT");
    if (at != std::string::npos) a.replace(at, 3, png);
    const TavlinResult r = Run(a);
    EXPECT_NE(r.exitCode, 0) << a;
    EXPECT_EQ(r.err.size(), 1u) << a;
    EXPECT_TRUE(r.out.empty()) << a;
    EXPECT_FALSE(fs::exists(png)) << a;
  }
}

TEST_F(TavlinPreviewTest, SizeAndListing) {
  const std::string png = HomeDir() + "/small.png";
  const TavlinResult r = Run("preview P --size 120x90 -o " + png);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(r.out.empty()) << "the listing only with --log";
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(ReadPng(png, &w, &h, &rgb));
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 90);
  const TavlinResult listed = Run("preview P --size 120x90 -o " + png + " --log");
  ASSERT_EQ(listed.exitCode, 0);
  ASSERT_FALSE(listed.out.empty());
  EXPECT_EQ(listed.out.back(), "sunken frame 0,0,120,90");
}

}  // namespace
