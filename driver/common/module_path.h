// Files and libraries beside a module: every library finds its data files
// and its sibling libraries in its own directory, by replacing its own file
// name in its module path.
#pragma once

#include <win/windows.h>

// The path of pszFileName in the directory of hModule (its module path up to
// and including the last backslash, then the name). FALSE when the module
// path cannot be had or the result does not fit in cchPath units.
BOOL Mod_GetSiblingPath(HMODULE hModule, LPCWSTR pszFileName, LPWSTR pszPath, DWORD cchPath);

// Loads the sibling library pszFileName; null when it is missing.
HMODULE Mod_LoadSibling(HMODULE hModule, LPCWSTR pszFileName);
