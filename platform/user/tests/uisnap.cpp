// UISNAP.DLL: a library that carries bitmaps and icons only (uisnap.rsrc).
#include "win/windows.h"

WINAPI_EXPORT BOOL WINAPI DllInitialize(HINSTANCE, DWORD, LPVOID) { return TRUE; }
