// What the pages call of the user authentication: the warning about a
// missing user name when a page opens.
#pragma once

#include <win/windows.h>

// WM_INITDIALOG of the document pages and the Version page.
void Auth_WarnMissingUser(HWND hPage, WPARAM wParam, LPARAM lParam);
