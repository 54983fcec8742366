// What the pages call of the user authentication: the warning about a
// missing user name when a page opens.
#pragma once

#include <win/windows.h>

// WM_INITDIALOG of the document pages and the Version page (lParam: the page
// context): once per sheet, when user authentication is on (not through a
// middle server, which asks its own questions) and the record names neither
// the public user nor a recorded user with a name, message 281 with caption
// 7 and the warning icon.
void Auth_WarnMissingUser(HWND hPage, WPARAM wParam, LPARAM lParam);
