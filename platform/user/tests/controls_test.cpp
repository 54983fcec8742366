// What the standard controls hold: edit input rules, list and combo queries,
// and the help and context-menu requests that reach the dialog.
#include <algorithm>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/ui_script.h"

namespace {

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

HWND MakeDialog(const std::vector<ItemSpec> &items, DLGPROC proc = PlainProc) {
  DialogSpec d;
  d.items = items;
  std::vector<BYTE> tpl = BuildTemplate(d, false);
  return CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, proc, 0);
}

std::u16string TextOf(HWND h) {
  WCHAR buf[256];
  GetWindowTextW(h, buf, 256);
  return buf;
}

TEST_F(UiTest, EditInputRules) {
  const struct {
    const char *name;
    DWORD style;
    UINT msg;  // sent before typing
    WPARAM wParam;
    const char16_t *typed;
    const char16_t *expected;
    int beeps;
  } cases[] = {
      {"plain", 0, 0, 0, u"ab\bc", u"ac", 0},
      {"digits only", ES_NUMBER, 0, 0, u"1a2", u"12", 1},
      {"read-only", ES_READONLY, 0, 0, u"xy", u"", 2},
      {"made read-only", 0, EM_SETREADONLY, TRUE, u"x", u"", 1},
      {"upper case", ES_UPPERCASE, 0, 0, u"aB", u"AB", 0},
      {"limit of two", 0, EM_LIMITTEXT, 2, u"abc", u"ab", 0},
      {"password", ES_PASSWORD, 0, 0, u"pw", u"pw", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Standin_UiReset();
    HWND dlg = MakeDialog({{kEdit, nullptr, u"", 100, (DWORD)(WS_CHILD | WS_VISIBLE | WS_TABSTOP | c.style), 5, 5, 80, 12}});
    ASSERT_NE(dlg, nullptr);
    HWND edit = GetDlgItem(dlg, 100);
    if (c.msg) SendMessageW(edit, c.msg, c.wParam, 0);
    UI_ACTION type = UiType(100, c.typed);
    EXPECT_TRUE(Standin_UiRunActions(dlg, &type, 1));
    EXPECT_EQ(TextOf(edit), c.expected);
    EXPECT_EQ(Standin_UiMessageBoxCount(), c.beeps);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, (DWORD)TextOf(edit).size());
    EXPECT_EQ(end, start);
    EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), (c.style & ES_PASSWORD) ? u'*' : 0);
  }
}

TEST_F(UiTest, EditSelectionAndLimits) {
  HWND dlg = MakeDialog({{kEdit, nullptr, u"hello", 100, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12},
                         {kEdit, nullptr, u"", 101, WS_CHILD | WS_VISIBLE | ES_MULTILINE, 5, 20, 80, 30}});
  ASSERT_NE(dlg, nullptr);
  HWND edit = GetDlgItem(dlg, 100);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  SendMessageW(edit, EM_SETSEL, 1, 3);
  EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELRESULT(1, 3));
  SendMessageW(edit, EM_SETSEL, 4, 2);  // reversed: the same selection
  EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELRESULT(2, 4));
  SendMessageW(edit, EM_REPLACESEL, FALSE, (LPARAM)u"XY");
  EXPECT_EQ(TextOf(edit), u"heXYo");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELRESULT(0, 5));
  SendMessageW(edit, EM_SETPASSWORDCHAR, u'#', 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'#');
  EXPECT_EQ(TextOf(edit), u"heXYo");  // the owner reads the real text

  HWND multi = GetDlgItem(dlg, 101);
  EXPECT_EQ(SendMessageW(multi, EM_GETLIMITTEXT, 0, 0), 32767);
  SetWindowTextW(multi, u"one\r\ntwo\r\nthree");
  EXPECT_EQ(SendMessageW(multi, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(multi, EM_LINEINDEX, 2, 0), 10);
  EXPECT_EQ(SendMessageW(multi, EM_LINELENGTH, 10, 0), 5);
  WCHAR line[8] = {3};
  EXPECT_EQ(SendMessageW(multi, EM_GETLINE, 1, (LPARAM)line), 3);
  EXPECT_EQ(std::u16string(line, 3), u"two");
  const int stops[] = {16, 32};
  EXPECT_TRUE(SendMessageW(multi, EM_SETTABSTOPS, 2, (LPARAM)stops));
  EXPECT_FALSE(SendMessageW(edit, EM_SETTABSTOPS, 2, (LPARAM)stops));
}

TEST_F(UiTest, ListAndComboQueries) {
  HWND dlg = MakeDialog({
      {kListBox, nullptr, u"", 140, WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, 5, 5, 80, 60},
      {kListBox, nullptr, u"", 141, WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, 90, 5, 80, 60},
      {kComboBox, nullptr, u"", 130, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 5, 70, 80, 60},
  });
  ASSERT_NE(dlg, nullptr);
  for (const char16_t *s : {u"pear", u"Apple", u"banana", u"apricot"}) SendDlgItemMessageW(dlg, 140, LB_ADDSTRING, 0, (LPARAM)s);
  for (const char16_t *s : {u"Letter", u"A4", u"Legal", u"a4"}) SendDlgItemMessageW(dlg, 130, CB_ADDSTRING, 0, (LPARAM)s);
  const struct {
    int id;
    UINT msg;
    WPARAM wParam;
    const char16_t *text;
    LRESULT expected;
  } cases[] = {
      {140, LB_FINDSTRING, (WPARAM)-1, u"ap", 0},        // sorted: Apple, apricot, banana, pear
      {140, LB_FINDSTRING, 0, u"AP", 1},                 // after item 0
      {140, LB_FINDSTRING, 1, u"ap", 0},                 // wraps round
      {140, LB_FINDSTRINGEXACT, (WPARAM)-1, u"PEAR", 3},
      {140, LB_FINDSTRINGEXACT, (WPARAM)-1, u"pea", LB_ERR},
      {130, CB_FINDSTRINGEXACT, (WPARAM)-1, u"a4", 1},   // no case
      {130, CB_FINDSTRINGEXACT, 1, u"a4", 3},            // the next one
      {130, CB_FINDSTRINGEXACT, 3, u"A4", 1},            // wraps round
      {130, CB_FINDSTRINGEXACT, (WPARAM)-1, u"Tabloid", CB_ERR},
      {130, CB_FINDSTRING, (WPARAM)-1, u"le", 0},
      {130, CB_SELECTSTRING, (WPARAM)-1, u"leg", 2},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SendDlgItemMessageW(dlg, c.id, c.msg, c.wParam, (LPARAM)c.text), c.expected)
        << c.id << " " << c.msg << " from " << (int)c.wParam;
  WCHAR buf[16];
  EXPECT_EQ(SendDlgItemMessageW(dlg, 140, LB_GETTEXT, 1, (LPARAM)buf), 7);
  EXPECT_EQ(std::u16string(buf), u"apricot");
  EXPECT_EQ(SendDlgItemMessageW(dlg, 140, LB_GETTEXT, 9, (LPARAM)buf), LB_ERR);
  EXPECT_EQ(GetDlgItemTextW(dlg, 130, buf, 16), 5u);  // CB_SELECTSTRING shows the item
  EXPECT_EQ(std::u16string(buf), u"Legal");
  EXPECT_EQ(SendDlgItemMessageW(dlg, 130, CB_SETITEMDATA, 2, 0x55), TRUE);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 130, CB_GETITEMDATA, 2, 0), 0x55);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 130, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 130, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(GetDlgItemTextW(dlg, 130, buf, 16), 0u);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 140, LB_DELETESTRING, 0, 0), 3);

  HWND multi = GetDlgItem(dlg, 141);
  for (const char16_t *s : {u"a", u"b", u"c"}) SendMessageW(multi, LB_ADDSTRING, 0, (LPARAM)s);
  EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 1, 0), LB_ERR);
  SendMessageW(multi, LB_SETSEL, TRUE, 0);
  SendMessageW(multi, LB_SETSEL, TRUE, 2);
  int sel[4] = {};
  EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 4, (LPARAM)sel), 2);
  EXPECT_EQ(sel[1], 2);
  const UI_ACTION click = UiChooseMouse(141, 0);  // a click toggles an item
  EXPECT_TRUE(Standin_UiRunActions(dlg, &click, 1));
  EXPECT_EQ(SendMessageW(multi, LB_GETSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 1);
}

INT_PTR CALLBACK TwelvePixelRowsProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) reinterpret_cast<MEASUREITEMSTRUCT *>(lParam)->itemHeight = 12;
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// A dropped list holds whole rows: as many as there are items (room for one
// when there are none), at most as many as fit in the height the template
// gives the list. With CBS_NOINTEGRALHEIGHT it keeps that height.
TEST_F(UiTest, ADroppedListHoldsWholeRows) {
  const DWORD combo = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
  const struct {
    DWORD style;
    int items;
  } cases[] = {
      {combo, 0},
      {combo, 1},
      {combo, 3},
      {combo, 40},
      {combo | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 1},
      {combo | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 40},
      {combo | CBS_NOINTEGRALHEIGHT, 1},
      {combo | CBS_NOINTEGRALHEIGHT, 40},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style << std::dec << ", " << c.items << " items");
    HWND dlg = MakeDialog({{kComboBox, nullptr, u"", 130, c.style, 5, 5, 80, 61}}, TwelvePixelRowsProc);
    ASSERT_NE(dlg, nullptr);
    HWND box = GetDlgItem(dlg, 130);
    for (int i = 0; i < c.items; ++i) SendMessageW(box, CB_ADDSTRING, 0, (LPARAM)u"item");
    RECT field, dropped, list;
    GetWindowRect(box, &field);
    SendMessageW(box, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
    const int room = (dropped.bottom - dropped.top) - (field.bottom - field.top);  // the template's, borders included
    const int row = (int)SendMessageW(box, CB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(row, 0);
    ASSERT_NE((room - 2) % row, 0) << "a height of whole rows shows no cut";
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    HWND hList = DroppedListOf(box);
    ASSERT_NE(hList, nullptr);
    GetWindowRect(hList, &list);
    const int rows = std::min(std::max(1, c.items), (room - 2) / row);
    EXPECT_EQ(list.bottom - list.top, (c.style & CBS_NOINTEGRALHEIGHT) ? room : rows * row + 2);
    EXPECT_EQ(list.top, field.bottom);
    DestroyWindow(dlg);
  }
}

std::vector<std::string> g_requests;

INT_PTR CALLBACK HelpProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_HELP) {
    const HELPINFO *hi = (const HELPINFO *)lParam;
    g_requests.push_back("help " + std::to_string(hi->iCtrlId) + (hi->hItemHandle ? " with handle" : ""));
  }
  if (msg == WM_CONTEXTMENU) g_requests.push_back("menu " + std::to_string(GetDlgCtrlID((HWND)wParam)));
  return FALSE;
}

TEST_F(UiTest, HelpAndContextMenuReachTheDialog) {
  g_requests.clear();
  HWND dlg = MakeDialog({{kEdit, nullptr, u"", 100, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12},
                         {kButton, nullptr, u"B", 101, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 20, 40, 14},
                         {kComboBox, nullptr, u"", 102, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 5,
                          40, 40, 50}},
                        HelpProc);
  ASSERT_NE(dlg, nullptr);
  const UI_ACTION actions[] = {UiKey(VK_F1), UiFocus(102), UiKey(VK_F1), UiRightClick(101), UiRightClick(100),
                               UiRightClick(0)};
  EXPECT_TRUE(Standin_UiRunActions(dlg, actions, 6));
  // The edit control keeps its own context menu.
  EXPECT_EQ(g_requests, (std::vector<std::string>{"help 100 with handle", "help 102 with handle", "menu 101",
                                                  "menu 0"}));
}

}  // namespace
