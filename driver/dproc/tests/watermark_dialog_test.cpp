// The Watermark Setting dialog on the shipped template over the sheet's
// copies of a printer's watermarks: names, the administrator's and a user's
// rights, built-in watermarks, Default, Delete, the user's colour, Cancel,
// and the text-fit check of a hosting core driver's sheet.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/gdi_log.h>
#include <standin/strings.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/commdlg.h>

#include "testing/ui_sheet.h"
#include "tools/tavlin/plugin_host.h"
#include "ui_fixture.h"
#include "ui_tables.h"
#include "watermark/face_list.h"
#include "watermark/preview.h"
#include "watermark/store.h"
#include "watermark/watermark_dialog.h"

namespace {

constexpr int kList = 1681, kName = 1677, kText = 1678, kAdd = 1602, kDelete = 1684, kSize = 1689, kColor = 1351,
              kSharing = 1581, kDefault = 1032;

std::u16string Title(const WatermarkRecord &r) {
  WCHAR sz[WM_TITLE_CCH];
  Wm_GetTitle(&r, sz);
  return sz;
}
std::u16string TextOf(const WatermarkRecord &r) {
  WCHAR sz[WM_TEXT_CCH];
  Wm_GetText(&r, sz);
  return sz;
}

// The sheet's lists as titles: shared, then private, then the order
// ("S:NAME" / "P:NAME").
struct Lists {
  std::vector<std::u16string> shared, user, order;
  bool operator==(const Lists &) const = default;
};

class WatermarkDialogTest : public UiModuleTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpForDialogs());
    Standin_SetAdministrator(TRUE);
    ASSERT_TRUE(Prc_RegDefWMarkW(u"Office"));
    OpenSheet(hPrinter_);
  }
  void TearDown() override {
    if (sheet_) Wm_FreeSheetWatermarks(&sheet_->workArea());
    Standin_UiReset();
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }

  // The work area as the Stamp/Composition page fills it, for the rights
  // the test set.
  void Load(PageContext *pPage) {
    PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
    Wm_LoadSheetWatermarks(pArea, hPrinter_, u"Office", kSettingsDriver);
    pArea->pFaceList = &faces_;
    pArea->pWatermarkPreview = nullptr;
  }
  INT_PTR Run(std::vector<UI_ACTION> script, PageContext *pPage = nullptr) {
    if (!pPage) pPage = sheet_->page();
    if (!Ui_GetPageWorkArea(pPage)->pOrder) Load(pPage);
    EXPECT_TRUE(Standin_UiSetDialogScript(DLG_TEMPLATE_WATERMARK, script.data(), UINT(script.size())));
    return MyDialogBox(templates_, nullptr, DLG_TEMPLATE_WATERMARK, Wm_WatermarkDlgProc,
                       reinterpret_cast<LPARAM>(pPage));
  }
  UI_ACTION Check(std::function<void(HWND)> fn) {
    checks_.push_back(std::move(fn));
    return UiCallback([](HWND h, void *p) { (*static_cast<std::function<void(HWND)> *>(p))(h); }, &checks_.back());
  }
  // Sets a field's text as a user's typing over it would.
  UI_ACTION Set(int nId, const char16_t *text) {
    return Check([nId, text](HWND h) { SetDlgItemTextW(h, nId, text); });
  }
  // The next message box is answered.
  UI_ACTION AnswerNext(int answer) {
    return Check([answer](HWND) { Standin_UiAnswerMessageBox(nullptr, nullptr, answer, nullptr, nullptr); });
  }
  static bool Enabled(HWND h, int nId) { return IsWindowEnabled(GetDlgItem(h, nId)) != FALSE; }
  static int Selection(HWND h) { return int(SendDlgItemMessageW(h, kList, LB_GETCURSEL, 0, 0)); }
  static std::u16string ItemText(HWND h, int n) {
    WCHAR sz[64] = {};
    SendDlgItemMessageW(h, kList, LB_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(sz));
    return sz;
  }
  Lists SheetLists(PageContext *pPage = nullptr) {
    const PageWorkArea &a = *Ui_GetPageWorkArea(pPage ? pPage : sheet_->page());
    Lists l;
    for (int i = 0; i < a.SharedWatermarks.nCount; ++i) l.shared.push_back(Title(a.SharedWatermarks.pRecords[i]));
    for (int i = 0; i < a.UserWatermarks.nCount; ++i) l.user.push_back(Title(a.UserWatermarks.pRecords[i]));
    for (int i = 0; i < a.nOrderCount; ++i)
      l.order.push_back(std::u16string(a.pOrder[i].nKind ? u"S:" : u"P:") + a.pOrder[i].szName);
    return l;
  }
  const WatermarkRecord *SharedNamed(const char16_t *title) {
    const PageWorkArea &a = sheet_->workArea();
    for (int i = 0; i < a.SharedWatermarks.nCount; ++i)
      if (Wm_TitleIs(&a.SharedWatermarks.pRecords[i], title)) return &a.SharedWatermarks.pRecords[i];
    return nullptr;
  }
  int Boxes(const char16_t *textPart, int nFrom = 0) {
    int n = 0;
    for (int i = nFrom; i < Standin_UiMessageBoxCount(); ++i) {
      UI_MESSAGEBOX_RECORD box = {};
      if (Standin_UiGetMessageBox(i, &box) && std::u16string(box.text).find(textPart) != std::u16string::npos) ++n;
    }
    return n;
  }

  FaceList faces_ = {};
  std::list<std::function<void(HWND)>> checks_;
};

const std::vector<std::u16string> kBuiltIns = {u"CONFIDENTIAL", u"TOP SECRET", u"COPY", u"DO NOT COPY", u"DRAFT",
                                               u"FINAL"};

// A name another watermark has (same letters and case) is refused with its
// message and the focus on the name; one differing only in case is taken.
TEST_F(WatermarkDialogTest, ADuplicateNameIsRefusedAndACaseOnlyChangeAccepted) {
  const INT_PTR r = Run({
      UiChooseMouse(kList, 1),  // TOP SECRET
      Set(kName, u"COPY"),
      AnswerNext(IDOK),
      UiChooseMouse(kList, 0),
      Check([this](HWND h) {
        EXPECT_EQ(Boxes(u"Another watermark is named \"COPY\""), 1);
        EXPECT_EQ(Selection(h), 1) << "the selection stays on the refused watermark";
        EXPECT_EQ(GetFocus(), GetDlgItem(h, kName));
      }),
      Set(kName, u"Copy"),
      UiClick(IDOK),
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(SheetLists().shared,
            (std::vector<std::u16string>{u"CONFIDENTIAL", u"Copy", u"COPY", u"DO NOT COPY", u"DRAFT", u"FINAL"}));
}

// The enabling rules: the administrator edits shared watermarks but cannot
// delete or unshare a built-in one; a user edits none of them, and a user's
// new watermark is private.
TEST_F(WatermarkDialogTest, TheAdministratorAndAUserHaveTheirRights) {
  sheet_->record().wWmkListPos = 3;  // DO NOT COPY
  INT_PTR r = Run({Check([](HWND h) {
                     EXPECT_EQ(Selection(h), 3);
                     EXPECT_TRUE(Enabled(h, kName));
                     EXPECT_FALSE(Enabled(h, kDelete)) << "a built-in watermark";
                     EXPECT_FALSE(Enabled(h, kSharing)) << "a built-in watermark";
                     EXPECT_TRUE(Enabled(h, kAdd));
                   }),
                   UiClick(kAdd),
                   Check([](HWND h) {
                     EXPECT_EQ(Selection(h), 6);
                     EXPECT_EQ(IsDlgButtonChecked(h, kSharing), UINT(BST_CHECKED)) << "an administrator's is shared";
                     EXPECT_TRUE(Enabled(h, kDelete));
                     EXPECT_TRUE(Enabled(h, kSharing));
                   }),
                   UiEnd(2)});
  EXPECT_EQ(r, 2);
  Wm_FreeSheetWatermarks(&sheet_->workArea());

  Standin_SetAdministrator(FALSE);
  r = Run({Check([](HWND h) {
             EXPECT_FALSE(Enabled(h, kName));
             EXPECT_FALSE(Enabled(h, kSize));
             EXPECT_FALSE(Enabled(h, kDelete));
             EXPECT_FALSE(Enabled(h, kSharing));
             EXPECT_TRUE(Enabled(h, kAdd));
           }),
           UiClick(kAdd),
           Check([](HWND h) {
             EXPECT_EQ(IsDlgButtonChecked(h, kSharing), UINT(BST_UNCHECKED)) << "a user's is private";
             EXPECT_TRUE(Enabled(h, kName));
             EXPECT_TRUE(Enabled(h, kDelete));
             EXPECT_FALSE(Enabled(h, kSharing));
           }),
           Set(kName, u"Mine"),
           Set(kText, u"Hello"),
           UiClick(IDOK)});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(SheetLists().user, std::vector<std::u16string>{u"Mine"});
  EXPECT_EQ(SheetLists().shared, kBuiltIns);
  EXPECT_EQ(SheetLists().order.back(), u"P:Mine");
}

// Default restores a built-in watermark whole; a private one keeps its name
// and text and gets the blank settings.
TEST_F(WatermarkDialogTest, DefaultRestoresABuiltInAndResetsAPrivateOne) {
  const INT_PTR r = Run({
      UiChooseMouse(kList, 3),
      Set(kName, u"Renamed"),
      Set(kSize, u"99"),
      UiClick(kDefault),
      Check([](HWND h) {
        WCHAR sz[32] = {};
        GetDlgItemTextW(h, kName, sz, 32);
        EXPECT_EQ(std::u16string(sz), u"DO NOT COPY");
      }),
      UiClick(kAdd),
      Check([](HWND h) { SendDlgItemMessageW(h, kSharing, BM_SETCHECK, BST_UNCHECKED, 0); }),
      UiClick(kSharing),
      UiClick(kSharing),  // private
      Set(kName, u"Mine"),
      Set(kText, u"Hello"),
      Set(kSize, u"200"),
      UiClick(kDefault),
      UiClick(IDOK),
  });
  EXPECT_EQ(r, 1);
  const WatermarkRecord *p = SharedNamed(u"DO NOT COPY");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(memcmp(p, &DefaultWatermarkTable[3], sizeof *p), 0);
  const PageWorkArea &a = sheet_->workArea();
  ASSERT_EQ(a.UserWatermarks.nCount, 1);
  WatermarkRecord expected = BlankWatermarkTemplate;
  Wm_SetTitle(&expected, u"Mine");
  Wm_SetText(&expected, u"Hello");
  EXPECT_EQ(memcmp(&a.UserWatermarks.pRecords[0], &expected, sizeof expected), 0)
      << Standin_Utf16ToUtf8(TextOf(a.UserWatermarks.pRecords[0]));
}

// Deleting the last of three selects the second; Cancel after adds and
// deletes leaves the sheet's lists as they were.
TEST_F(WatermarkDialogTest, DeletingTheLastOfThreeSelectsTheSecondAndCancelKeepsTheLists) {
  WatermarkRecord three[3];
  for (int i = 0; i < 3; ++i) {
    three[i] = BlankWatermarkTemplate;
    const char16_t name[2] = {char16_t(u'A' + i), 0};
    Wm_SetTitle(&three[i], name);
    Wm_SetText(&three[i], name);
  }
  const WatermarkRecord none = {};
  ASSERT_TRUE(Wm_SaveSharedWatermarks(u"Office", &none, 0));
  ASSERT_TRUE(Wm_SaveUserWatermarks(u"Office", kSettingsDriver, three, 3));
  Load(sheet_->page());
  const Lists before = SheetLists();
  ASSERT_EQ(before.user, (std::vector<std::u16string>{u"A", u"B", u"C"}));
  const int nBoxes = Standin_UiMessageBoxCount();
  const INT_PTR r = Run({
      UiChooseMouse(kList, 2),
      AnswerNext(IDYES),
      UiClick(kDelete),
      Check([](HWND h) {
        EXPECT_EQ(SendDlgItemMessageW(h, kList, LB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(Selection(h), 1);
        EXPECT_EQ(ItemText(h, 1), u"B");
      }),
      UiClick(kAdd),
      Set(kName, u"D"),
      Set(kText, u"D"),
      UiChooseMouse(kList, 0),
      AnswerNext(IDYES),
      UiClick(kDelete),
      UiClick(IDCANCEL),
  });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(Boxes(u"Watermark: C", nBoxes), 1);
  EXPECT_EQ(SheetLists(), before);
}

// The colour of the user's choice: the chooser's colour with 0xFF in the top
// byte; a cancelled chooser leaves the colour as it was.
TEST_F(WatermarkDialogTest, TheUsersColourAndACancelledChooser) {
  const INT_PTR r = Run({
      UiChooseMouse(kList, 4),  // DRAFT, red
      Check([](HWND) { Standin_UiAnswerColorDialog(FALSE, 0, -1); }),
      UiChooseMouse(kColor, 7),
      Check([](HWND h) {
        const LRESULT n = SendDlgItemMessageW(h, kColor, CB_GETCURSEL, 0, 0);
        EXPECT_EQ(n, 0) << "red again";
      }),
      Check([](HWND) { Standin_UiAnswerColorDialog(TRUE, RGB(0x12, 0x34, 0x56), -1); }),
      UiChooseMouse(kColor, 7),
      UiClick(IDOK),
  });
  EXPECT_EQ(r, 1);
  const WatermarkRecord *p = SharedNamed(u"DRAFT");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(+p->crColor, 0xFF563412u);
}

// A hosting core driver's sheet checks at OK that the text can be measured at
// every resolution: the warning holds the dialog only when the resolution it
// names is the current one; the printer interface's own sheet closes at once.
TEST_F(WatermarkDialogTest, TheTextFitWarningHoldsTheDialogOnlyForTheCurrentResolution) {
  PluginHost host;
  PageContext hosted = {};
  hosted.lParam = reinterpret_cast<LPARAM>(host.state());
  OEMDEV *pRec = Ui_GetOemDev(&hosted);
  ASSERT_NE(pRec, nullptr);
  *pRec = sheet_->record();
  const ResolutionRow *pRows = g_pDeviceModel->ResolutionList;
  int nHigh = 0;
  for (int i = 0; pRows[i].szKey[0]; ++i)
    if (pRows[i].ResoV > pRows[nHigh].ResoV) nHigh = i;
  ASSERT_GT(pRows[nHigh].ResoV, 600);
  Standin_GdiFailTextExtentAbove(1000);  // 600 points fit at no resolution above 120 dpi
  const std::vector<UI_ACTION> script = {
      UiChooseMouse(kList, 0),
      Set(kSize, u"600"),
      Set(kText, u"A long watermark text"),
      AnswerNext(IDOK),
      UiClick(IDOK),
      UiEnd(7),  // still open
  };
  struct Case {
    const char *name;
    PageContext *pPage;
    int16_t nResoV;
    INT_PTR result;
    int boxes;
  } const cases[] = {
      {"hosted, current resolution flagged", &hosted, int16_t(pRows[nHigh].ResoV), 7, 1},
      {"hosted, another resolution", &hosted, 1, 1, 1},
      {"own sheet", sheet_->page(), int16_t(pRows[nHigh].ResoV), 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ui_GetOemDev(c.pPage)->nResoV = c.nResoV;
    Wm_FreeSheetWatermarks(Ui_GetPageWorkArea(c.pPage));
    const int nBefore = Standin_UiMessageBoxCount();
    EXPECT_EQ(Run(script, c.pPage), c.result);
    EXPECT_EQ(Standin_UiMessageBoxCount() - nBefore, c.boxes);
    if (c.boxes) {
      UI_MESSAGEBOX_RECORD box = {};
      ASSERT_TRUE(Standin_UiGetMessageBox(nBefore, &box));
      const std::string text = Standin_Utf16ToUtf8(box.text);
      EXPECT_NE(text.find(std::to_string(pRows[nHigh].ResoV) + " dpi:"), std::string::npos) << text;
    }
    Wm_FreeSheetWatermarks(Ui_GetPageWorkArea(c.pPage));
  }
}

}  // namespace
