// The Basics page's procedure and what the presets call on it: the page of
// paper, orientation, zoom, tray, copies and job retention.
#pragma once

#include <win/windows.h>

#include "page_context.h"

// After a preset is applied on a hosting core driver's sheet: uncollated
// copies drop the transparency interleave, without a question.
void Page_DropOhpForUncollatedCopies(HWND hPage, PageContext *pPage);
