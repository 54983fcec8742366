// The paper dialogs of the Basics page on the shipped templates over a
// document sheet: the device tray list, the Paper Setting and automatic-tray
// dialogs and the User Defined Paper dialog, driven as a user drives them.
#include <gtest/gtest.h>

#include <win/commctrl.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "constraints/feature_table.h"
#include "constraints/item_tips.h"
#include "constraints/rule_table.h"
#include "core/dialog_helpers.h"
#include "dproc.h"
#include "sheet/page_skeleton.h"
#include "constraints/engine.h"
#include "dialogs/paper_dialogs.h"
#include "dialogs/tray_media.h"
#include "page_context.h"
#include "standin/strings.h"
#include "standin/ui_snapshot.h"
#include "standin/ui_script.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"
#include "unit_fields.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

class PaperDialogTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    Standin_UiReset();
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    images_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
    g_UiModule.hImgRes = images_;
    OpenSheet(hPrinter_);
    // The message texts and the constraint engine with the shipped rules.
    ASSERT_NO_FATAL_FAILURE(LoadMessageTables());
    Hint_AllocHintLists();
    Cst_ResetEngineState();
    Cst_BuildFeatureTable();
    Cst_SelectBindingEdgeFeature();
    BYTE header[CST_FILE_HEADER_SIZE];
    Cst_LoadRuleFilePath(TestWinPath(TestBinDir() + "/TAVLIN_C.XDT").c_str(), header);
    ASSERT_EQ(Cst_BindRules(g_pCstRules, g_nCstRules), 1);
  }
  void TearDown() override {
    Standin_UiReset();
    Cst_ClearForbiddenItemTips();
    Hint_FreeHintLists();
    Ui_FreeMessageTables();
    Cst_FreeRuleMap();
    Cst_FreeRuleArrays();
    Cst_FreeFeatureTable();
    g_UiModule.hDlgRes = nullptr;
    g_UiModule.hImgRes = nullptr;
    if (images_) FreeLibrary(images_);
    Standin_UiReset();
    UiModuleTest::TearDown();
  }
  OEMDEV &Rec() { return sheet_->record(); }
  DevOption *Devices() { return Ui_GetDevOption(sheet_->page()); }

  // Runs the dialog modally; each step runs inside it, in order, then the
  // closing action (OK, Cancel or nothing).
  using Step = std::function<void(HWND)>;
  INT_PTR Run(int nTemplate, DLGPROC pfn, std::vector<Step> steps, std::vector<UI_ACTION> closing = {}) {
    steps_ = std::move(steps);
    std::vector<UI_ACTION> actions;
    for (size_t i = 0; i < steps_.size(); ++i) actions.push_back(UiCallback(&RunStep, &steps_[i]));
    actions.insert(actions.end(), closing.begin(), closing.end());
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, actions.data(), UINT(actions.size())));
    return MyDialogBox(templates_, nullptr, nTemplate, pfn, reinterpret_cast<LPARAM>(sheet_->page()));
  }
  static void RunStep(HWND hDlg, void *context) { (*static_cast<Step *>(context))(hDlg); }

  static std::string Text(HWND hDlg, int nId) {
    WCHAR text[256] = {};
    GetDlgItemTextW(hDlg, nId, text, 256);
    return U8(text);
  }
  static void Set(HWND hDlg, int nId, const char16_t *text) { SetDlgItemTextW(hDlg, nId, text); }
  UI_MESSAGEBOX_RECORD Box(int i) {
    UI_MESSAGEBOX_RECORD r = {};
    EXPECT_TRUE(Standin_UiGetMessageBox(i, &r));
    return r;
  }

  HMODULE images_ = nullptr;
  std::vector<Step> steps_;
};

// ---- User Defined Paper

class UserPaperTest : public PaperDialogTest {
 protected:
  void Model(bool bMfp, int nWmin, int nWmax, int nLmin, int nLmax) {
    g_pDeviceModel->PaperSizeFigureMFP = bMfp;
    g_pDeviceModel->UserPaperRowLimits[0] = nWmin;
    g_pDeviceModel->UserPaperRowLimits[1] = nWmax;
    g_pDeviceModel->UserPaperRowLimits[2] = nLmin;
    g_pDeviceModel->UserPaperRowLimits[3] = nLmax;
  }
  INT_PTR Run(std::vector<Step> steps, std::vector<UI_ACTION> closing = {UiClick(IDCANCEL)}) {
    return PaperDialogTest::Run(DLG_TEMPLATE_USER_PAPER, Dlg_UserPaperProc, std::move(steps), closing);
  }
};

// Whole millimetres: the rounded maximum 298 of 297.7 mm is shown, typing it
// stores 297.7 mm, and the range message names both.
TEST_F(UserPaperTest, WholeMillimetresKeepTheExactMaximum) {
  Model(false, 900, 2977, 1270, 4318);
  Rec().byUnitInUserDefPaper = 0;
  Rec().sizInUserDefPaperMM = {2100, 2970};
  OdmSize16 typed = {};
  const INT_PTR r = Run({[&](HWND h) {
    EXPECT_EQ(Text(h, 1273), "mm [90...298]");
    EXPECT_EQ(Text(h, 1411), "mm [127...432]");
    EXPECT_EQ(Text(h, 1336), "210");
    EXPECT_EQ(SendDlgItemMessageW(h, 1338, UDM_GETPOS32, 0, 0), 210);
    EXPECT_EQ(IsDlgButtonChecked(h, 1240), BST_CHECKED);
    Set(h, 1336, u"298");
    typed = Rec().sizInUserDefPaperMM;
    Set(h, 1336, u"299");  // outside: not stored while typing
    SendMessageW(h, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(h, 1336));
  }});
  EXPECT_EQ(r, 2);
  EXPECT_EQ(+typed.cx, 2977);
  ASSERT_EQ(Standin_UiMessageBoxCount(), 1);
  const UI_MESSAGEBOX_RECORD box = Box(0);
  EXPECT_NE(U8(box.text).find("90 to 298(297.7) mm"), std::string::npos) << U8(box.text);
  EXPECT_EQ(box.type, UINT(MB_ICONWARNING));
  EXPECT_EQ(+Rec().sizInUserDefPaperMM.cx, 2100) << "Cancel restores the record";
}

// MFP-class inches: 8.500 inches is 8500 thousandths and 215.9 mm; the
// output size is edited when the opener asks for it.
TEST_F(UserPaperTest, MfpInchesAndTheOutputSize) {
  Model(true, 900, 2977, 1270, 4318);
  struct Case {
    bool bOutput;
  } cases[] = {{false}, {true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bOutput);
    sheet_->workArea().dwFlags = c.bOutput ? 4 : 0;
    uint8_t &unit = c.bOutput ? Rec().byUnitOutUserDefPaper : Rec().byUnitInUserDefPaper;
    unit = 1;
    const INT_PTR r = Run({[&](HWND h) {
                             EXPECT_EQ(Text(h, 1273), "inch [3.544...11.720]");
                             Set(h, 1336, u"8.499");
                             const UI_ACTION spin = UiSpin(1338, true);  // one step up: written as typed
                             Standin_UiRunActions(h, &spin, 1);
                             EXPECT_EQ(Text(h, 1336), "8.500");
                             Set(h, 1337, u"11.000");
                           }},
                          {UiClick(IDOK)});
    EXPECT_EQ(r, 1);
    const OdmSize16 mm = c.bOutput ? Rec().sizOutUserDefPaperMM : Rec().sizInUserDefPaperMM;
    const OdmSize32 in = c.bOutput ? Rec().sizOutUserDefPaperIN : Rec().sizInUserDefPaperIN;
    EXPECT_EQ(+in.cx, 8500);
    EXPECT_EQ(+mm.cx, 2159);
    EXPECT_EQ(+in.cy, 11000);
    EXPECT_EQ(+mm.cy, 2794);
  }
}

// A unit switch stores the width in the old unit first, limited to the
// range, then shows it in the new one.
TEST_F(UserPaperTest, UnitSwitchLimitsInTheOldUnitFirst) {
  Model(false, 900, 2977, 1270, 4318);
  Rec().byUnitInUserDefPaper = 0;
  const INT_PTR r = Run({[&](HWND h) {
                           Set(h, 1336, u"500");
                           SendDlgItemMessageW(h, 1240, BM_SETCHECK, BST_UNCHECKED, 0);
                           SendDlgItemMessageW(h, 1241, BM_SETCHECK, BST_CHECKED, 0);
                           SendMessageW(h, WM_COMMAND, MAKEWPARAM(1241, BN_CLICKED), 0);
                           EXPECT_EQ(Text(h, 1273), "inch [3.55...11.72]");
                           EXPECT_EQ(Text(h, 1336), "11.72");
                         }},
                        {UiClick(IDOK)});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(+Rec().byUnitInUserDefPaper, 1);
  EXPECT_EQ(+Rec().sizInUserDefPaperIN.cx, 1172);
  EXPECT_EQ(+Rec().sizInUserDefPaperMM.cx, 2977);
}

// OK with an empty length names the length's entry of the unit; a minus sign
// cannot be typed; a width above the length is refused where the model
// forbids it.
TEST_F(UserPaperTest, OkChecksAndTheTypingFilter) {
  Model(false, 900, 2977, 1270, 4318);
  struct Case {
    uint8_t unit;
    const char *entryText;
  } cases[] = {{0, "Enter a length from 127 to 432(431.8) mm."}, {1, "Enter a length from 5.00 to 17.00 inches."}};
  for (const Case &c : cases) {
    Standin_UiReset();
    Rec().byUnitInUserDefPaper = c.unit;
    Run({[&](HWND h) {
          Set(h, 1337, u"");
          SendMessageW(h, WM_COMMAND, IDOK, 0);
          EXPECT_EQ(GetFocus(), GetDlgItem(h, 1337));
          Set(h, 1336, u"2-1");
          EXPECT_EQ(Text(h, 1336), "2") << "the sign and what follows it are dropped";
        }});
    ASSERT_EQ(Standin_UiMessageBoxCount(), 1);
    EXPECT_NE(U8(Box(0).text).find(c.entryText), std::string::npos) << "[" << U8(Box(0).text) << "]" << U8(Box(0).caption);
  }

  Standin_UiReset();
  g_pDeviceModel->Paper_L_LargerThan_W = 1;
  Rec().byUnitInUserDefPaper = 0;
  const INT_PTR r = Run({[&](HWND h) {
    Set(h, 1336, u"250");
    Set(h, 1337, u"200");
    SendMessageW(h, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(h, 1336));
  }});
  EXPECT_EQ(r, 2);
  ASSERT_EQ(Standin_UiMessageBoxCount(), 1);
  EXPECT_NE(U8(Box(0).text).find("must not be shorter"), std::string::npos);
}

// ---- the device tray list

class TrayListTest : public PaperDialogTest {
 protected:
  // Template 164 under a procedure that does nothing but keep the context.
  static INT_PTR CALLBACK Plain(HWND h, UINT m, WPARAM, LPARAM l) {
    if (m == WM_INITDIALOG) SetWindowLongPtrW(h, DWLP_USER, l);
    return m == WM_INITDIALOG;
  }
  static std::vector<std::string> Headers(HWND hList) {
    std::vector<std::string> out;
    for (int c = 0;; ++c) {
      WCHAR text[64] = {};
      LVCOLUMNW col = {};
      col.mask = LVCF_TEXT;
      col.pszText = text;
      col.cchTextMax = 64;
      if (!SendMessageW(hList, LVM_GETCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&col))) break;
      out.push_back(U8(text));
    }
    return out;
  }
  static std::string Cell(HWND hList, int nItem, int nSub) {
    WCHAR text[64] = {};
    LVITEMW item = {};
    item.iSubItem = nSub;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(nItem), reinterpret_cast<LPARAM>(&item));
    return U8(text);
  }
};

TEST_F(TrayListTest, ColumnsFollowTheDialogTypeAndTheMediaFeatures) {
  struct Case {
    int type, weight, color, hole;
    std::vector<std::string> headers;
    int count;
  } cases[] = {
      {0, 1, 1, 1, {"Tray", "Size", "Orientation", "Type", "Weight", "Color", "Hole"}, 7},
      {1, 1, 1, 1, {"Tray", "Size", "Orientation", "Type", "Weight", "Color", "Hole"}, 7},
      {1, 0, 1, 0, {"Tray", "Size", "Orientation", "Type", "Color"}, 5},
      {2, 1, 1, 1, {"Tray", "Size", "Orientation", "Type", "Color", "Hole"}, 6},
      {3, 1, 1, 1, {"Tray", "Size", "Orientation", "Type"}, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    g_pDeviceModel->Dlg_MediaType = c.type;
    g_pDeviceModel->MediaWeight = c.weight;
    g_pDeviceModel->MediaColor = c.color;
    g_pDeviceModel->MediaPrePunched = c.hole;
    DevOption *pOption = Devices();
    ASSERT_NE(pOption, nullptr);
    pOption->TrayMedia[0].nMediaType = 271;  // Envelope
    pOption->TrayMedia[0].nColor = 263;      // Ivory
    pOption->TrayMedia[0].nHole = 1;
    pOption->TrayMedia[0].nOrientation = 1;
    HWND h = CreateDialogParamW(templates_, MAKEINTRESOURCEW(164), nullptr, Plain,
                                reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(h, nullptr);
    Dlg_SetupTrayMediaColumns(h);
    EXPECT_EQ(Dlg_FillTrayMediaList(h, sheet_->page()), c.count);
    HWND hList = GetDlgItem(h, TRAY_MEDIA_LIST);
    EXPECT_EQ(Headers(hList), c.headers);
    // The automatic tray, first in the model's list, is never listed.
    EXPECT_EQ(Cell(hList, 0, 0), "Tray 1");
    EXPECT_EQ(std::string(pOption->TrayMedia[0].szKey), "InTray1");
    EXPECT_EQ(g_TrayDisplayTable.nCount, int(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0)));
    EXPECT_EQ(Cell(hList, 0, 2), "Portrait");
    EXPECT_EQ(Cell(hList, 0, 3), "Envelope");
    if (c.type == 2) {
      EXPECT_EQ(Cell(hList, 0, 4), "Ivory");
      EXPECT_EQ(Cell(hList, 0, 5), "Pre-punched");
    }
    Dlg_FreeListImageList(h, TRAY_MEDIA_LIST);
    DestroyWindow(h);
  }
}

// The orientation column shows icon 473 for a tray loaded portrait (1) and
// icon 474 for any other value: the printer icon's black left edge on row 6
// is only in 474.
TEST_F(TrayListTest, OrientationIcons) {
  DevOption *pOption = Devices();
  ASSERT_NE(pOption, nullptr);
  pOption->TrayMedia[0].nOrientation = 1;
  pOption->TrayMedia[1].nOrientation = 2;
  pOption->TrayMedia[2].nOrientation = -1;  // the _Unknown row's value
  COLORREF edge[3] = {};
  PaperDialogTest::Run(DLG_TEMPLATE_AUTO_TRAY_MEDIA, Dlg_AutoTrayMediaProc, {[&](HWND h) {
    HWND hList = GetDlgItem(h, TRAY_MEDIA_LIST);
    HBITMAP picture = Standin_UiDrawWindow(h);
    ASSERT_NE(picture, nullptr);
    DIBSECTION ds = {};
    ASSERT_EQ(GetObjectW(picture, sizeof ds, &ds), int(sizeof ds));
    RECT list = {}, dialog = {};
    GetWindowRect(hList, &list);
    GetWindowRect(h, &dialog);
    POINT origin = {0, 0};
    ClientToScreen(hList, &origin);
    const int x = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, 0, 0) + SendMessageW(hList, LVM_GETCOLUMNWIDTH, 1, 0));
    for (int row = 0; row < 3; ++row) {
      RECT item = {LVIR_BOUNDS, 0, 0, 0};
      SendMessageW(hList, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&item));
      const int px = origin.x - dialog.left + x, py = origin.y - dialog.top + item.top + 6;
      const DWORD pixel = static_cast<const DWORD *>(ds.dsBm.bmBits)[py * ds.dsBm.bmWidth + px];
      edge[row] = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    DeleteObject(picture);
  }}, {UiClick(IDCANCEL)});
  EXPECT_NE(edge[0], RGB(0, 0, 0));
  EXPECT_EQ(edge[1], RGB(0, 0, 0));
  EXPECT_EQ(edge[2], RGB(0, 0, 0));
}

// The icons of the tray and orientation columns keep clear of their texts:
// in the row of a tray that is not installed, the exclamation icon and the
// tray's name, and the page icon and "Portrait", are parted by blank columns
// of pixels.
TEST_F(TrayListTest, IconsKeepClearOfTheirTexts) {
  for (InTrayRow *p = g_pDeviceModel->InTrayList; p->szKey[0]; ++p) p->bDisabled = strcmp(p->szKey, "InTray1") == 0;
  DevOption *pOption = Devices();
  ASSERT_NE(pOption, nullptr);
  pOption->TrayMedia[0].nOrientation = 1;
  int gaps[2] = {-1, -1};  // blank columns after the icon of column 0 and of column 2
  PaperDialogTest::Run(DLG_TEMPLATE_AUTO_TRAY_MEDIA, Dlg_AutoTrayMediaProc, {[&](HWND h) {
    ASSERT_TRUE(g_TrayDisplayTable.Entries[0].bDisabled);
    HWND hList = GetDlgItem(h, TRAY_MEDIA_LIST);
    HBITMAP picture = Standin_UiDrawWindow(h);
    ASSERT_NE(picture, nullptr);
    DIBSECTION ds = {};
    ASSERT_EQ(GetObjectW(picture, sizeof ds, &ds), int(sizeof ds));
    RECT dialog = {};
    GetWindowRect(h, &dialog);
    POINT origin = {0, 0};
    ClientToScreen(hList, &origin);
    RECT item = {LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(hList, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const auto *bits = static_cast<const DWORD *>(ds.dsBm.bmBits);
    auto pixel = [&](int x, int y) {
      return bits[(origin.y - dialog.top + y) * ds.dsBm.bmWidth + origin.x - dialog.left + x] & 0xFFFFFF;
    };
    const DWORD ground = GetSysColor(COLOR_WINDOW);
    const DWORD back = ((ground & 0xFF) << 16) | (ground & 0xFF00) | ((ground >> 16) & 0xFF);
    auto inked = [&](int x) {
      for (int y = item.top; y < item.bottom; ++y)
        if (pixel(x, y) != back) return true;
      return false;
    };
    int left = item.left;
    for (int c = 0; c < 3; ++c) {
      const int width = int(SendMessageW(hList, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
      if (c != 1) {
        int x = left;
        while (x < left + width && !inked(x)) ++x;  // up to the icon
        while (x < left + width && inked(x)) ++x;   // over it
        int gap = 0;
        while (x < left + width && !inked(x)) ++x, ++gap;
        gaps[c / 2] = x < left + width ? gap : -1;  // -1: no text after the icon
      }
      left += width;
    }
    DeleteObject(picture);
  }}, {UiClick(IDCANCEL)});
  EXPECT_GE(gaps[0], 2) << "exclamation icon and tray name";
  EXPECT_GE(gaps[1], 2) << "page icon and orientation";
}

// A model with more trays than the per-tray arrays hold lists ten of them;
// a tray without a row of tray texts shows an empty name.
TEST_F(TrayListTest, AtMostTenTraysAndNamelessTrays) {
  std::vector<InTrayRow> rows(14);
  for (int i = 0; i < 13; ++i) {
    rows[size_t(i)].dwSize = IN_TRAY_ROW_SIZE;
    snprintf(rows[size_t(i)].szKey, sizeof rows[size_t(i)].szKey, i == 0 ? "InTrayAuto" : "Extra%d", i);
    rows[size_t(i)].nValue = i == 0 ? 7 : 600 + i;
  }
  InTrayRow *pSaved = g_pDeviceModel->InTrayList;
  g_pDeviceModel->InTrayList = rows.data();
  HWND h = CreateDialogParamW(templates_, MAKEINTRESOURCEW(164), nullptr, Plain,
                              reinterpret_cast<LPARAM>(sheet_->page()));
  ASSERT_NE(h, nullptr);
  Dlg_SetupTrayMediaColumns(h);
  Dlg_FillTrayMediaList(h, sheet_->page());
  HWND hList = GetDlgItem(h, TRAY_MEDIA_LIST);
  EXPECT_EQ(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0), 10);
  EXPECT_EQ(g_TrayDisplayTable.nCount, 10);
  EXPECT_EQ(Cell(hList, 9, 0), "");
  EXPECT_EQ(std::string(Devices()->TrayMedia[9].szKey), "Extra10");
  EXPECT_EQ(Dlg_NthTrayRow(10), nullptr);
  Dlg_FreeListImageList(h, TRAY_MEDIA_LIST);
  DestroyWindow(h);
  g_pDeviceModel->InTrayList = pSaved;
}

// Which attribute combos a model offers.
TEST_F(TrayListTest, MediaItemsShownByType) {
  const char *keys[] = {"MediaTypeList_Tray", "MediaTypeList_Size", "MediaTypeList_Type", "MediaTypeList_Weight",
                        "MediaTypeList_Color", "MediaTypeList_Hole"};
  struct Case {
    int type;
    int shown[6];
  } cases[] = {{0, {0, 0, 0, 0, 0, 0}}, {1, {1, 0, 1, 1, 1, 1}}, {2, {1, 0, 1, 0, 1, 1}}, {3, {1, 0, 1, 0, 0, 0}},
               {7, {0, 0, 0, 0, 0, 0}}};
  g_pDeviceModel->MediaWeight = g_pDeviceModel->MediaColor = g_pDeviceModel->MediaPrePunched = 1;
  for (const Case &c : cases) {
    g_pDeviceModel->Dlg_MediaType = c.type;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Dlg_IsMediaItemShown(keys[i]), c.shown[i]) << c.type << " " << keys[i];
  }
  g_pDeviceModel->Dlg_MediaType = 1;
  g_pDeviceModel->MediaColor = 0;
  EXPECT_EQ(Dlg_IsMediaItemShown("MediaTypeList_Color"), 0);
}

// ---- Paper Setting and the automatic tray

class PaperSettingTest : public PaperDialogTest {
 protected:
  void SetUp() override {
    PaperDialogTest::SetUp();
    for (InTrayRow *p = g_pDeviceModel->InTrayList; p->szKey[0]; ++p) p->bDisabled = 0;
  }
  InTrayRow *Tray(const char *key) {
    for (InTrayRow *p = g_pDeviceModel->InTrayList; p->szKey[0]; ++p)
      if (strcmp(p->szKey, key) == 0) return p;
    return nullptr;
  }
  INT_PTR Run(std::vector<Step> steps, std::vector<UI_ACTION> closing = {UiClick(IDCANCEL)}) {
    return PaperDialogTest::Run(DLG_TEMPLATE_PAPER_SETTING, Dlg_PaperSettingProc, std::move(steps), closing);
  }
  static int Selected(HWND h) {
    return int(SendDlgItemMessageW(h, 1848, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  }
};

TEST_F(PaperSettingTest, TheInitialRow) {
  struct Case {
    int16_t source;
    std::vector<const char *> disabled;
    int row;
    int16_t sourceWhileOpen;
  } cases[] = {
      {7, {}, 0, 257},                                         // automatic: the first tray after it
      {7, {"InTray1"}, 1, 258},                                // ... that is enabled
      {259, {}, 2, 259},                                       // a tray: that tray
      {259, {"InTray3"}, 3, 260},                              // a disabled tray passes to the next
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    for (InTrayRow *p = g_pDeviceModel->InTrayList; p->szKey[0]; ++p) p->bDisabled = 0;
    for (const char *key : c.disabled) Tray(key)->bDisabled = 1;
    Rec().nDefaultSource = c.source;
    int row = -2, mode = -1;
    int16_t whileOpen = 0;
    Run({[&](HWND h) {
      row = Selected(h);
      whileOpen = Rec().nDefaultSource;
      mode = g_MediaDialogMode;
    }});
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(+whileOpen, c.sourceWhileOpen);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(g_MediaDialogMode, 0);
    EXPECT_EQ(+Rec().nDefaultSource, c.source) << "put back when the dialog closes";
  }
}

// Every tray disabled: no row, and OK tells so with the dialog as the box's
// owner, staying open.
TEST_F(PaperSettingTest, NoTrayToSelect) {
  for (InTrayRow *p = g_pDeviceModel->InTrayList; p->szKey[0]; ++p) p->bDisabled = 1;
  Rec().nDefaultSource = 7;
  HWND dialog = nullptr;
  const INT_PTR r = Run({[&](HWND h) {
    dialog = h;
    EXPECT_EQ(Selected(h), -1);
    SendMessageW(h, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(h));
  }});
  EXPECT_EQ(r, 2);
  ASSERT_EQ(Standin_UiMessageBoxCount(), 1);
  const UI_MESSAGEBOX_RECORD box = Box(0);
  EXPECT_EQ(U8(box.text), "Please select one tray.");
  EXPECT_EQ(U8(box.caption), "VRN2");
  EXPECT_EQ(box.owner, dialog);
}

// A model without colour and pre-punched paper leaves no band where their
// boxes were, in either dialog: the separator above the buttons (and the
// Paper Setting group's bottom) come up by one row of boxes, and the margin
// under the buttons stays.
TEST_F(PaperSettingTest, NoBandWhereTheSecondRowOfBoxesWas) {
  struct Dialog {
    int nTemplate;
    DLGPROC pfn;
  } dialogs[] = {{DLG_TEMPLATE_PAPER_SETTING, Dlg_PaperSettingProc},
                 {DLG_TEMPLATE_AUTO_TRAY_MEDIA, Dlg_AutoTrayMediaProc}};
  for (const Dialog &d : dialogs) {
    SCOPED_TRACE(d.nTemplate);
    LONG separator[2] = {}, group[2] = {}, margin[2] = {}, row = 0;
    for (int color = 0; color < 2; ++color) {
      g_pDeviceModel->MediaColor = color;
      g_pDeviceModel->MediaPrePunched = 0;
      PaperDialogTest::Run(d.nTemplate, d.pfn, {[&](HWND h) {
        auto rect = [&](int nId) {
          RECT rc = {};
          GetWindowRect(GetDlgItem(h, nId), &rc);
          MapWindowPoints(nullptr, h, reinterpret_cast<LPPOINT>(&rc), 2);
          return rc;
        };
        EXPECT_EQ(IsWindowVisible(GetDlgItem(h, 1091)) != 0, color == 1);
        const LONG top = rect(1005).top;
        separator[color] = rect(1069).top - top;
        if (GetDlgItem(h, 1846)) group[color] = rect(1846).bottom - top;
        row = rect(1089).top - top;  // the second row, shown or not, stays where the template has it
        RECT client = {};
        GetClientRect(h, &client);
        margin[color] = client.bottom - rect(IDOK).bottom;
      }});
    }
    ASSERT_GT(row, 0);
    EXPECT_EQ(separator[0], separator[1] - row);
    EXPECT_EQ(group[0], group[1] ? group[1] - row : 0);
    EXPECT_EQ(margin[0], margin[1]);
  }
}

// Changes to trays and media, then Cancel: every byte comes back.
TEST_F(PaperSettingTest, CancelRestoresEveryByte) {
  Rec().nDefaultSource = 257;
  const OEMDEV before = Rec();
  const INT_PTR r = Run({[&](HWND h) {
                           Standin_UiRunActions(h, std::vector<UI_ACTION>{UiChooseMouse(1848, 1)}.data(), 1);
                           EXPECT_EQ(+Rec().nDefaultSource, 258);
                           const UI_ACTION choose = UiChooseMouseText(1003, u"Thick 1 (91-120 g/m²)");
                           Standin_UiRunActions(h, &choose, 1);
                         }},
                        {UiClick(IDCANCEL)});
  EXPECT_EQ(r, 2);
  EXPECT_EQ(memcmp(&before, &Rec(), sizeof before), 0);
}

// "DevStatus Copy" copies the known media of each tray; -1 (255 for the
// hole) is not known and is left alone.
TEST_F(PaperSettingTest, DeviceMediaCopySkipsUnknownValues) {
  g_pDeviceModel->Dlg_MediaType = 1;
  g_pDeviceModel->MediaWeight = g_pDeviceModel->MediaColor = g_pDeviceModel->MediaPrePunched = 1;
  DevOption *pOption = Devices();
  ASSERT_NE(pOption, nullptr);
  pOption->TrayMedia[0] = {};
  pOption->TrayMedia[0].nMediaType = 271;
  pOption->TrayMedia[0].nWeight = -1;
  pOption->TrayMedia[0].nColor = 263;
  pOption->TrayMedia[0].nHole = 255;
  pOption->TrayMedia[1] = {};
  pOption->TrayMedia[1].nMediaType = -1;
  pOption->TrayMedia[1].nHole = 1;
  const TrayPaperInfo tray1 = Rec().PTInfoEach[0], tray2 = Rec().PTInfoEach[1];
  Run({[&](HWND h) { SendMessageW(h, WM_COMMAND, MAKEWPARAM(1899, BN_CLICKED), 0); }}, {UiClick(IDOK)});
  EXPECT_EQ(+Rec().PTInfoEach[0].nPaperType2, 271);
  EXPECT_EQ(+Rec().PTInfoEach[0].nPaperWeight, +tray1.nPaperWeight);
  EXPECT_EQ(+Rec().PTInfoEach[0].nPaperColor, 263);
  EXPECT_EQ(+Rec().PTInfoEach[0].nPaperPrePunched, +tray1.nPaperPrePunched);
  EXPECT_EQ(+Rec().PTInfoEach[1].nPaperType2, +tray2.nPaperType2);
  EXPECT_EQ(+Rec().PTInfoEach[1].nPaperPrePunched, 1);
}

// Without the device tray list the dialog closes up by the groups' distance.
TEST_F(PaperSettingTest, WithoutTheDeviceListTheDialogIsShorter) {
  RECT with = {}, without = {}, group1 = {}, group2 = {};
  bool listShown = true;
  Run({[&](HWND h) {
    GetWindowRect(h, &with);
    GetWindowRect(GetDlgItem(h, 1845), &group1);
    GetWindowRect(GetDlgItem(h, 1846), &group2);
  }});
  g_pDeviceModel->Dlg_MediaType_DevStatus = 0;
  Run({[&](HWND h) {
    GetWindowRect(h, &without);
    listShown = IsWindowVisible(GetDlgItem(h, 1844)) || IsWindowVisible(GetDlgItem(h, 1899));
  }});
  EXPECT_FALSE(listShown);
  EXPECT_EQ((with.bottom - with.top) - (without.bottom - without.top), group2.top - group1.top);
}

// A tray choice the user refuses (the rules' question answered No) goes
// back to the tray before. Without a key between, the next selection notice
// is taken for the list bouncing back and the current row is selected
// again; after an arrow key a choice counts.
int g_refusals = 0;
TEST_F(PaperSettingTest, RefusedTrayAndTheReselectionCounter) {
  g_refusals = 1;
  g_PageHooks.pfnDoConstraints = [](int32_t bBindOnly, HWND hWnd, HWND hTip, WORD wControl, int32_t nOption,
                                    LONG_PTR r) -> int {
    if (wControl == 1006 && g_refusals > 0) {
      --g_refusals;
      return CST_RESULT_REFUSED;
    }
    return DoConstraints(bBindOnly, hWnd, hTip, wControl, nOption, r);
  };
  Rec().nDefaultSource = 257;
  Run({[&](HWND h) {
    auto act = [&](UI_ACTION a) { EXPECT_TRUE(Standin_UiRunActions(h, &a, 1)); };
    act(UiChooseMouse(1848, 2));  // Tray 3: refused
    EXPECT_EQ(Selected(h), 0);
    EXPECT_EQ(+Rec().nDefaultSource, 257);
    act(UiChooseMouse(1848, 1));  // the second notice without a key
    EXPECT_EQ(Selected(h), 0);
    EXPECT_EQ(+Rec().nDefaultSource, 257);
    act(UiKey(VK_DOWN));          // a key clears the counter
    EXPECT_EQ(Selected(h), 1);
    EXPECT_EQ(+Rec().nDefaultSource, 258);
  }});
  g_PageHooks = Page_DefaultHooks();
}

// Envelopes print on one side: choosing them for the tray being edited while
// 2-sided printing is set asks, and the answer No refuses the choice; the
// rule judges the selected tray's media. The automatic-tray dialog edits the
// automatic media with its own mode published.
TEST_F(PaperSettingTest, RulesJudgeTheSelectedTray) {
  Devices()->bDisplayConstMsg = 1;
  Rec().nDuplex = 2;
  Rec().nDefaultSource = 258;
  const int16_t before = Rec().PTInfoEach[1].nPaperType2;
  Standin_UiAnswerMessageBox(nullptr, nullptr, IDNO, nullptr, nullptr);
  Run({[&](HWND h) {
        const UI_ACTION choose = UiChooseMouseText(1003, u"Envelope");
        Standin_UiRunActions(h, &choose, 1);
        EXPECT_EQ(Text(h, 1003), "Plain");
      }},
      {UiClick(IDOK)});
  EXPECT_EQ(+Rec().PTInfoEach[1].nPaperType2, before);
  EXPECT_EQ(+Rec().nDuplex, 2);
  EXPECT_EQ(Standin_UiMessageBoxCount(), 1);

  int mode = -1;
  PaperDialogTest::Run(DLG_TEMPLATE_AUTO_TRAY_MEDIA, Dlg_AutoTrayMediaProc,
                       {[&](HWND h) {
                         mode = g_MediaDialogMode;
                         const UI_ACTION choose = UiChooseMouseText(1003, u"Thick 1 (91-120 g/m²)");
                         Standin_UiRunActions(h, &choose, 1);
                       }},
                       {UiClick(IDOK)});
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(g_MediaDialogMode, 0);
  EXPECT_NE(+Rec().PTInfoAuto.nPaperType2, 0);
}

}  // namespace
