// The graphics-state cache of a device record: the last state-setting values
// written to the printer, so that writers send only what changes.
#pragma once

struct PDEV;

// Puts the cache into its state after a device enable.
void Xl_InitGraphicsStateCache(PDEV *pPdev);
