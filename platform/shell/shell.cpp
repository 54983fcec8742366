// Help, the shell and processes: WinHelpW, HtmlHelpW, ShellExecuteW and
// CreateProcessW are recorded with their arguments and never run anything.
// CreateProcessW takes an explicit program path only: the program is
// lpApplicationName, a full path to an existing file; the command line is
// recorded as given, never split into words to find a program, and no shell
// reads it.
#include <algorithm>
#include <mutex>
#include <vector>

#include "../comctl/comctl_internal.h"
#include "standin/ui_common.h"
#include "win/htmlhelp.h"
#include "win/processthreadsapi.h"
#include "win/winhelp.h"
#include "win/shellapi.h"

namespace shell {
namespace {

// Guards the log, the ShellExecuteW result and the process ID counter. Every function here that
// reads or writes them holds it.
std::recursive_mutex g_lock;
// The records, in call order; Standin_UiGetLaunch reads them by index.
std::vector<UI_LAUNCH_RECORD> g_log;
// The value ShellExecuteW returns when a file is given. 42 is above 32, which ShellExecute callers
// take as success.
INT_PTR g_shellResult = 42;
// Process and thread IDs are handed out from this counter, two per successful CreateProcessW.
DWORD g_nextProcessId = 0x1000;

template <size_t N>
void put(WCHAR (&out)[N], LPCWSTR s) {
  // textOf gets N-1 as its limit so that the terminator written after the text still fits in out.
  // Longer text is cut.
  std::u16string t = comctl::textOf(s, (int)N - 1);
  std::copy(t.begin(), t.end(), out);
  out[t.size()] = 0;
}

void add(const UI_LAUNCH_RECORD &r) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_log.push_back(r);
}

bool fullPath(const std::u16string &p) {
  // Only a drive form such as "C:\x" or a UNC form such as "\\srv\x" is accepted. "TXPROFDL.EXE"
  // and "C:x" are refused.
  return (p.size() >= 3 && p[1] == u':' && p[2] == u'\\') || (p.size() >= 3 && p[0] == u'\\' && p[1] == u'\\');
}

}  // namespace

// Restores the same starting values the globals are initialized with, so IDs start again at
// 0x1000.
void resetShell() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_log.clear();
  g_shellResult = 42;
  g_nextProcessId = 0x1000;
}

}  // namespace shell

using namespace shell;

// Help requests are only recorded, and the call always reports success.
WINAPI_EXPORT BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  UI_LAUNCH_RECORD r{};
  r.kind = UI_LAUNCH_WINHELP;
  r.owner = hWndMain;
  r.command = uCommand;
  r.data = dwData;
  put(r.file, lpszHelp);
  r.result = TRUE;
  add(r);
  return TRUE;
}

WINAPI_EXPORT HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  UI_LAUNCH_RECORD r{};
  r.kind = UI_LAUNCH_HTMLHELP;
  r.owner = hwndCaller;
  r.command = uCommand;
  r.data = dwData;
  put(r.file, pszFile);
  add(r);
  // No help window is ever created, so the caller always gets null.
  return nullptr;
}

WINAPI_EXPORT HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR op, LPCWSTR file, LPCWSTR params, LPCWSTR dir,
                                             INT show) {
  UI_LAUNCH_RECORD r{};
  r.kind = UI_LAUNCH_SHELLEXECUTE;
  r.owner = hwnd;
  // The show command is kept in the command field, since the record has no separate field for it.
  r.command = (UINT)show;
  put(r.operation, op);
  put(r.file, file);
  put(r.parameters, params);
  put(r.directory, dir);
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    r.result = g_shellResult;
  }
  // A null file still gets a record, but the result is SE_ERR_FNF instead of the configured value.
  if (!file) r.result = SE_ERR_FNF;
  add(r);
  return (HINSTANCE)r.result;
}

WINAPI_EXPORT BOOL WINAPI CreateProcessW(LPCWSTR app, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                                         BOOL, DWORD flags, LPVOID, LPCWSTR dir, LPSTARTUPINFOW startup,
                                         LPPROCESS_INFORMATION info) {
  // info is cleared first, so a failed call leaves no IDs from earlier calls in it.
  if (info) *info = PROCESS_INFORMATION{};
  std::u16string program = comctl::textOf(app, 32767);
  // The checks run in this order: no program, missing startup info or a path that is not full give
  // ERROR_INVALID_PARAMETER. Only then is the file system consulted. Failures add no record.
  if (!app || !startup || !fullPath(program)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD attributes = GetFileAttributesW(program.c_str());
  // A path that names a directory is refused the same way as a missing file.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  UI_LAUNCH_RECORD r{};
  r.kind = UI_LAUNCH_PROCESS;
  r.command = flags;
  put(r.file, app);
  // The command line is stored as text only; it is never split or used to find a program.
  put(r.parameters, cmdLine);
  put(r.directory, dir);
  r.result = TRUE;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (info) {
      // Nothing runs: there are no process or thread handles to give.
      info->dwProcessId = g_nextProcessId++;
      // The first call gets process 0x1000 and thread 0x1001, and the next call starts at 0x1002.
      info->dwThreadId = g_nextProcessId++;
    }
  }
  add(r);
  return TRUE;
}

WINAPI_EXPORT int Standin_UiLaunchCount(void) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return (int)g_log.size();
}

WINAPI_EXPORT BOOL Standin_UiGetLaunch(int index, UI_LAUNCH_RECORD *record) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  // A negative index, an index past the end or a null record pointer gives FALSE and writes
  // nothing.
  if (!record || index < 0 || index >= (int)g_log.size()) return FALSE;
  *record = g_log[index];
  return TRUE;
}

WINAPI_EXPORT void Standin_UiSetShellExecuteResult(INT_PTR result) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  // The value stays in effect until the next call here or resetShell.
  g_shellResult = result;
}
