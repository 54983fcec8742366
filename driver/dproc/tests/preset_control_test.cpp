// The preset control at the top of the document pages, worked as a user
// works it through the stand-in's window manager: choosing a preset and the
// unsaved item, Save's room, the comments beside the open list on its
// timer, the page that saves the sheet's stores when the sheet is applied,
// and the hosting core driver's items after a preset.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/commctrl.h>
#include <win/prsht.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dproc.h"
#include "presets/preset_store.h"
#include "sheet/page_skeleton.h"
#include "testing/tooltip_text.h"
#include "text_fields.h"
#include "tools/tavlin/plugin_host.h"
#include "ui_fixture.h"
#include "user_key.h"
#include "watermark/store.h"

namespace {

constexpr int kList = 1132, kSave = 1133, kEdit = 1134, kCopiesSpin = 1012;

struct Preset {
  const char16_t *name, *comment;
};

class PresetControlTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    Standin_UiReset();
    Standin_SetAdministrator(TRUE);
    g_PageHooks = Page_DefaultHooks();
    ResetSettings();
    ASSERT_NO_FATAL_FAILURE(LoadTemplates());
    OpenSheet(hPrinter_);
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    // The first page destroyed frees the sheet's lists.
    for (HWND h : pages_) DestroyWindow(h);
    if (host_) DestroyWindow(host_);
    Standin_UiReset();
    UiModuleTest::TearDown();
  }

  // The user's private presets of printer Office, made from the settings.
  void SavePrivate(const std::vector<Preset> &presets) {
    PresetList *pList = Es_NewPresetList();
    ASSERT_NE(pList, nullptr);
    for (const Preset &p : presets) {
      PresetNode *pNode = Es_BuildPresetFromSettings(p.name, p.comment, g_EsDefaultRestoreMask, 0, 0, 0, hPrinter_,
                                                     &Record(), nullptr);
      ASSERT_NE(pNode, nullptr);
      ASSERT_EQ(Es_AppendPreset(pList, pNode, 1), 1);
    }
    EXPECT_EQ(Es_SavePrivatePresets(pList, CompanyName, u"Office", kSettingsDriver), 1);
    Es_DestroyPresetList(pList);
  }
  HWND Open(int nTemplate, DLGPROC pfnProc, PageContext *pPage = nullptr) {
    HWND h = CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), host_, pfnProc,
                                reinterpret_cast<LPARAM>(pPage ? pPage : sheet_->page()));
    EXPECT_NE(h, nullptr);
    if (h) {
      pages_.push_back(h);
      ShowWindow(h, SW_SHOW);  // a user works a page that is shown
    }
    return h;
  }
  static INT_PTR Notify(HWND hPage, int nCode) {
    NMHDR hdr = {GetParent(hPage), 0, UINT(nCode)};
    return SendMessageW(hPage, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  }
  static BOOL Run(HWND hPage, std::vector<UI_ACTION> actions) {
    return Standin_UiRunActions(hPage, actions.data(), UINT(actions.size()));
  }
  static std::u16string ItemText(HWND hPage, int n) {
    WCHAR text[64] = {};
    if (SendDlgItemMessageW(hPage, kList, CB_GETLBTEXTLEN, WPARAM(n), 0) < 64)
      SendDlgItemMessageW(hPage, kList, CB_GETLBTEXT, WPARAM(n), reinterpret_cast<LPARAM>(text));
    return text;
  }
  static std::u16string Selected(HWND hPage) {
    return ItemText(hPage, int(SendDlgItemMessageW(hPage, kList, CB_GETCURSEL, 0, 0)));
  }
  static int IndexOf(HWND hPage, const char16_t *text) {
    const int n = int(SendDlgItemMessageW(hPage, kList, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (ItemText(hPage, i) == text) return i;
    return -1;
  }
  std::u16string StateName() {
    WCHAR sz[ES_NAME_CCH];
    memcpy(sz, Record().szEasySetName, sizeof sz);
    sz[ES_NAME_CCH - 1] = 0;
    return sz;
  }
  OEMDEV &Record() { return sheet_->record(); }
  // The open list's comment tip, or null.
  HWND CommentTip() {
    const PresetList *pList = sheet_->workArea().pPresetList;
    return pList ? pList->Tips.hTooltip : nullptr;
  }

  HWND host_ = nullptr;
  std::vector<HWND> pages_;
};



}  // namespace

// A preset chosen: the settings and the preset state follow and Save stays
// off. A change on the page: the unsaved item, selected last, with Save.
// Choosing the unsaved item applies nothing.
TEST_F(PresetControlTest, ChoosingAPresetThenChangingASettingShowsTheUnsavedItemWithSave) {
  const int16_t nCopies = Record().nCopies;
  Record().nCopies = int16_t(nCopies + 4);
  ASSERT_NO_FATAL_FAILURE(SavePrivate({{u"Five more", u""}}));
  Record().nCopies = nCopies;
  HWND hPage = Open(100, Prc_DocPaper1Proc);
  ASSERT_NE(hPage, nullptr);
  Notify(hPage, PSN_SETACTIVE);
  ASSERT_GE(IndexOf(hPage, u"Five more"), 0);

  ASSERT_TRUE(Run(hPage, {UiChooseMouseText(kList, u"Five more")}));
  EXPECT_EQ(Selected(hPage), u"Five more");
  EXPECT_EQ(+Record().nEasySetState, 2);
  EXPECT_EQ(StateName(), u"Five more");
  // The mask keeps the copies out of a new preset: they stay.
  EXPECT_EQ(+Record().nCopies, nCopies);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hPage, kSave)));
  EXPECT_EQ(IndexOf(hPage, g_UiTexts.szUntitledPresetName), -1);

  ASSERT_TRUE(Run(hPage, {UiSpin(kCopiesSpin, true)}));
  const int nCount = int(SendDlgItemMessageW(hPage, kList, CB_GETCOUNT, 0, 0));
  EXPECT_EQ(IndexOf(hPage, g_UiTexts.szUntitledPresetName), nCount - 1);
  EXPECT_EQ(Selected(hPage), std::u16string(g_UiTexts.szUntitledPresetName));
  EXPECT_EQ(SendDlgItemMessageW(hPage, kList, CB_GETITEMDATA, WPARAM(nCount - 1), 0), 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hPage, kSave)));
  EXPECT_EQ(+Record().nEasySetState, 3);
  EXPECT_EQ(StateName(), u"");

  const OEMDEV before = Record();
  ASSERT_TRUE(Run(hPage, {UiChooseMouseText(kList, g_UiTexts.szUntitledPresetName)}));
  EXPECT_EQ(memcmp(&before, &Record(), sizeof(OEMDEV)), 0);
  EXPECT_EQ(Selected(hPage), std::u16string(g_UiTexts.szUntitledPresetName));
}

// A preset whose stored body holds an output tray the printer does not have
// (an edited store): choosing it applies nothing, and the list shows the
// settings' own entry again.
TEST_F(PresetControlTest, ChoosingAPresetThePrinterCannotTakeChangesNothing) {
  PresetNode *pGood = Es_BuildPresetFromSettings(u"Edited", u"", g_EsDefaultRestoreMask, 0, 0, 0, hPrinter_,
                                                 &Record(), nullptr);
  ASSERT_NE(pGood, nullptr);
  std::u16string body(pGood->pBody, pGood->Header.cbBody / 2);
  const size_t at = body.find(u"\r\nnOutBin=");
  ASSERT_NE(at, std::u16string::npos);
  body.replace(at + 2, body.find(u"\r\n", at + 2) - at - 2, u"nOutBin=-1");
  PresetNode *pBad = Es_NewPresetNode(&pGood->Header, body.data(), DWORD(body.size() * 2));
  Es_FreePresetNode(pGood);
  ASSERT_NE(pBad, nullptr);
  PresetList *pList = Es_NewPresetList();
  ASSERT_NE(pList, nullptr);
  ASSERT_EQ(Es_AppendPreset(pList, pBad, 1), 1);
  EXPECT_EQ(Es_SavePrivatePresets(pList, CompanyName, u"Office", kSettingsDriver), 1);
  Es_DestroyPresetList(pList);

  Record().nCopies = int16_t(Record().nCopies + 2);
  HWND hPage = Open(100, Prc_DocPaper1Proc);
  ASSERT_NE(hPage, nullptr);
  Notify(hPage, PSN_SETACTIVE);
  ASSERT_GE(IndexOf(hPage, u"Edited"), 0);
  const std::u16string shown = Selected(hPage);
  ASSERT_NE(shown, u"Edited");
  const OEMDEV before = Record();
  ASSERT_TRUE(Run(hPage, {UiChooseMouseText(kList, u"Edited")}));
  EXPECT_EQ(memcmp(&before, &Record(), sizeof(OEMDEV)), 0);
  EXPECT_EQ(Selected(hPage), shown);
}

// Save has room for a user below 20 private presets, for an administrator
// below 50 presets in all.
TEST_F(PresetControlTest, SaveIsOfferedWhileTheUsersStoreHasRoom) {
  struct Case {
    BOOL bAdmin;
    int nPrivate;
    BOOL bSave;
  } cases[] = {{FALSE, 19, TRUE}, {FALSE, 20, FALSE}, {TRUE, 20, TRUE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.bAdmin) + " " + std::to_string(c.nPrivate));
    std::vector<std::u16string> names;
    for (int i = 0; i < c.nPrivate; ++i) names.push_back(u"P" + std::u16string(1, char16_t(u'A' + i)));
    std::vector<Preset> presets;
    for (const std::u16string &n : names) presets.push_back({n.c_str(), u""});
    Standin_SetAdministrator(TRUE);
    ASSERT_NO_FATAL_FAILURE(SavePrivate(presets));
    Standin_SetAdministrator(c.bAdmin);
    Record().nEasySetState = 3;
    HWND hPage = Open(100, Prc_DocPaper1Proc);
    ASSERT_NE(hPage, nullptr);
    Notify(hPage, PSN_SETACTIVE);
    EXPECT_EQ(Selected(hPage), std::u16string(g_UiTexts.szUntitledPresetName));
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(hPage, kSave)), c.bSave);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hPage, kEdit)));
    DestroyWindow(hPage);
    pages_.clear();
  }
}

// While the list is open, the comment of the item under the selection shows
// beside the list from the next tick of the list's 100 ms timer; an item
// without comment shows none; closing the list ends tip and timer.
TEST_F(PresetControlTest, TheOpenListShowsEachPresetsCommentBesideItOnItsTimer) {
  ASSERT_NO_FATAL_FAILURE(SavePrivate({{u"Letters", u"Letterhead paper,\r\nfrom tray 2."}, {u"Plain", u""}}));
  HWND hPage = Open(100, Prc_DocPaper1Proc);
  ASSERT_NE(hPage, nullptr);
  Notify(hPage, PSN_SETACTIVE);
  HWND hCombo = GetDlgItem(hPage, kList);
  const int nLetters = IndexOf(hPage, u"Letters");
  ASSERT_GE(nLetters, 1);
  ASSERT_EQ(IndexOf(hPage, u"Plain"), nLetters + 1);
  SendMessageW(hCombo, CB_SETCURSEL, WPARAM(nLetters), 0);

  ASSERT_TRUE(Run(hPage, {UiFocus(kList), UiKey(VK_DOWN)}));  // open
  EXPECT_EQ(CommentTip(), nullptr) << "not before the timer ticked";
  ASSERT_TRUE(Run(hPage, {UiWaitMs(100)}));
  HWND hTip = CommentTip();
  ASSERT_NE(hTip, nullptr);
  EXPECT_EQ(TooltipText(hTip, hPage, 1), u"Letterhead paper,\r\nfrom tray 2.");
  UI_TOOLTIP_STATE state = {};
  ASSERT_TRUE(Standin_UiGetTooltipState(hTip, &state));
  EXPECT_TRUE(state.tracking);
  EXPECT_EQ(SendMessageW(hTip, TTM_GETMAXTIPWIDTH, 0, 0), 1024);
  // Beside the item: the open list's right edge, its top plus the items above.
  RECT rcList = {};
  ASSERT_TRUE(GetWindowRect(FindWindowW(u"ComboLBox", nullptr), &rcList));
  const int nTop = int(SendMessageW(hCombo, CB_GETTOPINDEX, 0, 0));
  LONG y = rcList.top;
  for (int i = nTop; i < nLetters; ++i) y += LONG(SendMessageW(hCombo, CB_GETITEMHEIGHT, WPARAM(i), 0));
  EXPECT_EQ(state.trackPos.x, rcList.right);
  EXPECT_EQ(state.trackPos.y, y);

  ASSERT_TRUE(Run(hPage, {UiKey(VK_DOWN), UiWaitMs(100)}));  // onto Plain
  EXPECT_EQ(CommentTip(), nullptr);
  ASSERT_TRUE(Run(hPage, {UiKey(VK_UP), UiWaitMs(100)}));
  EXPECT_NE(CommentTip(), nullptr);
  ASSERT_TRUE(Run(hPage, {UiKey(VK_ESCAPE)}));
  EXPECT_EQ(CommentTip(), nullptr);
  EXPECT_FALSE(Standin_UiFireNextTimer());
}

// The first page of the sheet that is applied saves the sheet's stores, at
// that apply and every later one; another page's apply saves nothing.
TEST_F(PresetControlTest, TheFirstPageAppliedSavesTheSheetsStoresFromThenOn) {
  HWND hBasics = Open(100, Prc_DocPaper1Proc), hOther = Open(187, Prc_DocOtherProc);
  ASSERT_TRUE(hBasics && hOther);
  PageWorkArea &area = sheet_->workArea();
  // The work area's members sit at packed offsets: read by value.
  WatermarkRecord *pRecords = area.UserWatermarks.pRecords;
  ASSERT_NE(pRecords, nullptr);
  auto add = [&](const char16_t *title) {
    WatermarkRecord r = BlankWatermarkTemplate;
    Wm_SetTitle(&r, title);
    const int n = area.UserWatermarks.nCount;
    pRecords[n] = r;
    area.UserWatermarks.nCount = n + 1;
  };
  auto stored = [&] {
    WatermarkRecord *p = nullptr;
    const int n = Wm_LoadUserWatermarks(u"Office", kSettingsDriver, &p);
    if (p) GlobalFree(p);
    return p ? n : 0;
  };
  const int nBefore = stored();
  add(u"First");
  Notify(hOther, PSN_APPLY);
  EXPECT_EQ(stored(), nBefore + 1);
  const HWND hSaver = area.hStoreSavePage;
  EXPECT_EQ(hSaver, hOther);
  add(u"Second");
  Notify(hBasics, PSN_APPLY);
  EXPECT_EQ(stored(), nBefore + 1);
  Notify(hOther, PSN_APPLY);
  EXPECT_EQ(stored(), nBefore + 2);
}

// On a hosting core driver's sheet a chosen preset brings the core driver's
// standard items in line: each one is updated through the host.
TEST_F(PresetControlTest, APresetChosenOnAHostedPageUpdatesTheCoreDriversItems) {
  Record().nCopies = 2;
  Record().nDuplex = 2;
  ASSERT_NO_FATAL_FAILURE(SavePrivate({{u"Two sided", u""}}));
  PluginHost host;
  const DevOption option = PrinterWide().Option;
  host.setSettings(hPrinter_, Public(), &Record(), &option);
  PageContext hosted = {};
  hosted.lParam = reinterpret_cast<LPARAM>(host.state());
  HWND hPage = Open(100, Prc_DocPaper1Proc, &hosted);
  ASSERT_NE(hPage, nullptr);
  Notify(hPage, PSN_SETACTIVE);
  host.clearCalls();
  ASSERT_TRUE(Run(hPage, {UiChooseMouseText(kList, u"Two sided")}));
  std::vector<int> updated;
  for (const PluginHostCall &call : host.calls())
    if (call.kind == PluginHostCall::UPDATE_UI_SETTING) updated.push_back(call.item);
  for (BYTE id : {DMPUB_ORIENTATION, DMPUB_MEDIATYPE, DMPUB_DEFSOURCE, DMPUB_COPIES_COLLATE, DMPUB_DUPLEX,
                  DMPUB_ICMMETHOD, DMPUB_ICMINTENT, DMPUB_TTOPTION, DMPUB_PRINTQUALITY, DMPUB_NUP}) {
    const int item = host.itemByPubId(id);
    ASSERT_GE(item, 0) << int(id);
    EXPECT_NE(std::find(updated.begin(), updated.end(), item), updated.end()) << "item of DMPUB " << int(id);
  }
  const int copies = host.itemByPubId(DMPUB_COPIES_COLLATE);
  EXPECT_EQ(host.items()[size_t(copies)].Sel, 2);
  // The page goes while its host and context are there: it frees the lists.
  DestroyWindow(hPage);
  pages_.clear();
}
