// The DEVMODE life cycle: reset, refresh of the public fields, merge of an
// application's public fields, the duplex mappings and the small services.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/strings.h>
#include <win/wcrt.h>

#include <cstring>
#include <string>
#include <vector>

#include "page_rules.h"
#include "ui_fixture.h"
#include "user_key.h"

namespace {

// Converts a UTF-16 driver string to UTF-8 so gtest can compare it and print it as a std::string.
std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

// A source DEVMODE with only the given fields.
DEVMODEW Source(DWORD dwFields) {
  // Zero-filling leaves every field the test does not set at zero, so only the bits passed in
  // dwFields tell the merge which fields to read.
  DEVMODEW dm = {};
  dm.dmSize = sizeof(dm);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmFields = dwFields;
  return dm;
}

// Each test starts from ResetSettings, so Record() and Public() hold the defaults that the first
// test checks.
class DevModeTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
  }
  int Merge(const DEVMODEW &source) {
    // Merges source into the fixture's public DEVMODE and private record for the printer "Office",
    // passing the option block of the printer-wide settings; most tests ignore the int result and
    // check the two structures instead.
    return Dmd_MergeDMode(&Public(), &Record(), 0, &source, u"Office", &PrinterWide().Option);
  }
};

TEST_F(DevModeTest, ResetGivesTheDefaultsAndRefreshesThePublicFields) {
  EXPECT_EQ(Record().dwSize, ODM_RECORD_SIZE);
  EXPECT_EQ(Record().hPrinter, hPrinter_) << "the caller's handle stays";
  EXPECT_EQ(Record().nPaperSize, 1) << "Letter for the United States";
  EXPECT_EQ(U8(Public().dmDeviceName), "Office");
  EXPECT_EQ(Public().dmPaperSize, 1);
  EXPECT_EQ(Public().dmPaperWidth, 2159);
  EXPECT_EQ(Public().dmPaperLength, 2794);
  EXPECT_EQ(U8(Public().dmFormName), "Letter (8.5 x 11 in)");
  EXPECT_EQ(Public().dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(Public().dmDuplex, DMDUP_SIMPLEX);
  EXPECT_EQ(Public().dmScale, 100);
  // The mask compared here is the value the reset produced; the refresh writes the public fields
  // but does not rebuild dmFields.
  EXPECT_EQ(Public().dmFields, 0x2003F0Fu) << "the refresh keeps dmFields";

  // A record alone is reset; a null record does nothing.
  OEMDEV alone;
  // The 0xEE fill makes any field the reset skipped show up as a wrong value; hPrinter is cleared
  // so the later check shows the handle passes through unchanged.
  memset(&alone, 0xEE, sizeof(alone));
  alone.hPrinter = nullptr;
  // With a null public DEVMODE only the record is reset, and the call still reports 1.
  EXPECT_EQ(Dmd_ResetDocDMode(nullptr, &alone, 0, nullptr), 1);
  EXPECT_EQ(alone.nPaperSize, 1);
  EXPECT_EQ(alone.hPrinter, nullptr);
  // A null record makes the call do nothing, yet it still returns 1.
  EXPECT_EQ(Prc_ResetDocDMode(&Public(), nullptr, 0, u"Office"), 1);
}

TEST_F(DevModeTest, AStoredFirstUseRecordIsTakenOnlyWhenItPassesTheChecks) {
  // The record is copied from the current defaults with 7 copies and a nonzero handle, then given
  // a checksum, so its unmodified bytes form a record that passes every check.
  OEMDEV stored = Record();
  stored.nCopies = 7;
  stored.hPrinter = reinterpret_cast<HANDLE>(0x1234);
  Odm_StoreChecksum(&stored);
  // Each case damages a byte copy of the stored record in one place, and only the undamaged copy
  // may be taken. The offsets 0, 4, 8, 12, 16 and 32 hit the header fields the case names give,
  // and ODM_RECORD_SIZE - 4 hits the stored checksum.
  struct Case {
    const char *what;
    void (*damage)(std::vector<BYTE> &);
    bool taken;
  } cases[] = {
      {"a valid record", [](std::vector<BYTE> &) {}, true},
      {"one byte short", [](std::vector<BYTE> &v) { v.pop_back(); }, false},
      {"one byte long", [](std::vector<BYTE> &v) { v.push_back(0); }, false},
      {"a single byte", [](std::vector<BYTE> &v) { v.assign(1, 0); }, false},
      {"another size in the header", [](std::vector<BYTE> &v) { v[0] = 1; }, false},
      {"another tag", [](std::vector<BYTE> &v) { v[4] = 'X'; }, false},
      {"another version", [](std::vector<BYTE> &v) { v[8] = 2; }, false},
      {"another private size", [](std::vector<BYTE> &v) { v[12] = 1; }, false},
      {"another model", [](std::vector<BYTE> &v) { v[16] = 'Q'; }, false},
      {"another page language", [](std::vector<BYTE> &v) { v[32] = 'Q'; }, false},
      {"a checksum off by one", [](std::vector<BYTE> &v) { v[ODM_RECORD_SIZE - 4] ^= 1; }, false},
  };
  for (const Case &c : cases) {
    // The value is exactly sizeof(stored) bytes, so the size cases show that the reader rejects
    // any other length, short or long.
    std::vector<BYTE> value(reinterpret_cast<const BYTE *>(&stored),
                            reinterpret_cast<const BYTE *>(&stored) + sizeof(stored));
    c.damage(value);
    // The value is stored under "EasySetFirstOEMDev" on the fixture's printer, where the reset for
    // "Office" reads it.
    SetPrinterBinary(hPrinter_, u"EasySetFirstOEMDev", value.data(), DWORD(value.size()));
    // Copies are set back to 1 before each reset, so a 7 afterwards can only come from the stored
    // record.
    Record().nCopies = 1;
    ASSERT_EQ(Dmd_ResetDocDMode(&Public(), &Record(), 0, u"Office"), 1);
    EXPECT_EQ(Record().nCopies, c.taken ? 7 : 1) << c.what;
    EXPECT_EQ(Public().dmCopies, c.taken ? 7 : 1) << c.what;
    // Even an accepted record keeps the caller's handle and never the 0x1234 that was stored with
    // it.
    EXPECT_EQ(Record().hPrinter, hPrinter_) << c.what << ": never the stored handle";
  }
}

TEST_F(DevModeTest, TheMonochromeDriverResetsToMonochrome) {
  InstallSettingsDriver(kSettingsMonoDriver);
  AddSettingsPrinter(u"Grey", kSettingsMonoDriver);
  // Color mode 2 before the reset makes the 1 afterwards prove that the monochrome driver forced
  // it.
  Record().nColorMode = 2;
  Dmd_ResetDocDMode(&Public(), &Record(), 0, u"Grey");
  EXPECT_EQ(Record().nColorMode, 1);
  Dmd_ResetDocDMode(&Public(), &Record(), 0, u"Office");
  // Resetting for "Office" again restores the color mode of g_DefaultOemDev, so the forced value
  // does not stick to the record.
  EXPECT_EQ(Record().nColorMode, g_DefaultOemDev.nColorMode);
}

TEST_F(DevModeTest, PaperSizeMatchesWithinThreeTenthsAndClampsUserSizes) {
  struct Case {
    const char *what;
    int16_t startPaper, dmPaperSize, dmWidth, dmLength;
    int16_t paper, width, length, marginLeft;
  } cases[] = {
      {"A4 within 3 on both sides", 1, 0, 2101, 2968, 9, 2100, 2970, 42},
      {"bounds inclusive", 1, 0, 2097, 2973, 9, 2100, 2970, 42},
      {"width 4 off: the user size", 1, 0, 2104, 2968, 256, 2104, 2968, 42},
      {"user size raised to the minimum", 1, 0, 500, 1000, 256, 900, 1480, 42},
      {"user size lowered to the maximum", 1, 0, 5000, 13000, 256, 3200, 12000, 42},
      {"256 applies its size again", 256, 256, 1500, 2000, 256, 1500, 2000, 42},
      {"a paper id by number", 1, 9, 0, 0, 9, 2100, 2970, 42},
      {"the same paper changes nothing", 9, 9, 0, 0, 9, 1234, 2345, 7},
      {"a paper the list lacks changes nothing", 9, 999, 0, 0, 9, 1234, 2345, 7},
  };
  for (const Case &c : cases) {
    // The odd size and the margins of 7 are there so that the cases which change nothing can show
    // them kept.
    Record().nPaperSize = c.startPaper;
    Record().sizPaper = {1234, 2345};
    Record().rcMargin = {7, 7, 7, 7};
    DEVMODEW source = Source(DM_PAPERSIZE);
    source.dmPaperSize = c.dmPaperSize;
    source.dmPaperWidth = c.dmWidth;
    source.dmPaperLength = c.dmLength;
    Merge(source);
    EXPECT_EQ(Record().nPaperSize, c.paper) << c.what;
    EXPECT_EQ(Record().sizPaper.cx, c.width) << c.what;
    EXPECT_EQ(Record().sizPaper.cy, c.length) << c.what;
    EXPECT_EQ(Record().rcMargin.left, c.marginLeft) << c.what;
    EXPECT_EQ(Public().dmPaperSize, c.paper) << c.what;
  }
  // Only DM_PAPERLENGTH and DM_PAPERWIDTH: not looked at.
  DEVMODEW source = Source(DM_PAPERLENGTH | DM_PAPERWIDTH);
  source.dmPaperWidth = 1000;
  source.dmPaperLength = 1500;
  Merge(source);
  // nPaperSize is still 9 from the last loop case, because width and length without DM_PAPERSIZE
  // are ignored.
  EXPECT_EQ(Record().nPaperSize, 9);
}

TEST_F(DevModeTest, NewPaperRefitsTheZoomAndTheSameAsDocumentOutput) {
  // Fit to paper with a stale zoom of 77 and an output paper of 357; choosing A4 must refit the
  // zoom to 100 and make the output size follow the new paper.
  Record().bScaleAuto = 1;
  Record().nScale = 77;
  Record().nOutPaperSize = 357;
  DEVMODEW source = Source(DM_PAPERSIZE);
  source.dmPaperSize = 9;
  Merge(source);
  EXPECT_EQ(Record().nScale, 100);
  EXPECT_EQ(Record().sizOutPaper.cx, 2100);
  EXPECT_EQ(Record().sizOutPaper.cy, 2970);
  EXPECT_EQ(Public().dmScale, 100);
  Record().bScaleAuto = 0;
  Record().nScale = 150;
  // This refresh has no printer-wide block and no name, so only the fields that come from the
  // record change.
  Dmd_UpdateCmnDModeArea(&Public(), &Record(), nullptr, 0, nullptr);
  EXPECT_EQ(Public().dmScale, 150) << "a manual zoom is the DEVMODE's scale";
  Record().bScaleAuto = 1;
  Dmd_UpdateCmnDModeArea(&Public(), &Record(), nullptr, 0, nullptr);
  EXPECT_EQ(Public().dmScale, 100) << "a fit to the paper is no zoom";
}

TEST_F(DevModeTest, DmScaleIsTheZoom) {
  struct Case {
    int16_t dmScale;
    uint8_t bScaleAutoBefore;
    uint8_t bScaleAuto;
    int16_t nScale;
  } cases[] = {
      {50, 1, 0, 50}, {400, 1, 0, 400}, {25, 0, 0, 25}, {100, 0, 0, 100},
      {100, 1, 1, 77},  // 100 keeps the fit
      {24, 1, 1, 77}, {401, 0, 0, 77}, {0, 0, 0, 77}, {-50, 1, 1, 77},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dmScale);
    Record().bScaleAuto = c.bScaleAutoBefore;
    Record().nScale = 77;
    DEVMODEW source = Source(DM_SCALE);
    source.dmScale = c.dmScale;
    Merge(source);
    EXPECT_EQ(Record().bScaleAuto, c.bScaleAuto);
    EXPECT_EQ(Record().nScale, c.nScale);
  }
}

TEST_F(DevModeTest, CopiesAreClampedToTheDevice) {
  struct Case {
    int16_t copies;
    uint16_t expected;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {5, 5}, {9999, 9999}, {10000, 9999}, {32767, 9999}};
  for (const Case &c : cases) {
    DEVMODEW source = Source(DM_COPIES);
    source.dmCopies = c.copies;
    Merge(source);
    EXPECT_EQ(Record().nCopies, c.expected) << c.copies;
    EXPECT_EQ(Public().dmCopies, static_cast<short>(c.expected)) << c.copies;
  }
}

TEST_F(DevModeTest, FieldsOutsideTheDevicesListsStayAsTheyWere) {
  struct Case {
    const char *what;
    DWORD fields;
    int16_t orientation, source, quality, yres;
    DWORD media;
    uint8_t nOrientation;
    int16_t nSource, nResoH, nResoV, nMedia;
  } cases[] = {
      {"landscape", DM_ORIENTATION, 2, 0, 0, 0, 0, 2, 7, 600, 600, 257},
      {"orientation 3", DM_ORIENTATION, 3, 0, 0, 0, 0, 1, 7, 600, 600, 257},
      {"tray 2", DM_DEFAULTSOURCE, 0, 258, 0, 0, 0, 1, 258, 600, 600, 257},
      {"no such tray", DM_DEFAULTSOURCE, 0, 999, 0, 0, 0, 1, 7, 600, 600, 257},
      {"1200 dpi by quality", DM_PRINTQUALITY, 0, 0, 1200, 1200, 0, 1, 7, 1200, 1200, 257},
      {"1200 dpi by y resolution", DM_YRESOLUTION, 0, 0, 1200, 1200, 0, 1, 7, 1200, 1200, 257},
      {"a pair the model lacks", DM_PRINTQUALITY, 0, 0, 1200, 600, 0, 1, 7, 600, 600, 257},
      {"media type", DM_MEDIATYPE, 0, 0, 0, 0, 258, 1, 7, 600, 600, 258},
      {"no such media type", DM_MEDIATYPE, 0, 0, 0, 0, 9999, 1, 7, 600, 600, 257},
      {"bits not set", 0, 2, 258, 1200, 1200, 258, 1, 7, 600, 600, 257},
  };
  for (const Case &c : cases) {
    // The reset in each case stops an accepted value from becoming the starting state of the next
    // case.
    ResetSettings();
    DEVMODEW source = Source(c.fields);
    source.dmOrientation = c.orientation;
    source.dmDefaultSource = c.source;
    source.dmPrintQuality = c.quality;
    source.dmYResolution = c.yres;
    source.dmMediaType = c.media;
    Merge(source);
    EXPECT_EQ(Record().nOrientation, c.nOrientation) << c.what;
    EXPECT_EQ(Record().nDefaultSource, c.nSource) << c.what;
    EXPECT_EQ(Record().nResoH, c.nResoH) << c.what;
    EXPECT_EQ(Record().nResoV, c.nResoV) << c.what;
    EXPECT_EQ(Record().nMediaType, c.nMedia) << c.what;
    // After the merge the refresh puts the record's horizontal resolution into dmPrintQuality.
    EXPECT_EQ(Public().dmPrintQuality, c.nResoH) << c.what;
  }
  // The combined resolution field and byResolution follow the chosen pair: the defaults left by
  // the last case give 848, and the 1200 x 1200 pair gives 1697.
  EXPECT_EQ(Record().nResoHV, 848);
  DEVMODEW source = Source(DM_PRINTQUALITY);
  source.dmPrintQuality = 1200;
  source.dmYResolution = 1200;
  Merge(source);
  EXPECT_EQ(Record().nResoHV, 1697);
  EXPECT_EQ(Record().byResolution, 1);
}

TEST_F(DevModeTest, DuplexOnAModelWithAutomaticBinding) {
  struct Case {
    const char *what;
    uint8_t nDuplex, binding;
    int16_t dmDuplex, dmOrientation;
    uint8_t expectedDuplex, expectedBinding;
    int16_t publicDuplex;
  } cases[] = {
      {"short edge on a portrait document: top binding", 1, 14, 3, 1, 2, 17, DMDUP_HORIZONTAL},
      {"long edge leaves automatic binding", 1, 14, 2, 1, 2, 14, DMDUP_VERTICAL},
      {"short edge asked by a landscape source", 1, 14, 3, 2, 2, 14, DMDUP_VERTICAL},
      {"a fixed binding of the other edge moves", 1, 15, 3, 1, 2, 17, DMDUP_HORIZONTAL},
      {"a fixed binding of the asked edge stays", 1, 16, 2, 1, 2, 16, DMDUP_VERTICAL},
      {"simplex", 2, 17, 1, 1, 1, 17, DMDUP_SIMPLEX},
      {"another value counts as simplex", 2, 14, 9, 1, 1, 14, DMDUP_SIMPLEX},
      {"a booklet stays a booklet", 3, 14, 3, 1, 3, 14, DMDUP_VERTICAL},
  };
  // These cases hold only on a model without four binding edges; the next test switches
  // BindingEdge to 1.
  ASSERT_EQ(g_pDeviceModel->BindingEdge, 0);
  for (const Case &c : cases) {
    Record().nDuplex = c.nDuplex;
    Record().nBinding = c.binding;
    // The record is portrait in every case, so only the source's fields vary.
    Record().nOrientation = 1;
    DEVMODEW source = Source(DM_DUPLEX);
    source.dmDuplex = c.dmDuplex;
    source.dmOrientation = c.dmOrientation;
    Merge(source);
    EXPECT_EQ(Record().nDuplex, c.expectedDuplex) << c.what;
    EXPECT_EQ(Record().nBinding, c.expectedBinding) << c.what;
    EXPECT_EQ(Public().dmDuplex, c.publicDuplex) << c.what;
  }
}

TEST_F(DevModeTest, DuplexIntoTheBindingPairsOfAFourEdgeModel) {
  g_pDeviceModel->BindingEdge = 1;
  struct Case {
    uint8_t orientation, bNup, nNup, binding;
    int duplex;
    uint8_t expected;
  } cases[] = {
      {1, 0, 1, 6, 2, 0}, {1, 0, 1, 1, 2, 1}, {2, 0, 1, 0, 2, 2}, {1, 1, 1, 0, 2, 2},  // long edge
      {2, 1, 3, 2, 2, 0}, {1, 0, 1, 0, 3, 6}, {2, 0, 1, 0, 3, 4}, {1, 1, 1, 0, 3, 4},  // short edge
      {2, 1, 1, 5, 3, 6}, {2, 0, 1, 5, 3, 5},                                          // already in the pair
      {1, 1, 6, 3, 2, 3}, {1, 0, 1, 3, 1, 3},                                          // 6-up and above, simplex
  };
  for (const Case &c : cases) {
    OEMDEV r = Record();
    r.nOrientation = c.orientation;
    r.bNup = c.bNup;
    r.nNup = c.nNup;
    r.nBinding = c.binding;
    EXPECT_EQ(Odm_MapDuplexToBindingEdge(&r, c.duplex), c.binding != c.expected)
        << int(c.orientation) << " " << int(c.nNup) << " " << c.duplex;
    EXPECT_EQ(r.nBinding, c.expected) << int(c.orientation) << " " << int(c.nNup) << " " << c.duplex;
  }
}

TEST_F(DevModeTest, PublicDuplexFollowsTheRecordOrTheDefault) {
  struct Case {
    const char *what;
    int32_t fourEdge;
    BOOL useDefault;
    uint8_t nDuplex, musenToji, binding;
    int16_t expected;
  } cases[] = {
      {"simplex", 0, FALSE, 1, 1, 15, DMDUP_SIMPLEX},
      {"adhesive binding", 0, FALSE, 2, 1, 17, DMDUP_VERTICAL},
      {"booklet", 0, FALSE, 3, 0, 15, DMDUP_VERTICAL},
      {"long edge, left binding", 0, FALSE, 2, 0, 15, DMDUP_VERTICAL},
      {"long edge, top binding", 0, FALSE, 2, 0, 17, DMDUP_HORIZONTAL},
      {"an unknown value leaves the field", 0, FALSE, 5, 0, 15, 77},
      {"four-edge: adhesive binding not consulted", 1, FALSE, 2, 1, 6, DMDUP_HORIZONTAL},
      {"four-edge: an unknown value is simplex", 1, FALSE, 5, 0, 0, DMDUP_SIMPLEX},
      {"the default's simplex", 0, TRUE, 2, 0, 15, DMDUP_SIMPLEX},
  };
  for (const Case &c : cases) {
    g_pDeviceModel->BindingEdge = c.fourEdge;
    OEMDEV r = Record();
    r.nOrientation = 1;
    r.nDuplex = c.nDuplex;
    r.bMusenToji = c.musenToji;
    r.nBinding = c.binding;
    DEVMODEW dm = {};
    dm.dmDuplex = 77;
    EXPECT_EQ(Odm_UpdateDmDuplex(&dm, &r, c.useDefault, &g_DefaultOemDev), c.expected != 77) << c.what;
    EXPECT_EQ(dm.dmDuplex, c.expected) << c.what;
  }
  // The default with adhesive binding gives long edge.
  OEMDEV def = g_DefaultOemDev;
  def.bMusenToji = 1;
  DEVMODEW dm = {};
  // The record is passed but ignored here, because useDefault is TRUE.
  Odm_UpdateDmDuplex(&dm, &Record(), TRUE, &def);
  EXPECT_EQ(dm.dmDuplex, DMDUP_VERTICAL);
}

TEST_F(DevModeTest, RefreshWritesThePublicFieldsFromTheRecord) {
  Record().nTTFont = 1;
  Record().nMediaType = -2;
  Record().ColorICM.nMethod = 200;
  Record().ColorICM.nIntent = 3;
  Record().nResoV = 1200;
  // The name has 48 characters; dmDeviceName is 32 WCHARs, so the refresh keeps 31 characters and
  // a terminator.
  Dmd_UpdateCmnDModeArea(&Public(), &Record(), nullptr, 0, u"A printer name longer than thirty-one characters");
  EXPECT_EQ(U8(Public().dmDeviceName), "A printer name longer than thir");
  EXPECT_EQ(wcslen(Public().dmDeviceName), 31u);
  EXPECT_EQ(Public().dmTTOption, DMTT_DOWNLOAD);
  // The record's signed media type -2 lands in the unsigned DWORD field as 0xFFFFFFFE.
  EXPECT_EQ(Public().dmMediaType, 0xFFFFFFFEu);
  EXPECT_EQ(Public().dmICMMethod, 200u);
  EXPECT_EQ(Public().dmICMIntent, 3u);
  EXPECT_EQ(Public().dmYResolution, 1200);
  Record().nTTFont = 7;
  Dmd_UpdateCmnDModeArea(&Public(), &Record(), nullptr, 0, nullptr);
  // Only nTTFont 1 maps to a value here; 7 leaves dmTTOption as the previous refresh set it.
  EXPECT_EQ(Public().dmTTOption, DMTT_DOWNLOAD) << "another value leaves the field";
  EXPECT_EQ(U8(Public().dmDeviceName), "A printer name longer than thir") << "no name: kept";

  g_pDeviceModel->DmColor = 2;
  Dmd_UpdateCmnDModeArea(&Public(), &Record(), nullptr, 0, nullptr);
  // The model's DmColor setting overrides the record's color mode in the public field.
  EXPECT_EQ(Public().dmColor, DMCOLOR_MONOCHROME);
  // A null public DEVMODE makes the refresh return 0.
  EXPECT_EQ(Dmd_UpdateCmnDModeArea(nullptr, &Record(), nullptr, 0, nullptr), 0);
}

TEST_F(DevModeTest, AFormNameIsWrittenOnlyForAPaperTheListHolds) {
  // A spooler form while no printer-wide block is given: the list has no forms.
  Record().nPaperSize = 0x1003;
  wcscpy(Public().dmFormName, u"Kept");
  Dmd_UpdateCmnDModeArea(&Public(), &Record(), nullptr, 0, nullptr);
  EXPECT_EQ(U8(Public().dmFormName), "Kept");
  EXPECT_EQ(Public().dmPaperSize, 0x1003);
  // With the printer's forms listed it is named.
  PrinterWide().Option.bUseServerForm = 1;
  Dmd_UpdateCmnDModeArea(&Public(), &Record(), &PrinterWide(), 0, nullptr);
  EXPECT_EQ(U8(Public().dmFormName), "Tabloid");
  // A merge takes the printer-wide block's server-form switch; a form has
  // the margins of the model's user-defined paper.
  for (int i = 0; i < 4; ++i) g_pDeviceModel->UserPaperRowMargins[i] = 11 + i;
  DEVMODEW source = Source(DM_PAPERSIZE);
  source.dmPaperSize = 0x1001;
  Merge(source);
  EXPECT_EQ(Record().nPaperSize, 0x1001);
  EXPECT_EQ(Record().sizPaper.cx, 2159);
  EXPECT_EQ(Record().rcMargin.left, 11);
  EXPECT_EQ(Record().rcMargin.bottom, 14);
  EXPECT_EQ(U8(Public().dmFormName), "Letter");
  PrinterWide().Option.bUseServerForm = 0;
  source.dmPaperSize = 0x1003;
  Merge(source);
  // The merge reads bUseServerForm from the printer-wide block, so with the switch off the form is
  // rejected and the previous paper stays.
  EXPECT_EQ(Record().nPaperSize, 0x1001) << "forms are not offered to this printer";
}

TEST_F(DevModeTest, DefaultInputPaperKeyIsCutToTheBuffer) {
  // The return value is always the size needed for the whole key, whatever the buffer size.
  EXPECT_EQ(Prc_GetDefaultInPaperKey(nullptr, 0), 8u) << "\"8half11\" and its terminator";
  struct Case {
    DWORD size;
    const char *stored;
  } cases[] = {{3, "8h"}, {7, "8half1"}, {8, "8half11"}, {20, "8half11"}};
  for (const Case &c : cases) {
    // One extra 'x' byte past the size shows that nothing is written beyond the count.
    std::vector<char> buffer(c.size + 1, 'x');
    EXPECT_EQ(Prc_GetDefaultInPaperKey(buffer.data(), c.size), 8u) << c.size;
    EXPECT_STREQ(buffer.data(), c.stored) << c.size;
    for (DWORD i = DWORD(strlen(c.stored)); i < c.size; ++i) EXPECT_EQ(buffer[i], 0) << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << c.size;
  }
  char untouched[2] = {'x', 'x'};
  // A size of 0 writes nothing at all, yet still reports 8.
  EXPECT_EQ(Prc_GetDefaultInPaperKey(untouched, 0), 8u);
  EXPECT_EQ(untouched[0], 'x');
  // A four-character key in a three-byte buffer: two characters and a terminator.
  ASSERT_TRUE(Standin_SetUserLocale(0x0407));
  // This writes straight into the model's entry for paper 9, so the key returned for this locale
  // is exactly "A4xx".
  strcpy(Dev_FindPaperSize(g_pDeviceModel, 9)->szKey, "A4xx");
  char three[3];
  EXPECT_EQ(Prc_GetDefaultInPaperKey(three, 3), 5u);
  EXPECT_STREQ(three, "A4");
}

TEST_F(DevModeTest, LanguageTagsAndDriverName) {
  struct Case {
    int32_t country;
    const char *tag;
  } cases[] = {{0x0409, "EN-US"}, {0x0009, "EN"},   {0x003A, "MT"},   {0x0804, "ZH-CN"},
               {0x0416, "0416"},  {0x041D, "041D"}, {0x0411, "0411"}, {0, "0000"}};
  for (const Case &c : cases) {
    g_pDeviceModel->Country = c.country;
    EXPECT_EQ(U8(Dev_GetLanguageTag()), c.tag) << c.country;
  }
  EXPECT_EQ(U8(Dev_GetDriverName(hPrinter_)), "ZT7210 PCL XL");
  // A null handle gives an empty name rather than a failure.
  EXPECT_EQ(U8(Dev_GetDriverName(nullptr)), "");
}

TEST_F(DevModeTest, SmallServices) {
  EXPECT_EQ(Prc_GetDriverVersion(), 0x0100);
  WCHAR name[6];
  wcscpy(name, u"?????");
  // A count of 5 copies 4 characters and a terminator, so the full name is cut.
  GetCompanyName(name, 5);
  EXPECT_EQ(U8(name), "ZERI");
  // A count of 0 leaves the buffer as it was, and the null buffer on the next line is accepted
  // with a nonzero count.
  GetCompanyName(name, 0);
  EXPECT_EQ(U8(name), "ZERI");
  GetCompanyName(nullptr, 5);
  WCHAR full[260];
  GetCompanyName(full, 260);
  EXPECT_EQ(U8(full), "ZERIDA PALUVEX");
  EXPECT_EQ(GetImgResInst(), nullptr);

  DevOption option;
  // The 0xAB fill makes any field the reset skipped differ from g_DefaultDevOption in the memcmp.
  memset(&option, 0xAB, sizeof(option));
  Prc_ResetDevOption(&option);
  EXPECT_EQ(memcmp(&option, &g_DefaultDevOption, sizeof(option)), 0);
  Prc_ResetDevOption(nullptr);
  EXPECT_EQ(Prc_ResetDevDMode(&PrinterWide(), 0, u"Office"), 1);
  // Prc_ResetDevDMode returns 1 for a real block and 0 for a null block.
  EXPECT_EQ(Prc_ResetDevDMode(nullptr, 0, nullptr), 0);
  // Only called; its result is not checked.
  Prc_NormalizeDMode(&Public(), &Record(), 0, u"Office");
}

}  // namespace
