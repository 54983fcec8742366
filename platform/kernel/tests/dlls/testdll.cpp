// A test library whose DllMain succeeds and counts its calls.
#include <cstdio>
#include <cstdlib>

#include "counters.h"
#include "win/windows.h"

static HINSTANCE g_instance;
static WCHAR g_pathAtAttach[MAX_PATH];

WINAPI_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    GetModuleFileNameW(instance, g_pathAtAttach, MAX_PATH);
    BumpCounter("TESTDLL_ATTACH");
  } else if (reason == DLL_PROCESS_DETACH) {
    BumpCounter("TESTDLL_DETACH");
    // At process exit (reserved non-null) leave a mark for the test.
    const char *mark = getenv("TESTDLL_EXIT_MARK");
    if (reserved && mark) {
      if (FILE *f = fopen(mark, "w")) fclose(f);
    }
  }
  return TRUE;
}

WINAPI_EXPORT HINSTANCE TestDll_Instance(void) { return g_instance; }
WINAPI_EXPORT const WCHAR *TestDll_PathAtAttach(void) { return g_pathAtAttach; }
