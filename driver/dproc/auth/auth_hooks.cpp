// The authentication's hooks on the pages; the user settings are not built
// yet, so the warning never shows.
#include "auth/auth_hooks.h"

void Auth_WarnMissingUser(HWND, WPARAM, LPARAM) {}
