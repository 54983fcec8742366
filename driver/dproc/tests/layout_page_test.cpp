// The Layout page and its Style dialog on the shipped templates over a
// document sheet: the chapter pages, booklets and the binding list, the
// poster question, the members the leave check derives, and the Style
// dialog's lists, poster choice and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <win/commctrl.h>
#include <win/prsht.h>

#include "dialogs/style.h"
#include "pages/layout.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "standin/control.h"
#include "standin/strings.h"
#include "standin/ui_script.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"
#include "ui_tables.h"

namespace {

class LayoutPageTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    ResetSettings();
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    OpenSheet(hPrinter_);
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    if (page_) DestroyWindow(page_);
    if (host_) DestroyWindow(host_);
    Standin_SetAnsiCodePage(1252);
    RestoreModel();
    UiModuleTest::TearDown();
  }
  void Open() {
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
    page_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(101), host_, Prc_DocPaper2Proc,
                               reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(page_, nullptr);
    Notify(PSN_SETACTIVE);
  }
  // The Style dialog, modeless, so that a test can look at it between steps.
  void OpenStyle() {
    dialog_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(116), host_, Dlg_CombinationProc,
                                 reinterpret_cast<LPARAM>(sheet_->page()));
    ASSERT_NE(dialog_, nullptr);
  }
  INT_PTR Notify(int nCode) {
    NMHDR hdr = {page_, 0, UINT(nCode)};
    return SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  // Chooses the item whose text starts with the text, as a user does.
  static void Choose(HWND hWnd, int nList, const char16_t *text) {
    const LRESULT n = SendDlgItemMessageW(hWnd, nList, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_GE(n, 0) << std::string(text, text + std::char_traits<char16_t>::length(text)).size();
    SendDlgItemMessageW(hWnd, nList, CB_SETCURSEL, WPARAM(n), 0);
    SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(nList, CBN_SELENDOK), reinterpret_cast<LPARAM>(GetDlgItem(hWnd, nList)));
  }
  void Click(HWND hWnd, int nId, BOOL bCheck) {
    CheckDlgButton(hWnd, nId, bCheck ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(hWnd, WM_COMMAND, WPARAM(nId), 0);
  }
  static std::u16string Text(HWND hWnd, int nId) {
    WCHAR text[512] = {};
    GetDlgItemTextW(hWnd, nId, text, 512);
    return text;
  }
  static bool Visible(HWND hWnd, int nId) { return (GetWindowLongW(GetDlgItem(hWnd, nId), GWL_STYLE) & WS_VISIBLE) != 0; }
  static LRESULT Count(HWND hWnd, int nId) { return SendDlgItemMessageW(hWnd, nId, CB_GETCOUNT, 0, 0); }
  // The text of a message entry up to its first conversion.
  static std::u16string EntryStart(int nEntry) {
    WCHAR text[MESSAGE_ENTRY_CCH] = {};
    Ui_CopyMessageEntry(MSG_MESSAGE, nEntry, text, MESSAGE_ENTRY_CCH);
    std::u16string s(text);
    if (s.rfind(u"\\n", 0) == 0) s.erase(0, 2);
    return s.substr(0, std::min(s.find(u'%'), s.find(u'\\')));
  }
  std::u16string LastBoxText() {
    UI_MESSAGEBOX_RECORD box = {};
    const int n = Standin_UiMessageBoxCount();
    if (n <= 0 || !Standin_UiGetMessageBox(n - 1, &box)) return u"";
    return box.text;
  }
  // A copy of the shipped model the test may change, in place of the
  // shipped one until the test ends.
  DeviceModel &OwnModel() {
    if (!shipped_) {
      shipped_ = g_pDeviceModel;
      model_ = *shipped_;
      g_pDeviceModel = &model_;
    }
    return model_;
  }
  void RestoreModel() {
    if (shipped_) g_pDeviceModel = shipped_;
    shipped_ = nullptr;
  }
  DeviceModel *shipped_ = nullptr;
  DeviceModel model_{};
  HWND host_ = nullptr, page_ = nullptr, dialog_ = nullptr;
};

// The largest vertical gap, in pixels, between consecutive rows of the shown
// controls among the ids (controls that overlap vertically form a row).
int LargestRowGap(HWND hWnd, std::initializer_list<int> ids) {
  std::vector<RECT> rows;
  for (int nId : ids) {
    HWND h = GetDlgItem(hWnd, nId);
    if (!h || !(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT rc;
    GetWindowRect(h, &rc);
    if (rc.bottom == rc.top) continue;  // a stop icon put away
    rows.push_back(rc);
  }
  std::sort(rows.begin(), rows.end(), [](const RECT &a, const RECT &b) { return a.top < b.top; });
  int nGap = 0;
  LONG bottom = rows.empty() ? 0 : rows[0].bottom;
  for (const RECT &rc : rows) {
    if (rc.top >= bottom) nGap = std::max(nGap, int(rc.top - bottom));
    bottom = std::max(bottom, rc.bottom);
  }
  return nGap;
}

// Rows the model hides (the combination, chapter pages) leave no empty band:
// the rows below move up.
TEST_F(LayoutPageTest, HiddenRowsLeaveNoBand) {
  ASSERT_FALSE(g_pDeviceModel->Engine2in1);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(GetWindowLongW(GetDlgItem(page_, 1296), GWL_STYLE) & WS_VISIBLE);
  EXPECT_LT(LargestRowGap(page_, {1779, 1124, 1125, 1025, 1112, 1296, 2210, 1031, 1065, 1128, 1286, 1113, 1049, 1230,
                                  2209, 1046, 2223, 1288, 1052, 2224, 1291, 1212, 2212, 1204, 1032}),
            26);
}

// Chapter pages: a valid list is kept or put in order, a bad one keeps the
// page with the focus on the edit and the message for its fault.
TEST_F(LayoutPageTest, ChapterPagesAsOneTable) {
  ASSERT_NO_FATAL_FAILURE(LoadMessageTables());  // the messages' texts, so that their wording is seen
  struct FreeTables {
    ~FreeTables() { Ui_FreeMessageTables(); }
  } freeTables;
  sheet_->record().bChapterMode = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    const char16_t *typed;
    INT_PTR keep;
    int nEntry, nAppended;  // the message's entries (0: none)
    const char16_t *shown;  // the edit afterwards
  } cases[] = {
      {u"2,4,6-10", 0, 0, 0, u"2,4,6-10"}, {u"6-10,2,4", 0, 0, 0, u"2,4,6-10"}, {u"5-3", 0, 0, 0, u"3-5"},
      {u"1-40", 1, 234, 0, u"1-40"},        {u"10000", 1, 231, 0, u"10000"},      {u"0", 1, 232, 0, u"0"},
      {u"05", 1, 232, 0, u"05"},            {u"", 1, 3, 120, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    memcpy(sheet_->record().szChapterPage, "9", 2);
    SetDlgItemTextW(page_, 1147, c.typed);
    const int nBoxes = Standin_UiMessageBoxCount();
    EXPECT_EQ(Notify(PSN_KILLACTIVE), c.keep);
    EXPECT_EQ(Text(page_, 1147), c.shown);
    if (c.keep) {
      EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1147));
      EXPECT_STREQ(sheet_->record().szChapterPage, "9");  // the member keeps its text
      ASSERT_EQ(Standin_UiMessageBoxCount(), nBoxes + 1);
      EXPECT_EQ(LastBoxText().find(EntryStart(c.nEntry)), 0u);
      if (c.nAppended) {
        EXPECT_NE(LastBoxText().find(EntryStart(c.nAppended)), std::u16string::npos);
        // Entry 3 opens the empty-entry messages of several dialogs: it names
        // no field, the appended line names the chapter pages.
        EXPECT_EQ(EntryStart(3).find(u"chapter"), std::u16string::npos);
        EXPECT_NE(LastBoxText().find(u"chapter pages"), std::u16string::npos);
      }
    } else {
      EXPECT_EQ(Standin_UiMessageBoxCount(), nBoxes);
      const std::u16string shown(c.shown);
      EXPECT_EQ(std::string(sheet_->record().szChapterPage), std::string(shown.begin(), shown.end()));
    }
  }
}

// A pasted page list longer than the member is cut to 160 bytes, or to 159
// where the 160th byte would split a double-byte character.
TEST_F(LayoutPageTest, ChapterTextIsCutAt160Bytes) {
  sheet_->record().bChapterMode = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    UINT uCodePage;
    std::u16string pasted;
    size_t cchKept;
  } cases[] = {
      {1252, std::u16string(170, u'1'), 160},
      {932, std::u16string(159, u'1') + u"\u3042" + std::u16string(10, u'1'), 159},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uCodePage);
    ASSERT_TRUE(Standin_SetAnsiCodePage(c.uCodePage));
    SetDlgItemTextW(page_, 1147, c.pasted.c_str());
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(1147, EN_UPDATE), 0);
    EXPECT_EQ(Text(page_, 1147), c.pasted.substr(0, c.cchKept));
  }
}

// The cut walks the characters from the start: a trail byte with the value
// of a lead byte at the cut is not taken for a lead byte.
TEST_F(LayoutPageTest, AnsiCutKeepsDoubleByteCharactersWhole) {
  struct Case {
    UINT uCodePage;
    std::string text;
    int nKept;
  } cases[] = {
      {1252, std::string(170, '1'), 160},
      {932, std::string(159, '1') + "\x82\xa0" + "11", 159},       // a lead byte at 159
      {932, std::string(158, '1') + "\x83\x81" + "11", 160},       // its trail byte at 159 looks like a lead byte
      {932, std::string(100, '1'), 100},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Page_CutAnsiLength(c.text.c_str(), int(c.text.size()), 160, c.uCodePage), c.nKept) << c.text.size();
}

// A booklet takes the binding margin off and disables it with the binding
// list; the page may then be left without a binding.
TEST_F(LayoutPageTest, BookletClearsTheBindingMarginAndNeedsNoBinding) {
  sheet_->record().bBinding = 1;
  sheet_->record().nDuplex = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1052)));
  Choose(page_, 1286, u"Booklet");
  ASSERT_EQ(int(sheet_->record().nDuplex), 3);
  EXPECT_EQ(int(sheet_->record().bBinding), 0);
  EXPECT_EQ(IsDlgButtonChecked(page_, 1288), UINT(BST_UNCHECKED));
  for (int nId : {1288, 1046, 1052, 1049}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, nId))) << nId;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, 1128)));
  SendDlgItemMessageW(page_, 1046, CB_SETCURSEL, WPARAM(-1), 0);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  // Without the booklet the binding is needed.
  Choose(page_, 1286, u"1-Sided");
  SendDlgItemMessageW(page_, 1046, CB_SETCURSEL, WPARAM(-1), 0);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 1);
  EXPECT_EQ(GetFocus(), GetDlgItem(page_, 1046));
}

// Ticking n-up with a poster chosen and manual zoom asks entry 74: No keeps
// n-up off, Yes turns it on with 2 pages per sheet.
TEST_F(LayoutPageTest, PosterWithManualZoomAsksBeforeNupGoesOn) {
  sheet_->record().bNup = 0;
  sheet_->record().nNup = 7;
  sheet_->record().bScaleAuto = 0;
  ASSERT_NO_FATAL_FAILURE(Open());
  Ui_GetDevOption(sheet_->page())->bDisplayConstMsg = 1;
  WCHAR entry[MESSAGE_ENTRY_CCH] = {};
  Ui_CopyMessageEntry(MSG_CHANGE, 74, entry, MESSAGE_ENTRY_CCH);
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, entry, IDNO, nullptr, nullptr));
  Click(page_, 1779, TRUE);
  EXPECT_EQ(int(sheet_->record().bNup), 0);
  EXPECT_EQ(IsDlgButtonChecked(page_, 1779), UINT(BST_UNCHECKED));
  EXPECT_EQ(int(sheet_->record().nNup), 7);
  ASSERT_TRUE(Standin_UiAnswerMessageBox(nullptr, entry, IDYES, nullptr, nullptr));
  Click(page_, 1779, TRUE);
  EXPECT_EQ(int(sheet_->record().bNup), 1);
  EXPECT_EQ(int(sheet_->record().nNup), 1);
  EXPECT_EQ(Text(page_, 1025), u"2 Pages per Sheet");
  EXPECT_FALSE(sheet_->workArea().Overrides.bNup.bSet);
}

// A four-edge binding model whose sheet orientation cannot be told (an
// n-up value the lists do not know, left in the record), or a model whose
// binding list has none of the four keys: the list is empty and disabled,
// and leaving the page keeps nBinding.
TEST_F(LayoutPageTest, EmptyBindingListDoesNotKeepThePage) {
  DeviceModel &model = OwnModel();
  OptionValueRow noRows[1] = {};
  struct Case {
    const char *name;
    int32_t bFourBind;
    OptionValueRow *pMfpList;
    uint8_t nBinding;
  } cases[] = {{"four-edge, unknown n-up", 1, model.BindingEdgeMfpList, 0}, {"no keys", 0, noRows, 15}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    model.BindingEdge = c.bFourBind;
    model.BindingEdgeMfpList = c.pMfpList;
    sheet_->record().bNup = 1;
    sheet_->record().nNup = 6;
    sheet_->record().nDuplex = 1;
    sheet_->record().nBinding = c.nBinding;
    if (page_) DestroyWindow(page_), page_ = nullptr;
    if (host_) DestroyWindow(host_), host_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Count(page_, 1046), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, 1046)));
    SendDlgItemMessageW(page_, 1025, CB_SETCURSEL, 0, 0);  // the user picks 2-up
    EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
    EXPECT_EQ(int(sheet_->record().nBinding), int(c.nBinding));
  }
}

// Help with the text-fit diagnostic switched on (the printer's "ClipTest"
// and the three left keys held) measures the page's texts between its
// banners instead of opening the help topic.
TEST_F(LayoutPageTest, HelpRunsTheTextFitDiagnosticWhenItIsOn) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ShowWindow(page_, SW_SHOW);  // hidden controls are not measured
  DWORD value = 3;
  ASSERT_EQ(SetPrinterDataW(hPrinter_, const_cast<LPWSTR>(u"ClipTest"), REG_DWORD, reinterpret_cast<BYTE *>(&value),
                            sizeof value),
            DWORD(ERROR_SUCCESS));
  for (int vk : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) Standin_UiSetKeyState(vk, TRUE, FALSE);
  Standin_ClearDebugOutput();
  Notify(PSN_HELP);
  for (int vk : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) Standin_UiSetKeyState(vk, FALSE, FALSE);
  const DWORD n = Standin_GetDebugOutput(nullptr, 0);
  std::u16string text(n + 1, u'\0');
  Standin_GetDebugOutput(text.data(), n + 1);
  const std::string out = Standin_Utf16ToUtf8(text);
  const size_t first = out.find("Layout Tab"), last = out.rfind("Layout Tab");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(first, last);  // opening and closing banners
  for (const char *name : {"Nup Combo", "DoubleSides Combo", "BindingEdge Combo", "Pages per Sheet"})
    EXPECT_NE(out.find(name, first), std::string::npos) << name;
  Standin_ClearDebugOutput();
}

// The members the rendering core reads, derived when the page is left.
TEST_F(LayoutPageTest, LeavingDerivesTheImpositionMembers) {
  struct Case {
    const char *name;
    uint8_t bNup, nNup, bNupBorder_ui, nDuplex, bBookletBorder, nBookletOrder, nPosterMarginLine;
    uint8_t byNupPages, bNupBorder, byPosterPages, bPosterBorder, byBookletOrder;
  } cases[] = {
      {"2-up with border", 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1},
      {"3 x 3 poster with paste border", 1, 8, 1, 1, 0, 1, 1, 1, 2, 3, 1, 1},
      {"booklet with border", 0, 1, 0, 3, 1, 2, 0, 0, 1, 1, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OEMDEV &r = sheet_->record();
    r.bNup = c.bNup, r.nNup = c.nNup, r.bNupBorder_ui = c.bNupBorder_ui, r.nDuplex = c.nDuplex;
    r.bBookletBorder = c.bBookletBorder, r.nBookletOrder = c.nBookletOrder, r.nPosterMarginLine = c.nPosterMarginLine;
    r.nOrientation = 1;
    if (page_) DestroyWindow(page_), page_ = nullptr;
    if (host_) DestroyWindow(host_), host_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Notify(PSN_KILLACTIVE), 0);
    EXPECT_EQ(int(r.byNupPages), int(c.byNupPages));
    EXPECT_EQ(int(r.bNupBorder), int(c.bNupBorder));
    EXPECT_EQ(int(r.byPosterPages), int(c.byPosterPages));
    EXPECT_EQ(int(r.bPosterBorder), int(c.bPosterBorder));
    EXPECT_EQ(int(r.byBookletOrder), int(c.byBookletOrder));
  }
}

// Style without posters on the model: the three poster rows are not offered.
TEST_F(LayoutPageTest, StyleOffersPostersOnlyOnAModelWithThem) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(OpenStyle());
  EXPECT_EQ(Count(dialog_, 1025), 8);
  DestroyWindow(dialog_);
  OwnModel().Poster = 0;
  ASSERT_NO_FATAL_FAILURE(OpenStyle());
  EXPECT_EQ(Count(dialog_, 1025), 5);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 1025, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"Poster")), CB_ERR);
}

// 2-up to 4-up refills the page orders with the four corner orders; a 4 x 4
// poster shows the paste border instead; Cancel restores the record.
TEST_F(LayoutPageTest, StyleChoicesAndCancel) {
  OEMDEV &r = sheet_->record();
  r.bNup = 1, r.nNup = 1, r.nPageLayout = 0, r.byPosterPages = 1, r.nOrientation = 1;
  ASSERT_NO_FATAL_FAILURE(Open());
  const OEMDEV before = r;
  ASSERT_NO_FATAL_FAILURE(OpenStyle());
  EXPECT_EQ(Count(dialog_, 1405), 2);
  EXPECT_TRUE(Visible(dialog_, 1405));
  EXPECT_FALSE(Visible(dialog_, 1580));
  Choose(dialog_, 1025, u"4 Pages");
  EXPECT_EQ(int(r.nNup), 2);
  EXPECT_EQ(Count(dialog_, 1405), 4);
  EXPECT_GE(int(r.nPageLayout), 4);
  EXPECT_LE(int(r.nPageLayout), 7);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 1405, CB_GETITEMDATA, SendDlgItemMessageW(dialog_, 1405, CB_GETCURSEL, 0, 0), 0),
            LRESULT(r.nPageLayout));
  Choose(dialog_, 1025, u"Poster (4 x 4");
  EXPECT_EQ(int(r.nNup), 9);
  EXPECT_EQ(int(r.byPosterPages), 4);
  EXPECT_TRUE(Visible(dialog_, 1580));
  for (int nId : {1404, 1405, 1837, 1578}) EXPECT_FALSE(Visible(dialog_, nId)) << nId;
  EXPECT_FALSE(sheet_->workArea().Overrides.nNup.bSet);
  SendMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(int(r.nNup), int(before.nNup));
  EXPECT_EQ(int(r.nPageLayout), int(before.nPageLayout));
  EXPECT_EQ(int(r.byPosterPages), int(before.byPosterPages));
}

}  // namespace
