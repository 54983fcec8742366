// A printer device context on a printer of the shipped model, its driver
// files being the deliverables: what GDI reports of the page is what the
// rendering library computed for A4 at 600 dpi.
#include <string>

#include "printer_setup.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"
#include "win/wingdi.h"

namespace {

constexpr short kPaperA4 = 9;  // dmPaperSize of A4

class PackagePrinterDcTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    std::u16string dir = TestBinDirWin();
    if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
    std::string error;
    PrinterSetup setup;
    setup.name = kPrinter;
    ASSERT_TRUE(Setup_AddPrinter(setup, dir, error)) << error;
  }

  static constexpr const char16_t *kPrinter = u"ZT7210 Office";
};

TEST_F(PackagePrinterDcTest, A4At600DpiReachesGetDeviceCaps) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof(dm);
  dm.dmSpecVersion = 0x401;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = kPaperA4;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &dm);
  ASSERT_NE(nullptr, hdc) << GetLastError();
  struct Case {
    int index;
    int expected;
  };
  // 210 x 297 mm at 600 dpi, less the model's 99-pixel margins on each side.
  const Case cases[] = {
      {TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 600},      {LOGPIXELSY, 600},     {PHYSICALWIDTH, 4960},
      {PHYSICALHEIGHT, 7015},      {PHYSICALOFFSETX, 99},  {PHYSICALOFFSETY, 99}, {HORZRES, 4762},
      {VERTRES, 6817},             {BITSPIXEL, 24},        {PLANES, 1},           {TEXTCAPS, 0x419},
  };
  for (const Case &c : cases) EXPECT_EQ(c.expected, GetDeviceCaps(hdc, c.index)) << "index " << c.index;
  EXPECT_TRUE(DeleteDC(hdc));
}

}  // namespace
