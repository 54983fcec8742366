// The graphics-state cache of a device record.
#include "gstate_cache.h"

#include "pdev.h"

// The cache lives in the record's GraphicsState area, which the record's
// allocation leaves zero-filled; its enable values come with its setters.
void Xl_InitGraphicsStateCache(PDEV *) {}
