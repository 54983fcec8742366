// RESFIX.DLL: a library that carries resources only (resfix.rsrc), like the
// package's resource libraries.
#include "win/windows.h"

WINAPI_EXPORT BOOL WINAPI DllInitialize(HINSTANCE, DWORD, LPVOID) { return TRUE; }
