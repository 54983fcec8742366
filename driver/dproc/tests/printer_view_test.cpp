// The printer view's request, its drawing through the device-dependent
// library's slot, the preview frame and the view and web buttons.
#include <gtest/gtest.h>
#include <standin/gdi_log.h>
#include <standin/strings.h>
#include <standin/ui_common.h>
#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/windows.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser_gdi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "preview.h"
#include "gdi_canvas.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

class PrinterViewTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Standin_UiReset();
    sheet_.state().hPrinter = hPrinter_;
  }
  void TearDown() override {
    if (hDevice_) FreeLibrary(hDevice_);
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  // The double of the device-dependent library in the slot table.
  void BindDeviceLibrary() {
    hDevice_ = LoadLibraryW(Standin_Utf8ToUtf16(DoublePath("TAVLIN_D.DLL").c_str()).c_str());
    ASSERT_NE(hDevice_, nullptr);
    g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DRAW_PRINTER_VIEW] = GetProcAddress(hDevice_, "DrawPrinterView");
    ASSERT_NE(g_UiModule.DeviceProcs.Slots[DDPROC_SLOT_DRAW_PRINTER_VIEW], nullptr);
  }
  PrinterViewRequest Build(int bDocument) {
    PrinterViewRequest request = {};
    Page_BuildPrinterViewRequest(bDocument, sheet_.page(), &request);
    return request;
  }

  UiSheet sheet_;
  HMODULE hDevice_ = nullptr;
};

int FlagAt(const PrinterViewRequest &request, size_t offset) {
  int32_t value;
  memcpy(&value, reinterpret_cast<const BYTE *>(&request) + offset, sizeof value);
  return value;
}

TEST_F(PrinterViewTest, RequestOfThePrinterPagesCarriesOnlyTheTables) {
  OEMDEV &rec = sheet_.record();
  rec.nDefaultSource = 257;
  rec.nOutBin = 258;
  rec.bCenterStapleFold = 1;
  const PrinterViewRequest request = Build(0);
  // The request is packed: its members are copied out before they are compared.
  EXPECT_EQ(+request.bDocument, 0);
  EXPECT_EQ(static_cast<const void *>(request.pOptionTable), static_cast<const void *>(g_pDeviceOptionTable));
  EXPECT_EQ(static_cast<const void *>(request.pDevOption), static_cast<const void *>(Ui_GetDevOption(sheet_.page())));
  EXPECT_EQ(request.szTrayKey[0], 0);
  for (size_t offset = offsetof(PrinterViewRequest, Flags); offset < sizeof request; offset += 4)
    EXPECT_EQ(FlagAt(request, offset), 0) << "at " << offset;
}

TEST_F(PrinterViewTest, RequestWithoutDeviceOptionsStaysZero) {
  UiSheet broken;
  broken.state().wHostKind = 0x0005;  // a form byte of neither form: no device options
  PrinterViewRequest request = {};
  Page_BuildPrinterViewRequest(1, broken.page(), &request);
  const PrinterViewRequest zero = {};
  EXPECT_EQ(memcmp(&request, &zero, sizeof request), 0);
  Page_BuildPrinterViewRequest(1, nullptr, &request);
  EXPECT_EQ(memcmp(&request, &zero, sizeof request), 0);
}

// Each output bin sets the flag at its place; other values none.
TEST_F(PrinterViewTest, OutputBinFlags) {
  const struct {
    int16_t nOutBin;
    int nOffset;  // -1: no flag
  } cases[] = {{258, 49}, {271, 53}, {272, 57}, {274, 61}, {276, 65}, {273, 69}, {275, 73}, {277, 77},
               {278, 81}, {279, 85}, {280, 89}, {281, 93}, {270, -1}, {0, -1}};
  for (const auto &c : cases) {
    sheet_.record().nOutBin = c.nOutBin;
    const PrinterViewRequest request = Build(1);
    for (size_t offset = 49; offset < sizeof request; offset += 4)
      EXPECT_EQ(FlagAt(request, offset), int(offset == size_t(c.nOffset))) << c.nOutBin << " at " << offset;
  }
}

TEST_F(PrinterViewTest, TrayAndFoldingFromTheSettingsOrTheirOverrides) {
  OEMDEV &rec = sheet_.record();
  PreviewOverrides &slots = sheet_.workArea().Overrides;
  rec.nDefaultSource = 257;
  EXPECT_STREQ(Build(1).szTrayKey, "InTray1");
  rec.nDefaultSource = 9999;
  EXPECT_STREQ(Build(1).szTrayKey, "");
  // A page checking a change keeps the view on the value before it.
  slots.nDefaultSource = {1, 257};
  slots.nOutBin = {1, 271};
  rec.nOutBin = 258;
  PrinterViewRequest request = Build(1);
  EXPECT_STREQ(request.szTrayKey, "InTray1");
  EXPECT_EQ(FlagAt(request, 49), 0);
  EXPECT_EQ(FlagAt(request, 53), 1);

  rec.bCenterStapleFold = 1;
  rec.bFolding = 1;
  rec.nFoldingMode = 3;
  request = Build(1);
  EXPECT_EQ(FlagAt(request, 97), 1);
  EXPECT_EQ(FlagAt(request, 109), 1);
  EXPECT_EQ(FlagAt(request, 113), 0);
  slots.nFoldingMode = {1, 5};
  slots.bCenterStapleFold = {1, 0};
  request = Build(1);
  EXPECT_EQ(FlagAt(request, 97), 0);
  EXPECT_EQ(FlagAt(request, 109), 0);
  EXPECT_EQ(FlagAt(request, 113), 1);
  slots.bFolding = {1, 0};
  request = Build(1);
  EXPECT_EQ(FlagAt(request, 113), 0);
  EXPECT_EQ(FlagAt(request, 101) | FlagAt(request, 105), 0) << "reserved";
}

// A tray key that fills its row's field without a terminator stays within
// the request's 32 bytes and is terminated there.
TEST_F(PrinterViewTest, LongTrayKeyIsCutWithinItsField) {
  InTrayRow &row = g_pDeviceModel->InTrayList[1];
  const std::string saved = row.szKey;
  memset(row.szKey, 'K', sizeof row.szKey);
  sheet_.record().nDefaultSource = static_cast<int16_t>(row.nValue);
  sheet_.record().nOutBin = 258;
  const PrinterViewRequest request = Build(1);
  EXPECT_EQ(std::string(request.szTrayKey), std::string(31, 'K'));
  EXPECT_EQ(FlagAt(request, 49), 1) << "the flags after the key are not overwritten";
  memset(row.szKey, 0, sizeof row.szKey);
  memcpy(row.szKey, saved.c_str(), saved.size());
}

TEST_F(PrinterViewTest, WithoutTheDeviceLibraryNothingIsDrawn) {
  gdi_test::Canvas canvas(120, 90);
  const std::vector<COLORREF> before = canvas.Pixels();
  const RECT rc = {0, 0, 120, 90};
  Page_DrawPrinterView(canvas.dc(), &rc, sheet_.page(), 1);
  EXPECT_EQ(canvas.Pixels(), before) << "not even the frame";
}

TEST_F(PrinterViewTest, DeviceLibraryDrawsInsideTheFrame) {
  BindDeviceLibrary();
  sheet_.record().nDefaultSource = 257;  // tray 1, highlighted on the document pages
  const RECT rc = {0, 0, 120, 100};
  gdi_test::Canvas doc(120, 100), printer(120, 100);
  Page_DrawPrinterView(doc.dc(), &rc, sheet_.page(), 1);
  Page_DrawPrinterView(printer.dc(), &rc, sheet_.page(), 0);
  const COLORREF kShadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF, kLight = GetSysColor(COLOR_3DLIGHT) & 0xFFFFFF;
  EXPECT_EQ(doc.At(1, 50), kShadow);
  EXPECT_EQ(doc.At(60, 1), kShadow);
  EXPECT_EQ(doc.At(118, 50), kLight);
  EXPECT_EQ(doc.At(60, 98), kLight);
  // The double puts tray 1 below the body: orange on the document pages only.
  const int cy = 96, band = cy / 10, yTray1 = 2 + band + 2 * band + 3 * band + 5;
  EXPECT_EQ(doc.At(60, yTray1), RGB(255, 140, 0));
  EXPECT_EQ(printer.At(60, yTray1), RGB(110, 110, 120));
}

// The printer pages always show the printer view; the document pages while
// the sheet's flag is set, else their own view.
TEST_F(PrinterViewTest, PreviewPicksTheView) {
  BindDeviceLibrary();
  sheet_.record().nDefaultSource = 257;
  const RECT rc = {0, 0, 120, 100};
  const int band = 96 / 10, yTray1 = 2 + band + 2 * band + 3 * band + 5;
  auto draw = [&](int nTemplateId) {
    auto canvas = std::make_unique<gdi_test::Canvas>(120, 100);
    Page_DrawPreview(nTemplateId, nullptr, canvas->dc(), &rc, sheet_.page(), 0);
    return canvas;
  };
  EXPECT_EQ(draw(PAGE_TEMPLATE_PRINTER_SETTINGS)->At(60, yTray1), RGB(110, 110, 120));
  EXPECT_EQ(draw(PAGE_TEMPLATE_PRINTER_CONFIGURE)->At(60, yTray1), RGB(110, 110, 120));
  const HMODULE hImages = g_UiModule.hImgRes;
  g_UiModule.hImgRes = nullptr;  // the quality view's pictures missing: its ground alone
  EXPECT_EQ(draw(PAGE_TEMPLATE_QUALITY)->At(60, yTray1), RGB(255, 255, 255));
  sheet_.workArea().bPrinterView = 1;
  EXPECT_EQ(draw(PAGE_TEMPLATE_QUALITY)->At(60, yTray1), RGB(255, 140, 0));
  EXPECT_EQ(draw(100)->At(60, yTray1), RGB(255, 140, 0));
  g_UiModule.hImgRes = hImages;
}

TEST(PrinterViewRecord, LayoutOfBothBuilds) {
  EXPECT_EQ(sizeof(PrinterViewRequestLayout<uint64_t>), 117u);
  EXPECT_EQ(sizeof(PrinterViewRequestLayout<uint32_t>), 109u);
  EXPECT_EQ(offsetof(PrinterViewRequest, szTrayKey), sizeof(void *) == 8 ? 17u : 9u);
}

TEST(PrinterUrl, HostsBecomeAddresses) {
  const struct {
    const char *host;
    const char *url;  // "" when nothing opens
  } cases[] = {{"host", "http://host/"},
               {"10.0.0.9", "http://10.0.0.9/"},
               {"fe80::1%eth0", "http://[fe80::1]/"},
               {"[2001:db8::5]", "http://[2001:db8::5]/"},
               {"[fe80::2%3]", "http://[fe80::2]/"},
               {"", ""},
               {"%eth0:", ""}};
  for (const auto &c : cases) {
    WCHAR url[96] = u"x";
    const BOOL ok = Page_FormatPrinterUrl(c.host, url, 96);
    EXPECT_EQ(ok, c.url[0] != 0) << c.host;
    EXPECT_EQ(U8(url), c.url) << c.host;
  }
}

// A document page with the two buttons under its preview.
class ViewButtonsTest : public PrinterViewTest {
 protected:
  HWND OpenPage(int nTemplateId) {
    DialogSpec spec;
    spec.style = WS_POPUP | WS_VISIBLE;
    spec.items = {{kButton, nullptr, u"view", IDC_VIEW_BUTTON, WS_CHILD | WS_VISIBLE, 5, 5, 60, 14},
                  {kButton, nullptr, u"web", IDC_WEB_BUTTON, WS_CHILD | WS_VISIBLE, 5, 25, 60, 14}};
    const std::vector<BYTE> bytes = BuildTemplate(spec, false);
    HWND hwnd = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                           nullptr, 0);
    EXPECT_NE(hwnd, nullptr);
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet_.page()));
    Page_HandleViewAndWebButtons(nTemplateId, hwnd, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(sheet_.page()));
    return hwnd;
  }
  static std::string ViewText(HWND hwnd) {
    WCHAR text[64] = {};
    GetDlgItemTextW(hwnd, IDC_VIEW_BUTTON, text, 64);
    return U8(text);
  }
  static void Enter(int nTemplateId, HWND hwnd) {
    NMHDR hdr = {hwnd, 0, UINT(PSN_SETACTIVE)};
    Page_HandleViewAndWebButtons(nTemplateId, hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
};

TEST_F(ViewButtonsTest, ViewSwitchHoldsForEveryPageOfTheSheet) {
  HWND basics = OpenPage(100), quality = OpenPage(PAGE_TEMPLATE_QUALITY);
  Enter(100, basics);
  EXPECT_EQ(ViewText(basics), "Printer View");
  Page_HandleViewAndWebButtons(100, basics, WM_COMMAND, MAKEWPARAM(IDC_VIEW_BUTTON, BN_CLICKED), 0);
  EXPECT_EQ(sheet_.workArea().bPrinterView, 1);
  EXPECT_EQ(ViewText(basics), "Paper View");
  Enter(PAGE_TEMPLATE_QUALITY, quality);
  EXPECT_EQ(ViewText(quality), "Quality View");
  // Another notification code is not a click.
  Page_HandleViewAndWebButtons(100, basics, WM_COMMAND, MAKEWPARAM(IDC_VIEW_BUTTON, BN_SETFOCUS), 0);
  EXPECT_EQ(sheet_.workArea().bPrinterView, 1);
  Page_HandleViewAndWebButtons(100, basics, WM_COMMAND, MAKEWPARAM(IDC_VIEW_BUTTON, BN_CLICKED), 0);
  EXPECT_EQ(ViewText(basics), "Printer View");

  // Without a text for the key the button keeps its own.
  DispStringRow *pRow = nullptr;
  for (DispStringRow *p = g_DispStr_Property_0; p->nControlIds[0]; ++p)
    if (!strcmp(p->szKey, "ViewPaper")) pRow = p;
  ASSERT_NE(pRow, nullptr);
  pRow->szText[0] = 0;
  Page_SetViewButtonText(100, basics, TRUE);
  EXPECT_EQ(ViewText(basics), "Printer View");
  DestroyWindow(basics);
  DestroyWindow(quality);
}

TEST_F(ViewButtonsTest, WebButtonOpensTheHostOnce) {
  HWND page = OpenPage(100);
  EXPECT_EQ(sheet_.workArea().bPrinterHostFetched, 1);
  strcpy(sheet_.workArea().szPrinterHost, "host");
  Page_EnableWebButton(page, sheet_.page());
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_WEB_BUTTON)));
  // A second page of the sheet does not fetch the host again.
  HWND second = OpenPage(101);
  EXPECT_STREQ(sheet_.workArea().szPrinterHost, "host");
  Page_HandleViewAndWebButtons(100, page, WM_COMMAND, MAKEWPARAM(IDC_WEB_BUTTON, BN_CLICKED), 0);
  ASSERT_EQ(Standin_UiLaunchCount(), 1);
  UI_LAUNCH_RECORD r;
  ASSERT_TRUE(Standin_UiGetLaunch(0, &r));
  EXPECT_EQ(U8(r.file), "http://host/");

  sheet_.workArea().szPrinterHost[0] = 0;
  Page_EnableWebButton(page, sheet_.page());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_WEB_BUTTON)));
  Page_HandleViewAndWebButtons(100, page, WM_COMMAND, MAKEWPARAM(IDC_WEB_BUTTON, BN_CLICKED), 0);
  EXPECT_EQ(Standin_UiLaunchCount(), 1) << "an empty host opens nothing";
  DestroyWindow(page);
  DestroyWindow(second);
}

}  // namespace
