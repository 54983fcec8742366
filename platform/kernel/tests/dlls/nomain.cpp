// A test library without DllMain. It calls into the stand-in, so the
// stand-in's exports are reachable from it (but are not its own).
#include "win/windows.h"

WINAPI_EXPORT int NoMain_Value(void) { return 42; }
WINAPI_EXPORT DWORD NoMain_LastError(void) { return GetLastError(); }
