// Help, shell and process requests are recorded and never run; a process
// needs an explicit, existing program path.
#include <string>

#include "standin/ui_common.h"
#include "testing/standin_fixture.h"
#include "win/htmlhelp.h"
#include "win/processthreadsapi.h"
#include "win/winhelp.h"
#include "win/winbase.h"
#include "win/shellapi.h"

// A fixture that checks what the shell functions record instead of what they run.
class ShellTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // The launch log is process-wide, so it is cleared before and after each test to keep counts
    // from leaking between tests.
    Standin_UiReset();
  }
  void TearDown() override {
    Standin_UiReset();
    StandinTest::TearDown();
  }
  // Reads the newest record. With an empty log the index is -1, and the EXPECT_TRUE fails.
  UI_LAUNCH_RECORD last() {
    UI_LAUNCH_RECORD r{};
    EXPECT_TRUE(Standin_UiGetLaunch(Standin_UiLaunchCount() - 1, &r));
    return r;
  }
};

TEST_F(ShellTest, HelpAndShellRequestsAreRecorded) {
  HWND owner = (HWND)0x1234;
  EXPECT_TRUE(WinHelpW(owner, u"C:\\drv\\TAVLIN__.HLP", HELP_CONTEXT, 5010));
  UI_LAUNCH_RECORD r = last();
  EXPECT_EQ(r.kind, UI_LAUNCH_WINHELP);
  EXPECT_EQ(r.owner, owner);
  EXPECT_EQ(r.command, (UINT)HELP_CONTEXT);
  EXPECT_EQ(r.data, 5010u);
  EXPECT_EQ(std::u16string(r.file), u"C:\\drv\\TAVLIN__.HLP");

  EXPECT_EQ(HtmlHelpW(owner, u"C:\\drv\\TAVLIN__.CHM", HH_HELP_CONTEXT, 77), nullptr);
  r = last();
  EXPECT_EQ(r.kind, UI_LAUNCH_HTMLHELP);
  EXPECT_EQ(r.command, (UINT)HH_HELP_CONTEXT);

  // 42 is the default result restored by the reset in SetUp.
  EXPECT_EQ((INT_PTR)ShellExecuteW(owner, u"open", u"http://printer.example/", nullptr, u"C:\\", SW_SHOW), 42);
  r = last();
  EXPECT_EQ(r.kind, UI_LAUNCH_SHELLEXECUTE);
  EXPECT_EQ(std::u16string(r.operation), u"open");
  EXPECT_EQ(std::u16string(r.file), u"http://printer.example/");
  EXPECT_EQ(std::u16string(r.directory), u"C:\\");
  EXPECT_EQ(r.command, (UINT)SW_SHOW);
  Standin_UiSetShellExecuteResult(SE_ERR_NOASSOC);
  // A null operation is still recorded, and the configured result is returned because a file is
  // given.
  EXPECT_EQ((INT_PTR)ShellExecuteW(owner, nullptr, u"x.unknown", nullptr, nullptr, SW_SHOW), SE_ERR_NOASSOC);
  // Four calls give four records, whatever each call returned.
  EXPECT_EQ(Standin_UiLaunchCount(), 4);
  Standin_UiReset();
  EXPECT_EQ(Standin_UiLaunchCount(), 0);
}

TEST_F(ShellTest, ProcessesNeedAnExplicitExistingProgram) {
  std::u16string dir = u"Z:";
  for (char c : HomeDir()) dir.push_back(c == '/' ? u'\\' : (char16_t)c);
  std::u16string program = dir + u"\\TXPROFDL.EXE";
  HANDLE f = CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // The shell operators in this command line are only recorded, because no shell reads it.
  WCHAR cmd[] = u"\"TXPROFDL.EXE\" /model ZT7210 & del *";
  ASSERT_TRUE(CreateProcessW(program.c_str(), cmd, nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi));
  EXPECT_NE(pi.dwProcessId, 0u);
  // A success gives IDs but no process or thread handles.
  EXPECT_EQ(pi.hProcess, nullptr);
  UI_LAUNCH_RECORD r = last();
  EXPECT_EQ(r.kind, UI_LAUNCH_PROCESS);
  EXPECT_EQ(std::u16string(r.file), program);
  EXPECT_EQ(std::u16string(r.parameters), cmd);
  struct Case {
    const char *name;
    std::u16string app;
    bool nullApp;
    DWORD error;
  } cases[] = {
      {"no program: the command line is never split", u"", true, ERROR_INVALID_PARAMETER},
      {"relative program", u"TXPROFDL.EXE", false, ERROR_INVALID_PARAMETER},
      {"missing program", dir + u"\\NOSUCH.EXE", false, ERROR_FILE_NOT_FOUND},
      {"a directory", dir, false, ERROR_FILE_NOT_FOUND},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the error first makes sure the check reads this call's value and not a leftover
    // one.
    SetLastError(0);
    EXPECT_FALSE(CreateProcessW(c.nullApp ? nullptr : c.app.c_str(), cmd, nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Only the one successful CreateProcessW is recorded; every refused call leaves the log alone.
  EXPECT_EQ(Standin_UiLaunchCount(), 1);
}
