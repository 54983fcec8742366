// The page watermark, drawn with GDI text and line calls onto the
// application's page while the rendering library is in watermark mode.
#include "duicore.h"
#include "job_events.h"

int Drv_DrawPageWatermark(HDC, HINSTANCE, const OEMDEV *, int, int) { return 0; }
