// Which finishing choices can be made at the moment: booklet printing and
// the poster layouts (after the constraint engine has marked the rows it
// forbids), and the staple and hole-punch positions the document's binding
// side rules out.
#pragma once

#include <win/windows.h>

#include "page_context.h"

// 0 when the "Booklet" row of the duplex list is forbidden, else 1 (also
// when the list has no such row).
int Page_IsBookletSelectable();

// 0 when any of the poster rows "2x2", "3x3", "4x4" of the n-up list is
// forbidden, else 1. Owner drawing picks its second image set with 0.
int Page_NoPosterLayoutFlagged();

// Marks the model's staple and hole-punch rows that the binding side of the
// page's settings rules out (each row's own copied positions; flags are
// only added) and repaints the page. Models with four-edge binding are left
// alone and not repainted. Always 1.
int Page_ApplyBindingSideLimits(HWND hPage, const PageContext *pPage);
