// Services that the escapes call in areas whose code is not built into the
// library yet: each is a weak definition, replaced at link time by the real
// one.
#include <win/windows.h>

#include "pdev.h"
#include "tab_stream.h"

// Jobs are written straight to the spooler: no page is stored, so there is
// no last page to append to and no stored page whose flag could be set.
__attribute__((weak)) void Imp_AppendCaptureToLastPage(PDEV *) {}
__attribute__((weak)) void Imp_SetStoredPageTabFlag(PDEV *, uint32_t, BYTE) {}
