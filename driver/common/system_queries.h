// Queries of the user's locale and the system that several libraries make.
#pragma once

#include <win/windows.h>

// The user default locale's country code (LOCALE_ICOUNTRY) as a number; 0
// when it cannot be read.
int Ui_GetUserCountryCode();
