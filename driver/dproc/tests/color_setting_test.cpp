// The Color Setting dialog's template by the model's dialog type and the kind
// of sheet, opened from the template library.
#include <gtest/gtest.h>
#include <standin/ui_script.h>

#include "dialogs/color_setting.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"

namespace {

TEST(ColorSettingTemplate, OnePerTypeAndHost) {
  struct Case {
    int type, standAlone, plugin;
  } cases[] = {{1, 123, 122},   {3, 123, 128},   {4, 2506, 2505}, {5, 2508, 2507},
               {6, 2530, 2529}, {2, 125, 124},   {0, 125, 124},   {7, 125, 124}};
  for (const Case &c : cases) {
    EXPECT_EQ(Ui_GetColorSettingTemplate(c.type, FALSE), c.standAlone) << c.type;
    EXPECT_EQ(Ui_GetColorSettingTemplate(c.type, TRUE), c.plugin) << c.type;
  }
}

class ColorSettingDialogTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Standin_UiReset();
    saved_ = g_UiModule.hDlgRes;
    g_UiModule.hDlgRes = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(g_UiModule.hDlgRes, nullptr);
  }
  void TearDown() override {
    FreeLibrary(g_UiModule.hDlgRes);
    g_UiModule.hDlgRes = saved_;
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  HMODULE saved_ = nullptr;
};

TEST_F(ColorSettingDialogTest, TheSheetsHostChoosesTheTemplate) {
  UiSheet sheet(hPrinter_);
  PluginHost host;
  PageContext pluginPage = {};
  pluginPage.lParam = reinterpret_cast<LPARAM>(host.state());
  g_pDeviceModel->Dlg_ColorSetting = 4;
  const UI_ACTION end[] = {UiEnd(77)};
  // Only the expected template's dialog takes the script; any other ends
  // with Cancel.
  ASSERT_TRUE(Standin_UiSetDialogScript(2506, end, 1));
  EXPECT_EQ(Ui_ColorSettingDialog(nullptr, sheet.page()), 77);
  ASSERT_TRUE(Standin_UiSetDialogScript(2505, end, 1));
  EXPECT_EQ(Ui_ColorSettingDialog(nullptr, &pluginPage), 77);

  // The procedure keeps the page context and ends with OK.
  auto pressOk = [](HWND hDlg, void *page) {
    EXPECT_EQ(GetWindowLongPtrW(hDlg, DWLP_USER), reinterpret_cast<LONG_PTR>(page));
    SendMessageW(hDlg, WM_COMMAND, IDOK, 0);
  };
  const UI_ACTION ok[] = {UiCallback(pressOk, sheet.page())};
  g_pDeviceModel->Dlg_ColorSetting = 1;
  ASSERT_TRUE(Standin_UiSetDialogScript(123, ok, 1));
  EXPECT_EQ(Ui_ColorSettingDialog(nullptr, sheet.page()), IDOK);

  FreeLibrary(g_UiModule.hDlgRes);
  g_UiModule.hDlgRes = nullptr;
  EXPECT_EQ(Ui_ColorSettingDialog(nullptr, sheet.page()), -1) << "no template library";
  g_UiModule.hDlgRes = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
}

}  // namespace
