// The notifications a dialog's parent receives, in order, for one scripted
// user action each.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/ui_script.h"

namespace {

// Each WM_COMMAND the dialog procedure receives is appended here as "id name". The test clears it
// after setup and compares it whole with a case's expected list, so both order and count matter.
std::vector<std::string> g_log;

// Turns a WM_COMMAND into the text the cases expect, such as "131 CBN_SELCHANGE". The table is
// picked by control id rather than by code because codes repeat between control kinds:
// CBN_SELCHANGE and LBN_SELCHANGE are both 1, so the same code must read differently for combo 130
// and list 140.
std::string codeName(int id, int code) {
  static const struct {
    int code;
    const char *name;
  } edit[] = {{EN_SETFOCUS, "EN_SETFOCUS"}, {EN_KILLFOCUS, "EN_KILLFOCUS"}, {EN_CHANGE, "EN_CHANGE"},
              {EN_UPDATE, "EN_UPDATE"},     {EN_MAXTEXT, "EN_MAXTEXT"}},
    combo[] = {{CBN_SELCHANGE, "CBN_SELCHANGE"}, {CBN_SETFOCUS, "CBN_SETFOCUS"},   {CBN_KILLFOCUS, "CBN_KILLFOCUS"},
               {CBN_EDITCHANGE, "CBN_EDITCHANGE"}, {CBN_EDITUPDATE, "CBN_EDITUPDATE"}, {CBN_DROPDOWN, "CBN_DROPDOWN"},
               {CBN_CLOSEUP, "CBN_CLOSEUP"},     {CBN_SELENDOK, "CBN_SELENDOK"},   {CBN_SELENDCANCEL, "CBN_SELENDCANCEL"}},
    list[] = {{LBN_SELCHANGE, "LBN_SELCHANGE"}, {LBN_DBLCLK, "LBN_DBLCLK"}, {LBN_SETFOCUS, "LBN_SETFOCUS"},
              {LBN_KILLFOCUS, "LBN_KILLFOCUS"}},
    button[] = {{BN_CLICKED, "BN_CLICKED"}, {BN_DOUBLECLICKED, "BN_DOUBLECLICKED"}};
  std::string prefix = std::to_string(id) + " ";
  // Takes the table by reference so arrays of any length fit. A code missing from the chosen table
  // is logged as its number after the id, so an unexpected notification still shows in the log and
  // fails the comparison rather than vanishing.
  auto find = [&](auto &table) -> std::string {
    for (auto &e : table)
      if (e.code == code) return prefix + e.name;
    return prefix + std::to_string(code);
  };
  // The ids follow TestDialog: 100 and 101 are edits, 130 to 132 combo boxes, 140 the list box.
  // Everything else, including IDOK (1) and IDCANCEL (2), is read as a button, which gives "1
  // BN_CLICKED" when Enter presses the default button.
  if (id == 100 || id == 101) return find(edit);
  if (id == 130 || id == 131 || id == 132) return find(combo);
  if (id == 140) return find(list);
  return find(button);
}

// Returning TRUE from WM_INITDIALOG lets the dialog give the focus to its first tab stop, edit
// 100, which the test asserts before each case. Only WM_COMMAND is logged: the low word of wParam
// is the control id and the high word is the notification code.
INT_PTR CALLBACK LoggingProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND) g_log.push_back(codeName(LOWORD(wParam), HIWORD(wParam)));
  return FALSE;
}

// The item order is the tab order: 100, 101, radio 110, check box 120, combos 130 to 132, list
// 140, OK, Cancel. WS_GROUP on 110, 120 and IDOK ends the radio group at 112, so arrow keys move
// only among 110 to 112. Combos 130 and 131 are drop-down lists with no edit field, while 132 is a
// drop-down with one.
DialogSpec TestDialog() {
  DialogSpec d;
  d.cx = 260;
  d.cy = 200;
  d.items = {
      {kEdit, nullptr, u"", 100, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 80, 12},
      {kEdit, nullptr, u"", 101, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 5, 20, 80, 30},
      {kButton, nullptr, u"A", 110, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 100, 5, 40, 10},
      {kButton, nullptr, u"B", 111, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 100, 17, 40, 10},
      {kButton, nullptr, u"C", 112, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 100, 29, 40, 10},
      {kButton, nullptr, u"Check", 120, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 100, 45, 60,
       10},
      {kComboBox, nullptr, u"", 130, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 60, 80, 60},
      {kComboBox, nullptr, u"", 131, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 80, 80, 60},
      {kComboBox, nullptr, u"", 132, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 5, 100, 80, 60},
      {kListBox, nullptr, u"", 140, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | WS_BORDER, 100, 60, 80, 50},
      {kButton, nullptr, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 150, 170, 50,
       14},
      {kButton, nullptr, u"Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 205, 170, 50, 14},
  };
  return d;
}

void SetSingle(HWND hDlg, void *) { SetDlgItemTextW(hDlg, 100, u"x"); }
void SetMulti(HWND hDlg, void *) { SetDlgItemTextW(hDlg, 101, u"y"); }
// Limits edit 100 to one character. In "typing past the limit" the "a" fits and gives one
// EN_UPDATE/EN_CHANGE pair, and the "b" is refused with EN_MAXTEXT, which leaves a text length of
// 1.
void LimitEdit(HWND hDlg, void *) { SendDlgItemMessageW(hDlg, 100, EM_LIMITTEXT, 1, 0); }
// Changes state a user could change, but through messages from the program. The matching case
// expects an empty log and only checks that the changes took effect, including that checking 112
// unchecked 110.
void SelectByProgram(HWND hDlg, void *) {
  SendDlgItemMessageW(hDlg, 130, CB_SETCURSEL, 2, 0);
  SendDlgItemMessageW(hDlg, 140, LB_SETCURSEL, 1, 0);
  CheckDlgButton(hDlg, 120, BST_CHECKED);
  CheckRadioButton(hDlg, 110, 112, 112);
}

// After the actions, msg is sent to control id with wParam and lParam both 0, and the result must
// equal expected. For example, {130, CB_GETCURSEL, 2} reads the combo's current index.
struct Check {
  int id;
  UINT msg;
  LRESULT expected;
};

// One scripted scenario: its actions run in order in a single call, expected is the exact log
// after setup, and checks are read once the actions have finished.
struct NotifyCase {
  const char *name;
  std::vector<UI_ACTION> actions;
  std::vector<std::string> expected;
  std::vector<Check> checks;
};

std::vector<NotifyCase> Cases() {
  // Most lists begin with "100 EN_KILLFOCUS" because every case starts with the focus on edit 100.
  // The combos start at item 0, so choosing item 0 again yields no CBN_SELCHANGE, and one Down
  // arrow moves to item 1. A multi-line edit sends nothing on SetDlgItemText, unlike the
  // single-line one.
  return {
      {"SetDlgItemText on a single-line edit", {UiCallback(SetSingle, nullptr)}, {"100 EN_UPDATE", "100 EN_CHANGE"}, {}},
      {"SetDlgItemText on a multi-line edit", {UiCallback(SetMulti, nullptr)}, {}, {}},
      {"typing into an edit", {UiType(0, u"ab")},
       {"100 EN_UPDATE", "100 EN_CHANGE", "100 EN_UPDATE", "100 EN_CHANGE"}, {}},
      {"typing past the limit", {UiCallback(LimitEdit, nullptr), UiType(0, u"ab")},
       {"100 EN_UPDATE", "100 EN_CHANGE", "100 EN_MAXTEXT"}, {{100, WM_GETTEXTLENGTH, 1}}},
      {"click in an automatic radio group", {UiClick(111)},
       {"100 EN_KILLFOCUS", "111 BN_CLICKED"}, {{110, BM_GETCHECK, BST_UNCHECKED}, {111, BM_GETCHECK, BST_CHECKED}}},
      {"arrow in an automatic radio group", {UiFocus(110), UiKey(VK_DOWN)},
       {"100 EN_KILLFOCUS", "111 BN_CLICKED"}, {{110, BM_GETCHECK, BST_UNCHECKED}, {111, BM_GETCHECK, BST_CHECKED}}},
      {"click on an automatic check box", {UiClick(120), UiClick(120), UiClick(120)},
       {"100 EN_KILLFOCUS", "120 BN_CLICKED", "120 BN_CLICKED", "120 BN_CLICKED"}, {{120, BM_GETCHECK, BST_CHECKED}}},
      {"combo item chosen by mouse", {UiChooseMouse(130, 2)},
       {"100 EN_KILLFOCUS", "130 CBN_SETFOCUS", "130 CBN_DROPDOWN", "130 CBN_SELENDOK", "130 CBN_CLOSEUP",
        "130 CBN_SELCHANGE"},
       {{130, CB_GETCURSEL, 2}, {130, CB_GETDROPPEDSTATE, FALSE}}},
      {"combo's current item chosen again by mouse", {UiChooseMouse(130, 0)},
       {"100 EN_KILLFOCUS", "130 CBN_SETFOCUS", "130 CBN_DROPDOWN", "130 CBN_SELENDOK", "130 CBN_CLOSEUP"},
       {{130, CB_GETCURSEL, 0}}},
      {"combo chosen by keyboard, Enter twice", {UiChooseKeys(131, 1), UiKey(VK_RETURN)},
       {"100 EN_KILLFOCUS", "131 CBN_SETFOCUS", "131 CBN_DROPDOWN", "131 CBN_SELCHANGE", "131 CBN_SELENDOK",
        "131 CBN_CLOSEUP", "1 BN_CLICKED"},
       {{131, CB_GETCURSEL, 1}}},
      {"Escape in a dropped combo", {UiFocus(130), UiKey(VK_F4), UiKey(VK_DOWN), UiKey(VK_ESCAPE)},
       {"100 EN_KILLFOCUS", "130 CBN_SETFOCUS", "130 CBN_DROPDOWN", "130 CBN_SELCHANGE", "130 CBN_SELENDCANCEL",
        "130 CBN_CLOSEUP"},
       {{130, CB_GETCURSEL, 1}, {130, CB_GETDROPPEDSTATE, FALSE}}},
      {"arrow on a closed combo", {UiFocus(130), UiKey(VK_DOWN)},
       {"100 EN_KILLFOCUS", "130 CBN_SETFOCUS", "130 CBN_SELCHANGE"}, {{130, CB_GETCURSEL, 1}}},
      {"typing into a drop-down combo", {UiType(132, u"z")},
       {"100 EN_KILLFOCUS", "132 CBN_SETFOCUS", "132 CBN_EDITUPDATE", "132 CBN_EDITCHANGE"},
       {{132, WM_GETTEXTLENGTH, 1}}},
      {"Tab and Shift+Tab", {UiKey(VK_TAB), UiKey(VK_TAB, UI_KEY_SHIFT)},
       {"100 EN_KILLFOCUS", "101 EN_SETFOCUS", "101 EN_KILLFOCUS", "100 EN_SETFOCUS"}, {}},
      {"Tab into a combo", {UiFocus(120), UiKey(VK_TAB)},
       {"100 EN_KILLFOCUS", "130 CBN_SETFOCUS"}, {}},
      {"Enter in a multi-line edit that wants it", {UiFocus(101), UiKey(VK_RETURN)},
       {"100 EN_KILLFOCUS", "101 EN_SETFOCUS", "101 EN_UPDATE", "101 EN_CHANGE"}, {{101, WM_GETTEXTLENGTH, 2}}},
      {"Enter and Escape on the dialog", {UiKey(VK_RETURN), UiKey(VK_ESCAPE)}, {"1 BN_CLICKED", "2 BN_CLICKED"}, {}},
      {"list item clicked, then double-clicked", {UiChooseMouse(140, 1), UiDoubleClick(140, 2)},
       {"100 EN_KILLFOCUS", "140 LBN_SETFOCUS", "140 LBN_SELCHANGE", "140 LBN_SELCHANGE", "140 LBN_DBLCLK"},
       {{140, LB_GETCURSEL, 2}}},
      {"list item chosen by keyboard", {UiChooseKeys(140, 2)},
       {"100 EN_KILLFOCUS", "140 LBN_SETFOCUS", "140 LBN_SELCHANGE", "140 LBN_SELCHANGE", "140 LBN_SELCHANGE"},
       {{140, LB_GETCURSEL, 2}}},
      {"selection by the program sends nothing", {UiCallback(SelectByProgram, nullptr)},
       {},
       {{130, CB_GETCURSEL, 2}, {140, LB_GETCURSEL, 1}, {120, BM_GETCHECK, BST_CHECKED}, {112, BM_GETCHECK, BST_CHECKED},
        {110, BM_GETCHECK, BST_UNCHECKED}}},
  };
}

class NotifyOrderTest : public UiTest {};

TEST_F(NotifyOrderTest, ParentReceivesWindowsOrder) {
  std::vector<BYTE> tpl = BuildTemplate(TestDialog(), false);
  for (const NotifyCase &c : Cases()) {
    SCOPED_TRACE(c.name);
    Standin_UiReset();
    // A fresh dialog for each case keeps texts, selections, checks and focus from one case out of
    // the next. The template bytes are built once, before the loop.
    HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, LoggingProc, 0);
    ASSERT_NE(dlg, nullptr);
    // Every combo gets three items with item 0 current. The combo cases rely on this: one Down
    // arrow gives index 1, and the mouse choice checks index 2.
    for (int id : {130, 131, 132}) {
      for (const char16_t *s : {u"Alpha", u"Beta", u"Gamma"}) SendDlgItemMessageW(dlg, id, CB_ADDSTRING, 0, (LPARAM)s);
      SendDlgItemMessageW(dlg, id, CB_SETCURSEL, 0, 0);
    }
    // Only 131 uses the extended interface; it is the combo of the keyboard case.
    SendDlgItemMessageW(dlg, 131, CB_SETEXTENDEDUI, TRUE, 0);
    // The list gets three rows and no selection, so the first click or key press in it produces an
    // LBN_SELCHANGE.
    for (const char16_t *s : {u"One", u"Two", u"Three"}) SendDlgItemMessageW(dlg, 140, LB_ADDSTRING, 0, (LPARAM)s);
    // Starts the radio group with 110 checked, so a click on 111, or Down from 110, has a check to
    // move.
    CheckRadioButton(dlg, 110, 112, 110);
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 100));
    // The setup messages above may send notifications to the procedure. Clearing the log here
    // keeps them out of the comparison.
    g_log.clear();
    EXPECT_TRUE(Standin_UiRunActions(dlg, c.actions.data(), (UINT)c.actions.size()));
    // Vector equality fails on any extra, missing or reordered notification, and SCOPED_TRACE
    // names the case.
    EXPECT_EQ(g_log, c.expected);
    for (const Check &k : c.checks)
      EXPECT_EQ(SendDlgItemMessageW(dlg, k.id, k.msg, 0, 0), k.expected) << "control " << k.id;
    DestroyWindow(dlg);
  }
}

}  // namespace
