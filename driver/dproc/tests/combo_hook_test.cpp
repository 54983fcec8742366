// The combo pre-processor driven through the stand-in's window manager, as a
// user works an open drop-down list: selection restore, forbidden-item tips
// on the list's timer, the pointer placement of old systems, and the
// clean-up when a page goes with its list open.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "combo_hook.h"
#include "hints.h"
#include "item_tips.h"
#include "page_context.h"
#include "testing/standin_fixture.h"
#include "testing/tooltip_text.h"

namespace {

constexpr int kDialog = 900, kPaperSource = 1006;

struct PageLog {
  std::vector<int> selectionAtCloseUp;  // the combo's selection when CBN_CLOSEUP came
};
PageLog g_Log;

// The fixture page as the pages run it: the pre-processor first.
INT_PTR CALLBACK PageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  Ui_ComboHookProc(hDlg, msg, wParam, lParam);
  if (msg == WM_INITDIALOG) {
    HWND hCombo = GetDlgItem(hDlg, kPaperSource);
    const char16_t *items[] = {u"Auto", u"Tray 1", u"Tray 2", u"Tray 3"};
    for (int i = 0; i < 4; ++i) {
      SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
      SendMessageW(hCombo, CB_SETITEMDATA, i, 10 * (i + 1));  // 10, 20, 30, 40
    }
    SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
    return TRUE;
  }
  if (msg == WM_COMMAND && HIWORD(wParam) == CBN_CLOSEUP)
    g_Log.selectionAtCloseUp.push_back(static_cast<int>(SendDlgItemMessageW(hDlg, LOWORD(wParam), CB_GETCURSEL, 0, 0)));
  return FALSE;
}

// The open list's tip: the one tooltip window of the process, or null.
HWND ListTip() { return FindWindowW(TOOLTIPS_CLASSW, nullptr); }

std::u16string TipText(HWND hTip, HWND hOwner) { return TooltipText(hTip, hOwner); }

class ComboHookTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    g_Log = {};
    fixture_ = LoadLibraryW(TestWinPath(HINTFIX_DLL).c_str());
    ASSERT_NE(fixture_, nullptr);
    // Tray 1 (20) is forbidden, with a text of two lines.
    ForbiddenItemTip *pTip = Cst_AddForbiddenItemTip(kPaperSource, 20);
    ASSERT_NE(pTip, nullptr);
    Hint_AppendLine(pTip->szText, CST_ITEM_TIP_CCH, u"Tray 1 holds envelopes.\\nChoose another tray.");
    Cst_AddForbiddenItemTip(kPaperSource, 40);  // a node with no text shows nothing
  }
  void TearDown() override {
    Standin_UiReset();
    Cst_ClearForbiddenItemTips();
    if (fixture_) FreeLibrary(fixture_);
    StandinTest::TearDown();
  }
  HWND OpenPage() {
    HWND hDlg = CreateDialogParamW(fixture_, MAKEINTRESOURCEW(kDialog), nullptr, PageProc, 0);
    EXPECT_NE(hDlg, nullptr);
    return hDlg;
  }
  BOOL Run(HWND hDlg, std::vector<UI_ACTION> actions) {
    return Standin_UiRunActions(hDlg, actions.data(), static_cast<UINT>(actions.size()));
  }
  int Selection(HWND hDlg) { return static_cast<int>(SendDlgItemMessageW(hDlg, kPaperSource, CB_GETCURSEL, 0, 0)); }

  HMODULE fixture_ = nullptr;
};

}  // namespace

TEST_F(ComboHookTest, DropDownListsGetTheExtendedInterface) {
  HWND hDlg = OpenPage();
  EXPECT_TRUE(SendDlgItemMessageW(hDlg, kPaperSource, CB_GETEXTENDEDUI, 0, 0));
  EXPECT_TRUE(SendDlgItemMessageW(hDlg, 1286, CB_GETEXTENDEDUI, 0, 0));
}

TEST_F(ComboHookTest, EscapeRestoresTheSelectionOnceTheComboIsDone) {
  HWND hDlg = OpenPage();
  // Open with the down arrow, move two items down, cancel.
  ASSERT_TRUE(Run(hDlg, {UiFocus(kPaperSource), UiKey(VK_DOWN), UiKey(VK_DOWN, 0, 2), UiKey(VK_ESCAPE)}));
  // The combo's own handling still showed the moved selection; the posted
  // restore came after it.
  ASSERT_EQ(g_Log.selectionAtCloseUp.size(), 1u);
  EXPECT_EQ(g_Log.selectionAtCloseUp[0], 2);
  EXPECT_EQ(Selection(hDlg), 0);
  // A choice ended with Enter stays.
  ASSERT_TRUE(Run(hDlg, {UiKey(VK_DOWN), UiKey(VK_DOWN, 0, 3), UiKey(VK_RETURN)}));
  EXPECT_EQ(Selection(hDlg), 3);
}

TEST_F(ComboHookTest, ForbiddenItemShowsItsTextBesideItWithinOneTick) {
  HWND hDlg = OpenPage();
  HWND hCombo = GetDlgItem(hDlg, kPaperSource);
  ASSERT_TRUE(Run(hDlg, {UiFocus(kPaperSource), UiKey(VK_DOWN), UiKey(VK_DOWN)}));  // open, onto Tray 1
  EXPECT_EQ(ListTip(), nullptr);  // not before the list's timer ran
  ASSERT_TRUE(Run(hDlg, {UiWaitMs(COMBO_LIST_TIMER_MS)}));
  HWND hTip = ListTip();
  ASSERT_NE(hTip, nullptr);
  EXPECT_EQ(TipText(hTip, hDlg), u"Tray 1 holds envelopes. \nChoose another tray.");
  UI_TOOLTIP_STATE state = {};
  ASSERT_TRUE(Standin_UiGetTooltipState(hTip, &state));
  EXPECT_TRUE(state.tracking);
  // Beside the item: the list's right edge, the list's top plus the item above.
  RECT rcList;
  GetWindowRect(FindWindowW(u"ComboLBox", nullptr), &rcList);
  const LONG h = static_cast<LONG>(SendMessageW(hCombo, CB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(state.trackPos.x, rcList.right);
  EXPECT_EQ(state.trackPos.y, rcList.top + h);
  EXPECT_EQ(SendMessageW(hTip, TTM_GETMAXTIPWIDTH, 0, 0), 1024);

  // A free item, and an item whose node has no text: no tip.
  ASSERT_TRUE(Run(hDlg, {UiKey(VK_DOWN), UiWaitMs(COMBO_LIST_TIMER_MS)}));
  EXPECT_EQ(ListTip(), nullptr);
  ASSERT_TRUE(Run(hDlg, {UiKey(VK_DOWN), UiWaitMs(COMBO_LIST_TIMER_MS)}));
  EXPECT_EQ(ListTip(), nullptr);
  // Back onto the forbidden item, then the list closes: the tip goes at once
  // and no timer is left.
  ASSERT_TRUE(Run(hDlg, {UiKey(VK_UP, 0, 2), UiWaitMs(COMBO_LIST_TIMER_MS)}));
  EXPECT_NE(ListTip(), nullptr);
  ASSERT_TRUE(Run(hDlg, {UiKey(VK_RETURN)}));
  EXPECT_EQ(ListTip(), nullptr);
  EXPECT_FALSE(Standin_UiFireNextTimer());
}

TEST_F(ComboHookTest, PointerFollowsTheSelectionOnlyBeforeWindows2000) {
  for (DWORD major : {5u, 4u}) {
    Standin_UiReset();
    Standin_SetOsVersion(major, 0, major == 5 ? 2195 : 1381, VER_PLATFORM_WIN32_NT);
    HWND hDlg = OpenPage();
    ASSERT_TRUE(Run(hDlg, {UiFocus(kPaperSource), UiKey(VK_DOWN)}));  // open
    RECT rcList;
    GetWindowRect(FindWindowW(u"ComboLBox", nullptr), &rcList);
    SetCursorPos(rcList.left + 5, rcList.top + 1);
    ASSERT_TRUE(Run(hDlg, {UiKey(VK_DOWN, 0, 2)}));
    POINT pt;
    GetCursorPos(&pt);
    const LONG h = static_cast<LONG>(SendDlgItemMessageW(hDlg, kPaperSource, CB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(pt.x, rcList.left + 5) << major;
    EXPECT_EQ(pt.y, major == 5 ? rcList.top + 1 : rcList.top + 2 * h + h / 4) << major;
    DestroyWindow(hDlg);
  }
}

TEST_F(ComboHookTest, PageDestroyedWithItsListOpenLeavesNoTimerAndNoStaleTip) {
  HWND hDlg = OpenPage();
  ASSERT_TRUE(Run(hDlg, {UiFocus(kPaperSource), UiKey(VK_DOWN), UiKey(VK_DOWN), UiWaitMs(COMBO_LIST_TIMER_MS)}));
  ASSERT_NE(ListTip(), nullptr);
  DestroyWindow(hDlg);
  EXPECT_FALSE(Standin_UiFireNextTimer());
  EXPECT_EQ(ListTip(), nullptr);
  // The next page's list shows its tips again.
  HWND hNext = OpenPage();
  ASSERT_TRUE(Run(hNext, {UiFocus(kPaperSource), UiKey(VK_DOWN), UiKey(VK_DOWN), UiWaitMs(COMBO_LIST_TIMER_MS)}));
  HWND hTip = ListTip();
  ASSERT_NE(hTip, nullptr);
  EXPECT_EQ(TipText(hTip, hNext), u"Tray 1 holds envelopes. \nChoose another tray.");
}

TEST_F(ComboHookTest, FullTextSubclassShowsTheSelectedItemBesideTheList) {
  auto state = std::make_unique<UiState>();
  PROPSHEETPAGEW page = {};
  page.lParam = reinterpret_cast<LPARAM>(state.get());
  HWND hDlg = OpenPage();
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&page));
  HWND hCombo = GetDlgItem(hDlg, kPaperSource);
  PageWorkArea &work = state->PageWorkArea;
  work.nComboId = kPaperSource;
  work.pfnComboPrevProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hCombo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Ui_FullTextComboProc)));
  ASSERT_TRUE(Run(hDlg, {UiFocus(kPaperSource), UiKey(VK_DOWN), UiKey(VK_DOWN)}));  // open, onto Tray 1
  HWND hList = FindWindowW(u"ComboLBox", nullptr);
  // The list being painted asks its combo for colours.
  SendMessageW(hCombo, WM_CTLCOLORLISTBOX, 0, reinterpret_cast<LPARAM>(hList));
  HWND hTooltip = work.hComboTooltip;  // a copy: the work area packs its members
  ASSERT_NE(hTooltip, nullptr);
  EXPECT_EQ(TipText(hTooltip, hCombo), u"Tray 1");
  UI_TOOLTIP_STATE tip = {};
  ASSERT_TRUE(Standin_UiGetTooltipState(hTooltip, &tip));
  RECT rcCombo;
  GetWindowRect(hCombo, &rcCombo);
  const LONG h = static_cast<LONG>(SendMessageW(hCombo, CB_GETITEMHEIGHT, 0, 0));
  EXPECT_TRUE(tip.tracking);
  EXPECT_EQ(tip.trackPos.x, rcCombo.right);
  EXPECT_EQ(tip.trackPos.y, rcCombo.bottom + h);
  // The combo still works through its own procedure.
  EXPECT_EQ(SendMessageW(hCombo, CB_GETCOUNT, 0, 0), 4);
  SetWindowLongPtrW(hCombo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(work.pfnComboPrevProc));
}
