// A test library that loads its siblings from its DllMain: TESTDLL.DLL by a
// full path spelled in another case, NOMAIN.DLL by a bare name without
// extension.
#include "win/windows.h"

static HMODULE g_sibling;
static HMODULE g_byName;

WINAPI_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    WCHAR *cut = path + n;
    while (cut > path && cut[-1] != u'\\') --cut;
    lstrcpyW(cut, u"tEsTdLl.dll");
    path[0] = u'z';  // the drive letter in lower case too
    g_sibling = LoadLibraryW(path);
    g_byName = LoadLibraryW(u"NoMain");
    return g_sibling && g_byName;
  }
  if (reason == DLL_PROCESS_DETACH && !reserved) {
    FreeLibrary(g_byName);
    FreeLibrary(g_sibling);
  }
  return TRUE;
}

WINAPI_EXPORT HMODULE Loader_Sibling(void) { return g_sibling; }
WINAPI_EXPORT HMODULE Loader_ByName(void) { return g_byName; }
