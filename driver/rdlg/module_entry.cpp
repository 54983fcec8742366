// TAVLIN_S.DLL carries the dialog templates of every page and dialog; its only
// code is the entry point, and callers find the templates through its handle.
#include "win/windows.h"

static HINSTANCE g_hModule;

// The entry point and only export: keeps the module handle at attach.
WINAPI_EXPORT BOOL WINAPI DllInitialize(HINSTANCE hModule, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) g_hModule = hModule;
  return TRUE;
}
