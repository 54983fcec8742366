// The Other page's refresh of the controls that depend on others.
#pragma once

#include <win/windows.h>

#include "page_context.h"

// The web button; the address edit enabled while notification is checked;
// the disable list without the right to change the settings; the two
// job-control switches always disabled (only Default changes them).
void Page_UpdateOtherControls(HWND hPage, PageContext *pPage);
