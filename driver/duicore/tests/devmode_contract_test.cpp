// The DEVMODE contract through the spooler's entry points: which DEVMODEs
// count as this driver's own, the printer's stored settings and their
// fallback to the defaults, the driver default with its one-shot first-use
// record, buffer sizes, and document properties without a sheet.
#include <functional>

#include "printer_interface_fixture.h"

namespace {

// The whole DEVMODE this driver hands out, public part and private record together; the buffer
// cases below expect it to be 10,816 bytes.
constexpr size_t kDevModeSize = sizeof(DriverDevMode);

class DevModeContractTest : public PrinterInterfaceTest {
 protected:
  // A DEVMODE of this driver whose private record asks for `copies` copies
  // and whose public part names no field, so that only the private part
  // carries the value.
  std::vector<BYTE> OwnDevMode(uint16_t copies) {
    // Built from the driver default, so every other field already matches this printer and model.
    std::vector<BYTE> dm = DriverDefault();
    OemDevOf(dm)->nCopies = copies;
    // Changing nCopies alone would fail the checksum, which the "checksum off by one" case shows
    // makes the record foreign.
    Odm_StoreChecksum(OemDevOf(dm));
    // With no public field named, nothing from the public part is merged, so the output's copies
    // can come only from the private record.
    PublicOf(dm)->dmFields = 0;
    return dm;
  }

  // CDM_CONVERT of `in` into a fresh output; the output.
  std::vector<BYTE> Convert(std::vector<BYTE> &in) {
    std::vector<BYTE> out(kDevModeSize);
    LONG cb = static_cast<LONG>(out.size());
    EXPECT_TRUE(convert_(Name(), reinterpret_cast<PDEVMODEW>(in.data()), reinterpret_cast<PDEVMODEW>(out.data()),
                         &cb, CDM_CONVERT))
        << GetLastError();
    // Driver-sized output: the size passed in comes back unchanged.
    EXPECT_EQ(cb, LONG(kDevModeSize));
    return out;
  }

  // The printer's current settings as DrvDocumentProperties hands them out.
  std::vector<BYTE> CurrentSettings() {
    std::vector<BYTE> out(kDevModeSize);
    HANDLE h = Open();
    // DM_COPY with no input fills the output with the printer's current settings and returns 1.
    EXPECT_EQ(docProps_(nullptr, h, Name(), reinterpret_cast<PDEVMODEW>(out.data()), nullptr, DM_COPY), 1);
    ClosePrinter(h);
    return out;
  }

  // The calling user's own default DEVMODE of the printer.
  void StoreUserDevMode(std::vector<BYTE> &dm) {
    HANDLE h = Open();
    // Level 9 sets the calling user's per-user default DEVMODE, not the printer-wide one.
    PRINTER_INFO_9W info = {reinterpret_cast<LPDEVMODEW>(dm.data())};
    ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
    ClosePrinter(h);
  }

  void StorePrinterWidePart(DWORD cb1, DWORD cb2) {
    std::vector<BYTE> part1(cb1, 0x11), part2(cb2, 0x22);
    SetPrinterData(u"Private DevMode01", REG_BINARY, part1.data(), cb1);
    SetPrinterData(u"Private DevMode02", REG_BINARY, part2.data(), cb2);
  }

  static std::u16string AppNameOf(std::vector<BYTE> &dm) {
    WCHAR name[16];
    // The test reads the OEMDEV record as starting at byte 224 of the DEVMODE, and takes 16 wide
    // characters of its application name.
    memcpy(name, dm.data() + 224 + offsetof(OEMDEV, szAppName), sizeof(name));
    return std::u16string(name);
  }
};

TEST_F(DevModeContractTest, OnlyThisDriversOwnDevModeGivesItsPrivatePart) {
  Install();
  struct Case {
    const char *what;
    std::function<void(std::vector<BYTE> &)> change;
    uint16_t copies;  // 7: the private part was taken; 1: the printer's
  };
  // Each change but the first makes the record foreign, so the output's copies fall back to the
  // printer's 1.
  const Case cases[] = {
      {"own", [](std::vector<BYTE> &) {}, 7},
      {"spec version 0x400", [](std::vector<BYTE> &dm) { PublicOf(dm)->dmSpecVersion = 0x400; }, 1},
      {"checksum off by one", [](std::vector<BYTE> &dm) { OemDevOf(dm)->dwCheckSum += 1; }, 1},
      {"another driver version", [](std::vector<BYTE> &dm) { PublicOf(dm)->dmDriverVersion = 0x0101; }, 1},
      {"wrong signature", [](std::vector<BYTE> &dm) { memset(dm.data() + 10808, 0, 4); }, 1},
      {"driver extra", [](std::vector<BYTE> &dm) { PublicOf(dm)->dmDriverExtra = 10595; }, 1},
      {"other model",
       [](std::vector<BYTE> &dm) {
         memcpy(OemDevOf(dm)->szModelName, "ZT7211", 7);
         // The checksum is restored so that only the model name makes the record foreign; the next
         // two cases do the same for the page language and the private size.
         Odm_StoreChecksum(OemDevOf(dm));
       },
       1},
      {"other page language",
       [](std::vector<BYTE> &dm) {
         memcpy(OemDevOf(dm)->szPDLName, "PCL6", 5);
         Odm_StoreChecksum(OemDevOf(dm));
       },
       1},
      {"private size",
       [](std::vector<BYTE> &dm) {
         OemDevOf(dm)->dwPrivateSize = 10583;
         Odm_StoreChecksum(OemDevOf(dm));
       },
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in = OwnDevMode(7);
    c.change(in);
    std::vector<BYTE> out = Convert(in);
    EXPECT_EQ(OemDevOf(out)->nCopies, c.copies);
    // Whatever came in, the output is a valid DEVMODE of this driver with
    // the host application recorded and the checksum recomputed.
    EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(out)));
    EXPECT_EQ(SignatureOf(out), DWORD(DRIVERDEVMODE_SIGNATURE));
    // The name the driver records for the host program, here the test executable.
    EXPECT_EQ(AppNameOf(out), u"duicore_tests");
    EXPECT_EQ(OemDevOf(out)->nAppVersion, 0);  // no version resource on this platform
  }
}

TEST_F(DevModeContractTest, ForeignPublicFieldsAreMergedAndNothingBeyondDmSizeIsRead) {
  Install();
  std::vector<BYTE> foreign = OwnDevMode(7);
  PublicOf(foreign)->dmSpecVersion = 0x400;
  // A foreign DEVMODE still has its named public fields merged: orientation lands in the public
  // part, and copies in the private record's nCopies.
  PublicOf(foreign)->dmFields = DM_ORIENTATION | DM_COPIES;
  PublicOf(foreign)->dmOrientation = DMORIENT_LANDSCAPE;
  PublicOf(foreign)->dmCopies = 3;
  std::vector<BYTE> out = Convert(foreign);
  EXPECT_EQ(PublicOf(out)->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(OemDevOf(out)->nCopies, 3);

  // A DEVMODE of 88 bytes: its orientation is there, its copies are not.
  DEVMODEW full = {};
  full.dmSpecVersion = 0x300;
  // dmFields still names copies, but dmCopies lies outside dmSize and outside the vector, so the
  // driver must ignore it and keep the printer's 1 rather than read past the buffer.
  full.dmSize = offsetof(DEVMODEW, dmCopies);
  full.dmFields = DM_ORIENTATION | DM_COPIES;
  full.dmOrientation = DMORIENT_LANDSCAPE;
  full.dmCopies = 3;
  std::vector<BYTE> small(full.dmSize);
  memcpy(small.data(), &full, small.size());
  out = Convert(small);
  EXPECT_EQ(PublicOf(out)->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(OemDevOf(out)->nCopies, 1);
}

TEST_F(DevModeContractTest, BufferSizesAndArguments) {
  Install();
  std::vector<BYTE> in = OwnDevMode(2);
  struct Case {
    const char *what;
    DWORD mode;
    LONG cb;
    bool withIn, withOut, knownPrinter;
    BOOL result;
    DWORD error;
    LONG cbAfter;
  };
  // 10,815 is one byte short of the 10,816 needed; every failure with a short or missing output
  // still reports 10,816 through the size argument.
  const Case cases[] = {
      {"driver default, 10,815 bytes", CDM_DRIVER_DEFAULT, 10815, false, true, true, FALSE, ERROR_INSUFFICIENT_BUFFER,
       10816},
      {"driver default, no output", CDM_DRIVER_DEFAULT, 10816, false, false, true, FALSE, ERROR_INSUFFICIENT_BUFFER,
       10816},
      {"driver default, size query", CDM_DRIVER_DEFAULT, 0, false, false, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 10816},
      // The needed size is reported for a conversion too.
      {"convert, 10,815 bytes", CDM_CONVERT, 10815, true, true, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 10816},
      {"convert, no input", CDM_CONVERT, 10816, false, true, true, FALSE, ERROR_INVALID_PARAMETER, 10816},
      {"convert, no output", CDM_CONVERT, 10816, true, false, true, FALSE, ERROR_INVALID_PARAMETER, 10816},
      {"convert, unknown printer", CDM_CONVERT, 10816, true, true, false, FALSE, ERROR_INVALID_PARAMETER, 10816},
      {"driver default, unknown printer", CDM_DRIVER_DEFAULT, 10816, false, true, false, FALSE,
       ERROR_INVALID_PARAMETER, 10816},
      {"the 3.51 conversion", CDM_CONVERT351, 10816, true, true, true, FALSE, ERROR_INVALID_PARAMETER, 10816},
      {"convert, larger buffer", CDM_CONVERT, 20000, true, true, true, TRUE, 0, 10816},
      {"driver default, larger buffer", CDM_DRIVER_DEFAULT, 20000, false, true, true, TRUE, 0, 10816},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The output is filled with 0xCD, larger than any case's size, so that any byte the call
    // writes can be found.
    std::vector<BYTE> out(20000 + 64, 0xCD);
    LONG cb = c.cb;
    SetLastError(0);
    std::u16string name = c.knownPrinter ? kPrinterName : u"Nobody";
    EXPECT_EQ(convert_(name.data(), c.withIn ? reinterpret_cast<PDEVMODEW>(in.data()) : nullptr,
                       c.withOut ? reinterpret_cast<PDEVMODEW>(out.data()) : nullptr, &cb, c.mode),
              c.result);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(cb, c.cbAfter);
    // Nothing is written on failure, and never past the DEVMODE.
    size_t firstUntouched = c.result ? kDevModeSize : 0;
    for (size_t i = firstUntouched; i < out.size(); ++i)
      if (out[i] != 0xCD) {
        ADD_FAILURE() << "byte " << i << " written";
        break;
      }
  }
  LONG cb = 10816;
  std::vector<BYTE> out(kDevModeSize);
  // A null size pointer is refused with ERROR_INVALID_PARAMETER even though the output is there.
  EXPECT_FALSE(convert_(Name(), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), nullptr, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A null printer name fails as well; the error is not checked.
  EXPECT_FALSE(convert_(nullptr, nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &cb, CDM_DRIVER_DEFAULT));
}

// The output's own size fields do not decide what is copied: garbage that
// claims a huge DEVMODE gets exactly one DriverDevMode, and zeros that claim
// none still get the private part the public part was merged with.
TEST_F(DevModeContractTest, TheCallersSizeBoundsTheOutputNotTheOutputsFields) {
  Install();
  std::vector<BYTE> foreign = OwnDevMode(7);
  PublicOf(foreign)->dmSpecVersion = 0x400;
  // 0xCD makes the output's own fields claim a huge DEVMODE, zeros claim none; either way exactly
  // kDevModeSize bytes must be written.
  for (BYTE fill : {BYTE(0xCD), BYTE(0x00)}) {
    SCOPED_TRACE(fill);
    std::vector<BYTE> out(kDevModeSize + 64, fill);
    LONG cb = static_cast<LONG>(kDevModeSize);
    ASSERT_TRUE(convert_(Name(), reinterpret_cast<PDEVMODEW>(foreign.data()), reinterpret_cast<PDEVMODEW>(out.data()),
                         &cb, CDM_CONVERT));
    for (size_t i = kDevModeSize; i < out.size(); ++i) ASSERT_EQ(out[i], fill) << "byte " << i;
    out.resize(kDevModeSize);
    EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(out)));
    // The input's spec version 0x400 makes it foreign, so its private record is not taken.
    EXPECT_EQ(OemDevOf(out)->nCopies, 1);  // the printer's, not the foreign record's
    // 10,816 total minus the 220-byte public DEVMODE.
    EXPECT_EQ(PublicOf(out)->dmDriverExtra, 10596);

    // DrvDocumentProperties: the caller's buffer is the size that fMode 0
    // answered, 10,816 bytes.
    std::vector<BYTE> props(kDevModeSize + 64, fill);
    HANDLE h = Open();
    // DM_COPY | DM_MODIFY merges the foreign input into the printer's settings and writes them,
    // again bounded by the driver's size, not the buffer's fill.
    ASSERT_EQ(docProps_(nullptr, h, Name(), reinterpret_cast<PDEVMODEW>(props.data()),
                        reinterpret_cast<PDEVMODEW>(foreign.data()), DM_COPY | DM_MODIFY),
              1);
    ClosePrinter(h);
    for (size_t i = kDevModeSize; i < props.size(); ++i) ASSERT_EQ(props[i], fill) << "byte " << i;
    props.resize(kDevModeSize);
    EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(props)));
  }
}

TEST_F(DevModeContractTest, TheFirstUseRecordSeedsTheDriverDefaultOnce) {
  Install();
  OEMDEV seed = g_OemDevTemplate;
  seed.nCopies = 5;
  // The seed is a whole OEMDEV; only a record of exactly that size is used.
  SetPrinterData(u"EasySetFirstOEMDev", REG_BINARY, &seed, sizeof(seed));

  std::vector<BYTE> first = DriverDefault();
  EXPECT_EQ(OemDevOf(first)->nCopies, 5);
  EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(first)));  // checksum stored over the seeded record
  // After seeding once, the value is replaced by a single zero byte, so the next driver default is
  // the plain one with 1 copy.
  EXPECT_EQ(PrinterData(u"EasySetFirstOEMDev"), std::vector<BYTE>{0});

  std::vector<BYTE> second = DriverDefault();
  EXPECT_EQ(OemDevOf(second)->nCopies, 1);
  EXPECT_EQ(PrinterData(u"EasySetFirstOEMDev"), std::vector<BYTE>{0});  // one byte, left alone

  // A record of another size seeds nothing and is not touched.
  std::vector<BYTE> odd(100, 0x33);
  // 100 bytes is not sizeof(OEMDEV): the record seeds nothing and is left as written.
  SetPrinterData(u"EasySetFirstOEMDev", REG_BINARY, odd.data(), static_cast<DWORD>(odd.size()));
  std::vector<BYTE> third = DriverDefault();
  EXPECT_EQ(OemDevOf(third)->nCopies, 1);
  EXPECT_EQ(PrinterData(u"EasySetFirstOEMDev"), odd);
}

TEST_F(DevModeContractTest, AStandardUserLeavesTheFirstUseRecordInPlace) {
  Install();
  OEMDEV seed = g_OemDevTemplate;
  seed.nCopies = 5;
  SetPrinterData(u"EasySetFirstOEMDev", REG_BINARY, &seed, sizeof(seed));
  // A standard user still gets the seed (5 copies), but the record keeps its full size instead of
  // being cleared.
  Standin_SetAdministrator(FALSE);
  std::vector<BYTE> dm = DriverDefault();
  EXPECT_EQ(OemDevOf(dm)->nCopies, 5);
  EXPECT_EQ(PrinterData(u"EasySetFirstOEMDev").size(), sizeof(OEMDEV));
}

TEST_F(DevModeContractTest, TheFirstPresetsAreInstalledUntilThePrinterIsMarked) {
  Install();
  struct Case {
    const char *what;
    int marker;  // -1: no "SetEasySetPreset" value
    int calls;
  };
  // Without the marker or with 0, each driver default calls the library's SetEasySetPreset export
  // once; with 1 it is not called.
  const Case cases[] = {{"no marker", -1, 1}, {"marker 0", 0, 1}, {"marker 1", 1, 0}};
  // UiCalls counts from the start of the test, so each case compares against the running total of
  // the one before it.
  int before = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    // Each case starts with the marker removed, then sets it only when the case asks.
    DeletePrinterDataW(h, const_cast<LPWSTR>(u"SetEasySetPreset"));
    ClosePrinter(h);
    if (c.marker >= 0) {
      DWORD value = static_cast<DWORD>(c.marker);
      SetPrinterData(u"SetEasySetPreset", REG_DWORD, &value, sizeof(value));
    }
    DriverDefault();
    int calls = UiCalls("SetEasySetPreset");
    EXPECT_EQ(calls - before, c.calls);
    before = calls;
  }
}

TEST_F(DevModeContractTest, WithoutThePresetExportTheDriverDefaultIsStillMade) {
  // The minimal user-interface library lacks the preset export, and the driver default must still
  // come out valid.
  Install(Ui::Minimal);
  std::vector<BYTE> dm = DriverDefault();
  EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(dm)));
  EXPECT_EQ(SignatureOf(dm), DWORD(DRIVERDEVMODE_SIGNATURE));
}

TEST_F(DevModeContractTest, StoredSettingsCountOnlyWithTheirWholePrinterWidePart) {
  Install();
  struct Case {
    const char *what;
    bool storeDevMode, foreign;
    DWORD cb1, cb2;  // 0: value missing
    uint16_t copies;
  };
  // The stored per-user DEVMODE's 7 copies count only when Private DevMode01 is exactly 1,024
  // bytes and Private DevMode02 exactly 220; one byte short or long, a missing value, no stored
  // DEVMODE or a foreign one all give the default 1 copy.
  const Case cases[] = {
      {"intact", true, false, 1024, 220, 7},
      {"second value missing", true, false, 1024, 0, 1},
      {"first value missing", true, false, 0, 220, 1},
      {"first value short", true, false, 1023, 220, 1},
      {"second value long", true, false, 1024, 221, 1},
      {"no DEVMODE stored", false, false, 1024, 220, 1},
      {"foreign DEVMODE stored", true, true, 1024, 220, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    DeletePrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01"));
    DeletePrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode02"));
    PRINTER_INFO_9W none = {nullptr};
    // Level 9 with a null DEVMODE clears any per-user DEVMODE left by the previous case.
    ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&none), 0));
    ClosePrinter(h);
    if (c.storeDevMode) {
      std::vector<BYTE> stored = OwnDevMode(7);
      // Flipping one checksum bit makes the stored DEVMODE fail the driver's check.
      if (c.foreign) OemDevOf(stored)->dwCheckSum ^= 1;
      StoreUserDevMode(stored);
    }
    if (c.cb1) {
      std::vector<BYTE> part(c.cb1, 0x11);
      SetPrinterData(u"Private DevMode01", REG_BINARY, part.data(), c.cb1);
    }
    if (c.cb2) {
      std::vector<BYTE> part(c.cb2, 0x22);
      SetPrinterData(u"Private DevMode02", REG_BINARY, part.data(), c.cb2);
    }
    std::vector<BYTE> current = CurrentSettings();
    EXPECT_EQ(OemDevOf(current)->nCopies, c.copies);
    // Whichever source wins, the settings handed out are always a valid record of this driver.
    EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(current)));
  }
}

TEST_F(DevModeContractTest, DocumentPropertiesWithoutASheet) {
  Install();
  // Taken right after set-up, so the end of the test can show that none of the cases rewrote it.
  const std::vector<BYTE> storedPart = PrinterData(u"Private DevMode01");
  std::vector<BYTE> landscape = OwnDevMode(4);
  PublicOf(landscape)->dmFields = DM_ORIENTATION;
  PublicOf(landscape)->dmOrientation = DMORIENT_LANDSCAPE;
  struct Case {
    const char *what;
    DWORD mode;
    bool withIn, withOut;
    LONG result;
    DWORD error;        // checked for -1
    bool outWritten;
  };
  // Mode 0 and DM_UPDATE without an output both answer the size; DM_MODIFY without DM_COPY merges
  // but writes no output; DM_PROMPT opens a sheet that nobody answers here, so it returns
  // IDCANCEL.
  const Case cases[] = {
      {"size query", 0, false, false, 10816, 0, false},
      {"copy without output", DM_COPY, false, false, -1, ERROR_INVALID_PARAMETER, false},
      {"modify without input", DM_MODIFY | DM_COPY, false, true, -1, ERROR_INVALID_PARAMETER, false},
      {"prompt: the sheet cancelled", DM_PROMPT | DM_COPY, false, true, IDCANCEL, 0, false},
      {"update without output", DM_UPDATE, false, false, 10816, 0, false},
      {"update alone", DM_UPDATE, false, true, 1, 0, true},
      {"copy and modify", DM_COPY | DM_MODIFY, true, true, 1, 0, true},
      {"modify alone", DM_MODIFY, true, true, 1, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out(kDevModeSize, 0xCD);
    HANDLE h = Open();
    SetLastError(0);
    LONG result = docProps_(nullptr, h, Name(), c.withOut ? reinterpret_cast<PDEVMODEW>(out.data()) : nullptr,
                            c.withIn ? reinterpret_cast<PDEVMODEW>(landscape.data()) : nullptr, c.mode);
    ClosePrinter(h);
    EXPECT_EQ(result, c.result);
    if (result == -1 && c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    // Only the first byte is checked for a write, since every written DEVMODE changes it from
    // 0xCD.
    EXPECT_EQ(out[0] != 0xCD, c.outWritten);
    if (c.outWritten) {
      EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(out)));
      // Landscape only when the landscape input was merged; otherwise the printer's portrait.
      EXPECT_EQ(PublicOf(out)->dmOrientation, c.withIn ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    }
  }
  // DM_UPDATE alone merged into the output but left the printer's data as
  // its set-up stored it.
  EXPECT_EQ(storedPart.size(), 1024u);
  EXPECT_EQ(PrinterData(u"Private DevMode01"), storedPart);

  // A sheet nobody answers is cancelled; without the sheet library there is none.
  std::vector<BYTE> out(kDevModeSize);
  HANDLE h = Open();
  // With an output the advanced sheet opens and is cancelled; with none it fails with -1 and
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(advProps_(nullptr, h, Name(), reinterpret_cast<PDEVMODEW>(out.data()), nullptr), IDCANCEL);
  EXPECT_EQ(advProps_(nullptr, h, Name(), nullptr, nullptr), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // With the common property sheet library missing, DM_PROMPT cannot show its sheet and returns
  // -1.
  Standin_SetLibraryMissing(u"COMPSTUI.DLL", TRUE);
  EXPECT_EQ(docProps_(nullptr, h, Name(), reinterpret_cast<PDEVMODEW>(out.data()), nullptr, DM_PROMPT | DM_COPY), -1);
  Standin_SetLibraryMissing(u"COMPSTUI.DLL", FALSE);
  ClosePrinter(h);
}

TEST_F(DevModeContractTest, CapabilitiesSeeThePrintersRecordWithTheCallersFieldsMerged) {
  Install();
  HANDLE h = Open();
  // The field mask comes from the user-interface library's capabilities export; the double then
  // records the printer handle it got and whether it was handed a DEVMODE.
  EXPECT_EQ(caps_(h, Name(), DC_FIELDS, nullptr, nullptr), 0x2003f0fu);
  auto lastPrinter = reinterpret_cast<PFN_UiDouble_LastPrinter>(GetProcAddress(UiModule(), "UiDouble_LastPrinter"));
  auto lastDevDMode = reinterpret_cast<PFN_UiDouble_LastHadDevDMode>(GetProcAddress(UiModule(), "UiDouble_LastHadDevDMode"));
  EXPECT_EQ(lastPrinter(), h);
  EXPECT_TRUE(lastDevDMode());
  EXPECT_EQ(caps_(h, Name(), DC_SIZE, nullptr, nullptr), 220u);
  WORD papers[4] = {};
  // With no buffer the call only counts; with one it also fills the two paper codes.
  EXPECT_EQ(caps_(h, Name(), DC_PAPERS, nullptr, nullptr), 2u);
  EXPECT_EQ(caps_(h, Name(), DC_PAPERS, papers, nullptr), 2u);
  EXPECT_EQ(papers[0], 9);
  EXPECT_EQ(papers[1], 1);
  // The double answers nothing for DC_NUP, and the driver passes on the -1 failure answer as an
  // unsigned value.
  EXPECT_EQ(caps_(h, Name(), DC_NUP, nullptr, nullptr), 0xFFFFFFFFu);
  ClosePrinter(h);
}

TEST_F(DevModeContractTest, CapabilitiesFailWithoutTheExport) {
  Install(Ui::Minimal);
  HANDLE h = Open();
  // The minimal library has no capabilities export, so every capability query fails with -1.
  EXPECT_EQ(caps_(h, Name(), DC_FIELDS, nullptr, nullptr), 0xFFFFFFFFu);
  ClosePrinter(h);
}

TEST_F(DevModeContractTest, AModelThatCannotCollateStatesCollateFalse) {
  struct Case {
    const char *what;
    Data data;
    DWORD fields;
  };
  // A model whose copies range allows at most 1 gets a field mask with a bit the shipped model
  // lacks, and dmCollate is 0 in both.
  const Case cases[] = {
      {"shipped model", Data{}, 0x2003f0f},
      {"one copy at most", Data{true, "section Copies range\n  min = 1\n  max = 1\n  default = 1\nend\n"},
       0x200bf0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (hC_) FreeLibrary(hC_);
    hC_ = nullptr;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    StandinTest::TearDown();
    StandinTest::SetUp();
    dir_ = HomeDir() + "/driver";
    std::filesystem::create_directories(dir_);
    Install(Ui::Full, c.data);
    std::vector<BYTE> dm = DriverDefault();
    EXPECT_EQ(PublicOf(dm)->dmFields, c.fields);
    EXPECT_EQ(PublicOf(dm)->dmCollate, 0);
  }
}

// The same contract with the user-interface library of the package.
TEST_F(DevModeContractTest, WithTheShippedLibrariesTheDefaultsAreTheModels) {
  if (!InstallShipped()) GTEST_SKIP() << "TAVLIN_U.DLL is not built";
  std::vector<BYTE> dm = DriverDefault();
  EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(dm)));
  // The version the driver stamps; the 0x0101 case above shows any other makes a DEVMODE foreign.
  EXPECT_EQ(PublicOf(dm)->dmDriverVersion, 0x0100);
  // The public paper size mirrors the one in the private record.
  EXPECT_EQ(PublicOf(dm)->dmPaperSize, OemDevOf(dm)->nPaperSize);
  EXPECT_EQ(OemDevOf(dm)->nColorMode, 0);

  // An own DEVMODE's private part is taken; a foreign one's is not.
  std::vector<BYTE> own = dm;
  OemDevOf(own)->nCopies = 7;
  Odm_StoreChecksum(OemDevOf(own));
  PublicOf(own)->dmFields = 0;
  std::vector<BYTE> taken = Convert(own);
  EXPECT_EQ(OemDevOf(taken)->nCopies, 7);
  // The same record with spec version 0x400 is no longer the driver's own, so its 7 copies are
  // dropped.
  PublicOf(own)->dmSpecVersion = 0x400;
  std::vector<BYTE> notTaken = Convert(own);
  EXPECT_EQ(OemDevOf(notTaken)->nCopies, 1);

  // The first-use record seeds the driver default once.
  OEMDEV seed;
  // The seed is copied from the shipped default so that its model and other fields match, then
  // re-checksummed after the change.
  memcpy(&seed, OemDevOf(dm), sizeof(seed));
  seed.nCopies = 5;
  Odm_StoreChecksum(&seed);
  SetPrinterData(u"EasySetFirstOEMDev", REG_BINARY, &seed, sizeof(seed));
  std::vector<BYTE> seeded = DriverDefault();
  EXPECT_EQ(OemDevOf(seeded)->nCopies, 5);
  EXPECT_EQ(PrinterData(u"EasySetFirstOEMDev"), std::vector<BYTE>{0});
  std::vector<BYTE> again = DriverDefault();
  EXPECT_EQ(OemDevOf(again)->nCopies, 1);

  HANDLE h = Open();
  // The copies limit comes from the shipped model's description.
  EXPECT_EQ(caps_(h, Name(), DC_COPIES, nullptr, nullptr), 9999u);
  ClosePrinter(h);
}

TEST_F(DevModeContractTest, WithTheShippedLibrariesAMonoDriverPrintsInBlackAndWhite) {
  if (!InstallShipped(u"ZT7210 PCL XL Mono")) GTEST_SKIP() << "TAVLIN_U.DLL is not built";
  std::vector<BYTE> dm = DriverDefault();
  EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(dm)));
  // The mono model gives nColorMode 1, where the colour model's default above is 0.
  EXPECT_EQ(OemDevOf(dm)->nColorMode, 1);
}

}  // namespace
