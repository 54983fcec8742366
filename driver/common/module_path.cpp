/*
 * Builds the path of a file in the same directory as a given module, and loads a library from that
 * path.
 */
#include "module_path.h"

BOOL Mod_GetSiblingPath(HMODULE hModule, LPCWSTR pszFileName, LPWSTR pszPath, DWORD cchPath) {
  if (!pszPath || cchPath == 0) return FALSE;
  pszPath[0] = 0;
  WCHAR szModule[MAX_PATH] = {};
  DWORD cch = GetModuleFileNameW(hModule, szModule, MAX_PATH);
  // A result of MAX_PATH means the module path was cut short, so it is refused rather than used.
  if (cch == 0 || cch >= MAX_PATH) return FALSE;
  DWORD cchDir = cch;
  while (cchDir > 0 && szModule[cchDir - 1] != u'\\') --cchDir;
  DWORD cchName = static_cast<DWORD>(lstrlenW(pszFileName));
  // The room check counts the terminator. For example, a 20-character directory and an 8-character
  // name need a cchPath of at least 29.
  if (cchDir + cchName + 1 > cchPath) return FALSE;
  for (DWORD i = 0; i < cchDir; ++i) pszPath[i] = szModule[i];
  for (DWORD i = 0; i <= cchName; ++i) pszPath[cchDir + i] = pszFileName[i];
  return TRUE;
}

HMODULE Mod_LoadSibling(HMODULE hModule, LPCWSTR pszFileName) {
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(hModule, pszFileName, szPath, MAX_PATH)) return nullptr;
  return LoadLibraryW(szPath);
}
