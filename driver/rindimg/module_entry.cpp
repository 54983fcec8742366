// TAVLIN_R.DLL carries the bitmaps, icons and strings the pages, dialogs and
// the device library draw or load; its only code is the entry point.
#include "win/windows.h"

static HINSTANCE g_hModule;

// The entry point and only export: keeps the module handle at attach.
WINAPI_EXPORT BOOL WINAPI DllInitialize(HINSTANCE hModule, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) g_hModule = hModule;
  return TRUE;
}
