// Services of the separator text and the raster pattern output that the
// replay and the graphics-state cache call, for as long as their own sources
// are not built into the library: each is a weak definition, replaced at link
// time by the real one.
#include <cstdint>

#include <win/windows.h>

#include "output/gstate_cache.h"
#include "pdev.h"
#include "imposition/separator_page.h"

// No separator text.
__attribute__((weak)) int Sep_DrawSeparatorPage(PDEV *, void *, void *, int32_t, int32_t, int) { return 1; }

// No pattern download.
__attribute__((weak)) void Xl_DefineRasterPattern(PDEV *, int16_t, const BYTE *, DWORD, int32_t, int32_t) {}
