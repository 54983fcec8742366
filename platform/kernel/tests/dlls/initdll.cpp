// A test library whose entry point is DllInitialize (it has no DllMain): it
// keeps the module handle at attach and counts its calls.
#include "counters.h"
#include "win/windows.h"

static HINSTANCE g_instance;

WINAPI_EXPORT BOOL WINAPI DllInitialize(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    BumpCounter("INITDLL_ATTACH");
  } else if (reason == DLL_PROCESS_DETACH) {
    BumpCounter("INITDLL_DETACH");
  }
  return TRUE;
}

WINAPI_EXPORT HINSTANCE InitDll_Instance(void) { return g_instance; }
