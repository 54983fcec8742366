// Dialogs made from template bytes: the control tree, cut templates, missing
// controls and the focus rules of WM_INITDIALOG.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/ui_script.h"

namespace {

// TRUE from WM_INITDIALOG lets the dialog set the default focus itself; no other message is
// handled.
INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// Seven controls in creation order. The last is given by the lowercase class name "button" instead
// of a kind, carries two bytes of creation data and lacks WS_VISIBLE, so its style reads back
// without that bit. The static has no WS_TABSTOP, which makes edit 11 the first tab stop.
DialogSpec TreeDialog() {
  DialogSpec d;
  d.x = 10;
  d.y = 20;
  d.cx = 200;
  d.cy = 120;
  d.title = u"Tree";
  d.items = {
      {kStatic, nullptr, u"Label", 10, WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 6, 50, 8},
      {kEdit, nullptr, u"text", 11, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 60, 4, 80, 12, WS_EX_CLIENTEDGE},
      {kButton, nullptr, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 140, 100, 50, 14},
      {kListBox, nullptr, u"", 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, 4, 20, 60, 40},
      {kComboBox, nullptr, u"", 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 70, 20, 60, 50},
      {kScrollBar, nullptr, u"", 14, WS_CHILD | WS_VISIBLE | SBS_HORZ, 4, 70, 60, 10},
      {0, u"button", u"Named", 15, WS_CHILD | BS_AUTOCHECKBOX, 4, 84, 60, 10, 0, {0xAB, 0xCD}},
  };
  return d;
}

// One expected entry of the control tree. The style must match exactly, so creation may neither
// add nor drop any bit.
struct Expected {
  int id;
  const char16_t *cls;
  DWORD style;
  RECT rect;  // in the dialog's client coordinates
};

// Worked example for the static at 4,6, size 50x8: left is 4*6/4 = 6, top is 6*13/8 = 9.75,
// rounded to 10, right is 54*6/4 = 81, and bottom is 14*13/8 = 22.75, rounded to 23.
TEST_F(UiTest, TemplateGivesTheControlTree) {
  // Dialog units to pixels: x * 6 / 4, y * 13 / 8, rounded; the combo box's
  // window is its selection field (21 pixels), the rest is its list's height.
  const Expected expected[] = {
      {10, u"Static", WS_CHILD | WS_VISIBLE | SS_LEFT, {6, 10, 81, 23}},
      {11, u"Edit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, {90, 7, 210, 27}},
      {IDOK, u"Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, {210, 163, 285, 186}},
      {12, u"ListBox", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, {6, 33, 96, 98}},
      {13, u"ComboBox", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, {105, 33, 195, 54}},
      {14, u"ScrollBar", WS_CHILD | WS_VISIBLE | SBS_HORZ, {6, 114, 96, 130}},
      {15, u"Button", WS_CHILD | BS_AUTOCHECKBOX, {6, 137, 96, 153}},
  };
  // Both template formats must give the same tree, so every expectation runs once per format.
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "DIALOGEX" : "DIALOG");
    std::vector<BYTE> tpl = BuildTemplate(TreeDialog(), extended);
    HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    WCHAR buf[64];
    ASSERT_GT(GetClassNameW(dlg, buf, 64), 0);
    // #32770 is the class that Windows gives to dialogs made from templates.
    EXPECT_EQ(std::u16string(buf), u"#32770");
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 300);  // 200 * 6 / 4
    EXPECT_EQ(client.bottom, 195);  // 120 * 13 / 8
    // The children are walked from the first in z-order. The loop requires them in template order,
    // one per row, and the check after the loop forbids any extra child.
    HWND child = GetWindow(dlg, GW_CHILD);
    for (const Expected &e : expected) {
      SCOPED_TRACE(e.id);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(child, GetDlgItem(dlg, e.id));
      EXPECT_EQ(GetDlgCtrlID(child), e.id);
      GetClassNameW(child, buf, 64);
      EXPECT_EQ(std::u16string(buf), e.cls);
      EXPECT_EQ((DWORD)GetWindowLongW(child, GWL_STYLE), e.style);
      RECT r;
      GetWindowRect(child, &r);
      // Window rectangles are in screen coordinates. Mapping from the desktop (nullptr) to the
      // dialog gives client coordinates, which is the frame of the expected rects.
      MapWindowPoints(nullptr, dlg, (LPPOINT)&r, 2);
      EXPECT_EQ(r.left, e.rect.left);
      EXPECT_EQ(r.top, e.rect.top);
      EXPECT_EQ(r.right, e.rect.right);
      EXPECT_EQ(r.bottom, e.rect.bottom);
      child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);
    // In both formats the edit keeps the extended style taken from its item's template.
    EXPECT_EQ(GetWindowLongW(GetDlgItem(dlg, 11), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(GetDlgItemTextW(dlg, 11, buf, 64), 4u);
    // The BS_DEFPUSHBUTTON item makes IDOK the default id, and DM_GETDEFID reports it with
    // DC_HASDEFID in the high word.
    EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    DestroyWindow(dlg);
  }
}

// A control's creation data reaches WM_CREATE with its size word in front.
const BYTE *g_createData;
// The test's item carries the data {1, 2, 3}. The bytes as passed are the word 3 (low byte first)
// followed by 1, 2, 3, so p[0] | p[1] << 8 is 3, p[2] is the first data byte and p[4] the last.
// The pointer is stored so the test can tell that WM_CREATE ran with data at all.
LRESULT CALLBACK DataProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    const BYTE *p = (const BYTE *)((const CREATESTRUCTW *)lParam)->lpCreateParams;
    g_createData = p;
    EXPECT_NE(p, nullptr);
    if (p) {
      EXPECT_EQ(p[0] | (p[1] << 8), 3);
      EXPECT_EQ(p[2], 1);
      EXPECT_EQ(p[4], 3);
    }
  }
  // Every message goes on to DefWindowProcW, so WM_CREATE succeeds and the control is created.
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(UiTest, CreationDataAndRegisteredClassesInTemplates) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DataProc;
  wc.lpszClassName = u"DataCtl";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  // A second registration of the same name fails and sets ERROR_CLASS_ALREADY_EXISTS.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
  DialogSpec d;
  // The template names "datactl" while the class was registered as "DataCtl", so the test needs
  // the class lookup to ignore case.
  d.items = {{0, u"datactl", u"", 7, WS_CHILD, 0, 0, 10, 10, 0, {1, 2, 3}}};
  for (bool extended : {false, true}) {
    // Reset for each format, so a pointer left over from the first round cannot satisfy the second
    // round's check.
    g_createData = nullptr;
    std::vector<BYTE> tpl = BuildTemplate(d, extended);
    HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_NE(g_createData, nullptr);
    DestroyWindow(dlg);
  }
  // A class nobody registered fails the whole dialog.
  d.items[0].className = u"NoSuchClass";
  std::vector<BYTE> tpl = BuildTemplate(d, false);
  EXPECT_EQ(CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, PlainProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);
  // A failed creation must leave no dialog window behind.
  EXPECT_EQ(FindWindowW(u"#32770", nullptr), nullptr);
}

TEST_F(UiTest, CutTemplateFailsAtEverySize) {
  // Any fixed handle works here, as long as registration and creation use the same one.
  HINSTANCE module = (HINSTANCE)(uintptr_t)0x1000;
  for (bool extended : {false, true}) {
    std::vector<BYTE> tpl = BuildTemplate(TreeDialog(), extended);
    // Registering id 50 again, later with shorter lengths, is expected to succeed, and the next
    // creation is expected to read what was registered last.
    ASSERT_TRUE(Standin_UiRegisterDialogTemplate(module, 50, tpl.data(), (DWORD)tpl.size()));
    HWND whole = CreateDialogParamW(module, MAKEINTRESOURCEW(50), nullptr, PlainProc, 0);
    ASSERT_NE(whole, nullptr);
    DestroyWindow(whole);
    // Each length from the bare header up to one byte short of the whole template must be refused
    // by both entry points: CreateDialogParamW returns nullptr and DialogBoxParamW returns -1.
    for (size_t size = sizeof(DLGTEMPLATE); size < tpl.size(); ++size) {
      ASSERT_TRUE(Standin_UiRegisterDialogTemplate(module, 50, tpl.data(), (DWORD)size));
      EXPECT_EQ(CreateDialogParamW(module, MAKEINTRESOURCEW(50), nullptr, PlainProc, 0), nullptr) << size;
      EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(50), nullptr, PlainProc, 0), -1) << size;
    }
  }
  // A one-byte buffer is refused, so id 51 stays unknown and DialogBoxParamW reports
  // ERROR_RESOURCE_NAME_NOT_FOUND.
  EXPECT_FALSE(Standin_UiRegisterDialogTemplate(module, 51, "x", 1));
  EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(51), nullptr, PlainProc, 0), -1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindWindowW(u"#32770", nullptr), nullptr);
}

TEST_F(UiTest, MissingControlBehavesAsOnWindows) {
  std::vector<BYTE> tpl = BuildTemplate(TreeDialog(), false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, PlainProc, 0);
  ASSERT_NE(dlg, nullptr);
  // Cleared so that the error code checked next can only come from GetDlgItem.
  SetLastError(0);
  EXPECT_EQ(GetDlgItem(dlg, 999), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CONTROL_ID_NOT_FOUND);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 999, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(SetDlgItemTextW(dlg, 999, u"x"));
  // Pre-filled so the test shows that GetDlgItemTextW empties the buffer even when there is no
  // control.
  WCHAR buf[8] = u"junk";
  EXPECT_EQ(GetDlgItemTextW(dlg, 999, buf, 8), 0u);
  EXPECT_EQ(buf[0], 0);
  // ok starts TRUE, so FALSE afterwards proves that GetDlgItemInt wrote it.
  BOOL ok = TRUE;
  EXPECT_EQ(GetDlgItemInt(dlg, 999, &ok, TRUE), 0u);
  EXPECT_FALSE(ok);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 999), 0u);
  EXPECT_FALSE(CheckDlgButton(dlg, 999, BST_CHECKED));
  DestroyWindow(dlg);
}

TEST_F(UiTest, DialogItemIntegers) {
  // In the rows below, spaces around a signed number are accepted and a minus sign is refused when
  // unsigned. Each range ends at its limit: -2147483648 (signed) and 4294967295 (unsigned) pass,
  // and one more in magnitude fails with 0.
  const struct {
    const char16_t *text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  } cases[] = {
      {u"42", FALSE, TRUE, 42},           {u"  -7 ", TRUE, TRUE, (UINT)-7}, {u"-7", FALSE, FALSE, 0},
      {u"12a", TRUE, FALSE, 0},           {u"", TRUE, FALSE, 0},            {u"2147483648", TRUE, FALSE, 0},
      {u"-2147483648", TRUE, TRUE, 0x80000000u}, {u"4294967295", FALSE, TRUE, 0xFFFFFFFFu},
      {u"4294967296", FALSE, FALSE, 0},
  };
  std::vector<BYTE> tpl = BuildTemplate(TreeDialog(), false);
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, PlainProc, 0);
  ASSERT_NE(dlg, nullptr);
  for (const auto &c : cases) {
    SetDlgItemTextW(dlg, 11, c.text);
    // ok is preset to the opposite of the expected result, so each row proves that the call wrote
    // it.
    BOOL ok = !c.ok;
    EXPECT_EQ(GetDlgItemInt(dlg, 11, &ok, c.isSigned), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  // With signed set to TRUE, (UINT)-5 is written as "-5" rather than as 4294967291.
  SetDlgItemInt(dlg, 11, (UINT)-5, TRUE);
  WCHAR buf[16];
  GetDlgItemTextW(dlg, 11, buf, 16);
  EXPECT_EQ(std::u16string(buf), u"-5");
  DestroyWindow(dlg);
}

// WM_INITDIALOG: TRUE gives the focus to its wParam, the first tab stop;
// FALSE leaves the focus where the procedure put it.
HWND g_initFocus;
// lParam, the creation parameter, chooses the branch: nonzero returns TRUE, and zero moves the
// focus to OK itself and returns FALSE. wParam is recorded to check which control the dialog
// proposed for the focus.
INT_PTR CALLBACK FocusOwnProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_INITDIALOG) return FALSE;
  g_initFocus = (HWND)wParam;
  if (lParam) return TRUE;
  SetFocus(GetDlgItem(hDlg, IDOK));
  return FALSE;
}

TEST_F(UiTest, InitDialogFocusRules) {
  std::vector<BYTE> tpl = BuildTemplate(TreeDialog(), false);
  for (LPARAM returnTrue : {1, 0}) {
    HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, FocusOwnProc, returnTrue);
    ASSERT_NE(dlg, nullptr);
    // In both rounds the proposed control is edit 11, the first control with WS_TABSTOP, because
    // the static 10 before it has none.
    EXPECT_EQ(g_initFocus, GetDlgItem(dlg, 11));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, returnTrue ? 11 : IDOK));
    if (returnTrue) {
      // Preset to 9 so that zeros afterwards show the call wrote both values.
      DWORD start = 9, end = 9;
      SendDlgItemMessageW(dlg, 11, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, 4u);  // the whole text selected
    }
    DestroyWindow(dlg);
    // Destroying the dialog takes the focus with it.
    EXPECT_EQ(GetFocus(), nullptr);
  }
}

// A child page (WS_CHILD and DS_CONTROL) inside a dialog: its controls join
// the dialog's tab order and the scripted user reaches them.
LPARAM g_pageParam;
// Records the creation parameter to check that CreateDialogIndirectParamW passes it through to
// WM_INITDIALOG.
INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) g_pageParam = lParam;
  return FALSE;
}

TEST_F(UiTest, ChildPageJoinsTheDialog) {
  DialogSpec outer;
  outer.items = {{kButton, nullptr, u"Before", 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 40, 14},
                 {kButton, nullptr, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 80, 40, 14}};
  DialogSpec page;
  page.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
  page.x = 60;
  page.y = 8;
  page.cx = 100;
  page.cy = 60;
  page.items = {{kEdit, nullptr, u"", 500, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12},
                {kEdit, nullptr, u"", 501, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 20, 80, 12}};
  // The page is built in the extended format while the outer dialog uses the plain one.
  std::vector<BYTE> a = BuildTemplate(outer, false), b = BuildTemplate(page, true);
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)a.data(), nullptr, PlainProc, 0);
  ASSERT_NE(dlg, nullptr);
  // Passing dlg as the parent makes the page a child of the dialog, since its template has
  // WS_CHILD.
  HWND pg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)b.data(), dlg, PageProc, 1234);
  ASSERT_NE(pg, nullptr);
  EXPECT_EQ(g_pageParam, 1234);
  EXPECT_EQ(GetParent(pg), dlg);
  // DS_CONTROL gives the page WS_EX_CONTROLPARENT, which lets tabbing enter it.
  EXPECT_EQ(GetWindowLongW(pg, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, WS_EX_CONTROLPARENT);
  RECT r;
  GetWindowRect(pg, &r);
  MapWindowPoints(nullptr, dlg, (LPPOINT)&r, 2);
  // 60 * 6 / 4 = 90 and 8 * 13 / 8 = 13: the page's position in dialog units, converted to the
  // outer dialog's client coordinates.
  EXPECT_EQ(r.left, 90);
  EXPECT_EQ(r.top, 13);
  // GetDlgItem looks only at direct children, so the page's controls are reached through pg.
  EXPECT_EQ(GetDlgItem(dlg, 500), nullptr);  // not the dialog's own child
  EXPECT_NE(GetDlgItem(pg, 500), nullptr);

  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10));
  // The page was created after OK, so it comes after OK in the tab order. Tab from 10 visits OK,
  // then the page's two edits, then wraps back to 10.
  const int order[] = {IDOK, 500, 501, 10};
  for (int id : order) {
    UI_ACTION tab = UiKey(VK_TAB);
    EXPECT_TRUE(Standin_UiRunActions(dlg, &tab, 1));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
  }
  UI_ACTION back = UiKey(VK_TAB, UI_KEY_SHIFT);
  // Shift+Tab from 10 wraps backward into the page, to its last edit.
  EXPECT_TRUE(Standin_UiRunActions(dlg, &back, 1));
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 501);
  // The action runs on the outer dialog yet finds id 500 inside the page.
  UI_ACTION type = UiType(500, u"page");
  EXPECT_TRUE(Standin_UiRunActions(dlg, &type, 1));
  WCHAR buf[8];
  GetDlgItemTextW(pg, 500, buf, 8);
  EXPECT_EQ(std::u16string(buf), u"page");
  UI_ACTION missing = UiClick(999);
  // An action on an id that no window has makes the run fail.
  EXPECT_FALSE(Standin_UiRunActions(dlg, &missing, 1));
  DestroyWindow(dlg);
  // Destroying the parent dialog also destroys the page.
  EXPECT_FALSE(IsWindow(pg));
}

}  // namespace
