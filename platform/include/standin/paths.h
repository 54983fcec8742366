// Windows paths over the POSIX file system, for the stand-in's components,
// the host program and tests.
//
// Drive Z: is the POSIX root (Z:\home\x\f.txt is /home/x/f.txt); drive C: is
// the state folder's drive_c, which holds C:\Windows, C:\Windows\System32 and
// C:\Windows\Temp. Both '\' and '/' separate; "." and ".." are resolved; a
// relative path is relative to the current directory. Names are matched
// without regard to case, component by component: an exact match first, else
// a case-insensitive one. Other drives and UNC paths are refused.
#pragma once

#include <string>

#include "win/windef.h"

// Windows path -> resolved POSIX path. Every component but the last must
// exist; the last one keeps the caller's spelling when no file matches it.
// On failure returns FALSE with the last error set (ERROR_PATH_NOT_FOUND,
// ERROR_INVALID_NAME, ERROR_BAD_PATHNAME, ERROR_FILENAME_EXCED_RANGE).
DECLSPEC_EXPORT BOOL Standin_WinPathToPosix(LPCWSTR winPath, std::string &posixPath);

// POSIX absolute path -> "Z:\..." Windows path.
DECLSPEC_EXPORT BOOL Standin_PosixPathToWin(const char *posixPath, std::u16string &winPath);

// The state folder as a POSIX path, created (owner-only) on first use; empty
// when it cannot be created.
DECLSPEC_EXPORT std::string Standin_StateDir(void);
// The same folder's path, neither made nor looked at (empty when the current
// directory cannot be had for a relative one).
DECLSPEC_EXPORT std::string Standin_StateDirName(void);

// Whether a resolved POSIX path lies inside the state folder.
DECLSPEC_EXPORT BOOL Standin_IsInStateDir(const std::string &posixPath);

// Creates a directory owner-only, with its missing parents. TRUE when it
// exists afterwards.
DECLSPEC_EXPORT BOOL Standin_MakeDirs(const std::string &posixDir);
