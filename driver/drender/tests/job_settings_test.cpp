// The job's settings block: the printer's stored settings taken whole or
// reset through the printer interface library, the application's private
// record taken only when it passes every check, its public fields merged
// within the model's lists, and the paper lookups over the model, the
// printer's custom papers and the spooler's forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jobset_fixture.h"
#include "job/job_settings.h"
#include "page_rules.h"

namespace {

// Planted in the printer-wide part of a block (DevDM.HalftoneInfo[0]), so a read shows whether
// that part came from the stored values or from the reset.
constexpr int32_t kMarker = 0x1234567;

// Adds helpers that store a printer's settings in the spooler, build another driver's public-only
// DEVMODE, and re-sign or check a block's private record; the block helpers DefaultBlock and
// Settings come from RenderSettingsTest.
class JobSettingsTest : public RenderSettingsTest {
 protected:
  // Returns the model held in g_Drender; tests below write fields of it (CopiesMax, BindingEdge,
  // CustomPaperType) before each merge that reads them.
  DeviceModel *Model() { return g_Drender.pModel; }

  // Stores a printer with the DEVMODE of the block (or none) and the two
  // "Private DevMode" values of the sizes given (0: not stored).
  void StorePrinter(const std::u16string &name, std::vector<BYTE> *pBlock, DWORD cbPart1, DWORD cbPart2) {
    // With no block the printer is added without a DEVMODE; the two part values are still written
    // below, then from a zeroed image.
    AddPrinter(name, pBlock ? &Settings(*pBlock)->DriverDM.dmPublic : nullptr);
    HANDLE h = Open(name);
    // What the driver's set-up of the new printer stored goes first.
    DeletePrinterDataW(h, const_cast<LPWSTR>(DEVDMODE_PART1_NAME));
    // Both part values are deleted before any is written, so a size of 0 leaves the value absent
    // rather than holding what the printer's set-up stored.
    DeletePrinterDataW(h, const_cast<LPWSTR>(DEVDMODE_PART2_NAME));
    // The 64 spare zero bytes let a stored value run past the end of DevDMode without reading
    // outside the vector.
    std::vector<BYTE> devDMode(sizeof(DevDMode) + 64, 0);
    if (pBlock) memcpy(devDMode.data(), &Settings(*pBlock)->DevDM, sizeof(DevDMode));
    if (cbPart1) SetData(h, DEVDMODE_PART1_NAME, devDMode.data(), cbPart1);
    // The second value is the slice that starts at DEVDMODE_PART1_SIZE of the same image, so with
    // the full sizes (1024 and 220) the two values hold consecutive bytes of DevDMode.
    if (cbPart2) SetData(h, DEVDMODE_PART2_NAME, devDMode.data() + DEVDMODE_PART1_SIZE, cbPart2);
  }

  // A DEVMODE of another driver: the public part only.
  static DEVMODEW PublicDevMode(DWORD dwFields) {
    // Version 0x401, the full DEVMODEW size and no driver-extra bytes: only the dmFields bits
    // decide which public fields a merge may take.
    DEVMODEW dm = {};
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = dwFields;
    return dm;
  }

  // Recomputes the private record's checksum; it must run after every edit of OemDev, or the
  // record fails the checksum check.
  static void Resign(std::vector<BYTE> &block) { Odm_StoreChecksum(&Settings(block)->DriverDM.OemDev); }
  static bool ChecksumHolds(const JobSettings *p) {
    return Odm_ComputeChecksum(&p->DriverDM.OemDev) == p->DriverDM.OemDev.dwCheckSum;
  }
};

// Each case expects either both markers (7 copies and kMarker) or neither, never a mix, and in
// every case a signed record with a valid checksum.
TEST_F(JobSettingsTest, StoredSettingsAreTakenWholeOrResetWhole) {
  std::vector<BYTE> defaults = DefaultBlock();
  const uint16_t nDefaultCopies = Settings(defaults)->DriverDM.OemDev.nCopies;
  struct Case {
    const char *what;
    int devmode;  // 0 none, 1 valid, 2 checksum broken, 3 dmSpecVersion 0x400
    DWORD cbPart1, cbPart2;
    bool stored;
  } cases[] = {
      {"all valid", 1, 1024, 220, true},
      {"first value of 1,000 bytes", 1, 1000, 220, false},
      {"first value larger than its part", 1, 1030, 220, false},
      {"second value missing", 1, 1024, 0, false},
      {"record checksum broken", 2, 1024, 220, false},
      {"dmSpecVersion 0x400", 3, 1024, 220, false},
      {"no DEVMODE", 0, 1024, 220, false},
  };
  // Gives each case a printer of its own ("SA", "SB", …), so values stored for one case never
  // reach the next.
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string name = u"S" + std::u16string(1, char16_t(u'A' + n++));
    std::vector<BYTE> block = DefaultBlock(name);
    Settings(block)->DriverDM.OemDev.nCopies = 7;
    Settings(block)->DevDM.HalftoneInfo[0] = kMarker;
    // Signed before the breakage of case 2, so there only the checksum is wrong; case 3 changes
    // the public part, which the checksum does not cover.
    Resign(block);
    if (c.devmode == 2) Settings(block)->DriverDM.OemDev.dwCheckSum += 1;
    if (c.devmode == 3) Settings(block)->DriverDM.dmPublic.dmSpecVersion = 0x400;
    StorePrinter(name, c.devmode ? &block : nullptr, c.cbPart1, c.cbPart2);

    // Filled with 0xAB so that a field the read leaves unwritten shows up in the checks.
    std::vector<BYTE> out(sizeof(JobSettings), 0xAB);
    // The read succeeds whether it takes the stored settings or resets them; only the lines below
    // tell the two apart.
    ASSERT_TRUE(Pdev_ReadPrinterSettings(Settings(out), Open(name), name.c_str()));
    const JobSettings *p = Settings(out);
    EXPECT_EQ(p->DriverDM.OemDev.nCopies, c.stored ? 7 : nDefaultCopies);
    EXPECT_EQ(p->DevDM.HalftoneInfo[0] == kMarker, c.stored);
    EXPECT_EQ(p->DriverDM.dwSignature, DWORD(DRIVERDEVMODE_SIGNATURE));
    EXPECT_TRUE(ChecksumHolds(p));
    EXPECT_STREQ(p->DriverDM.OemDev.szModelName, "ZT7210");
    EXPECT_EQ(p->DriverDM.dmPublic.dmSpecVersion, 0x401);
  }
  // A null destination and a null handle give FALSE.
  EXPECT_FALSE(Pdev_ReadPrinterSettings(nullptr, nullptr, u"P1"));
}

TEST_F(JobSettingsTest, WithoutThePrinterInterfaceLibraryNoSettingsAreMade) {
  StorePrinter(kJobsetPrinter, nullptr, 0, 0);
  Standin_SetLibraryMissing(u"TAVLIN_C.DLL", TRUE);
  std::vector<BYTE> out(sizeof(JobSettings), 0xAB);
  EXPECT_FALSE(Pdev_ReadPrinterSettings(Settings(out), Open(), kJobsetPrinter));
  // On failure the read zeroes the whole destination, so no signature or checksum of a valid block
  // is left in it.
  EXPECT_EQ(out, std::vector<BYTE>(sizeof(JobSettings), 0));  // nothing signed as valid
  std::vector<BYTE> dest(sizeof(JobSettings), 0xAB);
  EXPECT_FALSE(Pdev_BuildJobSettings(Settings(dest), nullptr, Open(), kJobsetPrinter));
  // The build fails before writing anything: every byte keeps its 0xAB fill.
  EXPECT_EQ(dest, std::vector<BYTE>(sizeof(JobSettings), 0xAB));
  // Restores loading of the library for the tests that follow.
  Standin_SetLibraryMissing(u"TAVLIN_C.DLL", FALSE);
}

TEST_F(JobSettingsTest, OwnDevModeChecks) {
  struct Case {
    const char *what;
    void (*damage)(JobSettings *);
    BOOL expected;
  } cases[] = {
      {"valid", [](JobSettings *) {}, TRUE},
      {"spec version 0x400", [](JobSettings *p) { p->DriverDM.dmPublic.dmSpecVersion = 0x400; }, FALSE},
      {"dmSize", [](JobSettings *p) { p->DriverDM.dmPublic.dmSize = 218; }, FALSE},
      {"dmDriverExtra", [](JobSettings *p) { p->DriverDM.dmPublic.dmDriverExtra = 10000; }, FALSE},
      {"signature", [](JobSettings *p) { p->DriverDM.dwSignature = 0x28116118; }, FALSE},
      {"private size", [](JobSettings *p) { p->DriverDM.OemDev.dwPrivateSize = 10580; Odm_StoreChecksum(&p->DriverDM.OemDev); }, FALSE},
      {"model with bytes after its terminator",
       [](JobSettings *p) { memcpy(p->DriverDM.OemDev.szModelName, "ZT7210\0XY", 9); Odm_StoreChecksum(&p->DriverDM.OemDev); },
       TRUE},
      {"model with one more letter",
       [](JobSettings *p) { memcpy(p->DriverDM.OemDev.szModelName, "ZT7210X", 8); Odm_StoreChecksum(&p->DriverDM.OemDev); },
       FALSE},
      {"PDL", [](JobSettings *p) { memcpy(p->DriverDM.OemDev.szPDLName, "PCL6", 5); Odm_StoreChecksum(&p->DriverDM.OemDev); }, FALSE},
      {"checksum", [](JobSettings *p) { p->DriverDM.OemDev.dwCheckSum ^= 1; }, FALSE},
      {"driver version and fields are not examined",
       [](JobSettings *p) { p->DriverDM.dmPublic.dmDriverVersion = 1; p->DriverDM.dmPublic.dmFields = 0; }, TRUE},
  };
  // Each case damages a fresh default block; where a private field is changed, the checksum is
  // stored again, so that field alone decides the result.
  for (const Case &c : cases) {
    std::vector<BYTE> block = DefaultBlock();
    c.damage(Settings(block));
    // The model name is compared only up to its terminator: "ZT7210\0XY" passes, while "ZT7210X"
    // fails.
    EXPECT_EQ(Pdev_IsValidDevMode(&Settings(block)->DriverDM.dmPublic, nullptr), c.expected) << c.what;
  }
  // A null DEVMODE is invalid.
  EXPECT_FALSE(Pdev_IsValidDevMode(nullptr, nullptr));
}

TEST_F(JobSettingsTest, ApplicationRecordIsTakenOnlyWhenValidAndPublicFieldsAlways) {
  std::vector<BYTE> stored = DefaultBlock();
  // The stored printer holds both part values at full size, so the build starts from its stored
  // record.
  StorePrinter(kJobsetPrinter, &stored, 1024, 220);
  const int16_t nStoredFBPaper = Settings(stored)->DriverDM.OemDev.nFBPaper;
  struct Case {
    const char *what;
    WORD specVersion;
    bool taken;
  } cases[] = {{"own DEVMODE", 0x401, true}, {"dmSpecVersion 0x400", 0x400, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> app = DefaultBlock();
    JobSettings *pApp = Settings(app);
    pApp->DriverDM.OemDev.nFBPaper = 77;
    pApp->DriverDM.OemDev.nOrientation = 1;
    // Signed before dmSpecVersion is changed; because the checksum covers only OemDev, the 0x400
    // case is refused for its version alone.
    Resign(app);
    pApp->DriverDM.dmPublic.dmSpecVersion = c.specVersion;
    // The public orientation is flagged in both cases, so landscape must reach nOrientation
    // whether or not the private record is taken.
    pApp->DriverDM.dmPublic.dmFields = DM_ORIENTATION;
    pApp->DriverDM.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;

    std::vector<BYTE> out(sizeof(JobSettings), 0xAB);
    ASSERT_TRUE(Pdev_BuildJobSettings(Settings(out), &pApp->DriverDM.dmPublic, Open(), kJobsetPrinter));
    const JobSettings *p = Settings(out);
    // 77 shows the application's private record was taken; otherwise the stored printer's value
    // remains.
    EXPECT_EQ(p->DriverDM.OemDev.nFBPaper, c.taken ? 77 : nStoredFBPaper);
    EXPECT_EQ(p->DriverDM.OemDev.nOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(p->DriverDM.dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
    // dmDeviceName is rewritten from the printer name passed in, whatever the application's
    // DEVMODE held.
    EXPECT_EQ(std::u16string(p->DriverDM.dmPublic.dmDeviceName), u"P1");
    EXPECT_TRUE(ChecksumHolds(p));
  }
  // A DEVMODE too short to hold its fields contributes nothing.
  DEVMODEW shortDm = PublicDevMode(DM_ORIENTATION);
  // A dmSize of 40 ends inside dmDeviceName, before dmFields and dmOrientation, so the flagged
  // orientation must be ignored.
  shortDm.dmSize = 40;
  shortDm.dmOrientation = DMORIENT_LANDSCAPE;
  std::vector<BYTE> out(sizeof(JobSettings));
  ASSERT_TRUE(Pdev_BuildJobSettings(Settings(out), &shortDm, Open(), kJobsetPrinter));
  EXPECT_EQ(Settings(out)->DriverDM.OemDev.nOrientation, Settings(stored)->DriverDM.OemDev.nOrientation);
}

TEST_F(JobSettingsTest, CopiesWithinTheModelsMaximum) {
  // With a maximum of 999: collated, 1000 is cut to 999; uncollated, 1000 falls back to 1; 0 and
  // negative counts give 1 either way; 999 and 5 are kept.
  Model()->CopiesMax = 999;
  struct Case {
    uint8_t collate;
    short copies;
    uint16_t expected;
  } cases[] = {{1, 1000, 999}, {0, 1000, 1}, {1, 0, 1}, {0, 0, 1},  {1, 999, 999},
               {0, 999, 999},  {1, -5, 1},   {0, -1, 1}, {0, 5, 5}};
  for (const Case &c : cases) {
    std::vector<BYTE> block = DefaultBlock();
    Settings(block)->DriverDM.OemDev.bCollate = c.collate;
    DEVMODEW app = PublicDevMode(DM_COPIES);
    app.dmCopies = c.copies;
    // A null handle; the merge is expected to succeed for every copy count.
    ASSERT_TRUE(Pdev_MergePublicFields(Settings(block), &app, nullptr, kJobsetPrinter));
    EXPECT_EQ(Settings(block)->DriverDM.OemDev.nCopies, c.expected) << int(c.collate) << " " << c.copies;
    // The public dmCopies is refreshed from the record's nCopies.
    EXPECT_EQ(Settings(block)->DriverDM.dmPublic.dmCopies, short(c.expected));
  }
}

// Colour, collation and a user-defined size of another driver's DEVMODE
// reach the record, and the public fields are refreshed from it; a size
// beyond the model's range is brought within it.
TEST_F(JobSettingsTest, ColourCollationAndUserSizeOfAnApplicationsDevmode) {
  std::vector<BYTE> block = DefaultBlock();
  JobSettings *p = Settings(block);
  // A reference into the block, which is never resized, so it shows each merge's result.
  const OEMDEV &r = p->DriverDM.OemDev;
  DEVMODEW app = PublicDevMode(DM_COLOR | DM_COLLATE | DM_COPIES | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
  app.dmColor = DMCOLOR_MONOCHROME;
  app.dmCollate = DMCOLLATE_TRUE;
  app.dmCopies = 3;
  app.dmPaperSize = PAPER_ID_USER_DEFINED;
  app.dmPaperWidth = 1500;
  app.dmPaperLength = 2500;
  ASSERT_TRUE(Pdev_MergePublicFields(p, &app, nullptr, kJobsetPrinter));
  // DMCOLOR_MONOCHROME becomes colour mode 1 and DMCOLOR_COLOR becomes 0, as the second merge
  // confirms.
  EXPECT_EQ(+r.nColorMode, 1);
  EXPECT_EQ(+r.bCollate, 1);
  EXPECT_EQ(+r.nCopies, 3);
  EXPECT_EQ(+r.nPaperSize, PAPER_ID_USER_DEFINED);
  // A user size inside the model's range (1500 × 2500) is taken unchanged.
  EXPECT_EQ(+r.sizInUserDefPaperMM.cx, 1500);
  EXPECT_EQ(+r.sizInUserDefPaperMM.cy, 2500);
  EXPECT_EQ(p->DriverDM.dmPublic.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(p->DriverDM.dmPublic.dmCollate, DMCOLLATE_TRUE);
  EXPECT_EQ(p->DriverDM.dmPublic.dmPaperWidth, 1500);

  app.dmColor = DMCOLOR_COLOR;
  app.dmCollate = DMCOLLATE_FALSE;
  app.dmPaperWidth = 500;
  app.dmPaperLength = 20000;
  // The second merge runs on the same record: the width of 500 is raised to UserPaperWidthMin and
  // the length of 20000 is cut to UserPaperLengthMax.
  ASSERT_TRUE(Pdev_MergePublicFields(p, &app, nullptr, kJobsetPrinter));
  EXPECT_EQ(+r.nColorMode, 0);
  EXPECT_EQ(+r.bCollate, 0);
  EXPECT_EQ(+r.sizInUserDefPaperMM.cx, Model()->UserPaperWidthMin);
  EXPECT_EQ(+r.sizInUserDefPaperMM.cy, Model()->UserPaperLengthMax);
  EXPECT_EQ(p->DriverDM.dmPublic.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(p->DriverDM.dmPublic.dmCollate, DMCOLLATE_FALSE);
}

// A colour DEVMODE over a record set to greyscale turns it to colour unless
// the printer's driver is the monochrome one; greyscale asked for always
// wins, and a record in colour stays in colour.
TEST_F(JobSettingsTest, ColourOverGreyFollowsThePrintersDriver) {
  const std::u16string kMonoDriver = u"ZT7210 PCL XL Mono";
  ASSERT_TRUE(AddPackageDriver(kMonoDriver));
  // "Grey" is the printer whose driver is the monochrome one; kJobsetPrinter, added below, uses
  // the fixture's own driver.
  HANDLE hAdded = AddPackagePrinter(u"Grey", kMonoDriver);
  ASSERT_NE(hAdded, nullptr);
  ClosePrinter(hAdded);
  AddPrinter(kJobsetPrinter);
  const struct {
    const char *what;
    const char16_t *printer;
    uint8_t nRecordMode;  // 0 colour, 1 greyscale
    short dmColor;
    uint8_t nExpected;
  } cases[] = {
      {"colour over grey, colour driver", kJobsetPrinter, 1, DMCOLOR_COLOR, 0},
      {"colour over grey, monochrome driver", u"Grey", 1, DMCOLOR_COLOR, 1},
      {"colour over colour, monochrome driver", u"Grey", 0, DMCOLOR_COLOR, 0},
      {"grey over colour, colour driver", kJobsetPrinter, 0, DMCOLOR_MONOCHROME, 1},
      {"grey over grey, monochrome driver", u"Grey", 1, DMCOLOR_MONOCHROME, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> block = DefaultBlock();
    JobSettings *p = Settings(block);
    p->DriverDM.OemDev.nColorMode = c.nRecordMode;
    DEVMODEW app = PublicDevMode(DM_COLOR);
    app.dmColor = c.dmColor;
    // Each case is merged twice, once through an open handle and once with a null handle where
    // only the name is passed; both ways must give the same colour mode.
    for (HANDLE h : {Open(c.printer), static_cast<HANDLE>(nullptr)}) {
      // Reset before each pass, because the first merge has already changed the record.
      p->DriverDM.OemDev.nColorMode = c.nRecordMode;
      ASSERT_TRUE(Pdev_MergePublicFields(p, &app, h, c.printer));
      EXPECT_EQ(+p->DriverDM.OemDev.nColorMode, +c.nExpected) << (h ? "handle" : "name");
    }
  }
}

TEST_F(JobSettingsTest, PapersFromTheModelTheCustomPapersAndTheSpoolersForms) {
  // The printer has no DEVMODE and no part values, so only the custom papers stored below add to
  // the model's papers.
  StorePrinter(kJobsetPrinter, nullptr, 0, 0);
  HANDLE h = Open();
  CustomPaperData custom = {};
  custom.nCount = 2;
  // 14 bytes are the six UTF-16 characters of "Banner" and their terminator.
  memcpy(custom.Entries[0].szName, u"Banner", 14);
  // Entry sizes are taken divided by 100: 215900 × 279400 becomes 2159 × 2794 in sizPaper.
  custom.Entries[0].nWidth = 215900;
  custom.Entries[0].nLength = 279400;
  custom.Entries[0].nPaperId = 512;
  // The 40 bytes are 20 characters, and the expected name stops after exactly these 20.
  memcpy(custom.Entries[1].szName, u"A name longer than nineteen", 40);  // no terminator within the entry
  custom.Entries[1].nWidth = 100000;
  custom.Entries[1].nLength = 150000;
  custom.Entries[1].nPaperId = 513;
  SetData(h, CUSTOM_PAPER_VALUE_NAME, &custom, sizeof(custom));

  // The third form of the spooler's list.
  DWORD cb = 0, count = 0;
  // The first call only reports the size the list needs; the second fills a buffer of that size.
  EnumFormsW(h, 1, nullptr, 0, &cb, &count);
  std::vector<BYTE> forms(cb);
  ASSERT_TRUE(EnumFormsW(h, 1, forms.data(), cb, &cb, &count));
  ASSERT_GE(count, 3u);
  // Paper id 0x1003 names this form: the low bits are the 1-based position in the spooler's list,
  // so 0x1000 | 900 lies beyond it.
  const FORM_INFO_1W &third = reinterpret_cast<const FORM_INFO_1W *>(forms.data())[2];
  // Cut to 31 characters, the most dmFormName keeps before its terminator.
  const std::u16string thirdName = std::u16string(third.pName).substr(0, 31);

  // Custom papers and forms both get the first of these user-paper margins as their left margin.
  const int32_t *m = Model()->UserPaperRowMargins;
  const PaperSizeRow *pA3 = Dev_FindPaperSize(Model(), 8);
  ASSERT_NE(pA3, nullptr);
  struct Case {
    const char *what;
    short paper;
    int16_t serverForms;
    bool taken;
    int16_t width, length, marginLeft;
    std::u16string name;
  } cases[] = {
      {"model row", 8, 0, true, 2970, 4200, int16_t(pA3->Margins[0]), std::u16string(pA3->szText).substr(0, 31)},
      {"custom paper", 512, 0, true, 2159, 2794, int16_t(m[0]), u"Banner"},
      {"custom paper with a long name", 513, 0, true, 1000, 1500, int16_t(m[0]), u"A name longer than n"},
      {"custom id not stored", 514, 0, false, 0, 0, 0, u""},
      {"form while the switch is off", 0x1003, 0, false, 0, 0, 0, u""},
      {"form", 0x1003, 1, true, int16_t(third.Size.cx / 100), int16_t(third.Size.cy / 100), int16_t(m[0]), thirdName},
      {"form beyond the list", short(0x1000 | 900), 1, false, 0, 0, 0, u""},
      {"no paper", 0, 1, false, 0, 0, 0, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> block = DefaultBlock();
    JobSettings *p = Settings(block);
    // Forms of the spooler are looked up only when this switch is set; with it off, 0x1003 leaves
    // the paper as it was.
    p->DevDM.Option.bUseServerForm = c.serverForms;
    // Copied so that the untaken cases can check that the paper size and width did not change.
    const OEMDEV before = p->DriverDM.OemDev;
    DEVMODEW app = PublicDevMode(DM_PAPERSIZE);
    app.dmPaperSize = c.paper;
    ASSERT_TRUE(Pdev_MergePublicFields(p, &app, h, kJobsetPrinter));
    const OEMDEV &r = p->DriverDM.OemDev;
    if (!c.taken) {
      EXPECT_EQ(r.nPaperSize, before.nPaperSize);
      EXPECT_EQ(r.sizPaper.cx, before.sizPaper.cx);
      continue;
    }
    EXPECT_EQ(r.nPaperSize, c.paper);
    EXPECT_EQ(r.sizPaper.cx, c.width);
    EXPECT_EQ(r.sizPaper.cy, c.length);
    EXPECT_EQ(r.rcMargin.left, c.marginLeft);
    EXPECT_EQ(p->DriverDM.dmPublic.dmPaperSize, c.paper);
    EXPECT_EQ(p->DriverDM.dmPublic.dmPaperWidth, c.width);
    EXPECT_EQ(std::u16string(p->DriverDM.dmPublic.dmFormName), c.name);
  }
}

TEST_F(JobSettingsTest, UserDefinedWidthIsBoundByTheSelectedMachine) {
  int nSlot = -1;
  // Scans the option table up to its row with an empty key; if several rows are named "OpMachine",
  // the last one sets nSlot.
  for (int i = 0; g_Drender.pDeviceOptions[i].szKey[0]; ++i)
    if (strcmp(g_Drender.pDeviceOptions[i].szKey, "OpMachine") == 0) nSlot = i;
  ASSERT_GE(nSlot, 0);
  struct Case {
    int32_t customType, machine;
    int16_t width, expectedWidth;
  } cases[] = {{2, 1, 3000, 2886}, {2, 0, 3000, 3000}, {2, 1, 2000, 2000}, {1, 1, 3000, 3000}};
  for (const Case &c : cases) {
    std::vector<BYTE> block = DefaultBlock();
    JobSettings *p = Settings(block);
    Model()->CustomPaperType = c.customType;
    p->DevDM.Option.nOptionValue[nSlot] = c.machine;
    p->DriverDM.OemDev.sizInUserDefPaperMM.cx = c.width;
    p->DriverDM.OemDev.sizInUserDefPaperMM.cy = 4000;
    p->DriverDM.dmPublic.dmPaperSize = PAPER_ID_USER_DEFINED;
    int16_t w = -1, l = -1;
    // Results come back through w and l; the length of 4000 is never changed in these cases.
    Pdev_GetPaperDimensions(nullptr, &p->DriverDM, &p->DevDM, 0, &w, &l);
    EXPECT_EQ(w, c.expectedWidth) << c.customType << " " << c.machine << " " << c.width;
    EXPECT_EQ(l, 4000);
  }
}

TEST_F(JobSettingsTest, DuplexBecomesTheBindingEdgeTheApplicationAsksFor) {
  struct Case {
    int32_t bindingEdge;  // the model's: 1 four-edge binding
    short dmDuplex, dmOrientation;
    uint8_t binding, duplex;
    uint8_t expectedBinding, expectedDuplex;
    short expectedDmDuplex;
  } cases[] = {
      {0, DMDUP_HORIZONTAL, 1, 14, 1, 17, 2, DMDUP_HORIZONTAL},  // automatic left, top asked
      {0, DMDUP_VERTICAL, 1, 14, 1, 14, 2, DMDUP_VERTICAL},      // asked what automatic gives
      {0, DMDUP_VERTICAL, 2, 14, 1, 17, 2, DMDUP_HORIZONTAL},
      {0, DMDUP_HORIZONTAL, 1, 15, 1, 17, 2, DMDUP_HORIZONTAL},  // a fixed edge of the other kind moves
      {0, DMDUP_VERTICAL, 1, 16, 1, 16, 2, DMDUP_VERTICAL},      // right binds the asked edge
      {0, DMDUP_VERTICAL, 1, 17, 1, 15, 2, DMDUP_VERTICAL},
      {0, DMDUP_SIMPLEX, 1, 14, 2, 14, 1, DMDUP_SIMPLEX},
      {0, DMDUP_HORIZONTAL, 1, 14, 3, 14, 3, DMDUP_VERTICAL},    // a booklet stays
      {1, DMDUP_VERTICAL, 1, 6, 1, 0, 2, DMDUP_VERTICAL},        // four-edge: the long-edge pair
      {1, DMDUP_HORIZONTAL, 1, 0, 1, 6, 2, DMDUP_HORIZONTAL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bindingEdge << " " << c.dmDuplex << " " << c.dmOrientation << " "
                                    << int(c.binding) << " " << int(c.duplex));
    Model()->BindingEdge = c.bindingEdge;
    std::vector<BYTE> block = DefaultBlock();
    JobSettings *p = Settings(block);
    OEMDEV &r = p->DriverDM.OemDev;
    // Paper, orientation and the three flags are fixed for every case, so the cases differ only in
    // the fields from the table.
    r.nPaperSize = 9;
    r.nOutPaperSize = 357;
    r.nOrientation = 1;
    r.bNup = 0;
    r.bLayout = 0;
    r.bMusenToji = 0;
    r.nBinding = c.binding;
    r.nDuplex = c.duplex;
    p->DriverDM.dmPublic.dmFields |= DM_DUPLEX;
    DEVMODEW app = PublicDevMode(DM_DUPLEX);
    app.dmDuplex = c.dmDuplex;
    // dmOrientation is set although only DM_DUPLEX is flagged; with 2, the third case's vertical
    // request ends as binding 17 and DMDUP_HORIZONTAL.
    app.dmOrientation = c.dmOrientation;
    ASSERT_TRUE(Pdev_MergePublicFields(p, &app, nullptr, kJobsetPrinter));
    EXPECT_EQ(r.nBinding, c.expectedBinding);
    EXPECT_EQ(r.nDuplex, c.expectedDuplex);
    // dmDuplex is refreshed from the record: a booklet (duplex 3) is reported as DMDUP_VERTICAL
    // even though horizontal was asked for.
    EXPECT_EQ(p->DriverDM.dmPublic.dmDuplex, c.expectedDmDuplex);
  }
}

TEST_F(JobSettingsTest, ListedValuesOnlyAndThePublicFieldsRewritten) {
  const OptionTextRow *pMedia = Model()->MediaTypeList;
  const InTrayRow *pTray = Model()->InTrayList;
  // At least two rows are needed, because row 1's value serves as a listed value in the cases.
  ASSERT_TRUE(pMedia && pMedia[0].szKey[0] && pMedia[1].szKey[0]);
  ASSERT_TRUE(pTray && pTray[0].szKey[0] && pTray[1].szKey[0]);
  // Media and tray values are taken only when a list row holds them. The resolution is taken when
  // quality and y-resolution, alone or together, agree on 1200; 1200 with 600 is refused. With no
  // field bits, nothing is taken.
  struct Case {
    DWORD fields;
    DWORD media;
    short tray, quality, yResolution;
    bool mediaTaken, trayTaken, resolutionTaken;
  } cases[] = {
      {DM_MEDIATYPE, DWORD(pMedia[1].nValue), 0, 0, 0, true, false, false},
      {DM_MEDIATYPE, 99999, 0, 0, 0, false, false, false},
      {DM_DEFAULTSOURCE, 0, short(pTray[1].nValue), 0, 0, false, true, false},
      {DM_DEFAULTSOURCE, 0, 12345, 0, 0, false, false, false},
      {DM_PRINTQUALITY, 0, 0, 1200, 1200, false, false, true},
      {DM_YRESOLUTION, 0, 0, 1200, 1200, false, false, true},
      {DM_PRINTQUALITY | DM_YRESOLUTION, 0, 0, 1200, 600, false, false, false},
      {0, DWORD(pMedia[1].nValue), short(pTray[1].nValue), 1200, 1200, false, false, false},  // no bits set
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.fields << std::dec << " " << c.media << " " << c.tray);
    std::vector<BYTE> block = DefaultBlock();
    JobSettings *p = Settings(block);
    const OEMDEV before = p->DriverDM.OemDev;
    // The default must differ from 1200, or a taken resolution could not be told apart from the
    // default.
    ASSERT_NE(before.nResoH, 1200);
    DEVMODEW app = PublicDevMode(c.fields);
    app.dmMediaType = c.media;
    app.dmDefaultSource = c.tray;
    app.dmPrintQuality = c.quality;
    app.dmYResolution = c.yResolution;
    // The device name is written with ",winspool,LPT1:" appended, and the check below expects
    // dmDeviceName to stop before the first comma.
    ASSERT_TRUE(Pdev_MergePublicFields(p, &app, nullptr, u"P1,winspool,LPT1:"));
    const OEMDEV &r = p->DriverDM.OemDev;
    EXPECT_EQ(r.nMediaType, c.mediaTaken ? int16_t(c.media) : before.nMediaType);
    EXPECT_EQ(r.nDefaultSource, c.trayTaken ? c.tray : before.nDefaultSource);
    EXPECT_EQ(r.nResoH, c.resolutionTaken ? 1200 : before.nResoH);
    EXPECT_EQ(r.nResoHV, c.resolutionTaken ? 1697 : before.nResoHV);
    const DEVMODEW &dm = p->DriverDM.dmPublic;
    // The public fields are rewritten from the record whether or not the application's values were
    // taken.
    EXPECT_EQ(dm.dmMediaType, DWORD(r.nMediaType));
    EXPECT_EQ(dm.dmDefaultSource, r.nDefaultSource);
    EXPECT_EQ(dm.dmPrintQuality, r.nResoH);
    EXPECT_EQ(dm.dmYResolution, r.nResoV);
    EXPECT_EQ(std::u16string(dm.dmDeviceName), u"P1");
  }

  // The rest of the public part, and a device name cut to 31 characters.
  std::vector<BYTE> block = DefaultBlock();
  JobSettings *p = Settings(block);
  // Set to 50 to show that the update writes 100 over it.
  p->DriverDM.dmPublic.dmScale = 50;
  const std::u16string longName(40, u'N');
  // A null handle and a 40-character name; the name is cut to 31 characters.
  ASSERT_TRUE(Pdev_UpdatePublicFields(p, nullptr, longName.c_str()));
  const DEVMODEW &dm = p->DriverDM.dmPublic;
  EXPECT_EQ(std::u16string(dm.dmDeviceName), longName.substr(0, 31));
  EXPECT_EQ(dm.dmScale, 100);
  EXPECT_EQ(dm.dmTTOption, 1);
  EXPECT_EQ(dm.dmICMMethod, 1u);
  EXPECT_EQ(dm.dmICMIntent, 2u);
  // Model DmColor 2 makes the public colour monochrome; any other value makes it colour.
  EXPECT_EQ(dm.dmColor, Model()->DmColor == 2 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
  EXPECT_EQ(dm.dmPaperSize, p->DriverDM.OemDev.nPaperSize);
  const PaperSizeRow *pRow = Dev_FindPaperSize(Model(), dm.dmPaperSize);
  ASSERT_NE(pRow, nullptr);
  // The form name is the text of the model's row for the record's paper, cut to 31 characters.
  EXPECT_EQ(std::u16string(dm.dmFormName), std::u16string(pRow->szText).substr(0, 31));
  // With a null settings block the update fails.
  EXPECT_FALSE(Pdev_UpdatePublicFields(nullptr, nullptr, nullptr));
}

}  // namespace
