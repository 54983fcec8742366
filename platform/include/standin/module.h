// Module records for the stand-in's components (resources, the graphics
// driver library loader).
#pragma once

#include "win/windef.h"

typedef struct StandinModuleInfo {
  const char *posixPath;  // resolved file; valid while the module is loaded
  void *dlHandle;         // dlopen handle; null for a data module
  DWORD loadFlags;        // the LoadLibraryExW flags of the first load
  BOOL isDataFile;        // loaded with LOAD_LIBRARY_AS_DATAFILE or _AS_IMAGE_RESOURCE
  BOOL isExecutable;      // the process's executable
  LONG refCount;
} StandinModuleInfo;

// FALSE with ERROR_MOD_NOT_FOUND when hModule is not a loaded module. A null
// hModule is the executable.
WINAPI_EXPORT BOOL Standin_GetModuleInfo(HMODULE hModule, StandinModuleInfo *info);

// The module's file mapped read-only, once, until the module is unloaded.
// FALSE with the last error set when the file cannot be mapped.
WINAPI_EXPORT BOOL Standin_MapModuleFile(HMODULE hModule, const BYTE **base, SIZE_T *size);
