// The Quality page's procedure and its watermark fit check: the page of
// colour mode, colour matching, resolution, halftone, compression and the
// text options, with its colour, ICM and font dialogs.
#pragma once

#include <win/windows.h>

#include "page_context.h"

// The watermark fit check of a hosting core driver's sheet: for each
// resolution row of the device model (at most WORKAREA_FIT_SIZES), the
// largest size not above WmkInfo.wSize at which the watermark text can be
// measured at the row's vertical resolution on the screen, into the work
// area's WatermarkFitSize. Without a watermark every row gets wSize; rows the
// check cannot measure (no screen, no face, no font) keep wSize too, so that
// a failed check flags nothing; a text that cannot be measured at any size
// gets 1.
void Page_CheckWatermarkFit(PageContext *pPage);
