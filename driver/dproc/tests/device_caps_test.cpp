// The DeviceCapabilities answers: by index from the model and the settings,
// the paper lists with and without the printer's custom papers and forms,
// and the device-dependent library's first say.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "custom_paper.h"
#include "ui_fixture.h"

namespace {

// SetUp runs the base fixture's setup before ResetSettings, so each test starts from reset
// settings.
class DeviceCapsTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
  }
  // Asks with the fixture's public, record and printer-wide settings. pOutput defaults to null,
  // which gets a count or a single value instead of a filled buffer.
  DWORD Caps(WORD index, void *pOutput = nullptr) {
    return Dmd_DeviceCapabilities(&Public(), &Record(), &PrinterWide(), 0, index, pOutput);
  }
  // Counts paper rows up to the first one whose key starts with a zero character, so the list must
  // end with such a row.
  int ModelPapers() {
    int n = 0;
    while (g_pDeviceModel->PaperSizeList[n].szKey[0]) ++n;
    return n;
  }
};

TEST_F(DeviceCapsTest, AnswersByIndex) {
  // Arbitrary values show that DC_FIELDS and DC_EXTRA echo dmFields and dmDriverExtra rather than
  // constants.
  Public().dmFields = 0x1234567;
  Public().dmDriverExtra = 10596;
  struct Case {
    WORD index;
    DWORD expected;
  } cases[] = {
      {DC_FIELDS, 0x1234567},
      {DC_DUPLEX, 1},
      {DC_SIZE, 220},
      {DC_EXTRA, 10596},
      {DC_VERSION, 0x401},
      {DC_DRIVER, 0x100},
      {DC_TRUETYPE, DCTT_SUBDEV},
      {DC_ORIENTATION, 90},
      {DC_COPIES, 9999},
      {DC_COLLATE, 0},
      {DC_PRINTRATE, 45},
      {DC_PRINTRATEUNIT, 1},
      {DC_PRINTRATEPPM, 45},
      {DC_STAPLE, 1},
      {DC_COLORDEVICE, 1},
      {DC_NUP, 0xFFFFFFFF},
      {DC_BINS, 0xFFFFFFFF},
      {DC_BINNAMES, 0xFFFFFFFF},
      {DC_FILEDEPENDENCIES, 0xFFFFFFFF},
      {99, 0xFFFFFFFF},
  };
  // 0xFFFFFFFF answers unsupported indexes, including the unknown 99. The streamed index names a
  // failing case.
  for (const Case &c : cases) EXPECT_EQ(Caps(c.index), c.expected) << c.index;

  // nTTFont 1 turns the TrueType answer to download and 2 turns it to 0. bLandscape270 turns the
  // orientation answer from 90 to 270.
  Record().nTTFont = 1;
  Record().bLandscape270 = 1;
  EXPECT_EQ(Caps(DC_TRUETYPE), static_cast<DWORD>(DCTT_DOWNLOAD));
  EXPECT_EQ(Caps(DC_ORIENTATION), 270u);
  Record().nTTFont = 2;
  EXPECT_EQ(Caps(DC_TRUETYPE), 0u);

  // A null public or record argument gives 0xFFFFFFFF even for DC_DUPLEX, which otherwise answers
  // 1.
  EXPECT_EQ(Dmd_DeviceCapabilities(nullptr, &Record(), &PrinterWide(), 0, DC_DUPLEX, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(Dmd_DeviceCapabilities(&Public(), nullptr, &PrinterWide(), 0, DC_DUPLEX, nullptr), 0xFFFFFFFFu);
}

TEST_F(DeviceCapsTest, PrintRatesOnlyFromWindows2000On) {
  // Under version 4.0 the three print-rate indexes are unsupported and staple and color answer 0.
  // Version 5.0 brings the rate of 45 back.
  Standin_SetOsVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(Caps(DC_PRINTRATE), 0xFFFFFFFFu);
  EXPECT_EQ(Caps(DC_PRINTRATEUNIT), 0xFFFFFFFFu);
  EXPECT_EQ(Caps(DC_PRINTRATEPPM), 0xFFFFFFFFu);
  EXPECT_EQ(Caps(DC_STAPLE), 0u);
  EXPECT_EQ(Caps(DC_COLORDEVICE), 0u);
  Standin_SetOsVersion(5, 0, 2195, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(Caps(DC_PRINTRATE), 45u);
}

TEST_F(DeviceCapsTest, PrintRateOfTheMachineChosenInTheDeviceOptions) {
  // The chosen machine sets DC_PRINTRATE (35 for ZT7205, 55 for ZT7215), while the
  // pages-per-minute answer stays 45.
  ASSERT_TRUE(Dev_SetDeviceOptionValue(&PrinterWide().Option, nullptr, "OpMachine", "ZT7205"));
  EXPECT_EQ(Caps(DC_PRINTRATE), 35u);
  EXPECT_EQ(Caps(DC_PRINTRATEUNIT), 1u);
  EXPECT_EQ(Caps(DC_PRINTRATEPPM), 45u) << "the machine rows name no PrintRatePPM";
  ASSERT_TRUE(Dev_SetDeviceOptionValue(&PrinterWide().Option, nullptr, "OpMachine", "ZT7215"));
  EXPECT_EQ(Caps(DC_PRINTRATE), 55u);
}

TEST_F(DeviceCapsTest, ExtentsPackWidthLowAndLengthHigh) {
  // extent[2] starts at -1 to show that only two values are written. The return packs 1480
  // (0x05C8) high and 900 (0x0384) low.
  int32_t extent[3] = {0, 0, -1};
  EXPECT_EQ(Caps(DC_MINEXTENT, extent), 0x05C80384u);
  EXPECT_EQ(extent[0], 900);
  EXPECT_EQ(extent[1], 1480);
  EXPECT_EQ(extent[2], -1);
  EXPECT_EQ(Caps(DC_MAXEXTENT), (12000u << 16) | 3200u);
}

TEST_F(DeviceCapsTest, PapersWithAndWithoutThePrintersCustomPapersAndForms) {
  const DWORD nModel = static_cast<DWORD>(ModelPapers());
  // A single custom paper with id 512 is stored on the printer. Its 210000 by 150000 size comes
  // back from DC_PAPERSIZE as 2100 by 1500.
  CustomPaperData custom = {};
  custom.nCount = 1;
  // The 10 bytes hold four UTF-16 characters and the terminating zero.
  memcpy(custom.Entries[0].szName, u"Card", 10);
  custom.Entries[0].nWidth = 210000;
  custom.Entries[0].nLength = 150000;
  custom.Entries[0].nPaperId = 512;
  SetPrinterBinary(hPrinter_, CUSTOM_PAPER_VALUE_NAME, &custom, sizeof(custom));

  // Without a printer handle the custom papers are not counted, even with server forms on.
  Record().hPrinter = nullptr;
  PrinterWide().Option.bUseServerForm = 1;
  EXPECT_EQ(Caps(DC_PAPERS), nModel) << "no printer handle: the model's papers only";

  Record().hPrinter = hPrinter_;
  PrinterWide().Option.bUseServerForm = 0;
  EXPECT_EQ(Caps(DC_PAPERS), nModel + 1) << "no server forms while the printer does not use them";

  // Custom papers follow the model's papers, so index nModel holds the id 512.
  std::vector<int16_t> ids(nModel + 1);
  EXPECT_EQ(Caps(DC_PAPERS, ids.data()), nModel + 1);
  EXPECT_EQ(ids[0], 8);
  EXPECT_EQ(ids[nModel], 512);
  std::vector<int32_t> sizes(2 * (nModel + 1));
  Caps(DC_PAPERSIZE, sizes.data());
  EXPECT_EQ(sizes[2 * nModel], 2100);
  EXPECT_EQ(sizes[2 * nModel + 1], 1500);
  // Paper names take 64 WCHARs each, so the custom name starts at 64 * nModel.
  std::vector<WCHAR> names(64 * (nModel + 1));
  EXPECT_EQ(Caps(DC_PAPERNAMES, names.data()), nModel + 1);
  EXPECT_EQ(Standin_Utf16ToUtf8(&names[64 * nModel]), "Card");
  EXPECT_EQ(Caps(DC_MEDIAREADY), nModel + 1);

  // With server forms on, forms follow the custom papers, with ids from 0x1001.
  PrinterWide().Option.bUseServerForm = 1;
  const DWORD nAll = Caps(DC_PAPERS);
  EXPECT_GT(nAll, nModel + 1);
  std::vector<int16_t> all(nAll);
  Caps(DC_PAPERS, all.data());
  EXPECT_EQ(all[nModel + 1], 0x1001);
  EXPECT_EQ(all[nModel + 2], 0x1002);
}

TEST_F(DeviceCapsTest, ResolutionsAndMediaTypes) {
  int32_t pairs[4] = {};
  // Resolutions come as x,y pairs, so two entries fill four slots.
  EXPECT_EQ(Caps(DC_ENUMRESOLUTIONS, pairs), 2u);
  EXPECT_EQ((std::vector<int32_t>(pairs, pairs + 4)), (std::vector<int32_t>{600, 600, 1200, 1200}));
  const DWORD nTypes = Caps(DC_MEDIATYPES);
  ASSERT_GT(nTypes, 2u);
  std::vector<int32_t> types(nTypes);
  EXPECT_EQ(Caps(DC_MEDIATYPES, types.data()), nTypes);
  EXPECT_EQ(types[0], 256);
  EXPECT_EQ(types[1], 257);
  std::vector<WCHAR> names(64 * nTypes);
  EXPECT_EQ(Caps(DC_MEDIATYPENAMES, names.data()), nTypes);
  EXPECT_EQ(Standin_Utf16ToUtf8(&names[64]), "Plain");
}

// A device-dependent library's capability procedure that answers DC_BINS
// with three trays and declines the rest, remembering what it was given.
struct DeviceCall {
  // Holds the last call's model, option table and options, while the call count carries over
  // across calls.
  const DeviceModel *pModel;
  const DeviceOptionRow *pTable;
  const DevOption *pOption;
  int calls;
} g_deviceCall;

BOOL DeviceCapabilities(const DeviceModel *pModel, const DeviceOptionRow *pTable, const OEMDEV *,
                        const DevOption *pOption, WORD wCapability, void *, DWORD *pdwResult) {
  // Declined calls are recorded too, so calls counts both kinds.
  g_deviceCall = {pModel, pTable, pOption, g_deviceCall.calls + 1};
  // FALSE hands the index back to Dmd_DeviceCapabilities. TRUE makes *pdwResult the answer.
  if (wCapability != DC_BINS) return FALSE;
  *pdwResult = 3;
  return TRUE;
}

TEST_F(DeviceCapsTest, TheDeviceDependentLibraryIsAskedFirst) {
  g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DEVICE_CAPABILITIES] = reinterpret_cast<FARPROC>(DeviceCapabilities);
  g_deviceCall = {};
  EXPECT_EQ(Caps(DC_BINS), 3u);
  EXPECT_EQ(g_deviceCall.pModel, g_pDeviceModel);
  EXPECT_EQ(g_deviceCall.pTable, g_pDeviceOptionTable);
  EXPECT_EQ(g_deviceCall.pOption, &PrinterWide().Option);
  EXPECT_EQ(Caps(DC_COPIES), 9999u) << "declined: answered here";
  EXPECT_EQ(g_deviceCall.calls, 2);
  // With null printer-wide settings the procedure is still asked and receives a null option
  // pointer.
  EXPECT_EQ(Dmd_DeviceCapabilities(&Public(), &Record(), nullptr, 0, DC_BINS, nullptr), 3u);
  EXPECT_EQ(g_deviceCall.pOption, nullptr);
}

}  // namespace
