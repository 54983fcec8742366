// USERDLG.DLL: a library that carries dialog templates only (dlgres.rsrc).
#include "win/windows.h"

WINAPI_EXPORT BOOL WINAPI DllInitialize(HINSTANCE, DWORD, LPVOID) { return TRUE; }
