// Modal dialogs under scripts: nesting, message boxes inside them, posted
// messages and timers in the modal loop, and the results dialogs return.
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "standin/paths.h"
#include "standin/ui_script.h"

namespace {

constexpr int kOuter = 200, kInner = 300;
constexpr int kOpen = 201, kAsk = 301;

struct RunState {
  std::vector<std::string> events;
  INT_PTR innerResult = 0;
  HWND outer = nullptr;
  int ticks = 0;
};
RunState g_run;

INT_PTR CALLBACK InnerProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      g_run.events.push_back("inner init " + std::to_string(lParam));
      PostMessageW(hDlg, WM_APP, 5, 0);
      SetTimer(hDlg, 9, 100, nullptr);
      return TRUE;
    case WM_APP: g_run.events.push_back("inner posted " + std::to_string(wParam)); return TRUE;
    case WM_TIMER:
      if (++g_run.ticks == 2) KillTimer(hDlg, 9);
      g_run.events.push_back("inner tick " + std::to_string(g_run.ticks));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kAsk) {
        int answer = MessageBoxW(hDlg, u"Keep these settings?", u"Inner", MB_YESNO | MB_ICONQUESTION);
        g_run.events.push_back("inner answer " + std::to_string(answer));
        if (answer == IDYES) EndDialog(hDlg, 42);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK OuterProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: g_run.outer = hDlg; return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kOpen) {
        g_run.innerResult = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kInner), hDlg, InnerProc, 7);
        g_run.events.push_back("inner returned " + std::to_string(g_run.innerResult));
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, LOWORD(wParam) == IDOK ? 1000 : IDCANCEL);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

void RegisterTemplates() {
  DialogSpec outer;
  outer.title = u"Outer";
  outer.items = {
      {kButton, nullptr, u"Open", kOpen, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 14},
      {kButton, nullptr, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 5, 50, 14},
  };
  DialogSpec inner;
  inner.title = u"Inner";
  inner.items = {
      {kButton, nullptr, u"Ask", kAsk, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 14},
      {kButton, nullptr, u"Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 60, 5, 50, 14},
  };
  std::vector<BYTE> a = BuildTemplate(outer, false), b = BuildTemplate(inner, true);
  ASSERT_TRUE(Standin_UiRegisterDialogTemplate(nullptr, kOuter, a.data(), (DWORD)a.size()));
  ASSERT_TRUE(Standin_UiRegisterDialogTemplate(nullptr, kInner, b.data(), (DWORD)b.size()));
}

void InsideInner(HWND hDlg, void *) {
  g_run.events.push_back("script sees owner " + std::string(IsWindowEnabled(g_run.outer) ? "enabled" : "disabled"));
  EXPECT_EQ(GetParent(hDlg), g_run.outer);
  EXPECT_TRUE(IsWindowVisible(hDlg));
}

void AfterInner(HWND hDlg, void *) {
  g_run.events.push_back("script back in outer");
  EXPECT_EQ(hDlg, g_run.outer);
  EXPECT_TRUE(IsWindowEnabled(hDlg));
  EXPECT_EQ(FindWindowW(u"#32770", u"Inner"), nullptr);
}

void InsideMessageBox(HWND owner, void *) {
  g_run.events.push_back("box owner is inner " + std::to_string(GetParent(owner) == g_run.outer));
}

class ModalTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_run = RunState{};
    RegisterTemplates();
  }
};

TEST_F(ModalTest, NestedDialogWithMessageBoxRunsUnderScripts) {
  const UI_ACTION outer[] = {UiClick(kOpen), UiCallback(AfterInner, nullptr), UiClick(IDOK)};
  const UI_ACTION inner[] = {UiWaitTimers(3), UiCallback(InsideInner, nullptr), UiClick(kAsk), UiClick(kAsk)};
  ASSERT_TRUE(Standin_UiSetDialogScript(kOuter, outer, 3));
  ASSERT_TRUE(Standin_UiSetDialogScript(kInner, inner, 4));
  ASSERT_TRUE(Standin_UiAnswerMessageBox(u"Inner", u"Keep", IDNO, nullptr, nullptr));
  ASSERT_TRUE(Standin_UiAnswerMessageBox(u"Inner", u"Keep", IDYES, InsideMessageBox, nullptr));

  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kOuter), nullptr, OuterProc, 0), 1000);
  const std::vector<std::string> expected = {
      "inner init 7",          "inner posted 5", "inner tick 1",         "inner tick 2",
      "script sees owner disabled", "inner answer 7", "box owner is inner 1", "inner answer 6",
      "inner returned 42",     "script back in outer"};
  EXPECT_EQ(g_run.events, expected);
  EXPECT_EQ(Standin_UiMessageBoxCount(), 2);
  EXPECT_FALSE(IsWindow(g_run.outer));
}

TEST_F(ModalTest, DialogWithoutScriptOrActionsEndsWithCancel) {
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kOuter), nullptr, OuterProc, 0), IDCANCEL);
  const UI_ACTION waitOnly[] = {UiWaitMs(50)};
  ASSERT_TRUE(Standin_UiSetDialogScript(kOuter, waitOnly, 1));
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kOuter), nullptr, OuterProc, 0), IDCANCEL);
  EXPECT_EQ(Standin_UiGetClock(), 50u);
}

TEST_F(ModalTest, CopiedTemplateFindsItsScriptAndEndResult) {
  // A dialog shown from a copy of its template, DS_CONTEXTHELP cleared, still
  // takes the script registered for its number; a title finds one too.
  DialogSpec spec;
  spec.style |= DS_CONTEXTHELP;
  spec.title = u"Copied";
  spec.items = {{kButton, nullptr, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 14}};
  std::vector<BYTE> original = BuildTemplate(spec, false);
  ASSERT_TRUE(Standin_UiRegisterDialogTemplate(nullptr, 400, original.data(), (DWORD)original.size()));
  std::vector<BYTE> copy = original;
  copy.resize(copy.size() * 2);
  copy[1] &= (BYTE) ~(DS_CONTEXTHELP >> 8);
  const UI_ACTION end[] = {UiEnd(55)};
  ASSERT_TRUE(Standin_UiSetDialogScript(400, end, 1));
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, (LPCDLGTEMPLATEW)copy.data(), nullptr, OuterProc, 0), 55);
  const UI_ACTION ok[] = {UiKey(VK_RETURN)};
  ASSERT_TRUE(Standin_UiSetDialogScriptByTitle(u"copied", ok, 1));
  copy[10] ^= 1;  // x moved: no longer a copy of the registered template
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, (LPCDLGTEMPLATEW)copy.data(), nullptr, OuterProc, 0), 1000);
}

// Results of the dialog procedure reach the sender through DWLP_MSGRESULT,
// except for the messages that take the procedure's own result.
INT_PTR CALLBACK ResultProc(HWND hDlg, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_NOTIFY: SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 77); return TRUE;
    case WM_APP: SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 88); return FALSE;
    case WM_CTLCOLORSTATIC: return 0x1234;
    case WM_CLOSE: EndDialog(hDlg, 3); return TRUE;
  }
  return FALSE;
}

TEST_F(UiTest, DialogResultsGoThroughMsgResult) {
  DialogSpec spec;
  std::vector<BYTE> tpl = BuildTemplate(spec, true);
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, ResultProc, 0);
  ASSERT_NE(dlg, nullptr);
  NMHDR hdr{dlg, 1, 0};
  const struct {
    UINT msg;
    LPARAM lParam;
    LRESULT expected;
  } cases[] = {{WM_NOTIFY, (LPARAM)&hdr, 77}, {WM_APP, 0, 0}, {WM_CTLCOLORSTATIC, 0, 0x1234}};
  for (const auto &c : cases) EXPECT_EQ(SendMessageW(dlg, c.msg, 0, c.lParam), c.expected) << c.msg;
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_DLGPROC), (LONG_PTR)ResultProc);
  SetWindowLongPtrW(dlg, DWLP_USER, 99);
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 99);
  DestroyWindow(dlg);
}

// A template among a library's resources, found through its module.
INT_PTR CALLBACK NumberProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    BOOL ok = FALSE;
    UINT n = GetDlgItemInt(hDlg, 10, &ok, FALSE);
    EndDialog(hDlg, ok ? (INT_PTR)n : -2);
    return TRUE;
  }
  return FALSE;
}

void CheckResourceDialog(HWND hDlg, void *) {
  WCHAR title[32];
  GetWindowTextW(hDlg, title, 32);
  EXPECT_EQ(std::u16string(title), u"Resource");
  EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, 10));
}

TEST_F(UiTest, TemplateFromALibrarysResources) {
  std::u16string path;
  ASSERT_TRUE(Standin_PosixPathToWin(USERDLG_DLL, path));
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  // The classic (100) and the extended (102) form.
  const UI_ACTION actions[] = {UiCallback(CheckResourceDialog, nullptr), UiType(10, u"42"), UiKey(VK_RETURN)};
  for (int id : {100, 102}) {
    ASSERT_TRUE(Standin_UiSetDialogScript(id, actions, 3));
    EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(id), nullptr, NumberProc, 0), 42) << id;
  }
  EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(101), nullptr, NumberProc, 0), -1);

  // A copy of a resource, twice its size with DS_CONTEXTHELP cleared, takes
  // the script of the resource's number.
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(100), RT_DIALOG);
  ASSERT_NE(info, nullptr);
  const DWORD size = SizeofResource(module, info);
  std::vector<BYTE> copy(size * 2, 0);
  memcpy(copy.data(), LockResource(LoadResource(module, info)), size);
  copy[1] &= BYTE(~(DS_CONTEXTHELP >> 8));
  ASSERT_TRUE(Standin_UiSetDialogScript(100, actions, 3));
  EXPECT_EQ(DialogBoxIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr, NumberProc, 0),
            42);
  copy[14] ^= 1;  // another width: no longer a copy, so no script, and cancelled
  ASSERT_TRUE(Standin_UiSetDialogScript(100, actions, 3));
  EXPECT_EQ(DialogBoxIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr, NumberProc, 0),
            IDCANCEL);
  EXPECT_EQ(CreateDialogParamW(module, u"NOSUCH", nullptr, NumberProc, 0), nullptr);
  FreeLibrary(module);
}

// Enter, Escape and closing, as the default dialog handling answers them.
std::vector<int> g_commands;
INT_PTR CALLBACK CommandProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND) g_commands.push_back(LOWORD(wParam));
  return FALSE;
}

void SetDefault7(HWND hDlg, void *) { SendMessageW(hDlg, DM_SETDEFID, 7, 0); }
void DisableCancel(HWND hDlg, void *) { EnableWindow(GetDlgItem(hDlg, IDCANCEL), FALSE); }
void Close(HWND hDlg, void *) { SendMessageW(hDlg, WM_CLOSE, 0, 0); }

TEST_F(UiTest, DefaultDialogKeys) {
  DialogSpec spec;
  spec.items = {{kEdit, nullptr, u"", 100, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12},
                {kButton, nullptr, u"Seven", 7, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 20, 40, 14},
                {kButton, nullptr, u"Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 50, 20, 40, 14}};
  std::vector<BYTE> tpl = BuildTemplate(spec, false);
  const struct {
    const char *name;
    std::vector<UI_ACTION> actions;
    std::vector<int> commands;
    int beeps;
  } cases[] = {
      {"Enter without a default button", {UiKey(VK_RETURN)}, {IDOK}, 0},
      {"Enter after DM_SETDEFID", {UiCallback(SetDefault7, nullptr), UiKey(VK_RETURN)}, {7}, 0},
      {"Enter on a focused push button", {UiFocus(IDCANCEL), UiKey(VK_RETURN)}, {IDCANCEL}, 0},
      {"Space on a focused push button", {UiFocus(7), UiKey(VK_SPACE)}, {7}, 0},
      {"Escape", {UiKey(VK_ESCAPE)}, {IDCANCEL}, 0},
      {"Escape with Cancel disabled", {UiCallback(DisableCancel, nullptr), UiKey(VK_ESCAPE)}, {}, 1},
      {"WM_CLOSE", {UiCallback(Close, nullptr)}, {IDCANCEL}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Standin_UiReset();
    g_commands.clear();
    HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, CommandProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Standin_UiRunActions(dlg, c.actions.data(), (UINT)c.actions.size()));
    Standin_UiPumpMessages();
    std::vector<int> commands;
    for (int id : g_commands)
      if (id != 100) commands.push_back(id);  // the edit's focus notifications
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(Standin_UiMessageBoxCount(), c.beeps);
    DestroyWindow(dlg);
  }
}

}  // namespace
