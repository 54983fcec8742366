// The Quality page's dialogs on their shipped templates, driven by a
// scripted user: Font Setting, ICM Setting and Color Adjustment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/ui_script.h>
#include <win/commctrl.h>
#include <win/compstui.h>

#include "dialog_helpers.h"
#include "dialogs/quality_dialogs.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"
#include "watermark/face_list.h"

namespace {

class QualityDialogsTest : public UiModuleTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpForDialogs());
    g_UiModule.hModule = templates_;  // the font library is its sibling
    OpenSheet(hPrinter_);
    owner_ = CreateWindowExW(0, u"Static", u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    g_PageHooks = Page_DefaultHooks();
    Standin_UiReset();
    g_UiModule.hDlgRes = g_UiModule.hModule = nullptr;
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }
  INT_PTR Run(PageContext *pPage, int nTemplate, DLGPROC proc, std::vector<UI_ACTION> actions) {
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, actions.data(), UINT(actions.size())));
    return Page_RunSubDialog(owner_, pPage, nTemplate, proc);
  }
  OEMDEV &Record() { return sheet_->record(); }
  HWND owner_ = nullptr;
};

// Callbacks read the dialog into a test's record of what it showed.
struct Seen {
  std::vector<std::u16string> lines;
  LRESULT nDownloadSel = -2, nDownloadCount = -1;
  bool checked[8] = {}, enabled[8] = {};
  LRESULT nSliderMin = 0, nSliderMax = 0, nSlider = 0;
  bool open = false;
  int nHeight = 0;
};
Seen g_seen;

std::u16string ListText(HWND hDlg, int id, int i) {
  WCHAR text[128] = {};
  if (SendDlgItemMessageW(hDlg, id, LB_GETTEXTLEN, i, 0) < 128)
    SendDlgItemMessageW(hDlg, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
  return text;
}

// ---- Font Setting

// The families the dialog lists skip vertical faces; a stored download
// method the printer interface's sheet does not offer selects nothing; the
// no-substitution choice drops a pair at OK and the rest is written again
// with its byte sum and family number.
TEST_F(QualityDialogsTest, FontSettingListsFamiliesAndRebuildsThePairs) {
  Page_LoadPrinterFontTable(nullptr, nullptr);
  ASSERT_TRUE(g_PrinterFontTable[0].szName[0] && g_PrinterFontTable[1].szName[0]);
  FaceList faces = {};
  HDC hdc = GetDC(nullptr);
  Wm_AddTrueTypeFaces(hdc, &faces);
  ReleaseDC(nullptr, hdc);
  ASSERT_GE(faces.nCount, 2);
  char face0[32], face1[32], font0[32], font1[32];
  Page_FaceNameToField(faces.pHead->lf.lfFaceName, face0);
  Page_FaceNameToField(faces.pHead->pNext->lf.lfFaceName, face1);
  Page_FaceNameToField(g_PrinterFontTable[0].szName, font0);
  Page_FaceNameToField(g_PrinterFontTable[1].szName, font1);
  Wm_FreeFaceList(&faces);
  for (uint8_t nStored : {0, 3}) {
    SCOPED_TRACE(int(nStored));
    OEMDEV &rec = Record();
    memset(rec.SubTTFontName, 0, sizeof rec.SubTTFontName);
    memset(rec.SubPrnFontName, 0, sizeof rec.SubPrnFontName);
    Odm_SetFontSubstitute(&rec, 0, face0, font0, 9);
    Odm_SetFontSubstitute(&rec, 1, face1, font1, 9);
    rec.SubFontEntryNum = 2;
    rec.nFontDownLoad = nStored;
    g_seen = {};
    const INT_PTR r = Run(sheet_->page(), 121, Dlg_FontSettingProc,
                          {UiCallback(
                               [](HWND hDlg, void *) {
                                 const LRESULT n = SendDlgItemMessageW(hDlg, 1496, LB_GETCOUNT, 0, 0);
                                 for (int i = 0; i < n; ++i) g_seen.lines.push_back(ListText(hDlg, 1496, i));
                                 g_seen.nDownloadSel = SendDlgItemMessageW(hDlg, 1491, CB_GETCURSEL, 0, 0);
                                 g_seen.nDownloadCount = SendDlgItemMessageW(hDlg, 1491, CB_GETCOUNT, 0, 0);
                               },
                               nullptr),
                           UiChooseMouse(1283, 0), UiClick(IDOK)});
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g_seen.nDownloadSel, -1);
    EXPECT_EQ(g_seen.nDownloadCount, 2);  // outline and bitmap
    ASSERT_GE(g_seen.lines.size(), 2u);
    for (const std::u16string &line : g_seen.lines) EXPECT_NE(line[0], u'@');
    EXPECT_EQ(rec.SubFontEntryNum, 1);
    EXPECT_EQ(std::string(rec.SubTTFontName[0]), std::string(face1));
    EXPECT_EQ(std::string(rec.SubPrnFontName[0]), std::string(font1));
    EXPECT_EQ(rec.SubTTFontNameNumber[0], Odm_FontNameByteSum(face1));
    EXPECT_EQ(rec.bySubPrnFontIndex[0], g_PrinterFontTable[1].nFamily);
    EXPECT_EQ(rec.SubTTFontName[1][0], 0);
  }
}

// Cancel after Default restores the whole record; without the font library
// (and no table from an earlier opening) OK writes no pairs.
TEST_F(QualityDialogsTest, FontSettingCancelAfterDefaultAndNoFontLibrary) {
  OEMDEV &rec = Record();
  rec.nTTFont = 1;
  rec.nFontDownLoad = 2;
  rec.SubFontEntryNum = 1;
  memcpy(rec.SubTTFontName[0], "Nothing Installed", 18);
  const OEMDEV before = rec;
  EXPECT_EQ(Run(sheet_->page(), 121, Dlg_FontSettingProc, {UiClick(1032), UiClick(IDCANCEL)}), 2);
  EXPECT_EQ(memcmp(&before, &rec, sizeof rec), 0);

  memset(g_PrinterFontTable, 0, sizeof g_PrinterFontTable);
  Standin_SetLibraryMissing(u"TAVLIN_F.DLL", TRUE);
  EXPECT_EQ(Run(sheet_->page(), 121, Dlg_FontSettingProc, {UiClick(IDOK)}), 1);
  EXPECT_EQ(rec.SubFontEntryNum, 0);
  EXPECT_EQ(rec.nFontDownLoad, 2);
  EXPECT_EQ(rec.nTTFont, 1);
}

// Names in the 32-byte fields: the byte sum of "Arial", and names too long
// for the field cut at a whole character.
TEST_F(QualityDialogsTest, FaceNamesFitTheirFieldsWithWholeCharacters) {
  char field[32];
  Page_FaceNameToField(u"Arial", field);
  EXPECT_EQ(Odm_FontNameByteSum(field), 489);
  Page_FaceNameToField(std::u16string(40, u'A').c_str(), field);
  EXPECT_EQ(strnlen(field, sizeof field), 31u);
  ASSERT_TRUE(Standin_SetAnsiCodePage(932));
  Page_FaceNameToField(std::u16string(20, u'\u3042').c_str(), field);  // two bytes each
  EXPECT_EQ(strnlen(field, sizeof field), 30u);
  EXPECT_EQ(field[31], 0);
}

// ---- ICM Setting

TEST_F(QualityDialogsTest, IcmSettingMethodAndIntent) {
  OEMDEV &rec = Record();
  // A stored method 1 shows as the host's and becomes 2 at OK.
  rec.ColorICM = {1, 2};
  g_seen = {};
  auto readRadios = [](HWND hDlg, void *) {
    const int ids[] = {1355, 1356, 1357, 1358, 1359, 1360, 1361};
    for (int i = 0; i < 7; ++i) {
      g_seen.checked[i] = IsDlgButtonChecked(hDlg, ids[i]) == BST_CHECKED;
      g_seen.enabled[i] = IsWindowEnabled(GetDlgItem(hDlg, ids[i])) != FALSE;
    }
  };
  EXPECT_EQ(Run(sheet_->page(), 129, Dlg_IcmSettingProc, {UiCallback(readRadios, nullptr), UiClick(IDOK)}), 1);
  EXPECT_TRUE(g_seen.checked[0] && g_seen.checked[3]);
  EXPECT_EQ(rec.ColorICM.nMethod, 2);

  // Windows NT 6.0: a stored 3 stays checked, its radio cannot be clicked.
  Standin_SetOsVersion(6, 0, 6000, VER_PLATFORM_WIN32_NT);
  rec.ColorICM = {3, 2};
  EXPECT_EQ(Run(sheet_->page(), 129, Dlg_IcmSettingProc, {UiCallback(readRadios, nullptr), UiClick(IDOK)}), 1);
  EXPECT_TRUE(g_seen.checked[1]);
  EXPECT_FALSE(g_seen.enabled[1] || g_seen.enabled[2]);
  EXPECT_EQ(rec.ColorICM.nMethod, 3);

  // A refused intent leaves the previous one checked.
  g_PageHooks.pfnDoConstraints = [](int32_t, HWND, HWND, WORD wControl, int32_t, LONG_PTR) -> int {
    return wControl == 1359 ? 101 : 0;
  };
  EXPECT_EQ(Run(sheet_->page(), 129, Dlg_IcmSettingProc,
                {UiClick(1359), UiCallback(readRadios, nullptr), UiClick(IDOK)}),
            1);
  EXPECT_TRUE(g_seen.checked[3] && !g_seen.checked[4]);
  EXPECT_EQ(rec.ColorICM.nIntent, 2);

  // A hosting core driver gets both at OK.
  PluginHost host;
  PageContext hosted = {};
  hosted.lParam = reinterpret_cast<LPARAM>(host.state());
  Ui_GetOemDev(&hosted)->ColorICM = {4, 3};
  EXPECT_EQ(Run(&hosted, 129, Dlg_IcmSettingProc, {UiClick(IDOK)}), 1);
  EXPECT_EQ(host.items()[host.itemByPubId(DMPUB_ICMMETHOD)].Sel, 3);
  EXPECT_EQ(host.items()[host.itemByPubId(DMPUB_ICMINTENT)].Sel, 2);
}

// ---- Color Adjustment

TEST_F(QualityDialogsTest, ColorAdjustmentStepsRangesAndDefault) {
  g_pDeviceModel->BrightnessMin = -17;
  g_pDeviceModel->BrightnessMax = 17;
  OEMDEV &rec = Record();
  rec.nMonoBrightness = 0;
  rec.nMonoDensity = 3;
  g_seen = {};
  auto slider = [](HWND hDlg, void *) {
    g_seen.nSliderMin = SendDlgItemMessageW(hDlg, 1733, TBM_GETRANGEMIN, 0, 0);
    g_seen.nSliderMax = SendDlgItemMessageW(hDlg, 1733, TBM_GETRANGEMAX, 0, 0);
    SendDlgItemMessageW(hDlg, 1733, TBM_SETPOS, TRUE, -2);
    SendMessageW(hDlg, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(GetDlgItem(hDlg, 1733)));
  };
  static std::vector<int> stored;
  stored.clear();
  auto typed = [](HWND hDlg, void *text) {
    SetDlgItemTextW(hDlg, 1453, static_cast<const char16_t *>(text));
    stored.push_back(Ui_GetOemDev(reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)))->nMonoBrightness);
    g_seen.nSlider = SendDlgItemMessageW(hDlg, 1733, TBM_GETPOS, 0, 0);
  };
  auto stillOpen = [](HWND hDlg, void *) { g_seen.open = IsWindow(hDlg) != FALSE; };
  const int nBoxes = Standin_UiMessageBoxCount();
  EXPECT_EQ(Run(sheet_->page(), 197, Dlg_ColorAdjustProc,
                {UiCallback(slider, nullptr), UiCallback(typed, const_cast<char16_t *>(u"12")),
                 UiCallback(typed, const_cast<char16_t *>(u"-7")), UiCallback(typed, const_cast<char16_t *>(u"20")),
                 UiClick(IDOK), UiCallback(stillOpen, nullptr), UiClick(1032), UiClick(IDOK)}),
            1);
  EXPECT_EQ(g_seen.nSliderMin, -3);
  EXPECT_EQ(g_seen.nSliderMax, 3);
  EXPECT_EQ(stored, (std::vector<int>{10, -5, -5}));
  EXPECT_TRUE(g_seen.open);
  ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
  UI_MESSAGEBOX_RECORD box = {};
  ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
  WCHAR szCaption[290] = {}, szRange[290] = {}, szExpected[290] = {};
  Ui_GetMessageStr(1, szCaption, 290);
  Ui_GetMessageStr(80, szRange, 290);
  EXPECT_EQ(std::u16string(box.caption), std::u16string(szCaption));
  wsprintfW(szExpected, szRange, -15, 15);
  EXPECT_NE(std::u16string(box.text).find(szExpected), std::u16string::npos);
  // Default brought back the density the dialog never shows.
  EXPECT_EQ(rec.nMonoDensity, 0);
  EXPECT_EQ(rec.nMonoBrightness, 0);
}

// The slider position stores position x step; the dialog is a row shorter
// on the printer interface's sheet and two rows on a hosting core driver's.
TEST_F(QualityDialogsTest, ColorAdjustmentSliderAndHeights) {
  g_pDeviceModel->BrightnessMin = -17;
  g_pDeviceModel->BrightnessMax = 17;
  g_seen = {};
  auto slide = [](HWND hDlg, void *) {
    SendDlgItemMessageW(hDlg, 1733, TBM_SETPOS, TRUE, -2);
    SendMessageW(hDlg, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(GetDlgItem(hDlg, 1733)));
    RECT rc = {};
    GetWindowRect(hDlg, &rc);
    g_seen.nHeight = rc.bottom - rc.top;
    g_seen.enabled[0] = (GetWindowLongW(GetDlgItem(hDlg, 1734), GWL_STYLE) & WS_VISIBLE) != 0;
    g_seen.enabled[1] = (GetWindowLongW(GetDlgItem(hDlg, 2363), GWL_STYLE) & WS_VISIBLE) != 0;
  };
  EXPECT_EQ(Run(sheet_->page(), 197, Dlg_ColorAdjustProc, {UiCallback(slide, nullptr), UiClick(IDOK)}), 1);
  EXPECT_EQ(Record().nMonoBrightness, -10);
  const int nOwn = g_seen.nHeight;
  EXPECT_TRUE(g_seen.enabled[0]);
  EXPECT_FALSE(g_seen.enabled[1]);

  PluginHost host;
  PageContext hosted = {};
  hosted.lParam = reinterpret_cast<LPARAM>(host.state());
  *Ui_GetOemDev(&hosted) = Record();
  EXPECT_EQ(Run(&hosted, 197, Dlg_ColorAdjustProc, {UiCallback(slide, nullptr), UiClick(IDOK)}), 1);
  EXPECT_FALSE(g_seen.enabled[0]);
  const int nPlugin = g_seen.nHeight;
  // The template as it stands, through the same dialog box.
  Run(sheet_->page(), 197, [](HWND hDlg, UINT uMsg, WPARAM, LPARAM) -> INT_PTR {
    if (uMsg != WM_INITDIALOG) return FALSE;
    RECT rc = {};
    GetWindowRect(hDlg, &rc);
    g_seen.nHeight = rc.bottom - rc.top;
    return TRUE;
  }, {});
  const int nTemplate = g_seen.nHeight;
  EXPECT_LT(nOwn, nTemplate);
  EXPECT_NEAR(nTemplate - nOwn, nOwn - nPlugin, 1);  // one row each, in rounded pixels
}

}  // namespace
