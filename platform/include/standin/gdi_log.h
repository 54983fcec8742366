// The drawing log of memory and screen device contexts (for tests): the
// names of the drawing calls made on a context, oldest first.
#pragma once

#include <stddef.h>

#include "win/windef.h"

// The calls since the context was made or its log cleared, one name a line,
// each ended by '\n'. Copies at most size - 1 characters and a terminator
// into buffer (when given) and returns the size the whole log needs; 0 for a
// bad context. A printer's context logs nothing here: its driver sees the
// calls.
WINAPI_EXPORT size_t Standin_GdiDrawLog(HDC hdc, char *buffer, size_t size);
WINAPI_EXPORT BOOL Standin_GdiClearDrawLog(HDC hdc);
