// Services of the imposition layout, the page capture and the raster pattern
// output that the framing, the graphics-state cache and the page-area clip
// call, for as long as their own sources are not built into the library:
// each is a weak definition, replaced at link time by the real one.
#include <cstdint>

#include <win/windows.h>

#include "gstate_cache.h"
#include "page_transform.h"
#include "pdev.h"

// No pattern download.
__attribute__((weak)) void Xl_DefineRasterPattern(PDEV *, int16_t, const BYTE *, DWORD, int32_t, int32_t) {}

// No capture and replay: every job is written straight to the spooler.
__attribute__((weak)) int Imp_IsCaptureAvailable() { return 0; }
