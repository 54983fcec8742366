// A test library whose DllMain refuses the load.
#include "counters.h"
#include "win/windows.h"

WINAPI_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    BumpCounter("FAILDLL_ATTACH");
    return FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) BumpCounter("FAILDLL_DETACH");
  return TRUE;
}

WINAPI_EXPORT int FailDll_Value(void) { return 7; }
