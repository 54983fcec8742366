// What a report list view's column needs to show its texts whole: the
// media lists of the user-interface and device libraries size their columns
// with it.
#pragma once

#include <win/windows.h>

// The width, in the list's font, of the widest text that the rows show in
// column nColumn (texts of up to 63 characters); 0 for a list without rows.
int Ui_ListColumnTextWidth(HWND hList, int nColumn);
