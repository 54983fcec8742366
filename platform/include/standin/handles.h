// Kernel object handles shared by the stand-in's components.
//
// Files, find searches and later kinds of objects (tokens ...) live in one
// handle table; CloseHandle closes any kind that registered a close function.
// Handle values are small multiples of 4, never null or INVALID_HANDLE_VALUE.
#pragma once

#include "win/windef.h"

enum StandinHandleKind : DWORD {
  STANDIN_HANDLE_ANY = 0,
  STANDIN_HANDLE_FILE = 1,
  STANDIN_HANDLE_FIND = 2,
  STANDIN_HANDLE_TOKEN = 3,
  STANDIN_HANDLE_EVENT = 4,
  STANDIN_HANDLE_REGKEY = 5,
  STANDIN_HANDLE_OTHER = 16,  // first value free for other components
};

// Called once when the handle is closed (CloseHandle, or FindClose for finds).
typedef void (*StandinCloseProc)(void *object);

// A new handle for `object`; null with ERROR_NOT_ENOUGH_MEMORY when the table
// cannot grow.
WINAPI_EXPORT HANDLE Standin_CreateHandle(DWORD kind, void *object, StandinCloseProc closeProc);

// The object behind a handle of that kind (STANDIN_HANDLE_ANY: any kind), or
// null with ERROR_INVALID_HANDLE.
WINAPI_EXPORT void *Standin_GetHandleObject(HANDLE handle, DWORD kind);

// Removes the handle and calls its close function. FALSE with
// ERROR_INVALID_HANDLE when it is not an open handle of that kind.
WINAPI_EXPORT BOOL Standin_CloseHandleOfKind(HANDLE handle, DWORD kind);
