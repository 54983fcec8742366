// Pictures of dialogs: a sample dialog with every control kind, compared
// pixel for pixel with a committed PNG file (golden_picture.h).
#include <set>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "golden_picture.h"
#include "standin/ui_script.h"
#include "standin/ui_snapshot.h"
#include "win/windows.h"
#include "win/winuser_gdi.h"

namespace {

struct DrawLog {
  std::set<UINT> ctlTypes;
  int items = 0;
  int comboItems = 0;  // of them, drawn as a combo box's (its field, its dropped list)
};
DrawLog g_draws;

void Fill(HDC dc, const RECT &r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

INT_PTR CALLBACK SampleProc(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case WM_MEASUREITEM: {
      auto *mis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      mis->itemHeight = 12;
      return TRUE;
    }
    case WM_INITDIALOG: {
      SendDlgItemMessageW(dlg, 111, BM_SETCHECK, BST_CHECKED, 0);
      SendDlgItemMessageW(dlg, 113, BM_SETCHECK, BST_INDETERMINATE, 0);
      SendDlgItemMessageW(dlg, 122, BM_SETCHECK, BST_CHECKED, 0);
      for (const char16_t *s : {u"Letter", u"A4", u"Legal"}) SendDlgItemMessageW(dlg, 130, CB_ADDSTRING, 0, LPARAM(s));
      SendDlgItemMessageW(dlg, 130, CB_SETCURSEL, 1, 0);
      for (const char16_t *s : {u"Tray 1", u"Tray 2", u"Manual feed"})
        SendDlgItemMessageW(dlg, 140, LB_ADDSTRING, 0, LPARAM(s));
      SendDlgItemMessageW(dlg, 140, LB_SETCURSEL, 1, 0);
      const COLORREF colors[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
      for (int i = 0; i < 3; ++i) {
        SendDlgItemMessageW(dlg, 131, CB_ADDSTRING, 0, LPARAM(u""));
        SendDlgItemMessageW(dlg, 131, CB_SETITEMDATA, WPARAM(i), LPARAM(colors[i]));
        SendDlgItemMessageW(dlg, 141, LB_ADDSTRING, 0, LPARAM(u""));
        SendDlgItemMessageW(dlg, 141, LB_SETITEMDATA, WPARAM(i), LPARAM(colors[i]));
      }
      SendDlgItemMessageW(dlg, 131, CB_SETCURSEL, 2, 0);
      SendDlgItemMessageW(dlg, 141, LB_SETCURSEL, 0, 0);
      SendDlgItemMessageW(dlg, 150, STM_SETICON, WPARAM(LoadIconW(nullptr, IDI_INFORMATION)), 0);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      g_draws.ctlTypes.insert(dis->CtlType);
      ++g_draws.items;
      if (dis->CtlType == ODT_COMBOBOX && dis->CtlID == 131 && dis->hwndItem == GetDlgItem(dlg, 131)) ++g_draws.comboItems;
      RECT r = dis->rcItem;
      switch (dis->CtlType) {
        case ODT_LISTBOX:
        case ODT_COMBOBOX:
          if (dis->itemID == UINT(-1)) break;
          Fill(dis->hDC, r, (dis->itemState & ODS_SELECTED) ? RGB(10, 36, 106) : RGB(255, 255, 255));
          InflateRect(&r, -3, -2);
          Fill(dis->hDC, r, COLORREF(dis->itemData));
          break;
        case ODT_BUTTON:
          Fill(dis->hDC, r, RGB(0, 128, 128));
          FrameRect(dis->hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
          break;
        case ODT_STATIC:
          for (LONG x = r.left; x < r.right; x += 4) Fill(dis->hDC, RECT{x, r.top, x + 2, r.bottom}, RGB(128, 0, 128));
          break;
      }
      return TRUE;
    }
  }
  return FALSE;
}

DialogSpec SampleDialog() {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  DialogSpec d;
  d.title = u"Sample";
  d.cx = 240;
  d.cy = 200;
  d.items = {
      {kStatic, nullptr, u"Name:", 100, child | SS_LEFT, 7, 9, 30, 8},
      {kEdit, nullptr, u"Alice", 101, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 7, 90, 12},
      {kStatic, nullptr, u"Password:", 104, child | SS_LEFT, 7, 25, 32, 8},
      {kEdit, nullptr, u"secret", 102, child | WS_BORDER | WS_TABSTOP | ES_PASSWORD, 40, 23, 90, 12},
      {kEdit, nullptr, u"Line one\r\nLine two", 103,
       child | WS_BORDER | ES_MULTILINE | ES_READONLY, 140, 7, 93, 28},
      {kButton, nullptr, u"Options", 110, child | BS_GROUPBOX, 7, 42, 110, 62},
      {kButton, nullptr, u"Duplex", 111, child | WS_TABSTOP | BS_AUTOCHECKBOX, 14, 54, 90, 10},
      {kButton, nullptr, u"Collate", 112, child | WS_TABSTOP | BS_AUTOCHECKBOX, 14, 66, 90, 10},
      {kButton, nullptr, u"Staple", 113, child | WS_TABSTOP | BS_AUTO3STATE, 14, 78, 90, 10},
      {kButton, nullptr, u"Orientation", 120, child | BS_GROUPBOX, 124, 42, 109, 62},
      {kButton, nullptr, u"Portrait", 121, child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 131, 54, 90, 10},
      {kButton, nullptr, u"Landscape", 122, child | BS_AUTORADIOBUTTON, 131, 66, 90, 10},
      {kButton, nullptr, u"Rotated", 123, child | WS_DISABLED | BS_AUTORADIOBUTTON, 131, 78, 90, 10},
      {kComboBox, nullptr, u"", 130, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 7, 110, 110, 60},
      {kComboBox, nullptr, u"", 131, child | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 124, 110, 109, 60},
      {kListBox, nullptr, u"", 140, child | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 7, 128, 110, 38},
      {kListBox, nullptr, u"", 141, child | WS_BORDER | WS_TABSTOP | LBS_OWNERDRAWFIXED, 124, 128, 109, 38},
      {kStatic, nullptr, u"", 152, child | SS_ETCHEDHORZ, 7, 170, 226, 1},
      {kStatic, nullptr, u"", 150, child | SS_ICON, 7, 174, 20, 20},
      {kStatic, nullptr, u"", 151, child | SS_OWNERDRAW, 32, 178, 40, 14},
      {kButton, nullptr, u"", 160, child | WS_TABSTOP | BS_OWNERDRAW, 78, 178, 44, 14},
      {kButton, nullptr, u"OK", IDOK, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 128, 178, 50, 14},
      {kButton, nullptr, u"Cancel", IDCANCEL, child | WS_TABSTOP | BS_PUSHBUTTON, 183, 178, 50, 14},
  };
  return d;
}

TEST_F(UiTest, SampleDialogMatchesItsGoldenPicture) {
  std::vector<BYTE> tpl = BuildTemplate(SampleDialog(), false);
  g_draws = {};
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, SampleProc, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(MatchesGoldenPicture(dlg, UI_GOLDEN_DIR, "sample_dialog", HomeDir()));
  // Every owner-drawn kind went through the dialog's WM_DRAWITEM: the two
  // lists' three items, the combo's current item, the button and the static.
  EXPECT_EQ(g_draws.ctlTypes, (std::set<UINT>{ODT_LISTBOX, ODT_COMBOBOX, ODT_BUTTON, ODT_STATIC}));
  EXPECT_EQ(g_draws.items, 3 + 1 + 1 + 1);
  DestroyWindow(dlg);
}

// The pixel (x, y) of a picture from Standin_UiDrawWindow, and a colour, as
// 0x00RRGGBB.
DWORD PixelAt(HBITMAP picture, int x, int y) {
  DIBSECTION dib{};
  GetObjectW(picture, sizeof(dib), &dib);
  return static_cast<const DWORD *>(dib.dsBm.bmBits)[y * dib.dsBm.bmWidth + x] & 0xFFFFFF;
}
DWORD Rgb(COLORREF c) { return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); }

// A combo box's list, dropped with F4, is pictured below the box, over the
// controls there, its current item highlighted; closed again, it is gone from
// the picture. An owner-drawn combo box's list has its items drawn by the
// owner as the combo box's (ODT_COMBOBOX, the combo box's id and window).
TEST_F(UiTest, ADroppedComboListIsPicturedBelowItsBox) {
  std::vector<BYTE> tpl = BuildTemplate(SampleDialog(), false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, SampleProc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND combo = GetDlgItem(dlg, 130);
  SetFocus(combo);
  const UI_ACTION f4 = UiKey(VK_F4);
  ASSERT_TRUE(Standin_UiRunActions(dlg, &f4, 1));
  ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(MatchesGoldenPicture(dlg, UI_GOLDEN_DIR, "sample_dialog_dropped", HomeDir()));
  // The second row ("A4", the current item; rows of 13 pixels below the
  // list's border) is highlighted where the list box 140 lies.
  RECT box, window, under;
  GetWindowRect(combo, &box);
  GetWindowRect(dlg, &window);
  GetWindowRect(GetDlgItem(dlg, 140), &under);
  const int x = box.right - window.left - 8, y = box.bottom - window.top + 1 + 13 + 6;
  ASSERT_LT(under.top, box.bottom + 1 + 13 + 6);
  const DWORD highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT));
  HBITMAP picture = Standin_UiDrawWindow(dlg);
  EXPECT_EQ(PixelAt(picture, x, y), highlight);
  DeleteObject(picture);
  ASSERT_TRUE(Standin_UiRunActions(dlg, &f4, 1));
  ASSERT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  picture = Standin_UiDrawWindow(dlg);
  EXPECT_NE(PixelAt(picture, x, y), highlight);
  DeleteObject(picture);

  HWND owned = GetDlgItem(dlg, 131);
  SendMessageW(owned, CB_SHOWDROPDOWN, TRUE, 0);
  g_draws = {};
  picture = Standin_UiDrawWindow(dlg);
  EXPECT_EQ(g_draws.comboItems, 1 + 3);  // the field, then the list's three items
  // The third item (blue, the current one) inside its highlighted row of 12 pixels.
  GetWindowRect(owned, &box);
  EXPECT_EQ(PixelAt(picture, box.left - window.left + 8, box.bottom - window.top + 1 + 2 * 12 + 6),
            Rgb(RGB(0, 0, 200)));
  DeleteObject(picture);
  DestroyWindow(dlg);
}

// A dropped list that hangs past the window's bottom edge widens the picture
// to hold it whole; beside it, below the window, the desktop shows.
TEST_F(UiTest, APictureGrowsToHoldADroppedListPastTheWindow) {
  DialogSpec d;
  d.cx = 80;
  d.cy = 30;
  d.items = {{kComboBox, nullptr, u"", 130, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 40, 5, 35, 80}};
  std::vector<BYTE> tpl = BuildTemplate(d, false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  HWND combo = GetDlgItem(dlg, 130);
  for (const char16_t *s : {u"One", u"Two"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s));
  RECT window, list;
  GetWindowRect(dlg, &window);
  auto size = [](HBITMAP picture) {
    BITMAP bm{};
    GetObjectW(picture, sizeof(bm), &bm);
    return SIZE{bm.bmWidth, bm.bmHeight};
  };
  HBITMAP picture = Standin_UiDrawWindow(dlg);
  EXPECT_EQ(size(picture).cy, window.bottom - window.top);
  DeleteObject(picture);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  GetWindowRect(DroppedListOf(combo), &list);
  ASSERT_GT(list.bottom, window.bottom);
  picture = Standin_UiDrawWindow(dlg);
  const SIZE grown = size(picture);
  EXPECT_EQ(grown.cx, window.right - window.left);
  EXPECT_EQ(grown.cy, list.bottom - window.top);
  const int inside = list.left - window.left + 4;
  EXPECT_EQ(PixelAt(picture, 2, grown.cy - 2), Rgb(GetSysColor(COLOR_BACKGROUND)));
  EXPECT_EQ(PixelAt(picture, inside, grown.cy - 3), Rgb(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(PixelAt(picture, inside, grown.cy - 1), Rgb(GetSysColor(COLOR_WINDOWFRAME)));
  DeleteObject(picture);
  DestroyWindow(dlg);
}

// A list box with WS_VSCROLL draws its scroll bar once it holds more rows
// than fit (the checkered track at its right edge), keeps the selected row in
// view, and scrolls without selecting when the bar is pressed.
TEST_F(UiTest, ListBoxesShowAndUseTheirScrollBar) {
  DialogSpec d;
  d.items = {
      {kListBox, nullptr, u"", 140, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 5, 5, 80, 40},
      {kListBox, nullptr, u"", 141, WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 100, 5, 80, 40},
  };
  std::vector<BYTE> tpl = BuildTemplate(d, false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  HWND list = GetDlgItem(dlg, 140), plain = GetDlgItem(dlg, 141);
  // The checker of the track: two neighbouring pixels of the bar's column,
  // one white and one face-coloured.
  auto checkered = [&](HWND control) {
    HBITMAP picture = Standin_UiDrawWindow(dlg);
    DIBSECTION dib{};
    GetObjectW(picture, sizeof(dib), &dib);
    RECT wr, dr;
    GetWindowRect(control, &wr);
    GetWindowRect(dlg, &dr);
    const auto *px = static_cast<const DWORD *>(dib.dsBm.bmBits);
    const int x = wr.right - dr.left - 1 - 8, stride = dib.dsBm.bmWidth;
    bool found = false;
    for (int y = wr.top - dr.top + 1; y < wr.bottom - dr.top - 1 && !found; ++y) {
      const DWORD a = px[y * stride + x] & 0xFFFFFF, b = px[y * stride + x + 1] & 0xFFFFFF;
      found = (a == 0xFFFFFF && b == 0xD4D0C8) || (a == 0xD4D0C8 && b == 0xFFFFFF);
    }
    DeleteObject(picture);
    return found;
  };
  for (int i = 0; i < 2; ++i) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"Row"));
  EXPECT_FALSE(checkered(list));
  for (int i = 0; i < 10; ++i) {
    SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"Row"));
    SendMessageW(plain, LB_ADDSTRING, 0, LPARAM(u"Row"));
  }
  EXPECT_TRUE(checkered(list));
  EXPECT_FALSE(checkered(plain));  // no WS_VSCROLL, no bar
  SendMessageW(list, LB_SETCURSEL, 9, 0);
  const int top = int(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  EXPECT_GT(top, 0);
  EXPECT_LE(top, 9);
  // The bar's up arrow: one row up, the selection kept.
  RECT rc;
  GetClientRect(list, &rc);
  SendMessageW(list, WM_LBUTTONDOWN, 0, MAKELPARAM(rc.right - 3, 2));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(rc.right - 3, 2));
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), top - 1);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 9);
  SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
  SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);  // the last row at the bottom: 12 rows, 10 - top of them fit
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 12 - (10 - top));
  DestroyWindow(dlg);
}

// A list box scrolls no further than its last page: a top index past it, or
// rows removed below the shown ones, leave the last row at the bottom and
// no blank rows under it (a list that fits shows from its first row).
TEST_F(UiTest, ListBoxesScrollNoFurtherThanTheirLastPage) {
  DialogSpec d;
  d.items = {{kListBox, nullptr, u"", 140, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 5, 5, 80, 40}};
  std::vector<BYTE> tpl = BuildTemplate(d, false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  HWND list = GetDlgItem(dlg, 140);
  RECT rc;
  GetClientRect(list, &rc);
  const int page = int(rc.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(page, 1);
  struct Case {
    int rows, setTop, removeFromEnd, top;
  } cases[] = {
      {page + 5, page + 4, 0, 5},       // past the last page: the last page
      {page + 5, 3, 0, 3},              // within: kept
      {page + 5, 5, 3, 2},              // the last rows removed: pulled back
      {page + 5, 5, page + 4, 0},       // one row left
      {page - 1, 0, 0, 0},              // fits: the first row
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rows * 1000 + c.setTop * 10 + c.removeFromEnd);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < c.rows; ++i) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"Row"));
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, c.setTop, 0), LB_OKAY);
    for (int i = 0; i < c.removeFromEnd; ++i) SendMessageW(list, LB_DELETESTRING, c.rows - 1 - i, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), c.top);
  }
  DestroyWindow(dlg);
}

// A multi-line edit draws each part after a tab at its next tab stop: the
// texts after the tab of a short and of a long label start in one column,
// the stop EM_SETTABSTOPS gave.
TEST_F(UiTest, MultiLineEditsDrawTextAtTheirTabStops) {
  DialogSpec d;
  d.items = {{kEdit, nullptr, u"", 150, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 5, 5, 150, 40}};
  std::vector<BYTE> tpl = BuildTemplate(d, false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  HWND edit = GetDlgItem(dlg, 150);
  const int stop = 60;
  ASSERT_TRUE(SendMessageW(edit, EM_SETTABSTOPS, 1, LPARAM(&stop)));
  SetWindowTextW(edit, u"a\tX\r\nlonger label\tX");
  RECT stopRect = {stop, 0, 0, 0};
  MapDialogRect(dlg, &stopRect);
  HBITMAP picture = Standin_UiDrawWindow(dlg);
  DIBSECTION dib{};
  GetObjectW(picture, sizeof(dib), &dib);
  RECT wr, dr;
  GetWindowRect(edit, &wr);
  GetWindowRect(dlg, &dr);
  const auto *px = static_cast<const DWORD *>(dib.dsBm.bmBits);
  const int stride = dib.dsBm.bmWidth, left = wr.left - dr.left, top = wr.top - dr.top;
  // The first dark column at or after x in the band of line `line`.
  auto firstInk = [&](int line, int x) {
    for (; x < wr.right - dr.left; ++x)
      for (int y = top + line * 13; y < top + (line + 1) * 13 && y < wr.bottom - dr.top; ++y)
        if ((px[y * stride + x] & 0xFF) < 0x80) return x;
    return -1;
  };
  ASSERT_LT(firstInk(0, left), left + int(stopRect.left) - 2);  // the "a"
  const int afterA = firstInk(0, left + int(stopRect.left) - 2);
  const int afterLabel = firstInk(1, left + int(stopRect.left) - 2);
  EXPECT_GE(afterA, left + int(stopRect.left));
  EXPECT_EQ(afterA, afterLabel);
  DeleteObject(picture);
  DestroyWindow(dlg);
}

// A logged message box rebuilt as a window: the icon of its type, its text,
// its buttons in Windows' order with the default one marked.
TEST_F(UiTest, MessageBoxesAreRebuiltAsWindows) {
  struct Case {
    UINT type;
    std::vector<int> buttons;
    int defaultButton;
    bool icon;
  } cases[] = {
      {MB_OK, {IDOK}, IDOK, false},
      {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK, true},
      {MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, true},
      {MB_YESNOCANCEL | MB_ICONHAND | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, true},
      {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, false},
      {MB_RETRYCANCEL | MB_HELP, {IDRETRY, IDCANCEL, IDHELP}, IDRETRY, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    const int index = Standin_UiMessageBoxCount();
    MessageBoxW(nullptr, u"A text long enough to be wrapped at the box's width, and then some more words.", u"Box",
                c.type);
    HWND box = Standin_UiMessageBoxWindow(index);
    ASSERT_NE(box, nullptr);
    WCHAR text[64] = {};
    GetWindowTextW(box, text, 64);
    EXPECT_EQ(std::u16string(text), u"Box");
    EXPECT_EQ(GetDlgItem(box, 20) != nullptr, c.icon);
    ASSERT_NE(GetDlgItem(box, 0xFFFF), nullptr);
    int lastRight = -1;
    for (int id : c.buttons) {
      HWND b = GetDlgItem(box, id);
      ASSERT_NE(b, nullptr) << id;
      RECT r;
      GetWindowRect(b, &r);
      EXPECT_GT(r.left, lastRight);
      lastRight = r.right;
      EXPECT_EQ((GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON, id == c.defaultButton) << id;
    }
    // Everything lies inside the box.
    RECT box_, textRect;
    GetWindowRect(box, &box_);
    GetWindowRect(GetDlgItem(box, 0xFFFF), &textRect);
    EXPECT_LE(textRect.right, box_.right);
    EXPECT_LE(lastRight, box_.right);
    DestroyWindow(box);
  }
  MessageBeep(0);
  EXPECT_EQ(Standin_UiMessageBoxWindow(Standin_UiMessageBoxCount() - 1), nullptr);  // a beep is no box
  EXPECT_EQ(Standin_UiMessageBoxWindow(-1), nullptr);
}

TEST_F(UiTest, PicturesOfBadWindowsAndPaths) {
  EXPECT_EQ(Standin_UiDrawWindow(reinterpret_cast<HWND>(0x1234)), nullptr);
  EXPECT_FALSE(Standin_UiSnapshotPng(reinterpret_cast<HWND>(0x1234), "/tmp/x.png"));
  std::vector<BYTE> tpl = BuildTemplate(DialogSpec{}, false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(Standin_UiSnapshotPng(dlg, "/nonexistent-folder/x.png"));
  EXPECT_FALSE(Standin_UiSnapshotPng(dlg, nullptr));
  HBITMAP picture = Standin_UiDrawWindow(dlg);
  ASSERT_NE(picture, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(picture, sizeof(bm), &bm));
  RECT rc;
  GetWindowRect(dlg, &rc);
  EXPECT_EQ(bm.bmWidth, rc.right - rc.left);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  DeleteObject(picture);
  DestroyWindow(dlg);
}

}  // namespace
