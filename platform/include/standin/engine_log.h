// The graphics engine's record of the drawing calls that drivers handed back
// to it (for tests).
#pragma once

#include "win/windef.h"

// How many times the named engine service (for example "EngBitBlt") was
// called since the last reset.
WINAPI_EXPORT ULONG Standin_EngCallCount(const char *pszService);
WINAPI_EXPORT void Standin_EngResetCalls();
