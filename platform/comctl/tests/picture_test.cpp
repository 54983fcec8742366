// Pictures of the common controls: a dialog holding every kind in a fixed
// state compared with its golden picture, the pixels that show a control's
// state (the progress bar's filled part, the trackbar's thumb, the list
// view's selection and small images, the raised tab), and ImageList_Draw
// into a memory context.
#include <climits>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "golden_picture.h"
#include "standin/ui_snapshot.h"
#include "win/commctrl.h"
#include "win/winuser_gdi.h"

namespace {

constexpr int kBuddy = 100, kSpin = 101, kSpinHorz = 102, kTrack = 110, kTrackVert = 111, kProgress = 120,
              kSmooth = 121, kTab = 130, kList = 140;
constexpr COLORREF kBarColor = RGB(0, 160, 0);

// Pixels of a picture (a top-down 32-bit DIB section).
struct Picture {
  HBITMAP bitmap = nullptr;
  const DWORD *bits = nullptr;
  int width = 0, height = 0;
  explicit Picture(HWND window) {
    bitmap = Standin_UiDrawWindow(window);
    DIBSECTION ds{};
    if (bitmap && GetObjectW(bitmap, sizeof(ds), &ds) == sizeof(ds)) {
      bits = static_cast<const DWORD *>(ds.dsBm.bmBits);
      width = ds.dsBm.bmWidth;
      height = ds.dsBm.bmHeight;
    }
  }
  ~Picture() {
    if (bitmap) DeleteObject(bitmap);
  }
  // The colour (as a COLORREF) at a point of the control's client area.
  COLORREF at(HWND top, HWND control, int x, int y) const {
    POINT p = {x, y};
    ClientToScreen(control, &p);
    RECT wr;
    GetWindowRect(top, &wr);
    int px = p.x - wr.left, py = p.y - wr.top;
    if (!bits || px < 0 || py < 0 || px >= width || py >= height) return CLR_NONE;
    DWORD v = bits[size_t(py) * size_t(width) + size_t(px)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

COLORREF Sys(int index) { return GetSysColor(index) & 0xFFFFFF; }

INT_PTR CALLBACK ControlsProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return FALSE;
  SendDlgItemMessageW(dlg, kSpin, UDM_SETRANGE32, 0, 100);
  SendDlgItemMessageW(dlg, kSpin, UDM_SETPOS32, 0, 42);
  SendDlgItemMessageW(dlg, kTrack, TBM_SETRANGE, FALSE, MAKELONG(0, 10));
  SendDlgItemMessageW(dlg, kTrack, TBM_SETTICFREQ, 2, 0);
  SendDlgItemMessageW(dlg, kTrack, TBM_SETPOS, TRUE, 7);
  SendDlgItemMessageW(dlg, kTrackVert, TBM_SETRANGE, FALSE, MAKELONG(0, 4));
  SendDlgItemMessageW(dlg, kTrackVert, TBM_SETTIC, 0, 2);
  SendDlgItemMessageW(dlg, kTrackVert, TBM_SETPOS, TRUE, 1);
  SendDlgItemMessageW(dlg, kProgress, PBM_SETPOS, 60, 0);
  SendDlgItemMessageW(dlg, kSmooth, PBM_SETBARCOLOR, 0, kBarColor);
  SendDlgItemMessageW(dlg, kSmooth, PBM_SETPOS, 50, 0);
  HWND tab = GetDlgItem(dlg, kTab);
  const char16_t *tabs[] = {u"Basic", u"Paper", u"Finish"};
  for (int i = 0; i < 3; ++i) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(tabs[i]);
    SendMessageW(tab, TCM_INSERTITEMW, i, LPARAM(&it));
  }
  SendMessageW(tab, TCM_SETCURSEL, 1, 0);
  HWND list = GetDlgItem(dlg, kList);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
  ImageList_AddIcon(images, LoadIconW(nullptr, IDI_WARNING));
  ImageList_AddIcon(images, LoadIconW(nullptr, IDI_INFORMATION));
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(images));
  const struct {
    const char16_t *text;
    int width, fmt;
  } columns[] = {{u"Tray", 70, LVCFMT_LEFT}, {u"Paper", 60, LVCFMT_LEFT}, {u"Sheets", 50, LVCFMT_RIGHT}};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = const_cast<LPWSTR>(columns[c].text);
    col.cx = columns[c].width;
    col.fmt = columns[c].fmt;
    SendMessageW(list, LVM_INSERTCOLUMNW, c, LPARAM(&col));
  }
  const char16_t *rows[][3] = {{u"Tray 1", u"A4", u"250"}, {u"Tray 2", u"Letter", u"500"}, {u"Manual", u"Envelope", u"1"}};
  for (int r = 0; r < 3; ++r) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = r;
    it.iImage = r == 2 ? 0 : 1;
    it.pszText = const_cast<LPWSTR>(rows[r][0]);
    SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
    for (int c = 1; c < 3; ++c) {
      LVITEMW sub{};
      sub.iSubItem = c;
      sub.pszText = const_cast<LPWSTR>(rows[r][c]);
      SendMessageW(list, LVM_SETITEMTEXTW, r, LPARAM(&sub));
    }
  }
  LVITEMW state{};
  state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, 1, LPARAM(&state));
  // A tooltip window of the dialog shows nothing in its picture.
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, u"", WS_POPUP, 0, 0, 0, 0, dlg, nullptr, nullptr, nullptr);
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = dlg;
  ti.uId = UINT_PTR(list);
  ti.lpszText = const_cast<LPWSTR>(u"Trays and their paper");
  SendMessageW(tip, TTM_ADDTOOLW, 0, LPARAM(&ti));
  SetFocus(list);
  return FALSE;
}

DialogSpec ControlsDialog() {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  DialogSpec d;
  d.title = u"Common controls";
  d.cx = 240;
  d.cy = 170;
  d.items = {
      {kStatic, nullptr, u"Copies:", 99, child | SS_LEFT, 7, 9, 30, 8},
      {kEdit, nullptr, u"", kBuddy, child | WS_BORDER | WS_TABSTOP | ES_NUMBER, 40, 7, 40, 12},
      {0, UPDOWN_CLASSW, u"", kSpin,
       child | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 10, 12},
      {0, UPDOWN_CLASSW, u"", kSpinHorz, child | UDS_HORZ, 88, 7, 20, 12},
      {0, TRACKBAR_CLASSW, u"", kTrack, child | WS_TABSTOP | TBS_AUTOTICKS, 7, 24, 100, 20},
      {0, TRACKBAR_CLASSW, u"", kTrackVert, child | WS_TABSTOP | TBS_VERT | TBS_BOTH, 112, 7, 20, 50},
      {0, PROGRESS_CLASSW, u"", kProgress, child, 7, 48, 100, 9},
      {0, PROGRESS_CLASSW, u"", kSmooth, child | PBS_SMOOTH, 7, 60, 100, 9},
      {0, WC_TABCONTROLW, u"", kTab, child | WS_TABSTOP, 140, 7, 93, 60},
      {0, WC_LISTVIEWW, u"", kList, child | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 7, 76, 226, 60,
       WS_EX_CLIENTEDGE},
      {kButton, nullptr, u"OK", IDOK, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 128, 148, 50, 14},
      {kButton, nullptr, u"Cancel", IDCANCEL, child | WS_TABSTOP, 183, 148, 50, 14},
  };
  return d;
}

class PictureTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    tpl_ = BuildTemplate(ControlsDialog(), false);
    dlg_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl_.data()), nullptr, ControlsProc, 0);
    ASSERT_NE(dlg_, nullptr);
  }
  HWND item(int id) { return GetDlgItem(dlg_, id); }
  std::vector<BYTE> tpl_;
  HWND dlg_ = nullptr;
};

}  // namespace

TEST_F(PictureTest, DialogOfEveryCommonControlMatchesItsGoldenPicture) {
  EXPECT_TRUE(MatchesGoldenPicture(dlg_, COMCTL_GOLDEN_DIR, "common_controls", HomeDir()));
}

TEST_F(PictureTest, ProgressBarsFillUpToThePositionInTheBarColour) {
  RECT rc;
  GetClientRect(item(kSmooth), &rc);
  int mid = rc.bottom / 2;
  // 50 of 0..100: the bar colour up to the middle of the inside (2 pixels
  // in from each side), the face after it.
  {
    Picture p(dlg_);
    EXPECT_EQ(p.at(dlg_, item(kSmooth), 3, mid), kBarColor);
    EXPECT_EQ(p.at(dlg_, item(kSmooth), rc.right / 2 - 2, mid), kBarColor);
    EXPECT_EQ(p.at(dlg_, item(kSmooth), rc.right / 2 + 2, mid), Sys(COLOR_BTNFACE));
    EXPECT_EQ(p.at(dlg_, item(kSmooth), rc.right - 4, mid), Sys(COLOR_BTNFACE));
    // The default bar is in the highlight colour, in blocks with gaps.
    EXPECT_EQ(p.at(dlg_, item(kProgress), 3, mid), Sys(COLOR_HIGHLIGHT));
  }
  SendMessageW(item(kSmooth), PBM_SETPOS, 100, 0);
  SendMessageW(item(kSmooth), PBM_SETBKCOLOR, 0, RGB(255, 255, 0));
  Picture full(dlg_);
  EXPECT_EQ(full.at(dlg_, item(kSmooth), rc.right - 3, mid), kBarColor);
  SendMessageW(item(kSmooth), PBM_SETPOS, 0, 0);
  Picture empty(dlg_);
  EXPECT_EQ(empty.at(dlg_, item(kSmooth), 3, mid), RGB(255, 255, 0));
}

TEST_F(PictureTest, TrackbarThumbStandsAtThePosition) {
  HWND track = item(kTrack);
  RECT rc;
  GetClientRect(track, &rc);
  // The thumb's face at its centre, 8 pixels in from either end of the
  // range; the channel's sunken edge elsewhere on the same line. The thumb
  // runs from 2 to 22 pixels down, the channel's 4 pixels are centred on it.
  struct Case {
    int pos;
    int x;
  } cases[] = {{0, 8}, {5, 8 + (rc.right - 16) / 2}, {10, rc.right - 8}};
  int y = 11;  // the channel's inner top line
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pos);
    SendMessageW(track, TBM_SETPOS, TRUE, c.pos);
    Picture p(dlg_);
    EXPECT_EQ(p.at(dlg_, track, c.x, y), Sys(COLOR_BTNFACE));
    int away = c.x < rc.right / 2 ? rc.right - 12 : 12;
    EXPECT_NE(p.at(dlg_, track, away, y), Sys(COLOR_BTNFACE));
  }
}

// Ranges as wide as an int: the thumb and the filled part still land at the
// far end, and a tick every unit draws as a solid row (no tick per value).
TEST_F(PictureTest, WholeIntRangesDrawAtTheirEnds) {
  HWND track = item(kTrack), bar = item(kSmooth);
  SendMessageW(track, TBM_SETRANGEMIN, FALSE, INT_MIN);
  SendMessageW(track, TBM_SETRANGEMAX, FALSE, INT_MAX);
  SendMessageW(track, TBM_SETTICFREQ, 1, 0);
  SendMessageW(track, TBM_SETPOS, TRUE, INT_MAX);
  SendMessageW(bar, PBM_SETRANGE32, INT_MIN, INT_MAX);
  SendMessageW(bar, PBM_SETPOS, INT_MAX, 0);
  RECT tr, br;
  GetClientRect(track, &tr);
  GetClientRect(bar, &br);
  Picture p(dlg_);
  EXPECT_EQ(p.at(dlg_, track, tr.right - 8, 11), Sys(COLOR_BTNFACE));
  EXPECT_EQ(p.at(dlg_, track, tr.right / 2, 25), Sys(COLOR_BTNTEXT));  // a tick below the thumb's row
  EXPECT_EQ(p.at(dlg_, bar, br.right - 3, br.bottom / 2), kBarColor);
}

TEST_F(PictureTest, ListViewShowsTheSelectionAndTheSmallImages) {
  HWND list = item(kList);
  RECT row1{LVIR_LABEL, 0, 0, 0}, icon2{LVIR_ICON, 0, 0, 0};
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, LPARAM(&row1)));
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 2, LPARAM(&icon2)));
  {
    Picture p(dlg_);
    // Row 1 is selected and the list has the focus: the label's background
    // is the highlight colour; row 2's is the window colour.
    EXPECT_EQ(p.at(dlg_, list, row1.left + 1, row1.top + 2), Sys(COLOR_HIGHLIGHT));
    RECT row2{LVIR_LABEL, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, 2, LPARAM(&row2));
    EXPECT_EQ(p.at(dlg_, list, row2.left + 1, row2.top + 2), Sys(COLOR_WINDOW));
    // Row 2's image is the warning sign: yellow in the middle of the
    // triangle, the window colour at a corner the mask leaves out.
    EXPECT_EQ(p.at(dlg_, list, icon2.left + 5, icon2.top + 12), RGB(255, 204, 0));
    EXPECT_EQ(p.at(dlg_, list, icon2.left, icon2.top + 1), Sys(COLOR_WINDOW));
  }
  // Without the focus the selection is not shown, unless the style keeps it.
  SetFocus(item(IDOK));
  {
    Picture p(dlg_);
    EXPECT_EQ(p.at(dlg_, list, row1.left + 1, row1.top + 2), Sys(COLOR_WINDOW));
  }
  SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_SHOWSELALWAYS);
  Picture p(dlg_);
  EXPECT_EQ(p.at(dlg_, list, row1.left + 1, row1.top + 2), Sys(COLOR_BTNFACE));
}

TEST_F(PictureTest, SelectedTabStandsAboveTheOthers) {
  HWND tab = item(kTab);
  RECT first, second;
  SendMessageW(tab, TCM_GETITEMRECT, 0, LPARAM(&first));
  SendMessageW(tab, TCM_GETITEMRECT, 1, LPARAM(&second));
  // Tab 1 is selected: the light line of its raised frame runs one pixel
  // from the top; tab 0's two pixels lower, where tab 0 begins.
  int mid0 = (first.left + first.right) / 2, mid1 = (second.left + second.right) / 2;
  COLORREF light = Sys(COLOR_BTNHIGHLIGHT);
  ASSERT_NE(light, Sys(COLOR_BTNFACE));
  {
    Picture p(dlg_);
    EXPECT_EQ(p.at(dlg_, tab, mid1, 1), light);
    EXPECT_EQ(p.at(dlg_, tab, mid0, 1), Sys(COLOR_BTNFACE));
    EXPECT_EQ(p.at(dlg_, tab, mid0, first.top + 1), light);
  }
  SendMessageW(tab, TCM_SETCURSEL, 0, 0);
  Picture p(dlg_);
  EXPECT_EQ(p.at(dlg_, tab, mid0, 1), light);
  EXPECT_EQ(p.at(dlg_, tab, mid1, 1), Sys(COLOR_BTNFACE));
}
