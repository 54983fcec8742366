// Up-down, trackbar, progress bar, tab control and tooltips in a dialog: the
// notifications the parent receives for the user's and the program's changes.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/ui_common.h"
#include "standin/ui_script.h"
#include "win/commctrl.h"

namespace {

std::vector<std::string> g_log;
LRESULT g_refuse = 0;  // the answer to UDN_DELTAPOS and TCN_SELCHANGING

INT_PTR CALLBACK LogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE) g_log.push_back(std::to_string(LOWORD(wParam)) + " EN_CHANGE");
      return FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      g_log.push_back(std::string(msg == WM_HSCROLL ? "H " : "V ") + std::to_string(LOWORD(wParam)) + " " +
                      std::to_string(HIWORD(wParam)));
      return FALSE;
    case WM_NOTIFY: {
      const NMHDR *h = (const NMHDR *)lParam;
      if (h->code == UDN_DELTAPOS) {
        const NMUPDOWN *u = (const NMUPDOWN *)lParam;
        g_log.push_back("UDN_DELTAPOS " + std::to_string(u->iPos) + " " + std::to_string(u->iDelta));
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, g_refuse);
        return TRUE;
      }
      if (h->code == TCN_SELCHANGING) {
        g_log.push_back("TCN_SELCHANGING " + std::to_string(SendMessageW(h->hwndFrom, TCM_GETCURSEL, 0, 0)));
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, g_refuse);
        return TRUE;
      }
      if (h->code == TCN_SELCHANGE)
        g_log.push_back("TCN_SELCHANGE " + std::to_string(SendMessageW(h->hwndFrom, TCM_GETCURSEL, 0, 0)));
      return FALSE;
    }
  }
  return FALSE;
}

class ComctlTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    g_refuse = 0;
    DialogSpec d;
    d.cx = 300;
    d.cy = 200;
    d.style = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE;
    d.items = {
        {kEdit, nullptr, u"", 100, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 60, 12},
        {0, UPDOWN_CLASSW, u"", 101,
         WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 10, 12},
        {0, TRACKBAR_CLASSW, u"", 110, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 5, 30, 100, 15},
        {0, TRACKBAR_CLASSW, u"", 111, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_VERT, 120, 30, 15, 60},
        {0, PROGRESS_CLASSW, u"", 120, WS_CHILD | WS_VISIBLE, 5, 100, 100, 10},
        {0, WC_TABCONTROLW, u"", 130, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 150, 5, 140, 80},
    };
    bytes_ = BuildTemplate(d, false);
    dlg_ = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)bytes_.data(), nullptr, LogProc, 0);
    ASSERT_NE(dlg_, nullptr);
  }
  HWND item(int id) { return GetDlgItem(dlg_, id); }
  void run(std::vector<UI_ACTION> actions) {
    g_log.clear();
    EXPECT_TRUE(Standin_UiRunActions(dlg_, actions.data(), (UINT)actions.size()));
  }
  std::u16string text(int id) {
    WCHAR buf[64];
    GetDlgItemTextW(dlg_, id, buf, 64);
    return buf;
  }
  std::vector<BYTE> bytes_;
  HWND dlg_ = nullptr;
};


}  // namespace

TEST_F(ComctlTest, UpDownArrowsWriteTheBuddyUnlessTheParentRefuses) {
  HWND spin = item(101);
  EXPECT_EQ((HWND)SendMessageW(spin, UDM_GETBUDDY, 0, 0), item(100));
  // The up-down took its place at the buddy's right edge.
  RECT e, s;
  GetWindowRect(item(100), &e);
  GetWindowRect(spin, &s);
  EXPECT_EQ(e.right, s.left);
  // Windows' default range runs from 100 down to 0: the up arrow goes down.
  EXPECT_EQ(SendMessageW(spin, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
  SendMessageW(spin, UDM_SETRANGE32, 0, 200000);
  SendMessageW(spin, UDM_SETPOS32, 0, 70000);
  EXPECT_EQ(text(100), u"70,000");

  struct Case {
    const char *name;
    LRESULT refuse;
    bool up;
    std::vector<std::string> log;
    int pos;
    const char16_t *text;
  } cases[] = {
      {"up", 0, true, {"UDN_DELTAPOS 70000 1", "100 EN_CHANGE", "V 4 4465", "V 8 4465"}, 70001, u"70,001"},
      {"down", 0, false, {"UDN_DELTAPOS 70001 -1", "100 EN_CHANGE", "V 4 4464", "V 8 4464"}, 70000, u"70,000"},
      {"refused", 1, true, {"UDN_DELTAPOS 70000 1", "V 8 4464"}, 70000, u"70,000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_refuse = c.refuse;
    run({UiSpin(101, c.up)});
    EXPECT_EQ(g_log, c.log);
    BOOL error = TRUE;
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, (LPARAM)&error), c.pos);
    EXPECT_FALSE(error);
    EXPECT_EQ(text(100), c.text);
  }
  g_refuse = 0;

  // The arrow keys in the buddy move the position too.
  run({UiFocus(100), UiKey(VK_UP)});
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 70001);

  // The position follows the text typed into the buddy; a text that is not
  // a number of the range is an error and leaves the position.
  SetDlgItemTextW(dlg_, 100, u"123");
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS, 0, 0), MAKELONG(123, 0));
  SetDlgItemTextW(dlg_, 100, u"12x");
  BOOL error = FALSE;
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, (LPARAM)&error), 123);
  EXPECT_TRUE(error);
  EXPECT_EQ(HIWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 1);
  SetDlgItemTextW(dlg_, 100, u"300000");
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, (LPARAM)&error), 123);
  EXPECT_TRUE(error);

  // Base, range limits and accelerations.
  EXPECT_EQ(SendMessageW(spin, UDM_SETBASE, 16, 0), 10);
  EXPECT_EQ(text(100), u"0x007B");
  EXPECT_EQ(SendMessageW(spin, UDM_SETBASE, 8, 0), 0);
  SendMessageW(spin, UDM_SETBASE, 10, 0);
  UDACCEL accel[2] = {{0, 5}, {2, 20}};
  EXPECT_TRUE(SendMessageW(spin, UDM_SETACCEL, 2, (LPARAM)accel));
  UDACCEL back[2] = {};
  EXPECT_EQ(SendMessageW(spin, UDM_GETACCEL, 2, (LPARAM)back), 2);
  EXPECT_EQ(back[1].nInc, 20u);
  SendMessageW(spin, UDM_SETPOS32, 0, 199998);
  run({UiSpin(101, true)});
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 200000);
  EXPECT_EQ(text(100), u"200,000");
  int lo = 0, hi = 0;
  SendMessageW(spin, UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 200000);
  SendMessageW(spin, UDM_SETPOS32, 0, -5);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 0);
}

TEST_F(ComctlTest, TrackbarsReportTheUsersMoves) {
  HWND h = item(110), v = item(111);
  SendMessageW(h, TBM_SETRANGE, TRUE, MAKELONG(0, 50));
  EXPECT_EQ(SendMessageW(h, TBM_GETPAGESIZE, 0, 0), 20);
  EXPECT_EQ(SendMessageW(h, TBM_SETPAGESIZE, 0, 10), 20);
  SendMessageW(h, TBM_SETTICFREQ, 10, 0);
  EXPECT_EQ(SendMessageW(h, TBM_GETNUMTICS, 0, 0), 6);
  SendMessageW(h, TBM_SETPOS, TRUE, 60);
  EXPECT_EQ(SendMessageW(h, TBM_GETPOS, 0, 0), 50);
  SendMessageW(h, TBM_SETPOS, TRUE, 20);
  run({UiFocus(110), UiKey(VK_RIGHT), UiKey(VK_NEXT), UiKey(VK_HOME)});
  std::vector<std::string> want{"H 1 0", "H 8 0", "H 3 0", "H 8 0", "H 6 0", "H 8 0"};
  EXPECT_EQ(g_log, want);
  EXPECT_EQ(SendMessageW(h, TBM_GETPOS, 0, 0), 0);
  SendMessageW(v, TBM_SETRANGEMAX, TRUE, 10);
  SendMessageW(v, TBM_SETLINESIZE, 0, 3);
  run({UiFocus(111), UiKey(VK_DOWN), UiKey(VK_END)});
  want = {"V 1 0", "V 8 0", "V 7 0", "V 8 0"};
  EXPECT_EQ(g_log, want);
  EXPECT_EQ(SendMessageW(v, TBM_GETPOS, 0, 0), 10);
  // Moves by program send nothing.
  g_log.clear();
  SendMessageW(v, TBM_SETPOS, TRUE, 4);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(ComctlTest, ProgressBarKeepsRangePositionAndColour) {
  HWND p = item(120);
  EXPECT_EQ(SendMessageW(p, PBM_SETRANGE32, 10, 40), MAKELONG(0, 100));
  PBRANGE r{};
  EXPECT_EQ(SendMessageW(p, PBM_GETRANGE, TRUE, (LPARAM)&r), 10);
  EXPECT_EQ(r.iHigh, 40);
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 10);
  EXPECT_EQ(SendMessageW(p, PBM_SETPOS, 35, 0), 10);
  EXPECT_EQ(SendMessageW(p, PBM_DELTAPOS, 100, 0), 35);
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 40);
  SendMessageW(p, PBM_SETSTEP, 5, 0);
  SendMessageW(p, PBM_STEPIT, 0, 0);  // past the end: starts over
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 15);
  EXPECT_EQ((COLORREF)SendMessageW(p, PBM_SETBARCOLOR, 0, RGB(0, 128, 0)), (COLORREF)CLR_DEFAULT);
  EXPECT_EQ((COLORREF)SendMessageW(p, PBM_GETBARCOLOR, 0, 0), RGB(0, 128, 0));
}

TEST_F(ComctlTest, TabChangesAskTheParentFirst) {
  HWND tab = item(130);
  const char16_t *names[] = {u"General", u"Paper", u"Quality"};
  for (int i = 0; i < 3; ++i) {
    TCITEMW it{};
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = (LPWSTR)names[i];
    it.lParam = 100 + i;
    EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, i, (LPARAM)&it), i);
  }
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  RECT r{};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 1, (LPARAM)&r));
  EXPECT_EQ(r.left, 2 + 7 * 6 + 12);
  EXPECT_EQ(r.right - r.left, 5 * 6 + 12);
  EXPECT_EQ(r.bottom - r.top, 18);
  RECT area{0, 0, 200, 150};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&area);
  EXPECT_EQ(area.left, 4);
  EXPECT_EQ(area.top, 24);
  EXPECT_EQ(area.right, 196);
  EXPECT_EQ(area.bottom, 146);
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, (LPARAM)&area);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 200);

  g_refuse = 1;
  run({UiChooseMouse(130, 2)});
  EXPECT_EQ(g_log, std::vector<std::string>{"TCN_SELCHANGING 0"});
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  g_refuse = 0;
  run({UiChooseMouse(130, 2), UiKey(VK_LEFT)});
  std::vector<std::string> want{"TCN_SELCHANGING 0", "TCN_SELCHANGE 2", "TCN_SELCHANGING 2", "TCN_SELCHANGE 1"};
  EXPECT_EQ(g_log, want);
  // By program: nothing is sent.
  g_log.clear();
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 0, 0), 1);
  EXPECT_TRUE(g_log.empty());
  TCITEMW got{};
  WCHAR buf[32];
  got.mask = TCIF_TEXT | TCIF_PARAM;
  got.pszText = buf;
  got.cchTextMax = 4;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 2, (LPARAM)&got));
  EXPECT_EQ(std::u16string(buf), u"Qua");
  EXPECT_EQ(got.lParam, 102);
  EXPECT_FALSE(SendMessageW(tab, TCM_GETITEMW, 3, (LPARAM)&got));
}

// A tab's width follows its text in the font of its dialog: the text's
// width, made for the 8-point system font, grows with a larger font by the
// same ratio, so that a long text drawn in a 9-point dialog is not cut.
TEST_F(ComctlTest, TabsAreAsWideAsTheirTextInTheDialogsFont) {
  struct Case {
    WORD points;
    int width;  // of "Stamp/Composition": 17 characters of 6 pixels at 8 points, 6 pixels of margin each side
  } cases[] = {{8, 102 + 12}, {9, 115 + 12}, {12, 153 + 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.points);
    DialogSpec d;
    d.cx = 300;
    d.cy = 100;
    d.style = DS_SETFONT | WS_POPUP | WS_CAPTION;
    d.pointSize = c.points;
    d.items = {{0, WC_TABCONTROLW, u"", 130, WS_CHILD | WS_VISIBLE, 5, 5, 280, 80}};
    const std::vector<BYTE> bytes = BuildTemplate(d, false);
    HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)bytes.data(), nullptr, LogProc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND tab = GetDlgItem(dlg, 130);
    const char16_t *names[] = {u"Basic", u"Stamp/Composition"};
    for (int i = 0; i < 2; ++i) {
      TCITEMW it{};
      it.mask = TCIF_TEXT;
      it.pszText = (LPWSTR)names[i];
      SendMessageW(tab, TCM_INSERTITEMW, i, (LPARAM)&it);
    }
    RECT first{}, second{};
    ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 0, (LPARAM)&first));
    ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 1, (LPARAM)&second));
    EXPECT_EQ(second.right - second.left, c.width);
    EXPECT_EQ(second.left, first.right);
    DestroyWindow(dlg);
  }
}

// Tabs that do not fit wrap onto more rows under TCS_MULTILINE: no tab passes
// the control's edge, full rows are stretched to the width, the selected
// tab's row stands next to the display area, and the display area is below
// every row.
TEST_F(ComctlTest, MultilineTabsWrapAndKeepTheSelectedRowNextToThePage) {
  HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | TCS_MULTILINE, 0, 0, 140, 120, dlg_,
                             (HMENU)140, nullptr, nullptr);
  ASSERT_NE(tab, nullptr);
  const char16_t *names[] = {u"General", u"Paper", u"Quality", u"Finishing", u"Other"};
  for (int i = 0; i < 5; ++i) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = (LPWSTR)names[i];
    SendMessageW(tab, TCM_INSERTITEMW, i, (LPARAM)&it);
  }
  EXPECT_EQ(SendMessageW(tab, TCM_GETROWCOUNT, 0, 0), 3);
  auto rect = [&](int i) {
    RECT r{};
    EXPECT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, i, (LPARAM)&r));
    return r;
  };
  for (int i = 0; i < 5; ++i) EXPECT_LE(rect(i).right, 138) << i;
  // The first row (General, Paper) stretched to the width, shown last.
  EXPECT_EQ(rect(0).left, 2);
  EXPECT_EQ(rect(1).right, 138);
  EXPECT_EQ(rect(0).top, 2 + 2 * 18);
  EXPECT_EQ(rect(2).top, 2);  // the row after the selected one comes first
  EXPECT_EQ(rect(4).top, 2 + 18);
  RECT area{0, 0, 140, 120};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&area);
  EXPECT_EQ(area.top, 4 + 3 * 18 + 2);
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, (LPARAM)&area);
  EXPECT_EQ(area.top, 0);
  // A click on "Other" selects it, and its row moves next to the page.
  const RECT other = rect(4);
  SendMessageW(tab, WM_LBUTTONDOWN, 0, MAKELPARAM((other.left + other.right) / 2, (other.top + other.bottom) / 2));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(rect(4).top, 2 + 2 * 18);
  EXPECT_EQ(rect(0).top, 2);
  // Without the style, one row past the edge.
  SetWindowLongW(tab, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(SendMessageW(tab, TCM_GETROWCOUNT, 0, 0), 1);
  EXPECT_GT(rect(4).right, 140);
}

TEST_F(ComctlTest, TooltipsKeepToolsTextsAndSettings) {
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, dlg_, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = item(120);
  ti.uId = 1;
  GetClientRect(ti.hwnd, &ti.rect);
  ti.lpszText = (LPWSTR)u"Progress of the job";
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti));
  TOOLINFOW track{};
  track.cbSize = TTTOOLINFOW_V2_SIZE;
  track.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  track.hwnd = dlg_;
  track.uId = 2;
  track.lpszText = (LPWSTR)u"A4 (210 x 297 mm)";
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&track));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

  WCHAR buf[80] = {};
  TOOLINFOW q{};
  q.cbSize = sizeof(q);
  q.hwnd = item(120);
  q.uId = 1;
  q.lpszText = buf;
  SendMessageW(tip, TTM_GETTEXTW, 80, (LPARAM)&q);
  EXPECT_EQ(std::u16string(buf), u"Progress of the job");
  track.lpszText = (LPWSTR)u"Letter";
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, (LPARAM)&track);
  q.hwnd = dlg_;
  q.uId = 2;
  q.lpszText = buf;
  ASSERT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, (LPARAM)&q));
  EXPECT_EQ(std::u16string(buf), u"Letter");
  EXPECT_EQ(q.uFlags, (UINT)(TTF_TRACK | TTF_ABSOLUTE));

  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 1024), -1);
  EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 1024);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 0);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 100);

  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(40, 60));
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, (LPARAM)&track);
  UI_TOOLTIP_STATE st{};
  ASSERT_TRUE(Standin_UiGetTooltipState(tip, &st));
  EXPECT_TRUE(st.tracking);
  EXPECT_EQ(st.trackHwnd, dlg_);
  EXPECT_EQ(st.trackPos.x, 40);
  EXPECT_EQ(st.trackPos.y, 60);
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, (LPARAM)&track);
  Standin_UiGetTooltipState(tip, &st);
  EXPECT_FALSE(st.tracking);

  SendMessageW(tip, TTM_DELTOOLW, 0, (LPARAM)&track);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_FALSE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, (LPARAM)&q));
  TOOLINFOW tooSmall = ti;
  tooSmall.cbSize = 20;
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&tooSmall));
}

TEST_F(ComctlTest, InitCommonControlsExChecksItsRecord) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  icc.dwSize = 4;
  EXPECT_FALSE(InitCommonControlsEx(&icc));
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
}
