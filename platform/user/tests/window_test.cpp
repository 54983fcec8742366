// Windows: handles, destruction order, window data and subclassing, geometry,
// focus, timers, owner drawing and message boxes.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/control.h"
#include "standin/ui_script.h"

namespace {

// Log of what the recording procedure and timer callback saw, in arrival order; tests compare it
// whole, so they clear it just before the step they check.
std::vector<std::string> g_events;
// Windows in the order Make (or a test) pushed them: index 0 prints as "A", 1 as "B", and so on,
// so push order fixes every letter in the expected logs.
std::vector<HWND> g_names;

// Linear search by handle; a null or unrecorded handle prints "?", e.g. a focus change from no
// window.
std::string nameOf(HWND h) {
  for (size_t i = 0; i < g_names.size(); ++i)
    if (g_names[i] == h) return std::string(1, (char)('A' + i));
  return "?";
}

// Logs six messages and hands every message, logged or not, to DefWindowProcW, so text, focus and
// destruction keep their default behaviour; WM_APP records only its wParam, not the window.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY: g_events.push_back("destroy " + nameOf(hwnd)); break;
    case WM_NCDESTROY: g_events.push_back("ncdestroy " + nameOf(hwnd)); break;
    case WM_SETFOCUS: g_events.push_back("setfocus " + nameOf(hwnd) + " from " + nameOf((HWND)wParam)); break;
    case WM_KILLFOCUS: g_events.push_back("killfocus " + nameOf(hwnd) + " to " + nameOf((HWND)wParam)); break;
    case WM_TIMER: g_events.push_back("timer " + nameOf(hwnd) + " " + std::to_string(wParam)); break;
    case WM_APP: g_events.push_back("posted " + std::to_string(wParam)); break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class WindowTest : public UiTest {
 protected:
  // Clearing both globals before registering means each test's first window is "A". The 16 extra
  // bytes bound the indexes GetWindowLongPtrW accepts: index 8 reads bytes 8 to 15, index 9 would
  // need byte 16.
  void SetUp() override {
    UiTest::SetUp();
    g_events.clear();
    g_names.clear();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"Recording";
    ASSERT_NE(RegisterClassExW(&wc), 0);
  }
  // Windows without a parent become popups, others children; for a child the id passed as the menu
  // handle becomes its control ID. The handle is recorded so its letter follows call order.
  HWND Make(HWND parent, int id = 0, int x = 0, int y = 0, DWORD style = WS_VISIBLE) {
    HWND h = CreateWindowExW(0, u"Recording", u"", (parent ? WS_CHILD : WS_POPUP) | style, x, y, 100, 50, parent,
                             (HMENU)(ULONG_PTR)id, nullptr, nullptr);
    g_names.push_back(h);
    return h;
  }
};

TEST_F(WindowTest, DestroyTellsParentFirstAndFreesChildrenFirst) {
  HWND a = Make(nullptr);
  HWND b = Make(a, 1);
  Make(b, 2);
  Make(a, 3);
  HWND owned = CreateWindowExW(0, u"Recording", u"", WS_POPUP, 0, 0, 10, 10, b, nullptr, nullptr, nullptr);
  g_names.push_back(owned);  // E, owned by A (the owner is the top-level window)
  ASSERT_TRUE(DestroyWindow(a));
  // E, owned rather than a child, is destroyed completely first. Then WM_DESTROY goes parent
  // before children, depth first (A, B, C, D), and WM_NCDESTROY children before parents (C, B, D,
  // A).
  const std::vector<std::string> expected = {"destroy E", "ncdestroy E", "destroy A", "destroy B", "destroy C",
                                             "destroy D", "ncdestroy C", "ncdestroy B", "ncdestroy D", "ncdestroy A"};
  EXPECT_EQ(g_events, expected);
  // Every recorded handle, E included, must be dead after destroying A alone.
  for (HWND h : g_names) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, StaleOrForeignHandleFails) {
  HWND gone = Make(nullptr);
  DestroyWindow(gone);
  // A handle value this test never created, next to a destroyed one.
  HWND foreign = (HWND)(uintptr_t)0x7654321;
  for (HWND h : {gone, foreign}) {
    RECT r;
    WCHAR buf[8];
    // Each call runs while the array is initialised, left to right as a braced list guarantees,
    // and every one must return zero for both handles.
    const struct {
      const char *call;
      LONG_PTR result;
    } calls[] = {
        {"SendMessageW", SendMessageW(h, WM_GETTEXTLENGTH, 0, 0)},
        {"PostMessageW", PostMessageW(h, WM_APP, 0, 0)},
        {"GetWindowLongPtrW", GetWindowLongPtrW(h, GWLP_USERDATA)},
        {"SetWindowLongPtrW", SetWindowLongPtrW(h, GWLP_USERDATA, 1)},
        {"SetWindowTextW", SetWindowTextW(h, u"x")},
        {"GetWindowTextW", GetWindowTextW(h, buf, 8)},
        {"GetWindowRect", GetWindowRect(h, &r)},
        {"GetClientRect", GetClientRect(h, &r)},
        {"ShowWindow", ShowWindow(h, SW_SHOW)},
        {"EnableWindow", EnableWindow(h, TRUE)},
        {"DestroyWindow", DestroyWindow(h)},
        {"GetDlgItem", (LONG_PTR)GetDlgItem(h, 1)},
        {"GetParent", (LONG_PTR)GetParent(h)},
        {"SetFocus", (LONG_PTR)SetFocus(h)},
        {"SetTimer", (LONG_PTR)SetTimer(h, 1, 100, nullptr)},
        {"EndDialog", EndDialog(h, 1)},
        {"GetClassNameW", GetClassNameW(h, buf, 8)},
    };
    for (const auto &c : calls) {
      SCOPED_TRACE(c.call);
      EXPECT_EQ(c.result, 0);
    }
    // Clearing the error first shows that IsWindowEnabled itself sets ERROR_INVALID_WINDOW_HANDLE,
    // not an earlier call in the table.
    SetLastError(0);
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(IsWindow(h));
  }
}

// The previous procedure is read from GWLP_USERDATA on each message, so it must be stored there
// before any message reaches this window. Text length gets 100 added: "abc" reads as 103.
LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC prev = (WNDPROC)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
  if (msg == WM_GETTEXTLENGTH) return 100 + CallWindowProcW(prev, hwnd, msg, wParam, lParam);
  return CallWindowProcW(prev, hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, WindowDataAndSubclassing) {
  HWND a = Make(nullptr);
  HWND b = Make(a, 42);
  EXPECT_EQ(GetWindowLongPtrW(b, GWLP_ID), 42);
  EXPECT_EQ(GetDlgCtrlID(b), 42);
  EXPECT_EQ(GetParent(b), a);
  EXPECT_EQ(GetWindowLongPtrW(b, GWLP_HWNDPARENT), (LONG_PTR)a);
  // Fresh extra bytes read as zero, and the setter returns that old value.
  EXPECT_EQ(SetWindowLongPtrW(b, 8, 77), 0);
  EXPECT_EQ(GetWindowLongPtrW(b, 8), 77);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(b, 9), 0);  // past the 16 extra bytes
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
  SetWindowTextW(b, u"abc");
  // Installing the subclass returns the procedure it replaces, which the next line saves for
  // Subclass to forward to.
  LONG_PTR prev = SetWindowLongPtrW(b, GWLP_WNDPROC, (LONG_PTR)Subclass);
  EXPECT_EQ(prev, (LONG_PTR)RecordingProc);
  SetWindowLongPtrW(b, GWLP_USERDATA, prev);
  EXPECT_EQ(GetWindowTextLengthW(b), 103);
  // Putting the saved procedure back removes the +100.
  SetWindowLongPtrW(b, GWLP_WNDPROC, prev);
  EXPECT_EQ(GetWindowTextLengthW(b), 3);
  EXPECT_EQ(GetWindow(a, GW_CHILD), b);
  EXPECT_TRUE(IsChild(a, b));
}

// With frame 3 and caption 19, A's client origin is (103, 72). B's client edge takes 2 per side:
// 60 x 40 leaves 56 x 36, and its client origin is (113 + 2, 92 + 2) = (115, 94). In A's client
// that is (12, 22); after moving B to (0, 0), point (5, 5) maps to (7, 7).
TEST_F(WindowTest, GeometryThroughParents) {
  HWND a = CreateWindowExW(0, u"Recording", u"", WS_POPUP | WS_CAPTION, 100, 50, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
  HWND b = CreateWindowExW(WS_EX_CLIENTEDGE, u"Recording", u"", WS_CHILD, 10, 20, 60, 40, a, nullptr, nullptr,
                           nullptr);
  RECT r;
  GetWindowRect(b, &r);
  EXPECT_EQ(r.left, 100 + 3 + 10);  // frame 3, then the child's position
  EXPECT_EQ(r.top, 50 + 3 + 19 + 20);
  GetClientRect(b, &r);
  EXPECT_EQ(r.right, 56);
  EXPECT_EQ(r.bottom, 36);
  POINT p{0, 0};
  ClientToScreen(b, &p);
  EXPECT_EQ(p.x, 115);
  EXPECT_EQ(p.y, 94);
  ScreenToClient(a, &p);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 22);
  EXPECT_TRUE(MoveWindow(b, 0, 0, 10, 10, TRUE));
  POINT q{5, 5};
  MapWindowPoints(b, a, &q, 1);
  EXPECT_EQ(q.x, 7);
  EXPECT_EQ(q.y, 7);
}

TEST_F(WindowTest, FocusTellsLoserThenWinner) {
  HWND a = Make(nullptr);
  HWND b = Make(a, 1);
  HWND c = Make(a, 2);
  SetFocus(b);
  // Only the move from B to C is to be logged.
  g_events.clear();
  EXPECT_EQ(SetFocus(c), b);
  EXPECT_EQ(GetFocus(), c);
  EXPECT_EQ(g_events, (std::vector<std::string>{"killfocus B to C", "setfocus C from B"}));
  // Disabling the focused window drops the focus to none.
  EnableWindow(c, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  ShowWindow(b, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(b));
  // C keeps its own visible style, yet reads as invisible once its parent is hidden.
  ShowWindow(a, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(c));
}

// Logs the callback's time argument, which comes from the test clock.
void CALLBACK TimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD time) {
  g_events.push_back("proc " + nameOf(hwnd) + " " + std::to_string(id) + " at " + std::to_string(time));
}

TEST_F(WindowTest, TimersRunOnTheTestClock) {
  HWND a = Make(nullptr);
  SetTimer(a, 1, 100, nullptr);
  SetTimer(a, 2, 250, TimerProc);
  PostMessageW(a, WM_APP, 7, 0);
  // Pumping delivers the posted message and returns one, the count of messages handled.
  EXPECT_EQ(Standin_UiPumpMessages(), 1);
  Standin_UiAdvanceClock(99);
  EXPECT_EQ(g_events, (std::vector<std::string>{"posted 7"}));
  // Reaching 300 fires by due time: timer 1 at 100 and 200, timer 2 at 250 through its callback
  // instead of WM_TIMER, then timer 1 at 300.
  Standin_UiAdvanceClock(201);
  EXPECT_EQ(g_events, (std::vector<std::string>{"posted 7", "timer A 1", "timer A 1", "proc A 2 at 250",
                                                "timer A 1"}));
  EXPECT_EQ(Standin_UiGetClock(), 300u);
  EXPECT_TRUE(KillTimer(a, 1));
  // A second kill of the same timer fails.
  EXPECT_FALSE(KillTimer(a, 1));
  g_events.clear();
  // With timer 1 gone, the next due is timer 2 at 500, and the clock jumps there.
  EXPECT_TRUE(Standin_UiFireNextTimer());
  EXPECT_EQ(g_events, (std::vector<std::string>{"proc A 2 at 500"}));
  DestroyWindow(a);
  // Destroying the window removes its remaining timer.
  EXPECT_FALSE(Standin_UiFireNextTimer());
}

// GetKeyState sets 0x8000 for down and 1 for toggled, so F1 both down and toggled gives 0x8001;
// setting left shift answers for VK_SHIFT. The async state is compared on the down bit only.
TEST_F(UiTest, KeyTableAnswersKeyState) {
  const struct {
    int set;
    BOOL down, toggled;
    int asked;
    SHORT state;
  } cases[] = {
      {VK_CONTROL, TRUE, FALSE, VK_CONTROL, (SHORT)0x8000}, {VK_LSHIFT, TRUE, FALSE, VK_SHIFT, (SHORT)0x8000},
      {VK_CAPITAL, FALSE, TRUE, VK_CAPITAL, 1},             {VK_F1, TRUE, TRUE, VK_F1, (SHORT)0x8001},
      {VK_MENU, FALSE, FALSE, VK_MENU, 0},
  };
  for (const auto &c : cases) {
    Standin_UiSetKeyState(c.set, c.down, c.toggled);
    EXPECT_EQ(GetKeyState(c.asked), c.state) << c.set;
    EXPECT_EQ(GetAsyncKeyState(c.asked) & 0x8000, c.state & 0x8000) << c.set;
  }
  Standin_UiReset();
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

std::vector<DRAWITEMSTRUCT> g_drawn;
std::vector<MEASUREITEMSTRUCT> g_measured;
std::vector<DELETEITEMSTRUCT> g_deleted;

// Copies of the structures, taken when each message arrives.
INT_PTR CALLBACK OwnerProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_DRAWITEM: g_drawn.push_back(*(DRAWITEMSTRUCT *)lParam); return TRUE;
    case WM_MEASUREITEM: {
      auto *m = (MEASUREITEMSTRUCT *)lParam;
      g_measured.push_back(*m);
      // The combo box's selection field (itemID -1) gets height 18, every other item 20.
      m->itemHeight = m->CtlType == ODT_COMBOBOX && m->itemID == (UINT)-1 ? 18 : 20;
      return TRUE;
    }
    case WM_DELETEITEM: g_deleted.push_back(*(DELETEITEMSTRUCT *)lParam); return TRUE;
  }
  return FALSE;
}

TEST_F(UiTest, OwnerDrawMeasuresAtCreationAndDrawsOnPaint) {
  g_drawn.clear();
  g_measured.clear();
  g_deleted.clear();
  DialogSpec d;
  d.items = {
      {kButton, nullptr, u"", 5, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 40, 16},
      {kListBox, nullptr, u"", 6, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 20, 60, 80},
      {kComboBox, nullptr, u"", 7, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 70, 0, 60, 80},
  };
  std::vector<BYTE> tpl = BuildTemplate(d, false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, OwnerProc, 0);
  ASSERT_NE(dlg, nullptr);
  // Creation measures the list box once and the combo box twice, selection field then items; the
  // button is never measured.
  ASSERT_EQ(g_measured.size(), 3u);
  EXPECT_EQ(g_measured[0].CtlType, (UINT)ODT_LISTBOX);
  EXPECT_EQ(g_measured[0].CtlID, 6u);
  EXPECT_EQ(g_measured[1].CtlType, (UINT)ODT_COMBOBOX);
  EXPECT_EQ(g_measured[1].itemID, (UINT)-1);
  EXPECT_EQ(g_measured[2].itemID, 0u);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 6, LB_GETITEMHEIGHT, 0, 0), 20);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 7, CB_GETITEMHEIGHT, (WPARAM)-1, 0), 18);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 7, CB_GETITEMHEIGHT, 0, 0), 20);

  HWND button = GetDlgItem(dlg, 5);
  SetFocus(button);
  EXPECT_TRUE(UpdateWindow(button));
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0].CtlType, (UINT)ODT_BUTTON);
  EXPECT_EQ(g_drawn[0].CtlID, 5u);
  EXPECT_EQ(g_drawn[0].itemAction, (UINT)ODA_DRAWENTIRE);
  EXPECT_EQ(g_drawn[0].itemState, (UINT)ODS_FOCUS);
  EXPECT_EQ(g_drawn[0].hwndItem, button);
  EXPECT_NE(g_drawn[0].hDC, nullptr);
  // The button's 40-unit template width comes out as 60 pixels.
  EXPECT_EQ(g_drawn[0].rcItem.right, 60);
  EXPECT_TRUE(UpdateWindow(button));  // nothing left to paint
  EXPECT_EQ(g_drawn.size(), 1u);

  HWND list = GetDlgItem(dlg, 6);
  // Without string storage the lParam becomes the item data, read back below as 22.
  SendMessageW(list, LB_ADDSTRING, 0, 11);
  SendMessageW(list, LB_ADDSTRING, 0, 22);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  g_drawn.clear();
  UpdateWindow(list);
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[1].itemID, 1u);
  EXPECT_EQ(g_drawn[1].itemState, (UINT)ODS_SELECTED);
  EXPECT_EQ(g_drawn[1].itemData, 22u);
  // With item height 20, item 1 spans 20 to 40.
  EXPECT_EQ(g_drawn[1].rcItem.top, 20);
  EXPECT_EQ(g_drawn[1].rcItem.bottom, 40);

  SendDlgItemMessageW(dlg, 7, CB_ADDSTRING, 0, 33);
  SendDlgItemMessageW(dlg, 7, CB_SETCURSEL, 0, 0);
  g_drawn.clear();
  UpdateWindow(GetDlgItem(dlg, 7));
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0].CtlType, (UINT)ODT_COMBOBOX);
  EXPECT_EQ(g_drawn[0].itemState & ODS_COMBOBOXEDIT, (UINT)ODS_COMBOBOXEDIT);
  EXPECT_EQ(g_drawn[0].itemData, 33u);

  // Deleting returns the one item left and sends WM_DELETEITEM for 11; destroying the dialog then
  // sends it for 22 and for the combo box's 33.
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 1);
  DestroyWindow(dlg);
  ASSERT_EQ(g_deleted.size(), 3u);
  EXPECT_EQ(g_deleted[0].itemData, 11u);
  EXPECT_EQ(g_deleted[1].itemData, 22u);
  EXPECT_EQ(g_deleted[2].CtlType, (UINT)ODT_COMBOBOX);
}

// Runs while the answered box is up and records whether its owner is still a window.
void CheckOwnerDisabled(HWND owner, void *seen) { *(BOOL *)seen = IsWindow(owner); }

TEST_F(UiTest, MessageBoxesAreLoggedAndAnswered) {
  BOOL seen = FALSE;
  HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(Standin_UiAnswerMessageBox(u"Del", u"sure", IDNO, CheckOwnerDisabled, &seen));
  EXPECT_EQ(MessageBoxW(owner, u"Are you sure?", u"Delete", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_TRUE(seen);
  // An unanswered yes/no box returns IDOK here.
  EXPECT_EQ(MessageBoxW(owner, u"Are you sure?", u"Delete", MB_YESNO), IDOK);  // the answer served once
  ASSERT_TRUE(Standin_SetAnsiCodePage(1252));
  // The ANSI text is decoded under code page 1252, so 0xE9 is logged as U+00E9, and the null
  // caption is logged as "Error".
  EXPECT_EQ(MessageBoxA(nullptr, "Caf\xe9", nullptr, MB_OK), IDOK);
  MessageBeep(MB_ICONWARNING);
  // Three boxes and the beep make four records; the beep is the fourth, kind UI_LOG_BEEP.
  ASSERT_EQ(Standin_UiMessageBoxCount(), 4);
  UI_MESSAGEBOX_RECORD r;
  ASSERT_TRUE(Standin_UiGetMessageBox(0, &r));
  EXPECT_EQ(r.owner, owner);
  EXPECT_EQ(std::u16string(r.caption), u"Delete");
  EXPECT_EQ(std::u16string(r.text), u"Are you sure?");
  EXPECT_EQ(r.type, (UINT)(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(r.answer, IDNO);
  ASSERT_TRUE(Standin_UiGetMessageBox(2, &r));
  EXPECT_EQ(std::u16string(r.text), u"Caf\u00e9");
  EXPECT_EQ(std::u16string(r.caption), u"Error");
  ASSERT_TRUE(Standin_UiGetMessageBox(3, &r));
  EXPECT_EQ(r.kind, UI_LOG_BEEP);
  // An index past the last record fails.
  EXPECT_FALSE(Standin_UiGetMessageBox(4, &r));
}

}  // namespace
