// The colour-profile download tool: a separate program of the printer's maker
// that the driver finds through its App Paths entry and starts on request.
#pragma once

#include <win/windows.h>

#define DLMANAGER_PATH_CCH 520              // the tool's full path, terminator included
#define DLMANAGER_DEFAULT_FILE u"TXPROFDL.EXE"  // when the device data names none

// The tool's full path into pszPath (DLMANAGER_PATH_CCH units): the "Path"
// value of the tool's App Paths key below HKEY_LOCAL_MACHINE
// ("Software\Wow6432Node\Microsoft\Windows\CurrentVersion\App Paths\<file>"),
// a backslash unless the value ends with one, and the file name
// ("DLFileName" of the device data, else TXPROFDL.EXE). Empty when the key or
// the value is missing, or when the path and the file name would not fit.
void Dlg_GetDLManagerPath(LPWSTR pszPath);

// Starts the tool as exactly that program (its quoted path as the command
// line, nothing inherited, nothing waited for); nonzero when it was started,
// 0 when it is not installed or could not be started.
BOOL Dlg_StartDLManager(void);

// The warning (MB_ICONWARNING) shown when the tool cannot be started: the
// caption is message entry nCaption, the text entry nText with every
// backslash and the character after it shown as a line feed and a space.
void Dlg_WarnDLManagerNotStarted(HWND hOwner, int nCaption, int nText);
